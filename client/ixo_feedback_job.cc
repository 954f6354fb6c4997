/*
 * Converts a feedback job between its in-memory record and manifest.json, and collects the
 * metadata that goes into a new one. Writing builds the whole JSON tree, turns it into text and
 * hands that to WriteFileReplacing. Reading goes through small helpers that turn a missing or
 * mistyped member into an empty or zero value, and drops attachment entries whose path could leave
 * the job directory. The key names are spelled out separately in the writing and reading code, so
 * a renamed key has to change in both.
 */
#include "ixo_feedback_job.h"

#include "ixo_windows.h"

#include <algorithm>
#include <cmath>

#include "ixo_feedback_files.h"
#include "ixo_feedback_media.h"
#include "ixo_i18n.h"
#include "ixo_json_reader.h"
#include "ixo_json_writer.h"
#include "ixo_product_version.h"
#include "ixo_string_util.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

// Used for both writing and parsing, so nesting that the writer accepts is within the reader's
// limit too.
constexpr size_t kJsonDepth = 200;
// Applied after sorting, so a longer list keeps the names that come first alphabetically.
constexpr size_t kMaxComponents = 100;

// Absent and empty look the same to the caller, which lets the checks below test empty() alone.
std::string StringMember(const base::DictValue& object, std::string_view key) {
  const std::string* value = object.FindString(key);
  return value ? *value : std::string();
}

// Any number, truncated; 0 for anything else.
int64_t TruncatedNumber(const base::DictValue& object, std::string_view key) {
  const base::Value* value = object.Find(key);
  if (!value) return 0;
  // Sizes and times are written as doubles because the integer kind is an int; a small one may
  // still be parsed as an int, so both kinds are accepted.
  if (std::optional<int> i = value->GetIfInt()) return *i;
  if (std::optional<double> d = value->GetIfDouble()) {
    // Casting a non-finite or out-of-range double to int64_t is undefined behaviour. The bounds
    // sit just inside the type's range of about 9.22e18.
    if (!std::isfinite(*d) || *d >= 9.2e18 || *d <= -9.2e18) return 0;
    return static_cast<int64_t>(*d);
  }
  return 0;
}

// Stricter than TruncatedNumber: a value held as a double gives 0 and is not truncated.
int32_t IntegerMember(const base::DictValue& object, std::string_view key) {
  const base::Value* value = object.Find(key);
  if (!value || value->kind() != base::Value::Kind::kInt) return 0;
  return value->GetInt();
}

base::DictValue SourceObject(const FeedbackSourceAttachment& source) {
  base::DictValue object;
  object.Set("relativePath", source.relativePath);
  object.Set("filename", source.filename);
  object.Set("mimeType", source.mimeType);
  // A double holds whole numbers exactly up to 2^53, far above the attachment limit.
  object.Set("size", static_cast<double>(source.size));
  return object;
}

base::DictValue PreparedObject(const FeedbackPreparedAttachment& prepared) {
  base::DictValue object;
  object.Set("id", prepared.id);
  object.Set("relativePath", prepared.relativePath);
  object.Set("filename", prepared.filename);
  object.Set("mimeType", prepared.mimeType);
  object.Set("size", static_cast<double>(prepared.size));
  object.Set("attachmentType", prepared.attachmentType);
  object.Set("required", prepared.required);
  object.Set("status", prepared.status);
  object.Set("retryCount", static_cast<int>(prepared.retryCount));
  // Left out while empty; ReadPreparedAttachment gives an empty string for the missing key, so the
  // round trip loses nothing.
  if (!prepared.objectKey.empty()) object.Set("objectKey", prepared.objectKey);
  return object;
}

