// The entities an owned kind's local items should have on the server, with
// rank keys that carry the local order inside each owner scope. Ranks the
// server already holds are kept for the longest run still in local order;
// the other items get new keys between their neighbours. Pure; sync worker.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ixo_sync_owned_table.h"
#include "ixo_sync_owners.h"
#include "ixo_sync_payload.h"
#include "ixo_sync_ranks.h"

namespace ixo_client::sync {

// Result of one projection. The counts cover items skipped because of their owner; items left out
// for other reasons are not counted.
template <typename Entity>
struct LocalProjection {
  std::map<std::string, Entity> entities;  // by row key
  int32_t unresolvedCount = 0;
  int32_t deadOwnerCount = 0;
};

// `Kind` supplies RowKey, OwnerKey, Project, GroupKey, Stored, RankField and
// Stamp (see PinProjectionKind).
template <typename Kind>
LocalProjection<typename Kind::Entity> ProjectLocalOwnedItems(
    const std::vector<typename Kind::Item>& local_items, const OwnedTable& table,
    const OwnerResolver& resolver, int64_t stamp, int64_t hlc_max, int64_t wall_clock_offset_ms) {
  using Entity = typename Kind::Entity;
  struct Candidate {
    std::string rowKey;
    // Index into `local_items`, which differs from the position in `candidates` once an item is
    // skipped.
    size_t localIndex;
    Entity entity;
    std::string groupKey;
  };
  LocalProjection<Entity> result;
  std::vector<Candidate> candidates;
  std::set<std::string> taken;
  for (size_t i = 0; i < local_items.size(); ++i) {
    const auto& item = local_items[i];
    const std::optional<std::string> key = Kind::RowKey(item, resolver);
    if (!key) continue;
    const std::optional<std::string> owner = Kind::OwnerKey(item, resolver);
    if (!owner) {
      ++result.unresolvedCount;
      continue;
    }
    // An owner counts as dead only when it maps to a local space and is reported not live. If
    // either lookup is unset, the test is passed over and the item goes on.
    if (resolver.localSpaceOf && resolver.localSpaceOf(*owner) && resolver.isLiveOwner &&
        !resolver.isLiveOwner(*owner)) {
      ++result.deadOwnerCount;
      continue;
    }
    auto row = table.rows.find(*key);
    // A row with a change still waiting is left out entirely: it yields no entity and takes no
    // part in ranking, so its neighbours are ranked as if it were absent.
    if (row != table.rows.end() &&
        (row->second.pendingApply || row->second.pendingTombstone || row->second.pendingDelete)) {
      continue;
    }
    // The first item with a key wins. The key is claimed before Project runs, so an item that
    // fails there still blocks later ones with the same key.
    if (!taken.insert(*key).second) continue;
    std::optional<Entity> entity = Kind::Project(item, resolver);
    if (!entity) continue;
    // Read before the next line moves the entity away.
    const std::string group = Kind::GroupKey(*entity);
    candidates.push_back({*key, i, std::move(*entity), group});
  }

  std::map<std::string, Entity> stored;
  for (const Candidate& c : candidates) {
    auto row = table.rows.find(c.rowKey);
    // Without a readable reconciled payload the item goes on as new: no stored rank and no
    // previous entity.
    if (row == table.rows.end() || !row->second.reconciled) continue;
    EntityPayload payload;
    if (!DecodeEntityPayload(*row->second.reconciled, payload)) continue;
    if (std::optional<Entity> entity = Kind::Stored(payload)) stored[c.rowKey] = *entity;
  }
  auto stored_rank = [&stored](const std::string& key) -> std::optional<std::string> {
    auto it = stored.find(key);
    if (it == stored.end()) return std::nullopt;
    const OptionalSyncFieldValue& rank = Kind::RankField(it->second);
    if (!rank || rank->kind != SyncFieldKind::kString) return std::nullopt;
    // A malformed rank reads as none, so it reaches neither RerankToOrder nor the final stamp.
    if (!IsValidRankKey(rank->string_value)) return std::nullopt;
    return rank->string_value;
  };

  std::vector<std::string> group_order;
  // Holds pointers into `candidates`, which must not grow from here on.
  std::map<std::string, std::vector<const Candidate*>> groups;
  for (const Candidate& c : candidates) {
    auto [it, fresh] = groups.try_emplace(c.groupKey);
    if (fresh) group_order.push_back(c.groupKey);
    it->second.push_back(&c);
  }
  std::map<std::string, std::string> new_ranks;
  for (const std::string& group : group_order) {
    std::vector<RankedItem> ranked;
    // Each group is ranked by itself, in local order, because the groups were filled in candidate
    // order.
    for (const Candidate* c : groups[group]) ranked.push_back({c->rowKey, stored_rank(c->rowKey)});
    for (auto& [key, rank] : RerankToOrder(ranked)) new_ranks[key] = rank;
  }

  for (const Candidate& c : candidates) {
    std::string rank;
    if (auto it = new_ranks.find(c.rowKey); it != new_ranks.end()) {
      rank = it->second;
    } else {
      // RerankToOrder gave no new key, so the stored rank stays; an item with neither gets an
      // empty rank.
      rank = stored_rank(c.rowKey).value_or(std::string());
    }
    auto old = stored.find(c.rowKey);
    const std::optional<Entity> previous =
        old == stored.end() ? std::nullopt : std::optional<Entity>(old->second);
    result.entities[c.rowKey] = Kind::Stamp(c.entity, previous, local_items[c.localIndex], rank,
                                            stamp, hlc_max, wall_clock_offset_ms);
  }
  return result;
}

}  // namespace ixo_client::sync
