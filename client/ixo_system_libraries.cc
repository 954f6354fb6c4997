#include "ixo_system_libraries.h"

namespace ixo_client {

std::wstring FirstMissingLibrary(const std::wstring& directory, const wchar_t* const* names,
                                 size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const std::wstring path = directory + L"\\" + names[i];
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      return names[i];
    }
  }
  return {};
}

std::wstring SystemLibraryDirectory() {
  wchar_t buffer[MAX_PATH] = {};
  const UINT n = GetSystemDirectoryW(buffer, MAX_PATH);
  return n > 0 && n < MAX_PATH ? std::wstring(buffer, n) : std::wstring();
}

HMODULE LoadSystemLibrary(const char* name) {
  // Only the system directory: the current directory and the search path
  // never supply a system library.
  return LoadLibraryExA(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
}

}  // namespace ixo_client
