// The floating sidebar of a shell window whose sidebar is hidden, brought out
// for a test and held out by an owned popup of the window (the panel's own
// timers would slide it away otherwise), in front of the stand-in engine's
// page, which is a window of its own.
#pragma once

#include "ixo_windows.h"

#include "ixo_shell_layout.h"
#include "ixo_shell_window_hosts.h"

namespace ixo_client {

class FloatingPanelOut {
 public:
  explicit FloatingPanelOut(IxoShellWindowHosts* hosts, HWND shell) : hosts_(hosts) {
    holder_ = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, L"STATIC", L"", WS_POPUP, 0, 0,
                              8, 8, shell, nullptr, nullptr, nullptr);
    if (holder_) ShowWindow(holder_, SW_SHOWNOACTIVATE);
    Reveal();
  }
  ~FloatingPanelOut() {
    if (holder_) DestroyWindow(holder_);
  }
  FloatingPanelOut(const FloatingPanelOut&) = delete;
  FloatingPanelOut& operator=(const FloatingPanelOut&) = delete;

  // Null when the window has no panel or the holder could not be made.
  HWND panel() const { return holder_ ? hosts_->floating().window() : nullptr; }
  // Out again and on top, also after a popup of the window took the hold.
  void Reveal() {
    hosts_->floating().SetRevealed(true, false);
    hosts_->floating().HoldForPopup(holder_);
    if (HWND p = panel()) {
      SetWindowPos(p, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
  }
  // `member` of the layout the panel shows, in its client coordinates.
  RECT InPanel(RECT IxoShellLayout::*member) const {
    IxoShellWindowHosts::FloatingLayoutScope onPanel(hosts_);
    return hosts_->ComputeLayout(true).*member;
  }
  // The same on the screen (an empty rectangle stays as it is).
  RECT OnScreen(RECT IxoShellLayout::*member) const {
    RECT r = InPanel(member);
    if (r.left < r.right && panel()) {
      MapWindowPoints(panel(), nullptr, reinterpret_cast<POINT*>(&r), 2);
    }
    return r;
  }

 private:
  IxoShellWindowHosts* hosts_;
  HWND holder_ = nullptr;
};

}  // namespace ixo_client
