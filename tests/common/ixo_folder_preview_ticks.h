// Waits on an open folder preview's own 100 ms ticks: until its leave check
// has run over a whole leave delay after the pointer's last move, so a test
// can tell a preview that stays from one that has not closed yet.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "common/ixo_state_waits.h"
#include "ixo_folder_preview_window.h"

namespace ixo_test {

// Until the open popover's leave check has run over a whole leave delay
// after the pointer's last move (it closes on a tick a delay after the tick
// that found the pointer away), or it closed. The ticks are seen as this
// thread takes them from its queue; each is handled right after.
inline ::testing::AssertionResult PastFolderPreviewLeaveDelay(
    ixo_client::FolderPreviewController& controller) {
  ixo_client::IxoFolderPreview* preview = controller.open();
  if (!preview) return ::testing::AssertionFailure() << "no open preview";
  static HWND window;
  static UINT_PTR tick;
  static std::vector<ULONGLONG>* seen;
  std::vector<ULONGLONG> ticks;
  window = preview->Hwnd();
  tick = preview->tick_id();
  seen = &ticks;
  HHOOK hook = SetWindowsHookExW(
      WH_GETMESSAGE,
      [](int code, WPARAM removed, LPARAM data) -> LRESULT {
        const MSG* msg = reinterpret_cast<const MSG*>(data);
        if (code == HC_ACTION && removed == PM_REMOVE && seen && msg->hwnd == window &&
            msg->message == WM_TIMER && msg->wParam == tick) {
          seen->push_back(GetTickCount64());
        }
        return CallNextHookEx(nullptr, code, removed, data);
      },
      nullptr, GetCurrentThreadId());
  if (!hook) return ::testing::AssertionFailure() << "no message hook";
  // The first tick after the move may start the delay as late as the second
  // is taken; the close is due a delay after that.
  ::testing::AssertionResult result = WaitForState(
      [&] {
        return !controller.IsOpen() ||
               (ticks.size() >= 3 &&
                ticks.back() >= ticks[1] + ixo_client::kFolderPreviewLeaveCloseMs);
      },
      "the folder preview's ticks to pass its leave delay");
  UnhookWindowsHookEx(hook);
  seen = nullptr;
  return result;
}

}  // namespace ixo_test
