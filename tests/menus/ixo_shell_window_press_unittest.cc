// The shell window's left press over its chrome: the press order as a table
// over a hand-made layout, the press guard, the usage event's properties,
// and real clicks where the input's origin matters (the site button closing
// its own menu, the surfaces a swallowed click still closes, the address
// field's keys going back to the page, Ctrl+click on back, the address field, the navigation row
// taking the focus from a new tab page's field, double clicks on pinned
// tiles).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/ixo_popup_watch.h"
#include "common/ixo_screen_capture.h"
#include "common/ixo_stand_in_address_field.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_engine_window_cache.h"
#include "ixo_i18n.h"
#include "ixo_floating_omnibox.h"
#include "ixo_omnibox_session.h"
#include "ixo_omnibox_session_access.h"
#include "ixo_pane_chrome.h"
#include "ixo_shell_hover_cards.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_shell_window_menus.h"
#include "ixo_shell_app_menu_host.h"
#include "ixo_shell_window_press.h"
#include "ixo_shell_window_site_menu.h"
#include "shell/ixo_shell_window_fixture.h"
#include "shell/ixo_test_sidebar_model_host.h"
#include "shell_hosts/ixo_test_sidebar_view.h"

namespace ixo_client {
namespace {

using PT = ChromePressTarget;
constexpr int P(PT target) { return static_cast<int>(target); }

// --- The press order over a hand-made layout

IxoShellLayout PressLayout() {
  IxoShellLayout l;
  l.mode = kIxoShellLayoutBalanced;
  l.sidebar = {0, 0, 240, 600};
  l.sidebarToggle = {10, 10, 30, 30};
  l.back = {40, 10, 60, 30};
  l.forward = {60, 10, 80, 30};
  l.reload = {80, 10, 100, 30};
  l.urlField = {300, 8, 700, 40};
  l.reader = {600, 12, 624, 36};
  l.copyLink = {626, 12, 650, 36};
  l.siteInfo = {652, 12, 676, 36};
  l.extensions = {676, 12, 700, 36};
  l.appMenu = {860, 10, 880, 30};
  l.miniPlayer = {0, 500, 240, 548};
  l.profile = {10, 570, 30, 590};
  return l;
}

struct PressCase {
  const char* what;
  POINT p;
  int target;
  int index;
};

void ExpectPresses(const ChromeScene& scene, const std::vector<PressCase>& cases) {
  for (const PressCase& c : cases) {
    const ChromeHit hit = ChromePressAt(scene, c.p);
    EXPECT_EQ(hit.target, c.target) << c.what;
    EXPECT_EQ(hit.index, c.index) << c.what;
  }
}

TEST(IxoChromePressOrderTest, EachRegionRunsItsCommandInOrder) {
  const IxoShellLayout layout = PressLayout();
  const std::vector<BookmarkBarHit> chips = {{RECT{300, 44, 380, 60}, 0, false},
                                             {RECT{390, 44, 470, 60}, 3, true}};
  ChromeScene scene;
  scene.layout = &layout;
  scene.mediaCard = true;
  scene.agentChip = {120, 10, 200, 30};
  scene.bookmarkChips = &chips;
  scene.newTabRow = {0, 300, 240, 330};
  scene.pipAt = [](POINT q) { return q.y >= 470 && q.y < 490 ? q.x / 40 : -1; };
  ExpectPresses(scene, {
                           {"media card", {100, 520}, P(PT::kMediaCard), -1},
                           {"back", {45, 15}, P(PT::kBack), -1},
                           {"agent chip", {150, 20}, P(PT::kAgentChip), -1},
                           {"reader", {610, 20}, P(PT::kReader), -1},
                           {"copy link", {630, 20}, P(PT::kCopyLink), -1},
                           {"site menu", {660, 20}, P(PT::kSiteMenu), -1},
                           {"extensions", {690, 20}, P(PT::kExtensions), -1},
                           {"address field", {400, 20}, P(PT::kAddressField), -1},
                           {"first chip", {310, 50}, P(PT::kBookmarkChip), 0},
                           {"overflow chip", {400, 50}, P(PT::kBookmarkChip), 1},
                           {"between chips", {385, 50}, P(PT::kNone), -1},
                           {"app menu", {865, 15}, P(PT::kAppMenu), -1},
                           {"new-tab row", {50, 310}, P(PT::kNewTab), -1},
                           {"second pip", {50, 480}, P(PT::kStripPip), 1},
                           {"profile", {15, 575}, P(PT::kProfile), -1},
                           {"empty sidebar", {50, 400}, P(PT::kNone), -1},
                       });

  // Without a card the band is the sidebar's; a collapsed sidebar stops
  // before its own regions but not before the top bar's.
  scene.mediaCard = false;
  scene.sidebarCollapsed = true;
  ExpectPresses(scene, {
                           {"no card", {100, 520}, P(PT::kNone), -1},
                           {"collapsed new-tab row", {50, 310}, P(PT::kNone), -1},
                           {"collapsed pip", {50, 480}, P(PT::kNone), -1},
                           {"collapsed app menu", {865, 15}, P(PT::kAppMenu), -1},
                       });
  scene.sidebarFloating = true;
  EXPECT_EQ(ChromePressAt(scene, {50, 310}).target, P(PT::kNewTab));
}

TEST(IxoChromePressOrderTest, TheAddressFieldsButtonsShowOnlyWhenRevealed) {
  const IxoShellLayout layout = PressLayout();
  ChromeScene scene;
  scene.layout = &layout;
  // A busy page hides the buttons: their place belongs to the field.
  scene.busy = true;
  ExpectPresses(scene, {
                           {"busy reader", {610, 20}, P(PT::kAddressField), -1},
                           {"busy copy link", {630, 20}, P(PT::kAddressField), -1},
                           {"busy site menu", {660, 20}, P(PT::kAddressField), -1},
                           {"busy extensions", {690, 20}, P(PT::kExtensions), -1},
                       });
  // An offerable reader view shows its button anyway; the open site menu
  // keeps all of them.
  scene.readerOfferable = true;
  EXPECT_EQ(ChromePressAt(scene, {610, 20}).target, P(PT::kReader));
  EXPECT_EQ(ChromePressAt(scene, {630, 20}).target, P(PT::kAddressField));
  scene.readerOfferable = false;
  scene.siteMenuOpen = true;
  EXPECT_EQ(ChromePressAt(scene, {660, 20}).target, P(PT::kSiteMenu));
  EXPECT_EQ(ChromePressAt(scene, {610, 20}).target, P(PT::kReader));
}

TEST(IxoChromePressOrderTest, AddressFieldPressWaitsForTheSidebarTheStripAndAPanesSuggestions) {
  IxoShellLayout layout = PressLayout();
  ChromeScene scene;
  scene.layout = &layout;
  const POINT field{400, 20};
  EXPECT_TRUE(IsAddressFieldPressAt(scene, field));
  EXPECT_FALSE(IsAddressFieldPressAt(scene, {660, 20}));  // the site button
  EXPECT_FALSE(IsAddressFieldPressAt(scene, {690, 20}));  // the extensions button
  EXPECT_FALSE(IsAddressFieldPressAt(scene, {400, 50}));  // below the field
  scene.sidebarFocus = true;
  EXPECT_FALSE(IsAddressFieldPressAt(scene, field));
  scene.sidebarFocus = false;
  scene.stripBusy = true;
  EXPECT_FALSE(IsAddressFieldPressAt(scene, field));
  scene.stripBusy = false;
  scene.paneSuggestionsOpen = true;
  EXPECT_FALSE(IsAddressFieldPressAt(scene, field));
  scene.paneSuggestionsOpen = false;
  scene.sidebarCollapsed = true;
  EXPECT_TRUE(IsAddressFieldPressAt(scene, field));
  layout.mode = kIxoShellLayoutPerformance;
  EXPECT_FALSE(IsAddressFieldPressAt(scene, field));
}

TEST(IxoPressGuardTest, SwallowsOnlyTheClosingPressOnItsButton) {
  const RECT button{10, 10, 30, 30};
  const struct {
    const char* what;
    POINT p;
    DWORD messageTime;
    bool swallowed;
  } cases[] = {
      {"at the close", {15, 15}, 1000, true},
      {"50 ms after", {15, 15}, 1050, true},
      {"51 ms after", {15, 15}, 1051, false},
      // The click that closed the menu was sent before the menu returned.
      {"before the close", {15, 15}, 990, true},
      {"elsewhere", {40, 15}, 1000, false},
  };
  for (const auto& c : cases) {
    MenuDismissGuard guard;
    guard.Arm(button, 1000);
    EXPECT_EQ(guard.Swallows(c.p, c.messageTime), c.swallowed) << c.what;
    // Any press disarms it.
    EXPECT_FALSE(guard.armed) << c.what;
    EXPECT_FALSE(guard.Swallows(c.p, c.messageTime)) << c.what;
  }
}

TEST(IxoFeatureEntryTest, PropertiesAreExactlyTheButtonAndTheSurface) {
  EXPECT_EQ(FeatureEntryJson("download", "sidebar"),
            R"({"button":"download","surface":"sidebar"})");
  EXPECT_EQ(FeatureEntryJson("chat", "web_content_header"),
            R"({"button":"chat","surface":"web_content_header"})");
}

// --- A real shell window, real clicks

class ShellWindowPressTest : public ShellWindowTest {
 protected:
  ShellWindowPressTest() { pageless_history_ = true; }
  IxoShellWindowMenus& Menus() { return *shell_->menus(); }
  IxoShellLayout Layout() {
    IxoShellLayout layout;
    shell_->ComputeLayout(&layout, false);
    return layout;
  }
  std::wstring ScreenArgs(POINT client) {
    ClientToScreen(shell_->window_handle(), &client);
    return std::to_wstring(client.x) + L" " + std::to_wstring(client.y);
  }
  static POINT Middle(const RECT& r) {
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  // Runs the message loop until `done` or the time is up.
  bool PumpUntil(const std::function<bool()>& done, ULONGLONG ms) {
    const ULONGLONG until = GetTickCount64() + ms;
    while (!done() && GetTickCount64() < until) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
      Pump();
    }
    return done();
  }
  const ixo_framework::WindowSnapshot& Snapshot() {
    EXPECT_TRUE(GetEngineWindowSnapshot(engine_.get(), shell_->ActiveBrowserId(), &snapshot_));
    return snapshot_;
  }

