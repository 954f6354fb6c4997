// Building the sidebar model from stored items and engine tabs: ordering and
// de-duplication of tabs, bindings of plain and split items, owners, the
// bookmark tree with orphans and cycles, the tab tree with groups and splits,
// and the active key.
#include "ixo_sidebar_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ixo_client {
namespace {

// Feeds hand-built items and tabs to BuildSidebarModel and compares the rows, tree entries, owners
// and active key that come back. Saved items claim the tabs whose boundItemId names them; what is
// left forms the tab tree, where groups and splits are put together. The small builders below keep
// each input to the fields that matter, and Keys and Guids turn results into strings so that one
// comparison covers both content and order.
SidebarItemStub Pinned(const std::string& id, int position, bool split = false, int extra = 0) {
  return SidebarItemStub{id, kSidebarItemPinned, "", position, split, extra};
}
// An empty parent puts the item at the top level; position orders it among its siblings.
SidebarItemStub Bookmark(const std::string& id, const std::string& parent, int position) {
  return SidebarItemStub{id, kSidebarItemBookmark, parent, position, false, 0};
}
SidebarItemStub Folder(const std::string& id, const std::string& parent, int position) {
  return SidebarItemStub{id, kSidebarItemFolder, parent, position, false, 0};
}
// The bound id may also be a member id such as "s2#b", which ties the tab to a later pane of a
// split item.
SidebarTabRecord Tab(int id, int index, const std::string& bound = "",
                     const std::string& split = "", const std::string& group = "",
                     bool active = false) {
  SidebarTabRecord tab;
  tab.tabId = id;
  tab.index = index;
  tab.boundItemId = bound;
  tab.splitId = split;
  tab.groupId = group;
  tab.active = active;
  return tab;
}

// Carries order and kind but no flags, so group and active marks need checks of their own.
std::vector<std::string> Keys(const std::vector<SidebarTreeEntry>& entries) {
  std::vector<std::string> keys;
  for (const SidebarTreeEntry& entry : entries) keys.push_back(entry.key.ToString());
  return keys;
}
// Adds the depth to each guid, as in "b0@1", so wrong nesting fails the comparison even when the
// order is right.
std::vector<std::string> Guids(const std::vector<SidebarModelRow>& rows) {
  std::vector<std::string> guids;
  for (const SidebarModelRow& row : rows) {
    guids.push_back(row.guid + "@" + std::to_string(row.depth));
  }
  return guids;
}

TEST(SidebarModelTest, EmptyInputGivesEmptyModel) {
  SidebarModel model = BuildSidebarModel({});
  EXPECT_TRUE(model.pinnedRows.empty());
  EXPECT_TRUE(model.bookmarkRows.empty());
  EXPECT_TRUE(model.treeEntries.empty());
  // Without an active tab the key is none and the id 0.
  EXPECT_TRUE(model.activeKey.is_none());
  EXPECT_EQ(model.activeTabId, 0);
}

TEST(SidebarModelTest, TabsAreOrderedAndRepeatsAndBadTabsDropped) {
  SidebarModelInput input;
  input.tabs = {Tab(3, 2), Tab(1, 0), Tab(3, 5), Tab(0, 1), Tab(4, -1), Tab(2, 1)};
  SidebarModel model = BuildSidebarModel(input);
  // Id 0 and index -1 are dropped, and of the two entries for tab 3 the one with index 2 stays.
  // The rest come out by index, not in input order.
  EXPECT_EQ(Keys(model.treeEntries), (std::vector<std::string>{"tab:1", "tab:2", "tab:3"}));
  EXPECT_EQ(model.tabIndexes.at(3), 2);
  EXPECT_EQ(model.tabIndexes.count(4), 0u);
}

TEST(SidebarModelTest, BindingsOfPlainAndSplitItems) {
  SidebarModelInput input;
  input.items = {Pinned("p1", 0), Pinned("p2", 1), Pinned("s2", 2, true),
                 Pinned("s3", 3, true), Pinned("s4", 4, true, 1)};
  input.tabs = {
      Tab(10, 0, "p1"),                        // plain item: kind 1
      Tab(11, 1, "p2", "engine-x"),            // pinned tab inside an engine split: no binding
      Tab(12, 2, "", "engine-x"),
      Tab(20, 3, "s2", "sp2"), Tab(21, 4, "s2#b", "sp2"),  // partners: kind 2
      Tab(30, 5, "s3"),                        // second pane missing: kind 3
      Tab(40, 6, "s4", "sp4"), Tab(41, 7, "s4#b", "sp4"), Tab(42, 8, "s4#c", "sp4"),
  };
  SidebarModel model = BuildSidebarModel(input);
  // FindRowByGuid gives null for an unknown guid, so this helper may be used only with guids from
  // the items above.
  auto binding = [&](const char* guid) { return model.FindRowByGuid(guid)->binding; };
  EXPECT_EQ(binding("p1").bindingKind, kBindingTab);
  EXPECT_EQ(binding("p1").tabA, 10);
  EXPECT_EQ(binding("p2").bindingKind, kBindingNone);
  EXPECT_EQ(binding("s2").bindingKind, kBindingEngineSplit);
  EXPECT_EQ(binding("s2").splitId, "sp2");
  EXPECT_EQ(binding("s2").tabB, 21);
  EXPECT_EQ(binding("s3").bindingKind, kBindingLoosePanes);
  // The missing pane leaves no placeholder: TabIds lists just the tab that exists.
  EXPECT_EQ(binding("s3").TabIds(), std::vector<int>{30});
  EXPECT_EQ(binding("s4").bindingKind, kBindingEngineSplit);
  // tabA and tabB hold the first two panes; the tab bound as "s4#c" goes here.
  EXPECT_EQ(binding("s4").moreTabs, std::vector<int>{42});
  // The engine split holding the pinned tab shows in the tab tree.
  EXPECT_EQ(Keys(model.treeEntries), std::vector<std::string>{"split:engine-x"});
  // The owner is the item itself: tab 21 is bound as "s2#b" but maps to the cell "s2".
  EXPECT_EQ(model.tabOwners.at(21), SidebarItemKey::Cell("s2"));
}

TEST(SidebarModelTest, SecondItemClaimingATakenTabGetsNoBinding) {
  SidebarModelInput input;
  // The plain item "x#b" and the second pane of split item "x" name one tab;
  // "x" comes first in id order and keeps it.
  input.items = {Pinned("x#b", 0), Pinned("x", 1, true)};
  input.tabs = {Tab(5, 0, "x#b"), Tab(6, 1, "x")};
  SidebarModel model = BuildSidebarModel(input);
  // The ids come in pane order, first pane 6 and then 5, although tab 5 has the lower index. Id
  // order also beats position here, as "x#b" is at 0 and "x" at 1.
  EXPECT_EQ(model.FindRowByGuid("x")->binding.TabIds(), (std::vector<int>{6, 5}));
  EXPECT_EQ(model.FindRowByGuid("x#b")->binding.bindingKind, kBindingNone);
  EXPECT_EQ(model.tabOwners.at(5), SidebarItemKey::Cell("x"));
}

TEST(SidebarModelTest, PinnedOnlyClaimsLeavesBookmarkTabsInTheTree) {
  SidebarModelInput input;
  input.items = {Pinned("p", 0), Bookmark("b", "", 0)};
  input.tabs = {Tab(1, 0, "p"), Tab(2, 1, "b")};
  input.pinnedOnlyClaims = true;
  SidebarModel model = BuildSidebarModel(input);
  // The bookmark still knows its open tab; the flag only stops it from owning the tab, so tab 2
  // stays in the tree as well.
  EXPECT_EQ(model.FindRowByGuid("b")->binding.tabA, 2);
  EXPECT_EQ(Keys(model.treeEntries), std::vector<std::string>{"tab:2"});
  EXPECT_EQ(model.tabOwners.count(2), 0u);
  EXPECT_EQ(model.tabOwners.at(1), SidebarItemKey::Cell("p"));
}

TEST(SidebarModelTest, PrivateSpaceIgnoresItems) {
  SidebarModelInput input;
  input.items = {Pinned("p", 0), Bookmark("b", "", 0)};
  input.tabs = {Tab(1, 0, "p")};
  input.privateSpace = true;
  SidebarModel model = BuildSidebarModel(input);
  EXPECT_TRUE(model.pinnedRows.empty());
  EXPECT_TRUE(model.bookmarkRows.empty());
  EXPECT_TRUE(model.tabOwners.empty());
  // With the items ignored nothing claims tab 1, so it is listed although it is bound to "p".
  EXPECT_EQ(Keys(model.treeEntries), std::vector<std::string>{"tab:1"});
}

TEST(SidebarModelTest, BookmarkTreeOrderDepthOrphansAndCycles) {
  SidebarModelInput input;
  input.items = {Folder("f", "", 1),  Bookmark("b1", "f", 1), Bookmark("b0", "f", 0),
                 Bookmark("top", "", 0), Bookmark("orphan", "gone", 0), Folder("self", "self", 0),
                 Folder("sub", "f", 2), Bookmark("deep", "sub", 0), Pinned("p2", 1),
                 Pinned("p1", 1)};
  SidebarModel model = BuildSidebarModel(input);
  // Both pinned items have position 1, and the tie is settled by id.
  EXPECT_EQ(Guids(model.pinnedRows), (std::vector<std::string>{"p1@0", "p2@0"}));
  // The walk from the top level reaches everything under "f". "orphan" has a parent that does not
  // exist and "self" is its own parent, so neither is reached; they follow at depth 0, after "f",
  // despite their lower position.
  EXPECT_EQ(Guids(model.bookmarkRows),
            (std::vector<std::string>{"top@0", "f@0", "b0@1", "b1@1", "sub@1", "deep@2",
                                      "orphan@0", "self@0"}));
  EXPECT_EQ(model.FindRowByGuid("f")->key, SidebarItemKey::Folder("f"));
}

TEST(SidebarModelTest, FoldersNestedThousandsDeepKeepTheirOrderAndDepth) {
  constexpr int kDepth = 30000;
  SidebarModelInput input;
  for (int i = 0; i < kDepth; ++i) {
    // Each folder sits in the one before it, and f0 has an empty parent. A walk with one nested
    // call per level would go 30000 calls deep here.
    input.items.push_back(Folder("f" + std::to_string(i), i ? "f" + std::to_string(i - 1) : "", 0));
  }
  input.items.push_back(Bookmark("bottom", "f" + std::to_string(kDepth - 1), 0));
  input.items.push_back(Bookmark("after", "", 1));
  SidebarModel model = BuildSidebarModel(input);
  ASSERT_FALSE(model.bookmarkRows.empty());
  EXPECT_EQ(model.bookmarkRows.front().guid, "f0");
  const SidebarModelRow* bottom = model.FindRowByGuid("bottom");
  ASSERT_NE(bottom, nullptr);
  // f0 is at depth 0 and the last folder at 29999, so the bookmark inside it is at 30000.
  EXPECT_EQ(bottom->depth, kDepth);
  EXPECT_EQ(model.bookmarkRows.back().guid + "@" + std::to_string(model.bookmarkRows.back().depth),
            "after@0");
}

TEST(SidebarModelTest, FoldersAboveTheActiveBookmarkAreMarked) {
  SidebarModelInput input;
  input.items = {Folder("outer", "", 0), Folder("inner", "outer", 0),
                 Bookmark("b", "inner", 0), Folder("other", "", 1)};
  input.tabs = {Tab(9, 0, "b", "", "", true)};
  SidebarModel model = BuildSidebarModel(input);
  // The mark climbs from the bookmark through every parent, so "outer" gets it although the
  // bookmark is not its direct child.
  EXPECT_TRUE(model.FindRowByGuid("outer")->descendantActive);
  EXPECT_TRUE(model.FindRowByGuid("inner")->descendantActive);
  EXPECT_FALSE(model.FindRowByGuid("other")->descendantActive);
  EXPECT_EQ(model.activeKey, SidebarItemKey::Cell("b"));
}

TEST(SidebarModelTest, TabTreeGroupsSplitsAndActive) {
  SidebarModelInput input;
  input.groups = {{"g1", false}, {"g2", true}};
  input.tabs = {Tab(1, 0, "", "", "g1"),
                Tab(2, 1, "", "sp", "g1", true),
                Tab(3, 2, "", "sp", "g1"),
                Tab(4, 3, "", "", "g2"),
                Tab(5, 4, "", "", "unknown"),
                Tab(6, 5, "", "", "g1"),
                // A split whose members sit in different groups shows as tabs.
                Tab(7, 6, "", "mixed", "g2"),
                Tab(8, 7, "", "mixed", "")};
  // Keyed by tab id: the kind is given for tab 3, the second pane of "sp", and must still reach
  // the split's single entry.
  input.surfaceKinds = {{3, 2}};
  SidebarModel model = BuildSidebarModel(input);
  // Tab 6 is in g1 but stands apart from that group's first run; it gets no second header and
  // keeps its group id. Tab 4 is listed although g2 is collapsed, carrying a flag instead of being
  // left out.
  EXPECT_EQ(Keys(model.treeEntries),
            (std::vector<std::string>{"group:g1", "tab:1", "split:sp", "group:g2", "tab:4",
                                      "tab:5", "tab:6", "tab:7", "tab:8"}));
  const auto& entries = model.treeEntries;
  EXPECT_TRUE(entries[0].groupContainsActive);
  EXPECT_TRUE(entries[2].containsActive);
  EXPECT_EQ(entries[2].surfaceKind, 2);
  EXPECT_TRUE(entries[3].collapsed);
  EXPECT_TRUE(entries[4].inCollapsedGroup);
  // Tab 5 names a group missing from the input, so it is treated as ungrouped.
  EXPECT_EQ(entries[5].groupId, "");
  EXPECT_EQ(entries[6].groupId, "g1");
  EXPECT_EQ(model.activeKey, (SidebarItemKey{SidebarItemKind::kSplit, "sp"}));
}

TEST(SidebarModelTest, ActiveSurfaceTabMakesItsOriginActive) {
  SidebarModelInput input;
  input.items = {Pinned("p", 0)};
  SidebarTabRecord surface = Tab(50, 1, "", "", "", true);
  surface.surfaceRole = 2;
  surface.originTabId = 10;
  input.tabs = {Tab(10, 0, "p"), surface};
  SidebarModel model = BuildSidebarModel(input);
  // The active tab is 50, but the model reports its origin, tab 10, and through that tab's owner
  // the cell "p".
  EXPECT_EQ(model.activeTabId, 10);
  EXPECT_EQ(model.activeKey, SidebarItemKey::Cell("p"));
  // Tab 10 is claimed by the item, and the surface tab gets no entry of its own.
  EXPECT_TRUE(model.treeEntries.empty());
}

TEST(SidebarModelTest, FindRowByGuidPrefersPinned) {
  SidebarModelInput input;
  input.items = {Pinned("same", 0)};
  SidebarModel model = BuildSidebarModel(input);
  // The duplicate is put in by hand after the build so that both lists hold the guid. Comparing
  // addresses then shows which list the result came from, which equal contents could not.
  model.bookmarkRows.push_back(model.pinnedRows[0]);
  model.bookmarkRows.back().itemKind = kSidebarItemBookmark;
  EXPECT_EQ(model.FindRowByGuid("same"), &model.pinnedRows[0]);
  EXPECT_EQ(model.FindRowByGuid("nothing"), nullptr);
}

}  // namespace
}  // namespace ixo_client
