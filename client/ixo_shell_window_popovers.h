// The popovers of one shell window's buttons: downloads, archive, tab search
// and the library's downloads, through the popovers' own interface (a
// stand-in until one is set). Owned by the window's menus. UI thread.
#pragma once

#include "ixo_windows.h"

#include <memory>

#include "ixo_shell_popovers_access.h"
#include "ixo_shell_window_menus.h"

namespace ixo_client {

class IxoShellWindowPopovers final {
 public:
  explicit IxoShellWindowPopovers(IxoShellWindowMenus& menus);
  ~IxoShellWindowPopovers();
  IxoShellWindowPopovers(const IxoShellWindowPopovers&) = delete;
  IxoShellWindowPopovers& operator=(const IxoShellWindowPopovers&) = delete;

  IxoShellPopoversAccess& access();
  void set_access(std::unique_ptr<IxoShellPopoversAccess> popovers);
  // The downloads popover under its button.
  void ToggleDownloads();

 private:
  IxoShellWindowMenus& menus_;
  IxoShellWindow& shell_;
  std::unique_ptr<IxoShellPopoversAccess> access_;
};

}  // namespace ixo_client
