#include "ixo_screenshot_scene_cache.h"

#include <d2d1.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <unordered_map>

#include "ixo_row_bands.h"
#include "ixo_screenshot_annotation_renderer.h"
#include "ixo_shapes.h"

namespace ixo_client {
namespace {

constexpr HRESULT kRecreateTarget = static_cast<HRESULT>(0x8899000CL);
// Screen pixels round a tile's drawing for its antialiased edges.
constexpr double kTileMargin = 2;
// Tiles reach this far past the canvas, drawn while out of sight, so that a
// scroll finds them ready.
constexpr int kLookAhead = 256;
// A tile drawn whole that leaves the look-ahead keeps its pixels while it
// lies this near the canvas, so that scrolling back finds it ready.
constexpr int kKeepReach = 2 * kLookAhead;
// The most pixels a tile drawn whole may have.
constexpr double kWholeTilePixels = 1 << 20;
// Positions on a grid of 1/256 pixel, so that a position moved by whole
// pixels keeps its exact fraction.
double OnGrid(double v) { return std::round(v * 256) / 256; }

bool Same(PointD a, PointD b) { return a.x == b.x && a.y == b.y; }

bool SameDrawing(const ScreenshotAnnotation& a, const ScreenshotAnnotation& b) {
  if (a.kind != b.kind || !Same(a.corner1, b.corner1) || !Same(a.corner2, b.corner2) ||
      !Same(a.start, b.start) || !Same(a.end, b.end) || a.color != b.color ||
      a.stroke != b.stroke || a.fill != b.fill || a.fontSize != b.fontSize || a.text != b.text ||
      a.points.size() != b.points.size())
    return false;
  for (size_t i = 0; i < a.points.size(); ++i)
    if (!Same(a.points[i], b.points[i])) return false;
  return true;
}

bool Finite(const RectD& r) {
  return std::isfinite(r.left) && std::isfinite(r.top) && std::isfinite(r.right) &&
         std::isfinite(r.bottom);
}

// x * y / 255 rounded, for x and y up to 255.
inline uint32_t Times(uint32_t x, uint32_t y) {
  const uint32_t t = x * y + 128;
  return (t + (t >> 8)) >> 8;
}

uint32_t Opaque(COLORREF c) {
  return 0xFF000000u | (static_cast<uint32_t>(GetRValue(c)) << 16) |
         (static_cast<uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
}

// The pixels [first, last) whose centres lie in [from, to), limited to
// [low, high).
void CentresIn(double from, double to, int low, int high, int* first, int* last) {
  const double a = std::ceil(from - 0.5), b = std::ceil(to - 0.5);
  *first = static_cast<int>(std::clamp(a, static_cast<double>(low), static_cast<double>(high)));
  *last = static_cast<int>(std::clamp(b, static_cast<double>(*first), static_cast<double>(high)));
}

void Unite(RECT* into, const RECT& r) {
  if (IsRectEmpty(&r)) return;
  if (IsRectEmpty(into)) {
    *into = r;
    return;
  }
  UnionRect(into, into, &r);
}

// Two 16-bit lanes of `v` at bits 0 and 32.
inline uint64_t Spread(uint32_t v) {
  return (static_cast<uint64_t>(v >> 16) << 32) | (v & 0xFFFFu);
}
constexpr uint64_t kHalf = (uint64_t{32768} << 32) | 32768;

// Rows [first, last) in bands side by side, or on this thread alone: the
// few rows of a scroll are done sooner alone than handed to Wine's thread
// pool, whose workers now and then wake late.
void InRowBands(bool banded, int first, int last, const std::function<void(int, int)>& body) {
  if (banded)
    ForEachRowBand(first, last, body);
  else if (first < last)
    body(first, last);
}

RECT TileRect(int left, int top, int width, int height) {
  return RECT{left, top, left + width, top + height};
}

}  // namespace

ScreenshotSceneCache::~ScreenshotSceneCache() { Release(); }

void ScreenshotSceneCache::Release() {
  if (tileTarget_) tileTarget_->Release();
  tileTarget_ = nullptr;
  if (dc_) {
    SelectObject(dc_, oldBitmap_);
    DeleteDC(dc_);
  }
  dc_ = nullptr;
  if (bitmap_) DeleteObject(bitmap_);
  bitmap_ = nullptr;
  bits_ = nullptr;
  if (scratchDc_) {
    SelectObject(scratchDc_, oldScratchBitmap_);
    DeleteDC(scratchDc_);
  }
  scratchDc_ = nullptr;
  if (scratchBitmap_) DeleteObject(scratchBitmap_);
  scratchBitmap_ = nullptr;
  scratchBits_ = nullptr;
  scratchWidth_ = scratchHeight_ = 0;
  valid_ = false;
  image_.reset();
  base_.clear();
  tiles_.clear();
  standIns_ = 0;
}

bool ScreenshotSceneCache::PlanTile(const ScreenshotAnnotation& annotation,
                                    const BgraImage& image, const SceneView& view,
                                    bool keepOnly, Tile* tile) const {
  const RectD bounds = AnnotationVisualBounds(annotation);
  if (!Finite(bounds)) return false;
  const bool blur = annotation.kind == AnnotationKind::kBlur;
  const PointD reference = blur ? PointD{0, 0} : PointD{bounds.left, bounds.top};
  const double zoom = view.zoom;
  const double refX = OnGrid(origin_.x + zoom * reference.x);
  const double refY = OnGrid(origin_.y + zoom * reference.y);
  double left = std::floor(refX + zoom * (bounds.left - reference.x)) - kTileMargin;
  double top = std::floor(refY + zoom * (bounds.top - reference.y)) - kTileMargin;
  double right = std::ceil(refX + zoom * (bounds.right - reference.x)) + kTileMargin;
  double bottom = std::ceil(refY + zoom * (bounds.bottom - reference.y)) + kTileMargin;
  const RECT& reach = keepOnly ? keepClip_ : tileClip_;
  if (!(left < reach.right) || !(right > reach.left) || !(top < reach.bottom) ||
      !(bottom > reach.top))
    return false;
  // A tile of moderate size is drawn whole, so that where the view lies
  // never changes its pixels; a larger one only within the look-ahead.
  const double w = right - left, h = bottom - top;
  if (!(w <= scratchWidth_ && h <= scratchHeight_ && w * h <= kWholeTilePixels)) {
    if (keepOnly) return false;
    left = std::max(left, static_cast<double>(tileClip_.left));
    top = std::max(top, static_cast<double>(tileClip_.top));
    right = std::min(right, static_cast<double>(tileClip_.right));
    bottom = std::min(bottom, static_cast<double>(tileClip_.bottom));
  }
  if (!(left < right) || !(top < bottom)) return false;
  tile->id = annotation.id;
  tile->drawing = annotation;
  tile->drawing.id = 0;
  if (!blur) TranslateAnnotation(&tile->drawing, -reference.x, -reference.y);
  tile->image = blur ? &image : nullptr;
  tile->zoom = zoom;
  tile->left = static_cast<int>(left);
  tile->top = static_cast<int>(top);
  tile->width = static_cast<int>(right - left);
  tile->height = static_cast<int>(bottom - top);
  // Exact: both lie on the 1/256 grid.
  tile->shiftX = refX - left;
  tile->shiftY = refY - top;
  return true;
}

bool ScreenshotSceneCache::InSight(const Tile& tile) const {
  const RECT at = TileRect(tile.left, tile.top, tile.width, tile.height);
  RECT shown{};
  return IntersectRect(&shown, &at, &imageClip_) != FALSE;
}

bool ScreenshotSceneCache::SamePixels(const Tile& a, const Tile& b) {
  return a.zoom == b.zoom && a.shiftX == b.shiftX && a.shiftY == b.shiftY &&
         a.width == b.width && a.height == b.height && a.image == b.image &&
         SameDrawing(a.drawing, b.drawing);
}

bool ScreenshotSceneCache::DrawTile(const AnnotationRenderer* renderer, const BgraImage& image,
                                    Tile* tile) {
  if (tile->width > scratchWidth_ || tile->height > scratchHeight_) return false;
  const RECT area{0, 0, tile->width, tile->height};
  if (FAILED(tileTarget_->BindDC(scratchDc_, &area))) return false;
  tileTarget_->BeginDraw();
  tileTarget_->SetTransform(D2D1::Matrix3x2F::Identity());
  tileTarget_->Clear(D2D1::ColorF(0, 0, 0, 0));
  // Text over a transparent tile cannot use ClearType.
  tileTarget_->SetTextAntialiasMode(D2D1_TEXT_ANTIALIAS_MODE_GRAYSCALE);
  const float zoom = static_cast<float>(tile->zoom);
  tileTarget_->SetTransform(D2D1::Matrix3x2F::Scale(zoom, zoom) *
                            D2D1::Matrix3x2F::Translation(static_cast<float>(tile->shiftX),
                                                          static_cast<float>(tile->shiftY)));
  DrawAnnotation(renderer, tileTarget_, image, tile->drawing);
  tileTarget_->SetTransform(D2D1::Matrix3x2F::Identity());
  const HRESULT ended = tileTarget_->EndDraw();
  if (FAILED(ended)) {
    if (ended == kRecreateTarget) lostDevice_ = true;
    return false;
  }
  GdiFlush();
  tile->pixels.resize(static_cast<size_t>(tile->width) * tile->height);
  for (int y = 0; y < tile->height; ++y)
    std::memcpy(&tile->pixels[static_cast<size_t>(y) * tile->width],
                scratchBits_ + static_cast<size_t>(y) * scratchWidth_,
                static_cast<size_t>(tile->width) * 4);
  ++lastTilesDrawn_;
  return true;
}

void ScreenshotSceneCache::PlanScale(const Tile& from, Tile* to, Scale* scale) {
  to->pixels.assign(static_cast<size_t>(to->width) * to->height, 0);
  scale->from = &from;
  scale->to = to;
  scale->columns.clear();
  scale->rows.clear();
  if (from.pixels.empty() || !(to->zoom > 0)) return;
  // The pixel of `from` under the centre of each pixel of `to`, or -1.
  auto map = [&](int count, double shift, double fromShift, int fromSize, std::vector<int>* out) {
    out->resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      const double at = std::floor((i + 0.5 - shift) / to->zoom * from.zoom + fromShift);
      (*out)[static_cast<size_t>(i)] = at >= 0 && at < fromSize ? static_cast<int>(at) : -1;
    }
  };
  map(to->width, to->shiftX, from.shiftX, from.width, &scale->columns);
  map(to->height, to->shiftY, from.shiftY, from.height, &scale->rows);
}

void ScreenshotSceneCache::ScaleRows(const Scale& scale, int top, int bottom) {
  if (scale.rows.empty()) return;
  const Tile& from = *scale.from;
  Tile* to = scale.to;
  for (int y = top; y < bottom; ++y) {
    const int row = scale.rows[static_cast<size_t>(y)];
    if (row < 0) continue;
    const uint32_t* src = &from.pixels[static_cast<size_t>(row) * from.width];
    uint32_t* dst = &to->pixels[static_cast<size_t>(y) * to->width];
    for (int x = 0; x < to->width; ++x) {
      const int column = scale.columns[static_cast<size_t>(x)];
      if (column >= 0) dst[x] = src[column];
    }
  }
}

void ScreenshotSceneCache::ScaleAll(const std::vector<Scale>& scales) {
  // The tiles' rows one after another, so that bands of them run side by
  // side whatever the tiles' sizes.
  std::vector<int> firstRow(scales.size() + 1, 0);
  for (size_t i = 0; i < scales.size(); ++i)
    firstRow[i + 1] = firstRow[i] + static_cast<int>(scales[i].rows.size());
  ForEachRowBand(0, firstRow.back(), [&](int bandTop, int bandBottom) {
    size_t i = static_cast<size_t>(
        std::upper_bound(firstRow.begin(), firstRow.end(), bandTop) - firstRow.begin() - 1);
    for (; i < scales.size() && firstRow[i] < bandBottom; ++i)
      ScaleRows(scales[i], std::max(bandTop, firstRow[i]) - firstRow[i],
                std::min(bandBottom, firstRow[i + 1]) - firstRow[i]);
  });
}

void ScreenshotSceneCache::DrawBase(const BgraImage& image, const SceneView& view,
                                    const RECT& area, bool banded) {
  const int w = view.width;
  const uint32_t background = Opaque(view.background);
  const double zoom = view.zoom;
  const double left = origin_.x, top = origin_.y;
  const double right = origin_.x + zoom * image.width, bottom = origin_.y + zoom * image.height;
  // Three overlapping rectangles, each black at 5 %, make a soft shadow
  // below the image, within 4 pixels of the canvas.
  const RECT& c = view.canvas;
  static const double kGrow[3][4] = {{1, 0, 1, 2}, {2, 1, 2, 3}, {3, 2, 3, 4}};
  RECT shadows[3];
  for (int i = 0; i < 3; ++i) {
    const double* g = kGrow[i];
    int x0, x1, y0, y1;
    CentresIn(left - g[0], right + g[2], std::max<int>(area.left, c.left - 4),
              std::min<int>(area.right, c.right + 4), &x0, &x1);
    CentresIn(top - g[1], bottom + g[3], std::max<int>(area.top, c.top - 4),
              std::min<int>(area.bottom, c.bottom + 4), &y0, &y1);
    shadows[i] = RECT{x0, y0, x1, y1};
  }
  // The image over white, sampled bilinearly at pixel centres with weights
  // in 1/256; it hides what lies under it, so neither the background nor
  // the shadow is drawn there.
  RECT clip{};
  if (!IntersectRect(&clip, &imageClip_, &area) || image.width <= 0 || image.height <= 0)
    clip = RECT{};
  struct Tap {
    int first, second;
    uint32_t weight;  // of the second, 0 to 255
  };
  auto taps = [zoom](int from, int to, double start, int size, std::vector<Tap>* out) {
    out->resize(static_cast<size_t>(std::max(0, to - from)));
    for (int i = from; i < to; ++i) {
      const double u = (i + 0.5 - start) / zoom - 0.5;
      double whole = std::floor(u);
      long weight = std::lround((u - whole) * 256);
      if (weight >= 256) {
        weight = 0;
        whole += 1;
      }
      const double a = std::clamp(whole, 0.0, size - 1.0);
      const double b = std::clamp(whole + 1, 0.0, size - 1.0);
      (*out)[static_cast<size_t>(i - from)] = {static_cast<int>(a), static_cast<int>(b),
                                               static_cast<uint32_t>(weight)};
    }
  };
  std::vector<Tap> columns, rows;
  taps(clip.left, clip.right, left, image.width, &columns);
  taps(clip.top, clip.bottom, top, image.height, &rows);
  const uint32_t* src = reinterpret_cast<const uint32_t*>(image.pixels.data());
  const size_t stride = static_cast<size_t>(image.width);
  // Rows are independent, so bands of them run side by side; each pixel is
  // computed as it would be alone.
  InRowBands(banded, area.top, area.bottom, [&](int band_top, int band_bottom) {
    for (int y = band_top; y < band_bottom; ++y) {
      uint32_t* out = &base_[static_cast<size_t>(y) * w];
      const bool image_row = y >= clip.top && y < clip.bottom;
      // f over [from, to) but the image's columns on an image row.
      auto around = [&](int from, int to, auto&& f) {
        if (!image_row) return f(from, to);
        f(from, std::min<int>(to, clip.left));
        f(std::max<int>(from, clip.right), to);
      };
      around(area.left, area.right, [&](int from, int to) {
        if (from < to) std::fill(out + from, out + to, background);
      });
      for (const RECT& shadow : shadows) {
        if (y < shadow.top || y >= shadow.bottom) continue;
        around(shadow.left, shadow.right, [&](int from, int to) {
          for (int x = from; x < to; ++x) {
            const uint32_t p = out[x];
            out[x] = 0xFF000000u | (Times((p >> 16) & 255, 242) << 16) |
                     (Times((p >> 8) & 255, 242) << 8) | Times(p & 255, 242);
          }
        });
      }
      if (!image_row) continue;
      const Tap& ry = rows[static_cast<size_t>(y - clip.top)];
      const uint32_t* row0 = src + static_cast<size_t>(ry.first) * stride;
      const uint32_t* row1 = src + static_cast<size_t>(ry.second) * stride;
      const uint32_t wy = ry.weight, vy = 256 - wy;
      int x = clip.left;
#if defined(__SSE2__)
      // Two pixels at a time, each channel in 16 bits across the columns and
      // 32 across the rows: the same sums as one pixel at a time below.
      const __m128i zero = _mm_setzero_si128();
      const __m128i half = _mm_set1_epi32(32768);
      const __m128i full = _mm_set1_epi16(255);
      const __m128i vy16 = _mm_set1_epi16(static_cast<short>(vy));
      const __m128i wy16 = _mm_set1_epi16(static_cast<short>(wy));
      auto pair = [&](const uint32_t* row, int a, int b) {
        return _mm_unpacklo_epi8(
            _mm_set_epi32(0, 0, static_cast<int>(row[b]), static_cast<int>(row[a])), zero);
      };
      auto times = [](__m128i v, __m128i weight, __m128i* low, __m128i* high) {
        const __m128i l = _mm_mullo_epi16(v, weight), h = _mm_mulhi_epu16(v, weight);
        *low = _mm_unpacklo_epi16(l, h);
        *high = _mm_unpackhi_epi16(l, h);
      };
      for (; x + 1 < clip.right; x += 2) {
        const Tap& ca = columns[static_cast<size_t>(x - clip.left)];
        const Tap& cb = columns[static_cast<size_t>(x + 1 - clip.left)];
        const __m128i wx = _mm_set_epi16(
            static_cast<short>(cb.weight), static_cast<short>(cb.weight),
            static_cast<short>(cb.weight), static_cast<short>(cb.weight),
            static_cast<short>(ca.weight), static_cast<short>(ca.weight),
            static_cast<short>(ca.weight), static_cast<short>(ca.weight));
        const __m128i vx = _mm_sub_epi16(_mm_set1_epi16(256), wx);
        const __m128i h0 =
            _mm_add_epi16(_mm_mullo_epi16(pair(row0, ca.first, cb.first), vx),
                          _mm_mullo_epi16(pair(row0, ca.second, cb.second), wx));
        const __m128i h1 =
            _mm_add_epi16(_mm_mullo_epi16(pair(row1, ca.first, cb.first), vx),
                          _mm_mullo_epi16(pair(row1, ca.second, cb.second), wx));
        __m128i l0, u0, l1, u1;
        times(h0, vy16, &l0, &u0);
        times(h1, wy16, &l1, &u1);
        const __m128i low = _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(l0, l1), half), 16);
        const __m128i high = _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(u0, u1), half), 16);
        const __m128i v = _mm_packs_epi32(low, high);
        // Over white: each channel gains 255 - alpha (alpha itself becomes
        // 255), saturated.
        const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xFF), 0xFF);
        const __m128i sum = _mm_add_epi16(v, _mm_sub_epi16(full, alpha));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(sum, zero));
      }
