// The About, settings and feedback windows, opened over the right owner
// through their own interfaces (ixo_app_windows_access.h).
#include "ixo_coordinator.h"

#include <memory>

namespace ixo_client {

namespace {

constexpr char kEngineSettingsUrl[] = "chrome://settings";

}  // namespace

void IxoCoordinator::RequestAbout(HWND owner) {
  std::weak_ptr<IxoCoordinator*> alive = alive_;
  services_->about_window().Show(owner, [alive](const std::string& url) {
    std::shared_ptr<IxoCoordinator*> self = alive.lock();
    if (!self || !*self) return;
    IxoCoordinator& coordinator = **self;
    ShellTable& table = coordinator.shell_table();
    int64_t id = 0;
    if (const IxoHostedShell* front = coordinator.windows().ForegroundShellWindow()) {
      for (const auto& [shell_id, entry] : table.shells()) {
        if (entry.shell.get() == front) id = shell_id;
      }
    }
    if (id <= 0) id = table.FirstLiveId();
    if (id <= 0) return;
    coordinator.OpenUrlInShellWindow(id, url);
    // Opening the tab reports the window again: look the shell window up anew.
    if (IxoHostedShell* shell = table.Resolve(id)) shell->BringToFront();
  });
}

void IxoCoordinator::OpenSettingsWindow() {
  services_->settings_window().Open(windows_.ForegroundShellHwnd());
}

void IxoCoordinator::OpenSettingsAtSection(const std::string& section) {
  IxoSettingsWindowAccess& settings = services_->settings_window();
  settings.Open(windows_.ForegroundShellHwnd());
  settings.ShowSection(section);
}

void IxoCoordinator::OpenSettingsAtSpace(const std::string& space_id) {
  IxoSettingsWindowAccess& settings = services_->settings_window();
  settings.Open(windows_.ForegroundShellHwnd());
  settings.ShowSpace(space_id);
}

void IxoCoordinator::OpenUrlInFirstLiveShell(const std::string& url) {
  const int64_t id = shell_table_.FirstLiveId();
  if (id > 0) OpenUrlInShellWindow(id, url);
}

void IxoCoordinator::OpenEngineSettingsPage() { OpenUrlInFirstLiveShell(kEngineSettingsUrl); }

void IxoCoordinator::OpenUrlInShellWindow(int64_t id, const std::string& url) {
  if (!framework_ || url.empty()) return;
  TabId ignored = 0;
  framework_->OpenTab(&ignored, windows_.EngineWindowOfShellOr(id), url.c_str());
}

}  // namespace ixo_client
