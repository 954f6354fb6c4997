// Sign-in as the product reaches it: on a fresh start the coordinator over the
// stand-in engine opens the first-run window, a real click on its Sign in
// button asks for sign-in, the identity service's page opens in the login
// browser the window embeds, the user logs in there and the engine hands the
// redirect back through its sign-in callback. A link given to that start
// opens once the first run is finished.
#include <objbase.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "coordinator/ixo_coordinator_test_util.h"
#include "ixo_account_test_support.h"
#include "ixo_coordinator.h"
#include "ixo_identity.h"
#include "ixo_json_reader.h"
#include "ixo_modal_loop.h"
#include "ixo_onboarding_window.h"
#include "ixo_shell_window.h"
#include "ixo_stand_in_framework.h"
#include "ixo_text_conversion.h"
#include "onboarding/ixo_onboarding_test_driver.h"
#include "server/ixo_test_server_client.h"

namespace ixo_client {
namespace {

using ixo_account_test::AddSecret;
using ixo_account_test::PumpUntil;
using ixo_framework::WindowId;

class SignInWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ASSERT_TRUE(ixo_account_test::ServeAccount(
        dir_.path(), "{\"code\":0,\"data\":{\"id\":1,\"auth0_id\":\"iris\",\"name\":\"Iris I\","
                     "\"email\":\"\"}}"))
        << "the identity provider or the web server is not running";
    coordinator_ = std::make_unique<IxoCoordinator>();
    ixo_engine::IxoStandInFramework::Options options;
    options.show_windows = false;
    engine_ = std::make_unique<ixo_engine::IxoStandInFramework>(options, coordinator_->delegate());
    ASSERT_TRUE(engine_->Start());
    coordinator_->OnFrameworkReady(engine_.get(), WideToUtf8(dir_.path()).c_str());
  }
  void TearDown() override {
    coordinator_.reset();
    SetModalFramework(nullptr);
    engine_.reset();
    SetServiceHosts(BuiltInServiceHosts());
    CoUninitialize();
  }

  // The identity service's page among the window's tabs; "" when none.
  std::string SignInTabUrl(WindowId window) const {
    const std::string origin =
        "https://127.0.0.1:" + std::to_string(ixo_account_test::ProviderPort()) + "/";
    const auto* model = engine_->FindWindow(window);
    if (!model) return std::string();
    for (const auto& tab : model->tabs) {
      if (tab.url.rfind(origin, 0) == 0) return tab.url;
    }
    return std::string();
  }

  // The identity service's page in the window's active tab; "" when not there.
  std::string ShownSignInUrl(WindowId window) const {
    const std::string origin =
        "https://127.0.0.1:" + std::to_string(ixo_account_test::ProviderPort()) + "/";
    const auto* model = engine_->FindWindow(window);
    if (!model || model->active >= model->tabs.size()) return std::string();
    const std::string& url = model->tabs[model->active].url;
    return url.rfind(origin, 0) == 0 ? url : std::string();
  }

  // The identity service's page once the login browser shows it; "" after 10 s.
  std::string WaitForLoginBrowserPage() const {
    std::string authorize;
    PumpUntil(
        [&] {
          const WindowId login = coordinator_->account().login_browser_window();
          if (login > 0) authorize = SignInTabUrl(login);
          return !authorize.empty();
        },
        10000);
    return authorize;
  }

  // The window's control of `kind`, null when the page has none.
  static const OnboardingControl* FindControl(const IxoOnboardingWindow& window, int32_t kind) {
    for (const OnboardingControl& c : window.controls()) {
      if (c.kind == kind) return &c;
    }
    return nullptr;
  }

  // A real click at the middle of the control.
  static bool Click(const IxoOnboardingWindow& window, const OnboardingControl& control) {
    POINT point{(control.rect.left + control.rect.right) / 2,
                (control.rect.top + control.rect.bottom) / 2};
    ClientToScreen(window.Hwnd(), &point);
    return ixo_test::RunXdotool(L"mousemove " + std::to_wstring(point.x) + L" " +
                                std::to_wstring(point.y) + L" click 1");
  }

