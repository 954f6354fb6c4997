// A streaming zip writer on zlib's raw deflate: one new archive from members
// taken from slices of files or from memory, with data descriptors, UTF-8
// names and one DOS time per archive. No zip64: an archive that would need it
// is refused before anything lands past the 32-bit limits. Any thread; calls
// share nothing. Failure answers false with an English text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ixo_client {

struct ZipEntry {
  std::wstring source_path;  // empty: the bytes are `data`
  std::string data;
  int64_t offset = 0;  // where the member begins in the source file
  int64_t length = 0;  // the most bytes taken from the source file
  std::string name;    // UTF-8 path inside the archive
};

// Writes `entries` in order to `destination` (created or truncated). A failed
// write leaves the partial file for the caller to remove.
[[nodiscard]] bool WriteZipArchive(const std::vector<ZipEntry>& entries,
                                   const std::wstring& destination, std::string* error);
// Batches in input order whose lengths add up to at most `limit`; an entry
// longer than the limit gets a batch of its own.
std::vector<std::vector<ZipEntry>> SplitZipEntriesBySize(const std::vector<ZipEntry>& entries,
                                                         int64_t limit);

}  // namespace ixo_client
