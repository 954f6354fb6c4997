// The first-run window's input: the short message dispatcher and its
// handlers, the pointer, wheel and keys over the page's controls, the focus
// order, and the name field's own keys.
#include <algorithm>
#include <utility>

#include "ixo_hit_rect_automation.h"
#include "ixo_logging.h"
#include "ixo_onboarding_window.h"
#include "ixo_window_boundary.h"
#include "ixo_window_subclass.h"

namespace ixo_client {
namespace {

// The one first-run window whose login page the thread's key hook serves.
IxoOnboardingWindow* g_login_key_window = nullptr;

}  // namespace

// Runs on the thread's keyboard hook. Bit 31 of lParam is clear while a key goes down, so a
// release never counts. Escape is taken only with Ctrl, Shift and Alt up and the focus inside the
// login browser. The post is the last test in the chain, so nothing is posted unless the others
// hold, and a failed post lets the key travel on. Returning 1 swallows the key; the page work
// waits for the posted message rather than running inside the hook.
LRESULT CALLBACK OnboardingLoginKeyProc(int code, WPARAM wParam, LPARAM lParam) noexcept {
  return CatchAtWindowBoundary(
      "IxoOnboardingWindow", static_cast<UINT>(wParam),
      [&]() -> LRESULT {
        IxoOnboardingWindow* window = g_login_key_window;
        const bool pressed = (lParam & (LPARAM(1) << 31)) == 0;
        if (code == HC_ACTION && window && wParam == VK_ESCAPE && pressed &&
            GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_SHIFT) >= 0 &&
            GetKeyState(VK_MENU) >= 0 && window->LoginPageHasFocus() &&
            PostMessageW(window->Hwnd(), IxoOnboardingWindow::kMsgLoginEscape, 0, 0)) {
          return 1;
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
      },
      [&] { return CallNextHookEx(nullptr, code, wParam, lParam); });
}

// Can be called repeatedly with the same value: a held hook is not installed twice, and switching
// off without one does nothing.
void IxoOnboardingWindow::WatchLoginPageKeys(bool on) {
  if (on && !loginKeyHook_) {
    // The thread id limits the hook to this thread's keys, so the window must call this on its own
    // UI thread.
    loginKeyHook_ = SetWindowsHookExW(WH_KEYBOARD, OnboardingLoginKeyProc, nullptr,
                                      GetCurrentThreadId());
    if (loginKeyHook_) {
      g_login_key_window = this;
    } else {
      LOG(WARNING) << "[Onboarding] no key hook for the login page, error " << GetLastError();
    }
  } else if (!on && loginKeyHook_) {
    UnhookWindowsHookEx(std::exchange(loginKeyHook_, nullptr));
    // Another window may have put itself here since, so the pointer is cleared only when it still
    // names this one.
    if (g_login_key_window == this) g_login_key_window = nullptr;
  }
}

// The browser has child windows of its own and the focus may sit in one of them, so descendants
// count as well as the browser window itself.
bool IxoOnboardingWindow::LoginPageHasFocus() const {
  const HWND focus = GetFocus();
  return page_ == signingIn && loginBrowserHwnd_ && focus &&
         (focus == loginBrowserHwnd_ || IsChild(loginBrowserHwnd_, focus));
}

LRESULT IxoOnboardingWindow::OnLoginEscapeMessage(bool* handled) {
  *handled = true;
  // The message was posted, so the page may have changed before it arrived; an Escape meant for
  // the login page must not act on another one.
  if (page_ == signingIn) OnEscape();
  return 0;
}

// --- Messages ----------------------------------------------------------------------------

LRESULT IxoOnboardingWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam,
                                       bool* handled) noexcept {
  return CatchAtWindowBoundary(
      "IxoOnboardingWindow", message,
      [&] { return IxoFramedWindow::OnMessage(message, wParam, lParam, handled); },
      [&]() -> LRESULT {
        // A failed close leaves the gate up; anything else gets the default handling.
        *handled = message == WM_CLOSE;
        return 0;
      });
}

