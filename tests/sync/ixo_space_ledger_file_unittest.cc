// The Space ledger file: the table's layout, each damaged entry on its own,
// files of other formats, the read-only rule, the after-write callback, a
// kill between the temporary file and its replace, and several threads.
#include "ixo_space_ledger_file.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/ixo_test_util.h"
#include "ixo_json_reader.h"
#include "ixo_sync_state_file_test_util.h"

namespace ixo_client::sync {
namespace {

using ixo_sync_test::HeldOpenFile;
using ixo_sync_test::NoRetryPause;

// The boolean members of the table's root object, which a newly written file must contain as false
// rather than omit.
constexpr const char* kFlagKeys[] = {
    "drainInProgress",          "hasDrainedFullReplay",           "hadRecords",
    "spaceSectionEnabled",      "markerMovedWhileGateShut",       "didReplayForEmptyTable",
    "bookmarksHadRecords",      "pinsHadRecords",                 "urlRulesHadRecords",
    "bookmarksReplayedForEmptyTable", "pinsReplayedForEmptyTable", "urlRulesReplayedForEmptyTable",
};

// Gives each test its own folder and raw access to the ledger file, so that what the class returns
// can be compared with what is really on disk.
class IxoSpaceLedgerFileTest : public ::testing::Test {
 protected:
  std::wstring Path() const { return dir_.Child(L"sync\\spaces.json"); }
  void WriteFile(const std::string& json) {
    // The result is ignored because the folder may already exist, for instance when a test writes
    // the file a second time.
    CreateDirectoryW(dir_.Child(L"sync").c_str(), nullptr);
    ixo_test::WriteFileBytes(Path(), json);
  }
  std::string FileText() { return ixo_test::ReadIfThere(Path()); }
  base::DictValue FileObject() {
    std::optional<base::DictValue> object = ParseJsonDict(FileText(), 0, 200);
    EXPECT_TRUE(object);
    // A failed parse is recorded and an empty object returned, so the caller's lookups find
    // nothing instead of using an empty optional.
    return object ? std::move(*object) : base::DictValue();
  }
  // The returned pointer refers into the given root, which the caller must keep alive while using
  // it. It is null when the row is missing or is not an object.
  const base::DictValue* RowObject(const base::DictValue& root, const char* uuid) {
    const base::DictValue* cursors = root.FindDict("cursors");
    return cursors ? cursors->FindDict(uuid) : nullptr;
  }