  ixo_framework::WindowSnapshot snapshot_;
  EngineWindowCache cache_;
  TestSidebarModelHost sidebar_;
};

TEST_F(ShellWindowPressTest, AClickOnTheSiteButtonWhileItsMenuIsOpenClosesIt) {
  MakeShell(OpenEngineWindow(), "a");
  Front();
  const IxoShellLayout layout = Layout();
  ASSERT_LT(layout.siteInfo.left, layout.siteInfo.right);
  const POINT site = Middle(layout.siteInfo);
  const int shown = Menus().menus_shown();
  {
    ixo_test::PopupWatch watch(4000);
    // The second click lands on the button while its menu is open.
    watch.onOpen = [&](HWND) {
      EXPECT_TRUE(Menus().site_menu().open());
      ixo_test::RunXdotool(L"mousemove " + ScreenArgs(site) + L" click 1");
    };
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + ScreenArgs(site) + L" click 1"));
    PumpUntil([&] { return watch.openings() >= 1 && !Menus().site_menu().open(); }, 4000);
    // Long enough for a reopened menu to show.
    PumpUntil([&] { return Menus().menus_shown() > shown + 1; }, 700);
  }
  EXPECT_EQ(Menus().menus_shown(), shown + 1);
  EXPECT_FALSE(Menus().site_menu().open());
  EXPECT_EQ(Menus().press().last_press(), P(PT::kSiteMenu));

