/*
 * Draws shapes on a small canvas and compares the pixels read back with coverage worked out from
 * the shape's signed distance. Most tests share a fixture that turns Direct2D off, so the software
 * path is measured against those formulas. The kept-tile test turns it on and compares Direct2D
 * drawings with each other instead. The remaining tests cover dash fitting and layered windows,
 * where a coverage function is applied to a painted picture before it reaches the window. The
 * Direct2D switch outlasts a single test, so whoever changes it has to put it back.
 */
#include "ixo_layered.h"
#include "ixo_shapes.h"
#include "ixo_toolkit_canvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace ixo_client {
namespace {

using ixo_test::Canvas;

// Coverage falls from full to none across one pixel around the edge: d = -0.5 gives 255, d = 0
// gives 127.5 + 0.5 = 128, and d = 0.5 gives 0.
int ExpectedFill(double d) {
  return static_cast<int>(std::min(std::max(0.5 - d, 0.0), 1.0) * 255 + 0.5);
}

// Shapes are checked on the software coverage path, which this code owns;
// Direct2D under Wine draws without anti-aliasing.
class IxoShapesTest : public ::testing::Test {
 protected:
  // Runs once before the first test of the fixture, not before each one, so a test that turned the
  // switch on would change the tests after it.
  static void SetUpTestSuite() { SetDirect2DShapesEnabledForTesting(false); }
};

TEST_F(IxoShapesTest, RoundRectDistanceAndEllipseDistance) {
  EXPECT_DOUBLE_EQ(RoundRectDistance(50.5, 0.5, 100, 40, 10), -0.5);
  EXPECT_DOUBLE_EQ(RoundRectDistance(50, 20, 100, 40, 10), -20);
  // Distances are negative inside and positive outside. The corner's circle is centred at (10,
  // 10), so the rectangle's own corner lies sqrt(200) - 10, about 4.14, outside the shape.
  EXPECT_NEAR(RoundRectDistance(0, 0, 100, 40, 10), std::sqrt(200.0) - 10, 1e-12);
  EXPECT_DOUBLE_EQ(RoundRectDistance(-3, 20, 100, 40, 10), 3);
  EXPECT_DOUBLE_EQ(EllipseDistance(10, 10, 20, 20), -10);
  EXPECT_NEAR(EllipseDistance(20, 10, 20, 20), 0, 1e-12);
  EXPECT_NEAR(EllipseDistance(10, -2, 20, 20), 2, 1e-9);
  // A zero-width ellipse has no inside: the answer is a plain 1, which the fill rule turns into no
  // coverage, and nothing is divided by the zero axis.
  EXPECT_DOUBLE_EQ(EllipseDistance(1, 1, 0, 20), 1);
}

TEST_F(IxoShapesTest, RoundRectCoverageHonoursTheCornerMask) {
  // The mask has one bit per corner: 1 is top-left, 2 top-right and 8 bottom-right. With the
  // corner rounded, (0.5, 0.5) is 4.5 * sqrt(2) = 6.36 from the circle's centre, 1.36 beyond
  // radius 5, so it gets nothing. With the bit clear the corner is square and the same point is
  // fully covered.
  EXPECT_DOUBLE_EQ(RoundRectCoverage(0.5, 0.5, 10, 10, 5, 15), 0.0);
  EXPECT_DOUBLE_EQ(RoundRectCoverage(0.5, 0.5, 10, 10, 5, 0), 1.0);
  EXPECT_DOUBLE_EQ(RoundRectCoverage(0.5, 0.5, 10, 10, 5, 2), 1.0);  // only top-right rounded
  EXPECT_DOUBLE_EQ(RoundRectCoverage(9.5, 0.5, 10, 10, 5, 2), 0.0);
  EXPECT_DOUBLE_EQ(RoundRectCoverage(9.5, 9.5, 10, 10, 5, 7), 1.0);
  EXPECT_DOUBLE_EQ(RoundRectCoverage(9.5, 9.5, 10, 10, 5, 8), 0.0);
  EXPECT_DOUBLE_EQ(RoundRectCoverage(2.5, 2.5, 20, 20, 4, 1),
                   std::min(std::max(0.5 - (std::sqrt(4.5) - 4), 0.0), 1.0));
  EXPECT_DOUBLE_EQ(RoundRectCoverage(5, 5, 10, 10, 0, 15), 1.0);
  // A radius larger than half the shorter side is capped.
  EXPECT_DOUBLE_EQ(RoundRectCoverage(0.5, 0.5, 10, 10, 50, 1),
                   RoundRectCoverage(0.5, 0.5, 10, 10, 5, 1));
}

TEST_F(IxoShapesTest, FillRoundRectGoldenCoverage) {
  Canvas canvas(120, 60);
  const RECT r{10, 10, 110, 50};  // 100 x 40, radius 10
  ASSERT_TRUE(FillRoundRect(canvas.dc(), &r, 10, 0x000000));
  // Straight edges are solid; outside stays white.
  EXPECT_EQ(canvas.Coverage(60, 10), 255);
  // The right and bottom of a RECT are exclusive: row 49 is the last one painted and column 110
  // the first one outside.
  EXPECT_EQ(canvas.Coverage(60, 49), 255);
  EXPECT_EQ(canvas.Coverage(10, 30), 255);
  EXPECT_EQ(canvas.Coverage(60, 9), 0);
  EXPECT_EQ(canvas.Coverage(110, 30), 0);
  // Corner pixels follow the distance ramp at pixel centres.
  for (int i = 0; i < 10; ++i) {
    const double d = RoundRectDistance(i + 0.5, i + 0.5, 100, 40, 10);
    // On this diagonal i = 2 lies 7.5 * sqrt(2) - 10 = 0.61 outside and stays blank, while i = 3
    // lies 0.81 inside and is solid. The tolerance of 1 absorbs rounding in the blend.
    EXPECT_NEAR(canvas.Coverage(10 + i, 10 + i), ExpectedFill(d), 1) << i;
    // Counts inward from the opposite corner, so the bottom-right arc has to mirror the top-left
    // one.
    EXPECT_NEAR(canvas.Coverage(109 - i, 49 - i), ExpectedFill(d), 1) << i;
  }
  EXPECT_EQ(canvas.Coverage(10, 10), 0);
}

TEST_F(IxoShapesTest, FillRoundRectDegeneratesToPlainRectangles) {
  Canvas canvas(40, 20);
  // Only one pixel high, so a radius of 8 has no room. The line must stay solid up to both end
  // pixels and not fade out.
  const RECT thin{5, 5, 35, 6};
  ASSERT_TRUE(FillRoundRect(canvas.dc(), &thin, 8, 0x000000));
  EXPECT_EQ(canvas.Coverage(5, 5), 255);
  EXPECT_EQ(canvas.Coverage(34, 5), 255);
  const RECT square{5, 8, 15, 18};
  ASSERT_TRUE(FillRoundRect(canvas.dc(), &square, 0, 0x000000));
  EXPECT_EQ(canvas.Coverage(5, 8), 255);
  const RECT empty{5, 5, 5, 10};
  // An empty or null rectangle answers false, which lets a caller tell it from a shape that was
  // drawn.
  EXPECT_FALSE(FillRoundRect(canvas.dc(), &empty, 2, 0));
  EXPECT_FALSE(FillRoundRect(canvas.dc(), nullptr, 2, 0));
}

TEST_F(IxoShapesTest, RadiusIsCappedAtHalfTheShorterSide) {
  Canvas a(30, 30), b(30, 30);
  const RECT r{2, 2, 22, 12};  // 20 x 10: cap is 5
  FillRoundRect(a.dc(), &r, 50, 0x000000);
  FillRoundRect(b.dc(), &r, 5, 0x000000);
  // The area compared reaches two pixels beyond the shape on every side, so paint spilling over an
  // edge would show as well.
  for (int y = 0; y < 14; ++y)
    for (int x = 0; x < 24; ++x) ASSERT_EQ(a.Rgb(x, y), b.Rgb(x, y)) << x << "," << y;
}

TEST_F(IxoShapesTest, StrokeRoundRectLiesInsideAndLeavesTheMiddle) {
  Canvas canvas(80, 60);
  const RECT r{10, 10, 70, 50};
  ASSERT_TRUE(StrokeRoundRect(canvas.dc(), &r, 8, 0x000000, 2));
  // The stroke grows inwards from the rectangle: width 2 fills rows 10 and 11, and rows 9 and 12
  // stay clean.
  EXPECT_EQ(canvas.Coverage(40, 10), 255);
  EXPECT_EQ(canvas.Coverage(40, 11), 255);
  EXPECT_EQ(canvas.Coverage(40, 12), 0);
  EXPECT_EQ(canvas.Coverage(40, 9), 0);
  EXPECT_EQ(canvas.Coverage(40, 30), 0);
  EXPECT_EQ(canvas.Coverage(69, 30), 255);
  // Corner: the stroke coverage of the outer-edge distance.
  for (int i = 0; i < 8; ++i) {
    const double d = RoundRectDistance(i + 0.5, i + 0.5, 60, 40, 8);
    // The stroke is a band centred half its width inside the edge, at d = -1. The first row has d
    // = -0.5 and gets 1.5 - 0.5 = 1; the third has d = -2.5 and gets 1.5 - 1.5 = 0.
    const double a = std::min(std::max(1 + 0.5 - std::fabs(d + 1), 0.0), 1.0);
    EXPECT_NEAR(canvas.Coverage(10 + i, 10 + i), static_cast<int>(a * 255 + 0.5), 1) << i;
  }
  EXPECT_FALSE(StrokeRoundRect(canvas.dc(), &r, 8, 0, 0));
}

TEST_F(IxoShapesTest, WideStrokeFillsTheWholeShape) {
  Canvas a(40, 40), b(40, 40);
  const RECT r{5, 5, 35, 25};  // shorter side 20; width 10 fills
  // At half the shorter side the strokes from opposite edges meet, so the outline has to match a
  // fill pixel for pixel, corners included.
  ASSERT_TRUE(StrokeRoundRect(a.dc(), &r, 6, 0x000000, 10));
  ASSERT_TRUE(FillRoundRect(b.dc(), &r, 6, 0x000000));
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) ASSERT_EQ(a.Rgb(x, y), b.Rgb(x, y));
  EXPECT_EQ(a.Coverage(20, 15), 255);
}

