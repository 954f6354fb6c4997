// The engine profile service as the coordinator reaches it: the records it
// answers, the creation request it queues, and its host, whose slots the
// coordinator serves. UI thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ixo_framework.h"
#include "ixo_json_value.h"
#include "ixo_window_request.h"

namespace ixo_client {

inline constexpr char kReservedAgentProfile[] = "Ixo Agent (reserved)";
inline constexpr uint64_t kProfileCreationTimeoutMs = 20000;
inline constexpr char kCreateTimeoutJson[] = R"({"ok":false,"error":"create_timeout"})";
inline constexpr char kCreateFailedJson[] = R"({"ok":false,"error":"create_failed"})";

// What to do with a created profile.
enum ProfileCreationKind : int32_t {
  kCreationSpaceInWindow = 0,
  kCreationContinueInWindow = 1,
  kCreationAgentReply = 2,
  kCreationCallback = 3,
  kCreationOpenWindow = 4,
  kCreationArcMigration = 5,
};

struct PendingProfileCreation {
  // Never empty once queued.
  std::string name;
  // A shell window id for kinds 0 and 1.
  int64_t context = 0;
  int32_t kind = kCreationSpaceInWindow;
  // The agent connection's reply handle; 0 = none.
  int32_t reply_handle = 0;
  // GetTickCount64 milliseconds, set when queued.
  uint64_t deadline = 0;
  bool agent_only = false;
  bool dedicated_agent_profile = false;
  // Kind 4: the window asked for once the profile exists.
  WindowRequest window_request;
  // Kind 4: whether that window is incognito.
  bool incognito = false;
};

struct ProfileEntry {
  std::string id;
  std::string name;
  bool operator==(const ProfileEntry&) const = default;
};

struct SearchEngineEntry {
  std::string keyword;
  std::string name;
  bool is_default = false;
  bool operator==(const SearchEngineEntry&) const = default;
};

// Phase codes 1..6; anything else reads "notStarted".
enum SyncPhase : int32_t {
  kSyncPhaseNone = 0,
  kSyncPhaseChecking = 1,
  kSyncPhaseInitialSync = 2,
  kSyncPhaseSyncing = 3,
  kSyncPhaseUpToDate = 4,
  kSyncPhaseOffline = 5,
  kSyncPhaseNeedsAttention = 6,
};
const char* SyncPhaseName(int32_t phase);
// 0 for an unknown name.
int32_t ParseSyncPhase(const std::string& name);

struct ProfileSyncStatus {
  // A profile id, or "ixo" for the product's own data.
  std::string key;
  int32_t phase = kSyncPhaseChecking;
  // Milliseconds since 1970; valid only with the flag.
  int64_t last_success_ms = 0;
  bool has_last_success = false;
  int64_t sequence = 0;
  bool present = true;
};

// The keys the summary expects and the records it found.
struct SyncStatusRecords {
  std::vector<std::string> keys;
  std::vector<ProfileSyncStatus> records;
};

struct AggregatedSyncPhase {
  int32_t phase = kSyncPhaseNone;
  // Present only when every key has one: the oldest.
  std::optional<int64_t> last_success_ms;
};
// The phase the account shows; phase 0 when sync is off.
AggregatedSyncPhase AggregateSyncPhase(const SyncStatusRecords& summary, bool sync_enabled);

class IxoEngineProfilesService {
 public:
  // What the service asks of the coordinator, in slot order.
  class Host {
   public:
    virtual ~Host() = default;
    // 1: the waiting agent request receives the JSON text.
    virtual void Reply(int32_t handle, std::string json) = 0;
    // 2: the shell window's parts that wait for a profile receive it.
    virtual void ContinueInWindow(int64_t shell_window_id, const std::string& profile_id) = 0;
    // 3: a numbered Space in the new profile, shown in the window.
    virtual void CreateSpaceForProfile(int64_t context, const std::string& profile_id) = 0;
    // 4: a browser window for the profile, with the carried request.
    virtual void OpenProfileWindow(PendingProfileCreation&& request,
                                   const std::string& profile_id) = 0;
    // 5.
    virtual bool IsAgentOnlyProfile(const std::string& id, const std::string& name) = 0;
    // 6: then the listeners hear of the profiles.
    virtual void MarkAgentOnlyProfile(const std::string& id, bool dedicated) = 0;
    // 7: an empty id reports a failed or timed-out creation.
    virtual void CompleteCallback(PendingProfileCreation& request,
                                  const std::string& profile_id) = 0;
    // 8: an empty id reports a failed or timed-out creation.
    virtual void ArcMigrationProfileCreated(const std::string& name,
                                            const std::string& profile_id) = 0;
    // 9: listeners hear event 2.
    virtual void ProfilesChanged() = 0;
    // 10: a visible, hidden or agent Space is bound to the profile.
    virtual bool IsProfileInUse(const std::string& profile_id) = 0;
    // 11: the housekeeping timer follows the pending work.
    virtual void UpdateRequestTimer() = 0;
    // 12.
    virtual void Track(const std::string& module, const std::string& event,
                       base::DictValue&& properties) = 0;
  };

