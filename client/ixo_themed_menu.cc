#include "ixo_themed_menu.h"

#include "ixo_callback_fault_guard.h"
#include "ixo_dispatched_calls.h"
#include "ixo_card_flight.h"
#include "ixo_frame_clock.h"
#include "ixo_frame_style.h"
#include "ixo_logging.h"
#include "ixo_menu.h"
#include "ixo_modal_loop.h"
#include "ixo_popover.h"
#include "ixo_window_boundary.h"

#include <dwmapi.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace ixo_client {

namespace {

constexpr double kFlightTimeoutMs = 1220.0;
constexpr double kPaintWaitMs = 250.0;
constexpr double kFadeMs = 160.0;
constexpr size_t kOriginLimit = 64;

struct RevealState {
  POINT origin{};
  bool waiting = false;
  double waitStart = 0;
  int ticks = 0;
  int flightId = 0;
  double flightStart = 0;
  bool fading = false;
  double fadeStart = 0;
};

struct RevealTables {
  std::map<HWND, RevealState> reveals;
  std::map<HWND, POINT> origins;
  int tickId = 0;
};

RevealTables& Tables() {
  static auto* tables = new RevealTables();
  return *tables;
}

struct MenuTracking {
  int depth = 0;
  HHOOK hooks[3] = {nullptr, nullptr, nullptr};
  HMONITOR monitor = nullptr;
  HWND revealTarget = nullptr;
  // The popup this call tracks and the point it opens at.
  HMENU root = nullptr;
  POINT anchor{};
  UINT flags = 0;  // the alignment flags of the call
  // The owner of each running call, outermost first.
  std::vector<HWND> owners;
  // Wine raised an owner over its menus while they ran: they go back in
  // front whenever the menu's loop idles, until the outermost call returns.
  bool raisedOver = false;
};

// The popup a menu window shows; null when it does not say.
HMENU MenuOfWindow(HWND window) {
  return reinterpret_cast<HMENU>(SendMessageW(window, MN_GETHMENU, 0, 0));
}

MenuTracking& Tracking() {
  static auto* tracking = new MenuTracking();
  return *tracking;
}

int DpiOf(HWND window) {
  const int dpi = window ? static_cast<int>(GetDpiForWindow(window)) : 0;
  return dpi > 0 ? dpi : 96;
}

IxoCardFlight::Look CardLookFor(HWND window, int durationMs) {
  const int dpi = DpiOf(window);
  DWORD corner = 0;
  const bool small =
      SUCCEEDED(DwmGetWindowAttribute(window, ixo_win::kDwmwaWindowCornerPreference, &corner,
                                      sizeof(corner))) &&
      corner == ixo_win::kDwmwcpRoundSmall;
  IxoCardFlight::Look look;
  look.cornerRadius = MulDiv(small ? 4 : 8, dpi, 96);
  look.edgeColor = 0xFFFFFF;
  look.shadowExtent = MulDiv(20, dpi, 96);
  look.shadowSoftness = MulDiv(16, dpi, 96);
  look.shadowOffsetY = MulDiv(4, dpi, 96);
  look.shadowOpacity = 0.22;
  look.durationMs = durationMs;
  look.topmost = true;
  return look;
}

IxoCardFlight::Anchor CardAnchorFor(HWND window, POINT origin) {
  RECT rect{};
  GetWindowRect(window, &rect);
  IxoCardFlight::Anchor anchor;
  anchor.kind = 1;
  anchor.point = origin;
  anchor.size = std::max<int32_t>(MulDiv(28, DpiOf(window), 96), (rect.right - rect.left) / 6);
  return anchor;
}

void RevealDone(HWND window) {
  ShowOpaque(window);
  Tables().reveals.erase(window);
}

// A full-content capture of the window; null when it failed. The pixels stay
// valid while the bitmap lives.
HBITMAP CaptureWindow(HWND window, int width, int height, const uint32_t** pixels) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap) return nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = dc ? SelectObject(dc, bitmap) : nullptr;
  const bool ok = dc && PrintWindow(window, dc, 2 /* PW_RENDERFULLCONTENT */);
  if (dc) {
    SelectObject(dc, old);
    DeleteDC(dc);
  }
  if (!ok) {
    DeleteObject(bitmap);
    return nullptr;
  }
  GdiFlush();
  *pixels = static_cast<const uint32_t*>(bits);
  return bitmap;
}

