#include "ixo_preview_hosts.h"

#include <cwctype>

namespace ixo_client {

bool CopyEnginePixels(const uint32_t* pixels, int width, int height, std::vector<uint32_t>* out,
                      int* outWidth, int* outHeight) {
  if (!pixels || !out || width <= 0 || height <= 0 || width > kMaxEngineImageSide ||
      height > kMaxEngineImageSide) {
    return false;
  }
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  out->assign(pixels, pixels + count);
  if (outWidth) *outWidth = width;
  if (outHeight) *outHeight = height;
  return true;
}

bool IsTextFieldClass(const std::wstring& className) {
  std::wstring lower;
  for (wchar_t c : className) lower.push_back(static_cast<wchar_t>(std::towlower(c)));
  return lower == L"edit" || lower.rfind(L"richedit", 0) == 0;
}

bool FolderPreviewMayShow(const FolderPreviewGate& g) {
  return g.shellAndView && g.foregroundIsShell && !g.addressFieldFocused &&
         !IsTextFieldClass(g.focusedClassInShell) && !g.menuMode && !g.modalLoop &&
         !g.rowDragPending && !g.shellPopupOpen && !g.otherPopoverShown;
}

int FindItemById(const std::vector<SidebarItemRow>& rows, const std::string& id) {
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].itemId == id) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace ixo_client
