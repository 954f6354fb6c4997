// The create-Space form in real windows under the X server: its geometry, the
// request it builds, Enter and Escape typed into the name field, the profile
// menu and new-profile prompt driven by real keys and clicks, and the flyout and the
// standalone window with their surfaces; a screenshot of the flyout is
// written into the build tree beside the test program.
#include "ixo_create_space_panel.h"
#include "ixo_create_space_window.h"
#include "ixo_glyphs.h"
#include "ixo_i18n.h"
#include "ixo_new_space_theme_access.h"
#include "ixo_menus_screenshot.h"
#include "ixo_prompt.h"
#include "ixo_prompt_variants.h"
#include "ixo_spaces_strip_fixture.h"
#include "ixo_text_conversion.h"
#include "ixo_text_util.h"

#include "common/ixo_shown_whole.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace ixo_client {
namespace {

// Opens nothing and reports the close at once, after the change in `change`
// when one is set, as an editor whose first step the user took.
class IxoStandInNewSpaceThemeEditors final : public IxoNewSpaceThemeEditors {
 public:
  IxoPopover* OpenNewSpaceThemePanel(HWND, const RECT&, NewSpaceThemeRequest request) override {
    if (change && request.onChange) request.onChange(*change);
    if (request.onClose) request.onClose();
    return nullptr;
  }
  std::optional<SpaceTheme> change;
};

using ixo_test::FakeStripHost;

// Runs xdotool to its end: the handles Wine gives for a Unix program cannot
// be waited on, and keys go to the foreground window's X window.
bool Xdotool(const std::wstring& args) { return ixo_test::RunXdotool(args); }

// Pumps this thread's messages until `done` holds, at most `ms`.
bool PumpUntil(const std::function<bool()>& done, int ms = 5000) {
  return FakeStripHost::PumpUntil(done, ms);
}

// Waits on another thread until `done` holds, at most `ms`.
bool WaitUntil(const std::function<bool()>& done, int ms = 5000) {
  const ULONGLONG until = GetTickCount64() + ms;
  while (!done() && GetTickCount64() < until) Sleep(20);
  return done();
}

std::wstring TextOf(HWND window) {
  wchar_t text[64] = {};
  GetWindowTextW(window, text, 64);
  return text;
}

struct RecordingSpaces : ixo_test::FakeSpaces {
  std::vector<NewSpaceRequest> requests;
  std::vector<std::string> surfaces;
  std::vector<bool> formUpAtCreate;
  std::string CreateSpaceAndSwitch(int64_t window, const NewSpaceRequest& request,
                                   const std::string& surface) override {
    requests.push_back(request);
    surfaces.push_back(surface);
    // The form that asked is still up while the Space is made.
    IxoCreateSpaceWindow* standalone = CurrentCreateSpaceWindow();
    formUpAtCreate.push_back(CurrentCreateSpaceFlyout() != nullptr ||
                             (standalone && !standalone->closing() &&
                              IsWindowVisible(standalone->Hwnd())));
    return FakeSpaces::CreateSpaceAndSwitch(window, request, surface);
  }
};

LRESULT CALLBACK TestShellProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// A shell window: a real top-level window and recorded answers.
class TestShell : public IxoCreateSpaceShell {
 public:
  TestShell() : palette(ixo_test::TestPalette()) {}
  ~TestShell() {
    if (hwnd) DestroyWindow(hwnd);
  }
  bool Open(int w, int h) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = TestShellProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"IxoCreateSpaceTestShell";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    RegisterClassW(&wc);
    RECT r{0, 0, w, h};
    AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
    hwnd = CreateWindowExW(0, L"IxoCreateSpaceTestShell", L"shell",
                           WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 120, 80, r.right - r.left,
                           r.bottom - r.top, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!hwnd) {
      ADD_FAILURE() << "shell window: " << GetLastError();
      return false;
    }
    ShowWindow(hwnd, SW_SHOW);
    SetForegroundWindow(hwnd);
    // In front and painted, as a user's shell window the forms open over.
    for (const ::testing::AssertionResult& ready :
         {ixo_test::WaitForForeground(hwnd), ixo_test::WaitForPainted(hwnd)}) {
      if (!ready) {
        ADD_FAILURE() << ready.message();
        return false;
      }
    }
    return true;
  }

