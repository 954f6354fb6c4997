// The account page of the settings window the coordinator opens: signed in,
// the profile card with its randomise button (the new style lands in the
// preferences file), the name changed in place (an empty name refused on
// Enter) and the sign-out asked for; signed out, the sign-in button.
// Screenshots: settings-account-*.png beside the test program.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <string>
#include <thread>

#include "ixo_i18n.h"
#include "ixo_prompt_variants.h"
#include "ixo_settings_window_fixture.h"
#include "ixo_settings_window_shot.h"

namespace ixo_client {
namespace {

class SettingsAccountTest : public SettingsWindowTest {
 protected:
  const Item* Kind(uint32_t kind) {
    for (const Item& item : Settings()->items()) {
      if (item.kind == kind) return &item;
    }
    return nullptr;
  }
  bool HasStep(const std::string& step) {
    return std::find(services_->steps.begin(), services_->steps.end(), step) !=
           services_->steps.end();
  }
  void OpenAccountPage() {
    MakeShell();
    OpenFromAppMenu();
    ASSERT_NE(Settings(), nullptr);
    const Item* card = Kind(IxoSettingsWindow::AccountCard);
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(ClickItem(*card));
    ASSERT_EQ(Settings()->section(), "account");
  }
  void Shot(const std::wstring& name) {
    // The card's picture comes from its render worker.
    if (Kind(IxoSettingsWindow::ProfileCard)) {
      ASSERT_TRUE(ixo_test::WaitForState([&] { return Settings()->card_drawn_and_still(); },
                                         "the profile card's picture"));
    }
    ShotSettingsWindow(Settings(), L"settings-account-" + name + L".png");
  }
  void Type(const std::wstring& text) {
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"key End shift+Home BackSpace"));
    if (!text.empty()) {
      ASSERT_TRUE(ixo_test::SendInputAndWait(L"type --delay 20 '" + text + L"'"));
    }
  }
  void Key(const wchar_t* key) { ASSERT_TRUE(ixo_test::SendInputAndWait(std::wstring(L"key ") + key)); }
};

TEST_F(SettingsAccountTest, SignedInThePageShowsTheCardAndRandomisingStoresANewStyle) {
  services_->signed_in = true;
  services_->display_name = "Ada Lovelace";
  services_->member_since = "2024-03-05T10:00:00Z";
  OpenAccountPage();
  const Item* card = Kind(IxoSettingsWindow::ProfileCard);
  ASSERT_NE(card, nullptr) << "a signed-in account shows its card";
  EXPECT_EQ(card->rect.right - card->rect.left, Settings()->Scale(240));
  EXPECT_NE(card->text.find(L"Ada Lovelace"), std::wstring::npos) << "the card is described";
  EXPECT_NE(card->text, I18nFormat("profile.card.accessibilitySummaryWithoutDate",
                                   {L"Ada Lovelace"}))
      << "the description carries the join date";
  const Item* name = Kind(IxoSettingsWindow::AccountName);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->text, L"Ada Lovelace");
  EXPECT_GT(name->rect.left, card->rect.right) << "the panel stands beside the card";
  const Item* signOut = Find("signout");
  ASSERT_NE(signOut, nullptr);
  EXPECT_EQ(signOut->text, I18nString("settings.account.logoutButton"));
  ASSERT_NE(Find("defaultbrowser"), nullptr);
  Shot(L"signed-in-light");

  IxoPreferences& prefs = coordinator_->preferences();
  const std::map<std::string, std::string> before = prefs.ProfileCardStyleFor(services_->subject);
  std::map<std::string, std::string> after = before;
  for (int i = 0; i < 6 && after == before; ++i) {
    ASSERT_TRUE(ClickItem(*Find("randomizecard")));
    after = prefs.ProfileCardStyleFor(services_->subject);
  }
  EXPECT_NE(after, before) << "randomising stored a new style for the account";
  EXPECT_EQ(after.count("palette"), 1u);
  // The style is written to the account's own defaults on disk.
  coordinator_->FlushDeferredSaves();
  EXPECT_TRUE(PumpUntil([&] {
    IxoPreferences reread(nullptr);
    reread.Load(prefs.Directory());
    return reread.ProfileCardStyleFor(services_->subject) == after;
  }, 6000)) << "the stored style was not read back";

  coordinator_->preferences().SetUserAppearanceChoice(2);
  ASSERT_TRUE(ixo_test::WaitForState([&] { return coordinator_->preferences().Palette().dark; },
                                     "the dark look"));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages()) << "the windows told of the look";
  Shot(L"signed-in-dark");
  coordinator_->preferences().SetUserAppearanceChoice(1);
}

