// Waits of this area's tests on what a step drives: a window shown in front,
// and a window drawn with nothing left to paint before a screenshot.
#pragma once

#include <windows.h>

#include "common/ixo_screen_capture.h"
#include "ixo_animator.h"

namespace ixo_client {

// Whether `window` and every child of it has painted all it was asked to.
inline bool NothingLeftToPaint(HWND window) {
  if (GetUpdateRect(window, nullptr, FALSE)) return false;
  bool clean = true;
  EnumChildWindows(
      window,
      [](HWND child, LPARAM clean) -> BOOL {
        if (IsWindowVisible(child) && GetUpdateRect(child, nullptr, FALSE)) {
          *reinterpret_cast<bool*>(clean) = false;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&clean));
  return clean;
}

// Dispatches until `window` has painted all it was asked to.
inline bool PumpUntilPainted(HWND window, int ms = 10000) {
  return ixo_test::PumpMessagesUntil([&] { return NothingLeftToPaint(window); }, ms);
}

// Dispatches until `window` is visible and the foreground window.
inline bool PumpUntilShownInFront(HWND window, int ms = 10000) {
  return ixo_test::PumpMessagesUntil(
      [&] { return IsWindowVisible(window) && GetForegroundWindow() == window; }, ms);
}

// Dispatches until the pointer rests at the screen point `at`.
inline bool PumpUntilPointerAt(POINT at, int ms = 10000) {
  return ixo_test::PumpMessagesUntil(
      [&] {
        POINT now{};
        return GetCursorPos(&now) && now.x == at.x && now.y == at.y;
      },
      ms);
}

// Dispatches until the pointer rests at the screen point `at`, the input it
// made is handled and `window` has painted what that asked for.
inline bool PumpUntilPointerRests(HWND window, POINT at, int ms = 10000) {
  return ixo_test::PumpMessagesUntil(
      [&] {
        POINT now{};
        return GetCursorPos(&now) && now.x == at.x && now.y == at.y &&
               (HIWORD(GetQueueStatus(QS_INPUT)) & QS_INPUT) == 0 && NothingLeftToPaint(window);
      },
      ms);
}

// Dispatches until this thread has handled all the input it was sent.
inline bool PumpUntilInputHandled(int ms = 10000) {
  return ixo_test::PumpMessagesUntil(
      [&] { return (HIWORD(GetQueueStatus(QS_INPUT)) & QS_INPUT) == 0; }, ms);
}

// Dispatches until the left button is up and its release handled.
inline bool PumpUntilButtonUp(int ms = 10000) {
  return ixo_test::PumpMessagesUntil(
      [&] {
        return (GetAsyncKeyState(VK_LBUTTON) & 0x8000) == 0 &&
               (HIWORD(GetQueueStatus(QS_INPUT)) & QS_INPUT) == 0;
      },
      ms);
}

// Dispatches until the left button is down and its press handled.
inline bool PumpUntilButtonDown(int ms = 10000) {
  return ixo_test::PumpMessagesUntil(
      [&] {
        return (GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0 &&
               (HIWORD(GetQueueStatus(QS_INPUT)) & QS_INPUT) == 0;
      },
      ms);
}

// Dispatches until the thread's animator has run `passes` frames after the
// call, each past an animation of `ms` started then: the animations already
// running (a drag's scroll, a picture's slide) step in those frames first,
// so what they would do by then is done. False when a frame never came.
inline bool PumpUntilAnimatorRan(HWND window, int ms, int passes = 1) {
  for (int pass = 0; pass < passes; ++pass) {
    bool done = false;
    const int id = IxoAnimator::Current().Start(window, ms, kLinear, [](double, RECT*) {},
                                                [&done] { done = true; });
    if (!ixo_test::PumpMessagesUntil([&] { return done; }, ms + 10000)) {
      IxoAnimator::Current().Cancel(id);
      return false;
    }
  }
  return true;
}

}  // namespace ixo_client
