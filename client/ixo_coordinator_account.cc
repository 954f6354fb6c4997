// Store loading at start-up (the consents' store among them; the data
// account's own through the data account controller) and the launch telemetry.
#include "ixo_coordinator.h"

#include "ixo_account_storage.h"
#include "ixo_analytics_properties.h"
#include "ixo_appearance.h"
#include "ixo_file_io.h"
#include "ixo_i18n.h"
#include "ixo_json_writer.h"
#include "ixo_local_store.h"
#include "ixo_logging.h"
#include "ixo_settings_window.h"
#include "ixo_startup_timeline.h"
#include "ixo_text_conversion.h"

namespace ixo_client {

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
  const std::string account_id = data_.AccountIdNow();
  const wchar_t* title = I18nString("localData.bookmarks.importedFromGuestFolderTitle");
  services_->guest_migration().ResumeAtStartup(dir, account_id,
                                               title ? WideToUtf8(title) : std::string());
  MarkStartup("stores: guest migration looked at");
  data_.Switch(account_id, false);
  MarkStartup("stores: data account open");
  consent.LoadStore();
  LOG(INFO) << "[IxoClient] stores loaded: " << data_.local_store().spaces().size() << " spaces, "
            << data_.local_store().UrlRules(/*includeDeleted=*/false).size() << " rules, layout "
            << ShellLayoutModeName(preferences_.LayoutMode()) << ", theme "
            << preferences_.CurrentThemeId() << " / "
            << AppearanceName(preferences_.UserAppearanceChoice());
  consent.FollowStoredUsageConsent(true);
  MarkStartup("stores: consent read");
  SendLaunchTelemetry(dir);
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

}  // namespace ixo_client
