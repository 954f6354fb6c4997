#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_shell_window_menus.h"
#include "ixo_shell_app_menu_host.h"
#include "ixo_shell_width_drags.h"
#include "ixo_engine_window_cache.h"
#include "ixo_preferences.h"
#include "ixo_space_area_menu.h"
#include "ixo_space_manager.h"
#include "ixo_stand_in_framework.h"
#include "ixo_engine_events.h"
#include "ixo_test_catalog.h"
#include "ixo_test_shell_commands.h"
#include "ixo_test_sidebar_view.h"

namespace ixo_client {
namespace {

using ixo_framework::WindowId;

struct Spaces final : IxoSpacesHost {
  std::vector<SpaceListEntry> entries;
  std::vector<SpaceListEntry> ListSpaces() override { return entries; }
  std::string SpaceThemeId(const std::string&) override { return {}; }
  std::vector<std::string> ListProfiles() override { return {"Default\tPersonal"}; }
  std::string CreateSpaceAndSwitch(int64_t, const NewSpaceRequest&, const std::string&) override {
    return {};
  }
};

struct Appearance final : IxoAppearanceSource {
  int32_t LayoutMode() override { return 1; }
  std::string CurrentThemeId() override { return "pure"; }
  int32_t AppearanceChoice() override { return choice; }
  int32_t choice = 1;
  int32_t Saturation() override { return 50; }
};

POINT Center(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

class ShellWindowHostsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ixo_engine::IxoStandInFramework::Options options;
    options.show_windows = false;
    engine_ = std::make_unique<ixo_engine::IxoStandInFramework>(options, nullptr);
    ASSERT_TRUE(engine_->Start());
    for (const char* id : {"space-home", "space-work", "space-read"}) {
      SpaceListEntry e;
      e.id = id;
      e.name = std::string(id).substr(6);
      e.profileId = "Default";
      spaces_.entries.push_back(e);
    }
    first_ = OpenEngineWindow();
    ASSERT_GT(first_, 0);
    commands_.canClear = false;
    shell_ = std::make_unique<IxoShellWindow>(Params());
    ASSERT_NE(shell_->window_handle(), nullptr);
    ASSERT_NE(shell_->hosts(), nullptr);
    shell_->SetLayoutMode(kIxoShellLayoutBalanced);
    SetWindowPos(shell_->window_handle(), HWND_TOP, 120, 60, 1100, 700, SWP_SHOWWINDOW);
    SetForegroundWindow(shell_->window_handle());
    ASSERT_TRUE(ixo_test::WaitForForeground(shell_->window_handle()));
    ASSERT_TRUE(ixo_test::WaitForPainted(shell_->window_handle()));
  }
  void TearDown() override {
    shell_.reset();
    engine_.reset();
  }
  ShellWindowParams Params() {
    ShellWindowParams params;
    params.shell_id = first_;
    params.first_window = first_;
    params.handle = engine_->FindWindow(first_)->top;
    params.framework = engine_.get();
    params.space_id = "space-home";
    params.spaces = &spaces_;
    params.appearance = &appearance_;
    params.cache = &cache_;
    params.commands = &commands_;
    return params;
  }
  // The window again, reading preferences of its own (they outlive it).
  IxoPreferences& RemakeShellWithPreferences() {
    shell_.reset();
    preferences_ = std::make_unique<IxoPreferences>(nullptr);
    ShellWindowParams params = Params();
    params.preferences = preferences_.get();
    shell_ = std::make_unique<IxoShellWindow>(params);
    return *preferences_;
  }
  // Another engine window, not yet in the shell; 0 when the engine made none.
  WindowId OpenEngineWindow() {
    std::string error;
    const auto before = engine_->window_ids();
    if (!engine_->RunControlCommand(R"({"cmd":"openWindow"})", &error)) return 0;
    for (WindowId id : engine_->window_ids()) {
      if (std::find(before.begin(), before.end(), id) == before.end()) return id;
    }
    return 0;
  }
  POINT ToScreen(POINT p) {
    ClientToScreen(shell_->window_handle(), &p);
    return p;
  }
  // The real pointer moved; returns once this thread has handled the move.
  ::testing::AssertionResult MoveTo(POINT screen) {
    return ixo_test::SendInputAndWait(L"mousemove " + std::to_wstring(screen.x) + L" " +
                                      std::to_wstring(screen.y));
  }

