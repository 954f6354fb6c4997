// Space undo in shell windows the coordinator made over the stand-in engine,
// with real keys: a Space deleted while a second window holds the keyboard
// focus (given by a real click) leaves its undo entry in that window's history
// alone, and Ctrl+Z typed there makes the Space again; the first window's
// history stays empty. A regular window switched to an incognito Space with
// its chord still undoes, with Ctrl+Z, an edit of the Space it showed before,
// showing that Space again first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_coordinator_shell_window_fixture.h"
#include "ixo_space_kinds.h"
#include "ixo_tab_rows.h"
#include "ixo_space_undo_controller.h"
#include "ixo_windows_controller.h"

namespace ixo_client {
namespace {

class CoordinatorSpaceUndoKeysTest : public CoordinatorWorkShellTest {
 protected:
  // A window of the default profile, beside the fixture's, in front.
  void SetUp() override {
    CoordinatorWorkShellTest::SetUp();
    if (HasFatalFailure()) return;
    other_ = OpenDefaultProfileWindow(&second_);
    ASSERT_TRUE(other_ && other_->window_handle());
    SetWindowPos(other_->window_handle(), HWND_TOP, 120, 90, 1000, 640, SWP_SHOWWINDOW);
  }
  // A real click in the middle of `shell`'s page: the window comes to the
  // front with the keyboard focus on its page, out of any text field.
  void ClickThePage(IxoShellWindow* shell) {
    const HWND window = shell->window_handle();
    const RECT page = shell->content_rect();
    POINT at{(page.left + page.right) / 2, (page.top + page.bottom) / 2};
    ClientToScreen(window, &at);
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + std::to_wstring(at.x) + L" " +
                                           std::to_wstring(at.y) + L" click 1"));
    ASSERT_TRUE(ixo_test::WaitForForeground(window));
    ASSERT_TRUE(ixo_test::WaitForState(
        [&] {
          wchar_t name[16] = {};
          GetClassNameW(GetFocus(), name, 16);
          return coordinator_->windows().FocusedShellHwnd() == window &&
                 _wcsicmp(name, L"Edit") != 0;
        },
        "the window's page to hold the keyboard focus"));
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

TEST_F(CoordinatorSpaceUndoKeysTest, TheFocusedSecondWindowTakesTheDeletionAndItsCtrlZ) {
  const ixo_framework::WindowId second = second_;
  IxoShellWindow* other = other_;
  const HWND otherHwnd = other->window_handle();
  ASSERT_FALSE(other->CurrentSpaceId().empty());

  const std::string tripId = AddDefaultProfileSpace("Trip");
  ASSERT_FALSE(tripId.empty());

  // A real click on the second window's page gives it the keys.
  ClickThePage(other);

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

TEST_F(CoordinatorSpaceUndoKeysTest, ARegularWindowOnAnIncognitoSpaceUndoesItsEarlierSpace) {
  const int64_t shellId = coordinator_->space_undo().ShellIdOfWindow(window_);
  ASSERT_GT(shellId, 0);
  SetForegroundWindow(hwnd_);
  ASSERT_TRUE(ixo_test::WaitForForeground(hwnd_));
  std::string saved;
  {
    IxoSpaceUndo::GroupScope group(coordinator_->space_undo().history(), shellId, nullptr, {});
    saved = AddBookmarkRow(coordinator_->local_store(), "Profile 2", space_, "", "Saved",
                           "https://saved.test/", /*isFolder=*/false, "", 0, 0);
  }
  ASSERT_FALSE(saved.empty());
  ASSERT_EQ(coordinator_->space_undo().Labels(window_, false),
            std::vector<std::string>{"spaceUndo.action.addBookmark"});

  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key ctrl+alt+n"));
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] { return IsIncognitoSpaceId(shell_->CurrentSpaceId()) && shell_->ActiveBrowserId() > 0; },
      "the chord to show an incognito Space in the window"));
  // The new tab's address field has the keys, and Ctrl+Z there is its own:
  // a click on the page gives them to the page.
  ClickThePage(shell_);
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key ctrl+z"));
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] { return !RowIsLive(coordinator_->local_store(), saved); },
      "Ctrl+Z to take the bookmark of the Space shown before away"));
  EXPECT_EQ(shell_->CurrentSpaceId(), space_) << "the undo showed the entry's Space first";
  EXPECT_EQ(coordinator_->space_undo().Depths(window_), std::make_pair(0, 1));
}

}  // namespace
}  // namespace ixo_client
