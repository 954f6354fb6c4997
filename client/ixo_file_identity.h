// What a file looked like when this process last read or wrote it: its
// size and its creation and last-write times. A cache of the file's parsed
// contents stays good while the file still shows the same identity; any
// replacement (an atomic rewrite, a deletion, another writer) changes it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ixo_client {

struct FileIdentity {
  uint64_t size = 0;
  uint64_t created = 0;
  uint64_t written = 0;
  bool operator==(const FileIdentity&) const = default;
};

// Absent when the file is missing or its attributes cannot be read.
std::optional<FileIdentity> ReadFileIdentity(const std::wstring& path);

}  // namespace ixo_client
