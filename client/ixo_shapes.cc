/*
 * Paints antialiased rectangles, ellipses, pills, dashed outlines and corner masks onto a GDI
 * device context. Straight parts of plain rounded shapes are filled with cached solid brushes,
 * while corners and whole ellipses go through RenderTile. It tries a Direct2D software target
 * first, then computes coverage per pixel on the CPU, and most callers draw with plain GDI if both
 * fail. The routes share one scratch bitmap and one process-wide DrawingState and take no lock, so
 * drawing belongs on a single thread. The target has to be ensured before the scratch bitmap is
 * acquired and filled, because the first ensure paints a probe into that same bitmap.
 */
#include "ixo_shapes.h"

#include <d2d1helper.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <numbers>
#include <tuple>
#include <vector>

namespace ixo_client {
namespace {

// Largest scratch bitmap side in pixels. For a bigger tile AcquireScratchCanvas returns null,
// which makes RenderTileD2D step aside and BlendPixels use a temporary bitmap.
constexpr int kMaxCanvas = 1024;
constexpr size_t kMaxBrushes = 64;
constexpr size_t kMaxStrokeStyles = 32;
constexpr double kPi = std::numbers::pi;

template <typename T>
void SafeRelease(T*& p) {
  if (p) {
    p->Release();
    p = nullptr;
  }
}

double Clamp01(double x) { return std::min(std::max(x, 0.0), 1.0); }

bool IsEmpty(const RECT* r) { return !r || r->right <= r->left || r->bottom <= r->top; }

// The kind selects the branch in ShapeCoverage, DrawShapeD2D and DrawShapeGdi, so a new kind needs
// a case in all three.
enum class ShapeKind {
  kFillRound,
  kStrokeRound,
  kCornerMask,
  kFillEllipse,
  kStrokeEllipse,
  kDashRound,
  kDashEllipse,
};

// Describes one shape for all three drawing routes, in coordinates where (0, 0) is the top left of
// the shape's rectangle. Lengths are in pixels.
struct Shape {
  ShapeKind kind;
  double w;
  double h;
  double r = 0;  // corner radius of rounded shapes
  double s = 0;  // stroke width
  std::optional<DashFit> fit;               // software dash fitting (outer edge)
  // Borrowed from the stroke style cache in DrawingState, so it is not released here and must be
  // used before a later DashStrokeStyle call can empty that cache.
  ID2D1StrokeStyle* d2dStyle = nullptr;     // Direct2D dash style, null for solid
  // False sends RenderTile straight to the coverage path.
  bool d2dAllowed = true;
  int gdiRadius = 0;
};

// Turns a signed distance (negative inside) at a pixel centre into coverage, with a ramp one pixel
// wide across the edge: -0.5 gives 1, 0 gives 0.5 and 0.5 gives 0.
double FillAlpha(double d) { return Clamp01(0.5 - d); }
// The stroke lies wholly inside the outline, between distances -s and 0, so its middle is at -s/2.
// With s = 2, a pixel centre at -0.5 gives 1.5 - 0.5, which is full coverage, and one at 0.5 gives
// 1.5 - 1.5 = 0.
double StrokeAlpha(double d, double s) { return Clamp01(s / 2 + 0.5 - std::fabs(d + s / 2)); }

// Distance travelled clockwise along the outer edge to the point nearest (x, y), starting where
// the top edge leaves the top left arc. For w = 100, h = 60, r = 10 the straight runs are 80 and
// 40 and each arc is about 15.7, so the middle of the right edge is at 80 + 15.7 + 20 = 115.7. One
// full round must equal the perimeter that StrokeDashedRoundRect fits its dashes to, or a dash is
// cut where the round closes.
double RoundRectPosition(double x, double y, double w, double h, double r) {
  const double ws = w - 2 * r;
  const double hs = h - 2 * r;
  const double j = kPi * r / 2;
  const double cx = std::min(w - r, std::max(r, x));
  const double cy = std::min(h - r, std::max(r, y));
  const double dx = x - cx;
  const double dy = y - cy;
  // Both offsets are non-zero only in a corner square, where the angle around the arc centre
  // measures the way along the arc. With y pointing down, atan2 grows clockwise, from -pi/2 to 0
  // in the top right corner.
  if (dx != 0 && dy != 0) {
    const double theta = std::atan2(dy, dx);
    if (dx > 0 && dy < 0) return ws + (theta + kPi / 2) * r;
    if (dx > 0 && dy > 0) return ws + j + hs + theta * r;
    if (dx < 0 && dy > 0) return 2 * ws + 2 * j + hs + (theta - kPi / 2) * r;
    return 2 * ws + 3 * j + 2 * hs + (theta + kPi) * r;
  }
  // Beside a straight run the nearest side decides. The bottom and left runs count backwards in x
  // and y because the path is clockwise.
  const double top = y, right = w - x, bottom = h - y, left = x;
  const double nearest = std::min({top, right, bottom, left});
  if (top == nearest) return cx - r;
  if (right == nearest) return ws + j + (cy - r);
  if (bottom == nearest) return ws + 2 * j + hs + (w - r - cx);
  return 2 * ws + 3 * j + hs + (h - r - cy);
}

// Approximates arc length by the angle in the ellipse scaled to a unit circle, times the mean
// radius, starting at the leftmost point. A full turn gives pi * (a + b), the same perimeter
// StrokeDashedEllipse fits its software dashes to, so the pattern closes without a cut dash.
double EllipsePosition(double x, double y, double w, double h) {
  const double a = w / 2, b = h / 2;
  const double nx = (x - a) / std::max(a, 0.000001);
  const double ny = (y - b) / std::max(b, 0.000001);
  return (std::atan2(ny, nx) + kPi) * (a + b) / 2;
}

// Coverage along the path: each period starts with its dash, followed by the gap. With a dash of
// 6, a position of 3 gives 1, the dash end at 6 gives 0.5, and 6.5 or later in the gap gives 0.
double DashAlpha(const DashFit& fit, double position) {
  double q = std::fmod(position, fit.period);
  // fmod keeps the sign of its input, so a negative position is moved into the range from 0 to the
  // period.
  if (q < 0) q += fit.period;
  return Clamp01(std::min(fit.dash - q, q) + 0.5);
}

// Coverage from 0 to 1 of the pixel centred at (x, y), in shape coordinates. A dashed kind without
// a fit is covered as a solid stroke.
double ShapeCoverage(const Shape& shape, double x, double y) {
  switch (shape.kind) {
    case ShapeKind::kFillRound:
      return FillAlpha(RoundRectDistance(x, y, shape.w, shape.h, shape.r));
    case ShapeKind::kStrokeRound:
      return StrokeAlpha(RoundRectDistance(x, y, shape.w, shape.h, shape.r), shape.s);
    case ShapeKind::kCornerMask:
      // The mask is the inverse of the fill: it covers what lies outside the rounded corner and
      // leaves the inside transparent.
      return 1.0 - FillAlpha(RoundRectDistance(x, y, shape.w, shape.h, shape.r));
    case ShapeKind::kFillEllipse:
      return FillAlpha(EllipseDistance(x, y, shape.w, shape.h));
    case ShapeKind::kStrokeEllipse:
      return StrokeAlpha(EllipseDistance(x, y, shape.w, shape.h), shape.s);
    case ShapeKind::kDashRound: {
      double a = StrokeAlpha(RoundRectDistance(x, y, shape.w, shape.h, shape.r), shape.s);
      // The position along the outline costs more trigonometry, so it is worked out only for
      // pixels the stroke touches.
      if (a > 0 && shape.fit)
        a *= DashAlpha(*shape.fit, RoundRectPosition(x, y, shape.w, shape.h, shape.r));
      return a;
    }
    case ShapeKind::kDashEllipse: {
      double a = StrokeAlpha(EllipseDistance(x, y, shape.w, shape.h), shape.s);
      if (a > 0 && shape.fit) a *= DashAlpha(*shape.fit, EllipsePosition(x, y, shape.w, shape.h));
      return a;
    }
  }
  return 0.0;
}

// Draws the shape's primitive in shape coordinates; false when it has none.
bool DrawShapeD2D(ID2D1RenderTarget* target, ID2D1Brush* brush, const Shape& shape) {
  const float w = static_cast<float>(shape.w), h = static_cast<float>(shape.h);
  const float s = static_cast<float>(shape.s), r = static_cast<float>(shape.r);
  switch (shape.kind) {
    case ShapeKind::kFillRound:
      target->FillRoundedRectangle(D2D1::RoundedRect(D2D1::RectF(0, 0, w, h), r, r), brush);
      return true;
    case ShapeKind::kStrokeRound:
    case ShapeKind::kDashRound: {
      // Direct2D centres a stroke on its geometry, so the rectangle and radius are inset by half
      // the width to keep the stroke inside the shape. With w = 20, s = 2 and r = 8 the path runs
      // from 1 to 19 with radius 7.
      const float m = std::max(r - s / 2, 0.0f);
      target->DrawRoundedRectangle(
          D2D1::RoundedRect(D2D1::RectF(s / 2, s / 2, w - s / 2, h - s / 2), m, m), brush, s,
          shape.d2dStyle);
      return true;
    }
    case ShapeKind::kFillEllipse:
      target->FillEllipse(D2D1::Ellipse(D2D1::Point2F(w / 2, h / 2), w / 2, h / 2), brush);
      return true;
    case ShapeKind::kStrokeEllipse:
    case ShapeKind::kDashEllipse:
      target->DrawEllipse(D2D1::Ellipse(D2D1::Point2F(w / 2, h / 2), w / 2 - s / 2, h / 2 - s / 2),
                          brush, s, shape.d2dStyle);
      return true;
    case ShapeKind::kCornerMask:
      return false;
  }
  return false;
}

// Last resort without antialiasing, drawing the whole shape rather than one tile. Dashed kinds
// come out solid here, and the corner mask draws nothing.
void DrawShapeGdi(HDC dc, const RECT* rect, const Shape& shape, COLORREF colour) {
  const int s = static_cast<int>(shape.s);
  switch (shape.kind) {
    case ShapeKind::kFillRound:
      GdiRoundRectFallback(dc, rect, shape.gdiRadius, colour, std::nullopt, 0);
      break;
    case ShapeKind::kStrokeRound:
    case ShapeKind::kDashRound:
      GdiRoundRectFallback(dc, rect, shape.gdiRadius, std::nullopt, colour, s);
      break;
    case ShapeKind::kFillEllipse:
      GdiEllipseFallback(dc, rect, colour, std::nullopt, 0);
      break;
    case ShapeKind::kStrokeEllipse:
    case ShapeKind::kDashEllipse:
      GdiEllipseFallback(dc, rect, std::nullopt, colour, s);
      break;
    case ShapeKind::kCornerMask:
      break;
  }
}

D2D1_COLOR_F ColourF(COLORREF c) {
  return D2D1::ColorF(GetRValue(c) / 255.0f, GetGValue(c) / 255.0f, GetBValue(c) / 255.0f, 1.0f);
}

// Tests the tile against the bounding box of the clip region, so a true result can still mean that
// no pixel shows.
bool TileVisible(HDC dc, const RECT& tile) {
  RECT clip{};
  const int kind = GetClipBox(dc, &clip);
  if (kind == NULLREGION) return false;
  // When the clip cannot be read the tile counts as visible, so a failed query costs time rather
  // than a missing corner.
  if (kind == ERROR) return true;
  RECT both{};
  return IntersectRect(&both, &tile, &clip) != FALSE;
}

// A tile Direct2D drew, kept as its premultiplied pixels: binding the target
// and reading it back costs far more than the blend, and painters draw the
// same few corners and knobs again on every paint.
struct KeptTileKey {
  ShapeKind kind;
  double w, h, r, s;
  int offX, offY, tw, th;
  COLORREF colour;

