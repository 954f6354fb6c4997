// The archive's own database, read back with the sqlite3 tool.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ixo_archive_test_util.h"
#include "ixo_tab_archive_store.h"

namespace ixo_client {
namespace {

// Checks the tab archive's SQLite store both through its own calls and by reading the file with a
// separate tool. Entry builds one-member records and Ids boils a listing down to its order, so
// most expectations compare plain lists. Query closes the store before the tool runs, so a test
// that goes on with the store must open it again first. The same close and reopen lets tests plant
// damaged rows, triggers or a dropped index and see how the store copes. The last tests need no
// fixture: they cover a store that can't open and the arithmetic of idle periods.
IxoTabArchiveRecord Entry(const std::string& id, const std::string& profile, int64_t at,
                          const std::string& url = "https://a.test/") {
  IxoTabArchiveRecord record;
  record.id = id;
  record.profileId = profile;
  record.spaceId = "space-" + profile;
  record.archivedAt = at;
  record.members.push_back({url, "Title " + id});
  return record;
}

std::vector<std::string> Ids(const std::vector<IxoTabArchiveRecord>& records) {
  std::vector<std::string> ids;
  for (const IxoTabArchiveRecord& r : records) ids.push_back(r.id);
  return ids;
}

class IxoTabArchiveStoreTest : public ::testing::Test {
 protected:
  // A fatal assertion here keeps the test body from running, so no test starts on a closed store.
  void SetUp() override { ASSERT_TRUE(store_.Open(WideToUtf8(dir_.path()))); }
  // Closes the connection so the tool sees everything written.
  std::string Query(const std::string& sql) {
    (void)store_.Open(std::string());
    // The store is still closed when this returns. Further reads can go straight to dir_.Sqlite,
    // but a call on store_ needs a new Open first.
    return dir_.Sqlite(kTabArchiveDatabaseName, sql);
  }

