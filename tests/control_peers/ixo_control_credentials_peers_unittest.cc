// An agent on the Linux side asks for credentials through the relay while the
// coordinator runs with its own neighbours over the stand-in engine and its
// real Chromium: the bridge beside this program is the tests' stand-in with a
// vault of test items. Input a program makes does not approve the prompt; a
// real click does, and the secret is typed into a login page of the tests'
// web server without reaching the agent, the log or the telemetry.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "common/ixo_state_waits.h"
#include "common/ixo_screen_capture.h"
#include "control_peers/ixo_control_peers_test_util.h"
#include "coordinator/ixo_built_in_coordinator.h"
#include "ixo_control_server.h"
#include "ixo_control_server_holder.h"
#include "ixo_encoding.h"
#include "ixo_json_reader.h"
#include "ixo_json_writer.h"
#include "ixo_prompt.h"
#include "ixo_prompt_variants.h"
#include "ixo_shell_window.h"
#include "ixo_stand_in_chromium.h"
#include "ixo_store.h"
#include "ixo_themed_menu.h"
#include "server/ixo_test_server_client.h"

namespace ixo_client {
namespace {

constexpr char kSecret[] = "Tr0ub4dor&3-only-in-the-vault";

std::string Text(const base::DictValue& dict) {
  return WriteJsonToString(dict, kJsonDepthLimit).value_or("?");
}

// Steps run one by one from a timer inside the prompt's own loop.
struct PromptScript {
  std::vector<std::function<void(IxoPrompt*)>> steps;
  // Steps of the prompts to come, one list each, taken up as each opens.
  std::vector<std::vector<std::function<void(IxoPrompt*)>>> queued;
  size_t next = 0;
  // Ticks since the last step ran while the prompt stayed open.
  int idle_ticks = 0;
  bool failed_before = false;
  bool busy = false;
  UINT_PTR timer = 0;
  IxoPrompt* prompt = nullptr;
  std::vector<std::wstring> titles;
  std::vector<std::wstring> messages;
};
PromptScript* g_script = nullptr;

// A script that failed, or ran out while its prompt stays open, cancels the
// prompt so the test reports at once instead of waiting for the area's limit.
void EndScript(PromptScript* script, UINT_PTR id) {
  KillTimer(nullptr, id);
  script->timer = 0;
  if (!script->prompt->done()) SendMessageW(script->prompt->button(1), BM_CLICK, 0, 0);
}

void CALLBACK RunScriptStep(HWND, UINT, UINT_PTR id, DWORD) {
  PromptScript* script = g_script;
  // A step that pumps messages must not run the next one inside it.
  if (!script || !script->prompt || script->busy) return;
  if (!script->failed_before && ::testing::Test::HasFailure()) {
    ADD_FAILURE() << "a scripted step failed; the prompt is cancelled";
    EndScript(script, id);
    return;
  }
  if (script->next >= script->steps.size()) {
    if (script->prompt->done()) {
      KillTimer(nullptr, id);
      script->timer = 0;
    } else if (++script->idle_ticks > 200) {
      ADD_FAILURE() << "the prompt stayed open after its script";
      EndScript(script, id);
    }
    return;
  }
  // A prompt still flying in or fading up is not yet where X delivers a
  // real click (at alpha 0 the click falls through to the scrim).
  if (IsRevealing(script->prompt->Hwnd())) return;
  auto step = script->steps[script->next++];
  script->busy = true;
  step(script->prompt);
  script->busy = false;
}

void ObservePrompt(IxoPrompt* prompt, void* context) {
  auto* script = static_cast<PromptScript*>(context);
  script->prompt = prompt;
  script->titles.push_back(prompt->spec().title);
  script->messages.push_back(prompt->spec().message);
  if (!script->queued.empty()) {
    script->steps = script->queued.front();
    script->queued.erase(script->queued.begin());
    script->next = 0;
  }
  script->idle_ticks = 0;
  script->failed_before = ::testing::Test::HasFailure();
  if (script->timer) KillTimer(nullptr, script->timer);
  script->timer = SetTimer(nullptr, 0, 150, RunScriptStep);
}

RECT ListRow(IxoPrompt* p, int row) {
  RECT r{};
  SendMessageW(p->body_control(), LB_GETITEMRECT, row, reinterpret_cast<LPARAM>(&r));
  MapWindowPoints(p->body_control(), nullptr, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

RECT WindowRectOf(HWND hwnd) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  return r;
}

// Clicks only once Wine's cursor is in the target as it is laid out then: a
// click sent with the move can land where X still has the prompt elsewhere.
bool RealClickAt(const std::function<RECT()>& where) {
  const RECT r = where();
  const POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  wchar_t arguments[64];
  swprintf(arguments, 64, L"mousemove %ld %ld", centre.x, centre.y);
  if (!ixo_test::RunXdotool(arguments)) return false;
  const bool there = ixo_test::PumpMessagesUntil(
      [&] {
        POINT cursor{};
        const RECT now = where();
        return GetCursorPos(&cursor) && cursor.x == centre.x && cursor.y == centre.y &&
               PtInRect(&now, cursor);
      },
      5000);
  if (!there) return false;
  return ixo_test::RunXdotool(L"click 1");
}
bool RealClickRow(IxoPrompt* p, int row) {
  return RealClickAt([p, row] { return ListRow(p, row); });
}
bool RealClickButton(IxoPrompt* p, int button) {
  return RealClickAt([p, button] { return WindowRectOf(p->button(button)); });
}

void InjectedClickAt(const RECT& r) {
  SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  INPUT in[2] = {};
  in[0].type = in[1].type = INPUT_MOUSE;
  in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(2, in, sizeof(INPUT));
}

class IxoControlCredentialsPeersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    address_ = BuiltInCoordinator::ChromiumAddress();
    ASSERT_FALSE(address_.empty()) << "the area's Chromium is not running";
    ASSERT_TRUE(ixo_test::FileExists(ixo_test::ExeDir() + L"\\IxoBitwardenHelper.exe"));
    server_ = &ixo_test::TestServer::Get();
    ASSERT_TRUE(server_->ok());
    server_->SetRoute(
        "/login", "header=" + ixo_test::QueryEscape("Content-Type:text/html; charset=utf-8"),
        "<!doctype html><title>Sign in</title><form><input id=user autocomplete=username>"
        "<input id=pw type=password></form>");
    // The vault: one login for the tests' server, one other item.
    vault_ = dir_.Child(L"vault.json");
    ixo_test::WriteFileBytes(vault_, std::string(R"({"status": "unlocked", "items": [
      {"id": "v-1", "type": "login", "name": "Test Server", "domain": "127.0.0.1",
       "username": "ada", "password": ")") + kSecret + R"("},
      {"id": "v-2", "type": "login", "name": "Example Mail", "domain": "mail.example.test",
       "username": "bob", "password": "other-secret-value"}]})");
    env_.Set(L"IXO_PASSWORD_BRIDGE_VAULT", vault_);
    SetPromptObserverForTesting(ObservePrompt, &script_);
    g_script = &script_;
  }
  void TearDown() override {
    SetPromptObserverForTesting(nullptr, nullptr);
    g_script = nullptr;
  }

  // The coordinator on the area's Chromium showing the login page in a user
  // window the agent has worked in; the page's DevTools target and tab.
  void StartOnLoginPage() {
    options_.chromium_address = address_;
    built_ = std::make_unique<BuiltInCoordinator>(options_);
    ASSERT_TRUE(built_->started());
    IxoCoordinator& coordinator = built_->coordinator();
    coordinator.preferences().SetCdpAgentAccessEnabled(true);
    coordinator.preferences().SetAgentUserSpaceOperationsEnabled(true);
    ixo_engine::IxoStandInFramework& engine = built_->engine();
    const ixo_framework::WindowId window = engine.OpenWindowForTesting(
        ixo_framework::kUser, "Default", "Sign in", server_->HttpUrl("/login"));
    ASSERT_TRUE(ixo_test::PumpMessagesUntil(
        [&] { return coordinator.shell_table().FindByKey(window) != nullptr; }, 10000));
    shell_ = dynamic_cast<IxoShellWindow*>(coordinator.shell_table().FindByKey(window));
    ASSERT_NE(shell_, nullptr);
    SetWindowPos(shell_->window_handle(), HWND_TOP, 20, 20, 1100, 700, SWP_SHOWWINDOW);
    ASSERT_TRUE(ixo_test::PumpMessagesUntil([&] { return FindLoginTarget(); }, 15000));
    IxoControlServer& server =
        static_cast<IxoControlServerHolder&>(coordinator.services().control_server()).server();
    relay_ = std::make_unique<ixo_test::ControlRelay>(server.pipe_name());
    token_ = server.token_for_testing();
    std::optional<base::DictValue> tabs =
        Call("agentSpace.spaces.listTabs", R"({"spaceId":")" + shell_->CurrentSpaceId() + R"("})");
    ASSERT_TRUE(tabs);
    ASSERT_EQ(tabs->FindDict("reply")->FindBool("ok"), true) << Text(*tabs);
  }
  bool FindLoginTarget() {
    class Sink final : public ixo_framework::DevToolsHttpSink {
     public:
      void Append(const char* data, size_t length) override { body.append(data, length); }
      std::string body;
    } sink;
    if (!built_->engine().DevToolsHttpGet("/json/list", &sink)) return false;
    std::optional<base::Value> list = ParseJson(sink.body, 0, 200);
    if (!list || !list->GetIfList()) return false;
    for (const base::Value& entry : *list->GetIfList()) {
      const std::string* id = entry.GetDict().FindString("id");
      const std::string* url = entry.GetDict().FindString("url");
      if (id && url && url->find("/login") != std::string::npos) {
        target_ = *id;
        tab_ = built_->engine().TabIdForTarget(id->c_str());
      }
    }
    return tab_ > 0;
  }
  std::optional<base::DictValue> Call(const std::string& type, const std::string& payload) {
    return ixo_test::RunPeers("verb --port " + std::to_string(relay_->port()) + " --token " +
                              token_ + " --type " + type + " --payload " + Base64Encode(payload));
  }
  std::string PageValue(const char* element) {
    std::string value;
    bool read = false;
    built_->engine().chromium()->Evaluate(
        tab_, std::string("document.getElementById('") + element + "').value",
        [&](bool ok, const std::string& v) {
          read = ok;
          value = v;
        });
    if (!ixo_test::PumpMessagesUntil([&] { return read; }, 5000)) return "(unread)";
    return value;
  }

  ixo_engine::IxoStandInFramework::Options options_;
  std::unique_ptr<BuiltInCoordinator> built_;
  IxoShellWindow* shell_ = nullptr;
  std::unique_ptr<ixo_test::ControlRelay> relay_;
  std::string token_;
  std::string target_;
  ixo_framework::TabId tab_ = 0;
  std::string address_;
  ixo_test::TestServer* server_ = nullptr;
  ixo_test::TempDir dir_;
  ixo_test::ScopedEnv env_;
  std::wstring vault_;
  PromptScript script_;
};

