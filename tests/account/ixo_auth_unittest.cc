// The session file, id-token checks, token refresh racing callers and the
// lifetime of detached workers, against the local test web server.
#include "ixo_auth.h"
#include "ixo_auth_testing.h"

#include <wincrypt.h>

#include <gtest/gtest.h>

#include <thread>

#include "common/ixo_test_util.h"
#include "ixo_account_test_support.h"
#include "ixo_encoding.h"
#include "ixo_identity.h"
#include "server/ixo_test_server_client.h"

namespace ixo_client {
namespace {

using ixo_account_test::AddSecret;
using ixo_account_test::Unprotect;
using ixo_account_test::PumpUntil;

std::string Jwt(const std::string& payload) {
  // The last part is the literal text sig, not a signature, so what the tests learn about such a
  // token concerns its claims alone.
  return Base64UrlEncode("{\"alg\":\"none\"}") + "." + Base64UrlEncode(payload) + ".sig";
}

int64_t Now() { return TimeNowMicros() / 1000000; }

// The audience goes into the JSON as it stands, so pass it with its quotes or as an array. The
// e-mail claim is built from sub, and exp is in seconds like Now().
std::string IdToken(const std::string& sub, const std::string& iss, const std::string& aud,
                    int64_t exp) {
  return Jwt("{\"sub\":\"" + sub + "\",\"name\":\"N\",\"email\":\"" + sub +
             "@example.test\",\"iss\":\"" + iss + "\",\"aud\":" + aud +
             ",\"exp\":" + std::to_string(exp) + "}");
}


std::string ProtectWithEntropy(const std::string& text) {
  DATA_BLOB in{static_cast<DWORD>(text.size()), reinterpret_cast<BYTE*>(const_cast<char*>(text.data()))};
  char salt[] = "another program";
  // The entropy takes part in the encryption: CryptUnprotectData fails on this blob unless it is
  // given the same bytes, terminating zero included.
  DATA_BLOB entropy{sizeof(salt), reinterpret_cast<BYTE*>(salt)};
  DATA_BLOB out{};
  EXPECT_TRUE(CryptProtectData(&in, L"other", &entropy, nullptr, nullptr, 0, &out));
  std::string blob(reinterpret_cast<char*>(out.pbData), out.cbData);
  LocalFree(out.pbData);
  return blob;
}

class AuthTest : public testing::Test {
 protected:
  void SetUp() override {
    ixo_test::TestServer& server = ixo_test::TestServer::Get();
    ASSERT_TRUE(server.TrustTestCa());
    server.Reset();
    // Only the identity host is changed, and the setting outlives the test, so TearDown puts the
    // built-in hosts back.
    IxoServiceHosts hosts = BuiltInServiceHosts();
    hosts.identity = "127.0.0.1:" + std::to_string(server.port(ixo_test::TestServer::Listener::kHttps));
    SetServiceHosts(hosts);
  }
  void TearDown() override { SetServiceHosts(BuiltInServiceHosts()); }

  std::wstring SessionPath() const { return dir_.Child(L"IxoAuth.dat"); }
  int TokenRequests() {
    int count = 0;
    for (const auto& r : ixo_test::TestServer::Get().Requests()) count += r.Path() == "/oauth/token";
    return count;
  }

