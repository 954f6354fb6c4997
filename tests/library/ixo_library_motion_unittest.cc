// The Library's zoom, scrim and slide arithmetic, and the standalone window's
// remembered rectangle taken from a real window and kept on a monitor.
#include <gtest/gtest.h>

#include <cmath>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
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

// The comfortable layout has no sidebar: its empty rectangle anchors the zoom
// with sides of 1 pixel, not 0, which only a small view shows.
TEST(IxoLibraryMotionTest, AnAnchorSideNarrowerThanTwoPixelsCountsAsOne) {
  const struct {
    RECT view;
    RECT anchor;
    double scale;
  } cases[] = {
      {{0, 0, 40, 30}, {0, 0, 0, 0}, 1.0 / 40.0},      // both sides empty
      {{0, 0, 40, 30}, {5, 0, 5, 30}, 1.0 / 40.0},     // a sidebar of no width
      {{0, 0, 40, 30}, {0, 0, 1, 30}, 1.0 / 40.0},     // one pixel is one pixel
      {{0, 0, 40, 30}, {0, 0, 40, 0}, 1.0 / 30.0},     // no height
      {{0, 0, 1000, 700}, {0, 0, 0, 0}, 0.02},         // a big view keeps the floor
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(LibraryZoomStartScale(c.view, c.anchor), c.scale, 1e-9)
        << "anchor " << c.anchor.left << "," << c.anchor.top << " " << W(c.anchor) << "x"
        << H(c.anchor) << " in " << W(c.view) << "x" << H(c.view);
  }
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

TEST(IxoLibraryPlacementTest, TheNormalRectangleIsTakenButNotAMinimisedOne) {
  HWND window = CreateWindowExW(0, L"STATIC", L"Library placement", WS_OVERLAPPEDWINDOW, 100, 80,
                                900, 600, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(window, nullptr);
  ShowWindow(window, SW_SHOWNORMAL);
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  RECT shown{};
  GetWindowRect(window, &shown);
  ShowWindow(window, SW_MAXIMIZE);
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  RECT normal{};
  ASSERT_TRUE(NormalRectOfWindow(window, &normal));
  EXPECT_EQ(W(normal), W(shown)) << "the normal rectangle, not the maximised one";
  EXPECT_EQ(H(normal), H(shown));
  ShowWindow(window, SW_MINIMIZE);
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  RECT untouched{1, 2, 3, 4};
  EXPECT_FALSE(NormalRectOfWindow(window, &untouched));
  EXPECT_EQ(untouched.left, 1);
  DestroyWindow(window);
  EXPECT_FALSE(NormalRectOfWindow(window, &untouched)) << "a window that is gone";
}

}  // namespace
}  // namespace ixo_client
