// IxoCoordinator: the one client object per process. It embeds the framework
// delegate, the stores, the engine window cache and the shell table; runs the
// ready sequence when the engine hands over its framework; keeps the
// forward-only lifecycle; and keeps its heartbeat on two windows it creates
// then ("IxoClientControlMsg" for private messages and timers,
// "IxoClientSessionEnd" for the end of the Windows session). UI thread only.
// Created by IxoClientCreateDelegate and never destroyed in a normal run.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ixo_account_controller.h"
#include "ixo_agents_controller.h"
#include "ixo_content_blocking_window.h"
#include "ixo_engine_window_cache.h"
#include "ixo_extension_messages_controller.h"
#include "ixo_first_time_actions.h"
#include "ixo_import_controller.h"
#include "ixo_framework.h"
#include "ixo_framework_dispatcher.h"
#include "ixo_neighbour_services.h"
#include "ixo_new_space_fields.h"
#include "ixo_preferences.h"
#include "ixo_restore_engine.h"
#include "ixo_session_restore.h"
#include "ixo_coordinator_context.h"
#include "ixo_coordinator_control.h"
#include "ixo_coordinator_engine_events.h"
#include "ixo_coordinator_events.h"
#include "ixo_coordinator_host_object.h"
#include "ixo_coordinator_kiosk_host.h"
#include "ixo_coordinator_profiles_host.h"
#include "ixo_coordinator_reactions.h"
#include "ixo_coordinator_restore_host.h"
#include "ixo_coordinator_shell_hosts.h"
#include "ixo_coordinator_sidebar_model_host.h"
#include "ixo_coordinator_surface_hosts.h"
#include "ixo_coordinator_tab_archive_host.h"
#include "ixo_data_account_controller.h"
#include "ixo_shell_table.h"
#include "ixo_sidebar_model_host.h"
#include "ixo_space_undo_controller.h"
#include "ixo_spaces_controller.h"
#include "ixo_store.h"
#include "ixo_sync_controller.h"
#include "ixo_tab_clearing_controller.h"
#include "ixo_tab_rows.h"
#include "ixo_saved_rows_controller.h"
#include "ixo_settings_controller.h"
#include "ixo_window_hosting_controller.h"
#include "ixo_window_lifecycle_controller.h"
#include "ixo_windows_controller.h"

namespace ixo_client {

class IxoCoordinator;
class IxoCoordinatorShellSources;
struct LocalStoreSyncHooks;

class IxoCoordinator final {
 public:
  using WindowId = ixo_framework::WindowId;
  using TabId = ixo_framework::TabId;

  // Arms and kills the control window's timers; the default uses SetTimer.
  class Timers {
   public:
    virtual void Arm(UINT id, UINT milliseconds) = 0;
    virtual void Kill(UINT id) = 0;

   protected:
    ~Timers() = default;
  };

  struct Options {
    // Null: the components built into this library and their stand-ins.
    std::unique_ptr<IxoNeighbourServices> services;
    // Null: GetTickCount64.
    std::function<uint64_t()> tick_clock;
    // Null: SetTimer / KillTimer on the control window. Not owned.
    Timers* timers = nullptr;
  };

  IxoCoordinator();
  explicit IxoCoordinator(Options options);
  IxoCoordinator(const IxoCoordinator&) = delete;
  IxoCoordinator& operator=(const IxoCoordinator&) = delete;
  ~IxoCoordinator();

  ixo_framework::IxoFrameworkDelegate* delegate() { return &dispatcher_; }

