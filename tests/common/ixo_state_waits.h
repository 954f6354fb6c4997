// Waits for the state a test drives, never a set time: a window of the
// coordinator shown, in front, holding the focus, painted; input handled;
// the messages posted before handled. Each fails with what it waited for.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <functional>
#include <source_location>
#include <string>

#include "common/ixo_screen_capture.h"
#include "common/ixo_test_util.h"
#include "common/ixo_test_wait.h"

namespace ixo_test {

// Dispatches what this thread's queue holds, and what handling it queues
// in turn, until the queue is empty (at most 50 rounds, for work that
// queues itself on); waits for nothing.
inline void DispatchQueued() {
  MSG msg;
  for (int round = 0; round < 50; ++round) {
    bool any = false;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      any = true;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (!any) break;
  }
}

// How long a wait for a state the test drove gives it: ample for a loaded
// machine, well inside the hang watchdog's limit.
constexpr int kStateWaitMs = 15000;

// Dispatches messages until `done` answers true; a failure naming `what`
// when it has not within `ms`. For ASSERT_TRUE / EXPECT_TRUE.
inline ::testing::AssertionResult WaitForState(
    const std::function<bool()>& done, const std::string& what, int ms = kStateWaitMs,
    std::source_location where = std::source_location::current()) {
  const WaitingFor waiting(what, where);
  if (PumpMessagesUntil(done, ms)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "waited " << ms << " ms for " << what << " ("
                                       << where.file_name() << ":" << where.line() << ")";
}

inline std::string WindowName(HWND window) {
  wchar_t name[64] = L"?";
  if (window) GetClassNameW(window, name, 64);
  char text[96];
  snprintf(text, sizeof(text), "%p (%ls)", static_cast<void*>(window), name);
  return text;
}

// Until `window` is shown (it and its owners visible).
inline ::testing::AssertionResult WaitForVisible(
    HWND window, std::source_location where = std::source_location::current()) {
  return WaitForState([&] { return window && IsWindowVisible(window); },
                      "window " + WindowName(window) + " to be shown", kStateWaitMs, where);
}

// Until `window` is the foreground window and its own thread has it active:
// until then typed keys still go to the window that was in front.
inline ::testing::AssertionResult WaitForForeground(
    HWND window, std::source_location where = std::source_location::current()) {
  const DWORD thread = GetWindowThreadProcessId(window, nullptr);
  ::testing::AssertionResult result = WaitForState(
      [&] {
        GUITHREADINFO info{};
        info.cbSize = sizeof(info);
        return GetForegroundWindow() == window && GetGUIThreadInfo(thread, &info) &&
               info.hwndActive == window;
      },
      "window " + WindowName(window) + " to come to the front", kStateWaitMs, where);
  if (!result) result << "; in front: " << WindowName(GetForegroundWindow());
  return result;
}

// Until the keyboard focus of `window`'s thread is on `window` or inside it.
inline ::testing::AssertionResult WaitForFocusIn(
    HWND window, std::source_location where = std::source_location::current()) {
  const DWORD thread = GetWindowThreadProcessId(window, nullptr);
  return WaitForState(
      [&] {
        GUITHREADINFO info{};
        info.cbSize = sizeof(info);
        return GetGUIThreadInfo(thread, &info) && info.hwndFocus &&
               (info.hwndFocus == window || IsChild(window, info.hwndFocus));
      },
      "the focus to be in window " + WindowName(window), kStateWaitMs, where);
}

// Whether a shown window of `window`'s thread (it, the popups and panels
// beside it, and the windows inside them) still has a part to paint.
inline bool HasPendingPaint(HWND window) {
  struct Search {
    static BOOL CALLBACK Child(HWND w, LPARAM found) {
      if (!IsWindowVisible(w) || !GetUpdateRect(w, nullptr, FALSE)) return TRUE;
      *reinterpret_cast<bool*>(found) = true;
      return FALSE;
    }
    static BOOL CALLBACK Top(HWND w, LPARAM found) {
      if (!IsWindowVisible(w)) return TRUE;
      if (GetUpdateRect(w, nullptr, FALSE)) {
        *reinterpret_cast<bool*>(found) = true;
        return FALSE;
      }
      EnumChildWindows(w, Child, found);
      return !*reinterpret_cast<bool*>(found);
    }
  };
  bool pending = false;
  EnumThreadWindows(GetWindowThreadProcessId(window, nullptr), Search::Top,
                    reinterpret_cast<LPARAM>(&pending));
  return pending;
}

// Until this thread's queue is empty and the shown windows of `window`'s
// thread have nothing left to paint: the state a screenshot of it shows.
inline ::testing::AssertionResult WaitForPainted(
    HWND window, std::source_location where = std::source_location::current()) {
  return WaitForState(
      [&] {
        // WM_PAINT comes only once the queue holds nothing else.
        DispatchQueued();
        return IsWindow(window) && !HasPendingPaint(window);
      },
      "window " + WindowName(window) + " to be painted", kStateWaitMs, where);
}

// Runs xdotool with `words` (real input, e.g. L"key ctrl+t" or L"mousemove
// 10 20 click 1") and returns once this thread has handled what they sent:
// a key of no use to the product (Pause, which the X keymap has, so Wine
// knows it) sent after them comes through a low-level hook of this thread,
// which swallows it, and the queue is then drained.
// For input to this thread's windows; a menu or dialog on another thread
// waits for what the input opens or changes there instead. Keys held with a
// click in one command can reach the queue behind the click while the hook
// runs: such input goes by RunXdotool, and the test waits for what it changes.
inline ::testing::AssertionResult SendInputAndWait(
    const std::wstring& words, std::source_location where = std::source_location::current()) {
  static bool* seen = nullptr;
  bool marker_up = false;
  seen = &marker_up;
  HHOOK hook = SetWindowsHookExW(
      WH_KEYBOARD_LL,
      [](int code, WPARAM message, LPARAM data) -> LRESULT {
        const auto* key = reinterpret_cast<const KBDLLHOOKSTRUCT*>(data);
        if (code == HC_ACTION && key->vkCode == VK_PAUSE) {
          if ((message == WM_KEYUP || message == WM_SYSKEYUP) && seen) *seen = true;
          return 1;
        }
        return CallNextHookEx(nullptr, code, message, data);
      },
      GetModuleHandleW(nullptr), 0);
  if (!hook) return ::testing::AssertionFailure() << "no keyboard hook";
  std::string shown;
  for (wchar_t c : words) shown += c < 128 ? static_cast<char>(c) : '?';
  ::testing::AssertionResult result =
      // Apart: xdotool's "type" takes every word after it as text.
      RunXdotool(words) && RunXdotool(L"key Pause")
          ? WaitForState([&] { return marker_up; }, "the input \"" + shown + "\" to come through",
                         kStateWaitMs, where)
          : ::testing::AssertionFailure() << "xdotool failed on \"" << shown << "\"";
  UnhookWindowsHookEx(hook);
  seen = nullptr;
  // The messages it queued, and what handling them posted.
  if (result) DispatchQueued();
  return result;
}

// Returns once this thread has handled the input sent before the call (by
// xdotool, from any thread, while it ran its messages or not): the Pause
// sent here comes behind that input and is itself the marker.
inline ::testing::AssertionResult WaitForInputHandled(
    std::source_location where = std::source_location::current()) {
  return SendInputAndWait(L"key Pause", where);
}

// Returns once every message posted to this thread before the call, and
// what handling them posted in turn, has been handled: a marker posted
// behind them comes back, again until one comes back with nothing else
// handled before it (at most 50 rounds, for work that posts itself on).
// What a test checks that something did NOT happen waits for this first.
inline ::testing::AssertionResult WaitForPostedMessages(
    std::source_location where = std::source_location::current()) {
  static const wchar_t* const kClass = L"IxoTestQueueMarker";
  static bool registered = false;
  if (!registered) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
      if (m == WM_APP) {
        *reinterpret_cast<bool*>(lp) = true;
        return 0;
      }
      return DefWindowProcW(w, m, wp, lp);
    };
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kClass;
    registered = RegisterClassW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }
  HWND marker = CreateWindowW(kClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
  if (!marker) return ::testing::AssertionFailure() << "no marker window";
  const WaitingFor waiting("the messages posted before to be handled", where);
  const ULONGLONG until = GetTickCount64() + kStateWaitMs;
  ::testing::AssertionResult result = ::testing::AssertionSuccess();
  for (int round = 0; round < 50; ++round) {
    bool handled = false;
    int others = 0;
    if (!PostMessageW(marker, WM_APP, 0, reinterpret_cast<LPARAM>(&handled))) {
      result = ::testing::AssertionFailure() << "no marker could be posted";
      break;
    }
    while (!handled && GetTickCount64() < until) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.hwnd != marker && msg.message != WM_TIMER && msg.message != WM_PAINT) ++others;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
    }
    if (!handled) {
      result = ::testing::AssertionFailure()
               << "waited " << kStateWaitMs << " ms for the messages posted before to be handled ("
               << where.file_name() << ":" << where.line() << ")";
      break;
    }
    if (others == 0) break;
  }
  DestroyWindow(marker);
  return result;
}

// Until no menu shows any more and what picking from it posted has been
// handled: a menu's loop runs inside the test thread's dispatching, and a
// pick is acted on once that loop has ended.
inline ::testing::AssertionResult WaitForMenusClosed(
    std::source_location where = std::source_location::current()) {
  ::testing::AssertionResult closed = WaitForState(
      [] {
        for (HWND w = FindWindowExW(nullptr, nullptr, L"#32768", nullptr); w;
             w = FindWindowExW(nullptr, w, L"#32768", nullptr)) {
          if (IsWindowVisible(w)) return false;
        }
        return true;
      },
      "the open menus to close", kStateWaitMs, where);
  return closed ? WaitForPostedMessages(where) : closed;
}

}  // namespace ixo_test
