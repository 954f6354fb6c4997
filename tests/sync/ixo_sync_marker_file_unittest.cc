// The sync marker file and the routines every sync state file shares: the
// file's layout, what each damaged or foreign file reads as, the read-only
// rule after a failed read, a kill between a temporary file and its
// replace, and callers on several threads.
#include "ixo_sync_marker_file.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/ixo_test_util.h"
#include "ixo_json_reader.h"
#include "ixo_sync_state_file_test_util.h"

namespace ixo_client::sync {
namespace {

using ixo_sync_test::HeldOpenFile;
using ixo_sync_test::NoRetryPause;

class IxoSyncMarkerFileTest : public ::testing::Test {
 protected:
  // The account folder exists; its "sync" folder is the writer's to make.
  std::wstring Path() const { return dir_.Child(L"sync\\marker.json"); }
  // Makes the folder itself, since a planted file comes before any write by the code under test.
  // The result is ignored because the folder may exist from an earlier round.
  void WriteFile(const std::string& json) {
    CreateDirectoryW(dir_.Child(L"sync").c_str(), nullptr);
    ixo_test::WriteFileBytes(Path(), json);
  }
  base::DictValue FileObject() {
    // When the text does not parse, the test is marked as failed and gets an empty object, so the
    // lookups that follow find nothing instead of dereferencing an empty optional.
    std::optional<base::DictValue> object =
        ParseJsonDict(ixo_test::ReadFileBytes(Path()), 0, 200);
    EXPECT_TRUE(object);
    return object ? std::move(*object) : base::DictValue();
  }

