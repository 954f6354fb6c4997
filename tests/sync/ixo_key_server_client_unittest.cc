// The key server client against the tests' own key server: every operation's
// path, body, headers and answers, and how statuses become KeyStatus codes.
#include "ixo_key_server_client.h"

#include <gtest/gtest.h>

#include "ixo_recovery_code.h"
#include "ixo_sync_test_server.h"

namespace ixo_client::keys {
namespace {

using ixo_sync_test::SyncTestServer;

class IxoKeyServerClientTest : public ixo_sync_test::SyncServerTest {
 protected:
  // The base class has to run first, because the client needs the address of the started server.
  // The token callback reads token_ at the time of the call, so a test can change the token after
  // the client is built.
  void SetUp() override {
    SyncServerTest::SetUp();
    client_ = std::make_unique<KeyServerClient>(
        server_->BaseUrl(), [this] { ++tokens_asked_; return token_; },
        [this] { ++unauthorized_; });
  }

  // Returns the server's record of keys and requests as raw JSON, which the tests search as text.
  std::string KeyState() { return server_->Control("GET", "/control/keys"); }

  std::unique_ptr<KeyServerClient> client_;
  std::string token_ = "sync-test-token";
  int tokens_asked_ = 0;
  int unauthorized_ = 0;
};

TEST_F(IxoKeyServerClientTest, AccountIsWrittenOnceAndReadBack) {
  // Starts with a value, so that the missing account must actively clear it. A 404 here is a
  // successful answer meaning "none".
  std::optional<AccountKeyRecord> account = AccountKeyRecord{};
  ASSERT_TRUE(client_->GetAccount(&account).ok());
  EXPECT_FALSE(account.has_value()) << "404 empties the optional";
  bool created = false;
  const ByteString salt(16, 7);
  const ByteString envelope(61, 9);
  ASSERT_TRUE(client_->PutAccount(salt, "hkdf-sha256-v1", "{}", envelope, &created).ok());
  EXPECT_TRUE(created);
  // An account that already exists is no error: the call is ok and only created tells the
  // difference. The values read back below are those of the first write, so the second one changed
  // nothing.
  ASSERT_TRUE(client_->PutAccount(salt, "hkdf-sha256-v1", "not json", envelope, &created).ok());
  EXPECT_FALSE(created) << "409: already there";
  ASSERT_TRUE(client_->GetAccount(&account).ok());
  ASSERT_TRUE(account.has_value());
  EXPECT_EQ(account->recovery_salt, salt);
  EXPECT_EQ(account->kdf_version, "hkdf-sha256-v1");
  EXPECT_EQ(account->kdf_params, "{}");
  EXPECT_EQ(account->recovery_ark_envelope, envelope);
  EXPECT_EQ(account->ark_generation, 1);

  // A body without the generation is refused and the optional kept.
  server_->Control("POST", "/control/fail",
                   R"({"count":1,"status":200,"body":"{\"recovery_salt\":\"AA==\",\"kdf_version\":\"x\",)"
                   R"(\"kdf_params\":{},\"recovery_ark_envelope\":\"AA==\"}"})");
  // Unlike the 404 above, an answer that cannot be decoded fails the call and leaves the caller's
  // record as it was.
  EXPECT_EQ(client_->GetAccount(&account).code, kDecode);
  EXPECT_EQ(account->recovery_salt, salt);
}

TEST_F(IxoKeyServerClientTest, DevicesRegisterListRevokeAndReset) {
  const ByteString pub(32, 1);
  ASSERT_TRUE(client_->RegisterDevice("dev-1", pub, "Laptop", "windows", ByteString(81, 2)).ok());
  ASSERT_TRUE(client_->RegisterDevice("dev-2", ByteString(32, 3), "Desk", "windows", {}).ok());
  // The id is taken, and the other public key must not replace the first. In contrast to the
  // account, this 409 comes back as a failure.
  EXPECT_EQ(client_->RegisterDevice("dev-1", ByteString(32, 4), "x", "windows", {}).http_status,
            409);
  std::vector<DeviceRecord> devices;
  ASSERT_TRUE(client_->ListDevices(&devices).ok());
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[0].device_key_id, "dev-1");
  EXPECT_EQ(devices[0].status, "active");
  // The time is in milliseconds; a value in seconds would be a thousand times smaller and fail
  // here.
  EXPECT_GT(devices[0].created_at, 1700000000000);
  EXPECT_FALSE(devices[0].revoked_at.has_value());
  std::optional<ByteString> envelope;
  ASSERT_TRUE(client_->GetDeviceEnvelope("dev-1", &envelope).ok());
  EXPECT_EQ(envelope, ByteString(81, 2));
  ASSERT_TRUE(client_->GetDeviceEnvelope("dev-2", &envelope).ok());
  // A device registered without an envelope is a normal state: the call succeeds and the optional
  // is emptied of what the previous call left in it.
  EXPECT_FALSE(envelope.has_value());

