// The application menu of a real shell window made with the parameters the
// coordinator hands it: the commands that need the coordinator's application
// services reach it through the menu's own command path, the menu's labels
// carry the chords of the coordinator's shortcut table, and a regular window
// showing an incognito Space keeps the agents' tasks among its Spaces.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/ixo_popup_watch.h"
#include "common/ixo_screen_capture.h"
#include "common/ixo_shown_whole.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_app_menu.h"
#include "ixo_coordinator_app_menu_click.h"
#include "ixo_coordinator_shell_menus_fixture.h"
#include "ixo_coordinator_test_util.h"
#include "ixo_i18n.h"
#include "ixo_menu.h"
#include "ixo_preferences.h"
#include "ixo_space_kinds.h"
#include "ixo_url_rules_window.h"

namespace ixo_client {
namespace {

class IxoCoordinatorShellAppCommandsTest : public IxoCoordinatorShellMenusTest {
 protected:
  bool Ran(int command) { return menus().app_menu().ExecuteCommand(command, false); }
  bool Stepped(const std::string& prefix) const {
    return std::any_of(services_->steps.begin(), services_->steps.end(),
                       [&](const std::string& s) { return s.rfind(prefix, 0) == 0; });
  }
  size_t EngineTabCount() const { return engine_->FindWindow(window_)->tabs.size(); }

  // The numbered items of the application menu and of its Help submenu as a
  // person sees them, opened with real clicks (xdotool) from a user thread
  // while the menu runs here: id -> enabled. Their picture goes to `png`.
  std::map<int, bool> SeenItems(const std::wstring& png) {
    const IxoShellLayout layout = shell_->hosts()->ComputeLayout(false);
    POINT button{(layout.appMenu.left + layout.appMenu.right) / 2,
                 (layout.appMenu.top + layout.appMenu.bottom) / 2};
    ClientToScreen(shell_->window_handle(), &button);
    const std::wstring help_label = I18nString("appMenu.help");
    std::map<int, bool> seen;
    const std::string failure = WhileMenusRun([&]() -> std::string {
      const auto read = [&](HMENU menu) {
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
          const UINT id = GetMenuItemID(menu, i);
          if (id == static_cast<UINT>(-1) || !IsFixedCommand(static_cast<int>(id))) continue;
          seen[static_cast<int>(id)] =
              (GetMenuState(menu, i, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED)) == 0;
        }
      };
      ixo_test::RunXdotool(L"mousemove " + std::to_wstring(button.x) + L" " +
                           std::to_wstring(button.y) + L" click 1");
      HWND popup = nullptr;
      HMENU root = nullptr;
      WaitFromUserThread(
          [&] {
            popup = FindWindowW(L"#32768", nullptr);
            root = popup && IsWindowVisible(popup)
                       ? reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0))
                       : nullptr;
            return root && GetMenuItemCount(root) > 0;
          },
          15000);
      if (!root || !ixo_test::WaitUntilShownWhole(popup)) return "no application menu";
      const int help = IndexOfLabel(root, help_label);
      RECT item{};
      if (help < 0 || !GetMenuItemRect(nullptr, root, help, &item)) return "no Help submenu";
      read(root);
      // Help refreshes its items as it opens under the pointer.
      ixo_test::RunXdotool(L"mousemove " + std::to_wstring(item.left + 30) + L" " +
                           std::to_wstring((item.top + item.bottom) / 2));
      HMENU sub = GetSubMenu(root, help);
      if (!sub || !WaitFromUserThread([&] { return MenuIsOpen(sub); }, 15000)) {
        return "Help did not open";
      }
      read(sub);
      RECT both{};
      GetWindowRect(popup, &both);
      for (HWND w = FindWindowExW(nullptr, nullptr, L"#32768", nullptr); w;
           w = FindWindowExW(nullptr, w, L"#32768", nullptr)) {
        RECT r{};
        if (IsWindowVisible(w) && GetWindowRect(w, &r)) UnionRect(&both, &both, &r);
      }
      ixo_test::SaveScreenAreaPng(both, nullptr, ixo_test::ExeDir() + L"\\" + png);
      return "";
    });
    EXPECT_EQ(failure, "");
    return seen;
  }
  // Every numbered item the menu and its Help submenu show is enabled exactly
  // when the window's command object would run it; `report` is what Report an
  // Issue shows.
  void ExpectTheMenuFollowsTheCommands(bool report, const std::wstring& png) {
    const std::map<int, bool> seen = SeenItems(png);
    ASSERT_EQ(seen.count(ToInt(IxoCommand::kReportIssue)), 1u) << "the menu offers Report an Issue";
    EXPECT_EQ(seen.at(ToInt(IxoCommand::kReportIssue)), report);
    for (const auto& [id, shown] : seen) {
      EXPECT_EQ(shown, menus().commands().IsEnabled(static_cast<IxoCommand>(id))) << id;
    }
  }
  bool FeedbackOpened() const { return Stepped("feedback "); }
};

