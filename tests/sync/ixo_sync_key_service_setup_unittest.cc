// The sync key service's setup flows through the real service against the
// tests' key server: a first device creating the account's keys and showing
// its recovery code, further devices joining by that code or by an approval
// from the first, a restart unlocking without asking, and a device stopped
// part-way through its bootstrap.
#include "ixo_sync_key_service.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "ixo_device_key_store.h"
#include "ixo_key_server_client.h"
#include "ixo_sync_key_service_test_device.h"
#include "ixo_sync_engine_stores.h"
#include "ixo_sync_marker_file.h"
#include "ixo_sync_key_state.h"
#include "ixo_sync_keys.h"

namespace ixo_sync_test {
namespace {

using ixo_client::SyncServiceStatus;
using ixo_client::keys::JoinState;
using Route = ServiceDevice::Route;

// Takes its own copy of the text, so the caller's code keeps its dashes. The log check needs both
// spellings: a search for "AB-CD" alone would miss a line that wrote "ABCD".
std::string WithoutDashes(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '-'), text.end());
  return text;
}

// Adds a look at the server's own key records to the shared fixture, so a test can compare what a
// device claims in its status with what the server really holds. SetUpFirstDevice() and Requests()
// come from KeyServiceTest.
class IxoSyncKeyServiceSetupTest : public KeyServiceTest {
 protected:
  std::string Keys() { return server_->Control("GET", "/control/keys"); }
  // Whether the key server lists the device.
  bool Registered(const std::string& id) {
    // The reply is searched as plain text, not parsed. Everything from "joins" on is cut off
    // first, so an id that appears only in a join request does not count as registered; this
    // relies on the devices being written before the joins. Without a "joins" key, find() gives
    // npos and the whole text is searched. The quotes around the id keep it from matching inside a
    // longer one.
    const std::string keys = Keys();
    const std::string devices = keys.substr(0, keys.find("\"joins\""));
    return devices.find("\"" + id + "\"") != std::string::npos;
  }
};

