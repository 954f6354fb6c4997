// Pages opened as tabs of a shell window, and the settings window opened over
// the one in front.
#include "ixo_windows_controller.h"

#include "ixo_coordinator_context.h"
#include "ixo_framework.h"
#include "ixo_neighbour_services.h"
#include "ixo_shell_table.h"

namespace ixo_client {
namespace {

// Page requests all end in OpenUrlInShellWindow, which maps the shell window id to an engine
// window and asks the framework for a tab; without a framework, a URL or a live shell they do
// nothing. The settings methods pass the foreground shell's handle, which may be null, and open
// the window before choosing a section or Space.
constexpr char kEngineSettingsUrl[] = "chrome://settings";

}  // namespace

void IxoWindowsController::OpenUrlInShellWindow(int64_t shell_window_id, const std::string& url) {
  ixo_framework::IxoFramework* const framework = context_.framework;
  if (!framework || url.empty()) return;
  TabId ignored = 0;
  // The call needs somewhere to put the new tab's id, which no caller here uses.
  framework->OpenTab(&ignored, EngineWindowOfShellOr(shell_window_id), url.c_str());
}

void IxoWindowsController::OpenUrlInFirstLiveShell(const std::string& url) {
  const int64_t id = context_.shell_table.FirstLiveId();
  if (id > 0) OpenUrlInShellWindow(id, url);
}

void IxoWindowsController::OpenEngineSettingsPage() { OpenUrlInFirstLiveShell(kEngineSettingsUrl); }

void IxoWindowsController::OpenSettingsWindow() {
  context_.services.settings_window().Open(ForegroundShellHwnd());
}

void IxoWindowsController::OpenSettingsAtSection(const std::string& section) {
  IxoSettingsWindowAccess& settings = context_.services.settings_window();
  settings.Open(ForegroundShellHwnd());
  settings.ShowSection(section);
}

void IxoWindowsController::OpenSettingsAtSpace(const std::string& space_id) {
  IxoSettingsWindowAccess& settings = context_.services.settings_window();
  settings.Open(ForegroundShellHwnd());
  settings.ShowSpace(space_id);
}

}  // namespace ixo_client
