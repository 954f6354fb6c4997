#include "ixo_file_io.h"

#include "ixo_json_reader.h"
#include "ixo_json_writer.h"
#include "ixo_log_redaction.h"
#include "ixo_logging.h"
#include "ixo_text_conversion.h"
#include "ixo_windows.h"

#include <algorithm>
#include <cwchar>
#include <string_view>
#include <utility>

namespace ixo_client {
namespace {

constexpr int kReadAttempts = 3;
constexpr unsigned kReadRetryPauseMs = 100;
constexpr DWORD kReadChunk = 16384;
// How far a taken quarantine name moves the stamp on before giving up.
constexpr int kQuarantineNameAttempts = 1000;
// How many fresh temporary names a write beside a user's file tries.
constexpr int kTempNameAttempts = 16;

FileIoHooksForTesting g_hooks;

void PauseBeforeRetry() {
  if (g_hooks.sleep_ms) {
    g_hooks.sleep_ms(kReadRetryPauseMs);
  } else {
    Sleep(kReadRetryPauseMs);
  }
}

int64_t NowUnixMs() {
  if (g_hooks.now_unix_ms) return g_hooks.now_unix_ms();
  FILETIME ft;
  GetSystemTimePreciseAsFileTime(&ft);
  const uint64_t ticks = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  // 100 ns ticks from 1601 to 1970.
  constexpr uint64_t kEpochDelta = 116444736000000000ULL;
  return static_cast<int64_t>((ticks - kEpochDelta) / 10000);
}

class ScopedHandle {
 public:
  explicit ScopedHandle(HANDLE h) : h_(h) {}
  ~ScopedHandle() { Close(); }
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;
  bool valid() const { return h_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return h_; }
  void Close() {
    if (valid()) CloseHandle(h_);
    h_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE h_;
};

}  // namespace

void SetFileIoHooksForTesting(const FileIoHooksForTesting* hooks) {
  g_hooks = hooks ? *hooks : FileIoHooksForTesting{};
}

bool DeleteFileIfPresent(const std::wstring& path) {
  if (DeleteFileW(path.c_str())) return true;
  const DWORD err = GetLastError();
  return err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND;
}

FileReadStatus ReadFileToString(const std::wstring& path, std::string* output) {
  DWORD last_error = 0;
  for (int attempt = 1; attempt <= kReadAttempts; ++attempt) {
    output->clear();
    ScopedHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
      last_error = GetLastError();
      if (last_error == ERROR_FILE_NOT_FOUND || last_error == ERROR_PATH_NOT_FOUND) {
        return FileReadStatus::kMissing;
      }
    } else {
      bool read_ok = true;
      char buffer[kReadChunk];
      for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.get(), buffer, kReadChunk, &got, nullptr)) {
          last_error = GetLastError();
          read_ok = false;
          break;
        }
        if (got == 0) break;
        output->append(buffer, got);
      }
      if (read_ok) return FileReadStatus::kOk;
      output->clear();
      // Not held through the pause: others may want the file meanwhile.
      file.Close();
    }
    if (attempt < kReadAttempts) PauseBeforeRetry();
  }
  LOG(ERROR) << "[IxoFile] read failed " << RedactPathForLog(path) << " err=" << last_error;
  return FileReadStatus::kError;
}

bool TryReadFileToString(const std::wstring& path, std::string* output) {
  return ReadFileToString(path, output) == FileReadStatus::kOk;
}

