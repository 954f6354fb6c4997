// Store loading at start-up (the consents' store among them; the data
// account's own through the data account controller), the launch telemetry,
// and the hosts of the data account and import controllers, answered over the
// coordinator's public side.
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

// The order matters: the consents learn their directory, the preferences are read, a guest
// migration is resumed, the data account opens, and then the steps that need those stores run. An
// empty directory returns before all of this, so no launch telemetry goes out either.
void IxoCoordinator::LoadStores(const std::wstring& dir) {
  if (dir.empty()) {
    LOG(WARNING) << "[IxoClient] no user-data directory: stores keep their defaults";
    return;
  }
  IxoAccountConsent& consent = account_->consent();
  // Tells the consents where their store is; the reading itself waits for LoadStore below, once
  // the data account is open.
  consent.SetStoreDirectory(dir);
  preferences_.Load(dir);
  MarkStartup("stores: preferences read");
  // The preview store may be absent. When it is there, it takes its settings from the preferences
  // read just above.
  if (IxoSitePreviewStoreAccess* previews = services_->site_previews()) {
    previews->SetSettings(preferences_.data().site_preview);
  }
  // Read once and used for both the guest migration and the switch, so the two steps work on the
  // same account.
  const std::string account_id = data_.AccountIdNow();
  const wchar_t* title = I18nString("localData.bookmarks.importedFromGuestFolderTitle");
  // Looked at before data_.Switch opens the account's stores. A missing translation gives an empty
  // folder title, because a null pointer must not reach WideToUtf8.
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
  services_->surfaces().SetReaderStyle(preferences_.data().reader);
  // The Spaces just read get their own colours and themes.
  services_->space_manager().RebuildPalettes();
  // Applied before SendLaunchTelemetry, so the stored usage choice is in place when the first
  // events are tracked.
  consent.FollowStoredUsageConsent(true);
  MarkStartup("stores: consent read");
  SendLaunchTelemetry(dir);
}

// Sends an install event if there is one, then the opened event, then a snapshot of the settings.
// It reads preferences_ and the launch metrics, so LoadStores calls it last.
void IxoCoordinator::SendLaunchTelemetry(const std::wstring& dir) {
  InstallEvent install = BuildInstallEvent(dir);
  // A null event name means BuildInstallEvent found nothing to report. The properties are moved
  // out, so install must not be read after this.
  if (install.event) TrackDict("app", install.event, std::move(install.properties));
  TrackDict("app", "Application Opened", AnalyticsAppOpenedProps(preferences_.data()));
  base::DictValue snapshot =
      AnalyticsSettingsSnapshotProps(preferences_.data(), IxoSettingsWindow::IsDefaultBrowser());
  // The metrics are loaded before they add their properties. They and the content blocker write
  // into the same snapshot, which is moved into the event two lines on, so additions belong before
  // that.
  sync_->launch_metrics().Load(dir);
  sync_->launch_metrics().AddTelemetryProperties(snapshot);
  services_->content_blocking().AddSnapshotProperties(snapshot);
  TrackDict("settings", "user_defaults_snapshot", std::move(snapshot));
  // NoteFirstTimeAction records into this same object, so its stored state is read here at launch.
  first_time_actions_.Load(dir, UnixTimeMs());
}

// Turns the dictionary into JSON for Track. If writing fails, the event still goes out, with an
// empty object as its properties.
void IxoCoordinator::TrackDict(const std::string& module, const std::string& event,
                               base::DictValue properties) {
  std::string json;
  if (!WriteJson(properties, &json)) json = "{}";
  Track(module, event, json);
}

// Record decides whether the action is to be reported and fills the properties; when it returns
// false nothing is tracked. An empty action name is dropped before it can be recorded.
void IxoCoordinator::NoteFirstTimeAction(const std::string& action) {
  if (action.empty()) return;
  base::DictValue properties;
  if (first_time_actions_.Record(action, UnixTimeMs(), &properties)) {
    TrackDict("app", "first_time_action", std::move(properties));
  }
}

// --- The hosts of the data account and the import ---------------------------------

namespace {

// Lets the data account controller reach the coordinator through a narrow interface. It keeps no
// state of its own: calls go through c_, the coordinator held by the base class, so it answers
// with the coordinator's present state.
class DataAccountHost final : public IxoCoordinatorHostObject<IxoDataAccountHost> {
 public:
  using IxoCoordinatorHostObject::IxoCoordinatorHostObject;