  std::unique_ptr<ixo_engine::IxoStandInFramework> engine_;
  Spaces spaces_;
  Appearance appearance_;
  WindowId first_ = 0;
  EngineWindowCache cache_;
  TestShellCommands commands_;
  std::unique_ptr<IxoPreferences> preferences_;
  std::unique_ptr<IxoShellWindow> shell_;
};

// The system asks the real window: only maximize is a non-client button.
TEST_F(ShellWindowHostsTest, RealWindowAnswersCaptionHitCodes) {
  HWND hwnd = shell_->window_handle();
  const IxoShellLayout layout = shell_->hosts()->ComputeLayout(false);
  auto hit = [&](POINT client) {
    const POINT s = ToScreen(client);
    return SendMessageW(hwnd, WM_NCHITTEST, 0, MAKELPARAM(s.x, s.y));
  };
  EXPECT_EQ(hit(Center(layout.maximize)), HTMAXBUTTON);
  EXPECT_EQ(hit(Center(layout.close)), HTCLIENT);
  EXPECT_EQ(hit(Center(layout.minimize)), HTCLIENT);
  EXPECT_EQ(hit(POINT{Center(layout.close).x, 2}), HTTOP);
  EXPECT_EQ(shell_->hosts()->strip()->PipCount(), 3);
}

// A resize drops the strip's hover state: the card of the pip under the
// pointer goes with the old geometry.
TEST_F(ShellWindowHostsTest, AResizeDropsTheSpacesStripHoverCard) {
  HWND hwnd = shell_->window_handle();
  IxoSpacesStrip* strip = shell_->hosts()->strip();
  ASSERT_NE(strip, nullptr);
  ASSERT_EQ(strip->pips().size(), 3u);
  const SpacePip pip = strip->pips()[1];
  ASSERT_FALSE(IsRectEmpty(&pip.rect));
  ASSERT_TRUE(MoveTo(ToScreen(Center(pip.rect))));
  ASSERT_TRUE(ixo_test::PumpMessagesUntil([&] { return strip->shownId() == pip.id; }, 3000));
  RECT window{};
  GetWindowRect(hwnd, &window);
  SetWindowPos(hwnd, nullptr, 0, 0, window.right - window.left + 40, window.bottom - window.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_EQ(strip->shownId(), "");
  // Off the strip, so that no card of it comes up after the test.
  ASSERT_TRUE(MoveTo(ToScreen(Center(shell_->hosts()->ComputeLayout(false).content))));
  EXPECT_TRUE(ixo_test::PumpMessagesUntil(
      [&] { return shell_->hosts()->hover().kind != kHoverPip && strip->shownId().empty(); },
      3000));
}

// In the expanded strip at the sidebar's foot a card does not move along
// with the pointer: the next pip's card waits its delay again.
TEST_F(ShellWindowHostsTest, TheExpandedStripsCardWaitsAgainForTheNextPip) {
  IxoPreferences& preferences = RemakeShellWithPreferences();
  preferences.SetSpaceStripAtBottom(true);
  HWND hwnd = shell_->window_handle();
  SetWindowPos(hwnd, HWND_TOP, 120, 60, 1100, 700, SWP_SHOWWINDOW);
  SetForegroundWindow(hwnd);
  shell_->RefreshLayout();
  IxoSpacesStrip* strip = shell_->hosts()->strip();
  ASSERT_NE(strip, nullptr);
  strip->Rebuild();
  ASSERT_TRUE(strip->expanded());
  ASSERT_GE(strip->pips().size(), 2u);
  const SpacePip first = strip->pips()[0];
  const SpacePip second = strip->pips()[1];
  ASSERT_FALSE(IsRectEmpty(&first.rect));
  ASSERT_FALSE(IsRectEmpty(&second.rect));
  ASSERT_TRUE(MoveTo(ToScreen(Center(first.rect))));
  ASSERT_TRUE(ixo_test::PumpMessagesUntil([&] { return strip->shownId() == first.id; }, 3000));

  ASSERT_TRUE(MoveTo(ToScreen(Center(second.rect))));
  ASSERT_TRUE(ixo_test::PumpMessagesUntil(
      [&] {
        const HoverTarget& hover = shell_->hosts()->hover();
        return hover.kind == kHoverPip && hover.index == 1;
      },
      3000));
  EXPECT_EQ(strip->shownId(), "") << "the first pip's card went with it";
  EXPECT_EQ(strip->pendingId(), second.id);
  EXPECT_TRUE(ixo_test::PumpMessagesUntil([&] { return strip->shownId() == second.id; }, 3000));

  ASSERT_TRUE(MoveTo(ToScreen(Center(shell_->hosts()->ComputeLayout(false).content))));
  EXPECT_TRUE(ixo_test::PumpMessagesUntil(
      [&] { return shell_->hosts()->hover().kind != kHoverPip && strip->shownId().empty(); },
      3000));
}

// The Spaces strip in the floating sidebar, revealed by resting at the left
// edge, with the close button hovered: the picture of this test run.
TEST_F(ShellWindowHostsTest, FloatingSidebarWithStripAndHoveredCloseButton) {
  IxoShellWindowHosts* hosts = shell_->hosts();
  hosts->SetSidebarHidden(true);
  ASSERT_NE(hosts->floating().window(), nullptr);
  EXPECT_FALSE(hosts->floating().revealed());

  ASSERT_TRUE(MoveTo(ToScreen(POINT{3, 300})));
  LoadShellTestCatalog();
  const uint64_t start = GetTickCount64();
  while (!hosts->floating().revealed() && GetTickCount64() - start < 1500) {
    ixo_test::PumpMessagesFor(10);
  }
  ASSERT_TRUE(hosts->floating().revealed());
  const IxoShellLayout layout = hosts->ComputeLayout(false);
  // Away to the close button at once: the panel stays its half second.
  ASSERT_TRUE(MoveTo(ToScreen(Center(layout.close))));
  EXPECT_EQ(hosts->caption().hot(), HTCLOSE);
  EXPECT_TRUE(hosts->floating().revealed());
  RedrawWindow(shell_->window_handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  RedrawWindow(hosts->floating().window(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  RECT area{};
  GetWindowRect(shell_->window_handle(), &area);
  area.left -= 20;
  COLORREF probe = 0;
  const POINT close = ToScreen(Center(layout.close));
  ASSERT_TRUE(ixo_test::SaveScreenAreaPng(
      area, nullptr, ixo_test::ExeDir() + L"\\shell_floating_sidebar.png", &probe,
      POINT{close.x - 12, close.y}));
  EXPECT_EQ(probe, RGB(0xC4, 0x2B, 0x1C));  // the hot close button's red

  // Leaving over the page lets it go.
  ASSERT_TRUE(MoveTo(ToScreen(Center(layout.content))));
  // The panel's own half second runs out.
  EXPECT_TRUE(ixo_test::WaitForState([&] { return !hosts->floating().revealed(); },
                                     "the floating panel to go"));
  EXPECT_FALSE(hosts->floating().revealed());
}

// The floating panel is the layout's to make, park and take away: it exists
// only while the sidebar is hidden, the tabs do not run across the title band
// and the window is not held hidden, and it keeps the window's height.
TEST_F(ShellWindowHostsTest, TheLayoutKeepsTheFloatingPanelOnlyForAHiddenSidebar) {
  IxoShellWindowHosts* hosts = shell_->hosts();
  HWND hwnd = shell_->window_handle();
  hosts->SetSidebarHidden(true);
  const struct {
    const char* name;
    std::function<void()> change;
    bool panel;
  } steps[] = {
      {"hidden sidebar", [] {}, true},
      {"held hidden", [&] { shell_->HideForGate(); shell_->ApplyLayout(); }, false},
      {"revealed", [&] { shell_->Reveal(); }, true},
      {"tabs across the band", [&] { shell_->SetLayoutMode(kIxoShellLayoutComfortable); }, false},
      {"tabs in the sidebar", [&] { shell_->SetLayoutMode(kIxoShellLayoutBalanced); }, true},
      {"resized", [&] {
         SetWindowPos(hwnd, nullptr, 0, 0, 1000, 600, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
       }, true},
      {"docked", [&] { shell_->SetSidebarHidden(false); }, false},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    s.change();
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    HWND panel = hosts->floating().window();
    EXPECT_EQ(panel != nullptr, s.panel);
    if (!panel) continue;
    EXPECT_FALSE(hosts->floating().revealed());
    RECT placed{};
    GetWindowRect(panel, &placed);
    const RECT parked = hosts->floating().PanelRect(false);
    EXPECT_TRUE(SameRect(placed, parked)) << "parked at the window's current height";
  }
}

// A sign-out hides the window behind the gate, from wherever it was asked
// for: a panel the pointer had brought out over a window in the background
// goes with it (an owner's hiding leaves its owned windows on screen), and
// only a parked one comes back when access is granted again.
TEST_F(ShellWindowHostsTest, TheGateTakesAFloatingPanelAwayWithTheWindow) {
  IxoShellWindowHosts* hosts = shell_->hosts();
  HWND hwnd = shell_->window_handle();
  hosts->SetSidebarHidden(true);
  ASSERT_NE(hosts->floating().window(), nullptr);
  // Another window in front, clear of the shell's left edge.
  HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_POPUP | WS_VISIBLE, 1240, 80, 160, 120,
                               nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(other, nullptr);
  // Gone also when a check below stops the test, so that it takes no focus later.
  const std::unique_ptr<std::remove_pointer_t<HWND>, decltype(&DestroyWindow)> closer(
      other, &DestroyWindow);
  SetForegroundWindow(other);
  ASSERT_TRUE(ixo_test::WaitForForeground(other));

  ASSERT_TRUE(MoveTo(ToScreen(POINT{3, 300})));
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] { return hosts->floating().revealed() && !hosts->floating().sliding(); },
      "the floating panel to slide in"));
  HWND panel = hosts->floating().window();
  ASSERT_TRUE(IsWindowVisible(panel));

  shell_->HideForGate();
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_FALSE(IsWindowVisible(hwnd));
  EXPECT_EQ(hosts->floating().window(), nullptr);
  EXPECT_TRUE(ixo_test::WaitForState([&] { return !IsWindow(panel) || !IsWindowVisible(panel); },
                                     "the panel to leave the screen with its window"));

  ASSERT_TRUE(MoveTo(ToScreen(Center(hosts->ComputeLayout(false).content))));
  shell_->Reveal();
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  ASSERT_NE(hosts->floating().window(), nullptr);
  EXPECT_FALSE(hosts->floating().revealed());
  EXPECT_FALSE(IsWindowVisible(hosts->floating().window()));
}

// The pointer on the window's left border shows the floating panel, but not
// while the tabs run across the title band: there is no panel to show then.
TEST_F(ShellWindowHostsTest, TheLeftBorderShowsTheFloatingPanelOnlyWithTabsInTheSidebar) {
  IxoShellWindowHosts* hosts = shell_->hosts();
  HWND hwnd = shell_->window_handle();
  hosts->SetSidebarHidden(true);
  RECT frame{};
  GetWindowRect(hwnd, &frame);
  const POINT border{frame.left + 2, (frame.top + frame.bottom) / 2};
  ASSERT_EQ(SendMessageW(hwnd, WM_NCHITTEST, 0, MAKELPARAM(border.x, border.y)), HTLEFT);
  // What the system sends for the pointer over that border.
  auto pointerOnBorder = [&] {
    SendMessageW(hwnd, WM_NCMOUSEMOVE, HTLEFT, MAKELPARAM(border.x, border.y));
  };
  ASSERT_NE(hosts->floating().window(), nullptr);
  pointerOnBorder();
  EXPECT_TRUE(hosts->floating().revealed());

  shell_->SetLayoutMode(kIxoShellLayoutComfortable);
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  // The tabs across the band are not hidden with the other layouts' sidebar.
  ASSERT_FALSE(shell_->sidebar_hidden());
  ASSERT_EQ(hosts->floating().window(), nullptr);
  pointerOnBorder();
  EXPECT_EQ(hosts->floating().window(), nullptr);
  EXPECT_FALSE(hosts->floating().revealed());

  // Back in a layout with a sidebar, it is hidden as it was, and the border
  // shows the panel again.
  shell_->SetLayoutMode(kIxoShellLayoutBalanced);
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_TRUE(shell_->sidebar_hidden());
  ASSERT_NE(hosts->floating().window(), nullptr);
  pointerOnBorder();
  EXPECT_TRUE(hosts->floating().revealed());
}

TEST_F(ShellWindowHostsTest, SidebarHostAnswers) {
  LoadShellTestCatalog();
  IxoSidebarHost* host = &shell_->hosts()->sidebar_host();
  EXPECT_EQ(host->Shell(), shell_.get());
  EXPECT_EQ(host->SidebarWindow(), shell_->window_handle());
  EXPECT_EQ(host->Scale(0), 0);
  EXPECT_EQ(host->Scale(4), MulDiv(4, host->Dpi(), 96));
  EXPECT_EQ(host->SidebarWidth(), 240);
  EXPECT_EQ(host->SpaceId(), "space-home");
  EXPECT_EQ(host->SpaceTitle(), L"home");
  spaces_.entries.erase(spaces_.entries.begin());
  EXPECT_EQ(host->SpaceTitle(), L"Bookmarks");
  EXPECT_EQ(host->HighlightedElementKind(), 0);
  EXPECT_EQ(host->HighlightedElementIndex(), -1);
  EXPECT_TRUE(host->SplitPaneRects(0, 0).empty());
  EXPECT_FALSE(host->WindowSnapshot(0, nullptr));
  ixo_framework::WindowSnapshot snapshot;
  EXPECT_TRUE(host->WindowSnapshot(first_, &snapshot));
  EXPECT_EQ(snapshot.window_id, first_);
  EXPECT_EQ(host->SpacesStrip(), shell_->hosts()->strip());

  const IxoSidebarRects rects = host->SidebarRects();
  const IxoShellLayout layout = shell_->hosts()->ComputeLayout(true);
  EXPECT_TRUE(SameRect(rects.sidebar, layout.sidebar));
  EXPECT_TRUE(SameRect(rects.stripRow, layout.stripRow));
  EXPECT_TRUE(SameRect(rects.headerButton, layout.searchTabs));
  EXPECT_FALSE(rects.headerButtonIsUpdate);

  // The view's list comes first; the bottom-bar buttons that are laid out
  // would follow, and without preference services the footer shows none.
  EXPECT_TRUE(IsRectEmpty(&layout.bottomBar));
  std::vector<HitRect> list(1);
  list[0].bounds = RECT{10, 200, 200, 230};
  list[0].id = 7;
  list[0].name = L"Row";
  host->SetHitRects(std::move(list));
  const std::vector<HitRect>& hits = shell_->hosts()->hit_rects();
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].id, 7);
  EXPECT_EQ(hits[0].name, L"Row");
  const IxoChromeImage image = host->RenderChrome(RECT{-10, -10, 50, 30});
  EXPECT_EQ(image.width, 50);
  EXPECT_EQ(image.height, 30);
  EXPECT_EQ(image.pixels.size(), 50u * 30u * 4u);
  const IxoChromeImage none = host->RenderChrome(RECT{-50, -50, -10, -10});
  EXPECT_TRUE(none.pixels.empty());
}

// One layout for the sidebar view and the engine window: the rows the view
// reports shape the shell's own layout, and hiding the sidebar through the
// hosts moves the page the view is told about.
TEST_F(ShellWindowHostsTest, SidebarRectsAndPlacedEngineWindowAgree) {
  IxoShellWindowHosts* hosts = shell_->hosts();
  IxoSidebarHost* host = &hosts->sidebar_host();
  HWND hwnd = shell_->window_handle();
  auto placed = [&] {
    RECT r{};
    GetWindowRect(shell_->host().presented_handle(), &r);
    MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&r), 2);
    return r;
  };
  const RECT docked = placed();
  EXPECT_TRUE(SameRect(host->SidebarRects().content, docked));

  IxoShellLayout before;
  shell_->ComputeLayout(&before, true);
  host->SetLayoutRows(2, 1);
  host->SetLayoutDropAreas(true, true);
  IxoShellLayout after;
  shell_->ComputeLayout(&after, true);
  EXPECT_FALSE(SameRect(before.pinnedGrid, after.pinnedGrid));
  const IxoSidebarRects rows = host->SidebarRects();
  EXPECT_TRUE(SameRect(rows.pinnedGrid, after.pinnedGrid));
  EXPECT_TRUE(SameRect(rows.band, after.band));
  EXPECT_TRUE(SameRect(rows.pinnedArea, after.pinnedArea));

  hosts->SetSidebarHidden(true);
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_TRUE(shell_->sidebar_hidden());
  const RECT hidden = placed();
  EXPECT_LT(hidden.left, docked.left);
  // Asked from the window, the window's own layout: the page where it is
  // placed, the hidden sidebar with no column of rows.
  const IxoSidebarRects windows = host->SidebarRects();
  EXPECT_TRUE(SameRect(windows.content, hidden));
  EXPECT_EQ(windows.tabsLimit, windows.tabsTop);
  // While the floating panel paints or routes input, the rows are on it, in
  // its points: the page is given there, where the panel leaves it uncovered.
  HWND panel = hosts->floating().window();
  ASSERT_NE(panel, nullptr);
  RECT beside = hidden;
  MapWindowPoints(hwnd, panel, reinterpret_cast<POINT*>(&beside), 2);
  RECT panelArea{};
  GetClientRect(panel, &panelArea);
  beside.left = std::max(beside.left, panelArea.right);
  {
    IxoShellWindowHosts::FloatingLayoutScope onPanel(hosts);
    const IxoSidebarRects panels = host->SidebarRects();
    EXPECT_TRUE(SameRect(panels.content, beside));
    EXPECT_GT(panels.tabsLimit, panels.tabsTop);
  }
  EXPECT_TRUE(SameRect(host->SidebarRects().content, hidden));

  // Docking again through the window's own call reaches the hosts.
  shell_->SetSidebarHidden(false);
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_FALSE(hosts->sidebar_hidden());
  EXPECT_EQ(hosts->floating().window(), nullptr);
  EXPECT_TRUE(SameRect(placed(), docked));
  EXPECT_TRUE(SameRect(host->SidebarRects().content, docked));
}

struct WidthPreferences final : ShellWidthPreferences {
  int sidecar = 400;
  std::vector<int> sidebarStored;
  std::vector<int> sidecarStored;
  int SidecarWidth() override { return sidecar; }
  void SetSidebarWidth(int width) override { sidebarStored.push_back(width); }
  void SetSidecarWidth(int width) override {
    sidecarStored.push_back(width);
    sidecar = std::clamp(width, 300, 600);
  }
};

