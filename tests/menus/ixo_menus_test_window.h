// A plain top-level window that owner-draws menus like the shell window does,
// and runs a test's handlers for a right click and for its timer (which fires
// inside a menu's modal loop).
#pragma once

#include <windows.h>
#include <windowsx.h>

#include <functional>

#include "ixo_menu.h"
#include "ixo_theme.h"

namespace ixo_client {

inline IxoPalette MenusTestPalette() {
  IxoPalette p;
  p.ink = RGB(240, 240, 240);
  p.popupBackground = RGB(32, 32, 36);
  p.background = RGB(40, 40, 46);
  p.accent = RGB(80, 140, 255);
  p.danger = RGB(255, 90, 90);
  p.dark = true;
  return p;
}

class MenusTestWindow {
 public:
  explicit MenusTestWindow(int width = 420, int height = 320) {
    static const bool registered = [] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = Proc;
      wc.hInstance = GetModuleHandleW(nullptr);
      wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
      wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
      wc.lpszClassName = L"IxoMenusAreaTestWindow";
      return RegisterClassW(&wc) != 0;
    }();
    (void)registered;
    hwnd_ = CreateWindowExW(0, L"IxoMenusAreaTestWindow", L"menus", WS_OVERLAPPEDWINDOW, 60, 60,
                            width, height, nullptr, nullptr, GetModuleHandleW(nullptr), this);
  }
  ~MenusTestWindow() {
    if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
  }
  MenusTestWindow(const MenusTestWindow&) = delete;
  MenusTestWindow& operator=(const MenusTestWindow&) = delete;

  HWND hwnd() const { return hwnd_; }
  void ShowInFront() {
    ShowWindow(hwnd_, SW_SHOW);
    SetForegroundWindow(hwnd_);
    UpdateWindow(hwnd_);
  }
  // Runs `then` once, `ms` after now, from the window's timer.
  // Each call also re-arms a guard that ends any open menu a few seconds
  // later, so a key lost on its way to a menu fails the test instead of
  // hanging it.
  void After(int ms, std::function<void()> then) {
    timer = std::move(then);
    SetTimer(hwnd_, kRunTimer, ms, nullptr);
    SetTimer(hwnd_, kGuardTimer, ms + kGuardMs, nullptr);
  }

  std::function<void(POINT client)> rightClick;
  std::function<void(WPARAM)> command;
  // A popup about to open, as the shell window hands it to its menus.
  std::function<void(HMENU)> initMenuPopup;
  std::function<void()> timer;
  IxoPalette palette = MenusTestPalette();

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
      SetWindowLongPtrW(
          hwnd, GWLP_USERDATA,
          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams));
    }
    auto* self = reinterpret_cast<MenusTestWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self) {
      switch (msg) {
        case WM_TIMER: {
          KillTimer(hwnd, wp);
          if (wp == kGuardTimer) {
            EndMenu();
            return 0;
          }
          auto run = std::move(self->timer);
          self->timer = nullptr;
          if (run) run();
          return 0;
        }
        case WM_INITMENUPOPUP:
          if (self->initMenuPopup) self->initMenuPopup(reinterpret_cast<HMENU>(wp));
          return 0;
        case WM_COMMAND:
          if (self->command) self->command(wp);
          return 0;
        case WM_RBUTTONUP:
          if (self->rightClick) self->rightClick(POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
          return 0;
        case WM_MEASUREITEM:
          if (MeasureMenuItem(hwnd, reinterpret_cast<MEASUREITEMSTRUCT*>(lp))) return TRUE;
          break;
        case WM_DRAWITEM:
          if (DrawMenuItem(hwnd, reinterpret_cast<DRAWITEMSTRUCT*>(lp), self->palette)) {
            return TRUE;
          }
          break;
        case WM_MENUCHAR: {
          const LRESULT r = MenuCharToItem(reinterpret_cast<HMENU>(lp), LOWORD(wp));
          if (r) return r;
          break;
        }
      }
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
  }
  static constexpr UINT_PTR kRunTimer = 7;
  static constexpr UINT_PTR kGuardTimer = 8;
  static constexpr int kGuardMs = 8000;
  HWND hwnd_ = nullptr;
};

inline void PumpPending() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

}  // namespace ixo_client
