// The settings window's rail and general page as a person uses them: the
// application menu of a shell window the coordinator made opens the window
// on the general page; the rail lists only the sections that have a page and
// a real click on an entry switches to it; a section asked for that has no
// page yet opens the general page. Real clicks on the general page's tiles
// and switches change the coordinator's preferences, which reach
// IxoPreferences.json, and the page shows the new state after its rebuild.
// Screenshots land beside the test program as settings-general-*.png.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "ixo_coordinator_app_menu_click.h"
#include "ixo_coordinator_real_shell_fixture.h"
#include "ixo_i18n.h"
#include "ixo_json_reader.h"
#include "ixo_preferences.h"
#include "ixo_settings_window.h"
#include "ixo_settings_window_fixture.h"
#include "ixo_settings_window_shot.h"

namespace ixo_client {
namespace {

class SettingsWindowGeneralTest : public SettingsWindowTest {
 protected:
  void Shot(const std::wstring& name) {
    ShotSettingsWindow(Settings(), L"settings-general-" + name + L".png");
  }
};

TEST_F(SettingsWindowGeneralTest, TheRailListsBuiltSectionsAndAClickSwitchesThePage) {
  MakeShell();
  OpenFromAppMenu();
  IxoSettingsWindow* w = Settings();
  ASSERT_NE(w, nullptr) << "the menu item opened the product's settings window";
  EXPECT_EQ(w->section(), "general") << "the window opens on the general page";
  EXPECT_EQ(RailSections(),
            (std::vector<std::string>{"sync", "general", "appearance", "spaces", "profiles",
                                      "navigation", "shortcuts", "advanced", "about"}))
      << "only sections with a page are on the rail, in rail order";
  ASSERT_NE(Find("restoresession"), nullptr) << "the general page is built";
  Shot(L"opened");

  const Item* sync = Find("section", "sync");
  ASSERT_NE(sync, nullptr);
  ASSERT_TRUE(ClickItem(*sync));
  EXPECT_EQ(w->section(), "sync");
  EXPECT_EQ(Find("restoresession"), nullptr) << "the sync page replaced the general rows";
  EXPECT_NE(Find("signin"), nullptr) << "the signed-out sync page asks for sign-in";

  const Item* general = Find("section", "general");
  ASSERT_NE(general, nullptr);
  ASSERT_TRUE(ClickItem(*general));
  EXPECT_EQ(w->section(), "general");

  // Sections without a page of their own open the nearest built one.
  for (const char* section : {"developer", "ai", "nonsense"}) {
    coordinator_->windows().OpenSettingsAtSection("sync");
    coordinator_->windows().OpenSettingsAtSection(section);
    EXPECT_EQ(w->section(), "general") << section;
    EXPECT_NE(Find("analytics"), nullptr) << section;
  }
  for (const char* section :
       {"sync", "appearance", "spaces", "profiles", "navigation", "advanced", "about"}) {
    coordinator_->windows().OpenSettingsAtSection(section);
    EXPECT_EQ(w->section(), section) << "a built section opens its own page";
  }
}

TEST_F(SettingsWindowGeneralTest, ClicksOnTheGeneralPageChangeThePreferences) {
  MakeShell();
  IxoPreferences& prefs = coordinator_->preferences();
  ASSERT_EQ(prefs.data().command_t_mode, 0);
  ASSERT_FALSE(prefs.data().new_tabs_at_top);
  const bool restore = prefs.data().restore_last_session;
  const bool analytics = prefs.data().analytics_enabled;
  const bool autoSave = prefs.data().auto_save_on_site_actions;
  OpenFromAppMenu();
  ASSERT_NE(Settings(), nullptr);

  // Choice tiles: Ctrl+T focuses the address bar, new tabs go to the top.
  ASSERT_NE(Tile("newtab", 0), nullptr);
  EXPECT_TRUE(Tile("newtab", 0)->selected);
  EXPECT_FALSE(Tile("newtab", 1)->selected);
  ASSERT_TRUE(ClickItem(*Tile("newtab", 1)));
  EXPECT_EQ(prefs.data().command_t_mode, 1);
  EXPECT_TRUE(Tile("newtab", 1)->selected) << "the page shows the new choice";
  EXPECT_FALSE(Tile("newtab", 0)->selected);
  EXPECT_TRUE(SavedBoolIs("openNewTabPageOnCmdT", false));

  ASSERT_NE(Tile("newtabposition", 1), nullptr);
  ASSERT_TRUE(ClickItem(*Tile("newtabposition", 1)));
  EXPECT_TRUE(prefs.data().new_tabs_at_top);
  EXPECT_TRUE(Tile("newtabposition", 1)->selected);
  EXPECT_TRUE(SavedBoolIs("newTabsAtTop", true));

  // Switches flip their preference and show the new state.
  struct Case {
    const char* command;
    const char* key;
    bool before;
    bool (*read)(const IxoPreferencesData&);
  };
  const Case cases[] = {
      {"restoresession", "restoreLastSession", restore,
       [](const IxoPreferencesData& d) { return d.restore_last_session; }},
      {"analytics", "analyticsEnabled", analytics,
       [](const IxoPreferencesData& d) { return d.analytics_enabled; }},
      {"folioautosave", "IxoSaveForLaterAutoSaveOnSiteActions", autoSave,
       [](const IxoPreferencesData& d) { return d.auto_save_on_site_actions; }},
  };
  for (const Case& c : cases) {
    const Item* toggle = Find(c.command);
    ASSERT_NE(toggle, nullptr) << c.command;
    EXPECT_EQ(toggle->checked, c.before) << c.command;
    ASSERT_TRUE(ClickItem(*toggle));
    EXPECT_EQ(c.read(prefs.data()), !c.before) << c.command;
    ASSERT_NE(Find(c.command), nullptr);
    EXPECT_EQ(Find(c.command)->checked, !c.before) << c.command << " shows the new state";
    EXPECT_TRUE(SavedBoolIs(c.key, !c.before)) << c.key;
  }
  // The usage-statistics switch reports its change.
  bool reported = false;
  for (const std::string& event : services_->captured) {
    if (event.find("settings/metrics_reporting_changed") != std::string::npos) reported = true;
  }
  EXPECT_TRUE(reported);

  // With automatic saving on the sites link opens Folio's triggers page.
  ASSERT_TRUE(prefs.data().auto_save_on_site_actions || Find("folioautosave"));
  if (!prefs.data().auto_save_on_site_actions) {
    ASSERT_TRUE(ClickItem(*Find("folioautosave")));
  }
  ASSERT_TRUE(prefs.data().auto_save_on_site_actions);
  const Item* sites = Find("foliosites");
  ASSERT_NE(sites, nullptr);
  EXPECT_TRUE(sites->enabled);
  services_->steps.clear();
  ASSERT_TRUE(ClickItem(*sites));
  EXPECT_NE(std::find(services_->steps.begin(), services_->steps.end(), "folio-triggers"),
            services_->steps.end());
  Shot(L"changed");

  // Turned off, the link is dimmed and takes no click.
  ASSERT_TRUE(ClickItem(*Find("folioautosave")));
  ASSERT_FALSE(prefs.data().auto_save_on_site_actions);
  ASSERT_NE(Find("foliosites"), nullptr);
  EXPECT_FALSE(Find("foliosites")->enabled);
  services_->steps.clear();
  ASSERT_TRUE(ClickItem(*Find("foliosites")));
  EXPECT_EQ(std::find(services_->steps.begin(), services_->steps.end(), "folio-triggers"),
            services_->steps.end());
}

TEST_F(SettingsWindowGeneralTest, TheLanguageMenuSetsTheLanguageAndReportsTheChange) {
  MakeShell();
  IxoPreferences& prefs = coordinator_->preferences();
  ASSERT_TRUE(prefs.data().app_language_preference.empty()) << "the profile starts following Windows";
  ASSERT_FALSE(I18nAvailableLocales().empty());
  const std::string first = I18nAvailableLocales().front();
  OpenFromAppMenu();
  ASSERT_NE(Settings(), nullptr);
  services_->captured.clear();
  // Entry 1 follows Windows; entry 2 is the first language.
  ASSERT_TRUE(PickFromMenu("language", 2)) << "the language row opened its menu";
  EXPECT_EQ(prefs.data().app_language_preference, first);
  bool reported = false;
  for (const std::string& event : services_->captured) {
    if (event.find("settings/language_changed") != std::string::npos &&
        event.find("\"from\":\"system\"") != std::string::npos &&
        event.find("\"to\":\"" + first + "\"") != std::string::npos) {
      reported = true;
    }
  }
  EXPECT_TRUE(reported) << "language_changed from system to " << first;
  ASSERT_NE(Find("language"), nullptr);
  EXPECT_EQ(Find("language")->text, I18nLocaleDisplayName(first)) << "the row shows the choice";
}

}  // namespace
}  // namespace ixo_client
