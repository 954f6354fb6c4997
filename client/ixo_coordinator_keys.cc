// What the keyboard hook asks the coordinator about the focus: the peek that
// holds it, whether the focused engine window wants the key, and whether
// Escape closes something in a shell window.

#include "ixo_coordinator.h"

#include <cwchar>

namespace ixo_client {

ixo_framework::WindowId IxoCoordinator::FocusedFindBrowser(HWND root) const {
  return services_->surfaces().FocusedPeek(root, GetFocus());
}

bool IxoCoordinator::FocusedWindowTakesKeys(HWND shell, bool /*flag*/) {
  wchar_t name[32] = {};
  if (HWND focus = GetFocus()) GetClassNameW(focus, name, 32);
  if (!framework_ || std::wcsncmp(name, L"Chrome_", 7) != 0) return false;
  const ixo_framework::WindowId peek = FocusedFindBrowser(shell);
  if (peek > 0) return framework_->WindowTakesKeys(peek);
  for (IxoHostedShell* hosted : shell_table_.All()) {
    if (hosted->window_handle() != shell) continue;
    const ixo_framework::WindowId engine_window = hosted->ActiveBrowserId();
    return engine_window > 0 && framework_->WindowTakesKeys(engine_window);
  }
  return false;
}

bool IxoCoordinator::EscapeOnShellWindow(HWND shell) {
  // Asked from the keyboard hook: it learns now whether the key is used, and
  // what closes closes from the control window's message, outside the hook.
  bool used = false;
  for (IxoHostedShell* hosted : shell_table_.All()) {
    if (hosted->window_handle() == shell && (hosted->HasSidebarPopup() || hosted->HasOverlay())) {
      used = true;
    }
  }
  if (!used) used = services_->surfaces().HasPeekToDismiss(shell);
  if (!used) return false;
  if (!control_window_ ||
      !PostMessageW(control_window_, kMsgShellEscape, reinterpret_cast<WPARAM>(shell), 0)) {
    RunShellEscape(shell);
  }
  return true;
}

void IxoCoordinator::RunShellEscape(HWND shell) {
  // A copy: closing a popup may change the table.
  for (IxoHostedShell* hosted : shell_table_.All()) {
    if (hosted->window_handle() != shell) continue;
    if (hosted->CloseSidebarPopup() || hosted->CloseOverlay()) return;
  }
  (void)services_->surfaces().DismissPeeksForShell(shell, nullptr, POINT{});
}

}  // namespace ixo_client