void StartFlight(HWND window, RevealState& state, HBITMAP snapshot, double now) {
  RECT rect{};
  GetWindowRect(window, &rect);
  const IxoCardFlight::Look look = CardLookFor(window, 220);
  const IxoCardFlight::Anchor anchor = CardAnchorFor(window, state.origin);
  int id = 0;
  auto done = [window] { RevealDone(window); };
  if (!IxoCardFlight::FlyInSnapshotDetached(rect, anchor, look, snapshot, done, &id)) {
    id = IxoCardFlight::FlyInSnapshot(GetWindow(window, GW_OWNER), rect, anchor, look, snapshot,
                                      done);
  }
  state.flightId = id;
  state.flightStart = now;
}

void RevealTick(double now) {
  RevealTables& tables = Tables();
  std::vector<HWND> windows;
  for (const auto& entry : tables.reveals) windows.push_back(entry.first);
  for (HWND window : windows) {
    auto it = tables.reveals.find(window);
    if (it == tables.reveals.end()) continue;
    RevealState& state = it->second;
    if (!IsWindow(window)) {
      IxoCardFlight::Cancel(state.flightId);
      tables.origins.erase(window);
      tables.reveals.erase(it);
      continue;
    }
    if (state.flightId != 0) {
      if (now - state.flightStart > kFlightTimeoutMs) {
        IxoCardFlight::Cancel(state.flightId);
        ShowOpaque(window);
        tables.reveals.erase(it);
      }
      continue;
    }
    if (!IsWindowVisible(window)) continue;
    if (state.fading) {
      const double t = std::clamp((now - state.fadeStart) / kFadeMs, 0.0, 1.0);
      SetLayeredWindowAttributes(window, 0, RevealFadeAlpha(now - state.fadeStart), LWA_ALPHA);
      if (t >= 1.0) tables.reveals.erase(it);
      continue;
    }
    if (!state.waiting) {
      state.waiting = true;
      state.waitStart = now;
    }
    if (++state.ticks < 2) continue;
    RECT rect{};
    GetWindowRect(window, &rect);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    const uint32_t* pixels = nullptr;
    HBITMAP snapshot = width > 0 && height > 0 ? CaptureWindow(window, width, height, &pixels)
                                               : nullptr;
    if (snapshot && HasPaintedContent(pixels, width, height)) {
      StartFlight(window, state, snapshot, now);
      // The flight's completion may already have run and erased the state.
      auto again = tables.reveals.find(window);
      if (again != tables.reveals.end() && again->second.flightId == 0) {
        ShowOpaque(window);
        tables.reveals.erase(again);
      }
      continue;
    }
    if (snapshot) DeleteObject(snapshot);
    if (now - state.waitStart >= kPaintWaitMs) {
      state.fading = true;
      state.fadeStart = now;
    }
  }
  if (tables.reveals.empty() && tables.tickId != 0) {
    IxoFrameClock::ForCurrentThread().Unsubscribe(tables.tickId);
    tables.tickId = 0;
  }
}

bool IsMenuWindow(HWND window) {
  wchar_t name[16] = {};
  return window && GetClassNameW(window, name, 16) && wcscmp(name, L"#32768") == 0;
}

// Where a menu window at `at` of `size` belongs: the tracked popup at its
// anchor, any other clamped into its work area. False when it cannot say.
bool WantedMenuPosition(HWND window, POINT at, SIZE size, bool showing, POINT* out) {
  if (size.cx <= 0 || size.cy <= 0) return false;
  RECT box{at.x, at.y, at.x + size.cx, at.y + size.cy};
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  if (!GetMonitorInfoW(MonitorFromRect(&box, MONITOR_DEFAULTTONEAREST), &info)) return false;
  const MenuTracking& tracking = Tracking();
  // The first menu window this call shows is its popup's, whether or not the
  // window names its menu yet.
  const bool root = tracking.root && (tracking.revealTarget == window ||
                                      (!tracking.revealTarget && showing) ||
                                      MenuOfWindow(window) == tracking.root);
  *out = root ? PlaceMenuAtAnchor(tracking.anchor, tracking.flags, at, size, info.rcWork)
              : ClampMenuPosition(at, size, info.rcWork);
  return true;
}

