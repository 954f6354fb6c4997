// Painting of the strip inside its shell window's paint: compact pips with the
// gliding current-Space highlight, the single-Space chip, the placeholder of a
// Space being created, the add button, and the expanded row with its dimming
// and edge fades taken from one copy of the background.
#include "ixo_spaces_strip.h"

#include "ixo_fonts.h"
#include "ixo_frame_style.h"
#include "ixo_glyphs.h"
#include "ixo_shapes.h"
#include "ixo_text_draw.h"

#include <algorithm>
#include <cmath>

namespace ixo_client {

namespace {

// DT_VCENTER takes effect only together with DT_SINGLELINE, and DT_NOPREFIX keeps an ampersand in
// a label from turning into an underline.
constexpr UINT kCentred = DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER | DT_CENTER;

// Tests the width alone: a zeroed rectangle counts as unset, while one with width but no height
// still passes.
bool ValidRect(const RECT& r) { return r.left < r.right; }

// Moves a colour one fifth of the way to white. A channel of 40 becomes (160 + 255) / 5 = 83, and
// 255 stays 255.
COLORREF Lightened(COLORREF c) {
  return RGB((4 * GetRValue(c) + 255) / 5, (4 * GetGValue(c) + 255) / 5,
             (4 * GetBValue(c) + 255) / 5);
}

// A null font leaves whichever font the DC already holds, which callers use on purpose. The font
// is put back afterwards, but the text colour and the transparent background mode stay changed.
void DrawTextIn(HDC dc, HFONT font, const std::wstring& text, RECT rect, UINT format,
                COLORREF colour) {
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, colour);
  IxoDrawText(dc, text.c_str(), static_cast<int>(text.size()), &rect, format);
  if (old) SelectObject(dc, old);
}

std::wstring FirstLetter(const std::wstring& label) {
  return label.empty() ? std::wstring(L"?") : label.substr(0, 1);
}

}  // namespace

// titleFont_ stands for the whole set: if it is missing or the dpi has changed, the three fonts
// are rebuilt together. Call this before using one of them.
void IxoSpacesStrip::EnsureFonts() {
  const int dpi = S(96);
  if (titleFont_ && dpi == fontDpi_) return;
  DeleteFonts();
  // Set after DeleteFonts, which resets it to zero; the other order would rebuild the fonts on
  // each call.
  fontDpi_ = dpi;
  titleFont_ = CreateUiFont(dpi, 12, 600);
  regularFont_ = CreateUiFont(dpi, 11, FW_NORMAL);
  keycapFont_ = CreateUiFont(dpi, 10, 600);
}

// Clearing the handles makes a second call harmless and forces the next EnsureFonts to build anew.
void IxoSpacesStrip::DeleteFonts() {
  for (HFONT* font : {&titleFont_, &regularFont_, &keycapFont_}) {
    if (*font) DeleteObject(*font);
    *font = nullptr;
  }
  fontDpi_ = 0;
}

// Tries the sources in order: a cropped glyph, a colour emoji, plain text in an icon or emoji
// font, and last the first letter of the label. The icon is fitted to box, the letter to
// letterArea, which may be larger.
void IxoSpacesStrip::DrawIconText(HDC dc, const std::wstring& iconText,
                                  const std::wstring& label, const RECT& box,
                                  const RECT& letterArea, bool large, COLORREF colour) {
  if (!iconText.empty()) {
    const int size = S(13 + (large ? 1 : 0));
    if (DrawCroppedGlyph(dc, box, iconText, size, colour)) return;
    const bool glyph = IsPrivateUseGlyph(iconText);
    if (!glyph && DrawEmoji(dc, &box, iconText, size, colour)) return;
    // Reached when both drawers above declined. One of the two fonts is enough to enter; if the
    // one then picked is null, the text is drawn with the font already in the DC.
    if (host_->EmojiFont() || host_->IconFont()) {
      HFONT font = glyph ? (large && host_->LargeIconFont() ? host_->LargeIconFont()
                                                            : host_->IconFont())
                         : (large && host_->LargeEmojiFont() ? host_->LargeEmojiFont()
                                                             : host_->EmojiFont());
      DrawTextIn(dc, font, iconText, box, kCentred, colour);
      return;
    }
  }
  // A small letter, or a large one without its font, uses the DC's present font.
  HFONT letterFont = large ? host_->LargeUiFont() : nullptr;
  DrawTextIn(dc, letterFont, FirstLetter(label), letterArea, kCentred, colour);
}