// Walks one device through the whole route sequence: introduction, recovery code confirmation,
// ready to pair, done. Wrong turns are mixed in to show that they do not move it forward.
TEST_F(IxoSyncKeyServiceSetupTest, FirstDeviceCreatesTheKeysShowsTheCodeAndPairs) {
  ServiceLogCapture log;
  ServiceDevice device;
  device.Start();
  // Start() only builds the service. Nothing has asked for an unlock yet, so the state is still
  // unknown, and the first BeginSetup() settles it.
  EXPECT_EQ(device.status().unlock, SyncServiceStatus::kUnknown);
  ASSERT_EQ(device.BeginSetup(), Route::kIntroduction);
  EXPECT_EQ(device.status().unlock, SyncServiceStatus::kNeedsJoin);

  std::string code;
  ASSERT_TRUE(device.Bootstrap(&code).ok());
  // 26 data characters and a check character in groups of five.
  ASSERT_EQ(code.size(), 32u) << "code length";
  // The 27 characters make five full groups and a last one of two, which needs five dashes: 27 + 5
  // = 32. With a period of six, the dashes fall at 5, 11, 17, 23 and 29, and the last group is at
  // 30 and 31.
  for (size_t i = 0; i < code.size(); ++i) {
    if (i % 6 == 5) {
      EXPECT_EQ(code[i], '-') << i;
    } else {
      EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(code[i]))) << i;
    }
  }
  EXPECT_EQ(device.status().unlock, SyncServiceStatus::kUnlocked);
  EXPECT_FALSE(device.status().deviceKeyId.empty());
  // Asks the server as well, since the device's own status would look the same if the registration
  // had not arrived.
  EXPECT_TRUE(Registered(device.status().deviceKeyId));

  // Until the code is typed back, every setup asks for it, restart or not.
  EXPECT_EQ(device.BeginSetup(), Route::kConfirmRecoveryCode);
  // Restart() destroys the service and builds a new one over the same folder, so the owed
  // confirmation has to come from what was stored, not from memory.
  device.Restart();
  EXPECT_EQ(device.BeginSetup(), Route::kConfirmRecoveryCode);
  // On a device that already holds the keys, the join by code doubles as the confirmation. A wrong
  // code must leave the confirmation owed, which the next BeginSetup() checks.
  EXPECT_EQ(device.JoinWithCode("0000-not-the-code").code, ixo_client::keys::kBadRecoveryCode);
  EXPECT_EQ(device.BeginSetup(), Route::kConfirmRecoveryCode);
  ASSERT_TRUE(device.JoinWithCode(code).ok());

  ASSERT_EQ(device.BeginSetup(), Route::kReadyToPair);
  ixo_client::keys::PairingCandidates candidates;
  // Called here only to look at the candidates. PairAll() starts the pairing again itself and
  // decides from its own list.
  ASSERT_TRUE(device.StartPairing(&candidates).ok());
  ASSERT_EQ(candidates.locals.size(), 1u);
  EXPECT_EQ(candidates.locals[0].id, "Default");
  EXPECT_TRUE(candidates.remotes.empty()) << "a new account has no profiles yet";
  // With no remote profiles, PairAll() leaves the decision's kind at its default, which makes
  // "Default" a new account profile.
  ASSERT_TRUE(device.PairAll().ok());

  // Pairing runs a round at once: the engine exists and has synced.
  EXPECT_TRUE(device.status().paired);
  EXPECT_TRUE(device.status().active);
  EXPECT_EQ(device.status().outcome, "ok");
  EXPECT_EQ(device.status().exposedProfiles.count("Default"), 1u);
  EXPECT_EQ(device.BeginSetup(), Route::kDone);
  EXPECT_EQ(device.off_thread_completions, 0);
  // Keeps the zero above from passing for lack of completions. The wrappers have noted twelve by
  // now, counting the two inside PairAll(), and the counters belong to the device, so the restart
  // did not reset them.
  EXPECT_GT(device.completions, 8);

  const std::string text = log.Text();
  // The lines that must be present also prove that the capture works. With an empty log, the
  // searches below for secrets would pass without testing anything.
  EXPECT_NE(text.find("[IxoSync] engine started"), std::string::npos) << text;
  EXPECT_NE(text.find("[IxoSync] round outcome=ok"), std::string::npos) << text;
  EXPECT_EQ(text.find(code), std::string::npos) << "the recovery code stays out of the log";
  EXPECT_EQ(text.find(WithoutDashes(code)), std::string::npos);
  EXPECT_EQ(text.find(SyncServerTest::kToken), std::string::npos);
  const std::string key_hex = device.status().exposedProfiles.at("Default").second;
  // An empty string is found at position 0 of any text, so an empty key would show up below as a
  // leaked one. Stopping here names the real cause.
  ASSERT_FALSE(key_hex.empty());
  EXPECT_EQ(text.find(key_hex), std::string::npos) << "profile keys stay out of the log";
}

