// Presenting the Spaces of a real shell window that the coordinator made on
// the stand-in engine, with this build's own neighbours: what the engine
// learns of the browser left and the browser shown, the strip's swap around
// a resize, at the ends of the list and with no sidebar frame to end it (the
// sidebar hidden, the window behind the gate), the page's top corners kept
// square just after a switch, the create form's colours under an
// appearance change, the engine's contents-fill flag, the split chip over a
// side surface, the reader view's colours and a click on a reader over a
// split pane, a tab drag that another Space shown under it ends with nothing
// dropped, a Space chip dragged
// along the strip, a private tab dragged onto a regular Space's chip, a tab
// dragged from the hidden sidebar's panel onto a Space's chip, and a tab
// dropped on another window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_app_menu.h"
#include "ixo_appearance.h"
#include "ixo_built_in_coordinator.h"
#include "ixo_coordinator_test_util.h"
#include "ixo_create_space_window.h"
#include "ixo_drag_image.h"
#include "ixo_sidebar_view_access.h"
#include "ixo_frame_clock.h"
#include "ixo_history_page.h"
#include "ixo_new_tab_page.h"
#include "ixo_floating_omnibox.h"
#include "ixo_omnibox_session.h"
#include "ixo_omnibox_session_access.h"
#include "ixo_pane_chrome.h"
#include "ixo_reader_bridge.h"
#include "ixo_reader_panel.h"
#include "ixo_shell_layout_mode.h"
#include "ixo_shell_window.h"
#include "ixo_shell_width_drags.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_shell_window_menus.h"
#include "ixo_shell_window_split.h"
#include "ixo_space_manager.h"
#include "ixo_spaces_strip.h"
#include "ixo_split_chip.h"
#include "ixo_surface_service.h"
#include "ixo_sidebar_panel_reveal.h"
#include "ixo_sidebar_test_waits.h"

namespace ixo_client {
namespace {

using ixo_framework::TabId;
using ixo_framework::WindowId;

class IxoCoordinatorSpacePresentTest : public ::testing::Test {
 protected:
  IxoCoordinator& coordinator() { return built_.coordinator(); }
  ixo_engine::IxoStandInFramework& engine() { return built_.engine(); }
  IxoSpaceManager& manager() { return *coordinator().services().space_manager().manager(); }
  static bool PumpUntil(const std::function<bool()>& done, ULONGLONG ms = 5000) {
    return ixo_test::PumpMessagesUntil(done, static_cast<int>(ms));
  }
  // A user window of the engine in a real shell window, shown in front.
  void OpenShell() {
    ASSERT_TRUE(built_.started());
    opened_ = engine().OpenWindowForTesting(ixo_framework::kUser, "Default", "First",
                                            "https://first.example/");
    ASSERT_TRUE(PumpUntil([&] { return !coordinator().shell_table().Live().empty(); }));
    for (const auto& [id, entry] : coordinator().shell_table().shells()) {
      auto* shell = dynamic_cast<IxoShellWindow*>(entry.shell.get());
      if (!shell || !shell->window_handle()) continue;
      shell_id_ = id;
      shell_ = shell;
    }
    ASSERT_NE(shell_, nullptr);
    window_ = shell_->window_handle();
    SetWindowPos(window_, HWND_TOP, 20, 20, 1100, 700, SWP_SHOWWINDOW);
    SetForegroundWindow(window_);
    UpdateWindow(window_);
    ASSERT_TRUE(PumpUntilShownInFront(window_)) << "the shell window is shown in front";
    ASSERT_TRUE(PumpUntilPainted(window_)) << "the shell window is drawn";
    strip_ = shell_->hosts()->strip();
    ASSERT_NE(strip_, nullptr);
  }
  // The window shown, new tabs opening the new tab page; its address bar's
  // own field.
  void OpenShellWithItsField(IxoOmniboxSession** session, HWND* field) {
    ASSERT_NO_FATAL_FAILURE(OpenShell());
    coordinator().preferences().SetCommandTMode(0);
    *session = dynamic_cast<IxoOmniboxSession*>(shell_->omnibox_session());
    ASSERT_NE(*session, nullptr);
    *field = (*session)->MainField();
    ASSERT_NE(*field, nullptr);
  }
  // The page has the keyboard when the engine marks the window's browser.
  void MarkThePageWithTheKeys() {
    SetForegroundWindow(window_);
    SetFocus(EngineWindow(opened_));
    ASSERT_TRUE(PumpUntil([&] {
      return GetForegroundWindow() == window_ && GetFocus() == EngineWindow(opened_);
    })) << "the page has the keyboard";
    coordinator().delegate()->OnWindowBusyChanged(opened_, 1);
  }
  // A new Space whose browser the window shows; the strip's swap settled.
  void AddSpace(std::string* id, WindowId* browser) {
    coordinator().windows().CreateNumberedSpace(shell_id_, /*with_new_profile=*/false);
    *id = manager().spaces.back().id;
    ASSERT_TRUE(PumpUntil([&] { return shell_->CurrentSpaceId() == *id; }));
    *browser = shell_->ActiveBrowserId();
    ASSERT_GT(*browser, 0);
    ASSERT_TRUE(PumpUntil([&] { return Settled(); }));
    ASSERT_TRUE(PumpUntilPainted(window_)) << "the new Space is drawn";
  }
  // Two Spaces of the Space manager, each with its browser; the second shown.
  void AddTwoSpaces() {
    ASSERT_NO_FATAL_FAILURE(AddSpace(&first_, &first_browser_));
    ASSERT_NO_FATAL_FAILURE(AddSpace(&second_, &second_browser_));
    ASSERT_NE(first_, second_);
    ASSERT_NE(first_browser_, second_browser_);
  }
  bool Settled() const {
    return strip_->swapStart() == 0 && !strip_->commitPending() && strip_->paletteStart() == 0;
  }
  int PipOf(const std::string& space) const {
    for (size_t i = 0; i < strip_->pips().size(); ++i) {
      if (strip_->pips()[i].id == space) return static_cast<int>(i);
    }
    return -1;
  }
  std::wstring ScreenText(POINT client) const {
    ClientToScreen(window_, &client);
    return std::to_wstring(client.x) + L" " + std::to_wstring(client.y);
  }
  // The sidecar pane of the window's page opened, its panel shown in its
  // column; the column and the sidecar's strip, its left edge.
  void OpenSidecarInItsColumn(RECT* column, POINT* strip) {
    const auto* active = coordinator().window_cache().ActiveTab(opened_);
    ASSERT_NE(active, nullptr);
    coordinator().sidebar_model_host().ToggleSidecar(opened_, active->tab_id);
    ASSERT_TRUE(PumpUntil([&] { return shell_->sidecar_state().open; }));
    HWND panel = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
      panel = FindWindowExW(window_, nullptr, kReaderPanelClass, nullptr);
      return panel && IsWindowVisible(panel);
    }));
    IxoShellLayout layout;
    shell_->ComputeLayout(&layout, false);
    *column = layout.sidecar;
    ASSERT_FALSE(IsRectEmpty(column));
    ASSERT_TRUE(PumpUntil([&] {
      const RECT placed = ChildRect(panel);
      return EqualRect(&placed, column) != FALSE;
    })) << "the sidecar lies in its column";
    *strip = POINT{column->left + 1, (column->top + column->bottom) / 2};
  }
  // The sidecar pane opened beside the browser's active tab, its column taken
  // from the page; the page's rectangle before it.
  void OpenSidecarBeside(WindowId browser, RECT* plain) {
    IxoShellLayout layout;
    shell_->ComputeLayout(&layout, false);
    *plain = layout.content;
    const auto* active = coordinator().window_cache().ActiveTab(browser);
    ASSERT_NE(active, nullptr);
    coordinator().sidebar_model_host().ToggleSidecar(browser, active->tab_id);
    ASSERT_TRUE(PumpUntil([&] { return shell_->sidecar_state().open; }))
        << "the sidecar pane opened beside the page";
    shell_->ComputeLayout(&layout, false);
    ASSERT_LT(layout.content.right, plain->right) << "the page gave up a column";
  }
  // A left click on the Space's pip, as a person makes it.
  void ClickPip(const std::string& space) {
    strip_->Rebuild();
    const int pip = PipOf(space);
    ASSERT_GE(pip, 0) << "no pip for " << space;
    const RECT r = strip_->PipRect(pip);
    const POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + ScreenText(centre) + L" click 1"));
  }
  // Lets the button go when it leaves scope: a failed check must not leave
  // the button held for the next test.
  struct Held {
    ~Held() { ixo_test::RunXdotool(L"mouseup 1"); }
  };
  // The left button held down at the point, as a person presses it.
  void PressAt(POINT client) {
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + ScreenText(client)));
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousedown 1"));
  }
  // The pointer carried from `from` to `to` in even steps, each handled.
  void MoveHeldTo(POINT from, POINT to, int steps) {
    for (int step = 1; step <= steps; ++step) {
      const POINT at{from.x + (to.x - from.x) * step / steps,
                     from.y + (to.y - from.y) * step / steps};
      ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + ScreenText(at)));
      ASSERT_TRUE(ixo_test::WaitForInputHandled());
    }
  }
  // Two tabs opened in the browser, `dragged` last, until the sidebar shows
  // its row last and no drag is under way.
  void OpenTabsToDrag(WindowId browser, const std::string& dragged) {
    IxoSidebarViewAccess* view = shell_->hosts()->sidebar_view();
    ASSERT_NE(view, nullptr);
    TabId tab = 0;
    engine().OpenTab(&tab, browser, "https://stays.example/");
    engine().OpenTab(&tab, browser, dragged.c_str());
    ASSERT_TRUE(PumpUntil([&] {
      coordinator().window_cache().Refresh(&engine(), browser);
      view->Refresh();
      const auto rows = view->TabRows();
      return Settled() && !view->HasDragSession() && !rows.empty() &&
             !rows.back().panes.empty() &&
             rows.back().panes[0].url == std::wstring(dragged.begin(), dragged.end());
    }));
  }
  RECT ChildRect(HWND child) const {
    RECT r{};
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
  HWND EngineWindow(WindowId browser) { return engine().FindWindow(browser)->top; }
  // The addresses of the browser's tabs, in the engine's order.
  std::vector<std::string> Urls(WindowId browser) {
    std::vector<std::string> out;
    for (const auto& tab : engine().FindWindow(browser)->tabs) out.push_back(tab.url);
    return out;
  }
  // The engine operations this engine refuses, named in order, from `from` on.
  std::vector<std::string> RefusedSince(size_t from) {
    std::vector<std::string> ops;
    const std::vector<std::string>& events = built_.engine().events();
    for (size_t i = from; i < events.size(); ++i) {
      const size_t at = events[i].find("\"op\":\"");
      if (events[i].find("\"refused\"") == std::string::npos || at == std::string::npos) continue;
      const size_t start = at + 6;
      ops.push_back(events[i].substr(start, events[i].find('"', start) - start));
    }
    return ops;
  }
  // Whether the engine heard the operation (refused or taken) from `from` on.
  bool HeardSince(size_t from, const std::string& op) {
    const std::vector<std::string>& events = built_.engine().events();
    for (size_t i = from; i < events.size(); ++i) {
      if (events[i].find("\"op\":\"" + op + "\"") != std::string::npos) return true;
    }
    return false;
  }
  static bool Has(const std::vector<std::string>& ops, const std::string& op) {
    return std::find(ops.begin(), ops.end(), op) != ops.end();
  }
  void Screenshot(const wchar_t* name) {
    RECT area{};
    GetWindowRect(window_, &area);
    EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr, ixo_test::ExeDir() + L"\\" + name));
  }

  BuiltInCoordinator built_;
  IxoShellWindow* shell_ = nullptr;  // Owned by the coordinator.
  IxoSpacesStrip* strip_ = nullptr;  // Owned by the shell window.
  HWND window_ = nullptr;
  int64_t shell_id_ = 0;
  std::string first_, second_;
  WindowId opened_ = 0, first_browser_ = 0, second_browser_ = 0;
};