TEST_F(IxoShapesTest, PillsUseHalfTheHeight) {
  Canvas a(60, 30), b(60, 30);
  const RECT r{5, 5, 55, 25};
  ASSERT_TRUE(FillPill(a.dc(), &r, 0x000000));
  // The pill is 20 high, so its ends are half circles of radius 10, and a rounded rectangle with
  // that radius is the reference.
  ASSERT_TRUE(FillRoundRect(b.dc(), &r, 10, 0x000000));
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 60; ++x) ASSERT_EQ(a.Rgb(x, y), b.Rgb(x, y));
  EXPECT_EQ(a.Coverage(5, 5), 0);
  EXPECT_EQ(a.Coverage(30, 5), 255);
}

TEST_F(IxoShapesTest, FillEllipseGoldenCoverage) {
  Canvas canvas(40, 30);
  const RECT r{5, 5, 35, 25};  // 30 x 20
  ASSERT_TRUE(FillEllipse(canvas.dc(), &r, 0x000000));
  for (int y = 5; y < 25; ++y) {
    for (int x = 5; x < 35; ++x) {
      // EllipseDistance works in the shape's own coordinates, so the offset of 5 is taken off, and
      // 0.5 moves the sample to the pixel centre.
      const double d = EllipseDistance(x - 5 + 0.5, y - 5 + 0.5, 30, 20);
      ASSERT_NEAR(canvas.Coverage(x, y), ExpectedFill(d), 1) << x << "," << y;
    }
  }
  EXPECT_EQ(canvas.Coverage(20, 15), 255);
  EXPECT_EQ(canvas.Coverage(5, 5), 0);
  EXPECT_EQ(canvas.Coverage(4, 15), 0);
}