  // Later, the same button opens the menu again.
  ixo_test::PopupWatch again(3000);
  again.onOpen = [](HWND) { EndMenu(); };
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + ScreenArgs(site) + L" click 1"));
  PumpUntil([&] { return Menus().menus_shown() == shown + 2 && !Menus().site_menu().open(); },
            3000);
  EXPECT_EQ(Menus().menus_shown(), shown + 2);
}

// The cards a press dismisses, recorded: a press takes the tab card away at
// once, where the pointer's hover lets it go after a delay.
struct PressedCards final : IxoShellHoverCards {
  void PresentTabCard(const TabHoverInfo&) override { tabCardUp = true; }
  void HideTabCard() override { tabCardUp = false; }
  void HideTabCardNow() override {
    tabCardUp = false;
    dismissedAtOnce = true;
  }
  bool TabCardVisible() override { return tabCardUp; }
  bool SiteCardHasData(const SitePreviewRequest&) override { return false; }
  void ShowSiteCard(const SitePreviewRequest&, uint64_t) override {}
  void HideSiteCard() override {}
  void DismissSiteCard() override { siteCardDismissed = true; }
  const SitePreviewRequest* ShownSiteCard() override { return nullptr; }
  bool tabCardUp = false;
  bool dismissedAtOnce = false;
  bool siteCardDismissed = false;
};

