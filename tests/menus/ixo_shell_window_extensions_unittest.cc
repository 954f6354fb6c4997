// A real shell window's extensions button, pressed with real clicks
// (xdotool): the popover opens under it for the active tab, and the click
// that closes it does not open it again, and the button on the floating
// sidebar opens it under itself on the panel; without the coordinator's Space
// operations, whose colours it takes, the button opens nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_extensions_popover.h"
#include "ixo_shell_layout_mode.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_shell_window_menus.h"
#include "ixo_shell_window_press.h"
#include "menus/ixo_two_space_operations.h"
#include "shell/ixo_floating_panel_out.h"
#include "shell/ixo_shell_window_fixture.h"

namespace ixo_client {
namespace {

class ShellWindowExtensionsTest : public ShellWindowTest {
 protected:
  void TearDown() override {
    if (IxoExtensionsPopover* open = IxoExtensionsPopover::Current()) open->Dismiss();
    Pump();
    ShellWindowTest::TearDown();
  }
  // A real click; returns once it and what it posted are handled.
  ::testing::AssertionResult Click(POINT client) {
    ClientToScreen(shell_->window_handle(), &client);
    ::testing::AssertionResult sent = ixo_test::SendInputAndWait(
        L"mousemove " + std::to_wstring(client.x) + L" " + std::to_wstring(client.y) +
        L" click 1");
    return sent ? ixo_test::WaitForPostedMessages() : sent;
  }
  // A shown window in Space "a", with the coordinator's Space operations or
  // without them; its active tab is the one the engine has reported.
  void MakeFrontShell(bool withOperations) {
    MakeShell(OpenEngineWindow(), "a", [&](ShellWindowParams* p) {
      p->cache = &reported_;
      if (withOperations) p->services.operations = &operations_;
    });
    Front();
  }

  // The shell's layout and the middle of its extensions button, in client
  // coordinates; the window has an active tab.
  void ExtensionsButton(IxoShellLayout* layout, POINT* middle) {
    shell_->ComputeLayout(layout, false);
    ASSERT_LT(layout->extensions.left, layout->extensions.right);
    ASSERT_GT(shell_->menus()->ActiveTabId(), 0);
    *middle = POINT{(layout->extensions.left + layout->extensions.right) / 2,
                    (layout->extensions.top + layout->extensions.bottom) / 2};
  }

  TwoSpaceOperations operations_;
};

TEST_F(ShellWindowExtensionsTest, TheButtonTogglesThePopoverUnderIt) {
  MakeFrontShell(/*withOperations=*/true);
  IxoShellLayout layout;
  POINT button{};
  ASSERT_NO_FATAL_FAILURE(ExtensionsButton(&layout, &button));
  ASSERT_TRUE(Click(button));
  EXPECT_EQ(shell_->menus()->press().last_press(), static_cast<int>(ChromePressTarget::kExtensions));
  IxoExtensionsPopover* popover = IxoExtensionsPopover::Current();
  ASSERT_NE(popover, nullptr);
  EXPECT_EQ(popover->owner(), shell_->window_handle());
  // The stand-in engine lists no extensions: the empty panel, below the button.
  EXPECT_TRUE(popover->entries().empty());
  RECT bounds{};
  GetWindowRect(popover->Hwnd(), &bounds);
  POINT below{layout.extensions.left, layout.extensions.bottom};
  ClientToScreen(shell_->window_handle(), &below);
  EXPECT_EQ(bounds.left, below.x);
  EXPECT_EQ(bounds.top, below.y + 8);
  EXPECT_EQ(bounds.bottom - bounds.top, 206);

  RECT area{};
  GetWindowRect(shell_->window_handle(), &area);
  area.bottom = std::min(area.bottom, bounds.bottom + 10);
  ASSERT_TRUE(ixo_test::WaitForPainted(shell_->window_handle()));
  ASSERT_TRUE(ixo_test::WaitForPainted(popover->Hwnd()));
  // On the screen the popover shows its own surface, left of its lines.
  COLORREF shown = CLR_INVALID;
  const POINT probe{bounds.left + popover->Scale(4), bounds.top + popover->Scale(36)};
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(
      area, nullptr, ixo_test::ExeDir() + L"\\ixo_shell_extensions_popover.png", &shown, probe));
  EXPECT_EQ(shown, popover->palette().surface);

