// The history page's automation verb: "agentSpace.history.page" reads the
// state of the history page a shell window shows and runs one named action
// on it. UI thread (the dispatcher's); the shell table outlives the verb.
#pragma once

namespace ixo_client {

class IxoControlDispatcher;
class ShellTable;

bool RegisterHistoryPageVerb(IxoControlDispatcher& dispatcher, ShellTable& shells);

}  // namespace ixo_client
