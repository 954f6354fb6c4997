// Store loading from the data account's directory (the consents' store among
// them), the account switch and the launch telemetry.
#include "ixo_coordinator.h"

#include "ixo_account_storage.h"
#include "ixo_analytics_properties.h"
#include "ixo_appearance.h"
#include "ixo_file_io.h"
#include "ixo_i18n.h"
#include "ixo_json_reader.h"
#include "ixo_json_writer.h"
#include "ixo_local_store.h"
#include "ixo_logging.h"
#include "ixo_settings_window.h"
#include "ixo_startup_timeline.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

constexpr char kGuestAccountId[] = "default-account-id";

// Before each account kept its own, one restore file in the user-data
// directory served every account; the account open at the first start-up
// after that takes it over, so its windows come back once more.
void AdoptSharedRestoreFile(const std::wstring& user_data_dir, const std::wstring& account_dir) {
  const std::wstring shared = user_data_dir + L"\\IxoRestore.json";
  const std::wstring own = account_dir + L"\\IxoRestore.json";
  if (GetFileAttributesW(shared.c_str()) == INVALID_FILE_ATTRIBUTES ||
      GetFileAttributesW(own.c_str()) != INVALID_FILE_ATTRIBUTES) {
    return;
  }
  if (!MoveFileExW(shared.c_str(), own.c_str(), MOVEFILE_COPY_ALLOWED)) {
    LOG(WARNING) << "[IxoClient] the shared restore file was not moved, error " << GetLastError();
  }
}

}  // namespace

std::string IxoCoordinator::DataAccountIdNow() const {
  const std::string subject = account_->AccountSubject();
  const bool signed_in = services_->account().IsSignedIn();
  const int phase = signed_in && !subject.empty() ? preferences_.LoginPhaseFor(subject) : 0;
  // Guest mode is the access mode once it is decided, the preference before.
  const int32_t access = account_->access_mode();
  const bool guest = access == 1 || (access == 0 && preferences_.data().guest_mode_enabled);
  return ActiveAccountId(signed_in ? 1 : 0, subject, phase, guest);
}

void IxoCoordinator::LoadStores(const std::wstring& dir) {
  if (dir.empty()) {
    LOG(WARNING) << "[IxoClient] no user-data directory: stores keep their defaults";
    return;
  }
  IxoAccountConsent& consent = account_->consent();
  consent.SetStoreDirectory(dir);
  preferences_.Load(dir);
  MarkStartup("stores: preferences read");
  if (IxoSitePreviewStoreAccess* previews = services_->site_previews()) {
    previews->SetSettings(preferences_.data().site_preview);
  }
  const std::string account_id = DataAccountIdNow();
  const wchar_t* title = I18nString("localData.bookmarks.importedFromGuestFolderTitle");
  services_->guest_migration().ResumeAtStartup(dir, account_id,
                                               title ? WideToUtf8(title) : std::string());
  MarkStartup("stores: guest migration looked at");
  SwitchDataAccount(account_id, false);
  MarkStartup("stores: data account open");
  consent.LoadStore();
  LOG(INFO) << "[IxoClient] stores loaded: " << local_store_.spaces().size() << " spaces, "
            << local_store_.UrlRules(/*includeDeleted=*/false).size() << " rules, layout "
            << ShellLayoutModeName(preferences_.LayoutMode()) << ", theme "
            << preferences_.CurrentThemeId() << " / "
            << AppearanceName(preferences_.UserAppearanceChoice());
  consent.FollowStoredUsageConsent(true);
  MarkStartup("stores: consent read");
  SendLaunchTelemetry(dir);
}

