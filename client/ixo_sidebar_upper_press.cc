/*
 * Decides what a left press in the upper sidebar hits and carries it out through the input context
 * and the caller's effects. OnPinnedAreaPress tests the root row, the overflow button, the pinned
 * cells and the bookmark rows in that order, and the first hit ends the search. Inside a cell or
 * row the badge and buttons come before the drag and the opening.
 */
#include "ixo_sidebar_upper_press.h"

#include "ixo_sidebar_selection.h"

namespace ixo_client {
namespace {

bool In(const RECT& r, POINT p) {
  return r.right > r.left && r.bottom > r.top && PtInRect(&r, p);
}

void Run(const std::function<void()>& f) {
  if (f) f();
}

bool OnSurfaceBadge(const SidebarCellRecord& cell, POINT p) {
  return cell.surface != kSurfaceNone && In(cell.surfaceBox, p);
}

// A press on the badge closes the surfaces and neither opens the item nor arms a drag.
bool PressPinnedCell(SidebarInputContext& c, const SidebarCellRecord& cell, POINT p,
                     const SidebarUpperPressEffects& effects) {
  ClearMultiSelection(c.state);
  if (OnSurfaceBadge(cell, p)) {
    ApplySidebarAction(c, {SidebarActionKind::kCloseSurfaces, cell.key});
    return true;
  }
  // Opened at once; moving on with the button held makes it a drag.
  BeginTabDrag(c, cell.key, p);
  if (effects.openItem) effects.openItem(cell.guid, cell.url);
  return true;
}

bool PressBookmarkRow(SidebarInputContext& c, size_t index, POINT p,
                      const SidebarUpperPressEffects& effects) {
  SidebarViewState& s = c.state;
  // A copy: opening may refresh the records.
  const SidebarCellRecord row = s.bookmarkRows[index];
  const bool onClose = In(row.hoverButtonBox, p);
  // Ctrl or Shift selects instead of opening, except with Alt, over the close button or in the
  // strip presentation.
  if ((c.ctrl || c.shift) && !c.alt && !onClose && !s.stripPresentation) {
    SelectWithModifiers(s, SelectionRef{true, static_cast<uint64_t>(index)}, c.shift);
    return true;
  }
  ClearMultiSelection(s);
  if (OnSurfaceBadge(row, p)) {
    ApplySidebarAction(c, {SidebarActionKind::kCloseSurfaces, row.key});
    return true;
  }
  // A mute box takes the press even when there is no live tab behind it. The last argument flips
  // the state: a pane that is kAudioMuted is unmuted, any other is muted.
  const int tabs[2] = {row.tabId, row.tabIdB};
  for (int pane = 0; pane < 2; ++pane) {
    if (!In(row.muteBoxes[pane], p)) continue;
    if (c.framework && tabs[pane] > 0) {
      c.framework->SetTabMuted(c.presentedWindowId, tabs[pane], row.audio[pane] != kAudioMuted);
    }
    return true;
  }
  if (onClose) {
    // In a locked sidebar the press on the button is still consumed, so it does not fall through
    // and open the row.
    if (!s.locked) ApplySidebarAction(c, {SidebarActionKind::kClose, row.key, -1});
    return true;
  }
  // For a folder the guid goes into the armed press, and the release toggles the folder if the
  // pointer has not moved.
  const bool armed = BeginTabDrag(c, row.key, p);
  if (row.folder) {
    if (armed) {
      c.drag.folderGuid = row.guid;
    } else {
      // A locked sidebar arms no drag; the folder opens or closes at once.
      if (!s.openFolderGuids.erase(row.guid)) s.openFolderGuids.insert(row.guid);
      Run(effects.refresh);
    }
  } else if (!row.url.empty() && effects.openItem) {
    effects.openItem(row.guid, row.url);
  }
  return true;
}

}  // namespace

bool OnPinnedAreaPress(SidebarInputContext& c, POINT point,
                       const SidebarUpperPressEffects& effects) {
  SidebarViewState& s = c.state;
  s.focusRingShown = false;
  // The menu button is tested before its row, so it wins where the two overlap.
  if (s.spaceRootShown && In(s.spaceRootMoreRect, point)) {
    if (effects.showSpaceMenu) effects.showSpaceMenu(s.spaceRootMoreRect);
    Run(effects.refresh);
    return true;
  }
  if (s.spaceRootShown && In(s.spaceRootRect, point)) {
    // The current expanded state is passed as the new collapsed state, which toggles the root.
    if (c.actions) c.actions->SetBookmarkRootCollapsed(s.lastSpaceId, s.spaceRootExpanded);
    Run(effects.refresh);
    return true;
  }
  if (In(s.pinnedOverflowRect, point)) {
    if (effects.showPinnedOverflow) effects.showPinnedOverflow(s.pinnedOverflowRect);
    Run(effects.refresh);
    return true;
  }
  for (const SidebarCellRecord& cell : s.pinnedCells) {
    // The cell is passed as a copy because opening it may rebuild the list being walked.
    if (In(cell.visibleRect, point)) return PressPinnedCell(c, SidebarCellRecord(cell), point, effects);
  }
  for (size_t i = 0; i < s.bookmarkRows.size(); ++i) {
    if (In(s.bookmarkRows[i].visibleRect, point)) return PressBookmarkRow(c, i, point, effects);
  }
  return false;
}

}  // namespace ixo_client