  // The ready sequence (slot 1 of the delegate, after the logging set-up).
  void OnFrameworkReady(ixo_framework::IxoFramework* framework, const char* user_data_dir);
  // The engine's other events, each handed to its owner
  // (ixo_coordinator_engine_events.h).
  IxoCoordinatorEngineEvents& engine_events() { return engine_events_; }
  // Sends the event to telemetry and keeps it among the recent events. A null
  // module or event is no event; null properties stand for "{}". Empty texts
  // are texts: the engine's nulls arrive as "" (ixo_framework_dispatcher).
  void Track(const char* module, const char* event, const char* properties_json);
  void Track(const std::string& module, const std::string& event,
             const std::string& properties_json) {
    Track(module.c_str(), event.c_str(), properties_json.c_str());
  }
  // The last-window rule: the run ends once the last engine window is gone
  // and none is asked for (ixo_coordinator_hosting_host.cc).
  void OnLastWindowClosed();

  // --- Lifecycle, saves, publishing, listeners.
  // False (unchanged) for the current state, or a lower one (logged).
  bool MoveLifecycle(int32_t state, const char* reason);
  int32_t lifecycle() const { return lifecycle_; }
  // 0 none, 1 guest, 2 account; the account controller keeps it.
  int32_t access_mode() const { return account_->access_mode(); }
  void set_access_mode_for_testing(int32_t mode) { account_->set_access_mode_for_testing(mode); }
  void MarkStoreDirty(int bit);
  void SaveStoreNow(int bit);
  void FlushDeferredSaves();
  // Deferred to the control window's next publish message while it exists.
  void PublishSpacesAndRules();
  void PublishRules();
  void AddListener(IxoCoordinatorListener* listener);
  // Removes every occurrence.
  void RemoveListener(IxoCoordinatorListener* listener);
  void NotifyListeners(uint32_t event);
  void UpdateHousekeepingTimer();
  void OnHousekeepingTick();
  void FlushAtSessionEnd();
  // Answers how many engine windows were told.
  int ForwardEndSession(WPARAM wparam, LPARAM lparam);
  // The theme listener: the preferences' palette follows the theme, then the
  // Spaces' palettes and every shell window's layout.
  void OnThemeChanged();
  // The session restore's host and the windowless restore
  // (ixo_coordinator_restore_host.h); the gate is a slot of the controller hosts.
  IxoCoordinatorRestoreHost& restore_host() { return restore_host_; }
  void RunAfterRestore(const char* reason, std::function<void()> callback) {
    restore_host_.RunAfterRestore(reason, std::move(callback));
  }
  bool windowless_restore_waiting() const { return restore_host_.windowless_restore_waiting(); }
  // The thread mouse hook's decision for one notification: true swallows it.
  static bool MouseHookSwallowsForTesting(WPARAM message, const MOUSEHOOKSTRUCTEX& info) {
    return OnMouseNotification(message, info);
  }

  // --- Requesting, hosting and releasing engine windows
  // (ixo_window_hosting_controller.h).
  IxoWindowHostingController& window_hosting() { return window_hosting_; }
  // The kiosk windows' one host, made with the first kiosk; it moves a
  // kiosk's page into a Space (ixo_coordinator_kiosk_host.h).
  IxoKioskHost& KioskHost();

  // --- Small slots of the shell and settings interfaces.
  // Clears a pending Alt tap; null when no hook runs.
  IxoKeyboardHookAccess* CancelLoneAlt();

  // --- Where the user was and the Space commands no one window owns
  // (ixo_spaces_controller.h).
  IxoSpacesController& spaces() { return spaces_; }

  // --- The access decision and the onboarding gate (ixo_account_controller.h);
  // the coordinator's own entry points forward to it (ixo_coordinator_onboarding.cc).
  IxoAccountController& account() { return *account_; }
  void GrantAccess(int mode);
  void SignOut();

