// Folio's file broker: the companion extension lists, reads, writes (whole,
// or in chunks through a hidden part file that becomes the item only at its
// end), renames, deletes and reveals items of the Folio folder. Checks and
// bookkeeping run on the UI thread; the file work runs on the worker with
// copies of what it needs. Names are plain file names of the folder
// (IsFolioItemName): no request reaches a file outside it.
#include "ixo_folio.h"

#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "ixo_encoding.h"
#include "ixo_file_io.h"
#include "ixo_json_reader.h"
#include "ixo_json_value.h"
#include "ixo_json_writer.h"
#include "ixo_logging.h"
#include "ixo_text_conversion.h"

namespace ixo_client {

namespace {

constexpr char kOk[] = R"({"ok":true})";
constexpr char kNoFolder[] = R"({"folder":"","entries":[]})";
// Upper limit of one read and also its default length; a longer file takes several OnRead
// requests, which stop at "eof".
constexpr uint64_t kMaxReadBytes = 524288;
constexpr size_t kHeadBytes = 4096;
// Shared by all entries of one listing and counted in raw bytes, before JSON escaping: 150 full
// heads of 4096 bytes use it up.
constexpr size_t kExcerptBudget = 614400;
constexpr uint64_t kUnixEpochFiletime = 116444736000000000ULL;

std::string Written(const base::DictValue& dict) {
  std::string out;
  WriteJson(dict, &out);
  return out;
}

// Text that does not parse becomes an empty dictionary, so a handler sees missing members and
// needs no parse error of its own.
base::DictValue PayloadOf(const std::string& payload) {
  std::optional<base::DictValue> dict = ParseJsonDict(payload, 0, 200);
  return dict ? std::move(*dict) : base::DictValue();
}

// JSON numbers may arrive as doubles, so 7.9 gives tab 7. The range is checked before the cast
// because converting an out-of-range double to int is undefined. Without an id, FolderForTab falls
// back to the active window.
std::optional<int> TabIdOf(const base::DictValue& dict) {
  if (std::optional<int> id = dict.FindInt("tabId")) return id;
  std::optional<double> number = dict.FindDouble("tabId");
  if (!number || !std::isfinite(*number) || std::fabs(*number) > 2147483647.0) return std::nullopt;
  return static_cast<int>(std::trunc(*number));
}

bool EndsWith(const std::wstring& text, const wchar_t* tail) {
  const size_t n = wcslen(tail);
  return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

// A folder counts as existing too, so a folder called "A.md" also makes the name "A" taken for
// RenamePair.
bool Exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Missing parent folders are created as well, and a folder that is already there is a success, so
// writers can call this before every write.
bool MakeFolder(const std::wstring& folder) {
  const int result = SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
  return result == ERROR_SUCCESS || result == ERROR_FILE_EXISTS || result == ERROR_ALREADY_EXISTS;
}

// Where an open handle really leads, without the "\\?\" prefix; "" when it
// cannot be told.
std::wstring FinalPathOf(HANDLE file) {
  wchar_t buffer[MAX_PATH * 4];
  const DWORD n = GetFinalPathNameByHandleW(file, buffer, MAX_PATH * 4, FILE_NAME_NORMALIZED);
  // On success n excludes the terminator; when the buffer is too small, n is the size needed, so
  // one test covers both that and failure.
  if (n == 0 || n >= MAX_PATH * 4) return std::wstring();
  std::wstring path(buffer, n);
  // The UNC form must be tested first because it also starts with "\\?\". "\\?\UNC\srv\share\a.md"
  // loses 8 characters and becomes "\\srv\share\a.md".
  if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\\\" + path.substr(8);
  if (path.rfind(L"\\\\?\\", 0) == 0) return path.substr(4);
  return path;
}

std::wstring FinalFolderPath(const std::wstring& folder) {
  // Windows opens a directory handle only with FILE_FLAG_BACKUP_SEMANTICS. Links are followed
  // here, so a Folio folder that is itself a junction gives its target, the same place its files'
  // final paths show.
  HANDLE dir = CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (dir == INVALID_HANDLE_VALUE) return std::wstring();
  std::wstring path = FinalPathOf(dir);
  CloseHandle(dir);
  return path;
}

// True when the opened file is one of the folder's own: a link (or, under
// Wine, a host symlink, which it does not mark) that leads elsewhere is not.
bool LeadsInto(HANDLE file, const std::wstring& final_folder) {
  // An unresolved folder refuses every file instead of comparing against a bare "\".
  if (final_folder.empty()) return false;
  const std::wstring path = FinalPathOf(file);
  const std::wstring prefix = final_folder + L"\\";
  // The file must lie directly in the folder, compared without regard to case. With "C:\F" the
  // prefix is "C:\F\": "c:\f\a.md" passes, "C:\Fx\a.md" fails the prefix, and "C:\F\sub\a.md"
  // fails on its further backslash.
  return path.size() > prefix.size() &&
         CompareStringOrdinal(path.c_str(), static_cast<int>(prefix.size()), prefix.c_str(),
                              static_cast<int>(prefix.size()), TRUE) == CSTR_EQUAL &&
         path.find(L'\\', prefix.size()) == std::wstring::npos;
}

// `head` holds the first bytes read from a note; `excerpt` is the part of them the budget lets
// into the answer. Without has_excerpt the entry is still listed, but has no "head" member.
struct FolioListEntry {
  std::wstring path;
  std::string name;
  double size = 0;
  double modified = 0;
  std::string head;
  std::string excerpt;
  bool has_excerpt = false;
};

// Collects the folder's own items, sorts them newest first, reads the start of each note, then
// shares the excerpt budget in two passes before building the JSON. Runs on the worker, after
// FinishPairChange, so a pair is not listed half renamed.
std::string ListFolder(const std::wstring& folder) {
  WIN32_FIND_DATAW data{};
  HANDLE find = FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &data,
                                 FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) {
    // Kept before Exists runs, which can overwrite the last error. A folder not created yet is an
    // empty listing, not a failure.
    const DWORD error = GetLastError();
    if (!Exists(folder)) return kNoFolder;
    LOG(WARNING) << "[Folio] list failed, err=" << error;
    return FolioErrorJson("list_failed");
  }
  const std::wstring final_folder = FinalFolderPath(folder);
  std::vector<FolioListEntry> entries;
  do {
    const std::wstring name = data.cFileName;
    constexpr DWORD kSkipped =
        FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
    // The dot test drops "." and "..", the ".folio-part-" files of open writes and the pair change
    // record.
    if (name.empty() || name[0] == L'.' || name.size() < 3 || (data.dwFileAttributes & kSkipped)) {
      continue;
    }
    if (!EndsWith(name, L".md") && !(name.size() >= 6 && EndsWith(name, L".mhtml"))) continue;
    FolioListEntry entry;
    entry.path = folder + L"\\" + name;
    // Opened without FILE_FLAG_OPEN_REPARSE_POINT, so the handle ends up where a link leads and
    // LeadsInto compares that place.
    HANDLE probe = CreateFileW(entry.path.c_str(), FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    const bool own = probe != INVALID_HANDLE_VALUE && LeadsInto(probe, final_folder);
    if (probe != INVALID_HANDLE_VALUE) CloseHandle(probe);
    if (!own) continue;
    entry.name = WideToUtf8(name);
    entry.size = static_cast<double>(data.nFileSizeHigh) * 4294967296.0 + data.nFileSizeLow;
    const uint64_t written = (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                             data.ftLastWriteTime.dwLowDateTime;
    // FILETIME counts 100 ns steps, so dividing by 1e7 gives seconds: 15000000 steps past the
    // epoch is 1.5. Earlier times become 0, since the unsigned subtraction would wrap.
    entry.modified =
        written >= kUnixEpochFiletime ? static_cast<double>(written - kUnixEpochFiletime) / 1e7 : 0;
    entries.push_back(std::move(entry));
  } while (FindNextFileW(find, &data));
  FindClose(find);
  // This order also decides who gets excerpts when the budget runs short. Items with equal times
  // come in no fixed order.
  std::sort(entries.begin(), entries.end(),
            [](const FolioListEntry& a, const FolioListEntry& b) { return a.modified > b.modified; });
  for (FolioListEntry& entry : entries) {
    // Webpage copies keep an empty head and so never get an excerpt. A note that cannot be opened
    // or read is treated the same way but stays in the list.
    if (!EndsWith(entry.path, L".md")) continue;
    HANDLE file = CreateFileW(entry.path.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) continue;
    std::string head(kHeadBytes, '\0');
    DWORD read = 0;
    if (!ReadFile(file, head.data(), static_cast<DWORD>(head.size()), &read, nullptr)) read = 0;
    CloseHandle(file);
    head.resize(read);
    entry.head = std::move(head);
  }
  // Front matter first, newest first, then whole heads with what is left.
  size_t budget = kExcerptBudget;
  for (FolioListEntry& entry : entries) {
    std::string front = FrontMatterOf(entry.head);
    // A block too large for what is left is skipped, not cut, and a smaller one further down can
    // still fit. Front matter that does not close within the first 4096 bytes is not found at all.
    if (!front.empty() && front.size() <= budget) {
      budget -= front.size();
      entry.excerpt = std::move(front);
      entry.has_excerpt = true;
    }
  }
  for (FolioListEntry& entry : entries) {
    const size_t have = entry.has_excerpt ? entry.excerpt.size() : 0;
    // Only the bytes beyond the front matter are charged, since that block is the start of the
    // same head: 300 bytes already granted out of 4096 cost another 3796. A head goes in whole or
    // not at all.
    if (entry.head.size() > have && entry.head.size() - have <= budget) {
      budget -= entry.head.size() - have;
      entry.excerpt = entry.head;
      entry.has_excerpt = true;
    }
  }
  base::ListValue list;
  for (const FolioListEntry& entry : entries) {
    base::DictValue item;
    item.Set("name", entry.name);
    item.Set("size", entry.size);
    item.Set("modified", entry.modified);
    // The 4096-byte cut can fall inside a multi-byte character, which would leave invalid UTF-8 in
    // the JSON string.
    if (entry.has_excerpt) item.Set("head", TrimToUtf8Boundary(entry.excerpt));
    list.Append(base::Value(std::move(item)));
  }
  base::DictValue answer;
  answer.Set("folder", WideToUtf8(folder));
  answer.Set("entries", std::move(list));
  return Written(answer);
}

// Reads at most `length` bytes from `offset`, which OnRead has already limited to 0 or more and to
// 1 through kMaxReadBytes. The bytes travel as Base64 because a slice may be binary or split a
// character.
std::string ReadSlice(const std::wstring& folder, const std::wstring& path, int64_t offset,
                      uint64_t length) {
  // Opens a link itself instead of its target, so that its reparse attribute shows up in the check
  // below; LeadsInto then catches links that carry no such mark.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FolioErrorJson("not_found");
  // A link in the folder would lead the read elsewhere: not one of its items.
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file, &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) ||
      !LeadsInto(file, FinalFolderPath(folder))) {
    CloseHandle(file);
    return FolioErrorJson("not_found");
  }
  LARGE_INTEGER size{};
  LARGE_INTEGER to{};
  to.QuadPart = offset;
  // Seeking past the end is allowed: the read then succeeds with 0 bytes and the answer is empty
  // data with "eof" true.
  if (!GetFileSizeEx(file, &size) || !SetFilePointerEx(file, to, nullptr, FILE_BEGIN)) {
    CloseHandle(file);
    return FolioErrorJson("read_failed");
  }
  std::string bytes(static_cast<size_t>(length), '\0');
  DWORD read = 0;
  const BOOL ok = ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
  CloseHandle(file);
  if (!ok) return FolioErrorJson("read_failed");
  bytes.resize(read);
  base::DictValue answer;
  answer.Set("data", Base64Encode(bytes));
  // For a 600000-byte file, a read at 524288 returns 75712 bytes and reaches 600000, so "eof" is
  // true.
  answer.Set("eof", offset + static_cast<int64_t>(read) >= size.QuadPart);
  return Written(answer);
}

// An item's two files change together. A rename or delete of a pair first
// writes what it is about to do to this hidden file (the listing skips dot
// names), and the first job on the folder after a kill finishes it, so the
// note and its webpage copy never end up under different names or one
// without the other.
constexpr wchar_t kPairChangeName[] = L".folio-pair-change";

std::wstring PairChangePath(const std::wstring& folder) { return folder + L"\\" + kPairChangeName; }

// Must succeed before the first file of the pair is touched. It replaces an earlier record, which
// is why FinishPairChange has to run first in the same job. On false the caller decides:
// RenamePair gives up, DeleteItem carries on.
bool BeginPairChange(const std::wstring& folder, base::DictValue change) {
  return WriteFileAtomic(PairChangePath(folder), Written(change));
}

// Also called when a change was abandoned, because a record left in place would be replayed by the
// next job.
void EndPairChange(const std::wstring& folder) {
  if (!DeleteFileIfPresent(PairChangePath(folder))) {
    LOG(WARNING) << "[Folio] pair change record left behind, err=" << GetLastError();
  }
}

// Moves what is still under the old name: the note first, then the webpage
// copy, once the note is under the new one.
void MovePairOn(const std::wstring& folder, const std::string& from, const std::string& to) {
  const std::wstring note_from = FolioPath(folder, from + ".md");
  const std::wstring note_to = FolioPath(folder, to + ".md");
  // Each step checks what is already done, so this can resume from any point: a kill before the
  // first move leaves both files to move, one after it leaves only the copy. Flags of 0 make the
  // move fail instead of replacing a file.
  if (Exists(note_from) && !Exists(note_to)) MoveFileExW(note_from.c_str(), note_to.c_str(), 0);
  const std::wstring copy_from = FolioPath(folder, from + ".mhtml");
  const std::wstring copy_to = FolioPath(folder, to + ".mhtml");
  // If the note could not be moved, the copy stays beside it under the old name.
  if (Exists(note_to) && !Exists(note_from) && Exists(copy_from) && !Exists(copy_to)) {
    MoveFileExW(copy_from.c_str(), copy_to.c_str(), 0);
  }
}

// Either file may be absent, so repeating this after a partial delete just removes what remains.
void DeletePair(const std::wstring& folder, const std::string& base) {
  (void)DeleteFileIfPresent(FolioPath(folder, base + ".md"));
  (void)DeleteFileIfPresent(FolioPath(folder, base + ".mhtml"));
}

// Finishes a rename or delete that a killed process began; every broker
// job runs it before it touches the folder.
void FinishPairChange(const std::wstring& folder) {
  std::string text;
  if (!TryReadFileToString(PairChangePath(folder), &text)) return;
  const base::DictValue change = PayloadOf(text);
  const std::string op = JsonStringMember(change, "op");
  const std::string from = JsonStringMember(change, "from");
  const std::string to = JsonStringMember(change, "to");
  // The record is a file in the user's folder, so its names pass the same check as names in a
  // request before any path is built from them.
  if (op == "rename" && IsFolioItemName(from + ".md") && IsFolioItemName(to + ".md")) {
    MovePairOn(folder, from, to);
    LOG(INFO) << "[Folio] an interrupted rename was finished";
  } else if (op == "delete" && IsFolioItemName(from + ".md")) {
    DeletePair(folder, from);
    LOG(INFO) << "[Folio] an interrupted delete was finished";
  }
  // Removed even when its text or operation was not understood; otherwise every later job would
  // meet it again.
  EndPairChange(folder);
}

// The basename the item has afterwards; both of its files move together.
std::string RenamePair(const std::wstring& folder, const std::string& from, const std::string& to) {
  // Without this, the item's own files would count as taken and renaming "Recipe" to itself would
  // yield "Recipe 2".
  if (from == to) return from;
  // Either file takes a name, so a lone "Recipe.mhtml" also pushes the target to "Recipe 2". That
  // keeps the renamed note from being paired with another item's copy.
  const std::string target = UniqueName(to, [&](const std::string& candidate) {
    return Exists(FolioPath(folder, candidate + ".md")) ||
           Exists(FolioPath(folder, candidate + ".mhtml"));
  });
  const std::wstring note = FolioPath(folder, from + ".md");
  // Returning `from` tells OnRename that nothing moved. An item that has only a webpage copy is
  // not renamed.
  if (!Exists(note)) return from;
  base::DictValue change;
  change.Set("op", "rename");
  change.Set("from", from);
  change.Set("to", target);
  if (!BeginPairChange(folder, std::move(change))) {
    LOG(WARNING) << "[Folio] rename not begun: its record could not be written";
    return from;
  }
  if (!MoveFileExW(note.c_str(), FolioPath(folder, target + ".md").c_str(), 0)) {
    // The caller is told the old name still holds, so the record must go or the next job would
    // carry out the rename after all.
    EndPairChange(folder);
    return from;
  }
  const std::wstring copy = FolioPath(folder, from + ".mhtml");
  // The copy may not exist yet because its chunked write is still open; OnWriteEnd then moves it
  // along, using the rename OnRename recorded.
  if (Exists(copy)) MoveFileExW(copy.c_str(), FolioPath(folder, target + ".mhtml").c_str(), 0);
  EndPairChange(folder);
  return target;
}

void DeleteItem(const std::wstring& folder, const std::string& base) {
  // With nothing to delete, no record is written, so a folder that does not exist is left alone.
  if (!Exists(FolioPath(folder, base + ".md")) && !Exists(FolioPath(folder, base + ".mhtml"))) return;
  base::DictValue change;
  change.Set("op", "delete");
  change.Set("from", base);
  // Without its record the pair is still deleted: a kill can then leave one
  // file, as it could before the record existed.
  const bool recorded = BeginPairChange(folder, std::move(change));
  DeletePair(folder, base);
  if (recorded) EndPairChange(folder);
}

}  // namespace

void FollowArchiveRename(const std::wstring& from, const std::wstring& to) {
  // A note under the old name means that name is in use again, and the copy found there belongs to
  // that note.
  if (!Exists(from) || Exists(to) || Exists(MarkdownPathFor(from))) return;
  if (MoveFileExW(from.c_str(), to.c_str(), 0)) {
    LOG(INFO) << "[Folio] webpage copy followed its renamed pair";
  } else {
    LOG(WARNING) << "[Folio] webpage copy left under its old name, err=" << GetLastError();
  }
}

// Captures copies, so the caller may erase its entry at once. Going through the worker queue
// places the close after chunk jobs already posted for this handle. The close comes before the
// delete because the file was opened without sharing.
void IxoFolio::DiscardWrite(const BrokerWrite& write) {
  PostJob([file = write.file, temp = write.temp_path] {
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    DeleteFileW(temp.c_str());
  });
}

void IxoFolio::OnList(int64_t reply, const std::string& payload) {
  // The folder is settled here on the UI thread, where tab state lives; the job gets a copy, and
  // its answer returns through PostToUi because Reply belongs to the UI thread. The other handlers
  // that post jobs follow the same route.
  const std::wstring folder = FolderForTab(TabIdOf(PayloadOf(payload)));
  PostJob([this, reply, folder] {
    FinishPairChange(folder);
    std::string answer = ListFolder(folder);
    PostToUi([this, reply, answer = std::move(answer)] { Reply(reply, answer); });
  });
}

void IxoFolio::OnRead(int64_t reply, const std::string& payload) {
  const base::DictValue dict = PayloadOf(payload);
  const std::string name = JsonStringMember(dict, "name");
  if (!IsFolioItemName(name)) {
    Reply(reply, FolioErrorJson("invalid"));
    return;
  }
  int64_t offset = 0;
  // A missing, negative or non-finite offset reads from the start. Huge values are clamped before
  // the cast, which is undefined beyond the int64 range.
  if (std::optional<double> at = dict.FindDouble("offset"); at && std::isfinite(*at) && *at > 0) {
    offset = *at >= 9.2e18 ? INT64_MAX : static_cast<int64_t>(std::trunc(*at));
  }
  double wanted = dict.FindDouble("length").value_or(static_cast<double>(kMaxReadBytes));
  if (!std::isfinite(wanted) || wanted > static_cast<double>(kMaxReadBytes)) {
    wanted = static_cast<double>(kMaxReadBytes);
  }
  // Lengths end up between 1 and the limit: 0 or -5 becomes 1, 10.7 becomes 10, and 1e9 becomes
  // 524288.
  const uint64_t length = std::min<uint64_t>(
      static_cast<uint64_t>(std::max(wanted, 1.0)), kMaxReadBytes);
  const std::wstring folder = FolderForTab(TabIdOf(dict));
  PostJob([this, reply, folder, path = FolioPath(folder, name), offset, length] {
    FinishPairChange(folder);
    std::string answer = ReadSlice(folder, path, offset, length);
    PostToUi([this, reply, answer = std::move(answer)] { Reply(reply, answer); });
  });
}

void IxoFolio::OnWriteText(int64_t reply, const std::string& payload) {
  const base::DictValue dict = PayloadOf(payload);
  const std::string* text = dict.FindString("text");
  const std::string name = JsonStringMember(dict, "name");
  // A missing "text" is refused, but an empty string is accepted and writes an empty file.
  if (!text || !IsFolioItemName(name)) {
    Reply(reply, FolioErrorJson("invalid"));
    return;
  }
  const std::wstring folder = FolderForTab(TabIdOf(dict));
  // `text` points into `dict`, which is gone when this handler returns, so the job takes its own
  // copy.
  PostJob([this, reply, folder, path = FolioPath(folder, name), bytes = *text] {
    FinishPairChange(folder);
    const bool ok = MakeFolder(folder) && WriteFileAtomic(path, bytes);
    if (!ok) LOG(WARNING) << "[Folio] writeText failed, err=" << GetLastError();
    PostToUi([this, reply, ok] { Reply(reply, ok ? kOk : FolioErrorJson("write_failed")); });
  });
}

void IxoFolio::OnWriteBegin(int64_t reply, const std::string& payload) {
  const base::DictValue dict = PayloadOf(payload);
  const std::string name = JsonStringMember(dict, "name");
  if (!IsFolioItemName(name)) {
    Reply(reply, FolioErrorJson("invalid"));
    return;
  }
  const std::wstring folder = FolderForTab(TabIdOf(dict));
  const std::string token = GenerateRandomUuid();
  // The random token gives two writes to the same name separate part files. Keeping the part in
  // the target's folder lets OnWriteEnd finish with a rename on the same volume.
  const std::wstring temp = folder + L"\\.folio-part-" + Utf8ToWide(token);
  std::wstring target = FolioPath(folder, name);
  // The note may have been renamed before its webpage copy arrives, so the copy is aimed at the
  // pair's current name. Notes are written under exactly the name given.
  if (EndsWith(target, L".mhtml")) target = ResolveRenameChain(target);
  PostJob([this, reply, folder, token, temp, target] {
    FinishPairChange(folder);
    HANDLE file = INVALID_HANDLE_VALUE;
    if (MakeFolder(folder)) {
      file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_HIDDEN, nullptr);
    }
    // The handle passes from the job to writes_ here. The token is sent only once the entry
    // exists, so a chunk that uses it finds its write.
    PostToUi([this, reply, token, temp, target, file] {
      if (file == INVALID_HANDLE_VALUE) {
        LOG(WARNING) << "[Folio] broker begin failed";
        Reply(reply, FolioErrorJson("write_failed"));
        return;
      }
      writes_[token] = BrokerWrite{file, temp, target, Now()};
      UpdateTick();
      base::DictValue answer;
      answer.Set("token", token);
      Reply(reply, Written(answer));
    });
  });
}

