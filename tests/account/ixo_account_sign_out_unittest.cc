// Signing out of an account through the product: the coordinator starts with
// this build's own neighbours on a session signed in at the test identity
// provider, real clicks sign out on the account page of the settings window
// and confirm it, and the browser goes back behind the first-run window; the next
// grant of access closes the signed-out session's tabs; a rename typed on
// that page rides out a refused token. Screenshots land beside the test
// program as sign-out-*.png.
#include <objbase.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "common/ixo_owner_moved_under_prompt.h"
#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "coordinator/ixo_built_in_coordinator.h"
#include "coordinator/ixo_coordinator_test_util.h"
#include "ixo_account_storage.h"
#include "ixo_agent_space_manager.h"
#include "ixo_account_sign_out_steps.h"
#include "ixo_account_test_support.h"
#include "ixo_auth.h"
#include "ixo_i18n.h"
#include "ixo_new_tab_url.h"
#include "ixo_notification_cards_service.h"
#include "ixo_onboarding_window.h"
#include "onboarding/ixo_onboarding_test_driver.h"
#include "ixo_identity.h"
#include "ixo_json_reader.h"
#include "ixo_preferences.h"
#include "ixo_prompt_variants.h"
#include "ixo_settings_window.h"
#include "ixo_settings_window_service.h"
#include "ixo_shell_window.h"
#include "ixo_space_kinds.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_space_manager.h"
#include "ixo_space_undo_controller.h"
#include "ixo_sync_bridge_access.h"
#include "ixo_tab_rows.h"
#include "ixo_text_conversion.h"
#include "ixo_window_request.h"
#include "ixo_windows_controller.h"
#include "server/ixo_test_server_client.h"

namespace ixo_client {
namespace {

using ixo_account_test::PumpUntil;
using ixo_framework::TabId;
using ixo_framework::WindowId;

constexpr char kProfileJson[] =
    "{\"code\":0,\"data\":{\"id\":1,\"auth0_id\":\"hana\",\"name\":\"Hana\","
    "\"email\":\"hana@example.test\",\"created_at\":\"2024-05-01T12:00:00\"}}";

// Signs "hana" in at the provider into `dir`, as an earlier run did, with the
// first-run pages done; false (and a failure) when the provider refused.
// `signed_in` (may be null) gets the session's subject.
bool SignInEarlier(const std::wstring& dir, std::string* signed_in = nullptr) {
  if (!ixo_account_test::ServeAccount(dir, kProfileJson)) return false;
  HWND owner = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                               nullptr);
  std::string subject;
  {
    IxoAuth auth;
    auth.Init(dir, owner, WM_APP + 3);
    std::string authorize;
    auth.BeginSignIn([&](const std::string& url) { authorize = url; });
    std::string error;
    const std::string redirect =
        ixo_account_test::ScriptedLogin(authorize, "hana", "secret", &error);
    EXPECT_FALSE(redirect.empty()) << error;
    if (std::optional<ParsedUrl> parsed = ParseUrl(redirect)) ixo_account_test::AddSecret(parsed->code);
    if (!redirect.empty()) auth.HandleCallback(redirect);
    PumpUntil([&] { return !auth.signing_in(); }, 15000);
    if (auth.signed_in()) subject = auth.user().sub;
    ixo_account_test::AddSecret(auth.AccessTokenNoWait());
    ixo_account_test::AddSecret("hana@example.test");
  }
  DestroyWindow(owner);
  EXPECT_FALSE(subject.empty()) << "the earlier sign-in failed";
  if (subject.empty()) return false;
  if (signed_in) *signed_in = subject;
  IxoPreferences preferences(nullptr);
  preferences.Load(dir);
  preferences.SetLoginPhaseFor(subject, 6);
  return preferences.Save();
}

HWND VisibleFirstRunWindow() {
  HWND window = FindWindowW(L"IxoOnboardingWindow", nullptr);
  return window && IsWindowVisible(window) ? window : nullptr;
}

void Screenshot(HWND window, const wchar_t* name) {
  ASSERT_TRUE(ixo_test::WaitForPainted(window));
  RECT area{};
  GetWindowRect(window, &area);
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr, ixo_test::ExeDir() + L"\\" + name));
}

// A page window of the session signed in earlier, placed at `place` and in
// front; `prepared` is the earlier sign-in's result.
struct PlacedPage {
  WindowId window = 0;
  IxoShellWindow* shell = nullptr;
  HWND hwnd = nullptr;
};
void OpenPlacedPageWindow(BuiltInCoordinator& built, bool prepared, const RECT& place,
                          PlacedPage* page) {
  ASSERT_TRUE(prepared);
  ASSERT_TRUE(built.started());
  IxoCoordinator& coordinator = built.coordinator();
  ASSERT_EQ(coordinator.access_mode(), 2);
  page->window = built.engine().OpenWindowForTesting(ixo_framework::kUser, "Default", "Page",
                                                     "https://page.test/");
  ASSERT_TRUE(PumpUntil(
      [&] {
        page->shell =
            dynamic_cast<IxoShellWindow*>(coordinator.shell_table().FindByKey(page->window));
        return page->shell && page->shell->window_handle();
      },
      10000));
  page->hwnd = page->shell->window_handle();
  SetWindowPos(page->hwnd, HWND_TOP, place.left, place.top, place.right - place.left,
               place.bottom - place.top, SWP_SHOWWINDOW);
  SetForegroundWindow(page->hwnd);
  EXPECT_TRUE(ixo_test::WaitForForeground(page->hwnd));
}

// The session signed in earlier, with a page window placed at `place` and in
// front.
struct SignedInPage {
  explicit SignedInPage(const RECT& place)
      : built([this](const std::wstring& dir) { prepared = SignInEarlier(dir); }) {
    OpenPlacedPageWindow(built, prepared, place, &page);
  }
  bool prepared = false;
  BuiltInCoordinator built;
  PlacedPage page;
};

// Guest mode, chosen on the first-run window with real clicks.
void ContinueAsGuestAtTheGate(IxoCoordinator& coordinator) {
  auto* gate = dynamic_cast<IxoOnboardingWindow*>(coordinator.services().onboarding());
  ASSERT_NE(gate, nullptr);
  ixo_test::OnboardingDriver driver(gate);
  SetForegroundWindow(gate->Hwnd());
  EXPECT_TRUE(ixo_test::WaitForForeground(gate->Hwnd()));
  ASSERT_TRUE(driver.Click(kControlContinueAsGuest));
  ASSERT_TRUE(driver.ClickCheckBox(kControlLegalCheckbox));
  ASSERT_TRUE(driver.Click(kControlContinueButton));
  ASSERT_TRUE(PumpUntil([&] { return coordinator.access_mode() == 1; }, 5000));
}

class AccountSignOutTest : public testing::Test {
 protected:
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ASSERT_NE(ixo_account_test::ProviderPort(), 0) << "the identity provider is not running";
    ASSERT_TRUE(ixo_test::TestServer::Get().TrustTestCa());
    ixo_account_test::UseProvider();
  }
  void TearDown() override {
    SetServiceHosts(BuiltInServiceHosts());
    CoUninitialize();
  }
};

