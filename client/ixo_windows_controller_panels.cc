// The Space panels the settings window's Spaces page opens over the front
// shell window: creating a Space and a Space's theme.
#include "ixo_windows_controller.h"

#include "ixo_coordinator_context.h"
#include "ixo_create_space_window.h"
#include "ixo_neighbour_services.h"
#include "ixo_preferences.h"
#include "ixo_shell_window.h"
#include "ixo_space_manager.h"
#include "ixo_space_theme_panel.h"

namespace ixo_client {

// Both methods work on the foreground shell and return false unless it is an IxoShellWindow with a
// handle. A null owner is replaced by that shell's own window, so the panel has an owner either
// way.
bool IxoWindowsController::OpenCreateSpacePanel(const std::string& profile_id, HWND owner) {
  auto* shell = dynamic_cast<IxoShellWindow*>(ForegroundShellWindow());
  if (!shell || !shell->window_handle()) return false;
  std::string color;
  IxoSpaceManager* manager = context_.services.space_manager().manager();
  const std::string space = shell->CurrentSpaceId();
  if (manager && manager->FindSpace(space)) color = manager->SpaceThemeId(space);
  // Reached with an empty color when there is no manager, the Space is unknown to it or its theme
  // id is empty; the preferences then supply the theme.
  if (color.empty()) color = context_.preferences.data().current_theme_id;
  OpenCreateSpaceWindow(shell, profile_id, color, context_.preferences.data().saturation,
                        owner ? owner : shell->window_handle());
  return true;
}

bool IxoWindowsController::OpenSpaceThemePanel(const std::string& space_id, HWND owner,
                                              const RECT& anchor) {
  auto* shell = dynamic_cast<IxoShellWindow*>(ForegroundShellWindow());
  if (!shell || !shell->window_handle()) return false;
  // The qualified name reaches the free function; unqualified, it would find this method instead.
  return ::ixo_client::OpenSpaceThemePanel(shell, owner ? owner : shell->window_handle(), anchor,
                                           space_id);
}

}  // namespace ixo_client
