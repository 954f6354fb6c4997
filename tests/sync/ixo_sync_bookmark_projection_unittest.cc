// The bookmark kind's projection of local rows into entities: whatever
// order the access hands the rows in, and whether a row's last projection
// is remembered or not, each exportable row comes out with the rank its
// sibling group gives it (reconciled keys kept while they follow the local
// order) and nothing else comes out. Each case is checked against ranks and
// exportable rows worked out here from scratch.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "ixo_sync_bookmark_access.h"
#include "ixo_sync_bookmark_kind.h"
#include "ixo_sync_bookmark_kind_device.h"
#include "ixo_sync_entity_text.h"
#include "ixo_sync_owned_table.h"

namespace ixo_client::sync {
namespace {

const char kSpace[] = "11111111-0000-4000-8000-000000000001";
const char kGoneSpace[] = "22222222-0000-4000-8000-000000000002";

// Hands the kind fixed rows, in the order given.
class FixedRowsAccess final : public IxoSyncBookmarkAccess {
 public:
  explicit FixedRowsAccess(std::vector<LocalBookmark> rows)
      : IxoSyncBookmarkAccess([](const std::function<void()>&) { return false; }, {}),
        rows_(std::move(rows)) {
    std::vector<BookmarkSyncIds::Entry> ids;
    for (const LocalBookmark& row : rows_) {
      if (row.syncId) ids.push_back(BookmarkSyncIds::EntryOf(row.syncId));
    }
    ids_.Assign(std::move(ids));
  }
  bool ReadAll(std::vector<LocalBookmark>* out) override {
    if (out) *out = rows_;
    return true;
  }
  bool CachedRows(std::vector<LocalBookmark>* out) override { return ReadAll(out); }
  std::vector<LocalBookmark>* LentRows() override { return &rows_; }
  bool LocalSyncIds(std::set<std::string>* out) override {
    *out = ids_.ToSet();
    return true;
  }
  const BookmarkSyncIds* CachedSyncIds() const override { return &ids_; }

