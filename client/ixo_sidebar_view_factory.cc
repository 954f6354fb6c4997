/*
 * Hands the caller's `actions` to the view class's own factory unchanged.
 */
#include "ixo_sidebar_view_factory.h"

#include "ixo_sidebar_view.h"

namespace ixo_client {

SidebarViewFactory SidebarViewFactoryFor(IxoSidebarActions* actions) {
  return IxoSidebarView::Factory(actions);
}

}  // namespace ixo_client
