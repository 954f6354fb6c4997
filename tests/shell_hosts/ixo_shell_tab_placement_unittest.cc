/*
 * Checks the planning of tab moves and link groups on hand-built window snapshots. A planner only
 * reads a snapshot and returns an optional plan, empty when nothing should happen; no tab is moved
 * here. The link grouper alone keeps state between calls: the caller reports a created group with
 * Remember, and a later Plan checks that memory against the groups of the snapshot it is given.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ixo_shell_tab_placement.h"

namespace ixo_client {
namespace {

using ixo_framework::WindowSnapshot;
using ixo_framework::WindowSnapshotTab;

// A non-empty tag makes the tab a bound (pinned) one; empty split and group mean it belongs to
// neither. Title and URL derive from the id, which is why tab 1 is expected as "Title 1" or
// "site1.test" further down.
WindowSnapshotTab Tab(int id, const char* tag = "", const char* split = "",
                      const char* group = "", bool surface = false) {
  WindowSnapshotTab t;
  t.tab_id = id;
  t.tag = tag;
  t.split_id = split;
  t.group_token = group;
  t.reader_surface = surface;
  t.title = "Title " + std::to_string(id);
  t.url = "https://www.site" + std::to_string(id) + ".test/page";
  return t;
}

WindowSnapshot Snapshot(std::vector<WindowSnapshotTab> tabs) {
  WindowSnapshot s;
  s.window_id = 7;
  // Each index is taken from the list position, so the order in which a test writes its tabs is
  // the order of the window.
  for (size_t i = 0; i < tabs.size(); ++i) tabs[i].index = static_cast<int32_t>(i);
  s.tabs = std::move(tabs);
  return s;
}

TEST(TabPlacementTest, ArrivingTabGoesBeforeTheFirstOrAfterTheLastNormalTab) {
  // 1 pinned, 2 surface, 3 and 4 a split, 5 normal, 9 arriving (in the split with 3 and 4).
  const WindowSnapshot s = Snapshot({Tab(1, "pin-a"), Tab(2, "", "", "", true), Tab(3, "", "sp"),
                                     Tab(5), Tab(4, "", "sp"), Tab(9, "", "sp"), Tab(6)});
  // The order is 1, 2, 3, 5, 4, 9, 6. For tab 9 at the top, 1 is pinned, 2 is a surface and 3
  // shares its split, which leaves 5 as the anchor. Tab 6 is in no split, so it may anchor to 3,
  // or at the bottom to 9, the last normal tab besides itself.
  const struct { int tab; bool top; int anchor; bool before; } cases[] = {
      {9, true, 5, true},   // own split panes are no anchors
      {9, false, 6, false},
      {6, true, 3, true},
      {6, false, 9, false},
      {42, true, 3, true},  // not in the snapshot: every normal tab counts
  };
  for (const auto& c : cases) {
    const auto plan = PlanArrivingTab(s, c.tab, c.top);
    ASSERT_TRUE(plan) << c.tab;
    EXPECT_EQ(plan->anchor, c.anchor) << c.tab << " top " << c.top;
    EXPECT_EQ(plan->before, c.before) << c.tab;
  }
  // With only a pinned tab beside the arriving one there is no anchor, hence no plan.
  EXPECT_FALSE(PlanArrivingTab(Snapshot({Tab(1, "pin"), Tab(9)}), 9, true));
}

TEST(TabPlacementTest, NewTabMovesBeforeTheFirstNormalTab) {
  const WindowSnapshot s = Snapshot({Tab(1, "pin"), Tab(2), Tab(3), Tab(4, "", "", "grp")});
  // The second argument is a position, not a tab id: position 2 holds tab 3, which moves before
  // tab 2. The refusals below count the same way, and -1 and 9 lie outside the list.
  const auto plan = PlanNewTabAtTop(s, 2);
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->tab, 3);
  EXPECT_EQ(plan->anchor, 2);
  EXPECT_FALSE(PlanNewTabAtTop(s, 1));   // already the first normal tab
  EXPECT_FALSE(PlanNewTabAtTop(s, 3));   // grouped
  EXPECT_FALSE(PlanNewTabAtTop(s, 0));   // bound
  EXPECT_FALSE(PlanNewTabAtTop(s, -1));
  EXPECT_FALSE(PlanNewTabAtTop(s, 9));
}

TEST(TabPlacementTest, LinkGroupsTable) {
  struct Case {
    const char* name;
    WindowSnapshot snapshot;
    int opener;
    std::string given;
    bool grouped;
    std::string list;
    std::string title;
  };
  WindowSnapshot untitled = Snapshot({Tab(1), Tab(2)});
  untitled.tabs[0].title.clear();
  WindowSnapshot split = Snapshot({Tab(1, "", "sp"), Tab(3, "", "sp"), Tab(2)});
  ixo_framework::WindowSnapshotSplit record;
  record.split_id = "sp";
  // The panes are listed in this order, followed by the new tab, giving "[1,3,2]".
  record.pane_tabs = {1, 3};
  split.splits.push_back(record);
  const Case cases[] = {
      {"plain opener", Snapshot({Tab(1), Tab(2)}), 1, "", true, "[1,2]", "Title 1"},
      {"given name wins", Snapshot({Tab(1), Tab(2)}), 1, "Work", true, "[1,2]", "Work"},
      {"untitled opener takes its host", untitled, 1, "", true, "[1,2]", "site1.test"},
      {"split opener brings its panes", split, 1, "", true, "[1,3,2]", "Title 1"},
      {"grouped opener", Snapshot({Tab(1, "", "", "g"), Tab(2)}), 1, "", false, "", ""},
      {"surface opener", Snapshot({Tab(1, "", "", "", true), Tab(2)}), 1, "", false, "", ""},
      {"grouped new tab", Snapshot({Tab(1), Tab(2, "", "", "g")}), 1, "", false, "", ""},
      {"bound new tab", Snapshot({Tab(1), Tab(2, "pin")}), 1, "", false, "", ""},
      {"opener is the tab", Snapshot({Tab(2)}), 2, "", false, "", ""},
      {"missing opener", Snapshot({Tab(2)}), 1, "", false, "", ""},
  };
  for (const Case& c : cases) {
    // A fresh grouper for each case keeps a remembered group from reaching the next one. The new
    // tab is always 2.
    IxoLinkGrouper grouper;
    const auto plan = grouper.Plan(c.snapshot, 2, c.opener, c.given);
    ASSERT_EQ(plan.has_value(), c.grouped) << c.name;
    if (!plan) continue;
    EXPECT_EQ(plan->tabList, c.list) << c.name;
    EXPECT_EQ(plan->title, c.title) << c.name;
    // An empty group id asks the caller to create a group rather than join one.
    EXPECT_TRUE(plan->groupId.empty()) << c.name;
  }
}

// Tabs from one pinned tab join one group until that group is gone.
TEST(TabPlacementTest, BoundOpenerKeepsItsLinkGroup) {
  IxoLinkGrouper grouper;
  WindowSnapshot s = Snapshot({Tab(1, "pin"), Tab(2)});
  auto first = grouper.Plan(s, 2, 1, "");
  ASSERT_TRUE(first);
  // A bound opener stays out of the group, so the list holds the new tab alone, and the plan asks
  // for the group to be remembered under that opener.
  EXPECT_EQ(first->tabList, "[2]");
  EXPECT_TRUE(first->groupId.empty());
  EXPECT_TRUE(first->rememberForOpener);
  grouper.Remember(1, "g1");

  s = Snapshot({Tab(1, "pin"), Tab(2, "", "", "g1"), Tab(3)});
  // The remembered id is used only while the snapshot still lists that group.
  s.groups.push_back({"g1", "Title 1"});
  auto second = grouper.Plan(s, 3, 1, "");
  ASSERT_TRUE(second);
  EXPECT_EQ(second->groupId, "g1");
  EXPECT_EQ(second->tabList, "[3]");

  // Ungrouped by the user: the next link starts a new group.
  s = Snapshot({Tab(1, "pin"), Tab(2), Tab(3), Tab(4)});
  // No group is left in this snapshot, so Plan itself forgets "g1" and asks for a new group.
  auto third = grouper.Plan(s, 4, 1, "");
  ASSERT_TRUE(third);
  EXPECT_TRUE(third->groupId.empty());
  EXPECT_TRUE(grouper.link_groups().empty());
}

}  // namespace
}  // namespace ixo_client
