/*
 * Checks which menu items are built for each kind of bookmark row, and what running an item makes
 * the host and the engine do. Menus are compared as one line of text from DescribeMenu, commands
 * as lists of recorded calls, so order counts as much as content. The recorders keep adding within
 * a test, so their lists are cleared before a further command is checked.
 */
#include "ixo_bookmark_menu.h"

#include <gtest/gtest.h>

#include "ixo_i18n.h"
#include "ixo_menus_fakes.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

// The key and the guid differ on purpose: the expected calls for delete, move and split layout
// carry "cell:B1", those for open, rename and address carry "B1". Tab 31 is the one that mute
// commands must reach.
TabSelectionEntry Bookmark() {
  TabSelectionEntry row;
  row.key = "cell:B1";
  row.guid = "B1";
  row.title = L"News";
  row.url = "https://news.example/";
  row.liveTabIds = {31};
  return row;
}

// Has no address and no live tab. The custom icon is there to show that the icon chooser starts
// from the current one.
TabSelectionEntry Folder() {
  TabSelectionEntry row;
  row.key = "folder:F1";
  row.guid = "F1";
  row.title = L"Reading";
  row.isFolder = true;
  row.customIcon = "book";
  return row;
}

TabSelectionEntry SplitBookmark() {
  TabSelectionEntry row = Bookmark();
  row.secondUrl = "https://two.example/";
  row.paneUrls = {"https://three.example/"};
  return row;
}

const std::vector<IxoMenuChoice> kSpaces = {{"s2", L"Home", L"", L"", L""}};

TEST(IxoBookmarkMenuTest, ItemsByRowShape) {
  // The folder is given flags, a count and Spaces just as a bookmark would be, and none of them
  // may show in its menu. With three panes the single copy item turns into one per pane, and the
  // address items give way to the split ones.
  const struct {
    const char* name;
    BookmarkMenuState state;
    const char* expected;
  } cases[] = {
      {"folder (media and spaces ignored)", BookmarkMenuStateOf(Folder(), true, true, 2, kSpaces),
       "bm.rename bm.changeIcon bm.newFolder bm.duplicate --- bm.remove"},
      {"bookmark with spaces and a live tab that moved",
       BookmarkMenuStateOf(Bookmark(), true, false, 1, kSpaces),
       "bm.open bm.openSplit bm.copyUrl bm.mute bm.rename {bm.editUrl bm.replaceUrl} "
       "bm.duplicate --- {bm.moveToSpace=s2} {bm.cloneToSpace=s2} --- bm.remove"},
      {"bookmark without other spaces", BookmarkMenuStateOf(Bookmark(), false, false, 0, {}),
       "bm.open bm.openSplit bm.copyUrl bm.rename {bm.editUrl !bm.replaceUrl} bm.duplicate --- "
       "bm.remove"},
      {"three-pane split bookmark", BookmarkMenuStateOf(SplitBookmark(), false, false, 0, {}),
       "bm.open bm.openSplit bm.copyPane=0 bm.copyPane=1 bm.copyPane=2 bm.rename bm.editSplit "
       "bm.convertSplit bm.duplicate --- bm.remove"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DescribeMenu(BuildBookmarkMenu(c.state)), c.expected);
  }
  const std::vector<IxoMenuItem> folder =
      BuildBookmarkMenu(BookmarkMenuStateOf(Folder(), false, false, 0, {}));
  // The remove item has the same id for folders and bookmarks, so the label is what tells the user
  // that a folder is going.
  EXPECT_EQ(folder.back().label, I18nString("contextMenu.deleteFolder"));
  // The flag turns the mark before the item on and off; the item itself is there in both cases.
  EXPECT_EQ(DescribeMenu(BuildBookmarksBarMenu(true)), "!bar.newRootFolder");
  EXPECT_EQ(DescribeMenu(BuildBookmarksBarMenu(false)), "bar.newRootFolder");
}

class IxoBookmarkMenuCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must be set before any Run. The host keeps a plain pointer to the fixture's engine, and 7 is
    // the window id that the expected engine calls repeat.
    host_.framework = &engine_;
    host_.snapshot.window_id = 7;
  }
  // value matters only for items that carry a choice, such as a Space id or a pane number; the
  // others run with it empty.
  bool Run(const std::string& id, const TabSelectionEntry& row, const std::string& value = "") {
    IxoMenuPick pick;
    pick.id = id;
    pick.value = value;
    return RunBookmarkMenuCommand(host_, 7, row, "", L"", pick);
  }
  RecordingEngine engine_;
  RecordingMenuCommands host_;
};

TEST_F(IxoBookmarkMenuCommandsTest, DeletingAFolderSaysHowToUndoAndABookmarkSaysNothing) {
  EXPECT_TRUE(Run("bm.remove", Folder()));
  EXPECT_EQ(
      host_.calls,
      (std::vector<std::string>{
          "DeleteRow(folder:F1)",
          "ShowToast(" +
              WideToUtf8(I18nFormat("common.bookmarkDeletion.folderDeleted", {L"Ctrl+Z"})) + ")"}));
  host_.calls.clear();
  EXPECT_TRUE(Run("bm.remove", Bookmark()));
  EXPECT_EQ(host_.calls, std::vector<std::string>{"DeleteRow(cell:B1)"});
  host_.calls.clear();
  // The host turns the deletion down. The command still counts as handled, but no toast may offer
  // to undo something that did not happen.
  host_.deleteAnswer = false;
  EXPECT_TRUE(Run("bm.remove", Folder()));
  EXPECT_EQ(host_.calls, std::vector<std::string>{"DeleteRow(folder:F1)"});
}

TEST_F(IxoBookmarkMenuCommandsTest, NestedFolderExpandsTheParentInsideOneUndoStep) {
  host_.promptAnswer = L"Later";
  EXPECT_TRUE(Run("bm.newFolder", Folder()));
  // The name is asked for first, so nothing changes before there is an answer. The parent is
  // expanded ahead of BeginUndo, and the undo step encloses just the creation.
  EXPECT_EQ(host_.calls, (std::vector<std::string>{"PromptName", "ExpandFolder(F1)",
                                                   "BeginUndo(spaceUndo.action.addFolder)",
                                                   "CreateBookmarkFolder(F1,Later)", "EndUndo()"}));
  host_.calls.clear();
  IxoMenuPick bar;
  bar.id = "bar.newRootFolder";
  // The bar's folder is made with an empty parent id, so there is nothing to expand.
  EXPECT_TRUE(RunBookmarksBarCommand(host_, bar));
  EXPECT_EQ(host_.calls,
            (std::vector<std::string>{"PromptName", "BeginUndo(spaceUndo.action.addFolder)",
                                      "CreateBookmarkFolder(,Later)", "EndUndo()"}));
  host_.calls.clear();
  // Without bookmarks both commands report false and stop before the name prompt, as the empty
  // call list shows.
  host_.bookmarks = false;
  EXPECT_FALSE(RunBookmarksBarCommand(host_, bar));
  EXPECT_FALSE(Run("bm.newFolder", Folder()));
  EXPECT_TRUE(host_.calls.empty());
}

