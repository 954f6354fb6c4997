/*
 * Gives the account verb tests an identity provider and a sync server to talk to, and the steps to
 * sign in against them. A global test environment starts both servers once per run through /bin/sh
 * and stops them at the end. ServePeers() then writes the servers' addresses into a test's
 * directory, and the sign-in helpers drive a running coordinator through the login page, the
 * redirect and the wait for its sync key service. The server directory, read from the environment,
 * ties the parts together.
 */
#include "ixo_verbs_account_peers.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "control_dispatch/ixo_control_dispatch_fixture.h"
#include "control_peers/ixo_control_peers_test_util.h"
#include "ixo_identity.h"
#include "ixo_json_reader.h"
#include "ixo_json_writer.h"
#include "ixo_preferences.h"
#include "ixo_text_conversion.h"
#include "server/ixo_test_server_client.h"

// The account area's provider support and the sync area's server handle, as
// those areas build them.
#include "account/ixo_account_test_support.cc"
// Has to stand before the include below, whose source is compiled as part of this one. The
// directory in use is set at run time by PeersEnvironment::SetUp().
#define IXO_SYNC_SERVER_DIR_DEFAULT ""
#include "sync/ixo_sync_test_server.cc"

namespace ixo_verbs_account_test {
namespace {

// Cuts at the last forward slash: "/a/b/c" gives "/a/b". A path without one comes back whole,
// because substr() then gets npos as its length.
std::string Dirname(const std::string& path) { return path.substr(0, path.rfind('/')); }

// tests/ of the source tree and the set-up's package cache, from the paths
// the agent peers' area is built with.
std::string TestsDir() { return Dirname(Dirname(Dirname(IXO_PEERS_SCRIPT))); }
std::string CacheDir() { return Dirname(Dirname(IXO_CONTROL_CLIENTS)); }

std::string ServerDirUnix() {
  const char* dir = std::getenv("IXO_TEST_SERVER_DIR");
  return dir ? dir : "";
}

// `command` under /bin/sh; true when it ended within the limit with status 0.
bool RunShell(const std::string& command, DWORD limit_ms = 60'000) {
  // Holds the flag and the log of this one call, so an earlier command's flag cannot be taken for
  // this one's.
  ixo_test::TempDir dir;
  const std::string flag = ixo_test::UnixPath(dir.path()) + "/done";
  const std::string log = ixo_test::UnixPath(dir.path()) + "/log";
  // The command sits between double quotes and must not contain any itself. The flag file is made
  // only after "&&", that is, when the command ended with status 0.
  std::wstring line = ixo_client::Utf8ToWide("/bin/sh -c \"" + command + " > " + log +
                                             " 2>&1 && : > " + flag + "\"");
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into the command line, so it needs the string's own writable buffer.
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    ADD_FAILURE() << "no shell: " << GetLastError();
    return false;
  }
  const std::wstring flag_path = dir.path() + L"\\done";
  // Success is seen by the flag, not by the process ending. A command that fails makes no flag, so
  // its failure is reported after the whole limit has passed.
  const bool done = ixo_test::PumpUntil([&] { return ixo_test::FileExists(flag_path); }, limit_ms);
  if (!done) ADD_FAILURE() << command << "\n" << ixo_test::ReadFileBytes(dir.path() + L"\\log");
  return done;
}

// The shell expands $(head -n1 ...) when the command runs, so the modules' path is read at that
// moment. JWT access tokens can be checked against the provider's published keys, which is how
// ServePeers() sets up the sync server.
std::string OidcCommand(const char* verb) {
  return std::string(IXO_NODE) + " " + TestsDir() + "/account/oidc/ixo_oidc_provider.mjs " +
         verb + " --dir " + ServerDirUnix() + " --modules $(head -n1 " + CacheDir() +
         "/oidc-provider.path) --jwt-access-tokens";
}

std::string SyncCommand(const char* verb) {
  return std::string(IXO_NODE) + " " + TestsDir() + "/sync/server/ixo_sync_server.mjs $(head -n1 " +
         CacheDir() + "/sync-clients.path) " + verb + " --dir " + ServerDirUnix() + "/sync-server";
}

// The provider and the sync server for the whole run, after the web server
// that ctest started (its certificate is the provider's).
class PeersEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    // With an empty directory the commands below would work on "/sync-server" at the root of the
    // file system.
    ASSERT_FALSE(ServerDirUnix().empty()) << "the area's web server is not running";
    // Set for this process before a test first asks for the sync server.
    _putenv_s("IXO_SYNC_SERVER_DIR", (ServerDirUnix() + "/sync-server").c_str());
    // The first-run window's pictures, read from resources\ beside the program.
    ASSERT_TRUE(RunShell("mkdir -p " + ixo_test::UnixPath(ixo_test::ExeDir()) + "/resources && cp -r " +
                         Dirname(TestsDir()) + "/resources/onboarding " +
                         ixo_test::UnixPath(ixo_test::ExeDir()) + "/resources/"));
    ASSERT_TRUE(RunShell(OidcCommand("start")));
    ASSERT_TRUE(RunShell("mkdir -p " + ServerDirUnix() + "/sync-server && " + SyncCommand("start")));
  }
  void TearDown() override {
    // Stopped in the reverse order of starting. RunShell() records a failure itself, so the
    // results are not looked at.
    RunShell(SyncCommand("stop"));
    RunShell(OidcCommand("stop"));
  }
};

