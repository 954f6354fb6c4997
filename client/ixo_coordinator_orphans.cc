// The once-per-run clean-up of data that names profiles the engine no longer
// lists.
#include "ixo_coordinator.h"

#include <algorithm>

#include "ixo_account_storage.h"
#include "ixo_file_io.h"
#include "ixo_logging.h"
#include "ixo_orphan_profiles.h"

namespace ixo_client {
namespace {

// Collects ids without duplicates, in the order met. Reserved ids are left out here, so no
// reference to one can bring it before the orphan decision.
void AddReferenced(const std::string& id, std::vector<std::string>* out) {
  if (IsReservedProfileId(id)) return;
  if (std::find(out->begin(), out->end(), id) == out->end()) out->push_back(id);
}

// A directory of that name counts as absent, as does a path whose attributes cannot be read.
bool FileExists(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

// Ids gathered during the run become the starting set of `in_use` in CleanOrphanProfiles, so this
// has to be called before the clean-up to spare a profile. An empty id names none and is ignored.
void IxoCoordinatorProfilesHost::NoteProfileSeen(const std::string& profile_id) {
  if (!profile_id.empty()) profiles_seen_.insert(profile_id);
}

// Works in three stages: it gathers the facts (listed, referenced, in use and known ids), lets
// DecideOrphanCleanup judge them, then goes through the orphans one at a time. Sync state on the
// account keeps an orphan's Spaces and pins, but its preference marks, tab archive and key mapping
// are handled either way.
void IxoCoordinatorProfilesHost::CleanOrphanProfiles() {
  if (orphan_cleanup_done_) return;
  // Set before the checks below, so a clean-up skipped by one of them is not tried again by this
  // object.
  orphan_cleanup_done_ = true;
  IxoNeighbourServices& services = c_.services();
  IxoDataAccountController& data = c_.data_account();
  IxoPreferences& preferences = c_.preferences();
  EngineWindowCache& window_cache = c_.window_cache();
  const std::wstring& user_data_dir = c_.user_data_dir();
  OrphanProfileFacts facts;
  for (ProfileEntry& profile : services.profiles().ListProfiles()) {
    facts.engine_ids.insert(std::move(profile.id));
  }
  // With an empty list every referenced id would look unlisted, so nothing can be concluded from
  // it.
  if (facts.engine_ids.empty()) {
    LOG(WARNING) << "[IxoProfiles] orphan cleanup skipped: no profile list";
    return;
  }
  // A profile being created has no id yet; any unlisted id may be its.
  if (services.profiles().HasPendingCreations()) {
    LOG(WARNING) << "[IxoProfiles] orphan cleanup skipped: a profile creation is pending";
    return;
  }
  // Read once, so that all orphans of this pass are treated alike.
  const bool sync_state = data.HasSyncState();
  // Stays empty without an account, a user data directory or an existing file; each use below
  // tests it first.
  std::optional<KeyStateProfileMapping> key_state;
  if (!data.account_id().empty() && !user_data_dir.empty()) {
    const std::wstring path =
        AccountDirectoryPath(user_data_dir, data.account_id()) + L"\\sync\\key_state.json";
    if (FileExists(path)) key_state.emplace(path);
  }

  IxoSpaceManagerService& spaces = services.space_manager();
  // Held as an own copy: the deletions further down do not disturb the loops over it, and a
  // deleted Space stays listed here.
  const std::vector<SpaceSummary> all_spaces = spaces.AllSpaces();
  for (const SpaceSummary& space : all_spaces) AddReferenced(space.profile_id, &facts.referenced);
  for (const auto& [guid, item] : data.local_store().items()) {
    if (item.profileId) AddReferenced(*item.profileId, &facts.referenced);
  }
  const IxoPreferencesData& prefs = preferences.data();
  for (const std::string& id : prefs.agent_only_profile_ids) AddReferenced(id, &facts.referenced);
  AddReferenced(prefs.agent_fallback_profile_id, &facts.referenced);
  for (const std::string& id : prefs.agent_disallowed_profile_ids) {
    AddReferenced(id, &facts.referenced);
  }
  for (const auto& [id, folder] : prefs.save_for_later_profile_folders) {
    AddReferenced(id, &facts.referenced);
  }
  if (key_state) {
    for (const auto& [id, uuid] : key_state->ProfileGlobalUuids()) {
      AddReferenced(id, &facts.referenced);
    }
  }

  // Orphans are taken, logged and cleaned in the order of their ids.
  std::sort(facts.referenced.begin(), facts.referenced.end());

  // Never orphans, listed or not: what windows show, what requests wait for,
  // what this run saw the engine create or load.
  facts.in_use = profiles_seen_;
  for (const ixo_framework::WindowId window : window_cache.WindowIds()) {
    if (const ixo_framework::WindowSnapshot* snapshot = window_cache.Find(window)) {
      facts.in_use.insert(snapshot->profile);
    }
  }
  for (const std::string& id : c_.shell_table().PendingRequestProfiles()) facts.in_use.insert(id);

  // The load comes first because the update takes its result as well as the ids. Both run before
  // the decision, so the record is brought up to date even when nothing turns out to be orphaned
  // or the clean-up is refused.
  facts.known_result = LoadKnownProfiles(user_data_dir, &facts.known_ids);
  UpdateKnownProfiles(user_data_dir, facts.known_result, facts.known_ids, facts.engine_ids);

  // No orphans ends the pass silently. A refusal is logged as an error, and reaches the log when
  // there were orphans to clean.
  const OrphanProfileDecision decision = DecideOrphanCleanup(facts);
  if (decision.orphans.empty()) return;
  if (!decision.proceed) {
    LOG(ERROR) << decision.refusal;
    return;
  }
  std::string listed;
  // The first id gets no separator: "A" and "B" become "A, B".
  for (const std::string& id : facts.engine_ids) listed += (listed.empty() ? "" : ", ") + id;
  LOG(WARNING) << "[IxoProfiles] orphan cleanup: profiles in Local State: " << listed
               << "; sync state " << (sync_state ? "present" : "absent");
  for (const std::string& orphan : decision.orphans) {
    LOG(WARNING) << "[IxoProfiles] orphaned profile id " << orphan
                 << ": not in Chromium's profile list";
    for (const SpaceSummary& space : all_spaces) {
      // This loop handles the Spaces that sync has not hidden; the hidden ones are merely logged
      // in the next loop.
      if (space.profile_id != orphan || space.sync_hidden) continue;
      if (sync_state) {
        LOG(WARNING) << "[IxoProfiles]   kept Space " << space.id << " \"" << space.name
                     << "\" of " << orphan << ": the account has sync state";
        continue;
      }
      const bool deleted = spaces.DeleteSpace(space.id);
      LOG(WARNING) << "[IxoProfiles]   " << (deleted ? "deleted" : "could not delete")
                   << " Space " << space.id << " \"" << space.name << "\" of " << orphan;
    }
    // Sync hid them on this device; their fate is the sync's.
    for (const SpaceSummary& space : all_spaces) {
      if (space.profile_id != orphan || !space.sync_hidden) continue;
      LOG(WARNING) << "[IxoProfiles]   kept sync-hidden Space " << space.id << " of " << orphan;
    }
    // Guids are collected before any pin is deleted, since DeletePinnedEntry changes the same
    // store that this loop walks.
    std::vector<std::string> pins;
    int other_rows = 0;
    for (const auto& [guid, item] : data.local_store().items()) {
      if (!item.profileId || *item.profileId != orphan) continue;
      // A pin without a Space belongs to the profile itself and may be removed below. Other rows,
      // pins inside a Space among them, are counted for the log and left alone. The count is taken
      // after the Space loop, so it shows what the store holds by then.
      if (item.type == kItemPinnedTab && (!item.spaceId || item.spaceId->empty())) {
        pins.push_back(guid);
      } else {
        ++other_rows;
      }
    }
    for (const std::string& pin : pins) {
      // The entry may have gone since its guid was collected; it is then passed over without a log
      // line.
      if (!data.local_store().FindItem(pin)) continue;
      if (sync_state) {
        LOG(WARNING) << "[IxoProfiles]   kept pin " << pin << " of " << orphan
                     << ": the account has sync state";
        continue;
      }
      const bool removed = data.local_store().DeletePinnedEntry(pin);
      LOG(WARNING) << "[IxoProfiles]   " << (removed ? "removed" : "could not remove") << " pin "
                   << pin << " of " << orphan;
    }
    if (other_rows > 0) {
      LOG(WARNING) << "[IxoProfiles]   " << other_rows << " other stored row(s) still name "
                   << orphan;
    }
    // The name is passed empty because the orphan is known here by its id alone. The test keeps
    // the removal and its log line to profiles that carry the mark.
    if (preferences.IsAgentOnlyProfile(orphan, std::string())) {
      preferences.RemoveAgentOnlyProfile(orphan);
      LOG(WARNING) << "[IxoProfiles]   dropped the agent-only mark of " << orphan;
    }
    if (!preferences.IsAgentAllowedProfile(orphan)) {
      preferences.SetAgentAllowedInProfile(orphan, true);
      LOG(WARNING) << "[IxoProfiles]   dropped the agent refusal of " << orphan;
    }
    if (!preferences.SaveForLaterFolderFor(orphan).empty()) {
      // An empty folder stands for none, as the test above reads it.
      preferences.SetSaveForLaterFolderFor(orphan, std::string());
      LOG(WARNING) << "[IxoProfiles]   dropped the Folio folder of " << orphan;
    }
    // Unconditional and unlogged: the archive is told to forget the orphan with or without sync
    // state.
    services.tab_archive().ForgetProfile(orphan);
    if (key_state) {
      // The mapping is read anew for each orphan, so writing it back keeps the removals already
      // stored for earlier ones. It is written only when the erase found an entry.
      std::map<std::string, std::string> mapping = key_state->ProfileGlobalUuids();
      if (mapping.erase(orphan) > 0) {
        const bool dropped = key_state->SetProfileGlobalUuids(mapping);
        LOG(WARNING) << "[IxoProfiles]   " << (dropped ? "dropped" : "could not drop")
                     << " the sync profile mapping of " << orphan;
      }
    }
  }
  // Runs once, after the last orphan, and so sees the Spaces that are left. The early returns
  // above skip it.
  c_.spaces().UpdateStartupProfile();
}

}  // namespace ixo_client
