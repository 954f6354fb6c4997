#include "ixo_clipboard_text.h"

#include <cstring>

namespace ixo_client {

bool CopyTextToClipboard(HWND window, const std::wstring& text) {
  if (!OpenClipboard(window)) return false;
  EmptyClipboard();
  bool handed = false;
  const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
    if (void* data = GlobalLock(block)) {
      std::memcpy(data, text.c_str(), bytes);
      GlobalUnlock(block);
      // Once the clipboard takes the memory it is the clipboard's.
      handed = SetClipboardData(CF_UNICODETEXT, block) != nullptr;
    }
    if (!handed) GlobalFree(block);
  }
  CloseClipboard();
  return handed;
}

}  // namespace ixo_client
