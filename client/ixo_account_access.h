// The account, sign-in and feedback object as the coordinator reaches it.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <string>
#include <vector>

#include "ixo_framework.h"

namespace ixo_client {

class IxoAuth;
struct AccountProfileRecord;

class IxoAccountAccess {
 public:
  virtual ~IxoAccountAccess() = default;
  // Its profile worker posts `profile_message` to `control_window` when done.
  virtual void Init(ixo_framework::IxoFramework* framework, const std::wstring& dir,
                    HWND control_window, UINT profile_message) = 0;
  virtual void OnProfileFetched(WPARAM wparam, LPARAM lparam) = 0;
  virtual bool HandleSignInCallback(const std::string& url) = 0;
  // Starts the browser sign-in; its page reaches the host's PresentSignIn.
  virtual void RequestSignIn() = 0;
  // `logs` null: the engine has no text for the request.
  virtual void FeedbackSystemLogs(int32_t request_id, const std::string* logs) = 0;
  virtual bool IsSignedIn() const = 0;
  // The two identity strings the sync bridge is told while signed in.
  virtual void Identity(std::string* first, std::string* second) const = 0;
  // The feedback window's account: with a usable session the session user's
  // e-mail, else the test rig's override; false when there is neither.
  virtual bool FeedbackAccount(std::string* email) const = 0;
  // The name and e-mail the account shows; false while signed out.
  virtual bool DisplayIdentity(std::string* /*name*/, std::string* /*email*/) const {
    return false;
  }
  // The cached access token, or "" while a refresh runs.
  virtual std::string AccessTokenNoWait() = 0;
  // Ends the session without reporting a sign-out.
  virtual void SignOutQuietly() = 0;
  // Ends the session as the user asked: reported, and the account's tokens
  // revoked.
  virtual void SignOut() { SignOutQuietly(); }
  // Cancels a sign-in in flight; nothing without one.
  virtual void CancelSignIn() {}
  virtual bool IsSigningIn() const { return false; }
  // Signed in, but the session must be renewed before it can be used.
  virtual bool ReauthRequired() const { return false; }
  // A change of the account's profile is being saved.
  virtual bool IsBusy() const { return false; }
  // The code of the last failed account operation; empty when none.
  virtual std::string LastError() const { return std::string(); }
  // Stores a new display name for the signed-in account.
  virtual void UpdateProfile(const std::string& /*name*/) {}
  // Fetches the signed-in account's name and picture again when due (or
  // `force`d); nothing without an account service.
  virtual void RefreshProfile(bool /*force*/) {}
  // The account service's avatar page in the browser, while signed in.
  virtual void OpenAvatarPage() {}
  // When the signed-in account was made (ISO 8601), as its fetched profile
  // says; empty without one or when it belongs to another account.
  virtual std::string MemberSinceTime() const { return std::string(); }
  // The session the sync key service takes its tokens from; null without one.
  virtual IxoAuth* SyncAuth() { return nullptr; }
  // The cached account profile (null without one) and whether avatar image
  // bytes are cached with it.
  virtual const AccountProfileRecord* CachedProfile() const { return nullptr; }
  virtual bool HasCachedAvatar() const { return false; }
  // The account picture as size x size BGRA pixels; empty while there is none.
  virtual const std::vector<uint8_t>& Avatar(int /*size*/) {
    static const std::vector<uint8_t>* const kNone = new std::vector<uint8_t>();
    return *kNone;
  }
};

}  // namespace ixo_client