TEST_F(IxoSyncKeyServiceSetupTest, SecondDeviceJoinsByTheRecoveryCodeAndSharesTheProfile) {
  ServiceDevice first;
  std::string code;
  SetUpFirstDevice(first, &code);
  // An exposed profile is a pair: the account profile's uuid first, its key as hex second.
  const std::string first_uuid = first.status().exposedProfiles.at("Default").first;

  // Has its own folder and so its own device key, but the same account token. "Laptop" is the name
  // of its local profile, not of the device.
  ServiceDevice second("Laptop");
  second.Start();
  ASSERT_EQ(second.BeginSetup(), Route::kChooseJoin);
  // Has the length and grouping of a real code, so the refusal does not rest on an obviously wrong
  // shape.
  EXPECT_EQ(second.JoinWithCode("ABCDE-FGHJK-MNPQR-STVWX-YZ012-34").code,
            ixo_client::keys::kBadRecoveryCode);
  EXPECT_NE(second.status().unlock, SyncServiceStatus::kUnlocked);
  ASSERT_TRUE(second.JoinWithCode(code).ok());
  EXPECT_EQ(second.status().unlock, SyncServiceStatus::kUnlocked);
  ASSERT_EQ(second.BeginSetup(), Route::kReadyToPair);

  ixo_client::keys::PairingCandidates candidates;
  ASSERT_TRUE(second.StartPairing(&candidates).ok());
  ASSERT_EQ(candidates.remotes.size(), 1u);
  EXPECT_EQ(candidates.remotes[0].uuid, first_uuid);
  // The name the first device gave its profile when it paired, carried over through the account.
  EXPECT_EQ(candidates.remotes[0].name.value_or(""), "Person 1");
  // A remote profile exists now, so PairAll() adopts it instead of creating another.
  ASSERT_TRUE(second.PairAll().ok());
  EXPECT_TRUE(second.status().paired);
  // Compares the whole pair, uuid and key. The same uuid with a different key would leave the
  // devices unable to read each other's data.
  EXPECT_EQ(second.status().exposedProfiles.at("Default"),
            first.status().exposedProfiles.at("Default"))
      << "both devices hold the same profile key";
  EXPECT_EQ(second.status().outcome, "ok");

  const auto devices = first.Refresh();
  ASSERT_TRUE(devices.status.ok());
  // Joining by code registers the second device without an approval, so the first sees two devices
  // and no pending request.
  EXPECT_EQ(devices.devices.size(), 2u);
  EXPECT_TRUE(devices.pending.empty());
}

TEST_F(IxoSyncKeyServiceSetupTest, SecondDeviceJoinsWhenTheFirstApprovesAndIsRefusedWhenDenied) {
  ServiceDevice first;
  std::string code;
  SetUpFirstDevice(first, &code);

  ServiceDevice second("Laptop");
  second.Start();
  ASSERT_EQ(second.BeginSetup(), Route::kChooseJoin);

  // A request the first device denies.
  ixo_client::keys::JoinTicket denied_ticket;
  ASSERT_TRUE(second.RequestJoin(&denied_ticket).ok());
  auto list = first.Refresh();
  ASSERT_TRUE(list.status.ok());
  ASSERT_EQ(list.pending.size(), 1u);
  ASSERT_TRUE(first.Deny(list.pending[0].requestId).ok());
  ixo_client::keys::JoinPoll poll;
  // The returned status tells only whether the poll itself worked. The denial is an answer, found
  // in poll.state.
  ASSERT_TRUE(second.PollJoin(denied_ticket.requestId, &poll).ok());
  EXPECT_EQ(poll.state, JoinState::kDenied);
  EXPECT_NE(second.status().unlock, SyncServiceStatus::kUnlocked);

  // A new request replaces any older one of the same device.
  ixo_client::keys::JoinTicket stale;
  // Two requests in a row without an answer in between. Only the second may remain, or the first
  // device would be offered a request nobody is waiting on.
  ASSERT_TRUE(second.RequestJoin(&stale).ok());
  ixo_client::keys::JoinTicket ticket;
  ASSERT_TRUE(second.RequestJoin(&ticket).ok());
  EXPECT_NE(ticket.requestId, stale.requestId);
  ASSERT_TRUE(second.PollJoin(ticket.requestId, &poll).ok());
  EXPECT_EQ(poll.state, JoinState::kPending);
  EXPECT_GT(poll.expiresAtMs, 0);

  list = first.Refresh();
  ASSERT_TRUE(list.status.ok());
  ASSERT_EQ(list.pending.size(), 1u) << "the stale request was withdrawn";
  EXPECT_EQ(list.pending[0].requestId, ticket.requestId);
  EXPECT_EQ(list.pending[0].fingerprint, ticket.fingerprint)
      << "the approving device shows the code the joining device shows";
  // Approve() takes the whole pending entry as listed, while Deny() needs only its id.
  ASSERT_TRUE(first.Approve(list.pending[0]).ok());

  // The joining device learns of the approval by polling. Once this poll completes it is expected
  // to be unlocked, with no further call.
  ASSERT_TRUE(second.PollJoin(ticket.requestId, &poll).ok());
  EXPECT_EQ(poll.state, JoinState::kApproved);
  EXPECT_EQ(second.status().unlock, SyncServiceStatus::kUnlocked);
  ASSERT_EQ(second.BeginSetup(), Route::kReadyToPair);
  ASSERT_TRUE(second.PairAll().ok());
  EXPECT_TRUE(second.status().paired);
  EXPECT_EQ(second.status().exposedProfiles.at("Default"),
            first.status().exposedProfiles.at("Default"));
  EXPECT_EQ(second.off_thread_completions + first.off_thread_completions, 0);
}

