/*
 * Offers each extension message to its handlers in a fixed order; the first that takes it ends the
 * routing. Theme requests and site-preview results are answered here, the rest by whoever takes
 * them. A reply handle of 0 or a missing framework suppresses the replies sent here.
 */
#include "ixo_extension_messages_controller.h"

#include <cmath>
#include <optional>

#include "ixo_coordinator_context.h"
#include "ixo_framework.h"
#include "ixo_hosted_shell.h"
#include "ixo_json_reader.h"
#include "ixo_logging.h"
#include "ixo_neighbour_services.h"
#include "ixo_reader_bridge.h"
#include "ixo_shell_table.h"

namespace ixo_client {

using ixo_framework::WindowId;

void IxoExtensionMessagesController::Handle(int64_t reply_handle, const std::string& sender,
                                            const std::string& type,
                                            const std::string& payload) {
  // A completed chunk series comes back into Handle with the same sender and its inner type, so
  // the checks below apply to it as well. OnBridgeChunk refuses "bridge.chunk" as an inner type,
  // so this goes only one level deep.
  if (type == "bridge.chunk") {
    OnBridgeChunk(reply_handle, sender, payload);
    return;
  }
  if (RelaySitePreviewResult(reply_handle, sender, type, payload)) return;
  if (context_.services.folio().HandleMessage(reply_handle, sender, type, payload)) return;
  if (context_.services.surfaces().HandleExtensionMessage(reply_handle, sender, type, payload)) {
    return;
  }
  if (type == "getWindowTheme") {
    ReplyWindowTheme(reply_handle, payload);
    return;
  }
  LOG(INFO) << "[IxoClient] unhandled extension message " << type << " from " << sender;
  // The sender waits on its reply handle: it learns that nobody took the message.
  if (context_.framework && reply_handle) {
    context_.framework->ReplyToExtensionError(reply_handle, "Unhandled message type");
  }
}

void IxoExtensionMessagesController::ReplyWindowTheme(int64_t reply_handle,
                                                      const std::string& payload) {
  if (!context_.framework || !reply_handle) return;
  std::optional<base::DictValue> request = ParseJsonDict(payload, 0, 200);
  const std::optional<double> id = request ? request->FindDouble("windowId") : std::nullopt;
  // Checked before the cast, because converting NaN or infinity to an integer is undefined. The
  // bound lies just under 2^53, where a double still holds every whole number exactly. A fraction
  // is cut off: 12.7 asks for window 12.
  if (!id || !std::isfinite(*id) || std::fabs(*id) > 9.0e15) {
    context_.framework->ReplyToExtensionError(reply_handle, "Invalid window theme request");
    return;
  }
  const WindowId window = static_cast<WindowId>(std::trunc(*id));
  IxoHostedShell* shell = context_.shell_table.FindByKey(window);
  WindowId origin = 0;
  // A window without a shell of its own may be a surface; the shell of the window that opened it
  // then answers.
  if (!shell && context_.services.surfaces().SurfaceOpener(window, &origin, nullptr)) {
    shell = context_.shell_table.FindByKey(origin);
  }
  if (!shell) {
    context_.framework->ReplyToExtensionError(reply_handle, "Window not found");
    return;
  }
  // The shell is given the id from the request, not the opener's, even when it was found through
  // the opener.
  context_.framework->ReplyToExtension(reply_handle, shell->WindowThemeJson(window).c_str());
}

bool IxoExtensionMessagesController::RelaySitePreviewResult(int64_t reply_handle,
                                                            const std::string& sender,
                                                            const std::string& type,
                                                            const std::string& payload) {
  const bool describe = type == "sitePreview.describeResult";
  // False only for other message types, so a refused result is still consumed and never reaches
  // the later handlers.
  if (!describe && type != "sitePreview.queryResult") return false;
  IxoSitePreviewStoreAccess* store = context_.services.site_previews();
  // The payload is passed on only if the sender is the companion extension and a store exists; if
  // either is lacking, it is dropped with the warning.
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
  if (context_.framework && reply_handle) context_.framework->ReplyToExtension(reply_handle, "{}");
  return true;
}

}  // namespace ixo_client
