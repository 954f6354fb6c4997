// The threads a step of the product starts, so a test can wait for them to
// end: a worker left running when its owner has gone is harmless only once
// it has ended without touching what went.
#pragma once

#include <windows.h>
#include <tlhelp32.h>

#include <functional>
#include <set>
#include <vector>

#include "common/ixo_screen_capture.h"

namespace ixo_test {

// The ids of this process's threads.
inline std::set<DWORD> ThreadsOfThisProcess() {
  std::set<DWORD> ids;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return ids;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID == GetCurrentProcessId()) ids.insert(entry.th32ThreadID);
  }
  CloseHandle(snapshot);
  return ids;
}

// Runs `step` and holds the threads that started while it ran.
class ThreadsStarted {
 public:
  explicit ThreadsStarted(const std::function<void()>& step) {
    const std::set<DWORD> before = ThreadsOfThisProcess();
    step();
    for (DWORD id : ThreadsOfThisProcess()) {
      if (before.count(id)) continue;
      if (HANDLE thread = OpenThread(SYNCHRONIZE, FALSE, id)) threads_.push_back(thread);
    }
  }
  ~ThreadsStarted() {
    for (HANDLE thread : threads_) CloseHandle(thread);
  }
  ThreadsStarted(const ThreadsStarted&) = delete;
  ThreadsStarted& operator=(const ThreadsStarted&) = delete;

  bool any() const { return !threads_.empty(); }

  // Whether one of them has ended, waiting at most `ms` without dispatching
  // this thread's messages (what the worker posted stays queued to be seen).
  bool OneEnded(DWORD ms) const {
    return !threads_.empty() &&
           WaitForMultipleObjects(static_cast<DWORD>(threads_.size()), threads_.data(), FALSE,
                                  ms) < WAIT_OBJECT_0 + threads_.size();
  }

  // Whether every one of them has ended (true for none: a thread that ended
  // before the step returned is not among them), dispatching this thread's
  // messages meanwhile, at most `ms`.
  bool AllEndedPumping(int ms) const {
    return PumpMessagesUntil(
        [this] {
          for (HANDLE thread : threads_) {
            if (WaitForSingleObject(thread, 0) != WAIT_OBJECT_0) return false;
          }
          return true;
        },
        ms);
  }

 private:
  std::vector<HANDLE> threads_;
};

}  // namespace ixo_test
