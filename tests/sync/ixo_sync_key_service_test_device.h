// One device of an account as the product runs it: its own account folder
// and a real IxoSyncKeyService over the tests' sync and key server (HTTPS,
// the server's own test CA), driven from this thread, which plays the
// user-interface thread and pumps its messages while it waits. The access
// token comes from a small token source that can be told to refuse.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/ixo_test_util.h"
#include "ixo_identity.h"
#include "ixo_logging.h"
#include "ixo_sync_key_service.h"
#include "ixo_sync_test_server.h"

namespace ixo_sync_test {

// Runs the thread's messages until `done` holds or `ms` pass.
inline bool PumpUntil(const std::function<bool()>& done, int ms = 30000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
}

inline void PumpFor(int ms) {
  PumpUntil([] { return false; }, ms);
}

// Hands `call` a `keep` for the completion to store its result with, and
// waits until something was kept. The result lives in storage the
// completion shares, never in the waiting frame: a completion that comes
// after the wait gave up must not write into a frame that has returned.
template <typename Result, typename Call>
std::optional<Result> Await(Call call, const char* what) {
  auto got = std::make_shared<std::optional<Result>>();
  call([got](Result result) { *got = std::move(result); });
  EXPECT_TRUE(PumpUntil([&] { return got->has_value(); })) << what;
  return std::move(*got);
}

// The account's access token as the worker sees it: `current` until the
// first invalidation, `after_invalidation` from then on (when set).
struct TestTokens {
  std::string Fresh(const std::string& subject) {
    std::lock_guard<std::mutex> lock(mutex);
    subjects.push_back(subject);
    return current;
  }
  void Invalidate() {
    std::lock_guard<std::mutex> lock(mutex);
    ++invalidations;
    if (!after_invalidation.empty()) current = after_invalidation;
  }
  void Set(const std::string& token, const std::string& after = "") {
    std::lock_guard<std::mutex> lock(mutex);
    current = token;
    after_invalidation = after;
    invalidations = 0;
  }
  int Invalidations() {
    std::lock_guard<std::mutex> lock(mutex);
    return invalidations;
  }
  std::mutex mutex;
  std::string current = SyncServerTest::kToken;
  std::string after_invalidation;
  int invalidations = 0;
  std::vector<std::string> subjects;
};

class ServiceDevice {
 public:
  using KeyStatus = ixo_client::keys::KeyStatus;
  using Route = ixo_client::IxoSyncKeyService::SetupRoute;

  explicit ServiceDevice(std::string profile_name = "Person 1") : profile_name_(profile_name) {
    timing.fullIntervalMs = 60000;
    timing.debounceMs = 2000;
  }
  ~ServiceDevice() { Stop(); }

  void Start() {
    ixo_client::NativeSyncConfig config;
    config.marker_path = dir.Child(L"sync\\marker.json");
    config.engine_state_path = dir.Child(L"syncstate.json");
    config.sidecar_path = dir.Child(L"IxoSyncSidecars.json");
    config.client_version = "windows/0.0.0.1";
    config.space_ledger_path = dir.Child(L"sync\\spaces.json");
    config.bookmark_table_path = dir.Child(L"sync\\bookmarks-cursors.json");
    config.pin_table_path = dir.Child(L"sync\\pins-cursors.json");
    config.url_rule_table_path = dir.Child(L"sync\\urlrules-cursors.json");
    config.timing = timing;
    config.launch_metrics = metrics;
    config.local_store_hooks.openStore = [this] {
      if (GetCurrentThreadId() != ui_thread_) ++off_thread_completions;
      return local_store;
    };
    config.local_store_hooks.setSyncWriting = [this](bool on) { landing_calls.push_back(on); };
    if (with_settings) {
      std::vector<std::string> keys;
      for (const auto& [key, value] : prefs) keys.push_back(key);
      config.settings_list_hook = [this, keys, log = read_log](
                                      const ixo_client::RunOnUiFunction& run_on_ui,
                                      ixo_client::sync::IxoSyncSidecarFile*, const auto&) {
        std::vector<ixo_client::sync::SyncableSetting> settings;
        for (const std::string& key : keys) settings.push_back(Setting(key, run_on_ui, log));
        return settings;
      };
    }
    config.chromium_hint_sink = [this](const std::string& suffix, const std::vector<int>& types,
                                       const std::string& source) {
      if (GetCurrentThreadId() != ui_thread_) ++off_thread_completions;
      std::string hint = suffix + "|";
      for (int type : types) hint += std::to_string(type) + ",";
      hints.push_back(hint + "|" + source);
    };
    if (configure) configure(config);
    ixo_client::SyncCredentials credentials;
    credentials.freshToken = [tokens = tokens](const std::string& subject) {
      return tokens->Fresh(subject);
    };
    credentials.invalidate = [tokens = tokens] { tokens->Invalidate(); };
    service = std::make_unique<ixo_client::IxoSyncKeyService>(
        dir.path(), "account-subject", std::move(credentials),
        [this] {
          ++profile_reads;
          std::vector<ixo_client::keys::LocalProfile> locals{{"Default", profile_name_, true}};
          locals.insert(locals.end(), more_profiles.begin(), more_profiles.end());
          return locals;
        },
        [this] {
          ++status_changes;
          if (on_status) on_status(status());
        },
        std::move(config));
  }
  void Stop() { service.reset(); }
  void Restart() {
    Stop();
    Start();
  }
  const ixo_client::SyncServiceStatus& status() const { return *service->Status(); }

