/*
 * Compares two snapshots of Spaces, windows and tabs and collects what differs, with the before
 * and the after state of each difference. DiffSpaceStates works in three parts: bookmark and
 * pinned rows by guid, the order of rows within each container, then the tabs and groups of each
 * window. For tabs, KeptTabIds finds the largest set that kept its relative order, so that moving
 * one tab does not mark all its neighbours. The counting functions and IsEmptyChange at the end
 * read only the resulting change set and rely on how it was filled.
 */
#include "ixo_space_state_diff.h"

#include <algorithm>
#include <utility>

namespace ixo_client {

namespace {

// Panes are compared by position, so the same panes in another order count as different.
bool SamePanes(const std::vector<ExtraPane>& a, const std::vector<ExtraPane>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].url != b[i].url || a[i].title != b[i].title) return false;
  }
  return true;
}

// The table walk over the middle part both ends of which already matched.
void KeepByTable(const int32_t* b, size_t nb, const int32_t* a, size_t na,
                 std::set<int32_t>& kept) {
  // Cell (i, j) holds the length of the longest common subsequence of b from i on and a from j on.
  // The extra row and column stay 0, so the last real cells can look one step further without a
  // bounds check. Filling runs from the end because each cell needs its later neighbours.
  const size_t cols = na + 1;
  std::vector<int32_t> t((nb + 1) * cols, 0);
  for (size_t i = nb; i-- > 0;) {
    for (size_t j = na; j-- > 0;) {
      t[i * cols + j] = b[i] == a[j] ? t[(i + 1) * cols + j + 1] + 1
                                     : std::max(t[(i + 1) * cols + j], t[i * cols + j + 1]);
    }
  }
  // Walks forward along the best lengths. For b = 1,2,3 and a = 2,3,1, skipping the 1 in b leaves
  // length 2 and skipping the 2 in a leaves 1, so 1 is passed over and 2 and 3 are kept.
  size_t i = 0, j = 0;
  while (i < nb && j < na) {
    if (b[i] == a[j]) {
      kept.insert(b[i]);
      ++i;
      ++j;
    } else if (t[(i + 1) * cols + j] >= t[i * cols + j + 1]) {
      // Equal lengths also come here, so a tie gives up the before id: 1,2 against 2,1 keeps 2.
      ++i;
    } else {
      ++j;
    }
  }
}

// Large lists: tab ids are unique in a window, so a longest common subsequence
// is a longest increasing run of after-positions; memory grows with the lists.
void KeepByPositions(const int32_t* b, size_t nb, const int32_t* a, size_t na,
                     std::set<int32_t>& kept) {
  std::map<int32_t, size_t> position;
  // Relies on unique ids: with a repeated one only its last position would remain.
  for (size_t j = 0; j < na; ++j) position[a[j]] = j;
  std::vector<size_t> seq;   // after-positions of the before ids found there
  std::vector<int32_t> ids;  // the ids, parallel to seq
  for (size_t i = 0; i < nb; ++i) {
    auto it = position.find(b[i]);
    if (it == position.end()) continue;
    seq.push_back(it->second);
    ids.push_back(b[i]);
  }
  // The positions that `tails` refers to stay ascending, which the binary search below needs. For
  // before 1,2,3 and after 2,3,1, seq is 2,0,1: position 0 replaces 2, then 1 extends the run, and
  // the walk back keeps 3 and 2.
  std::vector<size_t> tails;  // index into seq of the smallest tail per length
  std::vector<ptrdiff_t> prev(seq.size(), -1);
  for (size_t k = 0; k < seq.size(); ++k) {
    auto it = std::lower_bound(tails.begin(), tails.end(), seq[k],
                               [&](size_t at, size_t value) { return seq[at] < value; });
    // Links to the end of the best run that is one shorter. The link stays right even if that
    // entry of `tails` is replaced later.
    if (it != tails.begin()) prev[k] = static_cast<ptrdiff_t>(*(it - 1));
    if (it == tails.end()) {
      tails.push_back(k);
    } else {
      *it = k;
    }
  }
  // The index is signed so that -1 can end the chain, and also cover the case where no id is
  // common to both lists.
  for (ptrdiff_t k = tails.empty() ? -1 : static_cast<ptrdiff_t>(tails.back()); k >= 0;
       k = prev[k]) {
    kept.insert(ids[k]);
  }
}

// `tab` points into the snapshot that was indexed, which must outlive the index.
struct TabPlace {
  const SpaceUndoTab* tab = nullptr;
  int64_t window = 0;
};

std::map<int32_t, TabPlace> IndexTabs(const SpaceStateSnapshot& snapshot) {
  std::map<int32_t, TabPlace> index;
  for (const auto& [window, state] : snapshot.windows) {
    for (const SpaceUndoTab& tab : state.tabs) index[tab.id] = {&tab, window};
  }
  return index;
}

