// Whole engines over the real command transport against the tests' sync
// server: synced settings travelling between two devices, convergence by
// stamp, a server reset, failed writes, unreadable payloads, a round cut
// short between pages, and how each round's status phase comes out.
#include "ixo_sync_engine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include "common/ixo_test_util.h"
#include "ixo_encoding.h"
#include "ixo_key_sealing.h"
#include "ixo_sync_command_transport.h"
#include "ixo_sync_marker_file.h"
#include "ixo_sync_sidecar_file.h"
#include "ixo_sync_state_file.h"
#include "ixo_sync_test_engine_config.h"
#include "ixo_sync_test_server.h"
#include "ixo_sync_test_ui_thread.h"

namespace ixo_client::sync {
namespace {

const std::vector<uint8_t> kKey(32, 0x5a);

class FixedKeySource final : public SyncKeySource {
 public:
  explicit FixedKeySource(std::vector<uint8_t> key) : key_(std::move(key)) {}
  bool Load(std::vector<uint8_t>& key) override {
    key = key_;
    return !key_.empty();
  }
  std::vector<uint8_t> key_;
};

// The real transport; it can end the engine's round after a given number
// of posts, as a shutdown from another thread would.
class StoppingTransport final : public SyncCommandTransport {
 public:
  using SyncCommandTransport::SyncCommandTransport;
  SyncExchangeResult Send(const std::string& client_id, std::string_view body,
                          int32_t* http_status, std::string* response,
                          std::optional<int64_t>* server_date_ms) override {
    const SyncExchangeResult result =
        SyncCommandTransport::Send(client_id, body, http_status, response, server_date_ms);
    ++posts;
    if (stop_after && posts == stop_after && engine) engine->Stop();
    if (after_post) after_post(posts);
    return result;
  }
  std::function<void(int)> after_post;
  int posts = 0;
  int stop_after = 0;
  IxoSyncEngine* engine = nullptr;
};

using ixo_sync_test::TestUiThread;

int64_t WallNowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

SettingValue Text(const std::string& text) {
  SettingValue value;
  value.SetString(text);
  return value;
}

SettingValue Flag(bool on) {
  SettingValue value;
  value.SetBool(on);
  return value;
}

// One device: its own directory, stores, preferences and engine.
struct Device {
  Device(const std::string& base_url, const std::string& client_id)
      : transport(base_url, [] { return std::string("sync-test-token"); }, nullptr),
        client(&transport, [client_id] { return client_id; }) {
    prefs["browser.theme"] = Text("system");
    prefs["browser.showHome"] = Flag(false);
  }

  void Build() {
    engine.reset();
    SyncEngineConfig config =
        ixo_sync_test::OpenDeviceConfig(dir, &client, &keys, {&marker, &state, &stamps});
    for (const char* key : {"browser.theme", "browser.showHome"}) {
      SyncableSetting setting;
      setting.key = key;
      // The preferences live on the user-interface thread.
      setting.read = [this, key]() -> std::optional<SettingValue> {
        std::optional<SettingValue> value;
        if (!ui.RunOnUiAndWait([&] {
              off_ui_touches += std::this_thread::get_id() != ui.id();
              value = prefs.at(key);
            })) {
          return std::nullopt;
        }
        return value;
      };
      setting.write = [this, key](const SettingValue& value) {
        (void)ui.RunOnUiAndWait([&] {
          off_ui_touches += std::this_thread::get_id() != ui.id();
          SettingValue stored = value;
          stored.updatedAtMs = 0;
          prefs[key] = stored;
          ++writes;
        });
      };
      setting.roundEnded = [this] { ++round_ends; };
      config.settings.push_back(std::move(setting));
    }
    config.nowMs = [this] { return WallNowMs() + clock_ahead_ms; };
    config.clientVersion = client_version;
    config.requestFullRound = [this] { ++full_round_requests; };
    config.settingsWriteGuard = [this](bool on) { guard_calls.push_back(on); };
    config.newUuid = [] { return std::string("00000000-0000-4000-8000-000000000000"); };
    engine = std::make_unique<IxoSyncEngine>(std::move(config));
    transport.engine = engine.get();
  }

  std::string StateFile() { return ixo_test::ReadFileBytes(dir.Child(L"state.json")); }

