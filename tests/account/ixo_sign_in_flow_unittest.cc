// The browser sign-in end to end: a real OpenID Connect provider on
// 127.0.0.1, a scripted login at its pages, the redirect handed to the client
// through the stand-in engine's sign-in callback slot, the code exchange,
// refresh, and revocation at sign-out.
#include "ixo_auth.h"
#include "ixo_auth_testing.h"

#include <wincrypt.h>

#include <gtest/gtest.h>

#include "common/ixo_test_util.h"
#include "ixo_account_test_support.h"
#include "ixo_identity.h"
#include "ixo_json_reader.h"
#include "ixo_stand_in_framework.h"
#include "server/ixo_test_server_client.h"

namespace ixo_client {
namespace {

using ixo_account_test::AddSecret;
using ixo_account_test::Unprotect;
using ixo_account_test::ProviderPost;
using ixo_account_test::PumpUntil;
using ixo_account_test::ScriptedLogin;


ixo_engine::IxoStandInFramework::Options Hidden() {
  ixo_engine::IxoStandInFramework::Options options;
  options.show_windows = false;
  return options;
}

class SignInFlowTest : public testing::Test {
 protected:
  SignInFlowTest() : engine_(Hidden(), &delegate_) {}

  void SetUp() override {
    ASSERT_NE(ixo_account_test::ProviderPort(), 0) << "the identity provider is not running";
    ASSERT_TRUE(ixo_test::TestServer::Get().TrustTestCa());
    ixo_account_test::UseProvider();
    owner_ = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    auth_.Init(dir_.path(), owner_, WM_APP + 3);
    delegate_.auth = &auth_;
  }
  void TearDown() override {
    DestroyWindow(owner_);
    SetServiceHosts(BuiltInServiceHosts());
  }

  // Starts a sign-in and logs in at the provider; the redirect it ends in.
  std::string BeginAndLogIn(const std::string& login) {
    std::string authorize;
    auth_.BeginSignIn([&](const std::string& url) { authorize = url; });
    EXPECT_TRUE(auth_.signing_in());
    std::string error;
    std::string redirect = ScriptedLogin(authorize, login, "secret", &error);
    EXPECT_FALSE(redirect.empty()) << error;
    std::optional<ParsedUrl> parsed = ParseUrl(redirect);
    if (parsed) AddSecret(parsed->code);
    AddSecret(login + "@example.test");
    return redirect;
  }

  bool WaitSettled() {
    return PumpUntil([&] { return !auth_.signing_in(); }, 15000);
  }

  std::optional<base::DictValue> StoredSession() {
    return ParseJsonDict(Unprotect(ixo_test::ReadFileBytes(dir_.Child(L"IxoAuth.dat"))), 0, 200);
  }

  std::string StoredRefreshToken() {
    std::optional<base::DictValue> session = StoredSession();
    const std::string* token = session ? session->FindString("refreshToken") : nullptr;
    AddSecret(token ? *token : std::string());
    return token ? *token : std::string();
  }

  int RefreshAtProvider(const std::string& refresh_token) {
    int status = 0;
    std::string body = ProviderPost("/oauth/token",
                                    "grant_type=refresh_token&client_id=" + std::string(kAuthClientId) +
                                        "&refresh_token=" + PercentEncode(refresh_token),
                                    &status);
    return body.find("\"invalid_grant\"") != std::string::npos ? 400 : status;
  }

