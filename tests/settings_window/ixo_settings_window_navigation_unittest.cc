// The navigation page as a person uses it: real clicks on the kiosk and
// peek switches and the peek size menu of the window the coordinator opens
// change the coordinator's preferences, which reach IxoPreferences.json; the
// dependent peek rows follow the switches above them and every peek switch
// reports its change. Screenshots: settings-navigation-*.png beside the test
// program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ixo_i18n.h"
#include "ixo_settings_window_fixture.h"
#include "ixo_settings_window_shot.h"

namespace ixo_client {
namespace {

class SettingsWindowNavigationTest : public SettingsWindowTest {
 protected:
  void OpenNavigation() {
    OpenFromAppMenu();
    ASSERT_NE(Settings(), nullptr);
    const Item* entry = Find("section", "navigation");
    ASSERT_NE(entry, nullptr) << "the rail lists the navigation page";
    ASSERT_TRUE(ClickItem(*entry));
    ASSERT_EQ(Settings()->section(), "navigation");
  }
  const Item* Toggle(const std::string& command) {
    for (const Item& item : Settings()->items()) {
      if (item.kind == IxoSettingsWindow::Toggle && item.command == command) return &item;
    }
    return nullptr;
  }
  // The peek events reported since the last call, as "event enabled".
  std::vector<std::string> PeekEvents() {
    std::vector<std::string> out;
    for (const std::string& e : services_->captured) {
      if (e.rfind("peek/", 0) != 0) continue;
      const std::string name = e.substr(5, e.find(' ') - 5);
      out.push_back(name + (e.find("\"enabled\":true") != std::string::npos ? " on" : " off"));
    }
    services_->captured.clear();
    return out;
  }
  const Item* SizeDropdown() {
    for (const Item& item : Settings()->items()) {
      if (item.kind == IxoSettingsWindow::Dropdown &&
          item.rect.top > Toggle("autopeeksamesite")->rect.bottom) {
        return &item;
      }
    }
    return nullptr;
  }
};

TEST_F(SettingsWindowNavigationTest, PeekRowsFollowTheirSwitchesAndReportChanges) {
  MakeShell();
  IxoPreferences& prefs = coordinator_->preferences();
  ASSERT_TRUE(prefs.data().peek_view_enabled);
  ASSERT_TRUE(prefs.data().auto_peek_view_enabled);
  OpenNavigation();
  ShotSettingsWindow(Settings(), L"settings-navigation-light.png");
  ASSERT_NE(Toggle("autopeeksamesite"), nullptr);
  EXPECT_TRUE(Toggle("autopeeksamesite")->enabled);
  services_->captured.clear();

  // Automatic peek off: only the same-site switch depends on it.
  ASSERT_TRUE(ClickItem(*Toggle("autopeek")));
  EXPECT_FALSE(prefs.data().auto_peek_view_enabled);
  EXPECT_EQ(PeekEvents(), std::vector<std::string>{"peek_view_auto_setting_changed off"});
  EXPECT_FALSE(Toggle("autopeeksamesite")->enabled);
  EXPECT_TRUE(Toggle("autopeek")->enabled);
  ASSERT_NE(Find("peeksize"), nullptr);
  EXPECT_TRUE(Find("peeksize")->enabled);

  // Peek off: automatic peek was off already, so only one event.
  ASSERT_TRUE(ClickItem(*Toggle("peekview")));
  EXPECT_FALSE(prefs.data().peek_view_enabled);
  EXPECT_FALSE(prefs.data().auto_peek_view_enabled);
  EXPECT_EQ(PeekEvents(), std::vector<std::string>{"peek_view_setting_changed off"});
  EXPECT_FALSE(Toggle("autopeek")->enabled);
  EXPECT_FALSE(Toggle("autopeeksamesite")->enabled);
  EXPECT_EQ(Find("peeksize"), nullptr) << "the size takes no click while peek is off";
  ASSERT_NE(SizeDropdown(), nullptr);
  EXPECT_FALSE(SizeDropdown()->enabled);
  // Only the dropdown goes grey: the row's title and glyph read as usual.
  for (const Item& item : Settings()->items()) {
    if (item.text != I18nString("settings.navigations.peek.size.title")) continue;
    EXPECT_TRUE(item.enabled) << "size row item of kind " << static_cast<int>(item.kind);
  }
  EXPECT_TRUE(SavedBoolIs("peekViewEnabled", false));
  ShotSettingsWindow(Settings(), L"settings-navigation-peek-off.png");

  // Peek on again takes automatic peek along, which reports its change.
  ASSERT_TRUE(ClickItem(*Toggle("peekview")));
  EXPECT_TRUE(prefs.data().peek_view_enabled);
  EXPECT_TRUE(prefs.data().auto_peek_view_enabled);
  EXPECT_EQ(PeekEvents(), (std::vector<std::string>{"peek_view_setting_changed on",
                                                    "peek_view_auto_setting_changed on"}));
  EXPECT_TRUE(Toggle("autopeeksamesite")->enabled);
  EXPECT_TRUE(SavedBoolIs("autoPeekViewEnabled", true));

  ASSERT_TRUE(ClickItem(*Toggle("autopeeksamesite")));
  EXPECT_TRUE(prefs.data().auto_peek_same_site_links_enabled);
  EXPECT_TRUE(SavedBoolIs("autoPeekSameSiteLinksEnabled", true));

  // Entry 3 of the size menu is the small panel.
  ASSERT_TRUE(PickFromMenu("peeksize", 3));
  EXPECT_EQ(prefs.data().peek_panel_size, "small");
  EXPECT_EQ(Find("peeksize")->text, I18nString("settings.navigations.peek.size.smallOption"));
  EXPECT_TRUE(SavedStringIs("peekPanelSize", "small"));
}

TEST_F(SettingsWindowNavigationTest, KioskSwitchesChangeThePreferences) {
  MakeShell();
  IxoPreferences& prefs = coordinator_->preferences();
  prefs.SetUserAppearanceChoice(2);
  const bool external = prefs.data().open_external_links_in_kiosk;
  const bool ctrlAlt = prefs.data().open_kiosk_on_command_option_click;
  OpenNavigation();
  ShotSettingsWindow(Settings(), L"settings-navigation-dark.png");
  ASSERT_TRUE(ClickItem(*Toggle("kioskexternal")));
  EXPECT_EQ(prefs.data().open_external_links_in_kiosk, !external);
  EXPECT_EQ(Toggle("kioskexternal")->checked, !external);
  EXPECT_TRUE(SavedBoolIs("openExternalLinksInKiosk", !external));
  ASSERT_TRUE(ClickItem(*Toggle("kioskctrlalt")));
  EXPECT_EQ(prefs.data().open_kiosk_on_command_option_click, !ctrlAlt);
  EXPECT_TRUE(SavedBoolIs("openKioskOnCommandOptionClick", !ctrlAlt));
  // Without a tab archive yet the interval reads as off.
  ASSERT_NE(Find("kioskautoarchive"), nullptr);
  EXPECT_EQ(Find("kioskautoarchive")->text,
            I18nString("settings.navigations.kiosk.autoArchive.off"));

  // The URL rules row opens the URL rules window.
  ASSERT_NE(Find("urlrules"), nullptr);
  ASSERT_TRUE(ClickItem(*Find("urlrules")));
  EXPECT_TRUE(PumpUntil([] {
    HWND rules = FindWindowW(L"IxoUrlRulesWindow", nullptr);
    return rules && IsWindowVisible(rules);
  }));
  if (HWND rules = FindWindowW(L"IxoUrlRulesWindow", nullptr)) PostMessageW(rules, WM_CLOSE, 0, 0);
  EXPECT_TRUE(ixo_test::WaitForPostedMessages());
}

TEST(SettingsWindowKioskLabelTest, OfferedIntervalsByNameOthersInDigits) {
  struct Case {
    int minutes;
    std::wstring text;
  };
  const Case cases[] = {
      {0, I18nString("settings.navigations.kiosk.autoArchive.off")},
      {60, I18nString("settings.navigations.kiosk.autoArchive.oneHour")},
      {360, I18nString("settings.navigations.kiosk.autoArchive.sixHours")},
      {720, I18nString("settings.navigations.kiosk.autoArchive.twelveHours")},
      {90, L"90"},
      {1440, L"1440"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IxoSettingsWindow::KioskAutoArchiveLabel(c.minutes), c.text) << c.minutes;
  }
}

}  // namespace
}  // namespace ixo_client
