// The coordinator test fixture: recording stand-ins for every neighbouring
// component, fake timers, the stand-in engine, and shell windows whose model
// the test sets.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/ixo_stand_in_shell_windows.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_coordinator.h"
#include "ixo_coordinator_test_util.h"
#include "ixo_engine_sync_bridge.h"
#include "ixo_stand_in_framework.h"
#include "ixo_text_conversion.h"
#include "ixo_toast.h"

namespace ixo_client {

class FakeTimers final : public IxoCoordinator::Timers {
 public:
  // Arming an id that is already armed replaces its delay, while the history gains another entry.
  // Arm(7, 100) followed by Arm(7, 250) leaves armed as {7: 250} and arms as [7, 7].
  void Arm(UINT id, UINT milliseconds) override {
    armed[id] = milliseconds;
    arms.push_back(id);
  }
  // Killing an id that is not armed does nothing. The history in arms stays, so a test can still
  // see that a timer was armed after it has been killed.
  void Kill(UINT id) override { armed.erase(id); }
  bool IsArmed(UINT id) const { return armed.count(id) != 0; }
  // Timers armed now, with their latest delay in milliseconds. Nothing counts the delay down, so a
  // test that wants a timer to fire has to deliver it itself.
  std::map<UINT, UINT> armed;
  // Ids in the order they were armed, repeats included; this tells a re-armed timer from one that
  // was armed once.
  std::vector<UINT> arms;
};

// Records each call, in one list for every component, with what the
// coordinator looked like at that moment.
class RecordingServices final : public IxoNeighbourServices {
 public:
  using Framework = ixo_framework::IxoFramework;

  // Not owned. It stays null while the coordinator is being built, because SetUp can set it only
  // once the constructor has returned; Step therefore has to work without it.
  IxoCoordinator* coordinator = nullptr;
  // Ready empties this list, so a test normally sees just the steps after start-up. For start-up
  // steps use journal, which is not emptied.
  std::vector<std::string> steps;
  // What the coordinator asked the last shell window to call once it is gone.
  std::function<void(int64_t)> window_gone;
  // Holds the latest observation for a step name: a step that happens twice overwrites the first
  // one. Steps taken before the coordinator pointer is set leave no entry here.
  std::map<std::string, std::string> seen;  // step -> observation
  bool has_space_manager = false;
  // Whether the Spaces of space_profiles may be deleted.
  bool spaces_deletable = false;
  // The Spaces the manager knows: id -> engine profile.
  std::map<std::string, std::string> space_profiles;
  // The answer of DefaultSpaceId as it stands; it is not checked against space_profiles, so a test
  // that sets it usually has to add the Space there as well.
  std::string default_space;
  // The tab archive's entries, in the order they were stored.
  std::vector<IxoTabArchiveRecord> archived;
  // While true, onboarding() answers null. ReleaseOnboarding sets it and CreateOnboarding clears
  // it again.
  bool onboarding_released = false;
  HWND onboarding_window = nullptr;
  // Counted rather than listed as steps, so publishing does not show up in comparisons of steps.
  // Ready sets both counters back to zero.
  int spaces_published = 0;
  int rules_published = 0;
  // The router's Route and QueueRouteRequest calls, in order.
  std::vector<std::string> routes;
  // Replies completed through the dispatcher, as call id and JSON, in the order they were given.
  // They are not steps, and Ready does not clear them.
  std::vector<std::pair<int64_t, std::string>> replies;
  // The marker differs from an empty path, so a test can tell that SetFramework was never called
  // from its being called with an empty directory.
  std::wstring content_blocking_dir = L"<unset>";
  bool has_surfaces = false;
  // Peek surfaces: engine window -> (close reason, opened tick).
  std::map<ixo_framework::WindowId, std::pair<std::string, uint64_t>> peeks;
  bool peek = false;
  bool peek_takes = false;
  // Makes DismissPeeksForShell destroy the pressed window during the call, for testing that the
  // caller copes with a window handle that dies under it.
  bool close_on_dismiss = false;
  bool peek_to_dismiss = false;  // a peek the Escape key would close
  // What the components were handed.
  UrlRuleRouterHost* router_host = nullptr;
  // This and the other host pointers are borrowed from whoever called Create or Bind, and stay
  // null until then. They must not be used once the coordinator is gone.
  IxoEngineProfilesService::Host* profiles_host = nullptr;
  IxoSurfaceCoordinatorService::Host* surface_host = nullptr;
  // Runs when the coordinator, still being built, hands Folio its host.
  std::function<void(IxoFolioHost&)> on_folio_bound;
  IxoAgentSpacesAccess::Host* agent_host = nullptr;
  CredentialServiceHost* credential_host = nullptr;
  KeyboardHookHost* keyboard_host = nullptr;
  NotificationCardCallbacks cards;
  IxoContentBlockingAccess::ProfileSet profile_set;
  IxoSyncBridgeAccess::BearerToken bearer_token;
  // What the components answer.
  std::vector<std::string> profile_ids;
  // Verbs run through the dispatcher ("verb payload"), and the answer each
  // verb gives (default: a refusal).
  std::vector<std::string> verbs;
  // Looked up by the verb alone; the payload has no influence on the answer.
  std::map<std::string, std::string> verb_replies;
  // The Spaces' order as the manager lists them; hidden ones come after.
  std::vector<std::string> visible_spaces;
  std::vector<std::string> hidden_spaces;
  // Names the manager gives Spaces ("name <id>" for any other).
  std::map<std::string, std::string> space_names;
  // The id the next CreateIncognitoSpace hands out. Left empty, the call returns an empty id and
  // registers no Space, which plays a failed creation.
  std::string next_incognito_space;
  std::vector<std::string> incognito_spaces;
  // What the profile service lists ("<id>\t<name>").
  std::vector<std::string> profile_lines;
  // The strip sources the last shell window was handed.
  IxoSpacesHost* shell_spaces = nullptr;
  IxoAppearanceSource* shell_appearance = nullptr;
  // What the surface coordinator answers for the focused peek.
  ixo_framework::WindowId focused_peek = 0;
  bool pending_creations = false;
  bool pending_agent_creation = false;
  bool pending_agent_work = false;
  bool signed_in = false;
  // The feedback account the test rig set (none: empty id).
  std::string feedback_override_id;
  // Read only when nobody is signed in and feedback_override_id is not empty.
  std::string feedback_override_email;
  // Identity gives this id whether or not signed_in is set, so signing out does not blank it.
  std::string subject = "server-id";
  std::string display_name;
  // The name the account's next profile refresh brings (none: unchanged).
  std::string fetched_display_name;
  // When the signed-in account was made, as its profile says (ISO 8601).
  std::string member_since;
  // What the engine reports of every profile's search engines and download folder.
  std::vector<SearchEngineEntry> search_engines;
  std::string download_directory;
  // What the account's key service signs in with (none: every request is refused).
  std::optional<SyncCredentials> sync_credentials;
  // Open and ShowSection reach the product's settings window too.
  bool real_settings_window = false;
  // The profiles and their sync states are the product's own, read from the engine.
  bool real_profiles = false;
  // The engine reaches the account and the profiles' keys through the
  // product's own bridge, as in the product.
  bool real_sync_bridge = false;
  bool watcher_arms = true;
  // The registry's usage consent as the coordinator reads it.
  std::optional<bool> stored_consent;
  // Set through BindAccountHost and not owned; null until the coordinator binds it.
  IxoAccountAndFeedback::Host* account_host = nullptr;
  // Events the telemetry pipeline was handed: "module/event properties".
  std::vector<std::string> captured;
  // What every shell window was created with, in order.
  std::vector<ShellWindowParams> shell_params;
  // Set by tests that want the coordinator to make the product's own shell
  // windows; null makes stand-ins.
  std::function<std::unique_ptr<IxoHostedShell>(const ShellWindowParams&)> make_shell;
  std::string access_token;
  // Session -> connection ids with the capability; a session that is missing here answers with an
  // empty set.
  std::map<std::string, std::set<int64_t>> agent_connections;
  std::vector<std::string> sent;  // "type payload ids..."
  std::vector<std::string> sync_states;
  // Call id -> the two flags that PendingCallFlags copies out. An id that is not listed counts as
  // no pending call.
  std::map<int64_t, std::pair<bool, bool>> pending_calls;
  std::string watched_task;
  std::vector<IxoAgentSpacesAccess::AgentSpace> agent_space_list;
  // The Space manager applies changes from sync.
  bool applying_remote = false;
  // A sync key service / a site-preview store exists.
  bool has_sync_keys = false;
  // What sync_setup_service() answers.
  IxoSyncSetupService* sync_setup = nullptr;
  bool has_site_previews = false;
  SpaceManagerHost* space_host = nullptr;
  // The manager's order of Spaces; empty: the ids in sorted order.
  std::vector<std::string> space_order;
  // Surface windows: window -> (opener window, opener tab); AttachSurface takes
  // arriving surfaces while `surfaces_attach` is set.
  std::map<ixo_framework::WindowId, std::pair<ixo_framework::WindowId, ixo_framework::TabId>>
      surface_windows;
  bool surfaces_attach = false;
  // Origin tab -> the (window, tab) its surface shows.
  std::map<ixo_framework::TabId, std::pair<ixo_framework::WindowId, ixo_framework::TabId>>
      surface_pages;
  // RegisterWindow adds to this set and ReleaseWindow takes out, so a window is reported as an
  // agent window for one release only.
  std::set<ixo_framework::WindowId> agent_windows;
  // What the surfaces were told of the stored reader style.
  ReaderSettings reader_style;
  // Counts the calls as well as keeping the last style, so that a test can notice a repeated call
  // that carries the same style.
  int reader_style_sets = 0;
  // What the sidebar queries answer for one engine window. The defaults stand for a window without
  // surfaces: no kinds, zero ids, null handles and an empty list.
  struct SidebarSurfaces {
    std::map<ixo_framework::TabId, int32_t> kinds;
    int64_t active = 0;
    void* content = nullptr;
    int64_t visible = 0;
    HWND hwnd = nullptr;
    std::vector<int64_t> values;
  };
  std::map<ixo_framework::WindowId, SidebarSurfaces> sidebar_surfaces;
  std::vector<SpacesObserver*> space_observers;
  // What the guest data migration answers.
  GuestMigrationResult guest_result;
  // One entry per start-up resume: account, title, whether the store was open.
  std::vector<std::string> guest_resumes;
  bool guest_cleanup_succeeds = true;
  // The open-link callback the About window was last shown with.
  std::function<void(const std::string&)> about_link;
  // An Arc migration runs; the Space manager binds Spaces to other profiles.
  bool arc_running = false;
  std::wstring archive_dir;
  // The owner the settings or feedback window was last opened over.
  HWND last_owner = nullptr;
  // Set to false, RebindToProfile refuses every Space, after it has recorded the attempt.
  bool rebind_succeeds = true;
  // The agent tasks' summaries, and how the running watch ends.
  std::vector<AgentSpaceSummary> agent_summaries;
  bool watch_handed_over = false;
  // The shell id that EndWatch returns. It is handed out once: the call sets it back to 0.
  int64_t watching_shell = 0;
  // Called with each step as it happens, to look at the coordinator then.
  std::function<void(const std::string&)> on_step;