TEST_F(IxoCoordinatorShellAppCommandsTest, AppServiceCommandsReachTheCoordinator) {
  MakeShell();
  EXPECT_TRUE(menus().app_menu_host().HasAppServices());
  struct Case {
    int command;
    const char* step;
  };
  const Case cases[] = {{1001, "about owned"}, {1002, "settings"}};
  for (const Case& c : cases) {
    services_->steps.clear();
    EXPECT_TRUE(Ran(c.command)) << c.command;
    Pump();
    EXPECT_TRUE(Stepped(c.step)) << c.command;
  }

  // URL rules open the coordinator's rules window, once.
  ASSERT_EQ(LiveUrlRulesWindow(), nullptr);
  EXPECT_TRUE(Ran(1068));
  Pump();
  ASSERT_NE(LiveUrlRulesWindow(), nullptr);
  EXPECT_TRUE(IsWindowVisible(LiveUrlRulesWindow()->Hwnd()));
  CloseUrlRulesWindow();
  Pump();
  EXPECT_EQ(LiveUrlRulesWindow(), nullptr);

  // A new window asks the engine for another user window.
  const size_t windows = engine_->window_ids().size();
  EXPECT_TRUE(Ran(1008));
  Pump();
  EXPECT_EQ(engine_->window_ids().size(), windows + 1);
}

TEST_F(IxoCoordinatorShellAppCommandsTest, ClearAllTabsUndoAndRedoRunFromTheMenu) {
  MakeShell();
  OpenTab("https://second.example/");
  OpenTab("https://third.example/");
  ASSERT_TRUE(engine_->ActivateTab(window_, FirstTab()));
  Sync();
  ASSERT_EQ(EngineTabCount(), 3u);
  ASSERT_TRUE(menus().app_menu_host().CanClearTabs());

  EXPECT_TRUE(Ran(1016));
  Sync();
  EXPECT_EQ(EngineTabCount(), 1u) << "only the active tab stays";
  EXPECT_TRUE(Ran(1108));
  Sync();
  EXPECT_EQ(EngineTabCount(), 3u) << "undo reopens the cleared tabs";
  EXPECT_TRUE(Ran(1109));
  Sync();
  EXPECT_EQ(EngineTabCount(), 1u) << "redo clears them again";
}