  auto Tie() const { return std::tie(kind, w, h, r, s, offX, offY, tw, th, colour); }
  bool operator<(const KeptTileKey& other) const { return Tie() < other.Tie(); }
};

// Limit on the total of kept pixels; at four bytes each this is 4 MiB. A single tile of the
// largest canvas size, 1024 by 1024, fills it exactly.
constexpr size_t kMaxKeptTilePixels = 1 << 20;

struct KeptTiles {
  std::map<KeptTileKey, std::vector<uint32_t>> tiles;
  // Sum of the sizes of the vectors in tiles; whoever clears the map must zero this as well.
  size_t pixels = 0;
};

// Allocated once and never freed, so no destructor runs at process exit while something may still
// draw.
KeptTiles& Kept() {
  static KeptTiles* kept = new KeptTiles();
  return *kept;
}

// Blends the top left tw by th pixels of the canvas at original size. AC_SRC_ALPHA takes the alpha
// of each pixel and expects premultiplied colours, and the constant alpha of 255 adds no further
// fading.
bool BlendCanvas(HDC dc, const RECT& place, ScratchCanvas* canvas, int tw, int th) {
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  if (!GdiAlphaBlend(dc, place.left, place.top, tw, th, canvas->dc, 0, 0, tw, th, blend))
    return false;
  ++GetDrawingState().direct2dShapeTiles;
  return true;
}

// Tries the Direct2D path for one tile; true when the tile is on the target.
bool RenderTileD2D(HDC dc, const RECT& place, int offX, int offY, int tw, int th,
                   const Shape& shape, COLORREF colour) {
  // A depth above zero forces the coverage path for as long as it lasts.
  if (GetDrawingState().softwareShapesDepth > 0) return false;
  // Must come before the canvas is acquired and filled: the first call may draw its probe into the
  // same bitmap.
  ID2D1DCRenderTarget* target = EnsurePremultipliedTarget();
  if (!target) return false;
  ScratchCanvas* canvas = AcquireScratchCanvas(tw, th);
  if (!canvas) return false;
  // Dash styles are not part of the key; those tiles are drawn each time.
  const bool keepable = !shape.d2dStyle;
  const KeptTileKey key{shape.kind, shape.w, shape.h, shape.r, shape.s, offX, offY, tw, th, colour};
  if (keepable) {
    const auto found = Kept().tiles.find(key);
    if (found != Kept().tiles.end()) {
      // GDI may still have batched work on this bitmap; it has to finish before the CPU writes the
      // pixels.
      GdiFlush();
      // Copied row by row because the canvas can be wider than the tile: rows are canvas->width
      // apart there but tw apart in the kept copy.
      for (int y = 0; y < th; ++y)
        std::copy_n(found->second.data() + static_cast<size_t>(y) * tw, tw,
                    canvas->pixels + static_cast<size_t>(y) * canvas->width);
      return BlendCanvas(dc, place, canvas, tw, th);
    }
  }
  DrawingState& state = GetDrawingState();
  const RECT bind{0, 0, tw, th};
  // The target is bound again for each tile, since the canvas may have received a new bitmap or
  // another size is wanted.
  if (FAILED(target->BindDC(canvas->dc, &bind))) {
    // Releasing the target makes the next EnsurePremultipliedTarget call build a new one; this
    // tile falls through to the coverage path.
    ReleasePremultipliedTarget();
    return false;
  }
  state.premultipliedBrush->SetColor(ColourF(colour));
  target->BeginDraw();
  // The canvas still holds the previous drawing, which would otherwise show through in the
  // transparent parts.
  target->Clear(D2D1::ColorF(0, 0, 0, 0));
  // Moves the wanted part of the shape to the canvas origin. For a shape 100 wide with radius 10,
  // the top right tile has offX = 90, so shape x from 90 to 100 lands on 0 to 10.
  target->SetTransform(D2D1::Matrix3x2F::Translation(static_cast<float>(-offX),
                                                     static_cast<float>(-offY)));
  DrawShapeD2D(target, state.premultipliedBrush, shape);
  target->SetTransform(D2D1::Matrix3x2F::Identity());
  if (FAILED(target->EndDraw())) {
    ReleasePremultipliedTarget();
    return false;
  }
  // The drawing must have reached the bitmap before its pixels are read below.
  GdiFlush();
  if (keepable) {
    KeptTiles& kept = Kept();
    const size_t size = static_cast<size_t>(tw) * th;
    // When the new tile would pass the limit, everything is dropped at once instead of tracking
    // which tiles are old; tiles still in use are drawn and kept again on a later paint.
    if (kept.pixels + size > kMaxKeptTilePixels) {
      kept.tiles.clear();
      kept.pixels = 0;
    }
    if (size <= kMaxKeptTilePixels) {
      std::vector<uint32_t> pixels(size);
      for (int y = 0; y < th; ++y)
        std::copy_n(canvas->pixels + static_cast<size_t>(y) * canvas->width, tw,
                    pixels.data() + static_cast<size_t>(y) * tw);
      kept.pixels += size;
      kept.tiles[key] = std::move(pixels);
    }
  }
  return BlendCanvas(dc, place, canvas, tw, th);
}

// Ellipse rows are shaded from both ends inward; once the distance is
// safely inside (more than the ramp and the stroke), the rest of the row has
// the interior's constant value, which avoids the costly distance for most
// pixels of a large ellipse. Other shapes are shaded pixel by pixel.
void ShadeRow(const Shape& shape, COLORREF colour, int offX, double py, int tw, uint32_t* row) {
  const bool ellipse = shape.kind == ShapeKind::kFillEllipse ||
                       shape.kind == ShapeKind::kStrokeEllipse;
  // The shortcut below uses the tile's x as the shape's x, so it holds only for tiles starting at
  // the left edge.
  if (!ellipse || offX != 0) {
    for (int x = 0; x < tw; ++x) row[x] = PremultipliedPixel(colour, ShapeCoverage(shape, offX + x + 0.5, py));
    return;
  }
  // Beyond this depth the coverage no longer changes. For a fill, -1.5 already gives 1; for a
  // stroke of 2 the limit is -3.5, where 1.5 - 2.5 clamps to 0. Hence the interior is solid for a
  // fill and transparent for a stroke.
  const double inside = -(shape.s + 1.5);
  const uint32_t interior =
      shape.kind == ShapeKind::kFillEllipse ? PremultipliedPixel(colour, 1.0) : 0u;
  int left = 0;
  for (; left < tw; ++left) {
    const double x = left + 0.5;
    if (x < shape.w / 2 && EllipseDistance(x, py, shape.w, shape.h) < inside) break;
    row[left] = PremultipliedPixel(colour, ShapeCoverage(shape, x, py));
  }
  // If the left scan never got deep enough it has shaded the full row, left equals tw, and this
  // loop and the interior fill do nothing.
  int right = tw - 1;
  for (; right >= left; --right) {
    const double x = right + 0.5;
    if (x > shape.w / 2 && EllipseDistance(x, py, shape.w, shape.h) < inside) break;
    row[right] = PremultipliedPixel(colour, ShapeCoverage(shape, x, py));
  }
  for (int x = left; x <= right; ++x) row[x] = interior;
}

// One buffer reused between tiles to avoid an allocation each time. It keeps old contents, so the
// caller has to write each pixel, as ShadeRow does for its row.
std::vector<uint32_t>& TileBuffer() {
  static std::vector<uint32_t> buffer;
  return buffer;
}

// Renders one tile of the shape (offset offX, offY inside the shape rect).
// False when blending failed, so the caller draws the GDI fallback.
bool RenderTile(HDC dc, const RECT& shapeRect, int offX, int offY, int tw, int th,
                const Shape& shape, COLORREF colour) {
  if (tw <= 0 || th <= 0) return true;
  const RECT place{shapeRect.left + offX, shapeRect.top + offY, shapeRect.left + offX + tw,
                   shapeRect.top + offY + th};
  // A Direct2D failure is not final: the same tile is then shaded on the CPU, and only a failed
  // blend there reports false.
  if (shape.d2dAllowed && RenderTileD2D(dc, place, offX, offY, tw, th, shape, colour))
    return true;
  std::vector<uint32_t>& buffer = TileBuffer();
  buffer.resize(static_cast<size_t>(tw) * th);
  for (int y = 0; y < th; ++y) {
    ShadeRow(shape, colour, offX, offY + y + 0.5, tw, buffer.data() + static_cast<size_t>(y) * tw);
  }
  return BlendPixels(dc, &place, buffer.data(), tw, th);
}

// Renders the visible corner tiles, `corner` pixels square, of a shape whose
// straight parts are already drawn; false at the first tile that fails.
bool RenderCornerTiles(HDC dc, const RECT* rect, int corner, const Shape& shape,
                       COLORREF colour) {
  const int w = rect->right - rect->left;
  const int h = rect->bottom - rect->top;
  // Callers keep corner at no more than half the shorter side, so the four tiles never overlap and
  // no edge pixel is blended twice.
  const POINT offsets[4] = {{0, 0}, {w - corner, 0}, {0, h - corner}, {w - corner, h - corner}};
  for (const POINT& o : offsets) {
    const RECT tile{rect->left + o.x, rect->top + o.y, rect->left + o.x + corner,
                    rect->top + o.y + corner};
    if (!TileVisible(dc, tile)) continue;
    if (!RenderTile(dc, *rect, o.x, o.y, corner, corner, shape, colour)) return false;
  }
  return true;
}

}  // namespace

// Created on first use and never freed. Its targets, brushes, styles and canvas are shared by all
// the drawing functions here.
DrawingState& GetDrawingState() {
  static DrawingState* state = new DrawingState();
  return *state;
}

// Packs a colour as 0xAARRGGBB with the channels scaled by alpha, while COLORREF has red in its
// low byte. Alpha 0.5 becomes 128, and a red of 200 becomes 200 * 128 / 255 = 100. Channels round
// down, so none can exceed alpha, as premultiplied blending requires.
uint32_t PremultipliedPixel(COLORREF colour, double alpha) {
  const uint32_t a = static_cast<uint32_t>(Clamp01(alpha) * 255.0 + 0.5);
  if (a == 0) return 0;
  const uint32_t r = GetRValue(colour) * a / 255;
  const uint32_t g = GetGValue(colour) * a / 255;
  const uint32_t b = GetBValue(colour) * a / 255;
  return b | (g << 8) | (r << 16) | (a << 24);
}

// Signed distance to the rounded rectangle, negative inside. The point is clamped to the inner
// rectangle that holds the arc centres, and the offset from there is measured against r. With w =
// h = 10 and r = 4, the point (0.5, 0.5) is about 4.95 from (4, 4), so it lies 0.95 outside.
double RoundRectDistance(double x, double y, double w, double h, double r) {
  const double dx = x - std::min(w - r, std::max(r, x));
  const double dy = y - std::min(h - r, std::max(r, y));
  // Beside a straight side the offset says nothing about depth, so the distance to the nearest
  // side is used. This also makes r = 0 work as a plain rectangle.
  if ((dx == 0 || dy == 0) && x >= 0 && x <= w && y >= 0 && y <= h)
    return -std::min({x, w - x, y, h - y});
  return std::sqrt(dx * dx + dy * dy) - r;
}

// Estimates the signed distance by dividing the scaled radius minus one by its gradient. This is
// exact for a circle: with w = h = 10 at (9, 5), g is 0.8 and grad 0.2, giving -1. For other
// ellipses it is accurate near the edge, where the antialiasing ramp lies.
double EllipseDistance(double x, double y, double w, double h) {
  const double a = w / 2, b = h / 2;
  // An ellipse without area counts as one pixel outside, which yields zero coverage for fill and
  // stroke alike.
  if (a <= 0 || b <= 0) return 1.0;
  const double px = x - a, py = y - b;
  const double g = std::sqrt(px * px / (a * a) + py * py / (b * b));
  // At the centre g is close to zero and would be a divisor below; the shorter radius is the depth
  // there.
  if (g < 0.000001) return -std::min(a, b);
  const double grad = std::sqrt(px * px / (a * a * a * a) + py * py / (b * b * b * b)) / g;
  return grad > 0 ? (g - 1) / grad : -std::min(a, b);
}

// Coverage of a filled rectangle in which only chosen corners are round. Mask bits are 1 for top
// left, 2 for top right, 4 for bottom left and 8 for bottom right. The point's quadrant picks the
// bit, and a corner whose bit is clear is measured with radius 0.
double RoundRectCoverage(double x, double y, double width, double height, double radius,
                         unsigned cornerMask) {
  const double g = std::min(std::min(width, height) * 0.5, radius);
  const bool left = x < width / 2, upper = y < height / 2;
  const unsigned bit = upper ? (left ? 1u : 2u) : (left ? 4u : 8u);
  const double r = ((cornerMask & bit) && g > 0) ? g : 0.0;
  return FillAlpha(RoundRectDistance(x, y, width, height, r));
}

// Stretches or shrinks the pattern so that a whole number of periods fills the perimeter, keeping
// the ratio of dash to gap. For a perimeter of 104, dash 6 and gap 4, round(10.4) gives 10 periods
// of 10.4, with a dash of 6.24 and a gap of 4.16.
std::optional<DashFit> FitDashes(double perimeter, double dash, double gap) {
  const double p = dash + gap;
  // Written as negated comparisons so that NaN is rejected too. No result means the perimeter
  // holds no more than one period, and callers then draw a solid outline.
  if (!(perimeter > p) || !(p > 0)) return std::nullopt;
  const double n = std::round(perimeter / p);
  const double fitted = perimeter / std::max(n, 1.0);
  const double d = dash * fitted / p;
  return DashFit{fitted, d, fitted - d};
}

// The caller owns the returned bitmap and must delete it; the pixel pointer lives only as long as
// the bitmap. On failure both the result and the pointer are null.
HBITMAP CreateTopDownDib(int width, int height, uint32_t** pixels) {
  *pixels = nullptr;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  // A negative height puts the first row at the top, so that row y starts at y * width.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  // The DC only matters for palette colours, so none is needed.
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap || !bits) {
    if (bitmap) DeleteObject(bitmap);
    return nullptr;
  }
  *pixels = static_cast<uint32_t*>(bits);
  return bitmap;
}