 private:
  std::vector<LocalBookmark> rows_;
  BookmarkSyncIds ids_;
};

OwnedOwnerMaps Owners() { return OneSpaceOwnerMaps(kSpace); }

// A kind over fixed rows, its cache read.
struct KindOverRows {
  explicit KindOverRows(std::vector<LocalBookmark> rows)
      : access(std::move(rows)),
        kind(&access, &file, [] { return std::string("minted"); },
             [] { return std::string("guid"); }) {
    EXPECT_TRUE(kind.RefreshLocal());
  }
  FixedRowsAccess access;
  OwnedTableFile file{L"unused-projection-table.json"};
  BookmarkOwnedKind kind;
};

LocalBookmark Row(const std::string& id, const std::optional<std::string>& parent, int idx,
                  bool folder = false, const std::string& space = kSpace) {
  LocalBookmark row;
  row.syncId = "sync-" + id;
  row.guid = "guid-" + id;
  row.spaceId = space;
  row.profileId = "Default";
  if (parent) row.parentGuid = "guid-" + *parent;
  row.idx = idx;
  row.isFolder = folder;
  row.title = "Title " + id;
  row.url = folder ? "" : "https://example.com/" + id;
  row.createdDate = 1000;
  return row;
}

struct ProjectionCase {
  const char* name;
  std::vector<LocalBookmark> rows;
  // Reconciled rank keys by row name; rows left out have no table row.
  std::map<std::string, std::string> reconciledRanks;
  std::set<std::string> pendingApply;  // row names whose table row waits
  std::set<std::string> expectedOut;   // row names that must not come out
  int32_t unresolvedOwners = 0;        // rows whose Space has no owner
};

std::vector<ProjectionCase> Cases() {
  std::vector<ProjectionCase> cases;
  const std::vector<LocalBookmark> tree = {
      Row("a", std::nullopt, 0, true), Row("a1", "a", 0), Row("a2", "a", 1), Row("a3", "a", 2),
      Row("b", std::nullopt, 1, true), Row("b1", "b", 0), Row("b2", "b", 1), Row("top", std::nullopt, 2)};
  cases.push_back({"keys that follow the local order stay",
                   tree,
                   {{"a", "B"}, {"a1", "B"}, {"a2", "C"}, {"a3", "D"}, {"b", "C"}, {"b1", "M"},
                    {"b2", "N"}, {"top", "D"}},
                   {},
                   {}});
  cases.push_back({"keys out of local order are made again",
                   tree,
                   {{"a", "B"}, {"a1", "D"}, {"a2", "C"}, {"a3", "B"}, {"b", "C"}, {"b1", "N"},
                    {"b2", "N"}, {"top", "D"}},
                   {},
                   {}});
  cases.push_back({"rows without keys get new ones",
                   tree,
                   {{"a", "B"}, {"a1", "B"}, {"a3", "D"}, {"top", "D"}},
                   {},
                   {}});
  cases.push_back({"a waiting row and everything below it stay out",
                   tree,
                   {{"a", "B"}, {"a1", "B"}, {"a2", "C"}, {"a3", "D"}, {"b", "C"}, {"b1", "M"},
                    {"b2", "N"}, {"top", "D"}},
                   {"b"},
                   {"b", "b1", "b2"}});
  std::vector<LocalBookmark> equal = tree;
  equal.push_back(Row("z", "b", 2));
  equal.push_back(Row("y", "b", 3));  // the same key as z, its id sorting before z's
  cases.push_back({"equal keys whose ids do not follow the local order are made again",
                   equal,
                   {{"b", "C"}, {"b1", "M"}, {"b2", "N"}, {"z", "P"}, {"y", "P"}},
                   {},
                   {}});
  std::vector<LocalBookmark> twice = tree;
  twice.push_back(Row("a2", "b", 5));  // the same sync id again, elsewhere
  twice.back().guid = "guid-a2-again";
  cases.push_back({"a sync id held twice comes out once", twice, {{"a2", "C"}}, {}, {}});
  std::vector<LocalBookmark> spaces = tree;
  spaces.push_back(Row("far", std::nullopt, 0, false, kGoneSpace));
  cases.push_back({"a row of a Space sync does not know stays out", spaces, {}, {}, {"far"}, 1});
  cases.push_back(
      {"a waiting row of a Space sync does not know still counts as unowned", spaces, {}, {"far"},
       {"far"}, 1});
  std::vector<LocalBookmark> moved_twice = tree;
  moved_twice.push_back(Row("b1", "a", 5));  // b1's id again, under a folder that does not wait
  moved_twice.back().guid = "guid-b1-again";
  cases.push_back({"an id whose row below a waiting folder stays out is sent from its other row",
                   moved_twice,
                   {{"a", "B"}, {"a1", "B"}, {"a2", "C"}, {"a3", "D"}},
                   {"b"},
                   {"b", "b2"}});
  // Keys grow where rows keep being put first; a long one is kept as well.
  const std::string longer(300, '1');
  cases.push_back({"long keys that follow the local order stay",
                   tree,
                   {{"a", "B" + longer + "1"}, {"a1", "B" + longer + "2"},
                    {"a2", "B" + longer + "3"}, {"a3", "D"}, {"top", "D" + longer + "5"}},
                   {},
                   {}});
  return cases;
}

// From scratch, for the rows in the order handed over: the exportable rows
// (nothing waiting, Space known, every folder above exportable; an id is
// sent from the first such row) and each one's rank.
std::map<std::string, std::string> ExpectedRanks(const ProjectionCase& c,
                                                 const std::vector<LocalBookmark>& handed,
                                                 std::map<std::string, std::string>* guids) {
  std::map<std::string, const LocalBookmark*> by_guid;
  for (const LocalBookmark& row : handed) by_guid[row.guid] = &row;
  auto name_of = [](const LocalBookmark& row) { return row.syncId->substr(5); };
  std::function<bool(const LocalBookmark&, int)> exportable = [&](const LocalBookmark& row,
                                                                  int depth) {
    if (depth > 100 || c.pendingApply.count(name_of(row)) || row.spaceId != kSpace) {
      return false;
    }
    if (!row.parentGuid) return true;
    auto parent = by_guid.find(*row.parentGuid);
    return parent != by_guid.end() && exportable(*parent->second, depth + 1);
  };
  std::set<std::string> taken;  // ids a row already sends
  std::map<std::pair<std::string, std::string>, std::vector<const LocalBookmark*>> groups;
  for (const LocalBookmark& row : handed) {
    if (!exportable(row, 0) || !taken.insert(*row.syncId).second) continue;
    groups[{row.spaceId, row.parentGuid.value_or("")}].push_back(&row);
    (*guids)[*row.syncId] = row.guid;
  }
  std::map<std::string, std::string> ranks;
  for (auto& [place, rows] : groups) {
    std::sort(rows.begin(), rows.end(), [](const LocalBookmark* a, const LocalBookmark* b) {
      return std::tie(a->idx, a->guid) < std::tie(b->idx, b->guid);
    });
    std::map<std::string, std::string> reconciled;
    for (const LocalBookmark* row : rows) {
      auto rank = c.reconciledRanks.find(name_of(*row));
      if (rank != c.reconciledRanks.end()) reconciled[*row->syncId] = rank->second;
    }
    for (const auto& [id, rank] : RankLocalSiblings(rows, reconciled)) ranks[id] = rank;
  }
  return ranks;
}

// The table for a case: each ranked row's reconciled payload is the row as
// this device sends it, under the case's key.
OwnedTable TableFor(const ProjectionCase& c, std::map<std::string, std::string>* made_from) {
  FixedRowsAccess access(c.rows);
  OwnedTableFile file(L"unused-projection-table.json");
  BookmarkOwnedKind kind(&access, &file, [] { return std::string("minted"); },
                         [] { return std::string("guid"); });
  EXPECT_TRUE(kind.RefreshLocal());
  const OwnedActionGroups first = kind.ScanLocal(OwnedTable{}, Owners(), 5000, 0, 0);
  OwnedTable table;
  for (const LocalBookmark& row : c.rows) {
    const std::string name = row.syncId->substr(5);
    auto rank = c.reconciledRanks.find(name);
    auto payload = first.localPayloads.find(*row.syncId);
    if (rank == c.reconciledRanks.end() || payload == first.localPayloads.end() ||
        table.rows.count(*row.syncId)) {
      continue;  // the payload is the first row's of its id
    }
    std::optional<BookmarkEntity> entity = DecodeBookmarkPayload(payload->second);
    if (!entity) continue;
    SyncFieldValue key = SyncFieldValue::FromString(rank->second);
    key.updatedAtMs = entity->rank.ValueOrDefault().updatedAtMs;
    entity->rank = key;
    table.rows[*row.syncId].reconciled = EncodeBookmarkPayload(*entity);
    (*made_from)[*row.syncId] = row.guid;
  }
  for (const std::string& name : c.pendingApply) {
    OwnedTableRow& row = table.rows["sync-" + name];
    row.pendingApply = row.reconciled.value_or("waiting");
  }
  return table;
}

TEST(BookmarkProjectionTest, EveryOrderAndEveryPassGivesTheRanksAndRowsWorkedOutFromScratch) {
  for (const ProjectionCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    std::map<std::string, std::string> made_from;  // sync id -> guid of the row
    const OwnedTable table = TableFor(c, &made_from);

    std::vector<std::vector<LocalBookmark>> orders = {c.rows, c.rows};
    std::reverse(orders[1].begin(), orders[1].end());
    std::vector<LocalBookmark> sorted = c.rows;
    std::sort(sorted.begin(), sorted.end(), &BookmarkSnapshotLess);
    orders.push_back(sorted);
    for (size_t order = 0; order < orders.size(); ++order) {
      SCOPED_TRACE("order " + std::to_string(order));
      std::map<std::string, std::string> exported;  // sync id -> guid of the row sent
      const std::map<std::string, std::string> expected =
          ExpectedRanks(c, orders[order], &exported);
      std::optional<OwnedActionGroups> reference;
      KindOverRows over(orders[order]);
      BookmarkOwnedKind& kind = over.kind;
      // The second pass answers from what the first remembered.
      for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE("pass " + std::to_string(pass));
        const OwnedActionGroups scan = kind.ScanLocal(table, Owners(), 9000, 0, 0);
        std::map<std::string, std::string> ranks;
        for (const auto& [id, payload] : scan.localPayloads) {
          std::optional<BookmarkEntity> entity = DecodeBookmarkPayload(payload);
          ASSERT_TRUE(entity);
          ranks[id] = RegisterText(entity->rank);
        }
        EXPECT_EQ(ranks, expected);
        EXPECT_EQ(scan.unresolvedOwnerCount, c.unresolvedOwners);
        for (const std::string& name : c.expectedOut) {
          EXPECT_FALSE(scan.localPayloads.count("sync-" + name)) << name;
        }
        // A row whose reconciled payload is what it sends now is handed
        // over as those very bytes.
        for (const auto& [id, payload] : scan.localPayloads) {
          auto row = table.rows.find(id);
          auto rank = expected.find(id);
          if (row == table.rows.end() || !row->second.reconciled || rank == expected.end() ||
              made_from[id] != exported[id]) {
            continue;
          }
          std::optional<BookmarkEntity> known = DecodeBookmarkPayload(row->second.reconciled);
          if (known && RegisterText(known->rank) == rank->second) {
            EXPECT_EQ(payload, *row->second.reconciled) << id;
          }
        }
        if (!reference) {
          reference = scan;
        } else {
          EXPECT_EQ(scan.localPayloads, reference->localPayloads);
          EXPECT_EQ(scan.owners, reference->owners);
          EXPECT_EQ(scan.unresolvedOwnerCount, reference->unresolvedOwnerCount);
          EXPECT_EQ(scan.ineligibleOwnerCount, reference->ineligibleOwnerCount);
        }
      }
    }
  }
}

// The lookups of rows by guid and by sync id find what a walk of the rows
// finds: the last row holding the key, none for a key no row holds.
TEST(BookmarkProjectionTest, TheRowLookupsFindWhatAWalkOfTheRowsFinds) {
  struct LookupCase {
    const char* name;
    std::vector<LocalBookmark> rows;
  };
  std::vector<LookupCase> cases;
  cases.push_back({"no rows", {}});
  std::vector<LocalBookmark> many;
  for (int i = 0; i < 700; ++i) many.push_back(Row(std::to_string(i), std::nullopt, i));
  cases.push_back({"many rows, each key once", many});
  std::vector<LocalBookmark> twice = many;
  twice.push_back(Row("7", std::nullopt, 800));  // guid and sync id of row 7 again
  LocalBookmark moved = Row("9", std::nullopt, 801);
  moved.guid = "guid-9-again";  // only the sync id again
  twice.push_back(moved);
  cases.push_back({"keys held twice", twice});
  std::vector<LocalBookmark> unsynced = many;
  for (size_t i = 0; i < unsynced.size(); i += 3) unsynced[i].syncId.reset();
  cases.push_back({"rows without a sync id", unsynced});
  for (const LookupCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (BookmarkRowLookup::By by : {BookmarkRowLookup::By::kGuid, BookmarkRowLookup::By::kSyncId}) {
      SCOPED_TRACE(by == BookmarkRowLookup::By::kGuid ? "by guid" : "by sync id");
      BookmarkRowLookup lookup;
      lookup.Build(c.rows, by);
      auto key_of = [by](const LocalBookmark& row) -> std::optional<std::string> {
        return by == BookmarkRowLookup::By::kGuid ? std::optional<std::string>(row.guid)
                                                    : std::optional<std::string>(row.syncId);
      };
      std::set<std::string> keys = {"guid-none", "sync-none", ""};
      for (const LocalBookmark& row : many) keys.insert({row.guid, *row.syncId});
      for (const std::string& key : keys) {
        size_t walked = BookmarkRowLookup::npos;
        for (size_t i = 0; i < c.rows.size(); ++i) {
          if (key_of(c.rows[i]) == key) walked = i;
        }
        EXPECT_EQ(lookup.Find(key), walked) << key;
      }
    }
  }
}

// A row's memo is kept while the table holds the very block it was made
// from, the rows stay and its rank and owner are the same: when reconciled
// payloads change between scans (a new rank, a new title, one left out) or
// the Space's owner does, a kind that scanned before answers as a kind that
// never did, and so it does going back.
TEST(BookmarkProjectionTest, AScanAfterPayloadsOrOwnersChangedAnswersAsAFreshKind) {
  auto reranked = [](const std::string& key) {
    return [key](OwnedTableRow& row) {
      std::optional<BookmarkEntity> entity = DecodeBookmarkPayload(row.reconciled);
      ASSERT_TRUE(entity);
      entity->rank = StampedText(key.empty() ? RegisterText(entity->rank) + "5" : key, 1);
      row.reconciled = EncodeBookmarkPayload(*entity);
    };
  };
  OwnedOwnerMaps moved = Owners();
  const std::string elsewhere = "33333333-0000-4000-8000-000000000003";
  moved.spaceGlobalByLocal[kSpace] = elsewhere;
  moved.spaceLocalByGlobal[elsewhere] = kSpace;
  moved.liveSpaceGlobals.insert(elsewhere);
  struct Change {
    const char* name;
    std::function<void(OwnedTableRow&)> row;  // for every other table row; null: none
    OwnedOwnerMaps owners;
  };
  const Change changes[] = {
      {"a rank out of order", reranked("A"), Owners()},
      {"a rank in order", reranked(""), Owners()},
      {"a title of the server's",
       [](OwnedTableRow& row) {
         std::optional<BookmarkEntity> entity = DecodeBookmarkPayload(row.reconciled);
         ASSERT_TRUE(entity);
         entity->title = StampedText("Theirs", 1);
         row.reconciled = EncodeBookmarkPayload(*entity);
       },
       Owners()},
      {"no reconciled payload", [](OwnedTableRow& row) { row.reconciled.reset(); }, Owners()},
      {"the same bytes in a block of their own",
       [](OwnedTableRow& row) { row.reconciled = SharedBytes(std::string(*row.reconciled)); },
       Owners()},
      {"the Space owned elsewhere", nullptr, moved},
  };
  for (const ProjectionCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    std::map<std::string, std::string> made_from;
    const OwnedTable before = TableFor(c, &made_from);
    for (const Change& change : changes) {
      SCOPED_TRACE(change.name);
      // The rest keep their very blocks.
      OwnedTable after = before;
      bool other = false;
      for (auto& [id, row] : after.rows) {
        if (change.row && row.reconciled && (other = !other)) change.row(row);
      }
      auto scan = [](BookmarkOwnedKind& kind, const OwnedTable& table,
                     const OwnedOwnerMaps& owners) {
        return kind.ScanLocal(table, owners, 9000, 0, 0).localPayloads;
      };
      auto fresh = [&](const OwnedTable& table, const OwnedOwnerMaps& owners) {
        FixedRowsAccess access(c.rows);
        OwnedTableFile file(L"unused-projection-table.json");
        BookmarkOwnedKind kind(&access, &file, [] { return std::string("minted"); },
                               [] { return std::string("guid"); });
        EXPECT_TRUE(kind.RefreshLocal());
        return scan(kind, table, owners);
      };
      FixedRowsAccess access(c.rows);
      OwnedTableFile file(L"unused-projection-table.json");
      BookmarkOwnedKind kind(&access, &file, [] { return std::string("minted"); },
                             [] { return std::string("guid"); });
      ASSERT_TRUE(kind.RefreshLocal());
      // Twice before: the second pass answers from the memo.
      (void)scan(kind, before, Owners());
      (void)scan(kind, before, Owners());
      EXPECT_EQ(scan(kind, after, change.owners), fresh(after, change.owners));
      EXPECT_EQ(scan(kind, after, change.owners), fresh(after, change.owners));
      EXPECT_EQ(scan(kind, before, Owners()), fresh(before, Owners()));
    }
  }
}

// A scan names an item's owner only where the item's table row does not
// already name it: the owners of a large table in agreement are not handed
// over again. An item given its id by the scan is always named, whatever a
// table row of that id says.
TEST(BookmarkProjectionTest, AScanNamesTheOwnersTheTableDoesNotHoldAlready) {
  const std::string elsewhere = "33333333-0000-4000-8000-000000000003";
  struct OwnerCase {
    const char* name;
    bool tableRow;                          // the item has a table row
    std::optional<std::string> tableOwner;  // the owner that row names
    bool newId;                             // the item has no sync id yet
    bool named;
  };
  const OwnerCase cases[] = {
      {"no table row", false, std::nullopt, false, true},
      {"a row naming no owner", true, std::nullopt, false, true},
      {"a row naming another owner", true, elsewhere, false, true},
      {"a row naming the item's owner", true, kSpace, false, false},
      {"a new id whose table row names the owner", true, kSpace, true, true},
  };
  for (const OwnerCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<LocalBookmark> rows = {Row("a", std::nullopt, 0, true), Row("a1", "a", 0),
                                       Row("top", std::nullopt, 1)};
    // The first row stands for the case; the others' table rows name
    // their owner.
    if (c.newId) rows[2].syncId.reset();
    const std::string id = c.newId ? "minted" : *rows[2].syncId;
    OwnedTable table;
    for (const LocalBookmark& row : rows) {
      if (row.syncId && *row.syncId != id) table.rows[*row.syncId].ownerUuid = kSpace;
    }
    if (c.tableRow) {
      OwnedTableRow& row = table.rows[id];
      if (c.tableOwner) row.ownerUuid = *c.tableOwner;
    }
    KindOverRows over(rows);
    // Twice: the second pass answers from what the first remembered.
    for (int pass = 0; pass < 2; ++pass) {
      SCOPED_TRACE("pass " + std::to_string(pass));
      const OwnedActionGroups scan = over.kind.ScanLocal(table, Owners(), 9000, 0, 0);
      ASSERT_TRUE(scan.localPayloads.count(id));
      std::map<SharedString, SharedString, std::less<>> expected;
      if (c.named) expected.emplace(id, kSpace);
      EXPECT_EQ(scan.owners, expected);
      EXPECT_EQ(scan.assignedIds.count(id), c.newId ? 1u : 0u);
    }
  }
}

// Moving items out of a purged Space keeps each id this device still holds
// and names the owner of its rows, a later row with an owner winning; an id
// no row holds is let go.
TEST(BookmarkProjectionTest, ItemsOfAPurgedSpaceTakeTheOwnerTheirRowsNow) {
  struct OwnersCase {
    const char* name;
    std::vector<LocalBookmark> rows;
    std::map<std::string, std::string> owners;  // sync id -> owner named
  };
  std::vector<LocalBookmark> twice = {Row("x", std::nullopt, 0),
                                      Row("x", std::nullopt, 0, false, kGoneSpace)};
  twice[1].guid = "guid-x-again";
  std::vector<LocalBookmark> owned_last = twice;
  std::swap(owned_last[0].spaceId, owned_last[1].spaceId);
  const OwnersCase cases[] = {
      {"one row", {Row("x", std::nullopt, 0)}, {{"sync-x", kSpace}}},
      {"the later row's Space has no owner", twice, {{"sync-x", kSpace}}},
      {"the later row's Space has one", owned_last, {{"sync-x", kSpace}}},
      {"the only row's Space has none", {Row("x", std::nullopt, 0, false, kGoneSpace)}, {}},
  };
  for (const OwnersCase& c : cases) {
    SCOPED_TRACE(c.name);
    KindOverRows over(c.rows);
    OwnedOwnerReassignment result;
    ASSERT_TRUE(over.kind.ReassignOwners({"sync-x", "sync-gone"}, Owners(), result));
    EXPECT_EQ(result.kept, (std::set<std::string>{"sync-x"}));
    EXPECT_EQ(result.newOwner, c.owners);
  }
}

// Right after a landing the table holds each row's payload as this device
// would send it; a row edited before the first scan comes out as edited
// and every other row as its very table block, whether the edit leaves the
// row's rank standing or moves it among its siblings.
TEST(BookmarkProjectionTest, AFirstScanFindsTheRowsEditedSinceTheirPayloadsLanded) {
  const std::vector<LocalBookmark> landed = {
      Row("a", std::nullopt, 0, true), Row("a1", "a", 0), Row("a2", "a", 1), Row("a3", "a", 2),
      Row("b", std::nullopt, 1, true), Row("b1", "b", 0), Row("top", std::nullopt, 2)};
  struct EditCase {
    const char* name;
    std::function<void(std::vector<LocalBookmark>&)> edit;
    std::set<std::string> edited;  // row names whose payload must change
    // Row names whose payload may change: their group's keys are made
    // again, and which of them move is the ranking's choice.
    std::set<std::string> reranked;
  };
  auto row_named = [](std::vector<LocalBookmark>& rows, const std::string& name) -> LocalBookmark& {
    return *std::find_if(rows.begin(), rows.end(),
                         [&](const LocalBookmark& row) { return *row.syncId == "sync-" + name; });
  };
  const EditCase cases[] = {
      {"nothing", [](std::vector<LocalBookmark>&) {}, {}},
      {"a title", [&](auto& rows) { row_named(rows, "a2").title = "Mine"; }, {"a2"}},
      {"an address", [&](auto& rows) { row_named(rows, "b1").url = "https://example.org/"; },
       {"b1"}},
      {"a folder's title", [&](auto& rows) { row_named(rows, "a").title = "Folder"; }, {"a"}},
      {"a move to another folder",
       [&](auto& rows) { row_named(rows, "a3").parentGuid = "guid-b"; row_named(rows, "a3").idx = 1; },
       {"a3"}},
      {"an order turned round",
       [&](auto& rows) { row_named(rows, "a1").idx = 2; row_named(rows, "a3").idx = 0; },
       {},
       {"a1", "a2", "a3"}},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    OwnedTable table;
    {
      KindOverRows sender(landed);
      for (const auto& [id, payload] : sender.kind.ScanLocal(OwnedTable{}, Owners(), 5000, 0, 0)
                                           .localPayloads) {
        table.rows[id.str()].reconciled = payload;
      }
    }
    ASSERT_EQ(table.rows.size(), landed.size());
    std::vector<LocalBookmark> rows = landed;
    c.edit(rows);
    // A row sorts by its place first: the access hands them in that order.
    std::sort(rows.begin(), rows.end(), BookmarkSnapshotLess);
    KindOverRows over(rows);
    // The second pass answers from what the first remembered.
    for (int pass = 0; pass < 2; ++pass) {
      SCOPED_TRACE("pass " + std::to_string(pass));
      const OwnedPayloads payloads = over.kind.ScanLocal(table, Owners(), 9000, 0, 0).localPayloads;
      ASSERT_EQ(payloads.size(), rows.size());
      for (const LocalBookmark& row : rows) {
        const std::string name = row.syncId->substr(5);
        SCOPED_TRACE(name);
        auto payload = payloads.find(*row.syncId);
        ASSERT_NE(payload, payloads.end());
        const SharedBytes& reconciled = table.rows.at(*row.syncId).reconciled;
        if (c.edited.count(name)) {
          EXPECT_NE(*payload->second, *reconciled);
        } else if (!c.reranked.count(name)) {
          EXPECT_TRUE(payload->second.SharesWith(reconciled));
        }
        std::optional<BookmarkEntity> entity = DecodeBookmarkPayload(payload->second);
        ASSERT_TRUE(entity);
        EXPECT_EQ(RegisterText(entity->title), row.title);
        if (!row.isFolder) {
          EXPECT_EQ(RegisterText(entity->url), row.url);
        }
        const LocalBookmark* parent = nullptr;
        for (const LocalBookmark& other : rows) {
          if (row.parentGuid && other.guid == *row.parentGuid) parent = &other;
        }
        EXPECT_EQ(RegisterText(entity->parentId), parent ? *parent->syncId : std::string());
      }
      // Siblings' ranks rise in their local order.
      for (const LocalBookmark& row : rows) {
        for (const LocalBookmark& next : rows) {
          if (row.parentGuid != next.parentGuid || row.idx >= next.idx) continue;
          EXPECT_LT(RegisterText(DecodeBookmarkPayload(payloads.at(*row.syncId))->rank),
                    RegisterText(DecodeBookmarkPayload(payloads.at(*next.syncId))->rank))
              << row.guid << " before " << next.guid;
        }
      }
    }
  }
}

// A plan projects only the rows arrivals touch: each row alone, and all of
// them together, come out as the whole projection has them, whatever the
// order the rows come in and whichever of its sibling groups a row is in.
TEST(BookmarkProjectionTest, ProjectingSomeRowsGivesWhatTheWholeProjectionGivesThem) {
  for (const ProjectionCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    std::map<std::string, std::string> made_from;
    const OwnedTable table = TableFor(c, &made_from);
    std::vector<std::vector<LocalBookmark>> orders = {c.rows, c.rows};
    std::reverse(orders[1].begin(), orders[1].end());
    for (size_t order = 0; order < orders.size(); ++order) {
      SCOPED_TRACE("order " + std::to_string(order));
      FixedRowsAccess access(orders[order]);
      OwnedTableFile file(L"unused-projection-table.json");
      BookmarkOwnedKind kind(&access, &file, [] { return std::string("minted"); },
                             [] { return std::string("guid"); });
      ASSERT_TRUE(kind.RefreshLocal());
      const OwnedActionGroups whole = kind.ScanLocal(table, Owners(), 9000, 0, 0);
      ASSERT_FALSE(whole.localPayloads.empty());
      std::set<std::string> every;
      for (const LocalBookmark& row : c.rows) every.insert(*row.syncId);
      std::vector<std::set<std::string>> selections = {every};
      for (const std::string& id : every) selections.push_back({id});
      for (const std::set<std::string>& only : selections) {
        SCOPED_TRACE(only.size() == 1 ? *only.begin() : "every row");
        const OwnedActionGroups some = kind.ProjectSomeForTesting(table, Owners(), 9000, only);
        OwnedPayloads payloads;
        std::map<SharedString, SharedString, std::less<>> owners;
        for (const std::string& id : only) {
          if (auto found = whole.localPayloads.find(id); found != whole.localPayloads.end()) {
            payloads.insert(*found);
          }
          if (auto found = whole.owners.find(id); found != whole.owners.end()) owners.insert(*found);
        }
        EXPECT_EQ(some.localPayloads, payloads);
        EXPECT_EQ(some.owners, owners);
      }
      // The whole projection after the partial ones still answers the same.
      EXPECT_EQ(kind.ScanLocal(table, Owners(), 9000, 0, 0).localPayloads, whole.localPayloads);
    }
  }
}

}  // namespace
}  // namespace ixo_client::sync
