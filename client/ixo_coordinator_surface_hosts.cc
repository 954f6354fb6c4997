// The thin host slots the coordinator gives the surface coordinator: lookups
// in its own tables, no state of their own.
#include "ixo_coordinator.h"

namespace ixo_client {

IxoHostedShell* IxoCoordinator::ShellForTab(ixo_framework::TabId tab) {
  const std::optional<ixo_framework::WindowId> window = window_cache_.WindowOfTab(tab);
  if (!window) return nullptr;
  IxoHostedShell* shell = shell_table_.FindByKey(*window);
  return shell && shell->ActiveBrowserId() == *window ? shell : nullptr;
}

void IxoCoordinator::InvalidateShellForTab(ixo_framework::TabId tab) {
  if (IxoHostedShell* shell = ShellForTab(tab)) shell->InvalidateModel();
}

}  // namespace ixo_client
