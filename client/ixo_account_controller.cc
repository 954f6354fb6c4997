// The access decision and the onboarding gate: the first-run window the
// coordinator opens while nobody has signed in or chosen Guest mode, its
// host, the login browser the window embeds, the grant of access that ends
// the gate and the way back to it.
#include "ixo_account_controller.h"

#include <shellapi.h>

#include <utility>
#include <vector>

#include "ixo_account_and_feedback.h"
#include "ixo_analytics_properties.h"
#include "ixo_coordinator_context.h"
#include "ixo_engine_window_cache.h"
#include "ixo_logging.h"
#include "ixo_neighbour_services.h"
#include "ixo_onboarding_access.h"
#include "ixo_preferences.h"
#include "ixo_shell_table.h"
#include "ixo_space_kinds.h"
#include "ixo_switches.h"
#include "ixo_text_conversion.h"
#include "ixo_windows_controller.h"

namespace ixo_client {
namespace {

constexpr int kFinishedLoginPhase = 6;
constexpr int kSignInPage = 1;

}  // namespace

// The onboarding's page for a login phase: 2 page 4, 3 page 5, 4 and 5 page
// 6, any other phase (1 among them) the name page 3.
int OnboardingPageForLoginPhase(int phase) {
  switch (phase) {
    case 2:
      return 4;
    case 3:
      return 5;
    case 4:
    case 5:
      return 6;
    default:
      return 3;
  }
}

// What the account object asks of the coordinator.
class IxoAccountController::AccountHost final : public IxoAccountAndFeedback::Host {
 public:
  explicit AccountHost(IxoAccountController& account) : account_(account) {}
  // A new tab of the first user window; nothing while none is open.
  void OpenUrl(const std::string& url) override {
    const int64_t first = account_.context_.shell_table.FirstLiveId();
    if (first > 0) account_.windows_.OpenUrlInShellWindow(first, url);
  }
  void PresentSignIn(const std::string& authorize_url) override {
    // The identity service's page opens in the first-run window's embedded
    // login browser; the engine hands its redirect back through the sign-in
    // callback.
    LOG(INFO) << "[IxoClient] sign-in page opens in the first-run window";
    account_.ShowSignInOnboarding(authorize_url);
  }
  // The window that shows that engine window comes forward on its Space.
  void FocusWindow(ixo_framework::WindowId window) override {
    account_.windows_.RevealEngineWindow(window);
  }
  void AccountChanged() override { account_.OnAccountChanged(); }
  std::string SyncPhase() override { return account_.host_.AccountSyncPhase(); }
  void Track(const char* module, const char* event, base::DictValue properties) override {
    if (!module || !event) return;
    account_.host_.TrackAccountEvent(module, event, std::move(properties));
  }