  ixo_test::TempDir dir_;
  NoRetryPause no_pause_;
};

// A table with values picked to break a careless encoding: numbers beyond 32 bits, negative times,
// bytes that are not text, and optionals that are set to zero rather than absent. A field added to
// the table should get a value other than its default here, or the round trip would not notice its
// loss.
SpaceSyncTable FullTable() {
  SpaceSyncTable table;
  table.inboundAcceptanceVersion = 3;
  SpaceSyncRow& full = table.rows["9f3c-uuid"];
  full.entityId = "srv-1";
  full.version = -9000000000LL;
  // The explicit length keeps the bytes from the embedded zero onward; without it the string would
  // end after two bytes.
  full.reconciled = std::string("\x0a\x03\x00\xff", 4);
  full.server = std::string();
  full.pendingApply = "pa";
  full.pendingProjection = "pp";
  full.serverPayloadUnrecognised = std::string("\xca\x02\x01x", 4);
  full.heldProfileUuid = "";
  full.heldForLocalProfileId = "Profile 2";
  full.pendingDelete = true;
  full.deleteRejectRounds = 4;
  full.pendingTombstone = true;
  full.deletedAtMs = 1700000000001;
  full.hidden = true;
  full.refusedAtMs = -5;
  // Zero is a set value and must come back as one, unlike a row that has no purge time.
  full.purgedAtMs = 0;
  // A row with nothing set shows which members are written regardless.
  table.rows["default-space"] = SpaceSyncRow{};
  table.drainInProgress = true;
  table.hasDrainedFullReplay = true;
  table.hadRecords = true;
  table.spaceSectionEnabled = true;
  table.markerMovedWhileGateShut = true;
  table.didReplayForEmptyTable = true;
  table.lastDrainedBirthday = "";
  table.unreadableTagHashes = {{"tagA=", INT64_MIN}, {"tagB=", 17}};
  table.bookmarksHadRecords = true;
  table.pinsHadRecords = true;
  table.urlRulesHadRecords = true;
  table.bookmarksReplayedForEmptyTable = true;
  table.pinsReplayedForEmptyTable = true;
  table.urlRulesReplayedForEmptyTable = true;
  table.replayedKinds = {"bookmarks", "pins"};
  return table;
}

TEST_F(IxoSpaceLedgerFileTest, AMissingFileReadsAsANewTableAndWritesEveryDefault) {
  SpaceSyncTableFile file(Path());
  const SpaceSyncTable table = file.ReadSpaceSyncTable();
  EXPECT_EQ(table, SpaceSyncTable{});
  // A new table starts at acceptance version 1, whereas an existing file that lacks the member
  // reads as 0, as a later test checks.
  EXPECT_EQ(table.inboundAcceptanceVersion, 1);
  ASSERT_TRUE(file.WriteSpaceSyncTable(table));
  const base::DictValue root = FileObject();
  EXPECT_EQ(root.FindInt("formatVersion"), 2);
  ASSERT_TRUE(root.FindDict("cursors"));
  EXPECT_TRUE(root.FindDict("cursors")->empty());
  for (const char* key : kFlagKeys) EXPECT_EQ(root.FindBool(key), false) << key;
  EXPECT_EQ(root.FindInt("inboundAcceptanceVersion"), 1);
  ASSERT_TRUE(root.FindList("replayedKinds"));
  EXPECT_TRUE(root.FindList("replayedKinds")->empty());
  ASSERT_TRUE(root.FindDict("unreadableTagHashes"));
  EXPECT_TRUE(root.FindDict("unreadableTagHashes")->empty());
  EXPECT_FALSE(root.Find("lastDrainedBirthday"));
  // The twelve flags plus formatVersion, cursors, inboundAcceptanceVersion, replayedKinds and
  // unreadableTagHashes make 17. A new member that is always written changes this count.
  EXPECT_EQ(root.size(), 17u);
  EXPECT_EQ(FileText().substr(0, 3), "{\r\n");
}

TEST_F(IxoSpaceLedgerFileTest, EveryFieldRoundTripsInItsStoredForm) {
  SpaceSyncTableFile file(Path());
  ASSERT_TRUE(file.WriteSpaceSyncTable(FullTable()));
  // A second object does the reading, so the values must come from the file and not from anything
  // the writer still holds.
  EXPECT_EQ(SpaceSyncTableFile(Path()).ReadSpaceSyncTable(), FullTable());

  const base::DictValue root = FileObject();
  const base::DictValue* full = RowObject(root, "9f3c-uuid");
  ASSERT_TRUE(full);
  // 64-bit values are stored as decimal strings; this one would not fit a 32-bit integer. The
  // small round counter further down stays a plain number.
  EXPECT_EQ(*full->FindString("version"), "-9000000000");
  // The bytes 0a 03 00 become "CgMA" and the lone ff becomes "/w==", so nothing is cut off at the
  // zero byte.
  EXPECT_EQ(*full->FindString("reconciled"), "CgMA/w==");
  EXPECT_EQ(*full->FindString("server"), "");
  EXPECT_EQ(*full->FindString("serverPayloadUnrecognised"), "ygIBeA==");
  EXPECT_EQ(*full->FindString("deletedAtMs"), "1700000000001");
  EXPECT_EQ(*full->FindString("purgedAtMs"), "0");
  EXPECT_EQ(full->FindInt("deleteRejectRounds"), 4);
  EXPECT_EQ(*root.FindDict("unreadableTagHashes")->FindString("tagA="), "-9223372036854775808");
  EXPECT_EQ(*root.FindString("lastDrainedBirthday"), "");
  // An empty row keeps only the members that are always written.
  const base::DictValue* plain = RowObject(root, "default-space");
  ASSERT_TRUE(plain);
  // Unset optionals are left out of the row entirely, which is how a later read tells them from
  // values that are set.
  EXPECT_EQ(plain->size(), 5u);
  for (const char* key : {"version", "pendingDelete", "deleteRejectRounds", "pendingTombstone",
                          "hidden"}) {
    EXPECT_TRUE(plain->Find(key)) << key;
  }
}

// Only a number above the supported 2 makes the file read-only. A lower number, a number stored as
// a string or a missing one also gives a new table, but the next write may replace that file.
TEST_F(IxoSpaceLedgerFileTest, FilesOfOtherFormatsReadAsANewTable) {
  struct Case {
    const char* json;
    bool read_only;
  } cases[] = {
      {R"({"formatVersion":3,"cursors":{"u":{}},"hadRecords":true})", true},
      {R"({"formatVersion":12,"hadRecords":true})", true},
      {R"({"formatVersion":1,"cursors":{"u":{}},"hadRecords":true})", false},
      {R"({"formatVersion":0,"hadRecords":true})", false},
      {R"({"formatVersion":-2,"hadRecords":true})", false},
      {R"({"formatVersion":"2","hadRecords":true})", false},
      {R"({"cursors":{"u":{}},"hadRecords":true})", false},
  };
  for (const Case& c : cases) {
    WriteFile(c.json);
    SpaceSyncTableFile file(Path());
    // The files say hadRecords is true, so equality with a new table proves that nothing is taken
    // over from another format. This read also has to come before the next check, as it is what
    // sets read_only().
    EXPECT_EQ(file.ReadSpaceSyncTable(), SpaceSyncTable{}) << c.json;
    EXPECT_EQ(file.read_only(), c.read_only) << c.json;
    EXPECT_EQ(file.WriteSpaceSyncTable(FullTable()), !c.read_only) << c.json;
    if (c.read_only) {
      // A newer build's file stays as that build wrote it.
      EXPECT_EQ(FileText(), c.json);
      // Deleting is the way out of the read-only state: with the newer file gone there is nothing
      // left to protect, and the same object may write again.
      ASSERT_TRUE(file.Delete());
      EXPECT_FALSE(file.read_only());
      EXPECT_TRUE(file.WriteSpaceSyncTable(FullTable())) << c.json;
    }
    EXPECT_EQ(FileObject().FindInt("formatVersion"), 2) << c.json;
    EXPECT_EQ(file.ReadSpaceSyncTable(), FullTable()) << c.json;
  }
}

TEST_F(IxoSpaceLedgerFileTest, ADamagedEntryTakesItsDefaultAndTheRestIsRead) {
  // The damage is mostly a wrong type or text that does not decode. refusedAtMs is a number where
  // a string is stored, deleteRejectRounds a string where a number is stored, and hadRecords is 1
  // instead of true. None of them is converted; each takes its default while its neighbours are
  // still read.
  WriteFile(R"({"formatVersion":2,
    "cursors":{
      "bad":{"version":"abc","deletedAtMs":"abc","refusedAtMs":12,"reconciled":"not base64",
             "server":"AA==","entityId":5,"heldProfileUuid":"","pendingDelete":"yes",
             "hidden":true,"deleteRejectRounds":"2","serverPayloadUnrecognised":"not base64"},
      "older":{"version":"3","server":"AA=="},
      "not-a-row":"text",
      "also-not":[1]
    },
    "hadRecords":1,"drainInProgress":true,
    "replayedKinds":["pins",3,"pins",{"x":1},"bookmarks"],
    "unreadableTagHashes":{"ok":"42","words":"forty","number":42,"neg":"-1"},
    "lastDrainedBirthday":7})");
  SpaceSyncTableFile file(Path());
  const SpaceSyncTable table = file.ReadSpaceSyncTable();
  // A version-2 file without the member predates acceptance versions.
  EXPECT_EQ(table.inboundAcceptanceVersion, 0);
  // The two entries under cursors that are not objects are dropped, but a row with damaged members
  // is kept with the members that can be read.
  ASSERT_EQ(table.rows.size(), 2u);
  // A row written before payload fields were kept reads as it always did.
  const SpaceSyncRow& older = table.rows.at("older");
  EXPECT_EQ(older.version, 3);
  // "AA==" is one zero byte. The count is given explicitly because a plain "\0" literal would
  // compare as an empty string.
  EXPECT_EQ(older.server, std::string(1, '\0'));
  EXPECT_FALSE(older.serverPayloadUnrecognised);
  const SpaceSyncRow& row = table.rows.at("bad");
  EXPECT_EQ(row.version, 0);
  EXPECT_FALSE(row.deletedAtMs);
  EXPECT_FALSE(row.refusedAtMs);
  EXPECT_FALSE(row.reconciled);
  EXPECT_FALSE(row.serverPayloadUnrecognised);
  EXPECT_EQ(row.server, std::string(1, '\0'));
  EXPECT_FALSE(row.entityId);
  EXPECT_EQ(row.heldProfileUuid, "");
  EXPECT_FALSE(row.pendingDelete);
  EXPECT_TRUE(row.hidden);
  EXPECT_EQ(row.deleteRejectRounds, 0);
  EXPECT_FALSE(table.hadRecords);
  EXPECT_TRUE(table.drainInProgress);
  // The repeated "pins" collapses into one, and the number and the object in the list are skipped
  // without losing the entries after them.
  EXPECT_EQ(table.replayedKinds, (std::set<std::string>{"bookmarks", "pins"}));
  // Only strings that hold a whole number survive: "forty" is no number, and the bare 42 is not a
  // string.
  EXPECT_EQ(table.unreadableTagHashes,
            (std::map<std::string, int64_t>{{"neg", -1}, {"ok", 42}}));
  EXPECT_FALSE(table.lastDrainedBirthday);

