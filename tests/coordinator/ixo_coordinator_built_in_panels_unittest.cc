// The coordinator's Space panels over a real shell window with this build's
// own neighbours: the theme panel opens beside a rectangle for the Space and a
// real click in it changes the Space's stored theme; the create-Space window
// opens for the foreground window with the profile asked for, its text
// standing out on its background also over an incognito Space, and its colour
// row edits the new Space's theme in the theme panel; quitting closes
// the URL rules editor without asking and hides the create-Space window at once,
// and a sign-out closes the editor also while one of its menus is open.
// Screenshots land beside the test program as coordinator-panel-*.png.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_appearance.h"
#include "ixo_built_in_coordinator.h"
#include "ixo_wait_for_shell.h"
#include "ixo_create_space_panel.h"
#include "ixo_create_space_window.h"
#include "ixo_shell_window.h"
#include "ixo_space_kinds.h"
#include "ixo_space_manager.h"
#include "ixo_space_theme_panel.h"
#include "ixo_space_theme_panel_clicks.h"
#include "ixo_url_rules_list.h"
#include "ixo_url_rules_window.h"
#include "ixo_window.h"

namespace ixo_client {
namespace {

using ixo_framework::WindowId;

IxoShellWindow* ForegroundShell(BuiltInCoordinator& built) {
  const WindowId window = built.engine().OpenWindowForTesting(ixo_framework::kUser, "Default",
                                                              "Page", "https://page.test/");
  IxoShellWindow* shell = nullptr;
  EXPECT_TRUE(WaitForShellOf(built.coordinator(), window, &shell));
  if (!shell || !shell->window_handle()) return nullptr;
  ShowWindow(shell->window_handle(), SW_SHOW);
  SetForegroundWindow(shell->window_handle());
  EXPECT_TRUE(ixo_test::WaitForForeground(shell->window_handle()));
  return shell;
}

void Screenshot(HWND window, const wchar_t* name) {
  ASSERT_TRUE(ixo_test::WaitForPainted(window));
  RECT area{};
  GetWindowRect(window, &area);
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr, ixo_test::ExeDir() + L"\\" + name));
}

TEST(IxoCoordinatorBuiltInPanelsTest, TheThemePanelOpensForTheSpaceAndAClickStoresItsTheme) {
  BuiltInCoordinator built;
  ASSERT_TRUE(built.started());
  IxoShellWindow* shell = ForegroundShell(built);
  ASSERT_NE(shell, nullptr);
  IxoSpaceManager* manager = built.coordinator().services().space_manager().manager();
  ASSERT_NE(manager, nullptr);
  const std::string space = shell->CurrentSpaceId();
  ASSERT_FALSE(space.empty());
  // A Space that was never themed has no stored theme yet.
  const std::optional<SpaceTheme> before = manager->SpaceThemeOf(space);

  EXPECT_FALSE(built.coordinator().windows().OpenSpaceThemePanel("", nullptr, RECT{0, 0, 10, 10}))
      << "no Space, no panel";
  RECT anchor{};
  GetWindowRect(shell->window_handle(), &anchor);
  anchor.right = anchor.left + 200;
  anchor.bottom = anchor.top + 40;
  ASSERT_TRUE(built.coordinator().windows().OpenSpaceThemePanel(space, nullptr, anchor));
  IxoSpaceThemePanel* panel = nullptr;
  ixo_test::PumpMessagesUntil([&] { return (panel = ShownThemePanel()) != nullptr; }, 5000);
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(ixo_test::WaitUntilShownWhole(panel->Hwnd()));
  EXPECT_EQ(GetWindow(panel->Hwnd(), GW_OWNER), shell->window_handle())
      << "owned by the foreground shell window";
  Screenshot(panel->Hwnd(), L"coordinator-panel-theme.png");

  // Expanded, a click off the centre of the colour field moves the first
  // point there: the Space's theme is stored.
  ASSERT_TRUE(ExpandAndClickTheColourField(panel));
  std::optional<SpaceTheme> after;
  ixo_test::PumpMessagesUntil(
      [&] {
        after = manager->SpaceThemeOf(space);
        return after && (!before || !SameSpaceTheme(*before, *after));
      },
      5000);
  Screenshot(panel->Hwnd(), L"coordinator-panel-theme-changed.png");
  ASSERT_TRUE(after);
  EXPECT_TRUE(!before || !SameSpaceTheme(*before, *after)) << "the click changed the Space's theme";
  if (HWND open = FindWindowW(L"IxoSpaceThemePanel", nullptr)) DestroyWindow(open);
  EXPECT_TRUE(ixo_test::WaitForPostedMessages());
}