TEST_F(SettingsAccountTest, TheNameIsChangedInPlaceAndAnEmptyNameIsRefusedOnEnter) {
  services_->signed_in = true;
  services_->display_name = "Ada Lovelace";
  OpenAccountPage();
  ASSERT_TRUE(ClickItem(*Find("rename")));
  ASSERT_TRUE(PumpUntil([&] { return Settings()->name_edit() != nullptr; }, 2000));
  EXPECT_EQ(ReadControlText(Settings()->name_edit()), L"Ada Lovelace");
  Type(L"");
  EXPECT_TRUE(Settings()->name_edit_error().empty()) << "no message while the field is emptied";
  Key(L"Return");
  ASSERT_NE(Settings()->name_edit(), nullptr) << "an empty name keeps the editor";
  EXPECT_EQ(Settings()->name_edit_error(),
            I18nString("settings.account.renameDialog.emptyNameError.message"));
  Shot(L"rename-empty");
  Type(L"Ada King");
  Key(L"Return");
  EXPECT_EQ(Settings()->name_edit(), nullptr);
  EXPECT_TRUE(HasStep("update-profile Ada King"));
  ASSERT_NE(Kind(IxoSettingsWindow::AccountName), nullptr);
  EXPECT_EQ(Kind(IxoSettingsWindow::AccountName)->text, L"Ada King");

  // Enter on an unchanged name sends nothing.
  const size_t steps = services_->steps.size();
  ASSERT_TRUE(ClickItem(*Find("rename")));
  ASSERT_TRUE(PumpUntil([&] { return Settings()->name_edit() != nullptr; }, 2000));
  Key(L"Return");
  EXPECT_EQ(Settings()->name_edit(), nullptr);
  for (size_t i = steps; i < services_->steps.size(); ++i) {
    EXPECT_EQ(services_->steps[i].rfind("update-profile", 0), std::string::npos);
  }
}

TEST_F(SettingsAccountTest, SigningOutIsConfirmedAndThePageThenOffersSignIn) {
  services_->signed_in = true;
  services_->display_name = "Ada Lovelace";
  OpenAccountPage();
  WhenWindowShows prompt(L"IxoPrompt", L"", [](HWND window) {
    // The confirm button is the prompt's default.
    PostMessageW(window, WM_KEYDOWN, VK_RETURN, 0);
  });
  ASSERT_TRUE(ClickItem(*Find("signout")));
  PumpUntil([&] { return prompt.shown(); }, 5000);
  ASSERT_TRUE(prompt.shown());
  EXPECT_TRUE(PumpUntil([&] { return !services_->signed_in; }, 4000)) << "the account signed out";
  Settings()->RebuildAndRepaint();
  EXPECT_EQ(Kind(IxoSettingsWindow::ProfileCard), nullptr) << "no card while signed out";
  const Item* signIn = Find("signin");
  ASSERT_NE(signIn, nullptr);
  EXPECT_EQ(signIn->text, I18nString("settings.account.guest.loginButton"));
  const Item* title = nullptr;
  for (const Item& item : Settings()->items()) {
    if (item.kind == IxoSettingsWindow::RowTitle &&
        item.text == I18nString("settings.youAreNotSignedIn")) {
      title = &item;
    }
  }
  EXPECT_NE(title, nullptr);
  Shot(L"signed-out");
  ASSERT_TRUE(ClickItem(*signIn));
  EXPECT_TRUE(HasStep("sign-in")) << "the sign-in button starts the sign-in";
}

