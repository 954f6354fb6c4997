#include "ixo_shell_window_popovers.h"

#include "ixo_library_overlay.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_host_interfaces.h"

namespace ixo_client {

using ixo_framework::WindowId;

IxoShellWindowPopovers::IxoShellWindowPopovers(IxoShellWindowMenus& menus)
    : menus_(menus), shell_(menus.shell()) {}

IxoShellWindowPopovers::~IxoShellWindowPopovers() = default;

void IxoShellPopovers::ShowLibraryDownloads(HWND owner) {
  last_ = "library downloads";
  ShowLibraryOverlay(IxoShellWindow::FromHwnd(owner), kLibraryDownloads);
}

IxoShellPopoversAccess& IxoShellWindowPopovers::access() {
  if (!access_) access_ = std::make_unique<IxoShellPopovers>(menus_.Framework());
  return *access_;
}

void IxoShellWindowPopovers::set_access(std::unique_ptr<IxoShellPopoversAccess> popovers) {
  access_ = std::move(popovers);
}

void IxoShellWindowPopovers::ToggleDownloads() {
  SpaceOperationsHost* operations = menus_.Operations();
  const WindowId active = shell_.ActiveBrowserId();
  HWND hwnd = shell_.window_handle();
  if (!operations || !menus_.Framework() || active <= 0 || !hwnd) return;
  const IxoShellLayout layout = menus_.Layout();
  // A layout without the downloads button opens it at the menu that holds it.
  const RECT& button =
      layout.downloads.right > layout.downloads.left ? layout.downloads : layout.appMenu;
  // Through the floating panel while a press on it runs: its buttons lie there.
  access().ToggleDownloads(hwnd, menus_.ToScreen(button),
                           operations->PaletteForWindow(shell_.shell_id()), active);
}

}  // namespace ixo_client
