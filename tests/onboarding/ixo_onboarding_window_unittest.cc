// The first-run window in this process over real preferences: its rules,
// its pages driven by real clicks and keys (xdotool), its automation, and a
// window shorter than the design with the pinned footer. Screenshots of the
// pages land beside the test program as onboarding-*.png.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "onboarding/ixo_onboarding_test_driver.h"
#include "ixo_i18n.h"
#include "ixo_json_reader.h"
#include "ixo_json_writer.h"
#include "ixo_onboarding_window.h"
#include "ixo_prompt_variants.h"
#include "ixo_preferences.h"

namespace ixo_client {
namespace {

class RecordingHost final : public IxoOnboardingHost {
 public:
  void StartSignIn() override { calls.push_back("StartSignIn"); }
  void CancelSignIn() override { calls.push_back("CancelSignIn"); }
  void EnterGuestMode(bool consent) override {
    calls.push_back(std::string("EnterGuestMode ") + (consent ? "on" : "off"));
  }
  void SaveLoginPhase(int32_t phase) override {
    calls.push_back("SaveLoginPhase " + std::to_string(phase));
  }
  void FinishOnboarding(bool consent) override {
    calls.push_back(std::string("FinishOnboarding ") + (consent ? "on" : "off"));
  }
  void CloseOnboarding() override { calls.push_back("CloseOnboarding"); }
  void OpenExternalUrl(const std::string& url) override { calls.push_back("Open " + url); }
  void NotifyEngineWindowFocus(int64_t window) override {
    calls.push_back("Focus " + std::to_string(window));
  }
  void TrackEvent(const char* module, const char* event, base::DictValue properties) override {
    std::string json;
    WriteJson(properties, &json);
    calls.push_back(std::string(module) + "/" + event + " " + json);
  }
  bool Has(const std::string& call) const {
    for (const std::string& c : calls) {
      if (c == call) return true;
    }
    return false;
  }
  bool HasPrefix(const std::string& prefix) const {
    for (const std::string& c : calls) {
      if (c.rfind(prefix, 0) == 0) return true;
    }
    return false;
  }
  std::vector<std::string> calls;
};

TEST(OnboardingRulesTest, RegionDefaultOfTheConsent) {
  const struct {
    const wchar_t* region;
    bool on;
  } cases[] = {{L"GB", false}, {L"XK", false}, {L"DE", false}, {L"US", true},
               {L"", true},    {L"gb", true},  {nullptr, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.region ? testing::PrintToString(std::wstring(c.region)) : "lookup failed");
    EXPECT_EQ(ConsentDefaultForRegion(c.region), c.on);
  }
}

TEST(OnboardingRulesTest, OnlyAnEmailLikeDisplayNameOffersItsLocalPart) {
  const struct {
    const char* name;
    const char* local;
  } cases[] = {{"ada@example.com", "ada"}, {"a@b.co", "a"},          {"@example.com", ""},
               {"ada@@example.com", ""},   {"ada@x@example.com", ""}, {"ada lovelace@ex.com", ""},
               {"ada@example", ""},        {"ada@example.", ""},      {"ada@.com", ""},
               {"Ada", ""},                {"", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EmailLocalPart(c.name), c.local);
  }
}

TEST(OnboardingRulesTest, SizingRulesOfTheDesignFrame) {
  EXPECT_EQ(FittedContentDpi(96, 900), 96u);
  EXPECT_EQ(FittedContentDpi(96, 600), 72u);
  EXPECT_EQ(FittedContentDpi(96, 400), 67u) << "never below 70 %";
  EXPECT_EQ(FittedContentDpi(144, 1000), 120u);
  EXPECT_EQ(BeginButtonWidth(70), 120);
  EXPECT_EQ(BeginButtonWidth(200), 232);
  EXPECT_EQ(BeginButtonWidth(500), 472);
  EXPECT_EQ(CountCodePoints(L"a\U0001F600b"), 3u);
  const struct {
    int phase;
    IxoOnboardingWindow::Page page;
  } phases[] = {{0, IxoOnboardingWindow::setName}, {1, IxoOnboardingWindow::setName},
                {6, IxoOnboardingWindow::setName}, {-1, IxoOnboardingWindow::setName},
                {2, IxoOnboardingWindow::welcome}, {3, IxoOnboardingWindow::layout},
                {4, IxoOnboardingWindow::nextSteps}, {5, IxoOnboardingWindow::nextSteps}};
  for (const auto& p : phases) {
    EXPECT_EQ(IxoOnboardingWindow::PageForLoginPhase(p.phase), p.page) << p.phase;
  }
}

class OnboardingWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    preferences_.Load(dir_.path());
    window_ = std::make_unique<IxoOnboardingWindow>(&host_, &preferences_, nullptr);
    driver_ = ixo_test::OnboardingDriver(window_.get());
  }
  void TearDown() override {
    if (window_ && window_->Hwnd()) DestroyWindow(window_->Hwnd());
    window_.reset();
  }
  void Open(IxoOnboardingWindow::Page page) {
    ASSERT_TRUE(window_->Create(page));
    SetForegroundWindow(window_->Hwnd());
    EXPECT_TRUE(ixo_test::WaitForForeground(window_->Hwnd()));
  }
  const OnboardingControl* Find(int kind) const { return driver_.Find(kind); }
  bool ClickClient(POINT point) { return driver_.ClickClient(point); }
  bool Click(int kind) { return driver_.Click(kind); }
  bool Keys(const std::wstring& keys) { return driver_.Keys(keys); }
  void Shot(const std::wstring& name) { EXPECT_TRUE(driver_.Shot(L"onboarding-" + name)); }
  base::DictValue State() const {
    std::optional<base::DictValue> state = ParseJsonDict(window_->AutomationState(), 0, 200);
    EXPECT_TRUE(state.has_value()) << window_->AutomationState();
    return state ? std::move(*state) : base::DictValue();
  }

