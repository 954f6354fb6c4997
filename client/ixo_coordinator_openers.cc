// The About window, opened over its owner through its own interface
// (ixo_app_windows_access.h); a link it opens becomes a tab of the front
// shell window's own Space.
#include "ixo_coordinator.h"

#include <memory>

#include "ixo_window_lifecycle_controller.h"

namespace ixo_client {

void IxoCoordinator::RequestAbout(HWND owner) {
  std::weak_ptr<IxoCoordinator*> alive = alive_;
  services_->about_window().Show(owner, [alive](const std::string& url) {
    std::shared_ptr<IxoCoordinator*> self = alive.lock();
    if (!self || !*self) return;
    IxoCoordinator& coordinator = **self;
    ShellTable& table = coordinator.shell_table();
    int64_t id = 0;
    // A window showing an agent's lent browser gets the link in its own Space.
    if (const IxoHostedShell* front = coordinator.window_lifecycle().FrontWindowForLink()) {
      for (const auto& [shell_id, entry] : table.shells()) {
        if (entry.shell.get() == front) id = shell_id;
      }
    }
    if (id <= 0) id = table.FirstLiveId();
    if (id <= 0) return;
    coordinator.windows().OpenUrlInShellWindow(id, url);
    // Opening the tab reports the window again: look the shell window up anew.
    if (IxoHostedShell* shell = table.Resolve(id)) shell->BringToFront();
  });
}

}  // namespace ixo_client
