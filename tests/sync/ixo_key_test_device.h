// One device of an account for the key tests: its own user-data folder,
// device key, key state and key service objects over the tests' key server.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/ixo_test_util.h"
#include "ixo_sync_keys.h"
#include "ixo_sync_test_server.h"

namespace ixo_sync_test {

struct KeyTestDevice {
  explicit KeyTestDevice(const std::string& base_url)
      : keys(dir.Child(L"sync\\device_key.dat")),
        state(dir.Child(L"sync\\key_state.json")),
        server(base_url, [] { return std::string(SyncServerTest::kToken); }, [] {}),
        ring(&server, &keys, &state, ixo_client::keys::CurrentDeviceDescription()),
        mapping(&server, &ring, &state, &codec),
        sync_keys(&ring, &mapping, &state) {
    sync_keys.SetLogSink([this](const std::string& line) { log.push_back(line); });
  }

  // The same device after a restart: nothing in memory.
  std::unique_ptr<ixo_client::keys::AccountKeyRing> Restarted() {
    restarted_keys =
        std::make_unique<ixo_client::keys::DeviceKeyStore>(dir.Child(L"sync\\device_key.dat"));
    restarted_state =
        std::make_unique<ixo_client::keys::SyncKeyStateFile>(dir.Child(L"sync\\key_state.json"));
    return std::make_unique<ixo_client::keys::AccountKeyRing>(
        &server, restarted_keys.get(), restarted_state.get(),
        ixo_client::keys::CurrentDeviceDescription());
  }

  ixo_test::TempDir dir;
  ixo_client::keys::DeviceKeyStore keys;
  ixo_client::keys::SyncKeyStateFile state;
  ixo_client::keys::KeyServerClient server;
  ixo_client::keys::AccountKeyRing ring;
  ixo_client::keys::KeyRecordCodec codec;
  ixo_client::keys::ProfileMapping mapping;
  ixo_client::keys::SyncKeys sync_keys;
  std::vector<std::string> log;
  std::unique_ptr<ixo_client::keys::DeviceKeyStore> restarted_keys;
  std::unique_ptr<ixo_client::keys::SyncKeyStateFile> restarted_state;
};

}  // namespace ixo_sync_test
