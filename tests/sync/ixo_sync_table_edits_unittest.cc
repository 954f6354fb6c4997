// A pass's kept rows of an owned table: whatever it changed, with rows kept
// whole or for their owner alone, it knows whether the table changed, sees
// every touched row as it was, and takes every change back.
#include "ixo_sync_table_edits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace ixo_client::sync {
namespace {

OwnedTable StartingTable() {
  OwnedTable table;
  for (const char* key : {"a", "b", "c"}) {
    OwnedTableRow& row = table.rows[key];
    row.entityId = std::string("server-") + key;
    row.version = 3;
    row.reconciled = std::string("payload-") + key;
    row.server = row.reconciled;
  }
  table.rows["c"].ownerUuid = "space-old";
  return table;
}

struct EditCase {
  const char* name;
  std::function<void(OwnedTableEdits&, OwnedTable&)> edit;
  bool changes;
};

TEST(IxoSyncTableEditsTest, KeptRowsTellTheChangeAndTakeItBack) {
  const std::vector<EditCase> cases = {
      {"an owner filled in",
       [](OwnedTableEdits& e, OwnedTable& t) {
         e.KeepOwner("a");
         t.rows["a"].ownerUuid = "space-new";
       },
       true},
      {"an owner set to what it was",
       [](OwnedTableEdits& e, OwnedTable& t) {
         e.KeepOwner("c");
         t.rows["c"].ownerUuid = "space-old";
       },
       false},
      {"an owner changed and changed back",
       [](OwnedTableEdits& e, OwnedTable& t) {
         e.KeepOwner("c");
         t.rows["c"].ownerUuid = "space-new";
         t.rows["c"].ownerUuid = "space-old";
       },
       false},
      {"an owner changed, then the row kept whole and changed",
       [](OwnedTableEdits& e, OwnedTable& t) {
         e.KeepOwner("c");
         t.rows["c"].ownerUuid = "space-new";
         e.Keep("c");
         t.rows["c"].pendingApply = "waiting";
       },
       true},
      {"an owner changed, then the row kept whole and its owner put back",
       [](OwnedTableEdits& e, OwnedTable& t) {
         e.KeepOwner("c");
         t.rows["c"].ownerUuid.reset();
         e.Keep("c");
         t.rows["c"].ownerUuid = "space-old";
       },
       false},
      {"an owner changed, then the row erased",
       [](OwnedTableEdits& e, OwnedTable& t) {
         e.KeepOwner("b");
         t.rows["b"].ownerUuid = "space-new";
         e.Keep("b");
         t.rows.erase("b");
       },
       true},
      {"the owner of a row not there yet, then the row made",
       [](OwnedTableEdits& e, OwnedTable& t) {
         e.KeepOwner("d");
         t.rows["d"].ownerUuid = "space-new";
       },
       true},
      {"the owners of every row filled in, one row also changed",
       [](OwnedTableEdits& e, OwnedTable& t) {
         for (auto& [key, row] : t.rows) {
           e.KeepOwner(key);
           row.ownerUuid = "space-new";
         }
         e.Keep("a");
         t.rows["a"].version = 4;
       },
       true},
  };
  for (const EditCase& c : cases) {
    const OwnedTable before = StartingTable();
    OwnedTable table = before;
    OwnedTableEdits edits(table);
    c.edit(edits, table);
    EXPECT_EQ(edits.Changed(), c.changes) << c.name;
    EXPECT_EQ(!(table.rows == before.rows), c.changes) << c.name << ": the case itself";
    size_t visited = 0;
    edits.ForEachKept([&](const std::string& key, const std::optional<OwnedTableRow>& was) {
      ++visited;
      auto old = before.rows.find(key);
      ASSERT_EQ(was.has_value(), old != before.rows.end()) << c.name << ": " << key;
      if (was) {
        EXPECT_TRUE(*was == old->second) << c.name << ": " << key << " as it was";
      }
    });
    EXPECT_GT(visited, 0u) << c.name;
    edits.Undo();
    EXPECT_TRUE(table.rows == before.rows) << c.name << ": taken back";
    EXPECT_FALSE(edits.Changed()) << c.name << ": nothing kept after the undo";
  }
}


// A table of many rows, "k000" to "k198" by twos: keys far apart in it are
// further than a few steps along.
OwnedTable WideTable() {
  OwnedTable table;
  for (int i = 0; i < 200; i += 2) {
    char key[8];
    std::snprintf(key, sizeof(key), "k%03d", i);
    OwnedTableRow& row = table.rows[key];
    row.entityId = std::string("server-") + key;
    row.version = i;
  }
  return table;
}

struct KeepAllCase {
  const char* name;
  // Kept one at a time before the ordered keys.
  std::vector<std::string> keptFirst;
  std::vector<std::string> ownersFirst;
  std::set<std::string> keys;
};

// Ordered keys are kept in one walk: whatever was kept before, near or far
// along, each key is kept once and as it was, and the undo restores them.
TEST(IxoSyncTableEditsTest, OrderedKeysAreKeptOnceAsTheyWere) {
  const std::vector<KeepAllCase> cases = {
      {"into nothing kept", {}, {}, {"k000", "k001", "k100", "k198", "k199"}},
      {"beside keys kept one at a time", {"k002", "k150", "k151"}, {}, {"k002", "k003", "k150"}},
      {"far past every kept key", {"k000", "k002", "k004"}, {}, {"k001", "k196", "k197"}},
      {"over rows kept for their owner alone", {}, {"k010", "k012"}, {"k010", "k011", "k012"}},
      {"each key near the last", {}, {}, {"k020", "k021", "k022", "k023", "k024", "k025"}},
  };
  for (const KeepAllCase& c : cases) {
    const OwnedTable before = WideTable();
    OwnedTable table = before;
    OwnedTableEdits edits(table);
    for (const std::string& key : c.keptFirst) edits.Keep(key);
    for (const std::string& key : c.ownersFirst) {
      edits.KeepOwner(key);
      table.rows[key].ownerUuid = "space-new";
    }
    // Kept as an ordered set and as an ordered map's keys.
    edits.KeepAll(c.keys);
    std::map<std::string, int> keyed;
    for (const std::string& key : c.keys) keyed[key] = 1;
    edits.KeepAll(keyed);
    for (const std::string& key : c.keys) {
      table.rows[key].version = 1000;
      table.rows[key].pendingTombstone = true;
    }
    EXPECT_TRUE(edits.Changed()) << c.name;
    std::map<std::string, int> visits;
    edits.ForEachKept([&](const std::string& key, const std::optional<OwnedTableRow>& was) {
      ++visits[key];
      auto old = before.rows.find(key);
      ASSERT_EQ(was.has_value(), old != before.rows.end()) << c.name << ": " << key;
      if (was) {
        EXPECT_TRUE(*was == old->second) << c.name << ": " << key << " as it was";
      }
    });
    for (const std::string& key : c.keys) EXPECT_EQ(visits[key], 1) << c.name << ": " << key;
    for (const auto& [key, count] : visits) EXPECT_EQ(count, 1) << c.name << ": " << key;
    edits.Undo();
    EXPECT_TRUE(table.rows == before.rows) << c.name << ": taken back";
  }
}

struct PlaceCase {
  const char* name;
  std::vector<std::string> keptFirst;
  std::string key;
  bool found;
  // The row the place names (empty: the table's end).
  std::string at;
};

// A key's place is its row, or the row it would go before: a row made
// there lands in key order, and the undo takes it away again.
TEST(IxoSyncTableEditsTest, KeepingAKeyAnswersItsPlaceInTheTable) {
  const std::vector<PlaceCase> cases = {
      {"a row there", {}, "k010", true, "k010"},
      {"a row between two", {}, "k011", false, "k012"},
      {"a row before the first", {}, "a", false, "k000"},
      {"a row past the last", {}, "z", false, ""},
      {"a row there, kept before", {"k010"}, "k010", true, "k010"},
      {"a row not there, kept before", {"k011"}, "k011", false, "k012"},
  };
  for (const PlaceCase& c : cases) {
    const OwnedTable before = WideTable();
    OwnedTable table = before;
    OwnedTableEdits edits(table);
    for (const std::string& key : c.keptFirst) edits.Keep(key);
    const OwnedTableEdits::Place place = edits.KeepRow(c.key);
    ASSERT_NE(place.key, nullptr) << c.name;
    EXPECT_EQ(*place.key, c.key) << c.name;
    EXPECT_EQ(place.found, c.found) << c.name;
    if (c.at.empty()) {
      EXPECT_TRUE(place.at == table.rows.end()) << c.name;
    } else {
      ASSERT_TRUE(place.at != table.rows.end()) << c.name;
      EXPECT_EQ(place.at->first, c.at) << c.name;
    }
    auto made = table.rows.try_emplace(place.at, c.key);
    EXPECT_EQ(made->first, c.key) << c.name;
    made->second.pendingApply = "arrived";
    EXPECT_TRUE(std::is_sorted(table.rows.begin(), table.rows.end(),
                               [](const auto& a, const auto& b) { return a.first < b.first; }))
        << c.name;
    EXPECT_TRUE(edits.Changed()) << c.name;
    edits.Undo();
    EXPECT_TRUE(table.rows == before.rows) << c.name << ": taken back";
  }
}

// Rows kept for their owner in key order, as a walk of the table does it,
// tell their change and come back whole.
TEST(IxoSyncTableEditsTest, OwnersKeptAlongTheTableComeBack) {
  for (const bool owners_changed : {false, true}) {
    const OwnedTable before = WideTable();
    OwnedTable table = before;
    OwnedTableEdits edits(table);
    edits.Keep("k050");
    for (auto row = table.rows.begin(); row != table.rows.end(); ++row) {
      edits.KeepOwner(row, SharedString(row->first));
      row->second.ownerUuid = "space-new";
      if (!owners_changed) row->second.ownerUuid.reset();
    }
    EXPECT_EQ(edits.Changed(), owners_changed);
    size_t visited = 0;
    edits.ForEachKept([&](const std::string& key, const std::optional<OwnedTableRow>& was) {
      ++visited;
      ASSERT_TRUE(was.has_value()) << key;
      EXPECT_TRUE(*was == before.rows.at(key)) << key;
    });
    EXPECT_EQ(visited, before.rows.size());
    edits.Undo();
    EXPECT_TRUE(table.rows == before.rows) << "owners_changed " << owners_changed;
  }
}

}  // namespace
}  // namespace ixo_client::sync
