// A restart on one user-data directory, through the engine's own start-up and
// the product's coordinator: the windows of the last run come back with their
// tabs, their frames and the chosen layout; every Space with its tabs, a split
// as a split, a pinned page once, a maximised window where it stood, and the
// restored pages add no visits to History; incognito, agent and peek windows
// do not come back, nor a window closed while another stayed open.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <memory>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_app_menu.h"
#include "ixo_command_ids.h"
#include "ixo_coordinator_app_menu_click.h"
#include "ixo_space_kinds.h"
#include "ixo_coordinator.h"
#include "ixo_coordinator_events.h"
#include "ixo_coordinator_test_util.h"
#include "ixo_json_reader.h"
#include "ixo_built_in_coordinator.h"
#include "ixo_caption_island.h"
#include "ixo_modal_loop.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_shell_window_menus.h"
#include "ixo_space_manager.h"
#include "ixo_spaces_strip.h"
#include "ixo_stand_in_visits.h"
#include "ixo_stand_in_engine.h"
#include "ixo_stand_in_framework.h"
#include "ixo_switches.h"
#include "ixo_text_conversion.h"
#include "server/ixo_test_server_client.h"

namespace ixo_client {
namespace {

bool PumpUntil(const std::function<bool()>& done, ULONGLONG ms = 8000) {
  const ULONGLONG until = GetTickCount64() + ms;
  while (!done() && GetTickCount64() < until) ixo_test::PumpMessagesFor(20);
  return done();
}

// One run of the product: the coordinator and the stand-in engine started as
// the engine starts its browser process.
class ProductRun {
 public:
  // chromium: the DevTools address of a Chromium behind the pages, "" for none.
  explicit ProductRun(const std::wstring& dir, const std::string& chromium = "")
      : coordinator_(std::make_unique<IxoCoordinator>()),
        session_file_(dir + L"\\StandInSession.jsonl") {
    ixo_engine::StandInRunOptions options;
    options.user_data_dir = WideToUtf8(dir);
    options.startup_url = "https://start.example/";
    ixo_engine::IxoStandInFramework::Options fw;
    fw.show_windows = false;
    fw.chromium_address = chromium;
    engine_ = ixo_engine::StartStandInEngine(coordinator_->delegate(), options, fw);
  }
  ~ProductRun() {
    coordinator_.reset();
    SetModalFramework(nullptr);
    engine_.reset();
    RestoreTestLogging();
    ReparseProcessSwitchesForTesting();
  }
  ProductRun(const ProductRun&) = delete;
  ProductRun& operator=(const ProductRun&) = delete;

  IxoCoordinator& coordinator() { return *coordinator_; }
  ixo_engine::IxoStandInFramework* engine() { return engine_.get(); }
  // Until the engine's session file holds the windows as they are now: it
  // keeps a state once it has held for a second.
  ::testing::AssertionResult WaitUntilStateKept() {
    return ixo_test::WaitForState(
        [&] { return ixo_test::ReadIfThere(session_file_) == engine_->SessionFileText(); },
        "the engine to keep the windows' state in its session file");
  }
  int64_t IdOf(IxoShellWindow* shell) {
    for (const auto& [id, entry] : coordinator_->shell_table().shells())
      if (entry.shell.get() == shell) return id;
    return 0;
  }
  std::vector<IxoShellWindow*> Shells() {
    std::vector<IxoShellWindow*> out;
    for (const auto& [id, entry] : coordinator_->shell_table().shells()) {
      auto* shell = dynamic_cast<IxoShellWindow*>(entry.shell.get());
      if (shell && shell->window_handle()) out.push_back(shell);
    }
    return out;
  }
  // The engine window a shell window shows, with its tabs.
  const ixo_engine::IxoStandInFramework::WindowModel* EngineOf(IxoShellWindow* shell) {
    for (ixo_framework::WindowId id : engine_->window_ids()) {
      const auto* w = engine_->FindWindow(id);
      if (w && w->top && GetAncestor(w->top, GA_ROOT) == shell->window_handle()) return w;
    }
    return nullptr;
  }

 private:
  std::unique_ptr<IxoCoordinator> coordinator_;
  std::unique_ptr<ixo_engine::IxoStandInFramework> engine_;
  std::wstring session_file_;
};

RECT FrameOf(IxoShellWindow* shell) {
  RECT r{};
  GetWindowRect(shell->window_handle(), &r);
  return r;
}

std::vector<std::string> UrlsOf(const ixo_engine::IxoStandInFramework::WindowModel* w) {
  std::vector<std::string> urls;
  if (w) {
    for (const auto& t : w->tabs) urls.push_back(t.url);
  }
  return urls;
}

TEST(IxoCoordinatorRestartTest, TwoWindowsComeBackWithTheirTabsFramesAndLayout) {
  ixo_test::TempDir dir;
  // Past the first-run window, as a returning user is.
  ixo_test::WriteFileBytes(dir.Child(L"IxoPreferences.json"), R"({"schema":1,"skipOnboarding":true})");
  const RECT frames[2] = {{60, 50, 960, 650}, {200, 120, 1180, 760}};
  std::vector<std::vector<std::string>> tabs_before;
  {
    ProductRun run(dir.path());
    ASSERT_NE(run.engine(), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return run.Shells().size() == 1; }));
    run.coordinator().preferences().SetLayoutMode(kIxoShellLayoutBalanced);
    run.engine()->OpenWindowForTesting(ixo_framework::kUser, "Default", "Two",
                                       "https://two.example/");
    ASSERT_TRUE(PumpUntil([&] { return run.Shells().size() == 2; }));
    std::vector<IxoShellWindow*> shells = run.Shells();
    ixo_framework::TabId tab = 0;
    const auto* first = run.EngineOf(shells[0]);
    ASSERT_NE(first, nullptr);
    run.engine()->OpenTab(&tab, first->id, "https://second-tab.example/");
    for (int i = 0; i < 2; ++i) {
      const RECT& f = frames[i];
      SetWindowPos(shells[i]->window_handle(), nullptr, f.left, f.top, f.right - f.left,
                   f.bottom - f.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    for (IxoShellWindow* shell : shells) {
      EXPECT_EQ(shell->layout_mode(), kIxoShellLayoutBalanced);
      tabs_before.push_back(UrlsOf(run.EngineOf(shell)));
    }
    ASSERT_TRUE(run.WaitUntilStateKept());
    run.coordinator().window_lifecycle().Quit("test");
    ASSERT_TRUE(PumpUntil([&] { return run.engine()->window_ids().empty(); }));
  }
  ASSERT_EQ(tabs_before.size(), 2u);
  ASSERT_EQ(tabs_before[0].size() + tabs_before[1].size(), 3u);

  const std::wstring session_file = dir.Child(L"StandInSession.jsonl");
  ASSERT_TRUE(ixo_test::FileExists(session_file)) << "the engine kept its session";
  const std::string session = ixo_test::ReadFileBytes(session_file);
  ProductRun again(dir.path());
  ASSERT_NE(again.engine(), nullptr);
  ASSERT_TRUE(PumpUntil([&] { return again.Shells().size() == 2; }))
      << again.Shells().size() << " windows from the session\n" << session;
  // A fresh window besides them would have arrived before this.
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(again.Shells().size(), 2u) << "no fresh window besides the restored ones";
  std::vector<std::vector<std::string>> tabs_after;
  std::vector<RECT> frames_after;
  for (IxoShellWindow* shell : again.Shells()) {
    EXPECT_EQ(shell->layout_mode(), kIxoShellLayoutBalanced);
    tabs_after.push_back(UrlsOf(again.EngineOf(shell)));
    frames_after.push_back(FrameOf(shell));
  }
  for (int i = 0; i < 2; ++i) {
    bool found = false;
    for (size_t j = 0; j < tabs_after.size(); ++j) {
      if (tabs_after[j] != tabs_before[i]) continue;
      found = true;
      EXPECT_TRUE(EqualRect(&frames_after[j], &frames[i]))
          << "window " << i << " at " << frames_after[j].left << "," << frames_after[j].top
          << " " << frames_after[j].right << "," << frames_after[j].bottom;
    }
    EXPECT_TRUE(found) << "the tabs of window " << i << " came back";
  }
}

// --- What a restart keeps of a window ------------------------------------------------

constexpr char kReturningUser[] = R"({"schema":1,"skipOnboarding":true})";

size_t ActiveOf(const ixo_engine::IxoStandInFramework::WindowModel* w) {
  return w ? w->active : static_cast<size_t>(-1);
}

bool MovePointer(POINT p) {
  return ixo_test::RunXdotool(L"mousemove " + std::to_wstring(p.x) + L" " + std::to_wstring(p.y));
}

void ScreenshotShell(IxoShellWindow* shell, const wchar_t* name) {
  ASSERT_TRUE(ixo_test::WaitForPainted(shell->window_handle()));
  RECT area{};
  GetWindowRect(shell->window_handle(), &area);
  MONITORINFO monitor{sizeof(monitor)};
  if (GetMonitorInfoW(MonitorFromWindow(shell->window_handle(), MONITOR_DEFAULTTONEAREST),
                      &monitor))
    IntersectRect(&area, &area, &monitor.rcMonitor);
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr, ixo_test::ExeDir() + L"\\" + name));
}