// The sidebar hidden, the top bar keeping the address field, and the cards a
// press dismisses recorded.
PressedCards* HideSidebarWithRecordedCards(IxoShellWindow& shell) {
  shell.SetLayoutMode(kIxoShellLayoutBalanced);
  shell.hosts()->SetSidebarHidden(true);
  auto owned = std::make_unique<PressedCards>();
  PressedCards* cards = owned.get();
  shell.hosts()->SetHoverCards(std::move(owned));
  return cards;
}

// An owned popup of the window, which keeps the panel revealed against its timers.
HWND ShowPanelHolder(HWND owner) {
  HWND holder = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, L"STATIC", L"", WS_POPUP,
                                0, 0, 8, 8, owner, nullptr, nullptr, nullptr);
  if (holder) ShowWindow(holder, SW_SHOWNOACTIVATE);
  return holder;
}

// The click that closes the site menu is swallowed by the press guard, and
// still takes the tab card and the floating sidebar away first.
TEST_F(ShellWindowPressTest, TheClickTheGuardSwallowsStillClosesTheTransientSurfaces) {
  MakeShell(OpenEngineWindow(), "a");
  Front();
  IxoShellWindowHosts* hosts = shell_->hosts();
  PressedCards* cards = HideSidebarWithRecordedCards(*shell_);
  const IxoShellLayout layout = Layout();
  ASSERT_LT(layout.siteInfo.left, layout.siteInfo.right);
  const POINT site = Middle(layout.siteInfo);
  HWND holder = ShowPanelHolder(shell_->window_handle());
  ASSERT_NE(holder, nullptr);
  const int shown = Menus().menus_shown();
  {
    ixo_test::PopupWatch watch(4000);
    watch.onOpen = [&](HWND) {
      hosts->floating().SetRevealed(true, false);
      hosts->floating().HoldForPopup(holder);
      cards->tabCardUp = true;
      cards->dismissedAtOnce = false;
      ixo_test::RunXdotool(L"mousemove " + ScreenArgs(site) + L" click 1");
    };
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + ScreenArgs(site) + L" click 1"));
    PumpUntil([&] {
      return watch.openings() >= 1 && !Menus().site_menu().open() &&
             !hosts->floating().revealed() && cards->dismissedAtOnce;
    }, 4000);
  }
  EXPECT_EQ(Menus().menus_shown(), shown + 1) << "the closing click opened the menu again";
  EXPECT_FALSE(hosts->press_guard().armed);
  EXPECT_FALSE(hosts->floating().revealed());
  EXPECT_TRUE(cards->dismissedAtOnce);
  DestroyWindow(holder);
}

// A press on the chrome takes the tab card away at once.
TEST_F(ShellWindowPressTest, APressTakesTheTabCardAwayAtOnce) {
  MakeShell(OpenEngineWindow(), "a");
  Front();
  auto owned = std::make_unique<PressedCards>();
  PressedCards* cards = owned.get();
  shell_->hosts()->SetHoverCards(std::move(owned));
  const IxoShellLayout layout = Layout();
  ASSERT_LT(layout.sidebar.left + 40, layout.sidebar.right);
  cards->tabCardUp = true;
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " +
                                   ScreenArgs({layout.sidebar.left + 30, Middle(layout.sidebar).y}) +
                                   L" click 1"));
  EXPECT_TRUE(PumpUntil([&] { return cards->dismissedAtOnce; }, 3000));
  EXPECT_FALSE(cards->tabCardUp);
}