  // --- What the coordinator keeps.
  // Links from other applications, the start-up take-over, the deferred
  // destruction of closed windows and the quit (ixo_window_lifecycle_controller.h).
  IxoWindowLifecycleController& window_lifecycle() { return window_lifecycle_; }
  HWND control_window() const { return control_window_; }
  // The control window's timers, or the injected ones; false when none could
  // be armed. They come back through the control timer handler.
  bool ArmControlTimer(UINT id, UINT milliseconds);
  void KillControlTimer(UINT id);
  // The injected clock, else GetTickCount64.
  uint64_t Now() const;
  HWND session_end_window() const { return session_end_window_; }
  bool mouse_hook_installed() const { return mouse_hook_ != nullptr; }
  ixo_framework::IxoFramework* framework() const { return framework_; }
  const std::wstring& user_data_dir() const { return user_data_dir_; }
  uint32_t dirty_stores() const { return dirty_stores_; }
  uint32_t publish_flags() const { return publish_flags_; }
  EngineWindowCache& window_cache() { return window_cache_; }
  ShellTable& shell_table() { return shell_table_; }
  // Made on first use (ixo_coordinator_shell_sources.cc).
  IxoCoordinatorShellSources& shell_sources();
  IxoPreferences& preferences() { return preferences_; }
  IxoSessionRestore* session_restore() { return session_restore_.get(); }
  LocalStore& local_store() { return data_.local_store(); }
  IxoNeighbourServices& services() { return *services_; }
  // The browser-data import, the Arc migration and the guest hand-over.
  IxoImportController& import_controller() { return import_controller_; }
  // The settings window's host and the shell windows' preferences.
  IxoSettingsController& settings_controller() { return settings_controller_; }
  const std::deque<TrackedEvent>& recent_events() const { return recent_events_; }

  // Chunked messages, site-preview results, the window theme request
  // (ixo_extension_messages_controller.h).
  IxoExtensionMessagesController& extension_messages() { return extension_messages_; }

  // --- Reactions to preference and Space changes: the preferences' and the
  // Space manager's observer and the Space manager's host
  // (ixo_coordinator_reactions.h).
  IxoCoordinatorReactions& reactions() { return reactions_; }

  // --- The profile service's host, its creation queue, deleting a profile
  // and the orphaned profiles' clean-up (ixo_coordinator_profiles_host.h).
  IxoCoordinatorProfilesHost& profiles_host() { return profiles_host_; }

  // --- The agent Space manager's host, the shell windows' agent tasks and what
  // the agent verbs reach (ixo_agents_controller.h).
  IxoAgentsController& agents() { return agents_; }

  // --- The side surfaces' and notification cards' hosts, and Folio's
  // (ixo_coordinator_surface_hosts.h).
  IxoCoordinatorSurfaceHost& surface_host() { return surface_host_; }
  IxoCoordinatorCardsHost& cards_host() { return cards_host_; }
  IxoFolioHost& folio_host() { return folio_host_; }

  // The sync bridge learns who is signed in (nobody in guest mode).
  void RefreshSyncIdentity();

  // --- The stores of the data account and its switch
  // (ixo_data_account_controller.h); consent and telemetry
  // (ixo_coordinator_account.cc).
  IxoDataAccountController& data_account() { return data_; }
  const std::string& data_account_id() const { return data_.account_id(); }
  void TrackDict(const std::string& module, const std::string& event,
                 base::DictValue properties);
  void NoteFirstTimeAction(const std::string& action);

  // --- The saved rows and what a shell window is created with.
  // The saved rows of the Spaces: saving tabs, rows as tabs, row edits and
  // the sidebar's edits (ixo_saved_rows_controller.h).
  IxoSavedRowsController& saved_rows() { return saved_rows_; }
  // What the shell windows' sidebars and the Library ask
  // (ixo_coordinator_sidebar_model_host.h).
  SidebarModelHost& sidebar_model_host() { return sidebar_model_host_; }
  // The other interfaces a shell window is created with
  // (ixo_coordinator_shell_hosts.cc).
  SpaceOperationsHost& space_operations_host() { return space_operations_; }
  ShellCommandsHost& shell_commands_host() { return shell_commands_; }
  ShellServices ShellServicesBundle() {
    ShellServices bundle = shell_services_.Bundle();
    bundle.surfaces = services_->surfaces().shell_surfaces();
    bundle.operations = &space_operations_;
    bundle.preferences = &settings_controller_.shell_preferences();
    return bundle;
  }

