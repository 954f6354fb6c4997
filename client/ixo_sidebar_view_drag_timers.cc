// The shell window's drag timers as the sidebar view answers them: 1304
// steps the make-way animation, 1305 opens the group or folder the pointer
// rests on.
#include "ixo_sidebar_view.h"

namespace ixo_client {

bool IxoSidebarView::DragStep() {
  if (!session_) return false;
  RequestRepaint();
  return session_->IsAnimating();
}

void IxoSidebarView::DragDelayedAction() {
  if (session_) session_->HoverOpenFired();
}

}  // namespace ixo_client
