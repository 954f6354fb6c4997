#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ixo_engine_window_cache.h"
#include "ixo_modal_loop.h"
#include "ixo_shell_window.h"
#include "ixo_shell_slide_wait_host.h"
#include "ixo_shell_window_fixture.h"
#include "ixo_content_slide.h"
#include "ixo_media_card.h"
#include "ixo_shell_window_hosts.h"
#include "shell_hosts/ixo_test_sidebar_view.h"
#include "ixo_stand_in_content_slide.h"

namespace ixo_client {
namespace {

using ixo_framework::WindowId;


TEST_F(ShellWindowTest, SwitchingPresentsAHostedSpaceAndHandsTheRestOn) {
  MakeShellWithSpaces({"space-a", "space-b"}, [this](ShellWindowParams* p) {
    p->services = services_.Services();
  });
  // To the current Space or to nothing: no switch and no telemetry.
  EXPECT_EQ(shell_->SwitchSpace("space-a"), 0);
  EXPECT_EQ(shell_->SwitchSpace(""), 0);
  EXPECT_EQ(services_.tracked, 0);

  shell_->SwitchSpace("space-b");
  EXPECT_EQ(shell_->CurrentSpaceId(), "space-b");
  EXPECT_EQ(services_.tracked, 1);
  EXPECT_EQ(services_.saved, (std::vector<std::string>{"space-b"}));
  EXPECT_EQ(shell_->LastUserSpaceId(), "space-b");
  EXPECT_TRUE(IsWindowVisible(TopOf(browsers_[1])));
  EXPECT_FALSE(IsWindowVisible(TopOf(browsers_[0])));

  // Not hosted here: the coordinator opens its browser.
  shell_->SwitchSpace("space-c");
  EXPECT_EQ(services_.requested,
            std::vector<std::string>{std::to_string(shell_->shell_id()) + ":space-c"});
  EXPECT_EQ(shell_->CurrentSpaceId(), "space-b");

  // An agent Space is watched through its task's summary, if it has one.
  AgentSpaceSummary summary;
  summary.taskId = "task-1";
  summary.spaceId = "agentspace-1";
  services_.agents = {summary};
  EXPECT_EQ(shell_->SwitchSpace("agentspace-2"), 0);
  EXPECT_TRUE(services_.watched.empty());
  shell_->SwitchSpace("agentspace-1");
  EXPECT_EQ(services_.watched,
            std::vector<std::string>{"task-1@" + std::to_string(shell_->shell_id())});
  EXPECT_EQ(services_.tracked, 2);
}

TEST_F(ShellWindowTest, ABrowserReplacedInItsSpaceIsClosed) {
  const WindowId a = OpenEngineWindow();
  const WindowId b = OpenEngineWindow();
  MakeShell(a, "space-a");
  shell_->AttachSpaceBrowser("space-a", b, TopOf(b));
  EXPECT_EQ(shell_->ActiveBrowserId(), b);
  EXPECT_EQ(engine_->Op177(a), 0);
  Pump();
  // Asked to close (or already gone), never left hidden in the window.
  EXPECT_TRUE(engine_->FindWindow(a) == nullptr || engine_->Op177(a) == 1);
  EXPECT_EQ(engine_->Op177(b), 0);
}

TEST_F(ShellWindowTest, TheContentSlideRunsOnTheWindowsAnimatorBetweenSpaces) {
  ManualFrames frames;
  MakeShellWithSpaces({"space-a", "space-b"});
  // Only the comfortable layout slides the page; the others leave it still.
  shell_->PresentSpace("space-b");
  EXPECT_FALSE(shell_->IsSlideActive());
  shell_->PresentSpace("space-a");
  shell_->SetLayoutMode(kIxoShellLayoutComfortable);

  shell_->PresentSpace("space-b");
  auto* slide = static_cast<IxoContentSlide*>(shell_->content_slide());
  EXPECT_TRUE(slide->armed());
  EXPECT_TRUE(slide->forward());
  EXPECT_TRUE(shell_->IsSpaceTransitionActive());
  EXPECT_TRUE(IsWindowVisible(TopOf(browsers_[1])));
  Pump();  // the slide poll starts it
  ASSERT_TRUE(slide->running());
  frames.Advance(100);
  EXPECT_TRUE(slide->running());
  EXPECT_DOUBLE_EQ(slide->progress(), 0.5);
  // The slide's timer only polls for the page's image: it moves nothing.
  SendMessageW(shell_->window_handle(), WM_TIMER, kTimerSlide, 0);
  EXPECT_DOUBLE_EQ(slide->progress(), 0.5);
  frames.Advance(100);
  EXPECT_FALSE(slide->running());
  EXPECT_FALSE(shell_->IsSlideActive());
  // Its end settles the page it brought in where the page goes.
  IxoShellLayout layout;
  shell_->ComputeLayout(&layout, false);
  EXPECT_EQ(PlacedRect(browsers_[1]), layout.content);

  // Back to an earlier Space slides the other way; a new switch while one
  // runs starts again from the new picture.
  shell_->PresentSpace("space-a");
  EXPECT_FALSE(slide->forward());
  Pump();
  shell_->PresentSpace("space-b");
  EXPECT_TRUE(slide->armed());
  EXPECT_FALSE(slide->running());
}

// Until the slide has its pictures the old page stays in view and the new
// one waits beside the window in the content's place and size; the slide's
// start takes the old page away.
TEST_F(ShellWindowTest, TheOldPageStaysUntilTheSlideStarts) {
  ManualFrames frames;
  MakeShellWithSpaces({"space-a", "space-b"});
  shell_->SetLayoutMode(kIxoShellLayoutComfortable);
  Pump();
  shell_->PresentSpace("space-b");
  IxoContentSlideAccess* slide = shell_->content_slide();
  ASSERT_TRUE(slide->armed());
  ASSERT_FALSE(slide->running());
  EXPECT_TRUE(IsWindowVisible(TopOf(browsers_[0])));
  IxoShellLayout layout;
  shell_->ComputeLayout(&layout, false);
  RECT client{};
  GetClientRect(shell_->window_handle(), &client);
  const RECT& c = layout.content;
  EXPECT_EQ(PlacedRect(browsers_[1]),
            (RECT{client.right, c.top, client.right + (c.right - c.left), c.bottom}));
  Pump();  // the slide poll starts it
  ASSERT_TRUE(slide->running());
  EXPECT_FALSE(IsWindowVisible(TopOf(browsers_[0])));
  frames.Advance(IxoContentSlide::kDurationMs);
  ASSERT_FALSE(shell_->IsSlideActive());
  EXPECT_EQ(PlacedRect(browsers_[1]), layout.content);
}

// The slide runs the way the strip lists the Spaces, whatever order the
// window took their browsers in.
TEST_F(ShellWindowTest, TheSlideRunsTheWayTheStripListsTheSpaces) {
  ManualFrames frames;
  services_.spaces = {"space-b", "space-a"};
  MakeShellWithSpaces({"space-a", "space-b"}, [this](ShellWindowParams* p) {
    p->services = services_.Services();
  });
  shell_->SetLayoutMode(kIxoShellLayoutComfortable);
  const struct {
    const char* to;
    bool forward;
  } cases[] = {{"space-b", false}, {"space-a", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.to);
    shell_->PresentSpace(c.to);
    auto* slide = static_cast<IxoContentSlide*>(shell_->content_slide());
    ASSERT_TRUE(slide->armed());
    EXPECT_EQ(slide->forward(), c.forward);
    Pump();
    frames.Advance(IxoContentSlide::kDurationMs);
    ASSERT_FALSE(shell_->IsSlideActive());
  }
}

// A window out of sight has no picture to slide from: the switch shows the
// new page at once.
TEST_F(ShellWindowTest, AWindowOutOfSightSwitchesWithoutASlide) {
  const struct {
    const char* name;
    int show;
  } cases[] = {{"hidden", SW_HIDE}, {"minimised", SW_SHOWMINNOACTIVE}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    shell_.reset();
    MakeShellWithSpaces({"space-a", "space-b"});
    shell_->SetLayoutMode(kIxoShellLayoutComfortable);
    ShowWindow(shell_->window_handle(), c.show);
    shell_->PresentSpace("space-b");
    EXPECT_EQ(shell_->CurrentSpaceId(), "space-b");
    EXPECT_FALSE(shell_->content_slide()->armed());
    EXPECT_FALSE(shell_->IsSlideActive());
  }
}

// An ordinary window slides between its Spaces whichever it leaves,
// an incognito one among them.
TEST_F(ShellWindowTest, AnOrdinaryWindowSlidesOutOfAnIncognitoSpace) {
  MakeShellWithSpaces({"space.incognito.1", "space-b"});
  shell_->SetLayoutMode(kIxoShellLayoutComfortable);
  shell_->PresentSpace("space-b");
  EXPECT_TRUE(shell_->content_slide()->armed());
}

// Stopping a slide before its end (a resize, a width drag, a new switch)
// still ends the switch it covered: the page it brought in takes its place.
TEST_F(ShellWindowTest, AResizeStopsTheSlideAndSettlesTheIncomingPage) {
  ManualFrames frames;
  MakeShellWithSpaces({"space-a", "space-b"});
  shell_->SetLayoutMode(kIxoShellLayoutComfortable);
  shell_->PresentSpace("space-b");
  IxoContentSlideAccess* slide = shell_->content_slide();
  Pump();
  ASSERT_TRUE(slide->running());
  frames.Advance(50);
  ASSERT_TRUE(slide->running());
  RECT frame{};
  GetWindowRect(shell_->window_handle(), &frame);
  SetWindowPos(shell_->window_handle(), nullptr, 0, 0, frame.right - frame.left - 40,
               frame.bottom - frame.top - 30, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_FALSE(slide->running());
  EXPECT_FALSE(shell_->IsSlideActive());
  IxoShellLayout layout;
  shell_->ComputeLayout(&layout, false);
  EXPECT_EQ(PlacedRect(browsers_[1]), layout.content) << "the page waits out of sight";
  EXPECT_TRUE(IsWindowVisible(TopOf(browsers_[1])));
}

TEST_F(ShellWindowTest, TheEngineShowsOnlyBrowsersOfThisWindow) {
  MakeShellWithSpaces({"space-a", "space-b"});
  HWND hwnd = shell_->window_handle();
  EXPECT_FALSE(shell_->OnWindowTabEvent(browsers_[1] + 50, 1));
  // Without activation a hidden Space stays hidden.
  EXPECT_TRUE(shell_->OnWindowTabEvent(browsers_[1], 0));
  EXPECT_EQ(shell_->CurrentSpaceId(), "space-a");
  // A browser adopted behind is first shown through its Space, not by the engine.
  EXPECT_TRUE(shell_->OnWindowTabEvent(browsers_[1], 1));
  EXPECT_EQ(shell_->CurrentSpaceId(), "space-a");
  shell_->PresentSpace("space-b");
  shell_->PresentSpace("space-a");
  EXPECT_TRUE(shell_->OnWindowTabEvent(browsers_[1], 1));
  EXPECT_EQ(shell_->CurrentSpaceId(), "space-b");
  EXPECT_TRUE(IsWindowVisible(hwnd));

  // Placed below a window while hidden: done when the engine first shows it.
  HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50,
                               nullptr, nullptr, nullptr, nullptr);
  ShowWindow(hwnd, SW_HIDE);
  shell_->PlaceBelow(other);
  EXPECT_FALSE(IsWindowVisible(hwnd));
  EXPECT_TRUE(shell_->OnWindowTabEvent(browsers_[1], 0));
  EXPECT_TRUE(IsWindowVisible(hwnd));
  EXPECT_EQ(GetWindow(other, GW_HWNDNEXT), hwnd);
  DestroyWindow(other);
}

TEST_F(ShellWindowTest, DelegateAnswersFromTheWindowsState) {
  MakeShellWithSpaces({"space-z", "space-a"}, [this](ShellWindowParams* p) {
    p->services = services_.Services();
  });
  IxoBrowserHostDelegate& delegate = *shell_;
  IxoMediaCardHost& media = *shell_;
  EXPECT_EQ(delegate.Hwnd(), shell_->window_handle());
  EXPECT_EQ(delegate.Scale(8), 8);
  ChangeDpiForTest(shell_->window_handle(), 144);
  EXPECT_EQ(delegate.Scale(8), 12);
  EXPECT_EQ(media.Dpi(), 144);
  EXPECT_EQ(delegate.Framework(), engine_.get());
  EXPECT_FALSE(delegate.IsAgentWindow());
  // Every browser of the window is reported for session restore, the first too.
  EXPECT_EQ(services_.noted,
            (std::vector<std::string>{"space-z=" + std::to_string(browsers_[0]),
                                      "space-a=" + std::to_string(browsers_[1])}));
  // Listed by Space id, not in the order the window shows them.
  std::vector<int64_t> ids;
  media.HostedBrowserIds(&ids);
  EXPECT_EQ(ids, (std::vector<int64_t>{browsers_[1], browsers_[0]}));
  int64_t current = 0;
  media.CurrentBrowserId(&current);
  EXPECT_EQ(current, browsers_[0]);
  // No engine window cache: no tabs to show.
  std::vector<int> tabs{1};
  media.ShownTabIds(&tabs);
  EXPECT_TRUE(tabs.empty());

  // Released during a modal loop: queued, one pump message per call.
  Pump();
  {
    ModalLoopScope loop(shell_->window_handle());
    EXPECT_TRUE(delegate.DeferSpaceRelease("space-a"));
    MSG msg;
    EXPECT_TRUE(PeekMessageW(&msg, shell_->window_handle(), kMsgPumpReleases, kMsgPumpReleases,
                             PM_REMOVE));
    EXPECT_FALSE(PeekMessageW(&msg, shell_->window_handle(), kMsgPumpReleases,
                              kMsgPumpReleases, PM_NOREMOVE));
  }
  EXPECT_FALSE(delegate.DeferSpaceRelease("space-a"));

  // Ending the capture leaves another window's capture alone.
  HWND other = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 20, 20, nullptr,
                               nullptr, nullptr, nullptr);
  SetCapture(other);
  media.SetCapture(false);
  EXPECT_EQ(GetCapture(), other);
  media.SetCapture(true);
  EXPECT_EQ(GetCapture(), shell_->window_handle());
  media.SetCapture(false);
  EXPECT_EQ(GetCapture(), nullptr);
  DestroyWindow(other);

