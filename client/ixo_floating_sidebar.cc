#include "ixo_floating_sidebar.h"

#include <dwmapi.h>
#include <windowsx.h>

#include <exception>

#include <algorithm>
#include <cmath>
#include <utility>

#include "ixo_logging.h"

namespace ixo_client {
namespace {

double NowMs() {
  LARGE_INTEGER counter, frequency;
  QueryPerformanceCounter(&counter);
  QueryPerformanceFrequency(&frequency);
  return counter.QuadPart * 1000.0 / frequency.QuadPart;
}

bool ClientAnimationOn() {
  BOOL on = TRUE;
  return !SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &on, 0) || on;
}

RECT ClientScreenRect(HWND window) {
  RECT r{};
  GetClientRect(window, &r);
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

constexpr double kSlideMs = 150.0;

}  // namespace

FloatingRevealRules::Action FloatingRevealRules::Tick(uint64_t now, const Sample& s) {
  if (s.revealed && !entered_) entered_ = s.inPanel;
  if (!s.inZone && !s.revealed) {
    hoverStart_ = 0;
    return Action::kNone;
  }
  if (!s.revealed) {
    if (hoverStart_ == 0) {
      hoverStart_ = now;
    } else if (now - hoverStart_ >= kRevealRestMs) {
      return Action::kReveal;
    }
    return Action::kNone;
  }
  const bool grace = entered_ && s.inGrace;
  if (s.inZone || grace || s.held) {
    leaveStart_ = 0;
    return Action::kNone;
  }
  if (leaveStart_ == 0) {
    leaveStart_ = now;
    return Action::kNone;
  }
  if (now - leaveStart_ >= kLeaveMs && now - revealTick_ >= kMinimumShownMs) return Action::kHide;
  return Action::kNone;
}

void FloatingRevealRules::NoteRevealed(uint64_t now) {
  revealTick_ = now;
  leaveStart_ = 0;
  hoverStart_ = 0;
  entered_ = false;
}

void FloatingRevealRules::NoteHidden() {
  hoverStart_ = 0;
  leaveStart_ = 0;
  entered_ = false;
}

IxoFloatingSidebar::~IxoFloatingSidebar() { Destroy(); }

RECT IxoFloatingSidebar::PanelRect(bool revealed) {
  HWND shell = host_.ShellWindow();
  POINT origin{0, 0};
  RECT client{};
  if (shell) {
    ClientToScreen(shell, &origin);
    GetClientRect(shell, &client);
  }
  const int m = Scale(8);
  const int w = Scale(host_.SidebarWidthDip());
  const int left = revealed ? origin.x + m : origin.x - w;
  return RECT{left, origin.y + host_.TopInset() + m, left + w, origin.y + client.bottom - m};
}

bool IxoFloatingSidebar::Create() {
  HWND shell = host_.ShellWindow();
  if (window_ || !shell) return window_ != nullptr;
  const RECT r = PanelRect(false);
  if (r.right <= r.left || r.bottom <= r.top) return false;
  static const ATOM atom = [] {
    WNDCLASSEXW wc{sizeof(wc)};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = &IxoFloatingSidebar::WndProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kFloatingSidebarClass;
    return RegisterClassExW(&wc);
  }();
  if (!atom) return false;
  revealed_ = false;
  rules_.NoteHidden();
  window_ = CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, kFloatingSidebarClass, L"",
                            WS_POPUP, r.left, r.top, r.right - r.left, r.bottom - r.top, shell,
                            nullptr, GetModuleHandleW(nullptr), this);
  if (!window_) return false;
  const DWMNCRENDERINGPOLICY policy = DWMNCRP_DISABLED;
  DwmSetWindowAttribute(window_, DWMWA_NCRENDERING_POLICY, &policy, sizeof(policy));
  Shape();
  SetTimer(window_, kTimerFloatingHover, 30, nullptr);
  return true;
}

void IxoFloatingSidebar::Destroy() {
  if (!window_) return;
  HWND window = std::exchange(window_, nullptr);
  revealed_ = false;
  ownedPopup_ = nullptr;
  slideStart_ = 0;
  KillTimer(window, kTimerFloatingHover);
  KillTimer(window, kTimerFloatingSlide);
  SetWindowLongPtrW(window, GWLP_USERDATA, 0);
  DestroyWindow(window);
}