  // The first-run window once a fresh start shows it; null after 5 s.
  IxoOnboardingWindow* WaitForFirstRunWindow() const {
    IxoOnboardingWindow* onboarding = nullptr;
    PumpUntil(
        [&] {
          onboarding = dynamic_cast<IxoOnboardingWindow*>(coordinator_->services().onboarding());
          return onboarding && onboarding->Hwnd() && IsWindowVisible(onboarding->Hwnd());
        },
        5000);
    return onboarding && onboarding->Hwnd() ? onboarding : nullptr;
  }

  // The login browser's window shows inside the first-run window's client area.
  bool LoginBrowserShows(const IxoOnboardingWindow& window, WindowId login) const {
    const auto* model = engine_->FindWindow(login);
    if (!model || !model->top || !IsWindow(model->top) || !IsWindowVisible(model->top)) {
      return false;
    }
    RECT browser{};
    RECT client{};
    GetWindowRect(model->top, &browser);
    GetClientRect(window.Hwnd(), &client);
    MapWindowPoints(window.Hwnd(), nullptr, reinterpret_cast<POINT*>(&client), 2);
    RECT overlap{};
    return IntersectRect(&overlap, &browser, &client) != FALSE;
  }

  // Pixels of the first-run page's error line in its purple on screen.
  static int ErrorLineInk(const IxoOnboardingWindow& window) {
    RECT line = window.PlaceDesign(40, 740, 600, 762, true);
    MapWindowPoints(window.Hwnd(), nullptr, reinterpret_cast<POINT*>(&line), 2);
    int ink = 0;
    for (uint32_t p : ixo_test::ScreenAreaPixels(line)) {
      const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      if (b - g > 60 && r - g > 25) ++ink;
    }
    return ink;
  }

  ixo_test::TempDir dir_;
  std::unique_ptr<IxoCoordinator> coordinator_;
  std::unique_ptr<ixo_engine::IxoStandInFramework> engine_;
};

TEST_F(SignInWindowTest, SignInFromTheFirstRunWindowEndsSignedInOnItsNamePage) {
  IxoOnboardingWindow* onboarding = nullptr;
  ASSERT_TRUE(PumpUntil(
      [&] {
        onboarding = dynamic_cast<IxoOnboardingWindow*>(coordinator_->services().onboarding());
        return onboarding && onboarding->Hwnd() && IsWindowVisible(onboarding->Hwnd());
      },
      5000))
      << "a fresh start shows the first-run window";
  EXPECT_EQ(onboarding->page(), IxoOnboardingWindow::login);
  EXPECT_EQ(coordinator_->access_mode(), 0);
  SetForegroundWindow(onboarding->Hwnd());
  EXPECT_TRUE(ixo_test::WaitForForeground(onboarding->Hwnd()));
  const OnboardingControl* sign_in = nullptr;
  for (const OnboardingControl& c : onboarding->controls()) {
    if (c.kind == kControlSignIn) sign_in = &c;
  }
  ASSERT_NE(sign_in, nullptr);
  POINT point{(sign_in->rect.left + sign_in->rect.right) / 2,
              (sign_in->rect.top + sign_in->rect.bottom) / 2};
  ClientToScreen(onboarding->Hwnd(), &point);
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(point.x) + L" " +
                                   std::to_wstring(point.y) + L" click 1"));

  const std::string authorize = WaitForLoginBrowserPage();
  ASSERT_FALSE(authorize.empty()) << "no sign-in page opened in the login browser";
  EXPECT_EQ(onboarding->page(), IxoOnboardingWindow::signingIn);
  EXPECT_NE(authorize.find("code_challenge_method=S256"), std::string::npos);
  base::DictValue state = *ParseJsonDict(onboarding->AutomationState(), 0, 200);
  EXPECT_EQ(state.FindBool("embeddedBrowser"), std::optional<bool>(true));
  ASSERT_TRUE(ixo_test::WaitForPainted(onboarding->Hwnd()));
  RECT area{};
  GetWindowRect(onboarding->Hwnd(), &area);
  EXPECT_TRUE(ixo_test::SaveXScreenAreaPng(area, ixo_test::ExeDir() + L"\\account_sign_in_first_run.png"));

  std::string error;
  const std::string redirect = ixo_account_test::ScriptedLogin(authorize, "iris", "secret", &error);
  ASSERT_FALSE(redirect.empty()) << error;
  if (std::optional<ParsedUrl> parsed = ParseUrl(redirect)) AddSecret(parsed->code);
  AddSecret("iris@example.test");
  // The engine sees the page end at the application's redirect.
  ASSERT_TRUE(engine_->DeliverSignInCallback(redirect));
  ASSERT_TRUE(PumpUntil([&] { return onboarding->page() == IxoOnboardingWindow::setName; }, 15000))
      << "page " << onboarding->page();
  EXPECT_TRUE(coordinator_->services().account().IsSignedIn());
  std::string subject;
  std::string email;
  coordinator_->services().account().Identity(&subject, &email);
  EXPECT_EQ(email, "iris@example.test");
  EXPECT_EQ(coordinator_->preferences().LoginPhaseFor(subject), 1);
  EXPECT_EQ(coordinator_->access_mode(), 0) << "the gate stays until the first run finishes";
}

