// Hook procedures and timer callbacks run inside the system's own exception
// handler, which carries on past a fault in them with their frames abandoned;
// a guarded callback ends the process instead.
#include "ixo_callback_fault_guard.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "ixo_windows.h"

namespace ixo_client {
namespace {

// Read at run time, so the compiler cannot see the write below is wrong.
int* volatile g_nowhere = nullptr;

struct BodyRun {
  bool guarded = false;
  bool system_probe = false;  // the body has the system test a bad pointer
  bool faults = true;         // the body writes through a null pointer
  bool entered = false;
  bool probe_answered = false;
  bool finished = false;
  bool released = false;
};
BodyRun* g_run = nullptr;
SRWLOCK g_lock = SRWLOCK_INIT;

// Releases the lock when its scope ends, and says so.
class Holding {
 public:
  Holding() { AcquireSRWLockExclusive(&g_lock); }
  ~Holding() {
    g_run->released = true;
    ReleaseSRWLockExclusive(&g_lock);
  }
};

// What a callback with a bug does: takes a lock for a change, then writes
// through a pointer it should not have.
void BuggyBody() {
  BodyRun& run = *g_run;
  run.entered = true;
  std::optional<ixo_win::CallbackFaultGuard> guard;
  if (run.guarded) guard.emplace("test callback");
  if (run.system_probe) run.probe_answered = IsBadWritePtr(g_nowhere, sizeof(int)) != FALSE;
  Holding holding;
  if (run.faults) *g_nowhere = 1;
  run.finished = true;
}

bool g_hook_armed = false;
LRESULT CALLBACK MessageHook(int code, WPARAM wparam, LPARAM lparam) noexcept {
  if (code == HC_ACTION && g_hook_armed) {
    g_hook_armed = false;
    BuggyBody();
  }
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

void CALLBACK TimerCallback(HWND, UINT, UINT_PTR id, DWORD) noexcept {
  KillTimer(nullptr, id);
  BuggyBody();
}

enum class Callback { kMessageHook, kTimer };

// Has the system call the body once from `callback` and pumps until it did.
void CallBody(Callback callback, BodyRun* run) {
  g_run = run;
  HHOOK hook = nullptr;
  if (callback == Callback::kMessageHook) {
    hook = SetWindowsHookExW(WH_GETMESSAGE, MessageHook, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    g_hook_armed = true;
    PostThreadMessageW(GetCurrentThreadId(), WM_NULL, 0, 0);
  } else {
    ASSERT_NE(SetTimer(nullptr, 0, 1, TimerCallback), 0u);
  }
  const ULONGLONG end = GetTickCount64() + 5000;
  while (!run->entered && GetTickCount64() < end) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
  if (hook) UnhookWindowsHookEx(hook);
  EXPECT_TRUE(run->entered);
}

struct CallbackCase {
  const char* name;
  Callback callback;
};
constexpr CallbackCase kCallbacks[] = {
    {"message hook", Callback::kMessageHook},
    {"timer callback", Callback::kTimer},
};

// The mechanism the guard is for: the system catches the fault and returns
// from the call as if the callback had ended; nothing after the fault ran,
// not even the destructor that releases the lock.
TEST(IxoCallbackFaultGuardTest, WithoutAGuardTheSystemCarriesOnWithTheCallbackHalfDone) {
  for (const CallbackCase& c : kCallbacks) {
    SCOPED_TRACE(c.name);
    BodyRun run;
    ASSERT_NO_FATAL_FAILURE(CallBody(c.callback, &run));
    EXPECT_FALSE(run.finished);
    EXPECT_FALSE(run.released) << "the abandoned frame's destructor ran";
    EXPECT_FALSE(TryAcquireSRWLockExclusive(&g_lock)) << "the lock came free";
    // The holder is gone; this thread took it, so this thread gives it back.
    ReleaseSRWLockExclusive(&g_lock);
  }
}

// A fault the system's own code takes and handles inside a guarded callback
// (a probe of a pointer it was handed) is the system's: the callback goes on.
TEST(IxoCallbackFaultGuardTest, AGuardedCallbackLeavesTheSystemsOwnFaultsToIt) {
  for (const CallbackCase& c : kCallbacks) {
    SCOPED_TRACE(c.name);
    BodyRun run;
    run.guarded = true;
    run.system_probe = true;
    run.faults = false;
    ASSERT_NO_FATAL_FAILURE(CallBody(c.callback, &run));
    EXPECT_TRUE(run.probe_answered);
    EXPECT_TRUE(run.finished);
    EXPECT_TRUE(run.released);
  }
}

// The callback's own fault ends the process at once, saying which callback
// it was and where.
TEST(IxoCallbackFaultGuardDeathTest, AFaultInAGuardedCallbackEndsTheProcessWithAReport) {
  const int kFastFail = static_cast<int>(STATUS_STACK_BUFFER_OVERRUN);
  for (const CallbackCase& c : kCallbacks) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          BodyRun run;
          run.guarded = true;
          CallBody(c.callback, &run);
          // Reached only when the system carried on past the fault.
          std::exit(run.finished ? 3 : 4);
        },
        testing::ExitedWithCode(kFastFail),
        "\\[CallbackFault\\] test callback: page fault on write of 0+; faulting frames");
  }
}

}  // namespace
}  // namespace ixo_client
