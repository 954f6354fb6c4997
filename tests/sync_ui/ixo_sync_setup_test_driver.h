// Drives the sync setup window as a person would: real clicks on its painted
// controls and real typing (xdotool), screenshots of the window as the X
// server shows it, and its automation state parsed.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_json_reader.h"
#include "ixo_json_value.h"
#include "ixo_prompt.h"
#include "ixo_prompt_variants.h"
#include "ixo_sync_setup_window.h"
#include "ixo_text_conversion.h"

namespace ixo_sync_ui_test {

inline ixo_client::IxoSyncSetupWindow* Window() { return ixo_client::CurrentSyncSetupWindow(); }

inline bool ClickScreen(POINT point) {
  const ::testing::AssertionResult sent = ixo_test::SendInputAndWait(
      L"mousemove " + std::to_wstring(point.x) + L" " + std::to_wstring(point.y) + L" click 1");
  EXPECT_TRUE(sent);
  return static_cast<bool>(sent);
}

// A click at the centre of the painted control with that action number.
inline bool ClickAction(int action) {
  ixo_client::IxoSyncSetupWindow* w = Window();
  if (!w) return false;
  const ixo_client::SetupButton* b = w->FindButton(action);
  if (!b) return false;
  POINT p{(b->bounds.left + b->bounds.right) / 2, (b->bounds.top + b->bounds.bottom) / 2};
  ClientToScreen(w->Hwnd(), &p);
  return ClickScreen(p);
}

inline bool Keys(const std::wstring& keys) {
  const ::testing::AssertionResult sent = ixo_test::SendInputAndWait(L"key --delay 40 " + keys);
  EXPECT_TRUE(sent);
  return static_cast<bool>(sent);
}

inline bool Type(const std::wstring& text) {
  const ::testing::AssertionResult sent =
      ixo_test::SendInputAndWait(L"type --delay 30 '" + text + L"'");
  EXPECT_TRUE(sent);
  return static_cast<bool>(sent);
}

inline bool Shot(const std::wstring& name) {
  ixo_client::IxoSyncSetupWindow* w = Window();
  if (!w || !ixo_test::WaitForPainted(w->Hwnd())) return false;
  RECT rect{};
  GetWindowRect(w->Hwnd(), &rect);
  return ixo_test::SaveXScreenAreaPng(rect, ixo_test::ExeDir() + L"\\sync-setup-" + name +
                                                L".png");
}

inline base::DictValue State() {
  ixo_client::IxoSyncSetupWindow* w = Window();
  if (!w) return base::DictValue();
  std::optional<base::DictValue> state = ixo_client::ParseJsonDict(w->AutomationStateJson(), 0, 64);
  return state ? std::move(*state) : base::DictValue();
}

inline std::string Page() {
  const base::DictValue state = State();
  const std::string* page = state.FindString("page");
  return page ? *page : std::string("closed");
}

inline std::wstring FieldText() {
  ixo_client::IxoSyncSetupWindow* w = Window();
  if (!w || !w->recovery_code_field()) return std::wstring();
  wchar_t text[128] = {};
  GetWindowTextW(w->recovery_code_field(), text, 128);
  return text;
}

// Answers every confirmation prompt of its lifetime by a real click on its
// confirm button (or its cancel button while `confirm` is false), from inside
// the prompt's own loop once it is on screen; the first one is screenshotted
// as sync-setup-<shot>.png. One at a time.
class PromptClicker {
 public:
  explicit PromptClicker(std::wstring shot) : shot_(std::move(shot)) {
    current_ = this;
    ixo_client::SetPromptObserverForTesting(&PromptClicker::Observe, nullptr);
  }
  ~PromptClicker() {
    ixo_client::SetPromptObserverForTesting(nullptr, nullptr);
    current_ = nullptr;
  }
  PromptClicker(const PromptClicker&) = delete;
  PromptClicker& operator=(const PromptClicker&) = delete;

  std::vector<std::wstring> titles;
  bool confirm = true;
  bool shot = false;

 private:
  static void Observe(ixo_client::IxoPrompt* prompt, void*) {
    current_->titles.push_back(prompt->spec().title);
    shown_ = prompt;
    SetTimer(nullptr, 0, 400, &PromptClicker::Answer);
  }
  static void CALLBACK Answer(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    PromptClicker* self = current_;
    if (!self || !shown_) return;
    RECT r{};
    GetWindowRect(shown_->Hwnd(), &r);
    if (!self->shot) {
      self->shot = ixo_test::SaveXScreenAreaPng(
          r, ixo_test::ExeDir() + L"\\sync-setup-" + self->shot_ + L".png");
    }
    RECT b{};
    GetWindowRect(shown_->button(self->confirm ? 0 : 1), &b);
    ixo_test::RunXdotool(L"mousemove " + std::to_wstring((b.left + b.right) / 2) + L" " +
                         std::to_wstring((b.top + b.bottom) / 2) + L" click 1");
  }

  static inline PromptClicker* current_ = nullptr;
  static inline ixo_client::IxoPrompt* shown_ = nullptr;
  std::wstring shot_;
};

// The clipboard's Unicode text, empty when it holds none.
inline std::string ClipboardText() {
  std::string out;
  if (!OpenClipboard(nullptr)) return out;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* text = static_cast<const wchar_t*>(GlobalLock(data))) {
      out = ixo_client::WideToUtf8(text);
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return out;
}

}  // namespace ixo_sync_ui_test
