// The owned-kind pull pass: one page's arrivals and server deletions of one
// kind become a plan and a landing through the kind, and the kind's table
// records what the server now knows and what still waits. A kind whose
// local data could not be read this round only records what arrived.
#include <algorithm>
#include <limits>
#include <string_view>
#include <unordered_map>

#include "ixo_sync_engine.h"
#include "ixo_sync_owners.h"
#include "ixo_sync_table_edits.h"

namespace ixo_client::sync {

namespace {

void TakeServerId(OwnedTableRow& row, const std::string& server_id) {
  if (server_id.empty()) return;
  row.entityId = server_id;
  row.rekeyRejectRounds.reset();
}

void MakeTombstoneRow(OwnedTableRow& row, int64_t now) {
  row.reconciled.reset();
  row.server.reset();
  row.deletedAtMs = now;
  row.pendingDelete = false;
}

std::optional<std::string> FirstOwner(const OwnedKindAdapter& kind, const std::string& payload) {
  const std::vector<std::string> owners = kind.OwnerCandidates(payload);
  if (owners.empty()) return std::nullopt;
  return owners.front();
}

// Looks up keys that come in ascending order in an ordered set or map by
// one walk along it: a slice's landed keys are thousands, and so are the
// entries of the plan's and the landing's maps they are read in.
template <typename Ordered>
class InOrder {
 public:
  explicit InOrder(Ordered& ordered) : at_(ordered.begin()), end_(ordered.end()) {}
  // The entry of `key`, or end(); no key below the one asked before.
  auto Find(const std::string& key) {
    while (at_ != end_ && KeyOf(*at_) < key) ++at_;
    return at_ != end_ && KeyOf(*at_) == key ? at_ : end_;
  }
  bool Has(const std::string& key) { return Find(key) != end_; }
  auto end() const { return end_; }

 private:
  static const std::string& KeyOf(const std::string& key) { return key; }
  template <typename Value>
  static const std::string& KeyOf(const std::pair<const std::string, Value>& entry) {
    return entry.first;
  }

  decltype(std::declval<Ordered&>().begin()) at_, end_;
};

// The same over a slice's arrivals' places in key order.
class ArrivalPlaces {
 public:
  explicit ArrivalPlaces(std::vector<OwnedTableEdits::Place>& places)
      : at_(places.begin()), end_(places.end()) {}
  // The place of `key`, or null; no key below the one asked before.
  OwnedTableEdits::Place* Find(const std::string& key) {
    while (at_ != end_ && *at_->key < key) ++at_;
    return at_ != end_ && *at_->key == key ? &*at_ : nullptr;
  }