TEST_F(IxoControlCredentialsPeersTest, OnlyARealClickApprovesAndTheSecretGoesOnlyIntoThePage) {
  ScopedLogCapture log;
  ASSERT_NO_FATAL_FAILURE(StartOnLoginPage());
  IxoCoordinator& coordinator = built_->coordinator();
  const auto call = [this](const std::string& type, const std::string& payload) {
    return Call(type, payload);
  };
  std::optional<base::DictValue> status = call("credentials.status", "{}");
  ASSERT_TRUE(status);
  EXPECT_EQ(Text(*status->FindDict("reply")), R"({"id":1,"ok":true,"result":{"ready":true,"status":"ready"}})");

  // 1. A reveal approved only by injected and sent input: the prompt stays
  //    open through every attempt and its Cancel refuses.
  bool stayed_open = true;
  script_.steps = {
      [](IxoPrompt* p) { InjectedClickAt(ListRow(p, 0)); },
      [](IxoPrompt* p) {
        SendMessageW(p->body_control(), LB_SETCURSEL, 0, 0);
        InjectedClickAt(WindowRectOf(p->button(0)));
      },
      [](IxoPrompt* p) { SendMessageW(p->button(0), BM_CLICK, 0, 0); },
      [&stayed_open](IxoPrompt* p) { stayed_open = stayed_open && !p->done(); },
      [](IxoPrompt* p) { PostMessageW(p->Hwnd(), WM_COMMAND, IDOK, 0); },
      [&stayed_open](IxoPrompt* p) { stayed_open = stayed_open && !p->done(); },
      [](IxoPrompt* p) { SendMessageW(p->button(1), BM_CLICK, 0, 0); },
  };
  std::optional<base::DictValue> refused =
      call("credentials.get", R"({"domain":"mail.example.test","purpose":"check mail"})");
  ASSERT_TRUE(refused);
  SCOPED_TRACE(Text(*refused));
  EXPECT_TRUE(stayed_open);
  ASSERT_EQ(script_.titles.size(), 1u);
  EXPECT_EQ(script_.titles[0], L"Credential request");
  EXPECT_NE(script_.messages[0].find(L"Example Mail  (bob)"), std::wstring::npos);
  EXPECT_EQ(Text(*refused->FindDictByDottedPath("reply.error")),
            R"({"code":"user_denied"})");
  EXPECT_EQ(Text(*refused).find("other-secret-value"), std::string::npos);

  // 2. A fill (in the page of the Space the agent worked in) approved by real
  //    clicks on "Allow for 10 minutes" and "Continue".
  script_.prompt = nullptr;
  script_.next = 0;
  const std::wstring shot = ixo_test::ExeDir() + L"\\credential_prompt.png";
  script_.steps = {
      // The prompt settles before the first click.
      [](IxoPrompt*) {}, [](IxoPrompt*) {}, [](IxoPrompt*) {}, [](IxoPrompt*) {},
      [](IxoPrompt* p) { ASSERT_TRUE(RealClickRow(p, 1)); },
      [](IxoPrompt*) {},
      [](IxoPrompt*) {},
      [&shot](IxoPrompt* p) {
        EXPECT_EQ(SendMessageW(p->body_control(), LB_GETCURSEL, 0, 0), 1);
        RedrawWindow(p->Hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        ASSERT_TRUE(ixo_test::WaitForPainted(p->Hwnd()));
        EXPECT_TRUE(ixo_test::SaveScreenAreaPng(WindowRectOf(p->Hwnd()), nullptr, shot));
      },
      // Past the double-click time, so the next click is a click of its own.
      [](IxoPrompt*) {}, [](IxoPrompt*) {}, [](IxoPrompt*) {}, [](IxoPrompt*) {},
      [](IxoPrompt* p) { ASSERT_TRUE(RealClickButton(p, 0)); },
  };
  const std::string fill =
      R"({"query":{"domain":"127.0.0.1"},"token":"pw","targetId":")" + target_ + R"("})";
  std::optional<base::DictValue> filled = call("credentials.autofill", fill);
  ASSERT_TRUE(filled);
  SCOPED_TRACE(Text(*filled));
  ASSERT_EQ(script_.titles.size(), 2u);
  EXPECT_NE(script_.messages[1].find(L"Test Server  \u2192 password on 127.0.0.1"),
            std::wstring::npos);
  EXPECT_EQ(Text(*filled->FindDict("reply")),
            R"({"id":1,"ok":true,"result":{"field":"password","filled":true,"matches":1}})");

  // The page's own field holds the secret now.
  EXPECT_EQ(PageValue("pw"), std::string("\"") + kSecret + "\"");

  // 3. Within ten minutes the same fill needs no prompt.
  std::optional<base::DictValue> again = call("credentials.autofill", fill);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->FindDict("reply")->FindBool("ok"), true) << Text(*again);
  EXPECT_EQ(script_.titles.size(), 2u);

  // 4. Switching developer mode off drops the grant and agent control with
  //    it: once the user lets agents in again, the next fill is asked for
  //    again, and Cancel refuses it.
  coordinator.preferences().SetDeveloperModeEnabled(true);
  coordinator.preferences().SetDeveloperModeEnabled(false);
  EXPECT_FALSE(coordinator.preferences().data().cdp_agent_access_enabled);
  coordinator.preferences().SetCdpAgentAccessEnabled(true);
  std::optional<base::DictValue> works_again =
      call("agentSpace.spaces.listTabs", R"({"spaceId":")" + shell_->CurrentSpaceId() + R"("})");
  ASSERT_TRUE(works_again);
  ASSERT_EQ(works_again->FindDict("reply")->FindBool("ok"), true) << Text(*works_again);
  script_.prompt = nullptr;
  script_.next = 0;
  script_.steps = {[](IxoPrompt* p) { SendMessageW(p->button(1), BM_CLICK, 0, 0); }};
  std::optional<base::DictValue> asked_again = call("credentials.autofill", fill);
  ASSERT_TRUE(asked_again);
  EXPECT_EQ(script_.titles.size(), 3u);
  EXPECT_EQ(Text(*asked_again->FindDictByDottedPath("reply.error")), R"({"code":"user_denied"})");

  // Every decision is in the audit, and the secret is nowhere it must not be.
  const std::vector<std::string>& audit = *coordinator.account().consent().CredentialAuditLines();
  ASSERT_GE(audit.size(), 4u);
  // Grant keys name the item and its id, what it covers and the agent.
  const auto line_is = [](const std::string& line, const std::string& key, const std::string& end) {
    return line.find(key) != std::string::npos && line.size() > end.size() &&
           line.compare(line.size() - end.size(), end.size(), end) == 0;
  };
  const std::string fill_key = "\tfill\tTest Server [v-1]|127.0.0.1|password|";
  EXPECT_TRUE(line_is(audit[0], fill_key, "\tdenied")) << audit[0];
  EXPECT_TRUE(line_is(audit[1], fill_key, "\tallowed (10-minute grant)")) << audit[1];
  EXPECT_TRUE(line_is(audit[2], fill_key, "\tallowed (10 minutes)")) << audit[2];
  EXPECT_TRUE(line_is(audit[3], "\treveal\tExample Mail [v-2]|domain,password,uri,username|",
                      "\tdenied"))
      << audit[3];
  const std::string logged = log.Text();
  EXPECT_NE(logged.find("[IxoCredentials] 1 credential grant(s) revoked"), std::string::npos);
  EXPECT_NE(logged.find("[IxoVault] helper ready"), std::string::npos);
  EXPECT_EQ(logged.find(kSecret), std::string::npos);
  EXPECT_EQ(logged.find("other-secret-value"), std::string::npos);
  for (const std::string& line : audit) EXPECT_EQ(line.find(kSecret), std::string::npos);

  // Each decision went to telemetry as the verbs report it.
  std::vector<std::string> decisions;
  for (const std::string& event : TrackedEventLines(coordinator.recent_events())) {
    EXPECT_EQ(event.find(kSecret), std::string::npos) << event;
    if (event.rfind("agent/agent_credential_access_", 0) != 0) continue;
    const size_t space = event.find(' ');
    std::optional<base::DictValue> props = ParseJsonDict(event.substr(space + 1), 0, 200);
    ASSERT_TRUE(props) << event;
    ASSERT_TRUE(props->FindString("agent_name")) << event;
    props->Remove("agent_name");
    decisions.push_back(event.substr(0, space) + " " + Text(*props));
  }
  EXPECT_EQ(decisions,
            (std::vector<std::string>{
                R"(agent/agent_credential_access_requested {"approved":false,"kind":"reveal","prompted":true})",
                R"(agent/agent_credential_access_requested {"approved":true,"kind":"fill","prompted":true})",
                R"(agent/agent_credential_access_approved {"approval_type":"ten_minutes","kind":"fill"})",
                R"(agent/agent_credential_access_requested {"approved":true,"kind":"fill","prompted":false})",
                R"(agent/agent_credential_access_approved {"approval_type":"existing_grant","kind":"fill"})",
                R"(agent/agent_credential_access_requested {"approved":false,"kind":"fill","prompted":true})"}));

  // The deferred save seals the audit into the consent store: the next start
  // reads the same lines back, and the file shows none of them in the clear.
  const std::wstring dir = built_->user_data();
  IxoCredentialAudit stored;
  EXPECT_TRUE(ixo_test::PumpMessagesUntil(
      [&] {
        if (!ixo_test::FileExists(dir + L"\\IxoConsent.json")) return false;
        IxoConsentStore store;
        store.SetPath(dir);
        stored.clear();
        return store.Load(stored) == JsonFileLoadResult::kLoaded && stored == audit;
      },
      10000))
      << "the audit never reached the consent store";
  const std::string sealed = ixo_test::ReadFileBytes(dir + L"\\IxoConsent.json");
  EXPECT_NE(sealed.find("\"sealed\":\"dpapi+hmac-sha256\""), std::string::npos) << sealed;
  for (const char* clear : {"Test Server", "Example Mail", "denied", kSecret}) {
    EXPECT_EQ(sealed.find(clear), std::string::npos) << clear;
  }
  EXPECT_TRUE(ixo_test::FileExists(dir + L"\\IxoConsent.key"));
}