// A manifest names files inside its own job directory only: "a/b" forms
// without "..", ".", drive letters or a leading separator. Anything else
// (a manifest edited or damaged on disk) would send some other file.
bool IsJobRelativePath(std::string_view path) {
  // Refusing every backslash keeps "/" as the only separator the loop below has to split on. The
  // colon test covers drive letters and also the "file:stream" form of NTFS.
  if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos ||
      path.find(':') != std::string_view::npos) {
    return false;
  }
  size_t start = 0;
  // The "<=" lets a trailing slash produce one last empty part. "a/" gives "a", then start is 2,
  // equal to the size, and the empty part is refused. "a/b" gives "a" and "b", then start is 4 and
  // the loop ends.
  while (start <= path.size()) {
    const size_t end = std::min(path.find('/', start), path.size());
    const std::string_view part = path.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

std::optional<FeedbackPreparedAttachment> ReadPreparedAttachment(const base::DictValue& object) {
  FeedbackPreparedAttachment prepared;
  prepared.id = StringMember(object, "id");
  prepared.relativePath = StringMember(object, "relativePath");
  prepared.filename = StringMember(object, "filename");
  prepared.mimeType = StringMember(object, "mimeType");
  prepared.size = TruncatedNumber(object, "size");
  prepared.attachmentType = StringMember(object, "attachmentType");
  prepared.required = object.FindBool("required").value_or(false);
  prepared.status = StringMember(object, "status");
  prepared.retryCount = IntegerMember(object, "retryCount");
  prepared.objectKey = StringMember(object, "objectKey");
  // Path and filename are the two members an entry cannot do without; the others keep their
  // defaults when missing.
  if (!IsJobRelativePath(prepared.relativePath) || prepared.filename.empty()) return std::nullopt;
  return prepared;
}

// Entries are judged one by one, so a damaged one is skipped while the rest keep their order.
void ReadSourceList(const base::DictValue& root, std::string_view key,
                    std::vector<FeedbackSourceAttachment>* out) {
  const base::ListValue* list = root.FindList(key);
  if (!list) return;
  for (const base::Value& element : *list) {
    const base::DictValue* object = element.GetIfDict();
    if (!object) continue;
    if (std::optional<FeedbackSourceAttachment> source = ReadSourceAttachment(*object)) {
      out->push_back(std::move(*source));
    }
  }
}

// Values are trimmed before the tests, so one made of blanks counts as missing. With a single
// value present that value is returned alone, and with neither the result is empty.
std::string BiosModel() {
  const wchar_t kBios[] = L"HARDWARE\\DESCRIPTION\\System\\BIOS";
  const std::string maker =
      TrimSpacesAndNewlines(ReadRegistryString(HKEY_LOCAL_MACHINE, kBios, L"SystemManufacturer"));
  const std::string product =
      TrimSpacesAndNewlines(ReadRegistryString(HKEY_LOCAL_MACHINE, kBios, L"SystemProductName"));
  if (!maker.empty() && !product.empty()) return maker + " " + product;
  return maker.empty() ? product : maker;
}

// Returns 0 both for an empty file and for one whose attributes cannot be read. The size comes in
// two 32-bit halves: a high half of 1 and a low half of 0 make 4294967296.
int64_t FileSize(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

}  // namespace

int64_t FeedbackNowMs() {
  FILETIME now = {};
  GetSystemTimeAsFileTime(&now);
  const int64_t ticks =
      (static_cast<int64_t>(now.dwHighDateTime) << 32) | static_cast<int64_t>(now.dwLowDateTime);
  // FILETIME counts 100-nanosecond ticks from 1601, so 10000 ticks are a millisecond. The
  // subtraction moves the origin to 1970: 116444736000000000 ticks give 11644473600000 ms, and the
  // result is 0.
  return ticks / 10000 - 11644473600000LL;
}

bool CheckAttachmentFile(const std::wstring& path, int64_t* size, std::string* mime_type,
                         bool* is_image, std::string* error) {
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  // The attributes are those of the path itself, not of a link's target, so a symbolic link shows
  // its reparse bit and is refused. Each output pointer may be null.
  if (path.empty() || !GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes &
       (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_REPARSE_POINT))) {
    if (error) *error = "Only regular files can be attached.";
    return false;
  }
  const int64_t bytes =
      (static_cast<int64_t>(data.nFileSizeHigh) << 32) | static_cast<int64_t>(data.nFileSizeLow);
  // Set before the limit is checked, so a caller also learns the size of a file that is too large.
  // The type and image flag are set on success only.
  if (size) *size = bytes;
  // A file of exactly 10485760 bytes passes; one byte more does not.
  if (bytes > kFeedbackAttachmentLimitBytes) {
    if (error) *error = WideToUtf8(PathBaseName(path)) + " is larger than 10 MB.";
    return false;
  }
  // The type comes from the extension; the contents are not opened.
  const std::string type = MimeTypeForPath(path);
  if (mime_type) *mime_type = type;
  if (is_image) *is_image = type.size() >= 6 && type.compare(0, 6, "image/") == 0;
  return true;
}

