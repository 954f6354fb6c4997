#include "ixo_width_drag.h"

#include <algorithm>
#include <vector>

#include "ixo_shapes.h"

namespace ixo_client {

SidebarDragStep MoveSidebarDrag(int x, int grab, int dpi, int currentWidth, int startWidth,
                                bool hidden) {
  using Action = SidebarDragStep::Action;
  if (dpi < 1) return {};
  const int a = (x + grab) * 96 / dpi;
  if (a >= kSidebarHideBelow) {
    const int w = std::clamp(a, kSidebarMinWidth, kSidebarMaxWidth);
    if (hidden) return {Action::kDock, w};
    if (w == currentWidth) return {};
    return {Action::kApply, w};
  }
  if (hidden) return {};
  return {Action::kHide, startWidth};
}

int SidecarDragWidth(int startWidthPx, int startX, int x, int dpi) {
  if (dpi < 1) return 0;
  const int w = ((startWidthPx + startX - x) * 96 + dpi / 2) / dpi;
  return std::clamp(w, kSidecarMinWidth, kSidecarMaxWidth);
}

namespace {

// Prints `window`'s client area at `origin` of `dc` (root client coordinates),
// then its visible children bottom-most first. PW_RENDERFULLCONTENT lets the
// system include composited content such as the engine's pages.
void PrintTree(HWND window, HDC dc, POINT origin) {
  RECT client{};
  GetClientRect(window, &client);
  if (client.right > 0 && client.bottom > 0) {
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP image = mem ? CreateCompatibleBitmap(dc, client.right, client.bottom) : nullptr;
    if (image) {
      HGDIOBJ old = SelectObject(mem, image);
      // What lies beneath first: a window that does not print itself (the
      // corner caps) leaves the picture under it rather than black.
      BitBlt(mem, 0, 0, client.right, client.bottom, dc, origin.x, origin.y, SRCCOPY);
      if (PrintWindow(window, mem, PW_CLIENTONLY | 0x2 /* PW_RENDERFULLCONTENT */)) {
        BitBlt(dc, origin.x, origin.y, client.right, client.bottom, mem, 0, 0, SRCCOPY);
      }
      SelectObject(mem, old);
      DeleteObject(image);
    }
    if (mem) DeleteDC(mem);
  }
  std::vector<HWND> children;
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (IsWindowVisible(child)) children.push_back(child);
  }
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    POINT at{0, 0};
    MapWindowPoints(*it, window, &at, 1);
    PrintTree(*it, dc, POINT{origin.x + at.x, origin.y + at.y});
  }
}

}  // namespace

HBITMAP CaptureWindowImage(HWND window) {
  if (!window || !IsWindow(window) || IsIconic(window) || !IsWindowVisible(window)) return nullptr;
  RECT client{};
  GetClientRect(window, &client);
  if (client.right <= 0 || client.bottom <= 0) return nullptr;
  uint32_t* bits = nullptr;
  HBITMAP bitmap = CreateTopDownDib(client.right, client.bottom, &bits);
  if (!bitmap) return nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) {
    DeleteObject(bitmap);
    return nullptr;
  }
  HGDIOBJ old = SelectObject(dc, bitmap);
  PrintTree(window, dc, POINT{0, 0});
  GdiFlush();
  SelectObject(dc, old);
  DeleteDC(dc);
  return bitmap;
}

}  // namespace ixo_client
