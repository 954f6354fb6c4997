// Apart from the shell window's sources: the menu model's headers and the
// shell's painting headers do not build together.
#include "ixo_menu_model.h"
#include "ixo_shell_window_split.h"

namespace ixo_client {

std::string RunSplitPaneMenu(HWND owner, const std::vector<SplitMenuItem>& items, POINT screen,
                             const IxoPalette* palette) {
  std::vector<IxoMenuItem> menu;
  for (const SplitMenuItem& item : items) {
    if (item.id.empty()) {
      menu.push_back(IxoMenuItem::InitSeparator());
      continue;
    }
    IxoMenuItem entry(item.id, item.label);
    entry.enabled = item.enabled;
    menu.push_back(std::move(entry));
  }
  IxoMenuAnchor anchor;
  anchor.owner = owner;
  anchor.x = screen.x;
  anchor.y = screen.y;
  anchor.trackFlags = TPM_RIGHTALIGN;
  anchor.palette = palette;
  return ShowMenuModel(menu, anchor).id;
}

}  // namespace ixo_client
