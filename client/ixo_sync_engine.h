// IxoSyncEngine runs the sync rounds of one signed-in account: it pulls the
// account's entities page by page, applies the synced settings entity to the
// local preferences and commits local changes back sealed with the account's
// sync key. Built, driven and destroyed by the sync key service's worker, on
// that worker thread only; only the stop flag and Status may be touched from
// elsewhere. The worker owns everything in SyncEngineConfig and keeps it
// alive for the engine's life. Nothing is thrown or logged: a round ends with
// a RoundOutcome and a status phase.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "ixo_key_sealing.h"
#include "ixo_local_space.h"
#include "ixo_sync_engine_stores.h"
#include "ixo_sync_owned_kind.h"
#include "ixo_sync_entities.h"
#include "ixo_sync_owned_table.h"
#include "ixo_sync_owners.h"
#include "ixo_sync_payload.h"
#include "ixo_sync_protocol.h"
#include "ixo_sync_wire.h"

namespace ixo_client::sync {

class OwnedTableEdits;

using SettingValue = SyncFieldValue;

// The account's current sync key, from the key service.
class SyncKeySource {
 public:
  virtual ~SyncKeySource() = default;
  // True with a 32-byte key while the key service has one for the account.
  [[nodiscard]] virtual bool Load(std::vector<uint8_t>& key) = 0;
};

// Runs model work on the user-interface thread while the worker waits;
// false when it did not run (stopping, or not started within the limit).
class RunOnUiHook {
 public:
  virtual ~RunOnUiHook() = default;
  [[nodiscard]] virtual bool RunOnUiAndWait(const std::function<void()>& closure) = 0;
};

// One synced preference. Any of the functions may be empty.
struct SyncableSetting {
  std::string key;
  std::function<std::optional<SettingValue>()> read;
  std::function<void(const SettingValue&)> write;
  std::function<void()> roundEnded;
};

// The sync state of one Space. Encoded entities are SpaceEntity encodings
// held as bytes.
struct SpaceSyncRow {
  std::optional<std::string> entityId;  // the server's id, once it named one
  int64_t version = 0;                  // the server's version; 0 before any
  std::optional<std::string> reconciled;  // merged entity last applied locally
  std::optional<std::string> server;      // last received from or accepted by the server
  std::optional<std::string> pendingApply;       // a server entity not applied yet
  std::optional<std::string> pendingProjection;  // local projection differing from reconciled
  // Fields a newer client put in the server's payload beside the Space;
  // every commit of the Space carries them back.
  std::optional<std::string> serverPayloadUnrecognised;
  std::optional<std::string> heldProfileUuid;    // profile that has no local profile yet
  std::optional<std::string> heldForLocalProfileId;  // local profile when it was held
  bool pendingDelete = false;  // deleted locally, not committed yet
  int32_t deleteRejectRounds = 0;
  bool pendingTombstone = false;  // a server tombstone not applied yet
  std::optional<int64_t> deletedAtMs;
  bool hidden = false;  // hidden locally because of the deletion
  std::optional<int64_t> refusedAtMs;
  std::optional<int64_t> purgedAtMs;

  bool operator==(const SpaceSyncRow&) const = default;
};

// The Space sync table: one row per global Space uuid, the replay (drain)
// state and the per-kind table flags. Copied whole for rollback.
struct SpaceSyncTable {
  int32_t formatVersion = 2;
  int32_t inboundAcceptanceVersion = 1;
  bool spaceSectionEnabled = false;
  bool markerMovedWhileGateShut = false;
  bool drainInProgress = false;
  bool hasDrainedFullReplay = false;
  bool didReplayForEmptyTable = false;
  bool hadRecords = false;
  bool bookmarksHadRecords = false;
  bool pinsHadRecords = false;
  bool urlRulesHadRecords = false;
  bool bookmarksReplayedForEmptyTable = false;
  bool pinsReplayedForEmptyTable = false;
  bool urlRulesReplayedForEmptyTable = false;
  std::optional<std::string> lastDrainedBirthday;
  std::set<std::string> replayedKinds;
  std::map<std::string, int64_t> unreadableTagHashes;  // client tag hash -> recorded at
  std::map<std::string, SpaceSyncRow> rows;  // the cursors, by global Space uuid

