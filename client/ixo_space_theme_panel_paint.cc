// Painting of the Space theme panel: the dotted colour field (its image kept in
// a small process-wide cache), colour points, swatches, page arrows, the mode
// toggle bar, the drawn appearance and harmony glyphs and the two sliders.
#include "ixo_space_theme_panel.h"
#include "ixo_space_theme_panel_paint.h"

#include "ixo_shapes.h"
#include "ixo_text_draw.h"
#include "ixo_text_util.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace ixo_client {
namespace {

struct FieldImage {
  bool dark = false;
  COLORREF surface = 0;
  int size = 0;
  std::vector<uint32_t> pixels;
};

std::vector<FieldImage>& FieldImages() {
  static std::vector<FieldImage> images;
  return images;
}

int Round(double v) { return static_cast<int>(std::lround(v)); }

RECT Disc(double cx, double cy, double r) {
  return RECT{Round(cx - r), Round(cy - r), Round(cx + r), Round(cy + r)};
}

uint32_t Bgra(COLORREF c, int alpha) {
  const uint32_t r = GetRValue(c) * alpha / 255, g = GetGValue(c) * alpha / 255,
                 b = GetBValue(c) * alpha / 255;
  return (static_cast<uint32_t>(alpha) << 24) | (r << 16) | (g << 8) | b;
}

}  // namespace

const uint32_t* FieldImagePixels(bool dark, COLORREF surface, int size, double scale) {
  std::vector<FieldImage>& images = FieldImages();
  for (const FieldImage& image : images) {
    if (image.dark == dark && image.surface == surface && image.size == size) {
      return image.pixels.data();
    }
  }
  if (images.size() > 3) images.erase(images.begin());
  FieldImage image{dark, surface, size, {}};
  image.pixels.resize(static_cast<size_t>(size) * static_cast<size_t>(size));
  const double p = 6.0 * scale;
  const double r = scale + 0.5;
  const double a = dark ? 0.05 : 0.1;
  const COLORREF dot = dark ? RGB(255, 255, 255) : RGB(0, 0, 0);
  for (int y = 0; y < size; ++y) {
    const double dy = std::fmod(y + 0.5, p) - p / 2.0;
    for (int x = 0; x < size; ++x) {
      const double dx = std::fmod(x + 0.5, p) - p / 2.0;
      const double w = std::clamp(r - std::hypot(dx, dy), 0.0, 1.0) * a * 255.0;
      image.pixels[static_cast<size_t>(y) * size + x] =
          Bgra(BlendRgb(dot, surface, Round(w)), 255);
    }
  }
  images.push_back(std::move(image));
  return images.back().pixels.data();
}

int FieldImageCacheSizeForTesting() { return static_cast<int>(FieldImages().size()); }

void AppendCubic(std::vector<PointF>* points, PointF c1, PointF c2, PointF end) {
  if (!points || points->empty()) return;
  const PointF p0 = points->back();
  for (int i = 1; i <= 12; ++i) {
    const double t = i / 12.0, u = 1.0 - t;
    points->push_back(PointF{u * u * u * p0.x + 3 * u * u * t * c1.x + 3 * u * t * t * c2.x +
                                 t * t * t * end.x,
                             u * u * u * p0.y + 3 * u * u * t * c1.y + 3 * u * t * t * c2.y +
                                 t * t * t * end.y});
  }
}

