#include "ixo_resize_snapshot_paint.h"

#include <algorithm>

namespace ixo_client {

void StretchHalftone(HDC to, const RECT& target, HDC from, const RECT& source) {
  // HALFTONE needs the brush origin reset after the mode is set.
  const int previousMode = SetStretchBltMode(to, HALFTONE);
  POINT previousOrigin{};
  SetBrushOrgEx(to, 0, 0, &previousOrigin);
  StretchBlt(to, target.left, target.top, target.right - target.left, target.bottom - target.top,
             from, source.left, source.top, source.right - source.left,
             source.bottom - source.top, SRCCOPY);
  SetBrushOrgEx(to, previousOrigin.x, previousOrigin.y, nullptr);
  SetStretchBltMode(to, previousMode);
}

void PaintResizeSnapshot(DibCanvas* buffer, const RECT& content, HDC snapshot,
                         const RECT& source) {
  if (!buffer || !buffer->dc || !snapshot) return;
  HDC dc = buffer->dc;
  StretchHalftone(dc, content, snapshot, source);
  GdiFlush();
  // GDI leaves alpha at 0; the stretched picture must stay opaque.
  if (!buffer->pixels) return;
  const int top = std::max(0, static_cast<int>(content.top));
  const int bottom = std::min(buffer->height, static_cast<int>(content.bottom));
  const int left = std::max(0, static_cast<int>(content.left));
  const int right = std::min(buffer->width, static_cast<int>(content.right));
  for (int y = top; y < bottom; ++y) {
    uint32_t* row = buffer->pixels + static_cast<size_t>(y) * buffer->width;
    for (int x = left; x < right; ++x) row[x] |= 0xFF000000u;
  }
}

}  // namespace ixo_client
