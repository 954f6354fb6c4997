// A real shell window made with the parameters the coordinator hands a new
// shell window: its menus answer from the coordinator's Spaces, profiles and
// preferences, and the Space-area menu that a real right click in the
// sidebar's empty area opens runs its pick in the coordinator.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/ixo_popup_watch.h"
#include "common/ixo_screen_capture.h"
#include "common/ixo_shown_whole.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_coordinator_shell_menus_fixture.h"
#include "ixo_i18n.h"
#include "ixo_menu.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_shell_window_menus.h"
#include "ixo_shell_app_menu_host.h"
#include "ixo_shell_hover.h"

namespace ixo_client {
namespace {

TEST_F(IxoCoordinatorShellMenusTest, MenusAnswerFromTheCoordinatorsSpacesAndPreferences) {
  MakeShell();
  IxoAppMenuHost& app = shell_->menus()->app_menu_host();
  EXPECT_TRUE(app.HasSpaceServices());
  std::vector<std::string> ids;
  for (const AppMenuSpaceRecord& record : app.ListSpaceRecords()) ids.push_back(record.id);
  std::vector<std::string> expected;
  for (const SpaceSummary& s : coordinator_->space_operations_host().AllSpaces()) {
    expected.push_back(s.id);
  }
  EXPECT_FALSE(ids.empty());
  EXPECT_EQ(ids, expected);
  EXPECT_EQ(app.DefaultSpaceId(), coordinator_->space_operations_host().DefaultSpaceId());
  EXPECT_EQ(app.ProfileLines(), coordinator_->space_operations_host().ProfileLines());

  // Edits reach the coordinator's Space manager.
  services_->steps.clear();
  app.SetSpaceProfile("home", "Other");
  app.DeleteSpace("home");
  EXPECT_NE(std::find(services_->steps.begin(), services_->steps.end(), "rebind home Other"),
            services_->steps.end());
  EXPECT_NE(std::find(services_->steps.begin(), services_->steps.end(), "delete-space home"),
            services_->steps.end());

  // The application menu's preferences are the coordinator's.
  IxoPreferences& preferences = coordinator_->preferences();
  for (bool on : {true, false}) {
    app.SetAlwaysShowBookmarkBar(on);
    EXPECT_EQ(preferences.AlwaysShowBookmarkBar(), on);
    const auto state = app.Preferences();
    ASSERT_TRUE(state.has_value());
    EXPECT_EQ(state->alwaysShowBookmarkBar, on);
  }
  app.SetLayoutMode(kIxoShellLayoutPerformance);
  EXPECT_EQ(coordinator_->settings_controller().shell_preferences().LayoutMode(), kIxoShellLayoutPerformance);
  EXPECT_EQ(shell_->layout_mode(), kIxoShellLayoutPerformance);
}

TEST_F(IxoCoordinatorShellMenusTest, WithoutSpaceOperationsTheSpaceEntriesStayOff) {
  MakeShell(/*with_operations=*/false);
  IxoAppMenuHost& app = shell_->menus()->app_menu_host();
  EXPECT_FALSE(app.HasSpaceServices());
  EXPECT_TRUE(app.ListSpaceRecords().empty());
  EXPECT_FALSE(app.DeleteSpace("home"));
}

// The label of the popup's item `index`, drawn by the menu toolkit.
std::wstring LabelAt(HMENU menu, int index) {
  const MenuItemData* item = MenuItemDataAt(menu, index);
  return item ? item->label : std::wstring();
}

// Real right click in the empty sidebar, real click on the feedback button's
// entry: the coordinator's bottom-bar preference flips.
TEST_F(IxoCoordinatorShellMenusTest, RightClickInTheSidebarOpensTheSpaceAreaMenuWhosePickReachesTheCoordinator) {
  MakeShell();
  IxoPreferences& preferences = coordinator_->preferences();
  const bool feedback_before = preferences.BottomBarShows(kBottomBarFeedback);
  const std::wstring wanted = I18nString("common.tabAreaContextMenu.bottomButtons.feedback");
  const IxoShellLayout layout = shell_->hosts()->ComputeLayout(false);
  POINT area{layout.sidebar.left + 60, layout.sidebar.bottom - 120};
  ClientToScreen(shell_->window_handle(), &area);
  const auto at = [](POINT p) { return std::to_wstring(p.x) + L" " + std::to_wstring(p.y); };

  // A lost step ends the menu instead of hanging the test.
  static std::atomic<bool> give_up{false};
  give_up = false;
  const UINT_PTR guard = SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR, DWORD) {
    if (give_up) EndMenu();
  });
  std::atomic<bool> done{false};
  // The preferences are the UI thread's: it reads them and tells the pointer.
  std::atomic<bool> flipped{false};
  std::string failure;
  std::vector<std::wstring> labels;
  std::thread user([&] {
    ixo_test::RunXdotool(L"mousemove " + at(area) + L" click 3");
    HWND popup = nullptr;
    HMENU menu = nullptr;
    const uint64_t end = GetTickCount64() + 5000;
    while (GetTickCount64() < end) {
      popup = FindWindowW(L"#32768", nullptr);
      if (popup && IsWindowVisible(popup)) {
        menu = reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0));
        if (menu && GetMenuItemCount(menu) > 0) break;
      }
      Sleep(30);
    }
    if (!menu) {
      failure = "no Space-area menu";
    } else if (!ixo_test::WaitUntilShownWhole(popup)) {
      failure = "the Space-area menu never showed whole";
    } else {
      RECT box{};
      GetWindowRect(popup, &box);
      ixo_test::SaveScreenAreaPng(box, nullptr,
                                  ixo_test::ExeDir() + L"\\coordinator_space_area_menu.png");
      // The bottom-bar buttons are a submenu: the pointer opens it, then
      // clicks the feedback entry in it.
      int buttons = -1;
      for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        labels.push_back(LabelAt(menu, i));
        if (labels.back() == I18nString("common.tabAreaContextMenu.bottomButtonsSubmenu")) {
          buttons = i;
        }
      }
      RECT item{};
      HMENU sub = buttons < 0 ? nullptr : GetSubMenu(menu, buttons);
      if (!sub || !GetMenuItemRect(nullptr, menu, buttons, &item)) {
        failure = "no bottom-bar buttons submenu";
      } else {
        ixo_test::RunXdotool(L"mousemove " + at({(item.left + item.right) / 2,
                                                 (item.top + item.bottom) / 2}));
        // It opens after the menu's hover delay, later on a loaded machine.
        const uint64_t opened_by = GetTickCount64() + 5000;
        while (!ixo_test::MenuWindowOf(sub) && GetTickCount64() < opened_by) Sleep(30);
        int index = -1;
        for (int i = 0; i < GetMenuItemCount(sub); ++i) {
          if (LabelAt(sub, i) == wanted) index = i;
        }
        RECT entry{};
        if (index < 0 || !GetMenuItemRect(nullptr, sub, index, &entry)) {
          failure = "no feedback entry";
        } else {
          // Across the submenu's row first, so the pointer does not leave it.
          const POINT across{entry.left + 8, item.top + 4};
          ixo_test::RunXdotool(L"mousemove " + at(across));
          const uint64_t crossed_by = GetTickCount64() + 5000;
          POINT cursor{};
          while (GetCursorPos(&cursor) && (cursor.x != across.x || cursor.y != across.y) &&
                 GetTickCount64() < crossed_by) {
            Sleep(30);
          }
          if (!ixo_test::PointAtMenuEntryUntilLit(sub, index, entry)) {
            failure = "the feedback entry never lit under the pointer";
          }
          RECT both{};
          UnionRect(&both, &box, &entry);
          ixo_test::SaveScreenAreaPng(both, nullptr,
                                      ixo_test::ExeDir() + L"\\coordinator_space_area_submenu.png");
          ixo_test::RunXdotool(L"click 1");
          const uint64_t picked = GetTickCount64() + 3000;
          while (!flipped && GetTickCount64() < picked) Sleep(30);
        }
      }
    }
    give_up = true;
    done = true;
  });
  const uint64_t end = GetTickCount64() + 20000;
  while (!done && GetTickCount64() < end) {
    ixo_test::PumpMessagesFor(20);
    if (preferences.BottomBarShows(kBottomBarFeedback) != feedback_before) flipped = true;
  }
  give_up = true;
  user.join();
  EXPECT_TRUE(ixo_test::WaitForMenusClosed());
  KillTimer(nullptr, guard);
  RECT window{};
  GetWindowRect(shell_->window_handle(), &window);
  ixo_test::SaveScreenAreaPng(window, nullptr,
                              ixo_test::ExeDir() + L"\\coordinator_shell_after_pick.png");

  EXPECT_EQ(failure, "");
  // The Space entries are there: the window has the coordinator's services.
  EXPECT_NE(std::find(labels.begin(), labels.end(), std::wstring(I18nString("contextMenu.renameSpace"))),
            labels.end());
  EXPECT_NE(std::find(labels.begin(), labels.end(), std::wstring(I18nString("app.activeSpaceContextMenu.themeSubmenuTitle"))),
            labels.end());
  EXPECT_EQ(preferences.BottomBarShows(kBottomBarFeedback), !feedback_before);
}

