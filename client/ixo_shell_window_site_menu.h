// The site menu of one shell window: what the engine says of the active
// page's site, shown under the address field's site button, and the command
// picked there. While it is open the address field keeps its buttons.
// Owned by the window's menus. UI thread.
#pragma once

#include "ixo_windows.h"

#include "ixo_shell_window_menus.h"

namespace ixo_client {

class IxoShellWindowSiteMenu final {
 public:
  explicit IxoShellWindowSiteMenu(IxoShellWindowMenus& menus);
  IxoShellWindowSiteMenu(const IxoShellWindowSiteMenu&) = delete;
  IxoShellWindowSiteMenu& operator=(const IxoShellWindowSiteMenu&) = delete;

  // Runs the menu under `siteButton` (client) until a pick or a dismissal.
  void Show(const RECT& siteButton);
  bool open() const { return open_; }

 private:
  IxoShellWindowMenus& menus_;
  IxoShellWindow& shell_;
  bool open_ = false;
};

}  // namespace ixo_client
