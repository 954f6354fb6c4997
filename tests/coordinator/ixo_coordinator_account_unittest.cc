#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "ixo_coordinator_fixture.h"
#include "ixo_coordinator_test_util.h"
#include "ixo_appearance.h"
#include "ixo_local_store.h"
#include "ixo_preferences.h"
#include "ixo_switches.h"

namespace ixo_client {
namespace {

class IxoCoordinatorAccountTest : public IxoCoordinatorTest {
 protected:
  // Matches a whole entry, so a step that carries arguments has to be spelled out in full, as in
  // "guest-cleanup server-id".
  bool HasStep(const std::string& step) const {
    return std::find(services_->steps.begin(), services_->steps.end(), step) !=
           services_->steps.end();
  }
  // Gives the position of the first exact match. A missing step yields steps.size(), which is past
  // each real index: in a check that a comes before b, a missing a fails, while a missing b counts
  // as later than everything.
  size_t StepIndex(const std::string& step) const {
    return std::find(services_->steps.begin(), services_->steps.end(), step) -
           services_->steps.begin();
  }
  // The text is spliced in right after the schema member, so it must be empty or begin with a
  // comma: `,"guestModeEnabled":true` becomes `{"schema":1,"guestModeEnabled":true}`. Call it
  // before start-up, which is when the tests expect the file to be read.
  void Prefs(const std::string& members) {
    ixo_test::WriteFileBytes(StoreFile(L"IxoPreferences.json"),
                             "{\"schema\":1" + members + "}");
  }
  // Spells out the directory layout on its own instead of asking the coordinator, so a change of
  // the layout there shows up as a failure here.
  std::wstring AccountDb(const wchar_t* account) const {
    return dir_.Child((std::wstring(L"Ixo\\users\\") + account + L"\\localDB").c_str());
  }
};

// --- Stores follow the data account -------------------------------------------------

TEST_F(IxoCoordinatorAccountTest, StoresLoadFromTheSignedInAccountsDirectory) {
  services_->signed_in = true;
  Ready();
  EXPECT_EQ(coordinator_->data_account_id(), "server-id");
  ASSERT_TRUE(coordinator_->local_store().is_open());
  EXPECT_TRUE(ixo_test::FileExists(AccountDb(L"server-id") + L"\\LocalStore.sqlite"));
  EXPECT_FALSE(ixo_test::FileExists(AccountDb(L"default-account-id") + L"\\LocalStore.sqlite"))
      << "a signed-in user's data never lands in the guest directory";
}

// An account's database the coordinator cannot open is named in the log,
// stays closed and is left as it was; the account does not fall back to
// another account's database.
struct RefusedStoreCase {
  // Becomes the suffix of the generated test name, so it must be unique within the suite and made
  // of characters that gtest accepts in a name.
  const char* name;
  bool signed_in;
  const wchar_t* account;
  const wchar_t* file;  // what the account's database directory holds
  // Written before start-up and compared again after the coordinator is gone.
  std::string bytes;
  const wchar_t* not_written;  // the other file of the directory, never made
  const char* line;            // the start of the coordinator's log line
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of the struct.
// Without it a case would be printed as raw bytes, pointers included.
void PrintTo(const RefusedStoreCase& c, std::ostream* os) { *os << c.name; }

class IxoCoordinatorRefusedStoreTest : public IxoCoordinatorAccountTest,
                                       public ::testing::WithParamInterface<RefusedStoreCase> {};

// Plants one unusable file before the start, lets start-up try the store, then checks four things:
// the account is still the expected one, the store is closed, the log names the reason, and the
// directory holds nothing new.
TEST_P(IxoCoordinatorRefusedStoreTest, TheOpenIsLoggedAndTheFilesStayAsTheyWere) {
  const RefusedStoreCase& c = GetParam();
  const std::wstring db_dir = AccountDb(c.account);
  // CreateDirectoryW makes one level at a time, so parents come before children. It also fails on
  // a folder that exists already, so the assertion shows that the test starts from an empty tree.
  for (const std::wstring& folder :
       {dir_.Child(L"Ixo"), dir_.Child(L"Ixo\\users"),
        dir_.Child(std::wstring(L"Ixo\\users\\") + c.account), db_dir}) {
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  }
  const std::wstring given = db_dir + L"\\" + c.file;
  ixo_test::WriteFileBytes(given, c.bytes);

  services_->signed_in = c.signed_in;
  // The capture has to exist before Ready(), since the refusal is logged during start-up.
  ScopedLogCapture log;
  Ready();
  const std::string text = log.Text();
  EXPECT_EQ(coordinator_->data_account_id(), WideToUtf8(c.account));
  EXPECT_FALSE(coordinator_->local_store().is_open());
  EXPECT_NE(text.find(c.line), std::string::npos) << text;
  if (c.signed_in) {
    EXPECT_FALSE(ixo_test::FileExists(AccountDb(L"default-account-id") + L"\\LocalStore.sqlite"))
        << "a signed-in account whose database is refused does not take the guest's";
  }

  // Destroying the coordinator first brings its shutdown into the check: a write made while
  // closing would also show up in the comparisons below.
  coordinator_.reset();
  EXPECT_EQ(ixo_test::ReadFileBytes(given), c.bytes);
  EXPECT_FALSE(ixo_test::FileExists(db_dir + L"\\" + c.not_written)) << "nothing else was written";
}

// One case per kind of refusal. In the first, the manifest alone, with store format 14, stops the
// open, and no database file may appear beside it. In the second, 4096 bytes of 'x' lack the
// SQLite file header, so SQLite answers with code 26, its "not a database" result, at the
// journal_mode step. The expected line ends at the opening parenthesis, so SQLite's own message
// wording can vary.
INSTANTIATE_TEST_SUITE_P(
    Stores, IxoCoordinatorRefusedStoreTest,
    ::testing::Values(
        RefusedStoreCase{"NewerFormatOfTheGuest", false, L"default-account-id",
                         L"LocalStoreCompatibility.json",
                         "{\n  \"activeStoreFormatVersion\" : 14,\n  \"backups\" : [\n\n  ],\n"
                         "  \"manifestVersion\" : 1\n}",
                         L"LocalStore.sqlite", "[IxoClient] the local store needs a newer Ixo"},
        RefusedStoreCase{"NotADatabaseOfTheSignedInAccount", true, L"server-id",
                         L"LocalStore.sqlite", std::string(4096, 'x'),
                         L"LocalStoreCompatibility.json",
                         "[IxoClient] the local store could not be opened (journal_mode: SQLite 26 ("}),
    [](const ::testing::TestParamInfo<RefusedStoreCase>& info) { return info.param.name; });

TEST_F(IxoCoordinatorAccountTest, AGuestChoiceKeepsASignedInUserInTheGuestData) {
  services_->signed_in = true;
  // The stored choice outranks the sign-in: both are present at the start, and the guest's
  // directory and access mode win.
  Prefs(R"(,"guestModeEnabled":true)");
  Ready();
  EXPECT_EQ(coordinator_->data_account_id(), "default-account-id");
  EXPECT_EQ(coordinator_->access_mode(), 1);
}

// Walks through guest, signed in, the same account reported again, and signed out. The row saved
// as guest serves as the marker that tells the two databases apart.
TEST_F(IxoCoordinatorAccountTest, AnAccountChangeSwitchesEveryStoreAndTellsTheShells) {
  Ready();
  ASSERT_EQ(coordinator_->data_account_id(), "default-account-id");
  ASSERT_NE(services_->account_host, nullptr) << "the coordinator hosts the account object";
  LocalStoreItem row;
  row.guid = "guest-row";
  row.type = kItemBookmark;
  row.url = "https://example.org/";
  coordinator_->local_store().PutItem(row);
  // Saved before the switch, so that finding the row after the sign-out does not depend on unsaved
  // state surviving two store changes.
  ASSERT_TRUE(coordinator_->local_store().Save());

  // AccountChanged() carries no arguments, so the new sign-in state must be in place before the
  // call; the coordinator has to look it up while handling it.
  services_->signed_in = true;
  services_->account_host->AccountChanged();
  EXPECT_EQ(coordinator_->data_account_id(), "server-id");
  EXPECT_TRUE(coordinator_->local_store().is_open());
  EXPECT_EQ(coordinator_->local_store().FindItem("guest-row"), nullptr)
      << "the signed-in account's database is another one";
  EXPECT_TRUE(HasStep("spaces-load"));
  EXPECT_TRUE(HasStep("sync-identity"));
  EXPECT_EQ(services_->sync_states.back(), "1 'server-id' 'account@example.org'");

  // Drops the steps of the real switch; otherwise its "spaces-load" would still be found after the
  // repeated notice.
  services_->steps.clear();
  services_->account_host->AccountChanged();
  EXPECT_FALSE(HasStep("spaces-load")) << "the same account with its store open changes nothing";

  services_->signed_in = false;
  services_->account_host->AccountChanged();
  EXPECT_EQ(coordinator_->data_account_id(), "default-account-id");
  EXPECT_NE(coordinator_->local_store().FindItem("guest-row"), nullptr)
      << "signing out returns to the guest data";
}

TEST_F(IxoCoordinatorAccountTest, RestoreArchiveAndProfileNamesFollowTheDataAccount) {
  // The one restore file of earlier versions goes to the account of this start.
  ixo_test::WriteFileBytes(StoreFile(L"IxoRestore.json"), R"({"schema":2})");
  Ready();
  ASSERT_NE(coordinator_->session_restore(), nullptr);
  const auto restore_file = [&](const wchar_t* account) {
    return dir_.Child((std::wstring(L"Ixo\\users\\") + account + L"\\IxoRestore.json").c_str());
  };
  // Checked as a pair: the shared file is gone and the account's own file exists, so it was moved
  // and not copied. A leftover could be handed to another account at a later start.
  EXPECT_FALSE(ixo_test::FileExists(StoreFile(L"IxoRestore.json")));
  EXPECT_TRUE(ixo_test::FileExists(restore_file(L"default-account-id")));
  EXPECT_EQ(coordinator_->session_restore()->store().path(), restore_file(L"default-account-id"));
  EXPECT_EQ(services_->archive_dir, AccountDb(L"default-account-id"));

  // Only the steps of the switch may count in the order check below, not those of start-up.
  services_->steps.clear();
  services_->signed_in = true;
  services_->account_host->AccountChanged();
  ASSERT_EQ(coordinator_->data_account_id(), "server-id");
  // Guest's windows and closed tabs stay with Guest.
  EXPECT_EQ(coordinator_->session_restore()->store().path(), restore_file(L"server-id"));
  EXPECT_EQ(services_->archive_dir, AccountDb(L"server-id"));
  // Asserted on its own so that a missing close is reported as such, ahead of the comparison of
  // positions.
  ASSERT_TRUE(HasStep("arc-close-window"));
  EXPECT_LT(StepIndex("arc-close-window"), StepIndex("archive-dir"))
      << "the migration window closes before the stores move";
  // The profile was known to the engine before this account's store was opened, so it can only be
  // found here if the switch passes the existing profiles on to the new store.
  const LocalStoreProfile* profile = coordinator_->local_store().FindProfile("Default");
  ASSERT_NE(profile, nullptr) << "the new account's store learns the engine's profiles";
  EXPECT_EQ(profile->displayName.value_or(""), "Person 1");
}

// --- Usage-statistics consent ----------------------------------------------------

TEST_F(IxoCoordinatorAccountTest, StoredConsentIsWatchedAndFollowedAtLaunch) {
  services_->stored_consent = true;
  // The UTF-8 path is a temporary and its pointer is valid only until this statement ends.
  coordinator_->OnFrameworkReady(engine_.get(), WideToUtf8(dir_.path()).c_str());
  const size_t watcher = StepIndex("usage-watcher 18 control");
  // A missing step gives steps.size(), so this stops the test before the index is used below.
  ASSERT_LT(watcher, services_->steps.size());
  // Looks at the very next entry: the watcher is armed straight after it is set up, with no other
  // recorded step in between.
  EXPECT_EQ(services_->steps[watcher + 1], "usage-watcher-arm");
  EXPECT_TRUE(coordinator_->preferences().data().analytics_enabled);
  EXPECT_TRUE(HasStep("telemetry-consent on"));
}

TEST_F(IxoCoordinatorAccountTest, AConsentChangeReArmsTheWatcherBeforeReadingTheValue) {
  Ready();
  ASSERT_FALSE(coordinator_->preferences().data().analytics_enabled);
  services_->stored_consent = true;
  // Holds the preference as it stood at each arming. One entry of false proves both that arming
  // happened once and that it came before the new value was applied.
  std::vector<bool> enabled_at_arm;
  services_->on_step = [&](const std::string& step) {
    if (step == "usage-watcher-arm") {
      enabled_at_arm.push_back(coordinator_->preferences().data().analytics_enabled);
    }
  };
  // SendMessageW returns only after the window procedure has handled the message, so the results
  // can be checked without pumping. The order matters because a change that lands between arming
  // and reading is still reported; with the read first, it could go unnoticed.
  SendMessageW(coordinator_->control_window(), kMsgUsageStatsChanged, 0, 0);
  EXPECT_EQ(enabled_at_arm, std::vector<bool>{false}) << "armed once, before the value applies";
  EXPECT_TRUE(coordinator_->preferences().data().analytics_enabled);
  EXPECT_TRUE(HasStep("telemetry-consent on"));

  // An unset value changes nothing.
  services_->stored_consent.reset();
  SendMessageW(coordinator_->control_window(), kMsgUsageStatsChanged, 0, 0);
  EXPECT_TRUE(coordinator_->preferences().data().analytics_enabled);
  // Unlike an unset value, a stored false is an answer and turns analytics off.
  services_->stored_consent = false;
  SendMessageW(coordinator_->control_window(), kMsgUsageStatsChanged, 0, 0);
  EXPECT_FALSE(coordinator_->preferences().data().analytics_enabled);
}

// The session's end lets the watcher go: a change it reported meanwhile is
// neither followed nor armed for again, so nothing is written after the
// final flush.
TEST_F(IxoCoordinatorAccountTest, AConsentChangeAfterTheSessionEndedIsNotFollowed) {
  Ready();
  ASSERT_FALSE(coordinator_->preferences().data().analytics_enabled);
  // A wParam of 1 says that the session really is ending; WM_ENDSESSION with 0 would mean that the
  // shutdown was called off.
  SendMessageW(coordinator_->session_end_window(), WM_ENDSESSION, 1, 0);
  ASSERT_TRUE(HasStep("usage-watcher-stop"));
  // Start-up and the session's end have left steps of their own; from here only a reaction to the
  // late message can add the ones checked below.
  services_->steps.clear();
  services_->stored_consent = true;
  SendMessageW(coordinator_->control_window(), kMsgUsageStatsChanged, 0, 0);
  EXPECT_FALSE(coordinator_->preferences().data().analytics_enabled);
  EXPECT_FALSE(HasStep("usage-watcher-arm"));
  EXPECT_FALSE(HasStep("telemetry-consent on"));
}

// --- A guest who signs in ------------------------------------------------------------

TEST_F(IxoCoordinatorAccountTest, AGuestWhoSignsInLeavesGuestModeWithTheGuestsData) {
  struct Case {
    const char* name;
    bool finish_onboarding;  // else the account change itself
    int phase;               // the account's login phase before
    int mode;                // access mode after
    bool migrated;
  };
  const Case cases[] = {
      {"onboarding done before", false, 6, 2, true},
      {"onboarding not done: it reopens", false, 0, 1, false},
      {"onboarding finished now", true, 3, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // gtest runs SetUp and TearDown once per test, so the loop repeats them to give each case a
    // fresh coordinator. The first round discards the unused one from the fixture, and gtest tears
    // down the last.
    TearDown();
    SetUp();
    Prefs(R"(,"guestModeEnabled":true)");
    Ready();
    ASSERT_EQ(coordinator_->access_mode(), 1);
    coordinator_->preferences().SetLoginPhaseFor("server-id", c.phase);
    // Has to be set before AccountChanged(), because the migration can already run within that
    // call.
    services_->guest_result = {1, {}, {}, ""};
    services_->steps.clear();
    services_->journal->clear();
    // The guest's first-run window is long closed.
    services_->onboarding_released = true;
    services_->signed_in = true;
    services_->account_host->AccountChanged();
    if (c.finish_onboarding) {
      ASSERT_EQ(coordinator_->access_mode(), 1) << "the account's onboarding is not done yet";
      coordinator_->account().FinishOnboardingAccess(true);
    }
    EXPECT_EQ(coordinator_->access_mode(), c.mode);
    // Compares only the start of the entry, since the profile name and folder follow the account
    // id; rfind with position 0 tests for a prefix.
    const bool migrated = std::any_of(
        services_->steps.begin(), services_->steps.end(),
        [](const std::string& step) { return step.rfind("guest-migrate server-id ", 0) == 0; });
    EXPECT_EQ(migrated, c.migrated);
    if (c.migrated) {
      EXPECT_EQ(coordinator_->data_account_id(), "server-id");
      EXPECT_FALSE(coordinator_->preferences().data().guest_mode_enabled);
      EXPECT_TRUE(HasStep("guest-cleanup server-id")) << "the emptied guest folder goes";
      // The order protects the guest's data: a cleanup that ran first would remove the folder
      // before its contents had moved.
      EXPECT_LT(StepIndex("guest-migrate server-id 'Imported from Guest' dir"),
                StepIndex("guest-cleanup server-id"));
    } else {
      EXPECT_EQ(coordinator_->data_account_id(), "default-account-id");
      EXPECT_TRUE(coordinator_->preferences().data().guest_mode_enabled);
      EXPECT_EQ(coordinator_->preferences().LoginPhaseFor("server-id"), 1);
      // The page is derived from the login phase through the same mapping function, so renumbering
      // the pages does not break this check.
      const std::string page =
          "onboarding-create " + std::to_string(OnboardingPageForLoginPhase(1));
      EXPECT_NE(std::find(services_->journal->begin(), services_->journal->end(), page),
                services_->journal->end());
    }
  }
}

// The listeners hear of a sign-in before the guest's data moves into the
// account, then of the stores that switched, then of the access that changed.
TEST_F(IxoCoordinatorAccountTest, ListenersHearOfTheSignInBeforeTheGuestDataMoves) {
  // Stores each event together with the data account at that moment. "3 default-account-id"
  // therefore means event 3 was heard while the guest's stores were still in use, and "3
  // server-id" that it was heard after the switch.
  struct Recorder final : IxoCoordinatorListener {
    explicit Recorder(IxoCoordinator& c) : coordinator(c) {}
    void OnCoordinatorEvent(uint32_t event) override {
      heard.push_back(std::to_string(event) + " " + coordinator.data_account_id());
    }
    IxoCoordinator& coordinator;
    std::vector<std::string> heard;
  };
  Prefs(R"(,"guestModeEnabled":true)");
  Ready();
  ASSERT_EQ(coordinator_->access_mode(), 1);
  coordinator_->preferences().SetLoginPhaseFor("server-id", 6);
  services_->guest_result = {1, {}, {}, ""};
  services_->onboarding_released = true;
  Recorder recorder(*coordinator_);
  coordinator_->AddListener(&recorder);
  services_->signed_in = true;
  services_->account_host->AccountChanged();
  // The recorder lives on this test's stack, so it must be taken off the list before it goes out
  // of scope.
  coordinator_->RemoveListener(&recorder);
  ASSERT_EQ(coordinator_->access_mode(), 2);
  ASSERT_FALSE(recorder.heard.empty());
  EXPECT_EQ(recorder.heard.front(), "3 default-account-id");
  const auto switched = std::find(recorder.heard.begin(), recorder.heard.end(), "4 server-id");
  ASSERT_NE(switched, recorder.heard.end()) << "the stores switched to the account";
  // The search starts at the switch event, so an access event heard earlier does not satisfy it.
  EXPECT_NE(std::find(switched, recorder.heard.end(), "3 server-id"), recorder.heard.end())
      << "the access change is told after the switch";
}

// --- Access at start-up ---------------------------------------------------------------

TEST_F(IxoCoordinatorAccountTest, AccessModeFollowsTheAccountAndThePreferences) {
  struct Case {
    const char* name;
    bool signed_in;
    const char* prefs;
    bool skip_switch;
    // As the cases use it, 0 is waiting at the gate, 1 is guest and 2 is the signed-in account.
    int mode;
    bool gate;
  };
  // Read together, the rows give the precedence. A stored guest choice wins even over a sign-in.
  // Otherwise skipping, by preference or by switch, gives 2 when signed in and 1 when not. With
  // neither, the gate opens, even for a signed-in user whose onboarding is unfinished.
  const Case cases[] = {
      {"fresh install", false, "", false, 0, true},
      {"guest chosen", false, R"(,"guestModeEnabled":true)", false, 1, false},
      {"rig skips the gate", false, R"(,"skipOnboarding":true)", false, 1, false},
      {"rig skips, signed in", true, R"(,"skipOnboarding":true)", false, 2, false},
      {"switch skips the gate", false, "", true, 1, false},
      {"switch skips, signed in", true, "", true, 2, false},
      {"signed in, onboarding unfinished", true, "", false, 0, true},
      {"signed in, guest chosen", true, R"(,"guestModeEnabled":true)", false, 1, false},
  };
  ParseProcessSwitches();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    services_->signed_in = c.signed_in;
    Prefs(c.prefs);
    // The switches are shared by the whole process. Each case starts from a new parse before it
    // may append its own, and parses again after Ready(), so that "skip-onboarding" does not reach
    // the next case or another test.
    ReparseProcessSwitchesForTesting();
    if (c.skip_switch) GetProcessSwitches()->AppendSwitch("skip-onboarding");
    Ready();
    ReparseProcessSwitchesForTesting();
    EXPECT_EQ(coordinator_->access_mode(), c.mode);
    // The trailing space in the prefix matters: it keeps entries such as "onboarding-create 1"
    // from counting as the gate.
    const bool gate = std::find_if(services_->journal->begin(), services_->journal->end(),
                                   [](const std::string& s) {
                                     return s.rfind("onboarding ", 0) == 0;
                                   }) != services_->journal->end();
    EXPECT_EQ(gate, c.gate);
    // Converted to std::string because == on two const char pointers compares addresses, not text.
    if (std::string(c.name) == "signed in, guest chosen") {
      // The test set this to true before the start, so start-up itself ended the session.
      EXPECT_FALSE(services_->signed_in) << "the session ends without a sign-out event";
    }
  }
}

TEST_F(IxoCoordinatorAccountTest, AFirstRunWindowOpenedAgainClosesALeftoverLoginBrowser) {
  Prefs(R"(,"guestModeEnabled":true)");
  Ready();
  services_->onboarding_released = true;
  // Stands for a login window left over from an earlier onboarding; its id is handed to the
  // account object below so that OpenOnboarding() has something to close.
  const ixo_framework::WindowId login = engine_->OpenWindowForTesting(
      ixo_framework::kNotHosted, "Default", "Sign in", "https://login.example/");
  Pump();
  coordinator_->account().set_login_browser_window(login);
  coordinator_->account().OpenOnboarding(1);
  Pump();
  EXPECT_TRUE(HasStep("onboarding-create 1"));
  // 0 means that no login browser is remembered, so a later close cannot hit an outdated id.
  EXPECT_EQ(coordinator_->account().login_browser_window(), 0);
  const auto* model = engine_->FindWindow(login);
  // Closing need not be finished after one pump: the window may be gone already or still be marked
  // as closing, and both count.
  EXPECT_TRUE(model == nullptr || model->close_pending) << "the old login browser stays open";
}

// Both halves use the same space, the same default and the same "nothing restored" outcome. Only
// the guest preference differs, so the gate is what holds the window back in the first half.
TEST_F(IxoCoordinatorAccountTest, AFreshInstallWaitsAtTheGateAndAGuestGetsTheDefaultWindow) {
  services_->space_profiles = {{"work", "Default"}};
  services_->default_space = "work";
  Ready();
  coordinator_->restore_host().Settle("nothing restored");
  EXPECT_TRUE(BrowserRequests().empty()) << "no browser window behind the gate";

  TearDown();
  SetUp();
  services_->space_profiles = {{"work", "Default"}};
  services_->default_space = "work";
  Prefs(R"(,"guestModeEnabled":true)");
  Ready();
  coordinator_->restore_host().Settle("nothing restored");
  // Comparing the whole list also rules out a second window request.
  EXPECT_EQ(BrowserRequests(), std::vector<std::string>{BrowserRequest(1, "Default", false, 0)});
  ASSERT_NE(coordinator_->shell_table().FindRecord(0, "work"), nullptr);
}

// --- The analytics entry --------------------------------------------------------------

TEST_F(IxoCoordinatorAccountTest, EventsReachTelemetryAndTheRecentList) {
  Ready();
  EXPECT_NE(std::find_if(services_->captured.begin(), services_->captured.end(),
                         [](const std::string& e) {
                           return e.rfind("app/Application Opened {", 0) == 0;
                         }),
            services_->captured.end())
      << "the launch is reported";
  EXPECT_NE(std::find_if(services_->captured.begin(), services_->captured.end(),
                         [](const std::string& e) {
                           return e.rfind("settings/user_defaults_snapshot {", 0) == 0;
                         }),
            services_->captured.end());
  // The launch events were checked above; clearing them lets the next checks see only what Track()
  // adds.
  services_->captured.clear();
  // Remembered as a count because the recent list is not cleared and still holds the launch
  // events.
  const size_t recent = coordinator_->recent_events().size();

  coordinator_->Track(nullptr, "x", "{}");
  coordinator_->Track("m", nullptr, "{}");
  EXPECT_TRUE(services_->captured.empty());
  EXPECT_EQ(coordinator_->recent_events().size(), recent) << "no module or event: nothing";

  // On this route null properties become an empty JSON object, "{}". The engine's route below
  // differs and keeps them as an empty text.
  coordinator_->Track("spaces", "space_switched", nullptr);
  EXPECT_EQ(services_->captured, std::vector<std::string>{"spaces/space_switched {}"});
  EXPECT_EQ(TrackedEventLine(coordinator_->recent_events().back()), "spaces/space_switched {}");

  // The engine's nulls cross its analytics slot as empty texts, and an empty
  // text is passed on and kept as it is.
  const struct {
    const char* module;
    const char* event;
    const char* properties;
    const char* kept;
  } kEngineEvents[] = {
      {nullptr, "renderer_crashed", R"({"n":1})", R"(/renderer_crashed {"n":1})"},
      {"memory_saver", nullptr, "{}", "memory_saver/ {}"},
      {"memory_saver", "tab_discarded", nullptr, "memory_saver/tab_discarded "},
      {"", "", "", "/ "},
  };
  // Each kept text is module, slash, event, space, properties. A null module thus gives
  // "/renderer_crashed ...", and null properties leave a trailing space.
  for (const auto& c : kEngineEvents) {
    services_->captured.clear();
    coordinator_->delegate()->TrackEvent(c.module, c.event, c.properties);
    EXPECT_EQ(services_->captured, std::vector<std::string>{c.kept}) << c.kept;
    EXPECT_EQ(TrackedEventLine(coordinator_->recent_events().back()), c.kept);
  }

  base::DictValue properties;
  properties.Set("total", 3);
  // The account object's own route takes a dictionary, moved in, and must arrive as compact JSON
  // in the same line format.
  services_->account_host->Track("account", "user_logged_in", std::move(properties));
  EXPECT_EQ(services_->captured.back(), "account/user_logged_in {\"total\":3}");
}

TEST_F(IxoCoordinatorAccountTest, StartUpSnapshotCarriesTheLastRunsSyncFacts) {
  // The file must be there before the start. The counts are derived from it: two entries in
  // accountProfiles give 2, while defaultFlags has two entries of which only one is true, which
  // gives 1.
  ixo_test::WriteFileBytes(
      StoreFile(L"IxoSyncLaunchMetrics.json"),
      R"({"enabled":true,"activeDevices":2,"accountProfiles":["a","b"],)"
      R"("defaultFlags":{"a":true,"b":false}})");
  Ready();
  auto snapshot = std::find_if(services_->captured.begin(), services_->captured.end(),
                               [](const std::string& e) {
                                 return e.rfind("settings/user_defaults_snapshot {", 0) == 0;
                               });
  ASSERT_NE(snapshot, services_->captured.end());
  // Each property is searched for on its own, so the order of the keys in the snapshot does not
  // matter.
  for (const char* property :
       {"\"sync_enabled\":true", "\"sync_paired_device_count\":2",
        "\"sync_account_profile_count\":2", "\"sync_default_flagged_profile_count\":1"}) {
    EXPECT_NE(snapshot->find(property), std::string::npos) << property << " in " << *snapshot;
  }
}

// This test program stands as the browser: registered for "http" in the
// test prefix (the machine's classes, which Wine reads), the snapshot says it
// is the default; the prefix's own handler comes back afterwards.
TEST_F(IxoCoordinatorAccountTest, StartUpSnapshotTellsWhetherThisBrowserHandlesHttp) {
  constexpr wchar_t kCommand[] = L"Software\\Classes\\http\\shell\\open\\command";
  wchar_t previous[1024] = {};
  // In bytes, not characters, as RegGetValueW expects; the call also writes the actual size back.
  DWORD previous_size = sizeof(previous);
  // Any failure, such as a missing key or a value that is not a plain string, counts as no
  // previous handler, and the value is then deleted afterwards instead of restored.
  const bool had_previous = RegGetValueW(HKEY_LOCAL_MACHINE, kCommand, nullptr, RRF_RT_REG_SZ,
                                         nullptr, previous, &previous_size) == ERROR_SUCCESS;
  auto set_command = [&](const std::wstring& command) {
    // The registry wants the size in bytes with the terminating null included, hence the + 1
    // before multiplying by the character size.
    return RegSetKeyValueW(HKEY_LOCAL_MACHINE, kCommand, nullptr, REG_SZ, command.c_str(),
                           static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
  };
  wchar_t self[MAX_PATH] = {};
  ASSERT_NE(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
  // The path is quoted so that spaces in it do not split the command, and "%1" is where the
  // address goes.
  ASSERT_EQ(set_command(L"\"" + std::wstring(self) + L"\" \"%1\""), ERROR_SUCCESS);
  Ready();
  // Put back straight after the start and before the ASSERT below, which would leave the test
  // early and skip the restore.
  if (had_previous) {
    EXPECT_EQ(set_command(previous), ERROR_SUCCESS);
  } else {
    RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kCommand, nullptr);
  }
  auto snapshot = std::find_if(services_->captured.begin(), services_->captured.end(),
                               [](const std::string& e) {
                                 return e.rfind("settings/user_defaults_snapshot {", 0) == 0;
                               });
  ASSERT_NE(snapshot, services_->captured.end());
  EXPECT_NE(snapshot->find("\"is_ixo_default_browser\":true"), std::string::npos) << *snapshot;
}

TEST_F(IxoCoordinatorAccountTest, StoreLoadingLogsWhatItLoaded) {
  {
    // Writes the preferences through the real class in a scope of its own, so this object is gone
    // before the coordinator loads the same file.
    IxoPreferences stored(nullptr);
    stored.Load(dir_.path());
    stored.SetLayoutMode(kIxoShellLayoutComfortable);
    stored.SetUserAppearanceChoice(2);
    ASSERT_TRUE(stored.Save());
  }
  ScopedLogCapture log;
  Ready();
  const std::string text = log.Text();
  // The counts are matched as plain digits, since only the layout and theme are fixed by this
  // test. The names are inserted unescaped, so they must not contain characters that are special
  // in a regular expression.
  const std::regex line(R"(\[IxoClient\] stores loaded: \d+ spaces, \d+ rules, layout )" +
                        std::string(ShellLayoutModeName(kIxoShellLayoutComfortable)) + ", theme " +
                        coordinator_->preferences().CurrentThemeId() + " / " + AppearanceName(2));
  EXPECT_TRUE(std::regex_search(text, line)) << text;
}

TEST_F(IxoCoordinatorAccountTest, AFirstTimeActionIsReportedOnce) {
  Ready();
  // Start-up reports events of its own, and the count below has to cover only the three calls that
  // follow.
  services_->captured.clear();
  coordinator_->NoteFirstTimeAction("opened_settings");
  coordinator_->NoteFirstTimeAction("opened_settings");
  coordinator_->NoteFirstTimeAction("");
  // Of the three calls only the first reports: the second repeats a known action and the third has
  // an empty name. Asserted so that the indexing below has an element to read.
  ASSERT_EQ(services_->captured.size(), 1u);
  EXPECT_EQ(services_->captured[0].rfind("app/first_time_action {", 0), 0u);
  EXPECT_NE(services_->captured[0].find("\"action\":\"opened_settings\""), std::string::npos);
}

}  // namespace
}  // namespace ixo_client
