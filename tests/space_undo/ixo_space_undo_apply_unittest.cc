// Undo and redo applied to the real local database and the stand-in engine:
// rows made again parents first, moves between folders and Spaces, closed
// tabs restored in place, groups rebuilt, opened tabs and deleted Spaces.
#include "ixo_space_undo_fixture.h"

namespace ixo_client {
namespace {

using Applying = SpaceUndoTest;

TEST_F(Applying, UndoOfAFolderDeleteRecreatesItsTreeAndRedoDeletesItAgain) {
  Bookmark("s1", "", "before");
  const std::string folder = Folder("s1", "", "F");
  const std::string a = Bookmark("s1", folder, "a");
  const std::string inner = Folder("s1", folder, "inner");
  Bookmark("s1", inner, "deep");
  Bookmark("s1", folder, "b");
  Bookmark("s1", "", "after");
  {
    IxoSpaceUndo::GroupScope group(undo_, kShell, "spaceUndo.action.deleteBookmark", {});
    ASSERT_TRUE(store_.DeleteItem(folder));
  }
  ASSERT_EQ(Titles("s1", ""), (std::vector<std::string>{"before", "after"}));

  undo_.Apply(kShell, /*redo=*/false);
  EXPECT_EQ(Titles("s1", ""), (std::vector<std::string>{"before", "F", "after"}));
  const SpaceUndoIdMap& ids = undo_.FindState(kShell)->ids;
  const std::string new_folder = ids.ResolveRowId(folder);
  ASSERT_NE(new_folder, folder);
  EXPECT_EQ(Titles("s1", new_folder), (std::vector<std::string>{"a", "inner", "b"}));
  EXPECT_EQ(Titles("s1", ids.ResolveRowId(inner)), std::vector<std::string>{"deep"});
  EXPECT_TRUE(RowIsLive(store_, ids.ResolveRowId(a)));
  EXPECT_EQ(undo_.Depths(kShell), std::make_pair(0, 1));
  EXPECT_GT(host_.rows_changed, 0);

  undo_.Apply(kShell, /*redo=*/true);
  EXPECT_EQ(Titles("s1", ""), (std::vector<std::string>{"before", "after"}));
  EXPECT_FALSE(RowIsLive(store_, new_folder));
  // Undo once more: the chain of ids follows the second re-creation.
  undo_.Apply(kShell, /*redo=*/false);
  EXPECT_EQ(Titles("s1", undo_.FindState(kShell)->ids.ResolveRowId(folder)),
            (std::vector<std::string>{"a", "inner", "b"}));
  EXPECT_TRUE(host_.toasts.empty());
}

TEST_F(Applying, UndoOfAMoveIntoAFolderRestoresBothOrders) {
  const std::string x = Bookmark("s1", "", "x");
  const std::string f = Folder("s1", "", "F");
  Bookmark("s1", "", "y");
  Bookmark("s1", f, "in1");
  Bookmark("s1", f, "in2");
  {
    IxoSpaceUndo::GroupScope group(undo_, kShell, "spaceUndo.action.moveBookmark", {});
    ASSERT_TRUE(MoveRowToFolder(store_, x, f, 1));
  }
  ASSERT_EQ(Titles("s1", f), (std::vector<std::string>{"in1", "x", "in2"}));
  undo_.Apply(kShell, false);
  EXPECT_EQ(Titles("s1", ""), (std::vector<std::string>{"x", "F", "y"}));
  EXPECT_EQ(Titles("s1", f), (std::vector<std::string>{"in1", "in2"}));
  EXPECT_EQ(GetRow(store_, x)->id, x);  // moved back, not made again
  undo_.Apply(kShell, true);
  EXPECT_EQ(Titles("s1", f), (std::vector<std::string>{"in1", "x", "in2"}));
}

TEST_F(Applying, UndoOfAMoveToAnotherSpaceMovesTheRowBackAndUnbindsItsTabs) {
  const std::string row = Bookmark("s1", "", "roaming");
  Bookmark("s1", "", "stays");
  const ixo_framework::TabId tab = TabIds(window1_)[0];
  engine_.SetTabBinding(window1_, tab, row.c_str());
  Sync();
  {
    IxoSpaceUndo::GroupScope group(undo_, kShell, "spaceUndo.action.moveBookmarkToSpace", {"s2"});
    ASSERT_TRUE(store_.MoveItems({row}, "P", "P", "s2", std::nullopt, 0));
  }
  ASSERT_EQ(Titles("s2", ""), std::vector<std::string>{"roaming"});
  undo_.Apply(kShell, false);
  EXPECT_EQ(Titles("s1", ""), (std::vector<std::string>{"roaming", "stays"}));
  EXPECT_TRUE(Titles("s2", "").empty());
  EXPECT_EQ(engine_.FindWindow(window1_)->tabs[0].tag, "");
  EXPECT_TRUE(host_.toasts.empty());
}

TEST_F(Applying, AClosedTabComesBackAtItsPlaceBoundAndGrouped) {
  const std::string row = Bookmark("s1", "", "bound");
  const ixo_framework::TabId a = TabIds(window1_)[0];
  const ixo_framework::TabId b = OpenTab(window1_, "https://b.example/");
  const ixo_framework::TabId c = OpenTab(window1_, "https://c.example/");
  const ixo_framework::TabId d = OpenTab(window1_, "https://d.example/");
  engine_.SetTabBinding(window1_, b, (row + "#b").c_str());
  const std::string group = engine_.CreateTabGroup(window1_, TabIdListJson({c, d}).c_str());
  engine_.SetTabGroupTitle(window1_, group.c_str(), "Work");
  engine_.SetTabGroupColor(window1_, group.c_str(), "green");
  Sync();
  {
    IxoSpaceUndo::GroupScope scope(undo_, kShell, "spaceUndo.action.closeTabs", {});
    engine_.CloseTab(window1_, b);
    engine_.CloseTab(window1_, c);
    engine_.CloseTab(window1_, d);
    Sync();
  }
  ASSERT_EQ(TabIds(window1_), std::vector<ixo_framework::TabId>{a});

  undo_.Apply(kShell, false);
  EXPECT_EQ(TabUrls(window1_), (std::vector<std::string>{"https://a.example/", "https://b.example/",
                                                          "https://c.example/",
                                                          "https://d.example/"}));
  const auto* w = engine_.FindWindow(window1_);
  const SpaceUndoIdMap& ids = undo_.FindState(kShell)->ids;
  EXPECT_EQ(w->tabs[1].id, ids.ResolveTabId(b));
  EXPECT_NE(w->tabs[1].id, b);
  EXPECT_EQ(w->tabs[1].tag, row + "#b");
  // The dissolved group is made again with its title and colour.
  ASSERT_EQ(w->groups.size(), 1u);
  EXPECT_EQ(w->groups[0].title, "Work");
  EXPECT_EQ(w->groups[0].color, 4);
  EXPECT_EQ(w->tabs[2].group_token, w->groups[0].token);
  EXPECT_EQ(w->tabs[3].group_token, w->groups[0].token);
  EXPECT_EQ(ids.ResolveGroupToken(group), w->groups[0].token);
  EXPECT_TRUE(host_.toasts.empty());

  undo_.Apply(kShell, true);
  EXPECT_EQ(TabIds(window1_), std::vector<ixo_framework::TabId>{a});
}

TEST_F(Applying, GroupTitleAndColourGoBackAndHighIndexesAreGrey) {
  const ixo_framework::TabId a = TabIds(window1_)[0];
  const std::string group = engine_.CreateTabGroup(window1_, TabIdListJson({a}).c_str());
  engine_.SetTabGroupTitle(window1_, group.c_str(), "Old");
  engine_.SetTabGroupColor(window1_, group.c_str(), "red");
  Sync();
  {
    IxoSpaceUndo::GroupScope scope(undo_, kShell, "spaceUndo.action.renameGroup", {});
    engine_.SetTabGroupTitle(window1_, group.c_str(), "New");
    engine_.SetTabGroupColor(window1_, group.c_str(), "cyan");
    Sync();
  }
  undo_.Apply(kShell, false);
  const auto* w = engine_.FindWindow(window1_);
  ASSERT_EQ(w->groups.size(), 1u);
  EXPECT_EQ(w->groups[0].title, "Old");
  EXPECT_EQ(w->groups[0].color, 2);
  EXPECT_STREQ(TabGroupColorName(9), "grey");
  EXPECT_STREQ(TabGroupColorName(8), "orange");
}

TEST_F(Applying, ATabSentToASpaceWithoutAWindowIsAdoptedBackByItsUrl) {
  const ixo_framework::TabId a = TabIds(window1_)[0];
  const ixo_framework::TabId b = OpenTab(window1_, "https://b.example/");
  {
    IxoSpaceUndo::GroupScope scope(undo_, kShell, "spaceUndo.action.moveTabToSpace", {"s2"});
    engine_.CloseTab(window1_, b);  // the engine took it away to open it in s2 later
    Sync();
  }
  const SpaceUndoSnapshot& entry = undo_.FindState(kShell)->undo.back();
  EXPECT_EQ(entry.change.tabDestinations, (std::map<int32_t, std::string>{{b, "s2"}}));
  // s2 opens in the shell window with the tab.
  const ixo_framework::WindowId window2 = engine_.OpenWindowForTesting(
      ixo_framework::kSpaceBrowser, "P", "B again", "https://b.example/");
  host_.shells[kShell].spaceBrowsers["s2"] = window2;
  Sync();
  const ixo_framework::TabId b2 = TabIds(window2)[0];
  undo_.Apply(kShell, false);
  EXPECT_EQ(TabIds(window1_), (std::vector<ixo_framework::TabId>{a, b2}));
  EXPECT_EQ(undo_.FindState(kShell)->ids.ResolveTabId(b), b2);
  // Redo sends it to the Space again.
  engine_.OpenTab(nullptr, window2, "https://keep.example/");
  Sync();
  undo_.Apply(kShell, true);
  EXPECT_EQ(host_.moved_to_space, std::vector<std::string>{"s2"});
  EXPECT_EQ(TabIds(window1_), std::vector<ixo_framework::TabId>{a});
}

TEST_F(Applying, PinsComeBackAtTheirIndexAndNewPinsGo) {
  const std::string p1 = AddPinnedRow(store_, "P", "s1", "one", "https://one.example/", "", 0, 0);
  const std::string p2 = AddPinnedRow(store_, "P", "s1", "two", "https://two.example/", "", 0, 0);
  AddPinnedRow(store_, "P", "s1", "three", "https://three.example/", "", 0, 0);
  auto titles = [&] {
    std::vector<std::string> out;
    for (const LocalStoreTabRow& row : ListPinnedRows(store_, "P", "s1", RowFaviconForm::kText)) out.push_back(row.title);
    return out;
  };
  {
    IxoSpaceUndo::GroupScope scope(undo_, kShell, "spaceUndo.action.unpinTab", {});
    ASSERT_TRUE(store_.DeletePinnedEntry(p2));
  }
  {
    IxoSpaceUndo::GroupScope scope(undo_, kShell, "spaceUndo.action.pinTab", {});
    ASSERT_FALSE(AddPinnedRow(store_, "P", "s1", "four", "https://four.example/", "", 0, 0).empty());
  }
  const int notified = host_.rows_changed;
  undo_.Apply(kShell, false);
  EXPECT_EQ(titles(), (std::vector<std::string>{"one", "three"}));
  // The removed pin tells the sidebars itself, and the whole change once more.
  EXPECT_EQ(host_.rows_changed - notified, 2);
  undo_.Apply(kShell, false);
  EXPECT_EQ(titles(), (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_TRUE(RowIsLive(store_, p1));
  EXPECT_TRUE(host_.toasts.empty());
}

TEST_F(Applying, WithoutTheEngineNothingIsDoneAndOneMissIsCounted) {
  SpaceUndoIdMap ids;
  host_.framework_on = false;
  const SpaceUndoCounts counts = undo_.ApplyChange(SpaceUndoIdSets{}, false, ids);
  EXPECT_EQ(counts.applied, 0);
  EXPECT_EQ(counts.missed, 1);
}

// A closed tab comes back from its recorded page only: one recorded without a
// URL stays closed and is counted missed when it is bound again.
TEST_F(Applying, AClosedTabWithoutAUrlIsNotOpenedAgain) {
  struct Case {
    const char* url;
    std::vector<std::string> urls_after;
    int missed;
  } cases[] = {
      {"", {"https://a.example/"}, 1},
      {"https://gone.example/", {"https://a.example/", "https://gone.example/"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    const ixo_framework::TabId a = TabIds(window1_)[0];
    constexpr int32_t kClosed = 90001;
    SpaceUndoIdSets change;
    change.windowsBefore[window1_].tabs = {SpaceUndoTab{a, "", "", "", "https://a.example/", "A"},
                                           SpaceUndoTab{kClosed, "", "", "", c.url, "Gone"}};
    change.windowsAfter[window1_].tabs = {SpaceUndoTab{a, "", "", "", "https://a.example/", "A"}};
    change.changedTabs = {kClosed};
    SpaceUndoIdMap ids;
    const SpaceUndoCounts counts = undo_.ApplyChange(change, /*redo=*/false, ids);
    Sync();
    EXPECT_EQ(TabUrls(window1_), c.urls_after);
    EXPECT_EQ(counts.missed, c.missed);
    EXPECT_EQ(ids.ResolveTabId(kClosed) != kClosed, c.missed == 0) << "its new id is recorded";
    // The next case starts from the one tab again.
    for (ixo_framework::TabId tab : TabIds(window1_)) {
      if (tab != a) engine_.CloseTab(window1_, tab);
    }
    Sync();
  }
}

// The tab shows another page than the one it opened with (its URL was never
// settled and it is no new-tab page): it is the user's page now.
TEST_F(Applying, AnOpenedTabOnAnotherPageIsNotClosed) {
  const ixo_framework::TabId opened = OpenTab(window1_, "https://elsewhere.example/");
  ASSERT_TRUE(undo_.RecordOpenedTab(window1_, opened));
  undo_.Apply(kShell, false);
  EXPECT_EQ(TabIds(window1_).back(), opened);
  EXPECT_EQ(undo_.Depths(kShell), std::make_pair(0, 0));
  EXPECT_EQ(host_.toasts, std::vector<std::string>{"Couldn't undo Open Tab 3000"});
}

TEST_F(Applying, ADeletedSpaceComesBackWithItsPlaceRulesPinsAndBookmarks) {
  spaces_.Add("s3", "P");
  ASSERT_TRUE(store_.SetPinnedScope(PinnedScope::kSpace, "P", "s1"));
  AddPinnedRow(store_, "P", "s2", "pin", "https://pin.example/", "", 0, 0);
  const std::string f = Folder("s2", "", "F");
  Bookmark("s2", f, "child");
  Bookmark("s2", "", "top");
  spaces_.AddUrlRule("s2", {"news.example", std::string("/sport"), true});
  spaces_.AddUrlRule("s2", {"mail.example", std::nullopt, false});

  ASSERT_TRUE(undo_.DeleteSpaceRecorded("s2"));
  ASSERT_EQ(spaces_.SpaceIndex("s2"), -1);
  ASSERT_EQ(undo_.Labels(kShell, false), std::vector<std::string>{"spaceUndo.action.deleteSpace"});

  undo_.Apply(kShell, false);
  const std::string restored = undo_.FindState(kShell)->redo.back().restoredSpaceId;
  ASSERT_FALSE(restored.empty());
  EXPECT_EQ(spaces_.SpaceIndex(restored), 1);
  EXPECT_EQ(spaces_.DescribeSpace(restored)->name, "Space s2");
  ASSERT_EQ(spaces_.UrlRulesOfSpace(restored).size(), 2u);
  EXPECT_EQ(spaces_.UrlRulesOfSpace(restored)[0].pathPrefix, std::optional<std::string>("/sport"));
  EXPECT_TRUE(spaces_.UrlRulesOfSpace(restored)[0].ask);
  EXPECT_EQ(Titles(restored, ""), (std::vector<std::string>{"F", "top"}));
  EXPECT_EQ(Titles(restored, Named(restored, "F")->id), std::vector<std::string>{"child"});
  const std::vector<LocalStoreTabRow> pins = ListPinnedRows(store_, "P", restored, RowFaviconForm::kText);
  ASSERT_EQ(pins.size(), 1u);
  EXPECT_EQ(pins[0].url, "https://pin.example/");
  EXPECT_EQ(host_.spaces_recreated, 1);

  // Redo deletes it again and the entry then describes it as it was.
  Bookmark(restored, "", "added later");
  undo_.Apply(kShell, true);
  EXPECT_EQ(spaces_.SpaceIndex(restored), -1);
  undo_.Apply(kShell, false);
  const std::string again = undo_.FindState(kShell)->redo.back().restoredSpaceId;
  EXPECT_EQ(Titles(again, ""), (std::vector<std::string>{"F", "top", "added later"}));
}

TEST_F(Applying, RedoOfADeletionFailsWhenOnlyThatSpaceIsLeft) {
  ASSERT_TRUE(undo_.DeleteSpaceRecorded("s2"));
  undo_.Apply(kShell, false);
  const std::string restored = undo_.FindState(kShell)->redo.back().restoredSpaceId;
  host_.shells[kShell].currentSpaceId = restored;
  host_.shells[kShell].spaceBrowsers[restored] = window1_;
  ASSERT_TRUE(spaces_.DeleteSpace("s1"));
  undo_.Apply(kShell, true);
  EXPECT_EQ(spaces_.SpaceIndex(restored), 0);
  EXPECT_EQ(host_.toasts, std::vector<std::string>{"Couldn't redo Delete Space 3000"});
}

}  // namespace
}  // namespace ixo_client
