// The inbound Space passes of a pull page: the reconcile pass, which merges
// arriving Space entities with the local Spaces and applies them, and the
// tombstone pass, which hides Spaces deleted elsewhere; the local snapshot
// they compare against; and the owner maps the owned kinds resolve with.
// Work that cannot be done now waits in the Space sync table, never in
// memory.
#include <algorithm>

#include "ixo_sync_engine.h"
#include "ixo_sync_entity_text.h"
#include "ixo_sync_owners.h"
#include "ixo_sync_space_ops.h"
#include "ixo_sync_table_edits.h"

namespace ixo_client::sync {

namespace {

// One item of reconcile work, built from a page entity, a parked `pendingApply` or a released
// hold. `serverId` is empty when the row has no `entityId` yet.
struct SpaceArrival {
  std::string id;
  SpaceEntity entity;
  std::string serverId;
  int64_t version = 0;
  bool isServerState = false;  // false: a released hold re-applying `reconciled`
  std::optional<std::string> payloadUnrecognised;
};

// Only moves forward: an empty id keeps the stored one, and a row at version 7 given version 5
// stays at 7, so replaying a parked arrival cannot take the row back.
void TakeServerState(SpaceSyncRow& row, const std::string& server_id, int64_t version) {
  if (!server_id.empty()) row.entityId = server_id;
  row.version = std::max(row.version, version);
}

// For server state the unrecognised payload is replaced even by nothing, so bytes from an earlier
// version do not linger. A released hold never fills that field, so the row keeps what it has.
void TakeServerState(SpaceSyncRow& row, const SpaceArrival& arrival) {
  TakeServerState(row, arrival.serverId, arrival.version);
  if (arrival.isServerState) row.serverPayloadUnrecognised = arrival.payloadUnrecognised;
}

// Hands out a copy and inserts nothing for an unknown uuid. Edits to the copy count only once a
// pass writes it back, which lets a pass give up on an arrival without touching the table.
SpaceSyncRow RowOf(const SpaceSyncTable& table, const std::string& uuid) {
  const auto it = table.rows.find(uuid);
  return it == table.rows.end() ? SpaceSyncRow{} : it->second;
}

void ForgetUnreadable(SpaceSyncTable& table, const std::string& uuid) {
  table.unreadableTagHashes.erase(ClientTagHash(SpaceEntityKey(uuid)));
}

}  // namespace

// Feeds ObserveStamp once with the highest stamp of the entity's registers, or 0 when none is set.
// A register added to SpaceEntity has to be listed here too, or its stamps go unobserved.
void IxoSyncEngine::ObserveEntityStamps(const SpaceEntity& e) {
  int64_t top = 0;
  for (const OptionalSyncFieldValue* field :
       {&e.name, &e.iconName, &e.colorHex, &e.rank, &e.profileUuid, &e.themeId,
        &e.lightOverlayOpacity, &e.darkOverlayOpacity}) {
    if (field->has_value()) top = std::max(top, (*field)->updatedAtMs);
  }
  ObserveStamp(top);
}

// With `mint_ids` false the uuids are only looked up, so taking a snapshot gives no Space a new
// identity. Without a Space access the result is empty, which looks the same as having no Spaces.
std::map<std::string, SpaceEntity> IxoSyncEngine::SnapshotLocal(
    const std::vector<LocalSpace>& spaces, const SpaceSyncTable& table, bool mint_ids) {
  std::map<std::string, SpaceEntity> out;
  IxoSyncSpaceAccess* access = config_.spaceAccess;
  if (!access) return out;
  std::map<std::string, std::optional<std::string>> space_uuids;
  std::map<std::string, std::optional<std::string>> profile_uuids;
  for (const LocalSpace& space : spaces) {
    space_uuids[space.id] =
        mint_ids ? access->EnsureGlobalUuid(space.id) : access->GlobalUuidFor(space.id);
    // Tested by key rather than by value, so a profile without a uuid is also asked about just
    // once.
    if (!profile_uuids.count(space.profileId)) {
      profile_uuids[space.profileId] = access->ProfileUuidFor(space.profileId);
    }
  }
  // A single stamp is drawn for the whole snapshot and shared by all Spaces projected from it.
  const int64_t stamp = NextStamp();
  // Turns a missing key, an absent uuid and an empty uuid into the same empty answer. The returned
  // function refers to the map, so both maps have to outlive the projection call.
  auto lookup = [](const std::map<std::string, std::optional<std::string>>& map) {
    return [&map](const std::string& id) -> std::optional<std::string> {
      const auto it = map.find(id);
      if (it == map.end() || !it->second || it->second->empty()) return std::nullopt;
      return it->second;
    };
  };
  ProjectLocalSpaces(out, spaces, table, lookup(profile_uuids), lookup(space_uuids), stamp);
  return out;
}

// Works in four steps: collect arrivals from the table and the page, snapshot the local Spaces as
// a baseline, merge and apply arrivals one by one, then recompute the order. Each arrival edits
// its own row copy and stores it at its outcome. A stop midway keeps the rows stored so far and
// skips the order.
void IxoSyncEngine::SpaceReconcilePass(const SpacePullBatch& batch, SpaceSyncTable& table) {
  IxoSyncSpaceAccess* access = config_.spaceAccess;
  if (IsStopping() || !access) return;
  const SpaceSyncTable rollback = table;

  // Holds whose profile now exists locally re-apply their reconciled entity.
  std::map<std::string, SpaceEntity> released;
  for (const auto& [uuid, row] : table.rows) {
    // A row that also has a parked entity is left to the next loop, which replays that entity
    // instead of `reconciled`.
    if (!row.heldProfileUuid || row.pendingApply) continue;
    std::optional<SpaceEntity> entity = DecodeRowSpaceEntity(row.reconciled);
    if (entity && access->LocalProfileFor(*row.heldProfileUuid)) released[uuid] = *entity;
  }
  std::vector<SpaceArrival> from_table;
  for (const auto& [uuid, row] : table.rows) {
    const auto hold = released.find(uuid);
    if (hold != released.end()) {
      // `reconciled` is a merge result and not what the server sent, hence the false flag: it
      // keeps `row.server` from being overwritten when the entity is applied again.
      from_table.push_back({uuid, hold->second, row.entityId.value_or(""), row.version, false});
    } else if (std::optional<SpaceEntity> parked = DecodeRowSpaceEntity(row.pendingApply)) {
      from_table.push_back({uuid, *parked, row.entityId.value_or(""), row.version, true,
                            row.serverPayloadUnrecognised});
    }
  }
  std::vector<SpaceArrival> from_page;
  std::set<std::string> page_ids;
  for (const PulledSpace& pulled : batch.spaces) {
    std::optional<std::string> extra;
    if (!pulled.payloadUnrecognised.empty()) extra = pulled.payloadUnrecognised;
    from_page.push_back({pulled.id, pulled.entity, pulled.serverId, pulled.version, true,
                         std::move(extra)});
    page_ids.insert(pulled.id);
  }
  // The sort must be stable: two arrivals for one Space keep their page order, so the later one is
  // handled last.
  std::stable_sort(from_page.begin(), from_page.end(),
                   [](const SpaceArrival& a, const SpaceArrival& b) { return a.id < b.id; });
  // A page arrival supersedes a parked or released one for the same Space.
  std::vector<SpaceArrival> work;
  for (SpaceArrival& arrival : from_table) {
    if (!page_ids.count(arrival.id)) work.push_back(std::move(arrival));
  }
  for (SpaceArrival& arrival : from_page) work.push_back(std::move(arrival));
  // All arriving stamps are observed before SnapshotLocal draws its own stamp further down. This
  // also happens for arrivals that end up parked or refused.
  HoldHlcWrites();
  for (const SpaceArrival& arrival : work) ObserveEntityStamps(arrival.entity);
  ReleaseHlcWrites();
  if (work.empty()) return;

  // A failed read is never taken for an absent Space: everything goes back
  // to how it was, and the arrivals wait when the model was merely not ready.
  auto park_all = [&] {
    // Restoring comes first, since parking writes into the table. All of `work` is then parked
    // again, including arrivals already applied in this pass, because the rollback removed their
    // results from the rows.
    table = rollback;
    if (access->ReadFailureIsTransient()) {
      for (const SpaceArrival& arrival : work) {
        // A released hold needs no parking: the restored row still has its `heldProfileUuid` and
        // `reconciled`, so the next pass can release it again.
        if (!arrival.isServerState) continue;
        SpaceSyncRow& row = table.rows[arrival.id];
        row.pendingApply = SpaceEntityEncode(arrival.entity);
        TakeServerState(row, arrival);
        ++space_counters_.parked;
      }
    } else {
      local_read_failed_ = true;
      AddFailure();
    }
  };
  // Defers one arrival while the loop goes on with the others. For a released hold the edited row
  // copy is dropped, which leaves the stored hold in place for another try.
  auto park_one = [&](const SpaceArrival& arrival, SpaceSyncRow& row) {
    if (arrival.isServerState) {
      row.pendingApply = SpaceEntityEncode(arrival.entity);
      // The server's id and version come along, so a later commit of this
      // Space is based on what the server holds.
      TakeServerState(row, arrival);
      table.rows[arrival.id] = row;
    }
    ++space_counters_.parked;
  };

  // The local baseline: what the local Spaces say now, for rows applied before.
  SpaceSyncTable unparked = table;
  std::set<std::string> applied_before;
  // Parked entities are cleared in the copy alone, so the snapshot is projected without them while
  // `table` keeps them for replay.
  for (auto& [uuid, row] : unparked.rows) {
    row.pendingApply.reset();
    if (DecodeRowSpaceEntity(row.reconciled)) applied_before.insert(uuid);
  }
  const std::optional<std::vector<LocalSpace>> first_read = access->SyncableSpaces();
  if (!first_read) {
    park_all();
    return;
  }
  std::map<std::string, SpaceEntity> baseline;
  // A Space without a readable `reconciled` gets no baseline, so its first arrival is applied as
  // it came instead of being merged with local values.
  for (auto& [uuid, entity] : SnapshotLocal(*first_read, unparked, false)) {
    if (applied_before.count(uuid)) baseline[uuid] = std::move(entity);
  }

  const int64_t now = NowMs();
  bool applied_any = false;
  for (const SpaceArrival& arrival : work) {
    if (IsStopping()) return;
    SpaceSyncRow row = RowOf(table, arrival.id);
    // The refusal is stamped on the row and the parked copy dropped, so the same entity is not
    // replayed from `pendingApply` in the next pass.
    if (LooksLikeAgentSpace(arrival.entity)) {
      row.refusedAtMs = now;
      row.pendingApply.reset();
      table.rows[arrival.id] = row;
      ++space_counters_.refused;
      continue;
    }
    // A late arrival does not bring a deleted Space back; it only clears what was parked.
    if (row.deletedAtMs) {
      row.pendingApply.reset();
      table.rows[arrival.id] = row;
      continue;
    }
    if (row.pendingDelete) {
      // The commit pass deletes it against the version just seen.
      TakeServerState(row, arrival);
      row.pendingApply.reset();
      table.rows[arrival.id] = row;
      ForgetUnreadable(table, arrival.id);
      continue;
    }

    // The default Space has a fixed id, so it skips the profile lookup, the hold and the binding
    // of a fresh local id.
    const bool is_default = arrival.id == kSyncDefaultSpaceId;
    std::optional<std::string> local_id = access->LocalIdForGlobalUuid(arrival.id);
    std::optional<std::string> local_profile;
    const std::string arrival_profile = RegisterText(arrival.entity.profileUuid);
    if (!is_default) {
      if (local_id) {
        // A binding may outlive its Space. If the Space is gone, the binding is removed and a
        // fresh id is bound below. An unknown answer ends the pass, because reading it as absent
        // would unbind a Space that may still exist.
        const LocalPresence presence = access->LocalSpacePresence(*local_id);
        if (presence == LocalPresence::kUnknown) {
          park_all();
          return;
        }
        if (presence == LocalPresence::kAbsent) {
          access->UnbindGlobalUuid(*local_id);
          local_id.reset();
        }
      }
      local_profile = access->LocalProfileFor(arrival_profile);
      if (local_profile) {
        // The same check for the profile mapping: a mapping to a vanished profile is forgotten,
        // and the arrival then continues as if the profile had never been mapped here.
        const LocalPresence presence = access->IsKnownLocalProfile(*local_profile);
        if (presence == LocalPresence::kUnknown) {
          park_all();
          return;
        }
        if (presence == LocalPresence::kAbsent) {
          access->ForgetProfileMapping(*local_profile);
          local_profile.reset();
        }
      }
      if (local_profile) {
        row.heldProfileUuid.reset();
        row.heldForLocalProfileId.reset();
      } else if (row.reconciled) {
        // Applied before: the Space follows the rest of the change but stays
        // on its local profile until the new one exists here.
        const std::optional<std::vector<LocalSpace>> listed = access->SyncableSpaces();
        if (!listed) {
          park_all();
          return;
        }
        row.heldProfileUuid = arrival_profile;
        row.heldForLocalProfileId.reset();
        // Records the profile the Space sits on while it waits. With no local Space there is
        // nothing to record and the field stays empty.
        if (local_id) {
          for (const LocalSpace& space : *listed) {
            if (space.id == *local_id) row.heldForLocalProfileId = space.profileId;
          }
        }
      } else {
        // Never applied here: wait until its profile exists.
        row.pendingApply = SpaceEntityEncode(arrival.entity);
        // `reconciled` stays empty, so later passes replay the parked entity through this same
        // branch until the profile resolves.
        TakeServerState(row, arrival);
        table.rows[arrival.id] = row;
        ++space_counters_.parked;
        continue;
      }
    }

    // Listed afresh for each arrival, since arrivals applied earlier in the loop may have changed
    // the local Spaces.
    const std::optional<std::vector<LocalSpace>> listed = access->SyncableSpaces();
    if (!listed) {
      park_all();
      return;
    }
    std::optional<LocalSpace> current;
    if (local_id) {
      for (const LocalSpace& space : *listed) {
        if (space.id == *local_id) current = space;
      }
    }
    // This is the only place where the default Space gets a `local_profile`. If the default
    // profile is not known, it stays empty and ApplySpaceEntity is called without one.
    if (is_default && !current) {
      const std::string profile = access->DefaultProfileName();
      const LocalPresence presence = access->IsKnownLocalProfile(profile);
      if (presence == LocalPresence::kUnknown) {
        park_all();
        return;
      }
      if (presence == LocalPresence::kKnown) local_profile = profile;
    }

    SpaceEntity merged = arrival.entity;
    // The baseline holds local edits made since `reconciled` was stored, and merging with it keeps
    // them in play. `reconciled` stands in when there is no baseline, for example when an earlier
    // arrival of this page was the Space's first.
    if (std::optional<SpaceEntity> reconciled = DecodeRowSpaceEntity(row.reconciled)) {
      const auto base = baseline.find(arrival.id);
      merged = MergeSpaceEntity(base != baseline.end() ? base->second : *reconciled,
                                arrival.entity);
    }
    if (!is_default && RegisterText(merged.profileUuid) != arrival_profile) {
      // The local profile change is the newer one.
      local_profile = access->LocalProfileFor(RegisterText(merged.profileUuid));
      // The hold was set for the arrival's profile. Say the arrival names P2, which is missing
      // here, but the merge keeps P1: once P1 resolves, there is nothing left to wait for.
      if (local_profile) {
        row.heldProfileUuid.reset();
        row.heldForLocalProfileId.reset();
      }
    }
    // The binding is made before the Space is applied, so the new local id already maps to the
    // arriving uuid. Failing to mint or bind an id parks this arrival alone.
    if (!is_default && !local_id) {
      const std::string fresh = config_.newUuid ? config_.newUuid() : std::string();
      if (!fresh.empty() && access->BindGlobalUuid(fresh, arrival.id)) {
        local_id = fresh;
      } else {
        AddFailure();
        park_one(arrival, row);
        continue;
      }
    }
    const std::optional<std::string> applied =
        ApplySpaceEntity(merged, current, local_id, local_profile, *access, config_.newUuid, now);
    if (!applied) {
      park_one(arrival, row);
      continue;
    }
    if (IsStopping()) return;
    // An id returned by ApplySpaceEntity is not taken as proof of a profile change, so the list is
    // read back. If the Space still shows its old profile, the arrival is parked and `reconciled`
    // keeps its earlier value.
    if (!is_default && local_profile && current && current->profileId != *local_profile) {
      const std::optional<std::vector<LocalSpace>> after = access->SyncableSpaces();
      if (!after) {
        park_all();
        return;
      }
      const bool moved = std::any_of(after->begin(), after->end(), [&](const LocalSpace& s) {
        return s.id == *applied && s.profileId == *local_profile;
      });
      if (!moved) {
        park_one(arrival, row);
        continue;
      }
    }
    // The two records can differ: `reconciled` gets the merged result, `server` exactly what
    // arrived. Where a local value won the merge, the difference between them shows it.
    row.reconciled = SpaceEntityEncode(merged);
    row.pendingProjection.reset();
    if (arrival.isServerState) row.server = SpaceEntityEncode(arrival.entity);
    TakeServerState(row, arrival);
    row.pendingApply.reset();
    table.rows[arrival.id] = row;
    ForgetUnreadable(table, arrival.id);
    ++space_counters_.applied;
    applied_any = true;
  }

  if (!applied_any) return;
  std::map<std::string, std::pair<std::string, std::string>> ranked;
  // Ranks come from all applied, visible rows and not just from this page, because one moved Space
  // shifts its neighbours. Merging the baseline in lets a local reorder count as well.
  for (const auto& [uuid, row] : table.rows) {
    if (row.hidden || row.deletedAtMs) continue;
    std::optional<SpaceEntity> reconciled = DecodeRowSpaceEntity(row.reconciled);
    if (!reconciled) continue;
    const std::optional<std::string> local = access->LocalIdForGlobalUuid(uuid);
    if (!local) continue;
    const auto base = baseline.find(uuid);
    const SpaceEntity entity =
        base != baseline.end() ? MergeSpaceEntity(base->second, *reconciled) : *reconciled;
    ranked[*local] = {RegisterText(entity.rank), uuid};
  }
  const std::optional<std::vector<LocalSpace>> all = access->AllSpaces();
  if (!all) {
    park_all();
    return;
  }
  // The order covers the whole pass, so a failure takes back every row change. Unlike in park_all,
  // nothing is parked here and the failure is counted.
  if (!access->ApplyOrder(ComputeSpaceOrder(*all, ranked))) {
    table = rollback;
    AddFailure();
  }
}

// Starts from the Spaces the model shows and removes those the table marks hidden or deleted, in
// case the model still lists them. An absent result means the list could not be read, which
// callers must not confuse with an empty set.
std::optional<std::set<std::string>> IxoSyncEngine::VisibleLocalSpaceIds(
    const SpaceSyncTable& table) {
  IxoSyncSpaceAccess* access = config_.spaceAccess;
  if (!access) return std::nullopt;
  const std::optional<std::vector<LocalSpace>> visible = access->VisibleSpaces();
  if (!visible) return std::nullopt;
  std::set<std::string> ids;
  for (const LocalSpace& space : *visible) ids.insert(space.id);
  for (const auto& [uuid, row] : table.rows) {
    if (!row.hidden && !row.deletedAtMs) continue;
    if (const std::optional<std::string> local = access->LocalIdForGlobalUuid(uuid)) {
      ids.erase(*local);
    }
  }
  return ids;
}

// Works through the page's tombstones and those still waiting in the table. Each one either hides
// its Space and settles the row, or leaves `pendingTombstone` set for a later pass.
void IxoSyncEngine::SpaceTombstonePass(const SpacePullBatch& batch, SpaceSyncTable& table) {
  IxoSyncSpaceAccess* access = config_.spaceAccess;
  if (IsStopping() || !access) return;
  std::vector<PulledSpaceTombstone> work = batch.tombstones;
  for (const auto& [uuid, row] : table.rows) {
    if (!row.pendingTombstone) continue;
    // The page's tombstone wins over the waiting one, so a Space is not handled twice and the
    // page's id and version are used.
    const bool listed = std::any_of(work.begin(), work.end(),
                                    [&](const PulledSpaceTombstone& t) { return t.id == uuid; });
    if (!listed) work.push_back({uuid, row.entityId.value_or(""), row.version});
  }
  if (work.empty() || IsStopping()) return;

  const int64_t now = NowMs();
  for (const PulledSpaceTombstone& tombstone : work) {
    SpaceSyncRow row = RowOf(table, tombstone.id);
    // A repeated tombstone leaves `deletedAtMs` at the time of the first one.
    if (row.deletedAtMs) {
      row.pendingTombstone = false;
      table.rows[tombstone.id] = row;
    } else {
      bool pending = false;
      // With no local Space there is nothing to hide, yet the row is still marked deleted, so an
      // entity arriving later for this uuid is dropped by the reconcile pass.
      if (const std::optional<std::string> local = access->LocalIdForGlobalUuid(tombstone.id)) {
        if (access->DefersTombstone(*local)) {
          pending = true;
        } else if (tombstone.id == kSyncDefaultSpaceId) {
          // The default Space goes only while another Space stays visible.
          const std::optional<std::set<std::string>> visible = VisibleLocalSpaceIds(table);
          // With {default, A} visible the default Space may go; with {default} alone, or an
          // unreadable list, it waits. Rows are stored after each tombstone, so Spaces hidden
          // earlier in this loop no longer count as visible.
          pending = !visible || *visible == std::set<std::string>{*local};
        }
        if (!pending && !access->Hide(*local)) pending = true;
      }
      if (pending) {
        row.pendingTombstone = true;
      } else {
        // Everything that was waiting on this row is cleared together, since a leftover parked
        // entity, hold or delete would keep acting on a Space that is gone.
        row.hidden = true;
        row.deletedAtMs = now;
        row.pendingTombstone = false;
        row.pendingDelete = false;
        row.deleteRejectRounds = 0;
        row.pendingApply.reset();
        row.pendingProjection.reset();
        row.serverPayloadUnrecognised.reset();
        row.heldProfileUuid.reset();
        row.heldForLocalProfileId.reset();
        TakeServerState(row, tombstone.serverId, tombstone.version);
        ++space_counters_.applied;
        ForgetUnreadable(table, tombstone.id);
      }
      table.rows[tombstone.id] = row;
    }
    // Checked after the row is stored, so a tombstone already carried out is on record when the
    // pass stops.
    if (IsStopping()) return;
  }
}

// Built on first use and kept in `owner_maps_`; later calls return the same maps until that member
// is reset.
const OwnedOwnerMaps& IxoSyncEngine::BuildOwnerMaps() {
  if (owner_maps_) return *owner_maps_;
  OwnedOwnerMaps maps;
  const SpaceSyncTable table = LoadSpaceTable();
  IxoSyncSpaceAccess* access = config_.spaceAccess;
  if (access) {
    for (const auto& [local, global] : access->GlobalUuidMap()) {
      maps.spaceGlobalByLocal[local] = global;
      maps.spaceLocalByGlobal[global] = local;
    }
  }
  // Set after the uuid map is copied, so the default Space maps to itself whatever that map says,
  // even without a Space access.
  maps.spaceGlobalByLocal[kSyncDefaultSpaceId] = kSyncDefaultSpaceId;
  maps.spaceLocalByGlobal[kSyncDefaultSpaceId] = kSyncDefaultSpaceId;
  const std::optional<std::vector<LocalSpace>> listed =
      access ? access->SyncableSpaces() : std::nullopt;
  if (!listed) {
    // No kind plans against owners it cannot see.
    for (OwnedKindAdapter* kind : config_.kinds) {
      // Only the first hold of a kind counts as a failure, because inserting a name already held
      // reports false.
      if (held_kinds_.insert(kind->Name()).second) ++kind_stats_[kind->Name()].failed;
    }
  } else {
    for (const LocalSpace& space : *listed) {
      maps.profileBySpace[space.id] = space.profileId;
      const auto global = maps.spaceGlobalByLocal.find(space.id);
      if (global != maps.spaceGlobalByLocal.end()) {
        const auto row = table.rows.find(global->second);
        // A Space with no row yet counts as live; a hidden or purged one does not. A Space without
        // a global uuid is in neither group and only gets its profile entry.
        if (row == table.rows.end() || (!row->second.hidden && !row->second.purgedAtMs)) {
          maps.liveSpaceGlobals.insert(global->second);
        }
      }
      if (!maps.profileGlobalByLocal.count(space.profileId)) {
        if (const std::optional<std::string> uuid = access->ProfileUuidFor(space.profileId)) {
          maps.profileGlobalByLocal[space.profileId] = *uuid;
          maps.profileLocalByGlobal[*uuid] = space.profileId;
        }
      }
    }
  }
  owner_maps_ = std::move(maps);
  return *owner_maps_;
}

// Offers a kind's parked rows to its adapter again, then clears those that landed. Each kind gets
// one try while its name stays in `relanded_kinds_`, and a held kind uses up that try too.
void IxoSyncEngine::RetryPendingLandings(OwnedKindAdapter& kind, const OwnedOwnerMaps& maps) {
  const std::string name = kind.Name();
  if (IsStopping() || !relanded_kinds_.insert(name).second || held_kinds_.count(name)) return;
  const auto cached = owned_tables_.find(name);
  if (cached == owned_tables_.end() || !WaitsOf(name, cached->second).parked) return;
  std::map<std::string, ParkedOwnedItem> parked;
  for (const auto& [key, row] : cached->second.rows) {
    if (row.pendingApply) parked[key] = {*row.pendingApply, row.pendingOwnerUuid};
  }
  if (parked.empty()) return;
  const std::set<std::string> dealt = kind.AdoptParked(parked, maps, wall_clock_offset_ms_).handledKeys;
  // Frees the copied payloads before the table is edited and written.
  parked = {};
  // Changed in place and handed to the write with the rows it changed: a
  // copy of a large table costs more than the round, and the journal then
  // takes those rows alone.
  OwnedTable& table = cached->second;
  OwnedTableEdits edits(table);
  bool changed = false;
  for (const std::string& key : dealt) {
    const auto it = table.rows.find(key);
    if (it == table.rows.end()) continue;
    OwnedTableRow& row = it->second;
    // A handled key is not enough: the row must show it, with `reconciled` byte for byte equal to
    // the parked entity. A row with neither value has nothing left to land and is cleared too. Any
    // other row stays parked.
    const bool landed = row.reconciled && row.pendingApply && *row.reconciled == *row.pendingApply;
    if (landed || (!row.reconciled && !row.pendingApply)) {
      // Has to come before the resets, so that Undo can put the row back as it was.
      edits.Keep(key);
      row.pendingApply.reset();
      row.pendingOwnerUuid.reset();
      row.parkedForScope = false;
      changed = true;
    }
  }
  if (!changed) return;
  // The edits were made in the cached table itself, so without the undo it would hold changes that
  // were never written.
  if (IsStopping()) {
    edits.Undo();
    return;
  }
  (void)WriteOwnedTable(kind, std::move(table));
}


}  // namespace ixo_client::sync
