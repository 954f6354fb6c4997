// The strip's hover card: hover bookkeeping with the 300 ms timer and click
// suppression, the card's data and layout, and the layered, click-through,
// never-activated popup IxoSpaceHoverCard that shows it.
#include "ixo_spaces_strip.h"

#include "ixo_appearance.h"
#include "ixo_glyphs.h"
#include "ixo_i18n.h"
#include "ixo_json_writer.h"
#include "ixo_layered.h"
#include "ixo_logging.h"
#include "ixo_shapes.h"
#include "ixo_space_manager.h"
#include "ixo_text_conversion.h"
#include "ixo_text_draw.h"

#include <algorithm>

namespace ixo_client {

namespace {

constexpr wchar_t kCardClass[] = L"IxoSpaceHoverCard";
constexpr int kCardRadius = 8;
constexpr char kIncognitoPrefix[] = "space.incognito.";

int MeasureWidth(HDC dc, HFONT font, const std::wstring& text) {
  if (text.empty()) return 0;
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  RECT r{0, 0, 0, 0};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r,
            DT_CALCRECT | DT_NOPREFIX | DT_SINGLELINE);
  if (old) SelectObject(dc, old);
  return r.right - r.left;
}

COLORREF Mix(COLORREF a, COLORREF b, int weight) {
  auto ch = [weight](int x, int y) { return (weight * x + (255 - weight) * y) / 255; };
  return RGB(ch(GetRValue(a), GetRValue(b)), ch(GetGValue(a), GetGValue(b)),
             ch(GetBValue(a), GetBValue(b)));
}

COLORREF CardInk(const IxoPalette& palette) {
  if (!palette.dark || IsHighContrast()) return palette.accent;
  if (palette.accent == RGB(0x1E, 0x70, 0x99)) return RGB(0x36, 0x8C, 0xB7);
  HsvColor hsv = RgbToHsv(palette.accent);
  hsv.value = std::min(hsv.value + 0.05, 1.0);
  return HsvToRgb(hsv);
}

void DrawCardText(HDC dc, HFONT font, COLORREF colour, const std::wstring& text, RECT rect,
                  UINT format) {
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  SetTextColor(dc, colour);
  IxoDrawText(dc, text.c_str(), static_cast<int>(text.size()), &rect, format);
  if (old) SelectObject(dc, old);
}

}  // namespace

POINT PlaceHoverCard(POINT cursor, SIZE card, const RECT& work) {
  LONG x = cursor.x + 10 + card.cx <= work.right - 4 ? cursor.x + 10 : cursor.x - card.cx - 6;
  x = std::max(std::min(x, work.right - 4 - card.cx), work.left + 4);
  LONG y = cursor.y + 22 + card.cy <= work.bottom - 4 ? cursor.y + 22 : cursor.y - card.cy - 6;
  y = std::max(std::min(y, work.bottom - 4 - card.cy), work.top + 4);
  return POINT{x, y};
}

// --- Hover bookkeeping -----------------------------------------------------------

void IxoSpacesStrip::SetHoveredPip(int32_t index) {
  if (!host_) return;
  const std::string id =
      index >= 0 && index < static_cast<int32_t>(pips_.size()) ? pips_[index].id : "";
  if (!suppressedId_.empty() && suppressedId_ != id) suppressedId_.clear();
  if (id.empty()) {
    ResetHover("");
    return;
  }
  if (id == suppressedId_) {
    ResetHover(id);
    return;
  }
  if (!shownId_.empty()) {
    if (id == shownId_) return;
    PrepareHoverCard(id);
    shownId_ = id;
    GetCursorPos(&cursorPoint_);
    pendingId_.clear();
    InvalidateWindow();
    return;
  }
  pendingId_ = id;
  if (const HWND hwnd = host_->Hwnd()) ::SetTimer(hwnd, kSpaceHoverCardTimer, kHoverCardDelayMs, nullptr);
}

void IxoSpacesStrip::ResetHover(const std::string& spaceId) {
  suppressedId_ = spaceId;
  if (pendingId_.empty() && shownId_.empty()) return;
  pendingId_.clear();
  const HWND hwnd = host_ ? host_->Hwnd() : nullptr;
  if (hwnd) ::KillTimer(hwnd, kSpaceHoverCardTimer);
  if (shownId_.empty()) return;
  shownId_.clear();
  InvalidateWindow();
}

void IxoSpacesStrip::OnHoverTimer() {
  if (!host_) return;
  if (const HWND hwnd = host_->Hwnd()) ::KillTimer(hwnd, kSpaceHoverCardTimer);
  if (pendingId_.empty()) return;
  const std::string id = std::move(pendingId_);
  pendingId_.clear();
  // The row may have scrolled under a still pointer.
  const int32_t hovered = host_->HoveredPipIndex();
  if (hovered < 0 || hovered >= static_cast<int32_t>(pips_.size()) || pips_[hovered].id != id) {
    return;
  }
  PrepareHoverCard(id);
  shownId_ = id;
  GetCursorPos(&cursorPoint_);
  InvalidateWindow();
}

