// The pinned-tab kind's keys, snapshot, commit candidates, local deletions,
// re-homing and planning. Landing is in ixo_sync_pin_kind_land.cc.
#include "ixo_sync_pin_kind.h"

#include <algorithm>
#include <utility>

#include "ixo_sync_entity_text.h"
#include "ixo_sync_merge.h"
#include "ixo_sync_pin_ops.h"

namespace ixo_client::sync {

namespace {

// Gives nothing both for malformed bytes and for a payload that yields no pin, so callers cannot
// tell the two apart.
std::optional<PinTabEntity> DecodePin(const std::string& bytes) {
  EntityPayload payload;
  if (!DecodeEntityPayload(bytes, payload)) return std::nullopt;
  return ExtractPinTabEntity(payload);
}

std::string EncodePin(const PinTabEntity& entity) {
  return EncodeEntityPayload(MakePinPayload(entity));
}

bool OwnerResolves(const OwnerResolver& resolver, const std::optional<std::string>& owner) {
  if (!owner) return false;
  // A known Space is decided by its liveness alone and is not tried as a profile afterwards. A
  // lookup that is not set counts as a no.
  if (resolver.localSpaceOf && resolver.localSpaceOf(*owner)) {
    return resolver.isLiveOwner && resolver.isLiveOwner(*owner);
  }
  return resolver.localProfileOf && resolver.localProfileOf(*owner).has_value();
}

// Whether an owner can take items here: present, deleting or missing.
enum class PinOwnerState { kPresent, kMissing };

// Follows the same order as OwnerResolves: a Space that is known but not live is missing, even if
// a profile had the same id. PlanSteps parks the items of a missing owner.
PinOwnerState ClassifyPinOwner(const std::string& owner, const OwnerResolver& resolver) {
  if (resolver.localSpaceOf && resolver.localSpaceOf(owner)) {
    return resolver.isLiveOwner && resolver.isLiveOwner(owner) ? PinOwnerState::kPresent
                                                               : PinOwnerState::kMissing;
  }
  if (resolver.localProfileOf && resolver.localProfileOf(owner)) return PinOwnerState::kPresent;
  return PinOwnerState::kMissing;
}

int64_t PlacementStamp(const PinTabEntity& entity) { return PinRankStamp(entity); }

// The planning steps of pins on top of the shared template: pins own no
// other pins, so there is no cycle or dependency order to care for.
struct PinPlanKind {
  using Entity = PinTabEntity;

