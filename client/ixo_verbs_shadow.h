// The shadow window verbs: an agent binds a hidden background browser window
// to a task without an agent Space around it (optionally incognito, in a
// profile of the user's), opens tabs in it, keeps it alive, lists and closes
// it. The entries are the agent Space manager's; UI thread (the dispatcher's).
#pragma once

namespace ixo_client {

class IxoAgentsController;
class IxoControlDispatcher;
class IxoTaskVerbs;

// `tasks` chooses the profile the way the task verbs do; all outlive the
// dispatcher's handlers.
void RegisterShadowVerbs(IxoControlDispatcher& dispatcher, IxoAgentsController& agents,
                         IxoTaskVerbs& tasks);

}  // namespace ixo_client
