// The agent tasks as the shell windows reach them: one-line forwards to the
// agent Space manager, and the end of a watch, which gives the watching
// window its user Space back when the task's browser was never lent to it.
#include "ixo_coordinator.h"

namespace ixo_client {

std::vector<AgentSpaceSummary> IxoCoordinator::AgentTaskSummaries(int64_t shell_window_id) {
  return services_->agent_spaces().ListSummaries(shell_window_id);
}

void IxoCoordinator::WatchAgentTask(const std::string& task_id, int64_t shell_window_id) {
  services_->agent_spaces().WatchTask(task_id, shell_window_id);
}

// Ends the watch and, when the browser was not handed over, shows space_id in the window that was
// watching. The value EndWatch returns is that window's id, with 0 for none.
void IxoCoordinator::EndAgentWatch(const std::string& space_id) {
  IxoAgentSpacesAccess& agents = services_->agent_spaces();
  // Read before EndWatch, because ending the watch may clear the state this answer comes from.
  const bool handed_over = agents.WatchHandedOver();
  const int64_t watcher = agents.EndWatch(/*refocus=*/true, space_id);
  // Three cases leave the window as it is: nobody was watching, the browser was handed over, or no
  // Space was named to go back to.
  if (watcher == 0 || handed_over || space_id.empty()) return;
  // Ending the watch ran window code: look the window up again.
  const IxoHostedShell* shell = shell_table_.Resolve(watcher);
  // The window may have closed meanwhile, or already show the wanted Space; switching again would
  // be needless work.
  if (!shell || shell->CurrentSpaceId() == space_id) return;
  ShowSpaceInWindow(watcher, space_id, nullptr, nullptr, nullptr);
}

void IxoCoordinator::ReleaseAgentTaskWindow(const std::string& task_id, HWND window) {
  services_->agent_spaces().ReleaseTaskWindow(task_id, window);
}

void IxoCoordinator::TakeAgentTaskControl(const std::string& task_id) {
  services_->agent_spaces().TakeControl(task_id);
}

void IxoCoordinator::ReturnAgentTaskControl(const std::string& task_id) {
  services_->agent_spaces().ReturnControl(task_id);
}

void IxoCoordinator::CompleteAgentTask(const std::string& task_id) {
  services_->agent_spaces().CompleteTask(task_id);
}

// ----- The agent Space manager's host -----

IxoHostedShell* IxoCoordinator::ShellForAgentWindow(int64_t window) {
  return shell_table_.Resolve(window);
}

IxoHostedShell* IxoCoordinator::ShellForWindow(int64_t window) {
  return shell_table_.Resolve(window);
}

// Finds the first live user window that holds the task now or held it just before. Agent windows
// are passed over, and null means no user window matches.
IxoHostedShell* IxoCoordinator::UserShellShowingTask(const std::string& task_id) {
  for (IxoHostedShell* shell : shell_table_.Live()) {
    if (shell->IsAgentShell()) continue;
    if (shell->HandedOverTask() == task_id || shell->PreviousHandedOverTask() == task_id) {
      return shell;
    }
  }
  return nullptr;
}

// Searches by pointer, so a shell that is not in the table gives 0, the same value the callers use
// for no window.
int64_t IxoCoordinator::ShellIdOf(const IxoHostedShell* shell) {
  for (const auto& [id, entry] : shell_table_.shells()) {
    if (entry.shell.get() == shell) return id;
  }
  return 0;
}

// Sets which shell a window id resolves to. With shell 7, window 3 is linked to 7; with shell 0,
// window 3 is linked to itself if the table knows it as a shell, and otherwise its link is
// removed.
void IxoCoordinator::LinkWindowToShell(int64_t window, int64_t shell_window) {
  if (shell_window != 0) {
    shell_table_.Link(window, shell_window);
  } else if (shell_table_.Find(window)) {
    shell_table_.Link(window, window);
  } else {
    shell_table_.Unlink(window);
  }
}

// Leaves paused callbacks out, unlike NotifyAllShells below.
void IxoCoordinator::NotifyAgentSpacesChanged() { NotifyUnpausedCallbacks(shell_table_.shells()); }

void IxoCoordinator::NotifyAllShells() { NotifyCallbacks(shell_table_.shells()); }

void IxoCoordinator::EmitAgentEvent(const std::string& name, const std::string& payload_json) {
  services_->control_server().PushEvent(name, payload_json);
}

void IxoCoordinator::ShowHandoffPrompt(const std::string& task_id, const std::string& message) {
  ShowAgentHandoffPrompt(task_id, message);
}

void IxoCoordinator::CloseHandoffPrompt(const std::string& task_id) {
  CloseAgentHandoffPrompt(task_id);
}

}  // namespace ixo_client
