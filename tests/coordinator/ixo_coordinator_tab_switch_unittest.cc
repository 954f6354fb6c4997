// The tab switcher: its candidates over the stand-in engine's windows and
// the coordinator's window cache, and Ctrl+Tab held and released with real
// keys in a shell window the coordinator made, switching tab and Space, and
// cancelled by Escape or another window in front.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_coordinator_shell_window_fixture.h"
#include "ixo_engine_window_cache.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_stand_in_framework.h"
#include "ixo_tab_switch.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

using ixo_framework::TabId;
using ixo_framework::WindowId;

bool PumpUntil(const std::function<bool()>& done, ULONGLONG ms) {
  const ULONGLONG until = GetTickCount64() + ms;
  while (!done() && GetTickCount64() < until) ixo_test::PumpMessagesFor(10);
  return done();
}

// --- Candidates over real engine windows -------------------------------------------

class TabSwitchCandidatesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_ = std::make_unique<ixo_engine::IxoStandInFramework>(
        BuiltInCoordinator::HiddenEngineWindows(), nullptr);
    ASSERT_TRUE(engine_->Start());
  }
  // Opens a window with count tabs and appends their ids to tabs in order, the window's own first
  // tab leading. The addresses hold the window id, so tabs of different windows never share one.
  WindowId Window(const std::string& profile, std::vector<TabId>* tabs, int count,
                  uint8_t kind = ixo_framework::kUser) {
    const WindowId window = engine_->OpenWindowForTesting(kind, profile, "t0", "https://t0/");
    tabs->push_back(engine_->FindWindow(window)->tabs.front().id);
    for (int i = 1; i < count; ++i) {
      TabId tab = 0;
      const std::string url = "https://w" + std::to_string(window) + "t" + std::to_string(i) + "/";
      engine_->OpenTab(&tab, window, url.c_str());
      tabs->push_back(tab);
    }
    // Refreshed after the last tab is opened, so the cached record holds them all; candidates are
    // not found for a window without a record.
    cache_.Refresh(engine_.get(), window);
    return window;
  }
  // Describes the switcher's view with window active in front and tab selected in it. A tab
  // missing from ticks_ gets tick 0, which counts as never used. The ticks are read when the
  // candidates are built, not when the source is made.
  TabSwitchSource Source(WindowId active, TabId selected) {
    TabSwitchSource source;
    source.framework = engine_.get();
    source.cache = &cache_;
    source.activeBrowser = active;
    source.currentSpace = "here";
    source.selectedTab = selected;
    source.lastActiveTick = [this](int32_t tab) {
      auto it = ticks_.find(tab);
      return it == ticks_.end() ? 0 : it->second;
    };
    return source;
  }
  static std::vector<int32_t> Ids(const std::vector<TabSwitchEntry>& entries) {
    std::vector<int32_t> ids;
    for (const TabSwitchEntry& e : entries) ids.push_back(e.tabId);
    return ids;
  }

  std::unique_ptr<ixo_engine::IxoStandInFramework> engine_;
  EngineWindowCache cache_;
  std::map<int32_t, uint64_t> ticks_;
};