TEST_F(AccountSignOutTest, SignOutOnTheAccountPageReturnsToTheGateAndDropsTheSessionsTabs) {
  bool prepared = false;
  BuiltInCoordinator built([&](const std::wstring& dir) { prepared = SignInEarlier(dir); });
  ASSERT_TRUE(prepared);
  ASSERT_TRUE(built.started());
  IxoCoordinator& coordinator = built.coordinator();
  ASSERT_TRUE(coordinator.services().account().IsSignedIn()) << "the stored session was not read";
  ASSERT_EQ(coordinator.access_mode(), 2);
  // A gate the ready sequence posted would show before this.
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  ASSERT_EQ(VisibleFirstRunWindow(), nullptr) << "signed in: no gate";

  const WindowId window = built.engine().OpenWindowForTesting(ixo_framework::kUser, "Default",
                                                              "Page", "https://page.test/");
  // The engine announces its windows with posted messages.
  IxoShellWindow* shell = nullptr;
  ASSERT_TRUE(PumpUntil(
      [&] {
        shell = dynamic_cast<IxoShellWindow*>(coordinator.shell_table().FindByKey(window));
        return shell && shell->window_handle();
      },
      10000));
  TabId second = 0;
  built.engine().OpenTab(&second, window, "https://second.test/");
  ASSERT_NE(second, 0);
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  ASSERT_EQ(built.engine().FindWindow(window)->tabs.size(), 2u);
  // A private window too: nothing of it may outlive the session.
  std::string error;
  ASSERT_TRUE(built.engine().RunControlCommand(
      R"({"cmd":"openWindow","title":"Private","url":"https://private.test/","incognito":true})",
      &error))
      << error;
  int64_t incognito_shell = 0;
  PumpUntil(
      [&] {
        for (const auto& [id, entry] : coordinator.shell_table().shells()) {
          if (entry.incognito) incognito_shell = id;
        }
        return incognito_shell != 0;
      },
      10000);
  ASSERT_NE(incognito_shell, 0) << "the private window has a shell window";
  // And a kiosk window of the session.
  const WindowId kiosk_window =
      built.engine().OpenWindowForTesting(ixo_framework::kKiosk, "Default", "", "");
  ASSERT_TRUE(PumpUntil(
      [&] {
        const IxoHostedKiosk* kiosk = coordinator.shell_table().FindKiosk(kiosk_window);
        return kiosk && kiosk->window_handle();
      },
      3000));
  HWND kiosk = coordinator.shell_table().FindKiosk(kiosk_window)->window_handle();
  HWND hwnd = shell->window_handle();
  ShowWindow(hwnd, SW_SHOW);
  SetForegroundWindow(hwnd);
  EXPECT_TRUE(ixo_test::WaitForForeground(hwnd));
  Screenshot(hwnd, L"sign-out-signed-in.png");

  // The profile menu offers no sign-out of its own: that waits behind the
  // account page's confirmation.
  const RECT button = shell->hosts()->ComputeLayout(false).profile;
  ASSERT_LT(button.left, button.right);
  POINT at{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
  ClientToScreen(hwnd, &at);
  EXPECT_EQ(ClickAndPickMenuEntry(at, 1, I18nString("profile.menu.signOut")),
            "no such entry in the menu");
  EXPECT_TRUE(coordinator.services().account().IsSignedIn());
  const std::string account = coordinator.data_account().account_id();
  ASSERT_NE(account, "default-account-id") << "the account's own data is open";
  ScopedLogCapture log;
  std::wstring asked;
  ASSERT_EQ(SignOutInSettings(coordinator, *shell, &asked), "");
  // The confirmation says what follows below: the open tabs close.
  EXPECT_EQ(asked, I18nString("settings.account.logoutConfirmation.body"));
  EXPECT_NE(asked.find(L"closes the open tabs"), std::wstring::npos) << WideToUtf8(asked);
  PumpUntil([&] { return VisibleFirstRunWindow() != nullptr; }, 5000);

  EXPECT_FALSE(coordinator.services().account().IsSignedIn());
  EXPECT_EQ(coordinator.access_mode(), 0);
  EXPECT_FALSE(IsWindowVisible(hwnd)) << "the browser hides behind the gate";
  PumpUntil([&] { return coordinator.shell_table().Find(incognito_shell) == nullptr; }, 3000);
  const IxoHostedShell* private_shell = coordinator.shell_table().Find(incognito_shell);
  EXPECT_TRUE(private_shell == nullptr || private_shell->closing()) << "the private window closes";
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(kiosk); }, 3000)) << "the kiosk window closes";
  HWND gate = VisibleFirstRunWindow();
  ASSERT_NE(gate, nullptr) << "the first-run window opens";
  Screenshot(gate, L"sign-out-gate.png");
  EXPECT_EQ(built.engine().FindWindow(window)->tabs.size(), 2u) << "closed only at the next access";
  EXPECT_EQ(coordinator.data_account().account_id(), account)
      << "the guest's data opened while the old session's tabs were still open";

  // Guest mode from the gate: the old session's tabs go before the browser returns.
  coordinator.account().ContinueAsGuest(false);
  PumpUntil(
      [&] {
        const auto* now = built.engine().FindWindow(window);
        return coordinator.access_mode() == 1 && IsWindowVisible(hwnd) && now &&
               now->tabs.size() == 1;
      },
      10000);
  EXPECT_EQ(coordinator.access_mode(), 1);
  const auto* after = built.engine().FindWindow(window);
  ASSERT_NE(after, nullptr) << "the window stays, and with it the browser";
  ASSERT_EQ(after->tabs.size(), 1u);
  EXPECT_TRUE(IsNewTabPageUrl(after->tabs[0].url)) << "the session's pages were closed: "
                                                    << after->tabs[0].url;
  EXPECT_TRUE(IsWindowVisible(hwnd)) << "the browser is back";
  EXPECT_EQ(coordinator.data_account().account_id(), "default-account-id");
  const std::string text = log.Text();
  const size_t discarded = text.find("[IxoClient] signed-out session discarded: ");
  const size_t guest = text.find("[IxoClient] data account guest: ");
  ASSERT_NE(discarded, std::string::npos);
  ASSERT_NE(guest, std::string::npos);
  EXPECT_LT(discarded, guest) << "the guest's data opened before the old tabs closed";
  Screenshot(hwnd, L"sign-out-guest.png");
  EXPECT_EQ(VisibleFirstRunWindow(), nullptr);
  EXPECT_FALSE(coordinator.account().signed_out_session_pending());
}

