/*
 * Turns a filled TabMenuState into the items of a tab row's menu, and offers the helpers that work
 * out parts of that state from a window snapshot and the row. BuildTabMenu chooses one of three
 * layouts by split and pane count, then adds the closing section they have in common. The layout
 * helpers append to one item vector, so the order of calls is the order on screen. The helpers for
 * the state read only their arguments and are meant to run before the build, which looks at
 * nothing but the state.
 */
#include "ixo_tab_menu.h"

#include <algorithm>

#include "ixo_i18n.h"
#include "ixo_sidebar_drop_targets.h"
#include "ixo_sidebar_snapshot_tabs.h"

namespace ixo_client {
namespace {

void Separator(std::vector<IxoMenuItem>* items) { items->push_back(IxoMenuItem::InitSeparator()); }

void AppendPlainTabItems(const TabMenuState& state, std::vector<IxoMenuItem>* items) {
  items->push_back(
      MakeCommandItemUnless("tab.pin", I18nString("contextMenu.pin"), state.incognito));
  items->push_back(MakeCatalogItem("tab.duplicate", "contextMenu.duplicate"));
  items->push_back(MakeCatalogItem("tab.copyUrl", "contextMenu.copyLink"));
  AppendMediaToggleItem("tab", state.mediaState, items);
  Separator(items);
  // One of two split items is shown: joining the current row when that is possible, otherwise
  // opening a new tab beside this one. A blocked split drops the item together with its separator,
  // so no two separators meet.
  if (!state.splitBlocked) {
    items->push_back(state.canSplitWithCurrent
                         ? MakeCatalogItem("tab.splitCurrent", "contextMenu.splitWithCurrent")
                         : MakeCatalogItem("tab.openAsSplit", "contextMenu.openAsSplit"));
    Separator(items);
  }
  items->push_back(MakeCommandItemUnless("tab.bookmark", I18nString("contextMenu.addToBookmarks"),
                                         state.incognito));
  if (state.foldersAllowed) {
    std::vector<IxoMenuItem> folders = MenuItemsFromChoices(state.folderChoices, "tab.addToFolder");
    // The separator only divides existing folders from the new-folder item. That item is always
    // added, so the submenu is never empty.
    if (!folders.empty()) Separator(&folders);
    folders.push_back(MakeCatalogItem("tab.newFolder", "contextMenu.newFolder"));
    items->emplace_back(I18nString("contextMenu.addToFolder"), std::move(folders));
  }
  Separator(items);
  AppendTabGroupItems(state, items);
  Separator(items);
  // Both submenus list the same Spaces; only the item id tells a move from a clone. Without any
  // Space the section and its separator are left out.
  if (!state.spaceChoices.empty()) {
    items->emplace_back(I18nString("contextMenu.moveToSpace"),
                        MenuItemsFromChoices(state.spaceChoices, "tab.moveToSpace"));
    items->emplace_back(I18nString("contextMenu.cloneToSpace"),
                        MenuItemsFromChoices(state.spaceChoices, "tab.cloneToSpace"));
    Separator(items);
  }
}

const char* ConvertSplitKey(const TabMenuState& state) {
  return state.splitHorizontal ? "contextMenu.convertToHorizontalSplit"
                               : "contextMenu.convertToVerticalSplit";
}

// Shared end of both split layouts. It closes with a separator, as the plain layout does, so
// BuildTabMenu can append its next section directly.
void AppendSplitTail(const TabMenuState& state, std::vector<IxoMenuItem>* items) {
  items->push_back(MakeCatalogItem("tab.convertSplit", ConvertSplitKey(state)));
  items->push_back(
      MakeCatalogItem("tab.removeSplit", "contextMenu.removeFromSplit", !state.splitBound));
  items->push_back(MakeCatalogItem("tab.closeSplit", "sidebar.tabContextMenu.closeSplit"));
  Separator(items);
  items->push_back(MakeCommandItemUnless(
      "tab.bookmark", I18nString("contextMenu.addSplitToBookmarks"), state.incognito));
  Separator(items);
  AppendTabGroupItems(state, items);
  Separator(items);
}

void AppendTwoPaneItems(const TabMenuState& state, std::vector<IxoMenuItem>* items) {
  items->push_back(
      MakeCommandItemUnless("tab.pin", I18nString("contextMenu.pinSplit"), state.incognito));
  items->push_back(MakeCatalogItem("tab.duplicate", "contextMenu.duplicateSplit"));
  items->push_back(MakeCatalogItem("tab.copyLeft", "contextMenu.copyLeftURL"));
  items->push_back(MakeCatalogItem("tab.copyRight", "contextMenu.copyRightURL"));
  AppendMediaToggleItem("tab", state.mediaState, items);
  Separator(items);
  items->push_back(
      MakeCatalogItem("tab.reversePanes", "contextMenu.reversePanes", !state.splitBound));
  AppendSplitTail(state, items);
}

void AppendManyPaneItems(const TabMenuState& state, std::vector<IxoMenuItem>* items) {
  items->push_back(
      MakeCommandItemUnless("tab.pin", I18nString("contextMenu.pinSplit"), state.incognito));
  items->push_back(MakeCatalogItem("tab.duplicate", "contextMenu.duplicateSplit"));
  // The label counts panes from 1 but the value from 0: three panes read 1, 2, 3 and carry "0",
  // "1", "2", the index PaneUrlOf expects.
  for (int32_t pane = 0; pane < state.paneCount; ++pane) {
    IxoMenuItem copy("tab.copyPane", I18nFormat("sidebar.tabContextMenu.copyPaneURLAtPosition",
                                                {std::to_wstring(pane + 1)}));
    copy.value = std::to_string(pane);
    items->push_back(std::move(copy));
  }
  AppendMediaToggleItem("tab", state.mediaState, items);
  Separator(items);
  // Moving back needs a pane before the active one, moving forward a pane after it. With four
  // panes, active pane 3 can only go back, since 3 + 1 is not below 4. An active pane of -1 rules
  // out both, and so does a split bound to a saved entry.
  const bool movable = !state.splitBound;
  items->push_back(MakeCatalogItem("tab.movePaneBack",
                                   state.splitHorizontal ? "sidebar.tabContextMenu.movePaneUp"
                                                         : "sidebar.tabContextMenu.movePaneLeft",
                                   movable && state.activePane > 0));
  items->push_back(
      MakeCatalogItem("tab.movePaneForward",
                      state.splitHorizontal ? "sidebar.tabContextMenu.movePaneDown"
                                            : "sidebar.tabContextMenu.movePaneRight",
                      movable && state.activePane >= 0 && state.activePane + 1 < state.paneCount));
  AppendSplitTail(state, items);
}

}  // namespace

// Adds at least one item in either case, so callers may put separators on both sides of it.
// Joining uses the same id whether or not the tab is in a group already; only the submenu's title
// differs.
void AppendTabGroupItems(const TabMenuState& state, std::vector<IxoMenuItem>* items) {
  if (state.inGroup) {
    if (!state.groupChoices.empty()) {
      items->emplace_back(I18nString("contextMenu.moveToGroup"),
                          MenuItemsFromChoices(state.groupChoices, "tab.joinGroup"));
    }
    items->push_back(MakeCatalogItem("tab.moveNewGroup", "contextMenu.moveToNewGroup"));
    items->push_back(MakeCatalogItem("tab.leaveGroup", "contextMenu.removeFromGroup"));
    return;
  }
  items->push_back(MakeCatalogItem("tab.newGroup", "contextMenu.newTabGroup"));
  if (!state.groupChoices.empty()) {
    items->emplace_back(I18nString("contextMenu.addToGroup"),
                        MenuItemsFromChoices(state.groupChoices, "tab.joinGroup"));
  }
}

void FillSplitMenuState(const ixo_framework::WindowSnapshot& snapshot,
                        const TabSelectionEntry& row, TabMenuState* state) {
  // A plain row leaves the state as it was.
  if (!row.isSplit) return;
  std::string split_id;
  for (const auto& tab : snapshot.tabs) {
    if (tab.tab_id == row.firstTabId) split_id = tab.split_id;
  }
  for (const auto& split : snapshot.splits) {
    // A first tab that is not in the snapshot, or is in no split, leaves the id empty. Skipping
    // then keeps the state's defaults instead of matching a split whose own id is empty.
    if (split_id.empty() || split.split_id != split_id) continue;
    state->splitHorizontal = split.layout == 1;
    state->splitBound = SplitBoundToSavedEntry(snapshot, split);
  }
}

int32_t ActivePaneOf(const TabSelectionEntry& row, int32_t activeTab) {
  // Without an active tab there is nothing to look for, and a pane id of 0 must not count as a
  // match. For panes 11, 12, 15 and active tab 15 the answer is 2.
  if (!row.isSplit || activeTab <= 0) return -1;
  const std::vector<int32_t> panes = row.RowTabs();
  const auto at = std::find(panes.begin(), panes.end(), activeTab);
  return at == panes.end() ? -1 : static_cast<int32_t>(at - panes.begin());
}

int32_t RowMediaState(const ixo_framework::WindowSnapshot* snapshot,
                      const std::vector<int32_t>& tabs) {
  if (!snapshot) return 0;
  bool found = false;
  // Starts true and is only lowered, so it means nothing until a tab was found; the check of found
  // below keeps a row without live tabs from being reported as muted. Of two tabs found, one muted
  // and one not, the result is 1.
  bool allMuted = true;
  for (int32_t id : tabs) {
    const ixo_framework::WindowSnapshotTab* tab = id > 0 ? FindSnapshotTab(*snapshot, id) : nullptr;
    if (!tab) continue;
    found = true;
    allMuted = allMuted && SnapshotTabAudio(*tab) == 2;
  }
  if (!found) return 0;
  return allMuted ? 2 : 1;
}

bool CanSplitWithCurrentRow(const std::vector<TabSelectionEntry>& rows,
                            const std::vector<bool>& current, const std::string& clickedKey) {
  for (size_t i = 0; i < rows.size() && i < current.size(); ++i) {
    // The first row that passes this test settles the answer, even if a later current row would
    // have qualified. The loop stops at the shorter of the two vectors.
    if (!current[i] || rows[i].key == clickedKey) continue;
    const TabSelectionEntry& row = rows[i];
    if (!row.isSplit) return row.extraId.empty();
    // A split of three panes still has room for one more; one of four does not.
    return row.RowTabs().size() < 4;
  }
  return false;
}

std::vector<IxoMenuItem> BuildTabMenu(const TabMenuState& state) {
  std::vector<IxoMenuItem> items;
  if (state.agentTab) {
    items.push_back(state.userHasControl
                        ? MakeCatalogItem("tab.handBack", "contextMenu.handBackToAgent")
                        : MakeCatalogItem("tab.takeControl", "contextMenu.takeControl"));
    Separator(&items);
  }
  if (!state.isSplit) {
    // Each of the three layouts ends with a separator, so the move to a new window begins a
    // section of its own. A split with fewer than three panes gets the two-pane layout.
    AppendPlainTabItems(state, &items);
  } else if (state.paneCount < 3) {
    AppendTwoPaneItems(state, &items);
  } else {
    AppendManyPaneItems(state, &items);
  }
  items.push_back(MakeCatalogItem("tab.moveToNewWindow", "contextMenu.moveToNewWindow"));
  Separator(&items);
  items.push_back(MakeCatalogItem("tab.close", "contextMenu.close"));
  items.push_back(MakeCatalogItem("tab.closeOthers", "contextMenu.closeOtherTabs"));
  const bool horizontal = state.closeFlags.horizontal;
  AppendDirectionalCloseItems(state.closeFlags, "tab.closeBefore", "tab.closeAfter",
                              horizontal ? "sidebar.tabContextMenu.closeTabsToLeft"
                                         : "sidebar.tabContextMenu.closeTabsAbove",
                              horizontal ? "sidebar.tabContextMenu.closeTabsToRight"
                                         : "sidebar.tabContextMenu.closeTabsBelow",
                              &items);
  return items;
}

}  // namespace ixo_client
