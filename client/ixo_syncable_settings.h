// The preferences that follow the account: a fixed list of keys carried in
// the sync engine's settings entity, each with how to read the local value
// and how to apply one from another device. Every function runs on the sync
// worker thread; preferences are touched only inside closures the run-on-UI
// hook runs on the user-interface thread while the worker waits.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ixo_sync_bookmark_access.h"
#include "ixo_sync_engine.h"
#include "ixo_sync_engine_stores.h"
#include "ixo_sync_sidecar_file.h"

namespace ixo_client {

class IxoPreferences;

struct IxoSyncSettingsHooks {
  // User-interface thread: "space", "profile" or "app".
  std::function<void(const std::string&)> applyPinnedTabScope;
  // Worker thread: the local Space carrying an account-wide uuid.
  std::function<std::optional<std::string>(const std::string&)> resolveSpaceUuid;
  // User-interface thread: makes that local Space the default.
  std::function<void(const std::string&)> applyDefaultSpace;
};

// The thirteen synced preferences in their fixed order. `prefs` and
// `sidecar` must outlive the list; building it reads and writes nothing.
std::vector<sync::SyncableSetting> IxoSyncableSettings(IxoPreferences* prefs, SyncRunOnUi run_on_ui,
                                                       sync::IxoSyncSidecarFile* sidecar,
                                                       IxoSyncSettingsHooks hooks);

}  // namespace ixo_client
