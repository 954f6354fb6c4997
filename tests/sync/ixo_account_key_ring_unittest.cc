// Two devices of one account through the tests' key server: the first
// creates the account keys, others join with the recovery code or by an
// approved request, and every device unlocks silently afterwards.
#include "ixo_account_key_ring.h"

#include <gtest/gtest.h>

#include "common/ixo_test_util.h"
#include "ixo_key_sealing.h"
#include "ixo_recovery_code.h"
#include "ixo_key_test_device.h"
#include "ixo_sync_test_server.h"

namespace ixo_client::keys {
namespace {

using Device = ixo_sync_test::KeyTestDevice;

// Over HTTPS with the server's test CA trusted, as the product talks to its
// key server.
class IxoAccountKeyRingTest : public ixo_sync_test::SyncServerTest {
 protected:
  // TrustTestCa has to succeed before a device connects, because url_ is the server's TLS address.
  // If the assertion fails, SetUp stops there and url_ stays empty.
  void SetUp() override {
    SyncServerTest::SetUp();
    ASSERT_TRUE(server_->TrustTestCa());
    url_ = server_->TlsBaseUrl();
  }
  std::string url_;
  // Counts how often the quoted word "method" occurs in the server's key listing. The number
  // covers the whole test so far, so callers take it before and after a step and compare the two;
  // equal counts mean that step sent nothing to the key server.
  int KeyRequests() {
    const std::string state = server_->Control("GET", "/control/keys");
    int count = 0;
    for (size_t at = state.find("\"method\""); at != std::string::npos;
         at = state.find("\"method\"", at + 1)) {
      ++count;
    }
    return count;
  }
};

TEST_F(IxoAccountKeyRingTest, FirstDeviceCreatesTheKeysAndASecondJoinsWithTheCode) {
  Device first(url_);
  std::string code;
  ASSERT_TRUE(first.ring.InitializeAccount(&code).ok());
  ASSERT_TRUE(ParseRecoveryCode(code).has_value());
  const std::optional<ByteString> ark = first.ring.CurrentArk();
  ASSERT_TRUE(ark.has_value());
  std::string again;
  // A second initialization must be refused without touching the root key. A new key here would
  // leave this device holding something other than what the account was created with.
  EXPECT_EQ(first.ring.InitializeAccount(&again).code, kAlreadyInitialized);
  EXPECT_EQ(first.ring.CurrentArk(), ark);

  Device second(url_);
  std::string wrong_check = code;
  // Changes exactly one character whatever the code ends in: a final '0' becomes '1', and any
  // other ending becomes '0'. The code can therefore never stay valid by chance.
  wrong_check.back() = wrong_check.back() == '0' ? '1' : '0';
  const int before = KeyRequests();
  EXPECT_EQ(second.ring.JoinWithRecoveryCode(wrong_check).code, kBadRecoveryCode);
  EXPECT_EQ(KeyRequests(), before) << "a code with a wrong check is refused before any request";
  // A freshly generated code is well formed but belongs to no account here. It gives the same
  // kBadRecoveryCode as a mistyped one, so callers cannot tell the two cases apart by the code.
  EXPECT_EQ(second.ring.JoinWithRecoveryCode(GenerateRecoveryCode().text).code, kBadRecoveryCode);
  EXPECT_FALSE(second.ring.CurrentArk().has_value());
  std::string typed;
  // Users may type the code in lower case and with spaces for the hyphens, so "AB-CD" arrives as
  // "ab cd" and must still join.
  for (char c : code) typed.push_back(c == '-' ? ' ' : static_cast<char>(std::tolower(c)));
  ASSERT_TRUE(second.ring.JoinWithRecoveryCode(typed).ok());
  EXPECT_EQ(second.ring.CurrentArk(), ark);

  for (Device* device : {&first, &second}) {
    std::unique_ptr<AccountKeyRing> restarted = device->Restarted();
    // Starts at a value the test does not expect, so the check below passes only if SilentUnlock
    // really wrote the outcome. The creator and the joiner both have to unlock without the code.
    UnlockOutcome outcome = UnlockOutcome::kNoEnvelope;
    ASSERT_TRUE(restarted->SilentUnlock(&outcome).ok());
    EXPECT_EQ(outcome, UnlockOutcome::kUnlocked);
    EXPECT_EQ(restarted->CurrentArk(), ark);
  }
  Device stranger(url_);
  UnlockOutcome outcome = UnlockOutcome::kUnlocked;
  // Having no envelope is a normal answer, not a failure: the status is ok and only the outcome
  // tells. Callers must look at both.
  ASSERT_TRUE(stranger.ring.SilentUnlock(&outcome).ok());
  EXPECT_EQ(outcome, UnlockOutcome::kNoEnvelope);
  // Nothing the key server stores holds the root key in the clear.
  const std::string stored = server_->Control("GET", "/control/keys");
  EXPECT_EQ(stored.find(Base64EncodeB(*ark)), std::string::npos);
}

TEST_F(IxoAccountKeyRingTest, ARefusedRegistrationParksTheKeyUntilTheNextUnlock) {
  Device device(url_);
  // Starts as true so that the false below has to come from the server's answer.
  bool exists = true;
  ASSERT_TRUE(device.ring.AccountExists(&exists).ok());
  EXPECT_FALSE(exists);
  // The account is stored; the device registration that follows it is
  // refused (the token is asked for before each request).
  int requests = 0;
  // The callback counts token requests to time the failure. Request 1 stores the account; when the
  // token for request 2 is asked for, one 500 is armed, and the registration that is about to be
  // sent runs into it. With a count of 1, later requests go through again.
  KeyServerClient refusing_registration(
      url_,
      [&] {
        if (++requests == 2) server_->Control("POST", "/control/fail", R"({"count":1,"status":500})");
        return std::string(kToken);
      },
      [] {});
  // This ring uses the failing client but the device's own keys and state. What it parks is
  // therefore found again by the ring that Restarted returns.
  AccountKeyRing first(&refusing_registration, &device.keys, &device.state,
                       CurrentDeviceDescription());
  std::string code;
  ASSERT_TRUE(first.InitializeAccount(&code).ok()) << "the code is still handed out";
  EXPECT_FALSE(code.empty());
  ASSERT_TRUE(first.CurrentArk().has_value());
  std::string id;
  ASSERT_TRUE(first.DeviceKeyId(&id).ok());
  // The registration is kept under the device key id, while the server's list is still empty.
  // Without this entry the device would have the account's key in memory but nothing to unlock
  // with after a restart.
  EXPECT_TRUE(device.state.PendingDeviceRegistration(id).has_value());
  std::vector<DeviceRecord> devices;
  ASSERT_TRUE(device.server.ListDevices(&devices).ok());
  EXPECT_TRUE(devices.empty());

  std::unique_ptr<AccountKeyRing> restarted = device.Restarted();
  UnlockOutcome outcome = UnlockOutcome::kNoEnvelope;
  // The server had no registration for this device, so the unlock has to draw on the parked one.
  // It also completes the registration: afterwards the entry is gone and the server lists one
  // device under the same id.
  ASSERT_TRUE(restarted->SilentUnlock(&outcome).ok());
  EXPECT_EQ(outcome, UnlockOutcome::kUnlocked);
  EXPECT_EQ(restarted->CurrentArk(), first.CurrentArk());
  EXPECT_FALSE(device.restarted_state->PendingDeviceRegistration(id).has_value());
  ASSERT_TRUE(device.server.ListDevices(&devices).ok());
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0].device_key_id, id);

