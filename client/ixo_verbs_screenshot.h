// The screenshot automation verbs: "agentSpace.screenshot.capture" starts a
// full-page or area capture of a shell window as the menu does,
// "agentSpace.screenshot.state" reads the capture's status with the editor's
// state, "agentSpace.screenshot.export" saves the open editor's picture and
// "agentSpace.screenshot.close" closes it. UI thread (the dispatcher's).
#pragma once

namespace ixo_client {

class IxoAgentsController;
class IxoControlDispatcher;

// `agents` outlives the dispatcher's handlers.
void RegisterScreenshotVerbs(IxoControlDispatcher& dispatcher, IxoAgentsController& agents);

}  // namespace ixo_client
