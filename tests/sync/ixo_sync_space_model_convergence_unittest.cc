// Two devices of one account whose engines reach real Space models: each
// has its local store, Space manager on a user-interface thread of its own,
// key state, state files and Space ledger on disk, and the Space access
// between them. A Space made on one device appears on the other, a rename
// and a move follow it, and a deletion hides it there.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "common/ixo_test_util.h"
#include "ixo_account_storage.h"
#include "ixo_engine_window_cache.h"
#include "ixo_key_test_device.h"
#include "ixo_local_store.h"
#include "ixo_preferences.h"
#include "ixo_shell_table.h"
#include "ixo_space_ledger_file.h"
#include "ixo_space_manager.h"
#include "ixo_sync_command_transport.h"
#include "ixo_sync_engine.h"
#include "ixo_sync_marker_file.h"
#include "ixo_sync_sidecar_file.h"
#include "ixo_sync_space_access.h"
#include "ixo_sync_state_file.h"
#include "ixo_sync_test_server.h"
#include "ixo_sync_test_ui_thread.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

using sync::IxoSyncEngine;

// Both devices load these same 32 bytes through FixedKey, as two devices of one account must to
// read each other's data.
const std::vector<uint8_t> kKey(32, 0x63);

class FixedKey final : public sync::SyncKeySource {
 public:
  bool Load(std::vector<uint8_t>& key) override {
    // The assignment copies the vector, so whatever the caller does to its key leaves the shared
    // constant intact.
    key = kKey;
    return true;
  }
};

// The manager needs a host to call back, but there are no windows here. The test reads results
// from the Space lists and the store instead, and has to pass a deletion on to the engine itself
// because SpaceDeleted does nothing.
class QuietHost final : public SpaceManagerHost {
 public:
  void ShowSpaceInWindow(int64_t, const std::string&, const WindowRequest*) override {}
  void SpaceDeleted(const std::string&) override {}
  void SpaceProfileChanged(const std::string&, const std::string&) override {}
};

// Milliseconds since the Unix epoch. Both devices run in one process and read this one clock, so
// their times are comparable.
int64_t WallNow() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// One device: everything on disk in its account folder.
class ModelDevice {
 public:
  // Builds bottom up: folders, store, seeded Spaces, manager, Space access, state files, engine.
  // Each layer takes pointers or references to the ones before it, so the order cannot be changed
  // freely.
  ModelDevice(const std::string& base_url, const std::string& name,
              const std::vector<std::string>& space_ids)
      : keys_(base_url),
        transport_(base_url,
                   [] { return std::string(ixo_sync_test::SyncServerTest::kToken); }, nullptr),
        client_(&transport_, [name] { return name; }) {
    const std::wstring account = dir_.path();
    CreateDirectoryW((account + L"\\localDB").c_str(), nullptr);
    CreateDirectoryW((account + L"\\defaults").c_str(), nullptr);
    store_ = std::make_unique<LocalStore>(LocalStoreDefaultHooks());
    EXPECT_EQ(store_->Open(WideToUtf8(account + L"\\localDB")), 0);
    // The rows go into the store before the manager exists, so its Load finds them. The id "work"
    // gets the name "Space work", which the test later expects to see on the other device.
    for (const std::string& id : space_ids) {
      EXPECT_TRUE(store_->AddSpace(id, "Default", "Space " + id, "#123456", "ixo:ixo-icon-home",
                                   int64_t{1700000000000}));
    }
    // The account's defaults belong to the user-interface thread, as the
    // model that reads them does.
    Ui([this, account] {
      account_.Load(account);
      manager_ = std::make_unique<IxoSpaceManager>(shells_, windows_, preferences_, nullptr,
                                                   host_, *store_, account_, [] {});
      manager_->Load();
    });
    // Both devices map their local profile "Default" to the same global id. That shared id is what
    // lets a Space from one device land in the other's "Default" profile.
    EXPECT_TRUE(keys_.state.SetProfileGlobalUuids({{"Default", "P-DEFAULT"}}));
    access_ = std::make_unique<IxoSyncSpaceAccess>(
        &keys_.state, &keys_.mapping,
        [this](std::function<void()> closure) { return ui_.RunOnUiAndWait(closure); },
        // As the coordinator does: deferred store writes land first.
        [this]() -> IxoSpaceManager* {
          (void)manager_->Save();
          return manager_.get();
        },
        [] { return false; }, [] { return std::set<std::string>{"Default"}; },
        IxoSyncSpaceAccess::ProfileHooks{});
    marker_ = std::make_unique<sync::SyncMarkerFile>(dir_.Child(L"sync\\marker.json"));
    state_ = std::make_unique<sync::SyncStateFile>(dir_.Child(L"state.json"));
    stamps_ = std::make_unique<sync::IxoSyncSidecarFile>(dir_.Child(L"IxoSyncSidecars.json"));
    ledger_ = std::make_unique<sync::SpaceSyncTableFile>(dir_.Child(L"sync\\spaces.json"));
    // The config carries raw pointers to members of this device, which keeps ownership. The engine
    // must therefore be gone before any of them is.
    sync::SyncEngineConfig config;
    config.transport = &client_;
    config.keySource = &key_;
    config.markerStore = marker_.get();
    config.stateStore = state_.get();
    config.stampFile = stamps_.get();
    config.nowMs = WallNow;
    config.clientVersion = "windows/1.0.0";
    config.spaceAccess = access_.get();
    config.spaceStore = ledger_.get();
    // Ids are predictable and differ by device: the first is "device-a-L1" on one and
    // "device-b-L1" on the other, so the two cannot collide. The counter is reached through this,
    // which the engine must not outlive.
    config.newUuid = [name, this] { return name + "-L" + std::to_string(++next_id_); };
    engine_ = std::make_unique<IxoSyncEngine>(std::move(config));
    engine_->SetSpaceGate(true);
  }
  // Tears down in reverse order of use: the engine points to the access, and the access calls back
  // into the manager. The manager is destroyed on the thread that created it, while ui_ is still
  // running.
  ~ModelDevice() {
    engine_.reset();
    access_.reset();
    Ui([this] { manager_.reset(); });
  }

