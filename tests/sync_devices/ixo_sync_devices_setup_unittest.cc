// Two Ixo installations on this machine set up for sync between them, as a
// person does it: each program signs in at the local identity provider from
// its first-run window, then its sync setup window takes the first through
// making the account's keys (the recovery code shown, copied and typed back)
// and the second through joining with that code; what the first then makes
// reaches the second through the local sync server. Screenshots of every
// window land beside the test program as sync-devices-*.png.
#include "ixo_sync_devices_fixture.h"

#include <algorithm>
#include <chrono>

namespace ixo_sync_devices_test {
namespace {

TEST_F(SyncDevicesTest, TheFirstProgramMakesTheKeysAndTheSecondJoinsWithTheRecoveryCode) {
  sync_->Control("POST", "/control/stream-on-commit", "1");
  std::unique_ptr<Device> first = SignedInDevice(L"first");
  ASSERT_FALSE(HasFailure());

  std::wstring code;
  Bootstrap(*first, &code);
  ASSERT_FALSE(HasFailure());

  // The second program joins with the code typed in.
  std::unique_ptr<Device> second = SignedInDevice(L"second");
  ASSERT_FALSE(HasFailure());
  JoinWithCode(*second, code, L"second");
  ASSERT_FALSE(HasFailure());

  // A Space made on the first reaches the second.
  const std::string made =
      first->Agent("agentSpace.spaces.create", "{\"name\":\"Travel plans\"}");
  ASSERT_NE(made.find("\"ok\":true"), std::string::npos) << made;
  std::string listed;
  EXPECT_TRUE(WaitFor(
      [&] {
        listed = second->Agent("agentSpace.spaces.list", "{}");
        return listed.find("Travel plans") != std::string::npos;
      },
      60000, 1000))
      << listed << "\nserver: " << sync_->Control("GET", "/control/entities") << "\nfirst:\n"
      << SyncLines(first->Log()) << "\nsecond:\n" << SyncLines(second->Log());
  if (HWND browser = second->Window(L"IxoClientShell")) {
    Raise(browser);
    WaitForStill(browser);
    Shot(browser, L"second-browser-with-space");
  }

  // Started again, the second unlocks on its own: no setup, and the next
  // Space of the first arrives as well.
  ASSERT_TRUE(second->Quit()) << second->Log();
  ASSERT_TRUE(second->Start());
  HWND again = second->WaitForWindow(L"IxoClientShell");
  ASSERT_NE(again, nullptr) << second->Log();
  EXPECT_EQ(second->Window(L"IxoOnboardingWindow"), nullptr) << "signed in, the first run is over";
  const std::string next =
      first->Agent("agentSpace.spaces.create", "{\"name\":\"Reading list\"}");
  ASSERT_NE(next.find("\"ok\":true"), std::string::npos) << next;
  EXPECT_TRUE(WaitFor(
      [&] {
        listed = second->Agent("agentSpace.spaces.list", "{}");
        return listed.find("Reading list") != std::string::npos;
      },
      60000, 1000))
      << listed << "\nsecond:\n" << SyncLines(second->Log());
  EXPECT_NE(listed.find("Travel plans"), std::string::npos) << listed;
  EXPECT_EQ(second->Window(L"IxoSyncSetupWindow"), nullptr) << "the restart asked for no setup";
  Raise(again);
  WaitForStill(again);
  Shot(again, L"second-browser-after-restart");
  EXPECT_TRUE(first->Quit());
  EXPECT_TRUE(second->Quit());
  ExpectNoSecretLogged(*first);
  ExpectNoSecretLogged(*second);
}

TEST_F(SyncDevicesTest, TheSecondProgramJoinsOnTheFirstsApproval) {
  sync_->Control("POST", "/control/stream-on-commit", "1");
  std::unique_ptr<Device> first = SignedInDevice(L"approver");
  ASSERT_FALSE(HasFailure());
  std::wstring code;
  Bootstrap(*first, &code, L"approver");
  ASSERT_FALSE(HasFailure());

  // The second asks to join and waits, showing the code the first checks.
  std::unique_ptr<Device> second = SignedInDevice(L"asker");
  ASSERT_FALSE(HasFailure());
  HWND join = OpenSetupFromSettings(*second, L"asker");
  ASSERT_NE(join, nullptr) << second->Log();
  Raise(join);
  ASSERT_TRUE(WaitFor([&] { return TitleShown(join); }, 30000)) << second->Log();
  WaitForStill(join);
  ASSERT_TRUE(Keys(L"Tab Return"));  // "Approve from another device"
  ASSERT_TRUE(WaitFor([&] { return KeyState().find("\"status\":\"pending\"") != std::string::npos; },
                      30000))
      << KeyState() << "\n" << second->Log();
  ASSERT_TRUE(WaitFor([&] { return LastButtonShown(join); }, 30000));
  WaitForStill(join);
  Shot(join, L"asker-setup-waiting");
  const uint64_t waiting = TitlePrint(join);

  // The first's settings list the request; Approve lets the second in.
  HWND settings = first->Window(L"IxoSettingsWindow");
  if (!settings) settings = OpenSettings(*first, L"approver");
  ASSERT_NE(settings, nullptr) << first->Log();
  Raise(settings);
  // Approve is the left half of the request's two buttons.
  std::vector<POINT> approve;
  ASSERT_TRUE(WaitFor([&] { return !(approve = SettingsButtons(settings, 150)).empty(); }, 30000))
      << first->Log();
  WaitForStill(settings);
  approve = SettingsButtons(settings, 150);
  ASSERT_FALSE(approve.empty());
  Shot(settings, L"approver-settings-request");
  ASSERT_TRUE(ClickClient(settings, approve.front()));
  ASSERT_TRUE(WaitFor([&] { return KeyState().find("\"status\":\"approved\"") != std::string::npos; },
                      30000))
      << KeyState() << "\n" << first->Log();
  // The waiting page learns of it at its next poll.
  ASSERT_TRUE(WaitFor(
      [&] {
        if (!IsWindow(join)) return true;
        if (GetForegroundWindow() != join) Raise(join);
        return TitlePrint(join) != waiting;
      },
      30000))
      << second->Log();
  FinishPairing(join, L"asker-setup-profiles", *second);
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(KeyState().find("\"status\":\"pending\""), std::string::npos) << KeyState();

  // Joined, the second receives what the first makes.
  const std::string made = first->Agent("agentSpace.spaces.create", "{\"name\":\"Garden\"}");
  ASSERT_NE(made.find("\"ok\":true"), std::string::npos) << made;
  std::string listed;
  EXPECT_TRUE(WaitFor(
      [&] {
        listed = second->Agent("agentSpace.spaces.list", "{}");
        return listed.find("Garden") != std::string::npos;
      },
      60000, 1000))
      << listed << "\nsecond:\n" << SyncLines(second->Log());
  Raise(settings);
  WaitForStill(settings);
  Shot(settings, L"approver-settings-devices");

  // The second leaves sync from its own settings: the last button there,
  // then the confirmation; the key server then holds it revoked.
  ASSERT_EQ(KeyState().find("\"revoked\""), std::string::npos) << KeyState();
  // Both programs' settings windows open at the same place on the one test
  // screen, and the X stacking may show the first's over the second's while
  // Wine counts the second as in front: the first's goes out of the way.
  ShowWindow(settings, SW_MINIMIZE);
  HWND own = second->Window(L"IxoSettingsWindow");
  if (!own) own = OpenSettings(*second, L"asker");
  ASSERT_NE(own, nullptr) << second->Log();
  Raise(own);
  std::vector<POINT> buttons;
  ASSERT_TRUE(WaitFor([&] { return (buttons = SettingsButtons(own)).size() >= 2; }, 30000));
  WaitForStill(own);
  buttons = SettingsButtons(own);
  Shot(own, L"asker-settings-leave");
  ASSERT_TRUE(ClickClient(own, buttons.back()));  // Remove this PC from sync
  HWND prompt = second->WaitForWindow(L"IxoPrompt", 10000);
  ASSERT_NE(prompt, nullptr) << second->Log();
  Raise(prompt);
  WaitForStill(prompt);
  Shot(prompt, L"asker-leave-confirm");
  HWND confirm = GetDlgItem(prompt, 1000);
  ASSERT_NE(confirm, nullptr);
  RECT r{};
  GetWindowRect(confirm, &r);
  POINT middle{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  ScreenToClient(prompt, &middle);
  ASSERT_TRUE(ClickClient(prompt, middle));
  const auto confirmed = std::chrono::steady_clock::now();
  EXPECT_TRUE(WaitFor([&] { return KeyState().find("\"revoked\"") != std::string::npos; }, 30000))
      << KeyState() << "\n" << SyncLines(second->Log());
  // Once the server has let it go, its settings soon say sync is not set up
  // here: the page's one card, whose button opens the setup window again.
  const bool one_card = WaitFor(
      [&] {
        if (GetForegroundWindow() != own) Raise(own);
        return SettingsButtons(own).size() == 1;
      },
      15000);
  const auto shown_after = std::chrono::steady_clock::now() - confirmed;
  ASSERT_TRUE(BringToView(own));
  WaitForStill(own);
  Shot(own, L"asker-settings-left");
  ASSERT_TRUE(one_card) << SyncLines(second->Log());
  LOG(INFO) << "[SyncDevices] the not-set-up page showed "
            << std::chrono::duration_cast<std::chrono::milliseconds>(shown_after).count()
            << " ms after the confirmation";
  const std::vector<POINT> set_up = SettingsButtons(own);
  ASSERT_EQ(set_up.size(), 1u);
  ASSERT_TRUE(ClickClient(own, set_up.front()));  // Set up sync
  HWND again = second->WaitForWindow(L"IxoSyncSetupWindow", 10000);
  ASSERT_NE(again, nullptr) << "the not-set-up card's button opens the setup window\n"
                            << second->Log();
  Raise(again);
  ASSERT_TRUE(WaitFor([&] { return TitleShown(again); }, 30000));
  WaitForStill(again);
  Shot(again, L"asker-setup-after-leaving");
  EXPECT_TRUE(first->Quit());
  EXPECT_TRUE(second->Quit());
  ExpectNoSecretLogged(*first);
  ExpectNoSecretLogged(*second);
}

}  // namespace
}  // namespace ixo_sync_devices_test
