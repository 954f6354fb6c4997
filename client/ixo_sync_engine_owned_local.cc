// The owned kinds' local pass: after a clean pull, each kind's local items
// are scanned and reconciled with its table, and the local deletions and
// the local creations and changes chosen for this pass are committed in
// sealed batches; every answer is recorded in the table, written once at the
// end. A kind whose local data cannot be read writes nothing and is held.
#include <algorithm>

#include "ixo_sync_commit_order.h"
#include "ixo_sync_engine.h"
#include "ixo_sync_owners.h"
#include "ixo_sync_table_edits.h"

namespace ixo_client::sync {

namespace {

constexpr int kCommitBudget = 250;
constexpr size_t kCommitBatch = 25;
constexpr int32_t kDeleteGiveUpRounds = 3;
constexpr int32_t kRekeyOfferRounds = 2;

bool SameOwnerMaps(const OwnedOwnerMaps& a, const OwnedOwnerMaps& b) {
  return a.spaceGlobalByLocal == b.spaceGlobalByLocal &&
         a.spaceLocalByGlobal == b.spaceLocalByGlobal && a.liveSpaceGlobals == b.liveSpaceGlobals &&
         a.profileGlobalByLocal == b.profileGlobalByLocal &&
         a.profileLocalByGlobal == b.profileLocalByGlobal && a.profileBySpace == b.profileBySpace;
}

struct PendingCommit {
  std::string id;
  CommitItem item;
  std::optional<std::string> payload;  // absent for a deletion
};

void MakeTombstoneRow(OwnedTableRow& row, int64_t now) {
  row.pendingDelete = false;
  row.reconciled.reset();
  row.server.reset();
  row.deletedAtMs = now;
}

// Whether every row a pass changed only took the owner its local item has
// now, and is live: a landing leaves the owners of what it brought to the
// pass after it, and no later pass reads the owner of a live row, so such
// a pass leaves the next one as little to do as an unchanged table.
bool OnlyLiveOwnersChanged(const OwnedTableEdits& edits, OwnedTable& table) {
  bool only = true;
  auto live = [&](const std::string& key) -> OwnedTableRow* {
    auto row = table.rows.find(key);
    return row == table.rows.end() || row->second.deletedAtMs ? nullptr : &row->second;
  };
  edits.ForEachKeptPart(
      [&](const std::string& key, const std::optional<OwnedTableRow>& was) {
        if (!only) return;
        OwnedTableRow* now = live(key);
        if (!was || !now) {
          only = false;
          return;
        }
        SharedBytes owner = was->ownerUuid;
        std::swap(owner, now->ownerUuid);
        only = *now == *was;
        std::swap(owner, now->ownerUuid);
      },
      // Kept for its owner alone: nothing but the owner changed.
      [&](const std::string& key, const SharedBytes& /*owner*/) {
        if (only && !live(key)) only = false;
      });
  return only;
}

// `owner` as the block `last` holds when that is the same text: a table
// names a handful of owners, each in many rows.
const SharedBytes& SharedOwner(SharedBytes& last, const SharedString& owner) {
  if (last != owner) last = owner;
  return last;
}

}  // namespace

void IxoSyncEngine::KindsLocalPass(bool allow_repull) {
  if (IsStopping() || !pull_completed_ || !OwnedWorkConfigured()) return;
  PrepareKinds();
  // A copy: a conflict's pull rebuilds the round's maps under the pass.
  const OwnedOwnerMaps owners = BuildOwnerMaps();
  for (OwnedKindAdapter* kind : config_.kinds) RetryPendingLandings(*kind, owners);
  for (OwnedKindAdapter* kind : config_.kinds) {
    OwnedKindLocalPass(*kind, owners, allow_repull, /*only_ids=*/nullptr);
  }
}

void IxoSyncEngine::OwnedKindLocalPass(OwnedKindAdapter& kind, const OwnedOwnerMaps& owners,
                                       bool allow_repull, const std::set<std::string>* only_ids) {
  const std::string name = kind.Name();
  if (IsStopping() || !pull_completed_ || held_kinds_.count(name) || !OwnedWorkConfigured() ||
      !LoadSpaceTable().hasDrainedFullReplay) {
    return;
  }

  const int32_t failures_before = failures_;
  bool skip = false;
  bool unreadable = false;
  (void)LoadOwnedTable(kind, /*arm_replay=*/true,
                       /*force_unreadable=*/unreadable_table_kinds_.count(name) > 0, &skip,
                       &unreadable);
  if (skip || failures_ != failures_before) return;
  // Nothing the pass reads changed since it last found nothing to do.
  QuietLocalPass seen;
  seen.localRevision = kind.LocalRevision();
  seen.tableChanges = table_changes_[name];
  seen.owners = owners;
  seen.heldOwners = held_owners_[name];
  for (const auto& [uuid, space] : LoadSpaceTable().rows) {
    seen.spaces += uuid + (space.hidden ? "+h" : "") +
                   (space.purgedAtMs ? "+p" + std::to_string(*space.purgedAtMs) : "") + "\n";
  }
  if (auto quiet = quiet_local_passes_.find(name); quiet != quiet_local_passes_.end()) {
    const QuietLocalPass& last = quiet->second;
    if (!only_ids && recommit_ids_[name].empty() && seen.localRevision != 0 &&
        last.localRevision == seen.localRevision && last.tableChanges == seen.tableChanges &&
        last.heldOwners == seen.heldOwners && last.spaces == seen.spaces &&
        SameOwnerMaps(last.owners, seen.owners)) {
      // The scan is not repeated, but its two stamps are still taken: the
      // clock moves as far as the pass that found nothing moved it.
      HoldHlcWrites();
      (void)NextStamp();
      (void)NextStamp();
      ReleaseHlcWrites();
      return;
    }
    quiet_local_passes_.erase(quiet);
  }
  // The cached table itself, taken out and put back: the pass changes few
  // of its rows, and a copy and a comparison of every row cost more than
  // an idle pass.
  OwnedTable table = std::move(owned_tables_[name]);
  // Out of the cache, the table answers nothing of what waits in it.
  table_waits_.erase(name);
  const int32_t format_before = table.formatVersion;
  OwnedTableEdits edits(table);
  auto put_back = [&] {
    owned_tables_[name] = std::move(table);
    table_waits_.erase(name);
  };
  auto give_up = [&] {
    edits.Undo();
    put_back();
  };
  // Written when it changed, else handed back to the cache.
  auto finish = [&]() -> bool {
    if (edits.Changed() || !fresh_tables_.count(name)) {
      return WriteOwnedTable(kind, std::move(table));
    }
    put_back();
    return true;
  };

  OwnedKindCounters& counters = CountersOf(name);
  const int64_t hlc_before = hlc_max_;
  // The scan and the reconcile only read: the clock's file is written once
  // for both their stamps, before anything is stored or sent.
  HoldHlcWrites();
  const int64_t now = NextStamp();
  // The scan's view: the table itself unless the kind rewrites it first.
  const OwnedTable* view = &table;
  OwnedTable rewritten;
  if (kind.RewritesReconciled()) {
    rewritten = table;
    std::map<std::string, std::string> reconciled;
    for (const auto& [id, row] : table.rows) {
      if (row.reconciled && !row.pendingPartnerLineage) reconciled[id] = *row.reconciled;
    }
    for (auto& [id, bytes] : kind.RewriteReconciled(reconciled, now, owners)) {
      rewritten.rows[id].reconciled = std::move(bytes);
    }
    view = &rewritten;
  }

  ++counters.localScans;
  OwnedActionGroups scan = kind.ScanLocal(*view, owners, now, hlc_before, wall_clock_offset_ms_);
  // The scan holds every item's payload: it goes before the table is
  // written, whose text is the other large block of a pass.
  auto release_scan = [&scan] {
    scan.localPayloads = {};
    scan.owners = {};
  };
  rewritten = OwnedTable{};
  counters.ownerSkipped += scan.unresolvedOwnerCount + scan.ineligibleOwnerCount;
  // Both in key order: walked together rather than searched. The owner of
  // an item whose row now holds it is let go (a commit would only set it
  // again), so a large table's owners are not held twice; those of items
  // given an id stay for the held-owner check below.
  auto owned_row = table.rows.begin();
  // The block of the owner met last, for the rows named after it.
  SharedBytes last_owner;
  for (auto owned = scan.owners.begin(); owned != scan.owners.end();) {
    const auto& [id, owner] = *owned;
    while (owned_row != table.rows.end() && owned_row->first < id) ++owned_row;
    if (owned_row == table.rows.end()) break;
    if (owned_row->first != id || scan.assignedIds.count(id)) {
      ++owned;
      continue;
    }
    if (owned_row->second.ownerUuid != owner) {
      edits.KeepOwner(owned_row, id);
      owned_row->second.ownerUuid = SharedOwner(last_owner, owner);
    } else {
      last_owner = owned_row->second.ownerUuid;
    }
    owned = scan.owners.erase(owned);
  }

  OwnedRowSet reconciled_rows;
  const bool reconciled = kind.ReconcileLocal(table, owners, NextStamp(), reconciled_rows);
  ReleaseHlcWrites();
  if (!reconciled) {
    // What cannot be read is never taken for deleted: nothing is written.
    ++counters.failed;
    held_kinds_.insert(name);
    give_up();
    return;
  }
  for (const auto& [id, row] : reconciled_rows.rows) {
    edits.Keep(id);
    OwnedTableRow& slot = table.rows[id];
    // An owner let go above lives on in the row the reconcile replaces.
    if (slot.ownerUuid && slot.ownerUuid != row.ownerUuid && !scan.owners.count(id)) {
      scan.owners.emplace(id, slot.ownerUuid.Text());
    }
    slot = row;
  }

  // Deleted here before the server ever had it: nothing to tell the server.
  for (auto& [id, row] : table.rows) {
    if (row.pendingDelete && (row.entityId.empty() || row.version == 0)) {
      edits.Keep(id);
      MakeTombstoneRow(row, NowMs());
    }
  }

  if (kind.ReapsOrphans()) {
    const SpaceSyncTable spaces = LoadSpaceTable();
    std::vector<std::string> orphans;
    for (const auto& [id, row] : table.rows) {
      if (!row.deletedAtMs || row.reconciled || scan.localPayloads.count(id) ||
          row.entityId.empty() || row.version <= 0 || !row.ownerUuid) {
        continue;
      }
      auto owner = spaces.rows.find(*row.ownerUuid);
      if (owner == spaces.rows.end() || !(owner->second.hidden || owner->second.purgedAtMs)) {
        continue;
      }
      orphans.push_back(id);
    }
    // Asked only when a row may need it: the kind's ids are a large set.
    const std::set<std::string> known = orphans.empty() ? std::set<std::string>{} : kind.KnownIds();
    for (const std::string& id : orphans) {
      if (!known.count(id)) continue;
      // The server deleted the item while its Space was away; the local
      // copy outside the kind's snapshot goes too.
      OwnedLandingInput orphan;
      OwnedAction action;
      action.id = id;
      action.kind = kOwnedRemoveOrphan;
      orphan.actions.push_back(std::move(action));
      // Lent, not copied: the landing only reads it.
      orphan.table = std::move(table);
      orphan.owners = owners;
      const bool landed = kind.Land(orphan).landedKeys.count(id) > 0;
      table = std::move(orphan.table);
      if (landed) {
        edits.Keep(id);
        MakeTombstoneRow(table.rows[id], NowMs());
      }
    }
  }

  int budget = kCommitBudget;
  std::vector<std::string> delete_candidates;
  for (const auto& [id, row] : table.rows) {
    if (row.pendingDelete && !row.deletedAtMs && !reconciled_rows.protectedIds.count(id)) {
      delete_candidates.push_back(id);
    }
  }
  const std::vector<std::string> deletes =
      OrderPendingDeletes(kind, table, delete_candidates, &budget);

  std::set<std::string> rekey;
  std::set<std::string> recommit = recommit_ids_[name];
  for (const auto& [id, row] : table.rows) {
    if (row.deletedAtMs || row.pendingApply || row.pendingDelete) continue;
    if (row.entityId.empty() && row.reconciled &&
        row.rekeyRejectRounds.value_or(0) <= kRekeyOfferRounds && scan.localPayloads.count(id)) {
      rekey.insert(id);
      recommit.insert(id);
    }
    // Compared as blocks first: most rows hold one block for both.
    if (row.reconciled && row.server && row.reconciled != row.server && !row.pendingTombstone) {
      recommit.insert(id);
    }
  }
  const std::set<std::string>& held_owners = held_owners_[name];

  // The table's row of each scanned item, both walked in key order: a
  // search of the table per item costs more than the walk.
  std::vector<const OwnedTableRow*> table_rows;
  table_rows.reserve(scan.localPayloads.size());
  {
    auto at = table.rows.begin();
    for (const auto& [id, payload] : scan.localPayloads) {
      while (at != table.rows.end() && at->first < id) ++at;
      table_rows.push_back(at != table.rows.end() && at->first == id ? &at->second : nullptr);
    }
  }
  std::vector<std::string> upsert_candidates;
  size_t scanned = 0;
  for (const auto& [id, payload] : scan.localPayloads) {
    const OwnedTableRow* row = table_rows[scanned++];
    if (row && (row->pendingDelete || row->pendingTombstone)) {
      continue;
    }
    if (scan.assignedIds.count(id)) {
      auto owner = scan.owners.find(id);
      if (owner != scan.owners.end() && held_owners.count(owner->second)) continue;
    }
    if (!row || !row->reconciled || row->reconciled != payload || recommit.count(id)) {
      upsert_candidates.push_back(id);
    }
  }

  // Only the owners of what may be committed are read from here on: the
  // rest go before the larger blocks below are made.
  {
    std::map<SharedString, SharedString, std::less<>> owners_kept;
    for (const std::string& id : upsert_candidates) {
      if (auto owner = scan.owners.find(id); owner != scan.owners.end()) {
        owners_kept.emplace_hint(owners_kept.end(), id, std::move(owner->second));
      }
    }
    scan.owners = std::move(owners_kept);
  }
  std::vector<std::string> upserts;
  if (only_ids) {
    upserts = OrderPendingUpserts(kind, scan.localPayloads, upsert_candidates, &budget);
  } else {
    // A set of every item in sync, made only for a kind that reads it.
    if (kind.NotesInSync()) {
      std::set<std::string> in_sync;
      scanned = 0;
      for (const auto& [id, payload] : scan.localPayloads) {
        const OwnedTableRow* row = table_rows[scanned++];
        if (row && row->reconciled && row->server && row->reconciled == row->server &&
            row->reconciled == payload) {
          in_sync.insert(in_sync.end(), id);
        }
      }
      kind.NoteInSync(in_sync);
    }
    upserts = OrderPendingUpserts(kind, scan.localPayloads, upsert_candidates, &budget);
    counters.deferred += static_cast<int32_t>(delete_candidates.size() - deletes.size()) +
                         static_cast<int32_t>(upsert_candidates.size() - upserts.size());
  }

  // Entities this device could not read are never overwritten.
  const SpaceSyncTable spaces = LoadSpaceTable();
  auto tag_of = [&](const std::string& id) -> std::optional<std::string> {
    std::string tag = TagOf(kind, id);
    if (spaces.unreadableTagHashes.count(tag)) return std::nullopt;
    return tag;
  };
  std::vector<PendingCommit> list;
  for (const std::string& id : deletes) {
    if (only_ids && !only_ids->count(id)) continue;
    const OwnedTableRow& row = table.rows[id];
    if (row.entityId.empty() || row.version <= 0) continue;
    const std::optional<std::string> tag = tag_of(id);
    if (!tag) continue;
    CommitItem item;
    item.serverId = row.entityId;
    item.clientTagHash = *tag;
    item.name = kind.EntityTag();
    item.deleted = true;
    item.version = row.version;
    list.push_back({id, std::move(item), std::nullopt});
  }
  for (const std::string& id : upserts) {
    if (only_ids && !only_ids->count(id)) continue;
    auto payload = scan.localPayloads.find(id);
    if (payload == scan.localPayloads.end()) continue;
    const std::optional<std::string> tag = tag_of(id);
    if (!tag) continue;
    auto row = table.rows.find(id);
    CommitItem item;
    if (row != table.rows.end() && !row->second.entityId.empty()) {
      item.serverId = row->second.entityId;
    }
    item.clientTagHash = *tag;
    item.name = kind.EntityTag();
    item.version = row != table.rows.end() ? row->second.version : 0;
    list.push_back({id, std::move(item), payload->second});
  }
  if (list.empty()) {
    // Quiet: nothing to send, nothing waiting, nothing the pass itself
    // changed or counted; the same inputs would make the same pass.
    const bool quiet = !only_ids && seen.localRevision != 0 && !kind.RewritesReconciled() &&
                       (!edits.Changed() || (table.formatVersion == format_before &&
                                             OnlyLiveOwnersChanged(edits, table))) &&
                       failures_ == failures_before && !round_error_ &&
                       upsert_candidates.empty() && delete_candidates.empty() &&
                       recommit.empty() && scan.assignedIds.empty() &&
                       reconciled_rows.rows.empty() &&
                       scan.unresolvedOwnerCount == 0 && scan.ineligibleOwnerCount == 0;
    release_scan();
    if (finish() && quiet && kind.LocalRevision() == seen.localRevision) {
      seen.tableChanges = table_changes_[name];
      quiet_local_passes_[name] = std::move(seen);
    }
    return;
  }

  std::vector<uint8_t> key;
  const bool key_ok = config_.keySource && config_.keySource->Load(key) && key.size() == 32;
  std::set<std::string> repull;
  std::set<std::string> committed_ids;
  std::set<std::string> deleted_ids;
  std::map<std::string, std::string> bound;
  for (size_t start = 0; start < list.size(); start += kCommitBatch) {
    if (!key_ok || !config_.transport) {
      round_error_ = true;
      break;
    }
    const size_t end = std::min(start + kCommitBatch, list.size());
    std::vector<CommitItem> batch;
    bool sealed = true;
    for (size_t i = start; i < end; ++i) {
      CommitItem item = list[i].item;
      if (list[i].payload) {
        EntityPayload payload;
        std::optional<std::string> bytes;
        if (DecodeEntityPayload(*list[i].payload, payload)) bytes = SealEntityPayload(payload, key);
        if (!bytes) {
          sealed = false;
          break;
        }
        item.sealedPayload = std::move(*bytes);
      }
      batch.push_back(std::move(item));
    }
    if (!sealed) {
      round_error_ = true;
      break;
    }
    if (IsStopping() || !pull_completed_ || !kind.CanCommit()) break;

    std::vector<CommitOutcome> outcomes;
    const SyncExchangeResult result =
        config_.transport->SyncCommit(batch, mirror_.storeBirthday, outcomes);
    if (result.code == SyncTransportResult::kNotMyBirthday) {
      give_up();
      OnNotMyBirthday();
      return;
    }
    if (result.code != SyncTransportResult::kOk) {
      round_error_ = true;
      if (result.code == SyncTransportResult::kTransport) offline_ = true;
      break;
    }
    UpdateWallClockOffset();
    if (IsStopping()) {
      give_up();
      return;
    }

    for (size_t i = 0; i < outcomes.size() && start + i < end; ++i) {
      const CommitOutcome& outcome = outcomes[i];
      const PendingCommit& entry = list[start + i];
      edits.Keep(entry.id);
      auto existing = table.rows.find(entry.id);
      const bool existed = existing != table.rows.end();
      OwnedTableRow row = existed ? existing->second : OwnedTableRow{};
      switch (outcome.kind) {
        case CommitOutcomeKind::kCommitted:
          if (!outcome.id.empty()) row.entityId = outcome.id;
          row.version = outcome.version;
          SetStoreBirthday(outcome.storeBirthday);
          if (entry.item.deleted) {
            MakeTombstoneRow(row, NowMs());
            row.deleteRejectRounds = 0;
            ++counters.deletions;
            deleted_ids.insert(entry.id);
          } else {
            committed_ids.insert(entry.id);
            row.reconciled = entry.payload;
            row.server = row.reconciled;
            // An unchanged owner keeps the block it shares with other rows.
            if (auto owner = scan.owners.find(entry.id);
                owner != scan.owners.end() && row.ownerUuid != owner->second) {
              row.ownerUuid = SharedOwner(last_owner, owner->second);
            }
            if (row.deletedAtMs) {
              row.deletedAtMs.reset();
              ++counters.revived;
            }
            row.deleteRejectRounds = 0;
            row.rekeyRejectRounds.reset();
            ++counters.upsertsCommitted;
            if (auto assigned = scan.assignedIds.find(entry.id);
                assigned != scan.assignedIds.end()) {
              bound[entry.id] = assigned->second;
            }
          }
          table.rows[entry.id] = std::move(row);
          break;
        case CommitOutcomeKind::kConflict:
          if (existed && (!row.entityId.empty() || !outcome.id.empty())) {
            if (!outcome.id.empty()) {
              row.entityId = outcome.id;
              row.rekeyRejectRounds.reset();
            }
            // A conflict names the server's version apart; without it an
            // item whose entity the marker has passed would conflict forever.
            row.version = std::max({row.version, outcome.version,
                                    outcome.conflictVersion.value_or(0)});
            table.rows[entry.id] = std::move(row);
          }
          repull.insert(entry.id);
          break;
        case CommitOutcomeKind::kInvalid:
          round_error_ = true;
          if (!existed) break;
          if (entry.item.deleted) {
            if (++row.deleteRejectRounds >= kDeleteGiveUpRounds) MakeTombstoneRow(row, NowMs());
          } else {
            // Offered again as a creation while it is refused no more than twice.
            row.entityId.clear();
            row.version = 0;
            row.server.reset();
            if (rekey.count(entry.id)) row.rekeyRejectRounds = row.rekeyRejectRounds.value_or(0) + 1;
          }
          table.rows[entry.id] = std::move(row);
          break;
        case CommitOutcomeKind::kOther:
          round_error_ = true;
          break;
      }
    }
  }

  if (!bound.empty()) {
    const std::set<std::string> stored = kind.BindAssignedIds(bound);
    for (const auto& [id, local] : bound) {
      if (stored.count(id)) continue;
      // The new id lives only in the table: land it on the item later.
      edits.Keep(id);
      OwnedTableRow& row = table.rows[id];
      row.pendingApply = row.reconciled;
      row.parkedForScope = false;
      if (!row.ownerUuid) {
        if (auto owner = scan.owners.find(id); owner != scan.owners.end()) {
          row.ownerUuid = SharedOwner(last_owner, owner->second);
        }
      }
    }
  }
  if (!committed_ids.empty()) kind.ClearPendingEdits(committed_ids);
  release_scan();
  list.clear();
  if (finish() && !deleted_ids.empty()) {
    kind.HardDelete(deleted_ids);
  }

  if (repull.empty()) return;
  if (!allow_repull) {
    round_error_ = true;
    return;
  }
  if (Pull(/*full=*/false)) OwnedKindLocalPass(kind, owners, /*allow_repull=*/false, &repull);
}

}  // namespace ixo_client::sync