void StrokePolyline(HDC dc, const std::vector<PointF>& points, double width, COLORREF colour) {
  if (points.size() < 2) return;
  const double h = width / 2.0;
  double minX = points[0].x, maxX = minX, minY = points[0].y, maxY = minY;
  for (const PointF& p : points) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  const int left = static_cast<int>(std::floor(minX - 1 - h));
  const int top = static_cast<int>(std::floor(minY - 1 - h));
  const int right = static_cast<int>(std::ceil(maxX + 1 + h));
  const int bottom = static_cast<int>(std::ceil(maxY + 1 + h));
  if (right <= left || bottom <= top) return;
  const int w = right - left, hgt = bottom - top;
  std::vector<uint32_t> buffer(static_cast<size_t>(w) * hgt, 0);
  for (int y = 0; y < hgt; ++y) {
    for (int x = 0; x < w; ++x) {
      const double px = left + x + 0.5, py = top + y + 0.5;
      double dist = 1e9;
      for (size_t i = 1; i < points.size(); ++i) {
        const PointF a = points[i - 1], b = points[i];
        const double vx = b.x - a.x, vy = b.y - a.y;
        const double len2 = vx * vx + vy * vy;
        double t = len2 > 0 ? ((px - a.x) * vx + (py - a.y) * vy) / len2 : 0.0;
        t = std::clamp(t, 0.0, 1.0);
        dist = std::min(dist, std::hypot(px - (a.x + t * vx), py - (a.y + t * vy)));
      }
      const double coverage = std::clamp(h + 0.5 - dist, 0.0, 1.0);
      const int alpha = static_cast<int>(coverage * 255.0 + 0.5);
      if (alpha > 0) buffer[static_cast<size_t>(y) * w + x] = Bgra(colour, alpha);
    }
  }
  const RECT box{left, top, right, bottom};
  BlendPixels(dc, &box, buffer.data(), w, hgt);
}

namespace {

COLORREF Surface(const IxoPalette& p) { return p.popupBackground ? p.popupBackground : p.background; }

}  // namespace

int IxoSpaceThemePanel::HoveredId() const {
  const int index = hover_index();
  if (index < 0 || index >= static_cast<int>(HitRects().size())) return -1;
  return HitRects()[static_cast<size_t>(index)].id;
}

void IxoSpaceThemePanel::Paint(HDC dc, const RECT& /*dirty*/) {
  const IxoPalette& p = palette();
  RECT client{};
  GetClientRect(Hwnd(), &client);
  FillSolidRect(dc, &client, Surface(p));
  const SpaceTheme current = CurrentTheme();
  if (expanded_) {
    PaintExpanded(dc, current);
  } else {
    PaintCompact(dc, current);
  }
  // Last: scrolled rows pass under the panel's edge.
  OutlineWhenSquare(dc, client);
}

void IxoSpaceThemePanel::PaintCompact(HDC dc, const SpaceTheme& current) {
  const IxoPalette& p = palette();
  const COLORREF s = Surface(p), k = p.ink;
  const std::vector<SpaceTheme> swatches = SwatchList();
  const int saved = SaveDC(dc);
  const RECT& clip = layout_.gridClip;
  IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
  for (const CompactRow& row : CompactRows()) {
    const int t = layout_.grid.top + row.offset - scroll_;
    if (!(t < layout_.grid.bottom && layout_.grid.top < t + row.height)) continue;
    if (row.separator) {
      const RECT line{Scale(16), t + Scale(4), Scale(282), t + Scale(4) + std::max(Scale(1), 1)};
      FillSolidRect(dc, &line, BlendRgb(k, s, 26));
      continue;
    }
    for (size_t i = 0; i < row.swatches.size(); ++i) {
      const int left = layout_.grid.left + static_cast<int>(i) * (Scale(24) + Scale(17));
      const RECT cell{left, t, left + Scale(24), t + Scale(24)};
      PaintSwatch(dc, cell, row.swatches[i], current, swatches);
    }
  }
  RestoreDC(dc, saved);
  PaintToggleBar(dc);
}

