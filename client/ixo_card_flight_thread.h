// The process's flight thread: a message-only window on a thread of its own
// that runs posted tasks in order, outside the lock that guards their queue.
// Records are never freed, so a thread that starts after its starter gave up
// finds its record intact, sees it abandoned and ends without a window.
#pragma once

#include "ixo_windows.h"

#include <atomic>
#include <functional>
#include <vector>

namespace ixo_client {

inline constexpr UINT kCardFlightTaskMessage = WM_APP + 0x26A;
inline constexpr UINT kCardFlightDoneMessage = WM_APP + 0x26B;

class IxoCardFlightThread {
 public:
  using Task = std::function<void()>;

  // The process-wide thread, started on first use and never retried.
  static IxoCardFlightThread& Process();
  // Starts a thread and waits up to `wait_ms` for its window; never null. The
  // delay holds the new thread back before it starts (tests only).
  static IxoCardFlightThread* Start(DWORD wait_ms, DWORD start_delay_ms);

  IxoCardFlightThread(const IxoCardFlightThread&) = delete;
  IxoCardFlightThread& operator=(const IxoCardFlightThread&) = delete;

  bool available() const;
  // False when the thread is unavailable; the task is then dropped.
  bool Post(Task task);
  // The thread has ended (only an abandoned one ends).
  bool exited() const { return exited_.load(); }
  bool window_created() const { return windowCreated_.load(); }

 private:
  IxoCardFlightThread() = default;
  static DWORD WINAPI Main(void* self) noexcept;
  static LRESULT CALLBACK WindowProc(HWND, UINT, WPARAM, LPARAM) noexcept;
  void RunQueue();

  mutable CRITICAL_SECTION lock_{};
  HANDLE started_ = nullptr;  // Owned by the record, never closed.
  HWND window_ = nullptr;
  bool abandoned_ = false;
  DWORD startDelayMs_ = 0;
  std::vector<Task> queue_;
  std::atomic<bool> exited_{false};
  std::atomic<bool> windowCreated_{false};
};

}  // namespace ixo_client
