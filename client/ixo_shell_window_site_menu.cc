#include "ixo_shell_window_site_menu.h"

#include "ixo_menu.h"
#include "ixo_omnibox_session_access.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_host_interfaces.h"
#include "ixo_shell_window_row_commands.h"
#include "ixo_site_menu.h"

namespace ixo_client {

using ixo_framework::TabId;
using ixo_framework::WindowId;

IxoShellWindowSiteMenu::IxoShellWindowSiteMenu(IxoShellWindowMenus& menus)
    : menus_(menus), shell_(menus.shell()) {}

void IxoShellWindowSiteMenu::Show(const RECT& siteButton) {
  ixo_framework::IxoFramework* framework = menus_.Framework();
  const WindowId window = shell_.ActiveBrowserId();
  HWND hwnd = shell_.window_handle();
  if (!framework || window <= 0 || !hwnd) return;
  TabId tab = menus_.ActiveTabId();
  std::string pageUrl;
  ShellPreferencesHost* preferences = menus_.StoredPreferences();
  const SiteMenuState state = SiteMenuStateFromJson(
      framework->GetSiteInfoJson(window, tab), preferences && preferences->AlwaysShowUrlPath(),
      &pageUrl);
  // The address field keeps its buttons while the menu is open.
  open_ = true;
  InvalidateRect(hwnd, &siteButton, FALSE);
  const POINT at{siteButton.left, siteButton.bottom + shell_.Scale(4)};
  const IxoMenuPick pick = menus_.ShowItems(BuildSiteMenu(state), at, 0);
  open_ = false;
  if (!shell_.window_handle()) return;
  // The menu took the pointer's moves: the field's tint follows where it is now.
  if (IxoOmniboxSessionAccess* omnibox = shell_.omnibox_session()) omnibox->UpdateHover(false);
  InvalidateRect(hwnd, &siteButton, FALSE);
  const WindowId after = shell_.ActiveBrowserId();
  if (pick.id.empty() || after <= 0) return;
  RunSiteMenuCommand(menus_.row_commands(), after, state, pageUrl, pick, [preferences](bool on) {
    if (preferences) preferences->SetAlwaysShowUrlPath(on);
  });
}

}  // namespace ixo_client
