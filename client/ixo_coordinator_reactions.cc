// The reactions to preference and Space changes (ixo_coordinator_reactions.h).
// Everything here runs on the UI thread, inside the setter or Space operation
// that caused it.
#include "ixo_coordinator_reactions.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ixo_coordinator_context.h"
#include "ixo_coordinator_events.h"
#include "ixo_i18n.h"
#include "ixo_json_reader.h"
#include "ixo_local_store.h"
#include "ixo_logging.h"
#include "ixo_neighbour_services.h"
#include "ixo_session_restore.h"
#include "ixo_shell_table.h"
#include "ixo_sync_key_service_access.h"
#include "ixo_tab_rows.h"
#include "ixo_theme_watcher.h"
#include "ixo_windows_controller.h"

namespace ixo_client {
namespace {

using Change = IxoPreferencesChange;

// Turns a changed preference or Space into calls on the shell windows, the engine and the
// services, and then tells the listeners. A preference change goes to the sync key service first
// if it is a synced one, then through one switch, and ends in the listeners' event unless its case
// switched that off. A Space change first refreshes the startup profile, then reaches the sync,
// the windows and the listeners. Deleting or rebinding a Space updates the local store before the
// session restore. The engine pointer may be null, so engine calls here are guarded and the rest
// of a reaction still runs.
constexpr size_t kProfilesJsonDepth = 200;
constexpr char kAgentUserSpacesOffReason[] = "agent user-Space access off";

// The preferences the sync carries; the sync key service hears of them first.
bool IsSyncedSetting(Change change) {
  // This is an allow list: a preference missing here falls to the default and the sync key service
  // never hears of it from OnPreferencesChanged. A new synced preference therefore needs a case
  // here as well as its own reaction.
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

// Does nothing for a shell without a window handle. InvalidateRect marks the whole client area for
// a later paint; erase also asks for the background to be cleared first.
void InvalidateShellWindow(IxoHostedShell* shell, bool erase) {
  if (HWND hwnd = shell->window_handle()) InvalidateRect(hwnd, nullptr, erase ? TRUE : FALSE);
}

}  // namespace

// Cases that clear notify keep the listeners' preferences event from going out; the others reach
// it at the end. The two audiences are separate: the bookmark bar, for example, is a synced
// setting, so the sync key service hears of it and the shell table's callbacks run, but the
// listeners get no preferences event.
void IxoCoordinatorReactions::OnPreferencesChanged(IxoPreferencesChange change) {
  if (IxoSyncKeyServiceAccess* keys = host_.SyncKeys();
      keys && IsSyncedSetting(change)) {
    // The enumerator goes over as its plain number, so renumbering IxoPreferencesChange changes
    // what the key service is told.
    keys->NoteSyncedSettingChanged(static_cast<int>(change));
  }

  const IxoPreferencesData& data = context_.preferences.data();
  ixo_framework::IxoFramework* const framework = context_.framework;
  // The shell windows as they are now.
  const std::vector<IxoHostedShell*> shells = context_.shell_table.All();
  bool notify = true;
  switch (change) {
    // Not a synced setting either, so an account state change has no effect at all in this method.
    case Change::kAccountState:
      notify = false;
      break;
    case Change::kLayoutMode:
      for (IxoHostedShell* shell : shells) shell->SetLayoutMode(context_.preferences.LayoutMode());
      break;
    case Change::kSidebarWidth:
    case Change::kNewTabsAtTop:
    case Change::kBottomBar:
    case Change::kBookmarkBar:
      for (IxoHostedShell* shell : shells) shell->RefreshChrome();
      NotifyCallbacks(context_.shell_table.shells());
      notify = false;
      break;
    case Change::kTheme:
      // The engine receives the appearance choice after the windows are rethemed. Saturation,
      // below, rethemes the windows without telling the engine anything.
      ThemeWatcher::Get().RethemeAll();
      if (framework) framework->SetAppearanceChoice(data.user_appearance_choice);
      break;
    case Change::kSaturation:
      ThemeWatcher::Get().RethemeAll();
      break;
    case Change::kCommandTMode:
      // The engine takes a yes or no: mode 1 gives true, and another value such as 0 or 2 gives
      // false.
      if (framework) framework->SetCtrlTMode(data.command_t_mode == 1);
      break;
    case Change::kAlwaysShowUrlPath:
      for (IxoHostedShell* shell : shells) shell->RefreshAddressText();
      NotifyCallbacks(context_.shell_table.shells());
      break;
    case Change::kTabPreviews:
    case Change::kCdpAgentAccess:
      // The dispatcher exists from the ready sequence on; before, both clears
      // do nothing.
      context_.services.control_dispatcher().ClearPendingAdmission();
      // Pending admissions are dropped for both preferences, admitted agents just while access is
      // off. Changing tab previews with access on thus leaves the admitted agents in place.
      if (!data.cdp_agent_access_enabled) {
        context_.services.control_dispatcher().ClearAdmittedAgents();
      }
      break;
    case Change::kDeveloperMode:
      // Agent control follows it off in the preference's own setter, whose
      // reaction drops the admitted agents.
      if (!data.developer_mode_enabled) context_.services.credentials().RevokeAllGrants();
      break;
    case Change::kOpenTabIndicators:
    case Change::kDimUnloadedTabIcons:
      NotifyCallbacks(context_.shell_table.shells());
      break;
    case Change::kKeepPinnedTabsLoaded:
    case Change::kBookmarkRootCollapsed:
      for (IxoHostedShell* shell : shells) shell->InvalidateModel();
      break;
    case Change::kSitePreview:
      // Without a preview store the settings are not handed over, but the listeners are still
      // told.
      if (IxoSitePreviewStoreAccess* previews = context_.services.site_previews()) {
        previews->SetSettings(data.site_preview);
      }
      break;
    case Change::kSpaceStripPosition:
      for (IxoHostedShell* shell : shells) {
        shell->RefreshChrome();
        shell->InvalidateModel();
      }
      NotifyCallbacks(context_.shell_table.shells());
      break;
    case Change::kWindowLook:
      for (IxoHostedShell* shell : shells) {
        shell->RefreshLayout();
        shell->RefreshChrome();
        InvalidateShellWindow(shell, false);
      }
      NotifyCallbacks(context_.shell_table.shells());
      break;
    case Change::kPeekView:
      // Both engine calls are made whichever of the three peek values changed, so the engine
      // always gets the full set.
      if (framework) {
        framework->SetPeekViewEnabled(data.peek_view_enabled, data.auto_peek_view_enabled);
        framework->SetAutoPeekSameSiteLinks(data.auto_peek_same_site_links_enabled);
      }
      break;
    case Change::kPeekPanelSize:
      // The new size is set before the open peeks are repositioned, so that the repositioning can
      // work with it.
      context_.services.surfaces().SetPeekPanelSize(data.peek_panel_size);
      context_.services.surfaces().RepositionPeeks();
      break;
    case Change::kKiosk:
      if (framework) framework->SetOpenKioskOnCommandClick(data.open_kiosk_on_command_option_click);
      break;
    case Change::kRestoreLastSession:
      PushRestoreFlagToProfiles();
      break;
    case Change::kAppLanguagePreference:
      ApplyDisplayLanguage();
      break;
    case Change::kUiLanguage:
      for (IxoHostedShell* shell : shells) {
        // The menu holds translated text and is rebuilt; the window is then repainted with its
        // background erased, unlike the window look case, which repaints without erasing.
        shell->RebuildAppMenu();
        InvalidateShellWindow(shell, true);
      }
      NotifyCallbacks(context_.shell_table.shells());
      notify = false;
      break;
    case Change::kCustomShortcuts:
      for (IxoHostedShell* shell : shells) shell->RebuildAppMenu();
      notify = false;
      break;
    case Change::kAgentSpaceAutoView:
      // The auto-view runs once the current callback is over, on the new value.
      host_.PostAutoView();
      break;
    case Change::kAgentUserSpaces:
      // Turning the access on ends nothing; the tasks are ended when it goes off.
      if (!data.agent_user_space_operations_enabled) {
        context_.services.agent_spaces().EndAllTasks(kAgentUserSpacesOffReason);
      }
      break;
    case Change::kAnalytics:
      // Telemetry follows the value in both cases; the guard holds back the engine call alone. If
      // the coordinator copies a registry value of false, SetConsent(false) runs and
      // SetUsageStatsConsent does not.
      context_.services.telemetry().SetConsent(data.analytics_enabled);
      // A value the coordinator copied from the registry is not sent back.
      if (framework && !consent_guard_) framework->SetUsageStatsConsent(data.analytics_enabled);
      break;
    case Change::kSaveForLater:
      context_.services.folio().RebroadcastArmedState();
      break;
    case Change::kSidebarMediaPlayer:
      ApplyMediaPlayerPreferences();
      break;
    default:
      // Tab behaviour, link grouping, developer mode, pinned-tab scope and the
      // general options: only the listeners.
      break;
  }
  // Comes last so that a listener reading the windows or the engine finds the change already
  // applied.
  if (notify) host_.NotifyListeners(kEventPreferences);
}

// Works from the engine's own JSON list of profiles. A null engine, a null list, text that does
// not parse or a root that is not an array ends it quietly, with no profile told. A profile that
// is not loaded at this moment gets nothing from this call.
void IxoCoordinatorReactions::PushRestoreFlagToProfiles() {
  ixo_framework::IxoFramework* const framework = context_.framework;
  if (!framework) return;
  const char* json = framework->ListProfilesJson();
  if (!json) return;
  std::optional<base::Value> root = ParseJson(json, 0, kProfilesJsonDepth);
  const base::ListValue* profiles = root ? root->GetIfList() : nullptr;
  if (!profiles) return;
  const bool restore = context_.preferences.data().restore_last_session;
  // The ids first: the engine may answer the next query into the same buffer.
  std::vector<std::string> loaded;
  for (const base::Value& element : *profiles) {
    const base::DictValue* profile = element.GetIfDict();
    if (!profile) continue;
    const std::string* id = profile->FindString("id");
    const std::optional<bool> is_loaded = profile->FindBool("loaded");
    // A missing or non-boolean "loaded" counts as not loaded, and an entry without an id is
    // skipped. With A marked loaded and B lacking the field, A alone is told.
    if (id && is_loaded.value_or(false)) loaded.push_back(*id);
  }
  for (const std::string& id : loaded) framework->SetProfileRestoreSession(id.c_str(), restore);
}

// The engine learns just whether the player is enabled; the shells also get the presentation mode.
// The shells are updated even when there is no engine.
void IxoCoordinatorReactions::ApplyMediaPlayerPreferences() {
  const IxoPreferencesData& data = context_.preferences.data();
  ixo_framework::IxoFramework* const framework = context_.framework;
  if (framework) framework->SetPreferenceFlag(data.sidebar_media_player_enabled);
  for (IxoHostedShell* shell : context_.shell_table.All()) {
    shell->ApplyMediaPlayerSettings(data.sidebar_media_player_enabled,
                                    data.sidebar_media_presentation_mode);
  }
}

void IxoCoordinatorReactions::ApplyDisplayLanguage() {
  ixo_framework::IxoFramework* const framework = context_.framework;
  if (!framework) return;
  // The temporary locale string lives until the end of this statement, long enough for the call.
  // The engine answers with the language it uses; null or empty is logged as unresolved and not
  // treated as an error.
  const char* used = framework->SetDisplayLanguage(I18nUserLocale().c_str());
  LOG(INFO) << "[IxoClient] chromium display language -> "
            << (used && *used ? used : "(unresolved)");
}

// The event is matched as one whole value, so a value without its own case reaches just the
// listeners. The startup profile is updated before anything else, whatever the event.
void IxoCoordinatorReactions::OnSpacesChanged(unsigned event) {
  host_.UpdateStartupProfile();
  IxoSpaceManagerService& spaces = context_.services.space_manager();
  // Changes that the sync itself is applying are not reported back to it; otherwise they would be
  // sent out again as local ones.
  if (IxoSyncKeyServiceAccess* keys = host_.SyncKeys();
      keys && !spaces.IsApplyingRemoteChanges()) {
    keys->NoteSpacesChanged();
  }
  switch (event) {
    case SpacesObserver::kAddedOrRemoved: {
      NotifyCallbacks(context_.shell_table.shells());
      host_.NotifyListeners(kEventSpacesOrRules);
      // Windows left without any Space browser show the default Space; the
      // ids first, as showing a Space may change the table.
      std::vector<int64_t> needy;
      for (const auto& [id, entry] : context_.shell_table.shells()) {
        if (entry.shell && entry.shell->NeedsDefaultSpace()) needy.push_back(id);
      }
      if (needy.empty()) break;
      const std::string default_space = spaces.DefaultSpaceId();
      for (int64_t id : needy) {
        // Each window is looked up again, because showing a Space in one may have removed another.
        // With windows 3 and 5 waiting, if serving 3 closes 5, then 5 is skipped.
        if (context_.shell_table.Find(id)) ShowSpaceInWindow(id, default_space, nullptr);
      }
      break;
    }
    case SpacesObserver::kDetails:
      NotifyCallbacks(context_.shell_table.shells());
      host_.NotifyListeners(kEventSpacesOrRules);
      break;
    case SpacesObserver::kAppearance:
      // Appearance needs a new layout in the shells, but the shell table's callbacks are not run
      // for it.
      for (IxoHostedShell* shell : context_.shell_table.All()) shell->RefreshLayout();
      host_.NotifyListeners(kEventSpacesOrRules);
      break;
    case SpacesObserver::kOrderOrDefault:
      NotifyCallbacks(context_.shell_table.shells());
      // Published before the listeners are told, so that they do not react to the event ahead of
      // the published order.
      host_.PublishSpacesAndRules();
      host_.NotifyListeners(kEventSpacesOrRules);
      break;
    default:
      host_.NotifyListeners(kEventSpacesOrRules);
      break;
  }
}

// The Space manager's way into the windows controller. The controller's result is dropped, so the
// Space manager does not learn from here whether the Space was shown.
void IxoCoordinatorReactions::ShowSpaceInWindow(int64_t shell_window_id,
                                                const std::string& space_id,
                                                const WindowRequest* request) {
  (void)windows_.ShowSpaceInWindow(shell_window_id, space_id, nullptr, nullptr, request);
}

// A failed store deletion is logged and the remaining steps still run, so the router, the session
// restore and the undo history forget the Space regardless. The sync hears of it last, and not
// when the deletion came from the sync.
void IxoCoordinatorReactions::SpaceDeleted(const std::string& space_id) {
  // The Space's rules are kept as deleted so the sync can carry the deletion.
  if (!DeleteSpaceRows(context_.local_store, space_id)) {
    LOG(WARNING) << "[IxoClient] Space " << space_id << " not deleted from the local store";
  }
  context_.services.url_rule_router().DropRulesForSpace(space_id);
  if (IxoSessionRestore* restore = host_.session_restore()) restore->ForgetSpace(space_id);
  host_.ForgetSpaceUndo(space_id);
  if (IxoSyncKeyServiceAccess* keys = host_.SyncKeys();
      keys && !context_.services.space_manager().IsApplyingRemoteChanges()) {
    keys->NoteSpaceDeleted(space_id);
  }
}

void IxoCoordinatorReactions::SpaceProfileChanged(const std::string& space_id,
                                                  const std::string& profile_id) {
  if (!RebindSpaceRows(context_.local_store, space_id, profile_id)) {
    LOG(WARNING) << "[IxoClient] Space " << space_id << " not moved to profile " << profile_id
                 << " in the local store";
  }
  // A parked window keeps the profile it was parked with, and RequestSpaceBrowser revives it under
  // that profile. Removing it here keeps the Space from coming back in its former profile.
  if (IxoSessionRestore* restore = host_.session_restore()) {
    restore->model().RemoveParkedSpace(space_id);
  }
}

}  // namespace ixo_client
