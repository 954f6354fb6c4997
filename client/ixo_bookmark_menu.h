// The context menu of a bookmark or folder row (in the sidebar or as a chip of
// the bookmarks bar), the bar's own menu, and what their picks do. UI thread;
// builders are pure.
#pragma once

#include <string>
#include <vector>

#include "ixo_menu_commands.h"
#include "ixo_menu_model.h"
#include "ixo_tab_selection_entry.h"

namespace ixo_client {

struct BookmarkMenuState {
  bool isFolder = false;
  bool isSplit = false;
  int32_t paneCount = 1;
  bool horizontal = false;
  bool canReplaceUrl = false;
  bool hasProposedTitle = false;
  int32_t mediaState = 0;
  std::vector<IxoMenuChoice> spaceChoices;
};

BookmarkMenuState BookmarkMenuStateOf(const TabSelectionEntry& row, bool canReplaceUrl,
                                      bool hasProposedTitle, int32_t mediaState,
                                      std::vector<IxoMenuChoice> spaceChoices);
std::vector<IxoMenuItem> BuildBookmarkMenu(const BookmarkMenuState& state);
std::vector<IxoMenuItem> BuildBookmarksBarMenu(bool disabled);

// False when nothing ran (window gone, unknown id, a needed interface missing).
bool RunBookmarkMenuCommand(IxoMenuCommands& host, ixo_framework::WindowId window,
                            const TabSelectionEntry& row, const std::string& liveUrl,
                            const std::wstring& proposedTitle, const IxoMenuPick& pick);
// "bar.newRootFolder": a top-level folder named by the user.
bool RunBookmarksBarCommand(IxoMenuCommands& host, const IxoMenuPick& pick);

}  // namespace ixo_client