// A link another application hands over while the gate stands after a
// sign-out would open in a window of the signed-out session, whose tabs the
// next grant of access closes: it waits for that grant and opens after it, in
// the window that comes back.
TEST_F(AccountSignOutTest, ALinkFromAnotherApplicationAtTheGateOpensOnceAccessIsGranted) {
  SignedInPage session(RECT{40, 40, 1040, 680});
  if (HasFatalFailure()) return;
  BuiltInCoordinator& built = session.built;
  PlacedPage& page = session.page;
  IxoCoordinator& coordinator = built.coordinator();
  const WindowId window = page.window;
  IxoShellWindow* shell = page.shell;
  HWND hwnd = page.hwnd;
  ScopedLogCapture log;
  ASSERT_EQ(SignOutInSettings(coordinator, *shell), "");
  ASSERT_TRUE(PumpUntil([&] { return VisibleFirstRunWindow() != nullptr; }, 5000));
  ASSERT_EQ(coordinator.access_mode(), 0);

  const std::string link = "https://from-another-app.test/";
  const auto open_anywhere = [&] {
    for (WindowId id : built.engine().window_ids()) {
      const auto* model = built.engine().FindWindow(id);
      for (size_t i = 0; model && i < model->tabs.size(); ++i) {
        if (model->tabs[i].url == link) return true;
      }
    }
    return false;
  };
  ASSERT_TRUE(built.engine().DeliverExternalLinks({link}, /*cold_start=*/false))
      << "the client left the link to the engine";
  ASSERT_TRUE(ixo_account_test::PumpUntilLinkDrainDecides([&] { return log.Text(); }))
      << log.Text();
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_FALSE(open_anywhere()) << "the link opened behind the gate";

  ContinueAsGuestAtTheGate(coordinator);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(PumpUntil(
      [&] {
        const auto* model = built.engine().FindWindow(window);
        if (!model || !IsWindowVisible(hwnd)) return false;
        for (const auto& tab : model->tabs) {
          if (tab.url == link) return true;
        }
        return false;
      },
      10000))
      << "the link did not open in the window that came back\n" << log.Text();
}

// Only what the gate hid comes back when access is granted again: the
// window that was open, a window and a private window the engine opened while
// the gate stood (held out of sight until then, and afterwards windows like
// any other), and a minimised window, which comes back minimised.
TEST_F(AccountSignOutTest, GrantingAccessBringsBackTheWindowsTheGateHid) {
  bool prepared = false;
  BuiltInCoordinator built([&](const std::wstring& dir) { prepared = SignInEarlier(dir); });
  ASSERT_TRUE(prepared);
  ASSERT_TRUE(built.started());
  IxoCoordinator& coordinator = built.coordinator();
  ASSERT_EQ(coordinator.access_mode(), 2);
  auto open = [&](const char* url) -> IxoShellWindow* {
    const WindowId window =
        built.engine().OpenWindowForTesting(ixo_framework::kUser, "Default", "Page", url);
    IxoShellWindow* shell = nullptr;
    PumpUntil(
        [&] {
          shell = dynamic_cast<IxoShellWindow*>(coordinator.shell_table().FindByKey(window));
          return shell && shell->window_handle();
        },
        3000);
    return shell;
  };
  IxoShellWindow* kept = open("https://kept.test/");
  IxoShellWindow* minimised = open("https://minimised.test/");
  ASSERT_NE(kept, nullptr);
  ASSERT_NE(minimised, nullptr);
  // Minimised before the sign-out, as a person leaves a window.
  HWND small = minimised->window_handle();
  ShowWindow(small, SW_MINIMIZE);
  ASSERT_TRUE(PumpUntil([&] { return IsIconic(small) != FALSE; }, 3000)) << "not minimised";
  // An agent's task window, shown as the agent left it: the gate leaves it be.
  auto* agents = dynamic_cast<IxoAgentSpaceManager*>(&coordinator.services().agent_spaces());
  ASSERT_NE(agents, nullptr);
  WindowRequest request;
  request.task_id = "gate-task";
  request.agent_name = "codex";
  ASSERT_NE(coordinator.window_hosting().RequestBrowser(WindowRequestKind::kAgentTask, "Default",
                                                        false, 0, std::move(request)),
            0u);
  HWND agent = nullptr;
  ASSERT_TRUE(PumpUntil(
      [&] {
        const auto* task = agents->FindTask("gate-task");
        IxoHostedShell* shell =
            task ? coordinator.shell_table().FindByKey(task->windowId) : nullptr;
        agent = shell ? shell->window_handle() : nullptr;
        return agent != nullptr;
      },
      5000))
      << "no agent window";
  ShowWindow(agent, SW_SHOWNOACTIVATE);
  ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(agent) != FALSE; }, 3000));
  HWND hwnd = kept->window_handle();
  SetWindowPos(hwnd, HWND_TOP, 40, 40, 1000, 640, SWP_SHOWWINDOW);
  SetForegroundWindow(hwnd);
  EXPECT_TRUE(ixo_test::WaitForForeground(hwnd));
  // An agent's question on the window in front waits for an answer.
  NotificationRequest question;
  question.title = "Allow the download?";
  question.message = "report.pdf";
  question.expiresInSeconds = 120;
  ASSERT_FALSE(coordinator.services().notification_cards().Show(question, "cap").empty());
  const auto card = [] {
    const HWND shown = FindWindowW(L"IxoNotificationCard", nullptr);
    return shown && IsWindowVisible(shown) ? shown : nullptr;
  };
  ASSERT_TRUE(PumpUntil([&] { return card() != nullptr; }, 5000)) << "the agent's card did not show";
  ASSERT_EQ(GetWindow(card(), GW_OWNER), hwnd);

  ASSERT_EQ(SignOutInSettings(coordinator, *kept), "");
  ASSERT_TRUE(PumpUntil([&] { return VisibleFirstRunWindow() != nullptr; }, 5000));
  EXPECT_FALSE(IsWindowVisible(hwnd));
  EXPECT_EQ(card(), nullptr) << "the agent's card stayed over the gate";
  EXPECT_FALSE(IsWindowVisible(small));
  EXPECT_TRUE(IsWindowVisible(agent)) << "the gate hid the agent's window, which is not the user's";
  // Bringing a held window forward while the gate stands (as the account
  // object asks for the window of a page it opened) leaves it out of sight,
  // minimised, and the first-run window in front.
  coordinator.windows().RevealEngineWindow(minimised->ActiveBrowserId());
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_FALSE(IsWindowVisible(small)) << "the minimised window came out over the gate";
  EXPECT_TRUE(IsIconic(small));
  EXPECT_EQ(GetForegroundWindow(), VisibleFirstRunWindow());
  // Nor does the engine's feedback request (its report-issue key pressed in
  // the sign-in page) open a form of a held window beside the gate.
  coordinator.delegate()->OnFeedbackRequested();
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  const HWND form = FindWindowW(L"IxoFeedbackWindow", nullptr);
  EXPECT_FALSE(form && IsWindowVisible(form)) << "a feedback form opened beside the gate";
  IxoShellWindow* late = open("https://late.test/");
  ASSERT_NE(late, nullptr);
  std::string refused;
  ASSERT_TRUE(built.engine().RunControlCommand(
      R"({"cmd":"openWindow","title":"Private","url":"https://p.test/","incognito":true})",
      &refused))
      << refused;
  IxoShellWindow* late_private = nullptr;
  ASSERT_TRUE(PumpUntil(
      [&] {
        for (const auto& [id, entry] : coordinator.shell_table().shells()) {
          auto* shell = dynamic_cast<IxoShellWindow*>(entry.shell.get());
          if (entry.incognito && shell && shell->window_handle()) late_private = shell;
        }
        return late_private != nullptr;
      },
      3000))
      << "no private window";
  // A showing would have been posted before this.
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_FALSE(IsWindowVisible(late->window_handle())) << "a window showed beside the gate";
  EXPECT_FALSE(IsWindowVisible(late_private->window_handle()))
      << "a private window showed beside the gate";

  ContinueAsGuestAtTheGate(coordinator);
  if (HasFatalFailure()) return;

  EXPECT_TRUE(PumpUntil([&] { return IsWindowVisible(hwnd) != FALSE; }, 3000));
  EXPECT_FALSE(IsIconic(hwnd));
  EXPECT_TRUE(IsWindowVisible(small));
  EXPECT_TRUE(IsIconic(small)) << "the minimised window came back restored";
  HWND late_window = late->window_handle();
  EXPECT_TRUE(IsWindowVisible(late_window));
  EXPECT_TRUE(IsWindowVisible(late_private->window_handle()))
      << "the private window opened behind the gate stayed out of sight";
  for (IxoShellWindow* shell : {kept, minimised, late, late_private}) {
    EXPECT_FALSE(shell->hold_hidden()) << "a window is still held out of sight";
  }
  // The question still waits, on a window shown again.
  EXPECT_TRUE(PumpUntil([&] { return card() != nullptr; }, 5000)) << "the agent's card stayed away";
  if (const HWND on = card()) {
    EXPECT_TRUE(IsWindowVisible(GetWindow(on, GW_OWNER)));
  }
  // The window made behind the gate presents its page again as any other.
  std::vector<int> shown;
  static_cast<IxoMediaCardHost*>(late)->ShownTabIds(&shown);
  EXPECT_FALSE(shown.empty()) << "the window made behind the gate shows no tab";
  Screenshot(late_window, L"sign-out-back-from-the-gate.png");
}