// Handlers that are not given the handled flag, such as activation, work area changes and pointer
// moves, leave it as the caller set it. The others set it when they have dealt with the message.
LRESULT IxoOnboardingWindow::OnClientMessage(UINT message, WPARAM wParam, LPARAM lParam,
                                             bool* handled) {
  switch (message) {
    case WM_CLOSE: return OnCloseMessage(handled);
    case WM_ACTIVATE: return OnActivateMessage(wParam);
    case WM_SETFOCUS: return OnFocusIn(handled);
    case WM_SETTINGCHANGE: return OnWorkAreaChange(message, wParam);
    case WM_DISPLAYCHANGE: return OnWorkAreaChange(message, wParam);
    case WM_SETCURSOR: return OnSetCursor(lParam, handled);
    case WM_CTLCOLOREDIT: return OnNameEditColour(wParam, handled);
    case WM_MOUSEMOVE: return OnPointerMove(lParam);
    case kMsgOpenLoginUrl: return OnOpenLoginUrlMessage(handled);
    case kMsgCardFrame: return OnCardFrameMessage(handled);
    case kMsgFocusLogin: return OnFocusLoginMessage(handled);
    case kMsgLoginEscape: return OnLoginEscapeMessage(handled);
    default: return IxoFramedWindow::OnClientMessage(message, wParam, lParam, handled);
  }
}

// The window is not destroyed here. The message is marked handled, so default processing does not
// destroy it either, and closing is left to the host. Without a host the request is swallowed.
LRESULT IxoOnboardingWindow::OnCloseMessage(bool* handled) {
  *handled = true;
  stepTracker_.Interrupted(false, OnboardingNow());
  if (host_) host_->CloseOnboarding();
  return 0;
}

// Activation focuses the sign-in page once the activation is through.
LRESULT IxoOnboardingWindow::OnActivateMessage(WPARAM wParam) {
  // The low word is zero on deactivation and nonzero when activated by click or otherwise; the
  // high word holds the minimized state and must be left out of the test.
  if (LOWORD(wParam) != 0) PostMessageW(Hwnd(), kMsgFocusLogin, 0, 0);
  return 0;
}

// The focus is passed on to the login browser while it is showing. In other cases the message
// stays unhandled.
LRESULT IxoOnboardingWindow::OnFocusIn(bool* handled) {
  if (page_ == signingIn && loginBrowserHwnd_) {
    FocusLoginBrowser();
    *handled = true;
  }
  return 0;
}

LRESULT IxoOnboardingWindow::OnWorkAreaChange(UINT message, WPARAM wParam) {
  // For a settings change wParam names the setting, but for a display change it holds the colour
  // depth, so that message is recognised by its number alone.
  if (message == WM_DISPLAYCHANGE || wParam == SPI_SETWORKAREA) Refit();
  return 0;
}

// The hand over the two legal links.
LRESULT IxoOnboardingWindow::OnSetCursor(LPARAM lParam, bool* handled) {
  const int hover = hover_index();
  // The low word of lParam is the hit test code. The hover index points into the hit rects, not
  // the controls, and is checked against the list's present size before use.
  if (LOWORD(lParam) != HTCLIENT || hover < 0 || hover >= static_cast<int>(HitRects().size())) {
    return 0;
  }
  // A hit rect's id is the index of its control. Static texts carry -1 and drop out at the range
  // check.
  const int id = HitRects()[hover].id;
  if (id < 0 || id >= static_cast<int>(controls_.size()) ||
      (controls_[id].kind != kControlPrivacyLink && controls_[id].kind != kControlTermsLink)) {
    return 0;
  }
  SetCursor(LoadCursorW(nullptr, IDC_HAND));
  *handled = true;
  // TRUE stops further cursor handling, which would otherwise put the arrow back.
  return TRUE;
}

