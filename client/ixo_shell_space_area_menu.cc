// The shell window's Space-area menu: context, themed menu and commands.
#include <vector>

#include "ixo_i18n.h"
#include "ixo_incognito_close.h"
#include "ixo_prompt_variants.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_shell_window_menus.h"
#include "ixo_shell_window_space_commands.h"
#include "ixo_space_area_menu.h"
#include "ixo_text_conversion.h"
#include "ixo_themed_menu.h"

namespace ixo_client {

void IxoShellWindowHosts::ShowSpaceAreaMenu(POINT point, bool spaceVariant, std::string spaceId,
                                            bool buttonVariant) {
  if (!menuServices_ || !hwnd_) return;
  if (spaceId.empty()) spaceId = shell_.CurrentSpaceId();
  SpaceAreaWindowFacts facts;
  facts.incognitoWindow = params_.incognito;
  facts.noTabs = !view_ || view_->TabRows().empty();
  facts.layoutMode = shell_.layout_mode();
  const SpaceAreaMenuContext context =
      FillSpaceAreaMenuContext(*menuServices_, facts, spaceId, spaceVariant, buttonVariant);
  const std::vector<SpaceAreaMenuItem> items = SpaceAreaMenuItems(context);
  if (items.empty()) return;
  HMENU menu = CreatePopupMenu();
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].id.empty()) {
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    } else {
      AppendMenuW(menu, MF_STRING | (items[i].checked ? MF_CHECKED : 0), i + 1,
                  items[i].label.c_str());
    }
  }
  const POINT screen = ClientPointToScreen(point);
  const UINT pick = static_cast<UINT>(TrackThemedPopupMenu(
      menu, TPM_RETURNCMD | TPM_NONOTIFY, screen.x, screen.y, 0, hwnd_, nullptr));
  DestroyMenu(menu);
  if (pick < 1 || pick > items.size()) return;
  const SpaceAreaMenuItem& chosen = items[pick - 1];
  if (RunSpaceAreaCommand(*menuServices_, chosen)) return;
  if (IxoShellWindowMenus* menus = shell_.menus(); menus && menus->spaces().RunAreaMenuCommand(chosen, spaceId)) {
    return;
  }
  if (chosen.id == "area.profile") {
    // The profile's name comes from synced data: a placeholder argument only.
    const std::wstring title = ProfileChangeTitle(WideToUtf8(chosen.label));
    if (ConfirmPrompt(hwnd_, title.c_str(),
                      I18nString("app.changeSpaceProfileConfirmation.profileScopedMessage"),
                      nullptr, false)) {
      menuServices_->SetSpaceProfile(spaceId, chosen.value);
    }
  } else if (chosen.id == "area.closeIncognitoSpace") {
    ConfirmCloseIncognitoSpace(hwnd_, incognitoServices_, spaceId);
  } else if (chosen.id == "area.setTheme") {
    shell_.ShowSpaceThemeAt(RECT{screen.x, screen.y, screen.x, screen.y}, spaceId);
  }
}

}  // namespace ixo_client
