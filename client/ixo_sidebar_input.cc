#include "ixo_sidebar_input.h"

#include "ixo_sidebar_selection.h"
#include "ixo_sidebar_snapshot_json.h"

#include <algorithm>

namespace ixo_client {
namespace {

bool In(const RECT& r, POINT p) {
  return r.right > r.left && r.bottom > r.top && PtInRect(&r, p);
}

bool HitsArrow(const SidebarViewState& s, POINT p) {
  return s.activeArrowEdge != 0 && In(s.activeArrowRect, p);
}

bool OnAnyMuteBox(const SidebarListRow& row, POINT p) {
  return std::any_of(std::begin(row.muteBoxes), std::end(row.muteBoxes),
                     [&](const RECT& box) { return In(box, p); });
}

int PaneTab(const SidebarListRow& row, int pane) {
  if (pane == 0) return row.tabId;
  if (pane == 1) return row.tabIdB;
  const size_t more = static_cast<size_t>(pane - 2);
  return more < row.panes.size() ? row.panes[more].tabId : 0;
}

// The pane part under the point, 0 for a row without a second pane.
int PanePart(const SidebarListRow& row, POINT p) {
  if (!row.is_split()) return 0;
  for (size_t j = 0; j < row.panes.size(); ++j) {
    if (In(row.panes[j].paneRect, p)) return static_cast<int>(j) + 2;
  }
  return In(row.paneBRect, p) ? 1 : 0;
}

bool ToggleGroup(SidebarInputContext& c, const SidebarGroupHeader& group) {
  if (c.framework && c.presentedWindowId > 0) {
    c.framework->SetTabGroupCollapsed(c.presentedWindowId, group.groupId.c_str(),
                                      !group.collapsed);
  }
  return true;
}

bool PressGroup(SidebarInputContext& c, const SidebarGroupHeader& group, POINT p) {
  ClearMultiSelection(c.state);
  if (!group.chip) return ToggleGroup(c, group);
  RECT toggle = group.collapseBox;
  InflateRect(&toggle, SidebarScale(4, c.dpi), SidebarScale(6, c.dpi));
  if (In(toggle, p)) return ToggleGroup(c, group);
  if (group.collapsed && (In(group.mosaic, p) || c.ctrl)) return ToggleGroup(c, group);
  if (!group.collapsed && c.ctrl) return true;
  if (c.showGroupOverview) c.showGroupOverview(group.groupId);
  return true;
}

bool PressRow(SidebarInputContext& c, int index, POINT p) {
  SidebarViewState& s = c.state;
  const SidebarListRow& row = s.tabRows[index];
  const bool onClose = In(row.closeBox, p);
  if ((c.ctrl || c.shift) && !c.alt && !onClose) {
    return SelectWithModifiers(s, SelectionRef{false, static_cast<uint64_t>(index)}, c.shift);
  }
  const int removePane = RemovePaneButtonAt(s, index, p, c.dpi);
  if (!c.ctrl && !c.shift && !c.alt && IsRowSelected(s, row) && !onClose &&
      !OnAnyMuteBox(row, p) && removePane < 0 && row.surface == kSurfaceNone &&
      PanePart(row, p) < 1) {
    const std::vector<SidebarItemKey> keys = SelectedRows(s);
    if (BeginTabDrag(c, row.key, p)) {
      c.drag.tabId = row.tabId;
      if (keys.size() >= 2) c.drag.keys = keys;
      return true;
    }
    // A locked sidebar drags nothing: the press is a plain one.
  }
  ClearMultiSelection(s);
  s.selectionAnchorTabId = row.tabId;
  s.selectionAnchorGuid.clear();
  if (!c.framework) return true;
  if (row.surface != kSurfaceNone && In(row.surfaceBox, p)) {
    ApplySidebarAction(c, {SidebarActionKind::kCloseSurfaces, row.key});
    return true;
  }
  for (int pane = 0; pane < 4; ++pane) {
    if (!In(row.muteBoxes[pane], p)) continue;
    const int tab = PaneTab(row, pane);
    if (tab > 0) {
      c.framework->SetTabMuted(c.presentedWindowId, tab, row.audio[pane] != kAudioMuted);
    }
    return true;
  }
  if (removePane >= 0) {
    ApplySidebarAction(c, {SidebarActionKind::kUnsplitPane, row.key, removePane});
    return true;
  }
  if (s.hoveredRow == index && onClose) return true;
  if (onClose) {
    if (!s.locked) ApplySidebarAction(c, {SidebarActionKind::kClose, row.key, -1});
    return true;
  }
  if (row.splitId.empty() && c.alt) {
    // Splitting by Alt-click is an edit too; a locked sidebar offers none.
    if (!s.locked) {
      SidebarActionRequest split{SidebarActionKind::kSplit, SidebarItemKey::Tab(s.activeTabId), -1,
                                 row.key, "vertical"};
      ApplySidebarAction(c, split);
    }
    return true;
  }
  const int part = PanePart(row, p);
  if (part >= 1) {
    ApplySidebarAction(c, {SidebarActionKind::kActivate, row.key, part});
    return true;
  }
  if (BeginTabDrag(c, row.key, p)) {
    c.drag.tabId = row.tabId;
  } else {
    // A locked sidebar arms no drag, whose release would be the click: the
    // row's tab is shown at the press.
    ApplySidebarAction(c, {SidebarActionKind::kActivate, row.key, 0});
  }
  return true;
}

}  // namespace

bool ApplySidebarAction(SidebarInputContext& c, const SidebarActionRequest& action) {
  if (!c.actions) return false;
  return c.actions->ApplySidebarAction(c.windowId, action, c.state.model);
}

bool BeginTabDrag(SidebarInputContext& c, const SidebarItemKey& key, POINT point) {
  c.drag = SidebarDragPress{};
  if (c.state.locked) return false;
  c.drag.armed = true;
  c.drag.key = key;
  c.drag.point = point;
  c.drag.activeTabId = c.state.activeTabId;
  c.drag.spaceId = c.state.lastSpaceId;
  c.drag.strip = c.state.stripPresentation;
  c.drag.hidden = c.state.sidebarHidden;
  return true;
}

bool DragContextChanged(const SidebarDragPress& press, const std::string& spaceId, bool strip,
                        bool hidden) {
  return press.armed &&
         (press.spaceId != spaceId || press.strip != strip || press.hidden != hidden);
}

bool DragPastThreshold(const SidebarDragPress& press, POINT point) {
  if (!press.armed) return false;
  const int dx = std::max(1, GetSystemMetrics(SM_CXDRAG));
  const int dy = std::max(1, GetSystemMetrics(SM_CYDRAG));
  return std::abs(point.x - press.point.x) >= dx || std::abs(point.y - press.point.y) >= dy;
}

bool OnTabListPress(SidebarInputContext& c, POINT point) {
  SidebarViewState& s = c.state;
  if (HitsArrow(s, point)) {
    s.revealTabId = s.activeTabId;
    s.revealTick = c.nowMs;
    // The layout brings the active tab into view.
    if (c.refresh) c.refresh();
    return true;
  }
  if (In(s.stripOverflowRect, point)) {
    if (c.toggleSearchTabs) c.toggleSearchTabs();
    return true;
  }
  for (const SidebarGroupHeader& group : s.groupRows) {
    if (In(group.headerRect, point)) return PressGroup(c, group, point);
  }
  for (size_t i = 0; i < s.tabRows.size(); ++i) {
    if (In(s.tabRows[i].rowRect, point)) return PressRow(c, static_cast<int>(i), point);
  }
  ClearMultiSelection(s);
  return false;
}

bool OnMiddlePress(SidebarInputContext& c, POINT point) {
  SidebarViewState& s = c.state;
  if (!c.framework || HitsArrow(s, point)) return false;
  for (const SidebarListRow& row : s.tabRows) {
    if (!In(row.rowRect, point)) continue;
    // A tab row closes even while the sidebar is locked; saved items do not.
    ApplySidebarAction(c, {SidebarActionKind::kClose, row.key, -1});
    return true;
  }
  for (const SidebarCellRecord& cell : s.pinnedCells) {
    if (!In(cell.visibleRect, point)) continue;
    int pane = -1;
    if (!s.locked && !OpenPinnedCellAt(s, point, &pane).empty()) {
      ApplySidebarAction(c, {SidebarActionKind::kClose, cell.key, -1});
    }
    return true;
  }
  for (const SidebarCellRecord& row : s.bookmarkRows) {
    if (!In(row.visibleRect, point)) continue;
    if (row.open && !row.folder && !s.locked) {
      ApplySidebarAction(c, {SidebarActionKind::kClose, row.key, -1});
    }
    return true;
  }
  return false;
}

std::string OpenPinnedCellAt(const SidebarViewState& state, POINT point, int* pane) {
  if (pane) *pane = -1;
  for (const SidebarCellRecord& cell : state.pinnedCells) {
    if (!In(cell.visibleRect, point)) continue;
    if (!cell.open || (cell.surface != kSurfaceNone && In(cell.surfaceBox, point))) return {};
    if (cell.is_split() && pane) {
      const int n = 2 + static_cast<int>(cell.panes.size());
      const int w = std::max<int>(1, cell.layoutRect.right - cell.layoutRect.left);
      *pane = std::clamp(static_cast<int>((point.x - cell.layoutRect.left) * n / w), 0, n - 1);
    }
    return cell.guid;
  }
  return {};
}

SidebarItemKey TabRowAt(const SidebarViewState& state, POINT point, int* part, int dpi) {
  if (part) *part = -1;
  if (HitsArrow(state, point)) return {};
  for (size_t i = 0; i < state.tabRows.size(); ++i) {
    const SidebarListRow& row = state.tabRows[i];
    if (!In(row.rowRect, point)) continue;
    if (In(row.closeBox, point) || OnAnyMuteBox(row, point) ||
        RemovePaneButtonAt(state, static_cast<int>(i), point, dpi) >= 0 ||
        (row.surface != kSurfaceNone && In(row.surfaceBox, point))) {
      return {};
    }
    if (row.is_split() && part) *part = PanePart(row, point);
    return row.key;
  }
  return {};
}

bool ShowsRemovePaneButtons(const SidebarViewState& state, int index) {
  if (index < 0 || index != state.hoveredRow ||
      index >= static_cast<int>(state.tabRows.size()) || state.stripPresentation ||
      state.locked) {
    return false;
  }
  const SidebarListRow& row = state.tabRows[index];
  return row.is_split() && row.surface == kSurfaceNone && row.rowRect.right > row.rowRect.left &&
         row.rowRect.bottom > row.rowRect.top;
}

int RemovePaneButtonAt(const SidebarViewState& state, int index, POINT point, int dpi) {
  if (!ShowsRemovePaneButtons(state, index)) return -1;
  const std::vector<RECT> boxes = SidebarLiftBoxes(state, static_cast<size_t>(index), dpi);
  for (size_t i = 0; i < boxes.size(); ++i) {
    if (PtInRect(&boxes[i], point)) return static_cast<int>(i);
  }
  return -1;
}

bool SetHoveredRow(SidebarViewState& state, int index, POINT point, int dpi,
                   bool* buttonsChanged) {
  const int oldRow = state.hoveredRow;
  const bool before = ShowsRemovePaneButtons(state, oldRow);
  const int oldPane = state.hoveredRemovePane;
  state.hoveredRow = index;
  bool changed = true;
  if (!ShowsRemovePaneButtons(state, index)) {
    state.hoveredRow = -1;
    state.hoveredRemovePane = -1;
    changed = before;
    if (buttonsChanged) *buttonsChanged = changed;
    return changed || oldPane != -1;
  }
  state.hoveredRemovePane = RemovePaneButtonAt(state, index, point, dpi);
  // Another hovered button on the same row shows the same buttons.
  changed = !(before && oldRow == index);
  if (buttonsChanged) *buttonsChanged = changed;
  return changed || oldPane != state.hoveredRemovePane;
}

}  // namespace ixo_client
