// The sync controller: which account has a key service, the configuration it
// is built with (paths and the hooks through which its worker reaches the
// client's models), its status reports, the setup window's host and the
// profile creations it asks for. User-interface thread.
#include "ixo_sync_controller.h"

#include <utility>

#include "ixo_account_storage.h"
#include "ixo_coordinator_context.h"
#include "ixo_local_store.h"
#include "ixo_logging.h"
#include "ixo_neighbour_services.h"
#include "ixo_preferences.h"
#include "ixo_space_manager.h"
#include "ixo_sync_bookmark_access.h"
#include "ixo_sync_display_state.h"
#include "ixo_sync_key_service.h"
#include "ixo_sync_owned_kind.h"
#include "ixo_sync_setup_key_service.h"
#include "ixo_sync_setup_window.h"
#include "ixo_syncable_settings.h"
#include "ixo_text_conversion.h"

namespace ixo_client {

namespace {
constexpr char kSyncClientVersion[] = "windows/0.12.0.39";
}  // namespace

// What the sync setup window reaches: the key service, profile creation and
// names, the closing notice.
class IxoSyncController::SetupWindowHost final : public IxoSyncSetupWindow::Host {
 public:
  // Keeps only the reference, so it can be built while the controller's own constructor is still
  // running.
  explicit SetupWindowHost(IxoSyncController& sync) : sync_(sync) {}
  // Asks the controller on each call instead of keeping a pointer, because UpdateKeyService can
  // replace the service.
  IxoSyncSetupService* KeyService() override { return sync_.SetupService(); }
  // The profile service drops an empty name; its answer comes back through
  // the completion of the creation queue.
  void CreateProfile(const std::string& name) override { sync_.host_.CreateProfileForSync(name); }
  // An exact comparison: "Work" and "work" count as different names.
  bool ProfileNameTaken(const std::string& name) override {
    for (const ProfileEntry& profile : sync_.context_.services.profiles().ListUserProfiles()) {
      if (profile.name == name) return true;
    }
    return false;
  }
  void OnSetupWindowClosed() override { sync_.host_.SyncStateChanged(); }

