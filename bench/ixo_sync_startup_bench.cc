// Start-up to the first painted shell window, with sync on and with sync off,
// run on demand. Each run is a fresh user-data directory and a coordinator
// over the stand-in engine: the ready sequence, the signed-in account's key
// service, and the engine's first user window until the product's own shell
// window has painted. Both cases sign the same account in and differ only in
// its sync: on, the key files of a device already unlocked and paired are
// copied in (against the tests' sync server); off, sync was never set up on
// this device. The cases take turns, each first every other time, so a busy
// machine slows both alike. Prints both medians and their ratio (sync on
// should stay within 10% of sync off), and how soon sync on had unlocked.
// Run: start the sync server as the sync tests do
//   node tests/sync/server/ixo_sync_server.mjs <node_modules> start --dir out/x64/tests/sync/sync-server
// then: wine out/x64/bench/ixo_sync_startup_bench.exe [runs]
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/ixo_test_util.h"
#include "coordinator/ixo_coordinator_fixture.h"
#include "ixo_account_storage.h"
#include "ixo_identity.h"
#include "ixo_shell_window.h"
#include "ixo_sync_key_service.h"
#include "sync/ixo_sync_key_service_test_device.h"
#include "sync/ixo_sync_test_server.h"

namespace {

using namespace ixo_client;
using Clock = std::chrono::steady_clock;

constexpr char kToken[] = "sync-test-token";
constexpr char kAccount[] = "server-id";

using ixo_sync_test::PumpUntil;

SyncCredentials TestCredentials() {
  SyncCredentials credentials;
  credentials.freshToken = [](const std::string&) { return std::string(kToken); };
  credentials.invalidate = [] {};
  return credentials;
}

void CopyTree(const std::wstring& from, const std::wstring& to) {
  CreateDirectoryW(to.c_str(), nullptr);
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW((from + L"\\*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      CopyTree(from + L"\\" + name, to + L"\\" + name);
    } else {
      CopyFileW((from + L"\\" + name).c_str(), (to + L"\\" + name).c_str(), FALSE);
    }
  } while (FindNextFileW(find, &found));
  FindClose(find);
}

// Sets this device up as the account's first device, in `dir`.
bool PairAccount(const std::wstring& dir) {
  NativeSyncConfig config;
  config.marker_path = dir + L"\\sync\\marker.json";
  config.engine_state_path = dir + L"\\syncstate.json";
  config.sidecar_path = dir + L"\\IxoSyncSidecars.json";
  config.client_version = "windows/0.0.0.1";
  IxoSyncKeyService service(
      dir, kAccount, TestCredentials(),
      [] { return std::vector<keys::LocalProfile>{{"Default", "Person 1", true}}; }, [] {},
      std::move(config));
  bool ok = true;
  auto wait = [&](auto start) {
    std::optional<bool> done;
    start([&](bool result) { done = result; });
    ok = ok && PumpUntil([&] { return done.has_value(); }, 30000) && *done;
  };
  wait([&](auto done) {
    service.BeginSetup([done](auto route, auto) {
      done(route == IxoSyncKeyService::SetupRoute::kIntroduction);
    });
  });
  std::string code;
  if (ok) wait([&](auto done) {
    service.Bootstrap([&code, done](keys::KeyStatus s, std::string c) {
      code = c;
      done(s.ok());
    });
  });
  if (ok) wait([&](auto done) {
    service.JoinWithRecoveryCode(code, [done](keys::KeyStatus s) { done(s.ok()); });
  });
  if (ok) wait([&](auto done) { service.BeginSetup([done](auto, auto) { done(true); }); });
  keys::PairingCandidates candidates;
  if (ok) wait([&](auto done) {
    service.StartPairing([&candidates, done](keys::KeyStatus s, keys::PairingCandidates c) {
      candidates = c;
      done(s.ok());
    });
  });
  std::vector<keys::PairingDecision> decisions;
  for (const auto& local : candidates.locals) {
    keys::PairingDecision decision;
    decision.localProfileId = local.id;
    decision.displayName = local.name;
    decisions.push_back(decision);
  }
  if (ok) wait([&](auto done) {
    service.ApplyDecisions(decisions, [done](keys::KeyStatus s) { done(s.ok()); });
  });
  return ok && service.Status()->paired;
}

struct RunResult {
  double ms = -1;
  bool unlocked = false;
  double unlocked_ms = -1;
};

// One start: the ready sequence to the first painted shell window.
RunResult StartOnce(bool sync_on, const std::wstring& paired_dir) {
  RunResult result;
  ixo_test::TempDir dir;
  if (sync_on) CopyTree(paired_dir, EnsureAccountDirectory(dir.path(), kAccount) + L"\\sync");
  auto owned = std::make_unique<RecordingServices>();
  RecordingServices* services = owned.get();
  services->signed_in = true;
  services->subject = kAccount;
  services->sync_credentials = TestCredentials();
  IxoShellWindow* shell = nullptr;
  services->make_shell = [&shell](const ShellWindowParams& p) -> std::unique_ptr<IxoHostedShell> {
    auto made = std::make_unique<IxoShellWindow>(p);
    shell = made.get();
    return made;
  };
  services->space_profiles = {{"work", "Default"}};
  services->default_space = "work";
  services->visible_spaces = {"work"};
  IxoCoordinator::Options options;
  options.services = std::move(owned);
  auto coordinator = std::make_unique<IxoCoordinator>(std::move(options));
  services->coordinator = coordinator.get();
  ixo_engine::IxoStandInFramework::Options engine_options;
  engine_options.show_windows = false;
  auto engine =
      std::make_unique<ixo_engine::IxoStandInFramework>(engine_options, coordinator->delegate());

  const auto start = Clock::now();
  if (engine->Start()) {
    coordinator->OnFrameworkReady(engine.get(), WideToUtf8(dir.path()).c_str());
    // Onboarding is done: the account's data and its sync are in use.
    coordinator->set_access_mode_for_testing(2);
    if (services->account_host) services->account_host->AccountChanged();
    (void)coordinator->local_store().AddSpace("work", "Default", "Work", "#000000", "", 1);
    engine->OpenWindowForTesting(ixo_framework::kUser, "Default", "First",
                                 "https://first.example/");
    const bool painted = PumpUntil(
        [&] {
          if (!shell || !shell->window_handle()) return false;
          HWND hwnd = shell->window_handle();
          if (!IsWindowVisible(hwnd)) ShowWindow(hwnd, SW_SHOWNA);
          return IsWindowVisible(hwnd) && !GetUpdateRect(hwnd, nullptr, FALSE);
        },
        20000);
    if (painted) result.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  }
  if (IxoSyncKeyService* service = sync_on ? coordinator->sync().key_service() : nullptr) {
    // Only meaningful when the key service did unlock this device.
    result.unlocked = PumpUntil(
        [&] { return service->Status()->unlock == SyncServiceStatus::kUnlocked; }, 10000);
    if (result.unlocked) {
      result.unlocked_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
  }
  coordinator.reset();
  engine.reset();
  return result;
}

double Median(std::vector<double> values) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
  ixo_sync_test::SyncTestServer& server = ixo_sync_test::SyncTestServer::Get();
  if (!server.ok() || !server.TrustTestCa()) {
    std::printf("the sync test server is not running\n");
    return 1;
  }
  server.Reset();
  server.Control("POST", "/control/tokens", kToken);
  IxoServiceHosts hosts = BuiltInServiceHosts();
  hosts.sync = "127.0.0.1:" + server.TlsBaseUrl().substr(server.TlsBaseUrl().rfind(':') + 1);
  SetServiceHosts(hosts);

  ixo_test::TempDir paired;
  if (!PairAccount(paired.path())) {
    std::printf("could not set up the paired account\n");
    return 1;
  }
  // Start-up reads the account's key files, not the pairing run's engine state.
  const std::wstring paired_sync = paired.Child(L"sync");

  std::vector<double> off;
  std::vector<double> on;
  std::vector<double> unlocked;
  int not_unlocked = 0;
  (void)StartOnce(false, paired_sync);  // warms the caches of the first start
  for (int i = 0; i < runs; ++i) {
    // Each case goes first every other time.
    RunResult without;
    RunResult with;
    if (i % 2 == 0) without = StartOnce(false, paired_sync);
    with = StartOnce(true, paired_sync);
    if (i % 2 != 0) without = StartOnce(false, paired_sync);
    if (without.ms >= 0) off.push_back(without.ms);
    if (with.ms >= 0) on.push_back(with.ms);
    if (with.unlocked) unlocked.push_back(with.unlocked_ms);
    if (!with.unlocked) ++not_unlocked;
  }
  const double median_off = Median(off);
  const double median_on = Median(on);
  std::printf("start-up to first painted window, %d runs each\n", runs);
  std::printf("  sync off: median %.1f ms (%zu painted)\n", median_off, off.size());
  std::printf("  sync on:  median %.1f ms (%zu painted, %d not unlocked)\n", median_on, on.size(),
              not_unlocked);
  if (median_off > 0) std::printf("  sync on / off: %.3f\n", median_on / median_off);
  std::printf("  sync on unlocked: median %.1f ms after the start\n", Median(unlocked));
  return 0;
}
