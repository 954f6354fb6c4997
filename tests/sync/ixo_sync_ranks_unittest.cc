/*
 * Checks text rank keys, which are compared as plain strings, and the reranking that gives items
 * new ranks in a wanted order. The first tests fix the key found between two optional bounds; the
 * later ones build on it, as the ranks expected from RerankToOrder are such keys. Digits run 0-9,
 * A-Z, a-z with values 0 to 61, which is also byte order, so a string comparison agrees with the
 * digits. The tests share no state.
 */
#include "ixo_sync_ranks.h"

#include <gtest/gtest.h>

namespace ixo_client {
namespace {

std::optional<std::string> R(const char* s) {
  return s ? std::optional<std::string>(s) : std::nullopt;
}

// Where there is room the result is the digit halfway, rounded down: V is 31, so above V comes (31
// + 62) / 2 = 46, which is k. Without room the lower digit stays and another follows: a and b are
// 36 and 37, hence aV.
TEST(IxoSyncRanksTest, KeyBetweenWorkedExamples) {
  struct Case {
    const char* lower;
    const char* upper;
    const char* result;
  } cases[] = {
      {nullptr, nullptr, "V"}, {"V", nullptr, "k"},  {"5abc", nullptr, "X"},
      {"z", nullptr, "zV"},    {"zV", nullptr, "zk"}, {nullptr, "V", "F"},
      {nullptr, "1", "0V"},    {nullptr, "01", "00V"}, {"a", "b", "aV"},
      {"V", "W", "VV"},        {"az", "b", "azV"},    {"a", "a0V", "a0F"},
      {"x", "z", "y"},         {"y", "z", "yV"},
  };
  for (const Case& c : cases) {
    const std::string key = RankKeyBetween(R(c.lower), R(c.upper));
    EXPECT_EQ(key, c.result) << (c.lower ? c.lower : "-") << " " << (c.upper ? c.upper : "-");
    EXPECT_TRUE(IsValidRankKey(key));
    if (c.lower) {
      EXPECT_LT(std::string(c.lower), key);
    }
    if (c.upper) {
      EXPECT_LT(key, std::string(c.upper));
    }
  }
}

TEST(IxoSyncRanksTest, AppendingAgainAndAgainStaysShortAndIncreasing) {
  const char* expected[] = {"V", "k", "s", "w", "y", "z", "zV", "zk", "zs", "zw"};
  std::optional<std::string> last;
  for (const char* want : expected) {
    const std::string key = RankKeyBetween(last, std::nullopt);
    EXPECT_EQ(key, want);
    last = key;
  }
}

TEST(IxoSyncRanksTest, KeyBetweenNeighboursAlwaysFitsBetweenThem) {
  // Inserting repeatedly just above a fixed lower bound and just below a
  // fixed upper bound never runs out of room.
  std::string lower = "V";
  std::string upper = "W";
  for (int i = 0; i < 200; ++i) {
    const std::string mid = RankKeyBetween(lower, upper);
    ASSERT_TRUE(IsValidRankKey(mid)) << mid;
    ASSERT_LT(lower, mid);
    ASSERT_LT(mid, upper);
    (i % 2 ? lower : upper) = mid;
  }
}

TEST(IxoSyncRanksTest, Validity) {
  EXPECT_FALSE(IsValidRankKey(""));
  // No key fits between a and a0, as 0 is the lowest digit, so a key may not end in 0.
  EXPECT_FALSE(IsValidRankKey("a0"));
  EXPECT_FALSE(IsValidRankKey("a-b"));
  EXPECT_TRUE(IsValidRankKey("0V"));
  EXPECT_TRUE(IsValidRankKey("z"));
  // A character that is no digit counts as 0; a is 10 + 26 = 36.
  EXPECT_EQ(RankKeyDigits("a?"), (std::vector<int>{36, 0}));
}

using RankMap = std::map<std::string, std::string>;

RankedItem Item(const char* id, const char* rank) { return {id, R(rank)}; }

// Equal ranks are ordered by id, so a then b at V stay, while b then a forces a move. An unranked
// item between two items at V has no room, so the second one moves too.
TEST(IxoSyncRanksTest, RerankMovesTheFewestItems) {
  struct Case {
    std::vector<RankedItem> items;
    RankMap expected;
  } cases[] = {
      {{}, {}},
      {{Item("a", "F"), Item("b", "V"), Item("c", "k")}, {}},
      {{Item("a", nullptr), Item("b", nullptr), Item("c", nullptr)},
       {{"a", "V"}, {"b", "k"}, {"c", "s"}}},
      {{Item("a", "V"), Item("b", nullptr), Item("c", "k")}, {{"b", "c"}}},
      {{Item("x", "k"), Item("y", "V"), Item("z", "s")}, {{"x", "F"}}},
      {{Item("a", "V"), Item("b", nullptr), Item("c", "V")}, {{"b", "k"}, {"c", "s"}}},
      {{Item("a", "V"), Item("b", "V")}, {}},
      {{Item("b", "V"), Item("a", "V")}, {{"b", "F"}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RerankToOrder(c.items), c.expected);
  }
}

TEST(IxoSyncRanksTest, RerankResultIsStrictlyIncreasingAlongTheWantedOrder) {
  // A shuffled order of ranked and unranked items, some ranks repeated.
  std::vector<RankedItem> items;
  const char* ranks[] = {"s", nullptr, "F", "F", "z", nullptr, "V", "k", nullptr, "0V", "zV"};
  for (size_t i = 0; i < std::size(ranks); ++i) {
    items.push_back({std::string(1, static_cast<char>('a' + i)), R(ranks[i])});
  }
  const RankMap moved = RerankToOrder(items);
  std::vector<std::pair<std::string, std::string>> final_order;
  for (const RankedItem& item : items) {
    auto it = moved.find(item.id);
    // An unranked item has to be in moved, because the fallback reads the item's own rank.
    final_order.push_back({it != moved.end() ? it->second : *item.rank, item.id});
  }
  for (size_t i = 1; i < final_order.size(); ++i) {
    EXPECT_LT(final_order[i - 1], final_order[i]) << i;
  }
  // Only items outside the longest increasing run can need a new rank,
  // and some of the run stay.
  EXPECT_GE(moved.size(), items.size() - RankedKeepSet(items).size());
  EXPECT_LT(moved.size(), items.size());
}

}  // namespace
}  // namespace ixo_client
