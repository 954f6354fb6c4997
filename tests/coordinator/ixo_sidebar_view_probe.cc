#include "ixo_sidebar_view_probe.h"

#include "ixo_sidebar_input.h"
#include "ixo_sidebar_snapshot_json.h"
#include "ixo_sidebar_view.h"

namespace ixo_client {

int SidebarListScroll(IxoSidebarViewAccess* view) {
  auto* real = dynamic_cast<IxoSidebarView*>(view);
  return real ? real->list_scroll_for_testing() : -1;
}

bool SidebarAutoScrolling(IxoSidebarViewAccess* view) {
  auto* real = dynamic_cast<IxoSidebarView*>(view);
  return real && real->auto_scrolling_for_testing();
}

RECT SidebarMuteBox(IxoSidebarViewAccess* view, int row, int pane) {
  auto* real = dynamic_cast<IxoSidebarView*>(view);
  if (!real || pane < 0 || pane > 3) return RECT{};
  const auto& rows = real->state_for_testing().tabRows;
  return row >= 0 && row < static_cast<int>(rows.size()) ? rows[row].muteBoxes[pane] : RECT{};
}

std::vector<RECT> SidebarRemovePaneBoxes(IxoSidebarViewAccess* view, int row, int dpi) {
  auto* real = dynamic_cast<IxoSidebarView*>(view);
  if (!real || !ShowsRemovePaneButtons(real->state_for_testing(), row)) return {};
  return SidebarLiftBoxes(real->state_for_testing(), static_cast<size_t>(row), dpi);
}

RECT SidebarOverflowButton(IxoSidebarViewAccess* view, bool pinned) {
  auto* real = dynamic_cast<IxoSidebarView*>(view);
  if (!real) return RECT{};
  const SidebarViewState& s = real->state_for_testing();
  return pinned ? s.pinnedOverflowRect : s.stripOverflowRect;
}

int SidebarArrowShownEdge(IxoSidebarViewAccess* view) {
  auto* real = dynamic_cast<IxoSidebarView*>(view);
  return real ? real->state_for_testing().arrowShownEdge : 0;
}

double SidebarArrowProgress(IxoSidebarViewAccess* view) {
  auto* real = dynamic_cast<IxoSidebarView*>(view);
  return real ? real->state_for_testing().arrowProgress : 0.0;
}

double SidebarLandingOffset(IxoSidebarViewAccess* view) {
  auto* real = dynamic_cast<IxoSidebarView*>(view);
  return real ? real->state_for_testing().landingOffset : 0.0;
}

RECT SidebarLandingCell(IxoSidebarViewAccess* view) {
  auto* real = dynamic_cast<IxoSidebarView*>(view);
  if (!real || real->state_for_testing().landingKey.is_none()) return RECT{};
  for (const SidebarListRow& row : real->state_for_testing().tabRows) {
    if (row.key == real->state_for_testing().landingKey) return row.rowRect;
  }
  return RECT{};
}

bool SidebarMakingWay(IxoSidebarViewAccess* view) {
  auto* real = dynamic_cast<IxoSidebarView*>(view);
  const SidebarTabDrag* drag = real ? real->drag_session() : nullptr;
  return drag && drag->dragging() && drag->IsAnimating();
}

int SidebarDragSplitZone(IxoSidebarViewAccess* view, std::wstring* label) {
  auto* real = dynamic_cast<IxoSidebarView*>(view);
  const SidebarTabDrag* drag = real ? real->drag_session() : nullptr;
  if (label) *label = drag ? drag->label() : std::wstring();
  return drag && drag->dragging() ? drag->splitZone() : 0;
}

RECT SidebarChipMosaic(IxoSidebarViewAccess* view, const std::string& groupId) {
  auto* real = dynamic_cast<IxoSidebarView*>(view);
  if (!real) return RECT{};
  for (const SidebarGroupHeader& group : real->state_for_testing().groupRows) {
    if (group.groupId == groupId && group.chip && group.collapsed) return group.mosaic;
  }
  return RECT{};
}

RECT SidebarSurfaceBadge(IxoSidebarViewAccess* view, int kind, int index) {
  auto* real = dynamic_cast<IxoSidebarView*>(view);
  if (!real || index < 0) return RECT{};
  const SidebarViewState& s = real->state_for_testing();
  const size_t i = static_cast<size_t>(index);
  if (kind == kSidebarElementTabRow && i < s.tabRows.size()) {
    return s.tabRows[i].surface != kSurfaceNone ? s.tabRows[i].surfaceBox : RECT{};
  }
  const auto& cells = kind == kSidebarElementPinnedTile ? s.pinnedCells : s.bookmarkRows;
  if ((kind == kSidebarElementPinnedTile || kind == kSidebarElementBookmarkRow) &&
      i < cells.size()) {
    return cells[i].surface != kSurfaceNone ? cells[i].surfaceBox : RECT{};
  }
  return RECT{};
}

}  // namespace ixo_client