  ixo_test::TempDir dir_;
  IxoPreferences preferences_{nullptr};
  RecordingHost host_;
  std::unique_ptr<IxoOnboardingWindow> window_;
  ixo_test::OnboardingDriver driver_{nullptr};
};

TEST_F(OnboardingWindowTest, GuestPathByClicksEndsInGuestModeWithTheConsentShown) {
  Open(IxoOnboardingWindow::login);
  Shot(L"login");
  ASSERT_NE(Find(kControlSignIn), nullptr);
  ASSERT_TRUE(Click(kControlContinueAsGuest));
  ASSERT_EQ(window_->page(), IxoOnboardingWindow::guestPrivacy);
  EXPECT_TRUE(host_.HasPrefix(R"(oobe/oobe_step_completed {"duration_seconds":)"));
  EXPECT_TRUE(host_.Has(R"(oobe/oobe_step_viewed {"is_guest":true,"step":"guest_privacy",)"
                        R"("step_index":2})"));
  ASSERT_NE(Find(kControlContinueButton), nullptr);
  EXPECT_FALSE(Find(kControlContinueButton)->enabled) << "Begin waits for the legal checkbox";
  EXPECT_TRUE(Keys(L"Return"));
  EXPECT_FALSE(host_.Has("EnterGuestMode on") || host_.Has("EnterGuestMode off"));

  ASSERT_TRUE(driver_.ClickCheckBox(kControlLegalCheckbox));
  EXPECT_TRUE(window_->legal_accepted());
  EXPECT_TRUE(Find(kControlContinueButton)->enabled);
  const bool consent = window_->metrics_consent();
  ASSERT_TRUE(Click(kControlMetricsCheckbox));
  EXPECT_EQ(window_->metrics_consent(), !consent);
  Shot(L"guest-privacy");
  ASSERT_TRUE(Click(kControlContinueButton));
  const std::string expected = std::string("EnterGuestMode ") + (!consent ? "on" : "off");
  ASSERT_TRUE(host_.Has(expected)) << testing::PrintToString(host_.calls);
  EXPECT_TRUE(host_.Has("account/guest_mode_entered {}"));
  EXPECT_TRUE(host_.HasPrefix(R"(oobe/oobe_finished {"is_guest":true,"steps_completed":2,)"));
}

TEST_F(OnboardingWindowTest, ALinkInTheLegalTextOpensItsPageAndBackReturnsToLogin) {
  Open(IxoOnboardingWindow::guestPrivacy);
  ASSERT_TRUE(Click(kControlTermsLink));
  EXPECT_TRUE(host_.Has("Open https://ixo.app/terms"));
  EXPECT_FALSE(window_->legal_accepted()) << "the link does not tick the box around it";
  ASSERT_TRUE(Click(kControlPrivacyLink));
  EXPECT_TRUE(host_.Has("Open https://ixo.app/privacy"));
  ASSERT_TRUE(Keys(L"Escape"));
  EXPECT_EQ(window_->page(), IxoOnboardingWindow::login);
  ASSERT_TRUE(Keys(L"Escape"));
  EXPECT_EQ(window_->page(), IxoOnboardingWindow::login) << "Escape on login does nothing";
  ASSERT_TRUE(Click(kControlSignIn));
  EXPECT_EQ(window_->page(), IxoOnboardingWindow::signingIn);
  EXPECT_TRUE(host_.Has("StartSignIn"));
  Shot(L"signing-in");
  ASSERT_TRUE(Keys(L"Escape"));
  EXPECT_TRUE(host_.Has("CancelSignIn"));
  EXPECT_EQ(window_->page(), IxoOnboardingWindow::login);
}