// Registered while static objects are initialised, before the tests run. GoogleTest takes
// ownership and deletes the environment; the variable exists only to make the call happen.
[[maybe_unused]] testing::Environment* const g_peers =
    testing::AddGlobalTestEnvironment(new PeersEnvironment());

// Quotes and escapes the text: a PEM certificate has line breaks, which may not stand raw inside a
// JSON string.
std::string JsonText(const std::string& text) {
  std::string out;
  ixo_client::WriteJson(base::Value(text), &out);
  return out;
}

}  // namespace

bool ServePeers(const std::wstring& dir, bool fresh_sync) {
  // The id and the email are built from kLogin, the name used at the login page, so the profile
  // and the signed-in user agree.
  const std::string profile = std::string("{\"code\":0,\"data\":{\"id\":7,\"auth0_id\":\"") + kLogin +
                              "\",\"name\":\"Hana Profile\",\"email\":\"" + kLogin +
                              "@example.test\",\"picture\":\"\",\"created_at\":\"2024-05-01T12:00:00\"}}";
  if (!ixo_account_test::ServeAccount(dir, profile)) {
    ADD_FAILURE() << "the identity provider is not running";
    return false;
  }
  ixo_sync_test::SyncTestServer& sync = ixo_sync_test::SyncTestServer::Get();
  if (!sync.ok() || !sync.TrustTestCa()) return false;
  // Without a reset, what an earlier test left on the sync server is still there.
  if (fresh_sync) sync.Reset();
  // The sync server takes the provider's own access tokens, as the real
  // service does with its identity service.
  const std::string ca = ixo_test::ReadFileBytes(
      ixo_client::Utf8ToWide("Z:" + ServerDirUnix()) + L"\\test-ca.pem");
  if (ca.empty()) return false;
  // Tells the sync server where the provider's signing keys are, and which certificate authority
  // to trust when fetching them.
  sync.Control("POST", "/control/token-issuer",
               "{\"jwks\":\"https://127.0.0.1:" + std::to_string(ixo_account_test::ProviderPort()) +
                   "/jwks\",\"ca\":" + JsonText(ca) + "}");
  const std::string tls = sync.TlsBaseUrl();
  ixo_test::TestServer& web = ixo_test::TestServer::Get();
  const std::string services =
      "{\"identityHost\":\"127.0.0.1:" + std::to_string(ixo_account_test::ProviderPort()) +
      "\",\"accountHost\":\"127.0.0.1:" +
      std::to_string(web.port(ixo_test::TestServer::Listener::kHttps)) + "\",\"syncHost\":\"" +
      tls.substr(tls.find("//") + 2) + "\"}";
  ixo_test::WriteFileBytes(dir + L"\\ixo_services.json", services);
  ixo_account_test::UseProvider();
  return true;
}

// Runs a verb in-process and reshapes its reply: {"ok":true,"signingIn":true} becomes
// {"ok":true,"result":{"signingIn":true}}, and a failure puts the rest under "error". A reply that
// is not a JSON object fails the test and gives an empty dictionary.
base::DictValue Verb(ixo_client::IxoCoordinator& coordinator, const std::string& verb,
                    const std::string& payload) {
  const std::string reply = coordinator.services().control_dispatcher().RunVerbText(verb, payload, 0, 0);
  std::optional<base::DictValue> dict = ixo_client::ParseJsonDict(reply, 0, 200);
  EXPECT_TRUE(dict) << verb << " answered " << reply;
  if (!dict) return base::DictValue();
  // The in-process reply carries the data beside "ok", or the error's
  // name (a finer reason where there is one) and its sentence.
  base::DictValue out;
  const bool ok = dict->FindBool("ok").value_or(false);
  out.Set("ok", ok);
  // Removed before the rest is moved, so that "result" and "error" hold the data alone.
  dict->Remove("ok");
  if (ok) {
    out.Set("result", std::move(*dict));
  } else {
    out.Set("error", std::move(*dict));
  }
  return out;
}

std::string Text(const base::DictValue& dict) {
  return ixo_client::WriteJsonToString(dict, ixo_client::kJsonDepthLimit).value_or("?");
}