  HWND ShellHwnd() override { return hwnd; }
  int64_t ShellId() override { return 7; }
  std::string CreateSpaceCurrentSpaceId() override { return current; }
  IxoPalette CurrentPalette() override { return palette; }
  bool HasTranslucentBackdrop() override { return false; }
  IxoSpacesHost* SpacesHost() override { return withSpaces ? &spaces : nullptr; }
  IxoAppearanceSource* AppearanceSource() override { return &appearance; }
  IxoNewSpaceThemeEditors* NewSpaceThemeEditors() override { return &editors; }
  void CreateProfile(const std::string& name) override { createdProfiles.push_back(name); }
  void SubmitCreateSpace(const NewSpaceRequest& r) override { submitted.push_back(r); }
  void CancelCreateSpace() override { ++cancels; }
  void PreviewCreateSpaceTheme(const std::string& id, int32_t) override { previews.push_back(id); }
  void PreviewCreateSpacePalette(const std::string&, const SpaceTheme&) override {}
  void PreviewCreateSpaceIcon(const std::string& icon) override { icons.push_back(icon); }

  HWND hwnd = nullptr;
  std::string current = "s1";
  IxoPalette palette;
  bool withSpaces = true;
  RecordingSpaces spaces;
  ixo_test::FakeAppearance appearance;
  IxoStandInNewSpaceThemeEditors editors;
  std::vector<std::string> createdProfiles;
  std::vector<NewSpaceRequest> submitted;
  int cancels = 0;
  std::vector<std::string> previews;
  std::vector<std::string> icons;
};

struct RecordingHost : IxoCreateSpaceHost {
  std::vector<NewSpaceRequest> submitted;
  int cancels = 0;
  void Submit(const NewSpaceRequest& r) override { submitted.push_back(r); }
  void Cancel() override { ++cancels; }
  COLORREF BackgroundColor() override { return 0xF0F0F0; }
  void PreviewTheme(const std::string&, const SpaceTheme*, int32_t) override {}
  bool CardStyle(COLORREF*, int32_t*) override { return false; }
  void FrameEdge(HDC, const RECT&) override {}
};

std::wstring Picture(const wchar_t* name) { return ixo_test::ExeDir() + L"\\" + name; }

POINT ScreenCentre(HWND window, const RECT& r) {
  POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  ClientToScreen(window, &p);
  return p;
}

std::wstring At(POINT p) { return std::to_wstring(p.x) + L" " + std::to_wstring(p.y); }

class CreateSpacePanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shell.spaces.Add("s1", "One");
    shell.spaces.Add("s2", "Two");
    shell.spaces.profiles = {"a\tAlpha", "b\tBeta"};
  }
  void TearDown() override {
    panel.reset();
    if (CurrentCreateSpaceFlyout()) DestroyWindow(CurrentCreateSpaceFlyout()->Hwnd());
    if (CurrentCreateSpaceWindow()) DestroyWindow(CurrentCreateSpaceWindow()->Hwnd());
    ixo_test::DispatchQueued();
  }
  // A panel in the test shell's client, hosted when `hosted`.
  void OpenPanel(int w, int h, bool hosted) {
    if (!shell.Open(w, h)) GTEST_SKIP() << "no shell window";
    panel = std::make_unique<IxoCreateSpacePanel>(&shell, nullptr, hosted ? &host : nullptr);
    panel->Show(RECT{0, 0, w, h}, "b", "pure", 40);
    ASSERT_NE(panel->Hwnd(), nullptr);
    ASSERT_TRUE(ixo_test::WaitForVisible(panel->Hwnd()));
    ASSERT_TRUE(ixo_test::WaitForPainted(panel->Hwnd()));
  }

  // A panel with profile "b" chosen; *chip is its profile chip's screen centre.
  void OpenPanelAtProfileChip(POINT* chip) {
    OpenPanel(340, 760, /*hosted=*/false);
    ASSERT_EQ(panel->selected_profile_id(), "b");
    IxoCreateSpacePanel::Geometry g;
    panel->ComputeGeometry(&g);
    *chip = ScreenCentre(panel->Hwnd(), g.profileChip);
  }

  TestShell shell;
  RecordingHost host;
  std::unique_ptr<IxoCreateSpacePanel> panel;
};

