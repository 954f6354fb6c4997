// The consent prompt an agent's admission opens while agent control is off:
// only "Allow" chosen and confirmed by real input (clicks through the X
// server) admits and switches agent control on; the same clicks injected
// with SendInput leave the prompt unanswered, and closing it refuses.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "common/ixo_shown_whole.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_control_dispatch_fixture.h"
#include "ixo_control_dispatcher.h"
#include "ixo_prompt.h"
#include "ixo_prompt_variants.h"

namespace ixo_client {
namespace {

using ixo_test::FakeDispatchHost;
using ixo_test::PumpUntil;

enum class Input { kXServer, kSendInput };

struct Clicks {
  Input input;
  POINT allow{};
  POINT proceed{};
  HWND prompt = nullptr;
  std::thread worker;
};

POINT CentreOf(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

void InjectClick(POINT at) {
  SetCursorPos(at.x, at.y);
  INPUT in[2] = {};
  in[0].type = in[1].type = INPUT_MOUSE;
  in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(2, in, sizeof(INPUT));
}

// From the worker: until `done` holds, at most the time a state wait gives.
bool PollUntil(const std::function<bool()>& done) {
  const ULONGLONG end = GetTickCount64() + ixo_test::kStateWaitMs;
  while (!done()) {
    if (GetTickCount64() >= end) return false;
    Sleep(10);
  }
  return true;
}

HWND FocusOf(HWND window) {
  GUITHREADINFO info{};
  info.cbSize = sizeof(info);
  return GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) ? info.hwndFocus
                                                                           : nullptr;
}

// Clicks the "Allow" row, then the confirming button, once the prompt shows.
void ClickAllowThenContinue(IxoPrompt* prompt, void* context) {
  auto* clicks = static_cast<Clicks*>(context);
  clicks->prompt = prompt->Hwnd();
  HWND list = prompt->body_control();
  HWND proceed = prompt->button(0);
  clicks->worker = std::thread([clicks, list, proceed] {
    HWND shown = clicks->prompt;
    // The prompt's loop runs once it is in front, whole, with the focus in its list.
    PollUntil([&] {
      return GetForegroundWindow() == shown && ixo_test::IsShownWhole(shown) &&
             FocusOf(shown) == list;
    });
    RECT row{};
    SendMessageW(list, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row));
    MapWindowPoints(list, nullptr, reinterpret_cast<POINT*>(&row), 2);
    RECT button{};
    GetWindowRect(proceed, &button);
    clicks->allow = CentreOf(row);
    clicks->proceed = CentreOf(button);
    auto click = [clicks](POINT at) {
      if (clicks->input == Input::kXServer) {
        ixo_test::RunXdotool(L"mousemove " + std::to_wstring(at.x) + L" " + std::to_wstring(at.y) +
                             L" click 1");
      } else {
        InjectClick(at);
      }
    };
    // The list takes either click as a selection; only a real one counts.
    click(clicks->allow);
    PollUntil([&] { return SendMessageW(list, LB_GETCURSEL, 0, 0) == 0; });
    click(clicks->proceed);
    // The button's release handled (the focus moved onto it and it is up
    // again) has answered the prompt, or never will.
    PollUntil([&] {
      return !IsWindow(shown) || !IsWindowVisible(shown) ||
             (FocusOf(shown) == proceed &&
              (SendMessageW(proceed, BM_GETSTATE, 0, 0) & BST_PUSHED) == 0 &&
              (GetAsyncKeyState(VK_LBUTTON) & 0x8000) == 0);
    });
    // A prompt still open was not answered: the user closes it instead.
    if (IsWindow(clicks->prompt)) PostMessageW(clicks->prompt, WM_CLOSE, 0, 0);
  });
}

TEST(IxoAgentConsentTest, OnlyAllowChosenByRealClicksAdmits) {
  const struct {
    Input input;
    bool admitted;
  } cases[] = {{Input::kSendInput, false}, {Input::kXServer, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input == Input::kXServer ? "X server clicks" : "SendInput clicks");
    FakeDispatchHost host;
    HWND owner = CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100,
                                 100, 500, 400, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(owner);
    host.askIn = owner;
    std::wstring asked;
    host.consent = [&](HWND o, const std::wstring& text) {
      asked = text;
      return AskAgentConsent(o, text);
    };
    IxoControlDispatcher dispatcher(host);
    dispatcher.Create(nullptr);
    Clicks clicks{c.input};
    SetPromptObserverForTesting(ClickAllowThenContinue, &clicks);
    bool admitted = !c.admitted;
    std::string capability;
    std::atomic<bool> done{false};
    std::thread agent([&] {
      admitted = dispatcher.Admit(3, {77, L"C:\\tools\\claude.exe", ""}, &capability);
      done = true;
    });
    EXPECT_TRUE(PumpUntil([&] { return done.load(); }, 20'000));
    agent.join();
    if (clicks.worker.joinable()) clicks.worker.join();
    SetPromptObserverForTesting(nullptr, nullptr);
    DestroyWindow(owner);
    EXPECT_EQ(admitted, c.admitted);
    EXPECT_EQ(host.switchedOn, c.admitted ? 1 : 0);
    EXPECT_EQ(dispatcher.denied_this_session(), !c.admitted);
    EXPECT_EQ(capability.size(), c.admitted ? 64u : 0u);
    EXPECT_NE(asked.find(L"claude"), std::wstring::npos);
    dispatcher.Shutdown();
  }
}

}  // namespace
}  // namespace ixo_client