 private:
  IxoSyncController& sync_;
};

// The factory UpdateKeyService calls. It passes the caller's hooks and configuration on and adds
// the account service's SyncAuth() itself.
std::unique_ptr<IxoSyncKeyService> IxoNeighbourServices::CreateSyncKeyService(
    const std::wstring& account_dir, const std::string& account_id,
    IxoSyncKeyService::LocalProfilesHook profiles, std::function<void()> status_changed,
    NativeSyncConfig config) {
  return std::make_unique<IxoSyncKeyService>(account_dir, account_id, account().SyncAuth(),
                                             std::move(profiles), std::move(status_changed),
                                             std::move(config));
}

IxoSyncController::IxoSyncController(IxoCoordinatorContext& context, IxoSyncControllerHost& host)
    : context_(context), host_(host), setup_window_host_(std::make_unique<SetupWindowHost>(*this)) {}

// Defined here because the header only forward-declares the types its unique_ptr members delete.
// Members go in reverse order of declaration, so the setup adapter goes before the key service it
// points into.
IxoSyncController::~IxoSyncController() = default;

// Callers get the neighbour services' answer while no key service runs. That answer can be null,
// so the callers in this class test it.
IxoSyncKeyServiceAccess* IxoSyncController::Keys() {
  if (key_service_) return key_service_.get();
  return context_.services.sync_key_service();
}

IxoSyncSetupService* IxoSyncController::SetupService() {
  if (setup_service_) return setup_service_.get();
  return context_.services.sync_setup_service();
}

IxoSyncBridgeAccess& IxoSyncController::bridge() { return context_.services.sync_bridge(); }

void IxoSyncController::OpenSetup(HWND owner) {
  OpenSyncSetupWindow(setup_window_host_.get(), owner);
}

std::vector<keys::LocalProfile> IxoSyncController::LocalProfiles() {
  std::vector<keys::LocalProfile> out;
  for (const ProfileEntry& profile : context_.services.profiles().ListUserProfiles()) {
    // The last field marks the built-in profile, recognised by its id "Default" and not by its
    // name, which is free text.
    out.push_back({profile.id, profile.name, profile.id == "Default"});
  }
  return out;
}

std::set<std::string> IxoSyncController::AllProfileIds() {
  // "Default" is put in first, so the set is never empty even when the profile list is. The set
  // drops the duplicate if the list names it too.
  std::set<std::string> ids = {"Default"};
  for (const ProfileEntry& profile : context_.services.profiles().ListUserProfiles()) {
    ids.insert(profile.id);
  }
  return ids;
}

// Safe to call repeatedly: an unchanged account keeps its service, a changed one tears the old
// service down before a new one is made, and an empty id only tears down. The configuration's
// hooks capture the account id, which is why a service is replaced and never re-pointed at another
// account.
void IxoSyncController::UpdateKeyService() {
  IxoNeighbourServices& services = context_.services;
  // Both stay installed across key services; each asks for the current one.
  if (IxoSpaceManager* manager = services.space_manager().manager()) {
    manager->onDefaultHandOff = [this](const std::string& id) { OnDefaultSpaceRoleMoved(id); };
  }
  context_.local_store.SetChangeCallback([this] { OnLocalStoreSaved(); });
  const std::string wanted = host_.SyncingAccountId();
  if (key_service_) {
    if (key_service_->account_id() == wanted) {
      // The same account signed in again after its session ended.
      const SyncServiceStatus* status = key_service_->Status();
      // Only a failed unlock is tried again, and only once the account no longer needs a new
      // sign-in. In other states the running service is left alone, so repeated calls don't
      // restart its work.
      if (status && status->unlock == SyncServiceStatus::kFailed &&
          !services.account().ReauthRequired()) {
        key_service_->SilentUnlockAndResolve();
      }
      return;
    }
    // The window works through the setup service destroyed just below, so it is closed while that
    // still exists.
    CloseSyncSetupWindow();
    // The setup adapter points into the service: it goes first.
    setup_service_.reset();
    key_service_.reset();
    // From here to the end of the block, what belonged to the previous account is reset: launch
    // facts, the bridge's profile keys, the known profile ids and the hidden Spaces. This comes
    // before the check for an empty id, so it also happens when no account follows.
    launch_metrics_.Load(context_.user_data_dir);
    launch_metrics_.StartNewGeneration();
    services.sync_bridge().ClearProfileKeys();
    profile_ids_.clear();
    if (IxoSpaceManager* manager = services.space_manager().manager()) {
      manager->SetHiddenSpaceIds({});
    }
  }
  // Signing out ends here with both service pointers null, so Keys() and SetupService() fall back
  // to the neighbour services.
  if (wanted.empty() || context_.user_data_dir.empty()) return;
  const std::wstring account_dir = EnsureAccountDirectory(context_.user_data_dir, wanted);
  if (account_dir.empty()) return;
  launch_metrics_.Load(context_.user_data_dir);
  NativeSyncConfig config = MakeNativeConfig(account_dir, wanted);
  key_service_ = services.CreateSyncKeyService(
      account_dir, wanted, [this] { return LocalProfiles(); }, [this] { OnStatusChanged(); },
      std::move(config));
  if (!key_service_) return;
  // Made from a raw pointer into the service, so each replacement of the service needs a new
  // adapter and the old one must go first.
  setup_service_ = MakeSyncSetupService(key_service_.get());
  // Recorded before the first resolve, so a later RefreshProfileIds with the same profiles finds
  // nothing new and doesn't resolve again.
  for (const ProfileEntry& profile : services.profiles().ListUserProfiles()) {
    profile_ids_.insert(profile.id);
  }
  // Started only after the members are set, because OnStatusChanged ignores reports while
  // key_service_ is null.
  key_service_->SilentUnlockAndResolve();
}

void IxoSyncController::RefreshProfileIds() {
  if (!key_service_) return;
  std::set<std::string> ids;
  for (const ProfileEntry& profile : context_.services.profiles().ListUserProfiles()) {
    ids.insert(profile.id);
  }
  // Compares whole sets, so a removed profile triggers a new resolve just as an added one does. A
  // renamed profile with the same id doesn't.
  if (ids == profile_ids_) return;
  profile_ids_ = std::move(ids);
  key_service_->SilentUnlockAndResolve();
}

// Builds the paths and hooks for one account. Most hooks keep the account id by value and compare
// it with the current data account when they run, not when they are made. A call that comes after
// a switch then does nothing or gets null, and can't touch the next account's data.
NativeSyncConfig IxoSyncController::MakeNativeConfig(const std::wstring& account_dir,
                                                     const std::string& account_id) {
  const std::wstring& user_data_dir = context_.user_data_dir;
  NativeSyncConfig config;
  // The marker, the Space ledger and the cursor tables live in the account's own directory. The
  // engine state lives under the user data directory, so the account id is sanitized before it
  // becomes a file name. The sidecar path holds no account id and is the same whichever account
  // syncs.
  config.marker_path = account_dir + L"\\sync\\marker.json";
  config.engine_state_path = user_data_dir + L"\\Ixo\\syncstate\\" +
                             Utf8ToWide(SanitizePathComponent(account_id)) + L".json";
  config.sidecar_path = user_data_dir + L"\\IxoSyncSidecars.json";
  config.client_version = kSyncClientVersion;
  config.settings_list_hook =
      [this, account_id](const RunOnUiFunction& run_on_ui, sync::IxoSyncSidecarFile* sidecar,
                         const std::function<std::optional<std::string>(const std::string&)>&
                             local_space_id) {
        IxoSyncSettingsHooks hooks;
        hooks.applyPinnedTabScope = [this, account_id](const std::string& text) {
          if (account_id != context_.data_account_id) return;
          ixo_client::PinnedScope scope{};
          // Text that doesn't parse leaves the current scope as it is.
          if (!ParsePinnedTabScope(text, scope)) return;
          host_.ApplySyncedPinnedScope(static_cast<int>(scope));
        };
        // Hands on the lookup the caller supplied, so a setting that names a Space can be matched
        // to a local one.
        hooks.resolveSpaceUuid = local_space_id;
        hooks.applyDefaultSpace = [this, account_id](const std::string& id) {
          if (account_id != context_.data_account_id) return;
          if (IxoSpaceManager* manager = context_.services.space_manager().manager()) {
            manager->SetDefaultSpaceId(id);
          }
        };
        return IxoSyncableSettings(&context_.preferences, run_on_ui, sidecar, std::move(hooks));
      };
  // Without a Space manager the answer is the fixed id "default-space", never an empty string.
  config.default_space_hook = [this]() -> std::string {
    IxoSpaceManager* manager = context_.services.space_manager().manager();
    return manager ? manager->DefaultSpaceId() : std::string("default-space");
  };
  config.space_ledger_path = account_dir + L"\\sync\\spaces.json";
  // Null for another account or a closed store. Deferred saves are flushed before the manager is
  // handed out, so the sync doesn't work on a store that still lacks them.
  config.space_manager = [this, account_id]() -> IxoSpaceManager* {
    if (account_id != context_.data_account_id || !context_.local_store.is_open()) return nullptr;
    host_.FlushStoreSaves();
    return context_.services.space_manager().manager();
  };
  // Tells apart the reasons for a null manager: true means this account's store is just closed,
  // false covers a different data account.
  config.space_store_closed = [this, account_id] {
    return account_id == context_.data_account_id && !context_.local_store.is_open();
  };
  config.profile_ids = [this] { return AllProfileIds(); };
  config.create_profile = [this](const std::string& name,
                                 std::function<void(const std::string&)> done) {
    // Queued before the host is asked, so a creation that completes during the call already finds
    // its callback. Requests for one name line up behind each other.
    pending_profile_creations_[name].push_back(std::move(done));
    host_.CreateProfileForSync(name);
  };
  config.hidden_spaces_sink = [this, account_id](const std::set<std::string>& ids) {
    if (account_id != context_.data_account_id) return;
    if (IxoSpaceManager* manager = context_.services.space_manager().manager()) {
      manager->SetHiddenSpaceIds(ids);
    }
  };
  // The service gets a pointer to the controller's own object. It is declared before key_service_
  // and so outlives it.
  config.launch_metrics = &launch_metrics_;
  config.bookmark_table_path = account_dir + L"\\sync\\bookmarks-cursors.json";
  config.pin_table_path = account_dir + L"\\sync\\pins-cursors.json";
  config.url_rule_table_path = account_dir + L"\\sync\\urlrules-cursors.json";
  config.local_store_hooks = MakeLocalStoreHooks();
  // Replaces the opener MakeLocalStoreHooks set. That one is bound to the data account of the
  // moment, this one to the account the service is built for, which need not be the same yet.
  config.local_store_hooks.openStore = [this, account_id]() -> LocalStore* {
    return account_id == context_.data_account_id && context_.local_store.is_open()
               ? &context_.local_store
               : nullptr;
  };
  // The account id travels with the hint, and the data types are copied into the int32_t list the
  // bridge takes.
  config.chromium_hint_sink = [this, account_id](const std::string& topic,
                                                 const std::vector<int>& data_types,
                                                 const std::string& source) {
    context_.services.sync_bridge().ForwardHint(
        account_id, topic, std::vector<int32_t>(data_types.begin(), data_types.end()), source);
  };
  return config;
}

LocalStoreSyncHooks IxoSyncController::MakeLocalStoreHooks() {
  LocalStoreSyncHooks hooks;
  // Bound to the account of this moment: after a switch the accesses of the
  // old account's engine reach no database at all.
  hooks.openStore = [this, account = context_.data_account_id]() -> LocalStore* {
    // Checked on each call, so a store that was closed in the meantime gives null and not a
    // pointer kept from earlier.
    return account == context_.data_account_id && context_.local_store.is_open()
               ? &context_.local_store
               : nullptr;
  };
  // Read by the store's change hook once saves schedule sync rounds; that
  // waits for the sync key service.
  hooks.setSyncWriting = [this](bool on) { writing_ = on; };
  hooks.itemsChanged = [this] { host_.SyncedRowsLanded(); };
  hooks.flushDeferredWrites = [this] { host_.FlushStoreSaves(); };
  // The manager reloads its rules before the host is told, so whoever reacts to the notice finds
  // the new ones.
  hooks.urlRulesChanged = [this] {
    if (IxoSpaceManager* manager = context_.services.space_manager().manager()) {
      manager->LoadUrlRules();
    }
    host_.SyncedUrlRulesLanded();
  };
  return hooks;
}

void IxoSyncController::OnStatusChanged() {
  if (!key_service_) return;
  const SyncServiceStatus* status = key_service_->Status();
  if (!status) return;
  // Built anew from each status and handed over as a whole, so a profile that is no longer exposed
  // loses its key without a separate removal.
  std::map<std::string, IxoSyncBridgeAccess::ProfileKey> keys;
  for (const auto& [profile, key] : status->exposedProfiles) {
    keys[profile] = {key.first, key.second};
  }
  // The keys and the metrics switch are brought up to date before the host announces the change,
  // so listeners that query at once see the new state.
  context_.services.sync_bridge().ReplaceProfileKeys(keys);
  launch_metrics_.SetEnabled(status->paired);
  host_.SyncStateChanged();
}

void IxoSyncController::OnDefaultSpaceRoleMoved(const std::string& space_id) {
  if (IxoSyncKeyServiceAccess* keys = Keys()) keys->NoteDefaultSpaceHandOff(space_id);
}

void IxoSyncController::OnLocalStoreSaved() {
  // Rows the sync itself is landing start no round of their own.
  IxoSyncKeyServiceAccess* keys = Keys();
  // setSyncWriting raises writing_ around the sync's own writes. Without this test, landing rows
  // would count as local edits and ask for another round.
  if (keys && !writing_) keys->NoteLocalRowsChanged();
}

// Answers the oldest request for the name. With two waiting for "Work", the first id goes to the
// first callback and the second id to the other; a third call returns false. False also tells the
// caller that the profile wasn't created through this queue.
bool IxoSyncController::CompleteProfileCreation(const std::string& name,
                                                const std::string& profile_id) {
  auto found = pending_profile_creations_.find(name);
  if (found == pending_profile_creations_.end()) return false;
  // Taken out of the queue, and an emptied entry erased, before the callback runs. The callback
  // may ask for another profile of the same name, which would change this map while `found` is
  // still in use.
  std::function<void(const std::string&)> done = std::move(found->second.front());
  found->second.pop_front();
  if (found->second.empty()) pending_profile_creations_.erase(found);
  if (done) done(profile_id);
  return true;
}

std::string IxoSyncController::AccountPhaseName() {
  const SyncServiceStatus* status = key_service_ ? key_service_->Status() : nullptr;
  if (!status) return SyncPhaseName(kSyncPhaseNone);
  const ProfileSyncStatus product = ProductSyncRecord(*status);
  const SyncStatusRecords summary = context_.services.profiles().SyncStatusSummary(product);
  return SyncPhaseName(AggregateSyncPhase(summary, status->enabled).phase);
}

}  // namespace ixo_client
