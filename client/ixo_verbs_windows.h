// The window, menu and navigation verbs: opening and closing browser windows,
// navigating them, their profile, bounds and drawn layout, the application
// menu, and back/forward/reload/stop. UI thread (the dispatcher's); the
// handlers keep no state, reach the shell table, window cache and engine
// through the windows controller and fail with an empty result the dispatcher
// completes with the target's error.
#pragma once

#include "ixo_json_value.h"

namespace ixo_client {

class IxoControlDispatcher;
class IxoShellWindow;
class IxoSpaceUndoController;
class IxoWindowsController;

// `windows` and `undo` (which the layout reports) outlive the dispatcher's
// handlers.
void RegisterWindowVerbs(IxoControlDispatcher& dispatcher, IxoWindowsController& windows,
                         IxoSpaceUndoController& undo);

// What the window-layout verb answers for one shell window: its computed
// chrome rectangles, the states of the parts it draws and its undo history.
base::DictValue WindowLayoutJson(IxoWindowsController& windows, IxoSpaceUndoController& undo,
                                 IxoShellWindow& shell);

}  // namespace ixo_client