TEST_F(IxoCoordinatorSpacePresentTest, TheEngineLearnsEachBrowsersSpaceAndTheBrowserLeft) {
  ASSERT_NO_FATAL_FAILURE(OpenShell());
  ASSERT_NO_FATAL_FAILURE(AddTwoSpaces());
  EXPECT_EQ(engine().FindWindow(second_browser_)->space_id, second_)
      << "the arriving browser is told its Space";
  EXPECT_EQ(engine().FindWindow(first_browser_)->space_id, first_);

  const size_t before = built_.engine().events().size();
  ASSERT_NO_FATAL_FAILURE(ClickPip(first_));
  ASSERT_TRUE(PumpUntil([&] { return shell_->CurrentSpaceId() == first_ && Settled(); }));
  const std::vector<std::string> ops = RefusedSince(before);
  for (const char* op : {"Op4", "Op90"}) {
    EXPECT_TRUE(Has(ops, op)) << op << ": the browser left steps down";
  }
  EXPECT_TRUE(HeardSince(before, "NotifyWindowFocus"))
      << "the left browser loses, the new one gets the focus";
  EXPECT_FALSE(Has(ops, "Op48")) << "neither browser was adopted hidden";
  EXPECT_EQ(GetPropW(EngineWindow(second_browser_), kHostedPresentedProp), nullptr);
  EXPECT_NE(GetPropW(EngineWindow(first_browser_), kHostedPresentedProp), nullptr);
  EXPECT_FALSE(IsWindowVisible(EngineWindow(second_browser_)));
  EXPECT_TRUE(IsWindowVisible(EngineWindow(first_browser_)));
}

// The frame clock stands still while the test looks at a slide in flight: on
// a loaded machine one pump can take longer than the whole slide.
double FrozenFrameTime() { return 1000.0; }

struct FrozenFrameClock {
  FrozenFrameClock() { IxoFrameClock::SetTimeSourceForTesting(&FrozenFrameTime); }
  ~FrozenFrameClock() { IxoFrameClock::SetTimeSourceForTesting(nullptr); }
};

// The address field stays in its place while the strip's swap or the
// content slide brings the other Space in.
TEST_F(IxoCoordinatorSpacePresentTest, TheAddressFieldStaysThroughASpaceSwitch) {
  ASSERT_NO_FATAL_FAILURE(OpenShell());
  ASSERT_NO_FATAL_FAILURE(AddTwoSpaces());
  auto* session = dynamic_cast<IxoOmniboxSession*>(shell_->omnibox_session());
  ASSERT_NE(session, nullptr);
  HWND field = session->MainField();
  ASSERT_NE(field, nullptr);
  const auto swapping = [&] { return strip_->swapStart() != 0; };
  const auto sliding = [&] {
    IxoContentSlideAccess* slide = shell_->content_slide();
    return slide && (slide->armed() || slide->running());
  };
  const struct {
    const char* what;
    IxoShellLayoutMode mode;
    std::function<bool()> running;
  } cases[] = {{"the strip's swap", kIxoShellLayoutBalanced, swapping},
               {"the content slide", kIxoShellLayoutComfortable, sliding}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    shell_->SetLayoutMode(c.mode);
    ASSERT_TRUE(PumpUntil([&] { return Settled() && !sliding() && IsWindowVisible(field); }));
    const std::string to = shell_->CurrentSpaceId() == first_ ? second_ : first_;
    std::optional<FrozenFrameClock> frozen(std::in_place);
    coordinator().windows().SwitchWindowToSpace(shell_id_, to);
    ASSERT_TRUE(PumpUntil(c.running, 2000)) << "the switch runs no transition";
    EXPECT_TRUE(IsWindowVisible(field)) << "the field left during the switch";
    frozen.reset();
    ASSERT_TRUE(PumpUntil([&] { return shell_->CurrentSpaceId() == to && Settled() && !sliding(); }));
    EXPECT_TRUE(IsWindowVisible(field));
  }
}

TEST_F(IxoCoordinatorSpacePresentTest, AResizeDuringTheStripsSwapCompletesTheSwitch) {
  ASSERT_NO_FATAL_FAILURE(OpenShell());
  ASSERT_NO_FATAL_FAILURE(AddTwoSpaces());
  std::optional<FrozenFrameClock> frozen(std::in_place);
  ASSERT_NO_FATAL_FAILURE(ClickPip(first_));
  ASSERT_TRUE(PumpUntil([&] { return strip_->swapStart() != 0; }, 2000))
      << "the click starts the strip's swap";
  // The new page waits out of sight until the sidebar's slide ends.
  EXPECT_TRUE(shell_->IsSpaceTransitionActive());
  RECT client{};
  GetClientRect(window_, &client);
  EXPECT_GE(ChildRect(EngineWindow(first_browser_)).left, client.right);
  Screenshot(L"ixo_space_switch_mid_slide.png");

  SetWindowPos(window_, nullptr, 0, 0, 1000, 640, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  frozen.reset();
  EXPECT_EQ(strip_->swapStart(), 0u) << "the slide stops";
  EXPECT_EQ(strip_->paletteStart(), 0u) << "the palette jumps to the new Space's";
  EXPECT_FALSE(strip_->commitPending());
  EXPECT_FALSE(shell_->IsSpaceTransitionActive());
  EXPECT_EQ(shell_->CurrentSpaceId(), first_);
  ASSERT_TRUE(PumpUntilPainted(window_)) << "the resized window is drawn";
  HWND page = EngineWindow(first_browser_);
  EXPECT_TRUE(IsWindowVisible(page));
  RECT placed = ChildRect(page);
  RECT content = shell_->content_rect();
  EXPECT_TRUE(EqualRect(&placed, &content)) << "the page takes its place at once";
  EXPECT_FALSE(IsWindowVisible(EngineWindow(second_browser_)));
  Screenshot(L"ixo_space_switch_after_resize.png");
}

TEST_F(IxoCoordinatorSpacePresentTest, ABounceAtTheEndOfTheListIsCounted) {
  ASSERT_NO_FATAL_FAILURE(OpenShell());
  ASSERT_NO_FATAL_FAILURE(AddTwoSpaces());
  ShellWindowStateValues values;
  shell_->WindowStateValues(&values);
  EXPECT_EQ(values.spaceBounces, 0);
  // Forward past the last Space with the mouse's forward button over the sidebar.
  IxoShellLayout layout;
  shell_->ComputeLayout(&layout, false);
  const RECT& side = layout.sidebar;
  ASSERT_LT(side.left, side.right);
  const POINT over{(side.left + side.right) / 2, (side.top + side.bottom) / 2};
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + ScreenText(over) + L" click 9"));
  ASSERT_TRUE(PumpUntil([&] { return strip_->bounceCount() > 0; }, 2000))
      << "the strip bounces at its end";
  EXPECT_EQ(shell_->CurrentSpaceId(), second_);
  shell_->WindowStateValues(&values);
  EXPECT_EQ(values.spaceBounces, strip_->bounceCount());
  EXPECT_GT(values.spaceBounces, 0);
}

// The sidebar ends the strip's slide when it paints the slide's last frame.
// Where it paints none, hidden by a real Ctrl+S or behind the sign-in gate,
// the switch a real Ctrl+Alt+Left began still completes: the new Space's page
// takes its place and the window takes the next switch.
enum class NoSidebarFrame { kSidebarHidden, kSignedOut };

class StripSwapWithoutSidebarFrameTest : public IxoCoordinatorSpacePresentTest,
                                         public ::testing::WithParamInterface<NoSidebarFrame> {};

