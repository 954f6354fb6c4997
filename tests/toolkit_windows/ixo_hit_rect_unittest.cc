#include "ixo_window.h"

#include "common/ixo_state_waits.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace ixo_client {
namespace {

HitRect Entry(RECT bounds, int id, bool enabled = true) {
  HitRect r;
  r.bounds = bounds;
  r.id = id;
  r.name = L"n";
  r.enabled = enabled;
  return r;
}

TEST(HitRectTest, LaterEnabledEntriesWinAndEdgesAreOutside) {
  const std::vector<HitRect> rects = {
      Entry({0, 0, 100, 100}, 1),
      Entry({50, 50, 150, 150}, 2),
      Entry({60, 60, 70, 70}, 3, /*enabled=*/false),
  };
  struct Case {
    int x, y, expected;
  } cases[] = {
      {10, 10, 0},    // Only the first.
      {55, 55, 1},    // Overlap: the later one.
      {65, 65, 1},    // Disabled entry on top lets the one below be hit.
      {99, 99, 1},
      {100, 10, -1},  // Right edge of the first is outside.
      {10, 100, -1},  // Bottom edge too.
      {149, 149, 1},
      {150, 150, -1},
      {-1, 0, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HitTestHitRects(rects, c.x, c.y), c.expected) << c.x << "," << c.y;
  }
}

TEST(HitRectTest, ClickPointAvoidsCoveredCentreAndFailsWhenFullyCovered) {
  std::vector<HitRect> rects = {
      Entry({0, 0, 100, 100}, 1),
      Entry({30, 30, 70, 70}, 2),  // Covers the centre of entry 0.
  };
  int x = -1, y = -1;
  ASSERT_TRUE(FindHitRectClickPoint(rects, 0, &x, &y));
  // The first grid point (row 1/10, column 1/10).
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 10);
  EXPECT_EQ(HitTestHitRects(rects, x, y), 0);
  ASSERT_TRUE(FindHitRectClickPoint(rects, 1, &x, &y));
  EXPECT_EQ(x, 50);
  EXPECT_EQ(y, 50);

  rects.push_back(Entry({0, 0, 100, 100}, 3));  // Covers all 26 points of entry 0.
  EXPECT_FALSE(FindHitRectClickPoint(rects, 0, &x, &y));
  EXPECT_FALSE(FindHitRectClickPoint(rects, 7, &x, &y));
  EXPECT_FALSE(FindHitRectClickPoint(rects, -1, &x, &y));
  rects.push_back(Entry({5, 5, 5, 20}, 4));  // Empty bounds.
  EXPECT_FALSE(FindHitRectClickPoint(rects, 3, &x, &y));
}

class HoverWindow : public IxoWindow {
 public:
  ~HoverWindow() override { Destroy(); }
  void Paint(HDC, const RECT&) override {}
  void OnHoverChanged(int n, int o) override { hovers.push_back({n, o}); }
  void OnLButtonDown(int hit, POINT) override {
    downs.push_back(hit);
    if (destroyOnDown) Destroy();
  }
  void OnLButtonUp(int hit, POINT) override { ups.push_back(hit); }
  std::vector<std::pair<int, int>> hovers;
  std::vector<int> downs;
  std::vector<int> ups;
  bool destroyOnDown = false;
};

class HoverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WindowClassSpec spec;
    spec.className = L"IxoHoverTestWindow";
    const RECT rect{100, 100, 300, 200};
    ASSERT_NE(window_.Create(spec, 0, WS_POPUP, rect, nullptr, L""), nullptr);
    ShowWindow(window_.Hwnd(), SW_SHOW);
    UpdateWindow(window_.Hwnd());
    window_.AddHitRect({0, 0, 50, 50}, 10, L"first", 1, false, true, false);
    window_.AddHitRect({50, 0, 100, 50}, 11, L"", 1, false, true, false);
    window_.AddHitRect({100, 0, 150, 50}, 12, L"off", 1, false, false, false);
  }
  void Move(int x, int y) { SendMessageW(window_.Hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(x, y)); }
  static RECT UpdateRect(HWND hwnd) {
    RECT r{};
    GetUpdateRect(hwnd, &r, FALSE);
    return r;
  }

  HoverWindow window_;
};

