// Plain text onto the clipboard. UI thread.
#pragma once

#include "ixo_windows.h"

#include <string>

namespace ixo_client {

// Puts `text` on the clipboard as Unicode text for `window`; false when the
// clipboard could not be opened or did not take the text.
bool CopyTextToClipboard(HWND window, const std::wstring& text);

}  // namespace ixo_client
