/*
 * Checks the menu for several selected rows from selection to effect. Small builders make tab,
 * split and saved rows, StateOf turns them into a menu state, and the built menu is compared as
 * one line of text. The command tests then run single picks against a recording host and a
 * recording engine and compare the exact calls, so order counts as much as content. Both recorders
 * add to their lists, which is why tests with several steps clear them in between.
 */
#include "ixo_multi_selection_menu.h"

#include <gtest/gtest.h>

#include "ixo_i18n.h"
#include "ixo_menus_fakes.h"

namespace ixo_client {
namespace {

// The key, title and first tab id all come from the one number: 4 gives "tab:4", "Tab 4" and 4.
// The expected call texts are built on these forms.
TabSelectionEntry TabRow(int id, const char* url) {
  TabSelectionEntry row;
  row.key = "tab:" + std::to_string(id);
  row.firstTabId = id;
  row.title = L"Tab " + std::to_wstring(id);
  row.url = url;
  return row;
}

// Starts from TabRow and replaces what differs, so the title stays that of the first tab.
// SplitRow(7, 8) has the key "split:7", the title "Tab 7" and the tab ids 7 and 8.
TabSelectionEntry SplitRow(int first, int second) {
  TabSelectionEntry row = TabRow(first, "https://left.example/");
  row.key = "split:" + std::to_string(first);
  row.isSplit = true;
  row.secondTabId = second;
  row.secondUrl = "https://right.example/";
  return row;
}

// The key prefix tells folders from bookmarks, so "F1" gives "folder:F1" and "B1" gives "cell:B1".
// The std::string is needed because two character pointers cannot be added.
TabSelectionEntry Saved(const char* guid, bool folder, const char* url = "") {
  TabSelectionEntry row;
  row.guid = guid;
  row.key = (folder ? "folder:" : "cell:") + std::string(guid);
  row.isFolder = folder;
  row.url = url;
  return row;
}

// Ids run from 1 to count and all rows share one address, which lets the copy test show that equal
// links are not merged.
MenuSelection Tabs(int count) {
  MenuSelection selection;
  for (int i = 1; i <= count; ++i) selection.tabs.push_back(TabRow(i, "https://t.example/"));
  return selection;
}

// The list is flat, and the two leading spaces in a label only show depth. That F1a lies inside F1
// is told to the code separately, through the bookmark source.
const std::vector<IxoMenuChoice> kFolders = {{"F1", L"One", L"", L"", L""},
                                             {"F1a", L"  Inside one", L"", L"", L""},
                                             {"F2", L"Two", L"", L"", L""}};
const std::vector<IxoMenuChoice> kGroups = {{"g1", L"Trip", L"", L"", L""}};
const std::vector<IxoMenuChoice> kSpaces = {{"s2", L"Home", L"", L"", L""}};

// The default source is static, so its address stays valid after the return whatever the state
// keeps of it. The 5 must match the one the folder test passes to FolderSubtreeGuids.
MultiSelectionMenuState StateOf(const MenuSelection& selection, bool incognito = false,
                                IxoMenuBookmarkSource* source = nullptr) {
  static FakeBookmarkSource empty;
  return MultiSelectionMenuStateOf(selection, incognito, kFolders, kGroups, kSpaces,
                                   source ? source : &empty, 5);
}

TEST(IxoMultiSelectionMenuTest, OfferedItemsFollowTheSelection) {
  // Three tabs and a bookmark make four rows, the count that still allows a split in the first
  // case, so it is the saved row that removes the split item.
  MenuSelection mixed = Tabs(3);
  mixed.savedRows = {Saved("B1", false, "https://b.example/")};
  MenuSelection withSplit = Tabs(2);
  withSplit.tabs.push_back(SplitRow(7, 8));
  MenuSelection withFolder = Tabs(2);
  withFolder.savedRows = {Saved("B1", false, "https://b.example/"), Saved("F9", true)};
  // In the expected text "---" is a separator, braces hold a submenu and "id=value" is an item
  // with its value. The whole line is compared, so a moved or extra item fails as surely as a
  // missing one.
  const struct {
    const char* name;
    MultiSelectionMenuState state;
    const char* expected;
  } cases[] = {
      {"four tabs", StateOf(Tabs(4)),
       "multi.duplicate multi.copyLinks multi.openAsSplit --- multi.addToBookmarks "
       "{multi.addToFolder=F1 multi.addToFolder=F1a multi.addToFolder=F2 --- multi.newFolder} --- "
       "multi.newGroup {multi.joinGroup=g1} --- {multi.moveToSpace=s2} {multi.cloneToSpace=s2} --- "
       "multi.close multi.closeOthers"},
      {"five tabs offer no split", StateOf(Tabs(5)),
       "multi.duplicate multi.copyLinks --- multi.addToBookmarks "
       "{multi.addToFolder=F1 multi.addToFolder=F1a multi.addToFolder=F2 --- multi.newFolder} --- "
       "multi.newGroup {multi.joinGroup=g1} --- {multi.moveToSpace=s2} {multi.cloneToSpace=s2} --- "
       "multi.close multi.closeOthers"},
      {"tabs and a bookmark", StateOf(mixed),
       "multi.duplicate multi.copyLinks --- multi.addToBookmarks "
       "{multi.addToFolder=F1 multi.addToFolder=F1a multi.addToFolder=F2 --- multi.newFolder} --- "
       "multi.newGroup {multi.joinGroup=g1} --- {multi.moveToSpace=s2} {multi.cloneToSpace=s2} --- "
       "multi.close multi.closeOthers --- multi.deleteBookmarks"},
      {"a split row: no split, no Spaces", StateOf(withSplit),
       "multi.duplicate multi.copyLinks --- multi.addToBookmarks "
       "{multi.addToFolder=F1 multi.addToFolder=F1a multi.addToFolder=F2 --- multi.newFolder} --- "
       "multi.newGroup {multi.joinGroup=g1} --- multi.close multi.closeOthers"},
      {"incognito", StateOf(Tabs(2), /*incognito=*/true),
       "multi.duplicate multi.copyLinks multi.openAsSplit --- multi.newGroup {multi.joinGroup=g1} "
       "--- multi.close multi.closeOthers"},
      {"a folder hides the tab items", StateOf(withFolder),
       "multi.duplicate multi.copyLinks --- multi.addToBookmarks "
       "{multi.addToFolder=F1 multi.addToFolder=F1a multi.addToFolder=F2 --- multi.newFolder} --- "
       "--- {multi.moveToSpace=s2} {multi.cloneToSpace=s2} --- multi.deleteBookmarks"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DescribeMenu(BuildMultiSelectionMenu(c.state)), c.expected);
  }
  const std::vector<IxoMenuItem> items = BuildMultiSelectionMenu(StateOf(withFolder));
  // The count is 2 for B1 and F9. The two tabs in the same selection are left out, since this item
  // deletes only saved rows.
  EXPECT_EQ(items.back().label, I18nPlural("common.tabMultiSelectionContextMenu.deleteItems", 2));
}

TEST(IxoMultiSelectionMenuTest, FolderChoicesLeaveOutSelectedFoldersAndTheirSubtrees) {
  FakeBookmarkSource source;
  source.Add("F1", FolderRow("F1a", "Inside one"));
  // F1 holds F1a, which holds F1 again. A walk that did not remember the folders it had visited
  // would never finish here.
  source.Add("F1a", FolderRow("F1", "cycle back"));  // A corrupt store's cycle ends.
  MenuSelection selection;
  selection.savedRows = {Saved("F1", true)};
  const MultiSelectionMenuState state = StateOf(selection, false, &source);
  // An assertion that stops the test, because the next line reads element 0.
  ASSERT_EQ(state.folderChoices.size(), 1u);
  EXPECT_EQ(state.folderChoices[0].value, "F2");
  EXPECT_EQ(FolderSubtreeGuids(source, 5, {"F1"}), (std::set<std::string>{"F1", "F1a"}));
  // With no folders, groups or Spaces to offer, their items disappear, and New Folder stands in
  // its submenu without a separator before it.
  const std::vector<IxoMenuItem> items =
      BuildMultiSelectionMenu(MultiSelectionMenuStateOf(selection, false, {}, {}, {}, &source, 5));
  EXPECT_EQ(DescribeMenu(items),
            "multi.duplicate multi.copyLinks --- multi.addToBookmarks "
            "{multi.newFolder} --- multi.deleteBookmarks");
}

TEST(IxoMultiSelectionMenuTest, LinksTextAndTabIds) {
  MenuSelection selection;
  selection.tabs = {SplitRow(7, 8), TabRow(9, "")};
  // Panes beyond the second live in lists of their own, so this row is a split of three: tabs 7, 8
  // and 10 with three addresses.
  selection.tabs[0].paneUrls = {"https://third.example/"};
  selection.tabs[0].furtherTabIds = {10};
  selection.savedRows = {Saved("F1", true), Saved("B1", false, "https://b.example/")};
  // Tab rows come first, each with all its panes, then saved rows. The tab with an empty address
  // and the folder add no line, not even a blank one.
  EXPECT_EQ(MultiSelectionLinksText(selection),
            "https://left.example/\nhttps://right.example/\nhttps://third.example/\n"
            "https://b.example/");
  // Ids follow the rows and not their size, so 10 comes before 9 because it belongs to the first
  // row.
  EXPECT_EQ(SelectionTabIds(selection), (std::vector<int32_t>{7, 8, 10, 9}));
  EXPECT_EQ(TabIdsJson({7, 8, 10}), "[7,8,10]");
  EXPECT_EQ(TabIdsJson({}), "[]");
  EXPECT_EQ(MultiSelectionLinksText(MenuSelection{}), "");
}

// Joins a recording host to a recording engine and runs picks as the menu would hand them over.
// The engine is declared first, so it is destroyed after the host that points to it.
class IxoMultiSelectionCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_.framework = &engine_;
    // The same window id as the one Run passes, so the command and the host's snapshot speak of
    // one window.
    host_.snapshot.window_id = 7;
  }
  bool Run(const std::string& id, const MenuSelection& selection, const std::string& value = "") {
    IxoMenuPick pick;
    pick.id = id;
    pick.value = value;
    return RunMultiSelectionCommand(host_, 7, selection, pick);
  }
  RecordingEngine engine_;
  RecordingMenuCommands host_;
};

