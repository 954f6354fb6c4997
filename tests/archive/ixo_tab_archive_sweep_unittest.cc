// The sweep's rules against a recording host and engine with a clock the
// test moves: which units are archived, closed only or left alone, how the
// sweep timer follows the settings, and kiosk windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "ixo_archive_null_host.h"
#include "ixo_archive_test_util.h"
#include "ixo_menus_null_engine.h"
#include "ixo_tab_archive.h"

namespace ixo_client {
namespace {

// Drives the archive through whole sweeps: a test adds tabs to the fake host's window, writes the
// engine's activity report, calls Sweep and looks at what the engine was asked to close. The fake
// engine records those requests but removes nothing, so the test drops the tabs itself and then
// calls ProcessPendingArchives, which lists entries whose tabs are gone or withdraws them after a
// wait. Time moves only when a test changes now_. The report must be written again after tabs or
// time change, since it is plain text built at that moment.
constexpr int64_t kStart = 1700000000000;

class Engine final : public IxoNullFramework {
 public:
  const char* GetTabActivityJson(WindowId window) override {
    // The returned pointer refers to the string in the map, so it holds only until a test replaces
    // that window's report. A window without a report yields null.
    auto it = activity.find(window);
    return it == activity.end() ? nullptr : it->second.c_str();
  }
  bool CloseTab(WindowId window, TabId tab) override {
    // Success is reported although the tab stays in the host's window. That gap between request
    // and effect is what the pending queue is tested on.
    closed.push_back(tab);
    if (on_close) on_close(window, tab);
    return true;
  }
  void CloseWindow(WindowId window) override { closed_windows.push_back(window); }

  std::map<WindowId, std::string> activity;
  std::vector<TabId> closed;
  std::vector<WindowId> closed_windows;
  std::function<void(WindowId, TabId)> on_close;
};

class Host final : public IxoNullArchiveHost {
 public:
  IxoFramework* ArchiveFramework() override { return engine; }
  const WindowSnapshot* FindEngineWindow(WindowId w) override {
    auto it = windows.find(w);
    // A pointer into a std::map stays valid while other windows are added, but not once this one
    // is erased.
    return it == windows.end() ? nullptr : &it->second;
  }
  std::vector<IxoArchiveSpace> ArchiveSpaces() override { return spaces; }
  WindowId EngineWindowForSpace(const std::string& id) override {
    auto it = space_windows.find(id);
    // Zero stands for a space that has no window.
    return it == space_windows.end() ? 0 : it->second;
  }
  std::string TabKind(WindowId, TabId tab) override {
    auto it = kinds.find(tab);
    return it == kinds.end() ? "normal" : it->second;
  }
  std::vector<IxoArchiveKiosk> KioskWindows() override { return kiosks; }
  std::string CurrentSpaceId() override { return "s1"; }
  int32_t KioskIdleMinutes() override { return kiosk_minutes; }
  int64_t KioskEnabledAt() override { return kiosk_enabled_at; }
  void SetKioskIdleMinutes(int32_t minutes, int64_t now) override {
    // The switch-on time is set only on the way from off to on; a change between two nonzero
    // periods keeps the old one.
    if (kiosk_minutes == 0 && minutes != 0) kiosk_enabled_at = now;
    kiosk_minutes = minutes;
  }

  // Removes the tab from its window, as the engine's closing does.
  void Drop(WindowId window, TabId tab) {
    auto& tabs = windows[window].tabs;
    // erase already returns the element after the removed one, so the iterator is advanced only
    // when nothing was erased.
    for (auto it = tabs.begin(); it != tabs.end();) it = it->tab_id == tab ? tabs.erase(it) : it + 1;
  }