  // Declared before the store so that it is destroyed after it: the directory must outlast the
  // connection to the file inside it.
  UnixScratchDir dir_;
  IxoTabArchiveStore store_;
};

TEST_F(IxoTabArchiveStoreTest, EntriesAreStoredInTheirColumnsAndPayload) {
  // The time ends in 123 ms on purpose, so that a lost fraction shows in the payload check below.
  IxoTabArchiveRecord record = Entry("e1", "Default", 1700000000123);
  record.reason.clear();  // stored as the default reason
  record.isPending = true;
  ASSERT_TRUE(store_.Put(record));
  record.isPending = false;
  record.members[0].title = "Second";
  ASSERT_TRUE(store_.Put(record));  // the same id replaces the row
  std::optional<IxoTabArchiveRecord> got = store_.Get("e1");
  ASSERT_TRUE(got);
  EXPECT_EQ(got->reason, "autoArchived");
  EXPECT_FALSE(got->isPending);
  EXPECT_EQ(got->members[0].title, "Second");
  EXPECT_EQ(Query("SELECT id, profileId, spaceId, archivedAt, reason, isPending FROM tabArchive;"),
            "e1|Default|space-Default|1700000000123|autoArchived|0\n");
  // The column holds whole milliseconds while the payload holds seconds: 1700000000123 becomes
  // 1700000000.123. Query has already closed the store, so the tool is called directly.
  EXPECT_EQ(dir_.Sqlite(kTabArchiveDatabaseName, "SELECT json_extract(payload, '$.members[0].title'), "
                                                 "json_extract(payload, '$.archivedAt') FROM tabArchive;"),
            "Second|1700000000.123\n");
  // WAL mode is recorded in the database file itself, which is why a fresh connection from the
  // tool still reports it.
  EXPECT_EQ(dir_.Sqlite(kTabArchiveDatabaseName, "PRAGMA journal_mode;"), "wal\n");
}

TEST_F(IxoTabArchiveStoreTest, ListingOrdersByTimeThenIdAndHidesPendingEntries) {
  IxoTabArchiveRecord pending = Entry("p", "Default", 5000);
  pending.isPending = true;
  // "b" and "c" share the time 3000 to force a tie, and the pending entry is the newest, so it
  // would head the list if it leaked in.
  ASSERT_TRUE(store_.PutAll({Entry("a", "Default", 1000), Entry("c", "Default", 3000),
                             Entry("b", "Default", 3000), Entry("o", "Other", 2000), pending}));
  // An empty profile lists all profiles. Both time and id run downwards, so at 3000 "c" comes
  // before "b". The second argument lets pending entries in.
  EXPECT_EQ(Ids(store_.List("", false)), (std::vector<std::string>{"c", "b", "o", "a"}));
  EXPECT_EQ(Ids(store_.List("Default", false)), (std::vector<std::string>{"c", "b", "a"}));
  EXPECT_EQ(Ids(store_.List("Default", true)), (std::vector<std::string>{"p", "c", "b", "a"}));
  // Get has no pending filter: an entry hidden from the plain listing is still found by its id.
  ASSERT_TRUE(store_.Get("p"));
  EXPECT_TRUE(store_.Get("p")->isPending);
}

TEST_F(IxoTabArchiveStoreTest, ARowWhosePayloadDoesNotReadIsSkippedAndStillDeletable) {
  ASSERT_TRUE(store_.Put(Entry("good", "Default", 1000)));
  // Two kinds of damage: "bad" holds valid JSON without the expected fields, "worse" holds no JSON
  // at all. Both are newer than "good", so neither is left out for its place in the order.
  EXPECT_EQ(Query("INSERT INTO tabArchive VALUES ('bad', 'Default', 's', 2000, 'autoArchived', "
                  "'{}', 0); INSERT INTO tabArchive VALUES ('worse', 'Default', 's', 3000, "
                  "'autoArchived', 'not json', 0);"),
            "");
  ASSERT_TRUE(store_.Open(WideToUtf8(dir_.path())));
  EXPECT_EQ(Ids(store_.List("Default", false)), (std::vector<std::string>{"good"}));
  EXPECT_FALSE(store_.Get("bad"));
  // An id without a row doesn't make the deletion fail. "worse" stays in the table because it
  // wasn't named, although the listing skips it.
  EXPECT_TRUE(store_.Delete({"bad", "missing"}));
  EXPECT_EQ(Query("SELECT id FROM tabArchive ORDER BY id;"), "good\nworse\n");
}

TEST_F(IxoTabArchiveStoreTest, ABatchThatFailsHalfWayStoresNothing) {
  // A trigger refuses the second row inside the transaction.
  EXPECT_EQ(Query("CREATE TRIGGER refuse BEFORE INSERT ON tabArchive WHEN NEW.id = 'two' "
                  "BEGIN SELECT RAISE(ABORT, 'refused'); END;"),
            "");
  ASSERT_TRUE(store_.Open(WideToUtf8(dir_.path())));
  // RAISE(ABORT) undoes just the statement that failed. "one" was inserted before it, so it
  // disappears only if the store rolls back the whole transaction.
  EXPECT_FALSE(store_.PutAll({Entry("one", "Default", 1), Entry("two", "Default", 2),
                              Entry("three", "Default", 3)}));
  EXPECT_TRUE(store_.List("", true).empty());
  // An empty batch counts as success, not as a failure to store.
  EXPECT_TRUE(store_.PutAll({}));
}

TEST_F(IxoTabArchiveStoreTest, TheSwitchOnTimeSurvivesPeriodChangesAndRestartsAfterOff) {
  // A setting needs a profile, so an empty name is refused.
  EXPECT_FALSE(store_.SetPreference("", 60, 1));
  // Each row gives the period, the clock and the table row expected afterwards. Going from 720 to
  // 1440 keeps the switch-on time 100. Zero keeps the row but stores NULL, which the tool prints
  // as nothing. The next period, 60 at 400, therefore starts afresh at 400, and -30 at 500 keeps
  // that.
  const struct {
    int32_t minutes;
    int64_t now;
    const char* stored;
  } steps[] = {
      {720, 100, "Default|720|100\n"},
      {1440, 200, "Default|1440|100\n"},
      {0, 300, "Default|0|\n"},
      {60, 400, "Default|60|400\n"},
      {-30, 500, "Default|-30|400\n"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.minutes);
    ASSERT_TRUE(store_.SetPreference("Default", step.minutes, step.now));
    // Reading the row closes the store, so each step also works on a setting that was loaded from
    // the file again.
    EXPECT_EQ(Query("SELECT profileId, idleMinutes, enabledAt FROM tabArchivePreference;"),
              step.stored);
    ASSERT_TRUE(store_.Open(WideToUtf8(dir_.path())));
  }
  EXPECT_EQ(store_.LoadPreferences().at("Default").enabledAt, 400);
}

TEST_F(IxoTabArchiveStoreTest, ActivityIsSavedLoadedAndPrunedAtTheCutOff) {
  // "k1" and "k2" lie on either side of the cut-off used below, 999 just under it and 1000 exactly
  // on it.
  ASSERT_TRUE(store_.SaveActivity({{"k1", {"Default", 999}}, {"k2", {"Default", 1000}},
                                   {"k3", {"Other", 5000}}}));
  // A key without a row is left out of the result rather than returned with a zero time.
  EXPECT_EQ(store_.LoadActivity({"k1", "k3", "none"}),
            (std::map<std::string, int64_t>{{"k1", 999}, {"k3", 5000}}));
  // The cut-off itself is kept: rows strictly older than 1000 go, so "k2" survives.
  ASSERT_TRUE(store_.PruneActivity(1000));
  EXPECT_EQ(Query("SELECT key, lastUsedAt FROM tabArchiveActivity ORDER BY key;"),
            "k2|1000\nk3|5000\n");
}

TEST_F(IxoTabArchiveStoreTest, AFileFromBeforeThePendingIndexGainsItAndKeepsItsEntries) {
  IxoTabArchiveRecord waiting = Entry("w", "Default", 20);
  waiting.isPending = true;
  IxoTabArchiveRecord older = Entry("o", "Default", 10);
  older.isPending = true;
  // The finished entry is newer than both pending ones and stored between them, so neither time
  // nor insertion order could hide a wrong filter.
  ASSERT_TRUE(store_.PutAll({waiting, Entry("done", "Default", 30), older}));
  // The file as an earlier version left it.
  ASSERT_EQ(Query("DROP INDEX tabArchivePending;"), "");
  // Opening the file has to create the index again; nothing else in this test does.
  ASSERT_TRUE(store_.Open(WideToUtf8(dir_.path())));
  EXPECT_EQ(Ids(store_.ListPending()), (std::vector<std::string>{"w", "o"}));
  EXPECT_EQ(Ids(store_.List("Default", true)), (std::vector<std::string>{"done", "w", "o"}));
  // The leftover entries are found without visiting every entry.
  const std::string plan = Query(
      "EXPLAIN QUERY PLAN SELECT payload, reason, isPending FROM tabArchive WHERE isPending != 0 "
      "ORDER BY archivedAt DESC, id DESC;");
  // The plan is that of the SQL text written out above, so a change to the query behind
  // ListPending has to be carried over here by hand.
  EXPECT_NE(plan.find("USING INDEX tabArchivePending"), std::string::npos) << plan;
}

TEST_F(IxoTabArchiveStoreTest, PurgingAProfileDropsItsEntriesSettingAndActivity) {
  // Each table gets one row for the purged profile and one for another, so a deletion without a
  // profile filter would show.
  ASSERT_TRUE(store_.PutAll({Entry("a", "Gone", 1), Entry("b", "Kept", 2)}));
  ASSERT_TRUE(store_.SetPreference("Gone", 5, 1));
  ASSERT_TRUE(store_.SetPreference("Kept", 5, 1));
  ASSERT_TRUE(store_.SaveActivity({{"x", {"Gone", 1}}, {"y", {"Kept", 1}}}));
  ASSERT_TRUE(store_.PurgeProfile("Gone"));
  EXPECT_EQ(Query("SELECT id FROM tabArchive; SELECT profileId FROM tabArchivePreference; "
                  "SELECT key FROM tabArchiveActivity;"),
            "b\nKept\ny\n");
}

// The steps run one after another without a transaction: a failing last step
// (a trigger on the file makes it fail) leaves the earlier deletions done and
// answers false.
TEST_F(IxoTabArchiveStoreTest, APurgeStopsAtTheFirstFailingStepKeepingWhatItDeleted) {
  ASSERT_TRUE(store_.PutAll({Entry("a", "Gone", 1), Entry("b", "Kept", 2)}));
  ASSERT_TRUE(store_.SetPreference("Gone", 5, 1));
  // The "Gone" row matters: SQLite runs the trigger below once per deleted row, so without a
  // matching row the last step would succeed.
  ASSERT_TRUE(store_.SaveActivity({{"x", {"Gone", 1}}, {"y", {"Kept", 1}}}));
  const std::string all =
      "SELECT id FROM tabArchive ORDER BY id; SELECT profileId FROM tabArchivePreference; "
      "SELECT key FROM tabArchiveActivity ORDER BY key;";
  // The trigger is part of the file's schema, so it still applies after the store opens the file
  // again.
  Query("CREATE TRIGGER failActivity BEFORE DELETE ON tabArchiveActivity "
        "BEGIN SELECT RAISE(ABORT, 'injected'); END;");
  ASSERT_TRUE(store_.Open(WideToUtf8(dir_.path())));
  EXPECT_FALSE(store_.PurgeProfile("Gone"));
  // No line stands for the preference table, because its one row belonged to "Gone" and was
  // already deleted.
  EXPECT_EQ(Query(all), "b\nx\ny\n") << "entries and setting gone, activity kept";

  // Without the failure the same purge takes the rest.
  Query("DROP TRIGGER failActivity;");
  ASSERT_TRUE(store_.Open(WideToUtf8(dir_.path())));
  EXPECT_TRUE(store_.PurgeProfile("Gone"));
  EXPECT_EQ(Query(all), "b\ny\n");
}

TEST_F(IxoTabArchiveStoreTest, ClosedTabsAreKeptOnlyForProfilesWithArchivingOn) {
  ASSERT_TRUE(store_.SetPreference("On", 60, 1));
  ASSERT_TRUE(store_.SetPreference("Off", 0, 1));
  IxoTabArchiveRecord split = Entry("", "On", 0, "https://one.test/");
  split.members.push_back({"https://two.test/x", "Two"});
  split.splitLayout = "vertical";
  int n = 0;
  // Five candidates, two kept: "Off" has period 0, "Nobody" has no setting, and about:blank is
  // refused although its profile archives. The split and the last tab remain.
  const std::vector<std::string> ids = store_.ArchiveClosed(
      {Entry("", "Off", 0), Entry("", "Nobody", 0), Entry("", "On", 0, "about:blank"), split,
       Entry("", "On", 0, "https://three.test/")},
      777, [&n] { return "new-" + std::to_string(++n); });
  // Ids are drawn only for entries that are kept. Otherwise the split, fourth in the list, would
  // not be "new-1".
  EXPECT_EQ(ids, (std::vector<std::string>{"new-1", "new-2"}));
  std::optional<IxoTabArchiveRecord> stored = store_.Get("new-1");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->reason, "manuallyArchived");
  // The candidates came in with time 0; both times are set from the clock value passed to the
  // call.
  EXPECT_EQ(stored->archivedAt, 777);
  EXPECT_EQ(stored->lastActiveAt, 777);
  EXPECT_EQ(stored->members.size(), 2u);
  EXPECT_TRUE(store_.ArchiveClosed({Entry("", "Off", 0)}, 1, [] { return "x"; }).empty());
}

TEST(IxoTabArchiveStoreOpenTest, AnUnusableFileLeavesTheStoreClosedAndHarmless) {
  UnixScratchDir dir;
  IxoTabArchiveStore store;
  EXPECT_FALSE(store.Open(std::string()));
  EXPECT_FALSE(store.IsOpen());
  // A failed open counts too, so the number tells attempts, not successes.
  EXPECT_EQ(store.OpenCount(), 1u);
  EXPECT_FALSE(store.Put(Entry("a", "Default", 1)));
  EXPECT_TRUE(store.List("", true).empty());
  // A file that is not a database is reported by the open and left as it was.
  const std::wstring file = dir.path() + L"\\" + Utf8ToWide(kTabArchiveDatabaseName);
  // 4096 bytes of 'x' lack the header that SQLite expects at the start of a database file.
  const std::string garbage(4096, 'x');
  ixo_test::WriteFileBytes(file, garbage);
  EXPECT_FALSE(store.Open(WideToUtf8(dir.path())));
  EXPECT_FALSE(store.IsOpen());
  EXPECT_EQ(store.OpenCount(), 2u);
  EXPECT_EQ(ixo_test::ReadFileBytes(file), garbage);
}

TEST(IxoIdleThresholdTest, PeriodsAndTheIdleTest) {
  // Positive periods are minutes, 720 * 60000 = 43200000 ms. Negative ones are seconds, 30 * 1000
  // = 30000 ms. Zero means off.
  EXPECT_EQ(IdleThresholdMs(720), 43200000);
  EXPECT_EQ(IdleThresholdMs(-30), 30000);
  EXPECT_EQ(IdleThresholdMs(0), 0);
  // Switched on at 1000 with an hour's period, the limit is 1000 + 3600000 = 3601000, and reaching
  // it exactly is enough.
  const IxoTabArchivePreference hour{60, 1000};
  EXPECT_TRUE(IsPastIdleThreshold(hour, 0, 3601000));
  EXPECT_FALSE(IsPastIdleThreshold(hour, 0, 3600999));
  EXPECT_FALSE(IsPastIdleThreshold(hour, 5000, 3601000));  // counted from the last use
  // The later of last use and switch-on time counts: 5000 + 3600000 = 3605000.
  EXPECT_TRUE(IsPastIdleThreshold(hour, 5000, 3605000));
  // Without a switch-on time, or with period 0, no amount of elapsed time is enough.
  EXPECT_FALSE(IsPastIdleThreshold({60, 0}, 0, 1LL << 40));
  EXPECT_FALSE(IsPastIdleThreshold({0, 1}, 0, 1LL << 40));
  // The unit separator 0x1f joins the parts. The escape ends where it should because 's' and 'u'
  // aren't hex digits; a letter from a to f there would be read as part of it.
  EXPECT_EQ(TabActivityKey("p", "s", "u"), std::string("p\x1fs\x1fu"));
}

}  // namespace
}  // namespace ixo_client