  // The media card reads the presented browser on every child refresh.
  auto* card = static_cast<IxoMediaCard*>(shell_->media_card());
  shell_->ApplyMediaPlayerSettings(true, "alwaysCompact");
  EXPECT_TRUE(card->enabled());
  EXPECT_EQ(card->mode(), MediaPresentationMode::kAlwaysCompact);
  shell_->ApplyMediaPlayerSettings(true, "alwaysExpanded");
  EXPECT_EQ(card->mode(), MediaPresentationMode::kAlwaysExpanded);
  shell_->ApplyMediaPlayerSettings(false, "something else");
  EXPECT_FALSE(card->enabled());
  EXPECT_EQ(card->mode(), MediaPresentationMode::kDynamic);
  EXPECT_TRUE(shell_->RefreshMediaCard());
  EXPECT_EQ(card->presented_window(), 0);
  shell_->ApplyMediaPlayerSettings(true, "dynamic");
  shell_->PresentSpace("space-a");
  EXPECT_EQ(card->presented_window(), browsers_[1]);
}

TEST_F(ShellWindowTest, AMarkedPresentedBrowserStaysHiddenUntilTheMarkIsCleared) {
  MakeShellWithSpaces({"space-a", "space-b"});
  HWND a = TopOf(browsers_[0]);
  // A mark on a browser in the background hides nothing now.
  shell_->OnBusyChanged(browsers_[1], 1);
  EXPECT_TRUE(IsWindowVisible(a));
  shell_->OnBusyChanged(browsers_[0], 1);
  EXPECT_FALSE(IsWindowVisible(a));
  SetClientSize(900, 600);  // relayouts keep it hidden
  EXPECT_FALSE(IsWindowVisible(a));
  EXPECT_EQ(PlacedRect(browsers_[0]), shell_->content_rect());
  // Presenting the other marked browser keeps that one hidden too.
  shell_->PresentSpace("space-b");
  EXPECT_FALSE(IsWindowVisible(TopOf(browsers_[1])));
  shell_->OnBusyChanged(browsers_[1], 0);
  EXPECT_TRUE(IsWindowVisible(TopOf(browsers_[1])));
  shell_->PresentSpace("space-a");
  EXPECT_FALSE(IsWindowVisible(a));
  shell_->OnBusyChanged(browsers_[0], 0);
  EXPECT_TRUE(IsWindowVisible(a));
}

TEST_F(ShellWindowTest, AWindowHeldHiddenStaysHiddenUntilRevealed) {
  EngineWindowCache cache;
  const WindowId a = OpenEngineWindow();
  ASSERT_TRUE(cache.Refresh(engine_.get(), a));
  ShellWindowParams params = ParamsFor(a, "space-a");
  params.login_required = true;
  params.cache = &cache;
  shell_ = std::make_unique<IxoShellWindow>(params);
  HWND hwnd = shell_->window_handle();
  ASSERT_NE(hwnd, nullptr);
  EXPECT_TRUE(shell_->hold_hidden());
  EXPECT_FALSE(IsWindowVisible(hwnd));
  // The engine asking to show its page does not show the window yet, and the
  // media card sees no tab of it.
  EXPECT_TRUE(shell_->OnWindowTabEvent(a, 1));
  EXPECT_FALSE(IsWindowVisible(hwnd));
  std::vector<int> tabs;
  static_cast<IxoMediaCardHost&>(*shell_).ShownTabIds(&tabs);
  EXPECT_TRUE(tabs.empty());

  shell_->Reveal();
  EXPECT_FALSE(shell_->hold_hidden());
  EXPECT_TRUE(IsWindowVisible(hwnd));
  static_cast<IxoMediaCardHost&>(*shell_).ShownTabIds(&tabs);
  EXPECT_EQ(tabs, std::vector<int>{static_cast<int>(cache.ActiveTab(a)->tab_id)});
  // Once is enough.
  ShowWindow(hwnd, SW_HIDE);
  shell_->Reveal();
  EXPECT_FALSE(IsWindowVisible(hwnd));
}

TEST_F(ShellWindowTest, RevealInSpaceSwitchesFirstAndRevealsOnceThatSpaceIsShown) {
  MakeShellWithSpaces({"space-a", "space-b"}, [this](ShellWindowParams* p) {
    p->services = services_.Services();
  });
  auto owned = std::make_unique<TestSidebarView>();
  TestSidebarView* view = owned.get();
  shell_->hosts()->SetSidebarView(std::move(owned));

  // Nothing to reveal without a Space or a detail.
  shell_->RevealInSpace("", "row-1", "tab");
  shell_->RevealInSpace("space-b", "row-1", "");
  EXPECT_TRUE(view->revealed.empty());
  EXPECT_EQ(shell_->CurrentSpaceId(), "space-a");

  shell_->RevealInSpace("space-a", "row-1", "tab");
  EXPECT_EQ(view->revealed, std::vector<std::string>{"row-1|tab"});

  // A hosted Space: switched to, then revealed at once.
  shell_->RevealInSpace("space-b", "row-2", "pinned");
  EXPECT_EQ(shell_->CurrentSpaceId(), "space-b");
  EXPECT_EQ(view->revealed, (std::vector<std::string>{"row-1|tab", "row-2|pinned"}));

  // A Space whose browser is still to come: revealed when it arrives.
  shell_->RevealInSpace("space-c", "row-3", "bookmark");
  EXPECT_EQ(services_.requested.back(), std::to_string(shell_->shell_id()) + ":space-c");
  EXPECT_EQ(view->revealed.size(), 2u);
  const WindowId c = OpenEngineWindow();
  shell_->AttachSpaceBrowser("space-c", c, TopOf(c));
  EXPECT_EQ(shell_->CurrentSpaceId(), "space-c");
  EXPECT_EQ(view->revealed.back(), "row-3|bookmark");

  // Another Space presented first drops the pending reveal for good.
  shell_->RevealInSpace("space-d", "row-4", "tab");
  shell_->SwitchSpace("space-a");
  const WindowId d = OpenEngineWindow();
  shell_->AttachSpaceBrowser("space-d", d, TopOf(d));
  EXPECT_EQ(shell_->CurrentSpaceId(), "space-d");
  EXPECT_EQ(view->revealed.size(), 3u);
}

class SlideCaptureWaitTest : public ShellWindowTest {
 protected:
  // Two Spaces in the comfortable layout, the page's capture outstanding while
  // `outstanding` holds; the slide (the stand-in, or the window's own) is
  // armed towards "space-b".
  void ArmTowardsB(bool stand_in_slide = true) {
    MakeShellWithSpaces({"space-a", "space-b"},
                        [this](ShellWindowParams* p) { p->cache = &cache_; });
    ASSERT_TRUE(cache_.Refresh(engine_.get(), browsers_[0]));
    ASSERT_TRUE(cache_.Refresh(engine_.get(), browsers_[1]));
    shell_->set_clock([this] { return now_; });
    if (stand_in_slide) {
      shell_->set_content_slide_for_testing(std::make_unique<IxoStandInContentSlide>(
          &shell_->slide_wait_host(), [this] { return now_; }));
    }
    shell_->slide_wait_host().set_manual_ticks(true);
    shell_->slide_wait_host().set_probe([this](int64_t window, int tab, int request) {
      asked_.push_back({window, tab, request});
      return outstanding_;
    });
    shell_->SetLayoutMode(kIxoShellLayoutComfortable);
    shell_->PresentSpace("space-b");
    if (stand_in_slide) slide_ = static_cast<IxoStandInContentSlide*>(shell_->content_slide());
    ASSERT_TRUE(shell_->content_slide()->armed());
    Pump();  // the first poll
  }
  void Tick() { SendMessageW(shell_->window_handle(), WM_TIMER, kTimerSlide, 0); }

