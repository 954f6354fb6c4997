// The hand-off prompt as the agent Space manager asks for it: owned by the
// first live shell window with a handle, reporting its switch to the
// coordinator's own agent host.
#include "ixo_coordinator.h"

#include "ixo_handoff_prompt.h"
#include "ixo_shell_window.h"

namespace ixo_client {

// The agent Space manager asks for it on a hand-off.
void IxoCoordinator::ShowAgentHandoffPrompt(const std::string& task_id,
                                            const std::string& message) {
  IxoShellWindow* owner = nullptr;
  for (IxoHostedShell* shell : shell_table_.Live()) {
    if (shell && shell->window_handle()) {
      owner = dynamic_cast<IxoShellWindow*>(shell);
      break;
    }
  }
  ixo_client::ShowHandoffPrompt(owner, task_id, message, &shell_services_);
}

// The agent Space manager closes it when control changes.
void IxoCoordinator::CloseAgentHandoffPrompt(const std::string& task_id) {
  DismissHandoffPrompt(task_id);
}

}  // namespace ixo_client
