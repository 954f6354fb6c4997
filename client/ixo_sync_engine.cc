/*
 * Drives the sync rounds of one account and keeps the state they rest on: the progress marker, the
 * hybrid clock, the settings metadata and the Space table. Each round enters through Run, which
 * turns an exception into a failed round, and RunSteps, which resets the per-round fields, runs
 * the steps of that kind of round and settles its outcome. Counted rounds end in FinishRound,
 * where the outcome, failures and waiting work become the status phase. Failed writes are counted
 * rather than thrown, so the counter must be reset before the steps and read after them. Only the
 * status is guarded by a mutex.
 */
#include "ixo_sync_engine.h"

#include <limits>
#include <utility>

#include "ixo_sync_owners.h"

namespace ixo_client::sync {

namespace {

constexpr char kKeyEntityId[] = "ixo.sync.entityId";
constexpr char kKeyVersion[] = "ixo.sync.version";
constexpr char kKeyLastEntity[] = "ixo.sync.lastEntity";
// Beside the agreed settings: the unknown fields of the payload that
// carried them, written and read with them.
constexpr char kKeyLastEntityPayloadExtra[] = "ixo.sync.lastEntityPayloadExtra";
constexpr char kKeyTombstoneRounds[] = "ixo.sync.tombstoneRounds";
constexpr char kKeyHasAdopted[] = "ixo.sync.hasAdopted";
constexpr char kKeyUnreadableSettings[] = "ixo.sync.unreadableSettings";
constexpr char kKeyHlcMax[] = "ixo.sync.hlcMax";
constexpr char kKeyWallClockOffset[] = "ixo.sync.wallClockOffsetMs";

constexpr int64_t kOffsetTolerance = 300000;
constexpr int64_t kSpaceRetentionMs = 2592000000;
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

// The limit test is rearranged so that it cannot overflow itself: kMax - b is only computed for a
// positive b, and kMin - b only for a negative one. Sums beyond the range stop at the nearest
// limit.
int64_t SaturatedAdd(int64_t a, int64_t b) {
  if (b > 0 && a > kMax - b) return kMax;
  if (b < 0 && a < kMin - b) return kMin;
  return a + b;
}

int64_t SaturatedSub(int64_t a, int64_t b) {
  if (b < 0 && a > kMax + b) return kMax;
  if (b > 0 && a < kMin + b) return kMin;
  return a - b;
}

std::string HexOf(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  // Read as unsigned so that bytes from 0x80 up give an index of 8 to 15, not a negative one: 0xAF
  // becomes "af".
  for (unsigned char c : bytes) {
    text.push_back(kDigits[c >> 4]);
    text.push_back(kDigits[c & 15]);
  }
  return text;
}

// Lower-case digits only: an upper-case letter or odd length is refused.
std::optional<std::string> BytesOfHex(const std::string& text) {
  if (text.size() % 2) return std::nullopt;
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::string bytes;
  bytes.reserve(text.size() / 2);
  for (size_t i = 0; i < text.size(); i += 2) {
    const int high = nibble(text[i]);
    const int low = nibble(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes.push_back(static_cast<char>(high << 4 | low));
  }
  return bytes;
}

}  // namespace

const char* SyncStatusName(int32_t phase) {
  switch (phase) {
    case kPhaseChecking: return "checking";
    case kPhaseInitialSync: return "initialSync";
    case kPhaseSyncing: return "syncing";
    case kPhaseUpToDate: return "upToDate";
    case kPhaseOffline: return "offline";
    // Covers the needs-attention phase itself and also any number outside the enum.
    default: return "needsAttention";
  }
}

const char* RoundOutcomeName(int32_t outcome) {
  static const char* const kNames[] = {"ok",          "gated",          "page_budget_exhausted",
                                       "local_read_failed", "unusable_settings",
                                       "cursor_save_failed", "pull_failed", "not_my_birthday"};
  if (outcome < 0 || outcome > 7) return "unknown";
  return kNames[outcome];
}

int64_t ParseLenientInt64(const std::string& text) {
  return ParseDecimalInt64(text).value_or(0);
}

// The tolerance only decides whether there is an offset; beyond it the whole difference counts. A
// server 300000 ms ahead gives 0, one 300001 ms ahead gives 300001. The subtraction saturates, so
// extreme times cannot wrap into the tolerated range.
int64_t WallClockOffsetFor(int64_t server_ms, int64_t now_ms) {
  const int64_t d = SaturatedSub(server_ms, now_ms);
  return d > kOffsetTolerance || d < -kOffsetTolerance ? d : 0;
}

// Takes the later of the corrected wall clock and one past the highest stamp so far, so stamps
// rise even when the clock stands still or goes back. With a highest stamp of 1000, a clock of 900
// gives 1001 and a clock of 5000 gives 5000. At the largest int64 the stamp stays there and no
// longer rises.
int64_t NextHybridStamp(int64_t hlc_max, int64_t now_ms, int64_t offset_ms) {
  const int64_t after = hlc_max == kMax ? kMax : hlc_max + 1;
  const int64_t wall = SaturatedAdd(now_ms, offset_ms);
  return after > wall ? after : wall;
}

// Splits at the first two line breaks into reason, key fingerprint and client version. The version
// takes all the rest, so it may be empty or hold further line breaks. Fewer than two breaks give
// nothing.
std::optional<UnreadableSettingsRecord> ParseUnreadableSettings(const std::string& text) {
  const size_t first = text.find('\n');
  if (first == std::string::npos || first + 1 == text.size()) return std::nullopt;
  const size_t second = text.find('\n', first + 1);
  if (second == std::string::npos) return std::nullopt;
  return UnreadableSettingsRecord{text.substr(0, first), text.substr(first + 1, second - first - 1),
                                  text.substr(second + 1)};
}

std::vector<std::string> EngineMetadataKeys() {
  return {kKeyEntityId,  kKeyVersion,            kKeyLastEntity, kKeyTombstoneRounds,
          kKeyHasAdopted, kKeyUnreadableSettings, kKeyHlcMax,     kKeyWallClockOffset};
}

std::vector<std::string> EngineStateKeys() {
  return {kKeyEntityId,   kKeyVersion,        kKeyLastEntity,
          kKeyTombstoneRounds, kKeyHasAdopted, kKeyUnreadableSettings,
          kKeyHlcMax,     kKeyWallClockOffset, kKeyLastEntityPayloadExtra};
}

std::string SettingsClientTagHash() { return ClientTagHash("ixo-settings"); }

bool MarkSpaceRowPendingDelete(SpaceSyncTable& table, const std::string& uuid) {
  auto it = table.rows.find(uuid);
  if (it == table.rows.end()) return false;
  SpaceSyncRow& row = it->second;
  // Without an entity id the server has not named the Space yet, so there is no deletion to send.
  // A row already marked returns false as well, since nothing changed. The change is in the
  // caller's table only; the caller has to write it.
  if (!row.entityId || row.deletedAtMs || row.hidden || row.pendingDelete) return false;
  row.pendingDelete = true;
  return true;
}

std::vector<std::string> PurgeExpiredSpaceRows(SpaceSyncTable& table, int64_t now_ms) {
  std::vector<std::string> purged;
  for (auto& [uuid, row] : table.rows) {
    if (!row.deletedAtMs || row.purgedAtMs) continue;
    // Exactly 30 days is still kept: a row goes once its age is 2592000001 ms or more. Rows
    // already purged were skipped above, so a second run does not report them again.
    if (SaturatedSub(now_ms, *row.deletedAtMs) <= kSpaceRetentionMs) continue;
    // The key, server id, version and deletion time stay, and the row is
    // hidden, so a Space whose local purge fails is still kept out of
    // snapshots and never committed anew.
    SpaceSyncRow purged_row;
    purged_row.entityId = row.entityId;
    purged_row.version = row.version;
    purged_row.deletedAtMs = row.deletedAtMs;
    purged_row.hidden = true;
    purged_row.purgedAtMs = now_ms;
    // The row is replaced whole, which also drops its stored entities and any pending or held
    // work. Only the value changes, not the map's keys, so the loop over the table stays valid.
    row = std::move(purged_row);
    purged.push_back(uuid);
  }
  return purged;
}

IxoSyncEngine::IxoSyncEngine(SyncEngineConfig config) : config_(std::move(config)) {
  if (config_.markerStore) mirror_ = config_.markerStore->ReadSyncMarkerRecord();
  // The flag outlives the engine in the marker store. With it set, RunSteps returns before doing
  // anything, so the phase has to be shown from here.
  if (mirror_.requiresReconfiguration) WriteStatusPhase(kPhaseNeedsAttention);
  if (config_.stateStore) {
    hlc_max_ = ParseLenientInt64(config_.stateStore->Get(kKeyHlcMax).value_or(""));
    wall_clock_offset_ms_ =
        ParseLenientInt64(config_.stateStore->Get(kKeyWallClockOffset).value_or(""));
  }
  if (config_.spaceStore) {
    space_gate_open_ = config_.spaceStore->ReadSpaceSyncTable().spaceSectionEnabled;
  }
  if (HasAdopted() && config_.stampFile) {
    // A preference that joins the synced list after adoption starts older
    // than any value the server may hold for it.
    for (const SyncableSetting& setting : config_.settings) {
      // Settings that already have a stamp keep it; only those without one are recorded, with
      // stamp 0 and their present value. Before adoption this whole step is skipped.
      if (!setting.read || config_.stampFile->ReadStamp(setting.key)) continue;
      const std::optional<SettingValue> value = setting.read();
      if (value) (void)config_.stampFile->WriteStamped(setting.key, 0, value->Encoded());
    }
  }
}

IxoSyncEngine::~IxoSyncEngine() = default;

SyncEngineStatus IxoSyncEngine::Status() const {
  std::lock_guard<std::mutex> lock(status_mutex_);
  return status_;
}

void IxoSyncEngine::WriteStatusPhase(int32_t phase) {
  std::lock_guard<std::mutex> lock(status_mutex_);
  status_.phase = phase;
  // The generation rises with every status change. FinishRound compares it with the number its
  // round began with to see whether something else wrote the status in between.
  ++status_.generation;
}

// Stopping returns false without counting a failure, so an engine being shut down does not report
// a failed save. A missing store or a refused write is counted, and RunSteps turns the count into
// the round's outcome.
bool IxoSyncEngine::SetState(const std::string& key, const std::optional<std::string>& value) {
  if (IsStopping()) return false;
  if (!config_.stateStore || !config_.stateStore->Set(key, value)) {
    AddFailure();
    return false;
  }
  return true;
}

// The mirror is changed first and put back when the write fails, so memory does not claim a marker
// that the store refused. An equal record is not written again. While stopping, nothing changes
// and the answer is still true, so true does not prove that a write took place.
bool IxoSyncEngine::SaveMarker(const SyncMarkerRecord& record) {
  if (IsStopping()) return true;
  if (record == mirror_) return true;
  SyncMarkerRecord old = mirror_;
  mirror_ = record;
  if (!config_.markerStore || !config_.markerStore->WriteSyncMarkerRecord(mirror_)) {
    mirror_ = std::move(old);
    AddFailure();
    return false;
  }
  return true;
}

bool IxoSyncEngine::SetProgressToken(const std::optional<std::string>& token) {
  SyncMarkerRecord next = mirror_;
  // An empty token is stored as no token, so both read back alike. The other marker fields are
  // carried over from the mirror.
  next.marker = token && !token->empty() ? token : std::nullopt;
  return SaveMarker(next);
}

void IxoSyncEngine::SetStoreBirthday(const std::string& birthday) {
  // An answer that names no birthday leaves the known one; sending an empty
  // one would hide a server reset.
  if (birthday.empty()) return;
  SyncMarkerRecord next = mirror_;
  next.storeBirthday = birthday;
  (void)SaveMarker(next);
}

void IxoSyncEngine::OnNotMyBirthday() {
  WriteStatusPhase(kPhaseNeedsAttention);
  pull_completed_ = false;
  outcome_ = RoundOutcome::kNotMyBirthday;
  // Set on the mirror directly, not through SaveMarker, which would put the old mirror back after
  // a failed write. This way the flag holds in memory in any case, and no further round of this
  // engine gets past the start of RunSteps.
  mirror_.requiresReconfiguration = true;
  if (config_.markerStore) (void)config_.markerStore->WriteSyncMarkerRecord(mirror_);
}

void IxoSyncEngine::UpdateWallClockOffset() {
  if (IsStopping() || !config_.transport) return;
  const std::optional<int64_t> server = config_.transport->server_time_ms();
  if (!server) return;
  const int64_t offset = WallClockOffsetFor(*server, NowMs());
  if (offset == wall_clock_offset_ms_) return;
  // Takes effect in memory at once, even if the write below fails. An offset of 0 is stored as no
  // value, which the constructor reads back as 0.
  wall_clock_offset_ms_ = offset;
  (void)SetState(kKeyWallClockOffset,
                 offset ? std::optional<std::string>(std::to_string(offset)) : std::nullopt);
}

void IxoSyncEngine::SaveHlcMax() {
  // During a hold the rise is only noted; hlc_max_ itself is already up to date, so stamps given
  // out in the meantime still rise.
  if (hlc_holds_ > 0) {
    hlc_unsaved_ = true;
    return;
  }
  (void)SetState(kKeyHlcMax, std::to_string(hlc_max_));
}

void IxoSyncEngine::ReleaseHlcWrites() {
  // Holds nest, and only the last release writes. After two holds and several raised stamps, the
  // first release writes nothing and the second writes the final value once. A release without a
  // hold does nothing.
  if (hlc_holds_ > 0 && --hlc_holds_ == 0 && hlc_unsaved_) {
    hlc_unsaved_ = false;
    SaveHlcMax();
  }
}

// The write is tried before the stamp is returned, so that an engine started later reads back a
// clock no lower than the stamps already used. A hold postpones that write to its release.
int64_t IxoSyncEngine::NextStamp() {
  hlc_max_ = NextHybridStamp(hlc_max_, NowMs(), wall_clock_offset_ms_);
  SaveHlcMax();
  return hlc_max_;
}

// Taking in a larger foreign stamp makes later local changes sort after it: with the clock at 100,
// observing 250 makes the next stamp at least 251. Smaller or equal stamps cause no write.
void IxoSyncEngine::ObserveStamp(int64_t stamp) {
  if (stamp <= hlc_max_) return;
  hlc_max_ = stamp;
  SaveHlcMax();
}

SpaceSyncTable IxoSyncEngine::LoadSpaceTable() {
  return config_.spaceStore ? config_.spaceStore->ReadSpaceSyncTable() : SpaceSyncTable{};
}

// Reads the whole table, changes it and writes it back. A copy loaded before this call does not
// contain the change, and saving that copy afterwards would undo it. While stopping, the change is
// dropped and the answer is still true.
bool IxoSyncEngine::MutateSpaceTable(const std::function<void(SpaceSyncTable&)>& change) {
  if (!config_.spaceStore) return true;
  SpaceSyncTable table = config_.spaceStore->ReadSpaceSyncTable();
  change(table);
  if (IsStopping()) return true;
  if (!config_.spaceStore->WriteSpaceSyncTable(table)) {
    AddFailure();
    return false;
  }
  return true;
}

bool IxoSyncEngine::HasAdopted() {
  // Only the presence of the key counts, not its text, so a false state has to be stored as no
  // value.
  return config_.stateStore && config_.stateStore->Get(kKeyHasAdopted).has_value();
}

std::optional<int64_t> IxoSyncEngine::ReadVersion() {
  if (!config_.stateStore) return std::nullopt;
  const std::optional<std::string> text = config_.stateStore->Get(kKeyVersion);
  if (!text) return std::nullopt;
  return ParseDecimalInt64(*text);
}

void IxoSyncEngine::WriteVersion(const std::optional<int64_t>& version) {
  (void)SetState(kKeyVersion,
                 version ? std::optional<std::string>(std::to_string(*version)) : std::nullopt);
}

std::optional<std::string> IxoSyncEngine::ReadEntityId() {
  return config_.stateStore ? config_.stateStore->Get(kKeyEntityId) : std::nullopt;
}

void IxoSyncEngine::WriteEntityId(const std::optional<std::string>& id) {
  (void)SetState(kKeyEntityId, id);
}

int32_t IxoSyncEngine::ReadTombstoneRounds() {
  const std::optional<std::string> text =
      config_.stateStore ? config_.stateStore->Get(kKeyTombstoneRounds) : std::nullopt;
  if (!text || text->empty()) return 0;
  const std::optional<int64_t> value = ParseDecimalInt64(*text);
  // Missing, malformed or out-of-range text counts as 0, which starts the count of rounds again
  // rather than ending it early.
  if (!value || *value > std::numeric_limits<int32_t>::max() ||
      *value < std::numeric_limits<int32_t>::min()) {
    return 0;
  }
  return static_cast<int32_t>(*value);
}

void IxoSyncEngine::WriteTombstoneRounds(int32_t rounds) {
  (void)SetState(kKeyTombstoneRounds,
                 rounds >= 1 ? std::optional<std::string>(std::to_string(rounds)) : std::nullopt);
}

std::optional<SyncedSettings> IxoSyncEngine::ReadLastEntity() {
  const std::optional<std::string> text =
      config_.stateStore ? config_.stateStore->Get(kKeyLastEntity) : std::nullopt;
  if (!text) return std::nullopt;
  const std::optional<std::string> bytes = BytesOfHex(*text);
  if (!bytes) return std::nullopt;
  SyncedSettings settings;
  if (!SettingsMapDecode(*bytes, settings)) return std::nullopt;
  if (const std::optional<std::string> extra = config_.stateStore->Get(kKeyLastEntityPayloadExtra)) {
    // Unreadable extra bytes cost only the unknown fields; the settings are still returned. Bad
    // hex or a failed decode of the settings themselves gives nothing at all.
    if (const std::optional<std::string> extra_bytes = BytesOfHex(*extra)) {
      settings.payloadUnrecognised = *extra_bytes;
    }
  }
  return settings;
}

void IxoSyncEngine::WriteLastEntity(const std::optional<SyncedSettings>& settings) {
  (void)SetState(kKeyLastEntity, settings ? std::optional<std::string>(
                                                HexOf(SettingsMapEncode(*settings)))
                                          : std::nullopt);
  const bool extra = settings && !settings->payloadUnrecognised.empty();
  // The second key must be cleared when the new settings bring no unknown fields, or
  // ReadLastEntity would attach the old ones to them. The lookup saves a write when there is
  // nothing to clear.
  if (extra || (config_.stateStore && config_.stateStore->Get(kKeyLastEntityPayloadExtra))) {
    (void)SetState(kKeyLastEntityPayloadExtra,
                   extra ? std::optional<std::string>(HexOf(settings->payloadUnrecognised))
                         : std::nullopt);
  }
}

void IxoSyncEngine::WriteHasAdopted(bool adopted) {
  (void)SetState(kKeyHasAdopted, adopted ? std::optional<std::string>("1") : std::nullopt);
}

std::optional<UnreadableSettingsRecord> IxoSyncEngine::ReadUnreadableSettings() {
  const std::optional<std::string> text =
      config_.stateStore ? config_.stateStore->Get(kKeyUnreadableSettings) : std::nullopt;
  if (!text) return std::nullopt;
  return ParseUnreadableSettings(*text);
}

// The order and the separators must match ParseUnreadableSettings. A line break in the reason or
// the fingerprint would shift the parts when they are read back; one in the version does no harm.
void IxoSyncEngine::WriteUnreadableSettings(
    const std::optional<UnreadableSettingsRecord>& record) {
  (void)SetState(kKeyUnreadableSettings,
                 record ? std::optional<std::string>(record->reason + "\n" +
                                                     record->keyFingerprint + "\n" +
                                                     record->clientVersion)
                        : std::nullopt);
}

// Drops what is known of the server's entity but leaves the adopted flag, so local settings still
// count as adopted afterwards.
void IxoSyncEngine::ForgetSettingsEntity() {
  WriteEntityId(std::nullopt);
  WriteVersion(std::nullopt);
  WriteLastEntity(std::nullopt);
}

// Only reason 0 counts, and it must come three times in a row. Reasons 0, 0, 4, 0 leave the stored
// count at 1, 2, 0 and 1; two more zeros then reach 3, and the entity is forgotten.
void IxoSyncEngine::CountSettingsTombstoneRound(int32_t reason) {
  if (reason != 0) {
    WriteTombstoneRounds(0);
    return;
  }
  const int32_t rounds = ReadTombstoneRounds() + 1;
  WriteTombstoneRounds(rounds);
  if (rounds >= 3) {
    // The server has had no settings entity for three pulls: start anew.
    ForgetSettingsEntity();
    WriteUnreadableSettings(std::nullopt);
    WriteTombstoneRounds(0);
  }
}

// --- Rounds ---

void IxoSyncEngine::RunFullRound() noexcept { Run(Round::kFull); }
void IxoSyncEngine::RunSettingsRound() noexcept { Run(Round::kSettingsChanged); }
void IxoSyncEngine::RunSpacesRound() noexcept { Run(Round::kSpacesChanged); }
void IxoSyncEngine::RunLocalChangeRound() noexcept { Run(Round::kLocalChange); }
void IxoSyncEngine::RunMaintenanceRound() noexcept { Run(Round::kMaintenance); }

void IxoSyncEngine::OnLocalSpaceDeleted(const std::string& local_space_id) noexcept {
  // Copying the id may throw, and this method must not. The id travels in a member because Run
  // takes only the kind of round; without it no round is started.
  try {
    pending_deleted_space_id_ = local_space_id;
  } catch (...) {
    return;
  }
  Run(Round::kSpaceDeleted);
}

void IxoSyncEngine::SetSpaceGate(bool open) noexcept {
  if (!config_.spaceStore) return;
  Run(open ? Round::kSpaceGateOpen : Round::kSpaceGateShut);
}

void IxoSyncEngine::ResetRoundState() {
  // A round that ended by an exception inside a hold.
  hlc_holds_ = 0;
  if (hlc_unsaved_) {
    hlc_unsaved_ = false;
    SaveHlcMax();
  }
  offline_ = false;
  pull_completed_ = false;
  failures_ = 0;
  outcome_ = RoundOutcome::kOk;
  pages_ = 0;
  marker_advanced_ = false;
  round_error_ = false;
  local_read_failed_ = false;
  profile_refresh_done_ = false;
  profile_refresh_word_ = "skipped";
  space_counters_ = {};
  owner_maps_.reset();
  relanded_kinds_.clear();
  KeepUnchangedOwnedTables();
  prepared_kinds_.clear();
  held_kinds_.clear();
  unreadable_table_kinds_.clear();
  client_tag_index_.clear();
  unindexed_tags_.clear();
  kind_stats_.clear();
  recommit_ids_.clear();
  held_owners_.clear();
}

void IxoSyncEngine::QuickSequence() {
  // A pull that returns false ends the sequence, so no local pass for settings, Spaces or owned
  // kinds follows it.
  if (!Pull(/*full=*/false)) return;
  SettingsPass(/*allow_repull=*/true);
  SpaceCommitPass(/*allow_repull=*/true);
  KindsLocalPass(/*allow_repull=*/true);
}

void IxoSyncEngine::Run(Round round) noexcept {
  try {
    RunSteps(round);
  } catch (...) {
    // Out of memory mid-round: the round counts as failed and the next one
    // starts from what the stores hold.
    ++failures_;
    last_round_.outcome = RoundOutcome::kCursorSaveFailed;
    // Locking the status mutex may throw too, and an exception leaving a noexcept function would
    // end the process.
    try {
      WriteStatusPhase(kPhaseNeedsAttention);
    } catch (...) {
    }
  }
}

void IxoSyncEngine::RunSteps(Round round) {
  if (IsStopping() || mirror_.requiresReconfiguration) return;
  // Gate, deletion and maintenance rounds are not counted: they leave the phase alone, do not
  // raise roundsStarted and skip FinishRound.
  const bool counted = round == Round::kFull || round == Round::kQuick ||
                       round == Round::kSettingsChanged || round == Round::kSpacesChanged ||
                       round == Round::kLocalChange;
  uint64_t generation = 0;
  {
    std::lock_guard<std::mutex> lock(status_mutex_);
    if (counted) {
      status_.phase = status_.reachedUpToDate ? kPhaseSyncing : kPhaseInitialSync;
      ++status_.generation;
      ++status_.roundsStarted;
    }
    // Read under the same lock as the round's own increase, so any later difference comes from
    // another status write.
    generation = status_.generation;
  }
  ResetRoundState();

  switch (round) {
    case Round::kFull:
      (void)Pull(/*full=*/true);
      break;
    case Round::kSettingsChanged:
      // Only the stamping matters here: the quick sequence commits.
      if (HasAdopted()) (void)SnapshotLocalSettings();
      QuickSequence();
      break;
    case Round::kQuick:
    case Round::kLocalChange:
      QuickSequence();
      break;
    case Round::kSpaceGateOpen:
      ApplySpaceGate(true);
      break;
    case Round::kSpaceGateShut:
      ApplySpaceGate(false);
      break;
    case Round::kSpacesChanged:
      RefreshSpaceProjections();
      QuickSequence();
      break;
    case Round::kSpaceDeleted:
      MarkDeletedSpace();
      break;
    case Round::kMaintenance:
      PurgeExpiredSpaces();
      break;
  }

  if (!IsStopping() && !mirror_.requiresReconfiguration) {
    for (const SyncableSetting& setting : config_.settings) {
      if (setting.roundEnded) setting.roundEnded();
    }
  }

  // The first match wins: a birthday mismatch, then counted failures, then the outcome the steps
  // set. A round that used up its pages and also failed a write therefore reports the failure. A
  // shut Space gate shows only when nothing else went wrong.
  RoundOutcome outcome = RoundOutcome::kOk;
  if (outcome_ == RoundOutcome::kNotMyBirthday) {
    outcome = outcome_;
  } else if (failures_ > 0) {
    outcome = local_read_failed_ ? RoundOutcome::kLocalReadFailed : RoundOutcome::kCursorSaveFailed;
  } else if (outcome_ != RoundOutcome::kOk) {
    outcome = outcome_;
  } else if (config_.spaceStore) {
    outcome = space_gate_open_ ? RoundOutcome::kOk : RoundOutcome::kGated;
  }
  last_round_ = {outcome, pages_, marker_advanced_};
  if (counted) FinishRound(generation);
  // It holds every id of a kind that took a page: let go by the round that
  // built it, not left for the next one to free.
  client_tag_index_.clear();
  unindexed_tags_.clear();
}

void IxoSyncEngine::FinishRound(uint64_t generation) {
  if (IsStopping()) return;
  if (mirror_.requiresReconfiguration) {
    WriteStatusPhase(kPhaseNeedsAttention);
    return;
  }
  const SpaceSyncTable table = LoadSpaceTable();
  // Two kinds of leftover work are told apart. Pending work, such as an unapplied entity or a held
  // kind, leads to needs attention; work in flight, such as a deletion not yet sent, only keeps
  // the account from being up to date.
  bool pending = ReadUnreadableSettings().has_value() || !table.unreadableTagHashes.empty() ||
                 !held_kinds_.empty();
  bool in_flight = false;
  for (const auto& [uuid, row] : table.rows) {
    pending |= row.pendingApply.has_value() || row.heldProfileUuid.has_value() ||
               row.pendingTombstone;
    in_flight |= row.pendingProjection.has_value() || row.pendingDelete;
  }
  for (OwnedKindAdapter* kind : config_.kinds) {
    const int32_t index = kind->KindIndex();
    const bool had = index == 0   ? table.bookmarksHadRecords
                     : index == 1 ? table.pinsHadRecords
                                  : table.urlRulesHadRecords;
    bool lost = false;
    // A table this round loaded or wrote is what its file holds.
    const std::string name = kind->Name();
    OwnedTableWaits waits;
    // A kind's file is loaded only when its cached table is not known to match it; otherwise the
    // waits come from the cache and no file is read.
    if (!fresh_tables_.count(name)) {
      waits = WaitsIn(kind->TableFile().Load(had, &lost));
    } else if (auto cached = owned_tables_.find(name); cached != owned_tables_.end()) {
      waits = WaitsOf(name, cached->second);
    }
    pending |= waits.pending;
    in_flight |= waits.inFlight;
    auto stats = kind_stats_.find(kind->Name());
    if (stats != kind_stats_.end() && stats->second.deferred > 0) in_flight = true;
  }
  // Stricter than merely needing no attention. A round that used up its page budget is neither
  // idle nor in need of attention, so it falls through to syncing or initial sync.
  const bool idle = pull_completed_ && outcome_ == RoundOutcome::kOk && !round_error_ &&
                    !in_flight && !pending && !table.drainInProgress && failures_ == 0;
  int32_t phase;
  if (offline_) {
    phase = kPhaseOffline;
  } else if (round_error_ || failures_ > 0 || pending ||
             (outcome_ != RoundOutcome::kOk && outcome_ != RoundOutcome::kPageBudgetExhausted)) {
    phase = kPhaseNeedsAttention;
  } else if (idle) {
    phase = kPhaseUpToDate;
  } else {
    phase = -1;  // decided under the lock from reachedUpToDate
  }
  // Taken only after the tables have been read, so that a Status call from another thread does not
  // wait for file work. WriteStatusPhase locks the same mutex and must not be called from here on.
  std::lock_guard<std::mutex> lock(status_mutex_);
  if (phase == -1) phase = status_.reachedUpToDate ? kPhaseSyncing : kPhaseInitialSync;
  if (phase == kPhaseUpToDate) {
    // Up to date is claimed only if the status is untouched since the round began. If it began at
    // generation 8 and now stands at 9, the phase becomes syncing and lastUpToDateMs keeps its old
    // value.
    if (status_.generation == generation) {
      status_.lastUpToDateMs = NowMs();
      status_.reachedUpToDate = true;
    } else {
      phase = kPhaseSyncing;
    }
  }
  status_.phase = phase;
  ++status_.generation;
}

void IxoSyncEngine::ApplySpaceGate(bool open) {
  if (space_gate_open_ == open) return;
  space_gate_open_ = open;
  if (config_.spaceStore) {
    SpaceSyncTable table = config_.spaceStore->ReadSpaceSyncTable();
    table.spaceSectionEnabled = open;
    if (!IsStopping() && !config_.spaceStore->WriteSpaceSyncTable(table)) {
      AddFailure();
      outcome_ = RoundOutcome::kCursorSaveFailed;
      return;
    }
  }
  // Only opening arms a replay; shutting just stores the flag. The flag is written first, as the
  // replay step reads and rewrites the same table.
  if (open && !ArmSpaceReplayIfNeeded()) outcome_ = RoundOutcome::kCursorSaveFailed;
}

bool IxoSyncEngine::ArmSpaceReplayIfNeeded() {
  const SpaceSyncTable table = LoadSpaceTable();
  // A replay is due when the marker moved while the gate was shut, when no acceptance version is
  // recorded, or when no full replay was finished and none is running. A new table opened for the
  // first time meets the last condition.
  const bool arm = table.markerMovedWhileGateShut || table.inboundAcceptanceVersion <= 0 ||
                   (!table.hasDrainedFullReplay && !table.drainInProgress);
  if (!arm) return true;
  // The token goes first. If it cannot be cleared, the table stays as it was and the same
  // conditions call for the replay next time; the other order could record a replay that never
  // restarted.
  if (!SetProgressToken(std::nullopt)) return false;
  return MutateSpaceTable([](SpaceSyncTable& t) {
    t.markerMovedWhileGateShut = false;
    t.drainInProgress = true;
    t.hasDrainedFullReplay = false;
    t.inboundAcceptanceVersion = 1;
  });
}

bool IxoSyncEngine::ArmKindReplayIfNeeded() {
  const SpaceSyncTable table = LoadSpaceTable();
  // A replay already running is not started over. Otherwise one kind missing from replayedKinds is
  // enough to restart the pull for all of them.
  if (config_.spaceStore && table.drainInProgress) return true;
  bool missing = false;
  for (OwnedKindAdapter* kind : config_.kinds) {
    missing |= !table.replayedKinds.count(kind->Name());
  }
  if (!missing) return true;
  if (!SetProgressToken(std::nullopt)) return false;
  return MutateSpaceTable([](SpaceSyncTable& t) {
    t.drainInProgress = true;
    t.hasDrainedFullReplay = false;
  });
}

void IxoSyncEngine::MarkDeletedSpace() {
  if (!config_.spaceAccess) return;
  const std::optional<std::string> uuid =
      config_.spaceAccess->GlobalUuidFor(pending_deleted_space_id_);
  // A Space without a global uuid has no row to mark. This round only saves the mark; it runs no
  // pull or commit pass, so sending the deletion is left to a later round.
  if (!uuid) return;
  (void)MutateSpaceTable([&](SpaceSyncTable& t) { (void)MarkSpaceRowPendingDelete(t, *uuid); });
}

void IxoSyncEngine::PurgeExpiredSpaces() {
  if (!config_.spaceAccess || !config_.spaceStore) return;
  SpaceSyncTable table = config_.spaceStore->ReadSpaceSyncTable();
  const int64_t now = NowMs();
  const std::vector<std::string> purged = PurgeExpiredSpaceRows(table, now);
  // The purged rows are saved before any local Space is removed. Should a removal then fail, the
  // row already keeps that Space hidden.
  if (!purged.empty() && !IsStopping() && !config_.spaceStore->WriteSpaceSyncTable(table)) {
    AddFailure();
  }
  for (const std::string& uuid : purged) {
    if (IsStopping()) return;
    const std::optional<std::string> local = config_.spaceAccess->LocalIdForGlobalUuid(uuid);
    // The uuid is unbound only after the purge succeeded, so a Space that is still there keeps its
    // link to the purged row.
    if (local && config_.spaceAccess->Purge(*local)) config_.spaceAccess->UnbindGlobalUuid(*local);
  }
  if (IsStopping()) return;
  PurgeTombstoneRows();
  ReassignPurgedOwners();
  for (OwnedKindAdapter* kind : config_.kinds) {
    if (IsStopping()) return;
    (void)kind->PurgeSoftDeleted(SaturatedSub(now, kOwnedTombstoneRetentionMs));
  }
}


}  // namespace ixo_client::sync
