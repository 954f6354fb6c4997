// The advanced page as a person uses it: real clicks on the rail entry, the
// switches and the menus of the window the coordinator opens change the
// coordinator's preferences, which reach IxoPreferences.json, and the page
// shows the new state after its rebuild (the site-preview services appear
// and go with their master switch). Screenshots: settings-advanced-*.png
// beside the test program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ixo_i18n.h"
#include "ixo_settings_window_fixture.h"
#include "ixo_settings_window_shot.h"

namespace ixo_client {
namespace {

class SettingsWindowAdvancedTest : public SettingsWindowTest {
 protected:
  void OpenAdvanced() {
    OpenFromAppMenu();
    ASSERT_NE(Settings(), nullptr);
    const Item* entry = Find("section", "advanced");
    ASSERT_NE(entry, nullptr) << "the rail lists the advanced page";
    ASSERT_TRUE(ClickItem(*entry));
    ASSERT_EQ(Settings()->section(), "advanced");
  }
  // The services of the site-preview toggles, in page order.
  std::vector<std::string> PreviewServices() {
    std::vector<std::string> out;
    for (const Item& item : Settings()->items()) {
      if (item.kind == IxoSettingsWindow::Toggle && item.command == "sitepreviewsite") {
        out.push_back(item.arg);
      }
    }
    return out;
  }
  bool HasText(const std::wstring& text) {
    for (const Item& item : Settings()->items()) {
      if (item.text == text) return true;
    }
    return false;
  }
  bool SavedPreviewIs(const char* key, bool want) {
    return SavedSatisfies(key, [&](const base::DictValue& d) {
      const base::DictValue* sp = d.FindDict("sitePreview");
      return sp && sp->FindBool(key) == want;
    });
  }
  bool EngineHasTab(const std::string& url) {
    for (const auto& tab : Engine().tabs) {
      if (tab.url == url) return true;
    }
    return false;
  }
  void Shot(const std::wstring& name) {
    ShotSettingsWindow(Settings(), L"settings-advanced-" + name + L".png");
  }
};

TEST_F(SettingsWindowAdvancedTest, TabAndDeveloperSwitchesChangeThePreferences) {
  MakeShell();
  IxoPreferences& prefs = coordinator_->preferences();
  prefs.SetCdpAgentAccessEnabled(true);
  OpenAdvanced();
  Shot(L"light");

  struct Case {
    const char* command;
    const char* key;
    bool (*read)(const IxoPreferencesData&);
  };
  const Case cases[] = {
      {"doubleclickclose", "doubleClickToCloseTabs",
       [](const IxoPreferencesData& d) { return d.double_click_to_close_tabs; }},
      {"directionalclose", "directionalTabClosingEnabled",
       [](const IxoPreferencesData& d) { return d.directional_tab_closing_enabled; }},
      {"linkgroups", "groupTabsOpenedFromLinks",
       [](const IxoPreferencesData& d) { return d.group_tabs_opened_from_links; }},
      {"keeppinnedloaded", "keepPinnedTabsLoaded",
       [](const IxoPreferencesData& d) { return d.keep_pinned_tabs_loaded; }},
      {"devmode", "IxoDeveloperModeEnabled",
       [](const IxoPreferencesData& d) { return d.developer_mode_enabled; }},
  };
  for (const Case& c : cases) {
    const bool before = c.read(prefs.data());
    const Item* toggle = Find(c.command);
    ASSERT_NE(toggle, nullptr) << c.command;
    EXPECT_EQ(toggle->checked, before) << c.command;
    ASSERT_TRUE(ClickItem(*toggle));
    EXPECT_EQ(c.read(prefs.data()), !before) << c.command;
    ASSERT_NE(Find(c.command), nullptr);
    EXPECT_EQ(Find(c.command)->checked, !before) << c.command << " shows the new state";
    EXPECT_TRUE(SavedBoolIs(c.key, !before)) << c.key;
  }
  // Developer mode is on now, with its own hint; the agents' access is kept.
  ASSERT_TRUE(prefs.data().developer_mode_enabled);
  EXPECT_TRUE(HasText(I18nString("settings.advanced.developerMode.enabledHintWin")));
  EXPECT_TRUE(prefs.data().cdp_agent_access_enabled);
  // Switched off, it takes agent control with it.
  ASSERT_TRUE(ClickItem(*Find("devmode")));
  EXPECT_FALSE(prefs.data().developer_mode_enabled);
  EXPECT_FALSE(prefs.data().cdp_agent_access_enabled) << "agent control went with developer mode";
  EXPECT_TRUE(SavedBoolIs("IxoCDPAgentAccessEnabled", false));
  EXPECT_TRUE(HasText(I18nString("settings.advanced.developerMode.disabledHint")));

  // The link row opens the engine's own settings in the shell window.
  const Item* more = Find("browsersettings");
  ASSERT_NE(more, nullptr);
  ASSERT_TRUE(ClickItem(*more));
  EXPECT_TRUE(PumpUntil([&] { return EngineHasTab("chrome://settings"); }));
}

TEST_F(SettingsWindowAdvancedTest, SitePreviewServicesFollowTheirMasterSwitch) {
  MakeShell();
  IxoPreferences& prefs = coordinator_->preferences();
  SitePreviewSettings start;
  start.enabled = false;
  start.gmail = start.notion = start.linear = start.google_calendar = false;
  prefs.SetSitePreviewSettings(start);
  OpenAdvanced();
  ASSERT_NE(Find("sitepreviews"), nullptr);
  EXPECT_FALSE(Find("sitepreviews")->checked);
  EXPECT_TRUE(PreviewServices().empty()) << "switched off, the group holds only its master";
  EXPECT_EQ(Find("sitepreviewdot"), nullptr);

  // On with every service off turns all four on, listed in page order.
  ASSERT_TRUE(ClickItem(*Find("sitepreviews")));
  const SitePreviewSettings& on = prefs.data().site_preview;
  EXPECT_TRUE(on.enabled);
  EXPECT_TRUE(on.gmail && on.notion && on.linear && on.google_calendar);
  EXPECT_EQ(PreviewServices(),
            (std::vector<std::string>{"gmail", "googleCalendar", "linear", "notion"}));
  ASSERT_NE(Find("sitepreviewdot"), nullptr);
  EXPECT_TRUE(SavedPreviewIs("enabled", true));
  EXPECT_TRUE(SavedPreviewIs("googleCalendar", true));
  Shot(L"previews");

  // One service off keeps the rest; the last one off takes the master along.
  ASSERT_TRUE(ClickItem(*Find("sitepreviewsite", "linear")));
  EXPECT_FALSE(prefs.data().site_preview.linear);
  EXPECT_TRUE(prefs.data().site_preview.enabled);
  EXPECT_FALSE(Find("sitepreviewsite", "linear")->checked);
  EXPECT_TRUE(SavedPreviewIs("linear", false));
  for (const char* service : {"gmail", "googleCalendar", "notion"}) {
    ASSERT_NE(Find("sitepreviewsite", service), nullptr) << service;
    ASSERT_TRUE(ClickItem(*Find("sitepreviewsite", service))) << service;
  }
  EXPECT_FALSE(prefs.data().site_preview.enabled) << "no service left: previews are off";
  EXPECT_TRUE(PreviewServices().empty());
  EXPECT_TRUE(SavedPreviewIs("enabled", false));

  // The dot switch.
  ASSERT_TRUE(ClickItem(*Find("sitepreviews")));
  const bool dot = prefs.data().site_preview.shows_dot;
  ASSERT_NE(Find("sitepreviewdot"), nullptr);
  ASSERT_TRUE(ClickItem(*Find("sitepreviewdot")));
  EXPECT_EQ(prefs.data().site_preview.shows_dot, !dot);
  EXPECT_TRUE(SavedPreviewIs("showsDot", !dot));
}

TEST_F(SettingsWindowAdvancedTest, MenusChoosePictureInPictureAndTheMediaPlayer) {
  MakeShell();
  IxoPreferences& prefs = coordinator_->preferences();
  prefs.SetUserAppearanceChoice(2);
  ASSERT_EQ(prefs.data().auto_picture_in_picture_mode, "normal");
  OpenAdvanced();
  ASSERT_NE(Find("autopip"), nullptr);
  EXPECT_EQ(Find("autopip")->text, I18nString("settings.advanced.pictureInPicture.normalOption"));
  // The stand-in engine keeps no history retention: forever.
  ASSERT_NE(Find("historyretention"), nullptr);
  EXPECT_EQ(Find("historyretention")->text,
            I18nString("settings.advanced.historyRetention.option.forever"));
  EXPECT_TRUE(HasText(I18nString("settings.advanced.historyRetention.foreverHint")));
  Shot(L"dark");

  // Entry 3 parks the video at the edge.
  ASSERT_TRUE(PickFromMenu("autopip", 3));
  EXPECT_EQ(prefs.data().auto_picture_in_picture_mode, "parked");
  EXPECT_EQ(Find("autopip")->text,
            I18nString("settings.advanced.pictureInPicture.parkAtEdgeOption"));
  EXPECT_TRUE(HasText(I18nString("settings.advanced.pictureInPicture.parkAtEdgeDescription")));
  EXPECT_TRUE(SavedStringIs("autoPictureInPictureMode", "parked"));
  ASSERT_TRUE(PickFromMenu("autopip", 1));
  EXPECT_EQ(prefs.data().auto_picture_in_picture_mode, "off");

  // The media player: entry 4 always compact, entry 1 off keeping the mode.
  ASSERT_TRUE(PickFromMenu("miniplayer", 4));
  EXPECT_TRUE(prefs.data().sidebar_media_player_enabled);
  EXPECT_EQ(prefs.data().sidebar_media_presentation_mode, "alwaysCompact");
  EXPECT_EQ(Find("miniplayer")->text, I18nString("settings.general.sidebarMedia.alwaysCompactOption"));
  ASSERT_TRUE(PickFromMenu("miniplayer", 1));
  EXPECT_FALSE(prefs.data().sidebar_media_player_enabled);
  EXPECT_EQ(prefs.data().sidebar_media_presentation_mode, "alwaysCompact");
  EXPECT_EQ(Find("miniplayer")->text, I18nString("settings.advanced.miniPlayer.offOption"))
      << "off whatever the stored mode";
  EXPECT_TRUE(SavedBoolIs("sidebarMediaPlayerEnabled", false));
}

}  // namespace
}  // namespace ixo_client