TEST_F(IxoBookmarkMenuCommandsTest, OpenAsSplitJoinsTheActiveTabOnlyWhenItIsInNoSplit) {
  ixo_framework::WindowSnapshotTab active;
  active.tab_id = 5;
  active.active = true;
  host_.snapshot.tabs = {active};
  EXPECT_TRUE(Run("bm.openSplit", Bookmark()));
  // The new tab 100 opens first, then tab 5 is made active again, and only then does the host join
  // the two.
  EXPECT_EQ(engine_.calls,
            (std::vector<std::string>{"OpenTab(7,https://news.example/)=100", "ActivateTab(7,5)"}));
  EXPECT_EQ(host_.calls, std::vector<std::string>{"SplitTabWith(5,100)"});
  engine_.calls.clear();
  host_.calls.clear();
  // The active tab is now part of a split, so the address just opens in a tab of its own: no
  // activation and no join.
  host_.snapshot.tabs[0].split_id = "s";
  EXPECT_TRUE(Run("bm.openSplit", Bookmark()));
  EXPECT_EQ(engine_.calls, std::vector<std::string>{"OpenTab(7,https://news.example/)=101"});
  EXPECT_TRUE(host_.calls.empty());
  // A bookmark that is a split already is opened as an item and not joined to the active tab.
  EXPECT_TRUE(Run("bm.openSplit", SplitBookmark()));
  EXPECT_EQ(host_.calls, std::vector<std::string>{"OpenItem(B1,https://news.example/)"});
}

TEST_F(IxoBookmarkMenuCommandsTest, EditsOfTheRow) {
  host_.promptAnswer = L"Daily";
  host_.addressAnswer = L"ftp://files.example/";
  host_.iconAnswer = "star";
  // Edits of name, address and icon and duplicates are wrapped in an undo step here, whose label
  // depends on the kind of row. Moving to a Space, copying to one and changing the split layout go
  // to the host as a single call without one.
  const struct {
    const char* id;
    const char* value;
    TabSelectionEntry row;
    std::vector<std::string> expected;
  } cases[] = {
      {"bm.rename",
       "",
       Bookmark(),
       {"PromptName", "BeginUndo(spaceUndo.action.renameBookmark)", "RenameItem(B1,Daily)",
        "EndUndo()"}},
      {"bm.editUrl",
       "",
       Bookmark(),
       {"PromptAddress(https://news.example/)", "BeginUndo(spaceUndo.action.editBookmark)",
        "SetItemUrl(B1,ftp://files.example/)", "EndUndo()"}},
      {"bm.changeIcon",
       "",
       Folder(),
       {"ChooseIcon(book,folder)", "BeginUndo(spaceUndo.action.changeFolderIcon)", "SetItemIcon(F1,star)",
        "EndUndo()"}},
      {"bm.duplicate",
       "",
       Folder(),
       {"BeginUndo(spaceUndo.action.addFolder)", "DuplicateItem(F1)", "EndUndo()"}},
      {"bm.duplicate",
       "",
       Bookmark(),
       {"BeginUndo(spaceUndo.action.addBookmark)", "DuplicateItem(B1)", "EndUndo()"}},
      {"bm.moveToSpace", "s2", Bookmark(), {"MoveToSpace(cell:B1,s2,move)"}},
      {"bm.cloneToSpace", "s2", Folder(), {"MoveToSpace(folder:F1,s2,copy)"}},
      {"bm.convertSplit", "", SplitBookmark(), {"SetSplitLayout(cell:B1,horizontal)"}},
      {"bm.open", "", Bookmark(), {"OpenItem(B1,https://news.example/)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    host_.calls.clear();
    EXPECT_TRUE(Run(c.id, c.row, c.value));
    EXPECT_EQ(host_.calls, c.expected);
  }
  host_.calls.clear();
  host_.copied.clear();
  // The value is the pane's index as text, so "2" has to copy the third address.
  EXPECT_TRUE(Run("bm.copyPane", SplitBookmark(), "2"));
  EXPECT_EQ(host_.copied, std::vector<std::wstring>{L"https://three.example/"});
  EXPECT_TRUE(Run("bm.unmute", Bookmark()));
  // Muting goes to the engine by live tab id. This is the only engine call of the whole test, so
  // none of the edits above touched the engine.
  EXPECT_EQ(engine_.calls, std::vector<std::string>{"SetTabMuted(31,false)"});
  // With hosted off, even a plain open is refused.
  host_.hosted = false;
  EXPECT_FALSE(Run("bm.open", Bookmark()));
}

}  // namespace
}  // namespace ixo_client