RECT PlacedIn(HWND child, HWND parent) {
  RECT r{};
  GetWindowRect(child, &r);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// A real press on the sidebar's edge drags its width: the page keeps its
// place and paints from the snapshot until the release, the width clamps,
// hides below 96 DIP and docks again, and the release stores it.
TEST_F(ShellWindowHostsTest, SidebarEdgeDragWithRealPointer) {
  IxoShellWindowHosts* hosts = shell_->hosts();
  IxoShellWidthDrags& drags = hosts->width_drags();
  HWND hwnd = shell_->window_handle();
  HWND page = shell_->host().presented_handle();
  ASSERT_EQ(shell_->Dpi(), 96);
  const POINT edge{236, 300};
  EXPECT_FALSE(drags.IsOnSidebarResizeEdge(edge));  // nowhere to keep the width
  WidthPreferences preferences;
  hosts->SetWidthPreferences(&preferences);
  ASSERT_TRUE(drags.IsOnSidebarResizeEdge(edge));
  EXPECT_TRUE(drags.IsOnSidebarResizeEdge(POINT{232, 300}));
  EXPECT_TRUE(drags.IsOnSidebarResizeEdge(POINT{240, 300}));
  EXPECT_FALSE(drags.IsOnSidebarResizeEdge(POINT{231, 300}));
  EXPECT_FALSE(drags.IsOnSidebarResizeEdge(POINT{241, 300}));
  EXPECT_FALSE(drags.IsOnSidebarResizeEdge(POINT{236, 5}));
  const RECT before = PlacedIn(page, hwnd);

  ASSERT_TRUE(MoveTo(ToScreen(edge)));
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousedown 1"));
  ASSERT_TRUE(drags.sidebar_resizing());
  EXPECT_EQ(GetCapture(), hwnd);
  EXPECT_TRUE(drags.has_snapshot());
  EXPECT_FALSE(IsWindowVisible(page));
  // The grab keeps the 4 pixels between the edge and the press.
  const struct { int x; bool hidden; int width; } steps[] = {
      {96, false, 193}, {596, false, 500}, {91, true, 240}, {296, false, 300},
  };
  for (const auto& step : steps) {
    ASSERT_TRUE(MoveTo(ToScreen(POINT{step.x, 300})));
    EXPECT_EQ(shell_->sidebar_hidden(), step.hidden) << step.x;
    EXPECT_EQ(shell_->sidebar_width(), step.width) << step.x;
    EXPECT_TRUE(SameRect(PlacedIn(page, hwnd), before)) << step.x;
    if (step.width == 500) {
      // The picture of a drag: the wide sidebar and the page stretched from the snapshot.
      ASSERT_TRUE(ixo_test::WaitForPainted(hwnd));
      RECT area{};
      GetWindowRect(hwnd, &area);
      ASSERT_TRUE(ixo_test::SaveScreenAreaPng(
          area, nullptr, ixo_test::ExeDir() + L"\\shell_sidebar_drag.png", nullptr, POINT{}));
      // In the window's back buffer the stretched page is opaque: a backdrop
      // behind the window does not show through it.
      RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
      const IxoShellBackBuffer& back = shell_->back_buffer();
      ASSERT_NE(back.bits(), nullptr);
      const RECT content = hosts->sidebar_host().SidebarRects().content;
      ASSERT_FALSE(IsRectEmpty(&content));
      int seeThrough = 0;
      for (int y = std::max(0, static_cast<int>(content.top));
           y < std::min(back.height(), static_cast<int>(content.bottom)); ++y) {
        for (int x = std::max(0, static_cast<int>(content.left));
             x < std::min(back.width(), static_cast<int>(content.right)); ++x) {
          if ((back.bits()[static_cast<size_t>(y) * back.width() + x] >> 24) != 255) ++seeThrough;
        }
      }
      EXPECT_EQ(seeThrough, 0) << "pixels of the page picture let the backdrop through";
    }
  }
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mouseup 1"));
  EXPECT_FALSE(drags.sidebar_resizing());
  EXPECT_FALSE(drags.has_snapshot());
  EXPECT_NE(GetCapture(), hwnd);
  EXPECT_EQ(preferences.sidebarStored, std::vector<int>{300});
  EXPECT_TRUE(IsWindowVisible(page));
  const RECT after = PlacedIn(page, hwnd);
  EXPECT_EQ(after.left - before.left, 60);
  EXPECT_TRUE(SameRect(after, hosts->sidebar_host().SidebarRects().content));
}

// A Space shown while the sidebar's width is dragged is the page the release
// leaves up: the one presented when the drag began stays hidden.
TEST_F(ShellWindowHostsTest, TheReleaseOfASidebarDragShowsTheSpacePresentedMeanwhile) {
  IxoShellWindowHosts* hosts = shell_->hosts();
  IxoShellWidthDrags& drags = hosts->width_drags();
  WidthPreferences preferences;
  hosts->SetWidthPreferences(&preferences);
  const WindowId second = OpenEngineWindow();
  ASSERT_GT(second, 0);
  HWND other = engine_->FindWindow(second)->top;
  shell_->AttachSpaceBrowserInBackground("space-work", second, other);
  HWND page = shell_->host().presented_handle();
  ASSERT_TRUE(IsWindowVisible(page));
  ASSERT_FALSE(IsWindowVisible(other));

  ASSERT_TRUE(MoveTo(ToScreen(POINT{236, 300})));
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousedown 1"));
  ASSERT_TRUE(ixo_test::PumpMessagesUntil([&] { return drags.has_snapshot(); }, 3000));
  ASSERT_TRUE(MoveTo(ToScreen(POINT{296, 300})));
  ASSERT_TRUE(ixo_test::PumpMessagesUntil([&] { return shell_->sidebar_width() == 300; }, 3000));
  shell_->PresentSpace("space-work");
  ASSERT_EQ(shell_->host().presented_handle(), other);
  ASSERT_TRUE(ixo_test::RunXdotool(L"mouseup 1"));
  ASSERT_TRUE(ixo_test::PumpMessagesUntil([&] { return !drags.sidebar_resizing(); }, 3000));
  EXPECT_TRUE(IsWindowVisible(other));
  EXPECT_FALSE(IsWindowVisible(page));
}

// The sidebar drag's picture of the window: its chrome painted as an image,
// without the caption buttons, and the page as the screen shows it.
TEST_F(ShellWindowHostsTest, TheDragSnapshotIsTheChromeWithoutCaptionButtonsAndThePage) {
  HWND hwnd = shell_->window_handle();
  RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  const IxoShellLayout layout = shell_->hosts()->ComputeLayout(true);
  ASSERT_FALSE(IsRectEmpty(&layout.content));
  ASSERT_FALSE(IsRectEmpty(&layout.close));
  HDC screen = GetDC(nullptr);
  const auto shown = [&](POINT p) {
    ClientToScreen(hwnd, &p);
    return GetPixel(screen, p.x, p.y);
  };
  HBITMAP snapshot = shell_->TakeResizeSnapshot();
  ASSERT_NE(snapshot, nullptr);
  RECT client{};
  GetClientRect(hwnd, &client);
  BITMAP info{};
  GetObjectW(snapshot, sizeof(info), &info);
  EXPECT_EQ(info.bmWidth, client.right);
  EXPECT_EQ(info.bmHeight, client.bottom);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, snapshot);
  const auto pictured = [&](POINT p) { return GetPixel(dc, p.x, p.y); };

  const RECT& c = layout.content;
  for (const POINT p : {Center(c), POINT{c.left + 12, c.top + 30}, POINT{c.right - 20, c.bottom - 20}}) {
    EXPECT_EQ(pictured(p), shown(p)) << "page at " << p.x << "," << p.y;
  }
  const RECT sidebar = shell_->hosts()->sidebar_host().SidebarRects().sidebar;
  ASSERT_GT(sidebar.right, sidebar.left);
  const POINT in_sidebar{(sidebar.left + sidebar.right) / 2, sidebar.bottom - 40};
  EXPECT_EQ(pictured(in_sidebar), shown(in_sidebar)) << "the chrome as painted";
  // The close glyph shows on screen; the picture has the row's own colour.
  const auto ink = [](COLORREF a, COLORREF b) {
    return std::abs(GetRValue(a) - GetRValue(b)) > 24 || std::abs(GetGValue(a) - GetGValue(b)) > 24 ||
           std::abs(GetBValue(a) - GetBValue(b)) > 24;
  };
  bool screen_ink = false, picture_ink = false;
  for (int y = layout.close.top + 1; y < layout.close.bottom - 1; ++y) {
    const POINT row{layout.close.left + 1, y};
    for (int x = layout.close.left + 1; x < layout.close.right - 1; ++x) {
      screen_ink = screen_ink || ink(shown(POINT{x, y}), shown(row));
      picture_ink = picture_ink || ink(pictured(POINT{x, y}), pictured(row));
    }
  }
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(snapshot);
  ReleaseDC(nullptr, screen);
  ASSERT_TRUE(screen_ink) << "the window shows no close button";
  EXPECT_FALSE(picture_ink) << "the caption buttons are in the picture";

  ShowWindow(hwnd, SW_MINIMIZE);
  EXPECT_EQ(shell_->TakeResizeSnapshot(), nullptr);
  ShowWindow(hwnd, SW_RESTORE);
}

// The sidecar's edge in the performance layout: the cover stands over page
// and sidecar while the pointer moves, the width follows it and is stored on
// release, and the cover goes 250 ms later.
TEST_F(ShellWindowHostsTest, SidecarEdgeDragWithRealPointer) {
  IxoShellWindowHosts* hosts = shell_->hosts();
  IxoShellWidthDrags& drags = hosts->width_drags();
  HWND hwnd = shell_->window_handle();
  HWND page = shell_->host().presented_handle();
  WidthPreferences preferences;
  hosts->SetWidthPreferences(&preferences);
  IxoShellLayout layout;
  shell_->ComputeLayout(&layout, false);
  EXPECT_TRUE(IsRectEmpty(&layout.sidecar));
  shell_->SetSidecar(true, 0);
  shell_->ComputeLayout(&layout, false);
  ASSERT_FALSE(IsRectEmpty(&layout.sidecar));
  const POINT gap{(layout.content.right + layout.sidecar.left) / 2, Center(layout.sidecar).y};
  EXPECT_FALSE(drags.IsOnSidecarResizeEdge(gap));  // no gap outside the performance layout
  shell_->SetLayoutMode(kIxoShellLayoutPerformance);
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  shell_->ComputeLayout(&layout, false);
  ASSERT_FALSE(IsRectEmpty(&layout.sidecar));
  ASSERT_LT(layout.content.right, layout.sidecar.left);
  EXPECT_EQ(layout.sidecar.right - layout.sidecar.left, 400);
  const POINT edge{layout.content.right, Center(layout.sidecar).y};
  ASSERT_TRUE(drags.IsOnSidecarResizeEdge(edge));
  EXPECT_FALSE(drags.IsOnSidecarResizeEdge(POINT{layout.sidecar.left, edge.y}));
  const RECT before = PlacedIn(page, hwnd);

  ASSERT_TRUE(MoveTo(ToScreen(edge)));
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousedown 1"));
  ASSERT_TRUE(drags.sidecar_resizing());
  ASSERT_NE(drags.cover_window(), nullptr);
  EXPECT_TRUE(IsWindowVisible(drags.cover_window()));
  ASSERT_TRUE(MoveTo(ToScreen(POINT{edge.x - 50, edge.y})));
  EXPECT_EQ(drags.sidecar_width(), 450);
  shell_->ComputeLayout(&layout, false);
  EXPECT_EQ(layout.sidecar.right - layout.sidecar.left, 450);
  EXPECT_TRUE(SameRect(PlacedIn(page, hwnd), before));  // the cover stands in
  RECT cover = PlacedIn(drags.cover_window(), hwnd);
  EXPECT_EQ(cover.left, layout.content.left);
  EXPECT_EQ(cover.right, layout.sidecar.right);
  // The cover never takes the pointer.
  const POINT over = ToScreen(Center(layout.content));
  EXPECT_EQ(SendMessageW(drags.cover_window(), WM_NCHITTEST, 0, MAKELPARAM(over.x, over.y)),
            HTTRANSPARENT);

  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mouseup 1"));
  EXPECT_FALSE(drags.sidecar_resizing());
  EXPECT_EQ(preferences.sidecarStored, std::vector<int>{450});
  EXPECT_EQ(drags.sidecar_width(), 0);  // the stored width from now on
  shell_->ComputeLayout(&layout, false);
  EXPECT_EQ(layout.sidecar.right - layout.sidecar.left, 450);
  EXPECT_TRUE(SameRect(PlacedIn(page, hwnd), layout.content));
  EXPECT_NE(drags.cover_window(), nullptr);
  // The cover's own timer takes it away.
  EXPECT_TRUE(ixo_test::WaitForState([&] { return drags.cover_window() == nullptr; },
                                     "the resize cover to go"));
}

