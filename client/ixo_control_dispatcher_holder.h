// The coordinator's control dispatcher: the real dispatcher with the
// coordinator as its host, and the bridge the control server calls into.
// User-interface thread. Before the coordinator binds it, every connection
// is refused and in-process verbs answer "not_ready".
#pragma once

#include <memory>

#include "ixo_control_bridge.h"
#include "ixo_control_dispatcher.h"
#include "ixo_control_dispatcher_service.h"
#include "ixo_verbs_coordinator_host.h"
#include "ixo_verbs_lifecycle.h"
#include "ixo_verbs_spaces.h"

namespace ixo_client {

class IxoAgentsController;
class IxoCoordinator;

// The dispatcher's view of the client, through the agents controller:
// settings, the shell table, the agent Spaces, the consent prompt and the
// endpoint's severing.
class IxoCoordinatorControlHost final : public IxoControlDispatcher::Host {
 public:
  explicit IxoCoordinatorControlHost(IxoAgentsController& agents) : agents_(agents) {}

  std::optional<Shell> ResolveShell(int64_t window, bool* by_shell_id) override;
  std::optional<Shell> ShellShowingBrowser(int64_t browser_id) override;
  std::optional<Shell> FirstLiveShell() override;
  std::string SpaceShownUnder(int64_t shell_id, int64_t browser_id) override;
  std::string CurrentSpaceOf(int64_t shell_id) override;
  int64_t EngineWindowForSpace(const std::string& space_id) override;
  std::optional<int64_t> AgentTaskWindow(const std::string& task_id) override;
  std::optional<int64_t> ShadowTaskWindow(const std::string& task_id) override;
  std::string AgentTaskAtWindow(int64_t browser_id) override;
  std::string ShadowTaskAtWindow(int64_t browser_id) override;
  int64_t EngineWindowOfShellOr(int64_t window) override;
  bool IsFolderRow(const std::string& guid) override;

  std::optional<int64_t> LiveAgentTaskWindow(const std::string& task_id) override;
  std::optional<int64_t> LiveShadowWindow(const std::string& task_id) override;
  bool TaskExists(const std::string& task_id) override;
  std::vector<int64_t> UserBrowsersShowingSpace(const std::string& space_id) override;
  std::string AgentNameOfTask(const std::string& task_id) override;

  bool AgentControlOn() override;
  bool AgentUserSpacesOn() override;
  bool DeveloperModeOn() override;
  HWND WindowToAskIn() override;
  int AskConsent(HWND owner, const std::wstring& text) override;
  void SwitchAgentControlOn() override;
  void CloseAllShadows(const char* reason) override;
  void TrackAgentEvent(const std::string& module, const std::string& event,
                       base::DictValue properties) override;
  void SeverAgentConnections() override;
  int64_t WindowOfTarget(const std::string& target_id) override;

 private:
  std::optional<Shell> ShellOf(int64_t shell_id);

  IxoAgentsController& agents_;  // Not owned; outlives this.
};

class IxoControlDispatcherHolder final : public IxoControlDispatcherService {
 public:
  IxoControlDispatcherHolder() = default;
  IxoControlDispatcherHolder(const IxoControlDispatcherHolder&) = delete;
  IxoControlDispatcherHolder& operator=(const IxoControlDispatcherHolder&) = delete;

  void BindCoordinator(IxoCoordinator* coordinator) override;
  void Create(ixo_framework::IxoFramework* framework) override;
  void Shutdown() override;
  void CompletePendingReply(int64_t reply_id, const std::string& json) override;
  bool PendingCallFlags(int64_t call_id, bool* first, bool* second) override;
  std::set<int64_t> ConnectionsWithCapability(const std::string& capability) override;
  void ClearPendingAdmission() override;
  void ClearAdmittedAgents() override;
  std::string RunVerbText(const std::string& verb, const std::string& payload_json,
                          int32_t origin, int64_t connection_id) override;
  IxoControlDelegate* control_delegate() override { return dispatcher_.get(); }
  IxoControlServerDelegate* server_delegate() override { return bridge_.get(); }
  IxoDevToolsAccessPolicy* devtools_access_policy() override { return bridge_.get(); }
  IxoControlDispatcher* dispatcher() { return dispatcher_.get(); }

 private:
  std::unique_ptr<IxoCoordinatorControlHost> host_;
  // The verbs registered with the dispatcher (which goes first), and their
  // view of the coordinator.
  std::unique_ptr<IxoCoordinatorSpaceVerbHost> space_verb_host_;
  std::unique_ptr<IxoTaskVerbs> task_verbs_;
  std::unique_ptr<IxoSpaceVerbs> space_verbs_;
  std::unique_ptr<IxoControlDispatcher> dispatcher_;
  std::unique_ptr<IxoControlBridge> bridge_;
};

}  // namespace ixo_client
