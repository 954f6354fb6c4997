// Finding shell windows: the one in front, the one under a point or hosting a
// Space, and what a shell window shows (its Space and profile, engine window,
// live URL, active tab and favicon). Reads only the shell table, the engine
// window cache and the Space manager.
#include "ixo_windows_controller.h"

#include "ixo_coordinator_context.h"
#include "ixo_engine_pixels.h"
#include "ixo_engine_window_cache.h"
#include "ixo_neighbour_services.h"
#include "ixo_shell_table.h"
#include "ixo_space_kinds.h"

namespace ixo_client {

// Queries here change nothing and work on what the shell table, the window cache and the Space
// manager hold at the moment of the call. Two kinds of id run side by side: shell window ids,
// which key the shell table, and engine window ids, which key the cache. EngineWindowOfShell leads
// from the first to the second, and the URL, tab and favicon lookups build on it. A lookup that
// finds nothing answers with null, 0, false or an empty string, though a few fall back to a first
// shell or a default Space.
IxoHostedShell* IxoWindowsController::ForegroundShellWindow() const {
  const std::vector<IxoHostedShell*> live = context_.shell_table.Live();
  if (live.empty()) return nullptr;
  HWND foreground = GetForegroundWindow();
  for (IxoHostedShell* shell : live) {
    if (foreground && shell->window_handle() == foreground) return shell;
  }
  // When another program is in front, the first live shell stands in, so null means that no shell
  // is live, not that none has the foreground.
  return live.front();
}

HWND IxoWindowsController::ForegroundShellHwnd() const {
  const IxoHostedShell* shell = ForegroundShellWindow();
  return shell ? shell->window_handle() : nullptr;
}

// Skips live shells whose handle is still null, which ForegroundShellWindow may return.
IxoHostedShell* IxoWindowsController::FirstWindowedShell() const {
  for (IxoHostedShell* shell : context_.shell_table.Live()) {
    if (shell->window_handle()) return shell;
  }
  return nullptr;
}

HWND IxoWindowsController::AnyShellWindowHandle() const {
  for (IxoHostedShell* shell : context_.shell_table.All()) {
    if (HWND hwnd = shell->window_handle()) return hwnd;
  }
  return nullptr;
}

IxoHostedShell* IxoWindowsController::ShellForTab(TabId tab) const {
  const std::optional<WindowId> window = context_.window_cache.WindowOfTab(tab);
  if (!window) return nullptr;
  IxoHostedShell* shell = context_.shell_table.FindByKey(*window);
  // The shell must be presenting that very window. If the tab sits in window 7 while its shell
  // presents window 9, the answer is null.
  return shell && shell->ActiveBrowserId() == *window ? shell : nullptr;
}

HWND IxoWindowsController::CardAnchor() const {
  IxoHostedShell* chosen = ForegroundShellWindow();
  const HWND hwnd = chosen ? chosen->window_handle() : nullptr;
  // A fallback shell from ForegroundShellWindow may be hidden, and a card must not hang on a
  // window that cannot be seen.
  return hwnd && IsWindowVisible(hwnd) ? hwnd : nullptr;
}

int64_t IxoWindowsController::ShellWindowAtPoint(POINT screen_point,
                                                 int64_t excluded_shell_id) const {
  HWND under = WindowFromPoint(screen_point);
  // The point may hit a child window, so the search climbs to the top-level window before
  // comparing it with the shells' handles.
  HWND root = under ? GetAncestor(under, GA_ROOT) : nullptr;
  if (!root) return 0;
  for (const auto& [id, entry] : context_.shell_table.shells()) {
    // Excluding a shell does not look behind it: if the excluded window is the topmost one at the
    // point, no other entry matches its root and the answer is 0.
    if (id != excluded_shell_id && entry.shell && entry.shell->window_handle() == root) return id;
  }
  return 0;
}

int64_t IxoWindowsController::ShellWindowForSpace(const std::string& space_id) const {
  int64_t first = 0;
  for (const auto& [id, entry] : context_.shell_table.shells()) {
    if (entry.agent || entry.incognito || !entry.shell) continue;
    if (entry.shell->HostsSpace(space_id)) return id;
    // Remembered only as a fallback. With shells 3 and 5 and the Space hosted in 5, the answer is
    // 5; if neither hosts it, the answer is 3.
    if (first == 0 && id > 0) first = id;
  }
  return first;
}

ixo_framework::WindowId IxoWindowsController::EngineWindowForSpace(
    const std::string& space_id) const {
  if (space_id.empty()) return 0;
  // An agent Space's browser may sit in an agent window; incognito windows
  // never answer.
  const bool agent_space = IsAgentSpaceId(space_id);
  for (const auto& [id, entry] : context_.shell_table.shells()) {
    if (!entry.shell || entry.incognito || (entry.agent && !agent_space)) continue;
    const std::map<std::string, WindowId> browsers = entry.shell->SpaceBrowsers();
    auto it = browsers.find(space_id);
    // A shell that lists the Space with no engine window yet is passed over, so a later shell can
    // still answer.
    if (it != browsers.end() && it->second > 0) return it->second;
  }
  return 0;
}

std::string IxoWindowsController::CurrentUserSpaceId() const {
  if (IxoHostedShell* first = context_.shell_table.FirstLive()) {
    const std::string space = first->CurrentSpaceId();
    if (!IsIncognitoSpaceId(space)) return space;
  }
  return context_.services.space_manager().DefaultSpaceId();
}

bool IxoWindowsController::SpaceAndProfileOfWindow(int64_t shell_window_id,
                                                   std::string* profile_id,
                                                   std::string* space_id) const {
  const ShellTable& shells = context_.shell_table;
  const IxoHostedShell* shell = shells.Find(shell_window_id);
  if (!shell || shells.IsIncognito(shell_window_id)) return false;
  const std::string space = shell->CurrentSpaceId();
  if (IsIncognitoSpaceId(space)) return false;
  std::string profile = "Default";
  std::string known;
  // The profile stays "Default" when the manager does not know the Space. Both out-parameters may
  // be null, and neither is written when the method returns false.
  if (context_.services.space_manager().FindSpace(space, &known)) profile = known;
  if (space_id) *space_id = space;
  if (profile_id) *profile_id = profile;
  return true;
}

ixo_framework::WindowId IxoWindowsController::EngineWindowOfShell(int64_t shell_window_id) const {
  // The shell's own rule: the presented window wins over its Space order.
  const IxoHostedShell* shell = context_.shell_table.Resolve(shell_window_id);
  const WindowId window = shell ? shell->ActiveBrowserId() : 0;
  return window > 0 ? window : 0;
}

ixo_framework::WindowId IxoWindowsController::EngineWindowOfShellOr(int64_t id) const {
  const WindowId window = EngineWindowOfShell(id);
  // With no engine window for the shell, the id comes back unchanged, so the result is not always
  // a valid engine window.
  return window > 0 ? window : id;
}

std::string IxoWindowsController::LiveUrlOfWindow(int64_t shell_window_id) const {
  const WindowId window = EngineWindowOfShell(shell_window_id);
  const WindowSnapshot* snapshot = window > 0 ? context_.window_cache.Find(window) : nullptr;
  return snapshot ? snapshot->url : std::string();
}

ixo_framework::TabId IxoWindowsController::ActiveTabOfWindow(WindowId window) const {
  const WindowSnapshotTab* tab = context_.window_cache.ActiveTab(window);
  return tab ? tab->tab_id : 0;
}

// Both size pointers must be non-null; they are zeroed first so that each early return leaves a
// defined size beside the empty string.
std::string IxoWindowsController::ActiveFaviconOfWindow(int64_t shell_window_id, int32_t* width,
                                                        int32_t* height) const {
  *width = 0;
  *height = 0;
  const WindowId window = EngineWindowOfShell(shell_window_id);
  const TabId tab = ActiveTabOfWindow(window);
  if (!context_.framework || tab <= 0) return std::string();
  std::string favicon;
  TabFaviconBase64(context_.framework, window, tab, &favicon, width, height);
  return favicon;
}

}  // namespace ixo_client