TEST_F(CreateSpacePanelTest, FlyoutWidthGeometryAndVerticalPlacement) {
  OpenPanel(300, 900, /*hosted=*/true);
  IxoCreateSpacePanel::Geometry g;
  panel->ComputeGeometry(&g);
  EXPECT_EQ(g.cardRight - g.cardLeft, 260);
  EXPECT_EQ(g.gridArea.right - g.gridArea.left, 244);
  EXPECT_EQ(g.gridColumns, 8);
  EXPECT_EQ(g.gridStep, 31);
  // Taller than its content: centred.
  EXPECT_EQ(g.cardTop, (900 - g.contentHeight) / 2);
  EXPECT_EQ(panel->PreferredHeight(), g.contentHeight);
  const int rows = (static_cast<int>(IconPickerItems().size()) + 7) / 8;
  EXPECT_EQ(g.gridContentHeight, 16 + rows * 30 - 4);

  // Lower than its content: the wheel outside the grid scrolls the form,
  // at most to the end.
  SetWindowPos(panel->Hwnd(), nullptr, 0, 0, 300, 300, SWP_NOZORDER | SWP_NOMOVE);
  panel->ComputeGeometry(&g);
  EXPECT_EQ(g.cardTop, 0);
  panel->OnMouseWheel(-120, POINT{150, g.title.top + 2});
  EXPECT_EQ(panel->page_scroll(), 90);
  panel->OnMouseWheel(-120 * 20, POINT{150, 5});
  EXPECT_EQ(panel->page_scroll(), g.contentHeight - 300);
  EXPECT_EQ(panel->grid_scroll(), 0);
}

// Over a sidebar lower than the form the picker keeps its height; the create
// and cancel buttons come into view by scrolling the form.
TEST_F(CreateSpacePanelTest, InlineFormOverALowSidebarScrollsToItsButtons) {
  OpenPanel(244, 900, /*hosted=*/false);
  IxoCreateSpacePanel::Geometry natural;
  panel->ComputeGeometry(&natural);
  ASSERT_GT(natural.contentHeight, 560) << "the form is taller than a low sidebar";
  for (const int height : {300, 460, 560}) {
    SetWindowPos(panel->Hwnd(), nullptr, 0, 0, 244, height, SWP_NOZORDER | SWP_NOMOVE);
    IxoCreateSpacePanel::Geometry g;
    panel->ComputeGeometry(&g);
    EXPECT_EQ(g.pickerBox.bottom - g.pickerBox.top, 280 + 4) << height;
    EXPECT_EQ(g.contentHeight, natural.contentHeight) << height;
    EXPECT_GT(g.cancel.bottom, height) << height;
    panel->OnMouseWheel(-120 * 20, POINT{5, 5});
    panel->ComputeGeometry(&g);
    EXPECT_EQ(panel->page_scroll(), natural.contentHeight - height) << height;
    EXPECT_LE(g.cancel.bottom, height) << height;
    EXPECT_GE(g.createButton.top, 0) << height;
    panel->OnMouseWheel(120 * 20, POINT{5, 5});
    EXPECT_EQ(panel->page_scroll(), 0) << height;
  }
}

TEST_F(CreateSpacePanelTest, ShowStartsAFreshFormAndNeverPicksTheCurrentTheme) {
  OpenPanel(340, 760, /*hosted=*/false);
  EXPECT_EQ(panel->selected_profile_id(), "b");
  EXPECT_EQ(panel->icon().rfind("ixo:", 0), 0u);
  for (int i = 0; i < 25; ++i) {
    panel->Show(RECT{0, 0, 340, 760}, "zz", "pure", 40);
    EXPECT_NE(panel->theme_id(), "pure");
  }
  // An unknown profile falls back to the first listed one.
  EXPECT_EQ(panel->selected_profile_id(), "a");
  EXPECT_EQ(shell.previews.back(), panel->theme_id());
  EXPECT_EQ(shell.icons.back(), panel->icon());
  shell.spaces.profiles.clear();
  panel->Show(RECT{0, 0, 340, 760}, "a", "pure", 40);
  EXPECT_EQ(panel->selected_profile_id(), "Default");
}