TEST_F(IxoSyncKeyServiceSetupTest, CancellingWhileTheRequestIsMadeWithdrawsIt) {
  ServiceDevice first;
  std::string code;
  SetUpFirstDevice(first, &code);
  ServiceDevice second("Laptop");
  second.Start();
  std::optional<ixo_client::keys::KeyStatus> got;
  ixo_client::keys::JoinTicket ticket;
  // Calls the service directly because the RequestJoin() wrapper pumps messages until the answer
  // is in, which would leave no moment to cancel in between.
  second.service->RequestJoin([&](ixo_client::keys::KeyStatus s, ixo_client::keys::JoinTicket t) {
    got = s;
    ticket = t;
  });
  // Pressed before the request's id is known.
  second.service->CancelJoin("");
  ASSERT_TRUE(PumpUntil([&] { return got.has_value(); }));
  // The completion still comes, with a cancelled status, so a caller waiting on it is not left
  // hanging.
  EXPECT_EQ(got->code, ixo_client::keys::kCancelled);
  EXPECT_FALSE(ticket.requestId.empty()) << "the request was made, then withdrawn";
  const auto list = first.Refresh();
  ASSERT_TRUE(list.status.ok());
  EXPECT_TRUE(list.pending.empty());

  // Cancelling a known request withdraws it on the server.
  ASSERT_TRUE(second.RequestJoin(&ticket).ok());
  // CancelJoin() has no completion to wait for. The poll that follows shows the result, and a
  // withdrawn request reads as denied, the same state as one refused by another device.
  second.service->CancelJoin(ticket.requestId);
  ixo_client::keys::JoinPoll poll;
  ASSERT_TRUE(second.PollJoin(ticket.requestId, &poll).ok());
  EXPECT_EQ(poll.state, JoinState::kDenied);
  EXPECT_TRUE(first.Refresh().pending.empty());
}

TEST_F(IxoSyncKeyServiceSetupTest, ARestartUnlocksWithoutAskingAndSyncs) {
  ServiceLogCapture log;
  ServiceDevice device;
  std::string code;
  SetUpFirstDevice(device, &code);
  // A copy, because status() refers into the service that Restart() is about to destroy.
  const auto exposed = device.status().exposedProfiles;

  device.Restart();
  EXPECT_EQ(device.status().unlock, SyncServiceStatus::kUnknown);
  device.service->SilentUnlockAndResolve();
  // No messages are pumped between the call and this check, so the working state has to be set
  // before SilentUnlockAndResolve() returns. The wait below depends on that: it would otherwise
  // end at once on the old state.
  EXPECT_EQ(device.status().unlock, SyncServiceStatus::kWorking);
  ASSERT_TRUE(device.WaitForStatus([](const SyncServiceStatus& s) {
    return s.unlock != SyncServiceStatus::kWorking;
  }));
  EXPECT_EQ(device.status().unlock, SyncServiceStatus::kUnlocked);
  EXPECT_TRUE(device.status().paired);
  EXPECT_EQ(device.status().exposedProfiles, exposed);
  EXPECT_TRUE(device.status().active) << "the unlock runs a round at once";
  EXPECT_EQ(device.status().outcome, "ok");
  EXPECT_TRUE(device.status().lastError.empty());
  EXPECT_NE(log.Text().find("[IxoSyncKeys] silent unlock: 0 ok resolved=1"), std::string::npos)
      << log.Text();
}

