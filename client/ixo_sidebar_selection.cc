/*
 * Keeps the selection as two sets, tab ids and bookmark guids, plus one anchor from which ranges
 * start. A row showing the active tab adds no ids to the set; the queries count it as selected
 * while either set holds something. Clicks enter through SelectWithModifiers, which toggles one
 * entry or walks SelectionOrder between two ends. SyncSelection compares the sets with the current
 * rows and active tab, so it has to run after those are updated. A SelectionRef is a plain index
 * and goes stale once the rows are rebuilt.
 */
#include "ixo_sidebar_selection.h"

#include <algorithm>
#include <optional>
#include <set>

namespace ixo_client {
namespace {

bool Empty(const SidebarViewState& s) {
  return s.selectedTabIds.empty() && s.selectedItemGuids.empty();
}

bool HasArea(const RECT& r) { return r.right > r.left && r.bottom > r.top; }

// Finds the row an anchor tab sits in, whichever pane holds it. Tab 0 means no tab and must not
// match a row whose own id is 0.
bool HoldsTab(const SidebarListRow& row, int tab) {
  if (tab == 0) return false;
  if (row.tabId == tab || (row.is_split() && row.tabIdB == tab)) return true;
  return std::any_of(row.panes.begin(), row.panes.end(),
                     [&](const SidebarListPane& pane) { return pane.tabId == tab; });
}

std::vector<int> PaneTabIds(const SidebarListRow& row) {
  std::vector<int> ids;
  if (row.tabId > 0) ids.push_back(row.tabId);
  if (row.is_split() && row.tabIdB > 0) ids.push_back(row.tabIdB);
  for (const SidebarListPane& pane : row.panes) {
    if (pane.tabId > 0) ids.push_back(pane.tabId);
  }
  return ids;
}

// Exactly one kind of anchor is kept, since the range code tests the guid first and a leftover one
// would win over a newer tab anchor. The index is not checked here, so callers pass only refs
// within the rows.
void SetAnchor(SidebarViewState& s, const SelectionRef& ref) {
  if (ref.isBookmark) {
    s.selectionAnchorGuid = s.bookmarkRows[ref.index].guid;
    s.selectionAnchorTabId = 0;
  } else {
    s.selectionAnchorTabId = s.tabRows[ref.index].tabId;
    s.selectionAnchorGuid.clear();
  }
}

bool ActiveItem(const SidebarCellRecord& cell) { return cell.active && !cell.folder; }

}  // namespace

bool RowShowsActive(const SidebarListRow& row) {
  if (row.active || row.activeB) return true;
  return std::any_of(row.panes.begin(), row.panes.end(),
                     [](const SidebarListPane& pane) { return pane.active; });
}

// Because the active row yields no ids, toggling it or ranging over it leaves selectedTabIds
// untouched.
std::vector<int> RowTabIds(const SidebarListRow& row) {
  if (RowShowsActive(row)) return {};
  return PaneTabIds(row);
}

bool ClearMultiSelection(SidebarViewState& state) {
  if (Empty(state)) return false;
  state.selectedTabIds.clear();
  state.selectedItemGuids.clear();
  return true;
}

// One selected pane is enough to select a whole split row.
bool IsRowSelected(const SidebarViewState& state, const SidebarListRow& row) {
  if (Empty(state)) return false;
  if (RowShowsActive(row)) return true;
  for (int tab : PaneTabIds(row)) {
    if (state.selectedTabIds.count(tab)) return true;
  }
  return false;
}

bool IsCellSelected(const SidebarViewState& state, const SidebarCellRecord& cell) {
  if (Empty(state)) return false;
  if (state.selectedItemGuids.count(cell.guid)) return true;
  return ActiveItem(cell);
}

std::vector<SidebarItemKey> SelectedRows(const SidebarViewState& state) {
  std::vector<SidebarItemKey> keys;
  for (const SidebarListRow& row : state.tabRows) {
    if (IsRowSelected(state, row)) keys.push_back(row.key);
  }
  return keys;
}

// Relies on a folder's row coming before the rows inside it. With folder F selected, holding
// folder G, which holds item X, only F is returned: G is skipped but joins the taken guids, so X
// is skipped too.
std::vector<SidebarCellRecord> SelectedBookmarkRows(const SidebarViewState& state) {
  std::vector<SidebarCellRecord> rows;
  std::set<std::string> taken;
  for (const SidebarCellRecord& row : state.bookmarkRows) {
    if (taken.count(row.parentGuid)) {
      if (row.folder) taken.insert(row.guid);
      continue;
    }
    if (!Empty(state) && (state.selectedItemGuids.count(row.guid) || ActiveItem(row))) {
      rows.push_back(row);
      if (row.folder) taken.insert(row.guid);
    }
  }
  return rows;
}

// The sequence a range runs through: bookmarks first, except in the strip presentation, then tab
// rows. Tab rows without an area are left out, so a range cannot pick up rows that are not laid
// out.
std::vector<SelectionRef> SelectionOrder(const SidebarViewState& state) {
  std::vector<SelectionRef> order;
  if (!state.stripPresentation) {
    for (size_t i = 0; i < state.bookmarkRows.size(); ++i) order.push_back({true, i});
  }
  for (size_t i = 0; i < state.tabRows.size(); ++i) {
    if (HasArea(state.tabRows[i].rowRect)) order.push_back({false, i});
  }
  return order;
}

void AddToSelection(SidebarViewState& state, const SelectionRef& ref) {
  if (ref.isBookmark) {
    if (ref.index < state.bookmarkRows.size()) {
      state.selectedItemGuids.insert(state.bookmarkRows[ref.index].guid);
    }
    return;
  }
  if (ref.index >= state.tabRows.size()) return;
  for (int tab : RowTabIds(state.tabRows[ref.index])) state.selectedTabIds.insert(tab);
}

bool SelectWithModifiers(SidebarViewState& state, const SelectionRef& ref, bool shift) {
  const size_t limit = ref.isBookmark ? state.bookmarkRows.size() : state.tabRows.size();
  if (ref.index >= limit) return true;
  if (!shift) {
    if (ref.isBookmark) {
      const std::string& guid = state.bookmarkRows[ref.index].guid;
      if (!state.selectedItemGuids.erase(guid)) state.selectedItemGuids.insert(guid);
    } else {
      const std::vector<int> ids = RowTabIds(state.tabRows[ref.index]);
      // A partly selected split is cleared rather than completed: with panes 5 and 6 and only 5
      // selected, the click leaves neither.
      const bool any = std::any_of(ids.begin(), ids.end(),
                                   [&](int tab) { return state.selectedTabIds.count(tab) > 0; });
      for (int tab : ids) {
        if (any) {
          state.selectedTabIds.erase(tab);
        } else {
          state.selectedTabIds.insert(tab);
        }
      }
    }
    // The anchor moves even when the click deselected the row or hit the active one, so the next
    // Shift range starts here.
    SetAnchor(state, ref);
    return true;
  }
  const std::vector<SelectionRef> order = SelectionOrder(state);
  auto findIf = [&](auto&& test) -> std::optional<size_t> {
    for (size_t i = 0; i < order.size(); ++i) {
      if (test(order[i])) return i;
    }
    return std::nullopt;
  };
  // The start of the range is sought in three steps: the stored anchor, then the first selected
  // entry that is not an active tab row, then the first active entry. The search must finish
  // before the sets are cleared below, because the second step reads them.
  std::optional<size_t> h;
  if (!state.selectionAnchorGuid.empty()) {
    h = findIf([&](const SelectionRef& r) {
      return r.isBookmark && state.bookmarkRows[r.index].guid == state.selectionAnchorGuid;
    });
  } else if (state.selectionAnchorTabId != 0) {
    h = findIf([&](const SelectionRef& r) {
      return !r.isBookmark && HoldsTab(state.tabRows[r.index], state.selectionAnchorTabId);
    });
  }
  if (!h) {
    h = findIf([&](const SelectionRef& r) {
      if (r.isBookmark) return state.selectedItemGuids.count(state.bookmarkRows[r.index].guid) > 0;
      const SidebarListRow& row = state.tabRows[r.index];
      return !RowShowsActive(row) && IsRowSelected(state, row);
    });
  }
  if (!h) {
    h = findIf([&](const SelectionRef& r) {
      return r.isBookmark ? ActiveItem(state.bookmarkRows[r.index])
                          : RowShowsActive(state.tabRows[r.index]);
    });
  }
  const std::optional<size_t> e = findIf([&](const SelectionRef& r) { return r == ref; });
  state.selectedTabIds.clear();
  state.selectedItemGuids.clear();
  if (h && e) {
    // With the anchor at position 4, a click at 2 selects 2 to 4, and a later click at 6 selects 4
    // to 6, as the anchor stays at 4. Setting it again matters when one of the fallbacks found the
    // start.
    for (size_t i = std::min(*h, *e); i <= std::max(*h, *e); ++i) AddToSelection(state, order[i]);
    SetAnchor(state, order[*h]);
  } else {
    // Reached when no start was found or the clicked entry is not in the order, such as a bookmark
    // in the strip presentation. The entry is then selected alone and becomes the anchor.
    AddToSelection(state, ref);
    SetAnchor(state, ref);
  }
  return true;
}

void SyncSelection(SidebarViewState& state, int layoutMode) {
  const int previousActive = state.anchorActiveTabId;
  const int previousMode = state.selectionLayoutMode;
  // Mode and active tab are recorded before the early return for an empty selection; otherwise an
  // old change would wipe a selection made later.
  state.selectionLayoutMode = layoutMode;
  const bool activeChanged = state.activeTabId != previousActive;
  if (activeChanged) {
    state.anchorActiveTabId = state.activeTabId;
    state.selectionAnchorTabId = 0;
    state.selectionAnchorGuid.clear();
  }
  if (Empty(state)) return;
  if (activeChanged || layoutMode != previousMode) {
    state.selectedTabIds.clear();
    state.selectedItemGuids.clear();
    return;
  }
  // RowTabIds gives nothing for an active row, so ids of panes now sharing a row with the active
  // tab are pruned along with closed tabs.
  std::set<int> live;
  for (const SidebarListRow& row : state.tabRows) {
    for (int tab : RowTabIds(row)) live.insert(tab);
  }
  std::erase_if(state.selectedTabIds, [&](int tab) { return !live.count(tab); });
  std::set<std::string> guids;
  for (const SidebarCellRecord& row : state.bookmarkRows) guids.insert(row.guid);
  std::erase_if(state.selectedItemGuids,
                [&](const std::string& guid) { return !guids.count(guid); });
}

}  // namespace ixo_client
