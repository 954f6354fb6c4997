#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ixo_saved_rows_fixture.h"
#include "ixo_split_member_id.h"
#include "ixo_tab_rows.h"

#include "ixo_sidebar_edits_fixture.h"

namespace ixo_client {
namespace {

// EditCase's callbacks take an EditTable, and EditTable is parameterised on EditCase; the forward
// declaration breaks that circle.
class EditTable;

struct EditCase {
  const char* name;
  // Sets up the window and answers the edit.
  std::function<SidebarEdit(EditTable&)> edit;
  // What ApplySidebarEdit must return. With false, the test expects no undo step whatever the
  // label says.
  bool result;
  const char* label;  // "" : no undo step
  // Checks the state after the edit.
  std::function<void(EditTable&)> check;
};

// Exposes the fixture's helpers to the case table.
class EditTable : public IxoCoordinatorSidebarEditsTest,
                  public ::testing::WithParamInterface<EditCase> {
 public:
  using IxoCoordinatorSidebarEditsTest::FirstTab;
  using IxoCoordinatorSidebarEditsTest::OpenTab;
  using IxoCoordinatorSidebarEditsTest::Split;
  using IxoCoordinatorSidebarEditsTest::Binding;
  using IxoCoordinatorSidebarEditsTest::Pin;
  using IxoCoordinatorSidebarEditsTest::AddBookmark;
  using IxoCoordinatorSidebarEditsTest::Model;
  using IxoCoordinatorSidebarEditsTest::StoredRows;
  // The callbacks in Cases() are not members of the fixture, so they can work only with what is
  // public here.
  IxoCoordinator& coordinator() { return *coordinator_; }
  ixo_engine::IxoStandInFramework& engine() { return *engine_; }
  WindowId window() const { return window_; }
  // Looks the window up on each call and dereferences the result, so the window must still be open
  // when a case asks.
  const ixo_engine::IxoStandInFramework::WindowModel& model() {
    return *engine_->FindWindow(window_);
  }
  // TestBody is pure virtual in gtest's base class. The empty body makes this class concrete; the
  // class TEST_P generates overrides it with the real test.
  void TestBody() override {}
};

using T = EditTable;

// The address of the engine's tab, empty when the window holds none.
std::string UrlOf(T& t, TabId tab) {
  for (const auto& each : t.model().tabs) {
    if (each.id == tab) return each.url;
  }
  return "";
}

// gtest builds this list while registering tests, before any fixture exists. That is why a case
// holds no tab ids or row ids, only callbacks that obtain them from the running test.
std::vector<EditCase> Cases() {
  using K = SidebarItemKind;
  // The number that opens a move's destination picks the section: 1 is the pinned grid, 2 the
  // bookmarks, and 0, used further down, the tab list.
  return {
      {"MoveTabToThePinnedGrid",
       [](T& t) { return SidebarMoveItem{TabKey(t.FirstTab()), {1, "", "", {}}}; }, true,
       "spaceUndo.action.pinTab",
       [](T& t) { EXPECT_EQ(t.StoredRows()->PinnedRows("Default", "s1").size(), 1u); }},
      {"MovePinnedCellToTheBookmarks",
       [](T& t) { return SidebarMoveItem{Key(K::kCell, t.Pin(t.FirstTab())), {2, "", "", {}}}; },
       true, "spaceUndo.action.moveToBookmarks",
       [](T& t) {
         // Both lists are checked, so a move that copied the row and left the pinned one behind
         // would fail.
         EXPECT_TRUE(t.StoredRows()->PinnedRows("Default", "s1").empty());
         EXPECT_EQ(ListFolderRows(*t.StoredRows(), "Default", "s1", "", RowFaviconForm::kText).size(), 1u);
       }},
      {"MoveFolderToThePinnedGridIsRefused",
       [](T& t) {
         // The true makes the new row a folder, which the pinned grid does not take. The label of
         // this case is never compared, because a refused edit ends the test at the undo count.
         return SidebarMoveItem{Key(K::kFolder, t.AddBookmark("", "", true)), {1, "", "", {}}};
       },
       false, "spaceUndo.action.moveBookmark", nullptr},
      {"ActivatePane",
       [](T& t) { return SidebarActivateItem{TabKey(t.OpenTab("https://b/")), 0}; }, true, "",
       [](T& t) { EXPECT_EQ(t.model().tabs[t.model().active].url, "https://b/"); }},
      {"CloseOnePaneOfABoundSplit",
       [](T& t) {
         // Split(n) answers n + 1 tabs, the window's first one included. Split(2) therefore makes
         // three panes, and closing one leaves two tabs.
         const std::vector<TabId> tabs = t.Split(2);
         return SidebarCloseItem{Key(K::kCell, t.Pin(tabs[0], tabs[1])), 2};
       },
       true, "", [](T& t) { EXPECT_EQ(t.model().tabs.size(), 2u); }},
      {"RemoveSavedCell",
       [](T& t) { return SidebarRemoveSaved{Key(K::kCell, t.Pin(t.FirstTab()))}; }, true,
       "spaceUndo.action.unpinTab",
       [](T& t) {
         EXPECT_TRUE(t.StoredRows()->PinnedRows("Default", "s1").empty());
         // Removing the saved row must not close its tab: the first tab is still there, with an
         // empty binding.
         EXPECT_EQ(t.Binding(t.FirstTab()), "");
       }},
      {"CombineTwoTabsIntoAVerticalSplit",
       [](T& t) {
         return SidebarCombineIntoSplit{TabKey(t.FirstTab()), TabKey(t.OpenTab("https://b/")),
                                        ""};
       },
       true, "", [](T& t) { ASSERT_EQ(t.model().splits.size(), 1u);
                            // Layout 0 is the vertical one: the case that sets "vertical" on a
                            // bound cell expects the same number from the engine.
                            EXPECT_EQ(t.model().splits[0].layout, 0); }},
      {"CombineOntoAFourPaneSplitIsRefused",
       [](T& t) {
         // Split(3) fills the split with four panes, so the newly opened tab would be a fifth.
         const std::vector<TabId> tabs = t.Split(3);
         return SidebarCombineIntoSplit{TabKey(tabs[0]), TabKey(t.OpenTab("https://e/")), ""};
       },
       false, "", nullptr},
      {"CombineOntoAThreePaneSplitAddsAfterTheTarget",
       [](T& t) {
         const std::vector<TabId> tabs = t.Split(2);
         // The first key is the target and the second the tab that joins it.
         return SidebarCombineIntoSplit{TabKey(tabs[0]), TabKey(t.OpenTab("https://e/")), ""};
       },
       true, "",
       [](T& t) {
         ASSERT_EQ(t.model().splits.size(), 1u);
         EXPECT_EQ(t.model().splits[0].panes.size(), 4u);
         // The target is pane 0 of three, so the new tab belongs at index 1, ahead of the two
         // other panes; appending it would put it at index 3.
         EXPECT_EQ(UrlOf(t, t.model().splits[0].panes[1]), "https://e/");
       }},
      {"Unsplit",
       [](T& t) { t.Split(1); return SidebarUnsplit{TabKey(t.FirstTab())}; }, true, "",
       [](T& t) { EXPECT_TRUE(t.model().splits.empty()); }},
      {"SwapPanesKeepsFractionsReversed",
       [](T& t) {
         const std::vector<TabId> tabs = t.Split(1);
         // Uneven on purpose: with equal halves, a swap that forgot to reverse the fractions would
         // look the same.
         const double fractions[] = {0.3, 0.7};
         t.engine().SetSplitFractions(t.window(), t.model().splits[0].id.c_str(), fractions, 2);
         return SidebarSwapPanes{TabKey(tabs[0]), true};
       },
       true, "",
       [](T& t) {
         EXPECT_EQ(t.model().splits[0].fractions, (std::vector<double>{0.7, 0.3}));
         // p0 is the address of the first tab that Split opened. It was the second pane before the
         // swap.
         EXPECT_EQ(UrlOf(t, t.model().splits[0].panes[0]), "https://p0/");
       }},
      {"SwapPanesOfACellWithoutItsRowIsRefused",
       [](T&) { return SidebarSwapPanes{Key(K::kCell, "no-such-row"), false}; }, false, "",
       nullptr},
      {"DetachPane",
       [](T& t) {
         const std::vector<TabId> tabs = t.Split(2);
         return SidebarDetachPane{TabKey(tabs[0]), 0};
       },
       true, "", [](T& t) { EXPECT_EQ(t.model().splits[0].panes.size(), 2u); }},
      {"MovePaneOutsideTheSplitIsRefused",
       [](T& t) { t.Split(1); return SidebarMovePane{TabKey(t.FirstTab()), 0, 4, false}; }, false,
       "", nullptr},
      {"SetSplitLayoutOfABoundCellUpdatesTheRow",
       [](T& t) {
         const std::vector<TabId> tabs = t.Split(1);
         return SidebarSetSplitLayout{Key(K::kCell, t.Pin(tabs[0], tabs[1])), "vertical"};
       },
       true, "",
       [](T& t) {
         // The cell is bound to an open split, so one edit has to change both the engine's layout
         // and the stored row.
         EXPECT_EQ(t.model().splits[0].layout, 0);
         const auto pinned = ListPinnedRows(*t.StoredRows(), "Default", "s1", RowFaviconForm::kText);
         EXPECT_EQ(pinned.front().layout, "vertical");
       }},
      {"GroupIntoANewGroup",
       [](T& t) { return SidebarGroupItem{TabKey(t.FirstTab()), ""}; }, true,
       "spaceUndo.action.groupTabs",
       [](T& t) { EXPECT_FALSE(t.model().tabs[0].group_token.empty()); }},
      {"Ungroup",
       [](T& t) {
         // The engine takes the tab ids as the text of a JSON array, "[7]" for tab 7. The group is
         // made directly in the engine, before the test counts the undo steps.
         const std::string ids = "[" + std::to_string(t.FirstTab()) + "]";
         t.engine().CreateTabGroup(t.window(), ids.c_str());
         return SidebarUngroupItem{TabKey(t.FirstTab())};
       },
       true, "spaceUndo.action.removeFromGroup",
       [](T& t) { EXPECT_TRUE(t.model().tabs[0].group_token.empty()); }},
      {"CollapseGroup",
       [](T& t) {
         const std::string ids = "[" + std::to_string(t.FirstTab()) + "]";
         // CreateTabGroup answers the group's token, which serves as the id in the sidebar's group
         // key.
         return SidebarCollapseGroup{Key(K::kGroup, t.engine().CreateTabGroup(t.window(),
                                                                             ids.c_str())),
                                     true};
       },
       true, "", [](T& t) { EXPECT_TRUE(t.model().groups[0].collapsed); }},
      {"BookmarkASplitLeavesItsTabsUnbound",
       [](T& t) {
         const std::vector<TabId> tabs = t.Split(1);
         return SidebarBookmarkItem{Key(K::kSplit, t.model().splits[0].id)};
       },
       true, "spaceUndo.action.addBookmark",
       [](T& t) {
         const auto rows = ListFolderRows(*t.StoredRows(), "Default", "s1", "", RowFaviconForm::kText);
         ASSERT_EQ(rows.size(), 1u);
         // The second pane's address goes into the same row as the first's, so a split becomes one
         // bookmark, not two.
         EXPECT_EQ(rows[0].secondaryUrl, "https://p0/");
         EXPECT_EQ(t.Binding(t.FirstTab()), "");
       }},
      {"CloseItemSurfacesWithoutSurfacesChangesNothing",
       [](T& t) { return SidebarCloseItemSurfaces{TabKey(t.FirstTab())}; }, false, "", nullptr},
      {"MoveBookmarkToAnotherSpace",
       [](T& t) {
         return SidebarMoveItemToSpace{Key(K::kCell, t.AddBookmark("", "https://m/")), "s2",
                                       false};
       },
       true, "spaceUndo.action.moveBookmarkToSpace",
       [](T& t) {
         // Space s2 is listed under another profile than s1, so the row has to change its profile
         // along with its space.
         EXPECT_EQ(ListFolderRows(*t.StoredRows(), "Profile 2", "s2", "", RowFaviconForm::kText).size(), 1u);
       }},
      {"MoveAFolderAndARowInsideItMovesTheFolderOnly",
       [](T& t) {
         const std::string folder = t.AddBookmark("", "", true);
         const std::string inner = t.AddBookmark(folder, "https://in/");
         return SidebarMoveItemsToSpace{{Key(K::kFolder, folder), Key(K::kCell, inner)}, "s2",
                                        false};
       },
       true, "spaceUndo.action.moveBookmarksToSpace",
       [](T& t) {
         const auto top = ListFolderRows(*t.StoredRows(), "Profile 2", "s2", "", RowFaviconForm::kText);
         // Both the folder and the row inside it were selected. Had the inner row been moved on
         // its own as well, it would stand beside the folder and the count would be 2.
         ASSERT_EQ(top.size(), 1u);
         EXPECT_EQ(ListFolderRows(*t.StoredRows(), "Profile 2", "s2", top[0].id, RowFaviconForm::kText).size(), 1u)
             << "the row stays inside its folder";
       }},
  };
}

// Gives the table a suite name of its own, while the callbacks keep working with the base class.
class IxoCoordinatorSidebarEditTableTest : public EditTable {};

TEST_P(IxoCoordinatorSidebarEditTableTest, EachEditChangesItsStateInOneUndoStepThatUndoesExactly) {
  const EditCase& c = GetParam();
  // Runs first because it also sets up the window. Everything it opens, pins or splits belongs to
  // the state that undo must return to.
  const SidebarEdit edit = c.edit(*this);
  SidebarModel model = Model();
  const std::string before = State();
  // Only the growth from here counts, so steps recorded during the set-up do not matter.
  const size_t depth = UndoLabels().size();
  EXPECT_EQ(coordinator_->saved_rows().ApplySidebarEdit(kShell, edit, model), c.result);
  if (c.check) c.check(*this);
  ExpectNoTabOnAGoneRow();
  // Kept before the undo, as the state that the redo must reach again.
  const std::string after = State();
  const std::vector<std::string> labels = UndoLabels();
  // Refused edits and edits with an empty label stop here, after showing that they recorded
  // nothing; there is no step of theirs to undo.
  if (std::string(c.label).empty() || !c.result) {
    EXPECT_EQ(labels.size(), depth) << "no undo step";
    return;
  }
  ASSERT_EQ(labels.size(), depth + 1) << "one undo step";
  EXPECT_EQ(labels.back(), c.label);
  coordinator_->space_undo().Undo(window_);
  Pump();
  EXPECT_EQ(State(), before) << "undo gives back the state before the edit";
  coordinator_->space_undo().Redo(window_);
  Pump();
  EXPECT_EQ(State(), after) << "redo makes the edit again";
}

// The case name becomes part of the test's name, so gtest requires it to be unique and made of
// letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Alternatives, IxoCoordinatorSidebarEditTableTest,
                         ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<EditCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(IxoCoordinatorSidebarEditsTest, UnpinningASplitToTheTabListKeepsItsPanesOpenAndUnbound) {
  const std::vector<TabId> tabs = Split(2);
  const std::string row = Pin(tabs[0], tabs[1]);
  // Pin names two tabs, yet the third pane is bound too: its binding is the row's id with "#c"
  // appended, so row "r" gives "r#c".
  ASSERT_EQ(Binding(tabs[2]), row + "#c");
  SidebarModel model = Model();
  ASSERT_TRUE(coordinator_->saved_rows().ApplySidebarEdit(
      kShell, SidebarMoveItem{{SidebarItemKind::kCell, row}, {0, "", "", {}}}, model));
  EXPECT_FALSE(GetRow(*StoredRows(), row));
  // The lookup above covers the row itself; the empty list shows that the row linked to it for the
  // third pane went as well.
  EXPECT_TRUE(StoredRows()->PinnedRows("Default", "s1").empty()) << "with its linked row";
  for (TabId tab : tabs) EXPECT_EQ(Binding(tab), "") << tab;
  ASSERT_EQ(engine_->FindWindow(window_)->splits.size(), 1u);
  EXPECT_EQ(engine_->FindWindow(window_)->splits[0].panes.size(), 3u);
  // Comparing the whole list shows two things: the move is one step, and Split and Pin recorded
  // none.
  EXPECT_EQ(UndoLabels(), std::vector<std::string>{"spaceUndo.action.unpinTab"});
}

// --- Failure part way ----------------------------------------------------------------

TEST_F(IxoCoordinatorSidebarEditsTest, AMoveTheEngineRefusesAtAnyBindingLeavesNoTabOnAGoneRow) {
  // One round for each of the split's three panes, so the refusal falls on a different binding
  // call each time.
  for (int refused = 0; refused < 3; ++refused) {
    SCOPED_TRACE(refused);
    const std::vector<TabId> tabs = Split(2);
    const std::string row = Pin(tabs[0], tabs[1]);
    ASSERT_FALSE(row.empty());
    SidebarModel model = Model();
    // Refuses one call after letting the given number through. With 2, two SetTabBinding calls
    // succeed and the third fails, which leaves the move to put the first two right.
    engine_->RefuseOperationForTesting("SetTabBinding", 1, refused);
    const bool moved = coordinator_->saved_rows().ApplySidebarEdit(
        kShell, SidebarMoveItem{{SidebarItemKind::kCell, row}, {2, "", "", {}}}, model);
    // A count of 0 lifts the refusal, so that the clean-up and the next round's set-up are not hit
    // by it.
    engine_->RefuseOperationForTesting("SetTabBinding", 0);
    EXPECT_FALSE(moved);
    ExpectNoTabOnAGoneRow();
    EXPECT_TRUE(GetRow(*StoredRows(), row)) << "the pinned row stays";
    // The next round pins and splits again, so this one has to end with no saved row and only the
    // first tab open.
    coordinator_->saved_rows().RemoveSavedRow(row);
    for (const WindowSnapshotTab& tab : engine_tabs()) {
      if (tab.tab_id != FirstTab()) engine_->CloseTab(window_, tab.tab_id);
    }
    Pump();
  }
}

TEST_F(IxoCoordinatorSidebarEditsTest, CombiningASavedRowTheEngineRefusesKeepsItsTabsConsistent) {
  const std::string row = AddBookmark("", "https://saved/");
  // Turns the bookmark into a split row with two addresses. It is made once and has to outlive all
  // nine rounds.
  ASSERT_TRUE(MakeSplitRow(coordinator_->local_store(), row, "https://two/", "2", "", 0, 0));
  for (const char* operation : {"OpenTab", "SetTabBinding", "CreateSplit"}) {
    for (int skip = 0; skip < 3; ++skip) {
      SCOPED_TRACE(std::string(operation) + " after " + std::to_string(skip));
      SidebarModel model = Model();
      // The edit's result is ignored: a refusal set too late may never be reached, and then the
      // edit can succeed. Either way, the tabs and the row must agree afterwards.
      engine_->RefuseOperationForTesting(operation, 1, skip);
      (void)coordinator_->saved_rows().ApplySidebarEdit(
          kShell, SidebarCombineIntoSplit{SidebarItemKey::Cell(row), TabKey(FirstTab()), ""},
          model);
      engine_->RefuseOperationForTesting(operation, 0);
      ExpectNoTabOnAGoneRow();
      EXPECT_TRUE(GetRow(*StoredRows(), row));
      for (const WindowSnapshotTab& tab : engine_tabs()) {
        if (tab.tab_id != FirstTab()) engine_->CloseTab(window_, tab.tab_id);
      }
      // The first tab is never closed, so it is taken out of whatever split the round left it in.
      engine_->RemoveTabFromSplit(window_, FirstTab());
      Pump();
    }
  }
}

TEST_F(IxoCoordinatorSidebarEditsTest, PlacingATabInAGroupGoesAfterTheGroupsLastTab) {
  const TabId a = FirstTab();
  const TabId b = OpenTab("https://b/");
  const TabId c = OpenTab("https://c/");
  const TabId moving = OpenTab("https://m/");
  const std::string ids = "[" + std::to_string(a) + "," + std::to_string(b) + "]";
  const std::string group = engine_->CreateTabGroup(window_, ids.c_str());
  // The tabs stand as a, b, c, moving, with a and b in the group. The expected order is a, b,
  // moving, c, which keeps the group's tabs side by side.
  ASSERT_TRUE(coordinator_->saved_rows().PlaceTabInGroup(window_, moving, c, group.c_str()));
  const auto& tabs = engine_->FindWindow(window_)->tabs;
  ASSERT_EQ(tabs.size(), 4u);
  EXPECT_EQ(tabs[2].id, moving) << "after b, the group's last tab, not before c";
  EXPECT_EQ(tabs[2].group_token, group);
}

// Nothing is given to the coordinator but default options, and the model is empty. The edit must
// come back as false without needing a window or the tab its key names.
TEST_F(IxoCoordinatorSidebarEditsTest, EditsWithoutTheEngineDoNothing) {
  SidebarModel model;
  IxoCoordinator::Options options;
  IxoCoordinator idle(std::move(options));
  EXPECT_FALSE(idle.saved_rows().ApplySidebarEdit(kShell, SidebarActivateItem{TabKey(1), 0}, model));
}

}  // namespace
}  // namespace ixo_client
