// The coordinator runs one sync key service for the signed-in account: made
// with paths under that account's directory, kept while the account stays,
// torn down (setup window, launch metrics, engine keys, hidden Spaces) when
// it changes; its hooks answer nothing once the data account moved on, and
// the local store's saves ask for a round only outside the sync's own
// landing; a preference changed before the sync exists tells it nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "coordinator/ixo_coordinator_fixture.h"
#include "ixo_identity.h"
#include "ixo_local_store.h"
#include "ixo_sync_key_service.h"
#include "ixo_folio_host.h"
#include "ixo_sync_setup_window.h"

namespace ixo_client {
namespace {

// Drives a coordinator over recorded services and checks how its sync key service follows the
// signed-in account. SignIn and SignOut change the identity in services_ and then raise
// AccountChanged. The tests read back what the coordinator handed over: sync_configs,
// sync_key_dirs and sync_profiles_hooks gain an entry as a service is made, and steps lists the
// calls it set off. Hooks inside a recorded config are called directly, as the service would call
// them. A service needs the user-data directory, so Ready comes before a sign-in that should make
// one. A second fixture changes a preference while the coordinator is still under construction.
class IxoCoordinatorSyncKeysTest : public IxoCoordinatorTest {
 protected:
  void SetUp() override {
    IxoCoordinatorTest::SetUp();
    // The services' workers start at once; nothing listens here, so every
    // request they make is refused at once.
    saved_hosts_ = ServiceHosts();
    IxoServiceHosts hosts = saved_hosts_;
    // Just the sync host is replaced in the copy; the other hosts stay as they were.
    hosts.sync = "127.0.0.1:9";
    SetServiceHosts(hosts);
  }
  void TearDown() override {
    // The setup window works over the coordinator's key service, so it is closed, and its pending
    // messages run, before the base fixture is torn down.
    CloseSyncSetupWindow();
    Pump();
    IxoCoordinatorTest::TearDown();
    // The hosts go back last, so whatever asks for the sync host during the base teardown still
    // gets the refused address.
    SetServiceHosts(saved_hosts_);
  }
  size_t CountSteps(const std::string& step) const {
    // Whole strings are compared, so a step with a longer text than the one asked for does not
    // count.
    return static_cast<size_t>(
        std::count(services_->steps.begin(), services_->steps.end(), step));
  }
  bool HasStep(const std::string& step) const { return CountSteps(step) > 0; }
  void SignIn(const std::string& subject) {
    // Onboarding is done for every account here.
    coordinator_->set_access_mode_for_testing(2);
    // AccountChanged carries no arguments, so the subject and the signed-in flag must both be in
    // place before it is raised.
    services_->subject = subject;
    services_->signed_in = true;
    services_->account_host->AccountChanged();
    Pump();
  }
  void SignOut() {
    // The subject keeps the old id here; the signed_in flag alone has to end the account.
    services_->signed_in = false;
    services_->account_host->AccountChanged();
    Pump();
  }
  // Takes the finished directory name, not the account id. An id with characters that need
  // replacing has to go through AccountDirectoryName first.
  std::wstring AccountDir(const wchar_t* sanitised) const {
    return dir_.Child((std::wstring(L"Ixo\\users\\") + sanitised).c_str());
  }