TEST_F(TabSwitchCandidatesTest, RecentTabsComeFirstAndNeverUsedOnesStayOut) {
  std::vector<TabId> t;
  const WindowId w = Window("P", &t, 4);
  // The active t[0] leads despite having the lowest tick; then come t[1] with 9 and t[3] with 7.
  ticks_ = {{t[0], 5}, {t[1], 9}, {t[3], 7}};  // t[2] was never active here
  ASSERT_TRUE(engine_->SetTabFaviconForTesting(w, t[1], 8, 8,
                                               std::vector<uint32_t>(8 * 8, 0x5a5a5a5a)));
  TabSwitchSource source = Source(w, t[0]);
  EXPECT_EQ(Ids(TabSwitchCandidates(source)), (std::vector<int32_t>{t[0], t[1], t[3]}))
      << "the active tab first, then by last use";
  const std::vector<TabSwitchEntry> entries = TabSwitchCandidates(source);
  EXPECT_EQ(entries[0].spaceId, "here");
  EXPECT_EQ(entries[0].windowId, w);
  EXPECT_EQ(entries[0].title, L"t0");

  // Forward selects the previous tab, backward the last tile; the row holds
  // only as many tiles as fit.
  std::vector<TabSwitchTile> tiles;
  // Starts at a value that is no tile index, so a call that left it alone would be noticed.
  int32_t selected = -1;
  BuildTabSwitchTiles(source, 1, 5, &tiles, &selected);
  ASSERT_EQ(tiles.size(), 3u);
  EXPECT_EQ(selected, 1);
  // Without Chromium behind it the engine has no page pictures.
  EXPECT_TRUE(tiles[0].thumbnailPixels.empty());
  EXPECT_EQ(tiles[0].thumbnailWidth, 0);
  // All four bytes of each pixel are alike, so the check does not depend on channel order: 8 x 8
  // pixels of 4 bytes make 256 bytes of 0x5a.
  EXPECT_EQ(tiles[1].faviconPixels, std::vector<uint8_t>(8 * 8 * 4, 0x5a)) << "its favicon";
  EXPECT_EQ(tiles[1].faviconWidth, 8);
  EXPECT_TRUE(tiles[0].faviconPixels.empty());
  // One step back from tile 0 wraps to the last of the three tiles, index 2.
  BuildTabSwitchTiles(source, -1, 5, &tiles, &selected);
  EXPECT_EQ(selected, 2);
  // Room for two tiles drops t[3], the least recently used of the three.
  BuildTabSwitchTiles(source, 1, 2, &tiles, &selected);
  // Each inner brace makes an entry from a tab id alone, so that Ids can be used on tiles.
  EXPECT_EQ(Ids({{tiles[0].tabId}, {tiles[1].tabId}}), (std::vector<int32_t>{t[0], t[1]}));
  EXPECT_EQ(selected, 1);
  // An active tab outside the tiles: forward starts at the first, backward at the last.
  source.selectedTab = 0;
  // No tab has id 0, so there is no active tile to step away from.
  BuildTabSwitchTiles(source, 1, 5, &tiles, &selected);
  EXPECT_EQ(selected, 0);
  BuildTabSwitchTiles(source, -1, 5, &tiles, &selected);
  EXPECT_EQ(selected, static_cast<int32_t>(tiles.size()) - 1);
  // One tile, or none: tile 0.
  BuildTabSwitchTiles(source, -1, 1, &tiles, &selected);
  EXPECT_EQ(selected, 0);
}