  // The order of the next steps matters. While dev-2 is active, dev-1 cannot be reset; once dev-2
  // is revoked, dev-1 is the last active device, which may be reset but not revoked.
  EXPECT_EQ(client_->PutResetOperation("op-1", "dev-1").code, kNotLastDevice);
  EXPECT_EQ(client_->PutResetOperation("op-1", "nobody").code, kDeviceNotFound);
  ASSERT_TRUE(client_->RevokeDevice("dev-2").ok());
  EXPECT_EQ(client_->RevokeDevice("dev-1").code, kLastActiveDevice);
  ASSERT_TRUE(client_->ListDevices(&devices).ok());
  // A revoked device stays in the list with its time of revocation, whereas the reset below
  // empties the list.
  EXPECT_TRUE(devices[1].revoked_at.has_value());
  ASSERT_TRUE(client_->PutResetOperation("op-1", "dev-1").ok());
  ASSERT_TRUE(client_->ListDevices(&devices).ok());
  EXPECT_TRUE(devices.empty());

  // The requests carry what each operation sends.
  const std::string requests = KeyState();
  EXPECT_NE(requests.find(R"("method":"GET","path":"/keys/v1/devices","cacheControl":"no-cache","contentType":null)"),
            std::string::npos)
      << requests;
  EXPECT_NE(requests.find(R"("method":"POST","path":"/keys/v1/devices/dev-2/revoke","cacheControl":null,"contentType":null)"),
            std::string::npos);
  // The body is itself JSON inside the log's JSON, hence the escaped quotes. The search text runs
  // without a gap from the opening brace to public_key, so an ark_envelope member placed before or
  // between these would break the match.
  EXPECT_NE(requests.find(R"("path":"/keys/v1/devices","cacheControl":null,"contentType":"application/json","body":"{\"device_key_id\":\"dev-2\",\"name\":\"Desk\",\"platform\":\"windows\",\"public_key\")"),
            std::string::npos)
      << "no ark_envelope member when the envelope is empty";
}

TEST_F(IxoKeyServerClientTest, JoinRequestsAndTheirFailureCodes) {
  std::string id;
  ASSERT_TRUE(client_->CreateJoinRequest(ByteString(32, 5), "Phone", "windows", &id).ok());
  EXPECT_FALSE(id.empty());
  std::vector<JoinRequestRecord> pending;
  ASSERT_TRUE(client_->ListPendingJoinRequests(&pending).ok());
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].requesting_public_key, ByteString(32, 5));
  JoinRequestDetail detail;
  ASSERT_TRUE(client_->GetJoinRequest(id, &detail).ok());
  EXPECT_EQ(detail.status, "pending");
  // While the request is pending there is no granted envelope, and the detail shows that as an
  // empty string of bytes.
  EXPECT_TRUE(detail.granted_ark_envelope.empty());
  ASSERT_TRUE(client_->ApproveJoinRequest(id, ByteString(81, 6), "dev-1").ok());
  ASSERT_TRUE(client_->GetJoinRequest(id, &detail).ok());
  EXPECT_EQ(detail.status, "approved");
  EXPECT_EQ(detail.granted_ark_envelope, ByteString(81, 6));
  EXPECT_EQ(detail.resolved_by_device_key_id, "dev-1");
  // An approved request is settled, so a later denial is refused with its own code.
  EXPECT_EQ(client_->DenyJoinRequest(id).code, kNotPending);
  EXPECT_EQ(client_->GetJoinRequest("join-999", &detail).code, kNotFound);
  // Fills the quota for this public key: five requests are left pending, and one more is refused.
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(client_->CreateJoinRequest(ByteString(32, 5), "n", "windows", &id).ok());
  }
  EXPECT_EQ(client_->CreateJoinRequest(ByteString(32, 5), "n", "windows", &id).code,
            kTooManyPending);
  const std::string bad_body(300, 'b');
  server_->Control("POST", "/control/fail", R"({"count":1,"status":400,"body":")" + bad_body + "\"}");
  const KeyStatus invalid = client_->DenyJoinRequest(id);
  EXPECT_EQ(invalid.code, kInvalidRequest);
  // The server's text becomes the status message, cut to 256 bytes from the 300 that were sent.
  EXPECT_EQ(invalid.message, std::string(256, 'b'));
  server_->Control("POST", "/control/fail", R"({"count":1,"status":204,"body":""})");
  // A success status is not enough here: without a body there is no request id to return, so the
  // call fails as undecodable.
  EXPECT_EQ(client_->CreateJoinRequest(ByteString(32, 5), "n", "windows", &id).code, kDecode);
}