// A ten-minute grant covers the fields the prompt showed: the same reveal
// needs no prompt, a reveal of another field of the same item is asked again.
TEST_F(IxoControlCredentialsPeersTest, AGrantCoversOnlyTheFieldsThePromptShowed) {
  ASSERT_NO_FATAL_FAILURE(StartOnLoginPage());
  script_.steps = {
      [](IxoPrompt*) {}, [](IxoPrompt*) {}, [](IxoPrompt*) {}, [](IxoPrompt*) {},
      [](IxoPrompt* p) { ASSERT_TRUE(RealClickRow(p, 1)); },
      [](IxoPrompt*) {}, [](IxoPrompt*) {}, [](IxoPrompt*) {}, [](IxoPrompt*) {},
      [](IxoPrompt*) {}, [](IxoPrompt*) {},
      [](IxoPrompt* p) { ASSERT_TRUE(RealClickButton(p, 0)); },
  };
  const std::string user_only = R"({"domain":"mail.example.test","fields":["username"]})";
  std::optional<base::DictValue> user = Call("credentials.get", user_only);
  ASSERT_TRUE(user);
  ASSERT_EQ(script_.titles.size(), 1u);
  EXPECT_EQ(user->FindDict("reply")->FindBool("ok"), true) << Text(*user);
  EXPECT_NE(Text(*user).find("bob"), std::string::npos) << Text(*user);

  std::optional<base::DictValue> again = Call("credentials.get", user_only);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->FindDict("reply")->FindBool("ok"), true) << Text(*again);
  EXPECT_EQ(script_.titles.size(), 1u) << "the grant answers the same reveal";

  script_.prompt = nullptr;
  script_.next = 0;
  script_.steps = {[](IxoPrompt* p) { SendMessageW(p->button(1), BM_CLICK, 0, 0); }};
  std::optional<base::DictValue> password =
      Call("credentials.get", R"({"domain":"mail.example.test","fields":["password"]})");
  ASSERT_TRUE(password);
  EXPECT_EQ(script_.titles.size(), 2u) << "another field is asked for again";
  const base::DictValue* error = password->FindDictByDottedPath("reply.error");
  ASSERT_NE(error, nullptr) << Text(*password);
  EXPECT_EQ(Text(*error), R"({"code":"user_denied"})");
  EXPECT_EQ(Text(*password).find("other-secret-value"), std::string::npos);
  built_.reset();
}

