// Watches for the thread's popup menus while a test's real clicks run: it
// counts each opening, runs `onOpen` at the first one (inside the menu's own
// loop), and ends any menu still open when its time is up, so a lost click
// fails the test instead of hanging it. One watch at a time; UI thread.
#pragma once

#include <windows.h>

#include <functional>

namespace ixo_test {

class PopupWatch {
 public:
  explicit PopupWatch(ULONGLONG ms) : giveUpAt_(GetTickCount64() + ms) {
    current_ = this;
    timer_ = SetTimer(nullptr, 0, 40, &PopupWatch::Tick);
  }
  ~PopupWatch() {
    KillTimer(nullptr, timer_);
    current_ = nullptr;
  }
  PopupWatch(const PopupWatch&) = delete;
  PopupWatch& operator=(const PopupWatch&) = delete;

  std::function<void(HWND popup)> onOpen;
  int openings() const { return openings_; }
  bool open() const { return open_; }

 private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    PopupWatch* w = current_;
    if (!w) return;
    HWND popup = FindWindowW(L"#32768", nullptr);
    const bool visible = popup && IsWindowVisible(popup);
    if (visible && !w->open_) {
      ++w->openings_;
      w->open_ = true;
      if (w->openings_ == 1 && w->onOpen) w->onOpen(popup);
    } else if (!visible) {
      w->open_ = false;
    }
    if (GetTickCount64() >= w->giveUpAt_) EndMenu();
  }

  static inline PopupWatch* current_ = nullptr;
  ULONGLONG giveUpAt_;
  UINT_PTR timer_ = 0;
  int openings_ = 0;
  bool open_ = false;
};

}  // namespace ixo_test
