// The worker: its construction and wiring, the thread loop that runs tasks
// and rounds one at a time, and the engine it builds once this device is
// unlocked and paired.

#include "ixo_sync_key_service_worker.h"

#include <algorithm>
#include <exception>
#include <set>

#include "ixo_encoding.h"
#include "ixo_identity.h"
#include "ixo_invalidation_events.h"
#include "ixo_local_store.h"
#include "ixo_logging.h"
#include "ixo_recovery_code.h"
#include "ixo_string_util.h"
#include "ixo_sync_bookmark_kind.h"
#include "ixo_sync_launch_metrics.h"
#include "ixo_sync_pin_kind.h"
#include "ixo_sync_url_rule_kind.h"

namespace ixo_client {
namespace {

// One day in milliseconds, the longest single wait. A later deadline only makes the loop wake,
// find nothing due and wait again.
constexpr int64_t kLongestWaitMs = 86400000;
constexpr char kOwnNamespace[] = "chromium:ixo";
constexpr int32_t kOwnDataType = 2000;
constexpr char kDefaultSpaceSetting[] = "IxoDefaultSpaceUuid";

// Joins with a backslash unless the directory already ends in a separator: "C:\a" and "C:\a\" give
// the same path. An empty directory yields the bare leaf, a relative path.
std::wstring Under(const std::wstring& dir, const wchar_t* leaf) {
  if (dir.empty()) return leaf;
  const wchar_t last = dir.back();
  return (last == L'\\' || last == L'/') ? dir + leaf : dir + L"\\" + leaf;
}

}  // namespace

// On failure the caller's key is left as it was.
bool IxoSyncKeyService::Worker::DomainKeyProvider::Load(std::vector<uint8_t>& key) {
  keys::ByteString bytes;
  if (!keys_.DomainKey(&bytes).ok()) return false;
  key.assign(bytes.begin(), bytes.end());
  return true;
}

// The paths are read from config_, since the parameter has been moved from by then, so config_
// must be declared before the members that use it. Many members keep the address of another one,
// so the declaration order in the class also decides what is valid during construction and
// destruction.
IxoSyncKeyService::Worker::Worker(const std::wstring& account_dir, std::string account_id,
                                  SyncCredentials credentials, NativeSyncConfig config)
    : config_(std::move(config)),
      credentials_(std::move(credentials)),
      marker_file_(config_.marker_path),
      engine_state_file_(config_.engine_state_path),
      sidecar_file_(config_.sidecar_path),
      bookmark_table_file_(config_.bookmark_table_path),
      pin_table_file_(config_.pin_table_path),
      url_rule_table_file_(config_.url_rule_table_path),
      command_transport_(
          SyncServerBaseUrl(), [this] { return TokenFor(); }, [this] { InvalidateToken(); }),
      key_server_(
          SyncServerBaseUrl(), [this] { return TokenFor(); }, [this] { InvalidateToken(); }),
      device_key_store_(Under(account_dir, L"sync\\device_key.dat")),
      key_state_(Under(account_dir, L"sync\\key_state.json")),
      account_keys_(&key_server_, &device_key_store_, &key_state_,
                    keys::CurrentDeviceDescription()),
      device_approvals_(&key_server_, &account_keys_),
      profile_mapping_(&key_server_, &account_keys_, &key_state_, &profile_key_codec_),
      sync_keys_(&account_keys_, &profile_mapping_, &key_state_),
      domain_keys_(&key_server_, &account_keys_, &profile_key_codec_),
      domain_key_provider_(&domain_keys_),
      space_ledger_file_(config_.space_ledger_path),
      account_id_(std::move(account_id)) {
  sync_keys_.SetLogSink([](const std::string& text) { LOG(WARNING) << text; });
  if (SyncLaunchMetrics* metrics = config_.launch_metrics) {
    // Taken once and sent with each figure reported later, so the receiver can tell which
    // generation the figure belongs to.
    metrics_generation_ = metrics->Generation();
    has_metrics_generation_ = true;
    profile_mapping_.SetObservers(
        [this, metrics](const std::set<std::string>& uuids) {
          account_profiles_ = uuids;
          metrics->SetAccountProfiles(metrics_generation_, uuids);
        },
        [this, metrics](const std::string& uuid, bool flag) {
          metrics->SetDefaultFlag(metrics_generation_, uuid, flag);
        });
  }
}

IxoSyncKeyService::Worker::~Worker() {
  // The stream's reader thread calls back into this object: it goes first.
  invalidation_stream_.reset();
  // The engine holds a raw pointer to the command client, so it is stopped and destroyed before
  // the client.
  if (engine_) engine_->Stop();
  engine_.reset();
  command_client_.reset();
}

void IxoSyncKeyService::Worker::Attach(std::weak_ptr<SyncServiceStatus> status, HWND sink,
                                       LocalProfilesHook profiles) {
  // The weak status doubles as a sign of life: closures posted to the window check it and do
  // nothing once the service is gone. The profile hook must be set before the first engine is
  // built, as EnsureEngine copies it.
  status_ = std::move(status);
  sink_window_ = sink;
  local_profiles_hook_ = std::move(profiles);
}

// An empty token is the answer both when stopping and when no source is set. The stream and both
// transports take their tokens from here.
std::string IxoSyncKeyService::Worker::TokenFor() const {
  if (stopping_.load() || !credentials_.freshToken) return std::string();
  return credentials_.freshToken(account_id_);
}

void IxoSyncKeyService::Worker::InvalidateToken() const {
  if (!stopping_.load() && credentials_.invalidate) credentials_.invalidate();
}

// Failure gives an empty id, never a partly filled one.
std::string IxoSyncKeyService::Worker::DeviceKeyIdOrEmpty() {
  std::string id;
  if (!account_keys_.DeviceKeyId(&id).ok()) id.clear();
  return id;
}

// ---------------------------------------------------------------------------
// The queue and the loop.

void IxoSyncKeyService::Worker::Enqueue(std::function<void()> runner) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (queue_closed_) return;  // the runner dies unrun with this frame
    queue_.push_back(std::move(runner));
  }
  wake_cv_.notify_one();
}