TEST_F(IxoSyncKeyServiceSetupTest, SilentUnlockReportsNeedsJoinAndRefusedTokens) {
  ServiceDevice first;
  std::string code;
  SetUpFirstDevice(first, &code);

  // Same account, but a fresh folder with no keys in it, so there is nothing to unlock with.
  ServiceDevice stranger;
  stranger.Start();
  stranger.service->SilentUnlockAndResolve();
  ASSERT_TRUE(stranger.WaitForStatus(
      [](const SyncServiceStatus& s) { return s.unlock != SyncServiceStatus::kWorking; }));
  EXPECT_EQ(stranger.status().unlock, SyncServiceStatus::kNeedsJoin);
  EXPECT_FALSE(stranger.status().active);

  // A token the server refuses: not signed in, and no error text.
  first.tokens->Set("revoked-token");
  // The token source belongs to the device and outlives the restart. Set() was given no
  // replacement token, so invalidating the refused one yields the same token again and a retry
  // cannot succeed.
  first.Restart();
  first.service->SilentUnlockAndResolve();
  ASSERT_TRUE(first.WaitForStatus(
      [](const SyncServiceStatus& s) { return s.unlock != SyncServiceStatus::kWorking; }));
  EXPECT_EQ(first.status().unlock, SyncServiceStatus::kNotSignedIn);
  EXPECT_TRUE(first.status().lastError.empty());
  EXPECT_EQ(first.BeginSetup(), Route::kNotSignedIn);

  // A server error fails the unlock with its code name.
  first.tokens->Set(SyncServerTest::kToken);
  // The good token is put back first, or the unlock would end as not signed in before the injected
  // error could matter.
  server_->Control("POST", "/control/fail",
                   R"({"count":3,"status":500,"path":"/keys/v1/devices"})");
  first.Restart();
  first.service->SilentUnlockAndResolve();
  ASSERT_TRUE(first.WaitForStatus(
      [](const SyncServiceStatus& s) { return s.unlock != SyncServiceStatus::kWorking; }));
  EXPECT_EQ(first.status().unlock, SyncServiceStatus::kFailed);
  EXPECT_EQ(first.status().lastError, "http_500");

  // Asked again, the failure stays shown until the task's own snapshot.
  const int changes = first.status_changes;
  // Unlike the first unlock after a start, this one does not switch to working at once. A wait on
  // the state would therefore end immediately, which is why the number of publications is compared
  // instead.
  first.service->SilentUnlockAndResolve();
  EXPECT_EQ(first.status().unlock, SyncServiceStatus::kFailed);
  ASSERT_TRUE(PumpUntil([&] { return first.status_changes > changes; }, 30000));
}

