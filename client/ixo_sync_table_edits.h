// OwnedTableEdits: the rows of an owned table a pass is about to change,
// kept as they were. A pass works on the engine's cached table itself
// rather than a copy (at a hundred thousand rows the copy and a whole-table
// comparison cost more than the pass), and still knows whether it changed
// anything and can take its changes back.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "ixo_sync_owned_table.h"

namespace ixo_client::sync {

class OwnedTableEdits {
 public:
  explicit OwnedTableEdits(OwnedTable& table) : table_(table), format_(table.formatVersion) {}

  // Before any change of the row of `key` (its creation or erasure too).
  void Keep(const std::string& key) {
    // One search of the kept rows: a slice of a large landing keeps
    // thousands.
    const auto at = before_.lower_bound(key);
    if (at != before_.end() && at->first == key) return;
    auto row = table_.rows.find(key);
    std::optional<OwnedTableRow> was;
    if (row != table_.rows.end()) was = row->second;
    // A row whose owner alone was kept so far: its owner as it was.
    if (auto owner = owners_before_.find(key); owner != owners_before_.end()) {
      if (was) was->ownerUuid = std::move(owner->second);
      owners_before_.erase(owner);
    }
    before_.emplace_hint(at, key, std::move(was));
  }
  template <typename Keys>
  void KeepAll(const Keys& keys) {
    for (const auto& key : keys) Keep(KeyOf(key));
  }
  // Before a change of the owner alone of the existing row of `key`: only
  // the owner is kept, so a pass that fills in the owners of a whole large
  // table holds no second copy of its rows. Any other change of the row
  // still needs Keep first.
  // The key's block is kept, not a copy of its text: a scan's keys share
  // their items' blocks.
  void KeepOwner(const SharedString& key) {
    if (before_.count(key.str()) || owners_before_.count(key)) return;
    auto row = table_.rows.find(key.str());
    if (row == table_.rows.end()) {
      Keep(key.str());
      return;
    }
    owners_before_.emplace(key, row->second.ownerUuid);
  }

  // Whether a kept row now differs from what it was.
  bool Changed() const {
    if (table_.formatVersion != format_) return true;
    for (const auto& [key, was] : before_) {
      auto row = table_.rows.find(key);
      const bool now = row != table_.rows.end();
      if (now != was.has_value() || (now && !(row->second == *was))) return true;
    }
    for (const auto& [key, owner] : owners_before_) {
      auto row = table_.rows.find(key);
      if (row == table_.rows.end() || row->second.ownerUuid != owner) return true;
    }
    return false;
  }

  // Each kept key: every row the pass may have changed. A key may come
  // twice; there are at most kept_count() of them.
  template <typename Visit>
  void ForEachKeptKey(Visit&& visit) const {
    for (const auto& [key, was] : before_) visit(key);
    for (const auto& [key, owner] : owners_before_) visit(key);
  }
  size_t kept_count() const { return before_.size() + owners_before_.size(); }
  int32_t format_before() const { return format_; }

  // Each row kept whole, as it was (absent: there was none), then each key
  // kept for its owner alone with the owner as it was: no row is copied.
  template <typename VisitRow, typename VisitOwner>
  void ForEachKeptPart(VisitRow&& visit_row, VisitOwner&& visit_owner) const {
    for (const auto& [key, was] : before_) visit_row(key, was);
    for (const auto& [key, owner] : owners_before_) visit_owner(key, owner);
  }

  // Each kept key with its row as it was (absent: there was none).
  template <typename Visit>
  void ForEachKept(Visit&& visit) const {
    for (const auto& [key, was] : before_) visit(key, was);
    for (const auto& [key, owner] : owners_before_) {
      // Made one at a time, so only one such copy is ever held.
      std::optional<OwnedTableRow> was;
      if (auto row = table_.rows.find(key); row != table_.rows.end()) {
        was = row->second;
        was->ownerUuid = owner;
      }
      visit(key, was);
    }
  }

  // Puts every kept row back as it was.
  void Undo() {
    table_.formatVersion = format_;
    for (auto& [key, was] : before_) {
      if (was) {
        table_.rows.insert_or_assign(key, *was);
      } else {
        table_.rows.erase(key);
      }
    }
    for (auto& [key, owner] : owners_before_) {
      if (auto row = table_.rows.find(key); row != table_.rows.end()) {
        row->second.ownerUuid = owner;
      }
    }
    before_.clear();
    owners_before_.clear();
  }

 private:
  static const std::string& KeyOf(const std::string& key) { return key; }
  template <typename Value>
  static const std::string& KeyOf(const std::pair<const std::string, Value>& entry) {
    return entry.first;
  }

  OwnedTable& table_;
  const int32_t format_;
  // In key order: the passes that look each kept row up in a large table
  // then walk it in order too.
  std::map<std::string, std::optional<OwnedTableRow>> before_;
  // Rows kept for their owner alone: the owner as it was.
  std::map<SharedString, SharedBytes, std::less<>> owners_before_;
};

}  // namespace ixo_client::sync
