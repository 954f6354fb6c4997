// The peers of the account and sync verb tests: the tests' identity provider
// (npm oidc-provider, issuing signed access tokens) on the area's web server
// certificate and the tests' own sync and key server, both started for the
// whole run; a coordinator with this build's own neighbours pointed at them,
// and the first-run sign-in a person makes at the provider.
#pragma once

#include <optional>
#include <string>

#include "coordinator/ixo_built_in_coordinator.h"
#include "ixo_json_value.h"

namespace ixo_verbs_account_test {

inline constexpr char kLogin[] = "hana";

// Writes the service hosts (provider, account service, sync server) and the
// account's profile answer into `dir`; false when a peer does not run.
// `fresh_sync`: the sync server forgets every account first.
bool ServePeers(const std::wstring& dir, bool fresh_sync = true);

// The verb's reply through the coordinator's own dispatcher, in-process.
base::DictValue Verb(ixo_client::IxoCoordinator& coordinator, const std::string& verb,
                    const std::string& payload = "{}");
std::string Text(const base::DictValue& dict);

// The sign-in page the coordinator opened in the login browser, logged in
// at the provider as kLogin, and its redirect handed to the engine; waits
// until the account is signed in. False (with a failure) when a step failed.
bool CompleteSignInAtProvider(ixo_client::BuiltInCoordinator& built);

// A coordinator's user-data preparation: the peers served, and the first
// run already finished for kLogin, so signing in grants access at once.
bool ServePeersSignedInBefore(const std::wstring& dir, bool fresh_sync = true);
// The sign-in the verb starts, completed at the provider; false (with a
// failure) when the account did not get to its sync key service.
bool SignInThroughTheVerb(ixo_client::BuiltInCoordinator& built);
// Waits until the verb's last key operation `seq` is done; its record.
std::optional<base::DictValue> WaitForKeyOp(ixo_client::IxoCoordinator& coordinator, int seq,
                                            int timeout_ms = 30000);

// Until the coordinator has opened its sign-in gate (the first-run window)
// and handled what the opening posted; false (with a failure) when it did not.
bool WaitForTheGate(ixo_client::IxoCoordinator& coordinator);

// The window's area as the X server shows it, beside the test program.
void Screenshot(HWND window, const std::wstring& name);

}  // namespace ixo_verbs_account_test