  ixo_test::TempDir dir_;
};

TEST_F(AuthTest, IdTokenChoosesAUserOnlyWhenIssuerAudienceAndExpiryHold) {
  const std::string iss = AuthTenantOrigin();
  const std::string aud = std::string("\"") + kAuthClientId + "\"";
  const struct {
    std::string token;
    bool accepted;
  } cases[] = {
      {IdToken("alice", iss, aud, Now() + 600), true},
      {IdToken("alice", iss, "[\"other\",\"" + std::string(kAuthClientId) + "\"]", Now() + 600), true},
      {IdToken("alice", "https://evil.example/", aud, Now() + 600), false},
      {IdToken("alice", "https://" + IdentityHost(), aud, Now() + 600), false},
      {IdToken("alice", iss, "\"another-client\"", Now() + 600), false},
      {IdToken("alice", iss, "[\"another-client\"]", Now() + 600), false},
      {IdToken("alice", iss, aud, Now() - 5), false},
      {Jwt("{\"sub\":\"alice\",\"iss\":\"" + iss + "\",\"aud\":" + aud + "}"), false},
      {IdToken("", iss, aud, Now() + 600), false},
      {"not-a-jwt", false},
  };
  for (const auto& c : cases) {
    std::optional<AuthUser> user = UserFromIdToken(c.token);
    EXPECT_EQ(user.has_value(), c.accepted) << c.token;
    if (user) {
      EXPECT_EQ(user->sub, "alice");
      EXPECT_EQ(user->email, "alice@example.test");
    }
  }
}

TEST_F(AuthTest, SessionFileIsSealedAndRestores) {
  AddSecret("stored-refresh-token-1");
  ASSERT_TRUE(WriteSessionFile(SessionPath(), "stored-refresh-token-1", false,
                               AuthUser{"alice", "Alice", "alice@example.test", ""}));
  const std::string blob = ixo_test::ReadFileBytes(SessionPath());
  EXPECT_EQ(blob.find("stored-refresh-token-1"), std::string::npos);
  EXPECT_EQ(blob.find("alice"), std::string::npos);
  // The opened text is compared as one string with its keys in alphabetical order, so a field
  // added to the session file has to be added here too.
  EXPECT_EQ(Unprotect(blob),
            "{\"reauthRequired\":false,\"refreshToken\":\"stored-refresh-token-1\",\"user\":"
            "{\"email\":\"alice@example.test\",\"name\":\"Alice\",\"picture\":\"\",\"sub\":\"alice\"}}");
  ixo_test::TestServer::Get().SetRoute("/oauth/token", "status=400", "{\"error\":\"temporarily_unavailable\"}");
  IxoAuth auth;
  auth.Init(dir_.path(), nullptr, 0);
  EXPECT_TRUE(auth.signed_in());
  EXPECT_FALSE(auth.reauth_required());
  EXPECT_EQ(auth.user().email, "alice@example.test");
  // Waiting until no worker is left makes the count final: the start-up refresh asked once, got
  // the 400 and did not ask again.
  EXPECT_TRUE(PumpUntil([&] { return TokenRequests() == 1 && !auth.HasWorkersForTesting(); }, 10000));
}

TEST_F(AuthTest, TamperedAndForeignSessionFilesAreRefused) {
  ASSERT_TRUE(WriteSessionFile(SessionPath(), "r", false, AuthUser{"alice", "", "", ""}));
  std::string tampered = ixo_test::ReadFileBytes(SessionPath());
  // XOR with a mask that is not zero always changes the byte, and one changed byte is enough to
  // break the seal.
  tampered[tampered.size() / 2] ^= 0x5A;
  const std::string plain =
      "{\"reauthRequired\":false,\"refreshToken\":\"r\",\"user\":{\"sub\":\"alice\"}}";
  // Four contents that must not restore a session: a damaged seal, JSON without a seal, a seal
  // that needs entropy, and an empty file. Each meets a new IxoAuth, so no state carries over.
  const std::string files[] = {tampered, plain, ProtectWithEntropy(plain), ""};
  for (const std::string& bytes : files) {
    ixo_test::WriteFileBytes(SessionPath(), bytes);
    IxoAuth auth;
    auth.Init(dir_.path(), nullptr, 0);
    EXPECT_FALSE(auth.signed_in());
    EXPECT_TRUE(auth.user().sub.empty());
    EXPECT_TRUE(auth.AccessToken().empty());
    // A refused file is left in place; Init does not delete it.
    EXPECT_TRUE(ixo_test::FileExists(SessionPath()));
  }
  EXPECT_EQ(TokenRequests(), 0);
}

TEST_F(AuthTest, RestoreRulesForReauthenticationAndMissingParts) {
  // Row one has no token but the reauthentication mark: it restores as signed in, with
  // AccessToken() empty. Row two has neither token nor mark, and row three has a token but no user
  // id; both stay signed out.
  struct Case {
    std::string refresh;
    bool reauth;
    std::string sub;
    bool signed_in;
  } cases[] = {
      {"", true, "alice", true}, {"", false, "alice", false}, {"r", false, "", false},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(WriteSessionFile(SessionPath(), c.refresh, c.reauth, AuthUser{c.sub, "A", "", ""}));
    IxoAuth auth;
    auth.Init(dir_.path(), nullptr, 0);
    EXPECT_EQ(auth.signed_in(), c.signed_in) << c.sub << c.refresh;
    EXPECT_EQ(auth.reauth_required(), c.signed_in && c.reauth);
    EXPECT_TRUE(auth.AccessToken().empty());
    // No start-up refresh begins for any row, not even the third, which does carry a token.
    EXPECT_FALSE(auth.HasWorkersForTesting());
  }
  EXPECT_EQ(TokenRequests(), 0);
}

TEST_F(AuthTest, ASessionRestoredNeedingReauthenticationStillRevokesItsTokenAtSignOut) {
  AddSecret("stale-refresh-token-7");
  // The argument true marks the session as needing reauthentication while a refresh token is still
  // stored. That token no longer yields access, yet sign-out has to revoke it.
  ASSERT_TRUE(WriteSessionFile(SessionPath(), "stale-refresh-token-7", true,
                               AuthUser{"alice", "Alice", "", ""}));
  IxoAuth auth;
  auth.Init(dir_.path(), nullptr, 0);
  ASSERT_TRUE(auth.signed_in());
  ASSERT_TRUE(auth.reauth_required());
  EXPECT_TRUE(auth.AccessToken().empty());
  auth.SignOut();
  // The file is gone by the time SignOut returns, whereas the revocation may arrive later and is
  // therefore pumped for.
  EXPECT_FALSE(ixo_test::FileExists(SessionPath()));
  auto revoked = [] {
    for (const auto& r : ixo_test::TestServer::Get().Requests()) {
      if (r.Path() == "/oauth/revoke" &&
          r.body.find("\"stale-refresh-token-7\"") != std::string::npos) {
        return true;
      }
    }
    return false;
  };
  EXPECT_TRUE(PumpUntil(revoked, 10000)) << "the stored refresh token was not revoked";
  EXPECT_EQ(TokenRequests(), 0);
}

TEST_F(AuthTest, RacingCallersOnAnEmptyCacheShareOneRefresh) {
  AddSecret("race-access-token");
  AddSecret("race-rotated-refresh");
  // The delay of 400 ms keeps the first refresh open long enough for the second caller to arrive
  // while it runs.
  ixo_test::TestServer::Get().SetRoute(
      "/oauth/token", "delay_ms=400",
      "{\"access_token\":\"race-access-token\",\"refresh_token\":\"race-rotated-refresh\"}");
  ASSERT_TRUE(WriteSessionFile(SessionPath(), "race-refresh", false, AuthUser{"alice", "", "", ""}));
  AddSecret("race-refresh");
  // The restored session's own start-up refresh waits until the two callers
  // have raced; it refreshes once more after them.
  HANDLE reached = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetRefreshGateForTesting(RefreshThread::kStartup, [reached, go] {
    SetEvent(reached);
    WaitForSingleObject(go, 30000);
  });
  // A failed ASSERT leaves the test early, so a destructor opens the gate. Otherwise the start-up
  // worker would wait there for its full 30 seconds and the hook would stay set for later tests.
  struct OpenGate {
    HANDLE go;
    ~OpenGate() {
      SetEvent(go);
      SetRefreshGateForTesting(RefreshThread::kStartup, nullptr);
    }
  } open_gate{go};
  IxoAuth auth;
  auth.Init(dir_.path(), nullptr, 0);
  // From here on the start-up worker is known to be held in the gate, so the single request
  // counted below comes from the two callers.
  ASSERT_EQ(WaitForSingleObject(reached, 15000), WAIT_OBJECT_0) << "no start-up refresh";
  std::string first, second;
  std::thread a([&] { first = auth.AccessToken(); });
  std::thread b([&] { second = auth.AccessToken(); });
  a.join();
  b.join();
  EXPECT_EQ(first, "race-access-token");
  EXPECT_EQ(second, "race-access-token");
  EXPECT_EQ(TokenRequests(), 1);
  // The rotated refresh token was stored before it was used.
  EXPECT_NE(Unprotect(ixo_test::ReadFileBytes(SessionPath())).find("race-rotated-refresh"),
            std::string::npos);
  const auto requests = ixo_test::TestServer::Get().Requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests[0].body, std::string("grant_type=refresh_token&client_id=") + kAuthClientId +
                                  "&refresh_token=race-refresh");
  SetEvent(go);
  ASSERT_TRUE(PumpUntil([&] { return !auth.HasWorkersForTesting(); }, 10000));
  EXPECT_EQ(TokenRequests(), 2) << "the start-up refresh ran after the callers";
  CloseHandle(reached);
}

TEST_F(AuthTest, NoWaitHandsOutTokensWithMoreThanSixtySecondsAndRefreshesOnceOtherwise) {
  // Valid for 3600 seconds, far above the limit of 60, so NoWait may hand it out from the cache.
  // The answer brings no new refresh token, which leaves the stored one for the second refresh.
  const std::string fresh = Jwt("{\"exp\":" + std::to_string(Now() + 3600) + "}");
  ixo_test::TestServer::Get().SetRoute("/oauth/token", "delay_ms=300",
                                       "{\"access_token\":\"" + fresh + "\"}");
  ASSERT_TRUE(WriteSessionFile(SessionPath(), "r", false, AuthUser{"alice", "", "", ""}));
  IxoAuth auth;
  auth.Init(dir_.path(), nullptr, 0);
  ASSERT_TRUE(PumpUntil([&] { return !auth.HasWorkersForTesting(); }, 10000));
  EXPECT_EQ(auth.AccessTokenNoWait(), fresh);
  auth.InvalidateAccessToken();
  // Each call returns at once with nothing. The first starts a refresh, and the others fall within
  // its 300 ms and start no second one. The polling below calls NoWait too, so the total of 2 is
  // the start-up refresh plus this one.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(auth.AccessTokenNoWait(), "");
  ASSERT_TRUE(PumpUntil([&] { return !auth.AccessTokenNoWait().empty(); }, 10000));
  EXPECT_EQ(TokenRequests(), 2);
}

TEST_F(AuthTest, AWorkerStillRunningWhenTheSessionGoesFinishesHarmlessly) {
  ixo_test::TestServer::Get().SetRoute("/oauth/token", "delay_ms=800",
                                       "{\"access_token\":\"late\",\"refresh_token\":\"late-r\"}");
  ASSERT_TRUE(WriteSessionFile(SessionPath(), "r", false, AuthUser{"alice", "", "", ""}));
  auto auth = std::make_unique<IxoAuth>();
  auth->Init(dir_.path(), nullptr, 0);
  // The answer takes 800 ms, so the worker is still waiting when its owner is destroyed. Without
  // this check the test could pass with no worker running.
  ASSERT_TRUE(auth->HasWorkersForTesting());
  auth.reset();
  // The start-up refresh ends after its owner, posts nowhere, and still
  // stores the rotated refresh token it was given.
  EXPECT_TRUE(PumpUntil(
      [&] {
        std::string bytes;
        // A read that comes too early, or while the file is being replaced, does not show the new
        // token and is repeated at the next poll.
        return ixo_test::TryReadFile(SessionPath(), &bytes) &&
               Unprotect(bytes).find("late-r") != std::string::npos;
      },
      10000));
  EXPECT_EQ(TokenRequests(), 1);
}

}  // namespace
}  // namespace ixo_client