FeedbackSourceAttachment MakeSourceAttachment(const std::wstring& job_directory,
                                              const std::wstring& path,
                                              const std::string& mime_type) {
  FeedbackSourceAttachment source;
  // A path outside the job directory is reduced to its last component here, so the file should
  // already lie in its place below that directory.
  source.relativePath = RelativePathUtf8(path, job_directory);
  source.filename = WideToUtf8(PathBaseName(path));
  source.mimeType = mime_type;
  // Measured at the time of the call, so the file has to be complete by then.
  source.size = FileSize(path);
  return source;
}

// Converts separators and nothing more. The rule that a path stays inside the job is applied by
// IsJobRelativePath while a manifest is read.
std::wstring JobFilePath(const std::wstring& job_directory, const std::string& relative_path) {
  std::wstring relative = Utf8ToWide(relative_path);
  std::replace(relative.begin(), relative.end(), L'/', L'\\');
  return JoinPath(job_directory, relative);
}

bool WriteJobManifest(const FeedbackJob& job, const std::wstring& job_directory) {
  base::DictValue root;
  root.Set("id", job.id);
  root.Set("createdAtMs", static_cast<double>(job.createdAtMs));
  root.Set("description", job.description);
  // This member, nextAttemptAtMs and lastError are left out when empty or zero, which is what
  // ReadJobManifest assumes for a missing key.
  if (!job.contactEmail.empty()) root.Set("contactEmail", job.contactEmail);
  // The job is const and keeps its metadata, so the tree receives a copy.
  root.Set("metadata", job.metadata.Clone());
  base::ListValue images;
  for (const FeedbackSourceAttachment& source : job.sourceImages) images.Append(SourceObject(source));
  root.Set("sourceImages", std::move(images));
  base::ListValue files;
  for (const FeedbackSourceAttachment& source : job.sourceFiles) files.Append(SourceObject(source));
  root.Set("sourceFiles", std::move(files));
  if (job.chromiumSystemLogs) root.Set("chromiumSystemLogs", SourceObject(*job.chromiumSystemLogs));
  base::ListValue prepared;
  for (const FeedbackPreparedAttachment& item : job.preparedAttachments) {
    prepared.Append(PreparedObject(item));
  }
  root.Set("preparedAttachments", std::move(prepared));
  root.Set("archiveStrategyVersion", static_cast<int>(job.archiveStrategyVersion));
  root.Set("status", job.status);
  root.Set("retryCount", static_cast<int>(job.retryCount));
  if (job.nextAttemptAtMs != 0) root.Set("nextAttemptAtMs", static_cast<double>(job.nextAttemptAtMs));
  if (!job.lastError.empty()) root.Set("lastError", job.lastError);
  std::optional<std::string> text =
      WriteJsonWithOptionsToString(root, JsonWriteOptions::kPrettyPrint, kJsonDepth);
  // Serialisation fails before any file is touched, so the previous manifest stays as it was.
  if (!text) return false;
  return WriteFileReplacing(JoinPath(job_directory, L"manifest.json"), *text);
}

std::optional<FeedbackSourceAttachment> ReadSourceAttachment(const base::DictValue& object) {
  FeedbackSourceAttachment source;
  source.relativePath = StringMember(object, "relativePath");
  source.filename = StringMember(object, "filename");
  source.mimeType = StringMember(object, "mimeType");
  source.size = TruncatedNumber(object, "size");
  if (!IsJobRelativePath(source.relativePath) || source.filename.empty()) return std::nullopt;
  return source;
}

