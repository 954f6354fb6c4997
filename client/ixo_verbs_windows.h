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
class IxoWindowsController;

// `windows` outlives the dispatcher's handlers.
void RegisterWindowVerbs(IxoControlDispatcher& dispatcher, IxoWindowsController& windows);

// What the window-layout verb answers for one shell window: its computed
// chrome rectangles and the states of the parts it draws.
base::DictValue WindowLayoutJson(IxoWindowsController& windows, IxoShellWindow& shell);

}  // namespace ixo_client
