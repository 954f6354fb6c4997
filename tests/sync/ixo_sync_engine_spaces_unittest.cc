// The rounds' handling of the Space sync table: the gate, the arming and
// draining of full replays, unreadable entities, a deleted Space and the
// purge of old deletions. The Space ledger is the real file; the Space model
// is a small in-memory stand-in; the sync server is the tests' own.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

#include "common/ixo_test_util.h"
#include "ixo_encoding.h"
#include "ixo_sync_command_transport.h"
#include "ixo_space_ledger_file.h"
#include "ixo_sync_engine.h"
#include "ixo_sync_marker_file.h"
#include "ixo_sync_sidecar_file.h"
#include "ixo_sync_state_file.h"
#include "ixo_sync_owners.h"
#include "ixo_sync_test_engine_config.h"
#include "ixo_sync_test_server.h"
#include "ixo_sync_test_space_access.h"

namespace ixo_client::sync {
namespace {

// Put seals with this key and FixedKey hands the same one to the engine, so a payload the tests
// post can be opened there.
const std::vector<uint8_t> kKey(32, 0x27);
constexpr int64_t kNow = 1800000000000;
// In milliseconds: 30 * 86400000 = 2592000000, which is past the range of a signed 32-bit integer.
constexpr int64_t kThirtyDays = 2592000000;

// The real ledger file, counting the engine's write attempts.
class CountingLedger final : public SpaceLedgerFile {
 public:
  // path_ has to stay declared ahead of file_. Members are initialised in the order of
  // declaration, so path_ copies the argument before file_ moves it away.
  explicit CountingLedger(std::wstring path) : path_(path), file_(std::move(path)) {}
  SpaceSyncTable ReadSpaceSyncTable() override { return file_.ReadSpaceSyncTable(); }
  bool WriteSpaceSyncTable(const SpaceSyncTable& t) override {
    // Counted before the write is tried, so a save that fails is counted as well.
    ++saves;
    return file_.WriteSpaceSyncTable(t);
  }
  SpaceSyncTable Read() { return file_.ReadSpaceSyncTable(); }
  // Goes straight to file_, so preparing a table leaves the count of saves alone. A failed
  // ASSERT_TRUE ends only this function; the calling test goes on.
  void Seed(const std::function<void(SpaceSyncTable&)>& change) {
    SpaceSyncTable table = file_.ReadSpaceSyncTable();
    change(table);
    ASSERT_TRUE(file_.WriteSpaceSyncTable(table));
  }
  // A folder in the way of the temporary file makes every write fail.
  void FailWrites() { ASSERT_TRUE(CreateDirectoryW((path_ + L".tmp").c_str(), nullptr)); }
  int saves = 0;

 private:
  const std::wstring path_;
  SpaceSyncTableFile file_;
};

// Adds a record of the engine's calls to the table-backed model, so a test can tell which Spaces
// were purged and how often the profiles were refreshed.
class MemorySpaces final : public ixo_sync_test::TableSpaceAccess {
 public:
  int32_t RefreshAccountProfiles() override {
    ++refreshes;
    return 0;
  }
  bool Purge(const std::string& id) override {
    // Noted before the base class acts, so the id is kept whatever Purge then returns.
    purged.push_back(id);
    return TableSpaceAccess::Purge(id);
  }
  std::vector<std::string> purged;
  int refreshes = 0;
};

class FixedKey final : public SyncKeySource {
 public:
  bool Load(std::vector<uint8_t>& key) override {
    key = kKey;
    return true;
  }
};

class IxoSyncEngineSpacesTest : public ixo_sync_test::SyncServerTest {
 protected:
  // The old engine goes first, because the stores it points to may be replaced through the
  // addresses passed to OpenDeviceConfig. command_client_ is read here, so a test that wants
  // another client must set it before the call.
  void Build(bool with_store = true) {
    engine_.reset();
    SyncEngineConfig config = ixo_sync_test::OpenDeviceConfig(dir_, command_client_, &key_,
                                                              {&marker_, &state_, &stamps_});
    // Reads now_ at each call rather than once, so a test may move the clock before or after
    // building.
    config.nowMs = [this] { return now_; };
    config.spaceAccess = &spaces_;
    config.spaceStore = with_store ? &ledger_ : nullptr;
    engine_ = std::make_unique<IxoSyncEngine>(std::move(config));
  }

