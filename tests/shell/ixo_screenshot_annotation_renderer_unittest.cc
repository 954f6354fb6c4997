// Drawing of screenshot annotations: the arrow head and stroke smoothing
// arithmetic, the mosaic cells of a blurred area, every kind drawn into the
// flattened image and read back pixel by pixel, the scene's clip and the
// excluded annotation, the height of text boxes, and flattened documents
// exported to PNG, JPEG and PDF read back by this machine's own ImageMagick
// and poppler.
#include <gtest/gtest.h>

#include <objbase.h>
#include <wincodec.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "common/ixo_test_util.h"
#include "ixo_com_ptr.h"
#include "ixo_screenshot_annotation_renderer.h"
#include "ixo_screenshot_document.h"
#include "ixo_screenshot_export.h"

namespace ixo_client {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Channels come in the byte order of the image, blue first. They are stored premultiplied, so
// half-transparent red is red 128 with alpha 128, not red 255. The cast keeps the size from being
// multiplied as int.
std::shared_ptr<BgraImage> Solid(int w, int h, uint8_t b, uint8_t g, uint8_t r, uint8_t a = 255) {
  auto image = std::make_shared<BgraImage>();
  image->width = w;
  image->height = h;
  image->pixels.resize(static_cast<size_t>(w) * h * 4);
  for (size_t i = 0; i < image->pixels.size(); i += 4) {
    image->pixels[i] = b;
    image->pixels[i + 1] = g;
    image->pixels[i + 2] = r;
    image->pixels[i + 3] = a;
  }
  return image;
}

// Black and white pixels alternating in both directions.
std::shared_ptr<BgraImage> Checkerboard(int w, int h) {
  // Starts all white and blackens the pixels whose x + y is odd, so (0, 0) is white. An even-sized
  // area is half black, which averages to a known grey.
  auto image = Solid(w, h, 255, 255, 255);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if ((x + y) % 2) {
        uint8_t* p = &image->pixels[(static_cast<size_t>(y) * w + x) * 4];
        p[0] = p[1] = p[2] = 0;
      }
  return image;
}

// Red first, unlike the image bytes, and int rather than uint8_t so that expected values can be
// computed and passed on without narrowing.
struct Rgb {
  int r, g, b;
};

// Turns the stored blue, green, red order around and leaves alpha out. The caller must stay within
// the image, as nothing is checked here.
Rgb At(const BgraImage& image, int x, int y) {
  const uint8_t* p = &image.pixels[(static_cast<size_t>(y) * image.width + x) * 4];
  return {p[2], p[1], p[0]};
}

// The slack applies to each channel separately and is inclusive; 0 asks for an exact match.
bool Near(Rgb got, Rgb want, int slack) {
  return std::abs(got.r - want.r) <= slack && std::abs(got.g - want.g) <= slack &&
         std::abs(got.b - want.b) <= slack;
}

std::string Show(Rgb c) {
  return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

// The corners may be given in any order, which several tests use. Colours are 0xAARRGGBB, so
// 0xFFFF0000 is opaque red.
ScreenshotAnnotation Shape(AnnotationKind kind, double x0, double y0, double x1, double y1,
                           uint32_t color, double stroke = 4, bool fill = false) {
  ScreenshotAnnotation a;
  a.kind = kind;
  a.corner1 = {x0, y0};
  a.corner2 = {x1, y1};
  a.color = color;
  a.stroke = stroke;
  a.fill = fill;
  return a;
}

ScreenshotAnnotation Arrow(double x0, double y0, double x1, double y1, uint32_t color,
                           double stroke = 4) {
  ScreenshotAnnotation a;
  a.kind = AnnotationKind::kArrow;
  a.start = {x0, y0};
  a.end = {x1, y1};
  a.color = color;
  a.stroke = stroke;
  return a;
}

// The width limits where lines wrap. The lower corner is set one font size down, although the
// laid-out text may be taller than that.
ScreenshotAnnotation Label(double x0, double y0, double width, std::wstring text, double size) {
  ScreenshotAnnotation a = Shape(AnnotationKind::kText, x0, y0, x0 + width, y0 + size, 0xFF000000, 2);
  a.fontSize = size;
  a.text = std::move(text);
  return a;
}

// Gives each test its own renderer and COM on its thread, which the imaging factory used further
// down needs. An unusable renderer ends the setup, so the drawing tests never run without one.
class AnnotationRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ASSERT_TRUE(renderer_.usable());
    ASSERT_TRUE(renderer_.strokeStyle);
  }
  void TearDown() override { CoUninitialize(); }

  // EXPECT instead of ASSERT, because an ASSERT macro returns without a value and cannot stand in
  // a function that returns an image.
  BgraImage Flatten(const ScreenshotDocument& doc) {
    BgraImage out;
    EXPECT_TRUE(RenderFlattened(&renderer_, doc, &out));
    return out;
  }

  AnnotationRenderer renderer_;
};

TEST(AnnotationGeometryTest, ArrowHeadLengthFollowsStrokeAndLength) {
  const struct {
    double stroke, length, head;
  } cases[] = {{4, 10, 3}, {4, 400, 51.2}, {1, 400, 32}, {2.5, 100, 30}, {10, 1000, 128}, {0, 50, 15}};
  // The head is the smaller of 0.3 x length and a limit set by the stroke. Stroke 4 at length 400
  // gives 51.2 rather than 120, which is 12.8 per unit of stroke, and stroke 10 gives 128. Stroke
  // 1 still gets 32, so the limit has a floor. At length 10 the length decides: 3.
  for (const auto& c : cases) {
    ScreenshotAnnotation a;
    a.stroke = c.stroke;
    EXPECT_DOUBLE_EQ(ArrowHeadLength(a, c.length), c.head) << c.stroke << " " << c.length;
  }
}

