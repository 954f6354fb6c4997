// A real shell window made with the parameters the coordinator hands a new
// shell window, around the coordinator and the in-process stand-in engine.
#pragma once

#include <memory>

#include "ixo_coordinator_fixture.h"
#include "ixo_shell_window.h"

namespace ixo_client {

class IxoCoordinatorShellTest : public IxoCoordinatorTest {
 protected:
  void TearDown() override {
    shell_.reset();
    IxoCoordinatorTest::TearDown();
  }
  // The coordinator hosts an arriving user window; the test builds the real
  // shell window from what the coordinator handed its stand-in.
  // `space`: the Space the window shows first; none when null.
  void MakeShell(bool with_operations = true, const char* space = nullptr) {
    Ready();
    coordinator_->set_access_mode_for_testing(2);
    services_->space_profiles = {{"work", "Default"}, {"home", "Default"}};
    services_->default_space = "work";
    services_->visible_spaces = {"work", "home"};
    engine_->OpenWindowForTesting(ixo_framework::kUser, "Default", "", "");
    Pump();
    ASSERT_FALSE(services_->shell_params.empty());
    ShellWindowParams params = services_->shell_params.back();
    params.on_window_gone = nullptr;
    if (!with_operations) params.services.operations = nullptr;
    if (space) params.space_id = space;
    shell_ = std::make_unique<IxoShellWindow>(params);
    ASSERT_NE(shell_->window_handle(), nullptr);
    ASSERT_NE(shell_->menus(), nullptr);
    SetWindowPos(shell_->window_handle(), HWND_TOP, 20, 20, 1100, 700, SWP_SHOWWINDOW);
    SetForegroundWindow(shell_->window_handle());
    UpdateWindow(shell_->window_handle());
    Pump();
  }

  std::unique_ptr<IxoShellWindow> shell_;
};

}  // namespace ixo_client
