#include "ixo_floating_omnibox.h"

#include <commctrl.h>

#include <algorithm>

#include "ixo_edit_cue.h"
#include "ixo_i18n.h"
#include "ixo_omnibox_host.h"
#include "ixo_omnibox_session.h"
#include "ixo_text_draw.h"

namespace ixo_client {

void SelectAllCaretAtStart(HWND edit);

namespace {

constexpr int kHeight = 57;
int ScaleAt(int px, int dpi) { return MulDiv(px, dpi, 96); }

}  // namespace

RECT IxoFloatingOmnibox::PlaceAnchored(const RECT& f, const RECT& c, int (*scale)(int, int),
                                       int dpi) {
  const int h = scale(kHeight, dpi);
  const int clientWidth = c.right - c.left;
  int w = std::min<int>(std::max<int>(scale(460, dpi), f.right - f.left), clientWidth);
  if (clientWidth >= scale(460, dpi)) w += scale(2, dpi);
  const int x = std::max<int>(std::min<int>(c.right - w, f.left), c.left) - scale(1, dpi);
  const int y = std::max<int>(std::min<int>(c.bottom - h, f.top), c.top) - scale(2, dpi);
  return RECT{x, y, x + w, y + h};
}

RECT IxoFloatingOmnibox::PlaceCentred(const RECT& r, int (*scale)(int, int), int dpi) {
  const int h = scale(kHeight, dpi);
  const int width = r.right - r.left;
  const int w = std::max(scale(240, dpi), std::min(width - scale(32, dpi), scale(680, dpi)));
  const int x = r.left + (width - w) / 2;
  const int y = r.top + std::max<int>(((r.bottom - r.top) - scale(284, dpi)) / 2, scale(16, dpi));
  return RECT{x, y, x + w, y + h};
}

IxoFloatingOmnibox* IxoFloatingOmnibox::Create(IxoOmniboxSession* session, HWND owner,
                                               const RECT& content, const RECT* field,
                                               const RECT* client) {
  auto* bar = new IxoFloatingOmnibox();
  bar->session_ = session;
  if (!bar->Init(owner, content, field, client)) {
    bar->session_ = nullptr;
    if (bar->Hwnd()) {
      bar->deleteOnDestroy = true;
      DestroyWindow(bar->Hwnd());
    } else {
      delete bar;
    }
    return nullptr;
  }
  return bar;
}

IxoFloatingOmnibox::~IxoFloatingOmnibox() {
  if (editBrush_) DeleteObject(editBrush_);
}

bool IxoFloatingOmnibox::Init(HWND owner, const RECT& content, const RECT* field,
                              const RECT* client) {
  IxoPopoverOptions options;
  options.dismissOnEscape = false;
  WindowClassSpec spec{L"IxoFloatingOmnibox", 0, IDC_IBEAM};
  IxoPopupAnchor at;
  at.side = 3;
  at.rect = content;
  if (!Open(spec, owner, SIZE{1, 1}, at, options)) return false;
  deleteOnDestroy = true;
  IxoPalette palette;
  session_->host().Palette(&palette);
  SetPalette(palette);
  const bool anchored = field && client && !IsRectEmpty(field) && !IsRectEmpty(client);
  const RECT place = anchored ? PlaceAnchored(*field, *client, &ScaleAt, dpi())
                              : PlaceCentred(content, &ScaleAt, dpi());
  IxoPopupAnchor point;
  point.side = 3;
  point.rect = RECT{place.left, place.top, place.left, place.top};
  Reposition(point, SIZE{place.right - place.left, place.bottom - place.top});
  // Anchored over the field it grows from its own corner, else from its centre.
  SetRevealOrigin(anchored ? POINT{place.left, place.top}
                           : POINT{(place.left + place.right) / 2, (place.top + place.bottom) / 2});
  edit_ = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, 0, 10, 10,
                          Hwnd(), nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!edit_) return false;
  SendMessageW(edit_, WM_SETFONT, reinterpret_cast<WPARAM>(fonts().GetUiFont(15, FW_NORMAL)), TRUE);
  SetEditCue(edit_, I18nString("addressBar.configuration.defaultPlaceholder"));
  session_->SubclassField(edit_);
  LayoutEdit();
  Show();
  SetFocus(edit_);
  return true;
}