TEST(AnnotationGeometryTest, SmoothingMakesQuadraticChains) {
  // Starts with a stray point, so the empty input passes only if the call clears what was there.
  std::vector<PointD> out{{99, 99}};
  SmoothStrokePoints({}, &out);
  EXPECT_TRUE(out.empty());
  SmoothStrokePoints({{3, 4}}, &out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_DOUBLE_EQ(out[0].x, 3);

  // The result is a start point followed by pairs of control point and end point, so n points give
  // 2n - 1: two give three, three give five and four give seven. For two points the control lies
  // halfway, at (5, 10), which draws a straight line.
  SmoothStrokePoints({{0, 0}, {10, 20}}, &out);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_DOUBLE_EQ(out[1].x, 5);
  EXPECT_DOUBLE_EQ(out[1].y, 10);
  EXPECT_DOUBLE_EQ(out[2].y, 20);

  // P0, P1, mid(P1, P2), then halfway from that midpoint to P2, then P2.
  SmoothStrokePoints({{0, 0}, {10, 0}, {10, 10}}, &out);
  const std::vector<PointD> three = {{0, 0}, {10, 0}, {10, 5}, {10, 7.5}, {10, 10}};
  ASSERT_EQ(out.size(), three.size());
  for (size_t i = 0; i < three.size(); ++i) {
    EXPECT_DOUBLE_EQ(out[i].x, three[i].x) << i;
    EXPECT_DOUBLE_EQ(out[i].y, three[i].y) << i;
  }

  SmoothStrokePoints({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, &out);
  // Inner points serve as controls and the curve passes through the middles between them: (4, 2)
  // lies between the second and third points, (2, 4) between the third and fourth. The last
  // control, (1, 4), lies on the straight way to the end, so the line finishes at the recorded
  // point.
  const std::vector<PointD> four = {{0, 0}, {4, 0}, {4, 2}, {4, 4}, {2, 4}, {1, 4}, {0, 4}};
  ASSERT_EQ(out.size(), four.size());
  for (size_t i = 0; i < four.size(); ++i) {
    EXPECT_DOUBLE_EQ(out[i].x, four[i].x) << i;
    EXPECT_DOUBLE_EQ(out[i].y, four[i].y) << i;
  }
}

TEST(AnnotationGeometryTest, MosaicCellsAreAnchoredAtTheRectangle) {
  auto image = Solid(100, 100, 10, 20, 30);
  std::vector<MosaicCell> cells;
  // Drawn from bottom-right to top-left: 50 x 30 gives widths 20, 20, 10 and
  // heights 20, 10.
  MosaicCells(*image, {60, 40}, {10, 10}, 20, &cells);
  const double xs[][2] = {{10, 30}, {30, 50}, {50, 60}};
  const double ys[][2] = {{10, 30}, {30, 40}};
  ASSERT_EQ(cells.size(), 6u);
  for (int row = 0; row < 2; ++row) {
    for (int col = 0; col < 3; ++col) {
      // Cells come row by row, left to right, from the top-left corner even though the area was
      // drawn from the other end.
      const MosaicCell& c = cells[row * 3 + col];
      EXPECT_DOUBLE_EQ(c.x0, xs[col][0]);
      EXPECT_DOUBLE_EQ(c.x1, xs[col][1]);
      EXPECT_DOUBLE_EQ(c.y0, ys[row][0]);
      EXPECT_DOUBLE_EQ(c.y1, ys[row][1]);
      EXPECT_EQ(c.blue, 10);
      EXPECT_EQ(c.green, 20);
      EXPECT_EQ(c.red, 30);
      EXPECT_EQ(c.alpha, 255);
    }
  }

  // Half outside the image: only cells over it, with their own rectangles.
  MosaicCells(*image, {-30, -10}, {30, 30}, 20, &cells);
  // The columns run from -30 in steps of 20. The first, -30 to -10, ends left of the image and is
  // dropped, which leaves two columns and two rows. The cells kept are not trimmed to the image.
  const double outside[][4] = {{-10, -10, 10, 10}, {10, -10, 30, 10}, {-10, 10, 10, 30}, {10, 10, 30, 30}};
  ASSERT_EQ(cells.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_DOUBLE_EQ(cells[i].x0, outside[i][0]) << i;
    EXPECT_DOUBLE_EQ(cells[i].y0, outside[i][1]) << i;
    EXPECT_DOUBLE_EQ(cells[i].x1, outside[i][2]) << i;
    EXPECT_DOUBLE_EQ(cells[i].y1, outside[i][3]) << i;
  }

  // Far beyond the image in every direction: still only the cells over it,
  // found without walking the empty bands.
  MosaicCells(*image, {-1e9, -1e9}, {1e9 + 5, 1e9 + 5}, 20, &cells);
  // At 20 pixels a cell the area has about 100 million columns and as many rows, so visiting them
  // all would never finish. Each cell returned must overlap the 100 x 100 image.
  ASSERT_FALSE(cells.empty());
  for (const MosaicCell& c : cells) {
    EXPECT_LT(c.x0, 100);
    EXPECT_GT(c.x1, 0);
    EXPECT_LT(c.y0, 100);
    EXPECT_GT(c.y1, 0);
    // Still on the grid anchored at the rectangle's corner.
    EXPECT_DOUBLE_EQ(std::fmod(c.x0 + 1e9, 20), 0);
  }

  const struct {
    const char* what;
    PointD a, b;
    double block;
  } none[] = {
      {"zero width", {10, 10}, {10, 50}, 20},
      {"zero block", {10, 10}, {50, 50}, 0},
      {"negative block", {10, 10}, {50, 50}, -20},
      {"NaN block", {10, 10}, {50, 50}, kNaN},
      {"infinite block", {10, 10}, {50, 50}, kInf},
      {"NaN corner", {kNaN, 10}, {50, 50}, 20},
      {"infinite corner", {-kInf, 10}, {50, 50}, 20},
      {"wholly outside", {200, 200}, {300, 300}, 20},
  };
  // The vector still holds the cells of the far-reaching area when the first case runs, so an
  // empty result also shows that a refused input clears it.
  for (const auto& c : none) {
    MosaicCells(*image, c.a, c.b, c.block, &cells);
    EXPECT_TRUE(cells.empty()) << c.what;
  }
  // An image without pixels has nothing to average and yields no cells.
  BgraImage empty;
  MosaicCells(empty, {0, 0}, {50, 50}, 20, &cells);
  EXPECT_TRUE(cells.empty());
}

TEST(AnnotationGeometryTest, MosaicAveragesRoundAndComposeOverWhite) {
  std::vector<MosaicCell> cells;
  // Half black and half white pixels: (12750 + 50) / 100 rounds up to 128.
  // Transparent pixels show white; half-transparent red becomes pink.
  const struct {
    const char* what;
    std::shared_ptr<BgraImage> image;
    Rgb want;
  } averages[] = {
      {"checkerboard", Checkerboard(10, 10), {128, 128, 128}},
      {"transparent", Solid(20, 20, 0, 0, 0, 0), {255, 255, 255}},
      {"half red", Solid(20, 20, 0, 0, 128, 128), {255, 127, 127}},
  };
  for (const auto& c : averages) {
    // The checkerboard is 10 pixels high but the area is 20, so half of its cell hangs below the
    // image. The average still divides by the 100 pixels that exist, not by 200.
    MosaicCells(*c.image, {0, 0}, {static_cast<double>(c.image->width), 20}, 20, &cells);
    ASSERT_EQ(cells.size(), 1u) << c.what;
    // The half-red case adds the white that shows through: red 128 + 127 = 255, green and blue 0 +
    // 127 = 127.
    EXPECT_TRUE(Near({cells[0].red, cells[0].green, cells[0].blue}, c.want, 0)) << c.what;
    EXPECT_EQ(cells[0].alpha, 255) << c.what;
  }

  // A block of 64 samples every fourth column and row from the first: black
  // lines on those columns read as black, not as a quarter grey.
  auto lines = Solid(64, 64, 255, 255, 255);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; x += 4) {
      uint8_t* p = &lines->pixels[(static_cast<size_t>(y) * 64 + x) * 4];
      p[0] = p[1] = p[2] = 0;
    }
  MosaicCells(*lines, {0, 0}, {64, 64}, 64, &cells);
  ASSERT_EQ(cells.size(), 1u);
  EXPECT_EQ(cells[0].red, 0);
  // With a block of 20 every pixel is read: a quarter black.
  MosaicCells(*lines, {0, 0}, {20, 20}, 20, &cells);
  ASSERT_EQ(cells.size(), 1u);
  // Columns 0, 4, 8, 12 and 16 are black, which is 100 of 400 pixels. The integer division takes
  // 191.75 to 191.
  EXPECT_EQ(cells[0].red, (255 * 300 + 200) / 400);
}

TEST_F(AnnotationRendererTest, ShapesFillAtFourFifthsAndOutlineInFull) {
  ScreenshotDocument doc(Solid(160, 100, 255, 0, 0));  // blue
  // Drawn from the bottom-right corner: the same box either way.
  doc.Add(Shape(AnnotationKind::kRectangle, 70, 60, 10, 10, 0xFFFF0000, 4, /*fill=*/true));
  doc.Add(Shape(AnnotationKind::kEllipse, 150, 90, 90, 10, 0xFF00FF00, 4, /*fill=*/true));
  const BgraImage flat = Flatten(doc);
  ASSERT_EQ(flat.width, 160);
  ASSERT_EQ(flat.height, 100);
  // A fill at four fifths over blue gives red 255 x 0.8 = 204 and leaves blue 255 x 0.2 = 51. The
  // outline is centred on the box edge, so a stroke of 4 covers two pixels on either side: y 60 is
  // on it and y 66 is clear. The point (93, 13) is inside the ellipse's box but outside its curve.
  const struct {
    const char* what;
    int x, y;
    Rgb want;
  } cases[] = {
      {"rectangle inside", 40, 35, {204, 0, 51}},
      {"rectangle left edge", 10, 35, {255, 0, 0}},
      {"rectangle bottom edge", 40, 60, {255, 0, 0}},
      {"left of the rectangle", 5, 35, {0, 0, 255}},
      {"below the rectangle", 40, 66, {0, 0, 255}},
      {"ellipse centre", 120, 50, {0, 204, 51}},
      {"ellipse left point", 90, 50, {0, 255, 0}},
      {"ellipse box corner", 93, 13, {0, 0, 255}},
  };
  for (const auto& c : cases)
    EXPECT_TRUE(Near(At(flat, c.x, c.y), c.want, 3)) << c.what << " " << Show(At(flat, c.x, c.y));

  // Unfilled, the inside shows the image.
  ScreenshotDocument outline(Solid(80, 80, 255, 0, 0));
  outline.Add(Shape(AnnotationKind::kRectangle, 10, 10, 70, 70, 0xFFFF0000, 4));
  const BgraImage open = Flatten(outline);
  // No slack at all: an unfilled shape must leave the inside untouched.
  EXPECT_TRUE(Near(At(open, 40, 40), {0, 0, 255}, 0)) << Show(At(open, 40, 40));
  EXPECT_TRUE(Near(At(open, 70, 40), {255, 0, 0}, 3)) << Show(At(open, 70, 40));
}

TEST_F(AnnotationRendererTest, ArrowsHaveAnOpenHeadAndNoneWhenTheyHaveNoLength) {
  ScreenshotDocument doc(Solid(140, 80, 255, 255, 255));
  // Head 30 long (0.3 x 100) with wings at 45 degrees back from the tip.
  doc.Add(Arrow(10, 40, 110, 40, 0xFF000000, 4));
  const BgraImage flat = Flatten(doc);
  // The wing points are mirror images about the shaft at y 40, since pixel 29 has its centre at
  // 29.5 and pixel 50 at 50.5. At x 95 the upper wing is near y 25 and the shaft starts at y 38,
  // so y 33 falls in the gap that makes the head open.
  const struct {
    const char* what;
    int x, y;
    bool inked;
  } cases[] = {
      {"shaft", 60, 40, true},
      {"upper wing", 99, 29, true},
      {"lower wing", 99, 50, true},
      {"upper wing end", 90, 20, true},
      {"inside the head", 95, 33, false},
      {"beyond the tip", 118, 40, false},
      {"above the shaft", 60, 34, false},
  };
  for (const auto& c : cases) {
    const Rgb got = At(flat, c.x, c.y);
    EXPECT_EQ(got.r < 128, c.inked) << c.what << " " << Show(got);
  }

  ScreenshotDocument dot(Solid(60, 60, 255, 255, 255));
  // Start and end coincide, so there is no direction to lay a head along. What remains is the
  // round cap, with a radius of 5 for the stroke of 10.
  dot.Add(Arrow(30, 30, 30, 30, 0xFF000000, 10));
  const BgraImage flatDot = Flatten(dot);
  EXPECT_LT(At(flatDot, 30, 30).r, 128) << "round-capped dot";
  // A head would reach 32 px back from the tip along some direction.
  for (const auto& p : {std::pair{30, 10}, std::pair{10, 30}, std::pair{50, 30}, std::pair{15, 15}})
    EXPECT_EQ(At(flatDot, p.first, p.second).r, 255) << p.first << "," << p.second;
}

TEST_F(AnnotationRendererTest, FreehandIsADotOrASmoothedLine) {
  ScreenshotDocument doc(Solid(120, 80, 255, 255, 255));
  ScreenshotAnnotation single;
  single.kind = AnnotationKind::kFreehand;
  single.points = {{20, 20}};
  single.stroke = 10;
  single.color = 0xFF0000FF;
  doc.Add(single);
  ScreenshotAnnotation line = single;
  line.stroke = 4;
  line.points = {{10, 60}, {60, 60}, {110, 60}};
  doc.Add(line);
  // A stroke without points adds nothing to the picture, and flattening must still succeed with it
  // in the document.
  ScreenshotAnnotation none = single;
  none.points.clear();
  doc.Add(none);
  const BgraImage flat = Flatten(doc);
  EXPECT_TRUE(Near(At(flat, 20, 20), {0, 0, 255}, 3)) << Show(At(flat, 20, 20));
  // The dot covers x 15 to 25, so x 27 must be untouched white.
  EXPECT_TRUE(Near(At(flat, 27, 20), {255, 255, 255}, 0)) << "dot radius is 5";
  EXPECT_TRUE(Near(At(flat, 35, 60), {0, 0, 255}, 3)) << Show(At(flat, 35, 60));
  EXPECT_TRUE(Near(At(flat, 85, 60), {0, 0, 255}, 3)) << Show(At(flat, 85, 60));
  EXPECT_TRUE(Near(At(flat, 60, 50), {255, 255, 255}, 0));

  // A wavy stroke follows its curve, lowest near y 50.6 at x 80, and never
  // reaches out to the control point (80, 60) where two segments meet.
  ScreenshotDocument wave(Solid(160, 80, 255, 255, 255));
  ScreenshotAnnotation pen = single;
  pen.stroke = 4;
  // Near x 80 the curve runs from (65, 40) to (95, 42.5) with (80, 60) as its control. Halfway
  // along, y is 40/4 + 60/2 + 42.5/4 = 50.6. The stroke adds two pixels, so the rows from 55 down
  // must stay white.
  pen.points = {{20, 40}, {50, 20}, {80, 60}, {110, 25}, {140, 55}};
  wave.Add(pen);
  const BgraImage flatWave = Flatten(wave);
  EXPECT_TRUE(Near(At(flatWave, 80, 50), {0, 0, 255}, 3)) << Show(At(flatWave, 80, 50));
  for (int y = 55; y < 62; ++y)
    for (int x = 76; x < 84; ++x)
      EXPECT_TRUE(Near(At(flatWave, x, y), {255, 255, 255}, 0)) << x << "," << y;

  // Densely recorded points, as a slow pen gives: the line ends where they do.
  ScreenshotDocument dense(Solid(80, 20, 255, 255, 255));
  ScreenshotAnnotation slow = pen;
  slow.points.clear();
  // 28 points, 0.75 apart, from x 10 to 30.25, with a half-pixel bump at every ninth to keep the
  // line from being perfectly straight. The round cap adds 2 and ends the ink near 32.25, so the
  // columns from 34 on are checked for exact white.
  for (int i = 0; i <= 27; ++i) slow.points.push_back({10 + i * 0.75, 10 + (i % 9 == 0 ? 0.5 : 0)});
  dense.Add(slow);
  const BgraImage flatDense = Flatten(dense);
  EXPECT_TRUE(Near(At(flatDense, 20, 10), {0, 0, 255}, 3)) << Show(At(flatDense, 20, 10));
  for (int x = 34; x < 80; ++x) EXPECT_TRUE(Near(At(flatDense, x, 10), {255, 255, 255}, 0)) << x;
}

TEST_F(AnnotationRendererTest, TextIsDrawnInItsBoxAndEmptyTextIsNot) {
  ScreenshotDocument doc(Solid(240, 100, 255, 255, 255));
  doc.Add(Label(10, 10, 220, L"HHHH", 40));
  const BgraImage flat = Flatten(doc);
  int darkInBox = 0, darkElsewhere = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 240; ++x) {
      const bool dark = At(flat, x, y).r < 100;
      // One and a half font sizes leave room for the line's full height; anything dark outside
      // this area is an error, even a single pixel.
      const bool inBox = x >= 10 && x < 230 && y >= 10 && y < 10 + 40 * 1.5;
      (inBox ? darkInBox : darkElsewhere) += dark;
    }
  EXPECT_GT(darkInBox, 100) << "the letters are drawn";
  EXPECT_EQ(darkElsewhere, 0);

  ScreenshotDocument empty(Solid(100, 60, 255, 255, 255));
  empty.Add(Label(10, 10, 80, L"", 30));
  // Checked pixel by pixel without slack, so neither a box outline nor a caret may appear for
  // empty text.
  const BgraImage blank = Flatten(empty);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 100; ++x)
      ASSERT_TRUE(Near(At(blank, x, y), {255, 255, 255}, 0)) << x << "," << y;
}

