/*
 * Draws rounded shapes from cached bitmaps, each held selected in its own memory DC. Fill and
 * outline both go through Blend, which clamps the radius, asks Find for the entry and sends its
 * pieces to the target. On a miss, Find computes every pixel through Coverage, and PiecesOf then
 * sorts the bitmap into parts to copy, blend or skip. A stroke of 0 stands for a fill throughout.
 */
#include "ixo_sidebar_shape_cache.h"

#include "ixo_shapes.h"

#include <algorithm>

namespace ixo_client {
namespace {

// Enough for every row, tile and button size of a sidebar at a few colours.
constexpr size_t kMaxEntries = 96;
// Larger shapes are drawn directly; their bitmaps would cost more than they save.
constexpr int kMaxSide = 1024;

// Samples at the pixel's centre. An outline is the outer shape minus an inner one moved in by the
// stroke on each side: a 10 by 10 shape with stroke 2 loses a 6 by 6 shape starting at 2, 2.
double Coverage(int x, int y, int w, int h, int radius, int stroke) {
  const double px = x + 0.5;
  const double py = y + 0.5;
  const double outer = RoundRectCoverage(px, py, w, h, radius, 15);
  if (stroke <= 0) return outer;
  const double inner = RoundRectCoverage(px - stroke, py - stroke, w - 2 * stroke, h - 2 * stroke,
                                         std::max(0, radius - stroke), 15);
  return std::clamp(outer - inner, 0.0, 1.0);
}

enum class Cover { kClear, kOpaque, kPartial };

// Stops at the first pixel that rules out both uniform answers. A part without area counts as
// clear.
Cover CoverOf(const uint32_t* pixels, int w, const RECT& part) {
  bool clear = true;
  bool opaque = true;
  for (int y = part.top; y < part.bottom; ++y) {
    for (int x = part.left; x < part.right; ++x) {
      const uint32_t alpha = pixels[y * w + x] >> 24;
      clear = clear && alpha == 0;
      opaque = opaque && alpha == 255;
      if (!clear && !opaque) return Cover::kPartial;
    }
  }
  return clear ? Cover::kClear : Cover::kOpaque;
}

bool HasArea(const RECT& r) { return r.left < r.right && r.top < r.bottom; }

}  // namespace

// Only the corners of a row's shape are curved: the straight runs between
// them are copied or skipped, which costs far less than blending every pixel.
std::vector<SidebarShapeCache::Piece> SidebarShapeCache::PiecesOf(const uint32_t* pixels, int w,
                                                                  int h, int radius) {
  const int k = std::min({radius, w / 2, h / 2});
  // An empty list makes Blend use the whole bitmap, which is the choice when the corners take up
  // much of the shape. A 16 by 16 circle of radius 8 has 256 pixels against a limit of 512 and
  // stays whole; a 200 by 30 row of radius 8 has 6000 and is split.
  if (k <= 0 || static_cast<long long>(w) * h < 8LL * k * k) return {};
  const RECT corners[] = {{0, 0, k, k}, {w - k, 0, w, k}, {0, h - k, k, h}, {w - k, h - k, w, h}};
  const RECT sides[] = {{k, 0, w - k, k},     {k, h - k, w - k, h}, {0, k, k, h - k},
                        {w - k, k, w, h - k}, {k, k, w - k, h - k}};
  std::vector<Piece> pieces;
  Cover cover[5];
  bool allOpaque = true;
  for (int i = 0; i < 5; ++i) {
    // A side without area must not spoil the filled case. In a pill whose height is twice k, the
    // left, right and centre parts are all empty.
    cover[i] = HasArea(sides[i]) ? CoverOf(pixels, w, sides[i]) : Cover::kOpaque;
    allOpaque = allOpaque && cover[i] == Cover::kOpaque;
  }
  // For 200 by 30 and radius 8, the copies cover columns 8 to 192 at full height and rows 8 to 22
  // at full width. They overlap in the middle, which does no harm when copying opaque pixels.
  if (allOpaque) {
    // A filled shape: a cross of two copies.
    pieces.push_back({RECT{k, 0, w - k, h}, true});
    pieces.push_back({RECT{0, k, w, h - k}, true});
  } else {
    for (int i = 0; i < 5; ++i) {
      if (!HasArea(sides[i]) || cover[i] == Cover::kClear) continue;
      pieces.push_back({sides[i], cover[i] == Cover::kOpaque});
    }
  }
  for (const RECT& corner : corners) {
    if (CoverOf(pixels, w, corner) != Cover::kClear) pieces.push_back({corner, false});
  }
  pieces.erase(std::remove_if(pieces.begin(), pieces.end(),
                              [](const Piece& piece) { return !HasArea(piece.part); }),
               pieces.end());
  return pieces;
}

SidebarShapeCache::~SidebarShapeCache() { Clear(); }

void SidebarShapeCache::Clear() {
  for (auto& [key, entry] : entries_) {
    // GDI does not delete a bitmap while it is selected into a DC, so the previous object goes
    // back first.
    SelectObject(entry.dc, entry.previous);
    DeleteDC(entry.dc);
    DeleteObject(entry.bitmap);
  }
  entries_.clear();
}

// A full cache is emptied as a whole, so a returned entry is good only until a later call. A
// failed creation stores nothing and the next call tries again.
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
  Entry entry{bitmap, dc, SelectObject(dc, bitmap), PiecesOf(pixels, w, h, radius)};
  return &entries_.emplace(key, entry).first->second;
}