// The device registration fails right after the account was created, as when
// the connection drops there: the code is still shown, and the next start
// registers the device from the envelope it parked.
TEST_F(IxoSyncKeyServiceSetupTest, BootstrapWhoseRegistrationFailsIsFinishedByTheNextStart) {
  ServiceDevice device;
  device.Start();
  ASSERT_EQ(device.BeginSetup(), Route::kIntroduction);
  // Armed after BeginSetup(), so that no request of that call can use up the single fault. Only
  // the device path is hit, which lets the account itself be created.
  server_->Control("POST", "/control/fail",
                   R"({"count":1,"mode":"close","path":"/keys/v1/devices"})");
  std::string code;
  // The bootstrap still reports success: the account exists by now, and a failure here would
  // withhold the only showing of its recovery code.
  ASSERT_TRUE(device.Bootstrap(&code).ok());
  EXPECT_FALSE(code.empty());
  const std::string id = device.status().deviceKeyId;
  // Shows that the fault really hit the registration. Otherwise the check after the restart would
  // prove nothing.
  EXPECT_FALSE(Registered(id));

  device.Restart();
  device.service->SilentUnlockAndResolve();
  ASSERT_TRUE(device.WaitForStatus(
      [](const SyncServiceStatus& s) { return s.unlock != SyncServiceStatus::kWorking; }));
  EXPECT_EQ(device.status().unlock, SyncServiceStatus::kUnlocked);
  EXPECT_TRUE(Registered(id)) << "registered from the parked envelope";
  // Reads the state file from disk through a second object, independent of what the running
  // service holds.
  ixo_client::keys::SyncKeyStateFile state(device.dir.Child(L"sync\\key_state.json"));
  EXPECT_FALSE(state.PendingDeviceRegistration(id).has_value()) << "the parked envelope is gone";
  // The code is still owed, then pairing follows.
  EXPECT_EQ(device.BeginSetup(), Route::kConfirmRecoveryCode);
  ASSERT_TRUE(device.JoinWithCode(code).ok());
  EXPECT_EQ(device.BeginSetup(), Route::kReadyToPair);
}

// A device stopped after it owed the confirmation but before the server
// heard of the account: the next start offers the bootstrap again, which
// finishes.
TEST_F(IxoSyncKeyServiceSetupTest, BootstrapStoppedBeforeTheAccountExistedStartsAgain) {
  ServiceDevice device;
  {
    // What the stopped device left behind: its key and its enrollment.
    ixo_client::keys::DeviceKeyStore keys(device.dir.Child(L"sync\\device_key.dat"));
    ixo_client::keys::SyncKeyStateFile state(device.dir.Child(L"sync\\key_state.json"));
    // The .invalid domain is reserved and does not resolve, so the enrollment below has to be
    // written without reaching a server.
    ixo_client::keys::KeyServerClient server(
        "https://unused.invalid", [] { return std::string(); }, [] {});
    // Each part keeps pointers to those before it, so the order of declaration matters, for
    // construction and for the reverse order of destruction. The scope closes before Start() lets
    // the service open the same files.
    ixo_client::keys::AccountKeyRing ring(&server, &keys, &state,
                                          ixo_client::keys::CurrentDeviceDescription());
    ixo_client::keys::KeyRecordCodec codec;
    ixo_client::keys::ProfileMapping mapping(&server, &ring, &state, &codec);
    ixo_client::keys::SyncKeys sync_keys(&ring, &mapping, &state);
    ASSERT_TRUE(sync_keys.WriteEnrollment(/*recovery_confirmation_required=*/true).ok());
  }
  device.Start();
  // The confirmation is recorded as owed, yet there is no account it could belong to, so the
  // introduction has to win over kConfirmRecoveryCode.
  ASSERT_EQ(device.BeginSetup(), Route::kIntroduction);
  std::string code;
  ASSERT_TRUE(device.Bootstrap(&code).ok());
  ASSERT_TRUE(device.JoinWithCode(code).ok());
  EXPECT_EQ(device.BeginSetup(), Route::kReadyToPair);
}

TEST_F(IxoSyncKeyServiceSetupTest, BootstrapAgainstAnExistingAccountLeavesNothingOwed) {
  ServiceDevice first;
  std::string code;
  SetUpFirstDevice(first, &code);
  ServiceDevice late("Laptop");
  late.Start();
  std::string late_code;
  // Skips BeginSetup(), which would have routed to kChooseJoin, to reach the case where a
  // bootstrap finds that another device was first.
  EXPECT_EQ(late.Bootstrap(&late_code).code, ixo_client::keys::kAlreadyInitialized);
  EXPECT_TRUE(late_code.empty());
  EXPECT_EQ(late.BeginSetup(), Route::kChooseJoin) << "no recovery confirmation is owed";
}

}  // namespace
}  // namespace ixo_sync_test