// Large ellipses skip the distance inside; every pixel must still match the
// per-pixel rule, for round, flat and tall shapes and strokes.
TEST_F(IxoShapesTest, EllipsePixelsMatchTheCoverageRuleAtEverySize) {
  // A stroke of 0 selects the fill. The sizes mix large, flat, tall and tiny shapes, because a
  // shortcut across the inside is most likely to go wrong where the curve is very steep or very
  // shallow.
  struct Case {
    int w, h, stroke;
  } cases[] = {{300, 300, 0}, {301, 41, 0}, {9, 200, 0}, {1000, 12, 0}, {3, 3, 0},
               {300, 300, 3}, {257, 80, 6}, {40, 400, 1}};
  for (const Case& c : cases) {
    // The canvas is exactly as large as the shape's rectangle, so the loops also check the blank
    // pixels between the curve and the corners.
    Canvas canvas(c.w, c.h);
    const RECT r{0, 0, c.w, c.h};
    if (c.stroke) {
      ASSERT_TRUE(StrokeEllipse(canvas.dc(), &r, 0x000000, c.stroke));
    } else {
      ASSERT_TRUE(FillEllipse(canvas.dc(), &r, 0x000000));
    }
    for (int y = 0; y < c.h; ++y) {
      for (int x = 0; x < c.w; ++x) {
        const double d = EllipseDistance(x + 0.5, y + 0.5, c.w, c.h);
        const double s = c.stroke;
        // Both rules come from the same distance. For a stroke of 3 the band is centred at d =
        // -1.5: at d = -0.5 the sum is 1.5 + 0.5 - 1 = 1, so the outermost pixel is still solid.
        const double a = c.stroke ? std::min(std::max(s / 2 + 0.5 - std::fabs(d + s / 2), 0.0), 1.0)
                                  : std::min(std::max(0.5 - d, 0.0), 1.0);
        ASSERT_NEAR(canvas.Coverage(x, y), static_cast<int>(a * 255 + 0.5), 1)
            << c.w << "x" << c.h << "/" << c.stroke << " at " << x << "," << y;
      }
    }
  }
}

