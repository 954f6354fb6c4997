// The pull: GetUpdates page by page within a page budget, the settings
// entity's bookkeeping, the progress marker and the drains of full replays,
// and the routing of Spaces and owned items to their passes.
#include <algorithm>
#include <chrono>

#include "ixo_key_sealing.h"
#include "ixo_recovery_code.h"
#include "ixo_sync_engine.h"
#include "ixo_sync_owners.h"

namespace ixo_client::sync {

namespace {

constexpr int32_t kPageBudget = 64;
// Server items planned and landed together at most.
constexpr size_t kLandingSlice = 5000;
constexpr int32_t kMaxCatchUpRequests = 4;
// How long a pull's pages may go without writing a large table.
constexpr auto kTableWriteInterval = std::chrono::milliseconds(1000);
constexpr int64_t kProfileRefreshIntervalMs = 30000;

constexpr char kReasonTombstone[] = "tombstone";
constexpr char kReasonNotSettings[] = "payload is not settings";
constexpr char kReasonCannotOpen[] = "ciphertext could not be opened";

enum SettingsState { kSettingsNone, kSettingsUsable, kSettingsUnusable };

// Frees what a routed entity holds: assigning an empty entity would keep
// its strings' buffers.
void LetGo(SyncServerEntity& entity) { SyncServerEntity gone = std::move(entity); }

}  // namespace

std::string KeyFingerprint(const std::vector<uint8_t>& key) {
  return keys::HexLower(keys::Sha256Digest(key));
}

bool IxoSyncEngine::OpenPayload(const std::string& sealed, const std::vector<uint8_t>& key,
                                EntityPayload& payload) {
  if (key.size() != 32) return false;
  // A pull opens every entity under the same key: it is set up once.
  if (!opener_ || opener_key_ != key) {
    opener_ = std::make_unique<AeadOpener>(key);
    opener_key_ = key;
  }
  if (!opener_->Open(sealed, opened_)) return false;
  payload = EntityPayload{};
  return DecodeEntityPayload(opened_, payload);
}

std::map<std::string, std::string> IxoSyncEngine::BuildSpaceTagIndex(
    const SpaceSyncTable& table) {
  std::map<std::string, std::string> index;
  auto add = [&index](const std::string& id) { index[ClientTagHash(SpaceEntityKey(id))] = id; };
  for (const auto& [uuid, row] : table.rows) add(uuid);
  add(kSyncDefaultSpaceId);
  if (config_.spaceAccess) {
    for (const auto& [local, uuid] : config_.spaceAccess->GlobalUuidMap()) add(uuid);
  }
  return index;
}

void IxoSyncEngine::RouteSpaceEntity(const SyncServerEntity& entity,
                                     const std::vector<uint8_t>& key,
                                     const std::map<std::string, std::string>& tag_index,
                                     SpacePullBatch& batch) {
  if (entity.deleted) {
    const auto known = tag_index.find(entity.clientTagHash);
    if (known != tag_index.end()) {
      batch.tombstones.push_back({known->second, entity.id, entity.version});
    }
    return;
  }
  EntityPayload payload;
  if (!OpenPayload(entity.sealedPayload, key, payload)) {
    batch.unreadableTags.push_back(entity.clientTagHash);
    return;
  }
  if (payload.payloadCase != kPayloadSpace) return;
  if (ClientTagHash(SpaceEntityKey(payload.space.id)) != entity.clientTagHash) {
    batch.unreadableTags.push_back(entity.clientTagHash);
    return;
  }
  batch.spaces.push_back({payload.space.id, entity.id, entity.version, std::move(payload.space),
                          std::move(payload.unrecognised)});
}

void IxoSyncEngine::RecordUnreadableTags(const std::vector<std::string>& tags) {
  if (tags.empty()) return;
  const int64_t now = NowMs();
  (void)MutateSpaceTable([&](SpaceSyncTable& t) {
    for (const std::string& tag : tags) t.unreadableTagHashes[tag] = now;
  });
}

void IxoSyncEngine::FlushSpaceObservations(const SpacePullBatch& batch) {
  RecordUnreadableTags(batch.unreadableTags);
}

void IxoSyncEngine::FlushOwnedObservations(const std::map<std::string, OwnedPullBatch>& batches) {
  std::vector<std::string> tags;
  for (const auto& [name, batch] : batches) {
    tags.insert(tags.end(), batch.unreadableTags.begin(), batch.unreadableTags.end());
  }
  RecordUnreadableTags(tags);
}

bool IxoSyncEngine::Pull(bool full) {
  pull_completed_ = false;
  if (IsStopping() || !config_.keySource || !config_.transport) return false;
  std::vector<uint8_t> key;
  if (!config_.keySource->Load(key) || IsStopping()) return false;
  const std::string fingerprint = KeyFingerprint(key);
  // The opener and its copy of the key last only as long as the pull.
  struct OpenerEnd {
    IxoSyncEngine& engine;
    ~OpenerEnd() {
      engine.opener_.reset();
      std::fill(engine.opener_key_.begin(), engine.opener_key_.end(), 0);
      engine.opener_key_.clear();
      engine.opened_.clear();
    }
  } opener_end{*this};

  // A settings entity this device could not use is tried again once the
  // key or the client changed.
  if (const std::optional<UnreadableSettingsRecord> record = ReadUnreadableSettings()) {
    bool retry = false;
    if (record->reason == kReasonNotSettings) {
      retry = record->clientVersion != config_.clientVersion;
    } else if (record->reason == kReasonCannotOpen) {
      retry = record->keyFingerprint != fingerprint ||
              record->clientVersion != config_.clientVersion;
    }
    if (retry) {
      if (!SetProgressToken(std::nullopt)) {
        outcome_ = RoundOutcome::kCursorSaveFailed;
        return false;
      }
      WriteUnreadableSettings(std::nullopt);
    }
  }

  const bool spaces_configured =
      space_gate_open_ && config_.spaceStore && config_.spaceAccess;
  bool spaces_active = false;
  SpaceSyncTable table;
  std::map<std::string, std::string> space_tags;
  if (spaces_configured) {
    if (!ArmSpaceReplayIfNeeded() || !ArmKindReplayIfNeeded()) {
      outcome_ = RoundOutcome::kCursorSaveFailed;
      return false;
    }
    table = LoadSpaceTable();
    if (!mirror_.marker && !table.drainInProgress) {
      (void)MutateSpaceTable([](SpaceSyncTable& t) {
        t.drainInProgress = true;
        t.hasDrainedFullReplay = false;
      });
      table = LoadSpaceTable();
    }
    const int64_t now = NowMs();
    if (!profile_refresh_done_ &&
        (last_profile_refresh_ms_ == 0 || now - last_profile_refresh_ms_ >= kProfileRefreshIntervalMs)) {
      profile_refresh_done_ = true;
      const int32_t result = config_.spaceAccess->RefreshAccountProfiles();
      if (IsStopping()) return false;
      profile_refresh_word_ = result == 2 ? "skipped" : result == 3 ? "failed" : "ok";
      if (result != 2 && result != 3) last_profile_refresh_ms_ = NowMs();
    }
    PrepareKinds();
    space_tags = BuildSpaceTagIndex(table);
    spaces_active = true;
  } else {
    table = LoadSpaceTable();
  }

  const std::string settings_tag = SettingsClientTagHash();
  const std::optional<std::string> start_token = mirror_.marker;
  const bool had_token = start_token.has_value();
  std::optional<std::string> token = start_token;
  bool empty_table_replay = false;
  bool marker_move_recorded = false;
  const bool marker_moves_need_no_record = spaces_active || !config_.spaceStore;
  bool settings_seen = false;
  SettingsState settings_state = kSettingsNone;
  int32_t unusable_reason = 0;
  bool settings_pass_allowed = true;
  int32_t page_index = 0;
  bool more = true;

  if (spaces_active) {
    if (table.hadRecords && table.rows.empty() && !table.didReplayForEmptyTable) {
      const bool cleared = SetProgressToken(std::nullopt);
      if (!cleared || !MutateSpaceTable([](SpaceSyncTable& t) {
            t.didReplayForEmptyTable = true;
            t.drainInProgress = true;
            t.hasDrainedFullReplay = false;
          })) {
        outcome_ = RoundOutcome::kCursorSaveFailed;
        return false;
      }
      token.reset();
      empty_table_replay = true;
    } else if (!table.rows.empty() && !table.hadRecords) {
      (void)MutateSpaceTable([](SpaceSyncTable& t) { t.hadRecords = true; });
    }
  }

  // A large table is written every so often rather than with every page,
  // and the marker is saved only right after it: a round cut short starts
  // again from a marker whose pages the tables on disk already hold.
  defer_table_writes_ = true;
  // Local writes likewise wait for the table that records them.
  HoldLocalWrites(true);
  struct DeferralEnd {
    IxoSyncEngine& engine;
    ~DeferralEnd() {
      engine.defer_table_writes_ = false;
      engine.HoldLocalWrites(false);
      (void)engine.CommitLocalWrites();
      // Left unwritten (the worker is stopping): the file is what counts.
      for (const std::string& name : engine.unwritten_tables_) {
        engine.fresh_tables_.erase(name);
        engine.owned_tables_.erase(name);
      }
      engine.unwritten_tables_.clear();
    }
  } deferral_end{*this};
  auto last_flush = std::chrono::steady_clock::now();
  // A table of a hundred thousand rows takes seconds to write: the pages
  // between two writes take at least four times as long as the last write,
  // so writing stays a small part of a long pull.
  std::chrono::steady_clock::duration write_interval = kTableWriteInterval;
  std::optional<std::optional<std::string>> unsaved_token;
  auto flush = [&]() -> bool {
    const bool writes = !unwritten_tables_.empty();
    last_flush = std::chrono::steady_clock::now();
    const bool flushed = CommitLocalWrites() && FlushOwnedTables();
    if (writes) {
      write_interval = std::max<std::chrono::steady_clock::duration>(
          kTableWriteInterval, 4 * (std::chrono::steady_clock::now() - last_flush));
    }
    if (!flushed) return false;
    if (!unsaved_token) return true;
    const std::optional<std::string> next = *unsaved_token;
    unsaved_token.reset();
    if (!SetProgressToken(next)) return false;
    if (CurrentProgressToken() != start_token) marker_advanced_ = true;
    return true;
  };

  while (more && page_index < kPageBudget) {
    GetUpdatesResult page;
    const SyncExchangeResult exchange =
        config_.transport->SyncGetUpdates(token.value_or(""), mirror_.storeBirthday, page);
    if (exchange.code == SyncTransportResult::kOk) {
      UpdateWallClockOffset();
      if (IsStopping()) return false;
    } else if (exchange.code == SyncTransportResult::kNotMyBirthday) {
      (void)flush();
      OnNotMyBirthday();
      return false;
    } else {
      if (!flush()) outcome_ = RoundOutcome::kCursorSaveFailed;
      round_error_ = true;
      offline_ = exchange.code == SyncTransportResult::kTransport;
      outcome_ = RoundOutcome::kPullFailed;
      // A drain cut short starts again from the beginning.
      if (spaces_active && LoadSpaceTable().drainInProgress) (void)SetProgressToken(std::nullopt);
      return false;
    }
    SetStoreBirthday(page.storeBirthday);
    const std::string next_token = page.token;
    more = page.more;
    ++pages_;

    bool page_has_settings = false;
    SyncedSettings remote_settings;
    SpacePullBatch space_batch;
    std::map<std::string, OwnedPullBatch> owned_batches;
    // A large page lands a slice at a time, so planning and landing hold
    // one slice's items rather than the page's. The first slice takes the
    // page's Spaces and deletions, so a folder deleted with its contents
    // goes with them in one landing.
    auto route = [&](const SyncServerEntity& entity, SpacePullBatch& spaces,
                     std::map<std::string, OwnedPullBatch>& owned) {
      if (space_tags.count(entity.clientTagHash)) {
        RouteSpaceEntity(entity, key, space_tags, spaces);
      } else if (!RouteOwnedEntity(entity, key, owned)) {
        RouteSpaceEntity(entity, key, space_tags, spaces);
      }
    };
    size_t routed = 0;
    // An entity is let go once routed (its batch holds what it needs), and
    // the rest move into slices of their own so the page's vector goes
    // now: the page's bytes shrink as its slices land rather than all
    // staying until the last one.
    std::vector<std::vector<SyncServerEntity>> later;
    size_t later_count = 0;
    for (SyncServerEntity& entity : page.entities) {
      if (entity.clientTagHash == settings_tag) {
        settings_seen = true;
        page_has_settings = true;
        if (!entity.id.empty()) WriteEntityId(entity.id);
        WriteVersion(std::max(ReadVersion().value_or(0), entity.version));
        settings_state = kSettingsUnusable;
        EntityPayload payload;
        if (entity.deleted) {
          unusable_reason = 0;
        } else if (!OpenPayload(entity.sealedPayload, key, payload)) {
          unusable_reason = 2;
        } else if (payload.payloadCase == kPayloadSettings) {
          settings_state = kSettingsUsable;
          remote_settings = std::move(payload.settings);
          remote_settings.payloadUnrecognised = std::move(payload.unrecognised);
        } else {
          unusable_reason = 1;
        }
        continue;
      }
      if (!spaces_active) continue;
      if (space_tags.count(entity.clientTagHash) || entity.deleted) {
        route(entity, space_batch, owned_batches);
        LetGo(entity);
      } else if (routed < kLandingSlice) {
        route(entity, space_batch, owned_batches);
        LetGo(entity);
        ++routed;
      } else {
        if (later.empty() || later.back().size() == kLandingSlice) {
          later.emplace_back().reserve(std::min(kLandingSlice, page.entities.size() - routed));
        }
        later.back().push_back(std::move(entity));
        ++later_count;
      }
    }
    std::vector<SyncServerEntity>().swap(page.entities);

    if (page_has_settings) {
      if (settings_state == kSettingsUsable) {
        WriteTombstoneRounds(0);
        WriteUnreadableSettings(std::nullopt);
        ApplyRemoteSettings(remote_settings, /*adopt=*/!HasAdopted());
      } else {
        const char* reason = unusable_reason == 0   ? kReasonTombstone
                             : unusable_reason == 1 ? kReasonNotSettings
                                                    : kReasonCannotOpen;
        WriteUnreadableSettings(
            UnreadableSettingsRecord{reason, fingerprint, config_.clientVersion});
        WriteLastEntity(std::nullopt);
        CountSettingsTombstoneRound(unusable_reason);
        settings_pass_allowed = false;
      }
    }

    if (spaces_active) {
      // Each kind's share of the first slice, taken for the whole page.
      const bool sliced = later_count > 0 && routed > 0;
      if (sliced) {
        for (OwnedKindAdapter* kind : config_.kinds) {
          auto batch = owned_batches.find(kind->Name());
          const size_t share = batch == owned_batches.end() ? 0 : batch->second.arrivals.size();
          kind->ExpectArrivals(share * (routed + later_count) / routed);
        }
      }
      FlushSpaceObservations(space_batch);
      FlushOwnedObservations(owned_batches);
      SpacePagePasses(space_batch, owned_batches);
      for (std::vector<SyncServerEntity>& slice : later) {
        if (failures_ != 0 || IsStopping()) break;
        SpacePullBatch slice_spaces;
        std::map<std::string, OwnedPullBatch> slice_owned;
        for (const SyncServerEntity& entity : slice) route(entity, slice_spaces, slice_owned);
        std::vector<SyncServerEntity>().swap(slice);
        FlushSpaceObservations(slice_spaces);
        FlushOwnedObservations(slice_owned);
        SpacePagePasses(slice_spaces, slice_owned);
      }
      if (sliced) {
        for (OwnedKindAdapter* kind : config_.kinds) kind->ExpectArrivals(0);
      }
    }

    if (failures_ > 0) {
      outcome_ = RoundOutcome::kCursorSaveFailed;
      break;
    }
    token = next_token.empty() ? std::nullopt : std::optional<std::string>(next_token);
    if (!empty_table_replay) {
      if (!marker_moves_need_no_record && !marker_move_recorded && token != start_token) {
        marker_move_recorded = true;
        if (!MutateSpaceTable([](SpaceSyncTable& t) { t.markerMovedWhileGateShut = true; })) {
          outcome_ = RoundOutcome::kCursorSaveFailed;
          break;
        }
      }
      if (unwritten_tables_.empty()) {
        last_flush = std::chrono::steady_clock::now();
        unsaved_token.reset();
        if (!CommitLocalWrites() || !SetProgressToken(token)) {
          outcome_ = RoundOutcome::kCursorSaveFailed;
          break;
        }
        if (CurrentProgressToken() != start_token) marker_advanced_ = true;
      } else {
        unsaved_token = token;
        if ((!more || std::chrono::steady_clock::now() - last_flush >= write_interval) &&
            !flush()) {
          outcome_ = RoundOutcome::kCursorSaveFailed;
          break;
        }
      }
    }
    ++page_index;
  }
  if (!flush()) outcome_ = RoundOutcome::kCursorSaveFailed;
  defer_table_writes_ = false;
  HoldLocalWrites(false);
  if (!CommitLocalWrites()) outcome_ = RoundOutcome::kCursorSaveFailed;

  if (page_index >= kPageBudget && more) {
    outcome_ = RoundOutcome::kPageBudgetExhausted;
  } else if (spaces_active && !more && !empty_table_replay &&
             outcome_ != RoundOutcome::kCursorSaveFailed) {
    std::set<std::string> kinds;
    for (OwnedKindAdapter* kind : config_.kinds) kinds.insert(kind->Name());
    const std::string birthday = mirror_.storeBirthday;
    if (!MutateSpaceTable([&](SpaceSyncTable& t) {
          if (!t.drainInProgress) return;
          t.drainInProgress = false;
          t.hasDrainedFullReplay = true;
          t.lastDrainedBirthday = birthday;
          t.replayedKinds = kinds;
        })) {
      outcome_ = RoundOutcome::kCursorSaveFailed;
    }
  }
  if (!settings_seen && outcome_ != RoundOutcome::kCursorSaveFailed) {
    const std::optional<UnreadableSettingsRecord> record = ReadUnreadableSettings();
    if (record && record->reason == kReasonTombstone) {
      CountSettingsTombstoneRound(0);
    } else {
      WriteTombstoneRounds(0);
    }
    // A complete download without the settings entity: the server has none.
    if (!had_token && !more && ReadEntityId()) ForgetSettingsEntity();
  }
  if (empty_table_replay) (void)SetProgressToken(std::nullopt);
  if (outcome_ == RoundOutcome::kOk && settings_state == kSettingsUnusable) {
    outcome_ = RoundOutcome::kUnusableSettings;
  }
  if (more) {
    pull_completed_ = false;
    if (catch_up_requests_ < kMaxCatchUpRequests) {
      ++catch_up_requests_;
      if (config_.requestFullRound) config_.requestFullRound();
    }
    return false;
  }
  pull_completed_ = !IsStopping() && failures_ == 0;
  catch_up_requests_ = 0;
  if (pull_completed_ && full) {
    if (settings_pass_allowed) SettingsPass(/*allow_repull=*/false);
    SpaceCommitPass(/*allow_repull=*/false);
    KindsLocalPass(/*allow_repull=*/true);
  }
  return pull_completed_;
}

}  // namespace ixo_client::sync
