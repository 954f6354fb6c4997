// The agent status verbs: what a connection may do (its access, tasks and
// the verb names it may call), what exists (windows, tasks, profiles an agent
// Space may run in), and for the test rig the outbound telemetry's state and
// the analytics events tracked since the process started. They only read;
// UI thread, inside the dispatcher.
#pragma once

namespace ixo_client {

class IxoAgentsController;
class IxoControlDispatcher;

// Both outlive the dispatcher's handlers.
void RegisterStatusVerbs(IxoControlDispatcher& dispatcher, IxoAgentsController& agents);

}  // namespace ixo_client
