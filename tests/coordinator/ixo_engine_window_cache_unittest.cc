/*
 * Feeds whole-window snapshots to the window cache and checks what its lookups answer afterwards,
 * then checks the pixel copy helper on its own. Two small builders make tabs and windows as plain
 * values, and each cache test passes them to Update on a fresh cache before asking by window, tab,
 * index, tag, split or group. Several tests update the same window more than once, and the later
 * expectations depend on what the earlier snapshots left behind, so the order of those calls
 * matters.
 */
#include "ixo_engine_window_cache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ixo_engine_pixels.h"

namespace ixo_client {
namespace {

// The index follows from the id, so tab 1 sits at index 0 and tab 2 at index 1. A test that needs
// another position sets the index afterwards.
WindowSnapshotTab Tab(TabId id, const std::string& url, bool active = false,
                      const std::string& tag = "") {
  WindowSnapshotTab tab;
  tab.tab_id = id;
  tab.index = id - 1;
  tab.url = url;
  tab.active = active;
  tab.tag = tag;
  return tab;
}

WindowSnapshot Window(WindowId id, const std::string& url, std::vector<WindowSnapshotTab> tabs) {
  WindowSnapshot snapshot;
  snapshot.window_id = id;
  snapshot.url = url;
  snapshot.tabs = std::move(tabs);
  return snapshot;
}

TEST(EngineWindowCacheTest, ActiveTabWithoutUrlRemembersWindowUrlUntilItReportsOne) {
  EngineWindowCache cache;
  cache.Update(Window(1, "https://win.example/", {Tab(1, "", true), Tab(2, "")}));
  EXPECT_EQ(cache.WindowText(1, 1), "https://win.example/");
  EXPECT_EQ(cache.WindowText(1, 2), "") << "an inactive tab with no memory stays without one";

  // The window's URL moved on, the tab still reports none: the memory stays.
  cache.Update(Window(1, "", {Tab(1, "", false), Tab(2, "")}));
  EXPECT_EQ(cache.WindowText(1, 1), "https://win.example/");

  // Once tab 1 reports a URL of its own, the borrowed window URL is dropped and the text is empty,
  // not the tab's URL. Window 9 was never stored and reads as empty too.
  cache.Update(Window(1, "", {Tab(1, "https://own.example/"), Tab(2, "")}));
  EXPECT_EQ(cache.WindowText(1, 1), "");
  EXPECT_EQ(cache.WindowText(9, 1), "");
}

TEST(EngineWindowCacheTest, DuplicateTagsIndexTheFirstButListBoth) {
  EngineWindowCache cache;
  cache.Update(Window(3, "", {Tab(1, "a", false, "row"), Tab(2, "b", false, "row")}));
  cache.Update(Window(2, "", {Tab(5, "c", false, "row")}));
  // The order goes by window id, not by arrival: window 3 was stored first, yet {2, 5} leads.
  // Inside window 3 the tabs keep their snapshot order.
  const std::vector<std::pair<WindowId, TabId>> expected = {{2, 5}, {3, 1}, {3, 2}};
  EXPECT_EQ(cache.TabsWithTag("row"), expected);
  EXPECT_TRUE(cache.TabsWithTag("").empty());
}

TEST(EngineWindowCacheTest, TwoActiveTabsAndDuplicateIdsResolveToTheFirst) {
  EngineWindowCache cache;
  WindowSnapshotTab dup = Tab(1, "second-copy");
  // The first tab is inactive, so the active answer has to be tab 2 and cannot come from simply
  // taking the front of the list. The second tab with id 1 must not replace the first in the id
  // lookup.
  cache.Update(Window(4, "", {Tab(1, "first", false), Tab(2, "x", true), Tab(3, "y", true), dup}));
  ASSERT_NE(cache.ActiveTab(4), nullptr);
  EXPECT_EQ(cache.ActiveTab(4)->tab_id, 2);
  EXPECT_EQ(cache.FindTab(4, 1)->url, "first");
  EXPECT_EQ(cache.FindTab(4, 0), nullptr);
  EXPECT_EQ(cache.FindTab(4, -1), nullptr);
}

TEST(EngineWindowCacheTest, UpdateReplacesIndexesOfThatWindow) {
  EngineWindowCache cache;
  cache.Update(Window(4, "", {Tab(1, "a", true), Tab(2, "b")}));
  // This snapshot drops tab 1, which was also the active one. Tab 2 is not active, so nothing is
  // promoted in its place and ActiveTab answers null.
  cache.Update(Window(4, "", {Tab(2, "b")}));
  EXPECT_EQ(cache.FindTab(4, 1), nullptr);
  EXPECT_EQ(cache.ActiveTab(4), nullptr);
  EXPECT_EQ(cache.WindowOfTab(1), std::nullopt);
  EXPECT_EQ(cache.WindowOfTab(2), std::optional<WindowId>(4));
}

TEST(EngineWindowCacheTest, InvalidWindowIdsAreIgnored) {
  EngineWindowCache cache;
  cache.Update(Window(0, "", {Tab(1, "a")}));
  cache.Update(Window(-3, "", {Tab(1, "a")}));
  EXPECT_TRUE(cache.WindowIds().empty());
  EXPECT_FALSE(cache.Refresh(nullptr, 1));
}

TEST(EngineWindowCacheTest, LookupsByIndexSplitAndGroup) {
  EngineWindowCache cache;
  WindowSnapshot s = Window(6, "", {Tab(1, "a"), Tab(2, "b")});
  // Index 5 leaves a gap in a list of two tabs, so the lookup has to go by the index field.
  // Position 1 in the vector, where this tab is stored, must find nothing.
  s.tabs[1].index = 5;
  s.tabs[1].split_id = "sp";
  // Only the id is set on the split, so the tab's matching split_id is what links the two.
  WindowSnapshotSplit split;
  split.split_id = "sp";
  s.splits.push_back(split);
  WindowSnapshotGroup group;
  group.group_token = "g";
  group.title = "G";
  s.groups.push_back(group);
  cache.Update(s);
  EXPECT_EQ(cache.TabAtIndex(6, 5)->tab_id, 2);
  EXPECT_EQ(cache.TabAtIndex(6, 1), nullptr);
  EXPECT_EQ(cache.TabAtIndex(6, -1), nullptr);
  EXPECT_NE(cache.FindEntryForTab(6, 2), nullptr);
  EXPECT_EQ(cache.FindEntryForTab(6, 1), nullptr);
  EXPECT_EQ(cache.FindSplit(6, ""), nullptr);
  EXPECT_EQ(cache.FindGroup(6, "g")->title, "G");
  EXPECT_EQ(cache.FindGroup(6, ""), nullptr);
  cache.Erase(6);
  EXPECT_FALSE(cache.Contains(6));
  EXPECT_EQ(cache.Find(6), nullptr);
}

TEST(EnginePixelsTest, SizesAreCheckedBeforeAnyByteIsRead) {
  const uint32_t pixels[4] = {1, 2, 3, 4};
  std::vector<uint8_t> out = {9};
  // The 9 is a marker: a refused copy has to leave the caller's vector exactly as it was.
  struct {
    int32_t w, h;
  } const kRefused[] = {{0, 2}, {2, 0}, {-1, 4}, {4, -1}, {kMaxEnginePixelEdge + 1, 1},
                        {1, kMaxEnginePixelEdge + 1}, {INT32_MAX, INT32_MAX}};
  for (const auto& c : kRefused) {
    EXPECT_FALSE(CopyEnginePixels(pixels, c.w, c.h, &out)) << c.w << "x" << c.h;
    EXPECT_EQ(out, std::vector<uint8_t>{9});
  }
  EXPECT_FALSE(CopyEnginePixels(nullptr, 2, 2, &out));
  ASSERT_TRUE(CopyEnginePixels(pixels, 2, 2, &out));
  EXPECT_EQ(out.size(), 16u);
  // Byte 4 is the first byte of the second pixel, whose value 2 is stored low byte first.
  EXPECT_EQ(out[4], 2);
  // The largest edge computes without wrapping.
  EXPECT_EQ(EnginePixelByteCount(kMaxEnginePixelEdge, kMaxEnginePixelEdge),
            size_t{8192} * 8192 * 4);
}

}  // namespace
}  // namespace ixo_client