// The engine window moving up the z-order restacks the window's layers, and
// the sidecar's resize cover comes back above them all.
TEST_F(ShellWindowHostsTest, TheResizeCoverStaysAboveTheRestackedLayers) {
  IxoShellWindowHosts* hosts = shell_->hosts();
  IxoShellWidthDrags& drags = hosts->width_drags();
  HWND page = shell_->host().presented_handle();
  WidthPreferences preferences;
  hosts->SetWidthPreferences(&preferences);
  shell_->SetSidecar(true, 0);
  shell_->SetLayoutMode(kIxoShellLayoutPerformance);
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  IxoShellLayout layout;
  shell_->ComputeLayout(&layout, false);
  ASSERT_FALSE(IsRectEmpty(&layout.sidecar));
  const POINT edge{layout.content.right, Center(layout.sidecar).y};
  ASSERT_TRUE(MoveTo(ToScreen(edge)));
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousedown 1"));
  const auto until = [](const std::function<bool()>& done) {
    const uint64_t end = GetTickCount64() + 5000;
    while (!done() && GetTickCount64() < end) ixo_test::PumpMessagesFor(20);
    return done();
  };
  ASSERT_TRUE(until([&] { return drags.cover_window() != nullptr; }));
  HWND cover = drags.cover_window();
  // Only the caption buttons, a window of their own, stay above the cover.
  const auto coverOnTop = [&] {
    for (HWND w = GetWindow(cover, GW_HWNDPREV); w; w = GetWindow(w, GW_HWNDPREV)) {
      wchar_t name[64] = {};
      GetClassNameW(w, name, 64);
      if (IsWindowVisible(w) && wcscmp(name, L"IxoCaptionIsland") != 0) return false;
    }
    return true;
  };
  ASSERT_TRUE(until(coverOnTop)) << "the cover is shown over the page";
  // The page lifted to the top, as the engine does when it shows it again.
  SetWindowPos(page, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  ASSERT_FALSE(coverOnTop());
  EXPECT_TRUE(until(coverOnTop))
      << "the cover goes back above the page and the layers restacked over it";
  ASSERT_TRUE(ixo_test::RunXdotool(L"mouseup 1"));
  EXPECT_TRUE(until([&] { return !drags.sidecar_resizing(); }));
}

struct TabPreferences final : ShellTabPreferences {
  bool atTop = false;
  bool group = true;
  bool NewTabsAtTop() override { return atTop; }
  bool GroupTabsOpenedFromLinks() override { return group; }
};

std::vector<ixo_framework::TabId> TabOrder(const ixo_framework::WindowSnapshot& s) {
  std::vector<ixo_framework::TabId> ids;
  for (const auto& t : s.tabs) ids.push_back(t.tab_id);
  return ids;
}

// The engine's tab request reaches the window through the coordinator's
// call: a tab opened from a link joins a group with its opener only while
// the preference asks for it, and an arriving tab goes to the top or the
// bottom of the list as the preference says.
TEST_F(ShellWindowHostsTest, TabRequestsGroupAndPlaceTabs) {
  IxoShellWindowHosts* hosts = shell_->hosts();
  ixo_framework::WindowSnapshot s;
  ASSERT_TRUE(GetEngineWindowSnapshot(engine_.get(), first_, &s));
  ASSERT_FALSE(s.tabs.empty());
  const ixo_framework::TabId opener = s.tabs.front().tab_id;
  ixo_framework::TabId linked = 0, later = 0;
  engine_->OpenTab(&linked, first_, "https://example.com/a");
  engine_->OpenTab(&later, first_, "https://example.com/b");
  ASSERT_GT(linked, 0);
  ASSERT_GT(later, 0);

  // Without tab preferences nothing is grouped.
  shell_->OnTabRequest(first_, linked, opener, "Reading");
  ASSERT_TRUE(GetEngineWindowSnapshot(engine_.get(), first_, &s));
  EXPECT_TRUE(s.groups.empty());
  TabPreferences preferences;
  preferences.group = false;
  hosts->SetTabPreferences(&preferences);
  shell_->OnTabRequest(first_, linked, opener, "Reading");
  ASSERT_TRUE(GetEngineWindowSnapshot(engine_.get(), first_, &s));
  EXPECT_TRUE(s.groups.empty());

  preferences.group = true;
  shell_->OnTabRequest(first_, linked, opener, "Reading");
  ASSERT_TRUE(GetEngineWindowSnapshot(engine_.get(), first_, &s));
  ASSERT_EQ(s.groups.size(), 1u);
  EXPECT_EQ(s.groups[0].title, "Reading");
  for (const auto& t : s.tabs) {
    EXPECT_EQ(t.group_token == s.groups[0].group_token, t.tab_id != later) << t.tab_id;
  }

  // Bottom placement of the last tab keeps the order; a new one goes first
  // with tabs at the top and after the last normal tab without.
  const std::vector<ixo_framework::TabId> before = TabOrder(s);
  hosts->PlaceArrivingTab(first_, later);
  ASSERT_TRUE(GetEngineWindowSnapshot(engine_.get(), first_, &s));
  EXPECT_EQ(TabOrder(s), before);
  ixo_framework::TabId plain = 0;
  engine_->OpenTab(&plain, first_, "https://example.com/c");
  ASSERT_GT(plain, 0);
  preferences.atTop = true;
  hosts->PlaceArrivingTab(first_, plain);
  ASSERT_TRUE(GetEngineWindowSnapshot(engine_.get(), first_, &s));
  std::vector<ixo_framework::TabId> order = TabOrder(s);
  EXPECT_EQ(order.front(), plain);
  preferences.atTop = false;
  hosts->PlaceArrivingTab(first_, plain);
  ASSERT_TRUE(GetEngineWindowSnapshot(engine_.get(), first_, &s));
  order = TabOrder(s);
  EXPECT_GT(std::find(order.begin(), order.end(), plain) - order.begin(),
            std::find(order.begin(), order.end(), later) - order.begin());
}

// What the pane chrome asks of the window: the panes of the active tab's
// split in pane order, the sidebar's tab and URL, and the parked focus.
TEST_F(ShellWindowHostsTest, ShellAccessAnswers) {
  IxoShellWindowHosts* hosts = shell_->hosts();
  IxoShellAccess* access = &hosts->access();
  EXPECT_EQ(access->Hwnd(), shell_->window_handle());
  EXPECT_EQ(access->Shell(), shell_.get());
  EXPECT_FALSE(access->IsIncognito());
  EXPECT_FALSE(access->IsAgentWindow());
  EXPECT_FALSE(access->IsContentFullscreen());
  EXPECT_FALSE(access->IsBusy());
  EXPECT_EQ(access->PresentedWindow(), shell_->host().presented_handle());
  EXPECT_EQ(access->SidebarActiveTabId(), 0);
  EXPECT_TRUE(access->SidebarUrl()->empty());
  EXPECT_TRUE(access->SplitPanes().empty());

  auto view = std::make_unique<TestSidebarView>();
  TestSidebarView* rows = view.get();
  rows->activeTab = 7;
  rows->currentUrl = "https://example.com/left";
  hosts->SetSidebarView(std::move(view));
  EXPECT_EQ(access->SidebarActiveTabId(), 7);
  EXPECT_EQ(*access->SidebarUrl(), "https://example.com/left");

  ixo_framework::WindowSnapshot s;
  s.window_id = first_;
  ixo_framework::WindowSnapshotTab left, right, alone;
  left.tab_id = 7;
  left.url = "https://example.com/left";
  left.split_id = "split-1";
  left.active = true;
  right.tab_id = 9;
  right.url = "https://example.com/right";
  right.split_id = "split-1";
  alone.tab_id = 11;
  s.tabs = {right, left, alone};
  ixo_framework::WindowSnapshotSplit split;
  split.split_id = "split-1";
  split.primary_tab = 7;
  split.secondary_tab = 9;
  s.splits = {split};
  cache_.Update(s);
  const std::vector<SplitPaneInfo> panes = access->SplitPanes();
  ASSERT_EQ(panes.size(), 2u);
  EXPECT_EQ(panes[0].tabId, 7);
  EXPECT_EQ(panes[0].url, "https://example.com/left");
  EXPECT_EQ(panes[1].tabId, 9);
  EXPECT_EQ(panes[1].url, "https://example.com/right");
  // The engine gave no pane rectangles: the sidebar gets none either.
  EXPECT_TRUE(IsRectEmpty(&panes[0].rect));
  EXPECT_TRUE(hosts->sidebar_host().SplitPaneRects(0, 0).empty());
  rows->activeTab = 11;
  EXPECT_TRUE(access->SplitPanes().empty());

  SetFocus(shell_->window_handle());
  EXPECT_FALSE(access->HoldsParkedFocus());
  hosts->access().set_parked_focus(true);
  EXPECT_EQ(access->HoldsParkedFocus(), GetFocus() == shell_->window_handle());
  hosts->access().set_parked_focus(false);
  EXPECT_FALSE(access->HoldsParkedFocus());
  EXPECT_EQ(access->SidebarExtensionState(7), 0);
  EXPECT_EQ(access->Restack(), 1);
}

// The omnibox session's view of the window: a watched tab goes to the
// sidebar once another tab is active or is dropped after three seconds, and
// the floating address bar anchors only to a docked performance sidebar.
TEST_F(ShellWindowHostsTest, OmniboxHostAnswers) {
  IxoShellWindowHosts* hosts = shell_->hosts();
  IxoShellOmniboxHost& omnibox = hosts->omnibox_host();
  HWND hwnd = shell_->window_handle();
  EXPECT_EQ(omnibox.Hwnd(), hwnd);
  EXPECT_FALSE(omnibox.IsClosing());
  EXPECT_EQ(omnibox.ActiveBrowserId(), first_);
  int64_t focused = 0;
  omnibox.FocusedWindowId(&focused);
  EXPECT_EQ(focused, first_);
  EXPECT_EQ(omnibox.LayoutMode(), kIxoShellLayoutBalanced);

  auto view = std::make_unique<TestSidebarView>();
  TestSidebarView* rows = view.get();
  rows->activeTab = 5;
  hosts->SetSidebarView(std::move(view));
  omnibox.WatchPendingTab(0);
  omnibox.WatchPendingTab(-3);
  EXPECT_EQ(omnibox.pending_tab(), 0);
  omnibox.WatchPendingTab(5);
  EXPECT_EQ(omnibox.pending_tab(), 5);
  const uint64_t now = GetTickCount64();
  omnibox.PendingTabTick(now);
  EXPECT_EQ(omnibox.pending_tab(), 5);  // still the active tab: keeps waiting
  rows->activeTab = 8;
  omnibox.PendingTabTick(now);
  EXPECT_EQ(omnibox.pending_tab(), 0);
  ASSERT_EQ(rows->movedPanes.size(), 1u);
  EXPECT_EQ(rows->movedPanes[0].window, first_);
  EXPECT_EQ(rows->movedPanes[0].tab, 5);
  EXPECT_EQ(rows->movedPanes[0].other, 8);
  rows->activeTab = 8;
  omnibox.WatchPendingTab(8);
  omnibox.PendingTabTick(GetTickCount64() + 3001);
  EXPECT_EQ(omnibox.pending_tab(), 0);
  EXPECT_EQ(rows->movedPanes.size(), 1u);

  RECT field{}, client{};
  EXPECT_FALSE(omnibox.FloatingFieldAnchor(&field, &client));  // balanced
  shell_->SetLayoutMode(kIxoShellLayoutPerformance);
  IxoShellLayout layout;
  shell_->ComputeLayout(&layout, false);
  ASSERT_TRUE(omnibox.FloatingFieldAnchor(&field, &client));
  RECT expected = layout.urlField;
  MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&expected), 2);
  EXPECT_TRUE(SameRect(field, expected));
  OmniboxFieldGeometry geometry;
  omnibox.FieldGeometry(&geometry);
  EXPECT_TRUE(SameRect(geometry.field, layout.urlField));
  EXPECT_TRUE(IsRectEmpty(&geometry.chip));
  RECT content{};
  ASSERT_TRUE(omnibox.ContentScreenRect(&content));
  expected = layout.content;
  MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&expected), 2);
  EXPECT_TRUE(SameRect(content, expected));
  // A page shown fullscreen inside the window has no field to anchor to.
  shell_->host().SetContentFullscreen(first_, 1);
  EXPECT_FALSE(omnibox.FloatingFieldAnchor(&field, &client));
  shell_->host().SetContentFullscreen(first_, 0);
  EXPECT_TRUE(omnibox.FloatingFieldAnchor(&field, &client));
  hosts->SetSidebarHidden(true);
  EXPECT_FALSE(omnibox.FloatingFieldAnchor(&field, &client));
  EXPECT_FALSE(omnibox.FloatingFieldAnchor(nullptr, &client));
}

// A finished Space slide leaves the incoming page in the content place and
// the outgoing one hidden; a second finish finds nothing to move.
TEST_F(ShellWindowHostsTest, FinishingASpaceSlideSettlesBothWindows) {
  HWND hwnd = shell_->window_handle();
  const WindowId second = OpenEngineWindow();
  ASSERT_GT(second, 0);
  HWND other = engine_->FindWindow(second)->top;
  shell_->AttachSpaceBrowserInBackground("space-work", second, other);
  HWND page = shell_->host().presented_handle();
  ShowWindow(other, SW_SHOWNA);
  SetWindowPos(page, nullptr, 5, 5, 100, 80, SWP_NOZORDER | SWP_NOACTIVATE);
  shell_->SetSlideWindows(page, other);
  shell_->FinishSpaceSlide();
  EXPECT_FALSE(IsWindowVisible(other));
  EXPECT_TRUE(IsWindowVisible(page));
  EXPECT_TRUE(SameRect(PlacedIn(page, hwnd), shell_->content_rect()));
  // The outgoing window is never hidden when it is the one presented.
  shell_->SetSlideWindows(nullptr, page);
  shell_->FinishSpaceSlide();
  EXPECT_TRUE(IsWindowVisible(page));
}