void IxoSpacesStrip::DrawPipIcon(HDC dc, const SpacePip& pip, RECT box, bool large,
                                 COLORREF colour) {
  // In the compact row a fallback letter is centred in the whole pip, in the expanded row in the
  // icon box.
  DrawIconText(dc, pip.iconText, pip.label, box, expanded_ ? box : pip.rect, large, colour);
}

void IxoSpacesStrip::DrawAgentStatusBadge(HDC dc, RECT box, int32_t status,
                                          const IxoPalette& palette) {
  // Anchored to the bottom right corner of the box. The outer disc in the background colour leaves
  // a thin ring around the coloured one, which separates the badge from the icon beneath.
  RECT outer{box.right - S(10), box.bottom - S(10), box.right - S(1), box.bottom - S(1)};
  FillRoundRect(dc, &outer, S(5), palette.background);
  RECT inner = outer;
  InflateRect(&inner, -S(1), -S(1));
  // Status 2 is grey, 3 orange and 5 red; all other values, 0 included, show green.
  const COLORREF colour = status == 2   ? RGB(0x8E, 0x8E, 0x93)
                          : status == 3 ? RGB(0xFF, 0x95, 0x00)
                          : status == 5 ? RGB(0xFF, 0x3B, 0x30)
                                        : RGB(0x34, 0xC7, 0x59);
  FillRoundRect(dc, &inner, S(4), colour);
}

void IxoSpacesStrip::DrawAddGlyph(HDC dc, RECT rect, COLORREF colour, bool large) {
  HFONT font = large ? host_->LargeUiFont() : nullptr;
  DrawTextIn(dc, font, L"+", rect, DT_SINGLELINE | DT_VCENTER | DT_CENTER, colour);
}

// An agent's pip also lights up when it is presented without being current, so several pips can be
// highlighted at once. An ordinary pip loses its highlight in an agent window and while the panel
// is open.
bool IxoSpacesStrip::IsHighlighted(const SpacePip& pip) const {
  if (pip.id != CurrentId() && !(pip.isAgent && pip.presented)) return false;
  return pip.isAgent || (!host_->IsAgentWindow() && !panelOpen_);
}

// Gives the highlight's box for this moment of a switch. Agent pips, and all pips outside a
// switch, get their final box at once.
RECT IxoSpacesStrip::GlideBox(const SpacePip& pip, RECT box, const SpacesStripLayout& layout) {
  if (pip.isAgent || swapStart_ == 0 || swapSourceId_.empty()) return box;
  const double t = SampledSlideProgress();
  const RECT from = SwapSourceRect(box, layout);
  // Each edge is interpolated on its own, so the box can change size on the way. From 100 to 140
  // at t = 0.5 gives 120.
  auto glide = [t](LONG a, LONG b) { return static_cast<LONG>(std::lround(a + (b - a) * t)); };
  return RECT{glide(from.left, box.left), glide(from.top, box.top), glide(from.right, box.right),
              glide(from.bottom, box.bottom)};
}

void IxoSpacesStrip::PaintHighlight(HDC dc, const RECT& box, const IxoPalette& palette) {
  FillRoundRect(dc, &box, S(6), palette.raised);
  // In dark palettes the outline is derived from the fill, so it stands out from it whatever the
  // theme's border colour is.
  StrokeRoundRect(dc, &box, S(6), palette.dark ? Lightened(palette.raised) : palette.border, 1);
}

