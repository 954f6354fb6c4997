/*
 * Checks which Spaces the coordinator deletes at launch because their profile is gone, and when it
 * holds back. A coordinator test sets the engine's profile list and the Space-to-profile map on
 * the fixture's services, puts any stored files in place, then calls Ready(), during which the
 * clean-up runs, so all input must stand before that call. Results are read from the services'
 * journal, the captured log and the JSON files on disk. The known-profiles record outlives
 * TearDown() and SetUp(), which lets a test play a second launch. The last test needs no
 * coordinator and works the key state mapping directly.
 */
#include <gtest/gtest.h>

#include "ixo_windows.h"

#include <shlobj.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "ixo_coordinator_fixture.h"
#include "ixo_coordinator_test_util.h"
#include "ixo_orphan_profiles.h"

namespace ixo_client {
namespace {

class IxoCoordinatorOrphansTest : public IxoCoordinatorTest {
 protected:
  // Reads deletions from the journal in the order they were made: "delete-space s2" gives "s2", 13
  // being the length of the prefix with its trailing space.
  std::vector<std::string> DeletedSpaces() const {
    std::vector<std::string> out;
    for (const std::string& step : *services_->journal) {
      if (step.rfind("delete-space ", 0) == 0) out.push_back(step.substr(13));
    }
    return out;
  }
  // Makes each Space visible, in id order because the map is sorted. A test that wants a hidden
  // Space must set the visible and hidden lists after this call, or they are overwritten.
  void Spaces(const std::map<std::string, std::string>& spaces) {
    services_->space_profiles = spaces;
    services_->visible_spaces.clear();
    for (const auto& [id, profile] : spaces) services_->visible_spaces.push_back(id);
  }
};

// A profile counts as vanished only if the engine does not list it, no window shows it, it was not
// created in this run, no window request waits in it and its id is not reserved. Each keeping case
// breaks one of these or stops the whole clean-up.
TEST_F(IxoCoordinatorOrphansTest, OnlyTheDataOfTrulyVanishedProfilesIsDeleted) {
  struct Case {
    const char* name;
    std::vector<std::string> engine;
    std::map<std::string, std::string> spaces;  // Space -> profile
    std::string window_profile;    // an engine window shows this profile
    std::string created_profile;   // the engine created it in this run
    std::string requested_profile; // a window request waits in it
    bool pending_creation;
    const char* known_file;        // null: none
    std::vector<std::string> deleted;
    const char* refusal;           // part of the ERROR line; null: none
  };
  // With no record and only Default listed, one orphan still goes (s1 of B), while two at once (A
  // and B) are refused as a reset registry. A record naming just A refuses the whole run, so s2 of
  // B stays as well.
  const Case cases[] = {
      {"a real orphan next to a listed profile with data", {"Default", "C"},
       {{"s1", "C"}, {"s2", "B"}}, "", "", "", false, nullptr, {"s2"}, nullptr},
      {"a single orphan without a record", {"Default"}, {{"s1", "B"}}, "", "", "", false,
       nullptr, {"s1"}, nullptr},
      {"engine-listed profiles keep their data", {"Default", "A", "B"},
       {{"s1", "A"}, {"s2", "B"}}, "", "", "", false, nullptr, {}, nullptr},
      {"a profile a window uses is kept", {"Default", "C"},
       {{"s1", "C"}, {"s2", "W"}}, "W", "", "", false, nullptr, {}, nullptr},
      {"a profile created this run is kept", {"Default", "C"},
       {{"s1", "C"}, {"s2", "N"}}, "", "N", "", false, nullptr, {}, nullptr},
      {"a profile a window request waits in is kept", {"Default", "C"},
       {{"s1", "C"}, {"s2", "R"}}, "", "", "R", false, nullptr, {}, nullptr},
      {"a queued creation stops the clean-up", {"Default", "C"},
       {{"s1", "C"}, {"s2", "B"}}, "", "", "", true, nullptr, {}, nullptr},
      {"a reset registry costs nothing", {"Default"}, {{"s1", "A"}, {"s2", "B"}}, "", "", "",
       false, nullptr, {}, "no earlier record, and no listed profile besides Default holds data"},
      {"a profile listed before is not deleted", {"Default"}, {{"s1", "A"}, {"s2", "B"}}, "", "",
       "", false, R"({"ids":["A","Default"],"schema":1})", {},
       "listed at an earlier launch: A"},
      {"reserved ids are never orphans", {"C"}, {{"s1", "Default"}, {"s2", "IxoChat"}}, "", "",
       "", false, nullptr, {}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // gtest has already run SetUp() for the first case and will run TearDown() after the last, so
    // each turn tears down first and ends with the fixture up. The record is deleted in between,
    // or one case's listed ids would count as known in the next.
    TearDown();
    DeleteFileW(StoreFile(L"IxoKnownProfiles.json").c_str());
    SetUp();
    services_->profile_ids = c.engine;
    Spaces(c.spaces);
    services_->pending_creations = c.pending_creation;
    if (c.known_file) ixo_test::WriteFileBytes(StoreFile(L"IxoKnownProfiles.json"), c.known_file);
    if (!c.window_profile.empty()) {
      ixo_framework::WindowSnapshot snapshot;
      snapshot.window_id = 41;
      snapshot.profile = c.window_profile;
      coordinator_->window_cache().Update(snapshot);
    }
    if (!c.created_profile.empty()) {
      coordinator_->delegate()->OnProfileCreated(c.created_profile.c_str(), false);
    }
    if (!c.requested_profile.empty()) {
      WindowRequest request;
      request.profile_id = c.requested_profile;
      coordinator_->shell_table().AddRequest(77, request);
    }
    // Must be in place before Ready(), since the refusal is logged during that call.
    ScopedLogCapture log;
    Ready();
    EXPECT_EQ(DeletedSpaces(), c.deleted);
    if (c.refusal) {
      EXPECT_NE(log.Text().find("orphan cleanup SKIPPED"), std::string::npos);
      EXPECT_NE(log.Text().find(c.refusal), std::string::npos) << log.Text();
    }
  }
}

TEST_F(IxoCoordinatorOrphansTest, TheKnownProfilesRecordGrowsAndTheCleanUpRunsOnce) {
  services_->profile_ids = {"Default", "C"};
  Spaces({{"s1", "C"}});
  Ready();
  // The bytes are compared whole, so the sorted order of the ids matters too: the engine gave
  // Default before C.
  EXPECT_EQ(ixo_test::ReadFileBytes(StoreFile(L"IxoKnownProfiles.json")),
            R"({"ids":["C","Default"],"schema":1})");

  // Another launch: C vanished, the record says it was listed before.
  TearDown();
  // The record is left on disk here, unlike in the table test, so this launch knows C.
  SetUp();
  services_->profile_ids = {"Default", "D"};
  Spaces({{"s1", "C"}, {"s2", "D"}});
  ScopedLogCapture log;
  Ready();
  EXPECT_TRUE(DeletedSpaces().empty());
  EXPECT_NE(log.Text().find("listed at an earlier launch: C"), std::string::npos);
  // The record is a union: C stays in it though the engine now lists only Default and D. Dropping
  // C would let a later launch take it for an orphan without a record.
  EXPECT_EQ(ixo_test::ReadFileBytes(StoreFile(L"IxoKnownProfiles.json")),
            R"({"ids":["C","D","Default"],"schema":1})");
}

TEST_F(IxoCoordinatorOrphansTest, SyncStateKeepsTheSpacesOfAnOrphan) {
  services_->profile_ids = {"Default", "C"};
  Spaces({{"s1", "C"}, {"s2", "B"}});
  // SHCreateDirectoryExW makes the missing parent folders too. It returns ERROR_SUCCESS only when
  // it creates the folder, so the check also fails if the folder was already there.
  const std::wstring sync = dir_.Child(L"Ixo\\users\\default-account-id\\sync");
  ASSERT_EQ(SHCreateDirectoryExW(nullptr, sync.c_str(), nullptr), ERROR_SUCCESS);
  ixo_test::WriteFileBytes(sync + L"\\marker.json", "{}");
  ScopedLogCapture log;
  Ready();
  EXPECT_TRUE(DeletedSpaces().empty());
  EXPECT_NE(log.Text().find("kept Space s2 \"name s2\" of B: the account has sync state"),
            std::string::npos);
  // Keeping the Space does not stop the rest of the clean-up: B is still forgotten in the archive.
  // The search covers the whole journal, so the step's position is not checked.
  EXPECT_TRUE(std::find(services_->journal->begin(), services_->journal->end(),
                        "archive-forget B") != services_->journal->end());
}

TEST_F(IxoCoordinatorOrphansTest, SyncHiddenSpacesStayAndTheKeyStateMappingLosesTheOrphan) {
  services_->profile_ids = {"Default", "C"};
  Spaces({{"s1", "C"}, {"s2", "B"}, {"h1", "B"}});
  // Replaces the list Spaces() filled, which held h1 as well. B now owns one visible Space, s2,
  // and one hidden, h1.
  services_->visible_spaces = {"s1", "s2"};
  services_->hidden_spaces = {"h1"};
  // The account's key state maps C, B and K (which nothing else names).
  const std::wstring sync = dir_.Child(L"Ixo\\users\\default-account-id\\sync");
  ASSERT_EQ(SHCreateDirectoryExW(nullptr, sync.c_str(), nullptr), ERROR_SUCCESS);
  const std::wstring key_state = sync + L"\\key_state.json";
  ixo_test::WriteFileBytes(
      key_state,
      R"({"sync.pairingEnrollment":{"paired":true},"sync.profileGlobalUuids":{"B":"u-b","C":"u-c","K":"u-k"}})");
  ScopedLogCapture log;
  Ready();
  // Sync state is present, so no Space is deleted; the hidden one is named as such.
  EXPECT_TRUE(DeletedSpaces().empty());
  EXPECT_NE(log.Text().find("kept sync-hidden Space h1 of B"), std::string::npos) << log.Text();
  // The hidden Space's line reads "kept sync-hidden Space h1", which does not contain "kept Space
  // h1", so this proves h1 was not also reported as an ordinary Space.
  EXPECT_EQ(log.Text().find("kept Space h1"), std::string::npos);
  // K is an orphan only through the mapping; B and K leave it, C stays.
  EXPECT_NE(log.Text().find("orphaned profile id K"), std::string::npos);
  EXPECT_NE(log.Text().find("dropped the sync profile mapping of B"), std::string::npos);
  KeyStateProfileMapping mapping(key_state);
  EXPECT_EQ(mapping.ProfileGlobalUuids(), (std::map<std::string, std::string>{{"C", "u-c"}}));
  // Other members of the file are written back as they were.
  EXPECT_NE(ixo_test::ReadFileBytes(key_state).find("sync.pairingEnrollment"), std::string::npos);
}

// A missing file, a file of the wrong shape and a nested "sync" object all read as an empty
// mapping, and writing must still succeed after each of them.
TEST(KeyStateProfileMappingTest, ReadsStringMembersAndKeepsTheRestOfTheFile) {
  ixo_test::TempDir dir;
  struct Case {
    const char* name;
    const char* file;  // null: none
    std::map<std::string, std::string> read;
  } cases[] = {
      {"no file", nullptr, {}},
      {"not an object", "[]", {}},
      {"numbers are skipped", R"({"sync.profileGlobalUuids":{"A":"u-a","N":5}})", {{"A", "u-a"}}},
      {"dots are part of the name", R"({"sync":{"profileGlobalUuids":{"A":"u-a"}}})", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring path = dir.Child(L"key_state.json");
    // The cases share one path, so the previous case's file goes first; a null file then means
    // there really is none.
    DeleteFileW(path.c_str());
    if (c.file) ixo_test::WriteFileBytes(path, c.file);
    KeyStateProfileMapping mapping(path);
    EXPECT_EQ(mapping.ProfileGlobalUuids(), c.read);
    EXPECT_TRUE(mapping.SetProfileGlobalUuids({{"Z", "u-z"}}));
    // A second object reads the path afresh, so the value has to come from the file. Setting
    // replaces the whole mapping: where A was read before, only Z is left.
    EXPECT_EQ(KeyStateProfileMapping(path).ProfileGlobalUuids(),
              (std::map<std::string, std::string>{{"Z", "u-z"}}));
  }
}

}  // namespace
}  // namespace ixo_client