  // Works in passes: server ids and versions first, then one candidate per tag, then a decision
  // for each candidate, and tombstones last. If the scope does not match, it stops after the first
  // pass and keeps everything for later.
  static OwnedPlan PlanSteps(const std::vector<OwnedArrival<Entity>>& arrivals,
                             const std::map<std::string, ParkedOwnedItem>& parked,
                             const OwnedTable& table, const OwnerResolver& resolver,
                             const OwnedPlanContext& context) {
    OwnedPlan plan;
    for (const auto& arrival : arrivals) {
      if (arrival.key.empty()) continue;
      // Several arrivals may share a key. Versions 5, 7, 6 leave 7, while the last non-empty
      // server id stays. This runs before the scope check, so the information is recorded even
      // when the items are only parked.
      OwnedServerInfo& info = plan.serverInfo[arrival.key];
      if (!arrival.serverId.empty()) info.serverId = arrival.serverId;
      info.version = std::max(info.version, arrival.version);
    }

    // A mismatch needs both scopes to be known; if either is absent, this test does not hold
    // planning back.
    const bool other_scope =
        context.expectedScope && context.currentScope && *context.expectedScope != *context.currentScope;
    if (context.suspended || other_scope) {
      // Nothing is compared with local rows here. Arrivals replace older parked items of the same
      // tag, and tombstones are handed back as deferred, so a later plan can take up both.
      plan.parked = parked;
      for (const auto& arrival : arrivals) {
        if (arrival.key.empty()) continue;
        plan.parked[arrival.key] = {EncodePin(arrival.entity), PinScopeText(arrival.entity)};
      }
      plan.deferredTombstones = context.tombstoneIds;
      return plan;
    }

    // Parked items first, so that a later arrival of the same tag wins.
    std::vector<std::pair<std::string, PinTabEntity>> candidates;
    // Maps a tag to its position in candidates, so each tag is planned once. Parked A and B
    // followed by an arrival of A leave the new A first and B second.
    std::map<std::string, size_t> index;
    for (const auto& [tag, item] : parked) {
      std::optional<PinTabEntity> entity = DecodePin(item.payload);
      if (!entity) {
        // A parked payload that does not decode cannot be planned, so it stays parked with its
        // bytes unchanged.
        plan.parked[tag] = item;
        continue;
      }
      index[tag] = candidates.size();
      candidates.emplace_back(tag, std::move(*entity));
    }
    for (const auto& arrival : arrivals) {
      if (arrival.key.empty()) {
        ++plan.rejections;
        continue;
      }
      auto at = index.find(arrival.key);
      if (at == index.end()) {
        index[arrival.key] = candidates.size();
        candidates.emplace_back(arrival.key, arrival.entity);
      } else {
        candidates[at->second].second = arrival.entity;
      }
    }

    // A missing row, a row without agreed state and agreed bytes that do not decode all give
    // nothing, and the item is then planned as a create.
    auto decode_row = [&table](const std::string& key) -> std::optional<PinTabEntity> {
      auto row = table.rows.find(key);
      if (row == table.rows.end() || !row->second.reconciled) return std::nullopt;
      return DecodePin(*row->second.reconciled);
    };

    for (const auto& [tag, server] : candidates) {
      // Tombstoned tags are left to the last loop, so one plan does not both change and remove the
      // same pin.
      if (context.tombstoneIds.count(tag)) continue;
      // A result that tests true means the entity was refused.
      if (ValidatePinTabEntity(server)) {
        ++plan.rejections;
        continue;
      }
      const std::string owner = PinScopeText(server);
      if (ClassifyPinOwner(owner, resolver) == PinOwnerState::kMissing) {
        // Parked under the owner it waits for. Each later plan takes parked items as candidates
        // again, so the pin is planned once the owner is present.
        plan.parked[tag] = {EncodePin(server), owner};
        continue;
      }
      const std::optional<PinTabEntity> reconciled = decode_row(tag);
      std::optional<PinTabEntity> local;
      if (auto it = context.localRewrites.find(tag); it != context.localRewrites.end()) {
        local = DecodePin(it->second);
      }
      // The local version is the preferred merge base because it carries edits made since the last
      // agreement. Without one the agreed state is used, and without either the server's entity is
      // taken as it is.
      PinTabEntity planned = local        ? MergePinTabEntity(*local, server)
                             : reconciled ? MergePinTabEntity(*reconciled, server)
                                          : server;
      auto row = table.rows.find(tag);
      if (row != table.rows.end() && row->second.pendingDelete) {
        // Either a content or a placement change can undo a pending deletion, but it must be
        // strictly later. For a deletion decided at 1000, a stamp of 1000 leaves it standing and
        // 1001 withdraws it.
        const int64_t edited = std::max(PinContentStamp(planned), PlacementStamp(planned));
        if (edited <= row->second.deleteDecidedAtMs) {
          ++plan.skips;  // the deletion stands
          continue;
        }
        plan.withdrawnDeletes.insert(tag);
      }
      const std::string payload = EncodePin(planned);
      // The merge kept something local that the server's entity lacks, so the tag is noted; Plan
      // turns these tags into recommitIds.
      if (local && EncodePin(server) != payload) plan.plannerKeys.insert(tag);

      OwnedAction action;
      action.id = tag;
      action.rank = RegisterText(planned.rank);
      action.payload = payload;
      if (!reconciled) {
        action.kind = kOwnedCreate;
        plan.actions.push_back(std::move(action));
        continue;
      }
      // Owner and rank make up the placement and are compared apart from the content. A pin with a
      // new rank and new content gets two actions, the move first and then the update, both with
      // the full merged payload.
      bool moved = PinScopeText(*reconciled) != PinScopeText(planned) ||
                   RegisterText(reconciled->rank) != RegisterText(planned.rank);
      if (moved) {
        action.kind = kOwnedMove;
        plan.actions.push_back(action);
      }
      if (PinContentSignature(*reconciled) != PinContentSignature(planned)) {
        OwnedAction update;
        update.id = tag;
        update.kind = kOwnedUpdate;
        update.payload = payload;
        plan.actions.push_back(std::move(update));
      } else if (!moved && row->second.reconciled != payload) {
        // Owner, rank and content signature agree and only the encoded bytes differ, so the agreed
        // snapshot is replaced without touching the local pin. The row exists here, because
        // reconciled was decoded from it.
        plan.reconciledSnapshots[tag] = payload;
      }
    }

    for (const std::string& tag : context.tombstoneIds) {
      if (context.locallyChangedIds.count(tag) || context.serverChangedIds.count(tag)) {
        // Changed here since the server last agreed: the local pin stays and
        // is offered again.
        plan.keptTombstones.insert(tag);
        continue;
      }
      OwnedAction remove;
      remove.id = tag;
      remove.kind = kOwnedRemoveOrphan;
      plan.actions.push_back(std::move(remove));
    }
    return plan;
  }
};

}  // namespace

// ScanLocal passes this type to ProjectLocalOwnedItems. RowKey and OwnerKey use the same helpers
// as ScanLocal's own loop over the rows, so payloads and owners are filed under matching keys.
std::optional<std::string> PinProjectionKind::RowKey(const LocalPinTab& pin,
                                                     const OwnerResolver& resolver) {
  return PinRowKey(pin, resolver);
}

std::optional<std::string> PinProjectionKind::OwnerKey(const LocalPinTab& pin,
                                                       const OwnerResolver& resolver) {
  return PinRowScope(pin, resolver);
}

std::optional<PinTabEntity> PinProjectionKind::Project(const LocalPinTab& pin,
                                                       const OwnerResolver& resolver) {
  return PinTabEntityFromLocal(pin, resolver);
}

std::string PinProjectionKind::GroupKey(const PinTabEntity& entity) { return PinScopeText(entity); }

std::optional<PinTabEntity> PinProjectionKind::Stored(const EntityPayload& payload) {
  return ExtractPinTabEntity(payload);
}

const OptionalSyncFieldValue& PinProjectionKind::RankField(const PinTabEntity& entity) {
  return entity.rank;
}

PinTabEntity PinProjectionKind::Stamp(const PinTabEntity& projected,
                                      const std::optional<PinTabEntity>& stored,
                                      const LocalPinTab& pin, const std::string& rank,
                                      int64_t stamp, int64_t hlc_max,
                                      int64_t wall_clock_offset_ms) {
  return StampLocalPin(projected, stored, pin, rank, stamp, hlc_max, wall_clock_offset_ms);
}

std::set<std::string> LocallyChangedPins(const std::map<std::string, std::string>& local_payloads,
                                         const OwnedTable& table) {
  std::set<std::string> changed;
  for (const auto& [key, payload] : local_payloads) {
    auto row = table.rows.find(key);
    // Without an agreed state there is nothing to compare with, so such pins are not reported
    // here. Plan adds the tombstoned ones among them itself.
    if (row == table.rows.end() || !row->second.reconciled) continue;
    const std::optional<PinTabEntity> local = DecodePin(payload);
    const std::optional<PinTabEntity> agreed = DecodePin(*row->second.reconciled);
    if (!local || !agreed) continue;
    if (PinContentSignature(*local) != PinContentSignature(*agreed) ||
        PinOwnerRefs(*local) != PinOwnerRefs(*agreed)) {
      changed.insert(key);
    }
  }
  return changed;
}

// Finds agreed rows whose pin is no longer there and returns changed copies of them; the table
// itself is not modified. Keys in bypass skip only the owner test, while exempt and excluded keys
// are left out altogether.
std::map<std::string, OwnedTableRow> MarkMissingRows(const OwnedTable& table,
                                                     const std::set<std::string>& live_keys,
                                                     const std::set<std::string>& exempt,
                                                     const std::set<std::string>& excluded,
                                                     const std::set<std::string>& bypass,
                                                     const OwnerResolver& resolver,
                                                     int64_t stamp) {
  std::map<std::string, OwnedTableRow> changed;
  for (const auto& [key, row] : table.rows) {
    if (exempt.count(key) || !row.reconciled || row.deletedAtMs || live_keys.count(key) ||
        excluded.count(key)) {
      continue;
    }
    // An owner this device does not know: the item may live where we cannot
    // see it, so it is never taken for deleted.
    if (!bypass.count(key) && !OwnerResolves(resolver, row.ownerUuid)) continue;
    OwnedTableRow marked = row;
    marked.pendingApply.reset();
    marked.pendingOwnerUuid.reset();
    marked.parkedForScope = false;
    marked.pendingDelete = true;
    // The first decision time is kept on repeated scans: a row marked at 1000 and scanned again at
    // 2000 still says 1000. PlanSteps weighs edits against this time, so moving it forward would
    // let the deletion beat edits made in between.
    if (!row.pendingDelete) marked.deleteDecidedAtMs = stamp;
    // A row that was already marked in full compares equal and is left out of the result.
    if (!(marked == row)) changed[key] = std::move(marked);
  }
  return changed;
}

PinOwnedKind::PinOwnedKind(IxoSyncPinAccess* pin_access, OwnedTableFile* table_file, NewId new_id)
    : pin_access_(pin_access), table_file_(table_file), new_id_(std::move(new_id)) {}

PinOwnedKind::~PinOwnedKind() = default;

std::optional<std::string> PinOwnedKind::TableKeyOf(const EntityPayload& payload) const {
  const std::optional<PinTabEntity> pin = ExtractPinTabEntity(payload);
  // A pin without an id has no usable table key, so it is refused like a payload of another kind.
  if (!pin || pin->id.empty()) return std::nullopt;
  return PinTableKey(*pin);
}

std::string PinOwnedKind::EntityKey(const std::string& table_key) const {
  return PinEntityKeyFromTableKey(table_key);
}

std::vector<std::string> PinOwnedKind::OwnerCandidates(const std::string& payload) const {
  const std::optional<PinTabEntity> pin = DecodePin(payload);
  return pin ? PinOwnerRefs(*pin) : std::vector<std::string>{};
}

bool PinOwnedKind::HasPartneredRowWithKey(const std::string& key,
                                          const OwnerResolver& resolver) const {
  for (const LocalPinTab& pin : rows_) {
    // A row whose key cannot be resolved never matches, because an empty optional does not equal a
    // string.
    if (pin.splitPartnerLineage && PinRowKey(pin, resolver) == key) return true;
  }
  return false;
}

std::map<std::string, std::string> PinOwnedKind::RewriteReconciled(
    const std::map<std::string, std::string>& reconciled, int64_t stamp,
    const OwnedOwnerMaps& owners) {
  const OwnerResolver resolver = owners.Resolver();
  std::map<std::string, std::string> rewritten;
  for (const auto& [key, bytes] : reconciled) {
    std::optional<PinTabEntity> pin = DecodePin(bytes);
    if (!pin || !HasNonEmptyText(pin->splitPartnerId)) continue;
    // The link is still present on a local row, so the agreed state is left as it is. Only entries
    // that need the link cleared appear in the result.
    if (HasPartneredRowWithKey(PinTableKey(*pin), resolver)) continue;
    // The partner link was undone here: the agreed state forgets it so the
    // next commit clears it on the server.
    SyncFieldValue cleared = SyncFieldValue::FromString("");
    cleared.updatedAtMs = stamp;
    pin->splitPartnerId = cleared;
    rewritten[key] = EncodePin(*pin);
  }
  return rewritten;
}

void PinOwnedKind::SetSnapshot(std::vector<LocalPinTab> rows, std::string scope_name,
                               std::optional<std::string> scope_key, uint64_t generation) {
  rows_ = std::move(rows);
  scope_name_ = std::move(scope_name);
  scope_key_ = std::move(scope_key);
  scope_generation_ = generation;
  // RefreshStale only ever sets this flag, so taking a new snapshot is what makes the kind current
  // again.
  stale_ = false;
}

bool PinOwnedKind::RefreshLocal() {
  // Read before the rows on purpose of order: if the scope changes in between, the stored
  // generation is older than the store's, and the next RefreshStale marks the snapshot stale.
  const uint64_t generation = pin_access_->ScopeGeneration();
  std::string scope = pin_access_->CurrentScope();
  std::optional<std::string> key = pin_access_->ScopeQualifier();
  std::vector<LocalPinTab> rows;
  const bool read = pin_access_->ReadAll(&rows);
  // The empty snapshot is still installed after a failed read, so the caller has to heed the false
  // answer and not take it for a device without pins.
  if (!read) rows.clear();
  SetSnapshot(std::move(rows), std::move(scope), std::move(key), generation);
  return read;
}

void PinOwnedKind::RefreshStale() {
  if (pin_access_->CurrentScope() != scope_name_) {
    stale_ = true;
  } else if (pin_access_->ScopeQualifier() != scope_key_) {
    stale_ = true;
  } else if (pin_access_->ScopeGeneration() != scope_generation_) {
    stale_ = true;
  }
}

bool PinOwnedKind::SnapshotCurrent() {
  RefreshStale();
  // A qualifier, when there is one, must also equal the scope name; without one the stale flag
  // decides alone.
  return !stale_ && (!scope_key_ || *scope_key_ == scope_name_);
}

bool PinOwnedKind::CanCommit() { return SnapshotCurrent(); }

OwnedActionGroups PinOwnedKind::ScanLocal(const OwnedTable& table, const OwnedOwnerMaps& owners,
                                          int64_t hlc_now, int64_t hlc_max_seen,
                                          int64_t wall_clock_offset_ms) {
  OwnedActionGroups groups;
  // A snapshot of another scope offers nothing for commit: the groups come back empty.
  if (!SnapshotCurrent()) return groups;
  const OwnerResolver resolver = owners.Resolver();
  const LocalProjection<PinTabEntity> projection = ProjectLocalOwnedItems<PinProjectionKind>(
      rows_, table, resolver, hlc_now, hlc_max_seen, wall_clock_offset_ms);
  for (const auto& [key, entity] : projection.entities) groups.localPayloads[key] = EncodePin(entity);
  groups.unresolvedOwnerCount = projection.unresolvedCount;
  groups.ineligibleOwnerCount = projection.deadOwnerCount;
  for (const LocalPinTab& pin : rows_) {
    const std::optional<std::string> key = PinRowKey(pin, resolver);
    const std::optional<std::string> owner = PinRowScope(pin, resolver);
    // If two rows resolve to the same key, emplace keeps the owner of the first.
    if (key && owner) groups.owners.emplace(*key, *owner);
  }
  return groups;
}

bool PinOwnedKind::ReconcileLocal(const OwnedTable& table, const OwnedOwnerMaps& owners,
                                  int64_t stamp, OwnedRowSet& rows) {
  // A stale snapshot is not an error here. It answers true with no rows, so no pin is marked
  // deleted on outdated data; false is kept for an invalid cache.
  if (!SnapshotCurrent()) {
    rows = OwnedRowSet{};
    return true;
  }
  std::vector<LocalPinTab> all;
  if (!pin_access_->AllRows(&all)) return false;
  const OwnerResolver resolver = owners.Resolver();
  std::set<std::string> guids;
  std::set<std::string> live;
  for (const LocalPinTab& pin : rows_) {
    guids.insert(pin.guid);
    if (auto key = PinRowKey(pin, resolver)) live.insert(*key);
  }
  // Pins of the other scopes are alive too: a scope change never reads as
  // their deletion.
  for (const LocalPinTab& pin : all) {
    if (guids.count(pin.guid)) continue;
    if (auto key = PinRowKey(pin, resolver)) live.insert(*key);
  }
  // The exempt, excluded and bypass sets are empty, so what spares an agreed row that is not yet
  // deleted is a live key or an owner that does not resolve.
  for (auto& [key, row] : MarkMissingRows(table, live, {}, {}, {}, resolver, stamp)) {
    rows.ids.push_back(key);
    rows.rows[key] = std::move(row);
  }
  return true;
}

// Sorts the given keys by where their pin is now. A pin in the snapshot is kept and gets its
// current owner, one outside it is kept without a new owner, and a key with no matching pin is
// left out of the result.
bool PinOwnedKind::ReassignOwners(const std::set<std::string>& keys, const OwnedOwnerMaps& owners,
                                  OwnedOwnerReassignment& result) {
  std::vector<LocalPinTab> all;
  if (!pin_access_->AllRows(&all)) return false;
  const OwnerResolver resolver = owners.Resolver();
  std::map<std::string, std::string> in_scope;
  std::set<std::string> guids;
  for (const LocalPinTab& pin : rows_) {
    guids.insert(pin.guid);
    const std::optional<std::string> key = PinRowKey(pin, resolver);
    const std::optional<std::string> owner = PinRowScope(pin, resolver);
    if (key && owner) in_scope.emplace(*key, *owner);
  }
  std::set<std::string> out_of_scope;
  std::set<std::string> unresolved_lineages;
  for (const LocalPinTab& pin : all) {
    if (guids.count(pin.guid)) continue;
    const std::optional<std::string> key = PinRowKey(pin, resolver);
    if (!key) continue;
    if (PinRowScope(pin, resolver)) {
      out_of_scope.insert(*key);
    } else {
      // The row has a key but its owner does not resolve, so it is remembered by lineage alone.
      // Lower-casing lets lineage "AB" match the part before the colon in key "ab:s1", whatever
      // owner that key names.
      unresolved_lineages.insert(ToLowerAsciiB(pin.lineageId));
    }
  }
  for (const std::string& key : keys) {
    if (auto it = in_scope.find(key); it != in_scope.end()) {
      result.kept.insert(key);
      result.newOwner[key] = it->second;
    } else if (out_of_scope.count(key) || unresolved_lineages.count(SplitAtFirstColon(key).first)) {
      result.kept.insert(key);
    }
  }
  return true;
}

// Builds the local side of the merge for Plan. A key gets a payload only if a snapshot row has it
// and the table holds an agreed state that decodes.
std::map<std::string, std::string> PinOwnedKind::LocalPayloadsFor(
    const std::set<std::string>& keys, const OwnedTable& table, const OwnerResolver& resolver,
    int64_t stamp, int64_t wall_clock_offset_ms) const {
  std::map<std::string, std::string> payloads;
  if (keys.empty()) return payloads;
  std::map<std::string, const LocalPinTab*> pins;
  for (const LocalPinTab& pin : rows_) {
    const std::optional<std::string> key = PinRowKey(pin, resolver);
    // The pointers lead into rows_, which this const method does not change, so they stay valid
    // for the loop below.
    if (key && keys.count(*key)) pins.emplace(*key, &pin);
  }
  for (const auto& [key, pin] : pins) {
    auto row = table.rows.find(key);
    if (row == table.rows.end() || !row->second.reconciled) continue;
    const std::optional<PinTabEntity> agreed = DecodePin(*row->second.reconciled);
    const std::optional<PinTabEntity> local = PinTabEntityFromLocal(*pin, resolver);
    if (!agreed || !local) continue;
    // The agreed rank is passed in, so the local row's position is not offered as a new rank while
    // planning.
    payloads[key] = EncodePin(StampLocalPin(*local, agreed, *pin, RegisterText(agreed->rank),
                                            stamp, 0, wall_clock_offset_ms));
  }
  return payloads;
}

// Collects the tags concerned, builds their local payloads and the change sets from them, and then
// runs PlanSteps. RefreshStale comes first because its flag decides whether anything is planned or
// all is parked.
OwnedPlanOutput PinOwnedKind::Plan(const OwnedPlanInput& input) {
  OwnedPlanOutput output;
  RefreshStale();
  const OwnerResolver resolver = input.owners.Resolver();
  std::set<std::string> keys = input.tombstonedKeys;
  for (const auto& [key, item] : input.parked) keys.insert(key);
  std::vector<OwnedArrival<PinTabEntity>> arrivals;
  for (const PlannedArrival& arrival : input.arrivals) {
    std::optional<PinTabEntity> pin = DecodePin(arrival.payload);
    if (!pin) continue;
    // The tag comes from the pin's own contents. If two arrivals give the same tag, the later
    // payload replaces the earlier one here, just as it does among the candidates.
    const std::string tag = PinTableKey(*pin);
    output.serverSnapshots[tag] = arrival.payload;
    keys.insert(tag);
    arrivals.push_back({tag, std::move(*pin), arrival.serverId, arrival.version});
  }

  OwnedPlanContext context;
  context.tombstoneIds = input.tombstonedKeys;
  context.localRewrites =
      LocalPayloadsFor(keys, input.table, resolver, input.hlcNow, input.wallClockOffsetMs);
  context.locallyChangedIds = LocallyChangedPins(context.localRewrites, input.table);
  context.serverChangedIds = CollectServerChangedIds(context.localRewrites, input.table);
  // LocalPayloadsFor skips rows without an agreed state, so a pin that still exists here while its
  // row is already marked deleted would not show up as changed. Adding its key makes PlanSteps
  // keep the pin and not remove it on the tombstone.
  for (const std::string& key : input.tombstonedKeys) {
    auto row = input.table.rows.find(key);
    if (row == input.table.rows.end() || !row->second.deletedAtMs || row->second.reconciled) {
      continue;
    }
    for (const LocalPinTab& pin : rows_) {
      if (PinRowKey(pin, resolver) == key) {
        context.locallyChangedIds.insert(key);
        break;
      }
    }
  }
  context.expectedScope = scope_name_;
  context.currentScope = scope_key_;
  // A stale snapshot suspends planning, which parks all arrivals and defers all tombstones.
  context.suspended = stale_;

  // Assigns only the OwnedPlan part of output, so the serverSnapshots filled above are not
  // overwritten by this assignment.
  static_cast<OwnedPlan&>(output) =
      OwnedPlanFor<PinPlanKind>(std::move(arrivals), input.parked, input.table, resolver, context);
  output.recommitIds = output.plannerKeys;
  return output;
}

}  // namespace ixo_client::sync