#endif
      for (; x < clip.right; ++x) {
        const Tap& cx = columns[static_cast<size_t>(x - clip.left)];
        const uint32_t wx = cx.weight, vx = 256 - wx;
        const uint32_t p00 = row0[cx.first], p01 = row0[cx.second];
        const uint32_t p10 = row1[cx.first], p11 = row1[cx.second];
        // Two channels at a time in lanes of 16 bits (blue and red, green and
        // alpha), spread to 32 bits before the rows are weighted.
        const uint32_t lo0 = (p00 & 0x00FF00FFu) * vx + (p01 & 0x00FF00FFu) * wx;
        const uint32_t lo1 = (p10 & 0x00FF00FFu) * vx + (p11 & 0x00FF00FFu) * wx;
        const uint32_t hi0 = ((p00 >> 8) & 0x00FF00FFu) * vx + ((p01 >> 8) & 0x00FF00FFu) * wx;
        const uint32_t hi1 = ((p10 >> 8) & 0x00FF00FFu) * vx + ((p11 >> 8) & 0x00FF00FFu) * wx;
        const uint64_t lo = Spread(lo0) * vy + Spread(lo1) * wy + kHalf;
        const uint64_t hi = Spread(hi0) * vy + Spread(hi1) * wy + kHalf;
        const uint32_t alpha = static_cast<uint32_t>(hi >> 48) & 255;
        const uint32_t white = 255 - alpha;
        const uint32_t blue = std::min<uint32_t>(255, ((lo >> 16) & 255) + white);
        const uint32_t green = std::min<uint32_t>(255, ((hi >> 16) & 255) + white);
        const uint32_t red =
            std::min<uint32_t>(255, static_cast<uint32_t>((lo >> 48) & 255) + white);
        out[x] = 0xFF000000u | (red << 16) | (green << 8) | blue;
      }
    }
  });
}

