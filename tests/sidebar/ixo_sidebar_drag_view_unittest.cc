/*
 * Checks the drag arithmetic with plain rectangles and no window. The first test feeds make-way
 * offsets, looked up by "group:" plus id, to the function that moves group boxes in place, in a
 * vertical list and then in a strip. The second turns a gap index into the rectangle of the drop
 * line.
 */
#include "ixo_sidebar_drag_view.h"

#include <gtest/gtest.h>

#include <map>

namespace ixo_client {
namespace {

// headerRect and textRect start out equal, so a test sees at once if one is moved without the
// other.
SidebarGroupHeader Group(const std::string& id, RECT header, RECT run) {
  SidebarGroupHeader group;
  group.groupId = id;
  group.headerRect = header;
  group.textRect = header;
  group.run = run;
  return group;
}

bool Same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(SidebarDragViewTest, GroupBoxesFollowTheirMakeWayOffsets) {
  std::map<std::string, RowOffset> offsets;
  offsets["group:g1"] = RowOffset{0, -36, 0, 36};  // its top row left: the box's top moves up
  offsets["group:g2"] = RowOffset{0, 0, 0, 36};    // it takes in the gap
  // A key without an entry yields a zero offset, which is why g3 must come back unchanged.
  auto lookup = [&](const std::string& key) {
    auto found = offsets.find(key);
    return found == offsets.end() ? RowOffset{} : found->second;
  };
  std::vector<SidebarGroupHeader> list = {
      Group("g1", {8, 100, 252, 132}, {8, 100, 252, 240}),
      Group("g2", {8, 300, 252, 332}, {8, 300, 252, 404}),
      Group("g3", {8, 500, 252, 532}, {8, 500, 252, 568}),
  };
  OffsetGroupBoxes(&list, false, lookup);
  EXPECT_TRUE(Same(list[0].headerRect, {8, 64, 252, 96}));
  EXPECT_TRUE(Same(list[0].textRect, {8, 64, 252, 96}));
  EXPECT_TRUE(Same(list[0].run, {8, 64, 252, 240})) << "bottom moves by dy + dh";
  EXPECT_TRUE(Same(list[1].headerRect, {8, 300, 252, 332}));
  // dy is 0 and dh is 36, so the bottom goes from 404 to 440 while the header stays put.
  EXPECT_TRUE(Same(list[1].run, {8, 300, 252, 440}));
  EXPECT_TRUE(Same(list[2].run, {8, 500, 252, 568}));

  // In the strip a chip slides and its underline stretches over its members.
  offsets["group:g1"] = RowOffset{-120, 0, 40, 0};
  std::vector<SidebarGroupHeader> strip = {
      Group("g1", {300, 6, 360, 38}, {300, 36, 600, 38}),
  };
  OffsetGroupBoxes(&strip, true, lookup);
  EXPECT_TRUE(Same(strip[0].headerRect, {180, 6, 240, 38}));
  // Left is 300 - 120 = 180, and right is 600 - 120 + 40 = 520.
  EXPECT_TRUE(Same(strip[0].run, {180, 36, 520, 38}));
}

TEST(SidebarDragViewTest, TheDropLineStandsBeforeTheGapOrAfterTheLastItem) {
  const std::vector<RECT> pips = {{10, 4, 30, 24}, {40, 4, 60, 24}, {70, 4, 90, 24}};
  struct Case {
    int gap;
    RECT line;
  } cases[] = {
      {0, {8, 4, 10, 24}},
      {2, {68, 4, 70, 24}},
      {3, {90, 4, 92, 24}},
      {9, {90, 4, 92, 24}},
      {-1, {}},
  };
  // Gap 2 puts the 2 px line against the left edge of the third pip, 68 to 70. Gaps 3 and 9 both
  // land after the last pip, and -1 gives an empty rectangle.
  for (const Case& c : cases) EXPECT_TRUE(Same(DropLineRect(pips, c.gap, 2), c.line)) << c.gap;
  EXPECT_TRUE(Same(DropLineRect({}, 0, 2), RECT{}));
}

}  // namespace
}  // namespace ixo_client
