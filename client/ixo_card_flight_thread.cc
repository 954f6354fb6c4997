/*
 * Runs tasks on one worker thread, handing each over through a locked queue and a posted window
 * message. Start and Main settle the outcome under `lock_`: Main publishes `window_` unless
 * `abandoned_` is set, and Start sets `abandoned_` if no window is there yet. After that Post
 * appends and wakes the worker, WindowProc receives the message there, and RunQueue drains the
 * queue.
 */
#include "ixo_card_flight_thread.h"

#include <utility>

#include "ixo_window_boundary.h"

namespace ixo_client {
namespace {

constexpr wchar_t kThreadClass[] = L"IxoCardFlightThread";
constexpr DWORD kStartWaitMs = 2000;

class Lock {
 public:
  explicit Lock(CRITICAL_SECTION* section) : section_(section) { EnterCriticalSection(section_); }
  ~Lock() { LeaveCriticalSection(section_); }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

 private:
  CRITICAL_SECTION* section_;
};

}  // namespace

IxoCardFlightThread& IxoCardFlightThread::Process() {
  // The function-local static makes concurrent first callers wait for a single Start, and a failed
  // start stays the answer for the rest of the process.
  static IxoCardFlightThread* thread = Start(kStartWaitMs, 0);
  return *thread;
}

IxoCardFlightThread* IxoCardFlightThread::Start(DWORD wait_ms, DWORD start_delay_ms) {
  // Leaked on purpose: the thread may outlive every caller's interest in it.
  auto* record = new IxoCardFlightThread();
  InitializeCriticalSection(&record->lock_);
  record->startDelayMs_ = start_delay_ms;
  record->started_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE thread = record->started_
                      ? CreateThread(nullptr, 0, &IxoCardFlightThread::Main, record, 0, nullptr)
                      : nullptr;
  if (thread) {
    SetThreadPriority(thread, THREAD_PRIORITY_ABOVE_NORMAL);
    // The wait's result is not consulted: a window published after the timeout but before the lock
    // below is taken still counts as success.
    WaitForSingleObject(record->started_, wait_ms);
    CloseHandle(thread);
  }
  Lock lock(&record->lock_);
  // Giving up is recorded under the lock the thread publishes its window
  // under, so exactly one side decides.
  if (!record->window_) record->abandoned_ = true;
  return record;
}

bool IxoCardFlightThread::available() const {
  Lock lock(&lock_);
  return window_ != nullptr && !abandoned_;
}

bool IxoCardFlightThread::Post(Task task) {
  HWND window = nullptr;
  {
    Lock lock(&lock_);
    if (!window_ || abandoned_ || !task) return false;
    queue_.push_back(std::move(task));
    window = window_;
  }
  return PostMessageW(window, kCardFlightTaskMessage, 0, 0) != FALSE;
}

DWORD WINAPI IxoCardFlightThread::Main(void* self) noexcept {
  auto* record = static_cast<IxoCardFlightThread*>(self);
  if (record->startDelayMs_) Sleep(record->startDelayMs_);
  {
    Lock lock(&record->lock_);
    if (record->abandoned_) {
      record->exited_.store(true);
      return 1;
    }
  }
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = &IxoCardFlightThread::WindowProc;
  wc.hInstance = instance;
  wc.lpszClassName = kThreadClass;
  // Fails for a second thread in the same process because the class name is taken, yet the window
  // below still finds the registered class.
  RegisterClassExW(&wc);
  HWND window = CreateWindowExW(0, kThreadClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                instance, nullptr);
  bool keep = false;
  if (window) {
    // Set before `window_` is published, so a task posted through Post cannot arrive while the
    // pointer is still null.
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(record));
    Lock lock(&record->lock_);
    if (!record->abandoned_) {
      record->window_ = window;
      keep = true;
    }
  }
  if (!keep) {
    // Windows lets only the creating thread destroy a window, so a late starter has to do it here.
    if (window) DestroyWindow(window);
    record->exited_.store(true);
    // The starter need not wait out its timeout for a window that never came.
    SetEvent(record->started_);
    return 1;
  }
  record->windowCreated_.store(true);
  SetEvent(record->started_);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}

LRESULT CALLBACK IxoCardFlightThread::WindowProc(HWND window, UINT message, WPARAM wp,
                                                 LPARAM lp) noexcept {
  return CatchAtWindowBoundary(
      "IxoCardFlightThread", message,
      [&]() -> LRESULT {
        if (message == kCardFlightTaskMessage) {
          auto* record =
              reinterpret_cast<IxoCardFlightThread*>(GetWindowLongPtrW(window, GWLP_USERDATA));
          if (record) record->RunQueue();
          return 0;
        }
        return DefWindowProcW(window, message, wp, lp);
      },
      [&] { return DefWindowProcW(window, message, wp, lp); });
}

void IxoCardFlightThread::RunQueue() {
  std::vector<Task> tasks;
  {
    Lock lock(&lock_);
    // After the swap, a task that calls Post appends to `queue_`, not to the vector being walked.
    // If three Posts precede the first dispatch, that message runs all three and the other two
    // find an empty queue.
    tasks.swap(queue_);
  }
  for (Task& task : tasks) {
    try {
      task();
    } catch (...) {
      // A task that throws must not end the thread every later flight needs.
    }
  }
}

}  // namespace ixo_client
