// Space commands of the settings window, the shell windows and the sync: bind
// a Space to another profile, change the pinned-tab scope, open a URL in a
// profile; and the two places the rows of the data account are replaced
// underneath open tabs (a sync landing, the guest hand-over at sign-in).
#include "ixo_coordinator.h"

#include "ixo_analytics_properties.h"
#include "ixo_coordinator_arc_migration.h"
#include "ixo_i18n.h"
#include "ixo_logging.h"
#include "ixo_space_kinds.h"
#include "ixo_split_member_id.h"
#include "ixo_text_conversion.h"

namespace ixo_client {

using ixo_framework::TabId;
using ixo_framework::WindowId;

namespace {

constexpr char kGuestAccountId[] = "default-account-id";

bool IsUserSpaceOf(const IxoSpaceManagerService& spaces, const std::string& space_id,
                   const std::string& profile_id) {
  std::string profile;
  return !space_id.empty() && spaces.FindSpace(space_id, &profile) && profile == profile_id &&
         !IsIncognitoSpaceId(space_id) && !IsAgentSpaceId(space_id);
}

}  // namespace

bool IxoCoordinator::RebindSpaceToProfile(const std::string& space_id,
                                          const std::string& profile_id) {
  if (!services_->space_manager().RebindToProfile(space_id, profile_id)) return false;
  const auto profiles = services_->profiles().ListVisibleProfiles();
  TrackDict("spaces", "space_profile_changed",
            AnalyticsTotalProfilesProps(static_cast<int>(profiles.size())));
  return true;
}

int IxoCoordinator::PinnedScope() const { return static_cast<int>(local_store_.pinnedTabScope()); }

void IxoCoordinator::SetPinnedScope(int scope) {
  if (scope < 0 || scope > 2) {
    LOG(WARNING) << "[IxoClient] pin scope " << scope << " is not a scope";
    return;
  }
  if (ArcMigrationOf(*this).IsRunning()) {
    LOG(WARNING) << "[ArcMigration] pin scope change refused while migrating";
    return;
  }
  std::string profile;
  std::string space;
  SpaceAndProfileOfWindow(shell_table_.FirstLiveId(), &profile, &space);
  if (!::ixo_client::SetPinnedScope(local_store_, static_cast<::ixo_client::PinnedScope>(scope),
                                    profile, space)) {
    return;
  }
  preferences_.SetPinnedTabScope(local_store_.pinnedTabScope());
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
    if (chosen == 0) chosen = id;
    if (foreground && entry.shell->window_handle() == foreground) {
      chosen = id;
      break;
    }
  }
  if (chosen != 0) {
    OpenUrlInShellWindow(chosen, url);
    return;
  }
  std::string space;
  if (session_restore_) {
    const std::string startup = session_restore_->LandingSpaceId();
    if (IsUserSpaceOf(spaces, startup, profile_id)) space = startup;
  }
  for (const std::string& id : spaces.SpaceIds()) {
    if (!space.empty()) break;
    if (IsUserSpaceOf(spaces, id, profile_id)) space = id;
  }
  if (!space.empty() && account_->access_mode() != 0) {
    WindowRequest request;
    request.kind = WindowRequestKind::kSpaceBrowser;
    request.space_id = space;
    request.urls.push_back(url);
    RequestSpaceBrowser(std::move(request));
    return;
  }
  LOG(WARNING) << "[IxoClient] no window or Space of profile " << profile_id << " to open " << url
               << " in";
}

void IxoCoordinator::OnLocalDataLanded() {
  ClearStaleTabBindings();
  NotifyCallbacks(shell_table_.shells());
  NotifyListeners(kEventSavedRows);
}

void IxoCoordinator::BeginGuestHandOver(const std::string& account_id) {
  guest_id_mapping_.clear();
  guest_cleanup_pending_ = false;
  if (data_account_id_ != kGuestAccountId || account_id == kGuestAccountId) return;
  FlushDeferredSaves();
  // The migration reads and moves the guest database: it must not be held open.
  local_store_.Close();
  const wchar_t* title = I18nString("localData.bookmarks.importedFromGuestFolderTitle");
  GuestMigrationResult result = services_->guest_migration().Run(
      user_data_dir_, account_id, title ? WideToUtf8(title) : std::string());
  if (result.status == 0) return;
  if (result.status != 1) {
    LOG(ERROR) << "[IxoClient] guest data not moved: " << result.error;
    return;
  }
  guest_id_mapping_ = std::move(result.id_mapping);
  guest_cleanup_pending_ = true;
}

void IxoCoordinator::EndGuestHandOver(const std::string& account_id) {
  if (framework_ && !guest_id_mapping_.empty()) {
    struct Rebind {
      WindowId window;
      TabId tab;
      std::string binding;
    };
    // Collected first: every binding change replaces that window's cache entry.
    std::vector<Rebind> rebinds;
    for (WindowId window : window_cache_.WindowIds()) {
      const ixo_framework::WindowSnapshot* snapshot = window_cache_.Find(window);
      if (!snapshot) continue;
      for (const ixo_framework::WindowSnapshotTab& tab : snapshot->tabs) {
        std::string base;
        int pane = 0;
        if (!ParseSplitMemberId(tab.tag, &base, &pane)) continue;
        auto it = guest_id_mapping_.find(base);
        if (it == guest_id_mapping_.end() || it->second == base) continue;
        rebinds.push_back({window, tab.tab_id, SplitMemberIdAt(it->second, pane)});
      }
    }
    for (const Rebind& rebind : rebinds) BindTab(rebind.window, rebind.tab, rebind.binding);
  }
  guest_id_mapping_.clear();
  ClearStaleTabBindings();
  if (!std::exchange(guest_cleanup_pending_, false)) return;
  std::string error;
  if (!services_->guest_migration().CleanUpGuestDirectory(user_data_dir_, account_id, &error)) {
    LOG(ERROR) << "[IxoClient] guest directory cleanup deferred: " << error;
  }
}

}  // namespace ixo_client