// A link given to the very first start waits behind the first-run window:
// no window can take it while access is not granted. Signing in and going
// through the first run's pages with real clicks and typing grants access,
// and the link opens as a tab of the window that grant opens.
TEST_F(SignInWindowTest, ALinkGivenAtTheFirstStartOpensOnceTheSignedInFirstRunIsFinished) {
  IxoOnboardingWindow* onboarding = WaitForFirstRunWindow();
  ASSERT_NE(onboarding, nullptr) << "a fresh start shows the first-run window";
  const std::string link = "https://link-at-the-first-start.test/";
  const auto window_with_link = [&]() -> WindowId {
    for (WindowId id : engine_->window_ids()) {
      const auto* model = engine_->FindWindow(id);
      for (size_t i = 0; model && i < model->tabs.size(); ++i) {
        if (model->tabs[i].url == link) return id;
      }
    }
    return 0;
  };
  ScopedLogCapture log;
  ASSERT_TRUE(engine_->DeliverExternalLinks({link}, /*cold_start=*/true));
  ASSERT_TRUE(ixo_account_test::PumpUntilLinkDrainDecides([&] { return log.Text(); }))
      << log.Text();

  SetForegroundWindow(onboarding->Hwnd());
  ASSERT_TRUE(ixo_test::WaitForForeground(onboarding->Hwnd()));
  ixo_test::OnboardingDriver driver(onboarding);
  ASSERT_TRUE(driver.Click(kControlSignIn));
  const std::string authorize = WaitForLoginBrowserPage();
  ASSERT_FALSE(authorize.empty()) << "no sign-in page opened in the login browser";
  std::string error;
  const std::string redirect = ixo_account_test::ScriptedLogin(authorize, "iris", "secret", &error);
  ASSERT_FALSE(redirect.empty()) << error;
  if (std::optional<ParsedUrl> parsed = ParseUrl(redirect)) AddSecret(parsed->code);
  ASSERT_TRUE(engine_->DeliverSignInCallback(redirect));
  ASSERT_TRUE(PumpUntil(
      [&] {
        return onboarding->page() == IxoOnboardingWindow::setName && onboarding->name_edit() &&
               IsWindowVisible(onboarding->name_edit()) &&
               !coordinator_->services().account().IsBusy();
      },
      15000))
      << "page " << onboarding->page();
  ASSERT_TRUE(ixo_test::WaitForPainted(onboarding->Hwnd()));
  RECT field{};
  GetWindowRect(onboarding->name_edit(), &field);
  ASSERT_TRUE(ixo_test::SendInputAndWait(
      L"mousemove " + std::to_wstring((field.left + field.right) / 2) + L" " +
      std::to_wstring((field.top + field.bottom) / 2) + L" click 1"));
  ASSERT_TRUE(ixo_test::WaitForFocusIn(onboarding->name_edit()));
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key ctrl+a type --delay 15 'Iris'"));
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key Return"));
  ASSERT_TRUE(PumpUntil([&] { return onboarding->page() == IxoOnboardingWindow::welcome; }, 15000))
      << "page " << onboarding->page();
  ASSERT_TRUE(driver.Click(kControlContinueButton));
  ASSERT_EQ(onboarding->page(), IxoOnboardingWindow::layout);
  ASSERT_TRUE(driver.Click(kControlLayoutOption, 2));
  ASSERT_TRUE(driver.Click(kControlContinueButton));
  ASSERT_EQ(onboarding->page(), IxoOnboardingWindow::nextSteps);
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(window_with_link(), 0) << "the link opened behind the first-run window";
  EXPECT_EQ(coordinator_->access_mode(), 0);
  ASSERT_TRUE(driver.ClickCheckBox(kControlLegalCheckbox));
  ASSERT_TRUE(driver.Click(kControlContinueButton));
  ASSERT_TRUE(PumpUntil([&] { return coordinator_->access_mode() == 2; }, 15000))
      << "finishing the first run granted no access";

  IxoShellWindow* shell = nullptr;
  EXPECT_TRUE(PumpUntil(
      [&] {
        const WindowId window = window_with_link();
        shell = window > 0
                    ? dynamic_cast<IxoShellWindow*>(coordinator_->shell_table().FindByKey(window))
                    : nullptr;
        return shell && shell->window_handle() && IsWindowVisible(shell->window_handle());
      },
      15000))
      << "the link did not open in the window the grant opened\n" << log.Text();
  if (shell) {
    EXPECT_EQ(coordinator_->shell_table().Live().size(), 1u) << "the link opened a window of its own";
    ASSERT_TRUE(ixo_test::WaitForPainted(shell->window_handle()));
    RECT area{};
    GetWindowRect(shell->window_handle(), &area);
    EXPECT_TRUE(ixo_test::SaveXScreenAreaPng(area, ixo_test::ExeDir() +
                                                       L"\\account_sign_in_first_start_link.png"));
  }
}

