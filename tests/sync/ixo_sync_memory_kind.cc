/*
 * Syncs an in-memory map of folders, each with a parent and a title, using bookmark payloads.
 * ScanLocal encodes the items for sending, and ReconcileLocal turns table rows whose item has
 * vanished into pending deletions. Plan merges what arrives with the local items field by field
 * and puts parents before children; Land then applies those actions to a copy that replaces the
 * map. The map is the state that these steps share, and a few flags make its reads or landings
 * fail on demand.
 */
#include "ixo_sync_memory_kind.h"

#include <algorithm>

#include "ixo_sync_bookmark_ops.h"
#include "ixo_sync_merge.h"

namespace ixo_client::sync {

namespace {

const std::string& Text(const OptionalSyncFieldValue& field) {
  return field.ValueOrDefault().string_value;
}

// A text that has not changed keeps the stamp of the last synced copy, so encoding an untouched
// item does not look like a new edit. With a base title "A" stamped 10 and a current stamp of 50,
// "A" stays at 10 and "B" gets 50.
OptionalSyncFieldValue Stamped(const std::string& text, const OptionalSyncFieldValue* base,
                               int64_t stamp) {
  SyncFieldValue value = SyncFieldValue::FromString(text);
  value.updatedAtMs =
      base && *base && (*base)->Encoded() == value.Encoded() ? (*base)->updatedAtMs : stamp;
  return value;
}

std::optional<BookmarkEntity> EntityOf(const std::string& payload) {
  EntityPayload decoded;
  if (!DecodeEntityPayload(payload, decoded)) return std::nullopt;
  return ExtractBookmarkEntity(decoded);
}

std::string PayloadOf(const BookmarkEntity& entity) {
  return EncodeEntityPayload(MakeBookmarkPayload(entity));
}

int64_t LargestStamp(const BookmarkEntity& e) {
  return std::max(e.parentId.ValueOrDefault().updatedAtMs, e.title.ValueOrDefault().updatedAtMs);
}

// The planning steps this kind adds to the shared template: parents that
// are not known yet park their children, a parent cycle is cut at its
// largest id, and parents are planned before their children.
struct MemoryTreeKind {
  using Entity = BookmarkEntity;