  IxoServiceHosts saved_hosts_;
};

TEST_F(IxoCoordinatorSyncKeysTest, SigningInMakesTheServiceWithTheAccountsPaths) {
  Ready();
  EXPECT_EQ(coordinator_->sync().key_service(), nullptr) << "nobody is signed in";
  // Set before the sign-in because the new service starts with the ids listed at that moment,
  // which profile_ids() shows below.
  services_->profile_ids = {"Default", "Profile 1"};

  SignIn("server-id");
  ASSERT_NE(coordinator_->sync().key_service(), nullptr);
  EXPECT_EQ(coordinator_->sync().key_service()->account_id(), "server-id");
  ASSERT_EQ(services_->sync_configs.size(), 1u);
  const NativeSyncConfig& config = services_->sync_configs[0];
  const std::wstring account = AccountDir(L"server-id");
  EXPECT_EQ(services_->sync_key_dirs[0], account);
  EXPECT_EQ(config.marker_path, account + L"\\sync\\marker.json");
  EXPECT_EQ(config.space_ledger_path, account + L"\\sync\\spaces.json");
  EXPECT_EQ(config.bookmark_table_path, account + L"\\sync\\bookmarks-cursors.json");
  EXPECT_EQ(config.pin_table_path, account + L"\\sync\\pins-cursors.json");
  EXPECT_EQ(config.url_rule_table_path, account + L"\\sync\\urlrules-cursors.json");
  // The engine state lies outside the account's directory, in a file named after the account, and
  // the sidecar path has no account in it at all.
  EXPECT_EQ(config.engine_state_path, dir_.Child(L"Ixo\\syncstate\\server-id.json"));
  EXPECT_EQ(config.sidecar_path, dir_.Child(L"IxoSyncSidecars.json"));
  EXPECT_EQ(config.client_version, "windows/0.12.0.39");
  EXPECT_NE(config.launch_metrics, nullptr);
  EXPECT_EQ(coordinator_->sync().profile_ids(), (std::set<std::string>{"Default", "Profile 1"}));

  // The profile provider marks the default profile.
  const std::vector<keys::LocalProfile> locals = services_->sync_profiles_hooks[0]();
  ASSERT_EQ(locals.size(), 2u);
  EXPECT_EQ(locals[0].id, "Default");
  EXPECT_TRUE(locals[0].isDefault);
  EXPECT_FALSE(locals[1].isDefault);

  // The same account again keeps the same service.
  IxoSyncKeyService* first = coordinator_->sync().key_service();
  // Dropping the earlier steps makes the last check cover the repeated notice alone.
  services_->steps.clear();
  // The repeat arrives both ways, as a notice and as a direct update, and neither may build a
  // second config or clear the engine's keys.
  services_->account_host->AccountChanged();
  coordinator_->UpdateSyncKeyService();
  EXPECT_EQ(coordinator_->sync().key_service(), first);
  EXPECT_EQ(services_->sync_configs.size(), 1u);
  EXPECT_FALSE(HasStep("sync-clear-keys"));
}

// The sync hears of the engine's profiles as the engine lists them: one
// listed without a name is handed on with an empty name, not under its id.
TEST_F(IxoCoordinatorSyncKeysTest, AProfileListedWithoutANameReachesTheSyncWithAnEmptyName) {
  services_->real_profiles = true;
  std::string error;
  // The JSON null stands for a profile without a name. It is added before the sign-in, so the
  // engine already lists it when the service is made.
  ASSERT_TRUE(engine_->RunControlCommand(R"({"cmd":"addProfile","id":"Profile 7","name":null})",
                                         &error))
      << error;
  Ready();

  SignIn("server-id");
  ASSERT_NE(coordinator_->sync().key_service(), nullptr);
  ASSERT_EQ(services_->sync_profiles_hooks.size(), 1u);
  const std::vector<keys::LocalProfile> locals = services_->sync_profiles_hooks[0]();
  auto unnamed = std::find_if(locals.begin(), locals.end(),
                              [](const keys::LocalProfile& p) { return p.id == "Profile 7"; });
  ASSERT_NE(unnamed, locals.end());
  // Falling back to the id would give "Profile 7" here.
  EXPECT_EQ(unnamed->name, "");
  EXPECT_EQ(coordinator_->sync().profile_ids().count("Profile 7"), 1u);
}

TEST_F(IxoCoordinatorSyncKeysTest, AnotherAccountReplacesTheServiceUnderItsOwnDirectory) {
  Ready();
  SignIn("server-id");
  ASSERT_NE(coordinator_->sync().key_service(), nullptr);
  // Taken from the first config and compared with the second one's value below, so the rise has to
  // be visible to the new account.
  const int64_t generation = services_->sync_configs[0].launch_metrics->Generation();

  // There is no sign-out in between: the change of subject alone must replace the service.
  SignIn("user/two:b");
  ASSERT_NE(coordinator_->sync().key_service(), nullptr);
  EXPECT_EQ(coordinator_->sync().key_service()->account_id(), "user/two:b");
  ASSERT_EQ(services_->sync_configs.size(), 2u);
  const std::string sanitised = SanitizePathComponent("user/two:b");
  ASSERT_NE(sanitised, "user/two:b") << "the id needs sanitising for this case to mean anything";
  const std::wstring wide = Utf8ToWide(sanitised);
  // Two names are derived from one id. The account directory uses AccountDirectoryName, while the
  // engine state file uses the plain sanitised id, so the two must not be swapped in the checks
  // below.
  const std::wstring own = Utf8ToWide(AccountDirectoryName("user/two:b"));
  const NativeSyncConfig& config = services_->sync_configs[1];
  EXPECT_EQ(services_->sync_key_dirs[1], AccountDir(own.c_str()));
  EXPECT_EQ(config.marker_path, AccountDir(own.c_str()) + L"\\sync\\marker.json");
  EXPECT_EQ(config.engine_state_path,
            dir_.Child((L"Ixo\\syncstate\\" + wide + L".json").c_str()));
  EXPECT_TRUE(HasStep("sync-clear-keys")) << "the old account's profile keys leave the engine";
  EXPECT_GT(config.launch_metrics->Generation(), generation)
      << "the launch metrics start over for the new account";
}

TEST_F(IxoCoordinatorSyncKeysTest, SigningOutTearsTheServiceAndItsWindowDown) {
  Ready();
  SignIn("server-id");
  ASSERT_NE(coordinator_->sync().key_service(), nullptr);
  coordinator_->OpenSyncSetup(nullptr);
  ASSERT_NE(CurrentSyncSetupWindow(), nullptr) << "the setup window opens over the service";
  const int64_t generation = services_->sync_configs[0].launch_metrics->Generation();
  services_->steps.clear();

  SignOut();
  EXPECT_EQ(coordinator_->sync().key_service(), nullptr);
  EXPECT_EQ(CurrentSyncSetupWindow(), nullptr);
  // Counted rather than looked up, so a teardown that cleared the keys twice would fail.
  EXPECT_EQ(CountSteps("sync-clear-keys"), 1u);
  EXPECT_GT(services_->sync_configs[0].launch_metrics->Generation(), generation);
  EXPECT_TRUE(coordinator_->sync().profile_ids().empty());
  EXPECT_EQ(coordinator_->sync().SetupService(), nullptr) << "nothing left for a window to drive";
  coordinator_->OpenSyncSetup(nullptr);
  EXPECT_EQ(CurrentSyncSetupWindow(), nullptr);
}

TEST_F(IxoCoordinatorSyncKeysTest, GuestModeAndAnEmptyDirectoryMakeNoService) {
  // Not ready: the coordinator has no user-data directory yet.
  services_->signed_in = true;
  coordinator_->set_access_mode_for_testing(2);
  coordinator_->UpdateSyncKeyService();
  EXPECT_EQ(coordinator_->sync().key_service(), nullptr);

  Ready();
  coordinator_->set_access_mode_for_testing(2);
  coordinator_->UpdateSyncKeyService();
  ASSERT_NE(coordinator_->sync().key_service(), nullptr);
  // signed_in is still true, so the access mode alone has to end the service.
  coordinator_->set_access_mode_for_testing(1);
  coordinator_->UpdateSyncKeyService();
  EXPECT_EQ(coordinator_->sync().key_service(), nullptr) << "guest mode keeps no key service";
}

TEST_F(IxoCoordinatorSyncKeysTest, AccountHooksAnswerNothingOnceTheDataAccountMoved) {
  Ready();
  SignIn("server-id");
  ASSERT_EQ(coordinator_->data_account_id(), "server-id");
  ASSERT_TRUE(coordinator_->local_store().is_open());
  // A copy, unlike the references in other tests: the hooks are called after the account has
  // changed, and a reference into sync_configs would dangle if another config were added.
  const NativeSyncConfig config = services_->sync_configs.at(0);
  EXPECT_EQ(config.local_store_hooks.openStore(), &coordinator_->local_store());
  EXPECT_FALSE(config.space_store_closed()) << "the store is open";

  SignOut();
  ASSERT_NE(coordinator_->data_account_id(), "server-id");
  ASSERT_TRUE(coordinator_->local_store().is_open()) << "the guest data is open now";
  // A store is open at this point, yet the hook gives null: it goes by the account, not by whether
  // a store is open.
  EXPECT_EQ(config.local_store_hooks.openStore(), nullptr);
  EXPECT_EQ(config.space_manager(), nullptr);
  // This hook reports on the store and not on the account, so with the guest's store open it says
  // false while the two above say null.
  EXPECT_FALSE(config.space_store_closed());
  services_->steps.clear();
  config.chromium_hint_sink("topic", {2000}, "client");
  EXPECT_TRUE(HasStep("sync-hint topic")) << "invalidations carry their own account";
}

TEST_F(IxoCoordinatorSyncKeysTest, ProfileIdsAlwaysHoldTheDefaultProfile) {
  Ready();
  services_->profile_ids.clear();
  SignIn("server-id");
  const NativeSyncConfig& config = services_->sync_configs.at(0);
  EXPECT_EQ(config.profile_ids(), std::set<std::string>{"Default"});
  services_->profile_ids = {"Profile 2"};
  // The hook reads the engine's list at each call, so the new profile shows up without a new
  // service.
  EXPECT_EQ(config.profile_ids(), (std::set<std::string>{"Default", "Profile 2"}));

  // A profile that loads later joins the ids the service was given.
  EXPECT_TRUE(coordinator_->sync().profile_ids().empty());
  // profile_ids() is a set of its own. It was filled from an empty list at sign-in and, unlike the
  // hook, does not add "Default".
  coordinator_->engine_events().OnProfileLoaded("Profile 2");
  EXPECT_EQ(coordinator_->sync().profile_ids(), std::set<std::string>{"Profile 2"});
}

TEST_F(IxoCoordinatorSyncKeysTest, SyncProfileCreationsCompleteInRequestOrder) {
  Ready();
  SignIn("server-id");
  const NativeSyncConfig& config = services_->sync_configs.at(0);
  std::vector<std::string> answers;
  services_->steps.clear();
  // Both requests have the same name, so nothing but their order can tell which callback a result
  // belongs to.
  config.create_profile("Work", [&](const std::string& id) { answers.push_back("a " + id); });
  config.create_profile("Work", [&](const std::string& id) { answers.push_back("b " + id); });
  EXPECT_EQ(CountSteps("queue-creation Work kind 3 context 0"), 2u);

  PendingProfileCreation request;
  // The name is enough to find the waiting callbacks.
  request.name = "Work";
  coordinator_->profiles_host().CompleteCallback(request, "Profile 3");
  // An empty id still uses up a waiter: "b" is answered with "", which leaves nobody for "Profile
  // 9".
  coordinator_->profiles_host().CompleteCallback(request, "");
  coordinator_->profiles_host().CompleteCallback(request, "Profile 9");  // nobody waits any more
  EXPECT_EQ(answers, (std::vector<std::string>{"a Profile 3", "b "}));
}

TEST_F(IxoCoordinatorSyncKeysTest, SavesDuringTheSyncsLandingAskForNoRound) {
  Ready();
  services_->has_sync_keys = true;
  coordinator_->UpdateSyncKeyService();
  const LocalStoreSyncHooks hooks = coordinator_->sync().MakeLocalStoreHooks();
  LocalStore& store = coordinator_->local_store();
  ASSERT_TRUE(store.is_open());
  // Each row has its own guid, so each save has something new to store. A failed ASSERT leaves
  // just the lambda, and the test goes on after it.
  const auto save_row = [&](const std::string& guid) {
    LocalStoreItem row;
    row.guid = guid;
    row.type = kItemBookmark;
    row.url = "https://example.org/" + guid;
    store.PutItem(row);
    ASSERT_TRUE(store.Save());
  };
  services_->steps.clear();

  // The flag holds until it is set back to false, so the landing must bracket its saves with both
  // calls.
  hooks.setSyncWriting(true);
  save_row("landed");
  EXPECT_FALSE(HasStep("sync-keys rows")) << "the sync's own writes start no round";
  hooks.setSyncWriting(false);

  save_row("edited");
  // Exactly one also shows that the landed row was not merely put off until the flag was cleared.
  EXPECT_EQ(CountSteps("sync-keys rows"), 1u) << "the next edit asks for a round";

  services_->has_sync_keys = false;
  save_row("unsynced");
  EXPECT_EQ(CountSteps("sync-keys rows"), 1u) << "without a key service nothing is asked";
}


// A component that changes a preference while the coordinator is still being
// built (before its sync exists) changes the preference and nothing else: the
// reactions find no key service to tell.
class IxoCoordinatorEarlyPreferenceTest : public IxoCoordinatorTest {
 protected:
  // The hook has to be in place before the coordinator is built, because the folio host is bound
  // during construction.
  void PrepareServices(RecordingServices& services) override {
    services.on_folio_bound = [this](IxoFolioHost& host) {
      host.Preferences().SetUserAppearanceChoice(2);
      // Set after the preference call has returned, so it also proves that the early change came
      // back without trouble.
      changed_ = true;
    };
  }
  bool changed_ = false;
};

TEST_F(IxoCoordinatorEarlyPreferenceTest, APreferenceChangedWhileTheCoordinatorIsBuiltIsKept) {
  ASSERT_NE(coordinator_, nullptr);
  ASSERT_TRUE(changed_) << "the change came while the coordinator was built";
  EXPECT_EQ(coordinator_->preferences().data().user_appearance_choice, 2);
  // Choice 2 gives a dark palette and choice 1 a light one, so the early change reached the
  // palette as well as the stored number.
  EXPECT_TRUE(coordinator_->preferences().Palette().dark);
  // Once built, the coordinator reacts to changes as ever.
  coordinator_->preferences().SetUserAppearanceChoice(1);
  EXPECT_EQ(coordinator_->preferences().data().user_appearance_choice, 1);
  EXPECT_FALSE(coordinator_->preferences().Palette().dark);
}

}  // namespace
}  // namespace ixo_client
