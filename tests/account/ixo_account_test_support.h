// Test support of the account area: the engine delegate whose sign-in slot
// reaches an IxoAuth, the scripted login at the test identity provider, the
// hosts of the local peers, a message pump, and the log scan for secrets.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "common/ixo_idle_delegate.h"
#include "ixo_account_and_feedback.h"
#include "ixo_auth.h"
#include "ixo_framework.h"

namespace ixo_account_test {

using namespace ixo_framework;

// Every slot does nothing except the sign-in callback, which goes to `auth`.
class SignInDelegate final : public ixo_test::IdleFrameworkDelegate {
 public:
  ixo_client::IxoAuth* auth = nullptr;  // Not owned.

  void OnSignInCallback(const char* url, bool* consumed) override {
    const bool taken = auth != nullptr && auth->HandleCallback(url ? url : "");
    if (consumed) *consumed = taken;
  }
};

// The port of the identity provider started for this area (0 when absent).
uint16_t ProviderPort();
// Points the identity host at the provider.
void UseProvider();
// Signs in at the provider's login page as `login` and follows its
// redirects; answers the redirect to the application (empty on failure,
// with *error saying why).
std::string ScriptedLogin(const std::string& authorize_url, const std::string& login,
                          const std::string& password, std::string* error);
// One HTTPS POST of a form body to the provider; the body of the answer.
std::string ProviderPost(const std::string& path, const std::string& form, int* status);
// The Keep-Alive header of the provider's answers ("timeout=N"), "" without one.
std::string ProviderKeepAlive();
// Serves `profile_json` as the account profile from the test web server (a
// PUT of a new name changes it) and writes dir\ixo_services.json naming the provider and that server; false
// when either is not running.
bool ServeAccount(const std::wstring& dir, const std::string& profile_json);
// A message-only window on which WM_APP + 3 reaches the account's
// OnStateMessage, as the coordinator's control window does.
HWND MakeAccountControlWindow(ixo_client::IxoAccountAndFeedback* account);
// Dispatches this thread's messages until `done` or `timeout_ms`.
bool PumpUntil(const std::function<bool()>& done, int timeout_ms);
// Dispatches until the link drain has decided on one link, by the lines of
// `log_text`: opened it, or holds it for the grant of access.
bool PumpUntilLinkDrainDecides(const std::function<std::string()>& log_text);
// CryptUnprotectData without entropy; "" when it fails.
std::string Unprotect(const std::string& blob);
// Text that must never appear in a log line of this run.
void AddSecret(const std::string& text);

}  // namespace ixo_account_test
