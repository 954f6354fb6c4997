// The engine configuration a test device starts from: its transport and
// key, and its three state files opened afresh in its folder, as after a
// restart. Each device adds its clock, Spaces, kinds and settings.
#pragma once

#include <memory>

#include "common/ixo_test_util.h"
#include "ixo_sync_engine.h"
#include "ixo_sync_marker_file.h"
#include "ixo_sync_sidecar_file.h"
#include "ixo_sync_state_file.h"

namespace ixo_sync_test {

struct DeviceStateFiles {
  std::unique_ptr<ixo_client::sync::SyncMarkerFile>* marker;
  std::unique_ptr<ixo_client::sync::SyncStateFile>* state;
  std::unique_ptr<ixo_client::sync::IxoSyncSidecarFile>* stamps;
};

inline ixo_client::sync::SyncEngineConfig OpenDeviceConfig(const ixo_test::TempDir& dir,
                                                           ixo_client::SyncCommandClient* client,
                                                           ixo_client::sync::SyncKeySource* key,
                                                           const DeviceStateFiles& files) {
  using namespace ixo_client::sync;
  *files.marker = std::make_unique<SyncMarkerFile>(dir.Child(L"marker.json"));
  *files.state = std::make_unique<SyncStateFile>(dir.Child(L"state.json"));
  *files.stamps = std::make_unique<IxoSyncSidecarFile>(dir.Child(L"stamps.json"));
  SyncEngineConfig config;
  config.transport = client;
  config.keySource = key;
  config.markerStore = files.marker->get();
  config.stateStore = files.state->get();
  config.stampFile = files.stamps->get();
  config.clientVersion = "windows/1.0.0";
  return config;
}

}  // namespace ixo_sync_test
