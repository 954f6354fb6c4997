/*
 * Paints two things on sidebar rows through GDI: a folder icon and the badge of an item with a
 * side surface. Each painter cuts a centred square out of the box it is given, then tries its
 * preferred picture and falls back to another when that cannot be drawn. The badge works from the
 * back forward: shadow, card, border, then one symbol. Nothing is kept here between calls; rounded
 * shapes go through the caller's cache when there is one.
 */
#include "ixo_sidebar_badges.h"

#include "ixo_builtin_icons.h"
#include "ixo_folder_icon_picker.h"
#include "ixo_glyph_masks.h"
#include "ixo_shapes.h"
#include "ixo_sidebar_layout.h"
#include "ixo_sidebar_icons.h"
#include "ixo_sidebar_paint.h"
#include "ixo_text_draw.h"

#include <algorithm>

namespace ixo_client {
namespace {

// Halves are cut to whole pixels, so an odd spare pixel ends up on the right or bottom: size 20 in
// a width of 25 starts 2 pixels in and leaves 3. A size larger than the rectangle overhangs it.
RECT CentredSquare(const RECT& rect, int size) {
  const int left = rect.left + (rect.right - rect.left - size) / 2;
  const int top = rect.top + (rect.bottom - rect.top - size) / 2;
  return RECT{left, top, left + size, top + size};
}

// False tells the caller to try something else. The byte count is checked before blending because
// four bytes per pixel are read: a 16 pixel square needs 1024.
bool BlendMask(HDC dc, const RECT& square, const CoverageMask* mask, COLORREF colour) {
  const int size = square.right - square.left;
  if (!mask || size <= 0) return false;
  const std::vector<uint8_t> pixels = ScaleGlyphMask(*mask, colour, size);
  if (pixels.size() != static_cast<size_t>(size) * size * 4) return false;
  return BlendPixels(dc, &square, pixels.data(), size, size);
}

// Darkened to about 0.906 of each channel.
COLORREF Shadow(COLORREF c) {
  // Fixed-point multiply: the shift by 21 divides by 2097152 and drops the fraction, so 255
  // becomes 231 and 0 stays 0.
  auto d = [](int v) { return static_cast<int>(int64_t{v} * 1899821 >> 21); };
  return RGB(d(GetRValue(c)), d(GetGValue(c)), d(GetBValue(c)));
}

// Fonts without the close glyph: two strokes.
void CloseCross(HDC dc, const RECT& box, COLORREF colour) {
  const int inset = (box.right - box.left) / 5;
  // The floor of 1 covers boxes under 8 pixels, where the division gives 0.
  HPEN pen = CreatePen(PS_SOLID, std::max<int>(1, (box.right - box.left) / 8), colour);
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, box.left + inset, box.top + inset, nullptr);
  LineTo(dc, box.right - inset, box.bottom - inset);
  // LineTo leaves out its end pixel, so this stroke sits one pixel further left to mirror the
  // first. In a box of 12 the inset is 2: one stroke covers 2,2 to 9,9, the other 9,2 to 2,9.
  MoveToEx(dc, box.right - inset - 1, box.top + inset, nullptr);
  LineTo(dc, box.left + inset - 1, box.bottom - inset);
  // The pen has to leave the device context before it can be deleted.
  SelectObject(dc, old);
  DeleteObject(pen);
}

}  // namespace

void DrawSidebarFolderIcon(HDC dc, const RECT& rect, const std::string& iconName,
                           COLORREF colour, bool open) {
  const int size = std::min(rect.right - rect.left, rect.bottom - rect.top);
  if (size <= 0) return;
  const RECT square = CentredSquare(rect, size);
  const std::string name = CanonicalFolderIcon(iconName);
  // The default name skips the lookup, so only a chosen icon ends here; a failed blend goes on to
  // the plain folder.
  if (name != DefaultFolderIconName() && BlendMask(dc, square, LookupBuiltinIcon(name), colour)) {
    return;
  }
  const wchar_t* glyph = open ? L"\uE838" : L"\uE8B7";
  if (DrawGlyph(dc, &square, glyph, size, colour)) return;
  // Fonts without the folder glyphs: the committed folder artwork.
  BlendMask(dc, square, PlainFolderImage(open), colour);
}

void PaintSurfaceBadge(HDC dc, const RECT& box, const SidebarBadge& badge,
                       const IxoPalette& palette, int dpi, SidebarShapeCache* shapes) {
  if (badge.kind == kSurfaceNone || box.right <= box.left || box.bottom <= box.top) return;
  auto scale = [dpi](int dip) { return SidebarScale(dip, dpi); };
  const RECT square = CentredSquare(box, scale(badge.sizeDip));
  const int radius = scale(5);
  auto fill = [&](const RECT& r, COLORREF c) {
    if (shapes) {
      shapes->FillRoundRect(dc, r, radius, c);
    } else {
      FillRoundRect(dc, &r, radius, c);
    }
  };
  // Only the lowest pixel row of the shadow shows, since the card is filled over it; the offset is
  // one pixel at any dpi.
  RECT shadow = square;
  OffsetRect(&shadow, 0, 1);
  fill(shadow, Shadow(badge.under));
  fill(square, badge.hovered ? palette.pressed : palette.card);
  if (shapes) {
    shapes->StrokeRoundRect(dc, square, radius, palette.borderStrong, 1);
  } else {
    StrokeRoundRect(dc, &square, radius, palette.borderStrong, 1);
  }
  const RECT glyphBox = CentredSquare(box, scale(12));
  // Hover is tested before the kind, so reader and peek badges both turn into the close symbol.
  if (badge.hovered) {
    if (!DrawGlyph(dc, &square, L"\uE711", scale(12), palette.text)) CloseCross(dc, glyphBox, palette.text);
    return;
  }
  if (badge.kind == kSurfaceReader) {
    DrawListGlyph(dc, square, palette.text, dpi);
    return;
  }
  const SidebarPixels* favicon = badge.favicon;
  // A favicon whose pixel count does not match its size is passed over for the peek glyph; 16 by
  // 16 needs 256 entries.
  if (favicon && !favicon->empty() &&
      favicon->pixels.size() == static_cast<size_t>(favicon->width) * favicon->height) {
    // A 20 DIP badge leaves 14 DIP for the favicon, 3 on each side.
    DrawFaviconBitmap(dc, CentredSquare(box, scale(badge.sizeDip - 6)), *favicon, L"",
                      palette.textSecondary, palette.card, shapes);
    return;
  }
  DrawGlyph(dc, &square, L"\uE8A7", scale(12), palette.text);
}

}  // namespace ixo_client
