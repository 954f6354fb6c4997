// The one object the sync key service's worker thread works on: every file,
// client and key object of one account, the sync engine once built, the
// worker's copy of the status and the task queue. Worker thread only, except
// the members marked otherwise. Built by IxoSyncKeyService; never re-targeted.
#pragma once

#include "ixo_windows.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "ixo_account_key_ring.h"
#include "ixo_device_key_store.h"
#include "ixo_invalidation_stream.h"
#include "ixo_key_records.h"
#include "ixo_key_server_client.h"
#include "ixo_profile_mapping.h"
#include "ixo_space_ledger_file.h"
#include "ixo_sync_owned_kind.h"
#include "ixo_sync_space_access.h"
#include "ixo_sync_command_transport.h"
#include "ixo_sync_engine.h"
#include "ixo_sync_bookmark_access.h"
#include "ixo_sync_engine_stores.h"
#include "ixo_sync_pin_access.h"
#include "ixo_sync_url_rule_access.h"
#include "ixo_sync_marker_file.h"
#include "ixo_sync_sidecar_file.h"
#include "ixo_sync_state_file.h"
#include "ixo_sync_key_service.h"
#include "ixo_sync_key_state.h"
#include "ixo_sync_keys.h"
#include "ixo_sync_owned_table.h"
#include "ixo_sync_protocol.h"

namespace ixo_client {

// The sink window's one message: LPARAM owns a heap std::function<void()>.
inline constexpr UINT kSyncSinkMessage = WM_APP + 1;
// The process-wide sink window, made on first use on the calling thread.
HWND SyncKeyServiceSinkWindow();
// Any thread: runs `closure` on the sink window's thread; dropped unrun when
// posting fails.
void PostToSyncSink(HWND sink, std::function<void()> closure);

class IxoSyncKeyService::Worker {
 public:
  using EngineRound = void (sync::IxoSyncEngine::*)() noexcept;

  Worker(const std::wstring& account_dir, std::string account_id, SyncCredentials credentials,
         NativeSyncConfig config);
  ~Worker();
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  // Wiring by the service right after construction (UI thread).
  void Attach(std::weak_ptr<SyncServiceStatus> status, HWND sink, LocalProfilesHook profiles);

  // Queue (any thread).
  void Enqueue(std::function<void()> runner);
  // Closes the queue, drops queued tasks and stops the engine (UI thread).
  // The service hands over its own reference, so the worker (whose stream
  // may take a while to stop) is always destroyed on the worker thread.
  void Stop(std::shared_ptr<Worker> owner);
  // The thread function; answers the service's reference once stopped.
  std::shared_ptr<Worker> Loop();
  void NoteChange(bool* flag);

  // Worker thread.
  [[nodiscard]] bool RunOnUiAndWait(const std::function<void()>& closure);
  SyncServiceStatus SnapshotStatus();
  void Publish(std::function<void()> completion);
  void RunTimedRound(EngineRound round);
  void RunRound(EngineRound round);
  bool IsSyncBlocked();
  sync::IxoSyncEngine* EnsureEngine();
  void DropEngine();
  void UpdateLaunchMetrics();
  // Icons for synced bookmarks and pinned tabs that have none.
  void BackfillFavicons();
  std::optional<std::string> SpaceGlobalUuid(const std::string& local_id);
  std::optional<std::string> LocalSpaceIdForGlobalUuid(const std::string& uuid);
  // Any thread.
  void ForwardChromiumHint(const std::string& suffix, const std::vector<int>& data_types,
                           const std::string& source);

  // The flows (worker thread).
  void SilentUnlockTask(const std::vector<keys::LocalProfile>& locals);
  void ResolveMappingsTask(const std::vector<keys::LocalProfile>& locals);
  // After a pairing made during a round: the profile resolution over the
  // local profiles as they are now.
  void RefreshLocalProfiles();
  SetupRoute SetupCheckTask(const std::vector<keys::LocalProfile>& locals,
                            keys::KeyStatus* status);
  keys::KeyStatus BootstrapTask(std::string* recovery_code);
  keys::KeyStatus RequestJoinTask(uint32_t generation, keys::JoinTicket* ticket);
  keys::KeyStatus PollJoinTask(const std::string& request_id, uint32_t generation,
                               keys::JoinPoll* poll);
  void CancelJoinTask(const std::string& request_id);
  keys::KeyStatus RecoveryCodeTask(const std::string& code);
  keys::KeyStatus StartPairingTask(const std::vector<keys::LocalProfile>& locals,
                                   keys::PairingCandidates* candidates);
  keys::KeyStatus ApplyDecisionsTask(const std::vector<keys::PairingDecision>& decisions,
                                     const std::vector<keys::LocalProfile>& locals);
  DeviceList RefreshTask();
  keys::KeyStatus ApproveTask(const keys::PendingApproval& approval);
  keys::KeyStatus DenyTask(const std::string& request_id);
  void DefaultSpaceHandOffTask(const std::string& space_id);
  keys::KeyStatus ClearLocalSyncState(bool removal);
  keys::KeyStatus JournalResetOperation(const std::string& operation_id);
  keys::KeyStatus SubmitResetOperation(const std::string& operation_id);
  keys::KeyStatus RemoveThisDeviceTask();
  keys::KeyStatus ResetTask();
  keys::KeyStatus ReconfigureTask();
  std::string PeekTask();
  void LocalSpaceDeletedTask(const std::string& space_id);

