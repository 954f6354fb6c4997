// The consent prompt an agent's admission opens while agent control is off:
// only "Allow" chosen and confirmed by real input (clicks through the X
// server) admits and switches agent control on; the same clicks injected
// with SendInput leave the prompt unanswered, and closing it refuses.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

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

// Clicks the "Allow" row, then the confirming button, once the prompt shows.
void ClickAllowThenContinue(IxoPrompt* prompt, void* context) {
  auto* clicks = static_cast<Clicks*>(context);
  clicks->prompt = prompt->Hwnd();
  HWND list = prompt->body_control();
  HWND proceed = prompt->button(0);
  clicks->worker = std::thread([clicks, list, proceed] {
    Sleep(700);  // the prompt's loop has started and the window shows where it stays
    RECT row{};
    SendMessageW(list, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row));
    MapWindowPoints(list, nullptr, reinterpret_cast<POINT*>(&row), 2);
    RECT button{};
    GetWindowRect(proceed, &button);
    clicks->allow = CentreOf(row);
    clicks->proceed = CentreOf(button);
    if (clicks->input == Input::kXServer) {
      wchar_t arguments[160];
      // Past the double-click time, so the second click is one of its own.
      swprintf(arguments, 160, L"mousemove %ld %ld click 1 sleep 0.7 mousemove %ld %ld click 1",
               clicks->allow.x, clicks->allow.y, clicks->proceed.x, clicks->proceed.y);
      ixo_test::RunXdotool(arguments);
    } else {
      InjectClick(clicks->allow);
      Sleep(700);
      InjectClick(clicks->proceed);
    }
    Sleep(2000);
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