void ScreenshotSceneCache::ShiftInside(const RECT& inside, int dx, int dy) {
  const int w = view_.width;
  const int x0 = std::max<int>(inside.left, inside.left + dx);
  const int x1 = std::min<int>(inside.right, inside.right + dx);
  const int y0 = std::max<int>(inside.top, inside.top + dy);
  const int y1 = std::min<int>(inside.bottom, inside.bottom + dy);
  if (x0 >= x1 || y0 >= y1) return;
  uint32_t* out = static_cast<uint32_t*>(bits_);
  const size_t bytes = static_cast<size_t>(x1 - x0) * 4;
  // Rows in the order that reads each before it is written.
  for (int k = 0; k < y1 - y0; ++k) {
    const int y = dy > 0 ? y1 - 1 - k : y0 + k;
    const size_t to = static_cast<size_t>(y) * w + x0;
    const size_t from = static_cast<size_t>(y - dy) * w + (x0 - dx);
    std::memmove(&base_[to], &base_[from], bytes);
    std::memmove(out + to, out + from, bytes);
  }
}

void ScreenshotSceneCache::Compose(const RECT& area, bool banded) {
  const int w = view_.width;
  uint32_t* out = static_cast<uint32_t*>(bits_);
  struct Part {
    const Tile* tile;
    RECT rect;
  };
  std::vector<Part> parts;
  for (const Tile& tile : tiles_) {
    const RECT at = TileRect(tile.left, tile.top, tile.width, tile.height);
    RECT part{}, shown{};
    if (tile.pixels.empty() || !IntersectRect(&shown, &at, &imageClip_) ||
        !IntersectRect(&part, &shown, &area))
      continue;
    parts.push_back({&tile, part});
  }
  // Each row is put together alone, the same way in any band.
  InRowBands(banded, area.top, area.bottom, [&](int bandTop, int bandBottom) {
    for (int y = bandTop; y < bandBottom; ++y)
      std::memcpy(out + static_cast<size_t>(y) * w + area.left,
                  &base_[static_cast<size_t>(y) * w + area.left],
                  static_cast<size_t>(area.right - area.left) * 4);
    for (const Part& p : parts)
      ComposeRows(*p.tile, p.rect, std::max<int>(bandTop, p.rect.top),
                  std::min<int>(bandBottom, p.rect.bottom));
  });
}

