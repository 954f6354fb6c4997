// Planning and landing of the bookmark kind: arrivals merged with their
// local rows, anchors checked (an item waits for a folder or Space that is
// not here yet), parent cycles repaired, parents planned first; a plan lands
// as one batch per Space, each in one database transaction, so a failed
// batch leaves that Space as it was and its items wait for the next round.
#include <algorithm>
#include <climits>
#include <deque>
#include <memory>
#include <string_view>
#include <tuple>
#include <unordered_map>

#include "ixo_sync_bookmark_kind.h"
#include "ixo_sync_bookmark_ops.h"
#include "ixo_sync_entity_text.h"
#include "ixo_sync_ranks.h"

namespace ixo_client::sync {

namespace {

bool Vanishing(const std::string& id, const OwnedTable& table, const std::set<std::string>& tombs) {
  if (tombs.count(id)) return true;
  auto row = table.rows.find(id);
  return row != table.rows.end() && (row->second.deletedAtMs || row->second.pendingDelete);
}

// The planner steps the shared template runs for bookmarks.
struct BookmarkKind {
  using Entity = BookmarkEntity;

  static OwnedPlan PlanSteps(std::vector<OwnedArrival<Entity>>&& arrivals,
                             const std::map<std::string, ParkedOwnedItem>& /*parked*/,
                             const OwnedTable& table, const OwnerResolver& resolver,
                             const OwnedPlanContext& context) {
    OwnedPlan plan;
    using Planned = std::map<std::string, BookmarkEntity>;
    Planned planned;
    // The bytes of entities that stay as they arrived: copied, not encoded.
    // Keyed by the planned ids, each let go before its entry is.
    std::unordered_map<std::string_view, const std::string*> bytes_of;
    bytes_of.reserve(arrivals.size());
    for (auto& arrival : arrivals) {
      // The arrivals come in id order: each goes in at the end.
      const auto at = planned.try_emplace(planned.end(), std::move(arrival.key));
      at->second = std::move(arrival.entity);
      if (arrival.encoded) bytes_of[at->first] = arrival.encoded;
    }
    auto encoded = [&](Planned::iterator at) {
      auto known = bytes_of.find(at->first);
      return known != bytes_of.end() ? *known->second : EncodeBookmarkPayload(at->second);
    };

    // The local folders a cycle can pass through: those not planned and
    // not going.
    std::map<std::string, BookmarkEntity> local_folders;
    for (const auto& [id, bytes] : context.localRewrites) {
      if (planned.count(id) || Vanishing(id, table, context.tombstoneIds)) continue;
      std::optional<BookmarkEntity> entity = DecodeBookmarkPayload(bytes);
      if (entity && entity->isFolder) local_folders.emplace_hint(local_folders.end(), id, std::move(*entity));
    }
    // Items a cycle repair placed anew.
    std::set<std::string> relocated;
    int64_t cycle_stamp = 0;
    std::vector<std::string> joined;  // local folders a repair planned, in repair order
    for (const std::string& id :
         BreakBookmarkCycles(planned, local_folders, table, &cycle_stamp, &joined)) {
      bytes_of.erase(id);
      plan.withdrawnDeletes.erase(id);
      plan.plannerKeys.insert(id);  // repaired here: the server must hear of it
      relocated.insert(id);
      ++plan.restamps;
    }
    std::map<std::string, BookmarkEntity>().swap(local_folders);
    plan.maxStamp = std::max(plan.maxStamp, cycle_stamp);

    // An item under a folder that is going lands at its Space's top level
    // instead of vanishing with it; the entity itself stays as it came.
    std::set<std::string> orphaned;
    for (const auto& [id, entity] : planned) {
      const std::string& parent = RegisterText(entity.parentId);
      if (parent.empty() || planned.count(parent) || !Vanishing(parent, table, context.tombstoneIds)) {
        continue;
      }
      orphaned.insert(orphaned.end(), id);
    }

    // Each item's planned parent found once, by position in id order.
    std::vector<Planned::iterator> items;
    items.reserve(planned.size());
    for (auto at = planned.begin(); at != planned.end(); ++at) items.push_back(at);
    constexpr size_t kNone = static_cast<size_t>(-1);
    auto position_of = [&](const std::string& id) {
      auto at = std::lower_bound(items.begin(), items.end(), id,
                                 [](Planned::iterator item, const std::string& key) { return item->first < key; });
      return at != items.end() && (*at)->first == id ? static_cast<size_t>(at - items.begin()) : kNone;
    };
    std::vector<size_t> parent_at(items.size(), kNone);
    // Items whose folder or Space is neither here nor planned wait for it,
    // and so does everything planned below them. What an item waits for:
    // null while it does not.
    std::vector<const std::string*> waits_for(items.size(), nullptr);
    for (size_t i = 0; i < items.size(); ++i) {
      const BookmarkEntity& entity = items[i]->second;
      const std::string& parent = RegisterText(entity.parentId);
      if (parent.empty() || orphaned.count(items[i]->first)) {
        const std::string& owner = RegisterText(entity.spaceUuid);
        const bool live = resolver.localSpaceOf && resolver.localSpaceOf(owner) &&
                          (!resolver.isLiveOwner || resolver.isLiveOwner(owner));
        if (!live) waits_for[i] = &owner;
      } else if ((parent_at[i] = position_of(parent)) != kNone) {
        if (!items[parent_at[i]]->second.isFolder) waits_for[i] = &parent;
      } else if (!context.localFolderIds.count(parent)) {
        waits_for[i] = &parent;
      }
    }
    for (bool grew = true; grew;) {
      grew = false;
      for (size_t i = 0; i < items.size(); ++i) {
        if (waits_for[i] || parent_at[i] == kNone || !waits_for[parent_at[i]]) continue;
        waits_for[i] = &RegisterText(items[i]->second.parentId);
        grew = true;
      }
    }
    for (size_t i = 0; i < items.size(); ++i) {
      if (!waits_for[i]) continue;
      plan.parked.emplace_hint(plan.parked.end(), items[i]->first,
                               ParkedOwnedItem{encoded(items[i]), *waits_for[i]});
    }

    // Parents are planned before their children, as passes over the items
    // in list order (the arrivals by id, then the folders a repair joined)
    // would place them: an item goes in the pass of a parent listed before
    // it, one pass later when the parent is listed after it. Computed up
    // each chain once rather than pass by pass: a chain can be thousands
    // long. A cycle left in place, and what hangs below it, is never
    // placed: it is dropped and counted as refused.
    std::vector<size_t> listed(items.size(), kNone);
    {
      const std::set<std::string> late(joined.begin(), joined.end());
      size_t next_at = 0;
      for (size_t i = 0; i < items.size(); ++i) {
        if (!late.count(items[i]->first)) listed[i] = next_at++;
      }
      for (const std::string& id : joined) {
        const size_t i = position_of(id);
        if (i != kNone && listed[i] == kNone) listed[i] = next_at++;
      }
    }
    constexpr int kUnknown = -2, kOnWalk = -1, kNever = 0;
    std::vector<int> pass(items.size(), kUnknown);
    std::vector<size_t> walk;
    for (size_t i = 0; i < items.size(); ++i) {
      if (waits_for[i] || pass[i] != kUnknown) continue;
      walk.clear();
      int above = kNever;
      size_t at = i;
      for (;;) {
        if (pass[at] != kUnknown) {
          above = pass[at] == kOnWalk ? kNever : pass[at];
          break;
        }
        if (parent_at[at] == kNone || parent_at[at] == at) {
          pass[at] = above = 1;
          break;
        }
        pass[at] = kOnWalk;
        walk.push_back(at);
        at = parent_at[at];
      }
      for (size_t k = walk.size(); k-- > 0;) {
        if (above != kNever && listed[at] > listed[walk[k]]) ++above;
        at = walk[k];
        pass[at] = above;
      }
    }
    std::vector<std::tuple<int, size_t, size_t>> by_pass;  // pass, list place, item
    by_pass.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
      if (waits_for[i]) continue;
      if (pass[i] == kNever) {
        ++plan.rejections;
        continue;
      }
      by_pass.emplace_back(pass[i], listed[i], i);
    }
    std::sort(by_pass.begin(), by_pass.end());
    plan.actions.reserve(plan.actions.size() + by_pass.size());
    auto add = [&](const std::string& id, int32_t kind, std::string payload,
                   const std::shared_ptr<const BookmarkEntity>& entity) {
      OwnedAction& action = plan.actions.emplace_back();
      action.id = id;
      action.kind = kind;
      if (kind != kOwnedUpdate && orphaned.count(id)) action.parentOverride = "";
      action.payload = std::move(payload);
      // The landing reads the entity itself rather than decoding the bytes.
      action.bookmark = entity;
      return &action;
    };
    auto copy_entry = [&](const std::string& id) {
      if (auto entry = context.placementEntries.find(id); entry != context.placementEntries.end()) {
        plan.entries[id] = entry->second;
      }
    };
    for (const auto& [item_pass, item_place, i] : by_pass) {
      const Planned::iterator at = items[i];
      const std::string& id = at->first;
      std::string payload = encoded(at);
      auto entity = std::make_shared<const BookmarkEntity>(std::move(at->second));
      // A bound row takes its place; its content changes only where the
      // joined copy differs from the local bookmark.
      if (auto adopted = context.adoptedPairs.find(id); adopted != context.adoptedPairs.end()) {
        const bool rewrite = context.adoptedLocalRewrites.count(id) > 0;
        add(id, kOwnedBind, rewrite ? payload : std::move(payload), entity)->localRef =
            adopted->second;
        if (rewrite) add(id, kOwnedUpdate, std::move(payload), entity);
        continue;
      }
      // A row held here and agreed before: it moves only when its place
      // or rank changed, and its content is changed where it stands.
      const OwnedTableRow* row = nullptr;
      if (auto known = table.rows.find(id); known != table.rows.end()) row = &known->second;
      std::optional<BookmarkEntity> reconciled =
          row && context.localRewrites.count(id) ? DecodeBookmarkPayload(row->reconciled) : std::nullopt;
      if (!reconciled) {
        add(id, kOwnedCreate, std::move(payload), entity);
        continue;
      }
      const bool move = relocated.count(id) || orphaned.count(id) ||
                        BookmarkOwnerRefs(*reconciled) != BookmarkOwnerRefs(*entity) ||
                        RegisterText(reconciled->rank) != RegisterText(entity->rank);
      const bool update = BookmarkContentSignature(*reconciled) != BookmarkContentSignature(*entity);
      if (!move && !update) {
        if (row->reconciled != payload) plan.reconciledSnapshots[id] = std::move(payload);
        continue;
      }
      if (move) {
        add(id, kOwnedMove, update ? payload : std::move(payload), entity);
        copy_entry(id);
      }
      if (update) {
        add(id, kOwnedUpdate, std::move(payload), entity);
        copy_entry(id);
      }
    }
    return plan;
  }
};

// The model as a landing will leave it: the cached rows, and apart from
// them the rows the landing changes or makes, so a landing of a few rows
// copies a few rows rather than the whole cache.
class WorkingRows {
 public:
  // The lookups are of `base`; all three stay as they are while it lives.
  WorkingRows(const std::vector<LocalBookmark>& base, const BookmarkRowLookup& by_guid,
              const BookmarkRowLookup& by_sync_id)
      : base_(base), by_guid_(by_guid), by_sync_id_(by_sync_id) {}