  // A refused token on the envelope request: unauthorized, no error.
  server_->Control("POST", "/control/tokens", "someone-else");
  std::unique_ptr<AccountKeyRing> refused = device.Restarted();
  // The variable still holds kUnlocked from the unlock above, so kUnauthorized can only come from
  // this call. The ring stays without a root key even though the same device unlocked a moment
  // ago.
  ASSERT_TRUE(refused->SilentUnlock(&outcome).ok());
  EXPECT_EQ(outcome, UnlockOutcome::kUnauthorized);
  EXPECT_FALSE(refused->CurrentArk().has_value());
}

TEST_F(IxoAccountKeyRingTest, ATakenDeviceIdRenewsTheDeviceKeyOnce) {
  Device device(url_);
  std::string before;
  ASSERT_TRUE(device.ring.DeviceKeyId(&before).ok());
  server_->Control("POST", "/control/fail", R"({"count":1,"status":409})");
  // The single 409 is absorbed inside RegisterDevice: it makes a new device key, tries again and
  // returns ok. The id read before the call is stale from then on, and the server lists only the
  // new one.
  ASSERT_TRUE(device.ring.RegisterDevice(ByteString(32, 7)).ok());
  std::string after;
  ASSERT_TRUE(device.ring.DeviceKeyId(&after).ok());
  EXPECT_NE(after, before);
  std::vector<DeviceRecord> devices;
  ASSERT_TRUE(device.server.ListDevices(&devices).ok());
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0].device_key_id, after);
  server_->Control("POST", "/control/fail", R"({"count":2,"status":409})");
  // Two conflicts in a row use up the one renewal, so the second 409 reaches the caller instead of
  // starting an endless loop of new keys.
  EXPECT_EQ(device.ring.RegisterDevice(ByteString(32, 7)).http_status, 409);
}

