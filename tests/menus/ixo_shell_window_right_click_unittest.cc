// Right clicks on a real shell window with a real sidebar view around the
// in-process stand-in engine: each region opens its own menu with the rows
// the view shows at the click, and a pick reaches its command. The pure
// parts of the dispatch (order, split panes, saved rows' tabs) as tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_bookmark_menu.h"
#include "ixo_engine_window_cache.h"
#include "ixo_i18n.h"
#include "ixo_menu.h"
#include "ixo_pinned_menu.h"
#include "ixo_sidebar_area_menu.h"
#include "ixo_shell_window_host_interfaces.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_shell_window_menus.h"
#include "ixo_shell_app_menu_host.h"
#include "ixo_app_menu.h"
#include "ixo_shell_window_right_click.h"
#include "ixo_space_manager.h"
#include "ixo_tab_group_menu.h"
#include "ixo_tab_menu.h"
#include "menus/ixo_two_space_operations.h"
#include "ixo_text_conversion.h"
#include "shell/ixo_reader_in_snapshot.h"
#include "shell/ixo_shell_window_fixture.h"
#include "shell/ixo_test_sidebar_model_host.h"
#include "shell/ixo_test_strip_sources.h"

namespace ixo_client {
namespace {

using ixo_framework::TabId;
using ixo_framework::WindowId;
using RC = ChromeRightClickTarget;

constexpr int R(RC target) { return static_cast<int>(target); }

// --- The dispatch's pure parts

TEST(IxoRightClickOrderTest, PipsComeAfterTheTopBarAndBeforeTheRows) {
  IxoShellLayout l;
  l.sidebar = {0, 0, 240, 600};
  l.sidebarToggle = {10, 10, 30, 30};
  ChromeRows rows;
  TabSelectionEntry tab;
  tab.rowRect = {0, 120, 240, 150};
  rows.tabRows = {tab};
  // The second pip lies over the tab row: the pip wins.
  const std::vector<RECT> pips = {{20, 560, 48, 588}, {52, 130, 80, 158}};
  struct Case {
    bool collapsed, floating, agent;
    POINT p;
    int target, index;
  } cases[] = {
      {false, false, false, {30, 570}, R(RC::kSpacePip), 0},
      {false, false, false, {60, 140}, R(RC::kSpacePip), 1},
      {false, false, false, {100, 140}, R(RC::kTabRow), 0},
      {false, false, false, {100, 570}, R(RC::kSidebarArea), -1},
      // Agent-driven windows keep the pips, not the rows.
      {false, false, true, {30, 570}, R(RC::kSpacePip), 0},
      {false, false, true, {100, 140}, R(RC::kNone), -1},
      // A collapsed sidebar has no pips unless it floats.
      {true, false, false, {30, 570}, R(RC::kNone), -1},
      {true, true, false, {30, 570}, R(RC::kSpacePip), 0},
      {true, false, false, {15, 15}, R(RC::kSidebarToggle), -1},
  };
  for (const Case& c : cases) {
    ChromeScene scene;
    scene.layout = &l;
    scene.rows = &rows;
    scene.sidebarCollapsed = c.collapsed;
    scene.sidebarFloating = c.floating;
    scene.agentDriven = c.agent;
    scene.pipAt = [&](POINT p) {
      for (size_t i = 0; i < pips.size(); ++i) {
        if (PtInRect(&pips[i], p)) return static_cast<int>(i);
      }
      return -1;
    };
    const ChromeHit hit = ChromeRightClickAt(scene, c.p);
    EXPECT_EQ(hit.target, c.target) << c.p.x << "," << c.p.y << " agent " << c.agent;
    EXPECT_EQ(hit.index, c.index) << c.p.x << "," << c.p.y;
  }
}

TEST(IxoRightClickOrderTest, APipSwitchesThenOffersTheAreaMenuOutsideIncognitoWindows) {
  SpacePip other;
  other.id = "b";
  SpacePip shown;
  shown.id = "a";
  SpacePip task;
  task.id = "agentspace-1";
  task.isAgent = true;
  task.taskId = "t1";
  const struct {
    const SpacePip* pip;
    bool incognito;
    bool finish, switches, menu;
  } cases[] = {
      {&other, false, false, true, true},  {&other, true, false, true, false},
      {&shown, false, false, false, true}, {&shown, true, false, false, false},
      {&task, false, true, false, false},  {&task, true, true, false, false},
  };
  for (const auto& c : cases) {
    const PipRightClick action = PipRightClickOf(*c.pip, "a", c.incognito);
    EXPECT_EQ(action.finishTaskMenu, c.finish) << c.pip->id << " incognito " << c.incognito;
    EXPECT_EQ(action.switchSpace, c.switches) << c.pip->id << " incognito " << c.incognito;
    EXPECT_EQ(action.areaMenu, c.menu) << c.pip->id << " incognito " << c.incognito;
  }
}

TEST(IxoRightClickOrderTest, TheClickedPaneOfASplitRow) {
  SidebarTabRow plain;
  plain.rect = {0, 0, 200, 30};
  plain.panes.resize(1);
  SidebarTabRow four = plain;
  four.split = 0;
  four.panes.resize(4);
  four.paneRects = {{50, 0, 100, 30}, {100, 0, 150, 30}, {150, 0, 200, 30}};
  SidebarTabRow bare = four;  // A split whose panes are not laid out.
  bare.paneRects.clear();
  const struct {
    const SidebarTabRow* row;
    POINT p;
    int pane;
  } cases[] = {
      {&plain, {120, 10}, 0}, {&four, {10, 10}, 0},  {&four, {60, 10}, 1},
      {&four, {110, 10}, 2},  {&four, {160, 10}, 3}, {&four, {250, 10}, 0},
      {&bare, {160, 10}, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitRowPaneAt(*c.row, c.p), c.pane) << c.p.x;
}

TEST(IxoRightClickOrderTest, SavedRowTabsArePositiveLiveTabsInPaneOrder) {
  SidebarItemRow closed;
  closed.tabId = 5;
  SidebarItemRow single;
  single.liveTab = true;
  single.tabId = 5;
  SidebarItemRow split = single;
  split.secondPane.tabId = 9;
  split.furtherTabIds = {0, 12};
  SidebarItemRow secondOnly = split;
  secondOnly.tabId = 0;
  secondOnly.furtherTabIds.clear();
  const struct {
    const SidebarItemRow* row;
    std::vector<int32_t> tabs;
  } cases[] = {
      {&closed, {}}, {&single, {5}}, {&split, {5, 9, 12}}, {&secondOnly, {9}},
  };
  for (const auto& c : cases) EXPECT_EQ(SavedRowTabIds(*c.row), c.tabs);
}

TEST(IxoRightClickOrderTest, RowCopiesCarryWhatTheRowMenusRead) {
  SidebarTabRow split;
  split.key = SidebarItemKey::Tab(3);
  split.split = 0;
  split.rect = {0, 40, 200, 70};
  split.panes = {{3, L"left", L"https://l.example/"},
                 {4, L"right", L"https://r.example/"},
                 {6, L"third", L"https://t.example/"}};
  ixo_framework::WindowSnapshot snapshot;
  snapshot.tabs.resize(2);
  snapshot.tabs[0].tab_id = 4;
  snapshot.tabs[0].group_token = "wrong";
  snapshot.tabs[1].tab_id = 3;
  snapshot.tabs[1].group_token = "g1";
  const TabSelectionEntry tab = TabRowEntry(split, &snapshot);
  EXPECT_EQ(tab.key, "tab:3");
  EXPECT_TRUE(tab.isSplit);
  EXPECT_EQ(tab.RowTabs(), (std::vector<int32_t>{3, 4, 6}));
  EXPECT_EQ(tab.url, "https://l.example/");
  EXPECT_EQ(tab.secondUrl, "https://r.example/");
  EXPECT_EQ(tab.paneUrls, std::vector<std::string>{"https://t.example/"});
  EXPECT_EQ(tab.title, L"left");
  EXPECT_EQ(tab.groupToken, "g1");
  EXPECT_EQ(TabRowEntry(split, nullptr).groupToken, "");

  SidebarItemRow folder;
  folder.itemId = "F1";
  folder.folder = true;
  folder.title = L"Projects";
  EXPECT_EQ(SavedRowEntry(folder).key, "folder:F1");
  EXPECT_TRUE(SavedRowEntry(folder).isFolder);
  SidebarItemRow cell;
  cell.itemId = "P1";
  cell.url = "https://a.example/";
  cell.secondUrl = "https://b.example/";
  cell.furtherUrls = {"https://c.example/"};
  cell.layout = "horizontal";
  cell.icon = "ixo:star";
  cell.liveTab = true;
  cell.tabId = 8;
  cell.rect = {4, 5, 6, 7};
  const TabSelectionEntry saved = SavedRowEntry(cell);
  EXPECT_EQ(saved.key, "cell:P1");
  EXPECT_EQ(saved.guid, "P1");
  EXPECT_EQ(saved.secondUrl, "https://b.example/");
  EXPECT_EQ(saved.paneUrls, std::vector<std::string>{"https://c.example/"});
  EXPECT_EQ(saved.layout, "horizontal");
  EXPECT_EQ(saved.customIcon, "ixo:star");
  EXPECT_TRUE(saved.hasLiveTabs);
  EXPECT_EQ(saved.liveTabIds, std::vector<int32_t>{8});
  EXPECT_EQ(saved.rowRect, cell.rect);
}

TEST(IxoRightClickOrderTest, GroupColourComesFromTheSnapshot) {
  ixo_framework::WindowSnapshot snapshot;
  snapshot.groups.resize(2);
  snapshot.groups[0].group_token = "a";
  snapshot.groups[0].color = 1;
  snapshot.groups[1].group_token = "b";
  snapshot.groups[1].color = 8;
  EXPECT_EQ(GroupColorIn(&snapshot, "a"), TabGroupColors()[1].value);
  EXPECT_EQ(GroupColorIn(&snapshot, "b"), TabGroupColors()[8].value);
  EXPECT_EQ(GroupColorIn(&snapshot, "c"), TabGroupColors()[0].value);
  EXPECT_EQ(GroupColorIn(nullptr, "a"), TabGroupColors()[0].value);
}

// --- A real shell window and its sidebar view

// One running agent task of the window.
struct OneAgentTask final : IxoAgentSpaceSource {
  std::vector<AgentSpaceSummary> ListSummaries(int64_t) override {
    AgentSpaceSummary task;
    task.taskId = "task-7";
    task.spaceId = "agentspace-7";
    task.agentName = L"Helper";
    task.number = 7;
    return {task};
  }
};

// One top-level row of an open popup: its label ("-" for a separator) and
// whether it can be chosen.
struct MenuRow {
  std::wstring label;
  bool enabled = true;
  bool operator==(const MenuRow&) const = default;
};

void PrintTo(const MenuRow& row, std::ostream* os) {
  *os << WideToUtf8(row.label) << (row.enabled ? "" : " (disabled)");
}

// A label as the popup shows it: without what follows a tab.
std::wstring Shown(const std::wstring& label) { return label.substr(0, label.find(L'\t')); }

std::vector<MenuRow> RowsOf(const std::vector<IxoMenuItem>& items) {
  std::vector<MenuRow> rows;
  for (const IxoMenuItem& item : items) {
    rows.push_back({item.separator ? L"-" : Shown(item.label), item.separator || item.enabled});
  }
  return rows;
}

using ixo_test::ClipboardText;

class ShellRightClickTest : public ShellWindowTest {
 protected:
  // Spaces "a" (shown) and "b"; in "a" four more tabs, the first two a group
  // titled "Research"; a pinned "Mail" tile and a "Docs" bookmark.
  // The window's tabs are read from the cache kept from the engine's reports;
  // with `withCache` from one the test reads once, after the set-up.
  void MakeSidebarShell(bool withOperations = false, bool withAgentTask = false,
                        bool withCache = false) {
    host_.pinned = {Row("P1", "Mail", "https://mail.example/")};
    host_.bookmarks = {Row("B1", "Docs", "https://docs.example/")};
    MakeShellWithSpaces({"a", "b"}, [&](ShellWindowParams* p) {
      p->sidebar_model = &host_;
      p->spaces = &spaces_;
      p->appearance = &appearance_;
      p->cache = withCache ? &cache_ : &reported_;
      if (withOperations) p->services.operations = &operations_;
      if (withAgentTask) {
        p->agent_spaces = &agents_;
        p->services.presentation = &services_;
      }
    });
    window_ = browsers_[0];
    for (const char* url : {"https://alpha.example/", "https://beta.example/",
                            "https://gamma.example/", "https://delta.example/"}) {
      TabId tab = 0;
      engine_->OpenTab(&tab, window_, url);
      ASSERT_GT(tab, 0);
      tabs_.push_back(tab);
    }
    const std::string ids = "[" + std::to_string(tabs_[0]) + "," + std::to_string(tabs_[1]) + "]";
    const char* group = engine_->CreateTabGroup(window_, ids.c_str());
    ASSERT_NE(group, nullptr);
    group_ = group;
    engine_->SetTabGroupTitle(window_, group_.c_str(), "Research");
    if (withCache) {
      ASSERT_TRUE(cache_.Refresh(engine_.get(), window_));
    }
    shell_->SetLayoutMode(kIxoShellLayoutBalanced);
    SetClientSize(1100, 700);
    HWND hwnd = shell_->window_handle();
    SetWindowPos(hwnd, HWND_TOP, 40, 40, 0, 0, SWP_NOSIZE);
    SetForegroundWindow(hwnd);
    // Keys held with a click reach it only once it is in front.
    ASSERT_TRUE(ixo_test::WaitForForeground(hwnd));
    Resync();
    ASSERT_NE(View(), nullptr);
  }
  static SidebarRow Row(const char* id, const char* title, const char* url) {
    SidebarRow row;
    row.id = id;
    row.title = title;
    row.url = url;
    return row;
  }
  IxoShellWindowMenus& Menus() { return *shell_->menus(); }
  static POINT Middle(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
  // The index of the tab row showing `tab`; -1 when none does.
  int RowOf(TabId tab) {
    const auto& rows = View()->TabRows();
    for (size_t i = 0; i < rows.size(); ++i) {
      if (!rows[i].panes.empty() && rows[i].panes[0].tabId == tab) return static_cast<int>(i);
    }
    return -1;
  }
  // Real input; returns once it and what it posted are handled (a popup it
  // opens runs its loop inside that).
  ::testing::AssertionResult Xdo(const std::wstring& command) {
    ::testing::AssertionResult ran = ixo_test::SendInputAndWait(command);
    return ran ? ixo_test::WaitForPostedMessages() : ran;
  }
  // A real Ctrl+click at the client point; returns once `selected` holds.
  // Sent without the input marker, whose keyboard hook holds the Ctrl back
  // behind the click.
  void CtrlClick(POINT client, const std::function<bool()>& selected) {
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + ScreenAt(client) +
                                     L" keydown ctrl click 1 keyup ctrl"));
    ASSERT_TRUE(ixo_test::WaitForState(selected, "the Ctrl+click to select the row"));
  }
  std::wstring ScreenAt(POINT client) {
    ClientToScreen(shell_->window_handle(), &client);
    return std::to_wstring(client.x) + L" " + std::to_wstring(client.y);
  }
  size_t TabCount() { return engine_->FindWindow(window_)->tabs.size(); }
  bool HasTabWithUrl(const std::string& url) {
    for (const auto& tab : engine_->FindWindow(window_)->tabs) {
      if (tab.url == url) return true;
    }
    return false;
  }

  // A real right click at the client point. While its popup is open, its
  // rows are read, `png` saved when given, and the row labelled `pick` is
  // clicked for real; without one the popup is ended. `seenSpace` is the
  // window's Space while the popup showed. False when no popup opened.
  bool RightClick(POINT client, const std::wstring& pick = L"", const std::wstring& png = L"") {
    return RunMenu(
        [&] { return static_cast<bool>(Xdo(L"mousemove " + ScreenAt(client) + L" click 3")); },
        pick, png);
  }
  // The same for a message posted to the window.
  bool PostAndWatch(UINT msg, WPARAM wp, LPARAM lp) {
    HWND hwnd = shell_->window_handle();
    return RunMenu([&] { return PostMessageW(hwnd, msg, wp, lp) != FALSE; }, L"", L"");
  }
  bool RunMenu(const std::function<bool()>& open, const std::wstring& pick,
               const std::wstring& png) {
    seen_.clear();
    seenSpace_.clear();
    pick_ = pick;
    png_ = png;
    opened_ = false;
    finished_ = false;
    waitedUntil_ = GetTickCount64() + 2500;
    current_ = this;
    const UINT_PTR poll = SetTimer(nullptr, 0, 100, &ShellRightClickTest::Poll);
    if (!open()) {
      KillTimer(nullptr, poll);
      return false;
    }
    const ULONGLONG until = GetTickCount64() + 8000;
    while (!finished_ && GetTickCount64() < until) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
      Pump();
    }
    KillTimer(nullptr, poll);
    EXPECT_TRUE(ixo_test::WaitForMenusClosed());
    current_ = nullptr;
    return opened_;
  }
  // Timer of the test's thread; it fires inside the popup's modal loop too.
  static void CALLBACK Poll(HWND, UINT, UINT_PTR, DWORD) {
    ShellRightClickTest* self = current_;
    if (!self || self->finished_) return;
    HWND popup = FindWindowW(L"#32768", nullptr);
    if (self->opened_) {
      // Picked: done once the popup went. A lost click ends the popup, so the
      // test fails instead of hanging.
      if (!popup || !IsWindowVisible(popup)) {
        self->finished_ = true;
      } else if (GetTickCount64() > self->waitedUntil_) {
        EndMenu();
        self->finished_ = true;
      }
      return;
    }
    HMENU menu = popup && IsWindowVisible(popup)
                     ? reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0))
                     : nullptr;
    if (!menu || GetMenuItemCount(menu) <= 0) {
      if (GetTickCount64() > self->waitedUntil_) self->finished_ = true;
      return;
    }
    // Read and clicked once it shows whole; 5 s on, the click goes anyway and
    // a lost one fails the test.
    if (!ixo_test::IsShownWhole(popup) && GetTickCount64() <= self->waitedUntil_ + 5000) return;
    self->opened_ = true;
    self->seenSpace_ = self->shell_->CurrentSpaceId();
    int wanted = -1;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
      const MenuItemData* data = MenuItemDataAt(menu, i);
      MenuRow row;
      if (data) {
        row.label = data->isSeparator ? L"-" : Shown(data->label);
      } else {
        // A popup of plain strings.
        wchar_t text[256] = {};
        GetMenuStringW(menu, i, text, 256, MF_BYPOSITION);
        row.label = (GetMenuState(menu, i, MF_BYPOSITION) & MF_SEPARATOR) ? L"-" : Shown(text);
      }
      row.enabled = (GetMenuState(menu, i, MF_BYPOSITION) & MF_GRAYED) == 0;
      if (!self->pick_.empty() && row.label == Shown(self->pick_) && row.enabled) wanted = i;
      self->seen_.push_back(row);
    }
    if (!self->png_.empty()) {
      EXPECT_TRUE(ixo_test::WaitForPainted(popup));
      RECT box{};
      GetWindowRect(popup, &box);
      ixo_test::SaveScreenAreaPng(box, nullptr, ixo_test::ExeDir() + L"\\" + self->png_);
    }
    RECT item{};
    if (wanted >= 0 && GetMenuItemRect(nullptr, menu, wanted, &item)) {
      const POINT centre = Middle(item);
      self->waitedUntil_ = GetTickCount64() + 4000;
      ixo_test::RunXdotool(L"mousemove " + std::to_wstring(centre.x) + L" " +
                           std::to_wstring(centre.y) + L" click 1");
      return;
    }
    EndMenu();
    self->finished_ = true;
  }
  bool Contains(const std::wstring& label) const {
    return std::any_of(seen_.begin(), seen_.end(),
                       [&](const MenuRow& row) { return row.label == Shown(label); });
  }

  // The window's tabs read from the engine into the cache, with the engine's
  // active tab then replaced by a reader standing for `page`, as the cache
  // reports a reader view: the sidebar shows `page` as active.
  void ShowReaderInCacheOf(TabId page) {
    ASSERT_TRUE(cache_.Refresh(engine_.get(), window_));
    ixo_framework::WindowSnapshot snapshot = *cache_.Find(window_);
    ASSERT_TRUE(PutReaderOf(&snapshot, page));
    cache_.Update(snapshot);
    Resync();
    ASSERT_TRUE(ixo_test::PumpMessagesUntil([&] { return View()->ActiveTabId() == page; }, 5000));
  }
  // The row of the open popup with that label; null when it showed none.
  const MenuRow* SeenRow(const std::wstring& label) const {
    for (const MenuRow& row : seen_) {
      if (row.label == Shown(label)) return &row;
    }
    return nullptr;
  }

  static inline ShellRightClickTest* current_ = nullptr;
  EngineWindowCache cache_;
  TestSidebarModelHost host_;
  TestStripSpaces spaces_{{{"a", "Alpha"}, {"b", "Beta"}}};
  TestBalancedAppearance appearance_;
  TwoSpaceOperations operations_;
  OneAgentTask agents_;
  WindowId window_ = 0;
  std::vector<TabId> tabs_;
  std::string group_;
  std::vector<MenuRow> seen_;
  std::string seenSpace_;
  std::wstring pick_, png_;
  bool opened_ = false;
  bool finished_ = false;
  ULONGLONG waitedUntil_ = 0;
};