// The steps of a prompt answered by real clicks on `row` and "Continue".
std::vector<std::function<void(IxoPrompt*)>> RealChoice(int row) {
  std::vector<std::function<void(IxoPrompt*)>> steps(4, [](IxoPrompt*) {});
  steps.push_back([row](IxoPrompt* p) { ASSERT_TRUE(RealClickRow(p, row)); });
  // Past the double-click time, so the next click is a click of its own.
  for (int i = 0; i < 6; ++i) steps.push_back([](IxoPrompt*) {});
  steps.push_back([](IxoPrompt* p) { ASSERT_TRUE(RealClickButton(p, 0)); });
  return steps;
}

std::vector<std::function<void(IxoPrompt*)>> Cancel() {
  return {[](IxoPrompt* p) { SendMessageW(p->button(1), BM_CLICK, 0, 0); }};
}

// Two agents, each its own process through its own relay, and two vault items
// of one name among the user's: a decision holds for the agent as the product
// knows it (its process and capability), the item's id and the fields, never
// for the names an agent gives its tasks or the name an item shares.
TEST_F(IxoControlCredentialsPeersTest, DecisionsHoldForTheAgentAndItemTheProductKnows) {
  ixo_test::WriteFileBytes(vault_, R"({"status": "unlocked", "items": [
    {"id": "v-1", "type": "login", "name": "Test Server", "domain": "127.0.0.1",
     "username": "ada", "password": "pw-server"},
    {"id": "m-1", "type": "login", "name": "Mail", "domain": "mail.one.test",
     "username": "ann", "password": "pw-mail-one"},
    {"id": "m-2", "type": "login", "name": "Mail", "domain": "mail.two.test",
     "username": "ann", "password": "pw-mail-two"}]})");
  ASSERT_NO_FATAL_FAILURE(StartOnLoginPage());
  IxoControlServer& server = static_cast<IxoControlServerHolder&>(
                                 built_->coordinator().services().control_server())
                                 .server();
  ixo_test::ControlRelay other_relay(server.pipe_name());
  const auto get = [](const char* id, const char* fields) {
    return std::string(R"({"type":"credentials.get","payload":{"query":{"id":")") + id +
           R"("},"fields":)" + fields + "}}";
  };
  const auto create = [](const char* task, const char* name) {
    return std::string(R"({"type":"agentSpace.create","payload":{"taskId":")") + task +
           R"(","agentName":")" + name + R"("}})";
  };
  // Each call's outcome: the secret it got, or its error code.
  const auto outcomes = [](const std::optional<base::DictValue>& run, size_t first) {
    std::vector<std::string> seen;
    const base::ListValue* replies = run ? run->FindList("replies") : nullptr;
    if (!replies) return std::vector<std::string>{"(no run)"};
    for (size_t i = first; i < replies->size(); ++i) {
      const base::DictValue* reply = (*replies)[i].GetIfDict();
      const std::string* secret =
          reply ? reply->FindStringByDottedPath("result.credential.password") : nullptr;
      const std::string* code = reply ? reply->FindStringByDottedPath("error.code") : nullptr;
      seen.push_back(secret ? *secret : code ? *code : "(no reply)");
    }
    return seen;
  };

  struct Step {
    const char* what;
    int relay;  // 0 the first agent's, 1 the other agent's
    std::vector<std::string> calls;
    std::vector<std::vector<std::function<void(IxoPrompt*)>>> prompts;
    std::vector<std::string> outcomes;
    size_t prompts_shown;
  } steps[] = {
      {"the user allows the first agent one item's password for ten minutes",
       0, {create("alpha-1", "Alpha"), get("m-1", R"(["password"])")}, {RealChoice(1)},
       {"pw-mail-one"}, 1},
      {"the grant answers that agent's process again, on a new channel",
       0, {get("m-1", R"(["password"])")}, {Cancel()}, {"pw-mail-one"}, 0},
      {"another item of the same name is asked for, and Cancel refuses it",
       0, {create("alpha-2", "Alpha"), get("m-2", R"(["password"])")}, {Cancel()},
       {"user_denied"}, 1},
      {"another agent naming its task like the first rides no grant",
       1, {create("beta-1", "Alpha"), get("m-1", R"(["password"])")}, {Cancel()},
       {"user_denied"}, 1},
      {"asking again under another name for one more field is refused unasked",
       0, {create("gamma-1", "Gamma"), get("m-2", R"(["password","username"])")}, {Cancel()},
       {"user_denied"}, 0},
  };
  std::string capability;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    script_.prompt = nullptr;
    script_.queued = step.prompts;
    const size_t shown = script_.titles.size();
    std::string calls = "[";
    for (const std::string& call : step.calls) calls += (calls.size() > 1 ? "," : "") + call;
    calls += "]";
    const std::optional<base::DictValue> run = ixo_test::RunAgentCalls(
        step.relay == 0 ? relay_->port() : other_relay.port(), token_, calls);
    ASSERT_TRUE(run);
    SCOPED_TRACE(Text(*run));
    if (const std::string* held = run->FindString("capability")) capability = *held;
    if (step.calls.size() > 1) {
      const base::ListValue* replies = run->FindList("replies");
      ASSERT_TRUE(replies && !replies->empty());
      EXPECT_EQ((*replies)[0].GetIfDict()->FindBool("ok"), true) << "the task is created";
    }
    EXPECT_EQ(outcomes(run, step.calls.size() - 1), step.outcomes);
    EXPECT_EQ(script_.titles.size() - shown, step.prompts_shown);
    // A prompt the step did not expect has been cancelled; none is left open.
    script_.queued.clear();
  }

  // The audit names the item by its id and the agent by what the product
  // knows of it, never by a task's name.
  const std::vector<std::string>& audit = *built_->coordinator().account().consent().CredentialAuditLines();
  ASSERT_FALSE(audit.empty());
  EXPECT_NE(audit[0].find("\treveal\tMail [m-2]|password,username|"), std::string::npos)
      << audit[0];
  EXPECT_NE(audit[0].find("ixo_control_relay.exe pid "), std::string::npos) << audit[0];
  EXPECT_NE(audit[0].find("\tdenied (remembered)"), std::string::npos) << audit[0];
  for (const std::string& line : audit) {
    EXPECT_EQ(line.find("Alpha"), std::string::npos) << line;
    EXPECT_EQ(line.find("Gamma"), std::string::npos) << line;
    ASSERT_FALSE(capability.empty());
    EXPECT_EQ(line.find(capability), std::string::npos) << line;
  }
  built_.reset();
}

