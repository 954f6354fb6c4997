// A profile made from a window over the stand-in engine, from its create-Space
// form or its Spaces menu: the engine reports it after the request returns,
// and the window that asked gets it, also when it is not the first window.
// The second window's form also takes its colour from the Space theme panel.
#include <gtest/gtest.h>

#include <string>

#include "common/ixo_popup_watch.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "common/ixo_when_window_shows.h"
#include "ixo_coordinator_shell_window_fixture.h"
#include "ixo_create_space_panel.h"
#include "ixo_create_space_window.h"
#include "ixo_shell_layout_mode.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_shell_window_menus.h"
#include "ixo_space_manager.h"
#include "ixo_space_theme_panel_clicks.h"
#include "ixo_spaces_strip.h"

namespace ixo_client {
namespace {

class CoordinatorWindowProfileTest : public CoordinatorWorkShellTest {
 protected:
  void TearDown() override {
    (void)ixo_test::RunXdotool(L"mousemove 1 1");
    if (other_) CloseCreateSpaceFlyoutOf(other_);
    CloseCreateSpaceFlyoutOf(shell_);
    CoordinatorWorkShellTest::TearDown();
  }

  std::string ProfileIdNamed(const std::string& name) {
    for (const ProfileEntry& entry : coordinator_->services().profiles().ListProfiles()) {
      if (entry.name == name) return entry.id;
    }
    return std::string();
  }

  // The second window, in front at (160, 100), where the first one is not.
  void OpenSecondWindow() {
    ixo_framework::WindowId other_window = 0;
    other_ = OpenDefaultProfileWindow(&other_window);
    ASSERT_NE(other_, nullptr);
    HWND other_hwnd = other_->window_handle();
    ASSERT_NE(other_hwnd, nullptr);
    SetWindowPos(other_hwnd, HWND_TOP, 160, 100, 1000, 640, SWP_SHOWWINDOW);
    SetForegroundWindow(other_hwnd);
    ASSERT_TRUE(ixo_test::WaitForForeground(other_hwnd));
    ASSERT_NE(coordinator_->shell_table().FirstLive(), static_cast<IxoHostedShell*>(other_))
        << "the second window must not be the one a first-window lookup finds";
  }

  // In the balanced layout, New Space in the second window with its sidebar
  // hidden opens the create-Space flyout for that window.
  void OpenTheSecondWindowsFlyout(IxoCreateSpaceFlyout** out) {
    coordinator_->settings_controller().shell_preferences().SetLayoutMode(
        kIxoShellLayoutBalanced);
    ASSERT_TRUE(ixo_test::WaitForState(
        [&] { return shell_->layout_mode() == kIxoShellLayoutBalanced; }, "the balanced layout"));
    ASSERT_NO_FATAL_FAILURE(OpenSecondWindow());
    other_->hosts()->SetSidebarHidden(true);
    ASSERT_TRUE(
        ixo_test::WaitForState([&] { return other_->sidebar_hidden(); }, "a hidden sidebar"));
    ASSERT_NE(other_->menus(), nullptr);
    ASSERT_TRUE(other_->menus()->app_menu().ExecuteCommand(1052, false));
    ASSERT_TRUE(ixo_test::WaitForState([] { return CurrentCreateSpaceFlyout() != nullptr; },
                                       "the create-Space flyout"));
    *out = CurrentCreateSpaceFlyout();
    ASSERT_EQ((*out)->shell(), static_cast<IxoCreateSpaceShell*>(other_));
  }

  IxoShellWindow* other_ = nullptr;
};

// New Space in the second window opens its flyout; the profile chip's last
// entry, chosen with real keys, asks for a name, typed for real. The profile
// the engine then reports is chosen in that flyout.
TEST_F(CoordinatorWindowProfileTest, AProfileMadeInTheSecondWindowsFormIsChosenThere) {
  IxoCreateSpaceFlyout* flyout = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenTheSecondWindowsFlyout(&flyout));
  ASSERT_TRUE(ixo_test::WaitForForeground(flyout->Hwnd()));
  IxoCreateSpacePanel* form = flyout->panel();
  ASSERT_NE(form, nullptr);
  ASSERT_TRUE(ixo_test::WaitForPainted(form->Hwnd()));
  const std::string chosen_before = form->selected_profile_id();
  IxoCreateSpacePanel::Geometry g;
  form->ComputeGeometry(&g);
  RECT chip = g.profileChip;
  ASSERT_FALSE(IsRectEmpty(&chip));
  MapWindowPoints(form->Hwnd(), nullptr, reinterpret_cast<POINT*>(&chip), 2);
  const std::wstring chip_middle = std::to_wstring((chip.left + chip.right) / 2) + L" " +
                                   std::to_wstring((chip.top + chip.bottom) / 2);