void ScreenshotSceneCache::ComposeRows(const Tile& tile, const RECT& part, int top,
                                       int bottom) {
  const int w = view_.width;
  uint32_t* out = static_cast<uint32_t*>(bits_);
  // Premultiplied source over: d = s + d * (255 - source alpha) / 255.
  for (int y = top; y < bottom; ++y) {
    const uint32_t* src =
        &tile.pixels[static_cast<size_t>(y - tile.top) * tile.width + (part.left - tile.left)];
    uint32_t* dst = out + static_cast<size_t>(y) * w + part.left;
    for (int x = 0; x < part.right - part.left; ++x) {
      const uint32_t s = src[x];
      const uint32_t alpha = s >> 24;
      if (alpha == 0) continue;
      if (alpha == 255) {
        dst[x] = s;
        continue;
      }
      const uint32_t d = dst[x], keep = 255 - alpha;
      const uint32_t blue = std::min<uint32_t>(255, (s & 255) + Times(d & 255, keep));
      const uint32_t green =
          std::min<uint32_t>(255, ((s >> 8) & 255) + Times((d >> 8) & 255, keep));
      const uint32_t red =
          std::min<uint32_t>(255, ((s >> 16) & 255) + Times((d >> 16) & 255, keep));
      dst[x] = 0xFF000000u | (red << 16) | (green << 8) | blue;
    }
  }
}

