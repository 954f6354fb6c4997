// The file layer under IxoSqlDatabase: a transaction larger than the page
// cache writes its log in few large writes, reads back what it spilled, and
// leaves files that open sound (the log recovered from its own bytes)
// whenever they are taken: mid-transaction, after a rollback, after commit.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/ixo_test_util.h"
#include "ixo_local_store_test_util.h"
#include "ixo_sql.h"

namespace ixo_client {
namespace {

class IxoSqlLogFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(db_.Open(Path(L"")), kSqlOk);
    ASSERT_EQ(db_.Execute("PRAGMA journal_mode=WAL;"), kSqlOk);
    ASSERT_EQ(db_.Execute("CREATE TABLE t(k INTEGER PRIMARY KEY, v TEXT NOT NULL);"
                          "CREATE INDEX t_v ON t(v);"),
              kSqlOk);
    // Far fewer pages than a transaction below writes: they spill. The
    // log is never copied into the database, so a copy of the files shows
    // what the log holds.
    ASSERT_EQ(db_.Execute("PRAGMA cache_size=16; PRAGMA wal_autocheckpoint=0;"), kSqlOk);
  }

  std::string Path(const std::wstring& copy) const {
    return TestWideToUtf8(copy.empty() ? temp_.Child(L"t.sqlite") : copy + L"\\t.sqlite");
  }

  // Rows k in [first, first + count) with a value made of k and `round`.
  void Write(int first, int count, int round, const std::string& table = "t") {
    IxoSqlStatement statement(db_, "INSERT OR REPLACE INTO " + table + "(k, v) VALUES(?, ?)");
    for (int k = first; k < first + count; ++k) {
      statement.BindInt64(1, k);
      statement.BindText(2, Value(k, round));
      ASSERT_EQ(statement.Step(), kSqlDone);
      statement.Reset();
    }
  }

  static std::string Value(int k, int round) {
    return std::to_string(round) + ":" + std::to_string(k) + std::string(300, 'a' + k % 26);
  }

  // The rows of `db` as a sum over their keys and values, checked sound first.
  static std::string Summary(IxoSqlDatabase& db) {
    IxoSqlStatement check(db, "PRAGMA integrity_check;");
    if (check.Step() != kSqlRow || check.ColumnText(0) != "ok") return "<damaged>";
    IxoSqlStatement sum(db, "SELECT count(*), total(k), total(length(v)), max(v) FROM t");
    if (sum.Step() != kSqlRow) return "<none>";
    return sum.ColumnText(0) + "/" + sum.ColumnText(1) + "/" + sum.ColumnText(2) + "/" +
           sum.ColumnText(3);
  }

  // The database and its log as they are in the file now, opened elsewhere
  // without the shared index: the log is recovered from its frames alone.
  std::string SummaryOfCopy() {
    const std::wstring dir = temp_.Child(L"copy" + std::to_wstring(++copies_));
    EXPECT_TRUE(CreateDirectoryW(dir.c_str(), nullptr));
    for (const wchar_t* suffix : {L"", L"-wal"}) {
      const std::wstring from = temp_.Child(std::wstring(L"t.sqlite") + suffix);
      const std::wstring to = dir + L"\\t.sqlite" + suffix;
      if (GetFileAttributesW(from.c_str()) != INVALID_FILE_ATTRIBUTES) {
        EXPECT_TRUE(CopyFileW(from.c_str(), to.c_str(), /*bFailIfExists=*/TRUE));
      }
    }
    IxoSqlDatabase copy;
    EXPECT_EQ(copy.Open(Path(dir)), kSqlOk);
    return Summary(copy);
  }

  ixo_test::TempDir temp_;
  IxoSqlDatabase db_;
  int copies_ = 0;
};

// Each case runs a large transaction (its rows written once, or twice so
// that spilled pages are written again in place) and ends it its way; the copy taken
// mid-transaction shows the rows before it, the copy after shows what the
// ending kept, and the connection itself agrees.
TEST_F(IxoSqlLogFileTest, LargeTransactionsLeaveSoundFilesHoweverTheyEnd) {
  Write(0, 50, /*round=*/0);
  const std::string before = Summary(db_);
  // Without a sync at the commit, nothing but the layer's own order puts
  // the commit in the file before the connection goes on.
  const struct {
    const char* name;
    const char* synchronous;
    int passes;
    const char* end;
    bool kept;
  } kCases[] = {
      {"committed", "PRAGMA synchronous=FULL;", 2, "COMMIT;", true},
      {"committed without a sync", "PRAGMA synchronous=NORMAL;", 1, "COMMIT;", true},
      {"rewritten, committed without a sync", "PRAGMA synchronous=NORMAL;", 2, "COMMIT;", true},
      {"rolled back", "PRAGMA synchronous=FULL;", 2, "ROLLBACK;", false},
      {"committed after a rollback", "PRAGMA synchronous=NORMAL;", 1, "COMMIT;", true},
  };
  std::string expected = before;
  int round = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ++round;
    ASSERT_EQ(db_.Execute(c.synchronous), kSqlOk);
    ASSERT_EQ(db_.Execute("BEGIN IMMEDIATE;"), kSqlOk);
    for (int pass = 0; pass < c.passes; ++pass) Write(0, 3000, round * 10 + pass);
    // Read back inside the transaction: pages come from the log.
    const std::string inside = Summary(db_);
    EXPECT_NE(inside, expected);
    EXPECT_EQ(SummaryOfCopy(), expected) << "what a kill now leaves";
    ASSERT_EQ(db_.Execute(c.end), kSqlOk);
    if (c.kept) expected = inside;
    EXPECT_EQ(Summary(db_), expected);
    EXPECT_EQ(SummaryOfCopy(), expected) << "what a kill after the end leaves";
  }
}

// The frames a transaction spills as it appends rows are written many to a
// write, not two writes each (header and page).
TEST_F(IxoSqlLogFileTest, SpilledFramesAreWrittenTogether) {
  ASSERT_EQ(db_.Execute("CREATE TABLE u(k INTEGER PRIMARY KEY, v TEXT NOT NULL);"), kSqlOk);
  const IxoSqlLogWrites start = IxoSqlLogWritesForTesting();
  ASSERT_EQ(db_.Execute("BEGIN IMMEDIATE;"), kSqlOk);
  Write(0, 3000, /*round=*/1, "u");
  const IxoSqlLogWrites spilled = IxoSqlLogWritesForTesting();
  ASSERT_EQ(db_.Execute("COMMIT;"), kSqlOk);
  const uint64_t frames = spilled.frames - start.frames;
  const uint64_t writes = spilled.writes - start.writes;
  // About 3000 rows of 300 bytes in 4 KB pages: hundreds.
  EXPECT_GE(frames, 200u);
  EXPECT_LE(writes * 16, frames) << writes << " writes for " << frames << " frames";
}

}  // namespace
}  // namespace ixo_client
