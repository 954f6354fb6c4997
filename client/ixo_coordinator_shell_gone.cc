#include "ixo_coordinator.h"

#include <optional>
#include <utility>

namespace ixo_client {

void IxoCoordinator::OnShellWindowGone(int64_t shell_id) {
  std::optional<ShellTable::Entry> entry = shell_table_.Remove(shell_id);
  if (!entry || !entry->shell) return;
  if (session_restore_) session_restore_->UnbindSlot(shell_id, false);
  if (space_undo_) space_undo_->ForgetShell(shell_id);
  // Called from the shell's own window procedure: never deleted here.
  window_lifecycle_.DeferDestruction(std::move(*entry));
}

}  // namespace ixo_client
