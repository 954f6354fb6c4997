// Scrolling worked as arithmetic: the wheel over the list, the upper region
// and the strip; the automatic-scroll bands; the thumb's size, place and
// fade; and the active-tab arrow painted when the active tab is out of view.
#include "ixo_layer_window.h"
#include "ixo_shapes.h"
#include "ixo_sidebar_fixture.h"
#include "ixo_sidebar_paint.h"
#include "ixo_sidebar_scrolling.h"

#include <gtest/gtest.h>

namespace ixo_sidebar_test {
namespace {

TEST(SidebarScrollingTest, WheelMovesTheRegionUnderThePointer) {
  SidebarViewState s;
  s.listScrollLimit = 100;
  s.upperScrollLimit = 50;
  const SidebarLayoutRects r = VerticalRects();
  struct Case {
    POINT point;
    int delta;
    bool consumed;
    int list;
    int upper;
  } cases[] = {
      {{50, 400}, -120, true, 38, 0},   // one notch down: 38 DIP
      {{50, 400}, -360, true, 100, 0},  // clamped to the limit
      {{50, 100}, -120, true, 100, 38}, // the upper region has its own scroll
      {{50, 100}, 240, true, 100, 0},
      {{300, 400}, -120, false, 100, 0},  // outside the sidebar
      {{50, 400}, 0, false, 100, 0},
  };
  for (const Case& c : cases) {
    bool changed = false;
    EXPECT_EQ(SidebarWheel(s, r, c.point, c.delta, 96, &changed), c.consumed);
    EXPECT_EQ(s.listScroll, c.list);
    EXPECT_EQ(s.upperScroll, c.upper);
  }
  // Nothing to scroll in the list: not consumed.
  SidebarViewState fits;
  bool changed = true;
  EXPECT_FALSE(SidebarWheel(fits, r, POINT{50, 400}, -120, 96, &changed));
  EXPECT_FALSE(changed);
}

TEST(SidebarScrollingTest, StripWheelPagesByOneEntry) {
  SidebarViewState s;
  s.stripPageMax = 3;
  s.stripPresentation = true;
  const SidebarLayoutRects r = StripRects();
  bool changed = false;
  EXPECT_TRUE(SidebarWheel(s, r, POINT{400, 20}, -120, 96, &changed));
  EXPECT_EQ(s.stripFirst, 1);
  EXPECT_TRUE(SidebarWheel(s, r, POINT{400, 20}, 120, 96, &changed));
  EXPECT_TRUE(SidebarWheel(s, r, POINT{400, 20}, 120, 96, &changed));
  EXPECT_EQ(s.stripFirst, 0);
  EXPECT_FALSE(changed);
  EXPECT_FALSE(SidebarWheel(s, r, POINT{970, 20}, -120, 96, &changed));
}

TEST(SidebarScrollingTest, AutoScrollBandsAndSteps) {
  SidebarViewState s;
  s.listScrollLimit = 200;
  const SidebarLayoutRects r = VerticalRects();
  struct Case {
    int y;
    int direction;
    int depth;
  } cases[] = {{300, -1, 28}, {310, -1, 18}, {400, 0, 0}, {690, 1, 18}, {728, 1, 28}, {729, 0, 0}};
  for (const Case& c : cases) {
    const SidebarAutoScroll at = SidebarAutoScrollZone(s, r, POINT{50, c.y}, 96);
    EXPECT_EQ(at.zone, kScrollZoneList) << c.y;
    EXPECT_EQ(at.direction, c.direction) << c.y;
    EXPECT_EQ(at.depth, c.depth) << c.y;
  }
  // A deep point steps 14 pixels a frame, a shallow one at least 1.
  EXPECT_TRUE(SidebarAutoScrollStep(s, {1, kScrollZoneList, 28}, 96, 0, nullptr));
  EXPECT_EQ(s.listScroll, 14);
  EXPECT_TRUE(SidebarAutoScrollStep(s, {1, kScrollZoneList, 1}, 96, 0, nullptr));
  EXPECT_EQ(s.listScroll, 15);
  // The strip steps at most once per 250 ms.
  s.stripPageMax = 5;
  uint64_t tick = 0;
  EXPECT_TRUE(SidebarAutoScrollStep(s, {1, kScrollZoneStrip, 5}, 96, 1000, &tick));
  EXPECT_FALSE(SidebarAutoScrollStep(s, {1, kScrollZoneStrip, 5}, 96, 1100, &tick));
  EXPECT_TRUE(SidebarAutoScrollStep(s, {1, kScrollZoneStrip, 5}, 96, 1250, &tick));
  EXPECT_EQ(s.stripFirst, 2);
}

TEST(SidebarScrollingTest, ThumbGeometryAndFade) {
  // Track 400 high, 400 to scroll: half the track, at the end when scrolled out.
  const RECT track{0, 300, 260, 700};
  RECT thumb = SidebarScrollThumb(track, 400, 400, 96);
  const RECT end{253, 500, 257, 700};
  EXPECT_TRUE(EqualRect(&thumb, &end));
  thumb = SidebarScrollThumb(track, 0, 100000, 96);
  EXPECT_EQ(thumb.bottom - thumb.top, 24);
  thumb = SidebarScrollThumb(RECT{0, 0, 10, 20}, 0, 10, 96);
  EXPECT_TRUE(IsRectEmpty(&thumb));
  EXPECT_EQ(SidebarScrollbarVisibility(0, 5000), 0.0);
  EXPECT_EQ(SidebarScrollbarVisibility(1000, 1899), 1.0);
  EXPECT_DOUBLE_EQ(SidebarScrollbarVisibility(1000, 2050), 0.5);
  EXPECT_EQ(SidebarScrollbarVisibility(1000, 2200), 0.0);
  IxoPalette light;
  light.background = RGB(255, 255, 255);
  light.ink = RGB(0, 0, 0);
  EXPECT_EQ(SidebarScrollThumbColour(light, 1.0), RGB(165, 165, 165));
}

TEST(SidebarScrollingTest, ActiveArrowIsPaintedInInk) {
  SidebarViewState s;
  s.activeArrowEdge = 1;
  s.activeArrowRect = RECT{114, 650, 146, 682};
  s.listViewportBottom = 700;
  // Shown in place: slid fully in from the list's bottom edge.
  s.arrowShownEdge = 1;
  s.arrowProgress = 1.0;
  s.arrowRect = s.activeArrowRect;
  s.listViewport = RECT{0, 300, 260, 700};
  DibCanvas canvas;
  CreateDibCanvas(&canvas, 260, 760);
  RECT all{0, 0, 260, 760};
  FillSolidRect(canvas.dc, &all, RGB(250, 250, 250));
  IxoPalette palette;
  palette.background = RGB(250, 250, 250);
  palette.ink = RGB(10, 20, 30);
  const SidebarLayoutRects rects = VerticalRects();
  SidebarPaintContext context{s, rects, palette};
  PaintSidebar(canvas.dc, context);
  GdiFlush();
  // Inside the 24 DIP circle, away from its glyph.
  const uint32_t v = canvas.pixels[656 * 260 + 130];
  EXPECT_EQ(RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF), palette.ink);
  ReleaseDibCanvas(&canvas);
}

}  // namespace
}  // namespace ixo_sidebar_test
