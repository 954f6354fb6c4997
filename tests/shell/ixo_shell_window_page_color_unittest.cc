// The page colour of a real shell window: the refresh pass reads the active
// tab's theme colour from the engine window cache, and timer 1322 fades a
// change on the tab already shown.
#include <gtest/gtest.h>

#include <optional>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_engine_window_cache.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_fixture.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_sidebar_view_access.h"
#include "ixo_test_sidebar_model_host.h"

namespace ixo_client {
namespace {

using ixo_framework::WindowId;

class ShellWindowPageColorTest : public ShellWindowTest {
 protected:
  // The active tab of `window` declares `rgb` (0xRRGGBB), or no colour.
  void SetThemeColor(WindowId window, std::optional<uint32_t> rgb) {
    ixo_framework::WindowSnapshot snapshot = *cache_.Find(window);
    for (auto& tab : snapshot.tabs) {
      if (!tab.active) continue;
      tab.has_theme_color = rgb.has_value();
      tab.theme_color = rgb.value_or(0);
    }
    cache_.Update(snapshot);
  }
  void Refresh() {
    shell_->InvalidateModel();
    Pump();
  }
  WindowId MakeShellOnCache() {
    const WindowId a = OpenEngineWindow();
    EXPECT_TRUE(cache_.Refresh(engine_.get(), a));
    // The sidebar lists the window's tabs, as in the product: its active tab
    // is the one whose colour the chrome takes.
    MakeShell(a, "space-a", [this](ShellWindowParams* p) {
      p->cache = &cache_;
      p->sidebar_model = &sidebar_;
    });
    return a;
  }
  EngineWindowCache cache_;
  TestSidebarModelHost sidebar_;
};

TEST_F(ShellWindowPageColorTest, AnotherTabsColourShowsAtOnce) {
  const WindowId a = MakeShellOnCache();
  const WindowId b = OpenEngineWindow();
  ASSERT_TRUE(cache_.Refresh(engine_.get(), b));
  shell_->AttachSpaceBrowserInBackground("space-b", b, TopOf(b));
  SetThemeColor(a, 0x000000);
  SetThemeColor(b, 0x336699);
  Refresh();
  // The fade's own timer ends it.
  ASSERT_TRUE(ixo_test::WaitForState([&] { return !shell_->page_color_fade().fading(); },
                                     "the page colour's fade to end"));
  ASSERT_EQ(shell_->PageColor(), std::optional<COLORREF>(RGB(0, 0, 0)));

  shell_->SwitchSpace("space-b");
  Refresh();
  EXPECT_FALSE(shell_->page_color_fade().fading());
  EXPECT_EQ(shell_->PageColor(), std::optional<COLORREF>(RGB(0x33, 0x66, 0x99)));
  COLORREF declared = 0;
  EXPECT_TRUE(shell_->ActivePageThemeColor(&declared));
  EXPECT_EQ(declared, RGB(0x33, 0x66, 0x99)) << "0xRRGGBB becomes a COLORREF";

  // The header row of a card layout takes the page's colour.
  shell_->SetLayoutMode(kIxoShellLayoutBalanced);
  HWND hwnd = shell_->window_handle();
  SetWindowPos(hwnd, HWND_TOP, 10, 10, 900, 560, SWP_NOACTIVATE);
  RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  ASSERT_TRUE(ixo_test::WaitForPainted(hwnd));
  RECT area{};
  GetWindowRect(hwnd, &area);
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(
      area, nullptr, ixo_test::ExeDir() + L"\\shell_window_page_color.png"));
}

TEST_F(ShellWindowPageColorTest, TheStripsActiveTabTakesThePagesColour) {
  const WindowId a = OpenEngineWindow();
  ASSERT_TRUE(cache_.Refresh(engine_.get(), a));
  MakeShell(a, "space-a", [this](ShellWindowParams* p) {
    p->cache = &cache_;
    p->sidebar_model = &sidebar_;
  });
  shell_->SetLayoutMode(kIxoShellLayoutComfortable);
  SetThemeColor(a, 0x336699);
  Refresh();
  ASSERT_TRUE(ixo_test::PumpMessagesUntil([&] { return !shell_->page_color_fade().fading(); },
                                          5000));
  HWND hwnd = shell_->window_handle();
  SetWindowPos(hwnd, HWND_TOP, 10, 10, 900, 560, SWP_NOACTIVATE);
  RECT tab{};
  const auto laidOut = [&] {
    Pump();
    IxoSidebarViewAccess* view = shell_->hosts()->sidebar_view();
    if (!view) return false;
    for (const SidebarTabRow& row : view->TabRows()) {
      if (row.active && !IsRectEmpty(&row.rect)) tab = row.rect;
    }
    return !IsRectEmpty(&tab);
  };
  ASSERT_TRUE(ixo_test::PumpMessagesUntil(laidOut, 5000));
  // Above the title, inside the tab's fill.
  POINT probe{(tab.left + tab.right) / 2, tab.top + 3};
  ClientToScreen(hwnd, &probe);
  COLORREF seen = 0;
  const auto filled = [&] {
    RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    const std::vector<uint32_t> pixel =
        ixo_test::ScreenAreaPixels(RECT{probe.x, probe.y, probe.x + 1, probe.y + 1});
    seen = pixel.empty() ? 0 : RGB(pixel[0] >> 16, (pixel[0] >> 8) & 0xFF, pixel[0] & 0xFF);
    return seen == RGB(0x33, 0x66, 0x99);
  };
  EXPECT_TRUE(ixo_test::PumpMessagesUntil(filled, 5000))
      << "the active tab opens into the page in its colour, seen " << std::hex << seen;
  // Without a page colour it takes the window's surface again.
  SetThemeColor(a, std::nullopt);
  Refresh();
  ASSERT_TRUE(ixo_test::PumpMessagesUntil([&] { return !shell_->page_color_fade().fading(); },
                                          5000));
  const COLORREF surface = shell_->CurrentPalette().surface;
  EXPECT_TRUE(ixo_test::PumpMessagesUntil(
      [&] {
        filled();
        return seen == surface;
      },
      5000))
      << std::hex << seen << " against " << surface;
}

TEST_F(ShellWindowPageColorTest, ChangeOnTheShownTabFadesOverAQuarterSecond) {
  const WindowId a = MakeShellOnCache();
  SetThemeColor(a, 0x000000);
  Refresh();
  EXPECT_TRUE(shell_->page_color_fade().fading()) << "a colour arriving on a shown tab fades in";
  ASSERT_TRUE(ixo_test::WaitForState([&] { return !shell_->page_color_fade().fading(); },
                                     "the page colour's fade to end"));
  ASSERT_EQ(shell_->PageColor(), std::optional<COLORREF>(RGB(0, 0, 0)));

  SetThemeColor(a, 0xFF0000);
  Refresh();
  EXPECT_TRUE(shell_->page_color_fade().fading());
  const std::optional<COLORREF> early = shell_->PageColor();
  ASSERT_TRUE(early.has_value());
  EXPECT_LT(GetRValue(*early), 255) << "the fade starts from the old colour";
  // Only timer 1322's tick ends the fade.
  EXPECT_TRUE(ixo_test::WaitForState([&] { return !shell_->page_color_fade().fading(); },
                                     "the page colour's fade to end"));
  EXPECT_FALSE(shell_->page_color_fade().fading());
  EXPECT_EQ(shell_->PageColor(), std::optional<COLORREF>(RGB(255, 0, 0)));

  // A page that drops its colour fades back, then shows none.
  SetThemeColor(a, std::nullopt);
  Refresh();
  EXPECT_TRUE(shell_->page_color_fade().fading());
  EXPECT_TRUE(ixo_test::WaitForState([&] { return !shell_->page_color_fade().fading(); },
                                     "the page colour's fade to end"));
  EXPECT_FALSE(shell_->page_color_fade().fading());
  EXPECT_EQ(shell_->PageColor(), std::nullopt);
}

// While the engine marks the shown page the shell shows its own new-tab-like
// state: the page's colour leaves the chrome and comes back with the page.
TEST_F(ShellWindowPageColorTest, AMarkedPageLendsTheChromeNoColour) {
  const WindowId a = MakeShellOnCache();
  SetThemeColor(a, 0x336699);
  Refresh();
  const auto settled = [&] { return !shell_->page_color_fade().fading(); };
  ASSERT_TRUE(ixo_test::PumpMessagesUntil(settled, 5000));
  ASSERT_EQ(shell_->PageColor(), std::optional<COLORREF>(RGB(0x33, 0x66, 0x99)));

  shell_->OnBusyChanged(a, 1);
  Refresh();
  COLORREF declared = 0;
  EXPECT_FALSE(shell_->ActivePageThemeColor(&declared));
  ASSERT_TRUE(ixo_test::PumpMessagesUntil(settled, 5000));
  EXPECT_EQ(shell_->PageColor(), std::nullopt);

  shell_->OnBusyChanged(a, 0);
  Refresh();
  ASSERT_TRUE(ixo_test::PumpMessagesUntil(settled, 5000));
  EXPECT_EQ(shell_->PageColor(), std::optional<COLORREF>(RGB(0x33, 0x66, 0x99)));
}

// A reader standing for a page is the engine's active tab, while the sidebar
// shows the page it reads as active: the chrome takes that page's colour.
TEST_F(ShellWindowPageColorTest, TheTabTheSidebarShowsActiveGivesTheColour) {
  const WindowId a = MakeShellOnCache();
  ixo_framework::WindowSnapshot snapshot = *cache_.Find(a);
  ASSERT_FALSE(snapshot.tabs.empty());
  const ixo_framework::TabId pageTab = snapshot.tabs[0].tab_id;
  ixo_framework::WindowSnapshotTab reader = snapshot.tabs[0];
  snapshot.tabs[0].active = false;
  snapshot.tabs[0].has_theme_color = true;
  snapshot.tabs[0].theme_color = 0x336699;
  reader.tab_id = pageTab + 1000;
  reader.index = static_cast<int32_t>(snapshot.tabs.size());
  reader.active = true;
  reader.reader_surface = true;
  reader.owner_tab = pageTab;
  reader.has_theme_color = true;
  reader.theme_color = 0xFF0000;
  snapshot.tabs.push_back(reader);
  cache_.Update(snapshot);
  Refresh();
  ASSERT_EQ(shell_->hosts()->sidebar_view()->ActiveTabId(), pageTab);
  COLORREF declared = 0;
  ASSERT_TRUE(shell_->ActivePageThemeColor(&declared));
  EXPECT_EQ(declared, RGB(0x33, 0x66, 0x99)) << "not the reader's own colour";
  ASSERT_TRUE(ixo_test::PumpMessagesUntil([&] { return !shell_->page_color_fade().fading(); },
                                          5000));
  EXPECT_EQ(shell_->PageColor(), std::optional<COLORREF>(RGB(0x33, 0x66, 0x99)));
}

TEST_F(ShellWindowPageColorTest, HiddenWindowSwitchesAtOnce) {
  const WindowId a = MakeShellOnCache();
  SetThemeColor(a, 0x000000);
  Refresh();
  ShowWindow(shell_->window_handle(), SW_HIDE);
  SetThemeColor(a, 0x00FF00);
  Refresh();
  EXPECT_FALSE(shell_->page_color_fade().fading());
  EXPECT_EQ(shell_->PageColor(), std::optional<COLORREF>(RGB(0, 255, 0)));
}

}  // namespace
}  // namespace ixo_client