// Called from outside the worker thread. The flag and the cancel come first, so a task already
// running can give up early. The owner is then parked for Loop to hand back, which keeps this
// object alive until the thread is done with it.
void IxoSyncKeyService::Worker::Stop(std::shared_ptr<Worker> owner) {
  stopping_.store(true);
  sync_keys_.Cancel();
  // Declared outside the locked block, so the unrun tasks are destroyed after the mutex is
  // released and whatever their captures do cannot deadlock on it.
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The engine slot changes only on the worker thread, under this mutex.
    if (engine_) engine_->Stop();
    queue_closed_ = true;
    dropped.swap(queue_);
    released_owner_ = std::move(owner);
    // Under the lock: once it is released the worker may end and free this.
    wake_cv_.notify_one();
  }
}

// The flag is one of the round-due members, which the mutex guards. All of them share one deadline
// and each note moves it: with a debounce of 500 ms, notes at 0 and 300 ms run together at 800 ms,
// not at 500.
void IxoSyncKeyService::Worker::NoteChange(bool* flag) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    round_deadline_ =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(config_.timing.debounceMs);
    *flag = true;
    // Makes the loop work out its wait again, since the one it is in was set for an older
    // deadline.
    wake_ = true;
  }
  wake_cv_.notify_one();
}

// Skips the debounce. Requests made before the loop gets to them merge into one round.
void IxoSyncKeyService::Worker::RequestFullRoundNow() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    full_round_due_ = true;
  }
  wake_cv_.notify_one();
}

