// The coordinator keeps shell windows, the engine and its listeners in step
// with the preferences and the Spaces. Everything here runs on the UI thread,
// inside the setter or Space operation that caused it.
#include "ixo_coordinator.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ixo_i18n.h"
#include "ixo_json_reader.h"
#include "ixo_logging.h"
#include "ixo_theme_watcher.h"

namespace ixo_client {
namespace {

using Change = IxoPreferencesChange;

constexpr size_t kProfilesJsonDepth = 200;
constexpr char kAgentUserSpacesOffReason[] = "agent user-Space access off";

// The preferences the sync carries; the sync key service hears of them first.
bool IsSyncedSetting(Change change) {
  switch (change) {
    case Change::kLayoutMode:
    case Change::kTheme:
    case Change::kCommandTMode:
    case Change::kAlwaysShowUrlPath:
    case Change::kBookmarkBar:
    case Change::kPinnedTabScope:
    case Change::kGeneralOptions:
      return true;
    default:
      return false;
  }
}

void InvalidateShellWindow(IxoHostedShell* shell, bool erase) {
  if (HWND hwnd = shell->window_handle()) InvalidateRect(hwnd, nullptr, erase ? TRUE : FALSE);
}

}  // namespace

void IxoCoordinator::OnPreferencesChanged(IxoPreferencesChange change) {
  if (IxoSyncKeyServiceAccess* keys = sync_->Keys();
      keys && IsSyncedSetting(change)) {
    keys->NoteSyncedSettingChanged(static_cast<int>(change));
  }

  const IxoPreferencesData& data = preferences_.data();
  // The shell windows as they are now.
  const std::vector<IxoHostedShell*> shells = shell_table_.All();
  bool notify = true;
  switch (change) {
    case Change::kAccountState:
      notify = false;
      break;
    case Change::kLayoutMode:
      for (IxoHostedShell* shell : shells) shell->SetLayoutMode(preferences_.LayoutMode());
      break;
    case Change::kSidebarWidth:
    case Change::kNewTabsAtTop:
    case Change::kBottomBar:
    case Change::kBookmarkBar:
      for (IxoHostedShell* shell : shells) shell->RefreshChrome();
      NotifyCallbacks(shell_table_.shells());
      notify = false;
      break;
    case Change::kTheme:
      ThemeWatcher::Get().RethemeAll();
      if (framework_) framework_->SetAppearanceChoice(data.user_appearance_choice);
      break;
    case Change::kSaturation:
      ThemeWatcher::Get().RethemeAll();
      break;
    case Change::kCommandTMode:
      if (framework_) framework_->SetCtrlTMode(data.command_t_mode == 1);
      break;
    case Change::kAlwaysShowUrlPath:
      for (IxoHostedShell* shell : shells) shell->RefreshAddressText();
      NotifyCallbacks(shell_table_.shells());
      break;
    case Change::kTabPreviews:
    case Change::kCdpAgentAccess:
      // The dispatcher exists from the ready sequence on; before, both clears
      // do nothing.
      services_->control_dispatcher().ClearPendingAdmission();
      if (!data.cdp_agent_access_enabled) services_->control_dispatcher().ClearAdmittedAgents();
      break;
    case Change::kDeveloperMode:
      // Agent control follows it off in the preference's own setter, whose
      // reaction drops the admitted agents.
      if (!data.developer_mode_enabled) services_->credentials().RevokeAllGrants();
      break;
    case Change::kOpenTabIndicators:
    case Change::kDimUnloadedTabIcons:
      NotifyCallbacks(shell_table_.shells());
      break;
    case Change::kKeepPinnedTabsLoaded:
    case Change::kBookmarkRootCollapsed:
      for (IxoHostedShell* shell : shells) shell->InvalidateModel();
      break;
    case Change::kSitePreview:
      if (IxoSitePreviewStoreAccess* previews = services_->site_previews()) {
        previews->SetSettings(data.site_preview);
      }
      break;
    case Change::kSpaceStripPosition:
      for (IxoHostedShell* shell : shells) {
        shell->RefreshChrome();
        shell->InvalidateModel();
      }
      NotifyCallbacks(shell_table_.shells());
      break;
    case Change::kWindowLook:
      for (IxoHostedShell* shell : shells) {
        shell->RefreshLayout();
        shell->RefreshChrome();
        InvalidateShellWindow(shell, false);
      }
      NotifyCallbacks(shell_table_.shells());
      break;
    case Change::kPeekView:
      if (framework_) {
        framework_->SetPeekViewEnabled(data.peek_view_enabled, data.auto_peek_view_enabled);
        framework_->SetAutoPeekSameSiteLinks(data.auto_peek_same_site_links_enabled);
      }
      break;
    case Change::kPeekPanelSize:
      services_->surfaces().SetPeekPanelSize(data.peek_panel_size);
      services_->surfaces().RepositionPeeks();
      break;
    case Change::kKiosk:
      if (framework_) framework_->SetOpenKioskOnCommandClick(data.open_kiosk_on_command_option_click);
      break;
    case Change::kRestoreLastSession:
      PushRestoreFlagToProfiles();
      break;
    case Change::kAppLanguagePreference:
      ApplyDisplayLanguage();
      break;
    case Change::kUiLanguage:
      for (IxoHostedShell* shell : shells) {
        shell->RebuildAppMenu();
        InvalidateShellWindow(shell, true);
      }
      NotifyCallbacks(shell_table_.shells());
      notify = false;
      break;
    case Change::kCustomShortcuts:
      for (IxoHostedShell* shell : shells) shell->RebuildAppMenu();
      notify = false;
      break;
    case Change::kAgentSpaceAutoView:
      // The auto-view runs once the current callback is over, on the new value.
      PostAutoView();
      break;
    case Change::kAgentUserSpaces:
      if (!data.agent_user_space_operations_enabled) {
        services_->agent_spaces().EndAllTasks(kAgentUserSpacesOffReason);
      }
      break;
    case Change::kAnalytics:
      services_->telemetry().SetConsent(data.analytics_enabled);
      // A value the coordinator copied from the registry is not sent back.
      if (framework_ && !consent_guard_) framework_->SetUsageStatsConsent(data.analytics_enabled);
      break;
    case Change::kSaveForLater:
      services_->folio().RebroadcastArmedState();
      break;
    case Change::kSidebarMediaPlayer:
      ApplyMediaPlayerPreferences();
      break;
    default:
      // Tab behaviour, link grouping, developer mode, pinned-tab scope and the
      // general options: only the listeners.
      break;
  }
  if (notify) NotifyListeners(kEventPreferences);
}

void IxoCoordinator::PushRestoreFlagToProfiles() {
  if (!framework_) return;
  const char* json = framework_->ListProfilesJson();
  if (!json) return;
  std::optional<base::Value> root = ParseJson(json, 0, kProfilesJsonDepth);
  const base::ListValue* profiles = root ? root->GetIfList() : nullptr;
  if (!profiles) return;
  const bool restore = preferences_.data().restore_last_session;
  // The ids first: the engine may answer the next query into the same buffer.
  std::vector<std::string> loaded;
  for (const base::Value& element : *profiles) {
    const base::DictValue* profile = element.GetIfDict();
    if (!profile) continue;
    const std::string* id = profile->FindString("id");
    const std::optional<bool> is_loaded = profile->FindBool("loaded");
    if (id && is_loaded.value_or(false)) loaded.push_back(*id);
  }
  for (const std::string& id : loaded) framework_->SetProfileRestoreSession(id.c_str(), restore);
}

void IxoCoordinator::ApplyMediaPlayerPreferences() {
  const IxoPreferencesData& data = preferences_.data();
  if (framework_) framework_->SetPreferenceFlag(data.sidebar_media_player_enabled);
  for (IxoHostedShell* shell : shell_table_.All()) {
    shell->ApplyMediaPlayerSettings(data.sidebar_media_player_enabled,
                                    data.sidebar_media_presentation_mode);
  }
}

void IxoCoordinator::ApplyDisplayLanguage() {
  if (!framework_) return;
  const char* used = framework_->SetDisplayLanguage(I18nUserLocale().c_str());
  LOG(INFO) << "[IxoClient] chromium display language -> "
            << (used && *used ? used : "(unresolved)");
}

void IxoCoordinator::OnSpacesChanged(unsigned event) {
  UpdateStartupProfile();
  IxoSpaceManagerService& spaces = services_->space_manager();
  if (IxoSyncKeyServiceAccess* keys = sync_->Keys();
      keys && !spaces.IsApplyingRemoteChanges()) {
    keys->NoteSpacesChanged();
  }
  switch (event) {
    case SpacesObserver::kAddedOrRemoved: {
      NotifyCallbacks(shell_table_.shells());
      NotifyListeners(kEventSpacesOrRules);
      // Windows left without any Space browser show the default Space; the
      // ids first, as showing a Space may change the table.
      std::vector<int64_t> needy;
      for (const auto& [id, entry] : shell_table_.shells()) {
        if (entry.shell && entry.shell->NeedsDefaultSpace()) needy.push_back(id);
      }
      if (needy.empty()) break;
      const std::string default_space = spaces.DefaultSpaceId();
      for (int64_t id : needy) {
        if (shell_table_.Find(id)) ShowSpaceInWindow(id, default_space, nullptr);
      }
      break;
    }
    case SpacesObserver::kDetails:
      NotifyCallbacks(shell_table_.shells());
      NotifyListeners(kEventSpacesOrRules);
      break;
    case SpacesObserver::kAppearance:
      for (IxoHostedShell* shell : shell_table_.All()) shell->RefreshLayout();
      NotifyListeners(kEventSpacesOrRules);
      break;
    case SpacesObserver::kOrderOrDefault:
      NotifyCallbacks(shell_table_.shells());
      PublishSpacesAndRules();
      NotifyListeners(kEventSpacesOrRules);
      break;
    default:
      NotifyListeners(kEventSpacesOrRules);
      break;
  }
}

void IxoCoordinator::ShowSpaceInWindow(int64_t shell_window_id, const std::string& space_id,
                                       const WindowRequest* request) {
  (void)windows_.ShowSpaceInWindow(shell_window_id, space_id, nullptr, nullptr, request);
}

void IxoCoordinator::SpaceDeleted(const std::string& space_id) {
  // The Space's rules are kept as deleted so the sync can carry the deletion.
  if (!DeleteSpaceRows(local_store_, space_id)) {
    LOG(WARNING) << "[IxoClient] Space " << space_id << " not deleted from the local store";
  }
  services_->url_rule_router().DropRulesForSpace(space_id);
  if (session_restore_) session_restore_->ForgetSpace(space_id);
  if (IxoSyncKeyServiceAccess* keys = sync_->Keys();
      keys && !services_->space_manager().IsApplyingRemoteChanges()) {
    keys->NoteSpaceDeleted(space_id);
  }
}

void IxoCoordinator::SpaceProfileChanged(const std::string& space_id,
                                         const std::string& profile_id) {
  if (!RebindSpaceRows(local_store_, space_id, profile_id)) {
    LOG(WARNING) << "[IxoClient] Space " << space_id << " not moved to profile " << profile_id
                 << " in the local store";
  }
  if (session_restore_) session_restore_->model().RemoveParkedSpace(space_id);
}

// --- Engine-driven refreshes ------------------------------------------------------

void IxoCoordinator::RefreshMediaCards() {
  // Windows without a media card skip the refresh themselves.
  for (IxoHostedShell* shell : shell_table_.All()) (void)shell->RefreshMediaCard();
}

void IxoCoordinator::OnFeedbackRequested() {
  // A closing window never takes the form: the foreground one when it is not
  // closing, else the first live one that is not.
  IxoHostedShell* target = nullptr;
  if (HWND foreground = GetForegroundWindow()) {
    for (IxoHostedShell* shell : shell_table_.All()) {
      if (!shell->closing() && shell->window_handle() == foreground) {
        target = shell;
        break;
      }
    }
  }
  if (!target) {
    for (IxoHostedShell* shell : shell_table_.Live()) {
      if (!shell->closing()) {
        target = shell;
        break;
      }
    }
  }
  if (target) target->OpenFeedback();
}

}  // namespace ixo_client