// Shows the bookmarks bar of `shell` and gives a screen point on its free
// area; {0, 0} when the bar does not show.
POINT BookmarksBarFreePoint(IxoShellWindow* shell) {
  IxoAppMenuHost& app = shell->menus()->app_menu_host();
  app.SetAlwaysShowBookmarkBar(true);
  app.SetLayoutMode(kIxoShellLayoutComfortable);
  shell->RefreshChromeMetrics();
  shell->RefreshLayout();
  UpdateWindow(shell->window_handle());
  EXPECT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_TRUE(ixo_test::WaitForPainted(shell->window_handle()));
  const IxoShellLayout layout = shell->hosts()->ComputeLayout(false);
  if (layout.bookmarksBar.left >= layout.bookmarksBar.right) return POINT{};
  POINT bar{layout.bookmarksBar.right - 40,
            (layout.bookmarksBar.top + layout.bookmarksBar.bottom) / 2};
  ClientToScreen(shell->window_handle(), &bar);
  return bar;
}

// A real right click on the bookmarks bar's free area opens the bar's own
// menu, its one item enabled outside incognito windows.
TEST_F(IxoCoordinatorShellMenusTest, RightClickOnTheBookmarksBarOpensTheBarMenu) {
  MakeShell();
  const POINT bar = BookmarksBarFreePoint(shell_.get());
  ASSERT_TRUE(bar.x != 0 || bar.y != 0) << "the bar is shown";

  static std::atomic<bool> give_up{false};
  give_up = false;
  const UINT_PTR guard = SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR, DWORD) {
    if (give_up) EndMenu();
  });
  std::atomic<bool> done{false};
  std::vector<std::wstring> labels;
  std::vector<bool> enabled;
  std::thread user([&] {
    ixo_test::RunXdotool(L"mousemove " + std::to_wstring(bar.x) + L" " + std::to_wstring(bar.y) +
                         L" click 3");
    const uint64_t end = GetTickCount64() + 5000;
    while (GetTickCount64() < end) {
      HWND popup = FindWindowW(L"#32768", nullptr);
      HMENU menu = popup && IsWindowVisible(popup)
                       ? reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0))
                       : nullptr;
      if (menu && GetMenuItemCount(menu) > 0) {
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
          const MenuItemData* data = MenuItemDataAt(menu, i);
          labels.push_back(data ? data->label : L"?");
          enabled.push_back((GetMenuState(menu, i, MF_BYPOSITION) & MF_GRAYED) == 0);
        }
        break;
      }
      Sleep(30);
    }
    give_up = true;
    done = true;
  });
  const uint64_t end = GetTickCount64() + 15000;
  while (!done && GetTickCount64() < end) ixo_test::PumpMessagesFor(20);
  give_up = true;
  user.join();
  EXPECT_TRUE(ixo_test::WaitForMenusClosed());
  KillTimer(nullptr, guard);

  EXPECT_EQ(labels, std::vector<std::wstring>{I18nString("contextMenu.newFolder")});
  EXPECT_EQ(enabled, std::vector<bool>{true});
  EXPECT_TRUE(shell_->menus()->last_pick().id.empty());
}

