/*
 * Carries Space reads and changes from a worker to the Space manager as closures run through
 * `run_on_ui_`, with the results in shared blocks that survive an abandoned call. Reads become
 * rows, which are filtered and converted to LocalSpace. The local id to global uuid map is fetched
 * whole from the key state, altered and stored whole again. A profile refresh pairs account uuids
 * with local profiles, and what it could not finish stays in two member maps for the next refresh
 * to resume.
 */
#include "ixo_sync_space_access.h"

#include <utility>

#include "ixo_encoding.h"
#include "ixo_space_kinds.h"
#include "ixo_space_manager.h"

namespace ixo_client {

namespace {

constexpr char kDefaultSpaceId[] = "default-space";
constexpr char kIncognitoSpaceUuid[] = "incognito-space";
// Bounds the pairings one refresh stores; uuids left over stay unpaired and come up again in the
// next refresh.
constexpr size_t kMaxPairingsPerRefresh = 3;

// Folds only A to Z: "Work" equals "WORK", but other bytes must match exactly, so accented letters
// that differ in case do not match.
bool EqualsIgnoringAsciiCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Steady time, so that setting the system clock neither shortens nor prolongs the age of a pending
// creation.
int64_t SteadyNowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// `isHidden` is not carried over, so a choice that depends on it has to be made on the row, before
// this conversion.
LocalSpace ToLocalSpace(const IxoSyncSpaceAccess::Row& row) {
  LocalSpace space;
  space.id = row.id;
  space.profileId = row.profileId;
  space.name = row.name;
  space.colorHex = row.colorHex;
  space.iconName = row.iconName;
  space.order = row.index;
  space.createdDate = row.createdDate;
  space.themeId = row.themeId;
  space.lightOverlayOpacity = row.lightOverlayOpacity;
  space.darkOverlayOpacity = row.darkOverlayOpacity;
  return space;
}

}  // namespace

IxoSyncSpaceAccess::IxoSyncSpaceAccess(keys::SyncKeyStateFile* key_state,
                                       keys::ProfileMapping* profile_keys, RunOnUi run_on_ui,
                                       std::function<IxoSpaceManager*()> space_manager,
                                       std::function<bool()> space_store_closed,
                                       std::function<std::set<std::string>()> local_profile_ids,
                                       ProfileHooks profile_hooks)
    : key_state_(key_state),
      profile_keys_(profile_keys),
      run_on_ui_(std::move(run_on_ui)),
      space_manager_(std::move(space_manager)),
      space_store_closed_(std::move(space_store_closed)),
      local_profile_ids_(std::move(local_profile_ids)),
      profile_hooks_(std::move(profile_hooks)),
      now_ns_(&SteadyNowNs) {}

void IxoSyncSpaceAccess::SetProfileCreationTimingForTesting(std::chrono::milliseconds wait,
                                                            std::chrono::milliseconds give_up,
                                                            std::function<int64_t()> now_ns) {
  creation_wait_ = wait;
  creation_give_up_ = give_up;
  now_ns_ = std::move(now_ns);
}

std::optional<std::vector<IxoSyncSpaceAccess::Row>> IxoSyncSpaceAccess::Rows() {
  // Cleared before each read, so that ReadFailureIsTransient describes this read and not an
  // earlier one.
  last_read_store_closed_ = false;
  // Shared with the closure: one that starts late still writes into live
  // memory after this call gave up on it.
  struct Block {
    std::optional<std::vector<SpaceSyncRow>> records;
    bool storeClosed = false;
  };
  auto block = std::make_shared<Block>();
  auto closure = [manager = space_manager_, closed = space_store_closed_, block] {
    IxoSpaceManager* space_manager = manager ? manager() : nullptr;
    if (!space_manager) {
      // Asked only when there is no manager: this separates a closed store from a Space model that
      // is missing for another reason.
      block->storeClosed = closed ? closed() : false;
      return;
    }
    block->records = space_manager->SpaceSyncRows();
  };
  // The block is not looked at on this path, as the closure may still be writing it. The closed
  // flag stays false, so this failure is not reported as transient.
  if (!run_on_ui_ || !run_on_ui_(closure)) return std::nullopt;
  if (!block->records) {
    last_read_store_closed_ = block->storeClosed;
    return std::nullopt;
  }
  std::vector<Row> rows;
  for (const SpaceSyncRow& record : *block->records) {
    if (IsAgentSpaceId(record.spaceId)) continue;
    Row row;
    row.id = record.spaceId;
    row.profileId = record.profileId;
    row.name = record.name;
    row.colorHex = record.colorHex;
    row.iconName = record.iconName;
    // Taken from the rows kept so far, so a skipped agent Space leaves no gap: A, agent, B gives A
    // 0 and B 1. Hidden Spaces do use up a number, so VisibleSpaces can return orders 0 and 2.
    row.index = static_cast<int32_t>(rows.size());
    row.createdDate = record.createdDate;
    if (!record.themeId.empty()) row.themeId = record.themeId;
    row.lightOverlayOpacity = record.lightOverlayOpacity;
    row.darkOverlayOpacity = record.darkOverlayOpacity;
    row.isHidden = record.hidden;
    rows.push_back(std::move(row));
  }
  return rows;
}

std::optional<std::vector<LocalSpace>> IxoSyncSpaceAccess::Kept(
    const std::function<bool(const Row&)>& keep) {
  const std::optional<std::vector<Row>> rows = Rows();
  // A failed read stays absent; an empty list would claim that the user has no Spaces.
  if (!rows) return std::nullopt;
  std::vector<LocalSpace> out;
  for (const Row& row : *rows) {
    if (keep(row)) out.push_back(ToLocalSpace(row));
  }
  return out;
}

std::optional<std::vector<LocalSpace>> IxoSyncSpaceAccess::SyncableSpaces() {
  return Kept([this](const Row& row) {
    // Tested first, so even the default Space is left out while hidden. Otherwise the default
    // Space needs no profile uuid, and every other Space needs one for its profile.
    if (row.isHidden) return false;
    return row.id == kDefaultSpaceId || ProfileUuidFor(row.profileId).has_value();
  });
}

std::optional<std::vector<LocalSpace>> IxoSyncSpaceAccess::AllSpaces() {
  return Kept([](const Row&) { return true; });
}

std::optional<std::vector<LocalSpace>> IxoSyncSpaceAccess::VisibleSpaces() {
  return Kept([](const Row& row) { return !row.isHidden; });
}

// Hidden Spaces count as known. Agent Spaces come out as absent, because Rows drops them.
sync::LocalPresence IxoSyncSpaceAccess::LocalSpacePresence(const std::string& local_space_id) {
  const std::optional<std::vector<Row>> rows = Rows();
  if (!rows) return sync::LocalPresence::kUnknown;
  for (const Row& row : *rows) {
    if (row.id == local_space_id) return sync::LocalPresence::kKnown;
  }
  return sync::LocalPresence::kAbsent;
}

std::optional<std::string> IxoSyncSpaceAccess::ProfileUuidFor(
    const std::string& local_profile_id) {
  return profile_keys_ ? profile_keys_->MappedUuid(local_profile_id) : std::nullopt;
}

std::optional<std::string> IxoSyncSpaceAccess::LocalProfileFor(const std::string& profile_uuid) {
  return profile_keys_ ? profile_keys_->LocalProfileForUuid(profile_uuid) : std::nullopt;
}

void IxoSyncSpaceAccess::ForgetProfileMapping(const std::string& local_profile_id) {
  if (profile_keys_) profile_keys_->ForgetMapping(local_profile_id);
}

// A missing hook or a failed run answers unknown rather than absent, so an unreadable profile list
// is not mistaken for a removed profile.
sync::LocalPresence IxoSyncSpaceAccess::IsKnownLocalProfile(const std::string& local_profile_id) {
  if (!local_profile_ids_ || !run_on_ui_) return sync::LocalPresence::kUnknown;
  auto ids = std::make_shared<std::set<std::string>>();
  if (!run_on_ui_([hook = local_profile_ids_, ids] { *ids = hook(); })) {
    return sync::LocalPresence::kUnknown;
  }
  return ids->count(local_profile_id) ? sync::LocalPresence::kKnown
                                      : sync::LocalPresence::kAbsent;
}

std::optional<std::string> IxoSyncSpaceAccess::GlobalUuidFor(const std::string& local_space_id) {
  // The default Space is its own global uuid, answered without the map and even without a key
  // state.
  if (local_space_id == kDefaultSpaceId) return local_space_id;
  if (!key_state_) return std::nullopt;
  const std::map<std::string, std::string> map = key_state_->SpaceGlobalUuids();
  auto it = map.find(local_space_id);
  if (it == map.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> IxoSyncSpaceAccess::LocalIdForGlobalUuid(const std::string& uuid) {
  if (uuid == kDefaultSpaceId) return uuid;
  if (!key_state_) return std::nullopt;
  // The map is keyed by local id, so the reverse lookup walks through it. BindGlobalUuid refuses a
  // uuid already in use, which keeps the match unique.
  for (const auto& [local, global] : key_state_->SpaceGlobalUuids()) {
    if (global == uuid) return local;
  }
  return std::nullopt;
}

std::optional<std::string> IxoSyncSpaceAccess::EnsureGlobalUuid(
    const std::string& local_space_id) {
  if (std::optional<std::string> known = GlobalUuidFor(local_space_id)) return known;
  if (!key_state_) return std::nullopt;
  std::map<std::string, std::string> map = key_state_->SpaceGlobalUuids();
  const std::string uuid = GenerateRandomUuid();
  map[local_space_id] = uuid;
  // The new uuid is handed out only once stored. Otherwise the caller could use a uuid that the
  // next call no longer finds and replaces with another one.
  if (!key_state_->SetSpaceGlobalUuids(map)) return std::nullopt;
  return uuid;
}

// Repeating a pair that is already stored also answers false; to move a Space to another uuid, the
// old binding must first go through UnbindGlobalUuid.
bool IxoSyncSpaceAccess::BindGlobalUuid(const std::string& local_space_id,
                                        const std::string& uuid) {
  if (uuid == kDefaultSpaceId || uuid == kIncognitoSpaceUuid) return false;
  if (local_space_id.empty() || local_space_id == kDefaultSpaceId || !key_state_) return false;
  std::map<std::string, std::string> map = key_state_->SpaceGlobalUuids();
  // An existing binding on either side is never replaced here.
  if (map.count(local_space_id)) return false;
  for (const auto& [local, global] : map) {
    if (global == uuid) return false;
  }
  map[local_space_id] = uuid;
  return key_state_->SetSpaceGlobalUuids(map);
}

void IxoSyncSpaceAccess::UnbindGlobalUuid(const std::string& local_space_id) {
  if (!key_state_) return;
  std::map<std::string, std::string> map = key_state_->SpaceGlobalUuids();
  // A Space without a binding causes no write.
  if (map.erase(local_space_id) > 0) (void)key_state_->SetSpaceGlobalUuids(map);
}

std::map<std::string, std::string> IxoSyncSpaceAccess::GlobalUuidMap() {
  return key_state_ ? key_state_->SpaceGlobalUuids() : std::map<std::string, std::string>();
}

// Shared path of all changes to the Space manager. False can mean no runner, a failed run, no
// manager or a refused change. It does not prove that nothing changed, since a closure that starts
// late still applies its change.
bool IxoSyncSpaceAccess::Write(std::function<bool(IxoSpaceManager&)> change) {
  if (!run_on_ui_) return false;
  auto result = std::make_shared<bool>(false);
  auto closure = [manager = space_manager_, change = std::move(change), result] {
    IxoSpaceManager* space_manager = manager ? manager() : nullptr;
    if (space_manager) *result = change(*space_manager);
  };
  // The order matters: `result` is read only after the runner reported success, because until then
  // the closure may still write to it.
  return run_on_ui_(closure) && *result;
}

bool IxoSyncSpaceAccess::Create(const LocalSpace& space) {
  // The manager places a new Space after the last one; `order` is not used.
  return Write([space](IxoSpaceManager& manager) { return manager.ApplySyncCreate(space); });
}

bool IxoSyncSpaceAccess::Update(const std::string& local_space_id,
                                const std::optional<std::string>& name,
                                const std::optional<std::string>& color_hex,
                                const std::optional<std::string>& icon_name,
                                const std::optional<int64_t>& created_date) {
  // Captures copies, since a closure that starts late would find the caller's references gone.
  return Write([=](IxoSpaceManager& manager) {
    return manager.ApplySyncUpdate(local_space_id, name, color_hex, icon_name, created_date);
  });
}

bool IxoSyncSpaceAccess::Rebind(const std::string& local_space_id,
                                const std::string& local_profile_id) {
  return Write([=](IxoSpaceManager& manager) {
    return manager.ApplySyncRebind(local_space_id, local_profile_id);
  });
}

bool IxoSyncSpaceAccess::ApplyThemeState(const std::string& local_space_id,
                                         const std::optional<std::string>& theme_id,
                                         const std::optional<double>& light_opacity,
                                         const std::optional<double>& dark_opacity) {
  // Absent values mean the Space has none: what is stored is cleared.
  return Write([=](IxoSpaceManager& manager) {
    return manager.ApplySyncThemeState(local_space_id, theme_id, light_opacity, dark_opacity);
  });
}

bool IxoSyncSpaceAccess::ApplyOrder(const std::vector<std::string>& local_space_ids) {
  return Write(
      [local_space_ids](IxoSpaceManager& manager) { return manager.ApplySyncOrder(local_space_ids); });
}

bool IxoSyncSpaceAccess::Hide(const std::string& local_space_id) {
  return Write(
      [local_space_id](IxoSpaceManager& manager) { return manager.ApplySyncHide(local_space_id); });
}

bool IxoSyncSpaceAccess::Purge(const std::string& local_space_id) {
  return Write(
      [local_space_id](IxoSpaceManager& manager) { return manager.ApplySyncPurge(local_space_id); });
}

std::optional<std::vector<IxoSyncSpaceAccess::LocalProfile>>
IxoSyncSpaceAccess::ReadLocalProfiles() {
  // The hook is called unchecked here; RefreshAccountProfiles has made sure that it is set.
  auto locals = std::make_shared<std::vector<LocalProfile>>();
  if (!run_on_ui_ ||
      !run_on_ui_([hook = profile_hooks_.listLocalProfiles, locals] { *locals = hook(); })) {
    return std::nullopt;
  }
  return *locals;
}

// Asks the user-interface side for a new engine profile under a name no
// local profile has yet; the new id once the engine made it within the
// wait. A creation still unanswered is kept pending under the uuid.
std::optional<std::string> IxoSyncSpaceAccess::CreateProfile(const std::string& uuid,
                                                             const std::string& name,
                                                             std::vector<LocalProfile>& locals) {
  std::string unique = name;
  // Compares without regard to case. With "Work" and "work 2" present, the name "Work" is tried,
  // then "Work 2", and "Work 3" is chosen.
  for (int number = 2;;) {
    bool taken = false;
    for (const LocalProfile& profile : locals) {
      if (EqualsIgnoringAsciiCase(profile.name, unique)) {
        taken = true;
        break;
      }
    }
    if (!taken) break;
    unique = name + " " + std::to_string(number++);
  }
  auto waiter = std::make_shared<ProfileCreationWaiter>();
  // Set before the request goes out, so the age checked by a later refresh covers the whole
  // creation.
  waiter->startedNs = now_ns_();
  auto closure = [create = profile_hooks_.createLocalProfile, unique, waiter] {
    create(unique, [waiter](const std::string& profile_id) {
      std::lock_guard<std::mutex> lock(waiter->mutex);
      waiter->done = true;
      waiter->profileId = profile_id;
      waiter->answered.notify_all();
    });
  };
  if (!run_on_ui_(closure)) return std::nullopt;
  std::string created;
  {
    std::unique_lock<std::mutex> lock(waiter->mutex);
    // The predicate covers an answer that came before the wait began, and spurious wakeups. This
    // must not run on the user-interface thread: the answer arrives there, so waiting would hold
    // it back until the timeout.
    if (!waiter->answered.wait_for(lock, creation_wait_, [&] { return waiter->done; })) {
      // The map and the callback share the waiter, so an answer after this return still lands in
      // live memory, where the next refresh finds it.
      pending_creations_[uuid] = waiter;
      return std::nullopt;
    }
    created = waiter->profileId;
  }
  // An empty id counts as a failed creation. Nothing is remembered, so a later refresh may ask
  // again.
  if (created.empty()) return std::nullopt;
  // Remembered before the pairing is stored: if adopting fails, the next refresh offers this
  // profile again instead of making a second one.
  created_profile_for_[uuid] = created;
  // Lets the rest of this refresh see the name as taken.
  locals.push_back(LocalProfile{created, unique, false});
  return created;
}

// Takes each account uuid without a mapping and looks for a local partner in a fixed order: a
// profile made for it earlier, then an unpaired one of the same name, then a new one. A uuid that
// fails is passed over and stays unpaired, so the next refresh meets it again.
int32_t IxoSyncSpaceAccess::RefreshAccountProfiles() {
  using sync::ProfileRefreshOutcome;
  auto answer = [](ProfileRefreshOutcome outcome) { return static_cast<int32_t>(outcome); };
  if (!profile_hooks_.listLocalProfiles || !profile_hooks_.createLocalProfile || !profile_keys_) {
    return answer(ProfileRefreshOutcome::kSkipped);
  }
  std::set<std::string> account_uuids;
  if (!profile_keys_->ListRemoteUuids(&account_uuids).ok()) {
    return answer(ProfileRefreshOutcome::kFailed);
  }
  std::set<std::string> paired_uuids;
  std::set<std::string> paired_local;
  for (const auto& [local, global] : profile_keys_->Mappings()) {
    paired_local.insert(local);
    paired_uuids.insert(global);
  }
  std::vector<std::string> unpaired;
  for (const std::string& uuid : account_uuids) {
    if (!paired_uuids.count(uuid)) unpaired.push_back(uuid);
  }
  // With everything paired, the refresh ends here without troubling the user-interface thread.
  if (unpaired.empty()) return answer(ProfileRefreshOutcome::kUnchanged);
  std::optional<std::vector<LocalProfile>> read = ReadLocalProfiles();
  if (!read) return answer(ProfileRefreshOutcome::kFailed);
  std::vector<LocalProfile> locals = std::move(*read);

  size_t stored = 0;
  auto is_local = [&](const std::string& id) {
    for (const LocalProfile& profile : locals) {
      if (profile.id == id) return true;
    }
    return false;
  };
  for (const std::string& uuid : unpaired) {
    // Counts stored pairings, not attempts, so failed or still pending uuids do not use up the
    // limit.
    if (stored >= kMaxPairingsPerRefresh) break;
    if (auto pending = pending_creations_.find(uuid); pending != pending_creations_.end()) {
      bool done = false;
      std::string profile_id;
      {
        // The callback writes both fields from another thread, so they are copied together under
        // the waiter's lock. `startedNs` needs no lock: it was set before the waiter was shared
        // and does not change afterwards.
        std::lock_guard<std::mutex> lock(pending->second->mutex);
        done = pending->second->done;
        profile_id = pending->second->profileId;
      }
      const int64_t waited_ns = now_ns_() - pending->second->startedNs;
      const int64_t give_up_ns =
          std::chrono::duration_cast<std::chrono::nanoseconds>(creation_give_up_).count();
      // With the default limit of 600000 ms, an unanswered creation is left alone at 599999 ms,
      // which avoids asking for a second profile. At 600000 ms it is dropped, and the steps below
      // may start a new one. An answer that comes after that is no longer read.
      if (!done && waited_ns < give_up_ns) continue;
      pending_creations_.erase(pending);
      if (!profile_id.empty()) created_profile_for_[uuid] = profile_id;
    }
    keys::RemoteProfile info;
    // Without a name there is nothing to match or to create under. A finished creation was
    // recorded above, so skipping here does not lose it.
    if (!profile_keys_->FetchRemoteProfile(uuid, &info).ok() || !info.name) continue;

    std::optional<std::string> candidate;
    if (auto created = created_profile_for_.find(uuid); created != created_profile_for_.end()) {
      // A remembered profile may have been removed or paired with another uuid since. Its record
      // is then dropped and the search by name begins afresh.
      if (is_local(created->second) && !paired_local.count(created->second)) {
        candidate = created->second;
      } else {
        created_profile_for_.erase(created);
      }
    }
    if (!candidate) {
      const LocalProfile* match = nullptr;
      for (const LocalProfile& profile : locals) {
        // `paired_local` grows during the loop, so one local profile is not given to two uuids.
        // With two account profiles named "Work" and one local "Work", the first adopts it and the
        // second gets a new "Work 2".
        if (!paired_local.count(profile.id) && EqualsIgnoringAsciiCase(profile.name, *info.name)) {
          match = &profile;
          break;
        }
      }
      if (match) {
        const std::string id = match->id;
        keys::ProfileKeyEntry entry;
        if (profile_keys_->AdoptProfile(uuid, id, id == "Default", &entry).ok()) {
          paired_local.insert(id);
          ++stored;
        }
        // Also reached when adopting failed: a profile of that name exists, so no second one is
        // made and the next refresh tries again.
        continue;
      }
      candidate = CreateProfile(uuid, *info.name, locals);
      if (!candidate) continue;
    }
    // Paired meanwhile, from elsewhere.
    if (profile_keys_->LocalProfileForUuid(uuid)) continue;
    keys::ProfileKeyEntry entry;
    if (profile_keys_->AdoptProfile(uuid, *candidate, *candidate == "Default", &entry).ok()) {
      // Dropped only once the pairing is stored.
      created_profile_for_.erase(uuid);
      paired_local.insert(*candidate);
      ++stored;
    }
  }
  if (stored == 0) return answer(ProfileRefreshOutcome::kUnchanged);
  // Called once after the loop, however many pairings were stored. Creations that are merely
  // pending leave `stored` at 0 and do not reach this call.
  if (profile_hooks_.onProfilesBound) profile_hooks_.onProfilesBound();
  return answer(ProfileRefreshOutcome::kChanged);
}

std::set<std::string> HiddenLocalSpaceIds(sync::IxoSyncSpaceAccess& access,
                                          const sync::SpaceSyncTable& table) {
  std::set<std::string> ids;
  for (const auto& [uuid, row] : table.rows) {
    // Either mark is enough, so a deleted row counts even when its hidden flag is off.
    if (!row.hidden && !row.deletedAtMs) continue;
    // Rows whose uuid has no local Space are passed over, so the result can be smaller than the
    // number of marked rows.
    if (std::optional<std::string> local = access.LocalIdForGlobalUuid(uuid)) ids.insert(*local);
  }
  return ids;
}

}  // namespace ixo_client