// The one shell window of a run, in front with the keyboard.
IxoShellWindow* FrontShell(ProductRun& run) {
  if (!PumpUntil([&] { return run.Shells().size() == 1; })) return nullptr;
  IxoShellWindow* shell = run.Shells().front();
  SetForegroundWindow(shell->window_handle());
  EXPECT_TRUE(ixo_test::WaitForForeground(shell->window_handle()));
  return shell;
}

// The user quits with Exit once the engine has kept the state (it writes a
// state that has held for a second).
void ExitAfterSettling(ProductRun& run) {
  ASSERT_TRUE(run.WaitUntilStateKept());
  run.coordinator().window_lifecycle().Quit("test");
  ASSERT_TRUE(PumpUntil([&] { return run.engine()->window_ids().empty(); }));
}

// The user closes the window with its close button, in the performance
// layout's caption island: touched, it slides in; then the click.
void CloseWithCaptionButton(ProductRun& run, IxoShellWindow* shell) {
  ASSERT_TRUE(run.WaitUntilStateKept());
  HWND window = shell->window_handle();
  IxoCaptionIsland& island = shell->hosts()->caption();
  ShellCaptionLayout l;
  shell->hosts()->caption_host().CaptionLayout(&l);
  RECT close = l.close;
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&close), 2);
  ASSERT_TRUE(MovePointer(POINT{(close.left + close.right) / 2, close.top + 3}));
  ASSERT_TRUE(PumpUntil([&] { return island.revealed(); }, 10000));
  // Slid in far enough to hold the close button under the pointer.
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] {
        RECT slid{};
        return GetWindowRect(island.island_window(), &slid) && slid.bottom > (close.top + close.bottom) / 2;
      },
      "the caption island to slide in over the close button"));
  ASSERT_TRUE(MovePointer(POINT{(close.left + close.right) / 2, (close.top + close.bottom) / 2}));
  ASSERT_TRUE(PumpUntil([&] { return island.hot() == HTCLOSE; }, 10000));
  ASSERT_TRUE(ixo_test::RunXdotool(L"click 1"));
  ASSERT_TRUE(PumpUntil([&] { return run.engine()->window_ids().empty(); }))
      << "the close button closed the window and all its Spaces";
}