// The bar's menu is a right-click menu: releasing the right button over its
// item picks it, and the pick asks for the new folder's name.
TEST_F(IxoCoordinatorShellMenusTest, TheBookmarksBarMenuTakesAPickWithTheRightButton) {
  MakeShell();
  const POINT bar = BookmarksBarFreePoint(shell_.get());
  ASSERT_TRUE(bar.x != 0 || bar.y != 0) << "the bar is shown";
  const auto at = [](POINT p) { return std::to_wstring(p.x) + L" " + std::to_wstring(p.y); };

  // A lost step ends the menu and the name prompt instead of hanging the test.
  static std::atomic<bool> give_up{false};
  give_up = false;
  const UINT_PTR guard = SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR, DWORD) {
    if (!give_up) return;
    EndMenu();
    if (HWND prompt = FindWindowW(L"IxoPrompt", nullptr)) PostMessageW(prompt, WM_CLOSE, 0, 0);
  });
  std::atomic<bool> done{false};
  std::atomic<bool> prompted{false};
  std::string failure;
  std::thread user([&] {
    ixo_test::RunXdotool(L"mousemove " + at(bar) + L" click 3");
    HWND popup = nullptr;
    HMENU menu = nullptr;
    const uint64_t end = GetTickCount64() + 5000;
    while (GetTickCount64() < end) {
      popup = FindWindowW(L"#32768", nullptr);
      menu = popup && IsWindowVisible(popup)
                 ? reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0))
                 : nullptr;
      if (menu && GetMenuItemCount(menu) > 0) break;
      menu = nullptr;
      Sleep(30);
    }
    RECT item{};
    if (!menu) {
      failure = "no bar menu";
    } else if (!ixo_test::WaitUntilShownWhole(popup) ||
               !GetMenuItemRect(nullptr, menu, 0, &item)) {
      failure = "the bar menu never showed its item";
    } else {
      ixo_test::RunXdotool(L"mousemove " +
                           at({(item.left + item.right) / 2, (item.top + item.bottom) / 2}) +
                           L" click 3");
      const uint64_t asked_by = GetTickCount64() + 5000;
      while (GetTickCount64() < asked_by) {
        HWND prompt = FindWindowW(L"IxoPrompt", nullptr);
        if (prompt && IsWindowVisible(prompt)) {
          prompted = true;
          break;
        }
        Sleep(30);
      }
      if (!prompted) failure = "the right button did not pick the item";
    }
    give_up = true;
    done = true;
  });
  const uint64_t end = GetTickCount64() + 20000;
  while (!done && GetTickCount64() < end) ixo_test::PumpMessagesFor(20);
  give_up = true;
  user.join();
  const uint64_t closed_by = GetTickCount64() + 5000;
  while (FindWindowW(L"IxoPrompt", nullptr) && GetTickCount64() < closed_by) {
    ixo_test::PumpMessagesFor(20);
  }
  KillTimer(nullptr, guard);

  EXPECT_EQ(failure, "");
  EXPECT_EQ(shell_->menus()->last_pick().id, "bar.newRootFolder");
}

