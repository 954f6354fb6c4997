// Plain text onto the clipboard, and private text (a recovery code) that
// clipboard monitors, the clipboard history and the cloud clipboard are asked
// to leave alone and that is cleared again after a while unless something
// else was copied since. UI thread.
#pragma once

#include "ixo_windows.h"

#include <string>

namespace ixo_client {

// Puts `text` on the clipboard as Unicode text for `window`; false when the
// clipboard could not be opened or did not take the text.
bool CopyTextToClipboard(HWND window, const std::wstring& text);

// Puts `text` on the clipboard with the formats that keep it out of monitors,
// history and cloud upload, and empties the clipboard `clearAfterMs` later
// when nobody copied anything since. A second copy replaces the pending
// clear. False for an empty text or when the clipboard did not take it.
bool CopyPrivateTextToClipboard(HWND owner, const std::wstring& text, int clearAfterMs);

// The delayed clear of CopyPrivateTextToClipboard (a thread timer procedure).
void CALLBACK ClearClipboardTimerProc(HWND window, UINT message, UINT_PTR timer, DWORD time);

// The names of the registered formats that mark private clipboard text.
inline constexpr const wchar_t* kPrivateClipboardFormats[] = {
    L"ExcludeClipboardContentFromMonitorProcessing", L"CanIncludeInClipboardHistory",
    L"CanUploadToCloudClipboard"};

}  // namespace ixo_client