TEST_F(HoverTest, MovingInsideOneEntryNeitherInvalidatesNorReportsAgain) {
  Move(10, 10);
  ASSERT_EQ(window_.hovers.size(), 1u);
  EXPECT_EQ(window_.hovers[0], std::make_pair(0, -1));
  ValidateRect(window_.Hwnd(), nullptr);
  Move(20, 20);
  EXPECT_EQ(window_.hovers.size(), 1u);
  EXPECT_FALSE(GetUpdateRect(window_.Hwnd(), nullptr, FALSE));
}

TEST_F(HoverTest, MovingToTheNeighbourInvalidatesBothOnceAndReportsNewOld) {
  Move(10, 10);
  ValidateRect(window_.Hwnd(), nullptr);
  Move(60, 10);
  ASSERT_EQ(window_.hovers.size(), 2u);
  EXPECT_EQ(window_.hovers[1], std::make_pair(1, 0));
  const RECT dirty = UpdateRect(window_.Hwnd());
  EXPECT_EQ(dirty.left, 0);
  EXPECT_EQ(dirty.right, 100);
  EXPECT_EQ(dirty.bottom, 50);
}

TEST_F(HoverTest, ClearingDuringHoverReportsFromMinusOneOnTheNextMove) {
  Move(10, 10);
  window_.ClearHitRects();
  EXPECT_EQ(window_.hover_index(), -1);
  EXPECT_EQ(window_.hovers.size(), 1u);  // No report from the clear itself.
  EXPECT_EQ(window_.HitRectGeneration(), 1);
  window_.AddHitRect({0, 0, 50, 50}, 10, L"first", 1, false, true, false);
  Move(11, 11);
  ASSERT_EQ(window_.hovers.size(), 2u);
  EXPECT_EQ(window_.hovers[1], std::make_pair(0, -1));
}

TEST_F(HoverTest, MouseLeaveEndsTheHoverAndRepaintsTheOldEntry) {
  Move(60, 10);
  ValidateRect(window_.Hwnd(), nullptr);
  SendMessageW(window_.Hwnd(), WM_MOUSELEAVE, 0, 0);
  ASSERT_EQ(window_.hovers.size(), 2u);
  EXPECT_EQ(window_.hovers[1], std::make_pair(-1, 1));
  const RECT dirty = UpdateRect(window_.Hwnd());
  EXPECT_EQ(dirty.left, 50);
  EXPECT_EQ(dirty.right, 100);
}

TEST_F(HoverTest, InvokeSendsDownAndUpAtTheClickPointAndRefusesDisabled) {
  EXPECT_TRUE(window_.InvokeHitRect(1));
  ASSERT_EQ(window_.downs.size(), 1u);
  EXPECT_EQ(window_.downs[0], 1);
  ASSERT_EQ(window_.ups.size(), 1u);
  EXPECT_EQ(window_.ups[0], 1);
  EXPECT_FALSE(window_.InvokeHitRect(2));  // Disabled.
  EXPECT_FALSE(window_.InvokeHitRect(3));  // Outside the list.
  EXPECT_EQ(window_.downs.size(), 1u);
}

TEST_F(HoverTest, InvokeIsTrueWhenThePressDestroyedTheWindow) {
  window_.destroyOnDown = true;
  EXPECT_TRUE(window_.InvokeHitRect(0));
  EXPECT_EQ(window_.downs.size(), 1u);
  EXPECT_TRUE(window_.ups.empty());
  EXPECT_EQ(window_.Hwnd(), nullptr);
}