// While a menu a real right click opened is up, the pointer is over the menu,
// not the sidebar: the new-tab row it was hovering shows no hover, neither
// in the window's state nor on the X server's screen, whether the click was
// on the row or beside it.
TEST_F(IxoCoordinatorShellMenusTest, TheNewTabRowShowsNoHoverUnderAnOpenMenu) {
  MakeShell();
  HWND hwnd = shell_->window_handle();
  IxoSidebarViewAccess* view = shell_->hosts()->sidebar_view();
  ASSERT_NE(view, nullptr);
  const RECT row = view->NewTabRowRect();
  ASSERT_LT(row.left, row.right) << "no new-tab row";
  const IxoShellLayout layout = shell_->hosts()->ComputeLayout(false);
  const int middle = (row.top + row.bottom) / 2;
  const auto at = [hwnd](POINT client) {
    ClientToScreen(hwnd, &client);
    return std::to_wstring(client.x) + L" " + std::to_wstring(client.y);
  };
  // Inside the row's hover fill, left of where a menu opened on it shows.
  POINT probe{row.left + 3, middle};
  ClientToScreen(hwnd, &probe);
  const auto shown = [&probe] {
    const std::vector<COLORREF> pixels =
        ixo_test::XScreenAreaPixels(RECT{probe.x, probe.y, probe.x + 1, probe.y + 1});
    return pixels.empty() ? CLR_INVALID : pixels.front();
  };
  const POINT page{(layout.pane.left + layout.pane.right) / 2,
                   (layout.pane.top + layout.pane.bottom) / 2};
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + at(page)));
  ASSERT_TRUE(ixo_test::PumpMessagesUntil(
      [&] { return shell_->hosts()->hover().kind == kHoverNone; }, 15000));
  ASSERT_TRUE(ixo_test::WaitForPainted(hwnd));
  const COLORREF idle = shown();
  ASSERT_NE(idle, CLR_INVALID);

  struct Case {
    const char* name;
    POINT click;
  };
  const Case cases[] = {
      {"on the row", {row.left + 40, middle}},
      {"just below the row", {row.left + 40, row.bottom + 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const POINT center{(row.left + row.right) / 2, middle};
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + at(center)));
    ASSERT_TRUE(ixo_test::PumpMessagesUntil(
        [&] { return shell_->hosts()->hover().kind == kHoverNewTabRow && shown() != idle; },
        15000))
        << "the row never showed its hover";
    bool cleared = false;
    int kindUnderMenu = -1;
    ixo_test::PopupWatch watch(30000);
    watch.onOpen = [&](HWND popup) {
      ixo_test::WaitUntilShownWhole(popup);
      cleared = ixo_test::PumpMessagesUntil(
          [&] { return shell_->hosts()->hover().kind == kHoverNone && shown() == idle; }, 15000);
      kindUnderMenu = shell_->hosts()->hover().kind;
      RECT window{};
      GetWindowRect(hwnd, &window);
      RECT menu{};
      GetWindowRect(popup, &menu);
      UnionRect(&window, &window, &menu);
      ixo_test::SaveXScreenAreaPng(window,
                                   ixo_test::ExeDir() + L"\\coordinator_new_tab_row_under_menu.png");
      EndMenu();
    };
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + at(c.click) + L" click 3"));
    ASSERT_TRUE(ixo_test::PumpMessagesUntil(
        [&] { return watch.openings() == 1 && !watch.open(); }, 30000))
        << "no menu opened and closed";
    EXPECT_TRUE(cleared) << "hover kind under the menu: " << kindUnderMenu;
    ASSERT_TRUE(ixo_test::WaitForMenusClosed());
  }
}

}  // namespace
}  // namespace ixo_client