TEST_F(AnnotationRendererTest, TextBoxHeightGrowsWithLinesAndWrapping) {
  const ScreenshotAnnotation one = Label(0, 0, 400, L"word", 24);
  const ScreenshotAnnotation empty = Label(0, 0, 400, L"", 24);
  const ScreenshotAnnotation three = Label(0, 0, 400, L"a\nb\nc", 24);
  // The box is 60 wide, too narrow for the four words at size 24 on one line, so the height has to
  // grow without any line break in the text.
  const ScreenshotAnnotation wrapped = Label(0, 0, 60, L"word word word word", 24);
  const ScreenshotAnnotation tiny = Label(0, 0, 400, L"x", 0.25);
  const double h1 = TextBoxHeight(&renderer_, one);
  EXPECT_GE(h1, 24);
  EXPECT_LT(h1, 24 * 2);
  EXPECT_NEAR(TextBoxHeight(&renderer_, empty), h1, 0.01) << "one laid-out space";
  // Three lines should come near three times the height of one; 2.5 leaves room for rounding and
  // line spacing.
  EXPECT_GT(TextBoxHeight(&renderer_, three), 2.5 * h1);
  EXPECT_GT(TextBoxHeight(&renderer_, wrapped), 2.5 * h1);
  // The layout is made at size 1 at least; the height is never below the size.
  EXPECT_GE(TextBoxHeight(&renderer_, tiny), 0.25);
  EXPECT_GT(TextBoxHeight(&renderer_, tiny), 0.9);

  AnnotationRenderer released;
  released.Release();
  EXPECT_FALSE(released.usable());
  // Without a usable renderer nothing can be measured, so the height falls back to 1.4 times the
  // font size, here 33.6, and no layout is made.
  EXPECT_DOUBLE_EQ(TextBoxHeight(&released, one), 24 * 1.4);
  EXPECT_EQ(CreateTextLayout(&released, one), nullptr);
}

