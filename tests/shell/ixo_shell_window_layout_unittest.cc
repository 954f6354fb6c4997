/*
 * Checks that a live shell window puts its page, sidecar and rounded corners where the layout
 * rules say. The tests open an engine window, hand it to a shell, set the mode, DPI or client
 * size, and then compare what the window reports with a fresh ShellLayoutCalculator run or with
 * literal pixel values. PlacedRect gives where the page really sits, while content_rect and the
 * Bounds calls give what the shell believes, so a layout that is computed but not applied also
 * fails.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_shell_layout.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_fixture.h"

namespace ixo_client {
namespace {

using ixo_framework::WindowId;

// What the window feeds the calculator without preference services.
ShellLayoutInput InputFor(int mode, int width, int height, int dpi) {
  ShellLayoutInput in;
  in.layoutMode = mode;
  in.clientWidth = width;
  in.clientHeight = height;
  in.dpi = dpi;
  // In DIP, not pixels: at 120 dpi the window reports this sidebar as 240 * 120 / 96 = 300. It has
  // to equal the width the window itself falls back to, or the expected rectangles drift from the
  // real ones.
  in.sidebarWidth = 240;
  in.bottomProfile = false;
  in.bottomFeedback = false;
  return in;
}

TEST_F(ShellWindowTest, TheEngineWindowFillsTheCalculatorsContentRectangle) {
  struct Case {
    IxoShellLayoutMode mode;
    int dpi;
  };
  // One shell runs through all six cases, so each also checks the move from the previous mode and
  // DPI, not only a fresh layout.
  const Case cases[] = {
      {kIxoShellLayoutPerformance, 96}, {kIxoShellLayoutBalanced, 96},
      {kIxoShellLayoutComfortable, 96}, {kIxoShellLayoutPerformance, 120},
      {kIxoShellLayoutBalanced, 120},   {kIxoShellLayoutComfortable, 120},
  };
  const WindowId a = OpenEngineWindow();
  MakeShell(a, "space-a");
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " dpi " << c.dpi);
    shell_->SetLayoutMode(c.mode);
    ChangeDpiForTest(shell_->window_handle(), c.dpi);
    // Set after the DPI, so that the client area is 1200 by 800 pixels when compared, whatever the
    // DPI change did to the window.
    SetClientSize(1200, 800);
    const RECT expected = ShellLayoutCalculator{}(InputFor(c.mode, 1200, 800, c.dpi)).content;
    EXPECT_EQ(PlacedRect(a), expected);
    EXPECT_EQ(shell_->content_rect(), expected);
  }
  Pump();
}

TEST_F(ShellWindowTest, RepeatedGeometryQuestionsCalculateOnce) {
  const WindowId a = OpenEngineWindow();
  MakeShell(a, "space-a");
  SetClientSize(1000, 700);
  RECT content{};
  shell_->ContentBounds(&content);
  // Read after a first question has filled the cache, so the five repeats below must leave the
  // count as it is.
  const int before = shell_->layout_cache().computations_for_testing();
  for (int i = 0; i < 5; ++i) {
    RECT again{};
    shell_->ContentBounds(&again);
    EXPECT_EQ(again, content);
  }
  EXPECT_EQ(shell_->layout_cache().computations_for_testing(), before);
  // One pixel of width makes a new input: exactly one more calculation, and the resize itself
  // already causes it.
  SetClientSize(1001, 700);
  EXPECT_EQ(shell_->layout_cache().computations_for_testing(), before + 1);
}

TEST_F(ShellWindowTest, AnOpenSidecarNarrowsThePageBesideIt) {
  const WindowId a = OpenEngineWindow();
  MakeShell(a, "space-a");
  shell_->SetLayoutMode(kIxoShellLayoutBalanced);
  SetClientSize(1000, 700);
  const RECT full = shell_->content_rect();
  ASSERT_EQ(full.right, 1000);
  ASSERT_EQ(full.left, 240);
  shell_->SetSidecar(true, 0);  // the default width, 400
  RECT sidecar{};
  shell_->SidecarBounds(&sidecar);
  // The sidecar takes its 400 from the right: 1000 - 400 = 600, which is also where the page must
  // now end.
  EXPECT_EQ(sidecar, (RECT{600, 44, 1000, 700}));
  EXPECT_EQ(PlacedRect(a).right, 600);
  // A page too narrow for the whole width keeps 80 DIP for itself (below
  // the size a person may give the window).
  shell_->set_size_floor_for_testing(false);
  // The sidebar's 240 leaves 250 for page and sidecar together; less the page's 80, the sidecar
  // gets 170 instead of 400.
  SetClientSize(240 + 250, 900);
  shell_->SidecarBounds(&sidecar);
  EXPECT_EQ(sidecar.right - sidecar.left, 170);
  shell_->SetSidecar(false, 0);
  SetClientSize(1000, 700);
  EXPECT_EQ(PlacedRect(a).right, 1000);
}

TEST_F(ShellWindowTest, StateValuesForTheLayoutVerbComeFromTheWindowsLayout) {
  const WindowId a = OpenEngineWindow();
  MakeShell(a, "space-a");
  shell_->SetLayoutMode(kIxoShellLayoutBalanced);
  ChangeDpiForTest(shell_->window_handle(), 120);
  SetClientSize(1200, 800);
  ShellWindowStateValues values;
  shell_->WindowStateValues(&values);
  const IxoShellLayout expected =
      ShellLayoutCalculator{}(InputFor(kIxoShellLayoutBalanced, 1200, 800, 120));
  EXPECT_EQ(values.content, expected.content);
  EXPECT_EQ(values.urlField, expected.urlField);
  EXPECT_EQ(values.back, expected.back);
  EXPECT_EQ(values.tabsTop, expected.tabsTop);
  // Pixels at 120 dpi, 1.25 times the 96 dpi sizes: a 44 pixel title bar becomes 55.
  EXPECT_EQ(values.rowHeight, 45);
  EXPECT_EQ(values.rowGap, 3);
  EXPECT_EQ(values.titleBar, 55);
  EXPECT_EQ(values.sidebarWidth, 300);
  EXPECT_EQ(values.contentMargin, 0);
  RECT window{};
  GetWindowRect(shell_->window_handle(), &window);
  POINT origin{0, 0};
  ClientToScreen(shell_->window_handle(), &origin);
  // The client origin's distance from the window's left edge, which is the width of the frame on
  // that side.
  EXPECT_EQ(values.frameOffset.x, origin.x - window.left);
  EXPECT_EQ(values.frameOffset.y, 0);  // the client area reaches the top edge
  shell_->SetLayoutMode(kIxoShellLayoutComfortable);
  shell_->WindowStateValues(&values);
  EXPECT_EQ(values.titleBar, 50);
}

TEST_F(ShellWindowTest, CornerMaskFollowsTheLayoutAndFullscreen) {
  const WindowId a = OpenEngineWindow();
  MakeShell(a, "space-a");
  SetClientSize(1200, 800);
  int radius = 0;
  shell_->SetLayoutMode(kIxoShellLayoutBalanced);
  // The mask is a set of bits, one for each rounded corner: 4 rounds a single corner, 3 two and 15
  // all four.
  EXPECT_EQ(shell_->ContentCornerMask(&radius), 4);
  EXPECT_EQ(radius, 8);
  shell_->SetLayoutMode(kIxoShellLayoutPerformance);
  const RECT content = shell_->content_rect();
  // Four corners are rounded only if the page stops short of the client's right edge at 1200;
  // otherwise two are.
  EXPECT_EQ(shell_->ContentCornerMask(&radius), content.right < 1200 ? 15 : 3);
  // A page fullscreen inside the window has no card corners either.
  shell_->host().SetContentFullscreen(a, 1);
  EXPECT_EQ(shell_->ContentCornerMask(&radius), 0);
  // Cleared first, so that the next zero mask comes from the window's fullscreen alone.
  shell_->host().SetContentFullscreen(a, 0);
  shell_->OnFullscreenChanged(a, true, RECT{0, 0, 800, 600});
  EXPECT_EQ(shell_->ContentCornerMask(&radius), 0);
  // A fullscreen window keeps its chrome; the page fills the whole window
  // once its contents are fullscreen too.
  RECT client{};
  // Read once the window is fullscreen, since the comparisons below need the client size of that
  // state.
  GetClientRect(shell_->window_handle(), &client);
  EXPECT_NE(PlacedRect(a), client);
  shell_->host().SetContentFullscreen(a, 1);
  EXPECT_EQ(PlacedRect(a), client);
  shell_->host().SetContentFullscreen(a, 0);
  shell_->OnFullscreenChanged(a, false, RECT{});
}

TEST_F(ShellWindowTest, ScreenshotsOfTheShellWindowInEveryLayout) {
  MakeShellWithSpaces({"space-a", "space-b"});
  HWND hwnd = shell_->window_handle();
  // The picture is taken from the screen, so the window has to be on top or whatever covers it
  // would be saved instead.
  SetWindowPos(hwnd, HWND_TOP, 20, 20, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
  SetClientSize(1000, 640);
  const struct {
    IxoShellLayoutMode mode;
    const wchar_t* name;
  } shots[] = {{kIxoShellLayoutPerformance, L"performance"},
               {kIxoShellLayoutBalanced, L"balanced"},
               {kIxoShellLayoutComfortable, L"comfortable"}};
  for (const auto& shot : shots) {
    shell_->SetLayoutMode(shot.mode);
    // Laying out clears the text; the page's next one shows again.
    shell_->OnStatusText(browsers_[0], std::wstring(L"https://example.com/") + shot.name);
    // Paints the window and its children before returning, so the capture doesn't show the
    // previous mode.
    RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    ASSERT_TRUE(ixo_test::WaitForPainted(hwnd));
    RECT area{};
    GetWindowRect(hwnd, &area);
    EXPECT_TRUE(ixo_test::SaveScreenAreaPng(
        area, nullptr, ixo_test::ExeDir() + L"\\shell_window_" + shot.name + L".png"));
    // The page sits where the layout put it, below any band above it.
    EXPECT_EQ(PlacedRect(browsers_[0]), shell_->content_rect());
  }
}

}  // namespace
}  // namespace ixo_client
