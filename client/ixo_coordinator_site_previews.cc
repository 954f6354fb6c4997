// The coordinator's side of site previews: the store's sink (requests to the
// companion extension, whether any window shows, change notices) and the
// relay of the extension's results into the store after the sender check.
#include "ixo_coordinator.h"
#include "ixo_hosted_shell.h"
#include "ixo_logging.h"
#include "ixo_reader_bridge.h"

namespace ixo_client {

bool IxoCoordinatorSitePreviewSink::Send(const std::string& type, const std::string& json) {
  ixo_framework::IxoFramework* framework = coordinator_.framework();
  return framework && framework->SendToExtension(type.c_str(), json.c_str());
}

bool IxoCoordinatorSitePreviewSink::CanSend() {
  for (IxoHostedShell* shell : coordinator_.shell_table().All()) {
    const HWND hwnd = shell->window_handle();
    if (hwnd && IsWindowVisible(hwnd) && !IsIconic(hwnd)) return true;
  }
  return false;
}

void IxoCoordinatorSitePreviewSink::Changed() {
  for (IxoHostedShell* shell : coordinator_.shell_table().All()) shell->RepaintForPreviews();
}

bool IxoCoordinator::RelaySitePreviewResult(int64_t reply_handle, const std::string& sender,
                                            const std::string& type, const std::string& payload) {
  const bool describe = type == "sitePreview.describeResult";
  if (!describe && type != "sitePreview.queryResult") return false;
  IxoSitePreviewStoreAccess* store = services_->site_previews();
  if (sender == kCompanionExtensionId && store) {
    if (describe) {
      store->OnDescribeResult(payload);
    } else {
      store->OnQueryResult(payload);
    }
  } else {
    LOG(WARNING) << "[SitePreview] " << type << " refused from " << sender;
  }
  // The same answer either way: a stranger learns nothing from it.
  if (framework_ && reply_handle) framework_->ReplyToExtension(reply_handle, "{}");
  return true;
}

}  // namespace ixo_client