// Escape drops a running sidebar drag, then lets the floating sidebar go.
// Presses and drags in the revealed panel reach the rows at the panel's own
// points, and the drag holds the mouse until its release; a middle press
// does not reach them.
TEST_F(ShellWindowHostsTest, FloatingSidebarPressesAndDragsReachTheRows) {
  IxoShellWindowHosts* hosts = shell_->hosts();
  auto view = std::make_unique<TestSidebarView>();
  TestSidebarView* rows = view.get();
  rows->takePresses = true;
  hosts->SetSidebarView(std::move(view));
  hosts->SetSidebarHidden(true);
  HWND panel = hosts->floating().window();
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(MoveTo(ToScreen(POINT{3, 300})));
  const uint64_t start = GetTickCount64();
  while (!hosts->floating().revealed() && GetTickCount64() - start < 1500) {
    ixo_test::PumpMessagesFor(10);
  }
  ASSERT_TRUE(hosts->floating().revealed());
  ASSERT_TRUE(ixo_test::WaitForState([&] { return !hosts->floating().sliding(); },
                                     "the floating panel's slide-in to end"));
  RECT area{};
  GetClientRect(panel, &area);
  const POINT at{area.right / 2, 220};
  POINT screen = at;
  ClientToScreen(panel, &screen);
  ASSERT_TRUE(MoveTo(screen));

  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousedown 1"));
  ASSERT_EQ(rows->presses.size(), 1u);
  EXPECT_EQ(rows->presses[0].x, at.x);
  EXPECT_EQ(rows->presses[0].y, at.y);
  EXPECT_EQ(GetCapture(), panel) << "the press may become a drag";

  ASSERT_TRUE(MoveTo(POINT{screen.x, screen.y + 40}));
  ASSERT_FALSE(rows->drags.empty());
  EXPECT_EQ(rows->drags.back().x, at.x);
  EXPECT_EQ(rows->drags.back().y, at.y + 40);
  EXPECT_TRUE(hosts->floating().revealed()) << "a drag holds the panel";

  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mouseup 1"));
  EXPECT_EQ(rows->drops, 1);
  EXPECT_NE(GetCapture(), panel);

  // A middle press in the panel is not one of the rows' presses; the left
  // press after it shows it was handled.
  ASSERT_TRUE(ixo_test::RunXdotool(L"click 2 mousedown 1"));
  const uint64_t pressed = GetTickCount64();
  while (rows->presses.size() < 2 && GetTickCount64() - pressed < 5000) {
    ixo_test::PumpMessagesFor(10);
  }
  ASSERT_EQ(rows->presses.size(), 2u);
  EXPECT_TRUE(rows->middlePresses.empty());
  ASSERT_TRUE(ixo_test::RunXdotool(L"mouseup 1"));
  const uint64_t released = GetTickCount64();
  while (rows->drops < 2 && GetTickCount64() - released < 5000) ixo_test::PumpMessagesFor(10);
  ASSERT_EQ(rows->drops, 2);

  RedrawWindow(panel, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  RECT shot{};
  GetWindowRect(shell_->window_handle(), &shot);
  ASSERT_TRUE(ixo_test::SaveScreenAreaPng(
      shot, nullptr, ixo_test::ExeDir() + L"\\shell_floating_sidebar_press.png", nullptr, POINT{}));
  // Moves with no press armed are only hover again.
  const size_t drags = rows->drags.size();
  ASSERT_TRUE(MoveTo(screen));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(rows->drags.size(), drags);
}

TEST_F(ShellWindowHostsTest, EscapeCancelsTheDragThenTheFloatingSidebar) {
  IxoShellWindowHosts* hosts = shell_->hosts();
  EXPECT_FALSE(hosts->CancelSidebarDrag());
  auto view = std::make_unique<TestSidebarView>();
  TestSidebarView* rows = view.get();
  hosts->SetSidebarView(std::move(view));
  EXPECT_FALSE(hosts->CancelSidebarDrag());
  rows->dragActive = true;
  EXPECT_TRUE(hosts->CancelSidebarDrag());
  EXPECT_FALSE(rows->dragActive);
  EXPECT_FALSE(hosts->DismissFloatingSidebar());
  hosts->SetSidebarHidden(true);
  hosts->floating().SetRevealed(true, false);
  ASSERT_TRUE(hosts->floating().revealed());
  EXPECT_TRUE(hosts->DismissFloatingSidebar());
}

struct PreviewStore final : IxoShellSitePreviewStore {
  std::vector<std::string> served{"https://news.example/"};
  std::vector<std::pair<int64_t, std::vector<SitePreviewSite>>> watched;
  std::vector<int64_t> unwatched;
  std::vector<SitePreviewSite> left;
  bool ServesUrl(const std::string& url, int64_t) override {
    return std::find(served.begin(), served.end(), url) != served.end();
  }
  void Watch(int64_t browser, const std::vector<SitePreviewSite>& sites) override {
    watched.push_back({browser, sites});
  }
  void Unwatch(int64_t browser) override { unwatched.push_back(browser); }
  void NotePageLeft(const std::string& url, const std::string& profile) override {
    left.push_back({profile, url});
  }
  int State(const std::string& url, const std::string&) override { return ServesUrl(url, 0) ? 2 : 0; }
  bool Enabled() override { return true; }
  void Request(const SitePreviewRequest& request, int64_t browser) override {
    requested.push_back({browser, request.url});
  }
  void WindowActivated(int64_t browser) override { activated.push_back(browser); }
  std::vector<std::pair<int64_t, std::string>> requested;
  std::vector<int64_t> activated;
};

SidebarItemRow ItemRow(const char* id, const char* url, RECT rect, bool folder = false) {
  SidebarItemRow row;
  row.itemId = id;
  row.url = url;
  row.rect = rect;
  row.folder = folder;
  return row;
}

// The store keeps the sidebar's sites of the presented browser fresh, hears
// when the active page is left, and a card is asked only for a served site.
// The window outlives a test's store: it lets go of the store before the
// store goes, or the window's teardown would reach a store that is gone.
struct PreviewStoreLease {
  IxoShellWindowHosts* hosts;
  ~PreviewStoreLease() { hosts->SetSitePreviewStore(nullptr); }
};

TEST_F(ShellWindowHostsTest, SitePreviewWatchAndRequests) {
  IxoShellWindowHosts* hosts = shell_->hosts();
  auto view = std::make_unique<TestSidebarView>();
  TestSidebarView* rows = view.get();
  rows->pinned = {ItemRow("p1", "https://news.example/", RECT{10, 100, 50, 140}),
                  ItemRow("p2", "", RECT{60, 100, 100, 140})};
  rows->bookmarks = {ItemRow("b1", "https://docs.example/", RECT{10, 200, 200, 230}),
                     ItemRow("f1", "https://folder.example/", RECT{10, 240, 200, 270}, true)};
  rows->activeTab = 4;
  rows->currentUrl = "https://news.example/";
  hosts->SetSidebarView(std::move(view));
  PreviewStore store;
  SitePreviewRequest request;
  EXPECT_FALSE(hosts->SitePreviewRequestFor(kSidebarElementPinnedTile, 0, &request));
  hosts->SetSitePreviewStore(&store);
  const PreviewStoreLease lease{hosts};
  EXPECT_EQ(hosts->CurrentSpaceProfile(), "Default");

  hosts->SyncSitePreviewWatch();
  ASSERT_EQ(store.watched.size(), 1u);
  EXPECT_EQ(store.watched[0].first, first_);
  const std::vector<SitePreviewSite> sites{{"Default", "https://news.example/"},
                                           {"Default", "https://docs.example/"}};
  EXPECT_EQ(store.watched[0].second, sites);
  EXPECT_TRUE(store.left.empty());
  rows->activeTab = 6;
  rows->currentUrl = "https://docs.example/";
  hosts->SyncSitePreviewWatch();
  ASSERT_EQ(store.left.size(), 1u);
  EXPECT_EQ(store.left[0], (SitePreviewSite{"Default", "https://news.example/"}));
  EXPECT_TRUE(store.unwatched.empty());

  ASSERT_TRUE(hosts->SitePreviewRequestFor(kSidebarElementPinnedTile, 0, &request));
  EXPECT_EQ(request.profile, "Default");
  EXPECT_EQ(request.url, "https://news.example/");
  EXPECT_TRUE(request.pinned);
  EXPECT_TRUE(request.compact);
  EXPECT_EQ(request.itemId, "p1");
  EXPECT_EQ(request.browserId, first_);
  POINT corner{10, 100};
  ClientToScreen(shell_->window_handle(), &corner);
  EXPECT_EQ(request.anchor.left, corner.x);
  EXPECT_EQ(request.anchor.top, corner.y);
  EXPECT_FALSE(hosts->SitePreviewRequestFor(kSidebarElementPinnedTile, 1, &request));  // no URL
  EXPECT_FALSE(hosts->SitePreviewRequestFor(kSidebarElementPinnedTile, 2, &request));
  EXPECT_FALSE(hosts->SitePreviewRequestFor(kSidebarElementBookmarkRow, 0, &request));  // not served
  store.served.push_back("https://folder.example/");
  EXPECT_FALSE(hosts->SitePreviewRequestFor(kSidebarElementBookmarkRow, 1, &request));  // folder
  EXPECT_FALSE(hosts->SitePreviewRequestFor(kSidebarElementTabRow, 0, &request));
  rows->dragActive = true;
  EXPECT_FALSE(hosts->SitePreviewRequestFor(kSidebarElementPinnedTile, 0, &request));
  int state = -1;
  hosts->sidebar_host().SitePreviewState(&state, "https://news.example/");
  EXPECT_EQ(state, 2);

  // A Space with no profile previews nothing: no card, no watched site, and
  // the store is not asked for a state.
  for (SpaceListEntry& e : spaces_.entries) e.profileId.clear();
  rows->dragActive = false;
  EXPECT_FALSE(hosts->SitePreviewRequestFor(kSidebarElementPinnedTile, 0, &request));
  hosts->SyncSitePreviewWatch();
  ASSERT_FALSE(store.watched.empty());
  EXPECT_EQ(store.watched.back().first, first_);
  EXPECT_TRUE(store.watched.back().second.empty());
  hosts->sidebar_host().SitePreviewState(&state, "https://news.example/");
  EXPECT_EQ(state, 0);
}

// A user's window coming to the front asks the store for its sites again; an
// agent's window brought over it, whose sidebar keeps no site of the user's,
// does not, and so sets off no refresh of the user's previews.
TEST_F(ShellWindowHostsTest, OnlyAUsersWindowComingToTheFrontAsksForItsPreviewsAgain) {
  PreviewStore store;
  auto view = std::make_unique<TestSidebarView>();
  view->pinned = {ItemRow("p1", "https://news.example/", RECT{10, 100, 50, 140})};
  shell_->hosts()->SetSidebarView(std::move(view));
  shell_->hosts()->SetSitePreviewStore(&store);
  const PreviewStoreLease lease{shell_->hosts()};
  shell_->hosts()->SyncSitePreviewWatch();
  ASSERT_FALSE(store.watched.empty());
  ASSERT_EQ(store.watched.back().first, first_) << "the user's window watches its sites";
  const WindowId task = OpenEngineWindow();
  ASSERT_GT(task, 0);
  ShellWindowParams params = Params();
  params.shell_id = task;
  params.first_window = task;
  params.handle = engine_->FindWindow(task)->top;
  params.space_id.clear();
  params.agent = true;
  IxoShellWindow agent(params);
  ASSERT_NE(agent.window_handle(), nullptr);
  agent.hosts()->SetSidebarView(std::make_unique<TestSidebarView>());
  agent.hosts()->SetSitePreviewStore(&store);
  const PreviewStoreLease agentLease{agent.hosts()};
  agent.hosts()->SyncSitePreviewWatch();
  ASSERT_EQ(store.watched.back().first, task) << "the agent's window watches its browser";
  EXPECT_TRUE(store.watched.back().second.empty()) << "with none of the user's sites";

  // The agent's window over the right half of the user's, as a watch shows it.
  RECT frame{};
  GetWindowRect(shell_->window_handle(), &frame);
  const RECT over{(frame.left + frame.right) / 2, frame.top, frame.right, frame.bottom};
  agent.ShowAgentWindow(true, &over, shell_->window_handle());
  ASSERT_TRUE(ixo_test::WaitForForeground(agent.window_handle())) << "the agent's window came not to the front";
  EXPECT_EQ(std::find(store.activated.begin(), store.activated.end(), task), store.activated.end())
      << "the agent's window asked for previews";

  // A real click on the user's window, left of the agent's.
  const POINT left{frame.left + (over.left - frame.left) / 2, (frame.top + frame.bottom) / 2};
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(left.x) + L" " +
                                   std::to_wstring(left.y) + L" click 1"));
  ASSERT_TRUE(ixo_test::WaitForForeground(shell_->window_handle()));
  EXPECT_TRUE(ixo_test::PumpMessagesUntil(
      [&] {
        return std::find(store.activated.begin(), store.activated.end(), first_) !=
               store.activated.end();
      },
      3000))
      << "the user's window did not ask for its previews";
  EXPECT_EQ(std::find(store.activated.begin(), store.activated.end(), task), store.activated.end());
}

// Colours and theme reach each hosted engine window once per change.
TEST_F(ShellWindowHostsTest, ThemeIsPushedOncePerChange) {
  IxoShellWindowHosts* hosts = shell_->hosts();
  const int colours = CountEngineOps(*engine_, "SetWindowColors");
  const int themes = CountEngineOps(*engine_, "SendToExtension");
  EXPECT_GE(colours, 1);
  EXPECT_GE(themes, 1);
  hosts->SyncWindowColors();
  hosts->PushThemeToPages();
  hosts->SyncWindowColors();
  EXPECT_EQ(CountEngineOps(*engine_, "SetWindowColors"), colours);
  EXPECT_EQ(CountEngineOps(*engine_, "SendToExtension"), themes);
  appearance_.choice = 2;  // dark
  // The strip's colour refresh during a switch tells the engine the colours;
  // the pages take the theme with the layout refresh.
  hosts->ApplyTheme();
  EXPECT_EQ(CountEngineOps(*engine_, "SetWindowColors"), colours + 1);
  EXPECT_EQ(CountEngineOps(*engine_, "SendToExtension"), themes);
  shell_->RefreshLayout();
  EXPECT_EQ(CountEngineOps(*engine_, "SetWindowColors"), colours + 1);
  EXPECT_EQ(CountEngineOps(*engine_, "SendToExtension"), themes + 1);
}

TEST_F(ShellWindowHostsTest, PreviewHostsAnswerOnlyForThePresentedBrowser) {
  IxoShellWindowHosts* hosts = shell_->hosts();
  auto owned = std::make_unique<TestSidebarView>();
  TestSidebarView* view = owned.get();
  SidebarItemRow tile;
  tile.itemId = "pin-1";
  tile.url = "https://a.test/";
  tile.rect = RECT{10, 100, 50, 140};
  view->pinned = {tile};
  hosts->SetSidebarView(std::move(owned));

  SitePreviewRequest request;
  request.pinned = true;
  request.itemId = "pin-1";
  request.browserId = first_;
  RECT anchor{};
  ASSERT_TRUE(static_cast<IxoSitePreviewHost*>(&hosts->preview_hosts())->AnchorRect(request, &anchor));
  EXPECT_EQ(anchor.left, ToScreen(POINT{10, 100}).x);
  EXPECT_EQ(anchor.bottom, ToScreen(POINT{50, 140}).y);
  request.browserId = first_ + 1000;  // built for another browser
  EXPECT_FALSE(static_cast<IxoSitePreviewHost*>(&hosts->preview_hosts())->AnchorRect(request, &anchor));
  static_cast<IxoSitePreviewHost*>(&hosts->preview_hosts())->OpenItem(request, "https://b.test/");
  request.itemId = "missing";
  request.browserId = first_;
  EXPECT_FALSE(static_cast<IxoSitePreviewHost*>(&hosts->preview_hosts())->AnchorRect(request, &anchor));

  // The engine answers no favicon here: false, outputs untouched.
  std::vector<uint32_t> pixels = {1};
  int w = -1, h = -1;
  EXPECT_FALSE(hosts->preview_hosts().FaviconPixels("https://a.test/", &pixels, &w, &h));
  EXPECT_EQ(pixels.size(), 1u);
  EXPECT_EQ(w, -1);

  // A text field of the window keeps the folder preview closed.
  SetForegroundWindow(shell_->window_handle());
  ASSERT_TRUE(ixo_test::WaitForForeground(shell_->window_handle()));
  HWND edit = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE, 300, 10, 200, 24,
                              shell_->window_handle(), nullptr, GetModuleHandleW(nullptr), nullptr);
  SetFocus(shell_->window_handle());
  const bool open = hosts->preview_hosts().CanShow();
  SetFocus(edit);
  EXPECT_FALSE(hosts->preview_hosts().CanShow());
  if (GetForegroundWindow() == shell_->window_handle()) {
    EXPECT_TRUE(open);
  }
  DestroyWindow(edit);
}