// The pointer leaves the window straight from the card: the card no longer
// counts as hovered, so it does not stay tilted towards where the pointer was.
TEST_F(SettingsAccountTest, ThePointerLeavingTheWindowFromTheCardEndsItsHover) {
  services_->signed_in = true;
  services_->display_name = "Ada Lovelace";
  OpenAccountPage();
  IxoSettingsWindow* w = Settings();
  // Room left of the window for the pointer to go to.
  SetWindowPos(w->Hwnd(), nullptr, 140, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ASSERT_TRUE(PumpUntil([&] { return Kind(IxoSettingsWindow::ProfileCard) != nullptr; }));
  const RECT card = Kind(IxoSettingsWindow::ProfileCard)->rect;
  POINT inside{(card.left + card.right) / 2 + 20, (card.top + card.bottom) / 2 - 20};
  ClientToScreen(w->Hwnd(), &inside);
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(inside.x) + L" " +
                                   std::to_wstring(inside.y)));
  ASSERT_TRUE(PumpUntil([&] { return w->card_hovered(); })) << "the card follows the pointer";
  RECT frame{};
  GetWindowRect(w->Hwnd(), &frame);
  const POINT outside{frame.left - 60, inside.y};
  ASSERT_GT(outside.x, 0);
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(outside.x) + L" " +
                                   std::to_wstring(outside.y)));
  EXPECT_TRUE(PumpUntil([&] { return !w->card_hovered(); }))
      << "the card still counts as hovered after the pointer left the window";
}

// Coming back to the window asks the account for its profile, so a name
// changed elsewhere shows on the page.
TEST_F(SettingsAccountTest, ActivatingTheWindowRefreshesTheAccountsName) {
  services_->signed_in = true;
  services_->display_name = "Ada Lovelace";
  OpenAccountPage();
  IxoSettingsWindow* w = Settings();
  ASSERT_NE(Kind(IxoSettingsWindow::AccountName), nullptr);
  ASSERT_EQ(Kind(IxoSettingsWindow::AccountName)->text, L"Ada Lovelace");
  services_->fetched_display_name = "Grace Hopper";
  SetForegroundWindow(shell_->window_handle());
  ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() != w->Hwnd(); }));
  // The settings item of the shell's menu brings the window back.
  OpenFromAppMenu();
  ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == w->Hwnd(); }));
  EXPECT_TRUE(PumpUntil([&] {
    const Item* name = Kind(IxoSettingsWindow::AccountName);
    return name && name->text == L"Grace Hopper";
  })) << "the page still shows the old name";
  EXPECT_TRUE(HasStep("refresh-profile when-due")) << "activation asks only when due";
}

// The default-browser check runs at launch beside the account's worker
// threads: it must close only the registry keys it opened, never a handle
// value another thread was given meanwhile (a mutex's wait event, say).
TEST(DefaultBrowserCheck, LeavesTheHandlesOfOtherThreadsOpen) {
  std::atomic<bool> done{false};
  std::atomic<int> lost{0};
  std::atomic<int> made{0};
  std::thread other([&] {
    while (!done.load()) {
      HANDLE event = CreateEventW(nullptr, TRUE, TRUE, nullptr);
      if (!event) continue;
      made.fetch_add(1);
      if (WaitForSingleObject(event, 0) == WAIT_FAILED) lost.fetch_add(1);
      if (!CloseHandle(event)) lost.fetch_add(1);
    }
  });
  for (int i = 0; i < 3000 && lost.load() == 0; ++i) IxoSettingsWindow::IsDefaultBrowser();
  done.store(true);
  other.join();
  ASSERT_GT(made.load(), 0);
  EXPECT_EQ(lost.load(), 0) << "the check closed a handle another thread had just made";
}

}  // namespace
}  // namespace ixo_client
