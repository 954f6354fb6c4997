// Geometry routines worked as arithmetic: the pinned grid's columns and
// placement, stacked rows with clipping, mosaic section heights, the strip's
// visible range, group chip parts and the pane mosaic.
#include "ixo_sidebar_geometry.h"

#include <gtest/gtest.h>

#include <vector>

namespace ixo_client {
namespace {

// RECT has no equality operator, so the four edges are compared one by one.
bool Same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The width is passed twice, once in DIP for choosing the columns and once in pixels for placing
// the cells, so both must stay equal here.
PinnedGridParams Grid(int widthDip, int minCellDip = 53) {
  // 1:1 scale so pixel values equal DIP.
  return PinnedGridParams{widthDip, 8, 8, minCellDip, 0, 0, widthDip, 8, 8, 44};
}

TEST(SidebarGeometryTest, PinnedGridColumnCounts) {
  struct Case {
    int widthDip;
    int items;
    int minCellDip;
    int columns;
  } cases[] = {
      {243, 6, 40, 3}, {244, 6, 40, 4}, {244, 6, 53, 3}, {360, 6, 53, 5},
      {360, 1, 53, 1}, {360, 3, 53, 3}, {200, 6, 53, 3},
  };
  for (const Case& c : cases) {
    PinnedGrid grid =
        PinnedGridLayout(std::vector<int>(c.items, 1), Grid(c.widthDip, c.minCellDip));
    // At 360 DIP, 344 remain inside the margins. Five columns with four gaps of 8 give cells of
    // 62, while six would give 50, below the minimum of 53. With one or three items there are no
    // more columns than items.
    EXPECT_EQ(grid.columns, c.columns) << c.widthDip << " " << c.items;
  }
}

TEST(SidebarGeometryTest, PinnedGridPlacesCellsAndMovesWideItems) {
  // 300 DIP: 4 columns, inner = 300 - 16 - 24 = 260.
  PinnedGrid grid = PinnedGridLayout({1, 1, 1, 2, 1}, Grid(300));
  ASSERT_EQ(grid.columns, 4);
  EXPECT_EQ(grid.rows, 2);
  // Each cell is 260 / 4 = 65 wide and followed by a gap of 8, so the third one starts at 2 * 73 =
  // 146.
  EXPECT_TRUE(Same(grid.cells[0], RECT{0, 8, 65, 52}));
  EXPECT_TRUE(Same(grid.cells[2], RECT{146, 8, 211, 52}));
  // The split does not fit in the last column and opens row two, two wide.
  EXPECT_TRUE(Same(grid.cells[3], RECT{0, 60, 138, 104}));
  // The wide cell takes 65 + 8 + 65 = 138, so the next item follows at 146 in the same row. Row
  // two starts at 52 + 8 = 60.
  EXPECT_TRUE(Same(grid.cells[4], RECT{146, 60, 211, 104}));
  // One column narrows a split to one cell.
  PinnedGrid narrow = PinnedGridLayout({2}, Grid(100));
  EXPECT_EQ(narrow.columns, 1);
  // A single column has no gaps to subtract: 100 - 16 = 84.
  EXPECT_TRUE(Same(narrow.cells[0], RECT{0, 8, 84, 52}));
  EXPECT_EQ(PinnedGridLayout({}, Grid(300)).rows, 0);
}

TEST(SidebarGeometryTest, EqualCellGridColumns) {
  SidebarGrid at258 = EqualCellGrid(12, SidebarGridParams{258, 0, 0, 240, 8, 30});
  SidebarGrid at259 = EqualCellGrid(12, SidebarGridParams{259, 0, 0, 240, 8, 30});
  EXPECT_EQ(at258.columns, 5);
  // One more unit of width takes the grid from five columns straight to seven. Twelve items then
  // fill rows of seven and five, with a height of 30 + 8 + 30 = 68.
  EXPECT_EQ(at259.columns, 7);
  EXPECT_EQ(at259.rows, 2);
  EXPECT_EQ(at259.totalHeight, 68);
}

TEST(SidebarGeometryTest, StackRowsClipsAndSkipsHidden) {
  StackParams params{0, 100, 10, 50, 2, 30, 0, true, 40, 100};
  StackResult result = StackRows({{0, false, 0}, {0, true, 0}, {1, false, 4}, {0, false, 0}},
                                 params);
  // Row 0 ends exactly at 40 = clipTop: invisible, laid out.
  EXPECT_TRUE(Same(result.layout[0], RECT{0, 10, 100, 40}));
  EXPECT_TRUE(Same(result.visible[0], RECT{}));
  // A hidden row gets an empty rectangle and takes no space, not even its gap, so the next row
  // starts at 42.
  EXPECT_TRUE(Same(result.layout[1], RECT{}));
  EXPECT_TRUE(Same(result.layout[2], RECT{0, 42, 100, 92}));
  EXPECT_TRUE(Same(result.visible[2], result.layout[2]));
  // The row above ends at 92. The regular gap of 2 and its own extra 4 are added after it, which
  // gives 98.
  EXPECT_TRUE(Same(result.layout[3], RECT{0, 98, 100, 128}));
  EXPECT_EQ(result.total, 32 + 56 + 32);
  // Overflow is the total of 120 less the clip height, 100 - 40 = 60.
  EXPECT_EQ(result.overflow, 120 - 60);
  EXPECT_EQ(result.end, 130);
  params.clip = false;
  params.scroll = 20;
  StackResult unclipped = StackRows({{0, false, 0}}, params);
  EXPECT_EQ(unclipped.overflow, 0);
  // Scrolling moves the layout even without clipping: 10 - 20 = -10.
  EXPECT_EQ(unclipped.layout[0].top, -10);
}

TEST(SidebarGeometryTest, SplitSectionHeightsTable) {
  struct Case {
    int n;
    bool hasExtra;
    int available;
    int extra;
    int section;
  } cases[] = {
      {2, false, 500, 0, 200},   // fits at preferred
      {2, true, 700, 240, 200},  // fits with the extra
      {2, true, 630, 230, 200},  // extra takes what is left
      {2, false, 300, 0, 150},   // shared
      {2, false, 60, 0, 56},     // raised to minimum
      {2, true, 240, 100, 70},   // share below minExtra
      {0, true, 300, 240, 200},  // room for the extra
      {0, true, 150, 150, 150},  // all of available
      {0, true, 40, 56, 200},    // raised to minimum
  };
  for (const Case& c : cases) {
    // For two sections, 240 available and an extra, the preferred heights do not fit. The extra
    // falls to its minimum of 100 and the sections share 140, 70 each. With no sections the extra
    // can go below 100, down to 56, and the section height stays at the preferred 200.
    SectionHeights h = SplitSectionHeights(c.n, c.hasExtra, c.available, 200, 240, 100, 56);
    EXPECT_EQ(h.extraHeight, c.extra) << c.n << " " << c.available;
    EXPECT_EQ(h.sectionHeight, c.section) << c.n << " " << c.available;
  }
}

TEST(SidebarGeometryTest, StripPageRangeKeepsTheWantedItemVisible) {
  std::vector<StripItem> items(10, StripItem{0, 100, 10});
  // Everything fits: first 0 whatever was asked.
  StripRange all = StripPageRange(std::vector<StripItem>(3, StripItem{0, 100, 10}), 0, 1000,
                                  40, 2, -1);
  EXPECT_FALSE(all.overflow);
  EXPECT_EQ(all.first, 0);
  EXPECT_EQ(all.end, 3);
  // Limit 500 - 40: four items fit (right edges 100, 210, 320, 430).
  StripRange range = StripPageRange(items, 0, 500, 40, 0, 7);
  EXPECT_TRUE(range.overflow);
  EXPECT_EQ(range.limitUsed, 460);
  EXPECT_EQ(range.lastFirst, 6);
  // Item 7 has to be the last of the four that fit, so the range moves only as far as needed, from
  // 0 to 4.
  EXPECT_EQ(range.first, 4);
  EXPECT_EQ(range.end, 8);
  StripRange back = StripPageRange(items, 0, 500, 40, 5, 1);
  // Item 1 lies before the range that was asked for, so the range starts right at it.
  EXPECT_EQ(back.first, 1);
  StripRange capped = StripPageRange(items, 0, 500, 40, 9, -1);
  // Of ten items the last four start at 6, so a request for 9 is pulled back and no empty space is
  // left at the end. Here -1 means that no item is wanted.
  EXPECT_EQ(capped.first, 6);
  EXPECT_EQ(capped.end, 10);
}

GroupChipMetrics Chip() { return {6, 16, 6, 4, 6, 6, 6, 1, 28, 4, 16, 180}; }

TEST(SidebarGeometryTest, GroupChipWidthAndParts) {
  EXPECT_EQ(GroupChipWidth(50, 8, false, false, Chip()), 50 + 58);
  EXPECT_EQ(GroupChipWidth(50, 8, false, true, Chip()), 108 + 8 + 6 + 12);
  // With both flags on, only the button's 28 + 6 = 34 is added, and the trailing part adds
  // nothing.
  EXPECT_EQ(GroupChipWidth(50, 8, true, true, Chip()), 108 + 34);
  // The last metric caps the width, so a long title cannot push a chip past 180.
  EXPECT_EQ(GroupChipWidth(500, 8, false, false, Chip()), 180);
  GroupChipPartRects parts = GroupChipParts(RECT{0, 0, 150, 32}, 8, 10, false, true, Chip());
  EXPECT_TRUE(Same(parts.icon, RECT{6, 8, 22, 24}));
  EXPECT_TRUE(Same(parts.trailing, RECT{128, 8, 144, 24}));
  // The parts are packed from the right: the pill is 8 + 2 * 6 = 20 wide and ends 4 before the
  // trailing icon. The title then takes what is left, up to 6 before the pill.
  EXPECT_TRUE(Same(parts.countPill, RECT{104, 10, 124, 22}));
  EXPECT_TRUE(Same(parts.title, RECT{28, 0, 98, 32}));
  EXPECT_TRUE(Same(parts.button, RECT{}));
  GroupChipPartRects button = GroupChipParts(RECT{0, 0, 60, 32}, 8, 10, true, false, Chip());
  EXPECT_TRUE(Same(button.button, RECT{6, 2, 34, 30}));
  // A narrow chip with a button has no room for a title. Its rectangle must collapse to zero width
  // and not turn negative.
  EXPECT_EQ(button.title.right, button.title.left);
}

TEST(SidebarGeometryTest, MosaicAndPaneSlots) {
  MosaicRects m = MosaicQuadrants(10, 20, 8, 2, 1);
  EXPECT_TRUE(Same(m.quadrant[0], RECT{11, 21, 19, 29}));
  // The second column starts after the padding of 1, one cell of 8 and the gap of 2: 10 + 1 + 8 +
  // 2 = 21. Rows work the same way from 20.
  EXPECT_TRUE(Same(m.quadrant[3], RECT{21, 31, 29, 39}));
  PaneSlots seven = SplitPaneSlots(7);
  EXPECT_EQ(seven.slot[2].paneIndex, 2);
  EXPECT_EQ(seven.slot[3].kind, kPaneSlotCounter);
  // Three slots show panes and the fourth stands for the rest: 7 - 3 = 4.
  EXPECT_EQ(seven.slot[3].hiddenCount, 4);
  PaneSlots two = SplitPaneSlots(2);
  EXPECT_EQ(two.slot[1].kind, kPaneSlotPane);
  EXPECT_EQ(two.slot[2].kind, kPaneSlotEmpty);
  // An unused slot carries -1, so it cannot be taken for pane 0.
  EXPECT_EQ(two.slot[2].paneIndex, -1);
  EXPECT_EQ(SplitPaneSlots(0).slot[0].kind, kPaneSlotEmpty);
}

}  // namespace
}  // namespace ixo_client