TEST_F(AnnotationRendererTest, BlurPixelatesTheImageNotTheAnnotationsUnderIt) {
  ScreenshotDocument doc(Checkerboard(100, 60));
  // The red colour and the stroke of 9 are there to be ignored: the result is plain grey, with no
  // outline.
  doc.Add(Shape(AnnotationKind::kBlur, 0, 0, 40, 40, 0xFFFF0000, 9));
  const BgraImage flat = Flatten(doc);
  // Steps of 7 change the parity of x + y, so the samples fall on pixels that were black and on
  // pixels that were white; both must now be the same grey.
  for (int y = 0; y < 40; y += 7)
    for (int x = 0; x < 40; x += 7)
      EXPECT_TRUE(Near(At(flat, x, y), {128, 128, 128}, 1)) << x << "," << y << Show(At(flat, x, y));
  // Beyond the blur the checkerboard stays.
  EXPECT_EQ(At(flat, 50, 50).r, 255);
  EXPECT_EQ(At(flat, 51, 50).r, 0);

  // Cells of different colours meet exactly on their 20-pixel grid, and the
  // last, narrower cells end at the area's edge.
  auto halves = Solid(100, 60, 255, 255, 255);
  for (int y = 0; y < 60; ++y)
    for (int x = 20; x < 40; ++x) {
      uint8_t* p = &halves->pixels[(static_cast<size_t>(y) * 100 + x) * 4];
      p[0] = p[1] = p[2] = 0;
    }
  ScreenshotDocument grid(halves);
  grid.Add(Shape(AnnotationKind::kBlur, 5, 5, 50, 50, 0xFF000000));
  // Cells start at x 5, 25, 45: the first holds 5 black columns of 20, the
  // second 15; the third is white and ends at x 50.
  const int first = (255 * 15 + 10) / 20, second = (255 * 5 + 10) / 20;
  const BgraImage flatGrid = Flatten(grid);
  // The points come in pairs on either side of a boundary, such as x 24 and 25, so a soft edge or
  // a shift by one pixel would show. Above y 5 and from y 50 down the image's own black remains.
  const struct {
    int x, y, r;
  } cells[] = {{4, 10, 255},     {5, 10, first},   {24, 10, first}, {25, 10, second},
               {44, 10, second}, {45, 10, 255},    {49, 10, 255},   {30, 4, 0},
               {30, 5, second},  {30, 49, second}, {30, 50, 0}};
  for (const auto& c : cells)
    EXPECT_TRUE(Near(At(flatGrid, c.x, c.y), {c.r, c.r, c.r}, 1))
        << c.x << "," << c.y << " " << Show(At(flatGrid, c.x, c.y));

  // A black box under a blur over a white image: the blur shows the image.
  ScreenshotDocument covered(Solid(60, 60, 255, 255, 255));
  covered.Add(Shape(AnnotationKind::kRectangle, 0, 0, 60, 60, 0xFF000000, 2, /*fill=*/true));
  covered.Add(Shape(AnnotationKind::kBlur, 10, 10, 50, 50, 0xFF000000));
  const BgraImage flatCovered = Flatten(covered);
  EXPECT_TRUE(Near(At(flatCovered, 30, 30), {255, 255, 255}, 0)) << Show(At(flatCovered, 30, 30));
  // Outside the blur the black fill at four fifths lets a fifth of the white through, 255 x 0.2 =
  // 51. This shows that the box was drawn and that the blur alone looked past it.
  EXPECT_TRUE(Near(At(flatCovered, 5, 30), {51, 51, 51}, 3)) << Show(At(flatCovered, 5, 30));
}

