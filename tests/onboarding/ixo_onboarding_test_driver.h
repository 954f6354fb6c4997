// Drives a first-run window as a person would: real clicks (xdotool) on the
// painted controls, and screenshots of the window as the X server shows it.
#pragma once

#include <string>

#include "common/ixo_state_waits.h"
#include "common/ixo_screen_capture.h"
#include "common/ixo_test_util.h"
#include "ixo_onboarding_window.h"

namespace ixo_test {

class OnboardingDriver {
 public:
  explicit OnboardingDriver(const ixo_client::IxoOnboardingWindow* window) : window_(window) {}

  const ixo_client::OnboardingControl* Find(int kind, int value = -1) const {
    for (const ixo_client::OnboardingControl& c : window_->controls()) {
      if (c.kind == kind && (value < 0 || c.value == value)) return &c;
    }
    return nullptr;
  }
  bool ClickClient(POINT point) const {
    ClientToScreen(window_->Hwnd(), &point);
    const ::testing::AssertionResult sent = SendInputAndWait(
        L"mousemove " + std::to_wstring(point.x) + L" " + std::to_wstring(point.y) + L" click 1");
    EXPECT_TRUE(sent);
    return static_cast<bool>(sent);
  }
  // A click at the centre of the control's painted rectangle.
  bool Click(int kind, int value = -1) const {
    const ixo_client::OnboardingControl* c = Find(kind, value);
    return c && ClickClient(POINT{(c->rect.left + c->rect.right) / 2,
                                  (c->rect.top + c->rect.bottom) / 2});
  }
  // The box at a check row's left edge, not the links inside its text.
  bool ClickCheckBox(int kind) const {
    const ixo_client::OnboardingControl* c = Find(kind);
    return c && ClickClient(POINT{c->rect.left + 4, c->rect.top + 8});
  }
  bool Keys(const std::wstring& keys) const {
    const ::testing::AssertionResult sent = SendInputAndWait(L"key " + keys);
    EXPECT_TRUE(sent);
    return static_cast<bool>(sent);
  }
  bool Shot(const std::wstring& file) const {
    RECT rect{};
    GetWindowRect(window_->Hwnd(), &rect);
    return SaveXScreenAreaPng(rect, ExeDir() + L"\\" + file + L".png");
  }

 private:
  const ixo_client::IxoOnboardingWindow* window_;
};

}  // namespace ixo_test
