/*
 * Draws card textures in a layout 292 units wide whatever the pixel size: `s` maps units to pixels
 * and `v` is the height in units, so 584 x 800 gives s = 2 and v = 400. Foils paint gradients and
 * engraved strokes on grey, then pass through a contrast table. Seals stroke sampled curves into
 * two planes whose alpha becomes two colour channels, and grain repeats a periodic noise tile.
 * Canvases live in inner scopes because their destructor flushes the drawing before the pixels are
 * read. Random seeds are fixed, so the order of draws determines the picture.
 */
#include "ixo_card_patterns.h"

#include "ixo_windows.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace ixo_client {
namespace {

using Gdiplus::PointF;
using Gdiplus::REAL;

constexpr double kDesignWidth = 292.0;
constexpr double kPi = 3.14159265358979323846;

BYTE AlphaOf(double opacity) {
  return static_cast<BYTE>(std::lround(std::clamp(opacity, 0.0, 1.0) * 255.0));
}

Gdiplus::Color Opaque(uint32_t rgb) {
  return Gdiplus::Color(255, (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

struct Stop {
  uint32_t rgb;
  double position;
};

// A linear gradient along p0 -> p1 whose stops keep their places while the
// brush is stretched to cover `rect`, so the end colours continue outward.
std::unique_ptr<Gdiplus::LinearGradientBrush> AxisGradientBrush(PointF p0, PointF p1,
                                                                const Stop* stops, int count,
                                                                const Gdiplus::RectF& rect) {
  const double dx = p1.X - p0.X;
  const double dy = p1.Y - p0.Y;
  // Positions along the axis are projections onto p0 -> p1, 0 at p0 and 1 at p1. The floor avoids
  // a division by zero when the two points coincide.
  const double length2 = std::max(dx * dx + dy * dy, 0.000001);
  auto param = [&](double x, double y) { return ((x - p0.X) * dx + (y - p0.Y) * dy) / length2; };
  const double corners[4] = {param(rect.X, rect.Y), param(rect.X + rect.Width, rect.Y),
                             param(rect.X, rect.Y + rect.Height),
                             param(rect.X + rect.Width, rect.Y + rect.Height)};
  // Starting from 0..1 keeps the given stops inside the range, which then grows to the farthest
  // corner. In DrawArcs the corners fall at 0.2, 1.0, 0.4 and 1.2, so the range becomes -0.01 to
  // 1.21 and the stop at 0.5 moves to 0.51 / 1.22 = 0.418.
  double tmin = 0.0;
  double tmax = 1.0;
  for (double t : corners) {
    tmin = std::min(tmin, t);
    tmax = std::max(tmax, t);
  }
  // The margin keeps the rectangle's edges off the ends of the brush, where tiling would jump from
  // the last colour back to the first.
  tmin -= 0.01;
  tmax += 0.01;
  const PointF from(static_cast<REAL>(p0.X + tmin * dx), static_cast<REAL>(p0.Y + tmin * dy));
  const PointF to(static_cast<REAL>(p0.X + tmax * dx), static_cast<REAL>(p0.Y + tmax * dy));
  auto brush = std::make_unique<Gdiplus::LinearGradientBrush>(from, to, Opaque(stops[0].rgb),
                                                              Opaque(stops[count - 1].rgb));
  brush->SetWrapMode(Gdiplus::WrapModeTile);
  std::vector<Gdiplus::Color> colours;
  std::vector<REAL> positions;
  // GDI+ requires the first position to be 0 and the last to be 1, so the end colours are repeated
  // there and three stops become five entries.
  colours.push_back(Opaque(stops[0].rgb));
  positions.push_back(0.0f);
  for (int i = 0; i < count; ++i) {
    colours.push_back(Opaque(stops[i].rgb));
    positions.push_back(static_cast<REAL>((stops[i].position - tmin) / (tmax - tmin)));
  }
  colours.push_back(Opaque(stops[count - 1].rgb));
  positions.push_back(1.0f);
  brush->SetInterpolationColors(colours.data(), positions.data(),
                                static_cast<INT>(colours.size()));
  return brush;
}

// An engraved line: a dark copy nudged down-right under a light one.
void StrokeEngraved(Gdiplus::Graphics& g, const Gdiplus::GraphicsPath& path, double light,
                    double shadow, double width) {
  Gdiplus::Pen shadow_pen(Gdiplus::Color(AlphaOf(shadow), 0x0F, 0x14, 0x1E),
                          static_cast<REAL>(width));
  Gdiplus::Pen light_pen(Gdiplus::Color(AlphaOf(light), 255, 255, 255), static_cast<REAL>(width));
  const Gdiplus::GraphicsState state = g.Save();
  // Prepending applies the shift before the card's scale, so it is measured in layout units: 1.2
  // by 1.4 pixels at s = 2.
  g.TranslateTransform(0.6f, 0.7f, Gdiplus::MatrixOrderPrepend);
  g.DrawPath(&shadow_pen, &path);
  g.Restore(state);
  g.DrawPath(&light_pen, &path);
}

PointF Pt(double x, double y) { return PointF(static_cast<REAL>(x), static_cast<REAL>(y)); }

void DrawArcs(Gdiplus::Graphics& g, double v) {
  static const Stop kStops[] = {{0xA0A0A0, 0.0}, {0x858585, 0.5}, {0x969696, 1.0}};
  // Rows lie 19.2 apart, and odd ones shift by half the 51.2 spacing. Each half disc hangs 32
  // below its row line, so later rows paint over the lower part of earlier ones; the top-down
  // order is what makes the overlapping scales.
  for (int r = -2;; ++r) {
    const double y = 19.2 * r;
    if (y >= v + 32) break;
    for (double x = (r % 2 == 0) ? -51.2 : -25.6; x < 343.2; x += 51.2) {
      Gdiplus::GraphicsPath half;
      half.AddArc(static_cast<REAL>(x - 32), static_cast<REAL>(y - 32), 64.0f, 64.0f, 0.0f,
                  180.0f);
      half.CloseFigure();
      g.SetClip(&half);
      const Gdiplus::RectF cover(static_cast<REAL>(x - 32), static_cast<REAL>(y), 64.0f, 32.0f);
      auto brush = AxisGradientBrush(Pt(x - 32, y - 32), Pt(x + 32, y), kStops, 3, cover);
      g.FillRectangle(brush.get(), static_cast<REAL>(x - 32), static_cast<REAL>(y - 1), 64.0f,
                      34.0f);
      for (int k = 0; k < 13; ++k) {
        const double radius = 4.0 + 2.16 * k;
        if (radius >= 32) break;
        Gdiplus::GraphicsPath arc;
        arc.AddArc(static_cast<REAL>(x - radius), static_cast<REAL>(y - radius),
                   static_cast<REAL>(2 * radius), static_cast<REAL>(2 * radius), 0.0f, 180.0f);
        StrokeEngraved(g, arc, 0.85, 0.65, 0.56);
      }
      g.ResetClip();
    }
  }
}

void DrawWaves(Gdiplus::Graphics& g, double v) {
  std::vector<PointF> points(151);
  for (int i = 0;; ++i) {
    // The sines move a line by at most 14 + 7 = 21 units, well within the 45 added above and
    // below, so no bare strip shows at the edges. Since `m` also enters the phases, the gaps
    // between neighbouring lines swell and narrow.
    const double m = -45.0 + 3.1 * i;
    if (m >= v + 45) break;
    for (int j = 0; j < 151; ++j) {
      const double x = -5.0 + 2.0 * j;
      points[j] = Pt(x, m + 14 * std::sin(0.031 * x + 0.008 * m) +
                            7 * std::sin(0.063 * x - 0.012 * m));
    }
    Gdiplus::GraphicsPath path;
    path.AddLines(points.data(), static_cast<INT>(points.size()));
    StrokeEngraved(g, path, 0.8, 0.6, 0.65);
  }
}

void DrawGuilloche(Gdiplus::Graphics& g, double v) {
  // The constant is a full turn plus one step of 0.02, which gives 316 points with the last at
  // 6.30, just past 6.283. The open polyline thus overlaps its start instead of leaving a gap.
  const int steps = static_cast<int>(std::floor(6.303185307179586 / 0.02 + 1e-9)) + 1;
  std::vector<PointF> points(steps);
  static const double kCentresX[] = {30, 115, 200, 285};
  for (int row = 0;; ++row) {
    const double cy = 35.0 + 85.0 * row;
    // The largest ring has radius 56 and wobbles by 5, so a rosette reaches 61 from its centre and
    // a row beyond this limit cannot touch the card.
    if (cy >= v + 65) break;
    for (double cx : kCentresX) {
      for (int ring = 0; ring < 21; ++ring) {
        const double r = 8.0 + 2.4 * ring;
        for (int i = 0; i < steps; ++i) {
          const double theta = 0.02 * i;
          const double d = r + 5 * std::sin(8 * theta + 0.07 * r);
          points[i] = Pt(cx + d * std::cos(theta), cy + d * std::sin(theta));
        }
        Gdiplus::GraphicsPath path;
        path.AddLines(points.data(), steps);
        StrokeEngraved(g, path, 0.7, 0.5, 0.5);
      }
    }
  }
}

void DrawBrushed(Gdiplus::Graphics& g, double v) {
  MinStdRandom random(91);
  for (int i = 0;; ++i) {
    const double y = 0.8 * i;
    if (y >= v) break;
    // Separate statements pin the order of the draws, which C++ leaves open among function
    // arguments. Four draws per row also keep a given row's streak the same whatever the card
    // height.
    const double u1 = random.NextUnit();
    const double u2 = random.NextUnit();
    Gdiplus::GraphicsPath path;
    path.AddLine(Pt(73 * u1, y), Pt(73 * u1 + 292 * (0.35 + 0.7 * u2), y + 1.5));
    const double u3 = random.NextUnit();
    const double u4 = random.NextUnit();
    StrokeEngraved(g, path, 0.15 + 0.35 * u3, 0.12 + 0.3 * u4, 0.4);
  }
}

void DrawDiamond(Gdiplus::Graphics& g, double v) {
  static const Stop kStops[] = {{0xC2C2C2, 0.0}, {0x858585, 0.5}, {0x626262, 1.0}};
  for (int row = -1;; ++row) {
    const double y = 24.0 * row;
    if (y >= v + 24) break;
    for (int col = -1; col <= 13; ++col) {
      const double x = 24.0 * col;
      const double cx = x + 12;
      const double cy = y + 12;
      const PointF cell[4] = {Pt(cx, y), Pt(cx + 12, cy), Pt(cx, y + 24), Pt(cx - 12, cy)};
      Gdiplus::GraphicsPath clip;
      clip.AddPolygon(cell, 4);
      g.SetClip(&clip);
      const Gdiplus::RectF cover(static_cast<REAL>(x), static_cast<REAL>(y), 24.0f, 24.0f);
      // Inside the diamond clip the gradient runs from 0.25 along the upper-left edge to 0.75
      // along the lower-right one, so a cell shades from about 0xA3 to 0x73 and does not reach the
      // end stops.
      auto brush = AxisGradientBrush(Pt(x, y), Pt(x + 24, y + 24), kStops, 3, cover);
      g.FillRectangle(brush.get(), static_cast<REAL>(x - 1), static_cast<REAL>(y - 1), 26.0f,
                      26.0f);
      // The clip has to go before the outlines are stroked: at k = 4, h is 12 and the line follows
      // the cell's own edge, with half its width outside.
      g.ResetClip();
      for (int k = 1; k <= 4; ++k) {
        const double h = 3.0 * k;
        const PointF outline[4] = {Pt(cx, cy - h), Pt(cx + h, cy), Pt(cx, cy + h), Pt(cx - h, cy)};
        Gdiplus::GraphicsPath path;
        path.AddPolygon(outline, 4);
        StrokeEngraved(g, path, 0.7, 0.5, 0.55);
      }
    }
  }
}

void DrawStardust(Gdiplus::Graphics& g, double v) {
  MinStdRandom random(91);
  // One speck per 64 square units and, further down, one sparkle per 5200, both rounded up: v =
  // 400 gives 1825 specks and 23 sparkles.
  const int specks = static_cast<int>(std::ceil(kDesignWidth * v / 64.0));
  for (int i = 0; i < specks; ++i) {
    const double u1 = random.NextUnit();
    const double u2 = random.NextUnit();
    const double u3 = random.NextUnit();
    const double u4 = random.NextUnit();
    const double u5 = random.NextUnit();
    const double x = kDesignWidth * u1;
    const double y = v * u2;
    const REAL size = static_cast<REAL>(0.65 + 1.05 * u3);
    Gdiplus::SolidBrush dark(Gdiplus::Color(AlphaOf(0.55 + 0.3 * u4), 0x0C, 0x12, 0x1C));
    g.FillRectangle(&dark, static_cast<REAL>(x + 0.6), static_cast<REAL>(y + 0.75), size, size);
    Gdiplus::SolidBrush light(Gdiplus::Color(AlphaOf(0.75 + 0.25 * u5), 255, 255, 255));
    g.FillRectangle(&light, static_cast<REAL>(x), static_cast<REAL>(y), size, size);
  }
  const int sparkles = static_cast<int>(std::ceil(kDesignWidth * v / 5200.0));
  for (int i = 0; i < sparkles; ++i) {
    const double cx = kDesignWidth * random.NextUnit();
    const double cy = v * random.NextUnit();
    const double arm = 1.5 + 2 * random.NextUnit();
    Gdiplus::GraphicsPath path;
    path.AddLine(Pt(cx - arm, cy), Pt(cx + arm, cy));
    // A new figure keeps the path from joining the end of the horizontal arm to the start of the
    // vertical one.
    path.StartFigure();
    path.AddLine(Pt(cx, cy - arm), Pt(cx, cy + arm));
    StrokeEngraved(g, path, 0.95, 0.7, 0.8);
  }
}

CardPixels RenderFoil(int kind, int width, int height) {
  if (!CardTextureSizeAllowed(width, height)) return {};
  CardPixels pixels(static_cast<size_t>(width) * height * 4, 0);
  const double s = width / kDesignWidth;
  const double v = height / s;
  {
    CardCanvas canvas(&pixels, width, height);
    Gdiplus::Graphics& g = canvas.g();
    g.Clear(Gdiplus::Color(255, 0x89, 0x89, 0x89));
    g.ScaleTransform(static_cast<REAL>(s), static_cast<REAL>(s));
    switch (kind) {
      case 0: DrawArcs(g, v); break;
      case 1: DrawWaves(g, v); break;
      case 2: DrawGuilloche(g, v); break;
      case 3: DrawBrushed(g, v); break;
      case 4: DrawDiamond(g, v); break;
      default: DrawStardust(g, v); break;
    }
  }
  // Stretches values around mid-grey by 1.18: the ground 0x89 (137) becomes 139, values up to 19
  // become 0 and those from 236 become 255. The clamp keeps the cast in range.
  uint8_t contrast[256];
  for (int c = 0; c < 256; ++c) {
    contrast[c] = static_cast<uint8_t>(
        std::lround(std::clamp((c / 255.0 - 0.5) * 1.18 + 0.5, 0.0, 1.0) * 255.0));
  }
  for (size_t i = 0; i < pixels.size(); i += 4) {
    pixels[i] = contrast[pixels[i]];
    pixels[i + 1] = contrast[pixels[i + 1]];
    pixels[i + 2] = contrast[pixels[i + 2]];
    pixels[i + 3] = 255;
  }
  return pixels;
}

// The template argument fixes the kind at compile time, giving each one a plain function that fits
// the two-parameter CardRenderer pointer.
template <int kKind>
CardPixels FoilOf(int width, int height) {
  return RenderFoil(kKind, width, height);
}

template <int kKind, int kLineSet>
CardPixels SealOf(int width, int height) {
  return RenderSealTexture(kKind, kLineSet, width, height);
}

// Gradient noise on a lattice that wraps with `period`, so the tile repeats.
struct NoiseTables {
  double gradients[4][256][2];
  int permutation[256];
};

// Gradients and shuffle draw from one random stream in this order, so adding or moving a draw
// changes the whole grain.
NoiseTables MakeNoiseTables() {
  NoiseTables tables{};
  MinStdRandom random(1);
  for (auto& table : tables.gradients) {
    for (auto& entry : table) {
      const uint32_t a = random.NextState();
      const uint32_t b = random.NextState();
      const double x = (static_cast<int>(a % 512) - 256) / 256.0;
      const double y = (static_cast<int>(b % 512) - 256) / 256.0;
      // When both remainders are 256 the vector is zero; the floor then gives a zero gradient
      // instead of a division by zero.
      const double length = std::max(std::sqrt(x * x + y * y), 0.000001);
      entry[0] = x / length;
      entry[1] = y / length;
    }
  }
  for (int i = 0; i < 256; ++i) tables.permutation[i] = i;
  for (int k = 255; k >= 1; --k) {
    // The table is changed by swaps alone, so it still holds each value from 0 to 255 once.
    std::swap(tables.permutation[k], tables.permutation[random.NextState() % 256]);
  }
  return tables;
}

// Maps 0 to 0 and 1 to 1 with zero slope at both ends, so neighbouring noise cells join without a
// crease.
double Fade(double t) { return (3 - 2 * t) * t * t; }

// Takes the dot product of each surrounding lattice corner's gradient with the offset from that
// corner, then blends the four results with Fade. The value is zero on the lattice points
// themselves.
double Noise(const NoiseTables& tables, int channel, double x, double y, int period) {
  const double fx = std::floor(x);
  const double fy = std::floor(y);
  const double tx = x - fx;
  const double ty = y - fy;
  // C++ remainders keep the sign, so the period is added before the second one: with period 153,
  // -1 becomes 152. Likewise the neighbour of 152 becomes 0, which joins the opposite edges of the
  // tile.
  auto wrap = [period](long long value) {
    return static_cast<int>(((value % period) + period) % period);
  };
  const int i0 = wrap(static_cast<long long>(fx));
  const int j0 = wrap(static_cast<long long>(fy));
  const int i1 = wrap(i0 + 1LL);
  const int j1 = wrap(j0 + 1LL);
  const int* p = tables.permutation;
  auto corner = [&](int i, int j, double ox, double oy) {
    const double* gradient = tables.gradients[channel][p[(p[i % 256] + j) % 256]];
    return gradient[0] * ox + gradient[1] * oy;
  };
  const double n00 = corner(i0, j0, tx, ty);
  const double n10 = corner(i1, j0, tx - 1, ty);
  const double n01 = corner(i0, j1, tx, ty - 1);
  const double n11 = corner(i1, j1, tx - 1, ty - 1);
  const double u = Fade(tx);
  const double top = n00 + (n10 - n00) * u;
  const double bottom = n01 + (n11 - n01) * u;
  return top + (bottom - top) * Fade(ty);
}

uint8_t SrgbByte(double linear) {
  const double encoded =
      linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
  return static_cast<uint8_t>(std::lround(std::clamp(encoded, 0.0, 1.0) * 255.0));
}

constexpr int kTile = 360;

}  // namespace

// 4096 x 4096 just passes, while 100 x 401 fails. The ratio of height to width caps `v` at 4 * 292
// = 1168 units, which bounds the row loops of the patterns.
bool CardTextureSizeAllowed(int width, int height) {
  return width > 0 && height > 0 && width <= 8192 && height <= 8192 &&
         static_cast<int64_t>(width) * height <= 16LL * 1024 * 1024 &&
         static_cast<int64_t>(height) <= 4LL * width;
}

CardPixels RenderFoilTexture(int kind, int width, int height) {
  return RenderFoil(kind, width, height);
}

CardPixels BlankTexture(int width, int height) {
  if (!CardTextureSizeAllowed(width, height)) return {};
  return CardPixels(static_cast<size_t>(width) * height * 4, 0);
}

CardPixels GrainNoiseTile() {
  const NoiseTables tables = MakeNoiseTables();
  CardPixels tile(static_cast<size_t>(kTile) * kTile * 4);
  for (int c = 0; c < kTile; ++c) {
    for (int m = 0; m < kTile; ++m) {
      // Samples are half a unit apart, so the tile spans 180 units. At frequency 0.85 that is 153
      // lattice cells, then 306 and 612 for the finer octaves, exactly `153 << o`. Changing the
      // tile size, step or frequency alone would break the repeat.
      const double x = (m + 0.5) * 0.5;
      const double y = (c + 0.5) * 0.5;
      double value[4];
      for (int e = 0; e < 4; ++e) {
        double sum = 0;
        for (int o = 0; o < 3; ++o) {
          const double frequency = 0.85 * (1 << o);
          sum += Noise(tables, e, frequency * x, frequency * y, 153 << o) / (1 << o);
        }
        value[e] = std::clamp((sum + 1) * 0.5, 0.0, 1.0);
      }
      uint8_t* px = &tile[(static_cast<size_t>(c) * kTile + m) * 4];
      // Value 0 is red, so the order is reversed for the blue-first layout. Alpha skips the sRGB
      // curve and is scaled by 0.8, so it peaks at 204.
      px[0] = SrgbByte(value[2]);
      px[1] = SrgbByte(value[1]);
      px[2] = SrgbByte(value[0]);
      px[3] = static_cast<uint8_t>(std::lround(0.8 * value[3] * 255.0));
    }
  }
  return tile;
}

CardPixels RenderGrainTexture(int width, int height) {
  if (!CardTextureSizeAllowed(width, height)) return {};
  CardPixels tile = GrainNoiseTile();
  CardPixels pixels(static_cast<size_t>(width) * height * 4, 0);
  {
    // The bitmap uses the memory of `tile` directly, so the vector must outlive it and stay
    // unresized.
    Gdiplus::Bitmap source(kTile, kTile, kTile * 4, PixelFormat32bppARGB, tile.data());
    CardCanvas canvas(&pixels, width, height);
    Gdiplus::Graphics& g = canvas.g();
    g.Clear(Gdiplus::Color(0, 0, 0, 0));
    g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBilinear);
    // Tiled sampling at the tile's edges, so the scaled copies meet without a seam.
    Gdiplus::ImageAttributes attributes;
    attributes.SetWrapMode(Gdiplus::WrapModeTile);
    // A tile covers 180 layout units: at width 584 it is drawn at its own 360 pixels, at width 292
    // at half that. The last column and row may run past the edge and are cut off.
    const float t = static_cast<float>(180.0f * (width / static_cast<float>(kDesignWidth)));
    if (t > 0) {
      for (float y = 0; y < height; y += t) {
        for (float x = 0; x < width; x += t) {
          g.DrawImage(&source, Gdiplus::RectF(x, y, t, t), 0.0f, 0.0f,
                      static_cast<REAL>(kTile), static_cast<REAL>(kTile), Gdiplus::UnitPixel,
                      &attributes);
        }
      }
    }
  }
  return pixels;
}

CardPixels RenderSealTexture(int kind, int line_set, int width, int height) {
  if (!CardTextureSizeAllowed(width, height)) return {};
  const double s = width / kDesignWidth;
  const double v = height / s;
  auto round3 = [](double value) { return std::round(1000.0 * value) / 1000.0; };
  // Curves are laid out around (50, 50) and stay within about 44 units of it; the matrix further
  // down places them on the card.
  std::vector<std::vector<PointF>> curves;
  auto curve = [&](int segments, auto&& point_at) {
    std::vector<PointF> points(segments + 1);
    for (int i = 0; i <= segments; ++i) {
      double x = 0;
      double y = 0;
      point_at(2 * kPi * i / segments, &x, &y);
      points[i] = Pt(round3(x), round3(y));
    }
    curves.push_back(std::move(points));
  };
  // `o` points outward from the centre and `q` sideways, both turned by `angle`. As the angle
  // advances while (o, q) runs round a small ellipse, loops wind along a ring.
  auto turned = [](double o, double q, double angle, double* x, double* y) {
    *x = 50 + o * std::cos(angle) - q * std::sin(angle);
    *y = 50 + o * std::sin(angle) + q * std::cos(angle);
  };
  // Kinds 0 and 1 end where they began. Kind 2 makes 19.8 turns and stops 0.8 of a turn from its
  // start, so closing it would draw a chord across the seal; the remaining kinds do not meet their
  // start either.
  const bool closed = kind <= 1;
  switch (kind) {
    case 0:
      for (int e = 0; e < 6; ++e) {
        // Eighteen loops in 2880 segments leave 160 segments each. The ellipse grows from 9.5 by
        // 5.8 to 11.9 by 7.2 over the six curves, which nests the lines.
        curve(2880, [&](double j, double* x, double* y) {
          turned(32 + (9.5 + 0.48 * e) * std::cos(18 * j), (5.8 + 0.28 * e) * std::sin(18 * j), j,
                 x, y);
        });
      }
      break;
    case 1:
      for (int e = 0; e < 6; ++e) {
        curve(2880, [&](double j, double* x, double* y) {
          // Ten loops stand 36 degrees apart, and the added pi / 10 turns the ring by half that
          // spacing.
          turned(28.5 + (12.3 + 0.46 * e) * std::cos(10 * j), (10.5 + 0.32 * e) * std::sin(10 * j),
                 j + kPi / 10, x, y);
        });
      }
      break;
    case 2:
      curve(14400, [&](double j, double* x, double* y) {
        // The radius swings between 26.4 and 44. With 120 swings in 19.8 turns, about 6.06 per
        // turn, the lobes of each turn land slightly beside the previous ones and weave a lattice.
        const double d = 4.4 * (8 - 2 * std::cos(120 * j));
        *x = 50 + d * std::cos(19.8 * j);
        *y = 50 + d * std::sin(19.8 * j);
      });
      break;
    case 3:
      curve(14400, [&](double j, double* x, double* y) {
        // The slow cosine adds a drift to the ripple; dividing by 11.5, the sum of 8, 2 and 1.5,
        // keeps the radius within 44.
        const double d = (44 / 11.5) * (8 - 2 * std::cos(120 * j) - 1.5 * std::cos(0.4 * j));
        *x = 50 + d * std::cos(19.8 * j);
        *y = 50 + d * std::sin(19.8 * j);
      });
      break;
    default: {
      // The two radii add up to 21.8, which times 220 / 109 is again a reach of 44. While `t`
      // makes 16 turns the second term makes about 40.26.
      const double k = 78.0 / 31.0;
      curve(11520, [&](double j, double* x, double* y) {
        const double t = 16 * j;
        *x = 50 + (220.0 / 109.0) * (15.6 * std::cos(t) - 6.2 * std::cos(k * t));
        *y = 50 + (220.0 / 109.0) * (15.6 * std::sin(t) - 6.2 * std::sin(k * t));
      });
      break;
    }
  }
  struct Pass {
    double dx, dy, w;
  };
  const Pass passes[2] = {
      {0.0, 0.0, line_set == 0 ? 0.22 : 0.26},
      line_set == 0 ? Pass{0.16, 0.2, 0.16} : Pass{0.2, 0.25, 0.21},
  };
  std::vector<CardPixels> planes;
  for (const Pass& pass : passes) {
    CardPixels plane(static_cast<size_t>(width) * height * 4, 0);
    {
      Gdiplus::GraphicsPath path;
      for (const auto& points : curves) {
        path.StartFigure();
        path.AddLines(points.data(), static_cast<INT>(points.size()));
        if (closed) path.CloseFigure();
      }
      // Appended steps apply in the order written: centre to origin, scale, turn, then move into
      // place. Turning before the first move would swing the seal around a corner. With v = 400
      // the centre lands at (256.96, 360.84) in layout units, and the reach of about 59 runs past
      // the right and bottom edges.
      Gdiplus::Matrix matrix;
      matrix.Translate(static_cast<REAL>(pass.dx - 50), static_cast<REAL>(pass.dy - 50),
                       Gdiplus::MatrixOrderAppend);
      matrix.Scale(static_cast<REAL>(1.3432 * s), static_cast<REAL>(1.3432 * s),
                   Gdiplus::MatrixOrderAppend);
      matrix.Rotate(-12.0f, Gdiplus::MatrixOrderAppend);
      matrix.Translate(static_cast<REAL>(256.96 * s), static_cast<REAL>((1.07 * v - 67.16) * s),
                       Gdiplus::MatrixOrderAppend);
      path.Transform(&matrix);
      CardCanvas canvas(&plane, width, height);
      Gdiplus::Graphics& g = canvas.g();
      g.Clear(Gdiplus::Color(0, 0, 0, 0));
      // The path is already in pixels, so the pen width is scaled by hand. A width of 0.22 would
      // be 0.30 pixels at s = 1 and is raised to 0.5; at s = 2 it is 0.59 and stays.
      Gdiplus::Pen pen(Gdiplus::Color(255, 255, 255, 255),
                       static_cast<REAL>(std::max(pass.w * 1.3432 * s, 0.5)));
      pen.SetLineJoin(Gdiplus::LineJoinRound);
      g.DrawPath(&pen, &path);
    }
    planes.push_back(std::move(plane));
  }
  CardPixels pixels(static_cast<size_t>(width) * height * 4);
  for (size_t i = 0; i < pixels.size(); i += 4) {
    // White strokes on a clear ground leave their antialiased coverage in the alpha byte, hence
    // offset 3. Separate channels keep both strokes readable where they overlap.
    pixels[i] = planes[0][i + 3];
    pixels[i + 1] = planes[1][i + 3];
    pixels[i + 2] = 0;
    pixels[i + 3] = 255;
  }
  return pixels;
}

const CardRenderer FoilRenderers[6] = {FoilOf<0>, FoilOf<1>, FoilOf<2>,
                                       FoilOf<3>, FoilOf<4>, FoilOf<5>};
// Kinds 0 and 1 take the finer line set. The last slot yields a zeroed buffer of the requested
// size, so each index can be called alike.
const CardRenderer SealRenderers[6] = {SealOf<0, 0>, SealOf<1, 0>, SealOf<2, 1>,
                                       SealOf<3, 1>, SealOf<4, 1>, BlankTexture};

}  // namespace ixo_client
