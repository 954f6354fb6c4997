// Shortcuts pressed on the X server reach their commands in the product: the
// coordinator's own keyboard hook, a shell window the coordinator made over
// the stand-in engine, and that window's application menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "coordinator/ixo_built_in_coordinator.h"
#include "coordinator/ixo_coordinator_test_util.h"
#include "ixo_agent_space_manager.h"
#include "ixo_i18n.h"
#include "ixo_keyboard_shortcuts_fixture.h"
#include "ixo_local_store.h"
#include "ixo_search_tabs_panel.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_shell_window_menus.h"
#include "ixo_sidebar_view_access.h"
#include "ixo_tab_rows.h"
#include "ixo_text_conversion.h"
#include "ixo_toast.h"

namespace ixo_client {
namespace {

using ixo_framework::WindowId;

// The engine-run shortcuts: each key reaches the engine once, on the page of
// the window that had the focus.
TEST_F(IxoKeyboardShortcutsTest, EngineShortcutsReachTheFocusedWindowsPage) {
  const auto reloads = [this] { return EventsMatching(R"("op":"Reload")"); };
  struct Case {
    const wchar_t* keys;
    std::function<size_t()> seen;
    // 0: the key is not a shortcut and reaches nothing.
    size_t times;
  };
  const std::vector<Case> kCases = {
      {L"F5", reloads, 1},
      {L"ctrl+r", reloads, 1},
      {L"shift+F5", reloads, 0},
      {L"ctrl+KP_Add", [this] { return CommandsRun(38001); }, 1},
      {L"ctrl+KP_Subtract", [this] { return CommandsRun(38003); }, 1},
      {L"ctrl+f", [this] { return CommandsRun(37000); }, 1},
      {L"ctrl+0", [this] { return CommandsRun(38002); }, 1},
  };
  for (const Case& c : kCases) {
    const size_t before = c.seen();
    Press(c.keys);
    EXPECT_EQ(c.seen(), before + c.times) << c.keys;
  }
}

TEST_F(IxoKeyboardShortcutsTest, TabAndSpaceShortcutsChangeTheWindow) {
  const size_t tabs = engine().FindWindow(window_)->tabs.size();
  Press(L"ctrl+t");
  EXPECT_EQ(engine().FindWindow(window_)->tabs.size(), tabs + 1) << "Ctrl+T opened a tab";

  SpaceRestoreRecord second;
  second.name = "Second";
  second.profileId = "Default";
  const std::string second_id = coordinator().services().space_manager().CreateSpaceFrom(second);
  ASSERT_FALSE(second_id.empty());
  ASSERT_NE(shell_->CurrentSpaceId(), second_id);
  // What the new Space's notices posted to the window.
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  // The window does not host the second Space: it starts the switch, which
  // the coordinator carries on.
  const size_t switches = SpaceSwitches();
  Press(L"ctrl+2");
  EXPECT_EQ(SpaceSwitches(), switches + 1) << "Ctrl+2 asked for the second Space";
  Press(L"ctrl+9");
  EXPECT_EQ(SpaceSwitches(), switches + 1) << "there is no ninth Space";
}

// Of two shell windows, a chord runs in the one that has the focus: a new
// tab and the sidebar toggle go to the second window while it is focused,
// and back to the first once that one takes the focus again.
TEST_F(IxoKeyboardShortcutsTest, OfTwoWindowsTheFocusedOneRunsTheChord) {
  const WindowId first_window = window_;
  IxoShellWindow* const first = shell_;
  WindowId second_window = 0;
  IxoShellWindow* const second = OpenSecondWindow(&second_window);
  ASSERT_NE(second, nullptr) << "the second shell window never showed";
  ASSERT_NE(second, first);
  const auto tabs_of = [this](WindowId window) { return engine().FindWindow(window)->tabs.size(); };
  const size_t first_tabs = tabs_of(first_window);
  const size_t second_tabs = tabs_of(second_window);

  FocusOn(second);
  Press(L"ctrl+t");
  EXPECT_EQ(tabs_of(second_window), second_tabs + 1) << "the focused window got the tab";
  EXPECT_EQ(tabs_of(first_window), first_tabs);
  Press(L"ctrl+s");
  EXPECT_TRUE(second->hosts()->sidebar_hidden());
  EXPECT_FALSE(first->hosts()->sidebar_hidden());

  FocusOn(first);
  Press(L"ctrl+t");
  EXPECT_EQ(tabs_of(first_window), first_tabs + 1);
  EXPECT_EQ(tabs_of(second_window), second_tabs + 1);
  EXPECT_TRUE(second->hosts()->sidebar_hidden()) << "the second window's sidebar stays hidden";
}

// Clearing all tabs from the keyboard in the second of two windows clears
// that window only; its toast sits over it, and the undo chord there brings
// the tabs back.
TEST_F(IxoKeyboardShortcutsTest, OfTwoWindowsTheFocusedOneIsClearedAndUndoneFromTheKeyboard) {
  ixo_framework::TabId ignored = 0;
  engine().OpenTab(&ignored, window_, "https://first-b.example/");
  WindowId second_window = 0;
  IxoShellWindow* const second = OpenSecondWindow(&second_window);
  ASSERT_NE(second, nullptr) << "the second shell window never showed";
  const ixo_framework::TabId kept = engine().FindWindow(second_window)->tabs.front().id;
  for (const char* url : {"https://second-b.example/", "https://second-c.example/"}) {
    engine().OpenTab(&ignored, second_window, url);
  }
  ASSERT_TRUE(engine().ActivateTab(second_window, kept));
  const std::vector<std::string> first_urls = UrlsOf(window_);
  const std::vector<std::string> second_urls = UrlsOf(second_window);
  ASSERT_EQ(second_urls.size(), 3u);
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] { return coordinator().tab_clearing().CanClearTabs(second_window); },
      "the second window's tabs clearable"));

  FocusOn(second);
  Press(L"ctrl+shift+k");
  ASSERT_TRUE(ixo_test::WaitForState([&] { return UrlsOf(second_window).size() == 1; },
                                     "the second window cleared"));
  EXPECT_EQ(UrlsOf(second_window), std::vector<std::string>{second_urls.front()});
  EXPECT_EQ(UrlsOf(window_), first_urls) << "the window behind keeps its tabs";
  ASSERT_NO_FATAL_FAILURE(ExpectClearedToastOver(second->window_handle()));

  Press(L"ctrl+z");
  ASSERT_TRUE(ixo_test::WaitForState([&] { return UrlsOf(second_window).size() == 3; },
                                     "the second window's tabs back"));
  EXPECT_EQ(UrlsOf(second_window), second_urls);
  EXPECT_EQ(UrlsOf(window_), first_urls);
}

