// A shell window and the side surfaces of its current browser: focus in the
// side panel, back and forward in the surface standing for the page, and the
// pane a pinned extension's menu belongs to.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ixo_app_menu.h"
#include "ixo_content_slide.h"
#include "ixo_shell_hover.h"
#include "ixo_engine_window_cache.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_shell_omnibox_host.h"
#include "ixo_shell_window_menus.h"
#include "ixo_shell_app_menu_host.h"
#include "ixo_shell_window_fixture.h"
#include "ixo_test_sidebar_model_host.h"
#include "common/ixo_screen_capture.h"
#include "common/ixo_test_util.h"

namespace ixo_client {
namespace {

using ixo_framework::WindowId;

struct FakeShellSurfaces final : ShellSurfaceServices {
  void SurfaceWindowsOf(WindowId, std::vector<WindowId>* out) override { out->clear(); }
  HWND VisiblePanelHwndFor(WindowId browser) override { return browser == owner ? panel : nullptr; }
  WindowId VisiblePanelWindowFor(WindowId browser) override {
    return browser == owner ? panelWindow : 0;
  }
  WindowId FocusedSurfaceWindow(WindowId browser) override {
    return browser == owner ? surface : 0;
  }
  HWND FocusedSurfaceHwnd(WindowId browser) override {
    return browser == owner ? surfaceHwnd : nullptr;
  }
  bool DismissSurface(WindowId id) override {
    dismissed.push_back(id);
    return true;
  }
  void ToggleReaderView(ixo_framework::TabId tab, const std::string& url,
                        const char* entryPoint) override {
    readerToggles.push_back(std::to_string(tab) + " " + url + " " + entryPoint);
  }
  bool IsReaderOfferable(ixo_framework::TabId, const std::string&) override { return offerable; }
  bool IsReaderTab(ixo_framework::TabId tab, const std::string&) override {
    return tab == readerTab;
  }
  std::map<ixo_framework::TabId, int32_t> SurfaceKindsByTab(WindowId browser) const override {
    return browser == owner ? kinds : std::map<ixo_framework::TabId, int32_t>{};
  }
  bool TabFavicon(ixo_framework::TabId, std::vector<uint8_t>*, int32_t*, int32_t*) override {
    return false;
  }
  bool CloseSurfacesOfTab(ixo_framework::TabId tab) override {
    closedOfTab.push_back(tab);
    return true;
  }
  bool ClosePeekOverPane(WindowId browser, ixo_framework::TabId tab) override {
    peeksOverPane.push_back(std::to_string(browser) + ":" + std::to_string(tab));
    return peekOverPane;
  }
  void ToggleSidecar(ixo_framework::TabId tab) override { sidecarToggles.push_back(tab); }
  void RestackSurfaces(int64_t) override {}
  void NoteContentLayoutChanged(int64_t shell_id) override { layoutNotes.push_back(shell_id); }
  std::vector<int64_t> layoutNotes;
  bool offerable = false;
  std::vector<ixo_framework::TabId> sidecarToggles;
  std::vector<std::string> readerToggles;
  WindowId owner = 0;
  HWND panel = nullptr;
  WindowId panelWindow = 0;
  WindowId surface = 0;
  HWND surfaceHwnd = nullptr;
  std::vector<WindowId> dismissed;
  ixo_framework::TabId readerTab = 0;
  std::map<ixo_framework::TabId, int32_t> kinds;
  std::vector<ixo_framework::TabId> closedOfTab;
  bool peekOverPane = false;
  std::vector<std::string> peeksOverPane;
};

class ShellWindowSurfacesTest : public ShellWindowTest {
 protected:
  void Make(bool withSidebar = false) {
    const WindowId first = OpenEngineWindow();
    surfaces_.owner = first;
    MakeShell(first, "a", [this, withSidebar](ShellWindowParams* params) {
      params->services.surfaces = &surfaces_;
      params->cache = &cache_;
      if (withSidebar) params->sidebar_model = &model_;
    });
  }
  size_t Refusals(const std::string& op) const {
    size_t n = 0;
    for (const std::string& e : engine_->events()) {
      if (e.find("\"op\":\"" + op + "\"") != std::string::npos) ++n;
    }
    return n;
  }

