// The coordinator as the sidebar tab drag's view of the other shell windows:
// which one lies under the pointer, moving dragged tabs into the Space it
// shows, and where a torn-off tab's new window should appear.
#include "ixo_coordinator.h"

#include <algorithm>
#include <set>

#include "ixo_menu_directional_close.h"

namespace ixo_client {

int64_t IxoCoordinator::WindowUnderPoint(POINT screen, int64_t excludeShell) {
  return ShellWindowAtPoint(screen, excludeShell);
}

bool IxoCoordinator::MoveTabsToShell(int64_t fromShell, int32_t firstTab, int32_t secondTab,
                                     int64_t targetShell) {
  IxoHostedShell* from = shell_table_.Find(fromShell);
  IxoHostedShell* to = shell_table_.Find(targetShell);
  if (!from || !to || !framework_ || firstTab <= 0 || fromShell == targetShell) return false;
  if (shell_table_.IsIncognito(fromShell) != shell_table_.IsIncognito(targetShell)) return false;
  const std::string space = to->CurrentSpaceId();
  const ixo_framework::WindowSnapshot* snapshot = window_cache_.Find(from->ActiveBrowserId());
  if (space.empty() || !snapshot) return false;
  // A pane leaves with its whole split, in the window's tab order.
  std::set<int> wanted{firstTab};
  if (secondTab > 0) wanted.insert(secondTab);
  wanted = ExpandToWholeSplits(snapshot->tabs, wanted);
  std::vector<TabId> tabs;
  for (const ixo_framework::WindowSnapshotTab& tab : snapshot->tabs) {
    if (wanted.count(tab.tab_id)) tabs.push_back(tab.tab_id);
  }
  if (tabs.empty()) return false;
  const IxoSpaceUndo::GroupScope group(
      SpaceUndo(), fromShell,
      tabs.size() > 1 ? "spaceUndo.action.moveTabsToSpace" : "spaceUndo.action.moveTabToSpace",
      {space});
  return MoveTabsToSpace(fromShell, tabs, space, /*move=*/true);
}

void IxoCoordinator::NoteNewWindowPoint(POINT screen) {
  new_window_point_ = screen;
  new_window_point_tick_ = std::max<uint64_t>(Now(), 1);
}

std::optional<POINT> IxoCoordinator::TakeNewWindowPoint() {
  constexpr uint64_t kAnchorLifeMs = 4000;
  const uint64_t noted = new_window_point_tick_;
  new_window_point_tick_ = 0;
  if (noted == 0 || Now() - noted > kAnchorLifeMs) return std::nullopt;
  return new_window_point_;
}

}  // namespace ixo_client
