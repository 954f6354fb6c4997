// Timers and hook follow-on work that run from the thread's message window:
// they run as asked, and a processor fault in them ends the process instead
// of being carried past as it is in a timer callback or hook procedure.
#include "ixo_dispatched_calls.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "ixo_windows.h"

namespace ixo_client {
namespace {

// Read at run time, so the compiler cannot see the write below is wrong.
int* volatile g_nowhere = nullptr;

bool PumpUntil(const std::function<bool()>& done) {
  const ULONGLONG end = GetTickCount64() + 10000;
  while (!done() && GetTickCount64() < end) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
  return done();
}

struct TimerRecord {
  UINT_PTR id = 0;
  int fired = 0;
  UINT_PTR seen_id = 0;
  UINT seen_message = 0;
};
TimerRecord g_timer;

void CALLBACK CountingTimer(HWND, UINT message, UINT_PTR id, DWORD) noexcept {
  ++g_timer.fired;
  g_timer.seen_id = id;
  g_timer.seen_message = message;
  if (g_timer.fired == 3) ixo_win::KillDispatchedTimer(id);
}

TEST(IxoDispatchedCallsTest, ATimerRepeatsWithItsIdUntilKilled) {
  g_timer = {};
  g_timer.id = ixo_win::SetDispatchedTimer(1, CountingTimer);
  ASSERT_NE(g_timer.id, 0u);
  ASSERT_TRUE(PumpUntil([] { return g_timer.fired >= 3; }));
  EXPECT_EQ(g_timer.seen_id, g_timer.id);
  EXPECT_EQ(g_timer.seen_message, static_cast<UINT>(WM_TIMER));
  // Killed from its own callback: a later timer's firing comes, this one's not.
  const UINT_PTR later = ixo_win::SetDispatchedTimer(20, CountingTimer);
  ASSERT_NE(later, 0u);
  ASSERT_NE(later, g_timer.id);
  ASSERT_TRUE(PumpUntil([&] { return g_timer.seen_id == later; }));
  EXPECT_EQ(g_timer.fired, 4);
  ixo_win::KillDispatchedTimer(later);
  ixo_win::KillDispatchedTimer(later);  // twice is no error
}

TEST(IxoDispatchedCallsTest, PostedCallsRunOnceEachInTheOrderPosted) {
  std::string order;
  ASSERT_TRUE(ixo_win::PostDispatchedCall([&] { order += 'a'; }));
  ASSERT_TRUE(ixo_win::PostDispatchedCall([&] {
    order += 'b';
    // Posted from a call: runs after the ones already waiting.
    (void)ixo_win::PostDispatchedCall([&] { order += 'd'; });
  }));
  ASSERT_TRUE(ixo_win::PostDispatchedCall([&] { order += 'c'; }));
  EXPECT_EQ(order, "") << "ran before the messages were dispatched";
  ASSERT_TRUE(PumpUntil([&] { return order.size() >= 4; }));
  // Nothing runs twice.
  ASSERT_TRUE(ixo_win::PostDispatchedCall([&] { order += '.'; }));
  ASSERT_TRUE(PumpUntil([&] { return order.back() == '.'; }));
  EXPECT_EQ(order, "abcd.");
}

void CALLBACK FaultingTimer(HWND, UINT, UINT_PTR id, DWORD) noexcept {
  ixo_win::KillDispatchedTimer(id);
  *g_nowhere = 1;
}

bool g_hook_armed = false;
bool g_hook_ran = false;
LRESULT CALLBACK PostingHook(int code, WPARAM wparam, LPARAM lparam) noexcept {
  if (code == HC_ACTION && g_hook_armed) {
    g_hook_armed = false;
    g_hook_ran = true;
    (void)ixo_win::PostDispatchedCall([] { *g_nowhere = 1; });
  }
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

// No guard anywhere: the fault is an ordinary unhandled one. Were the timer a
// TIMERPROC or the work done inside the hook, the system would carry on and
// the body would end with 3.
TEST(IxoDispatchedCallsDeathTest, AFaultInATimerOrAHooksPostedWorkEndsTheProcess) {
  const int kAccessViolation = static_cast<int>(STATUS_ACCESS_VIOLATION);
  EXPECT_EXIT(
      {
        if (ixo_win::SetDispatchedTimer(1, FaultingTimer) == 0) std::exit(2);
        bool never = false;
        PumpUntil([&] { return never; });
        std::exit(3);
      },
      testing::ExitedWithCode(kAccessViolation), "");
  EXPECT_EXIT(
      {
        HHOOK hook =
            SetWindowsHookExW(WH_GETMESSAGE, PostingHook, nullptr, GetCurrentThreadId());
        if (!hook) std::exit(2);
        g_hook_armed = true;
        PostThreadMessageW(GetCurrentThreadId(), WM_NULL, 0, 0);
        PumpUntil([] { return g_hook_ran; });
        UnhookWindowsHookEx(hook);
        bool never = false;
        PumpUntil([&] { return never; });
        std::exit(3);
      },
      testing::ExitedWithCode(kAccessViolation), "");
}

}  // namespace
}  // namespace ixo_client