// A press on the floating sidebar is a press on the chrome: the tab card and
// the site card go at once, the address field's keys go back to the page,
// and the panel the press is on stays.
TEST_F(ShellWindowPressTest, APressOnTheFloatingSidebarTakesTheCardsAwayFirst) {
  MakeShell(OpenEngineWindow(), "a");
  Front();
  IxoShellWindowHosts* hosts = shell_->hosts();
  PressedCards* cards = HideSidebarWithRecordedCards(*shell_);
  HWND holder = ShowPanelHolder(shell_->window_handle());
  ASSERT_NE(holder, nullptr);
  hosts->floating().SetRevealed(true, false);
  hosts->floating().HoldForPopup(holder);
  HWND panel = hosts->floating().window();
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(hosts->floating().revealed());
  RECT area{};
  GetClientRect(panel, &area);
  // Low in the panel's rows, below the window's one tab.
  POINT at{(area.left + area.right) / 2, area.top + (area.bottom - area.top) * 3 / 4};
  ClientToScreen(panel, &at);
  IxoOmniboxSessionAccess* session = shell_->omnibox_session();
  ASSERT_NE(session, nullptr);
  HWND field = session->MainField();
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(session->FocusField());
  ASSERT_TRUE(PumpUntil([&] { return GetFocus() == field; }, 3000));
  // The stand-in engine's page is a window of its own: the panel goes on top.
  SetWindowPos(panel, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  ASSERT_TRUE(PumpUntil([&] { return WindowFromPoint(at) == panel; }, 3000));
  cards->tabCardUp = true;
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(at.x) + L" " +
                                   std::to_wstring(at.y) + L" click 1"));
  // A real click under load: as long as the other tests give their input.
  EXPECT_TRUE(
      PumpUntil([&] { return cards->dismissedAtOnce && cards->siteCardDismissed; }, 15000));
  EXPECT_FALSE(cards->tabCardUp);
  EXPECT_TRUE(PumpUntil([&] { return GetFocus() != field; }, 15000));
  HWND page = shell_->host().presented_handle();
  EXPECT_TRUE(GetFocus() == page || IsChild(page, GetFocus()));
  EXPECT_TRUE(hosts->floating().revealed());
  DestroyWindow(holder);
}

// With the address field holding the keys, a press elsewhere on the chrome
// gives them back to the page; a press in the field's margin keeps them.
TEST_F(ShellWindowPressTest, APressOutsideTheAddressFieldGivesItsKeysBackToThePage) {
  MakeShell(OpenEngineWindow(), "a");
  Front();
  IxoOmniboxSessionAccess* session = shell_->omnibox_session();
  ASSERT_NE(session, nullptr);
  HWND field = session->MainField();
  ASSERT_NE(field, nullptr);
  const IxoShellLayout layout = Layout();
  ASSERT_LT(layout.sidebar.left + 40, layout.sidebar.right);
  auto stand_in = std::make_unique<IxoStandInAddressField>();
  IxoStandInAddressField* edits = stand_in.get();
  shell_->SetAddressField(std::move(stand_in));
  const struct {
    const char* what;
    POINT at;
    bool keepsKeys;
  } cases[] = {
      {"the sidebar", {layout.sidebar.left + 30, Middle(layout.sidebar).y}, false},
      {"the field's margin", {layout.urlField.left + 4, Middle(layout.urlField).y}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(session->FocusField());
    ASSERT_TRUE(PumpUntil([&] { return GetFocus() == field; }, 3000));
    const int before = edits->edits();
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + ScreenArgs(c.at) + L" click 1"));
    if (c.keepsKeys) {
      ASSERT_TRUE(PumpUntil([&] { return edits->edits() == before + 1; }, 3000));
      EXPECT_EQ(GetFocus(), field);
    } else {
      EXPECT_TRUE(PumpUntil([&] { return GetFocus() != field; }, 3000));
      HWND page = shell_->host().presented_handle();
      ASSERT_NE(page, nullptr);
      EXPECT_TRUE(GetFocus() == page || IsChild(page, GetFocus()));
    }
  }
}