LRESULT CALLBACK MenuWindowPosHook(int code, WPARAM wparam, LPARAM lparam) noexcept {
  const ixo_win::CallbackFaultGuard guard("IxoThemedMenu window-position hook");
  return CatchAtWindowBoundary(
      "IxoThemedMenu", static_cast<UINT>(code),
      [&]() -> LRESULT {
        if (code == HC_ACTION) {
          const auto* call = reinterpret_cast<const CWPSTRUCT*>(lparam);
          if (call && call->message == WM_WINDOWPOSCHANGING && call->lParam &&
              IsMenuWindow(call->hwnd)) {
            auto* pos = reinterpret_cast<WINDOWPOS*>(call->lParam);
            HWND window = call->hwnd;
            const UINT flags = pos->flags;
            const bool idle =
                (flags & SWP_NOMOVE) && (flags & SWP_NOSIZE) && !(flags & SWP_SHOWWINDOW);
            if (!idle) {
              RECT current{};
              GetWindowRect(window, &current);
              POINT at = (flags & SWP_NOMOVE) ? POINT{current.left, current.top}
                                              : POINT{pos->x, pos->y};
              SIZE size = (flags & SWP_NOSIZE)
                              ? SIZE{current.right - current.left, current.bottom - current.top}
                              : SIZE{pos->cx, pos->cy};
              POINT wanted{};
              if (WantedMenuPosition(window, at, size, (flags & SWP_SHOWWINDOW) != 0, &wanted) &&
                  (wanted.x != at.x || wanted.y != at.y)) {
                pos->x = wanted.x;
                pos->y = wanted.y;
                pos->flags &= ~SWP_NOMOVE;
              }
            }
            const bool visible = IsWindowVisible(window) != FALSE;
            if ((flags & SWP_SHOWWINDOW) && !visible) {
              const DWORD round = ixo_win::kDwmwcpRound;
              DwmSetWindowAttribute(window, ixo_win::kDwmwaWindowCornerPreference, &round,
                                    sizeof(round));
              MenuTracking& tracking = Tracking();
              if (!tracking.revealTarget) {
                tracking.revealTarget = window;
                FadeInWindow(window, nullptr);
              } else if (tracking.revealTarget == window && !IsRevealing(window)) {
                ShowOpaque(window);
              }
            } else if ((flags & SWP_HIDEWINDOW) && visible) {
              FlyOutWindow(window);
            }
          }
        }
        return CallNextHookEx(nullptr, code, wparam, lparam);
      },
      [&] { return CallNextHookEx(nullptr, code, wparam, lparam); });
}

