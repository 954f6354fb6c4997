// What the tests read of the product's own sidebar view behind its access
// interface (kept apart: the view's header clashes with the Spaces strip's).
#pragma once

#include "ixo_windows.h"

#include <string>
#include <vector>

namespace ixo_client {

class IxoSidebarViewAccess;

// The tab list's scroll offset; -1 when `view` is not the product's view.
int SidebarListScroll(IxoSidebarViewAccess* view);
// Whether the drag's automatic scroll ticker runs.
bool SidebarAutoScrolling(IxoSidebarViewAccess* view);
// The speaker of pane `pane` of tab row `row`; empty when it has none.
RECT SidebarMuteBox(IxoSidebarViewAccess* view, int row, int pane);
// The remove-pane buttons tab row `row` shows now, one per pane; none while
// they are hidden.
std::vector<RECT> SidebarRemovePaneBoxes(IxoSidebarViewAccess* view, int row, int dpi);
// Whether the running drag's rows are still sliding to make way.
bool SidebarMakingWay(IxoSidebarViewAccess* view);
// The strip's overflow button of its tabs, or of its pinned cells.
RECT SidebarOverflowButton(IxoSidebarViewAccess* view, bool pinned);
// The active-tab arrow as drawn: the edge it points to (0 hidden) and how
// far it has slid in, 0 to 1.
int SidebarArrowShownEdge(IxoSidebarViewAccess* view);
double SidebarArrowProgress(IxoSidebarViewAccess* view);
// The strip cell gliding into place after a drop: its shift now, and its
// cell; 0 and empty when none glides.
double SidebarLandingOffset(IxoSidebarViewAccess* view);
RECT SidebarLandingCell(IxoSidebarViewAccess* view);
// The split drop zone of the running drag, and its hover text in `label`;
// 0 without a drag.
int SidebarDragSplitZone(IxoSidebarViewAccess* view, std::wstring* label);
// The mosaic of the strip chip of a group; empty when none is shown.
RECT SidebarChipMosaic(IxoSidebarViewAccess* view, const std::string& groupId);

// The surface badge of the tab row, pinned tile or bookmark row (`kind` as the
// view's element kinds) at `index`; empty when its tab has no side surface.
RECT SidebarSurfaceBadge(IxoSidebarViewAccess* view, int kind, int index);

}  // namespace ixo_client
