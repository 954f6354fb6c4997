#include "ixo_sync_owned_table.h"

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "common/ixo_test_util.h"

namespace ixo_client {
namespace {

class IxoOwnedTableFileTest : public ::testing::Test {
 protected:
  std::wstring Path() const { return dir_.Child(L"sync\\bookmarks-cursors.json"); }

  void WriteFile(const std::string& json) {
    CreateDirectoryW(dir_.Child(L"sync").c_str(), nullptr);
    ixo_test::WriteFileBytes(Path(), json);
  }

  // `table` saved and read back by the file's own reader, and its text read
  // by the general reader it falls back to when the text is not in the
  // writer's shape (an extra member here).
  std::array<OwnedTable, 2> ReadBackBothWays(const OwnedTable& table) {
    std::array<OwnedTable, 2> back;
    EXPECT_TRUE(OwnedTableFile(Path()).Save(table));
    back[0] = OwnedTableFile(Path()).Load(/*had_records=*/true, nullptr);
    std::string unusual = OwnedTableText(table);
    unusual.insert(unusual.find("\"entityId\""), "\"later\": 1,\r\n");
    int format = 0;
    EXPECT_TRUE(ParseOwnedTableText(unusual, &format, &back[1]));
    return back;
  }

  ixo_test::TempDir dir_;
};

TEST_F(IxoOwnedTableFileTest, RowsRoundTripThroughTheFileCreatingItsFolder) {
  OwnedTable table;
  OwnedTableRow full;
  full.entityId = "srv-1";
  full.version = -9000000000LL;
  full.reconciled = std::string("\x00\x01\xff", 3);
  full.server = "";
  full.ownerUuid = "";
  full.pendingApply = "pa";
  full.pendingOwnerUuid = "G1";
  full.parkedForScope = true;
  full.pendingTombstone = true;
  full.pendingPartnerLineage = "lineage";
  full.pendingDelete = true;
  full.deleteDecidedAtMs = 1700000000001;
  full.deleteRejectRounds = 2;
  full.rekeyRejectRounds = 3;
  full.deletedAtMs = -5;
  table.rows["k\xc3\xa9y"] = full;
  table.rows["a"] = OwnedTableRow{};
  OwnedTableFile file(Path());
  ASSERT_TRUE(file.Save(table));

  OwnedTableFile reread(Path());
  bool lost = true;
  const OwnedTable back = reread.Load(/*had_records=*/true, &lost);
  EXPECT_FALSE(lost);
  ASSERT_EQ(back.rows.size(), 2u);
  EXPECT_EQ(back.rows.at("k\xc3\xa9y"), full);
  EXPECT_EQ(back.rows.at("a"), OwnedTableRow{});

  // Defaults are written only where the format says so.
  const std::string text = ixo_test::ReadFileBytes(Path());
  const size_t a = text.find("\"a\"");
  const std::string plain = text.substr(a, text.find('}', a) - a);
  for (const char* key : {"\"pendingTombstone\"", "\"pendingDelete\"", "\"deleteDecidedAtMs\"",
                          "\"deleteRejectRounds\"", "\"entityId\"", "\"version\""}) {
    EXPECT_NE(plain.find(key), std::string::npos) << key;
  }
  for (const char* key : {"\"parkedForScope\"", "\"reconciled\"", "\"ownerUuid\"",
                          "\"rekeyRejectRounds\"", "\"deletedAtMs\""}) {
    EXPECT_EQ(plain.find(key), std::string::npos) << key;
  }
  EXPECT_NE(text.find("\"version\": \"-9000000000\""), std::string::npos) << text;
}

TEST_F(IxoOwnedTableFileTest, MalformedMembersFallBackToTheirDefaults) {
  WriteFile(R"({"formatVersion":1,"cursors":{
    "r":{"entityId":5,"version":42,"deletedAtMs":"12x","pendingApply":"",
         "server":"not base64!","ownerUuid":"","pendingTombstone":"true",
         "deleteRejectRounds":2.5,"rekeyRejectRounds":"3","deleteDecidedAtMs":"-7"},
    "n":{"version":"42","deletedAtMs":"-3"},
    "skipped":"not an object"}})");
  OwnedTableFile file(Path());
  const OwnedTable table = file.Load(false, nullptr);
  ASSERT_EQ(table.rows.size(), 2u);
  const OwnedTableRow& r = table.rows.at("r");
  EXPECT_EQ(r.entityId, "");
  EXPECT_EQ(r.version, 0);
  EXPECT_EQ(r.deletedAtMs, std::nullopt);
  EXPECT_EQ(r.pendingApply, std::optional<std::string>(""));
  EXPECT_EQ(r.server, std::nullopt);
  EXPECT_EQ(r.ownerUuid, std::optional<std::string>(""));
  EXPECT_FALSE(r.pendingTombstone);
  EXPECT_EQ(r.deleteRejectRounds, 0);
  EXPECT_EQ(r.rekeyRejectRounds, std::nullopt);
  EXPECT_EQ(r.deleteDecidedAtMs, -7);
  EXPECT_EQ(table.rows.at("n").version, 42);
  EXPECT_EQ(table.rows.at("n").deletedAtMs, std::optional<int64_t>(-3));
  EXPECT_FALSE(file.read_only());
}