namespace {

// What the writes into a temporary file came to.
struct WriteOutcome {
  bool ok = true;
  DWORD error = 0;  // the last error right after the last write
  uint64_t written = 0;
  uint64_t size = 0;
};

// Flushes and closes the temporary `file` at `temp`, then renames it over
// `path` when every write and the flush succeeded. A failed write or flush
// is logged; an abandoned fill (`complete` false) is not. The temporary file
// is gone afterwards, whatever happened.
bool FlushAndReplace(ScopedHandle& file, const std::wstring& temp, const std::wstring& path,
                     const WriteOutcome& outcome, bool complete = true) {
  const bool flushed = outcome.ok && FlushFileBuffers(file.get());
  file.Close();
  if (!flushed) {
    LOG(ERROR) << "[IxoFile] write failed " << RedactPathForLog(temp) << " err=" << outcome.error
               << " wrote=" << outcome.written << "/" << outcome.size;
  }
  if (!flushed || !complete) {
    DeleteFileW(temp.c_str());
    return false;
  }
  // One rename over the target: the file under the target name is the old
  // or the new content at every moment. ReplaceFileW is not used: without a
  // backup name it may remove the target before it renames the replacement
  // (see its ERROR_UNABLE_TO_MOVE_REPLACEMENT case), so a process that dies
  // in between leaves no file at all.
  if (MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return true;
  }
  const DWORD error = GetLastError();
  LOG(ERROR) << "[IxoFile] replace failed " << RedactPathForLog(path) << " err=" << error;
  DeleteFileW(temp.c_str());
  return false;
}

// Appends `bytes` to `file`, adding to `outcome`; false on a short write.
bool WritePart(ScopedHandle& file, std::string_view bytes, WriteOutcome& outcome) {
  // One write whose length is a 32-bit count: 4 GiB or more is a short write.
  const DWORD to_write = static_cast<DWORD>(std::min<size_t>(bytes.size(), MAXDWORD));
  DWORD written = 0;
  const BOOL write_ok = WriteFile(file.get(), bytes.data(), to_write, &written, nullptr);
  outcome.error = GetLastError();
  outcome.written += written;
  outcome.size += bytes.size();
  outcome.ok = write_ok && written == bytes.size();
  return outcome.ok;
}

// Writes `bytes` to the already created `file` at `temp`, then renames it
// over `path`. The temporary file is gone afterwards, whatever happened.
bool FillAndReplace(ScopedHandle& file, const std::wstring& temp, const std::wstring& path,
                    std::string_view bytes) {
  WriteOutcome outcome;
  WritePart(file, bytes, outcome);
  return FlushAndReplace(file, temp, path, outcome);
}

// The temporary of WriteFileAtomic, created empty.
HANDLE CreateAtomicTemp(const std::wstring& temp) {
  // No sharing: a second writer of the same file fails here instead of
  // interleaving with this one.
  HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    // Taken first: forming the log-safe path may reset the last error.
    const DWORD error = GetLastError();
    LOG(ERROR) << "[IxoFile] create failed " << RedactPathForLog(temp) << " err=" << error;
  }
  return file;
}

}  // namespace

bool WriteFileAtomic(const std::wstring& path, std::string_view bytes) {
  const std::wstring temp = path + L".tmp";
  ScopedHandle file(CreateAtomicTemp(temp));
  if (!file.valid()) return false;
  return FillAndReplace(file, temp, path, bytes);
}

bool WriteFileAtomicInParts(const std::wstring& path,
                            const std::function<bool(const FilePartWriter&)>& fill) {
  const std::wstring temp = path + L".tmp";
  ScopedHandle file(CreateAtomicTemp(temp));
  if (!file.valid()) return false;
  WriteOutcome outcome;
  const bool filled = fill([&](std::string_view part) {
    return outcome.ok && WritePart(file, part, outcome);
  });
  return FlushAndReplace(file, temp, path, outcome, filled);
}

namespace {

bool IsHexRun(std::wstring_view text) {
  return !text.empty() && text.find_first_not_of(L"0123456789abcdef") == std::wstring_view::npos;
}

// `name` + ".ixo-" + three runs of lower-case hex digits joined by "-" +
// ".partial": the names WriteUserFileAtomic gives its temporaries of `name`.
bool IsUserTemporaryOf(std::wstring_view found, std::wstring_view name) {
  constexpr std::wstring_view kMiddle = L".ixo-";
  constexpr std::wstring_view kEnd = L".partial";
  if (found.size() <= name.size() + kMiddle.size() + kEnd.size() ||
      _wcsnicmp(found.data(), name.data(), name.size()) != 0 ||
      found.substr(name.size(), kMiddle.size()) != kMiddle ||
      found.substr(found.size() - kEnd.size()) != kEnd) {
    return false;
  }
  std::wstring_view runs = found.substr(name.size() + kMiddle.size(),
                                        found.size() - name.size() - kMiddle.size() - kEnd.size());
  for (int i = 0; i < 2; ++i) {
    const size_t dash = runs.find(L'-');
    if (dash == std::wstring_view::npos || !IsHexRun(runs.substr(0, dash))) return false;
    runs.remove_prefix(dash + 1);
  }
  return IsHexRun(runs);
}

// A process killed while it wrote `path` left its temporary beside it. Only
// names of this writer's own pattern for that file go, and only files no one
// holds open: a writer still at work shares nothing, so its delete fails.
void RemoveStaleUserTemporaries(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  const std::wstring folder = slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
  const std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
  if (name.empty()) return;
  WIN32_FIND_DATAW found{};
  HANDLE find = FindFirstFileW((path + L".ixo-*.partial").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    if (!IsUserTemporaryOf(found.cFileName, name)) continue;
    const std::wstring stale = folder + found.cFileName;
    if (DeleteFileW(stale.c_str())) {
      LOG(INFO) << "[IxoFile] removed a stale temporary " << RedactPathForLog(stale);
    }
  } while (FindNextFileW(find, &found));
  FindClose(find);
}

}  // namespace