// The create-Space window the coordinator opens for `shell`, the window in front.
void OpenTheCreateSpaceWindowFor(BuiltInCoordinator& built, IxoShellWindow* shell,
                                 IxoCreateSpaceWindow** out) {
  ASSERT_TRUE(built.coordinator().windows().OpenCreateSpacePanel("Default", nullptr));
  ASSERT_TRUE(ixo_test::WaitForState(
      [] {
        return CurrentCreateSpaceWindow() && CurrentCreateSpaceWindow()->Hwnd() &&
               ixo_test::IsShownWhole(CurrentCreateSpaceWindow()->Hwnd());
      },
      "the create-Space window to show"));
  IxoCreateSpaceWindow* window = CurrentCreateSpaceWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(window->Hwnd() && IsWindowVisible(window->Hwnd()));
  EXPECT_EQ(window->shell(), static_cast<IxoCreateSpaceShell*>(shell));
  ASSERT_NE(window->panel(), nullptr);
  *out = window;
}

// The same for a new shell window in front.
void OpenTheCreateSpaceWindow(BuiltInCoordinator& built, IxoShellWindow** shell_out,
                              IxoCreateSpaceWindow** out) {
  IxoShellWindow* shell = ForegroundShell(built);
  ASSERT_NE(shell, nullptr);
  ASSERT_NO_FATAL_FAILURE(OpenTheCreateSpaceWindowFor(built, shell, out));
  *shell_out = shell;
}

TEST(IxoCoordinatorBuiltInPanelsTest, TheCreateSpaceWindowOpensForTheProfileAskedFor) {
  BuiltInCoordinator built;
  ASSERT_TRUE(built.started());
  EXPECT_FALSE(built.coordinator().windows().OpenCreateSpacePanel("Default", nullptr))
      << "no shell window yet";
  IxoShellWindow* shell = nullptr;
  IxoCreateSpaceWindow* window = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenTheCreateSpaceWindow(built, &shell, &window));
  EXPECT_EQ(window->panel()->selected_profile_id(), "Default");
  Screenshot(window->Hwnd(), L"coordinator-panel-create-space.png");
  CloseCreateSpaceWindow();
  EXPECT_TRUE(ixo_test::WaitForPostedMessages());
}

int Luma(COLORREF c) { return (54 * GetRValue(c) + 183 * GetGValue(c) + 19 * GetBValue(c)) >> 8; }

// The create-Space window opened for a window showing a regular Space, and for
// one a real Ctrl+Alt+N took to an incognito Space, whose colours stay dark
// under the light appearance: the form's text stands out from the background
// the window shows it on, and the frame is of the form's appearance.
TEST(IxoCoordinatorBuiltInPanelsTest, TheCreateSpaceWindowsTextStandsOutOnItsBackground) {
  struct Case {
    const char* what;
    bool incognito;
    const wchar_t* picture;
  };
  for (const Case& c :
       {Case{"a regular Space", false, L"coordinator-panel-create-space-regular.png"},
        Case{"an incognito Space", true, L"coordinator-panel-create-space-incognito.png"}}) {
    SCOPED_TRACE(c.what);
    BuiltInCoordinator built;
    ASSERT_TRUE(built.started());
    built.coordinator().preferences().SetUserAppearanceChoice(kAppearanceLight);
    IxoShellWindow* shell = ForegroundShell(built);
    ASSERT_NE(shell, nullptr);
    if (c.incognito) {
      ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove 1 1 key ctrl+alt+n"));
      ASSERT_TRUE(ixo_test::WaitForState(
          [&] {
            return IsIncognitoSpaceId(shell->CurrentSpaceId()) && shell->ActiveBrowserId() > 0;
          },
          "the chord to show an incognito Space in the window"));
    }
    // The switch's colours have settled.
    ASSERT_TRUE(ixo_test::WaitForState(
        [&] {
          return !shell->IsSpaceTransitionActive() && shell->CurrentPalette().dark == c.incognito;
        },
        "the window to take the Space's colours"));
    IxoCreateSpaceWindow* window = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenTheCreateSpaceWindowFor(built, shell, &window));
    IxoCreateSpacePanel* form = window->panel();
    ASSERT_TRUE(ixo_test::WaitForPainted(form->Hwnd()));
    POINT corner{4, 4};
    ClientToScreen(form->Hwnd(), &corner);
    RECT area{};
    GetWindowRect(window->Hwnd(), &area);
    COLORREF shown = CLR_INVALID;
    ASSERT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr, ixo_test::ExeDir() + L"\\" + c.picture,
                                            &shown, corner));
    ASSERT_NE(shown, CLR_INVALID);
    EXPECT_GE(std::abs(Luma(form->palette().text) - Luma(shown)), 96)
        << "text " << std::hex << form->palette().text << " on " << shown;
    EXPECT_EQ(window->frame_style().dark, form->palette().dark);
    CloseCreateSpaceWindow();
    EXPECT_TRUE(ixo_test::WaitForPostedMessages());
  }
}

