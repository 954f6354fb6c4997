// A shell window the coordinator made goes behind the sign-in gate while one
// of its Space forms is up: the create-Space flyout of the application menu's
// New Space, the theme panel of its Edit Theme or of the inline form's colour
// row, and the icon pickers, each in its own message loop, and the card of a
// Space's pip under the pointer.
// Each leaves the screen with the window and closes, choosing nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_coordinator_shell_window_fixture.h"
#include "ixo_create_space_panel.h"
#include "ixo_create_space_window.h"
#include "ixo_folder_icon_picker.h"
#include "ixo_shell_layout_mode.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_shell_window_menus.h"
#include "ixo_shell_window_row_commands.h"
#include "ixo_sidebar_view_access.h"
#include "ixo_spaces_strip.h"
#include "ixo_sign_out_inside_menu.h"
#include "ixo_space_manager.h"
#include "ixo_space_theme_panel_clicks.h"

namespace ixo_client {
namespace {

bool PumpUntil(const std::function<bool()>& done, int ms = 5000) {
  const ULONGLONG until = GetTickCount64() + ms;
  while (!done() && GetTickCount64() < until) ixo_test::PumpMessagesFor(20);
  return done();
}

HWND Shown(HWND window) { return window && IsWindow(window) && IsWindowVisible(window) ? window : nullptr; }

class CoordinatorGateSpaceFormsTest : public CoordinatorWorkShellTest {
 protected:
  void TearDown() override {
    (void)ixo_test::RunXdotool(L"mousemove 1 1");
    CloseCreateSpaceFlyoutOf(shell_);
    DisarmSignOutInsideMenu();
    CoordinatorWorkShellTest::TearDown();
  }

  // The inline form of New Space, opened as the application menu's New Space
  // opens it in the balanced layout.
  void OpenInlineForm(HWND* form) {
    coordinator_->settings_controller().shell_preferences().SetLayoutMode(kIxoShellLayoutBalanced);
    ASSERT_TRUE(PumpUntil([&] { return shell_->layout_mode() == kIxoShellLayoutBalanced; }));
    ASSERT_NE(shell_->menus(), nullptr);
    ASSERT_TRUE(shell_->menus()->app_menu().ExecuteCommand(1052, false));
    ASSERT_TRUE(PumpUntil([&] { return shell_->hosts()->strip()->panelOpen(); })) << "the form opened inline";
    *form = FindWindowExW(hwnd_, nullptr, L"IxoCreateSpacePanel", nullptr);
    ASSERT_NE(*form, nullptr);
  }

  // Signs out and sees the window leave the screen, and `popup` with it.
  void SignOutAndSeeItGo(HWND popup, const std::string& what) {
    coordinator_->SignOut();
    ASSERT_EQ(coordinator_->access_mode(), 0);
    ASSERT_TRUE(PumpUntil([&] { return !IsWindowVisible(hwnd_); })) << "the window stayed out";
    EXPECT_TRUE(PumpUntil([&] { return !Shown(popup); })) << what << " stayed over the gate";
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  }
};

// The flyout the application menu's New Space opens beside a hidden sidebar
// goes with the window, and no longer holds the keys.
TEST_F(CoordinatorGateSpaceFormsTest, ASignOutTakesTheCreateSpaceFlyoutAway) {
  coordinator_->settings_controller().shell_preferences().SetLayoutMode(kIxoShellLayoutBalanced);
  ASSERT_TRUE(PumpUntil([&] { return shell_->layout_mode() == kIxoShellLayoutBalanced; }));
  shell_->hosts()->SetSidebarHidden(true);
  ASSERT_TRUE(PumpUntil([&] { return shell_->sidebar_hidden(); }));
  ASSERT_NE(shell_->menus(), nullptr);
  ASSERT_TRUE(shell_->menus()->app_menu().ExecuteCommand(1052, false));
  ASSERT_TRUE(PumpUntil([] { return CurrentCreateSpaceFlyout() != nullptr; })) << "the flyout opened";
  HWND flyout = CurrentCreateSpaceFlyout()->Hwnd();
  ASSERT_TRUE(ixo_test::WaitForForeground(flyout));

  ASSERT_NO_FATAL_FAILURE(SignOutAndSeeItGo(flyout, "the flyout"));
  EXPECT_EQ(CurrentCreateSpaceFlyout(), nullptr) << "the flyout lives on behind the gate";
  EXPECT_NE(GetForegroundWindow(), flyout);
}

// The inline form of New Space with its colour row pressed for real: the Space
// theme panel it opened goes with the window at a sign-out and holds no keys.
TEST_F(CoordinatorGateSpaceFormsTest, ASignOutTakesTheInlineFormsThemePanelAway) {
  HWND form_window = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenInlineForm(&form_window));
  auto* form = dynamic_cast<IxoCreateSpacePanel*>(
      reinterpret_cast<IxoWindow*>(GetWindowLongPtrW(form_window, GWLP_USERDATA)));
  ASSERT_NE(form, nullptr);
  IxoSpaceThemePanel* editor = nullptr;
  ASSERT_NO_FATAL_FAILURE(PressTheColourRow(form, &editor));
  const HWND panel = editor->Hwnd();
  ASSERT_TRUE(ixo_test::WaitForForeground(panel));

