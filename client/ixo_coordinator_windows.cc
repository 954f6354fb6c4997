// Engine window events routed to the window's one owner (kiosk, surface or
// shell window), the engine's media-card refresh and feedback request
// (IxoCoordinatorEngineEvents), the windows controller's host and the
// coordinator's keyboard hook slot of the shell interfaces.
#include "ixo_coordinator.h"

#include "ixo_engine_pixels.h"
#include "ixo_extensions_popover.h"
#include "ixo_logging.h"

namespace ixo_client {

void IxoCoordinatorEngineEvents::OnBrowserWindowCreated(
    const ixo_framework::BrowserWindowCreatedInfo& info) {
  c_.window_hosting().OnBrowserWindowCreated(info);
}

void IxoCoordinatorEngineEvents::OnBrowserWindowClosing(WindowId window) {
  LOG(INFO) << "[IxoClient] OnBrowserWindowClosing windowId=" << window;
  c_.account().NoteWindowClosing(window);
  const std::vector<TabId> had = c_.window_hosting().CachedTabsOf(window);
  c_.window_cache().Erase(window);
  c_.tab_clearing().EraseClearState(window);
  c_.window_hosting().ForgetClosedWindow(window);
  c_.window_hosting().ForgetTabsGone(had);
  c_.OnLastWindowClosed();
}

void IxoCoordinatorEngineEvents::OnWindowCloseSettled(const std::string& close_id) {
  LOG(INFO) << "[IxoClient] window close " << close_id << " settled";
  c_.shell_table().EraseCloseGroup(close_id);
}

void IxoCoordinatorEngineEvents::OnParkedRebuildFailed(const std::string& profile,
                                                       int32_t parked_window_id, int32_t reason) {
  c_.window_hosting().ParkedRebuildFailed(profile, parked_window_id, reason);
}

void IxoCoordinatorEngineEvents::OnWindowChanged(const ixo_framework::WindowSnapshot& snapshot,
                                                 uint8_t change) {
  const ixo_framework::WindowId window = snapshot.window_id;
  const std::vector<TabId> had = c_.window_hosting().CachedTabsOf(window);
  // A report that outlives its window must not bring it back into the cache.
  if (c_.window_cache().Contains(window)) c_.window_cache().Update(snapshot);
  c_.tab_clearing().NoteClearedTabs(snapshot);
  c_.space_undo().NoteOpenedTabUrls(snapshot);
  if (IxoHostedKiosk* kiosk = c_.shell_table().FindKiosk(window)) {
    kiosk->OnWindowChanged();
    c_.window_hosting().ForgetTabsGone(had);
    return;
  }
  IxoSurfaceCoordinatorService& surfaces = c_.services().surfaces();
  ixo_framework::WindowId peek_opener = 0;
  if (surfaces.OnSurfaceWindowChanged(window, &peek_opener)) {
    if (peek_opener > 0) {
      if (IxoHostedShell* shell = c_.shell_table().FindByKey(peek_opener)) shell->InvalidateModel();
    }
    c_.window_hosting().ForgetTabsGone(had);
    return;
  }
  if (change != 5 && change != 6 && change != 7) {
    c_.saved_rows().RepairPaneBindings(window);
    surfaces.ReconcileWindowSurfaces(window);
  }
  c_.window_hosting().ForgetTabsGone(had);
  const std::optional<int64_t> shell_id = c_.shell_table().IdForKey(window);
  IxoHostedShell* shell = c_.shell_table().FindByKey(window);
  if (!shell || !shell_id) return;
  shell->InvalidateModel();
  if (c_.shell_table().IsAgent(*shell_id) || c_.shell_table().IsIncognito(*shell_id)) return;
  if (window != shell->ActiveBrowserId()) return;
  c_.spaces().NoteActiveSpace(shell->CurrentSpaceId());
  if (c_.lifecycle() <= static_cast<int32_t>(Lifecycle::kRestoring) && c_.session_restore()) {
    c_.session_restore()->Finish("window");
  }
}

void IxoCoordinatorEngineEvents::OnWindowBusyChanged(WindowId window, int32_t value) {
  if (c_.services().surfaces().OnSurfaceBusy(window, value)) return;
  if (IxoHostedShell* shell = c_.shell_table().FindByKey(window))
    shell->OnBusyChanged(window, value);
}

void IxoCoordinatorEngineEvents::OnWindowContentsChanged(WindowId window) {
  const std::optional<int64_t> shell_id = c_.shell_table().IdForKey(window);
  IxoHostedShell* shell = c_.shell_table().FindByKey(window);
  if (!shell || !shell_id) return;
  shell->OnContentsChanged(window);
  c_.services().surfaces().NoteContentLayoutChanged(*shell_id);
}

void IxoCoordinatorEngineEvents::OnExtensionsChanged() {
  c_.services().extensions_popover().RefreshOpen();
  // A copy: a refresh may close a shell window.
  for (IxoHostedShell* shell : c_.shell_table().All()) shell->RefreshExtensionShelf();
}

void IxoCoordinatorEngineEvents::OnDistillable(WindowId window, TabId tab, bool distillable) {
  IxoHostedShell* shell = c_.shell_table().FindByKey(window);
  LOG(INFO) << "[IxoClient] Distillable win=" << window << " tab=" << tab
            << " d=" << (distillable ? 1 : 0) << " routed=" << (shell ? 1 : 0);
  if (shell) shell->NoteDistillable(tab, distillable);
}

// --- The windows controller's host ----------------------------------------------

namespace {

// Answered over the coordinator's public side: the window requests by the
// hosting controller, the Space undo's history, the saved rows.
class WindowsHost final : public IxoCoordinatorHostObject<IxoWindowsControllerHost> {
 public:
  using IxoCoordinatorHostObject::IxoCoordinatorHostObject;

