#include "ixo_tab_menu_commands.h"

#include <gtest/gtest.h>

#include "ixo_i18n.h"
#include "ixo_menus_fakes.h"
#include "ixo_stand_in_framework.h"

namespace ixo_client {
namespace {

// The title holds a character outside ASCII, so recording it as bytes also covers the conversion
// to UTF-8.
TabSelectionEntry PlainRow() {
  TabSelectionEntry row;
  row.key = "tab:11";
  row.firstTabId = 11;
  row.title = L"Caf\x00E9";
  row.url = "https://a.example/";
  return row;
}

// Pane order runs firstTabId, secondTabId, then furtherTabIds, and the URLs follow the same order
// in url, secondUrl and paneUrls. Pane 2, counted from 0, is therefore tab 13 with paneUrls[0].
TabSelectionEntry FourPaneRow() {
  TabSelectionEntry row;
  row.key = "split:s1";
  row.isSplit = true;
  row.firstTabId = 11;
  row.secondTabId = 12;
  row.furtherTabIds = {13, 14};
  row.url = "https://one.example/";
  row.secondUrl = "https://two.example/";
  row.paneUrls = {"https://three.example/", "https://four.example/"};
  row.groupToken = "g1";
  return row;
}

ixo_framework::WindowSnapshotTab SnapTab(int id, const char* split = "") {
  ixo_framework::WindowSnapshotTab tab;
  tab.tab_id = id;
  tab.split_id = split;
  return tab;
}

// The snapshot lists tabs 10 to 13 of window 7; the rows above start at 11, which leaves one tab
// before it and two after. The host holds a plain pointer to the engine, and engine_, declared
// first, is destroyed after host_.
class IxoTabMenuCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_.framework = &engine_;
    host_.snapshot.window_id = 7;
    host_.snapshot.tabs = {SnapTab(10), SnapTab(11), SnapTab(12), SnapTab(13)};
  }
  bool Run(const std::string& id, const TabSelectionEntry& row, const std::string& value = "",
           const TabMenuState& state = TabMenuState()) {
    IxoMenuPick pick;
    pick.id = id;
    pick.value = value;
    return RunTabMenuCommand(host_, 7, row, state, pick);
  }
  RecordingEngine engine_;
  RecordingMenuCommands host_;
};

struct SidebarCase {
  const char* id;
  const char* value;
  int activePane;
  const char* expected;
};

// Each case must cause exactly one host call and no engine call. With pane 2 active, moving back
// gives target 1 and forward target 3. The snapshot has no split here, so the layout counts as
// vertical and convertSplit asks for horizontal.
TEST_F(IxoTabMenuCommandsTest, SidebarEditsGoToTheHostOneEach) {
  host_.activeTab = 42;
  const SidebarCase cases[] = {
      {"tab.pin", "", -1, "PinRow(split:s1)"},
      {"tab.splitCurrent", "", -1, "MakeSplit(42,split:s1,vertical)"},
      {"tab.reversePanes", "", -1, "ReversePanes(split:s1)"},
      {"tab.movePaneBack", "", 2, "MovePane(split:s1,2,1)"},
      {"tab.movePaneForward", "", 2, "MovePane(split:s1,2,3)"},
      {"tab.convertSplit", "", -1, "SetSplitLayout(split:s1,horizontal)"},
      {"tab.removeSplit", "", -1, "Unsplit(split:s1)"},
      {"tab.close", "", -1, "ClosePaneTabs(split:s1)"},
      {"tab.closeSplit", "", -1, "ClosePaneTabs(split:s1)"},
      {"tab.bookmark", "", -1, "BookmarkRow(split:s1)"},
      {"tab.newGroup", "", -1, "AddToGroup(split:s1,)"},
      {"tab.moveNewGroup", "", -1, "AddToGroup(split:s1,)"},
      {"tab.joinGroup", "g7", -1, "AddToGroup(split:s1,g7)"},
      {"tab.leaveGroup", "", -1, "RemoveFromGroup(split:s1)"},
      {"tab.moveToSpace", "sp2", -1, "MoveToSpace(split:s1,sp2,move)"},
      {"tab.cloneToSpace", "sp2", -1, "MoveToSpace(split:s1,sp2,copy)"},
      {"tab.handBack", "", -1, "HandBackToAgent(11)"},
      {"tab.takeControl", "", -1, "TakeControl(11)"},
  };
  for (const SidebarCase& c : cases) {
    SCOPED_TRACE(c.id);
    host_.calls.clear();
    TabMenuState state;
    state.activePane = c.activePane;
    EXPECT_TRUE(Run(c.id, FourPaneRow(), c.value, state));
    EXPECT_EQ(host_.calls, std::vector<std::string>{c.expected});
    EXPECT_TRUE(engine_.calls.empty());
  }
}

