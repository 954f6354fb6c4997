/*
 * Masks a job's logs, packs them into a zip, and arranges images and other files around it so that
 * the total stays within kSubmitSlots. PrepareAttachments drives the work in a fixed order: logs
 * first, then images, then other files, because each group gets the slots the earlier ones left.
 * Log text goes through WriteMaskedCopy, which feeds whole lines to MaskLogLine, and the zips are
 * built from those masked copies alone. BuildAttachmentZips and TrimToSubmitSlots serve both the
 * image and the file group. Results are collected in local vectors and handed over at the very
 * end, so an early return leaves the caller's list untouched.
 */
#include "ixo_feedback_prepare.h"

#include "ixo_windows.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "ixo_encoding.h"
#include "ixo_feedback_files.h"
#include "ixo_feedback_media.h"
#include "ixo_logging.h"
#include "ixo_system_helpers.h"
#include "ixo_text_conversion.h"
#include "ixo_text_util.h"

namespace ixo_client {
namespace {

constexpr char kMissingLogText[] =
    "IxoLogs directory was not found at feedback submission time.\n";
constexpr char kMasked[] = "<redacted>";
// Both the read size and the longest unfinished line that WriteMaskedCopy holds before masking it
// as a piece.
constexpr size_t kMaskChunk = 1048576;

// A directory of the same name does not count as a file.
bool FileExists(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Yields 0 when the attributes cannot be read, so a missing file looks the same as an empty one;
// callers that care test FileExists first.
int64_t SizeOnDisk(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// Besides spelling names, this set marks word boundaries: the maskers use it to avoid starting or
// ending a match in the middle of a longer word.
bool IsKeyChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-';
}

bool IsTokenChar(char c) { return IsKeyChar(c) || c == '.' || c == '~' || c == '+' || c == '/' || c == '='; }

// Expects a name already in lower case and compares it whole, so "token" matches while
// "token_count" and "keyboard" do not.
bool IsSecretName(const std::string& lower) {
  static constexpr const char* kNames[] = {
      "access_token", "refresh_token", "id_token",     "token",         "code",
      "code_verifier", "client_secret", "secret",      "password",      "passwd",
      "api_key",      "apikey",        "key",          "private_key",   "session",
      "sessionid",    "session_token", "auth",         "authorization", "signature",
      "sig",          "x-amz-signature", "x-amz-credential", "x-amz-security-token", "cookie",
      "accesstoken",  "refreshtoken",  "idtoken",      "state",         "otp",
  };
  for (const char* name : kNames) {
    if (lower == name) return true;
  }
  return false;
}

// Where a masked value ends: at white space, a quote, or a separator of
// query strings and lists.
size_t ValueEnd(std::string_view line, size_t from, bool quoted) {
  size_t end = from;
  while (end < line.size()) {
    const char c = line[end];
    // In a quoted value just an unescaped quote ends it, so spaces and commas inside are masked
    // too; without a closing quote the value runs to the end of the line. The look back at end - 1
    // needs from to be at least 1, which holds because a quoted value starts after its opening
    // quote.
    if (quoted ? (c == '"' && line[end - 1] != '\\')
               : (c == ' ' || c == '\t' || c == '"' || c == '\'' || c == '&' || c == ',' ||
                  c == ';' || c == ')' || c == '>' || c == '<' || c == '\r' || c == '\n')) {
      break;
    }
    ++end;
  }
  return end;
}

// key=value, "key":"value" and "Authorization: ..." / "Cookie: ..." forms.
std::string MaskSecretMembers(std::string_view line) {
  std::string out;
  size_t i = 0;
  while (i < line.size()) {
    // A name may start only where the previous character is not a key character; otherwise
    // "mytoken=" would be taken for "token=".
    if (!IsKeyChar(line[i]) || (i > 0 && IsKeyChar(line[i - 1]))) {
      out.push_back(line[i++]);
      continue;
    }
    size_t end = i;
    while (end < line.size() && IsKeyChar(line[end])) ++end;
    const std::string name = AsciiLowerCopy(line.substr(i, end - i));
    // The name is copied out before it is judged, and i moves past it. From here on j only looks
    // ahead, so each continue below simply resumes copying after the name and loses no text.
    out.append(line.substr(i, end - i));
    i = end;
    if (!IsSecretName(name)) continue;
    size_t j = i;
    // A quote directly after the name is taken as the closing quote of a JSON member name.
    const bool json = j < line.size() && line[j] == '"';
    if (json) ++j;
    while (j < line.size() && line[j] == ' ') ++j;
    if (j >= line.size() || (line[j] != '=' && line[j] != ':')) continue;
    const char separator = line[j++];
    while (j < line.size() && line[j] == ' ') ++j;
    // A colon after an unquoted name is read as header syntax, which is masked for three names;
    // ordinary text such as "code: 5" passes unchanged.
    const bool header = separator == ':' && !json;
    if (header) {
      // A header line carries its credential up to the end of the line.
      if (name != "authorization" && name != "cookie" && name != "x-amz-security-token") continue;
      out.append(line.substr(i, j - i));
      out += kMasked;
      // The line ending is kept outside the mask so that the next line of the log does not run
      // into this one.
      size_t ending = line.size();
      while (ending > j && (line[ending - 1] == '\r' || line[ending - 1] == '\n')) --ending;
      out.append(line.substr(ending));
      return out;
    }
    const bool quoted = j < line.size() && line[j] == '"';
    if (json && !quoted && separator == ':') continue;  // numbers and objects stay
    const size_t value_begin = quoted ? j + 1 : j;
    const size_t value_end = ValueEnd(line, value_begin, quoted);
    // Nothing to mask. This also covers a value the earlier pass has already replaced: in
    // "token=<redacted>" the '<' ends the value at once, so it is not masked twice.
    if (value_end == value_begin) continue;
    // Copies the separator and opening quote as they were, then the mask: "code=abc&x=1" becomes
    // "code=<redacted>&x=1". Scanning resumes at the character that ended the value, so the next
    // parameter is examined as well.
    out.append(line.substr(i, value_begin - i));
    out += kMasked;
    i = value_end;
  }
  return out;
}

// "Bearer <token>" and anything shaped like a JWT.
std::string MaskBearerAndJwt(std::string_view line) {
  std::string out;
  size_t i = 0;
  while (i < line.size()) {
    // The 7 is the length of "bearer " with its space; at least one more character must follow.
    // The scheme is matched in either case.
    if (line.size() - i > 7 && AsciiLowerCopy(line.substr(i, 7)) == "bearer " &&
        (i == 0 || !IsKeyChar(line[i - 1]))) {
      size_t j = i + 7;
      while (j < line.size() && line[j] == ' ') ++j;
      size_t end = j;
      while (end < line.size() && IsTokenChar(line[end])) ++end;
      out.append(line.substr(i, j - i));
      // Without a token after the word there is nothing to replace, and the text is passed on as
      // it was.
      if (end > j) out += kMasked;
      i = end;
      continue;
    }
    // A JWT starts with base64url-encoded JSON, and an opening brace followed by a quote encodes
    // to "eyJ".
    if (line.compare(i, 3, "eyJ") == 0 && (i == 0 || !IsKeyChar(line[i - 1]))) {
      size_t end = i;
      int dots = 0;
      while (end < line.size() && (IsKeyChar(line[end]) || line[end] == '.')) {
        if (line[end] == '.') ++dots;
        ++end;
      }
      // Requiring a dot and 16 characters keeps short words that merely begin with "eyJ" readable.
      if (dots >= 1 && end - i >= 16) {
        out += kMasked;
        i = end;
        continue;
      }
    }
    out.push_back(line[i++]);
  }
  return out;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The profile directory becomes "~", and the user's name after any
// "Users" or "home" directory becomes "~" too (an escaped "\\" counts).
std::string MaskUserPaths(std::string_view line, std::string_view user_profile) {
  std::string text(line);
  // The length test is also what lets the loop end: an empty profile would match at the first
  // non-key character without moving i forward.
  if (user_profile.size() >= 3) {
    const std::string lower_profile = AsciiLowerCopy(user_profile);
    std::string out;
    // Lowering ASCII letters keeps the length, so one index serves both text and lower.
    const std::string lower = AsciiLowerCopy(text);
    size_t i = 0;
    while (i < text.size()) {
      size_t k = 0;
      size_t j = i;
      // Separators match either way and may be doubled by escaping.
      while (k < lower_profile.size() && j < text.size()) {
        // One separator in the profile consumes a whole run in the text. The profile C:\Users\ann
        // therefore matches "c:/users/ann" as well as the escaped "C:\\Users\\ann".
        if (IsSeparator(lower_profile[k])) {
          if (!IsSeparator(lower[j])) break;
          while (j < text.size() && IsSeparator(lower[j])) ++j;
          ++k;
          continue;
        }
        if (lower[j] != lower_profile[k]) break;
        ++j;
        ++k;
      }
      // The match must end at a word boundary, or the profile of "ann" would also swallow the
      // start of "anna". Such a neighbour is left to the second pass, which turns C:\Users\anna
      // into C:\Users\~.
      if (k == lower_profile.size() && (j >= text.size() || !IsKeyChar(text[j]))) {
        out += "~";
        i = j;
      } else {
        out.push_back(text[i++]);
      }
    }
    text = std::move(out);
  }
  std::string out;
  // Computed afresh because the first pass may have shortened text; indices into the earlier
  // lower-case copy would no longer fit.
  const std::string lower = AsciiLowerCopy(text);
  size_t i = 0;
  while (i < text.size()) {
    size_t name_at = std::string::npos;
    for (const char* parent : {"users", "home", "documents and settings"}) {
      const size_t length = strlen(parent);
      if (IsSeparator(text[i]) && lower.compare(i + 1, length, parent) == 0 &&
          i + 1 + length < text.size() && IsSeparator(text[i + 1 + length])) {
        name_at = i + 1 + length;
        while (name_at < text.size() && IsSeparator(text[name_at])) ++name_at;
        break;
      }
    }
    // Copies one character when no parent matched, when the text ends after the separator, or when
    // the name is already "~".
    if (name_at == std::string::npos || name_at >= text.size() || text[name_at] == '~') {
      out.push_back(text[i++]);
      continue;
    }
    size_t name_end = name_at;
    // Spaces belong to the name, so C:\Users\Ann Lee\x becomes C:\Users\~\x. A path with no
    // further separator is masked up to a quote or the end of the line.
    while (name_end < text.size() && !IsSeparator(text[name_end]) && text[name_end] != '"' &&
           text[name_end] != '\'' && text[name_end] != '\r' && text[name_end] != '\n') {
      ++name_end;
    }
    // The prefix comes from text, not from lower, which keeps the original case and separators.
    // Scanning resumes at the separator after the name, so a "home" directory further down is
    // handled too.
    out.append(text, i, name_at - i);
    out += "~";
    i = name_end;
  }
  return out;
}

// Copies `length` bytes of `source` from `offset` into `destination`, each
// line masked; a line longer than the chunk is masked in pieces.
bool WriteMaskedCopy(const std::wstring& source, int64_t offset, int64_t length,
                     const std::wstring& destination, const std::string& user_profile) {
  FILE* in = _wfopen(source.c_str(), L"rb");
  if (!in) return false;
  if (offset != 0 && _fseeki64(in, offset, SEEK_SET) != 0) {
    fclose(in);
    return false;
  }
  FILE* out = _wfopen(destination.c_str(), L"wb");
  if (!out) {
    fclose(in);
    return false;
  }
  std::unique_ptr<char[]> buffer(new char[kMaskChunk]);
  // Holds the unfinished last line of a chunk until its rest arrives, so that a token lying across
  // two reads is seen whole by the maskers.
  std::string pending;
  int64_t remaining = length;
  bool ok = true;
  while (ok && remaining > 0) {
    const size_t want = static_cast<size_t>(std::min<int64_t>(remaining, kMaskChunk));
    const size_t got = fread(buffer.get(), 1, want, in);
    // A file that has become shorter than length ends the copy early and still counts as success.
    if (got == 0) break;
    remaining -= static_cast<int64_t>(got);
    pending.append(buffer.get(), got);
    size_t start = 0;
    for (size_t newline = pending.find('\n'); newline != std::string::npos;
         newline = pending.find('\n', start)) {
      // The newline is passed along with the line, and the maskers preserve it, so the copy keeps
      // the line structure of the source.
      const std::string masked =
          MaskLogLine(std::string_view(pending).substr(start, newline + 1 - start), user_profile);
      ok = ok && fwrite(masked.data(), 1, masked.size(), out) == masked.size();
      start = newline + 1;
    }
    pending.erase(0, start);
    // Bounds memory for text without newlines: pending is below 1 MiB before each read and so
    // stays below 2 MiB after it.
    if (pending.size() >= kMaskChunk) {
      const std::string masked = MaskLogLine(pending, user_profile);
      ok = ok && fwrite(masked.data(), 1, masked.size(), out) == masked.size();
      pending.clear();
    }
  }
  // The last line may lack a newline and would otherwise be dropped.
  if (ok && !pending.empty()) {
    const std::string masked = MaskLogLine(pending, user_profile);
    ok = fwrite(masked.data(), 1, masked.size(), out) == masked.size();
  }
  // Buffered bytes may reach the disk only now, so a full disk can show up here. The flush stands
  // first in the expression so that it runs even after an earlier failure.
  ok = fflush(out) == 0 && ok;
  fclose(out);
  fclose(in);
  return ok;
}

// Reads the size from disk, so the archive must be completely written before this is called.
FeedbackPreparedAttachment ArchiveRecord(const std::wstring& path, const std::wstring& job_directory,
                                         const std::string& name, const std::string& type,
                                         bool required) {
  return MakePreparedAttachment(path, job_directory, name, "application/zip", SizeOnDisk(path),
                                type, required);
}

}  // namespace

// The bearer pass has to run first. In "authorization=Bearer abc" the member pass stops at the
// space; run first, it would mask the word "Bearer" and leave "abc" with nothing to identify it.
// In this order the result is "authorization=<redacted> <redacted>".
std::string MaskLogLine(std::string_view line, std::string_view user_profile) {
  return MaskUserPaths(MaskSecretMembers(MaskBearerAndJwt(line)), user_profile);
}

// The path is stored relative to the job directory, and JobFilePath turns it back into a full one.
// The record starts as "queued" without an object key; the submit step passes over such records
// until both are set.
FeedbackPreparedAttachment MakePreparedAttachment(const std::wstring& path,
                                                  const std::wstring& job_directory,
                                                  const std::string& filename,
                                                  const std::string& mime_type, int64_t size,
                                                  const std::string& attachment_type,
                                                  bool required) {
  FeedbackPreparedAttachment record;
  record.id = GenerateRandomUuid();
  record.relativePath = RelativePathUtf8(path, job_directory);
  record.filename = filename;
  record.mimeType = mime_type;
  record.size = size;
  record.attachmentType = attachment_type;
  record.required = required;
  record.status = "queued";
  return record;
}

// Tries one archive of everything first and splits only if that is over the limit; an empty
// archive_name goes straight to splitting. The result may be empty without an error, so callers
// judge failure by the error text, not by the number of records.
std::vector<FeedbackPreparedAttachment> BuildAttachmentZips(
    const std::vector<ZipEntry>& members, const std::wstring& prepared_directory,
    const std::wstring& job_directory, const std::string& archive_name, const std::string& stem,
    const std::string& attachment_type, bool required, std::string* error) {
  std::vector<FeedbackPreparedAttachment> records;
  if (!archive_name.empty()) {
    const std::wstring path = JoinPath(prepared_directory, Utf8ToWide(archive_name));
    if (!WriteZipArchive(members, path, error)) return records;
    if (SizeOnDisk(path) <= kPreparedAttachmentLimitBytes) {
      records.push_back(ArchiveRecord(path, job_directory, archive_name, attachment_type, required));
      return records;
    }
    DeleteFileW(path.c_str());
  }
  // The groups are cut at 19.5 MiB of input, which leaves 512 KiB below the attachment limit for
  // what the zip format adds.
  std::vector<std::vector<ZipEntry>> work = SplitZipEntriesBySize(members, kLogTailLimitBytes);
  // A single group keeps the plain archive name; with several, the names become stem-1.zip,
  // stem-2.zip and so on.
  bool numbered = archive_name.empty() || work.size() >= 2;
  int counter = 1;
  while (!work.empty()) {
    std::vector<ZipEntry> batch = std::move(work.front());
    work.erase(work.begin());
    const std::string name =
        numbered ? stem + "-" + std::to_string(counter) + ".zip" : archive_name;
    const std::wstring path = JoinPath(prepared_directory, Utf8ToWide(name));
    if (!WriteZipArchive(batch, path, error)) return records;
    const int64_t size = SizeOnDisk(path);
    if (size <= kPreparedAttachmentLimitBytes) {
      records.push_back(ArchiveRecord(path, job_directory, name, attachment_type, required));
      // Advances only for an archive that is kept. A rejected one has been deleted, so its number
      // is used again and the kept names stay consecutive.
      ++counter;
      continue;
    }
    DeleteFileW(path.c_str());
    // Still too large, so the batch is halved and both halves are tried again. Halves get smaller
    // each time, down to one member, so the loop ends.
    if (batch.size() >= 2) {
      const size_t half = batch.size() / 2;
      std::vector<ZipEntry> first(batch.begin(), batch.begin() + half);
      std::vector<ZipEntry> second(batch.begin() + half, batch.end());
      // The second half goes in first so that the first half ends up in front: with A too large
      // and B waiting, the queue becomes A1, A2, B and the members keep their order.
      work.insert(work.begin(), std::move(second));
      work.insert(work.begin(), std::move(first));
      numbered = true;
    } else {
      // One member that cannot be split further is dropped with a warning. This is not reported
      // through error, not even for a required archive.
      LOG(WARNING) << "[Feedback] " << (required ? "required" : "optional")
                   << " zip skipped because it exceeds 20 MB: " << name << " size=" << size;
    }
  }
  if (error) error->clear();
  return records;
}

std::vector<FeedbackPreparedAttachment> TrimToSubmitSlots(
    std::vector<FeedbackPreparedAttachment> records, int keep, const std::wstring& job_directory,
    const std::string& label) {
  keep = std::max(keep, 0);
  if (static_cast<int>(records.size()) <= keep) return records;
  const size_t total = records.size();
  // Records are dropped from the end, so earlier ones take precedence. Their files are deleted
  // before the resize because the paths are held in those records.
  for (size_t i = static_cast<size_t>(keep); i < records.size(); ++i) {
    DeleteFileW(JobFilePath(job_directory, records[i].relativePath).c_str());
  }
  LOG(WARNING) << "[Feedback] " << label << " attachments trimmed to satisfy submit limit: kept="
               << keep << " total=" << total;
  records.resize(static_cast<size_t>(keep));
  return records;
}

void PrepareAttachments(std::string* error, const std::wstring& job_directory,
                        const FeedbackJob& job, const std::wstring& base_directory,
                        std::vector<FeedbackPreparedAttachment>* prepared) {
  std::string ignored;
  // Lets callers pass null; the code below can then write through error without testing it.
  if (!error) error = &ignored;
  const std::wstring prepared_directory = JoinPath(job_directory, L"prepared");
  if (!CreateDirectoryTree(prepared_directory)) {
    *error = "The prepared directory could not be created.";
    return;
  }
  // Without the variable the profile is empty, and only the "Users" and "home" rule masks names.
  const std::string user_profile = GetEnvironmentVariableUtf8("USERPROFILE").value_or("");

  // The logs are packed from masked copies, never from the originals: they
  // may hold what a report must not carry (tokens, codes, user names).
  std::vector<ZipEntry> log_members;
  // The zip members refer to these files by path, so they must stay on disk until WriteZipArchive
  // has run; they are deleted right after it.
  std::vector<std::wstring> masked_copies;
  if (job.chromiumSystemLogs) {
    const std::wstring path = JobFilePath(job_directory, job.chromiumSystemLogs->relativePath);
    if (!FileExists(path)) {
      LOG(WARNING) << "[Feedback] Chromium system logs file was missing when preparing logs.zip";
    } else {
      const std::wstring copy = JoinPath(prepared_directory, L"system_logs.masked");
      if (WriteMaskedCopy(path, 0, SizeOnDisk(path), copy, user_profile)) {
        ZipEntry member;
        member.source_path = copy;
        // Measured on the copy, since masking changes the length of the text.
        member.length = SizeOnDisk(copy);
        member.name = "system_logs.txt";
        log_members.push_back(std::move(member));
        masked_copies.push_back(copy);
      } else {
        LOG(WARNING) << "[Feedback] Chromium system logs could not be masked; left out";
      }
    }
  }
  const std::wstring engine_log = JoinPath(base_directory, L"chrome_debug.log");
  const bool engine_log_exists = FileExists(engine_log);
  if (engine_log_exists) {
    const int64_t size = SizeOnDisk(engine_log);
    // Only the tail is taken, which holds the newest entries. For a log of 31,457,280 bytes the
    // copy starts at 11,010,048 and covers the last 20,447,232.
    const int64_t length = std::min(size, kLogTailLimitBytes);
    const std::wstring copy = JoinPath(prepared_directory, L"chrome_debug.masked");
    if (WriteMaskedCopy(engine_log, size - length, length, copy, user_profile)) {
      ZipEntry member;
      member.source_path = copy;
      member.length = SizeOnDisk(copy);
      member.name = "IxoLogs/chrome_debug.log";
      log_members.push_back(std::move(member));
      masked_copies.push_back(copy);
    } else {
      LOG(WARNING) << "[Feedback] engine log could not be masked; left out";
    }
  }
  // A log there but not masked is left out: it was not missing.
  if (!engine_log_exists) {
    ZipEntry member;
    member.data = kMissingLogText;
    member.length = static_cast<int64_t>(member.data.size());
    member.name = "IxoLogs/missing.txt";
    log_members.push_back(std::move(member));
  }
  std::vector<FeedbackPreparedAttachment> log_records;
  {
    const std::wstring path = JoinPath(prepared_directory, L"logs.zip");
    std::string zip_error;
    // The log archive is optional: if it fails or is too large, its file is removed, a warning is
    // logged and the job goes on, with the slot free for other attachments.
    if (!WriteZipArchive(log_members, path, &zip_error)) {
      DeleteFileW(path.c_str());
      LOG(WARNING) << "[Feedback] log zip skipped because it could not be written: " << zip_error;
    } else if (const int64_t size = SizeOnDisk(path); size > kPreparedAttachmentLimitBytes) {
      DeleteFileW(path.c_str());
      LOG(WARNING) << "[Feedback] log zip skipped because it exceeds 20 MB: logs.zip size="
                   << size;
    } else {
      log_records.push_back(ArchiveRecord(path, job_directory, "logs.zip", "log", false));
    }
  }
  for (const std::wstring& copy : masked_copies) DeleteFileW(copy.c_str());

  const int logs = static_cast<int>(log_records.size());
  const int slots = kSubmitSlots - logs;
  // Reserves one slot for the other files while images are planned. With a log archive and files
  // present: 5 - 1 = 4 slots, of which 3 are for images.
  const int file_slot = !job.sourceFiles.empty() && slots >= 2 ? 1 : 0;
  const int image_slots = slots - file_slot;

  struct PreparedImage {
    std::wstring path;
    std::string filename;
    std::string mime_type;
    int64_t size = 0;
  };
  std::vector<PreparedImage> images;
  for (const FeedbackSourceAttachment& source : job.sourceImages) {
    const std::wstring path = JobFilePath(job_directory, source.relativePath);
    // An image within the limit is used where it lies in the job directory; just the larger ones
    // get a re-encoded copy in the prepared directory.
    if (source.size <= kPreparedAttachmentLimitBytes) {
      images.push_back({path, source.filename, source.mimeType, source.size});
      continue;
    }
    std::wstring name = Utf8ToWide(source.filename);
    name.resize(name.size() - LowercaseExtension(name).size());
    // Two images may share a name once their extensions are replaced, so the new name is made
    // unique within the prepared directory.
    name = MakeUniqueFileName(name + L".jpg", prepared_directory);
    const std::wstring target = JoinPath(prepared_directory, name);
    // Unlike a log, an image that cannot be prepared fails the whole preparation.
    if (!CompressImageToJpegFile(path, kPreparedAttachmentLimitBytes, target)) {
      *error = "The image attachment could not be prepared: " + source.filename + ".";
      return;
    }
    images.push_back({target, WideToUtf8(name), "image/jpeg", SizeOnDisk(target)});
  }

  std::vector<FeedbackPreparedAttachment> image_records;
  const int image_count = static_cast<int>(images.size());
  // When the images do not fit, one slot is given up for an archive of the rest. Five images with
  // 3 slots give 2 single attachments and 3 images in images.zip.
  const int singles = image_count <= image_slots ? image_count : image_slots - 1;
  for (int i = 0; i < singles; ++i) {
    image_records.push_back(MakePreparedAttachment(images[i].path, job_directory,
                                                   images[i].filename, images[i].mime_type,
                                                   images[i].size, "screenshot", true));
  }
  if (image_count > image_slots) {
    std::vector<ZipEntry> members;
    for (int i = singles; i < image_count; ++i) {
      ZipEntry member;
      member.source_path = images[i].path;
      member.length = images[i].size;
      member.name = "images/" + images[i].filename;
      members.push_back(std::move(member));
    }
    std::string zip_error;
    std::vector<FeedbackPreparedAttachment> archives =
        BuildAttachmentZips(members, prepared_directory, job_directory, "images.zip", "images",
                            "screenshot", true, &zip_error);
    if (!zip_error.empty()) {
      *error = zip_error;
      return;
    }
    // The allowance is counted from slots, not image_slots, so a split image archive may take the
    // slot reserved for files. With 4 slots and 2 singles, two archives are kept and no slot
    // remains for files.
    archives = TrimToSubmitSlots(std::move(archives), std::max(0, slots - singles), job_directory,
                                 "image zip");
    for (FeedbackPreparedAttachment& archive : archives) image_records.push_back(std::move(archive));
  }

  std::vector<FeedbackPreparedAttachment> file_records;
  // Counted again from what was really produced, so files get whatever is left: one image and a
  // log archive leave 3 slots, not just the reserved one.
  const int file_slots = kSubmitSlots - logs - static_cast<int>(image_records.size());
  if (file_slots <= 0) {
    if (!job.sourceFiles.empty()) {
      LOG(WARNING)
          << "[Feedback] optional file attachments skipped because no submit slots are available";
    }
  } else {
    std::vector<ZipEntry> members;
    for (const FeedbackSourceAttachment& source : job.sourceFiles) {
      // Judged by the source size before compression, so one large file does not hold up the
      // others.
      if (source.size > kPreparedAttachmentLimitBytes) {
        LOG(WARNING) << "[Feedback] optional file skipped because it exceeds 20 MB: "
                     << source.filename;
        continue;
      }
      ZipEntry member;
      member.source_path = JobFilePath(job_directory, source.relativePath);
      member.length = source.size;
      member.name = source.filename;
      members.push_back(std::move(member));
    }
    if (!members.empty()) {
      std::string zip_error;
      std::vector<FeedbackPreparedAttachment> archives =
          BuildAttachmentZips(members, prepared_directory, job_directory, "others.zip", "others",
                              "other", false, &zip_error);
      // Files left out for their size do not stop the job, but an archive that cannot be written
      // does.
      if (!zip_error.empty()) {
        *error = zip_error;
        return;
      }
      file_records =
          TrimToSubmitSlots(std::move(archives), file_slots, job_directory, "optional file zip");
    }
  }

  // The order is images, logs, then other files.
  std::vector<FeedbackPreparedAttachment> result = std::move(image_records);
  for (FeedbackPreparedAttachment& record : log_records) result.push_back(std::move(record));
  for (FeedbackPreparedAttachment& record : file_records) result.push_back(std::move(record));
  *prepared = std::move(result);
  error->clear();
}

}  // namespace ixo_client
