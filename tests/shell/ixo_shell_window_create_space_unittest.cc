// Creating a Space and editing a Space's theme in a real shell window, driven
// by real pointer and keyboard input: the strip's add button, the inline
// create-Space panel and the flyout, the Space-area menu's theme command and
// the Space theme panel it opens.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_shown_whole.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_appearance.h"
#include "ixo_create_space_profiles.h"
#include "ixo_create_space_window.h"
#include "ixo_engine_window_cache.h"
#include "ixo_i18n.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_fixture.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_shell_window_menus.h"
#include "ixo_sidebar_area_menu.h"
#include "ixo_shell_app_menu_host.h"
#include "ixo_space_area_menu.h"
#include "ixo_space_manager.h"
#include "ixo_theme.h"

namespace ixo_client {
namespace {

using ixo_framework::WindowId;

struct RecordingSpaces final : IxoSpacesHost {
  std::vector<SpaceListEntry> entries;
  std::vector<std::string> profiles{"Default\tPersonal"};
  std::vector<NewSpaceRequest> requests;
  std::vector<std::string> surfaces;
  std::vector<int64_t> windows;
  std::vector<SpaceListEntry> ListSpaces() override { return entries; }
  std::string SpaceThemeId(const std::string&) override { return {}; }
  std::vector<std::string> ListProfiles() override { return profiles; }
  std::string CreateSpaceAndSwitch(int64_t window, const NewSpaceRequest& request,
                                   const std::string& surface) override {
    windows.push_back(window);
    requests.push_back(request);
    surfaces.push_back(surface);
    return "space-new";
  }
};

struct Appearance final : IxoAppearanceSource {
  int32_t LayoutMode() override { return 1; }
  std::string CurrentThemeId() override { return "pure"; }
  int32_t AppearanceChoice() override { return 1; }
  int32_t Saturation() override { return 50; }
};

struct RecordingThemes final : IxoSpaceThemeSpaces, IxoSpaceThemeAppearance {
  std::vector<std::string> stored_for;
  std::vector<SpaceTheme> stored;
  std::atomic<int> stores{0};
  std::string SpaceThemeId(const std::string&) override { return {}; }
  std::optional<SpaceTheme> SpaceThemeOf(const std::string&) override { return std::nullopt; }
  void SetSpaceTheme(const std::string& space, const SpaceTheme& theme) override {
    stored_for.push_back(space);
    stored.push_back(theme);
    ++stores;
  }
  void PreviewSpaceTheme(const std::string&, const SpaceTheme&) override {}
  std::vector<SpaceTheme> SavedThemePalettes() override { return {}; }
  void SetSavedThemePalettes(const std::vector<SpaceTheme>&) override {}
  std::string CurrentThemeId() override { return "pure"; }
  void SetAppearanceChoice(int32_t) override {}
};

struct RecordingProfiles final : IxoCreateSpaceProfiles {
  std::vector<std::string> asked;
  void CreateProfileForWindow(int64_t window, const std::string& name) override {
    asked.push_back(std::to_string(window) + ":" + name);
  }
};

struct MenuServices final : IxoSpaceAreaMenuServices {
  std::vector<SpaceListEntry> ListSpaces() override { return {}; }
  std::vector<std::string> ListProfiles() override { return {}; }
  std::string CurrentSpaceId() override { return current; }
  bool CanDeleteSpace(const std::string&) override { return false; }
  void SetSpaceProfile(const std::string&, const std::string&) override {}
  bool HasPreferences() override { return false; }
  bool BarButtonShown(int) override { return true; }
  void SetBarButtonShown(int, bool) override {}
  void SetLayoutMode(int) override {}
  void NewTab() override {}
  std::string current;
};

POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

std::wstring At(POINT screen) {
  return std::to_wstring(screen.x) + L" " + std::to_wstring(screen.y);
}

std::wstring Picture(const wchar_t* name) { return ixo_test::ExeDir() + L"\\" + name; }

template <typename Done>
bool PumpUntil(Done done, int ms) {
  const uint64_t end = GetTickCount64() + ms;
  while (!done() && GetTickCount64() < end) ixo_test::PumpMessagesFor(10);
  return done();
}

class ShellCreateSpaceTest : public ShellWindowTest {
 protected:
  void SetUp() override {
    ShellWindowTest::SetUp();
    for (const char* id : {"space-home", "space-work"}) {
      SpaceListEntry e;
      e.id = id;
      e.name = std::string(id).substr(6);
      e.profileId = "Default";
      spaces_.entries.push_back(e);
    }
  }
  // A balanced window of `width` x `height` showing Space `space_`, opened
  // incognito when `incognito_` says so.
  void MakeShell(int width, int height, bool with_services = true, bool agent = false) {
    first_ = OpenEngineWindow();
    ShellWindowTest::MakeShell(first_, space_.c_str(), [&](ShellWindowParams* params) {
      params->cache = &cache_;
      params->agent = agent;
      params->incognito = incognito_;
      if (!with_services) return;
      params->spaces = &spaces_;
      params->appearance = &appearance_;
      params->theme_spaces = &themes_;
      params->theme_appearance = &themes_;
      params->profiles = &profiles_;
    });
    ASSERT_NE(shell_, nullptr);
    shell_->SetLayoutMode(kIxoShellLayoutBalanced);
    // The short sidebar is shorter than a person may make the window.
    shell_->set_size_floor_for_testing(false);
    SetWindowPos(shell_->window_handle(), HWND_TOP, 120, 60, width, height, SWP_SHOWWINDOW);
    SetForegroundWindow(shell_->window_handle());
    ASSERT_TRUE(ixo_test::WaitForForeground(shell_->window_handle()));
    ASSERT_TRUE(ixo_test::WaitForPainted(shell_->window_handle()));
  }
  // Until the keys go to a name field (an edit) in `root`.
  static ::testing::AssertionResult WaitForNameFieldFocus(HWND root) {
    return ixo_test::WaitForState(
        [&] {
          HWND focus = GetFocus();
          wchar_t name[16] = {};
          return focus && (focus == root || IsChild(root, focus)) &&
                 GetClassNameW(focus, name, 16) && _wcsicmp(name, L"Edit") == 0;
        },
        "the name field to take the keys");
  }
  POINT ToScreen(POINT p) {
    ClientToScreen(shell_->window_handle(), &p);
    return p;
  }
  IxoSpacesStrip* Strip() { return shell_->hosts()->strip(); }
  // A real click on the strip's add button.
  void ClickAddButton() {
    const RECT button = Strip()->addButtonRect();
    ASSERT_FALSE(IsRectEmpty(&button));
    // Within the double-click time a second click there would be the second
    // half of a double click, not a press of its own.
    const ULONGLONG apart = lastAddClick_ + GetDoubleClickTime();
    if (GetTickCount64() < apart) {
      ixo_test::PumpMessagesFor(static_cast<int>(apart - GetTickCount64()) + 1);
    }
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + At(ToScreen(Centre(button)))));
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"click 1"));
    lastAddClick_ = GetTickCount64();
  }
  ULONGLONG lastAddClick_ = 0;
  // The bottom of the shown child window that covers the sidebar's rows
  // from the strip down (the inline form); -1 when there is none.
  int InlineFormBottom() {
    const IxoShellLayout layout = shell_->hosts()->ComputeLayout(false);
    for (HWND child = GetWindow(shell_->window_handle(), GW_CHILD); child;
         child = GetWindow(child, GW_HWNDNEXT)) {
      RECT r{};
      GetWindowRect(child, &r);
      MapWindowPoints(nullptr, shell_->window_handle(), reinterpret_cast<POINT*>(&r), 2);
      if (IsWindowVisible(child) && r.left == layout.sidebar.left &&
          r.top == layout.stripRow.bottom && r.right == layout.sidebar.right) {
        return static_cast<int>(r.bottom);
      }
    }
    return -1;
  }
  RECT WindowArea(HWND hwnd) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    return r;
  }

  std::string space_ = "space-home";
  bool incognito_ = false;
  RecordingSpaces spaces_;
  Appearance appearance_;
  RecordingThemes themes_;
  RecordingProfiles profiles_;
  EngineWindowCache cache_;
  WindowId first_ = 0;
};

