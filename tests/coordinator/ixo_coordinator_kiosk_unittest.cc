// Kiosk windows of the built-in coordinator on the stand-in engine.
#include <gtest/gtest.h>

#include <string>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "ixo_built_in_coordinator.h"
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

}  // namespace
}  // namespace ixo_client