std::vector<int32_t> TabIds(const SpaceStateSnapshot& snapshot, int64_t window) {
  std::vector<int32_t> ids;
  auto it = snapshot.windows.find(window);
  if (it == snapshot.windows.end()) return ids;
  ids.reserve(it->second.tabs.size());
  for (const SpaceUndoTab& tab : it->second.tabs) ids.push_back(tab.id);
  return ids;
}

}  // namespace

// Pinned tabs are grouped by profile and Space, other rows by Space and parent. The leading letter
// keeps the two kinds apart even when their ids happen to be equal.
std::string RowContainerKey(const LocalStoreTabRow& row) {
  if (row.kind == kItemPinnedTab) return "p|" + row.profileId + "|" + row.spaceId;
  return "b|" + row.spaceId + "|" + row.parentId;
}

std::map<std::string, std::vector<std::string>> ContainerOrders(
    const SpaceStateSnapshot& snapshot) {
  std::map<std::string, std::vector<std::pair<int32_t, std::string>>> lists;
  for (const auto& [guid, row] : snapshot.rows) lists[RowContainerKey(row)].emplace_back(row.index, guid);
  std::map<std::string, std::vector<std::string>> orders;
  for (auto& [key, list] : lists) {
    // Pairs sort by index and then by guid, so rows sharing an index still come out in the same
    // order for both snapshots.
    std::sort(list.begin(), list.end());
    std::vector<std::string>& out = orders[key];
    out.reserve(list.size());
    for (auto& entry : list) out.push_back(std::move(entry.second));
  }
  return orders;
}

// The index is left out on purpose: a row that only moved among its siblings counts as the same
// row, and the container orders report the move.
bool SameUndoRow(const LocalStoreTabRow& a, const LocalStoreTabRow& b) {
  return a.kind == b.kind && a.title == b.title && a.url == b.url && a.profileId == b.profileId &&
         a.spaceId == b.spaceId && a.parentId == b.parentId &&
         a.secondaryUrl == b.secondaryUrl && a.secondaryTitle == b.secondaryTitle &&
         a.icon == b.icon && a.layout == b.layout && SamePanes(a.extraPanes, b.extraPanes);
}

// Example: 1,2,3,4,5 against 1,3,2,4,5 keeps 1 at the head and 5 and 4 at the tail. Only 2,3
// against 3,2 reaches the table, which keeps 3, so 2 is the one tab seen as moved.
std::set<int32_t> KeptTabIds(const std::vector<int32_t>& before,
                             const std::vector<int32_t>& after) {
  std::set<int32_t> kept;
  if (before.empty() || after.empty()) return kept;
  // Matching ends are kept by every longest common subsequence the table walk
  // finds, so only the middle needs the table.
  size_t head = 0;
  while (head < before.size() && head < after.size() && before[head] == after[head]) {
    kept.insert(before[head++]);
  }
  // The lengths leave out the matched head, so the tail loop cannot count an element twice.
  size_t nb = before.size() - head, na = after.size() - head;
  while (nb > 0 && na > 0 && before[head + nb - 1] == after[head + na - 1]) {
    kept.insert(before[head + nb - 1]);
    --nb;
    --na;
  }
  if (nb == 0 || na == 0) return kept;
  // The product is the exact number of table cells, so this bounds the table's memory; above it
  // the position method needs only memory in line with the lists.
  if ((nb + 1) * (na + 1) <= kMaxTabTableCells) {
    KeepByTable(before.data() + head, nb, after.data() + head, na, kept);
  } else {
    KeepByPositions(before.data() + head, nb, after.data() + head, na, kept);
  }
  return kept;
}