  ixo_test::TempDir dir;
  TestUiThread ui;
  int off_ui_touches = 0;
  StoppingTransport transport;
  SyncCommandClient client;
  FixedKeySource keys{kKey};
  std::unique_ptr<SyncMarkerFile> marker;
  std::unique_ptr<SyncStateFile> state;
  std::unique_ptr<IxoSyncSidecarFile> stamps;
  std::map<std::string, SettingValue> prefs;
  std::unique_ptr<IxoSyncEngine> engine;
  std::string client_version = "windows/1.0.0";
  int64_t clock_ahead_ms = 0;
  int writes = 0;
  int round_ends = 0;
  int full_round_requests = 0;
  std::vector<bool> guard_calls;
};

class IxoSyncEngineExchangeTest : public ixo_sync_test::TwoDeviceServerTest<Device> {
 protected:
  void SetUp() override {
    TwoDeviceServerTest::SetUp();
    if (HasFatalFailure()) return;
    a_->Build();
    b_->Build();
  }

  // Stores an entity as another client would have committed it.
  void Put(const std::string& tag, const std::string& sealed) {
    server_->Control("POST", "/control/put",
                     "{\"tag\":\"" + tag + "\",\"sealedPayload\":\"" + Base64Encode(sealed) +
                         "\"}");
  }