// The create-Space window's colour row, pressed for real, opens the Space
// theme panel owned by that window; a click in its colour field gives the form
// its theme, and the create button makes the Space with that theme from the
// standalone window, which then closes.
TEST(IxoCoordinatorBuiltInPanelsTest, TheCreateSpaceWindowTakesItsColourFromTheThemePanel) {
  BuiltInCoordinator built;
  ASSERT_TRUE(built.started());
  IxoShellWindow* shell = nullptr;
  IxoCreateSpaceWindow* window = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenTheCreateSpaceWindow(built, &shell, &window));
  IxoCreateSpacePanel* form = window->panel();
  SetWindowTextW(form->name_field(), L"Windowed");
  IxoSpaceThemePanel* editor = nullptr;
  ASSERT_NO_FATAL_FAILURE(PressTheColourRow(form, &editor));
  IxoCreateSpacePanel::Geometry g;
  form->ComputeGeometry(&g);
  EXPECT_EQ(GetWindow(editor->Hwnd(), GW_OWNER), window->Hwnd()) << "owned by the window";
  ASSERT_TRUE(ExpandAndClickTheColourField(editor));
  ASSERT_TRUE(ixo_test::WaitForState([&] { return form->has_custom_theme(); },
                                     "the panel's change to reach the form"));
  EXPECT_EQ(CurrentCreateSpaceWindow(), window);
  NewSpaceRequest asked;
  ASSERT_TRUE(form->BuildRequest(&asked));
  Screenshot(editor->Hwnd(), L"coordinator-panel-create-space-theme.png");

  // A press on the form closes the panel; the create button then makes the Space.
  const HWND editor_window = editor->Hwnd();
  ASSERT_TRUE(ClickAt(form->Hwnd(), POINT{(g.title.left + g.title.right) / 2,
                                          (g.title.top + g.title.bottom) / 2}));
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] { return !IsWindow(editor_window) && !form->theme_editor_open(); },
      "the theme panel to close"));
  std::string made;
  ASSERT_NO_FATAL_FAILURE(PressCreateAndCheckTheMadeSpace(
      form, built.coordinator().services().space_manager().manager(), "Windowed", asked, &made));
  EXPECT_TRUE(ixo_test::WaitForState([] { return CurrentCreateSpaceWindow() == nullptr; },
                                     "the window to close after the create"));
  EXPECT_TRUE(ixo_test::WaitForPostedMessages());
}

// The coordinator's rules editor, opened for a shell window in front, with
// one row a real click on its add button made and nothing saved.
void OpenRulesWithAnAddedRow(BuiltInCoordinator& built, IxoUrlRulesWindow** out) {
  ASSERT_TRUE(built.started());
  IxoShellWindow* shell = ForegroundShell(built);
  ASSERT_NE(shell, nullptr);
  built.coordinator().OpenUrlRules(shell->window_handle());
  IxoUrlRulesWindow* rules = LiveUrlRulesWindow();
  ASSERT_NE(rules, nullptr);
  ASSERT_TRUE(ixo_test::WaitForForeground(rules->Hwnd()));
  ASSERT_TRUE(rules->rows().empty());
  HWND add = rules->button(kUrlRulesAddButton);
  RECT button{};
  GetClientRect(add, &button);
  ASSERT_TRUE(ClickAt(add, POINT{button.right / 2, button.bottom / 2}));
  ASSERT_TRUE(ixo_test::WaitForState([&] { return rules->rows().size() == 1; }, "the added row"));
  *out = rules;
}