// A regular window showing an incognito Space clears that Space's own engine
// window from the keyboard: the toast comes over the window and Ctrl+Z brings
// the tabs back, while the window's regular Space keeps its tabs.
TEST_F(IxoKeyboardShortcutsTest, AnIncognitoSpaceInARegularWindowIsClearedAndUndoneFromTheKeyboard) {
  ixo_framework::TabId ignored = 0;
  engine().OpenTab(&ignored, window_, "https://regular-b.example/");
  const std::vector<std::string> regular_urls = UrlsOf(window_);

  Press(L"ctrl+alt+n");
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] {
        const WindowId shown = shell_->ActiveBrowserId();
        return shell_->IsIncognito() && shown > 0 && shown != window_ &&
               engine().FindWindow(shown) != nullptr;
      },
      "the window showing a new incognito Space"));
  const WindowId incognito = shell_->ActiveBrowserId();
  const ixo_framework::TabId kept = engine().FindWindow(incognito)->tabs.front().id;
  for (const char* url : {"https://private-b.example/", "https://private-c.example/"}) {
    engine().OpenTab(&ignored, incognito, url);
  }
  ASSERT_TRUE(engine().ActivateTab(incognito, kept));
  const std::vector<std::string> incognito_urls = UrlsOf(incognito);
  ASSERT_EQ(incognito_urls.size(), 3u);
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] { return coordinator().tab_clearing().CanClearTabs(incognito); },
      "the incognito Space's tabs clearable"));
  // The new Space put the keys in its address field, where Ctrl+Z is the
  // field's own: a click on the page takes them there.
  RECT page{};
  ASSERT_TRUE(GetWindowRect(engine().FindWindow(incognito)->page, &page));
  Input(L"mousemove " + std::to_wstring((page.left + page.right) / 2) + L" " +
        std::to_wstring((page.top + page.bottom) / 2) + L" click 1");
  const auto focus_is_edit = [] {
    wchar_t name[32] = {};
    if (HWND focus = GetFocus()) GetClassNameW(focus, name, 32);
    return std::wstring(name) == L"Edit";
  };
  ASSERT_TRUE(ixo_test::WaitForState([&] { return !focus_is_edit(); },
                                     "the keys out of the address field"));

  Press(L"ctrl+shift+k");
  ASSERT_TRUE(ixo_test::WaitForState([&] { return UrlsOf(incognito).size() == 1; },
                                     "the incognito Space cleared"));
  EXPECT_EQ(UrlsOf(incognito), std::vector<std::string>{incognito_urls.front()});
  EXPECT_EQ(UrlsOf(window_), regular_urls) << "the regular Space keeps its tabs";
  ASSERT_NO_FATAL_FAILURE(ExpectClearedToastOver(hwnd_));
  RECT box{};
  GetWindowRect(hwnd_, &box);
  ixo_test::SaveScreenAreaPng(box, nullptr,
                              ixo_test::ExeDir() + L"\\keyboard_incognito_space_cleared.png");

  Press(L"ctrl+z");
  ASSERT_TRUE(ixo_test::WaitForState([&] { return UrlsOf(incognito).size() == 3; },
                                     "the incognito Space's tabs back"));
  EXPECT_EQ(UrlsOf(incognito), incognito_urls);
  EXPECT_EQ(UrlsOf(window_), regular_urls);
}

