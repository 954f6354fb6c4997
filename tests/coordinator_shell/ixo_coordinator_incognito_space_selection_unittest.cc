// A regular window of the built-in coordinator switched to an incognito Space
// with its real chord: two of its tab rows selected with real Ctrl+clicks
// open the selection's menu on a real right click. The menu keeps nothing of
// the private tabs (no bookmarks, no folder, no other Space to move or copy
// them to) but still groups, splits and closes them, and its Copy Links,
// clicked for real, puts both pages' addresses on the clipboard.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/ixo_popup_watch.h"
#include "common/ixo_screen_capture.h"
#include "common/ixo_shown_whole.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_coordinator_shell_window_fixture.h"
#include "ixo_i18n.h"
#include "ixo_menu.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_sidebar_view_access.h"
#include "ixo_space_kinds.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

using ixo_framework::TabId;

// Drives the selection's context menu in an incognito Space through real input and judges it by
// what a person would see. The test opens two tabs straight on the engine, finds their rows
// through the sidebar view, and Ctrl+clicks and right-clicks at those screen points. While the
// menu is up, a popup watch collects its labels and clicks Copy Links; the labels are compared
// with a table only after the menu has closed. The order matters: the watch must exist before the
// right click, and the clipboard is given other text before the pick.
class CoordinatorIncognitoSpaceSelectionTest : public CoordinatorWorkShellTest {
 protected:
  IxoSidebarViewAccess* View() { return shell_->hosts()->sidebar_view(); }
  // The screen point in the middle of the row showing `tab`; false without one.
  bool RowOf(TabId tab, POINT* at) {
    // Matches a row by its first pane only, so a tab that sits second in a split row is not found.
    // Rows with no width are skipped too, since they have no middle to click. On false, `at` is
    // left as it was.
    for (const SidebarTabRow& row : View()->TabRows()) {
      if (row.panes.empty() || row.panes[0].tabId != tab || row.rect.left >= row.rect.right) {
        continue;
      }
      *at = POINT{(row.rect.left + row.rect.right) / 2, (row.rect.top + row.rect.bottom) / 2};
      ClientToScreen(hwnd_, at);
      return true;
    }
    return false;
  }
  static std::wstring Xy(POINT p) { return std::to_wstring(p.x) + L" " + std::to_wstring(p.y); }
};

