/*
 * Serves a shell window's painted rectangles to UI Automation and turns an invoke back into mouse
 * messages. Attach comes first; until then, and after Release, the list is empty and notifications
 * go nowhere.
 */
#include "ixo_shell_window_automation.h"

#include "ixo_hit_rect_automation.h"

namespace ixo_client {

IxoShellAutomationHost::~IxoShellAutomationHost() { Release(); }

void IxoShellAutomationHost::Attach(HWND shell, const std::vector<HitRect>* rects) {
  shell_ = shell;
  rects_ = rects;
}

void IxoShellAutomationHost::NoteHitRectsChanged() {
  // Raised first, so that a provider looking again already sees the new generation.
  ++generation_;
  if (shell_) RefreshHitRectAutomation(this);
}

void IxoShellAutomationHost::NotifyFocus(int index, bool raise) {
  if (shell_) NotifyHitRectFocus(this, index, raise);
}

void IxoShellAutomationHost::Release() {
  // Makes a second call harmless, such as the destructor's after an explicit release.
  if (!shell_) return;
  // Must come before the fields are cleared, while Hwnd can still answer for the window.
  ReleaseHitRectAutomation(this);
  shell_ = nullptr;
  rects_ = nullptr;
}

HWND IxoShellAutomationHost::Hwnd() const {
  return shell_ && IsWindow(shell_) ? shell_ : nullptr;
}

const std::vector<HitRect>& IxoShellAutomationHost::HitRects() const {
  return rects_ ? *rects_ : empty_;
}

int IxoShellAutomationHost::HitTest(POINT point) const {
  return HitTestHitRects(HitRects(), point.x, point.y);
}

bool IxoShellAutomationHost::InvokeHitRect(int index) {
  HWND hwnd = Hwnd();
  const std::vector<HitRect>& rects = HitRects();
  if (!hwnd || index < 0 || index >= static_cast<int>(rects.size())) return false;
  const RECT& r = rects[index].bounds;
  // Bounds of 10 to 50 across and 20 to 40 down give the point (30, 30).
  const LPARAM point = MAKELPARAM(static_cast<WORD>((r.left + r.right) / 2),
                                  static_cast<WORD>((r.top + r.bottom) / 2));
  SendMessageW(hwnd, WM_LBUTTONDOWN, 0, point);
  // The press may have closed the window.
  if (IsWindow(hwnd)) SendMessageW(hwnd, WM_LBUTTONUP, 0, point);
  return true;
}

}  // namespace ixo_client
