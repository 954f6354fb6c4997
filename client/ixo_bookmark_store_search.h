// The bookmark manager's search read straight from the local store: the
// Space's tree grouped by folder in one pass, each item's own texts matched
// where they lie, and a row built only for a match, so a keystroke costs no
// copy of the whole tree. UI thread, as the store.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ixo_bookmark_manager_rows.h"
#include "ixo_local_store.h"

namespace ixo_client {

struct SidebarRow;

// Adds what the store does not hold (the engine's favicon) to a match's row.
using StoredBookmarkDecorator = std::function<void(const LocalStoreItem& item, SidebarRow* row)>;

// The rows AppendBookmarkSearchMatches answers over the Space's folder
// listing (ListFolderRows with pixel favicons), in the same order.
void AppendStoredBookmarkMatches(const LocalStore& store, const std::string& profile_id,
                                 const std::string& space_id, const std::wstring& lowered_query,
                                 const StoredBookmarkDecorator& decorate,
                                 std::vector<BookmarkManagerRow>* out);

}  // namespace ixo_client