  // --- Undo and redo of Space edits, per shell window, and deleting a Space
  // (ixo_space_undo_controller.h).
  IxoSpaceUndoController& space_undo() { return space_undo_; }

  // --- Clearing and closing tabs, their archive and restore
  // (ixo_tab_clearing_controller.h).
  IxoTabClearingController& tab_clearing() { return clearing_; }

  // --- Window and bookmark commands of the shell windows
  // (ixo_coordinator_commands.cc).
  // The shell windows: finding them, presenting a Space, moving tabs
  // between them, and the sidebar drag's other windows (ixo_windows_controller.h).
  IxoWindowsController& windows() { return windows_; }
  void OpenUrlRules(HWND owner);
  IxoCoordinatorUrlRulesHost& url_rules_host() { return url_rules_host_; }
  // Opens the sync setup window over `owner` (or raises the open one); nothing
  // while no account syncs.
  void OpenSyncSetup(HWND owner);
  // The layout preference (0 performance, 1 balanced, 2 comfortable).
  int LayoutMode() const { return preferences_.data().layout_mode; }
  void SetLayoutMode(int mode) {
    preferences_.SetLayoutMode(static_cast<IxoShellLayoutMode>(mode));
  }
  void ForwardToFramework96(const void* pointer, int64_t a, int64_t b) {
    if (framework_) framework_->ForwardOp96(pointer, a, b);
  }
  // The sync and its key service (ixo_sync_controller.h).
  IxoSyncController& sync() { return *sync_; }
  // What the controllers share; callers needing no more take it alone.
  IxoCoordinatorContext& context() { return context_; }
  // The sync controller's key service follows the access mode and the
  // sign-in (ixo_coordinator_sync_host.cc).
  void UpdateSyncKeyService();
  // The About window; a link it opens goes to the front shell window
  // (ixo_coordinator_openers.cc). Pages and the settings window are the
  // windows controller's.
  void RequestAbout(HWND owner);

 private:
  static LRESULT CALLBACK ControlWndProc(HWND hwnd, UINT message, WPARAM wparam,
                                         LPARAM lparam) noexcept;
  static LRESULT CALLBACK SessionEndWndProc(HWND hwnd, UINT message, WPARAM wparam,
                                            LPARAM lparam) noexcept;
  static LRESULT CALLBACK MouseHookProc(int code, WPARAM wparam, LPARAM lparam) noexcept;
  static bool OnMouseNotification(WPARAM message, const MOUSEHOOKSTRUCTEX& info);

  void CreateWindows();
  // The engine profile ids, for content blocking.
  std::set<std::string> EngineProfileSet();
  void LoadStores(const std::wstring& dir);
  void SendLaunchTelemetry(const std::wstring& dir);
  // The control window's own messages (ixo_coordinator_control.cc); false
  // for a message of another area.
  bool OnControlMessage(UINT message, WPARAM wparam, LPARAM lparam);
  void OnControlTimer(UINT id);
  void OnPublishMessage();
  void OnMousePress(HWND window, LPARAM point);
  LRESULT OnSessionEndMessage(UINT message, WPARAM wparam, LPARAM lparam);
  void ArmTimer(UINT id, UINT milliseconds);
  void KillTimerId(UINT id);