void IxoSpaceThemePanel::PaintExpanded(HDC dc, const SpaceTheme& current) {
  const IxoPalette& p = palette();
  const COLORREF s = Surface(p), k = p.ink;
  const bool d = p.dark;
  auto mix = [&](int w) { return static_cast<COLORREF>(BlendRgb(k, s, w)); };
  const std::vector<SpaceTheme> swatches = SwatchList();
  PaintPageArrow(dc, 0);
  PaintPageArrow(dc, 1);
  for (int i = 0; i < kPerPage && page_ * kPerPage + i < static_cast<int>(swatches.size()); ++i) {
    PaintSwatch(dc, layout_.swatches[i], page_ * kPerPage + i, current, swatches);
  }
  PaintToggleBar(dc);

  const RECT& field = layout_.field;
  const int n = field.right - field.left;
  const double scale = Scale(100) / 100.0;
  if (n > 0) {
    const uint32_t* pixels = FieldImagePixels(d, s, n, scale);
    const RECT square{field.left, field.top, field.left + n, field.top + n};
    BlendPixels(dc, &square, pixels, n, n);
  }
  PaintCornerMask(dc, &field, Scale(12), s);

  const SpaceTheme t = DisplayedTheme();
  const RECT& a = layout_.points;
  const int radii[3] = {Scale(38), Scale(28), Scale(14)};
  for (int i = 0; i < std::min(t.ColorCount(), 3); ++i) {
    const WheelPoint wp = t.WheelPosition(i);
    const RECT disc = Disc(a.left + (a.right - a.left) * wp.x, a.top + (a.bottom - a.top) * wp.y,
                           radii[i] / 2.0);
    FillEllipse(dc, &disc, t.SwatchAt(i, d));
    StrokeEllipse(dc, &disc, RGB(255, 255, 255), Scale(2));
  }
  if (snapshotValid_) {
    const int hovered = HoveredId();
    if (hovered == kHitReset) FillEllipse(dc, &layout_.reset, mix(10));
    if (hovered == kHitSave) FillEllipse(dc, &layout_.save, mix(10));
    DrawGlyph(dc, &layout_.reset, L"\xE7A7", Scale(13), k);
    DrawGlyph(dc, &layout_.save, L"\xE74E", Scale(13), k);
  }
  PaintStateButton(dc, kHitLight, layout_.light, !d);
  PaintStateButton(dc, kHitDark, layout_.dark, d);
  const bool on[4] = {t.harmony == kHarmonySingle, t.harmony == kHarmonyAnalogous,
                      t.harmony == kHarmonyComplementary,
                      t.harmony == kHarmonySplitComplementary ||
                          t.harmony == kHarmonyAnalogousThree};
  for (int i = 0; i < 4; ++i) PaintStateButton(dc, kHitSingle + i, layout_.harmonies[i], on[i]);
  PaintSlider(dc, 0, t.opacity);
  PaintSlider(dc, 1, t.noise);
}

void IxoSpaceThemePanel::PaintSwatch(HDC dc, const RECT& cell, int index,
                                     const SpaceTheme& reference,
                                     const std::vector<SpaceTheme>& swatches) {
  const IxoPalette& p = palette();
  const COLORREF s = Surface(p), k = p.ink;
  const bool d = p.dark;
  SpaceTheme x = reference;
  if (index < kPresetCount) {
    x = ThemeForSwatch(index, reference);
  } else if (index < static_cast<int>(swatches.size())) {
    x = swatches[static_cast<size_t>(index)];
  }
  const int size = Scale(18);
  const int left = (cell.left + cell.right) / 2 - size / 2;
  const int top = (cell.top + cell.bottom) / 2 - size / 2;
  const RECT square{left, top, left + size, top + size};
  const int count = std::max(x.ColorCount(), 1);
  const int m = std::min(count, 3);
  COLORREF stops[3];
  if (count == 1) {
    stops[0] = stops[1] = stops[2] = x.SwatchAt(0, d);
  } else {
    stops[0] = x.ColorAt(0, d);
    stops[1] = x.ColorAt(1, d);
    stops[2] = x.ColorAt(m - 1, d);
  }
  for (int j = 0; j < size; ++j) {
    const double at = size < 2 ? 0.0 : static_cast<double>(j) / (size - 1);
    const RECT line{left, top + j, left + size, top + j + 1};
    FillSolidRect(dc, &line, SampleGradient(stops, m, at));
  }
  PaintCornerMask(dc, &square, size / 2, s);
  StrokeEllipse(dc, &square, BlendRgb(k, s, d ? 77 : 26), 1);
  if (SameTheme(x, reference)) StrokeEllipse(dc, &cell, BlendRgb(k, s, d ? 77 : 46), 1);
  if (index >= kPresetCount && index == hoveredSwatch_) {
    const RECT badge{cell.right + Scale(7) - Scale(10), cell.bottom - Scale(10),
                     cell.right + Scale(7), cell.bottom};
    FillEllipse(dc, &badge, d ? RGB(0, 0, 0) : RGB(255, 255, 255));
    StrokeEllipse(dc, &badge, BlendRgb(k, s, 26), 1);
    const int w = badge.right - badge.left;
    const int mid = (badge.top + badge.bottom) / 2;
    const RECT bar{badge.left + w / 4, mid, badge.right - w / 4, mid + std::max(Scale(1), 1)};
    FillSolidRect(dc, &bar, d ? RGB(255, 255, 255) : RGB(0, 0, 0));
  }
}