TEST_F(HoverTest, NamedEntryShowsTheTooltipOnlyWhileForegroundAndTeardownReleasesIt) {
  window_.SetTooltipsEnabled(true);
  SetForegroundWindow(window_.Hwnd());
  if (GetForegroundWindow() != window_.Hwnd()) GTEST_SKIP() << "no foreground (no desktop)";
  Move(10, 10);
  const UINT_PTR timer = window_.tooltip_timer_id();
  EXPECT_GE(timer, 1536u);
  // Fire the tooltip timer at once instead of waiting the double-click time.
  SendMessageW(window_.Hwnd(), WM_TIMER, timer, 0);
  HWND tip = TooltipWindowForTesting();
  ASSERT_NE(tip, nullptr);
  EXPECT_TRUE(IsWindowVisible(tip));
  EXPECT_EQ(TooltipOwnerForTesting(), &window_);
  wchar_t cls[32] = {};
  GetClassNameW(tip, cls, 32);
  EXPECT_STREQ(cls, L"IxoTooltip");
  // Its top-left sits 14 x 22 pixels from the cursor unless pushed inside the work area.
  RECT r{};
  GetWindowRect(tip, &r);
  EXPECT_GT(r.right - r.left, 16);

  // Pressing the button hides it; the nameless neighbour never arms the timer.
  SendMessageW(window_.Hwnd(), WM_LBUTTONDOWN, 0, MAKELPARAM(10, 10));
  EXPECT_FALSE(IsWindowVisible(tip));
  Move(60, 10);
  SendMessageW(window_.Hwnd(), WM_TIMER, timer, 0);
  EXPECT_FALSE(IsWindowVisible(tip));

  window_.Destroy();
  EXPECT_FALSE(IsWindow(tip));
  EXPECT_EQ(TooltipOwnerForTesting(), nullptr);
}

TEST_F(HoverTest, TooltipNearTheRightEdgeEndsFourPixelsInsideTheWorkArea) {
  window_.SetTooltipsEnabled(true);
  SetForegroundWindow(window_.Hwnd());
  if (GetForegroundWindow() != window_.Hwnd()) GTEST_SKIP() << "no foreground (no desktop)";
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(window_.Hwnd(), MONITOR_DEFAULTTONEAREST), &info));
  SetCursorPos(info.rcWork.right - 3, info.rcWork.top + 200);
  Move(10, 10);
  SendMessageW(window_.Hwnd(), WM_TIMER, window_.tooltip_timer_id(), 0);
  HWND tip = TooltipWindowForTesting();
  ASSERT_NE(tip, nullptr);
  RECT r{};
  GetWindowRect(tip, &r);
  EXPECT_EQ(r.right, info.rcWork.right - 4);
  POINT cursor{};
  GetCursorPos(&cursor);
  EXPECT_EQ(r.top, cursor.y + 22);  // Still below the cursor.
}

TEST_F(HoverTest, TooltipTextForAWindowHandleShowsAndHidesByItsTag) {
  SetForegroundWindow(window_.Hwnd());
  if (GetForegroundWindow() != window_.Hwnd()) GTEST_SKIP() << "no foreground (no desktop)";
  ShowTooltipText(window_.Hwnd(), L"Reload", nullptr);
  HWND tip = TooltipWindowForTesting();
  ASSERT_NE(tip, nullptr);
  EXPECT_TRUE(IsWindowVisible(tip));
  EXPECT_EQ(TooltipOwnerForTesting(), window_.Hwnd());
  int otherTag = 0;
  HideTooltipFor(&otherTag);  // Not its owner: stays.
  EXPECT_TRUE(IsWindowVisible(tip));
  ShowTooltipText(window_.Hwnd(), L"", nullptr);  // Empty text hides it.
  EXPECT_FALSE(IsWindowVisible(tip));
  EXPECT_TRUE(IsWindow(tip));
  ShowTooltipText(nullptr, L"x", nullptr);  // No owner: nothing.
  EXPECT_FALSE(IsWindowVisible(tip));
  // Another window that is not in the foreground shows nothing either.
  HoverWindow background;
  WindowClassSpec spec;
  spec.className = L"IxoHoverTestWindow";
  ASSERT_NE(background.Create(spec, 0, WS_POPUP, RECT{0, 0, 20, 20}, nullptr, L""), nullptr);
  ShowTooltipText(background.Hwnd(), L"Hidden", nullptr);
  HWND now = TooltipWindowForTesting();
  EXPECT_TRUE(!now || !IsWindowVisible(now));
}

// A window with one named entry that counts the firings of its tooltip
// timer, which the base consumes before any handler of its own.
class TipWindow : public IxoWindow {
 public:
  ~TipWindow() override { Destroy(); }
  void Paint(HDC, const RECT&) override {}
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) override {
    if (message == WM_TIMER && tooltip_timer_id() && wParam == tooltip_timer_id()) ++tipTimers;
    return IxoWindow::OnMessage(message, wParam, lParam, handled);
  }
  bool Open(const RECT& screen, const wchar_t* name) {
    WindowClassSpec spec;
    spec.className = L"IxoTipTestWindow";
    spec.cursor = IDC_ARROW;
    if (!Create(spec, 0, WS_POPUP, screen, nullptr, L"")) return false;
    AddHitRect({20, 20, 80, 80}, 1, name, 1, false, true, false);
    SetTooltipsEnabled(true);
    ShowWindow(Hwnd(), SW_SHOW);
    return true;
  }
  int tipTimers = 0;
};