// What an account keeps for itself follows the data account through a
// sign-out: while signed in, the account's own shortcut (Ctrl+Y for a new
// tab) and sidebar width hold; once the sign-out has gone through the gate to
// guest mode, the guest's own come back, and Ctrl+T is the new-tab chord
// again.
TEST_F(AccountSignOutTest, TheAccountsShortcutsAndSidebarWidthGiveWayToTheGuestsAfterASignOut) {
  bool prepared = false;
  BuiltInCoordinator built([&](const std::wstring& dir) {
    std::string subject;
    prepared = SignInEarlier(dir, &subject);
    if (!prepared) return;
    const std::wstring own = EnsureAccountDirectory(dir, subject);
    const std::wstring guest = EnsureAccountDirectory(dir, "default-account-id");
    prepared = !own.empty() && !guest.empty();
    ixo_test::WriteFileBytes(own + L"\\CustomShortcuts.json",
                             R"([{"alt":false,"ctrl":true,"name":"newTab","shift":false,"vk":89}])");
    for (const auto& [account, width] : {std::pair{own, "320.0"}, std::pair{guest, "410.0"}}) {
      CreateDirectoryW((account + L"\\defaults").c_str(), nullptr);
      ixo_test::WriteFileBytes(account + L"\\defaults\\account_defaults.json",
                               std::string(R"({"lastKnownSidebarWidth":)") + width + "}");
    }
  });
  PlacedPage page;
  OpenPlacedPageWindow(built, prepared, RECT{40, 40, 1040, 680}, &page);
  if (HasFatalFailure()) return;
  IxoCoordinator& coordinator = built.coordinator();
  IxoPreferences& preferences = coordinator.preferences();
  ASSERT_NE(coordinator.data_account().account_id(), "default-account-id");
  EXPECT_EQ(preferences.LastKnownSidebarWidth(), 320);
  EXPECT_EQ(preferences.ShortcutTextForCommand(1007), std::optional<std::wstring>(L"Ctrl+Y"));
  // The tabs of the browser the window presents.
  const auto tabs = [&] {
    const auto* window = built.engine().FindWindow(page.shell->ActiveBrowserId());
    return window ? window->tabs.size() : 0u;
  };
  const size_t before = tabs();
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove 1 1"));
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key ctrl+y"));
  EXPECT_TRUE(PumpUntil([&] { return tabs() == before + 1; }, 5000))
      << "the account's own chord opened no tab";

  ASSERT_EQ(SignOutInSettings(coordinator, *page.shell), "");
  ASSERT_TRUE(PumpUntil([&] { return VisibleFirstRunWindow() != nullptr; }, 5000));
  ContinueAsGuestAtTheGate(coordinator);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(PumpUntil(
      [&] {
        return coordinator.data_account().account_id() == "default-account-id" &&
               IsWindowVisible(page.hwnd) != FALSE && tabs() == 1;
      },
      10000))
      << "the guest's data never opened, or the session's tabs stayed";
  EXPECT_EQ(preferences.LastKnownSidebarWidth(), 410);
  EXPECT_EQ(preferences.ShortcutTextForCommand(1007), std::optional<std::wstring>(L"Ctrl+T"));
  EXPECT_FALSE(preferences.HasCustomShortcuts());

  // A guest's Ctrl+T opens the floating address field; the signed-out
  // account's map would have kept Ctrl+T for a command moved away.
  SetForegroundWindow(page.hwnd);
  ASSERT_TRUE(ixo_test::WaitForForeground(page.hwnd));
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key ctrl+t"));
  EXPECT_TRUE(PumpUntil(
      [&] {
        const HWND front = GetForegroundWindow();
        wchar_t name[64] = {};
        GetClassNameW(front, name, 64);
        return GetWindow(front, GW_OWNER) == page.hwnd &&
               std::wstring(name) == L"IxoFloatingOmnibox";
      },
      5000))
      << "Ctrl+T opened no address field for the guest";
}