// What the vault's state reads as, through the verb pipeline of the
// coordinator whose bridge reports it; one-time codes never ask the bridge.
TEST_F(IxoControlCredentialsPeersTest, TheVaultsStateReadsAsTheStatusVerbSaysAndTotpIsNeverAsked) {
  const struct {
    const char* bridge_status;
    const char* answer;
  } cases[] = {
      {"unlocked", R"({"ok":true,"ready":true,"status":"ready"})"},
      {"locked", R"({"ok":true,"ready":false,"status":"locked"})"},
      {"loggedOut", R"({"ok":true,"ready":false,"status":"logged_out"})"},
      {"notConfigured", R"({"ok":true,"ready":false,"status":"logged_out"})"},
      {"notInstalled", R"({"ok":true,"ready":false,"status":"not_installed"})"},
      {"somethingElse", R"({"ok":true,"ready":false,"status":"unavailable"})"},
  };
  const std::wstring transcript = dir_.Child(L"transcript.txt");
  env_.Set(L"IXO_PASSWORD_BRIDGE_TRANSCRIPT", transcript);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bridge_status);
    ixo_test::WriteFileBytes(vault_, std::string(R"({"status": ")") + c.bridge_status + "\"}");
    BuiltInCoordinator built;
    ASSERT_TRUE(built.started());
    IxoControlDispatcherService& verbs = built.coordinator().services().control_dispatcher();
    EXPECT_EQ(verbs.RunVerbText("credentials.status", "{}", 0, 0), c.answer);
    DeleteFileW(transcript.c_str());
    EXPECT_EQ(verbs.RunVerbText("credentials.getTotp", "{}", 0, 0),
              R"({"error":"totp_not_supported","ok":false})");
    EXPECT_EQ(ixo_test::ReadIfThere(transcript), "");
  }
  // Without a bridge that answers the handshake: not installed.
  env_.Set(L"IXO_PASSWORD_BRIDGE_BEHAVIOUR", L"challenge-missing");
  BuiltInCoordinator built;
  ASSERT_TRUE(built.started());
  IxoControlDispatcherService& verbs = built.coordinator().services().control_dispatcher();
  EXPECT_EQ(verbs.RunVerbText("credentials.status", "{}", 0, 0),
            R"({"ok":true,"ready":false,"status":"not_installed"})");
  EXPECT_EQ(verbs.RunVerbText("credentials.getTotp", "{}", 0, 0),
            R"({"error":"not_installed","ok":false})");
}