// Returns the one shared canvas, with leftover pixels and possibly larger than asked, so rows must
// be stepped by its width. The next user overwrites it, hence its contents must be blended or
// copied before other drawing starts. Growing replaces the pixel pointer.
ScratchCanvas* AcquireScratchCanvas(int width, int height) {
  if (width > kMaxCanvas || height > kMaxCanvas || width <= 0 || height <= 0) return nullptr;
  ScratchCanvas& canvas = GetDrawingState().canvas;
  if (canvas.bitmap && canvas.width >= width && canvas.height >= height) return &canvas;
  // Each side only grows: after 100 by 20, a request for 30 by 50 makes 100 by 50. Alternating
  // sizes therefore do not allocate again each time.
  const int w = std::max(canvas.width, width);
  const int h = std::max(canvas.height, height);
  uint32_t* pixels = nullptr;
  HBITMAP bitmap = CreateTopDownDib(w, h, &pixels);
  if (!bitmap) return nullptr;
  if (!canvas.dc) canvas.dc = CreateCompatibleDC(nullptr);
  if (!canvas.dc || !SelectObject(canvas.dc, bitmap)) {
    DeleteObject(bitmap);
    return nullptr;
  }
  // The old bitmap can be deleted only now, because GDI does not delete a bitmap that is still
  // selected into a device context.
  if (canvas.bitmap) DeleteObject(canvas.bitmap);
  canvas.bitmap = bitmap;
  canvas.pixels = pixels;
  canvas.width = w;
  canvas.height = h;
  return &canvas;
}