void IxoSpaceThemePanel::PaintToggleBar(HDC dc) {
  const IxoPalette& p = palette();
  const COLORREF s = Surface(p), k = p.ink;
  const RECT& r = layout_.toggle;
  const bool shown = HoveredId() == kHitToggle || !expanded_;
  const int b = expanded_ ? 0 : Scale(16);
  const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  const int g = shown ? Scale(36) / 2 : 0;
  const int t = std::max(Scale(1), 1);
  const RECT leftBar{r.left + b, cy, cx - g, cy + t};
  const RECT rightBar{cx + g, cy, r.right - b, cy + t};
  FillSolidRect(dc, &leftBar, BlendRgb(k, s, 26));
  FillSolidRect(dc, &rightBar, BlendRgb(k, s, 26));
  if (!shown) return;
  const double sc = Scale(100) / 100.0;
  const double sign = expanded_ ? -1.0 : 1.0;
  const std::vector<PointF> chevron = {
      {cx + sign * -5 * sc, cy + sign * -2.9088 * sc},
      {cx + sign * 0.09117 * sc, cy + sign * 2.18234 * sc},
      {cx + sign * 5.1823 * sc, cy + sign * -2.9088 * sc}};
  StrokePolyline(dc, chevron, 1.2 * sc, k);
}

void IxoSpaceThemePanel::PaintPageArrow(HDC dc, int k) {
  const IxoPalette& p = palette();
  const COLORREF s = Surface(p);
  const RECT& r = k == 0 ? layout_.previous : layout_.next;
  const bool enabled = k == 0 ? page_ > 0 : page_ < PageCount() - 1;
  if (enabled && HoveredId() == kHitPrevious + k) FillEllipse(dc, &r, BlendRgb(p.ink, s, 10));
  DrawGlyph(dc, &r, k == 0 ? L"\xE76B" : L"\xE76C", Scale(10),
            BlendRgb(p.ink, s, enabled ? 255 : 77));
}

void IxoSpaceThemePanel::PaintStateButton(HDC dc, int id, const RECT& r, bool selected) {
  const IxoPalette& p = palette();
  const COLORREF s = Surface(p), k = p.ink;
  const bool d = p.dark;
  const bool hovered = HoveredId() == id;
  const COLORREF fill = selected ? BlendRgb(k, s, d ? 51 : 15) : hovered ? BlendRgb(k, s, 10) : s;
  if (fill != s) FillEllipse(dc, &r, fill);
  const double w = r.right - r.left, h = r.bottom - r.top;
  auto at = [&](double x, double y) { return PointF{r.left + w * x / 22.0, r.top + h * y / 22.0}; };
  auto disc = [&](PointF c, double radius, COLORREF colour) {
    const RECT e = Disc(c.x, c.y, radius);
    FillEllipse(dc, &e, colour);
  };
  if (id == kHitLight || id == kHitDark) {
    const COLORREF c = BlendRgb(k, fill, selected ? 255 : 77);
    if (id == kHitLight) {
      disc(at(11, 11), 3 * w / 22, c);
      for (int i = 0; i < 8; ++i) {
        const double angle = i * 3.14159265358979323846 / 4.0;
        const PointF centre = at(11, 11);
        disc(PointF{centre.x + 6.1 * w / 22 * std::cos(angle),
                    centre.y + 6.1 * w / 22 * std::sin(angle)},
             std::max(0.7 * w / 22, 1.0), c);
      }
    } else {
      disc(at(11, 11), 5.5 * w / 22, c);
      disc(at(14.2, 7.9), 4.45 * w / 22, fill);
    }
    return;
  }
  const COLORREF q = BlendRgb(k, fill, d ? 77 : 26);
  const RECT circle = Disc(at(11, 11).x, at(11, 11).y, 7 * w / 22);
  StrokeEllipse(dc, &circle, q, std::max(Scale(1), 1));
  std::vector<PointF> pts;
  switch (id) {
    case kHitSingle: pts = {at(11, 11)}; break;
    case kHitAnalogous: pts = {at(5.5, 6.5), at(16.5, 6.5)}; break;
    case kHitTwoColors: pts = {at(11, 4), at(11, 18)}; break;
    default: pts = {at(11, 4), at(4.5, 10.5), at(17.5, 10.5)}; break;
  }
  std::vector<PointF> path = pts;
  if (pts.size() == 3) path = {pts[0], pts[1], pts[2], pts[0]};
  if (path.size() >= 2) StrokePolyline(dc, path, std::max(w / 22, 1.0), q);
  for (const PointF& pt : pts) disc(pt, 1.5 * w / 22, k);
}

