// The routines every owned kind's planner and pass shares: the order of a
// plan's actions, parent depths (bounded so a cycle ends), the keys whose
// server snapshot moved, the expiry of tombstone rows and the plan record's
// moves.
#include "ixo_sync_owned_kind.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace ixo_client::sync {
namespace {

// A fixed clock in milliseconds lets the expiry test hit its limit to the millisecond.
constexpr int64_t kNow = 1800000000000;
// 30 * 86,400,000 ms, which is more than a 32-bit int holds.
constexpr int64_t kThirtyDays = 2592000000;

TEST(IxoSyncOwnedKindTest, ActionKindsSortIntoFourClasses) {
  const struct {
    int32_t kind;
    int sort_class;
  } kCases[] = {{0, 1}, {1, 1}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {7, 4}, {-1, 4}, {1000, 4}};
  for (const auto& c : kCases) {
    // The cast turns -1 into 4294967295, so a negative kind has to fall into the last class with
    // the other unlisted ones, not sort ahead of 0.
    EXPECT_EQ(OwnedActionSortClass(static_cast<uint32_t>(c.kind)), c.sort_class) << c.kind;
  }
}

TEST(IxoSyncOwnedKindTest, ActionsAreSortedByClassKeepingThePlannersOrderWithinEach) {
  std::vector<OwnedAction> actions;
  for (const auto& [id, kind] : std::vector<std::pair<std::string, int32_t>>{
           {"u1", 3}, {"c1", 1}, {"x", 5}, {"r", 4}, {"b", 0}, {"u2", 3}, {"m", 2}}) {
    OwnedAction action;
    action.id = id;
    action.kind = kind;
    actions.push_back(action);
  }
  SortOwnedActions(actions);
  std::vector<std::string> ids;
  for (const OwnedAction& action : actions) ids.push_back(action.id);
  // c1, b and m have kinds 1, 0 and 2 but share class 1, so they stay in the order they were
  // listed. Sorting by the raw kind, or with an unstable sort, would break this.
  EXPECT_EQ(ids, (std::vector<std::string>{"c1", "b", "m", "u1", "u2", "r", "x"}));
}

TEST(IxoSyncOwnedKindTest, ParentDepthsCountLinksAndEndOnCycles) {
  EXPECT_EQ(ParentDepths({"c", "b", "a"}, {{"c", "b"}, {"b", "a"}}),
            (std::map<std::string, int>{{"a", 0}, {"b", 1}, {"c", 2}}));
  // A cycle is bounded by the map's size.
  EXPECT_EQ(ParentDepths({"a", "b"}, {{"a", "b"}, {"b", "a"}}),
            (std::map<std::string, int>{{"a", 2}, {"b", 2}}));
  // An id listed twice is computed once; an empty map gives 0.
  EXPECT_EQ(ParentDepths({"x", "x"}, {}), (std::map<std::string, int>{{"x", 0}}));
  // An item that is its own parent is the shortest cycle: the map has one entry, so the count
  // stops at 1.
  EXPECT_EQ(ParentDepths({"self"}, {{"self", "self"}}), (std::map<std::string, int>{{"self", 1}}));
}

TEST(IxoSyncOwnedKindTest, ParentDepthsOfADeepChainAreExactAndQuick) {
  // 40,000 folders, each inside the one before, listed in a scattered order,
  // with a short cycle and a branch hanging under it.
  constexpr int kLevels = 40000;
  auto name = [](int level) { return "f" + std::to_string(level); };
  std::map<std::string, std::string> parent;
  std::vector<std::string> ids;
  for (int level = 1; level < kLevels; ++level) parent[name(level)] = name(level - 1);
  // 7919 shares no factor with 40,000, so the products modulo kLevels visit each level exactly
  // once. The largest product, about 317 million, still fits an int.
  for (int level = 0; level < kLevels; ++level) ids.push_back(name((level * 7919) % kLevels));
  parent["loop-a"] = "loop-b";
  parent["loop-b"] = "loop-a";
  // This id is not part of the loop, but its walk up enters the loop and never reaches a top, so
  // it gets the same bound as the loop's members.
  parent["hang"] = "loop-a";
  // The parent here has no entry of its own: the link to it counts as one, and the result must not
  // gain a row for it.
  parent["outside"] = "root-not-listed";
  for (const char* id : {"hang", "loop-a", "outside", "loop-b"}) ids.push_back(id);

  // The steady clock is used because a change of the system time during the run cannot distort the
  // measured span.
  const auto started = std::chrono::steady_clock::now();
  const std::map<std::string, int> depths = ParentDepths(ids, parent);
  const auto took = std::chrono::steady_clock::now() - started;

  // 39,999 chain links plus the four extra entries make 40,003. The deepest chain level is 39,999,
  // below the bound, so real depths are never cut off by it.
  const int bound = static_cast<int>(parent.size());
  for (const int level : {0, 1, 2, 777, kLevels / 2, kLevels - 2, kLevels - 1}) {
    EXPECT_EQ(depths.at(name(level)), level) << level;
  }
  // Checks the whole chain but stops at the first wrong level, so one fault does not print
  // thousands of failures.
  for (int level = 0; level < kLevels; ++level) {
    if (depths.at(name(level)) == level) continue;
    ADD_FAILURE() << "level " << level << " has depth " << depths.at(name(level));
    break;
  }
  EXPECT_EQ(depths.at("loop-a"), bound);
  EXPECT_EQ(depths.at("loop-b"), bound);
  EXPECT_EQ(depths.at("hang"), bound);
  EXPECT_EQ(depths.at("outside"), 1);
  EXPECT_EQ(depths.count("root-not-listed"), 0u);
  // Generous: one walk per link takes well under a second, one walk per id
  // and level takes minutes.
  EXPECT_LT(took, std::chrono::seconds(30));
}

// A row with only one of the two snapshots has nothing to compare, so it does not count as moved;
// neither does a key without a row.
TEST(IxoSyncOwnedKindTest, ServerChangedIdsNeedBothSnapshotsAndADifference) {
  OwnedTable table;
  table.rows["moved"].reconciled = "r";
  table.rows["moved"].server = "s";
  table.rows["same"].reconciled = "r";
  table.rows["same"].server = "r";
  table.rows["no-server"].reconciled = "r";
  table.rows["no-reconciled"].server = "s";
  const std::set<std::string> keys{"moved", "same", "no-server", "no-reconciled", "no-row"};
  EXPECT_EQ(CollectServerChangedIds(keys, table), (std::set<std::string>{"moved"}));
  // Only the given keys are looked at.
  EXPECT_TRUE(CollectServerChangedIds(std::set<std::string>{"same"}, table).empty());
  // A map serves as the key collection too: its keys are looked up and its values play no part.
  const std::map<std::string, std::string> keyed{{"moved", "x"}, {"no-row", "y"}};
  EXPECT_EQ(CollectServerChangedIds(keyed, table), (std::set<std::string>{"moved"}));
}

TEST(IxoSyncOwnedKindTest, TombstoneRowsExpireAfterThirtyDaysExactlyThirtyStays) {
  std::map<std::string, OwnedTableRow> rows;
  rows["exactly"].deletedAtMs = kNow - kThirtyDays;
  // One millisecond past the limit: the age is 2,592,000,001 ms, so this row goes while "exactly",
  // at 2,592,000,000, stays.
  rows["older"].deletedAtMs = kNow - kThirtyDays - 1;
  // No deletion time is set, so this is not a tombstone and no age applies to it.
  rows["live"].entityId = "e1";
  rows["future"].deletedAtMs = kNow + kThirtyDays * 10;
  // Subtracting this time from kNow would overflow int64_t, so the expiry must reach its answer
  // without computing the age that way.
  rows["ancient"].deletedAtMs = std::numeric_limits<int64_t>::min();
  EXPECT_TRUE(ExpireTombstoneRows(rows, kNow));
  std::set<std::string> left;
  for (const auto& [key, row] : rows) left.insert(key);
  EXPECT_EQ(left, (std::set<std::string>{"exactly", "future", "live"}));
  // The result tells whether any row was removed; a second run at the same time finds none left to
  // drop.
  EXPECT_FALSE(ExpireTombstoneRows(rows, kNow));
}

// A default move would copy the integer counters and leave them in the source, where they could be
// counted twice. The plan's move has to zero them as well as empty its containers.
TEST(IxoSyncOwnedKindTest, AMovedPlanLeavesItsSourceEmpty) {
  OwnedPlan plan;
  plan.actions.push_back({});
  plan.parked["p"] = {"bytes", std::string("owner")};
  plan.rejections = 2;
  plan.restamps = 3;
  plan.maxStamp = 99;
  plan.skips = 4;
  plan.withdrawnDeletes = {"w"};
  plan.serverInfo["s"] = {"e1", 5};
  plan.appliedTombstones = {"t"};
  plan.reconciledSnapshots["r"] = "x";
  OwnedPlan moved = std::move(plan);
  EXPECT_EQ(moved.actions.size(), 1u);
  EXPECT_EQ(moved.maxStamp, 99);
  EXPECT_EQ(moved.serverInfo.at("s").version, 5);
  EXPECT_TRUE(plan.actions.empty());  // NOLINT(bugprone-use-after-move)
  EXPECT_TRUE(plan.parked.empty());
  EXPECT_EQ(plan.rejections + plan.restamps + plan.skips, 0);
  EXPECT_EQ(plan.maxStamp, 0);
  EXPECT_TRUE(plan.withdrawnDeletes.empty());
  EXPECT_TRUE(plan.serverInfo.empty());
  EXPECT_TRUE(plan.appliedTombstones.empty());
  EXPECT_TRUE(plan.reconciledSnapshots.empty());
  OwnedPlanOutput output;
  // The cast assigns only the OwnedPlan part of the output, which exercises move assignment; the
  // earlier line exercised move construction.
  static_cast<OwnedPlan&>(output) = std::move(moved);
  EXPECT_EQ(output.rejections, 2);
  EXPECT_TRUE(moved.actions.empty());  // NOLINT(bugprone-use-after-move)
}

// A scan's payloads answer as a map of the same additions would, in
// whatever order the keys come: each key once with its first payload, in
// key order, found by its text.
TEST(IxoSyncOwnedKindTest, ScanPayloadsAnswerAsAMapOfTheSameAdditions) {
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> added;
  } kCases[] = {
      {"none", {}},
      {"in key order", {{"a", "1"}, {"b", "2"}, {"c", "3"}}},
      {"in reverse order", {{"c", "3"}, {"b", "2"}, {"a", "1"}}},
      {"out of order", {{"m", "1"}, {"a", "2"}, {"z", "3"}, {"k", "4"}, {"b", "5"}}},
      {"a key added twice", {{"b", "first"}, {"a", "1"}, {"b", "second"}, {"c", "3"}}},
      {"a key that prefixes another", {{"ab", "1"}, {"a", "2"}, {"abc", "3"}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    OwnedPayloads payloads;
    std::map<std::string, std::string> expected;
    for (const auto& [key, payload] : c.added) {
      // Both containers get the same additions and must agree on whether each was new. For the
      // repeated "b", the second emplace returns false and "first" stays.
      const bool added = payloads.emplace(SharedString(key), SharedBytes(payload)).second;
      EXPECT_EQ(added, expected.emplace(key, payload).second) << key;
    }
    std::map<std::string, std::string> walked;
    std::string last;
    for (const auto& [key, payload] : payloads) {
      // Strictly rising keys rule out repeats as well as disorder; walked alone would hide a
      // repeat, because its emplace ignores one.
      EXPECT_LT(last, key.str());
      last = key.str();
      walked.emplace(key.str(), *payload);
    }
    EXPECT_EQ(walked, expected);
    EXPECT_EQ(payloads.size(), expected.size());
    // The probes mix keys that some cases hold with "zz", which none does, so hits and misses are
    // both compared with the map. With no additions, every probe is a miss.
    for (const char* key : {"a", "ab", "b", "k", "zz", ""}) {
      const auto found = expected.find(key);
      EXPECT_EQ(payloads.count(key), found != expected.end() ? 1u : 0u) << key;
      if (found == expected.end()) {
        EXPECT_TRUE(payloads.find(key) == payloads.end()) << key;
        // A missing key must throw as std::map::at does, not yield an empty payload.
        EXPECT_THROW((void)payloads.at(key), std::out_of_range) << key;
      } else {
        EXPECT_EQ(*payloads.at(key), found->second) << key;
      }
    }
  }
}

}  // namespace
}  // namespace ixo_client::sync