// Has to cover whatever PaintCompact may draw, or parts of the strip would be left stale after a
// partial repaint.
RECT IxoSpacesStrip::CompactPaintBounds(const SpacesStripLayout& layout) const {
  RECT bounds = layout.stripRect;
  for (const SpacePip& pip : pips_) UnionRect(&bounds, &bounds, &pip.rect);
  // UnionRect ignores an empty rectangle, so an absent placeholder or add button does not stretch
  // the bounds.
  UnionRect(&bounds, &bounds, &placeholderRect_);
  UnionRect(&bounds, &bounds, &addButtonRect_);
  // The highlight glides in from a pip out of sight, from either end of the row.
  if (swapStart_ != 0) {
    bounds.left = std::min(bounds.left, layout.clientRect.left);
    bounds.right = std::max(bounds.right, layout.clientRect.right);
  }
  // The separator before the agents' pips sits just left of a pip.
  InflateRect(&bounds, S(6), S(6));
  return bounds;
}

void IxoSpacesStrip::Paint(HDC dc, const SpacesStripLayout& layout, const IxoPalette& palette) {
  // The drawing methods below use host_ without testing it again, so they rely on this check.
  if (!host_ || !dc) return;
  if (expanded_) {
    PaintExpanded(dc, layout, palette);
  } else {
    PaintCompact(dc, layout, palette);
  }
}

namespace {

// Insets a rectangle by half its excess over box. One smaller than box comes back unchanged, and
// an odd excess leaves a pixel more: width 33 with box 28 gives dx = 2 and a width of 29.
RECT Box28(const RECT& r, int box) {
  const int dx = std::max<int>(r.right - r.left - box, 0) / 2;
  const int dy = std::max<int>(r.bottom - r.top - box, 0) / 2;
  return RECT{r.left + dx, r.top + dy, r.right - dx, r.bottom - dy};
}

}  // namespace

void IxoSpacesStrip::PaintChip(HDC dc, const SpacePip& pip, const IxoPalette& palette) {
  const RECT chip = pip.rect;
  const int hovered = host_->HoveredPipIndex();
  // The hovered index comes from the host, so it is checked against the present pips before use;
  // -1 or an index past the end means no hover.
  const bool isHovered = hovered >= 0 && hovered < static_cast<int>(pips_.size()) &&
                         pips_[hovered].id == pip.id;
  // The chip is filled like a card: white in light palettes, not the theme's neutral.
  FillRoundRect(dc, &chip, S(6),
                isHovered ? BlendColor(palette.ink, palette.card, 11) : palette.card);
  StrokeRoundRect(dc, &chip, S(6), palette.border, 1);
  // This is twice the vertical centre, halved only after the icon's size is applied. A chip from
  // 10 to 38 gives 48, and the icon spans 16 to 32.
  const int mid = chip.top + chip.bottom;
  RECT icon{chip.left + S(8), (mid - 16) / 2, chip.left + S(8) + 16, (mid + 16) / 2};
  bool drew = false;
  if (!pip.iconText.empty()) {
    drew = DrawCroppedGlyph(dc, icon, pip.iconText, 16, palette.text) ||
           DrawEmoji(dc, &icon, pip.iconText, 16, palette.text);
  }
  if (!drew) DrawTextIn(dc, nullptr, FirstLetter(pip.label), icon, kCentred, palette.text);
  RECT chevron{chip.right - 12 - S(8), chip.top, chip.right - S(8), chip.bottom};
  DrawGlyph(dc, &chevron, std::wstring(1, wchar_t{0xE70D}), 12, palette.textSecondary);
  EnsureFonts();
  // The label takes what remains between icon and chevron and ends in an ellipsis when it is too
  // long, so both neighbours keep their place.
  RECT label{icon.right + S(6), chip.top, chevron.left - S(4), chip.bottom};
  DrawTextIn(dc, titleFont_, pip.label, label,
             DT_END_ELLIPSIS | DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER, palette.text);
}

