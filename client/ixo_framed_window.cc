#include "ixo_framed_window.h"

#include "ixo_app_icon.h"
#include "ixo_callback_fault_guard.h"
#include "ixo_fonts.h"
#include "ixo_placement.h"
#include "ixo_text_draw.h"

#include <dwmapi.h>
#include <windowsx.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace ixo_client {
namespace {

constexpr COLORREF kCloseHover = 0x1C2BC4;

// Per-thread list of windows with dialog-key routing and its message hook.
// Leaked on purpose: thread_local destructors are fragile with this runtime.
struct DialogKeyState {
  std::vector<std::pair<HWND, int>> windows;
  HHOOK hook = nullptr;
};

thread_local DialogKeyState* t_dialogKeys = nullptr;

DialogKeyState& ThreadDialogKeys() {
  if (!t_dialogKeys) t_dialogKeys = new DialogKeyState();
  return *t_dialogKeys;
}

LRESULT CALLBACK DialogKeysHookProc(int code, WPARAM wParam, LPARAM lParam) noexcept {
  const ixo_win::CallbackFaultGuard guard("IxoFramedWindow dialog keys hook");
  if (code == HC_ACTION && wParam == PM_REMOVE && lParam) {
    MSG* msg = reinterpret_cast<MSG*>(lParam);
    try {
      if (HandleDialogKey(*msg)) {
        msg->message = WM_NULL;
        msg->wParam = 0;
      }
    } catch (...) {
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

int MetricForDpi(int index, int dpi) {
  return GetSystemMetricsForDpi(index, static_cast<UINT>(dpi ? dpi : 96));
}

}  // namespace

// --- Caption geometry ---------------------------------------------------------

RECT CaptionButtonRect(const CaptionLayout& layout, int kind) {
  if (layout.width <= 0 || layout.height <= 0 || layout.buttonWidth <= 0) return RECT{};
  const struct {
    int kind;
    bool present;
  } order[] = {{4, layout.close}, {3, layout.maximize}, {2, layout.minimize}};
  int x = layout.width;
  for (const auto& button : order) {
    if (!button.present) continue;
    x -= layout.buttonWidth;
    if (button.kind == kind) return RECT{x, 0, x + layout.buttonWidth, layout.height};
  }
  return RECT{};
}

int CaptionButtonAt(const CaptionLayout& layout, int x, int y) {
  if (y < 0 || y >= layout.height) return 0;
  for (int kind : {4, 3, 2}) {
    const RECT r = CaptionButtonRect(layout, kind);
    if (r.right > r.left && x >= r.left && x < r.right) return kind;
  }
  return 1;
}

int FrameThickness(int dpi, bool vertical) {
  return MetricForDpi(vertical ? SM_CYFRAME : SM_CXFRAME, dpi) +
         MetricForDpi(SM_CXPADDEDBORDER, dpi);
}

// --- Dialog keys --------------------------------------------------------------

void RegisterDialogKeys(HWND window, int keys) {
  if (!window || keys == 0) return;
  DialogKeyState& state = ThreadDialogKeys();
  auto it = std::find_if(state.windows.begin(), state.windows.end(),
                         [window](const auto& e) { return e.first == window; });
  if (it != state.windows.end()) {
    it->second = keys;
  } else {
    state.windows.emplace_back(window, keys);
  }
  if (!state.hook) {
    state.hook = SetWindowsHookExW(WH_GETMESSAGE, &DialogKeysHookProc, nullptr,
                                   GetCurrentThreadId());
  }
}

void UnregisterDialogKeys(HWND window) {
  if (!t_dialogKeys) return;
  DialogKeyState& state = *t_dialogKeys;
  state.windows.erase(std::remove_if(state.windows.begin(), state.windows.end(),
                                     [window](const auto& e) { return e.first == window; }),
                      state.windows.end());
  if (state.windows.empty() && state.hook) {
    UnhookWindowsHookEx(state.hook);
    state.hook = nullptr;
  }
}

bool HandleDialogKey(const MSG& message) {
  if (message.message != WM_KEYDOWN && message.message != WM_CHAR &&
      message.message != WM_SYSKEYDOWN && message.message != WM_SYSCHAR) {
    return false;
  }
  if (!message.hwnd || !t_dialogKeys || t_dialogKeys->windows.empty()) return false;
  const auto& windows = t_dialogKeys->windows;
  HWND current = message.hwnd;
  for (int depth = 0; current && depth < 9; ++depth, current = GetParent(current)) {
    auto it = std::find_if(windows.begin(), windows.end(),
                           [current](const auto& e) { return e.first == current; });
    if (it == windows.end()) continue;
    const int keys = it->second;
    const bool keyDown = message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN;
    bool wanted = false;
    switch (message.wParam) {
      case 9:
        wanted = (keys & kDialogKeyTab) != 0;
        break;
      case 13:
        wanted = (keys & kDialogKeyEnter) != 0;
        break;
      case 27:
        wanted = (keys & kDialogKeyEscape) != 0;
        break;
      case 37:
      case 38:
      case 39:
      case 40:
        wanted = (keys & kDialogKeyArrows) != 0 && keyDown;
        break;
      default:
        break;
    }
    if (!wanted) return false;
    MSG copy = message;
    return IsDialogMessageW(current, &copy) != FALSE;
  }
  return false;
}

// --- IxoCustomFrame -------------------------------------------------------------

void IxoCustomFrame::Attach(HWND window, int captionButtons, const IxoFrameStyle& style) {
  hwnd_ = window;
  captionButtons_ = captionButtons;
  const UINT dpi = GetDpiForWindow(window);
  if (dpi) dpi_ = static_cast<int>(dpi);
  EnsureFonts();
  ApplyFrameStyle(style);
  if (HICON big = LoadAppIcon(32)) SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
  if (HICON small = LoadAppIcon(16)) {
    SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
  }
  SetWindowPos(window, nullptr, 0, 0, 0, 0,
               SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void IxoCustomFrame::ApplyFrameStyle(const IxoFrameStyle& style) {
  if (!hwnd_) return;
  const BOOL dark = style.dark ? TRUE : FALSE;
  DwmSetWindowAttribute(hwnd_, ixo_win::kDwmwaUseImmersiveDarkMode, &dark, sizeof(dark));
  const DWORD corner = ixo_win::kDwmwcpRound;
  DwmSetWindowAttribute(hwnd_, ixo_win::kDwmwaWindowCornerPreference, &corner, sizeof(corner));
  const COLORREF border = BlendColor(style.background, style.ink, 209);
  DwmSetWindowAttribute(hwnd_, ixo_win::kDwmwaBorderColor, &border, sizeof(border));
}

void IxoCustomFrame::EnsureFonts() {
  if (fontDpi_ == dpi_ && titleFont_ && glyphFont_) return;
  HFONT title = CreateUiFont(dpi_, 13, 600);
  HFONT glyph = CreateCaptionGlyphFont(dpi_);
  if (title && glyph) {
    if (titleFont_) DeleteObject(titleFont_);
    if (glyphFont_) DeleteObject(glyphFont_);
    titleFont_ = title;
    glyphFont_ = glyph;
    fontDpi_ = dpi_;
    return;
  }
  if (title) DeleteObject(title);
  if (glyph) DeleteObject(glyph);
}

void IxoCustomFrame::ReleaseGdi() {
  if (titleFont_) DeleteObject(titleFont_);
  if (glyphFont_) DeleteObject(glyphFont_);
  if (captionBrush_) DeleteObject(captionBrush_);
  if (buttonBrush_) DeleteObject(buttonBrush_);
  titleFont_ = nullptr;
  glyphFont_ = nullptr;
  captionBrush_ = nullptr;
  buttonBrush_ = nullptr;
  fontDpi_ = 0;
}

CaptionLayout IxoCustomFrame::Layout() const {
  CaptionLayout layout;
  RECT client{};
  if (hwnd_) GetClientRect(hwnd_, &client);
  layout.width = client.right - client.left;
  layout.height = BandHeight();
  layout.buttonWidth = ButtonWidth();
  layout.close = (captionButtons_ & 1) != 0;
  layout.minimize = (captionButtons_ & 2) != 0;
  layout.maximize = (captionButtons_ & 4) != 0;
  return layout;
}

RECT IxoCustomFrame::ButtonRect(int kind) const { return CaptionButtonRect(Layout(), kind); }

int IxoCustomFrame::CaptionHitTest(POINT point) const {
  const CaptionLayout layout = Layout();
  if (point.y < 0 || point.y >= layout.height) return HTCLIENT;
  if (layout.buttonWidth > 0 && layout.width > 0) {
    switch (CaptionButtonAt(layout, point.x, point.y)) {
      case 4:
        return HTCLOSE;
      case 3:
        return HTMAXBUTTON;
      case 2:
        return HTMINBUTTON;
      default:
        break;
    }
  }
  if (interactive_ && interactive_(interactiveContext_, point)) return HTCLIENT;
  return HTCAPTION;
}

void IxoCustomFrame::RepaintBand() {
  if (!hwnd_) return;
  RECT band{};
  GetClientRect(hwnd_, &band);
  band.bottom = std::min<LONG>(band.bottom, BandHeight());
  InvalidateRect(hwnd_, &band, FALSE);
}

void IxoCustomFrame::WindowSizeForClient(SIZE* out, int clientWidth, int clientHeight) const {
  if (!out) return;
  const int frameX = MetricForDpi(SM_CXFRAME, dpi_) + MetricForDpi(SM_CXPADDEDBORDER, dpi_);
  const int frameY = MetricForDpi(SM_CYFRAME, dpi_) + MetricForDpi(SM_CXPADDEDBORDER, dpi_);
  out->cx = MulDiv(clientWidth, dpi_, 96) + 2 * frameX;
  out->cy = MulDiv(clientHeight + captionHeight_, dpi_, 96) + frameY;
}

bool IxoCustomFrame::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam,
                                   LRESULT* result) {
  if (!hwnd_) return false;
  *result = 0;
  switch (message) {
    case WM_SIZE:
    case WM_ACTIVATE:
    case WM_SETTEXT:
      RepaintBand();
      return false;
    case WM_NCCALCSIZE: {
      RECT* proposed = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0]
                              : reinterpret_cast<RECT*>(lParam);
      const int frameX = MetricForDpi(SM_CXFRAME, dpi_) + MetricForDpi(SM_CXPADDEDBORDER, dpi_);
      const int frameY = MetricForDpi(SM_CYFRAME, dpi_) + MetricForDpi(SM_CXPADDEDBORDER, dpi_);
      proposed->left += frameX;
      proposed->right -= frameX;
      proposed->bottom -= frameY;
      if (IsZoomed(hwnd_)) proposed->top += frameY;
      return true;
    }
    case WM_NCHITTEST: {
      const LRESULT def = DefWindowProcW(hwnd_, message, wParam, lParam);
      if (def != HTCLIENT) {
        *result = def;
        return true;
      }
      POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ScreenToClient(hwnd_, &point);
      const LONG_PTR style = GetWindowLongPtrW(hwnd_, GWL_STYLE);
      if ((style & WS_THICKFRAME) && !IsZoomed(hwnd_) && point.y < FrameThickness(dpi_, true)) {
        *result = HTTOP;
      } else {
        *result = CaptionHitTest(point);
      }
      return true;
    }
    case WM_NCMOUSEMOVE: {
      const int part =
          (wParam == HTMINBUTTON || wParam == HTMAXBUTTON || wParam == HTCLOSE) ? static_cast<int>(wParam) : 0;
      if (part != hovered_) {
        hovered_ = part;
        RepaintBand();
      }
      TRACKMOUSEEVENT track{};
      track.cbSize = sizeof(track);
      track.dwFlags = TME_LEAVE | TME_NONCLIENT;
      track.hwndTrack = hwnd_;
      TrackMouseEvent(&track);
      return true;
    }
    case WM_NCLBUTTONDOWN:
      if (wParam == HTMINBUTTON || wParam == HTMAXBUTTON || wParam == HTCLOSE) {
        pressed_ = static_cast<int>(wParam);
        return true;
      }
      return false;
    case WM_NCLBUTTONUP: {
      if (!pressed_) return false;
      const int pressed = std::exchange(pressed_, 0);
      if (static_cast<int>(wParam) == pressed) {
        if (pressed == HTMAXBUTTON) {
          ShowWindow(hwnd_, IsZoomed(hwnd_) ? SW_RESTORE : SW_SHOWMAXIMIZED);
        } else if (pressed == HTMINBUTTON) {
          ShowWindow(hwnd_, SW_MINIMIZE);
        } else if (pressed == HTCLOSE) {
          PostMessageW(hwnd_, WM_CLOSE, 0, 0);
        }
      }
      return true;
    }
    case WM_NCLBUTTONDBLCLK:
      // No maximize button: a caption double click must not maximize.
      return wParam == HTCAPTION && !(captionButtons_ & 4);
    case WM_MOUSEMOVE:
      if (hovered_) {
        hovered_ = 0;
        RepaintBand();
      }
      return false;
    case WM_NCMOUSELEAVE:
      if (hovered_) {
        hovered_ = 0;
        RepaintBand();
      }
      pressed_ = 0;
      return true;
    case WM_DPICHANGED:
      dpi_ = HIWORD(wParam) ? HIWORD(wParam) : dpi_;
      EnsureFonts();
      return false;
    default:
      return false;
  }
}

COLORREF IxoCustomFrame::NormalGlyphColour(const IxoFrameStyle& style) const {
  return (dimWhenInactive_ && GetActiveWindow() != hwnd_) ? style.textTertiary : style.text;
}

void IxoCustomFrame::PaintCaption(HDC dc, const IxoFrameStyle& style, bool showIcon,
                                  const wchar_t* title) {
  if (!hwnd_ || !dc) return;
  EnsureFonts();
  RECT band{};
  GetClientRect(hwnd_, &band);
  band.bottom = std::min<LONG>(band.bottom, BandHeight());
  if (!captionBrush_ || captionBrushColour_ != style.background) {
    if (captionBrush_) DeleteObject(captionBrush_);
    captionBrush_ = CreateSolidBrush(style.background);
    captionBrushColour_ = style.background;
  }
  FillRect(dc, &band, captionBrush_);
  SetBkMode(dc, TRANSPARENT);
  const COLORREF colour = NormalGlyphColour(style);
  auto scale = [this](int v) { return MulDiv(v, dpi_, 96); };
  if (showIcon) {
    const std::vector<uint8_t>& icon = AppIconPixels256();
    if (!icon.empty()) {
      const int side = scale(16);
      const int top = band.top + (band.bottom - band.top - side) / 2;
      RECT square{scale(12), top, scale(12) + side, top + side};
      DrawPixelsScaled(dc, &square, icon.data(), 256, 256);
    }
  }
  wchar_t buffer[255] = {};
  const wchar_t* text = title;
  if (!text) {
    GetWindowTextW(hwnd_, buffer, 255);
    text = buffer;
  }
  if (text[0]) {
    const int left = showIcon ? scale(40) : scale(12);
    const CaptionLayout layout = Layout();
    int buttons = 0;
    for (int kind : {4, 3, 2}) {
      const RECT r = CaptionButtonRect(layout, kind);
      buttons += r.right - r.left;
    }
    RECT area{left, band.top, band.right - std::max(left, buttons), band.bottom};
    HGDIOBJ old = titleFont_ ? SelectObject(dc, titleFont_) : nullptr;
    SetTextColor(dc, colour);
    IxoDrawText(dc, text, -1, &area, DT_END_ELLIPSIS | DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
    if (titleFont_) SelectObject(dc, old);
  }
  PaintButtons(dc, style);
}

void IxoCustomFrame::PaintButtons(HDC dc, const IxoFrameStyle& style) {
  if (!hwnd_ || !dc) return;
  EnsureFonts();
  SetBkMode(dc, TRANSPARENT);
  HGDIOBJ old = glyphFont_ ? SelectObject(dc, glyphFont_) : nullptr;
  const COLORREF normal = NormalGlyphColour(style);
  const CaptionLayout layout = Layout();
  struct Button {
    int kind;
    int part;
    const wchar_t* glyph;
  };
  const wchar_t* maxGlyph = IsZoomed(hwnd_) ? L"\uE923" : L"\uE922";
  const Button buttons[] = {{2, HTMINBUTTON, L"\uE921"}, {3, HTMAXBUTTON, maxGlyph},
                            {4, HTCLOSE, L"\uE8BB"}};
  for (const Button& b : buttons) {
    RECT r = CaptionButtonRect(layout, b.kind);
    if (r.right <= r.left) continue;
    COLORREF glyphColour = normal;
    if (hovered_ == b.part) {
      const COLORREF fill = b.kind == 4 ? kCloseHover : style.buttonPressed;
      if (!buttonBrush_ || buttonBrushColour_ != fill) {
        if (buttonBrush_) DeleteObject(buttonBrush_);
        buttonBrush_ = CreateSolidBrush(fill);
        buttonBrushColour_ = fill;
      }
      FillRect(dc, &r, buttonBrush_);
      glyphColour = b.kind == 4 ? 0xFFFFFF : style.text;
    }
    SetTextColor(dc, glyphColour);
    IxoDrawText(dc, b.glyph, 1, &r, DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER | DT_CENTER);
  }
  if (glyphFont_) SelectObject(dc, old);
}

// --- IxoFramedWindow -------------------------------------------------------------

IxoFramedWindow::IxoFramedWindow() { DefaultFrameStyle(&frameStyle_); }

IxoFramedWindow::~IxoFramedWindow() {
  if (Hwnd() && dialogKeysRegistered_) {
    UnregisterDialogKeys(Hwnd());
    dialogKeysRegistered_ = false;
  }
  frame_.ReleaseGdi();
}

void IxoFramedWindow::GetFrameStyle(IxoFrameStyle* out) { DefaultFrameStyle(out); }

LRESULT IxoFramedWindow::OnClientMessage(UINT, WPARAM, LPARAM, bool*) { return 0; }

bool IxoFramedWindow::InteractiveThunk(void* context, POINT point) {
  return static_cast<IxoFramedWindow*>(context)->IsInteractiveCaptionPoint(point);
}

HWND IxoFramedWindow::Create(const WindowClassSpec& spec, DWORD exStyle, DWORD style,
                             const RECT& rect, HWND owner, const wchar_t* title,
                             const IxoFrameOptions& options) {
  options_ = options;
  GetFrameStyle(&frameStyle_);
  HWND hwnd = IxoWindow::Create(spec, exStyle, style, rect, owner, title);
  if (!hwnd) return nullptr;
  frame_.set_caption_height(options_.captionHeight);
  frame_.set_dim_when_inactive(options_.dimWhenInactive);
  frame_.set_interactive_point(&IxoFramedWindow::InteractiveThunk, this);
  frame_.Attach(hwnd, options_.captionButtons, frameStyle_);
  if (options_.dialogKeys != 0) {
    RegisterDialogKeys(hwnd, options_.dialogKeys);
    dialogKeysRegistered_ = true;
  }
  return hwnd;
}

LRESULT IxoFramedWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  LRESULT result = 0;
  if (frame_.HandleMessage(message, wParam, lParam, &result)) {
    if (message == WM_NCMOUSEMOVE || message == WM_NCMOUSELEAVE) OnNonClientHover();
    *handled = true;
    return result;
  }
  return OnClientMessage(message, wParam, lParam, handled);
}

void IxoFramedWindow::RefreshPalette() {
  IxoWindow::RefreshPalette();
  GetFrameStyle(&frameStyle_);
  frame_.ApplyFrameStyle(frameStyle_);
  OnFrameStyleChanged();
  Invalidate();
  if (Hwnd()) RedrawWindow(Hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void IxoFramedWindow::OnDestroy() {
  if (dialogKeysRegistered_) {
    UnregisterDialogKeys(Hwnd());
    dialogKeysRegistered_ = false;
  }
  IxoWindow::OnDestroy();
}

void IxoFramedWindow::ContentRect(RECT* out) const {
  if (!out) return;
  RECT client{};
  if (Hwnd()) GetClientRect(Hwnd(), &client);
  client.top = std::min<LONG>(frame_.BandHeight(), client.bottom);
  *out = client;
}

void IxoFramedWindow::PaintCaption(HDC dc, const wchar_t* title) {
  frame_.PaintCaption(dc, frameStyle_, options_.showIcon, title);
}

void IxoFramedWindow::PaintCaptionButtons(HDC dc) { frame_.PaintButtons(dc, frameStyle_); }

RECT InsetWorkAreaRect(const RECT& work, int scaled24) {
  const int width = work.right - work.left;
  const int height = work.bottom - work.top;
  const int dx = std::max(0, std::min(width / 16, scaled24));
  const int dy = std::max(0, std::min(height / 16, scaled24));
  return RECT{work.left + dx, work.top + dy, work.right - dx, work.bottom - dy};
}

RECT ClampRectToArea(const RECT& window, const RECT& area) {
  const int width =
      std::max(0, std::min<int>(area.right - area.left, window.right - window.left));
  const int height =
      std::max(0, std::min<int>(area.bottom - area.top, window.bottom - window.top));
  const int x = std::min<int>(area.right - width, std::max(area.left, window.left));
  const int y = std::min<int>(area.bottom - height, std::max(area.top, window.top));
  return RECT{x, y, x + width, y + height};
}

void IxoFramedWindow::InsetWorkArea(RECT* out) const {
  if (!out) return;
  const RECT work =
      MonitorWorkArea(Hwnd() ? MonitorFromWindow(Hwnd(), MONITOR_DEFAULTTONEAREST) : nullptr);
  *out = InsetWorkAreaRect(work, Scale(24));
}

void IxoFramedWindow::ClampToWorkArea() {
  if (!Hwnd() || IsZoomed(Hwnd()) || IsIconic(Hwnd())) return;
  RECT area{};
  InsetWorkArea(&area);
  RECT current{};
  GetWindowRect(Hwnd(), &current);
  const RECT placed = ClampRectToArea(current, area);
  if (EqualRect(&placed, &current)) return;
  const bool sameSize = placed.right - placed.left == current.right - current.left &&
                        placed.bottom - placed.top == current.bottom - current.top;
  SetWindowPos(Hwnd(), nullptr, placed.left, placed.top, placed.right - placed.left,
               placed.bottom - placed.top,
               SWP_NOZORDER | SWP_NOACTIVATE | (sameSize ? SWP_NOSIZE : 0));
}

void IxoFramedWindow::PlaceOnOwnerMonitor(HWND reference) {
  if (!Hwnd()) return;
  const bool liveReference = reference && IsWindow(reference);
  HMONITOR monitor = nullptr;
  if (liveReference) {
    monitor = MonitorFromWindow(reference, MONITOR_DEFAULTTONEAREST);
  } else if (HWND owner = GetWindow(Hwnd(), GW_OWNER)) {
    monitor = MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST);
  } else {
    POINT cursor{};
    GetCursorPos(&cursor);
    monitor = MonitorFromPoint(cursor, MONITOR_DEFAULTTOPRIMARY);
  }
  const RECT work = MonitorWorkArea(monitor);
  const RECT inset = InsetWorkAreaRect(work, Scale(24));
  RECT centreOn = work;
  RECT referenceRect{};
  if (liveReference && !IsIconic(reference) && GetWindowRect(reference, &referenceRect)) {
    centreOn = referenceRect;
  }
  RECT current{};
  GetWindowRect(Hwnd(), &current);
  const int width = std::min<int>(current.right - current.left, inset.right - inset.left);
  const int height = std::min<int>(current.bottom - current.top, inset.bottom - inset.top);
  const int x = centreOn.left + (centreOn.right - centreOn.left - width) / 2;
  const int y = centreOn.top + (centreOn.bottom - centreOn.top - height) / 3;
  const RECT placed = ClampRectToArea(RECT{x, y, x + width, y + height}, inset);
  const bool sameSize = placed.right - placed.left == current.right - current.left &&
                        placed.bottom - placed.top == current.bottom - current.top;
  SetWindowPos(Hwnd(), nullptr, placed.left, placed.top, placed.right - placed.left,
               placed.bottom - placed.top,
               SWP_NOZORDER | SWP_NOACTIVATE | (sameSize ? SWP_NOSIZE : 0));
}

}  // namespace ixo_client