// Two Spaces, each with tabs of its own and another tab active; the user left
// on the first one and closed the window with its close button. Both Spaces
// come back with all their tabs in order, and the one the user goes to with
// Ctrl+Alt+Right shows its own active tab.
TEST(IxoCoordinatorRestartTest, EverySpaceComesBackWithItsTabsInOrderAndItsActiveTab) {
  ixo_test::TempDir dir;
  ixo_test::WriteFileBytes(dir.Child(L"IxoPreferences.json"), kReturningUser);
  const std::vector<std::string> first_urls = {"https://start.example/", "https://one-b.example/",
                                               "https://one-c.example/"};
  const std::vector<std::string> second_urls = {
      "https://two-a.example/", "https://two-b.example/", "https://two-c.example/",
      "https://two-d.example/", "https://two-e.example/"};
  std::string first_space, second_space;
  {
    ProductRun run(dir.path());
    ASSERT_NE(run.engine(), nullptr);
    IxoShellWindow* shell = FrontShell(run);
    ASSERT_NE(shell, nullptr);
    run.coordinator().preferences().SetLayoutMode(kIxoShellLayoutPerformance);
    SetWindowPos(shell->window_handle(), HWND_TOP, 140, 100, 1000, 640, SWP_SHOWWINDOW);
    first_space = shell->CurrentSpaceId();
    const ixo_framework::WindowId first = shell->ActiveBrowserId();
    ASSERT_GT(first, 0);
    for (size_t i = 1; i < first_urls.size(); ++i) {
      ixo_framework::TabId tab = 0;
      run.engine()->OpenTab(&tab, first, first_urls[i].c_str());
    }
    run.engine()->ActivateTab(first, run.engine()->FindWindow(first)->tabs[1].id);
    ASSERT_EQ(UrlsOf(run.engine()->FindWindow(first)), first_urls);

    run.coordinator().windows().CreateNumberedSpace(run.IdOf(shell), /*with_new_profile=*/false);
    ASSERT_TRUE(PumpUntil([&] {
      return !shell->CurrentSpaceId().empty() && shell->CurrentSpaceId() != first_space &&
             shell->ActiveBrowserId() > 0 && shell->ActiveBrowserId() != first;
    }));
    second_space = shell->CurrentSpaceId();
    const ixo_framework::WindowId second = shell->ActiveBrowserId();
    run.engine()->NavigateWindow(second, second_urls[0].c_str());
    for (size_t i = 1; i < second_urls.size(); ++i) {
      ixo_framework::TabId tab = 0;
      run.engine()->OpenTab(&tab, second, second_urls[i].c_str());
    }
    run.engine()->ActivateTab(second, run.engine()->FindWindow(second)->tabs[2].id);
    ASSERT_EQ(UrlsOf(run.engine()->FindWindow(second)), second_urls);
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());

    // Back to the first Space, as the user goes.
    SetForegroundWindow(shell->window_handle());
    ASSERT_TRUE(ixo_test::RunXdotool(L"key ctrl+alt+Left"));
    ASSERT_TRUE(PumpUntil([&] { return shell->CurrentSpaceId() == first_space; }));
    ASSERT_NO_FATAL_FAILURE(CloseWithCaptionButton(run, shell));
  }
  const std::string session = ixo_test::ReadFileBytes(dir.Child(L"StandInSession.jsonl"));

  ProductRun again(dir.path());
  ASSERT_NE(again.engine(), nullptr);
  IxoShellWindow* shell = FrontShell(again);
  ASSERT_NE(shell, nullptr) << session;
  EXPECT_EQ(shell->CurrentSpaceId(), first_space);
  const auto* first = again.engine()->FindWindow(shell->ActiveBrowserId());
  EXPECT_EQ(UrlsOf(first), first_urls) << session;
  EXPECT_EQ(ActiveOf(first), 1u);

  ASSERT_TRUE(ixo_test::RunXdotool(L"key ctrl+alt+Right"));
  ASSERT_TRUE(PumpUntil([&] {
    return shell->CurrentSpaceId() == second_space &&
           again.engine()->FindWindow(shell->ActiveBrowserId()) != nullptr;
  })) << "the user went to the other Space; session:\n" << session;
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  const auto* second = again.engine()->FindWindow(shell->ActiveBrowserId());
  EXPECT_EQ(UrlsOf(second), second_urls) << session;
  EXPECT_EQ(ActiveOf(second), 2u);
  ScreenshotShell(shell, L"restart_second_space.png");
}

// A split of two tabs (the later tab in the first pane, at a third of the
// width), a pinned page and a maximised window: after Exit and a new start the
// split is the same split, the pinned page is its row's one tab, and the
// window opens where it stood before it was maximised, not maximised.
TEST(IxoCoordinatorRestartTest, ASplitAPinnedPageAndAMaximisedWindowComeBackAsTheyWere) {
  ixo_test::TempDir dir;
  ixo_test::WriteFileBytes(dir.Child(L"IxoPreferences.json"), kReturningUser);
  const RECT normal{120, 90, 1020, 690};
  const std::string pinned_url = "https://pinned.example/";
  const std::vector<std::string> split_urls = {"https://right.example/", "https://start.example/"};
  std::string row;
  {
    ProductRun run(dir.path());
    ASSERT_NE(run.engine(), nullptr);
    IxoShellWindow* shell = FrontShell(run);
    ASSERT_NE(shell, nullptr);
    SetWindowPos(shell->window_handle(), nullptr, normal.left, normal.top,
                 normal.right - normal.left, normal.bottom - normal.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    const ixo_framework::WindowId window = shell->ActiveBrowserId();
    ASSERT_GT(window, 0);
    ixo_framework::TabId middle = 0, right = 0, pinned = 0;
    run.engine()->OpenTab(&middle, window, "https://middle.example/");
    run.engine()->OpenTab(&right, window, split_urls[0].c_str());
    run.engine()->OpenTab(&pinned, window, pinned_url.c_str());
    const ixo_framework::TabId start = run.engine()->FindWindow(window)->tabs[0].id;
    const char* split = run.engine()->CreateSplit(window, right, start, "horizontal");
    ASSERT_NE(split, nullptr);
    const std::string split_id = split;
    ASSERT_TRUE(run.engine()->UpdateSplit(window, split_id.c_str(), "", 0.3));
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    run.coordinator().window_cache().Refresh(run.engine(), window);
    row = run.coordinator().saved_rows().SaveTabAsRow(run.IdOf(shell), pinned, 0, false, "", -1, true);
    ASSERT_FALSE(row.empty());
    run.engine()->ActivateTab(window, middle);
    ShowWindow(shell->window_handle(), SW_MAXIMIZE);
    ASSERT_TRUE(PumpUntil([&] { return IsZoomed(shell->window_handle()) != FALSE; }));
    ScreenshotShell(shell, L"restart_layout_before.png");
    ASSERT_NO_FATAL_FAILURE(ExitAfterSettling(run));
  }
  const std::string session = ixo_test::ReadFileBytes(dir.Child(L"StandInSession.jsonl"));

  ProductRun again(dir.path());
  ASSERT_NE(again.engine(), nullptr);
  IxoShellWindow* shell = FrontShell(again);
  ASSERT_NE(shell, nullptr) << session;
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  const ixo_framework::WindowId window = shell->ActiveBrowserId();
  const auto* w = again.engine()->FindWindow(window);
  ASSERT_NE(w, nullptr);
  ScreenshotShell(shell, L"restart_layout_after.png");

  // The split: the same panes in the same order, at the same size.
  EXPECT_EQ(w->splits.size(), 1u) << "the split came back as separate tabs\n" << session;
  if (!w->splits.empty()) {
    std::vector<std::string> panes;
    for (ixo_framework::TabId tab : w->splits[0].panes)
      for (const auto& t : w->tabs)
        if (t.id == tab) panes.push_back(t.url);
    EXPECT_EQ(panes, split_urls);
    EXPECT_NEAR(w->splits[0].ratio, 0.3, 1e-6);
    EXPECT_EQ(w->splits[0].layout, 1);
    const WindowSnapshot* cached = again.coordinator().window_cache().Find(window);
    ASSERT_NE(cached, nullptr);
    EXPECT_NE(again.coordinator().window_cache().FindSplit(window, w->splits[0].id), nullptr)
        << "the shell window knows the split";
  }

  // The pinned page: its row's tab, and no other tab shows it.
  std::vector<ixo_framework::TabId> bound;
  for (const auto& b : again.coordinator().saved_rows().TabsBoundToRow(row)) bound.push_back(b.tab);
  EXPECT_EQ(bound.size(), 1u) << "the pinned row has its tab again";
  for (const auto& t : w->tabs) {
    if (t.url != pinned_url) continue;
    EXPECT_EQ(t.tag, row) << "tab " << t.id << " shows the pinned page as an ordinary tab";
    if (!bound.empty()) {
      EXPECT_EQ(t.id, bound[0]);
    }
  }
  EXPECT_EQ(w->tabs[w->active].url, "https://middle.example/") << "the active tab stays";

  // The window: where it stood before it was maximised; the engine's
  // maximised window does not maximise the shell window made for it.
  EXPECT_FALSE(IsZoomed(shell->window_handle())) << session;
  RECT now = FrameOf(shell);
  EXPECT_TRUE(EqualRect(&now, &normal))
      << now.left << "," << now.top << " " << now.right << "," << now.bottom << "\n"
      << session << ixo_test::ReadFileBytes(dir.Child(L"IxoPreferences.json"));
}

// Two windows, the second of its own size then minimised or maximised; the
// run ends hard (the engine keeps what it last wrote): after a new start the
// second window opens shown where it stood before, at its own size.
TEST(IxoCoordinatorRestartTest, AMinimisedOrMaximisedWindowComesBackAtItsSizeAfterAHardEnd) {
  const struct {
    const char* name;
    int show;
    BOOL (*in_state)(HWND);
  } cases[] = {{"minimised", SW_MINIMIZE, IsIconic}, {"maximised", SW_MAXIMIZE, IsZoomed}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ixo_test::TempDir dir;
    ixo_test::WriteFileBytes(dir.Child(L"IxoPreferences.json"), kReturningUser);
    const RECT frame{150, 100, 910, 640};
    const std::wstring session_file = dir.Child(L"StandInSession.jsonl");
    std::vector<std::string> tabs;
    std::string kept;
    {
      ProductRun run(dir.path());
      ASSERT_NE(run.engine(), nullptr);
      ASSERT_TRUE(PumpUntil([&] { return run.Shells().size() == 1; }));
      run.engine()->OpenWindowForTesting(ixo_framework::kUser, "Default", "Two",
                                         "https://two.example/");
      ASSERT_TRUE(PumpUntil([&] { return run.Shells().size() == 2; }));
      IxoShellWindow* second = nullptr;
      for (IxoShellWindow* shell : run.Shells()) {
        const auto* w = run.EngineOf(shell);
        if (w && !w->tabs.empty() && w->tabs[0].url == "https://two.example/") second = shell;
      }
      ASSERT_NE(second, nullptr);
      tabs = UrlsOf(run.EngineOf(second));
      SetWindowPos(second->window_handle(), nullptr, frame.left, frame.top,
                   frame.right - frame.left, frame.bottom - frame.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      ASSERT_TRUE(ixo_test::WaitForPostedMessages());
      ASSERT_TRUE(run.WaitUntilStateKept());
      ShowWindow(second->window_handle(), c.show);
      ASSERT_TRUE(PumpUntil([&] { return c.in_state(second->window_handle()) != FALSE; }));
      ASSERT_TRUE(run.WaitUntilStateKept());
      kept = ixo_test::ReadFileBytes(session_file);
    }
    // Killed: nothing the teardown wrote counts, only what the engine kept.
    ixo_test::WriteFileBytes(session_file, kept);

    ProductRun again(dir.path());
    ASSERT_NE(again.engine(), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return again.Shells().size() == 2; }))
        << again.Shells().size() << " windows from the session\n" << kept;
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    IxoShellWindow* second = nullptr;
    for (IxoShellWindow* shell : again.Shells())
      if (UrlsOf(again.EngineOf(shell)) == tabs) second = shell;
    ASSERT_NE(second, nullptr) << kept;
    ASSERT_TRUE(ixo_test::WaitForState(
        [&] { return IsWindowVisible(second->window_handle()) != FALSE; },
        "the restored window to be shown"));
    ScreenshotShell(second, (std::wstring(L"restart_hard_end_") + Utf8ToWide(c.name) + L".png").c_str());
    RECT now = FrameOf(second);
    EXPECT_TRUE(EqualRect(&now, &frame))
        << now.left << "," << now.top << " " << now.right << "," << now.bottom << "\n" << kept;
  }
}