void IxoSpacesStrip::PaintCompact(HDC dc, const SpacesStripLayout& layout,
                                  const IxoPalette& palette) {
  // Saved so that the row's clipping can be lifted again before the placeholder and the add button
  // are drawn.
  const int saved = SaveDC(dc);
  // True when a switch is running but the Space it leaves has no pip here. SwapSourceRect then
  // starts the highlight outside the row.
  bool sourceMissing = swapStart_ != 0 && !swapSourceId_.empty();
  for (const SpacePip& pip : pips_) {
    if (pip.id == swapSourceId_) sourceMissing = false;
  }
  // Clipping hides the part of the gliding highlight that lies beyond the row. clipRect_ takes
  // precedence over the row's own edges when it is set.
  if (sourceMissing || ValidRect(clipRect_)) {
    const bool clip = ValidRect(clipRect_);
    IntersectClipRect(dc, clip ? clipRect_.left : layout.rowLeft, layout.stripRect.top,
                      clip ? clipRect_.right : layout.rowRight, layout.stripRect.bottom);
  }
  const int box = S(28);
  // Highlights go down in a pass of their own, so a gliding box passes beneath the icons instead
  // of covering those already drawn.
  for (const SpacePip& pip : pips_) {
    if (IsHighlighted(pip)) PaintHighlight(dc, GlideBox(pip, Box28(pip.rect, box), layout), palette);
  }
  // With a single Space the chip replaces the whole row; neither the placeholder nor the add
  // button is painted.
  if (layout.singleSpace) {
    for (const SpacePip& pip : pips_) PaintChip(dc, pip, palette);
    RestoreDC(dc, saved);
    return;
  }
  const std::string current = CurrentId();
  const int hovered = host_->HoveredPipIndex();
  const bool large = layout.pipSize >= 28;
  for (size_t i = 0; i < pips_.size(); ++i) {
    const SpacePip& pip = pips_[i];
    const RECT pipBox = Box28(pip.rect, box);
    // The current pip gets no hover fill, which would be painted over its highlight.
    if (static_cast<int>(i) == hovered && pip.id != current) {
      FillRoundRect(dc, &pipBox, S(6), palette.hover);
    }
    RECT iconBox = pipBox;
    InflateRect(&iconBox, -S(3), -S(3));
    DrawPipIcon(dc, pip, iconBox, large, palette.text);
    if (!pip.isAgent) continue;
    // The separator stands where an ordinary pip is followed by an agent's. A row that starts with
    // an agent has none.
    if (i > 0 && !pips_[i - 1].isAgent) {
      const int x = pip.rect.left - S(4) / 2 - 1;
      const int mid = (pipBox.top + pipBox.bottom) / 2;
      const RECT bar{x, mid - S(7), x + 1, mid + S(7)};
      FillSolidRect(dc, &bar, BlendColor(palette.text, palette.background, 64));
    }
    DrawAgentStatusBadge(dc, pipBox, pip.status, palette);
  }
  // Ends the clipping: the placeholder and the add button may lie outside the row's clip.
  RestoreDC(dc, saved);

  if (panelOpen_ && ValidRect(placeholderRect_)) {
    const RECT slot = Box28(placeholderRect_, box);
    StrokeDashedRoundRect(dc, &slot, S(8), BlendColor(palette.textSecondary, palette.background, 166),
                          1, S(3), S(2));
    if (!pendingIcon_.empty()) {
      RECT iconBox = slot;
      InflateRect(&iconBox, -S(3), -S(3));
      // The label is empty here, so an icon that none of the drawers can show ends as "?".
      DrawIconText(dc, pendingIcon_, std::wstring(), iconBox, iconBox, large, palette.text);
    }
  }
  PaintAddButton(dc, layout, palette);
}

