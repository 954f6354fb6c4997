#include "ixo_card_flight.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "ixo_card_flight_thread.h"
#include "ixo_frame_clock.h"

namespace ixo_client {
namespace {

double g_now = 1000.0;
double FakeNow() { return g_now; }

// Same-thread flights on a clock the test moves and ticks by hand.
class CardFlightClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_now = 1000.0;
    IxoFrameClock::SetTimeSourceForTesting(&FakeNow);
    IxoFrameClock::SetManualTicksForTesting(true);
  }
  void TearDown() override {
    Advance(10000);
    Advance(1);
    IxoFrameClock::SetManualTicksForTesting(false);
    IxoFrameClock::SetTimeSourceForTesting(nullptr);
  }
  static void Advance(double ms) {
    g_now += ms;
    IxoFrameClock::ForCurrentThread().Tick();
  }
  static IxoCardFlight::Look LookOf(int duration) {
    IxoCardFlight::Look look;
    look.cornerRadius = 8;
    look.durationMs = duration;
    look.shadowExtent = 10;
    look.shadowSoftness = 8;
    look.shadowOffsetY = 2;
    look.shadowOpacity = 0.25;
    return look;
  }
};

TEST(CardFlightGeometryTest, StartRectFollowsTheAnchorInsideTheTarget) {
  struct Case {
    IxoCardFlight::Anchor anchor;
    RECT expected;
  } cases[] = {
      // No anchor: 97% of the target, centred.
      {{0, {0, 0}, 0}, {103, 202, 297, 299}},
      // An anchor as wide as the target behaves like none.
      {{1, {100, 200}, 200}, {103, 202, 297, 299}},
      // Centred on the point.
      {{1, {200, 250}, 40}, {180, 240, 220, 260}},
      // A point far outside lands at the nearest inner position.
      {{1, {-5000, 9000}, 40}, {100, 280, 140, 300}},
  };
  const RECT target{100, 200, 300, 300};
  for (const Case& c : cases) {
    const RECT got = CardFlightStartRect(target, c.anchor);
    EXPECT_EQ(got.left, c.expected.left);
    EXPECT_EQ(got.top, c.expected.top);
    EXPECT_EQ(got.right, c.expected.right);
    EXPECT_EQ(got.bottom, c.expected.bottom);
  }
}

TEST(CardFlightGeometryTest, LevelsHalveDownToAboutNinetySixPixels) {
  const auto sizes = CardFlightLevelSizes(800, 601);
  ASSERT_EQ(sizes.size(), 5u);
  EXPECT_EQ(sizes[1].width, 400);
  EXPECT_EQ(sizes[1].height, 300);
  EXPECT_EQ(sizes[4].width, 50);
  EXPECT_EQ(sizes[4].height, 37);
  EXPECT_EQ(CardFlightLevelSizes(95, 400).size(), 1u);
}

TEST(CardFlightGeometryTest, FlatCardHasFillInsideShadowBelowAndClearCorners) {
  IxoCardFlight::Look look;
  look.cornerRadius = 10;
  look.fillColor = RGB(0x20, 0x40, 0x80);
  look.edgeColor = RGB(0, 0, 0);
  look.shadowExtent = 12;
  look.shadowSoftness = 10;
  look.shadowOffsetY = 4;
  look.shadowOpacity = 0.5;
  const RECT card{12, 12, 112, 72};
  std::vector<uint32_t> pixels(140 * 100, 0x12345678u);
  RenderCardFlightPixels(pixels.data(), 140, 100, POINT{0, 0}, card, card, look, false, false);
  const auto at = [&](int x, int y) { return pixels[y * 140 + x]; };
  EXPECT_EQ(at(62, 42), 0xFF204080u);
  // The outermost pixel column of a straight edge takes the edge colour; one
  // pixel further in the fill is back.
  EXPECT_EQ(at(12, 42), 0xFF000000u);
  EXPECT_EQ(at(13, 42), 0xFF204080u);
  EXPECT_EQ(at(111, 42), 0xFF000000u);
  // Just outside the bottom edge: black shadow, partly opaque.
  const uint32_t below = at(62, 74);
  EXPECT_EQ(below & 0x00FFFFFFu, 0u);
  EXPECT_GT(below >> 24, 0u);
  EXPECT_LT(below >> 24, 255u);
  // The shadow is darker below than above (it is shifted down).
  EXPECT_GT(at(62, 74) >> 24, at(62, 9) >> 24);
  // The rounded corner leaves the card's corner pixel mostly uncovered.
  EXPECT_LT(at(12, 12) >> 24, at(62, 12) >> 24);
  // Outside the shadow band the canvas is cleared.
  EXPECT_EQ(at(139, 99), 0u);
}

TEST(CardFlightGeometryTest, ScrimDimsTheWholeCanvasWithRoundCorners) {
  IxoCardFlight::Look look;
  look.scrimOpacity = 0.5;
  look.scrimCornerRadius = 6;
  const RECT card{40, 40, 60, 60};
  std::vector<uint32_t> pixels(100 * 100, 0);
  RenderCardFlightPixels(pixels.data(), 100, 100, POINT{0, 0}, card, card, look, false, true);
  EXPECT_EQ(pixels[10 * 100 + 10], 128u << 24);
  EXPECT_EQ(pixels[0], 0u);
  EXPECT_EQ(pixels[99 * 100 + 99], 0u);
}