// Ctrl+D in a window watching an agent's task, the user in control, bookmarks
// the agent's page in the Space the window shows, the agent's, under
// "Default" as every other saved row of that Space, and says so.
TEST_F(IxoKeyboardShortcutsTest, CtrlDInAWindowWatchingAnAgentsTaskBookmarksItsPage) {
  coordinator().preferences().SetCdpAgentAccessEnabled(true);
  auto* agents = dynamic_cast<IxoAgentSpaceManager*>(&coordinator().services().agent_spaces());
  ASSERT_NE(agents, nullptr);
  WindowRequest request;
  request.task_id = "bookmark-watch";
  request.agent_name = "codex";
  ASSERT_NE(coordinator().window_hosting().RequestBrowser(WindowRequestKind::kAgentTask, "Default",
                                                          false, 0, std::move(request)),
            0);
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] {
        const AgentSpaceRecord* task = agents->FindTask("bookmark-watch");
        return task && task->windowId > 0 && !task->spaceId.empty();
      },
      "the agent's task and its browser"));
  const AgentSpaceRecord* task = agents->FindTask("bookmark-watch");
  const WindowId agent_window = static_cast<WindowId>(task->windowId);
  const std::string agent_space = task->spaceId;
  const std::string page = "https://agent-page.example/";
  ixo_framework::TabId tab = 0;
  engine().OpenTab(&tab, agent_window, page.c_str());
  ASSERT_GT(tab, 0);
  ASSERT_TRUE(engine().ActivateTab(agent_window, tab));
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] {
        const ixo_framework::WindowSnapshotTab* front =
            coordinator().window_cache().ActiveTab(agent_window);
        return front && front->url == page;
      },
      "the agent's page in front of its browser"));

  coordinator().agents().WatchTask("bookmark-watch", coordinator().agents().ShellIdOf(shell_));
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] {
        return agents->WatchHandedOver() && shell_->HandedOverTask() == "bookmark-watch" &&
               shell_->CurrentSpaceId() == agent_space;
      },
      "the agent's browser handed into the window"));
  // While the agent drives, the window ignores tab commands: the user takes
  // control first.
  coordinator().agents().TakeControl("bookmark-watch");
  ASSERT_TRUE(ixo_test::WaitForState([&] { return !shell_->IsAgentDriven(); },
                                     "the user in control of the agent's page"));
  const auto bookmarks = [&] {
    std::vector<std::string> urls;
    for (const LocalStoreTabRow& row : ListSpaceBookmarkRows(
             coordinator().local_store(), "Default", agent_space, RowFaviconForm::kNone)) {
      urls.push_back(row.url);
    }
    return urls;
  };
  ASSERT_TRUE(bookmarks().empty());

  Press(L"ctrl+d");
  ASSERT_TRUE(ixo_test::WaitForState([&] { return !bookmarks().empty(); },
                                     "a bookmark of the agent's page"));
  EXPECT_EQ(bookmarks(), std::vector<std::string>{page});
  ASSERT_TRUE(ixo_test::WaitForState([] { return CurrentToast() != nullptr; }, "the toast"));
  EXPECT_EQ(GetWindow(CurrentToast()->Hwnd(), GW_OWNER), hwnd_);
  EXPECT_EQ(CurrentToast()->title(), I18nString("browser.bookmarkShortcut.savedToast"));
  RECT box{};
  GetWindowRect(hwnd_, &box);
  ixo_test::SaveScreenAreaPng(box, nullptr,
                              ixo_test::ExeDir() + L"\\keyboard_agent_page_bookmarked.png");
}

// Ctrl+Alt+N pressed in a window opened incognito, which holds no Space, makes
// the new incognito Space in the person's regular window and brings that
// window forward.
TEST_F(IxoKeyboardShortcutsTest, CtrlAltNInAWindowOpenedIncognitoOpensTheSpaceInTheRegularWindow) {
  Press(L"ctrl+shift+n");
  IxoShellWindow* incognito = nullptr;
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] {
        for (WindowId id : engine().window_ids()) {
          auto* shell =
              dynamic_cast<IxoShellWindow*>(coordinator().shell_table().FindByKey(id));
          if (shell && shell != shell_ && shell->IsIncognito() && shell->window_handle() &&
              IsWindowVisible(shell->window_handle())) {
            incognito = shell;
            return true;
          }
        }
        return false;
      },
      "the window opened incognito"));
  IxoShellWindow* regular = shell_;
  const std::string regular_space = regular->CurrentSpaceId();
  FocusOn(incognito);

  Press(L"ctrl+alt+n");
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] {
        const std::string shown = regular->CurrentSpaceId();
        return shown != regular_space && shown.rfind("space.incognito.", 0) == 0;
      },
      "the regular window showing a new incognito Space"));
  EXPECT_EQ(incognito->CurrentSpaceId(), "") << "the window opened incognito took a Space";
  EXPECT_TRUE(ixo_test::WaitForForeground(regular->window_handle()))
      << "the regular window stayed behind the incognito one";
}

// The user's shortcut table: Ctrl+S hides the sidebar, and shows it again.
TEST_F(IxoKeyboardShortcutsTest, TheSidebarShortcutTogglesTheSidebar) {
  ASSERT_FALSE(shell_->hosts()->sidebar_hidden());
  Press(L"ctrl+s");
  EXPECT_TRUE(shell_->hosts()->sidebar_hidden());
  Press(L"ctrl+s");
  EXPECT_FALSE(shell_->hosts()->sidebar_hidden());
}

