#include "ixo_library_motion.h"

#include <algorithm>

#include "ixo_placement.h"

namespace ixo_client {
namespace {

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

// A side narrower than 2 pixels counts as 1: an empty sidebar still zooms
// from a point, never from nothing.
double Side(int length) { return length < 2 ? 1.0 : length; }

}  // namespace

double LibraryZoomStartScale(const RECT& view, const RECT& anchor) {
  const double ratio = std::min(Side(Height(anchor)) / Side(Height(view)),
                                Side(Width(anchor)) / Side(Width(view)));
  return std::clamp(ratio, 0.02, 0.12);
}

RECT LibraryZoomRect(const RECT& view, const RECT& anchor, double t) {
  t = std::clamp(t, 0.0, 1.0);
  if (t >= 1.0) return view;
  const double s0 = LibraryZoomStartScale(view, anchor);
  const double s = (1.0 - s0) * t + s0;
  const int width = std::max(1, static_cast<int>(Width(view) * s + 0.5));
  const int height = std::max(1, static_cast<int>(Height(view) * s + 0.5));
  const int cx = Lerp((anchor.left + anchor.right) / 2, (view.left + view.right) / 2, t);
  const int cy = Lerp((anchor.top + anchor.bottom) / 2, (view.top + view.bottom) / 2, t);
  const int left = cx - width / 2;
  const int top = cy - height / 2;
  return RECT{left, top, left + width, top + height};
}

double LibraryOpeningScrimOpacity(double t) { return std::clamp(t * 200.0 / 160.0, 0.0, 1.0); }

double LibraryClosingScrimOpacity(double t) { return std::clamp(1.0 - t, 0.0, 1.0); }

int LibrarySlideX(int start_x, int target_x, double progress) {
  return Lerp(start_x, target_x, std::clamp(progress, 0.0, 1.0));
}

bool NormalRectOfWindow(HWND window, RECT* out) {
  if (!out || !window || !IsWindow(window) || IsIconic(window)) return false;
  WINDOWPLACEMENT wp{};
  wp.length = sizeof(wp);
  if (!GetWindowPlacement(window, &wp)) return false;
  // The normal rectangle is in work-area coordinates of its monitor; a task
  // bar on the left or top shifts them from screen coordinates.
  RECT normal = wp.rcNormalPosition;
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  if (GetMonitorInfoW(MonitorFromRect(&normal, MONITOR_DEFAULTTONEAREST), &info)) {
    OffsetRect(&normal, info.rcWork.left - info.rcMonitor.left,
               info.rcWork.top - info.rcMonitor.top);
  }
  if (Width(normal) <= 0 || Height(normal) <= 0) return false;
  *out = normal;
  return true;
}

}  // namespace ixo_client
