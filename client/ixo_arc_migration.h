// The Arc migration's stable ids and its plan. Every Space and row it makes
// from an Arc item is named from inputs that do not change between runs, so a
// run after an interruption finds what an earlier run made instead of making
// it twice. The plan turns the Spaces the user ticked into client profiles
// with unique names, and the summary counts what a run would make. Pure
// functions of their inputs, UI thread; they never fail.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ixo_arc_migration_journal.h"
#include "ixo_browser_import.h"
#include "ixo_windows.h"

namespace ixo_client {

// 36 upper-case characters laid out as a version-5 UUID. The prefix is part
// of the hashed name and no namespace UUID is used, so ids stored by earlier
// runs only match this exact construction.
std::string StableMigrationId(std::string_view migrationNamespace, std::string_view item);

// The client Space made from an Arc Space of the profile.
std::string SpaceNamespace(std::string_view profileId);
// A bookmark or folder row made from an Arc item of the Space.
std::string BookmarkNamespace(std::string_view spaceId);
// A pinned row made from an Arc favourite. The pinned-tab scope (0 per Space,
// 1 per profile, anything else the whole application) decides which pins
// count as the same pin across Spaces and profiles.
std::string PinNamespace(int32_t scope, std::string_view profileId, std::string_view spaceId,
                         std::string_view arcProfile, bool secondPane);

// --- The plan -------------------------------------------------------------------

// What the user ticked.
struct IxoMigrationSelection {
  std::set<std::string> spaceIds;
  int32_t historyLimit = kHistoryLimitRecent2000;
  bool operator==(const IxoMigrationSelection&) const = default;
};

struct IxoArcProfilePlan {
  std::string arcProfile;
  std::string label;
  // The requested client profile name, unique against the names in use and
  // the earlier entries.
  std::string name;
  std::vector<ArcSpace> spaces;
  std::vector<ImportNode> favorites;
};

struct IxoArcMigrationPlan {
  std::vector<IxoArcProfilePlan> profiles;  // by each profile's first ticked Space
  int32_t spaceCount = 0;
  int32_t pinnedTabCount = 0;
  int32_t favoriteCount = 0;
  int32_t unassignedSpaceCount = 0;  // ticked Spaces that name no Arc profile
  std::string defaultProfileName;
  // Favourites of Arc profiles that own no Space at all.
  int32_t leftBehindFavoriteCount = 0;
  std::vector<std::string> leftBehindProfiles;
};

struct IxoMigrationSpaceRow {
  std::string id;
  std::string title;
  std::string emoji;
  std::string iconName;
  std::string color;
  bool ticked = false;
  // No Arc profile of its own: goes with "Default".
  bool defaultBound = false;
};

// Stored nowhere; the window draws the three states.
enum class IxoMigrationTick : int32_t {
  kOn = 0,
  kMixed = 1,
  kOff = 2,
};

struct IxoMigrationProfileGroup {
  std::string profile;
  std::string name;
  bool noSpaces = false;  // favourites but no Space
  IxoMigrationTick tick = IxoMigrationTick::kOff;
  std::vector<IxoMigrationSpaceRow> spaces;
};

struct IxoArcPlanSummary {
  int32_t toCreateProfiles = 0;
  int32_t toCreateSpaces = 0;
  int32_t alreadyMigratedSpaces = 0;
  bool operator==(const IxoArcPlanSummary&) const = default;
};

IxoMigrationSelection DefaultMigrationSelection(const std::vector<ArcSpace>& spaces);
IxoMigrationSelection SetArcProfileTicked(IxoMigrationSelection selection,
                                          const std::vector<ArcSpace>& spaces,
                                          const std::string& arcProfile, bool ticked);
// A Space without an Arc profile changes only with "Default"'s Spaces.
IxoMigrationSelection SetArcSpaceTicked(IxoMigrationSelection selection,
                                        const std::vector<ArcSpace>& spaces,
                                        const std::string& spaceId, bool ticked);
IxoMigrationSelection PruneMigrationSelection(IxoMigrationSelection selection,
                                              const std::vector<ArcSpace>& spaces);
IxoMigrationSelection NormalizeMigrationSelection(IxoMigrationSelection selection,
                                                  const std::vector<ArcSpace>& spaces);

std::string ArcProfileLabel(const std::vector<LocalStateProfile>& localState,
                            const std::string& arcProfile);

IxoArcMigrationPlan BuildArcMigrationPlan(const std::vector<ArcSpace>& spaces,
                                          const std::vector<ArcTopApps>& topApps,
                                          const std::vector<LocalStateProfile>& localState,
                                          const std::vector<std::string>& namesInUse,
                                          const std::set<std::string>& tickedSpaceIds);
IxoArcMigrationPlan BuildFullArcMigrationPlan(const std::vector<ArcSpace>& spaces,
                                              const std::vector<ArcTopApps>& topApps,
                                              const std::vector<LocalStateProfile>& localState,
                                              const std::vector<std::string>& namesInUse);
std::vector<IxoMigrationProfileGroup> BuildMigrationGroups(
    const std::vector<ArcSpace>& spaces, const std::vector<ArcTopApps>& topApps,
    const std::vector<LocalStateProfile>& localState, const std::vector<std::string>& namesInUse,
    const IxoMigrationSelection& selection);

// Whether a client profile an earlier run made for the Arc profile has since
// become someone else's: renamed and holding none of the migration's Spaces.
bool IsTargetProfileRepurposed(const std::vector<std::string>& arcSpaceIds,
                               const IxoArcJournalProfile& journalProfile,
                               const std::string& clientProfileName,
                               const std::vector<std::string>& clientProfileSpaceIds);
IxoArcPlanSummary SummarizeArcMigrationPlan(
    const IxoArcMigrationPlan& plan, const IxoArcJournal& journal,
    const std::map<std::string, std::string>& clientProfiles,
    const std::set<std::string>& clientSpaceIds,
    const std::map<std::string, std::vector<std::string>>& clientProfileSpaces);

// The client Space's icon, empty for none.
std::string ArcSpaceIconRef(const ArcSpace& space);

// --- The run ----------------------------------------------------------------------

class LocalStore;

// Stored nowhere; reported per profile.
enum class ArcDataOutcome : int32_t {
  kNotAttempted = 0,
  kImported = 1,
  kFailed = 2,
};

// Whether a profile's history holds entries from a given time on; any other
// value counts as no answer.
enum ArcHistoryProbe : int {
  kArcHistoryEmpty = 0,
  kArcHistoryFound = 1,
  kArcHistoryNoAnswer = 2,
};

// Carries out one Arc migration: for each planned Arc profile a client
// profile (new, or found again from an earlier run), its Spaces with their
// bookmarks, the favourites as pinned tabs, and the engine's import of the
// Arc profile's browsing data. Before every step whose effect outlives a
// crash it journals what it is about to do, so a later run with the same
// plan and journal makes nothing twice. Owns no window, thread or file: the
// delegate (the coordinator) does everything outside, and answers the slow
// requests through the On... operations. UI thread; late or foreign answers
// change nothing.
class IxoArcMigration {
 public:
  // Values as stored; never renumber.
  enum class State : int32_t {
    kIdle = 0,
    kRequesting = 1,
    kAwaitingPersisted = 2,
    kAwaitingWindow = 3,
    kProbingHistory = 4,
    kImportingData = 5,
    kAwaitingJournal = 6,
    kBusy = 7,
  };

