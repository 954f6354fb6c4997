// The shell window's Space-area menu: context, themed menu and commands.
#include <vector>

#include "ixo_extension_shelf.h"
#include "ixo_i18n.h"
#include "ixo_incognito_close.h"
#include "ixo_prompt_variants.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_shell_window_menus.h"
#include "ixo_shell_window_space_commands.h"
#include "ixo_sidebar_area_menu.h"
#include "ixo_space_area_menu.h"
#include "ixo_text_conversion.h"

namespace ixo_client {

// The pick is offered to three takers in turn: RunSpaceAreaCommand, then the Space commands, then
// the chain of ids below. The first to accept it ends the run, and an id that none of them knows
// has no effect.
void IxoShellWindowHosts::ShowSpaceAreaMenu(POINT point, bool spaceVariant, std::string spaceId,
                                            bool buttonVariant) {
  if (!menuServices_ || !hwnd_) return;
  // Settled once, before the menu opens, so the context and the command that follows act on the
  // same Space even if the current one changes meanwhile.
  if (spaceId.empty()) spaceId = shell_.CurrentSpaceId();
  SpaceAreaWindowFacts facts;
  facts.incognitoWindow = params_.incognito;
  facts.noTabs = !view_ || view_->TabRows().empty();
  facts.layoutMode = shell_.layout_mode();
  facts.sidebarExtension = shell_.extension_shelf().model().sidebarExtensionPresent;
  IxoShellWindowMenus* menus = shell_.menus();
  if (!menus) return;
  facts.canReopen = menus->commands().IsEnabled(IxoCommand::kReopenClosedTab);
  const SpaceAreaMenuContext context =
      FillSpaceAreaMenuContext(*menuServices_, facts, spaceId, spaceVariant, buttonVariant);
  const IxoMenuPick pick =
      menus->ShowItems(BuildSidebarAreaMenu(SidebarAreaContextOf(context)), point, TPM_RIGHTBUTTON);
  // The window or its services may be gone by the time the menu returns, so both are tested again
  // before use.
  if (pick.id.empty() || !hwnd_ || !menuServices_) return;
  const POINT screen = ClientPointToScreen(point);
  const SpaceAreaMenuItem chosen{pick.id, pick.value, pick.wideValue, false};
  if (RunSpaceAreaCommand(*menuServices_, chosen)) return;
  if (menus->spaces().RunAreaMenuCommand(chosen, spaceId, screen)) return;
  if (chosen.id == "area.profile") {
    // The profile's name comes from synced data: a placeholder argument only.
    const std::wstring title = ProfileChangeTitle(WideToUtf8(chosen.label));
    // The Space keeps its profile unless the prompt is confirmed.
    if (ConfirmPrompt(hwnd_, title.c_str(),
                      I18nString("app.changeSpaceProfileConfirmation.profileScopedMessage"),
                      nullptr, /*destructive=*/true)) {
      menuServices_->SetSpaceProfile(spaceId, chosen.value);
    }
  } else if (chosen.id == "area.closeIncognitoSpace") {
    ConfirmCloseIncognitoSpace(hwnd_, incognitoServices_, spaceId);
  } else if (chosen.id == "area.setTheme") {
    // An empty rectangle marks a point: a pick at screen position 400,300 gives 400,300,400,300.
    // It is built from `screen`, since `point` is in client coordinates.
    shell_.ShowSpaceThemeAt(RECT{screen.x, screen.y, screen.x, screen.y}, spaceId);
  }
}

}  // namespace ixo_client
