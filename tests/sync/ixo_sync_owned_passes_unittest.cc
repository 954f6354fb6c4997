// The owned-kind passes through the real engine and the tests' sync server:
// two devices converging on a kind's items, parents landing before their
// children, a parent cycle, an item this device cannot read, a refused
// landing, an unreadable local model, the purge of old tombstone rows and a
// round stopped midway. The kind is an in-memory tree (ixo_sync_memory_kind);
// the Space ledger and Space model are the table-backed test stand-ins.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "common/ixo_test_util.h"
#include "ixo_encoding.h"
#include "ixo_json_reader.h"
#include "ixo_json_value.h"
#include "ixo_key_sealing.h"
#include "ixo_sync_command_transport.h"
#include "ixo_sync_engine.h"
#include "ixo_sync_marker_file.h"
#include "ixo_sync_sidecar_file.h"
#include "ixo_sync_state_file.h"
#include "ixo_sync_memory_kind.h"
#include "ixo_sync_owners.h"
#include "ixo_sync_test_engine_config.h"
#include "ixo_sync_test_server.h"
#include "ixo_sync_test_space_access.h"

namespace ixo_client::sync {
namespace {

const std::vector<uint8_t> kKey(32, 0x51);
constexpr int64_t kThirtyDays = 2592000000;

int64_t WallNowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

class Key final : public SyncKeySource {
 public:
  explicit Key(std::vector<uint8_t> key) : key_(std::move(key)) {}
  bool Load(std::vector<uint8_t>& key) override {
    key = key_;
    return true;
  }

 private:
  std::vector<uint8_t> key_;
};

// One device: its files, its Space stand-ins, its kind and its engine. The
// kind and the ledger outlive engines, as the worker's do.
struct Device {
  Device(const std::string& base_url, const std::string& client_id)
      : transport(base_url, [] { return std::string("sync-test-token"); }, nullptr),
        client(&transport, [client_id] { return client_id; }),
        kind(dir.Child(L"bookmarks-cursors.json")) {
    ledger.table.spaceSectionEnabled = true;
  }

  void Build() {
    engine.reset();
    SyncEngineConfig config =
        ixo_sync_test::OpenDeviceConfig(dir, &client, &key, {&marker, &state, &stamps});
    config.nowMs = [this] { return frozen_now ? *frozen_now : WallNowMs() + clock_ahead_ms; };
    config.spaceAccess = &spaces;
    config.spaceStore = &ledger;
    config.newUuid = [] { return std::string("00000000-0000-4000-8000-000000000000"); };
    config.kinds = {&kind};
    engine = std::make_unique<IxoSyncEngine>(std::move(config));
  }

  // A new engine over the same files, as the worker builds one, run until
  // `items` items landed (a few rounds at most) and then once more.
  void Rebuild(size_t items) {
    Build();
    for (int round = 0; round < 4 && kind.items.size() < items; ++round) engine->RunFullRound();
    engine->RunLocalChangeRound();
  }

  OwnedTable Table() {
    bool lost = false;
    return kind.TableFile().Load(ledger.table.bookmarksHadRecords, &lost);
  }
  const OwnedKindCounters& Counters() { return engine->kind_statistics().at("bookmarks"); }

  ixo_test::TempDir dir;
  SyncCommandTransport transport;
  SyncCommandClient client;
  Key key{kKey};
  ixo_sync_test::MirroredSpaceLedger ledger;
  ixo_sync_test::TableSpaceAccess spaces;
  MemoryKind kind;
  std::unique_ptr<SyncMarkerFile> marker;
  std::unique_ptr<SyncStateFile> state;
  std::unique_ptr<IxoSyncSidecarFile> stamps;
  std::unique_ptr<IxoSyncEngine> engine;
  int64_t clock_ahead_ms = 0;
  std::optional<int64_t> frozen_now;
};

struct ServerItem {
  std::string id;
  std::string tag;
  bool deleted = false;
  std::optional<MemoryItem> item;  // absent when deleted or unreadable
};

class IxoSyncOwnedPassesTest : public ixo_sync_test::TwoDeviceServerTest<Device> {
 protected:
  void SetUp() override {
    TwoDeviceServerTest::SetUp();
    if (HasFatalFailure()) return;
    a_->Build();
    b_->Build();
  }

  static std::string Tag(const std::string& id) { return ClientTagHash("ixo-bookmark:" + id); }

  // Stores an item as another client would have committed it.
  void Put(const std::string& id, const MemoryItem& item, int64_t stamp,
           const std::vector<uint8_t>& key = kKey) {
    EntityPayload payload;
    (void)DecodeEntityPayload(MemoryKind::Encode(id, item, std::nullopt, stamp), payload);
    server_->Control("POST", "/control/put",
                     "{\"tag\":\"" + Tag(id) + "\",\"sealedPayload\":\"" +
                         Base64Encode(*SealEntityPayload(payload, key)) + "\"}");
  }

