// Benchmark of what a first pull asks of the local database through sync's
// data accesses: 10,000 bookmarks (100 folders in 10 Spaces), 2,000 pinned
// tabs and 500 URL rules landed as one batch each into a fresh database,
// then read back. The closures run inline: the hand-off to the
// user-interface thread costs one wait per batch, not per row. Prints the
// figures in milliseconds.
// Usage: ixo_sync_access_bench
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "ixo_local_store.h"
#include "ixo_sync_bookmark_access.h"
#include "ixo_sync_pin_access.h"
#include "ixo_sync_url_rule_access.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace ixo_client;

double Ms(Clock::time_point since) {
  return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

// The process id keeps simultaneous runs apart. Within one run the name stays the same, which lets
// main rebuild it at the end to find the folder it created.
std::wstring BenchDirectory() {
  wchar_t base[MAX_PATH];
  GetTempPathW(MAX_PATH, base);
  return std::wstring(base) + L"ixo-sync-access-bench-" + std::to_wstring(GetCurrentProcessId());
}

// RemoveDirectoryW only removes an empty folder, so the database, SQLite's two side files and the
// compatibility file go first. Any new file the store writes there has to join this list, or the
// folder stays behind.
void RemoveBenchDirectory(const std::wstring& dir) {
  for (const wchar_t* name : {L"\\LocalStore.sqlite", L"\\LocalStore.sqlite-wal",
                              L"\\LocalStore.sqlite-shm", L"\\LocalStoreCompatibility.json"}) {
    DeleteFileW((dir + name).c_str());
  }
  RemoveDirectoryW(dir.c_str());
}

std::string TempDirectory() {
  const std::wstring dir = BenchDirectory();
  CreateDirectoryW(dir.c_str(), nullptr);
  // One UTF-16 unit needs at most three bytes in UTF-8, so this size holds any path that fits in
  // MAX_PATH. The length of -1 below makes the conversion include the terminating null that the
  // returned string is built from.
  char utf8[MAX_PATH * 3];
  WideCharToMultiByte(CP_UTF8, 0, dir.c_str(), -1, utf8, sizeof(utf8), nullptr, nullptr);
  return utf8;
}

}  // namespace

