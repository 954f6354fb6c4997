// The shell window's download watch over the stand-in engine's scripted
// downloads, on an injected clock and the thread's animator.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "ixo_animator.h"
#include "ixo_frame_clock.h"
#include "ixo_shell_window_fixture.h"

namespace ixo_client {
namespace {

constexpr char kRunning[] =
    R"([{"id":1,"state":"complete"},{"id":2,"state":"in_progress","received":10,"total":100}])";
constexpr char kFinished[] = R"([{"id":1,"state":"complete"},{"id":2,"state":"complete"}])";

class ShellDownloadWatchTest : public ShellWindowTest {
 protected:
  void SetUp() override {
    ShellWindowTest::SetUp();
    window_ = OpenEngineWindow();
    ASSERT_GT(window_, 0);
    MakeShell(window_, "a");
    // Far beyond the real tick count, so deadlines set before do not count.
    shell_->set_clock([this] { return now_; });
    Downloads(R"([{"id":1,"state":"complete"}])");
    shell_->DownloadWatchTick();
  }
  void Downloads(const std::string& json) { engine_->SetDownloadsJsonForTesting(window_, json); }
  // The thread's animations, `ms` after now, without pumping messages.
  static void AnimateFor(double ms) { IxoAnimator::Current().Tick(IxoFrameClock::NowMs() + ms); }
  IxoLivingDownloads* Living() { return shell_->living_downloads(); }

