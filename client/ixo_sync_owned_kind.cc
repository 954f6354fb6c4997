/*
 * Holds the routines the owned kinds' planning shares: moving a plan, ordering its actions,
 * measuring parent depth, finding rows the server changed and dropping old deletions.
 * SortOwnedActions ranks steps by OwnedActionSortClass, and both CollectServerChangedIds overloads
 * rest on one row test. The functions keep no state between calls and work only on what they are
 * given.
 */
#include "ixo_sync_owned_kind.h"

#include <climits>
#include <string_view>
#include <unordered_map>

namespace ixo_client::sync {

// The move constructor runs through here too, so a new OwnedPlan field needs a line in this
// function: left out, its value would be lost on a move. Containers need both the move and the
// clear below; the numbers are reset by the exchange.
OwnedPlan& OwnedPlan::operator=(OwnedPlan&& other) noexcept {
  if (this == &other) return *this;
  actions = std::move(other.actions);
  parked = std::move(other.parked);
  rejections = std::exchange(other.rejections, 0);
  restamps = std::exchange(other.restamps, 0);
  maxStamp = std::exchange(other.maxStamp, 0);
  skips = std::exchange(other.skips, 0);
  withdrawnDeletes = std::move(other.withdrawnDeletes);
  serverInfo = std::move(other.serverInfo);
  plannerKeys = std::move(other.plannerKeys);
  deferredTombstones = std::move(other.deferredTombstones);
  appliedTombstones = std::move(other.appliedTombstones);
  reconciledSnapshots = std::move(other.reconciledSnapshots);
  entries = std::move(other.entries);
  keptTombstones = std::move(other.keptTombstones);
  // A moved-from standard container is only "valid"; make it plainly empty.
  other.actions.clear();
  other.parked.clear();
  other.withdrawnDeletes.clear();
  other.serverInfo.clear();
  other.plannerKeys.clear();
  other.deferredTombstones.clear();
  other.appliedTombstones.clear();
  other.reconciledSnapshots.clear();
  other.entries.clear();
  other.keptTombstones.clear();
  return *this;
}

// The kind comes in unsigned, so a negative one turns into a huge value and sorts last with
// kOwnedRemoveOrphan instead of passing the first test.
int OwnedActionSortClass(uint32_t kind) {
  if (kind <= kOwnedMove) return 1;
  if (kind == kOwnedUpdate) return 2;
  if (kind == kOwnedRestore) return 3;
  return 4;
}

void SortOwnedActions(std::vector<OwnedAction>& actions) {
  // Kinds 5, 3, 2, 0 come out as 2, 0, 3, 5: 2 and 0 share a class and keep their order.
  std::stable_sort(actions.begin(), actions.end(), [](const OwnedAction& a, const OwnedAction& b) {
    return OwnedActionSortClass(static_cast<uint32_t>(a.kind)) <
           OwnedActionSortClass(static_cast<uint32_t>(b.kind));
  });
}

std::map<std::string, int> ParentDepths(const std::vector<std::string>& ids,
                                        const std::map<std::string, std::string>& parent) {
  std::map<std::string, int> depths;
  if (parent.empty()) {
    for (const std::string& id : ids) depths.emplace(id, 0);
    return depths;
  }
  // Each link is followed once: a walk stops at the first id whose depth is
  // known, and every id it passed gets its depth on the way back. Chains can
  // be many thousands deep, so the walk is a loop, not a recursion.
  const int bound = static_cast<int>(std::min<size_t>(parent.size(), INT_MAX));
  constexpr int kOnWalk = -1;
  // The keys view strings inside `ids` and `parent`, which must stay unchanged until the return.
  std::unordered_map<std::string_view, std::string_view> up;
  up.reserve(parent.size());
  for (const auto& [child, above] : parent) up.emplace(child, above);
  std::unordered_map<std::string_view, int> known;
  known.reserve(parent.size() + ids.size());
  std::vector<std::string_view> walk;
  for (const std::string& id : ids) {
    if (depths.count(id)) continue;
    walk.clear();
    std::string_view at = id;
    int depth = 0;
    while (true) {
      auto seen = known.find(at);
      if (seen != known.end()) {
        // An id still on this walk closes a cycle: everything on it and
        // below it reaches the bound.
        depth = seen->second == kOnWalk ? bound : seen->second;
        break;
      }
      auto link = up.find(at);
      if (link == up.end()) {
        known.emplace(at, 0);
        depth = 0;
        break;
      }
      known.emplace(at, kOnWalk);
      walk.push_back(at);
      at = link->second;
    }
    // Unwinds from the top of the chain down. With links c to b and b to a, the walk for c ends at
    // a with 0, then b gets 1 and c gets 2; a later walk for b stops at once. A chain without a
    // cycle has no more links than the map, so the cap does not shorten it.
    for (size_t i = walk.size(); i-- > 0;) {
      depth = depth >= bound ? bound : depth + 1;
      known[walk[i]] = depth;
    }
    depths.emplace(id, known[id]);
  }
  return depths;
}

namespace {

// False when the row is missing or holds just one snapshot: a change needs two sides to compare.
bool SnapshotsDiffer(const OwnedTable& table, const std::string& key) {
  auto row = table.rows.find(key);
  return row != table.rows.end() && row->second.reconciled && row->second.server &&
         *row->second.reconciled != *row->second.server;
}

}  // namespace

std::set<std::string> CollectServerChangedIds(const std::set<std::string>& keys,
                                              const OwnedTable& table) {
  std::set<std::string> changed;
  for (const std::string& key : keys) {
    if (SnapshotsDiffer(table, key)) changed.insert(key);
  }
  return changed;
}

std::set<std::string> CollectServerChangedIds(const std::map<std::string, std::string>& keyed,
                                              const OwnedTable& table) {
  std::set<std::string> changed;
  for (const auto& [key, value] : keyed) {
    if (SnapshotsDiffer(table, key)) changed.insert(key);
  }
  return changed;
}

bool ExpireTombstoneRows(std::map<std::string, OwnedTableRow>& rows, int64_t now_ms) {
  bool removed = false;
  for (auto it = rows.begin(); it != rows.end();) {
    // A row without a deletion time stays. Testing that the deletion lies before `now_ms` first
    // keeps the unsigned difference from wrapping.
    const std::optional<int64_t>& deleted = it->second.deletedAtMs;
    // Compared without overflow: a row stamped far in the future never expires.
    const bool expired = deleted && *deleted < now_ms &&
                         static_cast<uint64_t>(now_ms) - static_cast<uint64_t>(*deleted) >
                             static_cast<uint64_t>(kOwnedTombstoneRetentionMs);
    if (expired) {
      // erase returns the next row, so only the other branch advances.
      it = rows.erase(it);
      removed = true;
    } else {
      ++it;
    }
  }
  return removed;
}

}  // namespace ixo_client::sync