  struct SpaceReport {
    std::string name;
    std::string arcSpaceId;
    std::string spaceId;  // empty when no Space was landed
    int32_t bookmarks = 0;
    int32_t bookmarksWritten = 0;
    int32_t bookmarksNotWritten = 0;
    bool removedByUser = false;
  };

  struct ProfileReport {
    std::string name;
    std::string target;
    int32_t pinsPlanned = 0;
    int32_t pinsWritten = 0;
    int32_t pinsNotWritten = 0;
    ArcDataOutcome data = ArcDataOutcome::kNotAttempted;
    bool cookiesSkipped = false;
    bool unresolved = false;
    bool lost = false;
    bool reassigned = false;
    std::vector<SpaceReport> spaces;
  };

  struct Report {
    std::vector<ProfileReport> profiles;
    int32_t favoritesLeftBehind = 0;
    int32_t profilesCreated = 0;
    int32_t spacesCreated = 0;
    int32_t profilesReused = 0;
    int32_t spacesReused = 0;
    int32_t alreadyPresent = 0;
    int32_t removedSince = 0;
    bool pinScopeChanged = false;
    bool journalFailed = false;
    int32_t problems = 0;
    std::string firstSpaceId;
    std::string firstSpaceName;
    // Arc profiles whose imported history is not yet trusted to be on disk.
    std::vector<std::string> pendingHistory;
  };