int main() {
  LocalStore store(LocalStoreDefaultHooks());
  if (store.Open(TempDirectory()) != 0) {
    std::printf("the database did not open: %s\n", store.lastError().c_str());
    return 1;
  }
  // Creates space-0 to space-9 before the batches, because the bookmarks and URL rules below name
  // these ids.
  for (int s = 0; s < 10; ++s) {
    const std::string id = "space-" + std::to_string(s);
    if (!store.AddSpace(id, "Default", id, "#336699", "ixo:star", std::nullopt)) return 1;
  }
  LocalStoreSyncHooks hooks;
  // Captures the store by reference, so it must outlive the three accesses; all of them work on
  // this one open database.
  hooks.openStore = [&store] { return &store; };
  // This hook and the next do nothing, so the figures contain no work for announcing changes.
  hooks.setSyncWriting = [](bool) {};
  hooks.itemsChanged = [] {};
  // Runs the closure on the calling thread and returns true once it has finished, so the timings
  // include no thread switch.
  const SyncRunOnUi inline_ui = [](const std::function<void()>& closure) {
    closure();
    return true;
  };

  std::vector<BookmarkApplyOp> bookmarks;
  // 100 folders with 99 marks each make 10,000 operations. Each folder comes before its marks in
  // the batch, so the parent they name is already there. Folder 37 goes to space-7 (37 % 10) at
  // position 3 (37 / 10).
  for (int f = 0; f < 100; ++f) {
    const std::string space = "space-" + std::to_string(f % 10);
    const std::string folder = "folder-" + std::to_string(f);
    BookmarkApplyOp op;
    op.kind = BookmarkApplyOpKind::CreateRow;
    op.newGuid = folder;
    op.newSyncId = "sync-" + folder;
    op.spaceId = space;
    op.profileId = "Default";
    op.idx = f / 10;
    op.isFolder = true;
    op.title = folder;
    bookmarks.push_back(op);
    for (int b = 0; b < 99; ++b) {
      // Starts as a copy of the folder's operation, which supplies the kind, Space, profile and
      // title. Whatever must differ is overwritten below, `isFolder` included.
      BookmarkApplyOp mark = op;
      mark.newGuid = folder + "-" + std::to_string(b);
      mark.newSyncId = "sync-" + mark.newGuid;
      mark.parentGuid = folder;
      mark.idx = b;
      mark.isFolder = false;
      mark.url = "https://example.com/" + mark.newGuid;
      bookmarks.push_back(mark);
    }
  }
  IxoSyncBookmarkAccess bookmark_access(inline_ui, hooks);
  // The clock starts once the operations are built, so string building is not counted.
  auto start = Clock::now();
  const BookmarkApplyResult landed = bookmark_access.Apply(bookmarks);
  const double bookmarks_ms = Ms(start);
  std::vector<LocalBookmark> rows;
  start = Clock::now();
  const bool read = bookmark_access.ReadAll(&rows);
  const double bookmarks_read_ms = Ms(start);

  std::vector<PinApplyOp> pins;
  for (int p = 0; p < 2000; ++p) {
    PinApplyOp op;
    op.kind = PinApplyOpKind::CreateRow;
    op.pin.guid = "pin-" + std::to_string(p);
    op.pin.profileId = "Default";
    op.pin.idx = p;
    op.pin.title = op.pin.guid;
    op.pin.url = "https://pins.example/" + op.pin.guid;
    pins.push_back(op);
  }
  IxoSyncPinAccess pin_access(inline_ui, hooks);
  start = Clock::now();
  const PinApplyResult pinned = pin_access.Apply(pins);
  const double pins_ms = Ms(start);

  std::vector<sync::UrlRuleSyncOp> rules;
  for (int r = 0; r < 500; ++r) {
    sync::UrlRuleSyncOp op;
    op.syncId = "rule-" + std::to_string(r);
    // The values are given by position, so they depend on the order of the fields. Rule 42 gets
    // space-2 and host42.example.
    op.fields = sync::UrlRuleSyncFields{op.syncId, "space-" + std::to_string(r % 10),
                                        "host" + std::to_string(r) + ".example", std::nullopt,
                                        false, r, 1, 1, 1};
    rules.push_back(op);
  }
  IxoSyncUrlRuleAccess rule_access(inline_ui, hooks);
  // Starts true, so the report below says "applied" only if Apply has cleared it as well as
  // returned None.
  bool not_applied = true;
  sync::UrlRuleBatchOutcome outcome;
  start = Clock::now();
  const sync::UrlRuleApplyError error = rule_access.Apply(rules, {}, &not_applied, &outcome);
  const double rules_ms = Ms(start);

  // A failed read prints 0 rows, so a partly filled vector cannot pass for a result.
  std::printf("10,000 bookmarks landed: %.1f ms (%s), read back: %.1f ms (%zu rows)\n",
              bookmarks_ms, landed == BookmarkApplyResult::Applied ? "applied" : "FAILED",
              bookmarks_read_ms, read ? rows.size() : size_t{0});
  std::printf("2,000 pinned tabs landed: %.1f ms (%s)\n", pins_ms,
              pinned == PinApplyResult::Applied ? "applied" : "FAILED");
  std::printf("500 URL rules landed: %.1f ms (%s)\n", rules_ms,
              error == sync::UrlRuleApplyError::None && !not_applied ? "applied" : "FAILED");
  // Closing comes first because Windows will not delete the database while SQLite holds it open,
  // and the folder could then not be removed.
  store.Close();
  RemoveBenchDirectory(BenchDirectory());
  return landed == BookmarkApplyResult::Applied && pinned == PinApplyResult::Applied &&
                 error == sync::UrlRuleApplyError::None
             ? 0
             : 1;
}
