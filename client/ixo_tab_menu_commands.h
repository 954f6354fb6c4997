// What a pick of the tab menu does: sidebar edits through IxoMenuCommands,
// engine calls through IxoFramework, the clipboard and the folder prompt; and
// the closing of tab lists shared with the other row menus. UI thread; each
// call re-checks the window and the framework after the menu has returned.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ixo_menu_commands.h"
#include "ixo_menu_model.h"
#include "ixo_tab_menu.h"
#include "ixo_tab_selection_entry.h"

namespace ixo_client {

// Runs the pick on the row of the engine window; ids the tab menu does not
// build do nothing. False when nothing ran.
bool RunTabMenuCommand(IxoMenuCommands& host, ixo_framework::WindowId window,
                       const TabSelectionEntry& row, const TabMenuState& state,
                       const IxoMenuPick& pick);

// The new-folder prompt, prefilled with the default name; the UTF-8 name, or
// nothing when cancelled.
std::optional<std::string> PromptNewFolderName(IxoMenuCommands& host);

// Reopenable through the coordinator, else in one engine call, else one by one.
void CloseTabs(IxoMenuCommands& host, ixo_framework::WindowId window,
               const std::vector<int32_t>& tabs);
// The tabs of the list the engine's record of the window still holds, in order.
std::vector<int32_t> TabsTheEngineHolds(IxoMenuCommands& host, ixo_framework::WindowId window,
                                        const std::vector<int32_t>& tabs);
void CloseTabsBeside(IxoMenuCommands& host, ixo_framework::WindowId window,
                     const std::set<int>& reference, bool after);
void SetTabsMuted(ixo_framework::IxoFramework* framework, ixo_framework::WindowId window,
                  const std::vector<int32_t>& tabs, bool muted);
// The URL of the pane the decimal text names; the first pane's otherwise.
std::string PaneUrlOf(const TabSelectionEntry& row, const std::string& paneText);
// The URL a copy verb of a row menu copies: "copyRight" the second pane,
// "copyPane" the pane `value` names, any other the first pane.
std::string CopiedUrlOf(const TabSelectionEntry& row, const std::string& verb,
                        const std::string& value);
// The copy and mute verbs the pinned and bookmark menus share ("copyUrl",
// "copyLeft", "copyRight", "copyPane", "mute", "unmute" on the row's live
// tabs); nothing when `verb` is none of them, else whether it ran.
std::optional<bool> RunSavedRowCopyOrMute(IxoMenuCommands& host, ixo_framework::WindowId window,
                                          const TabSelectionEntry& row, const std::string& verb,
                                          const std::string& value);
// Opens a copy of the row (a split with all its panes) beside it.
void DuplicateRow(ixo_framework::IxoFramework* framework,
                  const ixo_framework::WindowSnapshot* cached, ixo_framework::WindowId window,
                  const TabSelectionEntry& row);

}  // namespace ixo_client
