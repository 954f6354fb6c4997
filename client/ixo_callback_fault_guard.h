// Hook procedures and timer callbacks are called inside the system's own
// exception handler: a processor fault there (a page fault, an illegal
// instruction) is caught and the thread carries on after the call, with the
// callback's frames abandoned: no destructor runs, a lock taken stays taken, a
// tree being changed stays half changed, and a later save writes what is
// left. While a guard is alive on a thread, such a fault in this module's code
// or the C runtime's ends the process with a report instead, as the same fault
// does anywhere else. Any thread; guards nest.
#pragma once

namespace ixo_win {

class CallbackFaultGuard {
 public:
  // `name` says which callback runs; a literal, kept until the guard ends.
  explicit CallbackFaultGuard(const char* name) noexcept;
  ~CallbackFaultGuard();
  CallbackFaultGuard(const CallbackFaultGuard&) = delete;
  CallbackFaultGuard& operator=(const CallbackFaultGuard&) = delete;

 private:
  void* outer_;  // the name of the guard this one is nested in, or null
};

}  // namespace ixo_win
