// Width drags of the shell window: the sidebar's right edge (193..500 DIP,
// hidden below 96 DIP) and the sidecar's left edge (300..600 DIP).
#pragma once

#include "ixo_windows.h"

namespace ixo_client {

inline constexpr int kSidebarMinWidth = 193;
inline constexpr int kSidebarMaxWidth = 500;
inline constexpr int kSidebarHideBelow = 96;
inline constexpr int kSidecarMinWidth = 300;
inline constexpr int kSidecarMaxWidth = 600;

struct SidebarDragStep {
  enum class Action { kNone, kApply, kDock, kHide };
  Action action = Action::kNone;
  int width = 0;  // DIP; for kHide the width the drag started with
};

// One pointer move of a sidebar-width drag. `grab` is the scaled width minus
// the pointer x at the start.
SidebarDragStep MoveSidebarDrag(int x, int grab, int dpi, int currentWidth, int startWidth,
                                bool hidden);

// The sidecar width (DIP) for a pointer at x; it grows as the pointer moves left.
int SidecarDragWidth(int startWidthPx, int startX, int x, int dpi);

}  // namespace ixo_client