TEST_F(OnboardingWindowTest, TheNameFieldRefusesEmptyAndOverlongNamesTypedIntoIt) {
  Open(IxoOnboardingWindow::setName);
  ASSERT_NE(window_->name_edit(), nullptr);
  EXPECT_EQ(GetFocus(), window_->name_edit());
  ASSERT_TRUE(ixo_test::RunXdotool(L"type --delay 20 \"   \""));
  ASSERT_TRUE(Keys(L"Return"));
  EXPECT_EQ(window_->name_error(), I18nString("oobe.setName.promptForEmpty"));
  Shot(L"set-name-error");
  SetWindowTextW(window_->name_edit(), std::wstring(101, L'x').c_str());
  ASSERT_TRUE(Click(kControlContinueButton));
  EXPECT_EQ(window_->name_error(), I18nString("oobe.setName.promptForTooLong"));
  // Tab leaves the field for the continue button without typing a tab.
  SetFocus(window_->name_edit());
  SetWindowTextW(window_->name_edit(), L"Ada");
  ASSERT_TRUE(Keys(L"Tab"));
  wchar_t text[16] = {};
  GetWindowTextW(window_->name_edit(), text, 16);
  EXPECT_STREQ(text, L"Ada");
  ASSERT_GE(window_->focused_control(), 0);
  EXPECT_EQ(window_->controls()[window_->focused_control()].kind, kControlContinueButton);
  ASSERT_TRUE(Keys(L"Tab"));
  EXPECT_EQ(GetFocus(), window_->name_edit()) << "the focus wraps back to the field";
}

TEST_F(OnboardingWindowTest, LayoutKeysWrapAndContinueStoresTheLayoutThenNextStepsFinishes) {
  Open(IxoOnboardingWindow::layout);
  Shot(L"layout");
  ASSERT_TRUE(Keys(L"Up"));
  EXPECT_EQ(window_->layout_choice(), 0);
  ASSERT_TRUE(Keys(L"Up"));
  EXPECT_EQ(window_->layout_choice(), 2) << "Up from performance wraps to comfortable";
  ASSERT_TRUE(Keys(L"Down"));
  EXPECT_EQ(window_->layout_choice(), 0);
  int selected = 0;
  for (const HitRect& hit : window_->HitRects()) selected += hit.role == 3 && hit.selected;
  EXPECT_EQ(selected, 1);
  const OnboardingControl* balanced = nullptr;
  for (const OnboardingControl& c : window_->controls()) {
    if (c.kind == kControlLayoutOption && c.value == 1) balanced = &c;
  }
  ASSERT_NE(balanced, nullptr);
  ASSERT_TRUE(ClickClient(POINT{balanced->rect.left + 20, balanced->rect.top + 20}));
  EXPECT_EQ(window_->layout_choice(), 1);
  ASSERT_TRUE(Click(kControlContinueButton));
  EXPECT_EQ(preferences_.data().layout_mode, 1);
  EXPECT_TRUE(host_.Has("SaveLoginPhase 5"));
  ASSERT_EQ(window_->page(), IxoOnboardingWindow::nextSteps);
  Shot(L"next-steps");
  ASSERT_TRUE(Click(kControlContinueButton));
  EXPECT_FALSE(host_.Has("FinishOnboarding on") || host_.Has("FinishOnboarding off"));
  ASSERT_TRUE(driver_.ClickCheckBox(kControlLegalCheckbox));
  ASSERT_TRUE(Click(kControlBack));
  EXPECT_EQ(window_->page(), IxoOnboardingWindow::layout);
  EXPECT_TRUE(host_.Has("SaveLoginPhase 3"));
  ASSERT_TRUE(Keys(L"Return"));
  ASSERT_EQ(window_->page(), IxoOnboardingWindow::nextSteps);
  EXPECT_FALSE(window_->legal_accepted()) << "every visit starts with the box cleared";
  ASSERT_TRUE(driver_.ClickCheckBox(kControlLegalCheckbox));
  ASSERT_TRUE(Keys(L"Return"));
  EXPECT_TRUE(host_.Has(std::string("FinishOnboarding ") +
                        (window_->metrics_consent() ? "on" : "off")));
}

