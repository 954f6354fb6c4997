// The retry of owned payloads earlier rounds could not land, once their
// owners resolve.
#include "ixo_sync_engine.h"
#include "ixo_sync_owners.h"

namespace ixo_client::sync {

void IxoSyncEngine::RetryPendingLandings(OwnedKindAdapter& kind, const OwnedOwnerMaps& owners) {
  const std::string name = kind.Name();
  if (IsStopping() || !relanded_kinds_.insert(name).second || held_kinds_.count(name)) return;
  OwnedTable table = CachedOwnedTable(name);
  std::map<std::string, ParkedOwnedItem> pending;
  for (const auto& [key, row] : table.rows) {
    if (row.pendingApply) pending[key] = {*row.pendingApply, row.pendingOwnerUuid};
  }
  if (pending.empty()) return;
  const OwnedParkedAdoption adopted = kind.AdoptParked(pending, owners, wall_clock_offset_ms_);
  bool changed = false;
  for (const std::string& key : adopted.handledKeys) {
    auto row = table.rows.find(key);
    if (row == table.rows.end()) continue;
    OwnedTableRow& r = row->second;
    // Only a payload that has visibly landed (or a row with neither) is done.
    if ((r.reconciled && r.pendingApply && *r.reconciled == *r.pendingApply) ||
        (!r.reconciled && !r.pendingApply)) {
      r.pendingApply.reset();
      r.pendingOwnerUuid.reset();
      r.parkedForScope = false;
      changed = true;
    }
  }
  if (changed) (void)WriteOwnedTable(kind, table);
}

}  // namespace ixo_client::sync
