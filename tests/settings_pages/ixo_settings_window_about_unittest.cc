// The about page as a person reaches it: the rail entry of the window the
// coordinator opens shows the product's name and version, the update check
// (enabled only while the update library is usable) and the release notes.
// The update library is the stand-in loaded from "update\" beside the test
// program; a real click on the button starts the library's own check, or,
// before the updater runs, says that updates are unavailable. Screenshots:
// settings-about-*.png beside the test program.
#include <gtest/gtest.h>

#include <string>

#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_i18n.h"
#include "ixo_text_conversion.h"
#include "ixo_settings_window_fixture.h"
#include "ixo_settings_window_shot.h"
#include "ixo_updater.h"

namespace ixo_client {
namespace {

class SettingsWindowAboutTest : public SettingsWindowTest {
 protected:
  void SetUp() override {
    SettingsWindowTest::SetUp();
    ResetUpdaterForTesting();
    transcript_ = scratch_.Child(L"dialog.txt");
    SetEnvironmentVariableW(L"IXO_UPDATE_DIALOG_TRANSCRIPT", transcript_.c_str());
  }
  void TearDown() override {
    ResetUpdaterForTesting();
    SetUpdateKeyForTesting("");
    SetUpdateLibraryDirForTesting(L"");
    SetEnvironmentVariableW(L"IXO_UPDATE_DIALOG_TRANSCRIPT", nullptr);
    SettingsWindowTest::TearDown();
  }
  void OpenAbout() {
    OpenFromAppMenu();
    ASSERT_NE(Settings(), nullptr);
    const Item* entry = Find("section", "about");
    ASSERT_NE(entry, nullptr) << "the rail lists the about page";
    ASSERT_TRUE(ClickItem(*entry));
    ASSERT_EQ(Settings()->section(), "about");
  }
  const Item* OfKind(uint32_t kind) {
    for (const Item& item : Settings()->items()) {
      if (item.kind == kind) return &item;
    }
    return nullptr;
  }
  bool HasText(const std::wstring& text) {
    for (const Item& item : Settings()->items()) {
      if (item.text == text) return true;
    }
    return false;
  }
  std::string Transcript() {
    std::string text;
    return ixo_test::TryReadFile(transcript_, &text) ? text : std::string();
  }
  bool EngineHasTab(const std::string& url) {
    for (const auto& tab : Engine().tabs) {
      if (tab.url == url) return true;
    }
    return false;
  }

