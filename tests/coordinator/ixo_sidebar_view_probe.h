// What the tests read of the product's own sidebar view behind its access
// interface (kept apart: the view's header clashes with the Spaces strip's).
#pragma once

namespace ixo_client {

class IxoSidebarViewAccess;

// The tab list's scroll offset; -1 when `view` is not the product's view.
int SidebarListScroll(IxoSidebarViewAccess* view);
// Whether the drag's automatic scroll ticker runs.
bool SidebarAutoScrolling(IxoSidebarViewAccess* view);

}  // namespace ixo_client