// The ids of the visits History lists for `url`.
std::set<std::string> VisitIdsOf(ixo_engine::IxoStandInFramework* engine, const std::string& url) {
  std::set<std::string> ids;
  ixo_engine::VisitStore* store = engine->Visits("Default");
  if (!store) return ids;
  std::string answer;
  store->Query(R"({"kind":"visits","limit":200})", &answer);
  const std::regex visit(R"re("id":"([0-9]+)","url":"([^"]*)")re");
  for (std::sregex_iterator it(answer.begin(), answer.end(), visit), end; it != end; ++it)
    if ((*it)[2] == url) ids.insert((*it)[1]);
  return ids;
}

// Pages in a Chromium: the pages a restart brings back load again, and History
// keeps the visits the user made, with none added by the restore.
TEST(IxoCoordinatorRestartTest, RestoredPagesAddNoVisitsToHistory) {
  const std::string chromium = BuiltInCoordinator::ChromiumAddress();
  ASSERT_FALSE(chromium.empty()) << "the area's Chromium is not running";
  ixo_test::TestServer& server = ixo_test::TestServer::Get();
  ASSERT_TRUE(server.ok());
  auto page = [&](const std::string& path, const std::string& title) {
    server.SetRoute(path, "header=" + ixo_test::QueryEscape("Content-Type:text/html; charset=utf-8"),
                    "<!doctype html><title>" + title + "</title><p>" + title);
    return server.HttpUrl(path);
  };
  const std::string a = page("/restart-a", "Restart A");
  const std::string b = page("/restart-b", "Restart B");
  ixo_test::TempDir dir;
  ixo_test::WriteFileBytes(dir.Child(L"IxoPreferences.json"), kReturningUser);
  auto titles = [](const ixo_engine::IxoStandInFramework::WindowModel* w) {
    std::vector<std::string> out;
    if (w)
      for (const auto& t : w->tabs) out.push_back(t.title);
    return out;
  };
  const std::vector<std::string> loaded = {"Restart A", "Restart B"};
  std::set<std::string> visits_a, visits_b;
  {
    ProductRun run(dir.path(), chromium);
    ASSERT_NE(run.engine(), nullptr);
    ASSERT_NE(run.engine()->chromium(), nullptr) << run.engine()->plain_pages_reason();
    IxoShellWindow* shell = FrontShell(run);
    ASSERT_NE(shell, nullptr);
    const ixo_framework::WindowId window = shell->ActiveBrowserId();
    run.engine()->NavigateWindow(window, a.c_str());
    ixo_framework::TabId tab = 0;
    run.engine()->OpenTab(&tab, window, b.c_str());
    ASSERT_TRUE(PumpUntil([&] { return titles(run.engine()->FindWindow(window)) == loaded; },
                          40000))
        << testing::PrintToString(titles(run.engine()->FindWindow(window)));
    ASSERT_TRUE(PumpUntil([&] {
      return !VisitIdsOf(run.engine(), a).empty() && !VisitIdsOf(run.engine(), b).empty();
    }));
    visits_a = VisitIdsOf(run.engine(), a);
    visits_b = VisitIdsOf(run.engine(), b);
    ASSERT_NO_FATAL_FAILURE(ExitAfterSettling(run));
  }
  ProductRun again(dir.path(), chromium);
  ASSERT_NE(again.engine(), nullptr);
  IxoShellWindow* shell = FrontShell(again);
  ASSERT_NE(shell, nullptr);
  const ixo_framework::WindowId window = shell->ActiveBrowserId();
  ASSERT_TRUE(PumpUntil([&] { return titles(again.engine()->FindWindow(window)) == loaded; },
                        40000))
      << "the restored pages loaded";
  // A visit comes with a page update from the page's own process. Each page
  // has ended its restore and its load, and then answered a script: the
  // browser sends a page's updates ahead of such an answer, and they are
  // applied in the order they came, so one that adds a visit is in by now.
  ixo_engine::ChromiumPages* pages = again.engine()->chromium();
  ASSERT_NE(pages, nullptr);
  ASSERT_TRUE(PumpUntil([&] {
    const auto* w = again.engine()->FindWindow(window);
    if (!w || w->tabs.empty()) return false;
    for (const auto& t : w->tabs)
      if (t.loading || pages->Restoring(t.id)) return false;
    return true;
  }, 40000)) << "the restored pages ended their restore and load";
  std::vector<ixo_framework::TabId> restored;
  for (const auto& t : again.engine()->FindWindow(window)->tabs) restored.push_back(t.id);
  for (const ixo_framework::TabId tab : restored) {
    auto answer = std::make_shared<std::optional<bool>>();
    pages->Evaluate(tab, "document.readyState", [answer](bool ok, const std::string&) { *answer = ok; });
    ASSERT_TRUE(PumpUntil([&] { return answer->has_value(); }, 10000)) << "tab " << tab << " answered";
    ASSERT_TRUE(answer->value()) << "tab " << tab << " ran the script";
  }
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(VisitIdsOf(again.engine(), a), visits_a) << "the restore added a visit of " << a;
  EXPECT_EQ(VisitIdsOf(again.engine(), b), visits_b) << "the restore added a visit of " << b;
  ScreenshotShell(shell, L"restart_history_pages.png");
}

// --- Windows still open when the program ends ---------------------------------------

// The frames the preferences file keeps for shell windows, as written.
std::vector<RECT> SavedShellFrames(const std::wstring& dir, bool* readable) {
  std::vector<RECT> frames;
  const std::optional<base::DictValue> doc = ParseJsonDict(
      ixo_test::ReadFileBytes(dir + L"\\IxoPreferences.json"), 0, kJsonDepthLimit);
  *readable = doc.has_value() && doc->FindBool("skipOnboarding") == true;
  const base::ListValue* list = doc ? doc->FindList("shellFrames") : nullptr;
  if (!list) return frames;
  for (const base::Value& entry : *list) {
    const base::ListValue* v = entry.GetIfList();
    if (!v || v->size() != 8) continue;
    auto at = [&](size_t i) { return (*v)[i].GetIfInt().value_or(0); };
    frames.push_back(RECT{at(4), at(5), at(6), at(7)});
  }
  return frames;
}

bool HasFrame(const std::vector<RECT>& frames, const RECT& r) {
  for (const RECT& f : frames) {
    if (EqualRect(&f, &r)) return true;
  }
  return false;
}

// Waits until the readable preferences file keeps each of `frames`.
bool WaitForSavedFrames(const std::wstring& dir, const std::vector<RECT>& frames) {
  return PumpUntil([&] {
    bool readable = false;
    const std::vector<RECT> saved = SavedShellFrames(dir, &readable);
    return readable && std::all_of(frames.begin(), frames.end(),
                                   [&](const RECT& f) { return HasFrame(saved, f); });
  });
}

// Every shell window still open, moved a little: what a window going down
// does to the others (an owned popup closing puts its owner's neighbours back).
std::vector<HWND> g_shells_to_nudge;

LRESULT CALLBACK NudgeOthersWhenDestroyed(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_DESTROY) {
    for (HWND shell : g_shells_to_nudge) {
      RECT r{};
      if (!IsWindow(shell) || !GetWindowRect(shell, &r)) continue;
      SetWindowPos(shell, nullptr, r.left + 7, r.top + 5, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

// Places the shell windows a step apart, each with a popup it owns that goes
// down with it and runs `proc` then; the windows are the ones to nudge.
void PlaceWithOwnedPopups(const std::vector<IxoShellWindow*>& shells, WNDPROC proc) {
  g_shells_to_nudge.clear();
  for (size_t i = 0; i < shells.size(); ++i) {
    const int step = static_cast<int>(i);
    HWND window = shells[i]->window_handle();
    SetWindowPos(window, nullptr, 70 + 110 * step, 50 + 80 * step, 860, 560,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    g_shells_to_nudge.push_back(window);
    HWND popup = CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10,
                                 window, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(popup, nullptr);
    SetWindowLongPtrW(popup, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
  }
}

// The program can end with browser windows open (the engine ends the client
// without a quit first). A window going down can move the others, which then
// save where they are: into preferences that must still be alive. The file
// keeps every window's frame and the user's choices.
TEST(IxoCoordinatorRestartTest, WindowsOpenWhenTheProgramEndsKeepTheirFramesAndThePreferences) {
  ixo_test::TempDir dir;
  ixo_test::WriteFileBytes(dir.Child(L"IxoPreferences.json"), kReturningUser);
  std::vector<RECT> frames;
  {
    ProductRun run(dir.path());
    ASSERT_NE(run.engine(), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return run.Shells().size() == 1; }));
    for (const char* url : {"https://two.example/", "https://three.example/"}) {
      const size_t before = run.Shells().size();
      run.engine()->OpenWindowForTesting(ixo_framework::kUser, "Default", "More", url);
      ASSERT_TRUE(PumpUntil([&] { return run.Shells().size() == before + 1; }));
    }
    std::vector<IxoShellWindow*> shells = run.Shells();
    ASSERT_NO_FATAL_FAILURE(PlaceWithOwnedPopups(shells, &NudgeOthersWhenDestroyed));
    SetForegroundWindow(shells.back()->window_handle());
    ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == shells.back()->window_handle(); }));
    for (IxoShellWindow* shell : shells) frames.push_back(FrameOf(shell));
    ASSERT_TRUE(WaitForSavedFrames(dir.path(), frames)) << "the moved windows' frames were saved";
}  // The run ends with its three windows open.
  g_shells_to_nudge.clear();
  bool readable = false;
  const std::vector<RECT> saved = SavedShellFrames(dir.path(), &readable);
  EXPECT_TRUE(readable) << ixo_test::ReadFileBytes(dir.Child(L"IxoPreferences.json"));
  // Where each window was, or where the others going down moved it.
  for (const RECT& f : frames) {
    bool kept = false;
    for (int nudges = 0; nudges < 3 && !kept; ++nudges) {
      RECT moved = f;
      OffsetRect(&moved, 7 * nudges, 5 * nudges);
      kept = HasFrame(saved, moved);
    }
    EXPECT_TRUE(kept) << f.left << "," << f.top << " " << f.right << "," << f.bottom;
  }
}

// Where each shell window was last moved while the others went down.
std::map<HWND, RECT> g_last_nudged;

LRESULT CALLBACK NudgeOthersAndNoteWhere(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  const LRESULT result = NudgeOthersWhenDestroyed(hwnd, msg, wp, lp);
  if (msg == WM_DESTROY) {
    for (HWND shell : g_shells_to_nudge) {
      RECT r{};
      if (IsWindow(shell) && IsWindowVisible(shell) && GetWindowRect(shell, &r)) {
        g_last_nudged[shell] = r;
      }
    }
  }
  return result;
}

// A window moved while the program ends keeps the frame it was moved to, not
// the one before: the save it asks for is written before the program is gone.
TEST(IxoCoordinatorRestartTest, AWindowMovedAsTheProgramEndsKeepsItsLastFrame) {
  ixo_test::TempDir dir;
  ixo_test::WriteFileBytes(dir.Child(L"IxoPreferences.json"), kReturningUser);
  g_last_nudged.clear();
  {
    ProductRun run(dir.path());
    ASSERT_NE(run.engine(), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return run.Shells().size() == 1; }));
    run.engine()->OpenWindowForTesting(ixo_framework::kUser, "Default", "More",
                                       "https://two.example/");
    ASSERT_TRUE(PumpUntil([&] { return run.Shells().size() == 2; }));
    std::vector<IxoShellWindow*> shells = run.Shells();
    ASSERT_NO_FATAL_FAILURE(PlaceWithOwnedPopups(shells, &NudgeOthersAndNoteWhere));
    std::vector<RECT> frames;
    for (IxoShellWindow* shell : shells) frames.push_back(FrameOf(shell));
    ASSERT_TRUE(WaitForSavedFrames(dir.path(), frames)) << "the placed windows' frames were saved";
  }  // The run ends with both windows open; the first to go moves the other.
  g_shells_to_nudge.clear();
  ASSERT_FALSE(g_last_nudged.empty()) << "no window was moved as the program ended";
  bool readable = false;
  const std::vector<RECT> saved = SavedShellFrames(dir.path(), &readable);
  EXPECT_TRUE(readable);
  for (const auto& [window, f] : g_last_nudged) {
    EXPECT_TRUE(HasFrame(saved, f)) << "not kept: " << f.left << "," << f.top << " " << f.right
                                    << "," << f.bottom << "\n"
                                    << ixo_test::ReadFileBytes(dir.Child(L"IxoPreferences.json"));
  }
  g_last_nudged.clear();
}

