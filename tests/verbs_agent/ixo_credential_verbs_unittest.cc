// The credential verbs over the tests' stand-in password bridge, called
// in-process through the dispatcher: what each refuses and in which order
// before the user is asked, and what a reveal the user allowed by a real
// click hands over (only the asked fields that hold a value, never a
// one-time code).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "coordinator/ixo_built_in_coordinator.h"
#include "ixo_i18n.h"
#include "ixo_json_reader.h"
#include "ixo_json_writer.h"
#include "ixo_prompt.h"
#include "ixo_prompt_variants.h"
#include "ixo_shell_window.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

std::string Text(const base::DictValue& dict) {
  return WriteJsonToString(dict, kJsonDepthLimit).value_or("?");
}

base::DictValue Parse(const std::string& text) {
  std::optional<base::DictValue> dict = ParseJsonDict(text, 0, kJsonDepthLimit);
  return dict ? std::move(*dict) : base::DictValue();
}

// Each prompt that opens is answered by its own list of steps, one step per
// timer tick inside the prompt's loop.
struct PromptScript {
  std::vector<std::vector<std::function<void(IxoPrompt*)>>> queued;
  std::vector<std::function<void(IxoPrompt*)>> steps;
  size_t next = 0;
  UINT_PTR timer = 0;
  IxoPrompt* prompt = nullptr;
  std::vector<std::wstring> messages;
};
PromptScript* g_script = nullptr;

void CALLBACK RunScriptStep(HWND, UINT, UINT_PTR id, DWORD) {
  PromptScript* script = g_script;
  if (!script || !script->prompt || script->next >= script->steps.size()) {
    KillTimer(nullptr, id);
    return;
  }
  auto step = script->steps[script->next++];
  step(script->prompt);
}

void ObservePrompt(IxoPrompt* prompt, void* context) {
  auto* script = static_cast<PromptScript*>(context);
  script->prompt = prompt;
  script->messages.push_back(prompt->spec().message);
  script->steps.clear();
  if (!script->queued.empty()) {
    script->steps = script->queued.front();
    script->queued.erase(script->queued.begin());
  }
  script->next = 0;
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

bool RealClickAt(const RECT& r) {
  wchar_t arguments[96];
  swprintf(arguments, 96, L"mousemove %ld %ld click 1", (r.left + r.right) / 2,
           (r.top + r.bottom) / 2);
  return ixo_test::RunXdotool(arguments);
}

// "Allow once" and "Continue", each by a real click once the prompt settled.
std::vector<std::function<void(IxoPrompt*)>> AllowOnce(const std::wstring& shot = {}) {
  std::vector<std::function<void(IxoPrompt*)>> steps(4, [](IxoPrompt*) {});
  steps.push_back([](IxoPrompt* p) { ASSERT_TRUE(RealClickAt(ListRow(p, 0))); });
  steps.push_back([](IxoPrompt*) {});
  steps.push_back([shot](IxoPrompt* p) {
    EXPECT_EQ(SendMessageW(p->body_control(), LB_GETCURSEL, 0, 0), 0);
    if (shot.empty()) return;
    RedrawWindow(p->Hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    ixo_test::PumpMessagesFor(200);
    EXPECT_TRUE(ixo_test::SaveScreenAreaPng(WindowRectOf(p->Hwnd()), nullptr, shot));
  });
  for (int i = 0; i < 4; ++i) steps.push_back([](IxoPrompt*) {});
  steps.push_back([](IxoPrompt* p) { ASSERT_TRUE(RealClickAt(WindowRectOf(p->button(0)))); });
  return steps;
}

class IxoCredentialVerbsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ixo_test::FileExists(ixo_test::ExeDir() + L"\\IxoBitwardenHelper.exe"));
    const std::wstring vault = dir_.Child(L"vault.json");
    ixo_test::WriteFileBytes(vault, R"({"status": "unlocked", "items": [
      {"id": "v-1", "type": "login", "name": "Test Server", "domain": "server.test",
       "uri": "https://server.test/login", "username": "ada", "password": "pw-of-ada",
       "totp": "JBSWY3DPEHPK3PXP"},
      {"id": "v-2", "type": "note", "name": "Recipe", "notes": "flour and water"},
      {"id": "v-3", "type": "login", "name": "Empty Pass", "domain": "empty.test",
       "username": "eve", "password": ""}]})");
    env_.Set(L"IXO_PASSWORD_BRIDGE_VAULT", vault);
    SetPromptObserverForTesting(ObservePrompt, &script_);
    g_script = &script_;
  }
  void TearDown() override {
    SetPromptObserverForTesting(nullptr, nullptr);
    g_script = nullptr;
  }

  PromptScript script_;
  ixo_test::TempDir dir_;
  ixo_test::ScopedEnv env_;
};