TEST_F(IxoAccountKeyRingTest, AJoinRequestApprovedOnAnotherDeviceUnlocksIt) {
  Device first(url_);
  std::string code;
  ASSERT_TRUE(first.ring.InitializeAccount(&code).ok());
  Device joining(url_);
  JoinTicket ticket;
  ASSERT_TRUE(joining.ring.RequestJoin(&ticket).ok());
  // Asking twice overwrites the ticket with the second request's data. The approver must then see
  // that request alone, with the same id and fingerprint.
  ASSERT_TRUE(joining.ring.RequestJoin(&ticket).ok());
  DeviceApprovals approvals(&first.server, &first.ring);
  std::vector<PendingApproval> pending;
  ASSERT_TRUE(approvals.ListPendingApprovals(&pending).ok());
  ASSERT_EQ(pending.size(), 1u) << "the earlier request was withdrawn";
  EXPECT_EQ(pending[0].requestId, ticket.requestId);
  EXPECT_EQ(pending[0].fingerprint, ticket.fingerprint);

  JoinPoll poll;
  ASSERT_TRUE(joining.ring.PollJoin(ticket.requestId, nullptr, &poll).ok());
  EXPECT_EQ(poll.state, JoinState::kPending);
  EXPECT_EQ(poll.expiresAtMs, pending[0].expiresAtMs);

  Device locked(url_);
  DeviceApprovals locked_approvals(&locked.server, &locked.ring);
  // Approving needs the root key in the approver's own ring, which this device lacks. The refusal
  // leaves the request pending, as the approval by the first device right after it shows.
  EXPECT_EQ(locked_approvals.Approve(pending[0]).code, kNotUnlocked);
  ASSERT_TRUE(approvals.Approve(pending[0]).ok());
  EXPECT_EQ(approvals.Deny(ticket.requestId).code, kNotPending);
  // After the approval, Deny reports kNotPending but CancelJoin reports success. Neither takes the
  // grant back, since the later poll still collects it.
  EXPECT_TRUE(joining.ring.CancelJoin(ticket.requestId).ok()) << "already decided counts as done";
  // The callback asks the poll to stop. Although a grant is already waiting, no root key is
  // adopted, and the next poll without a callback can still pick the grant up.
  EXPECT_EQ(joining.ring.PollJoin(ticket.requestId, [] { return true; }, &poll).code, kCancelled);
  EXPECT_FALSE(joining.ring.CurrentArk().has_value());
  ASSERT_TRUE(joining.ring.PollJoin(ticket.requestId, nullptr, &poll).ok());
  EXPECT_EQ(poll.state, JoinState::kApproved);
  EXPECT_EQ(joining.ring.CurrentArk(), first.ring.CurrentArk());

  // A grant sealed to another key does not open.
  Device other(url_);
  JoinTicket other_ticket;
  ASSERT_TRUE(other.ring.RequestJoin(&other_ticket).ok());
  ASSERT_TRUE(approvals.ListPendingApprovals(&pending).ok());
  PendingApproval misdirected = pending[0];
  // Only the public key is swapped, while the request id stays. The approver thus seals the root
  // key to the key pair of 32 bytes of 9 and files it under the other device's request, which then
  // fetches an envelope its own private key cannot open.
  misdirected.requestingPublicKey = *ixo_client::X25519PublicKey(ByteString(32, 9));
  ASSERT_TRUE(approvals.Approve(misdirected).ok());
  const KeyStatus refused = other.ring.PollJoin(other_ticket.requestId, nullptr, &poll);
  EXPECT_EQ(refused.code, kCrypto);
  EXPECT_EQ(refused.message, "open granted envelope");
  EXPECT_FALSE(other.ring.CurrentArk().has_value());
}

TEST_F(IxoAccountKeyRingTest, DevicesShareOneDomainKey) {
  Device first(url_);
  std::string code;
  ASSERT_TRUE(first.ring.InitializeAccount(&code).ok());
  Device second(url_);
  ASSERT_TRUE(second.ring.JoinWithRecoveryCode(code).ok());
  KeyRecordCodec codec;
  DomainKeys first_keys(&first.server, &first.ring, &codec);
  DomainKeys second_keys(&second.server, &second.ring, &codec);
  ByteString a, b;
  ASSERT_TRUE(first_keys.DomainKey(&a).ok());
  // Taken after the first DomainKey call, which has to talk to the server. The repeated call must
  // leave the count unchanged.
  const int requests = KeyRequests();
  ASSERT_TRUE(first_keys.DomainKey(&a).ok());
  EXPECT_EQ(KeyRequests(), requests) << "cached for the same root key";
  ASSERT_TRUE(second_keys.DomainKey(&b).ok());
  EXPECT_EQ(a.size(), 32u);
  EXPECT_EQ(a, b);

  // A device holding another root key cannot open the stored envelope.
  Device foreign(url_);
  // AdoptArk puts a root key into the ring directly, so this device counts as unlocked but holds a
  // key that differs from the account's. The error is therefore kBadEnvelope, whereas the locked
  // device below gets kNotUnlocked.
  foreign.ring.AdoptArk(ByteString(32, 0x33));
  DomainKeys foreign_keys(&foreign.server, &foreign.ring, &codec);
  ByteString c;
  EXPECT_EQ(foreign_keys.DomainKey(&c).code, kBadEnvelope);
  ASSERT_TRUE(second_keys.DomainKey(&b).ok());
  EXPECT_EQ(b, a) << "the stored envelope is never replaced";
  Device locked(url_);
  DomainKeys locked_keys(&locked.server, &locked.ring, &codec);
  EXPECT_EQ(locked_keys.DomainKey(&c).code, kNotUnlocked);
}

}  // namespace
}  // namespace ixo_client::keys