  ASSERT_NO_FATAL_FAILURE(SignOutAndSeeItGo(panel, "the theme panel"));
  EXPECT_EQ(ShownThemePanel(), nullptr);
  EXPECT_NE(GetForegroundWindow(), panel);
}

// The inline form of New Space with a name typed into it: the sign-out takes
// it away with the window, and the next grant brings the window back without
// it, so no Space of the name the ended session typed is made by a key.
TEST_F(CoordinatorGateSpaceFormsTest, ASignOutTakesTheInlineFormAwayWithItsTypedName) {
  HWND form = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenInlineForm(&form));
  IxoSpacesStrip* strip = shell_->hosts()->strip();
  const HWND field = FindWindowExW(form, nullptr, L"Edit", nullptr);
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return GetFocus() == field; })) << "the name field has no keys";
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"type Leftover"));
  ASSERT_TRUE(PumpUntil([&] { return GetWindowTextLengthW(field) > 0; })) << "the name was not typed";
  IxoSpaceManager* spaces = coordinator_->services().space_manager().manager();
  const size_t before = spaces->SpaceEntries().size();

  ASSERT_NO_FATAL_FAILURE(SignOutAndSeeItGo(form, "the form"));
  EXPECT_FALSE(strip->panelOpen()) << "the form stayed open behind the gate";
  coordinator_->GrantAccess(2);
  ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(hwnd_) != FALSE; })) << "the window did not come back";
  ASSERT_TRUE(ixo_test::WaitForForeground(hwnd_));
  EXPECT_FALSE(strip->panelOpen()) << "the form came back with the window";
  EXPECT_EQ(Shown(form), nullptr) << "the form shows again with the ended session's name";
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key Return"));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  for (const SpaceEntry& entry : spaces->SpaceEntries()) {
    EXPECT_NE(entry.name, "Leftover") << "a Space of the ended session's typed name was made";
  }
  EXPECT_EQ(spaces->SpaceEntries().size(), before);
}

// Signed out from inside the loop of the flyout's profile menu, opened with a
// real click on the form's profile chip: the menu and the flyout go, and the
// form, destroyed with the flyout, touches nothing of itself afterwards.
TEST_F(CoordinatorGateSpaceFormsTest, ASignOutWhileTheFlyoutsProfileMenuIsOpenClosesBoth) {
  coordinator_->settings_controller().shell_preferences().SetLayoutMode(kIxoShellLayoutBalanced);
  ASSERT_TRUE(PumpUntil([&] { return shell_->layout_mode() == kIxoShellLayoutBalanced; }));
  shell_->hosts()->SetSidebarHidden(true);
  ASSERT_TRUE(PumpUntil([&] { return shell_->sidebar_hidden(); }));
  ASSERT_TRUE(shell_->menus()->app_menu().ExecuteCommand(1052, false));
  ASSERT_TRUE(PumpUntil([] { return CurrentCreateSpaceFlyout() != nullptr; })) << "the flyout opened";
  HWND flyout = CurrentCreateSpaceFlyout()->Hwnd();
  ASSERT_TRUE(ixo_test::WaitForForeground(flyout));
  IxoCreateSpacePanel* form = CurrentCreateSpaceFlyout()->panel();
  ASSERT_NE(form, nullptr);
  ASSERT_TRUE(ixo_test::WaitForPainted(form->Hwnd()));
  IxoCreateSpacePanel::Geometry g;
  form->ComputeGeometry(&g);
  ASSERT_FALSE(IsRectEmpty(&g.profileChip));
  POINT chip{(g.profileChip.left + g.profileChip.right) / 2,
             (g.profileChip.top + g.profileChip.bottom) / 2};
  ClientToScreen(form->Hwnd(), &chip);

  ArmSignOutInsideMenu(coordinator_);
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(chip.x) + L" " +
                                   std::to_wstring(chip.y) + L" click 1"));
  ASSERT_TRUE(PumpUntil([&] { return SignedOutAndMenuGone() && !IsWindow(flyout); }, 10000))
      << "the profile menu did not open, or it or the flyout stayed";
  EXPECT_FALSE(g_sign_out_run.stayedOpen) << "the menu stayed over the gate";
  EXPECT_FALSE(IsWindowVisible(hwnd_));
  EXPECT_EQ(CurrentCreateSpaceFlyout(), nullptr);
}

