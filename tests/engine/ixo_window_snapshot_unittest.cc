// Turning the engine's flat window record into the client's owned snapshot.
#include <gtest/gtest.h>

#include <string>

#include "ixo_framework.h"

namespace ixo_framework {
namespace {

TEST(IxoWindowSnapshotTest, EveryFieldIsCopiedAndNullTextsReadEmpty) {
  // Zeroed records have null texts and flags of 0, so whatever is not set below also checks how
  // unset fields are read.
  EngineTabRecord tabs[2] = {};
  tabs[0].tab_id = 11;
  tabs[0].index = 0;
  tabs[0].title = "One";
  tabs[0].url = "https://one.example/";
  tabs[0].tag = "row#b";
  tabs[0].split_id = "sp";
  tabs[0].group_token = "g1";
  tabs[0].active = 1;
  // The two tabs set different flags, 2 and 5 here and 3 and 4 on the second, so a copy that mixes
  // up neighbouring fields shows.
  tabs[0].flag2 = 1;
  tabs[0].reader_surface = 1;
  tabs[0].owner_tab = 12;
  tabs[0].has_theme_color = 1;
  tabs[0].theme_color = 0x00332211;
  tabs[0].flag5 = 1;
  tabs[0].text6 = "https://origin.example/";
  tabs[1].tab_id = 12;
  tabs[1].index = 1;  // every text null
  tabs[1].flag3 = 1;
  tabs[1].flag4 = 1;
  // No tab record has the id 13; the pane list is copied without being matched against the tabs.
  const int32_t panes[] = {11, 12, 13};
  const double fractions[] = {0.5, 0.5};  // fewer than the panes: copied as is
  EngineSplitRecord split = {};
  split.split_id = "sp";
  split.primary_tab = 11;
  split.secondary_tab = 12;
  split.layout = 1;
  split.ratio = 0.25;
  split.pane_tabs = panes;
  split.pane_tab_count = 3;
  split.fractions = fractions;
  split.fraction_count = 2;
  // Filled by position: token, a null title, colour 6, collapsed.
  EngineTabGroupRecord group = {"g1", nullptr, 6, 1, {}};
  EngineWindowRecord r = {};
  // One more than 32 bits can hold a multiple of: cut to 32 bits, this id would read as 1.
  r.window_id = 0x100000001LL;
  r.page_stamp = 77;
  r.profile = "Profile 2";
  r.incognito = 1;
  r.url = nullptr;
  r.title = "One";
  r.can_go_forward = 1;
  r.loading = 1;
  r.tabs = tabs;
  r.tab_count = 2;
  r.splits = &split;
  r.split_count = 1;
  r.groups = &group;
  r.group_count = 1;

  // Texts and arrays here belong to the test; the snapshot has its own strings and vectors.
  WindowSnapshot s = WindowSnapshotFromEngine(r);
  EXPECT_EQ(s.window_id, 0x100000001LL);
  EXPECT_EQ(s.page_stamp, 77u);
  EXPECT_EQ(s.profile, "Profile 2");
  EXPECT_TRUE(s.incognito);
  EXPECT_EQ(s.url, "");
  EXPECT_EQ(s.title, "One");
  EXPECT_FALSE(s.can_go_back);
  EXPECT_TRUE(s.can_go_forward);
  EXPECT_TRUE(s.loading);
  ASSERT_EQ(s.tabs.size(), 2u);
  const WindowSnapshotTab& t = s.tabs[0];
  EXPECT_EQ(t.tab_id, 11);
  EXPECT_EQ(t.title, "One");
  EXPECT_EQ(t.url, "https://one.example/");
  EXPECT_EQ(t.tag, "row#b");
  EXPECT_EQ(t.split_id, "sp");
  EXPECT_EQ(t.group_token, "g1");
  EXPECT_TRUE(t.active);
  EXPECT_TRUE(t.flag2);
  EXPECT_FALSE(t.flag3);
  EXPECT_TRUE(t.reader_surface);
  EXPECT_EQ(t.owner_tab, 12);
  EXPECT_TRUE(t.has_theme_color);
  // The three low bytes differ, so a swapped colour order would be noticed.
  EXPECT_EQ(t.theme_color, 0x00332211u);
  EXPECT_FALSE(t.flag4);
  EXPECT_TRUE(t.flag5);
  EXPECT_EQ(t.text6, "https://origin.example/");
  EXPECT_EQ(s.tabs[1].index, 1);
  EXPECT_EQ(s.tabs[1].title, "");
  EXPECT_EQ(s.tabs[1].text6, "");
  EXPECT_TRUE(s.tabs[1].flag3);
  EXPECT_TRUE(s.tabs[1].flag4);
  ASSERT_EQ(s.splits.size(), 1u);
  EXPECT_EQ(s.splits[0].layout, 1);
  // Exact comparison works because 0.25 and 0.5 have exact binary forms and are copied, not
  // computed.
  EXPECT_EQ(s.splits[0].ratio, 0.25);
  EXPECT_EQ(s.splits[0].pane_tabs, (std::vector<int32_t>{11, 12, 13}));
  // Panes and fractions each follow their own count, so three panes beside two fractions are
  // neither padded nor cut.
  EXPECT_EQ(s.splits[0].fractions, (std::vector<double>{0.5, 0.5}));
  ASSERT_EQ(s.groups.size(), 1u);
  EXPECT_EQ(s.groups[0].group_token, "g1");
  EXPECT_EQ(s.groups[0].title, "");
  EXPECT_EQ(s.groups[0].color, 6);
  EXPECT_TRUE(s.groups[0].collapsed);
}

TEST(IxoWindowSnapshotTest, EmptyListsAndCountsWithoutArraysGiveEmptyLists) {
  EngineWindowRecord r = {};
  r.window_id = 3;
  WindowSnapshot empty = WindowSnapshotFromEngine(r);
  EXPECT_TRUE(empty.tabs.empty());
  EXPECT_TRUE(empty.splits.empty());
  EXPECT_TRUE(empty.groups.empty());
  // The counts now claim entries while the array pointers are still null. The conversion has to
  // look at the pointer before trusting the count, or it would read through null.
  r.tab_count = 5;
  r.split_count = 2;
  r.group_count = 9;
  WindowSnapshot s = WindowSnapshotFromEngine(r);
  EXPECT_TRUE(s.tabs.empty());
  EXPECT_TRUE(s.splits.empty());
  EXPECT_TRUE(s.groups.empty());
}

}  // namespace
}  // namespace ixo_framework
