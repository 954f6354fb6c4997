// The invalidation stream against the tests' sync server: real WinHTTP, real
// server-sent events, reconnects and their waits.
#include "ixo_invalidation_stream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "ixo_sync_test_server.h"

namespace ixo_client {
namespace {

using ixo_sync_test::SyncTestServer;

// Tests the condition about every 10 ms until it holds or the time is up. The last call after the
// loop still counts a condition that came true during the final sleep. The condition runs many
// times while the stream's callbacks may change what it reads, so it must be repeatable and read
// shared state through atomics or under a lock.
template <typename Fn>
bool WaitFor(Fn condition, int timeout_ms = 5000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return condition();
}

class IxoInvalidationStreamTest : public ixo_sync_test::SyncServerTest {
 protected:
  // The hooks capture the fixture, so a stream must not outlive it; the tests keep their streams
  // as locals for that reason. Counters are atomic and the event list has a mutex because the
  // hooks run while the test body polls. The token is a plain string, so it may change only while
  // no stream that asks for it is running.
  InvalidationStreamHooks Hooks() {
    InvalidationStreamHooks hooks;
    hooks.accessToken = [this] {
      ++token_asks_;
      return token_;
    };
    hooks.clientId = [] { return std::string("device-key-id"); };
    hooks.onUnauthorized = [this] { ++unauthorized_; };
    hooks.onReady = [this] { ++ready_; };
    hooks.onInvalidation = [this](const InvalidationEvent& e) {
      std::lock_guard<std::mutex> lock(mutex_);
      invalidations_.push_back(e);
    };
    hooks.onLiveChanged = [this](bool live) { (live ? live_on_ : live_off_)++; };
    return hooks;
  }

  // Counts the connections the server has seen so far, closed ones included, so a rise means a
  // reconnect. The 9 skips the characters of "opened": with its quotes and colon, and atoi stops
  // at the first non-digit.
  int Opened() {
    const std::string json = server_->Control("GET", "/control/streams");
    return std::atoi(json.c_str() + json.find("\"opened\":") + 9);
  }
  // Counts the connections open right now. The closing quote in the search text keeps it from
  // matching the "opened" member; 7 is the length of that text.
  int Open() {
    const std::string json = server_->Control("GET", "/control/streams");
    return std::atoi(json.c_str() + json.find("\"open\":") + 7);
  }
  void Push(const std::string& text) { server_->Control("POST", "/control/stream-push", text); }

  // Stop and the server's end of the stream at about the same moment.
  // Answers how long Stop took after the server's end.
  std::chrono::steady_clock::duration StopWhileTheServerCloses(InvalidationStream& stream) {
    std::thread stopper([&] { stream.Stop(); });
    // Gives the other thread time to enter Stop before the server closes. The clock starts after
    // the close, so a Stop that had already returned yields almost zero.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    server_->Control("POST", "/control/stream-close");
    const auto closed = std::chrono::steady_clock::now();
    // The thread holds a reference to the stream, so it must end before this returns and the
    // caller's stream can go away.
    stopper.join();
    return std::chrono::steady_clock::now() - closed;
  }