  // Written back in the stored forms, without what did not read.
  ASSERT_TRUE(file.WriteSpaceSyncTable(table));
  const base::DictValue root = FileObject();
  const base::DictValue* back = RowObject(root, "bad");
  ASSERT_TRUE(back);
  // The version that did not read became 0 and is now stored as such, so a write makes the default
  // permanent and the damaged text is gone.
  EXPECT_EQ(*back->FindString("version"), "0");
  for (const char* key :
       {"deletedAtMs", "refusedAtMs", "reconciled", "entityId", "serverPayloadUnrecognised"}) {
    EXPECT_FALSE(back->Find(key)) << key;
  }
  EXPECT_EQ(root.FindList("replayedKinds")->size(), 2u);
  EXPECT_EQ(root.FindDict("unreadableTagHashes")->size(), 2u);
  // Writing does not raise the acceptance version: the 0 read from the older file is kept, not
  // replaced by a new table's 1.
  EXPECT_EQ(root.FindInt("inboundAcceptanceVersion"), 0);
}

TEST_F(IxoSpaceLedgerFileTest, TextThatIsNotAnObjectIsMovedAsideAndTheFileStaysWritable) {
  // The text stops in the middle of the object, so it cannot be parsed at all. Unlike a file from
  // a newer format, it is renamed out of the way, which keeps its content and frees the path for
  // the next write.
  WriteFile("{\"formatVersion\":2,");
  SpaceSyncTableFile file(Path());
  EXPECT_EQ(file.ReadSpaceSyncTable(), SpaceSyncTable{});
  EXPECT_FALSE(file.read_only());
  EXPECT_TRUE(
      ixo_sync_test::FolderHoldsNameStartingWith(dir_.Child(L"sync"), L"spaces.json.corrupt-"));
  EXPECT_TRUE(file.WriteSpaceSyncTable(FullTable()));
}

TEST_F(IxoSpaceLedgerFileTest, AnUnreadableFileIsKeptUntilReadAgainOrDeleted) {
  SpaceSyncTableFile file(Path());
  ASSERT_TRUE(file.WriteSpaceSyncTable(FullTable()));
  const std::string before = FileText();
  {
    // While this object holds the file, the read fails and gives a new table. That result must not
    // be mistaken for an empty ledger, hence the read-only state.
    HeldOpenFile held(Path());
    EXPECT_EQ(file.ReadSpaceSyncTable(), SpaceSyncTable{});
    EXPECT_TRUE(file.read_only());
  }
  // The file is free again by now, so the refusal comes from the remembered failed read. Without
  // it, this empty table would replace the full one.
  EXPECT_FALSE(file.WriteSpaceSyncTable(SpaceSyncTable{}));
  EXPECT_EQ(FileText(), before);
  // A read that succeeds ends the read-only state, and the next write goes through.
  EXPECT_EQ(file.ReadSpaceSyncTable(), FullTable());
  EXPECT_TRUE(file.WriteSpaceSyncTable(SpaceSyncTable{}));
}

TEST_F(IxoSpaceLedgerFileTest, TheCallbackSeesEachWrittenTableOnceAndNoFailedOne) {
  SpaceSyncTableFile file(Path());
  std::vector<SpaceSyncTable> seen;
  std::vector<SpaceSyncTable> reread;
  file.afterWrite = [&](const SpaceSyncTable& table) {
    seen.push_back(table);
    // The lock is released by now: the callback may read the ledger.
    reread.push_back(file.ReadSpaceSyncTable());
  };
  ASSERT_TRUE(file.WriteSpaceSyncTable(FullTable()));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], FullTable());
  // The read inside the callback already returns the new table, so the callback runs after the
  // file has been replaced, not before.
  EXPECT_EQ(reread[0], FullTable());

  // A folder at the temporary file's path makes the write fail before it reaches the real file.
  // The callback stays silent and the last table remains readable.
  ASSERT_TRUE(CreateDirectoryW((Path() + L".tmp").c_str(), nullptr));
  EXPECT_FALSE(file.WriteSpaceSyncTable(SpaceSyncTable{}));
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_EQ(file.ReadSpaceSyncTable(), FullTable());
  ASSERT_TRUE(RemoveDirectoryW((Path() + L".tmp").c_str()));

  // The second way to fail: after reading a newer format the object refuses to write, and that
  // refusal must not reach the callback either.
  WriteFile(R"({"formatVersion":3})");
  (void)file.ReadSpaceSyncTable();
  EXPECT_FALSE(file.WriteSpaceSyncTable(SpaceSyncTable{}));
  EXPECT_EQ(seen.size(), 1u);
}