 private:
  std::vector<OwnedTableEdits::Place>::iterator at_, end_;
};

}  // namespace

int64_t LargestFieldStamp(const EntityPayload& payload) {
  int64_t largest = 0;
  auto take = [&largest](std::initializer_list<const OptionalSyncFieldValue*> fields) {
    for (const OptionalSyncFieldValue* field : fields) {
      if (*field && field->ValueOrDefault().updatedAtMs > largest) {
        largest = field->ValueOrDefault().updatedAtMs;
      }
    }
  };
  if (payload.payloadCase == kPayloadBookmark) {
    const BookmarkEntity& b = payload.bookmark;
    take({&b.spaceUuid, &b.parentId, &b.rank, &b.title, &b.url, &b.secondaryUrl,
          &b.secondaryTitle});
  } else if (payload.payloadCase == kPayloadPinTab) {
    const PinTabEntity& p = payload.pinTab;
    take({&p.rank, &p.title, &p.url, &p.splitPartnerId});
  } else if (payload.payloadCase == kPayloadUrlRule) {
    const UrlRuleEntity& r = payload.urlRule;
    take({&r.host, &r.pathPrefix, &r.askBeforeRouting, &r.targetSpaceUuid, &r.rank});
  }
  return largest;
}

void IxoSyncEngine::ObservePayloadStamps(const std::string& bytes) {
  EntityPayload payload;
  if (!DecodeEntityPayload(bytes, payload)) return;
  if (payload.payloadCase == kPayloadSpace) {
    ObserveEntityStamps(payload.space);
    return;
  }
  const int64_t largest = LargestFieldStamp(payload);
  if (largest > hlc_max_) {
    hlc_max_ = largest;
    SaveHlcMax();
  }
}

void IxoSyncEngine::OwnedKindPass(OwnedKindAdapter& kind, OwnedPullBatch& batch,
                                  const OwnedOwnerMaps& owners) {
  if (IsStopping()) return;
  const std::string name = kind.Name();
  OwnedKindCounters& counters = CountersOf(name);
  counters.received += static_cast<int32_t>(batch.arrivals.size() + batch.tombstones.size());
  counters.deletions += static_cast<int32_t>(batch.tombstones.size());
  counters.unreadable += batch.unreadableCount;
  // Most pages leave most kinds alone: with nothing arrived and nothing
  // waiting in the table there is nothing to plan, and the table is not
  // copied (at ten thousand rows the copy is the dearest part of a pass).
  if (batch.arrivals.empty() && batch.tombstones.empty() &&
      (held_kinds_.count(name) || !kind.AlwaysPlan())) {
    bool waiting = false;
    if (!held_kinds_.count(name)) {
      if (auto cached = owned_tables_.find(name); cached != owned_tables_.end()) {
        waiting = WaitsOf(name, cached->second).unplanned;
      }
    }
    if (!waiting) return;
  }
  // Known when the cached table's rows were counted since its last change:
  // the pass then keeps the counts without a walk of the table.
  const std::optional<OwnedTableWaits> waits_before = CurrentWaits(name);
  // The cached table itself, taken out and put back: a copy of a large
  // table per page costs more than the pass.
  OwnedTable table;
  if (auto cached = owned_tables_.find(name); cached != owned_tables_.end()) {
    table = std::move(cached->second);
  }
  table_waits_.erase(name);
  OwnedTableEdits edits(table);
  auto put_back = [&] {
    owned_tables_[name] = std::move(table);
    table_waits_.erase(name);
  };
  // A pass cut short leaves the cache as it found it.
  auto give_up = [&] {
    edits.Undo();
    put_back();
  };
  const int64_t now = NowMs();

  for (const PulledOwnedTombstone& tomb : batch.tombstones) edits.Keep(tomb.key);
  // Each arrival's place in the table as keeping it found it: the pass
  // reads and makes those rows without a search of the table of its own.
  // No row is erased before the landing's rows are made, so the places
  // stay good (the rows' nodes go with the table where it is lent).
  std::vector<OwnedTableEdits::Place> arrival_rows;
  arrival_rows.reserve(batch.arrivals.size());
  for (const PulledOwnedItem& item : batch.arrivals) arrival_rows.push_back(edits.KeepRow(item.key));

  if (held_kinds_.count(name)) {
    // Nothing is planned against local data that could not be read: the
    // items wait in the table for a round that can read it.
    for (const PulledOwnedTombstone& tomb : batch.tombstones) {
      OwnedTableRow& row = table.rows[tomb.key];
      TakeServerId(row, tomb.serverId);
      row.version = std::max(row.version, tomb.version);
      row.pendingTombstone = true;
    }
    for (const PulledOwnedItem& item : batch.arrivals) {
      OwnedTableRow& row = table.rows[item.key];
      TakeServerId(row, item.serverId);
      const int64_t previous = row.version;
      row.version = std::max(previous, item.version);
      if (!row.deletedAtMs || item.version > previous) {
        row.pendingApply = item.payload;
        row.pendingOwnerUuid = FirstOwner(kind, item.payload);
        row.parkedForScope = false;
      }
    }
    if (!batch.arrivals.empty() || !batch.tombstones.empty()) {
      (void)WriteOwnedTable(kind, std::move(table));
    } else {
      put_back();
    }
    return;
  }

  // Server deletions.
  std::set<std::string> tomb_keys;
  std::map<std::string, OwnedServerInfo> tomb_info;
  for (const PulledOwnedTombstone& tomb : batch.tombstones) tomb_keys.insert(tomb.key);
  // One walk of the table for what waits in it: deletions, parked items
  // and how many of those wait for their scope (a slice of a large landing
  // makes this pass once per slice).
  std::map<std::string, ParkedOwnedItem> parked;
  int32_t parked_rows = 0;
  auto parked_for_scope = [](const OwnedTableRow& row) {
    return row.pendingApply && row.parkedForScope;
  };
  // None of that when no row waits to be planned: a large landing's
  // slices then make no walk of the table. The walk counts the rows when
  // their counts were not known.
  OwnedTableWaits counted;
  counted.known = true;
  if (!waits_before || waits_before->unplanned) {
    for (const auto& [key, row] : table.rows) {
      if (row.pendingTombstone) tomb_keys.insert(key);
      if (row.pendingApply) parked[key] = {*row.pendingApply, row.pendingOwnerUuid};
      if (parked_for_scope(row)) ++parked_rows;
      if (!waits_before) counted.Count(row, 1);
    }
  }
  for (const PulledOwnedTombstone& tomb : batch.tombstones) {
    OwnedServerInfo& info = tomb_info[tomb.key];
    if (!tomb.serverId.empty()) info.serverId = tomb.serverId;
    info.version = std::max(info.version, tomb.version);
    auto row = table.rows.find(tomb.key);
    if (row != table.rows.end()) {
      TakeServerId(row->second, tomb.serverId);
      row->second.version = std::max(row->second.version, tomb.version);
    }
  }

  // Arrivals; a stale version of an item deleted here does not bring it back.
  std::set<std::string> revive;
  std::vector<PlannedArrival> planned;
  std::vector<int64_t> planned_stamps;
  int32_t skipped = 0;
  for (size_t i = 0; i < batch.arrivals.size(); ++i) {
    PulledOwnedItem& item = batch.arrivals[i];
    const auto row = arrival_rows[i].at;
    if (arrival_rows[i].found && row->second.deletedAtMs) {
      const int64_t previous = row->second.version;
      TakeServerId(row->second, item.serverId);
      row->second.version = std::max(previous, item.version);
      if (item.version <= previous) {
        ++skipped;
        continue;
      }
      revive.insert(item.key);
    }
    planned.push_back({std::move(item.payload), std::move(item.serverId), item.version,
                       std::move(item.bookmark)});
    planned_stamps.push_back(item.largestStamp);
  }
  counters.skipped += skipped;
  // What arrived is in `planned` now: the batch goes, rather than stay with
  // a page's first slice until the page's last one lands.
  batch.arrivals = {};
  // In key order, for the walks of the plan's and the landing's keys.
  std::sort(arrival_rows.begin(), arrival_rows.end(),
            [](const auto& a, const auto& b) { return *a.key < *b.key; });

  edits.KeepAll(parked);
  edits.KeepAll(tomb_keys);

  if (planned.empty() && tomb_keys.empty() && parked.empty() && !kind.AlwaysPlan()) {
    if (skipped > 0) {
      (void)WriteOwnedTable(kind, std::move(table));
    } else {
      put_back();
    }
    return;
  }

  // The clock's file is written once for the page's stamps and the plan,
  // before the landing hands any stamp to the local data; planning itself
  // writes nothing.
  HoldHlcWrites();
  // Stamps read when the payloads were opened are not decoded again.
  int64_t largest = hlc_max_;
  for (size_t i = 0; i < planned.size(); ++i) {
    if (planned_stamps[i] < 0) {
      ObservePayloadStamps(planned[i].payload);
    } else {
      largest = std::max(largest, planned_stamps[i]);
    }
  }
  if (largest > hlc_max_) {
    hlc_max_ = largest;
    SaveHlcMax();
  }
  for (const auto& [key, item] : parked) ObservePayloadStamps(item.payload);

  const int64_t hlc_seen = hlc_max_;
  const int64_t hlc_now = NextStamp();

  OwnedPlanInput input;
  input.arrivals = std::move(planned);
  input.parked = std::move(parked);
  // Lent to the planner and taken back: a copy of a large table per page
  // costs more than the plan.
  input.table = std::move(table);
  input.owners = owners;
  // Lent too: the held rows read it after the landing.
  input.tombstonedKeys = std::move(tomb_keys);
  input.hlcNow = hlc_now;
  input.hlcMaxSeen = hlc_seen;
  input.wallClockOffsetMs = wall_clock_offset_ms_;
  OwnedPlanOutput output = kind.Plan(input);
  table = std::move(input.table);
  tomb_keys = std::move(input.tombstonedKeys);
  // The arrivals are in the plan now: let go of them before the landing.
  input.arrivals = {};
  input.parked = {};

  counters.matched += output.matches;
  counters.rejected += output.rejections;
  counters.restamped += output.restamps;
  if (output.maxStamp != 0) {
    hlc_max_ = std::max(hlc_max_, output.maxStamp);
    SaveHlcMax();
  }
  ReleaseHlcWrites();
  counters.skipped += output.skips;
  recommit_ids_[name] = output.recommitIds;
  held_owners_[name].insert(output.heldOwners.begin(), output.heldOwners.end());
  // Every row the plan's answer may change from here on.
  edits.KeepAll(output.serverInfo);
  for (const OwnedAction& action : output.actions) edits.Keep(action.id);
  edits.KeepAll(output.parked);
  edits.KeepAll(output.deferredTombstones);
  edits.KeepAll(output.appliedTombstones);
  edits.KeepAll(output.keptTombstones);
  edits.KeepAll(output.withdrawnDeletes);
  edits.KeepAll(output.reconciledSnapshots);
  edits.KeepAll(output.recommitIds);
  for (const auto& [key, previous] : output.replacedKeys) {
    edits.Keep(key);
    edits.Keep(previous);
  }

  auto apply_server_info = [&](OwnedTableRow& row, const std::string& key) {
    const OwnedServerInfo* info = nullptr;
    if (auto it = output.serverInfo.find(key); it != output.serverInfo.end()) {
      info = &it->second;
    } else if (auto tomb = tomb_info.find(key); tomb != tomb_info.end()) {
      info = &tomb->second;
    }
    if (!info) return;
    TakeServerId(row, info->serverId);
    row.version = std::max(row.version, info->version);
  };
  // The arrivals' places stay exact while rows are made only through them
  // and none is erased.
  bool places_exact = true;
  // The row of a key, created when absent, with what the server said of it.
  auto record = [&](const std::string& key) -> OwnedTableRow& {
    places_exact = false;
    OwnedTableRow& row = table.rows[key];
    apply_server_info(row, key);
    return row;
  };
  {
    ArrivalPlaces places(arrival_rows);
    for (const auto& [key, info] : output.serverInfo) {
      auto row = table.rows.end();
      if (const OwnedTableEdits::Place* place = places.Find(key)) {
        if (place->found) row = place->at;
      } else {
        row = table.rows.find(key);
      }
      if (row == table.rows.end()) continue;
      TakeServerId(row->second, info.serverId);
      row->second.version = std::max(row->second.version, info.version);
    }
  }

  // The plan's actions are lent to the landing and taken back.
  OwnedLandingInput landing;
  landing.actions = std::move(output.actions);
  landing.table = std::move(table);
  landing.owners = owners;
  // What only the landing reads moves to it; the rest is lent and taken
  // back with the table (a slice's copies of them were thousands of
  // blocks).
  landing.matchMap = std::move(output.matchMap);
  landing.reconciledSnapshots = std::move(output.reconciledSnapshots);
  landing.appliedTombstones = std::move(output.appliedTombstones);
  landing.entries = std::move(output.entries);
  landing.landingIds = std::move(output.landingIds);
  landing.keptTombstones = std::move(output.keptTombstones);
  landing.hasDrainedFullReplay = OwnedWorkConfigured() && LoadSpaceTable().hasDrainedFullReplay;

  OwnedLandingOutcome outcome = kind.Land(landing);
  table = std::move(landing.table);
  output.actions = std::move(landing.actions);
  output.reconciledSnapshots = std::move(landing.reconciledSnapshots);
  output.appliedTombstones = std::move(landing.appliedTombstones);
  output.keptTombstones = std::move(landing.keptTombstones);
  if (IsStopping()) {
    give_up();
    return;
  }
  edits.KeepAll(outcome.landedKeys);
  edits.KeepAll(outcome.heldKeys);
  edits.KeepAll(outcome.keptTombstones);
  edits.KeepAll(outcome.partnerLineage);

  counters.merged += outcome.merges;
  counters.replayed += outcome.replays;
  counters.skipped += outcome.skips;
  SpaceSyncTable ledger = LoadSpaceTable();
  bool ledger_changed = false;

  {
    // The landed keys in order, each read in the maps beside them in one
    // walk of each.
    InOrder server_info(output.serverInfo);
    InOrder tomb_server_info(tomb_info);
    InOrder deleted(outcome.deletedKeys);
    InOrder reconciled(outcome.reconciledSnapshots);
    InOrder server(output.serverSnapshots);
    InOrder revived(revive);
    InOrder lineage(outcome.partnerLineage);
    ArrivalPlaces places(arrival_rows);
    for (const std::string& key : outcome.landedKeys) {
      // Made where keeping found its place: the keys come in order, so the
      // place is still right after the rows made before it.
      OwnedTableEdits::Place* place = places.Find(key);
      if (place && !place->found) {
        place->at = table.rows.try_emplace(place->at, key);
        place->found = true;
      }
      OwnedTableRow& row = place ? place->at->second : table.rows[key];
      const OwnedServerInfo* info = nullptr;
      if (auto it = server_info.Find(key); it != server_info.end()) {
        info = &it->second;
      } else if (auto tomb = tomb_server_info.Find(key); tomb != tomb_server_info.end()) {
        info = &tomb->second;
      }
      if (info) {
        TakeServerId(row, info->serverId);
        row.version = std::max(row.version, info->version);
      }
      if (deleted.Has(key)) {
        MakeTombstoneRow(row, now);
      } else {
        // A landed key's snapshots are read nowhere after this: they move
        // into the row, most often as one block for both.
        if (auto it = reconciled.Find(key); it != reconciled.end()) {
          row.reconciled = std::move(it->second);
        }
        if (auto it = server.Find(key); it != server.end()) {
          if (row.reconciled == it->second) {
            row.server = row.reconciled;
          } else {
            row.server = std::move(it->second);
          }
        }
        row.server.ShareIfEqual(row.reconciled);
        if (revived.Has(key) && row.deletedAtMs) {
          row.deletedAtMs.reset();
          ++counters.revived;
        }
      }
      row.pendingApply.reset();
      row.pendingOwnerUuid.reset();
      row.parkedForScope = false;
      row.pendingTombstone = false;
      if (auto it = lineage.Find(key); it != lineage.end()) {
        row.pendingPartnerLineage =
            it->second.empty() ? std::nullopt : std::optional<std::string>(it->second);
      }
      // Landed at last: the item is readable here after all.
      if (!ledger.unreadableTagHashes.empty() &&
          ledger.unreadableTagHashes.erase(TagOf(kind, key))) {
        ledger_changed = true;
      }
      ++counters.landed;
    }
  }

  for (const auto& [key, previous] : output.replacedKeys) {
    if (outcome.landedKeys.count(key) && previous != key) {
      places_exact = false;
      table.rows.erase(previous);
    }
  }
  for (const auto& [key, item] : output.parked) {
    OwnedTableRow& row = record(key);
    row.pendingApply = item.payload;
    row.pendingOwnerUuid = item.ownerUuid;
    row.parkedForScope = false;
  }
  for (const std::string& key : output.deferredTombstones) record(key).pendingTombstone = true;
  for (const std::string& key : output.appliedTombstones) {
    OwnedTableRow& row = record(key);
    MakeTombstoneRow(row, now);
    row.pendingTombstone = false;
    row.pendingApply.reset();
    row.pendingOwnerUuid.reset();
    row.parkedForScope = false;
  }
  // Not applied by the plan: nothing of the deletion waits any longer.
  for (const std::string& key : output.keptTombstones) {
    auto row = table.rows.find(key);
    if (row != table.rows.end()) row->second.pendingTombstone = false;
  }
  for (const std::string& key : outcome.keptTombstones) record(key).pendingTombstone = true;
  for (const std::string& key : outcome.heldKeys) {
    OwnedTableRow& row = record(key);
    for (const OwnedAction& action : output.actions) {
      if (action.id == key && action.payload) {
        row.pendingApply = action.payload;
        break;
      }
    }
    row.parkedForScope = outcome.parkedKeys.count(key) > 0;
    if (tomb_keys.count(key)) row.pendingTombstone = true;
  }
  for (const OwnedAction& action : output.actions) {
    // A landed row was left unparked above.
    if (outcome.parkedKeys.count(action.id) || outcome.landedKeys.count(action.id)) continue;
    auto row = table.rows.find(action.id);
    if (row != table.rows.end()) row->second.parkedForScope = false;
  }

  counters.rejected += static_cast<int32_t>(outcome.excludedKeys.size());

  for (const std::string& key : output.withdrawnDeletes) {
    auto row = table.rows.find(key);
    if (row == table.rows.end()) continue;
    row->second.pendingDelete = false;
    row->second.deleteDecidedAtMs = 0;
  }

  auto settled_elsewhere = [&](const std::string& key) {
    return outcome.landedKeys.count(key) || outcome.heldKeys.count(key) ||
           outcome.excludedKeys.count(key);
  };
  for (const auto& [key, text] : outcome.partnerLineage) {
    if (settled_elsewhere(key)) continue;
    auto row = table.rows.find(key);
    if (row == table.rows.end()) continue;
    row->second.pendingPartnerLineage =
        text.empty() ? std::nullopt : std::optional<std::string>(text);
  }

  auto idle = [](const OwnedTableRow& row) {
    return row.reconciled && !row.pendingApply && !row.pendingTombstone;
  };
  for (const auto& [key, bytes] : output.reconciledSnapshots) {
    if (settled_elsewhere(key)) continue;
    auto row = table.rows.find(key);
    if (row == table.rows.end() || !idle(row->second)) continue;
    row->second.reconciled = bytes;
    if (auto server = output.serverSnapshots.find(key); server != output.serverSnapshots.end()) {
      row->second.server = server->second;
    }
    row->second.server.ShareIfEqual(row->second.reconciled);
  }
  for (const std::string& key : output.recommitIds) {
    if (outcome.landedKeys.count(key) || outcome.heldKeys.count(key) ||
        outcome.excludedKeys.count(key)) {
      continue;
    }
    auto row = table.rows.find(key);
    auto server = output.serverSnapshots.find(key);
    if (row == table.rows.end() || !idle(row->second) || server == output.serverSnapshots.end()) {
      continue;
    }
    if (row->second.server != server->second) {
      row->second.server = server->second;
      row->second.server.ShareIfEqual(row->second.reconciled);
    }
  }

  if (ledger_changed && !IsStopping() && config_.spaceStore &&
      !config_.spaceStore->WriteSpaceSyncTable(ledger)) {
    AddFailure();
  }
  // Only kept rows changed since the walk above: the counts move by them
  // alone, in one look-up of each.
  OwnedTableWaits waits_after = waits_before ? *waits_before : counted;
  bool changed = table.formatVersion != edits.format_before();
  // Whether each kept key has a row now, as the walk below finds it.
  auto routed = unindexed_tags_.find(name);
  std::unordered_map<std::string_view, bool> kept_rows;
  if (routed != unindexed_tags_.end()) kept_rows.reserve(edits.kept_count());
  ArrivalPlaces places(arrival_rows);
  edits.ForEachKeptPart(
      [&](const std::string& key, const std::optional<OwnedTableRow>& was) {
        if (was) {
          waits_after.Count(*was, -1);
          if (parked_for_scope(*was)) --parked_rows;
        }
        auto row = table.rows.end();
        if (const OwnedTableEdits::Place* place = places_exact ? places.Find(key) : nullptr) {
          if (place->found) row = place->at;
        } else {
          row = table.rows.find(key);
        }
        const bool now = row != table.rows.end();
        if (routed != unindexed_tags_.end()) kept_rows.emplace(key, now);
        if (now) {
          waits_after.Count(row->second, 1);
          if (parked_for_scope(row->second)) ++parked_rows;
        }
        changed |= now != was.has_value() || (now && !(row->second == *was));
      },
      // An owner alone changes no wait.
      [&](const std::string& key, const SharedBytes& owner) {
        auto row = table.rows.find(key);
        if (routed != unindexed_tags_.end()) kept_rows.emplace(key, row != table.rows.end());
        changed |= row == table.rows.end() || row->second.ownerUuid != owner;
      });
  counters.parked = parked_rows;
  // An arrival's row is in the table now, where an index built later finds
  // its tag: the routing's note of it goes rather than stay for the round.
  // Only a row the pass kept can have come since the last pass looked.
  if (routed != unindexed_tags_.end()) {
    std::erase_if(routed->second, [&](const std::string& key) {
      auto kept = kept_rows.find(key);
      return kept != kept_rows.end() ? kept->second : table.rows.count(key) > 0;
    });
  }
  if (changed || !fresh_tables_.count(name)) {
    (void)WriteOwnedTable(kind, std::move(table));
  } else {
    put_back();
  }
  if (!IsStopping()) {
    waits_after.tableChanges = table_changes_[name];
    table_waits_[name] = waits_after;
  }
}

}  // namespace ixo_client::sync
