// Which local profile syncs under which account profile, over two devices
// and the tests' key server, and the pairing enrollment that gates it.
#include "ixo_sync_keys.h"

#include <gtest/gtest.h>

#include "common/ixo_test_util.h"
#include "ixo_key_sealing.h"
#include "ixo_key_test_device.h"
#include "ixo_sync_test_server.h"

namespace ixo_client::keys {
namespace {

using Device = ixo_sync_test::KeyTestDevice;

// The first field is the key under which a profile later appears in ExposedProfiles(), and the
// flag marks the local default, which decides whether an account default can be taken.
const std::vector<LocalProfile> kDefaultOnly = {{"Default", "Person 1", true}};

class IxoSyncKeysTest : public ixo_sync_test::SyncServerTest {
 protected:
  // The base fixture goes first because the device needs the server's address. InitializeAccount
  // then fills code_, without which Joined() could not add another device to the account.
  void SetUp() override {
    SyncServerTest::SetUp();
    first_ = std::make_unique<Device>(server_->BaseUrl());
    ASSERT_TRUE(first_->ring.InitializeAccount(&code_).ok());
  }
  // A further device on the same account, with state of its own. It has joined but is not paired,
  // so a test that wants its profiles exposed must still call MarkPaired(). The check is an EXPECT
  // because ASSERT cannot be used in a function that returns a value.
  std::unique_ptr<Device> Joined() {
    auto device = std::make_unique<Device>(server_->BaseUrl());
    EXPECT_TRUE(device->ring.JoinWithRecoveryCode(code_).ok());
    return device;
  }
  // An account profile stored directly on the server, as another device would.
  void PutRemote(const std::string& uuid, const std::string& name, DefaultFlag flag) {
    bool created = false;
    // Sealed under the account key that first_ holds, so any device that has joined the account
    // can open the record. The flag has three states: default, not default, and nullopt for a
    // record that does not say.
    ASSERT_TRUE(first_->server
                    .PutProfileKeyEnvelope(uuid,
                                           *SealProfileRecord(first_->codec, ByteString(32, 1),
                                                              name, flag,
                                                              *first_->ring.CurrentArk()),
                                           &created)
                    .ok());
  }
  std::unique_ptr<Device> first_;
  std::string code_;
};

TEST_F(IxoSyncKeysTest, EnrollmentGatesPairingAndBelongsToOneDeviceKey) {
  SyncKeys& keys = first_->sync_keys;
  EXPECT_FALSE(keys.IsPairedAndConfirmed());
  // True records that the recovery confirmation is still owed. MarkPaired() must refuse while it
  // stands, and the refusal must not leave the device half paired.
  ASSERT_TRUE(keys.WriteEnrollment(true).ok());
  EXPECT_TRUE(keys.RecoveryConfirmationRequired());
  const KeyStatus refused = keys.MarkPaired();
  EXPECT_EQ(refused.code, kStorage);
  EXPECT_EQ(refused.message, "recovery confirmation required");
  EXPECT_FALSE(keys.IsPairedAndConfirmed());
  ASSERT_TRUE(keys.WriteEnrollment(false).ok());
  ASSERT_TRUE(keys.MarkPaired().ok());
  EXPECT_TRUE(keys.IsPairedAndConfirmed());
  // A reset takes back the pairing and leaves no confirmation owed, so the MarkPaired() further
  // down succeeds directly.
  ASSERT_TRUE(keys.ResetPairing().ok());
  EXPECT_FALSE(keys.IsPairedAndConfirmed());
  EXPECT_FALSE(keys.RecoveryConfirmationRequired());

  ASSERT_TRUE(keys.MarkPaired().ok());
  // The enrollment is bound to the device key it was made with. The pairing just above was valid,
  // and replacing the key alone is enough to void it.
  ASSERT_TRUE(first_->ring.RegenerateDeviceKey().ok());
  EXPECT_FALSE(keys.IsPairedAndConfirmed()) << "another device key: the enrollment is not ours";
  // A record put straight into the state store, with a text that is not this device's key id, must
  // not count as a pairing either.
  ASSERT_TRUE(first_->state.SetEnrollment({2, "whatever", true, false}));
  EXPECT_FALSE(keys.IsPairedAndConfirmed());
}

TEST_F(IxoSyncKeysTest, APairedDevicePublishesItsProfilesAndASecondAdoptsThem) {
  ASSERT_TRUE(first_->sync_keys.MarkPaired().ok());
  // The account has no profiles yet, so resolving publishes the local one instead of asking the
  // user.
  first_->sync_keys.Resolve(kDefaultOnly);
  std::map<std::string, ResolvedProfile> exposed = first_->sync_keys.ExposedProfiles();
  ASSERT_EQ(exposed.size(), 1u) << "nothing unclaimed: the local profile was published";
  EXPECT_FALSE(first_->sync_keys.needs_pairing());

  std::unique_ptr<Device> second = Joined();
  // Joining gives the second device the account key, but before pairing Resolve() may only report
  // that pairing is needed. It must not write a mapping, or the user's later choice would already
  // be made.
  second->sync_keys.Resolve(kDefaultOnly);
  EXPECT_TRUE(second->sync_keys.ExposedProfiles().empty()) << "not paired: nothing exposed";
  EXPECT_TRUE(second->sync_keys.needs_pairing());
  EXPECT_FALSE(second->mapping.MappedUuid("Default").has_value()) << "no automatic adoption";
  ASSERT_TRUE(second->sync_keys.MarkPaired().ok());
  // The same call as before, now paired: the local default takes the profile that the first device
  // published. The whole resolved value is compared, not only the uuid.
  second->sync_keys.Resolve(kDefaultOnly);
  const std::map<std::string, ResolvedProfile> second_exposed = second->sync_keys.ExposedProfiles();
  ASSERT_EQ(second_exposed.size(), 1u);
  EXPECT_EQ(second_exposed.at("Default"), exposed.at("Default")) << "the account's default adopted";
  EXPECT_FALSE(second->sync_keys.needs_pairing());
}

TEST_F(IxoSyncKeysTest, AmbiguousProfilesWaitForTheUsersDecisions) {
  // Neither record says whether it is the default and neither local profile is the default, so
  // nothing tells which belongs with which.
  PutRemote("uuid-a", "Home", std::nullopt);
  PutRemote("uuid-b", "Work", std::nullopt);
  std::unique_ptr<Device> device = Joined();
  ASSERT_TRUE(device->sync_keys.MarkPaired().ok());
  const std::vector<LocalProfile> locals = {{"P1", "One", false}, {"P2", "Two", false}};
  device->sync_keys.Resolve(locals);
  EXPECT_TRUE(device->sync_keys.ExposedProfiles().empty()) << "two and two: nothing settled";
  EXPECT_TRUE(device->sync_keys.needs_pairing());
  EXPECT_TRUE(device->sync_keys.needs_pairing_actionable());

  PairingCandidates candidates;
  ASSERT_TRUE(device->sync_keys.StartPairing(locals, &candidates).ok());
  EXPECT_EQ(candidates.locals.size(), 2u);
  ASSERT_EQ(candidates.remotes.size(), 2u);
  EXPECT_EQ(candidates.remotes[0].name, std::optional<std::string>("Home"));
  // The decisions must cover each local profile. P2 is left out here, so the call is refused, and
  // the adoption of P1 can be sent again in the full set below.
  const KeyStatus incomplete = device->sync_keys.ApplyDecisions(
      {{PairingDecisionKind::kAdopt, "P1", "uuid-a", ""}}, locals);
  EXPECT_EQ(incomplete.message, "unmapped local profile");
  // An adoption names the account uuid to take; a registration leaves it empty and gives a name
  // instead. P2 therefore gets a uuid of its own and does not end up on uuid-b.
  ASSERT_TRUE(device->sync_keys
                  .ApplyDecisions({{PairingDecisionKind::kAdopt, "P1", "uuid-a", ""},
                                   {PairingDecisionKind::kRegisterNew, "P2", "", "Two"}},
                                  locals)
                  .ok());
  const std::map<std::string, ResolvedProfile> exposed = device->sync_keys.ExposedProfiles();
  ASSERT_EQ(exposed.size(), 2u);
  EXPECT_EQ(exposed.at("P1").uuid, "uuid-a");
  EXPECT_NE(exposed.at("P2").uuid, "uuid-b");
  EXPECT_TRUE(device->sync_keys.needs_pairing()) << "uuid-b is still unclaimed";
}

TEST_F(IxoSyncKeysTest, TheLocalDefaultTakesTheAccountDefaultAndAnotherIsDemoted) {
  // Two account profiles both claim to be the default. One must win, the same one on each
  // Resolve(), and the loser is treated as an ordinary profile that the local default does not
  // take.
  PutRemote("uuid-1", "Main", true);
  PutRemote("uuid-2", "Old main", true);
  std::unique_ptr<Device> device = Joined();
  ASSERT_TRUE(device->sync_keys.MarkPaired().ok());
  device->sync_keys.Resolve(kDefaultOnly);
  const std::map<std::string, ResolvedProfile> exposed = device->sync_keys.ExposedProfiles();
  ASSERT_EQ(exposed.size(), 1u);
  EXPECT_EQ(exposed.at("Default").uuid, "uuid-1");
  ASSERT_EQ(device->log.size(), 1u);
  EXPECT_EQ(device->log[0],
            "[SyncKeys] account default uuid-2 demoted to an ordinary profile (authoritative uuid-1)");
  // The conflict is still on the server, so a second pass meets it again and must stay silent.
  device->sync_keys.Resolve(kDefaultOnly);
  EXPECT_EQ(device->log.size(), 1u) << "logged once";

  // A lone account profile that says it is not the default is not taken
  // by the local default.
  server_->Reset();
  server_->Control("POST", "/control/tokens", kToken);
  // The reset emptied the server, so first_ and its account no longer fit it; a new device starts
  // a new account.
  Device fresh_first(server_->BaseUrl());
  std::string code;
  ASSERT_TRUE(fresh_first.ring.InitializeAccount(&code).ok());
  bool created = false;
  // One local and one account profile would look like an obvious pair, but the explicit false
  // rules it out. Pairing stays with the user.
  ASSERT_TRUE(fresh_first.server
                  .PutProfileKeyEnvelope("uuid-x",
                                         *SealProfileRecord(fresh_first.codec, ByteString(32, 1),
                                                            "X", false,
                                                            *fresh_first.ring.CurrentArk()),
                                         &created)
                  .ok());
  ASSERT_TRUE(fresh_first.sync_keys.MarkPaired().ok());
  fresh_first.sync_keys.Resolve(kDefaultOnly);
  EXPECT_TRUE(fresh_first.sync_keys.ExposedProfiles().empty());
  EXPECT_TRUE(fresh_first.sync_keys.needs_pairing());
}

TEST_F(IxoSyncKeysTest, ResettingLocalKeysLeavesAnUnpairedLockedDevice) {
  ASSERT_TRUE(first_->sync_keys.MarkPaired().ok());
  first_->sync_keys.Resolve(kDefaultOnly);
  std::string id;
  // Kept to compare after the reset: with false, the account key, the pairing and the profile
  // mapping go, while the device key stays.
  ASSERT_TRUE(first_->ring.DeviceKeyId(&id).ok());
  ASSERT_TRUE(first_->sync_keys.ResetLocalKeys(false).ok());
  EXPECT_FALSE(first_->sync_keys.IsPairedAndConfirmed());
  EXPECT_FALSE(first_->ring.CurrentArk().has_value());
  EXPECT_TRUE(first_->state.ProfileGlobalUuids().empty());
  EXPECT_TRUE(first_->sync_keys.ExposedProfiles().empty());
  std::string same;
  ASSERT_TRUE(first_->ring.DeviceKeyId(&same).ok());
  EXPECT_EQ(same, id);
  // Starts at a value other than the expected one, so kUnlocked can only come from the call. The
  // unlock works because the device key survived and still fits the envelope on the server.
  UnlockOutcome outcome = UnlockOutcome::kNoEnvelope;
  KeyStatus status;
  first_->sync_keys.SilentUnlockAndResolve(kDefaultOnly, &outcome, &status);
  EXPECT_EQ(outcome, UnlockOutcome::kUnlocked) << "the device envelope on the server still opens";
  // After Cancel() an operation that would go to the server ends with kCancelled instead of
  // running.
  first_->sync_keys.Cancel();
  EXPECT_EQ(first_->sync_keys.RemoveThisDevice().code, kCancelled);
}

}  // namespace
}  // namespace ixo_client::keys
