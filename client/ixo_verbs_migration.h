// The Arc migration window's automation verbs: "agentSpace.migration.open"
// opens the preview as the application menu does, ".status" reads the window
// and the coordinator's running flag and last report, ".drive" presses one of
// the window's controls. UI thread; the coordinator outlives the dispatcher.
#pragma once

namespace ixo_client {

class IxoControlDispatcher;
class IxoCoordinator;

bool RegisterMigrationVerbs(IxoControlDispatcher& dispatcher, IxoCoordinator& coordinator);

}  // namespace ixo_client
