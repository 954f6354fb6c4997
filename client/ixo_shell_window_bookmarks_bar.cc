/*
 * Turns a press on a bookmarks bar chip into an opened bookmark or a folder menu. PressChip sorts
 * the press into overflow, folder or bookmark; the first two go through ShowFolderMenu, which
 * waits for a pick and opens it through the sidebar view.
 */
#include "ixo_shell_window_bookmarks_bar.h"

#include <algorithm>

#include "ixo_i18n.h"
#include "ixo_menu.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_shell_window_row_commands.h"
#include "ixo_sidebar_area_menu.h"
#include "ixo_sidebar_model_host.h"

namespace ixo_client {

IxoShellWindowBookmarksBar::IxoShellWindowBookmarksBar(IxoShellWindowMenus& menus)
    : menus_(menus), shell_(menus.shell()) {}

void IxoShellWindowBookmarksBar::PressChip(int index) {
  const std::vector<BookmarkBarHit>& chips = shell_.bookmark_hits();
  if (index < 0 || index >= static_cast<int>(chips.size())) return;
  // A copy: the bar is painted again while a menu runs.
  const BookmarkBarHit chip = chips[index];
  if (chip.overflow) {
    ShowFolderMenu(chip.rect, std::string(), chip.index);
    // Armed once the menu has returned, with the chip's rectangle as the area to guard.
    menus_.ArmPressGuard(chip.rect);
    return;
  }
  IxoShellWindowHosts* hosts = shell_.hosts();
  IxoSidebarViewAccess* view = hosts ? hosts->sidebar_view() : nullptr;
  // The chip's index comes from the last paint, and the rows may have shrunk since, so it is
  // checked against the current list.
  if (!view || chip.index < 0 || chip.index >= static_cast<int>(view->BookmarkRows().size())) {
    return;
  }
  const SidebarItemRow row = view->BookmarkRows()[chip.index];
  if (row.folder) {
    ShowFolderMenu(chip.rect, row.itemId, 0);
    menus_.ArmPressGuard(chip.rect);
  } else if (!row.url.empty()) {
    view->OpenItemUrl(row.itemId, row.url);
  }
}

std::vector<BookmarkMenuEntry> IxoShellWindowBookmarksBar::FolderEntries(const std::string& parent,
                                                                         int depth) {
  return ::ixo_client::BookmarkBarEntries(menus_.row_commands().BookmarkSource(), shell_.shell_id(),
                                          parent, depth);
}

void IxoShellWindowBookmarksBar::ShowFolderMenu(const RECT& chip, const std::string& folderId,
                                                int firstEntry) {
  if (!shell_.params().sidebar_model) return;
  const std::vector<BookmarkMenuEntry> entries = FolderEntries(folderId, 0);
  std::vector<IxoMenuItem> items =
      BookmarkBarOverflowItems(entries, static_cast<size_t>(std::max(firstEntry, 0)));
  if (items.empty()) {
    // An empty menu shows as nothing at all: the click would seem lost.
    IxoMenuItem empty(std::string(), I18nString("app.bookmarksMenu.emptyFolderPlaceholder"));
    empty.enabled = false;
    items.push_back(std::move(empty));
  }
  const IxoMenuPick pick = menus_.ShowItems(items, POINT{chip.left, chip.bottom}, 0);
  // The window may have been destroyed while the menu was open, so it is checked before the hosts
  // are used.
  if (pick.id != "bar.open" || !shell_.window_handle()) return;
  IxoShellWindowHosts* hosts = shell_.hosts();
  if (IxoSidebarViewAccess* view = hosts ? hosts->sidebar_view() : nullptr) {
    view->OpenItemUrl(pick.value, pick.value2);
  }
}

}  // namespace ixo_client
