// Tabs that leave every window: the engine reports no tab closing of its own,
// so a tab counts as closed once no cached window holds it after a window's
// report or close. A tab moved to another window is found there and kept.
#include "ixo_coordinator.h"

namespace ixo_client {

std::vector<ixo_framework::TabId> IxoCoordinator::CachedTabsOf(
    ixo_framework::WindowId window) const {
  std::vector<ixo_framework::TabId> tabs;
  if (const ixo_framework::WindowSnapshot* snapshot = window_cache_.Find(window)) {
    for (const ixo_framework::WindowSnapshotTab& tab : snapshot->tabs) tabs.push_back(tab.tab_id);
  }
  return tabs;
}

void IxoCoordinator::ForgetTabsGone(const std::vector<ixo_framework::TabId>& tabs) {
  for (ixo_framework::TabId tab : tabs) {
    if (!window_cache_.WindowOfTab(tab)) services_->surfaces().ForgetClosedTab(tab);
  }
}

}  // namespace ixo_client