TEST_F(CreateSpacePanelTest, RequestTrimsTheNameOrNumbersTheDefault) {
  OpenPanel(340, 760, /*hosted=*/false);
  struct Case {
    const wchar_t* typed;
    std::string name;
  } cases[] = {
      {L"  Trip  planning \t", "Trip  planning"},
      {L" \t \r\n ", WideToUtf8(I18nFormat("sidebar.createSpace.defaultName", {L"3"}))},
      {L"", WideToUtf8(I18nFormat("sidebar.createSpace.defaultName", {L"3"}))},
  };
  for (const Case& c : cases) {
    SetWindowTextW(panel->name_field(), c.typed);
    NewSpaceRequest r;
    ASSERT_TRUE(panel->BuildRequest(&r));
    EXPECT_EQ(r.name, c.name) << WideToUtf8(c.typed);
    EXPECT_EQ(r.saturation, -1);
    EXPECT_EQ(r.afterSpaceId, "s1");
    EXPECT_EQ(r.profileId, "b");
    EXPECT_FALSE(r.hasCustomTheme);
    const COLORREF tint = FindTheme(panel->theme_id()).light.tint;
    char hex[8];
    snprintf(hex, sizeof(hex), "#%02X%02X%02X", GetRValue(tint), GetGValue(tint), GetBValue(tint));
    EXPECT_EQ(r.colorHex, hex);
  }
  // Without the Spaces host nothing is submitted.
  shell.withSpaces = false;
  panel->Submit();
  EXPECT_TRUE(shell.submitted.empty());
}

TEST_F(CreateSpacePanelTest, EnterSubmitsAndEscapeCancelsFromTheNameFieldWithoutTyping) {
  OpenPanel(340, 760, /*hosted=*/false);
  IxoCreateSpacePanel::Geometry g;
  panel->ComputeGeometry(&g);
  SetForegroundWindow(shell.hwnd);
  ASSERT_TRUE(ixo_test::WaitForForeground(shell.hwnd));
  panel->FocusNameField();
  ASSERT_TRUE(ixo_test::WaitForFocusIn(panel->name_field()));
  ASSERT_EQ(GetFocus(), panel->name_field());
  ASSERT_TRUE(Xdotool(L"type --delay 30 ' Trip '"));
  ASSERT_TRUE(PumpUntil([&] { return TextOf(panel->name_field()) == L" Trip "; }))
      << "typed \"" << WideToUtf8(TextOf(panel->name_field())) << "\"";
  ASSERT_TRUE(Xdotool(L"key Return"));
  ASSERT_TRUE(PumpUntil([&] { return !shell.submitted.empty(); })) << "Enter submitted";
  ASSERT_EQ(shell.submitted.size(), 1u);
  EXPECT_EQ(shell.submitted[0].name, "Trip");
  EXPECT_EQ(TextOf(panel->name_field()), L" Trip ");  // Enter inserted nothing.

  ASSERT_TRUE(Xdotool(L"key Escape"));
  EXPECT_TRUE(PumpUntil([&] { return shell.cancels > 0; })) << "Escape cancelled";
  EXPECT_EQ(shell.cancels, 1);
  EXPECT_EQ(TextOf(panel->name_field()), L" Trip ");
  EXPECT_EQ(shell.submitted.size(), 1u);
}

// The screen rectangle of item `index` of the open popup menu, waiting up to
// 3 s for the menu to show and then for it to show whole; false when it never
// does.
bool OpenMenuItemRect(UINT index, RECT* out) {
  const ULONGLONG until = GetTickCount64() + 3000;
  while (GetTickCount64() < until) {
    HWND popup = FindWindowW(L"#32768", nullptr);
    if (popup && IsWindowVisible(popup)) {
      auto menu = reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0));
      if (menu && GetMenuItemRect(nullptr, menu, index, out) && out->right > out->left) {
        return ixo_test::WaitUntilShownWhole(popup);
      }
    }
    Sleep(50);
  }
  return false;
}