  ixo_framework::IxoFramework* framework() const override { return c_.framework(); }
  IxoNeighbourServices& services() override { return c_.services(); }
  IxoPreferences& preferences() override { return c_.preferences(); }
  const std::wstring& user_data_dir() const override { return c_.user_data_dir(); }
  IxoSessionRestore* session_restore() override { return c_.session_restore(); }
  std::string AccountSubject() override { return c_.account().AccountSubject(); }
  int32_t access_mode() const override { return c_.access_mode(); }
  void FlushDeferredSaves() override { c_.FlushDeferredSaves(); }
  void CloseMigrationWindow() override {
    // The migration belongs to the import controller, so the data account reaches the preview
    // window through it.
    c_.import_controller().migration().CloseMigrationWindow();
  }
  void ForgetUndoHistories() override { c_.space_undo().ForgetAllShells(); }
  void UpdateStartupProfile() override { c_.spaces().UpdateStartupProfile(); }
  void PublishSpacesAndRules() override { c_.PublishSpacesAndRules(); }
  void PublishRules() override { c_.PublishRules(); }
  void NotifyAllShells() override { NotifyCallbacks(c_.shell_table().shells()); }
  void NotifyListeners(uint32_t event) override { c_.NotifyListeners(event); }
};

// The same kind of adapter for the import controller, which also needs the shell table, the window
// cache, the control window's timers and telemetry. The Arc migration uses this host too, through
// its controller.
class ImportHost final : public IxoCoordinatorHostObject<IxoImportControllerHost> {
 public:
  using IxoCoordinatorHostObject::IxoCoordinatorHostObject;

  ixo_framework::IxoFramework* framework() const override { return c_.framework(); }
  IxoNeighbourServices& services() override { return c_.services(); }
  LocalStore& local_store() override { return c_.local_store(); }
  ShellTable& shell_table() override { return c_.shell_table(); }
  EngineWindowCache& window_cache() override { return c_.window_cache(); }
  IxoPreferences& preferences() override { return c_.preferences(); }
  const std::wstring& user_data_dir() const override { return c_.user_data_dir(); }
  const std::string& data_account_id() const override { return c_.data_account_id(); }
  int32_t access_mode() const override { return c_.access_mode(); }
  int32_t lifecycle() const override { return c_.lifecycle(); }
  HWND control_window() const override { return c_.control_window(); }
  bool ArmControlTimer(UINT id, UINT milliseconds) override {
    return c_.ArmControlTimer(id, milliseconds);
  }
  void KillControlTimer(UINT id) override { c_.KillControlTimer(id); }

  int64_t ShellIdOf(const IxoHostedShell* shell) override { return c_.shell_table().IdOf(shell); }
  // Takes the request over by move; the caller's copy must not be used afterwards.
  void QueueProfileCreation(PendingProfileCreation&& request) override {
    c_.profiles_host().QueueProfileCreation(std::move(request));
  }

  void SaveStoreNow(int bit) override { c_.SaveStoreNow(bit); }
  void FlushDeferredSaves() override { c_.FlushDeferredSaves(); }
  // Goes through the callbacks of the whole shell table, as the data account's host does, and not
  // just those of the foreground window.
  void NotifyAllShells() override { NotifyCallbacks(c_.shell_table().shells()); }
  void NotifyListeners(uint32_t event) override { c_.NotifyListeners(event); }
  void TrackDict(const std::string& module, const std::string& event,
                 base::DictValue properties) override {
    c_.TrackDict(module, event, std::move(properties));
  }
  void NoteFirstTimeAction(const std::string& action) override {
    c_.NoteFirstTimeAction(action);
  }
};

}  // namespace

// The concrete class stays private to the unnamed namespace; callers hold the interface through
// the host pointer type.
IxoCoordinatorHostPtr<IxoDataAccountHost> MakeDataAccountHost(IxoCoordinator& c) {
  return MakeCoordinatorHost<DataAccountHost>(c);
}

IxoCoordinatorHostPtr<IxoImportControllerHost> MakeImportHost(IxoCoordinator& c) {
  return MakeCoordinatorHost<ImportHost>(c);
}

}  // namespace ixo_client
