// The pinned tab and row verbs: "agentSpace.pinnedTabs.list", ".add",
// ".update" and ".remove", addressed to a profile (none: the foreground
// window's) rather than a window, and "agentSpace.rows.reorder" for any
// stored row. The rows are the local store's, changed through the row layer
// and the saved rows controller's setters. UI thread (the dispatcher's).
#pragma once

namespace ixo_client {

class IxoControlDispatcher;
class IxoSavedRowsController;
class IxoSpaceVerbs;

// `spaces` (the profile and Space a call is about) outlives the dispatcher.
void RegisterPinnedTabVerbs(IxoControlDispatcher& dispatcher, IxoSavedRowsController& rows,
                            IxoSpaceVerbs& spaces);

}  // namespace ixo_client