  struct Progress {
    int32_t phase = 0;  // 0 obtaining the profile, 1 importing its data
    std::string name;
    int32_t position = 0;  // 1-based
    int32_t count = 0;
  };

  class Delegate {
   public:
    virtual ~Delegate() = default;
    virtual void ArcMigrationRequestProfile(const std::string& name) = 0;
    // (profile id, name) of every profile that can be a target.
    virtual std::vector<std::pair<std::string, std::string>> ArcMigrationProfiles() = 0;
    virtual bool ArcMigrationCreateSpace(const std::string& spaceId, const std::string& name,
                                         const std::string& profileId, const std::string& icon,
                                         const std::string& theme) = 0;
    virtual bool ArcMigrationSpaceExists(const std::string& spaceId,
                                         const std::string& profileId) = 0;
    virtual std::vector<std::string> ArcMigrationProfileSpaces(const std::string& profileId) = 0;
    // Empty when the engine's list is not available.
    virtual std::set<std::string> ArcMigrationProfileIds() = 0;
    virtual bool ArcMigrationProfileInUse(const std::string& profileId) = 0;
    virtual bool ArcMigrationProfilePersisted(const std::string& profileId) = 0;
    virtual void ArcMigrationAwaitPersisted(const std::string& profileId) = 0;
    // False stops the run; otherwise OnJournalWritten(seq) follows.
    virtual bool ArcMigrationSaveJournal(const IxoArcJournal& journal, uint64_t seq) = 0;
    // The signed-in account's store; null when there is none.
    virtual LocalStore* ArcMigrationLocalStore() = 0;
    virtual void ArcMigrationOpenWindow(const std::string& profileId,
                                        const std::string& spaceId) = 0;
    virtual void ArcMigrationImportData(int64_t windowId, const std::string& profileId,
                                        const std::string& spaceId,
                                        const std::string& arcProfile, bool importHistory,
                                        bool importOthers) = 0;
    virtual void ArcMigrationProbeHistory(const std::string& profileId, double sinceSeconds) = 0;
    virtual void ArcMigrationReleaseWindow(int64_t windowId) = 0;
    virtual void ArcMigrationProgress(const Progress& progress) = 0;
    virtual void ArcMigrationFinished(Report report) = 0;
  };

  using Clock = std::function<double()>;

  // `clock` gives seconds since 1970; NowSeconds when empty.
  explicit IxoArcMigration(Delegate& delegate, Clock clock = {});
  IxoArcMigration(const IxoArcMigration&) = delete;
  IxoArcMigration& operator=(const IxoArcMigration&) = delete;

  // False, changing nothing, unless idle and the plan has a profile.
  [[nodiscard]] bool Start(IxoArcMigrationPlan plan, IxoArcJournal journal);

  void OnProfileCreated(const std::string& name, const std::string& profileId);
  void OnProfilePersisted(const std::string& profileId, bool persisted);
  void OnWindowOpened(const std::string& spaceId, int64_t windowId);
  void OnHistoryProbed(int probe);
  void OnDataImported(bool imported, bool started, bool cookiesSkipped);
  void OnJournalWritten(uint64_t sequence, bool ok);

  bool IsRunning() const { return state_ != State::kIdle; }
  State state() const { return state_; }
  std::string AwaitedWindowSpaceId() const;
  const IxoArcJournal& journal() const { return journal_; }

  static double NowSeconds();

 private:
  struct LandCounters {
    int32_t written = 0;
    int32_t alreadyPresent = 0;
    int32_t removedSince = 0;
    int32_t notWritten = 0;
  };

  const IxoArcProfilePlan& P() const { return plan_.profiles[nextIndex_ - 1]; }
  const std::string& A() const { return P().arcProfile; }
  IxoArcJournalProfile& E() { return journal_.profiles[A()]; }
  double Now() const { return clock_ ? clock_() : NowSeconds(); }

