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
#include "ixo_sidebar_panel_reveal.h"
#include "ixo_text_conversion.h"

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

// The focused edit control of this thread, when one shows.
HWND FocusedEdit() {
  HWND focus = GetFocus();
  wchar_t name[16]{};
  if (!focus || !IsWindowVisible(focus) || !GetClassNameW(focus, name, 16)) return nullptr;
  return _wcsicmp(name, L"Edit") == 0 ? focus : nullptr;
}

std::wstring TextOf(HWND edit) {
  wchar_t text[256]{};
  GetWindowTextW(edit, text, 256);
  return text;
}

// With the performance layout's sidebar hidden, the address field shows on
// its panel only: a click there gives the typing a field, as the docked one.
TEST_F(IxoCoordinatorSidebarShortcutTest, TheAddressFieldOnTheHiddenSidebarsPanelTakesTyping) {
  shell_->SetLayoutMode(kIxoShellLayoutPerformance);
  ASSERT_TRUE(PumpUntil([&] { return shell_->layout_mode() == kIxoShellLayoutPerformance; }));
  HWND panel = HideSidebarAndRevealPanel(shell_);
  ASSERT_NE(panel, nullptr);
  IxoShellWindowHosts& hosts = *shell_->hosts();
  RECT field{};
  {
    IxoShellWindowHosts::FloatingLayoutScope onPanel(&hosts);
    field = hosts.ComputeLayout(true).urlField;
  }
  ASSERT_GT(field.right - field.left, 80) << Text(field);
  // Past the page icon, short of the buttons at the field's right end.
  POINT press{field.left + 48, (field.top + field.bottom) / 2};
  ClientToScreen(panel, &press);
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(press.x) + L" " +
                                   std::to_wstring(press.y) + L" click 1"));
  ASSERT_TRUE(PumpUntil([] { return FocusedEdit() != nullptr; }, 15000))
      << "the click gave no field the keys";
  HWND edit = FocusedEdit();
  Keys(L"ctrl+a");
  Type(L"typed.example");
  EXPECT_TRUE(PumpUntil([&] { return TextOf(edit) == L"typed.example"; }, 15000))
      << "the field holds \"" << WideToUtf8(TextOf(edit)) << "\"";
  ScreenshotWindow(L"coordinator_sidebar_panel_address_typed.png");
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
