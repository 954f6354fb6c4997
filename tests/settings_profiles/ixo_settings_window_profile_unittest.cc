// The account card at the top of the rail and the general page's summary of
// the current profile, in the window the coordinator opens: the card names
// the signed-in account; with one visible profile the page shows its search
// engine and download folder as the engine reports them (asking again while
// it does not know them yet) and links to the engine's data pages, which a
// real click opens in a window of that profile; a profile without a Space
// cannot open them; with two profiles the page links to the profiles page.
// Screenshots: settings-profile-*.png beside the test program.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ixo_i18n.h"
#include "ixo_settings_window_fixture.h"
#include "ixo_settings_window_paint.h"
#include "ixo_settings_window_shot.h"

namespace ixo_client {
namespace {

class SettingsWindowProfileTest : public SettingsWindowTest {
 protected:
  const Item* Card() {
    for (const Item& item : Settings()->items()) {
      if (item.kind == IxoSettingsWindow::AccountCard) return &item;
    }
    return nullptr;
  }
  const Item* DataLink(const std::string& page) {
    for (const Item& item : Settings()->items()) {
      if (item.kind == IxoSettingsWindow::RowLink && item.note == I18nString(page.c_str())) {
        return &item;
      }
    }
    return nullptr;
  }
  bool EngineHasTab(const std::string& url) {
    for (const auto& tab : Engine().tabs) {
      if (tab.url == url) return true;
    }
    return false;
  }
  COLORREF Pixel(int x, int y) {
    IxoSettingsWindow* w = Settings();
    const uint32_t* pixels = w->back_buffer_pixels();
    if (!pixels || x < 0 || y < 0 || x >= w->back_buffer_width() || y >= w->back_buffer_height()) {
      return 0xFFFFFFFF;
    }
    const uint32_t p = pixels[y * w->back_buffer_width() + x];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }
};

TEST_F(SettingsWindowProfileTest, TheRailCardNamesTheSignedInAccount) {
  MakeShell();
  OpenFromAppMenu();
  ASSERT_NE(Settings(), nullptr);
  ASSERT_NE(Card(), nullptr) << "a wide window has the account card";
  EXPECT_EQ(Card()->text, I18nString("settings.account.displayName.fallback"));
  EXPECT_EQ(Card()->detail, I18nString("settings.rail.notSignedIn"));
  EXPECT_EQ(Card()->command, "section");
  EXPECT_EQ(Card()->arg, "account");
  for (const Item& item : Settings()->items()) {
    EXPECT_FALSE(item.kind == IxoSettingsWindow::RailEntry && item.arg == "account")
        << "the card stands for the account entry";
  }

  services_->signed_in = true;
  services_->display_name = "Ada Lovelace";
  coordinator_->windows().OpenSettingsWindow();
  ASSERT_TRUE(
      ixo_test::WaitForState([&] { return Settings() && IsWindowVisible(Settings()->Hwnd()); },
                             "the settings window to show"));
  ASSERT_NE(Card(), nullptr);
  EXPECT_EQ(Card()->text, L"Ada Lovelace");
  EXPECT_EQ(Card()->detail, L"account@example.org");
  // Without a picture the card shows an accent disc.
  Settings()->Invalidate();
  UpdateWindow(Settings()->Hwnd());
  const RECT card = Card()->rect;
  const SettingsLook look = SettingsLookFor(coordinator_->preferences().Palette());
  EXPECT_EQ(Pixel(card.left + Settings()->Scale(12), card.top + Settings()->Scale(30)), look.accent);
  ShotSettingsWindow(Settings(), L"settings-profile-card.png");

  // Below 900 pixels the rail keeps only its glyphs and no card.
  RECT window{};
  GetWindowRect(Settings()->Hwnd(), &window);
  SetWindowPos(Settings()->Hwnd(), nullptr, 0, 0, Settings()->Scale(800),
               window.bottom - window.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(Card(), nullptr);
}

TEST_F(SettingsWindowProfileTest, OneProfileShowsItsEngineFolderAndDataPages) {
  services_->profile_ids = {"Default"};
  services_->search_engines = {{"duck", "DuckDuckGo", false}, {"goo", "Google", true}};
  services_->download_directory = "C:\\Users\\ada\\Downloads";
  MakeShell();
  OpenFromAppMenu();
  ASSERT_NE(Settings(), nullptr);
  const Item* engine = Find("searchengine");
  ASSERT_NE(engine, nullptr) << "the general page shows the profile block";
  EXPECT_EQ(engine->text, L"Google") << "the default engine";
  EXPECT_TRUE(engine->enabled);
  EXPECT_EQ(engine->arg, "Default");
  ASSERT_NE(Find("downloadfolder"), nullptr);
  EXPECT_EQ(Find("downloadfolder")->text, L"Downloads");
  EXPECT_TRUE(Find("downloadfolder")->enabled);

  // "Default" has the Space "work": its data pages open in its window.
  const Item* privacy = DataLink("settings.profiles.dataLinks.privacy");
  ASSERT_NE(privacy, nullptr);
  EXPECT_TRUE(privacy->enabled);
  EXPECT_EQ(privacy->command, "openpage");
  ASSERT_FALSE(EngineHasTab("chrome://settings/privacy"));
  ASSERT_TRUE(ClickItem(*privacy));
  EXPECT_TRUE(PumpUntil([&] { return EngineHasTab("chrome://settings/privacy"); }))
      << "the click opened the engine's privacy page in the profile's window";
  EXPECT_EQ(GetForegroundWindow(), Settings()->Hwnd()) << "the settings window stays in front";
  SetForegroundWindow(Settings()->Hwnd());
  EXPECT_TRUE(ixo_test::WaitForForeground(Settings()->Hwnd()));
  ShotSettingsWindow(Settings(), L"settings-profile-block.png");

  // While the engine does not know the engines the button is unavailable,
  // and the page asks again by itself.
  services_->search_engines.clear();
  coordinator_->windows().OpenSettingsWindow();
  ASSERT_TRUE(ixo_test::WaitForPostedMessages()) << "the page asked the engine again";
  ASSERT_NE(Find("searchengine"), nullptr);
  EXPECT_FALSE(Find("searchengine")->enabled);
  EXPECT_EQ(Find("searchengine")->text,
            I18nString("settings.profiles.searchEngine.unavailableStatus"));
  services_->search_engines = {{"duck", "DuckDuckGo", true}};
  EXPECT_TRUE(PumpUntil(
      [&] { return Find("searchengine") && Find("searchengine")->text == L"DuckDuckGo"; }, 3000))
      << "a later rebuild picked up the engine's answer";
}

TEST_F(SettingsWindowProfileTest, AProfileWithoutASpaceCannotOpenItsDataPages) {
  services_->profile_ids = {"Lonely"};
  MakeShell();
  OpenFromAppMenu();
  ASSERT_NE(Settings(), nullptr);
  for (const char* key : {"settings.profiles.dataLinks.privacy",
                          "settings.profiles.dataLinks.notifications",
                          "settings.profiles.dataLinks.clearData"}) {
    const Item* link = DataLink(key);
    ASSERT_NE(link, nullptr) << key;
    EXPECT_FALSE(link->enabled) << key;
    EXPECT_TRUE(link->command.empty()) << key;
  }
  bool noted = false;
  for (const Item& item : Settings()->items()) {
    if (item.text == I18nString("settings.profiles.dataLinks.unavailableWithoutSpace")) noted = true;
  }
  EXPECT_TRUE(noted);
  ASSERT_TRUE(ClickItem(*DataLink("settings.profiles.dataLinks.privacy")));
  EXPECT_FALSE(EngineHasTab("chrome://settings/privacy")) << "a disabled row takes no click";

  services_->profile_ids = {"Default", "Other"};
  coordinator_->windows().OpenSettingsWindow();
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(Find("searchengine"), nullptr) << "two profiles: no block of one of them";
  ASSERT_NE(Find("goprofiles"), nullptr);
  EXPECT_EQ(Find("goprofiles")->text, I18nString("settings.general.profile.openProfilesSettingsLink"));
}

}  // namespace
}  // namespace ixo_client
