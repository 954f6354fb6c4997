// Waits for a window the product shows in a modal loop of its own.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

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
              Sleep(400);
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
  std::atomic<bool> shown_{false};
  std::thread thread_;
};

}  // namespace ixo_client
