// Benchmark of one undo group over a Space with 10,000 bookmarks (100 folders
// of 99) and an engine window with 1,000 tabs: the capture at Begin, the
// capture and diff at End after a bookmark move and a tab reordering, and the
// undo of that entry; then the tab comparison alone at 1,000 and 5,000 tabs
// with the peak memory it needs. Usage: ixo_space_undo_bench <dir>
#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "ixo_space_undo.h"
#include "ixo_stand_in_framework.h"
#include "ixo_tab_rows.h"

namespace {

using Clock = std::chrono::steady_clock;
using ixo_client::IxoSpaceUndo;

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The peak working set is a high-water mark of the whole process and never falls. Work that fits
// under an earlier peak therefore shows no growth, which is why callers print a value from before
// and one from after.
double PeakMiB() {
  PROCESS_MEMORY_COUNTERS counters = {};
  counters.cb = sizeof(counters);
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
  return static_cast<double>(counters.PeakWorkingSetSize) / (1024.0 * 1024.0);
}

// Space service with the single Space "s1" on profile "P", matching what main puts in the store
// and what BenchHost reports. The remaining calls do nothing or answer empty, so their cost stays
// out of the timings.
class OneSpace final : public ixo_client::IxoSpaceManagerService {
 public:
  void Create(ixo_framework::IxoFramework*, ixo_client::SpaceManagerHost*,
              std::function<void()>) override {}
  void Attach(const ixo_client::SpaceManagerStores&) override {}
  void Load() override {}
  ixo_client::IxoSpaceManager* manager() override { return nullptr; }
  std::vector<ixo_client::SpaceSummary> VisibleSpaces() const override { return {}; }
  std::vector<std::string> IncognitoSpaceIds() const override { return {}; }
  std::string CreateIncognitoSpace() override { return ""; }
  ixo_client::IxoUrlRuleList* url_rules() override { return nullptr; }
  std::vector<std::string> SpaceIds() const override { return {"s1"}; }
  void CloseIncognitoSpace(const std::string&) override {}
  std::vector<ixo_client::SpaceSummary> AllSpaces() const override { return {}; }
  void SetSpaceTheme(const std::string&, const std::string&, int) override {}
  void SetSpaceThemePalette(const std::string&, const ixo_client::SpaceTheme&) override {}
  void AddObserver(ixo_client::SpacesObserver*) override {}
  bool Exists() const override { return true; }
  bool IsApplyingRemoteChanges() const override { return false; }
  void RebuildPalettes() override {}
  std::string DefaultSpaceId() const override { return "s1"; }
  // The profile pointer is optional, and for an unknown id it is left untouched.
  bool FindSpace(const std::string& id, std::string* profile) const override {
    if (id != "s1") return false;
    if (profile) *profile = "P";
    return true;
  }
  bool Save() override { return true; }
  void PublishSpaces() override {}
  void Shutdown() override {}
};

// Ties shell 1, Space "s1" and one engine window together. The answers must agree with each other:
// FindShell, ShellIdOfWindow and EngineWindowForSpace are three views of the same link, and the
// undo code gets its idea of the window layout from them.
class BenchHost final : public IxoSpaceUndo::Host {
 public:
  BenchHost(ixo_framework::IxoFramework* framework, ixo_framework::WindowId window)
      : framework_(framework), window_(window) {}
  ixo_framework::IxoFramework* UndoFramework() override { return framework_; }
  std::optional<IxoSpaceUndo::ShellFacts> FindShell(int64_t shell) override {
    if (shell != 1) return std::nullopt;
    IxoSpaceUndo::ShellFacts facts;
    facts.currentSpaceId = "s1";
    facts.engineWindow = window_;
    facts.spaceBrowsers["s1"] = window_;
    return facts;
  }
  // The comparison doubles as the id: 1, the bench's shell, for its own window and 0 for another
  // one.
  int64_t ShellIdOfWindow(ixo_framework::WindowId window) override { return window == window_; }
  int64_t FocusedOrFirstLiveShell() override { return 1; }
  ixo_framework::WindowId EngineWindowForSpace(const std::string& id) override {
    return id == "s1" ? window_ : 0;
  }
  void ShowSpaceInWindow(int64_t, const std::string&) override {}
  void MoveTabToSpace(int64_t, ixo_framework::WindowId, ixo_framework::TabId,
                      const std::string&) override {}
  void NotifyRowsChanged() override {}
  void NotifyShells() override {}
  // The bench deletes no Space.
  std::string CreateSpaceInBackground(int64_t, const ixo_client::NewSpaceFields&) override {
    return std::string();
  }
  void AddUrlRule(const std::string&, const ixo_client::SpaceUrlRuleRecord&) override {}
  void SpacesRecreated() override {}
  // Main reads this count after the undo; a value above 0 is printed as a failure.
  void ShowUndoToast(int64_t, const std::wstring&, int) override { ++toasts; }
  bool UndoClearRecord(ixo_client::SpaceUndoSnapshot&, ixo_client::SpaceUndoIdMap&) override {
    return false;
  }
  bool RedoClearRecord(ixo_client::SpaceUndoSnapshot&) override { return false; }
  bool IsRestoringTabs(ixo_framework::WindowId) override { return false; }
  int toasts = 0;