// Order of precedence: closing, then queued tasks, then debounced rounds, then full rounds. The
// mutex is held except while a task or a round runs. The returned owner may be the last reference,
// so the caller must be done with the worker before letting it go.
std::shared_ptr<IxoSyncKeyService::Worker> IxoSyncKeyService::Worker::Loop() {
  using Clock = std::chrono::steady_clock;
  // A live stream announces changes, so its own interval applies then. The choice is made when the
  // next full round is scheduled; a stream that breaks later does not move a time already set.
  const auto interval = [this] {
    return std::chrono::milliseconds(stream_healthy_.load() ? config_.timing.liveFullIntervalMs
                                                            : config_.timing.fullIntervalMs);
  };
  std::unique_lock<std::mutex> lock(mutex_);
  Clock::time_point next_full = Clock::now() + interval();
  for (;;) {
    for (;;) {
      if (queue_closed_ || !queue_.empty() || full_round_due_ || wake_) break;
      Clock::time_point deadline = next_full;
      // The earlier of the two deadlines decides how long to sleep.
      if (round_deadline_ && *round_deadline_ < deadline) deadline = *round_deadline_;
      const Clock::time_point now = Clock::now();
      if (now >= deadline) break;
      // Rounded up: with 0.4 ms left, cutting to whole milliseconds would wait 0 ms and spin until
      // the deadline passes.
      const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
      wake_cv_.wait_for(lock, std::min(remaining, std::chrono::milliseconds(kLongestWaitMs)));
    }
    // Tested ahead of all work, so nothing starts once the queue is closed.
    if (queue_closed_) return std::move(released_owner_);
    // A note is no work in itself: clearing it and going back only recomputes the deadline.
    if (wake_) {
      wake_ = false;
      continue;
    }
    const Clock::time_point now = Clock::now();
    if (!queue_.empty()) {
      // Taken off the queue and run without the mutex, so other threads can enqueue or stop
      // meanwhile.
      std::function<void()> task = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      task();
      // The captures are released here, still without the mutex, as their destructors may call
      // back into this object.
      task = nullptr;
      lock.lock();
      continue;
    }
    if (round_deadline_ && *round_deadline_ <= now) {
      // The deadline and the flags are cleared together under the mutex before the rounds run. A
      // note arriving during a round then sets them afresh and gets a round of its own.
      round_deadline_.reset();
      const bool settings = std::exchange(settings_round_due_, false);
      const bool spaces = std::exchange(spaces_round_due_, false);
      const bool rows = std::exchange(rows_round_due_, false);
      lock.unlock();
      if (settings) RunTimedRound(&sync::IxoSyncEngine::RunSettingsRound);
      if (spaces) RunTimedRound(&sync::IxoSyncEngine::RunSpacesRound);
      if (rows) RunTimedRound(&sync::IxoSyncEngine::RunLocalChangeRound);
      lock.lock();
      continue;
    }
    if (full_round_due_ || next_full <= now) {
      // Cleared before the round, not after it, or a request made while it runs would be lost.
      full_round_due_ = false;
      // Counted from the start of this round, so a requested full round also pushes back the
      // periodic one.
      next_full = now + interval();
      lock.unlock();
      RunTimedRound(&sync::IxoSyncEngine::RunFullRound);
      lock.lock();
    }
  }
}

// ---------------------------------------------------------------------------
// Rounds.

void IxoSyncKeyService::Worker::RunTimedRound(EngineRound round) {
  // Without an engine or a confirmed pairing there is nothing to run and no new state to publish.
  // An existing engine goes on to RunRound, which checks for a block.
  if (!engine_ && !sync_keys_.IsPairedAndConfirmed()) return;
  RunRound(round);
  if (stopping_.load()) return;
  Publish(nullptr);
}

