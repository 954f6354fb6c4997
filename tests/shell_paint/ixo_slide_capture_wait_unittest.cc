/*
 * Checks how long a slide waits for a picture of the page before it starts without one. A fake
 * host answers the wait's questions and counts its calls, while the tests drive Arm, Poll, OnTimer
 * and OnCapture by hand, so no real timer or engine is involved. Arm comes first, as it supplies
 * the ids that Poll asks about and captures are matched against.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ixo_slide_capture_wait.h"

namespace ixo_client {
namespace {

// StartSlide flips the flag that SlideStarted reports, so the wait sees its own effect. captured
// holds width times height: 4 for a 2 x 2 image, 0 for none.
class FakeSlide : public IxoSlideCaptureWait::Host {
 public:
  bool SlideArmed() const override { return armed; }
  bool SlideStarted() const override { return started; }
  bool CaptureOutstanding(ixo_framework::WindowId, int, int id) override {
    asked.push_back(id);
    return outstanding;
  }
  void SetSlideTimer() override { ++timersSet; }
  void KillSlideTimer() override { ++timersKilled; }
  void SetSlideCapture(const void*, int w, int h) override { captured = w * h; }
  void StartSlide() override {
    started = true;
    ++starts;
  }

  bool armed = true;
  bool started = false;
  bool outstanding = true;
  std::vector<int> asked;
  int timersSet = 0, timersKilled = 0, captured = 0, starts = 0;
};

TEST(SlideCaptureWaitTest, FiveOutstandingPollsStartTheSlideWithoutAnImage) {
  FakeSlide host;
  IxoSlideCaptureWait wait(host);
  wait.Arm(/*window=*/5, /*tab=*/9);
  wait.Poll();  // WM_APP+25
  EXPECT_EQ(host.timersSet, 1);
  for (int tick = 0; tick < 4; ++tick) wait.OnTimer();
  EXPECT_EQ(host.starts, 0);
  EXPECT_EQ(wait.polls(), 5);
  wait.OnTimer();  // the sixth tick: polls are used up
  EXPECT_EQ(host.starts, 1);
  EXPECT_EQ(host.captured, 0);
  EXPECT_EQ(host.asked.size(), 5u);
  // Five polls but one SetSlideTimer: the timer keeps running between ticks and is not set again.
  EXPECT_EQ(host.timersSet, 1);
  EXPECT_GE(host.timersKilled, 1);
}

TEST(SlideCaptureWaitTest, EngineAnswerOrMissingIdsEndTheWaitAtOnce) {
  FakeSlide host;
  host.outstanding = false;
  IxoSlideCaptureWait wait(host);
  wait.Arm(5, 9);
  wait.Poll();
  EXPECT_EQ(host.starts, 1);
  EXPECT_EQ(host.timersSet, 0);

  // Tab 0 counts as no tab: the slide starts without asking the host, although this one would
  // report a capture outstanding.
  FakeSlide noTab;
  IxoSlideCaptureWait other(noTab);
  other.Arm(5, 0);
  other.Poll();
  EXPECT_TRUE(noTab.asked.empty());
  EXPECT_EQ(noTab.starts, 1);
}

TEST(SlideCaptureWaitTest, OnlyTheMatchingCaptureIsTaken) {
  FakeSlide host;
  IxoSlideCaptureWait wait(host);
  wait.Arm(5, 9);
  FakeSlide otherHost;
  IxoSlideCaptureWait otherWindow(otherHost);
  otherWindow.Arm(6, 3);
  ASSERT_NE(wait.request_id(), otherWindow.request_id());
  wait.Poll();
  const uint32_t pixels[4] = {};
  // False means the id belongs to another wait, and this one goes on waiting.
  EXPECT_FALSE(wait.OnCapture(otherWindow.request_id(), pixels, 2, 2));
  EXPECT_EQ(host.starts, 0);
  // Accepted straight after Arm; no Poll is needed first.
  EXPECT_TRUE(otherWindow.OnCapture(otherWindow.request_id(), pixels, 2, 2));
  EXPECT_EQ(otherHost.captured, 4);
  EXPECT_EQ(otherHost.starts, 1);
  // Invalid pixels are taken and ignored.
  EXPECT_TRUE(wait.OnCapture(wait.request_id(), nullptr, 2, 2));
  EXPECT_EQ(host.captured, 0);
  EXPECT_EQ(host.starts, 0);
  EXPECT_TRUE(wait.OnCapture(wait.request_id(), pixels, 2, 2));
  EXPECT_EQ(host.starts, 1);
  // After the slide started a late capture is taken and ignored.
  host.captured = 0;
  EXPECT_TRUE(wait.OnCapture(wait.request_id(), pixels, 2, 2));
  EXPECT_EQ(host.captured, 0);
}

}  // namespace
}  // namespace ixo_client
