// The stand-in engine's session between runs: what one run leaves in its
// session file comes back at the next cold start, with tabs and bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common/ixo_test_util.h"
#include "ixo_engine_test_delegate.h"
#include "ixo_stand_in_framework.h"

namespace ixo_engine {
namespace {

using ixo_engine_test::PumpMessagesUntil;
using ixo_engine_test::RecordingEngineDelegate;

// The file's text; empty while it does not exist.
std::string TextOf(const std::wstring& path) {
  // WaitForFile polls from before the first write, so a missing file is an ordinary state here and
  // is never passed to the reader.
  if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return {};
  return ixo_test::ReadFileBytes(path);
}

// Each call of Run stands for one run of the browser. All runs in a test share path_, so a second
// engine reads what the first one wrote.
class StandInSessionTest : public ::testing::Test {
 protected:
  std::unique_ptr<IxoStandInFramework> Run(RecordingEngineDelegate* delegate) {
    IxoStandInFramework::Options o;
    o.show_windows = false;
    o.session_path = path_;
    // The engine keeps using the delegate after this returns, so callers declare the delegate
    // before the engine and thereby destroy it later.
    auto fw = std::make_unique<IxoStandInFramework>(o, delegate);
    EXPECT_TRUE(fw->Start());
    return fw;
  }
  // The session timer writes a state once it has held for a second.
  bool WaitForFile(const std::string& needle) {
    // Four seconds leave ample room for the one second a state must hold before it is written.
    return PumpMessagesUntil(
        [&] { return TextOf(path_).find(needle) != std::string::npos; }, 4000);
  }