  virtual ~IxoEngineProfilesService() = default;
  // Replaces an earlier service; the queue starts empty.
  virtual void Create(ixo_framework::IxoFramework* framework, Host* host) = 0;
  virtual void QueueCreation(PendingProfileCreation&& request) = 0;
  // An empty id reports a failed creation.
  virtual void OnProfileCreated(const std::string& profile_id) = 0;
  virtual bool HasPendingCreations() const = 0;
  // The names of the creations still queued, in queue order.
  virtual std::vector<std::string> PendingCreationNames() const = 0;
  // Only a creation of the dedicated agent profile counts.
  virtual bool HasPendingAgentProfileCreation() const = 0;
  // A queued creation carries a window request for the task.
  virtual bool HoldsWindowForTask(const std::string& task_id) const = 0;
  // Ends the creations whose deadline is not later than `now`.
  virtual void ExpireCreations(uint64_t now, const std::string& error_json) = 0;
  virtual std::vector<ProfileEntry> ListProfiles() = 0;
  // Without the agent-only profiles.
  virtual std::vector<ProfileEntry> ListVisibleProfiles() = 0;
  // What the sync is told of: entries with an id, an absent name read as
  // empty, the agent-only profiles left out.
  virtual std::vector<ProfileEntry> ListUserProfiles() = 0;
  virtual std::vector<ProfileEntry> ListAgentOnlyProfiles() = 0;
  virtual std::string ProfileNameById(const std::string& id) = 0;
  virtual bool ProfileExists(const std::string& id) = 0;
  // "id\tname" of each visible profile.
  virtual std::vector<std::string> ProfileLines() = 0;
  virtual bool IsProfileNameTaken(const std::string& name, const std::string& except_id,
                                  bool include_agent_only) = 0;
  virtual void CreateProfileNamed(const std::string& name) = 0;
  [[nodiscard]] virtual bool RenameProfile(const std::string& id, const std::string& name) = 0;
  [[nodiscard]] virtual bool DeleteProfile(const std::string& id) = 0;
  virtual std::vector<SearchEngineEntry> ListSearchEngines(const std::string& profile_id) = 0;
  virtual std::string DownloadDirectory(const std::string& profile_id) = 0;
  // Nothing when the engine has no record; appends the enabled categories
  // when `categories` is given.
  virtual std::optional<::ixo_client::ProfileSyncStatus> ProfileSyncStatus(
      const std::string& profile_id, std::vector<std::string>* categories) = 0;
  // The product record (when given) and every visible profile's record.
  virtual SyncStatusRecords SyncStatusSummary(
      const std::optional<::ixo_client::ProfileSyncStatus>& product_record) = 0;
};

}  // namespace ixo_client
