// The first-run window signs in at the test identity provider: a real click
// on Sign in starts the account's sign-in, the provider's login answers the
// redirect, and the window goes on signed in through the name, card, layout
// and next-steps pages by real clicks and typing (xdotool) until it finishes.
// Screenshots land beside the test program as onboarding-signed-in-*.png.
#include <objbase.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "onboarding/ixo_onboarding_test_driver.h"
#include "ixo_account_and_feedback.h"
#include "ixo_account_test_support.h"
#include "ixo_identity.h"
#include "ixo_json_writer.h"
#include "ixo_onboarding_window.h"
#include "ixo_preferences.h"
#include "ixo_stand_in_framework.h"
#include "server/ixo_test_server_client.h"

namespace ixo_client {
namespace {

using ixo_account_test::PumpUntil;

// The coordinator's part, as far as this window needs it: the sign-in page
// goes to the window, account changes reach it, phases are stored.
class GateHost final : public IxoAccountAndFeedback::Host, public IxoOnboardingHost {
 public:
  // Null until SetUp has built the window, and null again as soon as TearDown starts.
  // PresentSignIn and AccountChanged check it, so a callback outside that span is not passed on.
  IxoOnboardingWindow* window = nullptr;
  // StartSignIn, CancelSignIn and SaveLoginPhase use this and `preferences` without a null check,
  // so SetUp fills both before it builds the window.
  IxoAccountAndFeedback* account = nullptr;
  IxoPreferences* preferences = nullptr;
  std::vector<std::string> sign_in_urls;
  std::vector<std::string> calls;

  // IxoAccountAndFeedback::Host.
  void OpenUrl(const std::string&) override {}
  void PresentSignIn(const std::string& url) override {
    // Recorded even with no window; the test waits for the first entry and logs in at the last
    // one.
    sign_in_urls.push_back(url);
    if (window) window->SetPendingLoginUrl(url);
  }
  void FocusWindow(ixo_framework::WindowId) override {}
  void AccountChanged() override {
    if (window) window->OnAccountChanged();
  }
  std::string SyncPhase() override { return "idle"; }
  void Track(const char*, const char*, base::DictValue) override {}