  // Every step, kept beyond the coordinator's end.
  std::shared_ptr<std::vector<std::string>> journal =
      std::make_shared<std::vector<std::string>>();

  // The one place where a call turns into a record. The name goes into steps and journal, then
  // on_step runs, and last the coordinator's present state is written down under that name.
  void Step(const std::string& name) {
    steps.push_back(name);
    journal->push_back(name);
    // Runs after the step is listed but before its observation is stored, so a callback that reads
    // seen for this name finds the previous occurrence or nothing. It also runs while the
    // coordinator is still being built, when the coordinator pointer is null.
    if (on_step) on_step(name);
    // Steps taken inside the coordinator's constructor end here, listed but without an
    // observation.
    if (!coordinator) return;
    // Builds the observation as the state name followed by a word for each thing that exists, in a
    // fixed order. With a control window and a user data directory but nothing else it reads
    // "lifecycle=", the state name, then " control dir". Tests may compare or search this text, so
    // the words and their order matter.
    std::string state = std::string("lifecycle=") + LifecycleStateName(coordinator->lifecycle());
    state += coordinator->control_window() ? " control" : "";
    state += coordinator->session_end_window() ? " session-end" : "";
    state += coordinator->mouse_hook_installed() ? " mouse-hook" : "";
    state += coordinator->session_restore() ? " restore" : "";
    state += coordinator->user_data_dir().empty() ? "" : " dir";
    seen[name] = state;
  }

  // This and the accessors below return members of this object, so the references stay good
  // exactly as long as the services do.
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
  IxoArcMigrationAccess& arc_migration() override { return arc_; }
  IxoOnboardingAccess* onboarding() override {
    return onboarding_released ? nullptr : &onboarding_;
  }
  void ReleaseOnboarding() override {
    // Set before the step is recorded, so an on_step callback already finds onboarding() null.
    onboarding_released = true;
    Step("onboarding-released");
  }
  IxoOnboardingAccess* CreateOnboarding(
      IxoOnboardingHost*, IxoPreferences*, int page,
      std::function<void(ixo_framework::WindowId, const std::string&)>) override {
    Step("onboarding-create " + std::to_string(page));
    onboarding_released = false;
    onboarding_.page = page;
    return &onboarding_;
  }
  IxoUsageStatsWatcherAccess* usage_stats_watcher() override { return &watcher_; }
  // The message is recorded as its distance from WM_APP: WM_APP + 5 with a window gives
  // "usage-watcher 5 control". The returned pointer is a member of this object and must not be
  // deleted.
  IxoUsageStatsWatcherAccess* StartUsageStatsWatcher(HWND window, UINT message) override {
    Step("usage-watcher " + std::to_string(message - WM_APP) + (window ? " control" : ""));
    return &watcher_;
  }
  void BindAccountHost(IxoAccountAndFeedback::Host* host) override { account_host = host; }
  void BindFolioHost(IxoFolioHost* host) override {
    // A null host is passed over, so unbinding does not run the hook. To catch the first binding,
    // a test has to set the hook in PrepareServices, since that runs before the coordinator is
    // built.
    if (host && on_folio_bound) on_folio_bound(*host);
  }
  std::optional<bool> StoredUsageConsent() override { return stored_consent; }
  IxoFolioAccess& folio() override { return folio_; }
  IxoShellWindowsService& shell_windows() override { return shell_windows_; }
  // Null unless has_sync_keys is set, which lets one fixture play both an account with a key
  // service and one without. The flag is read on each call, so a test may switch it midway.
  IxoSyncKeyServiceAccess* sync_key_service() override {
    return has_sync_keys ? &sync_keys_ : nullptr;
  }
  IxoSyncSetupService* sync_setup_service() override { return sync_setup; }
  // A real key service, by default without credentials: its worker reaches
  // no server.
  std::unique_ptr<IxoSyncKeyService> CreateSyncKeyService(
      const std::wstring& account_dir, const std::string& account_id,
      IxoSyncKeyService::LocalProfilesHook profiles, std::function<void()> status_changed,
      NativeSyncConfig config) override {
    Step("sync-keys " + account_id);
    // The arguments are copied into the lists before the return statement moves them into the
    // service. Recording them afterwards would keep an emptied hook or config.
    sync_key_dirs.push_back(account_dir);
    sync_configs.push_back(config);
    sync_profiles_hooks.push_back(profiles);
    return std::make_unique<IxoSyncKeyService>(account_dir, account_id,
                                               sync_credentials.value_or(SyncCredentials{}),
                                               std::move(profiles), std::move(status_changed),
                                               std::move(config));
  }
  // These three lists grow together, one entry per created service, so the same index in each
  // belongs to the same service.
  std::vector<std::wstring> sync_key_dirs;
  std::vector<NativeSyncConfig> sync_configs;
  std::vector<IxoSyncKeyService::LocalProfilesHook> sync_profiles_hooks;
  IxoSitePreviewStoreAccess* site_previews() override {
    return has_site_previews ? &site_previews_ : nullptr;
  }
  IxoGuestMigrationAccess& guest_migration() override { return guest_migration_; }
  IxoAboutWindowAccess& about_window() override { return about_; }
  IxoSettingsWindowAccess& settings_window() override { return settings_; }
  IxoFeedbackWindowAccess& feedback_window() override { return feedback_window_; }
  IxoExtensionsPopoverAccess& extensions_popover() override { return popover_; }

