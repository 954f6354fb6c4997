// The coordinator's side of hosting windows: the housekeeping tick that
// expires requests, the last-window rule, the URL rule router's requests, and the hosting host's
// slots (what a shell window is created with, the kiosk host, the Space undo).
#include "ixo_coordinator.h"

#include <utility>

#include "ixo_coordinator_shell_sources.h"
#include "ixo_logging.h"

namespace ixo_client {

void IxoCoordinator::OnLastWindowClosed() {
  if (lifecycle_ > static_cast<int32_t>(Lifecycle::kRunning)) return;
  if (!window_cache_.WindowIds().empty() || shell_table_.HasPendingRequests()) return;
  MoveLifecycle(static_cast<int32_t>(Lifecycle::kClosing), "lastwindow");
  FlushAtSessionEnd();
}

void IxoCoordinator::OnHousekeepingTick() {
  const uint64_t now = Now();
  services_->agent_spaces().ExpireIdle(now);
  bool unslotted_expired = false;
  const bool expired = window_hosting_.ExpireRequests(now, &unslotted_expired);
  services_->profiles().ExpireCreations(now, kCreateTimeoutJson);
  UpdateHousekeepingTimer();
  if (!expired) return;
  // Nothing may keep waiting for a window that will not come: the windowless
  // restore ends, and a run whose last window closed meanwhile ends too.
  if (unslotted_expired && restore_host_.windowless_restore_waiting()) {
    restore_host_.EndWindowlessRestore("request expired");
  }
  OnLastWindowClosed();
}

// --- Requests of the URL rule router ---------------------------------------------

void IxoCoordinator::RequestSpaceBrowser(const std::string& profile, WindowRequest request) {
  window_hosting_.OpenRoutedRequest(profile, std::move(request));
}

std::string IxoCoordinator::IncognitoSpaceId(const std::string&, int64_t) {
  IxoSpaceManagerService& spaces = services_->space_manager();
  const std::vector<std::string> existing = spaces.IncognitoSpaceIds();
  return existing.empty() ? spaces.CreateIncognitoSpace() : existing.front();
}

// --- IxoWindowHostingHost ----------------------------------------------------------

void IxoCoordinator::FillShellWindowParams(ShellWindowParams* params) {
  shell_sources().Fill(params);
  params->sidebar_model = &sidebar_model_host_;
  params->drag_windows = &windows_;
  params->commands = &shell_commands_host();
  params->preferences = &preferences_;
  params->services = ShellServicesBundle();
}

IxoKioskHost& IxoCoordinator::KioskHost() {
  if (!kiosk_host_) kiosk_host_ = std::make_unique<IxoCoordinatorKioskHost>(*this, alive_);
  return *kiosk_host_;
}

void IxoCoordinator::ForgetShellUndo(int64_t shell_id) {
  space_undo_.ForgetShell(shell_id);
}

}  // namespace ixo_client
