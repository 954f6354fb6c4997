// The verbs that act on an agent task's window or a page an agent drives:
// open a tab in the task's window, measure the page area its user sees, move
// the watcher overlay's cursor and play its input effects, capture the window
// as a PNG, distil a tab into a reader article, map DevTools target ids to
// tab ids, and read or answer a page's JavaScript dialog. UI thread (the
// dispatcher's).
#pragma once

namespace ixo_client {

class IxoAgentsController;
class IxoControlDispatcher;

void RegisterAgentWindowVerbs(IxoControlDispatcher& dispatcher, IxoAgentsController& agents);

}  // namespace ixo_client
