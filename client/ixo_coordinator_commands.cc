// Commands the shell windows and the menus ask of the coordinator: open the
// URL rules window; and the colours of a shell window's toasts.
#include "ixo_coordinator.h"
#include "ixo_coordinator_toast_palette.h"

#include "ixo_space_manager.h"

namespace ixo_client {

IxoSpaceManagerService& IxoCoordinatorUrlRulesHost::SpaceManager() {
  return coordinator_.services().space_manager();
}

IxoUrlRuleRouterService& IxoCoordinatorUrlRulesHost::UrlRuleRouter() {
  return coordinator_.services().url_rule_router();
}

std::string IxoCoordinatorUrlRulesHost::ProfileNameById(const std::string& id) {
  for (const ProfileEntry& entry : coordinator_.services().profiles().ListProfiles()) {
    if (entry.id == id) return entry.name;
  }
  return std::string();
}

// A toast speaks for its window and comes in its colours: a dark window gets a
// dark toast.
IxoPalette ShellToastPalette(IxoNeighbourServices& services, IxoPreferences& preferences,
                             const IxoHostedShell& shell) {
  IxoSpaceManager* manager = services.space_manager().manager();
  return manager ? *manager->PaletteForSpace(shell.CurrentSpaceId()) : preferences.Palette();
}

void IxoCoordinator::OpenUrlRules(HWND owner) { ShowUrlRulesWindow(url_rules_host_, owner); }

}  // namespace ixo_client
