// The process's one account object: owns the sign-in session and the account
// profile, answers every window's questions about the account, starts and
// ends sign-in, and sends the account's two analytics events. UI thread only;
// the coordinator embeds it and implements its Host. Before Init (no
// framework) it answers signed out and its engine operations do nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ixo_account_access.h"
#include "ixo_account_profile.h"
#include "ixo_app_windows_access.h"
#include "ixo_auth.h"
#include "ixo_feedback_account_access.h"
#include "ixo_json_value.h"

namespace ixo_client {

// Who asks for a feedback account override: only the test rig may set one.
enum class IxoAutomationCaller { kAgent, kTestRig };

class IxoAccountAndFeedback final : public IxoAccountAccess {
 public:
  class Host {
   public:
    virtual void OpenUrl(const std::string& url) = 0;
    virtual void PresentSignIn(const std::string& authorize_url) = 0;
    virtual void FocusWindow(ixo_framework::WindowId window) = 0;
    virtual void AccountChanged() = 0;
    virtual std::string SyncPhase() = 0;
    virtual void Track(const char* module, const char* event, base::DictValue properties) = 0;

   protected:
    ~Host() = default;
  };

  // `outbox`, `feedback_window`: not owned; outlive this. Without a feedback
  // window the engine's system logs go nowhere.
  IxoAccountAndFeedback(Host& host, IxoFeedbackOutboxAccount& outbox,
                        IxoFeedbackWindowAccess* feedback_window = nullptr);
  IxoAccountAndFeedback(const IxoAccountAndFeedback&) = delete;
  IxoAccountAndFeedback& operator=(const IxoAccountAndFeedback&) = delete;

  // IxoAccountAccess. `profile_message` (WM_APP+3) reaches OnStateMessage.
  void Init(ixo_framework::IxoFramework* framework, const std::wstring& dir,
            HWND control_window, UINT profile_message) override;
  void OnProfileFetched(WPARAM, LPARAM) override { OnStateMessage(); }
  bool HandleSignInCallback(const std::string& url) override;
  void FeedbackSystemLogs(int32_t request_id, const std::string* logs) override;
  bool IsSignedIn() const override { return auth_.signed_in(); }
  // The session user's sub and e-mail while signed in, else two empty strings.
  void Identity(std::string* first, std::string* second) const override;
  std::string AccessTokenNoWait() override { return auth_.AccessTokenNoWait(); }
  void SignOutQuietly() override { DiscardSession(); }

  void OnStateMessage();
  void DiscardSession();

  bool DisplayIdentity(std::string* name, std::string* email) const override;
  bool IsSigningIn() const override { return auth_.signing_in(); }
  bool ReauthRequired() const override { return auth_.signed_in() && auth_.reauth_required(); }
  bool IsBusy() const override { return profile_.busy(); }
  // The sync phase the account shows ("notStarted" while sync is off).
  std::string SyncPhaseName() { return host_.SyncPhase(); }
  std::string LastError() const override;
  const std::vector<uint8_t>& Avatar(int size) override;

  void RequestSignIn() override;
  void CancelSignIn() override { auth_.CancelSignIn(); }
  void SignOut() override;
  void UpdateProfile(const std::string& name) override;
  void OpenAvatarPage() override;
  std::string MemberSinceTime() const override;
  void RefreshProfile(bool force) override;

  // The feedback window's account: the session user's e-mail with a usable
  // session, else the override's. False when there is neither.
  bool FeedbackAccount(std::string* email) const override;
  // Refused (false) for any caller but the test rig.
  bool SetFeedbackAccountOverride(IxoAutomationCaller caller, const std::string& id,
                                  const std::string& email);
  void OpenUrl(ixo_framework::WindowId window, const std::string& url);
  bool RequestSystemLogs(ixo_framework::WindowId window, int32_t request_id);
  // Name to version of the product's own extensions in the window's profile,
  // as the engine lists them; empty without an engine.
  std::map<std::string, std::string> CompanionExtensionVersions(ixo_framework::WindowId window);
  // What every report adds under "extra": the sync phase.
  std::map<std::string, std::string> FeedbackExtra() { return {{"sync_phase", SyncPhaseName()}}; }

  IxoAuth& auth() { return auth_; }
  IxoAuth* SyncAuth() override { return &auth_; }
  const AccountProfileRecord* CachedProfile() const override {
    return profile_.profile() ? &*profile_.profile() : nullptr;
  }
  bool HasCachedAvatar() const override { return profile_.has_avatar(); }
  IxoAccountProfile& profile() { return profile_; }

 private:
  bool UsableSession() const { return auth_.signed_in() && !auth_.reauth_required(); }
  std::string BoundSubject() const { return UsableSession() ? auth_.user().sub : std::string(); }
  // Tells the outbox the feedback account: the session user with a usable
  // session, else the override pair.
  void TellOutboxAccount();
  void TellAbandonedReports();

  Host& host_;  // Not owned; outlives this.
  IxoFeedbackOutboxAccount& outbox_;  // Not owned; outlives this.
  IxoFeedbackWindowAccess* feedback_window_;  // Not owned; may be null.
  ixo_framework::IxoFramework* framework_ = nullptr;  // Not owned.
  IxoAuth auth_;
  IxoAccountProfile profile_;
  bool profile_refresh_pending_ = false;
  bool sign_in_pending_ = false;
  std::string feedback_override_id_;
  std::string feedback_override_email_;
};

class IxoQuietAccountHost final : public IxoAccountAndFeedback::Host {
 public:
  // Answers while the coordinator has bound no host (BindAccountHost): opens
  // nothing, reports nothing.
  void OpenUrl(const std::string&) override {}
  void PresentSignIn(const std::string&) override {}
  void FocusWindow(ixo_framework::WindowId) override {}
  void AccountChanged() override {}
  std::string SyncPhase() override { return std::string(); }
  void Track(const char*, const char*, base::DictValue) override {}
};

// The account host the services hand the account object: forwards to the host
// bound last (the coordinator), quiet while none is bound.
class IxoAccountHostRelay final : public IxoAccountAndFeedback::Host {
 public:
  // Not owned; null unbinds.
  void Bind(IxoAccountAndFeedback::Host* host) { host_ = host; }
  void OpenUrl(const std::string& url) override { target().OpenUrl(url); }
  void PresentSignIn(const std::string& url) override { target().PresentSignIn(url); }
  void FocusWindow(ixo_framework::WindowId window) override { target().FocusWindow(window); }
  void AccountChanged() override { target().AccountChanged(); }
  std::string SyncPhase() override { return target().SyncPhase(); }
  void Track(const char* module, const char* event, base::DictValue properties) override {
    target().Track(module, event, std::move(properties));
  }

 private:
  IxoAccountAndFeedback::Host& target() {
    return host_ ? *host_ : static_cast<IxoAccountAndFeedback::Host&>(quiet_);
  }
  IxoAccountAndFeedback::Host* host_ = nullptr;
  IxoQuietAccountHost quiet_;
};

}  // namespace ixo_client
