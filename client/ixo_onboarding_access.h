// The onboarding window as the coordinator reaches it, while one is open, and
// the host through which the window answers the coordinator.
#pragma once

#include <cstdint>
#include <string>

#include "ixo_windows.h"

#include "ixo_framework.h"
#include "ixo_json_value.h"

namespace ixo_client {

// What the first-run window asks of the coordinator.
class IxoOnboardingHost {
 public:
  virtual ~IxoOnboardingHost() = default;
  virtual void StartSignIn() = 0;
  virtual void CancelSignIn() = 0;
  virtual void EnterGuestMode(bool metricsConsent) = 0;
  // No effect while nobody is signed in.
  virtual void SaveLoginPhase(int32_t phase) = 0;
  virtual void FinishOnboarding(bool metricsConsent) = 0;
  // The user closed the window: destroyed, or the app quits behind the gate.
  virtual void CloseOnboarding() = 0;
  virtual void OpenExternalUrl(const std::string& url) = 0;
  virtual void NotifyEngineWindowFocus(int64_t window) = 0;
  virtual void TrackEvent(const char* module, const char* event,
                          base::DictValue properties) = 0;
};

class IxoOnboardingAccess {
 public:
  virtual ~IxoOnboardingAccess() = default;
  // The Windows session ends while the window is open.
  virtual void NoteSessionEnd() = 0;
  // The login browser no longer belongs to the window.
  virtual void DetachLoginBrowser() = 0;
  // The sign-in page's engine window is embedded in the window.
  virtual void AttachLoginBrowser(HWND handle, ixo_framework::WindowId window) = 0;
  // Null when the window was never created.
  virtual HWND window_handle() const = 0;
  // Values of IxoOnboardingWindow::Page.
  virtual void ShowPage(int page) = 0;
  virtual int CurrentPage() const = 0;
  virtual void SetPendingLoginUrl(const std::string& url) = 0;
  virtual void OnAccountChanged() = 0;
  // Opened only to sign a Guest or signed-out user in.
  virtual void SetSignInOnly(bool only) = 0;
  // The test rig's view of the window (JSON object text) and its presses by
  // control name; an action answers an error name, empty on success. A
  // window without automation shows nothing and takes no action.
  virtual std::string AgentStateJson() const { return "{}"; }
  virtual std::string RunAgentAction(const std::string& /*action*/, const std::string& /*value*/) {
    return "unknown_action";
  }
};

}  // namespace ixo_client
