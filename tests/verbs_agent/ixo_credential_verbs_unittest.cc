// The credential verbs over the tests' stand-in password bridge, called
// in-process through the dispatcher: what each refuses and in which order
// before the user is asked, and what a reveal the user allowed by a real
// click hands over (only the asked fields that hold a value, never a
// one-time code).
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/ixo_state_waits.h"
#include "common/ixo_screen_capture.h"
#include "coordinator/ixo_built_in_coordinator.h"
#include "ixo_i18n.h"
#include "ixo_json_reader.h"
#include "ixo_json_writer.h"
#include "ixo_prompt.h"
#include "ixo_prompt_later.h"
#include "ixo_prompt_variants.h"
#include "ixo_shell_window.h"
#include "ixo_text_conversion.h"
#include "ixo_themed_menu.h"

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
  // A prompt still flying in or fading up is not yet where X delivers a
  // real click (at alpha 0 the click falls through to the scrim).
  if (IsRevealing(script->prompt->Hwnd())) return;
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
    ASSERT_TRUE(ixo_test::WaitForPainted(p->Hwnd()));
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

  // A user window over a plain page, its shell placed on the screen.
  static void ShowShellOverAPage(BuiltInCoordinator& built, HWND* shell) {
    IxoCoordinator& coordinator = built.coordinator();
    const ixo_framework::WindowId window = built.engine().OpenWindowForTesting(
        ixo_framework::kUser, "Default", "Page", "https://page.test/");
    ASSERT_TRUE(ixo_test::PumpMessagesUntil(
        [&] { return coordinator.shell_table().FindByKey(window) != nullptr; }, 10'000));
    *shell = coordinator.shell_table().FindByKey(window)->window_handle();
    SetWindowPos(*shell, HWND_TOP, 20, 20, 1000, 650, SWP_SHOWWINDOW);
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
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
  for (const std::string& event : TrackedEventLines(built.coordinator().recent_events())) {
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
  HWND shell = nullptr;
  ASSERT_NO_FATAL_FAILURE(ShowShellOverAPage(built, &shell));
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
  for (const std::string& event : TrackedEventLines(coordinator.recent_events())) {
    if (event.rfind("agent/agent_credential_access_approved", 0) == 0) approvals.push_back(event);
  }
  ASSERT_EQ(approvals.size(), 3u);
  EXPECT_NE(approvals[0].find(R"("approval_type":"once")"), std::string::npos) << approvals[0];
}

// Prompts seen while and after a call runs, each answered by its own steps
// (one per tick of a thread timer, so a nested loop runs them too).
struct FollowWatch {
  struct Seen {
    std::wstring message;
    HWND window = nullptr;
    IxoPrompt* prompt = nullptr;
    bool in_call = false;
    bool over_another = false;
    std::vector<std::function<void(IxoPrompt*)>> steps;
    size_t next = 0;
  };
  std::vector<std::unique_ptr<Seen>> seen;
  std::function<std::vector<std::function<void(IxoPrompt*)>>(const std::wstring&)> answer;
  bool in_call = false;
  int turns_in_call = 0;  // posted turns the call's own loops took
};
FollowWatch* g_follow = nullptr;

void CALLBACK StepFollowWatch(HWND, UINT, UINT_PTR, DWORD) {
  if (!g_follow) return;
  for (size_t i = 0; i < g_follow->seen.size(); ++i) {
    FollowWatch::Seen& s = *g_follow->seen[i];
    if (!IsWindow(s.window) || s.next >= s.steps.size()) continue;
    s.steps[s.next++](s.prompt);
  }
}

void ObserveFollowWatch(IxoPrompt* prompt, void* context) {
  auto* watch = static_cast<FollowWatch*>(context);
  auto seen = std::make_unique<FollowWatch::Seen>();
  seen->message = prompt->spec().message;
  seen->window = prompt->Hwnd();
  seen->prompt = prompt;
  seen->in_call = watch->in_call;
  for (const auto& other : watch->seen) seen->over_another |= IsWindow(other->window) != 0;
  seen->steps = watch->answer(seen->message);
  watch->seen.push_back(std::move(seen));
}

LRESULT CALLBACK CountPostedTurns(int code, WPARAM wparam, LPARAM lparam) {
  const auto* msg = reinterpret_cast<const MSG*>(lparam);
  if (code == HC_ACTION && wparam == PM_REMOVE && g_follow && g_follow->in_call &&
      msg->message == WM_APP + 1 && msg->hwnd) {
    wchar_t name[32] = {};
    GetClassNameW(msg->hwnd, name, 32);
    if (std::wstring(name) == L"IxoPromptLater") ++g_follow->turns_in_call;
  }
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

BOOL CALLBACK ClosePromptWindow(HWND window, LPARAM) {
  wchar_t name[32] = {};
  GetClassNameW(window, name, 32);
  if (std::wstring(name) == L"IxoPrompt") PostMessageW(window, WM_CLOSE, 0, 0);
  return TRUE;
}

// A notice and a choice posted to follow the work at hand wait while a reveal
// holds its call on the person's consent: the consent's loop takes their turn
// once and then idles, neither shows inside the call, and both come after it,
// in order, once each, one after the other.
TEST_F(IxoCredentialVerbsTest, PromptsPostedBeforeARevealWaitOutItsConsentAndFollowInOrder) {
  BuiltInCoordinator built;
  ASSERT_TRUE(built.started());
  IxoCoordinator& coordinator = built.coordinator();
  HWND shell = nullptr;
  ASSERT_NO_FATAL_FAILURE(ShowShellOverAPage(built, &shell));
  IxoControlDispatcherService& verbs = coordinator.services().control_dispatcher();

  const std::wstring notice = L"The export finished.";
  const std::wstring choice = L"Keep the downloaded file?";
  const std::wstring shot = ixo_test::ExeDir() + L"\\prompt-later-after-reveal.png";
  FollowWatch watch;
  watch.answer = [&](const std::wstring& message) {
    if (message != notice && message != choice) return AllowOnce();
    const int button = message == choice ? 1 : 0;
    std::vector<std::function<void(IxoPrompt*)>> steps(3, [](IxoPrompt*) {});
    steps.push_back([shot, button, is_notice = message == notice](IxoPrompt* p) {
      if (is_notice) {
        EXPECT_TRUE(ixo_test::SaveScreenAreaPng(WindowRectOf(p->Hwnd()), nullptr, shot));
      }
      EXPECT_TRUE(RealClickAt(WindowRectOf(p->button(button))));
    });
    return steps;
  };
  struct Watching {
    explicit Watching(FollowWatch* watch) {
      g_follow = watch;
      SetPromptObserverForTesting(ObserveFollowWatch, watch);
      timer = SetTimer(nullptr, 0, 150, StepFollowWatch);
      hook = SetWindowsHookExW(WH_GETMESSAGE, CountPostedTurns, nullptr, GetCurrentThreadId());
    }
    ~Watching() {
      if (hook) UnhookWindowsHookEx(hook);
      KillTimer(nullptr, timer);
      SetPromptObserverForTesting(nullptr, nullptr);
      g_follow = nullptr;
    }
    UINT_PTR timer = 0;
    HHOOK hook = nullptr;
  } watching(&watch);
  ASSERT_NE(watching.hook, nullptr);

  // A call whose loop never idles starves the timer; its prompts are closed
  // from here after a while so the test ends and fails.
  const DWORD ui_thread = GetCurrentThreadId();
  std::atomic<bool> call_over{false};
  std::thread watchdog([&] {
    for (int waited = 0; !call_over.load(); waited += 200) {
      Sleep(200);
      if (waited < 10'000 || call_over.load()) continue;
      EnumThreadWindows(ui_thread, ClosePromptWindow, 0);
    }
  });

  ShowMessagePromptLater(shell, L"Export", notice);
  ShowPromptLater(shell, L"Download", choice,
                  {{L"Keep", kPromptButtonPrimary}, {L"Discard", kPromptButtonSecondary}}, 0, 1);
  watch.in_call = true;
  const ULONGLONG started = GetTickCount64();
  const base::DictValue reply = Parse(verbs.RunVerbText(
      "credentials.get", R"({"domain":"server.test","fields":["password"]})", 0, 0));
  const ULONGLONG call_ms = GetTickCount64() - started;
  watch.in_call = false;
  call_over = true;
  watchdog.join();

  EXPECT_EQ(reply.FindBool("ok"), true) << Text(reply);
  EXPECT_GE(call_ms, 1000u) << "the consent was not held long enough to show a busy loop";
  EXPECT_LE(watch.turns_in_call, 2) << "the call's loop kept taking posted turns";
  ASSERT_FALSE(watch.seen.empty());
  EXPECT_NE(watch.seen[0]->message.find(L"GIVEN TO THE AGENT"), std::wstring::npos);
  for (const auto& s : watch.seen) {
    EXPECT_FALSE(s->in_call && s->message != watch.seen[0]->message)
        << "shown inside the call: " << WideToUtf8(s->message);
  }

  EXPECT_TRUE(ixo_test::PumpMessagesUntil(
      [&] {
        return watch.seen.size() >= 3 && !IsWindow(watch.seen.back()->window) &&
               watch.seen.back()->message == choice;
      },
      15'000));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages()) << "any prompt still to come";
  std::vector<std::wstring> after;
  for (size_t i = 1; i < watch.seen.size(); ++i) {
    const FollowWatch::Seen& s = *watch.seen[i];
    after.push_back(s.message);
    EXPECT_FALSE(s.over_another) << "stacked on another prompt: " << WideToUtf8(s.message);
    EXPECT_FALSE(IsWindow(s.window)) << "not answered: " << WideToUtf8(s.message);
  }
  EXPECT_EQ(after, (std::vector<std::wstring>{notice, choice}));
}

}  // namespace
}  // namespace ixo_client
