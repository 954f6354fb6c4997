/*
 * Turns the sync service's status and the profiles' sync entries into the one state an account
 * shows. A status block becomes a record under the key "ixo", which can stand in the same list as
 * the engine profiles' records. CombineSyncDisplayState then reduces such a list to one phase and
 * one time. Nothing is kept between calls.
 */
#include "ixo_sync_display_state.h"

#include <algorithm>

#include "ixo_sync_engine.h"

namespace ixo_client {

ProfileSyncStatus ProductSyncRecord(const SyncServiceStatus& status) {
  // The service counts its phases from 0 ("checking"); the records from 1.
  ProfileSyncStatus product;
  product.key = "ixo";
  // The phase crosses between the two numberings by name, so neither side depends on the other's
  // numbers. A name that parses to no phase is shown as checking.
  product.phase = ParseSyncPhase(sync::SyncStatusName(status.phase));
  if (product.phase == kSyncPhaseNone) product.phase = kSyncPhaseChecking;
  product.has_last_success = status.lastSuccessMs.has_value();
  product.last_success_ms = status.lastSuccessMs.value_or(0);
  product.sequence = status.roundsStarted;
  return product;
}

std::optional<ProfileSyncStatus> OwnDataSyncEntry(const SyncServiceStatus& status) {
  if (!status.active) return std::nullopt;
  return ProductSyncRecord(status);
}

AggregatedSyncPhase CombineSyncDisplayState(bool paired, const std::vector<ProfileEntry>& visible,
                                            const std::vector<ProfileSyncStatus>& entries) {
  AggregatedSyncPhase out;
  if (!paired) return out;
  // An empty list counts as no success. Paired with no profiles and no entries, the result is
  // therefore checking with no time, not up to date.
  bool every_success = !entries.empty();
  int64_t oldest = 0;
  for (const ProfileSyncStatus& entry : entries) {
    if (!entry.has_last_success) {
      every_success = false;
    } else if (oldest == 0 || entry.last_success_ms < oldest) {
      oldest = entry.last_success_ms;
    }
  }
  // Set before the phase is chosen, so the early returns below carry the time too. Successes at
  // 500 and 300 give 300; one entry without a success gives none.
  if (every_success) out.last_success_ms = oldest;
  auto any = [&](int32_t phase) {
    return std::any_of(entries.begin(), entries.end(),
                       [phase](const ProfileSyncStatus& e) { return e.phase == phase; });
  };
  if (any(kSyncPhaseNeedsAttention)) {
    out.phase = kSyncPhaseNeedsAttention;
    return out;
  }
  const bool every_profile = std::all_of(
      visible.begin(), visible.end(), [&](const ProfileEntry& profile) {
        return std::any_of(entries.begin(), entries.end(),
                           [&](const ProfileSyncStatus& e) { return e.key == profile.id; });
      });
  out.phase = kSyncPhaseChecking;
  if (!every_profile) return out;
  // The order is the priority: with one entry syncing and another offline, the account shows
  // offline.
  for (int32_t phase : {kSyncPhaseChecking, kSyncPhaseOffline, kSyncPhaseInitialSync,
                        kSyncPhaseSyncing}) {
    if (any(phase)) {
      out.phase = phase;
      return out;
    }
  }
  if (every_success) out.phase = kSyncPhaseUpToDate;
  return out;
}

}  // namespace ixo_client