TEST_F(IxoShapesTest, StrokeEllipseIsARingInsideTheRect) {
  Canvas canvas(40, 40);
  const RECT r{0, 0, 40, 40};
  ASSERT_TRUE(StrokeEllipse(canvas.dc(), &r, 0x000000, 3));
  EXPECT_EQ(canvas.Coverage(20, 20), 0);
  // The centre of this pixel lies about 1.5 inside the edge, the middle of a 3-pixel ring, so it
  // is fully covered.
  EXPECT_EQ(canvas.Coverage(20, 1), 255);
  EXPECT_EQ(canvas.Coverage(0, 0), 0);
  EXPECT_FALSE(StrokeEllipse(canvas.dc(), &r, 0, -1));
}

TEST_F(IxoShapesTest, CornerMaskPaintsOnlyOutsideTheCorners) {
  Canvas canvas(40, 40, 0x00000000);  // black, mask in white
  const RECT r{0, 0, 40, 40};
  // The mask is the reverse of a fill: it paints what lies beyond the rounded corners and leaves
  // the content inside untouched, which the black canvas makes visible.
  ASSERT_TRUE(PaintCornerMask(canvas.dc(), &r, 10, 0xFFFFFF));
  EXPECT_EQ(canvas.Rgb(0, 0), 0xFFFFFFu);
  EXPECT_EQ(canvas.Rgb(39, 39), 0xFFFFFFu);
  EXPECT_EQ(canvas.Rgb(20, 20), 0u);
  EXPECT_EQ(canvas.Rgb(20, 0), 0u);  // straight edges untouched
  EXPECT_EQ(canvas.Rgb(9, 9), 0u);
  const RECT none{0, 0, 0, 5};
  EXPECT_FALSE(PaintCornerMask(canvas.dc(), &none, 4, 0));
  // Radius 0 leaves nothing to paint but still counts as success, unlike the empty rectangle
  // above.
  EXPECT_TRUE(PaintCornerMask(canvas.dc(), &r, 0, 0xFFFFFF));
}

TEST_F(IxoShapesTest, ClippedCornerTilesAreSkipped) {
  Canvas canvas(60, 60);
  HRGN clip = CreateRectRgn(30, 0, 60, 60);  // right half only
  SelectClipRgn(canvas.dc(), clip);
  const RECT r{0, 0, 60, 60};
  ASSERT_TRUE(FillRoundRect(canvas.dc(), &r, 10, 0x000000));
  // SelectClipRgn works on a copy of the region, so the handle may be deleted here. The clip is
  // lifted before the pixels are read back.
  SelectClipRgn(canvas.dc(), nullptr);
  DeleteObject(clip);
  EXPECT_EQ(canvas.Coverage(5, 30), 0);
  EXPECT_EQ(canvas.Coverage(55, 30), 255);
  // This pixel lies inside the clip, so it is blank because of the rounded corner, whereas (5, 30)
  // is blank because of the clip.
  EXPECT_EQ(canvas.Coverage(59, 59), 0);
}

TEST_F(IxoShapesTest, ShapesWiderThanTheScratchCanvasUseATemporaryDib) {
  Canvas canvas(1200, 20);
  const RECT r{0, 0, 1200, 20};
  ASSERT_TRUE(FillEllipse(canvas.dc(), &r, 0x000000));
  EXPECT_EQ(canvas.Coverage(600, 10), 255);
  EXPECT_EQ(canvas.Coverage(0, 0), 0);
  const double d = EllipseDistance(3.5, 10.5, 1200, 20);
  // Sampled near the left tip, where the very flat curve closes; a wide shape drawn with a
  // sideways offset would show up here.
  EXPECT_NEAR(canvas.Coverage(3, 10), ExpectedFill(d), 1);
}

TEST_F(IxoShapesTest, BlendPixelsChecksArgumentsAndStretches) {
  Canvas canvas(20, 20);
  // Premultiplied 0xAARRGGBB, top row first: opaque black and clear above, half-transparent black
  // and opaque blue below. Stretched from 2 x 2 to 4 x 4, each source pixel covers a block of two
  // by two, so (0, 3) shows the half-transparent one.
  const uint32_t px[4] = {0xFF000000, 0x00000000, 0x80000000, 0xFF0000FF};
  const RECT r{0, 0, 4, 4};
  EXPECT_FALSE(BlendPixels(canvas.dc(), &r, nullptr, 2, 2));
  EXPECT_FALSE(BlendPixels(canvas.dc(), &r, px, 0, 2));
  const RECT empty{3, 3, 3, 9};
  EXPECT_FALSE(BlendPixels(canvas.dc(), &empty, px, 2, 2));
  ASSERT_TRUE(BlendPixels(canvas.dc(), &r, px, 2, 2));
  EXPECT_EQ(canvas.Rgb(0, 0), 0u);
  EXPECT_EQ(canvas.Rgb(1, 1), 0u);
  EXPECT_EQ(canvas.Rgb(3, 0), 0xFFFFFFu);
  EXPECT_EQ(canvas.Rgb(3, 3), 0x0000FFu);
  EXPECT_NEAR(canvas.Coverage(0, 3), 128, 2);
  const RECT off{-50, -50, -40, -40};
  // A target wholly off the canvas is valid and merely paints nothing, so it does not count as
  // failure.
  EXPECT_TRUE(BlendPixels(canvas.dc(), &off, px, 2, 2));
}

