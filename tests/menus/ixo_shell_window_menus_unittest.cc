// The menus of a real shell window around the in-process stand-in engine:
// what they answer of the window, which region a click or press reaches, and
// menus opened by real clicks and answered by keys.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_test_util.h"
#include "ixo_engine_window_cache.h"
#include "ixo_menus_test_window.h"
#include "ixo_shell_chrome_state.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_shell_app_menu_host.h"
#include "ixo_shell_window_row_commands.h"
#include "ixo_new_tab_url.h"
#include "ixo_shell_window_menus.h"
#include "ixo_shell_window_press.h"
#include "ixo_text_conversion.h"
#include "shell/ixo_shell_window_fixture.h"

namespace ixo_client {
namespace {

using RC = ChromeRightClickTarget;
using PT = ChromePressTarget;

// --- Dispatch tables over a hand-made layout

IxoShellLayout TableLayout() {
  // The toggle, the history buttons, reload and the strip at the bottom all lie inside the sidebar
  // rectangle, so a point on one of them matches two regions and the tables below settle which one
  // wins. For example, (15, 15) must answer the toggle and not the sidebar area.
  IxoShellLayout l;
  l.sidebar = {0, 0, 240, 600};
  l.sidebarToggle = {10, 10, 30, 30};
  l.back = {40, 10, 60, 30};
  l.forward = {60, 10, 80, 30};
  l.reload = {80, 10, 100, 30};
  l.bookmarksBar = {240, 40, 900, 60};
  // Slots are 20 wide with a gap of 10, counted from the left edge at 100: slot 0 spans x 100 to
  // 120, slot 1 spans 130 to 150 and slot 2 spans 160 to 180. The probes at x 105, 135 and 165
  // therefore fall in slots 0, 1 and 2. Changing the size, the gap or the left edge moves these
  // slots away from the probes.
  l.pinnedExtensions = {100, 560, 200, 580};
  l.pinnedExtensionCount = 3;
  l.pinnedExtensionSize = 20;
  l.pinnedExtensionGap = 10;
  l.appMenu = {860, 10, 880, 30};
  l.downloads = {10, 570, 30, 590};
  l.extensions = {210, 560, 230, 580};
  return l;
}

// The rows are stacked so that each probe in the tables falls in a single row. Neighbours share an
// edge, such as the group header ending at y 120 where the first tab row begins, so the probes
// keep clear of the edges.
ChromeRows TableRows() {
  ChromeRows rows;
  rows.groupHeaders = {RECT{0, 100, 240, 120}};
  TabSelectionEntry tab;
  tab.rowRect = {0, 120, 240, 150};
  // The same entry is copied in twice and the second copy is then moved down, giving rows at y 120
  // to 150 and 150 to 180. A probe at y 160 must answer index 1, which shows that the index is the
  // row's place in the list.
  rows.tabRows = {tab, tab};
  rows.tabRows[1].rowRect = {0, 150, 240, 180};
  TabSelectionEntry pinned;
  pinned.rowRect = {0, 60, 120, 90};
  rows.pinnedRows = {pinned};
  TabSelectionEntry bookmark;
  bookmark.rowRect = {0, 200, 240, 230};
  rows.bookmarkRows = {bookmark};
  return rows;
}

// One probe: the point and the target and index it must answer. The index is -1 where the region
// has no numbered parts.
struct HitCase {
  POINT p;
  int target;
  int index;
};

// The dispatch function is a parameter so that right clicks and left presses can be checked by the
// same loop. A failure prints the point, because the checks are not fatal and several cases of one
// table can fail in a single run.
void ExpectHits(const ChromeScene& scene, ChromeHit (*dispatch)(const ChromeScene&, POINT),
                const std::vector<HitCase>& cases) {
  for (const HitCase& c : cases) {
    const ChromeHit hit = dispatch(scene, c.p);
    EXPECT_EQ(hit.target, c.target) << c.p.x << "," << c.p.y;
    EXPECT_EQ(hit.index, c.index) << c.p.x << "," << c.p.y;
  }
}

// The scene keeps pointers to both arguments and copies neither, so they must outlive it. Callers
// hold them in named locals; a temporary passed here would be gone before the first dispatch.
ChromeScene SceneOf(const IxoShellLayout& layout, const ChromeRows& rows) {
  ChromeScene scene;
  scene.layout = &layout;
  scene.rows = &rows;
  return scene;
}

// Hits carry their target as a plain int, since the two enums share one hit type; these shorten
// the casts in the tables.
constexpr int R(RC target) { return static_cast<int>(target); }
constexpr int P(PT target) { return static_cast<int>(target); }

// Back and forward both answer the history menu, and the index tells them apart: 0 for back at
// (45, 15), 1 for forward at (65, 15).
TEST(IxoChromeDispatchTest, RightClickReachesTheFirstMatchingRegion) {
  const IxoShellLayout layout = TableLayout();
  const ChromeRows rows = TableRows();
  ChromeScene scene = SceneOf(layout, rows);
  scene.shelfEntries = 2;
  ExpectHits(scene, &ChromeRightClickAt,
             {
                 {{15, 15}, R(RC::kSidebarToggle), -1}, {{85, 15}, R(RC::kReloadMenu), -1},
                 {{45, 15}, R(RC::kHistoryMenu), 0},    {{65, 15}, R(RC::kHistoryMenu), 1},
                 {{300, 50}, R(RC::kBookmarksBar), -1}, {{105, 565}, R(RC::kExtensionSlot), 0},
                 {{135, 565}, R(RC::kExtensionSlot), 1},
                 // The third slot is laid out but holds no entry: the sidebar area.
                 {{165, 565}, R(RC::kSidebarArea), -1}, {{50, 110}, R(RC::kGroupHeader), 0},
                 {{50, 160}, R(RC::kTabRow), 1},        {{50, 70}, R(RC::kPinnedRow), 0},
                 {{50, 210}, R(RC::kBookmarkRow), 0},   {{50, 400}, R(RC::kSidebarArea), -1},
                 {{500, 400}, R(RC::kNone), -1},
             });
}

TEST(IxoChromeDispatchTest, CollapsedSidebarAndAgentsStopBeforeTheRows) {
  const IxoShellLayout layout = TableLayout();
  const ChromeRows rows = TableRows();
  ChromeScene scene = SceneOf(layout, rows);
  scene.sidebarCollapsed = true;
  // The top bar still answers; the rows and the area do not.
  EXPECT_EQ(ChromeRightClickAt(scene, {85, 15}).target, static_cast<int>(RC::kReloadMenu));
  EXPECT_EQ(ChromeRightClickAt(scene, {50, 160}).target, static_cast<int>(RC::kNone));
  EXPECT_EQ(ChromeRightClickAt(scene, {50, 400}).target, static_cast<int>(RC::kNone));
  // Floating outweighs collapsed: both flags are set here, and the point on the second tab row
  // answers again.
  scene.sidebarFloating = true;
  EXPECT_EQ(ChromeRightClickAt(scene, {50, 160}).target, static_cast<int>(RC::kTabRow));
  // Agent driving outweighs floating in turn: the row goes quiet although the sidebar is still
  // floating, while the toggle in the top bar keeps answering.
  scene.agentDriven = true;
  EXPECT_EQ(ChromeRightClickAt(scene, {50, 160}).target, static_cast<int>(RC::kNone));
  EXPECT_EQ(ChromeRightClickAt(scene, {15, 15}).target, static_cast<int>(RC::kSidebarToggle));
}

TEST(IxoChromeDispatchTest, PressRunsTheButtonUnderThePoint) {
  const IxoShellLayout layout = TableLayout();
  // No rows are set, because the presses below need just the layout and the shelf count.
  ChromeScene scene;
  scene.layout = &layout;
  // With one entry, slot 0 answers but the press at x 135, in the laid-out slot 1, finds nothing.
  // A left press there has no sidebar area to fall back on, unlike a right click.
  scene.shelfEntries = 1;
  ExpectHits(scene, &ChromePressAt,
             {
                 {{45, 15}, P(PT::kBack), -1},          {{65, 15}, P(PT::kForward), -1},
                 {{85, 15}, P(PT::kReload), -1},        {{15, 15}, P(PT::kSidebarToggle), -1},
                 {{15, 575}, P(PT::kDownloads), -1},    {{215, 565}, P(PT::kExtensions), -1},
                 {{105, 565}, P(PT::kExtensionSlot), 0}, {{135, 565}, P(PT::kNone), -1},
                 {{865, 15}, P(PT::kAppMenu), -1},      {{500, 400}, P(PT::kNone), -1},
             });
}

// Every rectangle gets a different left edge, so a name mapped to the wrong layout field shows up
// as a wrong number: the archive must give 5, and a mix-up with downloads would give 3.
TEST(IxoShellChromeStateTest, NamedRectanglesComeFromTheLayout) {
  IxoShellLayout layout;
  layout.profile = {1, 1, 2, 2};
  layout.downloads = {3, 3, 4, 4};
  layout.archive = {5, 5, 6, 6};
  layout.copyLink = {7, 7, 8, 8};
  layout.siteInfo = {9, 9, 10, 10};
  layout.pageIcon = {11, 11, 12, 12};
  const struct {
    ShellChromeRect which;
    const char* key;
    LONG left;
  } cases[] = {
      {ShellChromeRect::kProfile, "profile", 1},   {ShellChromeRect::kDownloads, "downloads", 3},
      {ShellChromeRect::kArchive, "archive", 5},   {ShellChromeRect::kCopyLink, "copyLink", 7},
      {ShellChromeRect::kSiteMenu, "siteMenu", 9}, {ShellChromeRect::kPageIcon, "pageIcon", 11},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(ChromeRectKey(c.which), c.key);
    EXPECT_EQ(ChromeRectOf(layout, c.which).left, c.left) << c.key;
  }
}

// --- A real shell window

class ShellWindowMenusTest : public ShellWindowTest {
 protected:
  // Valid only after a shell has been made, since it dereferences the shell's menus without a
  // check.
  IxoShellWindowMenus& Menus() { return *shell_->menus(); }
  IxoShellLayout Layout() {
    IxoShellLayout layout;
    shell_->ComputeLayout(&layout, false);
    return layout;
  }
  // Clicks `button` (1 left, 3 right) at the client point; while the popup is
  // open `during` runs (the popup's screen rectangle given), then `keys` go.
  bool ClickAndAnswer(POINT client, int button, const std::wstring& png,
                      const std::wstring& keys) {
    // Both flags are cleared first because a test may call this more than once, and a leftover
    // done_ would end the wait below at once.
    shot_ = false;
    done_ = false;
    png_ = png;
    keys_ = keys;
    // A timer without a window belongs to the thread, so whichever loop dispatches its messages
    // runs the callback, the modal loop of an open menu included. That lets the test act while the
    // menu blocks the code that opened it. The delay gives the click time to arrive and the menu
    // time to show.
    SetTimer(nullptr, 0, 700, &ShellWindowMenusTest::OnTimer);
    // Setting this after the timer is started is fine: the callback runs on this thread, and not
    // before messages are pumped.
    current_ = this;
    POINT screen = client;
    ClientToScreen(shell_->window_handle(), &screen);
    if (!ixo_test::RunXdotool(L"mousemove " + std::to_wstring(screen.x) + L" " +
                              std::to_wstring(screen.y) + L" click " +
                              std::to_wstring(button))) {
      return false;
    }
    const ULONGLONG until = GetTickCount64() + 6000;
    while (!done_ && GetTickCount64() < until) {
      // Sleeps until input arrives or 20 ms pass, so the deadline is checked regularly without
      // spinning.
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
      Pump();
    }
    Pump();
    // Both are needed: done_ alone says that the keys were sent, which also happens when no menu
    // was found.
    return done_ && shot_;
  }
  // A timer callback gets no user pointer, so the running test is reached through current_.
  static void CALLBACK OnTimer(HWND, UINT, UINT_PTR id, DWORD) {
    // Thread timers repeat until killed. The id comes from the call itself, as the one SetTimer
    // returned was not kept.
    KillTimer(nullptr, id);
    ShellWindowMenusTest* self = current_;
    if (!self || self->done_) return;
    // #32768 is the system's window class for popup menus.
    HWND popup = FindWindowW(L"#32768", nullptr);
    RECT area{};
    if (popup && IsWindowVisible(popup) && GetWindowRect(popup, &area)) {
      self->shot_ = ixo_test::SaveScreenAreaPng(area, nullptr,
                                                ixo_test::ExeDir() + L"\\" + self->png_);
    }
    // The keys go out even if no popup was found, and done_ ends the wait. A menu that did not
    // open thus fails the caller through shot_ at once instead of running into the six-second
    // limit.
    ixo_test::RunXdotool(L"key " + self->keys_);
    self->done_ = true;
  }