TEST_F(IxoOwnedTableFileTest, NewerFormatIsReadOnlyUntilDeleted) {
  const std::string newer = R"({"formatVersion":2,"cursors":{"r":{"entityId":"x"}}})";
  WriteFile(newer);
  OwnedTableFile file(Path());
  bool lost = false;
  EXPECT_TRUE(file.Load(true, &lost).rows.empty());
  EXPECT_TRUE(lost);
  EXPECT_TRUE(file.read_only());
  EXPECT_FALSE(file.Save(OwnedTable{}));
  EXPECT_EQ(ixo_test::ReadFileBytes(Path()), newer);  // untouched
  EXPECT_TRUE(file.Delete());
  EXPECT_FALSE(file.read_only());
  EXPECT_FALSE(ixo_test::FileExists(Path()));
  EXPECT_TRUE(file.Delete());  // already gone counts as deleted
  EXPECT_TRUE(file.Save(OwnedTable{}));
}

TEST_F(IxoOwnedTableFileTest, TablesThatYieldNoRowsLoadEmptyAndWritable) {
  const char* cases[] = {
      R"({"cursors":{"r":{"entityId":"x"}}})",           // no format
      R"({"formatVersion":0,"cursors":{"r":{}}})",
      R"({"formatVersion":-1,"cursors":{"r":{}}})",
      R"({"formatVersion":1})",                           // no cursors
      R"({"formatVersion":1,"cursors":{}})",
      R"([1,2,3])",                                       // not an object: moved aside
  };
  for (const char* json : cases) {
    WriteFile(json);
    OwnedTableFile file(Path());
    bool lost = false;
    EXPECT_TRUE(file.Load(true, &lost).rows.empty()) << json;
    EXPECT_TRUE(lost) << json;
    EXPECT_FALSE(file.read_only()) << json;
    OwnedTable one;
    one.rows["k"].entityId = "e";
    ASSERT_TRUE(file.Save(one)) << json;
    EXPECT_EQ(file.Load(true, &lost).rows.size(), 1u) << json;
    EXPECT_FALSE(lost) << json;
  }
  OwnedTableFile missing(dir_.Child(L"none.json"));
  bool lost = false;
  EXPECT_TRUE(missing.Load(true, &lost).rows.empty());
  EXPECT_TRUE(lost);
  missing.Load(false, &lost);
  EXPECT_FALSE(lost);
}