TEST_F(TabSwitchCandidatesTest, TilesAreTitledAsTabsNameThemselves) {
  const struct {
    const char* title;
    const char* url;
    const wchar_t* shown;
  } cases[] = {
      {"Shop", "https://www.shop.test/", L"Shop"},
      {"chrome://settings", "chrome://settings/", L"ixo://settings"},
      {"chrome://bookmarks", "chrome://bookmarks/", L"Bookmarks"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const WindowId w = engine_->OpenWindowForTesting(ixo_framework::kUser, "P", c.title, c.url);
    ASSERT_GT(w, 0);
    cache_.Refresh(engine_.get(), w);
    const TabId tab = engine_->FindWindow(w)->tabs.front().id;
    const std::vector<TabSwitchEntry> entries = TabSwitchCandidates(Source(w, tab));
    // No ticks are set here, so the active tab is listed even though it counts as never used. The
    // windows of earlier cases are still open but stay out, as the source does not name them.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].title, c.shown);
  }
}

TEST_F(TabSwitchCandidatesTest, OtherSpacesJoinOnlyWhenAskedAndOfTheSameProfile) {
  std::vector<TabId> here, there, elsewhere, agent;
  const WindowId w = Window("P", &here, 2);
  const WindowId v = Window("P", &there, 2);
  const WindowId other_profile = Window("Q", &elsewhere, 1);
  const WindowId agent_window = Window("P", &agent, 1);
  // The tabs that must stay out have the highest ticks, 8 and 9, so they would stand right behind
  // the active tab if they slipped in.
  ticks_ = {{here[0], 1}, {here[1], 2}, {there[0], 4}, {there[1], 3},
            {elsewhere[0], 8}, {agent[0], 9}};
  TabSwitchSource source = Source(w, here[1]);
  // Each extra entry tests one reason to be left out: no window yet, another profile, an agent's
  // Space. The last has the same profile and window kind as the others, so its Space id is all
  // that marks it.
  source.hostedSpaces = {{"here", w},
                         {"there", v},
                         {"unopened", 0},
                         {"other", other_profile},
                         {"agentspace-1", agent_window}};
  EXPECT_EQ(Ids(TabSwitchCandidates(source)), (std::vector<int32_t>{here[1], here[0]}))
      << "without the preference only the current Space";
  source.includeAllSpaces = true;
  const std::vector<TabSwitchEntry> all = TabSwitchCandidates(source);
  // The active tab leads, then ticks 4, 3 and 1 follow, which mixes the two Spaces rather than
  // listing one after the other.
  EXPECT_EQ(Ids(all), (std::vector<int32_t>{here[1], there[0], there[1], here[0]}));
  EXPECT_EQ(all[1].spaceId, "there");
  EXPECT_EQ(all[1].windowId, v);
  // No cached record of the presented window: nothing at all.
  source.activeBrowser = 999;
  // The hosted Spaces still name cached windows, but without a record of the active window they
  // are not used.
  EXPECT_TRUE(TabSwitchCandidates(source).empty());
}

TEST(TabSwitchColumnsTest, ColumnsFollowTheWorkArea) {
  const auto same = [](int v) { return v; };
  const auto doubled = [](int v) { return v * 2; };
  EXPECT_EQ(TabSwitchColumns(600, same), 2u);
  EXPECT_EQ(TabSwitchColumns(1280, same), 5u);
  // Narrower than a single tile, yet the count never reaches zero.
  EXPECT_EQ(TabSwitchColumns(100, same), 1u);
  // With sizes doubled, 1200 has room for as many columns as 600 has at normal size.
  EXPECT_EQ(TabSwitchColumns(1200, doubled), 2u);
}

// --- Ctrl+Tab in a shell window ----------------------------------------------------

class IxoCoordinatorTabSwitchTest : public CoordinatorWorkShellTest {
 protected:
  // Ctrl is let go even after a test that failed while holding it; otherwise the key would still
  // be down for the next one.
  void TearDown() override {
    (void)ixo_test::RunXdotool(L"keyup ctrl");
    CloseTabSwitcher();
  }
  // Opens tabs and activates each in turn, as a person visits them.
  std::vector<TabId> VisitTabs(WindowId window, const std::vector<std::string>& urls) {
    // Index 0 is the tab the window already had, so urls[i] ends up at tabs[i + 1].
    std::vector<TabId> tabs{engine_->FindWindow(window)->tabs.front().id};
    for (const std::string& url : urls) {
      TabId tab = 0;
      engine_->OpenTab(&tab, window, url.c_str());
      tabs.push_back(tab);
    }
    // Activated in order, so the returned list runs from least to most recently used and its last
    // tab is the active one.
    for (TabId tab : tabs) {
      engine_->ActivateTab(window, tab);
      // The shell's refresh has taken the tab as the most recently used.
      EXPECT_TRUE(ixo_test::WaitForState(
          [&] {
            for (TabId other : tabs) {
              // An equal tick is not enough: two visits with the same tick would leave the order
              // of the tiles open.
              if (other != tab && shell_->TabLastActiveTick(other) >= shell_->TabLastActiveTick(tab))
                return false;
            }
            return true;
          },
          "tab " + std::to_string(tab) + " to be the shell's most recent"));
    }
    return tabs;
  }
  // The model's active is an index into its tabs, not an id. A window the engine does not know
  // gives 0.
  TabId ActiveTab(WindowId window) {
    const auto* model = engine_->FindWindow(window);
    return model ? model->tabs[model->active].id : 0;
  }
  // Looks for the window on screen, whereas OpenTabSwitcher finds the switcher itself, which
  // already exists during the delay before it shows.
  bool SwitcherVisible() {
    HWND window = FindWindowW(kTabSwitchClass, nullptr);
    return window && IsWindowVisible(window);
  }
  bool Keys(const std::wstring& keys) {
    // The keys go to whichever window is in front, so the shell window is brought there first.
    SetForegroundWindow(hwnd_);
    return ixo_test::RunXdotool(keys);
  }
  void Shot(const wchar_t* name) {
    RECT area{};
    GetWindowRect(hwnd_, &area);
    // Captures the screen area instead of the window's own content, so the switcher, a separate
    // window above the shell, is in the picture.
    EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr, ixo_test::ExeDir() + L"\\" + name));
  }

};

