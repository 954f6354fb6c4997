// The lazy-restore automation verbs of the test rig:
// "agentSpace.lazyRestore.ghosts" reports the engine's parked windows with
// what the session restore follows of them, ".restore" restores the previous
// session (armed or at once), and ".materialize" / ".drop" build or discard
// one parked window. UI thread (the dispatcher's); the context and the session
// restore's host outlive the dispatcher; before the engine is ready each
// answers "no_framework".
#pragma once

namespace ixo_client {

class IxoControlDispatcher;
class IxoCoordinatorRestoreHost;
struct IxoCoordinatorContext;

void RegisterLazyRestoreVerbs(IxoControlDispatcher& dispatcher, IxoCoordinatorContext& context,
                              IxoCoordinatorRestoreHost& restore);

}  // namespace ixo_client
