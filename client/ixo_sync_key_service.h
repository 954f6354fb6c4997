// The user-interface-thread face of end-to-end-encrypted sync for one
// signed-in account. Every operation returns at once and queues a task on the
// service's own worker thread, which also runs the sync engine's rounds; a
// task's completion comes back on the user-interface thread, after the status
// block has been refreshed, and never after the service is gone. Created,
// replaced and destroyed by the coordinator; failures arrive as KeyStatus.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ixo_account_key_ring.h"
#include "ixo_key_server_client.h"
#include "ixo_key_status.h"
#include "ixo_sync_bookmark_access.h"
#include "ixo_sync_engine.h"
#include "ixo_sync_key_service_access.h"
#include "ixo_sync_keys.h"
#include "ixo_sync_sidecar_file.h"

namespace ixo_client {

class IxoAuth;
class IxoSpaceManager;
namespace sync {
class OwnedKindAdapter;
}
class SyncLaunchMetrics;

// The service's status block; written only on the user-interface thread from
// the worker's snapshots.
struct SyncServiceStatus {
  enum Unlock : int32_t {
    kUnknown = 0,
    kWorking = 1,
    kUnlocked = 2,
    kNeedsJoin = 3,
    kNotSignedIn = 4,
    kFailed = 5,
  };

  int32_t unlock = kUnknown;
  bool paired = false;
  bool needsPairing = false;
  bool needsPairingActionable = false;
  std::string deviceKeyId;
  // Local profile id to (remote profile uuid, profile key hex).
  std::map<std::string, std::pair<std::string, std::string>> exposedProfiles;
  std::string lastError;
  bool active = false;
  std::string outcome;
  int32_t pages = 0;
  bool needsReconfiguration = false;
  bool resetOperationPending = false;
  bool streamHealthy = false;
  int32_t phase = sync::kPhaseChecking;
  std::optional<int64_t> lastSuccessMs;
  int64_t roundsStarted = 0;
  bool enabled = false;
  int32_t pulled = 0, applied = 0, refused = 0, parked = 0, pushed = 0, conflicts = 0,
          tombstones = 0;
  std::string settingsResult = "skipped";
  std::map<std::string, sync::OwnedKindCounters> kinds;
  // Not part of the value: kept when a snapshot is published.
  std::function<void()> statusChanged;
};
const char* SyncUnlockStateName(int32_t unlock);

// How the worker gets the account's access tokens; any thread.
struct SyncCredentials {
  // A token with more than 60 s left whose subject is the argument, or "".
  std::function<std::string(const std::string& subject)> freshToken;
  // The next freshToken call refreshes.
  std::function<void()> invalidate;
};
SyncCredentials CredentialsFromAuth(IxoAuth* auth);

// The worker's pacing; tests shorten it.
struct SyncRoundTiming {
  int64_t fullIntervalMs = 60000;       // the invalidation stream is not live
  int64_t liveFullIntervalMs = 300000;  // the stream is live
  int64_t debounceMs = 2000;            // after the last change note
  // How long a round waits for a profile it asked the engine to make; one
  // still unmade then is looked at again by later rounds.
  int64_t profileCreationWaitMs = 60000;
};

// Runs a closure on the user-interface thread and waits; false when it did
// not run there.
using RunOnUiFunction = std::function<bool(const std::function<void()>&)>;

// What the coordinator gives the worker for one account.
struct NativeSyncConfig {
  std::wstring marker_path;        // <account>\sync\marker.json
  std::wstring engine_state_path;  // the engine's own key/value metadata
  std::wstring sidecar_path;       // IxoSyncSidecars.json (stamps, default-Space mirror)
  std::string client_version;      // "windows/" + product version
  // The synced preferences, built on the worker thread for each new engine.
  std::function<std::vector<sync::SyncableSetting>(
      const RunOnUiFunction& run_on_ui, sync::IxoSyncSidecarFile* sidecar,
      const std::function<std::optional<std::string>(const std::string&)>& local_space_id)>
      settings_list_hook;
  // UI thread: the local id of the default Space.
  std::function<std::string()> default_space_hook;
  std::wstring space_ledger_path;  // <account>\sync\spaces.json
  // UI thread: the account's Space model, or null while it is not available.
  std::function<IxoSpaceManager*()> space_manager;
  // UI thread: true only while the account's local store is closed.
  std::function<bool()> space_store_closed;
  // UI thread: the engine profile ids, "Default" always among them.
  std::function<std::set<std::string>()> profile_ids;
  // UI thread: starts an engine profile of that name; `done` gets its id.
  std::function<void(const std::string& name, std::function<void(const std::string&)> done)>
      create_profile;
  // UI thread: the local ids of Spaces the account keeps hidden or deleted.
  std::function<void(const std::set<std::string>&)> hidden_spaces_sink;
  SyncLaunchMetrics* launch_metrics = nullptr;  // Not owned; may be null.
  std::wstring bookmark_table_path;             // <account>\sync\bookmarks-cursors.json
  std::wstring pin_table_path;                  // <account>\sync\pins-cursors.json
  std::wstring url_rule_table_path;             // <account>\sync\urlrules-cursors.json
  // Handed to the data accesses; the clean-up uses the store through it.
  LocalStoreSyncHooks local_store_hooks;
  // UI thread: a hint for the engine's own sync (namespace suffix, data
  // types, source client id).
  std::function<void(const std::string&, const std::vector<int>&, const std::string&)>
      chromium_hint_sink;
  // Worker thread: a site's icon as a size x size bitmap; FetchSiteFavicon
  // when empty.
  std::function<bool(const std::string& page_url, int32_t size, std::string* bitmap)>
      fetch_favicon;
  SyncRoundTiming timing;
};

class IxoSyncKeyService final : public IxoSyncKeyServiceAccess {
 public:
  class Worker;