  static inline ShellWindowMenusTest* current_ = nullptr;
  bool shot_ = false;
  bool done_ = false;
  std::wstring png_, keys_;
};

TEST_F(ShellWindowMenusTest, AnswersFromTheWindowAndItsEngine) {
  MakeShellWithSpaces({"a", "b"});
  ASSERT_NE(shell_->menus(), nullptr);
  IxoShellWindowMenus& menus = Menus();
  IxoAppMenuHost& app = menus.app_menu_host();
  IxoMenuCommands& rows = menus.row_commands();
  EXPECT_EQ(app.Hwnd(), shell_->window_handle());
  EXPECT_EQ(rows.ShellWindowId(), browsers_[0]);
  EXPECT_EQ(app.CurrentSpaceId(), "a");
  EXPECT_EQ(app.SpaceEngineWindow(), browsers_[0]);
  EXPECT_EQ(app.Framework(), engine_.get());
  EXPECT_FALSE(app.IsIncognito());
  EXPECT_FALSE(rows.IsAgentDriven());

  ixo_framework::WindowSnapshot snapshot;
  ASSERT_TRUE(GetEngineWindowSnapshot(engine_.get(), browsers_[0], &snapshot));
  ASSERT_FALSE(snapshot.tabs.empty());
  int32_t active = 0;
  // The expected tab is taken from the engine's own snapshot, so the menus are compared with an
  // independent source. If no tab were active the value would stay 0 and the next check would
  // fail.
  for (const auto& tab : snapshot.tabs) {
    if (tab.active) active = tab.tab_id;
  }
  EXPECT_GT(active, 0);
  EXPECT_EQ(rows.ActiveTabId(), active);
  // The window shows no sidebar, so it lists no tab row; on the new tab page
  // the address field shows no address.
  EXPECT_EQ(menus.SidebarView(), nullptr);
  EXPECT_FALSE(app.HasTabs());
  EXPECT_TRUE(IsNewTabPageUrl(snapshot.url));
  EXPECT_EQ(app.NavigationState().url, L"");
  ASSERT_NE(rows.CachedWindow(browsers_[1]), nullptr);
  EXPECT_EQ(rows.CachedWindow(browsers_[1])->window_id, browsers_[1]);
  // An id that belongs to neither of the two windows must come back as unknown, both here and from
  // HostsBrowser.
  EXPECT_EQ(rows.CachedWindow(987654), nullptr);
  EXPECT_TRUE(rows.HostsBrowser(browsers_[1]));
  EXPECT_FALSE(rows.HostsBrowser(987654));

  // Switching through the menu's view presents the other Space.
  app.SwitchSpace("b");
  Pump();
  EXPECT_EQ(app.CurrentSpaceId(), "b");
  EXPECT_EQ(app.SpaceEngineWindow(), browsers_[1]);

  // What the window lacks answers as a missing service.
  EXPECT_FALSE(app.HasSpaceServices());
  EXPECT_FALSE(rows.HasBookmarkServices());
  EXPECT_FALSE(rows.PinRow("tab:1"));
  EXPECT_FALSE(app.QuitApplication());
  EXPECT_EQ(app.BookmarkSource(), nullptr);
  // Saved rows live in the coordinator's store: without it nothing is saved.
  EXPECT_EQ(rows.AddBookmark("", "t", "https://kept.example/"), "");
  EXPECT_EQ(rows.CreateBookmarkFolder("", "Folder"), "");
  EXPECT_FALSE(rows.SetItemUrl("row", "https://kept.example/"));
  EXPECT_TRUE(rows.SplitPanes("row").empty());
}

TEST_F(ShellWindowMenusTest, ExtensionsAnchorIsTheButtonOnTheScreen) {
  MakeShell(OpenEngineWindow(), "a");
  Front();
  const IxoShellLayout layout = Layout();
  ASSERT_LT(layout.extensions.left, layout.extensions.right);
  POINT topLeft{}, bottomRight{};
  ASSERT_TRUE(ExtensionsAnchorRect(layout, shell_->window_handle(), &topLeft, &bottomRight));
  // Only the top left corner is converted to the screen; the far corner is checked through the
  // width and height, which moving the rectangle does not change.
  POINT expected{layout.extensions.left, layout.extensions.top};
  ClientToScreen(shell_->window_handle(), &expected);
  EXPECT_EQ(topLeft.x, expected.x);
  EXPECT_EQ(topLeft.y, expected.y);
  EXPECT_EQ(bottomRight.x - topLeft.x, layout.extensions.right - layout.extensions.left);
  EXPECT_EQ(bottomRight.y - topLeft.y, layout.extensions.bottom - layout.extensions.top);

  // Not laid out, or no window: no anchor.
  IxoShellLayout bare = layout;
  // Left equals right, so the button has no width even though it is 20 high; that alone must count
  // as not laid out.
  bare.extensions = RECT{40, 10, 40, 30};
  EXPECT_FALSE(ExtensionsAnchorRect(bare, shell_->window_handle(), &topLeft, &bottomRight));
  EXPECT_FALSE(ExtensionsAnchorRect(layout, nullptr, &topLeft, &bottomRight));
}

// The command is called directly and no real input is sent, so the window is not brought to the
// front first.
TEST_F(ShellWindowMenusTest, NewTabFromTheMenuReachesTheEngine) {
  MakeShell(OpenEngineWindow(), "a");
  ixo_framework::WindowSnapshot before;
  ASSERT_TRUE(GetEngineWindowSnapshot(engine_.get(), shell_->ActiveBrowserId(), &before));
  IxoAppMenuHost& app = Menus().app_menu_host();
  app.NewTab();
  Pump();
  ixo_framework::WindowSnapshot after;
  ASSERT_TRUE(GetEngineWindowSnapshot(engine_.get(), shell_->ActiveBrowserId(), &after));
  EXPECT_EQ(after.tabs.size(), before.tabs.size() + 1);
}

TEST_F(ShellWindowMenusTest, RightClickOnTheSidebarToggleHidesTheSidebarByKeys) {
  MakeShell(OpenEngineWindow(), "a");
  Front();
  const IxoShellLayout layout = Layout();
  ASSERT_LT(layout.sidebarToggle.left, layout.sidebarToggle.right);
  // The sidebar has to start out shown, or the last check would pass without the menu doing
  // anything.
  ASSERT_FALSE(shell_->hosts()->sidebar_hidden());
  const POINT at{(layout.sidebarToggle.left + layout.sidebarToggle.right) / 2,
                 (layout.sidebarToggle.top + layout.sidebarToggle.bottom) / 2};
  // The first item carries the check; Down twice reaches "Hide Sidebar".
  ASSERT_TRUE(ClickAndAnswer(at, 3, L"ixo_shell_sidebar_toggle_menu.png", L"Down Down Return"));
  const ULONGLONG until = GetTickCount64() + 3000;
  // ClickAndAnswer returns once the keys are sent and the queue is drained, and the pick may be
  // recorded later than that, so it is awaited here for up to three seconds.
  while (Menus().last_pick().id.empty() && GetTickCount64() < until) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    Pump();
  }
  EXPECT_EQ(Menus().last_pick().id, "sidebar.hide");
  EXPECT_TRUE(shell_->hosts()->sidebar_hidden());
}

TEST_F(ShellWindowMenusTest, RightClickOnATabRowOpensTheTabMenu) {
  MakeShell(OpenEngineWindow(), "a");
  Front();
  const IxoShellLayout layout = Layout();
  ASSERT_LT(layout.sidebar.left, layout.sidebar.right);
  // This window lists no rows of its own, so the test hands the menus one made up for the real
  // active tab. Only the rectangle is invented: nothing needs to be painted there for the click to
  // reach it.
  ChromeRows rows;
  TabSelectionEntry row;
  row.key = "tab:" + std::to_string(Menus().ActiveTabId());
  row.firstTabId = Menus().ActiveTabId();
  row.rowRect = {layout.sidebar.left, layout.sidebar.top + 200, layout.sidebar.right,
                 layout.sidebar.top + 232};
  rows.tabRows = {row};
  Menus().SetRows(rows);
  // Inside the 32-high row: with a sidebar starting at (0, 0) the row spans y 200 to 232 and the
  // click lands at (40, 210).
  const POINT at{row.rowRect.left + 40, row.rowRect.top + 10};
  ASSERT_TRUE(ClickAndAnswer(at, 3, L"ixo_shell_tab_menu.png", L"Escape"));
  // Escape closes the menu without a choice, so no pick may be recorded.
  EXPECT_TRUE(Menus().last_pick().id.empty());
  EXPECT_TRUE(ixo_test::FileExists(ixo_test::ExeDir() + L"\\ixo_shell_tab_menu.png"));
}

TEST_F(ShellWindowMenusTest, PressOnTheAppMenuButtonOpensTheApplicationMenu) {
  MakeShell(OpenEngineWindow(), "a");
  Front();
  const IxoShellLayout layout = Layout();
  ASSERT_LT(layout.appMenu.left, layout.appMenu.right);
  const POINT at{(layout.appMenu.left + layout.appMenu.right) / 2,
                 (layout.appMenu.top + layout.appMenu.bottom) / 2};
  ASSERT_TRUE(ClickAndAnswer(at, 1, L"ixo_shell_app_menu.png", L"Escape"));
  EXPECT_EQ(Menus().press().last_press(), static_cast<int>(PT::kAppMenu));
  // The state must be reset once Escape has closed the menu, not just when an item is chosen.
  EXPECT_FALSE(Menus().app_menu().showing());
}

}  // namespace
}  // namespace ixo_client