namespace ixo_sync_test {
namespace {

// A reset or clean-up left unfinished blocks everything until it is done.
TEST_F(IxoSyncKeyServiceSetupTest, AnUnfinishedCleanupBlocksSetupPairingAndRounds) {
  ServiceDevice device;
  std::string code;
  SetUpFirstDevice(device, &code);
  // The service is stopped while the marker is edited, so that the two do not write the same file
  // and the next start reads the change.
  device.Stop();
  {
    ixo_client::sync::SyncMarkerFile marker(device.dir.Child(L"sync\\marker.json"));
    // Reads the record, changes one flag and writes it back, so the device still looks paired in
    // all other respects and only the flag can cause the blocking.
    ixo_client::sync::SyncMarkerRecord record = marker.ReadSyncMarkerRecord();
    record.requiresReconfiguration = true;
    ASSERT_TRUE(marker.WriteSyncMarkerRecord(record));
  }
  device.Start();
  // Taken after Start(), so any difference later comes from the unlock call.
  const std::string before = Requests();
  device.service->SilentUnlockAndResolve();
  ASSERT_TRUE(device.WaitForStatus(
      [](const SyncServiceStatus& s) { return s.unlock != SyncServiceStatus::kWorking; }));
  EXPECT_EQ(device.status().unlock, SyncServiceStatus::kUnknown) << "nothing was unlocked";
  EXPECT_TRUE(device.status().needsReconfiguration);
  EXPECT_EQ(device.status().phase, ixo_client::sync::kPhaseNeedsAttention);
  EXPECT_FALSE(device.status().active);
  EXPECT_EQ(Requests(), before) << "no round ran";

  ixo_client::keys::KeyStatus status;
  // Needing a clean-up is a route, not an error, so the status stays ok. The pairing calls below
  // do fail, with a storage code and a fixed message.
  EXPECT_EQ(device.BeginSetup(&status), Route::kNeedsReconfiguration);
  EXPECT_TRUE(status.ok());
  ixo_client::keys::PairingCandidates candidates;
  status = device.StartPairing(&candidates);
  EXPECT_EQ(status.code, ixo_client::keys::kStorage);
  EXPECT_EQ(status.message, "sync cleanup required");
  // An empty decision list is enough here, as the expected message is about the clean-up and not
  // about the decisions.
  EXPECT_EQ(device.Apply({}).message, "sync cleanup required");
}

TEST_F(IxoSyncKeyServiceSetupTest, AFailingRequestListingEndsTheDeviceListThere) {
  ServiceDevice device;
  std::string code;
  SetUpFirstDevice(device, &code);
  // One failure only: the first Refresh() uses it up, and the second shows that the device list
  // recovers without a restart.
  server_->Control("POST", "/control/fail",
                   R"({"count":1,"status":503,"path":"/keys/v1/join-requests"})");
  const auto list = device.Refresh();
  // The code name carries the HTTP status, so 503 becomes "http_503".
  EXPECT_EQ(ixo_client::keys::KeyStatusCodeName(list.status), "http_503");
  EXPECT_TRUE(list.pending.empty());
  EXPECT_TRUE(list.devices.empty()) << "devices are not listed after the failure";
  const auto again = device.Refresh();
  ASSERT_TRUE(again.status.ok());
  ASSERT_EQ(again.devices.size(), 1u);
  EXPECT_EQ(again.devices[0].device_key_id, device.status().deviceKeyId);
  EXPECT_EQ(again.devices[0].status, "active");
}

}  // namespace
}  // namespace ixo_sync_test
