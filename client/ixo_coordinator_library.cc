// The coordinator's Library request.
#include "ixo_coordinator.h"

#include "ixo_library_overlay.h"
#include "ixo_shell_window.h"

namespace ixo_client {

// Prefers the live shell window that is, or is the root of, the foreground window; failing that,
// the first live one with a window handle. Returns false, with nothing shown, when no such window
// exists.
bool IxoCoordinator::OpenLibrary() {
  IxoShellWindow* target = nullptr;
  HWND front = GetForegroundWindow();
  for (IxoHostedShell* shell : shell_table_.Live()) {
    auto* window = dynamic_cast<IxoShellWindow*>(shell);
    if (!window || !window->window_handle()) continue;
    if (!target) target = window;
    if (front && (front == window->window_handle() ||
                  GetAncestor(front, GA_ROOT) == window->window_handle())) {
      target = window;
      break;
    }
  }
  if (!target) return false;
  ShowLibraryOverlay(target, kLibrarySpaces);
  target->BringToFront();
  return true;
}

}  // namespace ixo_client
