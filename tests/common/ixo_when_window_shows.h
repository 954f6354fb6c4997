// Waits for a window the product shows in a modal loop of its own.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "common/ixo_shown_whole.h"

namespace ixo_client {

// Acts on a window the product shows modally (a menu, the system's folder
// dialog) from a thread of its own, since the product's modal loop holds the
// test thread meanwhile: once a visible top-level window of `className`
// and/or `title` exists, `act` runs with it. `shown()` tells whether it came.
class WhenWindowShows {
 public:
  WhenWindowShows(const wchar_t* className, std::wstring title, std::function<void(HWND)> act)
      : thread_([this, className, title = std::move(title), act = std::move(act)] {
          const ULONGLONG end = GetTickCount64() + 15000;
          while (GetTickCount64() < end) {
            HWND found = FindWindowW(className, title.empty() ? nullptr : title.c_str());
            if (found && IsWindowVisible(found)) {
              // Input sent while the window still fades in, or before it has
              // the front its keys come through, is lost on a loaded machine.
              ixo_test::WaitUntilShownWhole(found);
              if (!IsMenuWindow(found)) WaitForFront(found, end);
              shown_ = true;
              act(found);
              return;
            }
            Sleep(50);
          }
        }) {}
  ~WhenWindowShows() { thread_.join(); }
  bool shown() const { return shown_; }

 private:
  static bool IsMenuWindow(HWND window) {
    wchar_t name[16] = {};
    return GetClassNameW(window, name, 16) && std::wstring(name) == L"#32768";
  }
  // A menu takes its keys through its owner's loop; any other window shown
  // modally takes the front itself.
  static void WaitForFront(HWND window, ULONGLONG end) {
    while (GetTickCount64() < end && IsWindow(window)) {
      HWND front = GetForegroundWindow();
      if (front && GetAncestor(front, GA_ROOT) == window) return;
      Sleep(20);
    }
  }

  std::atomic<bool> shown_{false};
  std::thread thread_;
};

}  // namespace ixo_client