void IxoFloatingOmnibox::LayoutEdit() {
  if (!edit_ || !session_ || !Hwnd()) return;
  RECT c{};
  GetClientRect(Hwnd(), &c);
  const int left = c.left + Scale(40) + session_->ChipReserveFor(edit_);
  const int right = c.right - Scale(12) - session_->HintReserveFor(edit_);
  int height = Scale(20);
  if (HDC dc = GetDC(edit_)) {
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(edit_, WM_GETFONT, 0, 0)));
    TEXTMETRICW tm{};
    if (GetTextMetricsW(dc, &tm)) height = tm.tmHeight;
    SelectObject(dc, old);
    ReleaseDC(edit_, dc);
  }
  const int top = (c.bottom - height) / 2;
  MoveWindow(edit_, left, top, std::max(1, right - left), height, TRUE);
  Invalidate();
}

void IxoFloatingOmnibox::Close() {
  if (closing_) return;
  closing_ = true;
  if (HWND hwnd = Hwnd()) {
    PostMessageW(hwnd, WM_CLOSE, 0, 0);
    ShowWindow(hwnd, SW_HIDE);
  }
}

void IxoFloatingOmnibox::Paint(HDC dc, const RECT&) {
  RECT c{};
  GetClientRect(Hwnd(), &c);
  const IxoPalette& p = palette();
  HBRUSH back = CreateSolidBrush(p.card);  // the window colour, as the focused field
  FillRect(dc, &c, back);
  DeleteObject(back);
  OutlineWhenSquare(dc, c);
  SetBkMode(dc, TRANSPARENT);
  HGDIOBJ old = SelectObject(dc, fonts().Get(FontKey{16, FW_NORMAL, IconFontFace()}));
  SetTextColor(dc, p.textSecondary);
  RECT glyph{Scale(16), c.top, Scale(32), c.bottom};
  IxoDrawText(dc, L"\xE721", 1, &glyph, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
  SelectObject(dc, old);
  if (session_) {
    RECT text{c.left + Scale(40), c.top, c.right - Scale(12), c.bottom};
    session_->PaintChipAndHint(dc, text, p, edit_);
  }
}

LRESULT IxoFloatingOmnibox::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  if (message == WM_COMMAND && edit_ && reinterpret_cast<HWND>(lParam) == edit_ &&
      HIWORD(wParam) == EN_CHANGE) {
    if (session_) session_->OnFieldChanged(edit_);
    *handled = true;
    return 0;
  }
  if (message == WM_CTLCOLOREDIT && edit_ && reinterpret_cast<HWND>(lParam) == edit_) {
    const IxoPalette& p = palette();
    if (!editBrush_ || editBrushColor_ != p.card) {
      if (editBrush_) DeleteObject(editBrush_);
      editBrush_ = CreateSolidBrush(p.card);
      editBrushColor_ = p.card;
    }
    HDC dc = reinterpret_cast<HDC>(wParam);
    SetTextColor(dc, p.text);
    SetBkColor(dc, p.card);
    *handled = true;
    return reinterpret_cast<LRESULT>(editBrush_);
  }
  return IxoPopover::OnMessage(message, wParam, lParam, handled);
}

void IxoFloatingOmnibox::OnSize(int, int) { LayoutEdit(); }

void IxoFloatingOmnibox::OnDpiChanged(int) {
  if (edit_) {
    SendMessageW(edit_, WM_SETFONT, reinterpret_cast<WPARAM>(fonts().GetUiFont(15, FW_NORMAL)),
                 TRUE);
  }
  LayoutEdit();
}

void IxoFloatingOmnibox::OnDestroy() {
  if (session_) session_->OnFloatingDestroyed(this);
  session_ = nullptr;
  edit_ = nullptr;
}

void IxoFloatingOmnibox::OnDismissRequested() {
  if (closing_) return;
  if (session_) session_->OnFloatingDismissRequested();
  if (!closing_) Dismiss();
}

}  // namespace ixo_client