TEST_F(AnnotationRendererTest, FlattenedImagesAreOpaqueWithWhiteUnderTransparency) {
  ScreenshotDocument doc(Solid(30, 20, 0, 0, 0, 0));
  doc.Add(Shape(AnnotationKind::kRectangle, 5, 5, 25, 15, 0x80FF0000, 2, /*fill=*/true));
  const BgraImage flat = Flatten(doc);
  for (size_t i = 3; i < flat.pixels.size(); i += 4) ASSERT_EQ(flat.pixels[i], 255) << i;
  EXPECT_TRUE(Near(At(flat, 1, 1), {255, 255, 255}, 0)) << Show(At(flat, 1, 1));
  // Red at alpha 128 x 0.8 over white.
  const int a = static_cast<int>(std::lround(255 * (128 / 255.0 * 0.8)));
  EXPECT_TRUE(Near(At(flat, 15, 10), {255, 255 - a, 255 - a}, 3)) << Show(At(flat, 15, 10));

  BgraImage out;
  // A document without an image cannot be flattened, and neither can any document with a released
  // renderer; both are reported as false.
  ScreenshotDocument none(nullptr);
  EXPECT_FALSE(RenderFlattened(&renderer_, none, &out));
  AnnotationRenderer released;
  released.Release();
  EXPECT_FALSE(RenderFlattened(&released, doc, &out));
}