  std::string token_ = "sync-test-token";
  std::atomic<int> unauthorized_{0}, ready_{0}, live_on_{0}, live_off_{0};
  // Each connection attempt asks for the token first.
  std::atomic<int> token_asks_{0};
  std::mutex mutex_;
  std::vector<InvalidationEvent> invalidations_;
};

TEST_F(IxoInvalidationStreamTest, EventsReachTheHooksWhileLiveAndStopEndsPromptly) {
  // The two extra slashes must not spoil the request path: the server still has to see the
  // connection.
  InvalidationStream stream(server_->BaseUrl() + "//", Hooks());
  stream.Start();
  ASSERT_TRUE(WaitFor([&] { return Open() == 1; }));
  EXPECT_NE(server_->Control("GET", "/control/streams").find("\"device-key-id\""),
            std::string::npos);
  Push("event: ready\ndata: {}\n\n");
  ASSERT_TRUE(WaitFor([&] { return ready_ == 1; }));
  // One push carries an invalidation, a comment line and a second ready event. Events are handled
  // in order, so once ready_ is 2 the invalidation has been dealt with. The second ready must not
  // report the stream as live again, hence live_on_ stays 1.
  Push("event: invalidate\ndata: {\"namespace\":\"chromium:ixo\",\"source_client_id\":\"other\","
       "\"data_types\":[2000]}\n\n: keep-alive\n\nevent: ready\ndata: {}\n\n");
  ASSERT_TRUE(WaitFor([&] { return ready_ == 2; }));
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ASSERT_EQ(invalidations_.size(), 1u);
    EXPECT_EQ(invalidations_[0].sourceClientId, "other");
    EXPECT_EQ(invalidations_[0].dataTypes, std::vector<int32_t>{2000});
  }
  EXPECT_EQ(live_on_, 1);
  EXPECT_LT(StopWhileTheServerCloses(stream), std::chrono::seconds(3));
  EXPECT_EQ(live_off_, 1);
  EXPECT_EQ(Opened(), 1) << "a stopped stream does not reconnect";
}

TEST_F(IxoInvalidationStreamTest, StopEndsAReadBlockedOnAHeldOpenStream) {
  // The count of open requests is shared by all streams of the process. Starting from zero keeps
  // leftovers of earlier tests out of the check further down.
  ASSERT_TRUE(WaitFor([] { return InvalidationStream::OpenRequestsForTesting() == 0; }));
  InvalidationStream stream(server_->BaseUrl(), Hooks());
  stream.Start();
  ASSERT_TRUE(WaitFor([&] { return Open() == 1; }));
  Push("event: ready\ndata: {}\n\n");
  ASSERT_TRUE(WaitFor([&] { return ready_ == 1; }));
  // The server keeps the stream open and silent: the reader waits in a read.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto before = std::chrono::steady_clock::now();
  // The server has neither closed nor sent anything more at this point, so Stop itself has to end
  // the blocked read.
  stream.Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2));
  EXPECT_EQ(live_off_, 1);
  // What the server still sends on that connection reaches no hook.
  Push("event: invalidate\ndata: {\"namespace\":\"chromium:ixo\",\"data_types\":[2000]}\n\n"
       "event: ready\ndata: {}\n\n");
  // Once the connection is gone its request is let go as well: nothing sent
  // on it can reach a hook after that.
  server_->Control("POST", "/control/stream-close");
  EXPECT_TRUE(WaitFor([] { return InvalidationStream::OpenRequestsForTesting() == 0; }))
      << InvalidationStream::OpenRequestsForTesting();
  EXPECT_EQ(ready_, 1);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    EXPECT_TRUE(invalidations_.empty());
  }
  EXPECT_EQ(Opened(), 1) << "a stopped stream does not reconnect";
}

TEST_F(IxoInvalidationStreamTest, StopEndsTheWaitForAStatusLineThatNeverComes) {
  // The server counts the connection as open but sends no answer to it, so the client waits for
  // response headers rather than for stream data. That is why live_on_ stays 0 below.
  server_->Control("POST", "/control/stream-answer", R"({"hang":true})");
  InvalidationStream stream(server_->BaseUrl(), Hooks());
  stream.Start();
  ASSERT_TRUE(WaitFor([&] { return Open() == 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto before = std::chrono::steady_clock::now();
  stream.Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2));
  EXPECT_EQ(live_on_, 0);
  // Ends the hung connection on the server's side, after which the request count must drop to
  // zero.
  server_->Control("POST", "/control/stream-close");
  EXPECT_TRUE(WaitFor([] { return InvalidationStream::OpenRequestsForTesting() == 0; }))
      << InvalidationStream::OpenRequestsForTesting();
  EXPECT_EQ(Opened(), 1);
}

TEST_F(IxoInvalidationStreamTest, StopDuringTheBackoffWaitReturnsAtOnce) {
  server_->Control("POST", "/control/stream-answer", R"({"status":503})");
  InvalidationStream stream(server_->BaseUrl(), Hooks());
  stream.Start();
  ASSERT_TRUE(WaitFor([&] { return Opened() == 1; }));
  // The refused request let go: the reader now waits out its back-off (about 2 s).
  ASSERT_TRUE(WaitFor([] { return InvalidationStream::OpenRequestsForTesting() == 0; }))
      << InvalidationStream::OpenRequestsForTesting();
  const auto before = std::chrono::steady_clock::now();
  stream.Stop();
  // The back-off keeps its normal scale here. With a wait of about 2 s, returning within 500 ms
  // shows that Stop interrupts the wait and does not sit it out.
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(500));
  EXPECT_EQ(Opened(), 1);
  EXPECT_EQ(live_on_, 0);
}

TEST_F(IxoInvalidationStreamTest, AnInvalidationBeforeReadyOrAMalformedEventDropsTheConnection) {
  InvalidationStream stream(server_->BaseUrl(), Hooks());
  // Shorter waits let the reconnects fit into the five seconds of WaitFor.
  stream.SetBackoffScaleForTesting(0.05);
  stream.Start();
  ASSERT_TRUE(WaitFor([&] { return Open() == 1; }));
  Push("event: invalidate\ndata: {\"namespace\":\"chromium:ixo\",\"data_types\":[2000]}\n\n");
  // Both counts matter: Opened shows that the old connection was given up, and Open that its
  // successor is up and alone, so the next push goes to the new one.
  ASSERT_TRUE(WaitFor([&] { return Opened() == 2 && Open() == 1; }));
  Push("event: ready\ndata: not json\n\n");
  ASSERT_TRUE(WaitFor([&] { return Opened() == 3 && Open() == 1; }));
  StopWhileTheServerCloses(stream);
  EXPECT_TRUE(invalidations_.empty());
  EXPECT_EQ(ready_, 0);
  EXPECT_EQ(live_on_, 0);
}