TEST(IxoCoordinatorBuiltInPanelsTest, QuittingClosesTheRulesEditorUnaskedAndHidesTheCreateSpaceWindow) {
  BuiltInCoordinator built;
  // The rules editor holds a row not saved, which a close that asked would
  // ask about.
  IxoUrlRulesWindow* rules = nullptr;
  OpenRulesWithAnAddedRow(built, &rules);
  if (!rules) return;

  ASSERT_TRUE(built.coordinator().windows().OpenCreateSpacePanel("Default", nullptr));
  ASSERT_TRUE(ixo_test::WaitForState(
      [] {
        return CurrentCreateSpaceWindow() && CurrentCreateSpaceWindow()->Hwnd() &&
               ixo_test::IsShownWhole(CurrentCreateSpaceWindow()->Hwnd());
      },
      "the create-Space window to show"));
  HWND create = CurrentCreateSpaceWindow()->Hwnd();

  built.coordinator().window_lifecycle().Quit("exit");
  EXPECT_FALSE(IsWindowVisible(create)) << "the create-Space window stays in sight";
  EXPECT_TRUE(ixo_test::WaitForState([] { return LiveUrlRulesWindow() == nullptr; },
                                     "the rules editor to close"));
  EXPECT_TRUE(ixo_test::WaitForState([] { return CurrentCreateSpaceWindow() == nullptr; },
                                     "the create-Space window to close"));
  EXPECT_FALSE(IsWindow(create));
}

// The coordinator that signs out from inside the editor's menu loop, where an
// account event may arrive once the menu shows.
IxoCoordinator* g_signing_out = nullptr;
bool g_signed_out = false;

void CALLBACK SignOutOnceTheMenuShows(HWND, UINT, UINT_PTR id, DWORD) {
  HWND menu = FindWindowW(L"#32768", nullptr);
  if (!menu || !IsWindowVisible(menu) || !g_signing_out) return;
  KillTimer(nullptr, id);
  g_signed_out = true;
  g_signing_out->SignOut();
}

// Signed out while the target menu of a row is open: the editor closes
// without asking, its menu with it, and the pick the menu would have made
// touches no row of the closed editor.
TEST(IxoCoordinatorBuiltInPanelsTest, ASignOutClosesTheRulesEditorWhileItsMenuIsOpen) {
  BuiltInCoordinator built;
  IxoUrlRulesWindow* rules = nullptr;
  OpenRulesWithAnAddedRow(built, &rules);
  if (!rules) return;
  ASSERT_NE(rules->list(), nullptr);
  const HWND window = rules->Hwnd();
  const RECT field = rules->list()->RowLayout(0).targetField;
  ASSERT_FALSE(IsRectEmpty(&field));

  g_signing_out = &built.coordinator();
  g_signed_out = false;
  const UINT_PTR timer = SetTimer(nullptr, 0, 50, &SignOutOnceTheMenuShows);
  ASSERT_NE(timer, 0u);
  ASSERT_TRUE(ClickAt(rules->list()->Hwnd(),
                      POINT{(field.left + field.right) / 2, (field.top + field.bottom) / 2}));
  const bool done = ixo_test::WaitForState(
      [&] {
        HWND menu = FindWindowW(L"#32768", nullptr);
        return g_signed_out && !IsWindow(window) && (!menu || !IsWindowVisible(menu));
      },
      "the sign-out inside the menu to close the editor and its menu");
  KillTimer(nullptr, timer);
  g_signing_out = nullptr;
  if (!done && FindWindowW(L"#32768", nullptr)) EndMenu();
  EXPECT_TRUE(done);
  EXPECT_TRUE(g_signed_out) << "the row's target menu never showed";
  EXPECT_EQ(built.coordinator().access_mode(), 0);
  EXPECT_EQ(LiveUrlRulesWindow(), nullptr);
  EXPECT_TRUE(ixo_test::WaitForPostedMessages());
}

}  // namespace
}  // namespace ixo_client
