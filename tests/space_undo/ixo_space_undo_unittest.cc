// Recording undo entries and dispatching undo and redo: groups, labels, the
// stack limits, the recorder refusals, failure toasts and menu texts.
#include "ixo_space_undo_fixture.h"

namespace ixo_client {
namespace {

using Recording = SpaceUndoTest;

TEST_F(Recording, NestedGroupsRecordOneEntryWithTheFirstLabel) {
  ASSERT_TRUE(undo_.BeginGroup(kShell, nullptr, {}));
  Bookmark("s1", "", "one");
  ASSERT_TRUE(undo_.BeginGroup(kShell, "spaceUndo.action.addFolder", {}));
  Folder("s1", "", "folder");
  undo_.EndGroup(kShell);
  EXPECT_EQ(undo_.Depths(kShell), std::make_pair(0, 0));
  undo_.EndGroup(kShell);
  EXPECT_EQ(undo_.Labels(kShell, false), std::vector<std::string>{"spaceUndo.action.addFolder"});
  // An End without a Begin does nothing.
  undo_.EndGroup(kShell);
  EXPECT_EQ(undo_.Depths(kShell), std::make_pair(1, 0));
}

TEST_F(Recording, UnlabelledGroupsAreNamedByWhatChanged) {
  const std::string a = Bookmark("s1", "", "a");
  const std::string b = Bookmark("s1", "", "b");
  const ixo_framework::TabId t2 = OpenTab(window1_, "https://two.example/");
  const ixo_framework::TabId t3 = OpenTab(window1_, "https://three.example/");
  const ixo_framework::TabId t1 = TabIds(window1_)[0];
  struct Case {
    const char* name;
    std::function<void()> edit;
    const char* label;
  };
  const Case cases[] = {
      {"one added", [&] { Bookmark("s1", "", "c"); }, "spaceUndo.action.addBookmark"},
      {"two added",
       [&] {
         Bookmark("s1", "", "d");
         Bookmark("s1", "", "e");
       },
       "spaceUndo.action.addBookmarks"},
      {"one deleted", [&] { ASSERT_TRUE(store_.DeleteItem(a)); }, "spaceUndo.action.deleteBookmark"},
      {"one renamed", [&] { ASSERT_TRUE(SetRowTitle(store_, b, "bee")); },
       "spaceUndo.action.moveBookmark"},
      {"one tab moved", [&] { engine_.MoveTabIntoGroupAfter(window1_, t1, t2, nullptr); },
       "spaceUndo.action.moveTab"},
      {"two tabs closed",
       [&] {
         engine_.CloseTab(window1_, t2);
         engine_.CloseTab(window1_, t3);
       },
       "spaceUndo.action.moveTabs"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(undo_.BeginGroup(kShell, nullptr, {}));
    c.edit();
    Sync();
    undo_.EndGroup(kShell);
    ASSERT_FALSE(undo_.Labels(kShell, false).empty()) << c.name;
    EXPECT_EQ(undo_.Labels(kShell, false).back(), c.label) << c.name;
  }
}

TEST_F(Recording, AGroupThatChangesNothingKeepsRedo) {
  Bookmark("s1", "", "a");
  {
    IxoSpaceUndo::GroupScope group(undo_, kShell, "spaceUndo.action.deleteBookmark", {});
    ASSERT_TRUE(store_.DeleteItem(Named("s1", "a")->id));
  }
  undo_.Apply(kShell, /*redo=*/false);
  ASSERT_EQ(undo_.Depths(kShell), std::make_pair(0, 1));
  { IxoSpaceUndo::GroupScope nothing(undo_, kShell, "spaceUndo.action.moveTab", {}); }
  EXPECT_EQ(undo_.Depths(kShell), std::make_pair(0, 1));
  // A new edit empties redo.
  {
    IxoSpaceUndo::GroupScope group(undo_, kShell, nullptr, {});
    Bookmark("s1", "", "b");
  }
  EXPECT_EQ(undo_.Depths(kShell), std::make_pair(1, 0));
}

TEST_F(Recording, TheStackKeepsTheLatestFifty) {
  for (int i = 0; i < 51; ++i) {
    IxoSpaceUndo::GroupScope group(undo_, kShell, i == 0 ? "first" : "later", {});
    Bookmark("s1", "", "b" + std::to_string(i));
  }
  EXPECT_EQ(undo_.Depths(kShell), std::make_pair(50, 0));
  const std::vector<std::string> labels = undo_.Labels(kShell, false);
  EXPECT_EQ(std::count(labels.begin(), labels.end(), "first"), 0);
}

// An early return out of a guarded edit still closes the group; an unclosed
// group (Begin without End) leaves the window unable to undo.
TEST_F(Recording, AGuardedGroupClosesOnEveryReturnPath) {
  auto edit = [&](bool bail_out) {
    IxoSpaceUndo::GroupScope group(undo_, kShell, "spaceUndo.action.addBookmark", {});
    Bookmark("s1", "", "early");
    if (bail_out) return;
    Bookmark("s1", "", "late");
  };
  edit(/*bail_out=*/true);
  EXPECT_TRUE(undo_.CanApply(kShell, false));
  EXPECT_EQ(undo_.Depths(kShell), std::make_pair(1, 0));

  ASSERT_TRUE(undo_.BeginGroup(kShell, nullptr, {}));  // never ended
  EXPECT_FALSE(undo_.CanApply(kShell, false));
}

TEST_F(Recording, RecordersRefuseIncognitoAgentAndApplyingWindows) {
  struct Case {
    const char* name;
    std::function<void(IxoSpaceUndo::ShellFacts&)> set;
  };
  const Case cases[] = {
      {"incognito window", [](IxoSpaceUndo::ShellFacts& f) { f.incognito = true; }},
      {"agent Space", [](IxoSpaceUndo::ShellFacts& f) { f.currentSpaceId = "agentspace-1"; }},
      {"closing", [](IxoSpaceUndo::ShellFacts& f) { f.closing = true; }},
      {"no Space", [](IxoSpaceUndo::ShellFacts& f) { f.currentSpaceId.clear(); }},
  };
  for (const Case& c : cases) {
    const IxoSpaceUndo::ShellFacts saved = host_.shells[kShell];
    c.set(host_.shells[kShell]);
    EXPECT_FALSE(undo_.BeginGroup(kShell, "x", {})) << c.name;
    Bookmark("s1", "", c.name);
    undo_.EndGroup(kShell);
    EXPECT_FALSE(undo_.RecordOpenedTab(window1_, TabIds(window1_)[0])) << c.name;
    EXPECT_EQ(undo_.Depths(kShell), std::make_pair(0, 0)) << c.name;
    host_.shells[kShell] = saved;
  }
  host_.framework_on = false;
  EXPECT_FALSE(undo_.BeginGroup(kShell, "x", {}));
}

TEST_F(Recording, IncognitoSpaceIdsAreIgnoredAndTheCurrentSpaceIsAlwaysCaptured) {
  Bookmark("s1", "", "a");
  ASSERT_TRUE(undo_.BeginGroup(kShell, nullptr, {"space.incognito.1234567890", "s2"}));
  EXPECT_EQ(undo_.FindState(kShell)->spaceIds, (std::set<std::string>{"s1", "s2"}));
  ASSERT_TRUE(store_.DeleteItem(Named("s1", "a")->id));
  undo_.EndGroup(kShell);
  EXPECT_EQ(undo_.Labels(kShell, false), std::vector<std::string>{"spaceUndo.action.deleteBookmark"});
}

TEST_F(Recording, OpeningATabInsideAGroupRecordsNoSeparateEntry) {
  ASSERT_TRUE(undo_.BeginGroup(kShell, nullptr, {}));
  EXPECT_FALSE(undo_.RecordOpenedTab(window1_, OpenTab(window1_, "")));
  undo_.EndGroup(kShell);
  EXPECT_EQ(undo_.Labels(kShell, false), std::vector<std::string>{"spaceUndo.action.moveTab"});
}

TEST_F(Recording, UndoOfAnotherSpacesEntryShowsThatSpaceFirstAndTakesTheCurrentOne) {
  host_.shells[kShell].currentSpaceId = "s2";
  {
    IxoSpaceUndo::GroupScope group(undo_, kShell, nullptr, {});
    Bookmark("s2", "", "in two");
  }
  host_.shells[kShell].currentSpaceId = "s1";
  EXPECT_EQ(WideToUtf8(undo_.MenuLabel(kShell, false)),
            "Undo Add Bookmark in Space s2");
  undo_.Apply(kShell, false);
  EXPECT_EQ(host_.shown, std::vector<std::string>{"s2"});
  EXPECT_EQ(WideToUtf8(undo_.MenuLabel(kShell, true)), "Redo Add Bookmark");
  EXPECT_EQ(WideToUtf8(undo_.MenuLabel(kShell, false)), "Undo");
}

TEST_F(Recording, UndoIsRefusedWhileAgentDriven) {
  {
    IxoSpaceUndo::GroupScope group(undo_, kShell, nullptr, {});
    Bookmark("s1", "", "a");
  }
  host_.shells[kShell].agentDriven = true;
  EXPECT_FALSE(undo_.CanApply(kShell, false));
  undo_.Apply(kShell, false);
  EXPECT_EQ(undo_.Depths(kShell), std::make_pair(1, 0));
  EXPECT_TRUE(host_.toasts.empty());
}

// A row the user deleted again before the undo: nothing to do, the entry is
// gone from both stacks and a toast tells why.
TEST_F(Recording, AFailedUndoShowsTheToastAndDropsTheEntry) {
  const std::string a = Bookmark("s1", "", "a");
  {
    IxoSpaceUndo::GroupScope group(undo_, kShell, "spaceUndo.action.renameBookmark", {});
    ASSERT_TRUE(SetRowTitle(store_, a, "renamed"));
  }
  ASSERT_TRUE(store_.DeleteItem(a));
  undo_.Apply(kShell, false);
  EXPECT_EQ(undo_.Depths(kShell), std::make_pair(0, 0));
  EXPECT_EQ(host_.toasts, std::vector<std::string>{"Couldn't undo Rename Bookmark 3000"});
}

// An undo that could make part of its work is kept as done: of two renamed
// rows one was deleted meanwhile; the other is renamed back, the entry moves
// to redo with no toast, and redo renames it again.
TEST_F(Recording, AnUndoThatMadePartOfItsWorkCanBeRedone) {
  const std::string a = Bookmark("s1", "", "a");
  const std::string b = Bookmark("s1", "", "b");
  {
    IxoSpaceUndo::GroupScope group(undo_, kShell, "spaceUndo.action.renameBookmark", {});
    ASSERT_TRUE(SetRowTitle(store_, a, "a2"));
    ASSERT_TRUE(SetRowTitle(store_, b, "b2"));
  }
  ASSERT_TRUE(store_.DeleteItem(b));
  undo_.Apply(kShell, false);
  EXPECT_EQ(GetRow(store_, a)->title, "a");
  EXPECT_EQ(undo_.Depths(kShell), std::make_pair(0, 1));
  EXPECT_TRUE(host_.toasts.empty());
  undo_.Apply(kShell, true);
  EXPECT_EQ(GetRow(store_, a)->title, "a2");
  EXPECT_EQ(undo_.Depths(kShell), std::make_pair(1, 0));
  EXPECT_TRUE(host_.toasts.empty());
}

TEST_F(Recording, ForgettingAShellDropsItsHistory) {
  {
    IxoSpaceUndo::GroupScope group(undo_, kShell, nullptr, {});
    Bookmark("s1", "", "a");
  }
  undo_.ForgetShell(kShell);
  EXPECT_EQ(undo_.FindState(kShell), nullptr);
  EXPECT_EQ(undo_.Depths(kShell), std::make_pair(0, 0));
}

}  // namespace
}  // namespace ixo_client