  const LocalBookmark* Find(const std::string& guid) const {
    if (auto added = added_at_.find(guid); added != added_at_.end()) return &added_[added->second];
    const size_t at = by_guid_.Find(guid);
    return at == BookmarkRowLookup::npos ? nullptr : At(at);
  }
  // The row of `guid`, which Find knows, to change.
  LocalBookmark& Edit(const std::string& guid) {
    if (auto added = added_at_.find(guid); added != added_at_.end()) return added_[added->second];
    const size_t i = by_guid_.Find(guid);
    const LocalBookmark& source = base_.at(i);
    auto [edited, fresh] = edited_.try_emplace(i);
    if (fresh) edited->second = source;
    return edited->second;
  }
  // The row where it stays for the life of this object.
  const LocalBookmark& Add(LocalBookmark row) {
    const LocalBookmark& added = added_.emplace_back(std::move(row));
    added_at_[added.guid.view()] = added_.size() - 1;
    if (added.syncId) bound_[*added.syncId] = &added.guid.str();
    return added;
  }
  // Binds the sync id an edited row now has to it.
  void Bind(const LocalBookmark& edited) { bound_[*edited.syncId] = &edited.guid.str(); }
  const std::string* GuidOf(std::string_view sync_id) const {
    if (auto bound = bound_.find(sync_id); bound != bound_.end()) return bound->second;
    const size_t known = by_sync_id_.Find(sync_id);
    return known == BookmarkRowLookup::npos ? nullptr : &base_[known].guid.str();
  }
  size_t size() const { return base_.size() + added_.size(); }
  bool Edited(size_t i) const { return edited_.count(i) != 0; }
  // The rows this landing changed or made, as they are now.
  template <typename Visit>
  void ForEachChanged(Visit&& visit) const {
    for (const auto& [i, row] : edited_) visit(row);
    for (const LocalBookmark& row : added_) visit(row);
  }
  // Every row, the cached ones in their order, then the new ones.
  template <typename Visit>
  void ForEach(Visit&& visit) const {
    for (size_t i = 0; i < base_.size(); ++i) visit(*At(i));
    for (const LocalBookmark& row : added_) visit(row);
  }

 private:
  const LocalBookmark* At(size_t i) const {
    auto edited = edited_.find(i);
    return edited == edited_.end() ? &base_[i] : &edited->second;
  }

  const std::vector<LocalBookmark>& base_;
  const BookmarkRowLookup& by_guid_;
  const BookmarkRowLookup& by_sync_id_;
  std::unordered_map<size_t, LocalBookmark> edited_;
  std::deque<LocalBookmark> added_;  // stays where it is as it grows
  // Keyed and valued by the texts of the rows above, which stay where
  // they are and never change their guid, nor a sync id once bound.
  std::unordered_map<std::string_view, size_t> added_at_;
  std::unordered_map<std::string_view, const std::string*> bound_;
};

}  // namespace