// Escape with tabs selected in the sidebar drops the selection, wherever the
// keyboard focus is in the window.
TEST_F(IxoKeyboardShortcutsTest, EscapeClearsTheSidebarsSelection) {
  ASSERT_NO_FATAL_FAILURE(SelectTheLastTwoRows());
  RECT box{};
  GetWindowRect(hwnd_, &box);
  ixo_test::SaveScreenAreaPng(box, nullptr, ixo_test::ExeDir() + L"\\keyboard_selected_rows.png");
  Press(L"Escape");
  EXPECT_EQ(SelectedTabRows(), 0u);
}

// With a peek open over the page, Escape closes the peek and leaves the
// sidebar's selection; the next Escape clears the selection.
TEST_F(IxoKeyboardShortcutsTest, EscapeClosesAnOpenPeekBeforeTheSelection) {
  ASSERT_NO_FATAL_FAILURE(SelectTheLastTwoRows());
  const ixo_framework::WindowSnapshotTab* active = coordinator().window_cache().ActiveTab(window_);
  ASSERT_NE(active, nullptr);
  const WindowId peek = engine().OpenSurfaceWindowForTesting(
      ixo_framework::kPeek, window_, active->tab_id, "Peeked", "https://peeked.example/");
  ASSERT_GT(peek, 0);
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] { return coordinator().services().surfaces().HasPeekToDismiss(hwnd_); },
      "the peek over the page"));
  TakeFocus();

  Press(L"Escape");
  ASSERT_TRUE(ixo_test::WaitForState([&] { return engine().FindWindow(peek) == nullptr; },
                                     "Escape to close the peek"));
  EXPECT_GE(SelectedTabRows(), 2u) << "the same Escape cleared the selection too";

  Press(L"Escape");
  EXPECT_EQ(SelectedTabRows(), 0u);
}

// F10, Alt+F, Alt+E and a lone Alt tap open the application menu at its
// button; Escape closes it again.
TEST_F(IxoKeyboardShortcutsTest, MenuKeysOpenTheApplicationMenu) {
  // A lost step ends the menu instead of hanging the test; what it ended
  // is noted.
  static std::atomic<bool> give_up{false};
  static std::atomic<bool> ended_one{false};
  give_up = false;
  const UINT_PTR guard = SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR, DWORD) {
    if (!give_up) return;
    HWND popup = FindWindowW(L"#32768", nullptr);
    if (popup && IsWindowVisible(popup)) ended_one = true;
    EndMenu();
  });
  const IxoShellLayout layout = shell_->hosts()->ComputeLayout(false);
  ASSERT_LT(layout.appMenu.left, layout.appMenu.right) << "the window shows its menu button";
  RECT button = layout.appMenu;
  MapWindowPoints(hwnd_, nullptr, reinterpret_cast<POINT*>(&button), 2);
  const std::wstring kKeys[] = {L"F10", L"alt+f", L"alt+e", L"alt"};
  for (const std::wstring& keys : kKeys) {
    int items = 0;
    RECT box{};
    bool closed = false;
    give_up = false;
    Press(keys, [&] {
      HWND popup = nullptr;
      const ULONGLONG end = GetTickCount64() + 5000;
      while (GetTickCount64() < end) {
        popup = FindWindowW(L"#32768", nullptr);
        HMENU menu = popup && IsWindowVisible(popup)
                         ? reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0))
                         : nullptr;
        if (menu && GetMenuItemCount(menu) > 0) {
          items = GetMenuItemCount(menu);
          break;
        }
        Sleep(30);
      }
      if (items > 0) {
        // Drawn before its picture is taken.
        const ULONGLONG drawn = GetTickCount64() + 5000;
        while (GetUpdateRect(popup, nullptr, FALSE) && GetTickCount64() < drawn) Sleep(30);
        GetWindowRect(popup, &box);
        if (keys == L"F10") {
          RECT area{};
          GetWindowRect(hwnd_, &area);
          UnionRect(&area, &area, &box);
          ixo_test::SaveScreenAreaPng(area, nullptr,
                                      ixo_test::ExeDir() + L"\\keyboard_f10_app_menu.png");
        }
        ixo_test::RunXdotool(L"key Escape");
        const ULONGLONG gone = GetTickCount64() + 3000;
        while (IsWindowVisible(popup) && GetTickCount64() < gone) Sleep(30);
        closed = !IsWindowVisible(popup);
      }
      give_up = true;
    });
    EXPECT_GT(items, 10) << keys << ": the application menu's root";
    EXPECT_TRUE(closed) << keys << ": Escape closes it";
    EXPECT_FALSE(shell_->menus()->app_menu().showing()) << keys;
    // Right-aligned at the menu button's right edge.
    if (items > 0) {
      EXPECT_NEAR(box.right, button.right, 2) << keys;
    }
  }
  // A key that is not a shortcut opens nothing: a menu it opened would run
  // its loop inside the key's handling, which Press waits for, and the
  // guard would end it there.
  give_up = true;
  ended_one = false;
  Press(L"a");
  KillTimer(nullptr, guard);
  EXPECT_FALSE(ended_one) << "the key opened a menu";
  EXPECT_FALSE(FindWindowW(L"#32768", nullptr) && IsWindowVisible(FindWindowW(L"#32768", nullptr)));
}

