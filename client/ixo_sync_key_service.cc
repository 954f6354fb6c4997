// The service object, its sink window and the task and delivery mechanism:
// tasks run on the worker thread, their completions and the status
// snapshots they publish come back through one message-only window.

#include "ixo_sync_key_service.h"

#include <exception>
#include <mutex>
#include <thread>

#include "ixo_auth.h"
#include "ixo_logging.h"
#include "ixo_sync_key_service_worker.h"

namespace ixo_client {
namespace {

constexpr wchar_t kSinkClass[] = L"IxoSyncKeyServiceSink";
// Bounds how long a closure may wait to be started, not how long it may run; RunOnUiAndWait drops
// the limit once the closure is claimed.
constexpr DWORD kRunOnUiLimitMs = 10000;

// The claim leaves pending once, by compare-exchange: the window's handler moves it to running,
// the waiting worker to abandoned, and the loser accepts the other's choice.
enum : int32_t { kClaimPending = 0, kClaimRunning = 1, kClaimAbandoned = 2 };

// Owns the heap-allocated function that PostToSyncSink put into lparam and deletes it after the
// run. Exceptions are caught here because one leaving this noexcept procedure would end the
// process.
LRESULT CALLBACK SinkWndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
  if (message != kSyncSinkMessage) return DefWindowProcW(window, message, wparam, lparam);
  auto* closure = reinterpret_cast<std::function<void()>*>(lparam);
  if (!closure) return 0;
  try {
    if (*closure) (*closure)();
  } catch (const std::exception& error) {
    LOG(ERROR) << "[IxoSyncKeys] delivery failed: " << error.what();
  } catch (...) {
    LOG(ERROR) << "[IxoSyncKeys] delivery failed";
  }
  delete closure;
  return 0;
}

// Closes a kernel handle when the last closure holding it lets go.
struct SharedEvent {
  explicit SharedEvent(HANDLE h) : handle(h) {}
  ~SharedEvent() {
    if (handle) CloseHandle(handle);
  }
  SharedEvent(const SharedEvent&) = delete;
  SharedEvent& operator=(const SharedEvent&) = delete;
  HANDLE handle;
};

// A worker snapshot carries an empty statusChanged, so plain assignment would erase the service's
// callback; the hook is moved out before the copy and put back after it.
void CopyStatusValue(const SyncServiceStatus& from, SyncServiceStatus* to) {
  std::function<void()> hook = std::move(to->statusChanged);
  *to = from;
  to->statusChanged = std::move(hook);
}

}  // namespace

