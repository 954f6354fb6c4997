// The coordinator opens the sync setup window over the account's key service
// and answers its host: profile creation goes through the profile queue, its
// result comes back to the window, names are checked against the engine's.
#include <gtest/gtest.h>

#include "coordinator/ixo_coordinator_fixture.h"
#include "ixo_sync_setup_window.h"
#include "sync_ui/ixo_sync_setup_test_service.h"

namespace ixo_client {
namespace {

using ixo_sync_ui_test::RecordingSetupService;

// Takes the setup window through pairing against a recording service that the test answers by
// hand. The window asks service_, the test answers the stored callback, and the window moves to
// its next page. Creating a profile makes a detour through the coordinator's profile queue, whose
// completion lets the window send its decisions.
class IxoCoordinatorSyncSetupTest : public IxoCoordinatorTest {
 protected:
  void TearDown() override {
    CloseSyncSetupWindow();
    Pump();
    // sync_setup points at a member of this fixture, so it is withdrawn once the window that used
    // it is gone.
    services_->sync_setup = nullptr;
    IxoCoordinatorTest::TearDown();
  }
  bool HasStep(const std::string& step) const {
    return std::find(services_->steps.begin(), services_->steps.end(), step) !=
           services_->steps.end();
  }
  RecordingSetupService service_;
};

TEST_F(IxoCoordinatorSyncSetupTest, OpensOverTheKeyServiceAndCreatesTheProfilesItAsksFor) {
  Ready();
  coordinator_->OpenSyncSetup(nullptr);
  EXPECT_EQ(CurrentSyncSetupWindow(), nullptr) << "no account syncs";

  services_->sync_setup = &service_;
  coordinator_->OpenSyncSetup(nullptr);
  IxoSyncSetupWindow* window = CurrentSyncSetupWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(service_.Count("BeginSetup"), 1);
  coordinator_->OpenSyncSetup(nullptr);
  EXPECT_EQ(service_.Count("BeginSetup"), 1) << "the open window is raised";

  ASSERT_TRUE(RecordingSetupService::Answer(service_.begin, SyncSetupRoute::kReadyToPair,
                                            ixo_sync_ui_test::Status(0)));
  keys::PairingCandidates candidates;
  candidates.locals = {{"Default", "Default", true}};
  candidates.remotes = {{"0f1e2d3c-travel", std::string("Travel"), false}};
  ASSERT_TRUE(RecordingSetupService::Answer(service_.pairing, ixo_sync_ui_test::Status(0),
                                            candidates));
  ASSERT_EQ(window->page(), IxoSyncSetupWindow::profiles);
  // An engine profile already has the name: the new one is numbered.
  services_->profile_ids = {"Default", "Travel"};
  // The 0 picks the first remote profile, "Travel", and asks for a new local one to hold it.
  EXPECT_EQ(window->RunAutomationAction("remote", "0:create"), "");
  EXPECT_EQ(window->RunAutomationAction("continueProfiles", ""), "");
  EXPECT_TRUE(HasStep("queue-creation Travel (2) kind 3 context 0"));
  EXPECT_EQ(service_.Count("ApplyDecisions"), 0) << "waits for the profile";

  PendingProfileCreation done;
  // The completion must carry the numbered name that was queued, not the remote's "Travel", to
  // reach the window's callback.
  done.name = "Travel (2)";
  done.kind = kCreationCallback;
  coordinator_->profiles_host().CompleteCallback(done, "Profile 7");
  ASSERT_EQ(service_.Count("ApplyDecisions"), 1);
  ASSERT_FALSE(service_.decisions.empty());
  EXPECT_EQ(service_.decisions[0].kind, keys::PairingDecisionKind::kCreateLocal);
  // The local id comes from the completion; the window could not know it when it queued the
  // creation.
  EXPECT_EQ(service_.decisions[0].localProfileId, "Profile 7");
  ASSERT_TRUE(RecordingSetupService::Answer(service_.apply, ixo_sync_ui_test::Status(0)));
  Pump();
  EXPECT_EQ(CurrentSyncSetupWindow(), nullptr) << "setup is complete";
}

}  // namespace
}  // namespace ixo_client
