// IxoAgentsController: the client's side of the AI agents that drive it
// through the control endpoint. It is the agent Space manager's host, answers
// the shell windows' agent task operations (list, watch, take and return
// control, complete), puts a running task on screen (auto-view), relays a
// notification card's answer to the session that asked, and finds the
// dedicated agent profile; the agent verbs and the control dispatcher's host
// reach the client through it. The tasks themselves are the agent Space
// manager's. Owned by the coordinator, which answers IxoAgentsControllerHost;
// UI thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "ixo_agent_spaces_access.h"
#include "ixo_framework.h"
#include "ixo_tracked_event.h"
#include "ixo_window_request.h"

namespace base {
class DictValue;
}

namespace ixo_client {

class IxoAgentSpaceManager;
class IxoHostedShell;
class IxoWindowHostingController;
class IxoWindowsController;
class ShellPresentationServices;
struct IxoCoordinatorContext;
struct PendingProfileCreation;

// What the agents ask of the rest of the client; answered over the
// coordinator's public side (ixo_coordinator.cc).
class IxoAgentsControllerHost {
 public:
  // The monotonic tick keep-alives and activity are measured on.
  virtual uint64_t AgentTickNow() = 0;
  // Runs IxoAgentsController::AutoView once the current callback is over.
  virtual void PostAutoView() = 0;
  // Agent Spaces or keep-alives changed: the housekeeping timer follows.
  virtual void UpdateHousekeepingTimer() = 0;
  virtual void QueueProfileCreation(PendingProfileCreation&& request) = 0;
  // What the client's own ping reports: its lifecycle state and the stores
  // waiting to be saved.
  virtual int32_t lifecycle() const = 0;
  virtual uint32_t dirty_stores() const = 0;
  virtual void Track(const std::string& module, const std::string& event,
                     base::DictValue&& properties) = 0;
  // The events tracked lately, oldest first.
  virtual const std::deque<TrackedEvent>& recent_events() const = 0;
  virtual void NoteFirstTimeAction(const std::string& action) = 0;
  // Records the profile as the dedicated agent-only one; the listeners hear
  // of the profiles.
  virtual void MarkDedicatedAgentProfile(const std::string& profile_id) = 0;

 protected:
  ~IxoAgentsControllerHost() = default;
};

class IxoAgentsController final : public IxoAgentSpacesAccess::Host {
 public:
  // The hand-off prompt reports its switch through `prompt_services`.
  // Windows are found through `windows`, and a task's or shadow's window is
  // asked of `window_hosting`.
  IxoAgentsController(IxoCoordinatorContext& context, IxoAgentsControllerHost& host,
                      ShellPresentationServices& prompt_services, IxoWindowsController& windows,
                      IxoWindowHostingController& window_hosting)
      : context_(context),
        host_(host),
        prompt_services_(prompt_services),
        windows_(windows),
        window_hosting_(window_hosting) {}
  IxoAgentsController(const IxoAgentsController&) = delete;
  IxoAgentsController& operator=(const IxoAgentsController&) = delete;

  IxoCoordinatorContext& context() { return context_; }
  IxoAgentsControllerHost& host() { return host_; }
  IxoWindowsController& windows() { return windows_; }
  IxoWindowHostingController& window_hosting() { return window_hosting_; }
  // The neighbour services' agent Space manager; null when a test's set
  // answers another one.
  IxoAgentSpaceManager* space_manager();

  // --- The shell windows' agent tasks.
  // The summaries of the tasks a shell window shows; 0 lists all of them.
  std::vector<AgentSpaceSummary> TaskSummaries(int64_t shell_window_id);
  void WatchTask(const std::string& task_id, int64_t shell_window_id);
  // Ends the watch; a window that lent nothing gets its user Space back.
  void EndWatch(const std::string& space_id);
  void ReleaseTaskWindow(const std::string& task_id, HWND window);
  void TakeControl(const std::string& task_id);
  void ReturnControl(const std::string& task_id);
  void CompleteTask(const std::string& task_id);
  // Puts the lowest running task on screen when the watched one no longer
  // deserves it (agent control and auto-view on).
  void AutoView();

  // A notification card's answer goes to the connections of the session
  // (capability) that asked for the card, and to no other.
  void RelayCardResponse(const std::string& agent_session, const std::string& payload);
  // The dedicated agent profile's id: the stored one while the engine lists
  // it, else a listed profile of the reserved name; "" when there is none.
  std::string AgentProfileName();
  // A profile creation is in flight.
  bool AgentProfileCreationPending() const;

  // --- IxoAgentSpacesAccess::Host
  IxoHostedShell* ShellForAgentWindow(int64_t window) override;
  IxoHostedShell* ShellForWindow(int64_t window) override;
  IxoHostedShell* UserShellShowingTask(const std::string& task_id) override;
  int64_t ShellIdOf(const IxoHostedShell* shell) override;
  void LinkWindowToShell(int64_t window, int64_t shell_window) override;
  void NotifyAgentSpacesChanged() override;
  void NotifyAllShells() override;
  void UpdateHousekeepingTimer() override { host_.UpdateHousekeepingTimer(); }
  void EmitAgentEvent(const std::string& name, const std::string& payload_json) override;
  void CompletePendingReply(int64_t reply_id, std::string json) override;
  // Owned by the first live shell window that has a handle.
  void ShowHandoffPrompt(const std::string& task_id, const std::string& message) override;
  void CloseHandoffPrompt(const std::string& task_id) override;
  void PostAutoView() override { host_.PostAutoView(); }
  uint64_t AgentTickNow() override { return host_.AgentTickNow(); }

 private:
  // Not owned; the coordinator outlives this.
  IxoCoordinatorContext& context_;
  IxoAgentsControllerHost& host_;
  ShellPresentationServices& prompt_services_;
  IxoWindowsController& windows_;
  IxoWindowHostingController& window_hosting_;
};

}  // namespace ixo_client
