#include "ixo_sidebar_drag_make_way.h"

#include <gtest/gtest.h>

namespace ixo_client {
namespace {

MakeWayInput SixTabs(int source, int slot, DropBand band = DropBand::kTabs) {
  MakeWayInput in;
  in.source = DragSourceKind::kTab;
  in.band = band;
  in.gapSlot = slot;
  in.sourceIndex = source;
  for (int i = 0; i < 6; ++i) in.tabRows.push_back({100 + i, 38 * i, ""});
  return in;
}

TEST(SidebarMakeWayTest, ListRulesOpenTheGapAtTheSlot) {
  struct Case {
    const char* name;
    int source;
    int slot;
    DropBand band;
    std::map<int32_t, double> offsets;
  } cases[] = {
      // The third of six down to slot 5: rows 4 and 5 move up.
      {"third of six to slot 5", 2, 5, DropBand::kTabs, {{103, -38}, {104, -38}}},
      {"fifth up to slot 1", 4, 1, DropBand::kTabs, {{101, 38}, {102, 38}, {103, 38}}},
      {"back to its own slot", 2, 2, DropBand::kTabs, {}},
      {"out of the list closes its gap", 2, 0, DropBand::kBookmarks,
       {{103, -38}, {104, -38}, {105, -38}}},
  };
  for (const auto& c : cases) {
    int growth = 0;
    EXPECT_EQ(ListMakeWay(SixTabs(c.source, c.slot, c.band), &growth).tabs, c.offsets) << c.name;
  }
}

TEST(SidebarMakeWayTest, GroupBoxesTakeInTheGapAndLoseTheRowThatLeaves) {
  // Rows 1 and 2 form group "g" below its header at 30.
  auto input = [](int source, int slot, const char* target) {
    MakeWayInput in = SixTabs(source, slot);
    in.tabRows[1].container = in.tabRows[2].container = "g";
    in.groups = {{"g", 30}};
    in.targetContainer = target;
    return in;
  };
  int growth = 0;
  const std::string g = SidebarItemKey::Group("g").ToString();
  // The last row dragged into the group after its second row: the box grows
  // by one row at its bottom.
  MakeWayTargets out = ListMakeWay(input(5, 3, "g"), &growth);
  EXPECT_EQ(out.items.at(g).dy, 0);
  EXPECT_EQ(out.items.at(g).dh, 38);
  // A member dragged out below: the box loses it.
  out = ListMakeWay(input(1, 5, ""), &growth);
  EXPECT_EQ(out.items.at(g).dy, 0);
  EXPECT_EQ(out.items.at(g).dh, -38);
  // A row moving within the list past the group shifts it whole.
  out = ListMakeWay(input(4, 0, ""), &growth);
  EXPECT_EQ(out.items.at(g).dy, 38);
  EXPECT_EQ(out.items.at(g).dh, 0);
}

TEST(SidebarMakeWayTest, BookmarkRowsMakeRoomAndTheBandGrows) {
  const struct {
    const char* name;
    int source;
    bool hidden;
    std::map<int32_t, double> tabs;
  } cases[] = {
      {"a visible tab: the rows below it close its gap", 2, false, {{103, -38}, {104, -38}, {105, -38}}},
      // Scrolled out of the list: no row makes way, the bookmarks still do.
      {"a tab whose row is scrolled out", -1, true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MakeWayInput in = SixTabs(c.source, 1, DropBand::kBookmarks);
    in.sourceHidden = c.hidden;
    in.bookmarkGuids = {"a", "b", "c"};
    int growth = 0;
    const MakeWayTargets out = ListMakeWay(in, &growth);
    EXPECT_EQ(out.tabs, c.tabs);
    EXPECT_EQ(out.items.count("a"), 0u);
    ASSERT_EQ(out.items.count("b"), 1u);
    EXPECT_EQ(out.items.at("b").dy, 38);
    ASSERT_EQ(out.items.count("c"), 1u);
    EXPECT_EQ(out.items.at("c").dy, 38);
    ASSERT_EQ(out.items.count(kMakeWayBandKey), 1u);
    EXPECT_EQ(out.items.at(kMakeWayBandKey).dy, 38);
  }
}

// Four cells to a grid row of 52 px.
std::vector<RECT> Grid(const std::vector<int>& sizes, int* rows) {
  std::vector<RECT> out;
  int slot = 0;
  for (int size : sizes) {
    out.push_back({56 * (slot % 4), 52 * (slot / 4), 56 * (slot % 4) + 52 * size,
                   52 * (slot / 4) + 52});
    slot += size;
  }
  *rows = (slot + 3) / 4;
  return out;
}

TEST(SidebarMakeWayTest, ATabIntoAFullGridRowAddsARowAndMovesTheBookmarksDown) {
  MakeWayInput in = SixTabs(2, 1, DropBand::kPins);
  int rows = 0;
  const std::vector<RECT> now = Grid({1, 1, 1, 1}, &rows);
  for (int i = 0; i < 4; ++i) in.pinnedCells.push_back({"p" + std::to_string(i), 1, now[i]});
  in.pinnedGridRows = rows;
  in.layoutGrid = Grid;
  in.bookmarkGuids = {"a"};
  int growth = 0;
  const MakeWayTargets out = ListMakeWay(in, &growth);
  EXPECT_EQ(growth, 52);
  EXPECT_EQ(out.items.count("p0"), 0u);
  EXPECT_EQ(out.items.at("p1").dx, 56);
  // The last cell wraps to the new row.
  EXPECT_EQ(out.items.at("p3").dx, -168);
  EXPECT_EQ(out.items.at("p3").dy, 52);
  EXPECT_EQ(out.items.at("a").dy, 52);
  EXPECT_EQ(out.items.at(kMakeWayRootKey).dy, 52);
  EXPECT_EQ(out.items.at(kMakeWayBandKey).dy, 52);
}

TEST(SidebarMakeWayTest, ABookmarkIntoTheGridTakesTheCellsOfItsPanes) {
  struct Case {
    const char* name;
    int size;
    int growth;
    double lastCellDx;
  } cases[] = {
      {"one pane fills the row", 1, 0, 56},
      {"a split wraps the last cell", 2, 52, -112},
  };
  for (const Case& c : cases) {
    MakeWayInput in;
    in.source = DragSourceKind::kBookmark;
    in.band = DropBand::kPins;
    in.gapSlot = 0;
    in.bookmarkGuids = {"a", "b"};
    in.sourceIndex = 0;
    in.sourceSize = c.size;
    int rows = 0;
    const std::vector<RECT> now = Grid({1, 1, 1}, &rows);
    for (int i = 0; i < 3; ++i) in.pinnedCells.push_back({"p" + std::to_string(i), 1, now[i]});
    in.pinnedGridRows = rows;
    in.layoutGrid = Grid;
    int growth = -1;
    const MakeWayTargets out = ListMakeWay(in, &growth);
    EXPECT_EQ(growth, c.growth) << c.name;
    EXPECT_EQ(out.items.at("p2").dx, c.lastCellDx) << c.name;
  }
}

TEST(SidebarMakeWayTest, AnimationEasesOnTheClockAndRetargetsWithoutAJump) {
  uint64_t now = 5000;
  SidebarMakeWay way([&] { return now; });
  EXPECT_EQ(way.TabOffset(103), 0.0);
  way.Retarget({{{103, -38.0}}, {}});
  EXPECT_TRUE(way.IsAnimating());
  EXPECT_EQ(way.TabOffset(103), 0.0);
  now += 100;
  EXPECT_DOUBLE_EQ(way.TabOffset(103), -38.0 * Smoothstep(0.5));
  EXPECT_DOUBLE_EQ(Smoothstep(0.5), 0.5);
  EXPECT_DOUBLE_EQ(Smoothstep(0.25), 0.15625);
  now += 50;
  const double mid = way.TabOffset(103);
  // Back to the start slot: the row leaves from where it is.
  way.Retarget({});
  EXPECT_DOUBLE_EQ(way.TabOffset(103), mid);
  now += 200;
  EXPECT_FALSE(way.IsAnimating());
  EXPECT_EQ(way.TabOffset(103), 0.0);
  EXPECT_TRUE(way.HasTargets());
  way.Clear();
  EXPECT_FALSE(way.HasTargets());
}

TEST(SidebarMakeWayTest, StripChipsSlideAndGroupChipsStretch) {
  // A group chip with two tabs (its run ends at 160), then two loose tabs;
  // the dragged tab (60 px) sat between the loose ones.
  MakeWayStripInput in;
  in.items = {{true, "g", 0, {0, 0, 40, 30}, 160},
              {false, "g", 11, {40, 0, 100, 30}},
              {false, "g", 12, {100, 0, 160, 30}},
              {false, "", 13, {160, 0, 220, 30}},
              {false, "", 15, {280, 0, 340, 30}}};
  in.sourceIndex = 4;
  in.width = 60;
  // Into the group, after its second tab.
  in.targetIndex = 3;
  in.targetContainer = "g";
  const MakeWayTargets out = StripMakeWay(in);
  EXPECT_EQ(out.tabs, (std::map<int32_t, double>{{13, 60}}));
  const RowOffset group = out.items.at(SidebarItemKey::Group("g").ToString());
  EXPECT_EQ(group.dx, 0);
  // The run reaches over the gap that opens at 160 up to the moved tab at 220.
  EXPECT_EQ(group.dw, 220 - 160);

  // Outside the strip's tabs band the others close the gap.
  in.targetIndex = static_cast<int>(in.items.size());
  in.targetContainer.clear();
  in.sourceIndex = 1;
  const MakeWayTargets closing = StripMakeWay(in);
  EXPECT_EQ(closing.tabs, (std::map<int32_t, double>{{11, -60}, {12, -60}, {13, -60}, {15, -60}}));
  // The run ends where its last tab now ends.
  EXPECT_EQ(closing.items.at(SidebarItemKey::Group("g").ToString()).dw, 160 - 60 - 160);
}

TEST(SidebarMakeWayTest, StripRectStretchesAtMostARubberBandBeyondItsLimits) {
  const RECT row{100, 0, 160, 30};
  const POINT grab{10, 5};
  struct Case {
    int x;
    int left;
  } cases[] = {{110, 100}, {5, -2}, {-500, -3}, {540, 530}, {900, 537}, {-6, -3}};
  for (const auto& c : cases) {
    const RECT r = StripDragRect(c.x, row, grab, 0, 600, 6, 8);
    EXPECT_EQ(r.left, c.left) << c.x;
    EXPECT_EQ(r.right - r.left, 60) << c.x;
  }
}

}  // namespace
}  // namespace ixo_client