// A tall sidebar takes the form inline; a typed name and Enter create the
// Space through the window's Space source, from the sidebar, for this window.
TEST_F(ShellCreateSpaceTest, AddButtonOpensTheInlineFormAndEnterCreatesTheSpace) {
  MakeShell(1100, 700);
  ASSERT_FALSE(Strip()->panelOpen());
  ClickAddButton();
  ASSERT_TRUE(PumpUntil([&] { return Strip()->panelOpen(); }, 2000));
  EXPECT_EQ(CurrentCreateSpaceFlyout(), nullptr);
  // Over the sidebar's rows, below the strip; the page keeps its place.
  EXPECT_GT(InlineFormBottom(), 0);
  ASSERT_TRUE(WaitForNameFieldFocus(shell_->window_handle()));
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"type --delay 30 Trip"));
  RedrawWindow(shell_->window_handle(), nullptr, nullptr,
               RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(WindowArea(shell_->window_handle()), nullptr,
                                          Picture(L"shell_create_space_inline.png")));
  // A second press only returns to the form.
  ClickAddButton();
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_TRUE(Strip()->panelOpen());
  ASSERT_TRUE(ixo_test::RunXdotool(L"key Return"));
  ASSERT_TRUE(PumpUntil([&] { return !spaces_.requests.empty(); }, 2000));
  ASSERT_EQ(spaces_.requests.size(), 1u);
  EXPECT_EQ(spaces_.requests[0].name, "Trip");
  EXPECT_EQ(spaces_.requests[0].profileId, "Default");
  EXPECT_EQ(spaces_.surfaces[0], "sidebar");
  EXPECT_EQ(spaces_.windows[0], shell_->shell_id());
  EXPECT_FALSE(Strip()->panelOpen());
  // The form's colours stay until the window shows the new Space.
  EXPECT_TRUE(Strip()->createPending());
  EXPECT_TRUE(Strip()->previewActive());
  const WindowId created = OpenEngineWindow();
  shell_->AttachSpaceBrowser("space-new", created, TopOf(created));
  EXPECT_EQ(shell_->CurrentSpaceId(), "space-new");
  EXPECT_FALSE(Strip()->createPending());
  EXPECT_FALSE(Strip()->previewActive());
}

