// The engine's events other than a window's own, each handed to its service
// or controller, and the extension messages controller's host (its clock and
// chunk sweep timer); the window events are in ixo_coordinator_windows.cc.
#include "ixo_coordinator_engine_events.h"

#include "ixo_coordinator.h"
#include "ixo_logging.h"
#include "ixo_startup_timeline.h"

namespace ixo_client {

// Passes engine events on to the coordinator's services, controllers and shell windows, mostly
// without logic of its own. An event that names a window looks up its shell with FindByKey, and an
// unknown window yields false, 0 or no action. Loading a profile does more: it pushes stored
// preferences into the engine, some at each load and the rest at the first, and it needs the
// framework to be there already. The cold-start events each check for a session restore object
// before using it. At the end, a small host lends the extension messages controller the
// coordinator's clock and timers.
void IxoCoordinatorEngineEvents::OnFrameworkReady(ixo_framework::IxoFramework* framework,
                                                  const char* user_data_dir) {
  c_.OnFrameworkReady(framework, user_data_dir);
}

void IxoCoordinatorEngineEvents::Track(const std::string& module, const std::string& event,
                                       const std::string& properties_json) {
  c_.Track(module, event, properties_json);
}

bool IxoCoordinatorEngineEvents::OnWindowTabEvent(WindowId window, int32_t value) {
  IxoHostedShell* shell = c_.shell_table().FindByKey(window);
  // False can mean that no shell has this window or that the shell itself returned false; the
  // caller cannot tell the two apart.
  return shell ? shell->OnWindowTabEvent(window, value) : false;
}

bool IxoCoordinatorEngineEvents::OnWindowFullscreenChanged(WindowId window, bool fullscreen,
                                                           const RECT& bounds) {
  IxoHostedShell* shell = c_.shell_table().FindByKey(window);
  if (!shell) return false;
  shell->OnFullscreenChanged(window, fullscreen, bounds);
  // True says that a shell was found for the window, not how it dealt with the change.
  return true;
}

void IxoCoordinatorEngineEvents::RouteNavigation(int64_t window, const std::string& space_id,
                                                 const std::string& url) {
  c_.services().url_rule_router().RouteNavigation(window, space_id, url);
}

// The url and the target are both strings, so swapping them would still compile. Keep the order
// the router expects.
void IxoCoordinatorEngineEvents::QueueRouteRequest(const std::string& url,
                                                   const std::string& target, int64_t window,
                                                   bool from_address_field) {
  c_.services().url_rule_router().QueueRouteRequest(url, target, window, from_address_field);
}

// The window comes last here but first in RouteNavigation, and each form has its own router call.
// The space id and the url are both strings, so the compiler would not notice them exchanged.
void IxoCoordinatorEngineEvents::RouteNavigation2(const std::string& space_id,
                                                  const std::string& url, int64_t window) {
  c_.services().url_rule_router().RouteNavigation2(space_id, url, window);
}

int32_t IxoCoordinatorEngineEvents::FocusAddressField(WindowId window) {
  IxoHostedShell* shell = c_.shell_table().FindByKey(window);
  return shell ? shell->FocusAddressField(window) : 0;
}

void IxoCoordinatorEngineEvents::OnWindowText11(WindowId window, const std::wstring& text) {
  // Text for a window that no shell holds is dropped.
  if (IxoHostedShell* shell = c_.shell_table().FindByKey(window)) shell->OnStatusText(window, text);
}

void IxoCoordinatorEngineEvents::OnWindowText12(WindowId window, const std::string& text) {
  if (IxoHostedShell* shell = c_.shell_table().FindByKey(window)) {
    shell->OnSuggestionsText(window, text);
  }
}

void IxoCoordinatorEngineEvents::OnImportCompleted(const char* browser_id, bool success) {
  c_.import_controller().import().OnImportCompleted(browser_id, success);
}

int64_t IxoCoordinatorEngineEvents::OnWindowValue15(WindowId window, int32_t value) {
  IxoHostedShell* shell = c_.shell_table().FindByKey(window);
  // The 0 for an unknown window looks the same as a 0 that the shell returned.
  return shell ? shell->OnWindowValue(window, value) : 0;
}

bool IxoCoordinatorEngineEvents::QueryWindowFrame(WindowId window, RECT* frame) {
  IxoHostedShell* shell = c_.shell_table().FindByKey(window);
  // When no shell has the window, the rectangle is left unwritten, so the caller must look at the
  // result before reading it.
  return shell ? shell->QueryFrame(window, frame) : false;
}

void IxoCoordinatorEngineEvents::OnProfileCreated(const std::string& profile_id, bool agent_only) {
  // Whether the profile is agent-only is the queued request's to say.
  (void)agent_only;
  // The profile is noted before the profile service hears of it, so whatever the service does in
  // response already finds it marked as seen.
  c_.profiles_host().NoteProfileSeen(profile_id);
  c_.services().profiles().OnProfileCreated(profile_id);
}

// Names, sync ids and the restore choice are renewed at each load, while the settings further down
// go out once. If profile A loads and then B, A gets the whole sequence and B stops at the
// first_profile_loaded_ check.
void IxoCoordinatorEngineEvents::OnProfileLoaded(const std::string& profile_id) {
  MarkStartup("coordinator: engine profile loaded");
  LOG(INFO) << "[IxoClient] OnProfileLoaded " << profile_id;
  // A profile the engine loaded this run is never taken for an orphan.
  c_.profiles_host().NoteProfileSeen(profile_id);
  // Leaving here keeps first_profile_loaded_ false, so a later load that has both a framework and
  // an id still applies the first-load settings.
  if (!c_.framework() || profile_id.empty()) return;
  // Profiles are renamed in the engine too; the stored names follow each load.
  c_.data_account().RefreshProfileNames();
  c_.sync().RefreshProfileIds();
  const IxoPreferencesData& data = c_.preferences().data();
  // This setting belongs to one profile, so it must stay above the first-load check. Below it, the
  // second and later profiles would not receive the choice.
  c_.framework()->SetProfileRestoreSession(profile_id.c_str(), data.restore_last_session);
  if (first_profile_loaded_) return;
  // The flag is set before the settings go out, so a profile load reported from inside one of
  // these calls would not apply them all again.
  first_profile_loaded_ = true;
  c_.services().surfaces().SetPeekPanelSize(data.peek_panel_size);
  c_.framework()->SetPeekViewEnabled(data.peek_view_enabled, data.auto_peek_view_enabled);
  c_.framework()->SetAutoPeekSameSiteLinks(data.auto_peek_same_site_links_enabled);
  c_.framework()->SetOpenKioskOnCommandClick(data.open_kiosk_on_command_option_click);
  c_.framework()->SetAppearanceChoice(data.user_appearance_choice);
  // The stored mode is a number but the engine takes a bool: 1 gives true, and 0, 2 or another
  // value gives false.
  c_.framework()->SetCtrlTMode(data.command_t_mode == 1);
  c_.reactions().ApplyMediaPlayerPreferences();
  c_.reactions().ApplyDisplayLanguage();
  MarkStartup("coordinator: first profile applied");
}

void IxoCoordinatorEngineEvents::AgentActivityBind(int32_t id, const void* value, int64_t handle) {
  c_.services().agent_spaces().Bind(id, value, handle);
}

void IxoCoordinatorEngineEvents::AgentActivityRefresh(int32_t id, const void* value,
                                                      int64_t handle) {
  c_.services().agent_spaces().Refresh(id, value, handle);
}

// Release receives nothing but the handle, so the handle is the one link back to what Bind and
// Refresh were told.
void IxoCoordinatorEngineEvents::AgentActivityRelease(int64_t handle) {
  c_.services().agent_spaces().Release(handle);
}

void IxoCoordinatorEngineEvents::OnColdStartRestoreReceipt(const std::string& json) {
  if (c_.session_restore()) c_.session_restore()->OnColdStartReceipt(json.c_str());
}

void IxoCoordinatorEngineEvents::OnColdStartRestorePlan(ixo_framework::ColdStartPlan* plan,
                                                        bool* armed) {
  MarkStartup("coordinator: cold start plan");
  // Without session restore the answer is an explicit false, written if the caller gave a place
  // for it. Otherwise armed is passed along as it came, and filling it in is up to the restore
  // object.
  if (!c_.session_restore()) {
    if (armed) *armed = false;
    return;
  }
  c_.session_restore()->OnColdStartRestorePlan(plan, armed);
}

void IxoCoordinatorEngineEvents::OnColdStartParked(const std::string& json, const char* profile) {
  if (c_.session_restore()) c_.session_restore()->OnColdStartParked(json.c_str(), profile);
}

void IxoCoordinatorEngineEvents::OnColdStartReplayed(const std::string& profile,
                                                     const std::vector<int32_t>& window_ids,
                                                     int32_t count) {
  if (!c_.session_restore()) return;
  // The restore gets a plain pointer into this local copy, valid until this method returns. An
  // empty list is turned into null explicitly, because data() on an empty vector need not be null.
  // Three ids with count 3 arrive as a pointer and 3; no ids with count 3 arrive as null and 3.
  const std::vector<int> ids(window_ids.begin(), window_ids.end());
  // The count as the engine sent it: ids arrive whole or, without a list,
  // not at all, so the restore reads none past them.
  c_.session_restore()->OnColdStartReplayed(profile.c_str(), ids.empty() ? nullptr : ids.data(),
                                            count);
}

void IxoCoordinatorEngineEvents::OnReaderArticle(int64_t id, const std::string& json) {
  c_.services().surfaces().OnReaderArticle(id, json);
}

void IxoCoordinatorEngineEvents::OnReaderContextMenu(WindowId window, TabId tab) {
  c_.services().surfaces().OnReaderContextMenu(window, tab);
}

void IxoCoordinatorEngineEvents::SplitFromSurface(int64_t id, const std::string& text) {
  c_.services().surfaces().SplitFromSurface(id, text);
}

void IxoCoordinatorEngineEvents::ExtensionMessage(int64_t reply_handle, const std::string& sender,
                                                  const std::string& type,
                                                  const std::string& payload) {
  c_.extension_messages().Handle(reply_handle, sender, type, payload);
}

void IxoCoordinatorEngineEvents::FeedbackSystemLogs(int32_t request_id, const std::string* logs) {
  c_.services().account().FeedbackSystemLogs(request_id, logs);
}

bool IxoCoordinatorEngineEvents::OnWindowData35(int32_t id, const void* data, int32_t a,
                                                int32_t b) {
  // The event names no window to look up, so the shells are asked in turn. The first to return
  // true ends the loop, and those after it do not see the data.
  for (IxoHostedShell* shell : c_.shell_table().All()) {
    if (shell->OnWindowData(id, data, a, b)) return true;
  }
  return false;
}

bool IxoCoordinatorEngineEvents::HandleSignInCallback(const std::string& url) {
  return c_.services().account().HandleSignInCallback(url);
}

// The token is asked of the sync bridge on each call and not kept here, so a renewed one is used
// from the next call on.
std::string IxoCoordinatorEngineEvents::SyncBearerToken() {
  return c_.services().sync_bridge().CurrentToken();
}

// The two strings are outputs for the bridge to fill, and the number returned is the bridge's own,
// passed back unchanged.
int32_t IxoCoordinatorEngineEvents::SyncAccountState(std::string* server, std::string* account) {
  return c_.services().sync_bridge().AccountState(server, account);
}

bool IxoCoordinatorEngineEvents::SyncProfileStrings(const std::string& profile, std::string* first,
                                                    std::string* second) {
  return c_.services().sync_bridge().ProfileStrings(profile, first, second);
}

std::string IxoCoordinatorEngineEvents::AutoPictureInPictureMode() {
  // Read from the preferences at each call, so a changed setting shows at the next query without
  // being pushed to the engine.
  return c_.preferences().data().auto_picture_in_picture_mode;
}

bool IxoCoordinatorEngineEvents::OnEngineKey(int32_t virtual_key, bool ctrl, bool shift, bool alt) {
  return c_.services().keyboard_hook().OnEngineKey(virtual_key, ctrl, shift, alt);
}

// The event returns nothing, so the hook's result is dropped on purpose and the engine does not
// learn whether the command was taken.
void IxoCoordinatorEngineEvents::RunPageMenuCommand(const std::string& command) {
  (void)c_.services().keyboard_hook().OnPageMenuCommand(command);
}

// The tab and its opener have the same type, so exchanging them would compile unnoticed. The shell
// expects the tab first.
void IxoCoordinatorEngineEvents::OnWindowTabRequest43(WindowId window, TabId tab, TabId opener_tab,
                                                      const std::string& text) {
  if (IxoHostedShell* shell = c_.shell_table().FindByKey(window)) {
    shell->OnTabRequest(window, tab, opener_tab, text);
  }
}

void IxoCoordinatorEngineEvents::OnContentBlockingReply(int64_t request_id, int32_t status,
                                                        const std::string& data) {
  // Status and data are handed over uninterpreted along with the request id, so telling success
  // from failure is left to the service.
  c_.services().content_blocking().OnReply(request_id, status, data);
}

void IxoCoordinatorEngineEvents::ContentBlockingListsChanged(const std::string& profile_id) {
  c_.services().content_blocking().ListsChanged(profile_id);
}

void IxoCoordinatorEngineEvents::OnHistoryQueryResult(int64_t request_id, int32_t status,
                                                      const std::string& data) {
  c_.services().history().OnQueryResult(request_id, status, data);
}

void IxoCoordinatorEngineEvents::OnHistoryChanged(const std::string& profile_id,
                                                  int32_t change_kind) {
  c_.services().history().OnChanged(profile_id, change_kind);
}

// The flag is raised to true but not lowered, so the caller's starting value stands when nothing
// is taken. Queueing must remain the left operand of &&: with the pointer tested first, a null
// handled would skip the queueing itself.
void IxoCoordinatorEngineEvents::OnExternalLinks(const std::vector<std::string>& urls,
                                                 bool cold_start, bool* handled) {
  // Taken even when every link is refused: the engine would open it itself.
  if (c_.window_lifecycle().QueueExternalLinks(urls, cold_start) && handled) *handled = true;
}

// --- The extension messages controller's host -------------------------------------

namespace {

// The host works on the coordinator it was made from, which therefore has to outlive it. A timer
// armed through it fires on the control window, where OnControlTimer answers kTimerBridgeChunks by
// calling ExpireBridgeChunks on the controller.
class ExtensionMessagesHost final : public IxoCoordinatorHostObject<IxoExtensionMessagesHost> {
 public:
  using IxoCoordinatorHostObject::IxoCoordinatorHostObject;

  uint64_t ChunkTickNow() override { return c_.Now(); }
  // The coordinator's result is passed back, so the controller can see whether the timer was
  // armed.
  bool ArmControlTimer(UINT id, UINT milliseconds) override {
    return c_.ArmControlTimer(id, milliseconds);
  }
  void KillControlTimer(UINT id) override { c_.KillControlTimer(id); }
};

}  // namespace

IxoCoordinatorHostPtr<IxoExtensionMessagesHost> MakeExtensionMessagesHost(IxoCoordinator& c) {
  return MakeCoordinatorHost<ExtensionMessagesHost>(c);
}

}  // namespace ixo_client