bool CompleteSignInAtProvider(ixo_client::BuiltInCoordinator& built) {
  ixo_client::IxoCoordinator& coordinator = built.coordinator();
  // The closing slash ends the port number, so a page on port 8443 does not match a provider on
  // port 844.
  const std::string origin =
      "https://127.0.0.1:" + std::to_string(ixo_account_test::ProviderPort()) + "/";
  std::string authorize;
  ixo_account_test::PumpUntil(
      [&] {
        // An id of 0 or less means the login browser is not open yet, and the poll goes on.
        const ixo_framework::WindowId login = coordinator.account().login_browser_window();
        const auto* model = login > 0 ? built.engine().FindWindow(login) : nullptr;
        if (!model) return false;
        for (const auto& tab : model->tabs) {
          if (tab.url.rfind(origin, 0) == 0) authorize = tab.url;
        }
        return !authorize.empty();
      },
      10000);
  EXPECT_FALSE(authorize.empty()) << "no sign-in page opened in the login browser";
  if (authorize.empty()) return false;
  std::string error;
  const std::string redirect = ixo_account_test::ScriptedLogin(authorize, kLogin, "secret", &error);
  EXPECT_FALSE(redirect.empty()) << error;
  if (redirect.empty()) return false;
  if (std::optional<ixo_client::ParsedUrl> parsed = ixo_client::ParseUrl(redirect)) {
    ixo_account_test::AddSecret(parsed->code);
  }
  // The login itself ran outside the browser, so its redirect is handed to the engine as if the
  // page had followed it.
  EXPECT_TRUE(built.engine().DeliverSignInCallback(redirect));
  const bool signed_in = ixo_account_test::PumpUntil(
      [&] { return coordinator.services().account().IsSignedIn(); }, 15000);
  EXPECT_TRUE(signed_in) << "the provider's redirect did not sign the account in";
  if (signed_in) ixo_account_test::AddSecret(coordinator.services().account().AccessTokenNoWait());
  return signed_in;
}

bool ServePeersSignedInBefore(const std::wstring& dir, bool fresh_sync) {
  if (!ServePeers(dir, fresh_sync)) return false;
  ixo_client::IxoPreferences preferences(nullptr);
  // Loaded first, so that saving keeps what the directory already holds. The coordinator must read
  // the directory after this function for the phase to count.
  preferences.Load(dir);
  preferences.SetLoginPhaseFor(kLogin, 6);
  return preferences.Save();
}

bool WaitForTheGate(ixo_client::IxoCoordinator& coordinator) {
  const ::testing::AssertionResult open = ixo_test::WaitForState(
      [&] { return coordinator.services().onboarding() != nullptr; }, "the sign-in gate to open");
  EXPECT_TRUE(open);
  // Posted messages are waited for only once the gate is open.
  return open && ixo_test::WaitForPostedMessages();
}

bool SignInThroughTheVerb(ixo_client::BuiltInCoordinator& built) {
  ixo_client::IxoCoordinator& coordinator = built.coordinator();
  // The sign-in starts once the gate is up, as a person sees it first: a
  // sign-in asked for before the startup's deferred opening of the gate has
  // its page replaced by the login page.
  EXPECT_TRUE(WaitForTheGate(coordinator));
  const base::DictValue started = Verb(coordinator, "agentSpace.account.signIn");
  EXPECT_NE(Text(started).find(R"("signingIn":true)"), std::string::npos) << Text(started);
  if (!CompleteSignInAtProvider(built)) return false;
  // Being signed in is not enough: the access mode and the key service may follow later, and
  // callers need both.
  const bool ready = ixo_account_test::PumpUntil(
      [&] { return coordinator.access_mode() == 2 && coordinator.sync().key_service() != nullptr; },
      15000);
  EXPECT_TRUE(ready) << "signed in, but no sync key service; access " << coordinator.access_mode()
                     << " " << Text(Verb(coordinator, "agentSpace.onboarding.status"));
  return ready;
}

// Polls the status verb until its last operation has this number and is done. The status shows
// just one operation, so wait for it before starting another: a later one would replace it and the
// wait would time out.
std::optional<base::DictValue> WaitForKeyOp(ixo_client::IxoCoordinator& coordinator, int seq,
                                            int timeout_ms) {
  std::optional<base::DictValue> record;
  ixo_account_test::PumpUntil(
      [&] {
        const base::DictValue status = Verb(coordinator, "agentSpace.sync.status");
        const base::DictValue* last = status.FindDictByDottedPath("result.lastOp");
        if (!last || last->FindInt("seq") != seq) return false;
        const base::Value* done = last->Find("done");
        if (!done || done->GetIfBool() != true) return false;
        // The record points into the status reply, which is gone when this lambda returns, so a
        // copy is kept.
        record = last->Clone();
        return true;
      },
      timeout_ms);
  EXPECT_TRUE(record) << "key operation " << seq << " did not finish: "
                      << Text(Verb(coordinator, "agentSpace.sync.status"));
  return record;
}

void Screenshot(HWND window, const std::wstring& name) {
  // A failed ASSERT_ leaves this function only; the calling test goes on without a picture.
  ASSERT_TRUE(ixo_test::WaitForPainted(window));
  RECT area{};
  GetWindowRect(window, &area);
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr, ixo_test::ExeDir() + L"\\" + name));
}

}  // namespace ixo_verbs_account_test
