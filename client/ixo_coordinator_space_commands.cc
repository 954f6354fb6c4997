// Space commands of the settings window, the shell windows and the sync: bind
// a Space to another profile, change the pinned-tab scope, open a URL in a
// profile; and a sync landing, which replaces the rows of the data account
// underneath open tabs.
#include "ixo_coordinator.h"

#include "ixo_analytics_properties.h"
#include "ixo_logging.h"
#include "ixo_space_kinds.h"

namespace ixo_client {

namespace {

// Changes how Spaces, profiles and pinned tabs relate, and tells the shell windows when their rows
// must be read again. Changes go to the owning service or store first; analytics, preferences and
// notifications follow once that has succeeded. Opening a URL in a profile tries an existing
// window, then a new window on one of the profile's Spaces, and accepts only Spaces that this
// helper passes: known, of that profile, and neither incognito nor an agent's.
bool IsUserSpaceOf(const IxoSpaceManagerService& spaces, const std::string& space_id,
                   const std::string& profile_id) {
  std::string profile;
  return !space_id.empty() && spaces.FindSpace(space_id, &profile) && profile == profile_id &&
         !IsIncognitoSpaceId(space_id) && !IsAgentSpaceId(space_id);
}

}  // namespace

bool IxoCoordinator::RebindSpaceToProfile(const std::string& space_id,
                                          const std::string& profile_id) {
  // A refused rebind returns before the event is tracked, so analytics count changes that took
  // effect.
  if (!services_->space_manager().RebindToProfile(space_id, profile_id)) return false;
  const auto profiles = services_->profiles().ListVisibleProfiles();
  TrackDict("spaces", "space_profile_changed",
            AnalyticsTotalProfilesProps(static_cast<int>(profiles.size())));
  return true;
}

int IxoCoordinator::PinnedScope() const { return static_cast<int>(data_.local_store().pinnedTabScope()); }

void IxoCoordinator::SetPinnedScope(int scope) {
  // Scopes 0, 1 and 2 pass; -1 or 3 is logged and dropped. The cast to the enum below relies on
  // this check.
  if (scope < 0 || scope > 2) {
    LOG(WARNING) << "[IxoClient] pin scope " << scope << " is not a scope";
    return;
  }
  if (import_controller_.migration().IsRunning()) {
    LOG(WARNING) << "[ArcMigration] pin scope change refused while migrating";
    return;
  }
  std::string profile;
  std::string space;
  windows_.SpaceAndProfileOfWindow(shell_table_.FirstLiveId(), &profile, &space);
  // The leading :: is needed: inside this class the plain names SetPinnedScope and PinnedScope
  // find the member functions, not the namespace's function and enum.
  if (!::ixo_client::SetPinnedScope(data_.local_store(), static_cast<::ixo_client::PinnedScope>(scope),
                                    profile, space)) {
    return;
  }
  // Read back from the store after it accepted the change, so the preference matches what the
  // store holds.
  preferences_.SetPinnedTabScope(data_.local_store().pinnedTabScope());
  NotifyCallbacks(shell_table_.shells());
}

void IxoCoordinator::OpenUrlInProfile(const std::string& profile_id, const std::string& url) {
  if (!framework_ || profile_id.empty() || url.empty()) return;
  IxoSpaceManagerService& spaces = services_->space_manager();
  const HWND foreground = GetForegroundWindow();
  int64_t chosen = 0;
  for (const auto& [id, entry] : shell_table_.shells()) {
    if (!entry.shell || entry.shell->closing() ||
        !IsUserSpaceOf(spaces, entry.shell->CurrentSpaceId(), profile_id)) {
      continue;
    }
    // The first matching window is the fallback; a matching foreground window overrides it and
    // ends the search. If windows 5 and 8 match and 8 is in front, 5 is chosen and then replaced
    // by 8; if a non-matching window is in front, 5 stays.
    if (chosen == 0) chosen = id;
    if (foreground && entry.shell->window_handle() == foreground) {
      chosen = id;
      break;
    }
  }
  if (chosen != 0) {
    windows_.ShowUrlInShellWindow(chosen, url);
    return;
  }
  std::string space;
  if (session_restore_) {
    const std::string startup = session_restore_->LandingSpaceId();
    // The session's landing Space is preferred, but only if it belongs to the profile asked for.
    if (IsUserSpaceOf(spaces, startup, profile_id)) space = startup;
  }
  for (const std::string& id : spaces.SpaceIds()) {
    if (!space.empty()) break;
    if (IsUserSpaceOf(spaces, id, profile_id)) space = id;
  }
  // With access mode 0 no window is requested even when a Space was found, and the call ends in
  // the warning.
  if (!space.empty() && account_->access_mode() != 0) {
    WindowRequest request;
    request.kind = WindowRequestKind::kSpaceBrowser;
    request.space_id = space;
    request.urls.push_back(url);
    window_hosting_.RequestSpaceBrowser(std::move(request));
    return;
  }
  LOG(WARNING) << "[IxoClient] no window or Space of profile " << profile_id << " to open " << url
               << " in";
}

void IxoCoordinator::OnLocalDataLanded() {
  // Must come before the notifications, or the shell windows would redraw from rows still bound to
  // stale tabs.
  saved_rows_.ClearStaleTabBindings();
  NotifyCallbacks(shell_table_.shells());
  NotifyListeners(kEventSavedRows);
}

}  // namespace ixo_client
