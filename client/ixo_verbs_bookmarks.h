// The bookmark verbs: "agentSpace.bookmarks.list" and "agentSpace.bookmarks.add"
// in both dialects (a user window's one folder when the payload names
// "windowId", else a Space's whole tree), "agentSpace.bookmarks.addFolder",
// "agentSpace.bookmarks.update" and "agentSpace.bookmarks.move" (removal is the
// pinned items' row removal). The rows are the local store's, changed
// through the row layer and the saved rows controller's setters. UI thread (the
// dispatcher's).
#pragma once

#include <string>

namespace ixo_client {

class IxoControlDispatcher;
class IxoNeighbourServices;
class IxoSavedRowsController;
struct IxoSpace;

// A non-empty id finds exactly that Space; an empty one the default Space,
// else the first; null when none.
const IxoSpace* FindSpaceOrDefault(IxoNeighbourServices& services, const std::string& space_id);

void RegisterBookmarkVerbs(IxoControlDispatcher& dispatcher, IxoSavedRowsController& rows);

}  // namespace ixo_client
