// The upper region of the sidebar: cell records of the pinned items and of the
// visible bookmark rows, laid out as the pinned grid and the bookmark tree
// below the Space root row (vertical), or as a row of cells (strip).
#include "ixo_sidebar_geometry.h"
#include "ixo_sidebar_layout_internal.h"
#include "ixo_sidebar_snapshot_tabs.h"
#include "ixo_text_conversion.h"

#include <algorithm>
#include <map>
#include <utility>

namespace ixo_client {
namespace {

// Drops an image whose buffer doesn't hold exactly width times height pixels, so that code
// trusting the two dimensions can't read past its end. The sizes are tested for being positive
// first, and the product is taken in size_t to keep it from overflowing int.
void Validate(SidebarPixels& pixels) {
  if (pixels.width <= 0 || pixels.height <= 0 ||
      pixels.pixels.size() != static_cast<size_t>(pixels.width) * pixels.height) {
    pixels = SidebarPixels{};
  }
}

RECT Intersect(const RECT& a, const RECT& b) {
  RECT out{};
  if (!IntersectRect(&out, &a, &b)) return RECT{};
  return out;
}

// A viewport without height means that no clipping applies, not that everything is hidden.
// Otherwise a row at 290 to 326 in a viewport ending at 300 becomes 290 to 300, and one wholly
// outside becomes empty.
RECT ClipToViewport(const RECT& rect, const RECT& viewport) {
  return viewport.bottom - viewport.top > 0 ? Intersect(rect, viewport) : rect;
}

// A tab id that isn't in the snapshot, such as the 0 of a closed pane, reads as loaded and silent.
// Extra panes pass null for audio because they keep no audio state here.
void FillPaneState(const ixo_framework::WindowSnapshot& snapshot, int tabId, bool* unloaded,
                   uint8_t* audio) {
  const auto* tab = FindSnapshotTab(snapshot, tabId);
  *unloaded = tab && SnapshotTabUnloaded(*tab);
  if (audio) *audio = tab ? SnapshotTabAudio(*tab) : kAudioSilent;
}

// Replaces the stored icon when the live tab has one. An empty live icon leaves the stored one in
// place, so the cell doesn't go blank while a page has no icon.
void TakeLiveFavicon(const SidebarPass& pass, int tabId, SidebarPixels* into) {
  if (!FindSnapshotTab(pass.snapshot, tabId)) return;
  SidebarPixels live = pass.TabFavicon(tabId);
  if (!live.empty()) *into = std::move(live);
}

}  // namespace

// Turns a stored row into a cell and takes over its strings and pixels, so the row must not be
// read afterwards. Tab state, key and rectangles are left for the caller to fill.
SidebarCellRecord BuildCellRecord(SidebarStoredRow&& row) {
  SidebarCellRecord cell;
  // Must come before the moves below: the title falls back to the URL, which would already be gone
  // from the row.
  cell.title = Utf8ToWide(row.title.empty() ? row.url : row.title);
  cell.guid = std::move(row.guid);
  cell.url = std::move(row.url);
  cell.folder = row.folder;
  cell.favicon = std::move(row.favicon);
  cell.urlB = std::move(row.urlB);
  cell.faviconB = std::move(row.faviconB);
  cell.folderIcon = std::move(row.icon);
  cell.splitLayout = std::move(row.splitLayout);
  cell.titleB = Utf8ToWide(row.titleB);
  for (SidebarStoredPane& pane : row.panes) {
    SidebarCellPane out;
    out.url = std::move(pane.url);
    out.title = Utf8ToWide(pane.title);
    out.favicon = std::move(pane.favicon);
    Validate(out.favicon);
    cell.panes.push_back(std::move(out));
  }
  // Images that fail the check become empty, which also makes a split's second icon eligible for
  // the lookup by URL at the end of BuildRecords.
  Validate(cell.favicon);
  Validate(cell.faviconB);
  return cell;
}

// Copies the model's tab binding into a cell made by BuildCellRecord, whose panes must already
// exist. A cell counts as open when at least one of its tabs is present, so a split with one
// closed pane is still open.
void FillCellTabState(const ixo_framework::WindowSnapshot& snapshot, const SidebarModelRow& row,
                      SidebarCellRecord& cell) {
  const SidebarItemBinding& binding = row.binding;
  cell.open = !binding.TabIds().empty();
  cell.active = binding.containsActive;
  cell.tabId = binding.tabA;
  cell.tabIdB = binding.tabB;
  FillPaneState(snapshot, cell.tabId, &cell.unloaded, &cell.audio[0]);
  FillPaneState(snapshot, cell.tabIdB, &cell.unloadedB, &cell.audio[1]);
  for (size_t i = 0; i < cell.panes.size(); ++i) {
    // The binding can list fewer extra tabs than the stored item has panes; the remaining panes
    // get tab id 0 and read as closed.
    cell.panes[i].tabId = i < binding.moreTabs.size() ? binding.moreTabs[i] : 0;
    FillPaneState(snapshot, cell.panes[i].tabId, &cell.panes[i].unloaded, nullptr);
  }
  cell.surface = row.surfaceKind;
}

// Needs the tab ids set by FillCellTabState. Closed cells and folders keep their stored icons.
void RefreshCellFavicons(const SidebarPass& pass, SidebarCellRecord& cell) {
  if (!cell.open || cell.folder || !pass.input.framework) return;
  TakeLiveFavicon(pass, cell.tabId, &cell.favicon);
  TakeLiveFavicon(pass, cell.tabIdB, &cell.faviconB);
  for (SidebarCellPane& pane : cell.panes) {
    if (pane.tabId > 0) TakeLiveFavicon(pass, pane.tabId, &pane.favicon);
  }
}

namespace {

// Joins two sources by guid: the model gives order, depth and binding, and the actions object
// gives title, URL and icons. A model row without a stored row is skipped, so the cell lists can
// be shorter than the model's and indexes don't carry over between them.
void BuildRecords(SidebarPass& pass) {
  SidebarViewState& s = pass.state;
  IxoSidebarActions* actions = pass.input.actions;
  const ixo_framework::WindowId window = pass.input.shellWindowId;
  std::map<std::string, SidebarStoredRow> pinned;
  for (SidebarStoredRow& row : actions->PinnedSidebarRows(window)) {
    // The key is copied out first because the row holding it is moved into the map in the same
    // call. If two rows share a guid, emplace keeps the first.
    std::string guid = row.guid;
    pinned.emplace(std::move(guid), std::move(row));
  }
  for (const SidebarModelRow& modelRow : s.model.pinnedRows) {
    auto it = pinned.find(modelRow.guid);
    if (it == pinned.end()) continue;
    SidebarCellRecord cell = BuildCellRecord(std::move(it->second));
    // The stored row has been moved from, so it is removed before a second model row with the same
    // guid could pick up its empty remains.
    pinned.erase(it);
    cell.key = modelRow.key;
    FillCellTabState(pass.snapshot, modelRow, cell);
    RefreshCellFavicons(pass, cell);
    s.pinnedCells.push_back(std::move(cell));
  }

  // Cache of stored rows by parent folder and then guid. A folder is fetched once per pass, at its
  // first visible child, however many of its children are shown.
  std::map<std::string, std::map<std::string, SidebarStoredRow>> folders;
  for (const SidebarModelRow* modelRow : VisibleBookmarkRows(s)) {
    auto folder = folders.find(modelRow->parentGuid);
    if (folder == folders.end()) {
      std::map<std::string, SidebarStoredRow> byGuid;
      for (SidebarStoredRow& row : actions->BookmarkFolderRows(window, modelRow->parentGuid)) {
        std::string guid = row.guid;
        byGuid.emplace(std::move(guid), std::move(row));
      }
      folder = folders.emplace(modelRow->parentGuid, std::move(byGuid)).first;
    }
    auto it = folder->second.find(modelRow->guid);
    if (it == folder->second.end()) continue;
    SidebarCellRecord cell = BuildCellRecord(std::move(it->second));
    folder->second.erase(it);
    cell.key = modelRow->key;
    cell.depth = modelRow->depth;
    cell.parentGuid = modelRow->parentGuid;
    cell.expanded = cell.folder && s.openFolderGuids.count(cell.guid);
    FillCellTabState(pass.snapshot, *modelRow, cell);
    cell.navigated = false;
    // Tells whether a single bookmark's open tab has moved to another page. Splits, folders and
    // closed items don't take part. Differing URLs are reduced to match keys before the decision,
    // so a difference the key ignores doesn't count as navigation.
    if (!cell.folder && !cell.is_split() && cell.open && !cell.url.empty()) {
      const auto* tab = FindSnapshotTab(pass.snapshot, cell.tabId);
      if (tab && !tab->url.empty() && tab->url != cell.url) {
        cell.navigated = UrlMatchKey(tab->url) != UrlMatchKey(cell.url);
      }
    }
    // A tab that has moved on carries another page's icon, so the bookmark then keeps its stored
    // one.
    if (!cell.navigated) RefreshCellFavicons(pass, cell);
    s.bookmarkRows.push_back(std::move(cell));
  }

  // Last resort for the second pane of a split, run after stored and live icons have had their
  // turn. Pixels are looked up by URL and copied into the cell, so the cell doesn't depend on the
  // framework's buffer afterwards.
  if (pass.input.framework && pass.input.presentedWindowId > 0) {
    for (auto* list : {&s.pinnedCells, &s.bookmarkRows}) {
      for (SidebarCellRecord& cell : *list) {
        if (cell.urlB.empty() || !cell.faviconB.empty()) continue;
        int32_t width = 0;
        int32_t height = 0;
        const uint32_t* pixels = pass.input.framework->GetFaviconPixels(
            pass.input.presentedWindowId, cell.urlB.c_str(), &width, &height);
        if (!pixels || width <= 0 || height <= 0) continue;
        cell.faviconB.pixels.assign(pixels, pixels + static_cast<size_t>(width) * height);
        cell.faviconB.width = width;
        cell.faviconB.height = height;
      }
    }
  }
}

// Places pinned cells from left to right, then estimates the room the tabs need and folds the
// pinned cells that don't fit into an overflow button. At scale 1 a cell is 28 wide, a split 58,
// with gaps of 2. The resulting stripStartX is the right edge of what remains.
void LayoutStripCells(SidebarPass& pass) {
  SidebarViewState& s = pass.state;
  const SidebarLayoutRects& r = pass.input.rects;
  const int cy = r.tabAreaTop + pass.Scale(34) / 2;
  const int c = pass.Scale(28);
  int x = r.tabAreaLeft;
  for (SidebarCellRecord& cell : s.pinnedCells) {
    const int width = cell.is_split() ? 2 * c + pass.Scale(2) : c;
    cell.layoutRect = cell.visibleRect = RECT{x, cy - c / 2, x + width, cy + c / 2};
    x += width + pass.Scale(2);
  }
  int pinnedEnd = s.pinnedCells.empty() ? r.tabAreaLeft : s.pinnedCells.back().layoutRect.right;
  // Minimum width to leave for tabs. At scale 1 the active entry asks for 100, plus 56 if it is a
  // split of more than two panes; several entries add 36 more. Three entries with a plain active
  // tab need 136, so with the margin of 6 the limit lies 142 before the band's end. Collapsed tabs
  // take no room.
  int room = 0;
  int entries = 0;
  for (const SidebarTreeEntry& entry : s.model.treeEntries) {
    if (entry.entryKind == kTreeGroupHeader || entry.inCollapsedGroup) continue;
    ++entries;
    if (entry.containsActive) {
      room += pass.Scale(100);
      if (entry.entryKind == kTreeSplit && !entry.moreTabs.empty()) room += pass.Scale(56);
    }
  }
  if (entries >= 1) room = std::max(room, pass.Scale(56));
  if (entries > 1) room += pass.Scale(32) + pass.Scale(4);
  const int limit = r.tabAreaEnd - (room + pass.Scale(6));
  if (!s.pinnedCells.empty() && pinnedEnd > limit) {
    size_t fit = 0;
    // Counts the cells that fit together with a gap and the overflow button. Four cells from x = 0
    // end at 28, 58, 88 and 118; with a limit of 100 the third would need 106, so two stay and the
    // button covers 60 to 76. The last cell isn't tested, as the loop is reached when it already
    // ends past the limit.
    while (fit + 1 < s.pinnedCells.size() &&
           s.pinnedCells[fit].layoutRect.right + pass.Scale(16) + pass.Scale(2) <= limit) {
      ++fit;
    }
    if (fit >= 1) {
      const int left = s.pinnedCells[fit - 1].layoutRect.right + pass.Scale(2);
      s.pinnedOverflowRect = RECT{left, cy - c / 2, left + pass.Scale(16), cy + c / 2};
    } else {
      // Not even the first cell fits beside the button, so the button takes that cell's place at
      // full cell width.
      s.pinnedOverflowRect = RECT{r.tabAreaLeft, cy - c / 2, r.tabAreaLeft + c, cy + c / 2};
    }
    for (size_t i = fit; i < s.pinnedCells.size(); ++i) {
      s.pinnedCells[i].layoutRect = s.pinnedCells[i].visibleRect = RECT{};
    }
    pinnedEnd = s.pinnedOverflowRect.right;
  }
  s.stripStartX = pinnedEnd;
  const int b = r.pinnedArea.bottom;
  for (SidebarCellRecord& row : s.bookmarkRows) {
    // The strip has no place for bookmark rows. They get zero-width rectangles at the pinned
    // area's bottom, so width tests treat them as not shown.
    row.layoutRect = row.visibleRect = RECT{0, b, 0, b};
  }
}

// Positions the buttons of one bookmark row from its unclipped layoutRect, so they don't shift
// while the row scrolls out at an edge. Both rectangles must be set beforehand. The surface box
// and the hover button share the trailing place and exclude each other through row.surface.
void PlaceBookmarkRowParts(SidebarPass& pass, SidebarCellRecord& row) {
  const RECT& lr = row.layoutRect;
  const int cy = (lr.top + lr.bottom) / 2;
  row.hoverButtonBox = RECT{};
  row.muteBoxes[0] = row.muteBoxes[1] = RECT{};
  const bool shown = row.visibleRect.right > row.visibleRect.left;
  const RECT trailing{lr.right - pass.Scale(24) - pass.Scale(4), cy - pass.Scale(12),
                      lr.right - pass.Scale(4), cy + pass.Scale(12)};
  if (row.surface != kSurfaceNone && shown) row.surfaceBox = trailing;
  if (!row.open || row.folder || !shown) return;
  // Rows sit one level deeper when the Space root row is above them. The level stops at 8 and x is
  // held 28 units short of the right edge, so deep nesting can't push the icon out of a narrow
  // row. Depth 3 below the root gives 40 at scale 1.
  const int depth = std::clamp(row.depth + (pass.state.spaceRootShown ? 1 : 0), 0, 8);
  const int x = std::min(lr.left + depth * pass.Scale(10),
                         lr.right - (pass.Scale(16) + pass.Scale(12)));
  int p = x + pass.Scale(6) + pass.Scale(16);
  const int box = pass.Scale(20);
  if (row.audio[0] != kAudioSilent) {
    const RECT first{p + pass.Scale(4), cy - box / 2, p + pass.Scale(4) + box, cy + box / 2};
    if (first.right + pass.Scale(24) <= lr.right) {
      row.muteBoxes[0] = first;
      // Moves past the first mute box so that the second one, after the other pane's icon, can't
      // overlap it. At scale 1 with no indent the boxes lie at 26 to 46 and 74 to 94, and need row
      // widths of at least 70 and 118.
      p += box + pass.Scale(4);
      if (row.is_split() && row.audio[1] != kAudioSilent) {
        const int q = p + pass.Scale(24);
        const RECT second{q + pass.Scale(4), cy - pass.Scale(10), q + pass.Scale(4) + box,
                          cy + pass.Scale(10)};
        if (second.right + pass.Scale(24) <= lr.right) row.muteBoxes[1] = second;
      }
    }
  }
  if (row.surface == kSurfaceNone) row.hoverButtonBox = trailing;
}

// Lays out the pinned grid and, under it, a single stack holding the Space root and the bookmarks.
// Both parts are shifted by the same upperScroll, so they move as one surface.
void LayoutVertical(SidebarPass& pass) {
  SidebarViewState& s = pass.state;
  const SidebarLayoutRects& r = pass.input.rects;
  std::vector<int> spans;
  for (const SidebarCellRecord& cell : s.pinnedCells) spans.push_back(cell.is_split() ? 2 : 1);
  PinnedGridParams params{pass.input.sidebarWidthDip, 8, 8, 53,
                          r.pinnedArea.left + pass.Scale(8), r.pinnedArea.top - s.upperScroll,
                          pass.Scale(pass.input.sidebarWidthDip), pass.Scale(8), pass.Scale(8),
                          pass.Scale(44)};
  const PinnedGrid grid = PinnedGridLayout(spans, params);
  for (size_t i = 0; i < s.pinnedCells.size(); ++i) {
    SidebarCellRecord& cell = s.pinnedCells[i];
    cell.layoutRect = grid.cells[i];
    // layoutRect keeps the full position and visibleRect the part inside the viewport; a cell
    // scrolled out has an empty visibleRect.
    cell.visibleRect = ClipToViewport(cell.layoutRect, r.upperViewport);
    if (cell.surface != kSurfaceNone && cell.visibleRect.right > cell.visibleRect.left) {
      const RECT& lr = cell.layoutRect;
      // The box overhangs the cell's top right corner. At scale 1 it runs from 16 left of the
      // right edge to 2 beyond it, and starts 2 above the top.
      cell.surfaceBox = RECT{lr.right - pass.Scale(18) + pass.Scale(2), lr.top - pass.Scale(2),
                             lr.right + pass.Scale(2), lr.top - pass.Scale(2) + pass.Scale(18)};
    }
  }

  // Holds one extra row for the root when it is shown. The root then takes index 0 and the
  // bookmarks follow, which is why next is advanced in both places.
  std::vector<StackRow> rows(s.bookmarkRows.size() + (s.spaceRootShown ? 1 : 0),
                             StackRow{1, false, 0});
  StackParams stack;
  stack.left = r.tabAreaLeft;
  stack.right = pass.Scale(pass.input.sidebarWidthDip - 8);
  // A bookmark area without height gives no usable top, so the stack starts below the pinned area
  // instead, with a gap of 4 if there are pinned rows.
  stack.top = r.bookmarkArea.bottom - r.bookmarkArea.top > 0
                  ? r.bookmarkArea.top
                  : r.pinnedArea.bottom + (s.pinnedRowCount > 0 ? pass.Scale(4) : 0);
  stack.tallHeight = stack.normalHeight = pass.Scale(36);
  stack.gap = pass.Scale(2);
  stack.scroll = s.upperScroll;
  const StackResult stacked = StackRows(rows, stack);
  size_t next = 0;
  if (s.spaceRootShown) {
    s.spaceRootLayoutRect = stacked.layout[next++];
    s.spaceRootRect = ClipToViewport(s.spaceRootLayoutRect, r.upperViewport);
    // The button appears when clipping left the root row unchanged, that is, when the row is
    // wholly in view.
    if (EqualRect(&s.spaceRootRect, &s.spaceRootLayoutRect)) {
      const RECT& lr = s.spaceRootLayoutRect;
      const int cy = (lr.top + lr.bottom) / 2;
      s.spaceRootMoreRect = RECT{lr.right - pass.Scale(24) - pass.Scale(4),
                                 cy - pass.Scale(24) / 2, lr.right - pass.Scale(4),
                                 cy + pass.Scale(24) / 2};
    }
  }
  for (SidebarCellRecord& row : s.bookmarkRows) {
    row.layoutRect = stacked.layout[next++];
    row.visibleRect = ClipToViewport(row.layoutRect, r.upperViewport);
    PlaceBookmarkRowParts(pass, row);
  }
}

}  // namespace

// Entry point for the upper region. Rectangles and cells are cleared before the early return, so a
// closed region, or one without an actions object, leaves nothing of the last pass behind, and the
// tab strip then starts at the band's left. Records must be built before either layout, since both
// place the cells they find.
void LayoutPinnedAndBookmarks(SidebarPass& pass) {
  SidebarViewState& s = pass.state;
  s.spaceRootLayoutRect = s.spaceRootRect = s.spaceRootMoreRect = s.pinnedOverflowRect = RECT{};
  s.pinnedCells.clear();
  s.bookmarkRows.clear();
  s.stripStartX = pass.input.rects.tabAreaLeft;
  if (!pass.input.actions || pass.UpperRegionClosed()) return;
  BuildRecords(pass);
  if (pass.input.rects.stripLayout) {
    LayoutStripCells(pass);
  } else {
    LayoutVertical(pass);
  }
}

}  // namespace ixo_client