namespace {

using D2D1CreateFactoryFn = HRESULT(WINAPI*)(D2D1_FACTORY_TYPE, REFIID,
                                             const D2D1_FACTORY_OPTIONS*, void**);

// d2d1.dll is bound at first use rather than imported: under Wine loading it
// (and the Direct3D stack behind it) is the largest single cost of loading
// the client library, and nothing before the first window draws with it.
HMODULE LoadD2D1() {
  // Initialisation of a function static runs once, and a second thread arriving meanwhile waits
  // for it. A failed load is remembered as null and not tried again.
  static HMODULE module = LoadLibraryExW(L"d2d1.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  return module;
}

HRESULT CreateD2D1Factory(void** factory) {
  static const auto create = [] {
    HMODULE module = LoadD2D1();
    return module ? reinterpret_cast<D2D1CreateFactoryFn>(
                        reinterpret_cast<void*>(GetProcAddress(module, "D2D1CreateFactory")))
                  : nullptr;
  }();
  if (!create) return E_NOINTERFACE;
  return create(D2D1_FACTORY_TYPE_SINGLE_THREADED, __uuidof(ID2D1Factory), nullptr, factory);
}

// D2D1::Matrix3x2F::Rotation without its import: `degrees` clockwise on
// screen about `centre`.
D2D1::Matrix3x2F RotationAbout(float degrees, D2D1_POINT_2F centre) {
  const double radians = degrees * std::numbers::pi / 180.0;
  const float c = static_cast<float>(std::cos(radians));
  const float s = static_cast<float>(std::sin(radians));
  return D2D1::Matrix3x2F(c, s, -s, c, centre.x - c * centre.x + s * centre.y,
                          centre.y - s * centre.x - c * centre.y);
}

}  // namespace

void PreloadDrawingLibraries() {
  // A worker pays for the load while the window's first messages go on; the
  // first drawing call then finds the library there (or waits on the loader
  // for it). Earlier in start-up the worker would hold the loader's lock
  // while the main thread binds libraries of its own.
  static std::atomic<bool> started{false};
  // Only the first caller starts the worker. If the thread cannot be created nothing is retried,
  // and the library loads at the first drawing call.
  if (started.exchange(true)) return;
  if (HANDLE thread = CreateThread(
          nullptr, 0, [](void*) -> DWORD { return LoadD2D1() ? 0 : 1; }, nullptr, 0, nullptr)) {
    // Closing the handle gives up only the reference; the thread runs on.
    CloseHandle(thread);
  }
}

// Creates both factories or reports false. A failure is remembered, so later paints do not repeat
// a costly attempt. Since both are required, a DirectWrite failure also sends shapes to the
// coverage path.
bool EnsureD2DFactories() {
  DrawingState& state = GetDrawingState();
  if (state.d2dFactory && state.dwriteFactory) return true;
  if (state.factoriesFailed) return false;
  if (!state.d2dFactory &&
      FAILED(CreateD2D1Factory(reinterpret_cast<void**>(&state.d2dFactory)))) {
    state.d2dFactory = nullptr;
    state.factoriesFailed = true;
    return false;
  }
  if (!state.dwriteFactory &&
      FAILED(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                                 reinterpret_cast<IUnknown**>(&state.dwriteFactory)))) {
    state.dwriteFactory = nullptr;
    state.factoriesFailed = true;
    return false;
  }
  return true;
}

