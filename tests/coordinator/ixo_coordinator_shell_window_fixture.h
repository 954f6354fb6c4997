// A shell window the coordinator made over the stand-in engine for a window of
// a second profile, shown in front at (40, 40), 1000 x 640, on that profile's
// own Space "Work".
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "ixo_built_in_coordinator.h"
#include "ixo_shell_window.h"
#include "ixo_space_manager.h"
#include "ixo_wait_for_shell.h"

namespace ixo_client {

class CoordinatorWorkShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(built_.started());
    manager_ = coordinator_->services().space_manager().manager();
    ASSERT_NE(manager_, nullptr);
    // A window of the second profile shows that profile's Space.
    IxoSpace work;
    work.name = "Work";
    work.profileId = "Profile 2";
    space_ = manager_->AddRestoredSpace(work);
    ASSERT_FALSE(space_.empty());
    window_ = engine_->OpenWindowForTesting(ixo_framework::kUser, "Profile 2", "Page",
                                            "https://example.test/");
    ASSERT_GT(window_, 0);
    ASSERT_TRUE(WaitForShellOf(*coordinator_, window_, &shell_));
    hwnd_ = shell_->window_handle();
    ASSERT_NE(hwnd_, nullptr);
    SetWindowPos(hwnd_, HWND_TOP, 40, 40, 1000, 640, SWP_SHOWWINDOW);
    SetForegroundWindow(hwnd_);
    ASSERT_TRUE(ixo_test::WaitForForeground(hwnd_));
    ASSERT_EQ(shell_->CurrentSpaceId(), space_);
  }

  // A Space of the default profile, at the end of the list; "" on failure.
  std::string AddDefaultProfileSpace(const std::string& name) {
    IxoSpace space;
    space.name = name;
    space.profileId = "Default";
    return manager_->AddRestoredSpace(space);
  }
  // A second shell window, for a window of the default profile: its engine
  // window in `window`; null when the coordinator made none.
  IxoShellWindow* OpenDefaultProfileWindow(ixo_framework::WindowId* window) {
    *window = engine_->OpenWindowForTesting(ixo_framework::kUser, "Default", "Other",
                                            "https://other.test/");
    IxoShellWindow* shell = nullptr;
    if (*window <= 0 || !WaitForShellOf(*coordinator_, *window, &shell) || shell == shell_) {
      return nullptr;
    }
    return shell;
  }

  BuiltInCoordinator built_;
  IxoCoordinator* coordinator_ = &built_.coordinator();
  ixo_engine::IxoStandInFramework* engine_ = &built_.engine();
  IxoSpaceManager* manager_ = nullptr;
  ixo_framework::WindowId window_ = 0;
  IxoShellWindow* shell_ = nullptr;
  HWND hwnd_ = nullptr;
  std::string space_;
};

}  // namespace ixo_client