LRESULT CALLBACK MenuInitHook(int code, WPARAM wparam, LPARAM lparam) noexcept {
  const ixo_win::CallbackFaultGuard guard("IxoThemedMenu init hook");
  return CatchAtWindowBoundary(
      "IxoThemedMenu", static_cast<UINT>(code),
      [&]() -> LRESULT {
        if (code == HC_ACTION) {
          const auto* call = reinterpret_cast<const CWPRETSTRUCT*>(lparam);
          if (call && call->message == WM_WINDOWPOSCHANGED && IsMenuWindow(call->hwnd)) {
            // Wine hands the placement hook a copy of the move: a menu that did not
            // land where it belongs is moved there once it has, from a posted call
            // the menu loop dispatches rather than inside this hook.
            RECT now{};
            POINT wanted{};
            if (GetWindowRect(call->hwnd, &now) &&
                WantedMenuPosition(call->hwnd, POINT{now.left, now.top},
                                   SIZE{now.right - now.left, now.bottom - now.top}, false,
                                   &wanted) &&
                (wanted.x != now.left || wanted.y != now.top)) {
              const HWND window = call->hwnd;
              auto move = [window, wanted] {
                RECT at{};
                if (!IsWindow(window) || !GetWindowRect(window, &at)) return;
                if (at.left == wanted.x && at.top == wanted.y) return;
                SetWindowPos(window, nullptr, wanted.x, wanted.y, 0, 0,
                             SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
              };
              if (!ixo_win::PostDispatchedCall(move)) move();
            }
          }
          if (call && call->message == WM_INITMENUPOPUP) {
            const MenuTracking& tracking = Tracking();
            HMONITOR monitor = tracking.monitor;
            if (!monitor) monitor = MonitorFromWindow(call->hwnd, MONITOR_DEFAULTTONEAREST);
            const auto menu = reinterpret_cast<HMENU>(call->wParam);
            const int dpi = static_cast<int>(GetDpiForWindow(call->hwnd));
            FitMenuToMonitor(menu, monitor, dpi);
            // Submenus the owner made while filling the popup take its background;
            // else the system's (white) shows around their items.
            MENUINFO own{};
            own.cbSize = sizeof(own);
            own.fMask = MIM_BACKGROUND;
            if (GetMenuInfo(menu, &own) && own.hbrBack) {
              MENUINFO shared{};
              shared.cbSize = sizeof(shared);
              shared.fMask = MIM_BACKGROUND | MIM_APPLYTOSUBMENUS;
              shared.hbrBack = own.hbrBack;
              SetMenuInfo(menu, &shared);
            }
          }
        }
        return CallNextHookEx(nullptr, code, wparam, lparam);
      },
      [&] { return CallNextHookEx(nullptr, code, wparam, lparam); });
}

LRESULT CALLBACK MenuKeyFilterHook(int code, WPARAM wparam, LPARAM lparam) noexcept {
  const ixo_win::CallbackFaultGuard guard("IxoThemedMenu key filter hook");
  return CatchAtWindowBoundary(
      "IxoThemedMenu", static_cast<UINT>(code),
      [&]() -> LRESULT {
        const auto* msg = reinterpret_cast<const MSG*>(lparam);
        if (code == MSGF_MENU && msg && msg->message == WM_KEYDOWN &&
            (msg->wParam == VK_HOME || msg->wParam == VK_END)) {
          if (SelectEdgeItem(msg->wParam == VK_END)) return 1;
        }
        return CallNextHookEx(nullptr, code, wparam, lparam);
      },
      [&] { return CallNextHookEx(nullptr, code, wparam, lparam); });
}

}  // namespace

POINT ClampMenuPosition(POINT position, SIZE size, const RECT& work) {
  POINT out = position;
  if (size.cy <= work.bottom - work.top) {
    out.y = std::clamp<LONG>(position.y, work.top, work.bottom - size.cy);
  }
  if (size.cx <= work.right - work.left) {
    out.x = std::clamp<LONG>(position.x, work.left, work.right - size.cx);
  }
  return out;
}

POINT PlaceMenuAtAnchor(POINT anchor, UINT flags, POINT proposed, SIZE size,
                        const RECT& work) {
  POINT out = proposed;
  // Toward the aligned side; the other way round when that side has no room.
  const bool leftRoom = anchor.x - size.cx >= work.left;
  const bool rightRoom = anchor.x + size.cx <= work.right;
  if (flags & TPM_CENTERALIGN) {
    // Centred on the point: where the system put it.
  } else if (flags & TPM_RIGHTALIGN) {
    out.x = leftRoom || !rightRoom ? anchor.x - size.cx : anchor.x;
  } else {
    out.x = rightRoom || !leftRoom ? anchor.x : anchor.x - size.cx;
  }
  // From the point toward the aligned side when it fits there, else the other way.
  const bool roomBelow = anchor.y + size.cy <= work.bottom;
  const bool roomAbove = anchor.y - size.cy >= work.top;
  if (flags & TPM_VCENTERALIGN) {
    // Centred on the point: where the system put it.
  } else if (flags & TPM_BOTTOMALIGN) {
    if (roomAbove) {
      out.y = anchor.y - size.cy;
    } else if (roomBelow) {
      out.y = anchor.y;
    }
  } else if (roomBelow) {
    out.y = anchor.y;
  } else if (roomAbove) {
    out.y = anchor.y - size.cy;
  }
  return ClampMenuPosition(out, size, work);
}