// A private Space shown in a regular window at the sign-out goes with the
// session: held behind the gate, it is closed at the next grant of access
// with the session's other tabs, and the window comes back on a regular Space.
TEST_F(AccountSignOutTest, AnIncognitoSpaceInARegularWindowGoesWithTheSession) {
  SignedInPage session(RECT{40, 40, 1040, 680});
  if (HasFatalFailure()) return;
  IxoCoordinator& coordinator = session.built.coordinator();
  IxoShellWindow* shell = session.page.shell;
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove 1 1"));
  ASSERT_TRUE(ixo_test::RunXdotool(L"key ctrl+alt+n"));
  ASSERT_TRUE(PumpUntil(
      [&] {
        return IsIncognitoSpaceId(shell->CurrentSpaceId()) && shell->ActiveBrowserId() > 0 &&
               shell->ActiveBrowserId() != session.page.window;
      },
      10000))
      << "the chord opened no incognito Space in the window";
  const std::string private_space = shell->CurrentSpaceId();
  const WindowId private_window = shell->ActiveBrowserId();
  TabId secret = 0;
  session.built.engine().OpenTab(&secret, private_window, "https://private-secret.test/");
  ASSERT_NE(secret, 0);
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());

  ASSERT_EQ(SignOutInSettings(coordinator, *shell), "");
  ASSERT_TRUE(PumpUntil([&] { return VisibleFirstRunWindow() != nullptr; }, 5000));
  ASSERT_EQ(coordinator.access_mode(), 0);
  HWND hwnd = shell->window_handle();
  EXPECT_FALSE(IsWindowVisible(hwnd)) << "the window stayed out at the gate";

  ContinueAsGuestAtTheGate(coordinator);
  if (HasFatalFailure()) return;
  const auto private_window_gone = [&] {
    return session.built.engine().FindWindow(private_window) == nullptr;
  };
  EXPECT_TRUE(PumpUntil(private_window_gone, 5000))
      << "the private Space's browser outlived the session";
  EXPECT_FALSE(shell->HostsSpace(private_space));
  const std::vector<std::string> left = coordinator.services().space_manager().IncognitoSpaceIds();
  EXPECT_EQ(std::find(left.begin(), left.end(), private_space), left.end())
      << "the private Space stayed";
  ASSERT_TRUE(PumpUntil(
      [&] {
        return IsWindowVisible(hwnd) != FALSE && shell->ActiveBrowserId() > 0 &&
               !IsIncognitoSpaceId(shell->CurrentSpaceId());
      },
      5000))
      << "the window came back on " << shell->CurrentSpaceId();
  EXPECT_FALSE(shell->IsIncognito());
  Screenshot(hwnd, L"sign-out-private-space-gone.png");
}

// A window watching an agent's task holds the task's browser lent by the
// agent's window, which the gate leaves be: the sign-out hides the watching
// window with it, and the next grant's closing of the session's tabs leaves
// the task's pages to the agent, as they are when no window watches it.
TEST_F(AccountSignOutTest, AWatchedAgentTaskKeepsItsPagesThroughTheGate) {
  SignedInPage session(RECT{40, 40, 1040, 680});
  if (HasFatalFailure()) return;
  IxoCoordinator& coordinator = session.built.coordinator();
  IxoShellWindow* shell = session.page.shell;
  const std::string own_space = shell->CurrentSpaceId();
  const int64_t task_shell = WatchNewAgentTaskIn(coordinator, shell, "gate-watch");
  ASSERT_NE(task_shell, 0) << "the task's browser was not handed into the window";
  auto* agents = dynamic_cast<IxoAgentSpaceManager*>(&coordinator.services().agent_spaces());
  ASSERT_NE(agents, nullptr);
  const AgentSpaceRecord* task = agents->FindTask("gate-watch");
  ASSERT_NE(task, nullptr);
  const WindowId task_window = task->windowId;
  TabId report = 0;
  session.built.engine().OpenTab(&report, task_window, "https://agent-report.test/");
  ASSERT_NE(report, 0);
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  const auto task_tabs = [&] {
    std::vector<TabId> ids;
    if (const auto* window = session.built.engine().FindWindow(task_window)) {
      for (const auto& tab : window->tabs) ids.push_back(tab.id);
    }
    return ids;
  };
  const std::vector<TabId> before = task_tabs();
  ASSERT_NE(std::find(before.begin(), before.end(), report), before.end());
  const auto* own = session.built.engine().FindWindow(session.page.window);
  ASSERT_TRUE(own && !own->tabs.empty());
  const TabId own_tab = own->tabs.front().id;

  ASSERT_EQ(SignOutInSettings(coordinator, *shell), "");
  ASSERT_TRUE(PumpUntil([&] { return VisibleFirstRunWindow() != nullptr; }, 5000));
  const HWND hwnd = shell->window_handle();
  EXPECT_FALSE(IsWindowVisible(hwnd)) << "the watching window stayed out at the gate";

  ContinueAsGuestAtTheGate(coordinator);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(hwnd) != FALSE; }, 5000))
      << "the watching window did not come back";
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(task_tabs(), before) << "the grant closed the agent's pages";
  // The session's own page went as ever.
  own = session.built.engine().FindWindow(session.page.window);
  EXPECT_TRUE(!own || std::none_of(own->tabs.begin(), own->tabs.end(),
                                   [&](const auto& tab) { return tab.id == own_tab; }))
      << "the signed-out session's page stayed";
  Screenshot(hwnd, L"sign-out-watched-task-back.png");
}

// Behind the gate the first-run window has the keys: the browser's chords
// typed into it run nothing in the windows the gate holds, the first of two
// and the second alike: no tab, window or Space opens, no sidebar toggles,
// no Space is switched and the browser does not end.
TEST_F(AccountSignOutTest, ChordsTypedIntoTheFirstRunWindowRunNothingInTheWindowsItHolds) {
  SignedInPage session(RECT{40, 40, 1040, 680});
  if (HasFatalFailure()) return;
  IxoCoordinator& coordinator = session.built.coordinator();
  ixo_engine::IxoStandInFramework& engine = session.built.engine();
  PlacedPage second;
  ASSERT_NO_FATAL_FAILURE(
      OpenPlacedPageWindow(session.built, true, RECT{120, 80, 1120, 720}, &second));
  ASSERT_NE(second.shell, session.page.shell);
  ASSERT_EQ(SignOutInSettings(coordinator, *second.shell), "");
  ASSERT_TRUE(PumpUntil([&] { return VisibleFirstRunWindow() != nullptr; }, 5000));
  ASSERT_EQ(coordinator.access_mode(), 0);
  const HWND gate = VisibleFirstRunWindow();
  SetForegroundWindow(gate);
  ASSERT_TRUE(ixo_test::WaitForForeground(gate));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());

  IxoShellWindow* const shells[] = {session.page.shell, second.shell};
  const auto tabs_of = [&](const PlacedPage& page) {
    std::vector<TabId> ids;
    if (const auto* window = engine.FindWindow(page.window)) {
      for (const auto& tab : window->tabs) ids.push_back(tab.id);
    }
    return ids;
  };
  const std::vector<WindowId> windows = engine.window_ids();
  const std::vector<TabId> first_tabs = tabs_of(session.page);
  const std::vector<TabId> second_tabs = tabs_of(second);
  ASSERT_FALSE(first_tabs.empty());
  ASSERT_FALSE(second_tabs.empty());
  std::vector<std::string> spaces;
  std::vector<bool> sidebars;
  for (IxoShellWindow* shell : shells) {
    ASSERT_FALSE(IsWindowVisible(shell->window_handle())) << "a window stayed out at the gate";
    spaces.push_back(shell->CurrentSpaceId());
    sidebars.push_back(shell->sidebar_hidden());
  }
  const int32_t lifecycle = coordinator.lifecycle();

  for (const wchar_t* chord : {L"ctrl+t", L"ctrl+shift+n", L"ctrl+alt+n", L"ctrl+s", L"ctrl+2",
                               L"ctrl+alt+Right", L"ctrl+shift+q"}) {
    SCOPED_TRACE(WideToUtf8(chord));
    ASSERT_EQ(GetForegroundWindow(), gate) << "the first-run window lost the keys";
    ASSERT_TRUE(ixo_test::SendInputAndWait(std::wstring(L"key ") + chord));
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    EXPECT_EQ(engine.window_ids(), windows) << "a window opened or closed";
    EXPECT_EQ(tabs_of(session.page), first_tabs);
    EXPECT_EQ(tabs_of(second), second_tabs);
    for (size_t i = 0; i < std::size(shells); ++i) {
      EXPECT_EQ(shells[i]->CurrentSpaceId(), spaces[i]) << "window " << i + 1;
      EXPECT_EQ(shells[i]->sidebar_hidden(), sidebars[i]) << "window " << i + 1;
      EXPECT_FALSE(IsWindowVisible(shells[i]->window_handle())) << "window " << i + 1;
    }
    EXPECT_TRUE(coordinator.services().space_manager().IncognitoSpaceIds().empty());
    EXPECT_EQ(coordinator.lifecycle(), lifecycle) << "the browser began to end";
    EXPECT_EQ(VisibleFirstRunWindow(), gate);
    EXPECT_EQ(coordinator.access_mode(), 0);
  }
}