  {
    // The name prompt runs its own loop inside the chip's handler.
    WhenWindowShows prompt(L"IxoPrompt", std::wstring(), [](HWND) {
      ixo_test::RunXdotool(L"type --delay 60 Side");
      ixo_test::RunXdotool(L"key Return");
    });
    ixo_test::PopupWatch watch(8000);
    // The new-profile entry is the menu's last.
    watch.onOpen = [](HWND) { ixo_test::RunXdotool(L"key Up Return"); };
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + chip_middle + L" click 1"));
    ASSERT_TRUE(ixo_test::WaitForState([&] { return !ProfileIdNamed("Side").empty(); },
                                       "the engine to make the profile"))
        << "menu openings " << watch.openings() << ", prompt shown " << prompt.shown();
  }
  const std::string made = ProfileIdNamed("Side");
  ASSERT_NE(made, chosen_before);
  ASSERT_EQ(CurrentCreateSpaceFlyout(), flyout) << "the flyout closed";
  EXPECT_TRUE(ixo_test::WaitForState([&] { return form->selected_profile_id() == made; },
                                     "the flyout to choose the new profile"))
      << "chosen: " << form->selected_profile_id() << ", made: " << made;
  EXPECT_FALSE(coordinator_->services().profiles().HasPendingCreations());
  ASSERT_TRUE(ixo_test::WaitForPainted(form->Hwnd()));
  RECT area{};
  GetWindowRect(flyout->Hwnd(), &area);
  EXPECT_TRUE(ixo_test::SaveXScreenAreaPng(
      area, ixo_test::ExeDir() + L"\\create_space_flyout_new_profile.png"));
}

// The overflowing strip's button in the second window opens the menu of all
// Spaces; its last entry, chosen with real keys, makes a profile. The Space the
// coordinator then makes in that profile is shown in the second window, and
// the first keeps its own.
TEST_F(CoordinatorWindowProfileTest, ASpaceInANewProfileFromTheSecondWindowsMenuIsShownThere) {
  // Enough Spaces for the strip to overflow.
  for (int i = 0; i < 14; ++i) {
    ASSERT_FALSE(AddDefaultProfileSpace("Extra " + std::to_string(i)).empty());
  }
  coordinator_->settings_controller().shell_preferences().SetLayoutMode(
      kIxoShellLayoutPerformance);
  ASSERT_NO_FATAL_FAILURE(OpenSecondWindow());
  const std::string other_before = other_->CurrentSpaceId();
  IxoSpacesStrip* strip = other_->hosts() ? other_->hosts()->strip() : nullptr;
  ASSERT_NE(strip, nullptr);
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] {
        strip->Rebuild();
        return other_->layout_mode() == kIxoShellLayoutPerformance && strip->overflow() &&
               !IsRectEmpty(&strip->addButtonRect());
      },
      "the second window's strip to overflow"));
  ASSERT_TRUE(ixo_test::WaitForPainted(other_->window_handle()));
  RECT button = strip->addButtonRect();
  MapWindowPoints(other_->window_handle(), nullptr, reinterpret_cast<POINT*>(&button), 2);
  const std::wstring button_middle = std::to_wstring((button.left + button.right) / 2) + L" " +
                                     std::to_wstring((button.top + button.bottom) / 2);
  std::string made;
  {
    ixo_test::PopupWatch watch(8000);
    // The new-profile entry is the menu's last.
    watch.onOpen = [](HWND) { ixo_test::RunXdotool(L"key Up Return"); };
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + button_middle + L" click 1"));
    ASSERT_TRUE(ixo_test::WaitForState(
        [&] {
          made.clear();
          for (const ProfileEntry& entry : coordinator_->services().profiles().ListProfiles()) {
            if (entry.name.rfind("Ixo Space ", 0) == 0) made = entry.id;
          }
          return !made.empty();
        },
        "the engine to make the profile"))
        << "menu openings " << watch.openings();
  }
  EXPECT_TRUE(ixo_test::WaitForState(
      [&] {
        const IxoSpace* shown = manager_->FindSpace(other_->CurrentSpaceId());
        return shown && shown->profileId == made;
      },
      "the second window to show a Space of the new profile"))
      << "second window shows " << other_->CurrentSpaceId() << " (was " << other_before << ")";
  EXPECT_EQ(shell_->CurrentSpaceId(), space_) << "the first window changed its Space";
  EXPECT_FALSE(coordinator_->services().profiles().HasPendingCreations());
}

