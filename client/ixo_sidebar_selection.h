// Multi-selection of tab rows and bookmark rows: Ctrl toggles, Shift ranges
// from the anchor, the active row counts as selected whenever anything is,
// and a refresh prunes what disappeared. Pure operations on the view's state;
// UI thread. Callers repaint when an operation reports a change.
#pragma once

#include "ixo_sidebar_layout.h"

#include <cstdint>
#include <vector>

namespace ixo_client {

struct SelectionRef {
  bool isBookmark = false;
  uint64_t index = 0;
  bool operator==(const SelectionRef&) const = default;
};

// Empty for the row showing the active tab, else its panes' positive tab ids.
std::vector<int> RowTabIds(const SidebarListRow& row);
bool RowShowsActive(const SidebarListRow& row);

// False when nothing was selected.
bool ClearMultiSelection(SidebarViewState& state);
bool IsRowSelected(const SidebarViewState& state, const SidebarListRow& row);
bool IsCellSelected(const SidebarViewState& state, const SidebarCellRecord& cell);
std::vector<SidebarItemKey> SelectedRows(const SidebarViewState& state);
// A selected folder stands for its whole subtree.
std::vector<SidebarCellRecord> SelectedBookmarkRows(const SidebarViewState& state);
std::vector<SelectionRef> SelectionOrder(const SidebarViewState& state);
void AddToSelection(SidebarViewState& state, const SelectionRef& ref);
// Always true (the caller repaints).
bool SelectWithModifiers(SidebarViewState& state, const SelectionRef& ref, bool shift);
void SyncSelection(SidebarViewState& state, int layoutMode);

}  // namespace ixo_client