std::optional<FeedbackJob> ReadJobManifest(const std::wstring& job_directory) {
  const std::wstring path = JoinPath(job_directory, L"manifest.json");
  // All three sharing modes are granted, so this handle does not cause a sharing violation for
  // another open of the manifest.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string text;
  char buffer[65536];
  DWORD read = 0;
  // At end of file ReadFile succeeds with 0 bytes, so the count is what ends the loop.
  while (ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0) {
    text.append(buffer, read);
  }
  CloseHandle(file);
  std::optional<base::DictValue> root = ParseJsonDict(text, 0, kJsonDepth);
  if (!root) return std::nullopt;
  FeedbackJob job;
  job.id = StringMember(*root, "id");
  job.createdAtMs = TruncatedNumber(*root, "createdAtMs");
  job.description = StringMember(*root, "description");
  job.contactEmail = StringMember(*root, "contactEmail");
  // The parsed tree is local to this function, so the metadata is cloned to outlive it.
  if (const base::DictValue* metadata = root->FindDict("metadata")) job.metadata = metadata->Clone();
  ReadSourceList(*root, "sourceImages", &job.sourceImages);
  ReadSourceList(*root, "sourceFiles", &job.sourceFiles);
  if (const base::DictValue* logs = root->FindDict("chromiumSystemLogs")) {
    // An unusable entry leaves the optional empty, the same as a job without logs.
    job.chromiumSystemLogs = ReadSourceAttachment(*logs);
  }
  if (const base::ListValue* prepared = root->FindList("preparedAttachments")) {
    for (const base::Value& element : *prepared) {
      const base::DictValue* object = element.GetIfDict();
      if (!object) continue;
      if (std::optional<FeedbackPreparedAttachment> item = ReadPreparedAttachment(*object)) {
        job.preparedAttachments.push_back(std::move(*item));
      }
    }
  }
  // A missing version reads as 0, which differs from the current kFeedbackArchiveStrategyVersion
  // of 6.
  job.archiveStrategyVersion = IntegerMember(*root, "archiveStrategyVersion");
  job.status = StringMember(*root, "status");
  job.retryCount = IntegerMember(*root, "retryCount");
  job.nextAttemptAtMs = TruncatedNumber(*root, "nextAttemptAtMs");
  job.lastError = StringMember(*root, "lastError");
  // These two members alone decide whether a parsed manifest counts as a job.
  if (job.id.empty() || job.status.empty()) return std::nullopt;
  return job;
}

base::DictValue BuildFeedbackMetadata(const FeedbackRequest& request, const std::string& job_id) {
  const std::string engine_version = EngineFileVersion();
  base::DictValue metadata;
  base::DictValue browser;
  browser.Set("name", "Ixo Browser");
  browser.Set("version", kIxoProductVersion);
  browser.Set("channel", ReleaseChannel());
  browser.Set("revision", engine_version);
  metadata.Set("browser", std::move(browser));
  base::DictValue page;
  // Empty values are left out, but the "page" object itself is set in either case.
  if (!request.page_url.empty()) page.Set("url", request.page_url);
  if (!request.page_title.empty()) page.Set("title", request.page_title);
  metadata.Set("page", std::move(page));
  base::DictValue context;
  context.Set("category", "issue-report");
  context.Set("locale", I18nActiveLocale());
  // The job id doubles as the trace id, which ties the sent report to its directory's manifest.
  context.Set("trace_id", job_id);
  metadata.Set("client_context", std::move(context));
  // The map orders names by byte value, putting "Zed" before "alpha", so the pairs are copied and
  // sorted again without regard to case. The stable sort keeps map order for names that differ in
  // case alone.
  std::vector<std::pair<std::string, std::string>> extensions(request.extensions.begin(),
                                                               request.extensions.end());
  std::stable_sort(extensions.begin(), extensions.end(), [](const auto& a, const auto& b) {
    return CompareCaseInsensitiveAscii(a.first, b.first) < 0;
  });
  base::ListValue components;
  for (const auto& [name, version] : extensions) {
    if (components.size() >= kMaxComponents) break;
    base::DictValue component;
    // The request carries just names and versions, so the name also serves as the id.
    component.Set("id", name);
    component.Set("name", name);
    component.Set("type", "extension");
    component.Set("version", version);
    components.Append(std::move(component));
  }
  metadata.Set("components", std::move(components));
  base::DictValue extra;
  extra.Set("build_number", engine_version);
  extra.Set("model_identifier", BiosModel());
  extra.Set("os_version", WindowsVersionString());
  // Added after the three built-in keys, so the order matters if a request uses one of their
  // names.
  for (const auto& [key, value] : request.extra) extra.Set(key, value);
  metadata.Set("extra", std::move(extra));
  return metadata;
}

}  // namespace ixo_client