  enum class SetupRoute : int32_t {
    kDone = 0,
    kReadyToPair = 1,
    kConfirmRecoveryCode = 2,
    kNotSignedIn = 3,
    kChooseJoin = 4,
    kIntroduction = 5,
    kNeedsReconfiguration = 6,
    kError = 7,
  };

  struct DeviceList {
    keys::KeyStatus status;
    std::vector<keys::DeviceRecord> devices;
    std::vector<keys::PendingApproval> pending;
  };

  using LocalProfilesHook = std::function<std::vector<keys::LocalProfile>()>;
  using StatusCallback = std::function<void(keys::KeyStatus)>;

  // UI thread. The sink window is made by the first service of the process.
  IxoSyncKeyService(const std::wstring& account_dir, std::string account_id, IxoAuth* auth,
                    LocalProfilesHook local_profiles, std::function<void()> status_changed,
                    NativeSyncConfig config);
  IxoSyncKeyService(const std::wstring& account_dir, std::string account_id,
                    SyncCredentials credentials, LocalProfilesHook local_profiles,
                    std::function<void()> status_changed, NativeSyncConfig config);
  // Stops the worker and returns at once; a running task winds down alone.
  ~IxoSyncKeyService() override;
  IxoSyncKeyService(const IxoSyncKeyService&) = delete;
  IxoSyncKeyService& operator=(const IxoSyncKeyService&) = delete;

  const std::string& account_id() const { return account_id_; }
  // Valid while the service exists; UI thread.
  const SyncServiceStatus* Status() const { return status_.get(); }
  void SilentUnlockAndResolve();
  // Waits for the automation verbs (their key operation "resolve"); a
  // pairing made during a round runs the same task from the worker.
  void ResolveMappings();
  void BeginSetup(std::function<void(SetupRoute, keys::KeyStatus)> done);
  void Bootstrap(std::function<void(keys::KeyStatus, std::string recovery_code)> done);
  void RequestJoin(std::function<void(keys::KeyStatus, keys::JoinTicket)> done);
  void PollJoin(const std::string& request_id,
                std::function<void(keys::KeyStatus, keys::JoinPoll)> done);
  void CancelJoin(const std::string& request_id);
  void JoinWithRecoveryCode(const std::string& code, StatusCallback done);
  void StartPairing(std::function<void(keys::KeyStatus, keys::PairingCandidates)> done);
  void ApplyDecisions(std::vector<keys::PairingDecision> decisions, StatusCallback done);
  void Refresh(std::function<void(DeviceList)> done);
  void Approve(const keys::PendingApproval& approval, StatusCallback done);
  void Deny(const std::string& request_id, StatusCallback done);
  void SyncNow();
  // Takes this device out of the account's sync, or lets sync start over
  // on it; each ends in the journaled local clean-up.
  void RemoveThisDevice(StatusCallback done);
  void ResetSyncAndRemoveThisDevice(StatusCallback done);
  void ReconfigureSync(StatusCallback done);
  // A JSON summary of what the account holds on the sync server; changes
  // nothing.
  void PeekIxoData(std::function<void(std::string)> done);
  // `space_id` became the default Space / was deleted by the user.
  void NoteDefaultSpaceHandOff(const std::string& space_id) override;
  void NoteLocalSpaceDeleted(const std::string& space_id);

  // The debounced rounds; no task.
  void NoteSettingsChanged();
  void NoteSpacesChanged() override;
  void NoteLocalRowsChanged() override;

  // IxoSyncKeyServiceAccess.
  void NoteSyncedSettingChanged(int change_id) override;
  void NoteSpaceDeleted(const std::string& space_id) override;

 private:
  // The task gets the worker and answers its completion (may be empty).
  void Post(std::function<std::function<void()>(Worker&)> task);

  std::string account_id_;
  LocalProfilesHook local_profiles_;
  std::shared_ptr<SyncServiceStatus> status_;
  std::shared_ptr<Worker> worker_;
};

const char* SetupRouteName(IxoSyncKeyService::SetupRoute route);

}  // namespace ixo_client
