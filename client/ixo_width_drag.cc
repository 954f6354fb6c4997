/*
 * Turns pointer positions during a width drag into clamped DIP widths and, for the sidebar, into
 * the step to take.
 */
#include "ixo_width_drag.h"

#include <algorithm>

namespace ixo_client {

SidebarDragStep MoveSidebarDrag(int x, int grab, int dpi, int currentWidth, int startWidth,
                                bool hidden) {
  using Action = SidebarDragStep::Action;
  if (dpi < 1) return {};
  // At 144 dpi, x 290 with grab 10 gives 200 DIP.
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
  // Adding half the dpi rounds positive widths to the nearest DIP.
  const int w = ((startWidthPx + startX - x) * 96 + dpi / 2) / dpi;
  return std::clamp(w, kSidecarMinWidth, kSidecarMaxWidth);
}

}  // namespace ixo_client