std::wstring At(HWND window, int x, int y) {
  POINT p{x, y};
  ClientToScreen(window, &p);
  return L"mousemove " + std::to_wstring(p.x) + L" " + std::to_wstring(p.y);
}

bool TipShownFor(const void* owner) {
  HWND tip = TooltipWindowForTesting();
  return tip && IsWindowVisible(tip) && TooltipOwnerForTesting() == owner;
}

// The real pointer over two windows: the window behind never shows its
// tooltip; once it is in front, its hover takes the tooltip over from the
// other window (a new tooltip window owned by it), and the first window's
// teardown leaves that tooltip alone.
TEST(TooltipInputTest, TheRealPointerMovesTheTooltipToTheWindowInFrontOnly) {
  TipWindow first;
  TipWindow second;
  ASSERT_TRUE(first.Open(RECT{100, 100, 300, 200}, L"First"));
  ASSERT_TRUE(second.Open(RECT{400, 100, 600, 200}, L"Second"));
  ASSERT_TRUE(ixo_test::WaitForPainted(first.Hwnd()));

  // A click beside the entry brings a window to the front; then the
  // pointer goes onto the entry and stays until the tooltip shows.
  auto hoverInFront = [](TipWindow& window) -> ::testing::AssertionResult {
    if (auto clicked = ixo_test::SendInputAndWait(At(window.Hwnd(), 150, 50) + L" click 1");
        !clicked) {
      return clicked;
    }
    if (auto front = ixo_test::WaitForForeground(window.Hwnd()); !front) return front;
    if (auto moved = ixo_test::SendInputAndWait(At(window.Hwnd(), 50, 50)); !moved) return moved;
    return ixo_test::WaitForState([&] { return TipShownFor(&window); }, "the tooltip");
  };
  ASSERT_TRUE(hoverInFront(first));
  HWND firstTip = TooltipWindowForTesting();
  EXPECT_EQ(GetWindow(firstTip, GW_OWNER), first.Hwnd());
  POINT cursor{};
  GetCursorPos(&cursor);
  RECT placed{};
  GetWindowRect(firstTip, &placed);
  EXPECT_EQ(placed.left, cursor.x + 14);
  EXPECT_EQ(placed.top, cursor.y + 22);

  // Over the second window's entry while the first is in front: leaving the
  // first hides its tooltip, and the second's timer shows nothing.
  const int fired = second.tipTimers;
  ASSERT_TRUE(ixo_test::SendInputAndWait(At(second.Hwnd(), 50, 50)));
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] { return second.tipTimers > fired && first.hover_index() == -1; },
      "the second window's tooltip timer and the first window's leave"));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_FALSE(IsWindowVisible(firstTip));
  EXPECT_EQ(TooltipWindowForTesting(), firstTip);
  EXPECT_EQ(TooltipOwnerForTesting(), &first);

  // In front, the second window's hover shows a tooltip of its own.
  ASSERT_TRUE(hoverInFront(second));
  HWND secondTip = TooltipWindowForTesting();
  EXPECT_NE(secondTip, firstTip);
  EXPECT_FALSE(IsWindow(firstTip));
  EXPECT_EQ(GetWindow(secondTip, GW_OWNER), second.Hwnd());

  first.Destroy();
  EXPECT_TRUE(IsWindowVisible(secondTip));
  EXPECT_EQ(TooltipOwnerForTesting(), &second);

  // Leaving the window only hides it; the window's end destroys it.
  ASSERT_TRUE(ixo_test::SendInputAndWait(At(second.Hwnd(), 100, 300)));
  ASSERT_TRUE(ixo_test::WaitForState([&] { return !IsWindowVisible(secondTip); },
                                     "the tooltip to hide when the pointer leaves"));
  EXPECT_TRUE(IsWindow(secondTip));
  second.Destroy();
  EXPECT_FALSE(IsWindow(secondTip));
  EXPECT_EQ(TooltipOwnerForTesting(), nullptr);
}

}  // namespace
}  // namespace ixo_client