// Ctrl+click on back opens the previous page in a duplicate of the tab; with
// Shift the duplicate stays in front.
TEST_F(ShellWindowPressTest, CtrlClickOnBackOpensThePreviousPageInANewTab) {
  // The tab the press starts from is read from the coordinator's cache.
  MakeShell(OpenEngineWindow(), "a", [this](ShellWindowParams* p) { p->cache = &cache_; });
  Front();
  const ixo_framework::WindowId window = shell_->ActiveBrowserId();
  engine_->NavigateWindow(window, "https://a.example/");
  engine_->NavigateWindow(window, "https://b.example/");
  Pump();
  const IxoShellLayout layout = Layout();
  ASSERT_LT(layout.back.left, layout.back.right);
  const POINT back = Middle(layout.back);
  const size_t before = Snapshot().tabs.size();
  int32_t original = Menus().ActiveTabId();
  ASSERT_GT(original, 0);

  for (bool shift : {false, true}) {
    SCOPED_TRACE(shift ? "with Shift" : "without Shift");
    const std::wstring keys = shift ? L"ctrl+shift" : L"ctrl";
    const size_t count = Snapshot().tabs.size();
    ASSERT_TRUE(cache_.Refresh(engine_.get(), window));
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + ScreenArgs(back) + L" keydown " + keys +
                                     L" click 1 keyup " + keys));
    ASSERT_TRUE(PumpUntil([&] { return Snapshot().tabs.size() == count + 1; }, 3000));
    const ixo_framework::WindowSnapshot& after = Snapshot();
    int32_t activeTab = 0;
    std::string activeUrl, originalUrl, duplicateUrl;
    for (const auto& tab : after.tabs) {
      if (tab.active) {
        activeTab = tab.tab_id;
        activeUrl = tab.url;
      }
      if (tab.tab_id == original) originalUrl = tab.url;
    }
    // The tab the press started from stays where it was.
    EXPECT_EQ(originalUrl, "https://b.example/");
    if (shift) {
      EXPECT_NE(activeTab, original);
      EXPECT_EQ(activeUrl, "https://a.example/");
    } else {
      EXPECT_EQ(activeTab, original);
      bool stepped = false;
      for (const auto& tab : after.tabs) {
        if (tab.tab_id != original && tab.url == "https://a.example/") stepped = true;
      }
      EXPECT_TRUE(stepped);
    }
  }
  EXPECT_EQ(Snapshot().tabs.size(), before + 2);

  // A plain click goes back in the tab itself.
  const size_t count = Snapshot().tabs.size();
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + ScreenArgs(back) + L" click 1"));
  PumpUntil([&] { return Menus().app_menu_host().NavigationState().url == L"https://a.example/"; }, 3000);
  EXPECT_EQ(Snapshot().tabs.size(), count);
}

TEST_F(ShellWindowPressTest, AClickOnTheAddressFieldStartsEditing) {
  MakeShell(OpenEngineWindow(), "a");
  Front();
  const IxoShellLayout layout = Layout();
  ASSERT_LT(layout.urlField.left, layout.urlField.right);
  // The text area is the address bar's own field: a click gives it (or the
  // floating bar over it) the focus; Escape hands the focus back.
  IxoOmniboxSessionAccess* session = shell_->omnibox_session();
  ASSERT_NE(session->MainField(), nullptr);
  ASSERT_TRUE(ixo_test::RunXdotool(
      L"mousemove " + ScreenArgs({layout.urlField.left + 60, Middle(layout.urlField).y}) +
      L" click 1"));
  auto* real = dynamic_cast<IxoOmniboxSession*>(session);
  ASSERT_NE(real, nullptr);
  const auto editing = [&] {
    return session->HasFocus() ||
           (real->floating() && real->floating()->edit() &&
            GetFocus() == real->floating()->edit());
  };
  EXPECT_TRUE(PumpUntil(editing, 3000));
  ASSERT_TRUE(ixo_test::RunXdotool(L"key Escape"));
  EXPECT_TRUE(PumpUntil([&] { return !editing(); }, 3000));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  // The margin beside the text is the shell's, and begins editing too.
  auto field = std::make_unique<IxoStandInAddressField>();
  IxoStandInAddressField* stand_in = field.get();
  shell_->SetAddressField(std::move(field));
  ASSERT_TRUE(ixo_test::RunXdotool(
      L"mousemove " + ScreenArgs({layout.urlField.left + 4, Middle(layout.urlField).y}) +
      L" click 1"));
  EXPECT_TRUE(PumpUntil([&] { return stand_in->edits() == 1; }, 3000));
  EXPECT_EQ(Menus().press().last_press(), P(PT::kAddressField));
}

