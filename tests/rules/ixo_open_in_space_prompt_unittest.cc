// The open-in-Space prompt as a person meets it: a real window under the X
// server, answered by clicks through xdotool.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ixo_menus_screenshot.h"
#include "ixo_prompt_variants.h"
#include "ixo_system_helpers.h"
#include "ixo_themed_menu.h"
#include "ixo_url_rule_router_test_support.h"

namespace ixo_client {
namespace {

using ixo_framework::WindowId;

bool ClickAtScreen(int x, int y) {
  wchar_t command[160];
  swprintf(command, 160, L"/usr/bin/xdotool mousemove %d %d click 1", x, y);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    return false;
  }
  WaitForSingleObject(process.hProcess, 5000);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

bool ClickWindow(HWND window) {
  RECT r{};
  return GetWindowRect(window, &r) && ClickAtScreen((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

bool ClickListRow(HWND list, int row) {
  RECT r{};
  if (SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r)) ==
      LB_ERR) {
    return false;
  }
  POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  ClientToScreen(list, &centre);
  return ClickAtScreen(centre.x, centre.y);
}

// Steps run from a thread timer inside the prompt's own modal loop, one per
// tick, against the prompt that is open at that moment.
struct PromptScript {
  std::vector<std::function<void(IxoPrompt*)>> steps;
  size_t next = 0;
  IxoPrompt* prompt = nullptr;
  std::vector<IxoPromptSpec> seen;
};
PromptScript* g_script = nullptr;

void CALLBACK RunStep(HWND, UINT, UINT_PTR, DWORD) {
  PromptScript* script = g_script;
  if (!script || !script->prompt || !IsWindow(script->prompt->Hwnd())) return;
  // A click on a prompt still fading up falls through to what is under it.
  const HWND hwnd = script->prompt->Hwnd();
  if (!IsWindowVisible(hwnd) || IsRevealing(hwnd)) return;
  if (script->next < script->steps.size()) {
    auto step = script->steps[script->next++];
    step(script->prompt);
  } else if (++script->next > script->steps.size() + 40) {
    ADD_FAILURE() << "prompt still open after its script";
    DestroyWindow(script->prompt->Hwnd());
  }
}

void ObservePrompt(IxoPrompt* prompt, void* context) {
  auto* script = static_cast<PromptScript*>(context);
  script->prompt = prompt;
  script->seen.push_back(prompt->spec());
}

class IxoOpenInSpacePromptTest : public ::testing::Test, public RouterTestBase {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Start());
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = L"IxoRulesPromptOwner";
    RegisterClassW(&wc);
    owner_ = CreateWindowExW(0, wc.lpszClassName, L"Home", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 60,
                             60, 720, 520, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_TRUE(owner_);
    SetForegroundWindow(owner_);
    home_ = OpenEngineWindow();
    work_ = OpenEngineWindow();
    shell_ = host_.AddShell(1, {{"home", home_}, {"work", work_}}, "home", false, false, owner_);
    g_script = &script_;
    SetPromptObserverForTesting(ObservePrompt, &script_);
    timer_ = SetTimer(nullptr, 0, 150, RunStep);
  }
  void TearDown() override {
    KillTimer(nullptr, timer_);
    SetPromptObserverForTesting(nullptr, nullptr);
    g_script = nullptr;
    if (owner_) DestroyWindow(owner_);
  }
  // Starts each prompt's script afresh.
  void Script(std::vector<std::function<void(IxoPrompt*)>> steps) {
    script_.steps = std::move(steps);
    script_.next = 0;
    script_.prompt = nullptr;
  }
  static void Settle(IxoPrompt* p) {
    SetForegroundWindow(p->Hwnd());
    RedrawWindow(p->Hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  }

  HWND owner_ = nullptr;
  UINT_PTR timer_ = 0;
  WindowId home_ = 0;
  WindowId work_ = 0;
  RouterShell* shell_ = nullptr;
  PromptScript script_;
};

// The user picks "Work" with a click and presses Open; a second request that
// arrives while the prompt is open waits for it instead of opening a prompt
// inside it, then gets its own prompt, which the user answers with Keep Here.
TEST_F(IxoOpenInSpacePromptTest, AClickedChoiceRoutesAndRequestsWaitTheirTurn) {
  std::wstring dir;
  ASSERT_TRUE(GetExecutableDirectory(&dir));
  const std::wstring shot = dir + L"\\ixo_open_in_space_prompt.png";
  DeleteFileW(shot.c_str());
  int selection_after_click = -1;
  bool saved = false;
  Script({
      Settle,
      [this](IxoPrompt*) {
        // The engine asks again while the prompt is open; the control window
        // handles the posted message inside the prompt's loop.
        router_.QueueRouteRequest("https://second.example/", "work", home_, true);
        router_.OpenInSpaceMenu();
      },
      [](IxoPrompt* p) { EXPECT_TRUE(ClickListRow(p->body_control(), 1)); },
      [&](IxoPrompt* p) {
        selection_after_click = static_cast<int>(SendMessageW(p->body_control(), LB_GETCURSEL, 0, 0));
        RECT r{};
        GetWindowRect(p->Hwnd(), &r);
        saved = ixo_test::SaveScreenRectPng(r, shot);
      },
      [](IxoPrompt* p) { EXPECT_TRUE(ClickWindow(p->button(0))); },
  });
  router_.QueueRouteRequest("https://first.example/", "", home_, false);
  router_.OpenInSpaceMenu();

  EXPECT_EQ(script_.seen.size(), 1u);  // no prompt inside the prompt
  EXPECT_EQ(selection_after_click, 1);
  EXPECT_TRUE(saved);
  ASSERT_EQ(script_.seen[0].listRows.size(), 4u);
  EXPECT_EQ(script_.seen[0].listRows[0].label, L"Home");
  EXPECT_TRUE(script_.seen[0].listRows[0].current);
  EXPECT_EQ(script_.seen[0].listRows[1].label, L"Work");
  EXPECT_EQ(script_.seen[0].listRows[2].label, L"Incognito");
  EXPECT_TRUE(script_.seen[0].listRows[3].separatorBefore);
  EXPECT_EQ(script_.seen[0].message, L"https://first.example/");
  EXPECT_TRUE(HasUrl(work_, "https://first.example/"));
  EXPECT_FALSE(HasUrl(home_, "https://first.example/"));
  // The waiting request was announced again once the prompt closed.
  EXPECT_EQ(router_.queued_requests(), 1u);
  EXPECT_EQ(host_.menus_posted, 3);

  Script({Settle, [](IxoPrompt* p) { EXPECT_TRUE(ClickWindow(p->button(1))); }});
  router_.OpenInSpaceMenu();
  ASSERT_EQ(script_.seen.size(), 2u);
  // The window shows Work now, so Work is current and first; it was suggested.
  EXPECT_EQ(script_.seen[1].listRows[0].label, L"Work");
  EXPECT_TRUE(script_.seen[1].listRows[0].current);
  EXPECT_EQ(script_.seen[1].selectedIndex, 0);
  // Kept where it was typed: the address field's page loads in the active tab.
  EXPECT_EQ(Urls(home_), (std::vector<std::string>{"https://second.example/"}));
  EXPECT_FALSE(HasUrl(work_, "https://second.example/"));
  EXPECT_EQ(router_.queued_requests(), 0u);
}

}  // namespace
}  // namespace ixo_client
