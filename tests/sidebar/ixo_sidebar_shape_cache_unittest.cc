// The sidebar's cached shapes reach the target in pieces (the straight runs
// copied, the corners blended); every pixel, alpha included, must be what a
// blend of the whole shape gives, over any background and any clip.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ixo_sidebar_shape_cache.h"
#include "toolkit/ixo_toolkit_canvas.h"

namespace ixo_client {
namespace {

// A background that differs from pixel to pixel, alpha too, so a wrong
// blend or a copy where a blend belongs shows.
void Noise(ixo_test::Canvas& canvas) {
  GdiFlush();
  uint32_t seed = 12345;
  for (int i = 0; i < canvas.width() * canvas.height(); ++i) {
    seed = seed * 1103515245u + 12345u;
    canvas.pixels()[i] = seed;
  }
}

std::vector<uint32_t> PixelsOf(const ixo_test::Canvas& canvas) {
  GdiFlush();
  return std::vector<uint32_t>(canvas.pixels(), canvas.pixels() + canvas.width() * canvas.height());
}

struct ShapeCase {
  const char* name;
  RECT rect;
  int radius;
  int stroke;  // 0: a fill
  COLORREF colour;
};

// Rows, hovers, outlines, focus rings, pills, circles and odd sizes of the sidebar.
const ShapeCase kShapes[] = {
    {"TabRowFill", {6, 10, 234, 48}, 6, 0, RGB(230, 232, 236)},
    {"ActiveRowOutline", {6, 10, 234, 48}, 6, 1, RGB(120, 124, 130)},
    {"FocusRing", {6, 12, 234, 46}, 6, 2, RGB(20, 110, 230)},
    {"Pill", {20, 30, 60, 46}, 8, 0, RGB(90, 90, 90)},
    {"Circle", {40, 20, 56, 36}, 8, 0, RGB(200, 40, 40)},
    {"ScrollThumb", {240, 5, 246, 95}, 3, 0, RGB(140, 140, 140)},
    {"SquareCorners", {10, 60, 60, 80}, 0, 0, RGB(10, 200, 10)},
    {"RadiusBeyondHalf", {70, 60, 100, 70}, 20, 0, RGB(0, 0, 255)},
    {"OddSizes", {101, 51, 134, 68}, 5, 0, RGB(255, 128, 0)},
    {"WideOutline", {120, 20, 250, 90}, 12, 3, RGB(60, 60, 200)},
    {"Tiny", {3, 3, 6, 6}, 1, 0, RGB(255, 255, 255)},
};

std::vector<uint32_t> Draw(const ShapeCase& c, bool whole, const RECT* clip, POINT origin) {
  ixo_test::Canvas canvas(260, 100);
  Noise(canvas);
  SidebarShapeCache shapes;
  shapes.SetWholeBlendsForTesting(whole);
  if (clip) IntersectClipRect(canvas.dc(), clip->left, clip->top, clip->right, clip->bottom);
  SetViewportOrgEx(canvas.dc(), origin.x, origin.y, nullptr);
  // Twice: the second draw is of the cached bitmap, as every later paint.
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_TRUE(c.stroke ? shapes.StrokeRoundRect(canvas.dc(), c.rect, c.radius, c.colour, c.stroke)
                         : shapes.FillRoundRect(canvas.dc(), c.rect, c.radius, c.colour));
  }
  return PixelsOf(canvas);
}

TEST(SidebarShapeCacheTest, PiecesPaintExactlyWhatTheWholeShapeBlends) {
  const RECT partial{0, 0, 130, 27};  // a repaint that cuts the shapes
  struct Variant {
    const char* name;
    const RECT* clip;
    POINT origin;
  };
  const Variant variants[] = {
      {"whole canvas", nullptr, {0, 0}},
      {"clipped", &partial, {0, 0}},
      {"moved origin", nullptr, {3, -4}},
  };
  for (const ShapeCase& c : kShapes) {
    for (const Variant& v : variants) {
      SCOPED_TRACE(std::string(c.name) + ", " + v.name);
      const std::vector<uint32_t> expected = Draw(c, true, v.clip, v.origin);
      const std::vector<uint32_t> drawn = Draw(c, false, v.clip, v.origin);
      ASSERT_EQ(drawn.size(), expected.size());
      int first = -1;
      for (size_t i = 0; i < drawn.size() && first < 0; ++i) {
        if (drawn[i] != expected[i]) first = static_cast<int>(i);
      }
      EXPECT_EQ(first, -1) << "first differing pixel at x " << first % 260 << ", y "
                           << first / 260;
      // Where the shape meets the clip it was drawn at all.
      RECT placed = c.rect;
      OffsetRect(&placed, v.origin.x, v.origin.y);
      RECT reached{};
      if (!v.clip || IntersectRect(&reached, &placed, v.clip)) {
        ixo_test::Canvas bare(260, 100);
        Noise(bare);
        EXPECT_NE(drawn, PixelsOf(bare));
      }
    }
  }
}

}  // namespace
}  // namespace ixo_client
