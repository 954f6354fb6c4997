/*
 * Checks how the tab menu is built from a TabMenuState and how parts of that state are read from a
 * window snapshot. BuildTabMenu output is flattened by DescribeMenu and compared with expected
 * strings, in which an exclamation mark means a disabled item, braces a submenu, three dashes a
 * separator and the text after an equals sign the item's value. Other tests feed snapshots and
 * rows to the functions that supply the split, media and close fields. The directional close tests
 * cover which tabs lie on either side of a reference and which of them may be closed.
 */
#include "ixo_tab_menu.h"

#include <gtest/gtest.h>

#include "ixo_i18n.h"
#include "ixo_menu_directional_close.h"
#include "ixo_menus_fakes.h"

namespace ixo_client {
namespace {

using ixo_framework::WindowSnapshot;
using ixo_framework::WindowSnapshotTab;

// The closeFlags values are show, horizontal, hasBefore and hasAfter in that order, so here both
// close items are shown, with closeAfter disabled.
TabMenuState Plain() {
  TabMenuState state;
  state.mediaState = 1;
  state.foldersAllowed = true;
  state.folderChoices = {{"f1", L"Folder 1", L"", L"", L""}};
  state.spaceChoices = {{"s2", L"Home", L"", L"", L""}};
  state.closeFlags = {true, false, true, false};
  return state;
}

// The active pane is counted from 0, and -1 means the window's active tab is not in this split.
TabMenuState Split(int panes, int active) {
  TabMenuState state;
  state.isSplit = true;
  state.paneCount = panes;
  state.activePane = active;
  state.mediaState = 1;
  state.closeFlags = {true, false, true, true};
  return state;
}

constexpr char kTail[] = "tab.moveToNewWindow --- tab.close tab.closeOthers";

struct MenuCase {
  const char* name;
  TabMenuState state;
  std::string expected;
};

std::vector<MenuCase> Cases() {
  std::vector<MenuCase> cases;
  cases.push_back(
      {"plain tab", Plain(),
       "tab.pin tab.duplicate tab.copyUrl tab.mute --- tab.openAsSplit --- tab.bookmark "
       "{tab.addToFolder=f1 --- tab.newFolder} --- tab.newGroup --- "
       "{tab.moveToSpace=s2} {tab.cloneToSpace=s2} --- " +
           std::string(kTail) + " tab.closeBefore !tab.closeAfter"});
  {
    // Incognito disables pin and bookmark but keeps them in the menu, whereas disallowed folders
    // remove their submenu. mediaState 2 swaps mute for unmute, and canSplitWithCurrent swaps
    // openAsSplit for splitCurrent.
    TabMenuState s = Plain();
    s.incognito = true;
    s.foldersAllowed = false;
    s.folderChoices.clear();
    s.spaceChoices.clear();
    s.mediaState = 2;
    s.canSplitWithCurrent = true;
    s.closeFlags.show = false;
    cases.push_back({"incognito, muted, split with current", s,
                     "!tab.pin tab.duplicate tab.copyUrl tab.unmute --- tab.splitCurrent --- "
                     "!tab.bookmark --- tab.newGroup --- " +
                         std::string(kTail)});
  }
  {
    // Blocked splitting drops its section along with the separator, and mediaState 0 drops the
    // mute item. With folders allowed but none to choose, the submenu still offers newFolder. A
    // tab already in a group gets moveNewGroup and leaveGroup in place of newGroup.
    TabMenuState s = Plain();
    s.agentTab = true;
    s.userHasControl = true;
    s.splitBlocked = true;
    s.mediaState = 0;
    s.folderChoices.clear();
    s.spaceChoices.clear();
    s.inGroup = true;
    s.groupChoices = {{"g2", L"Other", L"", L"", L""}};
    s.closeFlags.show = false;
    cases.push_back({"agent tab under user control, grouped, no split items", s,
                     "tab.handBack --- tab.pin tab.duplicate tab.copyUrl --- tab.bookmark "
                     "{tab.newFolder} --- {tab.joinGroup=g2} tab.moveNewGroup tab.leaveGroup --- " +
                         std::string(kTail)});
  }
  {
    // The agent entry depends on who has control: without userHasControl it is takeControl instead
    // of handBack.
    TabMenuState s = Plain();
    s.agentTab = true;
    s.foldersAllowed = false;
    s.spaceChoices.clear();
    s.groupChoices = {{"g2", L"Other", L"", L"", L""}};
    s.closeFlags.show = false;
    cases.push_back({"agent tab, not in a group with another group", s,
                     "tab.takeControl --- tab.pin tab.duplicate tab.copyUrl tab.mute --- "
                     "tab.openAsSplit --- tab.bookmark --- tab.newGroup {tab.joinGroup=g2} --- " +
                         std::string(kTail)});
  }
  cases.push_back({"two-pane split", Split(2, 0),
                   "tab.pin tab.duplicate tab.copyLeft tab.copyRight tab.mute --- tab.reversePanes "
                   "tab.convertSplit tab.removeSplit tab.closeSplit --- tab.bookmark --- "
                   "tab.newGroup --- " +
                       std::string(kTail) + " tab.closeBefore tab.closeAfter"});
  {
    // A bound split keeps its panes together and in order, so reversing and removing are disabled,
    // while converting and closing it stay available. Both sides of closeFlags are false while
    // show is true, which gives two disabled items and not an absent pair.
    TabMenuState s = Split(2, -1);
    s.splitBound = true;
    s.incognito = true;
    s.closeFlags = {true, true, false, false};
    cases.push_back({"bound two-pane split in incognito", s,
                     "!tab.pin tab.duplicate tab.copyLeft tab.copyRight tab.mute --- "
                     "!tab.reversePanes tab.convertSplit !tab.removeSplit tab.closeSplit --- "
                     "!tab.bookmark --- tab.newGroup --- " +
                         std::string(kTail) + " !tab.closeBefore !tab.closeAfter"});
  }
  const std::string many =
      "tab.pin tab.duplicate tab.copyPane=0 tab.copyPane=1 tab.copyPane=2 tab.copyPane=3 tab.mute "
      "---";
  cases.push_back({"four panes, third active", Split(4, 2),
                   many +
                       " tab.movePaneBack tab.movePaneForward tab.convertSplit tab.removeSplit "
                       "tab.closeSplit --- tab.bookmark --- tab.newGroup --- " +
                       std::string(kTail) + " tab.closeBefore tab.closeAfter"});
  cases.push_back({"four panes, fourth active", Split(4, 3),
                   many +
                       " tab.movePaneBack !tab.movePaneForward tab.convertSplit tab.removeSplit "
                       "tab.closeSplit --- tab.bookmark --- tab.newGroup --- " +
                       std::string(kTail) + " tab.closeBefore tab.closeAfter"});
  // With no active pane there is none to move, so both directions are disabled.
  cases.push_back({"four panes, active tab elsewhere", Split(4, -1),
                   many +
                       " !tab.movePaneBack !tab.movePaneForward tab.convertSplit tab.removeSplit "
                       "tab.closeSplit --- tab.bookmark --- tab.newGroup --- " +
                       std::string(kTail) + " tab.closeBefore tab.closeAfter"});
  {
    // Pane 0 cannot move back in a free split either; it is the binding that disables forward,
    // since pane 1 follows it.
    TabMenuState s = Split(3, 0);
    s.splitBound = true;
    cases.push_back({"bound three panes, first active", s,
                     "tab.pin tab.duplicate tab.copyPane=0 tab.copyPane=1 tab.copyPane=2 tab.mute "
                     "--- !tab.movePaneBack !tab.movePaneForward tab.convertSplit !tab.removeSplit "
                     "tab.closeSplit --- tab.bookmark --- tab.newGroup --- " +
                         std::string(kTail) + " tab.closeBefore tab.closeAfter"});
  }
  return cases;
}

TEST(IxoTabMenuTest, ItemsFollowTheRowShapeAndState) {
  for (const MenuCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DescribeMenu(BuildTabMenu(c.state)), c.expected);
  }
}

TEST(IxoTabMenuTest, LabelsFollowLayoutAndPaneNumbers) {
  TabMenuState s = Split(3, 1);
  s.splitHorizontal = true;
  s.closeFlags = {true, true, true, true};
  const std::vector<IxoMenuItem> items = BuildTabMenu(s);
  // Gives the label of the first match, or a placeholder, so a missing item shows up as a failed
  // comparison.
  auto label = [&](const std::string& id, const std::string& value = "") {
    for (const IxoMenuItem& item : items) {
      if (item.id == id && item.value == value) return item.label;
    }
    return std::wstring(L"<none>");
  };
  // Values count panes from 0 and labels from 1: value 2 is read as position 3.
  EXPECT_EQ(label("tab.copyPane", "2"),
            I18nFormat("sidebar.tabContextMenu.copyPaneURLAtPosition", {L"3"}));
  EXPECT_EQ(label("tab.movePaneBack"), I18nString("sidebar.tabContextMenu.movePaneUp"));
  EXPECT_EQ(label("tab.movePaneForward"), I18nString("sidebar.tabContextMenu.movePaneDown"));
  EXPECT_EQ(label("tab.convertSplit"), I18nString("contextMenu.convertToHorizontalSplit"));
  EXPECT_EQ(label("tab.closeBefore"), I18nString("sidebar.tabContextMenu.closeTabsToLeft"));
  EXPECT_EQ(label("tab.closeAfter"), I18nString("sidebar.tabContextMenu.closeTabsToRight"));
  // With both horizontal flags off, moving back reads as left instead of up, and closing before
  // reads as above instead of to the left.
  s.splitHorizontal = false;
  s.closeFlags.horizontal = false;
  const std::vector<IxoMenuItem> vertical = BuildTabMenu(s);
  // Without this flag the loop would pass silently if closeBefore were missing from the menu.
  bool sawAbove = false;
  for (const IxoMenuItem& item : vertical) {
    if (item.id == "tab.closeBefore") {
      EXPECT_EQ(item.label, I18nString("sidebar.tabContextMenu.closeTabsAbove"));
      sawAbove = true;
    }
    if (item.id == "tab.movePaneBack") {
      EXPECT_EQ(item.label, I18nString("sidebar.tabContextMenu.movePaneLeft"));
    }
  }
  EXPECT_TRUE(sawAbove);
}

// ---- Tabs on either side.

WindowSnapshotTab Tab(int id, const char* split = "", const char* tag = "") {
  WindowSnapshotTab tab;
  tab.tab_id = id;
  tab.split_id = split;
  // A non-empty tag marks the tab as bound, and the closing tests below rely on it to keep the tab
  // open.
  tab.tag = tag;
  return tab;
}

// ---- The split fields, read from the window's snapshot.

TEST(IxoTabMenuTest, SplitFieldsComeFromTheEngineSplitOfTheFirstTab) {
  // What makes a split bound in these cases is a pane tag with a # part: bm-2#b on the second pane
  // is enough, while a plain row-3 on the first pane alone is not.
  struct Case {
    const char* name;
    uint8_t layout;
    std::vector<std::string> tags;  // of panes 7, 8 and 9
    int active;
    bool horizontal;
    bool bound;
    int activePane;
  } cases[] = {
      {"free side by side", 0, {"", "", ""}, 8, false, false, 1},
      {"free stacked", 1, {"", "", ""}, 5, true, false, -1},
      {"pinned split", 1, {"row-1", "row-1#b", "row-1#c"}, 7, true, true, 0},
      {"bookmarked split, second pane only", 0, {"", "bm-2#b", ""}, 9, false, true, 2},
      {"a pinned tab split with free tabs", 0, {"row-3", "", ""}, 9, false, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WindowSnapshot snapshot;
    // Tab 5 is outside the split and has no tag; tabs 7 to 9 take tags[0] to tags[2].
    for (int id : {5, 7, 8, 9}) {
      WindowSnapshotTab tab = Tab(id, id == 5 ? "" : "sp", id == 5 ? "" : c.tags[id - 7].c_str());
      tab.active = id == c.active;
      snapshot.tabs.push_back(tab);
    }
    ixo_framework::WindowSnapshotSplit split;
    split.split_id = "sp";
    split.layout = c.layout;
    split.pane_tabs = {7, 8, 9};
    snapshot.splits.push_back(split);
    TabSelectionEntry row;
    row.isSplit = true;
    row.firstTabId = 7;
    row.secondTabId = 8;
    row.furtherTabIds = {9};
    TabMenuState state = Split(3, -1);
    FillSplitMenuState(snapshot, row, &state);
    // Turns the active tab id into a pane index: 9 gives 2, and 5, which is not in the row, gives
    // -1.
    state.activePane = ActivePaneOf(row, c.active);
    EXPECT_EQ(state.splitHorizontal, c.horizontal);
    EXPECT_EQ(state.splitBound, c.bound);
    EXPECT_EQ(state.activePane, c.activePane);
    const std::vector<IxoMenuItem> items = BuildTabMenu(state);
    for (const IxoMenuItem& item : items) {
      if (item.id == "tab.removeSplit") {
        EXPECT_EQ(item.enabled, !c.bound);
      }
      if (item.id == "tab.convertSplit") {
        EXPECT_EQ(item.label, I18nString(c.horizontal ? "contextMenu.convertToHorizontalSplit"
                                                      : "contextMenu.convertToVerticalSplit"));
      }
    }
  }
  // A two-pane bound split offers no reverse.
  WindowSnapshot snapshot;
  snapshot.tabs = {Tab(1, "two", "row-9"), Tab(2, "two", "row-9#b")};
  ixo_framework::WindowSnapshotSplit split;
  // This pair names its tabs in primary_tab and secondary_tab and leaves pane_tabs empty, so the
  // binding must be found without that list.
  split.split_id = "two";
  split.primary_tab = 1;
  split.secondary_tab = 2;
  snapshot.splits.push_back(split);
  TabSelectionEntry row;
  row.isSplit = true;
  row.firstTabId = 1;
  row.secondTabId = 2;
  TabMenuState state = Split(2, -1);
  FillSplitMenuState(snapshot, row, &state);
  bool sawReverse = false;
  for (const IxoMenuItem& item : BuildTabMenu(state)) {
    if (item.id != "tab.reversePanes") continue;
    sawReverse = true;
    EXPECT_FALSE(item.enabled);
  }
  EXPECT_TRUE(sawReverse);
}

struct BesideCase {
  const char* name;
  std::vector<WindowSnapshotTab> tabs;
  std::set<int> reference;
  std::vector<int> before;
  std::vector<int> after;
};

// Tabs that have to stay are passed over rather than ending the search: with 2 tagged and 3 as the
// reference, 1 is still returned. A split is treated as one unit, so a tagged pane keeps its
// partner too, and one reference pane stands for both. A tagged reference has nothing to close on
// either side, nor does one missing from the window.
TEST(IxoDirectionalCloseTest, TabsBesideTheReferenceInTabOrder) {
  const std::vector<WindowSnapshotTab> abcde = {Tab(1), Tab(2), Tab(3), Tab(4), Tab(5)};
  WindowSnapshotTab surface = Tab(6);
  surface.reader_surface = true;
  const BesideCase cases[] = {
      {"middle tab", abcde, {3}, {1, 2}, {4, 5}},
      {"first tab", abcde, {1}, {}, {2, 3, 4, 5}},
      {"split of C and D", {Tab(1), Tab(2), Tab(3, "s"), Tab(4, "s"), Tab(5)}, {3, 4}, {1, 2}, {5}},
      {"one pane of a split stands for the split",
       {Tab(1), Tab(3, "s"), Tab(4, "s"), Tab(5)},
       {3},
       {1},
       {5}},
      {"pinned tab between stays", {Tab(1), Tab(2, "", "pin-guid"), Tab(3), Tab(4)}, {3}, {1}, {4}},
      {"bookmark-bound reference", {Tab(1), Tab(2, "", "bm-guid"), Tab(3)}, {2}, {}, {}},
      {"split holding a bound pane stays whole",
       {Tab(1, "s", "cell"), Tab(2, "s"), Tab(3), Tab(4)},
       {3},
       {},
       {4}},
      {"side surface stays", {Tab(1), surface, Tab(3)}, {3}, {1}, {}},
      {"reference not in the window", abcde, {9}, {}, {}},
  };
  for (const BesideCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The last argument picks the side: false for before, true for after.
    EXPECT_EQ(TabsBesideSelection(c.tabs, c.reference, false), c.before);
    EXPECT_EQ(TabsBesideSelection(c.tabs, c.reference, true), c.after);
  }
}

TEST(IxoDirectionalCloseTest, FlagsNeedThePreferenceASnapshotAndNoAgent) {
  WindowSnapshot snapshot;
  snapshot.window_id = 7;
  snapshot.tabs = {Tab(1), Tab(2), Tab(3)};
  DirectionalCloseFlags flags = ComputeDirectionalCloseFlags(&snapshot, {2}, true, true, false);
  EXPECT_TRUE(flags.show && flags.horizontal && flags.hasBefore && flags.hasAfter);
  flags = ComputeDirectionalCloseFlags(&snapshot, {1}, true, false, false);
  EXPECT_FALSE(flags.hasBefore);
  EXPECT_TRUE(flags.hasAfter);
  // A driving agent keeps the items visible but disables both sides, whereas switching the
  // preference off hides them and still passes the horizontal value through.
  flags = ComputeDirectionalCloseFlags(&snapshot, {2}, true, false, /*agentDriven=*/true);
  EXPECT_TRUE(flags.show);
  EXPECT_FALSE(flags.hasBefore || flags.hasAfter);
  flags = ComputeDirectionalCloseFlags(&snapshot, {2}, false, true, false);
  EXPECT_FALSE(flags.show || flags.hasBefore || flags.hasAfter);
  EXPECT_TRUE(flags.horizontal);
  // A null snapshot is accepted and means no tabs on either side.
  flags = ComputeDirectionalCloseFlags(nullptr, {2}, true, false, false);
  EXPECT_FALSE(flags.hasBefore || flags.hasAfter);

  std::vector<IxoMenuItem> items;
  // A false show outweighs the other flags: no item is appended even though both sides have tabs.
  AppendDirectionalCloseItems({false, false, true, true}, "group.closeBefore", "group.closeAfter",
                              "sidebar.tabGroupContextMenu.closeTabsAbove",
                              "sidebar.tabGroupContextMenu.closeTabsBelow", &items);
  EXPECT_TRUE(items.empty());
}

TEST(IxoDirectionalCloseTest, OtherTabsKeepTheReferenceSplitsAndBoundTabs) {
  const std::vector<WindowSnapshotTab> tabs = {Tab(1), Tab(2, "s"), Tab(3, "s"), Tab(4, "", "pin"),
                                               Tab(5)};
  // Reference 2 first grows to its split of 2 and 3, and tagged tab 4 is left out, so 1 and 5
  // remain. An empty reference gives an empty list, not the whole window.
  EXPECT_EQ(OtherTabIds(tabs, {2}), (std::vector<int32_t>{1, 5}));
  EXPECT_EQ(OtherTabIds(tabs, {5}), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_TRUE(OtherTabIds(tabs, {}).empty());
  EXPECT_EQ(ClosableTabIds(tabs), (std::set<int>{1, 2, 3, 5}));
  EXPECT_EQ(ExpandToWholeSplits(tabs, {3}), (std::set<int>{2, 3}));
}

// The result is 2 when each tab found has flag5 set, 1 when at least one does not, and 0 when none
// is found. Tabs 2 and 1 together give 1, and so does tab 3, which is neither audible nor muted.
TEST(IxoTabMenuStateTest, MediaStateFollowsTheMuteFlagsOfTheRowsTabsTheSnapshotHolds) {
  WindowSnapshot snapshot;
  WindowSnapshotTab loud;
  loud.tab_id = 1;
  loud.flag4 = true;  // audible
  WindowSnapshotTab muted;
  muted.tab_id = 2;
  muted.flag5 = true;
  WindowSnapshotTab quiet;
  quiet.tab_id = 3;
  snapshot.tabs = {loud, muted, quiet};
  const struct {
    std::vector<int32_t> tabs;
    int32_t state;
  } cases[] = {
      {{1}, 1},      {{2}, 2},    {{3}, 1},  {{2, 1}, 1},
      // Tabs the snapshot does not hold do not count.
      {{2, 9}, 2},   {{9}, 0},    {{}, 0},   {{0, -1}, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RowMediaState(&snapshot, c.tabs), c.state) << testing::PrintToString(c.tabs);
  }
  EXPECT_EQ(RowMediaState(nullptr, {1}), 0);
}

// The two lists run in parallel, and the clicked row is skipped by its key. A plain current tab
// passes, a split passes while it has fewer than four panes, and a non-empty extraId fails.
TEST(IxoTabMenuStateTest, SplittingWithTheCurrentRowNeedsAPlainTabOrASplitWithRoom) {
  TabSelectionEntry clicked;
  clicked.key = "tab:1";
  clicked.firstTabId = 1;
  TabSelectionEntry plain;
  plain.key = "tab:2";
  plain.firstTabId = 2;
  TabSelectionEntry marked = plain;
  marked.extraId = "x";
  TabSelectionEntry three;
  three.key = "split:a";
  three.isSplit = true;
  three.firstTabId = 3;
  three.secondTabId = 4;
  // One further tab makes three panes, which leaves room for a fourth; the copy below has two
  // further tabs and is full.
  three.furtherTabIds = {5};
  TabSelectionEntry four = three;
  four.furtherTabIds = {5, 6};
  const struct {
    const char* name;
    std::vector<TabSelectionEntry> rows;
    std::vector<bool> current;
    bool can;
  } cases[] = {
      {"current plain tab", {clicked, plain}, {false, true}, true},
      {"current split of three", {clicked, three}, {false, true}, true},
      {"current split of four", {clicked, four}, {false, true}, false},
      {"current tab with an extra id", {clicked, marked}, {false, true}, false},
      {"only the clicked row is current", {clicked, plain}, {true, false}, false},
      {"no current row", {clicked, plain}, {false, false}, false},
      // The first current row decides.
      {"first current row is full", {four, plain}, {true, true}, false},
      {"clicked row skipped", {clicked, plain}, {true, true}, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CanSplitWithCurrentRow(c.rows, c.current, clicked.key), c.can) << c.name;
  }
}

}  // namespace
}  // namespace ixo_client
