// What the coordinator's controllers share: the stores, the neighbour
// services, the shell table, the engine window cache and the engine's
// handle. Everything here is owned by the coordinator, which outlives its
// controllers; the references follow the coordinator's own members (a new
// data account or the ready sequence shows through at once). UI thread only.
#pragma once

#include <string>

namespace ixo_framework {
class IxoFramework;
}

namespace ixo_client {

class EngineWindowCache;
class IxoNeighbourServices;
class IxoPreferences;
class LocalStore;
class ShellTable;

struct IxoCoordinatorContext {
  IxoNeighbourServices& services;
  IxoPreferences& preferences;
  // The data account's database; closed while no account's data is open.
  LocalStore& local_store;
  ShellTable& shell_table;
  EngineWindowCache& window_cache;
  // Empty until the ready sequence has run.
  const std::wstring& user_data_dir;
  // The account whose data the stores hold now.
  const std::string& data_account_id;
  // Null until the ready sequence has run.
  ixo_framework::IxoFramework* const& framework;
};

}  // namespace ixo_client