void IxoSpacesStrip::PaintAddButton(HDC dc, const SpacesStripLayout& layout,
                                    const IxoPalette& palette) {
  if (host_->IsIncognitoWindow() || IsRectEmpty(&addButtonRect_)) return;
  const int alpha = AddButtonAlpha();
  if (alpha <= 0) return;
  const RECT& button = addButtonRect_;
  // The fade is computed against the pixel already on the surface, so it has to be read before the
  // button is drawn. GetPixel returns CLR_INVALID when the point is outside the clipping region.
  COLORREF under = GetPixel(dc, button.left, button.top);
  if (under == CLR_INVALID) under = palette.background;
  if (host_->IsAddButtonHovered()) {
    FillRoundRect(dc, &button, S(6), BlendColor(palette.hover, under, alpha));
  }
  const COLORREF glyph = BlendColor(palette.textSecondary, under, alpha);
  if (overflow_) {
    // An overflowing strip's button opens the menu of every Space.
    const int d = S(3);
    const int cx = (button.left + button.right) / 2;
    const int cy = (button.top + button.bottom) / 2;
    for (int dx : {-S(5), 0, S(5)}) {
      // Far edges are computed from the near ones, so an odd d keeps its full size: d = 3 gives cx
      // - 1 to cx + 2.
      const RECT dot{cx + dx - d / 2, cy - d / 2, cx + dx - d / 2 + d, cy - d / 2 + d};
      FillEllipse(dc, &dot, glyph);
    }
    return;
  }
  DrawAddGlyph(dc, button, glyph, layout.pipSize >= 28);
}