// --- Exit with much open -----------------------------------------------------------

// What a shell window of a run shows: its kind, its current Space and the
// Spaces it holds.
struct ShownWindow {
  bool incognito = false;
  bool agent = false;
  std::string space;
  std::vector<std::string> order;
};

std::vector<ShownWindow> WindowsShown(ProductRun& run) {
  std::vector<ShownWindow> out;
  for (IxoShellWindow* shell : run.Shells()) {
    out.push_back({shell->params().incognito, shell->params().agent, shell->CurrentSpaceId(),
                   shell->SpaceOrder()});
  }
  return out;
}

std::string Describe(const std::vector<ShownWindow>& windows) {
  std::string text;
  for (const ShownWindow& w : windows) {
    text += std::string(w.incognito ? "incognito " : "") + (w.agent ? "agent " : "") + "on " +
            w.space + " [";
    for (const std::string& s : w.order) text += s + " ";
    text += "]\n";
  }
  return text;
}

// The run's first window, in front at a place of its own.
IxoShellWindow* PlacedFrontShell(ProductRun& run) {
  IxoShellWindow* shell = FrontShell(run);
  if (shell) SetWindowPos(shell->window_handle(), HWND_TOP, 40, 40, 1000, 640, SWP_SHOWWINDOW);
  return shell;
}