bool HasPaintedContent(const uint32_t* pixels, int width, int height) {
  if (!pixels || width <= 0 || height <= 0) return false;
  const uint32_t centre = pixels[(height / 2) * width + width / 2];
  for (int i = 1; i <= 6; ++i) {
    for (int j = 1; j <= 6; ++j) {
      const int x = i * width / 7;
      const int y = j * height / 7;
      if (pixels[y * width + x] != centre) return true;
    }
  }
  return false;
}

BYTE RevealFadeAlpha(double elapsedMs) {
  const double t = std::clamp(elapsedMs / kFadeMs, 0.0, 1.0);
  const double eased = 1.0 - std::pow(1.0 - t, 3.0);
  return static_cast<BYTE>(std::trunc(eased * 255.0 + 0.5));
}

BOOL TrackThemedPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner,
                          const RECT* rect) {
  ModalLoopScope scope(owner);
  if (!MenuHasBackgroundBrush(menu)) {
    IxoFrameStyle style;
    DefaultFrameStyle(&style);
    SetMenuDarkMode(style.dark);
  }
  MenuTracking& tracking = Tracking();
  const HWND savedTarget = tracking.revealTarget;
  const HMONITOR savedMonitor = tracking.monitor;
  const HMENU savedRoot = tracking.root;
  const POINT savedAnchor = tracking.anchor;
  const UINT savedFlags = tracking.flags;
  tracking.root = menu;
  tracking.anchor = POINT{x, y};
  tracking.flags = flags;
  tracking.revealTarget = nullptr;
  tracking.monitor = MonitorFromPoint(POINT{x, y}, MONITOR_DEFAULTTONEAREST);
  if (tracking.depth++ == 0) {
    const DWORD thread = GetCurrentThreadId();
    tracking.hooks[0] = SetWindowsHookExW(WH_CALLWNDPROC, MenuWindowPosHook, nullptr, thread);
    tracking.hooks[1] = SetWindowsHookExW(WH_CALLWNDPROCRET, MenuInitHook, nullptr, thread);
    tracking.hooks[2] = SetWindowsHookExW(WH_MSGFILTER, MenuKeyFilterHook, nullptr, thread);
  }
  tracking.owners.push_back(owner);
  const BOOL result = TrackPopupMenu(menu, flags | TPM_NOANIMATION, x, y, reserved, owner, rect);
  tracking.owners.pop_back();
  if (--tracking.depth == 0) {
    tracking.raisedOver = false;
    for (HHOOK& hook : tracking.hooks) {
      if (hook) UnhookWindowsHookEx(hook);
      hook = nullptr;
    }
  }
  tracking.monitor = savedMonitor;
  tracking.revealTarget = savedTarget;
  tracking.root = savedRoot;
  tracking.anchor = savedAnchor;
  tracking.flags = savedFlags;
  return result;
}

bool EndMenusOf(HWND window) {
  const HWND root = window ? GetAncestor(window, GA_ROOTOWNER) : nullptr;
  if (!root) return false;
  for (HWND owner : Tracking().owners) {
    if (owner && IsWindow(owner) && GetAncestor(owner, GA_ROOTOWNER) == root) {
      ::EndMenu();
      return true;
    }
  }
  return false;
}

bool MenuRunsFor(HWND window) {
  if (!window) return false;
  const std::vector<HWND>& owners = Tracking().owners;
  return std::find(owners.begin(), owners.end(), window) != owners.end();
}

namespace {
bool StaysInFront(HWND window) {
  return IsWindow(window) && GetForegroundWindow() == window && IsWindowEnabled(window);
}
}  // namespace

bool HoldMenuCancel(HWND window) {
  if (!MenuRunsFor(window) || !StaysInFront(window)) return false;
  const UINT message = HeldMenuCancelMessage();
  if (!message || !PostMessageW(window, message, 0, 0)) return false;
  // The rest of the system's handling.
  if (GetCapture() == window) ReleaseCapture();
  return true;
}

