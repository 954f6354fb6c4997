// The sidebar's clear-tabs button and Alt-hover row as the shell window's
// hover derives them: when the button shows, which tab row Alt highlights,
// and the 500 ms sweep the button plays before the window's tabs are cleared.
// The decisions are pure over the inputs given; UI thread.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <functional>
#include <vector>

#include "ixo_shell_hover.h"
#include "ixo_sidebar_view_access.h"

namespace ixo_client {

struct ClearTabsButtonInputs {
  bool closing = false;
  bool sweepPlaying = false;
  bool pointerOverSidebar = false;
  // An agent drives what the window shows (its own Space or the watched one).
  bool agentDriven = false;
  int64_t browser = 0;
};

// The sweep keeps the button; otherwise it shows over the sidebar when the
// coordinator can clear the presented browser's tabs. A closing window keeps
// whatever it had: answers `current` then.
bool ClearTabsButtonShown(const ClearTabsButtonInputs& in, bool current,
                          const std::function<bool(int64_t)>& canClear);

// The tab row Alt highlights: the hovered tab row holding a split whose tab is
// not bound to a sidebar item through another pane; -1 otherwise.
int AltHoverCandidate(const HoverTarget& hovered, bool altDown,
                      const std::vector<SidebarTabRow>& rows,
                      const std::function<bool(int tabId)>& sharesBoundItem);

}  // namespace ixo_client
