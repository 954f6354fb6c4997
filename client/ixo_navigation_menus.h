// The right-click menus of the reload button (normal, hard, empty cache) and
// of the back and forward buttons (the engine's navigation entries with their
// favicons, then the full history). Builders are pure over the engine's
// answers; runners act on the target window only while the shell window
// still hosts its browser. UI thread.
#pragma once

#include <string_view>
#include <vector>

#include "ixo_menu_commands.h"
#include "ixo_menu_model.h"

namespace ixo_client {

inline constexpr size_t kHistoryLabelMaxUnits = 70;
inline constexpr int32_t kEmptyCacheAndHardReloadCommand = 33009;

std::vector<IxoMenuItem> BuildReloadMenu();
// False when nothing ran.
bool RunReloadCommand(IxoMenuCommands& host, ixo_framework::WindowId target,
                      const IxoMenuPick& pick);

// The entry items of the engine's JSON (favicons asked of `framework` for
// `target`, which may be null), then the full-history item; empty when no
// element is an object with an integer "id".
std::vector<IxoMenuItem> BuildNavigationHistoryMenu(std::string_view entriesJson,
                                                    ixo_framework::IxoFramework* framework,
                                                    ixo_framework::WindowId target, bool incognito);

// 0 in a secondary pane or without Ctrl; with Ctrl, 2 with Shift, else 1.
int32_t HistoryEntryDisposition(bool secondary, bool ctrl, bool shift);

// "nav.historyEntry" goes to the entry; "nav.showFullHistory" is the caller's
// (it runs the application menu's history command). False when nothing ran.
bool RunHistoryEntryCommand(IxoMenuCommands& host, ixo_framework::WindowId target,
                            int32_t disposition, const IxoMenuPick& pick);

}  // namespace ixo_client
