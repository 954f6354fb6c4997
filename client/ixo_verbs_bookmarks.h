// The bookmark verbs: "agentSpace.bookmarks.list" and "agentSpace.bookmarks.add"
// in both dialects (a user window's one folder when the payload names
// "windowId", else a Space's whole tree), "agentSpace.bookmarks.addFolder",
// "agentSpace.bookmarks.update" and "agentSpace.bookmarks.move" (removal is the
// pinned items' row removal). The rows are the local store's, changed
// through the row layer and the coordinator's row setters. UI thread (the
// dispatcher's).
#pragma once

#include <string>

namespace ixo_client {

class IxoControlDispatcher;
class IxoCoordinator;
struct IxoSpace;

// A non-empty id finds exactly that Space; an empty one the default Space,
// else the first; null when none.
const IxoSpace* FindSpaceOrDefault(IxoCoordinator& coordinator, const std::string& space_id);

void RegisterBookmarkVerbs(IxoControlDispatcher& dispatcher, IxoCoordinator& coordinator);

}  // namespace ixo_client
