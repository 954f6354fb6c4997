/*
 * Paints the top-level bookmarks as a row of chips and returns the rectangle of each, paired with
 * its entry index. Chips are measured with the font selected into the DC and placed from the left
 * until the next one would enter the room kept for the overflow chevron. Lengths are given for 96
 * dpi and scaled on use.
 */
#include "ixo_bookmarks_bar.h"

#include <algorithm>

#include "ixo_i18n.h"
#include "ixo_shapes.h"
#include "ixo_text_draw.h"

namespace ixo_client {
namespace {

// MulDiv rounds to the nearest integer: 7 at 120 dpi is 8.75 and becomes 9.
int S(int v, int dpi) { return MulDiv(v, dpi, 96); }

void DrawIconGlyph(HDC dc, const RECT& box, const wchar_t* glyph, int px, COLORREF colour) {
  // Drawing as text in the DC's current font is the fallback when DrawGlyph reports failure.
  if (DrawGlyph(dc, &box, glyph, px, colour)) return;
  RECT r = box;
  SetTextColor(dc, colour);
  IxoDrawText(dc, glyph, -1, &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
}

}  // namespace

void DrawFaviconOver(HDC dc, const RECT& box, const std::vector<uint8_t>& pixels, int width,
                     int height, COLORREF backdrop) {
  // Pixels are taken as four bytes each, so a 16 by 16 icon needs 1024; a shorter buffer or an
  // empty size draws nothing, not even the backdrop.
  if (pixels.size() < static_cast<size_t>(width) * height * 4 || width <= 0 || height <= 0) {
    return;
  }
  FillSolidRect(dc, &box, backdrop);
  if (!DrawPixelsScaled(dc, &box, pixels.data(), width, height)) {
    BlendPixels(dc, &box, pixels.data(), width, height);
  }
}

BookmarksBarResult PaintBookmarksBar(HDC dc, const BookmarksBarInput& in) {
  BookmarksBarResult out;
  const RECT& bar = in.bar;
  if (bar.left >= bar.right || bar.top >= bar.bottom) return out;
  out.pageColor = in.pageColor;
  IxoPalette palette = in.palette;
  if (in.pageColor) {
    FillSolidRect(dc, &bar, *in.pageColor);
    PaletteOnBackground(&palette, in.palette, *in.pageColor);
  }
  const int dpi = in.dpi;
  // Must precede the measuring below, since text extents depend on the selected font.
  HGDIOBJ oldFont = in.font ? SelectObject(dc, in.font) : nullptr;
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  std::vector<int> shown;
  if (in.entries) {
    for (size_t i = 0; i < in.entries->size(); ++i) {
      // Keeps positions in in.entries, not copies; nested entries are skipped, so depths 0, 1, 0
      // give 0 and 2.
      if ((*in.entries)[i].depth == 0) shown.push_back(static_cast<int>(i));
    }
  }
  if (shown.empty()) {
    RECT text{bar.left + S(12, dpi), bar.top, bar.right, bar.bottom};
    SetTextColor(dc, palette.textSecondary);
    IxoDrawText(dc, I18nString("sidebar.bookmarksYouAddAppearHere"), -1, &text,
                DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
  } else {
    const int middle = (bar.top + bar.bottom) / 2;
    const int chipH = S(24, dpi);
    // The chevron's room is held back even when every chip would fit, so a last chip reaching into
    // it goes to the overflow instead.
    const int slotLeft = bar.right - S(8, dpi) - S(24, dpi);
    int x = bar.left + S(8, dpi);
    int drawn = 0;
    for (int index : shown) {
      const BookmarkBarEntry& e = (*in.entries)[index];
      SIZE extent{};
      GetTextExtentPoint32W(dc, e.title.c_str(), static_cast<int>(e.title.size()), &extent);
      // The title box below starts 28 into the chip and ends 8 before its right edge. At 96 dpi a
      // 100 wide text gives a 136 wide chip and a box from 28 to 128, exactly its width; texts
      // over 160 end in an ellipsis.
      const int width = S(8, dpi) + S(14, dpi) + S(8, dpi) +
                        std::min<int>(extent.cx, S(160, dpi)) + S(6, dpi);
      // Stops at the first chip that does not fit, so a shorter one later is not pulled forward
      // and the overflow stays one unbroken tail.
      if (x + width > slotLeft) break;
      const RECT chip{x, middle - chipH / 2, x + width, middle - chipH / 2 + chipH};
      const RECT icon{x + S(8, dpi), middle - S(7, dpi), x + S(8, dpi) + S(14, dpi),
                      middle + S(7, dpi)};
      if (e.folder) {
        if (in.drawIconRef) {
          in.drawIconRef(dc, icon, e.iconRef, palette.textSecondary);
        } else {
          DrawIconGlyph(dc, icon, L"\xE8B7", S(14, dpi), palette.textSecondary);
        }
      } else if (e.favicon.empty()) {
        DrawIconGlyph(dc, icon, L"\xE774", S(14, dpi), palette.textSecondary);
      } else {
        DrawFaviconOver(dc, icon, e.favicon, e.faviconWidth, e.faviconHeight,
                        palette.background);
      }
      RECT title{icon.right + S(6, dpi), chip.top, chip.right - S(8, dpi), chip.bottom};
      SetTextColor(dc, palette.text);
      IxoDrawText(dc, e.title.c_str(), static_cast<int>(e.title.size()), &title,
                  DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
      out.hits.push_back({chip, index, false});
      ++drawn;
      x = chip.right + S(8, dpi);
    }
    if (drawn < static_cast<int>(shown.size())) {
      const RECT chevron{bar.right - S(8, dpi) - S(24, dpi), middle - S(12, dpi),
                         bar.right - S(8, dpi), middle + S(12, dpi)};
      DrawIconGlyph(dc, chevron, L"\xE76C", S(12, dpi), palette.textSecondary);
      // Unlike a chip's hit, this one carries the number of chips drawn, which is a position among
      // the top-level entries and not an index into in.entries.
      out.hits.push_back({chevron, drawn, true});
    }
  }
  SetBkMode(dc, oldMode);
  if (oldFont) SelectObject(dc, oldFont);
  return out;
}

}  // namespace ixo_client
