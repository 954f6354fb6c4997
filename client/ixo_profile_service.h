// IxoProfileService: the client's front to the engine's profiles. Lists them
// (hiding agent-only ones from the user), creates them asynchronously in a
// FIFO queue with a 20 s deadline and routes each result to whoever asked,
// renames and deletes them under the product's rules, and reads search
// engines, download directories and sync status. UI thread; owned by the
// coordinator's neighbour set. Without a framework every list is empty and
// every change is refused.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ixo_engine_profiles_service.h"

namespace ixo_client {

// Ordinal comparison of the UTF-16 forms, ignoring case.
bool ProfileNamesEqual(const std::string& a, const std::string& b);

class IxoProfileService final : public IxoEngineProfilesService {
 public:
  using TickClock = std::function<uint64_t()>;
  using WallClock = std::function<int64_t()>;

  // Null clocks: GetTickCount64 / the system time in ms since 1970.
  explicit IxoProfileService(TickClock tick_clock = nullptr, WallClock wall_clock = nullptr);
  IxoProfileService(ixo_framework::IxoFramework* framework, Host* host);
  IxoProfileService(const IxoProfileService&) = delete;
  IxoProfileService& operator=(const IxoProfileService&) = delete;
  ~IxoProfileService() override;

  void Create(ixo_framework::IxoFramework* framework, Host* host) override;
  void QueueCreation(PendingProfileCreation&& request) override;
  void OnProfileCreated(const std::string& profile_id) override;
  bool HasPendingCreations() const override { return !pending_.empty(); }
  std::vector<std::string> PendingCreationNames() const override;
  bool HasPendingAgentProfileCreation() const override;
  bool HoldsWindowForTask(const std::string& task_id) const override;
  void ExpireCreations(uint64_t now, const std::string& error_json) override;
  std::vector<ProfileEntry> ListProfiles() override;
  std::vector<ProfileEntry> ListVisibleProfiles() override;
  std::vector<ProfileEntry> ListUserProfiles() override;
  std::vector<ProfileEntry> ListAgentOnlyProfiles() override;
  std::string ProfileNameById(const std::string& id) override;
  bool ProfileExists(const std::string& id) override;
  std::vector<std::string> ProfileLines() override;
  bool IsProfileNameTaken(const std::string& name, const std::string& except_id,
                          bool include_agent_only) override;
  void CreateProfileNamed(const std::string& name) override;
  [[nodiscard]] bool RenameProfile(const std::string& id, const std::string& name) override;
  [[nodiscard]] bool DeleteProfile(const std::string& id) override;
  std::vector<SearchEngineEntry> ListSearchEngines(const std::string& profile_id) override;
  std::string DownloadDirectory(const std::string& profile_id) override;
  std::optional<::ixo_client::ProfileSyncStatus> ProfileSyncStatus(
      const std::string& profile_id, std::vector<std::string>* categories) override;
  SyncStatusRecords SyncStatusSummary(
      const std::optional<::ixo_client::ProfileSyncStatus>& product_record) override;
  void ProfileCreatedTelemetry(const std::string& id);

  const std::deque<PendingProfileCreation>& pending() const { return pending_; }

 private:
  // Each listed object with a string "id", in the engine's order; an absent
  // name is the id or empty.
  std::vector<ProfileEntry> ListedProfiles(bool name_defaults_to_id);
  uint64_t TickNow() const;
  int64_t WallNow() const;
  // Ends a request without a profile: the agent hears `error_json`, a waiting
  // callback and a migration get an empty id.
  void EndWithoutProfile(PendingProfileCreation& request, const std::string& error_json);

  // Not owned.
  ixo_framework::IxoFramework* framework_ = nullptr;
  // Not owned; outlives this.
  Host* host_ = nullptr;
  std::deque<PendingProfileCreation> pending_;
  // Profiles deleted while creations were queued: a late creation result for
  // one of them must not bring it back.
  std::set<std::string> deleted_while_pending_;
  TickClock tick_clock_;
  WallClock wall_clock_;
};

}  // namespace ixo_client
