// The bookmarks bar's chips over one shell window: a press on a chip opens its
// bookmark, and a folder chip or the chevron opens the folder's menu, whose
// pick opens that bookmark. Owned by the window's menus. UI thread.
#pragma once

#include "ixo_windows.h"

#include <string>
#include <vector>

#include "ixo_menu_bookmark_source.h"
#include "ixo_shell_window_menus.h"

namespace ixo_client {

class IxoShellWindowBookmarksBar final {
 public:
  explicit IxoShellWindowBookmarksBar(IxoShellWindowMenus& menus);
  IxoShellWindowBookmarksBar(const IxoShellWindowBookmarksBar&) = delete;
  IxoShellWindowBookmarksBar& operator=(const IxoShellWindowBookmarksBar&) = delete;

  // The chip the window last painted at `index`.
  void PressChip(int index);
  // The folder's menu under `chip` (the bar's own row when `folderId` is
  // empty), from its `firstEntry`th entry.
  void ShowFolderMenu(const RECT& chip, const std::string& folderId, int firstEntry);
  std::vector<BookmarkMenuEntry> FolderEntries(const std::string& parent, int depth);

 private:
  IxoShellWindowMenus& menus_;
  IxoShellWindow& shell_;
};

}  // namespace ixo_client
