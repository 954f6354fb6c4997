/*
 * Checks the recency numbers that IxoTabRecency gives to tabs, where a larger number means more
 * recent and 0 means never stamped. The tests pass Refresh one snapshot after another, because a
 * tab is stamped there only if its id is new to a window already known. Stamp is called directly
 * to fill the table until it prunes itself. The last test stands apart and covers SecurityCueRect,
 * which picks one of two rectangles or an empty one.
 */
#include "ixo_tab_recency.h"

#include <gtest/gtest.h>

namespace ixo_client {
namespace {

// Fields other than the id keep their defaults, so a test that needs a marked tab sets the flag on
// the returned snapshot.
ixo_framework::WindowSnapshot Window(std::initializer_list<int> ids) {
  ixo_framework::WindowSnapshot snapshot;
  for (int id : ids) {
    ixo_framework::WindowSnapshotTab tab;
    tab.tab_id = id;
    snapshot.tabs.push_back(tab);
  }
  return snapshot;
}

TEST(IxoTabRecencyTest, BackgroundTabsAreStampedInOrderAndTheActiveTabAfterThem) {
  IxoTabRecency recency;
  ixo_framework::WindowSnapshot snapshot = Window({1});
  recency.Refresh(7, &snapshot, 1);  // First sight of the window: recorded only.
  EXPECT_EQ(recency.Seq(1), 0u);
  // Tab 1 gets its number before the new tabs arrive, so finding it above tab 4 later proves that
  // Refresh stamped it again after them.
  recency.Stamp(1);
  snapshot = Window({1, 2, 3, 4});
  recency.Refresh(7, &snapshot, 1);
  EXPECT_LT(recency.Seq(2), recency.Seq(3));
  EXPECT_LT(recency.Seq(3), recency.Seq(4));
  EXPECT_LT(recency.Seq(4), recency.Seq(1));
  EXPECT_EQ(recency.last_active(), 1);
  const uint64_t before = recency.Seq(1);
  recency.Refresh(7, &snapshot, 1);  // Nothing new: nothing stamped.
  EXPECT_EQ(recency.Seq(1), before);
  EXPECT_EQ(recency.Seq(99), 0u);
}

TEST(IxoTabRecencyTest, AnotherWindowIsOnlyRecordedAndSurfaceTabsNeverCount) {
  IxoTabRecency recency;
  ixo_framework::WindowSnapshot first = Window({1});
  recency.Refresh(7, &first, 1);
  ixo_framework::WindowSnapshot other = Window({5, 6});
  recency.Refresh(8, &other, 5);
  EXPECT_EQ(recency.Seq(6), 0u);
  other = Window({5, 6, 7, 8});
  // Indexes 2 and 3 hold ids 7 and 8, the only ids new to window 8.
  other.tabs[2].reader_surface = true;
  other.tabs[3].flag3 = true;
  recency.Refresh(8, &other, 5);
  EXPECT_EQ(recency.Seq(7), 0u);
  EXPECT_EQ(recency.Seq(8), 0u);
  EXPECT_EQ(recency.Seq(5), 0u);  // Nothing stamped, so the active tab is not either.
  recency.Refresh(8, nullptr, 5);
  other = Window({5, 6, 9});
  recency.Refresh(8, &other, 5);  // The known window was forgotten: recorded only.
  EXPECT_EQ(recency.Seq(9), 0u);
}

TEST(IxoTabRecencyTest, OldEntriesArePrunedPast4096) {
  IxoTabRecency recency;
  // Ids of zero and below use up no number, so tab 1 still gets number 1 and tab 2049 gets 2049.
  recency.Stamp(0);
  recency.Stamp(-3);
  EXPECT_EQ(recency.size(), 0u);
  for (int tab = 1; tab <= 4096; ++tab) recency.Stamp(tab);
  EXPECT_EQ(recency.size(), 4096u);
  recency.Stamp(5000);
  // Counter 4097: entries whose number + 2048 < 4097 (numbers 1 to 2048) go.
  EXPECT_EQ(recency.size(), 4097u - 2048u);
  EXPECT_EQ(recency.Seq(2048), 0u);
  EXPECT_EQ(recency.Seq(2049), 2049u);
  EXPECT_EQ(recency.Seq(5000), 4097u);
}

TEST(IxoTabRecencyTest, SecurityCueRectangle) {
  const RECT icon{10, 10, 26, 26};
  const RECT cue{10, 10, 90, 26};
  const RECT none{};
  auto equal = [](const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  };
  EXPECT_TRUE(equal(SecurityCueRect(true, false, L"Not secure", icon, cue), cue));
  // An empty cue falls back to the icon rectangle, but an empty icon gives an empty result even
  // when a cue exists.
  EXPECT_TRUE(equal(SecurityCueRect(true, false, L"Not secure", icon, none), icon));
  EXPECT_TRUE(equal(SecurityCueRect(true, true, L"Not secure", icon, cue), none));
  EXPECT_TRUE(equal(SecurityCueRect(false, false, L"Not secure", icon, cue), none));
  EXPECT_TRUE(equal(SecurityCueRect(true, false, L"", icon, cue), none));
  EXPECT_TRUE(equal(SecurityCueRect(true, false, L"x", none, cue), none));
}

}  // namespace
}  // namespace ixo_client