TEST_F(IxoShapesTest, PremultipliedPixelRoundsCoverage) {
  EXPECT_EQ(PremultipliedPixel(RGB(255, 255, 255), 1.0), 0xFFFFFFFFu);
  EXPECT_EQ(PremultipliedPixel(RGB(255, 0, 0), 1.0), 0xFFFF0000u);
  EXPECT_EQ(PremultipliedPixel(RGB(255, 0, 0), 0.5), 0x80800000u);  // A = 128
  // Alpha is 0.5 * 255 rounded to 128, and the channels are scaled by that rounded alpha: 200 *
  // 128 / 255 gives 100, or 0x64, then 50 and 25 for the others. Coverage above 1 is limited to 1.
  EXPECT_EQ(PremultipliedPixel(RGB(200, 100, 50), 0.5), 0x80643219u);
  EXPECT_EQ(PremultipliedPixel(RGB(1, 2, 3), 0.0), 0u);
  EXPECT_EQ(PremultipliedPixel(RGB(1, 2, 3), 3.0) >> 24, 255u);
}

TEST_F(IxoShapesTest, FillSolidRectSurvivesAFullBrushCache) {
  Canvas canvas(10, 10);
  // Each pass asks for a different colour, so brushes pile up well beyond a few. The last colour
  // has red 199, which is 0xC7, and must still come out right.
  for (int i = 0; i < 200; ++i) {
    const RECT r{0, 0, 10, 10};
    FillSolidRect(canvas.dc(), &r, RGB(i, 0, 0));
  }
  EXPECT_EQ(canvas.Rgb(5, 5), 0xC70000u);
}

// Tiles Direct2D drew are kept and blended again on later paints; what they
// put on a target must be what Direct2D draws for that very shape.
TEST(IxoKeptTileTest, EveryShapeBlendsWhatDirect2DDrawsForItAlone) {
  // The radius matters for kinds 0 and 1 and the width for 1 and 3; rows of other kinds leave them
  // at 0.
  struct Case {
    const char* name;
    int kind;  // 0 fill, 1 stroke, 2 ellipse, 3 ring
    RECT rect;
    int radius;
    int width;
    COLORREF colour;
  };
  // Neighbours differ in one thing each: colour, radius, stroke, size.
  const Case kCases[] = {
      {"card", 0, {2, 2, 90, 50}, 8, 0, RGB(200, 30, 40)},
      {"card, other colour", 0, {2, 2, 90, 50}, 8, 0, RGB(20, 160, 90)},
      {"card, other radius", 0, {2, 2, 90, 50}, 5, 0, RGB(200, 30, 40)},
      {"card, taller", 0, {2, 2, 90, 58}, 8, 0, RGB(200, 30, 40)},
      {"outline", 1, {2, 2, 90, 50}, 8, 1, RGB(200, 30, 40)},
      {"outline, wider", 1, {2, 2, 90, 50}, 8, 2, RGB(200, 30, 40)},
      {"knob", 2, {3, 3, 17, 17}, 0, 0, RGB(250, 250, 250)},
      {"knob, larger", 2, {3, 3, 19, 19}, 0, 0, RGB(250, 250, 250)},
      {"radio", 3, {3, 3, 19, 19}, 0, 5, RGB(0, 100, 220)},
      {"radio, thin", 3, {3, 3, 19, 19}, 0, 1, RGB(0, 100, 220)},
  };
  auto draw = [](const Case& c, ixo_test::Canvas* canvas) {
    switch (c.kind) {
      case 0: return FillRoundRect(canvas->dc(), &c.rect, c.radius, c.colour);
      case 1: return StrokeRoundRect(canvas->dc(), &c.rect, c.radius, c.colour, c.width);
      case 2: return FillEllipse(canvas->dc(), &c.rect, c.colour);
      default: return StrokeEllipse(canvas->dc(), &c.rect, c.colour, c.width);
    }
  };
  // Returns the position of the first differing pixel, so a failed comparison says where to look.
  // Both canvases must have the same size, because the loops take their bounds from the first.
  auto differs = [](const ixo_test::Canvas& a, const ixo_test::Canvas& b) -> std::string {
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x)
        if (a.Rgb(x, y) != b.Rgb(x, y))
          return std::to_string(x) + "," + std::to_string(y);
    return "";
  };
  constexpr uint32_t kGrey = 0x00808080;
  std::vector<std::unique_ptr<ixo_test::Canvas>> alone;
  // The tile count before drawing shows later whether Direct2D took part at all. If it has not
  // moved, the comparison would prove nothing about kept tiles, and the test is skipped.
  const uint64_t before = Direct2DShapeTiles();
  for (const Case& c : kCases) {
    SetDirect2DShapesEnabledForTesting(true);  // nothing kept
    // These are the reference pictures: each shape is drawn straight after the switch has cleared
    // what was kept, so no neighbour can influence it.
    alone.push_back(std::make_unique<ixo_test::Canvas>(96, 64, kGrey));
    ASSERT_TRUE(draw(c, alone.back().get())) << c.name;
  }
  if (Direct2DShapeTiles() == before) GTEST_SKIP() << "no Direct2D shape path here";
  // Cleared once here and not again inside the loops, so tiles from all the shapes pile up. The
  // first round draws each shape after its neighbours, the second when every one of them has been
  // drawn before.
  SetDirect2DShapesEnabledForTesting(true);
  for (int round = 0; round < 2; ++round) {
    for (size_t i = 0; i < std::size(kCases); ++i) {
      ixo_test::Canvas canvas(96, 64, kGrey);
      ASSERT_TRUE(draw(kCases[i], &canvas));
      // The match must be exact: blending a kept tile repeats the same pixels, so no rounding
      // slack is needed.
      EXPECT_EQ(differs(canvas, *alone[i]), "")
          << kCases[i].name << (round ? ", drawn again" : ", after its neighbours");
    }
  }
  SetDirect2DShapesEnabledForTesting(false);
}