TEST_F(IxoSpaceLedgerFileTest, AKillBeforeTheReplaceLeavesTheLastWholeTable) {
  {
    SpaceSyncTableFile file(Path());
    ASSERT_TRUE(file.WriteSpaceSyncTable(FullTable()));
  }
  // Half a table in the temporary file, as a process that ended in mid-write would leave it. It is
  // never read as the ledger, since only the replace step makes its content count.
  ixo_test::WriteFileBytes(Path() + L".tmp", "{\r\n   \"cursors\": {\r\n      \"9f3c");
  SpaceSyncTableFile next(Path());
  EXPECT_EQ(next.ReadSpaceSyncTable(), FullTable());
  EXPECT_FALSE(next.read_only());
  ASSERT_TRUE(next.WriteSpaceSyncTable(SpaceSyncTable{}));
  // The next write copes with the leftover and uses the path up, so no old fragment stays behind.
  EXPECT_FALSE(ixo_test::FileExists(Path() + L".tmp"));
  EXPECT_EQ(SpaceSyncTableFile(Path()).ReadSpaceSyncTable(), SpaceSyncTable{});
}

TEST_F(IxoSpaceLedgerFileTest, ReadersOnOtherThreadsSeeOnlyWholeTables) {
  SpaceSyncTableFile file(Path());
  std::vector<SpaceSyncTable> tables;
  for (int i = 0; i < 3; ++i) {
    SpaceSyncTable table = FullTable();
    // The three tables get 20, 40 and 60 extra rows, each filled with its own letter. They differ
    // in both length and content, so a read that mixed two of them would equal none.
    for (int r = 0; r < 20 * (i + 1); ++r) {
      std::string uuid = "row-";
      uuid += std::to_string(r);
      table.rows[uuid].entityId = std::string(40, static_cast<char>('a' + i));
    }
    tables.push_back(table);
  }
  // Writers and readers share one object here, so its own locking is tested along with the file
  // replacement.
  ixo_sync_test::ExpectReadersSeeOnlyWholeValues<SpaceSyncTable>(
      tables, [&](const SpaceSyncTable& t) { return file.WriteSpaceSyncTable(t); },
      [&] { return file.ReadSpaceSyncTable(); }, /*rounds=*/8);
}