TEST_F(ShellRightClickTest, ATabRowOpensTheTabMenuWhoseDuplicateReachesTheEngine) {
  // The menu's sound entry follows the coordinator's cache.
  MakeSidebarShell(/*withOperations=*/false, /*withAgentTask=*/false, /*withCache=*/true);
  const int row = RowOf(tabs_[3]);
  ASSERT_GE(row, 0);
  const size_t before = TabCount();
  ASSERT_TRUE(RightClick(Middle(View()->TabRows()[row].rect), I18nString("contextMenu.duplicate"),
                         L"ixo_shell_right_click_tab_menu.png"));
  // A plain, unmuted tab outside any group, in a window without Space
  // operations: the window's "Research" group is offered and the Space's
  // bookmarks take it into a folder.
  TabMenuState expected;
  expected.mediaState = 1;
  expected.foldersAllowed = true;
  IxoMenuChoice research;
  research.value = group_;
  research.label = L"Research";
  expected.groupChoices = {research};
  EXPECT_EQ(seen_, RowsOf(BuildTabMenu(expected)));
  EXPECT_EQ(Menus().last_pick().id, "tab.duplicate");
  EXPECT_EQ(TabCount(), before + 1);
}

// A tab's move-to-Space and clone-to-Space submenus offer every other Space
// of the list, an incognito one among them; with no other Space they are
// left out.
TEST_F(ShellRightClickTest, ATabsSpaceSubmenusOfferEveryOtherSpaceIncognitoToo) {
  const struct {
    const char* name;
    std::vector<SpaceSummary> spaces;
    bool offered;
  } cases[] = {
      {"an incognito Space beside the shown one",
       {{"a", "Alpha", "Default", "", "", false},
        {"space.incognito.7", "Private", "Default", "", "", false}},
       true},
      {"the shown Space alone", {{"a", "Alpha", "Default", "", "", false}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The strip's list, which the menus read, and the operations' agree.
    operations_.spaces = c.spaces;
    std::vector<std::pair<std::string, std::string>> strip;
    for (const SpaceSummary& space : c.spaces) strip.emplace_back(space.id, space.name);
    spaces_ = TestStripSpaces(strip);
    tabs_.clear();
    ASSERT_NO_FATAL_FAILURE(MakeSidebarShell(/*withOperations=*/true));
    const int row = RowOf(tabs_[3]);
    ASSERT_GE(row, 0);
    ASSERT_TRUE(RightClick(Middle(View()->TabRows()[row].rect)));
    ASSERT_TRUE(Contains(I18nString("contextMenu.duplicate"))) << "not the tab menu";
    EXPECT_EQ(Contains(I18nString("contextMenu.moveToSpace")), c.offered);
    EXPECT_EQ(Contains(I18nString("contextMenu.cloneToSpace")), c.offered);
  }
}

// The tab menu takes the window's active tab as the sidebar shows it: a
// reader that is the engine's active tab stands for the tab it reads. A
// split's pane moves start from that tab's pane.
TEST_F(ShellRightClickTest, ASplitsPaneMovesStartFromThePaneTheSidebarShowsActive) {
  const struct {
    const char* name;
    int readerOfPane;  // -1: no reader
    int engineActivePane;
    bool back;
    bool forward;
  } cases[] = {
      {"a reader of the first pane, the third active in the engine", 0, 2, false, true},
      {"a reader of the third pane, the first active in the engine", 2, 0, true, false},
      {"no reader, the second pane active", -1, 1, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tabs_.clear();
    ASSERT_NO_FATAL_FAILURE(MakeSidebarShell(false, false, /*withCache=*/true));
    TabId third = 0;
    engine_->OpenTab(&third, window_, "https://epsilon.example/");
    ASSERT_GT(third, 0);
    const std::vector<TabId> panes = {tabs_[2], tabs_[3], third};
    const char* split = engine_->CreateSplit(window_, panes[0], panes[1], "vertical");
    ASSERT_NE(split, nullptr);
    const std::string splitId = split;
    ASSERT_TRUE(engine_->AddTabToSplit(window_, splitId.c_str(), panes[2], 2));
    ASSERT_TRUE(engine_->ActivateTab(window_, panes[c.engineActivePane]));
    if (c.readerOfPane >= 0) {
      ASSERT_NO_FATAL_FAILURE(ShowReaderInCacheOf(panes[c.readerOfPane]));
    } else {
      ASSERT_TRUE(cache_.Refresh(engine_.get(), window_));
      Resync();
    }
    const int row = RowOf(panes[0]);
    ASSERT_GE(row, 0);
    ASSERT_EQ(View()->TabRows()[row].panes.size(), 3u);
    ASSERT_TRUE(RightClick(Middle(View()->TabRows()[row].rect)));
    const MenuRow* back = SeenRow(I18nString("sidebar.tabContextMenu.movePaneLeft"));
    const MenuRow* forward = SeenRow(I18nString("sidebar.tabContextMenu.movePaneRight"));
    ASSERT_NE(back, nullptr) << "not the menu of a split of three";
    ASSERT_NE(forward, nullptr);
    EXPECT_EQ(back->enabled, c.back);
    EXPECT_EQ(forward->enabled, c.forward);
  }
}

// "Split with current" joins the row with the tab the sidebar shows active,
// the one a reader stands for rather than the reader.
TEST_F(ShellRightClickTest, SplitWithCurrentJoinsTheTabAReaderStandsFor) {
  ASSERT_NO_FATAL_FAILURE(MakeSidebarShell(false, false, /*withCache=*/true));
  ASSERT_TRUE(engine_->ActivateTab(window_, tabs_[3]));
  ASSERT_NO_FATAL_FAILURE(ShowReaderInCacheOf(tabs_[2]));
  std::optional<SidebarCombineIntoSplit> combined;
  host_.on_edit = [&](int64_t, const SidebarEdit& edit, SidebarModel&) {
    if (const auto* split = std::get_if<SidebarCombineIntoSplit>(&edit)) combined = *split;
    return true;
  };
  const int row = RowOf(tabs_[3]);
  ASSERT_GE(row, 0);
  ASSERT_TRUE(RightClick(Middle(View()->TabRows()[row].rect),
                         I18nString("contextMenu.splitWithCurrent")));
  ASSERT_EQ(Menus().last_pick().id, "tab.splitCurrent");
  ASSERT_TRUE(combined.has_value());
  EXPECT_EQ(combined->item.ToString(), SidebarItemKey::Tab(tabs_[2]).ToString());
  EXPECT_EQ(combined->other.ToString(), View()->TabRows()[row].key.ToString());
  EXPECT_EQ(combined->layout, "vertical");
}

TEST_F(ShellRightClickTest, WithRowsSelectedATabRowOpensTheMultiSelectionMenu) {
  MakeSidebarShell();
  const int first = RowOf(tabs_[2]), second = RowOf(tabs_[3]);
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);
  // Ctrl+clicks select the two rows.
  for (int row : {first, second}) {
    const SidebarItemKey key = View()->TabRows()[row].key;
    ASSERT_NO_FATAL_FAILURE(CtrlClick(Middle(View()->TabRows()[row].rect), [&] {
      const std::vector<SidebarItemKey> rows = View()->MultiSelection().tabRows;
      return std::find(rows.begin(), rows.end(), key) != rows.end();
    }));
  }
  const SidebarMultiSelection selection = View()->MultiSelection();
  ASSERT_TRUE(selection.any);
  ASSERT_NE(std::find(selection.tabRows.begin(), selection.tabRows.end(),
                      View()->TabRows()[first].key),
            selection.tabRows.end());
  ASSERT_TRUE(RightClick(Middle(View()->TabRows()[second].rect),
                         I18nString("common.tabMultiSelectionContextMenu.copyLinksAction")));
  ASSERT_FALSE(seen_.empty());
  EXPECT_EQ(seen_[0].label,
            I18nString("common.tabMultiSelectionContextMenu.duplicateTabsAction"));
  EXPECT_FALSE(Contains(I18nString("contextMenu.pin"))) << "not the tab menu";
  EXPECT_EQ(Menus().last_pick().id, "multi.copyLinks");
  const std::wstring links = ClipboardText();
  EXPECT_NE(links.find(L"https://gamma.example/"), std::wstring::npos) << links;
  EXPECT_NE(links.find(L"https://delta.example/"), std::wstring::npos) << links;
  EXPECT_EQ(links.find(L"https://alpha.example/"), std::wstring::npos) << links;
  EXPECT_FALSE(View()->MultiSelection().any) << "the command ends the selection";
}

TEST_F(ShellRightClickTest, WithABookmarkSelectedATabRowOpensTheMultiSelectionMenu) {
  MakeSidebarShell();
  ASSERT_EQ(View()->BookmarkRows().size(), 1u);
  ASSERT_NO_FATAL_FAILURE(CtrlClick(Middle(View()->BookmarkRows()[0].rect), [&] {
    return !View()->MultiSelection().savedRows.empty();
  }));
  const SidebarMultiSelection selection = View()->MultiSelection();
  ASSERT_EQ(selection.savedRows, std::vector<std::string>{"B1"});
  // A row outside the selection (the active row counts as selected).
  const int row = RowOf(tabs_[2]);
  ASSERT_GE(row, 0);
  ASSERT_EQ(std::find(selection.tabRows.begin(), selection.tabRows.end(),
                      View()->TabRows()[row].key),
            selection.tabRows.end());
  ASSERT_TRUE(RightClick(Middle(View()->TabRows()[row].rect),
                         I18nString("common.tabMultiSelectionContextMenu.copyLinksAction")));
  EXPECT_FALSE(Contains(I18nString("contextMenu.pin"))) << "not the tab menu";
  EXPECT_EQ(Menus().last_pick().id, "multi.copyLinks");
  // The selection's links, not the clicked row's.
  const std::wstring links = ClipboardText();
  EXPECT_NE(links.find(L"https://docs.example/"), std::wstring::npos) << links;
  EXPECT_EQ(links.find(L"https://gamma.example/"), std::wstring::npos) << links;
}

TEST_F(ShellRightClickTest, APinnedTileOpensThePinnedMenuWhoseDuplicateOpensItsAddress) {
  MakeSidebarShell();
  ASSERT_EQ(View()->PinnedTiles().size(), 1u);
  const RECT tile = View()->PinnedTiles()[0].rect;
  ASSERT_LT(tile.left, tile.right);
  ASSERT_FALSE(HasTabWithUrl("https://mail.example/"));
  ASSERT_TRUE(RightClick(Middle(tile), I18nString("contextMenu.duplicate"),
                         L"ixo_shell_right_click_pinned_menu.png"));
  TabSelectionEntry closed;
  closed.url = "https://mail.example/";
  // Closed tile: close is offered but disabled.
  EXPECT_EQ(seen_, RowsOf(BuildPinnedMenu(PinnedMenuStateOf(closed, false, false, 0))));
  EXPECT_EQ(Menus().last_pick().id, "pin.duplicate");
  EXPECT_TRUE(HasTabWithUrl("https://mail.example/"));
}

TEST_F(ShellRightClickTest, ABookmarkRowOpensTheBookmarkMenuWhoseCopyTakesItsAddress) {
  MakeSidebarShell();
  ASSERT_EQ(View()->BookmarkRows().size(), 1u);
  const RECT row = View()->BookmarkRows()[0].rect;
  ASSERT_LT(row.left, row.right);
  ASSERT_TRUE(RightClick(Middle(row), I18nString("contextMenu.copyLink")));
  TabSelectionEntry bookmark;
  bookmark.url = "https://docs.example/";
  EXPECT_EQ(seen_, RowsOf(BuildBookmarkMenu(BookmarkMenuStateOf(bookmark, false, false, 0, {}))));
  EXPECT_EQ(Menus().last_pick().id, "bm.copyUrl");
  EXPECT_EQ(ClipboardText(), L"https://docs.example/");
}

TEST_F(ShellRightClickTest, AGroupHeaderOpensTheGroupMenuWhoseNewTabJoinsTheGroup) {
  MakeSidebarShell();
  ASSERT_EQ(View()->GroupHeaders().size(), 1u);
  const RECT header = View()->GroupHeaders()[0].rect;
  ASSERT_LT(header.left, header.right);
  ASSERT_TRUE(RightClick(Middle(header), I18nString("contextMenu.newTabInGroup")));
  // The group is grey (the engine's first colour) and closing beside is off.
  EXPECT_EQ(seen_, RowsOf(BuildTabGroupMenu(TabGroupColorChoices(TabGroupColors()[0].value),
                                            DirectionalCloseFlags{})));
  EXPECT_EQ(Menus().last_pick().id, "group.newTab");
  ixo_framework::WindowSnapshot after;
  ASSERT_TRUE(GetEngineWindowSnapshot(engine_.get(), window_, &after));
  EXPECT_EQ(TabIdsOfGroup(&after, group_).size(), 3u);
}

TEST_F(ShellRightClickTest, APipOfAnotherSpaceSwitchesThenOpensTheAreaMenuForIt) {
  MakeSidebarShell(/*withOperations=*/true);
  IxoSpacesStrip* strip = shell_->hosts()->strip();
  ASSERT_NE(strip, nullptr);
  strip->Rebuild();
  int other = -1;
  for (size_t i = 0; i < strip->pips().size(); ++i) {
    if (strip->pips()[i].id == "b") other = static_cast<int>(i);
  }
  ASSERT_GE(other, 0);
  ASSERT_EQ(shell_->CurrentSpaceId(), "a");
  ASSERT_TRUE(RightClick(Middle(strip->pips()[other].rect)));
  EXPECT_EQ(seenSpace_, "b") << "switched before the menu showed";
  EXPECT_TRUE(Contains(I18nString("contextMenu.renameSpace")));
  EXPECT_EQ(shell_->CurrentSpaceId(), "b");
}

TEST_F(ShellRightClickTest, AnAgentTaskPipOpensTheFinishTaskMenuWhosePickEndsTheTask) {
  MakeSidebarShell(/*withOperations=*/false, /*withAgentTask=*/true);
  IxoSpacesStrip* strip = shell_->hosts()->strip();
  ASSERT_NE(strip, nullptr);
  strip->Rebuild();
  int task = -1;
  for (size_t i = 0; i < strip->pips().size(); ++i) {
    if (strip->pips()[i].isAgent) task = static_cast<int>(i);
  }
  ASSERT_GE(task, 0);
  ASSERT_TRUE(RightClick(Middle(strip->pips()[task].rect), I18nString("contextMenu.finishTask")));
  EXPECT_EQ(seen_, RowsOf(BuildFinishTaskMenu()));
  EXPECT_EQ(services_.finished_tasks, std::vector<std::string>{"task-7"});
  EXPECT_EQ(shell_->CurrentSpaceId(), "a") << "a task's pip does not switch";
}

// The application menu's Spaces list the window's agent tasks after its Spaces.
TEST_F(ShellRightClickTest, TheApplicationMenusSpacesListTheWindowsAgentTasks) {
  MakeSidebarShell(/*withOperations=*/true, /*withAgentTask=*/true);
  AgentSpaceSummary task;
  task.taskId = "task-7";
  task.spaceId = "agentspace-7";
  task.agentName = L"Helper";
  task.number = 7;
  services_.agents = {task};
  std::vector<AgentSpaceSummary> summaries;
  Menus().app_menu_host().AgentTasks(&summaries);
  ASSERT_EQ(summaries.size(), 1u);
  EXPECT_EQ(summaries[0].spaceId, "agentspace-7");
  EXPECT_EQ(summaries[0].agentName, L"Helper");
  EXPECT_EQ(summaries[0].number, 7);

  IxoAppMenu& menu = Menus().app_menu();
  menu.OnInitMenuPopup(menu.spaces_menu());
  bool listed = false;
  for (int i = 0; i < GetMenuItemCount(menu.spaces_menu()); ++i) {
    const MenuItemData* item = MenuItemDataAt(menu.spaces_menu(), i);
    listed = listed || (item && item->label == L"R7 \x00B7 Helper");
  }
  EXPECT_TRUE(listed);
}

TEST_F(ShellRightClickTest, TheContextMenuKeyOpensTheMenuOfTheFocusedRow) {
  MakeSidebarShell();
  HWND hwnd = shell_->window_handle();
  const WPARAM self = reinterpret_cast<WPARAM>(hwnd);
  // Nothing has the keyboard focus: the key opens nothing of ours.
  EXPECT_FALSE(PostAndWatch(WM_CONTEXTMENU, self, -1));

  ASSERT_TRUE(View()->TakeKeyboardFocus());
  POINT anchor{};
  ASSERT_TRUE(View()->FocusedRowAnchor(&anchor));
  int row = -1;
  for (size_t i = 0; i < View()->TabRows().size(); ++i) {
    if (PtInRect(&View()->TabRows()[i].rect, anchor)) row = static_cast<int>(i);
  }
  ASSERT_GE(row, 0) << "the focus starts on a tab row";
  EXPECT_TRUE(PostAndWatch(WM_CONTEXTMENU, self, -1));
  EXPECT_TRUE(Contains(I18nString("contextMenu.duplicate"))) << "its tab menu";
}

TEST_F(ShellRightClickTest, TheCaptionsRightButtonOverTheStripOpensThePipsMenu) {
  MakeSidebarShell(/*withOperations=*/true);
  const IxoShellLayout layout = shell_->hosts()->ComputeLayout(true);
  IxoSpacesStrip* strip = shell_->hosts()->strip();
  ASSERT_NE(strip, nullptr);
  strip->Rebuild();
  RECT pip{};
  for (const SpacePip& p : strip->pips()) {
    if (p.id == "b") pip = p.rect;
  }
  const POINT at = Middle(pip);
  ASSERT_TRUE(PtInRect(&layout.stripRow, at)) << "the pips lie in the strip row";
  POINT screen = at;
  ClientToScreen(shell_->window_handle(), &screen);
  // Outside the strip (and without horizontal tabs) the caption keeps its own menu.
  POINT below{at.x, layout.stripRow.bottom + 200};
  ClientToScreen(shell_->window_handle(), &below);
  EXPECT_FALSE(PostAndWatch(WM_NCRBUTTONUP, HTCAPTION, MAKELPARAM(below.x, below.y)));
  EXPECT_EQ(shell_->CurrentSpaceId(), "a");
  EXPECT_TRUE(PostAndWatch(WM_NCRBUTTONUP, HTCAPTION, MAKELPARAM(screen.x, screen.y)));
  EXPECT_EQ(seenSpace_, "b");
  EXPECT_TRUE(Contains(I18nString("contextMenu.renameSpace")));
}

TEST_F(ShellRightClickTest, TheEmptyTabAreasReopenItemFollowsTheEnginesClosedTabs) {
  MakeSidebarShell(/*withOperations=*/true);
  const IxoShellLayout layout = shell_->hosts()->ComputeLayout(true);
  // Just below the lowest row of the sidebar.
  LONG lowest = layout.sidebar.top;
  for (const SidebarTabRow& row : View()->TabRows()) lowest = std::max(lowest, row.rect.bottom);
  for (const SidebarItemRow& row : View()->PinnedTiles()) lowest = std::max(lowest, row.rect.bottom);
  for (const SidebarItemRow& row : View()->BookmarkRows()) lowest = std::max(lowest, row.rect.bottom);
  const POINT empty{layout.sidebar.left + 40, lowest + shell_->Scale(16)};
  ASSERT_LT(empty.y, layout.sidebar.bottom - shell_->Scale(80));
  const std::wstring reopen = I18nString("contextMenu.reopenClosedTab");

  ASSERT_TRUE(RightClick(empty));
  ASSERT_TRUE(Contains(I18nString("contextMenu.newTab")));
  EXPECT_TRUE(Contains(reopen));
  EXPECT_NE(std::find(seen_.begin(), seen_.end(), MenuRow{reopen, false}), seen_.end())
      << "nothing closed yet";

  const size_t before = TabCount();
  ASSERT_TRUE(engine_->CloseTab(window_, tabs_[3]));
  Resync();
  ASSERT_EQ(TabCount(), before - 1);
  ASSERT_TRUE(RightClick(empty, reopen));
  EXPECT_NE(std::find(seen_.begin(), seen_.end(), MenuRow{reopen, true}), seen_.end());
  EXPECT_EQ(TabCount(), before);
  EXPECT_TRUE(HasTabWithUrl("https://delta.example/"));
}

}  // namespace
}  // namespace ixo_client
