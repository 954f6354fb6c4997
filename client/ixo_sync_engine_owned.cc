// The owned kinds' tables for one round: the cache filled by loading and
// writing them, the re-download armed when a table that had server rows is
// lost, the preparation of each kind (hold mode, client-tag index), the
// routing of pulled entities to their kind, and the maintenance round's
// upkeep of the tables.
#include <algorithm>

#include "ixo_sync_engine.h"
#include "ixo_sync_owners.h"
#include "ixo_sync_table_edits.h"

namespace ixo_client::sync {

namespace {

bool& HadRecordsFlag(SpaceSyncTable& table, int32_t index) {
  if (index == 0) return table.bookmarksHadRecords;
  if (index == 1) return table.pinsHadRecords;
  return table.urlRulesHadRecords;
}

bool& ReplayedFlag(SpaceSyncTable& table, int32_t index) {
  if (index == 0) return table.bookmarksReplayedForEmptyTable;
  if (index == 1) return table.pinsReplayedForEmptyTable;
  return table.urlRulesReplayedForEmptyTable;
}

// Smaller tables are written with every page: their write costs little.
constexpr size_t kDeferredTableRows = 2000;

bool HasServerRow(const OwnedTable& table) {
  for (const auto& [key, row] : table.rows) {
    if (!row.entityId.empty()) return true;
  }
  return false;
}

}  // namespace

bool IxoSyncEngine::OwnedWorkConfigured() const {
  return space_gate_open_ && config_.spaceStore && config_.spaceAccess && !config_.kinds.empty();
}

void IxoSyncEngine::KeepUnchangedOwnedTables() {
  // A table whose file nobody replaced since this engine read or wrote it
  // is not read again: at ten thousand rows the parse costs more than the
  // rest of a one-change round.
  std::map<std::string, OwnedTable> kept;
  std::set<std::string> fresh;
  for (OwnedKindAdapter* kind : config_.kinds) {
    const std::string name = kind->Name();
    auto cached = owned_tables_.find(name);
    auto generation = table_generations_.find(name);
    if (cached == owned_tables_.end() || !fresh_tables_.count(name) ||
        generation == table_generations_.end() ||
        generation->second != kind->TableFile().generation() ||
        !kind->TableFile().UnchangedSinceLastUse()) {
      continue;
    }
    kept.emplace(name, std::move(cached->second));
    fresh.insert(name);
  }
  owned_tables_ = std::move(kept);
  fresh_tables_ = std::move(fresh);
}

const IxoSyncEngine::OwnedTableWaits& IxoSyncEngine::WaitsOf(const std::string& name,
                                                             const OwnedTable& table) {
  // Passes change the cached table in place only to write it or to take
  // the change back, so its count of changes tells a table read before.
  OwnedTableWaits& waits = table_waits_[name];
  const uint64_t changes = table_changes_[name];
  if (waits.known && waits.tableChanges == changes) return waits;
  waits = WaitsIn(table);
  waits.known = true;
  waits.tableChanges = changes;
  return waits;
}

std::optional<IxoSyncEngine::OwnedTableWaits> IxoSyncEngine::CurrentWaits(
    const std::string& name) {
  // Counts kept for a table the cache since dropped say nothing of the next.
  auto waits = table_waits_.find(name);
  if (!owned_tables_.count(name) || waits == table_waits_.end() || !waits->second.known ||
      waits->second.tableChanges != table_changes_[name]) {
    return std::nullopt;
  }
  return waits->second;
}

void IxoSyncEngine::OwnedTableWaits::Count(const OwnedTableRow& row, int sign) {
  parkedRows += sign * row.pendingApply.has_value();
  unplannedRows += sign * (row.pendingApply || row.pendingTombstone);
  pendingRows += sign * ((row.pendingApply && !row.parkedForScope) || row.pendingTombstone ||
                         row.pendingPartnerLineage.has_value());
  inFlightRows += sign * row.pendingDelete;
  parked = parkedRows > 0;
  unplanned = unplannedRows > 0;
  pending = pendingRows > 0;
  inFlight = inFlightRows > 0;
}

IxoSyncEngine::OwnedTableWaits IxoSyncEngine::WaitsIn(const OwnedTable& table) {
  OwnedTableWaits waits;
  for (const auto& [key, row] : table.rows) waits.Count(row, 1);
  return waits;
}

OwnedTable IxoSyncEngine::CachedOwnedTable(const std::string& name) const {
  auto it = owned_tables_.find(name);
  return it == owned_tables_.end() ? OwnedTable{} : it->second;
}

const OwnedTable& IxoSyncEngine::LoadOwnedTable(OwnedKindAdapter& kind, bool arm_replay,
                                                bool force_unreadable, bool* skip,
                                                bool* unreadable) {
  *skip = false;
  SpaceSyncTable ledger = LoadSpaceTable();
  const int32_t index = kind.KindIndex();
  const bool had_records = HadRecordsFlag(ledger, index);
  const std::string name = kind.Name();
  bool lost = false;
  // The cache itself, not a copy: callers copy only what they change.
  OwnedTable& table = owned_tables_[name];
  if (fresh_tables_.count(name)) {
    // Loaded or written earlier: the file holds just this, and it answers
    // "lost" the way the file would.
    lost = had_records && table.rows.empty();
  } else {
    table = kind.TableFile().Load(had_records, &lost);
    ++table_changes_[name];
    table_generations_[name] = kind.TableFile().generation();
    fresh_tables_.insert(name);
  }
  *unreadable = force_unreadable || lost;

  if (!*unreadable) {
    // The re-download refilled the table: a later loss may arm another.
    if (HasServerRow(table) && ReplayedFlag(ledger, index)) {
      (void)MutateSpaceTable([index](SpaceSyncTable& t) { ReplayedFlag(t, index) = false; });
    }
    return table;
  }
  if (!arm_replay) return table;
  if (ReplayedFlag(ledger, index)) {
    *skip = true;
    return table;
  }
  // The table is gone but the server still has the kind's items: fetch
  // everything again rather than take the empty table for deletions.
  if (!SetProgressToken(std::nullopt)) {
    outcome_ = RoundOutcome::kCursorSaveFailed;
    return table;
  }
  if (!MutateSpaceTable([index](SpaceSyncTable& t) {
        ReplayedFlag(t, index) = true;
        t.drainInProgress = true;
      })) {
    outcome_ = RoundOutcome::kCursorSaveFailed;
    return table;
  }
  *skip = true;
  return table;
}

bool IxoSyncEngine::WriteOwnedTable(OwnedKindAdapter& kind, OwnedTable table) {
  if (IsStopping()) return true;
  const std::string name = kind.Name();
  OwnedTable& cached = owned_tables_[name];
  cached = std::move(table);
  ++table_changes_[name];
  if (defer_table_writes_ && cached.rows.size() >= kDeferredTableRows) {
    // The cache is what the file will hold once the pull writes it.
    fresh_tables_.insert(name);
    unwritten_tables_.insert(name);
    return true;
  }
  return SaveOwnedTable(kind);
}

bool IxoSyncEngine::FlushOwnedTables() {
  bool ok = true;
  for (OwnedKindAdapter* kind : config_.kinds) {
    // Each save takes its name off; a stopping worker's stay for the pull's
    // end, which forgets them.
    if (unwritten_tables_.count(kind->Name())) ok &= SaveOwnedTable(*kind);
  }
  return ok;
}

bool IxoSyncEngine::CommitKindLocalWrites(OwnedKindAdapter& kind) {
  if (kind.CommitLocalWrites()) return true;
  // The cached table records landings the local data no longer holds: the
  // file's, which never saw them, is read again and they land again.
  const std::string name = kind.Name();
  fresh_tables_.erase(name);
  unwritten_tables_.erase(name);
  AddFailure();
  return false;
}

bool IxoSyncEngine::CommitLocalWrites() {
  bool ok = true;
  for (OwnedKindAdapter* kind : config_.kinds) ok &= CommitKindLocalWrites(*kind);
  return ok;
}

void IxoSyncEngine::HoldLocalWrites(bool hold) {
  for (OwnedKindAdapter* kind : config_.kinds) kind->HoldLocalWrites(hold);
}

bool IxoSyncEngine::SaveOwnedTable(OwnedKindAdapter& kind) {
  if (IsStopping()) return true;
  const std::string name = kind.Name();
  // The table never records a landing the local file may still lose.
  if (!CommitKindLocalWrites(kind)) return false;
  unwritten_tables_.erase(name);
  const OwnedTable& table = owned_tables_[name];
  const bool saved = kind.TableFile().Save(table);
  table_generations_[name] = kind.TableFile().generation();
  const bool server_row = saved && HasServerRow(table);
  if (!saved) {
    fresh_tables_.erase(name);
    AddFailure();
    return false;
  }
  fresh_tables_.insert(name);
  if (server_row) {
    const int32_t index = kind.KindIndex();
    (void)MutateSpaceTable([index](SpaceSyncTable& t) { HadRecordsFlag(t, index) = true; });
  }
  return true;
}

bool IxoSyncEngine::WriteOwnedTableIfChanged(OwnedKindAdapter& kind, OwnedTable table) {
  const std::string name = kind.Name();
  auto cached = owned_tables_.find(name);
  if (fresh_tables_.count(name) && cached != owned_tables_.end() &&
      cached->second.formatVersion == table.formatVersion && cached->second.rows == table.rows) {
    return true;
  }
  return WriteOwnedTable(kind, std::move(table));
}

std::string IxoSyncEngine::TagOf(const OwnedKindAdapter& kind, const std::string& key) {
  // Hashed each time rather than remembered: a memo of every item's tag
  // held tens of megabytes for the engine's life at a large table, and only
  // a round whose pages need the tag index hashes every item.
  return ClientTagHash(kind.EntityKey(key));
}

void IxoSyncEngine::PrepareKinds() {
  if (!config_.spaceStore) return;
  for (OwnedKindAdapter* kind : config_.kinds) {
    const std::string name = kind->Name();
    if (!prepared_kinds_.insert(name).second) continue;
    bool skip = false;
    bool unreadable = false;
    (void)LoadOwnedTable(*kind, /*arm_replay=*/false, /*force_unreadable=*/false, &skip,
                         &unreadable);
    if (unreadable) unreadable_table_kinds_.insert(name);
    if (!kind->RefreshLocal()) {
      held_kinds_.insert(name);
      ++CountersOf(name).failed;
    }
  }
}

std::unordered_map<std::string, std::string>& IxoSyncEngine::ClientTagIndex(
    OwnedKindAdapter& kind) {
  const std::string name = kind.Name();
  auto built = client_tag_index_.find(name);
  if (built != client_tag_index_.end()) return built->second;
  std::unordered_map<std::string, std::string>& index = client_tag_index_[name];
  std::set<std::string> known;
  if (!held_kinds_.count(name)) known = kind.KnownIds();
  static const OwnedTable kNoTable;
  auto cached = owned_tables_.find(name);
  const OwnedTable& table = cached != owned_tables_.end() ? cached->second : kNoTable;
  index.reserve(std::max(known.size(), table.rows.size()));
  auto add = [&](const std::string& id) {
    if (!id.empty()) index[TagOf(kind, id)] = id;
  };
  // Both in order: an id known here and in the table (most of them) is
  // hashed and indexed once.
  auto local = known.begin();
  auto row = table.rows.begin();
  while (local != known.end() || row != table.rows.end()) {
    if (row == table.rows.end() || (local != known.end() && *local < row->first)) {
      add(*local++);
    } else if (local == known.end() || row->first < *local) {
      add((row++)->first);
    } else {
      add(*local++);
      ++row;
    }
  }
  if (auto routed = unindexed_tags_.find(name); routed != unindexed_tags_.end()) {
    for (std::string& id : routed->second) index[TagOf(kind, id)] = std::move(id);
    unindexed_tags_.erase(routed);
  }
  return index;
}

bool IxoSyncEngine::RouteOwnedEntity(const SyncServerEntity& entity,
                                     const std::vector<uint8_t>& key,
                                     std::map<std::string, OwnedPullBatch>& batches) {
  if (config_.kinds.empty()) return false;
  OwnedKindAdapter* taker = nullptr;
  EntityPayload payload;
  bool opened = false;
  // The key the payload names, asked of the kind that took it by its tag.
  std::optional<std::string> own_key;
  // An entity whose payload opens and names an item of a kind under that
  // item's own tag goes to the kind without its tag index: the index hashes
  // every item of the kind, more work than a page of a few changes.
  if (!entity.deleted && OpenPayload(entity.sealedPayload, key, payload)) {
    opened = true;
    for (OwnedKindAdapter* kind : config_.kinds) {
      if (std::optional<std::string> table_key = kind->TableKeyOf(payload)) {
        if (TagOf(*kind, *table_key) == entity.clientTagHash) {
          taker = kind;
          own_key = std::move(table_key);
        }
        break;
      }
    }
  }
  // The payload's own item matched the tag: it is not hashed again below.
  const OwnedKindAdapter* tag_checked = taker;
  for (OwnedKindAdapter* kind : config_.kinds) {
    if (taker) break;
    if (ClientTagIndex(*kind).count(entity.clientTagHash)) {
      taker = kind;
      break;
    }
  }
  if (!taker) {
    if (entity.deleted || (!opened && !OpenPayload(entity.sealedPayload, key, payload))) {
      return false;
    }
    opened = true;
    for (OwnedKindAdapter* kind : config_.kinds) {
      if (kind->TableKeyOf(payload)) {
        taker = kind;
        break;
      }
    }
    if (!taker) return false;
  }
  const std::string name = taker->Name();
  // The kind's table or data changes with what arrived.
  quiet_local_passes_.erase(name);
  OwnedPullBatch& batch = batches[name];
  if (entity.deleted) {
    std::unordered_map<std::string, std::string>& index = ClientTagIndex(*taker);
    auto known = index.find(entity.clientTagHash);
    if (known != index.end()) {
      batch.tombstones.push_back({known->second, entity.id, entity.version});
    }
    return true;
  }
  if (!opened && !OpenPayload(entity.sealedPayload, key, payload)) {
    batch.unreadableTags.push_back(entity.clientTagHash);
    ++batch.unreadableCount;
    return true;
  }
  std::optional<std::string> table_key =
      taker == tag_checked ? std::move(own_key) : taker->TableKeyOf(payload);
  if (!table_key) return true;
  // A payload that names another item than its tag stands for is not
  // trusted: it would overwrite that other item.
  if (taker != tag_checked && TagOf(*taker, *table_key) != entity.clientTagHash) {
    batch.unreadableTags.push_back(entity.clientTagHash);
    ++batch.unreadableCount;
    return true;
  }
  const int64_t stamp = payload.payloadCase == kPayloadSpace ? -1 : LargestFieldStamp(payload);
  std::string bytes = EncodeEntityPayload(payload);
  std::shared_ptr<BookmarkEntity> bookmark;
  if (payload.payloadCase == kPayloadBookmark && payload.unrecognised.empty()) {
    bookmark = std::make_shared<BookmarkEntity>(std::move(payload.bookmark));
  }
  if (auto built = client_tag_index_.find(name); built != client_tag_index_.end()) {
    built->second[entity.clientTagHash] = *table_key;
  } else {
    // No index means the kind took the entity by its payload's own tag.
    unindexed_tags_[name].push_back(*table_key);
  }
  batch.arrivals.push_back({std::move(*table_key), std::move(bytes), entity.id, entity.version,
                            stamp, std::move(bookmark)});
  return true;
}

void IxoSyncEngine::PurgeTombstoneRows() {
  if (!OwnedWorkConfigured()) return;
  PrepareKinds();
  const int64_t now = NowMs();
  for (OwnedKindAdapter* kind : config_.kinds) {
    if (IsStopping()) return;
    OwnedTable table = CachedOwnedTable(kind->Name());
    if (ExpireTombstoneRows(table.rows, now)) (void)WriteOwnedTable(*kind, std::move(table));
  }
}

void IxoSyncEngine::ReassignPurgedOwners() {
  if (!OwnedWorkConfigured()) return;
  PrepareKinds();
  const SpaceSyncTable ledger = LoadSpaceTable();
  const OwnedOwnerMaps owners = BuildOwnerMaps();
  for (OwnedKindAdapter* kind : config_.kinds) {
    if (IsStopping()) return;
    const std::string name = kind->Name();
    if (held_kinds_.count(name)) continue;
    OwnedTable table = CachedOwnedTable(name);
    std::set<std::string> ids;
    for (const auto& [key, row] : table.rows) {
      if (!row.ownerUuid) continue;
      auto owner = ledger.rows.find(*row.ownerUuid);
      if (owner != ledger.rows.end() && owner->second.purgedAtMs) ids.insert(key);
    }
    if (ids.empty()) continue;
    OwnedOwnerReassignment result;
    if (!kind->ReassignOwners(ids, owners, result)) continue;
    bool changed = false;
    for (const std::string& id : ids) {
      auto row = table.rows.find(id);
      // A payload still waiting to land decides its own owner.
      if (row == table.rows.end() || row->second.pendingApply) continue;
      if (result.kept.count(id)) {
        auto owner = result.newOwner.find(id);
        if (owner != result.newOwner.end() && row->second.ownerUuid != owner->second) {
          row->second.ownerUuid = owner->second;
          changed = true;
        }
      } else {
        table.rows.erase(row);
        changed = true;
      }
    }
    if (changed) (void)WriteOwnedTable(*kind, std::move(table));
  }
}

}  // namespace ixo_client::sync