// Brush and target go together, because a brush may be used only with the target that created it.
// The verified flag stays set, so a target rebuilt after a drawing error is not probed again.
void ReleasePremultipliedTarget() {
  DrawingState& state = GetDrawingState();
  SafeRelease(state.premultipliedBrush);
  SafeRelease(state.premultipliedTarget);
}

// Returns the shared target, built on demand, or null when Direct2D must not be used. The pointer
// stays owned by DrawingState, and ReleasePremultipliedTarget makes it invalid.
ID2D1DCRenderTarget* EnsurePremultipliedTarget() {
  DrawingState& state = GetDrawingState();
  if (state.premultipliedDisabled) return nullptr;
  if (!state.premultipliedTarget) {
    if (!EnsureD2DFactories()) return nullptr;
    // At 96 dots per inch one Direct2D unit is one pixel, so shape coordinates can be used
    // directly.
    const D2D1_RENDER_TARGET_PROPERTIES props = D2D1::RenderTargetProperties(
        D2D1_RENDER_TARGET_TYPE_SOFTWARE,
        D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED), 96.0f,
        96.0f, D2D1_RENDER_TARGET_USAGE_GDI_COMPATIBLE, D2D1_FEATURE_LEVEL_DEFAULT);
    if (FAILED(state.d2dFactory->CreateDCRenderTarget(&props, &state.premultipliedTarget)) ||
        !state.premultipliedTarget ||
        FAILED(state.premultipliedTarget->CreateSolidColorBrush(D2D1::ColorF(0, 0, 0, 1),
                                                                &state.premultipliedBrush))) {
      state.premultipliedBrush = nullptr;
      ReleasePremultipliedTarget();
      state.premultipliedDisabled = true;
      return nullptr;
    }
  }
  if (state.premultipliedVerified) return state.premultipliedTarget;
  ScratchCanvas* canvas = AcquireScratchCanvas(4, 4);
  // Without a canvas the probe cannot run; the target is returned unverified and the next call
  // tries the probe again.
  if (!canvas) return state.premultipliedTarget;
  ID2D1DCRenderTarget* target = state.premultipliedTarget;
  const RECT bind{0, 0, 4, 4};
  bool passed = false;
  if (SUCCEEDED(target->BindDC(canvas->dc, &bind))) {
    state.premultipliedBrush->SetColor(D2D1::ColorF(1, 1, 1, 1));
    target->BeginDraw();
    target->Clear(D2D1::ColorF(0, 0, 0, 0));
    // Fills the left half of a cleared 4 by 4 area. Pixel 0 must then have alpha 255 and pixel 3
    // alpha 0; a target that does not write alpha correctly would spoil the later blends, so it is
    // disabled for good.
    target->FillRectangle(D2D1::RectF(0, 0, 2, 4), state.premultipliedBrush);
    if (SUCCEEDED(target->EndDraw())) {
      GdiFlush();
      passed = (canvas->pixels[0] >> 24) == 255 && (canvas->pixels[3] >> 24) == 0;
    }
  }
  if (!passed) {
    ReleasePremultipliedTarget();
    state.premultipliedDisabled = true;
    return nullptr;
  }
  state.premultipliedVerified = true;
  return target;
}

