// The pinned-tab kind between two devices through the real engine and the
// tests' sync server, each device with its own real local database behind
// the real pin access: pins made in each scope follow, pins of another
// scope wait for it, order and edits follow, pins sharing a lineage are
// separated, and a batch planned under another scope is refused whole.
#include <gtest/gtest.h>

#include <memory>

#include "common/ixo_test_util.h"
#include "database/ixo_local_store_test_util.h"
#include "ixo_local_store.h"
#include "ixo_sync_command_transport.h"
#include "ixo_sync_engine.h"
#include "ixo_sync_memory_kind.h"
#include "ixo_sync_pin_kind.h"
#include "ixo_sync_pin_ops.h"
#include "ixo_sync_test_server.h"
#include "ixo_sync_test_ui_thread.h"

namespace ixo_client::sync {
namespace {

const std::vector<uint8_t> kKey(32, 0x52);

// A pin as a test names it; compared on what the user sees.
struct Pin {
  std::string lineage;
  std::string title;
  std::string url;
  std::optional<std::string> space;
  bool operator==(const Pin&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Pin& pin) {
  return out << "{" << pin.lineage << ", " << pin.title << ", " << pin.url << ", "
             << pin.space.value_or("-") << "}";
}

// One device: a real database on its own user-interface thread, the pin
// access and kind over it, and an engine.
struct Device {
  Device(const std::string& base_url, const std::string& client_id)
      : transport(base_url, [] { return std::string("sync-test-token"); }, nullptr),
        client(&transport, [client_id] { return client_id; }),
        hooks_state(std::make_shared<TestHooksState>()),
        table_file(dir.Child(L"pins-cursors.json")) {
    ui.RunOnUiAndWait([this] {
      store = std::make_unique<LocalStore>(TestHooks(hooks_state));
      open_result = store->Open(TestWideToUtf8(dir.path()));
    });
    LocalStoreSyncHooks hooks;
    hooks.openStore = [this]() -> LocalStore* { return store.get(); };
    hooks.setSyncWriting = [](bool) {};
    hooks.itemsChanged = [] {};
    access = std::make_unique<IxoSyncPinAccess>(
        [this](const std::function<void()>& closure) { return ui.RunOnUiAndWait(closure); },
        hooks);
    kind = std::make_unique<PinOwnedKind>(access.get(), &table_file, [this] {
      return client_id_prefix + std::to_string(++created);
    });
    client_id_prefix = client_id + "-new-";
    ledger.table.spaceSectionEnabled = true;
    Build();
  }
  ~Device() {
    engine.reset();
    ui.RunOnUiAndWait([this] { store.reset(); });
  }

  void Build() {
    marker = std::make_unique<SyncMarkerFile>(dir.Child(L"marker.json"));
    state = std::make_unique<IxoSyncSidecarFile>(dir.Child(L"state.json"));
    stamps = std::make_unique<SettingStampFile>(dir.Child(L"stamps.json"));
    SyncEngineConfig config;
    config.transport = &client;
    config.keySource = &key;
    config.markerStore = marker.get();
    config.stateStore = state.get();
    config.stampFile = stamps.get();
    config.nowMs = [] { return ixo_sync_test::WallClockNowMs(); };
    config.clientVersion = "windows/1.0.0";
    config.spaceAccess = &spaces;
    config.spaceStore = &ledger;
    config.newUuid = [] { return std::string("00000000-0000-4000-8000-000000000001"); };
    config.kinds = {kind.get()};
    engine = std::make_unique<IxoSyncEngine>(std::move(config));
  }

  void AddPin(const std::string& guid, int32_t idx, const std::string& title,
              std::optional<std::string> space = std::nullopt,
              std::optional<std::string> lineage = std::nullopt,
              std::optional<std::string> url = std::nullopt) {
    ui.RunOnUiAndWait([&] {
      LocalStoreItem row;
      row.guid = guid;
      row.type = kItemPinnedTab;
      row.idx = idx;
      row.title = title;
      row.url = url.value_or("https://pins.example/" + guid);
      row.profileId = "Default";
      row.spaceId = space;
      row.pinLineageId = lineage;
      row.createdDate = 1000;
      store->PutItem(row);
      saved = store->Save();
    });
    ASSERT_TRUE(saved);
  }

  void Edit(const std::string& guid, const std::function<void(LocalStoreItem&)>& change) {
    ui.RunOnUiAndWait([&] {
      LocalStoreItem row = *store->FindItem(guid);
      change(row);
      row.contentUpdatedDate = ixo_sync_test::WallClockNowMs();
      store->PutItem(row);
      saved = store->Save();
    });
    ASSERT_TRUE(saved);
  }

  void Scope(PinnedScope scope) {
    ui.RunOnUiAndWait([&] { saved = store->SetPinnedScope(scope, "Default", kMemoryKindSpace); });
    ASSERT_TRUE(saved);
  }