// The agents' tasks follow the user's Spaces in the Spaces submenu and in the
// next-Space cycle of a regular window also while it shows an incognito Space;
// only an incognito window lists none.
TEST_F(IxoCoordinatorShellAppCommandsTest, AnIncognitoSpaceInARegularWindowKeepsTheAgentsTasks) {
  AgentSpaceSummary task;
  task.taskId = "task-1";
  task.spaceId = "agentspace-1";
  task.agentName = L"Scout";
  task.number = 3;
  services_->agent_summaries = {task};
  MakeShell(true, nullptr, "space.incognito.1");
  ASSERT_TRUE(shell_->IsIncognito()) << "the window shows an incognito Space";
  ASSERT_FALSE(shell_->params().incognito) << "in a regular window";
  // As the menu verb lists it.
  const std::string json = menus().app_menu().MenuModelJson();
  EXPECT_NE(json.find("\"title\":\"R3 \xC2\xB7 Scout\""), std::string::npos) << json;
  // The fixture's Space list holds no incognito Space: the shown one counts
  // as the first entry, so the previous Space is the last, the agent's, which
  // the window then watches.
  services_->steps.clear();
  ASSERT_TRUE(Ran(1058));
  EXPECT_TRUE(Stepped("watch task-1 in " + std::to_string(shell_->shell_id())))
      << ::testing::PrintToString(services_->steps);
}

// The agent pill points a window at a task running in another Space also
// while the window shows an incognito Space; only a window opened incognito
// shows none.
TEST_F(IxoCoordinatorShellAppCommandsTest, AnIncognitoSpaceInARegularWindowKeepsTheAgentPill) {
  AgentSpaceSummary task;
  task.taskId = "task-1";
  task.spaceId = "agentspace-1";
  task.agentName = L"Scout";
  task.state = 0;  // running
  services_->agent_summaries = {task};
  MakeShell(true, nullptr, "space.incognito.1");
  ASSERT_FALSE(shell_->params().incognito);
  struct Case {
    const char* name;
    bool incognitoWindow;
    int pillWidth;
  };
  for (const Case& c : {Case{"a regular window", false, 40}, Case{"an incognito window", true, 0}}) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<IxoShellWindow> made;
    IxoShellWindow* shell = shell_.get();
    if (c.incognitoWindow) {
      ShellWindowParams params = services_->shell_params.back();
      params.on_window_gone = nullptr;
      params.space_id = "space.incognito.1";
      params.incognito = true;
      made = std::make_unique<IxoShellWindow>(params);
      shell = made.get();
      ASSERT_NE(shell->window_handle(), nullptr);
      SetWindowPos(shell->window_handle(), HWND_TOP, 20, 20, 1100, 700, SWP_SHOWWINDOW);
    }
    ASSERT_TRUE(IsIncognitoSpaceId(shell->CurrentSpaceId()));
    shell->SetLayoutMode(kIxoShellLayoutComfortable);
    shell->SetLayoutMode(kIxoShellLayoutBalanced);
    UpdateWindow(shell->window_handle());
    ASSERT_TRUE(ixo_test::WaitForPainted(shell->window_handle()));
    EXPECT_EQ(shell->chrome_metrics().agentPill.width, c.pillWidth);
    const RECT pill = shell->hosts()->ComputeLayout(false).agentStatus;
    EXPECT_EQ(pill.right - pill.left, c.pillWidth) << "the toolbar's pill";
    if (c.pillWidth > 0) {
      EXPECT_EQ(shell->chrome_metrics().agentPill.taskId, "task-1");
      RECT area{};
      GetWindowRect(shell->window_handle(), &area);
      EXPECT_TRUE(ixo_test::SaveScreenAreaPng(
          area, nullptr, ixo_test::ExeDir() + L"\\agent_pill_incognito_space.png"));
    }
  }
}

TEST_F(IxoCoordinatorShellAppCommandsTest, MenuLabelsCarryTheShortcutTablesChords) {
  MakeShell();
  IxoAppMenuHost& app = menus().app_menu_host();
  for (int command : {1007, 1049, 1076, 1097}) {
    const std::optional<std::wstring> chord =
        coordinator_->preferences().ShortcutTextForCommand(command);
    ASSERT_TRUE(chord.has_value() && !chord->empty()) << command;
    EXPECT_EQ(app.CommandShortcutText(command), chord) << command;
    const MenuItemData* item = MenuItemDataById(menus().app_menu().root(), command);
    ASSERT_NE(item, nullptr) << command;
    EXPECT_EQ(item->shortcut, chord->substr(0, chord->find(L'\t'))) << command;
  }
  // A command outside the table has no chord.
  EXPECT_EQ(app.CommandShortcutText(4242), std::nullopt);
}

