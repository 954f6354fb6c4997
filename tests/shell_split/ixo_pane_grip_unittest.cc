/*
 * Checks dragging a split pane by its grip, from the grip's pixels to the move that reaches the
 * sidebar. The first tests call the plain functions: PaneDragTrack turns pointer positions into a
 * started flag, a target slot and a tear-out flag, and PaneDragMove turns that state into a move.
 * The fixture tests then run real grip windows against a fake host through Show, Begin, Move and
 * End and read the moves the host recorded. The last two follow a pane handed to the sidebar's own
 * tab drag, which goes on by timer ticks after the grip's drag has ended.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ixo_pane_grip.h"
#include "ixo_split_chip.h"
#include "ixo_split_fixture.h"

namespace ixo_client {
namespace {

// At 96 dpi the capsule is 40 x 5 around the centre (36, 9), far smaller than the 72 x 18 grip.
// Pixel (35, 6) has its middle 2.5 above the centre line, right on the edge: coverage 0.5 x
// outline 0.3 x 255 = 38, or 0x26, with black as the colour.
TEST(PaneGripPixelsTest, WhitePillWithAThinOutlineAndNoClearPixel) {
  const int w = 72, h = 18;
  const std::vector<uint32_t> px = PaneGripPixels(w, h, 96);
  ASSERT_EQ(px.size(), size_t(w * h));
  // Inside the capsule: white at 90 % (a = round(0.9 x 255)).
  EXPECT_EQ(px[9 * w + 35], 0xE6E6E6E6u);
  // On the capsule's edge: half covered, all outline (30 %), no white.
  EXPECT_EQ(px[6 * w + 35], 0x26000000u);
  // Far outside: alpha 1 so the whole rectangle stays hit-testable.
  EXPECT_EQ(px[0], 0x01000000u);
  EXPECT_EQ(px[17 * w + 71], 0x01000000u);
  // The formula, pixel by pixel.
  const double L = 40, r = 2.5, m = 1;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Distance to the capsule's inner segment, which reaches L / 2 - r = 17.5 to each side of
      // the centre. Along the straight part dx is 0; beyond it the distance to the end point forms
      // the round cap.
      const double dx = std::max(0.0, std::fabs(x + 0.5 - w / 2.0) - (L / 2 - r));
      const double dy = y + 0.5 - h / 2.0;
      const double d = std::sqrt(dx * dx + dy * dy);
      // Coverage fades over one pixel across the edge: 1 at d = 2, 0.5 at d = 2.5, 0 at d = 3.
      const double c = std::clamp(0.5 - (d - r), 0.0, 1.0);
      // The outline's share rises from 0 at d = 1 to 1 at d = 2, so white fades into the outline
      // inside the capsule.
      const double o = std::clamp(d - r + m + 0.5, 0.0, 1.0);
      const double white = (1 - o) * 0.9, p = o * 0.3 + white;
      const int a = std::max(1, int(std::lround(c * p * 255)));
      ASSERT_EQ(px[y * w + x] >> 24, uint32_t(a)) << x << "," << y;
      // Colours are premultiplied, so a channel must not exceed its pixel's alpha.
      ASSERT_LE(px[y * w + x] & 0xFF, uint32_t(a));
    }
  }
  // Narrow panes shrink the capsule to the grip.
  const std::vector<uint32_t> narrow = PaneGripPixels(30, 18, 96);
  // At a width of 30 the 40 long capsule no longer fits, yet its middle must still be full white.
  EXPECT_EQ(narrow[9 * 30 + 15] >> 24, 0xE6u);
}

TEST(PaneDragTrackTest, StartsOnlyPastFourPixels) {
  struct Case {
    POINT to;
    bool started;
  };
  // Each axis is measured by itself: (103, 103) is about 4.2 away in a straight line but only 3 on
  // either axis, so it does not start. Exactly 4 on one axis does.
  const Case cases[] = {{{103, 103}, false}, {{97, 100}, false}, {{104, 100}, true},
                        {{100, 96}, true}};
  for (const Case& c : cases) {
    PaneDragState s;
    s.pressPoint = {100, 100};
    EXPECT_EQ(PaneDragTrack(&s, c.to, {}, 96), c.started) << c.to.x << "," << c.to.y;
    EXPECT_EQ(s.started, c.started);
  }
}

TEST(PaneDragTrackTest, TargetSlotAndTearOutAlongTheSplitAxis) {
  // Three panes side by side, 200 x 300 each.
  const std::vector<RECT> panes = {{0, 0, 200, 300}, {200, 0, 400, 300}, {400, 0, 600, 300}};
  PaneDragState s;
  s.pressPoint = {100, 50};
  s.paneRect = panes[0];
  s.fromIndex = s.targetIndex = 0;
  // The press was at y 50 and the panes are 300 high, so tear-out begins 100 away from it: y 149
  // is 99 off and stays, y 150 leaves.
  ASSERT_TRUE(PaneDragTrack(&s, {500, 60}, panes, 96));
  EXPECT_EQ(s.targetIndex, 2);
  EXPECT_FALSE(s.tearOut);
  // A third of the height (100) off the axis tears it out.
  PaneDragTrack(&s, {500, 149}, panes, 96);
  EXPECT_FALSE(s.tearOut);
  PaneDragTrack(&s, {500, 150}, panes, 96);
  EXPECT_TRUE(s.tearOut);
  // Outside the panes grown by 40: always torn out; left of all: slot 0.
  PaneDragTrack(&s, {-30, 55}, panes, 96);
  // The tear-out flag went back to false: it is worked out anew on each call, so a pane can be
  // dragged back in. At x -30 the pointer is still within the 40 of slack.
  EXPECT_FALSE(s.tearOut);
  EXPECT_EQ(s.targetIndex, 0);
  PaneDragTrack(&s, {-41, 55}, panes, 96);
  EXPECT_TRUE(s.tearOut);
  // Tall panes cap the tear-out distance at 120.
  const std::vector<RECT> tall = {{0, 0, 200, 900}, {200, 0, 400, 900}};
  // A third of 900 would be 300, so the cap of 120 decides: from a press at y 100, y 219 is 119
  // off and y 220 is 120.
  PaneDragState t;
  t.pressPoint = {100, 100};
  t.paneRect = tall[0];
  PaneDragTrack(&t, {300, 219}, tall, 96);
  EXPECT_FALSE(t.tearOut);
  PaneDragTrack(&t, {300, 220}, tall, 96);
  EXPECT_TRUE(t.tearOut);
  // Stacked: the axis is vertical, tear-out horizontal.
  const std::vector<RECT> stacked = {{0, 0, 600, 200}, {0, 200, 600, 400}};
  PaneDragState v;
  v.stacked = true;
  v.pressPoint = {300, 100};
  v.paneRect = stacked[0];
  // The 10 sideways is now the off-axis distance. A third of the width is 200, so the cap of 120
  // applies here too.
  PaneDragTrack(&v, {310, 300}, stacked, 96);
  EXPECT_EQ(v.targetIndex, 1);
  EXPECT_FALSE(v.tearOut);
  PaneDragTrack(&v, {300 + 120, 300}, stacked, 96);
  EXPECT_TRUE(v.tearOut);
}

TEST(PaneDragTrackTest, TheThresholdSlackAndCapAreLengthsAtTheWindowsDpi) {
  struct Start {
    int dpi;
    POINT to;
    bool started;
  };
  // The 4 pixels at 96 dpi become 6 at 144 and 8 at 192, so a move of 5 starts the first drag but
  // not the second.
  const Start starts[] = {{96, {105, 100}, true},  {144, {105, 100}, false},
                          {144, {106, 100}, true}, {192, {100, 107}, false},
                          {192, {100, 108}, true}};
  for (const Start& c : starts) {
    PaneDragState s;
    s.pressPoint = {100, 100};
    EXPECT_EQ(PaneDragTrack(&s, c.to, {}, c.dpi), c.started)
        << c.dpi << " dpi to " << c.to.x << "," << c.to.y;
  }
  // Tall panes: a third of the height (300) is above every cap.
  const std::vector<RECT> tall = {{0, 0, 200, 900}, {200, 0, 400, 900}};
  struct Tear {
    int dpi;
    POINT to;
    bool tearOut;
  };
  // Points at y 105 are 5 off the axis, so the slack around the panes alone decides: 40, 60 or 80
  // by dpi. Points at x 300 lie inside the second pane and test the cap: 120, 180 or 240 from the
  // press at y 100.
  const Tear tears[] = {
      {96, {-41, 105}, true},  {144, {-41, 105}, false}, {144, {-61, 105}, true},
      {192, {-79, 105}, false}, {192, {-81, 105}, true},  {96, {300, 220}, true},
      {144, {300, 220}, false}, {144, {300, 279}, false}, {144, {300, 280}, true},
      {192, {300, 339}, false}, {192, {300, 340}, true}};
  for (const Tear& c : tears) {
    // A fresh state for each case, since started and tearOut from an earlier one would hide a
    // wrong threshold.
    PaneDragState s;
    s.pressPoint = {100, 100};
    s.paneRect = tall[0];
    ASSERT_TRUE(PaneDragTrack(&s, c.to, tall, c.dpi));
    EXPECT_EQ(s.tearOut, c.tearOut) << c.dpi << " dpi to " << c.to.x << "," << c.to.y;
  }
}

TEST(PaneDragMoveTest, TwoPanesSwapOthersMove) {
  SplitRow two;
  two.key = {SidebarItemKind::kSplit, "s"};
  two.split = true;
  two.panes = {{11}, {12}};
  PaneDragState s;
  s.tab = 11;
  s.fromIndex = 0;
  s.targetIndex = 1;
  // With two panes the only possible reorder is a swap, so the move is a reversal and not a
  // from/to pair.
  auto swap = PaneDragMove(s, two);
  ASSERT_TRUE(swap.has_value());
  EXPECT_EQ(swap->kind, SidebarMoveKind::kReversePanes);
  EXPECT_TRUE(swap->dragFlag);

  SplitRow three = two;
  three.panes = {{11}, {12}, {13}};
  s.targetIndex = 2;
  auto move = PaneDragMove(s, three);
  ASSERT_TRUE(move.has_value());
  EXPECT_EQ(move->kind, SidebarMoveKind::kMovePane);
  EXPECT_EQ(move->from, 0);
  EXPECT_EQ(move->to, 2);
  EXPECT_TRUE(move->dragFlag);

  // Dropping a pane on its own slot yields no move.
  s.targetIndex = 0;
  EXPECT_FALSE(PaneDragMove(s, three).has_value());
  s.targetIndex = 2;
  // A torn-out pane is no reorder even with a valid target slot. The grip's End sends an unsplit
  // or a removal for it, as the tear-out test below shows.
  s.tearOut = true;
  EXPECT_FALSE(PaneDragMove(s, three).has_value());
}

// The chip and the grip are told about each other because each has to react to where the other one
// is. Both are built on host_, which is declared first and so is destroyed last.
class PaneGripTest : public ::testing::Test {
 protected:
  void SetUp() override {
    chip_.set_grip(&grip_);
    grip_.set_chip(&chip_);
  }
  // Shows the grip on a pane and presses it at the pane's top centre.
  POINT Press(int paneIndex) {
    const RECT& r = host_.panes[paneIndex].rect;
    grip_.Show(host_.panes[paneIndex].tab, r);
    // 5 below the pane's top lies within the 18 high grip.
    const POINT press = host_.Screen((r.left + r.right) / 2, r.top + 5);
    grip_.Begin(press);
    return press;
  }
  FakeSplitHost host_;
  IxoSplitChip chip_{host_};
  IxoPaneGrip grip_{host_};
};

TEST_F(PaneGripTest, GripSitsCentredOnThePaneTop) {
  host_.SetSplit(2, 0);
  const RECT& r = host_.panes[1].rect;
  grip_.Show(host_.panes[1].tab, r);
  ASSERT_NE(grip_.window(), nullptr);
  RECT w{};
  GetWindowRect(grip_.window(), &w);
  EXPECT_EQ(w.right - w.left, 72);
  EXPECT_EQ(w.bottom - w.top, 18);
  // Centred by its left edge: in a pane from 0 to 400 the grip would start at (400 - 72) / 2 =
  // 164.
  const POINT top = host_.Screen((r.left + r.right - 72) / 2, r.top);
  EXPECT_EQ(w.left, top.x);
  EXPECT_EQ(w.top, top.y);
  EXPECT_EQ(grip_.tab(), host_.panes[1].tab);
}

// The grip shows over a pane's top strip only where the pointer is on the
// shell window or the grip: over the split chip there it goes.
TEST_F(PaneGripTest, GripShowsOverThePaneTopButNotOverTheChip) {
  // The second pane is active, so the chip may show on the first one, where the grip is tried.
  host_.SetSplit(2, 1);
  const RECT& pane = host_.panes[0].rect;
  chip_.Show(host_.panes[0].tab, pane);
  ASSERT_NE(chip_.window(), nullptr);
  ASSERT_TRUE(IsWindowVisible(chip_.window()));
  RECT chip{};
  GetWindowRect(chip_.window(), &chip);
  const struct {
    const char* name;
    POINT at;
    int tab;
  } cases[] = {
      {"pane top", host_.Screen(pane.left + 20, pane.top + 30), host_.panes[0].tab},
      {"on the chip", POINT{chip.right - 4, chip.bottom - 4}, 0},
      {"pane top again", host_.Screen(pane.left + 20, pane.top + 30), host_.panes[0].tab},
  };
  for (const auto& c : cases) {
    grip_.Update(host_.panes, c.at);
    EXPECT_EQ(grip_.tab(), c.tab) << c.name;
    // Hiding keeps the window: over the chip tab() drops to 0 and the window turns invisible, but
    // it still exists for the next Show.
    ASSERT_NE(grip_.window(), nullptr) << c.name;
    EXPECT_EQ(IsWindowVisible(grip_.window()) != FALSE, c.tab != 0) << c.name;
  }
}

TEST_F(PaneGripTest, PressAndReleaseWithoutFourPixelsChangesNothing) {
  host_.SetSplit(2, 0);
  const POINT press = Press(0);
  ASSERT_TRUE(grip_.dragging());
  // 3 on both axes stays below the threshold, so this remains a click. End still has to finish the
  // press and take the grip away.
  grip_.Move(POINT{press.x + 3, press.y - 3}, false);
  EXPECT_FALSE(grip_.drag().started);
  grip_.End(true);
  EXPECT_FALSE(grip_.dragging());
  EXPECT_TRUE(host_.moves.empty());
  EXPECT_EQ(grip_.tab(), 0);
}

TEST_F(PaneGripTest, TwoPanesSwapAndTheIndicatorCoversTheTarget) {
  host_.SetSplit(2, 1);
  Press(0);
  const RECT target = host_.panes[1].rect;
  // One Move both passes the threshold and picks the target; no separate starting step is needed.
  grip_.Move(host_.Screen(target.left + 100, target.top + 60), false);
  EXPECT_TRUE(grip_.drag().started);
  EXPECT_EQ(grip_.drag().targetIndex, 1);
  // The label follows on top of the windows, not above every other program.
  ASSERT_NE(grip_.label(), nullptr);
  EXPECT_TRUE(IsWindowVisible(grip_.label()));
  EXPECT_EQ(GetWindowLongPtrW(grip_.label(), GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  ASSERT_NE(grip_.indicator(), nullptr);
  EXPECT_TRUE(IsWindowVisible(grip_.indicator()));
  RECT shown{};
  GetWindowRect(grip_.indicator(), &shown);
  const POINT origin = host_.Screen(target.left, target.top);
  EXPECT_EQ(shown.left, origin.x);
  EXPECT_EQ(shown.top, origin.y);
  grip_.End(true);
  ASSERT_EQ(host_.moves.size(), 1u);
  EXPECT_EQ(host_.moves[0].kind, SidebarMoveKind::kReversePanes);
  EXPECT_TRUE(host_.moves[0].dragFlag);
  EXPECT_FALSE(IsWindowVisible(grip_.indicator()));
}

TEST_F(PaneGripTest, ThreePanesMoveFirstToThird) {
  host_.SetSplit(3, 1);
  Press(0);
  grip_.Move(host_.Screen(host_.panes[2].rect.left + 20, 100), false);
  EXPECT_EQ(grip_.drag().targetIndex, 2);
  // Each Move picks the target again. Back over its own slot the pane has nowhere to go, so the
  // indicator hides, and only the position at End counts.
  grip_.Move(host_.Screen(host_.panes[0].rect.left + 20, 100), false);
  EXPECT_FALSE(IsWindowVisible(grip_.indicator()));  // over its own slot
  grip_.Move(host_.Screen(host_.panes[2].rect.left + 20, 100), false);
  grip_.End(true);
  ASSERT_EQ(host_.moves.size(), 1u);
  EXPECT_EQ(host_.moves[0].kind, SidebarMoveKind::kMovePane);
  EXPECT_EQ(host_.moves[0].from, 0);
  EXPECT_EQ(host_.moves[0].to, 2);
}

TEST_F(PaneGripTest, TearOutUnsplitsTwoPanesAndRemovesFromThree) {
  host_.SetSplit(2, 1);
  POINT press = Press(0);
  // Of 185 and the 120 cap at 96 dpi the smaller one applies, so the 200 here and the 130 further
  // down are both enough.
  grip_.Move(POINT{press.x, press.y + 200}, false);  // a third of 556 is 185
  EXPECT_TRUE(grip_.drag().tearOut);
  grip_.End(true);
  ASSERT_EQ(host_.moves.size(), 1u);
  EXPECT_EQ(host_.moves[0].kind, SidebarMoveKind::kUnsplit);

  // The active pane of three: its neighbour is activated first.
  host_.moves.clear();
  host_.SetSplit(3, 2);
  press = Press(2);
  grip_.Move(POINT{press.x, press.y + 130}, false);
  grip_.End(true);
  // The active pane is about to leave, so another pane has to take over activation; a pane that is
  // not active needs no such step.
  ASSERT_EQ(host_.activated.size(), 1u);
  EXPECT_EQ(host_.activated[0].second, host_.panes[1].tab);  // the last one: previous
  ASSERT_EQ(host_.moves.size(), 1u);
  EXPECT_EQ(host_.moves[0].kind, SidebarMoveKind::kRemovePane);
  EXPECT_EQ(host_.moves[0].from, 2);
}

TEST_F(PaneGripTest, EscapeCancels) {
  host_.SetSplit(2, 1);
  Press(0);
  grip_.Move(host_.Screen(host_.panes[1].rect.left + 50, 100), false);
  // Escape ends the drag inside Move. The End that follows with the button release must then find
  // nothing to commit.
  grip_.Move(host_.Screen(host_.panes[1].rect.left + 60, 100), /*escapeHeld=*/true);
  EXPECT_FALSE(grip_.dragging());
  grip_.End(true);
  EXPECT_TRUE(host_.moves.empty());
}