void IxoSpacesStrip::PrepareHoverCard(const std::string& spaceId) {
  profileText_.clear();
  profileShown_ = true;
  keycapDigit_ = 0;
  bool found = false;
  std::string profileId;
  if (spaces_) {
    for (const SpaceListEntry& entry : spaces_->ListSpaces()) {
      if (entry.id == spaceId) {
        profileId = entry.profileId;
        found = true;
        break;
      }
    }
  }
  if (!found) {
    for (const AgentSpaceSummary& summary : AgentSummaries()) {
      if (summary.spaceId == spaceId) {
        profileId = summary.profileId;
        found = true;
        break;
      }
    }
  }
  if (found) {
    const int32_t ordinal = SpaceOrdinal(spaceId);
    if (ordinal + 1 < 10) keycapDigit_ = ordinal + 1;
  }
  profileText_ = Utf8ToWide(profileId);
  if (spaceId.size() >= 16 && spaceId.compare(0, 16, kIncognitoPrefix) == 0) {
    profileText_ = I18nString("spaces.builtIn.incognito.singleSpaceName");
    return;
  }
  if (profileId.empty() || !spaces_) return;
  const std::vector<std::string> profiles = spaces_->ListProfiles();
  auto idOf = [](const std::string& text) { return text.substr(0, text.find('\t')); };
  if (profiles.size() == 1 && idOf(profiles[0]) == profileId) profileShown_ = false;
  for (const std::string& text : profiles) {
    if (idOf(text) != profileId) continue;
    const size_t tab = text.find('\t');
    if (tab != std::string::npos && tab + 1 < text.size()) {
      profileText_ = Utf8ToWide(text.substr(tab + 1));
    }
    break;
  }
}

// --- Layout ----------------------------------------------------------------------

bool IxoSpacesStrip::LayoutHoverCard(HDC dc, SpaceHoverCardContent* out) {
  if (!host_ || shownId_.empty() || host_->IsSidebarBusy() || pips_.empty()) return false;
  const SpacePip* pip = nullptr;
  for (const SpacePip& p : pips_) {
    if (p.id == shownId_) {
      pip = &p;
      break;
    }
  }
  if (!pip) return false;
  EnsureFonts();
  SpaceHoverCardContent c;
  c.title = pip->label.empty() ? L"Space" : pip->label;
  if (profileShown_) c.profile = profileText_.empty() ? L"Default" : profileText_;
  if (keycapDigit_ > 0) c.keycap = L"Ctrl+" + std::to_wstring(keycapDigit_);
  if (pip->isAgent) {
    const char* key = pip->status == 2   ? "spaces.hoverCard.status.idle"
                      : pip->status == 3 ? "spaces.hoverCard.status.held"
                      : pip->status == 4 ? "spaces.hoverCard.status.completed"
                      : pip->status == 5 ? "spaces.hoverCard.status.error"
                                         : "spaces.hoverCard.status.running";
    c.statusText = I18nString(key);
  }
  c.status = pip->status;

  const int p = S(6);
  const int m = S(4);
  const int h = S(20);
  const int titleArea = std::min(S(220), 2 * p + MeasureWidth(dc, titleFont_, c.title));
  const int chip = c.profile.empty()
                       ? 0
                       : std::min(S(120), 2 * p + S(16) + S(4) +
                                              MeasureWidth(dc, titleFont_, c.profile));
  const int keycap =
      c.keycap.empty() ? 0 : std::max(MeasureWidth(dc, keycapFont_, c.keycap) + S(12), S(20));
  const int statusLine = c.statusText.empty()
                             ? 0
                             : 2 * p + S(7) + S(5) + MeasureWidth(dc, regularFont_, c.statusText);
  const int header = titleArea + (chip ? S(4) + chip : 0) + (keycap ? S(8) + keycap : 0);
  const int width = std::max(header, statusLine);
  c.cardRect = RECT{0, 0, 2 * m + width, 2 * m + h + (c.statusText.empty() ? 0 : S(20))};
  c.titleRowRect = RECT{m, m, m + titleArea, m + h};
  c.titleTextRect = RECT{m + p, m, m + titleArea - p, m + h};
  int previousRight = c.titleRowRect.right;
  if (chip) {
    const int chipLeft = previousRight + S(4);
    const int iconTop = m + (h - S(16)) / 2;
    c.profileIconRect = RECT{chipLeft + p, iconTop, chipLeft + p + S(16), iconTop + S(16)};
    c.profileTextRect = RECT{c.profileIconRect.right + S(4), m, chipLeft + chip - p, m + h};
    previousRight = chipLeft + chip;
  }
  if (keycap) {
    const int left = previousRight + S(8);
    c.keycapRect = RECT{left, m, left + keycap, m + h};
  }
  if (!c.statusText.empty()) c.statusRect = RECT{m + p, m + h + S(2), m + width, m + h + S(18)};
  *out = std::move(c);
  return true;
}