// The pointer on a bookmark folder row asks for its preview after the rest
// delay; any other row cancels the wait.
TEST_F(ShellWindowHostsTest, AFolderRowUnderThePointerAsksForItsPreview) {
  IxoShellWindowHosts* hosts = shell_->hosts();
  auto owned = std::make_unique<TestSidebarView>();
  TestSidebarView* view = owned.get();
  SidebarItemRow folder;
  folder.itemId = "folder-1";
  folder.title = L"Reading";
  folder.folder = true;
  folder.rect = RECT{10, 300, 200, 336};
  SidebarItemRow page;
  page.itemId = "page-1";
  page.url = "https://a.test/";
  page.rect = RECT{10, 340, 200, 376};
  view->bookmarks = {folder, page};
  hosts->SetSidebarView(std::move(owned));
  HWND hwnd = shell_->window_handle();
  EXPECT_EQ(hosts->folder_preview(), nullptr);
  SendMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(40, 318));
  ASSERT_NE(hosts->folder_preview(), nullptr);
  EXPECT_TRUE(hosts->folder_preview()->pending());
  SendMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(40, 358));
  EXPECT_FALSE(hosts->folder_preview()->pending());
  // Leaving the window drops the hover target, and the preview with it.
  SendMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(40, 318));
  ASSERT_TRUE(hosts->folder_preview()->pending());
  SendMessageW(hwnd, WM_MOUSELEAVE, 0, 0);
  EXPECT_FALSE(hosts->folder_preview()->pending()) << "the preview outlived the hover";
  // No link to the store: the folder has no rows to list.
  std::vector<SidebarRow> rows(1);
  hosts->preview_hosts().FolderChildren(&rows, "folder-1");
  EXPECT_TRUE(rows.empty());
}

// Timers 1304 and 1305 of a sidebar drag reach the view: the step runs until
// the view reports the animation done, the delayed action once; and the
// view's drag overlay is painted over the chrome.
TEST_F(ShellWindowHostsTest, DragTimersAndOverlayReachTheSidebarView) {
  IxoShellWindowHosts* hosts = shell_->hosts();
  auto owned = std::make_unique<TestSidebarView>();
  TestSidebarView* view = owned.get();
  hosts->SetSidebarView(std::move(owned));
  HWND hwnd = shell_->window_handle();
  RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  EXPECT_GT(view->paints, 0);
  EXPECT_GT(view->afterChromePaints, 0);
  view->dragAnimating = true;
  SetTimer(hwnd, 1304, 60000, nullptr);
  SendMessageW(hwnd, WM_TIMER, 1304, 0);
  EXPECT_EQ(view->dragSteps, 1);
  view->dragAnimating = false;
  SendMessageW(hwnd, WM_TIMER, 1304, 0);
  EXPECT_EQ(view->dragSteps, 2);
  EXPECT_FALSE(KillTimer(hwnd, 1304)) << "the finished step stops its timer";
  SetTimer(hwnd, 1305, 60000, nullptr);
  SendMessageW(hwnd, WM_TIMER, 1305, 0);
  EXPECT_EQ(view->delayedActions, 1);
  EXPECT_FALSE(KillTimer(hwnd, 1305));
  // A drag begun in the floating sidebar runs its timers on that window.
  hosts->SetSidebarHidden(true);
  HWND panel = hosts->floating().window();
  ASSERT_NE(panel, nullptr);
  SetTimer(panel, 1304, 60000, nullptr);
  SendMessageW(panel, WM_TIMER, 1304, 0);
  EXPECT_EQ(view->dragSteps, 3);
  EXPECT_FALSE(KillTimer(panel, 1304));
  SendMessageW(panel, WM_TIMER, 1305, 0);
  EXPECT_EQ(view->delayedActions, 2);
}

// A tooltip appears only once the pointer rested the double-click time.
TEST_F(ShellWindowHostsTest, CaptionTooltipAfterTheRestDelay) {
  LoadShellTestCatalog();
  IxoShellWindowHosts* hosts = shell_->hosts();
  const IxoShellLayout layout = hosts->ComputeLayout(false);
  ASSERT_TRUE(MoveTo(ToScreen(Center(layout.close))));
  EXPECT_EQ(hosts->tooltip_text(), L"Close");
  HWND tip = TooltipWindowForTesting();
  EXPECT_FALSE(tip && IsWindowVisible(tip) && TooltipOwnerForTesting() == shell_->window_handle());
  // The window's own rest timer shows it.
  EXPECT_TRUE(ixo_test::WaitForState(
      [&] {
        HWND shown = TooltipWindowForTesting();
        return shown && IsWindowVisible(shown) &&
               TooltipOwnerForTesting() == shell_->window_handle();
      },
      "the close button's tooltip to show"));
  tip = TooltipWindowForTesting();
  ASSERT_NE(tip, nullptr);
  EXPECT_TRUE(IsWindowVisible(tip));
  EXPECT_EQ(TooltipOwnerForTesting(), shell_->window_handle());
  // Over the page the text empties and the tooltip goes (Wine notices the
  // leave on its tracking timer, within the hover time).
  ASSERT_TRUE(MoveTo(ToScreen(Center(layout.content))));
  EXPECT_TRUE(ixo_test::WaitForState(
      [&] {
        HWND shown = TooltipWindowForTesting();
        return hosts->tooltip_text().empty() && (!shown || !IsWindowVisible(shown));
      },
      "the tooltip to go"));
  EXPECT_EQ(hosts->tooltip_text(), L"");
  tip = TooltipWindowForTesting();
  EXPECT_TRUE(!tip || !IsWindowVisible(tip));
}

TEST(MenuDismissGuardTest, SwallowsOnlyTheClosingPress) {
  MenuDismissGuard guard;
  const RECT button{10, 10, 40, 40};
  EXPECT_FALSE(guard.Swallows(POINT{20, 20}, 100));  // not armed
  guard.Arm(button, 1000);
  EXPECT_TRUE(guard.Swallows(POINT{20, 20}, 1050));
  EXPECT_FALSE(guard.Swallows(POINT{20, 20}, 1050));  // the check disarmed it
  guard.Arm(button, 1000);
  EXPECT_FALSE(guard.Swallows(POINT{20, 20}, 1051));
  guard.Arm(button, 1000);
  EXPECT_FALSE(guard.Swallows(POINT{50, 20}, 1010));
}

}  // namespace
}  // namespace ixo_client

namespace ixo_client {
namespace {

// Pumps until `done` holds or `ms` passed; pointer messages come late under load.
template <typename Done>
bool Settle(Done done, int ms) {
  const uint64_t until = GetTickCount64() + ms;
  while (!done() && GetTickCount64() < until) ixo_test::PumpMessagesFor(10);
  return done();
}

// A view with one tab row and the clear-tabs button inside the docked sidebar.
TestSidebarView* ViewWithClearTabsButton(IxoShellWindowHosts* hosts) {
  const IxoShellLayout layout = hosts->ComputeLayout(false);
  auto owned = std::make_unique<TestSidebarView>();
  TestSidebarView* view = owned.get();
  const RECT s = layout.sidebar;
  SidebarTabRow row;
  row.key = SidebarItemKey::Tab(7);
  row.split = 0;
  row.panes = {SidebarPane{7, L"left", L"https://a.test/"}, SidebarPane{8, L"right", L"https://b.test/"}};
  row.rect = RECT{s.left + 8, s.top + 200, s.right - 8, s.top + 232};
  view->tabs = {row};
  view->clearTabs = RECT{s.right - 40, s.top + 160, s.right - 16, s.top + 184};
  hosts->SetSidebarView(std::move(owned));
  return view;
}

// Real pointer moves: the button shows over the sidebar only while the
// coordinator can clear the window's tabs, and hides when the pointer leaves.
TEST_F(ShellWindowHostsTest, ClearTabsButtonFollowsThePointerOverTheSidebar) {
  IxoShellWindowHosts* hosts = shell_->hosts();
  TestSidebarView* view = ViewWithClearTabsButton(hosts);
  const IxoShellLayout layout = hosts->ComputeLayout(false);
  const POINT sidebar{layout.sidebar.left + 30, layout.sidebar.top + 120};
  const POINT page = Center(layout.content);
  ASSERT_TRUE(MoveTo(ToScreen(sidebar)));
  ASSERT_TRUE(Settle([&] { return !commands_.asked.empty(); }, 1000));
  EXPECT_FALSE(view->clearTabsShown);  // nothing to clear
  EXPECT_EQ(commands_.asked.back(), first_);

  commands_.canClear = true;
  ASSERT_TRUE(MoveTo(ToScreen(POINT{sidebar.x + 4, sidebar.y})));
  EXPECT_TRUE(Settle([&] { return view->clearTabsShown; }, 1000));
  EXPECT_TRUE(hosts->clear_tabs_shown());

  // Up onto the top band over the sidebar, where the window moves: the
  // pointer has left the client area but is still over the sidebar.
  POINT band{-1, -1};
  const int bandY = std::max<int>((layout.titleBand.top + layout.titleBand.bottom) / 2, 12);
  for (int x = layout.sidebar.left + 4; x < layout.sidebar.right - 4 && band.x < 0; x += 2) {
    const POINT s = ToScreen(POINT{x, bandY});
    if (SendMessageW(shell_->window_handle(), WM_NCHITTEST, 0, MAKELPARAM(s.x, s.y)) ==
        HTCAPTION) {
      band = POINT{x, bandY};
    }
  }
  ASSERT_GE(band.x, 0) << "no free spot on the top band over the sidebar";
  const size_t askedBefore = commands_.asked.size();
  ASSERT_TRUE(MoveTo(ToScreen(band)));
  EXPECT_TRUE(Settle([&] { return commands_.asked.size() > askedBefore || !view->clearTabsShown; },
                     1000));
  EXPECT_TRUE(view->clearTabsShown) << "the band over the sidebar keeps the button";

  ASSERT_TRUE(MoveTo(ToScreen(page)));
  EXPECT_TRUE(Settle([&] { return !view->clearTabsShown; }, 1000));
  EXPECT_EQ(view->clearTabsChanges, 2);
}

// Two real clicks on the button within its sweep play one sweep and clear
// the window's tabs once, after the sweep.
TEST_F(ShellWindowHostsTest, ClearTabsButtonPlaysOneSweepThenClearsOnce) {
  IxoShellWindowHosts* hosts = shell_->hosts();
  TestSidebarView* view = ViewWithClearTabsButton(hosts);
  commands_.canClear = true;
  const POINT button = ToScreen(Center(view->clearTabs));
  ASSERT_TRUE(MoveTo(button));
  ASSERT_TRUE(Settle([&] { return view->clearTabsShown; }, 1000));
  // The second click once the first has started the sweep.
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"click 1"));
  ASSERT_TRUE(hosts->clear_tabs_playing());
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"click 1"));
  EXPECT_TRUE(hosts->clear_tabs_playing());
  EXPECT_TRUE(commands_.cleared.empty());  // not before the sweep ends
  EXPECT_TRUE(Settle([&] { return !hosts->clear_tabs_playing(); }, 1500));
  ASSERT_EQ(commands_.cleared.size(), 1u);
  EXPECT_EQ(commands_.cleared[0], first_);
  // The sweep runs 0..1 and ends idle (-1).
  ASSERT_GE(view->sweep.size(), 2u);
  EXPECT_EQ(view->sweep.back(), -1.0);
  std::vector<double> running = view->sweep;
  while (!running.empty() && running.back() == -1.0) running.pop_back();
  ASSERT_FALSE(running.empty());
  for (double progress : running) {
    EXPECT_GE(progress, 0.0);
    EXPECT_LT(progress, 1.0);
  }
  EXPECT_TRUE(std::is_sorted(running.begin(), running.end()));
}

// Holding the real Alt key over a split row highlights it and keeps the Alt
// from opening the menu bar; releasing it drops the highlight.
TEST_F(ShellWindowHostsTest, AltHoverRowFollowsTheRealAltKey) {
  IxoShellWindowHosts* hosts = shell_->hosts();
  TestSidebarView* view = ViewWithClearTabsButton(hosts);
  HWND hwnd = shell_->window_handle();
  SetForegroundWindow(hwnd);
  // The window sees the Alt key itself while the sidebar has the keys: the
  // keyboard hook's Shift+F6 from the page gives them to it.
  view->focusWindow = hwnd;
  PostMessageW(hwnd, kMsgFocusCycle, 1, 0);
  ASSERT_TRUE(Settle([&] { return view->keyboardFocus && GetFocus() == hwnd; }, 2000))
      << "the sidebar did not take the keys";
  const POINT row = ToScreen(Center(view->tabs[0].rect));
  ASSERT_TRUE(MoveTo(row));
  EXPECT_EQ(view->altRow, -1);
  // A lost key release must not leave a menu loop running.
  SetTimer(nullptr, 0, 4000, [](HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    EndMenu();
  });
  // Each move once the system has the Alt key's new state.
  const auto alt_down = [] { return (GetAsyncKeyState(VK_MENU) & 0x8000) != 0; };
  ASSERT_TRUE(ixo_test::RunXdotool(L"keydown alt"));
  ASSERT_TRUE(ixo_test::WaitForState(alt_down, "the Alt key to be down"));
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(row.x + 3) + L" " +
                                   std::to_wstring(row.y)));
  EXPECT_TRUE(Settle([&] { return view->altRow == 0; }, 1000));
  EXPECT_GE(commands_.hook.altTapsCancelled, 1);
  ASSERT_TRUE(ixo_test::RunXdotool(L"keyup alt"));
  ASSERT_TRUE(ixo_test::WaitForState([&] { return !alt_down(); }, "the Alt key to be up"));
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(row.x + 6) + L" " +
                                   std::to_wstring(row.y)));
  Settle([&] { return view->altRow == -1; }, 1000);
  EndMenu();
  EXPECT_EQ(view->altRow, -1);
}

