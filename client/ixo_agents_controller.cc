// The agent tasks as the shell windows and the agent Space manager reach the
// client: mostly one-line forwards to the manager, the end of a watch (which
// gives the watching window its user Space back when the task's browser was
// never lent to it), the auto-view and the hand-off prompt.
#include "ixo_agents_controller.h"

#include <set>

#include "ixo_agent_space_manager.h"
#include "ixo_coordinator_context.h"
#include "ixo_engine_profiles_service.h"
#include "ixo_handoff_prompt.h"
#include "ixo_logging.h"
#include "ixo_neighbour_services.h"
#include "ixo_preferences.h"
#include "ixo_shell_table.h"
#include "ixo_shell_window.h"
#include "ixo_windows_controller.h"

namespace ixo_client {

IxoAgentSpaceManager* IxoAgentsController::space_manager() {
  return dynamic_cast<IxoAgentSpaceManager*>(&context_.services.agent_spaces());
}

// ----- The shell windows' agent tasks -----

std::vector<AgentSpaceSummary> IxoAgentsController::TaskSummaries(int64_t shell_window_id) {
  return context_.services.agent_spaces().ListSummaries(shell_window_id);
}

void IxoAgentsController::WatchTask(const std::string& task_id, int64_t shell_window_id) {
  context_.services.agent_spaces().WatchTask(task_id, shell_window_id);
}

void IxoAgentsController::EndWatch(const std::string& space_id) {
  IxoAgentSpacesAccess& agents = context_.services.agent_spaces();
  const bool handed_over = agents.WatchHandedOver();
  const int64_t watcher = agents.EndWatch(/*refocus=*/true, space_id);
  if (watcher == 0 || handed_over || space_id.empty()) return;
  // Ending the watch ran window code: look the window up again.
  const IxoHostedShell* shell = context_.shell_table.Resolve(watcher);
  if (!shell || shell->CurrentSpaceId() == space_id) return;
  (void)windows_.ShowSpaceInWindow(watcher, space_id, nullptr, nullptr, nullptr);
}

void IxoAgentsController::ReleaseTaskWindow(const std::string& task_id, HWND window) {
  context_.services.agent_spaces().ReleaseTaskWindow(task_id, window);
}

void IxoAgentsController::TakeControl(const std::string& task_id) {
  context_.services.agent_spaces().TakeControl(task_id);
}

void IxoAgentsController::ReturnControl(const std::string& task_id) {
  context_.services.agent_spaces().ReturnControl(task_id);
}

void IxoAgentsController::CompleteTask(const std::string& task_id) {
  context_.services.agent_spaces().CompleteTask(task_id);
}

void IxoAgentsController::AutoView() {
  const IxoPreferences& preferences = context_.preferences;
  if (!preferences.CdpAgentAccessEnabled() || !preferences.AgentSpaceAutoView()) return;
  IxoAgentSpacesAccess& agents = context_.services.agent_spaces();
  const std::string watched = agents.WatchedTaskId();
  const std::vector<IxoAgentSpacesAccess::AgentSpace> spaces = agents.AgentSpaces();
  if (!watched.empty()) {
    for (const auto& space : spaces) {
      if (space.task_id != watched) continue;
      if (space.status == "running" || space.state == 1) return;
      break;
    }
  }
  const IxoAgentSpacesAccess::AgentSpace* best = nullptr;
  for (const auto& space : spaces) {
    if (space.status != "running" || space.state != 0 || space.engine_window <= 0) continue;
    if (!best || space.ordinal < best->ordinal) best = &space;
  }
  if (!best || best->task_id == watched) return;
  LOG(INFO) << "[IxoAgent] autoview: surfacing running task " << best->task_id;
  IxoHostedShell* shown = windows_.FirstWindowedShell();
  agents.WatchTask(best->task_id, shown ? context_.shell_table.IdOf(shown) : 0);
}

void IxoAgentsController::RelayCardResponse(const std::string& agent_session,
                                            const std::string& payload) {
  // Agents that merely share a program name must not hear the answer.
  const std::set<int64_t> connections =
      context_.services.control_dispatcher().ConnectionsWithCapability(agent_session);
  if (connections.empty()) return;
  context_.services.control_server().SendToConnections("notification.response", payload,
                                                       connections);
}

std::string IxoAgentsController::AgentProfileName() {
  IxoEngineProfilesService& profiles = context_.services.profiles();
  const std::string& stored = context_.preferences.data().agent_fallback_profile_id;
  if (!stored.empty() && profiles.ProfileExists(stored)) return stored;
  for (const ProfileEntry& profile : profiles.ListProfiles()) {
    if (profile.id.empty() || profile.name != kReservedAgentProfile) continue;
    // Found by its reserved name (the stored id was lost): remembered again.
    host_.MarkDedicatedAgentProfile(profile.id);
    return profile.id;
  }
  return std::string();
}

bool IxoAgentsController::AgentProfileCreationPending() const {
  return context_.services.profiles().HasPendingAgentProfileCreation();
}

// ----- The agent Space manager's host -----

IxoHostedShell* IxoAgentsController::ShellForAgentWindow(int64_t window) {
  return context_.shell_table.Resolve(window);
}

IxoHostedShell* IxoAgentsController::ShellForWindow(int64_t window) {
  return context_.shell_table.Resolve(window);
}

IxoHostedShell* IxoAgentsController::UserShellShowingTask(const std::string& task_id) {
  if (task_id.empty()) return nullptr;
  for (IxoHostedShell* shell : context_.shell_table.All()) {
    if (shell->IsAgentShell()) continue;
    if (shell->HandedOverTask() == task_id || shell->PreviousHandedOverTask() == task_id) {
      return shell;
    }
  }
  return nullptr;
}

int64_t IxoAgentsController::ShellIdOf(const IxoHostedShell* shell) {
  return context_.shell_table.IdOf(shell);
}

void IxoAgentsController::LinkWindowToShell(int64_t window, int64_t shell_window) {
  ShellTable& table = context_.shell_table;
  if (shell_window != 0) {
    table.Link(window, shell_window);
  } else if (table.Find(window)) {
    table.Link(window, window);
  } else {
    table.Unlink(window);
  }
}

void IxoAgentsController::NotifyAgentSpacesChanged() {
  NotifyUnpausedCallbacks(context_.shell_table.shells());
}

void IxoAgentsController::CompletePendingReply(int64_t reply_id, std::string json) {
  context_.services.control_dispatcher().CompletePendingReply(reply_id, json);
}

void IxoAgentsController::NotifyAllShells() { NotifyCallbacks(context_.shell_table.shells()); }

void IxoAgentsController::EmitAgentEvent(const std::string& name, const std::string& payload_json) {
  context_.services.control_server().PushEvent(name, payload_json);
}

// The manager asks for it on a hand-off.
void IxoAgentsController::ShowHandoffPrompt(const std::string& task_id,
                                            const std::string& message) {
  auto* owner = dynamic_cast<IxoShellWindow*>(windows_.FirstWindowedShell());
  // Behind the sign-in gate the question would stand alone over it, its
  // switch watching the task in the hidden window. The task stays handed
  // over, as the sidebar and the pill show once the window is back.
  if (owner && owner->HeldByGate()) return;
  ixo_client::ShowHandoffPrompt(owner, task_id, message, &prompt_services_);
}

// The manager closes it when control changes.
void IxoAgentsController::CloseHandoffPrompt(const std::string& task_id) {
  DismissHandoffPrompt(task_id);
}

}  // namespace ixo_client
