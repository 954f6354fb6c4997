// The synced preferences: a stamped snapshot of the local values, the apply
// of the server's copy, and the settings entity's commit.
#include <limits>

#include "ixo_key_sealing.h"
#include "ixo_sync_engine.h"
#include "ixo_sync_merge.h"

namespace ixo_client::sync {

namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

// A value's content as this build knows it: without its stamp and without
// fields a newer client added, so those never make a value look changed.
std::string KnownContent(const SettingValue& value) {
  SettingValue copy = value;
  copy.unrecognised.clear();
  return copy.Encoded();
}

}  // namespace

SyncedSettings ReadLocalSettings(const std::vector<SyncableSetting>& settings,
                                 SettingStampStore& stamps, int64_t tick, bool* failed) {
  SyncedSettings snapshot;
  for (const SyncableSetting& setting : settings) {
    if (!setting.read) continue;
    std::optional<SettingValue> value = setting.read();
    if (!value) continue;
    const std::string encoded = KnownContent(*value);
    const std::optional<int64_t> recorded = stamps.ReadStamp(setting.key);
    int64_t stamp;
    if (recorded && stamps.ReadStampedValue(setting.key) == encoded) {
      stamp = *recorded;
    } else {
      const int64_t base = recorded.value_or(0);
      const int64_t after = base == kMax ? kMax : base + 1;
      stamp = after > tick ? after : tick;
      if (!stamps.WriteStamped(setting.key, stamp, encoded) && failed) *failed = true;
    }
    value->updatedAtMs = stamp;
    snapshot.values[setting.key] = std::move(*value);
  }
  return snapshot;
}

void WriteLocalSettings(const SyncedSettings& merged, const std::vector<SyncableSetting>& settings,
                        SettingStampStore& stamps, bool* failed) {
  for (const SyncableSetting& setting : settings) {
    const auto it = merged.values.find(setting.key);
    if (it == merged.values.end()) continue;
    if (setting.write) setting.write(it->second);
    const std::string encoded = KnownContent(it->second);
    if (!setting.read) continue;
    // Only a value that reads back as written is recorded; anything else
    // is found changed by the next snapshot and committed again.
    const std::optional<SettingValue> back = setting.read();
    if (!back || KnownContent(*back) != encoded) continue;
    const int64_t stamp = it->second.updatedAtMs;
    // Recording what is already recorded needs no rewrite.
    if (stamps.ReadStamp(setting.key) == stamp && stamps.ReadStampedValue(setting.key) == encoded) {
      continue;
    }
    if (!stamps.WriteStamped(setting.key, stamp, encoded) && failed) *failed = true;
  }
}

std::optional<std::string> SealEntityPayload(const EntityPayload& payload,
                                             const std::vector<uint8_t>& key) {
  if (key.size() != 32) return std::nullopt;
  const std::string bytes = EncodeEntityPayload(payload);
  const std::optional<Bytes> sealed = AeadSeal(Bytes(bytes.begin(), bytes.end()), key);
  if (!sealed) return std::nullopt;
  return std::string(sealed->begin(), sealed->end());
}

std::optional<SyncedSettings> IxoSyncEngine::SnapshotLocalSettings() {
  if (IsStopping() || !config_.stampFile) return std::nullopt;
  const int64_t tick = NextStamp();
  bool failed = false;
  SyncedSettings snapshot = ReadLocalSettings(config_.settings, *config_.stampFile, tick, &failed);
  if (failed) {
    round_error_ = true;
    return std::nullopt;
  }
  // A kept recorded stamp may lie above the tick.
  int64_t highest = hlc_max_;
  for (const auto& [key, value] : snapshot.values) highest = std::max(highest, value.updatedAtMs);
  ObserveStamp(highest);
  return snapshot;
}

