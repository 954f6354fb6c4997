/*
 * Exercises the frame clock, the rules that pace its ticks, and the animator that runs on top of
 * it. The fixture-based tests switch the clock to manual ticks and a fake time and call Tick
 * themselves, so their results depend on chosen numbers and not on the machine. Two thread tests
 * use the real tick thread instead and pump messages until enough ticks have arrived. Clock and
 * animator come from static accessors and are shared between tests, so a test has to remove what
 * it subscribed or started before a later one checks that they are idle.
 */
#include "ixo_animator.h"
#include "ixo_frame_clock.h"

#include <gtest/gtest.h>

#include <vector>

namespace ixo_client {
namespace {

// The injected time. It moves only when a test assigns it, so repeated reads within one tick
// agree.
double g_now = 0;
double FakeNow() { return g_now; }

// Ticks are driven by hand with an injected time; the tick thread never runs.
class IxoFrameClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    IxoFrameClock::SetManualTicksForTesting(true);
    IxoFrameClock::SetTimeSourceForTesting(&FakeNow);
    // Animations started at this time make the arithmetic easy: with a duration of 100, Tick(1050)
    // is exactly half way.
    g_now = 1000;
  }
  void TearDown() override {
    // Both settings are undone because the thread tests need real time and the real tick thread.
    IxoFrameClock::SetTimeSourceForTesting(nullptr);
    IxoFrameClock::SetManualTicksForTesting(false);
  }
  IxoFrameClock& clock() { return IxoFrameClock::ForCurrentThread(); }
};

TEST(IxoFramePeriodTest, RefreshRatesOutsideTheRangeGiveSixtyHertz) {
  // The period is 1000 divided by the rate n/d. Both ends of the range count as valid: 20 Hz gives
  // 50 and 500 Hz gives 2, while 19 and 501 fall back to 1000/60. A zero denominator or a failed
  // query (ok is false) takes the same fallback, so no division by zero can reach the caller.
  EXPECT_DOUBLE_EQ(FramePeriodFromRate(true, 20, 1), 50.0);
  EXPECT_DOUBLE_EQ(FramePeriodFromRate(true, 500, 1), 2.0);
  EXPECT_DOUBLE_EQ(FramePeriodFromRate(true, 120000, 1001), 1000.0 / (120000.0 / 1001));
  for (auto [ok, n, d] : {std::tuple{true, 19u, 1u}, {true, 501u, 1u}, {true, 0u, 1u},
                          {true, 60u, 0u}, {false, 60u, 1u}}) {
    EXPECT_DOUBLE_EQ(FramePeriodFromRate(ok, n, d), 16.666666666666668) << n << "/" << d;
  }
}

TEST(IxoFramePacerTest, DeliversWhenFreeAndCoalescesWhilePending) {
  FramePacer pacer;
  pacer.period = 10;
  // The second argument says whether the clock is held, the third whether the previous tick has
  // been consumed. A free frame that is not held is posted and sets lastDelivery to 100, from
  // which the later waits are measured.
  EXPECT_EQ(pacer.OnFrame(100, false, true), FrameAction::kPost);
  EXPECT_EQ(pacer.OnFrame(110, false, false), FrameAction::kNone);
  EXPECT_EQ(pacer.OnFrame(600, false, false), FrameAction::kNone);  // dt = 500, not above
  // 601 - 100 = 501 is the first wait above 500, so the pending tick gets a nudge in case it was
  // lost. The nudge leaves lastDelivery alone, yet it is not repeated at 1200, although 1100 has
  // passed by then.
  EXPECT_EQ(pacer.OnFrame(601, false, false), FrameAction::kNudgePost);
  EXPECT_EQ(pacer.OnFrame(1200, false, false), FrameAction::kNone);  // one nudge per delivery
  EXPECT_EQ(pacer.OnFrame(1210, true, true), FrameAction::kSend);
  EXPECT_DOUBLE_EQ(pacer.lastDelivery, 1210);
}

