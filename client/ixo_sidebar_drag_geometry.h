// The sidebar's geometry as a running drag reads it: the sidebar rectangles
// as they sit on screen after scrolling, the rows of the tab list and of the
// bookmark tree and the pinned cells in the form the drop-target calculators
// take, and the slots the pinned grid would give a list of cells. Computed on
// demand from the view's records; changes nothing. UI thread.
#pragma once

#include "ixo_sidebar_drop_targets.h"
#include "ixo_sidebar_layout.h"

#include <vector>

namespace ixo_client {

SidebarLayoutRects ScrolledSidebarRects(const SidebarViewState& state,
                                        const SidebarLayoutRects& rects);
std::vector<SidebarRowGeometry> TabListGeometry(const SidebarViewState& state);
std::vector<SidebarRowGeometry> PinnedCellGeometry(const SidebarViewState& state);
std::vector<SidebarRowGeometry> BookmarkRowGeometry(const SidebarViewState& state);
// widths: 1 per plain cell, 2 per split cell. rows may be null.
std::vector<RECT> PinnedGridSlots(const SidebarViewState& state, const std::vector<int>& widths,
                                  const SidebarLayoutRects& rects, int sidebarWidthDip, int dpi,
                                  int* rows);

}  // namespace ixo_client
