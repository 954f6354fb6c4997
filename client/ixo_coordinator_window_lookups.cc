// What a shell window shows, as the coordinator's sidebar, menu and verb
// operations need it: its Space and profile, its engine window, live URL,
// active tab and favicon; the window for a Space; binding a tab to a row.
// Reads only the shell table, the engine window cache and the Space manager.
#include "ixo_coordinator.h"
#include "ixo_engine_pixels.h"
#include "ixo_space_kinds.h"

namespace ixo_client {

bool IxoCoordinator::SpaceAndProfileOfWindow(int64_t shell_window_id, std::string* profile_id,
                                             std::string* space_id) {
  const IxoHostedShell* shell = shell_table_.Find(shell_window_id);
  if (!shell || shell_table_.IsIncognito(shell_window_id)) return false;
  const std::string space = shell->CurrentSpaceId();
  if (IsIncognitoSpaceId(space)) return false;
  std::string profile = "Default";
  std::string known;
  if (services_->space_manager().FindSpace(space, &known)) profile = known;
  if (space_id) *space_id = space;
  if (profile_id) *profile_id = profile;
  return true;
}

WindowId IxoCoordinator::EngineWindowOfShell(int64_t shell_window_id) const {
  // The shell's own rule: the presented window wins over its Space order.
  const IxoHostedShell* shell = shell_table_.Resolve(shell_window_id);
  const WindowId window = shell ? shell->ActiveBrowserId() : 0;
  return window > 0 ? window : 0;
}

WindowId IxoCoordinator::EngineWindowOfShellOr(int64_t id) const {
  const WindowId window = EngineWindowOfShell(id);
  return window > 0 ? window : id;
}

std::string IxoCoordinator::LiveUrlOfWindow(int64_t shell_window_id) const {
  const WindowId window = EngineWindowOfShell(shell_window_id);
  const WindowSnapshot* snapshot = window > 0 ? window_cache_.Find(window) : nullptr;
  return snapshot ? snapshot->url : std::string();
}

TabId IxoCoordinator::ActiveTabOfWindow(WindowId window) const {
  const WindowSnapshotTab* tab = window_cache_.ActiveTab(window);
  return tab ? tab->tab_id : 0;
}

std::string IxoCoordinator::ActiveFaviconOfWindow(int64_t shell_window_id, int32_t* width,
                                                  int32_t* height) {
  *width = 0;
  *height = 0;
  const WindowId window = EngineWindowOfShell(shell_window_id);
  const TabId tab = ActiveTabOfWindow(window);
  if (!framework_ || tab <= 0) return std::string();
  std::string favicon;
  TabFaviconBase64(framework_, window, tab, &favicon, width, height);
  return favicon;
}

int64_t IxoCoordinator::ShellWindowForSpace(const std::string& space_id) const {
  int64_t first = 0;
  for (const auto& [id, entry] : shell_table_.shells()) {
    if (entry.agent || entry.incognito || !entry.shell) continue;
    if (entry.shell->HostsSpace(space_id)) return id;
    if (first == 0 && id > 0) first = id;
  }
  return first;
}

void IxoCoordinator::BindTab(WindowId window, TabId tab, const std::string& item_id) {
  if (!framework_) return;
  framework_->SetTabBinding(window, tab, item_id.c_str());
  window_cache_.Refresh(framework_, window);
}

void IxoCoordinator::OpenUrlInShellWindow(int64_t id, const std::string& url) {
  if (!framework_ || url.empty()) return;
  TabId ignored = 0;
  framework_->OpenTab(&ignored, EngineWindowOfShellOr(id), url.c_str());
}

}  // namespace ixo_client