  static std::string Sealed(const EntityPayload& payload) {
    return *SealEntityPayload(payload, kKey);
  }

};

TEST_F(IxoSyncEngineExchangeTest, ASettingChangedOnOneDeviceAppearsOnTheOther) {
  a_->engine->RunFullRound();
  EXPECT_EQ(a_->engine->last_round().outcome, RoundOutcome::kOk);
  EXPECT_EQ(a_->engine->Status().phase, kPhaseUpToDate);
  EXPECT_TRUE(a_->engine->HasAdopted());
  EXPECT_TRUE(a_->engine->ReadEntityId());

  a_->prefs["browser.theme"] = Text("dark");
  a_->engine->RunSettingsRound();
  EXPECT_EQ(a_->engine->last_round().outcome, RoundOutcome::kOk);

  // B has never synced: it adopts the server's copy whole.
  b_->engine->RunFullRound();
  EXPECT_EQ(b_->engine->last_round().outcome, RoundOutcome::kOk);
  EXPECT_EQ(b_->prefs["browser.theme"].string_value, "dark");
  EXPECT_EQ(b_->engine->Status().phase, kPhaseUpToDate);
  EXPECT_TRUE(b_->engine->Status().reachedUpToDate);
  EXPECT_GT(b_->engine->Status().lastUpToDateMs, 0);
  EXPECT_EQ(b_->guard_calls, (std::vector<bool>{true, false}));
  EXPECT_EQ(b_->round_ends, 2);  // each setting once
  EXPECT_TRUE(b_->engine->last_round().markerAdvanced);
  EXPECT_EQ(b_->engine->ReadEntityId(), a_->engine->ReadEntityId());

  // Applied values carry their stamps, so the next round has nothing to send.
  const std::string before = server_->Control("GET", "/control/entities");
  b_->engine->RunLocalChangeRound();
  EXPECT_EQ(server_->Control("GET", "/control/entities"), before);
  EXPECT_EQ(b_->engine->Status().phase, kPhaseUpToDate);

  // And the other way round, through a quick round on B.
  b_->prefs["browser.showHome"] = Flag(true);
  b_->engine->RunSettingsRound();
  a_->engine->RunLocalChangeRound();
  EXPECT_TRUE(a_->prefs["browser.showHome"].bool_value);
  EXPECT_EQ(a_->prefs["browser.theme"].string_value, "dark");
  EXPECT_GT(a_->writes, 0);
  EXPECT_EQ(a_->off_ui_touches + b_->off_ui_touches, 0);
}

TEST_F(IxoSyncEngineExchangeTest, ANewerClientsSettingsFieldsSurviveAndAreNeverEchoedBack) {
  a_->engine->RunFullRound();
  b_->engine->RunFullRound();
  const std::optional<SyncedSettings> agreed = a_->engine->ReadLastEntity();
  ASSERT_TRUE(agreed);
  // A newer client rewrites the settings with the same values and fields
  // this one does not know: in the payload, the map, an entry and a value.
  std::string map;
  for (const auto& [key, value] : agreed->values) {
    SyncFieldValue newer = value;
    std::string entry;
    WriteBytesField(entry, 1, key);
    if (key == "browser.theme") WriteBytesField(newer.unrecognised, 9, "newer-value");
    WriteBytesField(entry, 2, newer.Encode());
    if (key == "browser.theme") WriteBytesField(entry, 7, "newer-entry");
    WriteBytesField(map, 1, entry);
  }
  WriteBytesField(map, 12, "newer-map");
  std::string plain;
  WriteBytesField(plain, 1, map);
  WriteBytesField(plain, 20, "newer-payload");
  const std::optional<Bytes> sealed = AeadSeal(Bytes(plain.begin(), plain.end()), kKey);
  ASSERT_TRUE(sealed);
  Put(SettingsClientTagHash(), std::string(sealed->begin(), sealed->end()));

  // The settings entity as the server holds it, opened.
  auto on_server = [&](int64_t* version) {
    const std::string list = server_->Control("GET", "/control/entities");
    const size_t at = list.find("\"tag\":\"" + SettingsClientTagHash() + "\"");
    if (at == std::string::npos) return std::string();
    const std::string entry = list.substr(list.rfind('{', at), list.find('}', at) - list.rfind('{', at));
    const size_t v = entry.find("\"version\":");
    *version = v == std::string::npos ? -1 : std::stoll(entry.substr(v + 10));
    const size_t p = entry.find("\"sealedPayload\":\"") + 17;
    std::string bytes;
    if (!Base64Decode(entry.substr(p, entry.find('"', p) - p), &bytes)) return std::string();
    const std::optional<Bytes> open = AeadOpen(Bytes(bytes.begin(), bytes.end()), kKey);
    return open ? std::string(open->begin(), open->end()) : std::string();
  };
  int64_t put_version = 0;
  ASSERT_EQ(on_server(&put_version), plain);

  // B takes it in and has nothing of its own to send.
  b_->engine->RunLocalChangeRound();
  b_->engine->RunLocalChangeRound();
  int64_t version = 0;
  EXPECT_EQ(on_server(&version), plain) << "unchanged settings were committed again";
  EXPECT_EQ(version, put_version);
  EXPECT_EQ(b_->prefs["browser.theme"].string_value, "system");

  // A change on B goes out with every field the newer client added.
  b_->prefs["browser.showHome"] = Flag(true);
  b_->engine->RunSettingsRound();
  const std::string sent = on_server(&version);
  EXPECT_GT(version, put_version);
  for (const char* extra : {"newer-value", "newer-entry", "newer-map", "newer-payload"}) {
    EXPECT_NE(sent.find(extra), std::string::npos) << extra;
  }
  EntityPayload payload;
  ASSERT_TRUE(DecodeEntityPayload(sent, payload));
  EXPECT_TRUE(payload.settings.values.at("browser.showHome").bool_value);
  a_->engine->RunLocalChangeRound();
  EXPECT_TRUE(a_->prefs["browser.showHome"].bool_value);
}

TEST_F(IxoSyncEngineExchangeTest, TheSameSettingChangedOnBothConvergesByStamp) {
  a_->engine->RunFullRound();
  b_->engine->RunFullRound();
  ASSERT_TRUE(b_->engine->HasAdopted());

  a_->prefs["browser.theme"] = Text("dark");
  b_->clock_ahead_ms = 2000;  // B's edit is the later one
  b_->prefs["browser.theme"] = Text("light");
  a_->engine->RunSettingsRound();
  b_->engine->RunSettingsRound();  // pulls A's edit, keeps its own newer one, commits it
  a_->engine->RunFullRound();

  EXPECT_EQ(a_->prefs["browser.theme"].string_value, "light");
  EXPECT_EQ(b_->prefs["browser.theme"].string_value, "light");
  EXPECT_EQ(a_->engine->Status().phase, kPhaseUpToDate);
  EXPECT_EQ(b_->engine->Status().phase, kPhaseUpToDate);
  const std::optional<SyncedSettings> agreed_a = a_->engine->ReadLastEntity();
  const std::optional<SyncedSettings> agreed_b = b_->engine->ReadLastEntity();
  ASSERT_TRUE(agreed_a && agreed_b);
  EXPECT_TRUE(agreed_a->Equals(*agreed_b));
  // Both hybrid clocks have seen the winning stamp.
  EXPECT_GE(a_->engine->hlc_max(), agreed_a->values.at("browser.theme").updatedAtMs);
}

TEST_F(IxoSyncEngineExchangeTest, ACommitThatLosesARaceRepullsOnceAndCommitsTheMerge) {
  a_->engine->RunFullRound();
  b_->engine->RunFullRound();
  a_->prefs["browser.showHome"] = Flag(true);
  b_->clock_ahead_ms = 2000;
  b_->prefs["browser.theme"] = Text("light");
  // A commits between B's pull and B's commit.
  const int start = b_->transport.posts;
  b_->transport.after_post = [&](int post) {
    if (post == start + 1) a_->engine->RunSettingsRound();
  };
  b_->engine->RunSettingsRound();
  b_->transport.after_post = nullptr;
  EXPECT_EQ(b_->transport.posts - start, 4);  // pull, conflict, pull again, commit
  EXPECT_EQ(b_->engine->last_round().outcome, RoundOutcome::kOk);
  EXPECT_EQ(b_->engine->Status().phase, kPhaseUpToDate);
  EXPECT_TRUE(b_->prefs["browser.showHome"].bool_value);

  a_->engine->RunLocalChangeRound();
  EXPECT_EQ(a_->prefs["browser.theme"].string_value, "light");
  EXPECT_TRUE(a_->prefs["browser.showHome"].bool_value);
}

TEST_F(IxoSyncEngineExchangeTest, AServerResetAsksForReconfigurationAndStopsRounds) {
  a_->engine->RunFullRound();
  ASSERT_EQ(a_->engine->Status().phase, kPhaseUpToDate);
  server_->Reset();
  server_->Control("POST", "/control/tokens", kToken);

  a_->engine->RunFullRound();
  EXPECT_EQ(a_->engine->last_round().outcome, RoundOutcome::kNotMyBirthday);
  EXPECT_EQ(a_->engine->Status().phase, kPhaseNeedsAttention);
  EXPECT_TRUE(a_->engine->marker_mirror().requiresReconfiguration);

  // An engine built over the same marker runs nothing at all.
  a_->Build();
  EXPECT_EQ(a_->engine->Status().phase, kPhaseNeedsAttention);
  EXPECT_EQ(a_->engine->Status().generation, 1u);
  const int posts = a_->transport.posts;
  const int ends = a_->round_ends;
  a_->engine->RunFullRound();
  a_->engine->RunSettingsRound();
  EXPECT_EQ(a_->transport.posts, posts);
  EXPECT_EQ(a_->round_ends, ends);
  EXPECT_EQ(a_->engine->Status().generation, 1u);
}

TEST_F(IxoSyncEngineExchangeTest, AFailedStateWriteCountsAndEndsTheRoundCursorSaveFailed) {
  a_->engine->RunFullRound();
  ASSERT_EQ(a_->engine->last_round().outcome, RoundOutcome::kOk);
  // B syncs A's settings entity but its state file can no longer be replaced.
  ASSERT_TRUE(CreateDirectoryW(b_->dir.Child(L"state.json.tmp").c_str(), nullptr));
  b_->engine->RunFullRound();
  EXPECT_GT(b_->engine->round_failures(), 0);
  EXPECT_EQ(b_->engine->last_round().outcome, RoundOutcome::kCursorSaveFailed);
  EXPECT_EQ(b_->engine->Status().phase, kPhaseNeedsAttention);
  // The token was not stored past the page that failed.
  EXPECT_FALSE(b_->engine->CurrentProgressToken());

  // Once the file can be written again the next round catches up cleanly.
  ASSERT_TRUE(RemoveDirectoryW(b_->dir.Child(L"state.json.tmp").c_str()));
  b_->engine->RunFullRound();
  EXPECT_EQ(b_->engine->last_round().outcome, RoundOutcome::kOk);
  EXPECT_EQ(b_->engine->Status().phase, kPhaseUpToDate);
  EXPECT_EQ(b_->engine->ReadEntityId(), a_->engine->ReadEntityId());
}

TEST_F(IxoSyncEngineExchangeTest, AMalformedSettingsPayloadIsUnreadableAndLosesNothing) {
  b_->engine->RunFullRound();  // B's own settings are on the server
  b_->prefs["browser.theme"] = Text("dark");
  b_->engine->RunSettingsRound();
  const std::map<std::string, SettingValue> before = b_->prefs;
  const std::string stamps_before = ixo_test::ReadFileBytes(b_->dir.Child(L"stamps.json"));

  // Another client overwrites the entity with bytes that do not open.
  Put(SettingsClientTagHash(), std::string("\x01garbage-that-is-not-sealed-at-all", 34));
  b_->engine->RunFullRound();
  EXPECT_EQ(b_->engine->last_round().outcome, RoundOutcome::kUnusableSettings);
  EXPECT_EQ(b_->engine->Status().phase, kPhaseNeedsAttention);
  const std::optional<UnreadableSettingsRecord> record = b_->engine->ReadUnreadableSettings();
  ASSERT_TRUE(record);
  EXPECT_EQ(record->reason, "ciphertext could not be opened");
  EXPECT_EQ(record->keyFingerprint, KeyFingerprint(kKey));
  EXPECT_EQ(record->keyFingerprint.size(), 64u);
  EXPECT_EQ(record->clientVersion, "windows/1.0.0");
  EXPECT_FALSE(b_->engine->ReadLastEntity());
  // Local preferences and their records are untouched, and nothing was
  // committed over the entity this device cannot read.
  EXPECT_EQ(b_->prefs.at("browser.theme").string_value, "dark");
  EXPECT_EQ(ixo_test::ReadFileBytes(b_->dir.Child(L"stamps.json")), stamps_before);
  const std::string entities = server_->Control("GET", "/control/entities");
  b_->engine->RunLocalChangeRound();
  EXPECT_EQ(server_->Control("GET", "/control/entities"), entities);

  // A payload of another kind is "payload is not settings".
  EntityPayload space;
  space.payloadCase = kPayloadSpace;
  space.space.id = "S1";
  Put(SettingsClientTagHash(), Sealed(space));
  b_->engine->RunFullRound();
  ASSERT_TRUE(b_->engine->ReadUnreadableSettings());
  EXPECT_EQ(b_->engine->ReadUnreadableSettings()->reason, "payload is not settings");
  for (const auto& [key, value] : before) {
    EXPECT_TRUE(b_->prefs.at(key).Equals(value)) << key;
  }
}

TEST_F(IxoSyncEngineExchangeTest, AnUnreadableEntityIsRetriedWithANewKey) {
  a_->engine->RunFullRound();
  a_->prefs["browser.theme"] = Text("dark");
  a_->engine->RunSettingsRound();
  b_->keys.key_ = std::vector<uint8_t>(32, 0x11);  // B holds another key
  b_->engine->RunFullRound();
  ASSERT_TRUE(b_->engine->ReadUnreadableSettings());
  EXPECT_EQ(b_->prefs["browser.theme"].string_value, "system");
  b_->engine->RunFullRound();  // same key: the record stays, nothing downloads again
  EXPECT_TRUE(b_->engine->ReadUnreadableSettings());

  b_->keys.key_ = kKey;
  b_->engine->RunFullRound();
  EXPECT_FALSE(b_->engine->ReadUnreadableSettings());
  EXPECT_EQ(b_->prefs["browser.theme"].string_value, "dark");
  EXPECT_EQ(b_->engine->last_round().outcome, RoundOutcome::kOk);
}

TEST_F(IxoSyncEngineExchangeTest, ARoundStoppedBetweenPagesLeavesFilesTheNextRoundFinishes) {
  a_->engine->RunFullRound();
  a_->prefs["browser.theme"] = Text("dark");
  a_->engine->RunSettingsRound();
  // Entities of other kinds come first, one per page.
  EntityPayload other;
  other.payloadCase = kPayloadSpace;
  for (const char* id : {"S1", "S2", "S3"}) {
    other.space.id = id;
    Put(std::string("tag-") + id, Sealed(other));
  }
  // The settings entity moves behind them.
  a_->prefs["browser.showHome"] = Flag(true);
  a_->engine->RunSettingsRound();
  server_->Control("POST", "/control/page-size", "1");

  b_->transport.stop_after = 2;
  b_->engine->RunFullRound();
  EXPECT_TRUE(b_->engine->IsStopping());
  EXPECT_EQ(b_->prefs["browser.theme"].string_value, "system");
  const std::string token = ixo_test::ReadFileBytes(b_->dir.Child(L"marker.json"));
  EXPECT_NE(token.find("\"marker\""), std::string::npos);  // page 1's token is kept

  b_->transport.stop_after = 0;
  b_->Build();
  b_->engine->RunFullRound();
  EXPECT_EQ(b_->engine->last_round().outcome, RoundOutcome::kOk);
  EXPECT_EQ(b_->engine->last_round().pages, 3);  // pages 2 to 4
  EXPECT_EQ(b_->prefs["browser.theme"].string_value, "dark");
  EXPECT_TRUE(b_->prefs["browser.showHome"].bool_value);
  EXPECT_EQ(b_->engine->Status().phase, kPhaseUpToDate);
}

TEST_F(IxoSyncEngineExchangeTest, ARoundStoppedRightAfterItsCommitIsFinishedByTheNextPull) {
  a_->engine->RunFullRound();
  a_->prefs["browser.theme"] = Text("dark");
  a_->transport.stop_after = a_->transport.posts + 2;  // the pull, then the commit
  a_->engine->RunSettingsRound();
  ASSERT_TRUE(a_->engine->IsStopping());
  // The commit landed, but none of its bookkeeping was written.
  const std::string landed = server_->Control("GET", "/control/entities");

  a_->transport.stop_after = 0;
  a_->Build();
  a_->engine->RunFullRound();
  EXPECT_EQ(a_->engine->last_round().outcome, RoundOutcome::kOk);
  EXPECT_EQ(a_->engine->Status().phase, kPhaseUpToDate);
  // It recognised its own commit: nothing was committed again.
  EXPECT_EQ(server_->Control("GET", "/control/entities"), landed);
  ASSERT_TRUE(a_->engine->ReadLastEntity());
  EXPECT_EQ(a_->engine->ReadLastEntity()->values.at("browser.theme").string_value, "dark");
  b_->engine->RunFullRound();
  EXPECT_EQ(b_->prefs["browser.theme"].string_value, "dark");
}

TEST_F(IxoSyncEngineExchangeTest, RoundsEndInThePhaseTheirOutcomeCalls) {
  struct Case {
    const char* failure;  // the next command's failure, or none
    int32_t phase;
    RoundOutcome outcome;
  } cases[] = {
      {nullptr, kPhaseUpToDate, RoundOutcome::kOk},
      {R"({"count":1,"mode":"close"})", kPhaseOffline, RoundOutcome::kPullFailed},
      {R"({"count":1,"status":503})", kPhaseNeedsAttention, RoundOutcome::kPullFailed},
      {R"({"count":1,"mode":"malformed"})", kPhaseNeedsAttention, RoundOutcome::kPullFailed},
  };
  for (const Case& c : cases) {
    Device device(server_->BaseUrl(), "device-c");
    device.Build();
    if (c.failure) server_->Control("POST", "/control/fail", c.failure);
    device.engine->RunFullRound();
    EXPECT_EQ(device.engine->Status().phase, c.phase) << (c.failure ? c.failure : "clean");
    EXPECT_EQ(device.engine->last_round().outcome, c.outcome) << (c.failure ? c.failure : "");
    // A following clean round reaches upToDate whatever came before.
    device.engine->RunFullRound();
    EXPECT_EQ(device.engine->Status().phase, kPhaseUpToDate);
    EXPECT_TRUE(device.engine->Status().reachedUpToDate);
  }
}

TEST_F(IxoSyncEngineExchangeTest, APullOverThePageBudgetAsksForAFollowUpRound) {
  EntityPayload other;
  other.payloadCase = kPayloadSpace;
  other.space.id = "S";
  const std::string sealed = Sealed(other);
  for (int i = 0; i < 65; ++i) Put("tag-" + std::to_string(i), sealed);
  server_->Control("POST", "/control/page-size", "1");

  b_->engine->RunFullRound();
  EXPECT_EQ(b_->engine->last_round().outcome, RoundOutcome::kPageBudgetExhausted);
  EXPECT_EQ(b_->engine->last_round().pages, 64);
  EXPECT_EQ(b_->engine->Status().phase, kPhaseInitialSync);
  EXPECT_EQ(b_->full_round_requests, 1);
  EXPECT_FALSE(b_->engine->HasAdopted());  // no commit after an unfinished pull

  b_->engine->RunFullRound();
  EXPECT_EQ(b_->engine->last_round().outcome, RoundOutcome::kOk);
  EXPECT_EQ(b_->engine->last_round().pages, 1);  // page 65
  EXPECT_EQ(b_->engine->Status().phase, kPhaseUpToDate);
  EXPECT_EQ(b_->full_round_requests, 1);
}

TEST_F(IxoSyncEngineExchangeTest, ThreeTombstoneRoundsForgetTheSettingsEntity) {
  a_->engine->RunFullRound();
  ASSERT_TRUE(a_->engine->ReadEntityId());
  server_->Control("POST", "/control/put",
                   "{\"tag\":\"" + SettingsClientTagHash() + "\",\"deleted\":true}");
  a_->engine->RunFullRound();
  EXPECT_EQ(a_->engine->ReadUnreadableSettings()->reason, "tombstone");
  EXPECT_EQ(a_->engine->ReadTombstoneRounds(), 1);
  a_->engine->RunFullRound();
  EXPECT_EQ(a_->engine->ReadTombstoneRounds(), 2);
  // The third round forgets the deleted entity, and its settings pass
  // commits the device's settings as a new one.
  a_->engine->RunFullRound();
  EXPECT_EQ(a_->engine->ReadTombstoneRounds(), 0);
  EXPECT_FALSE(a_->engine->ReadUnreadableSettings());
  const std::string state = a_->StateFile();
  for (const char* key : {"ixo.sync.tombstoneRounds", "ixo.sync.unreadableSettings"}) {
    EXPECT_EQ(state.find(key), std::string::npos) << key;
  }
  EXPECT_TRUE(a_->engine->ReadLastEntity());
  EXPECT_TRUE(a_->engine->ReadEntityId());
  EXPECT_EQ(a_->engine->last_round().outcome, RoundOutcome::kOk);
  // B, new to the account, adopts the settings again.
  b_->engine->RunFullRound();
  EXPECT_FALSE(b_->engine->ReadUnreadableSettings());
  EXPECT_EQ(b_->engine->last_round().outcome, RoundOutcome::kOk);
  EXPECT_TRUE(b_->engine->HasAdopted());
}

TEST_F(IxoSyncEngineExchangeTest, AnAnswerWithoutADateLeavesTheClockOffsetAlone) {
  a_->engine->RunFullRound();
  ASSERT_EQ(a_->engine->last_round().outcome, RoundOutcome::kOk);
  ASSERT_EQ(a_->engine->wall_clock_offset_ms(), 0);

  // Six minutes on, the server stops sending its date: the time of the last
  // answer that had one is no measure of this device's clock.
  server_->Control("POST", "/control/date", "omit");
  a_->clock_ahead_ms = 6 * 60 * 1000;
  a_->engine->RunFullRound();
  EXPECT_EQ(a_->engine->last_round().outcome, RoundOutcome::kOk);
  EXPECT_EQ(a_->engine->wall_clock_offset_ms(), 0);
  EXPECT_EQ(a_->StateFile().find("ixo.sync.wallClockOffsetMs"), std::string::npos);
  // An edit made now is stamped with this device's own time.
  EXPECT_GE(a_->engine->NextStamp(), WallNowMs() + a_->clock_ahead_ms - 60000);

  // With the date back, the six minutes are measured and kept.
  server_->Control("POST", "/control/date", "send");
  a_->engine->RunFullRound();
  EXPECT_LT(a_->engine->wall_clock_offset_ms(), -5 * 60 * 1000);
  EXPECT_GT(a_->engine->wall_clock_offset_ms(), -7 * 60 * 1000);
  EXPECT_NE(a_->StateFile().find("ixo.sync.wallClockOffsetMs"), std::string::npos);
}

TEST_F(IxoSyncEngineExchangeTest, AnAnswerWithoutABirthdayKeepsTheStoredOne) {
  a_->engine->RunFullRound();
  ASSERT_EQ(a_->engine->last_round().outcome, RoundOutcome::kOk);
  const std::string birthday = a_->engine->marker_mirror().storeBirthday;
  ASSERT_FALSE(birthday.empty());

  // An empty 200 to the next pull.
  server_->Control("POST", "/control/fail", "{\"count\":1,\"mode\":\"empty\",\"contents\":2}");
  a_->engine->RunFullRound();
  EXPECT_EQ(a_->engine->marker_mirror().storeBirthday, birthday);
  a_->Build();  // as after a restart: the marker file holds it too
  EXPECT_EQ(a_->engine->marker_mirror().storeBirthday, birthday);

  // So a server reset after it is still noticed.
  server_->Reset();
  server_->Control("POST", "/control/tokens", kToken);
  a_->engine->RunFullRound();
  EXPECT_EQ(a_->engine->last_round().outcome, RoundOutcome::kNotMyBirthday);
  const std::string requests = server_->Control("GET", "/control/requests");
  EXPECT_NE(requests.find("\"birthday\":\"" + birthday + "\""), std::string::npos) << requests;
}

}  // namespace
}  // namespace ixo_client::sync