TEST_P(StripSwapWithoutSidebarFrameTest, TheSwitchCompletesAndThePageTakesItsPlace) {
  ASSERT_NO_FATAL_FAILURE(OpenShell());
  coordinator().set_access_mode_for_testing(2);
  ASSERT_NO_FATAL_FAILURE(AddTwoSpaces());
  ASSERT_EQ(shell_->CurrentSpaceId(), second_);
  ASSERT_TRUE(ixo_test::WaitForForeground(window_));
  if (GetParam() == NoSidebarFrame::kSidebarHidden) {
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"key ctrl+s"));
    ASSERT_TRUE(PumpUntil([&] { return shell_->sidebar_hidden(); })) << "Ctrl+S hides the sidebar";
    ASSERT_TRUE(PumpUntilPainted(window_));
  }
  std::optional<FrozenFrameClock> frozen(std::in_place);
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key ctrl+alt+Left"));
  ASSERT_TRUE(PumpUntil([&] { return strip_->swapStart() != 0; }, 3000))
      << "the chord starts the strip's swap";
  ASSERT_EQ(shell_->CurrentSpaceId(), first_);
  HWND page = EngineWindow(first_browser_);
  RECT client{};
  GetClientRect(window_, &client);
  EXPECT_GE(ChildRect(page).left, client.right) << "the page waits out of sight for the slide";
  if (GetParam() == NoSidebarFrame::kSignedOut) {
    coordinator().SignOut();
    ASSERT_EQ(coordinator().access_mode(), 0);
    ASSERT_TRUE(PumpUntil([&] { return !IsWindowVisible(window_); })) << "the window stayed out";
  }

  frozen.reset();
  EXPECT_TRUE(PumpUntil([&] { return Settled() && !shell_->IsSpaceTransitionActive(); }))
      << "the switch never completed";
  EXPECT_EQ(shell_->CurrentSpaceId(), first_);
  EXPECT_NE(GetWindowLongPtrW(page, GWL_STYLE) & WS_VISIBLE, 0);
  RECT placed = ChildRect(page);
  RECT content = shell_->content_rect();
  EXPECT_TRUE(EqualRect(&placed, &content)) << "the page stayed out of sight";
  if (GetParam() == NoSidebarFrame::kSidebarHidden) {
    ASSERT_TRUE(PumpUntilPainted(window_));
    Screenshot(L"ixo_space_switch_sidebar_hidden.png");
    // Nothing of the first switch holds the next one back.
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"key ctrl+alt+Right"));
    EXPECT_TRUE(PumpUntil([&] { return shell_->CurrentSpaceId() == second_ && Settled(); }))
        << "the next switch was held back";
  }
}

INSTANTIATE_TEST_SUITE_P(NoFrame, StripSwapWithoutSidebarFrameTest,
                         ::testing::Values(NoSidebarFrame::kSidebarHidden,
                                           NoSidebarFrame::kSignedOut),
                         [](const ::testing::TestParamInfo<NoSidebarFrame>& info) {
                           return std::string(info.param == NoSidebarFrame::kSidebarHidden
                                                  ? "SidebarHidden"
                                                  : "SignedOut");
                         });

TEST_F(IxoCoordinatorSpacePresentTest, TheCreateFormsPreviewFollowsAnAppearanceChange) {
  ASSERT_NO_FATAL_FAILURE(OpenShell());
  coordinator().preferences().SetUserAppearanceChoice(kAppearanceLight);
  ASSERT_TRUE(PumpUntil([&] { return !shell_->CurrentPalette().dark; }))
      << "the window takes the light appearance";
  // A single Space shows no strip to press: the application menu's New Space
  // opens the form.
  ASSERT_NE(shell_->menus(), nullptr);
  ASSERT_TRUE(shell_->menus()->app_menu().ExecuteCommand(1052, false));
  ASSERT_TRUE(PumpUntil([&] { return strip_->panelOpen(); })) << "the create form opens";
  // The form's colour choice, as the panel hands it to its window.
  shell_->PreviewCreateSpaceTheme("mint", 50);
  ASSERT_TRUE(PumpUntil([&] { return strip_->previewActive(); })) << "the preview shows";
  ASSERT_TRUE(strip_->previewActive());
  const IxoPalette light = shell_->CurrentPalette();
  EXPECT_FALSE(light.dark);

  coordinator().preferences().SetUserAppearanceChoice(kAppearanceDark);
  ASSERT_TRUE(PumpUntil([&] { return shell_->CurrentPalette().dark; }))
      << "the preview takes the dark appearance";
  ASSERT_TRUE(strip_->panelOpen());
  ASSERT_TRUE(strip_->previewActive());
  const IxoPalette dark = shell_->CurrentPalette();
  EXPECT_TRUE(dark.dark) << "the preview is the dark form of the chosen theme";
  EXPECT_NE(dark.background, light.background);
  Screenshot(L"ixo_create_space_dark_preview.png");
}

// The layout a first run opens in makes New Space a flyout; the switch to the
// Space it creates closes the flyout while its submit is still running.
TEST_F(IxoCoordinatorSpacePresentTest, ASpaceMadeInTheNewSpaceFlyoutIsCreatedAndShown) {
  ASSERT_NO_FATAL_FAILURE(OpenShell());
  coordinator().SetLayoutMode(kIxoShellLayoutComfortable);
  ASSERT_TRUE(PumpUntil([&] { return shell_->layout_mode() == kIxoShellLayoutComfortable; }))
      << "the window takes the comfortable layout";
  ASSERT_TRUE(PumpUntilPainted(window_));
  const std::string before = shell_->CurrentSpaceId();
  const size_t spaces = manager().spaces.size();
  ASSERT_NE(shell_->menus(), nullptr);
  ASSERT_TRUE(shell_->menus()->app_menu().ExecuteCommand(1052, false));
  ASSERT_TRUE(PumpUntil([&] { return CurrentCreateSpaceFlyout() != nullptr; }))
      << "New Space opens the flyout";
  ASSERT_TRUE(PumpUntil([&] {
    HWND front = GetForegroundWindow();
    return front && front != window_ && NothingLeftToPaint(front);
  })) << "the flyout is drawn in front, ready for typing";
  Screenshot(L"ixo_new_space_flyout.png");
  ASSERT_TRUE(ixo_test::RunXdotool(L"type --delay 30 Errands"));
  ASSERT_TRUE(ixo_test::RunXdotool(L"key Return"));
  ASSERT_TRUE(PumpUntil([&] {
    return shell_->CurrentSpaceId() != before && CurrentCreateSpaceFlyout() == nullptr;
  })) << "the window shows the new Space and the flyout is gone";
  ASSERT_TRUE(PumpUntilPainted(window_)) << "the new Space is drawn";
  Screenshot(L"ixo_new_space_from_flyout.png");
  ASSERT_EQ(manager().spaces.size(), spaces + 1);
  EXPECT_EQ(manager().spaces.back().id, shell_->CurrentSpaceId());
  EXPECT_EQ(manager().spaces.back().name, "Errands");

  // The first Space a person makes is reported once as a first-time action,
  // kept in the installation's record; the next one only as a Space made.
  const std::string first = shell_->CurrentSpaceId();
  ASSERT_TRUE(shell_->menus()->app_menu().ExecuteCommand(1052, false));
  ASSERT_TRUE(PumpUntil([&] { return CurrentCreateSpaceFlyout() != nullptr; }));
  ASSERT_TRUE(PumpUntil([&] {
    HWND front = GetForegroundWindow();
    return front && front != window_ && NothingLeftToPaint(front);
  }));
  ASSERT_TRUE(ixo_test::RunXdotool(L"type --delay 30 Chores"));
  ASSERT_TRUE(ixo_test::RunXdotool(L"key Return"));
  ASSERT_TRUE(PumpUntil([&] {
    return shell_->CurrentSpaceId() != first && CurrentCreateSpaceFlyout() == nullptr;
  })) << "the second Space was not made";
  std::vector<std::string> made;
  std::vector<std::string> first_times;
  for (const std::string& line : TrackedEventLines(coordinator().recent_events())) {
    if (line.rfind("spaces/space_created ", 0) == 0) made.push_back(line);
    if (line.rfind("app/first_time_action ", 0) == 0) first_times.push_back(line);
  }
  EXPECT_EQ(made.size(), 2u) << ::testing::PrintToString(made);
  ASSERT_EQ(first_times.size(), 1u) << ::testing::PrintToString(first_times);
  EXPECT_NE(first_times[0].find(R"("action":"space_created")"), std::string::npos)
      << first_times[0];
  const std::string record =
      ixo_test::ReadFileBytes(built_.user_data() + L"\\ixo_first_time_actions");
  EXPECT_EQ(record.substr(record.find('\n') + 1), "space_created\n") << record;
}

TEST_F(IxoCoordinatorSpacePresentTest, TheEnginesContentsFillTheWindowUntilAnotherSpaceShows) {
  ASSERT_NO_FATAL_FAILURE(OpenShell());
  ASSERT_NO_FATAL_FAILURE(AddTwoSpaces());
  HWND page = EngineWindow(second_browser_);
  RECT client{};
  GetClientRect(window_, &client);
  RECT before = ChildRect(page);
  ASSERT_FALSE(EqualRect(&before, &client)) << "the page sits inside the chrome";

  coordinator().delegate()->OnWindowValue15(second_browser_, 1);
  EXPECT_TRUE(PumpUntil([&] {
    const RECT placed = ChildRect(page);
    return EqualRect(&placed, &client) != FALSE;
  })) << "the page takes the whole window";
  RECT filled = ChildRect(page);
  EXPECT_TRUE(EqualRect(&filled, &client))
      << filled.left << "," << filled.top << "," << filled.right << "," << filled.bottom;
  // Another browser's flag changes nothing here.
  coordinator().delegate()->OnWindowValue15(first_browser_, 0);
  // A wrong move would come from the call or what it posted.
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  filled = ChildRect(page);
  EXPECT_TRUE(EqualRect(&filled, &client));
  Screenshot(L"ixo_contents_fill_window.png");

  // The flag belongs to the browser left. The strip is out of sight.
  coordinator().windows().SwitchWindowToSpace(shell_id_, first_);
  ASSERT_TRUE(PumpUntil([&] { return shell_->CurrentSpaceId() == first_ && Settled(); }));
  ASSERT_TRUE(PumpUntilPainted(window_)) << "the first Space is drawn";
  RECT shown = ChildRect(EngineWindow(first_browser_));
  EXPECT_FALSE(EqualRect(&shown, &client));
  RECT content = shell_->content_rect();
  EXPECT_TRUE(EqualRect(&shown, &content));
}

// Where new tabs do not open the field themselves, a marked page hands the
// keyboard to the address field at once: the window's own, or the floating
// bar where the hidden sidebar takes the field off screen.
TEST_F(IxoCoordinatorSpacePresentTest, AMarkedPageGivesTheKeyboardToTheAddressField) {
  IxoOmniboxSession* session = nullptr;
  HWND field = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenShellWithItsField(&session, &field));
  ASSERT_TRUE(IsWindowVisible(field));
  const struct {
    const char* where;
    bool hideSidebar;
  } cases[] = {{"the field in the window", false},
               {"the performance layout with the sidebar hidden", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    if (c.hideSidebar) {
      shell_->SetLayoutMode(kIxoShellLayoutPerformance);
      shell_->SetSidebarHidden(true);
      ASSERT_TRUE(PumpUntil([&] { return !IsWindowVisible(field); }));
    }
    ASSERT_NO_FATAL_FAILURE(MarkThePageWithTheKeys());
    EXPECT_FALSE(IsWindowVisible(EngineWindow(opened_)));
    HWND floating = session->floating() ? session->floating()->edit() : nullptr;
    EXPECT_EQ(GetFocus(), c.hideSidebar ? floating : field) << "typing goes to the address field";
    EXPECT_TRUE(c.hideSidebar || !floating) << "no floating bar over the window's own field";
    // A stray focus change would come from the call or what it posted.
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    EXPECT_EQ(GetFocus(), c.hideSidebar ? floating : field) << "the keys stay there";
    coordinator().delegate()->OnWindowBusyChanged(opened_, 0);
    ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(EngineWindow(opened_)); }))
        << "the page shows again";
  }
}

