// Keyboard focus of the sidebar (the focus order, arrow keys, activation,
// Delete) and tab cycling in sidebar order, and the accessible rectangles
// that tell UI Automation about the painted items. Pure operations on the
// view's state with the effects handed to the caller; UI thread.
#pragma once

#include "ixo_sidebar_actions.h"
#include "ixo_sidebar_layout.h"
#include "ixo_window.h"

#include <functional>
#include <string>
#include <vector>

namespace ixo_client {

SidebarItemKey PinnedOverflowKey();
SidebarItemKey StripOverflowKey();

std::vector<SidebarItemKey> SidebarFocusOrder(const SidebarViewState& state,
                                              const std::string& spaceId);
// The item's rectangle, overflow keys included; empty when not shown.
RECT SidebarFocusKeyRect(const SidebarViewState& state, const SidebarItemKey& key);

// What the keyboard asks the view to do beyond moving the ring.
struct SidebarKeyEffects {
  std::function<void(const SidebarItemKey& key)> activate;
  std::function<void(const SidebarActionRequest& action)> apply;
  // Focus goes back to the page.
  std::function<void()> leave;
  // The ring moved (also onto the item it was on): the view asks for a
  // layout pass, which brings the item into view.
  std::function<void()> moved;
};

// Moves the ring (and asks for it to be brought into view).
void SetSidebarFocus(SidebarViewState& state, const SidebarItemKey& key);
// False when the sidebar shows nothing to focus.
bool EnterSidebarFocus(SidebarViewState& state, const std::string& spaceId, bool sidebarShown);
bool SidebarKeyDown(SidebarViewState& state, const std::string& spaceId, UINT key,
                    const SidebarKeyEffects& effects);

// One step of the tab-cycling shortcut through pinned cells, bookmark rows
// and tab rows. Exactly one of the outputs is set.
struct SidebarCycleTarget {
  bool found = false;
  SidebarItemKey rowKey;
  int pane = 0;
  int tabId = 0;
  std::string guid;
  std::string url;
};
SidebarCycleTarget SidebarCycleTab(const SidebarViewState& state, int direction);

struct SidebarAccessibility {
  std::vector<HitRect> rects;
  // Index of the focused item's entry, -1 when none.
  int focusIndex = -1;
};
// `clearTabs` is the clear-tabs button's box, empty while it is hidden.
SidebarAccessibility BuildSidebarAccessibility(const SidebarViewState& state,
                                               const std::string& spaceId, int dpi,
                                               const RECT& clearTabs);

}  // namespace ixo_client
