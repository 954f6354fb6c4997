#include "ixo_clipboard_text.h"

#include "ixo_dispatched_calls.h"

#include <cstdint>
#include <cstring>

namespace ixo_client {
namespace {

// The clipboard's sequence number right after the last private copy, and the
// thread timer that clears it; process-wide so the clear outlives the window.
DWORD g_privateSequence = 0;
UINT_PTR g_clearTimer = 0;

// Hands `block` to the clipboard as `format`; frees it when refused.
bool SetBlock(UINT format, HGLOBAL block) {
  if (SetClipboardData(format, block)) return true;
  GlobalFree(block);
  return false;
}

HGLOBAL CopyToBlock(const void* data, size_t bytes) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (!block) return nullptr;
  void* target = GlobalLock(block);
  if (!target) {
    GlobalFree(block);
    return nullptr;
  }
  std::memcpy(target, data, bytes);
  GlobalUnlock(block);
  return block;
}

// Another program (a clipboard monitor, a reader) holds the clipboard open
// for moments at a time; a copy the user asked for waits them out briefly
// instead of failing.
bool OpenClipboardPatiently(HWND owner) {
  for (int attempt = 0; attempt < 20; ++attempt) {
    if (OpenClipboard(owner)) return true;
    Sleep(10);
  }
  return false;
}

bool SetUnicodeText(const std::wstring& text) {
  HGLOBAL block = CopyToBlock(text.c_str(), (text.size() + 1) * sizeof(wchar_t));
  return block && SetBlock(CF_UNICODETEXT, block);
}

}  // namespace

bool CopyTextToClipboard(HWND window, const std::wstring& text) {
  if (!OpenClipboardPatiently(window)) return false;
  EmptyClipboard();
  // Once the clipboard takes the memory it is the clipboard's.
  const bool handed = SetUnicodeText(text);
  CloseClipboard();
  return handed;
}

bool CopyPrivateTextToClipboard(HWND owner, const std::wstring& text, int clearAfterMs) {
  if (text.empty() || !OpenClipboardPatiently(owner)) return false;
  EmptyClipboard();
  if (!SetUnicodeText(text)) {
    CloseClipboard();
    return false;
  }
  // A value of 0 in each marker format asks monitors to skip the content and
  // keeps it out of the history and the cloud clipboard. A marker the system
  // refuses does not undo the copy.
  for (const wchar_t* name : kPrivateClipboardFormats) {
    const UINT format = RegisterClipboardFormatW(name);
    const uint32_t zero = 0;
    if (format == 0) continue;
    if (HGLOBAL block = CopyToBlock(&zero, sizeof(zero))) SetBlock(format, block);
  }
  CloseClipboard();
  g_privateSequence = GetClipboardSequenceNumber();
  if (g_clearTimer) ixo_win::KillDispatchedTimer(g_clearTimer);
  g_clearTimer =
      ixo_win::SetDispatchedTimer(static_cast<UINT>(clearAfterMs), &ClearClipboardTimerProc);
  return true;
}

void CALLBACK ClearClipboardTimerProc(HWND, UINT, UINT_PTR timer, DWORD) {
  ixo_win::KillDispatchedTimer(timer);
  if (timer != g_clearTimer) return;
  g_clearTimer = 0;
  // Something copied since is the user's and stays.
  if (GetClipboardSequenceNumber() != g_privateSequence) return;
  if (!OpenClipboardPatiently(nullptr)) return;
  EmptyClipboard();
  CloseClipboard();
}

}  // namespace ixo_client