  ixo_framework::WindowId window_ = 0;
  int64_t now_ = 10'000'000'000;
};

TEST_F(ShellDownloadWatchTest, PollsEvery500MsAnd150MsForAWhileAfterTheModelChanges) {
  EXPECT_EQ(shell_->download_poll_ms(), IxoShellWindow::kDownloadPollMs);
  // The timer really runs and reads the engine.
  const int calls = engine_->downloads_json_calls();
  EXPECT_TRUE(ixo_test::WaitForState([&] { return engine_->downloads_json_calls() > calls; },
                                     "the download timer to read the engine"));
  EXPECT_GT(engine_->downloads_json_calls(), calls);

  shell_->InvalidateModel();
  EXPECT_EQ(shell_->download_poll_ms(), IxoShellWindow::kDownloadFastPollMs);
  now_ += 1000;
  shell_->DownloadWatchTick();
  EXPECT_EQ(shell_->download_poll_ms(), IxoShellWindow::kDownloadFastPollMs);
  // A running download keeps the slow interval even inside the fast spell.
  Downloads(kRunning);
  shell_->DownloadWatchTick();
  EXPECT_EQ(shell_->download_poll_ms(), IxoShellWindow::kDownloadPollMs);
  Downloads(kFinished);
  shell_->DownloadWatchTick();
  EXPECT_EQ(shell_->download_poll_ms(), IxoShellWindow::kDownloadFastPollMs);
  // The spell ends 1500 ms after the change.
  now_ += 499;
  shell_->DownloadWatchTick();
  EXPECT_EQ(shell_->download_poll_ms(), IxoShellWindow::kDownloadFastPollMs);
  now_ += 1;
  shell_->DownloadWatchTick();
  EXPECT_EQ(shell_->download_poll_ms(), IxoShellWindow::kDownloadPollMs);
}

// A new window starts its watch at the slow period: taking in its first
// browser changes the model before the watch runs.
TEST_F(ShellDownloadWatchTest, ANewWindowStartsItsWatchAtTheSlowPeriod) {
  const ixo_framework::WindowId other = OpenEngineWindow();
  auto shell = std::make_unique<IxoShellWindow>(ParamsFor(other, "b"));
  ASSERT_NE(shell->window_handle(), nullptr);
  ASSERT_TRUE(shell->HostsSpace("b"));
  EXPECT_EQ(shell->download_poll_ms(), IxoShellWindow::kDownloadPollMs);
  shell->InvalidateModel();
  EXPECT_EQ(shell->download_poll_ms(), IxoShellWindow::kDownloadFastPollMs);
}

// An agent's window never starts the watch, and a model change does not start
// it either.
TEST_F(ShellDownloadWatchTest, AnAgentWindowStaysWithoutTheWatchAfterAModelChange) {
  shell_.reset();
  MakeShell(OpenEngineWindow(), "agentspace-watch", [](ShellWindowParams* p) { p->agent = true; });
  EXPECT_EQ(shell_->download_poll_ms(), 0);
  shell_->InvalidateModel();
  EXPECT_EQ(shell_->download_poll_ms(), 0);
}

TEST_F(ShellDownloadWatchTest, ASecondNewDownloadRestartsThePulse) {
  EXPECT_EQ(shell_->downloads_watch().pulse, -1);
  Downloads(R"([{"id":1,"state":"complete"},{"id":2,"state":"complete"}])");
  shell_->DownloadWatchTick();
  EXPECT_EQ(shell_->download_cue().cues, 1);
  const int first = shell_->downloads_watch().pulseAnimation;
  ASSERT_NE(first, 0);
  AnimateFor(600);
  const double before = shell_->downloads_watch().pulse;
  EXPECT_GE(before, 0.6);
  EXPECT_LT(before, 0.8);

  Downloads(R"([{"id":1,"state":"complete"},{"id":2,"state":"complete"},{"id":3}])");
  shell_->DownloadWatchTick();
  EXPECT_EQ(shell_->download_cue().cues, 2);
  EXPECT_FALSE(IxoAnimator::Current().IsRunning(first));
  ASSERT_NE(shell_->downloads_watch().pulseAnimation, 0);
  AnimateFor(100);
  EXPECT_GE(shell_->downloads_watch().pulse, 0.1);
  EXPECT_LT(shell_->downloads_watch().pulse, 0.3) << "the pulse went on instead of restarting";
  AnimateFor(1000);
  EXPECT_EQ(shell_->downloads_watch().pulse, -1);
  EXPECT_EQ(shell_->downloads_watch().pulseAnimation, 0);
  // The same list again is no new download.
  shell_->DownloadWatchTick();
  EXPECT_EQ(shell_->download_cue().cues, 2);
  EXPECT_EQ(shell_->downloads_watch().pulseAnimation, 0);
}

// The highest id of a window's first list is recorded as it is, however low,
// so only a higher one later starts the cue.
TEST_F(ShellDownloadWatchTest, TheFirstListsHighestIdIsKeptEvenBelowZero) {
  struct Case {
    const char* first;
    const char* next;
    bool cue;
  } cases[] = {
      {R"([{"id":-5,"state":"complete"}])", R"([{"id":-5,"state":"complete"},{"id":-3}])", true},
      {R"([{"id":-5},{"id":-3}])", R"([{"id":-4}])", false},
      {"[]", R"([{"id":0}])", true},
  };
  int n = 0;
  for (const Case& c : cases) {
    shell_.reset();
    window_ = OpenEngineWindow();
    ASSERT_GT(window_, 0);
    MakeShell(window_, "low" + std::to_string(n++));
    Downloads(c.first);
    shell_->DownloadWatchTick();
    ASSERT_EQ(shell_->download_cue().cues, 0) << c.first;
    Downloads(c.next);
    shell_->DownloadWatchTick();
    EXPECT_EQ(shell_->download_cue().cues, c.cue ? 1 : 0) << c.first << " then " << c.next;
    EXPECT_EQ(shell_->downloads_watch().pulseAnimation != 0, c.cue) << c.first;
  }
}

TEST_F(ShellDownloadWatchTest, TheBarFadeReversesFromWhereItIs) {
  Downloads(kRunning);
  shell_->DownloadWatchTick();
  EXPECT_TRUE(shell_->download_cue().active);
  AnimateFor(100);  // about half way, eased in and out
  const double risen = shell_->downloads_watch().reveal;
  EXPECT_GE(risen, 0.5);
  EXPECT_LT(risen, 0.9);

  // The download ends during the rise: the fade turns back from where it is,
  // neither jumping to the top nor to the bottom.
  Downloads(kFinished);
  shell_->DownloadWatchTick();
  EXPECT_FALSE(shell_->download_cue().active);
  EXPECT_DOUBLE_EQ(shell_->downloads_watch().reveal, risen);
  AnimateFor(100);
  EXPECT_GT(shell_->downloads_watch().reveal, 0.05);
  EXPECT_LT(shell_->downloads_watch().reveal, risen * 0.6);
  AnimateFor(300);
  EXPECT_EQ(shell_->downloads_watch().reveal, 0);
  EXPECT_EQ(shell_->downloads_watch().revealAnimation, 0);
}

TEST_F(ShellDownloadWatchTest, AMinimisedWindowHidesTheLivingDownloadsAndLeavesTheCue) {
  IxoLivingDownloads* living = Living();
  ASSERT_NE(living, nullptr);
  EXPECT_EQ(living->window(), window_);
  EXPECT_EQ(living->owner(), shell_->window_handle());
  EXPECT_FALSE(living->suspended());

  const DownloadCueState before = shell_->download_cue();
  ShowWindow(shell_->window_handle(), SW_MINIMIZE);
  Downloads(kRunning);
  shell_->DownloadWatchTick();
  EXPECT_TRUE(living->suspended());
  EXPECT_TRUE(living->entries().empty()) << "nothing is shown while minimised";
  EXPECT_EQ(shell_->download_cue().maxId, before.maxId);
  EXPECT_EQ(shell_->download_cue().cues, before.cues);
  EXPECT_FALSE(shell_->download_cue().active);
  EXPECT_EQ(shell_->downloads_watch().pulseAnimation, 0);

  ShowWindow(shell_->window_handle(), SW_RESTORE);
  shell_->DownloadWatchTick();
  EXPECT_FALSE(living->suspended());
  // The download that started meanwhile has its window; the one listed
  // before watching began has none.
  ASSERT_EQ(living->entries().size(), 1u);
  EXPECT_EQ(living->entries()[0].record.id, 2);
  ASSERT_NE(living->WindowOf(2), nullptr);
  EXPECT_TRUE(IsWindowVisible(living->WindowOf(2)->Hwnd()));
  // Anchored at the window's content, on the screen: 16 px in from its
  // right edge and 16 px up from its bottom.
  IxoShellLayout layout;
  shell_->ComputeLayout(&layout, false);
  RECT content = layout.content;
  MapWindowPoints(shell_->window_handle(), nullptr, reinterpret_cast<POINT*>(&content), 2);
  RECT placed{};
  GetWindowRect(living->WindowOf(2)->Hwnd(), &placed);
  const int dpi = living->WindowOf(2)->dpi();
  EXPECT_EQ(placed.right, content.right - MulDiv(16, dpi, 96));
  EXPECT_EQ(placed.bottom, content.bottom - MulDiv(16, dpi, 96));
  EXPECT_TRUE(shell_->download_cue().active);
  EXPECT_EQ(shell_->download_cue().cues, before.cues + 1);
}

// A window whose browsers all went (moved to another window) has no active
// browser: its living downloads are hidden and kept, not fed an empty list,
// and come back when a browser does.
TEST_F(ShellDownloadWatchTest, AWindowLeftWithoutABrowserHidesItsLivingDownloadsUntilOneReturns) {
  Downloads(kRunning);
  shell_->DownloadWatchTick();
  IxoLivingDownloads* living = Living();
  ASSERT_NE(living, nullptr);
  ASSERT_NE(living->WindowOf(2), nullptr);
  const HWND shown = living->WindowOf(2)->Hwnd();
  ASSERT_TRUE(IsWindowVisible(shown));
  const DownloadCueState before = shell_->download_cue();
  ASSERT_TRUE(before.active);

  HWND engine = shell_->host().Detach("a");
  ASSERT_NE(engine, nullptr);
  SetParent(engine, nullptr);
  EXPECT_FALSE(shell_->RemoveEngineWindow(window_));
  ASSERT_EQ(shell_->ActiveBrowserId(), 0);
  ASSERT_TRUE(IsWindowVisible(shell_->window_handle()));
  shell_->DownloadWatchTick();
  EXPECT_TRUE(living->suspended());
  ASSERT_EQ(living->entries().size(), 1u) << "the download was dropped instead of hidden";
  EXPECT_EQ(living->entries()[0].record.id, 2);
  EXPECT_FALSE(IsWindowVisible(shown));
  EXPECT_EQ(living->window(), window_);
  EXPECT_EQ(shell_->download_cue().maxId, before.maxId);
  EXPECT_TRUE(shell_->download_cue().active) << "the cue was fed another window's list";

  shell_->AttachSpaceBrowser("a", window_, engine);
  ASSERT_EQ(shell_->ActiveBrowserId(), window_);
  shell_->DownloadWatchTick();
  EXPECT_FALSE(living->suspended());
  ASSERT_NE(living->WindowOf(2), nullptr);
  EXPECT_EQ(living->WindowOf(2)->Hwnd(), shown);
  EXPECT_TRUE(IsWindowVisible(shown));
}

TEST_F(ShellDownloadWatchTest, AnUnreadableOrNullListCountsAsEmpty) {
  struct Case {
    const char* json;
    bool null_answer;
  } cases[] = {{"{not json", false}, {"", true}, {R"({"id":2})", false}, {"[1,2]", false}};
  int next = 2;
  for (const Case& c : cases) {
    // A new download each time, so that it gets its living window.
    const int id = next++;
    Downloads(R"([{"id":1,"state":"complete"},{"id":)" + std::to_string(id) +
              R"(,"state":"in_progress","received":10,"total":100}])");
    shell_->DownloadWatchTick();
    ASSERT_TRUE(shell_->download_cue().active) << c.json;
    ASSERT_NE(Living()->WindowOf(id), nullptr) << c.json;
    const HWND living = Living()->WindowOf(id)->Hwnd();
    engine_->SetDownloadsJsonForTesting(window_, c.json, c.null_answer);
    shell_->DownloadWatchTick();
    EXPECT_FALSE(shell_->download_cue().active) << c.json;
    EXPECT_EQ(shell_->download_cue().progress, 0) << c.json;
    // The download vanished: its living window goes out of sight at once
    // and is destroyed by the next tick.
    EXPECT_TRUE(Living()->entries().empty()) << c.json;
    EXPECT_FALSE(IsWindowVisible(living)) << c.json;
    Living()->Tick();
    EXPECT_FALSE(IsWindow(living)) << c.json;
    EXPECT_EQ(shell_->download_poll_ms(), IxoShellWindow::kDownloadPollMs) << c.json;
  }
}

}  // namespace
}  // namespace ixo_client