// Of two windows, a lone Alt opens the focused one's application menu; a
// press of the mouse while Alt is down, on that window's page or on the
// other window's, makes it no tap, so letting Alt go opens no menu in
// either window.
TEST_F(IxoKeyboardShortcutsTest, OfTwoWindowsAClickWhileAltIsDownOpensNoMenuAtItsRelease) {
  // A menu opened runs its loop inside the key's handling, which Input waits
  // for; the guard notes it there and ends it.
  static std::atomic<bool> menu_shown{false};
  menu_shown = false;
  const UINT_PTR guard = SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR, DWORD) {
    HWND popup = FindWindowW(L"#32768", nullptr);
    if (!popup || !IsWindowVisible(popup)) return;
    menu_shown = true;
    EndMenu();
  });
  IxoShellWindow* const first = shell_;
  WindowId second_window = 0;
  IxoShellWindow* const second = OpenSecondWindow(&second_window);
  ASSERT_NE(second, nullptr) << "the second shell window never showed";
  // The first window's page stays in sight left of the second window.
  RECT first_frame{};
  GetWindowRect(first->window_handle(), &first_frame);
  const int second_left = (first_frame.left + first_frame.right) / 2 + 40;
  SetWindowPos(second->window_handle(), HWND_TOP, second_left, first_frame.top + 40,
               first_frame.right - second_left + 40, first_frame.bottom - first_frame.top,
               SWP_SHOWWINDOW);
  const auto page_point = [](IxoShellWindow* shell, LONG right_limit) {
    RECT content = shell->content_rect();
    MapWindowPoints(shell->window_handle(), nullptr, reinterpret_cast<POINT*>(&content), 2);
    const LONG right = std::min(content.right, right_limit);
    return POINT{(content.left + right) / 2, (content.top + content.bottom) / 2};
  };
  const POINT on_second = page_point(second, LONG_MAX);
  const POINT on_first = page_point(first, second_left);
  ASSERT_EQ(GetAncestor(WindowFromPoint(on_second), GA_ROOT), second->window_handle());
  ASSERT_EQ(GetAncestor(WindowFromPoint(on_first), GA_ROOT), first->window_handle())
      << "the first window's page shows beside the second window";
  const auto at = [](POINT p) {
    return L" mousemove " + std::to_wstring(p.x) + L" " + std::to_wstring(p.y) + L" click 1";
  };
  const struct {
    const char* what;
    std::wstring between;  // what the mouse does while Alt is down
    bool menu;
    IxoShellWindow* focused_after;
  } kCases[] = {
      {"Alt alone", L"", true, second},
      {"a click on its own page", at(on_second), false, second},
      {"a click on the other window's page", at(on_first), false, first},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    FocusOn(second);
    menu_shown = false;
    Input(L"keydown alt" + c.between + L" keyup alt");
    EXPECT_EQ(menu_shown.load(), c.menu);
    EXPECT_FALSE(first->menus()->app_menu().showing());
    EXPECT_FALSE(second->menus()->app_menu().showing());
    EXPECT_TRUE(ixo_test::PumpMessagesUntil(
        [&] { return coordinator().windows().FocusedShellHwnd() == c.focused_after->window_handle(); },
        ixo_test::kStateWaitMs))
        << "the click went to the window it names";
  }
  KillTimer(nullptr, guard);
}

// While the application menu runs its loop, the browser's chords are the
// menu's: no tab opens or closes and no window opens behind it, and Escape
// then closes only the menu.
TEST_F(IxoKeyboardShortcutsTest, ChordsPressedIntoTheOpenMenuRunNothingBehindIt) {
  static std::atomic<bool> give_up{false};
  give_up = false;
  const UINT_PTR guard = SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR, DWORD) {
    if (give_up) EndMenu();
  });
  const std::vector<std::string> tabs = UrlsOf(window_);
  const size_t shells = coordinator().shell_table().All().size();
  bool opened = false;
  bool closed = false;
  Press(L"F10", [&] {
    // This thread runs no messages: it looks, the test's thread runs the menu.
    HWND popup = nullptr;
    const ULONGLONG end = GetTickCount64() + ixo_test::kStateWaitMs;
    while (!opened && GetTickCount64() < end) {
      popup = FindWindowW(L"#32768", nullptr);
      opened = popup && IsWindowVisible(popup);
      if (!opened) Sleep(30);
    }
    if (opened) {
      // In order: the menu's loop takes the chords before the Escape.
      ixo_test::RunXdotool(L"key ctrl+t ctrl+w ctrl+shift+n ctrl+Tab Escape");
      const ULONGLONG gone = GetTickCount64() + ixo_test::kStateWaitMs;
      while (IsWindowVisible(popup) && GetTickCount64() < gone) Sleep(30);
      closed = !IsWindowVisible(popup);
    }
    give_up = true;
  });
  KillTimer(nullptr, guard);
  ASSERT_TRUE(opened);
  EXPECT_TRUE(closed) << "Escape closes the menu";
  EXPECT_EQ(UrlsOf(window_), tabs) << "no tab opened or closed behind the menu";
  EXPECT_EQ(coordinator().shell_table().All().size(), shells) << "no window opened";
  EXPECT_TRUE(IsWindowVisible(hwnd_));
  // Afterwards the chords are the browser's again.
  Press(L"ctrl+t");
  EXPECT_EQ(UrlsOf(window_).size(), tabs.size() + 1) << "Ctrl+T opens a tab once the menu is gone";
}