 private:
  struct Toolkit final : IxoWindowToolkitServices {
    RecordingServices& r;
    explicit Toolkit(RecordingServices& r) : r(r) {}
    void SetModalFramework(Framework*) override { r.Step("modal"); }
    void AddPrivateFonts() override { r.Step("fonts"); }
    void SetMenuAppearance(bool dark) override {
      r.Step(dark ? "menus dark" : "menus light");
    }
  } toolkit_{*this};
  struct Telemetry final : IxoTelemetryService {
    RecordingServices& r;
    explicit Telemetry(RecordingServices& r) : r(r) {}
    void Init(const std::wstring&) override { r.Step("telemetry"); }
    void Shutdown() override { r.Step("telemetry-stop"); }
    void SetConsent(bool consent) override {
      r.Step(consent ? "telemetry-consent on" : "telemetry-consent off");
    }
    void Capture(const std::string& module, const std::string& event,
                 const std::string& properties) override {
      // Kept apart from steps; one entry reads "module/event properties".
      r.captured.push_back(module + "/" + event + " " + properties);
    }
  } telemetry_{*this};
  struct Dispatcher final : IxoControlDispatcherService {
    RecordingServices& r;
    explicit Dispatcher(RecordingServices& r) : r(r) {}
    void Create(Framework*) override { r.Step("dispatcher"); }
    void CompletePendingReply(int64_t id, const std::string& json) override {
      r.replies.emplace_back(id, json);
    }
    // For an unknown id the two outputs are left untouched and the answer is false, so the caller
    // must check the result before it reads the flags.
    bool PendingCallFlags(int64_t id, bool* first, bool* second) override {
      auto it = r.pending_calls.find(id);
      if (it == r.pending_calls.end()) return false;
      *first = it->second.first;
      *second = it->second.second;
      return true;
    }
    std::set<int64_t> ConnectionsWithCapability(const std::string& session) override {
      auto it = r.agent_connections.find(session);
      return it == r.agent_connections.end() ? std::set<int64_t>() : it->second;
    }
    void ClearPendingAdmission() override { r.Step("clear-pending-admission"); }
    void ClearAdmittedAgents() override { r.Step("clear-admitted-agents"); }
    // Writes the call into verbs, not into steps, and answers from verb_replies.
    std::string RunVerbText(const std::string& verb, const std::string& payload, int32_t origin,
                            int64_t connection) override {
      // The suffix appears when either origin or connection is not zero, but it shows the
      // connection only: origin 2 with connection 0 adds " from 0", while zero for both adds
      // nothing.
      r.verbs.push_back(verb + " " + payload +
                        (origin || connection ? " from " + std::to_string(connection) : ""));
      auto it = r.verb_replies.find(verb);
      return it == r.verb_replies.end() ? R"({"ok":false})" : it->second;
    }
  } dispatcher_{*this};
  struct Server final : IxoControlServerService {
    RecordingServices& r;
    explicit Server(RecordingServices& r) : r(r) {}
    void Start(const std::wstring&, IxoControlDispatcherService* dispatcher, Framework*) override {
      // Compares addresses, so the plain step name proves that the server was given this very
      // dispatcher and not null or another one.
      r.Step(dispatcher == &r.dispatcher_ ? "control-server" : "control-server without dispatcher");
    }
    void Stop() override { r.Step("control-server-stop"); }
// GCC 12 reports false positives here inside libstdc++'s inlined string
// code (wchar.h, char_traits.h); every test including this would show them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#pragma GCC diagnostic ignored "-Wstringop-overread"
#pragma GCC diagnostic ignored "-Wrestrict"
    void SendToConnections(const std::string& type, const std::string& payload,
                           const std::set<int64_t>& ids) override {
      // The ids come from a std::set and are therefore written in ascending order: sending to {7,
      // 3} ends the line with " 3 7", whatever order they were added in. An empty set still leaves
      // a line, without ids.
      std::string line = type + " " + payload;
      for (int64_t id : ids) line += " " + std::to_string(id);
      r.sent.push_back(line);
    }
#pragma GCC diagnostic pop
  } server_{*this};
  struct Cards final : IxoNotificationCardsService {
    RecordingServices& r;
    explicit Cards(RecordingServices& r) : r(r) {}
    void Create(NotificationCardCallbacks callbacks) override {
      // Stored before the step is recorded, so an on_step callback for "cards" can already use the
      // callbacks.
      r.cards = std::move(callbacks);
      r.Step("cards");
    }
    void Refresh() override { r.Step("cards-refresh"); }
  } cards_{*this};
  struct Surfaces final : IxoSurfaceCoordinatorService {
    RecordingServices& r;
    explicit Surfaces(RecordingServices& r) : r(r) {}
    void Bind(EngineWindowCache*, Host* host) override { r.surface_host = host; }
    void SetFramework(Framework*) override { r.Step("surfaces"); }
    // Never more than 1: the flag says whether there are surfaces, and it is independent of
    // surface_windows and peeks.
    size_t SurfaceCount() const override { return r.has_surfaces ? 1 : 0; }
    bool HasOpenPeek() const override { return r.peek; }
    // Records the question even when the answer is no, so a test can check that the coordinator
    // asked at all and with which point.
    bool PeekTakesSideButton(HWND, POINT point) override {
      r.Step("peek-asked " + std::to_string(point.x) + "," + std::to_string(point.y));
      return r.peek_takes;
    }
    void RunDeferredForTab(int32_t tab) override {
      r.Step("surface-deferred " + std::to_string(tab));
    }
    void RefreshTabSurface(int32_t tab) override {
      r.Step("surface-refresh " + std::to_string(tab));
    }
    void RunDeferredCloses() override { r.Step("surface-closes"); }
    // Records whether root really is the top-level ancestor of the pressed window, plus the point.
    // The answer is always false, also when the window has just been destroyed.
    bool DismissPeeksForShell(HWND root, HWND window, POINT point) override {
      // Has to come before the DestroyWindow below: GetAncestor finds no root for a window that no
      // longer exists, and the " root" mark would be lost.
      r.Step(std::string("dismiss-peeks") + (root == GetAncestor(window, GA_ROOT) ? " root" : "") +
             " " + std::to_string(point.x) + "," + std::to_string(point.y));
      if (r.close_on_dismiss) DestroyWindow(window);
      return false;
    }
    bool HasPeekToDismiss(HWND) const override { return r.peek_to_dismiss; }
    void ActivatePaneUnderPress(HWND) override { r.Step("activate-pane"); }
    void FocusSidecarUnderPress(HWND) override { r.Step("focus-sidecar"); }
    void OnReaderArticle(int64_t, const std::string&) override {}
    void OnReaderContextMenu(ixo_framework::WindowId, ixo_framework::TabId) override {}
    void SplitFromSurface(int64_t, const std::string&) override {}
    void SetPeekPanelSize(const std::string& size) override { r.Step("peek-size " + size); }
    void RepositionPeeks() override { r.Step("reposition-peeks"); }
    bool SurfaceOpener(ixo_framework::WindowId window, ixo_framework::WindowId* opener,
                       ixo_framework::TabId* opener_tab) const override {
      auto it = r.surface_windows.find(window);
      if (it == r.surface_windows.end()) return false;
      *opener = it->second.first;
      *opener_tab = it->second.second;
      return true;
    }
    // The attempt is recorded first and whether or not it is taken. Kind 1, window 50, opener 11,
    // tab 4 and an opener shell give "attach-surface 1 50 over 11/4 shell".
    bool AttachSurface(uint8_t kind, ixo_framework::WindowId window, HWND,
                       ixo_framework::WindowId opener, ixo_framework::TabId tab,
                       HWND opener_shell) override {
      r.Step("attach-surface " + std::to_string(kind) + " " + std::to_string(window) + " over " +
             std::to_string(opener) + "/" + std::to_string(tab) +
             (opener_shell ? " shell" : ""));
      // A refused surface leaves surface_windows alone, so later queries for that window do not
      // find it.
      if (!r.surfaces_attach) return false;
      // Attaching a window that is already known replaces its opener and tab.
      r.surface_windows[window] = {opener, tab};
      return true;
    }
    bool PeekCloseFacts(ixo_framework::WindowId window, std::string* reason,
                        uint64_t* opened_tick) const override {
      auto it = r.peeks.find(window);
      if (it == r.peeks.end()) return false;
      *reason = it->second.first;
      *opened_tick = it->second.second;
      return true;
    }
    // Counterpart of AttachSurface. It forgets the window and records a step the first time; a
    // second release of the same window answers false and records nothing. The reselect output is
    // false in both cases.
    bool ReleaseSurfaceWindow(ixo_framework::WindowId window, bool* reselect) override {
      *reselect = false;
      if (!r.surface_windows.erase(window)) return false;
      r.Step("surface-released " + std::to_string(window));
      return true;
    }
    // Removes the surfaces opened from one window and returns them in ascending order of window
    // id, without recording a step. With {50: (11, 1), 51: (12, 2), 52: (11, 3)} and opener 11 it
    // returns [50, 52] and leaves 51 in place.
    std::vector<ixo_framework::WindowId> TakeSurfacesOver(ixo_framework::WindowId opener) override {
      std::vector<ixo_framework::WindowId> out;
      for (auto it = r.surface_windows.begin(); it != r.surface_windows.end();) {
        if (it->second.first == opener) {
          out.push_back(it->first);
          // erase returns the next entry, which is why the loop advances by hand; incrementing an
          // erased iterator would be undefined.
          it = r.surface_windows.erase(it);
        } else {
          ++it;
        }
      }
      return out;
    }
    // Recognises a surface by its entry in surface_windows and gives back its opener. For other
    // windows it returns false, leaves the output alone and records nothing.
    bool OnSurfaceWindowChanged(ixo_framework::WindowId window,
                                ixo_framework::WindowId* peek_opener) override {
      auto it = r.surface_windows.find(window);
      if (it == r.surface_windows.end()) return false;
      r.Step("surface-changed " + std::to_string(window));
      *peek_opener = it->second.first;
      return true;
    }
    void ReconcileWindowSurfaces(ixo_framework::WindowId window) override {
      r.Step("reconcile " + std::to_string(window));
    }
    bool OnSurfaceBusy(ixo_framework::WindowId, int32_t) override { return false; }
    void NoteContentLayoutChanged(int64_t shell) override {
      r.Step("content-layout " + std::to_string(shell));
    }
    void CloseSurfacesForOrigin(ixo_framework::TabId tab, int kind, const std::string& reason,
                                bool flag) override {
      r.Step("close-surfaces " + std::to_string(tab) + " " + std::to_string(kind) + " " +
             reason + (flag ? " flag" : ""));
    }
    bool ClosePeekOnPaneNavigation(ixo_framework::WindowId, ixo_framework::TabId) override {
      return false;
    }
    void RaiseReaderPanels(int64_t shell) override {
      r.Step("raise-readers " + std::to_string(shell));
    }
    void SetReaderStyle(const ReaderSettings& style) override {
      // Keeps the last style for comparison and counts the call, but adds no step.
      r.reader_style = style;
      ++r.reader_style_sets;
    }
    void ForgetClosedTab(ixo_framework::TabId tab) override {
      r.Step("forget-tab " + std::to_string(tab));
    }
    bool SurfacePage(ixo_framework::TabId origin, ixo_framework::WindowId* window,
                     ixo_framework::TabId* tab) const override {
      auto it = r.surface_pages.find(origin);
      if (it == r.surface_pages.end()) return false;
      *window = it->second.first;
      *tab = it->second.second;
      return true;
    }
    ixo_framework::WindowId FocusedPeek(HWND, HWND) const override { return r.focused_peek; }
    // The sidebar's surface queries answer from `sidebar_surfaces` of the window.
    std::map<ixo_framework::TabId, int32_t> SurfaceKindsByTab(
        ixo_framework::WindowId window) const override {
      return Of(window).kinds;
    }
    int64_t ActiveSurfaceId(ixo_framework::WindowId window) const override {
      return Of(window).active;
    }
    void* ActiveSurfaceContent(ixo_framework::WindowId window) const override {
      return Of(window).content;
    }
    int64_t VisibleSurfaceId(ixo_framework::WindowId window) const override {
      return Of(window).visible;
    }
    HWND VisibleSurfaceHwnd(ixo_framework::WindowId window) const override {
      return Of(window).hwnd;
    }
    std::vector<int64_t> SurfacesOfWindow(ixo_framework::WindowId window) const override {
      return Of(window).values;
    }
    // Looks the window up without inserting it, so asking about an unknown window does not change
    // the map. The shared empty value is static because a reference is returned; a local one would
    // be gone by the time the caller reads it.
    const SidebarSurfaces& Of(ixo_framework::WindowId window) const {
      static const SidebarSurfaces kNone;
      auto it = r.sidebar_surfaces.find(window);
      return it == r.sidebar_surfaces.end() ? kNone : it->second;
    }
  } surfaces_{*this};
  struct Spaces final : IxoSpaceManagerService {
    RecordingServices& r;
    explicit Spaces(RecordingServices& r) : r(r) {}
    void Create(Framework*, SpaceManagerHost* host, std::function<void()>) override {
      // Stored before the step, so the host can be used from an on_step callback for "spaces".
      r.space_host = host;
      r.Step("spaces");
    }
    void Attach(const SpaceManagerStores&) override {}
    IxoSpaceManager* manager() override { return nullptr; }
    void AddObserver(SpacesObserver* observer) override {
      r.space_observers.push_back(observer);
      r.Step("spaces-observer");
    }
    bool Exists() const override { return r.has_space_manager; }
    bool IsApplyingRemoteChanges() const override { return r.applying_remote; }
    void RebuildPalettes() override { r.Step("space-palettes"); }
    std::string DefaultSpaceId() const override { return r.default_space; }
    // Needs both the general switch and a known Space, so an unknown id cannot be deleted even
    // while spaces_deletable is set.
    bool CanDeleteSpace(const std::string& id) const override {
      return r.spaces_deletable && r.space_profiles.count(id) > 0;
    }
    // An unknown Space leaves the profile output untouched and answers false.
    bool FindSpace(const std::string& id, std::string* profile) const override {
      auto it = r.space_profiles.find(id);
      if (it == r.space_profiles.end()) return false;
      *profile = it->second;
      return true;
    }
    // Builds each summary from three places: the order from visible_spaces, the name from
    // space_names and the profile from space_profiles. An id without a profile is still listed,
    // with an empty one, and one without a name becomes "name " followed by the id.
    std::vector<SpaceSummary> VisibleSpaces() const override {
      std::vector<SpaceSummary> out;
      for (const std::string& id : r.visible_spaces) {
        auto it = r.space_profiles.find(id);
        const auto named = r.space_names.find(id);
        out.push_back({id, named == r.space_names.end() ? "name " + id : named->second,
                       it == r.space_profiles.end() ? "" : it->second, "ixo:ixo-icon-letter-a", "",
                       false});
      }
      return out;
    }
    std::vector<std::string> IncognitoSpaceIds() const override { return r.incognito_spaces; }
    IxoUrlRuleList* url_rules() override { return nullptr; }
    // Takes the first source that is filled: space_order, then visible_spaces, then the keys of
    // space_profiles. With just space_profiles set to b and a, the answer is [a, b], since a map
    // iterates in key order.
    std::vector<std::string> SpaceIds() const override {
      if (!r.space_order.empty()) return r.space_order;
      if (!r.visible_spaces.empty()) return r.visible_spaces;
      std::vector<std::string> ids;
      for (const auto& [id, profile] : r.space_profiles) ids.push_back(id);
      return ids;
    }
    bool MoveSpace(const std::string& id, int index) override {
      // Records the wish and reports success, but moves nothing: SpaceIds and SpaceIndex answer as
      // before. A test that needs the new order sets it itself.
      r.Step("move-space " + id + " " + std::to_string(index));
      return true;
    }
    // Id and profile are the Space's own, the rest is fixed, so a test knows what a restore record
    // must contain. The name here is "name " plus the id even if space_names gives another.
    std::optional<SpaceRestoreRecord> DescribeSpace(const std::string& id) const override {
      auto it = r.space_profiles.find(id);
      if (it == r.space_profiles.end()) return std::nullopt;
      SpaceRestoreRecord record;
      record.id = id;
      record.name = "name " + id;
      record.profileId = it->second;
      record.iconName = "ixo:ixo-icon-letter-a";
      record.colorHex = "#336699";
      record.themeId = "ocean";
      record.saturation = 40;
      return record;
    }
    // Position among the visible Spaces, counted from 0; a hidden or unknown Space gives -1. With
    // visible_spaces [s1, s2], "s2" gives 1.
    int SpaceIndex(const std::string& id) const override {
      const auto it = std::find(r.visible_spaces.begin(), r.visible_spaces.end(), id);
      return it == r.visible_spaces.end() ? -1 : static_cast<int>(it - r.visible_spaces.begin());
    }
    int SpaceCount() const override { return static_cast<int>(r.visible_spaces.size()); }
    void CloseIncognitoSpace(const std::string& id) override {
      // Removes the Space's profile entry, after which FindSpace no longer finds it;
      // visible_spaces and incognito_spaces are left to the test.
      r.space_profiles.erase(id);
      r.Step("close-incognito " + id);
    }
    bool Save() override {
      r.Step("save-spaces");
      return true;
    }
    void PublishSpaces() override { ++r.spaces_published; }
    void Shutdown() override { r.Step("spaces-shutdown"); }
    std::vector<SpaceSummary> AllSpaces() const override {
      std::vector<SpaceSummary> out;
      // Visible Spaces come first, hidden ones after them. The address of the list being walked
      // decides the hidden flag, so the loop must go over the original vectors and not over
      // copies.
      for (const auto* list : {&r.visible_spaces, &r.hidden_spaces}) {
        for (const std::string& id : *list) {
          auto it = r.space_profiles.find(id);
          const auto named = r.space_names.find(id);
          out.push_back({id, named == r.space_names.end() ? "name " + id : named->second,
                         it == r.space_profiles.end() ? "" : it->second, "", "", false,
                         list == &r.hidden_spaces});
        }
      }
      return out;
    }
    std::string CreateIncognitoSpace() override {
      r.Step("create-incognito " + r.next_incognito_space);
      // Registers the new Space under profile "Default", so that FindSpace finds it right away. It
      // is not added to incognito_spaces; a test that needs it listed there adds it.
      if (!r.next_incognito_space.empty()) r.space_profiles[r.next_incognito_space] = "Default";
      return r.next_incognito_space;
    }
    void SetSpaceTheme(const std::string& id, const std::string& theme, int saturation) override {
      r.Step("theme " + id + " " + theme + " " + std::to_string(saturation));
    }
    void SetSpaceThemePalette(const std::string& id, const SpaceTheme& palette) override {
      r.Step("palette " + id + " " + std::to_string(palette.hue));
    }
    bool RebindToProfile(const std::string& id, const std::string& profile) override {
      r.Step("rebind " + id + " " + profile);
      // Comes after the step, so a refused rebind is still visible in steps. It refuses when the
      // test switched rebinding off or the Space is unknown, and the old profile then stays.
      if (!r.rebind_succeeds || !r.space_profiles.count(id)) return false;
      r.space_profiles[id] = profile;
      return true;
    }
    bool DeleteSpace(const std::string& id) override {
      r.Step("delete-space " + id);
      r.space_profiles.erase(id);
      // Takes the id out of both lists, since the caller does not say whether the Space was
      // visible or hidden. An id that is in neither changes nothing and the call still reports
      // success.
      for (auto* list : {&r.visible_spaces, &r.hidden_spaces}) {
        list->erase(std::remove(list->begin(), list->end(), id), list->end());
      }
      return true;
    }
    void Load() override { r.Step("spaces-load"); }
  } spaces_{*this};
  struct Router final : IxoUrlRuleRouterService {
    RecordingServices& r;
    explicit Router(RecordingServices& r) : r(r) {}
    void Create(Framework*, UrlRuleRouterHost* host, std::function<void()>) override {
      // The host is kept so that tests can call back into the coordinator as the router would.
      r.router_host = host;
      r.Step("rules");
    }
    void RulesJson() override { ++r.rules_published; }
    void OpenInSpaceMenu() override { r.Step("open-in-space-menu"); }
    void RouteNavigation(int64_t, const std::string&, const std::string&) override {}
    void QueueRouteRequest(const std::string& url, const std::string& target, int64_t window,
                           bool from_address_field) override {
      // Requests that ask first and direct routes share one list to keep their order; the first
      // word, "ask" or "route", tells them apart.
      r.routes.push_back("ask " + url + " " + target + " " + std::to_string(window) +
                         (from_address_field ? " address" : ""));
    }
    void RouteNavigation2(const std::string&, const std::string&, int64_t) override {}
    void Route(const std::string& space_id, const std::string& url, int64_t window,
               int64_t kiosk) override {
      r.routes.push_back("route " + space_id + " " + url + " " + std::to_string(window) + " " +
                         std::to_string(kiosk));
    }
    void DropRulesForSpace(const std::string& space) override { r.Step("drop-rules " + space); }
    std::vector<IxoUrlRuleEntry> RuleEntries() const override { return {}; }
    void AddRule(const std::string&, const std::string&, const std::string&, bool) override {}
    void UpdateRuleMatch(int, const std::string&, const std::string&) override {}
    void SetRuleTarget(int, const std::string&, bool) override {}
    void RemoveRule(int) override {}
    void ReplaceRules(const std::vector<IxoUrlRule>&) override {}
    void Shutdown() override { r.Step("rules-shutdown"); }
  } router_{*this};
  struct Profiles final : IxoEngineProfilesService {
    RecordingServices& r;
    explicit Profiles(RecordingServices& r) : r(r) {}
    // The product's own service is bound every time, not just when real_profiles is set, so a test
    // can turn that flag on after start-up and get answers from the engine.
    void Create(Framework* framework, Host* host) override {
      r.profiles_host = host;
      r.Step("profiles");
      real.Create(framework, host);
    }
    void QueueCreation(PendingProfileCreation&& request) override {
      // The request is noted and goes no further: no profile is made. A test that needs the
      // outcome reports it through the profiles host or sets the lists itself.
      r.Step("queue-creation " + request.name + " kind " + std::to_string(request.kind) +
             " context " + std::to_string(request.context));
    }
    void OnProfileCreated(const std::string& id) override { r.Step("profile-created " + id); }
    bool HasPendingCreations() const override { return r.pending_creations; }
    std::vector<std::string> PendingCreationNames() const override {
      return real.PendingCreationNames();
    }
    bool HasPendingAgentProfileCreation() const override { return r.pending_agent_creation; }
    bool HoldsWindowForTask(const std::string&) const override { return false; }
    void ExpireCreations(uint64_t now, const std::string& error_json) override {
      // The usual timeout text is left out to keep the step short: at tick 5000 it reads
      // "expire-creations 5000". Any other error text is appended, so an unexpected one shows up.
      r.Step("expire-creations " + std::to_string(now) +
             (error_json == kCreateTimeoutJson ? "" : " " + error_json));
    }
    std::vector<ProfileEntry> ListProfiles() override {
      std::vector<ProfileEntry> out;
      // The id serves as the name too, matching ProfileNameById, which returns the id when
      // real_profiles is off.
      for (const std::string& id : r.profile_ids) out.push_back({id, id});
      return out;
    }
    std::vector<ProfileEntry> ListVisibleProfiles() override {
      return r.real_profiles ? real.ListVisibleProfiles() : ListProfiles();
    }
    std::vector<ProfileEntry> ListUserProfiles() override {
      return r.real_profiles ? real.ListUserProfiles() : ListProfiles();
    }
    std::vector<ProfileEntry> ListAgentOnlyProfiles() override { return {}; }
    std::string ProfileNameById(const std::string& id) override {
      return r.real_profiles ? real.ProfileNameById(id) : id;
    }
    bool ProfileExists(const std::string&) override { return false; }
    std::vector<std::string> ProfileLines() override { return r.profile_lines; }
    bool IsProfileNameTaken(const std::string&, const std::string&, bool) override {
      return false;
    }
    void CreateProfileNamed(const std::string&) override {}
    bool RenameProfile(const std::string&, const std::string&) override { return false; }
    bool DeleteProfile(const std::string& id) override {
      r.Step("delete-profile " + id);
      // Plays the refusal for the profile "Default" and success for any other id. profile_ids is
      // not changed, so the deleted profile is still listed until the test removes it.
      return id != "Default";
    }
    std::vector<SearchEngineEntry> ListSearchEngines(const std::string&) override {
      return r.search_engines;
    }
    std::string DownloadDirectory(const std::string&) override { return r.download_directory; }
    std::optional<::ixo_client::ProfileSyncStatus> ProfileSyncStatus(
        const std::string& id, std::vector<std::string>* categories) override {
      // Without real profiles there is no status, and the categories output is left as the caller
      // passed it.
      if (r.real_profiles) return real.ProfileSyncStatus(id, categories);
      return std::nullopt;
    }
    SyncStatusRecords SyncStatusSummary(
        const std::optional<::ixo_client::ProfileSyncStatus>& product) override {
      if (r.real_profiles) return real.SyncStatusSummary(product);
      return {};
    }
    IxoProfileService real;
  } profiles_{*this};
  struct History final : IxoHistoryAccess {
    RecordingServices& r;
    explicit History(RecordingServices& r) : r(r) {}
    void SetFramework(Framework*) override { r.Step("history"); }
    void OnQueryResult(int64_t, int32_t, const std::string&) override {}
    void OnChanged(const std::string&, int32_t) override {}
  } history_{*this};
  struct Blocking final : IxoContentBlockingAccess {
    RecordingServices& r;
    explicit Blocking(RecordingServices& r) : r(r) {}
    void SetFramework(Framework*, const std::wstring& dir) override {
      r.content_blocking_dir = dir;
      r.Step("content-blocking");
    }
    void SetProfileSet(ProfileSet profiles) override { r.profile_set = std::move(profiles); }
    void OnReply(int64_t, int32_t, const std::string&) override {}
    void ListsChanged(const std::string&) override {}
  } blocking_{*this};
  struct Keyboard final : IxoKeyboardHookAccess {
    RecordingServices& r;
    explicit Keyboard(RecordingServices& r) : r(r) {}
    bool Install(KeyboardHookHost* host, const IxoPreferences&) override {
      r.keyboard_host = host;
      r.Step("keyboard-hook");
      // The host is kept although the answer is false, so tests can drive key handling through it
      // without a hook being in place.
      return false;
    }
    void Uninstall() override { r.Step("keyboard-hook-removed"); }
    void CancelAltTap() override { r.Step("alt-tap-cancelled"); }
    bool OnEngineKey(int32_t, bool, bool, bool) override { return false; }
    bool OnPageMenuCommand(const std::string& command) override {
      r.Step("page-menu " + command);
      return false;
    }
  } keyboard_{*this};
  struct Agents final : IxoAgentSpacesAccess {
    RecordingServices& r;
    explicit Agents(RecordingServices& r) : r(r) {}
    // Keeps the coordinator's host. It is a different overload from the Bind with three arguments
    // further down, which is ignored.
    void Bind(Host* host) override { r.agent_host = host; }
    void Init(Framework*) override { r.Step("agents"); }
    void Sweep() override { r.Step("agent-sweep"); }
    bool HasPendingWork() const override { return r.pending_agent_work; }
    void ExpireIdle(uint64_t now) override { r.Step("expire-agents " + std::to_string(now)); }
    void Bind(int32_t, const void*, int64_t) override {}
    void Refresh(int32_t, const void*, int64_t) override {}
    void Release(int64_t) override {}
    std::string WatchedTaskId() const override { return r.watched_task; }
    std::vector<AgentSpace> AgentSpaces() const override { return r.agent_space_list; }
    void WatchTask(const std::string& task, int64_t shell_id) override {
      r.Step("watch " + task + " in " + std::to_string(shell_id));
    }
    void EndAllTasks(const std::string& reason) override { r.Step("end-agent-tasks " + reason); }
    std::vector<AgentSpaceSummary> ListSummaries(int64_t filter) const override {
      // A const method may record here because the reference to the services is itself not const.
      // The filter is written down but not applied: the whole list comes back for any value.
      r.Step("agent-summaries " + std::to_string(filter));
      return r.agent_summaries;
    }
    bool WatchHandedOver() const override { return r.watch_handed_over; }
    int64_t EndWatch(bool refocus, const std::string& space) override {
      r.Step(std::string("end-watch ") + space + (refocus ? " refocus" : ""));
      // Returns the watching shell and clears it in one go, so a second EndWatch answers 0 as if
      // no watch were running.
      return std::exchange(r.watching_shell, 0);
    }
    void ReleaseTaskWindow(const std::string& task, HWND window) override {
      r.Step("release-task-window " + task + (window ? " window" : " none"));
    }
    void TakeControl(const std::string& task) override { r.Step("take-control " + task); }
    void ReturnControl(const std::string& task) override { r.Step("return-control " + task); }
    void CompleteTask(const std::string& task) override { r.Step("complete-task " + task); }
    // Notes the window as an agent window and adds the task to the caller's reply. The added text
    // starts with a comma, so the reply must already be an open JSON object with at least one
    // field; it is left for the caller to close.
    void RegisterWindow(const AgentWindow& w, std::string* reply) override {
      r.Step(std::string("agent-window ") + (w.task_window ? "task " : "shadow ") + w.task_id +
             " " + std::to_string(w.window) + " '" + w.profile_id + "'");
      r.agent_windows.insert(w.window);
      *reply += ",\"task\":\"" + w.task_id + "\"";
    }
    bool ReleaseWindow(ixo_framework::WindowId window) override {
      // Only a window that RegisterWindow noted, or the test put into the set, is released; for
      // any other the answer is false and no step is recorded.
      if (!r.agent_windows.erase(window)) return false;
      r.Step("agent-released " + std::to_string(window));
      return true;
    }
  } agents_{*this};
  struct Credentials final : IxoCredentialAccess {
    RecordingServices& r;
    explicit Credentials(RecordingServices& r) : r(r) {}
    void Bind(CredentialServiceHost* host) override { r.credential_host = host; }
    void Start(const std::wstring&) override { r.Step("credentials"); }
    void Stop() override { r.Step("credentials-stop"); }
  } credentials_{*this};
  struct Account final : IxoAccountAccess {
    RecordingServices& r;
    explicit Account(RecordingServices& r) : r(r) {}
    void Init(Framework*, const std::wstring&, HWND, UINT message) override {
      r.Step("account " + std::to_string(message - WM_APP));
    }
    void OnProfileFetched(WPARAM w, LPARAM) override {
      r.Step("profile-fetched " + std::to_string(w));
    }
    bool HandleSignInCallback(const std::string&) override { return false; }
    void RequestSignIn() override { r.Step("sign-in"); }
    void FeedbackSystemLogs(int32_t, const std::string*) override {}
    bool IsSignedIn() const override { return r.signed_in; }
    void Identity(std::string* first, std::string* second) const override {
      *first = r.subject;
      *second = "account@example.org";
    }
    // The signed-in account goes before the test rig's one. The email output may be null when the
    // caller just wants to know whether there is an account, and it is left alone when there is
    // none.
    bool FeedbackAccount(std::string* email) const override {
      if (r.signed_in) {
        if (email) *email = "account@example.org";
        return true;
      }
      if (r.feedback_override_id.empty()) return false;
      if (email) *email = r.feedback_override_email;
      return true;
    }
    // Unlike Identity, this answers false while signed out and leaves the outputs untouched.
    // Either output may be null.
    bool DisplayIdentity(std::string* name, std::string* email) const override {
      if (!r.signed_in) return false;
      if (name) *name = r.display_name;
      if (email) *email = "account@example.org";
      return true;
    }
    std::string AccessTokenNoWait() override { return r.access_token; }
    void SignOutQuietly() override {
      // Cleared before the step is recorded, so an on_step callback already sees the account as
      // signed out.
      r.signed_in = false;
      r.Step("sign-out-quietly");
    }
    void UpdateProfile(const std::string& name) override {
      r.display_name = name;
      r.Step("update-profile " + name);
    }
    // The new name takes effect after the step, so a callback on that step still reads the old
    // one. The force flag changes only the recorded word: a name waiting in fetched_display_name
    // is taken over in both cases.
    void RefreshProfile(bool force) override {
      r.Step(std::string("refresh-profile ") + (force ? "forced" : "when-due"));
      if (!r.fetched_display_name.empty()) r.display_name = r.fetched_display_name;
    }
    std::string MemberSinceTime() const override { return r.member_since; }
  } account_{*this};
  struct Sync final : IxoSyncBridgeAccess {
    RecordingServices& r;
    // Bound in every test, but fed and asked only while real_sync_bridge is set. Otherwise the
    // queries below answer as signed out, with an empty token and no profile strings.
    EngineSyncBridge real;
    explicit Sync(RecordingServices& r) : r(r) {}
    void Bind(Framework* framework, BearerToken token) override {
      // A copy goes to the test before the original is moved into the real bridge; in the other
      // order the test would hold an empty function.
      r.bearer_token = token;
      real.Bind(framework, std::move(token));
      r.Step("sync-bridge");
    }
    void SetAccountState(int32_t state, const std::string& first,
                         const std::string& second) override {
      r.sync_states.push_back(std::to_string(state) + " '" + first + "' '" + second + "'");
      // Here and in the methods below the real bridge goes first and the step second, so on_step
      // sees the engine's side already updated.
      if (r.real_sync_bridge) real.SetAccountState(state, first, second);
      r.Step("sync-identity");
    }
    std::string CurrentToken() override {
      return r.real_sync_bridge ? real.CurrentToken() : std::string();
    }
    int32_t AccountState(std::string* first, std::string* second) override {
      return r.real_sync_bridge ? real.AccountState(first, second) : kSyncSignedOut;
    }
    bool ProfileStrings(const std::string& profile, std::string* uuid,
                        std::string* passphrase) override {
      // With the flag off the real bridge is not asked, and the two outputs keep what the caller
      // had in them.
      return r.real_sync_bridge && real.ProfileStrings(profile, uuid, passphrase);
    }
    void NotifyAccountChanged() override {
      if (r.real_sync_bridge) real.NotifyAccountChanged();
      r.Step("sync-account-changed");
    }
    void SetProfileKey(const std::string& profile, const ProfileKey& key) override {
      if (r.real_sync_bridge) real.SetProfileKey(profile, key);
      r.Step("sync-profile-key " + profile);
    }
    void ClearProfileKeys() override {
      if (r.real_sync_bridge) real.ClearProfileKeys();
      r.Step("sync-clear-keys");
    }
    void ReplaceProfileKeys(const std::map<std::string, ProfileKey>& keys) override {
      if (r.real_sync_bridge) real.ReplaceProfileKeys(keys);
      r.Step("sync-replace-keys " + std::to_string(keys.size()));
    }
    void ForwardHint(const std::string& account, const std::string& hint,
                     const std::vector<int32_t>& types, const std::string& payload) override {
      if (r.real_sync_bridge) real.ForwardHint(account, hint, types, payload);
      r.Step("sync-hint " + hint);
    }
  } sync_{*this};
  struct Updater final : IxoUpdaterAccess {
    RecordingServices& r;
    explicit Updater(RecordingServices& r) : r(r) {}
    void Register(HWND, UINT quit, UINT refresh) override {
      // Both messages are written as distances from WM_APP, quit first: WM_APP + 3 and WM_APP + 4
      // give "updater 3,4".
      r.Step("updater " + std::to_string(quit - WM_APP) + "," + std::to_string(refresh - WM_APP));
    }
    void Shutdown() override { r.Step("updater-stop"); }
  } updater_{*this};
  struct Feedback final : IxoFeedbackOutboxAccess {
    RecordingServices& r;
    explicit Feedback(RecordingServices& r) : r(r) {}
    void Shutdown() override { r.Step("feedback-stop"); }
  } feedback_{*this};
  struct Archive final : IxoTabArchiveAccess {
    RecordingServices& r;
    explicit Archive(RecordingServices& r) : r(r) {}
    void StopTimers() override { r.Step("archive-timers-stopped"); }
    void Start() override { r.Step("archive-start"); }
    void ForgetProfile(const std::string& id) override { r.Step("archive-forget " + id); }
    // Stores every entry it is given, under ids "archived-1", "archived-2", ...
    std::vector<std::string> SaveClosed(std::vector<IxoTabArchiveRecord> records) override {
      std::vector<std::string> ids;
      for (IxoTabArchiveRecord& record : records) {
        // Numbers from the size before the entry is added, so the first one is "archived-1".
        // Remove records a step but takes nothing out of the list, so a number is not given twice
        // unless the test empties it.
        record.id = "archived-" + std::to_string(r.archived.size() + 1);
        // The id has to be copied out before the next line moves the record away.
        ids.push_back(record.id);
        r.archived.push_back(std::move(record));
      }
      return ids;
    }
    void Remove(const std::vector<std::string>& ids) override {
      for (const std::string& id : ids) r.Step("archive-remove " + id);
    }
    void SetDirectory(const std::wstring& dir) override {
      r.archive_dir = dir;
      r.Step("archive-dir");
    }
  } archive_{*this};
  struct Arc final : IxoArcMigrationAccess {
    RecordingServices& r;
    explicit Arc(RecordingServices& r) : r(r) {}
    void WatchAccount() override { r.Step("arc-watch"); }
    void OnTimer(UINT id) override { r.Step("arc-timer " + std::to_string(id)); }
    bool HasJournalWriter() const override { return true; }
    bool WaitJournalIdle(uint32_t timeout_ms) override {
      // Records the allowed time and reports an idle journal at once, so no test really waits.
      r.Step("arc-wait " + std::to_string(timeout_ms));
      return true;
    }
    void NoteArcMigrationWindow(int64_t window, const std::string& space) override {
      r.Step("arc-window " + std::to_string(window) + " " + space);
    }
    void ProfileCreated(const std::string& name, const std::string& id) override {
      r.Step("arc-profile " + name + " '" + id + "'");
    }
    bool IsRunning() const override { return r.arc_running; }
    void CloseMigrationWindow() override { r.Step("arc-close-window"); }
  } arc_{*this};
  struct Folio final : IxoFolioAccess {
    RecordingServices& r;
    explicit Folio(RecordingServices& r) : r(r) {}
    void RebroadcastArmedState() override { r.Step("folio-rebroadcast"); }
    void OpenTriggersPage() override { r.Step("folio-triggers"); }
  } folio_{*this};
  struct SyncKeys final : IxoSyncKeyServiceAccess {
    RecordingServices& r;
    explicit SyncKeys(RecordingServices& r) : r(r) {}
    void NoteSyncedSettingChanged(int id) override {
      r.Step("sync-keys setting " + std::to_string(id));
    }
    void NoteSpacesChanged() override { r.Step("sync-keys spaces"); }
    void NoteSpaceDeleted(const std::string& space) override {
      r.Step("sync-keys deleted " + space);
    }
    void NoteLocalRowsChanged() override { r.Step("sync-keys rows"); }
    void NoteDefaultSpaceHandOff(const std::string& space) override {
      r.Step("sync-keys default " + space);
    }
  } sync_keys_{*this};
  struct SitePreviews final : IxoSitePreviewStoreAccess {
    RecordingServices& r;
    explicit SitePreviews(RecordingServices& r) : r(r) {}
    void SetSettings(const SitePreviewSettings& s) override {
      std::string flags;
      // One digit per setting in the order of this list. With enabled, gmail and shows_dot on and
      // the others off, the step reads "site-previews 110001"; changing the order here changes
      // what tests compare.
      for (bool flag : {s.enabled, s.gmail, s.notion, s.linear, s.google_calendar, s.shows_dot}) {
        flags += flag ? '1' : '0';
      }
      r.Step("site-previews " + flags);
    }
    void OnDescribeResult(const std::string& json) override { r.Step("site-previews describe " + json); }
    void OnQueryResult(const std::string& json) override { r.Step("site-previews query " + json); }
  } site_previews_{*this};
  struct GuestMigration final : IxoGuestMigrationAccess {
    RecordingServices& r;
    explicit GuestMigration(RecordingServices& r) : r(r) {}
    GuestMigrationResult Run(const std::wstring& dir, const std::string& account,
                             const std::string& title) override {
      // The suffixes catch the moment of the call: " dir" for a path that is not empty, and "
      // store-open" when the coordinator's local store is open at that point. That lets a test
      // check the order of closing the store and migrating.
      r.Step("guest-migrate " + account + " '" + title + "'" + (dir.empty() ? "" : " dir") +
             (r.coordinator && r.coordinator->local_store().is_open() ? " store-open" : ""));
      return r.guest_result;
    }
    bool CleanUpGuestDirectory(const std::wstring&, const std::string& account,
                               std::string* error) override {
      r.Step("guest-cleanup " + account);
      if (r.guest_cleanup_succeeds) return true;
      *error = "the guest directory is busy";
      return false;
    }
    void ResumeAtStartup(const std::wstring& dir, const std::string& account,
                         const std::string& title) override {
      // Goes to a list of its own and not into steps, so the entry survives the clearing in Ready.
      // While the coordinator pointer is still null, " store-open" cannot appear.
      r.guest_resumes.push_back(account + " '" + title + "'" + (dir.empty() ? "" : " dir") +
                                (r.coordinator && r.coordinator->local_store().is_open()
                                     ? " store-open"
                                     : ""));
    }
  } guest_migration_{*this};
  struct About final : IxoAboutWindowAccess {
    RecordingServices& r;
    explicit About(RecordingServices& r) : r(r) {}
    void Show(HWND owner, std::function<void(const std::string&)> open_link) override {
      r.Step(std::string("about") + (owner ? " owned" : " unowned"));
      // Kept for the test to call as if a link were clicked; each Show replaces the callback of
      // the one before.
      r.about_link = std::move(open_link);
    }
  } about_{*this};
  struct Settings final : IxoSettingsWindowAccess {
    RecordingServices& r;
    explicit Settings(RecordingServices& r) : r(r) {}
    // The host reaches the real window service in every test, so that real_settings_window can be
    // switched on at any later time.
    void BindHost(IxoSettingsWindowHost* host) override { real.BindHost(host); }
    void Open(HWND owner) override {
      r.Step(std::string("settings") + (owner ? " owned" : " unowned"));
      r.last_owner = owner;
      // The request is recorded in any case; a real window appears only when the test asked for
      // it, which keeps the other tests free of windows.
      if (r.real_settings_window) real.Open(owner);
    }
    void ShowSection(const std::string& section) override {
      r.Step("settings-section " + section);
      if (r.real_settings_window) real.ShowSection(section);
    }
    void ShowSpace(const std::string& space_id) override {
      r.Step("settings-space " + space_id);
      if (r.real_settings_window) real.ShowSpace(space_id);
    }
    // The product's own window, opened when a test asks for it.
    IxoSettingsWindowService real;
  } settings_{*this};

