// The feedback form's layout and painting: a fixed column of sections above
// a footer, scrolled when the work area is too short, in the light and the
// dark look; the owner-drawn controls and the attachment tiles.
#include "ixo_feedback_window.h"

#include <algorithm>

#include "ixo_feedback_media.h"
#include "ixo_frame_style.h"
#include "ixo_i18n.h"
#include "ixo_shapes.h"
#include "ixo_text_conversion.h"
#include "ixo_text_draw.h"

namespace ixo_client {

namespace {

// In logical pixels. The sections run from 24 to 536, which leaves a margin of 24 on both sides; a
// change here means changing the many literal 536 values too.
constexpr int kClientWidth = 560;

// The colour roles of the form, from the frame style.
struct Colours {
  bool dark;
  COLORREF background, text, body, secondary, muted, surface, border, divider, accent, input, error;
};

// The values are matched to the fields by position, and the names differ on the two sides: the
// style's ink becomes text, its text becomes body, card becomes surface and face becomes input. A
// new field must go in at the same place in both lists.
Colours ColoursOf(const IxoFrameStyle& s) {
  return {s.dark,     s.background, s.ink,    s.text,    s.textSecondary, s.textTertiary,
          s.card,     s.border,     s.divider, s.accent, s.face,          s.error};
}

COLORREF SuccessFill(bool dark) { return dark ? RGB(0x39, 0x3D, 0x1B) : RGB(0xDF, 0xF6, 0xDD); }
COLORREF SuccessCheck(bool dark) { return dark ? RGB(0x6C, 0xCB, 0x5F) : RGB(0x0F, 0x7B, 0x0F); }
COLORREF ErrorCircle(bool dark) { return dark ? RGB(0xFF, 0x99, 0xA4) : RGB(0xC4, 0x2B, 0x1C); }
COLORREF ErrorFill(bool dark) { return dark ? RGB(0x44, 0x27, 0x26) : RGB(0xFD, 0xE7, 0xE9); }
COLORREF OnAccent(bool dark) { return dark ? RGB(0x0B, 0x1A, 0x22) : RGB(0xFF, 0xFF, 0xFF); }

// DT_NOPREFIX makes an ampersand, as in a file name, appear as itself rather than underline the
// next letter.
void Text(HDC dc, const std::wstring& text, RECT rect, HFONT font, COLORREF colour, UINT format) {
  DrawTextInFont(dc, text, rect, font, colour, format | DT_NOPREFIX);
}

constexpr UINT kOneLine = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS;

// The system hides focus marks until the keyboard is used for navigation; the owner-drawn controls
// ask for that state to behave like standard ones.
bool FocusCuesShown(HWND control) {
  return (SendMessageW(control, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS) == 0;
}

}  // namespace

// Turns logical form coordinates into client pixels. Only the vertical values take in the caption
// and the scroll position: at 96 dpi and scrolled by 30, a top of 100 lands 70 below the caption.
RECT IxoFeedbackWindow::Row(int left, int top, int right, int bottom) const {
  return RECT{Scale(left), MapY(top), Scale(right), MapY(bottom)};
}

// A control that does not exist is skipped. The z-order is left alone, as the tab order depends on
// it.
void IxoFeedbackWindow::PlaceChild(int id, const RECT& rect, bool show) {
  HWND child = Control(id);
  if (!child) return;
  SetWindowPos(child, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
               (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW) | SWP_NOACTIVATE | SWP_NOZORDER);
}

// Can be called again after a change of resolution: the old fonts are deleted first. Controls that
// were given an old handle need WM_SETFONT with the new one.
void IxoFeedbackWindow::CreateFonts() {
  for (HFONT* font : {&body_font_, &heading_font_, &strong_font_, &small_font_, &tiny_font_}) {
    if (*font) DeleteObject(*font);
    *font = nullptr;
  }
  body_font_ = CreateDpiFont(dpi(), 14, 400);
  heading_font_ = CreateDpiFont(dpi(), 20, 600);
  strong_font_ = CreateDpiFont(dpi(), 14, 600);
  small_font_ = CreateDpiFont(dpi(), 12, 400);
  tiny_font_ = CreateDpiFont(dpi(), 11, 400);
}

// The handles are set to null as well, so a second call does nothing.
void IxoFeedbackWindow::ReleaseGdi() {
  for (HFONT* font : {&body_font_, &heading_font_, &strong_font_, &small_font_, &tiny_font_}) {
    if (*font) DeleteObject(*font);
    *font = nullptr;
  }
  for (HBRUSH* brush : {&background_brush_, &surface_brush_, &input_brush_, &static_brush_}) {
    if (*brush) DeleteObject(*brush);
    *brush = nullptr;
  }
}

void IxoFeedbackWindow::OnFrameStyleChanged() {
  for (HBRUSH* brush : {&background_brush_, &surface_brush_, &input_brush_, &static_brush_}) {
    if (*brush) DeleteObject(*brush);
  }
  const Colours c = ColoursOf(frame_style());
  background_brush_ = CreateSolidBrush(c.background);
  surface_brush_ = CreateSolidBrush(c.surface);
  input_brush_ = CreateSolidBrush(c.input);
  // The same blend as the background colour that EditColours sets for static text and that
  // PaintFieldBox uses for a disabled field. If the three differ, patches show around the text.
  static_brush_ = CreateSolidBrush(BlendColor(c.surface, c.background, 128));
  MakePalette(&menu_palette_, BuiltinThemes().front(), c.dark ? 2 : 1, 10);
  for (int id : {kDescription, kPage}) {
    if (HWND edit = Control(id)) ApplyControlTheme(edit, c.dark);
  }
  // The style can be set before the window exists.
  if (Hwnd()) Invalidate();
}

// Gives the height in logical pixels, while the text is measured in device pixels with the real
// font. The width must match the text column of PaintCallout: at 96 dpi and a reserve of 112 it is
// 536 - 112 - 24 - 42 = 358.
int IxoFeedbackWindow::MeasureCalloutHeight(const std::wstring& text, int reserve) {
  const int width = Scale(536) - Scale(reserve) - Scale(24) - Scale(42);
  HDC dc = GetDC(Hwnd());
  int height = 0;
  if (dc) {
    HGDIOBJ old = SelectObject(dc, body_font_);
    RECT measure{0, 0, std::max(width, 1), 0};
    IxoDrawText(dc, text.c_str(), static_cast<int>(text.size()), &measure,
                DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
    height = measure.bottom - measure.top;
    SelectObject(dc, old);
    ReleaseDC(Hwnd(), dc);
  }
  // Rounds up, so the last line is not cut. At 144 dpi a text 50 pixels high gives (4800 + 143) /
  // 144 = 34; the 44 adds the 32 above the message, title included, and 12 below it.
  return (height * 96 + dpi() - 1) / dpi() + 44;
}

// Flows the translated notice into lines, with the two links as real buttons between the words.
// The words go to notice_runs for PaintForm. `y` is logical and moves on by 16 for each line,
// whereas the rectangles are in client pixels and already scrolled.
void IxoFeedbackWindow::LayoutPrivacyNotice(HDC dc, int* y) {
  struct Token {
    std::wstring text;
    int link = 0;  // 0 words, else the button id
  };
  std::vector<Token> tokens;
  const std::wstring notice = I18nString("feedback.form.privacyNotice2");
  std::wstring word;
  // Splits the text into words and links. "See {0} now" becomes "See ", the privacy link, a single
  // space and "now".
  for (size_t i = 0; i < notice.size(); ++i) {
    const wchar_t ch = notice[i];
    if (ch == L'{') {
      if (!word.empty()) tokens.push_back({word, 0});
      word.clear();
      // An opening brace without a closing one ends the split, and the text after it is dropped.
      const size_t close = notice.find(L'}', i);
      if (close == std::wstring::npos) break;
      const std::wstring inner = notice.substr(i + 1, close - i - 1);
      // Any placeholder other than {0} becomes the terms link.
      const int id = inner == L"0" ? kPrivacyLink : kTermsLink;
      tokens.push_back({I18nString(id == kPrivacyLink ? "feedback.form.privacyPolicyLink"
                                                      : "feedback.form.termsOfServiceLink"),
                        id});
      i = close;
      continue;
    }
    // A word ends where a letter follows a space, so the space belongs to the word before it and
    // its width makes the gap.
    if (ch != L' ' && !word.empty() && word.back() == L' ') {
      tokens.push_back({word, 0});
      word.clear();
    }
    word += ch;
  }
  if (!word.empty() && (tokens.empty() || notice.find(L'{') == std::wstring::npos ||
                        notice.rfind(L'}') != std::wstring::npos)) {
    tokens.push_back({word, 0});
  }
  // Widths are measured with the font selected here. PaintForm and OnDrawItem draw words and links
  // in the same font; another one there would break the spacing.
  HGDIOBJ old = SelectObject(dc, small_font_);
  const int top = MapY(*y);
  int x = Scale(24);
  int line = 0;
  for (const Token& token : tokens) {
    const int width = SingleLineTextWidth(dc, token.text);
    std::wstring trimmed = token.text;
    while (!trimmed.empty() && trimmed.back() == L' ') trimmed.pop_back();
    // Measured without the trailing space, so a word may end exactly at the right margin with its
    // space reaching beyond.
    const int fit = SingleLineTextWidth(dc, trimmed);
    // The first test keeps a token wider than the whole line on the line where it starts, instead
    // of leaving an empty line above it.
    if (x > Scale(24) && x + fit > Scale(536)) {
      ++line;
      x = Scale(24);
    }
    const RECT rect{x, top + line * Scale(16), x + width, top + line * Scale(16) + Scale(16)};
    if (token.link) {
      PlaceChild(token.link, rect, !sent_);
    } else {
      geometry_.notice_runs.emplace_back(token.text, rect);
    }
    x += width;
  }
  SelectObject(dc, old);
  geometry_.privacy = RECT{Scale(24), top, Scale(536), top + (line + 1) * Scale(16)};
  *y += 16 * (line + 1);
}

// Computes the rectangles anew, places the child controls, fits the window to the content and
// repaints. It has to run after any change that affects heights or visibility: account, error
// text, attachments, diagnostics, drag, scroll position or the sent state. The painting code
// relies on geometry_ and measures no sections itself.
void IxoFeedbackWindow::Layout() {
  HWND hwnd = Hwnd();
  if (!hwnd) return;
  // Starts from empty rectangles, so sections that are absent this time leave nothing behind and
  // notice_runs does not grow from call to call.
  geometry_ = FeedbackFormGeometry{};
  const bool form = !sent_;
  // Height of the view shown after sending, in logical pixels; the form replaces it with its own
  // sum below.
  int content = 204;
  // The add tile takes a place as long as another file fits. Three attachments make four tiles and
  // (4 + 3) / 4 = 1 row; four make five tiles and 2 rows; five fill the limit, so the add tile
  // goes and there are still 2 rows.
  const int tiles_shown = static_cast<int>(attachments_.size()) +
                          (attachments_.size() < kFeedbackMaxAttachments ? 1 : 0);
  const int rows = std::max(1, (tiles_shown + 3) / 4);
  if (form) {
    int callout = 0;
    if (!account_available_) {
      callout = std::max(MeasureCalloutHeight(I18nString("feedback.form.signIn.message"), 112), 64);
      // The button is 28 high and centred in the callout: with the minimum height of 64 it runs
      // from 30 to 58.
      geometry_.sign_in_callout = Row(24, 12, 536, 12 + callout);
      PlaceChild(kSignIn, Row(436, 12 + (callout - 28) / 2, 524, 12 + (callout - 28) / 2 + 28), true);
    }
    const int a = account_available_ ? 12 : 12 + callout + 16;
    geometry_.heading = Row(24, a, 536, a + 28);
    // h is the lower edge of the heading block, and the description and page sections hang from
    // it. The account line adds 24 to it.
    int h = a + 28;
    if (account_available_) {
      geometry_.sending_as = Row(24, a + 32, 536, a + 52);
      h = a + 52;
    }
    geometry_.description_label = Row(24, h + 20, 536, h + 40);
    geometry_.description_box = Row(24, h + 46, 536, h + 190);
    // The edit control sits inside its painted box, which leaves room for the rounded frame and
    // the focus bar of PaintFieldBox.
    PlaceChild(kDescription, Row(35, h + 52, 534, h + 186), true);
    geometry_.help = Row(24, h + 196, 536, h + 212);
    geometry_.page_label = Row(24, h + 232, 536, h + 252);
    geometry_.page_box = Row(24, h + 258, 536, h + 290);
    PlaceChild(kPage, Row(60, h + 264, 502, h + 284), true);
    PlaceChild(kClearPage, Row(508, h + 262, 532, h + 286), true);
    // d moves down by the height of the error callout and 12 more, so the sections below it shift
    // when a message appears or goes.
    int d = h + 310;
    if (!attachment_error_.empty()) {
      const int e = MeasureCalloutHeight(attachment_error_, 44);
      geometry_.error_callout = Row(24, d, 536, d + e);
      PlaceChild(kDismiss, Row(500, d + 8, 528, d + 36), true);
      d += e + 12;
    }
    geometry_.attachments_label = Row(24, d, 536, d + 20);
    const int grid_top = d + 26;
    // A row is 96 high, 88 for the tile and 8 for the gap, and the last row has no gap: for one
    // row the grid runs from d + 26 to d + 114.
    geometry_.grid = Row(24, grid_top, 536, d + 18 + 96 * rows);
    // Goes one step past the last attachment to place the add tile, unless the limit is reached
    // first.
    for (size_t i = 0; i <= attachments_.size() && i < kFeedbackMaxAttachments + 0u; ++i) {
      const int column = static_cast<int>(i) % 4;
      const int row = static_cast<int>(i) / 4;
      // Slots are 122 wide at steps of 130, so the fourth one ends at 146 + 390 = 536, the right
      // margin.
      const RECT slot = Row(24 + 130 * column, grid_top + 96 * row, 146 + 130 * column,
                            grid_top + 96 * row + 88);
      if (i < attachments_.size()) {
        if (HWND tile = attachments_[i].tile) {
          SetWindowPos(tile, nullptr, slot.left, slot.top, slot.right - slot.left,
                       slot.bottom - slot.top,
                       (drag_over_ ? SWP_HIDEWINDOW : SWP_SHOWWINDOW) | SWP_NOACTIVATE |
                           SWP_NOZORDER);
        }
      } else {
        PlaceChild(kAddTile, slot, !drag_over_);
      }
    }
    // With a full list the loop never reaches the add tile, so it is hidden here.
    if (attachments_.size() >= kFeedbackMaxAttachments) PlaceChild(kAddTile, RECT{}, false);
    const int k = d + 96 * rows + 38;
    // Closed, only the header of 60 shows. Open, 60 for the header and 20 of spacing are joined by
    // 24 for each row: three rows give 152.
    const int l = diagnostics_expanded_ ? 80 + 24 * static_cast<int>(diagnostic_rows_.size()) : 60;
    geometry_.diagnostics = Row(24, k, 536, k + l);
    PlaceChild(kDiagnostics, Row(24, k, 536, k + 60), true);
    int y = k + l + 16;
    // The notice needs a device context to measure its words; without one it takes no height.
    if (HDC dc = GetDC(hwnd)) {
      LayoutPrivacyNotice(dc, &y);
      ReleaseDC(hwnd, dc);
    }
    content = y + 16;
  }
  geometry_.content_height = content;

  SIZE size{};
  // The 64 is the footer, which is not part of the content height.
  frame().WindowSizeForClient(&size, kClientWidth, content + 64);
  RECT work{};
  InsetWorkArea(&work);
  // What does not fit the work area is cut from the window and becomes the scroll range, in device
  // pixels.
  const int overflow = std::max(0, static_cast<int>(size.cy - (work.bottom - work.top)));
  size.cy -= overflow;
  // Happens when the content has shrunk while scrolled down. The rectangles above already contain
  // the old position, so they are computed again; the overflow does not depend on scroll_, so the
  // second pass gets by this test.
  if (scroll_ > overflow) {
    scroll_ = overflow;
    Layout();
    return;
  }
  max_scroll_ = overflow;

  // After sending, the form's controls are hidden and just the cancel button stays, as the one
  // control of that view.
  if (!form) {
    for (int id : {kSignIn, kDescription, kPage, kClearPage, kDismiss, kDiagnostics, kPrivacyLink,
                   kTermsLink, kAddTile, kSend}) {
      PlaceChild(id, RECT{}, false);
    }
    for (FeedbackAttachment& a : attachments_) ShowWindow(a.tile, SW_HIDE);
  } else {
    // The sections above place these two only when they are wanted, so the other case has to hide
    // them.
    if (account_available_) PlaceChild(kSignIn, RECT{}, false);
    if (attachment_error_.empty()) PlaceChild(kDismiss, RECT{}, false);
  }

  // scroll_ is left out on purpose: the footer stays put while the content moves behind it.
  const int footer_top = CaptionHeight() + Scale(content) - overflow;
  geometry_.footer = RECT{0, footer_top, Scale(kClientWidth), footer_top + Scale(64)};
  geometry_.progress =
      RECT{Scale(24), footer_top + Scale(30), Scale(88), footer_top + Scale(33)};
  const RECT send{Scale(288), footer_top + Scale(16), Scale(408), footer_top + Scale(48)};
  const RECT cancel{Scale(416), footer_top + Scale(16), Scale(536), footer_top + Scale(48)};
  if (form) PlaceChild(kSend, send, true);
  PlaceChild(kCancel, cancel, true);

  // Needs the new max_scroll_ and footer, and the children in their final places.
  ClipChildrenToContent();
  if (form) UpdateDescriptionScrollBar();

  RECT window{};
  GetWindowRect(hwnd, &window);
  // The window is resized only when its size really differs. It keeps its corner, so a taller
  // window could pass the edge of the work area and is moved back in.
  if (window.right - window.left != size.cx || window.bottom - window.top != size.cy) {
    SetWindowPos(hwnd, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
    ClampToWorkArea();
  }
  ClearHitRects();
  Invalidate();
  // Reaches the child windows too, since the owner-drawn ones show state such as hover, focus or
  // colours that may have changed without a move.
  RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

// Child windows paint themselves and are not held by the clipping in Paint, so a control scrolled
// partly under the caption or the footer is cut with a window region.
void IxoFeedbackWindow::ClipChildrenToContent() {
  // Nothing to do while nothing scrolls, except for one more pass after scrolling has ended, which
  // takes the old regions off.
  if (max_scroll_ <= 0 && !children_clipped_) return;
  RECT client{};
  GetClientRect(Hwnd(), &client);
  const RECT area{0, CaptionHeight(), client.right, geometry_.footer.top};
  for (const auto& [id, child] : controls_) {
    if (id == kSend || id == kCancel) continue;
    RECT rect{};
    GetWindowRect(child, &rect);
    MapWindowPoints(nullptr, Hwnd(), reinterpret_cast<POINT*>(&rect), 2);
    RECT inside{};
    const bool whole = IntersectRect(&inside, &rect, &area) && EqualRect(&inside, &rect);
    if (max_scroll_ >= 1 && !whole) {
      // A region counts from the child's own corner. A child from 100 to 140 with the footer at
      // 120 keeps 0 to 20; one wholly outside gets an empty region and does not show.
      OffsetRect(&inside, -rect.left, -rect.top);
      HRGN region = CreateRectRgnIndirect(&inside);
      // The system owns the region from here on, so it is not deleted.
      SetWindowRgn(child, region, TRUE);
    } else {
      SetWindowRgn(child, nullptr, TRUE);
    }
  }
  children_clipped_ = max_scroll_ > 0;
}

void IxoFeedbackWindow::UpdateDescriptionScrollBar() {
  // The help line also carries the character counter, which changes with the text.
  InvalidateRect(geometry_.help);
  HWND edit = Control(kDescription);
  if (!edit) return;
  int line_height = 0;
  if (HDC dc = GetDC(edit)) {
    HGDIOBJ old = SelectObject(dc, body_font_);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    line_height = metrics.tmHeight;
    SelectObject(dc, old);
    ReleaseDC(edit, dc);
  }
  RECT format{};
  SendMessageW(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
  const int lines = static_cast<int>(SendMessageW(edit, EM_GETLINECOUNT, 0, 0));
  // The bar shows only when the lines do not fit: with lines of 19 pixels in a rectangle of 134,
  // seven take 133 and fit, the eighth brings the bar. Without a measured line height it stays
  // hidden.
  ShowScrollBar(edit, SB_VERT,
                line_height >= 1 && lines * line_height > format.bottom - format.top);
}

void IxoFeedbackWindow::OnMouseWheel(int delta, POINT) {
  if (max_scroll_ <= 0) return;
  // One notch of 120 moves 48 logical pixels. Turning towards the user gives a negative delta, so
  // -120 * 48 / -120 = 48 moves down the form.
  const int next = std::clamp(scroll_ + delta * Scale(48) / -120, 0, max_scroll_);
  if (next == scroll_) return;
  scroll_ = next;
  Layout();
}

// Scrolls just far enough to show the control with a margin of 12. The footer buttons are left out
// because they do not scroll.
void IxoFeedbackWindow::ScrollIntoView(HWND control) {
  if (max_scroll_ <= 0 || !control || control == Control(kSend) || control == Control(kCancel)) {
    return;
  }
  RECT rect{};
  // The two edit controls are smaller than their painted boxes, so the whole box is brought into
  // view, frame included.
  if (control == Control(kDescription)) {
    rect = geometry_.description_box;
  } else if (control == Control(kPage)) {
    rect = geometry_.page_box;
  } else {
    GetWindowRect(control, &rect);
    MapWindowPoints(nullptr, Hwnd(), reinterpret_cast<POINT*>(&rect), 2);
  }
  const int m = Scale(12);
  const int top = CaptionHeight() + m;
  const int bottom = geometry_.footer.top - m;
  // For a control below the view, the smaller of the two distances counts. In a view from 44 to
  // 500, a control from 480 to 560 moves by 60; one from 300 to 900 moves by 256 rather than 400,
  // so its top is not pushed out.
  int by = 0;
  if (rect.top < top) {
    by = rect.top - top;
  } else if (rect.bottom > bottom) {
    by = std::min(rect.top - top, rect.bottom - bottom);
  }
  const int next = std::clamp(scroll_ + by, 0, max_scroll_);
  if (next == scroll_) return;
  scroll_ = next;
  Layout();
}

// The text background and the returned brush must have the same colour, or the text stands in a
// visible strip. Windows sends the static colour request for disabled and read-only edits. The
// brushes stay the form's property.
LRESULT IxoFeedbackWindow::EditColours(HDC dc, HWND control, bool is_static) {
  const Colours c = ColoursOf(frame_style());
  if (is_static) {
    SetTextColor(dc, c.muted);
    SetBkColor(dc, BlendColor(c.surface, c.background, 128));
    return reinterpret_cast<LRESULT>(static_brush_);
  }
  const bool focused = GetFocus() == control;
  SetTextColor(dc, c.body);
  SetBkColor(dc, focused ? c.surface : c.input);
  return reinterpret_cast<LRESULT>(focused ? surface_brush_ : input_brush_);
}

// --- Painting ------------------------------------------------------------------------

void IxoFeedbackWindow::Paint(HDC dc, const RECT&) {
  RECT client{};
  GetClientRect(Hwnd(), &client);
  FillRect(dc, &client, background_brush_);
  PaintCaption(dc, I18nString("feedback.window.title"));
  const int saved = SaveDC(dc);
  // Keeps scrolled sections off the caption and the footer. RestoreDC has to lift the clip again
  // before PaintFooter, and as it also brings back the former background mode, that is set once
  // more.
  IntersectClipRect(dc, 0, CaptionHeight(), client.right, geometry_.footer.top);
  SetBkMode(dc, TRANSPARENT);
  if (sent_) {
    PaintSentView(dc);
  } else {
    PaintForm(dc);
  }
  RestoreDC(dc, saved);
  SetBkMode(dc, TRANSPARENT);
  PaintFooter(dc);
  if (max_scroll_ >= 1) {
    const Colours c = ColoursOf(frame_style());
    // The thumb takes the share of the track that the view takes of the content. With a view of
    // 600 and a range of 200 it is 360000 / 800 = 450 high; scrolled by 100 it stands 150 * 100 /
    // 200 = 75 below the caption. It does not get smaller than 24 logical pixels.
    const int v = geometry_.footer.top - CaptionHeight();
    const int t = std::max(v * v / std::max(1, v + max_scroll_), Scale(24));
    const int top = CaptionHeight() + (v - t) * scroll_ / max_scroll_;
    const RECT thumb{client.right - Scale(6), top + Scale(2), client.right - Scale(3),
                     top + t - Scale(2)};
    FillPill(dc, &thumb, BlendColor(c.text, c.background, 110));
  }
}

// Uses fixed places below the caption without the scroll position. The message ends at 184, inside
// the height of 204 that Layout reserves for this view.
void IxoFeedbackWindow::PaintSentView(HDC dc) {
  const Colours c = ColoursOf(frame_style());
  const int top = CaptionHeight();
  const int mid = Scale(kClientWidth) / 2;
  const RECT circle{mid - Scale(24), top + Scale(36), mid + Scale(24), top + Scale(84)};
  FillRoundRect(dc, &circle, Scale(24), SuccessFill(c.dark));
  DrawGlyph(dc, &circle, L"\uE73E", Scale(24), SuccessCheck(c.dark));
  Text(dc, I18nString("feedback.form.sent.title"),
       RECT{Scale(24), top + Scale(96), Scale(536), top + Scale(124)}, heading_font_, c.text,
       DT_CENTER | kOneLine);
  Text(dc, I18nString("feedback.form.sent.message"),
       RECT{Scale(48), top + Scale(132), Scale(512), top + Scale(184)}, body_font_, c.secondary,
       DT_CENTER | DT_WORDBREAK);
}

// `reserve` is the space kept free at the right for a button. It is in device pixels here but
// logical in MeasureCalloutHeight, so the calls pass Scale(112) against 112 and Scale(44) against
// 44. If they drift apart, the message wraps differently from how it was measured.
void IxoFeedbackWindow::PaintCallout(HDC dc, const RECT& r, bool error, const std::wstring& title,
                                     const std::wstring& message, int reserve) {
  const Colours c = ColoursOf(frame_style());
  FillRoundRect(dc, &r, Scale(4), error ? ErrorFill(c.dark) : c.surface);
  StrokeRoundRect(dc, &r, Scale(4), c.border, 1);
  const RECT circle{r.left + Scale(14), r.top + Scale(14), r.left + Scale(30), r.top + Scale(30)};
  FillRoundRect(dc, &circle, Scale(8), error ? ErrorCircle(c.dark) : c.accent);
  if (error) {
    DrawGlyph(dc, &circle, L"\uE711", Scale(8), ErrorFill(c.dark));
  } else {
    Text(dc, L"i", circle, strong_font_, OnAccent(c.dark), DT_CENTER | DT_SINGLELINE | DT_VCENTER);
  }
  Text(dc, title, RECT{r.left + Scale(42), r.top + Scale(12), r.right - reserve, r.top + Scale(32)},
       strong_font_, c.body, kOneLine);
  Text(dc, message, RECT{r.left + Scale(42), r.top + Scale(32), r.right - reserve, r.bottom},
       body_font_, c.body, DT_WORDBREAK);
}

void IxoFeedbackWindow::PaintLabelRow(HDC dc, const RECT& r, const std::wstring& label,
                                      bool optional, const std::wstring& aside) {
  const Colours c = ColoursOf(frame_style());
  Text(dc, label, r, body_font_, c.body, kOneLine);
  if (optional) {
    // The width is taken with the font selected in the context, which must be the label's for the
    // "optional" note to follow it closely.
    HGDIOBJ old = SelectObject(dc, body_font_);
    const int width = SingleLineTextWidth(dc, label);
    SelectObject(dc, old);
    RECT rest = r;
    rest.left += width + Scale(6);
    Text(dc, I18nString("feedback.form.optional"), rest, body_font_, c.muted, kOneLine);
  }
  if (!aside.empty()) Text(dc, aside, r, small_font_, c.muted, DT_RIGHT | kOneLine);
}

// Paints the frame around an edit control. The fill has to equal what EditColours returns for the
// same state, focused, enabled or disabled, so that box and control look like one field.
void IxoFeedbackWindow::PaintFieldBox(HDC dc, const RECT& box, HWND edit) {
  const Colours c = ColoursOf(frame_style());
  const bool focused = GetFocus() == edit;
  const bool enabled = IsWindowEnabled(edit) != 0;
  COLORREF fill = c.input;
  COLORREF outline = BlendColor(c.text, c.background, enabled ? 41 : 23);
  if (focused) {
    fill = c.surface;
  } else if (!enabled) {
    fill = BlendColor(c.surface, c.background, 128);
  }
  FillRoundRect(dc, &box, Scale(4), fill);
  StrokeRoundRect(dc, &box, Scale(4), outline, 1);
  if (focused) {
    const RECT bar{box.left + 1, box.bottom - Scale(2), box.right - 1, box.bottom - 1};
    FillRoundRect(dc, &bar, Scale(1), c.accent);
  } else if (enabled) {
    const RECT line{box.left + Scale(4), box.bottom - 1, box.right - Scale(4), box.bottom};
    FillSolidRect(dc, &line, BlendColor(c.text, c.background, 107));
  }
}

// Draws what is not a child control, using the rectangles from Layout. The conditions for the
// account line and the two callouts must stay the same as there, or text lands in empty
// rectangles.
void IxoFeedbackWindow::PaintForm(HDC dc) {
  const Colours c = ColoursOf(frame_style());
  const FeedbackFormGeometry& g = geometry_;
  if (!account_available_) {
    PaintCallout(dc, g.sign_in_callout, false, I18nString("feedback.form.signIn.title"),
                 I18nString("feedback.form.signIn.message"), Scale(112));
  }
  Text(dc, I18nString("feedback.form.heading"), g.heading, heading_font_, c.text, kOneLine);
  if (account_available_) {
    const RECT circle{g.sending_as.left, (g.sending_as.top + g.sending_as.bottom) / 2 - Scale(10),
                      g.sending_as.left + Scale(20),
                      (g.sending_as.top + g.sending_as.bottom) / 2 + Scale(10)};
    FillRoundRect(dc, &circle, Scale(10), c.accent);
    // The first character, a surrogate pair whole, never a lone UTF-8 byte.
    const std::wstring wide_identity = Utf8ToWide(identity_);
    std::wstring initial = L"?";
    if (!wide_identity.empty()) {
      const bool pair = wide_identity.size() > 1 && IS_HIGH_SURROGATE(wide_identity[0]) &&
                        IS_LOW_SURROGATE(wide_identity[1]);
      initial = wide_identity.substr(0, pair ? 2 : 1);
    }
    // Works in place on one character or a pair; the string is never empty here, as "?" stands in
    // for a missing identity.
    CharUpperBuffW(initial.data(), static_cast<DWORD>(initial.size()));
    Text(dc, initial, circle, tiny_font_, OnAccent(c.dark), DT_CENTER | DT_SINGLELINE | DT_VCENTER);
    RECT line = g.sending_as;
    line.left += Scale(28);
    Text(dc, I18nFormat("feedback.form.sendingAs", {Utf8ToWide(identity_)}), line, small_font_,
         c.secondary, kOneLine);
  }
  PaintLabelRow(dc, g.description_label, I18nString("feedback.form.description.label"), false,
                L"");
  PaintFieldBox(dc, g.description_box, Control(kDescription));
  Text(dc, I18nString("feedback.form.description.help"), g.help, small_font_, c.muted, kOneLine);
  const int length = GetWindowTextLengthW(Control(kDescription));
  // The counter stays away until the text has 3000 characters and changes to the error colour at
  // 4096. It shares the line with the help text, at the right.
  if (length >= 3000) {
    Text(dc, I18nFormatInteger(length) + L" / " + I18nFormatInteger(4096), g.help, small_font_,
         length >= 4096 ? c.error : c.body, DT_RIGHT | kOneLine);
  }
  PaintLabelRow(dc, g.page_label, I18nString("feedback.form.page.label"), true,
                I18nString("feedback.form.page.aside"));
  PaintFieldBox(dc, g.page_box, Control(kPage));
  const RECT globe{g.page_box.left + Scale(10), g.page_box.top, g.page_box.left + Scale(26),
                   g.page_box.bottom};
  DrawGlyph(dc, &globe, L"\uE774", Scale(16),
            IsWindowEnabled(Control(kPage)) ? c.secondary : c.muted);
  if (!attachment_error_.empty()) {
    PaintCallout(dc, g.error_callout, true, I18nString("feedback.form.attachmentFailure.heading"),
                 attachment_error_, Scale(44));
  }
  PaintLabelRow(dc, g.attachments_label, I18nString("feedback.form.attachments.label"), true,
                I18nString("feedback.form.attachments.aside"));
  // Fills the grid area whose tiles Layout has hidden for the time of the drag.
  if (drag_over_) PaintDropZone(dc);
  // Paints the open panel. Its top 60 belongs to the diagnostics button, a child window that draws
  // itself in PaintDiagnosticsHeader; here come the divider and the rows below it.
  if (diagnostics_expanded_) {
    const RECT& box = g.diagnostics;
    FillRoundRect(dc, &box, Scale(4), c.surface);
    StrokeRoundRect(dc, &box, Scale(4), c.border, 1);
    const RECT divider{box.left + 1, box.top + Scale(60), box.right - 1, box.top + Scale(60) + 1};
    FillSolidRect(dc, &divider, c.divider);
    // Must agree with the height in Layout: at 96 dpi the rows start at 60 + 1 + 8 = 69 and n rows
    // end at 69 + 24n, which leaves 11 above the lower edge at 80 + 24n.
    int y = divider.bottom + Scale(8);
    for (const auto& [label, value] : diagnostic_rows_) {
      const int label_left = box.left + Scale(52);
      Text(dc, label, RECT{label_left, y, label_left + Scale(140) - Scale(8), y + Scale(24)},
           small_font_, c.secondary, kOneLine);
      Text(dc, value, RECT{label_left + Scale(140), y, box.right - Scale(16), y + Scale(24)},
           small_font_, c.body, kOneLine);
      y += Scale(24);
    }
  }
  // Only the plain words; the links between them are buttons and come through OnDrawItem.
  for (const auto& [text, rect] : g.notice_runs) {
    Text(dc, text, rect, small_font_, c.secondary, DT_SINGLELINE);
  }
}

void IxoFeedbackWindow::PaintDropZone(HDC dc) {
  const Colours c = ColoursOf(frame_style());
  RECT zone = geometry_.grid;
  zone.bottom = std::max<LONG>(zone.bottom, zone.top + Scale(88));
  FillRoundRect(dc, &zone, Scale(4), BlendColor(c.accent, c.background, 26));
  StrokeDashedRoundRect(dc, &zone, Scale(4), c.accent, Scale(2), Scale(6), Scale(4));
  const std::wstring text = I18nPlural("feedback.form.attachments.drop", drag_count_);
  HGDIOBJ old = SelectObject(dc, body_font_);
  const int width = SingleLineTextWidth(dc, text);
  SelectObject(dc, old);
  // Centres the symbol of 20, a gap of 10 and the text as one group. At 96 dpi, in a zone from 24
  // to 536 with a text 200 wide, it starts at (560 - 200 - 30) / 2 = 165.
  const int glyph_left = (zone.left + zone.right - width - Scale(30)) / 2;
  const RECT glyph{glyph_left, zone.top, glyph_left + Scale(20), zone.bottom};
  DrawGlyph(dc, &glyph, L"\uE898", Scale(20), c.body);
  Text(dc, text, RECT{glyph_left + Scale(30), zone.top, zone.right, zone.bottom}, body_font_,
       c.body, DT_SINGLELINE | DT_VCENTER);
}

void IxoFeedbackWindow::PaintFooter(HDC dc) {
  const Colours c = ColoursOf(frame_style());
  const RECT& f = geometry_.footer;
  FillRect(dc, &f, surface_brush_);
  const RECT divider{f.left, f.top, f.right, f.top + 1};
  FillSolidRect(dc, &divider, c.divider);
  if (!submitting_) return;
  const RECT& track = geometry_.progress;
  FillPill(dc, &track, BlendColor(c.text, c.surface, 23));
  const int w = track.right - track.left;
  // A piece of two fifths of the track runs through it from left to right. At 96 dpi the track is
  // 64 and the piece 25, so at 50 percent d is 89 * 50 / 100 = 44 and the bar covers 19 to 44 of
  // the track. At 0 and 100 percent it is empty, so the jump back to the start is not seen.
  const int segment = w * 2 / 5;
  const int d = (w + segment) * animation_percent_ / 100;
  const RECT bar{std::max<LONG>(track.left, track.left + d - segment), track.top,
                 std::min<LONG>(track.right, track.left + d), track.bottom};
  if (bar.right > bar.left) FillPill(dc, &bar, c.accent);
  Text(dc, I18nString("feedback.form.collecting"),
       RECT{track.right + Scale(10), f.top, f.right, f.bottom}, small_font_, c.secondary,
       kOneLine);
}

// --- Owner-drawn controls --------------------------------------------------------------

bool IxoFeedbackWindow::OnDrawItem(const DRAWITEMSTRUCT* item) {
  const int id = static_cast<int>(item->CtlID);
  switch (id) {
    case kDiagnostics:
      PaintDiagnosticsHeader(item);
      return true;
    case kClearPage:
    case kDismiss:
      PaintIconButton(item);
      return true;
    case kAddTile:
      PaintAddTile(item);
      return true;
    default:
      break;
  }
  // Looks the tile up by window and not by id. A tile window that is not recorded in attachments_
  // counts as handled but draws nothing.
  if (id >= kFirstTile) {
    const int index = TileIndex(item->hwndItem);
    if (index >= 0) PaintAttachmentTile(item, index);
    return true;
  }
  // The links use the small font because LayoutPrivacyNotice sized their buttons with it.
  HFONT font = (id == kPrivacyLink || id == kTermsLink) ? small_font_ : body_font_;
  return DrawOwnerButton(item, frame_style(), font);
}

void IxoFeedbackWindow::PaintDiagnosticsHeader(const DRAWITEMSTRUCT* item) {
  const Colours c = ColoursOf(frame_style());
  HDC dc = item->hDC;
  const RECT r = item->rcItem;
  // The button is a rectangle, so the corners outside the rounded box need the form's background.
  FillRect(dc, &r, background_brush_);
  RECT box = r;
  // In the open state the box is drawn past the button's lower edge. Its bottom corners and border
  // fall outside the button and are cut off, so the header runs straight into the panel painted
  // below by PaintForm.
  if (diagnostics_expanded_) box.bottom += 2 * Scale(4) + 2;
  const bool pressed = (item->itemState & ODS_SELECTED) != 0;
  const bool hovered = hovered_ == item->hwndItem;
  const COLORREF fill = pressed   ? BlendColor(c.text, c.surface, 15)
                        : hovered ? BlendColor(c.text, c.surface, 8)
                                  : c.surface;
  FillRoundRect(dc, &box, Scale(4), fill);
  StrokeRoundRect(dc, &box, Scale(4), c.border, 1);
  SetBkMode(dc, TRANSPARENT);
  const RECT glyph{r.left + Scale(16), r.top, r.left + Scale(36), r.top + Scale(60)};
  DrawGlyph(dc, &glyph, L"\uE9D9", Scale(20), c.body);
  Text(dc, I18nString("feedback.form.diagnostics.title"),
       RECT{r.left + Scale(52), r.top + Scale(10), r.right - Scale(52), r.top + Scale(30)},
       body_font_, c.body, kOneLine);
  Text(dc, I18nString("feedback.form.diagnostics.subtitle"),
       RECT{r.left + Scale(52), r.top + Scale(30), r.right - Scale(52), r.top + Scale(48)},
       small_font_, c.secondary, kOneLine);
  const RECT chevron{r.right - Scale(44), r.top, r.right - Scale(12), r.top + Scale(60)};
  DrawGlyph(dc, &chevron, diagnostics_expanded_ ? L"\uE70E" : L"\uE70D", Scale(12), c.body);
  if ((item->itemState & ODS_FOCUS) && FocusCuesShown(item->hwndItem)) {
    StrokeRoundRect(dc, &r, Scale(4), c.body, Scale(2));
  }
}

void IxoFeedbackWindow::PaintIconButton(const DRAWITEMSTRUCT* item) {
  const Colours c = ColoursOf(frame_style());
  HDC dc = item->hDC;
  const RECT r = item->rcItem;
  // The button has to fill its square with the colour of whatever lies behind it: the error
  // callout for dismiss, the page field for clear. The latter changes with the field's focus, so a
  // focus change there has to repaint this button as well.
  const COLORREF base = item->CtlID == static_cast<UINT>(kDismiss) ? ErrorFill(c.dark)
                        : GetFocus() == Control(kPage)             ? c.surface
                                                                    : c.input;
  FillSolidRect(dc, &r, base);
  const bool pressed = (item->itemState & ODS_SELECTED) != 0;
  const bool hovered = hovered_ == item->hwndItem;
  if (hovered || pressed) {
    FillRoundRect(dc, &r, Scale(4), BlendColor(c.text, base, pressed ? 23 : 11));
  }
  DrawGlyph(dc, &r, L"\uE711", Scale(10), c.secondary);
}

void IxoFeedbackWindow::PaintAddTile(const DRAWITEMSTRUCT* item) {
  const Colours c = ColoursOf(frame_style());
  HDC dc = item->hDC;
  const RECT r = item->rcItem;
  FillRect(dc, &r, background_brush_);
  const bool enabled = (item->itemState & ODS_DISABLED) == 0;
  const bool pressed = (item->itemState & ODS_SELECTED) != 0;
  const bool hovered = hovered_ == item->hwndItem;
  // A disabled tile gives no reaction to the pointer; its text also turns to the muted colour
  // below.
  if (enabled && (hovered || pressed)) {
    FillRoundRect(dc, &r, Scale(4), BlendColor(c.text, c.background, pressed ? 23 : 11));
  }
  StrokeDashedRoundRect(dc, &r, Scale(4), BlendColor(c.text, c.background, 41), 1, Scale(4),
                        Scale(3));
  SetBkMode(dc, TRANSPARENT);
  const int mid = (r.top + r.bottom) / 2;
  const COLORREF ink = enabled ? c.body : c.muted;
  const RECT glyph{r.left, mid - Scale(30), r.right, mid - Scale(10)};
  DrawGlyph(dc, &glyph, L"\uE710", Scale(16), ink);
  Text(dc, I18nString("feedback.form.attachments.add"),
       RECT{r.left, mid - Scale(8), r.right, mid + Scale(10)}, small_font_, ink,
       DT_CENTER | kOneLine);
  Text(dc, I18nString("feedback.form.attachments.addHint"),
       RECT{r.left + Scale(4), mid + Scale(10), r.right - Scale(4), mid + Scale(26)}, tiny_font_,
       c.muted, DT_CENTER | kOneLine);
  if ((item->itemState & ODS_FOCUS) && FocusCuesShown(item->hwndItem)) {
    StrokeRoundRect(dc, &r, Scale(4), c.body, Scale(2));
  }
}

void IxoFeedbackWindow::PaintAttachmentTile(const DRAWITEMSTRUCT* item, int index) {
  const Colours c = ColoursOf(frame_style());
  FeedbackAttachment& a = attachments_[index];
  HDC dc = item->hDC;
  const RECT r = item->rcItem;
  FillRect(dc, &r, background_brush_);
  FillRoundRect(dc, &r, Scale(4), c.surface);
  // The lowest 34 logical pixels are kept for the name and the size, and one pixel at the other
  // sides for the outline.
  RECT preview{r.left + 1, r.top + 1, r.right - 1, r.bottom - Scale(34)};
  const int pw = preview.right - preview.left;
  const int ph = preview.bottom - preview.top;
  bool drawn = false;
  if (a.image && pw > 0 && ph > 0) {
    // The decoded picture is kept and made again only when the preview size changes, as with
    // another resolution. A failure is remembered for that size, so a broken image is not decoded
    // again at each repaint.
    if (pw != a.thumbnail_width || ph != a.thumbnail_height ||
        (a.thumbnail.empty() && !a.thumbnail_failed)) {
      a.thumbnail_width = pw;
      a.thumbnail_height = ph;
      a.thumbnail.clear();
      a.thumbnail_failed = !DecodeImageThumbnail(a.source_path, a.data, pw, ph, &a.thumbnail);
      if (a.thumbnail_failed) a.thumbnail.clear();
    }
    if (!a.thumbnail.empty()) {
      drawn = BlendPixels(dc, &preview, a.thumbnail.data(), a.thumbnail_width, a.thumbnail_height);
    }
  }
  SetBkMode(dc, TRANSPARENT);
  // Stands in for files that are not images and for pictures that could not be decoded or drawn.
  if (!drawn) {
    FillSolidRect(dc, &preview, BlendColor(c.text, c.surface, c.dark ? 20 : 15));
    const int mid = (preview.top + preview.bottom) / 2;
    const RECT glyph{preview.left, mid - Scale(20), preview.right, mid + Scale(6)};
    DrawGlyph(dc, &glyph, L"\uE8A5", Scale(24), c.secondary);
    const size_t dot = a.name.rfind(L'.');
    if (dot != std::wstring::npos) {
      std::wstring extension = a.name.substr(dot + 1);
      // "report.json" shows JSON. An extension of more than five characters, or an empty one after
      // a final dot, is left out.
      if (!extension.empty() && extension.size() <= 5) {
        CharUpperW(extension.data());
        Text(dc, extension, RECT{preview.left, mid + Scale(6), preview.right, mid + Scale(20)},
             tiny_font_, c.secondary, DT_CENTER | kOneLine);
      }
    }
  }
  const bool hovered = hovered_ == item->hwndItem;
  const bool enabled = (item->itemState & ODS_DISABLED) == 0;
  // The picture has square corners, so they are painted over with the form's background
  // afterwards, and the outline follows last to lie on top of both.
  PaintCornerMask(dc, &r, Scale(4), c.background);
  StrokeRoundRect(dc, &r, Scale(4), hovered ? BlendColor(c.text, c.background, 41) : c.border, 1);
  const int name_top = r.bottom - Scale(34) + Scale(3);
  const int name_bottom = r.bottom - Scale(34) + Scale(18);
  Text(dc, a.name, RECT{r.left + Scale(8), name_top, r.right - Scale(8), name_bottom},
       small_font_, enabled ? c.body : c.muted, kOneLine);
  const std::wstring size = a.source_path.empty()
                                ? I18nFormat("feedback.form.attachment.pastedSize",
                                             {FormatAttachmentSize(a.size)})
                                : FormatAttachmentSize(a.size);
  Text(dc, size,
       RECT{r.left + Scale(8), name_bottom, r.right - Scale(8), name_bottom + Scale(14)},
       tiny_font_, c.muted, kOneLine);
  // The remove box is drawn only under the pointer and is no window of its own. InRemoveBox
  // decides whether a point lies in it, so moving this rectangle concerns that method too.
  if (enabled && hovered) {
    const RECT box{r.right - Scale(28), r.top + Scale(4), r.right - Scale(4), r.top + Scale(28)};
    const COLORREF base = c.dark ? RGB(0x2C, 0x2C, 0x2C) : RGB(0xF9, 0xF9, 0xF9);
    FillRoundRect(dc, &box, Scale(4), hover_in_remove_ ? BlendColor(c.text, base, 20) : base);
    StrokeRoundRect(dc, &box, Scale(4), BlendColor(c.text, c.background, 41), 1);
    DrawGlyph(dc, &box, L"\uE711", Scale(10), c.body);
  }
  if ((item->itemState & ODS_FOCUS) && FocusCuesShown(item->hwndItem)) {
    StrokeRoundRect(dc, &r, Scale(4), c.body, Scale(2));
  }
}

}  // namespace ixo_client