bool WaitForMenuGone() {
  const ULONGLONG until = GetTickCount64() + 3000;
  while (GetTickCount64() < until) {
    HWND popup = FindWindowW(L"#32768", nullptr);
    if (!popup || !IsWindowVisible(popup)) return true;
    Sleep(50);
  }
  return false;
}

POINT Centre(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// Whether `thread`'s menu loop has returned, so what it picked is applied.
bool OutOfMenu(DWORD thread) {
  GUITHREADINFO info{sizeof(info)};
  return GetGUIThreadInfo(thread, &info) && !(info.flags & GUI_INMENUMODE);
}

// From the user's thread: clicks the profile chip, then row `row` of its menu
// once the menu shows whole; `seen` gets the open menu before the click.
// False when no menu showed.
bool ClickProfileMenuRow(POINT chip, UINT row, const std::function<void(HWND)>& seen = nullptr) {
  Xdotool(L"mousemove " + At(chip) + L" click 1");
  RECT item{};
  if (!OpenMenuItemRect(row, &item)) return false;
  if (seen) seen(FindWindowW(L"#32768", nullptr));
  Xdotool(L"mousemove " + At(Centre(item)) + L" click 1");
  return true;
}

// The rows of the open menu `popup` that carry a check mark, as "0,2".
std::string CheckedRows(HWND popup) {
  auto menu = reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0));
  std::string rows;
  const int count = menu ? GetMenuItemCount(menu) : 0;
  for (int i = 0; i < count; ++i) {
    if (!(GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_CHECKED)) continue;
    if (!rows.empty()) rows += ",";
    rows += std::to_string(i);
  }
  return rows;
}

// Real clicks on the profile menu: a row selects its profile in the form, and
// the menu checks the profile the form holds.
TEST_F(CreateSpacePanelTest, ProfileMenuChoiceSelectsTheProfileInTheForm) {
  POINT chip{};
  ASSERT_NO_FATAL_FAILURE(OpenPanelAtProfileChip(&chip));
  const DWORD ui_thread = GetCurrentThreadId();
  std::atomic<bool> done{false};
  std::string failure;
  std::vector<std::string> checked;  // per opening of the menu
  auto note_checked = [&](HWND popup) { checked.push_back(CheckedRows(popup)); };
  std::thread user([&] {
    // Alpha, then Beta again.
    for (const UINT row : {0u, 1u}) {
      if (!ClickProfileMenuRow(chip, row, note_checked)) {
        failure = "no profile menu for row " + std::to_string(row);
        break;
      }
      if (!WaitForMenuGone() || !WaitUntil([&] { return OutOfMenu(ui_thread); })) {
        failure = "the profile menu stayed open after row " + std::to_string(row);
        break;
      }
    }
    done = true;
  });
  PumpUntil([&] { return done.load(); }, 30000);
  user.join();

  EXPECT_EQ(failure, "");
  // Beta was checked first; after the click on Alpha the menu checked Alpha.
  EXPECT_EQ(checked, (std::vector<std::string>{"1", "0"}));
  EXPECT_EQ(panel->selected_profile_id(), "b");
  EXPECT_TRUE(shell.createdProfiles.empty());

  // Once a new profile exists the window selects it in the form.
  shell.spaces.profiles.push_back("w\tWork");
  panel->SelectProfile("w");
  EXPECT_EQ(panel->selected_profile_id(), "w");
}

