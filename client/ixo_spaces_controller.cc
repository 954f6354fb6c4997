// Where the user was and the Space commands of the settings window, the shell
// windows and the sync: the active Space and the start-up profile, moving and
// rebinding a Space, the pinned-tab scope, opening a URL in a profile; and a
// sync landing, which replaces the rows of the data account underneath open
// tabs.
#include "ixo_spaces_controller.h"

#include <utility>

#include "ixo_analytics_properties.h"
#include "ixo_coordinator_context.h"
#include "ixo_coordinator_events.h"
#include "ixo_import_controller.h"
#include "ixo_local_store.h"
#include "ixo_logging.h"
#include "ixo_neighbour_services.h"
#include "ixo_preferences.h"
#include "ixo_saved_rows_controller.h"
#include "ixo_session_restore.h"
#include "ixo_shell_table.h"
#include "ixo_space_kinds.h"
#include "ixo_startup_profile.h"
#include "ixo_tab_rows.h"
#include "ixo_window_hosting_controller.h"
#include "ixo_windows_controller.h"

namespace ixo_client {

namespace {

bool IsUserSpaceOf(const IxoSpaceManagerService& spaces, const std::string& space_id,
                   const std::string& profile_id) {
  std::string profile;
  return !space_id.empty() && spaces.FindSpace(space_id, &profile) && profile == profile_id &&
         !IsIncognitoSpaceId(space_id) && !IsAgentSpaceId(space_id);
}

}  // namespace

// --- The active Space and the start-up profile ----------------------------------

void IxoSpacesController::NoteActiveSpace(const std::string& space_id) {
  if (host_.QuitInProgress()) return;
  if (IsAgentSpaceId(space_id) || IsIncognitoSpaceId(space_id)) return;
  IxoSessionRestore* restore = host_.session_restore();
  if (restore) restore->NoteActiveSpace(space_id);
  UpdateStartupProfile();
  if (restore) restore->CaptureWindows();
}

void IxoSpacesController::NoteActiveSpaceAndCapture(const std::string& space_id) {
  NoteActiveSpace(space_id);
  if (IxoSessionRestore* restore = host_.session_restore()) restore->CaptureWindows();
}

void IxoSpacesController::NoteSpaceShownInWindow(const std::string& space_id,
                                                 ixo_framework::WindowId window) {
  IxoSessionRestore* restore = host_.session_restore();
  if (window > 0 && !IsIncognitoSpaceId(space_id) && restore) restore->CaptureWindows();
}

void IxoSpacesController::UpdateStartupProfile() {
  IxoSpaceManagerService& spaces = context_.services.space_manager();
  IxoSessionRestore* restore = host_.session_restore();
  std::string profile;
  bool found = spaces.FindSpace(spaces.DefaultSpaceId(), &profile);
  if (restore && context_.preferences.data().restore_last_session) {
    std::string next_profile;
    if (spaces.FindSpace(restore->LandingSpaceId(), &next_profile)) {
      profile = std::move(next_profile);
      found = true;
    }
  }
  const std::wstring& dir = context_.user_data_dir;
  if (!found || dir.empty() || profile == startup_profile_) return;
  // A refused name or a missing directory keeps the old value, so the next
  // call tries again.
  if (!WriteStartupProfileFile(dir, profile)) return;
  startup_profile_ = profile;
  LOG(INFO) << "[IxoClient] startup profile -> " << profile;
}

// --- Space commands ---------------------------------------------------------------

void IxoSpacesController::MoveSpace(const std::string& space_id, int index) {
  context_.services.space_manager().MoveSpace(space_id, index);
}

bool IxoSpacesController::RebindSpaceToProfile(const std::string& space_id,
                                               const std::string& profile_id) {
  if (!context_.services.space_manager().RebindToProfile(space_id, profile_id)) return false;
  const auto profiles = context_.services.profiles().ListVisibleProfiles();
  host_.TrackDict("spaces", "space_profile_changed",
                  AnalyticsTotalProfilesProps(static_cast<int>(profiles.size())));
  return true;
}

int IxoSpacesController::PinnedScope() const {
  return static_cast<int>(context_.local_store.pinnedTabScope());
}

void IxoSpacesController::SetPinnedScope(int scope) {
  if (scope < 0 || scope > 2) {
    LOG(WARNING) << "[IxoClient] pin scope " << scope << " is not a scope";
    return;
  }
  if (imports_.migration().IsRunning()) {
    LOG(WARNING) << "[ArcMigration] pin scope change refused while migrating";
    return;
  }
  std::string profile;
  std::string space;
  windows_.SpaceAndProfileOfWindow(context_.shell_table.FirstLiveId(), &profile, &space);
  LocalStore& store = context_.local_store;
  if (!::ixo_client::SetPinnedScope(store, static_cast<::ixo_client::PinnedScope>(scope), profile,
                                    space)) {
    return;
  }
  context_.preferences.SetPinnedTabScope(store.pinnedTabScope());
  NotifyCallbacks(context_.shell_table.shells());
}

void IxoSpacesController::OpenUrlInProfile(const std::string& profile_id, const std::string& url) {
  if (!context_.framework || profile_id.empty() || url.empty()) return;
  IxoSpaceManagerService& spaces = context_.services.space_manager();
  const HWND foreground = GetForegroundWindow();
  int64_t chosen = 0;
  for (const auto& [id, entry] : context_.shell_table.shells()) {
    if (!entry.shell || entry.shell->closing() ||
        !IsUserSpaceOf(spaces, entry.shell->CurrentSpaceId(), profile_id)) {
      continue;
    }
    if (chosen == 0) chosen = id;
    if (foreground && entry.shell->window_handle() == foreground) {
      chosen = id;
      break;
    }
  }
  if (chosen != 0) {
    windows_.OpenUrlInShellWindow(chosen, url);
    return;
  }
  std::string space;
  if (IxoSessionRestore* restore = host_.session_restore()) {
    const std::string startup = restore->LandingSpaceId();
    if (IsUserSpaceOf(spaces, startup, profile_id)) space = startup;
  }
  for (const std::string& id : spaces.SpaceIds()) {
    if (!space.empty()) break;
    if (IsUserSpaceOf(spaces, id, profile_id)) space = id;
  }
  if (!space.empty() && host_.access_mode() != 0) {
    WindowRequest request;
    request.kind = WindowRequestKind::kSpaceBrowser;
    request.space_id = space;
    request.urls.push_back(url);
    hosting_.RequestSpaceBrowser(std::move(request));
    return;
  }
  LOG(WARNING) << "[IxoClient] no window or Space of profile " << profile_id << " to open " << url
               << " in";
}

void IxoSpacesController::OnLocalDataLanded() {
  saved_rows_.ClearStaleTabBindings();
  NotifyCallbacks(context_.shell_table.shells());
  host_.NotifyListeners(kEventSavedRows);
}

}  // namespace ixo_client