TEST(IxoFramePacerTest, AHoldAfterAPostedTickNudgesAfterOneAndAHalfPeriods) {
  FramePacer pacer;
  pacer.period = 10;
  EXPECT_EQ(pacer.OnFrame(100, false, true), FrameAction::kPost);
  // The tick at 100 was posted before the hold, and a modal loop may never fetch it. The wait
  // therefore shrinks to 1.5 * 10 = 15: a gap of 15 does nothing, a gap of 16 nudges by sending.
  EXPECT_EQ(pacer.OnFrame(115, true, false), FrameAction::kNone);  // 15 is not above 15
  EXPECT_EQ(pacer.OnFrame(116, true, false), FrameAction::kNudgeSend);
  EXPECT_TRUE(pacer.deliveredWhileHeld);
  EXPECT_EQ(pacer.OnFrame(900, true, false), FrameAction::kNone);
  // Delivered while held: the long wait applies, and nudges are sent.
  EXPECT_EQ(pacer.OnFrame(1000, true, true), FrameAction::kSend);
  // Counted from the delivery at 1000, a gap of 400 is far above 15 but stays quiet, because that
  // tick was already sent under the hold. Only 501 is above the long wait.
  EXPECT_EQ(pacer.OnFrame(1400, true, false), FrameAction::kNone);
  EXPECT_EQ(pacer.OnFrame(1501, true, false), FrameAction::kNudgeSend);
}

TEST_F(IxoFrameClockTest, IdsGrowAndSubscribersShareOneTimeStamp) {
  std::vector<double> seen;
  const int a = clock().Subscribe([&](double t) { seen.push_back(t); });
  // The added 0.5 tells the two subscribers apart in the shared vector, so the comparison checks
  // call order as well as the common time stamp.
  const int b = clock().Subscribe([&](double t) { seen.push_back(t + 0.5); });
  EXPECT_GE(a, 1);
  EXPECT_EQ(b, a + 1);
  EXPECT_TRUE(clock().awake());
  g_now = 1234;
  clock().Tick();
  EXPECT_EQ(seen, (std::vector<double>{1234, 1234.5}));
  clock().Unsubscribe(a);
  clock().Unsubscribe(b);
  EXPECT_FALSE(clock().awake());
  const int c = clock().Subscribe([](double) {});
  EXPECT_EQ(c, b + 1);  // never reused
  clock().Unsubscribe(c);
  // An empty callback is refused with id 0, which is never a valid id. Unsubscribing 0 or an
  // unknown id must be harmless, so callers need no check of their own.
  EXPECT_EQ(clock().Subscribe(nullptr), 0);
  clock().Unsubscribe(0);
  clock().Unsubscribe(987654);
}

TEST_F(IxoFrameClockTest, CallbacksMayRemoveThemselvesAndAddOthers) {
  int self_calls = 0, added_calls = 0, other_calls = 0;
  int self = 0, added = 0;
  // The lambda captures self by reference because the id is known only after Subscribe returns.
  // The callback list changes twice while it is being walked: the running entry goes and a new one
  // is appended, and neither may disturb the call to other.
  self = clock().Subscribe([&](double) {
    ++self_calls;
    clock().Unsubscribe(self);
    added = clock().Subscribe([&](double) { ++added_calls; });
  });
  const int other = clock().Subscribe([&](double) { ++other_calls; });
  clock().Tick();
  EXPECT_EQ(self_calls, 1);
  EXPECT_EQ(added_calls, 0);  // first called in the next tick
  EXPECT_EQ(other_calls, 1);
  clock().Tick();
  EXPECT_EQ(self_calls, 1);
  EXPECT_EQ(added_calls, 1);
  EXPECT_EQ(other_calls, 2);
  clock().Unsubscribe(other);
  clock().Unsubscribe(added);
  EXPECT_FALSE(clock().awake());
}

TEST_F(IxoFrameClockTest, CancelledDuringATickIsSkipped) {
  int second_calls = 0;
  int second = 0;
  // Subscribers run in the order they subscribed, so first removes second before its turn comes. A
  // tick working from a list copied at its start must still check that each entry is alive.
  const int first = clock().Subscribe([&](double) { clock().Unsubscribe(second); });
  second = clock().Subscribe([&](double) { ++second_calls; });
  clock().Tick();
  EXPECT_EQ(second_calls, 0);
  clock().Unsubscribe(first);
}