 public:
  // The way to the window service for tests that set real_settings_window; it lives as long as
  // these services do.
  IxoSettingsWindowService& real_settings() { return settings_.real; }

 private:
  struct FeedbackWindow final : IxoFeedbackWindowAccess {
    RecordingServices& r;
    explicit FeedbackWindow(RecordingServices& r) : r(r) {}
    void Open(const std::string& prefill, HWND owner) override {
      r.Step("feedback " + prefill + (owner ? " owned" : " unowned"));
      r.last_owner = owner;
    }
    void DeliverSystemLogs(int32_t request_id, const std::string* logs) override {
      // A null pointer means that no logs are delivered, and it is written as "(none)" to set it
      // apart from empty logs.
      r.Step("feedback-logs " + std::to_string(request_id) + " " + (logs ? *logs : "(none)"));
    }
  } feedback_window_{*this};
  struct Popover final : IxoExtensionsPopoverAccess {
    RecordingServices& r;
    explicit Popover(RecordingServices& r) : r(r) {}
    void RefreshOpen() override { r.Step("popover-refresh"); }
  } popover_{*this};
  struct Onboarding final : IxoOnboardingAccess {
    RecordingServices& r;
    explicit Onboarding(RecordingServices& r) : r(r) {}
    void NoteSessionEnd() override { r.Step("onboarding-end"); }
    void DetachLoginBrowser() override { r.Step("onboarding-detach"); }
    void AttachLoginBrowser(HWND, ixo_framework::WindowId window) override {
      r.Step("onboarding-attach " + std::to_string(window));
    }
    HWND window_handle() const override { return r.onboarding_window; }
    void ShowPage(int page) override {
      // The parameter hides the field of the same name, so this-> is needed for the page to be
      // stored and for CurrentPage to return it.
      this->page = page;
      r.Step("onboarding " + std::to_string(page));
    }
    int CurrentPage() const override { return page; }
    void SetPendingLoginUrl(const std::string& url) override { r.Step("onboarding-url " + url); }
    void OnAccountChanged() override { ++account_changes; }
    void SetSignInOnly(bool only) override { sign_in_only = only; }
    int page = 0;
    int account_changes = 0;
    bool sign_in_only = false;
  } onboarding_{*this};
  struct Watcher final : IxoUsageStatsWatcherAccess {
    RecordingServices& r;
    explicit Watcher(RecordingServices& r) : r(r) {}
    void Stop() override { r.Step("usage-watcher-stop"); }
    bool Arm() override {
      r.Step("usage-watcher-arm");
      return r.watcher_arms;
    }
  } watcher_{*this};
  // Real stand-in shell windows over the engine's windows; the test reads them back.
  struct ShellWindows final : IxoShellWindowsService {
    RecordingServices& r;
    explicit ShellWindows(RecordingServices& r) : r(r) {}
    std::unique_ptr<IxoHostedShell> CreateShellWindow(const ShellWindowParams& p) override {
      r.Step(std::string("new-shell ") + std::to_string(p.shell_id) + " '" + p.space_id + "'" +
             (p.agent ? " agent" : "") + (p.incognito ? " incognito" : "") +
             (p.login_required ? " gated" : ""));
      // Overwritten with each new window, so a test with several shells that needs an earlier
      // callback takes it from shell_params, where every window's parameters stay.
      r.window_gone = p.on_window_gone;
      r.shell_spaces = p.spaces;
      r.shell_appearance = p.appearance;
      r.shell_params.push_back(p);
      // Comes after the recording, so the parameters are listed the same way whichever kind of
      // window is made. The caller owns the result.
      if (r.make_shell) return r.make_shell(p);
      // The stand-in records what these tests read back.
      return std::make_unique<IxoStandInShellWindow>(p);
    }
    std::unique_ptr<IxoHostedKiosk> CreateKiosk(const KioskParams& p) override {
      r.Step("new-kiosk " + std::to_string(p.window));
      return real.CreateKiosk(p);
    }
    IxoStandInShellWindows real;
  } shell_windows_{*this};
};

// Declared ahead because the fixture names it in the return type of AddLinkedShell; the method's
// body has to wait until the class is complete and stands further down.
class TestShell;

class IxoCoordinatorTest : public ::testing::Test {
 protected:
  // The order here matters: the services are prepared before the coordinator takes them, and the
  // coordinator exists before the engine, which needs its delegate. The engine is started but not
  // yet handed over; a test calls Ready for that.
  void SetUp() override {
    auto services = std::make_unique<RecordingServices>();
    // Taken before ownership moves into the options, as it is the fixture's way to reach the
    // services afterwards.
    services_ = services.get();
    PrepareServices(*services_);
    IxoCoordinator::Options options;
    options.services = std::move(services);
    // Reads now_ on each call, so time stands still until a test changes it: adding 5000 to now_
    // makes the coordinator's next reading five seconds later.
    options.tick_clock = [this] { return now_; };
    options.timers = &timers_;
    coordinator_ = std::make_unique<IxoCoordinator>(std::move(options));
    services_->coordinator = coordinator_.get();
    ixo_engine::IxoStandInFramework::Options engine_options;
    engine_options.show_windows = false;
    engine_ = std::make_unique<ixo_engine::IxoStandInFramework>(engine_options,
                                                                 coordinator_->delegate());
    ASSERT_TRUE(engine_->Start());
  }
  // The coordinator goes first because it still holds the engine pointer from OnFrameworkReady and
  // records its shutdown steps through the services. From then on services_ dangles; a test that
  // checks shutdown keeps a copy of the journal pointer beforehand.
  void TearDown() override {
    coordinator_.reset();
    engine_.reset();
    RestoreTestLogging();
  }
  // What the services do before the coordinator is built over them.
  virtual void PrepareServices(RecordingServices&) {}

