// A service device that carries an account's data as the product does: a
// real local database in its account folder, the real Space manager over it
// and the real preferences, all living on the test's thread (the
// user-interface thread), wired into the key service the way the
// coordinator wires them. Its worker then syncs bookmarks, pinned tabs, URL
// rules and the synced preferences itself.
#pragma once

#include <windows.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "database/ixo_local_store_test_util.h"
#include "ixo_account_storage.h"
#include "ixo_engine_window_cache.h"
#include "ixo_local_store.h"
#include "ixo_preferences.h"
#include "ixo_shell_table.h"
#include "ixo_space_manager.h"
#include "ixo_sync_key_service_test_device.h"
#include "ixo_syncable_settings.h"
#include "ixo_text_conversion.h"

namespace ixo_sync_test {

class QuietSpaceHost final : public ixo_client::SpaceManagerHost {
 public:
  void ShowSpaceInWindow(int64_t, const std::string&, const ixo_client::WindowRequest*) override {}
  void SpaceDeleted(const std::string&) override {}
  void SpaceProfileChanged(const std::string&, const std::string&) override {}
};

class DataDevice : public ServiceDevice {
 public:
  explicit DataDevice(std::string profile_name = "Person 1")
      : ServiceDevice(std::move(profile_name)) {
    const std::wstring account = dir.path();
    for (const wchar_t* leaf : {L"\\localDB", L"\\defaults", L"\\sync"}) {
      CreateDirectoryW((account + leaf).c_str(), nullptr);
    }
    store = std::make_unique<ixo_client::LocalStore>(ixo_client::LocalStoreDefaultHooks());
    open_result = store->Open(ixo_client::WideToUtf8(account + L"\\localDB"));
    if (open_result == 0) (void)store->EnsureDefaultSpace("Default");
    storage.Load(account);
    manager = std::make_unique<ixo_client::IxoSpaceManager>(shells, windows, preferences, nullptr,
                                                            host, *store, storage, [] {});
    manager->Load();
    local_store = store.get();
    configure = [this](ixo_client::NativeSyncConfig& config) { Wire(config); };
  }
  ~DataDevice() {
    Stop();
    manager.reset();
    local_store = nullptr;
    store.reset();
  }

  // A user's edit of the database, saved at once.
  bool Change(const std::function<void(ixo_client::LocalStore&)>& work) {
    work(*store);
    return store->Save();
  }

  int open_result = -1;
  int items_changed = 0;
  ixo_client::ShellTable shells;
  ixo_client::EngineWindowCache windows;
  ixo_client::IxoPreferences preferences{[] {}};
  QuietSpaceHost host;
  std::unique_ptr<ixo_client::LocalStore> store;
  ixo_client::IxoAccountStorage storage;
  std::unique_ptr<ixo_client::IxoSpaceManager> manager;

 private:
  void Wire(ixo_client::NativeSyncConfig& config) {
    config.settings_list_hook = [this](const ixo_client::RunOnUiFunction& run_on_ui,
                                       ixo_client::sync::IxoSyncSidecarFile* sidecar,
                                       const auto& local_space_id) {
      ixo_client::IxoSyncSettingsHooks hooks;
      hooks.resolveSpaceUuid = local_space_id;
      return ixo_client::IxoSyncableSettings(&preferences, run_on_ui, sidecar, std::move(hooks));
    };
    config.default_space_hook = [this] { return manager->DefaultSpaceId(); };
    config.space_manager = [this]() -> ixo_client::IxoSpaceManager* { return manager.get(); };
    config.space_store_closed = [] { return false; };
    config.profile_ids = [] { return std::set<std::string>{"Default"}; };
    config.local_store_hooks.itemsChanged = [this] { ++items_changed; };
    config.local_store_hooks.flushDeferredWrites = [] {};
    config.local_store_hooks.urlRulesChanged = [this] { manager->LoadUrlRules(); };
  }
};

// Runs one full round now and waits until it is over.
inline void SyncAndWait(DataDevice& device) {
  const int64_t rounds = device.status().roundsStarted;
  device.service->SyncNow();
  ASSERT_TRUE(device.WaitForStatus(
      [&](const ixo_client::SyncServiceStatus& s) { return s.roundsStarted > rounds; }, 20000));
  PumpFor(200);
}

}  // namespace ixo_sync_test