TEST_F(CardFlightClockTest, FlyInEasesCubicallyAndEndsWithOneCompletion) {
  std::vector<double> frames;
  int done = 0;
  const RECT target{100, 100, 500, 400};
  IxoCardFlight::Anchor anchor{1, {120, 120}, 40};
  const int id = IxoCardFlight::FlyIn(nullptr, target, anchor, LookOf(200), [&] { ++done; },
                                      [&](double e) { frames.push_back(e); });
  ASSERT_NE(id, 0);
  IxoCardFlight::CardState state;
  ASSERT_TRUE(IxoCardFlight::CardStateForTesting(id, &state));
  EXPECT_DOUBLE_EQ(state.alpha, 0.0);
  EXPECT_EQ(state.frame.left, 100);
  EXPECT_EQ(state.frame.right, 140);

  Advance(100);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_DOUBLE_EQ(frames[0], 0.875);
  ASSERT_TRUE(IxoCardFlight::CardStateForTesting(id, &state));
  EXPECT_DOUBLE_EQ(state.alpha, 0.875);
  EXPECT_EQ(state.frame.right, 140 + static_cast<int>(std::lround(360 * 0.875)));
  EXPECT_TRUE(IsWindowVisible(state.window));
  EXPECT_EQ(done, 0);

  Advance(100);
  EXPECT_EQ(done, 1);
  EXPECT_DOUBLE_EQ(frames.back(), 1.0);
  ASSERT_TRUE(IxoCardFlight::CardStateForTesting(id, &state));
  EXPECT_EQ(state.frame.left, 100);
  EXPECT_EQ(state.frame.bottom, 400);
  Advance(16);
  EXPECT_FALSE(IxoCardFlight::CardStateForTesting(id, nullptr));
  EXPECT_FALSE(IsWindow(state.window));
  EXPECT_EQ(done, 1);
}

TEST_F(CardFlightClockTest, CancelMidFlightDropsTheCardAndItsCallbacks) {
  int done = 0;
  int framesAfterCancel = 0;
  bool cancelled = false;
  const int id = IxoCardFlight::FlyIn(
      nullptr, RECT{0, 0, 300, 200}, {}, LookOf(200), [&] { ++done; },
      [&](double) { framesAfterCancel += cancelled ? 1 : 0; });
  ASSERT_NE(id, 0);
  Advance(50);
  IxoCardFlight::Cancel(id);
  cancelled = true;
  Advance(200);
  Advance(200);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(framesAfterCancel, 0);
  EXPECT_FALSE(IxoCardFlight::CardStateForTesting(id, nullptr));
  IxoCardFlight::Cancel(0);
  IxoCardFlight::Cancel(id);
}

TEST_F(CardFlightClockTest, CompletionMayStartAnotherFlightAndTinyTargetsRefuse) {
  int second = 0;
  int secondDone = 0;
  const int first = IxoCardFlight::FlyIn(
      nullptr, RECT{0, 0, 100, 100}, {}, LookOf(1),
      [&] { second = IxoCardFlight::FlyIn(nullptr, RECT{0, 0, 8, 8}, {}, LookOf(50),
                                          [&] { ++secondDone; }, nullptr); },
      nullptr);
  ASSERT_NE(first, 0);
  // A duration of 1 ms ends at the first frame 1 ms later.
  Advance(1);
  ASSERT_NE(second, 0);
  Advance(50);
  EXPECT_EQ(secondDone, 1);
  EXPECT_EQ(IxoCardFlight::FlyIn(nullptr, RECT{0, 0, 7, 100}, {}, LookOf(50), nullptr, nullptr), 0);
  HBITMAP bitmap = CreateBitmap(7, 7, 1, 32, nullptr);
  EXPECT_EQ(IxoCardFlight::FlyInSnapshot(nullptr, RECT{0, 0, 7, 7}, {}, LookOf(50), bitmap,
                                         nullptr),
            0);
  // The refused flight released the bitmap it was given.
  EXPECT_EQ(GetObjectType(bitmap), 0u);
}

TEST_F(CardFlightClockTest, FlyOutFadesQuadraticallyTowardsTheAnchor) {
  std::vector<double> frames;
  IxoCardFlight::Anchor anchor{1, {50, 50}, 20};
  IxoCardFlight::Look look = LookOf(100);
  look.scrimRect = RECT{0, 0, 200, 200};
  look.scrimOpacity = 0.4;
  look.scrimCornerRadius = 8;
  const int id = IxoCardFlight::FlyOut(nullptr, RECT{0, 0, 200, 100}, anchor, look,
                                       [&](double e) { frames.push_back(e); });
  ASSERT_NE(id, 0);
  IxoCardFlight::CardState state;
  ASSERT_TRUE(IxoCardFlight::CardStateForTesting(id, &state));
  EXPECT_DOUBLE_EQ(state.alpha, 1.0);
  EXPECT_TRUE(frames.empty());
  Advance(50);
  ASSERT_TRUE(IxoCardFlight::CardStateForTesting(id, &state));
  EXPECT_DOUBLE_EQ(state.alpha, 0.75);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_DOUBLE_EQ(frames[0], 0.25);
  Advance(50);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_DOUBLE_EQ(frames[1], 1.0);
  Advance(1);
  EXPECT_FALSE(IxoCardFlight::CardStateForTesting(id, nullptr));
}