// Shared by the timed rounds and the key tasks. Without an engine it does nothing and reports
// nothing, so callers need not check first.
void IxoSyncKeyService::Worker::RunRound(EngineRound round) {
  sync::IxoSyncEngine* engine = EnsureEngine();
  if (!engine) return;
  (engine->*round)();
  // A reference into the engine, valid only while the engine stays in place.
  const sync::RoundReport& report = engine->last_round();
  LOG(INFO) << "[IxoSync] round outcome="
            << sync::RoundOutcomeName(static_cast<int32_t>(report.outcome))
            << " pages=" << report.pages << " marker_advanced=" << (report.markerAdvanced ? 1 : 0);
  // Only bookmarks and pinned tabs can lack an icon, so other kinds landing do not start a
  // backfill.
  bool landed = false;
  for (const char* kind : {"bookmarks", "pins"}) {
    auto found = engine->kind_statistics().find(kind);
    if (found != engine->kind_statistics().end() && found->second.landed > 0) landed = true;
  }
  for (const auto& [kind, counters] : engine->kind_statistics()) {
    if (counters.parked > 0) {
      LOG(INFO) << "[IxoSync] " << kind << " parked for another scope=" << counters.parked;
    }
  }
  // The first round of each worker backfills even if nothing landed, which picks up rows left
  // without an icon by an earlier run.
  if (landed || !favicon_backfill_done_) {
    favicon_backfill_done_ = true;
    BackfillFavicons();
  }
}

// Reads the record anew each time, so a mark written by any task counts at once. An unfinished
// clean-up, a journaled reset and the engine's own copy of the marker each block on their own.
bool IxoSyncKeyService::Worker::IsSyncBlocked() {
  const sync::SyncMarkerRecord record = marker_file_.ReadSyncMarkerRecord();
  if (record.requiresReconfiguration || cleanup_in_progress_ || record.resetOperationId) {
    return true;
  }
  return engine_ ? engine_->marker_mirror().requiresReconfiguration : false;
}

// ---------------------------------------------------------------------------
// The engine.

