// The window's feedback action: the form opens for the selected page.
#include "ixo_shell_window.h"

#include "ixo_json_value.h"
#include "ixo_json_writer.h"
#include "ixo_shell_window_host_interfaces.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_sidebar_view_access.h"
#include "ixo_text_conversion.h"

namespace ixo_client {

// Collects the selected page's address and title from the sidebar's first active row and sends
// them, with the engine window's id and the incognito flag, to the coordinator as JSON. Without
// commands or a positive window id nothing opens.
void IxoShellWindow::OpenFeedback() {
  ShellCommandsHost* commands = params_.commands;
  const ixo_framework::WindowId browser = ActiveBrowserId();
  if (!commands || browser <= 0) return;
  IxoSidebarViewAccess* view = hosts() ? hosts()->sidebar_view() : nullptr;
  std::string url;
  std::string title;
  if (view) {
    for (const SidebarTabRow& row : view->TabRows()) {
      if (!row.active || row.panes.empty()) continue;
      url = WideToUtf8(row.panes.front().url);
      title = WideToUtf8(row.panes.front().title);
      break;
    }
    // Also reached when no row is active or the active one has no panes; the title then stays
    // empty.
    if (url.empty()) url = view->CurrentUrl();
  }
  base::DictValue page;
  page.Set("browserId", static_cast<double>(browser));
  page.Set("url", url);
  page.Set("title", title);
  page.Set("incognito", IsIncognito());
  // A failed write sends {}, so the request still goes out.
  commands->OpenFeedbackForWindow(shell_id(), WriteJsonToString(page, kJsonDepthLimit).value_or("{}"));
}

}  // namespace ixo_client