// Detached flights on the real flight thread and its own frame clock.
TEST(CardFlightDetachedTest, CompletionRunsOnTheStartingThreadAndCancelStopsIt) {
  IxoFrameClock::SetManualTicksForTesting(false);
  IxoFrameClock::SetTimeSourceForTesting(nullptr);
  IxoCardFlight::Look look;
  look.durationMs = 60;
  HDC screen = GetDC(nullptr);
  HBITMAP first = CreateCompatibleBitmap(screen, 120, 80);
  HBITMAP second = CreateCompatibleBitmap(screen, 120, 80);
  HBITMAP later = CreateCompatibleBitmap(screen, 120, 80);
  ReleaseDC(nullptr, screen);
  DWORD doneThread = 0;
  int secondDone = 0;
  int id1 = 0;
  int id2 = 0;
  ASSERT_TRUE(IxoCardFlight::FlyInSnapshotDetached(RECT{10, 10, 130, 90}, {}, look, first,
                                                   [&] { doneThread = GetCurrentThreadId(); },
                                                   &id1));
  ASSERT_TRUE(IxoCardFlight::FlyInSnapshotDetached(RECT{10, 10, 130, 90}, {}, look, second,
                                                   [&] { ++secondDone; }, &id2));
  EXPECT_NE(id1, id2);
  IxoCardFlight::Cancel(id2);
  // Started after the cancelled one, it lands no earlier: its completion
  // comes behind any the cancelled flight could send.
  bool laterDone = false;
  int id3 = 0;
  ASSERT_TRUE(IxoCardFlight::FlyInSnapshotDetached(RECT{10, 10, 130, 90}, {}, look, later,
                                                   [&] { laterDone = true; }, &id3));
  ASSERT_TRUE(ixo_test::PumpMessagesUntil([&] { return doneThread != 0; }, 10000))
      << "the first flight never completed";
  EXPECT_EQ(doneThread, GetCurrentThreadId());
  // Proving the cancelled flight never completes: it was due with the first.
  ASSERT_TRUE(ixo_test::PumpMessagesUntil([&] { return laterDone; }, 10000))
      << "the later flight never completed";
  EXPECT_EQ(secondDone, 0);
  // A null bitmap is refused and nothing is consumed.
  EXPECT_FALSE(IxoCardFlight::FlyInSnapshotDetached(RECT{0, 0, 50, 50}, {}, look, nullptr,
                                                    nullptr, &id1));
  // A 7-px target is accepted; no card flies and the completion comes at once.
  bool tinyDone = false;
  HBITMAP tiny = CreateBitmap(7, 7, 1, 32, nullptr);
  ASSERT_TRUE(IxoCardFlight::FlyInSnapshotDetached(RECT{0, 0, 7, 7}, {}, look, tiny,
                                                   [&] { tinyDone = true; }, &id1));
  EXPECT_TRUE(ixo_test::PumpMessagesUntil([&] { return tinyDone; }, 10000))
      << "the tiny target's completion never came";
  EXPECT_FALSE(IxoCardFlight::FlyOutDetached(RECT{0, 0, 7, 7}, {}, look));
}

TEST(CardFlightThreadTest, ThreadThatStartsLateEndsWithoutWindowAndIsNeverUsed) {
  IxoCardFlightThread* late = IxoCardFlightThread::Start(/*wait_ms=*/20, /*start_delay_ms=*/300);
  ASSERT_NE(late, nullptr);
  EXPECT_FALSE(late->available());
  EXPECT_FALSE(late->Post([] {}));
  for (int i = 0; i < 100 && !late->exited(); ++i) Sleep(20);
  EXPECT_TRUE(late->exited());
  EXPECT_FALSE(late->window_created());
  EXPECT_FALSE(late->available());
}

TEST(CardFlightThreadTest, TasksRunInOrderOnTheFlightThread) {
  IxoCardFlightThread* thread = IxoCardFlightThread::Start(2000, 0);
  ASSERT_TRUE(thread->available());
  std::vector<int> order;
  HANDLE finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  DWORD ran_on = 0;
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(thread->Post([&order, i] { order.push_back(i); }));
  ASSERT_TRUE(thread->Post([&] {
    ran_on = GetCurrentThreadId();
    SetEvent(finished);
  }));
  ASSERT_EQ(WaitForSingleObject(finished, 3000), WAIT_OBJECT_0);
  CloseHandle(finished);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_NE(ran_on, GetCurrentThreadId());
}

}  // namespace
}  // namespace ixo_client