// The scene drawn into a larger target, moved by (20, 10): nothing lands
// outside the image, and the excluded annotation is left out.
TEST_F(AnnotationRendererTest, SceneIsClippedToTheImageAndSkipsTheExcludedAnnotation) {
  ScreenshotDocument doc(Solid(60, 40, 255, 0, 0));
  // Reaches 50 pixels or more past the image on each side, so without the clip it would paint the
  // black border of the larger target.
  doc.Add(Shape(AnnotationKind::kRectangle, -50, -50, 200, 200, 0xFFFF0000, 2, true));
  const uint64_t small = doc.Add(Shape(AnnotationKind::kRectangle, 5, 5, 15, 15, 0xFF00FF00, 2, true));

  ComPtr<IWICImagingFactory> wic;
  ASSERT_HRESULT_SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                            IID_PPV_ARGS(wic.put())));
  // Draws the scene into a 100 x 60 bitmap in memory and copies it out. An ASSERT inside leaves
  // just this lambda, not the test around it.
  auto draw = [&](uint64_t excluded, BgraImage* out) {
    ComPtr<IWICBitmap> bitmap;
    ASSERT_HRESULT_SUCCEEDED(wic->CreateBitmap(100, 60, GUID_WICPixelFormat32bppPBGRA,
                                               WICBitmapCacheOnLoad, bitmap.put()));
    ComPtr<ID2D1RenderTarget> target;
    ASSERT_HRESULT_SUCCEEDED(renderer_.d2dFactory->CreateWicBitmapRenderTarget(
        bitmap.get(),
        D2D1::RenderTargetProperties(D2D1_RENDER_TARGET_TYPE_SOFTWARE,
                                     D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED)),
        target.put()));
    // CreateImageBitmap returns a bare pointer; storing it through put() gives `image` the
    // ownership, so it is released on leaving.
    ComPtr<ID2D1Bitmap> image;
    *image.put() = CreateImageBitmap(target.get(), *doc.Current().image);
    ASSERT_TRUE(image.get());
    target->BeginDraw();
    // Opaque black stands out from the image and from both annotations, so any paint outside the
    // image would be noticed.
    target->Clear(D2D1::ColorF(0, 0, 0, 1));
    target->SetTransform(D2D1::Matrix3x2F::Translation(20, 10));
    DrawScene(&renderer_, target.get(), image.get(), doc, excluded);
    // Direct2D may hold drawing back and report its errors here, so this has to come before the
    // pixels are copied.
    ASSERT_HRESULT_SUCCEEDED(target->EndDraw());
    out->width = 100;
    out->height = 60;
    out->pixels.resize(100 * 60 * 4);
    // 400 is the length of a row in bytes, 100 pixels of 4 bytes.
    ASSERT_HRESULT_SUCCEEDED(bitmap->CopyPixels(nullptr, 400, 100 * 60 * 4, out->pixels.data()));
  };
  BgraImage all, without;
  // 0 matches neither annotation, so both are drawn.
  draw(/*excluded=*/0, &all);
  draw(small, &without);
  // Outside the image's rectangle (20..80, 10..50) the target keeps black.
  for (const auto& p : {std::pair{10, 30}, std::pair{90, 30}, std::pair{50, 5}, std::pair{50, 55}}) {
    EXPECT_TRUE(Near(At(all, p.first, p.second), {0, 0, 0}, 0)) << p.first << "," << p.second;
  }
  EXPECT_TRUE(Near(At(all, 50, 30), {204, 0, 51}, 3)) << Show(At(all, 50, 30));
  // Target (30, 20) is image (10, 10), inside the small box. Green at four fifths lies over the
  // mixed red (204, 0, 51) and leaves a fifth of it: 41, 204, 10.
  EXPECT_TRUE(Near(At(all, 30, 20), {41, 204, 10}, 4)) << Show(At(all, 30, 20));
  EXPECT_TRUE(Near(At(without, 30, 20), {204, 0, 51}, 3)) << Show(At(without, 30, 20));

  EXPECT_EQ(CreateImageBitmap(nullptr, *doc.Current().image), nullptr);
}