HWND SyncKeyServiceSinkWindow() {
  // Windows delivers a window's messages to the thread that created it, so the first call has to
  // come from the user-interface thread. The result is kept for the process even when it is null.
  static HWND sink = [] {
    WNDCLASSEXW window_class = {};
    window_class.cbSize = sizeof(window_class);
    window_class.lpfnWndProc = SinkWndProc;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = kSinkClass;
    RegisterClassExW(&window_class);
    HWND made = CreateWindowExW(0, kSinkClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    if (!made) LOG(ERROR) << "[IxoSyncKeys] no sink window: " << GetLastError();
    return made;
  }();
  return sink;
}

// The message owns the heap copy once posted. With no window or a failed post the closure is
// destroyed here without running and the caller is not told; RunOnUiAndWait then reaches its time
// limit and answers false.
void PostToSyncSink(HWND sink, std::function<void()> closure) {
  auto* heap = new std::function<void()>(std::move(closure));
  if (!sink || !PostMessageW(sink, kSyncSinkMessage, 0, reinterpret_cast<LPARAM>(heap))) {
    delete heap;
  }
}

const char* SyncUnlockStateName(int32_t unlock) {
  switch (unlock) {
    case SyncServiceStatus::kUnknown: return "unknown";
    case SyncServiceStatus::kWorking: return "working";
    case SyncServiceStatus::kUnlocked: return "unlocked";
    case SyncServiceStatus::kNeedsJoin: return "needsJoin";
    case SyncServiceStatus::kNotSignedIn: return "notSignedIn";
    case SyncServiceStatus::kFailed: return "failed";
    default: return "unknown";
  }
}

const char* SetupRouteName(IxoSyncKeyService::SetupRoute route) {
  using Route = IxoSyncKeyService::SetupRoute;
  switch (route) {
    case Route::kDone: return "done";
    case Route::kReadyToPair: return "readyToPair";
    case Route::kConfirmRecoveryCode: return "confirmRecoveryCode";
    case Route::kNotSignedIn: return "notSignedIn";
    case Route::kChooseJoin: return "chooseJoin";
    case Route::kIntroduction: return "introduction";
    case Route::kNeedsReconfiguration: return "needsReconfiguration";
    case Route::kError: return "error";
  }
  return "error";
}

// Both functions keep the raw pointer, so auth has to outlive the calls made through them; the
// detached worker may still be finishing a task after the service's destructor has returned. A
// null auth leaves both functions empty.
SyncCredentials CredentialsFromAuth(IxoAuth* auth) {
  SyncCredentials credentials;
  if (!auth) return credentials;
  credentials.freshToken = [auth](const std::string& subject) {
    return auth->FreshAccessTokenForSubject(subject);
  };
  credentials.invalidate = [auth] { auth->InvalidateAccessToken(); };
  return credentials;
}

// ---------------------------------------------------------------------------
// Construction and shutdown.

IxoSyncKeyService::IxoSyncKeyService(const std::wstring& account_dir, std::string account_id,
                                     IxoAuth* auth, LocalProfilesHook local_profiles,
                                     std::function<void()> status_changed,
                                     NativeSyncConfig config)
    : IxoSyncKeyService(account_dir, std::move(account_id), CredentialsFromAuth(auth),
                        std::move(local_profiles), std::move(status_changed),
                        std::move(config)) {}

IxoSyncKeyService::IxoSyncKeyService(const std::wstring& account_dir, std::string account_id,
                                     SyncCredentials credentials,
                                     LocalProfilesHook local_profiles,
                                     std::function<void()> status_changed,
                                     NativeSyncConfig config)
    : account_id_(std::move(account_id)),
      local_profiles_(std::move(local_profiles)),
      status_(std::make_shared<SyncServiceStatus>()) {
  worker_ = std::make_shared<Worker>(account_dir, account_id_, std::move(credentials),
                                     std::move(config));
  status_->statusChanged = std::move(status_changed);
  // Attach comes before the thread starts, so the first task already finds the status block, the
  // window and the profile hook.
  worker_->Attach(status_, SyncKeyServiceSinkWindow(), local_profiles_);
  // The thread holds its own reference to the worker, which lets the service be destroyed without
  // joining. Exceptions are logged here, since one leaving the noexcept lambda would end the
  // process.
  std::thread([worker = worker_]() mutable noexcept {
    try {
      std::shared_ptr<Worker> owner = worker->Loop();
      // Both references go here, so the worker ends on this thread.
      worker.reset();
      owner.reset();
    } catch (const std::exception& error) {
      LOG(ERROR) << "[IxoSync] worker thread ended: " << error.what();
    } catch (...) {
      LOG(ERROR) << "[IxoSync] worker thread ended";
    }
  }).detach();
}

IxoSyncKeyService::~IxoSyncKeyService() {
  Worker* worker = worker_.get();
  worker->Stop(std::move(worker_));
  // The worker and its queued deliveries hold the block only weakly. Dropping it here makes their
  // lock fail, so messages already in the window's queue do nothing once the service is gone.
  status_.reset();
}

// ---------------------------------------------------------------------------
// Tasks and deliveries.

void IxoSyncKeyService::Post(std::function<std::function<void()>(Worker&)> task) {
  // The task captures a plain pointer because a shared one, stored in the worker's own queue,
  // would keep the worker alive through itself.
  Worker* worker = worker_.get();
  worker->Enqueue([worker, task = std::move(task)] {
    std::function<void()> completion = task(*worker);
    // A worker told to stop publishes nothing, so the caller's done callback is dropped, not
    // called with a failure.
    if (worker->stopping()) return;
    worker->Publish(std::move(completion));
  });
}

// Takes the snapshot on the worker thread and sends it by value with the completion in one
// message, so the user-interface thread gets a finished copy and needs no lock on the engine or
// the keys.
void IxoSyncKeyService::Worker::Publish(std::function<void()> completion) {
  SyncServiceStatus snapshot = SnapshotStatus();
  PostToSyncSink(sink_window_, [status = status_, snapshot = std::move(snapshot),
                                completion = std::move(completion)] {
    std::shared_ptr<SyncServiceStatus> block = status.lock();
    if (!block) return;
    // Copied before the completion runs, so a callback that reads Status() sees the state its own
    // task left behind. statusChanged comes last, and also follows a task without a completion.
    CopyStatusValue(snapshot, block.get());
    if (completion) completion();
    // The completion may have destroyed the service; the block is ours.
    if (block->statusChanged) block->statusChanged();
  });
}

// Runs the closure through the sink window while the worker blocks. It must not be called from the
// user-interface thread, which would then wait for a message it cannot process.
bool IxoSyncKeyService::Worker::RunOnUiAndWait(const std::function<void()>& closure) {
  if (stopping_.load()) return false;
  HANDLE made = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!made) return false;
  auto event = std::make_shared<SharedEvent>(made);
  auto claim = std::make_shared<std::atomic<int32_t>>(kClaimPending);
  // Everything is captured by value: after a timeout this function returns while the message may
  // still be queued, and its handler then uses the claim and the event without this stack frame.
  PostToSyncSink(sink_window_, [closure, event, claim, status = status_] {
    int32_t expected = kClaimPending;
    // The exchange fails when the worker has given up, and the expiry check skips the closure when
    // the service is gone. The event is set in both cases, so a worker still waiting wakes up.
    if (claim->compare_exchange_strong(expected, kClaimRunning) && !status.expired()) {
      closure();
    }
    SetEvent(event->handle);
  });
  if (WaitForSingleObject(event->handle, kRunOnUiLimitMs) == WAIT_OBJECT_0) {
    return !status_.expired();
  }
  int32_t expected = kClaimPending;
  // After 10000 ms a claim still at 0 becomes 2 here, and a later delivery fails its own exchange
  // and skips the closure. If the handler already made it 1, this exchange fails and the closure
  // counts as started.
  if (claim->compare_exchange_strong(expected, kClaimAbandoned)) return false;
  // The closure may use objects the caller frees after this call, so once it has started the
  // worker waits without a limit.
  WaitForSingleObject(event->handle, INFINITE);
  return !status_.expired();
}