// Signing in, the login page fills the window's content with no control of
// the window's own beside it; Escape in the login page brings back the
// sign-in choice with nothing signed in, and Sign in starts afresh afterwards.
TEST_F(SignInWindowTest, TheLoginPageFillsTheWindowAndEscapeLeadsBackToTheSignInChoice) {
  IxoOnboardingWindow* onboarding = WaitForFirstRunWindow();
  ASSERT_NE(onboarding, nullptr) << "a fresh start shows the first-run window";
  SetForegroundWindow(onboarding->Hwnd());
  EXPECT_TRUE(ixo_test::WaitForForeground(onboarding->Hwnd()));

  std::string previous;
  WindowId previous_login = 0;
  size_t previous_tabs = 0;
  // A real click on Sign in, then the login page shown in the window.
  auto open_login_page = [&](WindowId* login) {
    ASSERT_TRUE(PumpUntil(
        [&] {
          const OnboardingControl* sign_in = FindControl(*onboarding, kControlSignIn);
          return sign_in && sign_in->enabled;
        },
        5000))
        << "no enabled Sign in on page " << onboarding->page();
    ASSERT_TRUE(Click(*onboarding, *FindControl(*onboarding, kControlSignIn)));
    std::string authorize;
    ASSERT_TRUE(PumpUntil(
        [&] {
          *login = coordinator_->account().login_browser_window();
          authorize = *login > 0 ? ShownSignInUrl(*login) : std::string();
          return onboarding->page() == IxoOnboardingWindow::signingIn &&
                 authorize.find("code_challenge_method=S256") != std::string::npos &&
                 authorize != previous && LoginBrowserShows(*onboarding, *login);
        },
        10000))
        << "page " << onboarding->page() << ", shown " << LoginBrowserShows(*onboarding, *login)
        << ", the same page again " << (authorize == previous) << ": " << authorize;
    previous = authorize;
    EXPECT_TRUE(coordinator_->services().account().IsSigningIn());
    const auto* model = engine_->FindWindow(*login);
    ASSERT_NE(model, nullptr);
    // Each sign-in address opens as a new tab of the login browser.
    if (*login == previous_login) {
      EXPECT_EQ(model->tabs.size(), previous_tabs + 1) << "the sign-in did not open a new tab";
    }
    EXPECT_EQ(model->active + 1, model->tabs.size()) << "the new tab is not the one shown";
    previous_login = *login;
    previous_tabs = model->tabs.size();
  };
  auto expect_back_at_the_choice = [&](WindowId login) {
    ASSERT_TRUE(PumpUntil([&] { return onboarding->page() == IxoOnboardingWindow::login; }, 5000))
        << "page " << onboarding->page();
    EXPECT_EQ(coordinator_->services().onboarding(), onboarding) << "the first-run window stays";
    EXPECT_FALSE(coordinator_->services().account().IsSigningIn());
    EXPECT_FALSE(coordinator_->services().account().IsSignedIn());
    EXPECT_EQ(coordinator_->access_mode(), 0);
    EXPECT_FALSE(LoginBrowserShows(*onboarding, login)) << "the login page still covers the window";
    // The page says the sign-in did not finish.
    EXPECT_EQ(coordinator_->services().account().LastError(), "incomplete");
    EXPECT_TRUE(PumpUntil([&] { return ErrorLineInk(*onboarding) > 20; }, 3000))
        << "a cancelled sign-in shows no error line";
  };
  // Escape pressed in the login page, which has the keys.
  auto escape_from_the_login_page = [&](WindowId login) {
    const auto* model = engine_->FindWindow(login);
    ASSERT_NE(model, nullptr);
    const HWND page_window = model->top;
    ASSERT_TRUE(PumpUntil(
        [&] {
          const HWND focus = GetFocus();
          return focus && (focus == page_window || IsChild(page_window, focus));
        },
        5000))
        << "the login page never took the keyboard focus";
    ASSERT_TRUE(ixo_test::RunXdotool(L"key Escape"));
    expect_back_at_the_choice(login);
  };

  WindowId login = 0;
  open_login_page(&login);
  if (HasFatalFailure()) return;
  // The login page fills the content: the page keeps no control of its own.
  EXPECT_EQ(FindControl(*onboarding, kControlCancelSignIn), nullptr);
  {
    const auto* shown = engine_->FindWindow(login);
    ASSERT_NE(shown, nullptr);
    RECT content{};
    onboarding->ContentRect(&content);
    MapWindowPoints(onboarding->Hwnd(), nullptr, reinterpret_cast<POINT*>(&content), 2);
    RECT page{};
    ASSERT_TRUE(PumpUntil(
        [&] {
          GetWindowRect(shown->top, &page);
          return EqualRect(&page, &content) != FALSE;
        },
        5000))
        << "the login page is at " << page.left << "," << page.top << " " << page.right << ","
        << page.bottom << ", the content at " << content.left << "," << content.top << " "
        << content.right << "," << content.bottom;
  }
  RECT area{};
  GetWindowRect(onboarding->Hwnd(), &area);
  EXPECT_TRUE(ixo_test::SaveXScreenAreaPng(area, ixo_test::ExeDir() +
                                                     L"\\account_sign_in_login_page.png"));
  ASSERT_NO_FATAL_FAILURE(escape_from_the_login_page(login));

  // Sign in again starts afresh, and Escape leads back again.
  open_login_page(&login);
  if (HasFatalFailure()) return;
  ASSERT_NO_FATAL_FAILURE(escape_from_the_login_page(login));
  GetWindowRect(onboarding->Hwnd(), &area);
  EXPECT_TRUE(ixo_test::SaveXScreenAreaPng(area, ixo_test::ExeDir() +
                                                     L"\\account_sign_in_cancelled.png"));

  open_login_page(&login);
  if (HasFatalFailure()) return;
  // A sign-in the provider refuses still says so on the page.
  const size_t state_at = previous.find("&state=");
  ASSERT_NE(state_at, std::string::npos) << previous;
  const std::string state = previous.substr(state_at + 7, previous.find('&', state_at + 7) -
                                                              (state_at + 7));
  ASSERT_TRUE(engine_->DeliverSignInCallback(BuildRedirectUri(ApplicationId(), IdentityHost()) +
                                             "?error=access_denied&state=" + state));
  ASSERT_TRUE(PumpUntil([&] { return onboarding->page() == IxoOnboardingWindow::login; }, 5000))
      << "page " << onboarding->page();
  EXPECT_EQ(coordinator_->services().account().LastError(), "refused");
  EXPECT_TRUE(PumpUntil([&] { return ErrorLineInk(*onboarding) > 20; }, 3000))
      << "a refused sign-in shows no error line";
  GetWindowRect(onboarding->Hwnd(), &area);
  EXPECT_TRUE(ixo_test::SaveXScreenAreaPng(area, ixo_test::ExeDir() +
                                                     L"\\account_sign_in_refused.png"));
}