  struct Asked {
    int64_t window;
    int tab;
    int request;
  };
  ManualFrames frames_;
  EngineWindowCache cache_;
  int64_t now_ = 1000;
  bool outstanding_ = true;
  std::vector<Asked> asked_;
  IxoStandInContentSlide* slide_ = nullptr;
};

// The stand-in slide, noting what the window showed when it took the old
// content's picture.
class PictureMomentSlide final : public IxoContentSlideAccess {
 public:
  PictureMomentSlide(IxoContentSlideHost* host, std::function<int64_t()> now,
                     std::function<void()> at_arm)
      : slide_(host, std::move(now)), at_arm_(std::move(at_arm)) {}
  void Arm(HBITMAP old_content, int width, int height, bool forward) override {
    at_arm_();
    slide_.Arm(old_content, width, height, forward);
  }
  void Start() override { slide_.Start(); }
  void Cancel() override { slide_.Cancel(); }
  bool armed() const override { return slide_.armed(); }
  bool running() const override { return slide_.running(); }
  double progress() const override { return slide_.progress(); }

 private:
  IxoStandInContentSlide slide_;
  std::function<void()> at_arm_;
};

// The status text is the old page's: the picture a switch slides out is taken
// with its bubble already gone.
TEST_F(SlideCaptureWaitTest, TheOldPagesPictureIsTakenWithoutItsStatusBubble) {
  MakeShellWithSpaces({"space-a", "space-b"},
                      [this](ShellWindowParams* p) { p->cache = &cache_; });
  ASSERT_TRUE(cache_.Refresh(engine_.get(), browsers_[0]));
  ASSERT_TRUE(cache_.Refresh(engine_.get(), browsers_[1]));
  SetClientSize(1000, 700);
  shell_->set_clock([this] { return now_; });
  int arms = 0;
  bool bubble_shown_at_arm = true;
  std::wstring text_at_arm = L"unset";
  shell_->set_content_slide_for_testing(std::make_unique<PictureMomentSlide>(
      &shell_->slide_wait_host(), [this] { return now_; },
      [&] {
        ++arms;
        HWND bubble = shell_->status_bubble().window();
        bubble_shown_at_arm = bubble && IsWindowVisible(bubble);
        text_at_arm = shell_->status_bubble().text();
      }));
  shell_->slide_wait_host().set_manual_ticks(true);
  shell_->slide_wait_host().set_probe([](int64_t, int, int) { return true; });
  shell_->SetLayoutMode(kIxoShellLayoutComfortable);
  Pump();
  // The pointer away from the page's bottom edge.
  SetCursorPos(2, 2);
  shell_->OnStatusText(browsers_[0], L"https://a.example/page");
  HWND bubble = shell_->status_bubble().window();
  ASSERT_TRUE(bubble && IsWindowVisible(bubble));

  shell_->SwitchSpace("space-b");
  ASSERT_EQ(shell_->CurrentSpaceId(), "space-b");
  ASSERT_EQ(arms, 1);
  EXPECT_FALSE(bubble_shown_at_arm);
  EXPECT_EQ(text_at_arm, L"");
  EXPECT_FALSE(IsWindowVisible(bubble));
}

TEST_F(SlideCaptureWaitTest, TheSlideWaitsForThePagesCaptureAndGivesUpAfterItsPolls) {
  ArmTowardsB();
  ASSERT_FALSE(asked_.empty());
  EXPECT_EQ(asked_[0].window, browsers_[1]);
  EXPECT_EQ(asked_[0].tab, static_cast<int>(cache_.ActiveTab(browsers_[1])->tab_id));
  EXPECT_EQ(asked_[0].request, shell_->slide_capture_wait().request_id());
  EXPECT_NE(asked_[0].request, 0);
  // Still outstanding: the slide holds still for four more polls.
  for (int poll = 0; poll < kSlideCaptureMaxPolls; ++poll) {
    EXPECT_TRUE(slide_->armed());
    EXPECT_FALSE(slide_->running()) << "poll " << poll;
    Tick();
  }
  EXPECT_FALSE(slide_->running());
  Tick();  // out of polls: it starts without the image
  ASSERT_TRUE(slide_->running());
  now_ += IxoStandInContentSlide::kDurationMs;
  slide_->Step();
  EXPECT_FALSE(slide_->running());
  EXPECT_FALSE(shell_->IsSlideActive());
}

TEST_F(SlideCaptureWaitTest, TheSlideStartsAsSoonAsTheCaptureArrivesOrIsNoLongerAwaited) {
  ArmTowardsB();
  const int request = shell_->slide_capture_wait().request_id();
  const uint32_t pixels[4] = {};
  // Another window's capture is not this slide's.
  EXPECT_FALSE(shell_->OnSlideCapture(request + 1000, pixels, 2, 2));
  EXPECT_FALSE(slide_->running());
  EXPECT_TRUE(shell_->OnSlideCapture(request, pixels, 2, 2));
  EXPECT_TRUE(slide_->running());
  EXPECT_EQ(shell_->slide_wait_host().capture_width(), 2);

  // The engine stops waiting between two polls: the next poll starts it.
  now_ += IxoStandInContentSlide::kDurationMs;
  slide_->Step();
  ASSERT_FALSE(slide_->running());
  shell_->PresentSpace("space-a");
  Pump();
  EXPECT_FALSE(slide_->running());
  outstanding_ = false;
  Tick();
  EXPECT_TRUE(slide_->running());
  EXPECT_GT(shell_->slide_capture_wait().request_id(), request);
}

// The engine's image of the new page lands where the page goes in the
// slide's incoming frame; an image larger than any page is refused unread.
TEST_F(SlideCaptureWaitTest, TheCapturedPageGoesIntoTheIncomingFrameWhereThePageGoes) {
  ArmTowardsB(/*stand_in_slide=*/false);
  auto* slide = static_cast<IxoContentSlide*>(shell_->content_slide());
  IxoShellLayout layout;
  shell_->ComputeLayout(&layout, false);
  const RECT c = layout.content;
  const int w = c.right - c.left, h = c.bottom - c.top;
  ASSERT_GT(w, 0);
  ASSERT_GT(h, 0);
  const COLORREF page = RGB(0x20, 0x90, 0x40);
  // Top-down BGRA.
  const std::vector<uint32_t> pixels(static_cast<size_t>(w) * h, 0xFF209040u);
  const POINT inside{(c.left + c.right) / 2, (c.top + c.bottom) / 2};

  const uint32_t one = 0xFF209040u;
  EXPECT_TRUE(shell_->OnSlideCapture(shell_->slide_capture_wait().request_id(), &one,
                                     kMaxSlideCaptureSide + 1, 1));
  EXPECT_TRUE(slide->running());  // started without the image
  EXPECT_EQ(shell_->slide_wait_host().capture_width(), 0);
  EXPECT_NE(GetPixel(slide->FrameDC(), inside.x, inside.y), page);

  frames_.Advance(IxoContentSlide::kDurationMs);
  ASSERT_FALSE(slide->running());
  shell_->PresentSpace("space-a");
  Pump();
  ASSERT_TRUE(slide->armed());
  EXPECT_TRUE(shell_->OnSlideCapture(shell_->slide_capture_wait().request_id(), pixels.data(), w,
                                     h));
  EXPECT_TRUE(slide->running());
  EXPECT_EQ(shell_->slide_wait_host().capture_width(), w);
  EXPECT_EQ(GetPixel(slide->FrameDC(), inside.x, inside.y), page);
  EXPECT_EQ(GetPixel(slide->FrameDC(), c.left, c.top), page);
  EXPECT_NE(GetPixel(slide->FrameDC(), c.left - 1, c.top), page);
}

}  // namespace
}  // namespace ixo_client
