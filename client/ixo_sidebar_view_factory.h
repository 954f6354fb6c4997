// The factory of the real sidebar view, for code that cannot include the
// view's own header (its layout constants clash with the Spaces strip's).
#pragma once

#include "ixo_sidebar_actions.h"
#include "ixo_sidebar_view_access.h"

namespace ixo_client {

// actions: not owned; outlives every view the factory builds; may be null.
SidebarViewFactory SidebarViewFactoryFor(IxoSidebarActions* actions);

}  // namespace ixo_client
