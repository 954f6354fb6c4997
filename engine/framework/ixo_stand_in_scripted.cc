// Operations whose answers a test scripts: extension messages that are
// delivered, the extensions list and a window's downloads list. Without a
// script each answers as the engine does when it cannot (the downloads list
// without an event, or the real downloads when its Chromium downloads); and
// surface windows opened from a tab.
#include "ixo_stand_in_framework.h"

#include "ixo_stand_in_json.h"

namespace ixo_engine {

bool IxoStandInFramework::SendToExtension(const char* type, const char* json) {
  if (!extension_messages_delivered_ && DeliverToCompanion(type ? type : "", json ? json : "")) return true;
  if (!extension_messages_delivered_) {
    Refused("SendToExtension");
    return false;
  }
  Event(std::string("{\"event\":\"extension-message\",\"type\":") + JsonQuote(type ? type : "") +
        ",\"json\":" + JsonQuote(json ? json : "") + "}");
  return true;
}

const char* IxoStandInFramework::DownloadsJson(WindowId window) {
  ++downloads_json_calls_;
  auto it = downloads_json_.find(window);
  if (it == downloads_json_.end()) {
    // The window's real downloads while its Chromium may download. Every
    // shell window polls this twice a second: otherwise a quiet null, not a
    // refusal event on each poll.
    if (download_dir_.empty() || !FindWindow(window)) return nullptr;
    downloads_answer_ = DownloadListJson(window, true);
    return downloads_answer_.c_str();
  }
  if (it->second.second) return nullptr;
  downloads_answer_ = it->second.first;
  return downloads_answer_.c_str();
}

const char* IxoStandInFramework::Op53(int64_t browser_window_id) {
  // A scripted list of the window stands for its profile's; otherwise the
  // downloads of the window's profile.
  auto it = downloads_json_.find(browser_window_id);
  if (it != downloads_json_.end()) {
    if (it->second.second) return nullptr;
    op53_answer_ = it->second.first;
    return op53_answer_.c_str();
  }
  if (!FindWindow(browser_window_id)) return nullptr;
  op53_answer_ = DownloadListJson(browser_window_id, false);
  return op53_answer_.c_str();
}

const char* IxoStandInFramework::ListExtensionsJson(int64_t tab_or_window_id) {
  if (!extensions_json_.empty()) return extensions_json_.c_str();
  answer_ = CompanionExtensionListJson();
  if (answer_.empty()) {
    Refused("ListExtensionsJson");
    return nullptr;
  }
  return answer_.c_str();
}

WindowId IxoStandInFramework::OpenSurfaceWindowForTesting(uint8_t kind, WindowId opener,
                                                          TabId opener_tab,
                                                          const std::string& title,
                                                          const std::string& url) {
  const WindowId window = CreateWindowModel(kind, "Default", false, 0, 0, title, url);
  if (WindowModel* w = Find(window)) {
    w->opener = opener;
    w->opener_tab = opener_tab;
  }
  return window;
}

}  // namespace ixo_engine
