// Timers and follow-on work of hook procedures that run from a message-only
// window of the calling thread, in ordinary message dispatch. A TIMERPROC or a
// hook procedure is called inside the system's own exception handler, which
// carries on past a processor fault with the callback half done; here such a
// fault ends the program as anywhere else. Each thread has its own window,
// made at first use; the work runs on the thread that asked for it. Failure
// (no window, a full queue) answers 0 or false and runs nothing.
#pragma once

#include "ixo_windows.h"

#include <functional>

namespace ixo_win {

// Calls `callback(nullptr, WM_TIMER, id, time)` every `ms` milliseconds from
// the thread's window until the timer is killed; the id is never 0.
UINT_PTR SetDispatchedTimer(UINT ms, TIMERPROC callback) noexcept;
// A timer that is gone already is no error.
void KillDispatchedTimer(UINT_PTR id) noexcept;
// Runs `work` once when the posted message reaches the thread's window, in
// the order posted with the thread's other posted messages.
bool PostDispatchedCall(std::function<void()> work) noexcept;

}  // namespace ixo_win