// The page goes to another site while the user is asked: the approval no
// longer counts, nothing is typed, and the audit says why.
TEST_F(IxoControlCredentialsPeersTest, APageThatMovesWhileTheUserIsAskedIsNotFilled) {
  ASSERT_NO_FATAL_FAILURE(StartOnLoginPage());
  std::string elsewhere = server_->HttpUrl("/login");
  elsewhere.replace(elsewhere.find("127.0.0.1"), 9, "localhost");
  std::vector<std::function<void(IxoPrompt*)>> steps = {
      [](IxoPrompt*) {}, [](IxoPrompt*) {}, [](IxoPrompt*) {}, [](IxoPrompt*) {},
      [](IxoPrompt* p) { ASSERT_TRUE(RealClickRow(p, 0)); },
      [this, elsewhere](IxoPrompt*) { built_->engine().chromium()->Navigate(tab_, elsewhere); },
  };
  for (int i = 0; i < 12; ++i) steps.push_back([](IxoPrompt*) {});
  steps.push_back([this](IxoPrompt*) {
    const ixo_engine::ChromiumPageState* state = built_->engine().chromium()->State(tab_);
    ASSERT_TRUE(state);
    EXPECT_NE(state->url.find("localhost"), std::string::npos) << state->url;
  });
  steps.push_back([](IxoPrompt* p) { ASSERT_TRUE(RealClickButton(p, 0)); });
  script_.queued = {steps};
  std::optional<base::DictValue> moved = Call(
      "credentials.autofill",
      R"({"query":{"domain":"127.0.0.1"},"token":"pw","targetId":")" + target_ + R"("})");
  ASSERT_TRUE(moved);
  SCOPED_TRACE(Text(*moved));
  ASSERT_EQ(script_.titles.size(), 1u);
  EXPECT_EQ(Text(*moved->FindDictByDottedPath("reply.error")),
            R"({"code":"origin_changed","details":{"pageHost":"localhost"}})");
  EXPECT_EQ(PageValue("pw"), "\"\"");
  const std::vector<std::string>& audit = *built_->coordinator().account().consent().CredentialAuditLines();
  ASSERT_GE(audit.size(), 2u);
  for (const auto& [line, end] : {std::pair{audit[0], std::string("\trefused (page moved after approval)")},
                                   std::pair{audit[1], std::string("\tallowed (once)")}}) {
    EXPECT_NE(line.find("\tfill\tTest Server [v-1]|127.0.0.1|password|"), std::string::npos)
        << line;
    EXPECT_EQ(line.substr(line.size() - std::min(line.size(), end.size())), end) << line;
  }
  built_.reset();
}

