// Engine window events routed to the window's one owner (kiosk, surface or
// shell window), the engine's media-card refresh and feedback request, and
// the small forwarding slots of the shell and settings interfaces.
#include "ixo_coordinator.h"

#include "ixo_engine_pixels.h"
#include "ixo_extensions_popover.h"
#include "ixo_logging.h"
#include "ixo_space_kinds.h"

namespace ixo_client {

void IxoCoordinator::OnWindowChanged(const ixo_framework::WindowSnapshot& snapshot,
                                     uint8_t change) {
  const ixo_framework::WindowId window = snapshot.window_id;
  const std::vector<TabId> had = window_hosting_.CachedTabsOf(window);
  // A report that outlives its window must not bring it back into the cache.
  if (window_cache_.Contains(window)) window_cache_.Update(snapshot);
  clearing_.NoteClearedTabs(snapshot);
  space_undo_.NoteOpenedTabUrls(snapshot);
  if (IxoHostedKiosk* kiosk = shell_table_.FindKiosk(window)) {
    kiosk->OnWindowChanged();
    window_hosting_.ForgetTabsGone(had);
    return;
  }
  IxoSurfaceCoordinatorService& surfaces = services_->surfaces();
  ixo_framework::WindowId peek_opener = 0;
  if (surfaces.OnSurfaceWindowChanged(window, &peek_opener)) {
    if (peek_opener > 0) {
      if (IxoHostedShell* shell = shell_table_.FindByKey(peek_opener)) shell->InvalidateModel();
    }
    window_hosting_.ForgetTabsGone(had);
    return;
  }
  if (change != 5 && change != 6 && change != 7) {
    saved_rows_.RepairPaneBindings(window);
    surfaces.ReconcileWindowSurfaces(window);
  }
  window_hosting_.ForgetTabsGone(had);
  const std::optional<int64_t> shell_id = shell_table_.IdForKey(window);
  IxoHostedShell* shell = shell_table_.FindByKey(window);
  if (!shell || !shell_id) return;
  shell->InvalidateModel();
  if (shell_table_.IsAgent(*shell_id) || shell_table_.IsIncognito(*shell_id)) return;
  if (window != shell->ActiveBrowserId()) return;
  NoteActiveSpace(shell->CurrentSpaceId());
  if (lifecycle_ <= static_cast<int32_t>(Lifecycle::kRestoring) && session_restore_) {
    session_restore_->Finish("window");
  }
}

void IxoCoordinator::OnWindowBusyChanged(WindowId window, int32_t value) {
  if (services_->surfaces().OnSurfaceBusy(window, value)) return;
  if (IxoHostedShell* shell = shell_table_.FindByKey(window)) shell->OnBusyChanged(window, value);
}

void IxoCoordinator::OnWindowContentsChanged(WindowId window) {
  const std::optional<int64_t> shell_id = shell_table_.IdForKey(window);
  IxoHostedShell* shell = shell_table_.FindByKey(window);
  if (!shell || !shell_id) return;
  shell->OnContentsChanged(window);
  services_->surfaces().NoteContentLayoutChanged(*shell_id);
}

void IxoCoordinator::OnExtensionsChanged() {
  services_->extensions_popover().RefreshOpen();
  // A copy: a refresh may close a shell window.
  for (IxoHostedShell* shell : shell_table_.All()) {
    shell->RefreshExtensionShelf();
    shell->RefreshChrome();
  }
}

void IxoCoordinator::OnDistillable(WindowId window, TabId tab, bool distillable) {
  IxoHostedShell* shell = shell_table_.FindByKey(window);
  LOG(INFO) << "[IxoClient] Distillable win=" << window << " tab=" << tab
            << " d=" << (distillable ? 1 : 0) << " routed=" << (shell ? 1 : 0);
  if (shell) shell->NoteDistillable(tab, distillable);
}

// --- Small forwarding slots ---------------------------------------------------------

void IxoCoordinator::NoteSpaceShownInWindow(const std::string& space_id,
                                            ixo_framework::WindowId window) {
  if (window > 0 && !IsIncognitoSpaceId(space_id) && session_restore_) {
    session_restore_->CaptureWindows();
  }
}

void IxoCoordinator::NoteActiveSpaceAndCapture(const std::string& space_id) {
  NoteActiveSpace(space_id);
  if (session_restore_) session_restore_->CaptureWindows();
}

IxoKeyboardHookAccess* IxoCoordinator::CancelLoneAlt() {
  IxoKeyboardHookAccess& hook = services_->keyboard_hook();
  hook.CancelAltTap();
  return &hook;
}

// --- Engine-driven refreshes ------------------------------------------------------

void IxoCoordinator::RefreshMediaCards() {
  // Windows without a media card skip the refresh themselves.
  for (IxoHostedShell* shell : shell_table_.All()) (void)shell->RefreshMediaCard();
}

void IxoCoordinator::OnFeedbackRequested() {
  // A closing window never takes the form: the foreground one when it is not
  // closing, else the first live one that is not.
  IxoHostedShell* target = nullptr;
  if (HWND foreground = GetForegroundWindow()) {
    for (IxoHostedShell* shell : shell_table_.All()) {
      if (!shell->closing() && shell->window_handle() == foreground) {
        target = shell;
        break;
      }
    }
  }
  if (!target) {
    for (IxoHostedShell* shell : shell_table_.Live()) {
      if (!shell->closing()) {
        target = shell;
        break;
      }
    }
  }
  if (target) target->OpenFeedback();
}

}  // namespace ixo_client