  bool operator==(const SpaceSyncTable&) const = default;
};

class SpaceLedgerFile {
 public:
  virtual ~SpaceLedgerFile() = default;
  // The whole table; a new one when there is nothing readable.
  virtual SpaceSyncTable ReadSpaceSyncTable() = 0;
  [[nodiscard]] virtual bool WriteSpaceSyncTable(const SpaceSyncTable& table) = 0;
};

// Sets pendingDelete on a synced, live, visible row; true when it changed.
bool MarkSpaceRowPendingDelete(SpaceSyncTable& table, const std::string& uuid);
// Rows deleted more than 30 days before `now_ms` become purged; their uuids.
std::vector<std::string> PurgeExpiredSpaceRows(SpaceSyncTable& table, int64_t now_ms);

// The answer of the presence questions.
enum class LocalPresence : int32_t { kKnown = 0, kAbsent = 1, kUnknown = 2 };

// The engine's access to the local Space model and the key state's uuid
// tables. Model work runs on the user-interface thread while the worker
// waits. "Nothing" from a list read means the model could not be read.
class IxoSyncSpaceAccess {
 public:
  virtual ~IxoSyncSpaceAccess() = default;
  // Visible Spaces that sync: the default Space, and others whose profile
  // has a global uuid. `order` counts visible then hidden Spaces; agent
  // Spaces are never listed.
  virtual std::optional<std::vector<LocalSpace>> SyncableSpaces() = 0;
  // Visible then hidden, no profile filter.
  virtual std::optional<std::vector<LocalSpace>> AllSpaces() = 0;
  virtual std::optional<std::vector<LocalSpace>> VisibleSpaces() = 0;
  // The last failed read found the model expectedly unavailable (not loaded yet).
  virtual bool ReadFailureIsTransient() = 0;
  virtual std::optional<std::string> ProfileUuidFor(const std::string& local_profile_id) = 0;
  // The first local profile id, byte order, mapped to the uuid.
  virtual std::optional<std::string> LocalProfileFor(const std::string& profile_uuid) = 0;
  virtual LocalPresence IsKnownLocalProfile(const std::string& local_profile_id) = 0;
  virtual void ForgetProfileMapping(const std::string& local_profile_id) = 0;
  virtual std::string DefaultProfileName() = 0;
  virtual std::optional<std::string> GlobalUuidFor(const std::string& local_space_id) = 0;
  virtual std::optional<std::string> LocalIdForGlobalUuid(const std::string& uuid) = 0;
  // The stored uuid, else a new one stored and saved; nothing when the save fails.
  virtual std::optional<std::string> EnsureGlobalUuid(const std::string& local_space_id) = 0;
  // Refuses reserved uuids and ids and either side already bound.
  [[nodiscard]] virtual bool BindGlobalUuid(const std::string& local_space_id,
                                            const std::string& uuid) = 0;
  virtual void UnbindGlobalUuid(const std::string& local_space_id) = 0;
  // Hidden Spaces count as known; an unreadable list is Unknown.
  virtual LocalPresence LocalSpacePresence(const std::string& local_space_id) = 0;
  // Local Space id -> global uuid.
  virtual std::map<std::string, std::string> GlobalUuidMap() = 0;
  virtual bool DefersTombstone(const std::string& local_space_id) = 0;
  // 2 skipped, 3 failed, anything else refreshed.
  virtual int32_t RefreshAccountProfiles() = 0;
  // Reached only through ApplySpaceEntity.
  [[nodiscard]] virtual bool Create(const LocalSpace& space) = 0;
  // Absent fields stay as they are.
  [[nodiscard]] virtual bool Update(const std::string& local_space_id,
                                    const std::optional<std::string>& name,
                                    const std::optional<std::string>& color_hex,
                                    const std::optional<std::string>& icon_name,
                                    const std::optional<int64_t>& created_date) = 0;
  [[nodiscard]] virtual bool Rebind(const std::string& local_space_id,
                                    const std::string& local_profile_id) = 0;
  // The whole theme state: an absent member means none.
  [[nodiscard]] virtual bool ApplyThemeState(const std::string& local_space_id,
                                             const std::optional<std::string>& theme_id,
                                             const std::optional<double>& light_opacity,
                                             const std::optional<double>& dark_opacity) = 0;
  // True when the ids name exactly the visible Spaces (unknown ids ignored).
  [[nodiscard]] virtual bool ApplyOrder(const std::vector<std::string>& local_space_ids) = 0;
  // True when hidden afterwards; refused when it would leave no Space.
  [[nodiscard]] virtual bool Hide(const std::string& local_space_id) = 0;
  [[nodiscard]] virtual bool Purge(const std::string& local_space_id) = 0;
};

// Applies one merged entity to the local Space `current` (or creates it
// under `local_id`, a new id from `new_id` when none is given); the local
// Space id, nothing when the access refused a step.
std::optional<std::string> ApplySpaceEntity(const SpaceEntity& merged,
                                            const std::optional<LocalSpace>& current,
                                            const std::optional<std::string>& local_id,
                                            const std::optional<std::string>& local_profile,
                                            IxoSyncSpaceAccess& access,
                                            const std::function<std::string()>& new_id,
                                            int64_t now_ms);
// The local ids in `current` order, where the positions held by ranked
// Spaces (local id -> (rank, global uuid)) are refilled with those Spaces
// sorted by rank, then uuid.
std::vector<std::string> ComputeSpaceOrder(
    const std::vector<LocalSpace>& current,
    const std::map<std::string, std::pair<std::string, std::string>>& ranked);
// A row's encoded entity; nothing when absent or malformed.
std::optional<SpaceEntity> DecodeRowSpaceEntity(const std::optional<std::string>& bytes);
using SyncIdLookup = std::function<std::optional<std::string>(const std::string&)>;
// One entity per local Space that has a global uuid and whose row keeps it
// in snapshots, keyed by that uuid; changed fields are stamped `stamp`.
void ProjectLocalSpaces(std::map<std::string, SpaceEntity>& out,
                        const std::vector<LocalSpace>& spaces, const SpaceSyncTable& table,
                        const SyncIdLookup& profile_uuid_of, const SyncIdLookup& space_uuid_of,
                        int64_t stamp);

struct SyncEngineConfig {
  SyncCommandClient* transport = nullptr;     // Not owned.
  SyncKeySource* keySource = nullptr;         // Not owned.
  SyncMarkerStore* markerStore = nullptr;     // Not owned.
  SyncStringStore* stateStore = nullptr;      // Not owned.
  SettingStampStore* stampFile = nullptr;     // Not owned.
  std::vector<SyncableSetting> settings;
  std::function<int64_t()> nowMs;
  std::string clientVersion;
  std::function<void()> requestFullRound;
  std::function<void(bool)> settingsWriteGuard;
  IxoSyncSpaceAccess* spaceAccess = nullptr;  // Not owned; may be null.
  SpaceLedgerFile* spaceStore = nullptr;      // Not owned; may be null.
  std::function<std::string()> newUuid;
  std::vector<OwnedKindAdapter*> kinds;       // Not owned.
};

enum class Round : int32_t {
  kFull = 0,
  kQuick = 1,
  kSettingsChanged = 2,
  kSpaceGateOpen = 3,
  kSpaceGateShut = 4,
  kSpacesChanged = 5,
  kSpaceDeleted = 6,
  kMaintenance = 7,
  kLocalChange = 8,
};

enum SyncPhase : int32_t {
  kPhaseChecking = 0,
  kPhaseInitialSync = 1,
  kPhaseSyncing = 2,
  kPhaseUpToDate = 3,
  kPhaseOffline = 4,
  kPhaseNeedsAttention = 5,
};
const char* SyncStatusName(int32_t phase);

enum class RoundOutcome : int32_t {
  kOk = 0,
  kGated = 1,
  kPageBudgetExhausted = 2,
  kLocalReadFailed = 3,
  kUnusableSettings = 4,
  kCursorSaveFailed = 5,
  kPullFailed = 6,
  kNotMyBirthday = 7,
};
const char* RoundOutcomeName(int32_t outcome);

struct SyncEngineStatus {
  int32_t phase = kPhaseChecking;
  int64_t lastUpToDateMs = 0;
  bool reachedUpToDate = false;
  uint64_t generation = 0;
  // Counted rounds begun (full, settings, Spaces and local-change rounds).
  uint64_t roundsStarted = 0;
};

struct UnreadableSettingsRecord {
  std::string reason;
  std::string keyFingerprint;
  std::string clientVersion;
  bool operator==(const UnreadableSettingsRecord&) const = default;
};

struct OwnedKindCounters {
  int32_t received = 0, landed = 0, deletions = 0, unreadable = 0, rejected = 0,
          upsertsCommitted = 0, matched = 0, skipped = 0, revived = 0, deferred = 0, failed = 0,
          restamped = 0, ownerSkipped = 0, merged = 0, replayed = 0, parked = 0,
          localScans = 0;  // local passes that read every item of the kind
};

struct RoundReport {
  RoundOutcome outcome = RoundOutcome::kOk;
  int32_t pages = 0;
  bool markerAdvanced = false;
};

struct PulledOwnedItem {
  std::string key;      // the kind's table key
  std::string payload;  // the opened EntityPayload, encoded again
  std::string serverId;
  int64_t version = 0;
  // The largest stamp of the payload's fields, read as it was opened; -1
  // when it must be read from the payload.
  int64_t largestStamp = -1;
  // The bookmark the payload holds, as it was opened, when the payload
  // holds nothing else; handed on to the kind's planner.
  std::shared_ptr<BookmarkEntity> bookmark;
};
int64_t LargestFieldStamp(const EntityPayload& payload);
struct PulledOwnedTombstone {
  std::string key;
  std::string serverId;
  int64_t version = 0;
};
// One page's items of one kind, until the owned-kind pass takes them.
struct OwnedPullBatch {
  std::vector<PulledOwnedItem> arrivals;
  std::vector<PulledOwnedTombstone> tombstones;
  std::vector<std::string> unreadableTags;
  int32_t unreadableCount = 0;
};

struct PulledSpace {
  std::string id;
  std::string serverId;
  int64_t version = 0;
  SpaceEntity entity;
  std::string payloadUnrecognised;
};
struct PulledSpaceTombstone {
  std::string id;
  std::string serverId;
  int64_t version = 0;
};
struct SpacePullBatch {
  std::vector<PulledSpace> spaces;
  std::vector<PulledSpaceTombstone> tombstones;
  std::vector<std::string> unreadableTags;
};

// Settings reading and writing, free of the engine so they can be checked
// alone. `failed` (may be null) is set when a stamp could not be recorded.
SyncedSettings ReadLocalSettings(const std::vector<SyncableSetting>& settings,
                                 SettingStampStore& stamps, int64_t tick, bool* failed);
void WriteLocalSettings(const SyncedSettings& merged, const std::vector<SyncableSetting>& settings,
                        SettingStampStore& stamps, bool* failed);
std::optional<std::string> SealEntityPayload(const EntityPayload& payload,
                                             const std::vector<uint8_t>& key);
// Lower-case hexadecimal SHA-256 of the key.
std::string KeyFingerprint(const std::vector<uint8_t>& key);
// Lenient: a malformed or empty text is 0.
int64_t ParseLenientInt64(const std::string& text);
// The wall-clock offset for a server time `server_ms` seen at `now_ms`:
// differences within five minutes either way are 0.
int64_t WallClockOffsetFor(int64_t server_ms, int64_t now_ms);
// The next hybrid-clock stamp after `hlc_max` at wall clock `now_ms`.
int64_t NextHybridStamp(int64_t hlc_max, int64_t now_ms, int64_t offset_ms);
std::optional<UnreadableSettingsRecord> ParseUnreadableSettings(const std::string& text);
std::vector<std::string> EngineMetadataKeys();
// The eight keys and the kept unknown fields of the last settings payload:
// everything a reset of local sync state erases.
std::vector<std::string> EngineStateKeys();
std::string SettingsClientTagHash();

class IxoSyncEngine {
 public:
  explicit IxoSyncEngine(SyncEngineConfig config);
  ~IxoSyncEngine();
  IxoSyncEngine(const IxoSyncEngine&) = delete;
  IxoSyncEngine& operator=(const IxoSyncEngine&) = delete;