// A closed tab comes back at its place in the sidebar's list, in front, by
// Ctrl+Shift+T and by History > Reopen Closed Tab; the menu offers the entry
// exactly while there is a closed tab to reopen.
TEST_F(IxoKeyboardShortcutsTest, AReopenedTabReturnsToItsPlaceInTheList) {
  const std::vector<std::string> urls = OpenFourTabs();
  ASSERT_TRUE(ixo_test::PumpMessagesUntil([&] { return EngineUrls() == urls; }, 10000))
      << "the engine never held the four tabs";
  IxoSidebarViewAccess* view = shell_->hosts()->sidebar_view();
  ASSERT_NE(view, nullptr);
  auto engine_urls = [&] { return EngineUrls(); };
  auto active_url = [&] {
    const auto* w = engine().FindWindow(window_);
    return w->tabs.empty() ? std::string() : w->tabs[w->active].url;
  };
  auto sidebar_urls = [&] {
    view->Refresh();
    std::vector<std::string> out;
    for (const SidebarTabRow& row : view->TabRows()) {
      if (!row.panes.empty()) out.push_back(WideToUtf8(row.panes[0].url));
    }
    return out;
  };
  auto pump_until = [](const std::function<bool()>& done) {
    const ULONGLONG end = GetTickCount64() + 5000;
    while (!done() && GetTickCount64() < end) ixo_test::PumpMessagesFor(20);
    return done();
  };
  ASSERT_EQ(engine_urls(), urls);
  ASSERT_TRUE(pump_until([&] { return sidebar_urls() == urls; }));
  const IxoShellLayout layout = shell_->hosts()->ComputeLayout(false);
  POINT menu_button{(layout.appMenu.left + layout.appMenu.right) / 2,
                    (layout.appMenu.top + layout.appMenu.bottom) / 2};
  ClientToScreen(hwnd_, &menu_button);
  const std::wstring history = I18nString("appMenu.history");
  const std::wstring reopen = I18nString("appMenu.reopenClosedTab");
  auto reopen_offered = [&] {
    UINT state = 0;
    EXPECT_EQ(MenuEntryStateOnPath(menu_button, 1, {history}, reopen, &state), "");
    return (state & (MF_GRAYED | MF_DISABLED)) == 0;
  };
  EXPECT_FALSE(reopen_offered()) << "nothing was closed yet";

  struct Case {
    const char* name;
    bool menu;
  };
  for (const Case& c : {Case{"Ctrl+Shift+T", false}, Case{"History > Reopen Closed Tab", true}}) {
    SCOPED_TRACE(c.name);
    // A real click on the third row brings its tab to the front; Ctrl+W closes it.
    std::vector<SidebarTabRow> rows = view->TabRows();
    ASSERT_EQ(rows.size(), urls.size());
    POINT row{(rows[2].rect.left + rows[2].rect.right) / 2,
              (rows[2].rect.top + rows[2].rect.bottom) / 2};
    ClientToScreen(hwnd_, &row);
    Input(L"mousemove " + std::to_wstring(row.x) + L" " + std::to_wstring(row.y) + L" click 1");
    ASSERT_TRUE(pump_until([&] { return active_url() == urls[2]; })) << active_url();
    Press(L"ctrl+w");
    ASSERT_TRUE(pump_until([&] { return engine_urls().size() == urls.size() - 1; }));
    ASSERT_TRUE(pump_until([&] { return sidebar_urls().size() == urls.size() - 1; }));

    if (c.menu) {
      EXPECT_TRUE(reopen_offered()) << "a closed tab waits";
      TakeFocus();
      ASSERT_EQ(ClickAndPickMenuPath(menu_button, 1, {history, reopen}), "");
    } else {
      Press(L"ctrl+shift+t");
    }
    ASSERT_TRUE(pump_until([&] { return engine_urls().size() == urls.size(); }));
    EXPECT_EQ(engine_urls(), urls) << "the tab is back at its place";
    EXPECT_EQ(active_url(), urls[2]) << "and in front";
    EXPECT_TRUE(pump_until([&] { return sidebar_urls() == urls; }))
        << "the sidebar lists it there: " << ::testing::PrintToString(sidebar_urls());
  }
  EXPECT_FALSE(reopen_offered()) << "every closed tab came back";
  RECT box{};
  GetWindowRect(hwnd_, &box);
  ixo_test::SaveScreenAreaPng(box, nullptr, ixo_test::ExeDir() + L"\\keyboard_reopened_tab.png");
}

