// The components of other subsystems that the coordinator creates, hands the
// framework to, forwards engine events to and stops, each behind its own
// interface. The coordinator owns one set; the built-in set holds this
// library's components (a stand-in only for Folio until its host is bound and
// for the Arc migration the coordinator attaches itself), and a test's set
// holds its own, so a component is swapped here and not in the coordinator.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "ixo_about_window.h"
#include "ixo_account_access.h"
#include "ixo_account_and_feedback.h"
#include "ixo_agent_overlay_port.h"
#include "ixo_agent_space_manager.h"
#include "ixo_agent_spaces_access.h"
#include "ixo_app_windows_access.h"
#include "ixo_arc_migration_access.h"
#include "ixo_content_blocking.h"
#include "ixo_content_blocking_access.h"
#include "ixo_control_dispatcher_holder.h"
#include "ixo_control_dispatcher_service.h"
#include "ixo_control_server_holder.h"
#include "ixo_control_server_service.h"
#include "ixo_credential_access.h"
#include "ixo_credential_service.h"
#include "ixo_engine_profiles_service.h"
#include "ixo_extensions_popover_access.h"
#include "ixo_feedback_outbox.h"
#include "ixo_feedback_outbox_access.h"
#include "ixo_feedback_window_service.h"
#include "ixo_folio.h"
#include "ixo_folio_access.h"
#include "ixo_guest_migration_win.h"
#include "ixo_history_service.h"
#include "ixo_keyboard_hook.h"
#include "ixo_kiosk_window.h"
#include "ixo_notification_cards.h"
#include "ixo_onboarding_access.h"
#include "ixo_profile_service.h"
#include "ixo_settings_window_service.h"
#include "ixo_shell_windows_service.h"
#include "ixo_site_preview_access.h"
#include "ixo_site_preview_store.h"
#include "ixo_space_manager_holder.h"
#include "ixo_space_manager_service.h"
#include "ixo_surface_coordinator_service.h"
#include "ixo_surface_service.h"
#include "ixo_engine_sync_bridge.h"
#include "ixo_sync_bridge_access.h"
#include "ixo_sync_key_service.h"
#include "ixo_sync_key_service_access.h"
#include "ixo_sync_setup_service.h"
#include "ixo_tab_archive.h"
#include "ixo_telemetry_service.h"
#include "ixo_updater.h"
#include "ixo_updater_access.h"
#include "ixo_url_rule_router.h"
#include "ixo_usage_stats_watcher_access.h"
#include "ixo_window_toolkit_services.h"

