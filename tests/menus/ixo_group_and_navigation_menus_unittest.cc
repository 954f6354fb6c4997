/*
 * Checks the tab group, reload and session history menus without opening a popup: one half
 * inspects the item lists the builders return, the other hands a pick to the run functions.
 * RecordingMenuCommands stands for the window side and RecordingEngine for the browser side, and
 * each logs its calls as text, so expectations are exact lists where an extra, absent or reordered
 * call fails. The group tests share a fixture with one window of five tabs, while the reload and
 * history tests set up their fakes locally. Calls accumulate in the logs, so a test clears them
 * between steps or expects the whole run so far.
 */
#include <gtest/gtest.h>

#include "ixo_i18n.h"
#include "ixo_menus_fakes.h"
#include "ixo_navigation_menus.h"
#include "ixo_tab_group_menu.h"

namespace ixo_client {
namespace {

// An empty token puts the tab outside any group; the fixture uses "g" for members.
ixo_framework::WindowSnapshotTab GroupTab(int id, const char* token) {
  ixo_framework::WindowSnapshotTab tab;
  tab.tab_id = id;
  tab.group_token = token;
  return tab;
}

class IxoTabGroupMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_.framework = &engine_;
    host_.snapshot.window_id = 7;
    // The strip order is 1, 4, 2, 3, 5 with group "g" in the middle, so tab 1 is what lies before
    // the group and tab 5 what lies after. The members are out of numeric order on purpose of the
    // data: closing them is expected as (2,3,4), which tells id order from strip order.
    host_.snapshot.tabs = {GroupTab(1, ""), GroupTab(4, "g"), GroupTab(2, "g"), GroupTab(3, "g"),
                           GroupTab(5, "")};
  }
  // The window id and token match the snapshot from SetUp, so a false result comes from the pick
  // or from the host flags a test has changed, not from a group that can't be found.
  bool Run(const std::string& id, const std::string& value = "") {
    IxoMenuPick pick;
    pick.id = id;
    pick.value = value;
    return RunTabGroupCommand(host_, 7, "g", L"Trip", pick);
  }
  RecordingEngine engine_;
  RecordingMenuCommands host_;
};

TEST_F(IxoTabGroupMenuTest, ColoursAreCheckedOnlyOnAnExactMatch) {
  // 16007841 is the exact value of the purple choice. One more, 16007842, must check nothing:
  // there is no nearest-colour matching.
  const std::vector<TabGroupColorChoice> purple = TabGroupColorChoices(16007841);
  ASSERT_EQ(purple.size(), 9u);
  int checked = 0;
  for (const TabGroupColorChoice& c : purple) checked += c.checked ? 1 : 0;
  EXPECT_EQ(checked, 1);
  EXPECT_TRUE(purple[6].checked);
  EXPECT_EQ(purple[6].name, "purple");
  for (const TabGroupColorChoice& c : TabGroupColorChoices(16007842)) EXPECT_FALSE(c.checked);

  // With default flags the menu ends at group.close, giving six rows. The colour row is a submenu
  // whose nine children share the id group.color and differ only in value, which is why the run
  // function needs the value as well.
  const std::vector<IxoMenuItem> items = BuildTabGroupMenu(purple, DirectionalCloseFlags{});
  ASSERT_EQ(items.size(), 6u);
  EXPECT_EQ(items[0].id, "group.newTab");
  EXPECT_EQ(items[1].id, "group.rename");
  ASSERT_TRUE(items[2].submenu);
  ASSERT_EQ(items[2].children.size(), 9u);
  EXPECT_EQ(items[2].children[6].value, "purple");
  EXPECT_EQ(items[2].children[6].id, "group.color");
  EXPECT_TRUE(items[2].children[6].checked);
  EXPECT_EQ(items[2].children[6].label, I18nString("tabs.tabGroup.colorName.purple"));
  EXPECT_TRUE(items[3].separator);
  EXPECT_EQ(items[4].id, "group.ungroup");
  EXPECT_EQ(items[5].id, "group.close");

  // These flags add two rows after group.close, so 6 + 2 = 8. A direction with nothing to close
  // keeps its row and is greyed instead of being left out, which keeps positions stable.
  const std::vector<IxoMenuItem> withPair =
      BuildTabGroupMenu(purple, DirectionalCloseFlags{true, true, false, true});
  ASSERT_EQ(withPair.size(), 8u);
  EXPECT_EQ(withPair[6].label, I18nString("sidebar.tabGroupContextMenu.closeTabsToLeft"));
  EXPECT_FALSE(withPair[6].enabled);
  EXPECT_TRUE(withPair[7].enabled);
}