  // The rounds; each runs to its end on the calling (worker) thread.
  void RunFullRound() noexcept;
  void RunSettingsRound() noexcept;
  void RunSpacesRound() noexcept;
  void RunLocalChangeRound() noexcept;
  void OnLocalSpaceDeleted(const std::string& local_space_id) noexcept;
  void SetSpaceGate(bool open) noexcept;
  void RunMaintenanceRound() noexcept;

  bool IsStopping() const { return stop_.load(); }
  // Any thread.
  void Stop() { stop_.store(true); }
  SyncEngineStatus Status() const;
  const RoundReport& last_round() const { return last_round_; }
  const std::map<std::string, OwnedKindCounters>& kind_statistics() const { return kind_stats_; }
  // Whether Space sync is switched on (the Space gate).
  bool space_sync_enabled() const { return space_gate_open_; }
  // The last round's account-profile refresh: "ok", "skipped" or "failed".
  const std::string& settings_result() const { return profile_refresh_word_; }
  // A kind's table as this engine keeps it between rounds (empty: none).
  OwnedTable CachedOwnedTableForTesting(const std::string& name) const {
    return CachedOwnedTable(name);
  }
  // How many routed items of a kind the round still notes the tags of for
  // an index not yet built.
  size_t UnindexedTagCountForTesting(const std::string& name) const {
    auto routed = unindexed_tags_.find(name);
    return routed == unindexed_tags_.end() ? 0 : routed->second.size();
  }
  int32_t round_failures() const { return failures_; }