  // IxoOnboardingHost.
  void StartSignIn() override {
    calls.push_back("StartSignIn");
    account->RequestSignIn();
  }
  void CancelSignIn() override { account->CancelSignIn(); }
  void EnterGuestMode(bool) override { calls.push_back("EnterGuestMode"); }
  void SaveLoginPhase(int32_t phase) override {
    std::string subject;
    std::string email;
    account->Identity(&subject, &email);
    // Without an account there is no key to store the phase under, so it is neither stored nor
    // logged. A "phase 1" entry therefore shows that an identity existed at that moment.
    if (subject.empty()) return;
    preferences->SetLoginPhaseFor(subject, phase);
    calls.push_back("phase " + std::to_string(phase));
  }
  void FinishOnboarding(bool) override { calls.push_back("FinishOnboarding"); }
  void CloseOnboarding() override { calls.push_back("CloseOnboarding"); }
  void OpenExternalUrl(const std::string&) override {}
  void NotifyEngineWindowFocus(int64_t) override {}
  void TrackEvent(const char* module, const char* event, base::DictValue properties) override {
    std::string json;
    WriteJson(properties, &json);
    // One entry reads like `oobe/oobe_finished {"is_guest":false,...`, so a test can match the
    // event together with its first properties, in the order WriteJson puts them.
    calls.push_back(std::string(module) + "/" + event + " " + json);
  }
  bool Has(const std::string& prefix) const {
    for (const std::string& c : calls) {
      // Searching backwards from position 0 can match only at the start, which makes this a prefix
      // test. Callers can leave out a varying tail such as a duration.
      if (c.rfind(prefix, 0) == 0) return true;
    }
    return false;
  }
};

// Fills the outbox slot the account's constructor requires; it keeps nothing and reports no
// abandoned feedback.
class QuietOutbox final : public IxoFeedbackOutboxAccount {
 public:
  void SetNotifyTarget(HWND, UINT) override {}
  void SetAccount(const std::string&, const std::string&) override {}
  int TakeAbandonedCount() override { return 0; }
  void PurgeAccount(const std::string&) override {}
};

ixo_engine::IxoStandInFramework::Options Hidden() {
  ixo_engine::IxoStandInFramework::Options options;
  options.show_windows = false;
  return options;
}

class OnboardingSignInTest : public testing::Test {
 protected:
  // Takes the address of `delegate_`, which is declared before `engine_` and so is built first and
  // destroyed later. Its `auth` is filled in only by SetUp.
  OnboardingSignInTest() : engine_(Hidden(), &delegate_) {}
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ASSERT_TRUE(ixo_account_test::ServeAccount(
        dir_.path(),
        "{\"code\":0,\"data\":{\"id\":1,\"auth0_id\":\"hana\",\"name\":\"hana@example.test\","
        "\"email\":\"hana@example.test\",\"created_at\":\"2024-05-01T12:00:00\"}}"));
    control_ = ixo_account_test::MakeAccountControlWindow(&account_);
    account_.Init(&engine_, dir_.path(), control_, WM_APP + 3);
    delegate_.auth = &account_.auth();
    preferences_.Load(dir_.path());
    host_.account = &account_;
    host_.preferences = &preferences_;
    window_ = std::make_unique<IxoOnboardingWindow>(&host_, &preferences_, &account_);
    host_.window = window_.get();
    // The member starts out with a null window, because the real one exists only from here on.
    driver_ = ixo_test::OnboardingDriver(window_.get());
  }
  void TearDown() override {
    // Cut first, so that an account change raised while the window is being destroyed does not
    // reach it.
    host_.window = nullptr;
    // GoogleTest runs TearDown even when an assertion in SetUp failed, so the window may not
    // exist; a test may also stop before Create.
    if (window_ && window_->Hwnd()) DestroyWindow(window_->Hwnd());
    window_.reset();
    DestroyWindow(control_);
    // The service hosts are set for the whole process, so a later test would otherwise inherit
    // this one's.
    SetServiceHosts(BuiltInServiceHosts());
    CoUninitialize();
  }
  bool Click(int kind) { return driver_.Click(kind); }
  void Shot(const std::wstring& name) { EXPECT_TRUE(driver_.Shot(L"onboarding-signed-in-" + name)); }
  std::string Subject() const {
    std::string subject;
    std::string email;
    account_.Identity(&subject, &email);
    return subject;
  }

