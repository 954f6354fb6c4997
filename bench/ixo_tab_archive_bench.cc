// Tab archive cost, run on demand: one auto-archive sweep over 5,000 open
// tabs in 10 Spaces with 50,000 archived entries in the database (the first
// sweep reads every tab's stored activity, later ones run from memory), and
// opening the archive popover for a Space with 1,000 entries (listing,
// layout and the first paint). Prints median and best times.
// Run: wine out/x64/bench/ixo_tab_archive_bench.exe
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>
#include <map>
#include <set>

#include "ixo_archive_null_host.h"
#include "ixo_archive_popover.h"
#include "ixo_encoding.h"
#include "ixo_local_store.h"
#include "ixo_menus_null_engine.h"
#include "ixo_tab_archive.h"
#include "ixo_text_conversion.h"

namespace {

using namespace ixo_client;

constexpr int kSpaces = 10;
// Engine and Host both number tabs as window * 10000 + index, so this has to stay at or below
// 10,000 or the ids of neighbouring windows would overlap.
constexpr int kTabsPerSpace = 500;
constexpr int kEntries = 50000;

double Ms(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// Takes its own copy of the runs, so sorting leaves the caller's order alone. There must be at
// least one run, as both indexes are read unchecked. The median is the element at size / 2: index
// 3 of 7 runs, index 10 of 21. An even count would give the upper of the two middle values.
void Report(const char* what, std::vector<double> runs) {
  std::sort(runs.begin(), runs.end());
  std::printf("%-44s median %8.3f ms   best %8.3f ms\n", what, runs[runs.size() / 2], runs[0]);
}

// Windows 1..kSpaces, one per Space, each answering its tabs' activity.
// Each tab was last active a fixed moment ago at start, so its elapsed time
// grows with the clock as a real engine's does.
class Engine final : public IxoNullFramework {
 public:
  const char* GetTabActivityJson(WindowId window) override {
    if (window < 1 || window > kSpaces) return nullptr;
    // Read once per answer, so every tab in it ages by the same amount and neighbours stay exactly
    // 100 ms apart.
    const uint64_t since = GetTickCount64() - start_;
    answer_ = "[";
    // At the start tab 0 has been idle for 60,000 ms and tab 499 for 109,900 ms, under two
    // minutes. That is far below the 720 idle minutes set in main, so a sweep has to consider each
    // tab without finding one old enough.
    for (int i = 0; i < kTabsPerSpace; ++i) {
      if (i) answer_ += ",";
      // The id must equal the one Host puts in its snapshot, since it is what ties an activity row
      // to a tab: window 3, index 7 is 30007 in both.
      answer_ += "{\"id\":" + std::to_string(window * 10000 + i) + ",\"lastActiveElapsedMs\":" +
                 std::to_string(60000 + i * 100 + since) +
                 ",\"audible\":false,\"capturing\":false,\"sharing\":false,\"fullscreen\":false}";
    }
    answer_ += "]";
    // The pointer leads into answer_, so it holds only until the next call rebuilds the string.
    return answer_.c_str();
  }

 private:
  const uint64_t start_ = GetTickCount64();
  std::string answer_;
};

class Host final : public IxoNullArchiveHost {
 public:
  // Builds all the snapshots once, and later calls only read them. The engine is borrowed, not
  // owned: main declares it before the host, so it is destroyed after it.
  explicit Host(IxoFramework* engine) : engine_(engine) {
    for (WindowId w = 1; w <= kSpaces; ++w) {
      WindowSnapshot s;
      s.window_id = w;
      s.profile = "Default";
      for (int i = 0; i < kTabsPerSpace; ++i) {
        WindowSnapshotTab t;
        t.tab_id = static_cast<TabId>(w * 10000 + i);
        t.index = i;
        // The same 500 addresses recur in every window, so only the Space part of an activity key
        // tells such tabs apart. The key list in main repeats this pattern and has to change with
        // it.
        t.url = "https://site" + std::to_string(i) + ".test/page";
        t.title = "Tab " + std::to_string(i);
        t.active = i == 0;
        s.tabs.push_back(t);
      }
      windows_.push_back(std::move(s));
    }
  }
  IxoFramework* ArchiveFramework() override { return engine_; }
  const WindowSnapshot* FindEngineWindow(WindowId w) override {
    // Window ids start at 1 and the vector at 0, so window 10 is element 9. The vector doesn't
    // change after construction, which keeps the returned pointers valid for as long as the host
    // lives.
    return w >= 1 && w <= kSpaces ? &windows_[w - 1] : nullptr;
  }
  std::vector<IxoArchiveSpace> ArchiveSpaces() override {
    std::vector<IxoArchiveSpace> spaces;
    for (int i = 1; i <= kSpaces; ++i) {
      spaces.push_back({"space-" + std::to_string(i), "Space " + std::to_string(i), "Default"});
    }
    return spaces;
  }
  WindowId EngineWindowForSpace(const std::string& id) override {
    // Skips the six characters of "space-", so "space-10" gives window 10. An id without a number
    // after that prefix makes the conversion throw, so ids have to come from ArchiveSpaces.
    return std::stoi(id.substr(6));
  }
  std::string CurrentSpaceId() override { return "space-1"; }

 private:
  IxoFramework* engine_;
  std::vector<WindowSnapshot> windows_;
};

}  // namespace

int main() {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  // The temporary path already ends in a backslash, so none is added. The process id keeps two
  // runs at the same time out of each other's database.
  const std::wstring dir = std::wstring(temp) + L"ixo-tab-archive-bench-" +
                           std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(dir.c_str(), nullptr);

  Engine engine;
  Host host(&engine);
  IxoTabArchive archive;
  archive.Bind(&host);
  archive.OpenStore(dir);
  if (!archive.store().IsOpen()) {
    std::printf("the archive database did not open\n");
    return 1;
  }
  // 50,000 entries: 1,000 in space-1, the rest spread over the other Spaces.
  std::vector<IxoTabArchiveRecord> batch;
  const int64_t now = UnixTimeMs();
  for (int i = 0; i < kEntries; ++i) {
    IxoTabArchiveRecord r;
    r.id = GenerateRandomUuid();
    r.profileId = "Default";
    // From entry 1,000 on, i % 9 is 0 to 8 and so picks space-2 to space-10: entry 1,000 gives 1
    // and lands in space-3. The nine Spaces get about 5,444 entries each.
    r.spaceId = "space-" + std::to_string(i < 1000 ? 1 : 2 + i % (kSpaces - 1));
    r.archivedAt = now - i * 1000LL;
    r.members.push_back({"https://archived" + std::to_string(i) + ".test/", "Archived " +
                                                                                 std::to_string(i)});
    batch.push_back(std::move(r));
  }
  if (!archive.store().PutAll(batch)) {
    std::printf("the entries were not stored\n");
    return 1;
  }
  // A long idle time: the sweeps find nothing to archive and close nothing.
  archive.SetProfileIdleMinutes("Default", 720);

  std::vector<double> first, steady;
  for (int run = 0; run < 7; ++run) {
    archive.OpenStore(dir);  // empties the activity cache: the first sweep reads the rows
    // The clock starts after the store is open, so the cost of reopening stays out of the figure.
    auto t0 = std::chrono::steady_clock::now();
    archive.Sweep(0);
    first.push_back(Ms(std::chrono::steady_clock::now() - t0));
    for (int i = 0; i < 3; ++i) {
      t0 = std::chrono::steady_clock::now();
      archive.Sweep(0);
      steady.push_back(Ms(std::chrono::steady_clock::now() - t0));
    }
  }
  std::printf("sweep: %d units considered, %d archived\n", archive.sweep_stats().considered,
              archive.sweep_stats().archived);
  Report("sweep, activity read from the database", first);
  {
    // The first sweep's own reads, each after a fresh open.
    std::vector<double> pending, load;
    std::set<std::string> keys;
    for (WindowId w = 1; w <= kSpaces; ++w) {
      for (int i = 0; i < kTabsPerSpace; ++i) {
        // Ten Spaces times 500 addresses make 5,000 distinct keys, one for each open tab.
        keys.insert(TabActivityKey("Default", "space-" + std::to_string(w),
                                   "https://site" + std::to_string(i) + ".test/page"));
      }
    }
    for (int run = 0; run < 5; ++run) {
      archive.OpenStore(dir);
      auto t0 = std::chrono::steady_clock::now();
      (void)archive.store().ListPending();
      pending.push_back(Ms(std::chrono::steady_clock::now() - t0));
      t0 = std::chrono::steady_clock::now();
      (void)archive.store().LoadActivity(keys);
      load.push_back(Ms(std::chrono::steady_clock::now() - t0));
    }
    Report("  of which the leftover pending entries", pending);
    Report("  of which the stored activity", load);
  }
  {
    std::set<std::string> keys;
    std::map<std::string, IxoTabActivity> rows;
    for (int i = 0; i < 5000; ++i) {
      // "space-x" is not one of the host's Spaces, so these rows don't overwrite the activity of
      // the tabs swept above.
      const std::string key = TabActivityKey("Default", "space-x", "https://k" + std::to_string(i));
      keys.insert(key);
      rows[key] = IxoTabActivity{"Default", now};
    }
    // The order matters: the save gives the load its rows, and the prune runs last so that it
    // can't remove them before they are read. Each step is timed once, so these are single
    // figures, not medians.
    auto t0 = std::chrono::steady_clock::now();
    (void)archive.store().SaveActivity(rows);
    const double save = Ms(std::chrono::steady_clock::now() - t0);
    t0 = std::chrono::steady_clock::now();
    const size_t loaded = archive.store().LoadActivity(keys).size();
    const double load = Ms(std::chrono::steady_clock::now() - t0);
    t0 = std::chrono::steady_clock::now();
    (void)archive.store().LoadPreferences();
    const double prefs = Ms(std::chrono::steady_clock::now() - t0);
    t0 = std::chrono::steady_clock::now();
    (void)archive.store().PruneActivity(0);
    const double prune = Ms(std::chrono::steady_clock::now() - t0);
    std::printf("  5000 activity rows: save %.1f ms, load %.1f ms (%zu), prefs %.2f ms, prune %.2f ms\n",
                save, load, loaded, prefs, prune);
  }
  Report("sweep, activity in memory", steady);

  HWND owner = CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100,
                               500, 400, 200, nullptr, nullptr, nullptr, nullptr);
  const RECT button{120, 600, 150, 630};
  std::vector<double> open, paint, reload, repaint;
  size_t listed = 0;
  for (int run = 0; run < 9; ++run) {
    const auto t0 = std::chrono::steady_clock::now();
    ToggleArchivePopover(owner, button, IxoPalette{}, &engine, 1, "Default", "space-1");
    IxoArchivePopover* popover = IxoArchivePopover::Current();
    if (!popover) {
      std::printf("the popover did not open\n");
      return 1;
    }
    const auto t1 = std::chrono::steady_clock::now();
    // UpdateWindow has the pending paint handled before it returns, so the time covers the drawing
    // although no message loop runs here.
    UpdateWindow(popover->Hwnd());
    const auto t2 = std::chrono::steady_clock::now();
    // Counted from before the toggle, so it includes the first paint that the next line also
    // records alone.
    open.push_back(Ms(t2 - t0));
    paint.push_back(Ms(t2 - t1));
    popover->Reload();
    const auto t3 = std::chrono::steady_clock::now();
    reload.push_back(Ms(t3 - t2));
    UpdateWindow(popover->Hwnd());
    repaint.push_back(Ms(std::chrono::steady_clock::now() - t3));
    // Has to be read before the window is destroyed on the next line.
    listed = popover->entries().size();
    DestroyWindow(popover->Hwnd());
    Sleep(320);  // past the toggle's guard against reopening
  }
  std::printf("popover: %zu entries listed\n", listed);
  std::vector<double> listing;
  // Times the listing alone, without a window, to show its share of the opening time.
  for (int run = 0; run < 9; ++run) {
    const auto t0 = std::chrono::steady_clock::now();
    listed = archive.ListSpace("Default", "space-1").size();
    listing.push_back(Ms(std::chrono::steady_clock::now() - t0));
  }
  Report("  of which the Space's listing", listing);
  Report("popover open, list and first paint", open);
  Report("  of which the first paint", paint);
  Report("  a reload of the open popover", reload);
  Report("  its repaint after the reload", repaint);
  DestroyWindow(owner);
  archive.OpenStore(std::wstring());
  // SQLite's write-ahead log and shared-memory files can sit beside the database, and
  // RemoveDirectoryW removes only an empty folder, so all three names go first. Deleting one that
  // isn't there merely fails.
  for (const wchar_t* name : {L"TabArchive.sqlite", L"TabArchive.sqlite-wal", L"TabArchive.sqlite-shm"}) {
    DeleteFileW((dir + L"\\" + name).c_str());
  }
  RemoveDirectoryW(dir.c_str());
  return 0;
}
