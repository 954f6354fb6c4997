// The test rig's verbs of the account session, the kiosk windows and the
// first-run window: "agentSpace.account.status/signIn/cancelSignIn/signOut",
// "agentSpace.kiosk.list", "agentSpace.onboarding.status/drive". UI thread
// (the dispatcher's); agent connections never hold their access class.
#pragma once

namespace ixo_client {

class IxoControlDispatcher;
class IxoAccountController;

void RegisterAccountVerbs(IxoControlDispatcher& dispatcher, IxoAccountController& account);

}  // namespace ixo_client
