// The one sync state the account shows for the product's own data and every
// visible profile together.
#include <gtest/gtest.h>

#include "ixo_sync_display_state.h"

namespace ixo_client {
namespace {

// A success_ms of 0 stands for "never succeeded": it leaves has_last_success false, so a case
// cannot express a real success at time 0.
ProfileSyncStatus Entry(const std::string& key, int32_t phase, int64_t success_ms = 0) {
  ProfileSyncStatus entry;
  entry.key = key;
  entry.phase = phase;
  entry.has_last_success = success_ms != 0;
  entry.last_success_ms = success_ms;
  return entry;
}

TEST(CombineSyncDisplayStateTest, TheWorstEntryDecidesAndTheOldestSuccessIsShown) {
  // With these two profiles a complete set is three entries: "ixo", "p1" and "p2". A row that
  // leaves out "p2" expects checking, unless an entry that is present needs attention.
  const std::vector<ProfileEntry> two = {{"p1", "One"}, {"p2", "Two"}};
  const struct {
    const char* what;
    bool paired;
    std::vector<ProfileSyncStatus> entries;
    int32_t state;
    // While paired, this is the smallest success time among the entries given, so 9, 6 and 7 yield
    // 6. One entry without a success makes it nullopt, as does not being paired, even when "ixo"
    // carries a 5.
    std::optional<int64_t> time;
  } cases[] = {
      {"not paired", false, {Entry("ixo", kSyncPhaseUpToDate, 5)}, kSyncPhaseNone, std::nullopt},
      {"a profile without an entry", true,
       {Entry("ixo", kSyncPhaseUpToDate, 5), Entry("p1", kSyncPhaseUpToDate, 7)},
       kSyncPhaseChecking, 5},
      {"attention wins even with a profile missing", true,
       {Entry("ixo", kSyncPhaseUpToDate, 5), Entry("p1", kSyncPhaseNeedsAttention)},
       kSyncPhaseNeedsAttention, std::nullopt},
      {"checking before offline", true,
       {Entry("ixo", kSyncPhaseOffline, 5), Entry("p1", kSyncPhaseChecking, 6),
        Entry("p2", kSyncPhaseUpToDate, 7)},
       kSyncPhaseChecking, 5},
      {"offline before initial sync", true,
       {Entry("ixo", kSyncPhaseInitialSync, 9), Entry("p1", kSyncPhaseOffline, 6),
        Entry("p2", kSyncPhaseSyncing, 7)},
       kSyncPhaseOffline, 6},
      {"initial before syncing", true,
       {Entry("ixo", kSyncPhaseSyncing), Entry("p1", kSyncPhaseInitialSync, 6),
        Entry("p2", kSyncPhaseUpToDate, 7)},
       kSyncPhaseInitialSync, std::nullopt},
      {"all up to date", true,
       {Entry("ixo", kSyncPhaseUpToDate, 9), Entry("p1", kSyncPhaseUpToDate, 6),
        Entry("p2", kSyncPhaseUpToDate, 7)},
       kSyncPhaseUpToDate, 6},
      {"up to date but one without a success", true,
       {Entry("ixo", kSyncPhaseUpToDate), Entry("p1", kSyncPhaseUpToDate, 6),
        Entry("p2", kSyncPhaseUpToDate, 7)},
       kSyncPhaseChecking, std::nullopt},
  };
  for (const auto& c : cases) {
    const AggregatedSyncPhase got = CombineSyncDisplayState(c.paired, two, c.entries);
    EXPECT_EQ(got.phase, c.state) << c.what;
    EXPECT_EQ(got.last_success_ms, c.time) << c.what;
  }
}

TEST(CombineSyncDisplayStateTest, TheOwnDataEntryExistsOnlyWhileItsEngineRuns) {
  SyncServiceStatus status;
  status.active = false;
  // The success time is set while the engine is inactive, so the missing entry below can only come
  // from the active flag.
  status.lastSuccessMs = 1234;
  EXPECT_FALSE(OwnDataSyncEntry(status).has_value());
  status.active = true;
  const std::optional<ProfileSyncStatus> own = OwnDataSyncEntry(status);
  // This has to be an ASSERT, because the lines after it dereference the optional.
  ASSERT_TRUE(own.has_value());
  // The combining cases above use this same key for the product's own data.
  EXPECT_EQ(own->key, "ixo");
  EXPECT_TRUE(own->has_last_success);
  EXPECT_EQ(own->last_success_ms, 1234);
}

}  // namespace
}  // namespace ixo_client
