// The window controls of a shell window the coordinator hosts, as they show on
// the screen (the X server's picture, not what Windows reports).
#include <gtest/gtest.h>

#include "common/ixo_screen_capture.h"
#include "ixo_caption_island.h"
#include "ixo_coordinator_shell_menus_fixture.h"
#include "ixo_shell_layout_mode.h"

namespace ixo_client {
namespace {

using IxoCoordinatorCaptionTest = IxoCoordinatorShellMenusTest;

template <typename Done>
void PumpUntil(Done done, int ms) {
  const ULONGLONG end = GetTickCount64() + ms;
  while (!done() && GetTickCount64() < end) ixo_test::PumpMessagesFor(5);
}

bool Move(POINT p) {
  return ixo_test::RunXdotool(L"mousemove " + std::to_wstring(p.x) + L" " + std::to_wstring(p.y));
}

// In the performance layout the island sits at the window's top right: touched,
// it slides in with the three buttons; the hovered close button is red where
// the window is on the screen, and a click on it closes the window.
TEST_F(IxoCoordinatorCaptionTest, ControlsShowOnTheWindowAndCloseIt) {
  MakeShell();
  ASSERT_EQ(shell_->layout_mode(), kIxoShellLayoutPerformance);
  HWND window = shell_->window_handle();
  // Far from the screen's corner, so a control placed at its client
  // coordinates on the screen cannot pass for one placed on the window.
  SetWindowPos(window, nullptr, 140, 160, 1000, 560, SWP_NOZORDER | SWP_NOACTIVATE);
  ixo_test::PumpMessagesFor(100);
  IxoCaptionIsland& island = shell_->hosts()->caption();
  ASSERT_NE(island.island_window(), nullptr);
  ShellCaptionLayout l;
  shell_->hosts()->caption_host().CaptionLayout(&l);
  RECT close = l.close, minimize = l.minimize;
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&close), 2);
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&minimize), 2);

  ASSERT_TRUE(Move(POINT{(close.left + close.right) / 2, close.top + 3}));
  PumpUntil([&] { return island.revealed(); }, 1000);
  ASSERT_TRUE(island.revealed());
  ixo_test::PumpMessagesFor(300);  // the slide ends under the resting pointer
  ASSERT_TRUE(Move(POINT{(close.left + close.right) / 2, (close.top + close.bottom) / 2}));
  PumpUntil([&] { return island.hot() == HTCLOSE; }, 1000);
  ASSERT_EQ(island.hot(), HTCLOSE);

  const RECT area{minimize.left - 60, close.top, close.right + 20, close.bottom + 40};
  const std::wstring shot = ixo_test::ExeDir() + L"\\caption_controls_on_screen.png";
  ASSERT_TRUE(ixo_test::SaveXScreenAreaPng(area, shot));
  // Away from the glyph in the button's corner: the close button's red.
  const COLORREF fill =
      ixo_test::PngPixel(shot, close.left + 4 - area.left, close.top + 4 - area.top);
  EXPECT_EQ(fill, RGB(196, 43, 28));

  ASSERT_TRUE(ixo_test::RunXdotool(L"click 1"));
  // The window closes its engine window first; the engine answers by closing it.
  PumpUntil([&] { return engine_->FindWindow(window_) == nullptr; }, 3000);
  EXPECT_EQ(engine_->FindWindow(window_), nullptr);
}

}  // namespace
}  // namespace ixo_client
