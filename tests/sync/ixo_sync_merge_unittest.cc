/*
 * Drives the merge helpers with small hand-made values and checks what comes out. S builds a value
 * from a stamp and a text, so each case shows whether the stamp or the content decided. The cases
 * move from single values and integers to whole maps and optional registers, and several swap the
 * arguments, since two devices must reach one result whichever side merges. The tests share no
 * state and can run in any order.
 */
#include "ixo_sync_merge.h"

#include <gtest/gtest.h>

#include <limits>

namespace ixo_client {
namespace {

SyncFieldValue S(int64_t stamp, const char* text) {
  SyncFieldValue v = SyncFieldValue::FromString(text);
  v.updatedAtMs = stamp;
  return v;
}

// The stamp decides first: 5 with "x" beats 4 with "z" although "z" is the larger text.
TEST(IxoSyncMergeTest, PickNewerByStampThenByContent) {
  struct Case {
    SyncFieldValue a, b;
    const char* winner;
  } cases[] = {
      {S(5, "x"), S(4, "z"), "x"},
      {S(5, "x"), S(5, "y"), "y"},
      {S(5, "y"), S(5, "x"), "y"},  // order of arguments does not matter
      {S(-1, "a"), S(0, "b"), "b"},
      {S(5, "ab"), S(5, "a"), "ab"},  // a proper prefix is smaller
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PickNewer(c.a, c.b).string_value, c.winner);
  }
  // On a full tie the first argument comes back; bool_value only marks which copy that was.
  SyncFieldValue first = S(3, "same");
  first.unrecognised = "";
  SyncFieldValue second = first;
  second.bool_value = true;  // stale member: not part of the value
  EXPECT_FALSE(PickNewer(first, second).bool_value);
}

// MinPositive skips zero and negatives, MinNonZero skips zero alone, so -2 beats 3 there.
TEST(IxoSyncMergeTest, IntegerCombiners) {
  EXPECT_EQ(MinPositive(0, 5), 5);
  EXPECT_EQ(MinPositive(-3, 5), 5);
  EXPECT_EQ(MinPositive(-3, -4), 0);
  EXPECT_EQ(MinPositive(7, 5), 5);
  EXPECT_EQ(MinNonZero(0, 3), 3);
  EXPECT_EQ(MinNonZero(0, 0), 0);
  EXPECT_EQ(MinNonZero(-2, 3), -2);
}

TEST(IxoSyncMergeTest, BumpedStampOnlyMovesChangedValues) {
  EXPECT_EQ(BumpedStamp(S(0, "x"), S(10, "x"), 40), 10);
  // A changed value gets the later of the clock and the old stamp plus one: max(4, 10 + 1) is 11.
  EXPECT_EQ(BumpedStamp(S(0, "y"), S(10, "x"), 4), 11);
  EXPECT_EQ(BumpedStamp(S(0, "y"), S(10, "x"), 40), 40);
  const int64_t max = std::numeric_limits<int64_t>::max();
  // One past the largest stamp would overflow, so it stays at the maximum.
  EXPECT_EQ(BumpedStamp(S(0, "y"), S(max, "x"), 4), max);
}

TEST(IxoSyncMergeTest, SettingsMergeKeyByKey) {
  const std::map<std::string, SyncFieldValue> a = {{"k1", S(1, "a1")}, {"k2", S(9, "a2")}};
  const std::map<std::string, SyncFieldValue> b = {{"k2", S(3, "b2")}, {"k3", S(2, "b3")}};
  const auto merged = MergeSettingsMaps(a, b);
  ASSERT_EQ(merged.size(), 3u);
  EXPECT_EQ(merged.at("k1").string_value, "a1");
  EXPECT_EQ(merged.at("k2").string_value, "a2");
  EXPECT_EQ(merged.at("k3").string_value, "b3");
  // And the other way round reaches the same map.
  const auto reversed = MergeSettingsMaps(b, a);
  for (const auto& [key, value] : merged) EXPECT_TRUE(reversed.at(key).Equals(value)) << key;
}

TEST(IxoSyncMergeTest, MergedRegisterIsPresentEvenWhenBothSidesLackIt) {
  const OptionalSyncFieldValue merged = MergeRegister({}, {});
  ASSERT_TRUE(merged.has_value());
  EXPECT_EQ(merged->kind, SyncFieldKind::kNone);
  OptionalSyncFieldValue one;
  one.EmplaceMove(S(2, "v"));
  EXPECT_EQ(MergeRegister(one, {})->string_value, "v");
  EXPECT_EQ(MergeRegister({}, one)->string_value, "v");
}

TEST(IxoSyncMergeTest, StampFreeListIgnoresStampsButNotContent) {
  OptionalSyncFieldValue a1(S(1, "a"));
  OptionalSyncFieldValue a2(S(99, "a"));
  OptionalSyncFieldValue b(S(1, "b"));
  OptionalSyncFieldValue absent;
  EXPECT_EQ(StampFreeList({&a1, &b}), StampFreeList({&a2, &b}));
  EXPECT_NE(StampFreeList({&a1, &b}), StampFreeList({&b, &a1}));
  // The separator keeps field boundaries apart.
  EXPECT_NE(StampFreeList({&absent, &a1}), StampFreeList({&a1, &absent}));
}

}  // namespace
}  // namespace ixo_client
