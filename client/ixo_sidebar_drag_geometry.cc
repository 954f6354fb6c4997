/*
 * Turns the view's laid-out state into the rectangles a drag tests the pointer against. The area
 * rectangles are scrolled and cut to the upper viewport, while the row and cell lists carry the
 * layout's rectangles over in model order. The grid slots are computed afresh from a list of
 * widths, so they can describe an arrangement that is not on screen. The view state is only read.
 */
#include "ixo_sidebar_drag_geometry.h"

#include "ixo_sidebar_geometry.h"

namespace ixo_client {
namespace {

void ScrollIntoViewport(RECT* area, const RECT& viewport, int scroll) {
  // An empty area stays where it is, unscrolled.
  if (area->bottom - area->top <= 0) return;
  OffsetRect(area, 0, -scroll);
  RECT cut{};
  // An area scrolled fully out of view becomes an empty rectangle, so no point lies in it. One
  // from 100 to 300 with scroll 150 and a viewport from 80 to 400 moves to -50 to 150 and is cut
  // to 80 to 150.
  if (!IntersectRect(&cut, area, &viewport)) cut = RECT{};
  *area = cut;
}

}  // namespace

SidebarLayoutRects ScrolledSidebarRects(const SidebarViewState& state,
                                        const SidebarLayoutRects& rects) {
  SidebarLayoutRects out = rects;
  // The strip layout, or an upper viewport without height, gets its rectangles back unchanged.
  if (rects.stripLayout || rects.upperViewport.bottom - rects.upperViewport.top <= 0) return out;
  ScrollIntoViewport(&out.pinnedArea, rects.upperViewport, state.upperScroll);
  ScrollIntoViewport(&out.bookmarkArea, rects.upperViewport, state.upperScroll);
  return out;
}

// Gives one row per tree entry, in the same order. An entry with no match in groupRows or tabRows
// is still listed, with its default rectangle, so indexes keep matching the tree.
std::vector<SidebarRowGeometry> TabListGeometry(const SidebarViewState& state) {
  std::vector<SidebarRowGeometry> rows;
  for (const SidebarTreeEntry& entry : state.model.treeEntries) {
    SidebarRowGeometry row;
    row.key = entry.key;
    row.groupId = entry.groupId;
    row.isGroupHeader = entry.entryKind == kTreeGroupHeader;
    for (const SidebarGroupHeader& group : state.groupRows) {
      if (group.groupId != entry.groupId) continue;
      if (row.isGroupHeader) {
        row.rect = group.headerRect;
      } else if (!group.chip) {
        // Only members of a group not shown as a chip learn where its run ends.
        row.groupBottom = group.run.bottom;
      }
      break;
    }
    if (!row.isGroupHeader) {
      for (const SidebarListRow& list : state.tabRows) {
        if (list.key == entry.key) {
          row.rect = list.rowRect;
          break;
        }
      }
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<SidebarRowGeometry> PinnedCellGeometry(const SidebarViewState& state) {
  std::vector<SidebarRowGeometry> cells;
  for (const SidebarCellRecord& cell : state.pinnedCells) {
    // In the strip, the first cell without width ends the list, so the cells after it cannot be
    // drop targets; elsewhere such cells stay in.
    if (state.stripPresentation && cell.layoutRect.right <= cell.layoutRect.left) break;
    SidebarRowGeometry row;
    row.key = cell.key;
    row.rect = cell.layoutRect;
    cells.push_back(std::move(row));
  }
  return cells;
}

std::vector<SidebarRowGeometry> BookmarkRowGeometry(const SidebarViewState& state) {
  std::vector<SidebarRowGeometry> rows;
  for (const SidebarCellRecord& cell : state.bookmarkRows) {
    SidebarRowGeometry row;
    row.key = cell.key;
    // As laid out: a row the upper viewport cuts keeps its full height.
    row.rect = cell.layoutRect;
    row.depth = cell.depth;
    row.isFolder = cell.folder;
    row.isExpanded = cell.expanded;
    row.parentGuid = cell.parentGuid;
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<RECT> PinnedGridSlots(const SidebarViewState& state, const std::vector<int>& widths,
                                  const SidebarLayoutRects& rects, int sidebarWidthDip, int dpi,
                                  int* rows) {
  // The first four values are unscaled and the rest are pixels, so the width goes in twice, once
  // in each unit. The top is moved up by the scroll, so slots line up with the scrolled pins.
  PinnedGridParams params{sidebarWidthDip,
                          8,
                          8,
                          53,
                          rects.pinnedArea.left + SidebarScale(8, dpi),
                          rects.pinnedArea.top - state.upperScroll,
                          SidebarScale(sidebarWidthDip, dpi),
                          SidebarScale(8, dpi),
                          SidebarScale(8, dpi),
                          SidebarScale(44, dpi)};
  PinnedGrid grid = PinnedGridLayout(widths, params);
  // Callers that do not need the row count pass null.
  if (rows) *rows = grid.rows;
  return grid.cells;
}

}  // namespace ixo_client