void IxoCoordinator::SwitchDataAccount(const std::string& account_id, bool notify) {
  if (account_id == data_account_id_ && local_store_.is_open()) return;
  FlushDeferredSaves();
  import_controller_.migration().CloseMigrationWindow();
  data_account_id_ = account_id;
  local_store_.Close();
  if (notify && account_id == kGuestAccountId) {
    // An import whose clean-up failed leaves the Guest's moved data behind; it
    // goes before the Guest works again, so what the Guest does next is moved
    // by a fresh run instead of being held back beside the old import.
    const wchar_t* title = I18nString("localData.bookmarks.importedFromGuestFolderTitle");
    services_->guest_migration().ResumeAtStartup(user_data_dir_, account_id,
                                                 title ? WideToUtf8(title) : std::string());
  }
  const std::wstring account_dir = EnsureAccountDirectory(user_data_dir_, account_id);
  if (!account_dir.empty()) {
    MarkStartup("stores: opening the local database");
    const int opened = local_store_.Open(WideToUtf8(account_dir + L"\\localDB"));
    MarkStartup("stores: local database open");
    if (opened == 1) {
      LOG(ERROR) << "[IxoClient] the local store needs a newer Ixo";
    } else if (opened != 0) {
      LOG(ERROR) << "[IxoClient] the local store could not be opened (" << local_store_.lastError()
                 << ")";
    }
  } else {
    LOG(ERROR) << "[IxoClient] account directory not created: the local store stays closed";
  }
  // Closed tabs and the windows to restore are the account's own.
  services_->tab_archive().SetDirectory(account_dir.empty() ? std::wstring()
                                                            : account_dir + L"\\localDB");
  account_defaults_.Load(account_dir);
  preferences_.LoadAccountScoped(&account_defaults_);
  MarkStartup("stores: account defaults read");
  services_->space_manager().Load();
  MarkStartup("stores: Spaces read");
  if (!notify && !account_dir.empty()) AdoptSharedRestoreFile(user_data_dir_, account_dir);
  if (session_restore_) session_restore_->Load(account_dir.empty() ? user_data_dir_ : account_dir);
  MarkStartup("stores: restore read");
  UpdateStartupProfile();
  LOG(INFO) << "[IxoClient] data account "
            << (account_id == kGuestAccountId ? "guest" : "signed-in") << ": "
            << services_->space_manager().SpaceIds().size() << " spaces, "
            << local_store_.items().size() << " rows";
  if (!notify) return;
  RefreshProfileNames();
  preferences_.SetPinnedTabScope(local_store_.pinnedTabScope());
  PublishSpacesAndRules();
  PublishRules();
  NotifyCallbacks(shell_table_.shells());
  NotifyListeners(kEventSavedRows);
}

void IxoCoordinator::RefreshDataAccount() { SwitchDataAccount(DataAccountIdNow(), true); }

void IxoCoordinator::RefreshProfileNames() {
  if (!framework_ || !local_store_.is_open()) return;
  const char* json = framework_->ListProfilesJson();
  std::optional<base::Value> root = json ? ParseJson(json, 0, 200) : std::nullopt;
  const base::ListValue* profiles = root ? root->GetIfList() : nullptr;
  if (!profiles) return;
  std::map<std::string, std::string> names;
  for (const base::Value& element : *profiles) {
    const base::DictValue* profile = element.GetIfDict();
    const std::string* id = profile ? profile->FindString("id") : nullptr;
    const std::string* name = profile ? profile->FindString("name") : nullptr;
    if (id && name && !id->empty()) names[*id] = *name;
  }
  if (!local_store_.SetProfileDisplayNames(names)) {
    LOG(WARNING) << "[IxoClient] profile names not saved in the local store";
  }
}

void IxoCoordinator::SendLaunchTelemetry(const std::wstring& dir) {
  InstallEvent install = BuildInstallEvent(dir);
  if (install.event) TrackDict("app", install.event, std::move(install.properties));
  TrackDict("app", "Application Opened", AnalyticsAppOpenedProps(preferences_.data()));
  base::DictValue snapshot =
      AnalyticsSettingsSnapshotProps(preferences_.data(), IxoSettingsWindow::IsDefaultBrowser());
  sync_->launch_metrics().Load(dir);
  sync_->launch_metrics().AddTelemetryProperties(snapshot);
  services_->content_blocking().AddSnapshotProperties(snapshot);
  TrackDict("settings", "user_defaults_snapshot", std::move(snapshot));
  first_time_actions_.Load(dir, UnixTimeMs());
}

void IxoCoordinator::TrackDict(const std::string& module, const std::string& event,
                               base::DictValue properties) {
  std::string json;
  if (!WriteJson(properties, &json)) json = "{}";
  Track(module, event, json);
}

void IxoCoordinator::NoteFirstTimeAction(const std::string& action) {
  if (action.empty()) return;
  base::DictValue properties;
  if (first_time_actions_.Record(action, UnixTimeMs(), &properties)) {
    TrackDict("app", "first_time_action", std::move(properties));
  }
}

void IxoCoordinator::OpenUrlInFirstShell(const std::string& url) {
  if (url.empty() || !framework_) return;
  IxoSpaceManagerService& spaces = services_->space_manager();
  WindowRequest request;
  request.space_id = spaces.DefaultSpaceId();
  request.urls.push_back(url);
  std::string profile = "Default";
  std::string space_profile;
  if (spaces.FindSpace(request.space_id, &space_profile) && !space_profile.empty()) {
    profile = space_profile;
  }
  window_hosting_.OpenRoutedRequest(profile, std::move(request));
}

}  // namespace ixo_client
