// The context menu of a tab row or split row of the sidebar: the state it is
// built from and the builder that turns it into items (plain tab, split of
// two panes, split of three or four, agent tab, incognito window). Pure; the
// commands of its ids live in ixo_tab_menu_commands.h.
#pragma once

#include <vector>

#include "ixo_framework.h"
#include "ixo_menu_directional_close.h"
#include "ixo_menu_model.h"
#include "ixo_tab_selection_entry.h"

namespace ixo_client {

struct TabMenuState {
  bool isSplit = false;
  bool incognito = false;
  bool agentTab = false;
  bool userHasControl = false;
  bool splitBlocked = false;
  bool canSplitWithCurrent = false;
  bool splitHorizontal = false;
  int32_t paneCount = 1;
  int32_t activePane = -1;
  bool splitBound = false;
  bool inGroup = false;
  int32_t mediaState = 0;
  bool foldersAllowed = false;
  std::vector<IxoMenuChoice> folderChoices;
  std::vector<IxoMenuChoice> groupChoices;
  std::vector<IxoMenuChoice> spaceChoices;
  DirectionalCloseFlags closeFlags;
};

std::vector<IxoMenuItem> BuildTabMenu(const TabMenuState& state);
// The split fields of a split row from the window's snapshot: the layout of
// the engine split holding its first tab and whether that split is bound to a
// saved entry.
void FillSplitMenuState(const ixo_framework::WindowSnapshot& snapshot,
                        const TabSelectionEntry& row, TabMenuState* state);
// Where `activeTab` (the tab the sidebar shows as active) sits among a split
// row's panes, first match in pane order; -1 when it is none of them or the
// row is a plain tab.
int32_t ActivePaneOf(const TabSelectionEntry& row, int32_t activeTab);
void AppendTabGroupItems(const TabMenuState& state, std::vector<IxoMenuItem>* items);
// The mute item's state for a row's tabs: 0 when none is in the snapshot
// (which may be null), 2 when every one found there is muted, else 1.
int32_t RowMediaState(const ixo_framework::WindowSnapshot* snapshot,
                      const std::vector<int32_t>& tabs);
// Whether the clicked row can join the view's current row in a split: the
// first current row other than the clicked one, in the view's order, is a
// plain tab without an extra id or a split of fewer than four panes.
// `current` flags the rows of `rows` the view shows as current.
bool CanSplitWithCurrentRow(const std::vector<TabSelectionEntry>& rows,
                            const std::vector<bool>& current, const std::string& clickedKey);

}  // namespace ixo_client
