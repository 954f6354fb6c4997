/*
 * Checks when the floating sidebar comes out at the shell's left edge and when it goes back, first
 * as bare timing rules and then with a real window. The rule tests hand made-up clock values and
 * pointer samples to Tick, so they need no window and no waiting. The window tests build a shell
 * and a panel for each test, move the real pointer, and pump messages so that the panel can react.
 * FloatingHost gives the panel fixed measures and records what it reports back.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ixo_floating_sidebar.h"
#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_real_pointer.h"

namespace ixo_client {
namespace {

using Rules = FloatingRevealRules;

Rules::Sample Parked(bool inZone) {
  Rules::Sample s;
  s.inZone = inZone;
  return s;
}

// A sample with the panel out. The flags differ in reach: inPanel marks the panel as entered,
// inGrace counts only after that, and held keeps the panel out wherever the pointer is.
Rules::Sample Revealed(bool inZone, bool inPanel, bool inGrace = false, bool held = false) {
  Rules::Sample s;
  s.revealed = true;
  s.inZone = inZone;
  s.inPanel = inPanel;
  s.inGrace = inGrace;
  s.held = held;
  return s;
}

// The count starts at the first tick inside the zone, so 1000 to 1150 makes the 150 ms rest. In
// the second run the tick at 1120 is outside, the count starts anew at 1150, and the reveal moves
// to 1300.
TEST(FloatingRevealRulesTest, RevealsAfterRestingAndRestartsWhenLeft) {
  Rules rules;
  uint64_t now = 1000;
  EXPECT_EQ(rules.Tick(now, Parked(true)), Rules::Action::kNone);
  EXPECT_EQ(rules.Tick(now + 120, Parked(true)), Rules::Action::kNone);
  EXPECT_EQ(rules.Tick(now + 150, Parked(true)), Rules::Action::kReveal);
  // Leaving the zone restarts the count.
  Rules again;
  again.Tick(now, Parked(true));
  again.Tick(now + 120, Parked(false));
  EXPECT_EQ(again.Tick(now + 150, Parked(true)), Rules::Action::kNone);
  EXPECT_EQ(again.Tick(now + 299, Parked(true)), Rules::Action::kNone);
  EXPECT_EQ(again.Tick(now + 300, Parked(true)), Rules::Action::kReveal);
}

// Two limits must both have passed before a hide: 500 ms since NoteRevealed and 150 ms since the
// pointer went away. At 1499 the pointer has been seen outside for 469 ms, but only 499 ms have
// passed since the reveal, so the panel stays one more millisecond.
TEST(FloatingRevealRulesTest, StaysHalfASecondAndKeepsTheGraceMargin) {
  Rules rules;
  rules.NoteRevealed(1000);
  // A flick: the pointer left at once.
  EXPECT_EQ(rules.Tick(1030, Revealed(false, false)), Rules::Action::kNone);
  EXPECT_EQ(rules.Tick(1200, Revealed(false, false)), Rules::Action::kNone);
  EXPECT_EQ(rules.Tick(1499, Revealed(false, false)), Rules::Action::kNone);
  EXPECT_EQ(rules.Tick(1500, Revealed(false, false)), Rules::Action::kHide);

  // The grace margin counts only after the pointer was inside the panel.
  Rules grace;
  grace.NoteRevealed(1000);
  grace.Tick(1600, Revealed(false, false, true));
  EXPECT_EQ(grace.Tick(1800, Revealed(false, false, true)), Rules::Action::kHide);
  // A second reveal on the same object begins a new stay; one tick with inPanel set is enough to
  // turn the margin on.
  grace.NoteRevealed(2000);
  grace.Tick(2030, Revealed(true, true));
  EXPECT_TRUE(grace.entered());
  EXPECT_EQ(grace.Tick(2600, Revealed(false, false, true)), Rules::Action::kNone);
  EXPECT_EQ(grace.Tick(3000, Revealed(false, false, true)), Rules::Action::kNone);
  // A drag or a menu holds it too.
  EXPECT_EQ(grace.Tick(3100, Revealed(false, false, false, true)), Rules::Action::kNone);
  EXPECT_EQ(grace.Tick(3400, Revealed(false, false, false, true)), Rules::Action::kNone);
  // The hold ended between two ticks, so the leave count starts at this one, 3500, and not when
  // the pointer was last inside; 150 ms later, at 3650, the panel hides.
  EXPECT_EQ(grace.Tick(3500, Revealed(false, false)), Rules::Action::kNone);
  EXPECT_EQ(grace.Tick(3650, Revealed(false, false)), Rules::Action::kHide);
}

LRESULT CALLBACK ShellProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT r{};
    GetClientRect(hwnd, &r);
    HBRUSH page = CreateSolidBrush(RGB(235, 238, 244));
    FillRect(dc, &r, page);
    DeleteObject(page);
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

class FloatingHost final : public IxoFloatingSidebar::Host {
 public:
  HWND ShellWindow() override { return shell; }
  int Dpi() override { return 96; }
  int SidebarWidthDip() override { return 240; }
  int TopInset() override { return 44; }
  void PaintImage(HDC dc, const RECT& client) override {
    HBRUSH brush = CreateSolidBrush(RGB(60, 70, 110));
    FillRect(dc, &client, brush);
    DeleteObject(brush);
    ++paints;
  }
  bool HoldsRevealed() override { return held; }
  void CloseSidebarPopups() override { ++popupsClosed; }
  void OnPanelDismissed() override {}
  void OnPanelMouseMove(POINT) override { ++moves; }
  void OnPanelButtonDown(POINT, bool, WPARAM) override {}
  void OnPanelMouseLeave() override {}
  void OnPanelWheel(POINT, int delta, bool, WPARAM) override { wheel += delta; }
  void OnPanelSideButton(bool forward) override { sideButtons.push_back(forward); }
  void OnPanelRightClick(POINT client) override { rightClicks.push_back(client); }

  HWND shell = nullptr;
  bool held = false;
  int paints = 0;
  int popupsClosed = 0;
  int moves = 0;
  int wheel = 0;
  std::vector<bool> sideButtons;
  std::vector<POINT> rightClicks;
};

class FloatingSidebarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSW wc{};
    wc.lpfnWndProc = ShellProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = L"IxoFloatingTestShell";
    // Runs before each test, but the class stays registered for the process. Later calls fail and
    // the first registration goes on serving, so the result is not checked.
    RegisterClassW(&wc);
    host_.shell = CreateWindowExW(0, L"IxoFloatingTestShell", L"shell", WS_POPUP | WS_VISIBLE,
                                  200, 100, 900, 600, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(host_.shell, nullptr);
    SetForegroundWindow(host_.shell);
    panel_ = std::make_unique<IxoFloatingSidebar>(host_);
    // Puts the pointer over the page before the panel exists, so a pointer left at the edge by an
    // earlier test cannot start a reveal.
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove 700 400"));
    ASSERT_TRUE(panel_->Create());
  }
  void TearDown() override {
    // The panel goes first, while the shell window and the host it calls back into still exist.
    panel_.reset();
    DestroyWindow(host_.shell);
  }
  bool Shown() {
    return panel_->revealed() && !panel_->sliding() && IsWindowVisible(panel_->window());
  }

  FloatingHost host_;
  std::unique_ptr<IxoFloatingSidebar> panel_;
};

// The panel slides in after the pointer rests at the left edge, keeps within
// the grace margin once entered, and leaves after the pointer moved over the page.
TEST_F(FloatingSidebarTest, RealPointerRevealsAndHidesThePanel) {
  EXPECT_FALSE(IsWindowVisible(panel_->window()));
  const RECT parked = panel_->PanelRect(false);
  EXPECT_EQ(parked.right, 200);

  ASSERT_TRUE(MovePointer(203, 400));
  const uint64_t rest = PumpUntil([&] { return panel_->revealed(); }, 1000);
  EXPECT_TRUE(panel_->revealed());
  // The pointer may have reached the edge before PumpUntil took its start time, so a little less
  // than the full rest is allowed.
  EXPECT_GE(rest, FloatingRevealRules::kRevealRestMs - 10);
  EXPECT_LT(rest, 600u);
  PumpUntil([&] { return Shown(); }, 1000);
  RECT at{};
  GetWindowRect(panel_->window(), &at);
  // The shell's left edge at 200 plus a gap of 8; adding the sidebar width of 240 gives 448.
  EXPECT_EQ(at.left, 208);
  EXPECT_EQ(at.right, 448);
  EXPECT_EQ(at.top, 100 + 44 + 8);

  // Into the panel, then out of the shell window within the grace margin.
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove 300 400"));
  EXPECT_GT(host_.moves, 0);
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove 100 400"));
  // The panel's own timers would have let it go by now.
  ixo_test::PumpMessagesFor(
      static_cast<int>(FloatingRevealRules::kMinimumShownMs + FloatingRevealRules::kLeaveMs));
  EXPECT_TRUE(panel_->revealed());

  // Over the page: gone 150 ms later. The pointer cannot have left before
  // the move was asked for, so the wait counts from there.
  const uint64_t asked = GetTickCount64();
  ASSERT_TRUE(MovePointer(800, 400));
  PumpUntil([&] { return !panel_->revealed(); }, 1500);
  EXPECT_FALSE(panel_->revealed());
  EXPECT_GE(GetTickCount64() - asked, FloatingRevealRules::kLeaveMs);
  PumpUntil([&] { return !IsWindowVisible(panel_->window()); }, 1000);
  EXPECT_FALSE(IsWindowVisible(panel_->window()));
  EXPECT_GE(host_.popupsClosed, 1);
}

TEST_F(FloatingSidebarTest, AFlickKeepsThePanelHalfASecond) {
  ASSERT_TRUE(MovePointer(202, 300));
  PumpUntil([&] { return panel_->revealed(); }, 1000);
  ASSERT_TRUE(panel_->revealed());
  // Read after the wait has returned, so a little later than the reveal itself; the check below
  // allows 20 ms for that.
  const uint64_t revealed_at = GetTickCount64();
  ASSERT_TRUE(MovePointer(800, 300));
  PumpUntil([&] { return !panel_->revealed(); }, 2000);
  EXPECT_GE(GetTickCount64() - revealed_at, FloatingRevealRules::kMinimumShownMs - 20);
}

TEST_F(FloatingSidebarTest, DismissAndHoldKeepTheirPromises) {
  EXPECT_FALSE(panel_->Dismiss());
  panel_->SetRevealed(true, false);
  EXPECT_TRUE(Shown());
  host_.held = true;
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove 800 300"));
  // The panel's own timers would have let it go by now.
  ixo_test::PumpMessagesFor(
      static_cast<int>(FloatingRevealRules::kMinimumShownMs + FloatingRevealRules::kLeaveMs));
  EXPECT_TRUE(panel_->revealed());
  // A wheel notch over the revealed panel reaches the sidebar.
  ASSERT_TRUE(MovePointer(300, 400));
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"click 5"));
  EXPECT_LT(host_.wheel, 0);
  // The side buttons over it switch Spaces: forward, then back.
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"click 9"));
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"click 8"));
  EXPECT_EQ(host_.sideButtons, (std::vector<bool>{true, false}));
  // A right click over it reaches the shell at the panel's client point.
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"click 3"));
  ASSERT_EQ(host_.rightClicks.size(), 1u);
  POINT expected{300, 400};
  ScreenToClient(panel_->window(), &expected);
  EXPECT_EQ(host_.rightClicks[0].x, expected.x);
  EXPECT_EQ(host_.rightClicks[0].y, expected.y);
  // The host still holds the panel here. A hold stops the timed hide, not an explicit Dismiss,
  // which returns true because there was a panel to put away.
  EXPECT_TRUE(panel_->Dismiss());
  EXPECT_FALSE(panel_->revealed());
}

}  // namespace
}  // namespace ixo_client