// The second window's flyout: a real press on its colour row opens the Space
// theme panel over it, owned by it, and the flyout stays while the panel is
// used; a click in the panel's colour field gives the form its theme without
// recolouring either window; a second press closes the panel, and the Space
// the create button makes carries that theme and shows in the second window.
TEST_F(CoordinatorWindowProfileTest, TheSecondWindowsFlyoutTakesItsColourFromTheThemePanel) {
  IxoCreateSpaceFlyout* flyout = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenTheSecondWindowsFlyout(&flyout));
  IxoCreateSpacePanel* form = flyout->panel();
  ASSERT_TRUE(ixo_test::WaitForState([&] { return GetFocus() == form->name_field(); },
                                     "the flyout's name field to take the keys"));
  ASSERT_TRUE(ixo_test::RunXdotool(L"type --delay 40 Tinted"));
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] {
        wchar_t text[16] = {};
        GetWindowTextW(form->name_field(), text, 16);
        return std::wstring(text) == L"Tinted";
      },
      "the typed name in the field"));
  const IxoPalette first_before = shell_->CurrentPalette();
  const IxoPalette second_before = other_->CurrentPalette();
  IxoSpaceThemePanel* editor = nullptr;
  ASSERT_NO_FATAL_FAILURE(PressTheColourRow(form, &editor));
  IxoCreateSpacePanel::Geometry g;
  form->ComputeGeometry(&g);
  const POINT row{(g.colorRow.left + g.colorRow.right) / 2,
                  (g.colorRow.top + g.colorRow.bottom) / 2};
  EXPECT_EQ(GetWindow(editor->Hwnd(), GW_OWNER), flyout->Hwnd()) << "owned by the flyout";
  EXPECT_TRUE(editor->new_space_mode());

  ASSERT_TRUE(ExpandAndClickTheColourField(editor));
  ASSERT_TRUE(ixo_test::WaitForState([&] { return form->has_custom_theme(); },
                                     "the panel's change to reach the form"));
  EXPECT_EQ(CurrentCreateSpaceFlyout(), flyout) << "the panel's use closed the flyout";
  NewSpaceRequest asked;
  ASSERT_TRUE(form->BuildRequest(&asked));
  ASSERT_TRUE(ixo_test::WaitForPainted(editor->Hwnd()));
  RECT area{};
  GetWindowRect(flyout->Hwnd(), &area);
  RECT editor_area{};
  GetWindowRect(editor->Hwnd(), &editor_area);
  UnionRect(&area, &area, &editor_area);
  EXPECT_TRUE(ixo_test::SaveXScreenAreaPng(
      area, ixo_test::ExeDir() + L"\\create_space_flyout_theme_panel.png"));
  EXPECT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(other_->CurrentPalette().background, second_before.background)
      << "the flyout previews nothing in its window";
  EXPECT_EQ(shell_->CurrentPalette().background, first_before.background);

  const HWND editor_window = editor->Hwnd();
  ASSERT_TRUE(ClickAt(form->Hwnd(), row));
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] { return !IsWindow(editor_window) && !form->theme_editor_open(); },
      "a second press on the colour row to close the theme panel"));
  EXPECT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(ShownThemePanel(), nullptr) << "the press that closed it opened it again";
  ASSERT_EQ(CurrentCreateSpaceFlyout(), flyout) << "the flyout went with the panel";

  std::string made;
  ASSERT_NO_FATAL_FAILURE(PressCreateAndCheckTheMadeSpace(form, manager_, "Tinted", asked, &made));
  EXPECT_TRUE(ixo_test::WaitForState([&] { return other_->CurrentSpaceId() == made; },
                                     "the second window to show the new Space"));
  EXPECT_EQ(shell_->CurrentSpaceId(), space_) << "the first window changed its Space";
  EXPECT_TRUE(ixo_test::WaitForState([] { return CurrentCreateSpaceFlyout() == nullptr; },
                                     "the flyout to close"));
}

}  // namespace
}  // namespace ixo_client