// Windows paints the edit's background with the returned brush, while the colours set here apply
// behind and on the glyphs. RGB(26, 26, 26) is 0x1A1A1A, the fill PaintPage gives the box around
// the field, so the two must change together.
LRESULT IxoOnboardingWindow::OnNameEditColour(WPARAM wParam, bool* handled) {
  SetTextColor(reinterpret_cast<HDC>(wParam), RGB(255, 255, 255));
  SetBkColor(reinterpret_cast<HDC>(wParam), RGB(26, 26, 26));
  *handled = true;
  return reinterpret_cast<LRESULT>(nameEditBrush_);
}

// The card leans towards the pointer; the frame's hover handling follows.
LRESULT IxoOnboardingWindow::OnPointerMove(LPARAM lParam) {
  if (page_ != welcome) return 0;
  // The coordinates are signed 16-bit values. Without the casts to short, a pointer 5 pixels left
  // of the client area would read as 65531.
  const POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  const RECT card = CardRect();
  card_->SetPointer(point, PtInRect(&card, point) != 0, card);
  StartCardTimerIfNeeded();
  return 0;
}

LRESULT IxoOnboardingWindow::OnOpenLoginUrlMessage(bool* handled) {
  *handled = true;
  if (loginBrowserWindowId_ > 0 && openLoginUrl && !pendingLoginUrl_.empty()) {
    // The exchange empties the pending address before the call begins, so a repeated message or a
    // nested one cannot open it twice. If the browser has no id yet, the address stays pending for
    // a later message.
    openLoginUrl(loginBrowserWindowId_, std::exchange(pendingLoginUrl_, std::string()));
    FocusLoginBrowser();
  }
  return 0;
}

LRESULT IxoOnboardingWindow::OnCardFrameMessage(bool* handled) {
  *handled = true;
  Invalidate();
  StartCardTimerIfNeeded();
  return 0;
}

LRESULT IxoOnboardingWindow::OnFocusLoginMessage(bool* handled) {
  *handled = true;
  if (page_ == signingIn && loginBrowserHwnd_) FocusLoginBrowser();
  return 0;
}

// --- Pointer, wheel and keys ---------------------------------------------------------------

void IxoOnboardingWindow::StartCardTimerIfNeeded() {
  // The running test keeps a timer already going from being restarted by each pointer move or
  // paint. OnTimerFired stops it once the card is at rest.
  if (card_->IsAnimating() && !cardAnimationTimer_.running()) cardAnimationTimer_.Start(16, true);
}

void IxoOnboardingWindow::OnHoverChanged(int newIndex, int) {
  // A negative index means the pointer is over no hit rect, so the card is told that the pointer
  // has left.
  if (page_ == welcome && newIndex < 0) {
    card_->SetPointer(POINT{0, 0}, false, CardRect());
    StartCardTimerIfNeeded();
  }
  Invalidate();
}

void IxoOnboardingWindow::OnLButtonDown(int hitIndex, POINT) { pressedControl_ = hitIndex; }

void IxoOnboardingWindow::OnLButtonUp(int hitIndex, POINT) {
  // The press is cleared before anything else, so a release acts once at most. A click counts only
  // when button down and button up fall on the same hit rect.
  const int pressed = std::exchange(pressedControl_, -1);
  if (pressed < 0 || pressed != hitIndex) return;
  if (hitIndex >= static_cast<int>(HitRects().size())) return;
  const int id = HitRects()[hitIndex].id;
  if (id < 0 || id >= static_cast<int>(controls_.size())) return;
  // A copy, not a reference: it stays whole even if controls_ is replaced while the control is
  // being activated.
  const OnboardingControl control = controls_[id];
  if (control.enabled) ActivateControl(control);
}

void IxoOnboardingWindow::OnMouseWheel(int delta, POINT) {
  if (page_ == signingIn || Overflow() <= 2) return;
  // Multiplying before dividing keeps partial notches. With S(48) equal to 48, a delta of 120
  // gives -48, which scrolls up, and a delta of 30 gives -12.
  ScrollTo(scrollOffset_ + delta * S(48) / -120);
}