// A Space deleted before the sign-out leaves its undo entry, with the Space's
// bookmark, in the window's history; the next person, given the window back
// at the grant, finds that history empty: Ctrl+Z typed there brings nothing
// of the ended account into theirs, while their own deletion undoes as ever.
TEST_F(AccountSignOutTest, TheNextPersonsCtrlZUndoesNothingOfTheEndedAccount) {
  SignedInPage session(RECT{40, 40, 1040, 680});
  if (HasFatalFailure()) return;
  IxoCoordinator& coordinator = session.built.coordinator();
  IxoShellWindow* shell = session.page.shell;
  const HWND hwnd = session.page.hwnd;
  const WindowId window = session.page.window;
  IxoSpaceManager* manager = coordinator.services().space_manager().manager();
  ASSERT_NE(manager, nullptr);
  auto has_space = [&](const std::string& name) {
    for (const SpaceListEntry& entry : manager->SpaceListEntries()) {
      if (entry.name == name) return true;
    }
    return false;
  };
  auto has_bookmark = [&](const std::string& url) {
    for (const SpaceListEntry& entry : manager->SpaceListEntries()) {
      for (const LocalStoreTabRow& row :
           ListSpaceBookmarkRows(coordinator.local_store(), entry.profileId, entry.id,
                                 RowFaviconForm::kText)) {
        if (row.url == url) return true;
      }
    }
    return false;
  };
  // A real click on the page: the window in front, its page with the keys.
  auto click_the_page = [&] { ClickShellPage(coordinator, shell); };

  IxoSpace trip;
  trip.name = "Hana's trip";
  trip.profileId = "Default";
  const std::string trip_id = manager->AddRestoredSpace(trip);
  ASSERT_FALSE(trip_id.empty());
  ASSERT_FALSE(AddBookmarkRow(coordinator.local_store(), "Default", trip_id, "", "Hana's hotel",
                              "https://hana-hotel.test/", /*isFolder=*/false, "", 0, 0)
                   .empty());
  ASSERT_NO_FATAL_FAILURE(click_the_page());
  ASSERT_TRUE(coordinator.space_undo().DeleteSpace(trip_id));
  ASSERT_EQ(coordinator.space_undo().Labels(window, false),
            std::vector<std::string>{"spaceUndo.action.deleteSpace"});

  ASSERT_EQ(SignOutInSettings(coordinator, *shell), "");
  ASSERT_TRUE(PumpUntil([&] { return VisibleFirstRunWindow() != nullptr; }, 5000));
  ContinueAsGuestAtTheGate(coordinator);
  if (HasFatalFailure()) return;
  ASSERT_EQ(coordinator.data_account_id(), "default-account-id");
  ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(hwnd) != FALSE; }, 5000))
      << "the grant did not bring the window back";
  const WindowId shown = shell->ActiveBrowserId();
  ASSERT_GT(shown, 0);
  EXPECT_EQ(coordinator.space_undo().Depths(shown), std::make_pair(0, 0))
      << "the ended account's entries stayed in the window";
  EXPECT_FALSE(coordinator.space_undo().CanUndo(shown));

  ASSERT_NO_FATAL_FAILURE(click_the_page());
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key ctrl+z"));
  // The guest's own deletion, and a Ctrl+Z after the first one, which brings
  // it back: by then the first has been handled too.
  IxoSpace own;
  own.name = "Guest's trip";
  own.profileId = "Default";
  const std::string own_id = manager->AddRestoredSpace(own);
  ASSERT_FALSE(own_id.empty());
  ASSERT_TRUE(coordinator.space_undo().DeleteSpace(own_id));
  ASSERT_FALSE(has_space("Guest's trip"));
  ASSERT_NO_FATAL_FAILURE(click_the_page());
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key ctrl+z"));
  ASSERT_TRUE(ixo_test::WaitForState([&] { return has_space("Guest's trip"); },
                                     "Ctrl+Z to make the guest's deleted Space again"));
  EXPECT_FALSE(has_space("Hana's trip")) << "the ended account's Space came into the guest's";
  EXPECT_FALSE(has_bookmark("https://hana-hotel.test/"))
      << "the ended account's bookmark came into the guest's";
  Screenshot(hwnd, L"sign-out-undo-history-gone.png");
}

// A window opened incognito with its chord goes with the session it was
// opened in: signed out from its own application menu, it leaves the screen
// at once though its browser is slow to close, or refuses to, and the next
// grant of access does not bring it back while that close goes on, nor after
// the refusal; then it and its tabs are gone.
struct PrivateCloseCase {
  const char* name;
  // The engine's close behaviour for the window's browser.
  const char* behaviour;
};

class AccountSignOutPrivateWindowTest : public AccountSignOutTest,
                                        public testing::WithParamInterface<PrivateCloseCase> {};

