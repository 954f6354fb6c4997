// The sidebar's own shortcut in a real shell window made from the
// coordinator's parameters, pressed with xdotool through the real keyboard
// hook: with the pointer over the sidebar, hiding it leaves the floating panel
// in its place at once, and pressing it again docks the sidebar.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ixo_app_menu.h"
#include "ixo_coordinator_real_shell_fixture.h"
#include "ixo_floating_sidebar.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_shell_window_menus.h"

namespace ixo_client {
namespace {

std::string Text(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
         "," + std::to_string(r.bottom);
}

class IxoCoordinatorSidebarShortcutTest : public IxoCoordinatorRealShellTest {
 protected:
  void SetUp() override {
    IxoCoordinatorRealShellTest::SetUp();
    MakeShell();
  }
  bool Foreground() {
    SetForegroundWindow(shell_->window_handle());
    return PumpUntil([&] { return GetForegroundWindow() == shell_->window_handle(); });
  }
};

TEST_F(IxoCoordinatorSidebarShortcutTest, CtrlSOverTheSidebarLeavesThePanelUnderThePointer) {
  IxoShellWindowHosts& hosts = *shell_->hosts();
  ASSERT_FALSE(hosts.sidebar_hidden());
  const RECT sidebar = hosts.ComputeLayout(false).sidebar;
  ASSERT_GT(sidebar.right - sidebar.left, 40) << Text(sidebar);
  // Well inside the sidebar, away from the window's edge where resting alone
  // reveals the panel.
  POINT pointer{(sidebar.left + sidebar.right) / 2, sidebar.bottom - 60};
  ClientToScreen(shell_->window_handle(), &pointer);
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(pointer.x) + L" " +
                                   std::to_wstring(pointer.y)));
  ASSERT_TRUE(Foreground());

  Keys(L"ctrl+s");
  ASSERT_TRUE(PumpUntil([&] { return hosts.sidebar_hidden(); }));
  EXPECT_TRUE(PumpUntil([&] { return hosts.floating().revealed(); }))
      << "the sidebar went from under the pointer";
  HWND panel = hosts.floating().window();
  ASSERT_NE(panel, nullptr);
  RECT placed{};
  GetWindowRect(panel, &placed);
  EXPECT_TRUE(PtInRect(&placed, pointer)) << Text(placed);
  ASSERT_TRUE(PumpUntil([&] { return !hosts.floating().sliding(); }));
  ScreenshotWindow(L"coordinator_sidebar_shortcut_panel.png");

  ASSERT_TRUE(Foreground());
  Keys(L"ctrl+s");
  EXPECT_TRUE(PumpUntil([&] { return !hosts.sidebar_hidden(); }));
  EXPECT_EQ(hosts.floating().window(), nullptr);
}

// Between the key and the message it posts, a change of the custom shortcuts
// rebuilds the application menu: the key still does what it was pressed for.
HHOOK g_rebuild_hook = nullptr;
std::function<void()> g_on_posted_key;

LRESULT CALLBACK RebuildOnPostedKey(int code, WPARAM wp, LPARAM lp) {
  const MSG* msg = reinterpret_cast<const MSG*>(lp);
  if (code == HC_ACTION && wp == PM_REMOVE && msg->message == AttributedAcceleratorMessage() &&
      g_on_posted_key) {
    std::function<void()> once = std::move(g_on_posted_key);
    g_on_posted_key = nullptr;
    once();
  }
  return CallNextHookEx(g_rebuild_hook, code, wp, lp);
}

TEST_F(IxoCoordinatorSidebarShortcutTest, AShortcutOnItsWayOutlivesTheMenusRebuild) {
  IxoShellWindowHosts& hosts = *shell_->hosts();
  ASSERT_FALSE(hosts.sidebar_hidden());
  const IxoAppMenu* before = &shell_->menus()->app_menu();
  const IxoAppMenu* during = nullptr;
  g_on_posted_key = [&] {
    coordinator_->preferences().SetCustomShortcut("newWindow", VK_F9, true, true, false);
    during = &shell_->menus()->app_menu();
  };
  g_rebuild_hook = SetWindowsHookExW(WH_GETMESSAGE, RebuildOnPostedKey, nullptr,
                                     GetCurrentThreadId());
  ASSERT_NE(g_rebuild_hook, nullptr);
  ASSERT_TRUE(Foreground());
  Keys(L"ctrl+s");
  const bool hidden = PumpUntil([&] { return hosts.sidebar_hidden(); });
  UnhookWindowsHookEx(g_rebuild_hook);
  g_rebuild_hook = nullptr;
  g_on_posted_key = nullptr;
  ASSERT_NE(during, nullptr) << "the key's message arrived";
  EXPECT_NE(during, before) << "the shortcut change rebuilt the menu before the message ran";
  EXPECT_TRUE(hidden) << "Ctrl+S hid the sidebar";
}

}  // namespace
}  // namespace ixo_client
