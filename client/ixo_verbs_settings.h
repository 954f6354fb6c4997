// The layout, theme and settings verbs: "agentSpace.layout.get/.set",
// "agentSpace.theme.get/.set", "agentSpace.settings.get/.set/.open". They read
// and change the one preferences model through its own setters (which store,
// save and notify the windows), the engine's history retention, a profile's
// search engine and download folder, and the settings window. UI thread (the
// dispatcher's).
#pragma once

namespace ixo_client {

class IxoControlDispatcher;
class IxoWindowsController;

// `windows`: not owned; outlives the dispatcher. Its context gives the
// preferences, the services and the engine.
void RegisterSettingsVerbs(IxoControlDispatcher& dispatcher, IxoWindowsController& windows);

}  // namespace ixo_client