TEST(IxoDashTest, FittingGivesAWholeNumberOfPeriods) {
  const auto fit = FitDashes(100, 3, 4);
  ASSERT_TRUE(fit.has_value());
  // 100 / (3 + 4) is 14.29, rounded to 14 periods of 7.14 each. The dash keeps its share of 3/7,
  // about 3.06, and the gap takes the rest, so the pattern closes without a seam.
  EXPECT_NEAR(fit->period, 100.0 / 14, 1e-12);
  EXPECT_NEAR(fit->dash, 3 * (100.0 / 14) / 7, 1e-12);
  EXPECT_NEAR(fit->dash, 3.0612, 1e-4);
  EXPECT_NEAR(fit->gap, fit->period - fit->dash, 1e-12);
  EXPECT_NEAR(FitDashes(125, 6, 4)->period, 125.0 / 13, 1e-12);  // 12.5 rounds up
  // A length of 7 holds a single period, which is too short to look dashed, so there is no fit. A
  // period that is not positive is refused as well.
  EXPECT_FALSE(FitDashes(7, 3, 4).has_value());
  EXPECT_FALSE(FitDashes(100, 0, 0).has_value());
  EXPECT_FALSE(FitDashes(100, 3, -5).has_value());
}

TEST_F(IxoShapesTest, DashedRoundRectStartsAtTheTopEdgesLeftEnd) {
  Canvas canvas(100, 40);
  const RECT r{0, 0, 100, 40};
  ASSERT_TRUE(StrokeDashedRoundRect(canvas.dc(), &r, 10, 0x000000, 2, 6, 6));
  // The straight parts are 100 - 20 and 40 - 20 long, and the four quarter arcs make one circle of
  // radius 10. That is about 262.8 in all, or 22 periods of 11.95 with dashes of 5.97.
  const double perimeter = 2 * 80 + 2 * 20 + 2 * std::numbers::pi * 10;
  const auto fit = FitDashes(perimeter, 6, 6);
  ASSERT_TRUE(fit.has_value());
  // Top edge, row 0: the dash starts just right of x = R.
  EXPECT_EQ(canvas.Coverage(11, 0), 255);
  // The first dash starts at x = 10 and ends near 15.97, so this gives column 17, clear of the
  // dash's soft end and well before the next dash at about 21.9.
  const int gap_x = 10 + static_cast<int>(std::ceil(fit->dash)) + 1;
  EXPECT_EQ(canvas.Coverage(gap_x, 0), 0);
  EXPECT_EQ(canvas.Coverage(50, 20), 0);
  // Far from edges nothing is painted, along the edges both dash and gap occur.
  bool dash = false, gap = false;
  for (int x = 10; x < 90; ++x) {
    // Asking for exactly 255 and exactly 0 on the bottom row makes sure that dash and gap both
    // reach full strength there.
    dash |= canvas.Coverage(x, 39) == 255;
    gap |= canvas.Coverage(x, 39) == 0;
  }
  EXPECT_TRUE(dash);
  EXPECT_TRUE(gap);
}