// The shell's chrome takes no focus by itself: a press on the navigation row
// moves the keyboard focus from a new tab page's field to the window, and
// the field keeps it through a press anywhere else.
TEST_F(ShellWindowPressTest, ANavigationRowPressTakesTheFocusFromANewTabPagesField) {
  const ixo_framework::WindowId window = OpenEngineWindow();
  engine_->NavigateWindow(window, "chrome://newtab/");
  MakeShell(window, "a", [this](ShellWindowParams* p) {
    p->cache = &cache_;
    p->sidebar_model = &sidebar_;
  });
  Front();
  ASSERT_TRUE(cache_.Refresh(engine_.get(), window));
  shell_->RefreshChildren();
  ASSERT_TRUE(ixo_test::WaitForPainted(shell_->window_handle()));
  PaneChrome* panes = shell_->pane_chrome();
  ASSERT_NE(panes, nullptr);
  HWND field = panes->AddressFieldHwnd();
  ASSERT_TRUE(field && IsWindowVisible(field));
  HWND hwnd = shell_->window_handle();
  const IxoShellLayout layout = Layout();
  ASSERT_LT(layout.reload.left, layout.reload.right);
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(
      [&] {
        RECT r{};
        GetWindowRect(hwnd, &r);
        return r;
      }(),
      nullptr, ixo_test::ExeDir() + L"\\ixo_shell_press_new_tab_field.png"));

  // Presses that leave the field its focus.
  const struct {
    const char* what;
    POINT at;
  } keeps[] = {
      {"the address field", {layout.urlField.left + 20, Middle(layout.urlField).y}},
      {"the page", Middle(layout.content)},
      {"below the buttons", {Middle(layout.back).x, layout.back.bottom + 40}},
  };
  for (const auto& c : keeps) {
    SCOPED_TRACE(c.what);
    panes->FocusActiveField();
    ASSERT_EQ(GetFocus(), field);
    Menus().press().TakeFocusOnChromePress(c.at);
    EXPECT_EQ(GetFocus(), field);
    EXPECT_FALSE(shell_->hosts()->access().HoldsParkedFocus());
  }

  // A real click on reload: the window takes the focus and records why.
  panes->FocusActiveField();
  ASSERT_EQ(GetFocus(), field);
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + ScreenArgs(Middle(layout.reload)) +
                                   L" click 1"));
  EXPECT_TRUE(PumpUntil([&] { return GetFocus() == hwnd; }, 3000));
  EXPECT_TRUE(shell_->hosts()->access().HoldsParkedFocus());
  EXPECT_EQ(Menus().press().last_press(), P(PT::kReload));

  // The row spans the sidebar column beside the buttons too.
  if (layout.back.left > layout.sidebar.left + 2 && layout.back.right <= layout.sidebar.right) {
    panes->FocusActiveField();
    ASSERT_EQ(GetFocus(), field);
    Menus().press().TakeFocusOnChromePress({layout.sidebar.left + 1, Middle(layout.back).y});
    EXPECT_EQ(GetFocus(), hwnd);
  }
}

// Over the floating sidebar of a window whose sidebar is hidden a double
// click on a pinned tile reaches the view as over the docked one.
TEST_F(ShellWindowPressTest, ADoubleClickOnTheFloatingSidebarsTileGoesToTheView) {
  MakeShell(OpenEngineWindow(), "a");
  Front();
  IxoShellWindowHosts* hosts = shell_->hosts();
  hosts->SetSidebarHidden(true);
  hosts->floating().SetRevealed(true, false);
  HWND panel = hosts->floating().window();
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(hosts->floating().revealed());
  // The panel's own points are the sidebar's.
  RECT area{};
  GetClientRect(panel, &area);
  auto owned = std::make_unique<TestSidebarView>();
  TestSidebarView* view = owned.get();
  SidebarItemRow tile;
  tile.itemId = "pin-a";
  tile.rect = {10, area.bottom / 2, 50, area.bottom / 2 + 40};
  view->pinned = {tile};
  view->visiblePinned = 1;
  hosts->SetSidebarView(std::move(owned));
  POINT at = Middle(tile.rect);
  ClientToScreen(panel, &at);
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(at.x) + L" " +
                                   std::to_wstring(at.y) + L" click --repeat 2 --delay 60 1"));
  PumpUntil([&] { return !view->pinnedDoubleClicks.empty(); }, 3000);
  EXPECT_EQ(view->pinnedDoubleClicks, std::vector<std::string>{"pin-a@0"});
  EXPECT_TRUE(hosts->floating().revealed());
}

