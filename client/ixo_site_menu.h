// The site menu of the address field's site button: site data actions, the
// engine's per-site settings page, the content-blocking switch, the full-URL
// preference and the page's security status. Builders are pure over the
// engine's site information; the runner acts on the engine window only while
// the shell window still hosts it. UI thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ixo_menu_commands.h"
#include "ixo_menu_model.h"

namespace ixo_client {

struct SiteMenuState {
  bool hasContentBlocking = false;
  bool blocking = false;
  bool showFullUrl = false;
  std::string security;
};

// The state and the page URL from the engine's JSON (null or bad text gives
// the defaults).
SiteMenuState SiteMenuStateFromJson(const char* siteInfoJson, bool showFullUrl,
                                    std::string* pageUrl);
std::vector<IxoMenuItem> BuildSiteMenu(const SiteMenuState& state);

// The scheme, host and port of the URL, without any user name and password;
// the whole text when it has no "://".
std::string SiteOrigin(const std::string& url);
// The engine's per-site settings page for the page: its SiteOrigin,
// percent-encoded (PercentEncode of ixo_identity.h).
std::string SiteSettingsUrl(const std::string& pageUrl);

// `setShowFullUrl` takes the preference's new value. False when nothing ran.
bool RunSiteMenuCommand(IxoMenuCommands& host, ixo_framework::WindowId window,
                        const SiteMenuState& state, const std::string& pageUrl,
                        const IxoMenuPick& pick, const std::function<void(bool)>& setShowFullUrl);

}  // namespace ixo_client
