// The outbound half of Space sync: the Space commit pass, which commits new
// and changed local Spaces and local deletions and records the server's
// answers; the refresh of pending projections after local Space edits; the
// Space passes of one pull page; and the save of the Space sync table.
#include <algorithm>

#include "ixo_sync_engine.h"
#include "ixo_sync_owners.h"
#include "ixo_sync_space_ops.h"

namespace ixo_client::sync {

namespace {

constexpr size_t kSpaceCommitBatch = 25;
constexpr char kSpaceItemName[] = "ixo-space";

// What a finished or abandoned deletion leaves of a row.
void FinishDeletion(SpaceSyncRow& row, int64_t now, bool hide) {
  row.pendingDelete = false;
  row.reconciled.reset();
  row.server.reset();
  row.serverPayloadUnrecognised.reset();
  row.pendingProjection.reset();
  row.deletedAtMs = now;
  if (hide) row.hidden = true;
}

struct SpaceCommitCandidate {
  std::string uuid;
  CommitItem item;
  std::optional<SpaceEntity> entity;  // none for a deletion
  std::string payloadUnrecognised;    // the server payload's unknown fields
};

}  // namespace

bool IxoSyncEngine::SaveSpaceTable(const SpaceSyncTable& table) {
  if (IsStopping() || !config_.spaceStore) return true;
  if (config_.spaceStore->WriteSpaceSyncTable(table)) return true;
  AddFailure();
  return false;
}

void IxoSyncEngine::SpacePagePasses(SpacePullBatch& batch,
                                    std::map<std::string, OwnedPullBatch>& owned) {
  SpaceSyncTable table = LoadSpaceTable();
  // Pages of bookmarks alone leave the ledger as it was: not rewritten.
  const SpaceSyncTable before = table;
  space_counters_.received += static_cast<int32_t>(batch.spaces.size() + batch.tombstones.size());
  SpaceReconcilePass(batch, table);
  SpaceTombstonePass(batch, table);
  if (IsStopping()) return;
  if (!(table == before)) (void)SaveSpaceTable(table);
  // The page may have created or bound Spaces.
  owner_maps_.reset();
  const OwnedOwnerMaps& maps = BuildOwnerMaps();
  for (OwnedKindAdapter* kind : config_.kinds) RetryPendingLandings(*kind, maps);
  OwnedPullBatch nothing;
  for (OwnedKindAdapter* kind : config_.kinds) {
    const auto batch_of = owned.find(kind->Name());
    OwnedKindPass(*kind, batch_of == owned.end() ? nothing : batch_of->second, maps);
  }
}

void IxoSyncEngine::RefreshSpaceProjections() {
  IxoSyncSpaceAccess* access = config_.spaceAccess;
  if (IsStopping() || !space_gate_open_ || !config_.spaceStore || !access) return;
  SpaceSyncTable table = LoadSpaceTable();
  if (std::none_of(table.rows.begin(), table.rows.end(),
                   [](const auto& entry) { return entry.second.reconciled.has_value(); })) {
    return;
  }
  const std::optional<std::vector<LocalSpace>> listed = access->SyncableSpaces();
  if (!listed) return;
  bool changed = false;
  for (const auto& [uuid, local] : SnapshotLocal(*listed, table, /*mint_ids=*/false)) {
    SpaceSyncRow& row = table.rows[uuid];
    const std::optional<SpaceEntity> reconciled = DecodeRowSpaceEntity(row.reconciled);
    if (!reconciled) continue;
    std::optional<std::string> projection;
    if (!MergeSpaceEntity(local, *reconciled).Equals(*reconciled)) {
      projection = SpaceEntityEncode(local);
    }
    if (row.pendingProjection != projection) {
      row.pendingProjection = std::move(projection);
      changed = true;
    }
  }
  if (changed) (void)SaveSpaceTable(table);
}

void IxoSyncEngine::SpaceCommitPass(bool allow_repull,
                                    const std::optional<std::set<std::string>>& only_ids) {
  IxoSyncSpaceAccess* access = config_.spaceAccess;
  if (IsStopping() || !pull_completed_ || !space_gate_open_ || !config_.spaceStore || !access) {
    return;
  }
  SpaceSyncTable table = LoadSpaceTable();
  // Nothing goes out before every Space the server has was seen once.
  if (!table.hasDrainedFullReplay) return;
  const std::optional<std::vector<LocalSpace>> listed = access->SyncableSpaces();
  if (!listed) {
    if (access->ReadFailureIsTransient()) {
      round_error_ = true;
    } else {
      local_read_failed_ = true;
      AddFailure();
    }
    return;
  }
  const std::map<std::string, SpaceEntity> snapshot =
      SnapshotLocal(*listed, table, /*mint_ids=*/true);

  std::set<std::string> keys;
  for (const auto& [uuid, entity] : snapshot) keys.insert(uuid);
  for (const auto& [uuid, row] : table.rows) {
    if (row.pendingDelete) keys.insert(uuid);
  }
  std::vector<SpaceCommitCandidate> candidates;
  for (const std::string& uuid : keys) {
    if (only_ids && !only_ids->count(uuid)) continue;
    const std::string hash = ClientTagHash(SpaceEntityKey(uuid));
    // Held by the server in a form this device cannot read: never overwritten.
    if (table.unreadableTagHashes.count(hash)) continue;
    const auto row = table.rows.find(uuid);
    if (row != table.rows.end() && row->second.pendingDelete) {
      if (row->second.entityId && row->second.version > 0) {
        CommitItem item{row->second.entityId, hash, kSpaceItemName, std::nullopt, true,
                        row->second.version};
        candidates.push_back({uuid, std::move(item), std::nullopt});
      }
      continue;
    }
    const auto local = snapshot.find(uuid);
    if (local == snapshot.end()) continue;
    if (row == table.rows.end()) {
      candidates.push_back({uuid, {std::nullopt, hash, kSpaceItemName, std::nullopt, false, 0},
                            local->second});
      continue;
    }
    SpaceEntity entity = local->second;
    if (const std::optional<SpaceEntity> server = DecodeRowSpaceEntity(row->second.server)) {
      // Only fields edited here after the server's change count as changes.
      entity = MergeSpaceEntity(local->second, *server);
      if (entity.Equals(*server)) continue;
    }
    candidates.push_back({uuid,
                          {row->second.entityId, hash, kSpaceItemName, std::nullopt, false,
                           row->second.version},
                          std::move(entity),
                          row->second.serverPayloadUnrecognised.value_or("")});
  }

  const int64_t now = NowMs();
  // Deletions the server never saw end here.
  for (auto& [uuid, row] : table.rows) {
    if (row.pendingDelete && (!row.entityId || row.version < 1)) FinishDeletion(row, now, false);
  }
  if (candidates.empty()) {
    (void)SaveSpaceTable(table);
    return;
  }

  std::set<std::string> deleted;
  std::set<std::string> conflicting;
  std::vector<uint8_t> key;
  const bool have_key = config_.keySource && config_.keySource->Load(key);
  for (size_t start = 0; have_key && start < candidates.size(); start += kSpaceCommitBatch) {
    const size_t end = std::min(candidates.size(), start + kSpaceCommitBatch);
    std::vector<CommitItem> items;
    bool sealed_all = true;
    for (size_t i = start; i < end; ++i) {
      CommitItem item = candidates[i].item;
      if (candidates[i].entity) {
        EntityPayload payload;
        payload.payloadCase = kPayloadSpace;
        payload.space = *candidates[i].entity;
        payload.unrecognised = candidates[i].payloadUnrecognised;
        std::optional<std::string> sealed = SealEntityPayload(payload, key);
        if (!sealed) {
          sealed_all = false;
          break;
        }
        item.sealedPayload = std::move(sealed);
      }
      items.push_back(std::move(item));
    }
    if (!sealed_all) {
      round_error_ = true;
      break;
    }
    if (IsStopping() || !pull_completed_) return;
    std::vector<CommitOutcome> outcomes;
    const SyncExchangeResult result =
        config_.transport->SyncCommit(items, mirror_.storeBirthday, outcomes);
    if (result.code == SyncTransportResult::kNotMyBirthday) {
      OnNotMyBirthday();
      return;
    }
    if (result.code != SyncTransportResult::kOk || outcomes.size() != items.size()) {
      round_error_ = true;
      offline_ = offline_ || result.code == SyncTransportResult::kTransport;
      break;
    }
    UpdateWallClockOffset();
    if (IsStopping()) return;
    // A refused item ends nothing: the later exchanges of the round go on.
    for (size_t i = start; i < end; ++i) {
      const SpaceCommitCandidate& candidate = candidates[i];
      const CommitOutcome& outcome = outcomes[i - start];
      SpaceSyncRow& row = table.rows[candidate.uuid];
      switch (outcome.kind) {
        case CommitOutcomeKind::kCommitted:
          if (!outcome.id.empty()) row.entityId = outcome.id;
          row.version = outcome.version;
          SetStoreBirthday(outcome.storeBirthday);
          if (!candidate.entity) {
            FinishDeletion(row, now, true);
            row.deleteRejectRounds = 0;
            ++space_counters_.deletesCommitted;
            deleted.insert(candidate.uuid);
          } else {
            row.reconciled = SpaceEntityEncode(*candidate.entity);
            row.server = row.reconciled;
            row.pendingProjection.reset();
            row.deleteRejectRounds = 0;
            ++space_counters_.committed;
          }
          break;
        case CommitOutcomeKind::kConflict:
          conflicting.insert(candidate.uuid);
          ++space_counters_.commitConflicts;
          break;
        case CommitOutcomeKind::kInvalid:
          round_error_ = true;
          if (candidate.entity) {
            // The next commit creates the entity anew.
            row.entityId.reset();
            row.version = 0;
            row.server.reset();
          } else if (++row.deleteRejectRounds >= 3) {
            FinishDeletion(row, now, true);
          }
          break;
        case CommitOutcomeKind::kOther:
          round_error_ = true;
          break;
      }
    }
  }

  for (const std::string& uuid : deleted) {
    if (const std::optional<std::string> local = access->LocalIdForGlobalUuid(uuid)) {
      access->UnbindGlobalUuid(*local);
    }
  }
  (void)SaveSpaceTable(table);
  if (conflicting.empty()) return;
  if (!allow_repull) {
    round_error_ = true;
  } else if (Pull(/*full=*/false)) {
    SpaceCommitPass(/*allow_repull=*/false, conflicting);
  }
}

}  // namespace ixo_client::sync
