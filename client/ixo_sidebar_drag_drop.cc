// The drop of a sidebar drag: clicks, moves inside the sidebar, moves to
// Spaces, chip reorders, splits on the page and moves out of the window.
#include "ixo_sidebar_drag_drop.h"

#include <algorithm>

#include "ixo_engine_window_cache.h"
#include "ixo_new_tab_url.h"
#include "ixo_split_member_id.h"

namespace ixo_client {

namespace {

using ixo_framework::WindowSnapshot;

// The result points into the vector and is good only while the rows stay unchanged.
const SidebarModelRow* RowWithKey(const std::vector<SidebarModelRow>& rows,
                                  const SidebarItemKey& key) {
  for (const SidebarModelRow& row : rows) {
    if (row.key == key) return &row;
  }
  return nullptr;
}

const ixo_framework::WindowSnapshotTab* TabBoundTo(const WindowSnapshot& snapshot,
                                                   const std::string& tag) {
  // Unbinding a tab sets its tag to the empty string, so without this test an empty tag would find
  // the first unbound tab.
  if (tag.empty()) return nullptr;
  for (const auto& tab : snapshot.tabs) {
    if (tab.tag == tag) return &tab;
  }
  return nullptr;
}

const ixo_framework::WindowSnapshotTab* SnapshotTab(const WindowSnapshot& snapshot, int32_t id) {
  for (const auto& tab : snapshot.tabs) {
    if (tab.tab_id == id) return &tab;
  }
  return nullptr;
}

// The tab rows of the list, group headers left out.
std::vector<SidebarItemKey> TabRowKeys(const SidebarModel& model) {
  std::vector<SidebarItemKey> keys;
  for (const SidebarTreeEntry& entry : model.treeEntries) {
    if (entry.key.kind != SidebarItemKind::kGroup) keys.push_back(entry.key);
  }
  return keys;
}

// Asks for four panes per row, the most a split holds, and skips the ids that are not positive.
// The ids keep the order of the selection, and a tab reached through two keys is listed once.
std::vector<int32_t> SelectedTabIds(const SidebarModel& model,
                                    const std::vector<SidebarItemKey>& selection) {
  std::vector<int32_t> ids;
  for (const SidebarItemKey& key : selection) {
    for (int pane = 0; pane < 4; ++pane) {
      const int32_t tab = model.PaneTabId(key, pane);
      if (tab > 0 && std::find(ids.begin(), ids.end(), tab) == ids.end()) ids.push_back(tab);
    }
  }
  return ids;
}

// A selection dropped onto its own member anchors after the first following
// row that is not moving with it.
SidebarDropTarget SelectionPlacement(const SidebarModel& model, SidebarDropTarget p,
                                     const std::vector<SidebarItemKey>& selection) {
  auto selected = [&](const SidebarItemKey& key) {
    return std::find(selection.begin(), selection.end(), key) != selection.end();
  };
  if (p.targetKind != kDropTargetTabList || !selected(p.anchorKey)) return p;
  const SidebarItemKey old_anchor = p.anchorKey;
  // With rows A, B, C, D and a selection of B and C dropped on B, the anchor becomes D. When no
  // unselected row follows, the key stays empty.
  p.anchorKey = {};
  bool past = false;
  for (const SidebarItemKey& key : TabRowKeys(model)) {
    if (past && !selected(key)) {
      p.anchorKey = key;
      break;
    }
    if (key == old_anchor) past = true;
  }
  return p;
}

// The placement is worked out once, before the first move, because the moves can change the order
// it was read from. All moves share one undo step, and one successful move is enough for true.
bool SelectionDrop(const SidebarDropContext& c, const SidebarDropState& s) {
  const SidebarDropTarget p = SelectionPlacement(*c.model, s.placement, s.selection);
  c.view->BeginUndo(SelectionDropUndoLabel(p.targetKind));
  bool changed = false;
  for (const SidebarItemKey& key : s.selection) {
    if (c.view->ApplyMove(SidebarMoveItem{key, p})) changed = true;
  }
  c.view->EndUndo();
  return changed;
}

// Another shell window under the point takes the tabs; else a new window at
// the point. True only when the tabs really moved.
bool MoveTabsOut(const SidebarDropContext& c, const SidebarDropState& s, int32_t first,
                 int32_t second) {
  if (c.windows) {
    const int64_t target = c.windows->WindowUnderPoint(s.lastScreen, c.shellId);
    if (target != 0 && c.windows->MoveTabsToShell(c.shellId, first, second, target)) return true;
  }
  if (!c.framework || c.window <= 0) return false;
  // The point is noted before the tabs leave, so it is on record when the new window is made.
  if (c.windows) c.windows->NoteNewWindowPoint(s.lastScreen);
  const int32_t ids[2] = {first, second};
  // A count of 1 keeps the engine from reading the second id when there is no second tab.
  return c.framework->DropTabs(c.window, ids, second > 0 ? 2 : 1);
}

// Finds one or two tabs, takes them off their saved row where there is one, and hands them to
// MoveTabsOut. The steps before the drag image is destroyed only read, so a return there changes
// nothing.
bool OutsideDrop(const SidebarDropContext& c, const SidebarDropState& s) {
  if (!c.framework) return false;
  int32_t first = 0;
  int32_t second = 0;
  // A saved row's tabs leave the row unbound; on a failed move they are
  // bound again, so the row keeps its tabs.
  std::vector<std::pair<int32_t, std::string>> unbound;
  if (s.source == DragSourceKind::kPin || s.source == DragSourceKind::kBookmark) {
    const SidebarModelRow* row = RowWithKey(
        s.source == DragSourceKind::kPin ? c.model->pinnedRows : c.model->bookmarkRows, s.item);
    if (!row || row->itemKind == kSidebarItemFolder ||
        row->key.kind == SidebarItemKind::kFolder) {
      return false;
    }
    WindowSnapshot snapshot;
    if (!GetEngineWindowSnapshot(c.framework, c.window, &snapshot)) return false;
    const auto* a = TabBoundTo(snapshot, row->guid);
    const auto* b = TabBoundTo(snapshot, SplitMemberId(row->guid, true));
    // A tab bound to the row in the engine's snapshot wins over the model's record; the record
    // serves when no tab carries the row's tag.
    first = a ? a->tab_id : row->binding.tabA;
    second = b ? b->tab_id : row->binding.tabB;
    if (first <= 0) return false;
    for (int32_t tab : {first, second}) {
      const auto* known = tab > 0 ? SnapshotTab(snapshot, tab) : nullptr;
      // The old tag is kept for the rebind below. A tab that is not in the snapshot has no known
      // tag and is left alone.
      if (known) unbound.push_back({tab, known->tag});
    }
  } else {
    first = c.model->PaneTabId(s.item, 0);
    second = c.model->PaneTabId(s.item, 1);
    if (first <= 0) return false;
  }
  c.view->DestroyDragImage();
  // Both panes are unbound before the move, so that neither travels with the row's tag.
  for (const auto& [tab, tag] : unbound) c.framework->SetTabBinding(c.window, tab, "");
  const bool moved = MoveTabsOut(c, s, first, second);
  if (!moved) {
    for (const auto& [tab, tag] : unbound) c.framework->SetTabBinding(c.window, tab, tag.c_str());
  }
  return moved;
}

// The drop for a selection of two or more tabs. The cases are tried in order: a plain click, a
// Space under the pointer, out of the window, then a place in the sidebar. Whichever applies, the
// selection is cleared at the end.
bool MultiDrop(const SidebarDropContext& c, const SidebarDropState& s) {
  bool result = false;
  if (!s.dragging) {
    c.view->ClearMultiSelection();
    // A press without a drag narrows the selection to the clicked tab; the result stays false
    // because nothing was dropped.
    if (s.clickTabId > 0) c.view->ApplyMove(SidebarActivateItem{SidebarItemKey::Tab(s.clickTabId), 0});
  } else if (!s.targetSpaceId.empty()) {
    result = c.view->ApplyMove(SidebarMoveItemsToSpace{s.selection, s.targetSpaceId, false});
  } else if (s.band == DropBand::kOutside ||
             (s.band == DropBand::kContent && s.splitZone == 5)) {
    // Zone 5 of the page counts as outside the window, as it does for a single item in
    // ApplySidebarDrop.
    c.view->DestroyDragImage();
    // A selection goes to a new window only; another window under the
    // point does not take it.
    const bool other = c.windows && c.windows->WindowUnderPoint(s.lastScreen, c.shellId) != 0;
    const std::vector<int32_t> ids = SelectedTabIds(*c.model, s.selection);
    if (!other && c.framework && c.window > 0 && !ids.empty()) {
      if (c.windows) c.windows->NoteNewWindowPoint(s.lastScreen);
      result = c.framework->DropTabs(c.window, ids.data(), static_cast<int32_t>(ids.size()));
    }
  } else if (s.hasTarget && s.band != DropBand::kNone && s.band != DropBand::kContent) {
    // Page zones other than 5 do not take a selection, so it is never turned into a split.
    result = SelectionDrop(c, s);
  }
  c.view->ClearMultiSelection();
  return result;
}

bool ChipDrop(const SidebarDropContext& c, const SidebarDropState& s) {
  if (s.sourceIndex < 0 || s.gapSlot < 0 || s.sourceIndex >= s.stripChipCount || !c.spaces) {
    return false;
  }
  // Gaps are counted with the dragged chip still in place, so those to its right shrink by one
  // once it is lifted out. Chip 1 dropped in gap 3 lands at 2; gaps 1 and 2 both give 1, which is
  // no move.
  const int position = s.gapSlot - (s.gapSlot > s.sourceIndex ? 1 : 0);
  if (position == s.sourceIndex) return false;
  // The strip may start partway through the Space order: position 2 with a first offset of 4 is
  // index 6.
  return c.spaces->MoveSpace(s.item.id, s.stripFirstChipOffset + position);
}

// Uses the framework without a null test, so callers check it first, as DropOnContent does.
void Unbind(const SidebarDropContext& c, int32_t tab) {
  if (tab > 0) c.framework->SetTabBinding(c.window, tab, "");
}

// The split of `other` with `with`, anchored by `with`; `otherFirst` puts
// `other` in the first pane.
bool MakeSplit(const SidebarDropContext& c, int32_t with, int32_t other, int zone,
               bool otherFirst) {
  const char* layout = (zone == 3 || zone == 4) ? "horizontal" : "vertical";
  // With tab 7 as the anchor and 9 as the other, otherFirst gives the order 9, 7; the anchor stays
  // 7 either way.
  const int32_t first = otherFirst ? other : with;
  const int32_t second = otherFirst ? with : other;
  return !c.view->CreateOrderedSplit(c.window, first, second, layout, with).empty();
}

int32_t OpenTab(const SidebarDropContext& c, const std::string& url) {
  // Stays 0 when the engine sets no id, which is why callers test for a value above 0.
  int32_t tab = 0;
  c.framework->OpenTab(&tab, c.window, url.c_str());
  return tab;
}

}  // namespace

const char* SelectionDropUndoLabel(int area) {
  if (area == kDropTargetTabList) return "spaceUndo.action.moveTabs";
  if (area == kDropTargetPinned) return "spaceUndo.action.pinTabs";
  // Every area other than the tab list and the pins gets the bookmark label.
  return "spaceUndo.action.moveToBookmarks";
}

// In zone 6 paneIndex names a pane, in zone 7 a gap, which has one more value. For three panes,
// zone 6 gives first half, replace, last half for 0, 1, 2; zone 7 gives add before for 0, add
// between for 1 and 2, add after for 3.
const char* SplitDropHintKey(int zone, int paneIndex, int paneCount, bool stacked) {
  if (zone == 6) {
    if (paneIndex < 1) return stacked ? "browser.splitDropHint.top" : "browser.splitDropHint.leftHalf";
    if (paneIndex + 1 < paneCount) return "browser.splitDropHint.replacePane";
    return stacked ? "browser.splitDropHint.bottom" : "browser.splitDropHint.rightHalf";
  }
  if (zone == 7) {
    if (paneIndex < 1) return stacked ? "browser.splitDropHint.addTop" : "browser.splitDropHint.addLeft";
    if (paneIndex < paneCount) return "browser.splitDropHint.addBetween";
    return stacked ? "browser.splitDropHint.addBottom" : "browser.splitDropHint.addRight";
  }
  return "";
}

bool LiveTabOf(const SidebarModel& model, const std::vector<SidebarCellRecord>& pinnedCells,
               const std::vector<SidebarCellRecord>& bookmarkCells, DragSourceKind source,
               const SidebarItemKey& item, int32_t* tab, std::string* url, std::string* guid) {
  *tab = 0;
  url->clear();
  guid->clear();
  if (source == DragSourceKind::kTab) {
    if (item.kind != SidebarItemKind::kTab) return false;
    const int32_t id = item.TabId();
    const auto owner = model.tabOwners.find(id);
    // A tab that belongs to a saved row is refused here; it is dragged through its row instead,
    // which also supplies the guid.
    if (owner != model.tabOwners.end() && owner->second.kind != SidebarItemKind::kTab) {
      return false;
    }
    *tab = id;
    return id > 0;
  }
  if (source != DragSourceKind::kPin && source != DragSourceKind::kBookmark) return false;
  const std::vector<SidebarCellRecord>& cells =
      source == DragSourceKind::kPin ? pinnedCells : bookmarkCells;
  const auto cell = std::find_if(cells.begin(), cells.end(),
                                 [&](const SidebarCellRecord& c) { return c.key == item; });
  // Folders and splits have no single tab to give, so they cannot be dropped on the page.
  if (cell == cells.end() || cell->folder || cell->is_split() || !cell->panes.empty()) {
    return false;
  }
  // An entry whose tab is closed still opens from its own URL.
  *tab = cell->open ? cell->tabId : 0;
  *url = cell->url;
  *guid = cell->guid;
  // A tab id of 0 with a URL still counts as success: the caller then opens the URL.
  return *tab > 0 || !url->empty();
}

// Resolves the dragged item to a live tab or a URL, then takes one of three paths: change an
// existing split (zones 6 and 7), pair two tabs, or pair the shown tab with a newly opened one.
// The snapshot is read once, so later steps see the tabs and splits as they were before any change
// made here.
bool DropOnContent(const SidebarDropContext& c, DragSourceKind source,
                   const SidebarItemKey& item, int splitTabId, int zone, bool splitTarget,
                   const std::string& splitId, int splitIndex) {
  if (splitTabId <= 0 || zone == 0 || !c.framework) return false;
  WindowSnapshot snapshot;
  if (!GetEngineWindowSnapshot(c.framework, c.window, &snapshot)) return false;
  int32_t live = 0;
  std::string url;
  std::string guid;
  // Used for a null list. Being a const vector like the real ones, it lets the conditional bind a
  // reference without copying.
  static const std::vector<SidebarCellRecord> kNoCells;
  if (!LiveTabOf(*c.model, c.pinnedCells ? *c.pinnedCells : kNoCells,
                 c.bookmarkCells ? *c.bookmarkCells : kNoCells, source, item, &live, &url,
                 &guid)) {
    return false;
  }
  // For a dragged tab the guid is empty, so nothing is found and the live id is used. For a saved
  // row the engine's binding wins over the cell's tab.
  const auto* bound = TabBoundTo(snapshot, guid);
  const int32_t dragged = bound ? bound->tab_id : live;
  // Zones 1 and 3 put the dragged item in the first pane, 2 and 4 in the second.
  const bool draggedFirst = zone == 1 || zone == 3;

  if (splitTarget && (zone == 6 || zone == 7)) {
    if (splitId.empty() || splitIndex < 0) return false;
    std::vector<int32_t> panes;
    for (const auto& split : snapshot.splits) {
      if (split.split_id == splitId) panes = SplitTabIds(split);
    }
    // No panes means the split is no longer in the snapshot.
    if (panes.empty()) return false;
    if (zone == 6) {
      if (splitIndex >= static_cast<int>(panes.size())) return false;
      const int32_t replaced = panes[splitIndex];
      const auto* replacedTab = SnapshotTab(snapshot, replaced);
      // Only a replaced tab known to show the new tab page is not kept; one missing from the
      // snapshot is kept.
      const bool keep = !(replacedTab && IsNewTabPageUrl(replacedTab->url));
      int32_t fresh = dragged;
      if (fresh > 0) Unbind(c, fresh);
      else if (!url.empty()) fresh = OpenTab(c, url);
      if (fresh <= 0 || fresh == replaced) return false;
      // A saved split's pane follows the new tab, in the row too.
      c.view->ReplaceSplitPaneTab(c.window, replaced, fresh);
      // The row's binding has already moved, and this result is not read, so true means the engine
      // was asked.
      c.framework->ReplaceSplitPane(c.window, splitId.c_str(), splitIndex, fresh, keep);
      return true;
    }
    // Four panes is the limit, so a split takes a new one only while it has three or fewer.
    if (panes.size() > 3) return false;
    // A tab already in the split cannot be added a second time.
    if (std::find(panes.begin(), panes.end(), dragged) != panes.end()) return false;
    int32_t fresh = dragged;
    if (fresh > 0) {
      Unbind(c, fresh);
    } else if (!url.empty()) {
      fresh = OpenTab(c, url);
      // Makes the tab the window showed active again before the new one joins its split.
      c.framework->ActivateTab(c.window, splitTabId);
    }
    if (fresh <= 0) return false;
    return c.framework->AddTabToSplit(c.window, splitId.c_str(), fresh, splitIndex);
  }
  // Turns away zone 5, and zones 6 and 7 when the target is not a split.
  if (zone < 1 || zone > 4) return false;

  // Two different tabs: both lose their bindings first, then the shown tab anchors. With 7 shown
  // and 9 dragged, zone 1 gives 9, 7 and zone 4 gives 7, 9.
  if (dragged > 0 && dragged != splitTabId) {
    Unbind(c, dragged);
    Unbind(c, splitTabId);
    return MakeSplit(c, splitTabId, dragged, zone, draggedFirst);
  }
  // The dragged tab is the one on the page, so it needs a partner. A pin is left out and goes on
  // to open its URL as a second tab.
  if (dragged > 0 && dragged == splitTabId &&
      (source == DragSourceKind::kTab || source == DragSourceKind::kBookmark)) {
    Unbind(c, dragged);
    const int32_t fresh = OpenTab(c, "");
    if (fresh <= 0) return false;
    // A dragged tab gives its place to a new tab page on the zone's side; a
    // bookmark's tab takes the zone's side itself.
    const bool freshFirst = source == DragSourceKind::kTab ? draggedFirst : !draggedFirst;
    return MakeSplit(c, dragged, fresh, zone, freshFirst);
  }
  // Reached with no live tab, or with a pin whose tab is the one shown. The shown tab keeps its
  // binding here.
  if (url.empty()) return false;
  const int32_t fresh = OpenTab(c, url);
  if (fresh <= 0) return false;
  return MakeSplit(c, splitTabId, fresh, zone, draggedFirst);
}

// The tests run from most to least specific, and their order matters: a selection is handed over
// whole, a click ends early, and a Space under the pointer wins over the band.
bool ApplySidebarDrop(const SidebarDropContext& c, const SidebarDropState& s) {
  if (!c.view || !c.model) return false;
  if (s.source == DragSourceKind::kTab && s.selection.size() >= 2) return MultiDrop(c, s);
  if (!s.dragging) {
    if (s.source == DragSourceKind::kTab && s.clickTabId > 0) {
      c.view->ApplyMove(SidebarActivateItem{SidebarItemKey::Tab(s.clickTabId), 0});
    } else if (!s.clickRowId.empty()) {
      c.view->ToggleFolder(s.clickRowId);
    }
    // A click reports false even when it activated a tab or toggled a folder, since no drop took
    // place.
    return false;
  }
  if (s.source == DragSourceKind::kTab && !s.targetSpaceId.empty()) {
    return c.view->ApplyMove(SidebarMoveItemToSpace{s.item, s.targetSpaceId, false});
  }
  if (s.band == DropBand::kContent) {
    if (s.splitZone == 0) return false;
    if (s.splitZone == 5) return OutsideDrop(c, s);
    return DropOnContent(c, s.source, s.item, s.splitTabId, s.splitZone, s.splitTarget,
                         s.splitId, s.splitIndex);
  }
  // Tested before the bands because a chip's place comes from its gap, not from a sidebar band.
  if (s.source == DragSourceKind::kChip) return ChipDrop(c, s);
  if (s.band == DropBand::kNone) return false;
  if (s.band == DropBand::kOutside) return OutsideDrop(c, s);
  if (!s.hasTarget) return false;
  // The landing is set up before the edit, which can refresh the view, and is taken back when the
  // edit changes nothing.
  if (s.hasLanding) c.view->StartLanding(s.item, s.landingX);
  const bool moved = c.view->ApplyMove(SidebarMoveItem{s.item, s.placement});
  if (s.hasLanding && !moved) c.view->ClearLanding();
  return moved;
}

}  // namespace ixo_client