  bool stopping() const { return stopping_.load(); }
  std::atomic<uint32_t>& join_generation() { return join_generation_; }
  std::atomic<bool>& applying_remote() { return applying_remote_; }
  std::weak_ptr<SyncServiceStatus> status_ref() const { return status_; }
  HWND sink() const { return sink_window_; }
  bool* settings_round_due() { return &settings_round_due_; }
  bool* spaces_round_due() { return &spaces_round_due_; }
  bool* rows_round_due() { return &rows_round_due_; }
  void RequestFullRoundNow();

 private:
  class DomainKeyProvider final : public sync::SyncKeySource {
   public:
    explicit DomainKeyProvider(keys::DomainKeys* keys) : keys_(*keys) {}
    bool Load(std::vector<uint8_t>& key) override;

   private:
    keys::DomainKeys& keys_;
  };

  std::string TokenFor() const;
  void InvalidateToken() const;
  void SetUnlockFrom(const keys::KeyStatus& status, keys::UnlockOutcome outcome);
  void StartInvalidationStream();
  void OnInvalidation(const InvalidationEvent& event, const std::string& own_id);
  void SeedDefaultSpaceRegister();
  // Tells the user interface which local Spaces the ledger keeps hidden:
  // after every ledger save and once when the engine starts, so a Space
  // hidden here or on another device stays hidden across a restart.
  void PublishHiddenSpaces(const sync::SpaceSyncTable& table);
  std::string DeviceKeyIdOrEmpty();
  bool ClearLocalStoreSyncIds();

  std::atomic<bool> stopping_{false};
  int64_t metrics_generation_ = 0;
  bool has_metrics_generation_ = false;
  std::set<std::string> account_profiles_;
  std::set<std::string> default_flag_unreadable_;
  bool active_devices_counted_ = false;
  bool cleanup_in_progress_ = false;
  bool removal_pending_ = false;
  const NativeSyncConfig config_;
  const SyncCredentials credentials_;

  // Sync files.
  sync::SyncMarkerFile marker_file_;
  // Also holds the synced preferences' held values and the default-Space
  // mirror: the stamps keep the sidecar file to themselves until one store
  // carries both, since two caches over one file would drop each other's
  // writes.
  sync::SyncStateFile engine_state_file_;
  sync::IxoSyncSidecarFile sidecar_file_;
  OwnedTableFile bookmark_table_file_;
  OwnedTableFile pin_table_file_;
  OwnedTableFile url_rule_table_file_;
  // The owned kinds' accesses; rebuilt with each engine, after the kinds
  // that use them are gone.
  std::unique_ptr<IxoSyncBookmarkAccess> bookmark_access_;
  std::unique_ptr<IxoSyncPinAccess> pin_access_;
  std::unique_ptr<IxoSyncUrlRuleAccess> url_rule_access_;

  SyncCommandTransport command_transport_;
  keys::KeyServerClient key_server_;
  keys::DeviceKeyStore device_key_store_;
  keys::SyncKeyStateFile key_state_;
  keys::KeyRecordCodec profile_key_codec_;
  keys::AccountKeyRing account_keys_;
  keys::DeviceApprovals device_approvals_;
  keys::ProfileMapping profile_mapping_;
  keys::SyncKeys sync_keys_;
  keys::DomainKeys domain_keys_;
  DomainKeyProvider domain_key_provider_;

  // Engine side; empty until EnsureEngine. Declared before the engine, which
  // holds them, so they outlive it.
  sync::SpaceSyncTableFile space_ledger_file_;
  std::unique_ptr<IxoSyncSpaceAccess> space_access_;
  std::vector<std::unique_ptr<sync::OwnedKindAdapter>> owned_kinds_;
  std::unique_ptr<SyncCommandClient> command_client_;
  std::unique_ptr<sync::IxoSyncEngine> engine_;
  std::atomic<bool> applying_remote_{false};

  // Round requests, guarded by mutex_.
  std::optional<std::chrono::steady_clock::time_point> round_deadline_;
  bool settings_round_due_ = false;
  bool spaces_round_due_ = false;
  bool rows_round_due_ = false;
  bool full_round_due_ = false;
  bool wake_ = false;
  // The start hold: the loop waits until it is released or its time is up.

  std::weak_ptr<SyncServiceStatus> status_;
  HWND sink_window_ = nullptr;
  int32_t unlock_state_ = SyncServiceStatus::kUnknown;
  std::string last_error_;

  std::atomic<uint32_t> join_generation_{0};

  std::mutex mutex_;
  std::condition_variable wake_cv_;
  std::deque<std::function<void()>> queue_;
  bool queue_closed_ = false;
  std::shared_ptr<Worker> released_owner_;  // guarded by mutex_

  bool favicon_backfill_done_ = false;
  // Rows whose icon this worker tried to fetch; never cleared.
  std::set<std::string> favicon_attempted_;
  LocalProfilesHook local_profiles_hook_;
  std::string account_id_;
  std::atomic<bool> stream_healthy_{false};
  std::unique_ptr<InvalidationStream> invalidation_stream_;
};

}  // namespace ixo_client