TEST_F(IxoFrameClockTest, NestedTickReturnsAtOnce) {
  int depth = 0, calls = 0;
  const int id = clock().Subscribe([&](double) {
    ++calls;
    ++depth;
    // The depth test bounds the recursion: if nested ticks were not refused, calls would reach 2
    // and the test would fail instead of overflowing the stack.
    if (depth == 1) clock().Tick();
    --depth;
  });
  clock().Tick();
  EXPECT_EQ(calls, 1);
  clock().Unsubscribe(id);
}

TEST_F(IxoFrameClockTest, HoldNeverGoesBelowZero) {
  const int before = clock().hold_count();
  clock().Hold(false);
  clock().Hold(false);
  EXPECT_EQ(clock().hold_count(), before > 0 ? before - 1 : 0);
  clock().Hold(true);
  clock().Hold(true);
  EXPECT_GE(clock().hold_count(), 2);
  clock().Hold(false);
  clock().Hold(false);
  // One release more than there were holds. The count stops at 0, so a surplus release cannot
  // cancel out a later hold.
  clock().Hold(false);
  EXPECT_EQ(clock().hold_count(), 0);
}

// Dispatches this thread's messages until `done` holds or 5 s have passed.
template <typename Done>
void PumpUntil(Done done) {
  const DWORD deadline = GetTickCount() + 5000;
  while (!done() && GetTickCount() < deadline) {
    MSG msg;
    // The 50 ms limit lets the loop recheck done and the deadline even when no message arrives.
    // The queue is then drained completely, because this wait does not wake again for messages
    // that were already seen. More ticks than asked for may arrive before done is checked.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
}

// The real tick thread: a subscriber sees ticks within a bounded wait, and the
// thread goes quiet once the last subscriber leaves.
TEST(IxoFrameClockThreadTest, TickThreadDeliversToTheOwningThread) {
  IxoFrameClock& clock = IxoFrameClock::ForCurrentThread();
  ASSERT_TRUE(clock.window());
  std::vector<double> stamps;
  const int id = clock.Subscribe([&](double t) { stamps.push_back(t); });
  ASSERT_GT(id, 0);
  EXPECT_TRUE(clock.has_thread());
  PumpUntil([&] { return stamps.size() >= 5; });
  // Unsubscribing comes before the fatal assertion: the callback refers to the local vector, and
  // an early return would leave it subscribed with a dangling reference.
  clock.Unsubscribe(id);
  ASSERT_GE(stamps.size(), 5u);
  for (size_t i = 1; i < stamps.size(); ++i) EXPECT_GT(stamps[i], stamps[i - 1]);
  EXPECT_FALSE(clock.awake());
}

// While a modal loop holds the clock, the tick thread sends its ticks rather
// than posting them, so loops that take only sent messages still see them.
TEST(IxoFrameClockThreadTest, HeldTicksAreSentNotPosted) {
  IxoFrameClock& clock = IxoFrameClock::ForCurrentThread();
  ASSERT_TRUE(clock.window());
  clock.Hold(true);
  std::vector<bool> sent;
  // ISMEX_NOTIFY is set while handling a message from SendNotifyMessage. A posted tick gives
  // false, and so would one from a plain SendMessage, which reports a different flag.
  const int id = clock.Subscribe(
      [&](double) { sent.push_back((InSendMessageEx(nullptr) & ISMEX_NOTIFY) != 0); });
  ASSERT_GT(id, 0);
  // The first two may be a tick posted just before the hold was seen.
  PumpUntil([&] { return sent.size() >= 6; });
  clock.Unsubscribe(id);
  clock.Hold(false);
  ASSERT_GE(sent.size(), 6u);
  for (size_t i = 2; i < sent.size(); ++i) EXPECT_TRUE(sent[i]) << "tick " << i;
}

class IxoAnimatorTest : public IxoFrameClockTest {
 protected:
  void SetUp() override {
    // The base set-up runs first, so the clock is already in manual mode when an animation
    // subscribes.
    IxoFrameClockTest::SetUp();
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"IxoAnimatorTestWindow";
    // The result is ignored: in a later test of the same process the class already exists and the
    // call fails, but the window can still be created.
    RegisterClassW(&wc);
    window_ = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 100, 100, nullptr,
                              nullptr, wc.hInstance, nullptr);
    ASSERT_TRUE(window_);
  }
  void TearDown() override {
    // Null when a test has destroyed the window itself.
    if (window_) DestroyWindow(window_);
    IxoFrameClockTest::TearDown();
  }
  IxoAnimator& animator() { return IxoAnimator::Current(); }
  HWND window_ = nullptr;
};

