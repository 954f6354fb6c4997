// The engine's state file: the same load-once string map as the sidecar,
// and the clearing of the engine's own keys when local sync state goes.
#include "ixo_sync_state_file.h"

#include <gtest/gtest.h>

#include "common/ixo_test_util.h"
#include "ixo_json_reader.h"
#include "ixo_sync_engine.h"
#include "ixo_sync_state_file_test_util.h"

namespace ixo_client::sync {
namespace {

using ixo_sync_test::HeldOpenFile;
using ixo_sync_test::NoRetryPause;

class IxoSyncStateFileTest : public ::testing::Test {
 protected:
  // Under the base folder: "Ixo\syncstate\<account>.json"; "Ixo" exists.
  void SetUp() override { ASSERT_TRUE(CreateDirectoryW(dir_.Child(L"Ixo").c_str(), nullptr)); }
  std::wstring Path() const { return dir_.Child(L"Ixo\\syncstate\\acct_1.json"); }

  ixo_test::TempDir dir_;
  NoRetryPause no_pause_;
};

TEST_F(IxoSyncStateFileTest, ClearingOnAMissingFileMakesItsFolderAndAnEmptyObject) {
  SyncStateFile file(Path());
  EXPECT_FALSE(file.Get("ixo.sync.hlcMax"));
  ASSERT_TRUE(file.ClearEngineKeys());
  EXPECT_EQ(ixo_test::ReadFileBytes(Path()), "{\r\n}\r\n");
  // Only one folder level is made.
  SyncStateFile orphan(dir_.Child(L"Other\\syncstate\\acct_1.json"));
  EXPECT_FALSE(orphan.ClearEngineKeys());
  EXPECT_FALSE(orphan.Set("k", "v"));
  EXPECT_FALSE(orphan.Get("k"));
}

TEST_F(IxoSyncStateFileTest, ClearingRemovesTheEngineKeysOnlyAndSurvivesReopening) {
  {
    SyncStateFile file(Path());
    for (const std::string& key : EngineMetadataKeys()) ASSERT_TRUE(file.Set(key, "1"));
    // The unknown fields kept beside the last settings go with them.
    ASSERT_TRUE(file.Set("ixo.sync.lastEntityPayloadExtra", "0a"));
    ASSERT_TRUE(file.Set("ixo.sync.other", "kept"));
    ASSERT_TRUE(file.Set("ixo.sync.hlcMaxx", "kept too"));
    ASSERT_TRUE(file.ClearEngineKeys());
    for (const std::string& key : EngineMetadataKeys()) EXPECT_FALSE(file.Get(key)) << key;
    EXPECT_FALSE(file.Get("ixo.sync.lastEntityPayloadExtra"));
  }
  SyncStateFile reopened(Path());
  for (const std::string& key : EngineMetadataKeys()) EXPECT_FALSE(reopened.Get(key)) << key;
  EXPECT_FALSE(reopened.Get("ixo.sync.lastEntityPayloadExtra"));
  EXPECT_EQ(reopened.Get("ixo.sync.other"), "kept");
  EXPECT_EQ(reopened.Get("ixo.sync.hlcMaxx"), "kept too");
  // Clearing again, with nothing to remove, still writes.
  ASSERT_TRUE(CreateDirectoryW((Path() + L".tmp").c_str(), nullptr));
  EXPECT_FALSE(reopened.ClearEngineKeys());
}

TEST_F(IxoSyncStateFileTest, AFailedClearChangesNeitherCacheNorFile) {
  SyncStateFile file(Path());
  ASSERT_TRUE(file.Set("ixo.sync.entityId", "e1"));
  const std::string before = ixo_test::ReadFileBytes(Path());
  ASSERT_TRUE(CreateDirectoryW((Path() + L".tmp").c_str(), nullptr));
  EXPECT_FALSE(file.ClearEngineKeys());
  EXPECT_EQ(file.Get("ixo.sync.entityId"), "e1");
  EXPECT_EQ(ixo_test::ReadFileBytes(Path()), before);
}

TEST_F(IxoSyncStateFileTest, AnUnreadableFileRefusesEveryChangeForTheObjectsLife) {
  {
    SyncStateFile file(Path());
    ASSERT_TRUE(file.Set("ixo.sync.hasAdopted", "1"));
  }
  const std::string before = ixo_test::ReadFileBytes(Path());
  HeldOpenFile held(Path());
  SyncStateFile file(Path());
  held.Release();
  EXPECT_TRUE(file.read_only());
  EXPECT_FALSE(file.Get("ixo.sync.hasAdopted"));
  EXPECT_FALSE(file.ClearEngineKeys());
  EXPECT_FALSE(file.Set("ixo.sync.version", "3"));
  EXPECT_TRUE(file.Set("ixo.sync.version", std::nullopt));
  EXPECT_EQ(ixo_test::ReadFileBytes(Path()), before);
}

// Clearing local sync state empties the engine keys and then the sidecar's
// stamps. A kill between the two, with the sidecar's write cut short, is
// finished by the next run doing both again.
TEST_F(IxoSyncStateFileTest, AClearingCutShortBetweenTheTwoFilesFinishesOnTheNextRun) {
  const std::wstring sidecar_path = dir_.Child(L"IxoSyncSidecars.json");
  {
    SyncStateFile state(Path());
    IxoSyncSidecarFile sidecar(sidecar_path);
    ASSERT_TRUE(state.Set("ixo.sync.hasAdopted", "1"));
    ASSERT_TRUE(sidecar.WriteStamped("pref", 9, "v"));
    ASSERT_TRUE(state.ClearEngineKeys());
  }
  ixo_test::WriteFileBytes(sidecar_path + L".tmp", "{\r\n   \"pr");
  SyncStateFile state(Path());
  IxoSyncSidecarFile sidecar(sidecar_path);
  EXPECT_FALSE(state.Get("ixo.sync.hasAdopted"));
  EXPECT_EQ(sidecar.ReadStamp("pref"), 9);  // the cut-short clear never landed
  ASSERT_TRUE(state.ClearEngineKeys());
  ASSERT_TRUE(sidecar.ClearSyncStamps());
  EXPECT_FALSE(IxoSyncSidecarFile(sidecar_path).ReadStamp("pref"));
  EXPECT_FALSE(ixo_test::FileExists(sidecar_path + L".tmp"));
}

// An engine built over a state file whose clock text is damaged starts
// its clock from 0 and persists the stamps it issues.
TEST_F(IxoSyncStateFileTest, AnEngineReadsItsClockFromTheFile) {
  ASSERT_TRUE(CreateDirectoryW(dir_.Child(L"Ixo\\syncstate").c_str(), nullptr));
  ixo_test::WriteFileBytes(Path(), R"({"ixo.sync.hlcMax":"5x","ixo.sync.wallClockOffsetMs":"7"})");
  SyncStateFile file(Path());
  SyncEngineConfig config;
  config.stateStore = &file;
  config.nowMs = [] { return int64_t{100}; };
  IxoSyncEngine engine(std::move(config));
  EXPECT_EQ(engine.hlc_max(), 0);
  EXPECT_EQ(engine.wall_clock_offset_ms(), 7);
  EXPECT_EQ(engine.NextStamp(), 107);
  EXPECT_EQ(SyncStateFile(Path()).Get("ixo.sync.hlcMax"), "107");
}

}  // namespace
}  // namespace ixo_client::sync