// The order of the tests matters: Tab first, then Return or Space on a focused, enabled control,
// then the arrows of the layout page, and scrolling last. On the layout page Up and Down therefore
// change the choice and never scroll.
bool IxoOnboardingWindow::OnKeyDown(UINT key) {
  if (key == VK_TAB) {
    FocusNextControl(GetKeyState(VK_SHIFT) < 0);
    return true;
  }
  if ((key == VK_RETURN || key == VK_SPACE) && focusedControl_ >= 0 &&
      focusedControl_ < static_cast<int>(controls_.size()) && controls_[focusedControl_].enabled) {
    ActivateControl(controls_[focusedControl_]);
    return true;
  }
  if (page_ == layout && (key == VK_UP || key == VK_DOWN)) {
    // Adding 2 modulo 3 steps back without going negative: Up from 0 gives 2, and Down from 2
    // gives 0.
    layoutChoice_ = key == VK_UP ? (layoutChoice_ + 2) % 3 : (layoutChoice_ + 1) % 3;
    // The selected state is stored in the hit rects, so they are rebuilt for automation to see the
    // new choice.
    RebuildControls();
    Invalidate();
    return true;
  }
  if (page_ == signingIn || Overflow() < 3) return IxoFramedWindow::OnKeyDown(key);
  RECT content{};
  ContentRect(&content);
  // A page step is the visible height less S(48), so a strip of the old view stays in sight. With
  // the footer at 700, the content top at 40 and S(48) equal to 48 it is 612. The lower bound
  // keeps a very short view moving.
  const int step = std::max<int>(FooterTop() - content.top - S(48), S(48));
  switch (key) {
    case VK_PRIOR: ScrollTo(scrollOffset_ - step); return true;
    case VK_NEXT: ScrollTo(scrollOffset_ + step); return true;
    case VK_END: ScrollTo(max_scroll()); return true;
    case VK_HOME: ScrollTo(0); return true;
    case VK_UP: ScrollTo(scrollOffset_ - S(48)); return true;
    case VK_DOWN: ScrollTo(scrollOffset_ + S(48)); return true;
    default: return IxoFramedWindow::OnKeyDown(key);
  }
}

// Builds the list of focus stops afresh, finds the current one and moves one place with
// wrap-around. The value -1 stands for the name field, other stops are indices into controls_.
// Disabled controls and the card are passed over.
void IxoOnboardingWindow::FocusNextControl(bool backwards) {
  std::vector<int> stops;
  if (page_ == setName && nameEdit_) stops.push_back(-1);
  for (size_t i = 0; i < controls_.size(); ++i) {
    if (controls_[i].enabled && controls_[i].kind != kControlCard) stops.push_back(static_cast<int>(i));
  }
  if (stops.empty()) return;
  int current = focusedControl_;
  // -1 also means that nothing is focused. When the edit does not really hold the focus it becomes
  // -2, which is never in the list, so the move starts from the first or last stop.
  if (current == -1 && !(nameEdit_ && GetFocus() == nameEdit_)) current = -2;
  auto it = std::find(stops.begin(), stops.end(), current);
  int next;
  if (it == stops.end()) {
    next = backwards ? stops.back() : stops.front();
  } else {
    size_t at = static_cast<size_t>(it - stops.begin());
    // The size is added before 1 is taken away because the index is unsigned. With three stops,
    // backwards from 0 gives (0 + 3 - 1) % 3 = 2.
    at = backwards ? (at + stops.size() - 1) % stops.size() : (at + 1) % stops.size();
    next = stops[at];
  }
  focusedControl_ = next;
  if (next == -1) {
    SetFocus(nameEdit_);
  } else {
    // The controls are painted, not windows, so the keyboard focus goes to this window and
    // focusedControl_ tells which control the keys act on.
    SetFocus(Hwnd());
    const OnboardingControl& control = controls_[next];
    if (Splits() && !IsOnboardingFooterControl(control.kind)) {
      RECT content{};
      ContentRect(&content);
      const int footer = FooterTop();
      if (control.rect.bottom > footer) {
        // Scrolls just far enough to leave S(8) between the control and the footer. With a bottom
        // of 760, a footer at 700 and S(8) equal to 8, the offset grows by 68.
        ScrollTo(scrollOffset_ + control.rect.bottom - footer + S(8));
      } else if (control.rect.top < content.top) {
        ScrollTo(scrollOffset_ + control.rect.top - content.top - S(8));
      }
      // Written again after the scroll, so the new stop holds whatever ScrollTo did to the focus.
      focusedControl_ = next;
    }
    // Automation is told by hit rect index, so the control's id is looked up in the list as it
    // stands after scrolling.
    for (size_t i = 0; i < HitRects().size(); ++i) {
      if (HitRects()[i].id == next) NotifyHitRectFocus(this, static_cast<int>(i), true);
    }
  }
  Invalidate();
}

