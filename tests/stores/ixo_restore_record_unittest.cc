/*
 * Exercises the restore record: how JSON text becomes an IxoRestoreData and back, how a flat
 * legacy window list turns into window groups, and how IxoRestoreStore loads or imports from
 * neighbouring files. The first tests work in memory through W and Read. The import tests each get
 * a temporary directory, put their input files there and then call Load. Expectations compare
 * whole vectors or exact text, so the order of groups, windows and JSON keys is part of what is
 * checked.
 */
#include "ixo_restore_record.h"

#include <gtest/gtest.h>

#include "ixo_json_reader.h"
#include "ixo_json_writer.h"
#include "ixo_stores_test_util.h"

namespace ixo_client {
namespace {

using ixo_stores_test::LogCapture;
using ixo_stores_test::ReadJsonFile;
using ixo_test::FileExists;
using ixo_test::TempDir;
using ixo_test::WriteFileBytes;

SavedWindow W(const char* space, int64_t id, const char* profile = "Default") {
  return SavedWindow{space, profile, id};
}

// Both checks are non-fatal: a broken literal is reported with its text and an empty record comes
// back. Callers that index into groups therefore assert the size first.
IxoRestoreData Read(const std::string& text, int schema) {
  std::optional<base::DictValue> json = ParseJsonDict(text, 0, 200);
  EXPECT_TRUE(json.has_value()) << text;
  IxoRestoreData data;
  if (json) {
    EXPECT_TRUE(IxoRestoreFromJson(*json, schema, data));
  }
  return data;
}

TEST(IxoRestoreRecordTest, LegacyWindowsBecomeGroupsByLandingSpaces) {
  std::vector<SavedWindow> windows = {W("s1", 1), W("s2", 2), W("s1", 3)};
  // With s1 active, landing space s2 gets a group of its own, and window 3, the second one of s1,
  // opens a third group instead of joining the first.
  EXPECT_EQ(BuildGroupsFromLegacy(windows, "s1", {"s2"}),
            (std::vector<WindowGroup>{{"s1", {W("s1", 1)}},
                                      {"s2", {W("s2", 2)}},
                                      {"s1", {W("s1", 3)}}}));
  // With s2 active, the first group carries s2 although it starts with an s1 window. Window 3
  // repeats s1, which that group already holds, so it forms a group named after its own space.
  EXPECT_EQ(BuildGroupsFromLegacy(windows, "s2", {"s2"}),
            (std::vector<WindowGroup>{{"s2", {W("s1", 1), W("s2", 2)}},
                                      {"s1", {W("s1", 3)}}}));
  // Windows without an id never take part.
  EXPECT_EQ(BuildGroupsFromLegacy({W("s1", 0), W("s2", -4)}, "s1", {}),
            std::vector<WindowGroup>{});
  // An empty active Space still yields a first group, with an empty id. Windows 5 and 6 share it,
  // and the repeated "a" starts the next one.
  EXPECT_EQ(BuildGroupsFromLegacy({W("a", 5), W("b", 6), W("a", 7)}, "", {}),
            (std::vector<WindowGroup>{{"", {W("a", 5), W("b", 6)}},
                                      {"a", {W("a", 7)}}}));
}

TEST(IxoRestoreRecordTest, SchemaOneRememberedListIsConverted) {
  const char* text =
      R"({"remembered":[{"spaceId":"s1","profile":"P","windowId":1},)"
      R"({"spaceId":"s2","profile":"P","windowId":2},)"
      R"({"spaceId":"s1","profile":"P","windowId":3}],)"
      R"("landingSpaceIds":["s2","",4],"lastActiveSpaceId":"s1"})";
  // The empty string and the number 4 in the landing list have no effect, so the result is the s1,
  // s2, s1 split that a list of just "s2" gives.
  IxoRestoreData data = Read(text, 1);
  ASSERT_EQ(data.groups.size(), 3u);
  EXPECT_EQ(data.groups[1].active_space_id, "s2");
  EXPECT_EQ(data.groups[2].windows[0].window_id, 3);
  // The same file at schema 2 reads no legacy members.
  EXPECT_TRUE(Read(text, 2).groups.empty());
}

TEST(IxoRestoreRecordTest, SchemaOneFileWithGroupsIgnoresTheLegacyMembers) {
  // The group's window has an empty profile, which is accepted as long as the member is present.
  // Window 1 from the remembered list must not be merged in.
  IxoRestoreData data = Read(
      R"({"groups":[{"activeSpaceId":"g","windows":[{"spaceId":"g","profile":"","windowId":9}]}],)"
      R"("remembered":[{"spaceId":"s1","profile":"P","windowId":1}]})",
      1);
  EXPECT_EQ(data.groups, (std::vector<WindowGroup>{{"g", {W("g", 9, "")}}}));
}

TEST(IxoRestoreRecordTest, InvalidWindowsAndGroupsAreSkipped) {
  // In the first group the numeric activeSpaceId reads as empty, and just window 0 survives: the
  // others have an empty Space, no profile, a fractional id or are no object. Id 0 is allowed
  // here, unlike in the legacy conversion. The group "x" ends up without windows and "y" has no
  // list, so both go, as does the string entry.
  IxoRestoreData data = Read(
      R"({"groups":[)"
      R"({"activeSpaceId":5,"windows":[{"spaceId":"a","profile":"p","windowId":0},)"
      R"({"spaceId":"","profile":"p","windowId":1},{"spaceId":"b","windowId":2},)"
      R"({"spaceId":"c","profile":"p","windowId":2.5},7]},)"
      R"({"activeSpaceId":"x","windows":[{"spaceId":"x","profile":"p","windowId":"3"}]},)"
      R"({"activeSpaceId":"y"},"junk"]})",
      2);
  ASSERT_EQ(data.groups.size(), 1u);
  EXPECT_EQ(data.groups[0], (WindowGroup{"", {W("a", 0, "p")}}));
}

TEST(IxoRestoreRecordTest, ParkedKeepsOnlyPositiveIdsAndArrayMembers) {
  // "Work" holds a string, so its key vanishes, while "Empty" holds a valid array and keeps its
  // key. The writer must preserve that difference.
  IxoRestoreData data =
      Read(R"({"parked":{"Default":[3,0,"x",-2],"Work":"3","Empty":[]}})", 2);
  EXPECT_EQ(data.parked, (std::map<std::string, std::vector<int64_t>>{
                             {"Default", {3}}, {"Empty", {}}}));
  base::DictValue out = IxoRestoreToJson(data);
  const base::DictValue* parked = out.FindDict("parked");
  ASSERT_NE(parked, nullptr);
  ASSERT_NE(parked->FindList("Empty"), nullptr);
  EXPECT_TRUE(parked->FindList("Empty")->empty());
}

TEST(IxoRestoreRecordTest, WriterAlwaysWritesEmptyLegacyListsAndRoundTrips) {
  IxoRestoreData data;
  // A negative id and an empty profile are included because both must survive the round trip
  // unchanged.
  data.groups = {{"s1", {W("s1", 4), W("s2", -7, "")}}};
  data.parked = {{"Default", {8, 9}}};
  data.last_active_space_id = "s1";
  base::DictValue json = IxoRestoreToJson(data);
  ASSERT_NE(json.FindList("remembered"), nullptr);
  EXPECT_TRUE(json.FindList("remembered")->empty());
  ASSERT_NE(json.FindList("landingSpaceIds"), nullptr);
  IxoRestoreData back;
  IxoRestoreFromJson(json, 2, back);
  EXPECT_EQ(back.groups, data.groups);
  EXPECT_EQ(back.parked, data.parked);
  EXPECT_EQ(back.last_active_space_id, "s1");

  // The exact text pins alphabetical keys and shows that IxoRestoreToJson writes no "schema"
  // member; whoever produces a complete file has to add it.
  std::string text;
  ASSERT_TRUE(WriteJson(IxoRestoreToJson(IxoRestoreData()), &text));
  EXPECT_EQ(text,
            R"({"groups":[],"landingSpaceIds":[],"lastActiveSpaceId":"","parked":{},"remembered":[]})");
}

class IxoRestoreImportTest : public testing::Test {
 protected:
  // store_ is declared after dir_, so it is destroyed before the temporary directory is.
  void SetUp() override { store_.SetPath(dir_.path()); }
  TempDir dir_;
  IxoRestoreStore store_;
  IxoRestoreData data_;
};

TEST_F(IxoRestoreImportTest, MissingFileIsBuiltFromGhostSpacesAndPrefs) {
  WriteFileBytes(dir_.Child(L"IxoGhostSpaces.json"),
                 R"({"spaces":[{"spaceId":"a","profile":"P","windowId":1},)"
                 R"({"spaceId":"b","profile":"P","windowId":2},)"
                 R"({"spaceId":"a","profile":"P","windowId":3}]})");
  WriteFileBytes(dir_.Child(L"IxoPrefs.json"), R"({"lastActiveSpaceId":"b"})");
  LogCapture log;
  // kMissing describes IxoRestore.json as Load found it, not the outcome: data_ is filled from the
  // import and the file is written during the same call.
  EXPECT_EQ(store_.Load(data_), JsonFileLoadResult::kMissing);
  EXPECT_EQ(data_.last_active_space_id, "b");
  EXPECT_EQ(data_.groups, (std::vector<WindowGroup>{
                              {"b", {W("a", 1, "P"), W("b", 2, "P")}},
                              {"a", {W("a", 3, "P")}}}));
  EXPECT_TRUE(log.Contains("[IxoStore] imported lastActiveSpaceId from IxoPrefs.json"));
  EXPECT_TRUE(log.Contains("[IxoStore] IxoRestore.json built from import"));
  EXPECT_TRUE(FileExists(dir_.Child(L"IxoRestore.json")));
  EXPECT_TRUE(FileExists(dir_.Child(L"IxoGhostSpaces.json.imported")));
  EXPECT_TRUE(FileExists(dir_.Child(L"IxoPrefs.json")));  // never moved
}

TEST_F(IxoRestoreImportTest, ImportedPrefsCopyStillGivesTheLastActiveSpace) {
  // Just the renamed copy of the preferences exists here, so the value has to come from that
  // fallback.
  WriteFileBytes(dir_.Child(L"IxoPrefs.json.imported"), R"({"lastActiveSpaceId":"z"})");
  EXPECT_EQ(store_.Load(data_), JsonFileLoadResult::kMissing);
  EXPECT_EQ(data_.last_active_space_id, "z");
  // A last active Space alone, with no groups, is enough for the record to be written, stamped
  // with schema 2.
  EXPECT_EQ(ReadJsonFile(dir_.Child(L"IxoRestore.json")).FindInt("schema"), 2);
}

TEST_F(IxoRestoreImportTest, GhostFileIsMovedAsideButBuildsNothingWhenGroupsExist) {
  // The unknown member "extra" is there to prove that migrating from 1 to 2 rewrites the file
  // without losing members the record does not model.
  WriteFileBytes(dir_.Child(L"IxoRestore.json"),
                 R"({"groups":[{"activeSpaceId":"g","windows":[{"spaceId":"g","profile":"","windowId":9}]}],"schema":1,"extra":true})");
  WriteFileBytes(dir_.Child(L"IxoGhostSpaces.json"),
                 R"({"spaces":[{"spaceId":"a","profile":"P","windowId":1}]})");
  LogCapture log;
  EXPECT_EQ(store_.Load(data_), JsonFileLoadResult::kLoaded);
  EXPECT_EQ(data_.groups.size(), 1u);
  EXPECT_EQ(data_.groups[0].active_space_id, "g");
  EXPECT_TRUE(FileExists(dir_.Child(L"IxoGhostSpaces.json.imported")));
  EXPECT_TRUE(log.Contains("[IxoStore] IxoRestore.json migrated 1 -> 2 (with legacy import)"));
  base::DictValue saved = ReadJsonFile(dir_.Child(L"IxoRestore.json"));
  EXPECT_EQ(saved.FindInt("schema"), 2);
  EXPECT_EQ(saved.FindBool("extra"), true);
}

TEST_F(IxoRestoreImportTest, NoLegacyFilesMeansNothingImported) {
  // With no source file the import reports false, and Load then leaves the directory without a
  // new, empty record file.
  EXPECT_FALSE(IxoRestoreImportGhostSpaces(store_, data_));
  EXPECT_EQ(store_.Load(data_), JsonFileLoadResult::kMissing);
  EXPECT_FALSE(FileExists(dir_.Child(L"IxoRestore.json")));
}

}  // namespace
}  // namespace ixo_client
