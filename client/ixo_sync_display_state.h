// What the account shows of sync: the product's own data as one entry beside
// the engine profiles' entries, and the one state (with the oldest success)
// all of them together give.
#pragma once

#include <optional>
#include <vector>

#include "ixo_engine_profiles_service.h"
#include "ixo_sync_key_service.h"

namespace ixo_client {

// The entry of the product's own data (key "ixo") as the key service's
// status block describes it, whether or not its sync engine runs.
ProfileSyncStatus ProductSyncRecord(const SyncServiceStatus& status);
// The same entry, only while the sync engine is active.
std::optional<ProfileSyncStatus> OwnDataSyncEntry(const SyncServiceStatus& status);

// Not paired gives state 0 and no time; any entry in state 6 gives 6;
// otherwise 1 unless every visible profile has an entry, then the first of
// 1, 5, 2, 3 some entry has, else 4 when every entry has a success time,
// else 1. The time is the oldest success when every entry has one.
AggregatedSyncPhase CombineSyncDisplayState(bool paired, const std::vector<ProfileEntry>& visible,
                                            const std::vector<ProfileSyncStatus>& entries);

}  // namespace ixo_client
