// The coordinator's side of site previews: the store's sink (requests to the
// companion extension, whether any window shows, change notices). The
// extension's results reach the store through the extension messages.
#include "ixo_coordinator_surface_hosts.h"

#include "ixo_coordinator_context.h"
#include "ixo_framework.h"
#include "ixo_hosted_shell.h"
#include "ixo_shell_table.h"

namespace ixo_client {

bool IxoCoordinatorSitePreviewSink::Send(const std::string& type, const std::string& json) {
  ixo_framework::IxoFramework* framework = context_.framework;
  return framework && framework->SendToExtension(type.c_str(), json.c_str());
}

bool IxoCoordinatorSitePreviewSink::CanSend() {
  for (IxoHostedShell* shell : context_.shell_table.All()) {
    const HWND hwnd = shell->window_handle();
    if (hwnd && IsWindowVisible(hwnd) && !IsIconic(hwnd)) return true;
  }
  return false;
}

void IxoCoordinatorSitePreviewSink::Changed() {
  for (IxoHostedShell* shell : context_.shell_table.All()) shell->RepaintForPreviews();
}

}  // namespace ixo_client