  // The sidebar's active tab, which the surfaces stand over; 0 without one.
  int ActiveTab() {
    View()->Refresh();
    return View()->ActiveTabId();
  }
  // No surface was closed, by any of the services' ways.
  bool NothingClosed() const {
    return surfaces_.dismissed.empty() && surfaces_.closedOfTab.empty() &&
           surfaces_.peeksOverPane.empty();
  }

  FakeShellSurfaces surfaces_;
  // The engine's reports, which a test may also stand in for.
  EngineWindowCache& cache_ = reported_;
  TestSidebarModelHost model_;
};

TEST_F(ShellWindowSurfacesTest, BackAndForwardGoToTheSurfaceOrDismissIt) {
  Make(/*withSidebar=*/true);
  View()->Refresh();
  const int tab = View()->ActiveTabId();
  ASSERT_GT(tab, 0);
  // No surface stands for the page: the page takes the navigation.
  EXPECT_FALSE(shell_->NavigateSurface(false));
  ixo_framework::WindowSnapshot scratch;
  EXPECT_EQ(shell_->FocusedSurfaceSnapshot(&scratch), nullptr);

  const WindowId peek = OpenEngineWindow();
  surfaces_.surface = peek;
  surfaces_.kinds[tab] = 1;
  // Without history, back closes the active tab's surfaces and forward does
  // nothing.
  EXPECT_TRUE(shell_->NavigateSurface(true));
  EXPECT_TRUE(surfaces_.closedOfTab.empty());
  EXPECT_EQ(Refusals("GoForward"), 0u);
  EXPECT_TRUE(shell_->NavigateSurface(false));
  EXPECT_EQ(surfaces_.closedOfTab, (std::vector<ixo_framework::TabId>{tab}));
  EXPECT_TRUE(surfaces_.dismissed.empty()) << "not the focused surface alone";
  EXPECT_EQ(shell_->FocusedSurfaceSnapshot(&scratch), &scratch) << "fetched from the engine";

  // With history (from the cache) it goes back and forward in the surface.
  ixo_framework::WindowSnapshot cached;
  cached.window_id = peek;
  cached.can_go_back = true;
  cached.can_go_forward = true;
  cache_.Update(cached);
  EXPECT_EQ(shell_->FocusedSurfaceSnapshot(&scratch), cache_.Find(peek));
  EXPECT_TRUE(shell_->NavigateSurface(false));
  EXPECT_TRUE(shell_->NavigateSurface(true));
  EXPECT_EQ(Refusals("GoBack"), 1u);
  EXPECT_EQ(Refusals("GoForward"), 1u);
  EXPECT_EQ(surfaces_.closedOfTab.size(), 1u);
}

TEST_F(ShellWindowSurfacesTest, TheToolbarsBackButtonGoesBackInTheSurfaceFirst) {
  Make(/*withSidebar=*/true);
  SetClientSize(1200, 800);
  const int tab = ActiveTab();
  ASSERT_GT(tab, 0);
  const RECT back = shell_->hosts()->ComputeLayout(false).back;
  ASSERT_GT(back.right, back.left);
  const LPARAM at = MAKELPARAM((back.left + back.right) / 2, (back.top + back.bottom) / 2);
  const WindowId peek = OpenEngineWindow();
  surfaces_.surface = peek;
  surfaces_.kinds[tab] = 1;
  PostMessageW(shell_->window_handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageW(shell_->window_handle(), WM_LBUTTONUP, 0, at);
  Pump();
  // The peek has no history: back closes it instead of moving the page.
  EXPECT_EQ(surfaces_.closedOfTab, (std::vector<ixo_framework::TabId>{tab}));
  EXPECT_EQ(Refusals("GoBack"), 0u);
}

TEST_F(ShellWindowSurfacesTest, TheReaderCommandTogglesTheActiveTabsReaderWithItsEntryPoint) {
  Make(/*withSidebar=*/true);
  ASSERT_NE(shell_->menus(), nullptr);
  ASSERT_NE(View(), nullptr);
  View()->Refresh();
  ASSERT_GT(View()->ActiveTabId(), 0);
  ASSERT_FALSE(View()->CurrentUrl().empty());
  const std::string expected = std::to_string(View()->ActiveTabId()) + " " + View()->CurrentUrl();
  shell_->menus()->app_menu_host().ToggleReader(true);
  shell_->menus()->app_menu_host().ToggleReader(false);
  EXPECT_EQ(surfaces_.readerToggles,
            (std::vector<std::string>{expected + " shortcut", expected + " view_menu"}));
}

// Without the sidebar's active tab there is nothing to read, whatever the
// engine's tab strip holds.
TEST_F(ShellWindowSurfacesTest, TheReaderCommandNeedsTheSidebarsActiveTab) {
  Make();
  ASSERT_NE(shell_->menus(), nullptr);
  ASSERT_GT(shell_->ActiveBrowserId(), 0);
  shell_->menus()->app_menu_host().ToggleReader(true);
  EXPECT_TRUE(surfaces_.readerToggles.empty());
}

TEST_F(ShellWindowSurfacesTest, TheSidePanelTakesTheFocusOnlyWhileItIsShown) {
  Make();
  HWND hwnd = shell_->window_handle();
  HWND panel = CreateWindowExW(0, L"Static", L"", WS_CHILD, 0, 0, 100, 100, hwnd, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
  HWND inner = CreateWindowExW(0, L"Edit", L"", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, panel,
                               nullptr, GetModuleHandleW(nullptr), nullptr);
  surfaces_.panel = panel;
  surfaces_.panelWindow = 77;
  SetForegroundWindow(hwnd);
  // Hidden: nothing takes the focus.
  EXPECT_FALSE(shell_->FocusSidePanel());
  EXPECT_FALSE(shell_->page_panel_had_focus());
  ShowWindow(panel, SW_SHOWNA);
  EXPECT_TRUE(shell_->FocusSidePanel());
  EXPECT_TRUE(shell_->page_panel_had_focus());
  EXPECT_TRUE(shell_->IsSidePanelFocused());
  SetFocus(inner);
  EXPECT_TRUE(shell_->IsSidePanelFocused()) << "a child of the panel counts";
  EXPECT_TRUE(shell_->ShouldFocusSidePanel());
  // The focus on the shell window itself is not the panel's.
  SetFocus(hwnd);
  EXPECT_FALSE(shell_->IsSidePanelFocused());
  EXPECT_FALSE(shell_->ShouldFocusSidePanel());
  // Without a side panel for the browser nothing is focused.
  surfaces_.panel = nullptr;
  EXPECT_FALSE(shell_->FocusSidePanel());
  DestroyWindow(panel);
}

// The side buttons over the page are the page's; only those the peek itself
// took (reported by the coordinator) move in the peek.
TEST_F(ShellWindowSurfacesTest, OnlySideButtonsThePeekTookGoBackAndForwardInIt) {
  Make(/*withSidebar=*/true);
  SetClientSize(1200, 800);
  const int tab = ActiveTab();
  ASSERT_GT(tab, 0);
  surfaces_.kinds[tab] = 1;
  const RECT content = shell_->content_rect();
  const POINT page{(content.left + content.right) / 2, (content.top + content.bottom) / 2};
  const auto press = [&](bool forward) {
    PostMessageW(shell_->window_handle(), WM_XBUTTONDOWN,
                 MAKEWPARAM(0, forward ? XBUTTON2 : XBUTTON1), MAKELPARAM(page.x, page.y));
    Pump();
  };
  // No surface stands for the page: the buttons stay the page's.
  press(false);
  EXPECT_TRUE(NothingClosed());

  // Nor while a peek without history stands for it: the window's buttons
  // neither dismiss it nor move in it.
  const WindowId peek = OpenEngineWindow();
  surfaces_.surface = peek;
  press(false);
  press(true);
  EXPECT_TRUE(NothingClosed());
  EXPECT_EQ(Refusals("GoBack") + Refusals("GoForward"), 0u);

  // A side button the peek took (through the coordinator) navigates it too.
  ixo_framework::WindowSnapshot cached;
  cached.window_id = peek;
  cached.can_go_forward = true;
  cache_.Update(cached);
  shell_->SyncActiveBrowser(true);
  EXPECT_EQ(Refusals("GoForward"), 1u);
  shell_->SyncActiveBrowser(false);
  EXPECT_EQ(surfaces_.closedOfTab, (std::vector<ixo_framework::TabId>{tab}));
}

// Dismissing the active tab's surface closes the tab's own surfaces when it
// shows a reader or has any, and otherwise a peek over its pane.
TEST_F(ShellWindowSurfacesTest, DismissingTheActiveTabsSurfaceClosesWhatStandsOverIt) {
  Make(/*withSidebar=*/true);
  IxoAppMenuHost& host = shell_->menus()->app_menu_host();
  ASSERT_NE(View(), nullptr);
  View()->Refresh();
  const int tab = View()->ActiveTabId();
  ASSERT_GT(tab, 0);
  const std::string pane = std::to_string(shell_->ActiveBrowserId()) + ":" + std::to_string(tab);
  const struct {
    const char* name;
    bool reader;
    bool hasSurface;
    bool peekOverPane;
    bool answer;
    std::vector<ixo_framework::TabId> closedOfTab;
    std::vector<std::string> peeksAsked;
  } cases[] = {
      {"nothing over the tab", false, false, false, false, {}, {pane}},
      {"a peek over its pane", false, false, true, true, {}, {pane}},
      {"its own surface", false, true, false, true, {tab}, {}},
      {"its reader", true, false, false, true, {tab}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    surfaces_.readerTab = c.reader ? tab : 0;
    surfaces_.kinds.clear();
    if (c.hasSurface) surfaces_.kinds[tab] = 1;
    surfaces_.peekOverPane = c.peekOverPane;
    surfaces_.closedOfTab.clear();
    surfaces_.peeksOverPane.clear();
    EXPECT_EQ(host.DismissActiveTabSurface(), c.answer);
    EXPECT_EQ(surfaces_.closedOfTab, c.closedOfTab);
    EXPECT_EQ(surfaces_.peeksOverPane, c.peeksAsked);
  }
  // A surface merely focused for the page is not what the rule closes.
  surfaces_.surface = OpenEngineWindow();
  surfaces_.readerTab = 0;
  surfaces_.kinds.clear();
  surfaces_.peekOverPane = false;
  EXPECT_FALSE(host.DismissActiveTabSurface());
  EXPECT_TRUE(surfaces_.dismissed.empty());
}

// Every new layout of the window tells the surfaces, so that the side
// surfaces over the page follow it.
TEST_F(ShellWindowSurfacesTest, EachNewLayoutTellsTheSurfacesOfTheWindow) {
  Make();
  SetClientSize(1000, 640);
  Pump();
  const struct {
    const char* name;
    std::function<void()> change;
  } cases[] = {
      {"resized", [&] { SetClientSize(1100, 700); }},
      {"sidebar hidden", [&] { shell_->SetSidebarHidden(true); }},
      {"sidebar shown", [&] { shell_->SetSidebarHidden(false); }},
      {"sidecar opened", [&] { shell_->SetSidecar(true, 0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    surfaces_.layoutNotes.clear();
    c.change();
    Pump();
    ASSERT_FALSE(surfaces_.layoutNotes.empty());
    EXPECT_EQ(surfaces_.layoutNotes.back(), shell_->shell_id());
  }
}

// The address field taking the keyboard is told to the engine for the page
// and for a surface standing for it, and the side panel no longer gets the
// focus back.
// The menu's page focus (before a find) hands the keys to the page, or to
// the side surface that stands for it while the window is in the foreground.
TEST_F(ShellWindowSurfacesTest, ThePageFocusGoesToThePageOrTheSurfaceStandingForIt) {
  Make();
  HWND hwnd = shell_->window_handle();
  HWND peekWindow = CreateWindowExW(0, L"Edit", L"", WS_CHILD | WS_VISIBLE, 0, 0, 100, 30, hwnd,
                                    nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(peekWindow, nullptr);
  ASSERT_NE(shell_->host().presented_handle(), nullptr);
  // The page's own view, where the engine puts the keys it is told its window has.
  HWND page = engine_->FindWindow(shell_->ActiveBrowserId())->page;
  ASSERT_NE(page, nullptr);
  const WindowId peek = OpenEngineWindow();
  SetForegroundWindow(hwnd);
  IxoAppMenuHost& menu = shell_->menus()->app_menu_host();
  IxoOmniboxHost& field = shell_->hosts()->omnibox_host();
  const std::function<void()> fromMenu = [&] { menu.FocusPage(); };
  const std::function<void()> fromField = [&] { field.FocusPage(); };
  const struct {
    const char* name;
    const std::function<void()>* focusPage;
    WindowId surface;
    HWND focused;
  } cases[] = {{"the page alone", &fromMenu, 0, page},
               {"the page alone, from the address field", &fromField, 0, page},
               {"a peek over the page", &fromMenu, peek, peekWindow},
               {"a peek over the page, from the address field", &fromField, peek, peekWindow}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    surfaces_.surface = c.surface;
    surfaces_.surfaceHwnd = c.surface ? peekWindow : nullptr;
    SetFocus(hwnd);
    const size_t before = Refusals("NotifyWindowFocus");
    (*c.focusPage)();
    HWND focus = GetFocus();
    EXPECT_TRUE(focus == c.focused || IsChild(c.focused, focus));
    EXPECT_GT(Refusals("NotifyWindowFocus"), before) << "the engine hears where the keys went";
  }
  DestroyWindow(peekWindow);
}

// The menu reads the address the field was last given and the toolbar's
// back, forward and loading flags.
TEST_F(ShellWindowSurfacesTest, TheAddressStateIsTheFieldsPageAndTheToolbarsFlags) {
  Make();
  IxoAppMenuHost& host = shell_->menus()->app_menu_host();
  ixo_framework::WindowSnapshot page;
  page.window_id = shell_->ActiveBrowserId();
  page.url = "https://state.example/page";
  page.can_go_back = true;
  cache_.Update(page);
  host.SyncAddressField();
  struct AddressState state;
  host.AddressState(&state);
  EXPECT_EQ(state.pageUrl, L"https://state.example/page");
  EXPECT_TRUE(state.flags[0]);
  EXPECT_FALSE(state.flags[1]);
  EXPECT_FALSE(state.flags[2]);
}

TEST_F(ShellWindowSurfacesTest, TheFieldsFocusIsToldForThePageAndTheSurfaceOverIt) {
  Make();
  IxoOmniboxHost& omnibox = shell_->hosts()->omnibox_host();
  const WindowId peek = OpenEngineWindow();
  const struct {
    const char* name;
    WindowId surface;
    size_t told;
  } cases[] = {{"the page alone", 0, 1}, {"a peek over the page", peek, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    surfaces_.surface = c.surface;
    const size_t before = Refusals("Op90");
    omnibox.NoteFieldFocused();
    EXPECT_EQ(Refusals("Op90") - before, c.told);
  }

  HWND panel = CreateWindowExW(0, L"Static", L"", WS_CHILD | WS_VISIBLE, 0, 0, 100, 100,
                               shell_->window_handle(), nullptr, GetModuleHandleW(nullptr), nullptr);
  surfaces_.panel = panel;
  surfaces_.panelWindow = 77;
  SetForegroundWindow(shell_->window_handle());
  ASSERT_TRUE(shell_->FocusSidePanel());
  ASSERT_TRUE(shell_->page_panel_had_focus());
  omnibox.NoteFieldFocused();
  EXPECT_FALSE(shell_->page_panel_had_focus());
  DestroyWindow(panel);
}

TEST_F(ShellWindowSurfacesTest, TheMenuHostReachesTheSurfacesOfTheWindow) {
  Make(/*withSidebar=*/true);
  IxoAppMenuHost& host = shell_->menus()->app_menu_host();
  EXPECT_EQ(host.SurfaceServices(), &surfaces_);
  ASSERT_NE(View(), nullptr);
  View()->Refresh();
  host.ToggleReader(true);
  ASSERT_EQ(surfaces_.readerToggles.size(), 1u);
  EXPECT_NE(surfaces_.readerToggles[0].find(" shortcut"), std::string::npos);
}

// The menu's reader entry goes by the tab the sidebar shows: enabled on an
// ordinary page whether or not a reader view is offered for it yet, checked
// while the surfaces report the reader view open for the tab, and grey on a
// new tab page or a PDF.
TEST_F(ShellWindowSurfacesTest, TheReaderEntryFollowsTheTabTheSidebarShows) {
  Make(/*withSidebar=*/true);
  IxoAppMenu& menu = shell_->menus()->app_menu();
  const auto state = [&] {
    menu.OnInitMenuPopup(menu.root());
    return GetMenuState(menu.root(), 1097, MF_BYCOMMAND);
  };
  const struct {
    const char* url;
    bool readerOpen;
    bool enabled;
    bool checked;
  } cases[] = {
      {"https://plain.example/article", false, true, false},
      {"https://plain.example/article", true, true, true},
      {"https://plain.example/paper.PDF?page=2", false, false, false},
      {"chrome://newtab/", false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.url) + (c.readerOpen ? " with the reader open" : ""));
    engine_->NavigateWindow(surfaces_.owner, c.url);
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    const int tab = ActiveTab();
    ASSERT_GT(tab, 0);
    ASSERT_EQ(View()->CurrentUrl(), c.url);
    surfaces_.offerable = false;
    surfaces_.readerTab = c.readerOpen ? tab : 0;
    const UINT shown = state();
    EXPECT_EQ((shown & MF_GRAYED) == 0, c.enabled);
    EXPECT_EQ((shown & MF_CHECKED) != 0, c.checked);
  }
}

class ShellWindowSidePaneTest : public ShellWindowSurfacesTest {
 protected:
  ShellWindowSidePaneTest() { pageless_history_ = true; }
  std::string UrlOf(WindowId window) {
    ixo_framework::WindowSnapshot snapshot;
    EXPECT_TRUE(GetEngineWindowSnapshot(engine_.get(), window, &snapshot));
    return snapshot.url;
  }
};

// The application menu's page commands (back and forward among them) act on
// the side panel while it holds the focus, and on the page once it leaves.
TEST_F(ShellWindowSidePaneTest, PageCommandsActOnTheFocusedSidePanel) {
  Make();
  HWND hwnd = shell_->window_handle();
  const WindowId page = shell_->ActiveBrowserId();
  const WindowId side = OpenEngineWindow();
  engine_->NavigateWindow(side, "https://side-one.example/");
  engine_->NavigateWindow(side, "https://side-two.example/");
  engine_->NavigateWindow(page, "https://page-one.example/");
  engine_->NavigateWindow(page, "https://page-two.example/");
  HWND panel = CreateWindowExW(0, L"Edit", L"", WS_CHILD | WS_VISIBLE, 0, 0, 100, 30, hwnd,
                               nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(panel, nullptr);
  surfaces_.panel = panel;
  surfaces_.panelWindow = side;
  IxoAppMenuHost& app = shell_->menus()->app_menu_host();
  IxoAppMenu& menu = shell_->menus()->app_menu();

  SetFocus(panel);
  ASSERT_TRUE(shell_->IsSidePanelFocused());
  EXPECT_EQ(app.FocusedPaneWindow(), side);
  menu.ExecuteCommand(1071, false);  // back
  Pump();
  EXPECT_EQ(UrlOf(side), "https://side-one.example/");
  EXPECT_EQ(UrlOf(page), "https://page-two.example/");

  SetFocus(hwnd);
  ASSERT_FALSE(shell_->IsSidePanelFocused());
  EXPECT_EQ(app.FocusedPaneWindow(), page);
  menu.ExecuteCommand(1071, false);
  Pump();
  EXPECT_EQ(UrlOf(page), "https://page-one.example/");
  EXPECT_EQ(UrlOf(side), "https://side-one.example/");
  DestroyWindow(panel);
}

// The surfaces over the window follow the page once a Space slide has put
// the incoming page in its place.
TEST_F(ShellWindowSurfacesTest, AFinishedSpaceSlideTellsTheSurfacesWhereThePageIs) {
  ManualFrames frames;
  MakeShellWithSpaces({"space-a", "space-b"}, [this](ShellWindowParams* params) {
    params->services.surfaces = &surfaces_;
  });
  shell_->SetLayoutMode(kIxoShellLayoutComfortable);
  shell_->PresentSpace("space-b");
  Pump();
  ASSERT_TRUE(shell_->content_slide()->running());
  surfaces_.layoutNotes.clear();
  frames.Advance(IxoContentSlide::kDurationMs);
  ASSERT_FALSE(shell_->IsSlideActive());
  EXPECT_EQ(surfaces_.layoutNotes, std::vector<int64_t>{shell_->shell_id()});
}


// A right click on a pinned extension's slot asks the engine for that
// extension's menu in the pane that has the focus: the side panel while it
// holds the keys, else the page.
TEST_F(ShellWindowSidePaneTest, AnExtensionSlotsMenuBelongsToThePaneWithTheFocus) {
  engine_->SetExtensionsJsonForTesting(
      R"([{"id":"aaaabbbbccccddddeeeeffffgggghhhh","name":"Notes","pinned":true},)"
      R"({"id":"bbbbccccddddeeeeffffgggghhhhiiii","name":"Translate","pinned":true},)"
      R"({"id":"ccccddddeeeeffffgggghhhhiiiijjjj","name":"Clip","pinned":true}])");
  Make();
  SetClientSize(1000, 640);
  shell_->SetLayoutMode(kIxoShellLayoutPerformance);
  shell_->RefreshExtensionShelf();
  ASSERT_EQ(shell_->ShelfShownCount(), 3);
  HWND hwnd = shell_->window_handle();
  SetForegroundWindow(hwnd);
  Pump();
  const WindowId page = shell_->ActiveBrowserId();
  const WindowId side = OpenEngineWindow();
  HWND panel = CreateWindowExW(0, L"Edit", L"", WS_CHILD | WS_VISIBLE, 0, 0, 100, 30, hwnd,
                               nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(panel, nullptr);
  surfaces_.panel = panel;
  surfaces_.panelWindow = side;
  IxoShellLayout layout;
  shell_->ComputeLayout(&layout, false);
  const RECT slot = ShelfIconRect(layout, 1, 3);
  ASSERT_FALSE(IsRectEmpty(&slot));
  POINT at{(slot.left + slot.right) / 2, (slot.top + slot.bottom) / 2};
  ClientToScreen(hwnd, &at);
  const auto asked = [this] {
    std::vector<std::string> targets;
    for (const std::string& e : engine_->events()) {
      const size_t from = e.find("\"extensionMenu\",\"target\":");
      if (from == std::string::npos) continue;
      targets.push_back(e.substr(from + 25, e.find('}', from) - from - 25));
    }
    return targets;
  };
  const struct {
    const char* what;
    HWND focus;
    WindowId target;
  } cases[] = {{"the side panel", panel, side}, {"the window", hwnd, page}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetFocus(c.focus);
    ASSERT_EQ(shell_->IsSidePanelFocused(), c.focus == panel);
    const size_t before = asked().size();
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(at.x) + L" " +
                                     std::to_wstring(at.y) + L" click 3"));
    ASSERT_TRUE(ixo_test::PumpMessagesUntil([&] { return asked().size() > before; }, 3000));
    EXPECT_EQ(asked().back(), std::to_string(c.target));
  }
  DestroyWindow(panel);
}

}  // namespace
}  // namespace ixo_client
