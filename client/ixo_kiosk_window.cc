#include "ixo_kiosk_window.h"

#include <windowsx.h>

#include <algorithm>

#include "ixo_app_icon.h"
#include "ixo_builtin_icons.h"
#include "ixo_extensions_popover.h"
#include "ixo_fonts.h"
#include "ixo_glyphs.h"
#include "ixo_i18n.h"
#include "ixo_logging.h"
#include "ixo_placement.h"
#include "ixo_shapes.h"
#include "ixo_text_conversion.h"
#include "ixo_text_draw.h"
#include "ixo_themed_menu.h"

namespace ixo_client {

using ixo_framework::WindowId;

namespace {

constexpr UINT kCopiedMs = 1000;

// Every kiosk window paints with this one palette, whatever the theme.
const IxoPalette& KioskPalette() {
  static const IxoPalette palette = [] {
    IxoPalette p;
    MakePalette(&p, FindTheme("pure"), 1, 10);
    return p;
  }();
  return palette;
}

bool Alive(HWND window) { return window && IsWindow(window); }

int TextWidth(HWND window, HFONT font, const std::wstring& text) {
  if (!window || !font || text.empty()) return 0;
  HDC dc = GetDC(window);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  return size.cx;
}

}  // namespace

IxoKioskShell::IxoKioskShell(const KioskParams& params, IxoKioskHost* host)
    : windowId_(params.window),
      engine_(params.handle),
      framework_(params.framework),
      cache_(params.cache),
      host_(host),
      incognito_(params.incognito) {
  int dpi = 96;
  const RECT rect = KioskPlacementFromSystem(&dpi);
  WindowClassSpec spec{kKioskShellClass, CS_HREDRAW | CS_VREDRAW, IDC_ARROW, LoadAppIcon(32),
                       LoadAppIcon(16)};
  IxoFrameOptions options;
  options.captionButtons = 1 | 2 | 4;
  options.captionHeight = 44;
  options.showIcon = false;
  if (!Create(spec, 0, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, rect, nullptr, L"Ixo", options)) {
    LOG(ERROR) << "[IxoClient] kiosk CreateWindowEx failed err=" << GetLastError();
    return;
  }
  copyTimer_ = AllocateTimerId();
  if (Alive(engine_)) {
    LONG_PTR style = GetWindowLongPtrW(engine_, GWL_STYLE);
    style &= ~static_cast<LONG_PTR>(WS_POPUP | WS_CHILD | WS_CLIPSIBLINGS | WS_BORDER |
                                    WS_DLGFRAME | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX |
                                    WS_MAXIMIZEBOX);
    SetWindowLongPtrW(engine_, GWL_STYLE, style | WS_CHILD | WS_CLIPSIBLINGS);
    LONG_PTR ex = GetWindowLongPtrW(engine_, GWL_EXSTYLE);
    ex &= ~static_cast<LONG_PTR>(WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE |
                                 WS_EX_STATICEDGE | WS_EX_APPWINDOW);
    SetWindowLongPtrW(engine_, GWL_EXSTYLE, ex);
    SetParent(engine_, Hwnd());
    SetWindowPos(engine_, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  ReadProfileBadge();
  RefreshFromEngine();
  PlaceEngineWindow();
  ShowWindow(Hwnd(), SW_SHOW);
  SetForegroundWindow(Hwnd());
}

IxoKioskShell::~IxoKioskShell() {
  // The engine window is not destroyed with the kiosk window.
  if (Alive(engine_) && Hwnd() && GetParent(engine_) == Hwnd()) ParkDetachedWindow(engine_);
  if (copyTimer_ && Hwnd()) KillTimer(copyTimer_);
  Destroy();
  FreeFonts();
}

const ixo_framework::WindowSnapshot* IxoKioskShell::EngineState(
    ixo_framework::WindowSnapshot* scratch) const {
  if (cache_) {
    if (const ixo_framework::WindowSnapshot* cached = cache_->Find(windowId_)) return cached;
  }
  return GetEngineWindowSnapshot(framework_, windowId_, scratch) ? scratch : nullptr;
}

void IxoKioskShell::ReadProfileBadge() {
  ixo_framework::WindowSnapshot scratch;
  const ixo_framework::WindowSnapshot* state = EngineState(&scratch);
  if (state && !state->profile.empty() && host_) {
    for (const std::string& line : host_->ProfileEntries()) {
      const size_t tab = line.find('\t');
      if (line.substr(0, tab) != state->profile) continue;
      profileName_ = Utf8ToWide(tab == std::string::npos ? line : line.substr(tab + 1));
      break;
    }
  }
  Measure();
}

void IxoKioskShell::RefreshFromEngine() {
  ixo_framework::WindowSnapshot scratch;
  if (const ixo_framework::WindowSnapshot* state = EngineState(&scratch)) {
    url_ = Utf8ToWide(state->url);
    title_ = Utf8ToWide(state->title);
    canGoBack_ = state->can_go_back;
  }
  FocusOnce();
  RebuildSpaces();
  Measure();
  if (Hwnd()) {
    SetWindowTextW(Hwnd(), title_.empty() ? L"Ixo" : title_.c_str());
    Invalidate();
  }
}

void IxoKioskShell::FocusOnce() {
  if (focusedOnce_ || url_.empty() || title_.empty() || !Hwnd() || !framework_) return;
  if (GetForegroundWindow() != Hwnd()) return;
  focusedOnce_ = true;
  framework_->FocusWindowContents(windowId_);
}

void IxoKioskShell::RebuildSpaces() {
  spaces_.clear();
  selectedSpace_.clear();
  if (!host_) return;
  const KioskSpaceChoice choice =
      BuildKioskSpaceList(host_->SpaceList(), incognito_, preferredSpace_,
                          incognito_ ? std::string() : host_->CurrentSpaceId(),
                          I18nString("app.fileMenu.createNewIncognitoSpace"));
  spaces_ = choice.entries;
  selectedSpace_ = choice.selected;
}

const KioskSpaceEntry* IxoKioskShell::ShownEntry() const {
  for (const KioskSpaceEntry& entry : spaces_) {
    if (entry.id == selectedSpace_) return &entry;
  }
  return spaces_.empty() ? nullptr : &spaces_.front();
}

void IxoKioskShell::MakeFonts() {
  const int dpi = this->dpi() > 0 ? this->dpi() : 96;
  if (textFont_ && fontsDpi_ == dpi) return;
  LOGFONTW message{};
  if (!MessageLogFont(dpi, &message)) return;
  message.lfHeight = -MulDiv(13, dpi, 96);
  HFONT text = CreateFontIndirectW(&message);
  message.lfWeight = 600;
  HFONT semibold = CreateFontIndirectW(&message);
  HFONT icon = CreateIconFont(dpi, 12);
  // Either all are new or the old ones stay.
  if (!text || !semibold || !icon) {
    for (HFONT font : {text, semibold, icon}) {
      if (font) DeleteObject(font);
    }
    return;
  }
  FreeFonts();
  textFont_ = text;
  semiboldFont_ = semibold;
  iconFont_ = icon;
  fontsDpi_ = dpi;
}

void IxoKioskShell::FreeFonts() {
  for (HFONT* font : {&textFont_, &semiboldFont_, &iconFont_}) {
    if (*font) DeleteObject(*font);
    *font = nullptr;
  }
  fontsDpi_ = 0;
}

void IxoKioskShell::Measure() {
  MakeFonts();
  HWND window = Hwnd();
  const KioskSpaceEntry* shown = ShownEntry();
  profileNameWidth_ = TextWidth(window, semiboldFont_, profileName_);
  openLabelWidth_ = TextWidth(window, textFont_, I18nString("kiosk.toolbar.openInSpace"));
  spaceNameWidth_ = shown ? TextWidth(window, semiboldFont_, shown->label) : 0;
}

KioskToolbarLayout IxoKioskShell::Layout() const {
  RECT client{};
  if (Hwnd()) GetClientRect(Hwnd(), &client);
  KioskToolbarInput in;
  in.width = client.right;
  in.height = client.bottom;
  in.dpi = dpi();
  in.canGoBack = canGoBack_;
  in.hasSpaces = !spaces_.empty();
  in.hasProfile = !profileName_.empty();
  in.profileNameWidth = profileNameWidth_;
  in.openLabelWidth = openLabelWidth_;
  in.spaceNameWidth = spaceNameWidth_;
  return LayoutKioskToolbar(in);
}

void IxoKioskShell::PlaceEngineWindow() {
  if (!Alive(engine_) || !Hwnd()) return;
  const RECT content = Layout().content;
  SetWindowPos(engine_, nullptr, content.left, content.top, content.right - content.left,
               content.bottom - content.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

KioskToolbarItem IxoKioskShell::ItemAt(POINT p) const {
  const KioskToolbarLayout l = Layout();
  if (canGoBack_ && PtInRect(&l.back, p)) return KioskToolbarItem::kBack;
  if (PtInRect(&l.extensions, p)) return KioskToolbarItem::kExtensions;
  if (PtInRect(&l.copyLink, p)) return KioskToolbarItem::kCopyLink;
  if (PtInRect(&l.splitMain, p)) return KioskToolbarItem::kOpenInSpace;
  if (PtInRect(&l.splitArrow, p)) return KioskToolbarItem::kSpaceMenu;
  return KioskToolbarItem::kNone;
}

void IxoKioskShell::Activate(KioskToolbarItem item) {
  if (!framework_) return;
  switch (item) {
    case KioskToolbarItem::kBack:
      if (canGoBack_) framework_->GoBack(windowId_);
      break;
    case KioskToolbarItem::kCopyLink:
      CopyLink();
      break;
    case KioskToolbarItem::kOpenInSpace:
      MoveToSpace(selectedSpace_);
      break;
    case KioskToolbarItem::kSpaceMenu:
      ShowSpaceMenu();
      break;
    case KioskToolbarItem::kExtensions:
      ToggleExtensionsPopover();
      break;
    default:
      break;
  }
}

void IxoKioskShell::ToggleExtensionsPopover() {
  RECT anchor = Layout().extensions;
  if (!Hwnd() || IsRectEmpty(&anchor)) return;
  MapWindowPoints(Hwnd(), nullptr, reinterpret_cast<POINT*>(&anchor), 2);
  IxoExtensionsPopover::Toggle(Hwnd(), anchor, KioskPalette(), framework_, windowId_);
}

void IxoKioskShell::CopyLink() {
  if (url_.empty() || !OpenClipboard(Hwnd())) return;
  EmptyClipboard();
  bool taken = false;
  const size_t bytes = (url_.size() + 1) * sizeof(wchar_t);
  if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
    if (void* data = GlobalLock(memory)) {
      memcpy(data, url_.c_str(), bytes);
      GlobalUnlock(memory);
      taken = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    }
    if (!taken) GlobalFree(memory);
  }
  CloseClipboard();
  // The check mark promises the link is on the clipboard.
  if (!taken) {
    LOG(WARNING) << "[IxoKiosk] copy link: the clipboard refused the text, error "
                 << GetLastError();
    return;
  }
  copied_ = true;
  if (Hwnd() && copyTimer_) SetTimer(copyTimer_, kCopiedMs, false);
  Invalidate();
}

void IxoKioskShell::MoveToSpace(const std::string& space_id) {
  if (!framework_ || !host_) return;
  const std::string url = WideToUtf8(url_);
  const uint64_t now = GetTickCount64();
  const std::optional<std::string> target = KioskMoveTarget(
      space_id, incognito_, url, lastMoveAt_, now,
      [this] { return host_->FirstOrNewIncognitoSpace(); });
  if (!target) return;
  host_->TrackKioskMove();
  lastMoveAt_ = now;
  host_->MoveKioskPageToSpace(windowId_, *target, url);
}

void IxoKioskShell::ShowSpaceMenu() {
  if (spaces_.empty() || !Hwnd()) return;
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  std::vector<HBITMAP> bitmaps;
  // The list can change while the menu is open (sync, a page update), so
  // the pick is read by id from the entries the menu was built from.
  std::vector<std::string> ids;
  for (size_t i = 0; i < spaces_.size(); ++i) {
    const KioskSpaceEntry& entry = spaces_[i];
    ids.push_back(entry.id);
    const UINT id = static_cast<UINT>(i + 1);
    const bool chosen = entry.id == selectedSpace_;
    AppendMenuW(menu, MF_STRING | (chosen ? MF_CHECKED : 0), id, entry.label.c_str());
    if (chosen) SetMenuDefaultItem(menu, id, FALSE);
    if (!entry.icon.empty()) {
      if (HBITMAP bitmap = RenderGlyphBitmapWithAlpha(entry.icon, Scale(16),
                                                      GetSysColor(COLOR_MENUTEXT))) {
        SetMenuItemBitmap(menu, id, bitmap);
        bitmaps.push_back(bitmap);
      }
    }
  }
  RECT button = Layout().splitButton;
  MapWindowPoints(Hwnd(), nullptr, reinterpret_cast<POINT*>(&button), 2);
  const UINT chosen = static_cast<UINT>(TrackThemedPopupMenu(
      menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN, button.left, button.bottom, 0, Hwnd(),
      nullptr));
  DestroyMenu(menu);
  for (HBITMAP bitmap : bitmaps) DeleteObject(bitmap);
  if (chosen < 1 || chosen > ids.size()) return;
  const std::string& picked = ids[chosen - 1];
  if (picked != kKioskNewIncognitoSpace && !SpaceStillListed(picked)) {
    LOG(INFO) << "[IxoKiosk] window " << windowId_ << ": Space '" << picked
              << "' went away while its menu was open";
    return;
  }
  MoveToSpace(picked);
}

bool IxoKioskShell::SpaceStillListed(const std::string& space_id) const {
  if (!host_) return false;
  for (const SpaceListEntry& space : host_->SpaceList()) {
    if (space.id == space_id) return true;
  }
  return false;
}

void IxoKioskShell::SetPreferredSpace(const std::string& space_id) {
  if (incognito_ || space_id == preferredSpace_) return;
  preferredSpace_ = space_id;
  LOG(INFO) << "[IxoKiosk] window " << windowId_ << " prefers Space '" << space_id << "'";
  RebuildSpaces();
  Measure();
  if (Hwnd()) Invalidate();
}

void IxoKioskShell::Paint(HDC dc, const RECT&) {
  const IxoPalette& c = KioskPalette();
  const KioskToolbarLayout l = Layout();
  RECT client{};
  GetClientRect(Hwnd(), &client);
  FillSolidRect(dc, &client, c.surface);
  const RECT line{0, l.toolbar.bottom - 1, client.right, l.toolbar.bottom};
  FillSolidRect(dc, &line, c.divider);
  SetBkMode(dc, TRANSPARENT);
  PaintCaptionButtons(dc);
  const UINT oneLine = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX;

  if (!IsRectEmpty(&l.badge)) {
    FillRoundRect(dc, &l.badge, (l.badge.bottom - l.badge.top) / 2, c.pressed);
    RECT person{l.badge.left + Scale(8), l.badge.top, l.badge.left + Scale(8) + Scale(12),
                l.badge.bottom};
    DrawGlyph(dc, &person, L"\uE77B", Scale(12), c.textSecondary);
    RECT name{person.right + Scale(6), l.badge.top, l.badge.right - Scale(8) / 2,
              l.badge.bottom};
    HGDIOBJ old = SelectObject(dc, semiboldFont_);
    SetTextColor(dc, c.text);
    IxoDrawText(dc, profileName_.c_str(), -1, &name, oneLine);
    SelectObject(dc, old);
  }
  const std::wstring host = KioskDisplayHost(url_);
  RECT hostRect = l.host;
  HGDIOBJ old = SelectObject(dc, textFont_);
  SetTextColor(dc, c.textSecondary);
  DrawHostText(dc, host, &hostRect, DT_VCENTER | DT_CENTER);
  SelectObject(dc, old);

  auto tile = [&](const RECT& r, const wchar_t* glyph, KioskToolbarItem item) {
    if (IsRectEmpty(&r)) return;
    DrawGlyphTile(dc, r, glyph, hover_ == item ? 1 : 0, c, c.text, Scale(16), Scale(4));
  };
  if (canGoBack_) tile(l.back, L"\uE72B", KioskToolbarItem::kBack);
  tile(l.extensions, L"\uEA86", KioskToolbarItem::kExtensions);
  tile(l.copyLink, copied_ ? L"\uE73E" : L"\uE71B", KioskToolbarItem::kCopyLink);

  if (const KioskSpaceEntry* shown = ShownEntry(); shown && !IsRectEmpty(&l.splitButton)) {
    const int radius = (l.splitButton.bottom - l.splitButton.top) / 2;
    FillRoundRect(dc, &l.splitButton, radius, c.hover);
    const RECT* hovered = hover_ == KioskToolbarItem::kOpenInSpace ? &l.splitMain
                          : hover_ == KioskToolbarItem::kSpaceMenu ? &l.splitArrow
                                                                    : nullptr;
    if (hovered) {
      const int saved = SaveDC(dc);
      IntersectClipRect(dc, hovered->left, hovered->top, hovered->right, hovered->bottom);
      FillRoundRect(dc, &l.splitButton, radius, c.pressed);
      RestoreDC(dc, saved);
    }
    StrokePill(dc, &l.splitButton, c.border, 1);
    RECT label{l.splitMain.left + Scale(6), l.splitButton.top, l.splitMain.right - Scale(6),
               l.splitButton.bottom};
    old = SelectObject(dc, textFont_);
    SetTextColor(dc, c.textSecondary);
    IxoDrawText(dc, I18nString("kiosk.toolbar.openInSpace"), -1, &label, oneLine);
    SelectObject(dc, old);
    const int ix = l.splitMain.left + Scale(6) + openLabelWidth_ + Scale(6);
    if (ix + Scale(12) < l.splitMain.right) {
      RECT icon{ix, l.splitButton.top, ix + Scale(12), l.splitButton.bottom};
      if (!shown->icon.empty() && !DrawCroppedGlyph(dc, icon, shown->icon, Scale(12), c.text)) {
        // An icon-font glyph in the icon font; an emoji as an emoji, else as text.
        const bool privateUse = IsPrivateUseGlyph(shown->icon.substr(0, 1));
        if (privateUse || !DrawEmoji(dc, &icon, shown->icon, Scale(12), c.text)) {
          old = SelectObject(dc, privateUse ? iconFont_ : textFont_);
          SetTextColor(dc, c.text);
          IxoDrawText(dc, shown->icon.c_str(), -1, &icon,
                      DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
          SelectObject(dc, old);
        }
      }
      RECT name{ix + Scale(12) + Scale(6), l.splitButton.top, l.splitMain.right - Scale(6),
                l.splitButton.bottom};
      old = SelectObject(dc, semiboldFont_);
      SetTextColor(dc, c.text);
      IxoDrawText(dc, shown->label.c_str(), -1, &name, oneLine);
      SelectObject(dc, old);
    }
    const int dividerTop =
        l.splitArrow.top + (l.splitArrow.bottom - l.splitArrow.top - Scale(18)) / 2;
    const RECT divider{l.splitArrow.left, dividerTop, l.splitArrow.left + 1,
                       dividerTop + Scale(18)};
    FillSolidRect(dc, &divider, c.border);
    DrawGlyph(dc, &l.splitArrow, L"\uE70D", Scale(10), c.textSecondary);
  }
}

void IxoKioskShell::OnSize(int, int) {
  PlaceEngineWindow();
  Invalidate();
}

void IxoKioskShell::OnDpiChanged(int) {
  Measure();
  PlaceEngineWindow();
  Invalidate();
}

void IxoKioskShell::OnTimerFired(UINT_PTR id) {
  if (id != copyTimer_) return;
  KillTimer(copyTimer_);
  copied_ = false;
  Invalidate();
}

void IxoKioskShell::GetFrameStyle(IxoFrameStyle* out) {
  const IxoPalette& c = KioskPalette();
  MakeFrameStyle(out, c.dark, c.accent);
  out->background = c.surface;
  out->text = out->title = c.text;
  out->buttonHover = c.hover;
}

bool IxoKioskShell::IsInteractiveCaptionPoint(POINT p) {
  const KioskToolbarLayout l = Layout();
  return (canGoBack_ && PtInRect(&l.back, p)) || PtInRect(&l.extensions, p) ||
         PtInRect(&l.copyLink, p) || PtInRect(&l.splitButton, p);
}

void IxoKioskShell::OnNonClientHover() {
  if (hover_ == KioskToolbarItem::kNone) return;
  hover_ = KioskToolbarItem::kNone;
  Invalidate();
}

LRESULT IxoKioskShell::OnClientMessage(UINT message, WPARAM wParam, LPARAM lParam,
                                       bool* handled) {
  switch (message) {
    case WM_MOUSEMOVE: {
      const KioskToolbarItem item = ItemAt(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      if (item != hover_) {
        hover_ = item;
        Invalidate();
      }
      if (item != KioskToolbarItem::kNone) {
        TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, Hwnd(), 0};
        TrackMouseEvent(&track);
      }
      break;
    }
    case WM_MOUSELEAVE:
      OnNonClientHover();
      break;
    case WM_LBUTTONUP:
      Activate(ItemAt(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}));
      *handled = true;
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE) {
        RebuildSpaces();
        Measure();
        Invalidate();
        FocusOnce();
      }
      break;
    case WM_SETFOCUS:
      if (Alive(engine_)) {
        SetFocus(engine_);
        if (framework_) framework_->NotifyWindowFocus(windowId_, true);
        *handled = true;
        return 0;
      }
      break;
    case WM_CLOSE:
      // The engine closes its window; the coordinator then lets this one go.
      if (framework_) {
        framework_->CloseWindow(windowId_);
        *handled = true;
        return 0;
      }
      break;
    default:
      break;
  }
  return IxoFramedWindow::OnClientMessage(message, wParam, lParam, handled);
}

}  // namespace ixo_client