// With a page in the focus the window never sees the Alt key itself; the
// keyboard hook's Alt messages highlight the hovered split row and drop it.
TEST_F(ShellWindowHostsTest, AltHoverRowFollowsTheKeyboardHooksAltMessages) {
  IxoShellWindowHosts* hosts = shell_->hosts();
  TestSidebarView* view = ViewWithClearTabsButton(hosts);
  HWND hwnd = shell_->window_handle();
  SetForegroundWindow(hwnd);
  const POINT row = ToScreen(Center(view->tabs[0].rect));
  ASSERT_TRUE(MoveTo(row));
  ASSERT_EQ(view->altRow, -1);
  PostMessageW(hwnd, kMsgAltKey, 1, 0);
  EXPECT_TRUE(Settle([&] { return view->altRow == 0; }, 1000));
  EXPECT_GE(commands_.hook.altTapsCancelled, 1) << "the Alt no longer opens the menu";
  PostMessageW(hwnd, kMsgAltKey, 0, 0);
  EXPECT_TRUE(Settle([&] { return view->altRow == -1; }, 1000));
}

// An agent-driven window plays the sweep but clears nothing.
TEST(ShellWindowAgentClearTabsTest, AgentDrivenWindowPlaysTheSweepOnly) {
  ixo_engine::IxoStandInFramework::Options options;
  options.show_windows = false;
  ixo_engine::IxoStandInFramework engine(options, nullptr);
  ASSERT_TRUE(engine.Start());
  std::string error;
  ASSERT_TRUE(engine.RunControlCommand(R"({"cmd":"openWindow"})", &error)) << error;
  const WindowId window = engine.window_ids().back();
  TestShellCommands commands;
  ShellWindowParams params;
  params.shell_id = window;
  params.first_window = window;
  params.handle = engine.FindWindow(window)->top;
  params.framework = &engine;
  params.space_id = "space.agent.1";
  params.agent = true;
  params.commands = &commands;
  IxoShellWindow shell(params);
  ASSERT_NE(shell.hosts(), nullptr);
  shell.SetAgentDriving(true);
  ASSERT_TRUE(shell.IsAgentDriven());
  TestSidebarView* view = ViewWithClearTabsButton(shell.hosts());
  shell.hosts()->PlayClearTabs();
  EXPECT_TRUE(shell.hosts()->clear_tabs_playing());
  EXPECT_TRUE(ixo_test::WaitForState([&] { return !shell.hosts()->clear_tabs_playing(); },
                                     "the sweep to end"));
  EXPECT_FALSE(shell.hosts()->clear_tabs_playing());
  EXPECT_FALSE(view->sweep.empty());
  EXPECT_TRUE(commands.cleared.empty());
}


struct AreaMenuServices final : IxoSpaceAreaMenuServices {
  std::vector<SpaceListEntry> ListSpaces() override { return {}; }
  std::vector<std::string> ListProfiles() override { return {}; }
  std::string CurrentSpaceId() override { return "space-home"; }
  bool CanDeleteSpace(const std::string&) override { return false; }
  void SetSpaceProfile(const std::string&, const std::string&) override {}
  bool HasPreferences() override { return true; }
  bool BarButtonShown(int) override { return true; }
  void SetBarButtonShown(int, bool) override {}
  void SetLayoutMode(int) override {}
  void NewTab() override {}
};

// What the timer saw of the menu a right click opened.
struct SeenMenu {
  bool seen = false;
  RECT rect{};
  bool panelRevealed = false;
  int ticks = 0;
  IxoShellWindowHosts* hosts = nullptr;
};
SeenMenu g_seen_menu;

void CALLBACK LookForMenu(HWND, UINT, UINT_PTR id, DWORD) {
  HWND menu = FindWindowW(L"#32768", nullptr);
  if (!menu || !IsWindowVisible(menu)) return;
  // A few ticks more, so the picture shows the painted items.
  if (++g_seen_menu.ticks < 8) return;
  KillTimer(nullptr, id);
  g_seen_menu.seen = true;
  GetWindowRect(menu, &g_seen_menu.rect);
  g_seen_menu.panelRevealed = g_seen_menu.hosts->floating().revealed();
  RECT area{};
  GetWindowRect(g_seen_menu.hosts->Hwnd(), &area);
  area.left -= 20;
  UnionRect(&area, &area, &g_seen_menu.rect);
  ixo_test::SaveScreenAreaPng(area, nullptr, ixo_test::ExeDir() + L"\\shell_floating_menu.png");
  EndMenu();
}

// A real right click on the revealed floating sidebar opens the sidebar's
// menu at the pointer (placed through the panel) and keeps the panel up.
TEST_F(ShellWindowHostsTest, FloatingSidebarRightClickOpensTheMenuAtThePointer) {
  IxoShellWindowHosts* hosts = shell_->hosts();
  AreaMenuServices services;
  hosts->SetMenuServices(&services, nullptr);
  hosts->SetSidebarHidden(true);
  hosts->floating().SetRevealed(true, false);
  HWND panel = hosts->floating().window();
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(Settle([&] { return IsWindowVisible(panel) != FALSE; }, 1000));
  RECT bounds{};
  GetWindowRect(panel, &bounds);
  const POINT at{bounds.left + 60, bounds.top + 150};
  ASSERT_TRUE(MoveTo(at));
  g_seen_menu = SeenMenu{};
  g_seen_menu.hosts = hosts;
  const UINT_PTR look = SetTimer(nullptr, 0, 50, LookForMenu);
  // A menu that never shows must not keep the test waiting.
  const UINT_PTR fallback = SetTimer(nullptr, 0, 4000, [](HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    EndMenu();
  });
  ASSERT_TRUE(ixo_test::RunXdotool(L"click 3"));
  Settle([] { return g_seen_menu.seen; }, 3000);
  KillTimer(nullptr, look);
  KillTimer(nullptr, fallback);
  ASSERT_TRUE(g_seen_menu.seen);
  EXPECT_NEAR(g_seen_menu.rect.left, at.x, 2);
  // Below the pointer, or above it where the screen ends.
  EXPECT_TRUE(std::abs(g_seen_menu.rect.top - at.y) <= 2 ||
              std::abs(g_seen_menu.rect.bottom - at.y) <= 2)
      << g_seen_menu.rect.top << ".." << g_seen_menu.rect.bottom << " at " << at.y;
  EXPECT_TRUE(g_seen_menu.panelRevealed);
}

// The floating panel starts below the top bar and, with the page margin on,
// as much lower as the page card is; a maximized window has no margin.
TEST_F(ShellWindowHostsTest, TheFloatingPanelsTopFollowsThePageMargin) {
  IxoPreferences& preferences = RemakeShellWithPreferences();
  HWND hwnd = shell_->window_handle();
  SetWindowPos(hwnd, nullptr, 60, 60, 1000, 640, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  IxoShellWindowHosts* hosts = shell_->hosts();
  hosts->SetSidebarHidden(true);
  ASSERT_NE(hosts->floating().window(), nullptr);
  const int dpi = hosts->sidebar_host().Dpi();
  const struct {
    bool margin;
    bool maximized;
    bool lowered;  // by the page's margin
  } cases[] = {{false, false, false}, {true, false, true}, {true, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.margin) + " " + std::to_string(c.maximized));
    preferences.SetPageMargin(c.margin);
    ShowWindow(hwnd, c.maximized ? SW_MAXIMIZE : SW_SHOWNOACTIVATE);
    ASSERT_EQ(IsZoomed(hwnd) != FALSE, c.maximized);
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    const RECT parked = hosts->floating().PanelRect(false);
    EXPECT_EQ(parked.top - origin.y, MulDiv(44, dpi, 96) + MulDiv(8, dpi, 96) +
                                         (c.lowered ? MulDiv(8, dpi, 96) : 0));
    ShowWindow(hwnd, SW_RESTORE);
  }
}