  void Ready() {
    // The converted path is a temporary that lasts until the end of this statement, which covers
    // the call.
    coordinator_->OnFrameworkReady(engine_.get(), WideToUtf8(dir_.path()).c_str());
    // Lets work queued during start-up finish before the lists are cleared; otherwise its steps
    // would turn up among those of the test.
    Pump();
    // Just the steps and the two counters start afresh. The journal, seen, routes, replies and
    // other records keep what start-up put there.
    services_->steps.clear();
    services_->spaces_published = services_->rules_published = 0;
  }
  // The browser windows the coordinator asked the engine for, in order.
  std::vector<std::string> BrowserRequests() const {
    std::vector<std::string> out;
    for (const std::string& event : engine_->events()) {
      // Searches for the name with its quotes, so an event whose name merely contains this text
      // does not match. Complete lines are returned, ready to compare with BrowserRequest.
      if (event.find("\"openBrowserWindow\"") != std::string::npos) out.push_back(event);
    }
    return out;
  }
  // Builds the expected event text, character for character as BrowserRequests returns it. The
  // profile is inserted without escaping, so it must not contain quotes or backslashes.
  static std::string BrowserRequest(int kind, const std::string& profile, bool incognito,
                                    int64_t anchor) {
    return "{\"event\":\"openBrowserWindow\",\"kind\":" + std::to_string(kind) +
           ",\"profile\":\"" + profile + "\",\"incognito\":" + (incognito ? "true" : "false") +
           ",\"anchor\":" + std::to_string(anchor) + "}";
  }
  void Pump() { ixo_test::DispatchQueued(); }
  std::wstring StoreFile(const wchar_t* name) const { return dir_.Child(name); }
  // A shell window showing `space` in the engine window, linked to it.
  TestShell* AddLinkedShell(int64_t id, const std::string& space,
                            ixo_framework::WindowId window, bool agent = false,
                            bool incognito = false);