  ixo_test::TempDir dir_;
  ixo_account_test::SignInDelegate delegate_;
  ixo_engine::IxoStandInFramework engine_;
  GateHost host_;
  QuietOutbox outbox_;
  // Holds on to `host_` and `outbox_`, so it has to stay declared after both.
  IxoAccountAndFeedback account_{host_, outbox_};
  IxoPreferences preferences_{nullptr};
  std::unique_ptr<IxoOnboardingWindow> window_;
  ixo_test::OnboardingDriver driver_{nullptr};
  HWND control_ = nullptr;
};

TEST_F(OnboardingSignInTest, SigningInAtTheProviderLeadsThroughEveryPageToTheFinish) {
  ASSERT_TRUE(window_->Create(IxoOnboardingWindow::login));
  // xdotool sends real input, which lands in whatever window is in front.
  SetForegroundWindow(window_->Hwnd());
  EXPECT_TRUE(ixo_test::WaitForForeground(window_->Hwnd()));
  ASSERT_TRUE(Click(kControlSignIn));
  ASSERT_EQ(window_->page(), IxoOnboardingWindow::signingIn);
  // The page changes within the click, but the sign-in address arrives later, while messages are
  // pumped.
  ASSERT_TRUE(PumpUntil([&] { return !host_.sign_in_urls.empty(); }, 5000));
  std::string error;
  const std::string redirect =
      ixo_account_test::ScriptedLogin(host_.sign_in_urls.back(), "hana", "secret", &error);
  ASSERT_FALSE(redirect.empty()) << error;
  // The redirect goes into the JSON unescaped, which works as long as the URL holds no quote or
  // backslash.
  ASSERT_TRUE(engine_.RunControlCommand(
      "{\"cmd\":\"signInCallback\",\"url\":\"" + redirect + "\"}", &error))
      << error;
  ASSERT_TRUE(PumpUntil([&] { return window_->page() == IxoOnboardingWindow::setName; }, 15000))
      << "page " << window_->page();
  ASSERT_TRUE(account_.IsSignedIn());
  EXPECT_TRUE(host_.Has("phase 1"));
  // The phases checked from here on are 1 at the name page, 2 at welcome, 3 at layout and 5 at
  // next steps; 4 is not expected to be seen.
  EXPECT_EQ(preferences_.LoginPhaseFor(Subject()), 1);
  EXPECT_TRUE(host_.Has(R"(oobe/oobe_step_completed {"duration_seconds":)"));

  // The e-mail-like name offers its local part, all selected: typing replaces it.
  PumpUntil([&] { return !account_.IsBusy(); }, 5000);
  // The page may have appeared while the account was still busy, so it is shown again before its
  // text is read.
  window_->ShowPage(IxoOnboardingWindow::setName);
  ASSERT_TRUE(ixo_test::WaitForPainted(window_->Hwnd()));
  wchar_t text[64] = {};
  GetWindowTextW(window_->name_edit(), text, 64);
  EXPECT_STREQ(text, L"hana");
  Shot(L"set-name");
  SetFocus(window_->name_edit());
  // The whole name has to be in the edit before Return submits it, so this step waits for the
  // input. Return's own effect is awaited through the page change below.
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key ctrl+a type --delay 15 'Ada Lovelace'"));
  ASSERT_TRUE(ixo_test::RunXdotool(L"key Return"));
  ASSERT_TRUE(PumpUntil([&] { return window_->page() == IxoOnboardingWindow::welcome; }, 15000))
      << "page " << window_->page() << " error " << testing::PrintToString(window_->name_error());
  EXPECT_EQ(preferences_.LoginPhaseFor(Subject()), 2);
  // The account keeps the chosen name: the service stores it and the
  // profile it answers with is the account's from now on.
  std::string name;
  ASSERT_TRUE(account_.DisplayIdentity(&name, nullptr));
  EXPECT_EQ(name, "Ada Lovelace");
  // Forces a new fetch, so the second check tests what the service stored and not just the name
  // held locally.
  account_.RefreshProfile(/*force=*/true);
  ASSERT_TRUE(PumpUntil([&] { return !account_.IsBusy(); }, 10000));
  ASSERT_TRUE(account_.DisplayIdentity(&name, nullptr));
  EXPECT_EQ(name, "Ada Lovelace") << "fetched again";
  ASSERT_TRUE(ixo_test::WaitForPainted(window_->Hwnd()));
  Shot(L"welcome");

  ASSERT_TRUE(Click(kControlRandomizeCard));
  const std::map<std::string, std::string> stored = preferences_.ProfileCardStyleFor(Subject());
  EXPECT_EQ(stored.size(), 3u) << "the shuffled card is stored for the account";
  ASSERT_TRUE(Click(kControlContinueButton));
  ASSERT_EQ(window_->page(), IxoOnboardingWindow::layout);
  EXPECT_EQ(preferences_.LoginPhaseFor(Subject()), 3);
  // Option 2 is expected to end up as layout_mode 2 once Continue is clicked.
  ASSERT_TRUE(driver_.Click(kControlLayoutOption, 2));
  ASSERT_TRUE(Click(kControlContinueButton));
  ASSERT_EQ(window_->page(), IxoOnboardingWindow::nextSteps);
  EXPECT_EQ(preferences_.data().layout_mode, 2);
  EXPECT_EQ(preferences_.LoginPhaseFor(Subject()), 5);
  ASSERT_TRUE(driver_.ClickCheckBox(kControlLegalCheckbox));
  Shot(L"next-steps");
  ASSERT_TRUE(Click(kControlContinueButton));
  EXPECT_TRUE(host_.Has("FinishOnboarding"));
  // The comma after 6 closes the number, so 60 would not match; the properties after it are left
  // open.
  EXPECT_TRUE(host_.Has(R"(oobe/oobe_finished {"is_guest":false,"steps_completed":6,)"));
  EXPECT_FALSE(host_.Has("EnterGuestMode"));
}

}  // namespace
}  // namespace ixo_client
