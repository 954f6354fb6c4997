// The Space menu of a shell window the coordinator made, opened with a real
// click: from the comfortable layout's Space chip in the title band and from
// the overflowing strip's button in the sidebar. It opens inside the work
// area of the monitor it was opened on: a pip's at the press point, the
// button's at the button's left edge. A real right click on an empty part of
// the horizontal tab strip opens the sidebar area menu.
#include <gtest/gtest.h>

#include <string>

#include "common/ixo_popup_watch.h"
#include "common/ixo_screen_capture.h"
#include "common/ixo_test_util.h"
#include "ixo_coordinator_real_shell_fixture.h"
#include "ixo_shell_layout.h"
#include "ixo_shell_layout_mode.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_shell_window_menus.h"
#include "ixo_spaces_strip.h"

namespace ixo_client {
namespace {

class IxoShellSpaceMenuTest : public IxoCoordinatorRealShellTest {
 protected:
  void SetUp() override {
    IxoCoordinatorRealShellTest::SetUp();
    MakeShell();
    // Enough Spaces for a tall menu and an overflowing strip.
    for (int i = 0; i < 14; ++i) {
      const std::string id = "extra" + std::to_string(i);
      services_->visible_spaces.push_back(id);
      services_->space_profiles[id] = "Default";
    }
  }
  // Clicks `button` at a client point as a person does; the menu that opens
  // is saved over the window as `shot` and closed. False when none opened.
  bool ClickForMenu(POINT at, const wchar_t* button, const wchar_t* shot, RECT* popup) {
    bool saved = false;
    ixo_test::PopupWatch watch(5000);
    watch.onOpen = [&](HWND menu) {
      GetWindowRect(menu, popup);
      RECT area{};
      GetWindowRect(shell_->window_handle(), &area);
      UnionRect(&area, &area, popup);
      saved = ixo_test::SaveScreenAreaPng(area, nullptr,
                                          ixo_test::ExeDir() + L"\\" + std::wstring(shot));
      EndMenu();
    };
    if (!ixo_test::RunXdotool(L"mousemove " + At(at) + L" click " + button)) return false;
    PumpUntil([&] { return watch.openings() >= 1 && !watch.open(); }, 5000);
    return saved;
  }
  bool LastMenuHas(const char* id) const {
    for (const IxoMenuItem& item : shell_->menus()->last_items()) {
      if (item.id == id) return true;
    }
    return false;
  }
  IxoShellLayout Layout() const {
    IxoShellLayout l;
    shell_->ComputeLayout(&l, true);
    return l;
  }
};

TEST_F(IxoShellSpaceMenuTest, TheSpaceMenuOpensInsideTheWorkArea) {
  const struct {
    const char* what;
    IxoShellLayoutMode mode;
    bool horizontalTabs;
    const wchar_t* shot;
  } cases[] = {
      {"the Space chip in the title band", kIxoShellLayoutComfortable, true,
       L"space_menu_from_chip.png"},
      {"the strip's button in the sidebar", kIxoShellLayoutPerformance, false,
       L"space_menu_from_strip_button.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    coordinator_->SetLayoutMode(c.mode);
    Sync();
    ASSERT_EQ(Layout().horizontalTabs, c.horizontalTabs);
    IxoSpacesStrip* strip = shell_->hosts()->strip();
    ASSERT_NE(strip, nullptr);
    RECT button{};
    ASSERT_TRUE(PumpUntil([&] {
      strip->Rebuild();
      button = c.horizontalTabs ? (strip->pips().empty() ? RECT{} : strip->pips().front().rect)
                                : (strip->overflow() ? strip->addButtonRect() : RECT{});
      return button.left < button.right;
    })) << "the strip shows no button to press";

    RECT popup{};
    const POINT middle{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
    ASSERT_TRUE(ClickForMenu(middle, L"1", c.shot, &popup)) << "the click opened no menu";
    EXPECT_TRUE(LastMenuHas("space.switch")) << "the menu is not the Space menu";
    RECT onScreen = button;
    MapWindowPoints(shell_->window_handle(), nullptr, reinterpret_cast<POINT*>(&onScreen), 2);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromRect(&onScreen, MONITOR_DEFAULTTONEAREST), &monitor));
    const RECT& work = monitor.rcWork;
    EXPECT_TRUE(popup.left >= work.left && popup.top >= work.top && popup.right <= work.right &&
                popup.bottom <= work.bottom)
        << "the menu leaves the work area: menu " << popup.left << "," << popup.top << " "
        << popup.right << "," << popup.bottom;
    // A pip's menu opens at the press point; the strip's button's at its
    // left edge.
    POINT pressed{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
    ClientToScreen(shell_->window_handle(), &pressed);
    EXPECT_EQ(popup.left, c.horizontalTabs ? pressed.x : onScreen.left);
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove 1 1"));
  }
}

TEST_F(IxoShellSpaceMenuTest, ARightClickOnTheEmptyTabStripOpensTheAreaMenu) {
  coordinator_->SetLayoutMode(kIxoShellLayoutComfortable);
  Sync();
  const IxoShellLayout layout = Layout();
  ASSERT_TRUE(layout.horizontalTabs);
  // Past the tabs and short of the chip and the window's buttons: the bare
  // title band, which the window answers as its caption.
  const RECT& band = layout.titleBand;
  const POINT empty{band.left + (band.right - band.left) * 11 / 20, (band.top + band.bottom) / 2};
  POINT screen = empty;
  ClientToScreen(shell_->window_handle(), &screen);
  ASSERT_EQ(SendMessageW(shell_->window_handle(), WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y)),
            HTCAPTION);
  ASSERT_LT(shell_->hosts()->strip()->PipAt(empty), 0) << "the point is a Space's chip";

  RECT popup{};
  ASSERT_TRUE(ClickForMenu(empty, L"3", L"area_menu_from_tab_strip.png", &popup))
      << "the right click opened no menu";
  EXPECT_TRUE(LastMenuHas("area.newTab")) << "the menu is not the sidebar area menu";
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove 1 1"));
}

}  // namespace
}  // namespace ixo_client
