// The download verbs: "agentSpace.downloads.list" and ".get" read the
// engine's downloads of the target window's profile; ".pause", ".resume",
// ".cancel" and ".remove" steer one by its guid. UI thread (the dispatcher's).
#pragma once

namespace ixo_client {

class IxoControlDispatcher;
struct IxoCoordinatorContext;

// `context`: not owned; outlives the dispatcher.
void RegisterDownloadVerbs(IxoControlDispatcher& dispatcher, IxoCoordinatorContext& context);

}  // namespace ixo_client