// --- Window ----------------------------------------------------------------------

bool IxoSpacesStrip::EnsureCardWindow() {
  // The card is owned by the shell window and dies with it.
  if (cardHwnd_ && !IsWindow(cardHwnd_)) cardHwnd_ = nullptr;
  if (cardHwnd_) return true;
  static const bool registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &IxoSpacesStrip::CardWindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kCardClass;
    return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }();
  if (!registered) return false;
  cardHwnd_ = CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOOLWINDOW |
                                  WS_EX_TRANSPARENT,
                              kCardClass, L"", WS_POPUP, 0, 0, 0, 0, host_->Hwnd(), nullptr,
                              GetModuleHandleW(nullptr), this);
  cardLayered_ = true;
  cardRect_ = RECT{};
  return cardHwnd_ != nullptr;
}

void IxoSpacesStrip::UpdateHoverCard(HDC measuringDc) {
  SpaceHoverCardContent laid;
  if (!host_ || !host_->Hwnd() || !LayoutHoverCard(measuringDc, &laid)) {
    if (cardHwnd_ && IsWindowVisible(cardHwnd_)) ShowWindow(cardHwnd_, SW_HIDE);
    return;
  }
  const SIZE size{laid.cardRect.right, laid.cardRect.bottom};
  RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  if (GetMonitorInfoW(MonitorFromPoint(cursorPoint_, MONITOR_DEFAULTTONEAREST), &info)) {
    work = info.rcWork;
  }
  const POINT at = PlaceHoverCard(cursorPoint_, size, work);
  if (!EnsureCardWindow()) return;
  content_ = std::move(laid);
  const RECT screen{at.x, at.y, at.x + size.cx, at.y + size.cy};
  const bool moved = !EqualRect(&screen, &cardRect_);
  const int radius = S(kCardRadius);
  auto roundRegion = [&] {
    SetWindowRgn(cardHwnd_,
                 CreateRoundRectRgn(0, 0, size.cx + 1, size.cy + 1, 2 * radius, 2 * radius), TRUE);
  };
  if (moved) {
    if (!cardLayered_) roundRegion();
    cardRect_ = screen;
  }
  if (moved || !IsWindowVisible(cardHwnd_)) {
    // Shown or moved, the card comes to the top of its window's popups.
    SetWindowPos(cardHwnd_, HWND_TOP, at.x, at.y, size.cx, size.cy,
                 SWP_SHOWWINDOW | SWP_NOACTIVATE);
  }
  if (cardLayered_) {
    const HWND hwnd = cardHwnd_;
    if (RenderLayeredWindow(
            hwnd, size.cx, size.cy, [this, hwnd](HDC dc) { PaintHoverCard(hwnd, dc); },
            [&](double x, double y) {
              return RoundRectCoverage(x, y, size.cx, size.cy, radius, 15);
            },
            255)) {
      return;
    }
    // Without per-pixel alpha the card keeps a rounded region and paints itself.
    cardLayered_ = false;
    SetWindowLongPtrW(cardHwnd_, GWL_EXSTYLE,
                      GetWindowLongPtrW(cardHwnd_, GWL_EXSTYLE) & ~WS_EX_LAYERED);
    roundRegion();
  }
  ::InvalidateRect(cardHwnd_, nullptr, FALSE);
}

void IxoSpacesStrip::PaintHoverCard(HWND hwnd, HDC dc) {
  RECT client{};
  GetClientRect(hwnd, &client);
  if (IsRectEmpty(&client)) return;
  const int w = client.right;
  const int h = client.bottom;
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, w, h);
  if (!memory || !bitmap) {
    if (bitmap) DeleteObject(bitmap);
    if (memory) DeleteDC(memory);
    return;
  }
  HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
  HFONT font = host_->SmallUiFont() ? host_->SmallUiFont() : host_->UiFont();
  HGDIOBJ oldFont = font ? SelectObject(memory, font) : nullptr;
  SetBkMode(memory, TRANSPARENT);
  const IxoPalette palette = host_->CurrentPalette();
  FillSolidRect(memory, &client, palette.popupBackground);
  PaintHoverCardContent(memory, content_, palette);
  BitBlt(dc, 0, 0, w, h, memory, 0, 0, SRCCOPY);
  if (oldFont) SelectObject(memory, oldFont);
  SelectObject(memory, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(memory);
}

