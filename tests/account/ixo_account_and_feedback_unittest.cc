// The account object over a real sign-in at the test identity provider, with
// the test web server as the account service and a host that records calls.
#include "ixo_account_and_feedback.h"

#include <objbase.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "common/ixo_test_util.h"
#include "ixo_account_storage.h"
#include "ixo_account_test_support.h"
#include "ixo_identity.h"
#include "ixo_stand_in_framework.h"
#include "server/ixo_test_server_client.h"

namespace ixo_client {
namespace {

using ixo_account_test::AddSecret;
using ixo_account_test::PumpUntil;

class RecordingAccountHost final : public IxoAccountAndFeedback::Host {
 public:
  void OpenUrl(const std::string& url) override { opened.push_back(url); }
  void PresentSignIn(const std::string& url) override { sign_in_urls.push_back(url); }
  void FocusWindow(ixo_framework::WindowId) override {}
  void AccountChanged() override { ++changes; }
  std::string SyncPhase() override { return "idle"; }
  void Track(const char* module, const char* event, base::DictValue) override {
    events.push_back(std::string(module) + "/" + event);
  }

  std::vector<std::string> opened;
  std::vector<std::string> sign_in_urls;
  std::vector<std::string> events;
  int changes = 0;
};

class RecordingOutbox final : public IxoFeedbackOutboxAccount {
 public:
  void SetNotifyTarget(HWND window, UINT) override { target = window; }
  void SetAccount(const std::string& id, const std::string& email) override {
    account = id + "/" + email;
  }
  int TakeAbandonedCount() override { return std::exchange(abandoned, 0); }
  void PurgeAccount(const std::string& id) override { purged.push_back(id); }

  HWND target = nullptr;
  std::string account;
  int abandoned = 0;
  std::vector<std::string> purged;
};

ixo_engine::IxoStandInFramework::Options Hidden() {
  ixo_engine::IxoStandInFramework::Options options;
  options.show_windows = false;
  return options;
}

class AccountAndFeedbackTest : public testing::Test {
 protected:
  AccountAndFeedbackTest() : engine_(Hidden(), &delegate_) {}

  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ASSERT_TRUE(ixo_account_test::ServeAccount(
        dir_.path(), "{\"code\":0,\"data\":{\"id\":1,\"auth0_id\":\"hana\",\"name\":\"Hana H\","
                     "\"email\":\"\"}}"));
    control_ = ixo_account_test::MakeAccountControlWindow(&account_);
    account_.Init(&engine_, dir_.path(), control_, WM_APP + 3);
    delegate_.auth = &account_.auth();
  }
  void TearDown() override {
    DestroyWindow(control_);
    SetServiceHosts(BuiltInServiceHosts());
    CoUninitialize();
  }

  void SignIn(const std::string& login) {
    account_.RequestSignIn();
    ASSERT_EQ(host_.sign_in_urls.size(), 1u);
    std::string error;
    const std::string redirect =
        ixo_account_test::ScriptedLogin(host_.sign_in_urls.back(), login, "secret", &error);
    ASSERT_FALSE(redirect.empty()) << error;
    std::optional<ParsedUrl> parsed = ParseUrl(redirect);
    if (parsed) AddSecret(parsed->code);
    AddSecret(login + "@example.test");
    // As the stand-in chrome.dll gets it from its control file.
    EXPECT_TRUE(engine_.RunControlCommand(
        "{\"cmd\":\"signInCallback\",\"url\":\"" + redirect + "\"}", &error))
        << error;
    ASSERT_FALSE(engine_.events().empty());
    EXPECT_EQ(engine_.events().back(), "{\"event\":\"signInCallback\",\"consumed\":true}");
    ASSERT_TRUE(PumpUntil([&] { return !account_.IsSigningIn() && !account_.IsBusy(); }, 15000));
  }