  uint64_t HandOverTickNow() override { return c_.Now(); }
  HWND control_window() const override { return c_.control_window(); }
  IxoSpaceUndo& SpaceUndo() override { return c_.space_undo().history(); }
  void NoteActiveSpace(const std::string& space_id) override {
    c_.spaces().NoteActiveSpace(space_id);
  }
  void PublishSpacesAndRules() override { c_.PublishSpacesAndRules(); }
  bool RequestSpaceBrowser(WindowRequest request, bool* on_its_way) override {
    return c_.window_hosting().RequestSpaceBrowser(std::move(request), on_its_way);
  }
  uint64_t RequestBrowser(WindowRequestKind kind, const std::string& profile_id, bool incognito,
                          ixo_framework::WindowId anchor, WindowRequest request) override {
    return c_.window_hosting().RequestBrowser(kind, profile_id, incognito, anchor,
                                              std::move(request));
  }
  void RepairColdStart(const char* reason) override {
    c_.window_hosting().RepairColdStart(reason);
  }
  void QueueProfileCreation(PendingProfileCreation&& request) override {
    c_.profiles_host().QueueProfileCreation(std::move(request));
  }
  void SaveSplitAsRow(int64_t shell_window_id, ixo_framework::TabId tab_a,
                      ixo_framework::TabId tab_b, bool as_bookmark, int32_t index,
                      bool bind) override {
    c_.saved_rows().SaveSplitAsRow(shell_window_id, tab_a, tab_b, as_bookmark, index, bind);
  }
};

}  // namespace

IxoCoordinatorHostPtr<IxoWindowsControllerHost> MakeWindowsHost(IxoCoordinator& c) {
  return MakeCoordinatorHost<WindowsHost>(c);
}

// --- The keyboard hook ---------------------------------------------------------

IxoKeyboardHookAccess* IxoCoordinator::CancelLoneAlt() {
  IxoKeyboardHookAccess& hook = services_->keyboard_hook();
  hook.CancelAltTap();
  return &hook;
}

// --- Engine-driven refreshes ------------------------------------------------------

void IxoCoordinatorEngineEvents::RefreshMediaCards() {
  // Windows without a media card skip the refresh themselves.
  for (IxoHostedShell* shell : c_.shell_table().All()) (void)shell->RefreshMediaCard();
}

void IxoCoordinatorEngineEvents::OnFeedbackRequested() {
  // A closing window never takes the form: the foreground one when it is not
  // closing, else the first live one that is not. Nor does a window the gate
  // holds: its form would open beside the gate and take the keys from it.
  IxoHostedShell* target = nullptr;
  if (HWND foreground = GetForegroundWindow()) {
    for (IxoHostedShell* shell : c_.shell_table().All()) {
      if (!shell->closing() && !shell->HeldByGate() && shell->window_handle() == foreground) {
        target = shell;
        break;
      }
    }
  }
  if (!target) {
    for (IxoHostedShell* shell : c_.shell_table().Live()) {
      if (!shell->closing() && !shell->HeldByGate()) {
        target = shell;
        break;
      }
    }
  }
  if (target) target->OpenFeedback();
}

}  // namespace ixo_client