void IxoFolio::OnWriteChunk(int64_t reply, const std::string& payload) {
  const base::DictValue dict = PayloadOf(payload);
  const std::string token = JsonStringMember(dict, "token");
  const std::string* data = dict.FindString("data");
  std::string bytes;
  if (token.empty() || !data || !Base64Decode(*data, &bytes)) {
    Reply(reply, FolioErrorJson("invalid"));
    return;
  }
  auto it = writes_.find(token);
  if (it == writes_.end()) {
    Reply(reply, FolioErrorJson("unknown_token"));
    return;
  }
  it->second.last_touch_ms = Now();
  // Chunks carry no offset: each is appended at the handle's position, so their order is the
  // posting order. The copied handle stays open for this job because closing it is always a later
  // job.
  PostJob([this, reply, token, file = it->second.file, bytes = std::move(bytes)] {
    DWORD written = 0;
    const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                              nullptr) &&
                    written == bytes.size();
    PostToUi([this, reply, token, ok] {
      // Looked up again because OnWriteEnd or an earlier failed chunk may have erased the entry
      // while this job ran.
      auto open = writes_.find(token);
      if (open == writes_.end()) {
        Reply(reply, FolioErrorJson("unknown_token"));
        return;
      }
      if (ok) {
        open->second.last_touch_ms = Now();
        Reply(reply, kOk);
        return;
      }
      // One failed chunk ends the whole write, since later chunks would leave a gap or a torn
      // piece in the file. DiscardWrite comes before the erase because it reads the entry.
      DiscardWrite(open->second);
      writes_.erase(open);
      UpdateTick();
      Reply(reply, FolioErrorJson("write_failed"));
    });
  });
}

