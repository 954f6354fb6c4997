// A pass's kept rows of an owned table: whatever it changed, with rows kept
// whole or for their owner alone, it knows whether the table changed, sees
// every touched row as it was, and takes every change back.
#include "ixo_sync_table_edits.h"

#include <gtest/gtest.h>

#include <functional>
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
      if (was) EXPECT_TRUE(*was == old->second) << c.name << ": " << key << " as it was";
    });
    EXPECT_GT(visited, 0u) << c.name;
    edits.Undo();
    EXPECT_TRUE(table.rows == before.rows) << c.name << ": taken back";
    EXPECT_FALSE(edits.Changed()) << c.name << ": nothing kept after the undo";
  }
}

}  // namespace
}  // namespace ixo_client::sync