 private:
  ixo_framework::IxoFramework* framework_;
  ixo_framework::WindowId window_;
};

// Compares n tabs in order 1..n with the same ids shuffled. Shuffling leaves few tabs in a common
// order and hardly any matching ends to skip, so nearly the whole list has to be compared.
void DiffAlone(int tabs) {
  ixo_client::SpaceStateSnapshot before, after;
  std::vector<int32_t> ids(static_cast<size_t>(tabs));
  std::iota(ids.begin(), ids.end(), 1);
  for (int32_t id : ids) before.windows[1].tabs.push_back({id, "", "", "", "", ""});
  // The fixed seed gives the same shuffle on each run of one build, which keeps its timings
  // comparable.
  std::mt19937 random(7);
  std::shuffle(ids.begin(), ids.end(), random);
  for (int32_t id : ids) after.windows[1].tabs.push_back({id, "", "", "", "", ""});
  // Read once both snapshots exist, so that their own memory is not counted as the diff's.
  const double peak_before = PeakMiB();
  const auto start = Clock::now();
  const ixo_client::SpaceUndoIdSets change = ixo_client::DiffSpaceStates(before, after);
  std::printf("diff of %d shuffled tabs: %.1f ms, %zu changed, peak working set %.1f -> %.1f MiB\n",
              tabs, MsSince(start), change.changedTabs.size(), peak_before, PeakMiB());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::printf("usage: ixo_space_undo_bench <empty directory>\n");
    return 2;
  }
  ixo_client::LocalStore store(ixo_client::LocalStoreDefaultHooks());
  // Open reports success as 0 while AddSpace returns true, hence the opposite tests. AddSpace runs
  // only if the store opened.
  if (store.Open(argv[1]) != 0 || !store.AddSpace("s1", "P", "One", "#336699", "ixo:a", {})) {
    std::printf("cannot open the store in %s: %s\n", argv[1], store.lastError().c_str());
    return 1;
  }
  // The folders made below hang under this root, and each bookmark hangs under its folder.
  const std::string root = store.EnsureBookmarkRoot("P", "s1", /*create=*/true);
  auto start = Clock::now();
  std::vector<std::string> folders;
  int made = 0;
  for (int f = 0; f < 100; ++f) {
    ixo_client::LocalStoreItem folder;
    folder.guid = "folder-" + std::to_string(f);
    folder.type = ixo_client::kItemFolder;
    folder.title = folder.guid;
    folder.url = ixo_client::BookmarkRootFolderUrl;
    folder.idx = f;
    folder.profileId = "P";
    folder.spaceId = "s1";
    folder.parentGuid = root;
    store.PutItem(folder);
    folders.push_back(folder.guid);
    ++made;
    // The count goes up once for the folder and once per bookmark: 100 * (1 + 99) = 10,000 rows.
    for (int b = 0; b < 99; ++b, ++made) {
      ixo_client::LocalStoreItem row;
      row.guid = "bm-" + std::to_string(f) + "-" + std::to_string(b);
      row.type = ixo_client::kItemBookmark;
      row.title = row.guid;
      row.url = "https://example.com/" + row.guid.str();
      // Indexes restart at 0 in each folder, because a row's place is counted among its siblings.
      row.idx = b;
      row.profileId = "P";
      row.spaceId = "s1";
      row.parentGuid = folder.guid;
      store.PutItem(row);
    }
  }
  // The save falls inside the time printed for filling the store.
  if (!store.Save()) return 1;
  std::printf("store: %d rows in %.0f ms\n", made, MsSince(start));