TEST_F(IxoKeyServerClientTest, ProfileAndDomainEnvelopesAreConditionalWrites) {
  bool created = false;
  ASSERT_TRUE(client_->PutProfileKeyEnvelope("uuid-1", ByteString(61, 1), &created).ok());
  EXPECT_TRUE(created);
  // Writing to a profile that already has an envelope succeeds without storing anything. The
  // replacements below confirm it: the expected value that matches is still the first envelope,
  // filled with 1.
  ASSERT_TRUE(client_->PutProfileKeyEnvelope("uuid-1", ByteString(61, 2), &created).ok());
  EXPECT_FALSE(created);
  bool replaced = true;
  ASSERT_TRUE(client_->ReplaceProfileKeyEnvelope("uuid-1", ByteString(61, 9), ByteString(61, 3),
                                                 &replaced)
                  .ok());
  // A mismatch is reported through replaced while the status stays ok, so callers must look at
  // both.
  EXPECT_FALSE(replaced) << "the stored envelope is not the expected one";
  ASSERT_TRUE(client_->ReplaceProfileKeyEnvelope("uuid-1", ByteString(61, 1), ByteString(61, 3),
                                                 &replaced)
                  .ok());
  EXPECT_TRUE(replaced);
  std::optional<ByteString> envelope;
  ASSERT_TRUE(client_->GetProfileKeyEnvelope("uuid-1", &envelope).ok());
  EXPECT_EQ(envelope, ByteString(61, 3));
  std::vector<ProfileKeyInfo> profiles;
  ASSERT_TRUE(client_->ListProfiles(&profiles).ok());
  ASSERT_EQ(profiles.size(), 1u);
  EXPECT_TRUE(profiles[0].has_envelope);

  ASSERT_TRUE(client_->PutDomainKeyEnvelope("ixo", ByteString(61, 4), &created).ok());
  EXPECT_TRUE(created) << "201 counts as created for a domain";
  ASSERT_TRUE(client_->PutDomainKeyEnvelope("ixo", ByteString(61, 5), &created).ok());
  EXPECT_FALSE(created);
  ASSERT_TRUE(client_->GetDomainKeyEnvelope("ixo", &envelope).ok());
  // The second write for the domain left the first envelope in place, as with profiles.
  EXPECT_EQ(envelope, ByteString(61, 4));
  ASSERT_TRUE(client_->GetDomainKeyEnvelope("other", &envelope).ok());
  EXPECT_FALSE(envelope.has_value());
  server_->Control("POST", "/control/fail", R"({"count":1,"status":201,"body":"{}"})");
  const KeyStatus profile_201 = client_->PutProfileKeyEnvelope("uuid-2", ByteString(61, 1), &created);
  // The same 201 that means created for a domain is an unexpected answer for a profile, so the
  // status is kept and reported as a plain HTTP failure.
  EXPECT_EQ(profile_201.code, kHttp);
  EXPECT_EQ(profile_201.http_status, 201);
}

