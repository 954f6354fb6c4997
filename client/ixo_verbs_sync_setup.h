// The test rig's verbs of the sync setup window: "agentSpace.sync.setup.open"
// opens it as Settings > Sync's button does, "agentSpace.sync.setup.status"
// reads its page and state, "agentSpace.sync.setup.drive" presses one of its
// controls by name. UI thread (the dispatcher's); agent connections never
// hold their access class.
#pragma once

namespace ixo_client {

class IxoControlDispatcher;
class IxoSyncController;

void RegisterSyncSetupVerbs(IxoControlDispatcher& dispatcher, IxoSyncController& sync);

}  // namespace ixo_client
