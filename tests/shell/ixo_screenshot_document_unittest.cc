// The screenshot editor's document: per-kind bounds and hit tests, resizing
// through MapAnnotation, size steps, cropping of images and documents,
// duplication and stacking, and whole-state undo and redo with the dirty
// rule, including ids and rectangles that make no sense.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "ixo_screenshot_document.h"

namespace ixo_client {
namespace {

// These two feed geometry with values that ordinary range checks let through: every ordered
// comparison with a NaN is false, and an infinity has no integer column to round to.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Every pixel encodes its own column and row, so a crop shows which ones it
// kept.
std::shared_ptr<const BgraImage> Numbered(int w, int h) {
  auto image = std::make_shared<BgraImage>();
  image->width = w;
  image->height = h;
  // The buffer is tightly packed, four bytes a pixel and w * 4 bytes a row with no padding. The
  // cast comes first so that the product is worked out in size_t and not in int.
  image->pixels.resize(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &image->pixels[(static_cast<size_t>(y) * w + x) * 4];
      // The column is split over two bytes, low in p[0] and high in p[2], so column 300 is stored
      // as 44 and 1. The row gets one byte, so rows repeat after 256; the images in these tests
      // stay below that height.
      p[0] = static_cast<uint8_t>(x);
      p[1] = static_cast<uint8_t>(y);
      p[2] = static_cast<uint8_t>(x >> 8);
      p[3] = 255;
    }
  }
  return image;
}

// Joins the two column bytes again: 44 | (1 << 8) is 300. The image's own width is the stride, so
// a crop is read with the crop's layout. x and y are not checked, so a test must know the image
// exists and is large enough first.
int PixelColumn(const BgraImage& image, int x, int y) {
  const uint8_t* p = &image.pixels[(static_cast<size_t>(y) * image.width + x) * 4];
  return p[0] | (p[2] << 8);
}
// Gives the source row modulo 256, since Numbered stores one byte for it.
int PixelRow(const BgraImage& image, int x, int y) {
  return image.pixels[(static_cast<size_t>(y) * image.width + x) * 4 + 1];
}

// Stores the corners exactly as given, without ordering them, so a test can pass a shape drawn
// backwards. It serves each kind that lives in corner1 and corner2, and also values outside the
// enum.
ScreenshotAnnotation Box(AnnotationKind kind, double x0, double y0, double x1, double y1,
                         double stroke = 2, bool fill = false) {
  ScreenshotAnnotation a;
  a.kind = kind;
  a.corner1 = {x0, y0};
  a.corner2 = {x1, y1};
  a.stroke = stroke;
  a.fill = fill;
  a.color = 0xFFFF0000;
  return a;
}

// An arrow lives in start (tail) and end (head). The corners keep their defaults, and the
// direction matters, so the two points are never swapped.
ScreenshotAnnotation Arrow(double x0, double y0, double x1, double y1, double stroke = 2) {
  ScreenshotAnnotation a;
  a.kind = AnnotationKind::kArrow;
  a.start = {x0, y0};
  a.end = {x1, y1};
  a.stroke = stroke;
  return a;
}

ScreenshotAnnotation Freehand(std::vector<PointD> points, double stroke = 2) {
  ScreenshotAnnotation a;
  a.kind = AnnotationKind::kFreehand;
  a.points = std::move(points);
  a.stroke = stroke;
  return a;
}

// The stroke of 40 means nothing for text. If a hit test added half of it, the box 0..100 would
// reach 120 and the point at x 110 would wrongly count as a hit.
ScreenshotAnnotation Text(double x0, double y0, double x1, double y1, std::wstring text) {
  ScreenshotAnnotation a = Box(AnnotationKind::kText, x0, y0, x1, y1, /*stroke=*/40);
  a.fontSize = 24;
  a.text = std::move(text);
  return a;
}

// Ids in stacking order, bottom first: Add appends at the end, and the last entry is the topmost
// one.
std::vector<uint64_t> Order(const ScreenshotDocument& doc) {
  std::vector<uint64_t> ids;
  for (const ScreenshotAnnotation& a : doc.Current().annotations) ids.push_back(a.id);
  return ids;
}

// Uses EXPECT and not ASSERT, so one wrong edge still lets the other three be reported under the
// same label.
void ExpectRect(const RectD& got, double l, double t, double r, double b, const std::string& what) {
  EXPECT_DOUBLE_EQ(got.left, l) << what;
  EXPECT_DOUBLE_EQ(got.top, t) << what;
  EXPECT_DOUBLE_EQ(got.right, r) << what;
  EXPECT_DOUBLE_EQ(got.bottom, b) << what;
}

TEST(ScreenshotDocumentTest, NewDocumentIsCleanWithNothingToUndoOrHit) {
  ScreenshotDocument doc(Numbered(50, 40));
  EXPECT_FALSE(doc.IsDirty());
  EXPECT_EQ(doc.UndoDepth(), 0u);
  EXPECT_EQ(doc.RedoDepth(), 0u);
  // The tolerance of 100 covers the whole image, so the 0 comes from there being nothing to hit.
  // Zero is the "no annotation" answer, and ids start at 1.
  EXPECT_EQ(doc.HitTest({10, 10}, 100), 0u);
  EXPECT_FALSE(doc.Undo());
  EXPECT_FALSE(doc.Redo());
  EXPECT_EQ(doc.Current().revision, 0u);
  EXPECT_EQ(doc.Current().image->width, 50);
}

TEST(ScreenshotDocumentTest, KindNamesAndScale) {
  const struct {
    int32_t kind;
    const char* name;
  } names[] = {{0, "arrow"}, {1, "freehand"}, {2, "text"},    {3, "rectangle"},
               {4, "ellipse"}, {5, "blur"},   {6, "unknown"}, {-1, "unknown"}};
  // The cast also builds kinds outside the enum, 6 and -1. Their name must fall back to "unknown"
  // and not index past a table.
  for (const auto& c : names)
    EXPECT_STREQ(AnnotationKindName(static_cast<AnnotationKind>(c.kind)), c.name) << c.kind;

  const struct {
    double ratio, scale;
  } scales[] = {{0, 1}, {-1, 1}, {kNaN, 1}, {kInf, 1}, {-kInf, 1}, {1, 1}, {2, 1}, {3, 1.5}, {4.5, 2.25}};
  // The scale is half the ratio but never below 1: 3 gives 1.5, while 1 gives 0.5 and is raised to
  // 1. Zero, negative and non-finite ratios all give 1.
  for (const auto& c : scales) EXPECT_DOUBLE_EQ(AnnotationScale(c.ratio), c.scale) << c.ratio;
}

// The reach t is the tolerance plus half the stroke for outlined kinds. A 4 x 4 outline with t = 3
// has no hole left, so its centre hits. The rectangle band has square corners: (-2.5, -2.5) hits
// although it lies about 3.5 from the corner. Strokes measure true distance, so a single point at
// (10, 10) reaches (12, 12), 2.83 away, but not (13, 13), 4.24 away.
TEST(ScreenshotDocumentTest, HitTestsFollowEachKindsShape) {
  const struct {
    const char* what;
    ScreenshotAnnotation a;
    PointD p;
    double tol;
    bool hit;
  } cases[] = {
      // Unfilled rectangle 100 x 100, stroke 2, tolerance 2: t = 3.
      {"rect centre misses", Box(AnnotationKind::kRectangle, 0, 0, 100, 100), {50, 50}, 2, false},
      {"rect 2.9 outside edge", Box(AnnotationKind::kRectangle, 0, 0, 100, 100), {-2.9, 50}, 2, true},
      {"rect 3.1 outside edge", Box(AnnotationKind::kRectangle, 0, 0, 100, 100), {-3.1, 50}, 2, false},
      {"rect 2.9 inside edge", Box(AnnotationKind::kRectangle, 0, 0, 100, 100), {50, 97.1}, 2, true},
      {"rect 3.1 inside edge", Box(AnnotationKind::kRectangle, 0, 0, 100, 100), {50, 96.9}, 2, false},
      {"rect drawn backwards", Box(AnnotationKind::kRectangle, 100, 100, 0, 0), {101, 50}, 2, true},
      {"filled rect centre", Box(AnnotationKind::kRectangle, 0, 0, 100, 100, 2, true), {50, 50}, 2, true},
      {"filled rect outside", Box(AnnotationKind::kRectangle, 0, 0, 100, 100, 2, true), {104, 50}, 2, false},
      {"small rect inside", Box(AnnotationKind::kRectangle, 0, 0, 4, 4), {2, 2}, 2, true},
      {"small rect corner band", Box(AnnotationKind::kRectangle, 0, 0, 4, 4), {-2.5, -2.5}, 2, true},
      // Ellipse 0..100 x 0..60: radii 50, 30.
      {"ellipse centre unfilled", Box(AnnotationKind::kEllipse, 0, 0, 100, 60), {50, 30}, 2, false},
      {"ellipse centre filled", Box(AnnotationKind::kEllipse, 0, 0, 100, 60, 2, true), {50, 30}, 2, true},
      {"ellipse on outline", Box(AnnotationKind::kEllipse, 0, 0, 100, 60), {100, 30}, 2, true},
      {"ellipse box corner", Box(AnnotationKind::kEllipse, 0, 0, 100, 60), {2, 2}, 2, false},
      {"ellipse zero width on line", Box(AnnotationKind::kEllipse, 10, 0, 10, 100), {12.5, 50}, 2, true},
      {"ellipse zero width off line", Box(AnnotationKind::kEllipse, 10, 0, 10, 100), {13.5, 50}, 2, false},
      {"ellipse zero width past end", Box(AnnotationKind::kEllipse, 10, 0, 10, 100), {10, 104}, 2, false},
      {"small ellipse centre", Box(AnnotationKind::kEllipse, 0, 0, 4, 4), {2, 2}, 2, true},
      // Arrows: distance to the shaft.
      {"arrow on shaft", Arrow(0, 0, 100, 0), {50, 2.9}, 2, true},
      {"arrow off shaft", Arrow(0, 0, 100, 0), {50, 3.1}, 2, false},
      {"arrow past head", Arrow(0, 0, 100, 0), {102.9, 0}, 2, true},
      {"arrow beyond head", Arrow(0, 0, 100, 0), {103.1, 0}, 2, false},
      {"arrow of one point", Arrow(5, 5, 5, 5), {7, 7}, 2, true},
      // Freehand.
      {"freehand one point near", Freehand({{10, 10}}), {12, 12}, 2, true},
      {"freehand one point far", Freehand({{10, 10}}), {13, 13}, 2, false},
      {"freehand no point", Freehand({}), {0, 0}, 100, false},
      {"freehand second segment", Freehand({{0, 0}, {10, 0}, {10, 10}}), {12.5, 5}, 2, true},
      {"freehand inside the bend", Freehand({{0, 0}, {10, 0}, {10, 10}}), {5, 5}, 2, false},
      // Text and blur: the box plus tolerance, whatever the stroke (40 here).
      {"text inside", Text(0, 0, 100, 30, L"hi"), {50, 15}, 2, true},
      {"text within tolerance", Text(0, 0, 100, 30, L"hi"), {101.9, 15}, 2, true},
      {"text ignores stroke", Text(0, 0, 100, 30, L"hi"), {110, 15}, 2, false},
      {"blur inside", Box(AnnotationKind::kBlur, 10, 10, 60, 40, 40), {30, 30}, 0, true},
      {"blur outside", Box(AnnotationKind::kBlur, 10, 10, 60, 40, 40), {61, 30}, 0, false},
      {"blur backwards", Box(AnnotationKind::kBlur, 60, 40, 10, 10, 40), {30, 30}, 0, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AnnotationHitTest(c.a, c.p, c.tol), c.hit) << c.what;

  // The box is filled and the point is its centre, so an unknown kind that fell through to the
  // rectangle or blur branch would hit. Unknown kinds must miss whatever the tolerance.
  for (int32_t kind : {6, -1, 1000}) {
    ScreenshotAnnotation odd = Box(static_cast<AnnotationKind>(kind), 0, 0, 100, 100, 2, true);
    EXPECT_FALSE(AnnotationHitTest(odd, {50, 50}, 10)) << kind;
  }
}

// Bounds are the bare geometry; visual bounds add what the stroke paints outside it. Rectangle,
// ellipse and freehand grow by half the stroke, so stroke 4 turns 10..50 into 8..52. Text and blur
// do not grow. An arrow grows by its head plus the full stroke: 48 + 5 = 53, so left 20 becomes
// -33. A freehand without points reports a zero rectangle at the origin, and its visual bounds
// still get the margin.
TEST(ScreenshotDocumentTest, BoundsAndVisualBoundsPerKind) {
  const struct {
    const char* what;
    ScreenshotAnnotation a;
    RectD bounds, visual;
  } cases[] = {
      {"rectangle", Box(AnnotationKind::kRectangle, 50, 40, 10, 20, 4), {10, 20, 50, 40}, {8, 18, 52, 42}},
      {"ellipse", Box(AnnotationKind::kEllipse, 0, 0, 10, 10, 3), {0, 0, 10, 10}, {-1.5, -1.5, 11.5, 11.5}},
      {"text", Text(5, 6, 7, 8, L"x"), {5, 6, 7, 8}, {5, 6, 7, 8}},
      {"blur", Box(AnnotationKind::kBlur, 7, 8, 5, 6, 9), {5, 6, 7, 8}, {5, 6, 7, 8}},
      {"freehand", Freehand({{3, 9}, {1, 4}, {8, 2}}, 2), {1, 2, 8, 9}, {0, 1, 9, 10}},
      {"freehand empty", Freehand({}, 2), {0, 0, 0, 0}, {-1, -1, 1, 1}},
      // Stroke 5: head min(32 * 2, 3e8) * 0.75 = 48, plus the stroke.
      {"arrow", Arrow(100, 100, 20, 50, 5), {20, 50, 100, 100}, {-33, -3, 153, 153}},
      // Thin strokes still count a head of 32 * 0.75.
      {"thin arrow", Arrow(0, 0, 10, 0, 1), {0, 0, 10, 0}, {-25, -25, 35, 25}},
  };
  for (const auto& c : cases) {
    const RectD b = AnnotationBounds(c.a), v = AnnotationVisualBounds(c.a);
    ExpectRect(b, c.bounds.left, c.bounds.top, c.bounds.right, c.bounds.bottom, c.what);
    ExpectRect(v, c.visual.left, c.visual.top, c.visual.right, c.visual.bottom, c.what);
  }
  // A huge stroke caps the head part of the margin.
  const RectD huge = AnnotationVisualBounds(Arrow(0, 0, 0, 0, 1e12));
  // Both ends are at 0, so the right edge is the margin itself: a head part held at 225000000 plus
  // the stroke, which is not capped.
  EXPECT_DOUBLE_EQ(huge.right, 300000000.0 * 0.75 + 1e12);
}

TEST(ScreenshotDocumentTest, TranslateMovesEveryPoint) {
  ScreenshotAnnotation a = Freehand({{1, 2}, {3, 4}});
  // A freehand does not draw from its corners, start or end. They are filled in here because a
  // translation shifts all the point fields whatever the kind, with no switch to keep up to date.
  a.corner1 = {10, 20};
  a.corner2 = {30, 40};
  a.start = {5, 6};
  a.end = {7, 8};
  TranslateAnnotation(&a, 2.5, -1);
  EXPECT_DOUBLE_EQ(a.corner1.x, 12.5);
  EXPECT_DOUBLE_EQ(a.corner2.y, 39);
  EXPECT_DOUBLE_EQ(a.start.x, 7.5);
  EXPECT_DOUBLE_EQ(a.end.y, 7);
  EXPECT_DOUBLE_EQ(a.points[0].x, 3.5);
  EXPECT_DOUBLE_EQ(a.points[1].y, 3);
}

TEST(ScreenshotDocumentTest, MapAnnotationResizesLikeAHandleDrag) {
  // Right handle of a rectangle dragged from x 100 to x 200: twice as wide.
  ScreenshotAnnotation rect = Box(AnnotationKind::kRectangle, 0, 0, 100, 50, 3);
  // Each axis maps on its own as to.left + (x - from.left) * factor, with the factor being the new
  // width over the old, here 200 / 100 = 2. The stroke width is no part of the geometry and stays
  // at 3.
  MapAnnotation(&rect, {0, 0, 100, 50}, {0, 0, 200, 50});
  ExpectRect(NormalizeRect(rect.corner1, rect.corner2), 0, 0, 200, 50, "wider");
  EXPECT_DOUBLE_EQ(rect.stroke, 3);

  // Dragged across the left edge: mirrored, corners back in order.
  ScreenshotAnnotation mirrored = Box(AnnotationKind::kEllipse, 10, 10, 110, 60);
  // The target's right lies left of its left, so the factor is (-40 - 10) / 100 = -0.5. The old
  // corner2.x 110 lands on -40 and corner1.x stays at 10; then the two are swapped so that corner1
  // is the smaller again.
  MapAnnotation(&mirrored, {10, 10, 110, 60}, {10, 10, -40, 60});
  EXPECT_DOUBLE_EQ(mirrored.corner1.x, -40);
  EXPECT_DOUBLE_EQ(mirrored.corner2.x, 10);
  EXPECT_LT(mirrored.corner1.y, mirrored.corner2.y);

  // A freehand stroke on one horizontal line keeps its height factor 1 and
  // mirrors its points when the right handle passes the left edge.
  ScreenshotAnnotation line = Freehand({{0, 5}, {50, 5}, {100, 5}});
  // The source height is 0, so dividing by it would give 0 / 0, a NaN, for y. The factor 1 stands
  // in for that axis. On x the factor is -100 / 100 = -1, so 50 becomes -50.
  MapAnnotation(&line, {0, 5, 100, 5}, {0, 5, -100, 5});
  EXPECT_DOUBLE_EQ(line.points[0].x, 0);
  EXPECT_DOUBLE_EQ(line.points[1].x, -50);
  EXPECT_DOUBLE_EQ(line.points[2].x, -100);
  for (const PointD& p : line.points) EXPECT_DOUBLE_EQ(p.y, 5);

  // The same stroke moved down keeps its shape on the zero-height axis.
  ScreenshotAnnotation moved = Freehand({{0, 5}, {100, 5}});
  // With the factor held at 1, y is 25 + (5 - 5) * 1 = 25: the offset of the target still applies
  // on an axis without extent.
  MapAnnotation(&moved, {0, 5, 100, 5}, {0, 25, 100, 25});
  EXPECT_DOUBLE_EQ(moved.points[1].y, 25);

  // An arrow's tail and head map without being put in order.
  ScreenshotAnnotation arrow = Arrow(100, 0, 0, 100);
  // The x factor is 0.5 and the y factor 2, so the tail (100, 0) goes to (50, 0) and the head (0,
  // 100) to (0, 200). Sorting the points as for a box would make the arrow point another way.
  MapAnnotation(&arrow, {0, 0, 100, 100}, {0, 0, 50, 200});
  EXPECT_DOUBLE_EQ(arrow.start.x, 50);
  EXPECT_DOUBLE_EQ(arrow.start.y, 0);
  EXPECT_DOUBLE_EQ(arrow.end.x, 0);
  EXPECT_DOUBLE_EQ(arrow.end.y, 200);

  // Text only changes its width, at least one pixel, whatever the target.
  const struct {
    RectD to;
    double left, right;
  } texts[] = {
      {{20, 0, 220, 400}, 20, 220},
      {{220, 0, 20, 400}, 20, 220},
      {{50, 0, 50, 400}, 50, 51},
      {{50.5, 0, 50.2, 400}, 50.2, 51.2},
  };
  for (const auto& c : texts) {
    ScreenshotAnnotation text = Text(0, 10, 100, 40, L"word");
    // The target's x edges are sorted first, then the right edge is held at least one pixel past
    // the left: 50.5 and 50.2 give 50.2 to 51.2. The target height of 400 is ignored, so the top,
    // bottom and font size keep their values.
    MapAnnotation(&text, {0, 10, 100, 40}, c.to);
    EXPECT_DOUBLE_EQ(text.corner1.x, c.left);
    EXPECT_DOUBLE_EQ(text.corner2.x, c.right);
    EXPECT_DOUBLE_EQ(text.corner1.y, 10);
    EXPECT_DOUBLE_EQ(text.corner2.y, 40);
    EXPECT_DOUBLE_EQ(text.fontSize, 24);
  }
}

// The floor limits a step, it does not repair a value. 1.5 - 1 = 0.5 is raised to 1 and counts as
// a change, while a stroke already at 0.5 stays at 0.5 and reports no change. The return value
// tells the caller whether anything moved.
TEST(ScreenshotDocumentTest, StepSizeStopsAtOne) {
  const struct {
    const char* what;
    AnnotationKind kind;
    double value, delta;
    bool changed;
    double after;
  } cases[] = {
      {"stroke down to one", AnnotationKind::kRectangle, 1.5, -1, true, 1},
      {"stroke at one", AnnotationKind::kArrow, 1, -1, false, 1},
      {"stroke below one", AnnotationKind::kEllipse, 0.5, -1, false, 0.5},
      {"stroke up", AnnotationKind::kFreehand, 2.5, 1, true, 3.5},
      {"stroke to exactly one", AnnotationKind::kArrow, 2, -1, true, 1},
      {"text size down", AnnotationKind::kText, 24, -1, true, 23},
      {"text size floor", AnnotationKind::kText, 1, -1, false, 1},
  };
  for (const auto& c : cases) {
    ScreenshotAnnotation a = Box(c.kind, 0, 0, 1, 1, /*stroke=*/7);
    // A reference, so the write below goes into the annotation and the check after the step reads
    // the same member. Text steps its font size, the other kinds in the table their stroke.
    double& field = c.kind == AnnotationKind::kText ? a.fontSize : a.stroke;
    field = c.value;
    EXPECT_EQ(StepAnnotationSize(&a, c.delta), c.changed) << c.what;
    EXPECT_DOUBLE_EQ(field, c.after) << c.what;
    // The stroke was set to 7 above, so a step that touched it as well as the font size would show
    // here.
    if (c.kind == AnnotationKind::kText) {
      EXPECT_DOUBLE_EQ(a.stroke, 7) << c.what;
    }
  }
  // Blur has no size to step: the call reports no change and leaves the stroke alone even when
  // going up.
  ScreenshotAnnotation blur = Box(AnnotationKind::kBlur, 0, 0, 1, 1, 5);
  EXPECT_FALSE(StepAnnotationSize(&blur, 1));
  EXPECT_DOUBLE_EQ(blur.stroke, 5);
}

TEST(ScreenshotDocumentTest, CropImageKeepsRoundedColumnsAndRows) {
  auto image = Numbered(200, 160);
  // Halves round away from zero: columns 11..110, rows 20..120.
  auto cropped = CropImage(*image, {10.5, 20.4, 110.5, 120.6});
  ASSERT_TRUE(cropped);
  // The right and bottom edges are exclusive after rounding: 110.5 becomes 111, and 111 - 11 = 100
  // columns. Vertically 20.4 becomes 20 and 120.6 becomes 121, which makes 101 rows.
  EXPECT_EQ(cropped->width, 100);
  EXPECT_EQ(cropped->height, 101);
  EXPECT_EQ(PixelColumn(*cropped, 0, 0), 11);
  EXPECT_EQ(PixelRow(*cropped, 0, 0), 20);
  EXPECT_EQ(PixelColumn(*cropped, 99, 100), 110);
  EXPECT_EQ(PixelRow(*cropped, 99, 100), 120);

  // Edges in either order, and clamped to the image.
  auto clamped = CropImage(*image, {250, 170, 150, -30});
  ASSERT_TRUE(clamped);
  // Sorted, the rectangle is 150..250 by -30..170. Clamped to 200 x 160 it becomes 150..200 by
  // 0..160, so 50 columns and the full height remain.
  EXPECT_EQ(clamped->width, 50);
  EXPECT_EQ(clamped->height, 160);
  EXPECT_EQ(PixelColumn(*clamped, 0, 0), 150);
  EXPECT_EQ(PixelColumn(*clamped, 49, 159), 199);
  EXPECT_EQ(PixelRow(*clamped, 49, 159), 159);

  // Emptiness is judged after rounding and clamping: 10.6 and 11.4 both become column 11, so a
  // rectangle 0.8 wide keeps nothing. Edges too large for an int32 are not pulled to the image
  // edges; although -1e12..1e12 spans the whole image, the result is empty.
  const struct {
    const char* what;
    RectD r;
  } empty[] = {
      {"outside right", {300, 0, 400, 50}},
      {"outside above", {0, -50, 50, -1}},
      {"same column after rounding", {10.6, 0, 11.4, 50}},
      {"zero height", {0, 30, 50, 30}},
      {"NaN edges", {kNaN, kNaN, kNaN, kNaN}},
      {"infinite edges land on zero", {-kInf, 0, kInf, 50}},
      {"beyond int32", {-1e12, 0, 1e12, 50}},
  };
  // A null pointer is the one sign of an empty crop, so callers must test the result before they
  // read from it.
  for (const auto& c : empty) EXPECT_FALSE(CropImage(*image, c.r)) << c.what;

  // One NaN edge counts as column 0, so the crop runs from the image edge,
  // whichever side the NaN is given on.
  for (const RectD& r : {RectD{kNaN, 0, 20, 10}, RectD{20, 0, kNaN, 10}}) {
    auto fromEdge = CropImage(*image, r);
    ASSERT_TRUE(fromEdge);
    // Columns 0 to 20 exclusive give 20. In the second rectangle the NaN is the right edge, so it
    // has to be replaced by 0 before the edges are sorted; sorting a NaN first would depend on the
    // order of comparison.
    EXPECT_EQ(fromEdge->width, 20);
    EXPECT_EQ(PixelColumn(*fromEdge, 0, 0), 0);
  }

  // The size claims 100 * 100 * 4 = 40000 bytes but the buffer holds 40. The crop has to compare
  // the two before it copies, or it would read past the end of the vector.
  BgraImage shortBuffer;
  shortBuffer.width = 100;
  shortBuffer.height = 100;
  shortBuffer.pixels.resize(40);
  EXPECT_FALSE(CropImage(shortBuffer, {0, 0, 100, 100}));
  BgraImage none;
  EXPECT_FALSE(CropImage(none, {0, 0, 10, 10}));
}

TEST(ScreenshotDocumentTest, CropMovesKeepsAndDropsAnnotations) {
  ScreenshotDocument doc(Numbered(200, 160));
  const uint64_t inside = doc.Add(Box(AnnotationKind::kRectangle, 20, 30, 60, 70));
  const uint64_t outside = doc.Add(Box(AnnotationKind::kRectangle, 150, 140, 190, 150));
  // Wholly left of the new image, but its head margin (24 + 1) reaches in.
  const uint64_t nearArrow = doc.Add(Arrow(-10, 50, 0, 50, 1));
  const uint64_t farArrow = doc.Add(Arrow(-60, 50, -40, 50, 1));
  // Taken after the four additions, which are never committed. The crop is therefore the only undo
  // step, and undoing it brings back all four annotations.
  const DocumentState before = doc.Snapshot();

  ASSERT_TRUE(doc.Crop({10.5, 20.4, 110.5, 120.6}));
  EXPECT_EQ(doc.Current().image->width, 100);
  EXPECT_EQ(doc.Current().image->height, 101);
  EXPECT_EQ(Order(doc), (std::vector<uint64_t>{inside, nearArrow}));
  const ScreenshotAnnotation* moved = doc.Find(inside);
  ASSERT_TRUE(moved);
  // Annotations shift by the rounded origin (11, 20) and not by 10.5 and 20.4, so they stay on the
  // same pixels as before: 20 - 11 = 9 and 30 - 20 = 10.
  EXPECT_DOUBLE_EQ(moved->corner1.x, 9);
  EXPECT_DOUBLE_EQ(moved->corner1.y, 10);
  EXPECT_DOUBLE_EQ(doc.Find(nearArrow)->start.x, -21);
  EXPECT_FALSE(doc.Find(outside));
  EXPECT_FALSE(doc.Find(farArrow));

  // The snapshot is not moved in here because its image is compared after the undo.
  doc.Commit(before);
  EXPECT_EQ(doc.UndoDepth(), 1u);
  ASSERT_TRUE(doc.Undo());
  // Compares pointers: undo hands back the very same image object and does not rebuild its pixels.
  EXPECT_EQ(doc.Current().image, before.image);
  EXPECT_EQ(Order(doc), (std::vector<uint64_t>{inside, outside, nearArrow, farArrow}));
  EXPECT_DOUBLE_EQ(doc.Find(inside)->corner1.x, 20);
}

TEST(ScreenshotDocumentTest, CropThatLeavesNoPixelsChangesNothing) {
  ScreenshotDocument doc(Numbered(100, 100));
  const uint64_t id = doc.Add(Box(AnnotationKind::kRectangle, 20, 30, 60, 70));
  const auto image = doc.Current().image;
  for (const RectD& r : {RectD{200, 200, 300, 300}, RectD{10.6, 0, 11.4, 50},
                         RectD{kNaN, kNaN, kNaN, kNaN}, RectD{50, 50, 50, 50}}) {
    // A refused crop is all or nothing. The image pointer and the annotation positions must both
    // be unchanged, so the caller has nothing to roll back.
    EXPECT_FALSE(doc.Crop(r));
    EXPECT_EQ(doc.Current().image, image);
    EXPECT_DOUBLE_EQ(doc.Find(id)->corner1.x, 20);
  }
  // A document over no image at all refuses every crop.
  ScreenshotDocument empty(nullptr);
  EXPECT_FALSE(empty.Crop({0, 0, 10, 10}));
  // Even a document built over null has an image object to look at, with width 0, so this
  // dereference is valid.
  EXPECT_EQ(empty.Current().image->width, 0);
}

TEST(ScreenshotDocumentTest, DuplicateCopiesBottomFirstOntoTheTop) {
  ScreenshotDocument doc(Numbered(100, 100));
  // The stacking order decides the order of the copies, not the order of the ids passed in. Here b
  // is listed first, yet the copy of a comes out first and gets the lower id.
  const uint64_t a = doc.Add(Freehand({{1, 1}, {5, 5}}));
  const uint64_t b = doc.Add(Text(10, 10, 50, 40, L"note"));
  const uint64_t c = doc.Add(Box(AnnotationKind::kEllipse, 0, 0, 10, 10));
  // Listed top first and with an id that is not there.
  const std::vector<uint64_t> copies = doc.Duplicate({b, 999, a}, 12);
  ASSERT_EQ(copies.size(), 2u);
  // The id 999 uses up no number, so the copies get consecutive ids right after the highest one so
  // far.
  EXPECT_EQ(copies[0], c + 1);
  EXPECT_EQ(copies[1], c + 2);
  EXPECT_EQ(Order(doc), (std::vector<uint64_t>{a, b, c, c + 1, c + 2}));
  const ScreenshotAnnotation* strokeCopy = doc.Find(copies[0]);
  const ScreenshotAnnotation* textCopy = doc.Find(copies[1]);
  ASSERT_TRUE(strokeCopy && textCopy);
  EXPECT_EQ(strokeCopy->kind, AnnotationKind::kFreehand);
  // The offset of 12 is added on both axes to every point: 5 + 12 = 17 here, and the text box
  // 10..50 by 10..40 becomes 22..62 by 22..52.
  EXPECT_DOUBLE_EQ(strokeCopy->points[1].x, 17);
  EXPECT_DOUBLE_EQ(strokeCopy->points[1].y, 17);
  EXPECT_EQ(textCopy->text, L"note");
  EXPECT_DOUBLE_EQ(textCopy->corner1.x, 22);
  EXPECT_DOUBLE_EQ(textCopy->corner2.y, 52);
  // The originals stay where they were.
  EXPECT_DOUBLE_EQ(doc.Find(a)->points[1].x, 5);
  EXPECT_TRUE(doc.Duplicate({}, 12).empty());
  // Zero is never an assigned id, so it is skipped like any other unknown one, and the result
  // holds only the ids of copies really made.
  EXPECT_TRUE(doc.Duplicate({0, 12345}, 12).empty());
}

TEST(ScreenshotDocumentTest, RestackingIsAStablePartition) {
  ScreenshotDocument doc(Numbered(10, 10));
  const uint64_t a = doc.Add(Box(AnnotationKind::kRectangle, 0, 0, 1, 1));
  const uint64_t b = doc.Add(Box(AnnotationKind::kRectangle, 0, 0, 1, 1));
  const uint64_t c = doc.Add(Box(AnnotationKind::kRectangle, 0, 0, 1, 1));
  const uint64_t d = doc.Add(Box(AnnotationKind::kRectangle, 0, 0, 1, 1));
  // The named ids move as one group and keep their relative order from the stack, so {b, a} ends
  // as a, b on top. Using the list's order would let a selection shuffle itself each time it is
  // restacked.
  doc.BringToFront({b, a});
  EXPECT_EQ(Order(doc), (std::vector<uint64_t>{c, d, a, b}));
  doc.SendToBack({a, b});
  EXPECT_EQ(Order(doc), (std::vector<uint64_t>{a, b, c, d}));
  doc.SendToBack({d, c});
  EXPECT_EQ(Order(doc), (std::vector<uint64_t>{c, d, a, b}));
  // Unknown ids and an empty list leave the stack as it is.
  doc.BringToFront({42});
  EXPECT_EQ(Order(doc), (std::vector<uint64_t>{c, d, a, b}));
  doc.SendToBack({});
  EXPECT_EQ(Order(doc), (std::vector<uint64_t>{c, d, a, b}));
}

TEST(ScreenshotDocumentTest, HitTestFindsTheTopmostAndIdsInRectTouch) {
  ScreenshotDocument doc(Numbered(200, 200));
  const uint64_t bottom = doc.Add(Box(AnnotationKind::kRectangle, 0, 0, 100, 100, 2, true));
  const uint64_t top = doc.Add(Box(AnnotationKind::kBlur, 40, 40, 60, 60));
  // Both shapes contain this point. The search runs from the top of the stack down and stops at
  // the first hit, so the blur wins until it is sent to the back.
  EXPECT_EQ(doc.HitTest({50, 50}, 1), top);
  EXPECT_EQ(doc.HitTest({20, 20}, 1), bottom);
  EXPECT_EQ(doc.HitTest({150, 150}, 1), 0u);
  doc.SendToBack({top});
  EXPECT_EQ(doc.HitTest({50, 50}, 1), bottom);

  // The blur's right edge at x 60 touches a rectangle starting there.
  EXPECT_EQ(doc.IdsInRect({60, 45, 70, 50}), (std::vector<uint64_t>{top, bottom}));
  // The filled rectangle's visual bounds reach 101.
  EXPECT_EQ(doc.IdsInRect({101, 0, 120, 10}), (std::vector<uint64_t>{bottom}));
  // The outer edge is 100 + 2 / 2 = 101. Touching counts as overlap, so a selection starting at
  // 101 still finds the rectangle and one starting at 101.1 does not.
  EXPECT_TRUE(doc.IdsInRect({101.1, 0, 120, 10}).empty());
}

TEST(ScreenshotDocumentTest, UnknownIdsAreIgnored) {
  ScreenshotDocument doc(Numbered(10, 10));
  const uint64_t a = doc.Add(Box(AnnotationKind::kRectangle, 0, 0, 5, 5));
  EXPECT_FALSE(doc.Find(0));
  EXPECT_FALSE(doc.Find(a + 1));
  EXPECT_FALSE(doc.Find(std::numeric_limits<uint64_t>::max()));
  doc.Remove({0, a + 1, std::numeric_limits<uint64_t>::max()});
  EXPECT_EQ(Order(doc), (std::vector<uint64_t>{a}));
  // The same id listed twice removes one annotation and is no error.
  doc.Remove({a, a});
  EXPECT_TRUE(doc.Current().annotations.empty());
  // Add assigns its own id whatever the record carried.
  ScreenshotAnnotation claimed = Box(AnnotationKind::kBlur, 0, 0, 1, 1);
  claimed.id = a;
  // The id a is free again after the removal but is not reused. If it were, an id still held in an
  // undo state could come to mean another annotation.
  EXPECT_EQ(doc.Add(claimed), a + 1);
}

// The image object and every annotation's identity, geometry and style.
void ExpectSameState(const DocumentState& got, const DocumentState& want, const char* what) {
  // Pointer equality, not pixel equality: undo and redo must return the same image object.
  EXPECT_EQ(got.image, want.image) << what;
  // A size mismatch has to stop here, before the loop indexes both lists. ASSERT leaves only this
  // helper, so the calling test carries on.
  ASSERT_EQ(got.annotations.size(), want.annotations.size()) << what;
  for (size_t i = 0; i < want.annotations.size(); ++i) {
    const ScreenshotAnnotation& g = got.annotations[i];
    const ScreenshotAnnotation& w = want.annotations[i];
    EXPECT_EQ(g.id, w.id) << what;
    EXPECT_DOUBLE_EQ(g.corner1.x, w.corner1.x) << what;
    EXPECT_DOUBLE_EQ(g.corner2.x, w.corner2.x) << what;
    EXPECT_DOUBLE_EQ(g.start.y, w.start.y) << what;
    EXPECT_DOUBLE_EQ(g.stroke, w.stroke) << what;
    EXPECT_EQ(g.color, w.color) << what;
    EXPECT_EQ(g.fill, w.fill) << what;
    EXPECT_EQ(g.text, w.text) << what;
  }
}

TEST(ScreenshotDocumentTest, EveryEditKindUndoesAndRedoesWhole) {
  using Edit = std::function<void(ScreenshotDocument&, uint64_t rect, uint64_t text)>;
  // Each edit is a callable returning void, which the crop case needs because ASSERT_TRUE expands
  // to a bare return on failure.
  const struct {
    const char* what;
    Edit edit;
  } edits[] = {
      {"add", [](ScreenshotDocument& d, uint64_t, uint64_t) { d.Add(Arrow(1, 2, 30, 40)); }},
      {"remove", [](ScreenshotDocument& d, uint64_t r, uint64_t) { d.Remove({r}); }},
      {"move", [](ScreenshotDocument& d, uint64_t r, uint64_t) { TranslateAnnotation(d.Find(r), 5, 7); }},
      {"resize", [](ScreenshotDocument& d, uint64_t r, uint64_t) {
         // The factors are 80 / 40 = 2 across and 10 / 40 = 0.25 down, so the corner (50, 50) ends
         // at (90, 20).
         MapAnnotation(d.Find(r), {10, 10, 50, 50}, {10, 10, 90, 20});
       }},
      {"duplicate", [](ScreenshotDocument& d, uint64_t r, uint64_t t) { d.Duplicate({r, t}, 12); }},
      {"front", [](ScreenshotDocument& d, uint64_t r, uint64_t) { d.BringToFront({r}); }},
      {"back", [](ScreenshotDocument& d, uint64_t, uint64_t t) { d.SendToBack({t}); }},
      {"crop", [](ScreenshotDocument& d, uint64_t, uint64_t) { ASSERT_TRUE(d.Crop({5, 5, 60, 60})); }},
      {"size", [](ScreenshotDocument& d, uint64_t r, uint64_t) { StepAnnotationSize(d.Find(r), 1); }},
      {"type", [](ScreenshotDocument& d, uint64_t, uint64_t t) { d.Find(t)->text += L"!"; }},
      {"restyle", [](ScreenshotDocument& d, uint64_t r, uint64_t) {
         // Two changes between one snapshot and one commit make a single undo step.
         d.Find(r)->color = 0xFF00FF00;
         d.Find(r)->fill = true;
       }},
  };
  for (const auto& e : edits) {
    ScreenshotDocument doc(Numbered(100, 100));
    const uint64_t rect = doc.Add(Box(AnnotationKind::kRectangle, 10, 10, 50, 50));
    const uint64_t text = doc.Add(Text(60, 60, 90, 80, L"hi"));
    // A second copy of the starting state, because the one named before is moved into the history
    // and cannot be compared later.
    const DocumentState original = doc.Snapshot();

    DocumentState before = doc.Snapshot();
    // Each edit must really change the state, since an unchanged commit leaves no step. Hence
    // "front" raises the rectangle, which lies at the bottom, and "back" lowers the text, which
    // lies on top.
    e.edit(doc, rect, text);
    const DocumentState edited = doc.Snapshot();
    doc.Commit(std::move(before));
    EXPECT_EQ(doc.UndoDepth(), 1u) << e.what;
    EXPECT_TRUE(doc.IsDirty()) << e.what;
    // The two additions above did not count, as only Commit advances the revision.
    EXPECT_EQ(doc.Current().revision, 1u) << e.what;

    ASSERT_TRUE(doc.Undo()) << e.what;
    ExpectSameState(doc.Current(), original, e.what);
    // Undo brings back the state's own revision 0, which is the saved revision of a new document,
    // so the document counts as unchanged again.
    EXPECT_FALSE(doc.IsDirty()) << e.what;

    ASSERT_TRUE(doc.Redo()) << e.what;
    ExpectSameState(doc.Current(), edited, e.what);
    EXPECT_TRUE(doc.IsDirty()) << e.what;
    EXPECT_FALSE(doc.Redo()) << e.what;
  }
}

TEST(ScreenshotDocumentTest, UnchangedCommitLeavesNoStepAndKeepsRedo) {
  ScreenshotDocument doc(Numbered(10, 10));
  DocumentState before = doc.Snapshot();
  const uint64_t id = doc.Add(Box(AnnotationKind::kRectangle, 0, 0, 5, 5));
  doc.Commit(std::move(before));
  ASSERT_TRUE(doc.Undo());
  ASSERT_EQ(doc.RedoDepth(), 1u);

  // A gesture that moved away and back.
  DocumentState noop = doc.Snapshot();
  // Puts back an equal copy, so Commit has to compare contents to see that nothing happened. Were
  // this taken as an edit, the redo step waiting from above would be lost.
  doc.Restore(doc.Snapshot());
  doc.Commit(std::move(noop));
  EXPECT_EQ(doc.UndoDepth(), 0u);
  EXPECT_EQ(doc.RedoDepth(), 1u);
  EXPECT_EQ(doc.Current().revision, 0u);
  ASSERT_TRUE(doc.Redo());
  EXPECT_TRUE(doc.Find(id));

  DocumentState moveBack = doc.Snapshot();
  // The corners go 0 to 3 to 0 and 5 to 8 to 5, exact in a double, so the state equals its
  // snapshot and no step is added to the one brought back by Redo.
  TranslateAnnotation(doc.Find(id), 3, 0);
  TranslateAnnotation(doc.Find(id), -3, 0);
  doc.Commit(std::move(moveBack));
  EXPECT_EQ(doc.UndoDepth(), 1u);
  EXPECT_EQ(doc.Current().revision, 1u);

  // A NaN never equals itself, so such an edit always counts.
  DocumentState nan = doc.Snapshot();
  doc.Find(id)->stroke = kNaN;
  // Taken when the stroke is already NaN, so nothing changes between this snapshot and its commit.
  // It still adds a step, taking the depth from 1 through 2 to 3.
  DocumentState nanAgain = doc.Snapshot();
  doc.Commit(std::move(nan));
  doc.Commit(std::move(nanAgain));
  EXPECT_EQ(doc.UndoDepth(), 3u);
}

TEST(ScreenshotDocumentTest, RestoreAbandonsAnEditWithoutTouchingHistory) {
  ScreenshotDocument doc(Numbered(10, 10));
  DocumentState before = doc.Snapshot();
  doc.Add(Box(AnnotationKind::kRectangle, 0, 0, 5, 5));
  // Restore swaps in the old state without a commit, so neither the history nor the revision
  // moves. The id counter belongs to the document and not to the state, which is why it does not
  // go back.
  doc.Restore(std::move(before));
  EXPECT_TRUE(doc.Current().annotations.empty());
  EXPECT_EQ(doc.UndoDepth(), 0u);
  EXPECT_FALSE(doc.IsDirty());
  // The abandoned id is not handed out again.
  EXPECT_EQ(doc.Add(Box(AnnotationKind::kRectangle, 0, 0, 5, 5)), 2u);
}

TEST(ScreenshotDocumentTest, UndoHoldsAtMostAHundredStates) {
  ScreenshotDocument doc(Numbered(10, 10));
  // One commit more than the history can hold: the 101st pushes out the oldest state, the empty
  // document.
  for (int i = 0; i < 101; ++i) {
    DocumentState before = doc.Snapshot();
    doc.Add(Box(AnnotationKind::kRectangle, i, 0, i + 1, 1));
    doc.Commit(std::move(before));
  }
  EXPECT_EQ(doc.UndoDepth(), ScreenshotDocument::kMaxUndoStates);
  int undone = 0;
  while (doc.Undo()) ++undone;
  EXPECT_EQ(undone, 100);
  // The first change is the oldest state left: it can no longer be undone.
  ASSERT_EQ(doc.Current().annotations.size(), 1u);
  EXPECT_EQ(doc.Current().annotations[0].id, 1u);
  // A hundred undos from revision 101 lead to revision 1. The saved revision 0 can no longer be
  // reached, so the document stays dirty however far one goes back.
  EXPECT_EQ(doc.Current().revision, 1u);
  EXPECT_TRUE(doc.IsDirty());
  // Redoing everything and undoing again still moves between the same states.
  int redone = 0;
  while (doc.Redo()) ++redone;
  EXPECT_EQ(redone, 100);
  EXPECT_EQ(doc.Current().annotations.size(), 101u);
  EXPECT_EQ(doc.Current().revision, 101u);
}

TEST(ScreenshotDocumentTest, SavedRevisionDecidesDirtiness) {
  ScreenshotDocument doc(Numbered(10, 10));
  DocumentState first = doc.Snapshot();
  const uint64_t id = doc.Add(Box(AnnotationKind::kRectangle, 0, 0, 5, 5));
  doc.Commit(std::move(first));
  // Takes the revision that was saved and not simply "now", so the caller names the state it wrote
  // out.
  doc.MarkSaved(doc.Current().revision);
  EXPECT_FALSE(doc.IsDirty());

  DocumentState second = doc.Snapshot();
  TranslateAnnotation(doc.Find(id), 1, 1);
  doc.Commit(std::move(second));
  EXPECT_TRUE(doc.IsDirty());
  ASSERT_TRUE(doc.Undo());
  EXPECT_FALSE(doc.IsDirty());
  ASSERT_TRUE(doc.Redo());
  EXPECT_TRUE(doc.IsDirty());
  ASSERT_TRUE(doc.Undo());
  // This leads to revision 0 while the saved one is 1. Dirty means "different from the saved
  // revision", not "newer", so going back past a save counts as a change.
  ASSERT_TRUE(doc.Undo());
  EXPECT_TRUE(doc.IsDirty());  // back before the save
}

TEST(ScreenshotDocumentTest, CommitAfterUndoDropsRedoAndIdsKeepGrowing) {
  ScreenshotDocument doc(Numbered(10, 10));
  DocumentState before = doc.Snapshot();
  EXPECT_EQ(doc.Add(Box(AnnotationKind::kRectangle, 0, 0, 5, 5)), 1u);
  doc.Commit(std::move(before));
  ASSERT_TRUE(doc.Undo());
  EXPECT_EQ(doc.RedoDepth(), 1u);

  DocumentState again = doc.Snapshot();
  EXPECT_EQ(doc.Add(Box(AnnotationKind::kEllipse, 0, 0, 5, 5)), 2u);
  doc.Commit(std::move(again));
  EXPECT_EQ(doc.RedoDepth(), 0u);
  EXPECT_FALSE(doc.Redo());
  // The revision after the undo was 0, yet the new commit gets 2 and not 1. Revision 1 belonged to
  // the dropped state; had that state been saved, reusing its number would make this different one
  // look saved.
  EXPECT_EQ(doc.Current().revision, 2u);
  EXPECT_FALSE(doc.Find(1));
}

TEST(ScreenshotDocumentTest, SnapshotsShareTheImageAndCopyAnnotations) {
  ScreenshotDocument doc(Numbered(10, 10));
  const uint64_t id = doc.Add(Freehand({{1, 1}, {2, 2}}));
  DocumentState snap = doc.Snapshot();
  EXPECT_EQ(snap.image.get(), doc.Current().image.get());
  // Edits go straight into the live state through the pointer from Find. The snapshot must hold
  // its own points and text, or such an edit would also rewrite the state that undo is meant to
  // bring back. The image can be shared because it is const and a crop puts a new object in its
  // place.
  doc.Find(id)->points.push_back({3, 3});
  doc.Find(id)->text = L"changed";
  ASSERT_EQ(snap.annotations.size(), 1u);
  EXPECT_EQ(snap.annotations[0].points.size(), 2u);
  EXPECT_TRUE(snap.annotations[0].text.empty());
}

}  // namespace
}  // namespace ixo_client
