// The coordinator's side of end-to-end-encrypted sync: which account has a
// key service, the configuration it is built with (paths and the hooks
// through which its worker reaches the client's models), its status reports
// and the profile creations it asks for. User-interface thread.
#include <deque>
#include <utility>

#include "ixo_account_storage.h"
#include "ixo_coordinator.h"
#include "ixo_logging.h"
#include "ixo_space_manager.h"
#include "ixo_text_conversion.h"
#include "ixo_sync_display_state.h"
#include "ixo_sync_key_service.h"
#include "ixo_sync_owned_kind.h"
#include "ixo_sync_setup_key_service.h"
#include "ixo_sync_setup_window.h"
#include "ixo_syncable_settings.h"

namespace ixo_client {

namespace {
constexpr char kSyncClientVersion[] = "windows/0.12.0.39";
// A key service made before any shell window painted waits for that paint,
// at most this long, before it unlocks and runs its first round.
constexpr int64_t kFirstPaintHoldMs = 3000;
}  // namespace

// Only the account's SyncAuth() is added here; the rest comes from the caller, which owns the
// result. Nothing is unlocked yet: UpdateSyncKeyService starts that once the pointer is stored in
// the coordinator.
std::unique_ptr<IxoSyncKeyService> IxoNeighbourServices::CreateSyncKeyService(
    const std::wstring& account_dir, const std::string& account_id,
    IxoSyncKeyService::LocalProfilesHook profiles, std::function<void()> status_changed,
    NativeSyncConfig config) {
  return std::make_unique<IxoSyncKeyService>(account_dir, account_id, account().SyncAuth(),
                                             std::move(profiles), std::move(status_changed),
                                             std::move(config));
}

// The coordinator's own service wins over the one the neighbour services supply. The result can be
// null, so callers test it on each use and do not keep it across an account change.
IxoSyncKeyServiceAccess* IxoCoordinator::SyncKeys() {
  if (sync_key_service_) return sync_key_service_.get();
  return services_->sync_key_service();
}

IxoSyncSetupService* IxoCoordinator::SyncSetupService() {
  if (sync_setup_service_) return sync_setup_service_.get();
  return services_->sync_setup_service();
}

// Handed to the key service as a hook, so the list is built anew at each call. The last field
// marks the default profile by its id, not its name: "Default" gives true, "Profile 1" gives
// false.
std::vector<keys::LocalProfile> IxoCoordinator::SyncLocalProfiles() {
  std::vector<keys::LocalProfile> out;
  for (const ProfileEntry& profile : services_->profiles().ListVisibleProfiles()) {
    out.push_back({profile.id, profile.name, profile.id == "Default"});
  }
  return out;
}

// Starts from "Default", so the set is never empty even when no profile is listed.
// sync_profile_ids_ differs: it holds just the listed ids, to detect a change.
std::set<std::string> IxoCoordinator::SyncProfileIds() {
  std::set<std::string> ids = {"Default"};
  for (const ProfileEntry& profile : services_->profiles().ListVisibleProfiles()) {
    ids.insert(profile.id);
  }
  return ids;
}

// Brings the key service in line with the account and may be called repeatedly. The wanted account
// is empty unless the access mode is 2 and someone is signed in. With a service for A: wanting A
// returns early, wanting B tears A down and builds B, wanting nobody tears A down and stops at the
// empty check.
void IxoCoordinator::UpdateSyncKeyService() {
  // Both stay installed across key services; each asks for the current one.
  if (IxoSpaceManager* manager = services_->space_manager().manager()) {
    manager->onDefaultHandOff = [this](const std::string& id) { OnDefaultSpaceRoleMoved(id); };
  }
  local_store_.SetChangeCallback([this] { OnLocalStoreSaved(); });
  std::string wanted;
  if (access_mode_ == 2 && services_->account().IsSignedIn()) wanted = AccountSubject();
  if (sync_key_service_) {
    if (sync_key_service_->account_id() == wanted) return;
    // The window's host hands out the setup adapter through SyncSetupService(), so the window
    // closes while that adapter still exists.
    CloseSyncSetupWindow();
    // The setup adapter points into the service: it goes first.
    sync_setup_service_.reset();
    // reset() empties the pointer before the destructor runs, so a status report raised during
    // teardown finds no service in OnSyncStatusChanged and cannot publish the old keys again.
    sync_key_service_.reset();
    sync_launch_metrics_.Load(user_data_dir_);
    sync_launch_metrics_.StartNewGeneration();
    // Keys, profile ids and hidden Spaces belong to the account just left. After a sign-out no new
    // service would replace them, so they are cleared here.
    services_->sync_bridge().ClearProfileKeys();
    sync_profile_ids_.clear();
    if (IxoSpaceManager* manager = services_->space_manager().manager()) {
      manager->SetHiddenSpaceIds({});
    }
  }
  if (wanted.empty() || user_data_dir_.empty()) return;
  const std::wstring account_dir = EnsureAccountDirectory(user_data_dir_, wanted);
  // This return, like a null service below, leaves sync_key_service_ empty, so the next call does
  // not take the early return and tries again.
  if (account_dir.empty()) return;
  sync_launch_metrics_.Load(user_data_dir_);
  NativeSyncConfig config = MakeNativeSyncConfig(account_dir, wanted);
  // The unlock's requests and key work would compete with the first window.
  if (!shell_window_painted_) config.start_hold_ms = kFirstPaintHoldMs;
  sync_key_service_ = services_->CreateSyncKeyService(
      account_dir, wanted, [this] { return SyncLocalProfiles(); },
      [this] { OnSyncStatusChanged(); }, std::move(config));
  if (!sync_key_service_) return;
  sync_setup_service_ = MakeSyncSetupService(sync_key_service_.get());
  // Filled before the first unlock, so that a RefreshSyncProfileIds call with an unchanged profile
  // list starts no second round.
  for (const ProfileEntry& profile : services_->profiles().ListVisibleProfiles()) {
    sync_profile_ids_.insert(profile.id);
  }
  sync_key_service_->SilentUnlockAndResolve();
}

// exchange() yields the old flag, so only the first paint goes on to release the hold. If no
// service exists by then, the flag alone makes a later one start without a hold.
void IxoCoordinator::OnShellWindowPainted() {
  if (std::exchange(shell_window_painted_, true)) return;
  if (sync_key_service_) sync_key_service_->ReleaseHold();
}

// Starts a new round only when the set of ids differs. Going from {"Default"} to {"Default",
// "Profile 1"} starts one; renaming a profile does not, because names are not compared.
void IxoCoordinator::RefreshSyncProfileIds() {
  if (!sync_key_service_) return;
  std::set<std::string> ids;
  for (const ProfileEntry& profile : services_->profiles().ListVisibleProfiles()) {
    ids.insert(profile.id);
  }
  if (ids == sync_profile_ids_) return;
  sync_profile_ids_ = std::move(ids);
  sync_key_service_->SilentUnlockAndResolve();
}

// Hooks that compare account_id with data_account_id_ hold the account by value and check it at
// each call. One made for A that runs after a switch to B therefore does nothing or returns null,
// instead of applying A's state to B. A new hook that touches account data needs the same check.
NativeSyncConfig IxoCoordinator::MakeNativeSyncConfig(const std::wstring& account_dir,
                                                      const std::string& account_id) {
  NativeSyncConfig config;
  config.marker_path = account_dir + L"\\sync\\marker.json";
  // The account id becomes a file name here, hence the sanitizing. The sidecar path below has no
  // account part, so all accounts in this user data directory share that file.
  config.engine_state_path = user_data_dir_ + L"\\Ixo\\syncstate\\" +
                             Utf8ToWide(SanitizePathComponent(account_id)) + L".json";
  config.sidecar_path = user_data_dir_ + L"\\IxoSyncSidecars.json";
  config.client_version = kSyncClientVersion;
  config.settings_list_hook =
      [this, account_id](const RunOnUiFunction& run_on_ui, sync::IxoSyncSidecarFile* sidecar,
                         const std::function<std::optional<std::string>(const std::string&)>&
                             local_space_id) {
        IxoSyncSettingsHooks hooks;
        hooks.applyPinnedTabScope = [this, account_id](const std::string& text) {
          if (account_id != data_account_id_) return;
          ixo_client::PinnedScope scope{};
          // Text that does not parse leaves the current scope alone, and an unchanged scope never
          // reaches SetPinnedScope.
          if (!ParsePinnedTabScope(text, scope)) return;
          if (static_cast<int>(scope) == PinnedScope()) return;
          SetPinnedScope(static_cast<int>(scope));
        };
        hooks.resolveSpaceUuid = local_space_id;
        hooks.applyDefaultSpace = [this, account_id](const std::string& id) {
          if (account_id != data_account_id_) return;
          if (IxoSpaceManager* manager = services_->space_manager().manager()) {
            manager->SetDefaultSpaceId(id);
          }
        };
        return IxoSyncableSettings(&preferences_, run_on_ui, sidecar, std::move(hooks));
      };
  config.default_space_hook = [this]() -> std::string {
    IxoSpaceManager* manager = services_->space_manager().manager();
    return manager ? manager->DefaultSpaceId() : std::string("default-space");
  };
  config.space_ledger_path = account_dir + L"\\sync\\spaces.json";
  config.space_manager = [this, account_id]() -> IxoSpaceManager* {
    if (account_id != data_account_id_ || !local_store_.is_open()) return nullptr;
    // Deferred saves are flushed before the manager is handed over, so the store is not behind the
    // models when the sync starts to work with them.
    FlushDeferredSaves();
    return services_->space_manager().manager();
  };
  // Tells apart the two reasons for a null from space_manager: true means this account's store is
  // closed, while after an account switch it stays false.
  config.space_store_closed = [this, account_id] {
    return account_id == data_account_id_ && !local_store_.is_open();
  };
  config.profile_ids = [this] { return SyncProfileIds(); };
  config.create_profile = [this](const std::string& name,
                                 std::function<void(const std::string&)> done) {
    // Callbacks are queued by name because the request carries no other key. The callback is
    // stored before the request is queued, so even an immediate answer finds it.
    pending_sync_profile_creations_[name].push_back(std::move(done));
    PendingProfileCreation request;
    request.name = name;
    request.kind = kCreationCallback;
    QueueProfileCreation(std::move(request));
  };
  config.hidden_spaces_sink = [this, account_id](const std::set<std::string>& ids) {
    if (account_id != data_account_id_) return;
    if (IxoSpaceManager* manager = services_->space_manager().manager()) {
      manager->SetHiddenSpaceIds(ids);
    }
  };
  // Not owned by the service: the metrics are a coordinator member and carry on when the service
  // is replaced.
  config.launch_metrics = &sync_launch_metrics_;
  config.bookmark_table_path = account_dir + L"\\sync\\bookmarks-cursors.json";
  config.pin_table_path = account_dir + L"\\sync\\pins-cursors.json";
  config.url_rule_table_path = account_dir + L"\\sync\\urlrules-cursors.json";
  config.local_store_hooks = MakeLocalStoreSyncHooks();
  // Replaces the openStore just made, which is bound to data_account_id_ as it stands now. If that
  // is still A while B's configuration is built, the earlier hook would open A's store; this one
  // returns null until B's data is current.
  config.local_store_hooks.openStore = [this, account_id]() -> LocalStore* {
    return account_id == data_account_id_ && local_store_.is_open() ? &local_store_ : nullptr;
  };
  config.chromium_hint_sink = [this, account_id](const std::string& topic,
                                                 const std::vector<int>& data_types,
                                                 const std::string& source) {
    services_->sync_bridge().ForwardHint(
        account_id, topic, std::vector<int32_t>(data_types.begin(), data_types.end()), source);
  };
  return config;
}

// The key map is replaced as a whole, so a profile missing from the status loses its key.
// Listeners are told last, when the bridge and the metrics already match the new status. Without a
// service or a status, the bridge keeps what it has.
void IxoCoordinator::OnSyncStatusChanged() {
  if (!sync_key_service_) return;
  const SyncServiceStatus* status = sync_key_service_->Status();
  if (!status) return;
  std::map<std::string, IxoSyncBridgeAccess::ProfileKey> keys;
  for (const auto& [profile, key] : status->exposedProfiles) {
    keys[profile] = {key.first, key.second};
  }
  services_->sync_bridge().ReplaceProfileKeys(keys);
  sync_launch_metrics_.SetEnabled(status->paired);
  NotifyListeners(kEventAccessOrSync);
}

void IxoCoordinator::OnDefaultSpaceRoleMoved(const std::string& space_id) {
  if (IxoSyncKeyServiceAccess* keys = SyncKeys()) keys->NoteDefaultSpaceHandOff(space_id);
}

void IxoCoordinator::OnLocalStoreSaved() {
  // Rows the sync itself is landing, or removes with a Space it applies,
  // start no round of their own.
  IxoSyncKeyServiceAccess* keys = SyncKeys();
  // sync_writing_ is set through the setSyncWriting hook. Without these tests, rows written by a
  // round would be noted as local changes and call for another round.
  if (keys && !sync_writing_ && !services_->space_manager().IsApplyingRemoteChanges()) {
    keys->NoteLocalRowsChanged();
  }
}

// Answers the oldest waiting request for the name; false means none was waiting. With two requests
// for "Work", the first call serves the first callback and leaves the entry, the second serves the
// other and erases it. Because emptied queues are erased, front() always has an element.
bool IxoCoordinator::CompleteSyncProfileCreation(const std::string& name,
                                                 const std::string& profile_id) {
  auto found = pending_sync_profile_creations_.find(name);
  if (found == pending_sync_profile_creations_.end()) return false;
  // The callback is moved out and its entry removed before it runs, since it may ask for another
  // profile of the same name and so change this map.
  std::function<void(const std::string&)> done = std::move(found->second.front());
  found->second.pop_front();
  if (found->second.empty()) pending_sync_profile_creations_.erase(found);
  if (done) done(profile_id);
  return true;
}

// Reads the coordinator's own service, not SyncKeys(), so a service supplied by the neighbour
// services does not count. No service or no status gives the name of kSyncPhaseNone.
std::string IxoCoordinator::AccountSyncPhaseName() {
  const IxoSyncKeyService* service = sync_key_service_.get();
  const SyncServiceStatus* status = service ? service->Status() : nullptr;
  if (!status) return SyncPhaseName(kSyncPhaseNone);
  const ProfileSyncStatus product = ProductSyncRecord(*status);
  const SyncStatusRecords summary = services_->profiles().SyncStatusSummary(product);
  return SyncPhaseName(AggregateSyncPhase(summary, status->enabled).phase);
}

}  // namespace ixo_client