void IxoSpacesStrip::PaintExpanded(HDC dc, const SpacesStripLayout& layout,
                                   const IxoPalette& palette) {
  const RECT row{layout.rowLeft, layout.stripRect.top, layout.rowRight, layout.stripRect.bottom};
  if (IsRectEmpty(&row) || pips_.empty()) return;
  const int w = row.right - row.left;
  const int h = row.bottom - row.top;
  // A single sample of the background, taken before the row is drawn, serves as the colour the
  // dots are mixed with.
  COLORREF under = GetPixel(dc, layout.stripRect.left + 1, (row.top + row.bottom) / 2);
  if (under == CLR_INVALID) under = palette.backgroundStrong;

  // One copy of the background serves the dimming and both edge fades.
  HDC copy = CreateCompatibleDC(dc);
  HBITMAP bitmap = copy ? CreateCompatibleBitmap(dc, w, h) : nullptr;
  HGDIOBJ oldBitmap = nullptr;
  // The copy has to be taken while the row is still bare. If the bitmap can't be made, the row is
  // painted without dimming and fades.
  if (bitmap) {
    oldBitmap = SelectObject(copy, bitmap);
    BitBlt(copy, 0, 0, w, h, dc, row.left, row.top, SRCCOPY);
  }
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, row.left, row.top, row.right, row.bottom);

  // Same arithmetic as the expanded case of SwapSourceRect, so the highlight starts and ends its
  // glide at one size.
  auto iconSquare = [this](const RECT& r) {
    const int cx = (r.left + r.right) / 2;
    const int cy = (r.top + r.bottom) / 2;
    return RECT{cx - iconBox_ / 2, cy - iconBox_ / 2, cx - iconBox_ / 2 + iconBox_,
                cy - iconBox_ / 2 + iconBox_};
  };
  if (!dots_) {
    for (const SpacePip& pip : pips_) {
      if (IsHighlighted(pip)) PaintHighlight(dc, GlideBox(pip, iconSquare(pip.rect), layout), palette);
    }
  }
  const int hovered = host_->HoveredPipIndex();
  std::vector<RECT> dimmed;
  for (size_t i = 0; i < pips_.size(); ++i) {
    const SpacePip& pip = pips_[i];
    const int cx = (pip.rect.left + pip.rect.right) / 2;
    const int cy = (pip.rect.top + pip.rect.bottom) / 2;
    // In dot mode one pip, expandedDotIndex_, keeps its icon and the others shrink to dots.
    if (dots_ && static_cast<int>(i) != expandedDotIndex_) {
      const int d = S(5);
      const RECT dot{cx - d / 2, cy - d / 2, cx - d / 2 + d, cy - d / 2 + d};
      const COLORREF t = palette.text;
      // Two fifths text colour over three fifths background: black text on white gives 765 / 5 =
      // 153 per channel.
      const COLORREF mixed =
          RGB((2 * GetRValue(t) + 3 * GetRValue(under)) / 5,
              (2 * GetGValue(t) + 3 * GetGValue(under)) / 5,
              (2 * GetBValue(t) + 3 * GetBValue(under)) / 5);
      FillEllipse(dc, &dot, mixed);
      continue;
    }
    const bool highlighted = IsHighlighted(pip);
    // Bright icons escape the dimming below: the expanded one in dot mode, otherwise the hovered
    // and the highlighted ones.
    bool bright = dots_ ? static_cast<int>(i) == expandedDotIndex_ : false;
    if (!dots_ && static_cast<int>(i) == hovered) {
      bright = true;
      if (!highlighted) {
        const RECT square = iconSquare(pip.rect);
        FillRoundRect(dc, &square, S(6), palette.hover);
      }
    }
    if (!dots_ && highlighted) bright = true;
    const int side = std::min<int>(pip.rect.right - pip.rect.left, S(22));
    const RECT square{cx - side / 2, cy - side / 2, cx - side / 2 + side, cy - side / 2 + side};
    DrawPipIcon(dc, pip, square, /*large=*/true, palette.text);
    if (pip.isAgent) DrawAgentStatusBadge(dc, square, pip.status, palette);
    if (!bright) dimmed.push_back(square);
  }
  if (bitmap) {
    // Laying the bare background over an icon at 153 of 255 leaves 40 percent of it visible, the
    // same share as in the dots.
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 153, 0};
    for (RECT square : dimmed) {
      RECT clipped{};
      // The copy holds just the row, and GdiAlphaBlend fails when its source rectangle reaches
      // outside the bitmap, so a half-scrolled icon is cut to the row first.
      if (!IntersectRect(&clipped, &square, &row)) continue;
      GdiAlphaBlend(dc, clipped.left, clipped.top, clipped.right - clipped.left,
                    clipped.bottom - clipped.top, copy, clipped.left - row.left,
                    clipped.top - row.top, clipped.right - clipped.left,
                    clipped.bottom - clipped.top, blend);
    }
    // Half the width at most, so the two fades can't overlap. A row one pixel wide gives n = 0,
    // and the loop with its division is skipped.
    const int n = std::min(S(16), w / 2);
    for (int i = 0; i < n; ++i) {
      // The background is opaque at the edge and thins inwards: with n = 16, i = 0 gives 255, i =
      // 8 gives 127 and i = 15 gives 15.
      blend.SourceConstantAlpha = static_cast<BYTE>(std::min((n - i) * 255 / n, 255));
      // An edge fades only while there is more of the row to scroll to on that side.
      if (scrollOffset_ > 0) {
        GdiAlphaBlend(dc, row.left + i, row.top, 1, h, copy, i, 0, 1, h, blend);
      }
      if (scrollOffset_ < maxScrollOffset_) {
        GdiAlphaBlend(dc, row.right - 1 - i, row.top, 1, h, copy, w - 1 - i, 0, 1, h, blend);
      }
    }
  }
  RestoreDC(dc, saved);
  if (bitmap) {
    // A bitmap can't be deleted while it is selected into a DC, so the old one goes back first.
    SelectObject(copy, oldBitmap);
    DeleteObject(bitmap);
  }
  if (copy) DeleteDC(copy);
}

}  // namespace ixo_client
