// The miniatures of the general page's choice tiles: what Ctrl+T does and
// where the new-tab button sits, drawn as fixed shapes in 96-dpi units from
// the tile's top-left corner, never stretched to the tile. Each is drawn once
// into a kept bitmap per option, size, scale and colours, and copied after.
#include <algorithm>
#include <vector>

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

namespace {

void DrawChoicePreview(const ChoicePreviewContext& context, const RECT& area,
                       COLORREF background, COLORREF ink) {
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

// One drawn picture: what it was drawn from, relative to its area's corner.
struct KeptPreview {
  std::string option;
  RECT box{};
  int width = 0;
  int height = 0;
  int dpi = 0;
  COLORREF background = 0;
  COLORREF ink = 0;
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
};

// Every shape of a picture takes a round trip through Direct2D, so drawing
// them all on each paint is most of the page's cost. A handful of tiles in
// two looks at one or two scales; when more are asked for, all are dropped.
constexpr size_t kMaxKept = 32;

std::vector<KeptPreview>& Kept() {
  static std::vector<KeptPreview>* kept = new std::vector<KeptPreview>();
  return *kept;
}

void Drop(KeptPreview& k) {
  if (k.dc) {
    SelectObject(k.dc, k.old);
    DeleteDC(k.dc);
  }
  if (k.bitmap) DeleteObject(k.bitmap);
  k = KeptPreview{};
}

const KeptPreview* KeptFor(const ChoicePreviewContext& context, const RECT& area,
                           COLORREF background, COLORREF ink) {
  const int width = area.right - area.left;
  const int height = area.bottom - area.top;
  const RECT box{context.box.left - area.left, context.box.top - area.top,
                 context.box.right - area.left, context.box.bottom - area.top};
  for (const KeptPreview& k : Kept())
    if (k.width == width && k.height == height && k.dpi == context.dpi &&
        k.background == background && k.ink == ink && EqualRect(&k.box, &box) &&
        k.option == context.option)
      return &k;
  if (Kept().size() >= kMaxKept) {
    for (KeptPreview& k : Kept()) Drop(k);
    Kept().clear();
  }
  KeptPreview k;
  uint32_t* pixels = nullptr;
  k.bitmap = CreateTopDownDib(width, height, &pixels);
  k.dc = k.bitmap ? CreateCompatibleDC(context.dc) : nullptr;
  if (!k.dc) {
    Drop(k);
    return nullptr;
  }
  k.old = SelectObject(k.dc, k.bitmap);
  k.option = context.option;
  k.box = box;
  k.width = width;
  k.height = height;
  k.dpi = context.dpi;
  k.background = background;
  k.ink = ink;
  ChoicePreviewContext local = context;
  local.dc = k.dc;
  local.box = box;
  DrawChoicePreview(local, RECT{0, 0, width, height}, background, ink);
  GdiFlush();
  Kept().push_back(std::move(k));
  return &Kept().back();
}

}  // namespace

void PaintChoicePreview(const ChoicePreviewContext& context, const RECT& area,
                        COLORREF background, COLORREF ink) {
  if (!context.dc || area.right <= area.left || area.bottom <= area.top) return;
  if (const KeptPreview* k = KeptFor(context, area, background, ink)) {
    if (BitBlt(context.dc, area.left, area.top, k->width, k->height, k->dc, 0, 0, SRCCOPY)) return;
  }
  DrawChoicePreview(context, area, background, ink);
}

}  // namespace ixo_client