  // path_ is initialised from dir_, so dir_ has to be declared first.
  ixo_test::TempDir dir_;
  std::wstring path_ = dir_.Child(L"StandInSession.jsonl");
};

TEST_F(StandInSessionTest, WindowsComeBackWithTheirTabsBoundsAndActiveTab) {
  WindowId first = 0;
  {
    RecordingEngineDelegate delegate;
    auto fw = Run(&delegate);
    first = fw->OpenWindowForTesting(ixo_framework::kUser, "Default", "A", "https://a.example/");
    TabId tab = 0;
    fw->OpenTab(&tab, first, "https://b.example/");
    ASSERT_NE(tab, 0);
    SetWindowPos(fw->FindWindow(first)->top, nullptr, 140, 90, 700, 500, SWP_NOZORDER);
    // Opened last, so a file that names this window was written after the added tab and the move
    // of the first window.
    fw->OpenWindowForTesting(ixo_framework::kUser, "Default", "C", "https://c.example/");
    ASSERT_TRUE(WaitForFile("https://c.example/"));
    ASSERT_TRUE(WaitForFile("https://b.example/"));
  }
  RecordingEngineDelegate delegate;
  // Runs inside RunColdStart. The single receipt asserted later proves that this check did run.
  delegate.on_receipt = [&](const std::string&) {
    // The restored windows are announced before the receipt.
    EXPECT_EQ(std::count_if(delegate.order.begin(), delegate.order.end(),
                            [](const std::string& e) { return e.rfind("created:", 0) == 0; }),
              2);
  };
  auto fw = Run(&delegate);
  // Loading only fills session_windows(); the windows themselves open in RunColdStart, which
  // therefore comes second.
  ASSERT_TRUE(fw->LoadSessionFile());
  ASSERT_EQ(fw->session_windows().size(), 2u);
  fw->RunColdStart(/*send_receipt=*/true);
  ASSERT_EQ(delegate.receipts.size(), 1u);
  // Restored windows get new ids, so the window is found by the old id it was restored from and
  // not by its place among the arrivals.
  const auto restored = std::find_if(delegate.arrivals.begin(), delegate.arrivals.end(),
                                     [&](const auto& a) { return a.restored_from == first; });
  ASSERT_NE(restored, delegate.arrivals.end());
  const IxoStandInFramework::WindowModel* w = fw->FindWindow(restored->window);
  ASSERT_NE(w, nullptr);
  EXPECT_GT(w->id, first) << "new ids stay above the last session's";
  ASSERT_EQ(w->tabs.size(), 2u);
  EXPECT_EQ(w->tabs[0].url, "https://a.example/");
  EXPECT_EQ(w->tabs[1].url, "https://b.example/");
  // The active tab is an index: 1 is b.example, which became active when it was opened.
  EXPECT_EQ(w->active, 1u);
  RECT r{};
  GetWindowRect(w->top, &r);
  EXPECT_EQ(r.left, 140);
  EXPECT_EQ(r.top, 90);
  EXPECT_EQ(r.right - r.left, 700);
  EXPECT_EQ(r.bottom - r.top, 500);
}

// A quit closes the windows one by one; the next run still gets them all.
TEST_F(StandInSessionTest, ClosingEveryWindowKeepsTheSessionOfBefore) {
  {
    RecordingEngineDelegate delegate;
    auto fw = Run(&delegate);
    WindowId a = fw->OpenWindowForTesting(ixo_framework::kUser, "Default", "A", "https://a.example/");
    WindowId b = fw->OpenWindowForTesting(ixo_framework::kUser, "Default", "B", "https://b.example/");
    ASSERT_TRUE(WaitForFile("https://b.example/"));
    fw->RequestClose(a);
    // A condition that is never true simply pumps for the given time. 100 ms is below the second a
    // state must hold, so the state with only the second window left does not last long enough to
    // be written.
    PumpMessagesUntil([] { return false; }, 100);
    fw->RequestClose(b);
    // 1600 ms is long enough for the state without windows to come due, yet both windows must
    // still be in the file for the next run.
    PumpMessagesUntil([] { return false; }, 1600);
  }
  RecordingEngineDelegate delegate;
  auto fw = Run(&delegate);
  ASSERT_TRUE(fw->LoadSessionFile());
  EXPECT_EQ(fw->session_windows().size(), 2u);
}

// Each profile's restore setting decides whether its windows come back; the
// setting given in this run before the cold start wins over the file's.
TEST_F(StandInSessionTest, TheRestoreSettingDecidesPerProfile) {
  // For example, {false, 1, 1} stores the setting as off, turns it on in the second run before
  // loading, and expects the one window back.
  struct Case {
    bool stored;
    int now;  // -1: not told in this run
    size_t windows;
  } cases[] = {{true, -1, 1}, {false, -1, 0}, {false, 1, 1}, {true, 0, 0}};
  for (const Case& c : cases) {
    // Every case uses the same URL, so a file left by the case before would satisfy WaitForFile at
    // once.
    DeleteFileW(path_.c_str());
    {
      RecordingEngineDelegate delegate;
      auto fw = Run(&delegate);
      fw->SetProfileRestoreSession("Default", c.stored);
      fw->OpenWindowForTesting(ixo_framework::kUser, "Default", "A", "https://a.example/");
      // Holds for the cases with restore off as well: the window is written anyway, and the
      // setting takes effect when the file is loaded.
      ASSERT_TRUE(WaitForFile("https://a.example/"));
    }
    RecordingEngineDelegate delegate;
    auto fw = Run(&delegate);
    // Has to precede LoadSessionFile, because the loaded list is already filtered by the setting.
    if (c.now >= 0) fw->SetProfileRestoreSession("Default", c.now == 1);
    ASSERT_TRUE(fw->LoadSessionFile());
    EXPECT_EQ(fw->session_windows().size(), c.windows) << c.stored << " " << c.now;
  }
}

TEST_F(StandInSessionTest, DamagedLinesAreSkipped) {
  // The first line is not JSON, the second has text for a window id and the third has no URLs, so
  // all three are dropped. The fourth has a valid id and URL and is kept despite its odd bounds
  // and active index.
  ixo_test::WriteFileBytes(
      path_,
      "not json\n{\"window\":\"x\",\"profile\":\"Default\",\"urls\":[\"https://x.example/\"]}\n"
      "{\"window\":5,\"profile\":\"Default\",\"urls\":[]}\n"
      "{\"window\":7,\"profile\":\"Default\",\"bounds\":[10,10,5,5],\"active\":9,"
      "\"titles\":[\"T\"],\"urls\":[\"https://t.example/\"]}\n");
  RecordingEngineDelegate delegate;
  auto fw = Run(&delegate);
  ASSERT_TRUE(fw->LoadSessionFile());
  ASSERT_EQ(fw->session_windows().size(), 1u);
  const auto& w = fw->session_windows().front();
  EXPECT_EQ(w.id, 7);
  EXPECT_EQ(w.url, "https://t.example/");
  // Bad details are replaced and do not cost the window: bounds of 10,10,5,5 load as an empty
  // rectangle, and active 9 with a single tab becomes 0.
  EXPECT_TRUE(IsRectEmpty(&w.bounds));
  EXPECT_EQ(w.active, 0u);
}

// A split line belongs to the window line before it; one that names no tab of
// that window, a tab twice, a tab of another split or one pane leaves no split.
TEST_F(StandInSessionTest, OnlyWholeSplitsOfTheirOwnWindowComeBack) {
  // Three tabs give the pane indexes 0 to 2. Bounds and active index are left out, which does not
  // stop the window from loading.
  const std::string window =
      "{\"window\":7,\"profile\":\"Default\",\"titles\":[\"A\",\"B\",\"C\"],"
      "\"urls\":[\"https://a.example/\",\"https://b.example/\",\"https://c.example/\"]}\n";
  // Panes are tab indexes, so [0,3] points past the last tab. In the last case tab 1 already
  // belongs to the first split, so the second split is dropped whole and the first stays.
  struct Case {
    const char* name;
    std::string lines;
    std::vector<std::string> panes;  // of the one split that comes back; none: no split
  } cases[] = {
      {"kept", window + "{\"split\":7,\"profile\":\"Default\",\"panes\":[2,0],\"layout\":"
                        "\"horizontal\",\"ratio\":0.25}\n",
       {"https://c.example/", "https://a.example/"}},
      {"another window's", window + "{\"split\":8,\"profile\":\"Default\",\"panes\":[0,1]}\n", {}},
      {"before its window", "{\"split\":7,\"profile\":\"Default\",\"panes\":[0,1]}\n" + window, {}},
      {"a lost tab", window + "{\"split\":7,\"profile\":\"Default\",\"panes\":[0,3]}\n", {}},
      {"a tab twice", window + "{\"split\":7,\"profile\":\"Default\",\"panes\":[1,1]}\n", {}},
      {"one pane", window + "{\"split\":7,\"profile\":\"Default\",\"panes\":[1]}\n", {}},
      {"a tab of another split",
       window + "{\"split\":7,\"profile\":\"Default\",\"panes\":[0,1]}\n"
                "{\"split\":7,\"profile\":\"Default\",\"panes\":[1,2]}\n",
       {"https://a.example/", "https://b.example/"}},
  };
  for (const Case& c : cases) {
    ixo_test::WriteFileBytes(path_, c.lines);
    RecordingEngineDelegate delegate;
    auto fw = Run(&delegate);
    ASSERT_TRUE(fw->LoadSessionFile()) << c.name;
    fw->RunColdStart(/*send_receipt=*/true);
    ASSERT_EQ(delegate.arrivals.size(), 1u) << c.name;
    const IxoStandInFramework::WindowModel* w = fw->FindWindow(delegate.arrivals[0].window);
    ASSERT_NE(w, nullptr) << c.name;
    // A rejected split line costs only the split; the window keeps its three tabs in every case.
    ASSERT_EQ(w->tabs.size(), 3u) << c.name;
    std::vector<std::string> panes;
    if (!w->splits.empty()) {
      // Tab ids are new in each run, so panes are compared by URL. The outer loop goes by pane to
      // keep pane order: [2,0] yields c then a, where going by tab would yield a then c.
      for (TabId tab : w->splits[0].panes)
        for (const auto& t : w->tabs)
          if (t.id == tab) panes.push_back(t.url);
    }
    EXPECT_EQ(panes, c.panes) << c.name;
    EXPECT_LE(w->splits.size(), 1u) << c.name;
    if (std::string(c.name) == "kept") {
      ASSERT_FALSE(w->splits.empty());
      EXPECT_DOUBLE_EQ(w->splits[0].ratio, 0.25);
      // The model holds the layout as a number, and "horizontal" in the file loads as 1.
      EXPECT_EQ(w->splits[0].layout, 1);
    }
  }
}

}  // namespace
}  // namespace ixo_engine