struct Case {
  const char* verb;
  const char* payload;
  const char* error;
  const char* message;  // the validation sentence, "" when none
};

// Nothing is looked up, prompted or filled for a call its checks refuse, and
// each refusal comes in the handler's order.
TEST_F(IxoCredentialVerbsTest, RefusalsComeInTheirOrderBeforeAnyPrompt) {
  BuiltInCoordinator built;
  ASSERT_TRUE(built.started());
  IxoControlDispatcherService& verbs = built.coordinator().services().control_dispatcher();
  const Case cases[] = {
      // A fill mode is refused before the query is looked at.
      {"credentials.get", R"({"mode":"fill"})", "fill_requires_autofill", ""},
      {"credentials.get", R"({"mode":"reveal"})", "invalid_payload", ""},
      {"credentials.get", R"({"query":{"username":"ada"}})", "invalid_payload", ""},
      // A query object hides the plain domain.
      {"credentials.get", R"({"query":{"username":"ada"},"domain":"server.test"})",
       "invalid_payload", ""},
      {"credentials.get", R"({"domain":"nothing.test"})", "not_found", ""},
      {"credentials.get", R"({"query":{"id":"v-404"}})", "not_found", ""},
      {"credentials.get", R"({"domain":"server.test","fields":"password"})", "invalid_payload",
       "field `fields` must be a list"},
      {"credentials.get", R"({"query":"server.test"})", "invalid_payload",
       "field `query` must be an object"},
      {"credentials.getTotp", "{}", "totp_not_supported", ""},
      {"credentials.autofill", R"({"targetId":"t","domain":"server.test"})", "invalid_payload",
       "missing required field `token`"},
      {"credentials.autofill", R"({"token":"pw","targetId":"","domain":"server.test"})",
       "invalid_payload", "field `targetId` must not be empty"},
      {"credentials.autofill", R"({"token":"pw","targetId":"t","field":"email"})",
       "invalid_payload", ""},
      {"credentials.autofill", R"({"token":"pw","targetId":"t","field":"username"})",
       "invalid_payload", ""},
      // A target without a page is refused before the vault is asked.
      {"credentials.autofill", R"({"token":"pw","targetId":"t","domain":"nothing.test"})",
       "page_not_found", ""},
      {"credentials.autofill",
       R"({"token":"pw","targetId":"t","domain":"server.test","allowCrossOrigin":1})",
       "invalid_payload", "field `allowCrossOrigin` must be a boolean"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.verb) + " " + c.payload);
    const base::DictValue reply = Parse(verbs.RunVerbText(c.verb, c.payload, 0, 0));
    EXPECT_EQ(reply.FindBool("ok"), false) << Text(reply);
    const std::string* error = reply.FindString("error");
    EXPECT_EQ(error ? *error : "", c.error) << Text(reply);
    const std::string* message = reply.FindString("message");
    EXPECT_EQ(message ? *message : "", c.message) << Text(reply);
    EXPECT_EQ(Text(reply).find("pw-of-ada"), std::string::npos);
  }
  EXPECT_TRUE(script_.messages.empty()) << "a refused call asked the user";
  for (const std::string& event : built.coordinator().recent_events()) {
    EXPECT_EQ(event.rfind("agent/agent_credential_access_", 0), std::string::npos)
        << "a refusal before the prompt was reported: " << event;
  }
}