TEST_F(PaneGripTest, BoundPaneShowsNoGripAndCannotDrag) {
  host_.SetSplit(2, 0);
  // Tab 12 is bound but pane 0 with tab 11 is pressed: one bound pane locks the whole split, since
  // any reorder would shift it too.
  host_.bound = {12};
  EXPECT_FALSE(grip_.CanDragPanes(host_.panes));
  Press(0);
  EXPECT_FALSE(grip_.dragging());
}

TEST_F(PaneGripTest, PaneDragsRefuseWhileAnAgentDrivesTheWindow) {
  host_.SetSplit(2, 1);
  host_.agentDriven = true;
  Press(0);
  EXPECT_FALSE(grip_.dragging());
  // Begin has refused, so the Move and End that still arrive must do nothing.
  grip_.Move(host_.Screen(host_.panes[1].rect.left + 100, 100), false);
  grip_.End(true);
  EXPECT_TRUE(host_.moves.empty());
}

// The sidebar row of a tab that is in no split, at (8, 200)-(232, 236).
SplitRow AloneRow(int tab) {
  SplitRow row;
  row.key = SidebarItemKey::Tab(tab);
  row.panes.push_back({tab, L"https://www.site0.example/a", L"Site 0", {}, 0, 0});
  // The middle of this row is ((8 + 232) / 2, (200 + 236) / 2) = (120, 218), the press point the
  // hand-off test expects.
  row.rect = RECT{8, 200, 232, 236};
  return row;
}