  Engine* engine = nullptr;
  std::map<WindowId, WindowSnapshot> windows;
  // The space, its profile "P" and window 1 below match the window made in SetUp; tabs are swept
  // under that profile's setting.
  std::vector<IxoArchiveSpace> spaces{{"s1", "One", "P"}};
  std::map<std::string, WindowId> space_windows{{"s1", 1}};
  std::map<TabId, std::string> kinds;
  std::vector<IxoArchiveKiosk> kiosks;
  int32_t kiosk_minutes = 0;
  int64_t kiosk_enabled_at = 0;
};

WindowSnapshotTab Tab(TabId id, const std::string& url, bool active = false) {
  WindowSnapshotTab t;
  t.tab_id = id;
  t.url = url;
  t.title = "T" + std::to_string(id);
  t.active = active;
  return t;
}

class IxoTabArchiveSweepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The engine is set before Bind, so the archive can't meet a host without one.
    host_.engine = &engine_;
    archive_.Bind(&host_);
    archive_.OpenStore(dir_.path());
    ASSERT_TRUE(archive_.store().IsOpen());
    WindowSnapshot& w = host_.windows[1];
    w.window_id = 1;
    w.profile = "P";
    // Every test starts with an active tab in the window, which no sweep here may close.
    w.tabs.push_back(Tab(1, "https://active.test/", true));
  }
  // Every tab last active `ago` ms before now, as the engine reports it.
  void ReportIdleFor(int64_t ago) {
    std::string json = "[";
    // Covers the tabs present at this moment. The active tab reports 0 whatever `ago` is, as it is
    // in use.
    for (const auto& tab : host_.windows[1].tabs) {
      if (json.size() > 1) json += ",";
      json += "{\"id\":" + std::to_string(tab.tab_id) +
              ",\"lastActiveElapsedMs\":" + std::to_string(tab.active ? 0 : ago) + "}";
    }
    engine_.activity[1] = json + "]";
  }
  // Members' URLs of every listed entry, in URL order (one sweep's entries
  // share their time, so the listing orders them by their random ids).
  std::vector<std::vector<std::string>> Entries() {
    std::vector<std::vector<std::string>> out;
    for (const auto& e : archive_.List("")) {
      std::vector<std::string> urls;
      for (const auto& m : e.members) urls.push_back(m.url);
      out.push_back(urls);
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  // The archive's clock reads this member on each call, so raising it is all it takes to let time
  // pass.
  int64_t now_ = kStart;
  UnixScratchDir dir_;
  Engine engine_;
  Host host_;
  // Declared last, so it is destroyed first, while the host, the engine and the directory it works
  // with still exist.
  IxoTabArchive archive_{[this] { return now_; }};
};

TEST_F(IxoTabArchiveSweepTest, OnlyEligibleIdleUnitsAreArchivedAndSplitsGoAsOne) {
  WindowSnapshot& w = host_.windows[1];
  w.tabs.push_back(Tab(2, "https://idle.test/"));
  w.tabs.push_back(Tab(3, "https://pinned.test/"));
  host_.kinds[3] = "pinned";
  w.tabs.push_back(Tab(4, "https://bound.test/"));
  // A tag alone takes a tab out of the sweep, even though its kind is still "normal".
  w.tabs.back().tag = "row-1";
  w.tabs.push_back(Tab(5, "https://"));  // no host
  for (TabId id : {6, 7}) {
    w.tabs.push_back(Tab(id, "https://pair" + std::to_string(id) + ".test/"));
    w.tabs.back().split_id = "two";
  }
  for (TabId id : {8, 9, 10}) {
    w.tabs.push_back(Tab(id, "https://three" + std::to_string(id) + ".test/"));
    w.tabs.back().split_id = "three";
  }
  WindowSnapshotSplit two;
  two.split_id = "two";
  two.pane_tabs = {6, 7};
  two.layout = 1;
  two.ratio = 0.3;
  WindowSnapshotSplit three;
  three.split_id = "three";
  // Three panes make this split ineligible as a whole: none of 8, 9 and 10 is closed, while the
  // two-pane split goes as one entry.
  three.pane_tabs = {8, 9, 10};
  w.splits = {two, three};
  archive_.SetProfileIdleMinutes("P", 60);

  // Two hours idle is well past the one-hour period, so that the first sweep closing nothing can't
  // be put down to too short a time.
  ReportIdleFor(2 * 3600000);
  archive_.Sweep(0);  // first sight: idle time starts now, whatever the engine says
  EXPECT_TRUE(engine_.closed.empty());
  // Exactly the period, measured from the first sweep, which is enough because the limit is
  // inclusive.
  now_ += 3600000;
  ReportIdleFor(2 * 3600000);
  archive_.Sweep(0);
  EXPECT_EQ(engine_.closed, (std::vector<TabId>{2, 6, 7}));
  // Counts tabs, not entries: 2, 6 and 7 are three tabs but make two entries.
  EXPECT_EQ(archive_.sweep_stats().archived, 3);
  EXPECT_EQ(archive_.sweep_stats().considered, 7);
  EXPECT_TRUE(archive_.List("").empty()) << "entries are listed before their tabs closed";
  // The pair was closed after the single tab, so its entry is last in the queue. Get finds it
  // although List hides it as pending.
  std::optional<IxoTabArchiveRecord> pending =
      archive_.store().Get(archive_.pending_queue().back().record.id);
  ASSERT_TRUE(pending);
  EXPECT_TRUE(pending->isPending);
  // Layout 1 in the window's snapshot is stored as the word "horizontal".
  EXPECT_EQ(pending->splitLayout, "horizontal");
  EXPECT_DOUBLE_EQ(pending->splitRatio, 0.3);

  // Stands in for the engine finishing its work; until the tabs are gone from the window, the
  // entries stay pending.
  for (TabId id : {2, 6, 7}) host_.Drop(1, id);
  archive_.ProcessPendingArchives();
  EXPECT_EQ(Entries(), (std::vector<std::vector<std::string>>{
                           {"https://idle.test/"}, {"https://pair6.test/", "https://pair7.test/"}}));
  EXPECT_TRUE(archive_.being_archived().empty());
}

TEST_F(IxoTabArchiveSweepTest, ASkewedSweepArchivesWithRealTimesAndExcludedPagesAreOnlyClosed) {
  WindowSnapshot& w = host_.windows[1];
  w.tabs.push_back(Tab(2, "https://plain.test/"));
  w.tabs.push_back(Tab(3, "chrome://crash/"));
  w.tabs.push_back(Tab(4, "https://beside.test/"));
  w.tabs.back().split_id = "sp";
  // Index 2 is tab 3, since the active tab from SetUp holds index 0.
  w.tabs[2].split_id = "sp";
  WindowSnapshotSplit split;
  split.split_id = "sp";
  split.pane_tabs = {3, 4};
  w.splits = {split};
  archive_.SetProfileIdleMinutes("P", 720);
  now_ += 1000;
  ReportIdleFor(0);
  // The skew of a day, 86400000 ms, exceeds the period of 720 minutes, 43200000 ms. Units
  // therefore qualify at first sight even though the engine reports no idle time.
  archive_.Sweep(86400000);
  // The ordinary tab goes in; of the split only the crash page is closed.
  EXPECT_EQ(engine_.closed, (std::vector<TabId>{2, 3}));
  EXPECT_EQ(archive_.sweep_stats().archived, 1);
  EXPECT_EQ(archive_.sweep_stats().discarded, 1);
  EXPECT_EQ(archive_.sweep_stats().closed,
            (std::vector<std::string>{"https://plain.test/", "chrome://crash/"}));
  // One queue item per unit, in closing order: first the tab to be stored, then the crash page.
  ASSERT_EQ(archive_.pending_queue().size(), 2u);
  EXPECT_EQ(archive_.pending_queue()[0].record.archivedAt, now_) << "a skewed time was stored";
  EXPECT_TRUE(archive_.pending_queue()[1].closeOnly);
  // Set because tab 4 of the same split stays open.
  EXPECT_TRUE(archive_.pending_queue()[1].moreTabs);

  host_.Drop(1, 2);
  host_.Drop(1, 3);
  archive_.ProcessPendingArchives();
  ASSERT_EQ(archive_.List("").size(), 1u) << "a close-only entry was stored";
  // The rest of the split is now a single tab, archived by the next sweep.
  host_.windows[1].splits.clear();
  host_.windows[1].tabs.back().split_id.clear();
  // The tabs have changed since the last report, so it is built anew before the sweep.
  ReportIdleFor(0);
  archive_.Sweep(86400000);
  EXPECT_EQ(engine_.closed.back(), 4);
}

TEST_F(IxoTabArchiveSweepTest, AnEntryWhoseTabsStayOpenIsWithdrawnAfterFifteenSeconds) {
  host_.windows[1].tabs.push_back(Tab(2, "https://stubborn.test/"));
  // A period of -1 is one second, so the 5000 ms added below are more than enough.
  archive_.SetProfileIdleMinutes("P", -1);
  ReportIdleFor(0);
  archive_.Sweep(0);
  now_ += 5000;
  ReportIdleFor(5000);
  archive_.Sweep(0);
  ASSERT_EQ(archive_.pending_queue().size(), 1u);
  // Copied out now, because the withdrawal empties the queue and the id is needed afterwards to
  // show that the row is gone.
  const std::string id = archive_.pending_queue()[0].record.id;
  int notified = 0;
  // Added after the sweep, so the count covers only what happens to the waiting entry.
  archive_.AddListener([&] { ++notified; });
  // One millisecond short of the limit: the row is still stored and no listener has been told.
  now_ += 14999;
  archive_.ProcessPendingArchives();
  EXPECT_TRUE(archive_.store().Get(id));
  EXPECT_EQ(notified, 0);
  // At exactly 15000 ms the entry is given up, its row is deleted and the listener runs once.
  now_ += 1;
  archive_.ProcessPendingArchives();
  EXPECT_FALSE(archive_.store().Get(id));
  EXPECT_EQ(notified, 1);
  EXPECT_TRUE(archive_.pending_queue().empty());
  EXPECT_TRUE(archive_.being_archived().empty());
}

TEST_F(IxoTabArchiveSweepTest, AfterAReopenEveryRowReadBackIsWrittenUnderItsUnitsProfile) {
  host_.windows[1].tabs.push_back(Tab(2, "https://idle.test/"));
  host_.windows[1].tabs.push_back(Tab(3, "https://used.test/"));
  archive_.SetProfileIdleMinutes("P", 720);
  ReportIdleFor(0);
  // Writes the first activity rows, all at kStart; the later offsets are measured from there.
  archive_.Sweep(0);
  // Every write of an activity row from now on is recorded beside it; the idle
  // tab's row names a profile that no longer holds it.
  archive_.OpenStore(std::wstring());
  // The trigger fires on inserts, so the UPDATE that plants the wrong profile leaves no trace in
  // `written`.
  ASSERT_EQ(dir_.Sqlite(kTabArchiveDatabaseName,
                        "CREATE TABLE written (key TEXT); CREATE TRIGGER noteWrite AFTER INSERT ON "
                        "tabArchiveActivity BEGIN INSERT INTO written VALUES (new.key); END; "
                        "UPDATE tabArchiveActivity SET profileId = 'Old' WHERE key LIKE '%idle%';"),
            "");
  archive_.OpenStore(dir_.path());
  now_ += 60000;
  // The idle tab was last seen at the first sweep; the other one just now.
  engine_.activity[1] = R"([{"id":1,"lastActiveElapsedMs":0},{"id":2,"lastActiveElapsedMs":60000},)"
                        R"({"id":3,"lastActiveElapsedMs":0}])";
  archive_.Sweep(0);
  archive_.OpenStore(std::wstring());
  // The separator in the keys is turned into a space to make them readable. The first three lines
  // show one write per key; the rest show profile and time, with the idle tab still at offset 0
  // but moved from "Old" to "P".
  EXPECT_EQ(dir_.Sqlite(kTabArchiveDatabaseName,
                        "SELECT replace(key, char(31), ' ') FROM written ORDER BY 1; "
                        "SELECT replace(key, char(31), ' '), profileId, lastUsedAt - " +
                            std::to_string(kStart) + " FROM tabArchiveActivity ORDER BY 1;"),
            "P s1 https://active.test/\n"
            "P s1 https://idle.test/\n"
            "P s1 https://used.test/\n"
            "P s1 https://active.test/|P|60000\n"
            "P s1 https://idle.test/|P|0\n"
            "P s1 https://used.test/|P|60000\n");
}

TEST_F(IxoTabArchiveSweepTest, TheSweepTimerFollowsTheShortestSetting) {
  archive_.Start();
  ASSERT_NE(archive_.scheduler_window(), nullptr);
  // Without any setting the period is five minutes, and a default of 360 minutes doesn't lengthen
  // it. Shorter settings pull it down: 1 minute gives 60000 ms, -1 (one second) gives 1000 ms.
  EXPECT_EQ(archive_.sweep_period(), 300000u);
  archive_.SetDefaultIdleMinutes(360);
  EXPECT_EQ(archive_.sweep_period(), 300000u);
  archive_.SetProfileIdleMinutes("P", 1);
  EXPECT_EQ(archive_.sweep_period(), 60000u);
  // "Q" has no space or window here, yet its setting still counts towards the shortest.
  archive_.SetProfileIdleMinutes("Q", -1);
  EXPECT_EQ(archive_.sweep_period(), 1000u);
  archive_.Stop();
  EXPECT_EQ(archive_.sweep_period(), 0u);
  archive_.Start();
  // A repeated Start is allowed and leaves the archive started.
  archive_.Start();
  EXPECT_TRUE(archive_.started());
}

TEST_F(IxoTabArchiveSweepTest, AnIdleKioskWindowIsClosedAndArchivedAsAKioskEntry) {
  WindowSnapshot& kiosk = host_.windows[9];
  kiosk.window_id = 9;
  kiosk.profile = "P";
  kiosk.tabs.push_back(Tab(90, "https://kiosk.test/"));
  host_.kiosks.push_back({9, nullptr});
  engine_.activity[9] = R"([{"id":90,"lastActiveElapsedMs":0}])";
  // Two seconds, given as the default; "P" gets no period of its own, so the kiosk window follows
  // the default.
  archive_.SetDefaultIdleMinutes(-2);
  // The first sweep merely notes the kiosk tab, as with ordinary tabs; its idle time runs from
  // here.
  archive_.Sweep(0);
  EXPECT_TRUE(engine_.closed_windows.empty());
  now_ += 2000;
  engine_.activity[9] = R"([{"id":90,"lastActiveElapsedMs":2000}])";
  archive_.Sweep(0);
  // The window is closed as a whole, through CloseWindow rather than tab by tab.
  EXPECT_EQ(engine_.closed_windows, (std::vector<WindowId>{9}));
  // Both the window and its kiosk listing go, as they would once the engine had closed it, so the
  // entry can be completed.
  host_.windows.erase(9);
  host_.kiosks.clear();
  archive_.ProcessPendingArchives();
  ASSERT_EQ(archive_.List("").size(), 1u);
  EXPECT_TRUE(archive_.List("")[0].fromKiosk);
  // Window 9 belongs to no space, and the entry carries the id that the host gives as the current
  // space.
  EXPECT_EQ(archive_.List("")[0].spaceId, "s1");
}

}  // namespace
}  // namespace ixo_client
