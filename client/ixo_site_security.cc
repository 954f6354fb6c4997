#include "ixo_site_security.h"

#include "ixo_json_reader.h"

namespace ixo_client {

SiteSecurity ParseSiteSecurity(const char* json, bool* parsed) {
  SiteSecurity s;
  if (parsed) *parsed = false;
  if (!json) return s;
  auto dict = ParseJsonDict(json, 0, 200);
  if (!dict) return s;
  if (parsed) *parsed = true;
  const std::string* security = dict->FindString("security");
  s.insecure = security && *security == "insecure";
  const std::string* url = dict->FindString("url");
  s.https = s.insecure && url && url->size() > 5 && url->compare(0, 6, "https:") == 0;
  return s;
}

bool IxoSiteSecurityTracker::Refresh(const Query& query, int64_t windowId, int64_t tabId,
                                     const std::string& url, uint64_t navigationStamp) {
  if (seen_ && windowId == windowId_ && tabId == tabId_ && url == url_ &&
      navigationStamp == stamp_) {
    return false;
  }
  seen_ = true;
  windowId_ = windowId;
  tabId_ = tabId;
  url_ = url;
  stamp_ = navigationStamp;
  known_ = false;
  const SiteSecurity now =
      query && windowId > 0 ? ParseSiteSecurity(query(windowId), &known_) : SiteSecurity{};
  if (now == security_) return false;
  security_ = now;
  return true;
}

}  // namespace ixo_client
