// The tab group and split view verbs: "agentSpace.groups.*" (a group by the
// engine's id, its list as the engine writes it), "agentSpace.tabGroups.*"
// (a group by token, listed from the window cache) and "agentSpace.splitView.*"
// (splits of two to four tabs). The engine does the work; UI thread (the
// dispatcher's).
#pragma once

namespace ixo_client {

class IxoControlDispatcher;
struct IxoCoordinatorContext;

// `context`: not owned; outlives the dispatcher.
void RegisterTabGroupVerbs(IxoControlDispatcher& dispatcher, IxoCoordinatorContext& context);

}  // namespace ixo_client
