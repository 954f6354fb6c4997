// The agent Space manager (with its idle tracker) as the coordinator reaches
// it, and the part of its host the coordinator's heartbeat serves. UI thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ixo_framework.h"
#include "ixo_hosted_shell.h"
#include "ixo_space_kinds.h"
#include "ixo_spaces_strip_host.h"

namespace ixo_client {

class IxoAgentSpacesAccess {
 public:
  class Host {
   public:
    virtual ~Host() = default;
    // The shell window the shell table resolves for an engine window id
    // (agent shells included; 0 gives the first live one).
    virtual IxoHostedShell* ShellForAgentWindow(int64_t window) = 0;
    virtual IxoHostedShell* ShellForWindow(int64_t window) = 0;
    // The first user shell window whose handed-over task, or previously
    // handed-over task, is this one.
    virtual IxoHostedShell* UserShellShowingTask(const std::string& task_id) = 0;
    // The id the shell table lists the shell window under; 0 when none.
    virtual int64_t ShellIdOf(const IxoHostedShell* shell) = 0;
    // Maps the engine window to that shell window; 0 maps it back to its own.
    virtual void LinkWindowToShell(int64_t window, int64_t shell_window) = 0;
    // Shell windows, menus and the Spaces strip redraw their agent Spaces.
    virtual void NotifyAgentSpacesChanged() = 0;
    virtual void NotifyAllShells() = 0;
    // Agent Spaces or keep-alives changed: the housekeeping timer follows.
    virtual void UpdateHousekeepingTimer() = 0;
    // Pushes the event to the agent connections allowed to receive it.
    virtual void EmitAgentEvent(const std::string& name, const std::string& payload_json) = 0;
    virtual void CompletePendingReply(int64_t reply_id, std::string json) = 0;
    virtual void ShowHandoffPrompt(const std::string& task_id, const std::string& message) = 0;
    virtual void CloseHandoffPrompt(const std::string& task_id) = 0;
    // Asks for the agent auto-view once the current callback is over.
    virtual void PostAutoView() = 0;
    // The monotonic tick keep-alives and activity are measured on.
    virtual uint64_t AgentTickNow() = 0;
  };

  // One agent task's Space.
  struct AgentSpace {
    std::string task_id;
    std::string status;  // "running", ...
    int32_t state = 0;   // 1: the user holds the task
    int64_t engine_window = 0;
    int64_t ordinal = 0;
    std::string profile_id;
    std::string space_id;
  };

  virtual ~IxoAgentSpacesAccess() = default;
  // Given once, when the coordinator is built.
  virtual void Bind(Host* host) = 0;
  virtual void Init(ixo_framework::IxoFramework* framework) = 0;
  // The idle tracker's periodic sweep.
  virtual void Sweep() = 0;
  // Agent Spaces or keep-alives exist.
  virtual bool HasPendingWork() const = 0;
  virtual void ExpireIdle(uint64_t now) = 0;
  virtual void Bind(int32_t id, const void* value, int64_t handle) = 0;
  virtual void Refresh(int32_t id, const void* value, int64_t handle) = 0;
  virtual void Release(int64_t handle) = 0;
  // The task whose window is on screen; empty when none.
  virtual std::string WatchedTaskId() const = 0;
  // One entry per agent task, in the manager's map order.
  virtual std::vector<AgentSpace> AgentSpaces() const = 0;
  // Surfaces the task's window in that shell window (0: none).
  virtual void WatchTask(const std::string& task_id, int64_t shell_id) = 0;
  // Ends every agent task it tracks, with that reason.
  virtual void EndAllTasks(const std::string& reason) = 0;
  // The tasks' summaries; 0 lists every task, a shell window id those bound to
  // it or to no window.
  virtual std::vector<AgentSpaceSummary> ListSummaries(int64_t window_filter) const = 0;
  // Whether the running watch handed the task's browser over to its window.
  virtual bool WatchHandedOver() const = 0;
  // Ends the watch (refocusing the user's window when asked); answers the
  // shell window that watched, 0 when nothing was watched.
  virtual int64_t EndWatch(bool refocus, const std::string& space_id) = 0;
  // The lent engine browser goes back to the task's own window.
  virtual void ReleaseTaskWindow(const std::string& task_id, HWND window) = 0;
  // The user takes the task over, gives it back, or marks it done.
  virtual void TakeControl(const std::string& task_id) = 0;
  virtual void ReturnControl(const std::string& task_id) = 0;
  virtual void CompleteTask(const std::string& task_id) = 0;

  struct AgentWindow {
    bool task_window = false;  // else a shadow window
    std::string task_id;
    ixo_framework::WindowId window = 0;
    std::string profile_id;
    std::string agent_name;
    bool persistent = false;
    bool incognito = false;
    uint64_t now = 0;
  };
  // An agent window arrived; the manager may add members (compact JSON, each
  // "key":value, comma-separated) to the requester's reply.
  virtual void RegisterWindow(const AgentWindow& window, std::string* reply_members) = 0;
  // The window closed: true when it was an agent window it released.
  virtual bool ReleaseWindow(ixo_framework::WindowId window) = 0;

  // The agent activity tracker: an agent works in the tab, or the shell side
  // claimed it for one.
  virtual bool IsTabActive(int32_t /*tab*/) const { return false; }
  virtual bool IsTabClaimed(int32_t /*tab*/) const { return false; }
  virtual void ClaimTab(int32_t /*tab*/) {}
  virtual void ReleaseTab(int32_t /*tab*/) {}
  // A shell window goes away: an overlay covering it closes.
  virtual void DropOverlayOn(IxoHostedShell* /*shell*/) {}
  // Closes every shadow window, logging the reason.
  virtual void CloseAllShadows(const std::string& /*reason*/) {}
  // The shadow task bound to that engine window; "" when none.
  virtual std::string ShadowTaskAtWindow(int64_t /*window*/) const { return std::string(); }
  // The shadow window of the task; 0 when none.
  virtual int64_t ShadowWindowOfTask(const std::string& /*task_id*/) const { return 0; }
  // Whether a shadow window of some task runs in the profile.
  virtual bool ShadowUsesProfile(const std::string& /*profile_id*/) const { return false; }
  // The agent's own name of the task; "" when unknown.
  virtual std::string AgentNameOfTask(const std::string& /*task_id*/) const {
    return std::string();
  }
};

// Ends the running watch when `shell` shows its task's lent browser; answers
// whether it did. What a person does there (a link, an import) is theirs: in
// the agent's browser it would act on the task and go with its Space.
inline bool EndWatchShownIn(IxoAgentSpacesAccess& agents, const IxoHostedShell& shell) {
  if (shell.HandedOverTask().empty() || !IsAgentSpaceId(shell.CurrentSpaceId())) return false;
  if (!agents.WatchHandedOver() || agents.WatchedTaskId() != shell.HandedOverTask()) return false;
  agents.EndWatch(/*refocus=*/true, std::string());
  return true;
}

}  // namespace ixo_client