void KeepMenusInFront(HWND window, bool idle) {
  if (!MenuRunsFor(window)) return;
  MenuTracking& tracking = Tracking();
  if (idle && !tracking.raisedOver) return;
  tracking.raisedOver = true;
  std::vector<HWND> menus;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND menu, LPARAM out) -> BOOL {
        if (IsMenuWindow(menu) && IsWindowVisible(menu)) {
          reinterpret_cast<std::vector<HWND>*>(out)->push_back(menu);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&menus));
  // Bottom first, so that a submenu stays over the menu it opened from.
  for (auto it = menus.rbegin(); it != menus.rend(); ++it) {
    SetWindowPos(*it, HWND_TOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
  }
}

UINT HeldMenuCancelMessage() {
  static const UINT message = RegisterWindowMessageW(L"IxoHeldMenuCancel");
  return message;
}

void WeighHeldMenuCancel(HWND window) {
  if (!MenuRunsFor(window)) return;
  if (!StaysInFront(window)) {
    EndMenusOf(window);
    return;
  }
  KeepMenusInFront(window, /*idle=*/false);
}

namespace {
// The system's, unless a test makes it fail.
LayeredAttributesFn g_layered_attributes = &SetLayeredWindowAttributes;
}  // namespace

void FadeInWindow(HWND window, const POINT* origin) {
  RevealTables& tables = Tables();
  if (!window || tables.reveals.count(window)) return;
  const LONG_PTR ex = GetWindowLongPtrW(window, GWL_EXSTYLE);
  const bool added = !(ex & WS_EX_LAYERED);
  if (added) SetWindowLongPtrW(window, GWL_EXSTYLE, ex | WS_EX_LAYERED);
  if (!g_layered_attributes(window, 0, 0, LWA_ALPHA)) {
    // A layered window without attributes never shows; unanimated is better.
    if (added) SetWindowLongPtrW(window, GWL_EXSTYLE, ex);
    return;
  }
  RevealState state;
  if (origin) {
    state.origin = *origin;
  } else {
    GetCursorPos(&state.origin);
  }
  tables.reveals[window] = state;
  if (tables.origins.size() > kOriginLimit) {
    for (auto it = tables.origins.begin(); it != tables.origins.end();) {
      it = IsWindow(it->first) ? std::next(it) : tables.origins.erase(it);
    }
  }
  tables.origins[window] = state.origin;
  if (tables.tickId == 0) {
    tables.tickId = IxoFrameClock::ForCurrentThread().Subscribe(RevealTick);
    if (tables.tickId == 0) {
      ShowOpaque(window);
      tables.reveals.erase(window);
    }
  }
}

void FlyOutWindow(HWND window) {
  RevealTables& tables = Tables();
  auto origin = tables.origins.find(window);
  if (origin == tables.origins.end()) return;
  const POINT to = origin->second;
  tables.origins.erase(origin);
  auto reveal = tables.reveals.find(window);
  if (reveal != tables.reveals.end()) {
    IxoCardFlight::Cancel(reveal->second.flightId);
    tables.reveals.erase(reveal);
    return;
  }
  if (!IsWindow(window) || !IsWindowVisible(window) || IsIconic(window)) return;
  RECT rect{};
  GetWindowRect(window, &rect);
  const IxoCardFlight::Look look = CardLookFor(window, 170);
  const IxoCardFlight::Anchor anchor = CardAnchorFor(window, to);
  if (!IxoCardFlight::FlyOutDetached(rect, anchor, look)) {
    IxoCardFlight::FlyOut(GetWindow(window, GW_OWNER), rect, anchor, look, nullptr);
  }
}

bool IsRevealing(HWND window) { return Tables().reveals.count(window) != 0; }

void ShowOpaque(HWND window) {
  if (IsWindow(window)) SetLayeredWindowAttributes(window, 0, 255, LWA_ALPHA);
}

void InstallWindowReveal() {
  PopoverEffects effects;
  effects.fadeIn = &FadeInWindow;
  effects.flyOut = &FlyOutWindow;
  SetPopoverEffects(effects);
}

bool HasRevealOriginForTesting(HWND window) { return Tables().origins.count(window) != 0; }

void SetLayeredAttributesForTesting(LayeredAttributesFn fn) {
  g_layered_attributes = fn ? fn : &SetLayeredWindowAttributes;
}

}  // namespace ixo_client
