// The sync engine's one way to the user's Spaces: reads the Space manager's
// Spaces as rows and applies sync's changes to them on the user-interface
// thread (through `runOnUi`, the worker waiting), keeps the local Space id
// to global Space uuid map in the key-state file, answers the engine's
// profile questions from the profile uuid map and pairs the account's
// profiles with local engine profiles. Built, owned and called by the sync
// key service's worker, on that thread only; no lock of its own. Failures
// are an absent value, false or `unknown`; nothing is logged.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ixo_local_space.h"
#include "ixo_profile_mapping.h"
#include "ixo_sync_engine.h"
#include "ixo_sync_key_state.h"
#include "ixo_sync_keys.h"

namespace ixo_client {

class IxoSpaceManager;

namespace sync {

// The result of pairing the account's profiles with local ones.
enum class ProfileRefreshOutcome : int32_t {
  kUnchanged = 0,  // nothing to pair, or nothing could be paired this time
  kChanged = 1,    // at least one pairing stored; onProfilesBound was called
  kSkipped = 2,    // a profile hook is missing
  kFailed = 3,     // the account's or the local profiles could not be listed
};

}  // namespace sync

// Not to be confused with its base, the engine's sync::IxoSyncSpaceAccess:
// this is the object over the real Space model and key state.
class IxoSyncSpaceAccess final : public sync::IxoSyncSpaceAccess {
 public:
  using RunOnUi = std::function<bool(std::function<void()>)>;
  using LocalProfile = keys::LocalProfile;

  // One Space as read for sync; `index` counts the rows kept before it.
  struct Row {
    std::string id;
    std::string profileId;
    std::string name;
    std::string colorHex;
    std::string iconName;
    int32_t index = 0;
    int64_t createdDate = 0;
    std::optional<std::string> themeId;
    std::optional<double> lightOverlayOpacity;
    std::optional<double> darkOverlayOpacity;
    bool isHidden = false;
  };

  struct ProfileHooks {
    // User-interface thread: the local engine profiles, agent-only ones left out.
    std::function<std::vector<LocalProfile>()> listLocalProfiles;
    // User-interface thread: starts making an engine profile of that name and
    // later calls `done` with its id there; never when the creation fails.
    std::function<void(const std::string& name, std::function<void(const std::string&)> done)>
        createLocalProfile;
    // Worker thread, after a refresh that stored a pairing; may be empty.
    std::function<void()> onProfilesBound;
  };

  // Shared by the worker and the `done` callback of one profile creation.
  struct ProfileCreationWaiter {
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;
    std::string profileId;
    int64_t startedNs = 0;
  };

  // The state file and the profile keys are not owned and outlive this.
  IxoSyncSpaceAccess(keys::SyncKeyStateFile* key_state, keys::ProfileMapping* profile_keys,
                     RunOnUi run_on_ui, std::function<IxoSpaceManager*()> space_manager,
                     std::function<bool()> space_store_closed,
                     std::function<std::set<std::string>()> local_profile_ids,
                     ProfileHooks profile_hooks);
  IxoSyncSpaceAccess(const IxoSyncSpaceAccess&) = delete;
  IxoSyncSpaceAccess& operator=(const IxoSyncSpaceAccess&) = delete;

