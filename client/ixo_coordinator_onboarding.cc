// The coordinator's side of the account controller: what the access decision
// and the onboarding gate ask of the rest of the client, and the
// coordinator's own entry points into them.
#include "ixo_coordinator.h"

#include "ixo_create_space_window.h"
#include "ixo_sync_setup_window.h"
#include "ixo_url_rules_window.h"

namespace ixo_client {

void IxoCoordinator::OpenOnboarding(int page) { account_->OpenOnboarding(page); }

void IxoCoordinator::GrantAccess(int mode) { account_->GrantAccess(mode); }

void IxoCoordinator::SignOut() { account_->SignOut(); }

void IxoCoordinator::ReturnToGate() { account_->ReturnToGate(); }

void IxoCoordinator::DiscardSignedOutSession() { account_->DiscardSignedOutSession(); }

void IxoCoordinator::OpenLoginBrowser() { account_->OpenLoginBrowser(); }

void IxoCoordinator::CheckGuestModeExit() { account_->CheckGuestModeExit(); }

void IxoCoordinator::ApplyAccessMode() { account_->ApplyAccessMode(); }

void IxoCoordinator::FollowDataAccount() { data_.Refresh(); }

void IxoCoordinator::FollowSyncIdentity() { RefreshSyncIdentity(); }

void IxoCoordinator::OpenBrowserAfterAccess() {
  if (shell_table_.FirstLiveId() == 0) RepairColdStart("access granted");
  PublishSpacesAndRules();
}

void IxoCoordinator::AccessChanged() { NotifyListeners(kEventAccessOrSync); }

bool IxoCoordinator::RequestLoginBrowser() {
  WindowRequest request;
  request.kind = WindowRequestKind::kSpaceBrowser;
  request.login_browser = true;
  return RequestBrowser(WindowRequestKind::kSpaceBrowser, "Default", true, 0,
                        std::move(request)) != 0;
}

void IxoCoordinator::CloseSessionWindows() {
  if (HWND settings = services_->settings_window().Handle()) PostMessageW(settings, WM_CLOSE, 0, 0);
  // Kiosks of the session: posted, so none leaves the table during the loop.
  for (const auto& [window, kiosk] : shell_table_.kiosks()) {
    if (HWND hwnd = kiosk ? kiosk->window_handle() : nullptr) PostMessageW(hwnd, WM_CLOSE, 0, 0);
  }
  services_->feedback_window().CloseForQuit();
  CloseUrlRulesWindow();
  CloseCreateSpaceWindow();
  CloseSyncSetupWindow();
  import_controller_.EndWithSession();
}

void IxoCoordinator::BeginGuestDataHandOver(const std::string& account_id) {
  import_controller_.BeginGuestHandOver(account_id);
}

void IxoCoordinator::EndGuestDataHandOver(const std::string& account_id) {
  import_controller_.EndGuestHandOver(account_id);
}

void IxoCoordinator::OpenAccountUrl(const std::string& url) { OpenUrlInFirstShell(url); }

std::string IxoCoordinator::AccountSyncPhase() { return sync_->AccountPhaseName(); }

void IxoCoordinator::TrackAccountEvent(const std::string& module, const std::string& event,
                                       base::DictValue properties) {
  TrackDict(module, event, std::move(properties));
}

void IxoCoordinator::PostOpenOnboarding(int page) {
  if (control_window_) PostMessageW(control_window_, kMsgOpenOnboarding, page, 0);
}

}  // namespace ixo_client
