// Popovers a person opens from a shell window the coordinator made, read off
// the screen: where the system leaves them square (nothing composes), each
// is framed in its palette's border colour, so it does not melt into the
// page under it. The extensions popover from a real click on its button, the
// create-Space flyout of the application menu's New Space, and the Space
// theme panel from a real click on that flyout's colour row.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/ixo_edge_pixels.h"
#include "common/ixo_screen_capture.h"
#include "common/ixo_shown_whole.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_coordinator_shell_window_fixture.h"
#include "ixo_create_space_panel.h"
#include "ixo_create_space_window.h"
#include "ixo_extensions_popover.h"
#include "ixo_shell_layout_mode.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_shell_window_menus.h"
#include "ixo_space_theme_panel_clicks.h"
#include "ixo_themed_menu.h"

namespace ixo_client {
namespace {

// Opens three popovers one after another in the balanced layout and checks on the screen that each
// has an edge in its palette's border colour. Each case has an opener that returns the popover or
// null, and the loop waits until it is wholly shown, done revealing and painted before it reads
// pixels. The openers build on each other, the theme panel being reached through the flyout, so
// each round closes everything and brings the sidebar back before the next one starts.
class CoordinatorPopoverEdgesTest : public CoordinatorWorkShellTest {
 protected:
  void TearDown() override {
    (void)ixo_test::RunXdotool(L"mousemove 1 1");
    // The flyout is closed while the shell still exists, since the base class takes that down
    // next. This also covers a test that stopped halfway with the flyout open.
    CloseCreateSpaceFlyoutOf(shell_);
    CoordinatorWorkShellTest::TearDown();
  }

  IxoPopover* OpenExtensionsPopover() {
    const IxoShellLayout layout = shell_->hosts()->ComputeLayout(false);
    EXPECT_FALSE(IsRectEmpty(&layout.extensions)) << "no extensions button";
    // ASSERT macros can't be used in a function that returns a value, so the openers record the
    // failure, return null and let the loop's assertion stop the test.
    if (IsRectEmpty(&layout.extensions)) return nullptr;
    POINT p{(layout.extensions.left + layout.extensions.right) / 2,
            (layout.extensions.top + layout.extensions.bottom) / 2};
    ClientToScreen(hwnd_, &p);
    EXPECT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + std::to_wstring(p.x) + L" " +
                                           std::to_wstring(p.y) + L" click 1"));
    EXPECT_TRUE(ixo_test::WaitForState([] { return IxoExtensionsPopover::Current() != nullptr; },
                                       "the click to open the extensions popover"));
    return IxoExtensionsPopover::Current();
  }

  IxoCreateSpaceFlyout* OpenFlyout() {
    // The sidebar stays hidden when this returns; the loop below shows it again after each case.
    shell_->hosts()->SetSidebarHidden(true);
    EXPECT_TRUE(ixo_test::WaitForState([&] { return shell_->sidebar_hidden(); }, "the sidebar to hide"));
    EXPECT_NE(shell_->menus(), nullptr);
    if (!shell_->menus()) return nullptr;
    EXPECT_TRUE(shell_->menus()->app_menu().ExecuteCommand(1052, false));
    EXPECT_TRUE(ixo_test::WaitForState([] { return CurrentCreateSpaceFlyout() != nullptr; },
                                       "New Space to open the flyout"));
    return CurrentCreateSpaceFlyout();
  }

  IxoPopover* OpenThemePanel() {
    IxoCreateSpaceFlyout* flyout = OpenFlyout();
    if (!flyout || !flyout->panel()) return nullptr;
    // The press on the colour row is a real click, so the flyout has to be wholly shown first.
    EXPECT_TRUE(ixo_test::WaitUntilShownWhole(flyout->Hwnd()));
    // Stays null if the press opens no panel, and the loop then reports that the popover did not
    // open.
    IxoSpaceThemePanel* panel = nullptr;
    PressTheColourRow(flyout->panel(), &panel);
    return panel;
  }
};

TEST_F(CoordinatorPopoverEdgesTest, PopoversTheSystemLeavesSquareAreFramedInTheBorderColour) {
  coordinator_->settings_controller().shell_preferences().SetLayoutMode(kIxoShellLayoutBalanced);
  ASSERT_TRUE(ixo_test::WaitForState([&] { return shell_->layout_mode() == kIxoShellLayoutBalanced; },
                                     "the balanced layout"));
  struct EdgeCase {
    const char* name;
    const wchar_t* shot;
    std::function<IxoPopover*()> open;
  };
  const EdgeCase cases[] = {
      {"extensions popover", L"popover_edge_extensions.png", [&] { return OpenExtensionsPopover(); }},
      {"create-Space flyout", L"popover_edge_create_space.png",
       [&]() -> IxoPopover* { return OpenFlyout(); }},
      {"Space theme panel", L"popover_edge_space_theme.png", [&] { return OpenThemePanel(); }},
  };
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE(c.name);
    IxoPopover* popover = c.open();
    ASSERT_NE(popover, nullptr) << "it opened";
    // The handle is copied because it is still needed after Escape, to see that the window is
    // gone, when `popover` may no longer be valid.
    const HWND window = popover->Hwnd();
    ASSERT_TRUE(ixo_test::WaitUntilShownWhole(window, ixo_test::kStateWaitMs));
    ASSERT_TRUE(ixo_test::WaitForState([&] { return !IsRevealing(window); }, "its reveal to end"));
    ASSERT_TRUE(ixo_test::WaitForPainted(window));
    RECT box{};
    GetWindowRect(window, &box);
    // Where the system rounds the popover there is no square edge to check. The skip returns from
    // the whole test, not just from this case, and TearDown then closes what is open.
    if (popover->rounded_applied()) {
      GTEST_SKIP() << "the system frames " << c.name;
    }
    const COLORREF border = popover->palette().border;
    // The edge pixels off the border colour; the reveal's card may still be
    // leaving the screen at first.
    std::string off;
    // Takes a new picture on each call and leaves its findings in `off`, so the failure message
    // shows what the last poll saw.
    const auto edge_off = [&] {
      const ixo_test::ScreenPicture picture = ixo_test::CaptureScreenArea(box);
      off = ixo_test::EdgePixelsOff(picture, border);
      // Looks at the middle of the third pixel row, inside the frame. If the fill there were
      // already the border's colour, matching edges would prove nothing, so that counts as a
      // failure too.
      if (picture.whole() &&
          picture.DistanceAt(picture.width / 2, 2, border) <= ixo_test::kEdgeTolerance) {
        off += " the fill is the border's colour";
      }
      return !off.empty();
    };
    EXPECT_TRUE(ixo_test::WaitForState([&] { return !edge_off(); }, "its edge to show the border colour"))
        << "off: " << off;
    EXPECT_TRUE(ixo_test::SaveScreenAreaPng(box, nullptr, ixo_test::ExeDir() + L"\\" + c.shot));
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"key Escape"));
    ASSERT_TRUE(ixo_test::WaitForState([&] { return !IsWindow(window); }, "Escape to close it"));
    // Escape is only checked to close the popover under test. After the theme panel the flyout it
    // came from may still be open, and the next case must not start with it.
    CloseCreateSpaceFlyoutOf(shell_);
    ASSERT_TRUE(ixo_test::WaitForState([] { return CurrentCreateSpaceFlyout() == nullptr; },
                                       "the flyout to close"));
    shell_->hosts()->SetSidebarHidden(false);
  }
}

}  // namespace
}  // namespace ixo_client