TEST_F(OnboardingWindowTest, WelcomeShowsTheCardAndTheSwatchAndRandomizeFollowTheTheme) {
  Open(IxoOnboardingWindow::welcome);
  Shot(L"welcome");
  ASSERT_NE(Find(kControlCard), nullptr);
  EXPECT_EQ(window_->RunAutomationAction("swatch", "Pure"), "unknown_theme");
  EXPECT_EQ(window_->RunAutomationAction("name", "x"), "wrong_page");
  EXPECT_EQ(window_->RunAutomationAction("layout", "roomy"), "unknown_layout");
  EXPECT_EQ(window_->RunAutomationAction("fly", ""), "unknown_action");
  EXPECT_EQ(window_->RunAutomationAction("layout", "comfortable"), "");
  EXPECT_EQ(window_->layout_choice(), 2) << "layout acts on any page";
  EXPECT_EQ(window_->RunAutomationAction("swatch", "pure"), "");
  base::DictValue state = State();
  ASSERT_NE(state.FindString("page"), nullptr);
  EXPECT_EQ(*state.FindString("page"), "welcome");
  EXPECT_EQ(*state.FindString("theme"), "pure");
  EXPECT_EQ(*state.FindString("layout"), "comfortable");
  ASSERT_NE(state.FindDict("cardStyle"), nullptr);
  // Nobody is signed in: the style has no account to be stored for.
  ASSERT_TRUE(Keys(L"Escape"));
  EXPECT_EQ(window_->page(), IxoOnboardingWindow::setName);
  EXPECT_TRUE(host_.Has("SaveLoginPhase 1"));
}

TEST_F(OnboardingWindowTest, TheStateStaysJsonWithQuotesInTheNameError) {
  Open(IxoOnboardingWindow::setName);
  EXPECT_EQ(window_->RunAutomationAction("name", "\"quoted\""), "");
  wchar_t text[16] = {};
  GetWindowTextW(window_->name_edit(), text, 16);
  EXPECT_STREQ(text, L"\"quoted\"");
  EXPECT_EQ(window_->RunAutomationAction("guest", ""), "wrong_page");
  base::DictValue state = State();
  EXPECT_EQ(*state.FindString("page"), "setName");
  EXPECT_EQ(state.FindBool("embeddedBrowser"), std::optional<bool>(false));
}

TEST_F(OnboardingWindowTest, AShortWindowPinsTheFooterAndScrollsThePage) {
  Open(IxoOnboardingWindow::guestPrivacy);
  const RECT before = Find(kControlContinueButton)->rect;
  RECT window{};
  GetWindowRect(window_->Hwnd(), &window);
  SetWindowPos(window_->Hwnd(), nullptr, 0, 0, window.right - window.left,
               (window.bottom - window.top) - 260, SWP_NOMOVE | SWP_NOZORDER);
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  ASSERT_GT(window_->max_scroll(), 2);
  RECT content{};
  GetClientRect(window_->Hwnd(), &content);
  const RECT pinned = Find(kControlContinueButton)->rect;
  EXPECT_EQ(pinned.bottom - before.bottom, -260) << "the footer moved up with the bottom edge";
  Shot(L"short-top");
  const RECT legalBefore = Find(kControlLegalCheckbox)->rect;
  ASSERT_TRUE(ClickClient(POINT{content.right / 2, content.bottom / 3}));
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"click 5 click 5 click 5"));
  EXPECT_GT(window_->scroll_offset(), 0);
  EXPECT_EQ(Find(kControlLegalCheckbox)->rect.top, legalBefore.top - window_->scroll_offset());
  EXPECT_EQ(Find(kControlContinueButton)->rect.top, pinned.top) << "the footer does not scroll";
  ASSERT_TRUE(Keys(L"End"));
  EXPECT_EQ(window_->scroll_offset(), window_->max_scroll());
  Shot(L"short-end");
  // Scrolled content under the footer band takes no clicks there.
  const int footerTop = window_->PlaceDesign(0, 648, 0, 648, true).top;
  for (const HitRect& hit : window_->HitRects()) {
    if (hit.id < 0) continue;
    const OnboardingControl& c = window_->controls()[hit.id];
    if (c.kind == kControlContinueButton || c.kind == kControlSignInInstead) {
      EXPECT_GE(hit.bounds.top, footerTop);
      continue;
    }
    EXPECT_TRUE(IsRectEmpty(&hit.bounds) || hit.bounds.bottom <= footerTop) << c.kind;
  }
  ASSERT_TRUE(Keys(L"Home"));
  EXPECT_EQ(window_->scroll_offset(), 0);
}

}  // namespace
}  // namespace ixo_client
