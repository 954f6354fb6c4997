// The animated trash glyph: five paths, a 30-frame timeline, a stroke
// rasteriser over distances to the flattened paths.
#include "ixo_trash_glyph.h"

#include <algorithm>
#include <cmath>

#include "ixo_glyph_masks.h"
#include "ixo_shapes.h"

namespace ixo_client {

namespace {

constexpr double kPi = 3.14159265358979323846;
// The paths are laid out on a 60 by 60 grid with y pointing down; RasterizeTrashGlyph scales by n
// / 60.
constexpr double kUnits = 60.0;
constexpr double kLidLeft = 15.0;
// The height of the lid line and its hinge at rest. It has to equal the default of
// TrashGlyphPose::lidPivot, or the idle lid would be drawn shifted.
constexpr double kLidRest = 17.8125;
constexpr double kCanBottom = 45.9375;

// in and out are curve handles relative to at. Zero handles on both facing sides make the segment
// straight.
struct Anchor {
  TrashPoint at;
  TrashPoint in;
  TrashPoint out;
};
using Path = std::vector<Anchor>;

struct Glyph {
  Path handle, lid, can, left, right;
};

Path Line(TrashPoint a, TrashPoint b) { return {{a, {}, {}}, {b, {}, {}}}; }

// Built once; a function-local static is initialised thread-safely.
const Glyph& Paths() {
  static const Glyph glyph = [] {
    Glyph g;
    // The corners are quarter circles of radius 1.875: the handle length 1.0356 is 0.5523 times
    // that, the usual cubic approximation.
    g.handle = {{{25.3125, 17.8125}, {}, {}},
                {{25.3125, 15.375}, {}, {0, -1.0356}},
                {{27.1875, 13.5}, {-1.0356, 0}, {}},
                {{32.8125, 13.5}, {}, {1.0356, 0}},
                {{34.6875, 15.375}, {0, -1.0356}, {}},
                {{34.6875, 17.8125}, {}, {}}};
    g.lid = Line({15, 17.8125}, {45, 17.8125});
    g.can = {{{18.75, 23.4375}, {}, {}},
             {{20.25, 42.75}, {}, {0.2804, 1.8489}},
             {{24, 45.9375}, {-1.8699, 0.0211}, {}},
             {{36, 45.9375}, {}, {1.8699, 0.0211}},
             {{39.75, 42.75}, {-0.2804, 1.8489}, {}},
             {{41.25, 23.4375}, {}, {}}};
    g.left = Line({26.25, 29.0625}, {26.25, 39.375});
    g.right = Line({33.75, 29.0625}, {33.75, 39.375});
    return g;
  }();
  return glyph;
}

bool IsZero(TrashPoint p) { return p.x == 0 && p.y == 0; }

// Turns a path into transformed points, with twelve per curved segment and one per straight one.
// The handle's six anchors give 1 + 3 + 2 * 12 = 28 points.
template <typename Transform>
std::vector<TrashPoint> Flatten(const Path& path, const Transform& transform) {
  std::vector<TrashPoint> out;
  if (path.empty()) return out;
  out.push_back(transform(path[0].at));
  for (size_t i = 1; i < path.size(); ++i) {
    const Anchor& a = path[i - 1];
    const Anchor& b = path[i];
    if (IsZero(a.out) && IsZero(b.in)) {
      out.push_back(transform(b.at));
      continue;
    }
    const TrashPoint c1{a.at.x + a.out.x, a.at.y + a.out.y};
    const TrashPoint c2{b.at.x + b.in.x, b.at.y + b.in.y};
    // Starts at 1 because the segment's first point is already in out.
    for (int k = 1; k <= 12; ++k) {
      const double t = k / 12.0;
      const double u = 1 - t;
      const TrashPoint q{u * u * u * a.at.x + 3 * u * u * t * c1.x + 3 * u * t * t * c2.x +
                             t * t * t * b.at.x,
                         u * u * u * a.at.y + 3 * u * u * t * c1.y + 3 * u * t * t * c2.y +
                             t * t * t * b.at.y};
      out.push_back(transform(q));
    }
  }
  return out;
}

double SegmentDistance(TrashPoint p, TrashPoint a, TrashPoint b) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double length = dx * dx + dy * dy;
  double t = length > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length : 0;
  // Clamping to the segment's ends makes distances circular around them, which gives strokes round
  // caps and joins. A segment of no length counts as the point a.
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// Two eased segments split at frame `split`; a frame on the boundary
// belongs to the first.
double Segments(double f, double split, double start, double mid) {
  // With split 10.5, start 0 and mid -18, frame 5.25 is half way, where the ease gives 0.5: the
  // result is -9. Frame 20.25 is half way back and gives -9 again.
  if (f <= split) return start + (mid - start) * TrashEase(f / split);
  return mid + (start - mid) * TrashEase((f - split) / (30.0 - split));
}

}  // namespace

// Halves the range of the curve parameter 40 times until its x meets p, which works because x
// rises steadily with c, then returns the curve's y there.
double TrashEase(double p) {
  p = std::clamp(p, 0.0, 1.0);
  double lo = 0;
  double hi = 1;
  double c = 0.5;
  for (int i = 0; i < 40; ++i) {
    c = (lo + hi) / 2;
    const double x = 3 * (1 - c) * (1 - c) * c * 0.42 + 3 * (1 - c) * c * c * 0.58 + c * c * c;
    if (p > x) lo = c;
    else hi = c;
  }
  c = (lo + hi) / 2;
  return 3 * (1 - c) * c * c + c * c * c;
}

TrashGlyphPose TrashGlyphPoseAt(double progress) {
  const double f = std::clamp(progress, 0.0, 1.0) * 30.0;
  TrashGlyphPose pose;
  // Both ends return the default pose itself, free of rounding from the easing.
  if (f <= 0 || f >= 30) return pose;
  pose.lidAngleDegrees = Segments(f, 10.5, 0, -18);
  pose.lidPivot = Segments(f, 10.5, kLidRest, kLidRest - 1.875);
  pose.canScale = Segments(f, 13.5, 1, 0.94);
  pose.stripeOpacity = Segments(f, 12, 1, 0.3);
  return pose;
}

// coverage must hold at least n * n cells. A single point draws a dot, an empty line nothing.
void StrokePolyline(std::vector<double>* coverage, int n, const std::vector<TrashPoint>& line,
                    double halfWidth, double opacity) {
  if (line.empty() || n <= 0) return;
  double minX = line[0].x, maxX = line[0].x, minY = line[0].y, maxY = line[0].y;
  for (const TrashPoint& p : line) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  // Coverage reaches 0 at halfWidth + 0.5 from the line, so one pixel more takes in every cell
  // that can change.
  const double grow = halfWidth + 1;
  const int x0 = std::clamp(static_cast<int>(std::floor(minX - grow)), 0, n - 1);
  const int x1 = std::clamp(static_cast<int>(std::ceil(maxX + grow)), 0, n - 1);
  const int y0 = std::clamp(static_cast<int>(std::floor(minY - grow)), 0, n - 1);
  const int y1 = std::clamp(static_cast<int>(std::ceil(maxY + grow)), 0, n - 1);
  for (int j = y0; j <= y1; ++j) {
    for (int i = x0; i <= x1; ++i) {
      const TrashPoint c{i + 0.5, j + 0.5};
      double d = std::hypot(c.x - line[0].x, c.y - line[0].y);
      for (size_t k = 1; k < line.size(); ++k) {
        d = std::min(d, SegmentDistance(c, line[k - 1], line[k]));
      }
      // The edge fades over one pixel: for a half width of 1.5, distance 1 gives 1, 1.5 gives 0.5
      // and 2 gives 0.
      const double value = std::clamp(halfWidth + 0.5 - d, 0.0, 1.0) * opacity;
      double& cell = (*coverage)[static_cast<size_t>(j) * n + i];
      // Taking the maximum keeps crossing strokes from adding up to a darker spot.
      cell = std::max(cell, value);
    }
  }
}

std::vector<uint8_t> RasterizeTrashGlyph(double progress, int n) {
  if (n <= 0) return {};
  const TrashGlyphPose pose = TrashGlyphPoseAt(progress);
  const double s = n / kUnits;
  const double theta = pose.lidAngleDegrees * kPi / 180.0;
  // Turns about the lid's left end. At -18 degrees the right end, 30 units away, rises by 30 *
  // sin(18) or about 9.3 units, as y points down; lidPivot then lifts the whole lid.
  auto lid = [&](TrashPoint q) {
    const double x = q.x - kLidLeft;
    const double y = q.y - kLidRest;
    return TrashPoint{s * (x * std::cos(theta) - y * std::sin(theta) + kLidLeft),
                      s * (x * std::sin(theta) + y * std::cos(theta) + pose.lidPivot)};
  };
  // Shrinks heights toward the can's bottom, which stays put: at 0.94 the rim moves from 23.4375
  // to 45.9375 - 22.5 * 0.94 = 24.7875.
  auto can = [&](TrashPoint q) {
    return TrashPoint{s * q.x, s * (kCanBottom + (q.y - kCanBottom) * pose.canScale)};
  };
  const Glyph& g = Paths();
  std::vector<double> coverage(static_cast<size_t>(n) * n, 0.0);
  // Half of a stroke 3 units wide; at n = 20 the stroke is one pixel wide.
  const double w = 1.5 * s;
  StrokePolyline(&coverage, n, Flatten(g.handle, lid), w, 1);
  StrokePolyline(&coverage, n, Flatten(g.lid, lid), w, 1);
  StrokePolyline(&coverage, n, Flatten(g.can, can), w, 1);
  StrokePolyline(&coverage, n, Flatten(g.left, can), w, pose.stripeOpacity);
  StrokePolyline(&coverage, n, Flatten(g.right, can), w, pose.stripeOpacity);
  std::vector<uint8_t> mask(coverage.size());
  for (size_t i = 0; i < coverage.size(); ++i) {
    mask[i] = static_cast<uint8_t>(std::lround(coverage[i] * 255));
  }
  return mask;
}

// The box's width alone sets the size; the square starts at its top left corner and its height is
// not consulted.
void DrawTrashGlyph(HDC dc, const RECT& box, COLORREF colour, double progress) {
  const int n = box.right - box.left;
  if (n <= 0) return;
  const std::vector<uint8_t> mask = RasterizeTrashGlyph(progress, n);
  const CoverageMask coverage{n, n, mask.data()};
  const std::vector<uint8_t> pixels = ScaleGlyphMask(coverage, colour, n);
  const RECT target{box.left, box.top, box.left + n, box.top + n};
  BlendPixels(dc, &target, pixels.data(), n, n);
}

}  // namespace ixo_client