SpaceUndoIdSets DiffSpaceStates(const SpaceStateSnapshot& before,
                                const SpaceStateSnapshot& after) {
  SpaceUndoIdSets change;

  // Rows.
  std::set<std::string> guids;
  for (const auto& [guid, row] : before.rows) guids.insert(guid);
  for (const auto& [guid, row] : after.rows) guids.insert(guid);
  for (const std::string& guid : guids) {
    auto b = before.rows.find(guid);
    auto a = after.rows.find(guid);
    const bool has_b = b != before.rows.end(), has_a = a != after.rows.end();
    if (has_b && has_a && SameUndoRow(b->second, a->second)) continue;
    // Both maps get the same guid, and an unset value says the row did not exist on that side.
    // CountOneSided depends on this.
    change.rowsBefore[guid] = has_b ? std::optional<LocalStoreTabRow>(b->second) : std::nullopt;
    change.rowsAfter[guid] = has_a ? std::optional<LocalStoreTabRow>(a->second) : std::nullopt;
  }

  // Container orders.
  const auto orders_b = ContainerOrders(before);
  const auto orders_a = ContainerOrders(after);
  std::set<std::string> keys;
  for (const auto& [key, ids] : orders_b) keys.insert(key);
  for (const auto& [key, ids] : orders_a) keys.insert(key);
  static const std::vector<std::string> kNone;
  for (const std::string& key : keys) {
    auto b = orders_b.find(key);
    auto a = orders_a.find(key);
    // A container missing on one side compares as an empty list, so one that appeared or vanished
    // is reported with its full order on the other side.
    const std::vector<std::string>& list_b = b == orders_b.end() ? kNone : b->second;
    const std::vector<std::string>& list_a = a == orders_a.end() ? kNone : a->second;
    if (list_b == list_a) continue;
    change.orderBefore[key] = list_b;
    change.orderAfter[key] = list_a;
  }

  // Windows and tabs.
  const std::map<int32_t, TabPlace> index_b = IndexTabs(before);
  const std::map<int32_t, TabPlace> index_a = IndexTabs(after);
  std::set<int64_t> windows;
  for (const auto& [id, state] : before.windows) windows.insert(id);
  for (const auto& [id, state] : after.windows) windows.insert(id);
  // A tab that went from window 1 to window 2 marks both: the first loop misses it in window 1,
  // the second finds it new in window 2.
  for (int64_t w : windows) {
    const std::vector<int32_t> ids_b = TabIds(before, w);
    const std::vector<int32_t> ids_a = TabIds(after, w);
    const std::set<int32_t> kept = KeptTabIds(ids_b, ids_a);
    bool marked = false;
    auto win_b = before.windows.find(w);
    auto win_a = after.windows.find(w);
    if (win_b != before.windows.end()) {
      for (const SpaceUndoTab& tab : win_b->second.tabs) {
        auto there = index_a.find(tab.id);
        // A tab is left alone only if it stays in the same window, is among the kept ids and has
        // the same group and tag.
        const bool left_alone = there != index_a.end() && there->second.window == w &&
                                kept.count(tab.id) &&
                                tab.groupToken == there->second.tab->groupToken &&
                                tab.tag == there->second.tab->tag;
        if (left_alone) continue;
        change.changedTabs.insert(tab.id);
        marked = true;
      }
    }
    if (win_a != after.windows.end()) {
      for (const SpaceUndoTab& tab : win_a->second.tabs) {
        auto there = index_b.find(tab.id);
        // Group and tag need no second look here: a tab present in this window on both sides was
        // already compared in the loop above.
        if (there != index_b.end() && there->second.window == w && kept.count(tab.id)) continue;
        change.changedTabs.insert(tab.id);
        marked = true;
      }
    }
    // Only groups present on both sides are compared, matched by token, for a new title or colour.
    // A group found on one side only adds nothing to changedGroups.
    if (win_b != before.windows.end() && win_a != after.windows.end()) {
      for (const SpaceUndoGroup& gb : win_b->second.groups) {
        for (const SpaceUndoGroup& ga : win_a->second.groups) {
          if (gb.token != ga.token || (gb.title == ga.title && gb.color == ga.color)) continue;
          change.changedGroups.insert(gb.token);
          marked = true;
        }
      }
    }
    if (!marked) continue;
    // Whole window states are stored, not just the changed tabs. A window that was opened or
    // closed between the snapshots has an empty state on the side where it is missing.
    change.windowsBefore[w] = win_b == before.windows.end() ? SpaceUndoWindow{} : win_b->second;
    change.windowsAfter[w] = win_a == after.windows.end() ? SpaceUndoWindow{} : win_a->second;
  }
  return change;
}

namespace {

using RowSide = std::map<std::string, std::optional<LocalStoreTabRow>>;

// Guids holding a row in `side` and none in `other`.
int CountOneSided(const RowSide& side, const RowSide& other) {
  int count = 0;
  for (const auto& [guid, row] : side) {
    if (!row) continue;
    auto it = other.find(guid);
    // A guid missing from `other` and one stored there without a row mean the same.
    if (it == other.end() || !it->second) ++count;
  }
  return count;
}

}  // namespace

// A row that was only edited has a value on both sides, so it counts neither as added nor as
// removed.
int CountAddedRows(const SpaceUndoIdSets& change) {
  return CountOneSided(change.rowsAfter, change.rowsBefore);
}

int CountRemovedRows(const SpaceUndoIdSets& change) {
  return CountOneSided(change.rowsBefore, change.rowsAfter);
}

// The window maps need no check: DiffSpaceStates stores a window only after marking it, and each
// mark also adds a changed tab or group.
bool IsEmptyChange(const SpaceUndoIdSets& change) {
  return change.rowsBefore.empty() && change.rowsAfter.empty() && change.orderBefore.empty() &&
         change.orderAfter.empty() && change.changedTabs.empty() && change.changedGroups.empty();
}

}  // namespace ixo_client
