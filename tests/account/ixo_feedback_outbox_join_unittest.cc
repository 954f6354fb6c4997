// The outbox in the product: the coordinator runs with this build's own
// neighbours on a session signed in at the test identity provider, its
// outbox worker starts with the profile and delivers the report an earlier
// run left queued, and signing out on the settings window's account page
// (real clicks) deletes the account's reports that were not sent yet.
#include <objbase.h>

#include <gtest/gtest.h>

#include <string>

#include "common/ixo_screen_capture.h"
#include "common/ixo_test_util.h"
#include "coordinator/ixo_built_in_coordinator.h"
#include "coordinator/ixo_coordinator_test_util.h"
#include "ixo_account_sign_out_steps.h"
#include "ixo_account_test_support.h"
#include "ixo_auth.h"
#include "ixo_feedback_files.h"
#include "ixo_feedback_outbox.h"
#include "ixo_feedback_test_support.h"
#include "ixo_i18n.h"
#include "ixo_identity.h"
#include "ixo_preferences.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "server/ixo_test_server_client.h"

namespace ixo_client {
namespace {

using ixo_account_test::PumpUntil;
using ixo_framework::WindowId;
using ixo_feedback_test::FeedbackService;
using ixo_feedback_test::ServiceRequest;

constexpr char kProfileJson[] =
    "{\"code\":0,\"data\":{\"id\":1,\"auth0_id\":\"hana\",\"name\":\"Hana\","
    "\"email\":\"hana@example.test\",\"created_at\":\"2024-05-01T12:00:00\"}}";

struct EarlierRun {
  bool ok = false;
  std::string subject;
  std::wstring outbox;
};

// Queues one report for `subject` in `dir` as the outbox of an earlier run
// did (that run ended before the worker got to it).
std::string QueueReport(const std::wstring& dir, IxoAuth& auth, const std::string& subject,
                        const std::string& text, std::wstring* outbox_dir) {
  IxoFeedbackOutbox::Timing timing;
  timing.worker = false;
  IxoFeedbackOutbox outbox(timing);
  outbox.Start(dir, auth);
  outbox.SetAccount(subject, "hana@example.test");
  FeedbackRequest request;
  request.description = text;
  request.system_logs = "engine log\n";
  std::string error;
  EXPECT_TRUE(outbox.Enqueue(request, &error)) << error;
  *outbox_dir = outbox.AccountOutboxDirectory(subject);
  const std::vector<std::wstring> jobs = ListDirectoryEntries(*outbox_dir, true);
  return jobs.empty() ? std::string() : WideToUtf8(jobs.back());
}

class FeedbackOutboxJoinTest : public testing::Test {
 protected:
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ASSERT_NE(ixo_account_test::ProviderPort(), 0) << "the identity provider is not running";
    ASSERT_TRUE(ixo_test::TestServer::Get().TrustTestCa());
    FeedbackService::Get().Reset();
    FeedbackService::Get().SetProfile(kProfileJson);
  }
  void TearDown() override {
    SetServiceHosts(BuiltInServiceHosts());
    CoUninitialize();
  }
};

std::vector<std::string> SubmittedTraceIds() {
  std::vector<std::string> ids;
  for (const ServiceRequest& submit : FeedbackService::Get().Answered("submit")) {
    const std::string* id = submit.json.FindStringByDottedPath("metadata.client_context.trace_id");
    ids.push_back(id ? *id : std::string());
  }
  return ids;
}

TEST_F(FeedbackOutboxJoinTest, TheWorkerStartsWithTheProfileAndSignOutPurgesWhatWasNotSent) {
  EarlierRun earlier;
  std::string queued_job;
  BuiltInCoordinator built([&](const std::wstring& dir) {
    if (!ixo_feedback_test::UseFeedbackService(dir)) return;
    std::unique_ptr<IxoAuth> auth = ixo_feedback_test::SignInHana(dir);
    if (!auth) return;
    earlier.subject = auth->user().sub;
    queued_job = QueueReport(dir, *auth, earlier.subject, "Left from the last run.", &earlier.outbox);
    IxoPreferences preferences(nullptr);
    preferences.Load(dir);
    preferences.SetLoginPhaseFor(earlier.subject, 6);
    earlier.ok = preferences.Save() && !queued_job.empty();
  });
  ASSERT_TRUE(earlier.ok);
  ASSERT_TRUE(built.started());
  IxoCoordinator& coordinator = built.coordinator();
  ASSERT_TRUE(coordinator.services().account().IsSignedIn()) << "the stored session was not read";

  // Delivered in the background, without anything else asking for it.
  EXPECT_TRUE(PumpUntil([&] { return !SubmittedTraceIds().empty(); }, 30000));
  EXPECT_EQ(SubmittedTraceIds(), (std::vector<std::string>{queued_job}));
  EXPECT_TRUE(PumpUntil(
      [&] { return !ixo_test::FileExists(JoinPath(earlier.outbox, Utf8ToWide(queued_job))); },
      5000));

  // A second report that the service refuses for now stays queued.
  FeedbackService::Get().Fail("presign", "500", 1000);
  FeedbackService::Get().Fail("submit", "500", 1000);
  std::wstring outbox_dir;
  IxoAuth enqueuer;
  const std::string pending =
      QueueReport(built.user_data(), enqueuer, earlier.subject, "Not sent yet.", &outbox_dir);
  ASSERT_FALSE(pending.empty());
  EXPECT_TRUE(ixo_test::FileExists(outbox_dir));

  const WindowId window = built.engine().OpenWindowForTesting(ixo_framework::kUser, "Default",
                                                              "Page", "https://page.test/");
  // The engine announces the window with a posted message.
  IxoShellWindow* shell = nullptr;
  ASSERT_TRUE(PumpUntil(
      [&] {
        shell = dynamic_cast<IxoShellWindow*>(coordinator.shell_table().FindByKey(window));
        return shell && shell->window_handle();
      },
      10000))
      << "the engine's window has no shell window";
  HWND hwnd = shell->window_handle();
  ShowWindow(hwnd, SW_SHOW);
  SetForegroundWindow(hwnd);
  // In front and painted: the click on its menu button goes where a person sees it.
  ASSERT_TRUE(PumpUntil(
      [&] { return GetForegroundWindow() == hwnd && !GetUpdateRect(hwnd, nullptr, FALSE); },
      10000))
      << "the shell window never came to the front";
  ASSERT_EQ(SignOutInSettings(coordinator, *shell), "");
  EXPECT_TRUE(PumpUntil([&] { return !coordinator.services().account().IsSignedIn(); }, 5000));

  EXPECT_TRUE(PumpUntil([&] { return !ixo_test::FileExists(outbox_dir); }, 10000))
      << "the signed-out account's outbox is still there";
  EXPECT_EQ(SubmittedTraceIds(), (std::vector<std::string>{queued_job}))
      << "the purged report was sent";
}

}  // namespace
}  // namespace ixo_client
