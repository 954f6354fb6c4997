// How the create-Space form paints itself and its name field: tones blended
// from the palette, the parts with their hover looks, the picker grid with its
// scroll thumb, and the name field on hosted, opaque and translucent surfaces.
#include "ixo_create_space_panel.h"

#include "ixo_glyphs.h"
#include "ixo_hit_rect_automation.h"
#include "ixo_i18n.h"
#include "ixo_overlay_color.h"
#include "ixo_shapes.h"
#include "ixo_spaces_strip_host.h"
#include "ixo_text_conversion.h"
#include "ixo_text_draw.h"
#include "ixo_text_util.h"
#include "ixo_window_effects.h"

#include <algorithm>

namespace ixo_client {
namespace {

// Draws the form in one pass and keeps the hit rects in step with it. Paint sends PaintContent
// either to an offscreen canvas or straight to the window's DC; PaintContent computes the
// geometry, fills from back to front and lets PaintPickerGrid draw the cells and the scroll thumb.
// The same pass clears and refills the hit rects, so they match the last painted layout. The name
// field is a child window with its own paint, PaintNameField, and blends in because it shares its
// fill tone with the box painted beneath it.
COLORREF Blend(COLORREF a, COLORREF b, int weight) {
  return static_cast<COLORREF>(BlendRgb(a, b, weight));
}

// When FillPill reports failure, a round rect with half the height as its radius gives the same
// shape: a bar 24 high gets radius 12.
void Pill(HDC dc, const RECT& r, COLORREF colour) {
  if (!FillPill(dc, &r, colour)) FillRoundRect(dc, &r, (r.bottom - r.top) / 2, colour);
}

// The rectangle comes by value, so a draw call that adjusts it leaves the caller's geometry alone.
// DT_NOPREFIX keeps an ampersand in a profile name from turning into an underline. Font and
// background mode are whatever the caller has set.
void Text(HDC dc, const std::wstring& text, RECT r, COLORREF colour, UINT format) {
  SetTextColor(dc, colour);
  IxoDrawText(dc, text.c_str(), static_cast<int>(text.size()), &r, format | DT_NOPREFIX);
}

// DT_VCENTER has an effect only together with DT_SINGLELINE, so the two travel as a pair.
constexpr UINT kLine = DT_SINGLELINE | DT_VCENTER;

}  // namespace

COLORREF IxoCreateSpacePanel::BaseColor() {
  return host_ ? host_->BackgroundColor() : palette().background;
}

// Must stay the same blend as fieldFill in PaintContent: the edit control sits on the painted name
// box, and a different tone would show as a rectangle inside it.
COLORREF IxoCreateSpacePanel::FieldFill() {
  const COLORREF w = palette().dark ? 0xFFFFFF : 0x000000;
  return Blend(w, BaseColor(), 10);
}

void IxoCreateSpacePanel::Paint(HDC dc, const RECT& dirty) {
  RECT client{};
  GetClientRect(Hwnd(), &client);
  if (KeepsPaintAlpha() && client.right > 0 && client.bottom > 0) {
    // The canvas is kept between paints and rebuilt when the client size changes.
    if (panelCanvas_.width != client.right || panelCanvas_.height != client.bottom) {
      ReleaseDibCanvas(&panelCanvas_);
      CreateDibCanvas(&panelCanvas_, client.right, client.bottom);
    }
    // If the canvas could not be made, control falls through to the direct painting below, so the
    // form still appears.
    if (panelCanvas_.dc && panelCanvas_.pixels) {
      PaintContent(panelCanvas_.dc);
      ComposeOverlay(&panelCanvas_, palette(), Hwnd());
      BitBlt(dc, 0, 0, client.right, client.bottom, panelCanvas_.dc, 0, 0, SRCCOPY);
      // Drawn after the copy, which covers the whole client area and would wipe out an edge drawn
      // earlier.
      if (host_) host_->FrameEdge(dc, client);
      return;
    }
  }
  (void)dirty;
  PaintContent(dc);
  if (host_) host_->FrameEdge(dc, client);
}

void IxoCreateSpacePanel::PaintContent(HDC dc) {
  if (!shell_) return;
  const IxoPalette& p = palette();
  const COLORREF bg = BaseColor();
  const COLORREF w = p.dark ? 0xFFFFFF : 0x000000;
  const COLORREF fieldFill = Blend(w, bg, 10);
  const COLORREF raisedFill = Blend(w, bg, 15);
  const COLORREF pressedFill = Blend(w, bg, 25);
  const COLORREF secondaryText = Blend(w, bg, 128);
  const COLORREF cancelText = Blend(w, bg, 200);
  const COLORREF labelText = Blend(w, bg, 217);
  const COLORREF text = p.text;

  RECT client{};
  GetClientRect(Hwnd(), &client);
  COLORREF outer = 0;
  int32_t radius = 0;
  // With a card style the outer colour fills the whole client first, so it is what shows in the
  // corners outside the rounded card.
  if (host_ && host_->CardStyle(&outer, &radius)) {
    FillSolidRect(dc, &client, outer);
    FillRoundRect(dc, &client, radius, bg);
  } else {
    FillSolidRect(dc, &client, host_ ? bg : p.background);
  }

  Geometry g;
  ComputeGeometry(&g);
  // Has to come before PaintPickerGrid, which adds its cells in the middle of this pass; clearing
  // later would lose them.
  ClearHitRects();
  SetBkMode(dc, TRANSPARENT);
  // The DC's own font is kept and put back at the end, so no font from the cache stays selected in
  // the DC.
  HGDIOBJ oldFont = SelectObject(dc, fonts().Get(FontKey{18, 500}));
  auto font = [&](int size, int weight, const wchar_t* face = L"Segoe UI") {
    SelectObject(dc, fonts().Get(FontKey{size, weight, face}));
  };

  Text(dc, I18nString("sidebar.createSpace.title"), g.title, text, kLine | DT_CENTER);
  font(14, FW_NORMAL);
  Text(dc, I18nString("sidebar.createSpace.subtitle"), g.subtitle, secondaryText,
       DT_CENTER | DT_WORDBREAK);

  FillRoundRect(dc, &g.nameBox, Scale(8), fieldFill);
  FillRoundRect(dc, &g.profileRow, Scale(8), fieldFill);
  font(13, FW_NORMAL);
  Text(dc, I18nString("sidebar.createSpace.profilePicker.label"),
       RECT{g.profileRow.left + Scale(8), g.profileRow.top, g.profileChip.left - Scale(8),
            g.profileRow.bottom},
       text, kLine);
  Pill(dc, g.profileChip, hover_part() == kPartProfileChip ? pressedFill : raisedFill);
  font(11, FW_NORMAL);
  // The label stops 21 units short of the chip's right edge: 8 of margin, 9 for the arrow and 4 of
  // gap. The arrow's own box then runs from 17 to 8 units before that edge.
  Text(dc, SelectedProfileLabel(),
       RECT{g.profileChip.left + Scale(12), g.profileChip.top,
            g.profileChip.right - Scale(8 + 9 + 4), g.profileChip.bottom},
       text, kLine | DT_END_ELLIPSIS);
  Text(dc, L"\u2195",
       RECT{g.profileChip.right - Scale(8 + 9), g.profileChip.top,
            g.profileChip.right - Scale(8), g.profileChip.bottom},
       secondaryText, kLine | DT_CENTER);

  FillRoundRect(dc, &g.pickerBox, Scale(8), fieldFill);
  FillRoundRect(dc, &g.tabStrip, Scale(6), raisedFill);
  RECT active = picker_tab() == 1 ? g.emojiTab : g.iconTab;
  InflateRect(&active, -Scale(2), -Scale(2));
  FillRoundRect(dc, &active, Scale(5), p.raised);
  font(13, FW_NORMAL);
  Text(dc, I18nString("common.iconPicker.iconTabTitle"), g.iconTab,
       picker_tab() == 0 ? text : secondaryText, kLine | DT_CENTER);
  Text(dc, I18nString("common.iconPicker.emojiTabTitle"), g.emojiTab,
       picker_tab() == 1 ? text : secondaryText, kLine | DT_CENTER);

  PaintPickerGrid(dc, g, text);

  FillRoundRect(dc, &g.colorRow, Scale(8),
                hover_part() == kPartColorRow || theme_editor_open() ? raisedFill : fieldFill);
  // Uses the size 13 font selected before the grid was painted, so PaintPickerGrid has to leave
  // the DC's font as it found it.
  Text(dc, I18nString("sidebar.createSpace.colorPicker.label"),
       RECT{g.colorRow.left + Scale(8), g.colorRow.top, g.colorRow.right - Scale(6 + 21 + 8),
            g.colorRow.bottom},
       labelText, kLine);
  font(11, 500, IconFontFace());
  Text(dc, L"\uE76C",
       RECT{g.colorRow.right - Scale(6 + 21), g.colorRow.top, g.colorRow.right - Scale(6),
            g.colorRow.bottom},
       labelText, kLine | DT_CENTER);

  IxoAppearanceSource* appearanceSource = shell_->AppearanceSource();
  const int appearance = appearanceSource ? appearanceSource->AppearanceChoice() : 0;
  IxoPalette chosen;
  // The button wears the accent the chosen theme would give. A custom theme supplies its own
  // values, while a catalogue theme is built with the form's saturation.
  if (has_custom_theme()) {
    MakeSpacePalette(&chosen, FindTheme(theme_id()), appearance, customTheme_);
  } else {
    MakePalette(&chosen, FindTheme(theme_id()), appearance, saturation_);
  }
  COLORREF accent = chosen.accent;
  if (hover_part() == kPartCreate) {
    // Hover darkens each channel to about 88 percent: 255 * 57840 / 65536 gives 225, and 100 gives
    // 88.
    accent = RGB(GetRValue(accent) * 57840 / 65536, GetGValue(accent) * 57840 / 65536,
                 GetBValue(accent) * 57840 / 65536);
  }
  Pill(dc, g.createButton, accent);
  font(13, 500);
  Text(dc, I18nString("sidebar.createSpace.createButton"), g.createButton, 0xF7F7F7,
       kLine | DT_CENTER);
  Text(dc, I18nString("sidebar.createSpace.cancelButton"), g.cancel,
       hover_part() == kPartCancel ? text : cancelText, kLine | DT_CENTER);
  SelectObject(dc, oldFont);

  // What a screen reader and the automation snapshot see of the painted parts.
  AddHitRect(g.profileChip, kPartProfileChip, SelectedProfileLabel(), kRoleButton, false,
             true, false);
  AddHitRect(g.iconTab, kPartIconTab, I18nString("common.iconPicker.iconTabTitle"),
             kRoleTabItem, picker_tab() == 0, true, false);
  AddHitRect(g.emojiTab, kPartEmojiTab, I18nString("common.iconPicker.emojiTabTitle"),
             kRoleTabItem, picker_tab() == 1, true, false);
  AddHitRect(g.colorRow, kPartColorRow, I18nString("sidebar.createSpace.colorPicker.label"),
             kRoleButton, false, true, false);
  AddHitRect(g.createButton, kPartCreate, I18nString("sidebar.createSpace.createButton"),
             kRoleButton, false, true, false);
  AddHitRect(g.cancel, kPartCancel, I18nString("sidebar.createSpace.cancelButton"),
             kRoleButton, false, true, false);
}

// Cells run row by row at a fixed step, shifted up by the scroll offset; the clip trims rows that
// are partly in view. Geometry must supply at least one column, since the index is divided by that
// count.
void IxoCreateSpacePanel::PaintPickerGrid(HDC dc, const Geometry& g, COLORREF text) {
  const IxoPalette& p = palette();
  const COLORREF bg = p.background;
  const COLORREF w = p.dark ? 0xFFFFFF : 0x000000;
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, g.gridArea.left, g.gridArea.top, g.gridArea.right, g.gridArea.bottom);
  const auto& items = picker_tab() == 1 ? EmojiPickerItems() : IconPickerItems();
  const int cell = Scale(26);
  for (int i = 0; i < static_cast<int>(items.size()); ++i) {
    // With 7 columns, item 16 lands in column 2 of row 2. Unscaled, a row is 26 + 4 = 30 high, so
    // its y is the area's top + 8 + 60 less the scroll offset.
    const int x = g.gridArea.left + (i % g.gridColumns) * g.gridStep;
    const int y = g.gridArea.top + Scale(8) + (i / g.gridColumns) * (cell + Scale(4)) -
                  grid_scroll();
    const RECT r{x, y, x + cell, y + cell};
    if (r.bottom < g.gridArea.top) continue;
    // Rows only go downwards, so the first cell below the area ends the loop, while one above it
    // is just skipped.
    if (r.top > g.gridArea.bottom) break;
    const bool selected = items[i].value == icon();
    // The code packs part and index: item 37 becomes 40037, clear of the plain part codes 1 to 7.
    // Cells out of view get no hit rect.
    AddHitRect(r, kPartGrid * 10000 + i, Utf8ToWide(items[i].value), kRoleListItem, selected,
               true, false);
    const bool hovered = hover_part() == kPartGrid && hoverIndex_ == i;
    if (selected || hovered) {
      FillRoundRect(dc, &r, Scale(10), Blend(w, bg, selected ? 25 : 15));
    }
    RECT inner = r;
    InflateRect(&inner, -Scale(3), -Scale(3));
    const std::wstring& label = items[i].label;
    // Three ways to draw a cell, each tried when the one before fails: a glyph mask, Direct2D
    // text, then GDI text. Private use characters skip Direct2D and go to the icon font, as an
    // emoji font has no agreed shapes for them.
    if (DrawGlyphMask(dc, inner, label, Scale(20), text)) continue;
    const bool privateUse = IsPrivateUseGlyph(label);
    if (!privateUse && DrawTextRunD2D(dc, &inner, label, Scale(14), text)) continue;
    HGDIOBJ old = SelectObject(
        dc, fonts().Get(FontKey{14, FW_NORMAL, privateUse ? IconFontFace() : L"Segoe UI Emoji"}));
    Text(dc, label, inner, text, kLine | DT_CENTER);
    SelectObject(dc, old);
  }
  // Lifts the clip before the thumb is drawn, because the thumb is placed from the picker box's
  // right edge and not from the grid area.
  RestoreDC(dc, saved);

