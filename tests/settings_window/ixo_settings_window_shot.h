// A screenshot of the settings window as it stands on the desktop, saved
// beside the test program under `file`.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_settings_window.h"

namespace ixo_client {

inline void ShotSettingsWindow(IxoSettingsWindow* w, const std::wstring& file) {
  ASSERT_NE(w, nullptr);
  SetForegroundWindow(w->Hwnd());
  ASSERT_TRUE(ixo_test::WaitForForeground(w->Hwnd()));
  ASSERT_TRUE(ixo_test::WaitForPainted(w->Hwnd()));
  RECT rect{};
  GetWindowRect(w->Hwnd(), &rect);
  EXPECT_TRUE(ixo_test::SaveXScreenAreaPng(rect, ixo_test::ExeDir() + L"\\" + file));
}

}  // namespace ixo_client