  // Each wrapper waits for its completion and records whether it came on
  // this thread. What a completion is given goes to storage it shares with
  // the wrapper, never to the wrapper's frame or the caller's: one that
  // comes after the wait gave up finds that storage still there.
  Route BeginSetup(KeyStatus* status = nullptr) {
    const auto got = Await<std::pair<Route, KeyStatus>>(
        [&](auto keep) {
          service->BeginSetup([this, keep](Route route, KeyStatus s) { keep({route, Note(s)}); });
        },
        "no setup answer");
    if (!got) return Route::kError;
    if (status) *status = got->second;
    return got->first;
  }
  KeyStatus Bootstrap(std::string* code) {
    const auto got = Await<std::pair<KeyStatus, std::string>>(
        [&](auto keep) {
          service->Bootstrap([this, keep](KeyStatus s, std::string c) {
            keep({Note(s), std::move(c)});
          });
        },
        "no bootstrap answer");
    if (!got) return Cancelled();
    *code = got->second;
    return got->first;
  }
  KeyStatus JoinWithCode(const std::string& code) {
    return AwaitStatus([&](auto done) { service->JoinWithRecoveryCode(code, done); });
  }
  KeyStatus Approve(const ixo_client::keys::PendingApproval& approval) {
    return AwaitStatus([&](auto done) { service->Approve(approval, done); });
  }
  KeyStatus Deny(const std::string& id) {
    return AwaitStatus([&](auto done) { service->Deny(id, done); });
  }
  KeyStatus RequestJoin(ixo_client::keys::JoinTicket* ticket) {
    const auto got = Await<std::pair<KeyStatus, ixo_client::keys::JoinTicket>>(
        [&](auto keep) {
          service->RequestJoin([this, keep](KeyStatus s, ixo_client::keys::JoinTicket t) {
            keep({Note(s), std::move(t)});
          });
        },
        "no join request answer");
    if (!got) return Cancelled();
    *ticket = got->second;
    return got->first;
  }
  KeyStatus PollJoin(const std::string& id, ixo_client::keys::JoinPoll* poll) {
    const auto got = Await<std::pair<KeyStatus, ixo_client::keys::JoinPoll>>(
        [&](auto keep) {
          service->PollJoin(id, [this, keep](KeyStatus s, ixo_client::keys::JoinPoll p) {
            keep({Note(s), std::move(p)});
          });
        },
        "no join poll answer");
    if (!got) return Cancelled();
    *poll = got->second;
    return got->first;
  }
  ixo_client::IxoSyncKeyService::DeviceList Refresh() {
    auto got = Await<ixo_client::IxoSyncKeyService::DeviceList>(
        [&](auto keep) {
          service->Refresh([this, keep](ixo_client::IxoSyncKeyService::DeviceList list) {
            Note(list.status);
            keep(std::move(list));
          });
        },
        "no device list");
    return got ? std::move(*got) : ixo_client::IxoSyncKeyService::DeviceList{};
  }
  KeyStatus StartPairing(ixo_client::keys::PairingCandidates* candidates) {
    auto got = Await<std::pair<KeyStatus, ixo_client::keys::PairingCandidates>>(
        [&](auto keep) {
          service->StartPairing([this, keep](KeyStatus s, ixo_client::keys::PairingCandidates c) {
            keep({Note(s), std::move(c)});
          });
        },
        "no pairing candidates");
    if (!got) return Cancelled();
    *candidates = std::move(got->second);
    return got->first;
  }
  KeyStatus Apply(std::vector<ixo_client::keys::PairingDecision> decisions) {
    return AwaitStatus(
        [&](auto done) { service->ApplyDecisions(std::move(decisions), done); });
  }
  // Pairs the one local profile: with the account's first profile when it
  // has one, else as a new account profile.
  KeyStatus PairAll() {
    ixo_client::keys::PairingCandidates candidates;
    KeyStatus status = StartPairing(&candidates);
    if (!status.ok()) return status;
    std::vector<ixo_client::keys::PairingDecision> decisions;
    for (const auto& local : candidates.locals) {
      ixo_client::keys::PairingDecision decision;
      decision.localProfileId = local.id;
      decision.displayName = local.name;
      if (!candidates.remotes.empty()) {
        decision.kind = ixo_client::keys::PairingDecisionKind::kAdopt;
        decision.remoteUuid = candidates.remotes.front().uuid;
      }
      decisions.push_back(decision);
    }
    return Apply(std::move(decisions));
  }
  // Waits until a status publication satisfies `done`.
  bool WaitForStatus(const std::function<bool(const ixo_client::SyncServiceStatus&)>& done,
                     int ms = 30000) {
    return PumpUntil([&] { return done(status()); }, ms);
  }

