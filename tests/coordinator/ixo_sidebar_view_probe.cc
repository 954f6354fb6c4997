#include "ixo_sidebar_view_probe.h"

#include "ixo_sidebar_view.h"

namespace ixo_client {

int SidebarListScroll(IxoSidebarViewAccess* view) {
  auto* real = dynamic_cast<IxoSidebarView*>(view);
  return real ? real->list_scroll_for_testing() : -1;
}

bool SidebarAutoScrolling(IxoSidebarViewAccess* view) {
  auto* real = dynamic_cast<IxoSidebarView*>(view);
  return real && real->auto_scrolling_for_testing();
}

}  // namespace ixo_client