  ixo_test::TempDir dir_;
  RecordingAccountHost host_;
  ixo_account_test::SignInDelegate delegate_;
  ixo_engine::IxoStandInFramework engine_;
  RecordingOutbox outbox_;
  IxoAccountAndFeedback account_{host_, outbox_};
  HWND control_ = nullptr;
};

TEST_F(AccountAndFeedbackTest, SignInTracksOnceShowsTheProfileAndSignOutClearsIt) {
  std::string name = "untouched";
  EXPECT_FALSE(account_.DisplayIdentity(&name, nullptr));
  EXPECT_EQ(name, "untouched");
  SignIn("hana");
  EXPECT_EQ(host_.events, (std::vector<std::string>{"account/user_logged_in"}));
  std::string email;
  ASSERT_TRUE(account_.DisplayIdentity(&name, &email));
  // The profile's name wins; its empty e-mail leaves the session's.
  EXPECT_EQ(name, "Hana H");
  EXPECT_EQ(email, "hana@example.test");
  EXPECT_EQ(account_.LastError(), "");
  std::string first, second;
  account_.Identity(&first, &second);
  EXPECT_EQ(first, "hana");
  const std::wstring profile_cache =
      AccountDirectoryPath(dir_.path(), "hana") + L"\\IxoAccountProfile.json";
  EXPECT_TRUE(ixo_test::FileExists(profile_cache));

  // Later notices send nothing more.
  PostMessageW(control_, WM_APP + 3, 0, 0);
  PumpUntil([] { return false; }, 100);
  EXPECT_EQ(host_.events.size(), 1u);

  account_.OpenAvatarPage();
  ASSERT_EQ(host_.opened.size(), 1u);
  EXPECT_EQ(host_.opened[0], AccountWebUrl() + "/avatar");

  EXPECT_EQ(outbox_.target, control_);
  EXPECT_EQ(outbox_.account, "hana/hana@example.test");
  account_.SignOut();
  EXPECT_EQ(outbox_.account, "/");
  EXPECT_EQ(outbox_.purged, (std::vector<std::string>{"hana"}));
  EXPECT_EQ(host_.events.back(), "account/user_logged_out");
  EXPECT_FALSE(account_.IsSignedIn());
  EXPECT_FALSE(ixo_test::FileExists(profile_cache));
  EXPECT_FALSE(ixo_test::FileExists(dir_.Child(L"IxoAuth.dat")));
  EXPECT_TRUE(account_.Avatar(8).empty());
  // A second sign-out reports and purges nothing.
  account_.SignOut();
  EXPECT_EQ(host_.events.size(), 2u);
  EXPECT_EQ(outbox_.purged.size(), 1u);
}

TEST_F(AccountAndFeedbackTest, OnlyTheTestRigSetsTheFeedbackAccountOverride) {
  std::string email = "untouched";
  EXPECT_FALSE(account_.FeedbackAccount(&email));
  EXPECT_FALSE(account_.SetFeedbackAccountOverride(IxoAutomationCaller::kAgent, "someone",
                                                   "someone@example.test"));
  EXPECT_FALSE(account_.FeedbackAccount(&email));
  EXPECT_EQ(email, "untouched");
  EXPECT_TRUE(account_.SetFeedbackAccountOverride(IxoAutomationCaller::kTestRig, "rig",
                                                  "rig@example.test"));
  ASSERT_TRUE(account_.FeedbackAccount(&email));
  EXPECT_EQ(email, "rig@example.test");
  EXPECT_EQ(outbox_.account, "rig/rig@example.test");
  // A usable session's own e-mail wins over the override.
  SignIn("ivan");
  ASSERT_TRUE(account_.FeedbackAccount(&email));
  EXPECT_EQ(email, "ivan@example.test");
  EXPECT_EQ(outbox_.account, "ivan/ivan@example.test");
}

TEST_F(AccountAndFeedbackTest, AbandonedReportsAreTakenOnceWithNoWindowInFront) {
  outbox_.abandoned = 3;
  account_.OnStateMessage();
  EXPECT_EQ(outbox_.abandoned, 0);
}

// The engine's answer to a system-log request reaches the feedback window
// that asked, untouched; without a window it goes nowhere.
class RecordingFeedbackWindow final : public IxoFeedbackWindowAccess {
 public:
  void Open(const std::string&, HWND) override {}
  void DeliverSystemLogs(int32_t request_id, const std::string* logs) override {
    delivered.emplace_back(request_id, logs ? std::optional<std::string>(*logs) : std::nullopt);
  }
  std::vector<std::pair<int32_t, std::optional<std::string>>> delivered;
};

TEST(AccountSystemLogsTest, TheEnginesLogsReachTheFeedbackWindow) {
  RecordingAccountHost host;
  RecordingOutbox outbox;
  RecordingFeedbackWindow window;
  IxoAccountAndFeedback account(host, outbox, &window);
  // An answer without text stays one: the report then goes without logs.
  const std::vector<std::pair<int32_t, std::optional<std::string>>> answers = {
      {7, "chrome://system\n[log]"}, {8, ""}, {9, std::nullopt}, {0, "late"}};
  for (const auto& [id, text] : answers) account.FeedbackSystemLogs(id, text ? &*text : nullptr);
  EXPECT_EQ(window.delivered, answers);

  IxoAccountAndFeedback without(host, outbox);
  const std::string late = "nobody waits";
  without.FeedbackSystemLogs(9, &late);
  EXPECT_EQ(window.delivered.size(), answers.size());
}

}  // namespace
}  // namespace ixo_client
