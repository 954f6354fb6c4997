// The guest data migration's run as the coordinator calls it: signing in
// moves the Guest's data and removes its directory; a kill after every
// journaled step and a restart ends with each Guest object in the account
// exactly once and nothing the user removed brought back; a mismatch found
// when resuming blocks the run and keeps the Guest data.
#include "ixo_guest_migration_win.h"

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "common/ixo_test_util.h"
#include "gtest/gtest.h"
#include "import/ixo_guest_migration_test_world.h"
#include "stores/ixo_stores_test_util.h"

namespace ixo_client {
namespace {

using ixo_guest_test::GuestDir;
using ixo_guest_test::kTarget;
using ixo_guest_test::MakeGuestAndTarget;
using ixo_guest_test::OpenStoreAt;
using ixo_guest_test::TargetDir;

constexpr char kTitle[] = "Imported from Guest";

bool DirectoryExists(const std::wstring& path) {
  const DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// ---- The run, its kills and its resume.

struct Killed {};

// The Guest objects the account holds, each once; `deleted` (a url) not at all.
void ExpectEachObjectOnce(const std::wstring& base, const std::string& deleted = "") {
  std::unique_ptr<LocalStore> target = OpenStoreAt(TargetDir(base));
  ASSERT_NE(target, nullptr);
  for (size_t i = 0; i < ixo_guest_test::kGuestObjectCount; ++i) {
    const auto& object = ixo_guest_test::kGuestObjects[i];
    EXPECT_EQ(ixo_guest_test::Occurrences(*target, object), object.key == deleted ? 0 : 1)
        << object.what << " " << object.key;
  }
}

// Removes the account's row of `url`, as the user would in the sidebar.
void DeleteInAccount(const std::wstring& base, const std::string& url) {
  std::unique_ptr<LocalStore> target = OpenStoreAt(TargetDir(base));
  ASSERT_NE(target, nullptr);
  std::string guid;
  for (const auto& [g, row] : target->items()) {
    if (row.url == url) guid = g;
  }
  ASSERT_FALSE(guid.empty()) << url;
  ASSERT_TRUE(target->DeleteItem(guid));
}

class IxoGuestMigrationRunTest : public testing::Test {
 protected:
  void TearDown() override { SetGuestMigrationStepHookForTesting(nullptr); }

  // The sign-in as the coordinator runs it: migrate, then clean up.
  GuestMigrationResult SignIn(const std::wstring& base) {
    IxoGuestMigration migration;
    GuestMigrationResult result = migration.Run(base, kTarget, kTitle);
    if (result.status == 1) {
      std::string error;
      cleaned_ = migration.CleanUpGuestDirectory(base, kTarget, &error);
      cleanup_error_ = error;
    }
    return result;
  }

  bool cleaned_ = false;
  std::string cleanup_error_;
};

TEST_F(IxoGuestMigrationRunTest, SigningInMovesEverythingAndRemovesTheGuestDirectory) {
  ixo_test::TempDir dir;
  ASSERT_TRUE(MakeGuestAndTarget(dir.path()));
  ixo_stores_test::LogCapture log;
  const GuestMigrationResult result = SignIn(dir.path());
  ASSERT_EQ(result.status, 1) << result.error;
  EXPECT_TRUE(cleaned_) << cleanup_error_;
  ExpectEachObjectOnce(dir.path());
  EXPECT_FALSE(DirectoryExists(GuestDir(dir.path())));
  EXPECT_FALSE(ixo_test::FileExists(GuestMigrationJournalPath(dir.path())));
  EXPECT_EQ(ixo_stores_test::ListFiles(TargetDir(dir.path()) + L"\\guestDataMigrations\\receipts",
                                       L"*.json")
                .size(),
            1u);
  EXPECT_TRUE(log.Contains("[IxoClient] guest migration: imported 2 spaces, 4 bookmarks, 2 pins, "
                           "1 rules (1 already present)"))
      << log.Text();
  // Open tabs of Guest rows are re-bound through the id table.
  for (const auto& [guest, target] : result.mappings.bookmarkGUIDs) {
    EXPECT_EQ(result.id_mapping.at(guest), target);
  }
  // Signing in again finds nothing to move.
  EXPECT_EQ(SignIn(dir.path()).status, 0);
}

TEST_F(IxoGuestMigrationRunTest, AKillAfterEveryJournaledStepThenARestartEndsWithEachObjectOnce) {
  struct Case {
    const char* step;
    // The user removed a migrated row before the restart (a clean-up that
    // could not finish leaves the account in use); it must stay removed.
    bool user_deletes;
  };
  const Case cases[] = {
      {"planned", false},  {"prepared", false},      {"applied", false}, {"receipt", false},
      {"imported", true},  {"staged", true},         {"stagedJournal", true},
      {"deleted", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("killed after ") + c.step);
    ixo_test::TempDir dir;
    ASSERT_TRUE(MakeGuestAndTarget(dir.path()));
    bool killed = false;
    SetGuestMigrationStepHookForTesting([&](const char* step) {
      if (!killed && std::string(step) == c.step) {
        killed = true;
        throw Killed();
      }
    });
    EXPECT_THROW(SignIn(dir.path()), Killed);
    ASSERT_TRUE(killed);
    SetGuestMigrationStepHookForTesting(nullptr);
    const std::string deleted = c.user_deletes ? "https://game.test/" : "";
    if (c.user_deletes) {
      ASSERT_NO_FATAL_FAILURE(DeleteInAccount(dir.path(), deleted));
    }

    // The next start, opening the account, then a sign-in as the user would
    // do again when the Guest data is still there.
    IxoGuestMigration migration;
    migration.ResumeAtStartup(dir.path(), kTarget, kTitle);
    if (DirectoryExists(GuestDir(dir.path()))) {
      const GuestMigrationResult again = SignIn(dir.path());
      EXPECT_EQ(again.status, 1) << again.error;
    }
    ExpectEachObjectOnce(dir.path(), deleted);
    EXPECT_FALSE(DirectoryExists(GuestDir(dir.path())));
    EXPECT_FALSE(ixo_test::FileExists(GuestMigrationJournalPath(dir.path())));
    EXPECT_TRUE(ixo_stores_test::ListFiles(dir.path() + L"\\Ixo\\users", L".*pending-delete")
                    .empty());
  }
}

TEST_F(IxoGuestMigrationRunTest, AMismatchFoundAtResumeBlocksAndKeepsTheGuestData) {
  ixo_test::TempDir dir;
  ASSERT_TRUE(MakeGuestAndTarget(dir.path()));
  SetGuestMigrationStepHookForTesting([](const char* step) {
    if (std::string(step) == "applied") throw Killed();
  });
  EXPECT_THROW(SignIn(dir.path()), Killed);
  SetGuestMigrationStepHookForTesting(nullptr);
  // The landed rows are changed before the run could check them.
  std::string guest_guid;
  {
    std::unique_ptr<LocalStore> target = OpenStoreAt(TargetDir(dir.path()));
    for (const auto& [g, row] : target->items()) {
      if (row.url == "https://paper.test/") guest_guid = g;
    }
    ASSERT_TRUE(target->EditItem(guest_guid, ItemEdit{.title = std::string("Changed")}));
  }
  ixo_stores_test::LogCapture log;
  IxoGuestMigration migration;
  migration.ResumeAtStartup(dir.path(), kTarget, kTitle);
  EXPECT_TRUE(log.Contains("[IxoClient] guest migration: bookmark " + guest_guid +
                           " does not match its imported record"))
      << log.Text();
  EXPECT_TRUE(ixo_test::FileExists(GuestDir(dir.path()) + L"\\localDB\\LocalStore.sqlite"));
  GuestMigrationJournal journal;
  ASSERT_EQ(ReadGuestMigrationJournal(dir.path(), &journal), GuestJournalRead::kRead);
  EXPECT_EQ(journal.phase, GuestMigrationPhase::kPrepared);
  // A sign-in is refused the same way; the Guest data stays.
  const GuestMigrationResult result = SignIn(dir.path());
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(result.error, "bookmark " + guest_guid + " does not match its imported record");
  EXPECT_TRUE(DirectoryExists(GuestDir(dir.path())));
}

// An import recorded as done whose clean-up never ran: a later sign-in removes
// the Guest directory only when the Guest changed nothing since; any edit, or
// a receipt that can no longer tell, keeps the directory.
TEST_F(IxoGuestMigrationRunTest, AnUncleanedImportIsFinishedOnlyWhileTheGuestChangedNothing) {
  auto guid_of = [](LocalStore& store, const std::string& url) -> std::string {
    for (const auto& [guid, row] : store.items()) {
      if (row.url == url) return guid;
    }
    return std::string();
  };
  struct Case {
    const char* name;
    std::function<bool(LocalStore& guest, const std::wstring& base)> after_import;
    int status;
    const char* error_part;
  };
  const Case cases[] = {
      {"nothing changed", [](LocalStore&, const std::wstring&) { return true; }, 1, ""},
      {"a Space renamed",
       [](LocalStore& guest, const std::wstring&) {
         return guest.UpdateSpace("work", std::string("Office hours"), std::nullopt, std::nullopt,
                                  std::nullopt);
       },
       3, "Space work"},
      {"a pin moved to another address",
       [&](LocalStore& guest, const std::wstring&) {
         return guest.UpdatePinnedRow(guid_of(guest, "https://music.test/"),
                                      std::string("https://radio.test/"), std::nullopt);
       },
       3, "pinned tab "},
      {"a folder's bookmark renamed",
       [&](LocalStore& guest, const std::wstring&) {
         return guest.EditItem(guid_of(guest, "https://paper.test/"),
                               ItemEdit{.title = std::string("Paper, annotated")});
       },
       3, "bookmark "},
      {"a rule moved to another Space",
       [](LocalStore& guest, const std::wstring&) {
         UrlRuleChange change;
         change.id = "rule-docs";
         change.spaceId = "play";
         return guest.ApplyUrlRuleChanges({change}, {}) == UrlRuleChangeResult::Ok;
       },
       3, "URL rule rule-docs"},
      {"the receipt gone",
       [](LocalStore&, const std::wstring& base) {
         const std::wstring receipts = TargetDir(base) + L"\\guestDataMigrations\\receipts";
         const std::vector<std::wstring> files = ixo_stores_test::ListFiles(receipts, L"*.json");
         return files.size() == 1 && DeleteFileW((receipts + L"\\" + files[0]).c_str());
       },
       3, "receipt could not be read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ixo_test::TempDir dir;
    ASSERT_TRUE(MakeGuestAndTarget(dir.path()));
    ASSERT_EQ(MigrateGuestDataOnSignIn(dir.path(), kTarget, kTitle).status, 1);
    {
      std::unique_ptr<LocalStore> guest = OpenStoreAt(GuestDir(dir.path()));
      ASSERT_NE(guest, nullptr);
      ASSERT_TRUE(c.after_import(*guest, dir.path()));
    }
    const GuestMigrationResult result = SignIn(dir.path());
    EXPECT_EQ(result.status, c.status) << result.error;
    EXPECT_NE(result.error.find(c.error_part), std::string::npos) << result.error;
    EXPECT_EQ(DirectoryExists(GuestDir(dir.path())), c.status != 1);
    GuestMigrationJournal journal;
    EXPECT_EQ(ReadGuestMigrationJournal(dir.path(), &journal),
              c.status == 1 ? GuestJournalRead::kNone : GuestJournalRead::kRead);
  }
}

TEST_F(IxoGuestMigrationRunTest, JournalsInTheWayBlockOrAreDroppedAtStart) {
  ixo_test::TempDir dir;
  ASSERT_TRUE(MakeGuestAndTarget(dir.path()));
  EXPECT_EQ(RunGuestMigration(dir.path(), "default-account-id", kTitle, false).error,
            "the target cannot be Guest");
  // A prepared run for gwen that never touched her store, found while another
  // account opens: dropped, the Guest data stays.
  SetGuestMigrationStepHookForTesting([](const char* step) {
    if (std::string(step) == "prepared") throw Killed();
  });
  EXPECT_THROW(SignIn(dir.path()), Killed);
  SetGuestMigrationStepHookForTesting(nullptr);
  const GuestMigrationResult other = RunGuestMigration(dir.path(), "ivan", kTitle, false);
  EXPECT_EQ(other.status, 3);
  EXPECT_EQ(other.error, "a pending migration targets another account");
  IxoGuestMigration migration;
  migration.ResumeAtStartup(dir.path(), "ivan", kTitle);
  EXPECT_FALSE(ixo_test::FileExists(GuestMigrationJournalPath(dir.path())));
  EXPECT_TRUE(DirectoryExists(GuestDir(dir.path())));
  std::string message;
  EXPECT_FALSE(CleanUpGuestMigration(dir.path(), kTarget, &message));
  EXPECT_EQ(message, "no finished import to clean up after");
}

}  // namespace
}  // namespace ixo_client
