// The miniatures of the general page's choice tiles: what Ctrl+T does and
// where the new-tab button sits, drawn as fixed shapes in 96-dpi units from
// the tile's top-left corner, never stretched to the tile.
#include <algorithm>

#include "ixo_settings_window_paint.h"
#include "ixo_shapes.h"

namespace ixo_client {
namespace {

struct Shape {
  int x, y, w, h, r;
};

enum class Ink { kBlock, kLine };

struct Painter {
  const ChoicePreviewContext& c;
  COLORREF block;
  COLORREF line;

  int S(int n) const { return MulDiv(n, c.dpi, 96); }

  void Fill(const Shape& s, Ink ink) const {
    const RECT r{c.box.left + S(s.x), c.box.top + S(s.y), c.box.left + S(s.x + s.w),
                 c.box.top + S(s.y + s.h)};
    const COLORREF colour = ink == Ink::kBlock ? block : line;
    if (s.r == 0) {
      FillSolidRect(c.dc, &r, colour);
    } else {
      FillRoundRect(c.dc, &r, S(s.r), colour);
    }
  }

  void Dot() const {
    const RECT r{c.box.left + S(105), c.box.top + S(2), c.box.left + S(119), c.box.top + S(10)};
    FillRoundRect(c.dc, &r, S(8), 0xD5A43A);
  }

  void Plus(int cx, int cy, COLORREF colour) const {
    const int X = c.box.left + S(cx);
    const int Y = c.box.top + S(cy);
    const int a = std::max(2, S(2));
    const int k = std::max(1, S(1));
    const RECT across{X - a, Y - k / 2, X + a, Y + k - k / 2};
    const RECT down{X - k / 2, Y - a, X + k - k / 2, Y + a};
    FillSolidRect(c.dc, &across, colour);
    FillSolidRect(c.dc, &down, colour);
  }
};

}  // namespace

void PaintChoicePreview(const ChoicePreviewContext& context, const RECT& area,
                        COLORREF background, COLORREF ink) {
  if (!context.dc) return;
  FillSolidRect(context.dc, &area, background);
  const int saved = SaveDC(context.dc);
  IntersectClipRect(context.dc, area.left, area.top, area.right, area.bottom);
  Painter p{context, SettingsBlend(ink, background, 15), SettingsBlend(ink, background, 26)};
  RECT frame{context.box.left + p.S(1), context.box.top + p.S(1), context.box.right - p.S(1),
             context.box.bottom - p.S(1)};
  FillRoundRect(context.dc, &frame, p.S(8), SettingsBlend(ink, background, 5));
  const std::string& id = context.option;
  if (id == "ntp") {
    p.Fill({37, 26, 48, 10, 5}, Ink::kBlock);
    p.Dot();
  } else if (id == "omnibox") {
    p.Fill({24, 8, 74, 10, 5}, Ink::kBlock);
    p.Fill({28, 22, 56, 3, 2}, Ink::kBlock);
    p.Fill({28, 29, 44, 3, 2}, Ink::kBlock);
    p.Dot();
  } else if (id == "newtab-top" || id == "newtab-bottom") {
    const bool top = id == "newtab-top";
    p.Fill({32, 1, 1, 70, 0}, Ink::kLine);
    p.Fill({4, top ? 9 : 21, 26, 6, 3}, Ink::kBlock);
    const int firstTab = top ? 17 : 9;
    for (int i = 0; i < 3; ++i) p.Fill({4, firstTab + 4 * i, 26, 2, 1}, Ink::kLine);
    p.Plus(17, top ? 12 : 24, SettingsBlend(ink, background, 115));
  }
  RestoreDC(context.dc, saved);
}

}  // namespace ixo_client