  ixo_test::TempDir dir;
  std::shared_ptr<TestTokens> tokens = std::make_shared<TestTokens>();
  ixo_client::SyncRoundTiming timing;
  // Last word on the configuration, before each Start.
  std::function<void(ixo_client::NativeSyncConfig&)> configure;
  std::unique_ptr<ixo_client::IxoSyncKeyService> service;
  int status_changes = 0;
  // Called with every published status.
  std::function<void(const ixo_client::SyncServiceStatus&)> on_status;
  // Synced preferences, living on this thread; used when with_settings is
  // set before Start.
  bool with_settings = false;
  std::map<std::string, ixo_client::SyncFieldValue> prefs;
  int pref_touches = 0;
  int pref_writes = 0;
  bool note_on_write = false;
  // Reads by id: posted and given up (worker thread), run (this thread).
  struct ReadLog {
    std::atomic<int> posted{0};
    std::mutex mutex;
    std::vector<int> abandoned;
  };
  std::shared_ptr<ReadLog> read_log = std::make_shared<ReadLog>();
  std::vector<int> ran_reads;
  ixo_client::SyncLaunchMetrics* metrics = nullptr;
  // The account's local store; null while it is not open.
  ixo_client::LocalStore* local_store = nullptr;
  std::vector<bool> landing_calls;
  std::vector<std::string> hints;
  int profile_reads = 0;
  // Local profiles beside "Default", read on this thread.
  std::vector<ixo_client::keys::LocalProfile> more_profiles;
  int completions = 0;
  int off_thread_completions = 0;

 private:
  KeyStatus Note(const KeyStatus& status) {
    ++completions;
    if (GetCurrentThreadId() != ui_thread_) ++off_thread_completions;
    return status;
  }
  static KeyStatus Cancelled() {
    return ixo_client::keys::MakeKeyStatus(ixo_client::keys::kCancelled);
  }
  template <typename Call>
  KeyStatus AwaitStatus(Call call) {
    const auto got = Await<KeyStatus>(
        [&](auto keep) { call([this, keep](KeyStatus s) { keep(Note(s)); }); }, "no answer");
    return got.value_or(Cancelled());
  }