// Drops the target and the kept tiles and forgets both probe results, so the next shape decides
// anew. A remembered factory failure is not reset.
void SetDirect2DShapesEnabledForTesting(bool enabled) {
  ReleasePremultipliedTarget();
  Kept().tiles.clear();
  Kept().pixels = 0;
  DrawingState& state = GetDrawingState();
  state.premultipliedDisabled = !enabled;
  state.premultipliedVerified = false;
  state.dashProbeDone = false;
}

// Fills with a brush from the cache, which owns its brushes; callers must not delete them. An
// empty rectangle draws nothing.
void FillSolidRect(HDC dc, const RECT* rect, COLORREF colour) {
  if (IsEmpty(rect)) return;
  auto& brushes = GetDrawingState().brushes;
  auto it = brushes.find(colour);
  if (it == brushes.end()) {
    // A full cache is emptied completely. The iterator found above is then no longer valid, but
    // emplace below replaces it.
    if (brushes.size() >= kMaxBrushes) {
      for (auto& entry : brushes) DeleteObject(entry.second);
      brushes.clear();
    }
    HBRUSH brush = CreateSolidBrush(colour);
    if (!brush) return;
    it = brushes.emplace(colour, brush).first;
  }
  FillRect(dc, rect, it->second);
}

// Blends premultiplied pixels, packed without padding between rows, into the rectangle, scaling
// them if the sizes differ. False means nothing was blended, which callers use to choose a
// fallback.
bool BlendPixels(HDC dc, const RECT* rect, const void* pixels, int width, int height) {
  if (width <= 0 || height <= 0 || !pixels || IsEmpty(rect)) return false;
  // A fully clipped rectangle counts as success; false would trigger a needless GDI fallback.
  if (!RectVisible(dc, rect)) return true;
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  const int dw = rect->right - rect->left;
  const int dh = rect->bottom - rect->top;
  const auto* src = static_cast<const uint32_t*>(pixels);
  if (ScratchCanvas* canvas = AcquireScratchCanvas(width, height)) {
    for (int y = 0; y < height; ++y) {
      std::copy(src + static_cast<size_t>(y) * width, src + static_cast<size_t>(y + 1) * width,
                canvas->pixels + static_cast<size_t>(y) * canvas->width);
    }
    GdiFlush();
    return GdiAlphaBlend(dc, rect->left, rect->top, dw, dh, canvas->dc, 0, 0, width, height,
                         blend) != FALSE;
  }
  // Reached when the scratch canvas is unavailable, for example for more than 1024 pixels on a
  // side. The bitmap lives for this one call.
  uint32_t* bits = nullptr;
  HBITMAP bitmap = CreateTopDownDib(width, height, &bits);
  if (!bitmap) return false;
  std::copy(src, src + static_cast<size_t>(width) * height, bits);
  bool ok = false;
  if (HDC memory = CreateCompatibleDC(dc)) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    GdiFlush();
    ok = GdiAlphaBlend(dc, rect->left, rect->top, dw, dh, memory, 0, 0, width, height, blend) !=
         FALSE;
    // The bitmap has to leave the device context before it can be deleted.
    SelectObject(memory, old);
    DeleteDC(memory);
  }
  DeleteObject(bitmap);
  return ok;
}

// Draws with GDI's own round rectangle; a missing fill or pen is replaced by a stock null object
// so that part stays undrawn.
void GdiRoundRectFallback(HDC dc, const RECT* rect, int radius, std::optional<COLORREF> fill,
                          std::optional<COLORREF> pen, int penWidth) {
  if (!rect) return;
  HBRUSH brush = fill ? CreateSolidBrush(*fill) : nullptr;
  HPEN gdi_pen = pen ? CreatePen(PS_SOLID, penWidth, *pen) : nullptr;
  HGDIOBJ old_brush = SelectObject(dc, brush ? static_cast<HGDIOBJ>(brush) : GetStockObject(NULL_BRUSH));
  HGDIOBJ old_pen = SelectObject(dc, gdi_pen ? static_cast<HGDIOBJ>(gdi_pen) : GetStockObject(NULL_PEN));
  // With a null pen GDI draws the shape one pixel smaller in width and height, so the right and
  // bottom edges are moved out by one.
  const int grow = gdi_pen ? 0 : 1;
  // RoundRect expects the full width and height of the corner ellipse, hence twice the radius.
  RoundRect(dc, rect->left, rect->top, rect->right + grow, rect->bottom + grow, 2 * radius,
            2 * radius);
  SelectObject(dc, old_brush);
  SelectObject(dc, old_pen);
  if (brush) DeleteObject(brush);
  if (gdi_pen) DeleteObject(gdi_pen);
}

void GdiEllipseFallback(HDC dc, const RECT* rect, std::optional<COLORREF> fill,
                        std::optional<COLORREF> pen, int penWidth) {
  if (!rect) return;
  HBRUSH brush = fill ? CreateSolidBrush(*fill) : nullptr;
  HPEN gdi_pen = pen ? CreatePen(PS_SOLID, penWidth, *pen) : nullptr;
  HGDIOBJ old_brush = SelectObject(dc, brush ? static_cast<HGDIOBJ>(brush) : GetStockObject(NULL_BRUSH));
  HGDIOBJ old_pen = SelectObject(dc, gdi_pen ? static_cast<HGDIOBJ>(gdi_pen) : GetStockObject(NULL_PEN));
  const int grow = gdi_pen ? 0 : 1;
  Ellipse(dc, rect->left, rect->top, rect->right + grow, rect->bottom + grow);
  SelectObject(dc, old_brush);
  SelectObject(dc, old_pen);
  if (brush) DeleteObject(brush);
  if (gdi_pen) DeleteObject(gdi_pen);
}

// Fills the straight parts as solid bands and blends only the corners. For 100 by 40 with radius
// 10, the middle band spans x 10 to 90 at full height and two side bands span y 10 to 30, leaving
// four 10 by 10 tiles. False means only that the rectangle was empty.
bool FillRoundRect(HDC dc, const RECT* rect, int radius, COLORREF colour) {
  if (IsEmpty(rect)) return false;
  const int w = rect->right - rect->left;
  const int h = rect->bottom - rect->top;
  const int r = std::min(std::min(w, h) / 2, radius);
  if (r < 1) {
    FillSolidRect(dc, rect, colour);
    return true;
  }
  const RECT bands[3] = {{rect->left + r, rect->top, rect->right - r, rect->bottom},
                         {rect->left, rect->top + r, rect->left + r, rect->bottom - r},
                         {rect->right - r, rect->top + r, rect->right, rect->bottom - r}};
  for (const RECT& band : bands) FillSolidRect(dc, &band, colour);
  Shape shape{ShapeKind::kFillRound, double(w), double(h), double(r)};
  shape.gdiRadius = r;
  // If a tile fails, the whole shape is drawn again with GDI, over the bands and any corners
  // already done.
  if (!RenderCornerTiles(dc, rect, r, shape, colour)) DrawShapeGdi(dc, rect, shape, colour);
  return true;
}