TEST_F(IxoOwnedTableFileTest, UnreadableFileIsNeverOverwritten) {
  WriteFile(R"({"formatVersion":1,"cursors":{"r":{"entityId":"x"}}})");
  // Another process holds the file without sharing it: reads fail.
  HANDLE lock = CreateFileW(Path().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  OwnedTableFile file(Path());
  EXPECT_TRUE(file.Load(true, nullptr).rows.empty());
  EXPECT_TRUE(file.read_only());
  EXPECT_FALSE(file.Save(OwnedTable{}));
  CloseHandle(lock);
  EXPECT_EQ(file.Load(true, nullptr).rows.size(), 1u);  // readable again
  EXPECT_FALSE(file.read_only());
}

TEST_F(IxoOwnedTableFileTest, AKeptTableHoldsOnlyWhileTheFileIsTheOneLastLoadedOrSaved) {
  OwnedTable table;
  table.rows["a"].entityId = "srv-a";
  OwnedTableFile file(Path());
  EXPECT_FALSE(file.UnchangedSinceLastUse());
  ASSERT_TRUE(file.Save(table));
  EXPECT_TRUE(file.UnchangedSinceLastUse());

  // Another writer, even one writing a table of the same length.
  table.rows["a"].entityId = "srv-b";
  OwnedTableFile other(Path());
  ASSERT_TRUE(other.Save(table));
  EXPECT_FALSE(file.UnchangedSinceLastUse());
  bool lost = false;
  EXPECT_EQ(file.Load(true, &lost).rows.at("a").entityId, "srv-b");
  EXPECT_TRUE(file.UnchangedSinceLastUse());

  // Loads and saves through the object itself count as uses.
  const uint64_t generation = file.generation();
  ASSERT_TRUE(file.Save(table));
  EXPECT_NE(file.generation(), generation);

  ASSERT_TRUE(file.Delete());
  EXPECT_FALSE(file.UnchangedSinceLastUse());
  (void)file.Load(false, &lost);
  EXPECT_FALSE(file.UnchangedSinceLastUse());

  // Files that yield no table are never taken as kept.
  for (const char* text : {"not json", "{\"formatVersion\":2,\"rows\":{}}"}) {
    SCOPED_TRACE(text);
    WriteFile(text);
    OwnedTableFile reader(Path());
    (void)reader.Load(false, &lost);
    EXPECT_FALSE(reader.UnchangedSinceLastUse());
    (void)DeleteFileW(Path().c_str());
  }
}

// A row's two snapshots keep one block when they hold the same bytes, read
// through either reader; the file still holds each snapshot in full, byte
// for byte as a table of separate copies writes it, and a change to one
// snapshot leaves the other as it was.
TEST_F(IxoOwnedTableFileTest, EqualSnapshotsShareOneBlockAndTheFileKeepsBoth) {
  struct Case {
    const char* name;
    std::optional<std::string> reconciled;
    std::optional<std::string> server;
    bool shared;
  };
  const std::string payload = std::string("\x0a\x03\x00\xff", 4) + std::string(300, 'p');
  const Case cases[] = {
      {"same", payload, payload, true},
      {"empty", std::string(), std::string(), true},
      {"differ", payload, payload + "q", false},
      {"differ by a byte", payload, std::string("\x0a\x03\x01\xff", 4) + std::string(300, 'p'),
       false},
      {"no server", payload, std::nullopt, false},
      {"no reconciled", std::nullopt, payload, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OwnedTable table;
    OwnedTableRow& row = table.rows["row"];
    row.entityId = "srv-1";
    row.reconciled = c.reconciled;
    row.server = c.server;  // a block of its own, equal or not
    ASSERT_FALSE(row.server.SharesWith(row.reconciled));
    const std::string written = OwnedTableText(table);
    std::array<OwnedTable, 2> read_back = ReadBackBothWays(table);
    const std::string file_bytes = ixo_test::ReadFileBytes(Path());
    OwnedTable& from_file = read_back[0];
    for (OwnedTable* back : {&read_back[0], &read_back[1]}) {
      ASSERT_EQ(back->rows.count("row"), 1u);
      OwnedTableRow& read = back->rows.at("row");
      EXPECT_EQ(read.reconciled, c.reconciled);
      EXPECT_EQ(read.server, c.server);
      EXPECT_EQ(read.server.SharesWith(read.reconciled), c.shared);
      EXPECT_EQ(read, row);
      // Written again, shared or not: the very bytes it was read from.
      EXPECT_EQ(OwnedTableText(*back), written);

      // One snapshot changed: the other keeps its bytes.
      OwnedTableRow changed = read;
      changed.server = payload + "r";
      EXPECT_EQ(changed.reconciled, c.reconciled);
      EXPECT_EQ(read.server, c.server);
      changed.reconciled.reset();
      EXPECT_EQ(*changed.server, payload + "r");
      EXPECT_EQ(read.reconciled, c.reconciled);
    }
    ASSERT_TRUE(OwnedTableFile(Path()).Save(from_file));
    EXPECT_EQ(ixo_test::ReadFileBytes(Path()), file_bytes);
  }
}

TEST_F(IxoOwnedTableFileTest, RowsNamingTheSameOwnerShareOneBlockAndTheFileKeepsEach) {
  struct Case {
    const char* key;
    std::optional<std::string> owner;
    std::optional<std::string> pending_owner;
  };
  const std::string uuid = "0f8e6c1a-9d2b-4e7f-8a31-5c6d7e8f9a0b";
  std::vector<Case> cases = {
      {"a", uuid, std::nullopt},
      {"b", "other-space", std::nullopt},
      {"c", uuid, uuid},
      {"d", std::nullopt, "other-space"},
      {"e", std::string(), std::nullopt},
      {"f", uuid + "x", std::nullopt},
      {"g", std::string(uuid.size(), 'z'), std::nullopt},
  };
  // More owners than a reader keeps a block for: the later ones still read
  // as written.
  for (int i = 0; i < 24; ++i) {
    cases.push_back({nullptr, "space-" + std::to_string(i), std::nullopt});
  }
  OwnedTable table;
  std::vector<std::string> keys;
  for (size_t i = 0; i < cases.size(); ++i) {
    keys.push_back(cases[i].key ? cases[i].key : "many-" + std::to_string(100 + i));
    OwnedTableRow& row = table.rows[keys.back()];
    row.entityId = "e" + std::to_string(i);
    row.ownerUuid = cases[i].owner;
    row.pendingOwnerUuid = cases[i].pending_owner;
  }
  const std::string written = OwnedTableText(table);
  std::array<OwnedTable, 2> read_back = ReadBackBothWays(table);
  OwnedTable& from_file = read_back[0];
  for (OwnedTable* back : {&read_back[0], &read_back[1]}) {
    ASSERT_EQ(back->rows.size(), cases.size());
    // Each owner text as the first row that named it holds it.
    std::map<std::string, const SharedBytes*> first_of;
    for (size_t i = 0; i < cases.size(); ++i) {
      SCOPED_TRACE(keys[i]);
      const OwnedTableRow& read = back->rows.at(keys[i]);
      EXPECT_EQ(read.ownerUuid, cases[i].owner);
      EXPECT_EQ(read.pendingOwnerUuid, cases[i].pending_owner);
      EXPECT_EQ(read, table.rows.at(keys[i]));
      for (const SharedBytes* owner : {&read.ownerUuid, &read.pendingOwnerUuid}) {
        if (!*owner) continue;
        auto [first, fresh] = first_of.emplace(**owner, owner);
        // Equal owners share, within a row and across rows; others never.
        if (!fresh) {
          EXPECT_TRUE(owner->SharesWith(*first->second)) << **owner;
        }
        for (const auto& [text, other] : first_of) {
          if (text != **owner) {
            EXPECT_FALSE(owner->SharesWith(*other)) << **owner;
          }
        }
      }
    }
    EXPECT_EQ(OwnedTableText(*back), written);
  }
  // Each row's owner changed on its own: the rows that shared keep theirs.
  OwnedTableRow& a = from_file.rows.at("a");
  a.ownerUuid = "moved";
  EXPECT_EQ(from_file.rows.at("c").ownerUuid, uuid);
  EXPECT_EQ(from_file.rows.at("c").pendingOwnerUuid, uuid);
  EXPECT_EQ(a.ownerUuid, "moved");
}

// A block's holders are counted by its copies: every copy, move, assignment
// and reset leaves the count at the holders there are, and each holder reads
// its bytes while any other lets go.
TEST(IxoSharedBytesTest, EachHolderCountsOnceAndReadsItsBytesWhileOthersLetGo) {
  SharedBytes slot[4];
  const std::string payload = std::string("\x0a\x00", 2) + std::string(200, 'p');
  using Slots = std::array<std::optional<std::string>, 4>;
  const struct {
    const char* name;
    std::function<void()> run;
    std::array<long, 4> holders;
    Slots bytes;
  } steps[] = {
      {"made", [&] { slot[0] = payload; }, {1, 0, 0, 0}, {payload}},
      {"copied", [&] { slot[1] = slot[0]; }, {2, 2, 0, 0}, {payload, payload}},
      {"moved", [&] { slot[2] = std::move(slot[1]); }, {2, 0, 2, 0},
       {payload, std::nullopt, payload}},
      {"move constructed", [&] { slot[3] = SharedBytes(std::move(slot[2])); }, {2, 0, 0, 2},
       {payload, std::nullopt, std::nullopt, payload}},
      {"assigned itself", [&] { slot[3] = *&slot[3]; }, {2, 0, 0, 2},
       {payload, std::nullopt, std::nullopt, payload}},
      {"copy constructed", [&] { slot[1] = SharedBytes(slot[0]); }, {3, 3, 0, 3},
       {payload, payload, std::nullopt, payload}},
      {"replaced", [&] { slot[0] = "other"; }, {1, 2, 0, 2},
       {"other", payload, std::nullopt, payload}},
      {"copy of another", [&] { slot[1] = slot[0]; }, {2, 2, 0, 1},
       {"other", "other", std::nullopt, payload}},
      {"equal bytes shared",
       [&] {
         slot[2] = "other";
         slot[2].ShareIfEqual(slot[0]);
       },
       {3, 3, 3, 1}, {"other", "other", "other", payload}},
      {"reset", [&] { slot[0].reset(); }, {0, 2, 2, 1}, {std::nullopt, "other", "other", payload}},
      {"last holder reset", [&] { slot[3].reset(); }, {0, 2, 2, 0},
       {std::nullopt, "other", "other"}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    step.run();
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(slot[i].UseCountForTesting(), step.holders[i]) << i;
      EXPECT_EQ(slot[i], step.bytes[i]) << i;
    }
  }
}

// ---- A table left with a journal beside it ----

// A table of `count` rows with payloads, row `i` under key "row-NNN".
OwnedTable JournalTable(int count) {
  OwnedTable table;
  for (int i = 0; i < count; ++i) {
    char key[16];
    std::snprintf(key, sizeof(key), "row-%03d", i);
    OwnedTableRow& row = table.rows[key];
    row.entityId = "srv-" + std::to_string(i);
    row.version = i + 1;
    row.reconciled = std::string(120, static_cast<char>('a' + i % 26));
    row.server = row.reconciled;
    row.ownerUuid = "space-1";
  }
  return table;
}

// The rows a round changes: two edited, one erased, one added.
std::set<std::string> ChangeRows(OwnedTable& table, int round) {
  const std::string tag = std::to_string(round);
  table.rows["row-010"].ownerUuid = "space-" + tag;
  table.rows["row-020"].pendingApply = "apply-" + tag;
  table.rows["row-020"].pendingTombstone = round % 2 == 1;
  table.rows.erase("row-030");
  table.rows["new-" + tag].entityId = "srv-new-" + tag;
  return {"row-010", "row-020", "row-030", "new-" + tag};
}

// One record of the journal earlier builds wrote beside the file whose
// identity is `base`: the keys of `changed` that `table` lacks as erased,
// then the rows it holds in the file's own shape.
std::string JournalRecord(const FileIdentity& base, const OwnedTable& table,
                          const std::set<std::string>& changed) {
  std::string body = "{\"erased\":[";
  OwnedTable rows;
  for (const std::string& key : changed) {
    auto row = table.rows.find(key);
    if (row != table.rows.end()) {
      rows.rows.insert(*row);
      continue;
    }
    if (body.back() != '[') body.push_back(',');
    body += "\"" + key + "\"";
  }
  body += "]}\n" + OwnedTableText(rows);
  uint64_t checksum = 14695981039346656037ull;
  for (const char c : body) {
    checksum ^= static_cast<unsigned char>(c);
    checksum *= 1099511628211ull;
  }
  std::string header = "IXOJ1";
  for (const uint64_t value :
       {base.size, base.created, base.written, static_cast<uint64_t>(body.size()), checksum}) {
    header += " " + std::to_string(value);
  }
  return header + "\n" + body;
}

class IxoOwnedTableJournalTest : public IxoOwnedTableFileTest {
 protected:
  std::wstring JournalPath() const { return Path() + L".journal"; }
  // A table of 200 rows written whole, and beside it a ".journal" holding
  // two rounds of changes over it in the shape a journal would take.
  std::string WritePair(OwnedTable* whole) {
    OwnedTable table = JournalTable(200);
    EXPECT_TRUE(OwnedTableFile(Path()).Save(table));
    *whole = table;
    const std::optional<FileIdentity> base = ReadFileIdentity(Path());
    EXPECT_TRUE(base.has_value());
    const std::set<std::string> first = ChangeRows(table, 1);
    std::string journal = JournalRecord(*base, table, first);
    const std::set<std::string> second = ChangeRows(table, 2);
    journal += JournalRecord(*base, table, second);
    ixo_test::WriteFileBytes(JournalPath(), journal);
    return journal;
  }
};

// The table is its one file: a ".journal" beside it, readable or not, is
// never read, never makes the table read-only and is left as it is by
// loads, saves and the deletion of the table.
TEST_F(IxoOwnedTableJournalTest, AFileBesideTheTableIsNeitherReadNorTouched) {
  const struct Case {
    const char* name;
    bool locked;  // the ".journal" is open without sharing while the table loads
  } cases[] = {{"readable", false}, {"unreadable", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OwnedTable whole;
    const std::string journal = WritePair(&whole);
    HANDLE lock = INVALID_HANDLE_VALUE;
    if (c.locked) {
      lock = CreateFileW(JournalPath().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
      ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    }
    OwnedTableFile file(Path());
    bool lost = true;
    EXPECT_EQ(file.Load(/*had_records=*/true, &lost).rows, whole.rows);
    EXPECT_FALSE(lost);
    EXPECT_FALSE(file.read_only());
    EXPECT_TRUE(file.UnchangedSinceLastUse());
    (void)ChangeRows(whole, 3);
    EXPECT_TRUE(file.Save(whole));
    EXPECT_EQ(ixo_test::ReadFileBytes(Path()), OwnedTableText(whole));
    if (lock != INVALID_HANDLE_VALUE) CloseHandle(lock);
    EXPECT_EQ(ixo_test::ReadFileBytes(JournalPath()), journal);
    EXPECT_TRUE(file.Delete());
    EXPECT_FALSE(ixo_test::FileExists(Path()));
    EXPECT_EQ(ixo_test::ReadFileBytes(JournalPath()), journal);
    EXPECT_TRUE(OwnedTableFile(Path()).Load(/*had_records=*/false, nullptr).rows.empty());
    ASSERT_TRUE(DeleteFileW(JournalPath().c_str()));
  }
}

}  // namespace
}  // namespace ixo_client