// The open form shows the new Space's colours in its window. A regular window
// showing an incognito Space takes them as for any other Space; only a window
// opened incognito keeps its dark look whatever it shows.
TEST_F(ShellCreateSpaceTest, TheFormsColoursShowInEveryWindowButAnIncognitoOne) {
  IxoPalette dark;
  MakePalette(&dark, FindTheme("pure"), kAppearanceDark, 10);
  struct Case {
    const char* name;
    const char* space;
    bool incognitoWindow;
  } cases[] = {
      {"a regular Space", "space-home", false},
      {"an incognito Space in a regular window", "space.incognito.trip", false},
      {"a window opened incognito", "space-home", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    shell_.reset();
    space_ = c.space;
    incognito_ = c.incognitoWindow;
    MakeShell(1100, 700);
    if (HasFatalFailure()) return;
    ASSERT_NE(Strip(), nullptr);
    if (c.incognitoWindow) {
      // It has no form to open: its look is the same dark one for any Space.
      IxoPalette shown;
      shell_->CurrentPalette(&shown);
      EXPECT_EQ(shown.background, dark.background);
      EXPECT_EQ(shown.accent, dark.accent);
      continue;
    }
    ClickAddButton();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(PumpUntil([&] { return Strip()->panelOpen() && Strip()->previewActive(); }, 2000))
        << "the form did not open with its colours";
    const IxoPalette preview = Strip()->PaletteFor(IxoPalette{});
    ASSERT_NE(preview.background, dark.background);
    IxoPalette shown;
    shell_->CurrentPalette(&shown);
    EXPECT_EQ(shown.background, preview.background);
    EXPECT_EQ(shown.accent, preview.accent);
    EXPECT_EQ(shown.text, preview.text);
    RedrawWindow(shell_->window_handle(), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    const std::wstring name = std::wstring(L"shell_create_space_colours_") +
                              (c.space[6] == 'i' ? L"incognito_space" : L"regular") + L".png";
    EXPECT_TRUE(ixo_test::SaveScreenAreaPng(WindowArea(shell_->window_handle()), nullptr,
                                            Picture(name.c_str())));
  }
}

// The open form follows the sidebar's height, closes when the sidebar is
// hidden, and closes at once when the window switches to another Space.
TEST_F(ShellCreateSpaceTest, TheInlineFormFollowsTheSidebarAndClosesWithoutIt) {
  MakeShell(1100, 700);
  const WindowId work = OpenEngineWindow();
  shell_->AttachSpaceBrowserInBackground("space-work", work, TopOf(work));
  const struct {
    const char* what;
    std::function<void()> change;
  } closers[] = {
      {"sidebar hidden", [&] { shell_->hosts()->SetSidebarHidden(true); }},
      {"another Space", [&] { shell_->PresentSpace("space-work"); }},
  };
  for (const auto& c : closers) {
    shell_->hosts()->SetSidebarHidden(false);
    shell_->PresentSpace("space-home");
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    ClickAddButton();
    ASSERT_TRUE(PumpUntil([&] { return Strip()->panelOpen(); }, 2000)) << c.what;
    const int before = InlineFormBottom();
    EXPECT_GT(before, 0) << c.what;
    SetWindowPos(shell_->window_handle(), nullptr, 0, 0, 1100, 640,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    EXPECT_EQ(InlineFormBottom(), before - 60) << c.what;
    SetWindowPos(shell_->window_handle(), nullptr, 0, 0, 1100, 700,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    c.change();
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    EXPECT_FALSE(Strip()->panelOpen()) << c.what;
    EXPECT_FALSE(Strip()->previewActive()) << c.what;
    EXPECT_EQ(InlineFormBottom(), -1) << c.what;
  }
}

// Closing the form gives the typing back to the page only while the window is
// in front: a window the person works in meanwhile stays in front, focused.
TEST_F(ShellCreateSpaceTest, AClosedFormFocusesThePageOnlyWhileItsWindowIsInFront) {
  MakeShell(1100, 700);
  const WindowId work = OpenEngineWindow();
  shell_->AttachSpaceBrowserInBackground("space-work", work, TopOf(work));
  HWND other = CreateWindowExW(0, L"EDIT", L"", WS_OVERLAPPEDWINDOW, 300, 200, 320, 200,
                               nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(other, nullptr);
  const struct {
    const char* what;
    std::function<void()> close;
  } closers[] = {
      {"sidebar hidden", [&] { shell_->hosts()->SetSidebarHidden(true); }},
      {"another Space", [&] { shell_->PresentSpace("space-work"); }},
  };
  for (const bool behind : {false, true}) {
    for (const auto& c : closers) {
      const std::string what = std::string(c.what) + (behind ? ", window behind" : "");
      ShowWindow(other, SW_HIDE);
      shell_->hosts()->SetSidebarHidden(false);
      shell_->PresentSpace("space-home");
      SetForegroundWindow(shell_->window_handle());
      // In front, and back from the last row's switch.
      ASSERT_TRUE(PumpUntil(
          [&] {
            return GetForegroundWindow() == shell_->window_handle() &&
                   shell_->CurrentSpaceId() == "space-home" && Strip()->swapStart() == 0;
          },
          2000))
          << what;
      // A click on the page first: the last row's press on the button and
      // this one would make a double click.
      ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(ToScreen(POINT{700, 400})) +
                                       L" click 1"));
      ClickAddButton();
      ASSERT_TRUE(PumpUntil([&] { return Strip()->panelOpen(); }, 2000)) << what;
      if (behind) {
        ShowWindow(other, SW_SHOW);
        SetForegroundWindow(other);
        SetFocus(other);
        ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == other; }, 2000)) << what;
      }
      c.close();
      EXPECT_FALSE(Strip()->panelOpen()) << what;
      if (behind) {
        EXPECT_EQ(GetForegroundWindow(), other) << what;
        EXPECT_EQ(GetActiveWindow(), other) << what;
        EXPECT_EQ(GetFocus(), other) << what;
      } else {
        // The page the window showed when the form closed.
        EXPECT_EQ(GetFocus(), TopOf(first_)) << what;
      }
    }
  }
  DestroyWindow(other);
}