// What the engine's page window of the login browser was given to type.
std::wstring g_page_typed;
WNDPROC g_page_proc = nullptr;

LRESULT CALLBACK RecordingPageProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_CHAR) g_page_typed.push_back(static_cast<wchar_t>(wp));
  return CallWindowProcW(g_page_proc, hwnd, msg, wp, lp);
}

// The login page takes what is typed as soon as it shows: after the click on
// Sign in nothing else is clicked, and the keys reach the engine's page.
TEST_F(SignInWindowTest, KeysTypedOnTheShownLoginPageReachItWithoutAClick) {
  IxoOnboardingWindow* onboarding = WaitForFirstRunWindow();
  ASSERT_NE(onboarding, nullptr) << "a fresh start shows the first-run window";
  SetForegroundWindow(onboarding->Hwnd());
  EXPECT_TRUE(ixo_test::WaitForForeground(onboarding->Hwnd()));
  const OnboardingControl* sign_in = FindControl(*onboarding, kControlSignIn);
  ASSERT_NE(sign_in, nullptr);
  ASSERT_TRUE(Click(*onboarding, *sign_in));
  WindowId login = 0;
  ASSERT_TRUE(PumpUntil(
      [&] {
        login = coordinator_->account().login_browser_window();
        return login > 0 && onboarding->page() == IxoOnboardingWindow::signingIn &&
               !ShownSignInUrl(login).empty() && LoginBrowserShows(*onboarding, login);
      },
      10000))
      << "no login page shown; page " << onboarding->page();
  const auto* model = engine_->FindWindow(login);
  ASSERT_NE(model, nullptr);
  ASSERT_NE(model->page, nullptr);
  g_page_typed.clear();
  g_page_proc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
      model->page, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RecordingPageProc)));
  ASSERT_NE(g_page_proc, nullptr);
  ASSERT_TRUE(ixo_test::RunXdotool(L"type --delay 30 'ixo'"));
  const bool typed = PumpUntil([&] { return g_page_typed == L"ixo"; }, 5000);
  SetWindowLongPtrW(model->page, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_page_proc));
  EXPECT_TRUE(typed) << "the page was given \"" << WideToUtf8(g_page_typed)
                     << "\"; the focus is on " << GetFocus();
  RECT area{};
  GetWindowRect(onboarding->Hwnd(), &area);
  EXPECT_TRUE(ixo_test::SaveXScreenAreaPng(area, ixo_test::ExeDir() +
                                                     L"\\account_sign_in_typing.png"));
}