// While the engine keeps the window's page hidden, what is typed into the
// address field opens in a new tab in front, Ctrl+Enter too: the hidden page
// keeps its address.
TEST_F(IxoCoordinatorSpacePresentTest, AMarkedPageOpensWhatIsTypedInANewTabInFront) {
  IxoOmniboxSession* session = nullptr;
  HWND field = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenShellWithItsField(&session, &field));
  auto textOf = [](HWND edit) {
    wchar_t buffer[512] = {};
    GetWindowTextW(edit, buffer, 512);
    return std::wstring(buffer);
  };
  const struct {
    const char* keys;
    const wchar_t* enter;
    const char* url;
  } cases[] = {{"Enter", L"key Return", "https://typed.example/"},
               {"Ctrl+Enter", L"key ctrl+Return", "https://behind.example/"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    const auto& model = *engine().FindWindow(opened_);
    const TabId hidden = model.tabs.at(model.active).id;
    const std::string hiddenUrl = model.tabs.at(model.active).url;
    ASSERT_NO_FATAL_FAILURE(MarkThePageWithTheKeys());
    ASSERT_TRUE(PumpUntil([&] { return GetFocus() == field; })) << "the field has the keys";
    const std::wstring typed(c.url, c.url + strlen(c.url));
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"type --delay 20 '" + typed + L"'"));
    ASSERT_TRUE(PumpUntil([&] { return textOf(field) == typed; })) << "the address typed";
    ASSERT_TRUE(ixo_test::SendInputAndWait(c.enter));
    auto opened = [&]() -> const ixo_engine::IxoStandInFramework::TabModel* {
      for (const auto& tab : engine().FindWindow(opened_)->tabs) {
        if (tab.id != hidden && tab.url == c.url) return &tab;
      }
      return nullptr;
    };
    ASSERT_TRUE(PumpUntil([&] { return opened() != nullptr; })) << "no tab opened the address";
    const auto& after = *engine().FindWindow(opened_);
    EXPECT_EQ(after.tabs.at(after.active).id, opened()->id) << "the new tab is not in front";
    for (const auto& tab : after.tabs) {
      if (tab.id == hidden) {
        EXPECT_EQ(tab.url, hiddenUrl) << "the hidden page was navigated";
      }
    }
    coordinator().delegate()->OnWindowBusyChanged(opened_, 0);
    ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(EngineWindow(opened_)); }))
        << "the page shows again";
  }
}

TEST_F(IxoCoordinatorSpacePresentTest, TheSplitChipStaysAwayFromAPaneWithASideSurface) {
  ASSERT_NO_FATAL_FAILURE(OpenShell());
  TabId first = coordinator().window_cache().ActiveTab(opened_)->tab_id;
  TabId second = 0;
  engine().OpenTab(&second, opened_, "https://second.example/");
  ASSERT_GT(second, 0);
  ASSERT_NE(engine().CreateSplit(opened_, first, second, "vertical"), nullptr);
  engine().ActivateTab(opened_, first);
  ASSERT_TRUE(PumpUntil([&] {
    coordinator().window_cache().Refresh(&engine(), opened_);
    const auto* tab = coordinator().window_cache().ActiveTab(opened_);
    return tab && tab->tab_id == first;
  })) << "the first tab is active";
  coordinator().window_cache().Refresh(&engine(), opened_);
  shell_->InvalidateModel();
  ASSERT_TRUE(PumpUntilPainted(window_)) << "the split is drawn";
  int32_t l = 0, t = 0, r = 0, b = 0;
  ASSERT_TRUE(engine().GetTabPaneRect(opened_, second, &l, &t, &r, &b));
  IxoSplitChip& chip = shell_->split_host()->chip();
  const POINT over{(l + r) / 2, (t + b) / 2};
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(over.x) + L" " +
                                   std::to_wstring(over.y)));
  ASSERT_TRUE(PumpUntil([&] { return chip.window() && IsWindowVisible(chip.window()); }, 3000))
      << "the chip shows over the other pane";
  EXPECT_EQ(chip.tab(), second);

  // A peek opened from the other pane's tab covers that pane.
  const WindowId peek = engine().OpenSurfaceWindowForTesting(
      ixo_framework::kPeek, opened_, second, "Peek", "https://peek.example/");
  ASSERT_GT(peek, 0);
  ASSERT_TRUE(PumpUntil([&] {
    return coordinator().services().surfaces().SurfaceKindsByTab(opened_).count(second) == 1;
  })) << "the peek is known as the pane's side surface";
  ASSERT_EQ(coordinator().services().surfaces().SurfaceKindsByTab(opened_).count(second),
            1u);
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(over.x + 3) + L" " +
                                   std::to_wstring(over.y + 3)));
  EXPECT_TRUE(PumpUntil([&] { return !IsWindowVisible(chip.window()); }, 2000))
      << "no chip over a pane with a side surface";
  EXPECT_EQ(chip.tab(), 0);
}

TEST_F(IxoCoordinatorSpacePresentTest, TheReaderViewKeepsTheChromeOutOfThePagesColour) {
  ASSERT_NO_FATAL_FAILURE(OpenShell());
  const TabId tab = coordinator().window_cache().ActiveTab(opened_)->tab_id;
  ASSERT_FALSE(shell_->page_color_fade().reader_shown());
  auto* service = dynamic_cast<IxoSurfaceService*>(&coordinator().services().surfaces());
  ASSERT_NE(service, nullptr);
  IxoReaderBridge& reader = service->reader();
  reader.HandleMessage(0, kCompanionExtensionId, "reader.state",
                       "{\"tabId\":" + std::to_string(tab) + ",\"active\":true}");
  ASSERT_TRUE(reader.IsActive(tab));
  shell_->InvalidateModel();
  EXPECT_TRUE(PumpUntil([&] { return shell_->page_color_fade().reader_shown(); }, 2000));
  reader.HandleMessage(0, kCompanionExtensionId, "reader.state",
                       "{\"tabId\":" + std::to_string(tab) + ",\"active\":false}");
  shell_->InvalidateModel();
  EXPECT_TRUE(PumpUntil([&] { return !shell_->page_color_fade().reader_shown(); }, 2000));
}

TEST_F(IxoCoordinatorSpacePresentTest, TheClearTabsButtonFollowsTheTabsUnderARestingPointer) {
  ASSERT_NO_FATAL_FAILURE(OpenShell());
  IxoShellLayout layout;
  shell_->ComputeLayout(&layout, false);
  const RECT& side = layout.sidebar;
  ASSERT_LT(side.left, side.right);
  // The pointer rests low in the sidebar, away from its rows and buttons.
  const POINT rest{(side.left + side.right) / 2, side.top + (side.bottom - side.top) * 3 / 4};
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + ScreenText(rest)));
  POINT rest_on_screen = rest;
  ClientToScreen(window_, &rest_on_screen);
  ASSERT_TRUE(PumpUntilPointerAt(rest_on_screen)) << "the pointer rests in the sidebar";
  ASSERT_TRUE(PumpUntilPainted(window_));
  ASSERT_FALSE(shell_->hosts()->clear_tabs_shown()) << "one tab is nothing to clear";

  // Tabs arrive while the pointer stays where it is.
  for (const char* url : {"https://second.example/", "https://third.example/"}) {
    TabId tab = 0;
    engine().OpenTab(&tab, opened_, url);
    ASSERT_GT(tab, 0);
  }
  ASSERT_TRUE(PumpUntil([&] { return engine().FindWindow(opened_)->tabs.size() == 3; }))
      << "the engine holds the three tabs";
  coordinator().window_cache().Refresh(&engine(), opened_);
  shell_->InvalidateModel();
  EXPECT_TRUE(PumpUntil([&] { return shell_->hosts()->clear_tabs_shown(); }, 2000))
      << "the refresh shows the button without a pointer move";
}

