// The pure parts of the shell window's right-click dispatch: which pane of a
// split row a point is in, the live tabs of a saved row, and the row copies
// the row menus receive (taken before a menu opens, because the sidebar may
// rebuild its lists while the menu runs). Any thread.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <string>
#include <vector>

#include "ixo_framework.h"
#include "ixo_sidebar_view_access.h"
#include "ixo_spaces_strip.h"
#include "ixo_tab_selection_entry.h"

namespace ixo_client {

// 0 for a plain row or a point in the first pane; 1 in the second pane;
// 2 + i in the i-th of the further panes.
int SplitRowPaneAt(const SidebarTabRow& row, POINT p);

// Empty unless the row has live tabs; else its tab, its second pane's tab and
// its further panes' tabs, each only when positive, in pane order.
std::vector<int32_t> SavedRowTabIds(const SidebarItemRow& row);

// A tab row as the tab and multi-selection menus take it; the group token
// comes from the engine's snapshot of the window (null: none).
TabSelectionEntry TabRowEntry(const SidebarTabRow& row,
                              const ixo_framework::WindowSnapshot* snapshot);
// A pinned tile or a bookmark or folder row as the saved-row menus take it.
TabSelectionEntry SavedRowEntry(const SidebarItemRow& row);

// The colour of the window's group, as the group menu compares it; grey for a
// group the snapshot does not hold.
COLORREF GroupColorIn(const ixo_framework::WindowSnapshot* snapshot, const std::string& token);

// What a right click on a Space pip does: an agent task's pip offers to
// finish the task; another Space's pip switches to it first; then, outside
// incognito windows, the area menu opens in its Space form.
struct PipRightClick {
  bool finishTaskMenu = false;
  bool switchSpace = false;
  bool areaMenu = false;
};
PipRightClick PipRightClickOf(const SpacePip& pip, const std::string& currentSpaceId,
                              bool incognitoWindow);

}  // namespace ixo_client