  ixo_test::TempDir dir_;
  // The coordinator's clock in milliseconds; tests add to it to let time pass.
  uint64_t now_ = 1000;
  FakeTimers timers_;
  // Not owned: the coordinator holds the services, so this is valid from SetUp until coordinator_
  // is reset.
  RecordingServices* services_ = nullptr;
  std::unique_ptr<IxoCoordinator> coordinator_;
  // Declared after coordinator_, so plain member destruction would end the engine first. TearDown
  // resets the two by hand to get the opposite order.
  std::unique_ptr<ixo_engine::IxoStandInFramework> engine_;
};

// A shell window whose model the test sets; notes its calls and destruction.
class TestShell : public IxoHostedShell {
 public:
  // Both pointers are optional. The window handle is borrowed and not destroyed with the shell,
  // and the flag behind destroyed must outlive the shell, since the destructor writes to it.
  explicit TestShell(HWND hwnd = nullptr, bool* destroyed = nullptr)
      : hwnd_(hwnd), destroyed_(destroyed) {}
  ~TestShell() override {
    if (destroyed_) *destroyed_ = true;
  }
  HWND window_handle() const override { return hwnd_; }
  void RefreshLayout() override { calls.push_back("layout"); }
  void RefreshChrome() override { calls.push_back("chrome"); }
  // Sets a flag instead of adding to calls, so a shelf refresh does not disturb comparisons of the
  // call list.
  void RefreshExtensionShelf() override { shelf_refreshed = true; }
  void SyncActiveBrowser(bool forward) override {
    calls.push_back(forward ? "sync forward" : "sync back");
  }
  bool FocusInActiveBrowser() const override { return true; }
  void set_focus_in_active_browser(bool) override { calls.push_back("focus flag"); }