// A sidebar too short for the form opens the flyout for this window; a new
// profile reaches its form, Enter creates the Space, and a flyout left open
// closes with the window.
TEST_F(ShellCreateSpaceTest, ShortSidebarOpensTheFlyoutWhichCreatesAndClosesWithTheWindow) {
  MakeShell(1100, 260);
  ClickAddButton();
  ASSERT_TRUE(PumpUntil([&] { return CurrentCreateSpaceFlyout() != nullptr; }, 2000));
  IxoCreateSpaceFlyout* flyout = CurrentCreateSpaceFlyout();
  EXPECT_FALSE(Strip()->panelOpen());
  RECT client{};
  GetClientRect(shell_->window_handle(), &client);
  EXPECT_LE(client.bottom - shell_->hosts()->ComputeLayout(false).stripRow.bottom, 200);
  EXPECT_EQ(flyout->shell(), static_cast<IxoCreateSpaceShell*>(shell_.get()));
  ASSERT_NE(flyout->panel(), nullptr);
  spaces_.profiles.push_back("w\tWork");
  shell_->ContinueWithProfile("w");
  EXPECT_EQ(flyout->panel()->selected_profile_id(), "w");
  ASSERT_TRUE(ixo_test::WaitUntilShownWhole(flyout->Hwnd())) << "the flyout showed whole";
  ASSERT_TRUE(ixo_test::WaitForPainted(flyout->Hwnd()));
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(WindowArea(flyout->Hwnd()), nullptr,
                                          Picture(L"shell_create_space_flyout.png")));
  ASSERT_TRUE(WaitForNameFieldFocus(flyout->Hwnd()));
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"type --delay 30 Desk"));
  ASSERT_TRUE(ixo_test::RunXdotool(L"key Return"));
  ASSERT_TRUE(PumpUntil([&] { return !spaces_.requests.empty(); }, 2000));
  EXPECT_EQ(spaces_.requests[0].name, "Desk");
  EXPECT_EQ(spaces_.requests[0].profileId, "w");
  EXPECT_EQ(spaces_.windows[0], shell_->shell_id());
  ASSERT_TRUE(PumpUntil([&] { return CurrentCreateSpaceFlyout() == nullptr; }, 2000));

  ClickAddButton();
  ASSERT_TRUE(PumpUntil([&] { return CurrentCreateSpaceFlyout() != nullptr; }, 2000));
  shell_.reset();
  EXPECT_EQ(CurrentCreateSpaceFlyout(), nullptr);
}