bool ScreenshotSceneCache::Update(const AnnotationRenderer* renderer,
                                  const ScreenshotDocument& document, const SceneView& view) {
  const auto start = std::chrono::steady_clock::now();
  const DocumentState& state = document.Current();
  lastDrawn_ = RECT{};
  lastTilesDrawn_ = 0;
  lostDevice_ = false;
  if (!renderer || !renderer->d2dFactory || !state.image || view.width <= 0 || view.height <= 0)
    return false;
  if (dc_ && (view.width != view_.width || view.height != view_.height)) Release();
  if (!dc_) {
    uint32_t* pixels = nullptr;
    bitmap_ = CreateTopDownDib(view.width, view.height, &pixels);
    bits_ = pixels;
    dc_ = bitmap_ ? CreateCompatibleDC(nullptr) : nullptr;
    if (dc_) oldBitmap_ = SelectObject(dc_, bitmap_);
    // A tile never reaches past the canvas's look-ahead.
    scratchWidth_ = view.width + 2 * kLookAhead;
    scratchHeight_ = view.height + 2 * kLookAhead;
    scratchBitmap_ =
        dc_ ? CreateTopDownDib(scratchWidth_, scratchHeight_, &scratchBits_) : nullptr;
    scratchDc_ = scratchBitmap_ ? CreateCompatibleDC(nullptr) : nullptr;
    if (!scratchDc_) {
      Release();
      return false;
    }
    oldScratchBitmap_ = SelectObject(scratchDc_, scratchBitmap_);
    valid_ = false;
  }
  if (!tileTarget_) {
    const D2D1_RENDER_TARGET_PROPERTIES properties = D2D1::RenderTargetProperties(
        D2D1_RENDER_TARGET_TYPE_DEFAULT,
        D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED), 96.0f,
        96.0f);
    if (FAILED(renderer->d2dFactory->CreateDCRenderTarget(&properties, &tileTarget_))) {
      tileTarget_ = nullptr;
      return false;
    }
    valid_ = false;
  }
  const BgraImage& image = *state.image;
  const PointD origin{OnGrid(view.origin.x), OnGrid(view.origin.y)};
  const bool sameLook = valid_ && image_ == state.image && view.zoom == view_.zoom &&
                        EqualRect(&view.canvas, &view_.canvas) &&
                        view.background == view_.background;
  const RECT client{0, 0, view.width, view.height};
  RECT canvas{};
  IntersectRect(&canvas, &view.canvas, &client);
  // A scroll by whole pixels (exact: both origins lie on the 1/256 grid)
  // moves what the canvas shows and draws only the strips it uncovers.
  const double dx = origin.x - origin_.x, dy = origin.y - origin_.y;
  const bool scrolled = sameLook && (dx != 0 || dy != 0) && dx == std::floor(dx) &&
                        dy == std::floor(dy) && std::fabs(dx) < canvas.right - canvas.left &&
                        std::fabs(dy) < canvas.bottom - canvas.top;
  const int sx = scrolled ? static_cast<int>(dx) : 0, sy = scrolled ? static_cast<int>(dy) : 0;
  std::vector<RECT> areas;  // to put together again
  RECT dirty{};  // what the tiles changed
  bool wholeBase = false;
  if (!sameLook || dx != 0 || dy != 0) {
    origin_ = origin;
    int x0, x1, y0, y1;
    CentresIn(origin.x, origin.x + view.zoom * image.width, canvas.left, canvas.right, &x0, &x1);
    CentresIn(origin.y, origin.y + view.zoom * image.height, canvas.top, canvas.bottom, &y0, &y1);
    imageClip_ = RECT{x0, y0, x1, y1};
    CentresIn(origin.x, origin.x + view.zoom * image.width, canvas.left - kLookAhead,
              canvas.right + kLookAhead, &x0, &x1);
    CentresIn(origin.y, origin.y + view.zoom * image.height, canvas.top - kLookAhead,
              canvas.bottom + kLookAhead, &y0, &y1);
    tileClip_ = RECT{x0, y0, x1, y1};
    CentresIn(origin.x, origin.x + view.zoom * image.width, canvas.left - kKeepReach,
              canvas.right + kKeepReach, &x0, &x1);
    CentresIn(origin.y, origin.y + view.zoom * image.height, canvas.top - kKeepReach,
              canvas.bottom + kKeepReach, &y0, &y1);
    keepClip_ = RECT{x0, y0, x1, y1};
    if (scrolled) {
      ShiftInside(canvas, sx, sy);
      // The strips uncovered, and the shadow's ring round the canvas.
      const RECT ring{std::max(0, static_cast<int>(canvas.left) - 4),
                      std::max(0, static_cast<int>(canvas.top) - 4),
                      std::min(view.width, static_cast<int>(canvas.right) + 4),
                      std::min(view.height, static_cast<int>(canvas.bottom) + 4)};
      const RECT strips[] = {
          sy > 0 ? RECT{canvas.left, canvas.top, canvas.right, canvas.top + sy}
                 : RECT{canvas.left, canvas.bottom + sy, canvas.right, canvas.bottom},
          sx > 0 ? RECT{canvas.left, canvas.top, canvas.left + sx, canvas.bottom}
                 : RECT{canvas.right + sx, canvas.top, canvas.right, canvas.bottom},
          RECT{ring.left, ring.top, ring.right, canvas.top},
          RECT{ring.left, canvas.bottom, ring.right, ring.bottom},
          RECT{ring.left, canvas.top, canvas.left, canvas.bottom},
          RECT{canvas.right, canvas.top, ring.right, canvas.bottom}};
      for (const RECT& strip : strips) {
        if (IsRectEmpty(&strip)) continue;
        DrawBase(image, view, strip, /*banded=*/false);
        areas.push_back(strip);
      }
    } else {
      base_.resize(static_cast<size_t>(view.width) * view.height);
      DrawBase(image, view, client, /*banded=*/true);
      areas.push_back(client);
      wholeBase = true;
    }
  }
  if (!valid_) tiles_.clear();
  // Where an old tile's pixels are now.
  auto was = [sx, sy](const Tile& t) { return TileRect(t.left + sx, t.top + sy, t.width, t.height); };
  auto is = [](const Tile& t) { return TileRect(t.left, t.top, t.width, t.height); };

  std::unordered_map<uint64_t, size_t> before;
  for (size_t i = 0; i < tiles_.size(); ++i) before[tiles_[i].id] = i;
  std::vector<bool> kept(tiles_.size(), false);
  std::vector<Tile> next;
  next.reserve(state.annotations.size());
  valid_ = false;
  for (const ScreenshotAnnotation& annotation : state.annotations) {
    if (view.excludedId != 0 && annotation.id == view.excludedId) continue;
    const auto found = before.find(annotation.id);
    Tile* old = found != before.end() && !kept[found->second] ? &tiles_[found->second] : nullptr;
    Tile tile;
    if (!PlanTile(annotation, image, view, /*keepOnly=*/false, &tile) &&
        (!old || old->standIn || old->pixels.empty() ||
         !PlanTile(annotation, image, view, /*keepOnly=*/true, &tile) || !SamePixels(*old, tile)))
      continue;
    if (old) kept[found->second] = true;
    if (old && SamePixels(*old, tile)) {
      // A stand-in still waits to be drawn; one never drawn, now in sight,
      // is drawn at once (one with another zoom's drawing is scaled below).
      tile.standIn = old->standIn;
      tile.pixels = std::move(old->pixels);
      tile.source = std::move(old->source);
      if (tile.standIn && tile.pixels.empty() && !tile.source && InSight(tile)) {
        if (!DrawTile(renderer, image, &tile)) {
          if (lostDevice_) Release();
          return false;
        }
        tile.standIn = false;
        Unite(&dirty, is(tile));
      }
      if (old->left + sx != tile.left || old->top + sy != tile.top) {
        Unite(&dirty, was(*old));
        Unite(&dirty, is(tile));
      }
    } else if (old && (!old->pixels.empty() || old->source) && old->image == tile.image &&
               old->zoom != tile.zoom && SameDrawing(old->drawing, tile.drawing)) {
      // Only the zoom changed: the last drawing, scaled below if in sight,
      // stands in until this or a later update draws the tile again.
      if (old->pixels.empty()) {
        tile.source = std::move(old->source);
      } else {
        tile.source = std::make_shared<Tile>();
        tile.source->zoom = old->zoom;
        tile.source->shiftX = old->shiftX;
        tile.source->shiftY = old->shiftY;
        tile.source->width = old->width;
        tile.source->height = old->height;
        tile.source->pixels = std::move(old->pixels);
      }
      tile.standIn = true;
      Unite(&dirty, was(*old));
    } else if (!InSight(tile)) {
      // Drawn later, while nothing shows it.
      tile.standIn = true;
      if (old) Unite(&dirty, was(*old));
    } else {
      if (!DrawTile(renderer, image, &tile)) {
        if (lostDevice_) Release();
        return false;
      }
      if (old) Unite(&dirty, was(*old));
      Unite(&dirty, is(tile));
    }
    next.push_back(std::move(tile));
  }
  // Gone, left out or out of sight.
  for (size_t i = 0; i < tiles_.size(); ++i)
    if (!kept[i]) Unite(&dirty, was(tiles_[i]));
  // Restacked: the tiles between the first and the last place where the
  // order of those kept differs, now and before.
  {
    std::vector<uint64_t> then, now;
    for (const Tile& t : tiles_)
      if (before.count(t.id) && kept[before[t.id]]) then.push_back(t.id);
    for (const Tile& t : next)
      if (before.count(t.id)) now.push_back(t.id);
    size_t first = 0, last = then.size();
    while (first < last && then[first] == now[first]) ++first;
    while (last > first && then[last - 1] == now[last - 1]) --last;
    std::unordered_map<uint64_t, size_t> place;
    for (size_t i = 0; i < next.size(); ++i) place[next[i].id] = i;
    for (size_t i = first; i < last; ++i) {
      Unite(&dirty, was(tiles_[before[then[i]]]));
      Unite(&dirty, is(next[place[then[i]]]));
    }
  }
  // Stand-ins in sight scaled from their last drawing, all together; those
  // out of sight keep it until they show.
  {
    std::vector<Scale> scales;
    for (Tile& tile : next)
      if (tile.standIn && tile.pixels.empty() && tile.source && InSight(tile)) {
        scales.emplace_back();
        PlanScale(*tile.source, &tile, &scales.back());
        Unite(&dirty, is(tile));
      }
    ScaleAll(scales);
    for (Scale& scale : scales) scale.to->source.reset();
  }
  // Stand-ins drawn again, bottom first, while the budget lasts; at least
  // one in an update that moved nothing on the canvas, so that a run of
  // updates settles whatever they cost. An update that drew the whole base
  // (a zoom) has spent its frame and draws none; a scroll draws them only
  // within the budget, as one tile's drawing can take a frame's time.
  standIns_ = 0;
  bool drewOne = false;
  // Those in sight first.
  std::vector<Tile*> waiting;
  for (Tile& tile : next)
    if (tile.standIn && InSight(tile)) waiting.push_back(&tile);
  for (Tile& tile : next)
    if (tile.standIn && !InSight(tile)) waiting.push_back(&tile);
  for (Tile* waiter : waiting) {
    Tile& tile = *waiter;
    const double spent =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (wholeBase || ((drewOne || scrolled) && spent > budgetMs_)) {
      ++standIns_;
      continue;
    }
    if (!DrawTile(renderer, image, &tile)) {
      if (lostDevice_) Release();
      return false;
    }
    tile.standIn = false;
    tile.source.reset();
    drewOne = true;
    Unite(&dirty, is(tile));
  }
  tiles_ = std::move(next);
  view_ = view;
  image_ = state.image;
  areas.push_back(dirty);
  GdiFlush();
  for (const RECT& part : areas) {
    RECT area{};
    if (!IntersectRect(&area, &part, &client)) continue;
    Compose(area, /*banded=*/!scrolled);
    Unite(&lastDrawn_, area);
  }
  valid_ = true;
  return true;
}

ID2D1Bitmap* ScreenshotSceneCache::CopyForTarget(ID2D1RenderTarget* target,
                                                 const RECT& rect) const {
  if (!target || !bits_ || rect.left < 0 || rect.top < 0 || rect.right > view_.width ||
      rect.bottom > view_.height || rect.right <= rect.left || rect.bottom <= rect.top)
    return nullptr;
  const UINT32 stride = static_cast<UINT32>(view_.width) * 4;
  const uint8_t* first = pixels() + static_cast<size_t>(rect.top) * stride +
                         static_cast<size_t>(rect.left) * 4;
  const D2D1_BITMAP_PROPERTIES props = D2D1::BitmapProperties(
      D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_IGNORE), 96.0f, 96.0f);
  ID2D1Bitmap* bitmap = nullptr;
  if (FAILED(target->CreateBitmap(
          D2D1::SizeU(static_cast<UINT32>(rect.right - rect.left),
                      static_cast<UINT32>(rect.bottom - rect.top)),
          first, stride, props, &bitmap)))
    return nullptr;
  return bitmap;
}

}  // namespace ixo_client