namespace ixo_client {

class IxoPreferences;

class IxoNeighbourServices {
 public:
  virtual ~IxoNeighbourServices() = default;
  virtual IxoWindowToolkitServices& toolkit() = 0;
  virtual IxoTelemetryService& telemetry() = 0;
  virtual IxoControlDispatcherService& control_dispatcher() = 0;
  virtual IxoControlServerService& control_server() = 0;
  virtual IxoNotificationCardsService& notification_cards() = 0;
  virtual IxoSurfaceCoordinatorService& surfaces() = 0;
  virtual IxoSpaceManagerService& space_manager() = 0;
  virtual IxoUrlRuleRouterService& url_rule_router() = 0;
  virtual IxoEngineProfilesService& profiles() = 0;
  virtual IxoHistoryAccess& history() = 0;
  virtual IxoContentBlockingAccess& content_blocking() = 0;
  virtual IxoKeyboardHookAccess& keyboard_hook() = 0;
  virtual IxoAgentSpacesAccess& agent_spaces() = 0;
  virtual IxoCredentialAccess& credentials() = 0;
  virtual IxoAccountAccess& account() = 0;
  virtual IxoSyncBridgeAccess& sync_bridge() = 0;
  virtual IxoUpdaterAccess& updater() = 0;
  virtual IxoFeedbackOutboxAccess& feedback_outbox() = 0;
  virtual IxoTabArchiveAccess& tab_archive() = 0;
  virtual IxoArcMigrationAccess& arc_migration() = 0;
  virtual IxoFolioAccess& folio() = 0;
  virtual IxoShellWindowsService& shell_windows() = 0;
  // Null while no onboarding window is open / no consent watcher runs.
  virtual IxoOnboardingAccess* onboarding() = 0;
  // Deletes the onboarding window; onboarding() is null afterwards.
  virtual void ReleaseOnboarding() = 0;
  // Opens the first-run window on `page`; null when this set has none or its
  // window could not be created. `open_login_url` opens the sign-in address
  // in the login browser.
  virtual IxoOnboardingAccess* CreateOnboarding(
      IxoOnboardingHost* /*host*/, IxoPreferences* /*preferences*/, int /*page*/,
      std::function<void(ixo_framework::WindowId, const std::string&)> /*open_login_url*/) {
    return nullptr;
  }
  virtual IxoUsageStatsWatcherAccess* usage_stats_watcher() = 0;
  // Starts the consent watcher, which posts `message` to `window` on every
  // change; null when this set has none. usage_stats_watcher() answers it.
  virtual IxoUsageStatsWatcherAccess* StartUsageStatsWatcher(HWND /*window*/, UINT /*message*/) {
    return nullptr;
  }
  // Stops the consent watcher at the end of the session; the set that made it
  // deletes it too.
  virtual void EndUsageStatsWatcher() {
    if (IxoUsageStatsWatcherAccess* watcher = usage_stats_watcher()) watcher->Stop();
  }
  // The usage consent the registry holds; nothing when unset.
  virtual std::optional<bool> StoredUsageConsent() { return std::nullopt; }
  // The account object reports to `host` (not owned; null: to nobody).
  virtual void BindAccountHost(IxoAccountAndFeedback::Host* /*host*/) {}
  // Folio runs over `host` (not owned) from here on; null stops it.
  virtual void BindFolioHost(IxoFolioHost* /*host*/) {}
  // The coordinator's own migration answers arc_migration() from here on (not
  // owned; null: this set's own again). A set with a migration of its own
  // keeps it.
  virtual void BindArcMigration(IxoArcMigrationAccess* /*migration*/) {}
  // Null while no account syncs / no site-preview store exists.
  virtual IxoSyncKeyServiceAccess* sync_key_service() = 0;
  // The key service the sync controller runs for a signed-in account; this
  // set's real one over the account's sign-in (ixo_sync_controller.cc).
  virtual std::unique_ptr<IxoSyncKeyService> CreateSyncKeyService(
      const std::wstring& account_dir, const std::string& account_id,
      IxoSyncKeyService::LocalProfilesHook profiles, std::function<void()> status_changed,
      NativeSyncConfig config);
  // The key service's setup operations, which the sync setup window drives;
  // null while no account syncs (the coordinator's key service wiring answers
  // it once it creates the service).
  virtual IxoSyncSetupService* sync_setup_service() { return nullptr; }
  virtual IxoSitePreviewStoreAccess* site_previews() = 0;
  // The store reports to `sink` (not owned; null: to nobody).
  virtual void BindSitePreviewSink(SitePreviewSink* /*sink*/) {}
  virtual IxoGuestMigrationAccess& guest_migration() = 0;
  virtual IxoAboutWindowAccess& about_window() = 0;
  virtual IxoSettingsWindowAccess& settings_window() = 0;
  virtual IxoFeedbackWindowAccess& feedback_window() = 0;
  virtual IxoExtensionsPopoverAccess& extensions_popover() = 0;
};

// The set of this build.
class IxoBuiltInNeighbourServices final : public IxoNeighbourServices {
 public:
  IxoBuiltInNeighbourServices() {
    SetCurrentTabArchive(&archive_);
    agents_.SetOverlayPort(&overlay_port_);
  }
  ~IxoBuiltInNeighbourServices() override {
    if (CurrentTabArchive() == &archive_) SetCurrentTabArchive(nullptr);
  }
  IxoWindowToolkitServices& toolkit() override { return toolkit_; }
  IxoTelemetryService& telemetry() override { return telemetry_; }
  IxoControlDispatcherService& control_dispatcher() override { return dispatcher_; }
  IxoControlServerService& control_server() override { return server_; }
  IxoNotificationCardsService& notification_cards() override { return cards_; }
  IxoSurfaceCoordinatorService& surfaces() override { return surfaces_; }
  IxoSpaceManagerService& space_manager() override { return spaces_; }
  IxoUrlRuleRouterService& url_rule_router() override { return router_; }
  IxoEngineProfilesService& profiles() override { return profiles_; }
  IxoHistoryAccess& history() override { return history_; }
  IxoContentBlockingAccess& content_blocking() override { return blocking_; }
  IxoKeyboardHookAccess& keyboard_hook() override { return keyboard_; }
  IxoAgentSpacesAccess& agent_spaces() override { return agents_; }
  IxoCredentialAccess& credentials() override { return credentials_; }
  IxoAccountAccess& account() override { return account_; }
  IxoSyncBridgeAccess& sync_bridge() override { return sync_; }
  IxoUpdaterAccess& updater() override { return updater_; }
  IxoFeedbackOutboxAccess& feedback_outbox() override { return feedback_; }
  IxoTabArchiveAccess& tab_archive() override { return archive_; }
  IxoArcMigrationAccess& arc_migration() override { return bound_arc_ ? *bound_arc_ : arc_; }
  IxoFolioAccess& folio() override {
    return real_folio_ ? static_cast<IxoFolioAccess&>(*real_folio_) : folio_;
  }
  IxoShellWindowsService& shell_windows() override { return shell_windows_; }
  IxoOnboardingAccess* onboarding() override { return onboarding_.get(); }
  // The window may be releasing itself from inside one of its own handlers
  // (a click that finishes the first run): its object outlives that call and
  // goes with the next release or the services.
  void ReleaseOnboarding() override { retired_onboarding_ = std::move(onboarding_); }
  IxoOnboardingAccess* CreateOnboarding(
      IxoOnboardingHost* host, IxoPreferences* preferences, int page,
      std::function<void(ixo_framework::WindowId, const std::string&)> open_login_url) override;
  IxoUsageStatsWatcherAccess* usage_stats_watcher() override { return consent_watcher_.get(); }
  IxoUsageStatsWatcherAccess* StartUsageStatsWatcher(HWND window, UINT message) override;
  void EndUsageStatsWatcher() override;
  void BindAccountHost(IxoAccountAndFeedback::Host* host) override { account_host_.Bind(host); }
  void BindFolioHost(IxoFolioHost* host) override {
    real_folio_.reset();
    if (host) real_folio_ = std::make_unique<IxoFolio>(*host);
  }
  void BindArcMigration(IxoArcMigrationAccess* migration) override { bound_arc_ = migration; }
  std::optional<bool> StoredUsageConsent() override;
  // The coordinator runs the account's key service itself (CreateSyncKeyService).
  IxoSyncKeyServiceAccess* sync_key_service() override { return nullptr; }
  IxoSitePreviewStoreAccess* site_previews() override { return &site_previews_; }
  void BindSitePreviewSink(SitePreviewSink* sink) override { site_preview_sink_.Bind(sink); }
  IxoGuestMigrationAccess& guest_migration() override { return guest_migration_; }
  IxoAboutWindowAccess& about_window() override { return about_; }
  IxoSettingsWindowAccess& settings_window() override { return settings_; }
  IxoFeedbackWindowAccess& feedback_window() override { return feedback_window_; }
  IxoExtensionsPopoverAccess& extensions_popover() override { return extensions_popover_; }