bool WriteUserFileAtomic(const std::wstring& path, std::string_view bytes, bool* opened) {
  if (opened) *opened = false;
  RemoveStaleUserTemporaries(path);
  // The folder is the user's: the temporary name is new each time and made
  // with CREATE_NEW, so no file of theirs is ever truncated or replaced.
  static LONG counter = 0;
  for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
    wchar_t suffix[64];
    swprintf(suffix, 64, L".ixo-%lx-%lx-%llx.partial", GetCurrentProcessId(),
             static_cast<unsigned long>(InterlockedIncrement(&counter)),
             static_cast<unsigned long long>(GetTickCount64()));
    const std::wstring temp = path + suffix;
    ScopedHandle file(CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.valid()) {
      if (opened) *opened = true;
      return FillAndReplace(file, temp, path, bytes);
    }
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
      LOG(ERROR) << "[IxoFile] create failed " << RedactPathForLog(temp) << " err=" << error;
      return false;
    }
  }
  LOG(ERROR) << "[IxoFile] no free temporary name beside " << RedactPathForLog(path);
  return false;
}

void QuarantineFile(const std::wstring& path, const char* reason) {
  if (!reason) reason = "";
  if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return;
  const int64_t stamp = NowUnixMs();
  DWORD error = 0;
  for (int step = 0; step < kQuarantineNameAttempts; ++step) {
    const std::wstring target = path + L".corrupt-" + Int64ToWide(stamp + step);
    // Never replace: an earlier quarantined copy in the same millisecond must
    // survive, so a taken name moves the stamp on by one.
    if (MoveFileExW(path.c_str(), target.c_str(), 0)) {
      LOG(ERROR) << "[IxoFile] quarantined " << RedactPathForLog(path) << " -> "
                 << RedactPathForLog(target) << " (" << reason << ")";
      return;
    }
    error = GetLastError();
    if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) break;
  }
  LOG(ERROR) << "[IxoFile] could not quarantine " << RedactPathForLog(path) << " err=" << error
             << " (" << reason << ")";
}

JsonFileLoadResult LoadJsonFile(const std::wstring& path, base::DictValue* output, int* schema) {
  if (schema) *schema = 0;
  std::string text;
  switch (ReadFileToString(path, &text)) {
    case FileReadStatus::kMissing:
      return JsonFileLoadResult::kMissing;
    case FileReadStatus::kError:
      return JsonFileLoadResult::kUnreadable;
    case FileReadStatus::kOk:
      break;
  }
  std::optional<base::DictValue> dict = ParseJsonDict(text, /*options=*/0, kJsonDepthLimit);
  if (!dict) {
    QuarantineFile(path, "not a JSON object");
    return JsonFileLoadResult::kCorrupt;
  }
  if (schema) *schema = dict->FindInt("schema").value_or(0);
  *output = std::move(*dict);
  return JsonFileLoadResult::kLoaded;
}

bool SaveJsonFile(const std::wstring& path, base::DictValue dict, int schema) {
  if (schema > 0) dict.Set("schema", schema);
  std::string text;
  if (!WriteJson(dict, &text)) {
    LOG(ERROR) << "[IxoFile] serialise failed " << RedactPathForLog(path);
    return false;
  }
  return WriteFileAtomic(path, text);
}

}  // namespace ixo_client