void IxoSyncEngine::ApplyRemoteSettings(const SyncedSettings& remote, bool adopt) {
  if (IsStopping() || !config_.stampFile) return;
  int64_t highest = hlc_max_;
  for (const auto& [key, value] : remote.values) highest = std::max(highest, value.updatedAtMs);
  ObserveStamp(highest);
  SyncedSettings merged;
  if (adopt) {
    merged = remote;
  } else {
    const std::optional<SyncedSettings> local = SnapshotLocalSettings();
    if (!local) {
      AddFailure();
      return;
    }
    merged.values = MergeSettingsMaps(local->values, remote.values);
  }
  if (IsStopping()) return;
  if (config_.settingsWriteGuard) config_.settingsWriteGuard(true);
  bool failed = false;
  WriteLocalSettings(merged, config_.settings, *config_.stampFile, &failed);
  if (config_.settingsWriteGuard) config_.settingsWriteGuard(false);
  if (failed) AddFailure();
  WriteLastEntity(remote);
  WriteHasAdopted(true);
}

void IxoSyncEngine::SettingsPass(bool allow_repull) {
  if (IsStopping() || !pull_completed_) return;
  if (ReadEntityId() && !ReadLastEntity()) {
    // Never commit over an entity whose agreed copy this device lost:
    // download everything again instead.
    if (!ReadUnreadableSettings()) (void)SetProgressToken(std::nullopt);
    return;
  }
  std::vector<uint8_t> key;
  if (!config_.keySource || !config_.keySource->Load(key)) return;
  if (IsStopping() || !pull_completed_) return;
  const std::optional<SyncedSettings> last = ReadLastEntity();
  const std::optional<SyncedSettings> local = SnapshotLocalSettings();
  if (!local) return;
  SyncedSettings merged;
  merged.values = MergeSettingsMaps(local->values, last ? last->values
                                                        : std::map<std::string, SyncFieldValue>{});
  // What a newer client put around the values goes back out as it came.
  if (last) {
    merged.unrecognised = last->unrecognised;
    merged.entryUnrecognised = last->entryUnrecognised;
    merged.payloadUnrecognised = last->payloadUnrecognised;
  } else {
    merged.unrecognised = local->unrecognised;
  }
  if (last && merged.Equals(*last)) return;

  EntityPayload payload;
  payload.payloadCase = kPayloadSettings;
  payload.settings = merged;
  payload.unrecognised = merged.payloadUnrecognised;
  const std::optional<std::string> sealed = SealEntityPayload(payload, key);
  if (!sealed) return;
  CommitItem item;
  item.serverId = ReadEntityId();
  item.clientTagHash = SettingsClientTagHash();
  item.name = "ixo-settings";
  item.sealedPayload = sealed;
  item.version = ReadVersion().value_or(0);
  std::vector<CommitOutcome> outcomes;
  const SyncExchangeResult result =
      config_.transport->SyncCommit({item}, mirror_.storeBirthday, outcomes);
  if (result.code == SyncTransportResult::kOk) {
    UpdateWallClockOffset();
    if (IsStopping() || outcomes.empty()) return;
    const CommitOutcome& outcome = outcomes.front();
    switch (outcome.kind) {
      case CommitOutcomeKind::kCommitted:
        if (!outcome.id.empty()) WriteEntityId(outcome.id);
        WriteVersion(outcome.version);
        SetStoreBirthday(outcome.storeBirthday);
        WriteLastEntity(merged);
        WriteTombstoneRounds(0);
        WriteHasAdopted(true);
        break;
      case CommitOutcomeKind::kConflict:
        if (!allow_repull) {
          round_error_ = true;
        } else if (Pull(/*full=*/false)) {
          SettingsPass(/*allow_repull=*/false);
        }
        break;
      case CommitOutcomeKind::kInvalid:
        ResetSettingsEntity();
        break;
      case CommitOutcomeKind::kOther:
        round_error_ = true;
        break;
    }
    return;
  }
  if (result.code == SyncTransportResult::kNotMyBirthday) {
    OnNotMyBirthday();
    return;
  }
  round_error_ = true;
  if (result.code == SyncTransportResult::kTransport) offline_ = true;
}

void IxoSyncEngine::ResetSettingsEntity() {
  round_error_ = true;
  ForgetSettingsEntity();
  (void)SetProgressToken(std::nullopt);
  WriteUnreadableSettings(std::nullopt);
}

}  // namespace ixo_client::sync