  // Marker.
  bool SaveMarker(const SyncMarkerRecord& record);
  bool SetProgressToken(const std::optional<std::string>& token);
  void SetStoreBirthday(const std::string& birthday);
  std::optional<std::string> CurrentProgressToken() const { return mirror_.marker; }
  const SyncMarkerRecord& marker_mirror() const { return mirror_; }
  void OnNotMyBirthday();
  void UpdateWallClockOffset();

  // Hybrid clock.
  int64_t NextStamp();
  void ObserveStamp(int64_t stamp);
  int64_t hlc_max() const { return hlc_max_; }
  int64_t wall_clock_offset_ms() const { return wall_clock_offset_ms_; }

  // Space sync table.
  SpaceSyncTable LoadSpaceTable();
  bool MutateSpaceTable(const std::function<void(SpaceSyncTable&)>& change);

  // Metadata.
  bool HasAdopted();
  std::optional<int64_t> ReadVersion();
  void WriteVersion(const std::optional<int64_t>& version);
  std::optional<std::string> ReadEntityId();
  void WriteEntityId(const std::optional<std::string>& id);
  int32_t ReadTombstoneRounds();
  void WriteTombstoneRounds(int32_t rounds);
  std::optional<SyncedSettings> ReadLastEntity();
  void WriteLastEntity(const std::optional<SyncedSettings>& settings);
  void WriteHasAdopted(bool adopted);
  std::optional<UnreadableSettingsRecord> ReadUnreadableSettings();
  void WriteUnreadableSettings(const std::optional<UnreadableSettingsRecord>& record);
  void ForgetSettingsEntity();
  void CountSettingsTombstoneRound(int32_t reason);

