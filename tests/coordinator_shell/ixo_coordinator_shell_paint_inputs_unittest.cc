// What the chrome of a shell window the coordinator made over the stand-in
// engine draws from the window's own state, driven with real input: the
// sidebar toggle shows whether the sidebar is hidden, and the menu button
// stays pressed while the application menu it opened is up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ixo_popup_watch.h"
#include "common/ixo_screen_capture.h"
#include "common/ixo_shown_whole.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_coordinator_shell_window_fixture.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"

namespace ixo_client {
namespace {

int Sum(COLORREF c) { return GetRValue(c) + GetGValue(c) + GetBValue(c); }

class CoordinatorShellPaintInputsTest : public CoordinatorWorkShellTest {
 protected:
  IxoShellLayout Layout() { return shell_->hosts()->ComputeLayout(false); }
  std::wstring At(const RECT& client) {
    POINT p{(client.left + client.right) / 2, (client.top + client.bottom) / 2};
    ClientToScreen(hwnd_, &p);
    return std::to_wstring(p.x) + L" " + std::to_wstring(p.y);
  }
  void Click(const RECT& client) {
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + At(client) + L" click 1"));
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  }
  // Which pixels of a client rectangle are ink (darker than half-way between
  // the tile's lightest and darkest pixel), row by row.
  std::vector<bool> GlyphMask(RECT client) {
    UpdateWindow(hwnd_);
    MapWindowPoints(hwnd_, nullptr, reinterpret_cast<POINT*>(&client), 2);
    HDC dc = GetDC(nullptr);
    std::vector<int> sums;
    int lightest = 0, darkest = 765;
    for (int y = client.top; y < client.bottom; ++y) {
      for (int x = client.left; x < client.right; ++x) {
        sums.push_back(Sum(GetPixel(dc, x, y)));
        lightest = std::max(lightest, sums.back());
        darkest = std::min(darkest, sums.back());
      }
    }
    ReleaseDC(nullptr, dc);
    std::vector<bool> mask;
    for (int s : sums) mask.push_back(s < (lightest + darkest) / 2);
    return mask;
  }
  COLORREF ScreenPixel(POINT client) {
    ClientToScreen(hwnd_, &client);
    HDC dc = GetDC(nullptr);
    const COLORREF c = GetPixel(dc, client.x, client.y);
    ReleaseDC(nullptr, dc);
    return c;
  }
  void Screenshot(const wchar_t* name) {
    RECT area{};
    GetWindowRect(hwnd_, &area);
    EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr, ixo_test::ExeDir() + L"\\" + name));
  }
};

// Hiding the docked sidebar with a real click turns the toggle's glyph to
// the "show sidebar" one; docking it again turns it back.
TEST_F(CoordinatorShellPaintInputsTest, TheSidebarToggleShowsWhetherTheSidebarIsHidden) {
  // The balanced layout keeps the toggle in its toolbar row either way.
  coordinator_->settings_controller().shell_preferences().SetLayoutMode(kIxoShellLayoutBalanced);
  ASSERT_TRUE(ixo_test::WaitForState([&] { return shell_->layout_mode() == kIxoShellLayoutBalanced; },
                                     "the balanced layout"));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  ASSERT_EQ(shell_->layout_mode(), kIxoShellLayoutBalanced);
  const RECT docked = Layout().sidebarToggle;
  ASSERT_LT(docked.left, docked.right);
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove 5 5"));
  ASSERT_TRUE(ixo_test::WaitForPainted(hwnd_));
  const std::vector<bool> shown = GlyphMask(docked);

  Click(docked);
  ASSERT_TRUE(shell_->sidebar_hidden()) << "the click hid the sidebar";
  const RECT hidden = Layout().sidebarToggle;
  ASSERT_LT(hidden.left, hidden.right) << "the toggle stays to dock it again";
  ASSERT_EQ(hidden.right - hidden.left, docked.right - docked.left);
  ASSERT_EQ(hidden.bottom - hidden.top, docked.bottom - docked.top);
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove 5 300"));
  ASSERT_TRUE(ixo_test::WaitForPainted(hwnd_));
  Screenshot(L"sidebar_hidden_toggle.png");
  EXPECT_NE(GlyphMask(hidden), shown) << "the hidden sidebar's toggle draws another glyph";

  Click(hidden);
  ASSERT_FALSE(shell_->sidebar_hidden());
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove 5 5"));
  ASSERT_TRUE(ixo_test::WaitForPainted(hwnd_));
  EXPECT_EQ(GlyphMask(Layout().sidebarToggle), shown) << "docked again, the first glyph";
}

// While the application menu is open its button is drawn pressed, darker
// than the hover the pointer alone gives it.
TEST_F(CoordinatorShellPaintInputsTest, TheMenuButtonStaysPressedWhileTheApplicationMenuIsOpen) {
  const RECT button = Layout().appMenu;
  ASSERT_LT(button.left, button.right);
  // A point of the tile's fill, clear of its glyph.
  const POINT fill{button.left + 3, (button.top + button.bottom) / 2};
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + At(button)));
  ASSERT_TRUE(ixo_test::WaitForPainted(hwnd_));
  UpdateWindow(hwnd_);
  const COLORREF hovered = ScreenPixel(fill);
  COLORREF open = hovered;
  {
    ixo_test::PopupWatch watch(5000);
    watch.onOpen = [&](HWND popup) {
      EXPECT_TRUE(ixo_test::WaitUntilShownWhole(popup, ixo_test::kStateWaitMs)) << "the menu shown whole";
      EXPECT_TRUE(ixo_test::WaitForPainted(hwnd_));
      open = ScreenPixel(fill);
      Screenshot(L"app_menu_button_pressed.png");
      EndMenu();
    };
    ASSERT_TRUE(ixo_test::RunXdotool(L"click 1"));
    const ULONGLONG until = GetTickCount64() + 5000;
    while (watch.openings() == 0 && GetTickCount64() < until) ixo_test::PumpMessagesFor(20);
    EXPECT_TRUE(ixo_test::WaitForMenusClosed());
    ASSERT_EQ(watch.openings(), 1) << "the click opened the menu";
  }
  EXPECT_LT(Sum(open), Sum(hovered) - 6) << "pressed, not merely hovered";
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove 5 300"));
  ASSERT_TRUE(ixo_test::WaitForPainted(hwnd_));
  UpdateWindow(hwnd_);
  EXPECT_GT(Sum(ScreenPixel(fill)), Sum(open) + 6) << "closed, the button is plain again";
}

}  // namespace
}  // namespace ixo_client
