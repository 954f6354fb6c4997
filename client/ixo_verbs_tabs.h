// The tab verbs: list a window's tabs, open one, and activate, close, split,
// unsplit, move, group, ungroup or store tabs named by their strip index in
// the window cache. UI thread (the dispatcher's); the engine
// does the work, and a tab the cache does not hold fails without asking it.
#pragma once

namespace ixo_client {

class IxoControlDispatcher;
class IxoWindowsController;

// `windows` outlives the dispatcher's handlers.
void RegisterTabVerbs(IxoControlDispatcher& dispatcher, IxoWindowsController& windows);

}  // namespace ixo_client