void IxoFloatingSidebar::Shape() {
  HWND shell = host_.ShellWindow();
  if (!window_ || !shell) return;
  RECT w{};
  GetWindowRect(window_, &w);
  const RECT c = ClientScreenRect(shell);
  const int radius = 2 * Scale(8);
  HRGN region = CreateRoundRectRgn(0, 0, w.right - w.left + 1, w.bottom - w.top + 1, radius, radius);
  RECT visible{};
  IntersectRect(&visible, &w, &c);
  OffsetRect(&visible, -w.left, -w.top);
  HRGN clip = CreateRectRgnIndirect(&visible);
  CombineRgn(region, region, clip, RGN_AND);
  DeleteObject(clip);
  SetWindowRgn(window_, region, TRUE);  // The window owns the region now.
}

void IxoFloatingSidebar::StopSlide() {
  slideStart_ = 0;
  if (window_) KillTimer(window_, kTimerFloatingSlide);
}

void IxoFloatingSidebar::Place() {
  HWND shell = host_.ShellWindow();
  if (!window_ || !shell) return;
  if (IsIconic(shell)) {
    ShowWindow(window_, SW_HIDE);
    return;
  }
  const RECT r = PanelRect(revealed_);
  if (r.bottom <= r.top) {
    ShowWindow(window_, SW_HIDE);
    return;
  }
  StopSlide();
  SetWindowPos(window_, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
               SWP_NOZORDER | SWP_NOACTIVATE | (revealed_ ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
  Shape();
}

void IxoFloatingSidebar::SetRevealed(bool reveal, bool animate) {
  if (!window_ || revealed_ == reveal) return;
  revealed_ = reveal;
  if (reveal) {
    rules_.NoteRevealed(GetTickCount64());
  } else {
    rules_.NoteHidden();
    host_.CloseSidebarPopups();
  }
  if (animate && ClientAnimationOn()) {
    RECT now{};
    GetWindowRect(window_, &now);
    slideFromX_ = now.left;
    slideToX_ = PanelRect(reveal).left;
    slideStart_ = GetTickCount64();
    if (reveal) {
      SetWindowPos(window_, HWND_TOP, 0, 0, 0, 0,
                   SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    }
    slideStartMs_ = NowMs();
    SetTimer(window_, kTimerFloatingSlide, 10, nullptr);
    return;
  }
  Place();
  if (reveal) {
    SetWindowPos(window_, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
    InvalidateRect(window_, nullptr, FALSE);
  }
}

bool IxoFloatingSidebar::Dismiss() {
  if (!window_ || !revealed_) return false;
  Retract(true);
  return true;
}

void IxoFloatingSidebar::Retract(bool animate) {
  if (!window_) return;
  // A tool window that held the panel out holds it no longer.
  ownedPopup_ = nullptr;
  SetRevealed(false, animate);
  if (!animate) Place();
  host_.OnPanelDismissed();
}

void IxoFloatingSidebar::SlideStep() {
  if (!window_ || !slideStart_) return;
  const double t = std::clamp((NowMs() - slideStartMs_) / kSlideMs, 0.0, 1.0);
  const double eased = 1.0 - (1.0 - t) * (1.0 - t);
  const int x = static_cast<int>(std::lround(slideFromX_ + (slideToX_ - slideFromX_) * eased));
  RECT r{};
  GetWindowRect(window_, &r);
  if (x != r.left) {
    SetWindowPos(window_, nullptr, x, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    Shape();
  }
  if (t >= 1.0) {
    StopSlide();
    if (!revealed_) {
      ShowWindow(window_, SW_HIDE);
      return;
    }
  }
  InvalidateRect(window_, nullptr, FALSE);
  UpdateWindow(window_);
}

void IxoFloatingSidebar::HoverTick() {
  HWND shell = host_.ShellWindow();
  if (!window_ || !shell || IsIconic(shell) || !IsWindowVisible(shell)) return;
  SlideStep();
  if (IsWindowVisible(window_) && host_.ShellPaintCount() != shellPaintsSeen_) {
    shellPaintsSeen_ = host_.ShellPaintCount();
    InvalidateRect(window_, nullptr, FALSE);
  }
  POINT p{};
  if (!GetCursorPos(&p)) return;
  RECT f{}, s{};
  GetWindowRect(window_, &f);
  GetWindowRect(shell, &s);
  const RECT client = ClientScreenRect(shell);
  // While parked the panel's own rectangle lies left of the window; at rest
  // it is at its revealed place.
  const RECT target = PanelRect(revealed_);
  const int edge = revealed_ ? target.right : client.left + Scale(8);
  const RECT zone{s.left, target.top, std::min<LONG>(s.right, edge), target.bottom};
  FloatingRevealRules::Sample sample;
  sample.revealed = revealed_;
  sample.inZone = PtInRect(&zone, p) != FALSE;
  if (!sample.inZone && WindowFromPoint(p) != shell) host_.ClearTooltip();
  RECT visible{};
  IntersectRect(&visible, &f, &client);
  sample.inPanel = PtInRect(&visible, p) != FALSE;
  RECT grace = s;
  InflateRect(&grace, Scale(200), Scale(200));
  sample.inGrace = !PtInRect(&s, p) && PtInRect(&grace, p);
  if (ownedPopup_ && (!IsWindow(ownedPopup_) || !IsWindowVisible(ownedPopup_))) ownedPopup_ = nullptr;
  sample.held = revealed_ && (ownedPopup_ || host_.HoldsRevealed());
  switch (rules_.Tick(GetTickCount64(), sample)) {
    case FloatingRevealRules::Action::kReveal:
      SetRevealed(true, true);
      break;
    case FloatingRevealRules::Action::kHide:
      SetRevealed(false, true);
      break;
    case FloatingRevealRules::Action::kNone:
      break;
  }
}

LRESULT CALLBACK IxoFloatingSidebar::WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept {
  try {
    if (msg == WM_NCCREATE) {
      auto* create = reinterpret_cast<CREATESTRUCTW*>(lp);
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<IxoFloatingSidebar*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (msg == WM_NCDESTROY) SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    if (self) return self->OnMessage(hwnd, msg, wp, lp);
  } catch (const std::exception& e) {
    LOG(ERROR) << "[IxoFloatingSidebar] message " << msg << " failed: " << e.what();
  } catch (...) {
    LOG(ERROR) << "[IxoFloatingSidebar] message " << msg << " failed";
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

LRESULT IxoFloatingSidebar::OnMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT client{};
      GetClientRect(hwnd, &client);
      host_.PaintImage(dc, client);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_PRINTCLIENT: {
      RECT client{};
      GetClientRect(hwnd, &client);
      host_.PaintImage(reinterpret_cast<HDC>(wp), client);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_TIMER:
      if (wp == kTimerFloatingHover) {
        HoverTick();
      } else if (wp == kTimerFloatingSlide) {
        SlideStep();
      } else {
        host_.OnPanelDragTimer(hwnd, wp);
      }
      return 0;
    case WM_MOUSEMOVE:
      // A press on the rows may be dragging, held revealed or not.
      if (host_.OnPanelSidebarMouse(msg, wp, lp)) return 0;
      if (revealed_) {
        host_.OnPanelMouseMove(POINT{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))});
        if (!tracking_) {
          TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, hwnd, 0};
          tracking_ = TrackMouseEvent(&track) != FALSE;
        }
      }
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (revealed_) {
        host_.OnPanelButtonDown(POINT{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))},
                                msg == WM_LBUTTONDBLCLK, wp);
      }
      return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
      if (host_.OnPanelSidebarMouse(msg, wp, lp)) return 0;
      break;
    case WM_RBUTTONUP:
      if (!revealed_) break;
      host_.OnPanelRightClick(POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
      return 0;
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
      if (!revealed_) break;
      {
        POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};  // screen coordinates
        ScreenToClient(hwnd, &p);
        host_.OnPanelWheel(p, GET_WHEEL_DELTA_WPARAM(wp), msg == WM_MOUSEHWHEEL,
                           GET_KEYSTATE_WPARAM(wp));
      }
      return 0;
    case WM_XBUTTONDOWN:
    case WM_XBUTTONDBLCLK:
      if (!revealed_) break;
      host_.OnPanelSideButton(GET_XBUTTON_WPARAM(wp) == XBUTTON2);
      return TRUE;
    case WM_XBUTTONUP:
      if (!revealed_) break;
      return TRUE;
    case WM_MOUSELEAVE: {
      tracking_ = false;
      if (!revealed_ || host_.DragFromPanel()) break;
      // A window of the panel's own took the pointer: it is still over the panel.
      POINT p{};
      HWND under = GetCursorPos(&p) ? WindowFromPoint(p) : nullptr;
      if (under && GetAncestor(under, GA_ROOT) == hwnd) return 0;
      host_.OnPanelMouseLeave();
      return 0;
    }
    case WM_DESTROY:
      KillTimer(hwnd, kTimerFloatingHover);
      KillTimer(hwnd, kTimerFloatingSlide);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace ixo_client
