#include "ixo_new_tab_page.h"

#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "ixo_edit_cue.h"
#include "ixo_i18n.h"
#include "ixo_new_tab_emblem.h"
#include "ixo_shapes.h"
#include "ixo_text_draw.h"

namespace ixo_client {
namespace {

constexpr UINT kCentredLine = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
constexpr int kFieldId = 1;

int ScaleAt(int v, int dpi) { return MulDiv(v, dpi > 0 ? dpi : 96, 96); }

COLORREF BorderOf(COLORREF c, bool dark) {
  auto channel = [dark](int v) { return 204 * v / 255 + (dark ? 51 : 0); };
  return RGB(channel(GetRValue(c)), channel(GetGValue(c)), channel(GetBValue(c)));
}

}  // namespace

NewTabLayout ComputeNewTabLayout(int W, int H, bool incognito, SIZE label, int dpi) {
  auto S = [dpi](int v) { return ScaleAt(v, dpi); };
  NewTabLayout out;
  const int L = S(64);
  int search = std::min(std::max(S(240), W - 2 * S(24)), S(680));
  int limit = W - S(8);
  if (limit < 2) limit = 1;
  search = std::min(search, limit);
  const int searchHeight = S(57);
  const int extra = incognito ? S(6) + label.cy : 0;
  int y0 = (H - searchHeight - extra - S(48) - L) / 2;
  if (y0 < 1) y0 = 0;
  out.logo = RECT{W / 2 - L / 2, y0, W / 2 - L / 2 + L, y0 + L};
  int bottom = out.logo.bottom;
  if (incognito) {
    out.label = RECT{W / 2 - label.cx / 2, bottom + S(6), W / 2 - label.cx / 2 + label.cx,
                     bottom + S(6) + label.cy};
    bottom = out.label.bottom;
  }
  out.search = RECT{W / 2 - search / 2, bottom + S(48), W / 2 - search / 2 + search,
                    bottom + S(48) + searchHeight};
  return out;
}

RECT NewTabFieldRect(const RECT& search, int dpi) {
  auto S = [dpi](int v) { return ScaleAt(v, dpi); };
  const int x = search.left + S(18) + S(16) + S(12);
  const int height = S(22);
  const int y = search.top + ((search.bottom - search.top) - height) / 2;
  int width = search.right - x - S(18);
  if (width < 2) width = 1;
  return RECT{x, y, x + width, y + height};
}

IxoNewTabPage::~IxoNewTabPage() {
  Destroy();
  if (editBrush_) DeleteObject(editBrush_);
}

void IxoNewTabPage::Show() {
  if (!Hwnd()) {
    HWND host = shell_ ? shell_->ShellHwnd() : nullptr;
    if (!host) return;
    WindowClassSpec spec;
    spec.className = L"IxoNewTabPage";
    spec.cursor = IDC_ARROW;
    IxoLayerOptions options;
    options.style = WS_CLIPCHILDREN;
    if (Create(spec, host, RECT{}, options)) CreateField();
    if (!Hwnd()) return;
  }
  chromeHidden_ = false;
  if (addressField_) SetWindowTextW(addressField_, L"");
  Relayout();
  IxoLayerWindow::Show();
}

void IxoNewTabPage::CreateField() {
  if (addressField_ || !Hwnd() || !shell_) return;
  addressField_ = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, 0,
                                  10, 10, Hwnd(), reinterpret_cast<HMENU>(kFieldId),
                                  GetModuleHandleW(nullptr), nullptr);
  if (!addressField_) return;
  SendMessageW(addressField_, WM_SETFONT,
               reinterpret_cast<WPARAM>(fonts().Get(FontKey{16, 400, L"Segoe UI"})), TRUE);
  SetEditCue(addressField_, I18nString("addressBar.configuration.defaultPlaceholder"));
  shell_->AttachAddressField(addressField_);
}

void IxoNewTabPage::SetTarget(int tabId, const RECT* paneRect) {
  const bool withRect = paneRect != nullptr;
  if (hasRect_ == withRect) {
    if (withRect && tabId == tabId_) {
      const bool same = EqualRect(&rect_, paneRect) != FALSE;
      rect_ = *paneRect;
      if (same) return;
    } else {
      const bool sameTab = tabId == tabId_;
      tabId_ = tabId;
      rect_ = withRect ? *paneRect : RECT{};
      if (sameTab) return;
    }
  } else {
    tabId_ = tabId;
    hasRect_ = withRect;
    rect_ = withRect ? *paneRect : RECT{};
  }
  if (Hwnd()) Relayout();
}

void IxoNewTabPage::SetCover(bool cover) {
  if (cover == cover_) return;
  cover_ = cover;
  if (Hwnd()) Refresh();
}