sync::IxoSyncEngine* IxoSyncKeyService::Worker::EnsureEngine() {
  // These checks come before the existing engine is returned, so an engine built earlier is not
  // handed out once sync is blocked or the keys are gone.
  if (stopping_.load() || IsSyncBlocked()) return nullptr;
  if (!account_keys_.CurrentArk() || !sync_keys_.IsPairedAndConfirmed()) return nullptr;
  if (engine_) return engine_.get();
  (void)DeviceKeyIdOrEmpty();

  // The id is looked up at each use instead of being copied into the client.
  command_client_ = std::make_unique<SyncCommandClient>(
      &command_transport_, [this] { return DeviceKeyIdOrEmpty(); });
  sync::SyncEngineConfig engine_config;
  engine_config.transport = command_client_.get();
  engine_config.keySource = &domain_key_provider_;
  engine_config.markerStore = &marker_file_;
  engine_config.stateStore = &engine_state_file_;
  engine_config.stampFile = &sidecar_file_;
  const RunOnUiFunction run_on_ui = [this](const std::function<void()>& closure) {
    return RunOnUiAndWait(closure);
  };
  if (config_.settings_list_hook) {
    // Must come before the settings list is made, which works on the same sidecar file.
    SeedDefaultSpaceRegister();
    engine_config.settings = config_.settings_list_hook(
        run_on_ui, &sidecar_file_,
        [this](const std::string& uuid) { return LocalSpaceIdForGlobalUuid(uuid); });
  }
  engine_config.nowMs = [] { return UnixTimeMs(); };
  // Local ids for Spaces that arrive from other devices.
  engine_config.newUuid = [] { return NewUuidString(); };
  engine_config.clientVersion = config_.client_version;
  engine_config.requestFullRound = [this] {
    // Called during a round: the loop finds the flag once the round is over.
    std::lock_guard<std::mutex> lock(mutex_);
    full_round_due_ = true;
  };
  engine_config.settingsWriteGuard = [this](bool on) { applying_remote_.store(on); };
  // Without a Space model hook or ledger this service syncs no Spaces at all.
  if (config_.space_manager && !config_.space_ledger_path.empty()) {
    IxoSyncSpaceAccess::ProfileHooks profile_hooks;
    profile_hooks.listLocalProfiles = local_profiles_hook_;
    profile_hooks.createLocalProfile = config_.create_profile;
    // A new pairing gives a local profile its account profile: its key and
    // account-default flag follow at once, not at the next unlock.
    profile_hooks.onProfilesBound = [this] { RefreshLocalProfiles(); };
    // Its presence also decides whether bookmarks, pins and URL rules sync, as the conditions
    // below show.
    space_access_ = std::make_unique<IxoSyncSpaceAccess>(
        &key_state_, &profile_mapping_,
        [this](std::function<void()> closure) { return RunOnUiAndWait(closure); },
        config_.space_manager, config_.space_store_closed, config_.profile_ids,
        std::move(profile_hooks));
    space_access_->SetProfileCreationWait(
        std::chrono::milliseconds(config_.timing.profileCreationWaitMs));
  }
  if (space_access_) {
    engine_config.spaceAccess = space_access_.get();
    engine_config.spaceStore = &space_ledger_file_;
    // Each write of the ledger can change which Spaces are hidden. The callback relies on
    // space_access_, so DropEngine clears it before the access goes.
    space_ledger_file_.afterWrite = [this](const sync::SpaceSyncTable& table) {
      PublishHiddenSpaces(table);
    };
  }
  // Old adapters point at the old accesses, so they go before those are replaced.
  owned_kinds_.clear();
  // Bookmarks, pinned tabs and URL rules, each over its own access to the
  // account's database and its own table file, in that order; none without
  // a Space access.
  if (space_access_ && config_.local_store_hooks.openStore &&
      !config_.bookmark_table_path.empty() && !config_.pin_table_path.empty()) {
    bookmark_access_ =
        std::make_unique<IxoSyncBookmarkAccess>(run_on_ui, config_.local_store_hooks);
    pin_access_ = std::make_unique<IxoSyncPinAccess>(run_on_ui, config_.local_store_hooks);
    owned_kinds_.push_back(std::make_unique<sync::BookmarkOwnedKind>(
        bookmark_access_.get(), &bookmark_table_file_, [] { return keys::RandomUuidV4(); },
        [] { return NewUuidString(); }));
    owned_kinds_.push_back(std::make_unique<sync::PinOwnedKind>(
        pin_access_.get(), &pin_table_file_, [] { return NewUuidString(); }));
    // URL rules are optional: without a table path the other two kinds still sync.
    if (!config_.url_rule_table_path.empty()) {
      url_rule_access_ =
          std::make_unique<IxoSyncUrlRuleAccess>(run_on_ui, config_.local_store_hooks);
      owned_kinds_.push_back(std::make_unique<sync::UrlRuleOwnedKind>(url_rule_access_.get(),
                                                                      &url_rule_table_file_));
    }
  }
  // The engine gets raw pointers, so owned_kinds_ has to keep the adapters for as long as the
  // engine lives.
  for (const std::unique_ptr<sync::OwnedKindAdapter>& kind : owned_kinds_) {
    if (kind) engine_config.kinds.push_back(kind.get());
  }
  auto engine = std::make_unique<sync::IxoSyncEngine>(std::move(engine_config));
  {
    // Stop reads this slot from another thread, so it is filled under the mutex, while the slower
    // construction above runs without it.
    std::lock_guard<std::mutex> lock(mutex_);
    engine_ = std::move(engine);
    // Stop may have run since the check at the top and found the slot empty; nobody else would
    // then stop this engine.
    if (stopping_.load()) engine_->Stop();
  }
  LOG(INFO) << "[IxoSync] engine started";
  StartInvalidationStream();
  // The Space gate opens with the engine (arming the first full replay),
  // else no Space, bookmark, pin or URL rule ever syncs.
  if (space_access_) {
    // Publishes the stored state first, so the sink knows the hidden Spaces before a round changes
    // anything.
    PublishHiddenSpaces(space_ledger_file_.ReadSpaceSyncTable());
    engine_->SetSpaceGate(true);
    // Runs inside this call, so the RunRound that builds the engine performs this round and then
    // the one it was asked for.
    engine_->RunMaintenanceRound();
  }
  return engine_.get();
}