void IxoSpacesStrip::PaintHoverCardContent(HDC dc, const SpaceHoverCardContent& c,
                                           const IxoPalette& palette) {
  EnsureFonts();
  const COLORREF surface = palette.popupBackground;
  FillRoundRect(dc, &c.cardRect, S(8), surface);
  StrokeRoundRect(dc, &c.cardRect, S(8), palette.border, 1);
  const COLORREF ink = CardInk(palette);
  const COLORREF tint = Mix(ink, surface, palette.dark ? 71 : 36);
  FillRoundRect(dc, &c.titleRowRect, S(4), tint);
  constexpr UINT kLine = DT_END_ELLIPSIS | DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER;
  DrawCardText(dc, titleFont_, ink, c.title, c.titleTextRect, kLine);
  if (!IsRectEmpty(&c.profileTextRect)) {
    DrawGlyph(dc, &c.profileIconRect, std::wstring(1, wchar_t{0xE77B}), S(14), ink);
    DrawCardText(dc, titleFont_, ink, c.profile, c.profileTextRect, kLine);
  }
  if (!IsRectEmpty(&c.keycapRect)) {
    FillRoundRect(dc, &c.keycapRect, S(5), tint);
    StrokeRoundRect(dc, &c.keycapRect, S(5), Mix(ink, surface, 179),
                    std::max(1, (S(3) + 1) / 2));
    DrawCardText(dc, keycapFont_, ink, c.keycap, c.keycapRect,
                 DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER | DT_CENTER);
  }
  if (!IsRectEmpty(&c.statusRect)) {
    const COLORREF dot = c.status == 5   ? palette.danger
                         : c.status == 3 ? RGB(0xF7, 0x63, 0x0C)
                         : c.status == 2 ? palette.textTertiary
                                         : RGB(0x0F, 0x7B, 0x0F);
    const int d = S(7);
    const int top = (c.statusRect.top + c.statusRect.bottom - d) / 2;
    const RECT dotRect{c.statusRect.left, top, c.statusRect.left + d, top + d};
    FillEllipse(dc, &dotRect, dot);
    RECT text = c.statusRect;
    text.left = dotRect.right + S(5);
    DrawCardText(dc, regularFont_, palette.textSecondary, c.statusText, text, kLine);
  }
}

LRESULT CALLBACK IxoSpacesStrip::CardWindowProc(HWND hwnd, UINT message, WPARAM wParam,
                                                LPARAM lParam) noexcept {
  try {
    switch (message) {
      case WM_NCCREATE: {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        break;
      }
      case WM_NCDESTROY:
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        break;
      case WM_PAINT:
      case WM_PRINTCLIENT: {
        auto* strip = reinterpret_cast<IxoSpacesStrip*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (message == WM_PRINTCLIENT) {
          if (strip) strip->PaintHoverCard(hwnd, reinterpret_cast<HDC>(wParam));
          return 0;
        }
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        if (strip && dc) strip->PaintHoverCard(hwnd, dc);
        EndPaint(hwnd, &ps);
        return 0;
      }
      case WM_ERASEBKGND:
        return 1;
      case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
      case WM_NCHITTEST:
        return HTTRANSPARENT;
      default:
        break;
    }
  } catch (const std::exception& e) {
    LOG(ERROR) << "[IxoClient] hover card: " << e.what();
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// --- Snapshot --------------------------------------------------------------------

// Waits for the window layout verb.
std::string IxoSpacesStrip::HoverCardJson() const {
  const bool shown = cardHwnd_ && IsWindowVisible(cardHwnd_) && !shownId_.empty();
  base::DictValue card;
  card.Set("spaceId", shown ? shownId_ : std::string());
  card.Set("x", shown ? static_cast<int>(cardRect_.left) : 0);
  card.Set("y", shown ? static_cast<int>(cardRect_.top) : 0);
  card.Set("width", shown ? static_cast<int>(cardRect_.right - cardRect_.left) : 0);
  card.Set("height", shown ? static_cast<int>(cardRect_.bottom - cardRect_.top) : 0);
  card.Set("cursorX", static_cast<int>(cursorPoint_.x));
  card.Set("cursorY", static_cast<int>(cursorPoint_.y));
  card.Set("profileShown", shown && profileShown_);
  card.Set("rows", shown ? (content_.statusText.empty() ? 1 : 2) : 0);
  card.Set("tabCountShown", false);
  card.Set("keycap", shown ? WideToUtf8(content_.keycap) : std::string());
  std::string json;
  if (!WriteJson(card, &json)) return "{}";
  return json;
}

}  // namespace ixo_client