  const int visible = g.gridArea.bottom - g.gridArea.top;
  const int content = g.gridContentHeight;
  // The test also keeps both divisions below from dividing by zero. For 180 visible of 600, the
  // thumb is 180 * 180 / 600 = 54 long; at the full scroll of 420 its top is 126 down, so it ends
  // exactly at 180. Very long content still leaves a thumb of 16 units to see.
  if (content > visible && visible > 0) {
    const int length = std::max<int>(
        Scale(16), static_cast<int>(static_cast<int64_t>(visible) * visible / content));
    const int top = g.gridArea.top + (visible - length) * grid_scroll() / (content - visible);
    const RECT thumb{g.pickerBox.right - Scale(3) - Scale(3), top, g.pickerBox.right - Scale(3),
                     top + length};
    Pill(dc, thumb, Blend(w, bg, 77));
  }
}

// Returns 0 once the field has been painted and 1 when nothing was drawn.
LRESULT IxoCreateSpacePanel::PaintNameField(bool hosted) {
  HWND field = nameField_;
  const COLORREF fill = FieldFill();
  if (hosted) {
    return PaintEditWithPlaceholder(field, nameFieldPrevProc_, fill, &nameFieldCanvas_, nullptr,
                                    0)
               ? 0
               : 1;
  }
  RECT client{};
  GetClientRect(field, &client);
  if (client.right <= 0 || client.bottom <= 0) return 1;
  if (!nameFieldCanvas_) nameFieldCanvas_ = new DibCanvas();
  if (nameFieldCanvas_->width != client.right || nameFieldCanvas_->height != client.bottom) {
    ReleaseDibCanvas(nameFieldCanvas_);
    CreateDibCanvas(nameFieldCanvas_, client.right, client.bottom);
  }
  // The failure exits come before BeginPaint, which would validate the update region; the field
  // therefore still counts as unpainted when 1 is returned.
  if (!nameFieldCanvas_->dc || !nameFieldCanvas_->pixels) return 1;
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(field, &ps);
  FillSolidRect(nameFieldCanvas_->dc, &client, fill);
  // The edit control draws its text into the canvas through its previous window procedure, which
  // bypasses the panel's subclass. ComposeOverlay must follow, as it works on the finished pixels.
  CallWindowProcW(nameFieldPrevProc_, field, WM_PRINTCLIENT,
                  reinterpret_cast<WPARAM>(nameFieldCanvas_->dc), PRF_CLIENT | PRF_ERASEBKGND);
  ComposeOverlay(nameFieldCanvas_, palette(), field);
  BitBlt(dc, 0, 0, client.right, client.bottom, nameFieldCanvas_->dc, 0, 0, SRCCOPY);
  EndPaint(field, &ps);
  return 0;
}

}  // namespace ixo_client