// A second window the engine opens beside `first`, placed apart and moved to
// a new Space of its own.
void OpenSecondWindowOnItsOwnSpace(ProductRun& run, IxoShellWindow* first,
                                   IxoShellWindow** second) {
  run.engine()->OpenWindowForTesting(ixo_framework::kUser, "Default", "Two",
                                     "https://two.example/");
  ASSERT_TRUE(PumpUntil([&] { return run.Shells().size() == 2; }));
  for (IxoShellWindow* shell : run.Shells())
    if (shell != first) *second = shell;
  ASSERT_NE(*second, nullptr);
  IxoShellWindow* shell = *second;
  SetWindowPos(shell->window_handle(), nullptr, 300, 160, 900, 600,
               SWP_NOZORDER | SWP_NOACTIVATE);
  const std::string before = first->CurrentSpaceId();
  run.coordinator().windows().CreateNumberedSpace(run.IdOf(shell), /*with_new_profile=*/false);
  ASSERT_TRUE(PumpUntil([&] {
    return !shell->CurrentSpaceId().empty() && shell->CurrentSpaceId() != before &&
           shell->ActiveBrowserId() > 0;
  }));
}

// The user's Spaces of a run, in the manager's order, as id and name.
std::vector<std::string> UserSpaces(ProductRun& run) {
  std::vector<std::string> out;
  IxoSpaceManager* manager = run.coordinator().services().space_manager().manager();
  if (!manager) return out;
  for (const IxoSpace& space : manager->spaces) {
    if (!IsIncognitoSpaceId(space.id) && !IsAgentSpaceId(space.id))
      out.push_back(space.id + " " + space.name);
  }
  return out;
}

// A window opened incognito with Ctrl+Shift+N typed into `first`, then moved
// clear of the top of `first`, where its application menu is clicked.
void OpenIncognitoWindowAside(ProductRun& run, IxoShellWindow* first, IxoShellWindow** incognito) {
  SetForegroundWindow(first->window_handle());
  ASSERT_TRUE(ixo_test::WaitForForeground(first->window_handle()));
  ASSERT_TRUE(ixo_test::RunXdotool(L"key ctrl+shift+n"));
  *incognito = AwaitIncognitoWindow(run.coordinator(), first);
  ASSERT_NE(*incognito, nullptr) << "Ctrl+Shift+N opened an incognito window";
  SetWindowPos((*incognito)->window_handle(), nullptr, 560, 360, 640, 420,
               SWP_NOZORDER | SWP_NOACTIVATE);
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
}

// How the run of a test ends.
enum class RunEnd { kExitFromTheAppMenu, kProgramEndsWithWindowsOpen };