TEST_F(IxoCoordinatorTabSwitchTest, AQuickCtrlTabSwitchesToThePreviousTabUnseen) {
  const std::vector<TabId> tabs = VisitTabs(window_, {"https://two.example/",
                                                      "https://three.example/"});
  ASSERT_EQ(ActiveTab(window_), tabs[2]);
  // Press and release go in one command, so that Ctrl is up again before the 250 ms show delay has
  // passed.
  ASSERT_TRUE(Keys(L"keydown ctrl key Tab keyup ctrl"));
  bool seen = false;
  PumpUntil(
      [&] {
        // Sampled on every poll, so a switcher that showed up briefly and closed again is still
        // likely to be caught.
        seen = seen || SwitcherVisible();
        return ActiveTab(window_) != tabs[2] && !OpenTabSwitcher();
      },
      2000);
  EXPECT_EQ(ActiveTab(window_), tabs[1]) << "the previously used tab";
  EXPECT_FALSE(seen) << "the switcher never showed";
  EXPECT_EQ(OpenTabSwitcher(), nullptr);
}

TEST_F(IxoCoordinatorTabSwitchTest, HeldCtrlWalksTheTilesAndTheReleaseSwitches) {
  const std::vector<TabId> tabs = VisitTabs(window_, {"https://two.example/",
                                                      "https://three.example/",
                                                      "https://four.example/"});
  // Ctrl stays down until the keyup near the end; the commands in between send Tab alone and count
  // on that.
  ASSERT_TRUE(Keys(L"keydown ctrl key Tab"));
  ASSERT_TRUE(PumpUntil([&] { return OpenTabSwitcher() && OpenTabSwitcher()->shown(); }, 10000))
      << "held past 250 ms, the switcher shows";
  // Valid while the switcher is open. After the release the test asks OpenTabSwitcher again and
  // does not touch this pointer.
  IxoTabSwitch* open = OpenTabSwitcher();
  ASSERT_EQ(open->tiles().size(), 4u);
  EXPECT_EQ(open->tiles()[0].tabId, tabs[3]);
  EXPECT_EQ(open->tiles()[1].tabId, tabs[2]);
  // The tiles run tabs[3], tabs[2], tabs[1], tabs[0], and the first Tab has already moved from
  // tile 0 to tile 1.
  EXPECT_EQ(open->selected(), 1);
  ASSERT_TRUE(ixo_test::RunXdotool(L"key Tab"));
  ASSERT_TRUE(PumpUntil([&] { return OpenTabSwitcher()->selected() == 2; }, 10000));
  EXPECT_TRUE(SwitcherVisible());
  ASSERT_TRUE(ixo_test::WaitForPainted(open->Hwnd()));
  Shot(L"coordinator_tab_switcher.png");
  // The window sits over the middle of the shell window.
  RECT frame{}, over{};
  GetWindowRect(hwnd_, &frame);
  GetWindowRect(open->Hwnd(), &over);
  // Halving whole pixels can drop a remainder, so a difference of one is allowed.
  EXPECT_LE(std::abs((frame.left + frame.right) / 2 - (over.left + over.right) / 2), 1);
  // Four tiles, two outer margins and three gaps: 768 + 32 + 36 = 836 pixels.
  EXPECT_EQ(over.right - over.left, 4 * 192 + 2 * 16 + 3 * 12);
  // From tile 2 the two presses go to 3 and then round to 0.
  ASSERT_TRUE(ixo_test::RunXdotool(L"key Tab key Tab"));
  ASSERT_TRUE(PumpUntil([&] { return OpenTabSwitcher()->selected() == 0; }, 10000))
      << "the selection wraps";
  ASSERT_TRUE(ixo_test::RunXdotool(L"key shift+Tab"));
  ASSERT_TRUE(PumpUntil([&] { return OpenTabSwitcher()->selected() == 3; }, 10000))
      << "Shift walks back";
  ASSERT_TRUE(ixo_test::RunXdotool(L"keyup ctrl"));
  ASSERT_TRUE(PumpUntil([&] { return !OpenTabSwitcher(); }, 10000));
  EXPECT_EQ(ActiveTab(window_), tabs[0]) << "the fourth tile, the least recent tab";
  EXPECT_FALSE(SwitcherVisible());
}