bool SidebarShapeCache::Blend(HDC dc, const RECT& rect, int radius, int stroke,
                              COLORREF colour) {
  const int w = rect.right - rect.left;
  const int h = rect.bottom - rect.top;
  if (w <= 0 || h <= 0) return false;
  // A rectangle wholly outside the clip counts as drawn, without rendering or caching its shape.
  if (!RectVisible(dc, &rect)) return true;
  // Clamping before the lookup lets oversized radii share an entry: at height 30, radii 15 and 100
  // both become 15 if the width is at least 30.
  const int r = std::clamp(radius, 0, std::min(w, h) / 2);
  if (w > kMaxSide || h > kMaxSide) {
    return stroke > 0 ? ixo_client::StrokeRoundRect(dc, &rect, r, colour, stroke)
                      : ixo_client::FillRoundRect(dc, &rect, r, colour);
  }
  const Entry* entry = Find(w, h, r, stroke, colour);
  if (!entry) return false;
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  if (entry->pieces.empty() || wholeBlends_) {
    return GdiAlphaBlend(dc, rect.left, rect.top, w, h, entry->dc, 0, 0, w, h, blend) != FALSE;
  }
  bool drawn = true;
  for (const Piece& piece : entry->pieces) {
    const RECT& p = piece.part;
    const int pw = p.right - p.left;
    const int ph = p.bottom - p.top;
    // The earlier result is tested last so that the remaining pieces are still drawn after one
    // fails.
    drawn = (piece.copy ? BitBlt(dc, rect.left + p.left, rect.top + p.top, pw, ph, entry->dc,
                                 p.left, p.top, SRCCOPY)
                        : GdiAlphaBlend(dc, rect.left + p.left, rect.top + p.top, pw, ph,
                                        entry->dc, p.left, p.top, pw, ph, blend)) &&
            drawn;
  }
  return drawn;
}

bool SidebarShapeCache::FillRoundRect(HDC dc, const RECT& rect, int radius, COLORREF colour) {
  return Blend(dc, rect, radius, 0, colour);
}

bool SidebarShapeCache::StrokeRoundRect(HDC dc, const RECT& rect, int radius, COLORREF colour,
                                        int width) {
  // A width of 0 passed on to Blend would fill the shape instead of outlining it.
  if (width <= 0) return false;
  return Blend(dc, rect, radius, width, colour);
}

}  // namespace ixo_client