std::set<std::string> BreakBookmarkCycles(std::map<std::string, BookmarkEntity>& planned,
                                          const std::map<std::string, BookmarkEntity>& local,
                                          const OwnedTable& table, int64_t* stamp_out,
                                          std::vector<std::string>* joined) {
  std::set<std::string> repaired;
  // Each member as the plan sees it: planned, else a local folder.
  auto view = [&](const std::string& id) -> const BookmarkEntity* {
    if (auto it = planned.find(id); it != planned.end()) return &it->second;
    if (auto it = local.find(id); it != local.end()) return &it->second;
    return nullptr;
  };
  // The parent's id, which stays as it is while one search runs.
  auto next = [&](const std::string& id) -> const std::string* {
    const BookmarkEntity* entity = view(id);
    if (!entity) return nullptr;
    const std::string* parent = &RegisterText(entity->parentId);
    if (parent->empty() || *parent == id || !view(*parent)) return nullptr;
    return parent;
  };
  std::vector<const std::string*> path;
  for (;;) {
    std::optional<std::vector<std::string>> cycle;
    // The walk that first reached each item: one entry per item for the
    // whole search rather than a map per walk. A walk that comes back to
    // an item of its own has found a cycle; one that reaches an item of an
    // earlier walk stops there.
    std::unordered_map<std::string_view, size_t> walk_of;
    walk_of.reserve(2 * planned.size());
    size_t walk = 0;
    for (const auto& [start, entity] : planned) {
      ++walk;
      if (walk_of.count(start)) continue;
      path.clear();
      for (const std::string* at = &start; at; at = next(*at)) {
        const auto [reached, fresh] = walk_of.try_emplace(*at, walk);
        if (!fresh) {
          if (reached->second == walk) {
            auto first = std::find_if(path.begin(), path.end(),
                                      [&](const std::string* id) { return *id == *at; });
            cycle.emplace();
            for (; first != path.end(); ++first) cycle->push_back(**first);
          }
          break;
        }
        path.push_back(at);
      }
      if (cycle) break;
    }
    if (!cycle) return repaired;

    // The member placed longest ago gives way, a local folder as much as
    // an arrival; its repair is stamped above every member so it wins
    // wherever it travels.
    std::string member;
    int64_t oldest = 0, newest = 0;
    for (const std::string& id : *cycle) {
      const BookmarkEntity* entity = view(id);
      const int64_t stamp = entity ? BookmarkPlacementStamp(*entity) : 0;
      newest = std::max(newest, stamp);
      if (member.empty() || stamp < oldest || (stamp == oldest && id < member)) {
        member = id;
        oldest = stamp;
      }
    }
    if (member.empty() || repaired.count(member)) return repaired;
    const int64_t stamp = NextAfter(newest);
    std::optional<BookmarkEntity> baseline;
    if (auto row = table.rows.find(member); row != table.rows.end()) {
      baseline = DecodeBookmarkPayload(row->second.reconciled);
    }
    const BookmarkEntity current = *view(member);
    BookmarkEntity fixed = RebaseToServerPlacement(current, baseline, stamp);
    // A baseline inside the same cycle would not end it: the top level does.
    if (baseline && std::find(cycle->begin(), cycle->end(), RegisterText(fixed.parentId)) != cycle->end()) {
      fixed = RebaseToServerPlacement(current, std::nullopt, stamp);
    }
    if (BookmarkOwnerRefs(fixed) == BookmarkOwnerRefs(current)) return repaired;
    if (joined && !planned.count(member)) joined->push_back(member);
    planned[member] = std::move(fixed);
    repaired.insert(member);
    *stamp_out = std::max(*stamp_out, stamp);
  }
}

std::map<std::string, std::string> BookmarkOwnedKind::LocalRanksIn(
    const OwnedTable& table, const std::set<std::pair<std::string, std::string>>& places) {
  // Each place's rows are a run of the cache, not a walk of every row.
  const std::vector<LocalBookmark>& rows = Rows();
  std::map<std::string, std::vector<const LocalBookmark*>> groups;
  for (const auto& [space, parent] : places) {
    const std::string key =
        BookmarkPlaceKey(space, parent.empty() ? std::nullopt : std::optional<std::string>(parent));
    std::vector<const LocalBookmark*>& group = groups[key];
    const auto [first, last] = PlaceRange(space, parent);
    for (size_t i = first; i < last; ++i) {
      if (rows[i].syncId) group.push_back(&rows[i]);
    }
  }
  std::map<std::string, std::string> ranks;
  for (auto& [place, rows] : groups) {
    std::stable_sort(rows.begin(), rows.end(), [](const LocalBookmark* a, const LocalBookmark* b) {
      return std::tie(a->idx, a->guid) < std::tie(b->idx, b->guid);
    });
    std::map<std::string, std::string> reconciled;
    for (const LocalBookmark* row : rows) {
      auto known = table.rows.find(*row->syncId);
      if (known == table.rows.end()) continue;
      if (std::optional<BookmarkEntity> entity = DecodeBookmarkPayload(known->second.reconciled)) {
        reconciled[*row->syncId] = RegisterText(entity->rank);
      }
    }
    const std::map<std::string, std::string> group = RankLocalSiblings(rows, reconciled);
    ranks.insert(group.begin(), group.end());
  }
  return ranks;
}

bool BookmarkOwnedKind::TombstoneKept(const std::string& id, const OwnedTable& table,
                                      const OwnerResolver& resolver, int64_t hlc_now,
                                      int64_t wall_clock_offset_ms) {
  auto row = table.rows.find(id);
  if (row == table.rows.end()) return false;
  const LocalBookmark* local = RowOfSyncId(id);
  if (!local) return false;
  // Deleted and then made again here before the deletion went out.
  if (row->second.deletedAtMs && !row->second.reconciled) return true;
  // The rest needs the item as this device would send it: a bookmark whose
  // folder has no sync id yet, or whose last agreement cannot be read, has
  // nothing to keep against the deletion.
  const std::optional<BookmarkEntity> reconciled = DecodeBookmarkPayload(row->second.reconciled);
  if (!reconciled) return false;
  const std::optional<BookmarkEntity> mine =
      LocalEntity(*local, table, resolver, RegisterText(reconciled->rank), hlc_now, 0,
                  wall_clock_offset_ms);
  if (!mine) return false;
  // Changed on the server since the last agreement.
  if (row->second.server && *row->second.server != *row->second.reconciled) return true;
  return BookmarkContentSignature(*mine) != BookmarkContentSignature(*reconciled) ||
         BookmarkOwnerRefs(*mine) != BookmarkOwnerRefs(*reconciled);
}