 private:
  IxoAccountController& account_;
};

// What the first-run window asks of the coordinator.
class IxoAccountController::OnboardingHost final : public IxoOnboardingHost {
 public:
  explicit OnboardingHost(IxoAccountController& account) : account_(account) {}
  void StartSignIn() override { account_.context_.services.account().RequestSignIn(); }
  void CancelSignIn() override { account_.CancelSignIn(); }
  void EnterGuestMode(bool metricsConsent) override { account_.ContinueAsGuest(metricsConsent); }
  void SaveLoginPhase(int32_t phase) override {
    if (!account_.context_.services.account().IsSignedIn()) return;
    const std::string subject = account_.AccountSubject();
    if (!subject.empty()) account_.context_.preferences.SetLoginPhaseFor(subject, phase);
  }
  void FinishOnboarding(bool metricsConsent) override {
    account_.FinishOnboardingAccess(metricsConsent);
  }
  void CloseOnboarding() override { account_.OnboardingClosed(); }
  void OpenExternalUrl(const std::string& url) override {
    // Only web addresses leave the window; anything else could start a program.
    if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) return;
    ShellExecuteW(nullptr, L"open", Utf8ToWide(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  }
  void NotifyEngineWindowFocus(int64_t window) override { account_.FocusEngineWindow(window); }
  void TrackEvent(const char* module, const char* event, base::DictValue properties) override {
    if (!module || !event) return;
    account_.host_.TrackAccountEvent(module, event, std::move(properties));
  }

 private:
  IxoAccountController& account_;
};

IxoAccountController::IxoAccountController(IxoCoordinatorContext& context,
                                           IxoAccountControllerHost& host,
                                           IxoWindowsController& windows)
    : context_(context),
      host_(host),
      windows_(windows),
      consent_(context, host, windows),
      account_host_(std::make_unique<AccountHost>(*this)),
      onboarding_host_(std::make_unique<OnboardingHost>(*this)) {
  context_.services.BindAccountHost(account_host_.get());
}

IxoAccountController::~IxoAccountController() { context_.services.BindAccountHost(nullptr); }

std::string IxoAccountController::AccountSubject() const {
  IxoAccountAccess& account = context_.services.account();
  if (!account.IsSignedIn()) return std::string();
  std::string subject;
  std::string email;
  account.Identity(&subject, &email);
  return subject;
}

void IxoAccountController::FocusEngineWindow(ixo_framework::WindowId window) {
  if (context_.framework && window > 0) context_.framework->NotifyWindowFocus(window, true);
}

// --- The access decision ---------------------------------------------------------

void IxoAccountController::ApplyAccessMode() {
  IxoPreferences& preferences = context_.preferences;
  const SwitchMap* switches = GetProcessSwitches();
  const bool skip = preferences.data().skip_onboarding ||
                    (switches && switches->HasSwitch("skip-onboarding"));
  const bool signed_in = context_.services.account().IsSignedIn();
  const std::string subject = AccountSubject();
  int phase = 0;
  if (signed_in) {
    phase = preferences.LoginPhaseFor(subject);
    if (phase >= kFinishedLoginPhase) {
      access_mode_ = 2;
      preferences.SetGuestModeEnabled(false);
      LOG(INFO) << "[IxoClient] access: signed in";
      return;
    }
    if (preferences.data().guest_mode_enabled) {
      context_.services.account().SignOutQuietly();
      access_mode_ = 1;
      LOG(INFO) << "[IxoClient] access: guest";
      return;
    }
  } else if (preferences.data().guest_mode_enabled) {
    access_mode_ = 1;
    LOG(INFO) << "[IxoClient] access: guest";
    return;
  }
  if (skip) {
    access_mode_ = signed_in ? 2 : 1;
    LOG(INFO) << "[IxoClient] access: onboarding skipped (test rig)";
    return;
  }
  access_mode_ = 0;
  LOG(INFO) << "[IxoClient] access: login required (session=" << (signed_in ? 1 : 0)
            << " phase=" << phase << ")";
  int page = 0;
  if (signed_in) {
    if (phase == 0) {
      phase = 1;
      preferences.SetLoginPhaseFor(subject, 1);
    }
    page = OnboardingPageForLoginPhase(phase);
  }
  host_.PostOpenOnboarding(page);
}

void IxoAccountController::OnAccountChanged() {
  host_.AccessChanged();
  // The extensions and the panes' chrome show the account.
  for (IxoHostedShell* shell : context_.shell_table.All()) {
    shell->RefreshExtensionShelf();
    shell->RefreshPaneChrome();
    shell->InvalidateBottomBar();
  }
  NotifyOnboardingOfAccount();
  // The account picture on every window's profile button follows.
  for (IxoHostedShell* shell : context_.shell_table.All()) shell->RefreshChrome();
  // Before the data account follows the sign-in: a guest's data moves into
  // the account only while the guest data is still the open one.
  CheckGuestModeExit();
  // A signed-out account's tabs close before the next data account opens:
  // the grant of access discards them, then follows the account.
  if (!context_.user_data_dir.empty() && !signed_out_session_pending_) {
    host_.FollowDataAccount();
  }
  host_.FollowSyncIdentity();
  // A re-authentication publishes the same identity: the engine asks again anyway.
  context_.services.sync_bridge().NotifyAccountChanged();
}

void IxoAccountController::CheckGuestModeExit() {
  IxoAccountAccess& account = context_.services.account();
  if (access_mode_ != 1 || account.IsSigningIn() || !account.IsSignedIn() ||
      account.ReauthRequired()) {
    return;
  }
  IxoPreferences& preferences = context_.preferences;
  const std::string subject = AccountSubject();
  int phase = preferences.LoginPhaseFor(subject);
  if (phase < kFinishedLoginPhase) {
    if (phase == 0) {
      phase = 1;
      preferences.SetLoginPhaseFor(subject, phase);
    }
    if (!context_.services.onboarding()) OpenOnboarding(OnboardingPageForLoginPhase(phase));
    return;
  }
  host_.TrackAccountEvent("account", "guest_mode_exited", AnalyticsTriggerProps("account_setting"));
  host_.BeginGuestDataHandOver(subject);
  preferences.SetGuestModeEnabled(false);
  access_mode_ = 2;
  LOG(INFO) << "[IxoClient] access: guest mode left for the signed-in account";
  host_.FollowDataAccount();
  host_.EndGuestDataHandOver(subject);
  host_.AccessChanged();
}

// --- The onboarding gate -----------------------------------------------------------

void IxoAccountController::OpenOnboarding(int page) {
  IxoNeighbourServices& services = context_.services;
  if (IxoOnboardingAccess* onboarding = services.onboarding()) {
    onboarding->ShowPage(page);
    if (HWND hwnd = onboarding->window_handle()) SetForegroundWindow(hwnd);
    return;
  }
  auto open_login_url = [this](ixo_framework::WindowId window, const std::string& url) {
    if (!context_.framework || window <= 0) return;
    ixo_framework::TabId tab = 0;
    context_.framework->OpenTab(&tab, window, url.c_str());
  };
  if (!services.CreateOnboarding(onboarding_host_.get(), &context_.preferences, page,
                                 open_login_url)) {
    LOG(WARNING) << "[IxoClient] the first-run window could not be opened";
    return;
  }
  // A login browser left from an earlier first-run window shows nothing now.
  if (login_browser_window_ > 0 && context_.framework) {
    context_.framework->CloseWindow(std::exchange(login_browser_window_, 0));
  }
}

void IxoAccountController::ReleaseOnboardingWindow() {
  if (IxoOnboardingAccess* onboarding = context_.services.onboarding()) {
    onboarding->DetachLoginBrowser();
    if (HWND hwnd = onboarding->window_handle()) DestroyWindow(hwnd);
    context_.services.ReleaseOnboarding();
  }
  if (login_browser_window_ > 0 && context_.framework) {
    context_.framework->CloseWindow(std::exchange(login_browser_window_, 0));
  }
  login_browser_requested_ = false;
}

void IxoAccountController::GrantAccess(int mode) {
  // The old account's tabs go before the new data account opens.
  DiscardSignedOutSession();
  access_mode_ = mode;
  LOG(INFO) << "[IxoClient] access granted: " << (mode == 2 ? "signed in" : "guest");
  host_.FollowDataAccount();
  host_.FollowSyncIdentity();
  // Every window the gate holds, a private one the engine opened behind it
  // too; a window still closing (a private one of the ended session) goes on
  // out of sight.
  std::vector<int64_t> ids;
  for (const auto& [id, entry] : context_.shell_table.shells()) ids.push_back(id);
  for (int64_t id : ids) {
    IxoHostedShell* shell = context_.shell_table.Find(id);
    if (!shell || shell->closing()) continue;
    // One the gate closed whose close the engine refused belongs to the ended
    // private session: shown, the next person would browse on in it. It is
    // asked again and stays out of sight.
    if (gate_closed_private_.count(id)) {
      if (HWND hwnd = shell->window_handle()) PostMessageW(hwnd, WM_CLOSE, 0, 0);
      continue;
    }
    shell->Reveal();
  }
  gate_closed_private_.clear();
  ReleaseOnboardingWindow();
  host_.OpenBrowserAfterAccess();
  host_.AccessChanged();
}

void IxoAccountController::SignOut() {
  if (access_mode_ != 2) {
    context_.services.account().SignOut();
    return;
  }
  if (context_.framework) {
    context_.framework->ForwardOp19();
    signed_out_session_pending_ = true;
  }
  context_.services.account().SignOut();
  ReturnToGate();
}

void IxoAccountController::ReturnToGate() {
  access_mode_ = 0;
  LOG(INFO) << "[IxoClient] access: back at the gate";
  host_.FollowSyncIdentity();
  context_.preferences.SetGuestModeEnabled(false);
  // The user's windows wait behind the gate; an agent's window is not theirs.
  for (IxoHostedShell* shell : context_.shell_table.Live()) shell->HideForGate();
  // Nothing of a private window outlives the session. It leaves the screen
  // at once, with its menus and pop-ups: its close waits for its browsers,
  // and for an open menu's loop, which would keep both over the gate.
  for (const auto& [id, entry] : context_.shell_table.shells()) {
    IxoHostedShell* shell = entry.shell.get();
    HWND hwnd = shell ? shell->window_handle() : nullptr;
    if (!entry.incognito || !hwnd || shell->closing()) continue;
    shell->HideForGate();
    PostMessageW(hwnd, WM_CLOSE, 0, 0);
    gate_closed_private_.insert(id);
  }
  host_.CloseSessionWindows();
  OpenOnboarding(0);
}

void IxoAccountController::DiscardSignedOutSession() {
  ixo_framework::IxoFramework* framework = context_.framework;
  if (!std::exchange(signed_out_session_pending_, false) || !framework) return;
  // A private Space of the old session goes whole, as its private windows went
  // at the gate: kept, the next person would browse on in its private profile.
  host_.ClosePrivateSpaces();
  int closed = 0;
  for (IxoHostedShell* shell : context_.shell_table.Live()) {
    for (const auto& [space, window] : shell->SpaceBrowsers()) {
      // A task's browser a watching window holds is lent by the agent's
      // window, which the gate leaves be: its pages stay the agent's.
      if (IsAgentSpaceId(space)) continue;
      const ixo_framework::WindowSnapshot* snapshot =
          window > 0 ? context_.window_cache.Find(window) : nullptr;
      if (!snapshot) continue;
      // Collected first: each close replaces the cache entry.
      std::vector<ixo_framework::TabId> tabs;
      for (const ixo_framework::WindowSnapshotTab& tab : snapshot->tabs) tabs.push_back(tab.tab_id);
      if (tabs.empty()) continue;
      // A window closes with its last tab, and the browser with its last
      // window: each keeps a new tab page of its own.
      ixo_framework::TabId fresh = 0;
      framework->OpenTab(&fresh, window, "chrome://newtab");
      for (ixo_framework::TabId tab : tabs) {
        context_.services.surfaces().CloseSurfacesForOrigin(tab, 0, "closed", true);
        if (framework->CloseTab(window, tab)) ++closed;
      }
    }
  }
  framework->DiscardSessionWindows();
  LOG(INFO) << "[IxoClient] signed-out session discarded: " << closed << " tabs closed";
  NotifyCallbacks(context_.shell_table.shells());
}

void IxoAccountController::OnboardingClosed() {
  if (access_mode_ != 0) {
    CancelSignIn();
    ReleaseOnboardingWindow();
    return;
  }
  LOG(INFO) << "[IxoClient] onboarding closed behind the gate; quitting";
  IxoNeighbourServices& services = context_.services;
  if (IxoOnboardingAccess* onboarding = services.onboarding()) onboarding->DetachLoginBrowser();
  ixo_framework::IxoFramework* framework = context_.framework;
  if (!framework) {
    ReleaseOnboardingWindow();
    return;
  }
  for (ixo_framework::WindowId id : context_.window_cache.WindowIds()) {
    if (id != login_browser_window_) framework->CloseWindow(id);
  }
  if (login_browser_window_ > 0) framework->CloseWindow(std::exchange(login_browser_window_, 0));
  login_browser_requested_ = false;
  if (IxoOnboardingAccess* onboarding = services.onboarding()) {
    if (HWND hwnd = onboarding->window_handle()) DestroyWindow(hwnd);
    services.ReleaseOnboarding();
  }
  // The engine ends the run when its last window closes; with none open the
  // run ends here.
  if (context_.window_cache.WindowIds().empty()) PostQuitMessage(0);
}

void IxoAccountController::ShowSignInOnboarding(const std::string& authorize_url) {
  IxoOnboardingAccess* onboarding = context_.services.onboarding();
  if (onboarding) {
    if (onboarding->CurrentPage() != kSignInPage) onboarding->ShowPage(kSignInPage);
  } else {
    OpenOnboarding(kSignInPage);
    onboarding = context_.services.onboarding();
    if (!onboarding) return;
    onboarding->SetSignInOnly(true);
  }
  OpenLoginBrowser();
  onboarding->SetPendingLoginUrl(authorize_url);
}

void IxoAccountController::ContinueAsGuest(bool analytics) {
  IxoPreferences& preferences = context_.preferences;
  preferences.SetAnalyticsEnabled(analytics);
  preferences.SetGuestModeEnabled(true);
  preferences.SetLayoutMode(static_cast<IxoShellLayoutMode>(2));
  // A guest's Ctrl+T takes the alternate path, as the settings window sets it.
  preferences.SetCommandTMode(1);
  GrantAccess(1);
}

void IxoAccountController::FinishOnboardingAccess(bool analytics) {
  IxoPreferences& preferences = context_.preferences;
  preferences.SetAnalyticsEnabled(analytics);
  const bool signed_in = context_.services.account().IsSignedIn();
  const bool guest = preferences.data().guest_mode_enabled;
  if (signed_in) {
    preferences.SetLoginPhaseFor(AccountSubject(), kFinishedLoginPhase);
    if (guest) {
      host_.TrackAccountEvent("account", "guest_mode_exited",
                              AnalyticsTriggerProps("account_setting"));
    }
  }
  if (guest && signed_in) {
    // The guest's data moves into the account around the switch to it.
    const std::string subject = AccountSubject();
    host_.BeginGuestDataHandOver(subject);
    preferences.SetGuestModeEnabled(false);
    GrantAccess(2);
    host_.EndGuestDataHandOver(subject);
    return;
  }
  preferences.SetGuestModeEnabled(false);
  GrantAccess(signed_in ? 2 : 1);
}

void IxoAccountController::CancelSignIn() { context_.services.account().CancelSignIn(); }

void IxoAccountController::NotifyOnboardingOfAccount() {
  if (IxoOnboardingAccess* onboarding = context_.services.onboarding()) {
    onboarding->OnAccountChanged();
  }
}

// --- The login browser ---------------------------------------------------------------

void IxoAccountController::OpenLoginBrowser() {
  if (login_browser_window_ > 0 || login_browser_requested_ || !context_.framework) return;
  login_browser_requested_ = host_.RequestLoginBrowser();
}

void IxoAccountController::AdoptLoginBrowser(ixo_framework::WindowId window, HWND handle) {
  login_browser_requested_ = false;
  IxoOnboardingAccess* onboarding = context_.services.onboarding();
  ixo_framework::IxoFramework* framework = context_.framework;
  // The first run ended before its login browser came, or a sign-in ended
  // and started again before it came and an earlier one shows already:
  // nobody would show this one, and a hidden engine window left open keeps
  // the last-window close from ending the run.
  if (!onboarding || (login_browser_window_ > 0 && login_browser_window_ != window)) {
    if (framework) framework->CloseWindow(window);
    return;
  }
  login_browser_window_ = window;
  if (framework) framework->SetWindowSpace(window, "space.agent");
  onboarding->AttachLoginBrowser(handle, window);
}

void IxoAccountController::NoteWindowClosing(ixo_framework::WindowId window) {
  if (window <= 0 || window != login_browser_window_) return;
  login_browser_window_ = 0;
  if (IxoOnboardingAccess* onboarding = context_.services.onboarding()) {
    onboarding->DetachLoginBrowser();
  }
}

}  // namespace ixo_client