  std::deque<TrackedEvent> recent_events_;
  int32_t lifecycle_ = 0;
  std::vector<IxoCoordinatorListener*> listeners_;
  uint32_t publish_flags_ = 0;
  uint32_t dirty_stores_ = 0;
  // Stores whose last save failed: taken along by the next flush.
  uint32_t unsaved_stores_ = 0;
  // Not owned.
  ixo_framework::IxoFramework* framework_ = nullptr;
  // The session restore's engine operations, on framework_.
  IxoFrameworkRestoreEngine restore_engine_;
  HWND control_window_ = nullptr;
  HWND session_end_window_ = nullptr;
  HHOOK mouse_hook_ = nullptr;
  EngineWindowCache window_cache_;
  // What the shell windows' strips read; outlives the windows (declared first).
  std::unique_ptr<IxoCoordinatorShellSources> shell_sources_;
  ShellTable shell_table_;
  IxoPreferences preferences_;
  // Declared before the session restore, which holds it.
  IxoCoordinatorRestoreHost restore_host_{*this};
  std::unique_ptr<IxoSessionRestore> session_restore_;
  // The controllers' hosts: made before the first controller, freed after the last.
  IxoCoordinatorHosts hosts_{*this};
  // The local store and the account defaults; declared where the store was,
  // so it still outlives the neighbour services.
  IxoDataAccountController data_{*hosts_.data_account};
  std::wstring user_data_dir_;
  std::unique_ptr<IxoNeighbourServices> services_;
  std::function<uint64_t()> tick_clock_;
  // Cleared by the destructor: the theme watcher keeps its listeners for good.
  std::shared_ptr<IxoCoordinator*> alive_;
  // Not owned.
  Timers* timers_ = nullptr;
  // Declared before the dispatcher, which calls it.
  IxoCoordinatorEngineEvents engine_events_{*this};
  IxoFrameworkDispatcher dispatcher_;
  std::unique_ptr<IxoCoordinatorKioskHost> kiosk_host_;  // made with the first kiosk window
  // What the controllers below share; declared after everything it names.
  IxoCoordinatorContext context_{*services_,    preferences_,   data_.local_store(), shell_table_,
                                 window_cache_, user_data_dir_, data_.account_id(), framework_};
  IxoWindowsController windows_{context_, *hosts_.windows};
  IxoCoordinatorReactions reactions_{context_, *hosts_.reactions, windows_};
  IxoTabClearingController clearing_{context_, *hosts_.clearing};
  IxoSpaceUndoController space_undo_{context_, *hosts_.space_undo, windows_, reactions_, clearing_};
  IxoSavedRowsController saved_rows_{context_, *hosts_.saved_rows, windows_, clearing_};
  IxoWindowHostingController window_hosting_{context_, *hosts_.hosting, windows_};
  FirstTimeActions first_time_actions_;
  std::unique_ptr<IxoSyncController> sync_;
  std::unique_ptr<IxoAccountController> account_;
  IxoImportController import_controller_{*hosts_.import, windows_, window_hosting_, saved_rows_};
  IxoSpacesController spaces_{context_, *hosts_.spaces, windows_, window_hosting_, saved_rows_,
                              import_controller_, reactions_};
  IxoCoordinatorSitePreviewSink site_preview_sink_{context_};
  IxoExtensionMessagesController extension_messages_{context_, *hosts_.extension_messages};
  IxoCoordinatorUrlRulesHost url_rules_host_{*this};
  IxoCoordinatorFolioHost folio_host_{*this};
  IxoCoordinatorSurfaceHost surface_host_{*this};
  IxoCoordinatorCardsHost cards_host_{*this};
  IxoCoordinatorTabArchiveHost tab_archive_host_{context_, windows_};
  IxoCoordinatorProfilesHost profiles_host_{*this};
  IxoCoordinatorSpaceOperations space_operations_{*this};
  IxoCoordinatorShellCommands shell_commands_{*this};
  IxoCoordinatorSidebarModelHost sidebar_model_host_{*this};
  IxoCoordinatorShellServices shell_services_{space_operations_, shell_commands_, *this};
  IxoSettingsController settings_controller_{*hosts_.settings, space_operations_,
                                             import_controller_, windows_, spaces_};
  IxoAgentsController agents_{context_, *hosts_.agents, shell_services_, windows_, window_hosting_};
  // Declared last: closed windows it still holds go down while everything
  // they reach is alive.
  IxoWindowLifecycleController window_lifecycle_{context_, *hosts_.lifecycle, windows_};
};

}  // namespace ixo_client
