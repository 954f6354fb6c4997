// Whole-file reads with retries, atomic writes (".tmp" sibling, flush,
// replace), moving damaged files aside, and JSON object files with an integer
// "schema". Synchronous, any thread, no locking (owners serialise writes of
// one file). Every failure is a result value plus one "[IxoFile]" error line,
// which names its path only in the RedactPathForLog form.
#pragma once

#include "ixo_json_value.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace ixo_client {

enum class FileReadStatus : int {
  kOk = 0,
  kMissing = 1,  // the file or a directory of its path does not exist
  kError = 2,    // could not be opened or read, three times in a row
};

enum class JsonFileLoadResult : int {
  kMissing = 0,     // no such file
  kLoaded = 1,      // the object is in the output
  kCorrupt = 2,     // read, but not a JSON object; moved aside
  kUnreadable = 3,  // could not be read; left where it is
};

// True when the file was deleted or was not there.
[[nodiscard]] bool DeleteFileIfPresent(const std::wstring& path);

[[nodiscard]] FileReadStatus ReadFileToString(const std::wstring& path, std::string* output);
// True only for FileReadStatus::kOk.
[[nodiscard]] bool TryReadFileToString(const std::wstring& path, std::string* output);

// True when `path` now holds exactly `bytes`. The file under `path` is always
// either the old or the new content, whenever the process dies.
[[nodiscard]] bool WriteFileAtomic(const std::wstring& path, std::string_view bytes);

// The same for content made a part at a time, so a large file is never held
// whole in memory: `fill` hands each part to `write` in order (false from
// `write` says the file cannot take it, and `fill` should stop) and answers
// whether it made all of them. On false nothing under `path` changed.
using FilePartWriter = std::function<bool(std::string_view part)>;
[[nodiscard]] bool WriteFileAtomicInParts(const std::wstring& path,
                                          const std::function<bool(const FilePartWriter&)>& fill);

// The same for a file in a folder the user chose: the temporary file gets a
// fresh name that no existing file has, so nothing beside `path` is touched
// but the temporaries of `path` that a killed write of this kind left.
// `opened`, when given, says whether a file could be made beside `path` at all.
[[nodiscard]] bool WriteUserFileAtomic(const std::wstring& path, std::string_view bytes,
                                       bool* opened = nullptr);

// Moves the file to path + ".corrupt-" + milliseconds since 1970 (UTC). An
// earlier quarantined copy is never replaced: a taken name moves the stamp on.
// A missing path does nothing.
void QuarantineFile(const std::wstring& path, const char* reason);

// `schema` (may be null) receives the integer member "schema", else 0.
[[nodiscard]] JsonFileLoadResult LoadJsonFile(const std::wstring& path, base::DictValue* output,
                                              int* schema);

// Sets "schema" when `schema` > 0, writes compactly, stores atomically.
[[nodiscard]] bool SaveJsonFile(const std::wstring& path, base::DictValue dict, int schema);

// Test seams: the pause between read attempts and the quarantine clock.
// Null restores the real ones.
struct FileIoHooksForTesting {
  void (*sleep_ms)(unsigned milliseconds) = nullptr;
  int64_t (*now_unix_ms)() = nullptr;
};
void SetFileIoHooksForTesting(const FileIoHooksForTesting* hooks);

}  // namespace ixo_client