// Moves of a shell window record where it sits for its engine window's
// rectangle; a move while being dragged waits for the drag's end, and an
// agent window records nothing.
TEST_F(ShellWindowHostsTest, MovesRememberThePlacementPair) {
  IxoPreferences& preferences = RemakeShellWithPreferences();
  HWND hwnd = shell_->window_handle();
  HWND engine = shell_->host().presented_handle();
  ASSERT_NE(engine, nullptr);
  SetWindowPos(hwnd, nullptr, 200, 90, 1000, 640, SWP_NOZORDER | SWP_SHOWWINDOW);
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  RECT engine_rect{}, shell_rect{}, frame{};
  GetWindowRect(engine, &engine_rect);
  GetWindowRect(hwnd, &shell_rect);
  ASSERT_TRUE(preferences.FindShellFrame(engine_rect, &frame));
  EXPECT_TRUE(SameRect(frame, shell_rect));

  SendMessageW(hwnd, WM_ENTERSIZEMOVE, 0, 0);
  SetWindowPos(hwnd, nullptr, 260, 120, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
  GetWindowRect(hwnd, &shell_rect);
  GetWindowRect(engine, &engine_rect);
  EXPECT_FALSE(preferences.FindShellFrame(engine_rect, &frame));  // not while the move runs
  SendMessageW(hwnd, WM_EXITSIZEMOVE, 0, 0);
  ASSERT_TRUE(preferences.FindShellFrame(engine_rect, &frame));
  EXPECT_TRUE(SameRect(frame, shell_rect));
  EXPECT_EQ(preferences.data().shell_frames.size(), 1u);

  ShowWindow(hwnd, SW_MAXIMIZE);
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  GetWindowRect(engine, &engine_rect);
  EXPECT_FALSE(preferences.FindShellFrame(engine_rect, &frame));  // maximized: kept out
}

struct StoredWidths final : ShellWidthPreferences {
  int SidecarWidth() override { return 450; }
  void SetSidebarWidth(int) override {}
  void SetSidecarWidth(int) override {}
};

// The widths the window was made with reach its drags.
TEST_F(ShellWindowHostsTest, WidthPreferencesComeWithTheWindow) {
  EXPECT_EQ(shell_->hosts()->SidecarWidthDip(0), 400);  // none given: the default
  StoredWidths widths;
  ShellWindowParams params = Params();
  params.width_preferences = &widths;
  shell_.reset();
  shell_ = std::make_unique<IxoShellWindow>(params);
  EXPECT_EQ(shell_->hosts()->SidecarWidthDip(0), 450);
  shell_.reset();
}

// The layout input reads the window's preferences: bottom-bar buttons, the
// strip's place, new tabs at the bottom and the page margin.
TEST_F(ShellWindowHostsTest, LayoutInputFollowsThePreferences) {
  IxoPreferences& preferences = RemakeShellWithPreferences();
  shell_->SetLayoutMode(kIxoShellLayoutBalanced);
  preferences.SetBottomBarShows(kBottomBarProfile, true);
  preferences.SetBottomBarShows(kBottomBarDownloads, false);
  preferences.SetBottomBarShows(kBottomBarArchive, true);
  preferences.SetBottomBarShows(kBottomBarTopBarChat, true);
  preferences.SetNewTabsAtTop(false);
  ShellLayoutInput in;
  shell_->FillLayoutInput(&in, false);
  EXPECT_TRUE(in.bottomProfile);
  EXPECT_FALSE(in.bottomDownloads);
  EXPECT_TRUE(in.bottomArchive);
  EXPECT_TRUE(in.topBarChat);
  EXPECT_EQ(in.bottomFeedback, preferences.BottomBarShows(kBottomBarFeedback));
  EXPECT_EQ(in.bottomChat, preferences.BottomBarShows(kBottomBarChat));
  EXPECT_TRUE(in.newTabsAtBottom);
  EXPECT_EQ(in.stripAtBottom, preferences.SpaceStripAtBottom());
  EXPECT_EQ(in.pageMargin, preferences.PageMargin() ? 8 : 0);
  ShowWindow(shell_->window_handle(), SW_MAXIMIZE);
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  shell_->FillLayoutInput(&in, false);
  EXPECT_EQ(in.pageMargin, 0);  // no margin around a maximized window
}

// The application-menu host answers from the window: its tabs from the
// sidebar, clearing through the coordinator unless an agent drives it, and
// the floating reveal when the sidebar is hidden under the pointer.
TEST_F(ShellWindowHostsTest, AppMenuHostAnswersFromTheWindow) {
  IxoShellWindowHosts* hosts = shell_->hosts();
  TestSidebarView* view = ViewWithClearTabsButton(hosts);
  view->tabs[0].active = true;
  view->activeTab = 7;
  IxoAppMenuHost& host = shell_->menus()->app_menu_host();
  EXPECT_EQ(host.Hwnd(), shell_->window_handle());
  int64_t id = 0;
  host.WindowId(&id);
  EXPECT_EQ(id, first_);
  int tab = 0;
  host.SidebarActiveTabId(&tab);
  EXPECT_EQ(tab, 7);
  std::vector<SidebarTabEntry> tabs;
  host.SidebarTabs(&tabs);
  ASSERT_EQ(tabs.size(), 1u);
  EXPECT_EQ(tabs[0].tabId, 7);
  EXPECT_EQ(tabs[0].title, L"left");
  EXPECT_TRUE(tabs[0].active);
  EXPECT_EQ(host.Scale(10), 10);
  EXPECT_EQ(host.WindowCache(), &cache_);

  EXPECT_FALSE(host.CanClearTabs());
  commands_.canClear = true;
  EXPECT_TRUE(host.CanClearTabs());
  EXPECT_TRUE(shell_->menus()->app_menu_host().CanClearTabs());
  shell_->menus()->app_menu_host().ClearAllTabs();
  EXPECT_EQ(commands_.cleared, (std::vector<WindowId>{first_}));

  EXPECT_TRUE(host.IsSidebarShown());
  const IxoShellLayout layout = hosts->ComputeLayout(false);
  ASSERT_TRUE(MoveTo(ToScreen(POINT{layout.sidebar.left + 30, layout.sidebar.top + 120})));
  host.ToggleSidebar(true);
  EXPECT_FALSE(host.IsSidebarShown());
  EXPECT_TRUE(hosts->floating().revealed());  // the pointer was over the sidebar
  host.ToggleSidebar(true);
  EXPECT_TRUE(host.IsSidebarShown());
  host.ToggleSidebar(false);
  EXPECT_FALSE(host.IsSidebarShown());
  ASSERT_TRUE(MoveTo(ToScreen(Center(layout.content))));
  host.ToggleSidebar(false);
  host.ToggleSidebar(true);
  EXPECT_FALSE(host.IsSidebarShown());
  EXPECT_FALSE(hosts->floating().revealed());  // the pointer was over the page
}


// The cards as the hover opens them, recorded.
struct RecordedCards final : IxoShellHoverCards {
  void PresentTabCard(const TabHoverInfo& info) override {
    tabCard = info;
    tabCardUp = true;
    ++presented;
  }
  void HideTabCard() override { tabCardUp = false; }
  bool TabCardVisible() override { return tabCardUp; }
  bool SiteCardHasData(const SitePreviewRequest& request) override {
    return request.url == cachedUrl;
  }
  void ShowSiteCard(const SitePreviewRequest& request, uint64_t at) override {
    siteCard = request;
    siteCardUp = true;
    showAt = at;
  }
  void HideSiteCard() override { siteCardUp = false; }
  // The hover never dismisses in these cases; a dismissal takes the card down.
  void DismissSiteCard() override { siteCardUp = false; }
  const SitePreviewRequest* ShownSiteCard() override { return siteCardUp ? &siteCard : nullptr; }
  TabHoverInfo tabCard;
  bool tabCardUp = false;
  int presented = 0;
  SitePreviewRequest siteCard;
  bool siteCardUp = false;
  uint64_t showAt = 0;
  std::string cachedUrl;
};

// Real pointer moves over the rows: a tab row presents the tab card, a row
// of a served site swaps it for the site card 300 ms later, a folder row
// opens the folder preview, and with previews off no card shows.
TEST_F(ShellWindowHostsTest, HoverOpensTheCardsOfTheRowUnderThePointer) {
  IxoPreferences& preferences = RemakeShellWithPreferences();
  SetWindowPos(shell_->window_handle(), HWND_TOP, 120, 60, 1100, 700, SWP_SHOWWINDOW);
  IxoShellWindowHosts* hosts = shell_->hosts();
  auto owned = std::make_unique<RecordedCards>();
  RecordedCards* cards = owned.get();
  hosts->SetHoverCards(std::move(owned));
  PreviewStore store;
  hosts->SetSitePreviewStore(&store);
  const PreviewStoreLease lease{hosts};
  TestSidebarView* view = ViewWithClearTabsButton(hosts);
  view->tabs[0].active = true;
  view->tabs[0].focusedPane = 1;
  const RECT s = hosts->ComputeLayout(false).sidebar;
  view->bookmarks = {ItemRow("b1", "https://news.example/", RECT{s.left + 8, s.top + 260, s.right - 8, s.top + 290}),
                     ItemRow("f1", "", RECT{s.left + 8, s.top + 300, s.right - 8, s.top + 330}, true)};
  view->bookmarks[1].title = L"Reading";
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());

  ASSERT_TRUE(MoveTo(ToScreen(Center(view->tabs[0].rect))));
  ASSERT_TRUE(Settle([&] { return cards->tabCardUp; }, 1000));
  EXPECT_EQ(cards->tabCard.identifier, "tab:7");
  EXPECT_EQ(cards->tabCard.title, L"left");
  EXPECT_EQ(cards->tabCard.secondTabId, 8);
  EXPECT_FALSE(cards->tabCard.firstPaneActive);  // the second pane has the focus
  EXPECT_TRUE(cards->tabCard.secondPaneActive);
  const POINT corner = ToScreen(POINT{view->tabs[0].rect.left, view->tabs[0].rect.top});
  EXPECT_EQ(cards->tabCard.anchor.left, corner.x);
  EXPECT_EQ(cards->tabCard.anchor.top, corner.y);
  EXPECT_FALSE(cards->siteCardUp);

  ASSERT_TRUE(MoveTo(ToScreen(Center(view->bookmarks[0].rect))));
  ASSERT_TRUE(Settle([&] { return cards->siteCardUp; }, 1000));
  EXPECT_FALSE(cards->tabCardUp);  // never both
  EXPECT_EQ(cards->siteCard.url, "https://news.example/");
  EXPECT_GT(cards->showAt, GetTickCount64());  // waits after the tab card
  EXPECT_LE(cards->showAt, GetTickCount64() + 300);
  ASSERT_EQ(store.requested.size(), 1u);  // the card had no data
  EXPECT_EQ(store.requested[0].first, first_);

  // A folder row has no site to preview (its own preview is the folder popover).
  ASSERT_TRUE(MoveTo(ToScreen(Center(view->bookmarks[1].rect))));
  ASSERT_TRUE(Settle([&] { return !cards->siteCardUp; }, 1000));

  preferences.SetShowTabPreviews(false);
  const int presented = cards->presented;
  ASSERT_TRUE(MoveTo(ToScreen(Center(view->tabs[0].rect))));
  // The cards are shown or hidden as the move is handled; what it posted too.
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(cards->presented, presented);
  EXPECT_FALSE(cards->tabCardUp);
  EXPECT_FALSE(cards->siteCardUp);
}


// The reader button follows the engine's word on the active tab, and the
// comfortable layout measures the Space's name for its label.
TEST_F(ShellWindowHostsTest, ChromeMetricsFollowTheWindow) {
  IxoShellWindowHosts* hosts = shell_->hosts();
  TestSidebarView* view = ViewWithClearTabsButton(hosts);
  view->tabs[0].active = true;
  view->activeTab = 7;
  view->currentUrl = "https://example.com/story";
  ShellLayoutInput in;
  shell_->SyncChildWindows();
  shell_->FillLayoutInput(&in, false);
  EXPECT_FALSE(in.readerButton);
  shell_->NoteDistillable(7, true);
  shell_->SyncChildWindows();
  shell_->FillLayoutInput(&in, false);
  EXPECT_TRUE(in.readerButton);
  shell_->NoteDistillable(7, false);
  shell_->SyncChildWindows();
  shell_->FillLayoutInput(&in, false);
  EXPECT_FALSE(in.readerButton);

  EXPECT_EQ(in.spaceLabelWidth, 0);  // only the comfortable layout has the label
  shell_->SetLayoutMode(kIxoShellLayoutComfortable);
  shell_->SyncChildWindows();
  shell_->FillLayoutInput(&in, false);
  EXPECT_GT(in.spaceLabelWidth, 54);  // "home" measured
  EXPECT_LT(in.spaceLabelWidth, 174);
}


// A changed catalogue reaches the application menu once the window rebuilds it.
TEST_F(ShellWindowHostsTest, RebuildingTheAppMenuTakesTheNewTexts) {
  IxoShellWindowMenus* menus = shell_->menus();
  ASSERT_NE(menus, nullptr);
  EXPECT_EQ(menus->app_menu().MenuModelJson().find("Open another tab"), std::string::npos);
  I18nLoadCatalogTextForTesting(R"({"locales":["en"],"strings":{
    "appMenu.newTab":{"en":"Open another tab"}}})");
  const bool before = menus->app_menu().MenuModelJson().find("Open another tab") != std::string::npos;
  shell_->RebuildAppMenu();
  const bool after = menus->app_menu().MenuModelJson().find("Open another tab") != std::string::npos;
  LoadShellTestCatalog();
  EXPECT_FALSE(before);
  EXPECT_TRUE(after);
  EXPECT_NE(menus->app_menu().root(), nullptr);
}

// A link picked on a site card opens in the tab bound to the card's item;
// without one the view opens a new bound tab and the page shown stays put;
// a card built for another browser opens nothing.
TEST_F(ShellWindowHostsTest, ASiteCardsLinkOpensInTheItemsOwnTab) {
  const struct {
    const char* name;
    bool bound;
    bool otherBrowser;
    bool opened;
    const char* shownUrl;  // the presented browser's page afterwards; null: unchanged
  } cases[] = {
      {"bound tab", true, false, true, "https://b.test/"},
      {"no bound tab", false, false, true, nullptr},
      {"another browser", true, true, false, nullptr},
  };
  IxoShellWindowHosts* hosts = shell_->hosts();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto owned = std::make_unique<TestSidebarView>();
    TestSidebarView* view = owned.get();
    hosts->SetSidebarView(std::move(owned));
    const auto* window = engine_->FindWindow(first_);
    ASSERT_NE(window, nullptr);
    ASSERT_FALSE(window->tabs.empty());
    const int32_t tab = window->tabs[window->active].id;
    engine_->NavigateWindow(first_, "https://a.test/");
    engine_->SetTabBinding(first_, tab, c.bound ? "pin-1" : "");
    const std::string before = engine_->FindWindow(first_)->tabs[window->active].url;
    SitePreviewRequest request;
    request.pinned = true;
    request.itemId = "pin-1";
    request.url = "https://a.test/";
    request.browserId = c.otherBrowser ? first_ + 1000 : first_;
    static_cast<IxoSitePreviewHost*>(&hosts->preview_hosts())->OpenItem(request, "https://b.test/");
    EXPECT_EQ(view->openedUrls.size(), c.opened ? 1u : 0u);
    if (c.opened && !view->openedUrls.empty()) {
      EXPECT_EQ(view->openedUrls[0], "pin-1|https://b.test/");
    }
    const auto* after = engine_->FindWindow(first_);
    EXPECT_EQ(after->tabs[after->active].url, c.shownUrl ? c.shownUrl : before);
  }
}

// A popover of this window that takes the activation keeps the folder
// preview closed while it shows; one that never activates, or one of
// another window, does not.
TEST_F(ShellWindowHostsTest, AnActivatingPopoverOfTheWindowKeepsTheFolderPreviewClosed) {
  IxoShellWindowHosts* hosts = shell_->hosts();
  hosts->SetSidebarView(std::make_unique<TestSidebarView>());
  HWND shell = shell_->window_handle();
  HWND stranger = CreateWindowExW(WS_EX_NOACTIVATE, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10,
                                  nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(stranger, nullptr);
  const struct {
    const char* name;
    DWORD exStyle;
    bool ownedByShell;
    bool popover;
    bool mayShow;
  } cases[] = {
      {"activating popover of the window", 0, true, true, false},
      {"popover that never activates", WS_EX_NOACTIVATE, true, true, true},
      {"popover of another window", 0, false, true, true},
      {"plain owned popup", 0, true, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HWND popup = CreateWindowExW(c.exStyle | WS_EX_TOOLWINDOW, L"STATIC", L"", WS_POPUP, 0, 0, 40,
                                 40, c.ownedByShell ? shell : stranger, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(popup, nullptr);
    if (c.popover) SetPropW(popup, L"IxoPopover", reinterpret_cast<HANDLE>(1));
    SetForegroundWindow(shell);
    SetFocus(shell);
    ASSERT_TRUE(Settle([&] { return GetForegroundWindow() == shell; }, 3000));
    ASSERT_TRUE(hosts->preview_hosts().CanShow()) << "closed before the popup showed";
    SetWindowPos(popup, HWND_TOP, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    ASSERT_TRUE(Settle([&] { return IsWindowVisible(popup) && GetForegroundWindow() == shell; }, 3000));
    EXPECT_EQ(hosts->preview_hosts().CanShow(), c.mayShow);
    RemovePropW(popup, L"IxoPopover");
    DestroyWindow(popup);
  }
  DestroyWindow(stranger);
}

}  // namespace
}  // namespace ixo_client