TEST_F(CoordinatorIncognitoSpaceSelectionTest, TheSelectionsMenuKeepsNoneOfThePrivateTabs) {
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key ctrl+alt+n"));
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] { return IsIncognitoSpaceId(shell_->CurrentSpaceId()) && shell_->ActiveBrowserId() > 0; },
      "the chord to show an incognito Space in the window", 15000));
  const ixo_framework::WindowId browser = shell_->ActiveBrowserId();
  TabId first = 0;
  TabId second = 0;
  engine_->OpenTab(&first, browser, "https://first.private.test/");
  engine_->OpenTab(&second, browser, "https://second.private.test/");
  ASSERT_GT(first, 0);
  ASSERT_GT(second, 0);
  POINT firstRow{};
  POINT secondRow{};
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] {
        // The tabs were opened on the engine directly, so each poll refreshes the window cache and
        // then invalidates the shell's model before asking for the rows. Both points are written
        // by the poll that succeeds and are reused for every later click.
        coordinator_->window_cache().Refresh(engine_, browser);
        shell_->InvalidateModel();
        return RowOf(first, &firstRow) && RowOf(second, &secondRow);
      },
      "the sidebar to show both private tabs"));

  // Ctrl is released after each click, so no modifier is still down when the right click comes.
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + Xy(firstRow) +
                                   L" keydown ctrl click 1 keyup ctrl mousemove " +
                                   Xy(secondRow) + L" keydown ctrl click 1 keyup ctrl"));
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] {
        const SidebarMultiSelection selection = View()->MultiSelection();
        return selection.tabRows.size() == 2;
      },
      "both rows selected", 15000));
  // A known text that holds neither address, so the wait at the end can be met only by what is
  // copied after this point.
  ASSERT_TRUE(ixo_test::SetClipboardText(L"before"));

  std::vector<std::wstring> labels;
  bool picked = false;
  const std::wstring copy = I18nString("common.tabMultiSelectionContextMenu.copyLinksAction");
  ixo_test::PopupWatch watch(15000);
  // Runs while the menu is open, and must either click an entry or end the menu. It writes to
  // `labels` and `picked` by reference, so both are declared before the watch and outlive it.
  watch.onOpen = [&](HWND popup) {
    ixo_test::PumpMessagesUntil([&] { return ixo_test::IsShownWhole(popup); }, 5000);
    HMENU menu = reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0));
    RECT box{};
    GetWindowRect(popup, &box);
    ixo_test::SaveScreenAreaPng(box, nullptr,
                                ixo_test::ExeDir() + L"\\coordinator_incognito_space_selection.png");
    int copy_at = -1;
    // `i` counts separators as well, because GetMenuItemRect below takes a position in the whole
    // menu. With a separator at 1 and Copy Links at 2, copy_at is 2, although its label is the
    // second one collected.
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
      const MenuItemData* item = MenuItemDataAt(menu, i);
      if (!item || item->isSeparator) continue;
      labels.push_back(item->label);
      if (item->label == copy) copy_at = i;
    }
    RECT entry{};
    // With no window given, the rectangle of a popup menu's entry comes back in screen
    // coordinates, so its middle goes to the pointer without ClientToScreen.
    if (copy_at >= 0 && GetMenuItemRect(nullptr, menu, static_cast<UINT>(copy_at), &entry)) {
      picked = ixo_test::RunXdotool(L"mousemove " + Xy(POINT{(entry.left + entry.right) / 2,
                                                             (entry.top + entry.bottom) / 2}) +
                                    L" click 1");
      return;
    }
    // Reached when Copy Links is missing or has no rectangle. Ending the menu lets the wait below
    // finish at once, and `picked` stays false for the later assertion.
    EndMenu();
  };
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + Xy(secondRow) + L" click 3"));
  // Needs an opening as well as no open menu: before the right click takes effect nothing is open
  // either, and that must not count as done.
  ASSERT_TRUE(ixo_test::PumpMessagesUntil([&] { return watch.openings() > 0 && !watch.open(); },
                                          30000))
      << "the selection's menu did not open and close";

  const struct {
    const char* key;
    bool offered;
  } kCases[] = {
      {"common.tabMultiSelectionContextMenu.duplicateTabsAction", true},
      {"common.tabMultiSelectionContextMenu.copyLinksAction", true},
      {"common.tabMultiSelectionContextMenu.openAsSplitAction", true},
      {"common.tabMultiSelectionContextMenu.addToNewGroupAction", true},
      {"common.tabMultiSelectionContextMenu.closeTabsAction", true},
      {"common.tabMultiSelectionContextMenu.closeOtherTabsAction", true},
      {"common.tabMultiSelectionContextMenu.addToBookmarksAction", false},
      {"common.tabMultiSelectionContextMenu.addToFolderSubmenu", false},
      {"common.tabMultiSelectionContextMenu.moveToSpaceSubmenu", false},
      {"common.tabMultiSelectionContextMenu.cloneToSpaceSubmenu", false},
  };
  // Labels are compared whole and in the current language. A mismatch does not stop the loop, so
  // one run reports each entry that is wrongly offered or withheld.
  for (const auto& c : kCases) {
    const bool shown = std::find(labels.begin(), labels.end(), std::wstring(I18nString(c.key))) !=
                       labels.end();
    EXPECT_EQ(shown, c.offered) << c.key;
  }
  ASSERT_TRUE(picked) << "Copy Links was not clicked";
  EXPECT_TRUE(ixo_test::WaitForState(
      [&] {
        const std::wstring text = ixo_test::ClipboardText();
        return text.find(L"https://first.private.test/") != std::wstring::npos &&
               text.find(L"https://second.private.test/") != std::wstring::npos;
      },
      "both addresses on the clipboard", 15000))
      << WideToUtf8(ixo_test::ClipboardText());
  EXPECT_TRUE(View()->MultiSelection().tabRows.empty()) << "the pick keeps the selection";
}

}  // namespace
}  // namespace ixo_client
