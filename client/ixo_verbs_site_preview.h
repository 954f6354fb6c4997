// The site-preview automation verbs: "agentSpace.sitePreview.state" reads
// the store (with a window's profile and open card), ".inject" lands a canned
// answer as the companion extension's reply would, ".setSettings" sets the
// content-aware preview switches. Test-rig verbs; UI thread (the
// dispatcher's). They answer "not_ready" until the store exists.
#pragma once

namespace ixo_client {

class IxoControlDispatcher;
class IxoSettingsController;
class IxoWindowsController;

// Both controllers outlive the dispatcher's handlers.
void RegisterSitePreviewVerbs(IxoControlDispatcher& dispatcher, IxoWindowsController& windows,
                              IxoSettingsController& settings);

}  // namespace ixo_client
