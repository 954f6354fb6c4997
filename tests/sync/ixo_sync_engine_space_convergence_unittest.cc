// Two devices of one account converging on their Spaces through the tests'
// sync server: creation, rename, theme, order and deletion travel across;
// concurrent edits of one field settle on one value; a conflicting commit
// pulls again and merges; a round stopped at any step finishes from what
// the stores hold; unreadable, malformed and agent-made Space entities
// never reach the local model nor get overwritten. Each device has its own
// state directory; its Space model and Space ledger are in-memory stand-ins
// that outlive the engine, as the files do.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "common/ixo_test_util.h"
#include "ixo_encoding.h"
#include "ixo_key_sealing.h"
#include "ixo_sync_command_transport.h"
#include "ixo_sync_engine.h"
#include "ixo_sync_marker_file.h"
#include "ixo_sync_sidecar_file.h"
#include "ixo_sync_state_file.h"
#include "ixo_sync_entity_text.h"
#include "ixo_sync_owners.h"
#include "ixo_sync_test_engine_config.h"
#include "ixo_sync_test_server.h"
#include "ixo_sync_test_space_access.h"

namespace ixo_client::sync {
namespace {

const std::vector<uint8_t> kKey(32, 0x51);
constexpr char kProfileUuid[] = "P-DEFAULT";

using DiskLedger = ixo_sync_test::MirroredSpaceLedger;

class FixedKey final : public SyncKeySource {
 public:
  explicit FixedKey(std::vector<uint8_t> key) : key_(std::move(key)) {}
  bool Load(std::vector<uint8_t>& key) override {
    key = key_;
    return true;
  }

 private:
  std::vector<uint8_t> key_;
};

int64_t WallNow() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// One device: its stores, its Space model and an engine over them.
struct Device {
  Device(const std::string& base_url, std::string device_name)
      : name(std::move(device_name)),
        transport(base_url, [] { return std::string(ixo_sync_test::SyncServerTest::kToken); },
                  nullptr),
        client(&transport, [this] { return name; }) {
    spaces.profile_uuids["Default"] = kProfileUuid;
    Build();
    engine->SetSpaceGate(true);
  }

  // A new engine over the same stores, as after a restart.
  void Build() {
    engine.reset();
    SyncEngineConfig config =
        ixo_sync_test::OpenDeviceConfig(dir, &client, &key, {&marker, &state, &stamps});
    config.nowMs = WallNow;
    config.spaceAccess = &spaces;
    config.spaceStore = &ledger;
    config.newUuid = [this] { return name + "-L" + std::to_string(++next_id); };
    engine = std::make_unique<IxoSyncEngine>(std::move(config));
  }

  // The local Space bound to a global uuid, or null.
  LocalSpace* Bound(const std::string& uuid) {
    const std::optional<std::string> local = spaces.LocalIdForGlobalUuid(uuid);
    return local ? spaces.Find(*local) : nullptr;
  }

  std::string name;
  ixo_test::TempDir dir;
  SyncCommandTransport transport;
  SyncCommandClient client;
  FixedKey key{kKey};
  DiskLedger ledger;
  ixo_sync_test::TableSpaceAccess spaces;
  std::unique_ptr<SyncMarkerFile> marker;
  std::unique_ptr<SyncStateFile> state;
  std::unique_ptr<IxoSyncSidecarFile> stamps;
  std::unique_ptr<IxoSyncEngine> engine;
  int next_id = 0;
};

class IxoSyncSpaceConvergenceTest : public ixo_sync_test::TwoDeviceServerTest<Device> {
 protected:

  // A local change round: pull, then commit.
  static void Sync(Device& device) { device.engine->RunLocalChangeRound(); }

  // A creates "Work", both devices sync; the Space's global uuid.
  std::string ShareWorkSpace() {
    a_->spaces.AddVisible("work", "Work");
    a_->engine->RunFullRound();
    EXPECT_EQ(a_->engine->space_counters().committed, 2) << "default and Work";
    b_->engine->RunFullRound();
    const std::optional<std::string> uuid = a_->spaces.GlobalUuidFor("work");
    EXPECT_TRUE(uuid);
    return uuid.value_or("");
  }

  void Put(const std::string& tag, const std::string& sealed) {
    server_->Control("POST", "/control/put",
                     "{\"tag\":\"" + tag + "\",\"sealedPayload\":\"" + Base64Encode(sealed) +
                         "\"}");
  }

