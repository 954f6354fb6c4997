#include "ixo_site_menu.h"

#include <gtest/gtest.h>

#include "ixo_i18n.h"
#include "ixo_menus_fakes.h"

namespace ixo_client {
namespace {

TEST(IxoSiteMenuTest, OriginAndSettingsAddress) {
  const struct {
    const char* url;
    const char* origin;
  } cases[] = {
      {"https://example.com:8443/a/b?q=1#f", "https://example.com:8443"},
      {"https://user:secret@example.com/path", "https://example.com"},
      {"https://a@b@example.com?x", "https://example.com"},
      {"http://example.com", "http://example.com"},
      {"about:blank", "about:blank"},
      {"ab", "ab"},
      {"https://example.com/p@th", "https://example.com"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(SiteOrigin(c.url), c.origin);
  }
  EXPECT_EQ(SiteSettingsUrl("https://example.com:8443/a?q=1"),
            "chrome://settings/content/siteDetails?site=https%3A%2F%2Fexample.com%3A8443");
  EXPECT_EQ(SiteSettingsUrl("about:blank"),
            "chrome://settings/content/siteDetails?site=about%3Ablank");
}

TEST(IxoSiteMenuTest, ItemsFollowTheSiteInformation) {
  const struct {
    const char* json;
    const char* expected;
    const char* securityKey;
  } cases[] = {
      {R"({"url":"https://a.example/","security":"secure","contentBlocking":{"blocking":false}})",
       "{site.clearCache site.clearCookies --- site.moreSettings} site.contentBlocking --- "
       "site.showFullUrl --- site.security",
       "browser.addressBarMenu.security.secureStatus"},
      {R"({"security":"insecure","contentBlocking":{}})",
       "{site.clearCache site.clearCookies --- site.moreSettings} *site.contentBlocking --- "
       "site.showFullUrl --- site.securityWarning",
       "browser.addressBarMenu.security.notSecureStatus"},
      {R"({"security":"partial"})",
       "{site.clearCache site.clearCookies --- site.moreSettings} --- site.showFullUrl --- "
       "site.securityWarning",
       "browser.addressBarMenu.security.partiallySecureStatus"},
      {R"({"security":"odd"})",
       "{site.clearCache site.clearCookies --- site.moreSettings} --- site.showFullUrl --- "
       "site.securityWarning",
       "browser.addressBarMenu.security.unknownStatus"},
      {R"({"security":""})",
       "{site.clearCache site.clearCookies --- site.moreSettings} --- site.showFullUrl", nullptr},
      {"[1]", "{site.clearCache site.clearCookies --- site.moreSettings} --- site.showFullUrl",
       nullptr},
      {nullptr, "{site.clearCache site.clearCookies --- site.moreSettings} --- site.showFullUrl",
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json ? c.json : "null");
    std::string url;
    const std::vector<IxoMenuItem> items =
        BuildSiteMenu(SiteMenuStateFromJson(c.json, false, &url));
    EXPECT_EQ(DescribeMenu(items), c.expected);
    if (c.securityKey) {
      EXPECT_EQ(items.back().label, I18nString(c.securityKey));
    }
    EXPECT_EQ(items[0].iconText, L"\xE713");
  }
  std::string url;
  SiteMenuStateFromJson(R"({"url":"https://a.example/x"})", false, &url);
  EXPECT_EQ(url, "https://a.example/x");
  EXPECT_EQ(DescribeMenu({BuildSiteMenu(SiteMenuStateFromJson(nullptr, true, nullptr)).back()}),
            "*site.showFullUrl");
}

TEST(IxoSiteMenuTest, PicksReachTheEngineOrThePreference) {
  RecordingEngine engine;
  RecordingMenuCommands host;
  host.framework = &engine;
  SiteMenuState state;
  state.blocking = true;
  state.showFullUrl = true;
  std::vector<bool> preference;
  auto run = [&](const char* id) {
    IxoMenuPick pick;
    pick.id = id;
    return RunSiteMenuCommand(host, 7, state, "https://me:pw@example.com:8443/inbox?x", pick,
                              [&](bool on) { preference.push_back(on); });
  };
  for (const char* id : {"site.clearCache", "site.clearCookies", "site.moreSettings",
                         "site.contentBlocking", "site.showFullUrl", "site.securityWarning"}) {
    EXPECT_TRUE(run(id)) << id;
  }
  EXPECT_EQ(engine.calls,
            (std::vector<std::string>{"ClearSiteData(7,false)", "ClearSiteData(7,true)",
                                      "OpenTab(7,chrome://settings/content/"
                                      "siteDetails?site=https%3A%2F%2Fexample.com%3A8443)=100",
                                      "SetSiteBlocking(7,false)", "Reload(7,false)",
                                      "ShowSiteSecurity(7)"}));
  EXPECT_EQ(preference, std::vector<bool>{false});
  engine.calls.clear();
  engine.blockingChanged = false;
  EXPECT_TRUE(run("site.contentBlocking"));
  EXPECT_EQ(engine.calls, std::vector<std::string>{"SetSiteBlocking(7,false)"});
  engine.calls.clear();
  host.hosted = false;
  EXPECT_FALSE(run("site.clearCache"));
  EXPECT_TRUE(engine.calls.empty());
}

}  // namespace
}  // namespace ixo_client