  // What the server holds for an item, opened with the account's key.
  std::optional<ServerItem> OnServer(const std::string& id) {
    const std::optional<base::Value> list =
        ParseJson(server_->Control("GET", "/control/entities"), 0, kJsonDepthLimit);
    const base::ListValue* entries = list ? list->GetIfList() : nullptr;
    if (!entries) return std::nullopt;
    for (const base::Value& entry : *entries) {
      const base::DictValue* e = entry.GetIfDict();
      const std::string* tag = e ? e->FindString("tag") : nullptr;
      if (!tag || *tag != Tag(id)) continue;
      const std::string* server_id = e->FindString("id");
      ServerItem found{server_id ? *server_id : "", *tag, e->FindBool("deleted").value_or(false),
                       std::nullopt};
      const std::string* sealed = e->FindString("sealedPayload");
      std::string bytes;
      if (sealed && Base64Decode(*sealed, &bytes)) {
        const std::optional<Bytes> plain = AeadOpen(Bytes(bytes.begin(), bytes.end()), kKey);
        if (plain) found.item = MemoryKind::Decode(std::string(plain->begin(), plain->end()));
      }
      return found;
    }
    return std::nullopt;
  }

  // The server holds one live entity under each of `tags`.
  void ExpectEachLiveOnce(const std::set<std::string>& tags) {
    const std::optional<base::Value> list =
        ParseJson(server_->Control("GET", "/control/entities"), 0, kJsonDepthLimit);
    ASSERT_TRUE(list && list->GetIfList());
    std::set<std::string> seen;
    for (const base::Value& entry : *list->GetIfList()) {
      const base::DictValue* e = entry.GetIfDict();
      const std::string* tag = e ? e->FindString("tag") : nullptr;
      if (!tag || !tags.count(*tag)) continue;
      EXPECT_TRUE(seen.insert(*tag).second);
      EXPECT_FALSE(e->FindBool("deleted").value_or(false));
    }
    EXPECT_EQ(seen, tags);
  }

