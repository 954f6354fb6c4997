// Painting of the settings window from the item list of the last rebuild:
// the background, the caption band and every item by its kind, in the light
// or the dark look, with its hover, selected, checked and disabled states.
// Nothing here changes the item list.
#include "ixo_settings_window_paint.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "ixo_account_access.h"
#include "ixo_app_icon.h"
#include "ixo_glyphs.h"
#include "ixo_i18n.h"
#include "ixo_preferences.h"
#include "ixo_settings_window.h"
#include "ixo_shapes.h"
#include "ixo_text_draw.h"
#include "ixo_theme.h"

namespace ixo_client {

// Mixes x into y channel by channel, with w as the weight of x out of 255: 255 gives x, 0 gives y.
// White over 0x202020 at 230 gives (255 * 230 + 32 * 25) / 255 = 233, with the fraction dropped.
// Keep w within 0 to 255, since outside it a channel can leave the byte range and RGB keeps just
// its low eight bits.
COLORREF SettingsBlend(COLORREF x, COLORREF y, int w) {
  auto channel = [w](int a, int b) { return (a * w + b * (255 - w)) / 255; };
  return RGB(channel(GetRValue(x), GetRValue(y)), channel(GetGValue(x), GetGValue(y)),
             channel(GetBValue(x), GetBValue(y)));
}

// Derives the colours of one look from the palette's dark flag, accent and danger colour. Most of
// them are the ink mixed into a background at a fixed weight, so ink, windowBackground and surface
// have to be set before the lines that blend with them.
SettingsLook SettingsLookFor(const IxoPalette& palette) {
  SettingsLook l;
  l.dark = palette.dark;
  // The literals are COLORREF values, which hold blue in the high byte and red in the low one.
  // These are greys, so the order doesn't show; a tinted literal would have to be written as
  // 0xBBGGRR.
  l.ink = l.dark ? 0xFFFFFF : 0x000000;
  l.windowBackground = l.dark ? 0x202020 : 0xF3F3F3;
  l.surface = l.dark ? 0x2B2B2B : 0xFFFFFF;
  l.accent = palette.accent;
  l.dangerColor = palette.danger;
  // The weight differs by look: dark gives white at 230 over 0x20, which is 233 per channel, and
  // light gives black at 222 over 0xF3, which is 31.
  l.textColor = SettingsBlend(l.ink, l.windowBackground, l.dark ? 230 : 222);
  l.disabledText = l.Disabled(l.textColor);
  l.secondaryText = SettingsBlend(l.ink, l.windowBackground, 158);
  l.dimText = SettingsBlend(l.ink, l.windowBackground, 107);
  l.hoverFill = SettingsBlend(l.ink, l.windowBackground, l.dark ? 15 : 11);
  l.railSelectedFill = SettingsBlend(l.ink, l.windowBackground, 15);
  l.controlBorder = SettingsBlend(l.ink, l.windowBackground, 41);
  l.cardBorder = SettingsBlend(l.ink, l.windowBackground, l.dark ? 20 : 23);
  // Mixed against the surface, unlike the text colours above, because it is used for text on
  // panels and rows that are filled with the surface colour.
  l.strongText = SettingsBlend(l.ink, l.surface, 217);
  // Mostly white with a trace of the accent, 38 parts in 255, for ink that lies on an accent fill:
  // an accent channel of 0 becomes 217, one of 255 stays 255.
  l.accentInk = SettingsBlend(l.accent, 0xFFFFFF, 38);
  return l;
}

namespace {

using Item = IxoSettingsWindow::Item;

// DT_NOPREFIX keeps an ampersand in a label as a character instead of turning it into an
// underline. DT_VCENTER takes effect only together with DT_SINGLELINE, so the two have to stay
// paired.
constexpr UINT kLine = DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS;
constexpr UINT kCentred = DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER | DT_CENTER;
// Wrapped text starts at the top of its rect, as vertical centring isn't available for multi-line
// text.
constexpr UINT kWrap = DT_NOPREFIX | DT_WORDBREAK;

}  // namespace

// What one paint draws with; made once per paint.
struct IxoSettingsWindow::PaintScope {
  IxoSettingsWindow& w;
  HDC dc;
  SettingsLook look;
  // Index into items_, not into the hit rects; -1 means that no item is hovered.
  int hoveredItem = -1;