  ixo_test::TempDir scratch_;
  std::wstring transcript_;
};

TEST_F(SettingsWindowAboutTest, WithoutTheUpdateLibraryTheCheckIsShownDisabled) {
  SetUpdateLibraryDirForTesting(scratch_.path());
  MakeShell();
  OpenAbout();
  EXPECT_TRUE(HasText(I18nString("app.ixoBrowser")));
  EXPECT_TRUE(HasText(I18nFormat("settings.about.version", {L"0.12.0.39"})))
      << "the version text names the running build";
  const Item* icon = OfKind(IxoSettingsWindow::AppIcon);
  ASSERT_NE(icon, nullptr) << "the product icon sits beside the name";
  EXPECT_EQ(icon->rect.right - icon->rect.left, Settings()->Scale(48));
  const Item* check = Find("checkupdate");
  ASSERT_NE(check, nullptr) << "the button is there, library or not";
  EXPECT_FALSE(check->enabled);
  // The grey button comes with no line saying why.
  const Item* notes = Find("openpage");
  ASSERT_NE(notes, nullptr);
  for (const Item& item : Settings()->items()) {
    EXPECT_FALSE(item.kind == IxoSettingsWindow::Description && item.rect.top >= check->rect.bottom &&
                 item.rect.bottom <= notes->rect.top)
        << "a line under the button: " << WideToUtf8(item.text);
  }
  EXPECT_TRUE(HasText(I18nString("settings.about.reportIssueHint")));

  // A click on the disabled button does nothing: no prompt, no check.
  ASSERT_TRUE(ClickItem(*check));
  // A prompt or a check would have been posted before this.
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(FindWindowW(nullptr, I18nString("menuBar.checkForUpdate")), nullptr);
  EXPECT_TRUE(Transcript().empty());
  ShotSettingsWindow(Settings(), L"settings-about-light.png");
}

TEST_F(SettingsWindowAboutTest, TheCheckButtonStartsTheLibrarysCheckOrSaysItCannot) {
  const std::wstring dir = ixo_test::ExeDir() + L"\\update";
  SetUpdateLibraryDirForTesting(dir);
  SetUpdateKeyForTesting(ixo_test::ReadFileBytes(dir + L"\\key.txt"));
  MakeShell();
  coordinator_->preferences().SetUserAppearanceChoice(2);
  OpenAbout();
  const Item* check = Find("checkupdate");
  ASSERT_NE(check, nullptr);
  EXPECT_TRUE(check->enabled) << "the loaded library enables the check";
  ShotSettingsWindow(Settings(), L"settings-about-dark.png");

  // Before the updater runs the check cannot start, and the page says so.
  {
    WhenWindowShows prompt(nullptr, I18nString("menuBar.checkForUpdate"),
                           [](HWND) { ixo_test::RunXdotool(L"key Return"); });
    ASSERT_TRUE(ClickItem(*check));
    PumpUntil([&] { return prompt.shown(); }, 5000);
    EXPECT_TRUE(prompt.shown()) << "the unavailable message came";
  }
  EXPECT_EQ(Transcript().find("check with ui"), std::string::npos);

  StartUpdater(nullptr, WM_NULL, WM_NULL);
  ASSERT_NE(Find("checkupdate"), nullptr);
  ASSERT_TRUE(ClickItem(*Find("checkupdate")));
  EXPECT_TRUE(PumpUntil([&] { return Transcript().find("check with ui") != std::string::npos; },
                        5000))
      << Transcript();

  // The release notes row opens its page in the shell window.
  const Item* notes = Find("openpage");
  ASSERT_NE(notes, nullptr);
  EXPECT_EQ(notes->kind, IxoSettingsWindow::RowLink);
  ASSERT_TRUE(ClickItem(*notes));
  EXPECT_TRUE(PumpUntil([&] { return EngineHasTab(notes->arg); }, 5000));
}

// The release notes row opens its page as a tab of the first browser window;
// the settings window stays open in front of it.
TEST_F(SettingsWindowAboutTest, TheReleaseNotesRowOpensItsPageInTheFirstBrowserWindow) {
  SetUpdateLibraryDirForTesting(scratch_.path());
  MakeShell();
  OpenAbout();
  HWND settings = Settings()->Hwnd();
  ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == settings; }, 5000))
      << "the settings window opened in front";
  const Item* notes = Find("openpage");
  ASSERT_NE(notes, nullptr);
  const std::string url = notes->arg;
  ASSERT_TRUE(ClickItem(*notes));
  ASSERT_TRUE(PumpUntil([&] { return EngineHasTab(url); }, 5000));
  EXPECT_EQ(GetForegroundWindow(), settings) << "the settings window stays in front";
  EXPECT_TRUE(IsWindowVisible(settings));
  RECT area{};
  GetWindowRect(shell_->window_handle(), &area);
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr,
                                          ixo_test::ExeDir() + L"\\settings-about-notes.png"));
}

TEST_F(SettingsWindowAboutTest, ASearchKeepsOnlyTheMatchingGroupAndNeverTheHint) {
  MakeShell();
  OpenAbout();
  IxoSettingsWindow* w = Settings();
  // Typed into the rail's search field, a word of the release notes row.
  const Item* field = nullptr;
  for (const Item& item : w->items()) {
    if (item.kind == IxoSettingsWindow::TextField && item.command.empty()) field = &item;
  }
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(ClickItem(*field));
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"type --delay 60 New"));
  ASSERT_EQ(w->search_text(), L"New");
  EXPECT_NE(Find("openpage"), nullptr) << "the release notes row matches";
  EXPECT_EQ(Find("checkupdate"), nullptr) << "the version group went with its button";
  EXPECT_EQ(OfKind(IxoSettingsWindow::AppIcon), nullptr);
  EXPECT_FALSE(HasText(I18nString("settings.about.reportIssueHint")));
}

}  // namespace
}  // namespace ixo_client