TEST_F(IxoMultiSelectionCommandsTest, AddToFolderIsOneUndoStepNamedByWhatIsSelected) {
  MenuSelection savedOnly;
  savedOnly.savedRows = {Saved("B1", false, "https://b.example/"), Saved("F3", true)};
  EXPECT_TRUE(Run("multi.addToFolder", savedOnly, "F3"));
  // The target F3 is itself selected and gets no move call, since a folder cannot go into itself.
  // Only B1 moves.
  EXPECT_EQ(host_.calls, (std::vector<std::string>{"ClearMultiSelection()",
                                                   "BeginUndo(spaceUndo.action.moveBookmarks)",
                                                   "MoveRowToFolder(cell:B1,F3)", "EndUndo()"}));
  host_.calls.clear();
  MenuSelection withTab = savedOnly;
  withTab.tabs = {TabRow(4, "https://four.example/")};
  EXPECT_TRUE(Run("multi.addToBookmarks", withTab));
  // One tab in the selection changes the undo name from moving to adding. The target is empty this
  // time, so F3 is moved like any other row.
  EXPECT_EQ(host_.calls,
            (std::vector<std::string>{
                "ClearMultiSelection()", "BeginUndo(spaceUndo.action.addBookmarks)",
                "AddBookmark(,Tab 4,https://four.example/)", "MoveRowToFolder(cell:B1,)",
                "MoveRowToFolder(folder:F3,)", "EndUndo()"}));
}