void IxoFolio::OnWriteEnd(int64_t reply, const std::string& payload) {
  const std::string token = JsonStringMember(PayloadOf(payload), "token");
  auto it = writes_.find(token);
  if (it == writes_.end()) {
    Reply(reply, FolioErrorJson(token.empty() ? "invalid" : "unknown_token"));
    return;
  }
  // Copied and erased at once, so this job alone owns the handle and a second end or a late chunk
  // gets "unknown_token".
  const BrokerWrite write = it->second;
  writes_.erase(it);
  UpdateTick();
  // The target is tracked here from leaving writes_ until the result of the move is back on the UI
  // thread.
  finishing_writes_.insert(write.target_path);
  PostJob([this, reply, write] {
    // The part file was opened without sharing, so it cannot be moved until this handle is closed.
    CloseHandle(write.file);
    // An existing item under the target name stays untouched until this replacement, so a write
    // that fails earlier leaves it as it was.
    bool ok = MoveFileExW(write.temp_path.c_str(), write.target_path.c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (ok) {
      // The hidden attribute moves along with the file, and ListFolder would skip the finished
      // item.
      SetFileAttributesW(write.target_path.c_str(), FILE_ATTRIBUTE_NORMAL);
    } else {
      LOG(WARNING) << "[Folio] broker end failed, err=" << GetLastError();
      DeleteFileW(write.temp_path.c_str());
    }
    PostToUi([this, reply, target = write.target_path, ok] {
      finishing_writes_.erase(target);
      if (ok && EndsWith(target, L".mhtml")) {
        // Catches a rename made while the chunks were arriving. If the write began for "A.mhtml"
        // and A became B meanwhile, the file lands as "A.mhtml" and is then moved to "B.mhtml".
        // The rename's job was posted earlier, so its record is already in place here.
        const std::wstring resolved = ResolveRenameChain(target);
        if (resolved != target) PostJob([target, resolved] { FollowArchiveRename(target, resolved); });
      }
      Reply(reply, ok ? kOk : FolioErrorJson("write_failed"));
    });
  });
}

void IxoFolio::OnRename(int64_t reply, const std::string& payload) {
  const base::DictValue dict = PayloadOf(payload);
  const std::string from = JsonStringMember(dict, "from");
  const std::string to = JsonStringMember(dict, "to");
  // These are basenames without an extension; ".md" is added so that the item name rule can judge
  // them.
  if (!IsFolioItemName(from + ".md") || !IsFolioItemName(to + ".md")) {
    Reply(reply, FolioErrorJson("invalid"));
    return;
  }
  const std::wstring folder = FolderForTab(TabIdOf(dict));
  PostJob([this, reply, folder, from, to] {
    FinishPairChange(folder);
    std::string result = RenamePair(folder, from, to);
    PostToUi([this, reply, folder, from, result = std::move(result)] {
      if (result != from) {
        // Uses `result`, not `to`, since UniqueName may have added a number. It is recorded even
        // when no copy exists yet, for the sake of one still being written.
        RecordArchiveRename(FolioPath(folder, from + ".mhtml"), FolioPath(folder, result + ".mhtml"));
      }
      base::DictValue answer;
      // A rename that did not happen has no error code; the extension sees it by getting the old
      // basename back.
      answer.Set("basename", result);
      Reply(reply, Written(answer));
    });
  });
}

void IxoFolio::OnDelete(int64_t reply, const std::string& payload) {
  const base::DictValue dict = PayloadOf(payload);
  const std::string base = JsonStringMember(dict, "basename");
  if (!IsFolioItemName(base + ".md")) {
    Reply(reply, FolioErrorJson("invalid"));
    return;
  }
  const std::wstring folder = FolderForTab(TabIdOf(dict));
  PostJob([this, reply, folder, base] {
    FinishPairChange(folder);
    DeleteItem(folder, base);
    // Deleting an item that has no files is answered with ok as well.
    PostToUi([this, reply] { Reply(reply, kOk); });
  });
}

void IxoFolio::OnReveal(int64_t reply, const std::string& payload) {
  // Answered before any check, so the extension does not learn whether the name was refused, the
  // note was missing or Explorer opened.
  Reply(reply, "{}");
  const base::DictValue dict = PayloadOf(payload);
  const std::string base = JsonStringMember(dict, "basename");
  if (!IsFolioItemName(base + ".md")) return;
  const std::wstring path = FolioPath(FolderForTab(TabIdOf(dict)), base + ".md");
  if (!Exists(path)) return;
  // The quotes keep a path with spaces or commas in one piece for Explorer's argument parsing.
  const std::wstring parameters = L"/select,\"" + path + L"\"";
  ShellExecuteW(nullptr, L"open", L"explorer.exe", parameters.c_str(), nullptr, SW_SHOWNORMAL);
}

}  // namespace ixo_client
