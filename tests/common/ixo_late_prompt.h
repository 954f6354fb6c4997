// A prompt the product runs in its own modal loop, watched and answered from
// a thread of its own as a person would answer it.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "common/ixo_when_window_shows.h"

namespace ixo_client {

// Whether an edit field of `window` holds `text`.
inline bool HoldsText(HWND window, const std::wstring& text) {
  struct Search {
    const std::wstring* text;
    bool found;
  } search{&text, false};
  EnumChildWindows(
      window,
      [](HWND child, LPARAM param) -> BOOL {
        auto* s = reinterpret_cast<Search*>(param);
        wchar_t name[16] = {}, held[256] = {};
        GetClassNameW(child, name, 16);
        if (lstrcmpiW(name, L"Edit") != 0) return TRUE;
        GetWindowTextW(child, held, 256);
        s->found = *s->text == held;
        return !s->found;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The title of a prompt on screen; its picture goes beside the test program
// under `picture`, *pictured telling whether it was saved.
inline std::wstring TitleAndPicture(HWND window, const std::wstring& picture, bool* pictured) {
  wchar_t caption[256] = {};
  GetWindowTextW(window, caption, 256);
  RECT area{};
  GetWindowRect(window, &area);
  *pictured = ixo_test::SaveScreenAreaPng(area, nullptr, ixo_test::ExeDir() + L"\\" + picture);
  return caption;
}

// A prompt seen from a thread of its own while the product's loop runs it:
// its owner and title are read and it is pictured, then after `wait_ms` the
// text (if any) is typed into it and Enter pressed, as a person would.
class LatePrompt {
 public:
  LatePrompt(const wchar_t* picture, DWORD wait_ms, std::wstring text)
      : watch_(L"IxoPrompt", L"", [this, picture, wait_ms, text = std::move(text)](HWND window) {
          owner_ = GetWindow(window, GW_OWNER);
          title_ = TitleAndPicture(window, picture, &pictured_);
          shown_ = window;
          // How late the answer comes is what a test asks for.
          Sleep(wait_ms);
          // Keys go to the prompt once its field or button holds the focus;
          // Return once the field holds all the typed text.
          typed_ = ixo_test::WaitForFocusIn(window) &&
                   (text.empty() || (ixo_test::RunXdotool(L"type --delay 40 '" + text + L"'") &&
                                     ixo_test::WaitForState([&] { return HoldsText(window, text); },
                                                            "the typed text in the prompt"))) &&
                   ixo_test::RunXdotool(L"key Return");
          // A prompt the keys did not reach is cancelled, and the test fails.
          ixo_test::WaitForState([&] { return !IsWindow(window); }, "the prompt to close");
          if (IsWindow(window)) PostMessageW(window, WM_KEYDOWN, VK_ESCAPE, 0);
        }) {}
  HWND shown() const { return shown_.load(); }
  // Read once shown() is set.
  HWND owner() const { return owner_; }
  const std::wstring& title() const { return title_; }
  bool pictured() const { return pictured_; }
  bool typed() const { return typed_; }

 private:
  HWND owner_ = nullptr;
  std::wstring title_;
  bool pictured_ = false;
  std::atomic<bool> typed_{false};
  std::atomic<HWND> shown_{nullptr};
  WhenWindowShows watch_;  // Last: its thread uses the members above.
};

}  // namespace ixo_client