TEST_F(IxoKeyServerClientTest, TokensAndTransportFailures) {
  server_->Control("POST", "/control/tokens", "fresh");
  int asked = 0;
  // The first token is refused, which calls the unauthorized hook once; the client then asks for a
  // token again and repeats the request with the new one.
  KeyServerClient refreshing(
      server_->BaseUrl(), [&] { return ++asked == 1 ? std::string("stale") : std::string("fresh"); },
      [this] { ++unauthorized_; });
  std::vector<DeviceRecord> devices;
  EXPECT_TRUE(refreshing.ListDevices(&devices).ok());
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(unauthorized_, 1);

  int calls = 0;
  // If the second request for a token yields nothing, the call ends as kNoToken rather than as the
  // refusal that came before it.
  KeyServerClient second_empty(
      server_->BaseUrl(), [&] { return ++calls == 1 ? std::string("stale") : std::string(); },
      [] {});
  EXPECT_EQ(second_empty.ListDevices(&devices).code, kNoToken);
  token_.clear();
  EXPECT_EQ(client_->ListDevices(&devices).code, kNoToken);
  token_ = "fresh";
  // The server drops the connection without an answer, so there is no HTTP status to report and
  // the failure is one of transport.
  server_->Control("POST", "/control/fail", R"({"count":1,"mode":"close"})");
  EXPECT_EQ(client_->ListDevices(&devices).code, kTransport);
  server_->Control("POST", "/control/fail",
                   R"({"count":1,"status":200,"body":"[{\"device_key_id\":\"\",\"name\":\"n\",)"
                   R"(\"platform\":\"p\",\"status\":\"active\",\"created_at\":\"2024-01-01T00:00:00Z\"}]"})");
  // An empty device id makes the record undecodable even though the member is present.
  EXPECT_EQ(client_->ListDevices(&devices).code, kDecode);
  server_->Control("POST", "/control/fail",
                   R"({"count":1,"status":200,"body":"[{\"device_key_id\":\"a\",\"name\":\"n\",)"
                   R"(\"platform\":\"p\",\"status\":\"active\",\"created_at\":\"2024-01-01T00:00:00Z\"},)"
                   R"({\"device_key_id\":\"b\",\"name\":\"n\",\"platform\":\"p\",\"status\":\"x\",)"
                   R"(\"created_at\":\"2024-01-01T00:00:00Z\",\"revoked_at\":\"soon\"}]"})");
  EXPECT_EQ(client_->ListDevices(&devices).code, kDecode);
  // A failed list call can thus leave a partial result in the output, so callers must check the
  // status before they use the records.
  ASSERT_EQ(devices.size(), 1u) << "the records before the bad one stay";
  // A 404 without a code of its own is named after its status. The reset call, by contrast, turned
  // an unknown device into kDeviceNotFound.
  EXPECT_EQ(KeyStatusCodeName(client_->RevokeDevice("nobody")), "http_404");
}

// An offset is taken off to get UTC: noon at +01:00 is 11:00, so the second value is 3600000 ms
// below the first plus 500 for the fraction, while -00:30 adds 1800000. Digits beyond milliseconds
// are cut off. A space or small letters may stand for T and Z, but a zone is required, an offset
// needs its colon, and nothing may follow.
TEST(IxoRfc3339Test, Table) {
  struct Case {
    const char* text;
    std::optional<int64_t> ms;
  } cases[] = {
      {"2024-02-29T12:00:00Z", 1709208000000},
      {"2024-02-29 12:00:00.5+01:00", 1709204400500},
      {"2024-02-29t12:00:00.123456z", 1709208000123},
      {"2024-02-29T12:00:00.12-00:30", 1709209800120},
      {"2024-02-30T00:00:00Z", std::nullopt},
      {"2024-01-01T00:00:00", std::nullopt},
      {"2024-01-01T00:00:00Zx", std::nullopt},
      {"2024-01-01T24:00:00Z", std::nullopt},
      {"1600-01-01T00:00:00Z", std::nullopt},
      {"2024-01-01T00:00:00.Z", std::nullopt},
      {"2024-01-01T00:00:00+0100", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseRfc3339Millis(c.text), c.ms) << c.text;
}

}  // namespace
}  // namespace ixo_client::keys
