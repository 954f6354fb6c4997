// OwnedTableEdits: the rows of an owned table a pass is about to change,
// kept as they were. A pass works on the engine's cached table itself
// rather than a copy (at a hundred thousand rows the copy and a whole-table
// comparison cost more than the pass), and still knows whether it changed
// anything and can take its changes back.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "ixo_sync_owned_table.h"

namespace ixo_client::sync {

class OwnedTableEdits {
 public:
  explicit OwnedTableEdits(OwnedTable& table) : table_(table), format_(table.formatVersion) {}

  // Before any change of the row of `key` (its creation or erasure too).
  void Keep(const std::string& key) {
    (void)KeepAt(before_.lower_bound(key), key, /*place=*/false);
  }
  // Where Keep found a key: its kept copy of the key, and in the table its
  // row, or where the row would go when there is none.
  struct Place {
    const std::string* key = nullptr;
    std::map<std::string, OwnedTableRow>::iterator at;
    bool found = false;
  };
  // The same, answering the key's place: a pass that reads or makes the
  // row later needs no search of its own.
  Place KeepRow(const std::string& key) {
    return KeepAt(before_.lower_bound(key), key, /*place=*/true).second;
  }
  // Keys of an ordered set or map are kept in one walk of the kept rows
  // rather than a search each: a slice's plan answers its keys in several
  // such sets, each of thousands.
  template <typename Keys>
  void KeepAll(const Keys& keys) {
    if constexpr (kOrdered<Keys>) {
      auto at = before_.begin();
      for (const auto& key : keys) {
        at = KeepAt(Seek(at, KeyOf(key)), KeyOf(key), /*place=*/false).first;
      }
    } else {
      for (const auto& key : keys) Keep(KeyOf(key));
    }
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
  // The same for the table's row `row`, whose key `block` holds. Rows kept
  // in key order are kept without a search of the kept owners.
  void KeepOwner(std::map<std::string, OwnedTableRow>::iterator row, const SharedString& block) {
    const std::string& key = row->first;
    if (before_.count(key)) return;
    auto at = owners_before_.end();
    if (!owners_before_.empty() && !(owners_before_.rbegin()->first < key)) {
      at = owners_before_.lower_bound(key);
      if (at != owners_before_.end() && at->first == key) return;
    }
    owners_before_.emplace_hint(at, block, row->second.ownerUuid);
  }

  // Whether a kept row now differs from what it was.
  bool Changed() const {
    if (table_.formatVersion != format_) return true;
    // Both in key order: each walk of the kept keys goes along the table.
    auto row = table_.rows.begin();
    for (const auto& [key, was] : before_) {
      row = SeekRow(row, key);
      const bool now = row != table_.rows.end() && row->first == key;
      if (now != was.has_value() || (now && !(row->second == *was))) return true;
    }
    row = table_.rows.begin();
    for (const auto& [key, owner] : owners_before_) {
      row = SeekRow(row, key);
      if (row == table_.rows.end() || row->first != key || row->second.ownerUuid != owner) {
        return true;
      }
    }
    return false;
  }

  // At most this many rows were changed by the pass.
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
  using Kept = std::map<std::string, std::optional<OwnedTableRow>>;
  using Rows = std::map<std::string, OwnedTableRow>;

  template <typename Keys>
  static constexpr bool kOrdered = requires {
    typename Keys::key_compare;
    requires std::is_same_v<typename Keys::key_type, std::string>;
    requires std::is_same_v<typename Keys::key_compare, std::less<std::string>>;
  };

  // The first kept key not below `key`, searched from `from` (no later than
  // it): a few steps along, else a search.
  Kept::iterator Seek(Kept::iterator from, const std::string& key) {
    for (int step = 0; step < 8; ++step) {
      if (from == before_.end() || !(from->first < key)) return from;
      ++from;
    }
    return before_.lower_bound(key);
  }
  // The first row of the table not below `key`, searched from `from` (no
  // later than it) the same way.
  Rows::iterator SeekRow(Rows::iterator from, const std::string& key) const {
    for (int step = 0; step < 8; ++step) {
      if (from == table_.rows.end() || !(from->first < key)) return from;
      ++from;
    }
    return table_.rows.lower_bound(key);
  }
  // Keeps `key` at `at`, its lower bound among the kept rows; answers its
  // kept entry and, when asked for (`place`) or found in the table, its
  // place there.
  std::pair<Kept::iterator, Place> KeepAt(Kept::iterator at, const std::string& key, bool place) {
    Place found;
    if (at != before_.end() && at->first == key) {
      if (place) {
        found.key = &at->first;
        found.at = table_.rows.lower_bound(key);
        found.found = found.at != table_.rows.end() && found.at->first == key;
      }
      return {at, found};
    }
    found.at = table_.rows.lower_bound(key);
    found.found = found.at != table_.rows.end() && found.at->first == key;
    std::optional<OwnedTableRow> was;
    if (found.found) was = found.at->second;
    // A row whose owner alone was kept so far: its owner as it was.
    if (!owners_before_.empty()) {
      if (auto owner = owners_before_.find(key); owner != owners_before_.end()) {
        if (was) was->ownerUuid = std::move(owner->second);
        owners_before_.erase(owner);
      }
    }
    at = before_.emplace_hint(at, key, std::move(was));
    found.key = &at->first;
    return {at, found};
  }

  static const std::string& KeyOf(const std::string& key) { return key; }
  template <typename Value>
  static const std::string& KeyOf(const std::pair<const std::string, Value>& entry) {
    return entry.first;
  }

  OwnedTable& table_;
  const int32_t format_;
  // In key order: the passes that look each kept row up in a large table
  // then walk it in order too.
  Kept before_;
  // Rows kept for their owner alone: the owner as it was.
  std::map<SharedString, SharedBytes, std::less<>> owners_before_;
};

}  // namespace ixo_client::sync