// Real clicks: the profile chip opens the menu, its first row picks that
// profile; the last row opens the new-profile prompt, whose typed name the
// shell is asked to create.
TEST_F(CreateSpacePanelTest, ProfileMenuAndNewProfilePromptAnswerRealClicks) {
  POINT chip{};
  ASSERT_NO_FATAL_FAILURE(OpenPanelAtProfileChip(&chip));
  static std::atomic<HWND> prompt{nullptr};
  static std::atomic<HWND> field{nullptr};
  prompt = nullptr;
  field = nullptr;
  SetPromptObserverForTesting(
      [](IxoPrompt* p, void*) {
        field = p->body_control();
        prompt = p->Hwnd();
      },
      nullptr);
  const DWORD ui_thread = GetCurrentThreadId();

  std::atomic<bool> done{false};
  std::string failure;
  std::thread user([&] {
    // Alpha, the first row.
    auto picture = [](HWND popup) {
      RECT menu{};
      GetWindowRect(popup, &menu);
      ixo_test::SaveScreenRectPng(menu, Picture(L"create_space_profile_menu.png"));
    };
    if (!ClickProfileMenuRow(chip, 0, picture)) {
      failure = "no profile menu";
    } else {
      if (!WaitForMenuGone() || !WaitUntil([&] { return OutOfMenu(ui_thread); })) {
        failure = "the profile menu stayed open";
        done = true;
        return;
      }
      // Two profiles, a separator, then the new-profile row.
      if (!ClickProfileMenuRow(chip, 3)) {
        failure = "no profile menu the second time";
      } else {
        // The keys go to the prompt's field once it is in front with the focus.
        const bool ready = WaitUntil([&] {
          GUITHREADINFO info{sizeof(info)};
          return prompt.load() && field.load() && GetForegroundWindow() == prompt.load() &&
                 GetGUIThreadInfo(ui_thread, &info) && info.hwndFocus == field.load();
        });
        if (!ready) {
          failure = prompt.load() ? "the new-profile prompt never took the keys"
                                  : "no new-profile prompt";
        } else {
          RECT box{};
          GetWindowRect(prompt.load(), &box);
          Xdotool(L"type --delay 30 Work");
          if (!WaitUntil([&] { return TextOf(field.load()) == L"Work"; })) {
            failure = "the prompt's field holds \"" + WideToUtf8(TextOf(field.load())) + "\"";
          } else {
            ixo_test::SaveScreenRectPng(box, Picture(L"create_space_new_profile.png"));
            Xdotool(L"key Return");
            if (!WaitUntil([&] { return !IsWindow(prompt.load()); })) {
              failure = "Return left the prompt open";
            }
          }
        }
      }
    }
    // A prompt left open was not answered: the user closes it.
    if (HWND open = prompt.load(); open && IsWindow(open)) PostMessageW(open, WM_CLOSE, 0, 0);
    done = true;
  });
  PumpUntil([&] { return done.load(); }, 60000);
  user.join();
  EXPECT_TRUE(ixo_test::WaitForPostedMessages());  // What the prompt's answer posted.
  SetPromptObserverForTesting(nullptr, nullptr);

  EXPECT_EQ(failure, "");
  EXPECT_EQ(panel->selected_profile_id(), "a");
  EXPECT_EQ(shell.createdProfiles, std::vector<std::string>{"Work"});
}

TEST_F(CreateSpacePanelTest, TabsResetTheGridScrollAndPickingAnIconPreviewsIt) {
  OpenPanel(340, 760, /*hosted=*/false);
  IxoCreateSpacePanel::Geometry g;
  panel->ComputeGeometry(&g);
  const POINT inGrid{(g.gridArea.left + g.gridArea.right) / 2, g.gridArea.top + 40};
  panel->OnMouseWheel(-120, inGrid);
  EXPECT_EQ(panel->grid_scroll(), 90);
  EXPECT_EQ(panel->page_scroll(), 0);
  panel->OnLButtonDown(-1, POINT{(g.emojiTab.left + g.emojiTab.right) / 2, g.emojiTab.top + 5});
  EXPECT_EQ(panel->picker_tab(), 1);
  EXPECT_EQ(panel->grid_scroll(), 0);
  panel->OnLButtonDown(-1, POINT{(g.iconTab.left + g.iconTab.right) / 2, g.iconTab.top + 5});
  EXPECT_EQ(panel->picker_tab(), 0);

  int item = -1;
  const POINT second{g.gridArea.left + g.gridStep + 13, g.gridArea.top + 8 + 13};
  ASSERT_EQ(panel->HitTestPart(g, second, &item), IxoCreateSpacePanel::kPartGrid);
  ASSERT_EQ(item, 1);
  const std::string before = panel->icon();
  panel->SelectPickerItem(IconPickerItems()[0].value == before ? 1 : 0);
  EXPECT_NE(panel->icon(), before);
  EXPECT_EQ(shell.icons.back(), panel->icon());
  // The colour row opens the editor; the stand-in closes at once.
  panel->OnLButtonDown(-1, POINT{g.colorRow.left + 20, g.colorRow.top + 10});
  EXPECT_FALSE(panel->theme_editor_open());
}

