#include "ixo_control_dispatcher_holder.h"

#include "ixo_coordinator.h"
#include "ixo_logging.h"
#include "ixo_verbs_account.h"
#include "ixo_verbs_agent_window.h"
#include "ixo_verbs_bookmarks.h"
#include "ixo_verbs_content_blocking.h"
#include "ixo_verbs_credentials.h"
#include "ixo_verbs_downloads.h"
#include "ixo_verbs_feedback.h"
#include "ixo_verbs_feedback_form.h"
#include "ixo_verbs_history.h"
#include "ixo_verbs_import.h"
#include "ixo_verbs_lazy_restore.h"
#include "ixo_verbs_migration.h"
#include "ixo_verbs_notification.h"
#include "ixo_verbs_pinned.h"
#include "ixo_verbs_pinned_tabs.h"
#include "ixo_verbs_profiles.h"
#include "ixo_verbs_screenshot.h"
#include "ixo_verbs_settings.h"
#include "ixo_verbs_shadow.h"
#include "ixo_verbs_shortcuts.h"
#include "ixo_verbs_site_preview.h"
#include "ixo_verbs_status.h"
#include "ixo_verbs_sync.h"
#include "ixo_verbs_sync_setup.h"
#include "ixo_verbs_tab_groups.h"
#include "ixo_verbs_tabs.h"
#include "ixo_verbs_url_rules.h"
#include "ixo_verbs_windows.h"

