// One device of the owned-kind exchange tests: a real local database on a
// user-interface thread of its own, the engine's files in a temp directory,
// the in-memory Space stand-ins and a transport to the tests' sync server.
// A test adds its kind and calls Build.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/ixo_test_util.h"
#include "database/ixo_local_store_test_util.h"
#include "ixo_local_store.h"
#include "ixo_sync_bookmark_access.h"
#include "ixo_sync_command_transport.h"
#include "ixo_sync_engine.h"
#include "ixo_sync_marker_file.h"
#include "ixo_sync_sidecar_file.h"
#include "ixo_sync_state_file.h"
#include "ixo_sync_memory_kind.h"
#include "ixo_sync_test_space_access.h"
#include "ixo_sync_test_ui_thread.h"

namespace ixo_client::sync {

// The engine holds plain pointers to members of this object and to the test's kinds, so the device
// must not move and the kinds must stay alive while the engine uses them. Members are built in
// declaration order, which is why the transport comes before the client that takes its address.
struct SyncStoreDevice {
  SyncStoreDevice(const std::string& base_url, const std::string& client_id,
                  std::vector<uint8_t> content_key)
      : transport(base_url, [] { return std::string("sync-test-token"); }, nullptr),
        client(&transport, [client_id] { return client_id; }),
        hooks_state(std::make_shared<TestHooksState>()),
        key(std::move(content_key)) {
    // The store is created, opened, changed and destroyed on the user-interface thread.
    ui.RunOnUiAndWait([this] {
      store = std::make_unique<LocalStore>(TestHooks(hooks_state));
      open_result = store->Open(TestWideToUtf8(dir.path()));
    });
    ledger.table.spaceSectionEnabled = true;
  }
  virtual ~SyncStoreDevice() {
    // The engine goes first, while the store, the files and the thread it may use still exist.
    engine.reset();
    ui.RunOnUiAndWait([this] { store.reset(); });
  }

  SyncRunOnUi Runner() {
    return [this](const std::function<void()>& closure) { return ui.RunOnUiAndWait(closure); };
  }
  // The store is looked up at each call, so the hooks yield null once it is gone. A test that
  // wants to see the notices replaces the empty callbacks in its own copy.
  LocalStoreSyncHooks StoreHooks() {
    LocalStoreSyncHooks hooks;
    hooks.openStore = [this]() -> LocalStore* { return store.get(); };
    hooks.setSyncWriting = [](bool) {};
    hooks.itemsChanged = [] {};
    hooks.urlRulesChanged = [] {};
    return hooks;
  }
  void Build(std::vector<OwnedKindAdapter*> kinds, std::vector<SyncableSetting> settings = {}) {
    SyncEngineConfig config;
    config.transport = &client;
    config.keySource = &key;
    config.markerStore = &marker;
    config.stateStore = &state;
    config.stampFile = &stamps;
    config.nowMs = [] { return ixo_sync_test::WallClockNowMs(); };
    config.clientVersion = "windows/1.0.0";
    config.spaceAccess = &spaces;
    config.spaceStore = &ledger;
    // Each call gives the same id, so new ids are predictable but not distinct.
    config.newUuid = [] { return std::string("00000000-0000-4000-8000-000000000001"); };
    config.kinds = std::move(kinds);
    config.settings = std::move(settings);
    engine = std::make_unique<IxoSyncEngine>(std::move(config));
  }
  // Runs `work` on the user-interface thread, then saves the store.
  bool ChangeAndSave(const std::function<void(LocalStore&)>& work) {
    // Captured by reference, so the closure must have finished before this function returns.
    bool saved = false;
    ui.RunOnUiAndWait([&] {
      work(*store);
      saved = store->Save();
    });
    return saved;
  }

  // Declared ahead of the marker, state and stamp files, whose initialisers take their paths from
  // it.
  ixo_test::TempDir dir;
  SyncCommandTransport transport;
  SyncCommandClient client;
  std::shared_ptr<TestHooksState> hooks_state;
  ixo_sync_test::TestUiThread ui;
  std::unique_ptr<LocalStore> store;
  // Stays -1 until the constructor stores what Open returned.
  int open_result = -1;
  ixo_sync_test::FixedSyncKey key;
  ixo_sync_test::MirroredSpaceLedger ledger;
  MemoryKindSpaces spaces;
  SyncMarkerFile marker{dir.Child(L"marker.json")};
  SyncStateFile state{dir.Child(L"state.json")};
  IxoSyncSidecarFile stamps{dir.Child(L"stamps.json")};
  std::unique_ptr<IxoSyncEngine> engine;
};

}  // namespace ixo_client::sync
