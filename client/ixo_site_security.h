// Whether the address field shows the "Not secure" chip: the engine's site
// information for the active tab, asked again whenever the window, the tab,
// its address or its navigation changed, so a tab that moves from https to
// http in place never keeps a stale answer. UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace ixo_client {

struct SiteSecurity {
  bool insecure = false;
  // Insecure content on an https page.
  bool https = false;
  bool operator==(const SiteSecurity&) const = default;
};

// Reads the engine's site-information JSON; both false for anything else.
// `parsed`, when given, tells whether the answer was an object.
SiteSecurity ParseSiteSecurity(const char* json, bool* parsed = nullptr);

class IxoSiteSecurityTracker {
 public:
  // Asks the engine for the JSON of a window's active tab; null for none.
  using Query = std::function<const char*(int64_t windowId)>;

  // True when the flags changed (the caller repaints the address field).
  bool Refresh(const Query& query, int64_t windowId, int64_t tabId, const std::string& url,
               uint64_t navigationStamp);
  const SiteSecurity& security() const { return security_; }
  // The engine's last answer was a site-information object.
  bool known() const { return known_; }
  // The tab's address at the last refresh.
  const std::string& url() const { return url_; }

 private:
  bool seen_ = false;
  bool known_ = false;
  int64_t windowId_ = 0;
  int64_t tabId_ = 0;
  std::string url_;
  uint64_t stamp_ = 0;
  SiteSecurity security_;
};

}  // namespace ixo_client