// A tab the engine reopens (Ctrl+Shift+T, History > Reopen Closed Tab) spends
// the undo entry of its closing: the next Ctrl+Z undoes the closing before
// it and never opens a second copy of the reopened page.
TEST_F(IxoKeyboardShortcutsTest, AReopenedTabSpendsTheUndoOfItsClosing) {
  const std::vector<std::string> urls = OpenFourTabs();
  IxoSidebarViewAccess* view = shell_->hosts()->sidebar_view();
  ASSERT_NE(view, nullptr);
  auto engine_urls = [&] { return EngineUrls(); };
  auto pump_until = [](const std::function<bool()>& done) {
    return ixo_test::PumpMessagesUntil(done, 10000);
  };
  auto undo_labels = [&] { return coordinator().space_undo().Labels(window_, /*redo=*/false); };
  // A real click on the row of `url` brings its tab to the front; Ctrl+W closes it.
  auto close_by_keys = [&](const std::string& url) {
    view->Refresh();
    for (const SidebarTabRow& row : view->TabRows()) {
      if (row.panes.empty() || WideToUtf8(row.panes[0].url) != url) continue;
      POINT at{(row.rect.left + row.rect.right) / 2, (row.rect.top + row.rect.bottom) / 2};
      ClientToScreen(hwnd_, &at);
      Input(L"mousemove " + std::to_wstring(at.x) + L" " + std::to_wstring(at.y) + L" click 1");
      break;
    }
    const auto* w = engine().FindWindow(window_);
    EXPECT_TRUE(pump_until([&] { return !w->tabs.empty() && w->tabs[w->active].url == url; }))
        << url << " came to the front";
    const size_t labels = undo_labels().size();
    Press(L"ctrl+w");
    EXPECT_TRUE(pump_until([&] { return undo_labels().size() == labels + 1; }))
        << "closing " << url << " can be undone";
  };
  ASSERT_TRUE(pump_until([&] { return engine_urls() == urls; }));
  const IxoShellLayout layout = shell_->hosts()->ComputeLayout(false);
  POINT menu_button{(layout.appMenu.left + layout.appMenu.right) / 2,
                    (layout.appMenu.top + layout.appMenu.bottom) / 2};
  ClientToScreen(hwnd_, &menu_button);

  for (const bool menu : {false, true}) {
    SCOPED_TRACE(menu ? "History > Reopen Closed Tab" : "Ctrl+Shift+T");
    close_by_keys(urls[1]);
    close_by_keys(urls[2]);
    ASSERT_EQ(engine_urls().size(), urls.size() - 2);
    const std::vector<std::string> before = undo_labels();
    if (menu) {
      TakeFocus();
      ASSERT_EQ(ClickAndPickMenuPath(menu_button, 1, {I18nString("appMenu.history"),
                                                      I18nString("appMenu.reopenClosedTab")}),
                "");
    } else {
      Press(L"ctrl+shift+t");
    }
    ASSERT_TRUE(pump_until([&] { return engine_urls().size() == urls.size() - 1; }));
    EXPECT_TRUE(pump_until([&] { return undo_labels().size() + 1 == before.size(); }))
        << "the reopened tab's closing is no longer offered for undo";

    Press(L"ctrl+z");
    ASSERT_TRUE(pump_until([&] { return engine_urls().size() == urls.size(); }))
        << "Ctrl+Z reopened a tab";
    EXPECT_EQ(engine_urls(), urls) << "the tab closed first came back, the reopened one stays "
                                   << "single: " << ::testing::PrintToString(engine_urls());
  }
  RECT box{};
  GetWindowRect(hwnd_, &box);
  ixo_test::SaveScreenAreaPng(box, nullptr, ixo_test::ExeDir() + L"\\keyboard_reopen_undo.png");
}

// In a window opened incognito with a real Ctrl+Shift+N, Ctrl+Shift+T
// brings back the tab Ctrl+W closed there, while the History menu offers no
// reopening in that window.
TEST_F(IxoKeyboardShortcutsTest, CtrlShiftTReopensATabClosedInAWindowOpenedIncognito) {
  const std::vector<std::string> regular_urls = EngineUrls();
  IxoShellWindow* const regular = SwitchToIncognitoWindowByKeys();
  ASSERT_NE(regular, nullptr) << "no incognito window came";
  const std::string url = "https://private-page.example/";
  ixo_framework::TabId tab = 0;
  engine().OpenTab(&tab, window_, url.c_str());
  auto pump_until = [](const std::function<bool()>& done) {
    return ixo_test::PumpMessagesUntil(done, 10000);
  };
  auto active_url = [&] {
    const auto* w = engine().FindWindow(window_);
    return w && w->active < w->tabs.size() ? w->tabs[w->active].url : std::string();
  };
  ASSERT_TRUE(pump_until([&] { return active_url() == url; })) << active_url();
  const std::vector<std::string> urls = EngineUrls();
  Press(L"ctrl+w");
  ASSERT_TRUE(pump_until([&] { return EngineUrls().size() + 1 == urls.size(); }));

  const IxoShellLayout layout = shell_->hosts()->ComputeLayout(false);
  POINT menu_button{(layout.appMenu.left + layout.appMenu.right) / 2,
                    (layout.appMenu.top + layout.appMenu.bottom) / 2};
  ClientToScreen(hwnd_, &menu_button);
  UINT state = 0;
  EXPECT_EQ(MenuEntryStateOnPath(menu_button, 1, {I18nString("appMenu.history")},
                                 I18nString("appMenu.reopenClosedTab"), &state),
            "");
  EXPECT_NE(state & (MF_GRAYED | MF_DISABLED), 0u) << "the menu offers a reopen";

  Press(L"ctrl+shift+t");
  ASSERT_TRUE(pump_until([&] { return EngineUrls() == urls; }))
      << ::testing::PrintToString(EngineUrls());
  EXPECT_EQ(active_url(), url) << "the reopened tab is in front";
  EXPECT_EQ(UrlsOf(regular->ActiveBrowserId()), regular_urls) << "the regular window's tabs";
  RECT box{};
  GetWindowRect(hwnd_, &box);
  ixo_test::SaveScreenAreaPng(box, nullptr,
                              ixo_test::ExeDir() + L"\\keyboard_reopened_tab_incognito.png");
}