// Builds the whole block afresh, so nothing lingers from an earlier snapshot: without an engine,
// active stays false, the counters stay 0 and settingsResult stays "skipped".
SyncServiceStatus IxoSyncKeyService::Worker::SnapshotStatus() {
  SyncServiceStatus snap;
  snap.unlock = unlock_state_;
  snap.paired = sync_keys_.IsPairedAndConfirmed();
  snap.needsPairing = sync_keys_.needs_pairing();
  snap.needsPairingActionable = sync_keys_.needs_pairing_actionable();
  snap.deviceKeyId = DeviceKeyIdOrEmpty();
  for (const auto& [local, resolved] : sync_keys_.ExposedProfiles()) {
    snap.exposedProfiles[local] = {resolved.uuid, resolved.keyHex};
  }
  snap.lastError = last_error_;
  if (engine_) {
    snap.active = true;
    const sync::RoundReport& report = engine_->last_round();
    snap.outcome = sync::RoundOutcomeName(static_cast<int32_t>(report.outcome));
    snap.pages = report.pages;
    snap.needsReconfiguration = engine_->marker_mirror().requiresReconfiguration;
    snap.enabled = engine_->space_sync_enabled();
    const sync::IxoSyncEngine::SpaceCounters& spaces = engine_->space_counters();
    snap.pulled = spaces.received;
    snap.applied = spaces.applied;
    snap.refused = spaces.refused;
    snap.parked = spaces.parked;
    snap.pushed = spaces.committed;
    snap.conflicts = spaces.commitConflicts;
    snap.tombstones = spaces.deletesCommitted;
    snap.settingsResult = engine_->settings_result();
    snap.kinds = engine_->kind_statistics();
    snap.streamHealthy = stream_healthy_.load();
    const sync::SyncEngineStatus engine_status = engine_->Status();
    snap.phase = engine_status.phase;
    if (engine_status.reachedUpToDate) snap.lastSuccessMs = engine_status.lastUpToDateMs;
    snap.roundsStarted = static_cast<int64_t>(engine_status.roundsStarted);
  }
  // Comes after the engine's part because it overrides the phase and needsReconfiguration values
  // set there; it also applies when there is no engine.
  if (IsSyncBlocked()) {
    snap.needsReconfiguration = true;
    snap.phase = sync::kPhaseNeedsAttention;
    const sync::SyncMarkerRecord record = marker_file_.ReadSyncMarkerRecord();
    snap.resetOperationPending = record.resetOperationId.has_value();
    // While a clean-up runs or the marker file records a reset or removal, the profile keys are
    // withheld and the account shows as unpaired. A block for another reason leaves both as the
    // key store reported them.
    if (cleanup_in_progress_ || record.resetOperationId || record.removalPending) {
      snap.exposedProfiles.clear();
      snap.paired = false;
    }
  }
  return snap;
}

