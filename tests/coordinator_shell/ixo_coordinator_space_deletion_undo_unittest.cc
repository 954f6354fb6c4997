// Two shell windows the coordinator made over the stand-in engine: a Space
// deleted while the second one holds the keyboard focus (given by a real
// click) leaves its undo entry in that window's history alone, and Ctrl+Z
// typed there makes the Space again; the first window's history stays empty.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_coordinator_shell_window_fixture.h"
#include "ixo_space_undo_controller.h"
#include "ixo_windows_controller.h"
#include "ixo_wait_for_shell.h"

namespace ixo_client {
namespace {

class CoordinatorSpaceDeletionUndoTest : public CoordinatorWorkShellTest {
 protected:
  // A window of the default profile, beside the fixture's, in front.
  void SetUp() override {
    CoordinatorWorkShellTest::SetUp();
    if (HasFatalFailure()) return;
    second_ = engine_->OpenWindowForTesting(ixo_framework::kUser, "Default", "Other",
                                            "https://other.test/");
    ASSERT_TRUE(second_ > 0 && WaitForShellOf(*coordinator_, second_, &other_));
    ASSERT_TRUE(other_ != shell_ && other_->window_handle());
    SetWindowPos(other_->window_handle(), HWND_TOP, 120, 90, 1000, 640, SWP_SHOWWINDOW);
  }
  ixo_framework::WindowId second_ = 0;
  IxoShellWindow* other_ = nullptr;
  bool HasSpaceNamed(const std::string& name) {
    for (const SpaceListEntry& entry : manager_->SpaceListEntries()) {
      if (entry.name == name) return true;
    }
    return false;
  }
};

TEST_F(CoordinatorSpaceDeletionUndoTest, TheFocusedSecondWindowTakesTheDeletionAndItsCtrlZ) {
  const ixo_framework::WindowId second = second_;
  IxoShellWindow* other = other_;
  const HWND otherHwnd = other->window_handle();
  ASSERT_FALSE(other->CurrentSpaceId().empty());

  IxoSpace trip;
  trip.name = "Trip";
  trip.profileId = "Default";
  const std::string tripId = manager_->AddRestoredSpace(trip);
  ASSERT_FALSE(tripId.empty());

  // A real click on the second window's page gives it the keys.
  const RECT page = other->content_rect();
  POINT at{(page.left + page.right) / 2, (page.top + page.bottom) / 2};
  ClientToScreen(otherHwnd, &at);
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + std::to_wstring(at.x) + L" " +
                                         std::to_wstring(at.y) + L" click 1"));
  ASSERT_TRUE(ixo_test::WaitForForeground(otherHwnd));
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] { return coordinator_->windows().FocusedShellHwnd() == otherHwnd; },
      "the second window to hold the keyboard focus"));

  // The deletion the Space menus and the settings window run.
  ASSERT_TRUE(coordinator_->space_undo().DeleteSpace(tripId));
  ASSERT_FALSE(HasSpaceNamed("Trip"));
  EXPECT_EQ(coordinator_->space_undo().Labels(second, false),
            std::vector<std::string>{"spaceUndo.action.deleteSpace"});
  EXPECT_TRUE(coordinator_->space_undo().Labels(window_, false).empty())
      << "the first window, without the focus, took the entry too";

  ASSERT_TRUE(ixo_test::WaitForFocusIn(otherHwnd));
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key ctrl+z"));
  ASSERT_TRUE(ixo_test::WaitForState([&] { return HasSpaceNamed("Trip"); },
                                     "Ctrl+Z in the second window to make the Space again"));
  EXPECT_EQ(coordinator_->space_undo().Depths(second), std::make_pair(0, 1));
  EXPECT_EQ(coordinator_->space_undo().Depths(window_), std::make_pair(0, 0));
}

}  // namespace
}  // namespace ixo_client