// Safe to call without an engine. The stream goes first because its hooks call into this object
// from another thread.
void IxoSyncKeyService::Worker::DropEngine() {
  std::unique_ptr<InvalidationStream> stream = std::move(invalidation_stream_);
  stream.reset();
  // Cleared after the stream is gone, so a late report from it cannot set the flag again.
  stream_healthy_.store(false);
  std::unique_ptr<sync::IxoSyncEngine> engine;
  {
    // Only the slot is emptied under the mutex; stopping and destroying the engine happen outside
    // it, so a caller of Stop does not wait for them.
    std::lock_guard<std::mutex> lock(mutex_);
    engine = std::move(engine_);
  }
  if (engine) {
    engine->Stop();
    engine.reset();
    // After the engine, which still points at it until destroyed.
    command_client_.reset();
  }
  // The next engine starts from a fresh Space access: nothing of the old
  // account's pairing waits, nor its ledger callback, carries over.
  space_ledger_file_.afterWrite = nullptr;
  space_access_.reset();
}

void IxoSyncKeyService::Worker::PublishHiddenSpaces(const sync::SpaceSyncTable& table) {
  if (!space_access_ || !config_.hidden_spaces_sink || stopping_.load()) return;
  // Worked out here on the worker thread, because it needs the Space access; the posted closure
  // carries only its own copies. Unlike the clean-up, this does not wait for the window to handle
  // it.
  std::set<std::string> ids = HiddenLocalSpaceIds(*space_access_, table);
  PostToSyncSink(sink_window_, [status = status_, sink = config_.hidden_spaces_sink,
                                ids = std::move(ids)] {
    if (!status.expired()) sink(ids);
  });
}

// Gives the default-Space setting a first value. A mirror that already holds one is left alone, so
// building another engine does not undo a hand-off.
void IxoSyncKeyService::Worker::SeedDefaultSpaceRegister() {
  const std::optional<std::string> existing = sidecar_file_.Get(kDefaultSpaceMirrorKey);
  if (existing && !existing->empty()) return;
  auto local_id = std::make_shared<std::string>();
  if (config_.default_space_hook) {
    const std::function<std::string()> hook = config_.default_space_hook;
    (void)RunOnUiAndWait([hook, local_id] { *local_id = hook(); });
  }
  // Falls back to the built-in default when the hook is absent, did not run or named a Space
  // without a shared id: an empty local id finds no mapping either.
  const std::string mirror = SpaceGlobalUuid(*local_id).value_or(kDefaultSpaceId);
  (void)sidecar_file_.Set(kDefaultSpaceMirrorKey, mirror);
  // Written with time 0, so the seed does not pass for a change the user made at some real moment.
  SyncFieldValue value;
  value.SetString(mirror);
  (void)sidecar_file_.WriteStamped(kDefaultSpaceSetting, 0, value.Encoded());
}

// The default Space has the same id on every device and needs no mapping. For others, no result
// means the Space has no shared id yet.
std::optional<std::string> IxoSyncKeyService::Worker::SpaceGlobalUuid(
    const std::string& local_id) {
  if (local_id == kDefaultSpaceId) return local_id;
  const std::map<std::string, std::string> uuids = key_state_.SpaceGlobalUuids();
  auto found = uuids.find(local_id);
  if (found == uuids.end()) return std::nullopt;
  return found->second;
}

// The reverse of SpaceGlobalUuid. The map is keyed by local id, so this searches it from end to
// end.
std::optional<std::string> IxoSyncKeyService::Worker::LocalSpaceIdForGlobalUuid(
    const std::string& uuid) {
  if (uuid == kDefaultSpaceId) return uuid;
  for (const auto& [local, global] : key_state_.SpaceGlobalUuids()) {
    if (global == uuid) return local;
  }
  return std::nullopt;
}