// The coordinator going while the first-run window is open lets the login
// browser go and destroys the window before freeing it: the engine closes its
// login window and no window object outlives its handle.
TEST_F(SignInWindowTest, ACoordinatorGoingWithTheFirstRunWindowOpenReleasesItInOrder) {
  IxoOnboardingWindow* onboarding = WaitForFirstRunWindow();
  ASSERT_NE(onboarding, nullptr) << "a fresh start shows the first-run window";
  SetForegroundWindow(onboarding->Hwnd());
  EXPECT_TRUE(ixo_test::WaitForForeground(onboarding->Hwnd()));
  const OnboardingControl* sign_in = FindControl(*onboarding, kControlSignIn);
  ASSERT_NE(sign_in, nullptr);
  ASSERT_TRUE(Click(*onboarding, *sign_in));
  ASSERT_FALSE(WaitForLoginBrowserPage().empty()) << "no sign-in page opened in the login browser";
  const WindowId login = coordinator_->account().login_browser_window();
  ASSERT_TRUE(PumpUntil([&] { return LoginBrowserShows(*onboarding, login); }, 5000));
  const HWND window = onboarding->Hwnd();
  const HWND login_page = engine_->FindWindow(login)->top;

  ScopedLogCapture log;
  coordinator_.reset();
  EXPECT_FALSE(IsWindow(window));
  // The engine's window was let go before its host went, and is closing
  // through the engine. Nothing pumps now: the engine's answer would reach
  // the coordinator gone.
  EXPECT_TRUE(IsWindow(login_page)) << "the login page went down with the first-run window";
  const auto* model = engine_->FindWindow(login);
  EXPECT_TRUE(model && model->close_pending) << "the login browser was left in the engine";
  EXPECT_EQ(log.Text().find("deleted with its window alive"), std::string::npos) << log.Text();
}