  ixo_test::TempDir dir_;
  NoRetryPause no_pause_;
};

// Each field differs from its default, so a field lost on the way to the file or back shows up in
// the comparison.
SyncMarkerRecord FullRecord() {
  SyncMarkerRecord record;
  // The length is given because the text begins with a zero byte, where a plain C string would
  // end. The bytes are not valid UTF-8 either, so the marker cannot be stored as plain JSON text.
  record.marker = std::string("\x00\xff tok", 6);
  record.storeBirthday = "b1";
  record.removalPending = true;
  record.requiresReconfiguration = true;
  record.resetOperationId = "op";
  return record;
}

TEST_F(IxoSyncMarkerFileTest, ARecordRoundTripsAndAMissingFileIsWrittenWithItsFolder) {
  SyncMarkerFile file(Path());
  // A missing file is a normal start: it reads as the default record and does not block writing.
  EXPECT_EQ(file.ReadSyncMarkerRecord(), SyncMarkerRecord{});
  EXPECT_FALSE(file.read_only());
  ASSERT_TRUE(file.WriteSyncMarkerRecord(SyncMarkerRecord{}));
  const base::DictValue written = FileObject();
  EXPECT_EQ(written.FindInt("formatVersion"), 1);
  ASSERT_TRUE(written.FindString("storeBirthday"));
  EXPECT_EQ(*written.FindString("storeBirthday"), "");
  // False flags and absent values leave their keys out.
  for (const char* key : {"marker", "removalPending", "requiresReconfiguration",
                          "resetOperationId"}) {
    EXPECT_FALSE(written.Find(key)) << key;
  }
  // Just formatVersion and storeBirthday: the birthday is written even when empty, unlike the
  // optional keys.
  EXPECT_EQ(written.size(), 2u);

  ASSERT_TRUE(file.WriteSyncMarkerRecord(FullRecord()));
  // Read through a new object, so the record must come from the disk and not from anything the
  // writer remembers.
  EXPECT_EQ(SyncMarkerFile(Path()).ReadSyncMarkerRecord(), FullRecord());
  const base::DictValue full = FileObject();
  ASSERT_TRUE(full.FindString("marker"));
  // The bytes 00 ff 20 give AP8g and "tok" gives dG9r.
  EXPECT_EQ(*full.FindString("marker"), "AP8gdG9r");
  EXPECT_EQ(full.FindBool("removalPending"), true);
}

TEST_F(IxoSyncMarkerFileTest, AnEmptyMarkerIsWrittenAsEmptyTextAndReadsBackAbsent) {
  SyncMarkerFile file(Path());
  SyncMarkerRecord record;
  // Set but empty, which is not the same as absent. The file keeps the difference, as an empty
  // text, but the reader does not, so this one value does not survive a round trip.
  record.marker = std::string();
  ASSERT_TRUE(file.WriteSyncMarkerRecord(record));
  ASSERT_TRUE(FileObject().FindString("marker"));
  EXPECT_EQ(*FileObject().FindString("marker"), "");
  EXPECT_FALSE(file.ReadSyncMarkerRecord().marker);
}

// The version must be a whole number of at least 1; with 0, -1, "1" or 1.5 the other keys are not
// looked at. Past that, each key stands alone. A marker that is not strict base64 reads as absent
// while the birthday beside it is kept, empty texts read as absent, and a value of the wrong type,
// such as "true" or 1 for a flag, gives the default.
TEST_F(IxoSyncMarkerFileTest, EachKeyIsReadByItsOwnRules) {
  struct Case {
    const char* json;
    SyncMarkerRecord record;
  } cases[] = {
      {R"({"formatVersion":1,"storeBirthday":"b","marker":"dG9r","resetOperationId":"r",)"
       R"("removalPending":true,"requiresReconfiguration":true})",
       {std::string("tok"), "b", true, true, std::string("r")}},
      // Later formats read by the same rules.
      {R"({"formatVersion":7,"storeBirthday":"b7","marker":"dG9r"})",
       {std::string("tok"), "b7", false, false, std::nullopt}},
      // No usable version voids every key.
      {R"({"storeBirthday":"b","removalPending":true})", {}},
      {R"({"formatVersion":0,"storeBirthday":"b"})", {}},
      {R"({"formatVersion":-1,"storeBirthday":"b"})", {}},
      {R"({"formatVersion":"1","storeBirthday":"b"})", {}},
      {R"({"formatVersion":1.5,"storeBirthday":"b"})", {}},
      // A broken key gives its default; the others still count.
      {R"({"formatVersion":1,"marker":"dG9","storeBirthday":"b"})",
       {std::nullopt, "b", false, false, std::nullopt}},
      {R"({"formatVersion":1,"marker":"dG 9r","storeBirthday":"b"})",
       {std::nullopt, "b", false, false, std::nullopt}},
      {R"({"formatVersion":1,"marker":"-_-_","storeBirthday":"b"})",
       {std::nullopt, "b", false, false, std::nullopt}},
      {R"({"formatVersion":1,"marker":"","resetOperationId":""})", {}},
      {R"({"formatVersion":1,"marker":7,"storeBirthday":5,"resetOperationId":true})", {}},
      {R"({"formatVersion":1,"removalPending":"true","requiresReconfiguration":1})", {}},
      {R"({"formatVersion":1,"removalPending":false,"requiresReconfiguration":true})",
       {std::nullopt, "", false, true, std::nullopt}},
  };
  for (const Case& c : cases) {
    WriteFile(c.json);
    SyncMarkerFile file(Path());
    EXPECT_EQ(file.ReadSyncMarkerRecord(), c.record) << c.json;
    // Bad keys do not make the file read-only. It could be read and held an object, so the next
    // write may replace it.
    EXPECT_FALSE(file.read_only()) << c.json;
  }
}

TEST_F(IxoSyncMarkerFileTest, ANewerOrVoidFileIsReplacedWithFormatOneOnTheNextWrite) {
  // The write replaces the whole file instead of merging into it, so neither a higher version
  // number nor an unknown key survives.
  for (const char* json : {R"({"formatVersion":7,"extra":1})", R"({"formatVersion":"1"})"}) {
    WriteFile(json);
    SyncMarkerFile file(Path());
    (void)file.ReadSyncMarkerRecord();
    ASSERT_TRUE(file.WriteSyncMarkerRecord(FullRecord())) << json;
    EXPECT_EQ(FileObject().FindInt("formatVersion"), 1) << json;
    EXPECT_FALSE(FileObject().Find("extra")) << json;
  }
}

TEST_F(IxoSyncMarkerFileTest, TextThatIsNotAnObjectIsMovedAsideAndTheFileStaysWritable) {
  // An empty file belongs here too, as it holds no JSON object.
  for (const char* text : {"not json", "[1,2]", "\"text\"", ""}) {
    WriteFile(text);
    SyncMarkerFile file(Path());
    EXPECT_EQ(file.ReadSyncMarkerRecord(), SyncMarkerRecord{}) << text;
    EXPECT_FALSE(ixo_test::FileExists(Path())) << text;
    // The old text is kept under another name, of which only the beginning is fixed. With nothing
    // left at the path, a write can destroy nothing, so the file stays writable.
    EXPECT_TRUE(ixo_sync_test::FolderHoldsNameStartingWith(dir_.Child(L"sync"),
                                                            L"marker.json.corrupt-"))
        << text;
    EXPECT_TRUE(file.WriteSyncMarkerRecord(FullRecord())) << text;
    EXPECT_EQ(file.ReadSyncMarkerRecord(), FullRecord()) << text;
  }
}

TEST_F(IxoSyncMarkerFileTest, AnUnreadableFileIsNeverOverwrittenUntilReadOrDeleted) {
  SyncMarkerFile file(Path());
  ASSERT_TRUE(file.WriteSyncMarkerRecord(FullRecord()));
  // The refused writes below must leave exactly these bytes.
  const std::string before = ixo_test::ReadFileBytes(Path());
  {
    // While the file is held open it cannot be read. The caller gets the default record, the same
    // as for a missing file, and only read_only() tells the two apart. A write based on that
    // default would wipe out a good record, hence the refusal.
    HeldOpenFile held(Path());
    EXPECT_EQ(file.ReadSyncMarkerRecord(), SyncMarkerRecord{});
    EXPECT_TRUE(file.read_only());
    EXPECT_FALSE(file.WriteSyncMarkerRecord(SyncMarkerRecord{}));
  }
  // Released, but nothing has read it since: still refused.
  EXPECT_FALSE(file.WriteSyncMarkerRecord(SyncMarkerRecord{}));
  EXPECT_EQ(ixo_test::ReadFileBytes(Path()), before);
  // A successful read lifts the refusal.
  EXPECT_EQ(file.ReadSyncMarkerRecord(), FullRecord());
  EXPECT_TRUE(file.WriteSyncMarkerRecord(SyncMarkerRecord{}));

  // So does a delete.
  {
    // Reading while the file is held brings the read-only state back, so the delete has something
    // to lift.
    HeldOpenFile held(Path());
    (void)file.ReadSyncMarkerRecord();
    // A failed delete must not lift the refusal, because the unread record is still on the disk.
    EXPECT_FALSE(file.Delete());  // held open, so still there
    EXPECT_TRUE(file.read_only());
  }
  ASSERT_TRUE(file.Delete());
  EXPECT_FALSE(ixo_test::FileExists(Path()));
  EXPECT_FALSE(file.read_only());
  // A file that is already gone counts as deleted, so the call can be repeated.
  EXPECT_TRUE(file.Delete());  // already gone
  EXPECT_TRUE(file.WriteSyncMarkerRecord(FullRecord()));
}

TEST_F(IxoSyncMarkerFileTest, WithoutTheAccountFolderTheWriteFails) {
  // The writer makes only the last folder. Here its parent is missing too, so the write fails and
  // must not create the account folder on the way.
  const std::wstring deep = dir_.Child(L"no-account\\sync\\marker.json");
  SyncMarkerFile file(deep);
  EXPECT_EQ(file.ReadSyncMarkerRecord(), SyncMarkerRecord{});
  EXPECT_FALSE(file.WriteSyncMarkerRecord(FullRecord()));
  EXPECT_FALSE(ixo_test::FileExists(dir_.Child(L"no-account")));
}

TEST_F(IxoSyncMarkerFileTest, AFailedWriteKeepsThePreviousFile) {
  SyncMarkerFile file(Path());
  ASSERT_TRUE(file.WriteSyncMarkerRecord(FullRecord()));
  // A folder where the temporary file goes makes the atomic write fail.
  ASSERT_TRUE(CreateDirectoryW((Path() + L".tmp").c_str(), nullptr));
  // The record goes to the temporary file first and replaces the real one only when complete, so a
  // failure at the first step leaves the old record readable.
  EXPECT_FALSE(file.WriteSyncMarkerRecord(SyncMarkerRecord{}));
  EXPECT_EQ(file.ReadSyncMarkerRecord(), FullRecord());
}

TEST_F(IxoSyncMarkerFileTest, ATemporaryFileLeftByAKillIsIgnoredAndReplaced) {
  SyncMarkerFile file(Path());
  ASSERT_TRUE(file.WriteSyncMarkerRecord(FullRecord()));
  // The process died after writing half of the next record.
  ixo_test::WriteFileBytes(Path() + L".tmp", "{\r\n   \"formatVersion\": 1,\r\n   \"mar");
  SyncMarkerFile next(Path());
  // Only the real path is read, so the half-written text beside it does no harm.
  EXPECT_EQ(next.ReadSyncMarkerRecord(), FullRecord());
  SyncMarkerRecord changed = FullRecord();
  changed.storeBirthday = "b2";
  // The leftover must not block the next write, which reuses its name and then moves it into
  // place.
  ASSERT_TRUE(next.WriteSyncMarkerRecord(changed));
  EXPECT_EQ(SyncMarkerFile(Path()).ReadSyncMarkerRecord(), changed);
  EXPECT_FALSE(ixo_test::FileExists(Path() + L".tmp"));
}

TEST_F(IxoSyncMarkerFileTest, ReadersOnOtherThreadsSeeOnlyWholeRecords) {
  SyncMarkerFile file(Path());
  std::vector<SyncMarkerRecord> records;
  for (int i = 0; i < 4; ++i) {
    SyncMarkerRecord record = FullRecord();
    // The records hold 200 a's, 400 b's, 600 c's and 800 d's. As both length and letter differ, a
    // mixture of two records, or a part of one, equals none of them.
    record.storeBirthday = std::string(200 * (i + 1), static_cast<char>('a' + i));
    record.marker = std::string(300, static_cast<char>(i));
    records.push_back(record);
  }
  // Writer and readers share a single file object, so this covers its own locking as well as the
  // replacing of the file.
  ixo_sync_test::ExpectReadersSeeOnlyWholeValues<SyncMarkerRecord>(
      records, [&](const SyncMarkerRecord& r) { return file.WriteSyncMarkerRecord(r); },
      [&] { return file.ReadSyncMarkerRecord(); }, /*rounds=*/15);
}

// Each group must have four characters, padded at the end: AA== is one zero byte, while AA alone
// is refused. Empty text is valid and gives empty bytes, not a failure; it is the marker's reader
// that treats them as absent.
TEST(IxoSyncStateFieldsTest, Base64FieldsAreStrictAndPadded) {
  struct Case {
    const char* text;
    std::optional<std::string> bytes;
  } cases[] = {
      {"", std::string()},
      {"AA==", std::string(1, '\0')},
      {"AAE=", std::string("\x00\x01", 2)},
      {"dG9r", std::string("tok")},
      {"AA", std::nullopt},          // unpadded
      {"AA=A", std::nullopt},        // padding inside the group
      {"A===", std::nullopt},
      {"dG9r\n", std::nullopt},      // no whitespace
      {"dG 9", std::nullopt},
      {"-_8=", std::nullopt},        // URL-safe letters
      {"=AAA", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeBase64Field(c.text), c.bytes) << c.text;
  EXPECT_EQ(EncodeBase64Field(std::string(1, '\0')), "AA==");
  EXPECT_EQ(EncodeBase64Field("to"), "dG8=");
  EXPECT_EQ(EncodeBase64Field(""), "");
}

TEST(IxoSyncStateFieldsTest, StateFilesArePrettyJsonInTheirOwnFolderOnly) {
  ixo_test::TempDir dir;
  base::DictValue root;
  root.Set("b", "x");
  base::DictValue inner;
  inner.Set("n", 1);
  root.Set("a", std::move(inner));
  const std::wstring path = dir.Child(L"sync\\state.json");
  ASSERT_TRUE(WriteJsonFileCreatingDirectory(path, root));
  // Keys come out sorted, so a precedes b although b was set first. Each level is indented by
  // three spaces, lines end with CRLF, and the last line does too.
  EXPECT_EQ(ixo_test::ReadFileBytes(path),
            "{\r\n   \"a\": {\r\n      \"n\": 1\r\n   },\r\n   \"b\": \"x\"\r\n}\r\n");
  // An existing folder is fine; a missing grandparent is not made.
  EXPECT_TRUE(WriteJsonFileCreatingDirectory(path, base::DictValue()));
  EXPECT_FALSE(WriteJsonFileCreatingDirectory(dir.Child(L"x\\y\\state.json"), root));
  EXPECT_FALSE(ixo_test::FileExists(dir.Child(L"x")));
  // A binary member cannot be written: nothing reaches the disk.
  base::DictValue binary;
  binary.Set("blob", base::Value(base::Value::BlobStorage{1, 2}));
  // Not even the folder appears, so the text must be produced before the disk is touched.
  EXPECT_FALSE(WriteJsonFileCreatingDirectory(dir.Child(L"other\\b.json"), binary));
  EXPECT_FALSE(ixo_test::FileExists(dir.Child(L"other")));
}

}  // namespace
}  // namespace ixo_client::sync
