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

// The engine moving its own window up the z-order (as it does when it
// restacks its page) leaves the island above it: the window under the
// pointer takes the input, so a page over the sliver would keep it shut.
TEST_F(IxoCoordinatorCaptionTest, IslandStaysAboveAnEngineWindowThatMovedUp) {
  MakeShell();
  ASSERT_EQ(shell_->layout_mode(), kIxoShellLayoutPerformance);
  HWND window = shell_->window_handle();
  SetWindowPos(window, nullptr, 140, 160, 1000, 560, SWP_NOZORDER | SWP_NOACTIVATE);
  ixo_test::PumpMessagesFor(100);
  HWND page = engine_->FindWindow(window_)->top;
  ASSERT_EQ(GetParent(page), window);
  SetWindowPos(page, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  ixo_test::PumpMessagesFor(100);

  IxoCaptionIsland& island = shell_->hosts()->caption();
  ShellCaptionLayout l;
  shell_->hosts()->caption_host().CaptionLayout(&l);
  RECT close = l.close;
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&close), 2);
  const int x = (close.left + close.right) / 2;
  for (int y = close.top + 200; y > close.top; y -= 6) ASSERT_TRUE(Move(POINT{x, y}));
  ASSERT_TRUE(Move(POINT{x, close.top}));
  PumpUntil([&] { return island.revealed(); }, 1500);
  EXPECT_EQ(WindowFromPoint(POINT{x, close.top}), island.island_window());
  ASSERT_TRUE(island.revealed());
  ixo_test::PumpMessagesFor(300);  // the slide ends under the resting pointer
  ASSERT_TRUE(Move(POINT{x, (close.top + close.bottom) / 2}));
  PumpUntil([&] { return island.hot() == HTCLOSE; }, 1000);
  EXPECT_EQ(island.hot(), HTCLOSE);
}

}  // namespace
}  // namespace ixo_client