void IxoOnboardingWindow::OnTimerFired(UINT_PTR id) {
  if (id != cardAnimationTimer_.id()) return;
  if (card_->Tick()) {
    const RECT card = CardRect();
    RECT grown = card;
    const int margin = card_->ShadowMargin(card);
    // The shadow is drawn outside the card, so the repainted area grows by its margin; otherwise
    // stale shadow would stay behind as the card moves.
    InflateRect(&grown, margin, margin);
    InvalidateRect(grown);
  }
  if (!card_->IsAnimating()) cardAnimationTimer_.Stop();
}

void IxoOnboardingWindow::OnDpiChanged(int) { Refit(); }

// The page is laid out for the client it has, whoever changed its size.
void IxoOnboardingWindow::OnSize(int, int) {
  RebuildControls();
  // The name field and the login browser are real windows and do not follow the painted layout, so
  // they are placed again after the rebuild.
  if (nameEdit_ && page_ == setName) UpdateNameField();
  PlaceLoginBrowser();
  Invalidate();
}

// --- The name field ----------------------------------------------------------------------

LRESULT CALLBACK OnboardingNameEditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                        UINT_PTR id, DWORD_PTR data) noexcept {
  return CatchAtWindowBoundary(
      "IxoOnboardingWindow", message,
      [&]() -> LRESULT {
        // The last message a window gets. The subclass is removed here, before the owner pointer
        // is looked at, and the message is still passed down the chain.
        if (message == WM_NCDESTROY) {
          IxoRemoveWindowSubclass(hwnd, &OnboardingNameEditProc, id);
          return IxoDefSubclassProc(hwnd, message, wParam, lParam);
        }
        auto* window = reinterpret_cast<IxoOnboardingWindow*>(data);
        if (!window) return IxoDefSubclassProc(hwnd, message, wParam, lParam);
        return window->OnNameEditMessage(hwnd, message, wParam, lParam);
      },
      [&] { return IxoDefSubclassProc(hwnd, message, wParam, lParam); });
}

LRESULT IxoOnboardingWindow::OnNameEditMessage(HWND edit, UINT message, WPARAM wParam,
                                               LPARAM lParam) {
  if (message == WM_KEYDOWN && wParam == VK_RETURN) {
    SubmitName();
    return 0;
  }
  if (message == WM_KEYDOWN && wParam == VK_TAB) {
    FocusNextControl(GetKeyState(VK_SHIFT) < 0);
    return 0;
  }
  // Handling the key down does not stop the character message that follows it. A single-line edit
  // would beep at these two, so they are dropped.
  if (message == WM_CHAR && (wParam == L'\r' || wParam == L'\t')) return 0;
  return IxoDefSubclassProc(edit, message, wParam, lParam);
}

}  // namespace ixo_client