// ---------------------------------------------------------------------------
// Operations.

void IxoSyncKeyService::SilentUnlockAndResolve() {
  // A failure stays shown until the task's own snapshot replaces it.
  if (status_->unlock == SyncServiceStatus::kUnknown) status_->unlock = SyncServiceStatus::kWorking;
  // The capture calls local_profiles_ at once, on the calling thread, so the task works on the
  // profiles as they were at the call, even if it waits behind others.
  Post(
      [locals = local_profiles_()](Worker& worker) -> std::function<void()> {
        worker.SilentUnlockTask(locals);
        return {};
      });
}

void IxoSyncKeyService::ResolveMappings() {
  Post(
      [locals = local_profiles_()](Worker& worker) -> std::function<void()> {
        worker.ResolveMappingsTask(locals);
        return {};
      });
}

void IxoSyncKeyService::BeginSetup(std::function<void(SetupRoute, keys::KeyStatus)> done) {
  Post([locals = local_profiles_(), done = std::move(done)](Worker& worker) {
    keys::KeyStatus status;
    const SetupRoute route = worker.SetupCheckTask(locals, &status);
    return std::function<void()>([done, route, status] { done(route, status); });
  });
}

void IxoSyncKeyService::Bootstrap(std::function<void(keys::KeyStatus, std::string)> done) {
  Post([done = std::move(done)](Worker& worker) {
    std::string code;
    const keys::KeyStatus status = worker.BootstrapTask(&code);
    return std::function<void()>([done, status, code = std::move(code)] { done(status, code); });
  });
}

void IxoSyncKeyService::RequestJoin(std::function<void(keys::KeyStatus, keys::JoinTicket)> done) {
  // Read at the call, not inside the task, so a cancel between the two shows: with 3 captured here
  // and one CancelJoin before the task runs, the task gets 3 while the counter stands at 4.
  const uint32_t generation = worker_->join_generation().load();
  Post([generation, done = std::move(done)](Worker& worker) {
    keys::JoinTicket ticket;
    const keys::KeyStatus status = worker.RequestJoinTask(generation, &ticket);
    return std::function<void()>([done, status, ticket] { done(status, ticket); });
  });
}

void IxoSyncKeyService::PollJoin(const std::string& request_id,
                                 std::function<void(keys::KeyStatus, keys::JoinPoll)> done) {
  const uint32_t generation = worker_->join_generation().load();
  Post([generation, request_id, done = std::move(done)](Worker& worker) {
    keys::JoinPoll poll;
    const keys::KeyStatus status = worker.PollJoinTask(request_id, generation, &poll);
    return std::function<void()>([done, status, poll] { done(status, poll); });
  });
}

void IxoSyncKeyService::CancelJoin(const std::string& request_id) {
  // Raised directly and not in a task, because a queued task would run only after the request or
  // poll it is meant to overtake.
  worker_->join_generation().fetch_add(1);
  if (request_id.empty()) return;
  Post([request_id](Worker& worker) -> std::function<void()> {
    worker.CancelJoinTask(request_id);
    return {};
  });
}

void IxoSyncKeyService::JoinWithRecoveryCode(const std::string& code, StatusCallback done) {
  Post([code, done = std::move(done)](Worker& worker) {
    const keys::KeyStatus status = worker.RecoveryCodeTask(code);
    return std::function<void()>([done, status] { done(status); });
  });
}

void IxoSyncKeyService::StartPairing(
    std::function<void(keys::KeyStatus, keys::PairingCandidates)> done) {
  Post([locals = local_profiles_(), done = std::move(done)](Worker& worker) {
    keys::PairingCandidates candidates;
    const keys::KeyStatus status = worker.StartPairingTask(locals, &candidates);
    return std::function<void()>(
        [done, status, candidates = std::move(candidates)] { done(status, candidates); });
  });
}

