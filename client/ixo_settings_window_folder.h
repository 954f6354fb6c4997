// The system's folder chooser: the file dialog in folder mode, modal to
// `owner`. User-interface thread with COM initialised; blocks in the
// dialog's loop. Empty when the dialog cannot be made, is cancelled or the
// choice has no file-system path.
#pragma once

#include <string>

#include "ixo_windows.h"

namespace ixo_client {

std::wstring PickFolder(HWND owner, const wchar_t* title);

// The last folder name of a UTF-8 path, trailing separators ignored; empty
// for an empty path or one of separators only.
std::wstring FolderDisplayName(const std::string& path);

}  // namespace ixo_client
