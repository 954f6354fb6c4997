#include "ixo_new_tab_url.h"

#include <string>

namespace ixo_client {

bool IsNewTabPageUrl(std::string_view url) {
  for (std::string_view prefix : {"chrome://newtab", "chrome://new-tab-page", "ixo://newtab"}) {
    if (url.substr(0, prefix.size()) == prefix) return true;
  }
  return IsSidebarExtensionNewTabUrl(url);
}

bool IsSidebarExtensionNewTabUrl(std::string_view url) {
  const std::string prefix =
      "chrome-extension://" + std::string(kSidebarExtensionId) + "/index.html";
  if (url.substr(0, prefix.size()) != prefix) return false;
  const std::string_view rest = url.substr(prefix.size());
  return rest.empty() || rest == "#" || rest == "#/";
}

}  // namespace ixo_client