TEST_P(AccountSignOutPrivateWindowTest, AWindowOpenedIncognitoLeavesWithTheSessionAndStaysGoneAtTheGrant) {
  const bool refuses = std::string(GetParam().behaviour).find("refuse") != std::string::npos;
  SignedInPage session(RECT{40, 40, 1040, 680});
  if (HasFatalFailure()) return;
  IxoCoordinator& coordinator = session.built.coordinator();
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove 1 1"));
  const std::vector<WindowId> before = session.built.engine().window_ids();
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key ctrl+shift+n"));
  IxoShellWindow* incognito = nullptr;
  WindowId browser = 0;
  ASSERT_TRUE(PumpUntil(
      [&] {
        for (WindowId id : session.built.engine().window_ids()) {
          if (std::find(before.begin(), before.end(), id) != before.end()) continue;
          auto* shell = dynamic_cast<IxoShellWindow*>(coordinator.shell_table().FindByKey(id));
          if (shell && shell->window_handle() && shell->IsIncognito() && shell->ActiveBrowserId() > 0) {
            incognito = shell;
            browser = id;
          }
        }
        return incognito != nullptr;
      },
      10000))
      << "Ctrl+Shift+N made no incognito window";
  const HWND hwnd = incognito->window_handle();
  TabId secret = 0;
  session.built.engine().OpenTab(&secret, browser, "https://private-secret.test/");
  ASSERT_NE(secret, 0);
  // Its pages take their time to unload, or will not, as a real browser's may.
  std::string refused;
  ASSERT_TRUE(session.built.engine().RunControlCommand(
      R"({"cmd":"setCloseBehaviour","window":)" + std::to_string(browser) + "," + GetParam().behaviour + "}",
      &refused))
      << refused;
  SetForegroundWindow(hwnd);
  ASSERT_TRUE(ixo_test::WaitForForeground(hwnd));

  ASSERT_EQ(SignOutInSettings(coordinator, *incognito), "");
  ASSERT_TRUE(PumpUntil([&] { return VisibleFirstRunWindow() != nullptr; }, 5000));
  ASSERT_EQ(coordinator.access_mode(), 0);
  ASSERT_NE(session.built.engine().FindWindow(browser), nullptr) << "the close was not slow";
  EXPECT_FALSE(IsWindowVisible(hwnd)) << "the incognito window stayed over the gate";
  EXPECT_FALSE(IsWindowVisible(session.page.hwnd));
  if (refuses) {
    ASSERT_TRUE(PumpUntil([&] {
      const auto* model = session.built.engine().FindWindow(browser);
      return model && model->close_refused && !incognito->closing();
    }, 15000)) << "the refusal never came back";
    EXPECT_FALSE(IsWindowVisible(hwnd)) << "the refused window came back over the gate";
    // The engine lets it go from now on: only a close asked again takes it.
    ASSERT_TRUE(session.built.engine().RunControlCommand(
        R"({"cmd":"setCloseBehaviour","window":)" + std::to_string(browser) + R"(,"mode":"allow"})", &refused))
        << refused;
  }

  ContinueAsGuestAtTheGate(coordinator);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(PumpUntil([&] { return IsWindowVisible(session.page.hwnd) != FALSE; }, 3000))
      << "the page window did not come back";
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  if (!refuses) {
    ASSERT_NE(session.built.engine().FindWindow(browser), nullptr) << "the close was not slow";
  }
  EXPECT_FALSE(IsWindow(hwnd) && IsWindowVisible(hwnd)) << "the grant brought the incognito window back";
  EXPECT_TRUE(PumpUntil([&] { return session.built.engine().FindWindow(browser) == nullptr; }, 40000))
      << "the incognito window's browser outlived the session";
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(hwnd); }, 5000)) << "the incognito window stayed";
  for (const auto& [id, entry] : coordinator.shell_table().shells()) {
    EXPECT_FALSE(entry.incognito && entry.shell && entry.shell->window_handle())
        << "a private window is left";
  }
}

INSTANTIATE_TEST_SUITE_P(Closes, AccountSignOutPrivateWindowTest,
                         testing::Values(PrivateCloseCase{"SlowToClose", R"("mode":"delay","ms":15000)"},
                                         PrivateCloseCase{"RefusingToClose", R"("mode":"refuse")"}),
                         [](const testing::TestParamInfo<PrivateCloseCase>& info) {
                           return std::string(info.param.name);
                         });