TEST_F(ShellCreateSpaceTest, FormsReachTheWindowsProfileSourceAndOpenNothingWithout) {
  MakeShell(1100, 700);
  shell_->CreateProfile("Work");
  shell_->CreateProfile("");
  EXPECT_EQ(profiles_.asked, std::vector<std::string>{std::to_string(first_) + ":Work"});
  EXPECT_EQ(shell_->SpacesHost(), &spaces_);
  EXPECT_EQ(shell_->NewSpaceThemeEditors(), static_cast<IxoNewSpaceThemeEditors*>(shell_.get()));

  // Without the Space sources there is no strip, and the theme panel opens nothing.
  shell_.reset();
  MakeShell(1100, 700, /*with_services=*/false);
  EXPECT_EQ(Strip(), nullptr);
  shell_->CreateProfile("Work");
  EXPECT_EQ(profiles_.asked.size(), 1u);
  shell_->ShowCurrentSpaceTheme();  // returns at once: nothing to edit
  EXPECT_EQ(FindWindowW(L"IxoSpaceThemePanel", nullptr), nullptr);
}

// Real right-click in the sidebar, real click on "Set theme": the theme panel
// opens for the window's Space; a real click on a swatch stores that theme.
TEST_F(ShellCreateSpaceTest, SpaceAreaMenuOpensTheThemePanelWhoseSwatchClickStoresTheTheme) {
  MakeShell(1100, 700);
  MenuServices menu;
  menu.current = "space-home";
  shell_->hosts()->SetMenuServices(&menu, nullptr);
  SpaceAreaWindowFacts facts;
  facts.noTabs = true;
  facts.layoutMode = shell_->layout_mode();
  const std::vector<IxoMenuItem> items = BuildSidebarAreaMenu(
      SidebarAreaContextOf(FillSpaceAreaMenuContext(menu, facts, "space-home", false, false)));
  const auto theme_item = std::find_if(items.begin(), items.end(),
                                       [](const auto& i) { return i.id == "area.setTheme"; });
  ASSERT_NE(theme_item, items.end());
  const UINT theme_index = static_cast<UINT>(theme_item - items.begin());
  const IxoShellLayout layout = shell_->hosts()->ComputeLayout(false);
  const POINT area = ToScreen(POINT{layout.sidebar.left + 60, layout.sidebar.bottom - 120});

  // Menus and the panel run modal loops here; a stuck step ends them instead of hanging.
  static std::atomic<bool> give_up{false};
  give_up = false;
  const UINT_PTR guard = SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR, DWORD) {
    if (!give_up) return;
    EndMenu();
    if (HWND panel = FindWindowW(L"IxoSpaceThemePanel", nullptr)) PostMessageW(panel, WM_CLOSE, 0, 0);
  });
  std::atomic<bool> done{false};
  std::string failure;
  HWND owner = nullptr;
  int stores_after_click = -1;
  std::thread user([&] {
    const auto wait_for = [](auto ready) {
      const uint64_t end = GetTickCount64() + 4000;
      while (!ready() && GetTickCount64() < end) Sleep(30);
      return ready();
    };
    ixo_test::RunXdotool(L"mousemove " + At(area) + L" click 3");
    HWND popup = nullptr;
    HMENU hmenu = nullptr;
    RECT item{};
    const bool menu_shown = wait_for([&] {
      popup = FindWindowW(L"#32768", nullptr);
      if (!popup || !IsWindowVisible(popup)) return false;
      hmenu = reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0));
      return hmenu && GetMenuItemRect(nullptr, hmenu, theme_index, &item) && item.right > item.left;
    });
    if (!menu_shown) {
      failure = "no Space-area menu";
    } else if (!ixo_test::WaitUntilShownWhole(popup)) {
      failure = "the Space-area menu never showed whole";
    } else {
      if (!ixo_test::PointAtMenuEntryUntilLit(hmenu, static_cast<int>(theme_index), item)) {
        failure = "Set theme never lit under the pointer";
      }
      ixo_test::RunXdotool(L"click 1");
      HWND panel = nullptr;
      if (!wait_for([&] { return (panel = FindWindowW(L"IxoSpaceThemePanel", nullptr)) != nullptr &&
                                 IsWindowVisible(panel); })) {
        failure = "no theme panel";
      } else {
        owner = GetWindow(panel, GW_OWNER);
        // Whole and drawn before its picture is taken.
        wait_for([&] { return ixo_test::IsShownWhole(panel) && !GetUpdateRect(panel, nullptr, FALSE); });
        RECT box{};
        GetWindowRect(panel, &box);
        ixo_test::SaveScreenAreaPng(box, nullptr, Picture(L"shell_space_theme_panel.png"));
        // The fourth preset of the compact grid's first row.
        POINT swatch{13 + 3 * 41 + 12, 13 + 12};
        ClientToScreen(panel, &swatch);
        ixo_test::RunXdotool(L"mousemove " + At(swatch));
        wait_for([&] {
          POINT now{};
          return GetCursorPos(&now) && now.x == swatch.x && now.y == swatch.y;
        });
        ixo_test::RunXdotool(L"click 1");
        wait_for([&] { return themes_.stores.load() > 0; });
        stores_after_click = themes_.stores.load();
        PostMessageW(panel, WM_CLOSE, 0, 0);
      }
    }
    give_up = true;
    done = true;
  });
  const uint64_t end = GetTickCount64() + 20000;
  while (!done && GetTickCount64() < end) ixo_test::PumpMessagesFor(20);
  give_up = true;
  user.join();
  // The panel's close, and a store a second click would have made.
  EXPECT_TRUE(ixo_test::WaitForPostedMessages());
  KillTimer(nullptr, guard);
  shell_->hosts()->SetMenuServices(nullptr, nullptr);

  EXPECT_EQ(failure, "");
  EXPECT_EQ(owner, shell_->window_handle());
  EXPECT_EQ(stores_after_click, 1);
  ASSERT_EQ(themes_.stored_for, std::vector<std::string>{"space-home"});
  EXPECT_TRUE(SameTheme(themes_.stored[0], BuiltinThemePresets()[3]
                                                .WithOpacity(themes_.stored[0].opacity)
                                                .WithNoise(themes_.stored[0].noise)));
  EXPECT_EQ(FindWindowW(L"IxoSpaceThemePanel", nullptr), nullptr);
}

