// The onboarding gate: the first-run window the coordinator opens while
// nobody has signed in or chosen Guest mode, its host, the login browser the
// window embeds, and the grant of access that ends the gate.
#include "ixo_coordinator.h"

#include <shellapi.h>

#include "ixo_analytics_properties.h"
#include "ixo_create_space_window.h"
#include "ixo_logging.h"
#include "ixo_sync_setup_window.h"
#include "ixo_text_conversion.h"
#include "ixo_url_rules_window.h"

namespace ixo_client {
namespace {

constexpr int kFinishedLoginPhase = 6;
constexpr int kSignInPage = 1;

}  // namespace

void IxoCoordinator::OpenOnboarding(int page) {
  if (IxoOnboardingAccess* onboarding = services_->onboarding()) {
    onboarding->ShowPage(page);
    if (HWND hwnd = onboarding->window_handle()) SetForegroundWindow(hwnd);
    return;
  }
  auto open_login_url = [this](ixo_framework::WindowId window, const std::string& url) {
    if (!framework_ || window <= 0) return;
    ixo_framework::TabId tab = 0;
    framework_->OpenTab(&tab, window, url.c_str());
  };
  if (!services_->CreateOnboarding(&onboarding_host_, &preferences_, page, open_login_url)) {
    LOG(WARNING) << "[IxoClient] the first-run window could not be opened";
  }
}

void IxoCoordinator::ReleaseOnboardingWindow() {
  if (IxoOnboardingAccess* onboarding = services_->onboarding()) {
    onboarding->DetachLoginBrowser();
    if (HWND hwnd = onboarding->window_handle()) DestroyWindow(hwnd);
    services_->ReleaseOnboarding();
  }
  if (login_browser_window_ > 0 && framework_) {
    framework_->CloseWindow(std::exchange(login_browser_window_, 0));
  }
  login_browser_requested_ = false;
}

void IxoCoordinator::GrantAccess(int mode) {
  // The old account's tabs go before the new data account opens.
  DiscardSignedOutSession();
  access_mode_ = mode;
  LOG(INFO) << "[IxoClient] access granted: " << (mode == 2 ? "signed in" : "guest");
  RefreshDataAccount();
  RefreshSyncIdentity();
  for (IxoHostedShell* shell : shell_table_.Live()) shell->Reveal();
  ReleaseOnboardingWindow();
  if (shell_table_.FirstLiveId() == 0) RepairColdStart("access granted");
  PublishSpacesAndRules();
  NotifyListeners(kEventAccessOrSync);
}

void IxoCoordinator::SignOut() {
  if (access_mode_ != 2) {
    services_->account().SignOut();
    return;
  }
  if (framework_) {
    framework_->ForwardOp19();
    signed_out_session_pending_ = true;
  }
  services_->account().SignOut();
  ReturnToGate();
}

void IxoCoordinator::ReturnToGate() {
  access_mode_ = 0;
  LOG(INFO) << "[IxoClient] access: back at the gate";
  RefreshSyncIdentity();
  preferences_.SetGuestModeEnabled(false);
  for (const auto& [id, entry] : shell_table_.shells()) {
    IxoHostedShell* shell = entry.shell.get();
    HWND hwnd = shell ? shell->window_handle() : nullptr;
    if (!hwnd || shell->closing()) continue;
    if (entry.incognito) {
      // Nothing of a private window outlives the session.
      PostMessageW(hwnd, WM_CLOSE, 0, 0);
    } else if (!entry.agent) {
      shell->HideForGate();
    }
  }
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
  OpenOnboarding(0);
}

void IxoCoordinator::DiscardSignedOutSession() {
  if (!std::exchange(signed_out_session_pending_, false) || !framework_) return;
  int closed = 0;
  for (IxoHostedShell* shell : shell_table_.Live()) {
    for (const auto& [space, window] : shell->SpaceBrowsers()) {
      const WindowSnapshot* snapshot = window > 0 ? window_cache_.Find(window) : nullptr;
      if (!snapshot) continue;
      // Collected first: each close replaces the cache entry.
      std::vector<TabId> tabs;
      for (const WindowSnapshotTab& tab : snapshot->tabs) tabs.push_back(tab.tab_id);
      if (tabs.empty()) continue;
      // A window closes with its last tab, and the browser with its last
      // window: each keeps a new tab page of its own.
      TabId fresh = 0;
      framework_->OpenTab(&fresh, window, "chrome://newtab");
      for (TabId tab : tabs) {
        services_->surfaces().CloseSurfacesForOrigin(tab, 0, "closed", true);
        if (framework_->CloseTab(window, tab)) ++closed;
      }
    }
  }
  framework_->DiscardSessionWindows();
  LOG(INFO) << "[IxoClient] signed-out session discarded: " << closed << " tabs closed";
  NotifyCallbacks(shell_table_.shells());
}

void IxoCoordinator::OnboardingClosed() {
  if (access_mode_ != 0) {
    CancelAccountSignIn();
    ReleaseOnboardingWindow();
    return;
  }
  LOG(INFO) << "[IxoClient] onboarding closed behind the gate; quitting";
  if (IxoOnboardingAccess* onboarding = services_->onboarding()) onboarding->DetachLoginBrowser();
  if (!framework_) {
    ReleaseOnboardingWindow();
    return;
  }
  for (ixo_framework::WindowId id : window_cache_.WindowIds()) {
    if (id != login_browser_window_) framework_->CloseWindow(id);
  }
  if (login_browser_window_ > 0) framework_->CloseWindow(std::exchange(login_browser_window_, 0));
  login_browser_requested_ = false;
  if (IxoOnboardingAccess* onboarding = services_->onboarding()) {
    if (HWND hwnd = onboarding->window_handle()) DestroyWindow(hwnd);
    services_->ReleaseOnboarding();
  }
  // The engine ends the run when its last window closes; with none open the
  // run ends here.
  if (window_cache_.WindowIds().empty()) PostQuitMessage(0);
}

void IxoCoordinator::OpenLoginBrowser() {
  if (login_browser_window_ > 0 || login_browser_requested_ || !framework_) return;
  WindowRequest request;
  request.kind = WindowRequestKind::kSpaceBrowser;
  request.login_browser = true;
  login_browser_requested_ =
      RequestBrowser(WindowRequestKind::kSpaceBrowser, "Default", true, 0, std::move(request)) != 0;
}

void IxoCoordinator::ShowSignInOnboarding(const std::string& authorize_url) {
  IxoOnboardingAccess* onboarding = services_->onboarding();
  if (onboarding) {
    if (onboarding->CurrentPage() != kSignInPage) onboarding->ShowPage(kSignInPage);
  } else {
    OpenOnboarding(kSignInPage);
    onboarding = services_->onboarding();
    if (!onboarding) return;
    onboarding->SetSignInOnly(true);
  }
  OpenLoginBrowser();
  onboarding->SetPendingLoginUrl(authorize_url);
}

void IxoCoordinator::ContinueAsGuest(bool analytics) {
  preferences_.SetAnalyticsEnabled(analytics);
  preferences_.SetGuestModeEnabled(true);
  preferences_.SetLayoutMode(static_cast<IxoShellLayoutMode>(2));
  // A guest's Ctrl+T takes the alternate path, as the settings window sets it.
  preferences_.SetCommandTMode(1);
  GrantAccess(1);
}

void IxoCoordinator::FinishOnboardingAccess(bool analytics) {
  preferences_.SetAnalyticsEnabled(analytics);
  const bool signed_in = services_->account().IsSignedIn();
  const bool guest = preferences_.data().guest_mode_enabled;
  if (signed_in) {
    preferences_.SetLoginPhaseFor(AccountSubject(), kFinishedLoginPhase);
    if (guest) {
      TrackDict("account", "guest_mode_exited", AnalyticsTriggerProps("account_setting"));
    }
  }
  if (guest && signed_in) {
    // The guest's data moves into the account around the switch to it.
    const std::string subject = AccountSubject();
    import_controller_.BeginGuestHandOver(subject);
    preferences_.SetGuestModeEnabled(false);
    GrantAccess(2);
    import_controller_.EndGuestHandOver(subject);
    return;
  }
  preferences_.SetGuestModeEnabled(false);
  GrantAccess(signed_in ? 2 : 1);
}

void IxoCoordinator::CancelAccountSignIn() {
  services_->account().CancelSignIn();
}

void IxoCoordinator::NotifyOnboardingOfAccount() {
  if (IxoOnboardingAccess* onboarding = services_->onboarding()) onboarding->OnAccountChanged();
}

// --- The first-run window's host ---------------------------------------------------------

void IxoCoordinatorOnboardingHost::StartSignIn() { coordinator_.services_->account().RequestSignIn(); }

void IxoCoordinatorOnboardingHost::CancelSignIn() { coordinator_.CancelAccountSignIn(); }

void IxoCoordinatorOnboardingHost::EnterGuestMode(bool metricsConsent) {
  coordinator_.ContinueAsGuest(metricsConsent);
}

void IxoCoordinatorOnboardingHost::SaveLoginPhase(int32_t phase) {
  if (!coordinator_.services_->account().IsSignedIn()) return;
  const std::string subject = coordinator_.AccountSubject();
  if (!subject.empty()) coordinator_.preferences_.SetLoginPhaseFor(subject, phase);
}

void IxoCoordinatorOnboardingHost::FinishOnboarding(bool metricsConsent) {
  coordinator_.FinishOnboardingAccess(metricsConsent);
}

void IxoCoordinatorOnboardingHost::CloseOnboarding() { coordinator_.OnboardingClosed(); }

void IxoCoordinatorOnboardingHost::OpenExternalUrl(const std::string& url) {
  // Only web addresses leave the window; anything else could start a program.
  if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) return;
  ShellExecuteW(nullptr, L"open", Utf8ToWide(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void IxoCoordinatorOnboardingHost::NotifyEngineWindowFocus(int64_t window) {
  coordinator_.FocusEngineWindow(window);
}

void IxoCoordinatorOnboardingHost::TrackEvent(const char* module, const char* event,
                                              base::DictValue properties) {
  if (!module || !event) return;
  coordinator_.TrackDict(module, event, std::move(properties));
}

}  // namespace ixo_client
