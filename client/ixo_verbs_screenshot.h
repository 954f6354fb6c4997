// The screenshot automation verbs: "agentSpace.screenshot.state" reads the
// capture's status with the editor's state, "agentSpace.screenshot.export"
// saves the open editor's picture and "agentSpace.screenshot.close" closes
// it. UI thread (the dispatcher's).
#pragma once

namespace ixo_client {

class IxoControlDispatcher;

void RegisterScreenshotVerbs(IxoControlDispatcher& dispatcher);

}  // namespace ixo_client