TEST_F(IxoCoordinatorSpacePresentTest, AReaderPanelStaysAboveThePageWhenTheEngineRestacksIt) {
  ASSERT_NO_FATAL_FAILURE(OpenShell());
  HWND page = EngineWindow(opened_);
  const TabId tab = coordinator().window_cache().ActiveTab(opened_)->tab_id;
  const WindowId reader = engine().OpenSurfaceWindowForTesting(
      ixo_framework::kReaderPanel, opened_, tab, "Reader: First",
      "chrome-extension://" + std::string(kCompanionExtensionId) +
          "/reader.html#tab=" + std::to_string(tab));
  ASSERT_GT(reader, 0);
  ASSERT_TRUE(PumpUntil([&] {
    HWND shown = FindWindowExW(window_, nullptr, kReaderPanelClass, nullptr);
    return shown && IsWindowVisible(shown);
  })) << "the reader panel shows";
  HWND panel = FindWindowExW(window_, nullptr, kReaderPanelClass, nullptr);
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(IsWindowVisible(panel));
  ShowWindow(EngineWindow(reader), SW_SHOWNA);
  const RECT content = ChildRect(page);
  POINT centre{(content.left + content.right) / 2, (content.top + content.bottom) / 2};
  ClientToScreen(window_, &centre);
  const auto panel_on_top = [&] {
    HWND top = WindowFromPoint(centre);
    return top == panel || IsChild(panel, top);
  };
  ASSERT_TRUE(panel_on_top());

  // The engine brings its page to the top of the shell's children.
  SetWindowPos(page, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_TRUE(PumpUntil(panel_on_top)) << "the panel goes back above the page it reads";
  Screenshot(L"ixo_reader_panel_after_restack.png");
}

// A reader opened for the other pane of a split lies over that pane; a real
// click on it selects that pane, and the reader stays over it.
TEST_F(IxoCoordinatorSpacePresentTest, AClickOnTheOtherPanesReaderSelectsThatPane) {
  ASSERT_NO_FATAL_FAILURE(OpenShell());
  const TabId first = coordinator().window_cache().ActiveTab(opened_)->tab_id;
  TabId second = 0;
  engine().OpenTab(&second, opened_, "https://second.example/");
  ASSERT_GT(second, 0);
  ASSERT_NE(engine().CreateSplit(opened_, first, second, "vertical"), nullptr);
  engine().ActivateTab(opened_, first);
  auto activeIs = [&](TabId tab) {
    const auto* active = coordinator().window_cache().ActiveTab(opened_);
    return active && active->tab_id == tab;
  };
  ASSERT_TRUE(PumpUntil([&] { return activeIs(first); })) << "the first pane is active";
  ASSERT_TRUE(PumpUntilPainted(window_)) << "the split is drawn";
  const WindowId reader = engine().OpenSurfaceWindowForTesting(
      ixo_framework::kReaderPanel, opened_, second, "Reader: Second",
      "chrome-extension://" + std::string(kCompanionExtensionId) +
          "/reader.html#tab=" + std::to_string(second));
  ASSERT_GT(reader, 0);
  HWND panel = nullptr;
  ASSERT_TRUE(PumpUntil([&] {
    panel = FindWindowExW(window_, nullptr, kReaderPanelClass, nullptr);
    return panel && IsWindowVisible(panel);
  })) << "the reader panel shows";
  ShowWindow(EngineWindow(reader), SW_SHOWNA);
  ASSERT_TRUE(PumpUntilPainted(window_));
  int32_t l = 0, t = 0, r = 0, b = 0;
  ASSERT_TRUE(engine().GetTabPaneRect(opened_, second, &l, &t, &r, &b));
  RECT shown{};
  GetWindowRect(panel, &shown);
  const RECT pane{l, t, r, b};
  // The pane less 2 DIP on every side; the window's DPI is 96.
  EXPECT_EQ(shown.left, pane.left + 2);
  EXPECT_EQ(shown.top, pane.top + 2);
  EXPECT_EQ(shown.right, pane.right - 2);
  EXPECT_EQ(shown.bottom, pane.bottom - 2);
  const POINT at{(shown.left + shown.right) / 2, (shown.top + shown.bottom) / 2};
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(at.x) + L" " +
                                   std::to_wstring(at.y) + L" click 1"));
  EXPECT_TRUE(PumpUntil([&] { return activeIs(second); }))
      << "the pane under the reader is not selected";
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_TRUE(IsWindowVisible(panel)) << "the reader left its pane";
  Screenshot(L"ixo_reader_over_pane_clicked.png");
}

// The sidecar pane of one Space's page takes a column of the window; the
// window showing another Space, whose page has no side panel, gives the
// page its whole width back.
TEST_F(IxoCoordinatorSpacePresentTest, TheSidecarColumnGoesWhenASpaceWithoutOneShows) {
  ASSERT_NO_FATAL_FAILURE(OpenShell());
  ASSERT_NO_FATAL_FAILURE(AddTwoSpaces());
  RECT plain{};
  ASSERT_NO_FATAL_FAILURE(OpenSidecarBeside(second_browser_, &plain));
  IxoShellLayout layout;
  Screenshot(L"space_present_sidecar_open.png");

  ASSERT_NO_FATAL_FAILURE(ClickPip(first_));
  ASSERT_TRUE(PumpUntil([&] { return shell_->CurrentSpaceId() == first_ && Settled(); }));
  ASSERT_TRUE(PumpUntilPainted(window_)) << "the first Space is drawn";
  Screenshot(L"space_present_sidecar_other_space.png");
  EXPECT_FALSE(shell_->sidecar_state().open) << "the other Space's page has no side panel";
  shell_->ComputeLayout(&layout, false);
  EXPECT_EQ(layout.content.right, plain.right) << "its page has the whole width";
  EXPECT_TRUE(IsRectEmpty(&layout.sidecar));
  HWND panel = FindWindowExW(window_, nullptr, kReaderPanelClass, nullptr);
  EXPECT_TRUE(!panel || !IsWindowVisible(panel)) << "the other Space's side panel is not over it";

  // Back in the Space of the sidecar, its column and panel return.
  ASSERT_NO_FATAL_FAILURE(ClickPip(second_));
  ASSERT_TRUE(PumpUntil([&] { return shell_->CurrentSpaceId() == second_ && Settled(); }));
  EXPECT_TRUE(PumpUntil([&] { return shell_->sidecar_state().open; }));
  ASSERT_TRUE(PumpUntilPainted(window_)) << "the second Space is drawn";
  Screenshot(L"space_present_sidecar_back.png");
  shell_->ComputeLayout(&layout, false);
  EXPECT_LT(layout.content.right, plain.right);
  panel = FindWindowExW(window_, nullptr, kReaderPanelClass, nullptr);
  EXPECT_TRUE(panel && IsWindowVisible(panel));
}

// A Space new to the window comes in with a browser of its own: the column
// of the sidecar the page before had goes, as it does for a hosted Space.
TEST_F(IxoCoordinatorSpacePresentTest, TheSidecarColumnGoesWhenANewSpaceComesInWithItsBrowser) {
  ASSERT_NO_FATAL_FAILURE(OpenShell());
  std::string space;
  WindowId browser = 0;
  ASSERT_NO_FATAL_FAILURE(AddSpace(&space, &browser));
  RECT plain{};
  ASSERT_NO_FATAL_FAILURE(OpenSidecarBeside(browser, &plain));

  std::string next;
  WindowId next_browser = 0;
  ASSERT_NO_FATAL_FAILURE(AddSpace(&next, &next_browser));
  ASSERT_NE(next_browser, browser);
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  Screenshot(L"space_present_sidecar_new_space.png");
  EXPECT_FALSE(shell_->sidecar_state().open) << "the new Space's page has no side panel";
  IxoShellLayout layout;
  shell_->ComputeLayout(&layout, false);
  EXPECT_EQ(layout.content.right, plain.right) << "its page has the whole width";
  HWND panel = FindWindowExW(window_, nullptr, kReaderPanelClass, nullptr);
  EXPECT_TRUE(!panel || !IsWindowVisible(panel)) << "the Space left's side panel is not over it";
}

// Right after a real drag of the sidecar's edge its cover stays up a moment
// over page and sidecar; a resize in that moment lays the window out again
// and the cover is drawn for the new geometry, not left where it was.
TEST_F(IxoCoordinatorSpacePresentTest, AResizeUnderTheSidecarsCoverRedrawsTheCover) {
  ASSERT_NO_FATAL_FAILURE(OpenShell());
  shell_->SetLayoutMode(kIxoShellLayoutPerformance);
  ASSERT_TRUE(PumpUntil([&] { return shell_->layout_mode() == kIxoShellLayoutPerformance; }))
      << "the window takes the performance layout";
  const auto* active = coordinator().window_cache().ActiveTab(opened_);
  ASSERT_NE(active, nullptr);
  coordinator().sidebar_model_host().ToggleSidecar(opened_, active->tab_id);
  ASSERT_TRUE(PumpUntil([&] { return shell_->sidecar_state().open; }));
  IxoShellLayout layout;
  shell_->ComputeLayout(&layout, false);
  ASSERT_FALSE(IsRectEmpty(&layout.sidecar));
  IxoShellWidthDrags& drags = shell_->hosts()->width_drags();
  const POINT edge{layout.content.right, (layout.sidecar.top + layout.sidecar.bottom) / 2};
  ASSERT_TRUE(drags.IsOnSidecarResizeEdge(edge));
  // The cover lasts a quarter second after the release; on a loaded machine
  // that moment can pass before the test looks, so the drag is tried again.
  for (int attempt = 0; attempt < 3 && !drags.cover_window(); ++attempt) {
    shell_->ComputeLayout(&layout, false);
    const POINT at{layout.content.right, (layout.sidecar.top + layout.sidecar.bottom) / 2};
    ASSERT_TRUE(drags.IsOnSidecarResizeEdge(at));
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + ScreenText(at) + L" mousedown 1"));
    ASSERT_TRUE(PumpUntil([&] { return drags.sidecar_resizing(); })) << "the press starts the drag";
    ASSERT_TRUE(drags.sidecar_resizing());
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + ScreenText(POINT{at.x - 40, at.y})));
    ASSERT_TRUE(PumpUntil([&] { return drags.sidecar_width() > 0; })) << "the drag moves the edge";
    ASSERT_TRUE(ixo_test::RunXdotool(L"mouseup 1"));
    ASSERT_TRUE(PumpUntil([&] { return !drags.sidecar_resizing(); })) << "the release ends the drag";
    ASSERT_FALSE(drags.sidecar_resizing());
  }
  ASSERT_NE(drags.cover_window(), nullptr) << "the cover stays a moment after the drag";

  RECT window{};
  GetWindowRect(window_, &window);
  SetWindowPos(window_, nullptr, 0, 0, window.right - window.left - 120,
               window.bottom - window.top - 60, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  ASSERT_NE(drags.cover_window(), nullptr);
  shell_->ComputeLayout(&layout, false);
  const RECT cover = ChildRect(drags.cover_window());
  // The resized window shows nothing until it has drawn its new size.
  ASSERT_TRUE(PumpUntilPainted(window_)) << "the resized window is drawn";
  Screenshot(L"space_present_sidecar_cover_resized.png");
  EXPECT_EQ(cover.left, layout.content.left);
  EXPECT_EQ(cover.right, layout.sidecar.right) << "drawn for the new width";
  EXPECT_EQ(cover.bottom, std::max(layout.content.bottom, layout.sidecar.bottom))
      << "and the new height";
}

// The sidecar's own left strip is a handle of its column: a real press there
// starts the shell's sidecar-width drag, and dragging left widens the column.
TEST_F(IxoCoordinatorSpacePresentTest, APressOnTheSidecarsLeftStripDragsItsWidth) {
  ASSERT_NO_FATAL_FAILURE(OpenShell());
  RECT column{};
  POINT strip{};
  ASSERT_NO_FATAL_FAILURE(OpenSidecarInItsColumn(&column, &strip));
  IxoShellLayout layout;
  IxoShellWidthDrags& drags = shell_->hosts()->width_drags();
  ASSERT_FALSE(drags.IsOnSidecarResizeEdge(strip)) << "inside the panel, not the shell's gap";

  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + ScreenText(strip) + L" mousedown 1"));
  ASSERT_TRUE(PumpUntil([&] { return drags.sidecar_resizing(); })) << "the press starts the drag";
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + ScreenText(POINT{strip.x - 40, strip.y})));
  ASSERT_TRUE(PumpUntil([&] { return drags.sidecar_width() > 0; }));
  ASSERT_TRUE(ixo_test::RunXdotool(L"mouseup 1"));
  ASSERT_TRUE(PumpUntil([&] { return !drags.sidecar_resizing(); }));
  ASSERT_TRUE(PumpUntil([&] {
    IxoShellLayout now;
    shell_->ComputeLayout(&now, false);
    return now.sidecar.left < column.left;
  })) << "the column is wider after the drag";
  shell_->ComputeLayout(&layout, false);
  EXPECT_EQ(layout.sidecar.right, column.right);
}