void IxoSyncKeyService::ApplyDecisions(std::vector<keys::PairingDecision> decisions,
                                       StatusCallback done) {
  Post([locals = local_profiles_(), decisions = std::move(decisions),
        done = std::move(done)](Worker& worker) {
    const keys::KeyStatus status = worker.ApplyDecisionsTask(decisions, locals);
    return std::function<void()>([done, status] { done(status); });
  });
}

void IxoSyncKeyService::Refresh(std::function<void(DeviceList)> done) {
  Post([done = std::move(done)](Worker& worker) {
    DeviceList list = worker.RefreshTask();
    return std::function<void()>([done, list = std::move(list)] { done(list); });
  });
}

void IxoSyncKeyService::Approve(const keys::PendingApproval& approval, StatusCallback done) {
  Post([approval, done = std::move(done)](Worker& worker) {
    const keys::KeyStatus status = worker.ApproveTask(approval);
    return std::function<void()>([done, status] { done(status); });
  });
}

void IxoSyncKeyService::Deny(const std::string& request_id, StatusCallback done) {
  Post([request_id, done = std::move(done)](Worker& worker) {
    const keys::KeyStatus status = worker.DenyTask(request_id);
    return std::function<void()>([done, status] { done(status); });
  });
}

void IxoSyncKeyService::SyncNow() {
  // The empty completion still goes through Publish, so the round's result reaches the status
  // block and statusChanged without a callback of its own.
  Post([](Worker& worker) -> std::function<void()> {
    worker.RunRound(&sync::IxoSyncEngine::RunFullRound);
    return {};
  });
}

void IxoSyncKeyService::RemoveThisDevice(StatusCallback done) {
  Post([done = std::move(done)](Worker& worker) {
    const keys::KeyStatus status = worker.RemoveThisDeviceTask();
    return std::function<void()>([done, status] { done(status); });
  });
}

void IxoSyncKeyService::ResetSyncAndRemoveThisDevice(StatusCallback done) {
  Post([done = std::move(done)](Worker& worker) {
    const keys::KeyStatus status = worker.ResetTask();
    return std::function<void()>([done, status] { done(status); });
  });
}

void IxoSyncKeyService::ReconfigureSync(StatusCallback done) {
  Post([done = std::move(done)](Worker& worker) {
    const keys::KeyStatus status = worker.ReconfigureTask();
    return std::function<void()>([done, status] { done(status); });
  });
}

void IxoSyncKeyService::PeekIxoData(std::function<void(std::string)> done) {
  Post([done = std::move(done)](Worker& worker) {
    std::string json = worker.PeekTask();
    return std::function<void()>([done, json = std::move(json)] { done(json); });
  });
}

void IxoSyncKeyService::NoteDefaultSpaceHandOff(const std::string& space_id) {
  Post(
      [space_id](Worker& worker) -> std::function<void()> {
        worker.DefaultSpaceHandOffTask(space_id);
        return {};
      });
}

void IxoSyncKeyService::NoteLocalSpaceDeleted(const std::string& space_id) {
  Post(
      [space_id](Worker& worker) -> std::function<void()> {
        worker.LocalSpaceDeletedTask(space_id);
        return {};
      });
}

void IxoSyncKeyService::NoteSettingsChanged() {
  // Settings changed while the worker's applying_remote flag is set are not noted; otherwise
  // applying incoming values could itself make another round due.
  if (worker_->applying_remote().load()) return;
  // Goes straight to the worker without a task, so the note itself publishes no snapshot; the
  // argument picks which kind of round becomes due.
  worker_->NoteChange(worker_->settings_round_due());
}

void IxoSyncKeyService::NoteSpacesChanged() { worker_->NoteChange(worker_->spaces_round_due()); }

void IxoSyncKeyService::NoteLocalRowsChanged() { worker_->NoteChange(worker_->rows_round_due()); }

// The id is ignored because every setting leads to the same settings round, and the call still
// passes the applying_remote check.
void IxoSyncKeyService::NoteSyncedSettingChanged(int /*change_id*/) { NoteSettingsChanged(); }

void IxoSyncKeyService::NoteSpaceDeleted(const std::string& space_id) {
  NoteLocalSpaceDeleted(space_id);
}

}  // namespace ixo_client