  std::optional<std::vector<LocalSpace>> SyncableSpaces() override;
  std::optional<std::vector<LocalSpace>> AllSpaces() override;
  std::optional<std::vector<LocalSpace>> VisibleSpaces() override;
  // The last read found no Space model only because this account's local
  // store is closed.
  bool ReadFailureIsTransient() override { return last_read_store_closed_; }
  std::optional<std::string> ProfileUuidFor(const std::string& local_profile_id) override;
  std::optional<std::string> LocalProfileFor(const std::string& profile_uuid) override;
  sync::LocalPresence IsKnownLocalProfile(const std::string& local_profile_id) override;
  void ForgetProfileMapping(const std::string& local_profile_id) override;
  std::string DefaultProfileName() override { return "Default"; }
  std::optional<std::string> GlobalUuidFor(const std::string& local_space_id) override;
  std::optional<std::string> LocalIdForGlobalUuid(const std::string& uuid) override;
  std::optional<std::string> EnsureGlobalUuid(const std::string& local_space_id) override;
  [[nodiscard]] bool BindGlobalUuid(const std::string& local_space_id,
                                    const std::string& uuid) override;
  void UnbindGlobalUuid(const std::string& local_space_id) override;
  sync::LocalPresence LocalSpacePresence(const std::string& local_space_id) override;
  std::map<std::string, std::string> GlobalUuidMap() override;
  // Nothing here keeps a Space from being hidden.
  bool DefersTombstone(const std::string& /*local_space_id*/) override { return false; }
  // A sync::ProfileRefreshOutcome.
  int32_t RefreshAccountProfiles() override;
  [[nodiscard]] bool Create(const LocalSpace& space) override;
  [[nodiscard]] bool Update(const std::string& local_space_id,
                            const std::optional<std::string>& name,
                            const std::optional<std::string>& color_hex,
                            const std::optional<std::string>& icon_name,
                            const std::optional<int64_t>& created_date) override;
  [[nodiscard]] bool Rebind(const std::string& local_space_id,
                            const std::string& local_profile_id) override;
  [[nodiscard]] bool ApplyThemeState(const std::string& local_space_id,
                                     const std::optional<std::string>& theme_id,
                                     const std::optional<double>& light_opacity,
                                     const std::optional<double>& dark_opacity) override;
  [[nodiscard]] bool ApplyOrder(const std::vector<std::string>& local_space_ids) override;
  [[nodiscard]] bool Hide(const std::string& local_space_id) override;
  [[nodiscard]] bool Purge(const std::string& local_space_id) override;

  // How long one refresh waits for a profile it asked to be made.
  void SetProfileCreationWait(std::chrono::milliseconds wait) { creation_wait_ = wait; }
  // The pairing's waits: how long one call waits for a creation, when a
  // creation is given up, and the steady clock in nanoseconds.
  void SetProfileCreationTimingForTesting(std::chrono::milliseconds wait,
                                          std::chrono::milliseconds give_up,
                                          std::function<int64_t()> now_ns);

 private:
  std::optional<std::vector<Row>> Rows();
  std::optional<std::vector<LocalSpace>> Kept(const std::function<bool(const Row&)>& keep);
  bool Write(std::function<bool(IxoSpaceManager&)> change);
  // Pairing steps.
  std::optional<std::vector<LocalProfile>> ReadLocalProfiles();
  std::optional<std::string> CreateProfile(const std::string& uuid, const std::string& name,
                                           std::vector<LocalProfile>& locals);

  keys::SyncKeyStateFile* const key_state_;      // Not owned.
  keys::ProfileMapping* const profile_keys_;     // Not owned.
  const RunOnUi run_on_ui_;
  const std::function<IxoSpaceManager*()> space_manager_;
  const std::function<bool()> space_store_closed_;
  bool last_read_store_closed_ = false;
  const std::function<std::set<std::string>()> local_profile_ids_;
  const ProfileHooks profile_hooks_;
  std::map<std::string, std::string> created_profile_for_;
  std::map<std::string, std::shared_ptr<ProfileCreationWaiter>> pending_creations_;
  std::chrono::milliseconds creation_wait_{60000};
  std::chrono::milliseconds creation_give_up_{600000};
  std::function<int64_t()> now_ns_;
};

// The local ids of the Spaces that the ledger keeps hidden (hidden or
// deleted rows whose uuid has a local Space).
std::set<std::string> HiddenLocalSpaceIds(sync::IxoSyncSpaceAccess& access,
                                          const sync::SpaceSyncTable& table);

}  // namespace ixo_client
