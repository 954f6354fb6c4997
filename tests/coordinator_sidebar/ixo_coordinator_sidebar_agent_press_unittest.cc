// A person's mouse on the sidebar of a real shell window that the coordinator
// made on the stand-in engine, watching an agent's task: a real middle click
// on a tab row closes that tab while the agent drives the window, when the
// sidebar takes no other edit by pointer, as after the person took control.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_agent_space_manager.h"
#include "ixo_built_in_coordinator.h"
#include "ixo_coordinator_test_util.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_sidebar_view_access.h"

namespace ixo_client {
namespace {

using ixo_framework::TabId;
using ixo_framework::WindowId;

// A coordinator past the sign-in gate.
class IxoCoordinatorSidebarAgentPressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(built.started());
    coordinator.set_access_mode_for_testing(2);
  }

  BuiltInCoordinator built;
  IxoCoordinator& coordinator = built.coordinator();
  ixo_engine::IxoStandInFramework& engine = built.engine();
};

TEST_F(IxoCoordinatorSidebarAgentPressTest, MiddleClickOnATabRowClosesItAlsoWhileTheAgentDrives) {
  const WindowId own =
      engine.OpenWindowForTesting(ixo_framework::kUser, "Default", "Own", "https://own.example/");
  IxoShellWindow* shell = ShellInFront(coordinator, own);
  ASSERT_NE(shell, nullptr) << "the window's shell did not come in front";
  const HWND hwnd = shell->window_handle();

  coordinator.preferences().SetCdpAgentAccessEnabled(true);
  auto* agents = dynamic_cast<IxoAgentSpaceManager*>(&coordinator.services().agent_spaces());
  ASSERT_NE(agents, nullptr);
  ASSERT_GT(OpenAgentTaskWindow(coordinator, "press-watch", "codex"), 0)
      << "no agent task with its browser";
  const WindowId agent = static_cast<WindowId>(agents->FindTask("press-watch")->windowId);
  // Two more pages: each case closes one and the window keeps a tab.
  for (const char* url : {"https://agent-two.example/", "https://agent-three.example/"}) {
    TabId tab = 0;
    engine.OpenTab(&tab, agent, url);
    ASSERT_GT(tab, 0);
  }
  coordinator.agents().WatchTask("press-watch", coordinator.agents().ShellIdOf(shell));
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] { return shell->HandedOverTask() == "press-watch" && shell->ActiveBrowserId() == agent; },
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
  } cases[] = {{"the agent drives", false}, {"the person took control", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.personInControl) coordinator.agents().TakeControl("press-watch");
    ASSERT_TRUE(ixo_test::WaitForState(
        [&] { return shell->IsAgentDriven() != c.personInControl; }, "the agent's lock"));
    ASSERT_TRUE(ixo_test::WaitForState(
        [&] {
          const std::vector<SidebarTabRow>& rows = view->TabRows();
          return rows.size() >= 2 && !IsRectEmpty(&rows.back().rect) &&
                 !rows.back().panes.empty() && holds(rows.back().panes[0].tabId);
        },
        "the watched tabs in the sidebar"));
    const SidebarTabRow row = view->TabRows().back();
    const TabId pressed = row.panes[0].tabId;
    SetForegroundWindow(hwnd);
    ASSERT_TRUE(ixo_test::WaitForForeground(hwnd));
    // A third of the way in: clear of the close button at the row's end.
    POINT at{row.rect.left + (row.rect.right - row.rect.left) / 3,
             (row.rect.top + row.rect.bottom) / 2};
    ClientToScreen(hwnd, &at);
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + std::to_wstring(at.x) + L" " +
                                           std::to_wstring(at.y) + L" click 2"));
    EXPECT_TRUE(ixo_test::WaitForState([&] { return !holds(pressed); },
                                       "the middle-clicked tab to close"));
  }
}

}  // namespace
}  // namespace ixo_client
