// The chrome's tooltips in a shell window the coordinator made over the
// stand-in engine, under a real pointer (xdotool): a tooltip is framed by
// its border (it must show over a page as light as itself), keeps clear of
// the buttons beside the one it names, and goes when that button is pressed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "common/ixo_screen_capture.h"
#include "ixo_coordinator_real_shell_fixture.h"
#include "ixo_shell_hover.h"
#include "ixo_shell_layout.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_window.h"

namespace ixo_client {
namespace {

HWND ShownTooltip() {
  HWND tip = TooltipWindowForTesting();
  return tip && IsWindowVisible(tip) ? tip : nullptr;
}

COLORREF ScreenPixel(int x, int y) {
  HDC dc = GetDC(nullptr);
  const COLORREF pixel = GetPixel(dc, x, y);
  ReleaseDC(nullptr, dc);
  return pixel;
}

bool Near(COLORREF a, COLORREF b) {
  return std::abs(GetRValue(a) - GetRValue(b)) <= 12 && std::abs(GetGValue(a) - GetGValue(b)) <= 12 &&
         std::abs(GetBValue(a) - GetBValue(b)) <= 12;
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
    ixo_test::RunXdotool(L"mousemove " + std::to_wstring(button.left + 3) + L" " +
                         std::to_wstring(button.top + 2));
    ixo_test::PumpMessagesFor(60);
    ixo_test::RunXdotool(L"mousemove " + std::to_wstring(button.left + 4) + L" " +
                         std::to_wstring(button.top + 3));
    return PumpUntil([] { return ShownTooltip() != nullptr; }, 2500);
  }
};

TEST_F(IxoShellTooltipsTest, ATooltipIsFramedKeepsClearOfTheNeighbouringButtonsAndGoesOnThePress) {
  OpenTab("https://second.example/");
  // Back, forward or reload with a neighbour to its right in the same row:
  // the one the tooltip would cover when it hangs below the pointer. Their
  // press opens nothing that would hold the pointer.
  int index = -1;
  RECT button{};
  RECT neighbour{};
  for (int i = 0; i <= 2 && index < 0; ++i) {
    const RECT a = ScreenButton(i);
    if (IsRectEmpty(&a)) continue;
    for (int j = 0; j < kChromeButtonCount; ++j) {
      const RECT b = ScreenButton(j);
      if (j == i || IsRectEmpty(&b) || b.left < a.right || b.left > a.right + 16 ||
          b.top >= a.bottom || b.bottom <= a.top) {
        continue;
      }
      if (!RestOn(a)) break;
      index = i;
      button = a;
      neighbour = b;
      break;
    }
  }
  ASSERT_GE(index, 0) << "a button with a tooltip and a neighbour";
  HWND tip = ShownTooltip();
  ASSERT_NE(tip, nullptr);
  ixo_test::PumpMessagesFor(200);
  UpdateWindow(tip);
  RECT shown{};
  GetWindowRect(tip, &shown);
  RECT around = shown;
  InflateRect(&around, 40, 40);
  UnionRect(&around, &around, &button);
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(around, nullptr, ixo_test::ExeDir() + L"\\shell_tooltip_placed.png"));
  ScreenshotWindow(L"shell_tooltip_window.png");

  RECT overlap{};
  EXPECT_FALSE(IntersectRect(&overlap, &shown, &neighbour))
      << "the tooltip covers the button beside " << index << ": tooltip " << shown.left << ","
      << shown.top << " " << shown.right << "," << shown.bottom << " neighbour " << neighbour.left
      << "," << neighbour.top << " " << neighbour.right << "," << neighbour.bottom;
  EXPECT_FALSE(IntersectRect(&overlap, &shown, &button)) << "the tooltip covers its own button";

  const IxoPalette palette = shell_->CurrentPalette();
  ASSERT_NE(palette.border, palette.surface);
  const int y = (shown.top + shown.bottom) / 2;
  EXPECT_TRUE(Near(ScreenPixel(shown.left, y), palette.border)) << std::hex << ScreenPixel(shown.left, y);
  EXPECT_TRUE(Near(ScreenPixel(shown.left + 2, shown.top), palette.border))
      << std::hex << ScreenPixel(shown.left + 2, shown.top);
  EXPECT_TRUE(Near(ScreenPixel(shown.left + 2, y), palette.surface))
      << std::hex << ScreenPixel(shown.left + 2, y);

  // The press acts on what the tooltip named; it does not come back while
  // the pointer stays.
  ASSERT_TRUE(ixo_test::RunXdotool(L"click 1"));
  EXPECT_TRUE(PumpUntil([] { return ShownTooltip() == nullptr; }, 1000)) << "the tooltip stayed after the click";
  ixo_test::PumpMessagesFor(1200);
  EXPECT_EQ(ShownTooltip(), nullptr) << "the tooltip came back under the resting pointer";
}

}  // namespace
}  // namespace ixo_client