 private:
  IxoBuiltInWindowToolkit toolkit_;
  IxoPipelineTelemetry telemetry_;
  std::unique_ptr<IxoUsageStatsWatcherAccess> consent_watcher_;
  IxoControlDispatcherHolder dispatcher_;
  IxoControlServerHolder server_;
  IxoNotificationCardsHolder cards_;
  IxoSurfaceService surfaces_;
  IxoSpaceManagerHolder spaces_;
  IxoUrlRuleRouter router_{spaces_};
  IxoProfileService profiles_;
  IxoHistoryServiceRelay history_;
  IxoContentBlocking blocking_;
  IxoBuiltInKeyboardHook keyboard_;
  IxoShellAgentOverlayPort overlay_port_;
  IxoAgentSpaceManager agents_;
  IxoCredentialService credentials_;
  IxoAccountHostRelay account_host_;
  // Before the account, which starts it and tells it every account change.
  IxoFeedbackOutbox feedback_;
  IxoAccountAndFeedback account_{account_host_, feedback_, &feedback_window_};
  EngineSyncBridge sync_;
  IxoUpdater updater_;
  IxoTabArchive archive_;
  IxoSitePreviewSinkRelay site_preview_sink_;
  IxoSitePreviewStore site_previews_{&site_preview_sink_};
  IxoStandInArcMigration arc_;
  IxoArcMigrationAccess* bound_arc_ = nullptr;
  // Answers until the coordinator binds Folio's host.
  IxoStandInFolio folio_;
  std::unique_ptr<IxoFolio> real_folio_;
  IxoGuestMigration guest_migration_;
  IxoAboutWindowService about_;
  IxoSettingsWindowService settings_;
  IxoFeedbackWindowService feedback_window_{account_, feedback_};
  IxoExtensionsPopoverRefresh extensions_popover_;
  IxoBuiltInShellWindows shell_windows_;
  std::unique_ptr<IxoOnboardingAccess> onboarding_;
  std::unique_ptr<IxoOnboardingAccess> retired_onboarding_;
};

}  // namespace ixo_client