// Keeps one temporary directory under two names: the Unix path for the command-line tools and the
// same path on Wine's Z: drive, which is the Unix root, for the exporter.
class AnnotationExportTest : public AnnotationRendererTest {
 protected:
  void SetUp() override {
    AnnotationRendererTest::SetUp();
    // The process tag keeps test runs at the same time out of each other's files. The directory is
    // emptied first in case an earlier run left something.
    unix_dir_ = L"/tmp/ixo-shot-render-" + ixo_test::ProcessTag();
    ASSERT_TRUE(ixo_test::RunUnixShell(L"rm -rf " + unix_dir_ + L"; mkdir -p " + unix_dir_));
    dir_ = L"Z:" + unix_dir_;
    for (wchar_t& c : dir_)
      if (c == L'/') c = L'\\';
  }
  void TearDown() override {
    ixo_test::RunUnixShell(L"rm -rf " + unix_dir_);
    AnnotationRendererTest::TearDown();
  }
  // Runs a command and returns what it printed, errors included. The braces make the redirection
  // cover a command of several parts, and removing the file first keeps an earlier result from
  // being read as this one.
  std::string Unix(const std::wstring& command) {
    const std::wstring out = unix_dir_ + L"/out.txt";
    EXPECT_TRUE(ixo_test::RunUnixShell(L"rm -f " + out + L"; { " + command + L"; } > " + out +
                                       L" 2>&1"));
    std::wstring dos = dir_ + L"\\out.txt";
    return ixo_test::ReadIfThere(dos);
  }
  // Three pixels of a picture file: on the filled rectangle, on the blur and
  // on the plain image.
  std::vector<Rgb> ReadPixels(const std::wstring& unixFile) {
    // ImageMagick gives channels from 0 to 1; 255 times that plus a half, cut to an integer,
    // rounds to the nearest byte value.
    const std::string out = Unix(
        L"convert " + unixFile +
        L" -format '%[fx:int(255*p{40,30}.r+.5)],%[fx:int(255*p{40,30}.g+.5)],%[fx:int(255*p{40,30}.b+.5)] "
        L"%[fx:int(255*p{120,30}.r+.5)],%[fx:int(255*p{120,30}.g+.5)],%[fx:int(255*p{120,30}.b+.5)] "
        L"%[fx:int(255*p{40,90}.r+.5)],%[fx:int(255*p{40,90}.g+.5)],%[fx:int(255*p{40,90}.b+.5)]' info:");
    std::vector<Rgb> pixels(3);
    // All nine numbers must be read. Otherwise the tool's output, which may be its error message,
    // is shown with the failure.
    EXPECT_EQ(std::sscanf(out.c_str(), "%d,%d,%d %d,%d,%d %d,%d,%d", &pixels[0].r, &pixels[0].g,
                          &pixels[0].b, &pixels[1].r, &pixels[1].g, &pixels[1].b, &pixels[2].r,
                          &pixels[2].g, &pixels[2].b),
              9)
        << out;
    return pixels;
  }
  std::wstring unix_dir_;
  std::wstring dir_;
};

