// Windows the stand-in opens beside another one: placed as the engine's
// window sizer does, one cascade step down and to the right of the anchor's
// page and the same size, so the new window neither hides behind nor sits
// exactly over its opener; and the browser commands that open such windows.
#include "ixo_stand_in_framework.h"

namespace ixo_engine {

void IxoStandInFramework::PlaceBesideAnchor(WindowId window, WindowId anchor) {
  WindowModel* placed = Find(window);
  WindowModel* from = anchor > 0 ? Find(anchor) : nullptr;
  if (!placed || !from || !placed->top || !from->top) return;
  // The anchor's window may be hosted inside a client window by now: its
  // screen rectangle is where its page shows.
  RECT page{};
  if (!GetWindowRect(from->top, &page) || page.right <= page.left || page.bottom <= page.top) {
    return;
  }
  const UINT dpi = GetDpiForWindow(from->top);
  const int step = MulDiv(24, dpi ? static_cast<int>(dpi) : 96, 96);
  OffsetRect(&page, step, step);
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  if (!GetMonitorInfoW(MonitorFromRect(&page, MONITOR_DEFAULTTONEAREST), &info)) return;
  // A step that leaves the work area starts the cascade again at its corner.
  if (page.right > info.rcWork.right || page.bottom > info.rcWork.bottom) {
    OffsetRect(&page, info.rcWork.left + 2 * step - page.left,
               info.rcWork.top + 2 * step - page.top);
  }
  SetWindowPos(placed->top, nullptr, page.left, page.top, page.right - page.left,
               page.bottom - page.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

bool IxoStandInFramework::OpenIncognitoWindowBeside(WindowId window) {
  const WindowModel* from = Find(window);
  if (!from) {
    Refused("ExecuteCommand");
    return false;
  }
  const std::string profile = from->profile;
  const WindowId opened = CreateWindowModel(ixo_framework::kUser, profile, /*incognito=*/true,
                                            /*token=*/0, 0, "", "");
  if (opened == 0) return false;
  PlaceBesideAnchor(opened, window);
  return true;
}

}  // namespace ixo_engine