// The theme panel of the application menu's Edit Theme, signed out from
// inside its loop: it goes with the window and its loop ends.
TEST_F(CoordinatorGateSpaceFormsTest, ASignOutTakesTheThemePanelAwayAndEndsItsLoop) {
  ASSERT_NE(shell_->menus(), nullptr);
  // The panel's loop runs inside the menu command: the sign-out comes from a
  // timer of that loop, as an account event would, once the panel shows.
  ArmSignOutInsideMenu(coordinator_);
  g_sign_out_run.find = [] { return FindWindowW(L"IxoSpaceThemePanel", nullptr); };
  ASSERT_TRUE(shell_->menus()->app_menu().ExecuteCommand(1055, false));
  ASSERT_TRUE(PumpUntil([] { return g_sign_out_run.signedOut && !Shown(g_sign_out_run.window); }, 10000))
      << "the panel did not open and close";
  EXPECT_FALSE(g_sign_out_run.stayedOpen) << "the panel stayed over the gate";
  EXPECT_FALSE(IsWindowVisible(hwnd_));
  EXPECT_FALSE(IsWindow(g_sign_out_run.window)) << "the panel's window outlived its loop";
}

// The pointer resting on a pip with its card up: the card goes with the
// window, though the hidden window paints no more to take it down.
TEST_F(CoordinatorGateSpaceFormsTest, ASignOutTakesTheSpaceHoverCardAway) {
  IxoSpacesStrip* strip = shell_->hosts()->strip();
  ASSERT_NE(strip, nullptr);
  ASSERT_GE(strip->pips().size(), 2u);
  const std::string id = strip->pips()[0].id;
  const RECT pip = strip->PipRect(0);
  ASSERT_LT(pip.left, pip.right);
  POINT p{(pip.left + pip.right) / 2, (pip.top + pip.bottom) / 2};
  ClientToScreen(hwnd_, &p);
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(p.x) + L" " + std::to_wstring(p.y)));
  HWND card = nullptr;
  ASSERT_TRUE(PumpUntil([&] {
    card = FindWindowW(L"IxoSpaceHoverCard", nullptr);
    return Shown(card) && strip->HoverCardJson().find("\"spaceId\":\"" + id + "\"") != std::string::npos;
  })) << "no card opened: " << strip->HoverCardJson();

  coordinator_->SignOut();
  ASSERT_EQ(coordinator_->access_mode(), 0);
  ASSERT_TRUE(PumpUntil([&] { return !IsWindowVisible(hwnd_); })) << "the window stayed out";
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(Shown(card), nullptr) << "the card stayed over the gate";
  EXPECT_NE(strip->HoverCardJson().find("\"spaceId\":\"\""), std::string::npos) << strip->HoverCardJson();
}