// The application menu's edit-theme command: the panel opens below the
// window's top edge, centred on it, owned by the window; the Space-area
// menu's opens it owned by the window too; both also while an agent drives
// the window.
TEST_F(ShellCreateSpaceTest, EditThemeCommandOpensThePanelBelowTheWindowsTopEdge) {
  const auto open_and_close = [&](RECT* seen, HWND* owner, int wait_ms,
                                  const std::function<void()>& open) {
    std::atomic<bool> done{false};
    std::thread closer([&] {
      const uint64_t end = GetTickCount64() + wait_ms;
      HWND panel = nullptr;
      while (!(panel = FindWindowW(L"IxoSpaceThemePanel", nullptr)) && GetTickCount64() < end) {
        Sleep(20);
      }
      if (panel) {
        const uint64_t whole = GetTickCount64() + 5000;
        while (!ixo_test::IsShownWhole(panel) && GetTickCount64() < whole) Sleep(20);
        GetWindowRect(panel, seen);
        *owner = GetWindow(panel, GW_OWNER);
        PostMessageW(panel, WM_CLOSE, 0, 0);
      }
      done = true;
    });
    open();  // returns once the panel has closed
    while (!done) ixo_test::PumpMessagesFor(20);
    closer.join();
  };
  const struct {
    const char* what;
    bool agent;
  } cases[] = {{"a window the user drives", false}, {"an agent window an agent drives", true}};
  for (const auto& c : cases) {
    shell_.reset();
    MakeShell(1100, 700, /*with_services=*/true, c.agent);
    shell_->SetAgentDriving(c.agent);
    ASSERT_EQ(shell_->IsAgentDriven(), c.agent) << c.what;
    RECT panel{};
    HWND owner = nullptr;
    open_and_close(&panel, &owner, 3000, [&] { shell_->menus()->app_menu_host().ShowSpaceTheme(); });
    const RECT window = WindowArea(shell_->window_handle());
    EXPECT_EQ(owner, shell_->window_handle()) << c.what;
    EXPECT_EQ(panel.top, window.top + 4) << c.what;
    EXPECT_LE(std::abs((panel.left + panel.right) - (window.left + window.right)), 2) << c.what;

    // The Space-area menu's "Set theme" opens it at the point clicked, also
    // while an agent drives the window.
    RECT at_point{};
    HWND point_owner = nullptr;
    const POINT click{window.left + 60, window.top + 200};
    open_and_close(&at_point, &point_owner, 3000, [&] {
      shell_->ShowSpaceThemeAt(RECT{click.x, click.y, click.x, click.y}, shell_->CurrentSpaceId());
    });
    EXPECT_EQ(point_owner, shell_->window_handle()) << c.what << ": no panel from the Space-area menu";
  }
}

// With no page title the window is titled with its Space's name, which comes
// from sync as it is; a Space the source does not list falls back.
TEST_F(ShellCreateSpaceTest, WithoutAPageTheTitleIsTheSpacesName) {
  spaces_.entries[0].name = "Home \"q\" {0}";
  MakeShell(1100, 700);
  shell_->RefreshWindowTitle();
  EXPECT_EQ(shell_->window_title(), L"Home \"q\" {0}");
  wchar_t text[64] = {};
  GetWindowTextW(shell_->window_handle(), text, 64);
  EXPECT_STREQ(text, L"Home \"q\" {0}");

  const std::wstring fallback = L"Ixo";
  const struct {
    const char* name;
    const char* id;
  } cases[] = {{"", "space-home"}, {"Elsewhere", "space-elsewhere"}};
  for (const auto& c : cases) {
    spaces_.entries[0].name = c.name;
    spaces_.entries[0].id = c.id;
    shell_->RefreshWindowTitle();
    EXPECT_EQ(shell_->window_title(), fallback) << c.id;
  }
}

}  // namespace
}  // namespace ixo_client
