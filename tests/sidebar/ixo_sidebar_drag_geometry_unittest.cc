// The geometry a drag reads from a laid-out sidebar, fed to the drop-target
// calculators: tab list rows with group boxes, pinned cells and grid slots,
// bookmark rows, and the scrolled sidebar rectangles.
#include "ixo_sidebar_drag_geometry.h"
#include "ixo_sidebar_fixture.h"
#include "ixo_stand_in_framework.h"

#include <gtest/gtest.h>

namespace ixo_sidebar_test {
namespace {

class SidebarDragGeometryTest : public SidebarPassTest {
 protected:
  SidebarDragGeometryTest() {
    actions_.AddPinned("P1", "mail", 0);
    actions_.AddPinned("P2", "docs", 1);
    actions_.AddBookmark("F", "", "work", 0, /*folder=*/true);
    actions_.AddBookmark("B1", "F", "wiki", 0);
    actions_.AddBookmark("B2", "", "news", 1);
    snapshot_.tabs = {SnapTab(11, 0, "alpha", "", "", "g1"), SnapTab(12, 1, "beta", "", "", "g1"),
                      SnapTab(15, 2, "solo", "", "", "", true)};
    snapshot_.groups = {WindowSnapshotGroup{"g1", "Work", 1, false}};
  }
};

TEST_F(SidebarDragGeometryTest, TabListRowsDropIntoTheirGroup) {
  Refresh(VerticalRects());
  std::vector<SidebarRowGeometry> rows = TabListGeometry(state_);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_TRUE(rows[0].isGroupHeader);
  EXPECT_EQ(rows[1].groupBottom, state_.groupRows[0].run.bottom);
  EXPECT_EQ(rows[3].groupBottom, 0);
  // Just below beta, still above the group's box bottom: joins the group.
  const int y = rows[2].rect.bottom + 1;
  SidebarDropTarget target = TabListDropTarget(rows, 50, y, false, SidebarItemKey::Tab(15));
  EXPECT_EQ(target.groupId, "g1");
  EXPECT_EQ(target.slot, 2);
  // Over the solo tab's lower half: the end of the list, no group.
  target = TabListDropTarget(rows, 50, rows[3].rect.bottom - 2, false, SidebarItemKey::Tab(11));
  EXPECT_EQ(target.groupId, "");
  EXPECT_EQ(target.slot, 3);
  EXPECT_TRUE(target.anchorKey.is_none());
}

TEST_F(SidebarDragGeometryTest, BookmarkRowsAndFolderDrops) {
  state_.openFolderGuids = {"F"};
  Refresh(VerticalRects());
  std::vector<SidebarRowGeometry> rows = BookmarkRowGeometry(state_);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_TRUE(rows[0].isFolder);
  EXPECT_TRUE(rows[0].isExpanded);
  // Below the upper third of the open folder: its first child.
  const RECT folder = rows[0].rect;
  SidebarDropTarget target =
      BookmarkDropTarget(rows, folder.top + 20, SidebarItemKey::Cell("B2"));
  EXPECT_EQ(target.parentGuid, "F");
  EXPECT_EQ(target.anchorKey, SidebarItemKey::Cell("B1"));
  EXPECT_EQ(target.slot, 1);
  // The upper third: before the folder, at the top level.
  target = BookmarkDropTarget(rows, folder.top + 2, SidebarItemKey::Cell("B2"));
  EXPECT_EQ(target.parentGuid, "");
  EXPECT_EQ(target.anchorKey, SidebarItemKey::Folder("F"));
  // Below every row: the end of the top level.
  target = BookmarkDropTarget(rows, 2000, SidebarItemKey::Cell("B1"));
  EXPECT_EQ(target.slot, 3);
  EXPECT_TRUE(target.anchorKey.is_none());
}

// A row the upper viewport cuts keeps its laid-out height for the drop
// targets, so its halves and thirds stay where the row is.
TEST_F(SidebarDragGeometryTest, BookmarkRowsKeepTheirLaidOutRectsWhereTheViewportCutsThem) {
  state_.openFolderGuids = {"F"};
  Refresh(VerticalRects());
  ASSERT_FALSE(state_.bookmarkRows.empty());
  const RECT folder = state_.bookmarkRows[0].layoutRect;
  SidebarLayoutRects cut = VerticalRects();
  cut.upperViewport.top = folder.top + 10;
  Refresh(cut);
  const SidebarCellRecord& row = state_.bookmarkRows[0];
  ASSERT_LT(row.visibleRect.bottom - row.visibleRect.top, folder.bottom - folder.top);
  const std::vector<SidebarRowGeometry> rows = BookmarkRowGeometry(state_);
  ASSERT_FALSE(rows.empty());
  EXPECT_TRUE(EqualRect(&rows[0].rect, &row.layoutRect));
  EXPECT_EQ(rows[0].rect.bottom - rows[0].rect.top, folder.bottom - folder.top);
}

TEST_F(SidebarDragGeometryTest, ClosedFolderTakesTheDropInItsMiddleBand) {
  Refresh(VerticalRects());
  std::vector<SidebarRowGeometry> rows = BookmarkRowGeometry(state_);
  ASSERT_EQ(rows.size(), 2u);
  const RECT folder = rows[0].rect;
  SidebarDropTarget target = BookmarkDropTarget(rows, folder.top + 15, SidebarItemKey::Cell("B2"));
  EXPECT_EQ(target.slot, -1);
  EXPECT_EQ(target.folderKey, SidebarItemKey::Folder("F"));
  SidebarDragTargetState drag;
  std::vector<SidebarItemKey> keys;
  for (const SidebarCellRecord& row : state_.bookmarkRows) keys.push_back(row.key);
  EXPECT_EQ(AdoptDropTarget(&drag, target, keys), -1);
  EXPECT_EQ(drag.folderRow, 0);
  EXPECT_TRUE(drag.hasTarget);
  // The lower half: after the folder, before its next sibling.
  target = BookmarkDropTarget(rows, folder.bottom - 2, SidebarItemKey::Cell("X"));
  EXPECT_EQ(target.slot, 1);
  EXPECT_EQ(target.anchorKey, SidebarItemKey::Cell("B2"));
}

TEST_F(SidebarDragGeometryTest, PinnedCellsSlotsAndScrolledRects) {
  Refresh(VerticalRects());
  std::vector<SidebarRowGeometry> cells = PinnedCellGeometry(state_);
  ASSERT_EQ(cells.size(), 2u);
  // On the right half of the first cell: the slot after it, anchored on P2.
  SidebarDropTarget target =
      PinnedDropTarget(cells, cells[0].rect.right - 5, cells[0].rect.top + 5,
                       SidebarItemKey::Cell("Z"));
  EXPECT_EQ(target.slot, 1);
  EXPECT_EQ(target.anchorKey, SidebarItemKey::Cell("P2"));
  int rows = -1;
  // The slots of the cells as they are match the layout.
  std::vector<RECT> slots = PinnedGridSlots(state_, {1, 1}, VerticalRects(), 260, 96, &rows);
  ASSERT_EQ(slots.size(), 2u);
  EXPECT_TRUE(EqualRect(&slots[1], &cells[1].rect));
  // With a split added the grid takes four columns of 55: the split fits in
  // the first row's last two.
  slots = PinnedGridSlots(state_, {1, 1, 2}, VerticalRects(), 260, 96, &rows);
  ASSERT_EQ(slots.size(), 3u);
  EXPECT_EQ(rows, 1);
  const RECT split{134, 48, 252, 92};
  EXPECT_TRUE(EqualRect(&slots[2], &split));
  EXPECT_TRUE(PinnedGridSlots(state_, {}, VerticalRects(), 260, 96, &rows).empty());
  EXPECT_EQ(rows, 0);

  state_.upperScroll = 1000;
  SidebarLayoutRects scrolled = ScrolledSidebarRects(state_, VerticalRects());
  EXPECT_TRUE(IsRectEmpty(&scrolled.pinnedArea));
  SidebarLayoutRects strip = StripRects();
  strip.pinnedArea = RECT{1, 2, 3, 4};
  SidebarLayoutRects same = ScrolledSidebarRects(state_, strip);
  EXPECT_TRUE(EqualRect(&same.pinnedArea, &strip.pinnedArea));
}

}  // namespace
}  // namespace ixo_sidebar_test