  // ASSERT_TRUE returns from a void function only, so it cannot stand in the constructor, the
  // destructor or Names. A failure here is recorded and ends Ui, but the caller carries on.
  void Ui(std::function<void()> work) { ASSERT_TRUE(ui_.RunOnUiAndWait(work)); }
  // Names of the visible Spaces, then of the hidden ones, read on the UI thread.
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    // Capturing the local list by reference works because Ui waits for the closure to finish. If
    // the closure could not run, the result is an empty list plus a recorded failure.
    Ui([&] {
      for (const IxoSpace& space : manager_->spaces) names.push_back(space.name);
      for (const IxoSpace& space : manager_->hiddenSpaces) names.push_back("hidden " + space.name);
    });
    return names;
  }

  IxoSyncEngine& engine() { return *engine_; }
  IxoSyncSpaceAccess& access() { return *access_; }
  IxoSpaceManager& manager() { return *manager_; }
  LocalStore& store() { return *store_; }

 private:
  // Members are destroyed in reverse order, so the folder, declared first, outlives the store and
  // the state files kept in it.
  ixo_test::TempDir dir_;
  ixo_sync_test::TestUiThread ui_;
  ShellTable shells_;
  EngineWindowCache windows_;
  IxoPreferences preferences_{[] {}};
  QuietHost host_;
  std::unique_ptr<LocalStore> store_;
  IxoAccountStorage account_;
  std::unique_ptr<IxoSpaceManager> manager_;
  ixo_sync_test::KeyTestDevice keys_;
  SyncCommandTransport transport_;
  SyncCommandClient client_;
  FixedKey key_;
  std::unique_ptr<IxoSyncSpaceAccess> access_;
  std::unique_ptr<sync::SyncMarkerFile> marker_;
  std::unique_ptr<sync::SyncStateFile> state_;
  std::unique_ptr<sync::IxoSyncSidecarFile> stamps_;
  std::unique_ptr<sync::SpaceSyncTableFile> ledger_;
  std::unique_ptr<IxoSyncEngine> engine_;
  int next_id_ = 0;
};

class IxoSyncSpaceModelConvergenceTest : public ixo_sync_test::SyncServerTest {};

TEST_F(IxoSyncSpaceModelConvergenceTest, ASpaceTravelsBetweenRealModelsAndFollowsItsEdits) {
  // Both devices start with "default-space", but only A has "work". After one round each, B must
  // show two Spaces, not three: the default ones count as the same Space.
  ModelDevice a(server_->BaseUrl(), "device-a", {"default-space", "work"});
  ModelDevice b(server_->BaseUrl(), "device-b", {"default-space"});
  // A goes first so that its Spaces are on the server when B runs its round.
  a.engine().RunFullRound();
  b.engine().RunFullRound();
  EXPECT_EQ(b.Names(), (std::vector<std::string>{"Space default-space", "Space work"}));
  // Local ids mean nothing across devices, so the Space is traced from A's "work" to its global id
  // and from there to B's local id.
  const std::optional<std::string> uuid = a.access().GlobalUuidFor("work");
  ASSERT_TRUE(uuid);
  const std::optional<std::string> local_b = b.access().LocalIdForGlobalUuid(*uuid);
  ASSERT_TRUE(local_b);
  EXPECT_NE(*local_b, "work") << "B keeps a local id of its own";
  ASSERT_TRUE(b.store().FindSpace(*local_b));
  EXPECT_EQ(b.store().FindSpace(*local_b)->profileId, "Default");

  // A renames Work and moves it first.
  a.Ui([&] {
    // A failed assertion here leaves only the closure: the move is skipped, and the test goes on
    // to the rounds below.
    ASSERT_TRUE(a.manager().RenameSpace("work", "Job"));
    // Index 0 is the front, so A's order changes from default, Job to Job, default.
    a.manager().MoveSpace("work", 0);
  });
  a.engine().RunSpacesRound();
  // B has changed nothing itself, yet this round also brings in A's rename and move.
  b.engine().RunLocalChangeRound();
  EXPECT_EQ(b.Names(), (std::vector<std::string>{"Job", "Space default-space"}));
  // Names reads the manager's lists in memory; this checks that the new name reached B's store as
  // well.
  EXPECT_EQ(b.store().FindSpace(*local_b)->name, "Job");

  // A deletes it: B hides it.
  a.Ui([&] { ASSERT_TRUE(a.manager().DeleteSpace("work")); });
  // Called after the manager has deleted the Space, and before the round that carries the deletion
  // to the server.
  a.engine().OnLocalSpaceDeleted("work");
  a.engine().RunLocalChangeRound();
  b.engine().RunLocalChangeRound();
  // B keeps the Space in its hidden list under its latest name, "Job", rather than dropping it.
  EXPECT_EQ(b.Names(), (std::vector<std::string>{"Space default-space", "hidden Job"}));
}

}  // namespace
}  // namespace ixo_client
