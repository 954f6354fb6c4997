// The last known sync facts of this device (paired, device and account
// profile counts, default flags), kept in "IxoSyncLaunchMetrics.json" in the
// user-data directory so the start-up telemetry snapshot can carry them
// before the sync key service runs. Owned by the sync controller; the UI thread
// and the key service's worker both call it, serialised by one mutex.
// Failed writes are ignored; an unreadable file gives the initial facts.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ixo_json_value.h"

namespace ixo_client {

class SyncLaunchMetrics {
 public:
  SyncLaunchMetrics() = default;
  SyncLaunchMetrics(const SyncLaunchMetrics&) = delete;
  SyncLaunchMetrics& operator=(const SyncLaunchMetrics&) = delete;

  // Only the first call with a non-empty directory reads the file.
  void Load(const std::wstring& directory);
  int64_t Generation() const;
  // A new account: forgets the facts of the previous one.
  void StartNewGeneration();
  void Clear();
  void SetEnabled(bool enabled);
  // The setters below are ignored for any generation but the current one,
  // so a worker of a previous account cannot change the facts.
  void SetActiveDevices(int64_t generation, int32_t count);
  void SetAccountProfiles(int64_t generation, const std::set<std::string>& profiles);
  void SetDefaultFlag(int64_t generation, const std::string& profile, bool flagged);
  // At most three candidates, in their order, neither excluded nor flagged.
  std::vector<std::string> ProfilesMissingFlags(const std::vector<std::string>& candidates,
                                                const std::set<std::string>& excluded) const;
  void AddTelemetryProperties(base::DictValue& properties) const;

 private:
  void ForgetFacts();
  void Save();  // with the mutex held

  mutable std::mutex mutex_;
  std::wstring path_;
  int64_t generation_ = 1;
  bool enabled_ = false;
  std::optional<int32_t> active_devices_;
  std::optional<std::set<std::string>> account_profiles_;
  std::map<std::string, bool> default_flags_;
};

}  // namespace ixo_client
