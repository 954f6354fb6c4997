// Presenting a window or a Space, moving tabs between windows and into
// Spaces (a pane leaves with its whole split), and the value and tear-off
// point one window hands to the next.
#include "ixo_windows_controller.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "ixo_coordinator_context.h"
#include "ixo_engine_window_cache.h"
#include "ixo_menu_directional_close.h"
#include "ixo_neighbour_services.h"
#include "ixo_preferences.h"
#include "ixo_shell_table.h"
#include "ixo_space_kinds.h"
#include "ixo_space_undo.h"

namespace ixo_client {

namespace {

constexpr uint64_t kHandOverLifetimeMs = 4000;
constexpr uint64_t kNewWindowPointLifeMs = 4000;

bool MayMoveInto(const ShellTable& table, int64_t shell_id, const IxoHostedShell& shell,
                 const std::string& space_id) {
  if (space_id == shell.CurrentSpaceId()) return false;
  return !table.IsIncognito(shell_id) || IsIncognitoSpaceId(space_id);
}

}  // namespace

void IxoWindowsController::RevealEngineWindow(WindowId window) {
  ShellTable& shells = context_.shell_table;
  IxoHostedShell* shell = shells.FindByKey(window);
  if (!shell) return;
  if (shell->ActiveBrowserId() != window) {
    const std::map<std::string, WindowId> browsers = shell->SpaceBrowsers();
    for (const std::string& space : shell->SpaceOrder()) {
      auto it = browsers.find(space);
      if (it != browsers.end() && it->second == window) {
        shell->PresentSpace(space);
        break;
      }
    }
  }
  // Presenting may have closed the shell window: look it up again.
  if (IxoHostedShell* again = shells.FindByKey(window)) {
    again->BringToFront();
    again->InvalidateModel();
  }
}

bool IxoWindowsController::ShowSpaceInWindow(int64_t shell_window_id, const std::string& space_id,
                                             bool* joined_request, bool* requested,
                                             const WindowRequest* request) {
  if (joined_request) *joined_request = false;
  if (requested) *requested = false;
  ShellTable& shells = context_.shell_table;
  IxoHostedShell* shell = shells.Resolve(shell_window_id);
  int64_t shell_id = 0;
  for (const auto& [id, entry] : shells.shells()) {
    if (entry.shell.get() == shell) shell_id = id;
  }
  std::string profile;
  if (!shell || !context_.services.space_manager().FindSpace(space_id, &profile) ||
      shells.IsIncognito(shell_id) || shells.IsAgent(shell_id) || shell->closing()) {
    return false;
  }
  // Given pages call for a browser of their own: the one the window holds
  // may be closing (a Space re-bound to another profile).
  if (!request && shell->HostsSpace(space_id)) {
    // A browser whose window is already gone cannot be shown.
    if (!shell->PresentSpace(space_id)) return false;
    // Presenting runs window code: look the shell window up again.
    IxoHostedShell* again = shells.Find(shell_id);
    if (again && !again->closing()) host_.NoteActiveSpace(space_id);
    host_.PublishSpacesAndRules();
    return true;
  }
  if (!context_.framework) return false;
  WindowRequest browser;
  browser.kind = WindowRequestKind::kSpaceBrowser;
  browser.slot = shell_id;
  browser.space_id = space_id;
  if (request) browser.urls = request->urls;
  if (requested) *requested = true;
  if (joined_request) {
    *joined_request =
        shells.FindRecord(shell_id, space_id) || shells.FindTakeover(shell_id, space_id);
  }
  return host_.RequestSpaceBrowser(std::move(browser), nullptr);
}

// --- Tabs between windows ------------------------------------------------------------

bool IxoWindowsController::MoveTabsBetweenWindows(int64_t from_shell_id, TabId tab,
                                                  TabId second_tab, int64_t to_shell_id) {
  ShellTable& shells = context_.shell_table;
  const EngineWindowCache& cache = context_.window_cache;
  IxoHostedShell* from = shells.Find(from_shell_id);
  IxoHostedShell* to = shells.Find(to_shell_id);
  if (!from || !to || !context_.framework) return false;
  if (shells.IsIncognito(from_shell_id) != shells.IsIncognito(to_shell_id)) return false;
  const WindowId source = from->ActiveBrowserId();
  const WindowId target = to->ActiveBrowserId();
  std::vector<TabId> tabs = {tab, second_tab};
  if (const ixo_framework::WindowSnapshotTab* known = cache.FindTab(source, tab);
      known && !known->split_id.empty()) {
    for (const ixo_framework::WindowSnapshotTab& other : cache.Find(source)->tabs) {
      if (other.split_id == known->split_id &&
          std::find(tabs.begin(), tabs.end(), other.tab_id) == tabs.end()) {
        tabs.push_back(other.tab_id);
      }
    }
  }
  bool all_moved = true;
  for (TabId id : tabs) {
    if (id <= 0) continue;
    // Each move reports the windows again: ask the cache afresh every time.
    ixo_framework::IxoFramework* framework = context_.framework;
    if (!framework || !cache.FindTab(source, id) || !framework->MoveTab(source, id, target)) {
      all_moved = false;
    }
  }
  if (!all_moved) return false;
  // The moved tab lands where the new-tab preference puts arriving tabs; its
  // split partners keep their places beside it.
  if (IxoHostedShell* again = shells.Find(to_shell_id)) again->PlaceArrivingTab(target, tab);
  if (IxoHostedShell* again = shells.Find(from_shell_id)) again->InvalidateModel();
  if (IxoHostedShell* again = shells.Find(to_shell_id)) again->InvalidateModel();
  return true;
}

// --- Tabs into a Space -----------------------------------------------------------------

bool IxoWindowsController::MoveTabToSpace(int64_t shell_window_id, TabId tab,
                                          const std::string& space_id, bool move) {
  ShellTable& shells = context_.shell_table;
  IxoHostedShell* shell = shells.Find(shell_window_id);
  if (!shell || !context_.framework || !MayMoveInto(shells, shell_window_id, *shell, space_id)) {
    return false;
  }
  return TransferTab(shell, shell->ActiveBrowserId(), tab, space_id, move);
}

bool IxoWindowsController::MoveTabsToSpace(int64_t shell_window_id,
                                           const std::vector<TabId>& tabs,
                                           const std::string& space_id, bool move,
                                           WindowId into) {
  ShellTable& shells = context_.shell_table;
  IxoHostedShell* shell = shells.Find(shell_window_id);
  if (!shell || !context_.framework || tabs.empty() ||
      !MayMoveInto(shells, shell_window_id, *shell, space_id)) {
    return false;
  }
  std::vector<TabId> order = tabs;
  // Tabs that open at the top arrive in reverse, so reversing keeps their order.
  const IxoPreferences& preferences = context_.preferences;
  if (preferences.NewTabsAtTop() && preferences.data().layout_mode != 2) {
    std::reverse(order.begin(), order.end());
  }
  const WindowId source = shell->ActiveBrowserId();
  bool any = false;
  for (TabId tab : order) {
    // A transfer may close the source shell window: stop with it.
    IxoHostedShell* still = shells.Find(shell_window_id);
    if (!still) break;
    any |= TransferTab(still, source, tab, space_id, move, into);
  }
  return any;
}

bool IxoWindowsController::TransferTab(IxoHostedShell* source_shell, WindowId source, TabId tab,
                                       const std::string& space_id, bool move,
                                       WindowId into) {
  ixo_framework::IxoFramework* framework = context_.framework;
  if (!framework) return false;
  ShellTable& shells = context_.shell_table;
  const ixo_framework::WindowSnapshotTab* cached = context_.window_cache.FindTab(source, tab);
  const std::string url = cached ? cached->url : std::string();
  WindowId target = into;
  for (IxoHostedShell* shell : shells.Live()) {
    if (target > 0) break;
    const std::map<std::string, WindowId> browsers = shell->SpaceBrowsers();
    auto it = browsers.find(space_id);
    if (it != browsers.end() && it->second > 0) target = it->second;
  }
  // Engine calls report windows and may release shell windows: the source
  // shell window is used only while the table still lists it.
  auto refresh_source = [&] {
    for (IxoHostedShell* shell : shells.All()) {
      if (shell == source_shell) shell->InvalidateModel();
    }
  };
  if (move && target > 0) {
    if (framework->MoveTab(source, tab, target)) {
      if (IxoHostedShell* shell = shells.FindByKey(target)) {
        shell->PlaceArrivingTab(target, tab);
        shell->PickSuccessorTab(target, tab);
      }
      RevealEngineWindow(target);
      refresh_source();
      return true;
    }
    if (!IsIncognitoSpaceId(space_id) || url.empty()) return false;
  } else if (url.empty()) {
    return false;
  } else if (target <= 0) {
    context_.services.url_rule_router().Route(space_id, url, source, 0);
    // The tab closes once the Space's new window has its page: a window
    // request that is refused or never answered leaves the tab where it was.
    if (move) {
      if (WindowRequest* request = shells.FindCarrying(space_id, url)) {
        request->moved_tabs.emplace_back(source, tab);
      }
    }
    refresh_source();
    return true;
  }
  framework->OpenUrlInWindow(target, url.c_str());
  if (IxoHostedShell* shell = shells.FindByKey(target)) {
    shell->ReselectAfterTabClose(target);
    shell->PlaceActiveTab(target);
  }
  RevealEngineWindow(target);
  if (move && context_.framework) context_.framework->CloseTab(source, tab);
  refresh_source();
  return true;
}

// --- What one window hands to the next ---------------------------------------------

void IxoWindowsController::StashHandOverValue(int64_t value) {
  hand_over_value_ = value;
  hand_over_tick_ = std::max<uint64_t>(host_.HandOverTickNow(), 1);
}

bool IxoWindowsController::TakeHandOverValue(int64_t* out) {
  if (hand_over_tick_ == 0) return false;
  const uint64_t stored = std::exchange(hand_over_tick_, 0);
  const int64_t value = std::exchange(hand_over_value_, 0);
  if (host_.HandOverTickNow() - stored > kHandOverLifetimeMs) return false;
  if (out) *out = value;
  return true;
}

std::optional<POINT> IxoWindowsController::TakeNewWindowPoint() {
  const uint64_t noted = new_window_point_tick_;
  new_window_point_tick_ = 0;
  if (noted == 0 || host_.HandOverTickNow() - noted > kNewWindowPointLifeMs) return std::nullopt;
  return new_window_point_;
}

// --- SidebarDragWindows ----------------------------------------------------------------

int64_t IxoWindowsController::WindowUnderPoint(POINT screen, int64_t excludeShell) {
  return ShellWindowAtPoint(screen, excludeShell);
}

bool IxoWindowsController::MoveTabsToShell(int64_t fromShell, int32_t firstTab,
                                           int32_t secondTab, int64_t targetShell) {
  ShellTable& shells = context_.shell_table;
  IxoHostedShell* from = shells.Find(fromShell);
  IxoHostedShell* to = shells.Find(targetShell);
  if (!from || !to || !context_.framework || firstTab <= 0 || fromShell == targetShell) {
    return false;
  }
  if (shells.IsIncognito(fromShell) != shells.IsIncognito(targetShell)) return false;
  const std::string space = to->CurrentSpaceId();
  const ixo_framework::WindowSnapshot* snapshot =
      context_.window_cache.Find(from->ActiveBrowserId());
  if (!snapshot) return false;
  // Both windows show the Space, or both were opened incognito and show none:
  // no Space changes, the tabs change windows.
  if (space == from->CurrentSpaceId()) {
    return MoveTabsBetweenWindows(fromShell, firstTab, secondTab, targetShell);
  }
  if (space.empty()) return false;
  // A regular window may show an incognito Space: a private tab never lands in
  // a regular Space, nor a regular tab in a private one.
  if (IsIncognitoSpaceId(from->CurrentSpaceId()) != IsIncognitoSpaceId(space)) return false;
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
      host_.SpaceUndo(), fromShell,
      tabs.size() > 1 ? "spaceUndo.action.moveTabsToSpace" : "spaceUndo.action.moveTabToSpace",
      {space});
  // The window the tabs were dropped on takes them, whichever other window
  // also keeps a browser of its Space.
  return MoveTabsToSpace(fromShell, tabs, space, /*move=*/true, to->ActiveBrowserId());
}

bool IxoWindowsController::MoveSpace(const std::string& space_id, int index) {
  return context_.services.space_manager().MoveSpace(space_id, index);
}

void IxoWindowsController::NoteNewWindowPoint(POINT screen) {
  new_window_point_ = screen;
  new_window_point_tick_ = std::max<uint64_t>(host_.HandOverTickNow(), 1);
}

}  // namespace ixo_client
