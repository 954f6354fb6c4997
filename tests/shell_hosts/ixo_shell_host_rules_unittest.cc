/*
 * Tests two rules of the shell's hosts: whether a tab can go into a split, judged from a cached
 * window snapshot, and where the not-secure chip fits in its field. The first test fills a real
 * EngineWindowCache, the second works on plain rectangles.
 */
#include <gtest/gtest.h>

#include "ixo_app_menu_host.h"
#include "ixo_engine_window_cache.h"
#include "ixo_omnibox_host.h"

namespace ixo_client {
namespace {

// Window 3 holds tab 10 alone, a two-pane split (20, 21) and a four-pane
// split (30..33).
void Fill(EngineWindowCache* cache) {
  WindowSnapshot s;
  s.window_id = 3;
  auto tab = [&](int id, const char* split) {
    WindowSnapshotTab t;
    t.tab_id = id;
    // Taken before the push, so it is the tab's own position in the list.
    t.index = static_cast<int32_t>(s.tabs.size());
    t.split_id = split;
    s.tabs.push_back(t);
  };
  tab(10, "");
  tab(20, "two");
  tab(21, "two");
  for (int id = 30; id < 34; ++id) tab(id, "four");
  WindowSnapshotSplit two;
  two.split_id = "two";
  two.primary_tab = 20;
  two.secondary_tab = 21;
  WindowSnapshotSplit four;
  four.split_id = "four";
  four.pane_tabs = {30, 31, 32, 33};
  s.splits = {two, four};
  cache->Update(s);
}

TEST(ShellHostRulesTest, CanAddToSplitRefusesAFifthPane) {
  EngineWindowCache cache;
  Fill(&cache);
  // A split is full at four panes, so tab 31 is refused; an agent or tab 0 is refused though the
  // count is 0.
  const struct { bool agent; int64_t browser; int tab; bool can; int panes; } cases[] = {
      {false, 3, 10, true, 0},
      {false, 3, 20, true, 2},
      {false, 3, 31, false, 4},
      {true, 3, 10, false, 0},
      {false, 3, 0, false, 0},
      {false, 0, 31, true, 0},  // no active browser: nothing to count against
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CanAddToSplit(c.agent, &cache, c.browser, c.tab), c.can) << c.tab;
    EXPECT_EQ(SplitPaneCount(&cache, c.browser, c.tab), c.panes) << c.tab;
  }
  // Without a cache there is nothing to count, so even tab 31 passes.
  EXPECT_TRUE(CanAddToSplit(false, nullptr, 3, 31));
}

TEST(ShellHostRulesTest, NotSecureChipNeedsRoomBesideIt) {
  const RECT field{100, 10, 500, 42};
  const RECT chip = NotSecureChipRect(field, 60, 96);
  EXPECT_EQ(chip.left, 104);
  EXPECT_EQ(chip.right, 100 + 4 + 29 + 60 + 10);
  EXPECT_EQ(chip.top, 26 - 12);
  EXPECT_EQ(chip.bottom, 26 + 12);
  // The chip would end at 203 and needs 120 free after it: a field ending at 322 leaves 119 and
  // gets no chip, one ending at 323 does.
  const RECT tight{100, 10, 100 + 4 + 29 + 60 + 10 + 119, 42};
  const RECT none = NotSecureChipRect(tight, 60, 96);
  EXPECT_TRUE(IsRectEmpty(&none));
  const RECT fits{100, 10, 100 + 4 + 29 + 60 + 10 + 120, 42};
  const RECT some = NotSecureChipRect(fits, 60, 96);
  EXPECT_FALSE(IsRectEmpty(&some));
  const RECT zero = NotSecureChipRect(field, 0, 96);
  EXPECT_TRUE(IsRectEmpty(&zero));
}

}  // namespace
}  // namespace ixo_client