  ixo_test::TempDir dir_;
  ixo_account_test::SignInDelegate delegate_;
  ixo_engine::IxoStandInFramework engine_;
  HWND owner_ = nullptr;
  IxoAuth auth_;
};

TEST_F(SignInFlowTest, LoginAtTheProviderSignsInAndSealsTheSession) {
  const std::string redirect = BeginAndLogIn("alice");
  EXPECT_TRUE(engine_.DeliverSignInCallback(redirect));
  ASSERT_TRUE(WaitSettled());
  EXPECT_EQ(auth_.last_error(), "");
  ASSERT_TRUE(auth_.signed_in());
  EXPECT_EQ(auth_.user().sub, "alice");
  EXPECT_EQ(auth_.user().name, "Tester alice");
  EXPECT_EQ(auth_.user().email, "alice@example.test");
  const std::string access = auth_.AccessToken();
  AddSecret(access);
  EXPECT_FALSE(access.empty());
  std::optional<base::DictValue> session = StoredSession();
  ASSERT_TRUE(session);
  EXPECT_EQ(session->FindBool("reauthRequired"), false);
  const std::string refresh = StoredRefreshToken();
  EXPECT_FALSE(refresh.empty());
  EXPECT_EQ(ixo_test::ReadFileBytes(dir_.Child(L"IxoAuth.dat")).find(refresh), std::string::npos);

  // A second callback for the same sign-in finds nothing pending.
  EXPECT_TRUE(engine_.DeliverSignInCallback(redirect));
  EXPECT_TRUE(auth_.signed_in());

  // Refresh at the provider rotates the stored refresh token.
  auth_.InvalidateAccessToken();
  const std::string renewed = auth_.AccessToken();
  AddSecret(renewed);
  EXPECT_FALSE(renewed.empty());
  EXPECT_NE(renewed, access);
  PumpUntil([] { return false; }, 200);
  EXPECT_NE(StoredRefreshToken(), refresh);
}

TEST_F(SignInFlowTest, ACallbackWithAnotherStateIsIgnoredAndTheRightOneStillSignsIn) {
  const std::string redirect = BeginAndLogIn("bob");
  std::string forged = redirect;
  const size_t state = forged.find("state=");
  ASSERT_NE(state, std::string::npos);
  forged.insert(state + 6, "x");
  const std::string cases[] = {forged, redirect.substr(0, state) + "ignored=1"};
  for (const std::string& url : cases) {
    EXPECT_TRUE(engine_.DeliverSignInCallback(url));
    EXPECT_TRUE(auth_.signing_in());
    EXPECT_FALSE(auth_.signed_in());
  }
  EXPECT_TRUE(engine_.DeliverSignInCallback(redirect));
  ASSERT_TRUE(WaitSettled());
  EXPECT_TRUE(auth_.signed_in());
  EXPECT_EQ(auth_.user().sub, "bob");
}

// The system generator standing in for the sign-in's draws: draw number
// `g_failing_draw` (counted from 1) fails, every other one is the system's.
int g_failing_draw = 0;
int g_draws = 0;
NTSTATUS WINAPI DrawFailingOnce(BCRYPT_ALG_HANDLE algorithm, PUCHAR buffer, ULONG size,
                                ULONG flags) {
  if (++g_draws == g_failing_draw) return static_cast<NTSTATUS>(0xC0000001L);
  return BCryptGenRandom(algorithm, buffer, size, flags);
}

TEST_F(SignInFlowTest, AFailingRandomSourceStartsNoSignInAndTheNextStartGoesAhead) {
  // The verifier's draw, then the state's.
  for (const int failing : {1, 2}) {
    SCOPED_TRACE(failing);
    g_failing_draw = failing;
    g_draws = 0;
    SetSignInRandomSourceForTesting(&DrawFailingOnce);
    bool opened = false;
    auth_.BeginSignIn([&](const std::string&) { opened = true; });
    SetSignInRandomSourceForTesting(nullptr);
    EXPECT_EQ(g_draws, 2);
    EXPECT_FALSE(opened);
    EXPECT_FALSE(auth_.signing_in());
  }
  const std::string redirect = BeginAndLogIn("erin");
  EXPECT_TRUE(engine_.DeliverSignInCallback(redirect));
  ASSERT_TRUE(WaitSettled());
  EXPECT_TRUE(auth_.signed_in());
  EXPECT_EQ(auth_.user().sub, "erin");
}

TEST_F(SignInFlowTest, RedirectsToAnotherPathOrHostAreNotTheClients) {
  const std::string redirect = BeginAndLogIn("carol");
  std::optional<ParsedUrl> parsed = ParseUrl(redirect);
  ASSERT_TRUE(parsed);
  const std::string query = redirect.substr(redirect.find('?'));
  const std::string app = ApplicationId();
  const std::string host = IdentityHost();
  const struct {
    std::string url;
    bool consumed;
  } cases[] = {
      {app + "://" + host + "/macos/" + app + "/Callback" + query, false},
      {app + "://other.example/macos/" + app + "/callback" + query, false},
      {"https://" + host + "/macos/" + app + "/callback" + query, false},
      {"not a url", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(engine_.DeliverSignInCallback(c.url), c.consumed) << c.url;
    EXPECT_TRUE(auth_.signing_in());
  }
  // Scheme and host compare in any letter case.
  std::string upper = redirect;
  for (size_t i = 0; i < upper.find("/macos/"); ++i) upper[i] = static_cast<char>(toupper(upper[i]));
  EXPECT_TRUE(engine_.DeliverSignInCallback(upper));
  ASSERT_TRUE(WaitSettled());
  EXPECT_EQ(auth_.user().sub, "carol");
}

TEST_F(SignInFlowTest, AnExpiredCodeIsRefused) {
  int status = 0;
  ProviderPost("/_test/ttl?code=1", "", &status);
  ASSERT_EQ(status, 200);
  const std::string redirect = BeginAndLogIn("dave");
  ProviderPost("/_test/ttl?code=60", "", &status);
  // Until the provider holds the code past its lifetime.
  const size_t at = redirect.find("code=", redirect.find('?'));
  ASSERT_NE(at, std::string::npos) << redirect;
  const std::string code = redirect.substr(at + 5, redirect.find('&', at) - at - 5);
  ASSERT_TRUE(PumpUntil(
      [&] {
        return ProviderPost("/_test/code?code=" + code, "", &status).find("\"expired\":true") !=
               std::string::npos;
      },
      10000))
      << "the code never expired";
  EXPECT_TRUE(engine_.DeliverSignInCallback(redirect));
  ASSERT_TRUE(WaitSettled());
  EXPECT_FALSE(auth_.signed_in());
  EXPECT_EQ(auth_.last_error(), "refused");
  EXPECT_FALSE(ixo_test::FileExists(dir_.Child(L"IxoAuth.dat")));
}

TEST_F(SignInFlowTest, ARefusedRefreshRequiresReauthenticationAndKeepsTheUser) {
  EXPECT_TRUE(engine_.DeliverSignInCallback(BeginAndLogIn("erin")));
  ASSERT_TRUE(WaitSettled());
  ASSERT_TRUE(auth_.signed_in());
  const std::string refresh = StoredRefreshToken();
  int status = 0;
  ProviderPost("/_test/revoke",
               "token=" + PercentEncode(refresh) + "&client_id=" + std::string(kAuthClientId), &status);
  ASSERT_EQ(status, 200);
  auth_.InvalidateAccessToken();
  EXPECT_EQ(auth_.AccessToken(), "");
  ASSERT_TRUE(PumpUntil([&] { return auth_.reauth_required(); }, 10000));
  EXPECT_TRUE(auth_.signed_in());
  EXPECT_EQ(auth_.user().sub, "erin");
  std::optional<base::DictValue> session = StoredSession();
  ASSERT_TRUE(session);
  EXPECT_EQ(session->FindBool("reauthRequired"), true);
  EXPECT_EQ(*session->FindString("refreshToken"), "");
  EXPECT_EQ(auth_.AccessTokenNoWait(), "");
}

TEST_F(SignInFlowTest, SignOutRevokesTheRefreshTokenAndDeletesTheSession) {
  EXPECT_TRUE(engine_.DeliverSignInCallback(BeginAndLogIn("frank")));
  ASSERT_TRUE(WaitSettled());
  ASSERT_TRUE(auth_.signed_in());
  const std::string refresh = StoredRefreshToken();
  auth_.SignOut();
  EXPECT_FALSE(auth_.signed_in());
  EXPECT_EQ(auth_.AccessToken(), "");
  EXPECT_FALSE(ixo_test::FileExists(dir_.Child(L"IxoAuth.dat")));
  // The revocation runs on its own thread and reaches the provider's
  // revocation route as JSON; the provider refuses the token once it landed.
  EXPECT_TRUE(PumpUntil(
      [&] {
        return ProviderPost("/_test/revoked", "", nullptr).find("\"" + refresh + "\"") !=
               std::string::npos;
      },
      10000))
      << "the refresh token was not revoked";
  EXPECT_EQ(RefreshAtProvider(refresh), 400);
}

TEST_F(SignInFlowTest, CancelDuringTheExchangeDropsTheLateSession) {
  const std::string redirect = BeginAndLogIn("gina");
  EXPECT_TRUE(engine_.DeliverSignInCallback(redirect));
  auth_.CancelSignIn();
  EXPECT_FALSE(auth_.signing_in());
  EXPECT_EQ(auth_.last_error(), "incomplete");
  // The exchange goes on; once its worker has posted the answer, one more
  // round of the message loop applies it.
  bool answered = false;
  ASSERT_TRUE(PumpUntil(
      [&] {
        if (answered) return true;
        answered = !auth_.HasWorkersForTesting();
        return false;
      },
      15000))
      << "the code exchange did not end";
  EXPECT_FALSE(auth_.signed_in());
  EXPECT_FALSE(ixo_test::FileExists(dir_.Child(L"IxoAuth.dat")));
}

// A restored session refreshes at start-up, and the address bar's token
// request refreshes in the background; either refresh always renews the
// token, also when another caller refreshed while it waited to start.
struct HeldRefreshCase {
  const char* name;
  RefreshThread thread;
};

class HeldRefreshTest : public SignInFlowTest,
                        public testing::WithParamInterface<HeldRefreshCase> {};

TEST_P(HeldRefreshTest, RenewsTheTokenEvenAfterAnotherCallersRefresh) {
  EXPECT_TRUE(engine_.DeliverSignInCallback(BeginAndLogIn("ivan")));
  ASSERT_TRUE(WaitSettled());
  ASSERT_TRUE(auth_.signed_in());
  ASSERT_TRUE(PumpUntil([&] { return !auth_.HasWorkersForTesting(); }, 10000));
  const std::string first = auth_.AccessToken();
  AddSecret(first);
  ASSERT_FALSE(first.empty());

  const RefreshThread thread = GetParam().thread;
  HANDLE reached = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetRefreshGateForTesting(thread, [reached, go] {
    SetEvent(reached);
    WaitForSingleObject(go, 30000);
  });
  // Whatever happens below, the gate opens and goes before the next test.
  struct OpenGate {
    RefreshThread thread;
    HANDLE go;
    ~OpenGate() {
      SetEvent(go);
      SetRefreshGateForTesting(thread, nullptr);
    }
  } open_gate{thread, go};
  IxoAuth restored;
  IxoAuth* held = &auth_;
  if (thread == RefreshThread::kStartup) {
    held = &restored;
    restored.Init(dir_.path(), owner_, WM_APP + 3);
    ASSERT_TRUE(restored.signed_in());
  } else {
    auth_.InvalidateAccessToken();
    EXPECT_EQ(auth_.AccessTokenNoWait(), "") << "no token yet: the background refreshes";
  }
  ASSERT_EQ(WaitForSingleObject(reached, 15000), WAIT_OBJECT_0) << "no " << GetParam().name;
  // Another caller refreshes while the held one has not started.
  const std::string renewed = held->tokens().AccessToken();
  AddSecret(renewed);
  ASSERT_FALSE(renewed.empty());
  ASSERT_NE(renewed, first);
  const std::string rotated = StoredRefreshToken();
  ASSERT_FALSE(rotated.empty());
  SetEvent(go);
  EXPECT_TRUE(PumpUntil([&] { return !held->HasWorkersForTesting(); }, 15000));
  const std::string now = held->AccessTokenNoWait();
  AddSecret(now);
  EXPECT_FALSE(now.empty());
  EXPECT_NE(now, renewed) << "the " << GetParam().name << " kept the other caller's token";
  EXPECT_NE(StoredRefreshToken(), rotated) << "no second refresh";
}

INSTANTIATE_TEST_SUITE_P(
    SignInFlow, HeldRefreshTest,
    testing::Values(HeldRefreshCase{"start-up refresh", RefreshThread::kStartup},
                    HeldRefreshCase{"background refresh", RefreshThread::kBackground}),
    [](const testing::TestParamInfo<HeldRefreshCase>& info) {
      return info.param.thread == RefreshThread::kStartup ? std::string("StartUp")
                                                          : std::string("Background");
    });

// Wine's WinHTTP pools idle connections for the whole process for up to 35 s
// and does not resend a request on a pooled connection the server has just
// closed; a provider that closes idle connections sooner fails a login now
// and then on a loaded machine.
TEST_F(SignInFlowTest, TheProviderKeepsIdleConnectionsLongerThanTheClientPoolsThem) {
  const std::string keep_alive = ixo_account_test::ProviderKeepAlive();
  ASSERT_EQ(keep_alive.rfind("timeout=", 0), 0u) << keep_alive;
  EXPECT_GT(atoi(keep_alive.c_str() + 8), 35) << keep_alive;
}

}  // namespace
}  // namespace ixo_client