TEST_F(AnnotationExportTest, ExportedFilesCarryTheAnnotations) {
  // Blue image, a filled red rectangle, a blur over a checkerboard patch.
  auto image = Solid(160, 120, 255, 0, 0);
  for (int y = 10; y < 50; ++y)
    for (int x = 100; x < 140; ++x)
      if ((x + y) % 2) {
        uint8_t* p = &image->pixels[(static_cast<size_t>(y) * 160 + x) * 4];
        // The image is blue here, with green and red already 0, so clearing the one byte makes the
        // pixel black.
        p[0] = 0;
      } else {
        uint8_t* p = &image->pixels[(static_cast<size_t>(y) * 160 + x) * 4];
        p[0] = p[1] = p[2] = 255;
      }
  ScreenshotDocument doc(image);
  doc.Add(Shape(AnnotationKind::kRectangle, 10, 10, 70, 60, 0xFFFF0000, 4, /*fill=*/true));
  doc.Add(Shape(AnnotationKind::kBlur, 100, 10, 140, 50, 0xFF000000));
  BgraImage flat;
  ASSERT_TRUE(RenderFlattened(&renderer_, doc, &flat));

  // In the order ReadPixels returns them: red fill over blue, the blurred checkerboard and the
  // bare blue image.
  const Rgb want[3] = {{204, 0, 51}, {128, 128, 128}, {0, 0, 255}};
  const struct {
    ExportFormat format;
    const wchar_t* name;
    const char* kind;
    // JPEG is lossy, so its pixels get far more room than those of PNG.
    int slack;
  } cases[] = {{ExportFormat::kPng, L"a.png", "PNG", 3}, {ExportFormat::kJpg, L"a.jpg", "JPEG", 14}};
  for (const auto& c : cases) {
    std::string error;
    ASSERT_TRUE(ExportImageToFile(flat, c.format, dir_ + L"\\" + c.name, &error)) << error;
    const std::string info =
        Unix(L"identify -format '%m %w %h %[channels]' " + unix_dir_ + L"/" + c.name);
    // "srgb" without an "a" shows that the file carries no alpha channel.
    EXPECT_EQ(info, std::string(c.kind) + " 160 120 srgb");
    const std::vector<Rgb> got = ReadPixels(unix_dir_ + L"/" + c.name);
    for (int i = 0; i < 3; ++i)
      EXPECT_TRUE(Near(got[i], want[i], c.slack)) << c.kind << " pixel " << i << " " << Show(got[i]);
  }

  std::string error;
  ASSERT_TRUE(ExportImageToFile(flat, ExportFormat::kPdf, dir_ + L"\\a.pdf", &error)) << error;
  EXPECT_NE(Unix(L"pdfinfo " + unix_dir_ + L"/a.pdf").find("160 x 120 pts"), std::string::npos);
  // The page is 160 x 120 points, and at 72 dots per inch one point is one pixel, so ReadPixels
  // finds the same places as in the image files. With -singlefile the output is named page.png
  // without a page number.
  Unix(L"pdftoppm -r 72 -singlefile -png " + unix_dir_ + L"/a.pdf " + unix_dir_ + L"/page");
  const std::vector<Rgb> page = ReadPixels(unix_dir_ + L"/page.png");
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(Near(page[i], want[i], 3)) << "PDF pixel " << i << " " << Show(page[i]);
}

// Every kind in one scene, saved beside the tests for a person to look at.
TEST_F(AnnotationExportTest, EveryKindInOneSceneIsSavedAsAPicture) {
  auto image = Checkerboard(420, 260);
  // The left 200 columns become one flat light colour behind the arrow, pen and text; the
  // checkerboard stays on the right, where the blur needs something to average.
  for (int y = 0; y < 260; ++y)
    for (int x = 0; x < 200; ++x) {
      uint8_t* p = &image->pixels[(static_cast<size_t>(y) * 420 + x) * 4];
      p[0] = 235;
      p[1] = 225;
      p[2] = 215;
    }
  ScreenshotDocument doc(image);
  doc.Add(Arrow(30, 220, 170, 120, 0xFFE53935, 5));
  ScreenshotAnnotation pen;
  pen.kind = AnnotationKind::kFreehand;
  pen.points = {{20, 40}, {50, 20}, {80, 60}, {110, 25}, {140, 55}};
  pen.stroke = 4;
  pen.color = 0xFF1E88E5;
  doc.Add(pen);
  doc.Add(Label(20, 70, 170, L"Look here, then\nhere", 22));
  doc.Add(Shape(AnnotationKind::kRectangle, 230, 20, 400, 90, 0xFF43A047, 4));
  doc.Add(Shape(AnnotationKind::kEllipse, 230, 110, 330, 180, 0xFFFB8C00, 3, /*fill=*/true));
  doc.Add(Shape(AnnotationKind::kBlur, 340, 110, 415, 250, 0xFF000000));
  BgraImage flat;
  ASSERT_TRUE(RenderFlattened(&renderer_, doc, &flat));
  // Written beside the test program and not into the temporary directory, which TearDown removes.
  const std::wstring path = ixo_test::ExeDir() + L"\\screenshot-annotations.png";
  std::string error;
  ASSERT_TRUE(ExportImageToFile(flat, ExportFormat::kPng, path, &error)) << error;
  // Rectangle outline, ellipse fill and the blur's grey in the written file.
  EXPECT_TRUE(Near(At(flat, 230, 50), {67, 160, 71}, 3)) << Show(At(flat, 230, 50));
  // The fill lets a fifth of the checkerboard through, so red is 201 or 252, green 112 or 163 and
  // blue 0 or 51, depending on the pixel under it. A slack of 60 takes in both.
  EXPECT_TRUE(Near(At(flat, 280, 145), {251, 140, 0}, 60)) << Show(At(flat, 280, 145));
  EXPECT_TRUE(Near(At(flat, 380, 200), {128, 128, 128}, 1)) << Show(At(flat, 380, 200));
}

}  // namespace
}  // namespace ixo_client