TEST_F(IxoCoordinatorTabSwitchTest, EscapeWhileHeldCancelsWithoutSwitching) {
  const std::vector<TabId> tabs = VisitTabs(window_, {"https://two.example/"});
  ASSERT_TRUE(Keys(L"keydown ctrl key Tab key Tab"));
  ASSERT_TRUE(PumpUntil([&] { return OpenTabSwitcher() && OpenTabSwitcher()->shown(); }, 10000));
  ASSERT_TRUE(ixo_test::RunXdotool(L"key Escape"));
  ASSERT_TRUE(PumpUntil([&] { return !OpenTabSwitcher(); }, 10000));
  // Ctrl was still down when the switcher closed. Its release is sent and waited for, so the tab
  // is read after the whole key sequence.
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"keyup ctrl"));
  EXPECT_EQ(ActiveTab(window_), tabs[1]) << "nothing switched";
}

// The keyboard hook learns at once that Escape is taken; the switcher closes
// from the call it posts, once the hook has returned, and nothing switches.
TEST_F(IxoCoordinatorTabSwitchTest, EscapeIsTakenAtOnceAndTheSwitcherClosesAfterTheHook) {
  const std::vector<TabId> tabs = VisitTabs(window_, {"https://two.example/"});
  // Opened by a call, with no Ctrl key really down. No messages are pumped before the Escape call,
  // so the switcher gets no chance to switch on its own first.
  ShowTabSwitcher(shell_, 1, kTabSwitchCtrl);
  ASSERT_TRUE(IsTabSwitcherHolding());
  // Another key is refused and leaves the switcher open.
  EXPECT_FALSE(CancelTabSwitcherOnEscape(VK_TAB));
  EXPECT_TRUE(CancelTabSwitcherOnEscape(VK_ESCAPE));
  // The close has been posted but nothing has dispatched it yet; the pumping below does.
  EXPECT_NE(OpenTabSwitcher(), nullptr) << "closed inside the hook";
  ASSERT_TRUE(PumpUntil([] { return !OpenTabSwitcher(); }, 10000));
  EXPECT_EQ(ActiveTab(window_), tabs[1]) << "nothing switched";
}

using IxoCoordinatorTabSwitchDeathTest = IxoCoordinatorTabSwitchTest;

// Read at run time, so the compiler cannot see the write below is wrong.
int* volatile g_nowhere = nullptr;

// The switch runs in ordinary message dispatch: a fault in it ends the
// program as any unhandled fault does, where a timer callback would carry on
// past it with the switch half done.
TEST_F(IxoCoordinatorTabSwitchDeathTest, AFaultWhileSwitchingEndsTheProgram) {
  (void)VisitTabs(window_, {"https://two.example/"});
  // The statement runs in a child process, so the commit hook set there never reaches the other
  // tests. If the fault were swallowed, the child would leave with 3 when the switcher has closed
  // or 4 when it is still open, and neither matches the expected code.
  EXPECT_EXIT(
      {
        SetTabSwitcherCommitHookForTesting([] { *g_nowhere = 1; });
        // Held with a Ctrl key that is not down: it switches once its show
        // delay has passed.
        ShowTabSwitcher(shell_, 1, kTabSwitchCtrl);
        PumpUntil([] { return !OpenTabSwitcher(); }, 10000);
        std::exit(OpenTabSwitcher() ? 4 : 3);
      },
      testing::ExitedWithCode(static_cast<int>(STATUS_ACCESS_VIOLATION)), "");
}