bool StrokeRoundRect(HDC dc, const RECT* rect, int radius, COLORREF colour, int width) {
  if (width <= 0 || IsEmpty(rect)) return false;
  const int w = rect->right - rect->left;
  const int h = rect->bottom - rect->top;
  const int s = width;
  // Opposite strokes meet or overlap, so no hole is left and the shape is simply filled.
  if (2 * s >= std::min(w, h)) return FillRoundRect(dc, rect, radius, colour);
  const int half = std::min(w, h) / 2;
  const int r = std::max(std::min(half, radius), 0);
  // Corner tile size: at least the stroke width, so a tile holds the whole corner even if the
  // radius is small. Radius 2 with width 5 gives 5, radius 8 with width 2 gives 8. The check above
  // ensures that s does not exceed half.
  const int c = std::min(half, std::max(r, s));
  const RECT bands[4] = {{rect->left + c, rect->top, rect->right - c, rect->top + s},
                         {rect->left + c, rect->bottom - s, rect->right - c, rect->bottom},
                         {rect->left, rect->top + c, rect->left + s, rect->bottom - c},
                         {rect->right - s, rect->top + c, rect->right, rect->bottom - c}};
  for (const RECT& band : bands) FillSolidRect(dc, &band, colour);
  Shape shape{ShapeKind::kStrokeRound, double(w), double(h), double(r), double(s)};
  shape.gdiRadius = r;
  if (!RenderCornerTiles(dc, rect, c, shape, colour)) DrawShapeGdi(dc, rect, shape, colour);
  return true;
}

// Half the height makes the ends semicircles; FillRoundRect lowers the radius when the rectangle
// is narrower than it is high.
bool FillPill(HDC dc, const RECT* rect, COLORREF colour) {
  if (IsEmpty(rect)) return false;
  return FillRoundRect(dc, rect, (rect->bottom - rect->top) / 2, colour);
}

bool StrokePill(HDC dc, const RECT* rect, COLORREF colour, int width) {
  if (IsEmpty(rect)) return false;
  return StrokeRoundRect(dc, rect, (rect->bottom - rect->top) / 2, colour, width);
}

bool FillEllipse(HDC dc, const RECT* rect, COLORREF colour) {
  if (IsEmpty(rect)) return false;
  const int w = rect->right - rect->left;
  const int h = rect->bottom - rect->top;
  if (!TileVisible(dc, *rect)) return true;
  Shape shape{ShapeKind::kFillEllipse, double(w), double(h)};
  if (!RenderTile(dc, *rect, 0, 0, w, h, shape, colour)) DrawShapeGdi(dc, rect, shape, colour);
  return true;
}

bool StrokeEllipse(HDC dc, const RECT* rect, COLORREF colour, int width) {
  if (width <= 0 || IsEmpty(rect)) return false;
  const int w = rect->right - rect->left;
  const int h = rect->bottom - rect->top;
  Shape shape{ShapeKind::kStrokeEllipse, double(w), double(h), 0.0, double(width)};
  // Direct2D strokes along a centre line inset by half the width. If that line has no positive
  // radius, as with w = 4 and width = 4, the coverage path draws the shape instead.
  shape.d2dAllowed = w / 2.0 - width / 2.0 > 0 && h / 2.0 - width / 2.0 > 0;
  if (!RenderTile(dc, *rect, 0, 0, w, h, shape, colour)) DrawShapeGdi(dc, rect, shape, colour);
  return true;
}

// Paints the colour outside the rounded corners and leaves the rest of the rectangle untouched, so
// it goes on after the content it trims. There is no GDI fallback; false tells the caller that a
// corner was not painted.
bool PaintCornerMask(HDC dc, const RECT* rect, int radius, COLORREF colour) {
  if (!rect) return false;
  const int w = rect->right - rect->left;
  const int h = rect->bottom - rect->top;
  if (w < 1 || h < 1) return false;
  const int r = std::min(std::min(w, h) / 2, radius);
  if (r <= 0) return true;
  Shape shape{ShapeKind::kCornerMask, double(w), double(h), double(r)};
  // Must stay off: DrawShapeD2D has no primitive for the mask, and RenderTileD2D would blend an
  // empty tile and report success.
  shape.d2dAllowed = false;
  return RenderCornerTiles(dc, rect, r, shape, colour);
}

// Dash and gap are multiples of the stroke width, as Direct2D expects. The cache owns the style
// and releases its styles when full, so the pointer is good only until a later call adds a new
// one.
ID2D1StrokeStyle* DashStrokeStyle(float dash, float gap) {
  DrawingState& state = GetDrawingState();
  const auto key = std::make_pair(dash, gap);
  if (auto it = state.strokeStyles.find(key); it != state.strokeStyles.end()) return it->second;
  if (!EnsureD2DFactories()) return nullptr;
  if (state.strokeStyles.size() >= kMaxStrokeStyles) {
    for (auto& entry : state.strokeStyles) entry.second->Release();
    state.strokeStyles.clear();
  }
  const float dashes[2] = {dash, gap};
  ID2D1StrokeStyle* style = nullptr;
  const D2D1_STROKE_STYLE_PROPERTIES props = D2D1::StrokeStyleProperties(
      D2D1_CAP_STYLE_FLAT, D2D1_CAP_STYLE_FLAT, D2D1_CAP_STYLE_FLAT, D2D1_LINE_JOIN_MITER, 10.0f,
      D2D1_DASH_STYLE_CUSTOM, 0.0f);
  if (FAILED(state.d2dFactory->CreateStrokeStyle(&props, dashes, 2, &style)) || !style)
    return nullptr;
  state.strokeStyles.emplace(key, style);
  return style;
}