// Allowed reveals hand over the asked fields that hold a value and the
// item's type and name, never a one-time code; a note gives its notes.
TEST_F(IxoCredentialVerbsTest, AnAllowedRevealHandsOverOnlyTheAskedFieldsWithValues) {
  BuiltInCoordinator built;
  ASSERT_TRUE(built.started());
  IxoCoordinator& coordinator = built.coordinator();
  const ixo_framework::WindowId window = built.engine().OpenWindowForTesting(
      ixo_framework::kUser, "Default", "Page", "https://page.test/");
  ASSERT_TRUE(ixo_test::PumpMessagesUntil(
      [&] { return coordinator.shell_table().FindByKey(window) != nullptr; }, 10'000));
  HWND shell = coordinator.shell_table().FindByKey(window)->window_handle();
  SetWindowPos(shell, HWND_TOP, 20, 20, 1000, 650, SWP_SHOWWINDOW);
  ixo_test::PumpMessagesFor(300);
  IxoControlDispatcherService& verbs = coordinator.services().control_dispatcher();

  const std::wstring shot = ixo_test::ExeDir() + L"\\credential-reveal-prompt.png";
  script_.queued = {AllowOnce(shot), AllowOnce(), AllowOnce()};
  const struct {
    const char* payload;
    const char* answer;
    const wchar_t* fields_shown;
  } reveals[] = {
      {R"({"domain":"server.test","fields":["password","totp"],"purpose":"sign in"})",
       R"({"credential":{"name":"Test Server","password":"pw-of-ada","type":"login"},"matches":1,"ok":true})",
       L"password"},
      {R"({"query":{"id":"v-2"}})",
       R"({"credential":{"name":"Recipe","notes":"flour and water","type":"note"},"matches":1,"ok":true})",
       L"notes"},
      {R"({"query":{"domain":"empty.test"},"fields":["username","password"]})",
       R"({"credential":{"name":"Empty Pass","type":"login","username":"eve"},"matches":1,"ok":true})",
       L"username, password"},
  };
  for (size_t i = 0; i < std::size(reveals); ++i) {
    SCOPED_TRACE(reveals[i].payload);
    EXPECT_EQ(verbs.RunVerbText("credentials.get", reveals[i].payload, 0, 0), reveals[i].answer);
    ASSERT_EQ(script_.messages.size(), i + 1) << "the reveal did not ask";
    const std::wstring& message = script_.messages[i];
    EXPECT_NE(message.find(L"GIVEN TO THE AGENT"), std::wstring::npos);
    EXPECT_EQ(message.find(L"totp"), std::wstring::npos) << "the prompt offered the code";
    const std::wstring line = I18nFormat("agent.credentialPrompt.fieldsLine",
                                         {std::wstring(reveals[i].fields_shown)});
    EXPECT_NE(message.find(line), std::wstring::npos) << WideToUtf8(message);
  }
  EXPECT_NE(script_.messages[0].find(L"Test Server  (ada)"), std::wstring::npos);
  EXPECT_NE(script_.messages[0].find(L"\nsign in"), std::wstring::npos);
  std::vector<std::string> approvals;
  for (const std::string& event : coordinator.recent_events()) {
    if (event.rfind("agent/agent_credential_access_approved", 0) == 0) approvals.push_back(event);
  }
  ASSERT_EQ(approvals.size(), 3u);
  EXPECT_NE(approvals[0].find(R"("approval_type":"once")"), std::string::npos) << approvals[0];
}

}  // namespace
}  // namespace ixo_client