  // Geometry goes through this scaling, while the font helpers below take their sizes unscaled.
  // Passing S(14) to a font helper, or a bare 14 as a distance, would mix the two units.
  int S(int n) const { return w.Scale(n); }
  HFONT Body() { return w.Font(14, 400); }
  HFONT Semibold() { return w.Font(14, 600); }
  HFONT Small() { return w.Font(12, 400); }
  HFONT Font13() { return w.Font(13, 400); }
  HFONT Bold28() { return w.Font(28, 700); }
  // The icon font at `px` pixels (at 96 dpi); 14 when not given.
  HFONT IconFont(int px = 14) {
    FontKey key;
    key.sizePx = px;
    key.faceName = IconFontFace();
    return w.fonts().Get(key);
  }
  // The usual ink of an item. Kinds that dim differently when disabled pick their colours
  // themselves.
  COLORREF TextOf(const Item& item) const {
    return item.enabled ? look.textColor : look.disabledText;
  }
  void Text(const std::wstring& text, RECT r, HFONT font, COLORREF colour, UINT format) {
    DrawTextInFont(dc, text, r, font, colour, format);
  }
  // A glyph of the icon font in a box: the glyph mask when there is one,
  // else the font's character centred.
  void GlyphBox(const std::wstring& glyph, const RECT& box, int size, COLORREF colour) {
    // Callers pass size already scaled, but IconFont wants it at 96 dpi, so the fallback below
    // converts it back: 24 pixels at 144 dpi become 16. The lower bound of 1 keeps a dpi of 0 from
    // being the divisor.
    if (glyph.empty()) return;
    if (DrawCroppedGlyph(dc, box, glyph, size, colour)) return;
    Text(glyph, box, IconFont(MulDiv(size, 96, std::max(1, w.dpi()))), colour, kCentred);
  }
  void Round(const RECT& r, int radius, COLORREF colour) { FillRoundRect(dc, &r, radius, colour); }
  void Outline(const RECT& r, int radius, COLORREF colour, int width = 1) {
    StrokeRoundRect(dc, &r, radius, colour, width);
  }
};

// Paints back to front: background, caption, items in list order, then focus ring and scroll
// thumb. Item order is therefore also stacking order, and a filled item such as a Card has to
// stand in items_ before whatever lies on it. The clip is dropped and the font put back at the
// end, and the elapsed time goes to paintMicros_.
void IxoSettingsWindow::Paint(HDC dc, const RECT& dirty) {
  // Without a host nothing is drawn, not even the background, and paintMicros_ keeps its last
  // value.
  if (!host_) return;
  LARGE_INTEGER start{};
  QueryPerformanceCounter(&start);
  IxoPreferences* prefs = host_->Preferences();
  // The palette of the preferences wins; the window's own palette is used when the host has no
  // preferences to give.
  PaintScope p{*this, dc, SettingsLookFor(prefs ? prefs->Palette() : palette())};

  RECT client{};
  GetClientRect(Hwnd(), &client);
  RECT area{};
  // A dirty rect that is empty or lies outside the client area leads to a full repaint rather than
  // to none.
  if (!IntersectRect(&area, &dirty, &client)) area = client;
  HRGN clip = CreateRectRgnIndirect(&area);
  // The device context takes a copy of the region, so this handle still belongs to Paint and is
  // deleted at the end.
  SelectClipRgn(dc, clip);
  FillSolidRect(dc, &area, p.look.windowBackground);
  const int band = CaptionHeight();
  // The caption is drawn only when the area reaches into its band. Page content can't cover it
  // afterwards, because the page clip below starts at the band's lower edge.
  if (area.top < band) PaintCaption(dc, nullptr);
  SetBkMode(dc, TRANSPARENT);
  // The font found here is kept for the end. Several painters select other fonts for measuring and
  // leave them selected, so this one restore covers them all.
  HGDIOBJ oldFont = SelectObject(dc, p.Body());

  const int hovered = hover_index();
  // The hover index counts hit rects, and a hit rect's id names the item. Both are range-checked,
  // so a hit whose id is not an item index leaves hoveredItem at -1.
  if (hovered >= 0 && hovered < static_cast<int>(HitRects().size())) {
    const int id = HitRects()[hovered].id;
    if (id >= 0 && id < static_cast<int>(items_.size())) p.hoveredItem = id;
  }

  bool pageClip = false;
  for (size_t i = 0; i < items_.size(); ++i) {
    const Item& item = items_[i];
    // A text field with checked set belongs to the rail, like the entries and the account card;
    // other text fields scroll with the page.
    const bool railItem = item.kind == RailEntry || item.kind == AccountCard ||
                          (item.kind == TextField && item.checked);
    // The page clip is set once, at the first page item, and stays for the rest of the loop. Rail
    // items therefore have to come before all page items in items_: a later one would be cut off
    // at railWidth_.
    if (!railItem && !pageClip) {
      // The page scrolls under the caption band and stays right of the rail.
      IntersectClipRect(dc, railWidth_, band, client.right, client.bottom);
      pageClip = true;
    }
    // Some painting goes beyond an item's rect, such as the hover halo of a toggle, 3 units on
    // each side. The margin of 16 keeps an item from being skipped when just that outer part is
    // dirty.
    RECT grown = item.rect;
    InflateRect(&grown, p.S(16), p.S(16));
    RECT meet{};
    // The second test compares enum values, so a kind declared after ColorSwatches is never
    // painted. The order of the kinds matters here, not only their names.
    if (!IntersectRect(&meet, &grown, &area) || item.kind > ColorSwatches) continue;
    // A disabled item is never hot, so the painters can take hot to mean both hovered and enabled.
    const bool hot = static_cast<int>(i) == p.hoveredItem && item.enabled;
    PaintItem(p, item, hot);
  }
  // Drawn after the items so that they lie on top. If the loop met a page item, its clip still
  // applies to both.
  PaintFocusRing(dc, area, client);
  PaintScrollThumb(dc, client);

  // A null region removes both the dirty clip and the page clip.
  SelectClipRgn(dc, nullptr);
  DeleteObject(clip);
  SelectObject(dc, oldFont);
  LARGE_INTEGER end{}, frequency{};
  QueryPerformanceCounter(&end);
  QueryPerformanceFrequency(&frequency);
  // Ticks are multiplied before the division to keep the precision: 30000 ticks at 10 MHz give
  // 3000 microseconds. The bound of 1 prevents a division by zero.
  paintMicros_ = (end.QuadPart - start.QuadPart) * 1000000 / std::max<LONGLONG>(frequency.QuadPart, 1);
}

// Draws one item by its kind and hands the larger kinds to their own painters. The item fields
// have no fixed meaning across kinds: value is a percentage for a slider, a font size for a glyph
// and a style switch for a text field, so check the case before reusing one.
void IxoSettingsWindow::PaintItem(PaintScope& p, const Item& item, bool hot) {
  const SettingsLook& c = p.look;
  const RECT& rc = item.rect;
  const int l = rc.left, t = rc.top, r = rc.right, b = rc.bottom;
  const int h = b - t;
  const int cy = (t + b) / 2;
  const auto S = [&p](int n) { return p.S(n); };
  const HDC dc = p.dc;
  switch (item.kind) {
    case RailEntry: {
      // Selection takes precedence over hover, so a selected entry looks the same under the
      // pointer.
      if (item.selected) {
        p.Round(rc, S(4), c.railSelectedFill);
        p.Round(RECT{l, cy - S(8), l + S(3), cy + S(8)}, S(1), c.accent);
      } else if (hot) {
        p.Round(rc, S(4), c.hoverFill);
      }
      const wchar_t glyph = SectionGlyph(item.arg);
      // With no text the glyph is centred in the entry. x is the left edge of a 16 unit box, hence
      // the subtraction: from 0 to 48 it is (0 - 16 + 48) / 2 = 16, and the box covers 16 to 32.
      const int x = item.text.empty() ? (l - S(16) + r) / 2 : l + S(12);
      p.GlyphBox(std::wstring(1, glyph), RECT{x, cy - S(8), x + S(16), cy + S(8)}, S(16),
                 p.TextOf(item));
      p.Text(item.text, RECT{l + S(42), t, r - S(8), b}, p.Body(), p.TextOf(item), kLine);
      break;
    }
    case PageTitle:
      p.Text(item.text, rc, p.Bold28(),
             c.dark ? SettingsBlend(0xFFFFFF, c.windowBackground, 230) : 0x1A1A1A, kLine);
      break;
    case Card:
      p.Round(rc, S(4), c.surface);
      p.Outline(rc, S(4), c.cardBorder);
      break;
    case GroupHeading:
      p.Text(item.text, rc, p.Semibold(), c.textColor,
             DT_NOPREFIX | DT_SINGLELINE | DT_BOTTOM);
      break;
    case GroupDescription:
    case Description: {
      // danger is tested first, so a disabled danger text keeps the full danger colour; only the
      // plain text is dimmed.
      const COLORREF colour = item.danger    ? c.dangerColor
                              : item.enabled ? c.secondaryText
                                             : c.Disabled(c.secondaryText);
      p.Text(item.text, rc, p.Small(), colour, item.wrap ? kWrap : kLine);
      break;
    }
    case RowTitle:
      p.Text(item.text, rc, p.Body(), p.TextOf(item), item.wrap ? kWrap : kLine);
      break;
    case TextLink:
      p.Text(item.text, rc, p.Semibold(), item.enabled ? c.accent : c.dimText,
             DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
      break;
    case Divider:
      FillSolidRect(dc, &rc, SettingsBlend(c.ink, c.surface, 18));
      break;
    case Toggle: {
      // The halo goes first and the track is painted over it, so only a ring of 3 units remains
      // visible.
      if (hot) {
        RECT halo = rc;
        InflateRect(&halo, S(3), S(3));
        p.Round(halo, (halo.bottom - halo.top) / 2, c.hoverFill);
      }
      COLORREF fill = item.checked ? c.accent : c.surface;
      if (!item.enabled) fill = c.Disabled(fill);
      p.Round(rc, h / 2, fill);
      // An unchecked track has the fill colour of a card and would vanish on one without this
      // outline.
      if (!item.checked) {
        p.Outline(rc, h / 2, SettingsBlend(c.ink, c.windowBackground, item.enabled ? 41 : 25));
      }
      // The knob keeps 4 units from the track's edge. In a 40 by 20 toggle at 96 dpi it is 12
      // across and covers 4 to 16 when off, 24 to 36 when on.
      const int d = h - 2 * S(4);
      const int x = item.checked ? r - S(4) - d : l + S(4);
      const RECT knob{x, t + S(4), x + d, t + S(4) + d};
      FillEllipse(dc, &knob,
                  item.checked ? 0xFFFFFF : item.enabled ? c.secondaryText : c.dimText);
      break;
    }
    case Slider: {
      // Diameter of the knob. The knob's left edge travels over the width less this diameter, so
      // the knob never leaves the track: with a width of 218 at 96 dpi, value 50 puts it at 100
      // and value 100 at 200, where its right edge meets r.
      const int K = S(18);
      p.Round(RECT{l, cy - S(2), r, cy + S(2)}, S(2), SettingsBlend(c.ink, c.surface, 51));
      // A value outside 0 to 100 is pinned for drawing only; the item keeps it.
      const int value = std::clamp(item.value, 0, 100);
      const int x = l + (r - l - K) * value / 100;
      const COLORREF filled =
          item.enabled ? c.accent : SettingsBlend(c.accent, c.windowBackground, 140);
      // The filled part ends under the middle of the knob, which is drawn later and hides the
      // rounded end.
      p.Round(RECT{l, cy - S(2), x + K / 2, cy + S(2)}, S(2), filled);
      const RECT knob{x, cy - K / 2, x + K, cy + K / 2};
      FillEllipse(dc, &knob, 0xFFFFFF);
      StrokeEllipse(dc, &knob, c.controlBorder, 1);
      RECT dot = knob;
      // Shrinks the knob's rect by 5 units on each side, which leaves a dot 8 units across in the
      // knob of 18.
      InflateRect(&dot, -S(5), -S(5));
      FillEllipse(dc, &dot, filled);
      break;
    }
    case Dropdown: {
      const COLORREF fill = c.dark ? SettingsBlend(0xFFFFFF, c.surface, hot ? 20 : 12)
                                   : SettingsBlend(0x000000, c.surface, hot ? 10 : 4);
      p.Round(rc, S(4), fill);
      p.Outline(rc, S(4), c.controlBorder);
      // The text stops 28 units before the right edge, and the glyph's box starts at 26, so a long
      // choice ends in an ellipsis before it.
      p.Text(item.text, RECT{l + S(10), t, r - S(28), b}, p.Body(), p.TextOf(item), kLine);
      p.GlyphBox(std::wstring(1, static_cast<wchar_t>(0xE70D)), RECT{r - S(26), t, r - S(6), b},
                 S(12), item.enabled ? c.secondaryText : c.dimText);
      break;
    }
    case Button: {
      COLORREF ink = p.TextOf(item);
      // A selected button is white on accent whatever its enabled and danger fields say; those two
      // count only in the other branch.
      if (item.selected) {
        p.Round(rc, S(4), c.accent);
        ink = 0xFFFFFF;
      } else {
        p.Round(rc, S(4), hot ? SettingsBlend(c.ink, c.surface, 11) : c.surface);
        p.Outline(rc, S(4), c.controlBorder);
        if (item.danger) ink = item.enabled ? c.dangerColor : c.Disabled(c.dangerColor);
      }
      // A label may begin with an icon character. That one is drawn alone in the icon font and the
      // rest in the body font, because one DrawText call uses a single font.
      if (!item.text.empty() && IsPrivateUseGlyph(item.text.substr(0, 1))) {
        p.Text(item.text.substr(0, 1), RECT{l + S(12), t, l + S(28), b}, p.IconFont(12), ink,
               kCentred);
        // Skips the spaces between icon and words, as the words start at a fixed place. A label
        // that is only an icon gives npos, and no text is drawn.
        const size_t rest = item.text.find_first_not_of(L' ', 1);
        if (rest != std::wstring::npos) {
          p.Text(item.text.substr(rest), RECT{l + S(32), t, r - S(8), b}, p.Body(), ink,
                 DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
        }
      } else {
        // A label wider than its button loses its end, not both of its edges.
        p.Text(item.text, rc, p.Body(), ink, kCentred | DT_END_ELLIPSIS);
      }
      break;
    }
    case KeyCap: {
      p.Round(rc, S(6), c.surface);
      p.Outline(rc, S(6),
                item.checked ? c.accent
                : hot        ? c.secondaryText
                             : SettingsBlend(c.ink, c.surface, 18));
      p.Text(item.text, rc, p.Body(), item.checked ? c.accent : c.secondaryText, kCentred);
      break;
    }
    case TextField:
      PaintTextField(p, item, hot);
      break;
    case ChoiceTile: {
      // The preview takes the upper 72 units of the tile; the label starts at 78.
      const RECT box{l, t, r, t + S(72)};
      ChoicePreviewContext preview;
      preview.dc = dc;
      preview.box = box;
      preview.dpi = dpi();
      preview.option = item.arg;
      PaintChoicePreview(preview, box, c.dark ? 0x2E2E2E : c.windowBackground,
                         c.dark ? 0xFFFFFF : 0x000000);
      // Every second pixel row is overpainted with the background, which fades a preview of any
      // content without knowing its colours. This has to follow the preview and precede the
      // outline, which stays solid.
      if (!item.enabled) {
        for (int y = box.top; y < box.bottom; y += 2) {
          const RECT row{box.left, y, box.right, y + 1};
          FillSolidRect(dc, &row, c.windowBackground);
        }
      }
      if (item.selected) {
        p.Outline(box, S(5), c.accent, S(2));
      } else if (hot) {
        p.Outline(box, S(5), SettingsBlend(c.ink, c.windowBackground, 60));
      }
      p.Text(item.text, RECT{l, t + S(78), r, b}, p.Small(), p.TextOf(item),
             DT_NOPREFIX | DT_SINGLELINE | DT_CENTER);
      break;
    }
    case LayoutOption:
      PaintLayoutOption(p, item, hot);
      break;
    case RowLink:
      PaintRowLink(p, item, hot);
      break;
    case IconButton: {
      // An icon button without a command does nothing when clicked, so it shows no hover fill.
      if (hot && !item.command.empty()) {
        RECT inner = rc;
        InflateRect(&inner, -S(4), -S(4));
        p.Round(inner, S(4), c.hoverFill);
      }
      const bool glyph = !item.text.empty() && IsPrivateUseGlyph(item.text.substr(0, 1));
      p.Text(item.text, rc, glyph ? p.IconFont() : p.Body(),
             item.enabled ? c.textColor : c.dimText, kCentred);
      break;
    }
    case Badge:
      FillPill(dc, &rc, SettingsBlend(c.ink, c.windowBackground, 25));
      p.Text(item.text, rc, p.Small(), c.secondaryText, kCentred);
      break;
    case Glyph:
      // Here value is the font size in unscaled pixels; 0 or less selects the default of 14.
      p.Text(item.text, rc, item.value >= 1 ? p.IconFont(item.value) : p.IconFont(),
             !item.enabled ? c.dimText : item.selected ? c.accent : c.secondaryText, kCentred);
      break;
    case Icon:
      p.GlyphBox(item.text, rc, S(20), p.TextOf(item));
      break;
    case ColorSwatches:
      PaintColorSwatches(p, item, hot);
      break;
    case AccountCard:
      PaintAccountCard(p, item, hot);
      break;
    case Avatar:
    case AccountName:
    case AppIcon:
    case ProfileCard:
      PaintAccountItem(p, item, hot);
      break;
    case EntityRow:
      PaintEntityRow(p, item, hot);
      break;
    case SpacesPanel:
    case SpaceRow:
    case DragHandle:
    case ProfileChip:
    case ToolbarButton:
    case Hairline:
    case Panel:
    case PanelText:
    case PickerTab:
    case PickerSearch:
    case PickerCell:
    case UrlRulesCard:
      PaintSpacesItem(p, item, hot);
      break;
    default:
      // The rendered profile card waits for the account page.
      break;
  }
}

// Draws three forms: value 1 is a boxed field without search glyph or caret, checked is the rail's
// boxed field with the glyph at the right, and the rest have no box and the glyph at the left.
// Editing is recognised by the item's address, so the argument has to be the element of items_
// itself; a copy would never show a caret.
void IxoSettingsWindow::PaintTextField(PaintScope& p, const Item& item, bool hot) {
  const SettingsLook& c = p.look;
  const RECT& rc = item.rect;
  const int l = rc.left, t = rc.top, r = rc.right, b = rc.bottom;
  const auto S = [&p](int n) { return p.S(n); };
  if (item.value == 1) {
    p.Round(rc, S(4), hot ? SettingsBlend(c.ink, c.surface, 6) : c.surface);
    p.Outline(rc, S(4), c.controlBorder);
    p.Text(item.text, RECT{l + S(12), t, r - S(12), b}, p.Body(), p.TextOf(item), kLine);
    return;
  }
  // Being edited: the focused field without a command in an active window.
  const bool editing = item.command.empty() && active_ && focusedItem_ >= 0 &&
                       focusedItem_ < static_cast<int>(items_.size()) &&
                       &items_[focusedItem_] == &item;
  RECT magnifier{}, text{};
  if (item.checked) {
    p.Round(rc, S(8), c.surface);
    p.Outline(rc, S(8), c.cardBorder);
    // In the rail the accent line also stays while the field holds text, so an active filter
    // remains visible after the focus has gone.
    if (editing || !item.text.empty()) p.Round(RECT{l + S(8), b - S(2), r - S(8), b}, 1, c.accent);
    magnifier = RECT{r - S(34), t, r - S(10), b};
    text = RECT{l + S(12), t, r - S(38), b};
  } else {
    if (editing) p.Round(RECT{l + S(8), b - S(2), r - S(8), b}, 1, c.accent);
    magnifier = RECT{l + S(12), t, l + S(28), b};
    text = RECT{l + S(36), t, r - S(12), b};
  }
  p.Text(std::wstring(1, static_cast<wchar_t>(0xE721)), magnifier, p.IconFont(), c.secondaryText,
         kCentred);
  // No ellipsis here: the caret is placed by the measured width of the full text, which would not
  // match a shortened one.
  constexpr UINT kField = DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER;
  if (!item.text.empty()) {
    p.Text(item.text, text, p.Body(), p.TextOf(item), kField);
  } else {
    // An item can bring its own placeholder in detail; the shortcut search text is the fallback.
    const std::wstring placeholder =
        !item.detail.empty() ? item.detail
                             : std::wstring(I18nString("settings.shortcuts.searchField.placeholder"));
    p.Text(placeholder, text, p.Body(), c.dimText, kField);
  }
  if (editing) {
    // Measuring uses the font selected in the device context, so the font the text was drawn with
    // has to be selected first.
    SelectObject(p.dc, p.Body());
    // Stays zero for an empty text, which places the caret one unit after the start, in front of
    // the placeholder.
    RECT measure{0, 0, 0, 0};
    if (!item.text.empty()) {
      IxoDrawText(p.dc, item.text.c_str(), static_cast<int>(item.text.size()), &measure,
                  DT_CALCRECT | kField);
    }
    const int cy = (t + b) / 2;
    // Text wider than the field holds the caret at the field's right edge instead of letting it
    // run out.
    const int x = std::min(static_cast<int>(text.left + (measure.right - measure.left) + S(1)),
                           static_cast<int>(text.right));
    const RECT caret{x, cy - S(8), x + std::max(1, S(1)), cy + S(8)};
    FillSolidRect(p.dc, &caret, p.TextOf(item));
  }
}

// Draws a small model of a window layout chosen by item.arg, then a border, a radio button and the
// label. It reaches from the top of the rect to 28 units below the 110 unit box, so the row needs
// 138 units.
void IxoSettingsWindow::PaintLayoutOption(PaintScope& p, const Item& item, bool hot) {
  const SettingsLook& c = p.look;
  const RECT& rc = item.rect;
  const int l = rc.left, t = rc.top, r = rc.right;
  const auto S = [&p](int n) { return p.S(n); };
  const RECT box{l, t, r, t + S(110)};
  p.Round(box, S(6), c.windowBackground);
  {
    // The clip is narrowed to the box for the model only. RestoreDC brings back the page clip;
    // without it the radio button and label below the box would be cut off, and so would the items
    // that follow.
    const int saved = SaveDC(p.dc);
    IntersectClipRect(p.dc, box.left, box.top, box.right, box.bottom);
    const int P = S(8), G = S(3);
    const int L = l + P, U = t + P, R = r - P, D = box.bottom - P;
    // Left edge of the page area in the forms with a side column: the column is 34 units wide,
    // followed by one gap.
    const int x2 = L + S(34) + G;
    const COLORREF Q = SettingsBlend(c.ink, c.windowBackground, 20);
    auto bars = [&](int top) {
      // The middle bar has the lighter surface fill, so that it reads as the current entry among
      // its neighbours.
      const COLORREF fills[3] = {Q, c.surface, Q};
      for (int i = 0; i < 3; ++i) {
        // Each bar is 6 units high with a gap of 3, so at 96 dpi the tops lie at 0, 9 and 18 from
        // the given top.
        const int y = top + i * (S(6) + G);
        p.Round(RECT{L, y, L + S(34), y + S(6)}, S(2), fills[i]);
      }
    };
    if (item.arg == "comfortable") {
      // Stacked from the top at 96 dpi: two tabs at 0 to 9, a bar at 12 to 22, and the page from
      // 25 down to the padding. The offsets add one gap for each row already placed.
      p.Round(RECT{L, U, L + S(26), U + S(9)}, S(2), c.surface);
      p.Round(RECT{L + S(26) + G, U, L + 2 * S(26) + G, U + S(9)}, S(2), c.railSelectedFill);
      p.Round(RECT{L, U + S(9) + G, R, U + S(19) + G}, S(2), c.surface);
      const RECT page{L, U + S(19) + 2 * G, R, D};
      p.Round(page, S(2), c.surface);
      const RECT edge{page.left, page.top, page.right, page.top + S(1)};
      FillSolidRect(p.dc, &edge, Q);
    } else if (item.arg == "performance") {
      const RECT head{L, U, L + S(34), U + S(8)};
      p.Round(head, S(2), c.surface);
      p.Outline(head, S(2), Q);
      // The bars begin below the header block: 8 for its height, 2 more and a gap of 3.
      bars(U + S(8) + S(2) + G);
      p.Round(RECT{x2, U, R, D}, S(4), c.surface);
      p.Round(RECT{R - S(18), U, R - S(2), U + S(3)}, S(1), Q);
    } else {
      // Any other arg, an empty one included, gets this form with the side column and a separate
      // bar on top.
      bars(U);
      p.Round(RECT{x2, U, R, U + S(10)}, S(2), c.surface);
      p.Round(RECT{x2, U + S(10) + G, R, D}, S(4), c.surface);
    }
    RestoreDC(p.dc, saved);
  }
  // Drawn after the clip is restored, so the border lies over the model.
  if (item.selected) {
    p.Outline(box, S(6), c.accent, S(2));
  } else {
    p.Outline(box, S(6), SettingsBlend(c.ink, c.windowBackground, hot ? 60 : 41));
  }
  // Centre line of the radio button and label, 18 units below the box.
  const int py = box.bottom + S(18);
  const RECT radio{l, py - S(8), l + S(16), py + S(8)};
  if (item.selected) {
    FillEllipse(p.dc, &radio, 0xFFFFFF);
    StrokeEllipse(p.dc, &radio, c.accent, S(5));
  } else {
    FillEllipse(p.dc, &radio, c.surface);
    StrokeEllipse(p.dc, &radio, SettingsBlend(c.ink, c.windowBackground, hot ? 90 : 41), 1);
  }
  p.Text(item.text, RECT{l + S(24), py - S(10), r, py + S(10)}, p.Body(), p.TextOf(item), kLine);
}

// Lays the row out from the left with a running x: leading glyph, icon, label, badge. The detail
// is aligned to the right edge on its own. Value 1 is the form with a leading glyph and a trailing
// arrow, and only that form turns solid accent when selected.
void IxoSettingsWindow::PaintRowLink(PaintScope& p, const Item& item, bool hot) {
  const SettingsLook& c = p.look;
  const RECT& rc = item.rect;
  const int l = rc.left, t = rc.top, r = rc.right, b = rc.bottom;
  const int cy = (t + b) / 2;
  const auto S = [&p](int n) { return p.S(n); };
  const bool accentStyle = item.selected && item.value == 1;
  if (item.selected) {
    p.Round(rc, S(4), accentStyle ? c.accent : SettingsBlend(c.accent, c.surface, 38));
  } else if (hot) {
    p.Round(rc, S(4), c.hoverFill);
  }
  const COLORREF F = accentStyle ? 0xFFFFFF : p.TextOf(item);
  const COLORREF F2 = accentStyle ? 0xFFFFFF : c.secondaryText;
  // Each optional part moves x past itself, so the label closes up when a part is absent.
  int x = l + S(10);
  if (item.value == 1) {
    p.Text(std::wstring(1, static_cast<wchar_t>(0xE700)), RECT{l + S(8), t, l + S(22), b},
           p.IconFont(), F2, DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
    x = l + S(30);
  }
  if (!item.icon.empty()) {
    DrawItemIcon(p, RECT{x, cy - S(9), x + S(18), cy + S(9)}, item.icon, S(13), F);
    x += S(26);
  }
  // Reserves space at the right for the detail, and 54 units more when a badge follows the label.
  const RECT label{x, t, item.checked ? r - S(130) : r - S(76), b};
  p.Text(item.text, label, p.Body(), F, kLine);
  if (item.checked) {
    SelectObject(p.dc, p.Body());
    const int width = SingleLineTextWidth(p.dc, item.text);
    // The badge follows the visible end of the label. If the label is cut, its width counts only
    // up to label.right, so the badge starts at r - 122 at the latest and ends at r - 70.
    const int left = x + std::min(width, static_cast<int>(label.right - label.left)) + S(8);
    const RECT badge{left, cy - S(9), left + S(52), cy + S(9)};
    FillPill(p.dc, &badge, accentStyle ? SettingsBlend(c.accent, 0xFFFFFF, 204)
                                       : SettingsBlend(c.ink, c.windowBackground, 38));
    p.Text(I18nString("settings.defaultBadge"), badge, p.Small(), F2, kCentred);
  }
  if (!item.detail.empty()) {
    // With value 1 the detail ends 20 units before the edge, which leaves room for the arrow that
    // ends at 6.
    p.Text(item.detail, RECT{l, t, item.value == 1 ? r - S(20) : r - S(8), b}, p.Small(), F2,
           DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
    if (item.value == 1) {
      p.Text(std::wstring(1, static_cast<wchar_t>(0x2195)), RECT{l, t, r - S(6), b}, p.Small(),
             F2, DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
    }
  }
}

// Tries the sources in turn and stops at the first that reports success: the glyph mask, then
// emoji drawing, then plain text in a font.
void IxoSettingsWindow::DrawItemIcon(PaintScope& p, const RECT& box, const std::wstring& icon,
                                     int size, COLORREF colour) {
  if (icon.empty()) return;
  if (DrawCroppedGlyph(p.dc, box, icon, size, colour)) return;
  // Private use characters have a meaning only in the icon font, so they skip the emoji attempt
  // and get that font below.
  const bool privateUse = IsPrivateUseGlyph(icon.substr(0, 1));
  if (!privateUse && DrawEmoji(p.dc, &box, icon, size, colour)) return;
  FontKey emoji;
  // This last fallback draws at 14 whatever size was asked for.
  emoji.sizePx = 14;
  emoji.faceName = L"Segoe UI Emoji";
  p.Text(icon, box, privateUse ? p.IconFont() : fonts().Get(emoji), colour, kCentred);
}

void IxoSettingsWindow::PaintColorSwatches(PaintScope& p, const Item& item, bool hot) {
  const SettingsLook& c = p.look;
  const RECT& rc = item.rect;
  const int r = rc.right;
  const int cy = (rc.top + rc.bottom) / 2;
  const auto S = [&p](int n) { return p.S(n); };
  // A color of -1 means that the item has none of its own; the surface stands in. The blends below
  // use this base so that they fit a coloured card too.
  const COLORREF base = item.color == -1 ? c.surface : static_cast<COLORREF>(item.color);
  if (hot) p.Round(rc, S(4), SettingsBlend(c.ink, base, c.dark ? 15 : 11));
  const RECT chevron{r - S(32), cy - S(10), r - S(12), cy + S(10)};
  p.GlyphBox(std::wstring(1, static_cast<wchar_t>(0xE76C)), chevron, S(11),
             SettingsBlend(c.ink, base, 217));
  // Placed from the chevron leftwards: at 96 dpi the chevron takes r - 32 to r - 12 and the swatch
  // r - 54 to r - 34.
  const RECT swatch{chevron.left - S(2) - S(20), cy - S(10), chevron.left - S(2), cy + S(10)};
  // Values after the third are ignored. With none, only the outline is drawn.
  const int count = std::min<int>(3, static_cast<int>(item.values.size()));
  const int w = swatch.right - swatch.left, h = swatch.bottom - swatch.top;
  if (count == 1) {
    FillEllipse(p.dc, &swatch, item.values[0]);
  } else if (count >= 2 && w > 0 && h > 0) {
    // The 0 is a filler for two colours; count is passed along so that it isn't taken for a stop.
    COLORREF stops[3] = {item.values[0], item.values[1], count > 2 ? item.values[2] : 0};
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    const double radius = std::min(w, h) / 2.0;
    for (int y = 0; y < h; ++y) {
      // One colour per row, from position 0 at the top to 1 at the bottom. A single row would
      // divide by zero, so it takes position 0.
      const COLORREF row = SampleGradient(stops, count, h == 1 ? 0.0 : double(y) / (h - 1));
      for (int x = 0; x < w; ++x) {
        const double dx = x + 0.5 - w / 2.0, dy = y + 0.5 - h / 2.0;
        // Share of the pixel inside the circle, measured from its centre, which smooths the edge.
        // With a radius of 10, a distance of 9.5 gives 1, 10 gives 0.5 and 10.5 gives 0.
        const double coverage = std::clamp(radius + 0.5 - std::sqrt(dx * dx + dy * dy), 0.0, 1.0);
        pixels[static_cast<size_t>(y) * w + x] = PremultipliedPixel(row, coverage);
      }
    }
    BlendPixels(p.dc, &swatch, pixels.data(), w, h);
  }
  StrokeEllipse(p.dc, &swatch, SettingsBlend(c.ink, base, c.dark ? 64 : 51), std::max(1, S(1)));
}

void IxoSettingsWindow::PaintAccountCard(PaintScope& p, const Item& item, bool hot) {
  const SettingsLook& c = p.look;
  const RECT& rc = item.rect;
  const auto S = [&p](int n) { return p.S(n); };
  if (item.selected) {
    p.Round(rc, S(4), c.railSelectedFill);
  } else if (hot) {
    p.Round(rc, S(4), c.hoverFill);
  }
  const RECT avatar{rc.left + S(8), rc.top + S(8), rc.left + S(52), rc.top + S(52)};
  IxoAccountAccess* account = host_ ? host_->Account() : nullptr;
  const int side = avatar.right - avatar.left;
  // Points at the vector behind the reference that Avatar returned; it isn't owned here and is
  // used at once.
  const std::vector<uint8_t>* image = account ? &account->Avatar(side) : nullptr;
  // Checks for four bytes per pixel before the buffer is read, 44 * 44 * 4 = 7744 at 96 dpi. A
  // shorter or empty picture falls back to the accent disc with a glyph.
  if (image && image->size() >= static_cast<size_t>(side) * side * 4) {
    BlendPixels(p.dc, &avatar, image->data(), side, side);
  } else {
    FillEllipse(p.dc, &avatar, c.accent);
    p.Text(std::wstring(1, static_cast<wchar_t>(0xE77B)), avatar, p.IconFont(20), 0xFFFFFF,
           kCentred);
  }
  // The name sits on this middle line and the detail hangs below it, so the pair stays centred on
  // the picture.
  const int m = (avatar.top + avatar.bottom) / 2;
  p.Text(item.text, RECT{avatar.right + S(12), m - S(19), rc.right - S(8), m}, p.Semibold(),
         c.textColor, DT_NOPREFIX | DT_SINGLELINE | DT_BOTTOM | DT_END_ELLIPSIS);
  p.Text(item.detail, RECT{avatar.right + S(12), m, rc.right - S(8), m + S(17)}, p.Small(),
         c.secondaryText, DT_NOPREFIX | DT_SINGLELINE | DT_END_ELLIPSIS);
}

void IxoSettingsWindow::PaintAccountItem(PaintScope& p, const Item& item, bool hot) {
  const SettingsLook& c = p.look;
  const RECT& rc = item.rect;
  const int l = rc.left, t = rc.top, r = rc.right, b = rc.bottom;
  const auto S = [&p](int n) { return p.S(n); };
  const int width = r - l;
  switch (item.kind) {
    case Avatar: {
      IxoAccountAccess* account = host_ ? host_->Account() : nullptr;
      // A width of zero or less asks for no picture, and the item's own glyph is drawn instead.
      const std::vector<uint8_t>* image = account && width > 0 ? &account->Avatar(width) : nullptr;
      if (image && image->size() >= static_cast<size_t>(width) * width * 4) {
        BlendPixels(p.dc, &rc, image->data(), width, width);
      } else {
        p.Text(item.text, rc, item.value >= 1 ? p.IconFont(item.value) : p.IconFont(),
               item.enabled ? c.secondaryText : c.dimText, kCentred);
      }
      // The small badge over the lower right corner appears only when the picture has a command;
      // it has to follow the picture to lie on it.
      if (!item.command.empty()) {
        const RECT badge{r - S(16), b - S(16), r, b};
        FillEllipse(p.dc, &badge, c.surface);
        StrokeEllipse(p.dc, &badge, c.cardBorder, std::max(1, S(1)));
        p.Text(std::wstring(1, static_cast<wchar_t>(0xE70F)), badge, p.IconFont(9),
               item.enabled ? c.secondaryText : c.dimText, kCentred);
      }
      break;
    }
    case AccountName: {
      HFONT title = Font(28, 600);
      // The name is measured in the font it is drawn with, then the body font is selected again.
      SelectObject(p.dc, title);
      const int textWidth = SingleLineTextWidth(p.dc, item.text);
      SelectObject(p.dc, p.Body());
      // The cap of width - 15 keeps room for the glyph, which takes 4 to 15 units after the name:
      // even a cut name leaves it inside the rect.
      const int right = l + std::min(textWidth, width - S(15));
      p.Text(item.text, RECT{l, t, right, b}, title, item.enabled ? c.textColor : c.dimText, kLine);
      if (!item.command.empty()) {
        p.Text(std::wstring(1, static_cast<wchar_t>(0xE70F)),
               RECT{right + S(4), t, right + S(15), b}, p.IconFont(11),
               hot ? c.textColor : c.secondaryText, kCentred);
      }
      break;
    }
    case ProfileCard:
      PaintProfileCard(p.dc, item);
      break;
    case AppIcon:
      // The width serves as both dimensions, so the icon is square whatever the height. When
      // loading yields nothing, nothing is drawn.
      if (HICON icon = AppIconOfSize(width)) {
        DrawIconEx(p.dc, l, t, icon, width, width, 0, nullptr, DI_NORMAL);
      }
      break;
    default:
      break;
  }
}

// Keeps one icon and loads again when the size changes, for example after a dpi change. A failed
// load leaves it null, so the next call tries again. The handle stays with appIcon_: callers must
// not destroy it or hold it across a call with another size.
HICON IxoSettingsWindow::AppIconOfSize(int size) {
  if (!appIcon_ || appIconSize_ != size) {
    appIcon_.reset(LoadAppIcon(size));
    appIconSize_ = size;
  }
  return appIcon_.get();
}

// Draws the Spaces page and its picker. In several cases value and total are positions or heights
// in pixels that are ready to use, so they must not be scaled again.
void IxoSettingsWindow::PaintSpacesItem(PaintScope& p, const Item& item, bool hot) {
  const SettingsLook& c = p.look;
  const RECT& rc = item.rect;
  const int l = rc.left, t = rc.top, r = rc.right, b = rc.bottom;
  const int cx = (l + r) / 2, cy = (t + b) / 2;
  const auto S = [&p](int n) { return p.S(n); };
  const COLORREF base = item.color == -1 ? c.surface : static_cast<COLORREF>(item.color);
  switch (item.kind) {
    case SpacesPanel: {
      p.Round(rc, S(4), c.surface);
      p.Outline(rc, S(4), SettingsBlend(c.ink, c.windowBackground, 26));
      const COLORREF line = SettingsBlend(c.ink, c.surface, 26);
      // Here value is the x of the vertical line and total the y of the horizontal one, both in
      // client coordinates and not relative to the panel. The horizontal line ends at the vertical
      // one, and both stay a pixel inside the border.
      const RECT down{item.value, t + 1, item.value + 1, b - 1};
      const RECT across{l + 1, item.total, item.value, item.total + 1};
      FillSolidRect(p.dc, &down, line);
      FillSolidRect(p.dc, &across, line);
      break;
    }
    case SpaceRow: {
      if (item.selected) {
        p.Round(rc, S(5), c.accent);
      } else if (hot) {
        p.Round(rc, S(5), SettingsBlend(c.ink, c.surface, c.dark ? 15 : 11));
      }
      const COLORREF ink = item.selected ? c.accentInk : c.strongText;
      if (!item.icon.empty()) {
        DrawItemIcon(p, RECT{l + S(6), cy - S(10), l + S(26), cy + S(10)}, item.icon, S(16), ink);
      }
      // value is the x where the name has to end, less a margin of 8, so it stops before whatever
      // stands to its right.
      p.Text(item.text, RECT{l + S(32), t, item.value - S(8), b}, p.Font13(), ink, kLine);
      break;
    }
    case DragHandle: {
      // The dragged Space's grip stays lit while the pointer is elsewhere.
      if (hot || (spaceDragging_ && item.arg == draggedSpaceId_)) {
        p.Round(rc, S(4), SettingsBlend(c.ink, c.surface, c.dark ? 15 : 11));
      }
      // Bar thickness, at least one pixel. At 96 dpi the three bars lie at -4, 0 and +4 from the
      // middle.
      const int k = std::max(1, S(1));
      const int left = cx - S(9) / 2;
      const int y0 = cy - k / 2;
      for (const int y : {y0 - (S(3) + k), y0, y0 + (S(3) + k)}) {
        const RECT bar{left, y, left + S(9), y + k};
        FillSolidRect(p.dc, &bar, c.strongText);
      }
      break;
    }
    case ProfileChip: {
      COLORREF fill, ink;
      if (item.checked) {
        fill = SettingsBlend(0xFFFFFF, c.accent, hot ? 64 : 38);
        ink = c.accentInk;
      } else {
        fill = SettingsBlend(c.ink, c.surface, hot ? 23 : 13);
        ink = c.strongText;
      }
      // Halfway between ink and fill, so it must follow the choice of both.
      if (!item.enabled) ink = SettingsBlend(ink, fill, 128);
      p.Round(rc, S(6), fill);
      p.Text(item.text, RECT{l + S(12), t, r - S(24), b}, p.Font13(), ink, kLine);
      // Two glyphs stacked around the middle line; their boxes overlap by 2 units to bring them
      // close together.
      p.GlyphBox(std::wstring(1, static_cast<wchar_t>(0xE70E)),
                 RECT{r - S(24), cy - S(7), r, cy + S(1)}, S(8), ink);
      p.GlyphBox(std::wstring(1, static_cast<wchar_t>(0xE70D)),
                 RECT{r - S(24), cy - S(1), r, cy + S(7)}, S(8), ink);
      break;
    }
    case ToolbarButton:
      if (hot) p.Round(rc, S(4), SettingsBlend(c.ink, c.surface, c.dark ? 20 : 13));
      p.GlyphBox(item.text, rc, S(12), SettingsBlend(c.ink, c.surface, item.enabled ? 178 : 64));
      break;
    case Hairline:
      FillSolidRect(p.dc, &rc, SettingsBlend(c.ink, base, 26));
      break;
    case Panel: {
      p.Round(rc, S(4), base);
      const int H = pickerRect_.bottom - pickerRect_.top;
      // A thumb is drawn only when part of the list is hidden. This also makes total - visible at
      // least 1 for the division below.
      if (item.visible > 0 && item.visible < item.total && H > 0) {
        // The thumb's height is the visible share of pickerRect_, at least 16 units. With a height
        // of 200 and 5 of 20 rows visible it is 50, and value 15, the last position, puts it at
        // 150, so it ends at the bottom.
        const int T = std::max(S(16), item.visible * H / item.total);
        const int y = pickerRect_.top + (H - T) * item.value / std::max(1, item.total - item.visible);
        p.Round(RECT{r - S(8), y, r - S(6), y + T}, S(1), SettingsBlend(c.ink, base, 64));
      }
      break;
    }
    // Focus is again found by address within items_. The caret is measured in the small font,
    // which has to be selected first.
    case PickerSearch: {
      const COLORREF f = SettingsBlend(c.ink, base, hot ? 20 : 13);
      FillPill(p.dc, &rc, f);
      const bool focused = active_ && focusedItem_ >= 0 &&
                           focusedItem_ < static_cast<int>(items_.size()) &&
                           &items_[focusedItem_] == &item;
      if (focused) StrokePill(p.dc, &rc, c.accent, std::max(1, S(1)));
      const COLORREF glyph = SettingsBlend(c.ink, f, 77);
      p.GlyphBox(std::wstring(1, static_cast<wchar_t>(0xE721)), RECT{l + S(6), t, l + S(26), b},
                 S(12), glyph);
      const RECT text{l + S(30), t, r - S(12), b};
      if (!item.text.empty()) {
        p.Text(item.text, text, p.Small(), c.strongText, kLine);
      } else {
        p.Text(item.detail, text, p.Small(), glyph, kLine);
      }
      if (focused) {
        SelectObject(p.dc, p.Small());
        RECT measure{0, 0, 0, 0};
        if (!item.text.empty()) {
          IxoDrawText(p.dc, item.text.c_str(), static_cast<int>(item.text.size()), &measure,
                      DT_CALCRECT | DT_NOPREFIX | DT_SINGLELINE);
        }
        const int x = std::min(static_cast<int>(text.left + (measure.right - measure.left) + S(1)),
                               static_cast<int>(text.right));
        const RECT caret{x, cy - S(7), x + std::max(1, S(1)), cy + S(7)};
        FillSolidRect(p.dc, &caret, c.strongText);
      }
      break;
    }
    case UrlRulesCard: {
      p.Round(rc, S(4), hot ? SettingsBlend(c.ink, c.surface, 8) : c.surface);
      p.Outline(rc, S(4), SettingsBlend(c.ink, c.windowBackground, 23));
      const int pad = S(16);
      p.GlyphBox(std::wstring(1, static_cast<wchar_t>(0xE71B)),
                 RECT{l + pad, cy - S(10), l + pad + S(20), cy + S(10)}, S(20), c.strongText);
      // value is the height of the wrapped description in pixels. Title, gap and description are
      // centred as one block: with cy 40 and value 32 at 96 dpi the block is 52 high, the title
      // covers 14 to 32 and the description 34 to 66.
      const int y0 = cy - (S(2) + S(18) + item.value) / 2;
      p.Text(item.text, RECT{l + S(52), y0, r - S(48), y0 + S(18)}, p.Font13(), c.strongText,
             kLine);
      const COLORREF soft = SettingsBlend(c.ink, c.surface, 158);
      p.Text(item.detail, RECT{l + S(52), y0 + S(20), r - S(48), y0 + S(20) + item.value},
             p.Small(), soft, DT_NOPREFIX | DT_WORDBREAK);
      p.GlyphBox(std::wstring(1, static_cast<wchar_t>(0xE76C)), RECT{r - S(32), t, r - S(16), b},
                 S(12), soft);
      break;
    }
    case PanelText:
      // Value 1 turns the text into a dim, centred note; otherwise it is a strong line from the
      // left.
      p.Text(item.text, rc, p.Font13(), SettingsBlend(c.ink, base, item.value == 1 ? 107 : 217),
             item.value == 1 ? kCentred : kLine);
      break;
    case PickerTab: {
      const COLORREF f = SettingsBlend(0xFFFFFF, base, c.dark ? 20 : 204);
      // An item without a command is the track behind the tabs. It fills its whole rect, so it has
      // to come before the tabs in items_.
      if (!item.command.empty()) {
        if (item.selected) {
          FillPill(p.dc, &rc, c.accent);
        } else if (hot) {
          FillPill(p.dc, &rc, SettingsBlend(c.ink, f, 13));
        }
        p.Text(item.text, rc, p.Small(), item.selected ? 0xFFFFFF : c.ink, kCentred);
      } else {
        FillPill(p.dc, &rc, f);
        StrokePill(p.dc, &rc, SettingsBlend(c.ink, base, 26), 1);
      }
      break;
    }
    case PickerCell: {
      if (item.selected) {
        RECT shadow = rc;
        // The shadow is the same shape moved down by one unit and painted first, so only its lower
        // rim shows under the cell.
        OffsetRect(&shadow, 0, std::max(1, S(1)));
        p.Round(shadow, S(5), SettingsBlend(c.dark ? 0xFFFFFF : 0x000000, base, 38));
        p.Round(rc, S(5), c.dark ? SettingsBlend(0xFFFFFF, base, 38) : 0xFFFFFF);
      } else if (hot) {
        p.Round(rc, S(5), SettingsBlend(c.ink, base, 13));
      }
      RECT box = rc;
      // Icon characters use the whole cell, other symbols a box 3 units smaller on each side. The
      // empty test comes first, and DrawItemIcon then draws nothing.
      if (item.text.empty() || !IsPrivateUseGlyph(item.text.substr(0, 1))) {
        InflateRect(&box, -S(3), -S(3));
      }
      DrawItemIcon(p, box, item.text, S(17), c.ink);
      break;
    }
    default:
      break;
  }
}

// A row with a symbol, two lines of text and a glyph at the right that changes with checked.
void IxoSettingsWindow::PaintEntityRow(PaintScope& p, const Item& item, bool hot) {
  const SettingsLook& c = p.look;
  const RECT& rc = item.rect;
  const int l = rc.left, t = rc.top, r = rc.right, b = rc.bottom;
  const int cy = (t + b) / 2;
  const auto S = [&p](int n) { return p.S(n); };
  if (hot) p.Round(rc, S(4), c.hoverFill);
  const RECT box{l + S(12), cy - S(10), l + S(32), cy + S(10)};
  // Value 1 shows a disc in the item's tint with a fixed glyph, and item.icon is not used.
  // Otherwise the tint colours the icon itself.
  if (item.value == 1) {
    FillEllipse(p.dc, &box, item.tint);
    p.Text(std::wstring(1, static_cast<wchar_t>(0xE77B)), box, p.IconFont(11), 0xFFFFFF,
           kCentred);
  } else {
    DrawItemIcon(p, box, item.icon, S(20), item.enabled ? item.tint : c.dimText);
  }
  // Right limit shared by both text lines. A badge takes 60 units before it and moves it on by 12
  // more: from r - 40 to r - 112 at 96 dpi.
  int limit = r - S(40);
  if (item.selected) {
    const RECT badge{limit - S(60), cy - S(10), limit, cy + S(10)};
    p.Round(badge, S(10), SettingsBlend(c.ink, c.windowBackground, 25));
    p.Text(I18nString("settings.defaultBadge"), badge, p.Small(), c.secondaryText, kCentred);
    limit = badge.left - S(12);
  }
  p.Text(item.text, RECT{l + S(48), cy - S(18), limit, cy}, p.Body(), p.TextOf(item),
         DT_NOPREFIX | DT_SINGLELINE | DT_BOTTOM | DT_END_ELLIPSIS);
  p.Text(item.detail, RECT{l + S(48), cy + S(2), limit, cy + S(18)}, p.Small(), c.secondaryText,
         DT_NOPREFIX | DT_SINGLELINE | DT_TOP | DT_END_ELLIPSIS);
  p.Text(std::wstring(1, static_cast<wchar_t>(item.checked ? 0xE70D : 0xE76C)),
         RECT{r - S(36), t, r - S(12), b}, p.IconFont(12), c.secondaryText, kCentred);
}

}  // namespace ixo_client