  static EntityPayload SpacePayload(const std::string& id, const std::string& name,
                                    const std::string& icon, const std::string& color) {
    EntityPayload payload;
    payload.payloadCase = kPayloadSpace;
    payload.space.id = id;
    payload.space.name = StampedText(name, 10);
    payload.space.iconName = StampedText(icon, 10);
    payload.space.colorHex = StampedText(color, 10);
    payload.space.profileUuid = StampedText(kProfileUuid, 10);
    return payload;
  }

};

TEST_F(IxoSyncSpaceConvergenceTest, CreateRenameThemeReorderAndDeleteReachTheOtherDevice) {
  const std::string uuid = ShareWorkSpace();
  LocalSpace* work_b = b_->Bound(uuid);
  ASSERT_NE(work_b, nullptr);
  EXPECT_EQ(work_b->name, "Work");
  EXPECT_EQ(work_b->colorHex, "#112233");
  EXPECT_EQ(work_b->iconName, "emoji:1F600");
  EXPECT_EQ(work_b->createdDate, 2000);
  EXPECT_EQ(work_b->profileId, "Default");
  EXPECT_NE(work_b->id, "work") << "B binds the uuid to a local id of its own";
  EXPECT_EQ(b_->spaces.VisibleNames(), (std::vector<std::string>{"Home", "Work"}));
  EXPECT_EQ(b_->engine->Status().phase, kPhaseUpToDate);

  // Rename, theme with opacities, and Work moved first.
  LocalSpace* work_a = a_->spaces.Find("work");
  work_a->name = "Job";
  work_a->themeId = "forest";
  work_a->lightOverlayOpacity = 0.25;
  work_a->darkOverlayOpacity = 0.5;
  std::swap(a_->spaces.visible[0], a_->spaces.visible[1]);
  a_->engine->RunSpacesRound();
  EXPECT_GE(a_->engine->space_counters().committed, 1);
  Sync(*b_);
  work_b = b_->Bound(uuid);
  ASSERT_NE(work_b, nullptr);
  EXPECT_EQ(work_b->name, "Job");
  EXPECT_EQ(work_b->themeId, "forest");
  EXPECT_EQ(work_b->lightOverlayOpacity, 0.25);
  EXPECT_EQ(work_b->darkOverlayOpacity, 0.5);
  EXPECT_EQ(b_->spaces.VisibleNames(), (std::vector<std::string>{"Job", "Home"}));

  // Nothing changed: another round on B commits nothing.
  Sync(*b_);
  EXPECT_EQ(b_->engine->space_counters().committed, 0);

  // A deletes Work: B hides it, and the deletion is final on both.
  a_->spaces.visible.erase(a_->spaces.visible.begin());
  a_->engine->OnLocalSpaceDeleted("work");
  EXPECT_TRUE(a_->ledger.table.rows[uuid].pendingDelete);
  Sync(*a_);
  EXPECT_EQ(a_->engine->space_counters().deletesCommitted, 1);
  EXPECT_TRUE(a_->ledger.table.rows[uuid].deletedAtMs);
  EXPECT_FALSE(a_->spaces.uuids.count("work"));
  Sync(*b_);
  ASSERT_TRUE(b_->spaces.LocalIdForGlobalUuid(uuid));
  EXPECT_TRUE(b_->spaces.IsHidden(*b_->spaces.LocalIdForGlobalUuid(uuid)));
  EXPECT_TRUE(b_->ledger.table.rows[uuid].hidden);
  EXPECT_EQ(b_->spaces.VisibleNames(), (std::vector<std::string>{"Home"}));
  Sync(*a_);
  EXPECT_EQ(a_->spaces.VisibleNames(), (std::vector<std::string>{"Home"}));
}

TEST_F(IxoSyncSpaceConvergenceTest, ConcurrentRenamesSettleOnTheLaterCommit) {
  const std::string uuid = ShareWorkSpace();
  a_->spaces.Find("work")->name = "Alpha";
  ASSERT_NE(b_->Bound(uuid), nullptr);
  b_->Bound(uuid)->name = "Beta";
  b_->Bound(uuid)->colorHex = "#445566";
  Sync(*a_);
  Sync(*b_);  // sees Alpha, but its own rename is newer
  Sync(*a_);
  EXPECT_EQ(a_->spaces.Find("work")->name, "Beta");
  EXPECT_EQ(b_->Bound(uuid)->name, "Beta");
  EXPECT_EQ(a_->spaces.Find("work")->colorHex, "#445566");
  // Settled: further rounds change nothing on either side.
  Sync(*b_);
  Sync(*a_);
  EXPECT_EQ(a_->engine->space_counters().committed, 0);
  EXPECT_EQ(b_->engine->space_counters().committed, 0);
  EXPECT_EQ(a_->spaces.visible.size(), 2u);
  EXPECT_EQ(b_->spaces.visible.size(), 2u);
}

TEST_F(IxoSyncSpaceConvergenceTest, AConflictingCommitPullsAgainAndMergesBothEdits) {
  const std::string uuid = ShareWorkSpace();
  b_->Bound(uuid)->colorHex = "#ABCDEF";
  // A commits its rename after B's pull, just before B commits.
  bool fired = false;
  b_->spaces.on_call = [&](const std::string& op) {
    if (fired || op != "EnsureGlobalUuid") return;
    fired = true;
    a_->spaces.Find("work")->name = "Renamed on A";
    Sync(*a_);
  };
  Sync(*b_);
  b_->spaces.on_call = nullptr;
  ASSERT_TRUE(fired);
  EXPECT_EQ(b_->engine->space_counters().commitConflicts, 1);
  EXPECT_EQ(b_->engine->space_counters().committed, 1) << "committed again after the re-pull";
  EXPECT_EQ(b_->Bound(uuid)->name, "Renamed on A");
  Sync(*a_);
  EXPECT_EQ(a_->spaces.Find("work")->colorHex, "#ABCDEF");
  EXPECT_EQ(a_->spaces.Find("work")->name, "Renamed on A");
}

TEST_F(IxoSyncSpaceConvergenceTest, ARoundStoppedAtAnyStepFinishesFromTheStores) {
  // Each pass stops B's round at its n-th Space access call, restarts the
  // engine over the same stores and syncs on; the result never depends on
  // where the round was cut.
  int cut = 0;
  for (int stop_at = 1;; ++stop_at) {
    SCOPED_TRACE("stopped at call " + std::to_string(stop_at));
    server_->Reset();
    server_->Control("POST", "/control/tokens", kToken);
    Device a(server_->BaseUrl(), "device-a");
    a.spaces.AddVisible("work", "Work");
    a.spaces.AddVisible("play", "Play");
    a.engine->RunFullRound();
    const std::string work = a.spaces.GlobalUuidFor("work").value_or("");
    const std::string play = a.spaces.GlobalUuidFor("play").value_or("");
    // B's own Space must survive and reach the server whatever the cut.
    Device b(server_->BaseUrl(), "device-b");
    b.spaces.AddVisible("mine", "Mine");
    int calls = 0;
    bool stopped = false;
    b.spaces.on_call = [&](const std::string&) {
      if (++calls == stop_at && !stopped) {
        stopped = true;
        b.engine->Stop();
      }
    };
    b.engine->RunFullRound();
    b.spaces.on_call = nullptr;
    b.Build();
    b.engine->RunFullRound();
    Sync(b);
    ASSERT_NE(b.Bound(work), nullptr);
    ASSERT_NE(b.Bound(play), nullptr);
    EXPECT_EQ(b.Bound(work)->name, "Work");
    EXPECT_EQ(b.Bound(play)->name, "Play");
    EXPECT_EQ(b.spaces.visible.size(), 4u) << "no Space twice";
    EXPECT_EQ(b.engine->Status().phase, kPhaseUpToDate);
    const std::optional<std::string> mine = b.spaces.GlobalUuidFor("mine");
    ASSERT_TRUE(mine);
    EXPECT_TRUE(b.ledger.table.rows[*mine].entityId) << "B's own Space was committed";
    Sync(a);
    EXPECT_EQ(a.spaces.VisibleNames(), b.spaces.VisibleNames()) << "one order on both";
    EXPECT_EQ(a.spaces.visible.size(), 4u);
    if (!stopped) {
      cut = stop_at;
      break;
    }
  }
  EXPECT_GT(cut, 10) << "the round reaches the access often enough to cut it everywhere";
}

TEST_F(IxoSyncSpaceConvergenceTest, AKillBetweenTheCommitAndTheTableSaveLeavesNoDuplicate) {
  a_->engine->RunFullRound();
  b_->engine->RunFullRound();
  // A commits a new Space and dies before its Space table reaches the disk:
  // the uuid it minted is kept (saved at once), the table is the old one.
  a_->spaces.AddVisible("work", "Work");
  const SpaceSyncTable on_disk = a_->ledger.table;
  Sync(*a_);
  const std::optional<std::string> uuid = a_->spaces.GlobalUuidFor("work");
  ASSERT_TRUE(uuid);
  ASSERT_TRUE(a_->ledger.table.rows[*uuid].entityId);
  a_->ledger.table = on_disk;
  a_->Build();
  // Its own commit comes back with the pull and binds to the same Space.
  Sync(*a_);
  EXPECT_EQ(a_->spaces.visible.size(), 2u);
  EXPECT_TRUE(a_->ledger.table.rows[*uuid].entityId);
  EXPECT_TRUE(a_->ledger.table.rows[*uuid].server);
  a_->spaces.Find("work")->name = "Work 2";
  Sync(*a_);
  EXPECT_EQ(a_->engine->space_counters().commitConflicts, 0);
  Sync(*b_);
  EXPECT_EQ(b_->spaces.VisibleNames(), (std::vector<std::string>{"Home", "Work 2"}));
}

TEST_F(IxoSyncSpaceConvergenceTest, UnreadableMalformedAndAgentSpacesNeverLand) {
  const std::string uuid = ShareWorkSpace();
  const std::string tag = ClientTagHash(SpaceEntityKey(uuid));
  // Another key: B cannot open it and must never overwrite it.
  const std::vector<uint8_t> other_key(32, 0x02);
  Put(tag, *SealEntityPayload(SpacePayload(uuid, "Secret", "emoji:1F511", "#000000"), other_key));
  // Sealed right, but the plaintext is no entity payload.
  const std::string junk_tag = ClientTagHash(SpaceEntityKey("junk-uuid"));
  const std::string junk = "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x01";
  const std::optional<Bytes> sealed_junk =
      AeadSeal(Bytes(junk.begin(), junk.end()), kKey);
  ASSERT_TRUE(sealed_junk);
  Put(junk_tag, std::string(sealed_junk->begin(), sealed_junk->end()));
  // A Space whose id does not match its tag.
  EntityPayload stray = SpacePayload("stray-uuid", "Stray", "emoji:1F600", "#010101");
  const std::string stray_tag = ClientTagHash(SpaceEntityKey("some-other-uuid"));
  Put(stray_tag, *SealEntityPayload(stray, kKey));
  // An agent's Space.
  Put(ClientTagHash(SpaceEntityKey("agent-uuid")),
      *SealEntityPayload(SpacePayload("agent-uuid", "R2", "emoji:1F916", "#5856D6"), kKey));

  b_->Bound(uuid)->name = "Edited on B";
  const std::string before = server_->Control("GET", "/control/entities");
  Sync(*b_);
  EXPECT_EQ(b_->ledger.table.unreadableTagHashes.count(tag), 1u);
  EXPECT_EQ(b_->ledger.table.unreadableTagHashes.count(junk_tag), 1u);
  EXPECT_EQ(b_->ledger.table.unreadableTagHashes.count(stray_tag), 1u);
  EXPECT_EQ(b_->engine->space_counters().refused, 1);
  EXPECT_TRUE(b_->ledger.table.rows["agent-uuid"].refusedAtMs);
  EXPECT_FALSE(b_->spaces.LocalIdForGlobalUuid("agent-uuid"));
  EXPECT_EQ(b_->spaces.VisibleNames(), (std::vector<std::string>{"Home", "Edited on B"}));
  // The unreadable entity is left as the newer client wrote it.
  const std::string after = server_->Control("GET", "/control/entities");
  EXPECT_EQ(before, after);
  EXPECT_EQ(b_->engine->Status().phase, kPhaseNeedsAttention);
}

// The payload the server holds under `tag`, opened with the account's key.
std::optional<EntityPayload> PayloadOnServer(ixo_sync_test::SyncTestServer& server,
                                             const std::string& tag, int64_t* version) {
  const std::string list = server.Control("GET", "/control/entities");
  const std::string marker = "\"tag\":\"" + tag + "\"";
  const size_t at = list.find(marker);
  if (at == std::string::npos) return std::nullopt;
  const size_t start = list.rfind('{', at);
  const size_t end = list.find('}', at);
  const std::string entry = list.substr(start, end - start);
  const size_t v = entry.find("\"version\":");
  if (version && v != std::string::npos) *version = std::stoll(entry.substr(v + 10));
  const size_t p = entry.find("\"sealedPayload\":\"");
  if (p == std::string::npos) return std::nullopt;
  const size_t from = p + 17;
  std::string sealed;
  if (!Base64Decode(entry.substr(from, entry.find('"', from) - from), &sealed)) return std::nullopt;
  const std::optional<Bytes> plain = AeadOpen(Bytes(sealed.begin(), sealed.end()), kKey);
  if (!plain) return std::nullopt;
  EntityPayload payload;
  if (!DecodeEntityPayload(std::string(plain->begin(), plain->end()), payload) ||
      payload.payloadCase != kPayloadSpace) {
    return std::nullopt;
  }
  return payload;
}

// The Space entity the server holds under `tag`.
std::optional<SpaceEntity> SpaceOnServer(ixo_sync_test::SyncTestServer& server,
                                         const std::string& tag, int64_t* version) {
  std::optional<EntityPayload> payload = PayloadOnServer(server, tag, version);
  if (!payload) return std::nullopt;
  return payload->space;
}

TEST_F(IxoSyncSpaceConvergenceTest, ANewerClientsFieldsSurviveAndAreNeverEchoedBack) {
  const std::string uuid = ShareWorkSpace();
  const std::string tag = ClientTagHash(SpaceEntityKey(uuid));
  // A newer client rewrites the Space with fields this one does not know,
  // on the Space and inside two of its values; nothing it knows changes.
  int64_t version = 0;
  std::optional<SpaceEntity> newer = SpaceOnServer(*server_, tag, &version);
  ASSERT_TRUE(newer);
  std::string space_extra;
  WriteBytesField(space_extra, 40, "newer-space");
  newer->unrecognised += space_extra;
  std::string value_extra;
  WriteBytesField(value_extra, 9, "newer-value");
  ASSERT_TRUE(newer->iconName && newer->name);
  newer->iconName.Mutable().unrecognised += value_extra;
  newer->name.Mutable().unrecognised += value_extra;
  EntityPayload payload;
  payload.payloadCase = kPayloadSpace;
  payload.space = *newer;
  Put(tag, *SealEntityPayload(payload, kKey));
  int64_t put_version = 0;
  ASSERT_TRUE(SpaceOnServer(*server_, tag, &put_version));

  // B takes it in and has nothing of its own to send.
  Sync(*b_);
  Sync(*b_);
  int64_t after_version = 0;
  std::optional<SpaceEntity> kept = SpaceOnServer(*server_, tag, &after_version);
  ASSERT_TRUE(kept);
  EXPECT_EQ(after_version, put_version) << "an unchanged Space was committed again";
  EXPECT_EQ(kept->unrecognised, newer->unrecognised);

  // A rename on B goes out with everything the newer client added to the
  // rest of the Space.
  b_->Bound(uuid)->name = "Office";
  Sync(*b_);
  kept = SpaceOnServer(*server_, tag, &after_version);
  ASSERT_TRUE(kept);
  EXPECT_GT(after_version, put_version);
  EXPECT_EQ(RegisterText(kept->name), "Office");
  EXPECT_NE(kept->unrecognised.find("newer-space"), std::string::npos);
  ASSERT_TRUE(kept->iconName);
  EXPECT_NE(kept->iconName->unrecognised.find("newer-value"), std::string::npos);
  Sync(*a_);
  EXPECT_EQ(a_->spaces.Find("work")->name, "Office");
}

TEST_F(IxoSyncSpaceConvergenceTest, ANewerClientsPayloadFieldsOutliveARestartAndAreNeverEchoedBack) {
  const std::string uuid = ShareWorkSpace();
  const std::string tag = ClientTagHash(SpaceEntityKey(uuid));
  // A newer client rewrites the Space's payload with a field of its own
  // beside the Space; the Space itself stays as it was.
  std::optional<EntityPayload> newer = PayloadOnServer(*server_, tag, nullptr);
  ASSERT_TRUE(newer);
  std::string payload_extra;
  WriteBytesField(payload_extra, 41, "newer-payload");
  newer->unrecognised += payload_extra;
  Put(tag, *SealEntityPayload(*newer, kKey));
  int64_t put_version = 0;
  ASSERT_TRUE(PayloadOnServer(*server_, tag, &put_version));

  // B takes it in, restarts, and still has nothing of its own to send.
  Sync(*b_);
  b_->Build();
  Sync(*b_);
  int64_t after_version = 0;
  std::optional<EntityPayload> kept = PayloadOnServer(*server_, tag, &after_version);
  ASSERT_TRUE(kept);
  EXPECT_EQ(after_version, put_version) << "an unchanged Space was committed again";
  EXPECT_EQ(kept->unrecognised, payload_extra);

  // Edits after the restart go out with the newer client's field, from B
  // and then from A, which only ever saw it in B's commit.
  b_->Bound(uuid)->name = "Office";
  Sync(*b_);
  kept = PayloadOnServer(*server_, tag, &after_version);
  ASSERT_TRUE(kept);
  EXPECT_GT(after_version, put_version);
  EXPECT_EQ(RegisterText(kept->space.name), "Office");
  EXPECT_EQ(kept->unrecognised, payload_extra);
  Sync(*a_);
  ASSERT_EQ(a_->spaces.Find("work")->name, "Office");
  const int64_t office_version = after_version;
  a_->spaces.Find("work")->name = "Studio";
  Sync(*a_);
  kept = PayloadOnServer(*server_, tag, &after_version);
  ASSERT_TRUE(kept);
  EXPECT_GT(after_version, office_version);
  EXPECT_EQ(RegisterText(kept->space.name), "Studio");
  EXPECT_EQ(kept->unrecognised, payload_extra);
}

TEST_F(IxoSyncSpaceConvergenceTest, TheDefaultSpaceIsHiddenOnlyWhileAnotherStaysVisible) {
  const std::string uuid = ShareWorkSpace();
  // A tombstone for the default Space while it is B's only visible Space.
  ASSERT_TRUE(b_->spaces.Hide(*b_->spaces.LocalIdForGlobalUuid(uuid)));
  server_->Control("POST", "/control/put",
                   "{\"tag\":\"" + ClientTagHash(SpaceEntityKey("default-space")) +
                       "\",\"deleted\":true}");
  Sync(*b_);
  EXPECT_TRUE(b_->ledger.table.rows["default-space"].pendingTombstone);
  EXPECT_EQ(b_->spaces.VisibleNames(), (std::vector<std::string>{"Home"}));
  EXPECT_EQ(b_->engine->Status().phase, kPhaseNeedsAttention);
  // Once another Space is visible the pending tombstone applies, with no
  // new arrival.
  b_->spaces.AddVisible("fresh", "Fresh");
  Sync(*b_);
  EXPECT_FALSE(b_->ledger.table.rows["default-space"].pendingTombstone);
  EXPECT_TRUE(b_->ledger.table.rows["default-space"].hidden);
  EXPECT_TRUE(b_->spaces.IsHidden("default-space"));
}

TEST_F(IxoSyncSpaceConvergenceTest, ManySpacesGoOutInExchangesOfTwentyFive) {
  for (int i = 0; i < 25; ++i) a_->spaces.AddVisible("s" + std::to_string(i), "S" + std::to_string(i));
  a_->engine->RunFullRound();
  EXPECT_EQ(a_->engine->space_counters().committed, 26);
  const std::string requests = server_->Control("GET", "/control/requests");
  size_t batches_of_25 = 0;
  for (size_t at = requests.find("\"entries\":25"); at != std::string::npos;
       at = requests.find("\"entries\":25", at + 1)) {
    ++batches_of_25;
  }
  EXPECT_EQ(batches_of_25, 1u);
  EXPECT_EQ(requests.find("\"entries\":26"), std::string::npos);
  b_->engine->RunFullRound();
  EXPECT_EQ(b_->spaces.visible.size(), 26u);
  EXPECT_EQ(b_->spaces.VisibleNames(), a_->spaces.VisibleNames());
}

TEST_F(IxoSyncSpaceConvergenceTest, AFailedCommitComesBackInTheNextRound) {
  const std::string uuid = ShareWorkSpace();
  a_->spaces.Find("work")->name = "Later";
  // The commit exchange answers garbage.
  bool armed = false;
  a_->spaces.on_call = [&](const std::string& op) {
    if (armed || op != "EnsureGlobalUuid") return;
    armed = true;
    server_->Control("POST", "/control/fail", "{\"count\":1,\"mode\":\"malformed\"}");
  };
  Sync(*a_);
  a_->spaces.on_call = nullptr;
  ASSERT_TRUE(armed);
  EXPECT_TRUE(a_->engine->round_error());
  EXPECT_EQ(a_->engine->space_counters().committed, 0);
  EXPECT_NE(a_->engine->Status().phase, kPhaseUpToDate);
  Sync(*a_);
  EXPECT_EQ(a_->engine->space_counters().committed, 1);
  Sync(*b_);
  EXPECT_EQ(b_->Bound(uuid)->name, "Later");
}

TEST_F(IxoSyncSpaceConvergenceTest, AnEntityTheServerRejectsIsForgotten) {
  const std::string uuid = ShareWorkSpace();
  Sync(*a_);  // A's own commits come back once; nothing new after that
  a_->ledger.table.rows[uuid].entityId = "e-unknown";
  a_->spaces.Find("work")->name = "Again";
  Sync(*a_);  // an id the server does not know is rejected as invalid
  EXPECT_TRUE(a_->engine->round_error());
  EXPECT_FALSE(a_->ledger.table.rows[uuid].entityId);
  EXPECT_EQ(a_->ledger.table.rows[uuid].version, 0);
  EXPECT_FALSE(a_->ledger.table.rows[uuid].server);
  EXPECT_TRUE(a_->ledger.table.rows[uuid].reconciled) << "the local baseline stays";
  EXPECT_EQ(a_->spaces.Find("work")->name, "Again");
}

TEST_F(IxoSyncSpaceConvergenceTest, ADeletionTheServerNeverSawEndsLocally) {
  a_->engine->RunFullRound();
  a_->ledger.table.rows["G-never"].pendingDelete = true;
  const std::string before = server_->Control("GET", "/control/entities");
  Sync(*a_);
  const SpaceSyncRow& row = a_->ledger.table.rows["G-never"];
  EXPECT_FALSE(row.pendingDelete);
  EXPECT_TRUE(row.deletedAtMs);
  EXPECT_EQ(a_->engine->space_counters().deletesCommitted, 0);
  EXPECT_EQ(server_->Control("GET", "/control/entities"), before);
}

TEST_F(IxoSyncSpaceConvergenceTest, ARefusedItemLeavesTheLaterExchangesOfTheRoundGoing) {
  const int kSpaces = 26;
  for (int i = 0; i < kSpaces; ++i) a_->spaces.AddVisible("s" + std::to_string(i), "S" + std::to_string(i));
  a_->engine->RunFullRound();
  ASSERT_EQ(a_->engine->space_counters().committed, kSpaces + 1);
  Sync(*a_);  // A's own commits come back once

  // Every Space is renamed; the first of them in commit order (by uuid)
  // names an id the server does not know, so its exchange holds a refusal.
  std::map<std::string, std::string> local_of;
  for (int i = 0; i < kSpaces; ++i) {
    const std::string local = "s" + std::to_string(i);
    a_->spaces.Find(local)->name = "Renamed " + std::to_string(i);
    local_of[*a_->spaces.GlobalUuidFor(local)] = local;
  }
  const std::string refused = local_of.begin()->first;
  const std::string last = local_of.rbegin()->first;
  a_->ledger.table.rows[refused].entityId = "e-unknown";
  Sync(*a_);
  EXPECT_TRUE(a_->engine->round_error());
  EXPECT_EQ(a_->engine->space_counters().committed, kSpaces - 1)
      << "every Space but the refused one, in both exchanges";

  b_->engine->RunFullRound();
  LocalSpace* last_b = b_->Bound(last);
  ASSERT_NE(last_b, nullptr);
  EXPECT_EQ(last_b->name, a_->spaces.Find(local_of[last])->name);
  EXPECT_NE(b_->Bound(refused)->name, a_->spaces.Find(local_of[refused])->name);
}

}  // namespace
}  // namespace ixo_client::sync
