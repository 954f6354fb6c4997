// The context menu of a tab group header: new tab in the group, rename,
// colour, ungroup, close and the optional close-before/after pair, and what
// each pick does to the engine's group inside one Space undo step. UI thread.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "ixo_menu_commands.h"
#include "ixo_menu_directional_close.h"
#include "ixo_menu_model.h"

namespace ixo_client {

struct TabGroupColor {
  const char* name;
  COLORREF value;
};
// The nine colours in menu order.
const std::vector<TabGroupColor>& TabGroupColors();

struct TabGroupColorChoice {
  std::string name;
  bool checked = false;
};
// One choice per colour, checked where the value equals `current` exactly.
std::vector<TabGroupColorChoice> TabGroupColorChoices(COLORREF current);

std::vector<IxoMenuItem> BuildTabGroupMenu(const std::vector<TabGroupColorChoice>& colors,
                                           const DirectionalCloseFlags& flags);

// Tabs of the snapshot in the group; empty without a snapshot.
std::set<int> TabIdsOfGroup(const ixo_framework::WindowSnapshot* snapshot,
                            const std::string& token);

// Runs the pick on the group of the engine window once the menu has closed;
// false when nothing ran (window gone, no framework, unknown id).
bool RunTabGroupCommand(IxoMenuCommands& host, ixo_framework::WindowId window,
                        const std::string& token, const std::wstring& title,
                        const IxoMenuPick& pick);

}  // namespace ixo_client