namespace {

// Whether the premultiplied target draws a stroke style's gaps. Wine's
// Direct2D ignores stroke styles and strokes solid, so there dashed
// outlines take the coverage path. Decided once, on the first dashed shape.
bool Direct2DDashesShow() {
  DrawingState& state = GetDrawingState();
  if (state.dashProbeDone) return state.dashesShow;
  ID2D1DCRenderTarget* target = EnsurePremultipliedTarget();
  ID2D1StrokeStyle* style = target ? DashStrokeStyle(1.0f, 1.0f) : nullptr;
  ScratchCanvas* canvas = style ? AcquireScratchCanvas(16, 4) : nullptr;
  if (!canvas) return false;
  const RECT bind{0, 0, 16, 4};
  if (FAILED(target->BindDC(canvas->dc, &bind))) {
    ReleasePremultipliedTarget();
    return false;
  }
  state.premultipliedBrush->SetColor(D2D1::ColorF(1, 1, 1, 1));
  target->BeginDraw();
  target->Clear(D2D1::ColorF(0, 0, 0, 0));
  target->DrawLine(D2D1::Point2F(0, 2), D2D1::Point2F(16, 2), state.premultipliedBrush, 2.0f,
                   style);
  if (FAILED(target->EndDraw())) {
    ReleasePremultipliedTarget();
    return false;
  }
  GdiFlush();
  // Dashes of 2 pixels: x 0-1 drawn, x 2-3 a gap.
  const uint32_t* row = canvas->pixels + 2 * static_cast<size_t>(canvas->width);
  state.dashesShow = (row[1] >> 24) > 128 && (row[3] >> 24) < 128;
  state.dashProbeDone = true;
  return state.dashesShow;
}

// The stroke style for a fitted dash pattern, or null when Direct2D cannot
// draw it (the coverage path then draws the dashes).
ID2D1StrokeStyle* FittedDashStyle(const DashFit& fit, double s) {
  if (!Direct2DDashesShow()) return nullptr;
  // Converts pixels into multiples of the stroke width: a dash of 6.24 with s = 2 becomes 3.12.
  return DashStrokeStyle(static_cast<float>(fit.dash / s), static_cast<float>(fit.gap / s));
}

}  // namespace

// Renders the whole rectangle as one tile, since the straight sides carry dashes too. The dashes
// are fitted twice because the two routes measure along different lines. For 100 by 60, radius 10,
// width 2, dash 6 and gap 4, the centre line is about 296.5 long and the outer edge 302.8; both
// take 30 periods, of 9.88 and 10.09 pixels.
bool StrokeDashedRoundRect(HDC dc, const RECT* rect, int radius, COLORREF colour, int width,
                           int dash, int gap) {
  if (width < 1 || IsEmpty(rect)) return false;
  const double w = rect->right - rect->left;
  const double h = rect->bottom - rect->top;
  const double s = width;
  const int r = std::max(std::min(static_cast<int>(std::floor(std::min(w, h) / 2)), radius), 0);
  Shape shape{ShapeKind::kDashRound, w, h, double(r), s};
  shape.gdiRadius = r;
  // Direct2D strokes on the centre line, so it fits its dashes to that line.
  const double m = std::max(r - s / 2, 0.0);
  const double centre = 2 * (std::max(w - s - 2 * m, 0.0) + std::max(h - s - 2 * m, 0.0)) +
                        2 * kPi * m;
  if (auto fit = FitDashes(centre, dash, gap)) {
    shape.d2dStyle = FittedDashStyle(*fit, s);
    // Without a usable style Direct2D would stroke solid, so the coverage path takes over. If
    // there was no fit at all, Direct2D stays allowed and strokes a solid line.
    shape.d2dAllowed = shape.d2dStyle != nullptr;
  }
  const double R = std::max(std::min(std::min(w, h) / 2, double(r)), 0.0);
  shape.r = R;
  // Must match the path length that RoundRectPosition runs through, so that the last gap ends
  // where the first dash starts.
  shape.fit = FitDashes(2 * (w - 2 * R) + 2 * (h - 2 * R) + 2 * kPi * R, dash, gap);
  if (!RenderTile(dc, *rect, 0, 0, int(w), int(h), shape, colour))
    DrawShapeGdi(dc, rect, shape, colour);
  return true;
}

bool StrokeDashedEllipse(HDC dc, const RECT* rect, COLORREF colour, int width, int dash,
                         int gap) {
  if (width <= 0 || IsEmpty(rect)) return false;
  const double w = rect->right - rect->left;
  const double h = rect->bottom - rect->top;
  const double s = width;
  Shape shape{ShapeKind::kDashEllipse, w, h, 0.0, s};
  const double rx = w / 2 - s / 2, ry = h / 2 - s / 2;
  shape.d2dAllowed = rx > 0 && ry > 0;
  if (shape.d2dAllowed) {
    // Takes pi times the sum of the radii as the length of the centre line, which is exact for
    // circles and close for nearly round ellipses.
    if (auto fit = FitDashes(kPi * (rx + ry), dash, gap)) {
      shape.d2dStyle = FittedDashStyle(*fit, s);
      shape.d2dAllowed = shape.d2dStyle != nullptr;
    }
  }
  // The coverage path measures on the outer edge, with the same formula EllipsePosition uses for a
  // full turn.
  shape.fit = FitDashes(kPi * (w / 2 + h / 2), dash, gap);
  if (!RenderTile(dc, *rect, 0, 0, int(w), int(h), shape, colour))
    DrawShapeGdi(dc, rect, shape, colour);
  return true;
}

// Draws an upright capsule, as high as the rectangle and centred in it, turned clockwise by angle
// in degrees. Parts that turn out of the rectangle are cut off, because the canvas area is just w
// by h. It needs Direct2D and has no fallback, so the caller must handle false.
bool FillRotatedCapsule(HDC dc, const RECT* rect, int thickness, double angle, COLORREF colour) {
  if (!rect) return false;
  const int w = rect->right - rect->left;
  const int h = rect->bottom - rect->top;
  if (w < 1 || h < 1 || thickness < 1) return false;
  ID2D1DCRenderTarget* target = EnsurePremultipliedTarget();
  ScratchCanvas* canvas = target ? AcquireScratchCanvas(w, h) : nullptr;
  if (!target || !canvas) return false;
  DrawingState& state = GetDrawingState();
  const RECT bind{0, 0, w, h};
  if (FAILED(target->BindDC(canvas->dc, &bind))) {
    ReleasePremultipliedTarget();
    return false;
  }
  state.premultipliedBrush->SetColor(ColourF(colour));
  target->BeginDraw();
  target->Clear(D2D1::ColorF(0, 0, 0, 0));
  const float cx = w / 2.0f, t = static_cast<float>(thickness);
  target->SetTransform(RotationAbout(static_cast<float>(angle), D2D1::Point2F(cx, h / 2.0f)));
  target->FillRoundedRectangle(D2D1::RoundedRect(D2D1::RectF(cx - t / 2, 0, cx + t / 2, float(h)),
                                                 t / 2, t / 2),
                               state.premultipliedBrush);
  // The target is shared, so the rotation must not remain for the next shape.
  target->SetTransform(D2D1::Matrix3x2F::Identity());
  if (FAILED(target->EndDraw())) {
    ReleasePremultipliedTarget();
    return false;
  }
  GdiFlush();
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  return GdiAlphaBlend(dc, rect->left, rect->top, w, h, canvas->dc, 0, 0, w, h, blend) != FALSE;
}

}  // namespace ixo_client
