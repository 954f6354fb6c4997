// The stand-in engine's side of the browser sign-in: the identity service's
// final redirect goes to the client's delegate before any navigation, whether
// a page went there (the Chromium pages notice it) or the control file says so.
#include "ixo_stand_in_framework.h"

namespace ixo_engine {

bool IxoStandInFramework::DeliverSignInCallback(const std::string& url, TabId tab) {
  bool consumed = false;
  if (delegate_) delegate_->OnSignInCallback(url.c_str(), &consumed);
  Event(std::string("{\"event\":\"signInCallback\",\"consumed\":") +
        (consumed ? "true" : "false") +
        (tab ? ",\"tab\":" + std::to_string(tab) : std::string()) + "}");
  return consumed;
}

bool IxoStandInFramework::PageEvents::OnSignInRedirect(TabId tab, const std::string& url) {
  return framework_->DeliverSignInCallback(url, tab);
}

}  // namespace ixo_engine