// The second press of a double click on the tile the first press hit goes
// to the view with the Ctrl state; Shift, another tile, a rebuilt grid or an
// agent driving the window keep it from the view.
TEST_F(ShellWindowPressTest, ADoubleClickOnAPinnedTileGoesToTheView) {
  const auto install = [this] {
    auto owned = std::make_unique<TestSidebarView>();
    TestSidebarView* view = owned.get();
    const IxoShellLayout layout = Layout();
    EXPECT_LT(layout.sidebar.left + 100, layout.sidebar.right);
    const int y = (layout.sidebar.top + layout.sidebar.bottom) / 2;
    const int x = layout.sidebar.left + 10;
    SidebarItemRow a, b;
    a.itemId = "pin-a";
    a.rect = {x, y, x + 40, y + 40};
    b.itemId = "pin-b";
    b.rect = {x + 44, y, x + 84, y + 40};
    view->pinned = {a, b};
    view->visiblePinned = 2;
    shell_->hosts()->SetSidebarView(std::move(owned));
    return view;
  };
  MakeShell(OpenEngineWindow(), "a");
  Front();
  TestSidebarView* view = install();
  const POINT first = Middle(view->pinned[0].rect), second = Middle(view->pinned[1].rect);

  const struct {
    const char* what;
    POINT at;
    const wchar_t* keys;  // held through both presses; null for none
    std::vector<std::string> handed;
  } cases[] = {
      {"plain", first, nullptr, {"pin-a@0"}},
      {"with Ctrl", second, L"ctrl", {"pin-b@1 ctrl"}},
      {"with Shift", first, L"shift", {}},
      {"with Ctrl and Shift", second, L"ctrl+shift", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    view->pinnedDoubleClicks.clear();
    std::wstring command = L"mousemove " + ScreenArgs(c.at);
    if (c.keys) command += std::wstring(L" keydown ") + c.keys;
    command += L" click --repeat 2 --delay 60 1";
    if (c.keys) command += std::wstring(L" keyup ") + c.keys;
    ASSERT_TRUE(ixo_test::RunXdotool(command));
    if (c.handed.empty()) {
      PumpUntil([&] { return !view->pinnedDoubleClicks.empty(); }, 600);
    } else {
      PumpUntil([&] { return view->pinnedDoubleClicks.size() >= c.handed.size(); }, 3000);
    }
    EXPECT_EQ(view->pinnedDoubleClicks, c.handed);
  }

  // The second press on another tile than the first.
  view->pinnedDoubleClicks.clear();
  Menus().press().RecordRowPress(first);
  Menus().press().OnPinnedDoubleClick(second, false, false);
  EXPECT_TRUE(view->pinnedDoubleClicks.empty());
  // The grid rebuilt between the presses: another item sits in the slot.
  Menus().press().RecordRowPress(first);
  view->pinned[0].itemId = "pin-c";
  Menus().press().OnPinnedDoubleClick(first, false, false);
  EXPECT_TRUE(view->pinnedDoubleClicks.empty());
  Menus().press().RecordRowPress(first);
  Menus().press().OnPinnedDoubleClick(first, true, false);
  EXPECT_EQ(view->pinnedDoubleClicks, std::vector<std::string>{"pin-c@0 ctrl"});

  // An agent's window while the agent drives it.
  MakeShell(OpenEngineWindow(), "agent", [](ShellWindowParams* p) { p->agent = true; });
  Front();
  shell_->SetAgentDriving(true);
  ASSERT_TRUE(shell_->IsAgentDriven());
  view = install();
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + ScreenArgs(Middle(view->pinned[0].rect)) +
                                   L" click --repeat 2 --delay 60 1"));
  PumpUntil([&] { return !view->pinnedDoubleClicks.empty(); }, 600);
  EXPECT_TRUE(view->pinnedDoubleClicks.empty());
  shell_->SetAgentDriving(false);
  ASSERT_FALSE(shell_->IsAgentDriven());
  Menus().press().RecordRowPress(Middle(view->pinned[0].rect));
  Menus().press().OnPinnedDoubleClick(Middle(view->pinned[0].rect), false, false);
  EXPECT_EQ(view->pinnedDoubleClicks, std::vector<std::string>{"pin-a@0"});
}

}  // namespace
}  // namespace ixo_client
