// Space undo in shell windows the coordinator made over the stand-in engine,
// with real keys: a Space deleted while a second window holds the keyboard
// focus (given by a real click) leaves its undo entry in that window's history
// alone, and Ctrl+Z typed there makes the Space again; the first window's
// history stays empty. A regular window switched to an incognito Space with
// its chord still undoes, with Ctrl+Z, an edit of the Space it showed before,
// showing that Space again first. Each window's application menu names its
// own history in its Undo and Redo entries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ixo_popup_watch.h"
#include "common/ixo_screen_capture.h"
#include "common/ixo_shown_whole.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_command_ids.h"
#include "ixo_coordinator_shell_window_fixture.h"
#include "ixo_coordinator_test_util.h"
#include "ixo_i18n.h"
#include "ixo_menu.h"
#include "ixo_shell_window_hosts.h"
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
  void ClickThePage(IxoShellWindow* shell) { ClickShellPage(*coordinator_, shell); }
  // A bookmark added in the first window's Space inside an undo group; its
  // row id in `saved`.
  void AddABookmarkInAGroup(std::string* saved) {
    const int64_t shellId = coordinator_->space_undo().ShellIdOfWindow(window_);
    ASSERT_GT(shellId, 0);
    {
      IxoSpaceUndo::GroupScope group(coordinator_->space_undo().history(), shellId, nullptr, {});
      *saved = AddBookmarkRow(coordinator_->local_store(), "Profile 2", space_, "", "Saved",
                              "https://saved.test/", /*isFolder=*/false, "", 0, 0);
    }
    ASSERT_FALSE(saved->empty());
    ASSERT_EQ(coordinator_->space_undo().Labels(window_, false),
              std::vector<std::string>{"spaceUndo.action.addBookmark"});
  }
  // Ctrl+Alt+N typed into the first window, in front: it shows an incognito Space.
  void ShowAnIncognitoSpaceByItsChord() {
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"key ctrl+alt+n"));
    ASSERT_TRUE(ixo_test::WaitForState(
        [&] {
          return IsIncognitoSpaceId(shell_->CurrentSpaceId()) && shell_->ActiveBrowserId() > 0;
        },
        "the chord to show an incognito Space in the window"));
  }
  // Opens `shell`'s application menu with a real click on its button, reads
  // the labels of its Undo and Redo entries and a picture of it, then clicks
  // Undo when `pick_undo`, else closes the menu.
  void ReadTheUndoEntries(IxoShellWindow* shell, const std::wstring& shot, bool pick_undo,
                          std::wstring* undo, std::wstring* redo) {
    const IxoShellLayout layout = shell->hosts()->ComputeLayout(false);
    POINT at{(layout.appMenu.left + layout.appMenu.right) / 2,
             (layout.appMenu.top + layout.appMenu.bottom) / 2};
    ClientToScreen(shell->window_handle(), &at);
    bool read = false;
    bool picked = false;
    ixo_test::PopupWatch watch(8000);
    watch.onOpen = [&](HWND popup) {
      ixo_test::PumpMessagesUntil([&] { return ixo_test::IsShownWhole(popup); }, 5000);
      HMENU menu = reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0));
      RECT box{};
      GetWindowRect(popup, &box);
      ixo_test::SaveScreenAreaPng(box, nullptr, ixo_test::ExeDir() + L"\\" + shot);
      int undo_at = -1;
      for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        const UINT id = GetMenuItemID(menu, i);
        const MenuItemData* item = MenuItemDataAt(menu, i);
        if (!item) continue;
        if (id == static_cast<UINT>(IxoCommand::kUndoClearAllTabs)) {
          *undo = item->label;
          undo_at = i;
        } else if (id == static_cast<UINT>(IxoCommand::kRedoClearAllTabs)) {
          *redo = item->label;
        }
      }
      read = undo_at >= 0;
      RECT entry{};
      if (pick_undo && read && GetMenuItemRect(nullptr, menu, static_cast<UINT>(undo_at), &entry)) {
        picked = ixo_test::RunXdotool(L"mousemove " + std::to_wstring((entry.left + entry.right) / 2) +
                                      L" " + std::to_wstring((entry.top + entry.bottom) / 2) +
                                      L" click 1");
        return;
      }
      EndMenu();
    };
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(at.x) + L" " +
                                     std::to_wstring(at.y) + L" click 1"));
    ASSERT_TRUE(ixo_test::PumpMessagesUntil(
        [&] { return watch.openings() > 0 && !watch.open(); }, 10000))
        << "the application menu did not open and close";
    ASSERT_TRUE(read) << "the menu has no Undo entry";
    if (pick_undo) {
      ASSERT_TRUE(picked) << "the Undo entry was not clicked";
    }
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
  SetForegroundWindow(hwnd_);
  ASSERT_TRUE(ixo_test::WaitForForeground(hwnd_));
  std::string saved;
  ASSERT_NO_FATAL_FAILURE(AddABookmarkInAGroup(&saved));

  ASSERT_NO_FATAL_FAILURE(ShowAnIncognitoSpaceByItsChord());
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

// The first window, switched by its chord to an incognito Space, names its
// edit of the Space it showed before in its Undo entry, with that Space's
// name, and undoes it when the entry is clicked; the second window, which
// recorded nothing, offers plain Undo and Redo.
TEST_F(CoordinatorSpaceUndoKeysTest, EachWindowsUndoEntryNamesItsOwnHistory) {
  std::string saved;
  ASSERT_NO_FATAL_FAILURE(AddABookmarkInAGroup(&saved));

  const std::wstring plain_undo = I18nString("settings.shortcuts.command.undo");
  const std::wstring plain_redo = I18nString("settings.shortcuts.command.redo");
  std::wstring undo, redo;
  ASSERT_NO_FATAL_FAILURE(ClickThePage(other_));
  ASSERT_NO_FATAL_FAILURE(ReadTheUndoEntries(other_, L"space_undo_menu_second_window.png",
                                             /*pick_undo=*/false, &undo, &redo));
  EXPECT_EQ(undo, plain_undo) << "the second window named the first one's history";
  EXPECT_EQ(redo, plain_redo);

  SetForegroundWindow(hwnd_);
  ASSERT_TRUE(ixo_test::WaitForForeground(hwnd_));
  ASSERT_NO_FATAL_FAILURE(ShowAnIncognitoSpaceByItsChord());
  ASSERT_NO_FATAL_FAILURE(ReadTheUndoEntries(shell_, L"space_undo_menu_other_space.png",
                                             /*pick_undo=*/true, &undo, &redo));
  EXPECT_EQ(undo, I18nFormat("spaceUndo.menu.undo",
                             {I18nFormat("spaceUndo.action.inSpace",
                                         {I18nString("spaceUndo.action.addBookmark"), L"Work"})}));
  EXPECT_EQ(redo, plain_redo);
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] { return !RowIsLive(coordinator_->local_store(), saved); },
      "the menu's Undo to take the bookmark of the Space shown before away"));
  EXPECT_EQ(shell_->CurrentSpaceId(), space_) << "the undo showed the entry's Space first";
  EXPECT_EQ(coordinator_->space_undo().Depths(window_), std::make_pair(0, 1));
}

}  // namespace
}  // namespace ixo_client
