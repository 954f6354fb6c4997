// The key service's worker thread driving real sync rounds against the
// tests' server: the timer, run-now, debounced change notes, the
// invalidation stream asking for rounds, a token the server refuses in the
// middle of a round, and completions that only ever arrive on the
// user-interface thread while the service exists.
#include "ixo_sync_key_service.h"

#include <gtest/gtest.h>

#include <chrono>

#include "ixo_sync_key_service_test_device.h"

namespace ixo_sync_test {
namespace {

using ixo_client::SyncServiceStatus;
using Clock = std::chrono::steady_clock;

// The search resumes one character after each hit, so overlapping hits count too: "aa" occurs
// twice in "aaa".
size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class IxoSyncKeyServiceRoundsTest : public KeyServiceTest {
 protected:
  // Set-up already runs rounds, so tests compare this with an earlier reading and not with a fixed
  // number.
  int64_t Rounds(const ServiceDevice& device) { return device.status().roundsStarted; }
  void Push(const std::string& text) { server_->Control("POST", "/control/stream-push", text); }
  // Text can only reach a stream that is open, so this first waits for the server to report one
  // and then pushes the ready event.
  void WaitForStreamLive(ServiceDevice& device) {
    ASSERT_TRUE(PumpUntil([&] {
      return server_->Control("GET", "/control/streams").find("\"open\":1") != std::string::npos;
    }));
    // Read before the push, so that the round the event asks for is counted as new.
    const int64_t before = Rounds(device);
    Push("event: ready\ndata: {}\n\n");
    // Ready asks for a full round and marks the stream live.
    ASSERT_TRUE(device.WaitForStatus([&](const SyncServiceStatus& s) {
      return s.roundsStarted > before && s.streamHealthy;
    }));
  }
};

TEST_F(IxoSyncKeyServiceRoundsTest, TheTimerRunsFullRoundsAndSyncNowRunsOneAtOnce) {
  ServiceDevice device;
  // Both intervals get the same value, so the expected count does not depend on which of them the
  // worker goes by.
  device.timing.fullIntervalMs = 1000;
  device.timing.liveFullIntervalMs = 1000;
  std::string code;
  SetUpFirstDevice(device, &code);
  const int64_t after_setup = Rounds(device);
  ASSERT_GE(after_setup, 1);
  const int changes = device.status_changes;
  // At one round a second, 3.5 seconds hold about three. The bounds of two and four allow for
  // where in the interval the wait begins and for a slow machine, and still catch a timer that
  // stands still or spins.
  PumpFor(3500);
  EXPECT_GE(Rounds(device), after_setup + 2) << "rounds on the timer";
  EXPECT_LE(Rounds(device), after_setup + 4);
  EXPECT_GT(device.status_changes, changes) << "each timed round publishes the status";
  EXPECT_EQ(device.status().outcome, "ok");

  // The first device is stopped before the server is reset, so its timer cannot add traffic to the
  // account that the next device sets up.
  device.Stop();
  // Keeps the default timing, so that the round seen within five seconds comes from SyncNow and
  // not from a shortened timer.
  ServiceDevice slow;
  std::string other_code;
  server_->Reset();
  server_->Control("POST", "/control/tokens", kToken);
  SetUpFirstDevice(slow, &other_code);
  const int64_t before = Rounds(slow);
  slow.service->SyncNow();
  ASSERT_TRUE(slow.WaitForStatus([&](const SyncServiceStatus& s) {
    return s.roundsStarted == before + 1;
  }, 5000)) << "run-now runs a round without waiting for the timer";
  PumpFor(1500);
  EXPECT_EQ(Rounds(slow), before + 1) << "no timed round within a minute";
}

TEST_F(IxoSyncKeyServiceRoundsTest, WithoutPairingTheTimerDoesNothing) {
  ServiceDevice device;
  // The 1500 ms pause spans five of these intervals, so silence means the timer had nothing to do,
  // not that it was never due.
  device.timing.fullIntervalMs = 300;
  device.Start();
  const std::string before = Requests();
  PumpFor(1500);
  EXPECT_EQ(device.status_changes, 0) << "nothing published";
  EXPECT_EQ(Requests(), before) << "no sync command sent";
  EXPECT_FALSE(device.status().active);
}

TEST_F(IxoSyncKeyServiceRoundsTest, ChangeNotesAreDebouncedIntoOneRunOfEachAskedRound) {
  ServiceDevice device;
  device.timing.debounceMs = 600;
  std::string code;
  SetUpFirstDevice(device, &code);
  const int64_t start = Rounds(device);

  // The notes fall at about 0, 250 and 500 ms. With a 600 ms delay restarted by each note, the run
  // is due at about 1100 ms; counted from the first note it would come only 100 ms after the last
  // one and fail the check below.
  for (int i = 0; i < 3; ++i) {
    if (i) PumpFor(250);
    device.service->NoteSpacesChanged();
  }
  // Read just after the third note, so the measured wait can come out a little under 600 ms, which
  // is why the check asks for 550.
  const auto last_note = Clock::now();
  ASSERT_TRUE(device.WaitForStatus(
      [&](const SyncServiceStatus& s) { return s.roundsStarted > start; }, 5000));
  EXPECT_GE(Clock::now() - last_note, std::chrono::milliseconds(550))
      << "the run waits for the delay after the last note";
  PumpFor(1500);
  EXPECT_EQ(Rounds(device), start + 1) << "three notes, one round";

  // Two kinds of notes: one run performs both rounds.
  device.service->NoteSettingsChanged();
  // Shorter than the 600 ms delay, so the first note is still pending when the second arrives and
  // both are served together.
  PumpFor(300);
  device.service->NoteLocalRowsChanged();
  // The count is of rounds, not runs: it stood at start + 1, and one round for each of the two
  // kinds brings it to start + 3.
  ASSERT_TRUE(device.WaitForStatus(
      [&](const SyncServiceStatus& s) { return s.roundsStarted >= start + 3; }, 5000));
  PumpFor(1500);
  EXPECT_EQ(Rounds(device), start + 3);
}

TEST_F(IxoSyncKeyServiceRoundsTest, OtherDevicesInvalidationsRunAFullRoundAndHintsAreForwarded) {
  ServiceDevice device;
  std::string code;
  SetUpFirstDevice(device, &code);
  WaitForStreamLive(device);
  ASSERT_FALSE(device.hints.empty());
  EXPECT_EQ(device.hints.back(), "||") << "ready forwards an empty hint";

  // The stream names the source of a change by this id, which is how a device recognises its own.
  const std::string own = device.status().deviceKeyId;
  int64_t before = Rounds(device);
  // This event and the next each differ in one field from the one that does start a round below:
  // here the source is the device itself, there the data type is 1 instead of 2000.
  Push("event: invalidate\ndata: {\"namespace\":\"chromium:ixo\",\"source_client_id\":\"" + own +
       "\",\"data_types\":[2000]}\n\n");
  Push("event: invalidate\ndata: {\"namespace\":\"chromium:ixo\",\"source_client_id\":\"other\","
       "\"data_types\":[1]}\n\n");
  PumpFor(1500);
  EXPECT_EQ(Rounds(device), before) << "our own change and other data types run nothing";

  Push("event: invalidate\ndata: {\"namespace\":\"chromium:ixo\",\"source_client_id\":\"other\","
       "\"data_types\":[2000]}\n\n");
  ASSERT_TRUE(device.WaitForStatus(
      [&](const SyncServiceStatus& s) { return s.roundsStarted == before + 1; }, 5000));

  const size_t hints = device.hints.size();
  Push("event: invalidate\ndata: {\"namespace\":\"chromium:bookmarks\",\"source_client_id\":"
       "\"other\",\"data_types\":[32904]}\n\n");
  ASSERT_TRUE(PumpUntil([&] { return device.hints.size() > hints; }, 5000));
  // A hint is written as namespace without its "chromium:" prefix, then the data types with a
  // comma after each, then the source. With all three empty, only the two bars remain, as for
  // ready.
  EXPECT_EQ(device.hints.back(), "bookmarks|32904,|other");
  EXPECT_EQ(device.off_thread_completions, 0) << "hints arrive on the user-interface thread";

  // Shutting down with the stream open does not wait for the stream.
  const auto before_stop = Clock::now();
  device.Stop();
  EXPECT_LT(Clock::now() - before_stop, std::chrono::seconds(1));
  // The server still holds the stream open after the device has gone, so it is closed here and not
  // before the timed stop.
  server_->Control("POST", "/control/stream-close");
}

TEST_F(IxoSyncKeyServiceRoundsTest, ARefusedTokenIsRefreshedOnceThenTheRoundStopsAsPullFailed) {
  ServiceDevice device;
  std::string code;
  SetUpFirstDevice(device, &code);

  // The stale token is refused; the refreshed one is accepted.
  device.tokens->Set("stale-token", "fresh-token");
  // From here on the server accepts only the refreshed token, so the round can succeed only by
  // refreshing.
  server_->Control("POST", "/control/tokens", "fresh-token");
  std::string before = Requests();
  int64_t rounds = Rounds(device);
  device.service->SyncNow();
  ASSERT_TRUE(device.WaitForStatus(
      [&](const SyncServiceStatus& s) { return s.roundsStarted == rounds + 1; }, 10000));
  std::string after = Requests();
  EXPECT_EQ(device.status().outcome, "ok");
  EXPECT_EQ(device.tokens->Invalidations(), 1);
  // The log also holds earlier requests, so only the difference between two readings counts.
  // Exactly one more use of the stale token means it was not tried again after the refusal.
  EXPECT_EQ(Count(after, "\"stale-token\"") - Count(before, "\"stale-token\""), 1u);
  // A round that goes on may send several commands with the new token, hence at least one; the
  // failing case below allows exactly one.
  EXPECT_GE(Count(after, "\"fresh-token\"") - Count(before, "\"fresh-token\""), 1u);

  // Neither token is accepted: one refresh, one retry, then the round ends.
  server_->Control("POST", "/control/tokens", "nobody-has-this");
  device.tokens->Set("stale-token", "fresh-token");
  before = Requests();
  rounds = Rounds(device);
  device.service->SyncNow();
  ASSERT_TRUE(device.WaitForStatus(
      [&](const SyncServiceStatus& s) { return s.roundsStarted == rounds + 1; }, 10000));
  after = Requests();
  EXPECT_EQ(device.status().outcome, "pull_failed");
  EXPECT_EQ(device.tokens->Invalidations(), 1) << "refreshed once";
  EXPECT_EQ(Count(after, "\"stale-token\"") - Count(before, "\"stale-token\""), 1u);
  EXPECT_EQ(Count(after, "\"fresh-token\"") - Count(before, "\"fresh-token\""), 1u)
      << "one retry, then no more commands";
  // A round that fails over its token ends by itself and does not switch sync off.
  EXPECT_TRUE(device.status().active);
}

TEST_F(IxoSyncKeyServiceRoundsTest, CompletionsComeInOrderAndNeverAfterTheServiceIsGone) {
  ServiceDevice device;
  device.Start();
  std::vector<int> order;
  // The three calls are made without waiting in between and are of different kinds, so the order
  // must hold across operations, not just within one.
  device.service->Refresh([&](auto) { order.push_back(1); });
  device.service->BeginSetup([&](auto, auto) { order.push_back(2); });
  device.service->Refresh([&](auto) { order.push_back(3); });
  ASSERT_TRUE(PumpUntil([&] { return order.size() == 3; }));
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));

  bool called = false;
  device.service->Bootstrap([&](auto, auto) { called = true; });
  device.service->BeginSetup([&](auto, auto) { called = true; });
  // Nothing is pumped between the two calls and the stop, so neither completion has had a chance
  // to arrive before the service goes.
  device.Stop();
  // Pumping on would deliver a completion left behind in the queue, which would then show in
  // `called`.
  PumpFor(2000);
  EXPECT_FALSE(called) << "a completion after the service is gone";
}

}  // namespace
}  // namespace ixo_sync_test