TEST_F(IxoMultiSelectionCommandsTest, DeletionAsksWithTheFoldersFirstAndDeletesOnConfirm) {
  MenuSelection selection;
  selection.savedRows = {Saved("B1", false, "https://b.example/"),
                         Saved("B2", false, "https://c.example/"), Saved("F1", true)};
  EXPECT_TRUE(Run("multi.deleteBookmarks", selection));
  EXPECT_EQ(host_.calls, (std::vector<std::string>{
                             "ClearMultiSelection()", "BeginUndo(spaceUndo.action.deleteBookmarks)",
                             "ConfirmDestructive", "DeleteRow(cell:B1)", "DeleteRow(cell:B2)",
                             "DeleteRow(folder:F1)", "EndUndo()"}));
  // Three items are two bookmarks and one folder. The message names folders first, while the
  // deletions above keep the order of the selection.
  EXPECT_EQ(host_.confirmTitle, I18nPlural("common.bookmarkDeletion.itemsTitle", 3));
  const std::wstring folders = I18nPlural("common.bookmarkDeletion.foldersDescription", 1);
  const std::wstring bookmarks = I18nPlural("common.bookmarkDeletion.bookmarksDescription", 2);
  EXPECT_EQ(host_.confirmMessage,
            I18nFormat("common.bookmarkDeletion.mixedItemsMessage", {folders, bookmarks}) + L" " +
                I18nString("common.bookmarkDeletion.irreversibleWarning"));
  host_.calls.clear();
  host_.confirmAnswer = false;
  // Still true after a refusal, as the result says that the command was handled and not that rows
  // were deleted. The undo step is closed on this path too.
  EXPECT_TRUE(Run("multi.deleteBookmarks", selection));
  EXPECT_EQ(host_.calls, (std::vector<std::string>{"ClearMultiSelection()",
                                                   "BeginUndo(spaceUndo.action.deleteBookmarks)",
                                                   "ConfirmDestructive", "EndUndo()"}));
}

