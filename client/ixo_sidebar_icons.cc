#include "ixo_sidebar_icons.h"

#include "ixo_shapes.h"

#include <algorithm>

namespace ixo_client {

void DrawListGlyph(HDC dc, const RECT& rect, COLORREF colour, int dpi) {
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0 || dpi <= 0) return;
  // Every size derives from half the shorter side in DIP.
  const double s = std::min(width, height) * 96.0 / dpi * 0.5;
  auto px = [&](double f) { return static_cast<int>(f * s * dpi / 96.0 + 0.5); };
  const int boxWidth = px(0.72);
  const int boxHeight = px(0.9);
  if (boxWidth <= 2 || boxHeight <= 2) return;
  const int left = (rect.left + rect.right) / 2 - boxWidth / 2;
  const int top = (rect.top + rect.bottom) / 2 - boxHeight / 2;
  const RECT box{left, top, left + boxWidth, top + boxHeight};
  int stroke = px(0.085);
  int radius = px(0.14);
  if (stroke < 2) stroke = 1;
  if (radius < 2) radius = 1;
  StrokeRoundRect(dc, &box, radius, colour, stroke);
  const int m = px(0.17);
  const int barLeft = box.left + m;
  const int length = box.right - m - barLeft;
  if (length < 2) return;
  const int inner = boxHeight - 2 * m - stroke;
  const int first = box.top + m;
  const int tops[3] = {first, first + inner / 2, first + inner};
  for (int i = 0; i < 3; ++i) {
    const int barLength = i == 2 ? 3 * length / 5 : length;
    const RECT bar{barLeft, tops[i], barLeft + barLength, tops[i] + stroke};
    FillSolidRect(dc, &bar, colour);
  }
}

}  // namespace ixo_client