  // Settings.
  std::optional<SyncedSettings> SnapshotLocalSettings();
  void ApplyRemoteSettings(const SyncedSettings& remote, bool adopt);
  void SettingsPass(bool allow_repull);
  void ResetSettingsEntity();

  // Spaces (the reconcile, tombstone and commit passes, snapshots, owner
  // maps). The round entry points call these; they are public so a pass
  // can be driven on its own.
  struct SpaceCounters {
    int32_t received = 0, applied = 0, refused = 0, parked = 0, committed = 0,
            commitConflicts = 0, deletesCommitted = 0;
  };
  const SpaceCounters& space_counters() const { return space_counters_; }
  bool local_read_failed() const { return local_read_failed_; }
  bool round_error() const { return round_error_; }
  // Global uuid -> the local Space as an entity; `mint_ids` gives every
  // listed Space a global uuid first. Takes one hybrid-clock tick.
  std::map<std::string, SpaceEntity> SnapshotLocal(const std::vector<LocalSpace>& spaces,
                                                   const SpaceSyncTable& table, bool mint_ids);
  void ObserveEntityStamps(const SpaceEntity& entity);
  void SpaceReconcilePass(const SpacePullBatch& batch, SpaceSyncTable& table);
  void SpaceTombstonePass(const SpacePullBatch& batch, SpaceSyncTable& table);
  std::optional<std::set<std::string>> VisibleLocalSpaceIds(const SpaceSyncTable& table);
  void SpaceCommitPass(bool allow_repull,
                       const std::optional<std::set<std::string>>& only_ids = std::nullopt);
  bool SaveSpaceTable(const SpaceSyncTable& table);
  const OwnedOwnerMaps& BuildOwnerMaps();
  void RetryPendingLandings(OwnedKindAdapter& kind, const OwnedOwnerMaps& maps);
  // By value: a caller done with its table moves it into the round's cache.
  bool WriteOwnedTable(OwnedKindAdapter& kind, OwnedTable table);