// A real click on the menu button opens the application menu under it, its
// items labelled with the chords of the shortcut table.
TEST_F(IxoCoordinatorShellAppCommandsTest, TheMenuButtonOpensTheMenuWithItsChords) {
  MakeShell();
  const IxoShellLayout layout = shell_->hosts()->ComputeLayout(false);
  ASSERT_LT(layout.appMenu.left, layout.appMenu.right);
  POINT button{(layout.appMenu.left + layout.appMenu.right) / 2,
               (layout.appMenu.top + layout.appMenu.bottom) / 2};
  ClientToScreen(shell_->window_handle(), &button);
  const std::optional<std::wstring> chord = coordinator_->preferences().ShortcutTextForCommand(1007);
  ASSERT_TRUE(chord.has_value());
  std::wstring shown;
  {
    ixo_test::PopupWatch watch(5000);
    watch.onOpen = [&](HWND popup) {
      ixo_test::WaitUntilShownWhole(popup);
      RECT box{};
      GetWindowRect(popup, &box);
      ixo_test::SaveScreenAreaPng(box, nullptr, ixo_test::ExeDir() + L"\\coordinator_app_menu.png");
      if (const MenuItemData* item = MenuItemDataById(menus().app_menu().root(), 1007)) {
        shown = item->shortcut;
      }
      EndMenu();
    };
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(button.x) + L" " +
                                     std::to_wstring(button.y) + L" click 1"));
    const ULONGLONG until = GetTickCount64() + 5000;
    while (watch.openings() == 0 && GetTickCount64() < until) ixo_test::PumpMessagesFor(20);
    EXPECT_TRUE(ixo_test::WaitForMenusClosed());
    EXPECT_EQ(watch.openings(), 1);
  }
  EXPECT_EQ(shown, chord->substr(0, chord->find(L'\t')));
}

// Report an Issue as the window's command object decides it: offered in the
// menu while the window has the coordinator's app services and a page, and
// picked it opens the form on that page; the engine's own feedback request
// and automation take the same way.
TEST_F(IxoCoordinatorShellAppCommandsTest, ReportAnIssueOpensTheFormForTheWindowsPage) {
  MakeShell();
  ASSERT_NO_FATAL_FAILURE(
      ExpectTheMenuFollowsTheCommands(/*report=*/true, L"app_menu_report_offered.png"));
  services_->steps.clear();
  EXPECT_TRUE(Ran(ToInt(IxoCommand::kReportIssue)));
  ASSERT_TRUE(FeedbackOpened()) << "the pick opened no form";
  const std::string opened = services_->steps.back();
  EXPECT_NE(opened.find(R"("browserId":)" + std::to_string(window_)), std::string::npos) << opened;
  EXPECT_NE(opened.find(R"("url":"https://first.example/")"), std::string::npos) << opened;
  EXPECT_NE(opened.find(R"("incognito":false)"), std::string::npos) << opened;

  services_->steps.clear();
  shell_->OpenFeedback();
  EXPECT_TRUE(FeedbackOpened()) << "the window's feedback action opened no form";
}

// Without the app services the form cannot open: the menu still offers the
// item, and picking it, like the window's feedback action, opens nothing.
TEST_F(IxoCoordinatorShellAppCommandsTest, WithoutTheAppServicesReportAnIssueOpensNothing) {
  with_app_services_ = false;
  MakeShell();
  ASSERT_NO_FATAL_FAILURE(
      ExpectTheMenuFollowsTheCommands(/*report=*/true, L"app_menu_report_no_services.png"));
  services_->steps.clear();
  EXPECT_TRUE(Ran(ToInt(IxoCommand::kReportIssue)));
  shell_->OpenFeedback();
  Pump();
  EXPECT_FALSE(FeedbackOpened());
}

}  // namespace
}  // namespace ixo_client
