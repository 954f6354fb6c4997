// The test rig's verbs of the sync stack: "agentSpace.sync.status" (what the
// engine's own sync is told, the key layer, the native sync engine and the
// last key operation), "agentSpace.sync.setProfileKey" (a profile key handed
// to the engine by hand) and "agentSpace.sync.keyOp" (one operation of the
// sync key service, its outcome read later through the status). UI thread
// (the dispatcher's); agent connections never hold their access class.
#pragma once

namespace ixo_client {

class IxoControlDispatcher;
class IxoSyncController;

void RegisterSyncVerbs(IxoControlDispatcher& dispatcher, IxoSyncController& sync);

}  // namespace ixo_client
