#include "ixo_file_identity.h"

#include "ixo_windows.h"

namespace ixo_client {

namespace {

uint64_t Ticks(const FILETIME& time) {
  return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

}  // namespace

std::optional<FileIdentity> ReadFileIdentity(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return std::nullopt;
  FileIdentity identity;
  identity.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  identity.created = Ticks(data.ftCreationTime);
  identity.written = Ticks(data.ftLastWriteTime);
  return identity;
}

}  // namespace ixo_client
