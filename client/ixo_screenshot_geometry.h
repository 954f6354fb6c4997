// The double-precision points and rectangles that the page capture, the area
// overlay and the screenshot editor share, in whichever pixels each works in.
// Pure functions without state; any thread.
#pragma once

#include <algorithm>

namespace ixo_client {

struct PointD {
  double x = 0;
  double y = 0;
};

// Normalised when left <= right and top <= bottom.
struct RectD {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;
};

// The rectangle spanned by two corners.
inline RectD NormalizeRect(PointD a, PointD b) {
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// The part of `r` inside `bounds` (both normalised). Never inverted: an axis
// on which they do not overlap keeps zero size at r's clamped near edge.
inline RectD ClampRect(const RectD& r, const RectD& bounds) {
  RectD out;
  out.left = std::max(r.left, bounds.left);
  out.right = std::max(out.left, std::min(r.right, bounds.right));
  out.top = std::max(r.top, bounds.top);
  out.bottom = std::max(out.top, std::min(r.bottom, bounds.bottom));
  return out;
}

}  // namespace ixo_client