TEST_F(IxoShapesTest, ShortOutlinesAreDrawnSolid) {
  Canvas a(20, 20), b(20, 20);
  const RECT r{2, 2, 12, 12};
  // The outline is about 35 long, less than one period of 80, so no dashes fit and it is drawn
  // solid. Zero dash and gap end in the same solid outline, which makes them the reference.
  ASSERT_TRUE(StrokeDashedRoundRect(a.dc(), &r, 3, 0x000000, 1, 40, 40));
  ASSERT_TRUE(StrokeDashedRoundRect(b.dc(), &r, 3, 0x000000, 1, 0, 0));
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) ASSERT_EQ(a.Rgb(x, y), b.Rgb(x, y));
  EXPECT_EQ(a.Coverage(7, 2), 255);
  EXPECT_EQ(a.Coverage(7, 7), 0);
  EXPECT_FALSE(StrokeDashedRoundRect(a.dc(), &r, 3, 0, 0, 4, 4));
}

TEST_F(IxoShapesTest, DashedEllipseStartsAtTheLeftmostPoint) {
  Canvas canvas(60, 60);
  const RECT r{0, 0, 60, 60};
  ASSERT_TRUE(StrokeDashedEllipse(canvas.dc(), &r, 0x000000, 2, 5, 5));
  EXPECT_EQ(canvas.Coverage(30, 30), 0);
  bool dash = false, gap = false;
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 30; ++x) {
      const double d = EllipseDistance(x + 0.5, y + 0.5, 60, 60);
      // Within 0.3 of the middle of the 2-pixel stroke, coverage across the stroke is full: 1.5 -
      // 0.3 is still above 1. Low values there come from gaps along the outline and not from its
      // soft edges.
      if (std::fabs(d + 1) > 0.3) continue;  // middle of the stroke only
      dash |= canvas.Coverage(x, y) > 200;
      gap |= canvas.Coverage(x, y) < 50;
    }
  }
  EXPECT_TRUE(dash);
  EXPECT_TRUE(gap);
  const RECT tiny{0, 0, 2, 2};
  // Here the stroke is as wide as the whole ellipse; that is still drawn, while the zero width
  // below is refused.
  EXPECT_TRUE(StrokeDashedEllipse(canvas.dc(), &tiny, 0, 2, 1, 1));
  EXPECT_FALSE(StrokeDashedEllipse(canvas.dc(), &tiny, 0, 0, 1, 1));
}

TEST(IxoLayeredTest, CoverageMultipliesThePicture) {
  std::vector<uint32_t> px(4, 0x12C86432);  // stray alpha byte is ignored
  ApplyCoverage(px.data(), 2, 2, [](double, double) { return 1.0; });
  EXPECT_EQ(px[0], 0xFFC86432u);
  std::fill(px.begin(), px.end(), 0x00C86432);
  // Coverage 0.5 becomes alpha 128, and each channel is multiplied by 128 and divided by 255 in
  // whole numbers, so 200 turns into 100.
  ApplyCoverage(px.data(), 2, 2, [](double, double) { return 0.5; });
  EXPECT_EQ(px[3], (128u << 24) | ((200u * 128 / 255) << 16) | ((100u * 128 / 255) << 8) |
                       (50u * 128 / 255));
  std::fill(px.begin(), px.end(), 0x00C86432);
  // Results outside 0..1 are limited: -3 clears the left column and 7 leaves the right one opaque,
  // with no wrap-around in the alpha byte.
  ApplyCoverage(px.data(), 2, 2, [](double x, double) { return x < 1 ? -3.0 : 7.0; });
  EXPECT_EQ(px[0], 0u);
  EXPECT_EQ(px[1], 0xFFC86432u);
  std::vector<std::pair<double, double>> seen;
  ApplyCoverage(px.data(), 2, 1, [&](double x, double y) {
    seen.push_back({x, y});
    return 1.0;
  });
  // The callback runs once per pixel, left to right, and is given pixel centres, not corners.
  EXPECT_EQ(seen, (std::vector<std::pair<double, double>>{{0.5, 0.5}, {1.5, 0.5}}));
}