// A colour the editor reported replaces the built-in theme's tint in the
// request: the custom theme's first colour for the window's appearance.
TEST_F(CreateSpacePanelTest, TheEditorsColourIsTheRequestsColour) {
  OpenPanel(340, 760, /*hosted=*/false);
  const SpaceTheme custom = SpaceTheme::Make(0.6, 0.7, 1.0, kHarmonyComplementary, 0.5, 0.3);
  shell.editors.change = custom;
  IxoCreateSpacePanel::Geometry g;
  panel->ComputeGeometry(&g);
  const std::string theme = panel->theme_id();
  panel->OnLButtonDown(-1, POINT{g.colorRow.left + 20, g.colorRow.top + 10});
  ASSERT_TRUE(panel->has_custom_theme());
  EXPECT_EQ(panel->theme_id(), theme) << "the editor changes only the custom theme";
  for (bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    shell.palette.dark = dark;
    NewSpaceRequest r;
    ASSERT_TRUE(panel->BuildRequest(&r));
    EXPECT_TRUE(r.hasCustomTheme);
    EXPECT_EQ(r.themeId, theme);
    const COLORREF c = custom.ColorAt(0, dark);
    char hex[8];
    snprintf(hex, sizeof(hex), "#%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
    EXPECT_EQ(r.colorHex, hex);
    const COLORREF tint = dark ? FindTheme(theme).dark.tint : FindTheme(theme).light.tint;
    EXPECT_NE(c, tint) << "a colour that tells the two apart";
  }
}

// Where a strip's add button would anchor the flyout: near the shell's top left.
RECT FlyoutAnchorOf(HWND shellWindow) {
  RECT r{};
  GetWindowRect(shellWindow, &r);
  return RECT{r.left + 20, r.top + 60, r.left + 48, r.top + 88};
}

TEST_F(CreateSpacePanelTest, FlyoutIsSingleSubmitsFromTheSidebarAndIsPhotographed) {
  ASSERT_TRUE(shell.Open(500, 420));
  const RECT anchor = FlyoutAnchorOf(shell.hwnd);
  ShowCreateSpaceFlyout(&shell, anchor, "a", "pure", 50);
  IxoCreateSpaceFlyout* flyout = CurrentCreateSpaceFlyout();
  ASSERT_NE(flyout, nullptr);
  ASSERT_TRUE(ixo_test::WaitForVisible(flyout->Hwnd()));
  ASSERT_TRUE(ixo_test::WaitForPainted(flyout->Hwnd()));
  RECT client{};
  GetClientRect(flyout->Hwnd(), &client);
  EXPECT_EQ(client.right, 300);
  EXPECT_EQ(client.bottom, flyout->panel()->PreferredHeight());
  SetWindowTextW(flyout->panel()->name_field(), L"Kept");
  // Opening again for the same shell keeps the form.
  ShowCreateSpaceFlyout(&shell, anchor, "b", "pure", 50);
  EXPECT_EQ(CurrentCreateSpaceFlyout(), flyout);
  wchar_t text[16] = {};
  GetWindowTextW(flyout->panel()->name_field(), text, 16);
  EXPECT_STREQ(text, L"Kept");
  ASSERT_TRUE(ixo_test::WaitForPainted(flyout->Hwnd()));
  RECT area{};
  GetWindowRect(flyout->Hwnd(), &area);
  EXPECT_TRUE(ixo_test::SaveScreenRectPng(area, Picture(L"create_space_flyout.png")));

  flyout->panel()->Submit();
  EXPECT_TRUE(ixo_test::WaitForState([] { return CurrentCreateSpaceFlyout() == nullptr; },
                                     "the flyout to close after the submit"));
  ASSERT_EQ(shell.spaces.surfaces, std::vector<std::string>{"sidebar"});
  EXPECT_EQ(shell.spaces.requests[0].name, "Kept");
  EXPECT_EQ(shell.spaces.formUpAtCreate, std::vector<bool>{true}) << "made, then dismissed";
  EXPECT_EQ(CurrentCreateSpaceFlyout(), nullptr);
}

// A flyout opened for a second shell window replaces the first shell's one
// with a fresh form; closing one shell's forms leaves the other shell's.
TEST_F(CreateSpacePanelTest, AnotherShellsFlyoutReplacesTheFirstWithAFreshForm) {
  ASSERT_TRUE(shell.Open(500, 420));
  TestShell second;
  second.spaces.Add("s1", "One");
  second.spaces.profiles = {"a\tAlpha", "b\tBeta"};
  ASSERT_TRUE(second.Open(500, 420));
  const RECT anchor = FlyoutAnchorOf(shell.hwnd);
  ShowCreateSpaceFlyout(&shell, anchor, "a", "pure", 50);
  ASSERT_NE(CurrentCreateSpaceFlyout(), nullptr);
  const HWND first = CurrentCreateSpaceFlyout()->Hwnd();
  ASSERT_TRUE(ixo_test::WaitForVisible(first));
  SetWindowTextW(CurrentCreateSpaceFlyout()->panel()->name_field(), L"Kept");

  ShowCreateSpaceFlyout(&second, anchor, "b", "pure", 50);
  IxoCreateSpaceFlyout* other = CurrentCreateSpaceFlyout();
  ASSERT_NE(other, nullptr);
  EXPECT_FALSE(IsWindow(first)) << "the first shell's flyout is gone";
  EXPECT_EQ(other->shell(), &second);
  ASSERT_TRUE(ixo_test::WaitForVisible(other->Hwnd()));
  EXPECT_EQ(TextOf(other->panel()->name_field()), L"") << "a fresh form";
  EXPECT_EQ(other->panel()->selected_profile_id(), "b");

  CloseCreateSpaceFlyoutOf(&shell);
  EXPECT_EQ(CurrentCreateSpaceFlyout(), other);
  EXPECT_TRUE(IsWindowVisible(other->Hwnd()));
  CloseCreateSpaceFlyoutOf(&second);
  EXPECT_EQ(CurrentCreateSpaceFlyout(), nullptr);
}

TEST_F(CreateSpacePanelTest, WindowFitsItsPanelSubmitsStandaloneAndClosesOnThePostedClose) {
  ASSERT_TRUE(shell.Open(500, 420));
  OpenCreateSpaceWindow(&shell, "a", "pure", 50, nullptr);
  IxoCreateSpaceWindow* window = CurrentCreateSpaceWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(ixo_test::WaitForVisible(window->Hwnd()));
  ASSERT_TRUE(ixo_test::WaitForPainted(window->Hwnd()));
  RECT content{};
  window->ContentRect(&content);
  EXPECT_EQ(content.right - content.left, 320);
  EXPECT_EQ(content.bottom - content.top, window->panel()->PreferredHeight());
  RECT area{};
  GetWindowRect(window->Hwnd(), &area);
  EXPECT_TRUE(ixo_test::SaveScreenRectPng(area, Picture(L"create_space_window.png")));

  window->panel()->Submit();
  EXPECT_TRUE(window->closing());
  EXPECT_FALSE(IsWindowVisible(window->Hwnd()));
  EXPECT_TRUE(ixo_test::WaitForState([] { return CurrentCreateSpaceWindow() == nullptr; },
                                     "the posted close to destroy the window"));
  EXPECT_EQ(shell.spaces.surfaces, std::vector<std::string>{"standalone_window"});
  EXPECT_EQ(shell.spaces.formUpAtCreate, std::vector<bool>{true}) << "made, then closed";
  EXPECT_EQ(CurrentCreateSpaceWindow(), nullptr);

  // Destroying the shell's forms closes its window only.
  OpenCreateSpaceWindow(&shell, "a", "pure", 50, nullptr);
  ASSERT_NE(CurrentCreateSpaceWindow(), nullptr);
  TestShell other;
  CloseCreateSpaceWindowOf(&other);
  EXPECT_NE(CurrentCreateSpaceWindow(), nullptr);
  CloseCreateSpaceWindowOf(&shell);
  EXPECT_EQ(CurrentCreateSpaceWindow(), nullptr);
}

}  // namespace
}  // namespace ixo_client