OwnedPlanOutput BookmarkOwnedKind::Plan(const OwnedPlanInput& input) {
  OwnedPlanOutput output;
  const OwnerResolver resolver = input.owners.Resolver();

  struct Candidate {
    BookmarkEntity entity;
    const std::string* payload = nullptr;  // the input's
    std::string serverId;
    int64_t version = 0;
    bool fromServer = false;
    bool exact = false;  // `payload` encodes `entity` as it is
    // The table's row of the item, found once: the table holds every
    // synced item, and each arrival would otherwise be looked up in it
    // again at every step below.
    const OwnedTableRow* row = nullptr;
  };
  std::map<std::string, Candidate> candidates;
  std::map<std::string, ParkedOwnedItem> unreadable_parked;
  std::map<std::string, OwnedServerInfo> server_info;
  // The parent each candidate was last in sync under, where it had one.
  std::map<std::string, std::string> last_parent;
  auto accept = [&](std::optional<BookmarkEntity>&& entity, const std::string& payload, bool exact,
                    const std::string& server_id, int64_t version, bool from_server) {
    if (!entity) {
      ++output.rejections;
      return;
    }
    if (from_server && !entity->id.empty()) {
      // Kept whatever becomes of the item, so a parked arrival still knows
      // its server id and version when it lands.
      OwnedServerInfo& info = server_info[entity->id];
      if (!server_id.empty()) info.serverId = server_id;
      info.version = std::max(info.version, version);
    }
    std::optional<BookmarkEntity> previous;
    const OwnedTableRow* known = nullptr;
    if (auto row = input.table.rows.find(entity->id); row != input.table.rows.end()) {
      known = &row->second;
      previous = DecodeBookmarkPayload(known->reconciled);
    }
    if (ValidateBookmarkEntity(*entity, previous)) {
      ++output.rejections;
      return;
    }
    const std::string id = entity->id;
    if (previous && HasNonEmptyText(previous->parentId)) {
      last_parent[id] = RegisterText(previous->parentId);
    } else {
      last_parent.erase(id);
    }
    // Filled where it stays: an entity is large, and each move copies it.
    Candidate& candidate = candidates[id];
    candidate.entity = std::move(*entity);
    candidate.payload = &payload;
    candidate.serverId = server_id;
    candidate.version = version;
    candidate.fromServer = from_server;
    candidate.exact = exact;
    candidate.row = known;
  };
  // Adoption is offered every server bookmark of the round: each decoded
  // arrival, then each readable parked item that did not arrive again.
  // Without a local bookmark that has no sync id it can pair nothing, and
  // the entities are not gathered.
  const bool any_unsynced = AnyUnsynced();
  std::vector<BookmarkEntity> offered;
  // Every decoded arrival's id, accepted or not.
  std::set<std::string> decoded;
  // And its bytes, the server's copy of the item: the last arrival of an
  // id is the one kept.
  std::map<std::string_view, const std::string*> arrived_payloads;
  for (const PlannedArrival& arrival : input.arrivals) {
    // The router's decoding is taken rather than made again; the bytes then
    // hold nothing but the entity.
    const bool exact = arrival.bookmark != nullptr;
    std::optional<BookmarkEntity> entity =
        exact ? std::optional<BookmarkEntity>(std::move(*arrival.bookmark))
              : DecodeBookmarkPayload(arrival.payload);
    if (entity) {
      const std::string& id = *decoded.insert(entity->id).first;
      arrived_payloads[id] = &arrival.payload;
      if (any_unsynced) offered.push_back(*entity);
    }
    accept(std::move(entity), arrival.payload, exact, arrival.serverId, arrival.version, true);
  }
  std::set<std::string> arrived;
  for (const auto& [id, candidate] : candidates) arrived.insert(id);
  for (const auto& [key, item] : input.parked) {
    if (candidates.count(key)) continue;
    std::optional<BookmarkEntity> entity = DecodeBookmarkPayload(item.payload);
    if (!entity) {
      // Unreadable now, perhaps readable by a later version: it stays.
      unreadable_parked[key] = item;
      continue;
    }
    if (any_unsynced && !decoded.count(entity->id)) offered.push_back(*entity);
    accept(std::move(entity), item.payload, /*exact=*/false, "", 0, false);
  }
  for (const auto& [id, payload] : arrived_payloads) {
    output.serverSnapshots.emplace_hint(output.serverSnapshots.end(), id, *payload);
  }
  arrived_payloads.clear();
  std::set<std::string>().swap(decoded);
  // A server deletion ends a held-back item; a newer arrival of this round
  // wins over a deletion recorded earlier.
  std::set<std::string> tombs;
  for (const std::string& key : input.tombstonedKeys) {
    if (arrived.count(key)) continue;
    candidates.erase(key);
    tombs.insert(key);
  }
  // A deletion of an item changed here or on the server since the last
  // agreement is not applied: the change goes to the server instead.
  for (auto tomb = tombs.begin(); tomb != tombs.end();) {
    if (TombstoneKept(*tomb, input.table, resolver, input.hlcNow, input.wallClockOffsetMs)) {
      output.keptTombstones.insert(*tomb);
      tomb = tombs.erase(tomb);
    } else {
      ++tomb;
    }
  }

  // Local bookmarks without a sync id that match server ones are joined
  // with them.
  const BookmarkAdoption adoption =
      AdoptBookmarks(offered, Rows(), resolver, input.wallClockOffsetMs);
  std::vector<BookmarkEntity>().swap(offered);
  output.matches = static_cast<int32_t>(adoption.pairs.size());
  // Every adopted item whose joined copy differs from the server's goes out.
  output.recommitIds.insert(adoption.uploadIds.begin(), adoption.uploadIds.end());
  // Until the pairs are bound, the scan of this round must not mint ids
  // for the adopted rows, whatever becomes of the landing.
  for (const auto& [id, guid] : adoption.pairs) adopted_pairs_[id] = guid;
  output.matchMap = adoption.pairs;

  OwnedPlanContext context;
  context.adoptedPairs = adoption.pairs;
  context.adoptedPayloads = adoption.mergedPayloads;
  context.adoptedLocalRewrites = adoption.localRewriteIds;
  context.tombstoneIds = tombs;
  // The local folders along every chain the plan can walk: up from each
  // candidate, the parents it names and the places it was last in sync
  // and it is adopted into. A slice of a large landing then does not
  // project every row.
  auto parent_sync_id = [&](const LocalBookmark& row) -> std::string {
    if (!row.parentGuid) return {};
    const LocalBookmark* parent = RowOfGuid(*row.parentGuid);
    if (!parent || !parent->syncId) return {};
    return *parent->syncId;
  };
  // Only rows this device holds are projected, and only these: a few
  // arrivals among many bookmarks would otherwise encode and copy every
  // one of them.
  std::set<std::string> held_here;
  std::set<std::string> walked;
  auto link_up = [&](std::string id) {
    while (!id.empty() && walked.insert(id).second) {
      const LocalBookmark* row = RowOfSyncId(id);
      if (!row) return;
      held_here.insert(id);
      id = parent_sync_id(*row);
    }
  };
  for (const auto& [id, candidate] : candidates) {
    link_up(id);
    link_up(RegisterText(candidate.entity.parentId));
    // Where it was last in sync, as its reconciled version (read once, on
    // arrival) has it.
    if (auto last = last_parent.find(id); last != last_parent.end()) link_up(last->second);
  }
  for (const auto& [id, guid] : adoption.pairs) {
    if (const LocalBookmark* row = RowOfGuid(guid)) link_up(parent_sync_id(*row));
  }
  std::set<std::string>().swap(walked);
  const OwnedActionGroups projected =
      !held_here.empty() ? Project(input.table, input.owners, input.hlcNow, input.hlcMaxSeen,
                                   input.wallClockOffsetMs, false, &held_here)
                         : OwnedActionGroups{};
  // Each held row as this device would send it.
  for (const auto& [id, payload] : projected.localPayloads) {
    if (payload) context.localRewrites.emplace_hint(context.localRewrites.end(), id, *payload);
  }
  // A held row the projection leaves out (something of it or above it
  // waits in the table) is still this device's side of its item: built
  // against its agreed snapshot, at the snapshot's rank.
  for (const std::string& id : held_here) {
    if (context.localRewrites.count(id)) continue;
    const LocalBookmark* row = RowOfSyncId(id);
    auto known = input.table.rows.find(id);
    if (!row || known == input.table.rows.end()) continue;
    const std::optional<BookmarkEntity> reconciled = DecodeBookmarkPayload(known->second.reconciled);
    if (!reconciled) continue;
    if (std::optional<BookmarkEntity> mine =
            LocalEntity(*row, reconciled, resolver, RegisterText(reconciled->rank), input.hlcNow, 0,
                        input.wallClockOffsetMs)) {
      context.localRewrites[id] = EncodeBookmarkPayload(*mine);
    }
  }
  std::vector<OwnedArrival<BookmarkEntity>> arrivals;
  arrivals.reserve(candidates.size());
  for (auto& [id, candidate] : candidates) {
    // The arrival itself, unless a merge below replaces it.
    std::optional<BookmarkEntity> replaced;
    auto merged = [&]() -> const BookmarkEntity& { return replaced ? *replaced : candidate.entity; };
    const std::string& payload = *candidate.payload;
    const OwnedTableRow* row = candidate.row;
    if (auto adopted = adoption.mergedPayloads.find(id); adopted != adoption.mergedPayloads.end()) {
      replaced = DecodeBookmarkPayload(adopted->second);
      // Joined with a local bookmark while its own was deleted here: the
      // deletion stands unless the joined copy is newer than it.
      if (row && row->pendingDelete && !row->deletedAtMs && !RowOfSyncId(id)) {
        if (std::max(BookmarkContentStamp(merged()), BookmarkPlacementStamp(merged())) <=
            row->deleteDecidedAtMs) {
          ++output.skips;
          continue;
        }
        output.withdrawnDeletes.insert(id);
      }
    } else if (RowOfSyncId(id)) {
      // The local side as the next commit would send it, ranks included.
      auto local = context.localRewrites.find(id);
      if (local != context.localRewrites.end()) {
        std::optional<BookmarkEntity> mine = DecodeBookmarkPayload(local->second);
        // Held here but not recorded as agreed (landed just before a kill
        // kept the table from recording it): the same content in the same
        // place is the server's copy, which lands as it came.
        if (mine && (!row || !row->reconciled) &&
            BookmarkContentSignature(*mine) == BookmarkContentSignature(candidate.entity) &&
            BookmarkOwnerRefs(*mine) == BookmarkOwnerRefs(candidate.entity)) {
          mine.reset();
        }
        if (mine) {
          replaced = MergeBookmarkEntity(*mine, candidate.entity);
          replaced->unrecognised = candidate.entity.unrecognised;
          replaced->payloadUnrecognised = candidate.entity.payloadUnrecognised;
        }
      }
      if (!merged().Equals(candidate.entity)) {
        output.recommitIds.insert(id);
      } else if (row && !row->deletedAtMs && !row->pendingDelete && !row->pendingApply &&
                 row->reconciled == payload && row->server == payload) {
        // The server hands back what this device agreed with it, and the
        // row has not changed since (most often our own commit): nothing
        // lands.
        ++output.skips;
        continue;
      }
    } else if (row && row->reconciled && !row->deletedAtMs) {
      // Deleted here since the last agreement: an unchanged server copy
      // waits for the deletion to be committed; one changed after the
      // deletion was decided brings it back.
      const bool unchanged = row->server == payload || row->reconciled == payload;
      const bool older = row->pendingDelete &&
                         std::max(BookmarkContentStamp(merged()), BookmarkPlacementStamp(merged())) <=
                             row->deleteDecidedAtMs;
      if (unchanged || older) {
        ++output.skips;
        continue;
      }
      output.withdrawnDeletes.insert(id);
    }
    const bool exact = candidate.exact && (!replaced || replaced->Equals(candidate.entity));
    OwnedArrival<BookmarkEntity>& arrival = arrivals.emplace_back();
    arrival.key = id;
    arrival.entity = replaced ? std::move(*replaced) : std::move(candidate.entity);
    arrival.serverId = std::move(candidate.serverId);
    arrival.version = candidate.version;
    arrival.encoded = exact ? &payload : nullptr;
  }

  // Every local folder that carries a sync id.
  for (const LocalBookmark& row : Rows()) {
    if (row.isFolder && row.syncId) context.localFolderIds.insert(*row.syncId);
  }
  OwnedPlan plan = OwnedPlanFor<BookmarkKind>(std::move(arrivals), input.parked, input.table,
                                              resolver, context);
  for (const std::string& id : plan.plannerKeys) output.recommitIds.insert(id);
  // New local rows of a Space whose items still wait here are not sent yet.
  for (const auto& [id, item] : plan.parked) {
    std::optional<BookmarkEntity> entity = DecodeBookmarkPayload(item.payload);
    if (entity && !HasNonEmptyText(entity->parentId)) output.heldOwners.insert(*item.ownerUuid);
  }
  const std::set<std::string> withdrawn = output.withdrawnDeletes;
  const int32_t rejections = output.rejections;
  const int32_t skips = output.skips;
  const std::set<std::string> kept = output.keptTombstones;
  static_cast<OwnedPlan&>(output) = std::move(plan);
  output.keptTombstones.insert(kept.begin(), kept.end());
  output.parked.insert(unreadable_parked.begin(), unreadable_parked.end());
  output.serverInfo.insert(server_info.begin(), server_info.end());
  output.rejections += rejections;
  output.skips += skips;
  output.withdrawnDeletes.insert(withdrawn.begin(), withdrawn.end());
  for (const std::string& id : tombs) output.appliedTombstones.insert(id);
  for (const OwnedAction& action : output.actions) output.landingIds.insert(action.id);
  return output;
}

