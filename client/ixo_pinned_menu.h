// The context menu of a pinned tab or saved split in the pinned grid, the
// pieces the bookmark menu shares with it (pane copy items, replacing the
// saved address with the live tab's, the split pane editor) and the check
// of an address a user typed. UI thread; builders are pure.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ixo_menu_commands.h"
#include "ixo_menu_model.h"
#include "ixo_tab_selection_entry.h"

namespace ixo_client {

struct PinnedMenuState {
  bool isSplit = false;
  int32_t paneCount = 1;
  bool horizontal = false;
  bool hasLiveTabs = false;
  bool canReplaceUrl = false;
  bool hasProposedTitle = false;
  bool hasCustomIcon = false;
  int32_t mediaState = 0;
};

PinnedMenuState PinnedMenuStateOf(const TabSelectionEntry& row, bool canReplaceUrl,
                                  bool hasProposedTitle, int32_t mediaState);
std::vector<IxoMenuItem> BuildPinnedMenu(const PinnedMenuState& state);
// The "Edit" submenu of a single saved row: edit the address, replace it with
// the live tab's, and with its title too. `keyBase` names the catalogue keys
// ("sidebar.pinnedTabContextMenu" or "sidebar.bookmarkContextMenu").
IxoMenuItem MakeEditAddressSubmenu(const char* prefix, const char* keyBase, bool canReplaceUrl,
                                   bool hasProposedTitle);
void AppendPaneCopyItems(const char* prefix, int32_t paneCount, std::vector<IxoMenuItem>* items);
// The copy items of a saved row (pane copies for a split, else copyUrl) and
// its mute toggle when its live tabs are known (media state 1 or 2).
void AppendSavedRowCopyAndMediaItems(const char* prefix, bool isSplit, int32_t paneCount,
                                     int32_t mediaState, std::vector<IxoMenuItem>* items);

bool TitleMatchesCandidate(const std::wstring& title, std::wstring candidate);
std::wstring ProposedTitleForReplace(const std::wstring& tabTitle, const std::wstring& savedTitle,
                                     const std::wstring& tabUrl);
// The URL of the row's live tab when it differs from the saved one (and the
// title worth saving with it); empty for folders, splits, incognito windows
// and tabs in splits or side surfaces.
std::string LiveUrlForReplace(const TabSelectionEntry& row,
                              const ixo_framework::WindowSnapshot* cached, bool incognito,
                              std::wstring* proposedTitle);

// The address prompt of a saved row titled with `titleKey`; an answer that is
// not empty is saved in one undo step. False when nothing was saved.
bool EditSavedRowUrl(IxoMenuCommands& host, const TabSelectionEntry& row, const char* titleKey);
// Saves the live tab's address (and the proposed title when asked and not
// empty) in one undo step.
void ReplaceSavedUrl(IxoMenuCommands& host, const TabSelectionEntry& row,
                     const std::string& liveUrl, const std::wstring& proposedTitle, bool withTitle);

// Edits the panes of a saved split (pinned selects the pinned texts); false
// when nothing was saved.
bool EditSplitPanes(IxoMenuCommands& host, const std::string& guid, bool pinned);

// Runs a pick of the pinned menu; `liveUrl` and `proposedTitle` are what
// LiveUrlForReplace gave before the menu opened. False when nothing ran.
bool RunPinnedMenuCommand(IxoMenuCommands& host, ixo_framework::WindowId window,
                          const TabSelectionEntry& row, const std::string& liveUrl,
                          const std::wstring& proposedTitle, const IxoMenuPick& pick);

}  // namespace ixo_client
