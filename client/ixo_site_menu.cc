/*
 * Turns the engine's site information into a menu and carries out the item the user picks.
 * SiteMenuStateFromJson fills a SiteMenuState, BuildSiteMenu shows it as items and check marks,
 * and RunSiteMenuCommand acts on the same state, sending the opposite of a shown switch. The
 * builder and the runner are tied only by the id strings, so an id changed in one must change in
 * the other. SiteOrigin and SiteSettingsUrl prepare the address for the settings page.
 */
#include "ixo_site_menu.h"

#include "ixo_i18n.h"
#include "ixo_identity.h"
#include "ixo_json_reader.h"
#include "ixo_json_value.h"

namespace ixo_client {

SiteMenuState SiteMenuStateFromJson(const char* siteInfoJson, bool showFullUrl,
                                    std::string* pageUrl) {
  SiteMenuState state;
  state.showFullUrl = showFullUrl;
  // Cleared ahead of the early returns, so null or unreadable JSON can't leave an earlier page's
  // address with the caller.
  if (pageUrl) pageUrl->clear();
  if (!siteInfoJson) return state;
  std::optional<base::DictValue> info = ParseJsonDict(siteInfoJson, 0, kJsonDepthLimit);
  if (!info) return state;
  if (const std::string* url = info->FindString("url"); url && pageUrl) *pageUrl = *url;
  if (const std::string* security = info->FindString("security")) state.security = *security;
  if (const base::DictValue* blocking = info->FindDict("contentBlocking")) {
    state.hasContentBlocking = true;
    // An object without a boolean "blocking" counts as blocking on; the struct's false stays only
    // when there is no such object, and then no switch is shown.
    state.blocking = blocking->FindBool("blocking").value_or(true);
  }
  return state;
}

std::vector<IxoMenuItem> BuildSiteMenu(const SiteMenuState& state) {
  std::vector<IxoMenuItem> settings;
  settings.push_back(MakeCatalogItem("site.clearCache", "browser.addressBarMenu.clearCacheAction"));
  settings.push_back(
      MakeCatalogItem("site.clearCookies", "browser.addressBarMenu.clearCookiesAction"));
  settings.push_back(IxoMenuItem::InitSeparator());
  settings.push_back(
      MakeCatalogItem("site.moreSettings", "browser.addressBarMenu.openBrowserSettingsAction"));
  std::vector<IxoMenuItem> items;
  items.emplace_back(I18nString("browser.addressBarMenu.siteSettingsAction"), std::move(settings));
  items.back().iconText = L"\xE713";
  if (state.hasContentBlocking) {
    items.push_back(
        MakeCatalogItem("site.contentBlocking", "browser.addressBarMenu.contentBlocking.toggle"));
    items.back().checked = state.blocking;
  }
  items.push_back(IxoMenuItem::InitSeparator());
  items.push_back(MakeCatalogItem("site.showFullUrl", "browser.addressBarMenu.showFullURLToggle"));
  items.back().checked = state.showFullUrl;
  if (!state.security.empty()) {
    items.push_back(IxoMenuItem::InitSeparator());
    if (state.security == "secure") {
      items.push_back(
          MakeCatalogItem("site.security", "browser.addressBarMenu.security.secureStatus"));
    } else {
      // Any other non-empty text ends as the unknown status; empty text adds neither a row nor a
      // separator.
      const char* key =
          state.security == "insecure"  ? "browser.addressBarMenu.security.notSecureStatus"
          : state.security == "partial" ? "browser.addressBarMenu.security.partiallySecureStatus"
                                        : "browser.addressBarMenu.security.unknownStatus";
      items.push_back(MakeCatalogItem("site.securityWarning", key));
    }
  }
  return items;
}

std::string SiteOrigin(const std::string& url) {
  const size_t scheme = url.find("://");
  if (url.size() < 3 || scheme == std::string::npos) return url;
  const size_t hostStart = scheme + 3;
  const size_t end = url.find_first_of("/?#", hostStart);
  std::string authority = url.substr(hostStart, end == std::string::npos ? end : end - hostStart);
  // A user name and password in the address must not reach the settings
  // page's address, its title or the history.
  const size_t at = authority.rfind('@');
  if (at != std::string::npos) authority.erase(0, at + 1);
  return url.substr(0, hostStart) + authority;
}

std::string SiteSettingsUrl(const std::string& pageUrl) {
  return "chrome://settings/content/siteDetails?site=" + PercentEncode(SiteOrigin(pageUrl));
}

bool RunSiteMenuCommand(IxoMenuCommands& host, ixo_framework::WindowId window,
                        const SiteMenuState& state, const std::string& pageUrl,
                        const IxoMenuPick& pick, const std::function<void(bool)>& setShowFullUrl) {
  const std::string& id = pick.id;
  // The window is checked again at run time because it may have left the shell while the menu was
  // open.
  if (window <= 0 || id.empty() || !host.HostsBrowser(window)) return false;
  ixo_framework::IxoFramework* framework = host.Framework();
  if (!framework) return false;
  if (id == "site.clearCache" || id == "site.clearCookies") {
    framework->ClearSiteData(window, /*cookies=*/id == "site.clearCookies");
  } else if (id == "site.moreSettings") {
    ixo_framework::TabId tab = 0;
    framework->OpenTab(&tab, window, SiteSettingsUrl(pageUrl).c_str());
  } else if (id == "site.contentBlocking") {
    // The page is reloaded only when the engine accepted the new setting; the command counts as
    // run either way.
    if (framework->SetSiteBlocking(window, !state.blocking)) framework->Reload(window, false);
  } else if (id == "site.showFullUrl") {
    if (setShowFullUrl) setShowFullUrl(!state.showFullUrl);
  } else if (id == "site.security" || id == "site.securityWarning") {
    framework->ShowSiteSecurity(window);
  } else {
    return false;
  }
  return true;
}

}  // namespace ixo_client