  bool closing() const override { return is_closing; }
  std::string CurrentSpaceId() const override { return current_space; }
  std::string WindowThemeJson(ixo_framework::WindowId window) override {
    return "{\"theme of\":" + std::to_string(window) + "}";
  }
  // The presented window wins; without one, the first Space in order that has a window decides.
  // With presented 0, order [s1, s2] and browsers {s1: 0, s2: 12} the answer is 12, and 0 means
  // that the shell has no engine window.
  ixo_framework::WindowId ActiveBrowserId() const override {
    if (presented > 0) return presented;
    for (const std::string& space : order) {
      auto it = browsers.find(space);
      if (it != browsers.end() && it->second > 0) return it->second;
    }
    return 0;
  }
  std::vector<std::string> SpaceOrder() const override { return order; }
  std::map<std::string, ixo_framework::WindowId> SpaceBrowsers() const override {
    return browsers;
  }
  // A Space listed with window 0 is known but has nothing to show, so it does not count as hosted.
  bool HostsSpace(const std::string& space) const override {
    auto it = browsers.find(space);
    return it != browsers.end() && it->second > 0;
  }
  void InvalidateModel() override { calls.push_back("invalidate"); }
  bool PresentSpace(const std::string& space) override {
    // Recorded only: current_space and presented stay as they are, and a test that needs the
    // switch sets them itself.
    calls.push_back("present " + space);
    return true;
  }
  void ReselectAfterTabClose(ixo_framework::WindowId window) override {
    calls.push_back("reselect " + std::to_string(window));
  }
  void BringToFront() override { calls.push_back("front"); }
  std::string LastUserSpaceId() const override { return last_user_space; }
  // Makes the Space current and its window the presented one, replacing any window the Space had
  // before.
  void AttachSpaceBrowser(const std::string& space, ixo_framework::WindowId window,
                          HWND) override {
    browsers[space] = window;
    // A Space that is attached again keeps its place; without this check it would appear twice in
    // the order.
    if (std::find(order.begin(), order.end(), space) == order.end()) order.push_back(space);
    current_space = space;
    presented = window;
    calls.push_back("attach " + space + " " + std::to_string(window));
  }
  // Adds the Space and its window like AttachSpaceBrowser, but leaves current_space and presented
  // alone, so what the shell shows does not change.
  void AttachSpaceBrowserInBackground(const std::string& space, ixo_framework::WindowId window,
                                      HWND) override {
    browsers[space] = window;
    if (std::find(order.begin(), order.end(), space) == order.end()) order.push_back(space);
    calls.push_back("attach-background " + space + " " + std::to_string(window));
  }
  // Removes the window from every Space it is listed under and answers whether any Space still has
  // an entry. With {s1: 11, s2: 12}, removing 11 gives true and then removing 12 gives false. The
  // order of Spaces keeps the ids.
  bool RemoveEngineWindow(ixo_framework::WindowId window) override {
    for (auto it = browsers.begin(); it != browsers.end();) {
      it = it->second == window ? browsers.erase(it) : std::next(it);
    }
    // Without this ActiveBrowserId would go on naming a window that is gone; at 0 it falls back to
    // the order of Spaces.
    if (presented == window) presented = 0;
    calls.push_back("remove " + std::to_string(window));
    return !browsers.empty();
  }
  void DropSpace(const std::string& space) override {
    browsers.erase(space);
    calls.push_back("drop " + space);
  }
  void KeepBehind(HWND) override { calls.push_back("keep-behind"); }
  void NoteDistillable(ixo_framework::TabId tab, bool on) override {
    calls.push_back("distillable " + std::to_string(tab) + (on ? " on" : " off"));
  }
  std::string TabKindName(ixo_framework::TabId) const override { return "pinned"; }
  void SetLayoutMode(IxoShellLayoutMode mode) override {
    calls.push_back("layout mode " + std::to_string(static_cast<int>(mode)));
  }
  void RefreshAddressText() override { calls.push_back("address text"); }
  void RebuildAppMenu() override { calls.push_back("app menu"); }
  bool NeedsDefaultSpace() const override { return needs_default_space; }
  void CloseSpace(const std::string& space) override { calls.push_back("close space " + space); }
  void OpenFeedback() override { calls.push_back("feedback"); }
  bool RefreshMediaCard() override {
    // A shell without a card answers false and records nothing, so the call list shows only
    // refreshes that took effect.
    if (!has_media_card) return false;
    calls.push_back("media card");
    return true;
  }
  void ApplyMediaPlayerSettings(bool enabled, const std::string& mode) override {
    calls.push_back(std::string("media player ") + (enabled ? "on " : "off ") + mode);
  }