 private:
  void Run(Round round) noexcept;
  void RunSteps(Round round);
  void ResetRoundState();
  void FinishRound(uint64_t generation);
  void WriteStatusPhase(int32_t phase);
  void ApplySpaceGate(bool open);
  bool ArmSpaceReplayIfNeeded();
  bool ArmKindReplayIfNeeded();
  void MarkDeletedSpace();
  void RefreshSpaceProjections();
  void PurgeExpiredSpaces();
  void QuickSequence();
  bool Pull(bool full);
  bool OpenPayload(const std::string& sealed, const std::vector<uint8_t>& key,
                   EntityPayload& payload);
  void PrepareKinds();
  // The kind's client tag index, built on first use in a round.
  std::unordered_map<std::string, std::string>& ClientTagIndex(OwnedKindAdapter& kind);
  std::map<std::string, std::string> BuildSpaceTagIndex(const SpaceSyncTable& table);
  bool RouteOwnedEntity(const SyncServerEntity& entity, const std::vector<uint8_t>& key,
                        std::map<std::string, OwnedPullBatch>& batches);
  void RouteSpaceEntity(const SyncServerEntity& entity, const std::vector<uint8_t>& key,
                        const std::map<std::string, std::string>& tag_index,
                        SpacePullBatch& batch);
  void RecordUnreadableTags(const std::vector<std::string>& tags);
  void FlushSpaceObservations(const SpacePullBatch& batch);
  void FlushOwnedObservations(const std::map<std::string, OwnedPullBatch>& batches);
  void SpacePagePasses(SpacePullBatch& batch, std::map<std::string, OwnedPullBatch>& owned);
  void KindsLocalPass(bool allow_repull);

  // Owned kinds: the table cache and upkeep, the pull pass and the local
  // pass (ixo_sync_engine_owned*.cc).
  const OwnedTable& LoadOwnedTable(OwnedKindAdapter& kind, bool arm_replay,
                                   bool force_unreadable, bool* skip, bool* unreadable);
  OwnedTable CachedOwnedTable(const std::string& name) const;
  // What waits in a kind's cached table; its rows are read again only once
  // the cache changed, so rounds that leave the table alone read none.
  struct OwnedTableWaits {
    bool known = false;
    uint64_t tableChanges = 0;
    bool parked = false;      // a row's payload waits to land
    bool unplanned = false;   // parked, or a tombstone waits
    bool pending = false;     // a landing, tombstone or partner the user must see through
    bool inFlight = false;    // a deletion waits to be sent
    // How many rows make each of the above true: a pass that kept the rows
    // it changed updates them without reading the others.
    int64_t parkedRows = 0;
    int64_t unplannedRows = 0;
    int64_t pendingRows = 0;
    int64_t inFlightRows = 0;

    // Counts `row` in (`sign` 1) or out (-1), then sets the flags.
    void Count(const OwnedTableRow& row, int sign);
  };
  const OwnedTableWaits& WaitsOf(const std::string& name, const OwnedTable& table);
  static OwnedTableWaits WaitsIn(const OwnedTable& table);
  // The waits of a kind's cached table when known for it as it is now.
  std::optional<OwnedTableWaits> CurrentWaits(const std::string& name);
  // At a round's start: drops the cached tables whose file changed.
  void KeepUnchangedOwnedTables();
  // Writes the cached table to its file, the kind's held local writes
  // committed first.
  bool SaveOwnedTable(OwnedKindAdapter& kind);
  // Held local writes reach the kinds' files; a kind whose did not has its
  // cached table dropped and the round fails.
  bool CommitKindLocalWrites(OwnedKindAdapter& kind);
  bool CommitLocalWrites();
  void HoldLocalWrites(bool hold);
  // Writes the tables a pull's pages left unwritten; false when one failed.
  bool FlushOwnedTables();
  // The client tag hash of a kind's table key.
  static std::string TagOf(const OwnedKindAdapter& kind, const std::string& key);
  // Writes unless the table is what its file already holds.
  bool WriteOwnedTableIfChanged(OwnedKindAdapter& kind, OwnedTable table);
  void PurgeTombstoneRows();
  void ReassignPurgedOwners();
  // Takes the decoded arrivals out of `batch`.
  void OwnedKindPass(OwnedKindAdapter& kind, OwnedPullBatch& batch, const OwnedOwnerMaps& owners);
  void OwnedKindLocalPass(OwnedKindAdapter& kind, const OwnedOwnerMaps& owners,
                          bool allow_repull, const std::set<std::string>* only_ids);
  void ObservePayloadStamps(const std::string& payload);
  bool OwnedWorkConfigured() const;
  OwnedKindCounters& CountersOf(const std::string& name) { return kind_stats_[name]; }
  void SaveHlcMax();
  // Between Hold and Release the clock's rises are written once, at the
  // last Release; only for stretches that hand nothing to a store, a kind
  // or the server, so no stamp leaves the engine ahead of the clock's file.
  void HoldHlcWrites() { ++hlc_holds_; }
  void ReleaseHlcWrites();
  bool SetState(const std::string& key, const std::optional<std::string>& value);
  void AddFailure() { ++failures_; }
  int64_t NowMs() const { return config_.nowMs ? config_.nowMs() : 0; }

