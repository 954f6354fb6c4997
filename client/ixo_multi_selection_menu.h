// The context menu of a multi-selection in the sidebar (tab rows and saved
// bookmark and folder rows), its commands on the engine's tabs and the
// Space's bookmarks, the deletion prompt, and the selection's links text.
// UI thread; builders are pure.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "ixo_menu_bookmark_source.h"
#include "ixo_menu_commands.h"
#include "ixo_menu_model.h"
#include "ixo_tab_selection_entry.h"

namespace ixo_client {

struct MultiSelectionMenuState {
  bool incognito = false;
  std::vector<IxoMenuChoice> folderChoices;
  std::vector<IxoMenuChoice> groupChoices;
  std::vector<IxoMenuChoice> spaceChoices;
  bool canOpenAsSplit = false;
  bool hasTabs = false;
  int32_t bookmarkCount = 0;
  int32_t folderCount = 0;
};

// The selection: tab rows and saved rows (folders flagged), each in order.
struct MenuSelection {
  std::vector<TabSelectionEntry> tabs;
  std::vector<TabSelectionEntry> savedRows;
};

// Fills the state; folder choices leave out the selected folders and every
// folder below them.
MultiSelectionMenuState MultiSelectionMenuStateOf(const MenuSelection& selection, bool incognito,
                                                  std::vector<IxoMenuChoice> folderChoices,
                                                  std::vector<IxoMenuChoice> groupChoices,
                                                  std::vector<IxoMenuChoice> spaceChoices,
                                                  IxoMenuBookmarkSource* source, int64_t shellId);
std::vector<IxoMenuItem> BuildMultiSelectionMenu(const MultiSelectionMenuState& state);

// The given folders and every folder below them, walked with a visited set
// and the folder depth cap.
std::set<std::string> FolderSubtreeGuids(IxoMenuBookmarkSource& source, int64_t shellId,
                                         const std::set<std::string>& folders);
std::string TabIdsJson(const std::vector<int32_t>& ids);
// Every pane URL of the tabs, then of the saved rows, one a line.
std::string MultiSelectionLinksText(const MenuSelection& selection);
std::vector<int32_t> SelectionTabIds(const MenuSelection& selection);

// Asks before deleting the rows; true when they were deleted.
bool ConfirmDeleteBookmarks(IxoMenuCommands& host, const std::vector<TabSelectionEntry>& rows,
                            int32_t bookmarkCount, int32_t folderCount);

// Runs a pick: the selection is cleared first, then the command runs inside
// its undo step. False when nothing ran (window gone, empty pick).
bool RunMultiSelectionCommand(IxoMenuCommands& host, ixo_framework::WindowId window,
                              const MenuSelection& selection, const IxoMenuPick& pick);

}  // namespace ixo_client