namespace {

// The key BookmarkPlaceKey makes (null `parent`: the Space's root), written
// into `out` rather than a new string: a slice's landing keys every row it
// orders.
void PlaceKeyInto(std::string_view space, const std::string* parent, std::string& out) {
  out.assign(space);
  out.push_back('\0');
  if (parent) out.append(*parent);
}

}  // namespace

OwnedLandingOutcome BookmarkOwnedKind::Land(const OwnedLandingInput& input) {
  OwnedLandingOutcome outcome;
  const OwnerResolver resolver = input.owners.Resolver();

  // The model as it will be, to place every row and order every place.
  // It reads the cache's rows, which stay until the first batch is written.
  const std::vector<LocalBookmark>& cached = Rows();
  WorkingRows working(cached, by_guid_, by_sync_id_);
  // Rows this landing does not bring keep their place as the local order
  // has it, moves not sent yet included.
  std::set<std::pair<std::string, std::string>> touched;
  // Sync id (the input's) -> the rank the landing brings.
  std::unordered_map<std::string_view, std::string> landing_rank;
  landing_rank.reserve(input.actions.size());
  struct Batch {
    std::vector<BookmarkApplyOp> ops;
    // The keys it lands with the payload each lands, both the input's.
    struct Landing {
      const std::string* id;
      const std::string* payload;
    };
    std::map<std::string_view, Landing> keys;
    std::set<std::string> deletes;
    std::set<std::string> places;  // places whose order this batch sets
    // Of the Space, made once for all the rows the batch creates.
    std::optional<std::string> profile;
    SharedString spaceText;
    SharedString profileText;
  };
  std::map<std::string, Batch> batches;  // by Space id
  // The op that creates each new row, by the row's guid in `working`.
  std::unordered_map<std::string_view, std::pair<Batch*, size_t>> create_op;
  create_op.reserve(input.actions.size());
  std::string place_key;  // written again for every row placed
  std::set<std::string> moved_here;  // rows a move of an action or a lift places
  // The parent links this landing sets, which order each batch's ops.
  std::map<std::string, std::string> parent_by_guid;

  // Changes the row's content to the entity's where they differ.
  auto edit_content = [](Batch& batch, const std::string& guid, const LocalBookmark& row,
                         const BookmarkEntity& entity) {
    BookmarkApplyOp edit;
    edit.kind = BookmarkApplyOpKind::EditRow;
    edit.localGuid = guid;
    bool changed = false;
    if (row.title != RegisterText(entity.title)) {
      edit.editTitle = RegisterText(entity.title);
      changed = true;
    }
    if (!row.isFolder && HasNonEmptyText(entity.url) && row.url != RegisterText(entity.url)) {
      edit.editUrl = RegisterText(entity.url);
      changed = true;
    }
    auto optional_text = [](const OptionalSyncFieldValue& field) -> std::optional<std::string> {
      return HasNonEmptyText(field) ? std::optional<std::string>(RegisterText(field)) : std::nullopt;
    };
    if (row.secondaryUrl != optional_text(entity.secondaryUrl)) {
      edit.editSecondaryUrl = optional_text(entity.secondaryUrl);
      changed = true;
    }
    if (row.secondaryTitle != optional_text(entity.secondaryTitle)) {
      edit.editSecondaryTitle = optional_text(entity.secondaryTitle);
      changed = true;
    }
    if (changed) batch.ops.push_back(std::move(edit));
  };

  std::set<std::string> removals = input.appliedTombstones;
  for (const OwnedAction& action : input.actions) {
    if (action.kind == kOwnedRemoveOrphan) {
      removals.insert(action.id);
      continue;
    }
    // The plan's own decoding when it handed one over.
    std::optional<BookmarkEntity> decoded_here;
    const BookmarkEntity* entity = nullptr;
    if (action.bookmark) {
      entity = action.bookmark.get();
    } else if ((decoded_here = DecodeBookmarkPayload(action.payload))) {
      entity = &*decoded_here;
    }
    if (!entity || !action.payload) {
      outcome.excludedKeys.insert(action.id);
      continue;
    }
    // A folder never turns into a bookmark or back: the local row keeps
    // what it is and the arrival is refused.
    {
      auto paired = input.matchMap.find(action.id);
      const std::string* local_guid =
          paired != input.matchMap.end() ? &paired->second : working.GuidOf(action.id);
      const LocalBookmark* local = local_guid ? working.Find(*local_guid) : nullptr;
      if (local && local->isFolder != entity->isFolder) {
        outcome.excludedKeys.insert(action.id);
        continue;
      }
    }
    // A later step of an item that could not land waits with it.
    if (outcome.heldKeys.count(action.id) || outcome.excludedKeys.count(action.id)) continue;
    // A content change of a row here is made where the row stands.
    if (action.kind == kOwnedUpdate) {
      const std::string* known = working.GuidOf(action.id);
      if (const LocalBookmark* current = known ? working.Find(*known) : nullptr) {
        Batch& batch = batches[current->spaceId];
        edit_content(batch, *known, *current, *entity);
        batch.keys[action.id] = {&action.id, &*action.payload};
        continue;
      }
    }
    std::optional<std::string> parent_guid;
    std::string space;
    const std::string& parent =
        action.parentOverride ? *action.parentOverride : RegisterText(entity->parentId);
    if (!parent.empty()) {
      const std::string* guid = working.GuidOf(parent);
      const LocalBookmark* folder = guid ? working.Find(*guid) : nullptr;
      if (!folder || !folder->isFolder) {
        outcome.heldKeys.insert(action.id);
        continue;
      }
      parent_guid = *guid;
      space = folder->spaceId;
    } else {
      std::optional<std::string> local =
          resolver.localSpaceOf ? resolver.localSpaceOf(RegisterText(entity->spaceUuid)) : std::nullopt;
      if (!local) {
        outcome.heldKeys.insert(action.id);
        continue;
      }
      space = std::move(*local);
    }
    std::string guid;
    if (const std::string* known = working.GuidOf(action.id)) {
      guid = *known;
    } else if (auto paired = input.matchMap.find(action.id); paired != input.matchMap.end()) {
      guid = paired->second;
    }
    auto [at, fresh] = batches.try_emplace(space);
    Batch& batch = at->second;
    // Most landings are of one Space: the first batch takes room for all,
    // rather than moving every op as it grows.
    if (fresh && batches.size() == 1) batch.ops.reserve(input.actions.size());
    landing_rank[action.id] = RegisterText(entity->rank);
    PlaceKeyInto(space, parent_guid ? &*parent_guid : nullptr, place_key);
    if (batch.places.find(place_key) == batch.places.end()) batch.places.insert(place_key);
    if (guid.empty() || !working.Find(guid)) {
      if (!batch.profile) {
        const std::optional<std::string> profile =
            resolver.profileOfSpace ? resolver.profileOfSpace(space) : std::nullopt;
        batch.profile = profile.value_or("Default");
        batch.profileText = *batch.profile;
        batch.spaceText = space;
      }
      BookmarkApplyOp& op = batch.ops.emplace_back();
      op.kind = BookmarkApplyOpKind::CreateRow;
      op.newGuid = new_local_guid_();
      op.newSyncId = action.id;
      op.profileId = *batch.profile;
      op.isFolder = entity->isFolder;
      op.title = RegisterText(entity->title);
      op.url = RegisterText(entity->url);
      if (HasNonEmptyText(entity->secondaryUrl)) op.secondaryUrl = RegisterText(entity->secondaryUrl);
      if (HasNonEmptyText(entity->secondaryTitle)) op.secondaryTitle = RegisterText(entity->secondaryTitle);
      op.source = entity->source;
      op.createdDate = entity->createdAtMs;
      LocalBookmark row;
      row.syncId = action.id;
      row.guid = op.newGuid;
      row.spaceId = batch.spaceText;
      row.profileId = batch.profileText;
      row.parentGuid = parent_guid;
      row.isFolder = op.isFolder;
      if (parent_guid) parent_by_guid[op.newGuid] = *parent_guid;
      op.spaceId = std::move(space);
      op.parentGuid = std::move(parent_guid);
      const LocalBookmark& added = working.Add(std::move(row));
      create_op[added.guid.view()] = {&batch, batch.ops.size() - 1};
    } else {
      const LocalBookmark* current = working.Find(guid);
      if (!current->syncId) {
        BookmarkApplyOp& bind = batch.ops.emplace_back();
        bind.kind = BookmarkApplyOpKind::BindSyncId;
        bind.localGuid = guid;
        bind.syncId = action.id;
        LocalBookmark& bound = working.Edit(guid);
        bound.syncId = action.id;
        working.Bind(bound);
        current = &bound;
      }
      if (parent_guid) parent_by_guid[guid] = *parent_guid;
      if (current->parentGuid != parent_guid || current->spaceId != space) {
        moved_here.insert(guid);
        BookmarkApplyOp& move = batch.ops.emplace_back();
        move.kind = BookmarkApplyOpKind::MoveRow;
        move.localGuid = guid;
        move.newParentGuid = parent_guid;
        move.newSpaceId = space;
        move.newIdx = current->idx;
        LocalBookmark& moved = working.Edit(guid);
        moved.parentGuid = parent_guid;
        moved.spaceId = space;
        current = &moved;
      }
      // A move or a bind leaves the content as it is (a bind's own Update
      // follows where adoption changed it).
      if (action.kind != kOwnedMove && action.kind != kOwnedBind) {
        edit_content(batch, guid, *current, *entity);
      }
    }
    batch.keys[action.id] = {&action.id, &*action.payload};
  }

  // Server deletions: rows go deepest first; what a deleted folder still
  // holds that is not deleted too (new rows, items kept because they
  // changed here) moves to the top level of its Space first, so nothing of
  // the user's is lost with the folder.
  std::set<std::string> removing;
  for (const std::string& id : removals) {
    if (const std::string* guid = working.GuidOf(id)) removing.insert(*guid);
  }
  // The tree's links, only when something goes: most pages delete nothing.
  std::map<std::string, std::string> parent_link;
  std::map<std::string, std::vector<std::string>> children;
  if (!removing.empty()) {
    working.ForEach([&](const LocalBookmark& row) {
      if (!row.parentGuid) return;
      parent_link[row.guid] = *row.parentGuid;
      children[*row.parentGuid].push_back(row.guid);
    });
  }
  std::vector<std::string> doomed(removing.begin(), removing.end());
  const std::map<std::string, int> depth = ParentDepths(doomed, parent_link);
  std::stable_sort(doomed.begin(), doomed.end(), [&depth](const std::string& a, const std::string& b) {
    return depth.at(a) > depth.at(b);
  });
  std::set<std::string> lifted;
  for (const std::string& folder : doomed) {
    std::vector<std::string> stack = children[folder];
    for (size_t steps = 0; !stack.empty() && steps <= working.size(); ++steps) {
      const std::string guid = stack.back();
      stack.pop_back();
      const std::vector<std::string>& below = children[guid];
      stack.insert(stack.end(), below.begin(), below.end());
      if (removing.count(guid) || !lifted.insert(guid).second || !working.Find(guid)) continue;
      LocalBookmark& row = working.Edit(guid);
      Batch& batch = batches[row.spaceId];
      BookmarkApplyOp& move = batch.ops.emplace_back();
      moved_here.insert(guid);
      move.kind = BookmarkApplyOpKind::MoveRow;
      move.localGuid = guid;
      move.newSpaceId = row.spaceId;
      move.newIdx = row.idx;
      // A kept item's new place is the user's side of the conflict.
      move.locationChanged = row.syncId && input.keptTombstones.count(*row.syncId);
      batch.places.insert(BookmarkPlaceKey(row.spaceId, std::nullopt));
      row.parentGuid.reset();
      parent_by_guid.erase(guid);
    }
  }
  for (const std::string& guid : doomed) {
    const LocalBookmark* found = working.Find(guid);
    if (!found) continue;
    const LocalBookmark& row = *found;
    Batch& batch = batches[row.spaceId];
    BookmarkApplyOp& op = batch.ops.emplace_back();
    op.kind = BookmarkApplyOpKind::DeleteRow;
    op.localGuid = guid;
    batch.deletes.insert(*row.syncId);
  }
  std::set<std::string> gone;
  for (const auto& [space, batch] : batches) {
    for (const BookmarkApplyOp& op : batch.ops) {
      if (op.kind == BookmarkApplyOpKind::DeleteRow) gone.insert(op.localGuid);
    }
  }

  for (const auto& [space, batch] : batches) {
    for (const std::string& place : batch.places) {
      const size_t split = place.find('\0');
      touched.insert({place.substr(0, split), place.substr(split + 1)});
    }
  }
  const std::map<std::string, std::string> local_ranks = LocalRanksIn(input.table, touched);
  // The landing's rank wins; the local ranks are read where they are, not
  // copied: a slice's places can hold most of the rows.
  auto rank_of = [&](const std::string& id) -> const std::string* {
    if (auto rank = landing_rank.find(id); rank != landing_rank.end()) return &rank->second;
    if (auto rank = local_ranks.find(id); rank != local_ranks.end()) return &rank->second;
    return nullptr;
  };

  // Every place a batch touches is put in rank order.
  // Only the places a batch orders: the rows this landing changed or made
  // wherever they are now, the others where the place index has them.
  std::map<std::string, std::vector<const LocalBookmark*>> rows_by_place;
  for (const auto& [space, batch] : batches) {
    for (const std::string& place : batch.places) rows_by_place[place];
  }
  working.ForEachChanged([&](const LocalBookmark& row) {
    PlaceKeyInto(row.spaceId.view(), row.parentGuid ? &*row.parentGuid : nullptr, place_key);
    auto place = rows_by_place.find(place_key);
    if (place != rows_by_place.end() && !gone.count(row.guid)) place->second.push_back(&row);
  });
  for (auto& [place, rows] : rows_by_place) {
    const size_t split = place.find('\0');
    const auto [first, last] = PlaceRange(place.substr(0, split), place.substr(split + 1));
    // The cache's rows of the range are of this place.
    for (size_t i = first; i < last; ++i) {
      if (!working.Edited(i) && !gone.count(cached[i].guid)) rows.push_back(&cached[i]);
    }
  }
  std::set<std::string> ordered;
  for (auto& [space, batch] : batches) {
    for (const std::string& place : batch.places) {
      if (!ordered.insert(place).second) continue;
      // The rows as they are now, read through pointers: a slice of a large
      // landing orders thousands of rows, and copies of them cost more than
      // the ordering. Each place holds its own rows, and a row is changed
      // below only after it was read.
      struct Sibling {
        const LocalBookmark* row;
        int idx;
      };
      std::vector<Sibling> siblings;
      for (const LocalBookmark* row : rows_by_place[place]) siblings.push_back({row, row->idx});
      // A row without a rank (not synced yet) keeps its place after the
      // ranked row before it: its key sorts right after that row's.
      std::stable_sort(siblings.begin(), siblings.end(), [](const Sibling& x, const Sibling& y) {
        return std::tie(x.idx, x.row->guid) < std::tie(y.idx, y.row->guid);
      });
      // By its sync id, or its guid when it has no usable rank.
      std::vector<const std::string*> identity(siblings.size());
      std::vector<std::string> keys(siblings.size());
      std::string last;
      for (size_t k = 0; k < siblings.size(); ++k) {
        const LocalBookmark& row = *siblings[k].row;
        const std::string* rank = row.syncId ? rank_of(*row.syncId) : nullptr;
        if (rank && IsValidRankKey(*rank)) {
          last = *rank;
          identity[k] = &*row.syncId;
        } else {
          last += "0";
          identity[k] = &row.guid.str();
        }
        keys[k] = last;
      }
      // In key order, then by identity (LocalBookmarkOrder's order).
      std::vector<size_t> by_key(siblings.size());
      for (size_t k = 0; k < by_key.size(); ++k) by_key[k] = k;
      std::stable_sort(by_key.begin(), by_key.end(), [&](size_t x, size_t y) {
        return std::tie(keys[x], *identity[x]) < std::tie(keys[y], *identity[y]);
      });
      std::vector<int> order(siblings.size());
      for (size_t i = 0; i < by_key.size(); ++i) order[by_key[i]] = static_cast<int>(i);
      for (size_t k = 0; k < siblings.size(); ++k) {
        const LocalBookmark& row = *siblings[k].row;
        const int idx = order[k];
        if (auto made = create_op.find(row.guid.view()); made != create_op.end()) {
          made->second.first->ops[made->second.second].idx = idx;
          continue;
        }
        // Every row of a place the landing orders is moved, at its index
        // or not, unless a move of its own already put it there.
        if (siblings[k].idx == idx && moved_here.count(row.guid.str())) continue;
        BookmarkApplyOp& move = batches[row.spaceId].ops.emplace_back();
        move.kind = BookmarkApplyOpKind::MoveRow;
        move.localGuid = row.guid;
        move.newParentGuid = row.parentGuid;
        move.newSpaceId = row.spaceId;
        move.newIdx = idx;
        working.Edit(row.guid).idx = idx;
      }
    }
  }

  // Each key's local row, known before the first batch is written: the
  // cache's rows, which the working rows read, change with every batch.
  // In the order of the batch's keys, then its deletes.
  std::map<const Batch*, std::vector<std::optional<std::string>>> guids_of;
  for (const auto& [space, batch] : batches) {
    std::vector<std::optional<std::string>>& guids = guids_of[&batch];
    guids.reserve(batch.keys.size() + batch.deletes.size());
    auto note = [&](std::string_view key) {
      const std::string* guid = working.GuidOf(key);
      guids.push_back(guid ? std::optional<std::string>(*guid) : std::nullopt);
    };
    for (const auto& [key, landing] : batch.keys) note(key);
    for (const std::string& key : batch.deletes) note(key);
  }
  // Binds, creates and moves first, parents before children; then content
  // changes; then deletes, children before their folders; ties keep the
  // order they were made in.
  auto order_ops = [&parent_by_guid](std::vector<BookmarkApplyOp>& ops) {
    std::vector<std::string> keys;
    keys.reserve(ops.size());
    for (const BookmarkApplyOp& op : ops) {
      keys.push_back(op.kind == BookmarkApplyOpKind::CreateRow ? op.newGuid : op.localGuid);
    }
    const std::map<std::string, int> depths = ParentDepths(keys, parent_by_guid);
    auto step = [](BookmarkApplyOpKind kind) {
      return kind == BookmarkApplyOpKind::EditRow ? 2 : kind == BookmarkApplyOpKind::DeleteRow ? 3 : 1;
    };
    std::vector<size_t> at(ops.size());
    for (size_t i = 0; i < at.size(); ++i) at[i] = i;
    std::stable_sort(at.begin(), at.end(), [&](size_t i, size_t j) {
      const int si = step(ops[i].kind), sj = step(ops[j].kind);
      if (si != sj) return si < sj;
      const int di = depths.at(keys[i]), dj = depths.at(keys[j]);
      return si == 3 ? di > dj : di < dj;
    });
    std::vector<BookmarkApplyOp> sorted;
    sorted.reserve(ops.size());
    for (size_t i : at) sorted.push_back(std::move(ops[i]));
    ops.swap(sorted);
  };
  bool any_failed = false;
  for (auto& [space, batch] : batches) {
    if (batch.ops.empty() && batch.keys.empty()) continue;
    order_ops(batch.ops);
    const BookmarkApplyResult result = access_->Apply(std::move(batch.ops));
    any_failed = any_failed || result != BookmarkApplyResult::Applied;
    const std::vector<std::optional<std::string>>& guids = guids_of[&batch];
    if (result == BookmarkApplyResult::Applied) {
      // Only what the model really holds now counts as landed; the rest
      // is tried again.
      size_t at = 0;
      for (const auto& [key, landing] : batch.keys) {
        const std::optional<std::string>& guid = guids[at++];
        if (!guid || !access_->Contains(*guid)) {
          outcome.heldKeys.insert(*landing.id);
          continue;
        }
        // The keys come in order: each goes in at the end.
        outcome.landedKeys.insert(outcome.landedKeys.end(), *landing.id);
        outcome.reconciledSnapshots.insert_or_assign(outcome.reconciledSnapshots.end(), *landing.id,
                                                     *landing.payload);
      }
      for (const std::string& key : batch.deletes) {
        const std::optional<std::string>& guid = guids[at++];
        if (guid && access_->Contains(*guid)) {
          outcome.keptTombstones.insert(key);
          continue;
        }
        outcome.landedKeys.insert(key);
        outcome.deletedKeys.insert(key);
      }
    } else if (result == BookmarkApplyResult::FolderNotEmpty ||
               result == BookmarkApplyResult::RowConflict) {
      // The model refuses this batch as it stands: retrying the same
      // batch every round would hold every arrival of the Space for good.
      for (const auto& [key, landing] : batch.keys) outcome.excludedKeys.insert(*landing.id);
      outcome.excludedKeys.insert(batch.deletes.begin(), batch.deletes.end());
    } else {
      // Rolled back whole: everything of this Space waits.
      for (const auto& [key, landing] : batch.keys) outcome.heldKeys.insert(*landing.id);
      outcome.keptTombstones.insert(batch.deletes.begin(), batch.deletes.end());
    }
  }
  // The rows are the cache's, which every batch folded its rows into. A
  // batch that did not run leaves the cache invalid: read again, without
  // forgetting this round's adoptions, so the next scan mints no second ids
  // for the adopted rows.
  if (any_failed && !HaveRows()) (void)access_->ReadAll(nullptr);
  return outcome;
}

}  // namespace ixo_client::sync
