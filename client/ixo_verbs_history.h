// The history and archive automation verbs of the test rig:
// "agentSpace.history.page" reads and drives the history page a shell window
// shows, "agentSpace.history.query" asks the engine's history straight, and
// "agentSpace.archive.list/set/run/restore" read, configure, sweep and
// restore the tab archive. UI thread (the dispatcher's); the windows
// controller outlives the dispatcher. Answers that come later (a query, a restore) are
// dropped when the dispatcher is gone by then.
#pragma once

namespace ixo_client {

class IxoControlDispatcher;
class IxoWindowsController;

void RegisterHistoryVerbs(IxoControlDispatcher& dispatcher, IxoWindowsController& windows);

}  // namespace ixo_client
