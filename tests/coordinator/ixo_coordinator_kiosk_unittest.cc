// Kiosk windows of the built-in coordinator on the stand-in engine.
#include <gtest/gtest.h>

#include <string>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "ixo_built_in_coordinator.h"
#include "ixo_coordinator_test_util.h"
#include "ixo_kiosk_window.h"

namespace ixo_client {
namespace {

using ixo_framework::WindowId;

TEST(CoordinatorKioskTest, AKioskWindowOfTheEngineGetsAKioskShellThatOffersTheSpaces) {
  BuiltInCoordinator built;
  ASSERT_TRUE(built.started());
  const WindowId window = built.engine().OpenWindowForTesting(
      ixo_framework::kKiosk, "Default", "Kiosk page", "https://kiosk.example/");
  ASSERT_GT(window, 0);
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] { return built.coordinator().shell_table().FindKiosk(window) != nullptr; },
      "the kiosk window to be hosted"));
  IxoHostedKiosk* hosted = built.coordinator().shell_table().FindKiosk(window);
  ASSERT_NE(hosted, nullptr);
  HWND hwnd = hosted->window_handle();
  ASSERT_NE(hwnd, nullptr);
  wchar_t name[32] = {};
  GetClassNameW(hwnd, name, 31);
  EXPECT_STREQ(name, kKioskShellClass);
  const auto* engine_window = built.engine().FindWindow(window);
  ASSERT_NE(engine_window, nullptr);
  EXPECT_EQ(GetParent(engine_window->top), hwnd);
  auto* kiosk = dynamic_cast<IxoKioskShell*>(hosted);
  ASSERT_NE(kiosk, nullptr);
  // The Space manager's Spaces are offered, the current one selected.
  EXPECT_FALSE(kiosk->spaces().empty());
  EXPECT_FALSE(kiosk->selected_space().empty());
}

// The Space a kiosk selects is the one the first user window shows: an
// agent's window made before it shows the agent's own Space, no place for
// the page.
TEST(CoordinatorKioskTest, TheSelectedSpaceIsTheFirstUserWindowsNotAnAgentWindows) {
  BuiltInCoordinator built;
  ASSERT_TRUE(built.started());
  IxoCoordinator& coordinator = built.coordinator();
  const int64_t agent = OpenAgentTaskWindow(coordinator, "kiosk-task", "Kiosk Agent");
  ASSERT_GT(agent, 0) << "no agent window";
  const std::string agent_space = coordinator.shell_table().Find(agent)->CurrentSpaceId();
  ASSERT_FALSE(agent_space.empty());

  const WindowId user = built.engine().OpenWindowForTesting(ixo_framework::kUser, "Default",
                                                            "First", "https://first.example/");
  ASSERT_GT(user, 0);
  int64_t shell_id = 0;
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] {
        shell_id = coordinator.shell_table().IdForKey(user).value_or(0);
        IxoHostedShell* shell = coordinator.shell_table().Find(shell_id);
        return shell && shell->window_handle() && !shell->CurrentSpaceId().empty();
      },
      "the user window to be hosted"));
  ASSERT_LT(agent, shell_id) << "the agent's window comes first in the table";
  const std::string first_space = coordinator.shell_table().Find(shell_id)->CurrentSpaceId();
  coordinator.windows().CreateNumberedSpace(shell_id, /*with_new_profile=*/false);
  std::string user_space;
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] {
        user_space = coordinator.shell_table().Find(shell_id)->CurrentSpaceId();
        return !user_space.empty() && user_space != first_space;
      },
      "the user window to show a Space of its own"));

  const WindowId window = built.engine().OpenWindowForTesting(
      ixo_framework::kKiosk, "Default", "Kiosk page", "https://kiosk.example/");
  ASSERT_GT(window, 0);
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] { return coordinator.shell_table().FindKiosk(window) != nullptr; },
      "the kiosk window to be hosted"));
  auto* kiosk = dynamic_cast<IxoKioskShell*>(coordinator.shell_table().FindKiosk(window));
  ASSERT_NE(kiosk, nullptr);
  EXPECT_NE(kiosk->selected_space(), agent_space) << "the kiosk offers the agent's Space";
  EXPECT_EQ(kiosk->selected_space(), user_space);
}

}  // namespace
}  // namespace ixo_client
