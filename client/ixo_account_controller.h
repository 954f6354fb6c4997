// IxoAccountController: the access decision and the onboarding gate. It keeps
// the access mode (0 behind the gate, 1 guest, 2 signed in), opens and
// releases the first-run window and its login browser, grants access and
// returns to the gate, and answers the account object and the first-run
// window. It owns the user's consents (the credential audit and the
// usage-statistics consent, ixo_account_consent.h). Owned by the coordinator,
// which answers IxoAccountControllerHost; UI thread only. Before the ready
// sequence it has no engine and opens nothing.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "ixo_account_consent.h"
#include "ixo_framework.h"

namespace base {
class DictValue;
}

namespace ixo_client {

class IxoWindowsController;
struct IxoCoordinatorContext;

// The onboarding's page for a signed-in user's login phase.
int OnboardingPageForLoginPhase(int phase);

// What the access decision, the gate and the consents ask of the rest of the
// coordinator.
class IxoAccountControllerHost : public IxoAccountConsentHost {
 public:
  // The stores follow the account the sign-in and the access mode name.
  virtual void FollowDataAccount() = 0;
  // The engine's sync and the key service follow the access and the sign-in.
  virtual void FollowSyncIdentity() = 0;
  // Access was granted and the first-run window released: a default window
  // when none is live, and the Spaces and rules reach the engine.
  virtual void OpenBrowserAfterAccess() = 0;
  // The access or the account changed: the listeners learn of it.
  virtual void AccessChanged() = 0;
  // Asks the engine for the first-run window's login browser; false when refused.
  virtual bool RequestLoginBrowser() = 0;
  // Back at the gate: every window of the session but the shell windows closes.
  virtual void CloseSessionWindows() = 0;
  // The private Spaces the user's windows show close, each window going back
  // to the Space it showed before.
  virtual void ClosePrivateSpaces() = 0;
  // A guest's data moves into the account around the switch to it.
  virtual void BeginGuestDataHandOver(const std::string& account_id) = 0;
  virtual void EndGuestDataHandOver(const std::string& account_id) = 0;
  virtual std::string AccountSyncPhase() = 0;
  virtual void TrackAccountEvent(const std::string& module, const std::string& event,
                                 base::DictValue properties) = 0;
  // The first-run window on that page, from the control window's queue (it
  // opens only while the gate is still up).
  virtual void PostOpenOnboarding(int page) = 0;

 protected:
  ~IxoAccountControllerHost() = default;
};

class IxoAccountController {
 public:
  // The consents find the shell windows their prompts sit over through `windows`.
  IxoAccountController(IxoCoordinatorContext& context, IxoAccountControllerHost& host,
                       IxoWindowsController& windows);
  IxoAccountController(const IxoAccountController&) = delete;
  IxoAccountController& operator=(const IxoAccountController&) = delete;
  ~IxoAccountController();

  // What the controller shares with the rest of the coordinator.
  IxoCoordinatorContext& context() { return context_; }
  // The credential audit and the usage-statistics consent; the credential
  // service's host.
  IxoAccountConsent& consent() { return consent_; }

  // --- The access decision.
  // 0 none, 1 guest, 2 account.
  int32_t access_mode() const { return access_mode_; }
  void set_access_mode_for_testing(int32_t mode) { access_mode_ = mode; }
  // The signed-in subject; "" while nobody is signed in.
  std::string AccountSubject() const;
  // Signed in, guest, or behind the onboarding gate (the gate opens later,
  // from the control window's queue).
  void ApplyAccessMode();
  // The account object's state changed: stores, sync identity, listeners,
  // the windows' account chrome and the first-run window.
  void OnAccountChanged();
  // A guest who has signed in leaves guest mode once onboarding is done for
  // the account; until then onboarding reopens at the account's step.
  void CheckGuestModeExit();

  // --- The onboarding gate.
  // Shows the first-run window on the page (values of IxoOnboardingWindow::Page).
  void OpenOnboarding(int page);
  // Access 1 guest, 2 account: the gate ends and the browser opens.
  void GrantAccess(int mode);
  // The first-run window was closed: destroyed, or the app quits behind the gate.
  void OnboardingClosed();
  // The first-run window and its login browser go; nothing when none is open.
  void ReleaseOnboardingWindow();
  // Signs the user out; out of an account, every window hides behind the gate
  // and the session's tabs are discarded at the next grant of access.
  void SignOut();
  // Access 0: the windows hide, the transient ones close, the first-run window opens.
  void ReturnToGate();
  // Closes the tabs of a session signed out of; nothing unless one is pending.
  void DiscardSignedOutSession();
  bool signed_out_session_pending() const { return signed_out_session_pending_; }
  // The account's sign-in page goes to the first-run window's login browser.
  void ShowSignInOnboarding(const std::string& authorize_url);
  void ContinueAsGuest(bool analytics);
  void FinishOnboardingAccess(bool analytics);
  void NotifyOnboardingOfAccount();
  void CancelSignIn();

  // --- The first-run window's login browser.
  void OpenLoginBrowser();
  // The requested login browser arrived: the first-run window shows it, or it
  // closes when nobody waits for it any more.
  void AdoptLoginBrowser(ixo_framework::WindowId window, HWND handle);
  // An engine window is closing; the login browser's leaves the first-run window.
  void NoteWindowClosing(ixo_framework::WindowId window);
  ixo_framework::WindowId login_browser_window() const { return login_browser_window_; }
  void set_login_browser_window(ixo_framework::WindowId window) { login_browser_window_ = window; }

 private:
  class AccountHost;
  class OnboardingHost;

  void FocusEngineWindow(ixo_framework::WindowId window);

  // Not owned; the coordinator outlives this.
  IxoCoordinatorContext& context_;
  IxoAccountControllerHost& host_;
  IxoWindowsController& windows_;
  IxoAccountConsent consent_;
  int32_t access_mode_ = 0;
  ixo_framework::WindowId login_browser_window_ = 0;
  // Set while the login browser is asked for and has not arrived.
  bool login_browser_requested_ = false;
  // Set by a sign-out of an account; the next grant of access discards that
  // session's tabs first.
  bool signed_out_session_pending_ = false;
  // The private windows the gate asked to close (shell ids).
  std::set<int64_t> gate_closed_private_;
  std::unique_ptr<AccountHost> account_host_;
  std::unique_ptr<OnboardingHost> onboarding_host_;
};

}  // namespace ixo_client