TEST_F(IxoSpaceLedgerFileTest, AReadSeesEveryReplacementOfTheFile) {
  SpaceSyncTableFile file(Path());
  ASSERT_TRUE(file.WriteSpaceSyncTable(FullTable()));
  // Reading once first matters: if the object kept a copy of the table, the checks below would
  // catch it returning that copy after the file has changed.
  ASSERT_EQ(file.ReadSpaceSyncTable(), FullTable());
  // Another writer, then an edit of the same length by hand.
  SpaceSyncTable changed = FullTable();
  changed.rows["9f3c-uuid"].heldForLocalProfileId = "Profile 3";
  SpaceSyncTableFile other(Path());
  ASSERT_TRUE(other.WriteSpaceSyncTable(changed));
  EXPECT_EQ(file.ReadSpaceSyncTable(), changed);
  std::string text = FileText();
  const size_t at = text.find("Profile 3");
  ASSERT_NE(at, std::string::npos);
  // Both names are nine characters long, so the file's size stays the same and cannot serve as the
  // sign of a change.
  text.replace(at, 9, "Profile 4");
  WriteFile(text);
  changed.rows["9f3c-uuid"].heldForLocalProfileId = "Profile 4";
  EXPECT_EQ(file.ReadSpaceSyncTable(), changed);
  ASSERT_TRUE(file.Delete());
  // After the deletion the object must give a new table, not the last one it read.
  EXPECT_EQ(file.ReadSpaceSyncTable(), SpaceSyncTable{});
}

}  // namespace
}  // namespace ixo_client::sync