void IxoNewTabPage::HideChrome() {
  if (chromeHidden_) return;
  chromeHidden_ = true;
  if (addressField_) ShowWindow(addressField_, SW_HIDE);
  if (Hwnd()) Refresh();
}

void IxoNewTabPage::ShowChrome() {
  chromeHidden_ = false;
  cover_ = false;
  if (addressField_) {
    SetWindowTextW(addressField_, L"");
    ShowWindow(addressField_, SW_SHOW);
  }
  PositionField();
  if (Hwnd()) Refresh();
}

bool IxoNewTabPage::IsFieldUsable() const {
  return IsVisible() && !chromeHidden_ && addressField_ && IsWindow(addressField_);
}

void IxoNewTabPage::FocusField() {
  if (IsFieldUsable()) SetFocus(addressField_);
}

RECT IxoNewTabPage::SearchBoxScreenRect() {
  RECT r = ComputeLayout().search;
  if (Hwnd()) MapWindowPoints(Hwnd(), nullptr, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

void IxoNewTabPage::Refresh() {
  if (Hwnd()) RefreshPalette();
}

void IxoNewTabPage::Relayout() {
  if (!Hwnd() || !shell_) return;
  SyncDpi();
  const int inset = Scale(2);
  if (hasRect_) {
    SetBounds(RECT{rect_.left + inset, rect_.top + inset, rect_.right - inset,
                   rect_.bottom - inset});
    ApplyCorners();
  } else {
    const RECT content = shell_->ShellContentBounds();
    if (shell_->ShellHasPageMargin() || (shell_->ShellContentCornerMask(content) & 3) != 0) {
      SetBounds(content);
      ApplyCorners();
    } else {
      // The shell clips the layer; it rounds nothing itself.
      SetBoundsClipped(content);
    }
  }
  BringToFront();
  PositionField();
  Invalidate();
}

void IxoNewTabPage::ApplyCorners() {
  if (!shell_) return;
  IxoPalette p;
  ResolvePalette(&p);
  if (hasRect_) {
    SetRoundedCorners(shell_->ShellContentCornerRadius() - Scale(2),
                      shell_->ShellContentCornerMask(rect_), p.card);
    return;
  }
  const int mask = shell_->ShellContentCornerMask(shell_->ShellContentBounds());
  if ((mask & 3) != 0 || shell_->ShellHasPageMargin()) {
    SetRoundedCorners(shell_->ShellContentCornerRadius(), mask, p.card);
  }
}

NewTabLayout IxoNewTabPage::ComputeLayout() {
  if (!Hwnd() || !shell_) return NewTabLayout{};
  RECT client{};
  GetClientRect(Hwnd(), &client);
  const bool incognito = shell_->ShellIncognito();
  SIZE label{0, 0};
  if (incognito) {
    if (HDC dc = GetDC(Hwnd())) {
      HGDIOBJ old = SelectObject(dc, fonts().Get(FontKey{21, 300, L"Segoe UI Light"}));
      RECT measured{0, 0, 0, 0};
      IxoDrawText(dc, I18nString("browser.newTabPage.incognitoLabel"), -1, &measured,
                  DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
      SelectObject(dc, old);
      ReleaseDC(Hwnd(), dc);
      label = SIZE{measured.right - measured.left + 2, measured.bottom - measured.top};
    }
  }
  return ComputeNewTabLayout(client.right, client.bottom, incognito, label, dpi());
}

void IxoNewTabPage::PositionField() {
  if (!addressField_) return;
  const RECT r = NewTabFieldRect(ComputeLayout().search, dpi());
  SetWindowPos(addressField_, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
               SWP_NOACTIVATE | SWP_NOZORDER);
  ShowWindow(addressField_, chromeHidden_ ? SW_HIDE : SW_SHOW);
}

void IxoNewTabPage::OnSize(int, int) { PositionField(); }

void IxoNewTabPage::OnDpiChanged(int) {
  if (addressField_) {
    SendMessageW(addressField_, WM_SETFONT,
                 reinterpret_cast<WPARAM>(fonts().Get(FontKey{16, 400, L"Segoe UI"})), TRUE);
  }
  PositionField();
}

void IxoNewTabPage::ResolvePalette(IxoPalette* out) {
  if (!out) return;
  if (shell_) {
    shell_->ShellPalette(out);
    return;
  }
  *out = IxoPalette{};
  out->card = out->background = out->surface = RGB(255, 255, 255);
  out->text = RGB(0, 0, 0);
  out->textSecondary = RGB(96, 96, 96);
}

void IxoNewTabPage::RefreshPalette() {
  IxoLayerWindow::RefreshPalette();
  ApplyCorners();
  if (addressField_) {
    RedrawWindow(addressField_, nullptr, nullptr,
                 RDW_FRAME | RDW_ALLCHILDREN | RDW_ERASE | RDW_INVALIDATE);
  }
}

void IxoNewTabPage::PaintCover(HDC dc, const RECT& client, const IxoPalette& p) {
  const int height = client.bottom - client.top;
  const int h = height < 2 ? 1 : height;
  for (int y = client.top; y < client.bottom; y += Scale(4)) {
    RECT band{client.left, y, client.right, std::min(y + Scale(4), static_cast<int>(client.bottom))};
    COLORREF colour = RGB(255, 255, 255);
    if (p.dark) {
      // Each band takes the gradient at its middle.
      const double t = std::clamp(static_cast<double>(y - client.top + Scale(2)) / h, 0.0, 1.0);
      const COLORREF c = p.BackgroundAt(t);
      auto dim = [](int v) { return static_cast<int>(std::lround(v * 0.2)); };
      colour = RGB(dim(GetRValue(c)), dim(GetGValue(c)), dim(GetBValue(c)));
    }
    FillSolidRect(dc, &band, colour);
  }
}

void IxoNewTabPage::Paint(HDC dc, const RECT&) {
  if (!shell_ || !Hwnd()) return;
  // Resolved for each paint, never stored: storing repaints.
  IxoPalette p;
  ResolvePalette(&p);
  RECT client{};
  GetClientRect(Hwnd(), &client);
  if (chromeHidden_ && cover_) {
    PaintCover(dc, client, p);
    return;
  }
  FillSolidRect(dc, &client, p.card);
  if (chromeHidden_) return;
  SetBkMode(dc, TRANSPARENT);
  NewTabLayout l = ComputeLayout();
  // The emblem keeps its own ink: near white on a dark theme, black on a light one.
  PaintEmblemMask(dc, l.logo,
                  shell_->ShellIncognito() ? NewTabIncognitoEmblemMask() : NewTabEmblemMask(),
                  p.dark ? RGB(0xF8, 0xF8, 0xF8) : RGB(0, 0, 0));
  if (l.label.right > l.label.left) {
    HGDIOBJ old = SelectObject(dc, fonts().Get(FontKey{21, 300, L"Segoe UI Light"}));
    SetTextColor(dc, p.text);
    IxoDrawText(dc, I18nString("browser.newTabPage.incognitoLabel"), -1, &l.label, kCentredLine);
    SelectObject(dc, old);
  }
  FillRoundRect(dc, &l.search, Scale(14), p.card);
  StrokeRoundRect(dc, &l.search, Scale(14), BorderOf(p.card, p.dark), 1);
  RECT glyph{l.search.left + Scale(18), l.search.top, l.search.left + Scale(18) + Scale(16),
             l.search.bottom};
  HGDIOBJ old = SelectObject(dc, fonts().Get(FontKey{16, 400, IconFontFace()}));
  SetTextColor(dc, p.textSecondary);
  IxoDrawText(dc, L"\xE721", 1, &glyph, kCentredLine);
  SelectObject(dc, old);
}

LRESULT IxoNewTabPage::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  if (shell_ && addressField_) {
    if (message == WM_CTLCOLOREDIT && reinterpret_cast<HWND>(lParam) == addressField_) {
      IxoPalette p;
      ResolvePalette(&p);
      HDC dc = reinterpret_cast<HDC>(wParam);
      SetTextColor(dc, p.text);
      SetBkColor(dc, p.card);
      if (!editBrush_ || editBrushColor_ != p.card) {
        if (editBrush_) DeleteObject(editBrush_);
        editBrush_ = CreateSolidBrush(p.card);
        editBrushColor_ = p.card;
      }
      *handled = true;
      return reinterpret_cast<LRESULT>(editBrush_);
    }
    if (message == WM_COMMAND && reinterpret_cast<HWND>(lParam) == addressField_) {
      if (HIWORD(wParam) == EN_SETFOCUS && tabId_ != 0) shell_->ActivatePaneTab(tabId_);
      if (HIWORD(wParam) == EN_CHANGE) {
        shell_->OnAddressFieldChanged(addressField_);
        *handled = true;
        return 0;
      }
    }
  }
  return IxoLayerWindow::OnMessage(message, wParam, lParam, handled);
}

void IxoNewTabPage::OnLButtonDown(int, POINT point) {
  if (tabId_ != 0 && shell_) shell_->ActivatePaneTab(tabId_);
  const RECT search = ComputeLayout().search;
  if (IsFieldUsable() && PtInRect(&search, point)) {
    SetFocus(addressField_);
    SendMessageW(addressField_, EM_SETSEL, 0, -1);
    return;
  }
  if (Hwnd()) SetFocus(Hwnd());
}

}  // namespace ixo_client
