// Benchmark of LocalStore on a generated database: 50,000 tab rows with
// 2 KiB favicons, 200 Spaces and 2,000 URL rules. Prints the figures and
// whether each stays within its budget. Usage: ixo_local_store_bench <dir>
#include <sqlite3.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "ixo_local_store.h"
#include "ixo_text_conversion.h"

namespace {

using Clock = std::chrono::steady_clock;

// Clock is a steady clock, so a change of the system time during a run cannot distort a figure.
double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Steps SELECT * over every table, touching each column's bytes once.
double PlainSelectMs(const std::string& path) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  // The clock starts once the connection is open, so this figure covers preparing, stepping and
  // reading only. The store's figure that it is compared with includes its Open.
  const auto start = Clock::now();
  size_t bytes = 0;
  for (const char* sql :
       {"SELECT * FROM tab", "SELECT * FROM profile", "SELECT * FROM space",
        "SELECT * FROM space_url_rule", "SELECT * FROM browser_data_settings"}) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    const int columns = sqlite3_column_count(stmt);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      // The value is fetched before its length on purpose: sqlite3_column_text turns numbers into
      // text, and sqlite3_column_bytes then gives the length of that text. A NULL column adds 0.
      for (int i = 0; i < columns; ++i) {
        if (sqlite3_column_type(stmt, i) == SQLITE_BLOB) {
          sqlite3_column_blob(stmt, i);
        } else {
          sqlite3_column_text(stmt, i);
        }
        bytes += static_cast<size_t>(sqlite3_column_bytes(stmt, i));
      }
    }
    sqlite3_finalize(stmt);
  }
  const double ms = MsSince(start);
  sqlite3_close(db);
  if (bytes == 0) std::printf("warning: nothing read\n");
  return ms;
}

}  // namespace