namespace ixo_client {

namespace {

// The browser the shell's model holds, else the first of its Spaces' browsers.
int64_t ActiveBrowserOf(const IxoHostedShell& shell) {
  if (shell.ActiveBrowserId() > 0) return shell.ActiveBrowserId();
  const std::map<std::string, ixo_framework::WindowId> browsers = shell.SpaceBrowsers();
  for (const std::string& space : shell.SpaceOrder()) {
    auto it = browsers.find(space);
    if (it != browsers.end() && it->second > 0) return it->second;
  }
  return 0;
}

}  // namespace

// ----- IxoCoordinatorControlHost -----

std::optional<IxoVerbTargetWorld::Shell> IxoCoordinatorControlHost::ShellOf(int64_t shell_id) {
  const ShellTable& table = agents_.context().shell_table;
  const IxoHostedShell* shell = table.Find(shell_id);
  if (!shell) return std::nullopt;
  Shell result;
  result.id = shell_id;
  result.agent = table.IsAgent(shell_id);
  result.incognito = table.IsIncognito(shell_id);
  result.activeBrowser = ActiveBrowserOf(*shell);
  return result;
}

std::optional<IxoVerbTargetWorld::Shell> IxoCoordinatorControlHost::ResolveShell(
    int64_t window, bool* by_shell_id) {
  const ShellTable& table = agents_.context().shell_table;
  *by_shell_id = table.Find(window) != nullptr;
  if (*by_shell_id) return ShellOf(window);
  return ShellShowingBrowser(window);
}

std::optional<IxoVerbTargetWorld::Shell> IxoCoordinatorControlHost::ShellShowingBrowser(
    int64_t browser_id) {
  std::optional<int64_t> id = agents_.context().shell_table.IdForKey(browser_id);
  return id ? ShellOf(*id) : std::nullopt;
}

std::optional<IxoVerbTargetWorld::Shell> IxoCoordinatorControlHost::FirstLiveShell() {
  const int64_t id = agents_.context().shell_table.FirstLiveId();
  return id ? ShellOf(id) : std::nullopt;
}

std::string IxoCoordinatorControlHost::SpaceShownUnder(int64_t shell_id, int64_t browser_id) {
  const IxoHostedShell* shell = agents_.context().shell_table.Find(shell_id);
  if (!shell) return {};
  for (const auto& [space, browser] : shell->SpaceBrowsers()) {
    if (browser == browser_id) return space;
  }
  return {};
}

std::string IxoCoordinatorControlHost::CurrentSpaceOf(int64_t shell_id) {
  const IxoHostedShell* shell = agents_.context().shell_table.Find(shell_id);
  return shell ? shell->CurrentSpaceId() : std::string();
}

int64_t IxoCoordinatorControlHost::EngineWindowForSpace(const std::string& space_id) {
  return agents_.windows().EngineWindowForSpace(space_id);
}

std::optional<int64_t> IxoCoordinatorControlHost::AgentTaskWindow(const std::string& task_id) {
  for (const IxoAgentSpacesAccess::AgentSpace& space :
       agents_.context().services.agent_spaces().AgentSpaces()) {
    if (space.task_id == task_id) return space.engine_window;
  }
  return std::nullopt;
}

std::optional<int64_t> IxoCoordinatorControlHost::ShadowTaskWindow(const std::string& task_id) {
  const int64_t window = agents_.context().services.agent_spaces().ShadowWindowOfTask(task_id);
  if (window == 0) return std::nullopt;
  return window;
}

std::string IxoCoordinatorControlHost::AgentTaskAtWindow(int64_t browser_id) {
  for (const IxoAgentSpacesAccess::AgentSpace& space :
       agents_.context().services.agent_spaces().AgentSpaces()) {
    if (space.engine_window == browser_id) return space.task_id;
  }
  return {};
}

std::string IxoCoordinatorControlHost::ShadowTaskAtWindow(int64_t browser_id) {
  return agents_.context().services.agent_spaces().ShadowTaskAtWindow(browser_id);
}

int64_t IxoCoordinatorControlHost::EngineWindowOfShellOr(int64_t window) {
  const IxoHostedShell* shell = agents_.context().shell_table.Find(window);
  return shell ? ActiveBrowserOf(*shell) : window;
}

bool IxoCoordinatorControlHost::IsFolderRow(const std::string& guid) {
  const LocalStoreItem* row = agents_.context().local_store.FindItem(guid);
  return row && row->type == kItemFolder;
}

std::optional<int64_t> IxoCoordinatorControlHost::LiveAgentTaskWindow(const std::string& task_id) {
  std::optional<int64_t> window = AgentTaskWindow(task_id);
  if (!window || !agents_.context().shell_table.FindByKey(*window)) return std::nullopt;
  return window;
}

std::optional<int64_t> IxoCoordinatorControlHost::LiveShadowWindow(const std::string& task_id) {
  std::optional<int64_t> window = ShadowTaskWindow(task_id);
  if (!window || !agents_.context().shell_table.FindByKey(*window)) return std::nullopt;
  return window;
}

bool IxoCoordinatorControlHost::TaskExists(const std::string& task_id) {
  // A shadow's owner must outlive each call's pruning like a Space task's,
  // and so must the owner of a window that waits for its profile.
  return AgentTaskWindow(task_id).has_value() || ShadowTaskWindow(task_id).has_value() ||
         agents_.context().shell_table.HasTextRecord(task_id) ||
         agents_.context().services.profiles().HoldsWindowForTask(task_id);
}

std::vector<int64_t> IxoCoordinatorControlHost::UserBrowsersShowingSpace(
    const std::string& space_id) {
  std::vector<int64_t> browsers;
  for (IxoHostedShell* shell : agents_.context().shell_table.Live()) {
    const std::map<std::string, ixo_framework::WindowId> shown = shell->SpaceBrowsers();
    auto it = shown.find(space_id);
    if (it != shown.end() && it->second > 0) browsers.push_back(it->second);
  }
  return browsers;
}

std::string IxoCoordinatorControlHost::AgentNameOfTask(const std::string& task_id) {
  return agents_.context().services.agent_spaces().AgentNameOfTask(task_id);
}

bool IxoCoordinatorControlHost::AgentControlOn() {
  return agents_.context().preferences.CdpAgentAccessEnabled();
}

bool IxoCoordinatorControlHost::AgentUserSpacesOn() {
  return agents_.context().preferences.data().agent_user_space_operations_enabled;
}

bool IxoCoordinatorControlHost::DeveloperModeOn() {
  return agents_.context().preferences.data().developer_mode_enabled;
}

HWND IxoCoordinatorControlHost::WindowToAskIn() {
  for (IxoHostedShell* shell : agents_.context().shell_table.All()) {
    if (shell->window_handle()) return shell->window_handle();
  }
  return nullptr;
}

int IxoCoordinatorControlHost::AskConsent(HWND owner, const std::wstring& text) {
  return AskAgentConsent(owner, text);
}

void IxoCoordinatorControlHost::SwitchAgentControlOn() {
  agents_.context().preferences.SetCdpAgentAccessEnabled(true);
}

void IxoCoordinatorControlHost::CloseAllShadows(const char* reason) {
  agents_.context().services.agent_spaces().CloseAllShadows(reason ? reason : "");
}

void IxoCoordinatorControlHost::TrackAgentEvent(const std::string& module, const std::string& event,
                                                base::DictValue properties) {
  agents_.host().Track(module, event, std::move(properties));
}

void IxoCoordinatorControlHost::SeverAgentConnections() {
  agents_.context().services.control_server().SeverAgentConnections();
}

int64_t IxoCoordinatorControlHost::WindowOfTarget(const std::string& target_id) {
  ixo_framework::IxoFramework* framework = agents_.context().framework;
  if (!framework) return 0;
  const ixo_framework::TabId tab = framework->TabIdForTarget(target_id.c_str());
  if (tab <= 0) return 0;
  return agents_.context().window_cache.WindowOfTab(tab).value_or(0);
}

// ----- IxoControlDispatcherHolder -----

void IxoControlDispatcherHolder::BindCoordinator(IxoCoordinator* coordinator) {
  bridge_.reset();
  dispatcher_.reset();
  task_verbs_.reset();
  space_verbs_.reset();
  space_verb_host_.reset();
  host_.reset();
  if (!coordinator) return;
  host_ = std::make_unique<IxoCoordinatorControlHost>(coordinator->agents());
  dispatcher_ = std::make_unique<IxoControlDispatcher>(*host_);
  IxoControlDispatcher* dispatcher = dispatcher_.get();
  space_verb_host_ =
      std::make_unique<IxoCoordinatorSpaceVerbHost>(coordinator->spaces(), *dispatcher);
  space_verbs_ = std::make_unique<IxoSpaceVerbs>(*space_verb_host_);
  IxoSpaceVerbs::RegisterAll(*dispatcher, *space_verbs_);
  IxoUrlRuleVerbs::RegisterAll(*dispatcher,
                               IxoUrlRuleVerbs(coordinator->services(), *space_verbs_));
  IxoPinnedVerbs::RegisterAll(
      *dispatcher, IxoPinnedVerbs(coordinator->saved_rows(), coordinator->import_controller()));
  IxoProfileVerbs::RegisterAll(
      *dispatcher,
      IxoProfileVerbs(coordinator->context(), coordinator->profiles_host(), *dispatcher));
  task_verbs_ = std::make_unique<IxoTaskVerbs>(coordinator->agents(), *dispatcher);
  IxoTaskVerbs::RegisterAll(*dispatcher, *task_verbs_);
  RegisterStatusVerbs(*dispatcher, coordinator->agents());
  RegisterHistoryVerbs(*dispatcher, coordinator->windows());
  RegisterContentBlockingVerbs(*dispatcher, coordinator->windows());
  RegisterLazyRestoreVerbs(*dispatcher, coordinator->context(), coordinator->restore_host());
  RegisterNotificationVerbs(*dispatcher, coordinator->services());
  (void)RegisterMigrationVerbs(*dispatcher, coordinator->import_controller());
  RegisterScreenshotVerbs(*dispatcher, coordinator->agents());
  RegisterSitePreviewVerbs(*dispatcher, coordinator->windows(),
                           coordinator->settings_controller());
  RegisterImportVerbs(*dispatcher, coordinator->import_controller());
  RegisterFeedbackVerbs(*dispatcher, coordinator->services().feedback_outbox(),
                        coordinator->services().feedback_window());
  RegisterCredentialVerbs(*dispatcher, coordinator->agents());
  RegisterAgentWindowVerbs(*dispatcher, coordinator->agents());
  RegisterShadowVerbs(*dispatcher, coordinator->agents(), *task_verbs_);
  RegisterTabGroupVerbs(*dispatcher, coordinator->context());
  RegisterDownloadVerbs(*dispatcher, coordinator->context());
  RegisterSettingsVerbs(*dispatcher, coordinator->windows());
  RegisterAccountVerbs(*dispatcher, coordinator->account());
  RegisterSyncVerbs(*dispatcher, coordinator->sync());
  RegisterSyncSetupVerbs(*dispatcher, coordinator->sync());
  RegisterBookmarkVerbs(*dispatcher, coordinator->saved_rows());
  RegisterPinnedTabVerbs(*dispatcher, coordinator->saved_rows(), *space_verbs_);
  RegisterFeedbackFormVerbs(*dispatcher, coordinator->windows());
  RegisterShortcutAndEmojiVerbs(*dispatcher, coordinator->preferences());
  RegisterWindowVerbs(*dispatcher, coordinator->windows(), coordinator->space_undo());
  RegisterTabVerbs(*dispatcher, coordinator->windows());
  // A misspelt registration leaves its record answering "unknown verb".
  for (const std::string& record : dispatcher->RecordsWithoutHandler()) {
    LOG(ERROR) << "[IxoAgent] verb record without a handler: " << record;
  }
  bridge_ = std::make_unique<IxoControlBridge>(*dispatcher, [dispatcher](int64_t id) {
    return dispatcher->connections().HasRecordWithAccess(id, ixo_access::kHost);
  });
}

void IxoControlDispatcherHolder::Create(ixo_framework::IxoFramework* framework) {
  if (dispatcher_) dispatcher_->Create(framework);
}

void IxoControlDispatcherHolder::Shutdown() {
  if (dispatcher_) dispatcher_->Shutdown();
}

void IxoControlDispatcherHolder::CompletePendingReply(int64_t reply_id, const std::string& json) {
  if (dispatcher_) dispatcher_->CompletePendingReply(reply_id, json);
}

bool IxoControlDispatcherHolder::PendingCallFlags(int64_t call_id, bool* first, bool* second) {
  return dispatcher_ && dispatcher_->PendingCallFlags(call_id, first, second);
}

std::set<int64_t> IxoControlDispatcherHolder::ConnectionsWithCapability(
    const std::string& capability) {
  return dispatcher_ ? dispatcher_->connections().ConnectionsWithCapability(capability)
                     : std::set<int64_t>();
}

void IxoControlDispatcherHolder::ClearPendingAdmission() {
  if (dispatcher_) dispatcher_->ClearPendingAdmission();
}

void IxoControlDispatcherHolder::ClearAdmittedAgents() {
  if (dispatcher_) dispatcher_->ClearAdmittedAgents();
}

std::string IxoControlDispatcherHolder::RunVerbText(const std::string& verb,
                                                    const std::string& payload_json,
                                                    int32_t origin, int64_t connection_id) {
  if (!dispatcher_) return R"({"ok":false,"error":"not_ready"})";
  return dispatcher_->RunVerbText(verb, payload_json, origin, connection_id);
}

}  // namespace ixo_client