  // Past the grace period, the next press on the button closes it (the
  // shell's activation dismisses it first) and does not reopen it. The
  // grace period is the popover's own timer.
  ixo_test::PumpMessagesFor(popover->options().graceMs);
  ASSERT_TRUE(Click(button));
  EXPECT_EQ(IxoExtensionsPopover::Current(), nullptr);
  // The button's guard against reopening, 300 ms after the close.
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] { return !WasPopoverJustDismissed(shell_->window_handle(), 300); },
      "the button's reopen guard to pass"));
  ASSERT_TRUE(Click(button));
  EXPECT_NE(IxoExtensionsPopover::Current(), nullptr);
}

// With the sidebar hidden in the performance layout the extensions button is
// on the floating sidebar: a real click there opens the popover under that
// button, on the panel.
TEST_F(ShellWindowExtensionsTest, OnTheFloatingSidebarThePopoverOpensUnderThePanelsButton) {
  MakeFrontShell(/*withOperations=*/true);
  shell_->SetLayoutMode(kIxoShellLayoutPerformance);
  IxoShellWindowHosts* hosts = shell_->hosts();
  hosts->SetSidebarHidden(true);
  ASSERT_TRUE(ixo_test::WaitForState([&] { return shell_->sidebar_hidden(); },
                                     "the sidebar to be hidden"));
  ASSERT_GT(shell_->menus()->ActiveTabId(), 0);
  FloatingPanelOut out(hosts, shell_->window_handle());
  HWND panel = out.panel();
  ASSERT_NE(panel, nullptr);
  const RECT button = out.OnScreen(&IxoShellLayout::extensions);
  ASSERT_LT(button.left, button.right) << "the panel shows the extensions button";
  const POINT at{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
  ASSERT_TRUE(ixo_test::WaitForState([&] { return WindowFromPoint(at) == panel; },
                                     "the panel to be under the pointer"));
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + std::to_wstring(at.x) + L" " +
                                         std::to_wstring(at.y) + L" click 1"));
  ASSERT_TRUE(ixo_test::WaitForState([] { return IxoExtensionsPopover::Current() != nullptr; },
                                     "the popover to open"));
  RECT bounds{};
  GetWindowRect(IxoExtensionsPopover::Current()->Hwnd(), &bounds);
  EXPECT_EQ(bounds.left, button.left);
  EXPECT_EQ(bounds.top, button.bottom + 8);
  RECT area{};
  GetWindowRect(shell_->window_handle(), &area);
  area.bottom = std::min(area.bottom, bounds.bottom + 10);
  ASSERT_TRUE(ixo_test::WaitForPainted(panel));
  ASSERT_TRUE(ixo_test::WaitForPainted(IxoExtensionsPopover::Current()->Hwnd()));
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(
      area, nullptr, ixo_test::ExeDir() + L"\\ixo_shell_extensions_popover_floating.png"));
  IxoExtensionsPopover::Current()->Dismiss();
  Pump();
}

TEST_F(ShellWindowExtensionsTest, WithoutTheSpaceOperationsTheButtonOpensNothing) {
  MakeFrontShell(/*withOperations=*/false);
  IxoShellLayout layout;
  POINT button{};
  ASSERT_NO_FATAL_FAILURE(ExtensionsButton(&layout, &button));
  ClientToScreen(shell_->window_handle(), &button);
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(button.x) + L" " +
                                   std::to_wstring(button.y) + L" click 1"));
  // The press is taken whole within its message: once it is recorded, the
  // popover would already be open.
  const int extensions = static_cast<int>(ChromePressTarget::kExtensions);
  ASSERT_TRUE(ixo_test::PumpMessagesUntil(
      [&] { return shell_->menus()->press().last_press() == extensions; }, 10000));
  EXPECT_EQ(IxoExtensionsPopover::Current(), nullptr);
}

}  // namespace
}  // namespace ixo_client
