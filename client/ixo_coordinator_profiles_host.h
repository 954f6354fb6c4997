// The profile service's host: it routes a created profile to whoever asked
// for it (an agent's pending reply, a shell window waiting for it, a new
// Space or window, the sync and its setup window, the Arc migration), keeps
// the agent-only marks and tells the listeners; the operations built on the
// service (its creation queue, deleting a profile); and the once-per-run
// clean-up of data naming profiles the engine no longer lists. A sub-object of the
// coordinator that reads its public state (ixo_coordinator_profiles_host.cc);
// UI thread only.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "ixo_engine_profiles_service.h"

namespace ixo_client {

class IxoCoordinator;

class IxoCoordinatorProfilesHost final : public IxoEngineProfilesService::Host {
 public:
  explicit IxoCoordinatorProfilesHost(IxoCoordinator& c) : c_(c) {}
  IxoCoordinatorProfilesHost(const IxoCoordinatorProfilesHost&) = delete;
  IxoCoordinatorProfilesHost& operator=(const IxoCoordinatorProfilesHost&) = delete;

  void Reply(int32_t handle, std::string json) override;
  void ContinueInWindow(int64_t shell_window_id, const std::string& profile_id) override;
  void CreateSpaceForProfile(int64_t context, const std::string& profile_id) override;
  void OpenProfileWindow(PendingProfileCreation&& request, const std::string& profile_id) override;
  bool IsAgentOnlyProfile(const std::string& id, const std::string& name) override;
  void MarkAgentOnlyProfile(const std::string& id, bool dedicated) override;
  void CompleteCallback(PendingProfileCreation& request, const std::string& profile_id) override;
  void ArcMigrationProfileCreated(const std::string& name, const std::string& profile_id) override;
  void ProfilesChanged() override;
  bool IsProfileInUse(const std::string& profile_id) override;
  void UpdateRequestTimer() override;
  void Track(const std::string& module, const std::string& event,
             base::DictValue&& properties) override;

  // The one way into the profile service's creation queue.
  void QueueProfileCreation(PendingProfileCreation&& request);
  // The profile service's rules, then the agent-profile list and the tab
  // archive forget the profile; false when refused.
  bool DeleteProfile(const std::string& profile_id);

  // The engine created or loaded the profile in this run.
  void NoteProfileSeen(const std::string& profile_id);
  // Drops the data of profiles the engine no longer lists, once per run and
  // only when that list looks trustworthy (ixo_coordinator_orphans.cc).
  void CleanOrphanProfiles();

 private:
  IxoCoordinator& c_;
  bool orphan_cleanup_done_ = false;
  // Profiles the engine created or loaded in this run.
  std::set<std::string> profiles_seen_;
};

}  // namespace ixo_client
