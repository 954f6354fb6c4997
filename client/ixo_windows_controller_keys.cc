// What the keyboard hook asks about the focus: the shell window that holds it,
// the peek that holds it, whether the focused engine window wants the key, and
// whether Escape closes something in a shell window.

#include "ixo_windows_controller.h"

#include <cwchar>

#include "ixo_coordinator_context.h"
#include "ixo_coordinator_control.h"
#include "ixo_neighbour_services.h"
#include "ixo_shell_table.h"

namespace ixo_client {

HWND IxoWindowsController::FocusedShellHwnd() {
  const HWND focus = GetFocus();
  if (!focus) return nullptr;
  const HWND root = GetAncestor(focus, GA_ROOT);
  for (IxoHostedShell* shell : context_.shell_table.All()) {
    if (root && shell->window_handle() == root) return root;
  }
  return nullptr;
}

ixo_framework::WindowId IxoWindowsController::FocusedFindBrowser(HWND root) const {
  return context_.services.surfaces().FocusedPeek(root, GetFocus());
}

bool IxoWindowsController::FocusedWindowTakesKeys(HWND shell, bool /*flag*/) {
  wchar_t name[32] = {};
  if (HWND focus = GetFocus()) GetClassNameW(focus, name, 32);
  ixo_framework::IxoFramework* const framework = context_.framework;
  if (!framework || std::wcsncmp(name, L"Chrome_", 7) != 0) return false;
  const ixo_framework::WindowId peek = FocusedFindBrowser(shell);
  if (peek > 0) return framework->WindowTakesKeys(peek);
  for (IxoHostedShell* hosted : context_.shell_table.All()) {
    if (hosted->window_handle() != shell) continue;
    const ixo_framework::WindowId engine_window = hosted->ActiveBrowserId();
    return engine_window > 0 && framework->WindowTakesKeys(engine_window);
  }
  return false;
}

bool IxoWindowsController::EscapeOnShellWindow(HWND shell) {
  // Asked from the keyboard hook: it learns now whether the key is used, and
  // what closes closes from the control window's message, outside the hook.
  bool used = false;
  for (IxoHostedShell* hosted : context_.shell_table.All()) {
    if (hosted->window_handle() == shell &&
        (hosted->HasSidebarDrag() || hosted->HasSidebarPopup() || hosted->HasOverlay())) {
      used = true;
    }
  }
  if (!used) used = context_.services.surfaces().HasPeekToDismiss(shell);
  if (!used) return false;
  const HWND control = host_.control_window();
  if (!control || !PostMessageW(control, kMsgShellEscape, reinterpret_cast<WPARAM>(shell), 0)) {
    RunShellEscape(shell);
  }
  return true;
}

void IxoWindowsController::RunShellEscape(HWND shell) {
  // A copy: closing a popup may change the table.
  for (IxoHostedShell* hosted : context_.shell_table.All()) {
    if (hosted->window_handle() != shell) continue;
    // The key goes to a running sidebar drag even while the page has the focus.
    if (hosted->CancelSidebarDrag() || hosted->CloseSidebarPopup() || hosted->CloseOverlay()) {
      return;
    }
  }
  (void)context_.services.surfaces().DismissPeeksForShell(shell, nullptr, POINT{});
}

}  // namespace ixo_client
