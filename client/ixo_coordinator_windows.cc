// Engine window events routed to the window's one owner (kiosk, surface or
// shell window), the end of the restore, the user windows the restore records,
// and the small forwarding slots of the shell and settings interfaces.
#include "ixo_coordinator.h"

#include <algorithm>

#include "ixo_engine_pixels.h"
#include "ixo_extensions_popover.h"
#include "ixo_logging.h"
#include "ixo_space_kinds.h"

namespace ixo_client {

void IxoCoordinator::OnWindowChanged(const ixo_framework::WindowSnapshot& snapshot,
                                     uint8_t change) {
  const ixo_framework::WindowId window = snapshot.window_id;
  const std::vector<TabId> had = CachedTabsOf(window);
  // A report that outlives its window must not bring it back into the cache.
  if (window_cache_.Contains(window)) window_cache_.Update(snapshot);
  clearing_.NoteClearedTabs(snapshot);
  if (space_undo_) space_undo_->NoteOpenedTabUrls(snapshot);
  if (IxoHostedKiosk* kiosk = shell_table_.FindKiosk(window)) {
    kiosk->OnWindowChanged();
    ForgetTabsGone(had);
    return;
  }
  IxoSurfaceCoordinatorService& surfaces = services_->surfaces();
  ixo_framework::WindowId peek_opener = 0;
  if (surfaces.OnSurfaceWindowChanged(window, &peek_opener)) {
    if (peek_opener > 0) {
      if (IxoHostedShell* shell = shell_table_.FindByKey(peek_opener)) shell->InvalidateModel();
    }
    ForgetTabsGone(had);
    return;
  }
  if (change != 5 && change != 6 && change != 7) {
    saved_rows_.RepairPaneBindings(window);
    surfaces.ReconcileWindowSurfaces(window);
  }
  ForgetTabsGone(had);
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

// --- The end of the restore and the user windows it records ------------------------

void IxoCoordinator::Settle(const char* reason) {
  RepairColdStart(reason);
  if (session_restore_) session_restore_->clear_repair_space_id();
  if (lifecycle_ <= static_cast<int32_t>(Lifecycle::kRestoring)) {
    MoveLifecycle(static_cast<int32_t>(Lifecycle::kSettled), reason);
    MoveLifecycle(static_cast<int32_t>(Lifecycle::kRunning), "settled");
    services_->tab_archive().Start();
  }
  if (windowless_restore_active_ && control_window_) {
    if (shell_table_.FindRecord(0, services_->space_manager().DefaultSpaceId())) {
      // The window-request code ends it when that window arrives or fails.
      windowless_restore_waiting_ = true;
    } else {
      ArmTimer(kTimerWindowlessRestore, 1);
    }
  }
}

bool IxoCoordinator::CaptureWindowGroups(std::vector<CapturedGroup>* out) {
  if (!out || window_lifecycle_.quit_in_progress() ||
      lifecycle_ > static_cast<int32_t>(Lifecycle::kRunning)) {
    return false;
  }
  std::vector<std::pair<int64_t, IxoHostedShell*>> live;
  for (const auto& [id, entry] : shell_table_.shells()) {
    if (entry.shell && !entry.agent && !entry.incognito) live.emplace_back(id, entry.shell.get());
  }
  HWND foreground = GetForegroundWindow();
  auto front = std::find_if(live.begin(), live.end(), [&](const auto& item) {
    return foreground && item.second->window_handle() == foreground;
  });
  if (front != live.end()) std::rotate(live.begin(), front, front + 1);

  IxoSpaceManagerService& spaces = services_->space_manager();
  std::vector<CapturedGroup> groups;
  for (const auto& [id, shell] : live) {
    if (shell->closing()) continue;
    CapturedGroup group;
    group.slot = id;
    const std::map<std::string, ixo_framework::WindowId> browsers = shell->SpaceBrowsers();
    for (const std::string& space : shell->SpaceOrder()) {
      if (IsAgentSpaceId(space) || IsIncognitoSpaceId(space)) continue;
      auto it = browsers.find(space);
      std::string profile;
      if (it == browsers.end() || it->second < 1 || !spaces.FindSpace(space, &profile)) continue;
      group.windows.push_back(SavedWindow{space, profile, it->second});
    }
    if (group.windows.empty()) continue;
    auto has = [&](const std::string& space) {
      return std::any_of(group.windows.begin(), group.windows.end(),
                         [&](const SavedWindow& w) { return w.space_id == space; });
    };
    const std::string current = shell->CurrentSpaceId();
    const std::string last_user = shell->LastUserSpaceId();
    group.active_space_id = has(current)     ? current
                            : has(last_user) ? last_user
                                             : group.windows.front().space_id;
    groups.push_back(std::move(group));
  }
  *out = std::move(groups);
  return !out->empty();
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

}  // namespace ixo_client