TEST(IxoLayeredTest, CornerFringeIsTransparentInsideTheDisc) {
  // The fringe is opaque outside a disc centred at the square's inner corner. For corner 0 and
  // size 8 that centre is (8, 8), so (7.5, 7.5) is clear and (0.5, 0.5) is covered.
  EXPECT_DOUBLE_EQ(CornerFringeCoverage(0, 8, 7.5, 7.5), 0.0);
  EXPECT_DOUBLE_EQ(CornerFringeCoverage(0, 8, 0.5, 0.5), 1.0);
  EXPECT_DOUBLE_EQ(CornerFringeCoverage(3, 8, 0.5, 0.5), 0.0);  // centre at (0, 0)
  EXPECT_DOUBLE_EQ(CornerFringeCoverage(1, 8, 7.5, 0.5), 1.0);  // centre at (0, 8)
  Canvas canvas(8, 8, 0);
  PaintCornerFringe(canvas.dc(), 0, 8, RGB(0, 0, 255), RGB(255, 255, 255));
  EXPECT_EQ(canvas.Rgb(0, 0), 0xFFu);        // fill, no border colour
  EXPECT_EQ(canvas.Rgb(7, 7), 0xFFu);        // inside the disc: border ramp is far
  EXPECT_EQ(canvas.Rgb(2, 2) & 0xFF, 0xFFu);
  // The fill has no red and the border is white, so any red here comes from the border. Blue is
  // full in both colours and cannot tell them apart.
  EXPECT_GT((canvas.Rgb(2, 2) >> 16) & 0xFF, 0u);  // distance 8.5: the border arc
  EXPECT_FALSE(RenderCornerFringeWindow(nullptr, 4, 8, 0, 0));
  EXPECT_FALSE(RenderCornerFringeWindow(nullptr, 0, 0, 0, 0));
  EXPECT_FALSE(RenderLayeredWindow(nullptr, 10, 10, [](HDC) {},
                                   [](double, double) { return 1.0; }, 255));
}

TEST(IxoLayeredTest, RenderLayeredWindowUpdatesALayeredWindow) {
  HWND window = ixo_test::CreateLayeredPopup(L"IxoLayeredTestWindow", 10, 10);
  ASSERT_TRUE(window);
  int painted = 0;
  // The window starts at 10 x 10, so the size measured afterwards shows that rendering gave it the
  // picture's 30 x 20. The counter shows that the paint callback ran exactly once.
  EXPECT_TRUE(RenderLayeredWindow(
      window, 30, 20,
      [&](HDC dc) {
        ++painted;
        const RECT r{0, 0, 30, 20};
        FillSolidRect(dc, &r, RGB(10, 20, 30));
      },
      [](double x, double y) { return RoundRectCoverage(x, y, 30, 20, 6, 15); }, 200));
  EXPECT_EQ(painted, 1);
  RECT r{};
  GetWindowRect(window, &r);
  EXPECT_EQ(r.right - r.left, 30);
  EXPECT_EQ(r.bottom - r.top, 20);
  EXPECT_FALSE(RenderLayeredWindow(window, 0, 20, [](HDC) {},
                                   [](double, double) { return 1.0; }, 255));
  EXPECT_TRUE(RenderCornerFringeWindow(window, 2, 8, 0xFFFFFF, 0x808080));
  DestroyWindow(window);
}

TEST(IxoLayeredTest, AFringeOutsideItsCornersOrSizesLeavesTheWindowAsItWas) {
  HWND window = ixo_test::CreateLayeredPopup(L"IxoLayeredFringeArgsWindow", 10, 10);
  ASSERT_TRUE(window);
  // A first render sets a known size of 30 x 20, which differs from all the fringe sizes tried
  // below, so an unwanted render would show.
  ASSERT_TRUE(RenderLayeredWindow(
      window, 30, 20, [](HDC dc) {
        const RECT r{0, 0, 30, 20};
        FillSolidRect(dc, &r, RGB(10, 20, 30));
      },
      [](double, double) { return 1.0; }, 255));
  const auto size = [window] {
    RECT r{};
    GetWindowRect(window, &r);
    return std::pair<LONG, LONG>{r.right - r.left, r.bottom - r.top};
  };
  struct Case {
    int corner;
    int size;
  };
  // Corners run from 0 to 3 and sizes must be positive. -4 is listed besides -1 because a
  // remainder or bit mask would turn it into the valid corner 0.
  for (const Case& c : {Case{4, 8}, Case{-1, 8}, Case{-4, 8}, Case{0, 0}, Case{2, -3}}) {
    SCOPED_TRACE(testing::Message() << "corner " << c.corner << " size " << c.size);
    EXPECT_FALSE(RenderCornerFringeWindow(window, c.corner, c.size, 0xFFFFFF, 0x808080));
    EXPECT_EQ(size(), (std::pair<LONG, LONG>{30, 20}));
  }
  // A valid fringe does resize it, so the rows above would see a render.
  EXPECT_TRUE(RenderCornerFringeWindow(window, 3, 8, 0xFFFFFF, 0x808080));
  EXPECT_EQ(size(), (std::pair<LONG, LONG>{8, 8}));
  DestroyWindow(window);
}

}  // namespace
}  // namespace ixo_client