// Signed out while the sidecar's strip is being dragged: the window goes
// behind the gate and the drag ends with it, as a lost capture ends it. The
// hidden window holds the mouse no longer, and the moves and the release
// that follow leave the column as it was.
TEST_F(IxoCoordinatorSpacePresentTest, ASignOutDuringASidecarWidthDragEndsIt) {
  ASSERT_NO_FATAL_FAILURE(OpenShell());
  coordinator().set_access_mode_for_testing(2);
  RECT column{};
  POINT strip{};
  ASSERT_NO_FATAL_FAILURE(OpenSidecarInItsColumn(&column, &strip));
  IxoShellLayout layout;
  IxoShellWidthDrags& drags = shell_->hosts()->width_drags();
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + ScreenText(strip) + L" mousedown 1"));
  ASSERT_TRUE(PumpUntil([&] { return drags.sidecar_resizing(); })) << "the press starts the drag";
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + ScreenText(POINT{strip.x - 40, strip.y})));
  ASSERT_TRUE(PumpUntil([&] { return drags.sidecar_width() > 0; })) << "the drag moves the edge";
  ASSERT_EQ(GetCapture(), window_);

  coordinator().SignOut();
  ASSERT_EQ(coordinator().access_mode(), 0);
  ASSERT_TRUE(PumpUntil([&] { return !IsWindowVisible(window_); })) << "the window stayed out";
  EXPECT_FALSE(drags.sidecar_resizing()) << "the drag went on behind the gate";
  EXPECT_NE(GetCapture(), window_) << "the hidden window holds the mouse";
  shell_->ComputeLayout(&layout, false);
  const RECT ended = layout.sidecar;

  const POINT further{strip.x - 160, strip.y};
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + ScreenText(further)));
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mouseup 1"));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_FALSE(drags.sidecar_resizing());
  shell_->ComputeLayout(&layout, false);
  EXPECT_EQ(layout.sidecar.left, ended.left) << "the column moved behind the gate";
}

TEST_F(IxoCoordinatorSpacePresentTest, AHistoryPageTakesTheThemeOfTheSpaceItShowsIn) {
  ASSERT_NO_FATAL_FAILURE(OpenShell());
  ASSERT_NO_FATAL_FAILURE(AddTwoSpaces());
  ixo_framework::TabId history = 0;
  engine().OpenTab(&history, second_browser_, "chrome://history");
  ASSERT_GT(history, 0);
  auto shown = [&] {
    IxoHistoryPage* page = shell_->history_page();
    return page && page->Hwnd() && IsWindowVisible(page->Hwnd());
  };
  ASSERT_TRUE(PumpUntil(shown)) << "the history page shows over the content";

  // An incognito Space, dark, then back to the Space with the history page.
  coordinator().windows().OpenIncognitoSpace(shell_id_);
  ASSERT_TRUE(PumpUntil([&] {
    return shell_->CurrentSpaceId().rfind("space.incognito.", 0) == 0 && Settled();
  }));
  ASSERT_TRUE(shell_->CurrentPalette().dark);
  ASSERT_TRUE(PumpUntilPainted(window_)) << "the incognito Space is drawn";
  SetForegroundWindow(window_);
  ASSERT_TRUE(PumpUntilShownInFront(window_)) << "the shell window is in front";
  ASSERT_NO_FATAL_FAILURE(ClickPip(second_));
  ASSERT_TRUE(PumpUntil([&] { return shell_->CurrentSpaceId() == second_ && Settled(); }));
  ASSERT_TRUE(PumpUntil(shown));
  ASSERT_TRUE(PumpUntil([&] { return !shell_->CurrentPalette().dark && NothingLeftToPaint(window_); }))
      << "the Space is drawn in its own palette";
  const IxoPalette palette = shell_->CurrentPalette();
  ASSERT_FALSE(palette.dark);
  Screenshot(L"history_page_after_incognito_space.png");

  // The page's blank lower corner shows its surface in this Space's palette.
  RECT page{};
  GetWindowRect(shell_->history_page()->Hwnd(), &page);
  HDC screen = GetDC(nullptr);
  const COLORREF seen = GetPixel(screen, page.right - 12, page.bottom - 12);
  ReleaseDC(nullptr, screen);
  const int distance = std::abs(GetRValue(seen) - GetRValue(palette.surface)) +
                       std::abs(GetGValue(seen) - GetGValue(palette.surface)) +
                       std::abs(GetBValue(seen) - GetBValue(palette.surface));
  EXPECT_LE(distance, 12) << std::hex << "the page shows " << seen << ", the Space's surface is "
                          << palette.surface;
}

TEST_F(IxoCoordinatorSpacePresentTest, ANewSpaceOpensOnTheNewTabPageWithItsSearchField) {
  ASSERT_NO_FATAL_FAILURE(OpenShell());
  std::string space;
  WindowId browser = 0;
  ASSERT_NO_FATAL_FAILURE(AddSpace(&space, &browser));
  auto shown = [&] {
    PaneChrome* panes = shell_->pane_chrome();
    IxoNewTabPage* page = panes ? panes->pane_page(0) : nullptr;
    return page && page->Hwnd() && IsWindowVisible(page->Hwnd()) && page->IsFieldUsable() &&
           IsWindowVisible(page->address_field());
  };
  EXPECT_TRUE(PumpUntil(shown)) << "the new Space's first tab shows the new tab page";
  Screenshot(L"new_space_new_tab_page.png");
}


// The reveal veil of the shell window, found by its class and owner.
HWND VeilOf(HWND shell) {
  for (HWND w = FindWindowExW(nullptr, nullptr, L"IxoRevealVeil", nullptr); w;
       w = FindWindowExW(nullptr, w, L"IxoRevealVeil", nullptr)) {
    if (GetWindow(w, GW_OWNER) == shell) return w;
  }
  return nullptr;
}

// Pumps until `done`, dropping the posted and timer messages of any veil:
// its own 48 ms lift would race the move or resize the test makes.
// With `hold_pane_timer` the shell's after-switch timer is held too (a timer
// message removed comes again a period later): a loaded machine can take
// longer than its period to come back to the check.
bool PumpHoldingVeil(const std::function<bool()>& done, ULONGLONG ms = 5000,
                     bool hold_pane_timer = false) {
  const ULONGLONG until = GetTickCount64() + ms;
  while (!done() && GetTickCount64() < until) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (hold_pane_timer && msg.message == WM_TIMER && msg.wParam == kTimerPaneRefresh) continue;
      wchar_t name[32] = {};
      if (msg.hwnd) GetClassNameW(msg.hwnd, name, 32);
      if (wcscmp(name, L"IxoRevealVeil") == 0) continue;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (done()) break;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  return done();
}

