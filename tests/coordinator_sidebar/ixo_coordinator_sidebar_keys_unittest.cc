// The sidebar's keyboard navigation in a real shell window that the
// coordinator made on the stand-in engine, reached with real F6 presses: in a
// window watching an agent's task, Delete on the focused tab closes nothing
// while the agent drives and closes the tab once the person took control.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_agent_space_manager.h"
#include "ixo_built_in_coordinator.h"
#include "ixo_coordinator_test_util.h"
#include "ixo_keyboard_hook.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_sidebar_test_waits.h"
#include "ixo_sidebar_view_access.h"

namespace ixo_client {
namespace {

using ixo_framework::TabId;
using ixo_framework::WindowId;

TEST(IxoCoordinatorSidebarKeysTest, DeleteOnTheFocusedTabWaitsForTheAgentToHandOver) {
  BuiltInCoordinator built;
  ASSERT_TRUE(built.started());
  IxoCoordinator& coordinator = built.coordinator();
  ixo_engine::IxoStandInFramework& engine = built.engine();
  coordinator.set_access_mode_for_testing(2);
  IxoBuiltInKeyboardHook keys;
  ASSERT_TRUE(keys.Install(&coordinator.windows(), coordinator.preferences()));
  const WindowId own =
      engine.OpenWindowForTesting(ixo_framework::kUser, "Default", "Own", "https://own.example/");
  IxoShellWindow* shell = ShellInFront(coordinator, own);
  ASSERT_NE(shell, nullptr) << "the window's shell did not come in front";
  const HWND hwnd = shell->window_handle();

  coordinator.preferences().SetCdpAgentAccessEnabled(true);
  auto* agents = dynamic_cast<IxoAgentSpaceManager*>(&coordinator.services().agent_spaces());
  ASSERT_NE(agents, nullptr);
  ASSERT_GT(OpenAgentTaskWindow(coordinator, "keys-watch", "codex"), 0)
      << "no agent task with its browser";
  const WindowId agent = static_cast<WindowId>(agents->FindTask("keys-watch")->windowId);
  // The agent's page and one more, so that a closed tab leaves the window a tab.
  TabId second = 0;
  engine.OpenTab(&second, agent, "https://agent-two.example/");
  ASSERT_GT(second, 0);
  coordinator.agents().WatchTask("keys-watch", coordinator.agents().ShellIdOf(shell));
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] { return shell->HandedOverTask() == "keys-watch" && shell->ActiveBrowserId() == agent; },
      "the agent's browser in the window"));
  IxoSidebarViewAccess* view = shell->hosts()->sidebar_view();
  ASSERT_NE(view, nullptr);
  auto holds = [&](TabId tab) {
    const auto* model = engine.FindWindow(agent);
    return model && std::any_of(model->tabs.begin(), model->tabs.end(),
                                [&](const auto& t) { return t.id == tab; });
  };

  struct Case {
    const char* name;
    bool personInControl;
  };
  for (const Case& c : {Case{"the agent drives", false}, Case{"the person took control", true}}) {
    SCOPED_TRACE(c.name);
    if (c.personInControl) coordinator.agents().TakeControl("keys-watch");
    ASSERT_TRUE(ixo_test::WaitForState(
        [&] { return shell->IsAgentDriven() != c.personInControl; }, "the agent's lock"));
    ASSERT_TRUE(ixo_test::WaitForState(
        [&] { return view->ActiveTabId() > 0 && view->TabRows().size() >= 2; },
        "the watched tabs in the sidebar"));
    const TabId focused = view->ActiveTabId();
    SetForegroundWindow(hwnd);
    ASSERT_TRUE(ixo_test::WaitForForeground(hwnd));
    // From the page or the address field, F6 reaches the sidebar in two steps.
    for (int press = 0; press < 3 && !view->HasKeyboardFocus(); ++press) {
      ASSERT_TRUE(ixo_test::SendInputAndWait(L"key F6"));
      ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    }
    ASSERT_TRUE(view->HasKeyboardFocus()) << "F6 did not reach the sidebar";
    ASSERT_TRUE(holds(focused));
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"key Delete"));
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    if (c.personInControl) {
      EXPECT_TRUE(ixo_test::WaitForState([&] { return !holds(focused); }, "the tab to close"));
    } else {
      EXPECT_TRUE(holds(focused)) << "Delete closed a tab the agent drives";
    }
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"key Escape"));
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  }
  keys.Uninstall();
}

}  // namespace
}  // namespace ixo_client