class IxoCoordinatorRestartEndTest : public ::testing::TestWithParam<RunEnd> {};

// Two windows on Spaces of their own, the first with a split and an incognito
// Space shown in it, the second with a pinned page and a peek over its page, a
// window opened incognito and an agent's task window; the user picks Exit in
// the first window's application menu, or the program ends with all of it
// open. The next start shows the two windows, each on the Space it showed
// last that was not incognito, the split as a split, the pinned page as its
// row's one tab, and nothing incognito, of the agent or of the peek.
TEST_P(IxoCoordinatorRestartEndTest, WhatWasOpenComesBackWithoutIncognitoAgentOrPeekWindows) {
  ixo_test::TempDir dir;
  ixo_test::WriteFileBytes(dir.Child(L"IxoPreferences.json"), kReturningUser);
  const std::string pinned_url = "https://pinned.example/";
  const std::string peek_url = "https://peeked.test/";
  std::string first_space, second_space, row;
  std::vector<std::string> spaces_before;
  {
    ProductRun run(dir.path());
    ASSERT_NE(run.engine(), nullptr);
    IxoShellWindow* first = PlacedFrontShell(run);
    ASSERT_NE(first, nullptr);
    first_space = first->CurrentSpaceId();
    const ixo_framework::WindowId first_browser = first->ActiveBrowserId();
    ASSERT_GT(first_browser, 0);
    ixo_framework::TabId other = 0;
    run.engine()->OpenTab(&other, first_browser, "https://other.example/");
    const ixo_framework::TabId start = run.engine()->FindWindow(first_browser)->tabs[0].id;
    ASSERT_NE(run.engine()->CreateSplit(first_browser, other, start, "horizontal"), nullptr);

    // The second window, moved to a Space of its own, with a pinned page and a
    // peek over its page.
    IxoShellWindow* second = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenSecondWindowOnItsOwnSpace(run, first, &second));
    second_space = second->CurrentSpaceId();
    const ixo_framework::WindowId second_browser = second->ActiveBrowserId();
    ixo_framework::TabId pinned = 0;
    run.engine()->OpenTab(&pinned, second_browser, pinned_url.c_str());
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    run.coordinator().window_cache().Refresh(run.engine(), second_browser);
    row = run.coordinator().saved_rows().SaveTabAsRow(run.IdOf(second), pinned, 0, false, "", -1,
                                                      true);
    ASSERT_FALSE(row.empty());
    const ixo_framework::TabId peeked_from = run.engine()->FindWindow(second_browser)->tabs[0].id;
    ASSERT_GT(run.engine()->OpenSurfaceWindowForTesting(ixo_framework::kPeek, second_browser,
                                                        peeked_from, "Peeked", peek_url),
              0);

    // An agent's task window and a window opened incognito.
    ASSERT_GT(OpenAgentTaskWindow(run.coordinator(), "restart-task", "Restart Agent"), 0);
    IxoShellWindow* incognito = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenIncognitoWindowAside(run, first, &incognito));

    // An incognito Space shown in the first window, the one the user leaves on.
    SetForegroundWindow(first->window_handle());
    ASSERT_TRUE(ixo_test::WaitForForeground(first->window_handle()));
    ASSERT_TRUE(ixo_test::RunXdotool(L"key ctrl+alt+n"));
    ASSERT_TRUE(PumpUntil([&] {
      return IsIncognitoSpaceId(first->CurrentSpaceId()) && first->ActiveBrowserId() > 0;
    })) << "Ctrl+Alt+N showed an incognito Space in the first window";
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    ScreenshotShell(first, L"restart_much_open_before.png");
    spaces_before = UserSpaces(run);
    ASSERT_TRUE(run.WaitUntilStateKept());
    if (GetParam() == RunEnd::kExitFromTheAppMenu) {
      ASSERT_NO_FATAL_FAILURE(ClickAppMenuCommand(first, static_cast<int>(IxoCommand::kExit)));
      ASSERT_TRUE(PumpUntil([&] { return run.engine()->window_ids().empty(); }, 15000))
          << "Exit closed every window\n" << Describe(WindowsShown(run));
    }
  }
  const std::string session = ixo_test::ReadFileBytes(dir.Child(L"StandInSession.jsonl"));

  ProductRun again(dir.path());
  ASSERT_NE(again.engine(), nullptr);
  ASSERT_TRUE(PumpUntil([&] { return again.Shells().size() >= 2; })) << session;
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  const std::vector<ShownWindow> shown = WindowsShown(again);
  const std::string described = Describe(shown) + session;
  ASSERT_EQ(shown.size(), 2u) << described;
  std::set<std::string> spaces;
  for (const ShownWindow& w : shown) {
    EXPECT_FALSE(w.incognito) << described;
    EXPECT_FALSE(w.agent) << described;
    spaces.insert(w.space);
    for (const std::string& s : w.order) {
      EXPECT_FALSE(IsIncognitoSpaceId(s)) << described;
      EXPECT_FALSE(IsAgentSpaceId(s)) << described;
    }
  }
  EXPECT_EQ(spaces, (std::set<std::string>{first_space, second_space})) << described;
  IxoSpaceManager* manager = again.coordinator().services().space_manager().manager();
  ASSERT_NE(manager, nullptr);
  for (const IxoSpace& space : manager->spaces)
    EXPECT_FALSE(IsIncognitoSpaceId(space.id)) << "the Spaces list " << space.id;
  EXPECT_EQ(UserSpaces(again), spaces_before) << "the Spaces in their order, with their names";
  for (ixo_framework::WindowId id : again.engine()->window_ids()) {
    for (const std::string& url : UrlsOf(again.engine()->FindWindow(id)))
      EXPECT_NE(url, peek_url) << "window " << id << " shows the peek's page\n" << described;
  }
  std::vector<ixo_framework::TabId> bound;
  for (const auto& b : again.coordinator().saved_rows().TabsBoundToRow(row)) bound.push_back(b.tab);
  EXPECT_EQ(bound.size(), 1u) << "the pinned row has its tab again\n" << described;
  for (IxoShellWindow* shell : again.Shells()) {
    const auto* w = again.engine()->FindWindow(shell->ActiveBrowserId());
    ASSERT_NE(w, nullptr);
    if (shell->CurrentSpaceId() == first_space) {
      EXPECT_EQ(w->splits.size(), 1u) << "the split came back\n" << described;
      ScreenshotShell(shell, L"restart_much_open_after.png");
    } else {
      for (const auto& t : w->tabs) {
        if (t.url == pinned_url) {
          EXPECT_EQ(t.tag, row) << "the pinned page as an ordinary tab";
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(, IxoCoordinatorRestartEndTest,
                         ::testing::Values(RunEnd::kExitFromTheAppMenu,
                                           RunEnd::kProgramEndsWithWindowsOpen));

// Closes `shell` with Ctrl+Shift+W typed into it, once the engine has kept the
// state, and waits until its window is gone.
void CloseWithKeys(ProductRun& run, IxoShellWindow* shell) {
  ASSERT_TRUE(run.WaitUntilStateKept());
  const HWND window = shell->window_handle();
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove 1 1"));
  SetForegroundWindow(window);
  ASSERT_TRUE(ixo_test::WaitForForeground(window));
  ASSERT_TRUE(ixo_test::RunXdotool(L"key ctrl+shift+w"));
  ASSERT_TRUE(PumpUntil([&] { return !IsWindow(window) || !IsWindowVisible(window); }))
      << "Ctrl+Shift+W closed the window";
}

// How the user ends a run after closing the second window.
enum class AfterClosingOne { kCloseTheOthersOneByOne, kExitFromTheAppMenu };

class IxoCoordinatorRestartClosedTest : public ::testing::TestWithParam<AfterClosingOne> {};

// The user closes a second window while the first is open (it waits in the
// undo list), then either closes the first while only an incognito window is
// left and then that one, or picks Exit in the first. The next start shows
// the first window on its Space; the window closed while another stayed open
// does not come back.
TEST_P(IxoCoordinatorRestartClosedTest, AWindowClosedWhileAnotherStayedOpenDoesNotComeBack) {
  ixo_test::TempDir dir;
  ixo_test::WriteFileBytes(dir.Child(L"IxoPreferences.json"), kReturningUser);
  std::string first_space, second_space;
  {
    ProductRun run(dir.path());
    ASSERT_NE(run.engine(), nullptr);
    IxoShellWindow* first = PlacedFrontShell(run);
    ASSERT_NE(first, nullptr);
    first_space = first->CurrentSpaceId();
    IxoShellWindow* second = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenSecondWindowOnItsOwnSpace(run, first, &second));
    second_space = second->CurrentSpaceId();
    IxoShellWindow* incognito = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenIncognitoWindowAside(run, first, &incognito));

    ASSERT_NO_FATAL_FAILURE(CloseWithKeys(run, second));
    if (GetParam() == AfterClosingOne::kExitFromTheAppMenu) {
      ASSERT_TRUE(run.WaitUntilStateKept());
      SetForegroundWindow(first->window_handle());
      ASSERT_TRUE(ixo_test::WaitForForeground(first->window_handle()));
      ASSERT_NO_FATAL_FAILURE(ClickAppMenuCommand(first, static_cast<int>(IxoCommand::kExit)));
    } else {
      ASSERT_NO_FATAL_FAILURE(CloseWithKeys(run, first));
      ASSERT_NE(run.coordinator().lifecycle(), static_cast<int32_t>(Lifecycle::kClosing))
          << "the incognito window is still open";
      const HWND last = incognito->window_handle();
      ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove 1 1"));
      SetForegroundWindow(last);
      ASSERT_TRUE(ixo_test::WaitForForeground(last));
      ASSERT_TRUE(ixo_test::RunXdotool(L"key ctrl+shift+w"));
    }
    ASSERT_TRUE(PumpUntil([&] { return run.engine()->window_ids().empty(); }, 15000))
        << "the last window closed\n" << Describe(WindowsShown(run));
  }
  const std::string session = ixo_test::ReadFileBytes(dir.Child(L"StandInSession.jsonl"));

  ProductRun again(dir.path());
  ASSERT_NE(again.engine(), nullptr);
  ASSERT_TRUE(PumpUntil([&] { return !again.Shells().empty(); })) << session;
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  const std::vector<ShownWindow> shown = WindowsShown(again);
  const std::string described = Describe(shown) + session;
  ASSERT_EQ(shown.size(), 1u) << described;
  EXPECT_FALSE(shown[0].incognito) << described;
  EXPECT_EQ(shown[0].space, first_space) << described;
  ScreenshotShell(again.Shells().front(), L"restart_one_closed_after.png");
}

INSTANTIATE_TEST_SUITE_P(, IxoCoordinatorRestartClosedTest,
                         ::testing::Values(AfterClosingOne::kCloseTheOthersOneByOne,
                                           AfterClosingOne::kExitFromTheAppMenu));

// --- A Space made as the program ends ------------------------------------------------

bool HasSpaceNamed(ProductRun& run, const std::string& name) {
  IxoSpaceManager* manager = run.coordinator().services().space_manager().manager();
  if (!manager) return false;
  return std::any_of(manager->spaces.begin(), manager->spaces.end(),
                     [&](const IxoSpace& s) { return s.name == name; });
}

// The user makes a Space with the application menu's New Space and the
// program ends at once, its save still waiting: the next run lists the Space.
TEST(IxoCoordinatorRestartTest, ASpaceMadeJustBeforeTheProgramEndsIsThereNextTime) {
  ixo_test::TempDir dir;
  ixo_test::WriteFileBytes(dir.Child(L"IxoPreferences.json"), kReturningUser);
  {
    ProductRun run(dir.path());
    ASSERT_NE(run.engine(), nullptr);
    IxoShellWindow* shell = FrontShell(run);
    ASSERT_NE(shell, nullptr);
    HWND window = shell->window_handle();
    SetWindowPos(window, HWND_TOP, 20, 20, 1100, 700, SWP_SHOWWINDOW);
    SetForegroundWindow(window);
    UpdateWindow(window);
    ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == window; }));
    IxoSpacesStrip* strip = shell->hosts()->strip();
    ASSERT_NE(strip, nullptr);
    // A single Space shows no strip: the application menu's New Space, as
    // its pick runs it, opens the form.
    ASSERT_NE(shell->menus(), nullptr);
    ASSERT_TRUE(shell->menus()->app_menu().ExecuteCommand(1052, false));
    ASSERT_TRUE(PumpUntil([&] { return strip->panelOpen(); })) << "the create form opens";
    // Keys typed before the name field has the focus go elsewhere.
    ASSERT_TRUE(ixo_test::WaitForState(
        [] {
          wchar_t name[16] = {};
          HWND focus = GetFocus();
          return focus && GetClassNameW(focus, name, 16) && _wcsicmp(name, L"Edit") == 0;
        },
        "the form's name field to take the focus"));
    ASSERT_TRUE(ixo_test::RunXdotool(L"type --delay 40 Travel"));
    ASSERT_TRUE(ixo_test::RunXdotool(L"key Return"));
    ASSERT_TRUE(PumpUntil([&] { return HasSpaceNamed(run, "Travel"); }));
  }  // Ends before its saves' timer runs.
  ProductRun again(dir.path());
  ASSERT_NE(again.engine(), nullptr);
  ASSERT_NE(FrontShell(again), nullptr);
  EXPECT_TRUE(HasSpaceNamed(again, "Travel")) << "the Space made last time is listed";
}

}  // namespace
}  // namespace ixo_client
