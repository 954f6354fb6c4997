// System libraries the client binds at their first call rather than at load.
// FirstMissingLibrary tells which of them the loader could not find, so the
// load can stop as it did when they were imported; LoadSystemLibrary binds
// one from the system directory only. Any thread; no state.
#pragma once

#include <string>

#include "ixo_windows.h"

namespace ixo_client {

// The first of `names` (count of them) with no file in `directory`; empty
// when every one is there.
[[nodiscard]] std::wstring FirstMissingLibrary(const std::wstring& directory,
                                               const wchar_t* const* names, size_t count);

// The system directory (no trailing backslash); empty when it cannot be read.
[[nodiscard]] std::wstring SystemLibraryDirectory();

// `name` loaded from the system directory; null with the loader's error.
HMODULE LoadSystemLibrary(const char* name);

}  // namespace ixo_client