TEST_F(IxoTabGroupMenuTest, EditsAreEngineCallsInsideTheirUndoSteps) {
  // Window and engine calls go to separate logs, so each case lists both. Colour and ungroup
  // changes open and end an undo step; opening a tab and the closing commands must not. For
  // group.newTab the fake engine answers tab id 100, and that same id has to reach AddTabsToGroup.
  const struct {
    const char* id;
    const char* value;
    std::vector<std::string> host;
    std::vector<std::string> engine;
  } cases[] = {
      {"group.color",
       "purple",
       {"BeginUndo(spaceUndo.action.changeGroupColor)", "EndUndo()"},
       {"SetTabGroupColor(g,purple)"}},
      {"group.ungroup",
       "",
       {"BeginUndo(spaceUndo.action.ungroup)", "EndUndo()"},
       {"UngroupTabGroup(g)"}},
      {"group.newTab", "", {}, {"OpenTab(7,)=100", "AddTabsToGroup(g,[100])"}},
      {"group.close", "", {"CloseTabsReopenable(2,3,4)"}, {}},
      {"group.closeAfter", "", {"CloseTabsReopenable(5)"}, {}},
      {"group.closeBefore", "", {"CloseTabsReopenable(1)"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    // The fixture's fakes live through the whole loop, so without clearing, the second case would
    // also see the first one's calls.
    host_.calls.clear();
    engine_.calls.clear();
    EXPECT_TRUE(Run(c.id, c.value));
    EXPECT_EQ(host_.calls, c.host);
    EXPECT_EQ(engine_.calls, c.engine);
  }
}

// The prompt comes inside the undo step, and the step is ended after it. Cancelling still returns
// true, because the command was recognised and handled; only the title call is absent.
TEST_F(IxoTabGroupMenuTest, RenameAsksWithTheTitleAndCancelChangesNothing) {
  host_.promptAnswer = L"Holidays";
  EXPECT_TRUE(Run("group.rename"));
  EXPECT_EQ(host_.calls, (std::vector<std::string>{"BeginUndo(spaceUndo.action.renameGroup)",
                                                   "PromptName", "EndUndo()"}));
  EXPECT_EQ(engine_.calls, std::vector<std::string>{"SetTabGroupTitle(g,Holidays)"});
  engine_.calls.clear();
  // An empty optional is the fake's cancelled prompt, as opposed to an answer that holds text.
  host_.promptAnswer.reset();
  EXPECT_TRUE(Run("group.rename"));
  EXPECT_TRUE(engine_.calls.empty());
}

// Either condition alone is enough for the fallback. The engine then closes the group by its
// token, since no list of tab ids is handed to the reopenable close.
TEST_F(IxoTabGroupMenuTest, GroupsWithoutCachedTabsOrReopenableCloseUseTheEngine) {
  host_.appServices = false;
  EXPECT_TRUE(Run("group.close"));
  EXPECT_EQ(engine_.calls, std::vector<std::string>{"CloseTabGroup(g)"});
  engine_.calls.clear();
  host_.appServices = true;
  host_.cached = false;
  EXPECT_TRUE(Run("group.close"));
  EXPECT_EQ(engine_.calls, std::vector<std::string>{"CloseTabGroup(g)"});
}

// Every refusal has to come before the first side effect. An unknown colour such as "mauve" is
// turned down before BeginUndo, so no undo step is opened for an edit that won't happen.
TEST_F(IxoTabGroupMenuTest, NothingRunsWhenTheWindowWentAwayOrTheColourIsUnknown) {
  host_.hosted = false;
  EXPECT_FALSE(Run("group.ungroup"));
  host_.hosted = true;
  host_.framework = nullptr;
  EXPECT_FALSE(Run("group.ungroup"));
  host_.framework = &engine_;
  host_.bookmarks = false;
  EXPECT_FALSE(Run("group.color", "mauve"));
  EXPECT_FALSE(Run("group.other"));
  EXPECT_TRUE(host_.calls.empty());
  EXPECT_TRUE(engine_.calls.empty());
}

// ---- Reload and history.

TEST(IxoNavigationMenusTest, ReloadItemsRunOnTheTargetTakenBeforeTheMenuOpened) {
  const std::vector<IxoMenuItem> items = BuildReloadMenu();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[2].id, "reload.emptyCache");
  RecordingEngine engine;
  RecordingMenuCommands host;
  host.framework = &engine;
  IxoMenuPick pick;
  for (const char* id : {"reload.normal", "reload.hard", "reload.emptyCache"}) {
    pick.id = id;
    EXPECT_TRUE(RunReloadCommand(host, 9, pick));
  }
  // The normal and hard reloads differ only in the flag given to Reload, while emptying the cache
  // goes through ExecuteCommand. All three name browser 9, the target passed in, and none asks the
  // host which browser is current.
  EXPECT_EQ(engine.calls, (std::vector<std::string>{"Reload(9,false)", "Reload(9,true)",
                                                    "ExecuteCommand(9,33009)"}));
  engine.calls.clear();
  // The browser left the window while the menu was open: the target stays.
  host.hosted = false;
  // The pick still holds reload.emptyCache from the last pass of the loop, hence the same command
  // is expected again.
  EXPECT_TRUE(RunReloadCommand(host, 9, pick));
  EXPECT_EQ(engine.calls, std::vector<std::string>{"ExecuteCommand(9,33009)"});
  engine.calls.clear();
  host.framework = nullptr;
  EXPECT_FALSE(RunReloadCommand(host, 9, pick));
  EXPECT_TRUE(engine.calls.empty());
}

TEST(IxoNavigationMenusTest, HistoryEntriesAreLabelledCutEscapedAndCarryFavicons) {
  RecordingEngine engine;
  const std::string eighty(80, 'x');
  // Of the seven array elements, four become rows: ids 3, 4, 5 and 6. An id must be a JSON
  // integer, so "7" and 8.5 are dropped, as is the bare 42. Adding the separator and the full
  // history row gives the six items expected below.
  const std::string json = "[{\"id\":3,\"title\":\"" + eighty +
                           "\",\"url\":\"https://a.example/\"},"
                           "{\"id\":4,\"title\":\"\",\"url\":\"https://icon.example/\"},"
                           "{\"id\":5,\"title\":\"R&D\\tLab\"},"
                           "{\"id\":6},"
                           "{\"id\":\"7\",\"title\":\"string id\"},"
                           "{\"id\":8.5,\"title\":\"double id\"},"
                           "42]";
  const std::vector<IxoMenuItem> items = BuildNavigationHistoryMenu(json, &engine, 9, false);
  ASSERT_EQ(items.size(), 6u);
  // The 80-character title keeps 70 characters, and the ellipsis comes on top of that limit.
  EXPECT_EQ(items[0].label, std::wstring(70, L'x') + L"\x2026");
  EXPECT_EQ(items[0].value, "3");
  EXPECT_EQ(items[0].value2, "https://a.example/");
  EXPECT_TRUE(items[0].imagePixels.empty());
  // An empty title falls back to the URL. The icon is 2 by 1 pixels at four bytes each, hence 8
  // bytes.
  EXPECT_EQ(items[1].label, L"https://icon.example/");
  EXPECT_EQ(items[1].imageWidth, 2);
  EXPECT_EQ(items[1].imageHeight, 1);
  EXPECT_EQ(items[1].imagePixels.size(), 8u);
  // The ampersand is doubled so the menu doesn't take it for a mnemonic, and the tab becomes a
  // space because a tab in menu text starts the shortcut column.
  EXPECT_EQ(items[2].label, L"R&&D Lab");
  // With neither title nor URL the entry stays, under an empty label, since its id is enough to
  // navigate to it.
  EXPECT_EQ(items[3].label, L"");
  EXPECT_EQ(items[3].value, "6");
  EXPECT_TRUE(items[4].separator);
  EXPECT_EQ(items[5].id, "nav.showFullHistory");
  EXPECT_TRUE(items[5].enabled);
  // Index 2 is the full history row after one entry and the separator; passing true greys it. A
  // null engine is accepted here.
  EXPECT_FALSE(BuildNavigationHistoryMenu("[{\"id\":1}]", nullptr, 9, true)[2].enabled);
}

TEST(IxoNavigationMenusTest, NoUsableEntryMeansNoMenu) {
  // The result must be wholly empty, without a lone separator or full history row, whether the
  // text doesn't parse, isn't a list or holds no entry with an id.
  for (const char* json : {"", "[]", "{}", "[{\"title\":\"no id\"}]", "not json", "[1,2]"}) {
    SCOPED_TRACE(json);
    EXPECT_TRUE(BuildNavigationHistoryMenu(json, nullptr, 9, false).empty());
  }
}

TEST(IxoNavigationMenusTest, EntryPicksGoToTheEntryWithTheDisposition) {
  // The first flag wins over the others and gives 0. Otherwise the second gives 1, and the third
  // raises that to 2.
  EXPECT_EQ(HistoryEntryDisposition(false, false, false), 0);
  EXPECT_EQ(HistoryEntryDisposition(false, true, false), 1);
  EXPECT_EQ(HistoryEntryDisposition(false, true, true), 2);
  EXPECT_EQ(HistoryEntryDisposition(true, true, true), 0);
  RecordingEngine engine;
  RecordingMenuCommands host;
  host.framework = &engine;
  IxoMenuPick pick;
  pick.id = "nav.historyEntry";
  pick.value = "12";
  EXPECT_TRUE(RunHistoryEntryCommand(host, 9, 2, pick));
  EXPECT_EQ(engine.calls, std::vector<std::string>{"GoToNavigationEntry(9,12,2)"});
  // The entry id travels as decimal text. Text that isn't a number is refused before the engine is
  // called, which the two-call list further down confirms.
  pick.value = "twelve";
  EXPECT_FALSE(RunHistoryEntryCommand(host, 9, 0, pick));
  pick.value = "12";
  // A browser gone from the window meanwhile does not stop the step.
  host.hosted = false;
  EXPECT_TRUE(RunHistoryEntryCommand(host, 9, 0, pick));
  EXPECT_EQ(engine.calls, (std::vector<std::string>{"GoToNavigationEntry(9,12,2)",
                                                    "GoToNavigationEntry(9,12,0)"}));
  host.framework = nullptr;
  EXPECT_FALSE(RunHistoryEntryCommand(host, 9, 0, pick));
}

}  // namespace
}  // namespace ixo_client