  ixo_engine::IxoStandInFramework::Options options;
  options.show_windows = false;
  ixo_engine::IxoStandInFramework engine(options, nullptr);
  if (!engine.Start()) return 1;
  const ixo_framework::WindowId window =
      engine.OpenWindowForTesting(ixo_framework::kSpaceBrowser, "P", "t0", "https://t.example/0");
  // The window opens with one tab already in it, so the loop starts at 1 and the list ends at
  // 1,000. The ids are kept in opening order, which is the reference for the order check after the
  // undo.
  std::vector<ixo_framework::TabId> tabs{engine.FindWindow(window)->tabs[0].id};
  for (int i = 1; i < 1000; ++i) {
    ixo_framework::TabId tab = 0;
    engine.OpenTab(&tab, window, ("https://t.example/" + std::to_string(i)).c_str());
    tabs.push_back(tab);
  }
  ixo_client::EngineWindowCache cache;
  OneSpace spaces;
  BenchHost host(&engine, window);
  // The undo object is built on the host, store, cache and spaces declared before it, so it is
  // also destroyed before them.
  IxoSpaceUndo undo(host, store, cache, spaces);

  start = Clock::now();
  // The group has to open before the edits: its capture is the "before" side that EndGroup
  // compares with.
  const bool opened = undo.BeginGroup(1, "spaceUndo.action.moveTabs", {});
  const double begin_ms = MsSince(start);
  // The edit: a bookmark to another folder, and 50 tabs moved to the end.
  (void)ixo_client::MoveRowToFolder(store, "bm-3-5", folders[90], 0);
  // The picks are tabs 0, 19, 38 up to 931, each a different one, and the anchor at index 999 is
  // never moved itself.
  for (int i = 0; i < 50; ++i) engine.MoveTabIntoGroupAfter(window, tabs[i * 19], tabs[999], nullptr);
  start = Clock::now();
  // The clock was restarted after the edits, so this figure leaves out the time the moves took.
  undo.EndGroup(1);
  const double end_ms = MsSince(start);
  const IxoSpaceUndo::State* state = undo.FindState(1);
  // A missing state or an empty undo list means there is nothing to measure, so the run ends here
  // with exit code 1.
  if (!opened || !state || state->undo.empty()) {
    std::printf("no entry recorded\n");
    return 1;
  }
  // This refers to the entry inside the history, so its sizes are printed before Apply gets to
  // work on that history.
  const ixo_client::SpaceUndoIdSets& change = state->undo.back().change;
  std::printf("begin (capture 10,000 rows + 1,000 tabs): %.1f ms\n", begin_ms);
  std::printf("end (capture, diff, label): %.1f ms; %zu rows, %zu orders, %zu tabs changed\n",
              end_ms, change.rowsBefore.size(), change.orderBefore.size(),
              change.changedTabs.size());
  start = Clock::now();
  undo.Apply(1, /*redo=*/false);
  std::printf("undo of that entry: %.1f ms, %s\n", MsSince(start),
              host.toasts ? "FAILED (toast)" : "ok");
  // The window is looked up afresh after the undo and compared place by place with the opening
  // order; a single mismatch turns the answer to "no" for good.
  bool order_back = true;
  const auto& now = engine.FindWindow(window)->tabs;
  for (size_t i = 0; i < tabs.size(); ++i) order_back = order_back && now[i].id == tabs[i];
  std::printf("tab order restored: %s; bookmark back: %s\n", order_back ? "yes" : "no",
              store.FindItem("bm-3-5")->parentGuid == folders[3] ? "yes" : "no");
  // The smaller size goes first: the peak never falls, so after the run with 5,000 tabs the memory
  // needed for 1,000 would no longer show.
  DiffAlone(1000);
  DiffAlone(5000);
  return 0;
}
