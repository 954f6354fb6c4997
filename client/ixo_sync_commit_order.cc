/*
 * Chooses which pending items go into a pass and in what order, from owner links among them. Both
 * functions first build a child-to-owner map from the payloads, then sort by depth in it with the
 * id as tie-break, so equal inputs give equal orders. Deletions are also grouped by topmost owner
 * and held back while something below them is pending. Each function lowers the caller's budget by
 * what it took, so the later call gets the rest.
 */
#include "ixo_sync_commit_order.h"

#include <algorithm>
#include <set>

namespace ixo_client::sync {

namespace {

using ParentMap = std::map<std::string, std::string>;

// Links followed through `parent` only, at most as many as it has entries,
// so a cycle read from stored payloads still ends.
size_t Depth(const ParentMap& parent, const std::string& id) {
  // With links c to b and b to a, c has depth 2 and a has 0. In a cycle of a and b the count stops
  // at 2, the number of entries.
  size_t depth = 0;
  std::string at = id;
  while (depth < parent.size()) {
    auto it = parent.find(at);
    if (it == parent.end()) break;
    at = it->second;
    ++depth;
  }
  return depth;
}

void SortByDepthThenId(const ParentMap& parent, std::vector<std::string>& ids, bool deepest_first) {
  std::vector<std::pair<size_t, std::string>> keyed;
  keyed.reserve(ids.size());
  for (const std::string& id : ids) keyed.emplace_back(Depth(parent, id), id);
  std::sort(keyed.begin(), keyed.end(), [deepest_first](const auto& a, const auto& b) {
    if (a.first != b.first) return deepest_first ? a.first > b.first : a.first < b.first;
    return a.second < b.second;
  });
  ids.clear();
  for (auto& [depth, id] : keyed) ids.push_back(std::move(id));
}

}  // namespace

std::vector<std::string> OrderPendingDeletes(const OwnedKindAdapter& kind, const OwnedTable& table,
                                             const std::vector<std::string>& candidates,
                                             int* budget) {
  if (candidates.empty()) return {};
  const std::set<std::string> candidate_set(candidates.begin(), candidates.end());
  ParentMap parent;
  for (const std::string& c : candidates) {
    auto row = table.rows.find(c);
    // Without a reconciled payload the owner is unknown, so the row gets no link and counts as a
    // root.
    if (row == table.rows.end() || !row->second.reconciled) continue;
    // The first owner reference that is a candidate or a known row wins, so the adapter's order
    // decides. Only candidates become keys, though an owner may be a row that stays.
    for (const std::string& ref : kind.OwnerCandidates(*row->second.reconciled)) {
      if (candidate_set.count(ref) || table.rows.count(ref)) {
        parent[c] = ref;
        break;
      }
    }
  }
  std::map<std::string, std::vector<std::string>> children;
  for (const auto& [child, p] : parent) children[p].push_back(child);

  // A candidate waits while something below it still waits for its own
  // deletion (unless that one was refused more than twice).
  auto held = [&](const std::string& c) {
    std::set<std::string> seen{c};
    std::vector<std::string> stack{c};
    while (!stack.empty()) {
      const std::string at = stack.back();
      stack.pop_back();
      auto kids = children.find(at);
      if (kids == children.end()) continue;
      for (const std::string& kid : kids->second) {
        // `seen` starts with c itself, so a cycle can't keep the walk going.
        if (!seen.insert(kid).second) continue;
        auto row = table.rows.find(kid);
        // Counts 0 to 2 hold the ancestor back. From 3 on the child no longer blocks, but the walk
        // goes on to what lies below it.
        if (row != table.rows.end() && row->second.deleteRejectRounds <= 2) return true;
        stack.push_back(kid);
      }
    }
    return false;
  };

  std::map<std::string, std::vector<std::string>> groups;
  for (const std::string& c : candidates) {
    std::string at = c;
    // Climbs to the topmost linked owner, with a bounded number of moves in case of a cycle.
    // Siblings under a folder that stays share that folder's group.
    for (size_t moves = 0; moves <= candidates.size(); ++moves) {
      auto it = parent.find(at);
      if (it == parent.end()) break;
      at = it->second;
    }
    groups[at].push_back(c);
  }
  std::vector<std::string> result;
  for (auto& [root, group] : groups) {
    std::vector<std::string> members;
    for (const std::string& c : group) {
      if (!held(c)) members.push_back(c);
    }
    if (members.empty()) continue;
    SortByDepthThenId(parent, members, /*deepest_first=*/true);
    // A tree goes whole or waits; the first one always goes.
    if (result.empty() ||
        static_cast<int64_t>(result.size() + members.size()) <= static_cast<int64_t>(*budget)) {
      // With a budget of 5 and groups of 3, 4 and 2, the first goes, the second waits (3 + 4 > 5)
      // and the third still fits (3 + 2 = 5).
      result.insert(result.end(), members.begin(), members.end());
    }
  }
  *budget = std::max(0, *budget - static_cast<int>(result.size()));
  return result;
}

std::vector<std::string> OrderPendingUpserts(const OwnedKindAdapter& kind,
                                             const OwnedPayloads& payloads,
                                             const std::vector<std::string>& candidates,
                                             int* budget) {
  const std::set<std::string> candidate_set(candidates.begin(), candidates.end());
  ParentMap parent;
  for (const std::string& c : candidates) {
    auto payload = payloads.find(c);
    // No payload means no link: the candidate is sorted as a root.
    if (payload == payloads.end()) continue;
    // Owners already on the server impose no order.
    for (const std::string& ref : kind.OwnerCandidates(*payload->second)) {
      if (candidate_set.count(ref)) {
        parent[c] = ref;
        break;
      }
    }
  }
  std::vector<std::string> sorted = candidates;
  SortByDepthThenId(parent, sorted, /*deepest_first=*/false);
  std::vector<std::string> result;
  std::set<std::string> placed;
  for (const std::string& c : sorted) {
    // Parents sort before their children, so stopping here leaves out only the tail. With a budget
    // of 2 the chain a, b, c gives a and b.
    if (static_cast<int>(result.size()) >= *budget) break;
    auto p = parent.find(c);
    // Leaves out a child whose parent was itself left out. Members of a cycle never find their
    // parent placed, so they and what hangs below them stay out.
    if (p != parent.end() && !placed.count(p->second)) continue;
    result.push_back(c);
    placed.insert(c);
  }
  *budget -= static_cast<int>(result.size());
  return result;
}

}  // namespace ixo_client::sync
