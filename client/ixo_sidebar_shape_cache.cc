#include "ixo_sidebar_shape_cache.h"

#include "ixo_shapes.h"

#include <algorithm>

namespace ixo_client {
namespace {

// Enough for every row, tile and button size of a sidebar at a few colours.
constexpr size_t kMaxEntries = 96;
// Larger shapes are drawn directly; their bitmaps would cost more than they save.
constexpr int kMaxSide = 1024;

double Coverage(int x, int y, int w, int h, int radius, int stroke) {
  const double px = x + 0.5;
  const double py = y + 0.5;
  const double outer = RoundRectCoverage(px, py, w, h, radius, 15);
  if (stroke <= 0) return outer;
  const double inner = RoundRectCoverage(px - stroke, py - stroke, w - 2 * stroke, h - 2 * stroke,
                                         std::max(0, radius - stroke), 15);
  return std::clamp(outer - inner, 0.0, 1.0);
}

}  // namespace

SidebarShapeCache::~SidebarShapeCache() { Clear(); }

void SidebarShapeCache::Clear() {
  for (auto& [key, entry] : entries_) {
    SelectObject(entry.dc, entry.previous);
    DeleteDC(entry.dc);
    DeleteObject(entry.bitmap);
  }
  entries_.clear();
}

const SidebarShapeCache::Entry* SidebarShapeCache::Find(int w, int h, int radius, int stroke,
                                                        COLORREF colour) {
  const Key key{w, h, radius, stroke, colour};
  auto it = entries_.find(key);
  if (it != entries_.end()) return &it->second;
  if (entries_.size() >= kMaxEntries) Clear();
  uint32_t* pixels = nullptr;
  HBITMAP bitmap = CreateTopDownDib(w, h, &pixels);
  if (!bitmap) return nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) {
    DeleteObject(bitmap);
    return nullptr;
  }
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      pixels[y * w + x] = PremultipliedPixel(colour, Coverage(x, y, w, h, radius, stroke));
    }
  }
  Entry entry{bitmap, dc, SelectObject(dc, bitmap)};
  return &entries_.emplace(key, entry).first->second;
}

bool SidebarShapeCache::Blend(HDC dc, const RECT& rect, int radius, int stroke,
                              COLORREF colour) {
  const int w = rect.right - rect.left;
  const int h = rect.bottom - rect.top;
  if (w <= 0 || h <= 0) return false;
  if (!RectVisible(dc, &rect)) return true;
  const int r = std::clamp(radius, 0, std::min(w, h) / 2);
  if (w > kMaxSide || h > kMaxSide) {
    return stroke > 0 ? ixo_client::StrokeRoundRect(dc, &rect, r, colour, stroke)
                      : ixo_client::FillRoundRect(dc, &rect, r, colour);
  }
  const Entry* entry = Find(w, h, r, stroke, colour);
  if (!entry) return false;
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  return GdiAlphaBlend(dc, rect.left, rect.top, w, h, entry->dc, 0, 0, w, h, blend) != FALSE;
}

bool SidebarShapeCache::FillRoundRect(HDC dc, const RECT& rect, int radius, COLORREF colour) {
  return Blend(dc, rect, radius, 0, colour);
}

bool SidebarShapeCache::StrokeRoundRect(HDC dc, const RECT& rect, int radius, COLORREF colour,
                                        int width) {
  if (width <= 0) return false;
  return Blend(dc, rect, radius, width, colour);
}

}  // namespace ixo_client