  SyncEngineConfig config_;
  std::atomic<bool> stop_{false};
  mutable std::mutex status_mutex_;
  SyncEngineStatus status_;
  SyncMarkerRecord mirror_;
  int64_t hlc_max_ = 0;
  int32_t hlc_holds_ = 0;
  bool hlc_unsaved_ = false;
  int64_t wall_clock_offset_ms_ = 0;
  bool space_gate_open_ = false;
  int64_t last_profile_refresh_ms_ = 0;
  std::string pending_deleted_space_id_;
  int32_t catch_up_requests_ = 0;
  RoundReport last_round_;

  // Round state.
  bool offline_ = false;
  bool pull_completed_ = false;
  int32_t failures_ = 0;
  RoundOutcome outcome_ = RoundOutcome::kOk;
  int32_t pages_ = 0;
  bool marker_advanced_ = false;
  bool round_error_ = false;
  bool local_read_failed_ = false;
  bool profile_refresh_done_ = false;
  std::string profile_refresh_word_ = "skipped";
  SpaceCounters space_counters_;
  std::optional<OwnedOwnerMaps> owner_maps_;
  std::set<std::string> relanded_kinds_;
  // The table cache by kind; kept into the next round while the file is unchanged.
  std::map<std::string, OwnedTable> owned_tables_;
  std::set<std::string> prepared_kinds_;
  std::set<std::string> held_kinds_;
  std::set<std::string> unreadable_table_kinds_;
  // Built for a kind when a page first brings an entity: an idle round
  // hashes none of the kind's ids.
  // Hashed: a landing looks up and adds every arriving tag.
  std::map<std::string, std::unordered_map<std::string, std::string>> client_tag_index_;
  // Keys of entities routed to a kind by their own payload before its
  // index was built: their tags, which those payloads were checked to
  // match, are added to the index when it is. Only the key is noted: a
  // large page notes every item it brings.
  std::map<std::string, std::vector<std::string>> unindexed_tags_;
  // The payload key's opener, set up once for the many envelopes of a pull,
  // and the buffer envelopes open into.
  std::unique_ptr<AeadOpener> opener_;
  std::vector<uint8_t> opener_key_;
  std::string opened_;
  // What each kind's last local pass that had nothing to do saw: the same
  // local data, table and owners again make the same empty pass, so it is
  // not made.
  struct QuietLocalPass {
    uint64_t localRevision = 0;
    uint64_t tableChanges = 0;
    OwnedOwnerMaps owners;
    std::set<std::string> heldOwners;
    std::string spaces;  // each Space's hidden and purged state
  };
  std::map<std::string, QuietLocalPass> quiet_local_passes_;
  // Moves whenever a kind's cached table is read from its file or written.
  std::map<std::string, uint64_t> table_changes_;
  std::map<std::string, OwnedTableWaits> table_waits_;
  std::map<std::string, OwnedKindCounters> kind_stats_;
  // While a pull runs, a large table is written only every so often, and
  // always before the marker moves past what it records.
  bool defer_table_writes_ = false;
  std::set<std::string> unwritten_tables_;
  std::set<std::string> fresh_tables_;
  std::map<std::string, uint64_t> table_generations_;  // the file object's, at our last use  // kinds whose cached table is what their file holds
  std::map<std::string, std::set<std::string>> recommit_ids_;
  std::map<std::string, std::set<std::string>> held_owners_;
};

}  // namespace ixo_client::sync