  // How many commit entries the server received for an item.
  int CommitsOf(const std::string& id) {
    const std::optional<base::Value> list =
        ParseJson(server_->Control("GET", "/control/requests"), 0, kJsonDepthLimit);
    const base::ListValue* requests = list ? list->GetIfList() : nullptr;
    int count = 0;
    if (!requests) return -1;
    for (const base::Value& request : *requests) {
      const base::DictValue* r = request.GetIfDict();
      const base::ListValue* tags = r ? GetIfList(r->Find("tags")) : nullptr;
      if (!tags) continue;
      for (const base::Value& tag : *tags) {
        if (tag.GetIfString() && *tag.GetIfString() == Tag(id)) ++count;
      }
    }
    return count;
  }

};

TEST_F(IxoSyncOwnedPassesTest, TwoDevicesConvergeOnCreatedEditedAndDeletedItems) {
  a_->kind.items = {{"folder", {"", "Work"}}, {"doc", {"folder", "Plans"}}};
  a_->engine->RunFullRound();
  EXPECT_EQ(a_->engine->last_round().outcome, RoundOutcome::kOk);
  EXPECT_EQ(a_->Counters().upsertsCommitted, 2);
  ASSERT_TRUE(OnServer("doc"));
  EXPECT_EQ(OnServer("doc")->item, (MemoryItem{"folder", "Plans"}));

  b_->engine->RunFullRound();
  EXPECT_EQ(b_->kind.items, a_->kind.items);
  EXPECT_EQ(b_->Counters().landed, 2);
  const OwnedTable table = b_->Table();
  ASSERT_EQ(table.rows.size(), 2u);
  EXPECT_FALSE(table.rows.at("doc").entityId.empty());
  EXPECT_EQ(table.rows.at("doc").reconciled, table.rows.at("doc").server);

  // An edit on B and a new item on B reach A.
  b_->kind.items["doc"].title = "Plans 2";
  b_->kind.items["note"] = {"", "Note"};
  b_->engine->RunLocalChangeRound();
  EXPECT_EQ(b_->Counters().upsertsCommitted, 2);
  a_->engine->RunLocalChangeRound();
  EXPECT_EQ(a_->kind.items, b_->kind.items);

  // A deletion on A: the child first; the folder follows in the next pass.
  a_->kind.items.erase("doc");
  a_->kind.items.erase("folder");
  a_->engine->RunLocalChangeRound();
  EXPECT_EQ(a_->Counters().deletions, 1);
  EXPECT_TRUE(OnServer("doc")->deleted);
  EXPECT_FALSE(OnServer("folder")->deleted);
  a_->engine->RunLocalChangeRound();
  EXPECT_TRUE(OnServer("folder")->deleted);
  b_->engine->RunLocalChangeRound();
  EXPECT_EQ(b_->kind.items, (std::map<std::string, MemoryItem>{{"note", {"", "Note"}}}));
  EXPECT_TRUE(b_->Table().rows.at("doc").deletedAtMs.has_value());

  // Nothing left to do on either side: the rounds end up to date.
  a_->engine->RunLocalChangeRound();
  b_->engine->RunLocalChangeRound();
  EXPECT_EQ(a_->engine->Status().phase, kPhaseUpToDate);
  EXPECT_EQ(b_->engine->Status().phase, kPhaseUpToDate);
}

// Every row of a table names its owner, most the same few: the engine's
// own table keeps one block for each, whichever pass filled the owner in.
TEST_F(IxoSyncOwnedPassesTest, RowsOfOneSpaceShareOneOwnerBlockWhicheverPassNamedIt) {
  a_->kind.items = {{"folder", {"", "Work"}}, {"doc", {"folder", "Plans"}}, {"note", {"", "N"}}};
  std::optional<OwnedTable> saved;
  auto expect_one_block = [&saved](Device& device) {
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->rows.size(), device.kind.items.size());
    const SharedBytes& first = saved->rows.begin()->second.ownerUuid;
    for (const auto& [key, row] : saved->rows) {
      EXPECT_EQ(row.ownerUuid, kMemoryKindSpace) << key;
      EXPECT_TRUE(row.ownerUuid.SharesWith(first)) << key;
    }
  };
  const struct {
    const char* name;
    Device* device;
    std::function<void()> change;
  } steps[] = {
      // A's commits name the owners of the rows they make.
      {"committed here", a_.get(), [] {}},
      // B lands them, and the pass after the landing names the owners.
      {"landed here", b_.get(), [] {}},
      // An edit's commit keeps the owner its row shares.
      {"edited here", b_.get(), [this] { b_->kind.items["doc"].title = "Plans 2"; }},
      {"created here", b_.get(), [this] { b_->kind.items["new"] = {"", "New"}; }},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    saved.reset();
    step.device->kind.on_save = [&saved](const OwnedTable& table) { saved = table; };
    step.change();
    step.device->engine->RunFullRound();
    expect_one_block(*step.device);
    step.device->kind.on_save = nullptr;
  }
  EXPECT_EQ(b_->Counters().upsertsCommitted, 1);
}

TEST_F(IxoSyncOwnedPassesTest, ConcurrentEditsOfOneFieldKeepTheNewerOnBothDevices) {
  a_->kind.items = {{"doc", {"", "First"}}};
  a_->engine->RunFullRound();
  b_->engine->RunFullRound();
  ASSERT_EQ(b_->kind.items.at("doc").title, "First");

  a_->kind.items["doc"].title = "From A";
  a_->engine->RunLocalChangeRound();
  // B's edit is later in time; its commit conflicts, pulls and merges.
  b_->clock_ahead_ms = 60000;
  b_->kind.items["doc"].title = "From B";
  b_->engine->RunLocalChangeRound();
  a_->engine->RunLocalChangeRound();
  EXPECT_EQ(b_->kind.items.at("doc").title, "From B");
  EXPECT_EQ(a_->kind.items.at("doc").title, "From B");
  EXPECT_EQ(OnServer("doc")->item->title, "From B");
}

TEST_F(IxoSyncOwnedPassesTest, ChildrenArrivingBeforeTheirParentLandAfterIt) {
  const int64_t stamp = WallNowMs();
  Put("leaf", {"mid", "Leaf"}, stamp);
  Put("mid", {"root", "Mid"}, stamp);
  Put("root", {"", "Root"}, stamp);
  b_->engine->RunFullRound();
  EXPECT_EQ(b_->kind.landed_order, (std::vector<std::string>{"root", "mid", "leaf"}));
  EXPECT_EQ(b_->kind.items.at("leaf").parent, "mid");

  // A child whose parent is on no later page waits in the table, then lands
  // once its parent arrives.
  Put("orphan", {"later", "Orphan"}, stamp);
  b_->engine->RunLocalChangeRound();
  EXPECT_FALSE(b_->kind.items.count("orphan"));
  ASSERT_TRUE(b_->Table().rows.count("orphan"));
  EXPECT_TRUE(b_->Table().rows.at("orphan").pendingApply.has_value());
  EXPECT_NE(b_->engine->Status().phase, kPhaseUpToDate);
  Put("later", {"", "Later"}, stamp);
  b_->engine->RunLocalChangeRound();
  EXPECT_EQ(b_->kind.items.at("orphan").parent, "later");
  EXPECT_FALSE(b_->Table().rows.at("orphan").pendingApply.has_value());
}

TEST_F(IxoSyncOwnedPassesTest, AParentCycleFromTheServerIsCutAndTheRepairIsCommitted) {
  const int64_t stamp = WallNowMs() - 1000;
  Put("a", {"b", "A"}, stamp);
  Put("b", {"a", "B"}, stamp);
  b_->engine->RunFullRound();
  ASSERT_EQ(b_->kind.items.size(), 2u);
  // The larger id goes to the top level; the other stays under it.
  EXPECT_EQ(b_->kind.items.at("b").parent, "");
  EXPECT_EQ(b_->kind.items.at("a").parent, "b");
  EXPECT_EQ(b_->Counters().restamped, 1);
  // The cut is committed, so every device ends with the same tree.
  EXPECT_EQ(OnServer("b")->item->parent, "");
  a_->engine->RunFullRound();
  EXPECT_EQ(a_->kind.items, b_->kind.items);
}

TEST_F(IxoSyncOwnedPassesTest, AnItemThisDeviceCannotReadIsRecordedAndNeverOverwritten) {
  Put("secret", {"", "Other key"}, WallNowMs(), std::vector<uint8_t>(32, 0x07));
  // A local item with the same id: committing it would overwrite the
  // server's item that this device cannot read.
  a_->kind.items = {{"secret", {"", "Mine"}}, {"plain", {"", "Plain"}}};
  a_->engine->RunFullRound();
  EXPECT_EQ(a_->Counters().unreadable, 1);
  EXPECT_EQ(a_->ledger.table.unreadableTagHashes.count(Tag("secret")), 1u);
  EXPECT_FALSE(OnServer("secret")->item.has_value());
  EXPECT_EQ(CommitsOf("secret"), 0);
  EXPECT_EQ(CommitsOf("plain"), 1);
  EXPECT_EQ(OnServer("plain")->item->title, "Plain");
  EXPECT_EQ(a_->kind.items.at("secret").title, "Mine");
  EXPECT_EQ(a_->engine->Status().phase, kPhaseNeedsAttention);

  // Once the server's item is readable it lands (merged with the local
  // one), the tag is cleared and both sides agree.
  Put("secret", {"", "Readable now"}, WallNowMs());
  a_->engine->RunLocalChangeRound();
  EXPECT_EQ(a_->ledger.table.unreadableTagHashes.count(Tag("secret")), 0u);
  a_->engine->RunLocalChangeRound();
  ASSERT_TRUE(OnServer("secret")->item.has_value());
  EXPECT_EQ(OnServer("secret")->item->title, a_->kind.items.at("secret").title);
  EXPECT_EQ(a_->engine->Status().phase, kPhaseUpToDate);
}

TEST_F(IxoSyncOwnedPassesTest, AMismatchedTagIsUnreadableNotApplied) {
  // The payload names "victim" but sits under the tag of "decoy".
  EntityPayload payload;
  (void)DecodeEntityPayload(MemoryKind::Encode("victim", {"", "Hijack"}, std::nullopt, 5), payload);
  server_->Control("POST", "/control/put",
                   "{\"tag\":\"" + Tag("decoy") + "\",\"sealedPayload\":\"" +
                       Base64Encode(*SealEntityPayload(payload, kKey)) + "\"}");
  b_->kind.items = {{"victim", {"", "Safe"}}};
  b_->engine->RunFullRound();
  EXPECT_EQ(b_->kind.items.at("victim").title, "Safe");
  EXPECT_EQ(b_->Counters().unreadable, 1);
  EXPECT_EQ(b_->ledger.table.unreadableTagHashes.count(Tag("decoy")), 1u);
}

TEST_F(IxoSyncOwnedPassesTest, ARefusedLandingChangesNothingAndWaitsForTheNextRound) {
  const int64_t stamp = WallNowMs();
  Put("root", {"", "Root"}, stamp);
  Put("kid", {"root", "Kid"}, stamp);
  b_->kind.land_fails = true;
  b_->engine->RunFullRound();
  EXPECT_TRUE(b_->kind.items.empty());
  OwnedTable table = b_->Table();
  ASSERT_EQ(table.rows.size(), 2u);
  EXPECT_TRUE(table.rows.at("root").pendingApply.has_value());
  EXPECT_TRUE(table.rows.at("kid").pendingApply.has_value());
  EXPECT_FALSE(table.rows.at("root").reconciled.has_value());
  EXPECT_EQ(b_->Counters().landed, 0);
  EXPECT_EQ(b_->engine->Status().phase, kPhaseNeedsAttention);
  // Nothing local was committed in its place.
  EXPECT_EQ(OnServer("root")->item->title, "Root");

  b_->kind.land_fails = false;
  b_->Build();
  b_->engine->RunLocalChangeRound();
  EXPECT_EQ(b_->kind.items.at("kid").parent, "root");
  table = b_->Table();
  EXPECT_FALSE(table.rows.at("kid").pendingApply.has_value());
  EXPECT_TRUE(table.rows.at("kid").reconciled.has_value());
}

TEST_F(IxoSyncOwnedPassesTest, ALocalModelThatCannotBeReadIsNeverTakenForDeletions) {
  a_->kind.items = {{"one", {"", "One"}}, {"two", {"", "Two"}}};
  a_->engine->RunFullRound();
  a_->engine->RunLocalChangeRound();  // takes back its own commits
  const OwnedTable before = a_->Table();
  ASSERT_EQ(before.rows.size(), 2u);

  // The model reads as empty while it cannot be read.
  const auto saved = a_->kind.items;
  a_->kind.items.clear();
  a_->kind.reads_fail = true;
  a_->engine->RunLocalChangeRound();
  EXPECT_EQ(a_->Counters().failed, 1);
  EXPECT_EQ(a_->Table().rows, before.rows);
  EXPECT_FALSE(OnServer("one")->deleted);
  EXPECT_EQ(a_->engine->Status().phase, kPhaseNeedsAttention);

  // The same with the refresh failing: the kind is held, server changes
  // wait in the table instead of landing.
  a_->kind.reads_fail = false;
  a_->kind.refresh_fails = true;
  a_->kind.land_calls = 0;
  Put("three", {"", "Three"}, WallNowMs() + 60000);
  a_->engine->RunLocalChangeRound();
  EXPECT_FALSE(OnServer("two")->deleted);
  EXPECT_EQ(a_->kind.land_calls, 0);
  EXPECT_TRUE(a_->Table().rows.at("three").pendingApply.has_value());

  a_->kind.refresh_fails = false;
  a_->kind.items = saved;
  a_->engine->RunLocalChangeRound();
  EXPECT_EQ(a_->kind.items.at("three").title, "Three");
  EXPECT_FALSE(OnServer("one")->deleted);
  EXPECT_FALSE(OnServer("two")->deleted);
}

TEST_F(IxoSyncOwnedPassesTest, TheMaintenanceRoundPurgesTombstoneRowsOlderThanThirtyDays) {
  a_->kind.items = {{"old", {"", "Old"}}, {"edge", {"", "Edge"}}, {"live", {"", "Live"}}};
  a_->engine->RunFullRound();
  a_->kind.items.erase("old");
  a_->kind.items.erase("edge");
  a_->engine->RunLocalChangeRound();
  OwnedTable table = a_->Table();
  ASSERT_TRUE(table.rows.at("old").deletedAtMs);
  // Back-date the deletions: one exactly thirty days ago, one a ms older.
  const int64_t now = WallNowMs() + 3600000;
  table.rows.at("edge").deletedAtMs = now - kThirtyDays;
  table.rows.at("old").deletedAtMs = now - kThirtyDays - 1;
  ASSERT_TRUE(a_->kind.TableFile().Save(table));
  a_->frozen_now = now;
  a_->Build();
  a_->engine->RunMaintenanceRound();
  table = a_->Table();
  EXPECT_FALSE(table.rows.count("old"));
  EXPECT_TRUE(table.rows.count("edge"));
  EXPECT_TRUE(table.rows.count("live"));
  EXPECT_FALSE(table.rows.at("live").deletedAtMs.has_value());
}

TEST_F(IxoSyncOwnedPassesTest, ARoundStoppedDuringItsLandingIsFinishedByTheNextEngine) {
  const int64_t stamp = WallNowMs();
  Put("root", {"", "Root"}, stamp);
  Put("kid", {"root", "Kid"}, stamp);
  b_->kind.on_land = [this] { b_->engine->Stop(); };
  b_->engine->RunFullRound();
  // The landing ran, but the table was not written: nothing claims it landed.
  EXPECT_FALSE(b_->Table().rows.count("kid") &&
               b_->Table().rows.at("kid").reconciled.has_value());

  // The worker builds a new engine over the same files.
  b_->kind.on_land = nullptr;
  b_->kind.items.clear();
  b_->Build();
  b_->engine->RunFullRound();
  EXPECT_EQ(b_->kind.items.at("kid").parent, "root");
  const OwnedTable table = b_->Table();
  EXPECT_TRUE(table.rows.at("kid").reconciled.has_value());
  EXPECT_FALSE(table.rows.at("kid").entityId.empty());
}

TEST_F(IxoSyncOwnedPassesTest, ARoundStoppedRightAfterItsCommitIsRecordedByTheNextRound) {
  a_->kind.items = {{"doc", {"", "Doc"}}};
  a_->engine->RunFullRound();
  a_->kind.items["doc"].title = "Doc 2";
  a_->kind.items["new"] = {"", "New"};
  // Stopped while the commit goes out: the answer is never recorded.
  a_->kind.on_can_commit = [this] { a_->engine->Stop(); };
  a_->engine->RunLocalChangeRound();
  EXPECT_EQ(OnServer("new")->item->title, "New");
  EXPECT_FALSE(a_->Table().rows.count("new"));

  a_->kind.on_can_commit = nullptr;
  a_->Build();
  a_->engine->RunLocalChangeRound();
  a_->engine->RunLocalChangeRound();
  const OwnedTable table = a_->Table();
  ASSERT_TRUE(table.rows.count("new"));
  // The item kept its one server entity.
  EXPECT_EQ(table.rows.at("new").entityId, OnServer("new")->id);
  EXPECT_EQ(OnServer("doc")->item->title, "Doc 2");
  EXPECT_EQ(a_->kind.items.at("new").title, "New");
  EXPECT_EQ(a_->engine->Status().phase, kPhaseUpToDate);
}

TEST_F(IxoSyncOwnedPassesTest, OnePassCommitsAtMost250ItemsAndDefersTheRest) {
  for (int i = 0; i < 300; ++i) {
    a_->kind.items["item" + std::to_string(1000 + i)] = {"", "Item " + std::to_string(i)};
  }
  a_->engine->RunFullRound();
  EXPECT_EQ(a_->Counters().upsertsCommitted, 250);
  EXPECT_EQ(a_->Counters().deferred, 50);
  EXPECT_NE(a_->engine->Status().phase, kPhaseUpToDate);
  // In batches of 25.
  EXPECT_TRUE(OnServer("item1249").has_value());
  EXPECT_FALSE(OnServer("item1250").has_value());
  a_->engine->RunLocalChangeRound();
  EXPECT_EQ(a_->Counters().upsertsCommitted, 50);
  EXPECT_EQ(a_->Counters().deferred, 0);
  EXPECT_TRUE(OnServer("item1299").has_value());
}

TEST_F(IxoSyncOwnedPassesTest, ALostTableIsRefilledByARedownloadNeverTakenForDeletions) {
  a_->kind.items = {{"one", {"", "One"}}, {"two", {"one", "Two"}}};
  a_->engine->RunFullRound();
  a_->engine->RunLocalChangeRound();
  ASSERT_TRUE(a_->ledger.table.bookmarksHadRecords);
  ASSERT_TRUE(a_->marker->ReadSyncMarkerRecord().marker.has_value());
  ASSERT_TRUE(a_->kind.TableFile().Delete());
  a_->kind.items.erase("two");  // a local deletion made while the table was gone

  // The local pass finds the table lost: it arms a download from the
  // start and leaves the kind alone.
  a_->engine->RunLocalChangeRound();
  EXPECT_TRUE(a_->ledger.table.bookmarksReplayedForEmptyTable);
  EXPECT_TRUE(a_->ledger.table.drainInProgress);
  EXPECT_FALSE(a_->marker->ReadSyncMarkerRecord().marker.has_value());
  EXPECT_FALSE(OnServer("one")->deleted);
  EXPECT_EQ(a_->Counters().upsertsCommitted, 0);

  // The next round downloads everything again and the table is whole;
  // without it the deletion cannot be told from a never-seen item, so the
  // item comes back rather than anything being lost.
  a_->engine->RunLocalChangeRound();
  const OwnedTable table = a_->Table();
  ASSERT_TRUE(table.rows.count("one"));
  EXPECT_FALSE(table.rows.at("one").entityId.empty());
  EXPECT_EQ(a_->kind.items.at("two").parent, "one");
  // The round after that sees the refilled table and ends the replay.
  a_->engine->RunLocalChangeRound();
  EXPECT_FALSE(a_->ledger.table.bookmarksReplayedForEmptyTable);
  EXPECT_FALSE(OnServer("one")->deleted);
  EXPECT_FALSE(OnServer("two")->deleted);
}

TEST_F(IxoSyncOwnedPassesTest, ItemsOfAPurgedSpaceAreReHomedOrDroppedByMaintenance) {
  a_->kind.items = {{"kept", {"", "Kept"}}, {"gone", {"", "Gone"}}, {"waiting", {"", "W"}}};
  a_->engine->RunFullRound();
  a_->engine->RunLocalChangeRound();
  OwnedTable table = a_->Table();
  ASSERT_EQ(table.rows.at("kept").ownerUuid, kMemoryKindSpace);
  // "gone" no longer exists locally; "waiting" has a payload still to land.
  a_->kind.items.erase("gone");
  table.rows.at("waiting").pendingApply = table.rows.at("waiting").reconciled;
  ASSERT_TRUE(a_->kind.TableFile().Save(table));
  a_->ledger.table.rows[kMemoryKindSpace].purgedAtMs = WallNowMs() - 1000;
  a_->ledger.table.rows[kMemoryKindSpace].hidden = true;
  a_->Build();
  a_->engine->RunMaintenanceRound();
  table = a_->Table();
  EXPECT_EQ(table.rows.at("kept").ownerUuid, kSyncDefaultSpaceId);
  EXPECT_FALSE(table.rows.count("gone"));
  ASSERT_TRUE(table.rows.count("waiting"));
  EXPECT_EQ(table.rows.at("waiting").ownerUuid, kMemoryKindSpace);
}

TEST_F(IxoSyncOwnedPassesTest, ANewerServerVersionBringsBackAnItemDeletedHere) {
  a_->kind.items = {{"doc", {"", "Doc"}}};
  a_->engine->RunFullRound();
  a_->kind.items.clear();
  a_->engine->RunLocalChangeRound();
  a_->engine->RunLocalChangeRound();
  ASSERT_TRUE(OnServer("doc")->deleted);
  ASSERT_TRUE(a_->Table().rows.at("doc").deletedAtMs.has_value());
  // Another device creates it again: a newer version than the deletion.
  Put("doc", {"", "Doc again"}, WallNowMs() + 1000);
  a_->engine->RunLocalChangeRound();
  EXPECT_EQ(a_->kind.items.at("doc").title, "Doc again");
  EXPECT_FALSE(a_->Table().rows.at("doc").deletedAtMs.has_value());
  EXPECT_EQ(a_->Counters().revived, 1);
}

TEST_F(IxoSyncOwnedPassesTest, ATransportFailureMidPassKeepsTheAnswersOfEarlierBatches) {
  for (int i = 0; i < 40; ++i) a_->kind.items["item" + std::to_string(100 + i)] = {"", "Item"};
  int batches = 0;
  a_->kind.on_can_commit = [&] {
    // The second batch's connection is dropped.
    if (++batches == 2) server_->Control("POST", "/control/fail", "{\"count\":1,\"mode\":\"close\"}");
  };
  a_->engine->RunFullRound();
  EXPECT_EQ(a_->Counters().upsertsCommitted, 25);
  EXPECT_EQ(a_->engine->Status().phase, kPhaseOffline);
  OwnedTable table = a_->Table();
  EXPECT_FALSE(table.rows.at("item124").entityId.empty());
  EXPECT_FALSE(table.rows.count("item125"));
  a_->kind.on_can_commit = nullptr;
  a_->engine->RunLocalChangeRound();
  table = a_->Table();
  EXPECT_FALSE(table.rows.at("item139").entityId.empty());
  EXPECT_EQ(OnServer("item139")->item->title, "Item");
}

TEST_F(IxoSyncOwnedPassesTest, AnUpsertRefusedAsInvalidIsOfferedAgainAsACreation) {
  a_->kind.items = {{"doc", {"", "Doc"}}};
  a_->engine->RunFullRound();
  a_->engine->RunLocalChangeRound();
  const std::string server_id = OnServer("doc")->id;
  // The table names a server entity the server does not know.
  OwnedTable table = a_->Table();
  table.rows.at("doc").entityId = "e-unknown";
  ASSERT_TRUE(a_->kind.TableFile().Save(table));
  a_->kind.items["doc"].title = "Doc 2";
  a_->engine->RunLocalChangeRound();
  table = a_->Table();
  EXPECT_TRUE(table.rows.at("doc").entityId.empty());
  EXPECT_EQ(table.rows.at("doc").version, 0);
  EXPECT_FALSE(table.rows.at("doc").server.has_value());
  EXPECT_EQ(a_->engine->Status().phase, kPhaseNeedsAttention);

  // Offered again without a server id, it finds its entity by tag.
  a_->engine->RunLocalChangeRound();
  a_->engine->RunLocalChangeRound();
  table = a_->Table();
  EXPECT_EQ(table.rows.at("doc").entityId, server_id);
  EXPECT_EQ(OnServer("doc")->item->title, "Doc 2");
  EXPECT_EQ(a_->engine->Status().phase, kPhaseUpToDate);
}

TEST_F(IxoSyncOwnedPassesTest, OnlyAKindThatAlwaysPlansIsPlannedWhenNothingArrived) {
  a_->kind.items = {{"doc", {"", "Doc"}}};
  a_->engine->RunFullRound();
  a_->engine->RunLocalChangeRound();  // takes back its own commit
  for (const bool always : {false, true}) {
    a_->kind.always_plan = always;
    a_->kind.plan_calls = 0;
    a_->kind.land_calls = 0;
    a_->engine->RunLocalChangeRound();
    EXPECT_EQ(a_->kind.plan_calls, always ? 1 : 0) << always;
    EXPECT_EQ(a_->kind.land_calls, always ? 1 : 0) << always;
    EXPECT_EQ(a_->kind.items.at("doc").title, "Doc");
  }
}

TEST_F(IxoSyncOwnedPassesTest, ATableAnotherWriterReplacedBetweenRoundsIsReadAgain) {
  a_->kind.items = {{"doc", {"", "Doc"}}};
  a_->engine->RunFullRound();
  a_->engine->RunLocalChangeRound();
  ASSERT_FALSE(a_->Table().rows.at("doc").entityId.empty());
  // Another object over the same file: the engine's kept table is stale.
  OwnedTableFile other(a_->kind.TableFile().path());
  bool lost = false;
  OwnedTable table = other.Load(true, &lost);
  table.rows.at("doc").entityId = "e-unknown";
  ASSERT_TRUE(other.Save(table));
  a_->kind.items["doc"].title = "Doc 2";
  a_->engine->RunLocalChangeRound();
  // The commit named the replaced entity, was refused, and goes again as a
  // creation: only a table read again from the file does that.
  table = a_->Table();
  EXPECT_TRUE(table.rows.at("doc").entityId.empty());
  EXPECT_EQ(table.rows.at("doc").version, 0);
}

// The file after each round reads back as the engine keeps the table:
// every row a pass changed reached the one file, and no journal is written
// beside it.
TEST_F(IxoSyncOwnedPassesTest, TheTableFileReadsBackAsTheEngineKeepsIt) {
  for (int i = 0; i < 40; ++i) {
    a_->kind.items["item-" + std::to_string(i)] = {"", "Item " + std::to_string(i)};
  }
  a_->kind.items["folder"] = {"", "Folder"};
  a_->kind.items["child"] = {"folder", "Child"};
  a_->engine->RunFullRound();
  b_->engine->RunFullRound();
  ASSERT_EQ(b_->kind.items, a_->kind.items);

  struct Step {
    const char* name;
    Device* device;
    std::function<void()> change;
  };
  const Step steps[] = {
      {"edited here", a_.get(), [&] { a_->kind.items["item-3"].title = "Item 3 again"; }},
      {"edit arrives", b_.get(), [] {}},
      {"moved here", b_.get(), [&] { b_->kind.items["item-4"].parent = "folder"; }},
      {"move arrives", a_.get(), [] {}},
      {"deleted here", b_.get(), [&] { b_->kind.items.erase("child"); }},
      {"deletion arrives", a_.get(), [] {}},
      {"created here", a_.get(), [&] { a_->kind.items["item-new"] = {"", "New"}; }},
      {"creation arrives", b_.get(), [] {}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.change();
    step.device->engine->RunLocalChangeRound();
    const std::wstring path = step.device->kind.TableFile().path();
    EXPECT_FALSE(ixo_test::FileExists(path + L".journal"));
    bool lost = false;
    const OwnedTable file = OwnedTableFile(path).Load(/*had_records=*/true, &lost);
    EXPECT_EQ(file.rows, step.device->engine->CachedOwnedTableForTesting("bookmarks").rows);
    EXPECT_FALSE(file.rows.empty());
  }
  EXPECT_EQ(a_->kind.items, b_->kind.items);
}

// Commit entries a device sent for any of `tags`.
int CommitsByDeviceOf(ixo_sync_test::SyncTestServer& server, const std::string& client_id,
                      const std::set<std::string>& tags) {
  const std::optional<base::Value> list =
      ParseJson(server.Control("GET", "/control/requests"), 0, kJsonDepthLimit);
  const base::ListValue* requests = list ? list->GetIfList() : nullptr;
  if (!requests) return -1;
  int count = 0;
  for (const base::Value& request : *requests) {
    const base::DictValue* r = request.GetIfDict();
    const std::string* id = r ? r->FindString("clientId") : nullptr;
    const base::ListValue* sent = r ? GetIfList(r->Find("tags")) : nullptr;
    if (!id || *id != client_id || !sent) continue;
    for (const base::Value& tag : *sent) {
      if (tag.GetIfString() && tags.count(*tag.GetIfString())) ++count;
    }
  }
  return count;
}

TEST_F(IxoSyncOwnedPassesTest, ALargePullCutShortIsFinishedByTheNextRound) {
  // Enough items that the table is written only now and then during the
  // pull; the cut comes after that began.
  constexpr int kItems = 2300;
  const int64_t stamp = WallNowMs();
  std::set<std::string> tags;
  for (int i = 0; i < kItems; ++i) {
    const std::string id = "item" + std::to_string(10000 + i);
    Put(id, {"", "Item"}, stamp);
    tags.insert(Tag(id));
  }
  server_->Control("POST", "/control/page-size", "100");
  struct Case {
    const char* name;
    bool stop;  // else the connection drops
  };
  const Case cases[] = {{"stopped", true}, {"connection dropped", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Device device(server_->BaseUrl(), std::string("device-") + (c.stop ? "s" : "d"));
    device.Build();
    int lands = 0;
    device.kind.on_land = [&] {
      if (++lands != 22) return;
      if (c.stop) {
        device.engine->Stop();
      } else {
        server_->Control("POST", "/control/fail", "{\"count\":1,\"mode\":\"close\"}");
      }
    };
    device.engine->RunFullRound();
    ASSERT_GE(lands, 22);
    EXPECT_LT(device.kind.items.size(), static_cast<size_t>(kItems));
    if (!c.stop) {
      // Cut by the server: everything landed is in the table file.
      const OwnedTable table = device.Table();
      for (const auto& [id, item] : device.kind.items) {
        ASSERT_TRUE(table.rows.count(id)) << id;
        EXPECT_TRUE(table.rows.at(id).reconciled.has_value()) << id;
      }
    }
    device.kind.on_land = nullptr;
    device.Rebuild(kItems);
    EXPECT_EQ(device.kind.items.size(), static_cast<size_t>(kItems));
    const OwnedTable table = device.Table();
    EXPECT_EQ(table.rows.size(), static_cast<size_t>(kItems));
    for (const auto& [id, row] : table.rows) {
      ASSERT_FALSE(row.entityId.empty()) << id;
      ASSERT_TRUE(row.reconciled.has_value()) << id;
    }
    if (!c.stop) {
      // Nothing pulled was taken for a local creation. (A stopped worker
      // writes nothing more, so what its last pages landed goes up again
      // and the server answers it as the entity it already holds.)
      EXPECT_EQ(CommitsByDeviceOf(*server_, "device-d", tags), 0);
    }
    // Either way the server holds each item once, as it was put.
    ExpectEachLiveOnce(tags);
    EXPECT_EQ(OnServer("item10000")->item->title, "Item");
    EXPECT_EQ(OnServer("item12299")->item->title, "Item");
  }
}


TEST_F(IxoSyncOwnedPassesTest, APageLandedInSlicesKeepsEveryRowWhereverItIsStopped) {
  // A page of more items than one slice lands: some of them rows the table
  // already holds (edited since on the server), the rest new, and the
  // round is stopped while its first slice lands.
  constexpr int kHeld = 100;
  constexpr int kItems = 5300;
  auto id_of = [](int i) { return "item" + std::to_string(10000 + i); };
  const int64_t stamp = WallNowMs();
  for (int i = 0; i < kHeld; ++i) Put(id_of(i), {"", "Item"}, stamp);
  Device device(server_->BaseUrl(), "device-s");
  device.Build();
  device.engine->RunFullRound();
  ASSERT_EQ(device.kind.items.size(), static_cast<size_t>(kHeld));
  std::set<std::string> tags;
  for (int i = 0; i < kItems; ++i) {
    tags.insert(Tag(id_of(i)));
    if (i < kHeld && i % 2 == 1) continue;
    Put(id_of(i), {"", i < kHeld ? "Edited" : "Item"}, stamp + 1000);
  }
  server_->Control("POST", "/control/page-size", "6000");
  int lands = 0;
  device.kind.on_land = [&] {
    if (++lands == 1) device.engine->Stop();
  };
  device.engine->RunFullRound();
  ASSERT_GE(lands, 1);
  EXPECT_LT(device.kind.items.size(), static_cast<size_t>(kItems));
  device.kind.on_land = nullptr;
  device.Rebuild(kItems);
  ASSERT_EQ(device.kind.items.size(), static_cast<size_t>(kItems));
  for (int i = 0; i < kHeld; ++i) {
    EXPECT_EQ(device.kind.items.at(id_of(i)).title, i % 2 == 1 ? "Item" : "Edited") << id_of(i);
  }
  const OwnedTable table = device.Table();
  EXPECT_EQ(table.rows.size(), static_cast<size_t>(kItems));
  for (const auto& [id, row] : table.rows) {
    ASSERT_FALSE(row.entityId.empty()) << id;
    ASSERT_TRUE(row.reconciled.has_value()) << id;
    EXPECT_FALSE(row.pendingApply || row.pendingTombstone || row.deletedAtMs) << id;
  }
  // Whatever went up again is answered as the entity the server holds:
  // each item is there once, as it was put.
  ExpectEachLiveOnce(tags);
  EXPECT_EQ(OnServer(id_of(0))->item->title, "Edited");
  EXPECT_EQ(OnServer(id_of(kItems - 1))->item->title, "Item");
}

}  // namespace
}  // namespace ixo_client::sync
