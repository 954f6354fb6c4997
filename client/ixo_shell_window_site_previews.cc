// The shell window's answer to the site-preview store's change notice.
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"

namespace ixo_client {

void IxoShellWindow::RepaintForPreviews() {
  if (hosts_) hosts_->SitePreviewsChanged();
}

}  // namespace ixo_client