// The settings window moved while its sign-out confirmation is open: the
// dimming follows it, over exactly its client area, and nothing dimmed stays
// where it was. The confirmation is then cancelled.
TEST_F(AccountSignOutTest, TheSignOutConfirmationsDimmingFollowsTheSettingsWindowMovedUnderIt) {
  SignedInPage session(RECT{20, 20, 1120, 720});
  if (HasFatalFailure()) return;
  IxoCoordinator& coordinator = session.built.coordinator();
  IxoShellWindow* shell = session.page.shell;

  ixo_test::OwnerMovedUnderPrompt watch;
  watch.screenshot = ixo_test::ExeDir() + L"\\sign-out-confirmation-followed.png";
  bool learnt = false;
  SetPromptObserverForTesting(&ixo_test::WatchOwnerMove, &watch);
  struct Unobserve {
    ~Unobserve() {
      SetPromptObserverForTesting(nullptr, nullptr);
      ixo_test::CurrentOwnerMove() = nullptr;
    }
  } unobserve;
  const std::string failure = ClickSignOutInSettings(coordinator, *shell, [&](HWND settings) {
    // Away from every item, so no hover differs between the screens compared.
    ixo_test::RunXdotool(L"mousemove 1 1");
    MONITORINFO monitor{sizeof(monitor)};
    GetMonitorInfoW(MonitorFromWindow(settings, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT& work = monitor.rcWork;
    // Made smaller first, so it has room to go about 200 pixels across.
    const RECT start{work.left + 20, work.top + 20, work.left + 920, work.top + 660};
    RECT target = start;
    OffsetRect(&target, 200, 60);
    if (target.right > work.right || target.bottom > work.bottom) return;
    SetWindowPos(settings, nullptr, start.left, start.top, start.right - start.left,
                 start.bottom - start.top, SWP_NOZORDER | SWP_NOACTIVATE);
    // At that size the card's artwork is made on another thread and then plays
    // its intro; a screen learnt before then would differ from every later one.
    auto* service =
        dynamic_cast<IxoSettingsWindowService*>(&coordinator.services().settings_window());
    learnt = service && service->window() &&
             PumpUntil([&] { return service->window()->card_drawn_and_still(); }, 20000) &&
             watch.Prepare(settings, start, target);
  });
  ASSERT_EQ(failure, "");
  ASSERT_TRUE(learnt) << "no room for the move, the card was not drawn, or the screen around "
                          "the settings window could not be read";
  ASSERT_TRUE(PumpUntil([&] { return watch.finished; }, 20000)) << "no confirmation came";
  EXPECT_TRUE(watch.moved);
  EXPECT_TRUE(watch.matched) << "the scrim at (" << watch.scrimAt.left << "," << watch.scrimAt.top
                             << ")-(" << watch.scrimAt.right << "," << watch.scrimAt.bottom
                             << "), the client area at (" << watch.clientAt.left << ","
                             << watch.clientAt.top << ")-(" << watch.clientAt.right << ","
                             << watch.clientAt.bottom << "); of the pixels the move changed, "
                             << watch.bandMismatch << " differ from the window dimmed at its new "
                             << "place, of all, " << watch.mismatch << ", within ("
                             << watch.offAt.left << "," << watch.offAt.top << ")-("
                             << watch.offAt.right << "," << watch.offAt.bottom << ")";
  EXPECT_TRUE(coordinator.services().account().IsSignedIn()) << "the confirmation was cancelled";
}

// A refused refresh keeps the same account but needs a new login: the notice
// changes no published identity, and the engine's sync still reads it again.
TEST_F(AccountSignOutTest, AnAccountNoticeWithTheSameIdentityRestartsTheEnginesSync) {
  bool prepared = false;
  BuiltInCoordinator built([&](const std::wstring& dir) { prepared = SignInEarlier(dir); });
  ASSERT_TRUE(prepared);
  ASSERT_TRUE(built.started());
  IxoCoordinator& coordinator = built.coordinator();
  ASSERT_EQ(coordinator.access_mode(), 2);
  IxoAuth* auth = coordinator.services().account().SyncAuth();
  ASSERT_NE(auth, nullptr);
  auto restarts = [&] {
    const std::vector<std::string>& all = built.engine().handoffs();
    return std::count(all.begin(), all.end(), std::string("{\"op\":\"SyncBridgeStart\"}"));
  };
  // The restored session's first refresh rotates the refresh token and
  // replaces IxoAuth.dat. Read it once that refresh has landed: a read during
  // the replace can fail, and a reader holding the file makes the replace fail.
  std::future<std::string> restored =
      std::async(std::launch::async, [tokens = auth->tokens()] { return tokens.AccessToken(); });
  ASSERT_TRUE(PumpUntil(
      [&] { return restored.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
      15000))
      << "the restored session's refresh did not finish";
  const std::string access = restored.get();
  ixo_account_test::AddSecret(access);
  ASSERT_FALSE(access.empty()) << "the restored session was not refreshed";
  const std::optional<base::DictValue> session = ParseJsonDict(
      ixo_account_test::Unprotect(
          ixo_test::ReadFileBytes(built.user_data() + L"\\IxoAuth.dat")),
      0, 200);
  ASSERT_TRUE(session);
  const std::string* refresh = session->FindString("refreshToken");
  ASSERT_NE(refresh, nullptr);
  ixo_account_test::AddSecret(*refresh);
  int status = 0;
  ixo_account_test::ProviderPost(
      "/_test/revoke", "token=" + PercentEncode(*refresh) + "&client_id=" + kAuthClientId,
      &status);
  ASSERT_EQ(status, 200);
  const auto before = restarts();
  auth->InvalidateAccessToken();
  EXPECT_EQ(auth->AccessToken(), "");
  ASSERT_TRUE(PumpUntil([&] { return coordinator.services().account().ReauthRequired(); }, 10000));
  EXPECT_TRUE(PumpUntil([&] { return restarts() > before; }, 3000))
      << "the engine's sync bridge was not restarted";
  std::string subject;
  std::string expected;
  coordinator.services().account().Identity(&expected, nullptr);
  EXPECT_EQ(coordinator.engine_events().SyncAccountState(&subject, nullptr), kSyncSignedIn);
  EXPECT_EQ(subject, expected) << "the same account stays published";
}

// The account service stops taking the access token the session holds: a
// name typed on the account page is refused once, the session fetches a new
// token from the identity provider with its refresh token, and the rename
// goes through with that token; the page shows the new name, the profile
// cache keeps it and no failure is reported.
TEST_F(AccountSignOutTest, ARenameRefusedForTheHeldTokenGoesThroughAfterTheRefresh) {
  SignedInPage signed_in(RECT{40, 40, 1040, 680});
  if (HasFatalFailure()) return;
  IxoCoordinator& coordinator = signed_in.built.coordinator();
  IxoAccountAccess& account = coordinator.services().account();
  ixo_test::TestServer& server = ixo_test::TestServer::Get();
  const auto profile_tokens = [&](const std::string& method) {
    std::vector<std::string> tokens;
    for (const auto& r : server.Requests()) {
      if (r.Path() != "/api/auth/profile" || r.method != method) continue;
      tokens.push_back(r.Header("Authorization"));
      ixo_account_test::AddSecret(tokens.back().substr(tokens.back().find(' ') + 1));
    }
    return tokens;
  };
  // The start-up fetch carried the token the session holds.
  std::vector<std::string> fetched;
  ASSERT_TRUE(PumpUntil(
      [&] {
        fetched = profile_tokens("GET");
        return !fetched.empty() && !account.IsBusy();
      },
      15000))
      << "the start-up profile fetch did not end";
  // The session may have taken a new token since that fetch (a busy machine
  // lets the start-up's other requests run first): the one it holds now is
  // what the rename will carry, and both are refused.
  IxoAuth* auth = account.SyncAuth();
  ASSERT_NE(auth, nullptr);
  const std::string current = auth->AccessToken();
  ASSERT_FALSE(current.empty());
  ixo_account_test::AddSecret(current);
  const std::string held = "Bearer " + current;
  server.SetRoute("/api/auth/profile",
                  "merge=data&refuse_bearer=" + fetched.back().substr(7) +
                      "&refuse_bearer=" + current,
                  kProfileJson);

  ASSERT_EQ(RenameInSettings(coordinator, *signed_in.page.shell, L"Hana Ito"), "");
  std::string name;
  EXPECT_TRUE(PumpUntil(
      [&] {
        return !account.IsBusy() && account.DisplayIdentity(&name, nullptr) &&
               name == "Hana Ito" && profile_tokens("PUT").size() >= 2;
      },
      15000))
      << "the name shown is " << name;
  EXPECT_EQ(account.LastError(), "");
  const std::vector<std::string> renames = profile_tokens("PUT");
  ASSERT_EQ(renames.size(), 2u) << "the refused rename was not sent again, or sent more";
  EXPECT_EQ(renames[0], held);
  EXPECT_NE(renames[1], held) << "sent again with the refused token";
  EXPECT_EQ(renames[1].rfind("Bearer ", 0), 0u);
  EXPECT_GT(renames[1].size(), 7u) << "sent again without a token";

  auto* settings =
      dynamic_cast<IxoSettingsWindowService*>(&coordinator.services().settings_window());
  ASSERT_TRUE(settings && settings->window());
  const auto shown = [&] {
    for (const IxoSettingsWindow::Item& item : settings->window()->items()) {
      if (item.kind == IxoSettingsWindow::AccountName) return item.text;
    }
    return std::wstring();
  };
  EXPECT_TRUE(PumpUntil([&] { return shown() == L"Hana Ito"; }, 15000))
      << "the account page shows " << WideToUtf8(shown());
  // The card redraws for the new name; the picture is taken once it rests.
  EXPECT_TRUE(ixo_test::WaitForState([&] { return settings->window()->card_drawn_and_still(); },
                                     "the profile card's picture"));
  Screenshot(settings->window()->Hwnd(), L"sign-out-renamed-after-refresh.png");
  std::string subject;
  account.Identity(&subject, nullptr);
  const std::optional<base::DictValue> cache = ParseJsonDict(
      ixo_test::ReadFileBytes(AccountDirectoryPath(signed_in.built.user_data(), subject) +
                              L"\\IxoAccountProfile.json"),
      0, 200);
  ASSERT_TRUE(cache) << "no profile cache";
  ASSERT_NE(cache->FindString("name"), nullptr);
  EXPECT_EQ(*cache->FindString("name"), "Hana Ito");
}

}  // namespace
}  // namespace ixo_client