// The card of a Space's pip under the resting pointer goes with the window:
// the hidden window paints no more, and the card would stay over the gate.
TEST_F(CoordinatorGateSpaceFormsTest, ASignOutTakesThePipsCardAway) {
  IxoSpacesStrip* strip = shell_->hosts()->strip();
  ASSERT_NE(strip, nullptr);
  ASSERT_GE(strip->pips().size(), 2u);
  int other = 0;
  while (other < static_cast<int>(strip->pips().size()) && strip->pips()[other].id == space_) ++other;
  ASSERT_LT(other, static_cast<int>(strip->pips().size()));
  const RECT pip = strip->PipRect(other);
  ASSERT_LT(pip.left, pip.right);
  POINT p{(pip.left + pip.right) / 2, (pip.top + pip.bottom) / 2};
  ClientToScreen(hwnd_, &p);
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + std::to_wstring(p.x - 30) + L" " +
                                         std::to_wstring(p.y + 80)));
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(p.x) + L" " + std::to_wstring(p.y)));
  ASSERT_TRUE(PumpUntil([] { return Shown(FindWindowW(L"IxoSpaceHoverCard", nullptr)) != nullptr; }))
      << "the pip's card did not show";
  const HWND card = FindWindowW(L"IxoSpaceHoverCard", nullptr);

  coordinator_->SignOut();
  ASSERT_EQ(coordinator_->access_mode(), 0);
  EXPECT_FALSE(Shown(card)) << "the card stayed over the gate until a later tick";
  ASSERT_TRUE(PumpUntil([&] { return !IsWindowVisible(hwnd_); })) << "the window stayed out";
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_FALSE(Shown(card)) << "the card stayed over the gate";
}

// An icon picker in its own loop, signed out from inside it: the Space's
// from the application menu's Change Icon, a folder's from its row's Change
// Icon. It goes with the window, its loop ends, and nothing changes its icon.
struct IconPickerCase {
  const char* name;
  bool folder;
  const wchar_t* picker;
};

class CoordinatorGateIconPickerTest : public CoordinatorGateSpaceFormsTest,
                                      public ::testing::WithParamInterface<IconPickerCase> {};

TEST_P(CoordinatorGateIconPickerTest, ASignOutTakesThePickerAwayAndEndsItsLoop) {
  const IconPickerCase& c = GetParam();
  ASSERT_NE(shell_->menus(), nullptr);
  IxoShellWindowRowCommands& rows = shell_->menus()->row_commands();
  RECT folder{};
  if (c.folder) {
    ASSERT_FALSE(rows.CreateBookmarkFolder(std::string(), "Folder").empty());
    ASSERT_TRUE(PumpUntil([&] {
      for (const SidebarItemRow& row : shell_->hosts()->sidebar_view()->BookmarkRows())
        if (row.folder) folder = row.rect;
      return folder.left < folder.right;
    })) << "no folder row";
  }
  const auto icons = [&] {
    std::vector<std::string> all;
    for (const LocalStoreSpace& space : coordinator_->local_store().Spaces()) all.push_back(space.iconName);
    for (const auto& [guid, item] : coordinator_->local_store().items()) all.push_back(item.icon.str());
    return all;
  };
  const std::vector<std::string> before = icons();
  ArmSignOutInsideMenu(coordinator_);
  static const wchar_t* picker_class = nullptr;
  picker_class = c.picker;
  g_sign_out_run.find = [] { return FindWindowW(picker_class, nullptr); };
  if (c.folder) {
    EXPECT_EQ(rows.ChooseIcon(folder, "", /*folder=*/true), "") << "the picker chose an icon";
  } else {
    ASSERT_TRUE(shell_->menus()->app_menu().ExecuteCommand(1054, false));
  }
  ASSERT_TRUE(PumpUntil([] { return g_sign_out_run.signedOut && !Shown(g_sign_out_run.window); }, 10000))
      << "the picker did not open and close";
  EXPECT_FALSE(g_sign_out_run.stayedOpen) << "the picker stayed over the gate";
  EXPECT_FALSE(IsWindowVisible(hwnd_));
  EXPECT_FALSE(IsWindow(g_sign_out_run.window)) << "the picker's window outlived its loop";
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(icons(), before) << "an icon changed";
}

INSTANTIATE_TEST_SUITE_P(Pickers, CoordinatorGateIconPickerTest,
                         ::testing::Values(IconPickerCase{"SpaceIcon", false, L"IxoSpaceIconPicker"},
                                           IconPickerCase{"FolderIcon", true, kFolderIconPickerClass}),
                         [](const ::testing::TestParamInfo<IconPickerCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace ixo_client
