// A device process for the kill tests: opens the key service on the given
// account folder against the tests' sync server, asks for the setup route and
// starts the bootstrap, then runs its message loop until it is killed (or a
// minute passes). Test-only.
//   ixo_sync_bootstrap_child.exe <account folder> <server https port>

#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>

#include "ixo_identity.h"
#include "ixo_sync_key_service.h"
#include "ixo_text_conversion.h"

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 2;
  const std::wstring dir = argv[1];
  ixo_client::IxoServiceHosts hosts = ixo_client::BuiltInServiceHosts();
  hosts.sync = "127.0.0.1:" + ixo_client::WideToUtf8(argv[2]);
  ixo_client::SetServiceHosts(hosts);

  ixo_client::NativeSyncConfig config;
  config.marker_path = dir + L"\\sync\\marker.json";
  config.engine_state_path = dir + L"\\syncstate.json";
  config.sidecar_path = dir + L"\\IxoSyncSidecars.json";
  config.client_version = "windows/0.0.0.1";
  ixo_client::SyncCredentials credentials;
  credentials.freshToken = [](const std::string&) { return std::string("sync-test-token"); };
  credentials.invalidate = [] {};
  auto service = std::make_unique<ixo_client::IxoSyncKeyService>(
      dir, "account-subject", std::move(credentials),
      [] { return std::vector<ixo_client::keys::LocalProfile>{{"Default", "Person 1", true}}; },
      [] {}, std::move(config));
  service->BeginSetup([&](ixo_client::IxoSyncKeyService::SetupRoute route, auto) {
    std::printf("route %s\n", ixo_client::SetupRouteName(route));
    std::fflush(stdout);
    service->Bootstrap([](auto status, auto) {
      std::printf("bootstrap %s\n", ixo_client::keys::KeyStatusCodeName(status).c_str());
      std::fflush(stdout);
    });
  });
  const ULONGLONG end = GetTickCount64() + 60000;
  while (GetTickCount64() < end) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
  }
  return 0;
}