TEST_F(IxoAnimatorTest, InvalidStartsFinishAtOnce) {
  struct Case {
    const char* what;
    bool null_window;
    int duration;
  } cases[] = {{"zero duration", false, 0}, {"null window", true, 100}, {"negative", false, -5}};
  for (const Case& c : cases) {
    std::vector<double> steps;
    int done = 0;
    const int id = animator().Start(c.null_window ? nullptr : window_, c.duration, kEaseIn,
                                    [&](double v, RECT*) { steps.push_back(v); },
                                    [&] { ++done; });
    // A start that cannot animate jumps to the end: one step with 1.0, then done, both before
    // Start returns. Id 0 tells the caller that nothing is running.
    EXPECT_EQ(id, 0) << c.what;
    EXPECT_EQ(steps, std::vector<double>{1.0}) << c.what;
    EXPECT_EQ(done, 1) << c.what;
    EXPECT_FALSE(animator().subscribed()) << c.what;
  }
  int done = 0;
  EXPECT_EQ(animator().Start(window_, 100, kLinear, nullptr, [&] { ++done; }), 0);
  EXPECT_EQ(done, 1);
}

TEST_F(IxoAnimatorTest, StepsFollowTheEasedProgressAndFinishOnce) {
  std::vector<double> steps;
  int done = 0;
  int id = 0;
  bool running_in_done = true;
  // The curve gives 2 * 0.25 * 0.25 = 0.125 at a quarter and the mirrored 0.875 at three quarters.
  // The four recorded values also show that Start makes no step of its own for a valid animation.
  // The done callback must already see the animation as not running.
  id = animator().Start(window_, 100, kEaseInOut, [&](double v, RECT*) { steps.push_back(v); },
                        [&] {
                          ++done;
                          running_in_done = animator().IsRunning(id);
                        });
  ASSERT_GT(id, 0);
  EXPECT_TRUE(animator().IsRunning(id));
  EXPECT_TRUE(animator().subscribed());
  animator().Tick(1025);
  animator().Tick(1075);
  animator().Tick(990);  // before start: progress 0
  EXPECT_EQ(done, 0);
  animator().Tick(1100);
  EXPECT_EQ(steps, (std::vector<double>{0.125, 0.875, 0.0, 1.0}));
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(running_in_done);
  EXPECT_FALSE(animator().IsRunning(id));
  EXPECT_FALSE(animator().subscribed());
  animator().Tick(1200);  // finished: no further step
  EXPECT_EQ(steps, (std::vector<double>{0.125, 0.875, 0.0, 1.0}));
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(animator().IsRunning(0));
}

TEST_F(IxoAnimatorTest, IdsGrowAndCancelDropsCallbacks) {
  int calls = 0;
  const int a = animator().Start(window_, 50, kLinear, [&](double, RECT*) { ++calls; },
                                 [&] { ++calls; });
  const int b = animator().Start(window_, 50, kLinear, [](double, RECT*) {}, nullptr);
  EXPECT_EQ(b, a + 1);
  animator().Cancel(a);
  animator().Cancel(0);
  EXPECT_FALSE(animator().IsRunning(a));
  EXPECT_TRUE(animator().IsRunning(b));
  // Well past the end of both at 1050: b finishes here, while the cancelled a gets neither a step
  // nor its done call.
  animator().Tick(2000);
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(animator().subscribed());
}

TEST_F(IxoAnimatorTest, CancelFromAnotherStepSkipsTheCancelledOne) {
  int second_calls = 0;
  int second = 0;
  const int first = animator().Start(window_, 100, kLinear,
                                     [&](double, RECT*) { animator().Cancel(second); }, nullptr);
  second = animator().Start(window_, 100, kLinear, [&](double, RECT*) { ++second_calls; },
                            nullptr);
  animator().Tick(1050);
  EXPECT_EQ(second_calls, 0);
  EXPECT_FALSE(animator().IsRunning(second));
  animator().Cancel(first);
  EXPECT_FALSE(animator().subscribed());
}