  // The passes depend on their order. Waiting children leave the parent map before cycles are
  // looked for, and cycles are cut before depths are measured.
  static OwnedPlan PlanSteps(const std::vector<OwnedArrival<Entity>>& arrivals,
                             const std::map<std::string, ParkedOwnedItem>& /*parked*/,
                             const OwnedTable& /*table*/, const OwnerResolver& /*resolver*/,
                             const OwnedPlanContext& context) {
    OwnedPlan plan;
    // Holds pointers into arrivals, which must not change meanwhile. If a key arrives twice, the
    // later entry counts.
    std::map<std::string, const OwnedArrival<Entity>*> by_key;
    for (const auto& arrival : arrivals) by_key[arrival.key] = &arrival;

    // Parent links as they will be once everything lands.
    std::map<std::string, std::string> parent;
    for (const auto& [id, p] : context.localRefs) {
      if (!p.empty()) parent[id] = p;
    }
    for (const auto& [key, arrival] : by_key) {
      const std::string& p = Text(arrival->entity.parentId);
      if (p.empty()) {
        // The arrival moves the item to the top level, so the link taken from the local tree has
        // to go.
        parent.erase(key);
      } else {
        parent[key] = p;
      }
    }

    // An arrival whose parent is neither here nor arriving waits for it,
    // and so do its own arriving children.
    std::set<std::string> waiting;
    // Repeats until a pass adds nothing, because an item may be checked before its parent turns
    // out to be waiting. With a under b and b under an unknown x, the first pass accepts a and
    // parks b, and the second parks a.
    for (bool grew = true; grew;) {
      grew = false;
      for (const auto& [key, arrival] : by_key) {
        if (waiting.count(key)) continue;
        const std::string& p = Text(arrival->entity.parentId);
        if (p.empty()) continue;
        // A local parent that is about to be deleted does not count as known. An arriving parent
        // counts as long as it is not waiting itself.
        const bool known = (context.localFolderIds.count(p) && !context.tombstoneIds.count(p)) ||
                           (by_key.count(p) && !waiting.count(p));
        if (!known) {
          waiting.insert(key);
          grew = true;
        }
      }
    }
    for (const std::string& key : waiting) {
      // The parent's id is stored with the payload as what the item waits for.
      plan.parked[key] = {PayloadOf(by_key[key]->entity), Text(by_key[key]->entity.parentId)};
      parent.erase(key);
    }

    // Cut every cycle among the arrivals at its largest id.
    std::set<std::string> cut;
    for (const auto& [key, arrival] : by_key) {
      if (waiting.count(key)) continue;
      std::vector<std::string> path{key};
      std::string at = key;
      // The walk stops at the top or on coming back to its start. The limit ends walks that run
      // into a cycle which does not contain the start.
      for (size_t steps = 0; steps <= parent.size(); ++steps) {
        auto up = parent.find(at);
        if (up == parent.end()) break;
        at = up->second;
        if (at == key) {
          // Choosing the largest id makes the result independent of where the walk begins. If a is
          // under b and b under a, b is cut: it moves to the top and a stays below it.
          const std::string largest = *std::max_element(path.begin(), path.end());
          if (by_key.count(largest)) {
            cut.insert(largest);
            parent.erase(largest);
          }
          break;
        }
        path.push_back(at);
      }
    }

    std::vector<std::string> order;
    for (const auto& [key, arrival] : by_key) {
      if (!waiting.count(key)) order.push_back(key);
    }
    const std::map<std::string, int> depth = ParentDepths(order, parent);
    // The ids are already sorted, and a stable sort keeps that order within one depth, so the same
    // input gives the same plan.
    std::stable_sort(order.begin(), order.end(), [&depth](const auto& a, const auto& b) {
      return depth.at(a) < depth.at(b);
    });
    for (const std::string& key : order) {
      const OwnedArrival<Entity>& arrival = *by_key[key];
      OwnedAction action;
      action.id = key;
      action.kind = context.localFolderIds.count(key) ? kOwnedUpdate : kOwnedCreate;
      action.payload = PayloadOf(arrival.entity);
      // An empty override means the top level. Plan() later writes it into the payload.
      if (cut.count(key)) action.parentOverride = std::string();
      plan.actions.push_back(std::move(action));
      plan.maxStamp = std::max(plan.maxStamp, LargestStamp(arrival.entity));
      // Items taken up again from the parked set have no server id and so leave no server
      // information.
      if (!arrival.serverId.empty()) plan.serverInfo[key] = {arrival.serverId, arrival.version};
    }
    for (const std::string& key : context.tombstoneIds) plan.appliedTombstones.insert(key);
    return plan;
  }
};

}  // namespace

// The bookmark's own id is the table key; other payloads, and bookmarks without an id, get none.
std::optional<std::string> MemoryKind::TableKeyOf(const EntityPayload& payload) const {
  if (payload.payloadCase != kPayloadBookmark || payload.bookmark.id.empty()) return std::nullopt;
  return payload.bookmark.id;
}

std::vector<std::string> MemoryKind::OwnerCandidates(const std::string& payload) const {
  const std::optional<BookmarkEntity> entity = EntityOf(payload);
  return entity ? BookmarkOwnerRefs(*entity) : std::vector<std::string>{};
}

std::set<std::string> MemoryKind::KnownIds() {
  std::set<std::string> ids;
  for (const auto& [id, item] : items) ids.insert(id);
  return ids;
}

std::string MemoryKind::Encode(const std::string& id, const MemoryItem& item,
                               const std::optional<std::string>& base, int64_t stamp) {
  // A base that cannot be decoded counts as no base, and then all three fields take the new stamp.
  const std::optional<BookmarkEntity> old = base ? EntityOf(*base) : std::nullopt;
  BookmarkEntity entity;
  entity.id = id;
  entity.isFolder = true;
  entity.spaceUuid = Stamped(kMemoryKindSpace, old ? &old->spaceUuid : nullptr, stamp);
  entity.parentId = Stamped(item.parent, old ? &old->parentId : nullptr, stamp);
  entity.title = Stamped(item.title, old ? &old->title : nullptr, stamp);
  return PayloadOf(entity);
}

std::optional<MemoryItem> MemoryKind::Decode(const std::string& payload) {
  const std::optional<BookmarkEntity> entity = EntityOf(payload);
  if (!entity) return std::nullopt;
  return MemoryItem{Text(entity->parentId), Text(entity->title)};
}

OwnedActionGroups MemoryKind::ScanLocal(const OwnedTable& table, const OwnedOwnerMaps&,
                                        int64_t hlc_now, int64_t, int64_t) {
  OwnedActionGroups groups;
  if (reads_fail || refresh_fails) {
    // Says that the items could not be read. An empty result alone would look like a model from
    // which everything had been deleted.
    groups.localUnavailable = 1;
    return groups;
  }
  for (const auto& [id, item] : items) {
    auto row = table.rows.find(id);
    const std::optional<std::string> base =
        row != table.rows.end() ? row->second.reconciled : std::nullopt;
    groups.localPayloads[id] = Encode(id, item, base, hlc_now);
    groups.owners[id] = kMemoryKindSpace;
  }
  return groups;
}

bool MemoryKind::ReconcileLocal(const OwnedTable& table, const OwnedOwnerMaps&, int64_t stamp,
                                OwnedRowSet& rows) {
  // A failed read looks like an empty model: what it would conclude is
  // handed back with the failure, and must not be used.
  const bool failed = reads_fail || refresh_fails;
  for (const auto& [id, row] : table.rows) {
    // Only a row that was once in sync can have been deleted here. Rows already deleted, awaiting
    // deletion or still to be applied are left alone, as a missing item means nothing new for
    // them.
    if (!row.reconciled || row.deletedAtMs || row.pendingDelete || row.pendingApply ||
        (!failed && items.count(id))) {
      continue;
    }
    // The table is const: the changed copy goes back in rows, for the caller to store.
    OwnedTableRow deleted = row;
    deleted.pendingDelete = true;
    deleted.deleteDecidedAtMs = stamp;
    rows.rows[id] = deleted;
    rows.ids.push_back(id);
  }
  return !failed;
}

OwnedPlanOutput MemoryKind::Plan(const OwnedPlanInput& input) {
  ++plan_calls;
  OwnedPlanContext context;
  for (const auto& [id, item] : items) {
    context.localFolderIds.insert(id);
    context.localRefs[id] = item.parent;
  }
  context.tombstoneIds = input.tombstonedKeys;

  OwnedPlanOutput output;
  std::vector<OwnedArrival<BookmarkEntity>> arrivals;
  std::set<std::string> arriving;
  // Used for new arrivals and for parked items, which come without a server id. Payloads that
  // cannot be decoded or have no id are counted as rejected and go no further.
  auto add = [&](const std::string& payload, const std::string& server_id, int64_t version) {
    std::optional<BookmarkEntity> server = EntityOf(payload);
    if (!server || server->id.empty()) {
      ++output.rejections;
      return;
    }
    arriving.insert(server->id);
    const std::string key = server->id;
    BookmarkEntity merged = *server;
    auto local = items.find(key);
    auto known = input.table.rows.find(key);
    if (local == items.end() && known != input.table.rows.end() && known->second.reconciled &&
        !known->second.deletedAtMs) {
      // Deleted here since it was last in sync: an unchanged server copy
      // waits for that deletion to be committed; a newer one brings it back.
      if (payload == known->second.server || payload == known->second.reconciled) {
        ++output.skips;
        return;
      }
      output.withdrawnDeletes.insert(key);
    }
    if (local != items.end()) {
      auto row = input.table.rows.find(key);
      const std::optional<std::string> base =
          row != input.table.rows.end() ? row->second.reconciled : std::nullopt;
      const BookmarkEntity mine = *EntityOf(Encode(key, local->second, base, input.hlcNow));
      // Each field is settled separately, so a rename here and a move elsewhere can both survive:
      // the title is then the local one and the parent the server's.
      merged.parentId = MergeRegister(mine.parentId, server->parentId);
      merged.title = MergeRegister(mine.title, server->title);
      // The local side won a field: the server must hear of it again.
      if (PayloadOf(merged) != payload) output.recommitIds.insert(key);
    }
    // Only real arrivals show what the server holds now; a parked payload may be older.
    if (!server_id.empty()) output.serverSnapshots[key] = payload;
    arrivals.push_back({key, std::move(merged), server_id, version});
  };
  for (const PlannedArrival& arrival : input.arrivals) {
    add(arrival.payload, arrival.serverId, arrival.version);
  }
  // Runs after the arrivals, so that a parked copy is dropped when the same item has just arrived
  // anew.
  for (const auto& [key, item] : input.parked) {
    if (!arriving.count(key)) add(item.payload, "", 0);
  }

  // Assigns only the base part of output; the fields that OwnedPlanOutput adds itself keep what
  // was gathered above.
  static_cast<OwnedPlan&>(output) = OwnedPlanFor<MemoryTreeKind>(
      std::move(arrivals), input.parked, input.table, input.owners.Resolver(), context);
  // A cut cycle's new place is a local decision, stamped as one so that it
  // wins on every device.
  for (OwnedAction& action : output.actions) {
    if (!action.parentOverride || !action.payload) continue;
    std::optional<BookmarkEntity> entity = EntityOf(*action.payload);
    SyncFieldValue top = SyncFieldValue::FromString(*action.parentOverride);
    top.updatedAtMs = input.hlcNow;
    entity->parentId = top;
    action.payload = PayloadOf(*entity);
    // The new place is now in the payload, so the override is cleared and Land() needs to read
    // only the payload.
    action.parentOverride.reset();
    output.recommitIds.insert(action.id);
    ++output.restamps;
    // The new stamp must be included in the plan's largest one, which was taken before the
    // restamp.
    output.maxStamp = std::max(output.maxStamp, input.hlcNow);
  }
  return output;
}

OwnedLandingOutcome MemoryKind::Land(const OwnedLandingInput& input) {
  ++land_calls;
  // Runs before the flags and the items are read, so a change made by the hook still affects this
  // landing.
  if (on_land) on_land();
  OwnedLandingOutcome outcome;
  if (land_fails || reads_fail) {
    // Refused whole: nothing changes locally and everything waits.
    for (const OwnedAction& action : input.actions) outcome.heldKeys.insert(action.id);
    outcome.keptTombstones = input.appliedTombstones;
    return outcome;
  }
  // All changes go to a copy that replaces the items at the end, so the actions can build on each
  // other before the real map changes.
  std::map<std::string, MemoryItem> working = items;
  std::vector<std::string> order;
  for (const OwnedAction& action : input.actions) {
    if (action.kind == kOwnedRemoveOrphan) {
      working.erase(action.id);
      outcome.landedKeys.insert(action.id);
      outcome.deletedKeys.insert(action.id);
      continue;
    }
    const std::optional<MemoryItem> item = action.payload ? Decode(*action.payload) : std::nullopt;
    // The parent must be present in the working copy, where earlier actions have already taken
    // effect. A parent planned before its child therefore lets both land; in the opposite order
    // the child would be held.
    if (!item || (!item->parent.empty() && !working.count(item->parent))) {
      outcome.heldKeys.insert(action.id);
      continue;
    }
    working[action.id] = *item;
    order.push_back(action.id);
    outcome.landedKeys.insert(action.id);
    outcome.reconciledSnapshots[action.id] = *action.payload;
  }
  // Deletions come after the actions, so an id that appears in both ends up removed.
  for (const std::string& key : input.appliedTombstones) working.erase(key);
  items = std::move(working);
  // Grows over all landings and lists only created or updated items, not removals.
  landed_order.insert(landed_order.end(), order.begin(), order.end());
  return outcome;
}

}  // namespace ixo_client::sync
