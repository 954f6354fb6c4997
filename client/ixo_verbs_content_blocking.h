// The content-blocking automation verbs of the test rig:
// "agentSpace.contentBlocking.get" reads a profile's blocking as Settings
// shows it, ".set" makes one change as Settings does, and ".siteMenu" reads
// what the site menu shows for a window's page, first flipping the site's
// blocking row when asked. UI thread (the dispatcher's); the windows
// controller outlives the dispatcher; every answer is immediate.
#pragma once

namespace ixo_client {

class IxoControlDispatcher;
class IxoWindowsController;

void RegisterContentBlockingVerbs(IxoControlDispatcher& dispatcher, IxoWindowsController& windows);

}  // namespace ixo_client
