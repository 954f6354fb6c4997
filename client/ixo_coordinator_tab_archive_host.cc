/*
 * Answers the tab archive's questions by passing each on to the shared context or the windows
 * controller, and keeps no state beyond those two references. Lists are built anew for each call,
 * so they are snapshots that go stale as windows open and close. Engine window ids and shell ids
 * are different keys: ShellIdForEngineWindow and EngineWindowOfShell convert between them. Lookups
 * that find nothing mostly fall back to a neutral value, such as 0 or the preferences' palette.
 */
#include "ixo_coordinator_tab_archive_host.h"

#include "ixo_coordinator_context.h"
#include "ixo_coordinator_toast_palette.h"
#include "ixo_engine_window_cache.h"
#include "ixo_hosted_shell.h"
#include "ixo_neighbour_services.h"
#include "ixo_preferences.h"
#include "ixo_shell_table.h"
#include "ixo_windows_controller.h"

namespace ixo_client {

using ixo_framework::TabId;
using ixo_framework::WindowId;

ixo_framework::IxoFramework* IxoCoordinatorTabArchiveHost::ArchiveFramework() {
  return context_.framework;
}

const ixo_framework::WindowSnapshot* IxoCoordinatorTabArchiveHost::FindEngineWindow(
    WindowId window) {
  return context_.window_cache.Find(window);
}

std::vector<IxoArchiveSpace> IxoCoordinatorTabArchiveHost::ArchiveSpaces() {
  std::vector<IxoArchiveSpace> spaces;
  for (const SpaceSummary& space : windows_.AllSpaces()) {
    // A Space sync hides on this device is no place to restore into.
    if (space.sync_hidden) continue;
    spaces.push_back(IxoArchiveSpace{space.id, space.name, space.profile_id});
  }
  return spaces;
}

WindowId IxoCoordinatorTabArchiveHost::EngineWindowForSpace(const std::string& space_id) {
  return windows_.EngineWindowForSpace(space_id);
}

// A tab in an engine window that no shell hosts counts as "normal".
std::string IxoCoordinatorTabArchiveHost::TabKind(WindowId window, TabId tab) {
  const IxoHostedShell* shell = context_.shell_table.FindByKey(window);
  return shell ? shell->TabKindName(tab) : std::string("normal");
}

// A kiosk entry without a window object is still listed, with a null handle, so callers must
// expect one.
std::vector<IxoArchiveKiosk> IxoCoordinatorTabArchiveHost::KioskWindows() {
  std::vector<IxoArchiveKiosk> kiosks;
  for (const auto& [window, kiosk] : context_.shell_table.kiosks()) {
    kiosks.push_back(IxoArchiveKiosk{window, kiosk ? kiosk->window_handle() : nullptr});
  }
  return kiosks;
}

std::string IxoCoordinatorTabArchiveHost::CurrentSpaceId() {
  return windows_.CurrentUserSpaceId();
}

// An agent working in the tab keeps it open, and a claimed tab keeps the
// agent's activity there from going quiet.
bool IxoCoordinatorTabArchiveHost::TabHeldByAgent(TabId tab) {
  return context_.services.agent_spaces().IsTabActive(tab);
}

int32_t IxoCoordinatorTabArchiveHost::KioskIdleMinutes() {
  return context_.preferences.data().kiosk_auto_archive_interval;
}

int64_t IxoCoordinatorTabArchiveHost::KioskEnabledAt() {
  return context_.preferences.data().kiosk_auto_archive_enabled_at;
}

void IxoCoordinatorTabArchiveHost::SetKioskIdleMinutes(int32_t minutes, int64_t now) {
  context_.preferences.SetKioskAutoArchiveInterval(minutes, now);
}

// The controller gives a shell, not its id, so the id is found by comparing pointers. The result
// is 0 both when no shell is in the foreground and when the table does not hold it.
int64_t IxoCoordinatorTabArchiveHost::ForegroundShellId() {
  const IxoHostedShell* foreground = windows_.ForegroundShellWindow();
  if (!foreground) return 0;
  for (const auto& [id, entry] : context_.shell_table.shells()) {
    if (entry.shell.get() == foreground) return id;
  }
  return 0;
}

void IxoCoordinatorTabArchiveHost::SwitchWindowToSpace(int64_t shell_id,
                                                       const std::string& space_id) {
  windows_.SwitchWindowToSpace(shell_id, space_id);
}

std::optional<int64_t> IxoCoordinatorTabArchiveHost::ShellIdForEngineWindow(WindowId window) {
  return context_.shell_table.IdForKey(window);
}

std::vector<IxoArchiveShell> IxoCoordinatorTabArchiveHost::LiveShells() {
  std::vector<IxoArchiveShell> shells;
  for (const auto& [id, entry] : context_.shell_table.shells()) {
    // Agent shells, entries without a shell and closing shells are left out. Incognito shells stay
    // in, marked by the last field, so the caller must decide about them.
    if (entry.agent || !entry.shell || entry.shell->closing()) continue;
    // Behind the sign-in gate a toast would stand over the gate, its button
    // opening the archive in the signed-out session's hidden window.
    if (entry.shell->HeldByGate()) continue;
    shells.push_back(IxoArchiveShell{id, entry.shell->window_handle(), entry.incognito});
  }
  return shells;
}

bool IxoCoordinatorTabArchiveHost::SpaceAndProfileOfWindow(int64_t shell_id,
                                                           std::string* profile_id,
                                                           std::string* space_id) {
  return windows_.SpaceAndProfileOfWindow(shell_id, profile_id, space_id);
}

IxoPalette IxoCoordinatorTabArchiveHost::ShellPalette(int64_t shell_id) {
  // The shell may have gone since the caller got its id; the toast then takes the general
  // appearance colours.
  if (const IxoHostedShell* shell = context_.shell_table.Find(shell_id)) {
    return ShellToastPalette(context_.services, context_.preferences, *shell);
  }
  return context_.preferences.Palette();
}

WindowId IxoCoordinatorTabArchiveHost::EngineWindowOfShell(int64_t shell_id) {
  return windows_.EngineWindowOfShell(shell_id);
}

}  // namespace ixo_client