TEST_F(IxoCoordinatorSpacePresentTest, AVeilCoversTheNewTabPageThroughASwitchUntilAMoveOrResize) {
  ASSERT_NO_FATAL_FAILURE(OpenShell());
  ASSERT_NE(shell_->layout_mode(), kIxoShellLayoutComfortable) << "the strip's swap runs";
  ASSERT_NO_FATAL_FAILURE(AddTwoSpaces());
  auto page_shown = [&] {
    PaneChrome* panes = shell_->pane_chrome();
    IxoNewTabPage* page = panes ? panes->pane_page(0) : nullptr;
    return page && page->Hwnd() && IsWindowVisible(page->Hwnd());
  };
  ASSERT_TRUE(PumpUntil(page_shown)) << "the new Space shows the new tab page";
  struct Case {
    const std::string* space;
    bool resize;
  };
  for (const Case& c : {Case{&first_, false}, Case{&second_, true}}) {
    SCOPED_TRACE(c.resize ? "resize" : "move");
    ASSERT_NO_FATAL_FAILURE(ClickPip(*c.space));
    auto veiled = [&] {
      HWND veil = VeilOf(window_);
      return shell_->CurrentSpaceId() == *c.space && veil && IsWindowVisible(veil);
    };
    ASSERT_TRUE(PumpHoldingVeil(veiled)) << "the switch covers the content with the veil";
    EXPECT_TRUE(page_shown()) << "the new tab page is what the veil hides";
    HWND veil = VeilOf(window_);
    RECT covered{};
    GetWindowRect(veil, &covered);
    RECT content = shell_->content_rect();
    MapWindowPoints(window_, nullptr, reinterpret_cast<POINT*>(&content), 2);
    EXPECT_TRUE(EqualRect(&covered, &content)) << "the veil lies over the content area";
    EXPECT_EQ(GetWindowLongPtrW(veil, GWL_EXSTYLE) & WS_EX_TRANSPARENT, WS_EX_TRANSPARENT);
    if (!c.resize) Screenshot(L"ixo_space_switch_veil.png");
    RECT at{};
    GetWindowRect(window_, &at);
    if (c.resize) {
      SetWindowPos(window_, nullptr, 0, 0, at.right - at.left - 60, at.bottom - at.top - 40,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
      SetWindowPos(window_, nullptr, at.left + 30, at.top + 20, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    EXPECT_FALSE(IsWindowVisible(veil)) << "the window's own change lifts the veil at once";
    EXPECT_TRUE(IsWindow(veil)) << "kept for the next switch";
    ASSERT_TRUE(PumpUntil([&] { return Settled(); }));
  }
}

// In the performance layout the page's top corners stay square for a short
// while after a click on another Space's pip, then round again: read in the
// turn the switch ends, before its timer can run, and once it has run.
TEST_F(IxoCoordinatorSpacePresentTest, ThePagesTopCornersStaySquareJustAfterASpaceSwitch) {
  ASSERT_NO_FATAL_FAILURE(OpenShell());
  coordinator().settings_controller().shell_preferences().SetLayoutMode(
      kIxoShellLayoutPerformance);
  ASSERT_TRUE(PumpUntil([&] { return shell_->layout_mode() == kIxoShellLayoutPerformance; }));
  ASSERT_NO_FATAL_FAILURE(AddTwoSpaces());
  IxoNewTabPage* page = nullptr;
  ASSERT_TRUE(PumpUntil([&] {
    PaneChrome* panes = shell_->pane_chrome();
    page = panes ? panes->pane_page(0) : nullptr;
    return page && page->Hwnd() && IsWindowVisible(page->Hwnd());
  })) << "the new Space shows the new tab page";
  auto top_rounded = [&] { return (shell_->ContentCornerMask(shell_->content_rect()) & 1) != 0; };
  auto page_top_rounded = [&] {
    HWND fringe = page->FringeWindowForTesting(0);
    return fringe && IsWindowVisible(fringe);
  };
  ASSERT_TRUE(PumpUntil([&] { return top_rounded() && page_top_rounded(); }, 15000))
      << "a settled window rounds the page's top left corner";
  for (const std::string* space : {&first_, &second_}) {
    SCOPED_TRACE(*space);
    ASSERT_NO_FATAL_FAILURE(ClickPip(*space));
    int during = -1;
    bool page_during = true;
    ASSERT_TRUE(PumpHoldingVeil([&] {
      HWND veil = VeilOf(window_);
      if (shell_->CurrentSpaceId() != *space || !veil || !IsWindowVisible(veil)) return false;
      during = shell_->ContentCornerMask(shell_->content_rect());
      page_during = page_top_rounded();
      return true;
    }, 15000, /*hold_pane_timer=*/true)) << "the switch ends";
    EXPECT_EQ(during & 3, 0) << "no top corner is rounded just after the switch";
    EXPECT_NE(during & 4, 0) << "the bottom left corner stays rounded";
    EXPECT_FALSE(page_during) << "the new tab page's top left corner is square";
    if (space == &first_) Screenshot(L"ixo_space_switch_square_corners.png");
    ASSERT_TRUE(PumpUntil([&] { return top_rounded() && page_top_rounded(); }, 15000))
        << "the top corners round again once the switch has settled";
    ASSERT_TRUE(PumpUntil([&] { return Settled(); }, 15000));
  }
}

// Another Space shown, the sidebar hidden, the tabs moved to the top bar or
// the window sent behind the sign-in gate while a person drags a tab row (the
// button held) ends the drag: no picture, no capture, no drag reported, and
// the release moves nothing.
TEST_F(IxoCoordinatorSpacePresentTest, AnotherSpaceShownMidDragEndsTheDragWithNothingDropped) {
  ASSERT_NO_FATAL_FAILURE(OpenShell());
  ASSERT_NO_FATAL_FAILURE(AddTwoSpaces());
  for (const char* url : {"https://a.example/", "https://b.example/"}) {
    TabId tab = 0;
    engine().OpenTab(&tab, second_browser_, url);
  }
  IxoSidebarViewAccess* view = shell_->hosts()->sidebar_view();
  ASSERT_NE(view, nullptr);
  const auto mode = static_cast<IxoShellLayoutMode>(shell_->layout_mode());
  ASSERT_NE(mode, kIxoShellLayoutComfortable);
  struct Case {
    const char* name;
    std::function<void()> change;
    std::function<bool()> changed;
    std::function<void()> undo;
    // The change alone ends the drag, before the pointer moves again.
    bool endsAlone;
  };
  const Case cases[] = {
      {"another Space shown",
       [&] { coordinator().windows().SwitchWindowToSpace(shell_id_, first_); },
       [&] { return shell_->CurrentSpaceId() == first_; },
       [&] { coordinator().windows().SwitchWindowToSpace(shell_id_, second_); }, true},
      {"the sidebar hidden", [&] { shell_->hosts()->SetSidebarHidden(true); },
       [&] { return shell_->sidebar_hidden(); },
       [&] { shell_->hosts()->SetSidebarHidden(false); }, false},
      {"the tabs moved to the top bar",
       [&] { shell_->SetLayoutMode(kIxoShellLayoutComfortable); },
       [&] { return shell_->layout_mode() == kIxoShellLayoutComfortable; },
       [&] { shell_->SetLayoutMode(mode); }, false},
      // Last: the window stays behind the gate.
      {"signed out",
       [&] {
         coordinator().set_access_mode_for_testing(2);
         coordinator().SignOut();
       },
       [&] { return coordinator().access_mode() == 0 && !IsWindowVisible(window_); }, [] {},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(PumpUntil([&] {
      coordinator().window_cache().Refresh(&engine(), second_browser_);
      view->Refresh();
      return shell_->CurrentSpaceId() == second_ && Settled() && view->TabRows().size() >= 3 &&
             !view->HasDragSession();
    }));
    const std::vector<std::string> second = Urls(second_browser_);
    const std::vector<std::string> first = Urls(first_browser_);
    const RECT row = view->TabRows().back().rect;
    const POINT press{(row.left + row.right) / 2, (row.top + row.bottom) / 2};
    const Held held{};
    ASSERT_NO_FATAL_FAILURE(PressAt(press));
    for (int step = 1; step <= 4; ++step) {
      ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " +
                                       ScreenText(POINT{press.x, press.y - 8 * step})));
      ASSERT_TRUE(PumpUntil([&] { return step < 2 || view->IsDragActive(); }, 2000));
    }
    ASSERT_TRUE(PumpUntil([&] { return IsDragImageLive(); }, 2000));
    ASSERT_FALSE(shell_->SidebarDragJson().empty());

    c.change();
    ASSERT_TRUE(PumpUntil(c.changed));
    if (!c.endsAlone) {
      // The pointer moves on along the column, as a hand keeps moving.
      const POINT on{press.x, press.y - 40};
      ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + ScreenText(on)));
      ASSERT_TRUE(ixo_test::WaitForInputHandled());
    }
    EXPECT_TRUE(PumpUntil([&] {
      return !IsDragImageLive() && GetCapture() == nullptr && shell_->SidebarDragJson().empty();
    })) << "picture " << IsDragImageLive() << ", capture " << (GetCapture() != nullptr)
        << ", reported " << !shell_->SidebarDragJson().empty();
    ASSERT_TRUE(ixo_test::RunXdotool(L"mouseup 1"));
    ASSERT_TRUE(PumpUntil([&] { return (GetAsyncKeyState(VK_LBUTTON) & 0x8000) == 0; }, 2000));
    // A wrong drop would come from the release or what handling it posted.
    ASSERT_TRUE(ixo_test::WaitForInputHandled());
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    EXPECT_FALSE(view->IsDragActive());
    EXPECT_EQ(Urls(second_browser_), second) << "the release dropped the row";
    EXPECT_EQ(Urls(first_browser_), first) << "the release dropped the row";
    c.undo();
  }
}

TEST_F(IxoCoordinatorSpacePresentTest, TheShownSpacesChipDraggedAlongTheStripMovesTheSpace) {
  ASSERT_NO_FATAL_FAILURE(OpenShell());
  ASSERT_NO_FATAL_FAILURE(AddTwoSpaces());
  IxoSidebarViewAccess* view = shell_->hosts()->sidebar_view();
  ASSERT_NE(view, nullptr);
  auto order = [&] {
    std::vector<std::string> ids;
    for (const auto& space : manager().spaces) ids.push_back(space.id);
    return ids;
  };
  struct Case {
    const char* name;
    // Spaces put before the shown one, so that the strip scrolls to it.
    int before;
  };
  for (const Case& c : {Case{"every chip laid out", 0}, Case{"the strip scrolled", 12}}) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < c.before; ++i) {
      IxoSpace extra;
      extra.name = "Extra " + std::to_string(i);
      extra.profileId = "Default";
      ASSERT_FALSE(manager().AddRestoredSpace(extra).empty());
    }
    if (c.before > 0) manager().MoveSpace(second_, static_cast<int>(manager().spaces.size()) - 1);
    strip_->Rebuild();
    ASSERT_EQ(strip_->firstLaidOutIndex() > 0, c.before > 0) << "the strip scrolls to the chip";
    const std::vector<std::string> before = order();
    const int from = PipOf(second_);
    ASSERT_GE(from, 1) << "the shown Space's chip follows another";
    const RECT chip = strip_->PipRect(from);
    const RECT left = strip_->PipRect(from - 1);
    ASSERT_LT(left.right, chip.left) << "the chips run along a row";
    // The chip before stands for this Space in the whole order.
    const int target = strip_->firstLaidOutIndex() + from - 1;
    const POINT press{(chip.left + chip.right) / 2, (chip.top + chip.bottom) / 2};
    // Just left of the middle of the chip before: the slot before it.
    const POINT to{(left.left + left.right) / 2 - 2, press.y};
    const Held held{};
    ASSERT_NO_FATAL_FAILURE(PressAt(press));
    ASSERT_NO_FATAL_FAILURE(MoveHeldTo(press, to, 4));
    ASSERT_TRUE(PumpUntil([&] { return view->IsDragActive(); }, 2000))
        << "the press on the chip became a drag";
    ASSERT_TRUE(ixo_test::RunXdotool(L"mouseup 1"));
    std::vector<std::string> expected = before;
    expected.erase(std::find(expected.begin(), expected.end(), second_));
    expected.insert(expected.begin() + target, second_);
    EXPECT_TRUE(PumpUntil([&] { return order() == expected; }))
        << "the Space did not move to the chip's new place";
    EXPECT_EQ(shell_->CurrentSpaceId(), second_);
    ASSERT_TRUE(PumpUntil([&] { return !view->HasDragSession(); }));
  }
}