// Ctrl+Shift+A in a window opened incognito opens the search-tabs panel over
// that window; a tab found there by typing comes to the front on Enter.
TEST_F(IxoKeyboardShortcutsTest, CtrlShiftAFindsATabOfAWindowOpenedIncognito) {
  ASSERT_NE(SwitchToIncognitoWindowByKeys(), nullptr) << "no incognito window came";
  const ixo_framework::TabId first = engine().FindWindow(window_)->tabs.front().id;
  ixo_framework::TabId wanted = 0;
  engine().OpenTab(&wanted, window_, "https://hidden-otter.example/");
  ASSERT_GT(wanted, 0);
  ASSERT_TRUE(engine().ActivateTab(window_, first));
  auto active_tab = [&] {
    const auto* w = engine().FindWindow(window_);
    return w && w->active < w->tabs.size() ? w->tabs[w->active].id : 0;
  };
  ASSERT_TRUE(ixo_test::PumpMessagesUntil([&] { return active_tab() == first; }, 10000));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  Press(L"ctrl+shift+a");
  IxoSearchTabsPanel* panel = nullptr;
  ASSERT_TRUE(ixo_test::PumpMessagesUntil(
      [&] { return (panel = IxoSearchTabsPanel::Current()) && GetFocus() == panel->search_field(); },
      10000))
      << "the panel with its field focused";
  EXPECT_EQ(panel->shell(), shell_) << "the panel belongs to another window";
  const auto selected = [&]() -> const SearchTabsRow* {
    IxoSearchTabsPanel* open = IxoSearchTabsPanel::Current();
    const int i = open ? open->selected_index() : -1;
    return i >= 0 ? &open->visible_rows()[i] : nullptr;
  };
  ASSERT_TRUE(ixo_test::RunXdotool(L"type --delay 20 otter"));
  ASSERT_TRUE(ixo_test::PumpMessagesUntil(
      [&] { return selected() && selected()->tabId == wanted; }, 10000))
      << "typing did not find the tab";
  EXPECT_EQ(selected()->windowId, window_);
  RECT box{};
  GetWindowRect(hwnd_, &box);
  ixo_test::SaveScreenAreaPng(box, nullptr,
                              ixo_test::ExeDir() + L"\\keyboard_search_tabs_incognito.png");
  ASSERT_TRUE(ixo_test::RunXdotool(L"key Return"));
  ASSERT_TRUE(ixo_test::PumpMessagesUntil([] { return IxoSearchTabsPanel::Current() == nullptr; },
                                          10000));
  EXPECT_TRUE(ixo_test::PumpMessagesUntil([&] { return active_tab() == wanted; }, 10000))
      << "Enter left another tab in front";
}

// Ctrl+, in a window opened incognito opens the Settings window in front.
TEST_F(IxoKeyboardShortcutsTest, CtrlCommaInAWindowOpenedIncognitoOpensSettings) {
  ASSERT_NE(SwitchToIncognitoWindowByKeys(), nullptr) << "no incognito window came";
  Press(L"ctrl+comma");
  HWND settings = nullptr;
  ASSERT_TRUE(ixo_test::PumpMessagesUntil(
      [&] {
        settings = coordinator().services().settings_window().Handle();
        return settings && IsWindowVisible(settings) && GetForegroundWindow() == settings;
      },
      10000))
      << "the chord opened no Settings window in front";
  ASSERT_TRUE(ixo_test::WaitForPainted(settings));
  RECT box{};
  GetWindowRect(settings, &box);
  ixo_test::SaveScreenAreaPng(box, nullptr,
                              ixo_test::ExeDir() + L"\\keyboard_settings_incognito.png");
}

// Ctrl+Shift+Q ends the browser: its last window closes and the
// coordinator leaves the running state.
TEST_F(IxoKeyboardShortcutsTest, CtrlShiftQEndsTheBrowser) {
  ASSERT_STREQ(LifecycleStateName(coordinator().lifecycle()), "running");
  // A returning user's run: with the first-run gate up, closing the gate is the quit.
  coordinator().set_access_mode_for_testing(2);
  Press(L"ctrl+shift+q");
  const ULONGLONG end = GetTickCount64() + 3000;
  while (engine().FindWindow(window_) && GetTickCount64() < end) ixo_test::PumpMessagesFor(20);
  EXPECT_EQ(engine().FindWindow(window_), nullptr);
  EXPECT_STRNE(LifecycleStateName(coordinator().lifecycle()), "running");
}

}  // namespace
}  // namespace ixo_client