// Two logins of the page's site: the user picks one by a real click in the
// pick prompt, then approves it; a pick left without a choice refuses.
TEST_F(IxoControlCredentialsPeersTest, TheUserPicksOneOfSeveralLoginsBeforeItIsFilled) {
  ixo_test::WriteFileBytes(vault_, R"({"status": "unlocked", "items": [
    {"id": "w-a", "type": "login", "name": "Work A", "domain": "127.0.0.1", "username": "ann",
     "password": "pw-a"},
    {"id": "w-b", "type": "login", "name": "Work B", "domain": "127.0.0.1", "username": "ben",
     "password": "pw-b"}]})");
  ScopedLogCapture log;
  ASSERT_NO_FATAL_FAILURE(StartOnLoginPage());
  const std::string fill = R"({"query":{"domain":"127.0.0.1"},"field":"username","token":"user",)"
                           R"("targetId":")" + target_ + R"("})";
  const auto real_pick = [](int row) {
    // The prompt settles first, and every click keeps clear of the last
    // one's double-click time.
    std::vector<std::function<void(IxoPrompt*)>> steps(5, [](IxoPrompt*) {});
    steps.push_back([row](IxoPrompt* p) { ASSERT_TRUE(RealClickRow(p, row)); });
    for (int i = 0; i < 6; ++i) steps.push_back([](IxoPrompt*) {});
    steps.push_back([row](IxoPrompt* p) {
      EXPECT_EQ(SendMessageW(p->body_control(), LB_GETCURSEL, 0, 0), row);
    });
    steps.push_back([](IxoPrompt* p) { ASSERT_TRUE(RealClickButton(p, 0)); });
    return steps;
  };
  script_.queued = {real_pick(1), real_pick(0)};
  std::optional<base::DictValue> filled = Call("credentials.autofill", fill);
  ASSERT_TRUE(filled);
  SCOPED_TRACE(Text(*filled));
  ASSERT_EQ(script_.titles.size(), 2u);
  EXPECT_EQ(script_.titles[0], L"Choose a credential");
  EXPECT_EQ(script_.titles[1], L"Credential request");
  EXPECT_NE(script_.messages[1].find(L"Work B  \u2192 username on 127.0.0.1"), std::wstring::npos);
  EXPECT_EQ(Text(*filled->FindDict("reply")),
            R"({"id":1,"ok":true,"result":{"field":"username","filled":true,"matches":1}})");
  EXPECT_EQ(PageValue("user"), "\"ben\"");
  // The candidates never reach the agent.
  EXPECT_EQ(Text(*filled).find("Work A"), std::string::npos);

  // Cancel in the pick prompt: refused, and the audit says no item was chosen.
  script_.queued = {{[](IxoPrompt* p) { SendMessageW(p->button(1), BM_CLICK, 0, 0); }}};
  std::optional<base::DictValue> refused = Call("credentials.autofill", fill);
  ASSERT_TRUE(refused);
  EXPECT_EQ(Text(*refused->FindDictByDottedPath("reply.error")), R"({"code":"user_denied"})");
  EXPECT_EQ(script_.titles.size(), 3u);
  const std::vector<std::string>& audit = *built_->coordinator().account().consent().CredentialAuditLines();
  ASSERT_FALSE(audit.empty());
  EXPECT_NE(audit[0].find("\tfill\t127.0.0.1\tdenied (no item chosen)"), std::string::npos)
      << audit[0];
  EXPECT_EQ(log.Text().find("pw-b"), std::string::npos);
  built_.reset();
}

}  // namespace
}  // namespace ixo_client
