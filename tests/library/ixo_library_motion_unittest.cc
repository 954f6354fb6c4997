// The Library's zoom, scrim and slide arithmetic, and the standalone window's
// remembered rectangle taken from a real window and kept on a monitor.
#include <gtest/gtest.h>

#include <cmath>

#include "common/ixo_screen_capture.h"
#include "common/ixo_test_util.h"
#include "ixo_library_motion.h"
#include "ixo_placement.h"

namespace ixo_client {
namespace {

int W(const RECT& r) { return r.right - r.left; }
int H(const RECT& r) { return r.bottom - r.top; }

TEST(IxoLibraryMotionTest, TheZoomStartsAtTheAnchorsScaleKeptBetweenTheLimits) {
  const RECT view{0, 0, 1000, 700};
  const struct {
    RECT anchor;
    double scale;
  } cases[] = {
      {{10, 10, 50, 50}, 40.0 / 1000.0},   // the smaller ratio: 40/1000 below 40/700
      {{0, 0, 200, 200}, 0.12},             // the ceiling
      {{0, 0, 250, 700}, 0.12},             // a sidebar as tall as the view
      {{0, 0, 4, 4}, 0.02},                 // the floor
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(LibraryZoomStartScale(view, c.anchor), c.scale, 1e-9);
    const RECT start = LibraryZoomRect(view, c.anchor, 0.0);
    EXPECT_NEAR(W(start), 1000 * c.scale, 1.0);
    EXPECT_NEAR(H(start), 700 * c.scale, 1.0);
    // Around the anchor's centre.
    EXPECT_NEAR((start.left + start.right) / 2.0, (c.anchor.left + c.anchor.right) / 2.0, 1.0);
    EXPECT_NEAR((start.top + start.bottom) / 2.0, (c.anchor.top + c.anchor.bottom) / 2.0, 1.0);
  }
  const RECT anchor{0, 0, 250, 700};
  const RECT done = LibraryZoomRect(view, anchor, 1.0);
  EXPECT_TRUE(EqualRect(&done, &view));
  // Half way: half way in size from the start scale and in centre.
  const RECT half = LibraryZoomRect(view, anchor, 0.5);
  EXPECT_NEAR(W(half), 1000 * (0.88 * 0.5 + 0.12), 1.0);
  EXPECT_NEAR((half.left + half.right) / 2.0, (125 + 500) / 2.0, 1.0);
}

TEST(IxoLibraryMotionTest, ATinyViewNeverZoomsBelowOnePixel) {
  const RECT view{0, 0, 3, 3};
  const RECT r = LibraryZoomRect(view, RECT{0, 0, 1, 1}, 0.0);
  EXPECT_GE(W(r), 1);
  EXPECT_GE(H(r), 1);
}

TEST(IxoLibraryMotionTest, TheScrimIsFullyDimmedFromFourFifthsOfTheOpening) {
  EXPECT_DOUBLE_EQ(LibraryOpeningScrimOpacity(0.0), 0.0);
  EXPECT_DOUBLE_EQ(LibraryOpeningScrimOpacity(0.4), 0.5);
  EXPECT_DOUBLE_EQ(LibraryOpeningScrimOpacity(0.8), 1.0);
  EXPECT_DOUBLE_EQ(LibraryOpeningScrimOpacity(0.9), 1.0);
  EXPECT_DOUBLE_EQ(LibraryClosingScrimOpacity(0.25), 0.75);
  EXPECT_DOUBLE_EQ(LibraryClosingScrimOpacity(1.5), 0.0);
  // The slide with the opening's easing arrives and never overshoots.
  EXPECT_EQ(LibrarySlideX(100, 362, Ease(kEaseOut, 1.0)), 362);
  EXPECT_EQ(LibrarySlideX(100, 362, Ease(kEaseOut, 0.0)), 100);
  EXPECT_EQ(LibrarySlideX(100, 362, 2.0), 362);
}

class IxoLibraryPlacementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RememberedLibraryPlacement() = {};
    window_ = CreateWindowExW(0, L"STATIC", L"Library placement", WS_OVERLAPPEDWINDOW, 100, 80,
                              900, 600, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(window_, nullptr);
    ShowWindow(window_, SW_SHOWNORMAL);
    ixo_test::PumpMessagesFor(100);
  }
  void TearDown() override {
    if (window_) DestroyWindow(window_);
    RememberedLibraryPlacement() = {};
  }
  HWND window_ = nullptr;
};

TEST_F(IxoLibraryPlacementTest, TheRestoredRectangleIsRememberedButNotAMinimisedOne) {
  RECT shown{};
  GetWindowRect(window_, &shown);
  ShowWindow(window_, SW_MAXIMIZE);
  ixo_test::PumpMessagesFor(100);
  ASSERT_TRUE(RememberLibraryWindowPlacement(window_));
  const RECT kept = RememberedLibraryPlacement().rect;
  EXPECT_TRUE(RememberedLibraryPlacement().valid);
  EXPECT_EQ(W(kept), W(shown)) << "the normal rectangle, not the maximised one";
  EXPECT_EQ(H(kept), H(shown));

  ShowWindow(window_, SW_RESTORE);
  SetWindowPos(window_, nullptr, 200, 150, 700, 500, SWP_NOZORDER);
  ShowWindow(window_, SW_MINIMIZE);
  ixo_test::PumpMessagesFor(100);
  EXPECT_FALSE(RememberLibraryWindowPlacement(window_));
  EXPECT_TRUE(EqualRect(&RememberedLibraryPlacement().rect, &kept));

  // The next window opens where the last one was.
  const RECT open = LibraryWindowOpenRect(SIZE{1120, 780}, nullptr);
  EXPECT_TRUE(EqualRect(&open, &kept));
}

TEST_F(IxoLibraryPlacementTest, ARectangleOffEveryMonitorComesBackOntoTheNearestWorkArea) {
  const RECT work = MonitorWorkArea(nullptr);
  RememberedLibraryPlacement() = {RECT{work.right + 3000, work.bottom + 2000,
                                       work.right + 3800, work.bottom + 2600},
                                  true};
  const RECT open = LibraryWindowOpenRect(SIZE{1120, 780}, nullptr);
  EXPECT_EQ(W(open), 800);
  EXPECT_EQ(H(open), 600);
  RECT inside{};
  EXPECT_TRUE(IntersectRect(&inside, &open, &work));
  EXPECT_TRUE(EqualRect(&inside, &open)) << "wholly on the work area";

  // Larger than the screen: shrunk to it. Nothing remembered: centred.
  RememberedLibraryPlacement() = {RECT{-50, -50, W(work) + 400, H(work) + 400}, true};
  const RECT big = LibraryWindowOpenRect(SIZE{1120, 780}, nullptr);
  EXPECT_TRUE(EqualRect(&big, &work));
  RememberedLibraryPlacement() = {};
  const RECT fresh = LibraryWindowOpenRect(SIZE{600, 400}, window_);
  EXPECT_EQ(W(fresh), 600);
  EXPECT_NEAR((fresh.left + fresh.right) / 2.0, (work.left + work.right) / 2.0, 1.0);
}

}  // namespace
}  // namespace ixo_client