// A regular window showing an incognito Space drags as an incognito window
// does: a regular Space's chip is no place for its tab. An incognito Space's
// chip takes a tab of a regular window, whichever Space it comes from.
TEST_F(IxoCoordinatorSpacePresentTest, ATabOfAnIncognitoSpaceFindsNoTargetOnARegularSpacesChip) {
  ASSERT_NO_FATAL_FAILURE(OpenShell());
  ASSERT_NO_FATAL_FAILURE(AddTwoSpaces());
  IxoSidebarViewAccess* view = shell_->hosts()->sidebar_view();
  ASSERT_NE(view, nullptr);
  // The incognito Space the window opened first, once it is open.
  std::string incognito;
  WindowId incognitoBrowser = 0;
  enum class Shown { kAsBefore, kNewIncognito, kSecond };
  struct Case {
    const char* name;
    Shown shown;
    // The chip the tab is dragged onto, and whether it takes the tab.
    const std::string* chipSpace;
    const WindowId* chipBrowser;
    bool target;
  };
  const Case cases[] = {
      // The same path from a regular Space: the chip is a target.
      {"from a regular Space", Shown::kAsBefore, &first_, &first_browser_, true},
      {"from an incognito Space", Shown::kNewIncognito, &second_, &second_browser_, false},
      {"from one incognito Space onto another's", Shown::kNewIncognito, &incognito,
       &incognitoBrowser, true},
      {"from a regular Space onto an incognito Space's", Shown::kSecond, &incognito,
       &incognitoBrowser, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.shown == Shown::kNewIncognito) {
      const std::string before = shell_->CurrentSpaceId();
      coordinator().windows().OpenIncognitoSpace(shell_id_);
      ASSERT_TRUE(PumpUntil([&] {
        return shell_->CurrentSpaceId() != before &&
               shell_->CurrentSpaceId().rfind("space.incognito.", 0) == 0 && Settled();
      }));
      if (incognito.empty()) {
        incognito = shell_->CurrentSpaceId();
        incognitoBrowser = shell_->ActiveBrowserId();
      }
    } else if (c.shown == Shown::kSecond) {
      ASSERT_NO_FATAL_FAILURE(ClickPip(second_));
      ASSERT_TRUE(PumpUntil([&] { return shell_->CurrentSpaceId() == second_ && Settled(); }));
    }
    ASSERT_FALSE(coordinator().shell_table().IsIncognito(shell_id_)) << "a regular window";
    ASSERT_NE(shell_->CurrentSpaceId(), *c.chipSpace);
    const WindowId shown = shell_->ActiveBrowserId();
    ASSERT_GT(shown, 0);
    ASSERT_NE(shown, *c.chipBrowser);
    const std::string dragged = std::string("https://dragged.example/") +
                                std::to_string(&c - cases);
    ASSERT_NO_FATAL_FAILURE(OpenTabsToDrag(shown, dragged));
    const WindowId chipBrowser = *c.chipBrowser;
    const std::vector<std::string> before = Urls(chipBrowser);
    strip_->Rebuild();
    const int pip = PipOf(*c.chipSpace);
    ASSERT_GE(pip, 0) << "the strip shows the chip of " << *c.chipSpace;
    const RECT chip = strip_->PipRect(pip);
    const POINT on{(chip.left + chip.right) / 2, (chip.top + chip.bottom) / 2};
    const RECT row = view->TabRows().back().rect;
    const POINT press{(row.left + row.right) / 2, (row.top + row.bottom) / 2};
    const Held held{};
    ASSERT_NO_FATAL_FAILURE(PressAt(press));
    ASSERT_NO_FATAL_FAILURE(MoveHeldTo(press, on, 6));
    ASSERT_TRUE(PumpUntil([&] { return view->IsDragActive(); }, 2000)) << "the press became a drag";
    const base::DictValue drag = shell_->SidebarDragJson();
    const std::string* band = drag.FindString("band");
    ASSERT_NE(band, nullptr);
    // A chip that takes the tab is no band of the sidebar.
    EXPECT_EQ(*band, c.target ? "none" : "tabs");
    ASSERT_TRUE(ixo_test::RunXdotool(L"mouseup 1"));
    ASSERT_TRUE(PumpUntil([&] { return !view->HasDragSession(); }));
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    const std::vector<std::string> after = Urls(chipBrowser);
    const bool moved = std::find(after.begin(), after.end(), dragged) != after.end();
    if (c.target) {
      EXPECT_TRUE(PumpUntil([&] {
        const std::vector<std::string> now = Urls(chipBrowser);
        return std::find(now.begin(), now.end(), dragged) != now.end();
      })) << "the tab went into the Space of the chip";
    } else {
      EXPECT_FALSE(moved) << "a private tab went into a regular Space";
      EXPECT_EQ(after, before);
    }
  }
}

// A tab row dragged from the hidden sidebar's panel onto the panel's chip of
// another Space is a drop on that Space, as from the docked sidebar: the
// chip takes the pointer from the sidebar's bands and the release moves the
// tab into the Space's browser.
TEST_F(IxoCoordinatorSpacePresentTest, ATabDraggedFromThePanelOntoASpacesChipMovesThere) {
  ASSERT_NO_FATAL_FAILURE(OpenShell());
  ASSERT_NO_FATAL_FAILURE(AddTwoSpaces());
  IxoSidebarViewAccess* view = shell_->hosts()->sidebar_view();
  ASSERT_NE(view, nullptr);
  const std::string dragged = "https://dragged.example/";
  ASSERT_NO_FATAL_FAILURE(OpenTabsToDrag(second_browser_, dragged));
  HWND panel = HideSidebarAndRevealPanel(shell_);
  ASSERT_NE(panel, nullptr);
  // The strip as the panel lays it out, read after the pointer's move on it.
  const int pip = PipOf(first_);
  ASSERT_GE(pip, 0) << "the panel's strip shows no chip of the other Space";
  const RECT chip = strip_->PipRect(pip);
  RECT area{};
  GetClientRect(panel, &area);
  RECT inside{};
  ASSERT_TRUE(IntersectRect(&inside, &chip, &area) && EqualRect(&inside, &chip))
      << "the chip is not on the panel";
  auto onPanel = [&](POINT client) {
    ClientToScreen(panel, &client);
    return std::to_wstring(client.x) + L" " + std::to_wstring(client.y);
  };
  const RECT row = view->TabRows().back().rect;
  const POINT press{(row.left + row.right) / 2, (row.top + row.bottom) / 2};
  const POINT on{(chip.left + chip.right) / 2, (chip.top + chip.bottom) / 2};
  const std::vector<std::string> before = Urls(first_browser_);
  const Held held{};
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + onPanel(press) + L" mousedown 1"));
  ASSERT_TRUE(PumpUntil([&] { return view->PressDragPending(); }, 3000));
  for (int step = 1; step <= 6; ++step) {
    const POINT at{press.x + (on.x - press.x) * step / 6, press.y + (on.y - press.y) * step / 6};
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + onPanel(at)));
  }
  ASSERT_TRUE(view->IsDragActive()) << "the press became no drag";
  const base::DictValue drag = shell_->SidebarDragJson();
  const std::string* band = drag.FindString("band");
  ASSERT_NE(band, nullptr);
  // A chip that takes the tab is no band of the sidebar.
  EXPECT_EQ(*band, "none");
  ASSERT_TRUE(ixo_test::RunXdotool(L"mouseup 1"));
  ASSERT_TRUE(PumpUntil([&] { return !view->HasDragSession(); }));
  EXPECT_TRUE(PumpUntil([&] {
    const std::vector<std::string> now = Urls(first_browser_);
    return std::find(now.begin(), now.end(), dragged) != now.end();
  })) << "the tab went into the Space of the chip";
  const std::vector<std::string> left = Urls(second_browser_);
  EXPECT_EQ(std::find(left.begin(), left.end(), dragged), left.end()) << "the tab stayed";
  EXPECT_EQ(Urls(first_browser_).size(), before.size() + 1);
}

// The window also keeps a browser of the Space the tab goes to, behind the
// one it shows: the other window, under the drop, takes the tab.
TEST_F(IxoCoordinatorSpacePresentTest, ATabDroppedOnAnotherWindowGoesIntoThatWindow) {
  ASSERT_NO_FATAL_FAILURE(OpenShell());
  const std::string kept = shell_->CurrentSpaceId();
  ASSERT_NO_FATAL_FAILURE(AddTwoSpaces());
  const WindowId other = engine().OpenWindowForTesting(ixo_framework::kUser, "Default", "Other",
                                                       "https://other.example/");
  IxoShellWindow* second = nullptr;
  ASSERT_TRUE(PumpUntil([&] {
    second = dynamic_cast<IxoShellWindow*>(coordinator().shell_table().FindByKey(other));
    return second && second->window_handle();
  }));
  ASSERT_EQ(second->CurrentSpaceId(), kept) << "the other window shows the first Space";
  ASSERT_NE(shell_->CurrentSpaceId(), kept);
  SetWindowPos(second->window_handle(), HWND_TOP, 850, 20, 700, 700, SWP_SHOWWINDOW);
  SetWindowPos(window_, HWND_TOP, 20, 20, 800, 700, SWP_SHOWWINDOW);
  SetForegroundWindow(window_);
  ASSERT_TRUE(PumpUntilShownInFront(window_)) << "the dragging window is in front";
  IxoSidebarViewAccess* view = shell_->hosts()->sidebar_view();
  ASSERT_NE(view, nullptr);
  TabId dragged = 0;
  engine().OpenTab(&dragged, second_browser_, "https://dragged.example/");
  ASSERT_GT(dragged, 0);
  ASSERT_TRUE(PumpUntil([&] {
    coordinator().window_cache().Refresh(&engine(), second_browser_);
    view->Refresh();
    const std::vector<SidebarTabRow> rows = view->TabRows();
    return Settled() && !rows.empty() && !rows.back().panes.empty() &&
           rows.back().panes[0].tabId == dragged && NothingLeftToPaint(window_);
  })) << "the new tab is the last row";
  auto holds = [&](WindowId browser) {
    for (const auto& tab : engine().FindWindow(browser)->tabs) {
      if (tab.id == dragged) return true;
    }
    return false;
  };
  const RECT row = view->TabRows().back().rect;
  const POINT press{(row.left + row.right) / 2, (row.top + row.bottom) / 2};
  RECT frame{};
  GetWindowRect(window_, &frame);
  // Over the other window only, right of this one.
  const POINT drop{frame.right + 150 - frame.left, press.y};
  const Held held{};
  ASSERT_NO_FATAL_FAILURE(PressAt(press));
  ASSERT_NO_FATAL_FAILURE(MoveHeldTo(press, drop, 6));
  ASSERT_TRUE(PumpUntil([&] { return view->IsDragActive(); }, 2000)) << "the press became a drag";
  ASSERT_TRUE(ixo_test::RunXdotool(L"mouseup 1"));
  ASSERT_TRUE(PumpUntil([&] { return !view->HasDragSession(); }));
  EXPECT_TRUE(PumpUntil([&] { return holds(other); })) << "the window under the drop took nothing";
  EXPECT_FALSE(holds(opened_)) << "the tab went into this window's own browser of that Space";
}

}  // namespace
}  // namespace ixo_client
