/*
 * Checks how two snapshots of Spaces, tabs and groups are reduced to the set of changes that an
 * undo entry stores. Small builders make the snapshots, DiffSpaceStates compares them, and tables
 * of cases state which rows, orders, tabs, windows or groups must appear. Rows and places are kept
 * apart: a row's content lands in the row maps, its position in an ordered guid list per
 * container. For tabs, the longest run of ids still in the same relative order counts as unmoved,
 * and the last test checks that selection directly through KeptTabIds.
 */
#include "ixo_space_state_diff.h"

#include <gtest/gtest.h>

#include <numeric>

namespace ixo_client {
namespace {

// Title and URL are derived from the guid, so two calls with the same arguments give equal rows
// and a diff shows only what a case changed on purpose.
LocalStoreTabRow Bookmark(const std::string& guid, int32_t index, const std::string& parent = "",
                          const std::string& space = "s1") {
  LocalStoreTabRow row;
  row.id = guid;
  row.kind = kItemBookmark;
  row.title = guid;
  row.url = "https://" + guid + ".example/";
  row.index = index;
  row.profileId = "Default";
  row.spaceId = space;
  row.parentId = parent;
  return row;
}

// Keeps the bookmark's Space "s1" and empty parent; the kind and the profile are what put it in
// another container.
LocalStoreTabRow Pinned(const std::string& guid, int32_t index, const std::string& profile) {
  LocalStoreTabRow row = Bookmark(guid, index);
  row.kind = kItemPinnedTab;
  row.profileId = profile;
  return row;
}

// The URL follows from the id, so the same id in two snapshots differs only by the group, the tag
// or a later edit.
SpaceUndoTab Tab(int32_t id, const std::string& group = "", const std::string& tag = "") {
  SpaceUndoTab tab;
  tab.id = id;
  tab.groupToken = group;
  tab.tag = tag;
  tab.url = "https://t" + std::to_string(id) + ".example/";
  return tab;
}

// Rows are keyed by their id, so the order in the list means nothing and a repeated id would
// replace the earlier row. Position comes from the index field alone.
SpaceStateSnapshot WithRows(std::initializer_list<LocalStoreTabRow> rows) {
  SpaceStateSnapshot s;
  for (const LocalStoreTabRow& row : rows) s.rows[row.id] = row;
  return s;
}

SpaceStateSnapshot WithTabs(std::map<int64_t, std::vector<SpaceUndoTab>> windows) {
  SpaceStateSnapshot s;
  // Indexing by id creates the window even when its tab list is empty, which the case with an
  // empty window on both sides depends on.
  for (auto& [id, tabs] : windows) s.windows[id].tabs = tabs;
  return s;
}

using Order = std::map<std::string, std::vector<std::string>>;

TEST(IxoSpaceStateDiffTest, RowChangesLandInRowsOrOrdersByWhatChanged) {
  // The top level holds a, b, c, f in that order, and f is also the parent of x. The cases below
  // are variations on this tree.
  const SpaceStateSnapshot base = WithRows({Bookmark("a", 0), Bookmark("b", 1), Bookmark("c", 2),
                                            Bookmark("f", 3), Bookmark("x", 0, "f")});
  struct Case {
    const char* name;
    SpaceStateSnapshot after;
    std::set<std::string> rows;
    Order orderBefore, orderAfter;
    int added, removed;
  };
  // Each of these copies of b differs from the base row in one field and keeps index 1, so no
  // folder order can change with it.
  LocalStoreTabRow renamed = Bookmark("b", 1);
  renamed.title = "renamed";
  LocalStoreTabRow navigated = Bookmark("b", 1);
  navigated.favicon = "png";  // favicons are never compared
  LocalStoreTabRow paned = Bookmark("b", 1);
  paned.extraPanes.push_back({"https://p.example/", "p"});
  // An index that shifts because a sibling left is not a row change. When b goes into f, c drops
  // from 2 to 1 and f from 3 to 2, yet only b is listed as a row; the shifts show up in the order
  // of the top level.
  const Case cases[] = {
      {"identical", base, {}, {}, {}, 0, 0},
      {"a moved from 0 to 2 only reorders its folder",
       WithRows({Bookmark("a", 2), Bookmark("b", 0), Bookmark("c", 1), Bookmark("f", 3),
                 Bookmark("x", 0, "f")}),
       {},
       {{"b|s1|", {"a", "b", "c", "f"}}},
       {{"b|s1|", {"b", "c", "a", "f"}}},
       0, 0},
      {"b moved into folder f changes its row and both folders",
       WithRows({Bookmark("a", 0), Bookmark("b", 1, "f"), Bookmark("c", 1), Bookmark("f", 2),
                 Bookmark("x", 0, "f")}),
       {"b"},
       {{"b|s1|", {"a", "b", "c", "f"}}, {"b|s1|f", {"x"}}},
       {{"b|s1|", {"a", "c", "f"}}, {"b|s1|f", {"x", "b"}}},
       0, 0},
      {"a new bookmark",
       WithRows({Bookmark("a", 0), Bookmark("b", 1), Bookmark("c", 2), Bookmark("f", 3),
                 Bookmark("x", 0, "f"), Bookmark("y", 1, "f")}),
       {"y"},
       {{"b|s1|f", {"x"}}},
       {{"b|s1|f", {"x", "y"}}},
       1, 0},
      {"two deleted bookmarks",
       WithRows({Bookmark("b", 0), Bookmark("f", 1), Bookmark("x", 0, "f")}),
       {"a", "c"},
       {{"b|s1|", {"a", "b", "c", "f"}}},
       {{"b|s1|", {"b", "f"}}},
       0, 2},
      {"a rename",
       WithRows({Bookmark("a", 0), renamed, Bookmark("c", 2), Bookmark("f", 3), Bookmark("x", 0, "f")}),
       {"b"}, {}, {}, 0, 0},
      {"a favicon alone",
       WithRows({Bookmark("a", 0), navigated, Bookmark("c", 2), Bookmark("f", 3), Bookmark("x", 0, "f")}),
       {}, {}, {}, 0, 0},
      {"an extra pane",
       WithRows({Bookmark("a", 0), paned, Bookmark("c", 2), Bookmark("f", 3), Bookmark("x", 0, "f")}),
       {"b"}, {}, {}, 0, 0},
  };
  for (const Case& c : cases) {
    const SpaceUndoIdSets change = DiffSpaceStates(base, c.after);
    std::set<std::string> rows;
    // The keys of the before side are enough to list the changed rows, since a new row is entered
    // there too, with no value.
    for (const auto& [guid, row] : change.rowsBefore) rows.insert(guid);
    EXPECT_EQ(rows, c.rows) << c.name;
    EXPECT_EQ(change.rowsAfter.size(), change.rowsBefore.size()) << c.name;
    EXPECT_EQ(change.orderBefore, c.orderBefore) << c.name;
    EXPECT_EQ(change.orderAfter, c.orderAfter) << c.name;
    EXPECT_EQ(CountAddedRows(change), c.added) << c.name;
    EXPECT_EQ(CountRemovedRows(change), c.removed) << c.name;
    // None of these snapshots has a window, so a bookmark edit must not bring in tab or window
    // records.
    EXPECT_TRUE(change.changedTabs.empty() && change.windowsBefore.empty()) << c.name;
    // An order change alone is still a change: moving a from 0 to 2 lists no rows, but the result
    // must not count as empty.
    EXPECT_EQ(IsEmptyChange(change), rows.empty() && c.orderBefore.empty()) << c.name;
  }
}

TEST(IxoSpaceStateDiffTest, NewAndDeletedRowsKeepTheirRowOnOneSide) {
  const SpaceUndoIdSets added = DiffSpaceStates(WithRows({}), WithRows({Bookmark("n", 0)}));
  // The guid has to be present with an empty value; that is how an added row is told from one that
  // did not change.
  ASSERT_EQ(added.rowsBefore.count("n"), 1u);
  EXPECT_FALSE(added.rowsBefore.at("n").has_value());
  ASSERT_TRUE(added.rowsAfter.at("n").has_value());
  EXPECT_EQ(added.rowsAfter.at("n")->url, "https://n.example/");
}

TEST(IxoSpaceStateDiffTest, ContainerKeysSeparatePinnedProfilesAndFolders) {
  // A pinned tab's key is made of profile and Space, a bookmark's of Space and parent folder. A
  // bookmark at the top level keeps the closing bar with nothing after it.
  EXPECT_EQ(RowContainerKey(Pinned("p", 0, "Default")), "p|Default|s1");
  EXPECT_EQ(RowContainerKey(Pinned("q", 0, "Work")), "p|Work|s1");
  EXPECT_EQ(RowContainerKey(Bookmark("b", 0, "f")), "b|s1|f");
  EXPECT_EQ(RowContainerKey(Bookmark("b", 0)), "b|s1|");
  // Equal indexes fall back to guid order.
  const Order orders = ContainerOrders(WithRows({Bookmark("z", 0), Bookmark("m", 0), Bookmark("a", 1),
                                                 Pinned("p", 0, "Default"), Pinned("q", 0, "Work")}));
  // z and m share index 0, so m comes first by guid, and a follows with index 1. The two pinned
  // tabs both have index 0 but belong to different profiles, so each gets a list of its own.
  const Order want = {{"b|s1|", {"m", "z", "a"}}, {"p|Default|s1", {"p"}}, {"p|Work|s1", {"q"}}};
  EXPECT_EQ(orders, want);
}

TEST(IxoSpaceStateDiffTest, TabsChangeByPlaceWindowGroupOrBindingNotByNavigation) {
  struct Case {
    const char* name;
    SpaceStateSnapshot before, after;
    std::set<int32_t> tabs;
    std::set<int64_t> windows;
  };
  // URL, title and split id change here while the id, place, group and tag stay, so the diff must
  // come out empty.
  SpaceStateSnapshot navigated = WithTabs({{1, {Tab(1), Tab(2)}}});
  navigated.windows[1].tabs[0].url = "https://elsewhere.example/";
  navigated.windows[1].tabs[0].title = "Elsewhere";
  navigated.windows[1].tabs[0].splitId = "split";
  // Expected tabs are those outside the longest common order, plus those whose group or tag
  // changed in place. Moving 1 behind 5 keeps 2, 3, 4, 5 and lists just 1, although all five
  // positions differ. With 1,2 turned into 2,1 either tab could stay; the tie keeps 2.
  const Case cases[] = {
      {"1,2 to 2,1 drops 1 on the tie", WithTabs({{1, {Tab(1), Tab(2)}}}),
       WithTabs({{1, {Tab(2), Tab(1)}}}), {1}, {1}},
      {"navigation alone", WithTabs({{1, {Tab(1), Tab(2)}}}), navigated, {}, {}},
      {"regrouped in place", WithTabs({{1, {Tab(1), Tab(2)}}}),
       WithTabs({{1, {Tab(1, "g"), Tab(2)}}}), {1}, {1}},
      {"re-bound in place", WithTabs({{1, {Tab(1), Tab(2)}}}),
       WithTabs({{1, {Tab(1), Tab(2, "", "row#b")}}}), {2}, {1}},
      {"moved to another window", WithTabs({{1, {Tab(1), Tab(2)}}, {2, {Tab(3)}}}),
       WithTabs({{1, {Tab(1)}}, {2, {Tab(3), Tab(2)}}}), {2}, {1, 2}},
      {"closed", WithTabs({{1, {Tab(1), Tab(2), Tab(3)}}}), WithTabs({{1, {Tab(1), Tab(3)}}}), {2},
       {1}},
      {"a window only after", WithTabs({}), WithTabs({{4, {Tab(7), Tab(8)}}}), {7, 8}, {4}},
      {"an empty window on both sides", WithTabs({{5, {}}}), WithTabs({{5, {}}}), {}, {}},
      {"one moved to the end of five", WithTabs({{1, {Tab(1), Tab(2), Tab(3), Tab(4), Tab(5)}}}),
       WithTabs({{1, {Tab(2), Tab(3), Tab(4), Tab(5), Tab(1)}}}), {1}, {1}},
  };
  for (const Case& c : cases) {
    const SpaceUndoIdSets change = DiffSpaceStates(c.before, c.after);
    EXPECT_EQ(change.changedTabs, c.tabs) << c.name;
    std::set<int64_t> windows, after_windows;
    for (const auto& [id, w] : change.windowsBefore) windows.insert(id);
    for (const auto& [id, w] : change.windowsAfter) after_windows.insert(id);
    EXPECT_EQ(windows, c.windows) << c.name;
    // Both sides must name the same windows, including one that exists on a single side.
    EXPECT_EQ(after_windows, c.windows) << c.name;
  }
  // The window seen only after is recorded with an empty before side.
  const SpaceUndoIdSets opened = DiffSpaceStates(WithTabs({}), WithTabs({{4, {Tab(7)}}}));
  EXPECT_TRUE(opened.windowsBefore.at(4).tabs.empty());
  EXPECT_EQ(opened.windowsAfter.at(4).tabs.size(), 1u);
}

TEST(IxoSpaceStateDiffTest, GroupsChangeByTitleOrColourNotByCollapsing) {
  auto with_group = [](const std::string& title, uint8_t color, bool collapsed) {
    // The tab and its membership of "g" are the same in each snapshot, so a difference can come
    // only from the group's own fields.
    SpaceStateSnapshot s = WithTabs({{1, {Tab(1, "g")}}});
    s.windows[1].groups.push_back({"g", title, color, collapsed});
    return s;
  };
  const SpaceStateSnapshot base = with_group("Work", 1, false);
  EXPECT_EQ(DiffSpaceStates(base, with_group("Play", 1, false)).changedGroups,
            std::set<std::string>{"g"});
  const SpaceUndoIdSets recoloured = DiffSpaceStates(base, with_group("Work", 4, false));
  EXPECT_EQ(recoloured.changedGroups, std::set<std::string>{"g"});
  // The window is recorded although none of its tabs changed, so the old title and colour are
  // there to go back to.
  EXPECT_EQ(recoloured.windowsBefore.count(1), 1u);
  EXPECT_TRUE(recoloured.changedTabs.empty());
  const SpaceUndoIdSets collapsed = DiffSpaceStates(base, with_group("Work", 1, true));
  // Collapsing is left out of the comparison, so it yields no change and records no window.
  EXPECT_TRUE(IsEmptyChange(collapsed));
  EXPECT_TRUE(collapsed.windowsBefore.empty());
}

// The table walk and the large-list walk keep equally long orders; with the
// ends matching, only the middle is compared.
TEST(IxoSpaceStateDiffTest, LargeTabListsKeepALongestCommonOrder) {
  std::vector<int32_t> before(3000);
  // Ids run from 1 to 3000, so the id at index i is i + 1 until the list is edited.
  std::iota(before.begin(), before.end(), 1);
  std::vector<int32_t> after = before;
  // Reverse a block of 1500 in the middle: only one of those can stay in place.
  std::reverse(after.begin() + 700, after.begin() + 2200);
  // Index 100 lies before the reversed block, so it still holds id 101, the one checked below.
  after.erase(after.begin() + 100);  // one closed
  const std::set<int32_t> kept = KeptTabIds(before, after);
  // Before the block 700 - 1 = 699 ids stay, after it 800, and one from inside it: 1,500 in all.
  EXPECT_EQ(kept.size(), 3000u - 1500u + 1u - 1u);
  // A closed tab is missing from the second list, so it can never count as kept.
  EXPECT_FALSE(kept.count(101));
  // Small lists take the table and its tie rule: the same reversed block of 3.
  EXPECT_EQ(KeptTabIds({1, 2, 3, 4, 5}, {1, 4, 3, 2, 5}), (std::set<int32_t>{1, 4, 5}));
}

}  // namespace
}  // namespace ixo_client
