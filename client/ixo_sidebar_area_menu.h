// The sidebar area menu (plain, Space and compact forms), the finish-task
// menu, the address field's edit menu and the bookmarks-bar folder entries.
// Builders are pure; the area picks belong to the shell window. UI thread.
#pragma once

#include <string>
#include <vector>

#include "ixo_menu_bookmark_source.h"
#include "ixo_menu_model.h"

namespace ixo_client {

struct SpaceAreaMenuContext;

struct SidebarAreaMenuContext {
  bool incognito = false;
  bool incognitoSpace = false;
  bool noTabs = false;
  bool canReopen = false;
  int32_t layoutMode = 1;
  bool canDeleteSpace = false;
  bool canChangeProfile = false;
  std::string spaceProfileId;
  std::vector<IxoMenuChoice> profiles;
  bool spaceForm = false;
  bool compactForm = false;
  bool buttonsSubmenu = false;
  bool showProfile = false;
  bool showDownloads = false;
  bool showArchive = false;
  bool showFeedback = false;
  bool chatInBottomBar = false;
  bool showChat = false;
  bool chatInTopBar = false;
  bool topBarChat = false;

  void AppendButtonsSubmenu(std::vector<IxoMenuItem>* items) const;
};

std::vector<IxoMenuItem> BuildSidebarAreaMenu(const SidebarAreaMenuContext& context);
// The menu's context from the facts the shell fills for its Space-area menu.
SidebarAreaMenuContext SidebarAreaContextOf(const SpaceAreaMenuContext& facts);
std::vector<IxoMenuItem> BuildFinishTaskMenu();
// Shown by the omnibox on a right click in its address edit.
std::vector<IxoMenuItem> BuildAddressEditMenu(bool hasSelection, bool hasText, bool canPaste,
                                              bool canUndo);

// The bookmarks under the folder ("" is the Space's root), folders with their
// children, cut below the sixth level and at repeated folders; titles fall
// back to the URL.
std::vector<BookmarkMenuEntry> BookmarkBarEntries(IxoMenuBookmarkSource* source, int64_t shellId,
                                                 const std::string& parent, int depth);

}  // namespace ixo_client