TEST_F(IxoCoordinatorTabSwitchTest, AnotherWindowInFrontCancelsWithoutSwitching) {
  const std::vector<TabId> tabs = VisitTabs(window_, {"https://two.example/"});
  ASSERT_TRUE(Keys(L"keydown ctrl key Tab key Tab"));
  ASSERT_TRUE(PumpUntil([&] { return OpenTabSwitcher() && OpenTabSwitcher()->shown(); }, 10000));
  // A window of its own, as another program's would be.
  HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 300,
                               300, 300, 200, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(other, nullptr);
  SetForegroundWindow(other);
  // Kept in a variable and checked after the cleanup: an ASSERT here would return with Ctrl still
  // held and the extra window left in front.
  const bool cancelled = PumpUntil([&] { return !OpenTabSwitcher(); }, 10000);
  EXPECT_TRUE(ixo_test::SendInputAndWait(L"keyup ctrl"));
  DestroyWindow(other);
  EXPECT_TRUE(cancelled) << "the next poll finds another window in front";
  EXPECT_EQ(ActiveTab(window_), tabs[1]) << "nothing switched";
}

TEST_F(IxoCoordinatorTabSwitchTest, ATileOfAnotherSpaceSwitchesTheWindowToThatSpace) {
  // Without this preference the tiles come from the current Space alone, and the quick Ctrl+Tab
  // below could not leave it.
  coordinator_->preferences().SetTabSwitcherIncludesAllSpaces(true);
  // The engine opens windows only for profiles it has.
  std::string error;
  ASSERT_TRUE(engine_->RunControlCommand(R"({"cmd":"addProfile","id":"Profile 2"})", &error))
      << error;
  IxoSpace home;
  home.name = "Home";
  home.profileId = "Profile 2";
  const std::string other = manager_->AddRestoredSpace(home);
  ASSERT_FALSE(other.empty());
  // The Space has to be shown once so that it gets an engine window, which spaces() then maps from
  // the Space's id.
  coordinator_->reactions().ShowSpaceInWindow(window_, other, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return shell_->CurrentSpaceId() == other; }, 3000));
  const auto browsers = shell_->host().spaces();
  // Checked first because at() throws for a missing key.
  ASSERT_TRUE(browsers.count(other));
  const WindowId home_window = browsers.at(other);
  // Visited while this Space is in front, which makes home_tabs[1] the most recent of its tabs
  // before the window returns to the first Space.
  const std::vector<TabId> home_tabs = VisitTabs(home_window, {"https://home.example/"});
  shell_->SwitchSpace(space_);
  ASSERT_TRUE(PumpUntil([&] { return shell_->CurrentSpaceId() == space_; }, 3000));
  // Lets the work posted by the switch back finish, so the tab read next and the order the
  // switcher sees are settled.
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  const TabId work_tab = ActiveTab(window_);

  // The work tab is tile 0 and home_tabs[1], the tab used just before it, is tile 1, so one quick
  // Tab lands in the other Space.
  ASSERT_TRUE(Keys(L"keydown ctrl key Tab keyup ctrl"));
  EXPECT_TRUE(PumpUntil([&] { return shell_->CurrentSpaceId() == other && !OpenTabSwitcher(); },
                        3000))
      << "the window shows the Space of the previously used tab";
  // Each Space has its own engine window, so the active tab of both can be checked separately.
  EXPECT_EQ(ActiveTab(home_window), home_tabs[1]);
  EXPECT_EQ(ActiveTab(window_), work_tab) << "the Space left keeps its tab";
}

}  // namespace
}  // namespace ixo_client