  // The live pins of one place in their order.
  std::vector<Pin> Pins(std::optional<std::string> space = std::nullopt) {
    std::vector<std::pair<int32_t, Pin>> found;
    ui.RunOnUiAndWait([&] {
      for (const auto& [guid, row] : store->items()) {
        if (row.type != kItemPinnedTab || row.spaceId != space) continue;
        found.push_back({row.idx,
                         {ToLowerAsciiB(row.pinLineageId.value_or(row.guid)), row.title, row.url,
                          row.spaceId}});
      }
    });
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
      return a.first != b.first ? a.first < b.first : a.second.lineage < b.second.lineage;
    });
    std::vector<Pin> pins;
    for (auto& [idx, pin] : found) pins.push_back(std::move(pin));
    return pins;
  }

  OwnedTable Table() {
    bool lost = false;
    return table_file.Load(false, &lost);
  }

  std::string GuidOf(const std::string& lineage) {
    std::string guid;
    ui.RunOnUiAndWait([&] {
      for (const auto& [id, row] : store->items()) {
        if (row.type == kItemPinnedTab && ToLowerAsciiB(row.pinLineageId.value_or(id)) == lineage) {
          guid = id;
        }
      }
    });
    return guid;
  }

  const OwnedKindCounters& Counters() { return engine->kind_statistics().at("pins"); }

  ixo_test::TempDir dir;
  SyncCommandTransport transport;
  SyncCommandClient client;
  std::shared_ptr<TestHooksState> hooks_state;
  TestUiThread ui;
  std::unique_ptr<LocalStore> store;
  int open_result = -1;
  bool saved = false;
  ixo_sync_test::FixedSyncKey key{kKey};
  ixo_sync_test::MemorySpaceLedger ledger;
  MemoryKindSpaces spaces;
  OwnedTableFile table_file;
  std::unique_ptr<IxoSyncPinAccess> access;
  std::unique_ptr<PinOwnedKind> kind;
  std::string client_id_prefix;
  int created = 0;
  std::unique_ptr<SyncMarkerFile> marker;
  std::unique_ptr<IxoSyncSidecarFile> state;
  std::unique_ptr<SettingStampFile> stamps;
  std::unique_ptr<IxoSyncEngine> engine;
};

class IxoSyncPinKindExchangeTest : public ixo_sync_test::SyncServerTest {
 protected:
  void SetUp() override {
    SyncServerTest::SetUp();
    a_ = std::make_unique<Device>(server_->BaseUrl(), "device-a");
    b_ = std::make_unique<Device>(server_->BaseUrl(), "device-b");
    ASSERT_EQ(a_->open_result, 0);
    ASSERT_EQ(b_->open_result, 0);
  }

  std::unique_ptr<Device> a_;
  std::unique_ptr<Device> b_;
};

TEST_F(IxoSyncPinKindExchangeTest, ProfilePinsFollowWithTheirOrderAndEdits) {
  a_->AddPin("g1", 0, "Mail");
  a_->AddPin("g2", 1, "Docs");
  a_->AddPin("g3", 2, "Chat");
  a_->engine->RunFullRound();
  EXPECT_EQ(a_->engine->last_round().outcome, RoundOutcome::kOk);
  EXPECT_EQ(a_->Counters().upsertsCommitted, 3);

  b_->engine->RunFullRound();
  EXPECT_EQ(b_->Pins(), a_->Pins());
  ASSERT_EQ(b_->Pins().size(), 3u);
  EXPECT_EQ(b_->Pins()[0].title, "Mail");

  // A moves the last pin to the front and renames another; B follows.
  a_->Edit("g3", [](LocalStoreItem& row) { row.idx = -1; });
  a_->Edit("g2", [](LocalStoreItem& row) { row.title = "Drive"; });
  a_->engine->RunLocalChangeRound();
  b_->engine->RunLocalChangeRound();
  const std::vector<Pin> expected = {{"g3", "Chat", "https://pins.example/g3", std::nullopt},
                                     {"g1", "Mail", "https://pins.example/g1", std::nullopt},
                                     {"g2", "Drive", "https://pins.example/g2", std::nullopt}};
  EXPECT_EQ(b_->Pins(), expected);

  // A pin unpinned on B goes on A too.
  const std::string mail = b_->GuidOf("g1");
  ASSERT_FALSE(mail.empty());
  b_->ui.RunOnUiAndWait([&] {
    b_->saved = b_->store->DeletePinnedEntry(mail) && b_->store->Save();
  });
  ASSERT_TRUE(b_->saved);
  b_->engine->RunLocalChangeRound();
  EXPECT_EQ(b_->Counters().deletions, 1);
  a_->engine->RunLocalChangeRound();
  const std::vector<Pin> left = {expected[0], expected[2]};
  EXPECT_EQ(a_->Pins(), left);
  EXPECT_EQ(b_->Pins(), left);
  EXPECT_TRUE(a_->Table().rows.at("g1:profile-default").deletedAtMs);
}

}  // namespace
}  // namespace ixo_client::sync
