// Leaving Guest mode by signing in moves the Guest's data into the account:
// the coordinator runs over the stand-in engine with this build's own
// neighbours while a Guest with Spaces, pinned tabs, bookmarks and rules
// browses; a real click picks Sign In in the profile menu, the user logs in at
// the tests' identity provider, and the account's database, read back with
// the sqlite3 tool, holds the Guest's data while the Guest directory is gone.
// The sidebar after the move is saved as guest-migration-sidebar.png. When a
// clean-up fails, what the Guest does afterwards is neither lost nor stuck.
#include <objbase.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_sqlite_tool.h"
#include "common/ixo_test_util.h"
#include "coordinator/ixo_built_in_coordinator.h"
#include "coordinator/ixo_coordinator_test_util.h"
#include "import/ixo_guest_migration_test_world.h"
#include "ixo_account_sign_out_steps.h"
#include "ixo_account_storage.h"
#include "ixo_account_test_support.h"
#include "ixo_guest_migration_journal.h"
#include "ixo_guest_migration_win.h"
#include "ixo_i18n.h"
#include "ixo_identity.h"
#include "ixo_onboarding_window.h"
#include "ixo_preferences.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "onboarding/ixo_onboarding_test_driver.h"
#include "server/ixo_test_server_client.h"

namespace ixo_client {
namespace {

using ixo_account_test::AddSecret;
using ixo_account_test::PumpUntil;
using ixo_framework::WindowId;

constexpr char kProfileJson[] =
    "{\"code\":0,\"data\":{\"id\":7,\"auth0_id\":\"gwen\",\"name\":\"Gwen\","
    "\"email\":\"gwen@example.test\",\"created_at\":\"2024-05-01T12:00:00\"}}";

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The local database file of the account whose directory is `account_dir`.
std::wstring StoreFile(const std::wstring& account_dir) {
  return account_dir + L"\\localDB\\" + Utf8ToWide(kLocalStoreDatabaseName);
}

// The bookmark a test's Guest saves after an import.
BookmarkAddRequest LaterBookmark(const std::string& profile, const std::string& space) {
  BookmarkAddRequest later;
  later.profileId = profile;
  later.spaceId = space;
  later.title = "Later";
  later.url = "https://later.test/";
  return later;
}

class GuestMigrationSignInTest : public testing::Test {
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

// Guest mode on, and Gwen finished the first run on this machine before.
bool BrowseAsGuestAfterGwensFirstRun(const std::wstring& dir) {
  IxoPreferences preferences(nullptr);
  preferences.Load(dir);
  preferences.SetGuestModeEnabled(true);
  preferences.SetLoginPhaseFor(ixo_guest_test::kTarget, 6);
  return preferences.Save();
}

// The login at the identity provider for a sign-in already asked for, until
// the coordinator has left Guest mode.
void LogInAtProvider(BuiltInCoordinator& built) {
  IxoCoordinator& coordinator = built.coordinator();
  const std::string origin =
      "https://127.0.0.1:" + std::to_string(ixo_account_test::ProviderPort()) + "/";
  std::string authorize;
  PumpUntil(
      [&] {
        const WindowId login = coordinator.account().login_browser_window();
        const auto* model = login > 0 ? built.engine().FindWindow(login) : nullptr;
        if (!model) return false;
        for (const auto& tab : model->tabs) {
          if (tab.url.rfind(origin, 0) == 0) authorize = tab.url;
        }
        return !authorize.empty();
      },
      10000);
  ASSERT_FALSE(authorize.empty()) << "no sign-in page opened";
  std::string error;
  const std::string redirect =
      ixo_account_test::ScriptedLogin(authorize, ixo_guest_test::kTarget, "secret", &error);
  ASSERT_FALSE(redirect.empty()) << error;
  if (std::optional<ParsedUrl> parsed = ParseUrl(redirect)) AddSecret(parsed->code);
  AddSecret("gwen@example.test");
  ASSERT_TRUE(built.engine().DeliverSignInCallback(redirect));
  ASSERT_TRUE(PumpUntil([&] { return coordinator.access_mode() == 2; }, 15000))
      << "the sign-in did not leave Guest mode";
}

// A Guest window, a click on Sign In in its profile menu and the login at the
// identity provider, until the coordinator has left Guest mode.
void SignInFromGuestByClick(BuiltInCoordinator& built, HWND* shell_window) {
  IxoCoordinator& coordinator = built.coordinator();
  const WindowId window = built.engine().OpenWindowForTesting(ixo_framework::kUser, "Default",
                                                              "Page", "https://page.test/");
  ASSERT_TRUE(PumpUntil([&] { return coordinator.shell_table().FindByKey(window); }, 3000));
  auto* shell = dynamic_cast<IxoShellWindow*>(coordinator.shell_table().FindByKey(window));
  ASSERT_NE(shell, nullptr);
  HWND hwnd = shell->window_handle();
  *shell_window = hwnd;
  ShowWindow(hwnd, SW_SHOW);
  SetForegroundWindow(hwnd);
  EXPECT_TRUE(ixo_test::WaitForForeground(hwnd));

  const RECT button = shell->hosts()->ComputeLayout(false).profile;
  ASSERT_LT(button.left, button.right);
  POINT at{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
  ClientToScreen(hwnd, &at);
  ASSERT_EQ(ClickAndPickMenuEntry(at, 1, I18nString("profile.menu.signIn")), "");
  ASSERT_NO_FATAL_FAILURE(LogInAtProvider(built));
}

TEST_F(GuestMigrationSignInTest, SigningInFromGuestMovesItsDataIntoTheAccountsDatabase) {
  bool prepared = false;
  BuiltInCoordinator built([&](const std::wstring& dir) {
    prepared = ixo_account_test::ServeAccount(dir, kProfileJson) &&
               ixo_guest_test::MakeGuestAndTarget(dir);
    prepared = prepared && BrowseAsGuestAfterGwensFirstRun(dir);
  });
  ASSERT_TRUE(prepared);
  ASSERT_TRUE(built.started());
  IxoCoordinator& coordinator = built.coordinator();
  const std::wstring& dir = built.user_data();
  ASSERT_EQ(coordinator.access_mode(), 1) << "browsing as Guest";
  ASSERT_EQ(coordinator.data_account_id(), "default-account-id");

  HWND hwnd = nullptr;
  ASSERT_NO_FATAL_FAILURE(SignInFromGuestByClick(built, &hwnd));
  EXPECT_EQ(coordinator.data_account_id(), ixo_guest_test::kTarget);
  const std::vector<std::string> events = TrackedEventLines(coordinator.recent_events());
  EXPECT_NE(std::find(events.begin(), events.end(),
                      R"(account/guest_mode_exited {"trigger":"account_setting"})"),
            events.end())
      << testing::PrintToString(events);

  // What reached the account's file.
  const std::wstring db = StoreFile(ixo_guest_test::TargetDir(dir));
  const std::vector<std::string> spaces =
      ixo_test::SqliteQuery(db, "SELECT name FROM space ORDER BY name;");
  EXPECT_TRUE(Contains(spaces, "Work")) << testing::PrintToString(spaces);
  EXPECT_TRUE(Contains(spaces, "Play")) << testing::PrintToString(spaces);
  EXPECT_TRUE(Contains(spaces, "Office")) << "the account's own Space stays";
  const std::vector<std::string> rows = ixo_test::SqliteQuery(
      db, "SELECT t.type, t.title, t.url, p.title FROM tab t LEFT JOIN tab p ON p.guid = t.parentGuid "
          "WHERE t.url NOT LIKE 'https://folders.ixo.invalid/%' OR t.type = 3 ORDER BY t.url, t.title;");
  const std::string folder = WideToUtf8(I18nString("localData.bookmarks.importedFromGuestFolderTitle"));
  for (const std::string& expected :
       {"2|News|https://news.test/|" + folder, std::string("2|Paper|https://paper.test/|Reading"),
        std::string("2|Game|https://game.test/|Bookmarks"), std::string("1|Mail|https://mail.test/|<null>"),
        std::string("1|Music|https://music.test/|<null>")}) {
    EXPECT_TRUE(Contains(rows, expected)) << expected << "\n" << testing::PrintToString(rows);
  }
  EXPECT_EQ(std::count(rows.begin(), rows.end(), "1|Mail|https://mail.test/|<null>"), 1)
      << "the account's own copy of the pin is the Guest's";
  const std::vector<std::string> rules =
      ixo_test::SqliteQuery(db, "SELECT host FROM space_url_rule ORDER BY host;");
  EXPECT_TRUE(Contains(rules, "docs.test")) << testing::PrintToString(rules);
  EXPECT_FALSE(ixo_test::FileExists(ixo_guest_test::GuestDir(dir) + L"\\localDB\\LocalStore.sqlite"))
      << "the Guest directory is removed";
  EXPECT_FALSE(ixo_test::FileExists(GuestMigrationJournalPath(dir)));

  // The sidebar shows the moved rows of the account's default Space.
  ASSERT_TRUE(ixo_test::WaitForPainted(hwnd));
  RECT area{};
  GetWindowRect(hwnd, &area);
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr,
                                          ixo_test::ExeDir() + L"\\guest-migration-sidebar.png"));
}

// An earlier sign-in imported the Guest's data but its clean-up never ran, so
// the journal still says "targetImported"; the Guest then saved a bookmark, or
// renamed one that the import had already moved. Neither the next start nor
// the next sign-in may delete what the Guest did.
TEST_F(GuestMigrationSignInTest, GuestDataMadeOrEditedAfterAnUncleanedImportIsKept) {
  struct Case {
    const char* name;
    std::function<bool(LocalStore&)> guest_does;
    std::string query;
    std::string kept;
  };
  const Case cases[] = {
      {"a new bookmark",
       [](LocalStore& guest) {
         return !guest.AddBookmark(LaterBookmark("Default", "play")).empty();
       },
       "SELECT title FROM tab WHERE url = 'https://later.test/';", "Later"},
      {"a renamed bookmark",
       [](LocalStore& guest) {
         for (const auto& [guid, row] : guest.items()) {
           if (row.url != "https://paper.test/") continue;
           ItemEdit edit;
           edit.title = "Paper, annotated";
           return guest.EditItem(guid, edit);
         }
         return false;
       },
       "SELECT title FROM tab WHERE url = 'https://paper.test/';", "Paper, annotated"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool prepared = false;
    BuiltInCoordinator built([&](const std::wstring& dir) {
      prepared = ixo_account_test::ServeAccount(dir, kProfileJson) &&
                 ixo_guest_test::MakeGuestAndTarget(dir) &&
                 MigrateGuestDataOnSignIn(dir, ixo_guest_test::kTarget, "Imported from Guest")
                         .status == static_cast<int>(GuestMigrationStatus::kImported);
      std::unique_ptr<LocalStore> guest =
          ixo_guest_test::OpenStoreAt(ixo_guest_test::GuestDir(dir));
      prepared = prepared && guest && c.guest_does(*guest);
      guest.reset();
      prepared = prepared && BrowseAsGuestAfterGwensFirstRun(dir);
    });
    ASSERT_TRUE(prepared);
    ASSERT_TRUE(built.started());
    IxoCoordinator& coordinator = built.coordinator();
    const std::wstring& dir = built.user_data();
    const std::wstring guest_db = StoreFile(ixo_guest_test::GuestDir(dir));
    ASSERT_EQ(coordinator.access_mode(), 1) << "browsing as Guest";
    EXPECT_EQ(ixo_test::SqliteQuery(guest_db, c.query), std::vector<std::string>{c.kept})
        << "the start kept what the Guest did";

    HWND hwnd = nullptr;
    ASSERT_NO_FATAL_FAILURE(SignInFromGuestByClick(built, &hwnd));
    EXPECT_EQ(coordinator.data_account_id(), ixo_guest_test::kTarget);
    EXPECT_EQ(ixo_test::SqliteQuery(guest_db, c.query), std::vector<std::string>{c.kept})
        << "the sign-in kept what the Guest did";
    GuestMigrationJournal journal;
    ASSERT_EQ(ReadGuestMigrationJournal(dir, &journal), GuestJournalRead::kRead);
    EXPECT_EQ(journal.phase, GuestMigrationPhase::kTargetImported);
  }
}

// The sign-in's clean-up fails (something sits at the staging name), the
// cause goes away, the user signs out and goes on as Guest: the Guest starts
// without the data already moved, and the next sign-in moves what the Guest
// did since instead of holding it back.
TEST_F(GuestMigrationSignInTest, GoingBackToGuestAfterAFailedCleanUpLetsTheNextSignInMoveItsData) {
  bool prepared = false;
  BuiltInCoordinator built([&](const std::wstring& dir) {
    prepared = ixo_account_test::ServeAccount(dir, kProfileJson) &&
               ixo_guest_test::MakeGuestAndTarget(dir) && BrowseAsGuestAfterGwensFirstRun(dir);
  });
  ASSERT_TRUE(prepared);
  ASSERT_TRUE(built.started());
  IxoCoordinator& coordinator = built.coordinator();
  const std::wstring& dir = built.user_data();
  const std::wstring guest_db = StoreFile(ixo_guest_test::GuestDir(dir));
  const std::wstring target_db = StoreFile(ixo_guest_test::TargetDir(dir));
  const std::string paper = "SELECT title FROM tab WHERE url = 'https://paper.test/';";
  const std::string later = "SELECT title FROM tab WHERE url = 'https://later.test/';";

  std::wstring blocker;
  SetGuestMigrationStepHookForTesting([&](const char* step) {
    GuestMigrationJournal journal;
    if (std::string(step) != "imported" ||
        ReadGuestMigrationJournal(dir, &journal) != GuestJournalRead::kRead) {
      return;
    }
    blocker = GuestMigrationStagingDirectory(dir, journal.operationID);
    HANDLE file = CreateFileW(blocker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  });
  HWND first = nullptr;
  ASSERT_NO_FATAL_FAILURE(SignInFromGuestByClick(built, &first));
  SetGuestMigrationStepHookForTesting(nullptr);
  ASSERT_FALSE(blocker.empty());
  EXPECT_EQ(ixo_test::SqliteQuery(target_db, paper), std::vector<std::string>{"Paper"});
  EXPECT_EQ(ixo_test::SqliteQuery(guest_db, paper), std::vector<std::string>{"Paper"})
      << "the clean-up was to fail and leave the Guest directory";
  ASSERT_TRUE(DeleteFileW(blocker.c_str()));

  IxoShellWindow* shell = nullptr;
  for (IxoHostedShell* live : coordinator.shell_table().Live()) {
    if (live->window_handle() == first) shell = dynamic_cast<IxoShellWindow*>(live);
  }
  ASSERT_NE(shell, nullptr);
  SetForegroundWindow(first);
  ASSERT_EQ(SignOutInSettings(coordinator, *shell), "");
  auto* gate = dynamic_cast<IxoOnboardingWindow*>(coordinator.services().onboarding());
  ASSERT_TRUE(PumpUntil(
      [&] {
        gate = dynamic_cast<IxoOnboardingWindow*>(coordinator.services().onboarding());
        return gate && IsWindowVisible(gate->Hwnd());
      },
      5000));
  ixo_test::OnboardingDriver driver(gate);
  SetForegroundWindow(gate->Hwnd());
  ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == gate->Hwnd(); }, 3000));
  ASSERT_TRUE(driver.Click(kControlContinueAsGuest));
  ASSERT_TRUE(driver.ClickCheckBox(kControlLegalCheckbox));
  ASSERT_TRUE(driver.Click(kControlContinueButton));
  ASSERT_TRUE(PumpUntil([&] { return coordinator.access_mode() == 1; }, 5000));
  ASSERT_EQ(coordinator.data_account_id(), "default-account-id");
  GuestMigrationJournal journal;
  EXPECT_EQ(ReadGuestMigrationJournal(dir, &journal), GuestJournalRead::kNone)
      << "the finished import still stands beside the Guest";
  EXPECT_TRUE(ixo_test::SqliteQuery(guest_db, paper).empty())
      << "the Guest works on beside the data already moved";

  LocalStore& store = coordinator.local_store();
  ASSERT_TRUE(store.is_open());
  ASSERT_FALSE(store.spaces().empty());
  const LocalStoreSpace& space = store.spaces().begin()->second;
  ASSERT_FALSE(store.AddBookmark(LaterBookmark(space.profileId, space.spaceId)).empty());

  // The Guest's comfortable layout has no profile button: the account page it is.
  SetForegroundWindow(first);
  ASSERT_EQ(SignInInSettings(coordinator, *shell), "");
  ASSERT_NO_FATAL_FAILURE(LogInAtProvider(built));
  EXPECT_EQ(ixo_test::SqliteQuery(target_db, later), std::vector<std::string>{"Later"})
      << "what the Guest did after going back reached the account";
  EXPECT_EQ(ixo_test::SqliteQuery(target_db, paper), std::vector<std::string>{"Paper"})
      << "the first import is there once";
  EXPECT_FALSE(ixo_test::FileExists(guest_db)) << "the Guest directory is removed";
  EXPECT_EQ(ReadGuestMigrationJournal(dir, &journal), GuestJournalRead::kNone);
}

}  // namespace
}  // namespace ixo_client