  bool SaveJournal();
  void AwaitJournal(std::function<void()> then, std::function<void()> fallback);
  void SaveJournalThen(std::function<void()> then);
  void RequestNext();
  std::vector<std::string> FindCandidateProfiles(int* notSaved);
  bool TargetTakenByOtherEntry(const std::string& arcProfile, const std::string& target) const;
  void ContinueWithProfile(const std::string& profileId);
  void LandProfile();
  void OpenDataWindow();
  void RequestData(bool importHistory, bool importOthers);
  void ReleaseAndEnd();
  void EndProfile();
  void Finish();
  void Conclude();
  void Problem() { ++report_.problems; }

  // Landing of Spaces, bookmarks and pins.
  std::vector<std::string> LandSpaces();
  void LandBookmarkNode(LocalStore& store, const std::string& profileId,
                        const std::string& spaceId, const std::string& parentId,
                        const ImportNode& node, const std::set<std::string>& landedBefore,
                        std::set<std::string>* landedNow, LandCounters* counters);
  void LandPins(const std::vector<std::string>& spaces, std::function<void()> then);
  void WritePins(const std::vector<std::string>& spaces);

  Delegate& delegate_;  // Not owned; outlives this.
  Clock clock_;
  State state_ = State::kIdle;
  int32_t pinScope_ = 1;
  IxoArcMigrationPlan plan_;
  uint64_t nextIndex_ = 0;
  ProfileReport current_;
  std::string dataSpaceId_;
  int64_t windowId_ = 0;
  IxoArcDataState savedData_ = IxoArcDataState::kNone;
  double savedHistoryAt_ = 0;
  std::map<std::string, double> historyPending_;
  Report report_;
  IxoArcJournal journal_;
  uint64_t journalSequence_ = 0;
  uint64_t journalAcknowledged_ = 0;
  std::function<void()> pendingThen_;
  std::function<void()> pendingFallback_;
  std::set<std::string> reservedTargets_;
  std::string pendingProfileId_;
};

// Targets the journal claims that the client no longer lists but something
// still refers to. Entries whose target is gone and unused are emptied, so
// that Arc profile is migrated again.
std::set<std::string> ReservedTargetIds(IxoArcJournal* journal,
                                        const std::set<std::string>& profileIds,
                                        const std::function<bool(const std::string&)>& inUse);

// The row's split (and its layout) as the node asks; true when nothing is
// needed or it holds.
bool ApplyNodeSplit(LocalStore& store, const std::string& rowId, const ImportNode& node,
                    const std::string& secondId);

// --- The preview and the start -----------------------------------------------------

// The answer of the checks before a migration and of its start; the window
// reports the non-zero values to automation by name.
enum class IxoMigrationStartResult : int32_t {
  kStarted = 0,
  kCancelled = 1,
  kBusy = 2,
  kStale = 3,
  kUnavailable = 4,
  // Inside a call the start would have asked the person: nothing was begun,
  // and the window starts again from its own loop, where the prompt runs.
  kAsksAfterCall = 5,
};

// What the coordinator read from Arc and the client for one preview; moved
// between the coordinator and the migration window.
struct IxoMigrationSnapshot {
  std::vector<ArcSpace> spaces;
  std::vector<ArcTopApps> topApps;
  std::vector<LocalStateProfile> arcProfiles;
  std::vector<std::string> namesInUse;
  std::string accountId;
  std::set<std::string> alreadyMigrated;  // Arc Space ids; empty when resuming
  bool resume = false;
  IxoArcJournal journal;
  std::map<std::string, std::string> clientProfiles;  // id -> name
  std::set<std::string> clientSpaceIds;
  std::map<std::string, std::vector<std::string>> clientProfileSpaces;

  bool AnyAlreadyMigrated(const std::set<std::string>& spaceIds) const {
    for (const std::string& id : spaceIds) {
      if (alreadyMigrated.count(id)) return true;
    }
    return false;
  }
};

// What the migration window asks of the coordinator.
class IxoMigrationHost {
 public:
  virtual ~IxoMigrationHost() = default;
  // May run modal prompts; `window` may be gone when it returns.
  virtual IxoMigrationStartResult StartArcMigration(IxoMigrationSelection selection,
                                                    IxoMigrationSnapshot preview, HWND window,
                                                    HWND owner) = 0;
};

// Every field equal, children in order.
bool SameImportNode(const ImportNode& a, const ImportNode& b);
// Labels are not compared.
bool SameArcMigrationPlan(const IxoArcMigrationPlan& a, const IxoArcMigrationPlan& b);

}  // namespace ixo_client