TEST_F(IxoTabMenuCommandsTest, NothingRunsOnceTheWindowIsGoneOrForUnknownIds) {
  host_.hosted = false;
  EXPECT_FALSE(Run("tab.pin", PlainRow()));
  host_.hosted = true;
  EXPECT_FALSE(Run("tab.unknown", PlainRow()));
  EXPECT_FALSE(Run("", PlainRow()));
  // Pane 0 has no pane before it, so a move back is refused rather than sent with target -1.
  TabMenuState first;
  first.activePane = 0;
  EXPECT_FALSE(Run("tab.movePaneBack", FourPaneRow(), "", first));
  host_.agent = false;
  EXPECT_FALSE(Run("tab.takeControl", PlainRow()));
  EXPECT_TRUE(host_.calls.empty());
}

// Layout 1 in the snapshot is taken as horizontal, so the conversion goes to vertical, the
// opposite of the table case above where no split is cached.
TEST_F(IxoTabMenuCommandsTest, ConvertFollowsTheCachedLayout) {
  ixo_framework::WindowSnapshotSplit split;
  split.split_id = "s1";
  split.layout = 1;
  split.pane_tabs = {11, 12};
  host_.snapshot.splits = {split};
  EXPECT_TRUE(Run("tab.convertSplit", FourPaneRow()));
  EXPECT_EQ(host_.calls, std::vector<std::string>{"SetSplitLayout(split:s1,vertical)"});
}

