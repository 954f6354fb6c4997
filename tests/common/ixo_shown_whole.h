// Waiting until a window the product reveals (menus, prompts, popovers fade
// in from a see-through start, some behind a flying card) shows at full
// strength, the state a person acts on, before real input goes to it: input
// sent while the reveal still runs has been lost on loaded machines.
#pragma once

#include <windows.h>

#include <string>

#include "common/ixo_test_util.h"

namespace ixo_test {

// Whether `window` shows at full strength: its fade-in (a layered window's
// alpha) is over and no card of a reveal flies over the screen.
inline bool IsShownWhole(HWND window) {
  BYTE alpha = 255;
  DWORD flags = 0;
  const bool faded = (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_LAYERED) &&
                     GetLayeredWindowAttributes(window, nullptr, &alpha, &flags) &&
                     (flags & LWA_ALPHA) && alpha < 255;
  HWND card = FindWindowW(L"IxoCardFlight", nullptr);
  return !faded && !(card && IsWindowVisible(card)) && IsWindowVisible(window);
}

// Waits up to `ms` milliseconds for `window` to be shown whole. On the
// window's own thread it dispatches messages meanwhile, since that thread's
// timers drive the reveal; on any other thread it sleeps.
inline bool WaitUntilShownWhole(HWND window, int ms = 5000) {
  const bool own = GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId();
  const ULONGLONG until = GetTickCount64() + ms;
  for (;;) {
    if (IsShownWhole(window)) return true;
    if (GetTickCount64() >= until) return false;
    if (!own) {
      Sleep(20);
      continue;
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
}

// The visible menu window that shows `menu`; null when none does.
inline HWND MenuWindowOf(HMENU menu) {
  for (HWND popup = FindWindowExW(nullptr, nullptr, L"#32768", nullptr); popup;
       popup = FindWindowExW(nullptr, popup, L"#32768", nullptr)) {
    if (IsWindowVisible(popup) &&
        reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0)) == menu) {
      return popup;
    }
  }
  return nullptr;
}

// From another thread than the menu's: moves the pointer onto the middle of
// `entry` and waits up to `ms` for the menu's loop to light entry `index`.
// A loaded machine was seen to lose the first motion (the entry never lit
// with the pointer on it), so a pointer left unanswered for a second moves
// off by a pixel and back, as a hand would.
inline bool PointAtMenuEntryUntilLit(HMENU menu, int index, const RECT& entry, int ms = 10000) {
  const int x = (entry.left + entry.right) / 2;
  const int y = (entry.top + entry.bottom) / 2;
  auto move_to = [](int to_x, int to_y) {
    return RunXdotool(L"mousemove " + std::to_wstring(to_x) + L" " + std::to_wstring(to_y));
  };
  auto lit = [&] {
    return (GetMenuState(menu, static_cast<UINT>(index), MF_BYPOSITION) & MF_HILITE) != 0;
  };
  if (!move_to(x, y)) return false;
  const ULONGLONG until = GetTickCount64() + ms;
  ULONGLONG nudge_at = GetTickCount64() + 1000;
  while (!lit() && GetTickCount64() < until) {
    if (GetTickCount64() >= nudge_at) {
      move_to(x + 1, y);
      move_to(x, y);
      nudge_at = GetTickCount64() + 1000;
    }
    Sleep(20);
  }
  return lit();
}

// Moves the pointer onto the middle of entry `index` of the open `menu` once
// the menu's window is shown whole, then sends `then` (xdotool words, e.g.
// L"click 1"; none when empty). False when the menu never showed whole, the
// entry has no place on the screen, or it never lit under the pointer.
inline bool MoveOntoMenuEntry(HMENU menu, int index, const std::wstring& then = L"") {
  HWND popup = MenuWindowOf(menu);
  RECT entry{};
  if (!popup || !WaitUntilShownWhole(popup) ||
      !GetMenuItemRect(nullptr, menu, static_cast<UINT>(index), &entry)) {
    return false;
  }
  const std::wstring move = L"mousemove " + std::to_wstring((entry.left + entry.right) / 2) +
                            L" " + std::to_wstring((entry.top + entry.bottom) / 2);
  if (then.empty()) return RunXdotool(move);
  // On the menu's own thread its loop lights the entry only after this
  // returns, so the rest goes with the move.
  if (GetWindowThreadProcessId(popup, nullptr) == GetCurrentThreadId()) {
    return RunXdotool(move + L" " + then);
  }
  // Elsewhere it waits for the entry to light: before that the menu's loop
  // may still take a click for another row.
  return PointAtMenuEntryUntilLit(menu, index, entry) && RunXdotool(then);
}

}  // namespace ixo_test
