// The Arc migration window's automation verbs: "agentSpace.migration.open"
// opens the preview as the application menu does, ".status" reads the window
// and the migration's running flag and last report, ".drive" presses one of
// the window's controls. UI thread; the import controller outlives the
// dispatcher.
#pragma once

namespace ixo_client {

class IxoControlDispatcher;
class IxoImportController;

bool RegisterMigrationVerbs(IxoControlDispatcher& dispatcher, IxoImportController& controller);

}  // namespace ixo_client