// Returns 1 when the store cannot be opened, saved or reopened with all its rows. A figure over
// its budget only prints OVER and still returns 0, so a caller has to read the output.
int main(int argc, char** argv) {
  using namespace ixo_client;
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::string dir =
      argc > 1 ? argv[1] : WideToUtf8(std::wstring(temp) + L"ixo_local_store_bench");
  const std::string db_path = dir + "/LocalStore.sqlite";
  CreateDirectoryW(Utf8ToWide(dir).c_str(), nullptr);
  // The log and shared-memory files go along with the database, because SQLite would otherwise
  // find an old log beside the new file.
  for (const char* suffix : {"", "-wal", "-shm"}) {
    DeleteFileW(Utf8ToWide(db_path + suffix).c_str());
  }

  {
    // This block ends the generating store's life before the load rounds, so each round opens the
    // finished file with a store of its own.
    LocalStore store(LocalStoreDefaultHooks());
    if (store.Open(dir) != 0) {
      std::printf("open failed: %s\n", store.lastError().c_str());
      return 1;
    }
    const auto start = Clock::now();
    for (int s = 0; s < 200; ++s) {
      const std::string id = "space-" + std::to_string(s);
      store.PutSpace({id, "Default", id, "#3A6FF8", "ixo:grid", s, 1, 1, {}});
    }
    for (int r = 0; r < 2000; ++r) {
      // Rules are dealt round the Spaces, ten to each: rules 3, 203 and 403 all go to space-3,
      // with sortOrder 0, 1 and 2.
      LocalStoreUrlRule rule{"rule-" + std::to_string(r), "space-" + std::to_string(r % 200),
                             "host" + std::to_string(r) + ".example"};
      rule.sortOrder = r / 200;
      rule.syncId = "sync-" + std::to_string(r);
      store.PutUrlRule(rule);
    }
    for (int t = 0; t < 50000; ++t) {
      LocalStoreItem row;
      row.guid = NewUuidString();
      row.type = t % 3 + 1;
      row.title = "Row " + std::to_string(t);
      // Positions repeat within a Space: rows 0 and 1000 both get idx 0 in space-0.
      row.idx = t % 250;
      row.url = "https://example.com/page/" + std::to_string(t);
      // The cast keeps the low byte of t, so the icons repeat after 256 rows.
      row.favicon = std::string(2048, static_cast<char>(t));
      row.faviconWidth = row.faviconHeight = 32;
      row.createdDate = row.updatedDate = 1700000000000LL + t;
      row.spaceId = "space-" + std::to_string(t % 200);
      row.profileId = "Default";
      store.PutItem(row);
    }
    store.EnsureProfile("Default");
    if (!store.Save()) {
      std::printf("generation save failed\n");
      return 1;
    }
    std::printf("generated 50000 rows, 200 Spaces, 2000 rules in %.0f ms\n", MsSince(start));
  }

  double best_load = 1e18;
  double best_plain = 1e18;
  // The best of three rounds counts, which drops rounds slowed by other work on the machine. Store
  // load and plain read take turns, so both meet a similarly warm file cache.
  for (int round = 0; round < 3; ++round) {
    {
      LocalStore store(LocalStoreDefaultHooks());
      const auto start = Clock::now();
      const int rc = store.Open(dir);
      best_load = std::min(best_load, MsSince(start));
      // The row count is checked so that a load which stopped early cannot pass as a fast one.
      if (rc != 0 || store.items().size() != 50000) {
        std::printf("reopen failed\n");
        return 1;
      }
    }
    best_plain = std::min(best_plain, PlainSelectMs(db_path));
  }
  const double ratio = best_load / best_plain;
  std::printf("Open+LoadAll %.1f ms, plain SELECT * %.1f ms, ratio %.2f (budget 1.5): %s\n",
              best_load, best_plain, ratio, ratio <= 1.5 ? "ok" : "OVER");

  LocalStore store(LocalStoreDefaultHooks());
  if (store.Open(dir) != 0) return 1;
  std::vector<double> saves;
  const std::string guid = store.items().begin()->first;
  for (int i = 0; i < 50; ++i) {
    // The row is copied and edited before the clock starts, so a sample holds just the put and the
    // save.
    LocalStoreItem row = *store.FindItem(guid);
    row.title = "edit " + std::to_string(i);
    const auto start = Clock::now();
    store.PutItem(row);
    if (!store.Save()) return 1;
    saves.push_back(MsSince(start));
  }
  // With 50 sorted samples the median printed is element 25, the upper of the middle two. The
  // worst is shown but not held against the budget.
  std::sort(saves.begin(), saves.end());
  std::printf("one edited row saved: median %.3f ms, worst %.3f ms (budget 2): %s\n",
              saves[saves.size() / 2], saves.back(), saves[saves.size() / 2] < 2.0 ? "ok" : "OVER");

  std::vector<sync::LocalBookmarkOp> ops;
  for (int i = 0; i < 5000; ++i) {
    sync::LocalBookmarkOp op;
    op.kind = sync::LocalBookmarkOpKind::create;
    op.guid = "bench-" + std::to_string(i);
    op.spaceId = "space-7";
    op.profileId = "Default";
    op.title = "Bookmark " + std::to_string(i);
    op.url = "https://bench.example/" + std::to_string(i);
    op.index = i;
    op.syncId = "bench-sync-" + std::to_string(i);
    ops.push_back(op);
  }
  // Ensure the Space's root first so the figure is the batch itself.
  store.EnsureBookmarkRoot("Default", "space-7", true);
  const auto start = Clock::now();
  const auto result = store.ApplyBookmarkOps(ops);
  const double apply_ms = MsSince(start);
  // The verdict needs both the time and the result: a batch refused quickly prints OVER too.
  std::printf("ApplyBookmarkOps 5000 creates: %.1f ms, result %d (budget 200): %s\n", apply_ms,
              static_cast<int>(result), apply_ms < 200 && result == sync::LocalBookmarkOpResult::ok ? "ok" : "OVER");
  return 0;
}