  // Runs on the worker thread, and may after this device is gone: the
  // callables reach this object only through `run_on_ui`, and the read log.
  ixo_client::sync::SyncableSetting Setting(const std::string& key,
                                            ixo_client::RunOnUiFunction run_on_ui,
                                            std::shared_ptr<ReadLog> read_log) {
    ixo_client::sync::SyncableSetting setting;
    setting.key = key;
    setting.read = [this, key, run_on_ui,
                    read_log]() -> std::optional<ixo_client::SyncFieldValue> {
      // The value travels in shared storage: an abandoned closure must not
      // write into this frame should it ever run.
      auto value = std::make_shared<std::optional<ixo_client::SyncFieldValue>>();
      const std::shared_ptr<ReadLog> log = read_log;
      const int id = ++log->posted;
      if (!run_on_ui([this, key, value, id] {
            TouchPrefs();
            ran_reads.push_back(id);
            *value = prefs.at(key);
          })) {
        std::lock_guard<std::mutex> lock(log->mutex);
        log->abandoned.push_back(id);
        return std::nullopt;
      }
      return *value;
    };
    setting.write = [this, key, run_on_ui](const ixo_client::SyncFieldValue& value) {
      (void)run_on_ui([&] {
        TouchPrefs();
        ixo_client::SyncFieldValue stored = value;
        stored.updatedAtMs = 0;
        prefs[key] = stored;
        ++pref_writes;
        // As the coordinator's preference observer reports every change.
        if (note_on_write && service) service->NoteSettingsChanged();
      });
    };
    return setting;
  }
  void TouchPrefs() {
    ++pref_touches;
    if (GetCurrentThreadId() != ui_thread_) ++off_thread_completions;
  }

  std::string profile_name_;
  const DWORD ui_thread_ = GetCurrentThreadId();
};

// The service's log, captured to a file for the length of a test.
class ServiceLogCapture {
 public:
  ServiceLogCapture() {
    ixo_client::LoggingSettings settings;
    settings.destinations = ixo_client::kLogToFile;
    settings.log_file_path = dir_.Child(L"test.log");
    EXPECT_TRUE(ixo_client::InitLogging(settings));
    ixo_client::SetMinLogLevel(ixo_client::kLogInfo);
  }
  ~ServiceLogCapture() { ixo_client::InitLogging(ixo_client::LoggingSettings()); }
  std::string Text() const { return ixo_test::ReadIfThere(dir_.Child(L"test.log")); }

 private:
  ixo_test::TempDir dir_;
};

// Tests against the server over HTTPS, the way the product reaches it: the
// service hosts point the sync origin at the tests' server.
class KeyServiceTest : public SyncServerTest {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(SyncTestServer::Get().TrustTestCa()); }
  void SetUp() override {
    SyncServerTest::SetUp();
    ixo_client::IxoServiceHosts hosts = ixo_client::BuiltInServiceHosts();
    hosts.sync = "127.0.0.1:" + server_->TlsBaseUrl().substr(server_->TlsBaseUrl().rfind(':') + 1);
    ixo_client::SetServiceHosts(hosts);
  }
  void TearDown() override { ixo_client::SetServiceHosts(ixo_client::BuiltInServiceHosts()); }

  // A first device of a new account, set up to the end: keys created, the
  // recovery code confirmed, its profile paired.
  void SetUpFirstDevice(ServiceDevice& device, std::string* code) {
    device.Start();
    ASSERT_EQ(device.BeginSetup(), ServiceDevice::Route::kIntroduction);
    ASSERT_TRUE(device.Bootstrap(code).ok());
    ASSERT_TRUE(device.JoinWithCode(*code).ok());
    ASSERT_EQ(device.BeginSetup(), ServiceDevice::Route::kReadyToPair);
    ASSERT_TRUE(device.PairAll().ok());
  }

  // A further device joining by the recovery code and pairing its profile.
  void JoinByCodeAndPair(ServiceDevice& device, const std::string& code) {
    device.Start();
    ASSERT_EQ(device.BeginSetup(), ServiceDevice::Route::kChooseJoin);
    ASSERT_TRUE(device.JoinWithCode(code).ok());
    ASSERT_EQ(device.BeginSetup(), ServiceDevice::Route::kReadyToPair);
    ASSERT_TRUE(device.PairAll().ok());
  }

  // The commands the server received, as its JSON text.
  std::string Requests() { return server_->Control("GET", "/control/requests"); }
};

}  // namespace ixo_sync_test