// The value is a pane index counted from 0: 1 is secondUrl and 3 is paneUrls[1]. Text that is no
// number, or an index past the last pane, falls back to the first pane's URL.
TEST_F(IxoTabMenuCommandsTest, CopiesThePaneTheValueNames) {
  const struct {
    const char* id;
    const char* value;
    const wchar_t* expected;
  } cases[] = {
      {"tab.copyPane", "3", L"https://four.example/"},
      {"tab.copyPane", "2", L"https://three.example/"},
      {"tab.copyPane", "1", L"https://two.example/"},
      {"tab.copyPane", "x", L"https://one.example/"},
      {"tab.copyPane", "9", L"https://one.example/"},
      {"tab.copyLeft", "", L"https://one.example/"},
      {"tab.copyRight", "", L"https://two.example/"},
      {"tab.copyUrl", "", L"https://one.example/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.id) + " " + c.value);
    host_.copied.clear();
    EXPECT_TRUE(Run(c.id, FourPaneRow(), c.value));
    EXPECT_EQ(host_.copied, std::vector<std::wstring>{c.expected});
  }
}

TEST_F(IxoTabMenuCommandsTest, MovingASplitToANewWindowTakesEveryPane) {
  // Each pane tab is unbound, then one DropTabs call carries the four together. The two steps land
  // in different recorders, so the order between them is not checked here.
  EXPECT_TRUE(Run("tab.moveToNewWindow", FourPaneRow()));
  EXPECT_EQ(host_.calls, (std::vector<std::string>{"UnbindTab(11)", "UnbindTab(12)",
                                                   "UnbindTab(13)", "UnbindTab(14)"}));
  EXPECT_EQ(engine_.calls, std::vector<std::string>{"DropTabs(7,[11,12,13,14])"});
  engine_.calls.clear();
  EXPECT_TRUE(Run("tab.moveToNewWindow", PlainRow()));
  EXPECT_EQ(engine_.calls, std::vector<std::string>{"DropTabs(7,[11])"});
}

TEST_F(IxoTabMenuCommandsTest, MuteReachesEveryPaneTab) {
  EXPECT_TRUE(Run("tab.unmute", FourPaneRow()));
  EXPECT_EQ(engine_.calls,
            (std::vector<std::string>{"SetTabMuted(11,false)", "SetTabMuted(12,false)",
                                      "SetTabMuted(13,false)", "SetTabMuted(14,false)"}));
}

// ExecuteCommand names a window and no tab, so the row's tab has to be active first for the
// command to reach it. If the engine answers false, the URL is opened as a new tab instead, and
// the pick still counts as handled.
TEST_F(IxoTabMenuCommandsTest, DuplicateOfAPlainTabFallsBackToOpeningItsUrl) {
  engine_.executeAnswer = true;
  EXPECT_TRUE(Run("tab.duplicate", PlainRow()));
  EXPECT_EQ(engine_.calls,
            (std::vector<std::string>{"ActivateTab(7,11)", "ExecuteCommand(7,34027)"}));
  engine_.calls.clear();
  engine_.executeAnswer = false;
  EXPECT_TRUE(Run("tab.duplicate", PlainRow()));
  EXPECT_EQ(engine_.calls, (std::vector<std::string>{"ActivateTab(7,11)", "ExecuteCommand(7,34027)",
                                                     "OpenTab(7,https://a.example/)=100"}));
}

TEST_F(IxoTabMenuCommandsTest, DuplicateOfASplitRebuildsEveryPaneBesideIt) {
  TabSelectionEntry row = FourPaneRow();
  // furtherTabIds keeps both its ids, so the three tabs opened below follow the URLs and not the
  // tab ids.
  row.paneUrls.pop_back();  // Three panes.
  EXPECT_TRUE(Run("tab.duplicate", row));
  // The first two copies form the split and the third joins it at index 2. Once complete, the copy
  // is placed beside tab 11 in group g1. The numbers after the equals signs are the new tab ids.
  EXPECT_EQ(engine_.calls,
            (std::vector<std::string>{
                "OpenTab(7,https://one.example/)=100", "OpenTab(7,https://two.example/)=101",
                "ActivateTab(7,100)", "CreateSplit(100,101,vertical)",
                "OpenTab(7,https://three.example/)=102", "ActivateTab(7,100)",
                "AddTabToSplit(split-9,102,2)", "PlaceTabBeside(100,11,g1)"}));
  engine_.calls.clear();
  // Without a second URL no split is built and just the first pane is opened. Its id is 103
  // because clearing the calls does not restart the numbering.
  row.secondUrl.clear();
  EXPECT_TRUE(Run("tab.duplicate", row));
  EXPECT_EQ(engine_.calls, std::vector<std::string>{"OpenTab(7,https://one.example/)=103"});
}

// Begin and end of the undo step must stay paired: a cancelled prompt adds nothing but still
// closes the step and counts as handled. An existing folder passed as the value skips the prompt.
// When the host has no bookmarks, the pick is refused before a step is opened.
TEST_F(IxoTabMenuCommandsTest, NewFolderIsOneUndoStepWithTheBookmarkInside) {
  host_.promptAnswer = L"Reading";
  EXPECT_TRUE(Run("tab.newFolder", PlainRow()));
  EXPECT_EQ(
      host_.calls,
      (std::vector<std::string>{
          "BeginUndo(spaceUndo.action.addBookmark)", "PromptName", "CreateBookmarkFolder(,Reading)",
          "AddBookmark(folder-new,Caf\xC3\xA9,https://a.example/)", "EndUndo()"}));
  host_.calls.clear();
  host_.promptAnswer.reset();
  EXPECT_TRUE(Run("tab.newFolder", PlainRow()));
  EXPECT_EQ(host_.calls, (std::vector<std::string>{"BeginUndo(spaceUndo.action.addBookmark)",
                                                   "PromptName", "EndUndo()"}));
  host_.calls.clear();
  EXPECT_TRUE(Run("tab.addToFolder", PlainRow(), "f3"));
  EXPECT_EQ(host_.calls, (std::vector<std::string>{"BeginUndo(spaceUndo.action.addBookmark)",
                                                   "AddBookmark(f3,Caf\xC3\xA9,https://a.example/)",
                                                   "EndUndo()"}));
  host_.calls.clear();
  host_.bookmarks = false;
  EXPECT_FALSE(Run("tab.addToFolder", PlainRow(), "f3"));
  EXPECT_TRUE(host_.calls.empty());
}

// The settings carry over from one step to the next. The host's reopenable close comes first,
// then, without app services, CloseTabList on the engine, and if that answers false, one CloseTab
// per tab. While an agent is driving, the pick returns true but the engine is not asked to close
// anything.
TEST_F(IxoTabMenuCommandsTest, ClosingOthersAndBesideUsesTheReopenableCloseFirst) {
  EXPECT_TRUE(Run("tab.closeOthers", PlainRow()));
  EXPECT_EQ(host_.calls, std::vector<std::string>{"CloseTabsReopenable(10,12,13)"});
  host_.calls.clear();
  EXPECT_TRUE(Run("tab.closeAfter", PlainRow()));
  EXPECT_EQ(host_.calls, std::vector<std::string>{"CloseTabsReopenable(12,13)"});
  host_.calls.clear();
  host_.appServices = false;
  EXPECT_TRUE(Run("tab.closeBefore", PlainRow()));
  EXPECT_EQ(engine_.calls, std::vector<std::string>{"CloseTabList([10])"});
  engine_.calls.clear();
  engine_.closeListAnswer = false;
  EXPECT_TRUE(Run("tab.closeAfter", PlainRow()));
  EXPECT_EQ(engine_.calls,
            (std::vector<std::string>{"CloseTabList([12,13])", "CloseTab(12)", "CloseTab(13)"}));
  engine_.calls.clear();
  host_.agentDriven = true;
  EXPECT_TRUE(Run("tab.closeAfter", PlainRow()));
  EXPECT_TRUE(engine_.calls.empty());
}

// ---- Against the stand-in engine: real tabs open and close.

TEST(IxoTabMenuEngineTest, OpenAsSplitAndClosingWorkOnTheStandInEngine) {
  ixo_engine::IxoStandInFramework::Options options;
  options.show_windows = false;
  ixo_engine::IxoStandInFramework engine(options, nullptr);
  ASSERT_TRUE(engine.Start());
  const WindowId window = engine.OpenWindowForTesting(0, "Default", "A", "https://a.example/");
  ASSERT_GT(window, 0);
  TabId second = 0;
  engine.OpenTab(&second, window, "https://b.example/");
  TabId third = 0;
  engine.OpenTab(&third, window, "https://c.example/");
  const auto* model = engine.FindWindow(window);
  ASSERT_NE(model, nullptr);
  ASSERT_EQ(model->tabs.size(), 3u);
  const TabId first = model->tabs[0].id;

  RecordingMenuCommands host;
  host.framework = &engine;
  // Without app services the closing goes to the engine, so the tab counts below really change.
  host.appServices = false;
  host.snapshot.window_id = window;
  // The snapshot is filled once, with three tabs, and is not refreshed after openAsSplit adds a
  // fourth. closeAfter works from it, so it closes the second and third tabs and the added one
  // survives.
  for (const auto& tab : model->tabs) host.snapshot.tabs.push_back(SnapTab(tab.id));
  host.window = window;
  TabSelectionEntry row = PlainRow();
  row.key = "tab:" + std::to_string(first);
  row.firstTabId = first;
  IxoMenuPick pick;
  pick.id = "tab.openAsSplit";
  EXPECT_TRUE(RunTabMenuCommand(host, window, row, TabMenuState(), pick));
  ASSERT_EQ(engine.FindWindow(window)->tabs.size(), 4u);
  const TabId added = engine.FindWindow(window)->tabs.back().id;
  EXPECT_EQ(host.calls, std::vector<std::string>{"SplitTabWith(" + std::to_string(first) + "," +
                                                 std::to_string(added) + ")"});
  EXPECT_EQ(engine.FindWindow(window)->tabs[engine.FindWindow(window)->active].id, first);

  pick.id = "tab.closeAfter";
  EXPECT_TRUE(RunTabMenuCommand(host, window, row, TabMenuState(), pick));
  ASSERT_EQ(engine.FindWindow(window)->tabs.size(), 2u);
  EXPECT_EQ(engine.FindWindow(window)->tabs[0].id, first);
  EXPECT_EQ(engine.FindWindow(window)->tabs[1].id, added);
}

}  // namespace
}  // namespace ixo_client
