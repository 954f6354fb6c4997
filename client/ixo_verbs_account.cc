/*
 * Answers the account, kiosk and first-run window verbs by reading live state from the
 * coordinator's services when the call arrives and packing it into JSON dictionaries. Registration
 * binds each verb name to a lambda holding a plain pointer to the controller, which must therefore
 * outlive the handlers. Sign-in, sign-out and drive act first and then report state read
 * afterwards, while cancelling returns a bare success. The onboarding status builder serves both
 * its own verb and the reply to a successful drive.
 */
#include "ixo_verbs_account.h"

#include <optional>
#include <string>
#include <utility>

#include "ixo_account_profile.h"
#include "ixo_auth.h"
#include "ixo_account_controller.h"
#include "ixo_coordinator_context.h"
#include "ixo_identity.h"
#include "ixo_json_reader.h"
#include "ixo_neighbour_services.h"
#include "ixo_onboarding_access.h"
#include "ixo_shell_table.h"
#include "ixo_verb_registry.h"

namespace ixo_client {

namespace {

// The auth session, when there is one, decides both signedIn and signingIn; the account service's
// own flags stand in when SyncAuth returns null, so the two values share one source within a
// reply. The identity fields need a signed-in state, and "user" needs the session as well.
base::DictValue AccountStatus(IxoAccountController& controller) {
  IxoAccountAccess& account = controller.context().services.account();
  const IxoAuth* session = account.SyncAuth();
  const bool signed_in = session ? session->signed_in() : account.IsSignedIn();
  base::DictValue answer;
  answer.Set("busy", account.IsBusy());
  answer.Set("hasAvatar", account.HasCachedAvatar());
  answer.Set("lastError", account.LastError());
  answer.Set("reauthRequired", account.ReauthRequired());
  answer.Set("signedIn", signed_in);
  answer.Set("signingIn", session ? session->signing_in() : account.IsSigningIn());
  answer.Set("tenantOrigin", AuthTenantOrigin());
  if (signed_in) {
    std::string name, email;
    account.DisplayIdentity(&name, &email);
    answer.Set("displayEmail", email);
    answer.Set("displayName", name);
    if (session) {
      const AuthUser& claims = session->user();
      base::DictValue user;
      user.Set("email", claims.email);
      user.Set("name", claims.name);
      user.Set("picture", claims.picture);
      user.Set("sub", claims.sub);
      answer.Set("user", std::move(user));
    }
  }
  // The cached record is tested on its own, outside the signed-in branch, so a signed-out reply
  // can still carry "profile".
  if (const AccountProfileRecord* cached = account.CachedProfile()) {
    base::DictValue profile;
    profile.Set("auth0Id", cached->auth0_id);
    profile.Set("email", cached->email);
    profile.Set("id", cached->id);
    profile.Set("name", cached->name);
    profile.Set("picture", cached->picture);
    answer.Set("profile", std::move(profile));
  }
  return answer;
}

// Mode 0 reads as loginRequired, 1 as guest and any other value as signedIn. Without a window the
// reply holds just "access" and "open": false.
base::DictValue OnboardingStatus(IxoAccountController& account) {
  const int32_t mode = account.access_mode();
  IxoOnboardingAccess* window = account.context().services.onboarding();
  base::DictValue answer;
  answer.Set("access", mode == 0 ? "loginRequired" : mode == 1 ? "guest" : "signedIn");
  answer.Set("open", window != nullptr);
  if (window) {
    // State text that does not parse as a dictionary is skipped, and the reply keeps its other
    // fields.
    if (std::optional<base::DictValue> state = ParseJsonDict(window->AgentStateJson(), 0, 200)) {
      answer.Merge(std::move(*state));
    }
    // Set after the merge, so the real handle stands whatever keys the window's state brought
    // along.
    answer.Set("hwnd", static_cast<double>(reinterpret_cast<intptr_t>(window->window_handle())));
  }
  return answer;
}

// Entries without a kiosk are skipped; with none left, "kiosks" is still present as an empty list.
base::DictValue KioskList(IxoAccountController& account) {
  base::ListValue kiosks;
  for (const auto& [window, kiosk] : account.context().shell_table.kiosks()) {
    if (!kiosk) continue;
    base::DictValue entry;
    entry.Set("preferredSpaceId", kiosk->PreferredSpaceId());
    entry.Set("targetSpaceId", kiosk->TargetSpaceId());
    entry.Set("windowId", static_cast<double>(window));
    kiosks.Append(std::move(entry));
  }
  base::DictValue answer;
  answer.Set("kiosks", std::move(kiosks));
  return answer;
}

}  // namespace

void RegisterAccountVerbs(IxoControlDispatcher& dispatcher, IxoAccountController& account) {
  IxoAccountController* c = &account;
  (void)RegisterRegistryVerb(dispatcher, "agentSpace.account.status", [c](const IxoVerbContext&) {
    return IxoVerbResult::Ok(AccountStatus(*c));
  });
  (void)RegisterRegistryVerb(dispatcher, "agentSpace.account.signIn", [c](const IxoVerbContext&) {
    IxoAccountAccess& account = c->context().services.account();
    account.RequestSignIn();
    // Read after the request, so signingIn shows the state the request led to, not the one before
    // it.
    const IxoAuth* session = account.SyncAuth();
    base::DictValue answer;
    answer.Set("signingIn", session ? session->signing_in() : account.IsSigningIn());
    answer.Set("tenantOrigin", AuthTenantOrigin());
    return IxoVerbResult::Ok(std::move(answer));
  });
  (void)RegisterRegistryVerb(dispatcher, "agentSpace.account.cancelSignIn",
                             [c](const IxoVerbContext&) {
                               c->context().services.account().CancelSignIn();
                               return IxoVerbResult::Ok();
                             });
  (void)RegisterRegistryVerb(dispatcher, "agentSpace.account.signOut", [c](const IxoVerbContext&) {
    // The test rig signs out without the pane's confirmation.
    c->SignOut();
    base::DictValue answer;
    // Asks the account service again instead of assuming that the sign-out took effect.
    answer.Set("signedIn", c->context().services.account().IsSignedIn());
    return IxoVerbResult::Ok(std::move(answer));
  });
  (void)RegisterRegistryVerb(dispatcher, "agentSpace.kiosk.list", [c](const IxoVerbContext&) {
    return IxoVerbResult::Ok(KioskList(*c));
  });
  (void)RegisterRegistryVerb(dispatcher, "agentSpace.onboarding.status",
                             [c](const IxoVerbContext&) {
                               return IxoVerbResult::Ok(OnboardingStatus(*c));
                             });
  (void)RegisterRegistryVerb(dispatcher, "agentSpace.onboarding.drive", [c](const IxoVerbContext& v) {
    IxoOnboardingAccess* window = c->context().services.onboarding();
    if (!window) return IxoVerbResult::ErrorWithReason(IxoVerbErrorCode::kInvalidPayload, "not_open");
    const std::string value = v.args.GetString("value");
    const std::string action = v.args.GetString("action");
    // Empty text means success; anything else becomes the reason of an invalid_payload failure.
    // The window pointer is not used after this call: the status builder looks the window up
    // again, so an action that closes it reads as "open": false.
    const std::string error = window->RunAgentAction(action, value);
    if (!error.empty()) return IxoVerbResult::ErrorWithReason(IxoVerbErrorCode::kInvalidPayload, error);
    return IxoVerbResult::Ok(OnboardingStatus(*c));
  });
}

}  // namespace ixo_client
