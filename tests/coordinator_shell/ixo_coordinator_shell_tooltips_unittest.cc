// The chrome's tooltips in a shell window the coordinator made over the
// stand-in engine, under a real pointer (xdotool): a tooltip hangs below and
// right of the pointer, inside the work area, and goes when the button it
// names is pressed.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/ixo_edge_pixels.h"
#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "ixo_coordinator_real_shell_fixture.h"
#include "ixo_layered.h"
#include "ixo_shell_hover.h"
#include "ixo_shell_layout.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_placement.h"
#include "ixo_window.h"

namespace ixo_client {
namespace {

HWND ShownTooltip() {
  HWND tip = TooltipWindowForTesting();
  return tip && IsWindowVisible(tip) ? tip : nullptr;
}

class IxoShellTooltipsTest : public IxoCoordinatorRealShellTest {
 protected:
  void SetUp() override {
    IxoCoordinatorRealShellTest::SetUp();
    MakeShell();
  }
  void TearDown() override {
    ixo_test::RunXdotool(L"mousemove 1 1");
    IxoCoordinatorRealShellTest::TearDown();
  }
  RECT ScreenButton(int index) {
    IxoShellLayout layout{};
    shell_->ComputeLayout(&layout, true);
    RECT r = ChromeButtonRect(layout, index, shell_->hosts()->sidebar_view());
    MapWindowPoints(shell_->window_handle(), nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
  // The pointer rests high on the button, where a person reaching for the
  // row of buttons from above first stops.
  bool RestOn(const RECT& button) {
    if (!ixo_test::SendInputAndWait(L"mousemove " + std::to_wstring(button.left + 3) + L" " +
                                    std::to_wstring(button.top + 2))) {
      return false;
    }
    ixo_test::RunXdotool(L"mousemove " + std::to_wstring(button.left + 4) + L" " +
                         std::to_wstring(button.top + 3));
    return PumpUntil([] { return ShownTooltip() != nullptr; }, 15000);
  }
};

TEST_F(IxoShellTooltipsTest, ATooltipHangsBelowRightOfThePointerAndGoesOnThePress) {
  OpenTab("https://second.example/");
  // Back, forward or reload: their press opens nothing that would hold the
  // pointer.
  int index = -1;
  for (int i = 0; i <= 2 && index < 0; ++i) {
    const RECT a = ScreenButton(i);
    if (!IsRectEmpty(&a) && RestOn(a)) index = i;
  }
  ASSERT_GE(index, 0) << "a button with a tooltip";
  HWND tip = ShownTooltip();
  ASSERT_NE(tip, nullptr);
  UpdateWindow(tip);
  RECT shown{};
  GetWindowRect(tip, &shown);
  RECT around = shown;
  InflateRect(&around, 40, 40);
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(around, nullptr, ixo_test::ExeDir() + L"\\shell_tooltip_placed.png"));
  ScreenshotWindow(L"shell_tooltip_window.png");

  // Its top-left corner 14 by 22 (scaled) from the resting pointer, pushed
  // 4 (scaled) inside the work area.
  POINT cursor{};
  ASSERT_TRUE(GetCursorPos(&cursor));
  const int dpi = static_cast<int>(GetDpiForWindow(tip));
  auto scale = [dpi](int v) { return MulDiv(v, dpi ? dpi : 96, 96); };
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromPoint(cursor, MONITOR_DEFAULTTONEAREST), &info));
  const RECT anchor{cursor.x + scale(14), cursor.y + scale(22), cursor.x + scale(14),
                    cursor.y + scale(22)};
  PopupPlacement placement;
  placement.side = 3;
  placement.margin = scale(4);
  placement.clamp = true;
  const RECT expected = PlacePopupRect(anchor, shown.right - shown.left, shown.bottom - shown.top,
                                       info.rcWork, placement);
  EXPECT_EQ(shown.left, expected.left) << "pointer " << cursor.x << "," << cursor.y;
  EXPECT_EQ(shown.top, expected.top) << "pointer " << cursor.x << "," << cursor.y;