// Dragged over the sidebar, the pane leaves its split and timer 1447 waits
// for the sidebar to list it alone; then the sidebar's own tab drag takes
// over at that row, moved to the pointer (and past its threshold).
TEST_F(PaneGripTest, DragOntoTheSidebarHandsThePaneToTheSidebarsTabDrag) {
  host_.SetSplit(2, 1);
  const POINT press = Press(0);
  grip_.Move(POINT{press.x + 10, press.y + 10}, false);
  ASSERT_TRUE(grip_.drag().started);
  // Reaching the sidebar ends the pane drag within this Move, without End, and sends the unsplit
  // at once.
  grip_.Move(host_.Screen(120, 300), false);
  EXPECT_FALSE(grip_.dragging());
  EXPECT_EQ(grip_.handoff_tab(), 11);
  ASSERT_EQ(host_.moves.size(), 1u);
  EXPECT_EQ(host_.moves[0].kind, SidebarMoveKind::kUnsplit);
  MSG timer{};
  const uint64_t end = GetTickCount64() + 1000;
  // Windows produces WM_TIMER only when it is due and the queue is asked, so the loop polls for up
  // to a second.
  while (!PeekMessageW(&timer, host_.shell, WM_TIMER, WM_TIMER, PM_REMOVE) &&
         GetTickCount64() < end) {
    Sleep(10);
  }
  EXPECT_EQ(timer.wParam, kTimerSidebarHandoff);

  // Still listed as a split: the hand-off waits.
  const uint64_t now = GetTickCount64();
  const POINT cursor{130, 310};
  // True asks for further ticks, false says the hand-off is over. The time is passed in, so the
  // test needs no waiting.
  EXPECT_TRUE(grip_.HandoffTick(now + 30, true, cursor));
  EXPECT_TRUE(host_.dragKeys.empty());
  host_.rows.push_back(AloneRow(11));
  EXPECT_FALSE(grip_.HandoffTick(now + 60, true, cursor));
  EXPECT_EQ(grip_.handoff_tab(), 0);
  ASSERT_EQ(host_.dragKeys.size(), 1u);
  EXPECT_EQ(host_.dragKeys[0], SidebarItemKey::Tab(11));
  EXPECT_EQ(host_.dragPresses[0].x, 120);
  EXPECT_EQ(host_.dragPresses[0].y, 218);
  // Well beyond the system's drag threshold: with an SM_CXDRAG of 4, past.x is 130 + 16 = 146.
  const POINT past{cursor.x + 4 * GetSystemMetrics(SM_CXDRAG),
                   cursor.y + 4 * GetSystemMetrics(SM_CYDRAG)};
  // To the pointer, past the threshold so that the sidebar drag really starts, and back to the
  // pointer so that the tab ends up under it.
  ASSERT_EQ(host_.dragMoves.size(), 3u);
  EXPECT_EQ(host_.dragMoves[0].x, cursor.x);
  EXPECT_EQ(host_.dragMoves[1].x, past.x);
  EXPECT_EQ(host_.dragMoves[1].y, past.y);
  EXPECT_EQ(host_.dragMoves[2].y, cursor.y);
}

// The hand-off gives up once the button is up, after 1.5 s, or when a
// sidebar drag already runs.
TEST_F(PaneGripTest, SidebarHandOffGivesUp) {
  const struct {
    const char* what;
    bool leftDown;
    uint64_t after;
    bool dragExists;
  } cases[] = {{"button released", false, 30, false},
               {"too late", true, kSidebarHandoffMs + 1, false},
               {"a sidebar drag runs", true, 30, true}};
  for (const auto& c : cases) {
    host_.SetSplit(2, 1);
    host_.dragExists = c.dragExists;
    host_.dragKeys.clear();
    const uint64_t now = GetTickCount64();
    grip_.HandToSidebar(11, now);
    ASSERT_EQ(grip_.handoff_tab(), 11) << c.what;
    // The row is already listed alone, so a hand-off could succeed; only the case's own condition
    // can stop it.
    host_.rows = {AloneRow(11)};
    EXPECT_FALSE(grip_.HandoffTick(now + c.after, c.leftDown, POINT{130, 310})) << c.what;
    EXPECT_EQ(grip_.handoff_tab(), 0) << c.what;
    EXPECT_TRUE(host_.dragKeys.empty()) << c.what;
  }
}

}  // namespace
}  // namespace ixo_client