  // The tag and the payload are chosen separately, which lets a test post a Space under a tag that
  // does not belong to it. The tag is put into the JSON as it stands, so it must hold nothing that
  // needs escaping.
  void Put(const std::string& tag, const EntityPayload& payload) {
    server_->Control("POST", "/control/put",
                     "{\"tag\":\"" + tag + "\",\"sealedPayload\":\"" +
                         Base64Encode(*SealEntityPayload(payload, kKey)) + "\"}");
  }

  static EntityPayload Space(const std::string& id) {
    EntityPayload payload;
    payload.payloadCase = kPayloadSpace;
    payload.space.id = id;
    return payload;
  }

  // Comes before ledger_, which builds its path from it, and so also outlives it.
  ixo_test::TempDir dir_;
  // The server's clock is the real one; the engine's runs with it.
  int64_t now_ = std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::system_clock::now().time_since_epoch())
                     .count();
  SyncCommandTransport transport_{"http://127.0.0.1:1", [] { return std::string(kToken); },
                                  nullptr};
  std::unique_ptr<SyncCommandTransport> live_;
  SyncCommandClient client_{&transport_, [] { return std::string("device-s"); }};
  SyncCommandClient* command_client_ = &client_;  // the rounds without a pull never use it
  FixedKey key_;
  CountingLedger ledger_{dir_.Child(L"spaces.json")};
  MemorySpaces spaces_;
  std::unique_ptr<SyncMarkerFile> marker_;
  std::unique_ptr<SyncStateFile> state_;
  std::unique_ptr<IxoSyncSidecarFile> stamps_;
  // Declared last and so destroyed first of these members, while the stores, key_, ledger_ and
  // spaces_ its config points to still exist.
  std::unique_ptr<IxoSyncEngine> engine_;
};

// The server-backed cases use a client over the running server instead.
class IxoSyncEngineSpacesServerTest : public IxoSyncEngineSpacesTest {
 protected:
  void SetUp() override {
    // The base class goes first, since the next statement asks server_ for its address.
    IxoSyncEngineSpacesTest::SetUp();
    live_ = std::make_unique<SyncCommandTransport>(
        server_->BaseUrl(), [] { return std::string(kToken); }, nullptr);
    live_client_ = std::make_unique<SyncCommandClient>(live_.get(),
                                                       [] { return std::string("device-s"); });
  }
  void BuildLive() {
    // Switched before Build, which copies the pointer into the config.
    command_client_ = live_client_.get();
    Build();
  }
  std::unique_ptr<SyncCommandClient> live_client_;
};

TEST_F(IxoSyncEngineSpacesTest, OpeningTheGateArmsAFullReplayOnce) {
  Build();
  SyncMarkerRecord record;
  record.marker = "42";
  record.storeBirthday = "b";
  // A stored token gives the gate something to drop; without one, the missing token checked below
  // would prove nothing.
  ASSERT_TRUE(engine_->SaveMarker(record));

  engine_->SetSpaceGate(true);
  EXPECT_TRUE(ledger_.Read().spaceSectionEnabled);
  EXPECT_TRUE(ledger_.Read().drainInProgress);
  EXPECT_FALSE(ledger_.Read().hasDrainedFullReplay);
  // With no token the next pull starts from the beginning, which is what makes the replay a full
  // one.
  EXPECT_FALSE(engine_->CurrentProgressToken());
  EXPECT_EQ(engine_->last_round().outcome, RoundOutcome::kOk);
  // Rounds outside the counted ones leave the status alone.
  EXPECT_EQ(engine_->Status().phase, kPhaseChecking);

  // A drain already running is not armed again.
  ASSERT_TRUE(engine_->SetProgressToken(std::string("43")));
  // Shutting the gate leaves drainInProgress set in the table. When it opens again the token 43
  // stays, so the drain goes on from there instead of starting over.
  engine_->SetSpaceGate(false);
  EXPECT_EQ(engine_->last_round().outcome, RoundOutcome::kGated);
  const int saves = ledger_.saves;
  engine_->SetSpaceGate(false);  // already shut: nothing changes
  EXPECT_EQ(ledger_.saves, saves);
  EXPECT_EQ(engine_->last_round().outcome, RoundOutcome::kGated);
  engine_->SetSpaceGate(true);
  EXPECT_EQ(engine_->CurrentProgressToken(), "43");
}

TEST_F(IxoSyncEngineSpacesTest, AFailedGateSaveArmsNothingAndEndsCursorSaveFailed) {
  Build();
  ASSERT_TRUE(engine_->SetProgressToken(std::string("7")));
  // Blocks only the ledger's temporary file; the marker file can still be written. That token 7
  // survives therefore shows that the engine does not drop it when the table save fails.
  ledger_.FailWrites();
  engine_->SetSpaceGate(true);
  EXPECT_EQ(engine_->last_round().outcome, RoundOutcome::kCursorSaveFailed);
  EXPECT_EQ(engine_->round_failures(), 1);
  EXPECT_EQ(engine_->CurrentProgressToken(), "7");
  EXPECT_FALSE(ledger_.Read().drainInProgress);
}

TEST_F(IxoSyncEngineSpacesTest, WithoutAStoreTheTableStepsDoNothing) {
  Build(/*with_store=*/false);
  bool called = false;
  // True without a store means nothing went wrong, not that the change was made: the callback is
  // never run.
  EXPECT_TRUE(engine_->MutateSpaceTable([&](SpaceSyncTable&) { called = true; }));
  EXPECT_FALSE(called);
  engine_->SetSpaceGate(true);
  EXPECT_EQ(ledger_.saves, 0);
  EXPECT_EQ(engine_->LoadSpaceTable().formatVersion, 2);
}

TEST_F(IxoSyncEngineSpacesTest, ADeletedSpaceIsMarkedOnlyWhenItsRowWasSynced) {
  Build();
  // The model maps local ids to the keys of the table's rows, so deleting local-1 must mark row
  // U1.
  spaces_.uuids = {{"local-1", "U1"}, {"local-2", "U2"}};
  ledger_.Seed([](SpaceSyncTable& t) {
    t.rows["U1"].entityId = "e1";
    t.rows["U2"];  // never reached the server
  });
  engine_->OnLocalSpaceDeleted("local-1");
  // Read returns a fresh copy each time, so indexing its rows cannot add anything to the file.
  EXPECT_TRUE(ledger_.Read().rows["U1"].pendingDelete);
  const int saves = ledger_.saves;
  engine_->OnLocalSpaceDeleted("local-2");
  EXPECT_EQ(ledger_.saves, saves + 1);  // saved all the same
  EXPECT_FALSE(ledger_.Read().rows["U2"].pendingDelete);
}

TEST_F(IxoSyncEngineSpacesTest, DeletionsOlderThanThirtyDaysArePurged) {
  now_ = kNow;
  Build();
  spaces_.uuids = {{"old", "U-old"}, {"edge", "U-edge"}};
  ledger_.Seed([](SpaceSyncTable& t) {
    // One millisecond past the limit, at 1797407999999, is purged. The row below, at exactly
    // thirty days, is kept, so the comparison is strict.
    t.rows["U-old"].deletedAtMs = kNow - kThirtyDays - 1;
    t.rows["U-edge"].deletedAtMs = kNow - kThirtyDays;
  });
  engine_->RunMaintenanceRound();
  // A purge removes the Space from the model but keeps its row, now hidden, with the purge time
  // added and the deletion time unchanged.
  EXPECT_EQ(ledger_.Read().rows["U-old"].purgedAtMs, kNow);
  EXPECT_EQ(ledger_.Read().rows["U-old"].deletedAtMs, kNow - kThirtyDays - 1);
  EXPECT_TRUE(ledger_.Read().rows["U-old"].hidden);
  EXPECT_FALSE(ledger_.Read().rows["U-edge"].purgedAtMs);
  // The model is given the local id, old, and not the row's key, U-old.
  EXPECT_EQ(spaces_.purged, std::vector<std::string>{"old"});
  EXPECT_FALSE(spaces_.uuids.count("old"));
  EXPECT_TRUE(spaces_.uuids.count("edge"));
}

TEST_F(IxoSyncEngineSpacesServerTest, APullWithTheGateOpenDrainsTheReplayAndNotesUnreadableTags) {
  BuildLive();
  // Opened before the round so that the replay is already armed when the pull runs; that one round
  // then finishes the drain.
  engine_->SetSpaceGate(true);
  // A Space whose tag is not its own key's, and one that is.
  Put("not-the-right-tag", Space("S1"));
  // The tag the engine accepts is the hash of the entity key made from the Space's own id. S1
  // above is sealed with the right key too, but its tag differs, so it is the tag that gets noted.
  Put(ClientTagHash(SpaceEntityKey("S2")), Space("S2"));
  engine_->RunFullRound();
  EXPECT_EQ(engine_->last_round().outcome, RoundOutcome::kOk);
  EXPECT_FALSE(ledger_.Read().drainInProgress);
  EXPECT_TRUE(ledger_.Read().hasDrainedFullReplay);
  // The table keeps the birthday of the store it was drained from, equal to the one in the
  // engine's marker.
  EXPECT_EQ(ledger_.Read().lastDrainedBirthday, engine_->marker_mirror().storeBirthday);
  EXPECT_EQ(ledger_.Read().unreadableTagHashes.count("not-the-right-tag"), 1u);
  EXPECT_EQ(ledger_.Read().unreadableTagHashes.size(), 1u);
  EXPECT_EQ(spaces_.refreshes, 1);
  // An unreadable entity is pending work: the round needs attention.
  EXPECT_EQ(engine_->Status().phase, kPhaseNeedsAttention);
}

TEST_F(IxoSyncEngineSpacesServerTest, ATokenMovedWhileTheGateWasShutArmsAReplayWhenItOpens) {
  BuildLive();
  // Seeded as already drained, so that the replay armed below comes from the token having moved,
  // not from a first opening.
  ledger_.Seed([](SpaceSyncTable& t) { t.hasDrainedFullReplay = true; });
  Put("tag-x", Space("S1"));
  engine_->RunFullRound();
  EXPECT_EQ(engine_->last_round().outcome, RoundOutcome::kGated);
  EXPECT_TRUE(ledger_.Read().markerMovedWhileGateShut);
  ASSERT_TRUE(engine_->CurrentProgressToken());
  EXPECT_TRUE(ledger_.Read().unreadableTagHashes.empty());  // not looked at while shut

  engine_->SetSpaceGate(true);
  // The token has already passed tag-x. Only by dropping it can the next round receive that entity
  // again and note its tag.
  EXPECT_FALSE(engine_->CurrentProgressToken());
  EXPECT_FALSE(ledger_.Read().markerMovedWhileGateShut);
  EXPECT_TRUE(ledger_.Read().drainInProgress);
  engine_->RunFullRound();
  EXPECT_TRUE(ledger_.Read().hasDrainedFullReplay);
  EXPECT_EQ(ledger_.Read().unreadableTagHashes.count("tag-x"), 1u);
}

}  // namespace
}  // namespace ixo_client::sync