TEST_F(IxoAnimatorTest, DoneMayStartAnotherThatKeepsTheSubscription) {
  int next = 0;
  std::vector<double> next_steps;
  animator().Start(window_, 10, kLinear, [](double, RECT*) {}, [&] {
    // This start happens inside the tick that ends the first animation. The subscription must
    // survive that, or the new animation would never advance. Its start time is the injected 1000,
    // not the 1010 passed to Tick, hence (1060 - 1000) / 100 = 0.6.
    next = animator().Start(window_, 100, kLinear,
                            [&](double v, RECT*) { next_steps.push_back(v); }, nullptr);
  });
  animator().Tick(1010);
  ASSERT_GT(next, 0);
  EXPECT_TRUE(animator().IsRunning(next));
  EXPECT_TRUE(animator().subscribed());
  g_now = 1010;
  animator().Tick(1060);  // the new one started at 1000 (the injected time)
  EXPECT_EQ(next_steps, std::vector<double>{0.6});
  animator().Cancel(next);
}

TEST_F(IxoAnimatorTest, DestroyedWindowsDropTheirAnimationsSilently) {
  int calls = 0;
  const int id = animator().Start(window_, 100, kLinear, [&](double, RECT*) { ++calls; },
                                  [&] { ++calls; });
  DestroyWindow(window_);
  window_ = nullptr;
  // The animation is dropped at its next tick. Unlike a normal finish, done is not called, since
  // its owner may have gone with the window.
  animator().Tick(1050);
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(animator().IsRunning(id));
  EXPECT_FALSE(animator().subscribed());
}

TEST_F(IxoAnimatorTest, CancelForWindowRemovesOnlyThatWindowsAnimations) {
  HWND other = CreateWindowExW(0, L"IxoAnimatorTestWindow", L"", WS_POPUP, 0, 0, 10, 10, nullptr,
                               nullptr, GetModuleHandleW(nullptr), nullptr);
  const int mine = animator().Start(window_, 100, kLinear, [](double, RECT*) {}, nullptr);
  const int theirs = animator().Start(other, 100, kLinear, [](double, RECT*) {}, nullptr);
  animator().CancelForWindow(window_);
  // A null window matches nothing; it must not act as a wildcard that also cancels theirs.
  animator().CancelForWindow(nullptr);
  EXPECT_FALSE(animator().IsRunning(mine));
  EXPECT_TRUE(animator().IsRunning(theirs));
  animator().Cancel(theirs);
  DestroyWindow(other);
}

TEST_F(IxoAnimatorTest, StepRectanglesAreInvalidatedOnlyWhenNonEmpty) {
  // A hidden window collects no update region, so it is shown first. Its initial painting is then
  // cleared, so that whatever GetUpdateRect reports later comes from the animation.
  ShowWindow(window_, SW_SHOWNOACTIVATE);
  UpdateWindow(window_);
  ValidateRect(window_, nullptr);
  // Left equals right, so the rectangle is empty despite its height of 15 and must not cause a
  // repaint.
  animator().Start(window_, 100, kLinear, [](double, RECT* r) { *r = RECT{5, 5, 5, 20}; },
                   nullptr);
  animator().Tick(1050);
  RECT dirty{};
  EXPECT_FALSE(GetUpdateRect(window_, &dirty, FALSE));
  animator().Tick(1100);  // finishes
  animator().Start(window_, 100, kLinear, [](double, RECT* r) { *r = RECT{5, 6, 25, 20}; },
                   nullptr);
  animator().Tick(1050);
  ASSERT_TRUE(GetUpdateRect(window_, &dirty, FALSE));
  EXPECT_EQ(dirty.left, 5);
  EXPECT_EQ(dirty.bottom, 20);
  // Finishes the second animation, so none is left running for the next test.
  animator().Tick(5000);
}

}  // namespace
}  // namespace ixo_client
