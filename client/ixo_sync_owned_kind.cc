#include "ixo_sync_owned_kind.h"

namespace ixo_client::sync {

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

int OwnedActionSortClass(uint32_t kind) {
  if (kind <= kOwnedMove) return 1;
  if (kind == kOwnedUpdate) return 2;
  if (kind == kOwnedRestore) return 3;
  return 4;
}

void SortOwnedActions(std::vector<OwnedAction>& actions) {
  std::stable_sort(actions.begin(), actions.end(), [](const OwnedAction& a, const OwnedAction& b) {
    return OwnedActionSortClass(static_cast<uint32_t>(a.kind)) <
           OwnedActionSortClass(static_cast<uint32_t>(b.kind));
  });
}

std::map<std::string, int> ParentDepths(const std::vector<std::string>& ids,
                                        const std::map<std::string, std::string>& parent) {
  std::map<std::string, int> depths;
  for (const std::string& id : ids) {
    if (depths.count(id)) continue;
    int depth = 0;
    if (!parent.empty()) {
      const std::string* at = &id;
      while (static_cast<size_t>(depth) < parent.size()) {
        auto up = parent.find(*at);
        if (up == parent.end()) break;
        at = &up->second;
        ++depth;
      }
    }
    depths[id] = depth;
  }
  return depths;
}

namespace {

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
    const std::optional<int64_t>& deleted = it->second.deletedAtMs;
    // Compared without overflow: a row stamped far in the future never expires.
    const bool expired = deleted && *deleted < now_ms &&
                         static_cast<uint64_t>(now_ms) - static_cast<uint64_t>(*deleted) >
                             static_cast<uint64_t>(kOwnedTombstoneRetentionMs);
    if (expired) {
      it = rows.erase(it);
      removed = true;
    } else {
      ++it;
    }
  }
  return removed;
}

}  // namespace ixo_client::sync