// A guest who already browses.
class GuestSignInWindowTest : public SignInWindowTest {
 protected:
  void SetUp() override {
    ixo_test::WriteFileBytes(dir_.Child(L"IxoPreferences.json"),
                             R"({"schema":1,"guestModeEnabled":true})");
    SignInWindowTest::SetUp();
  }
};

TEST_F(GuestSignInWindowTest, SignInAskedInAShellWindowOpensTheFirstRunWindowOnlyToSignIn) {
  EXPECT_EQ(coordinator_->access_mode(), 1);
  const WindowId window =
      engine_->OpenWindowForTesting(ixo_framework::kUser, "Default", "Page", "https://page.test/");
  ASSERT_TRUE(PumpUntil([&] { return coordinator_->shell_table().FindByKey(window); }, 3000));
  auto* shell = dynamic_cast<IxoShellWindow*>(coordinator_->shell_table().FindByKey(window));
  ASSERT_NE(shell, nullptr);
  ASSERT_NE(shell->commands(), nullptr);
  EXPECT_EQ(coordinator_->services().onboarding(), nullptr) << "no first-run window for a guest";

  shell->commands()->RequestSignIn();
  auto* onboarding = dynamic_cast<IxoOnboardingWindow*>(coordinator_->services().onboarding());
  ASSERT_NE(onboarding, nullptr) << "the sign-in page has no window to open in";
  EXPECT_EQ(onboarding->page(), IxoOnboardingWindow::signingIn);
  EXPECT_TRUE(onboarding->signInOnly);
  ASSERT_FALSE(WaitForLoginBrowserPage().empty());
  EXPECT_TRUE(SignInTabUrl(window).empty()) << "the shell window's own tabs stay as they were";

  // Cancelling a sign-in that was only asked for closes the window; the guest
  // keeps browsing.
  EXPECT_EQ(onboarding->RunAutomationAction("cancel", ""), "");
  ASSERT_TRUE(
      ixo_test::WaitForState([&] { return coordinator_->services().onboarding() == nullptr; },
                             "the sign-in window to close"));
  EXPECT_EQ(coordinator_->services().onboarding(), nullptr);
  EXPECT_EQ(coordinator_->account().login_browser_window(), 0);
  EXPECT_EQ(coordinator_->access_mode(), 1);
  EXPECT_FALSE(coordinator_->services().account().IsSignedIn());
}

}  // namespace
}  // namespace ixo_client
