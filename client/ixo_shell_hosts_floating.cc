// Right clicks on the floating sidebar: the shell's context menus, laid out
// and placed for the panel while it routes the click.
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_shell_window_menus.h"
#include "ixo_shell_window_right_click.h"

namespace ixo_client {

POINT IxoShellWindowHosts::ClientPointToScreen(POINT client) {
  HWND from = floatingNesting_ > 0 && floating_.window() ? floating_.window() : hwnd_;
  if (from) ClientToScreen(from, &client);
  return client;
}

void IxoShellWindowHosts::OnPanelRightClick(POINT client) {
  IxoShellWindowMenus* menus = shell_.menus();
  if (!menus) return;
  ++floatingNesting_;
  if (strip_) strip_->Rebuild();
  menus->right_click().OnChromeRightClick(client.x, client.y);
  --floatingNesting_;
  if (floatingNesting_ == 0 && strip_) strip_->Rebuild();
  if (floating_.window()) InvalidateRect(floating_.window(), nullptr, FALSE);
}

}  // namespace ixo_client
