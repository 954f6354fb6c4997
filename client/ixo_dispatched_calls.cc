/*
 * Keeps a per-thread record of timers and queued work and runs both from one window procedure.
 * Setting a timer or posting work creates the window on demand; WM_TIMER then looks its callback
 * up by id, while a kRunCall message takes one entry from the front of the queue. The thread must
 * pump messages, or nothing runs.
 */
#include "ixo_dispatched_calls.h"

#include <deque>
#include <map>
#include <utility>

#include "ixo_logging.h"
#include "ixo_window_boundary.h"

namespace ixo_win {
namespace {

constexpr wchar_t kClassName[] = L"IxoDispatchedCalls";
constexpr UINT kRunCall = WM_APP + 1;

struct ThreadCalls {
  HWND window = nullptr;
  UINT_PTR next_id = 1;
  std::map<UINT_PTR, TIMERPROC> timers;
  std::deque<std::function<void()>> calls;
};

ThreadCalls& Calls() {
  // Leaked on purpose: a timer may still fire while the thread's statics go.
  static thread_local ThreadCalls* calls = new ThreadCalls();
  return *calls;
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wp, LPARAM lp) noexcept {
  return ixo_client::CatchAtWindowBoundary(
      "IxoDispatchedCalls", message,
      [&]() -> LRESULT {
        ThreadCalls& calls = Calls();
        if (message == WM_TIMER) {
          auto found = calls.timers.find(wp);
          // KillTimer leaves a WM_TIMER that is already queued in place, so one can arrive for an
          // id that has been erased; it is dropped here.
          if (found == calls.timers.end()) {
            KillTimer(window, wp);
            return 0;
          }
          found->second(nullptr, WM_TIMER, wp, GetTickCount());
          return 0;
        }
        if (message == kRunCall) {
          if (calls.calls.empty()) return 0;
          // Taken off first: the work may post more.
          std::function<void()> work = std::move(calls.calls.front());
          calls.calls.pop_front();
          if (work) work();
          return 0;
        }
        return DefWindowProcW(window, message, wp, lp);
      },
      [] { return LRESULT{0}; });
}

HWND ThreadWindow() {
  ThreadCalls& calls = Calls();
  if (calls.window && IsWindow(calls.window)) return calls.window;
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = &WindowProc;
  wc.hInstance = instance;
  wc.lpszClassName = kClassName;
  // A window class belongs to the whole process, so a second thread finds it registered already
  // and uses it as it stands.
  if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return nullptr;
  calls.window = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 instance, nullptr);
  return calls.window;
}

}  // namespace

UINT_PTR SetDispatchedTimer(UINT ms, TIMERPROC callback) noexcept {
  if (!callback) return 0;
  HWND window = ThreadWindow();
  if (!window) return 0;
  try {
    ThreadCalls& calls = Calls();
    // SetTimer with an id the window already uses would replace that timer, so ids in use are
    // skipped, as is 0, which means failure.
    UINT_PTR id = calls.next_id;
    while (id == 0 || calls.timers.count(id)) ++id;
    calls.next_id = id + 1;
    // No TIMERPROC here: with one, dispatch would call it inside the
    // system's handler again.
    if (!SetTimer(window, id, ms, nullptr)) return 0;
    calls.timers[id] = callback;
    return id;
  } catch (...) {
    // next_id is already id + 1 here, so this stops the timer whose callback could not be stored.
    KillTimer(window, Calls().next_id - 1);
    return 0;
  }
}

void KillDispatchedTimer(UINT_PTR id) noexcept {
  if (id == 0) return;
  ThreadCalls& calls = Calls();
  calls.timers.erase(id);
  if (calls.window) KillTimer(calls.window, id);
}

bool PostDispatchedCall(std::function<void()> work) noexcept {
  HWND window = ThreadWindow();
  if (!window || !work) return false;
  ThreadCalls& calls = Calls();
  try {
    calls.calls.push_back(std::move(work));
  } catch (...) {
    return false;
  }
  if (PostMessageW(window, kRunCall, 0, 0)) return true;
  // The message carries no data, so queue entries and messages must match one to one; an entry
  // whose post failed is taken back.
  calls.calls.pop_back();
  LOG(WARNING) << "[IxoDispatchedCalls] could not post, error " << GetLastError();
  return false;
}

}  // namespace ixo_win