  bool OnWindowTabEvent(ixo_framework::WindowId window, int32_t value) override {
    calls.push_back("tab event " + std::to_string(window) + " " + std::to_string(value));
    return true;
  }
  void OnFullscreenChanged(ixo_framework::WindowId, bool, const RECT&) override {}
  // A fixed number that a test can recognise when the coordinator passes the shell's answer on.
  int32_t FocusAddressField(ixo_framework::WindowId) override { return 9; }
  void OnStatusText(ixo_framework::WindowId, const std::wstring&) override {}
  void OnSuggestionsText(ixo_framework::WindowId, const std::string&) override {}
  void OnBusyChanged(ixo_framework::WindowId, int32_t) override {}
  int64_t OnWindowValue(ixo_framework::WindowId, int32_t) override { return 0; }
  void OnContentsChanged(ixo_framework::WindowId) override {}
  bool QueryFrame(ixo_framework::WindowId, RECT*) override { return false; }
  bool OnWindowData(int32_t id, const void*, int32_t, int32_t) override { return id == 3; }
  void OnTabRequest(ixo_framework::WindowId, ixo_framework::TabId, ixo_framework::TabId,
                    const std::string&) override {}
  void ContinueWithProfile(const std::string& profile) override {
    calls.push_back("continue with " + profile);
  }
  std::string PreviousSpaceId() const override { return previous_space; }
  void ReleaseSpace(const std::string& space) override { calls.push_back("release " + space); }
  bool CloseSidebarPopup() override {
    calls.push_back("close popup");
    // Answers whether a popup was open and closes it in one step. The call is recorded even when
    // nothing was open, so tests can see the order in which the coordinator tries things;
    // CloseOverlay works the same way.
    return std::exchange(popup_open, false);
  }
  bool CloseOverlay() override {
    calls.push_back("close overlay");
    return std::exchange(overlay_open, false);
  }
  bool HasSidebarPopup() const override { return popup_open; }
  bool HasOverlay() const override { return overlay_open; }
  bool HasSidebarDrag() const override { return dragging; }
  bool CancelSidebarDrag() override {
    // Unlike the popup and the overlay, an attempt without a running drag leaves no record.
    if (!dragging) return false;
    calls.push_back("cancel drag");
    dragging = false;
    return true;
  }
  bool CloseIncognitoIfLastTab() override { return ends_incognito_on_close; }

  // The model.
  bool is_closing = false;
  std::string current_space;
  // 0 means that no window is presented explicitly, and ActiveBrowserId then goes by order and
  // browsers.
  ixo_framework::WindowId presented = 0;
  // Kept apart from browsers, so a test can list a Space here that has no window. ActiveBrowserId
  // skips such Spaces.
  std::vector<std::string> order;
  std::map<std::string, ixo_framework::WindowId> browsers;
  bool needs_default_space = false;
  std::string last_user_space;
  bool has_media_card = false;
  bool ends_incognito_on_close = false;
  std::string previous_space;
  bool popup_open = false;
  bool overlay_open = false;
  bool dragging = false;
  // Calls in the order they came, as short texts; nothing here clears the list, so a test does
  // that itself between phases.
  std::vector<std::string> calls;
  bool shelf_refreshed = false;

 private:
  HWND hwnd_;
  bool* destroyed_;
};

// Lists a test shell window over the engine window, showing the Space there,
// and puts the window in the coordinator's cache.
inline TestShell* AddTestShellOver(IxoCoordinator& coordinator,
                                   ixo_framework::IxoFramework* engine, int64_t shell_id,
                                   HWND hwnd, ixo_framework::WindowId window,
                                   const std::string& space) {
  auto shell = std::make_unique<TestShell>(hwnd);
  // Taken before the shell moves into the table, which owns it from then on. The returned pointer
  // is good until the table drops the shell.
  TestShell* raw = shell.get();
  shell->current_space = space;
  shell->order = {space};
  shell->browsers[space] = window;
  coordinator.shell_table().Add(shell_id, std::move(shell), nullptr, false, false);
  // Both the link and the cache entry are needed: the link leads from the engine window to the
  // shell, and the refresh makes the coordinator's cache know the window. presented stays 0 here,
  // yet ActiveBrowserId finds the window through the order.
  coordinator.shell_table().Link(window, shell_id);
  coordinator.window_cache().Refresh(engine, window);
  return raw;
}

// Differs from AddTestShellOver in three ways: the shell has no window handle, its window is
// marked as presented, and the coordinator's window cache is left untouched, so the engine need
// not have such a window.
inline TestShell* IxoCoordinatorTest::AddLinkedShell(int64_t id, const std::string& space,
                                                    ixo_framework::WindowId window, bool agent,
                                                    bool incognito) {
  auto shell = std::make_unique<TestShell>();
  shell->current_space = space;
  shell->order = {space};
  shell->browsers[space] = window;
  shell->presented = window;
  // The cast back relies on Add returning the shell it was just given, which is known to be a
  // TestShell.
  auto* raw = static_cast<TestShell*>(
      coordinator_->shell_table().Add(id, std::move(shell), nullptr, agent, incognito));
  coordinator_->shell_table().Link(window, id);
  return raw;
}

// A ready coordinator whose Space manager and local database hold the Space
// "s1" of profile "Default", and a visible top-level window for shell windows.
class IxoCoordinatorWithWindowTest : public IxoCoordinatorTest {
 protected:
  void SetUp() override {
    IxoCoordinatorTest::SetUp();
    Ready();
    // Set after Ready, so the coordinator went through its start-up with Exists() answering false;
    // the Space appears only once it is running.
    services_->has_space_manager = true;
    services_->space_profiles["s1"] = "Default";
    services_->visible_spaces = {"s1"};
    // The same Space goes into the coordinator's local database, which must already be open, hence
    // after Ready. The id and profile have to match the entries above, or the two sources would
    // disagree about "s1".
    ASSERT_TRUE(coordinator_->local_store().AddSpace("s1", "Default", "One", "#336699", "ixo:a",
                                                     std::nullopt));
    // A real, visible window, for code that asks Windows about position, visibility or ownership.
    // The fixture owns it; shells that are given the handle only borrow it.
    hwnd_ = CreateWindowExW(0, L"STATIC", L"Shell window", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 80,
                            80, 640, 420, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd_, nullptr);
  }
  void TearDown() override {
    // A toast may still be showing at the end of a test, and it goes before the window and the
    // coordinator it may depend on. If it stayed, CurrentToast would hand it to the next test in
    // the same process.
    if (Toast* toast = CurrentToast()) toast->Destroy();
    // Null when SetUp stopped early, since gtest runs TearDown after a failed assertion there too.
    if (hwnd_) DestroyWindow(hwnd_);
    IxoCoordinatorTest::TearDown();
  }

  HWND hwnd_ = nullptr;
};

// A closed shell window with a real window handle; notes its destruction.
using HandleShell = TestShell;

class HandleKiosk final : public IxoHostedKiosk {
 public:
  // Takes the flag first and the handle second, the other way round from TestShell. As there, the
  // flag may be null and must outlive the kiosk, and the handle is not destroyed.
  explicit HandleKiosk(bool* destroyed, HWND hwnd = nullptr)
      : destroyed_(destroyed), hwnd_(hwnd) {}
  ~HandleKiosk() override {
    if (destroyed_) *destroyed_ = true;
  }
  HWND window_handle() const override { return hwnd_; }
  void SetTargetSpace(const std::string&) override {}
  void OnWindowChanged() override {}

 private:
  bool* destroyed_;
  HWND hwnd_;
};

}  // namespace ixo_client