// Does nothing if a stream exists. The device id is read once and used both to announce this
// client and to recognise its own changes, so the two cannot differ.
void IxoSyncKeyService::Worker::StartInvalidationStream() {
  if (invalidation_stream_ || stopping_.load()) return;
  const std::string own_id = DeviceKeyIdOrEmpty();
  InvalidationStreamHooks hooks;
  hooks.accessToken = [this] { return TokenFor(); };
  hooks.onUnauthorized = [this] { InvalidateToken(); };
  hooks.clientId = [own_id] { return own_id; };
  // Changes made while the stream was down were not announced, so each time it is ready a full
  // round catches up. The hint with no suffix and no types passes the same news to the Chromium
  // side.
  hooks.onReady = [this] {
    if (stopping_.load()) return;
    RequestFullRoundNow();
    ForwardChromiumHint(std::string(), {}, std::string());
  };
  hooks.onInvalidation = [this, own_id](const InvalidationEvent& event) {
    OnInvalidation(event, own_id);
  };
  // Selects which full-round interval the loop uses next.
  hooks.onLiveChanged = [this](bool live) { stream_healthy_.store(live); };
  invalidation_stream_ = std::make_unique<InvalidationStream>(SyncServerBaseUrl(), hooks);
  invalidation_stream_->Start();
}

// Called by the stream, so it runs no round itself and only sets a flag or posts to the window.
void IxoSyncKeyService::Worker::OnInvalidation(const InvalidationEvent& event,
                                               const std::string& own_id) {
  if (stopping_.load()) return;
  // Tested before the general Chromium case, so hints for this namespace are settled here and not
  // forwarded.
  if (event.ns == kOwnNamespace) {
    const bool ours = std::find(event.dataTypes.begin(), event.dataTypes.end(), kOwnDataType) !=
                      event.dataTypes.end();
    if (!ours) return;
    // This device's own commits come back as hints and need no round. A hint without a source
    // cannot be matched and does start one.
    if (!event.sourceClientId.empty() && event.sourceClientId == own_id) return;
    RequestFullRoundNow();
    return;
  }
  if (std::optional<std::string> suffix = ChromiumNamespaceSuffix(event.ns)) {
    ForwardChromiumHint(*suffix, std::vector<int>(event.dataTypes.begin(), event.dataTypes.end()),
                        event.sourceClientId);
  }
}

void IxoSyncKeyService::Worker::ForwardChromiumHint(const std::string& suffix,
                                                    const std::vector<int>& data_types,
                                                    const std::string& source) {
  if (!config_.chromium_hint_sink) return;
  // Everything is copied into the closure, as the event will be gone by the time the window
  // handles it.
  PostToSyncSink(sink_window_, [status = status_, sink = config_.chromium_hint_sink, suffix,
                                data_types, source] {
    if (!status.expired()) sink(suffix, data_types, source);
  });
}

// Fills in what the launch figures still lack. It asks the server only for missing items, so later
// calls cost little or nothing.
void IxoSyncKeyService::Worker::UpdateLaunchMetrics() {
  SyncLaunchMetrics* metrics = config_.launch_metrics;
  if (!metrics || stopping_.load() || !sync_keys_.IsPairedAndConfirmed() ||
      !account_keys_.CurrentArk()) {
    return;
  }
  const std::vector<std::string> candidates(account_profiles_.begin(), account_profiles_.end());
  for (const std::string& uuid :
       metrics->ProfilesMissingFlags(candidates, default_flag_unreadable_)) {
    if (stopping_.load()) return;
    keys::RemoteProfile profile;
    // The default flag reaches the metrics through the observer set in the constructor; here only
    // success matters. One failure ends the whole pass, and the next call starts again with what
    // is still missing.
    if (!profile_mapping_.FetchRemoteProfile(uuid, &profile).ok()) return;
    // A profile that came without a name is remembered, so it is not fetched again on every call.
    if (!profile.name) default_flag_unreadable_.insert(uuid);
  }
  if (active_devices_counted_ || stopping_.load()) return;
  std::vector<keys::DeviceRecord> devices;
  if (!device_approvals_.ListDevices(&devices).ok()) return;
  // Set only after the list arrived, so a failed request is repeated at the next call. A finished
  // clean-up resets it.
  active_devices_counted_ = true;
  const auto active = std::count_if(devices.begin(), devices.end(), [](const auto& device) {
    return device.status == "active" && !device.revoked_at;
  });
  metrics->SetActiveDevices(metrics_generation_, static_cast<int32_t>(active));
}

}  // namespace ixo_client
