// A restart on one user-data directory, through the engine's own start-up and
// the product's coordinator: the windows of the last run come back with their
// tabs, their frames and the chosen layout.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_test_util.h"
#include "ixo_coordinator.h"
#include "ixo_coordinator_test_util.h"
#include "ixo_modal_loop.h"
#include "ixo_shell_window.h"
#include "ixo_stand_in_engine.h"
#include "ixo_stand_in_framework.h"
#include "ixo_switches.h"
#include "ixo_text_conversion.h"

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
  explicit ProductRun(const std::wstring& dir) : coordinator_(std::make_unique<IxoCoordinator>()) {
    ixo_engine::StandInRunOptions options;
    options.user_data_dir = WideToUtf8(dir);
    options.startup_url = "https://start.example/";
    ixo_engine::IxoStandInFramework::Options fw;
    fw.show_windows = false;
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
    ixo_test::PumpMessagesFor(300);
    for (IxoShellWindow* shell : shells) {
      EXPECT_EQ(shell->layout_mode(), kIxoShellLayoutBalanced);
      tabs_before.push_back(UrlsOf(run.EngineOf(shell)));
    }
    // The engine keeps a state once it has held for a second.
    ixo_test::PumpMessagesFor(1600);
    run.coordinator().Quit("test");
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
  ixo_test::PumpMessagesFor(500);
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

}  // namespace
}  // namespace ixo_client
