// IxoSyncController: the coordinator's end-to-end-encrypted sync. It keeps
// the signed-in account's key service (made, kept or replaced as the access
// or the sign-in changes), the configuration and hooks through which the key
// service's worker reaches the client's models, the sync setup window's host
// and the profile creations the sync waits for. Owned by the coordinator,
// which answers IxoSyncControllerHost; UI thread only. Without a key service
// every query answers the neighbour services' stand-in or nothing.
#pragma once

#include "ixo_windows.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ixo_sync_launch_metrics.h"

namespace ixo_client {

namespace keys {
struct LocalProfile;
}

class IxoSyncBridgeAccess;
class IxoSyncKeyService;
class IxoSyncKeyServiceAccess;
class IxoSyncSetupService;
struct IxoCoordinatorContext;
struct LocalStoreSyncHooks;
struct NativeSyncConfig;

// What the sync asks of the rest of the coordinator.
class IxoSyncControllerHost {
 public:
  // The signed-in subject a key service runs for; "" while none may run
  // (guest mode, behind the gate, signed out).
  virtual std::string SyncingAccountId() = 0;
  virtual void FlushStoreSaves() = 0;
  // A pinned-tab scope (0 Space, 1 profile, 2 app) the sync brought; the
  // current one is kept when it is the same.
  virtual void ApplySyncedPinnedScope(int scope) = 0;
  // A new engine profile of the name; its id comes back through
  // IxoSyncController::CompleteProfileCreation.
  virtual void CreateProfileForSync(const std::string& name) = 0;
  // The sync landed rows, or URL rules, in the local store.
  virtual void SyncedRowsLanded() = 0;
  virtual void SyncedUrlRulesLanded() = 0;
  // The sync's state or its setup window changed: the listeners learn of it.
  virtual void SyncStateChanged() = 0;

 protected:
  ~IxoSyncControllerHost() = default;
};

class IxoSyncController {
 public:
  IxoSyncController(IxoCoordinatorContext& context, IxoSyncControllerHost& host);
  IxoSyncController(const IxoSyncController&) = delete;
  IxoSyncController& operator=(const IxoSyncController&) = delete;
  ~IxoSyncController();

  // Makes, keeps or replaces the key service for the host's syncing account;
  // replacing one closes the setup window first.
  void UpdateKeyService();
  IxoSyncKeyService* key_service() const { return key_service_.get(); }
  // The key service, else the neighbour services' answer.
  IxoSyncKeyServiceAccess* Keys();
  IxoSyncSetupService* SetupService();
  // The engine's side of the sync: account state, token and profile keys.
  IxoSyncBridgeAccess& bridge();
  // The phase the account shows: the key service's own record aggregated
  // with every visible profile's; "notStarted" while sync is off.
  std::string AccountPhaseName();
  // Opens the sync setup window over `owner` (or raises the open one);
  // nothing while no account syncs.
  void OpenSetup(HWND owner);
  // A loaded profile changed the engine's ids: the key service resolves them
  // again.
  void RefreshProfileIds();
  const std::set<std::string>& profile_ids() const { return profile_ids_; }
  // False when no sync completion waits for that name.
  bool CompleteProfileCreation(const std::string& name, const std::string& profile_id);
  // The database hooks handed to sync's data accesses, bound to the current
  // data account.
  LocalStoreSyncHooks MakeLocalStoreHooks();
  // Raised while sync writes the local store in bulk.
  bool writing() const { return writing_; }
  // The last run's sync facts for the start-up snapshot; the key service
  // keeps them current while it runs.
  SyncLaunchMetrics& launch_metrics() { return launch_metrics_; }

 private:
  class SetupWindowHost;

  NativeSyncConfig MakeNativeConfig(const std::wstring& account_dir,
                                    const std::string& account_id);
  std::vector<keys::LocalProfile> LocalProfiles();
  // "Default" and every engine profile id.
  std::set<std::string> AllProfileIds();
  void OnStatusChanged();
  // Installed in the Space manager and the local store.
  void OnDefaultSpaceRoleMoved(const std::string& space_id);
  void OnLocalStoreSaved();

  // Not owned; the coordinator outlives this.
  IxoCoordinatorContext& context_;
  IxoSyncControllerHost& host_;
  bool writing_ = false;
  SyncLaunchMetrics launch_metrics_;
  // Declared before its setup adapter, which points into it.
  std::unique_ptr<IxoSyncKeyService> key_service_;
  std::unique_ptr<IxoSyncSetupService> setup_service_;
  std::unique_ptr<SetupWindowHost> setup_window_host_;
  std::set<std::string> profile_ids_;
  // Profile name -> the sync's completions waiting for it, oldest first.
  std::map<std::string, std::deque<std::function<void(const std::string&)>>>
      pending_profile_creations_;
};

}  // namespace ixo_client