void IxoSpaceThemePanel::PaintSlider(HDC dc, int k, double value) {
  const IxoPalette& p = palette();
  const COLORREF s = Surface(p), ink = p.ink;
  const RECT& r = k == 0 ? layout_.intensity : layout_.noise;
  const double sc = Scale(100) / 100.0;
  const double half = (r.bottom - r.top) / 2.0;
  const double cy = (r.top + r.bottom) / 2.0;
  const double span = (r.right - r.left) - 2 * half;
  const double g = r.left + half + span * value;
  StrokePill(dc, &r, BlendRgb(ink, s, 15), 1);
  const int n = k == 0 ? 20 : 9;
  const bool draggingThis =
      dragging_ && dragTarget_ == (k == 0 ? kDragIntensity : kDragNoise);
  for (int m = 0; m < n; ++m) {
    const double x = r.left + half + span * m / (n - 1);
    const double dist = std::abs(x - g);
    const double fade = std::clamp((dist - 14 * sc) / (4 * sc), 0.0, 1.0);
    if (fade <= 0.0) continue;
    double radius = sc;
    if (draggingThis) {
      const double a = std::clamp((44 * sc - dist) / (30 * sc), 0.0, 1.0);
      radius = (1 + 0.55 * a * a * (3 - 2 * a)) * sc;
    }
    radius = std::max(radius, 1.0);
    const RECT dot = Disc(x, cy, radius);
    FillEllipse(dc, &dot, BlendRgb(ink, s, Round(77 * fade)));
  }
  const RECT thumb = Disc(g, cy, 14 * sc);
  FillEllipse(dc, &thumb, BlendRgb(ink, s, 15));
  if (k == 0) {
    const PointF o{g - 11 * sc, cy - 11 * sc};
    auto u = [&](double x, double y) { return PointF{o.x + x * sc, o.y + y * sc}; };
    std::vector<PointF> drop = {u(14.7334, 11.9617)};
    AppendCubic(&drop, u(14.7334, 14.567), u(13.1664, 16), u(11.2334, 16));
    AppendCubic(&drop, u(9.3004, 16), u(7.7334, 14.567), u(7.7334, 11.9617));
    AppendCubic(&drop, u(7.7334, 9.35634), u(11.2334, 5), u(11.2334, 5));
    AppendCubic(&drop, u(11.2334, 5), u(14.7334, 9.35634), u(14.7334, 11.9617));
    StrokePolyline(dc, drop, 1.2 * sc, ink);
    return;
  }
  const PointF o{g - 14 * sc, cy - 14 * sc};
  const RECT ring = Disc(o.x + 13.6 * sc, o.y + 14 * sc, 6.6 * sc);
  StrokeEllipse(dc, &ring, ink, std::max(Round(1.2 * sc), 1));
  const double dots[9][2] = {{12.05, 13.75}, {14.05, 15.75}, {12.05, 17.75},
                             {9.05, 13.75},  {11.05, 15.75}, {15.05, 13.75},
                             {17.05, 15.75}, {15.05, 17.75}, {18.05, 13.75}};
  for (const auto& dt : dots) {
    const RECT e = Disc(o.x + dt[0] * sc, o.y + dt[1] * sc, std::max(0.75, 0.75 * sc));
    FillEllipse(dc, &e, ink);
  }
}

}  // namespace ixo_client