  // The press acts on what the tooltip named; it does not come back while
  // the pointer stays.
  ASSERT_TRUE(ixo_test::RunXdotool(L"click 1"));
  EXPECT_TRUE(PumpUntil([] { return ShownTooltip() == nullptr; }, 1000)) << "the tooltip stayed after the click";
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  // Bounded by the tooltip's own delay (the double-click time), run twice over:
  // nothing else shows that it will not come back.
  ixo_test::PumpMessagesFor(2 * static_cast<int>(GetDoubleClickTime()) + 200);
  EXPECT_EQ(ShownTooltip(), nullptr) << "the tooltip came back under the resting pointer";
}

// A turn of the wheel ends the pointer's rest as a press does, and a window
// leaving the foreground takes its tooltip along.
TEST_F(IxoShellTooltipsTest, ATooltipGoesOnATurnOfTheWheelAndWithTheForeground) {
  OpenTab("https://second.example/");
  HWND other = nullptr;
  const struct {
    const char* name;
    std::function<void()> act;
  } cases[] = {
      {"a turn up", [] { ASSERT_TRUE(ixo_test::RunXdotool(L"click 4")); }},
      {"a turn down", [] { ASSERT_TRUE(ixo_test::RunXdotool(L"click 5")); }},
      {"another window takes the foreground",
       [&] {
         // Away from the pointer, so only the activation can take the tooltip.
         other = CreateWindowExW(0, L"Static", L"other", WS_POPUP | WS_VISIBLE, 700, 500, 200,
                                 120, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
         ASSERT_NE(other, nullptr);
         SetForegroundWindow(other);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Off the window first: the rest on the button starts again.
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove 1 1"));
    ASSERT_TRUE(PumpUntil([] { return ShownTooltip() == nullptr; }, 2500));
    bool shown = false;
    for (int i = 0; i <= 2 && !shown; ++i) {
      const RECT a = ScreenButton(i);
      shown = !IsRectEmpty(&a) && RestOn(a);
    }
    ASSERT_TRUE(shown) << "a button with a tooltip";
    c.act();
    EXPECT_TRUE(PumpUntil([] { return ShownTooltip() == nullptr; }, 1500))
        << "the tooltip stayed";
  }
  if (other) DestroyWindow(other);
}

// Where the system draws no rounded corners, a chrome button's tooltip shows
// a one-pixel frame in the window's border colour on all four edges, its
// surface just inside.
TEST_F(IxoShellTooltipsTest, ATooltipIsFramedWhereTheSystemDoesNotRoundIt) {
  if (DesktopComposes()) GTEST_SKIP() << "the system rounds and frames the tooltip";
  OpenTab("https://second.example/");
  bool shown = false;
  for (int i = 0; i <= 2 && !shown; ++i) {
    const RECT a = ScreenButton(i);
    shown = !IsRectEmpty(&a) && RestOn(a);
  }
  ASSERT_TRUE(shown) << "a button with a tooltip";
  HWND tip = ShownTooltip();
  ASSERT_NE(tip, nullptr);
  UpdateWindow(tip);
  const IxoPalette palette = shell_->hosts()->CurrentPalette();
  ASSERT_GT(ixo_test::PixelDistance(ixo_test::AsScreenPixel(palette.surface), palette.border),
            ixo_test::kEdgeTolerance)
      << "a frame in the surface colour shows nothing";
  RECT box{};
  GetWindowRect(tip, &box);
  ASSERT_GT(box.right - box.left, 8);
  ASSERT_GT(box.bottom - box.top, 8);
  ixo_test::ScreenPicture picture;
  ASSERT_TRUE(PumpUntil(
      [&] {
        picture = ixo_test::CaptureScreenArea(box);
        return picture.whole() && picture.DistanceAt(2, picture.height / 2, palette.surface) < 8;
      },
      15000))
      << "the tooltip shows its surface";
  RECT around = box;
  InflateRect(&around, 20, 20);
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(around, nullptr,
                                          ixo_test::ExeDir() + L"\\shell_tooltip_frame.png"));
  EXPECT_EQ(ixo_test::EdgePixelsOff(picture, palette.border), "")
      << "the edge is not framed in the border colour";
}

}  // namespace
}  // namespace ixo_client