// Grouping, duplicating and splitting go to the engine, while moving to a Space, closing and
// copying go through the host.
TEST_F(IxoMultiSelectionCommandsTest, TabCommandsReachTheEngine) {
  MenuSelection selection = Tabs(3);
  const struct {
    const char* id;
    const char* value;
    std::vector<std::string> engine;
  } cases[] = {
      {"multi.newGroup", "", {"CreateTabGroup([1,2,3])"}},
      {"multi.joinGroup", "g1", {"AddTabsToGroup(g1,[1,2,3])"}},
      {"multi.duplicate", "", {"DuplicateTabs([1,2,3])"}},
      {"multi.openAsSplit", "", {"CreateSplit(1,2,vertical)", "AddTabToSplit(split-9,3,2)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    engine_.calls.clear();
    EXPECT_TRUE(Run(c.id, selection, c.value));
    EXPECT_EQ(engine_.calls, c.engine);
  }
  // The loop above cleared only the engine's list, so the host still holds its calls from those
  // four commands.
  host_.calls.clear();
  EXPECT_TRUE(Run("multi.moveToSpace", selection, "s2"));
  EXPECT_EQ(host_.calls, (std::vector<std::string>{"ClearMultiSelection()",
                                                   "MoveManyToSpace(tab:1;tab:2;tab:3;s2,move)"}));
  host_.calls.clear();
  EXPECT_TRUE(Run("multi.close", selection));
  EXPECT_EQ(host_.calls,
            (std::vector<std::string>{"ClearMultiSelection()", "CloseTabsReopenable(1,2,3)"}));
  host_.copied.clear();
  EXPECT_TRUE(Run("multi.copyLinks", selection));
  EXPECT_EQ(host_.copied, std::vector<std::wstring>{
                              L"https://t.example/\nhttps://t.example/\nhttps://t.example/"});
}

TEST_F(IxoMultiSelectionCommandsTest, AGoneWindowOrCancelledMenuKeepsTheSelection) {
  EXPECT_FALSE(RunMultiSelectionCommand(host_, 7, Tabs(2), IxoMenuPick{}));
  host_.hosted = false;
  IxoMenuPick pick;
  pick.id = "multi.close";
  EXPECT_FALSE(RunMultiSelectionCommand(host_, 7, Tabs(2), pick));
  // Not even ClearMultiSelection was called, so both refusals happen before the first side effect.
  EXPECT_TRUE(host_.calls.empty());
}

}  // namespace
}  // namespace ixo_client