TEST_F(IxoInvalidationStreamTest, RefusedAndWrongAnswersAreRetriedWithBackoff) {
  // The server now accepts another token than the one the hook hands out, so attempts are refused
  // until the matching token is restored below.
  server_->Control("POST", "/control/tokens", "another");
  InvalidationStream stream(server_->BaseUrl(), Hooks());
  stream.SetBackoffScaleForTesting(0.05);
  stream.Start();
  ASSERT_TRUE(WaitFor([&] { return unauthorized_ >= 1; }));
  server_->Control("POST", "/control/tokens", "sync-test-token");
  // This body holds the same ready event as the last answer, but under a content type that is not
  // an event stream. After it comes a redirect, and then a type in capitals with a parameter,
  // which has to be accepted as an event stream.
  server_->Control("POST", "/control/stream-answer",
                   R"({"status":200,"contentType":"text/html","body":"event: ready\ndata: {}\n\n"})");
  server_->Control("POST", "/control/stream-answer", R"({"status":302})");
  server_->Control("POST", "/control/stream-answer",
                   R"({"status":200,"contentType":"TEXT/EVENT-STREAM; x=y",)"
                   R"("body":"event: ready\ndata: {}\n\n"})");
  ASSERT_TRUE(WaitFor([&] { return ready_ == 1; }, 8000));
  EXPECT_EQ(live_on_, 1);
  stream.Stop();
  EXPECT_EQ(live_off_, 1);
  // No request of the reconnects stays behind.
  EXPECT_TRUE(WaitFor([] { return InvalidationStream::OpenRequestsForTesting() == 0; }))
      << InvalidationStream::OpenRequestsForTesting();
}

TEST_F(IxoInvalidationStreamTest, PlainHttpOnlyToThisMachine) {
  // The host differs from the accepted one below only in its capitals, and still no connection may
  // be made.
  InvalidationStream upper("http://LOCALHOST:" + std::to_string(server_->port()), Hooks());
  upper.SetBackoffScaleForTesting(0.01);
  upper.Start();
  // A second attempt: the first has ended without a connection.
  ASSERT_TRUE(WaitFor([&] { return token_asks_ >= 2; }));
  upper.Stop();
  EXPECT_EQ(Opened(), 0);
  InvalidationStream local("http://localhost:" + std::to_string(server_->port()), Hooks());
  local.Start();
  EXPECT_TRUE(WaitFor([&] { return Opened() == 1 && Open() == 1; }));
  StopWhileTheServerCloses(local);
  // Building the URL needs no Start and no hooks. The trailing slash of the base must not be
  // doubled.
  EXPECT_EQ(InvalidationStream("https://sync.example/", {}).StreamUrl("k"),
            "https://sync.example/sync/invalidations?client_id=k");
  token_.clear();
  InvalidationStream no_token(server_->BaseUrl(), Hooks());
  no_token.SetBackoffScaleForTesting(0.01);
  // The earlier streams have raised this counter, so it must restart from zero for the wait below
  // to count the attempts of no_token.
  token_asks_ = 0;
  no_token.Start();
  ASSERT_TRUE(WaitFor([&] { return token_asks_ >= 2; }));
  no_token.Stop();
  // The one connection is that of the stream named local; the count does not go down when it
  // closes.
  EXPECT_EQ(Opened(), 1) << "nothing is sent without a token";
}

// The full wait doubles from 1000 ms and is capped at 60000, and the second argument picks a point
// in its upper fifth. For e = 1 that is 1600 to 2000 ms; for e = 6 the doubled 64000 becomes
// 60000, with 48000 as the floor.
TEST(IxoInvalidationBackoffTest, WaitsGrowToAMinuteWithJitter) {
  const int64_t floors[] = {800, 1600, 3200, 6400, 12800, 25600, 48000};
  const int64_t ceilings[] = {1000, 2000, 4000, 8000, 16000, 32000, 60000};
  for (int e = 0; e <= 6; ++e) {
    EXPECT_EQ(InvalidationBackoffMs(e, 0.0), floors[e]) << e;
    // The top of the jitter rounds to the full wait in double arithmetic.
    EXPECT_LE(InvalidationBackoffMs(e, 1.0 - 0x1p-53), ceilings[e]) << e;
    // The argument is the largest double below 1. One millisecond less than the ceiling is allowed
    // for, since turning the product into an integer may cut off the fraction.
    EXPECT_GE(InvalidationBackoffMs(e, 1.0 - 0x1p-53), ceilings[e] - 1) << e;
  }
}

}  // namespace
}  // namespace ixo_client
