// The test rig's verbs of the import window: "agentSpace.import.open" opens it
// as the app menu does, "agentSpace.import.status" reads its state and whether
// an import runs, "agentSpace.import.drive" presses one of its controls. UI
// thread (the dispatcher's); agent connections never hold their access class.
#pragma once

namespace ixo_client {

class IxoControlDispatcher;
class IxoImportController;

// The controller outlives the dispatcher.
void RegisterImportVerbs(IxoControlDispatcher& dispatcher, IxoImportController& controller);

}  // namespace ixo_client
