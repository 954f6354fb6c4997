// How the coordinator's shell windows come on screen over the stand-in
// engine: a window opened in the background comes up without taking the
// foreground from the window the user is in.
#include <gtest/gtest.h>

#include "ixo_coordinator_real_shell_fixture.h"

namespace ixo_client {
namespace {

TEST_F(IxoCoordinatorRealShellTest, ASpaceWindowOpenedInTheBackgroundComesUpWithoutTakingTheForeground) {
  MakeShell();
  services_->space_profiles["play"] = "Default";
  IxoShellWindow* front = shell_;
  HWND front_hwnd = front->window_handle();
  ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == front_hwnd; }));

  coordinator_->window_hosting().OpenUserSpaceWindow("play", "https://play.example/",
                                                     /*activate=*/false, 0);
  ASSERT_TRUE(PumpUntil([&] {
    return shell_ != front && shell_->window_handle() && IsWindowVisible(shell_->window_handle());
  })) << "the background window never came up";
  EXPECT_EQ(shell_->CurrentSpaceId(), "play");
  EXPECT_EQ(GetForegroundWindow(), front_hwnd) << "the new window took the foreground";
}

}  // namespace
}  // namespace ixo_client
