// The worker's engine wiring seen from the synced preferences: values that
// live on the user-interface thread travel between two devices through the
// worker's rounds, the engine reaches them only on that thread, and a
// user-interface thread that stops answering makes the worker give up on
// its closure rather than run it late. Also the launch facts the worker
// reports after it unlocked.
#include "ixo_sync_key_service.h"

#include <gtest/gtest.h>

#include "ixo_json_value.h"
#include "ixo_sync_key_service_test_device.h"
#include "ixo_sync_launch_metrics.h"

namespace ixo_sync_test {
namespace {

using ixo_client::SyncFieldValue;
using ixo_client::SyncServiceStatus;

SyncFieldValue Text(const std::string& text) {
  SyncFieldValue value;
  value.SetString(text);
  return value;
}

// `at` throws for a key the device does not have, so a missing preference is not mistaken for an
// empty one.
std::string TextOf(const ServiceDevice& device, const std::string& key) {
  return device.prefs.at(key).string_value;
}

class IxoSyncKeyServiceSettingsTest : public KeyServiceTest {
 protected:
  // Call this before set-up or joining, so that the device's first round already finds the
  // preference.
  void WithSettings(ServiceDevice& device, const std::string& theme) {
    device.with_settings = true;
    device.prefs["browser.theme"] = Text(theme);
  }
};

TEST_F(IxoSyncKeyServiceSettingsTest, PreferencesTravelBetweenDevicesOnTheUserInterfaceThread) {
  ServiceDevice first;
  WithSettings(first, "dark");
  first.note_on_write = true;
  // The short delay matters at the end of the test: a settings round caused by the engine's own
  // write would start well within the 1500 ms watched there.
  first.timing.debounceMs = 300;
  std::string code;
  SetUpFirstDevice(first, &code);
  EXPECT_GT(first.pref_touches, 0) << "the first round read the preferences";

  ServiceDevice second("Laptop");
  WithSettings(second, "system");
  JoinByCodeAndPair(second, code);
  // The second device began with "system" and the account held "dark", so a device's own earlier
  // value gives way when it joins.
  EXPECT_EQ(TextOf(second, "browser.theme"), "dark") << "a joining device takes the account's";

  // A local change on the second device: the debounced settings round
  // commits it, and the first device's next round brings it there.
  second.prefs["browser.theme"] = Text("light");
  // Read before the note, so that the round it causes cannot be missed.
  const int64_t rounds = second.status().roundsStarted;
  second.service->NoteSettingsChanged();
  ASSERT_TRUE(second.WaitForStatus(
      [&](const SyncServiceStatus& s) { return s.roundsStarted > rounds; }, 10000));
  const int64_t before_sync = first.status().roundsStarted;
  first.service->SyncNow();
  ASSERT_TRUE(PumpUntil([&] { return TextOf(first, "browser.theme") == "light"; }, 10000));
  EXPECT_GT(first.pref_writes, 0);
  // The value can show up before the status reports the round that wrote it. Without this wait,
  // that same round could be counted after the next reading and look like an echo of the write.
  ASSERT_TRUE(first.WaitForStatus(
      [&](const SyncServiceStatus& s) { return s.roundsStarted > before_sync; }, 10000));
  // The engine's own write is no local change: no settings round follows.
  const int64_t first_rounds = first.status().roundsStarted;
  PumpFor(1500);
  EXPECT_EQ(first.status().roundsStarted, first_rounds);
  EXPECT_EQ(first.off_thread_completions + second.off_thread_completions, 0)
      << "preferences were only touched on the user-interface thread";
}

// The test holds up its own thread, which is the user-interface thread here, to make the worker's
// read time out, and then checks that the worker goes on and the late closure does nothing.
TEST_F(IxoSyncKeyServiceSettingsTest, AUserInterfaceThreadThatStopsAnsweringIsGivenUpOn) {
  ServiceDevice device;
  WithSettings(device, "dark");
  std::string code;
  SetUpFirstDevice(device, &code);
  const int64_t rounds = device.status().roundsStarted;
  // Ids of reads count upwards, so a read posted after this point has an id above the number
  // posted so far.
  const int posted = device.read_log->posted.load();
  device.service->SyncNow();
  // Not pumping: the worker's closure cannot start within its limit, and
  // the worker gives it up.
  const auto given_up = [&] {
    // The worker writes this list while the test thread polls it, so each look takes the lock.
    std::lock_guard<std::mutex> lock(device.read_log->mutex);
    return !device.read_log->abandoned.empty();
  };
  // Sixty seconds is only the upper bound; the loop ends as soon as a read is given up. It sleeps
  // instead of pumping because pumping would run the waiting closure and nothing would be
  // abandoned.
  const ULONGLONG until = GetTickCount64() + 60000;
  while (!given_up() && GetTickCount64() < until) Sleep(20);
  ASSERT_TRUE(given_up()) << "the worker never gave up the read waiting on this thread";
  ASSERT_TRUE(device.WaitForStatus(
      [&](const SyncServiceStatus& s) { return s.roundsStarted > rounds; }, 10000));
  // The abandoned closure may still sit in this thread's queue. Pumping for a second gives it the
  // chance to run, so that its absence from `ran_reads` below means something.
  PumpFor(1000);
  std::vector<int> abandoned;
  {
    std::lock_guard<std::mutex> lock(device.read_log->mutex);
    abandoned = device.read_log->abandoned;
  }
  ASSERT_EQ(abandoned.size(), 1u) << "the read waiting during the pause was given up";
  EXPECT_GT(abandoned[0], posted);
  for (int id : device.ran_reads) EXPECT_NE(id, abandoned[0]) << "an abandoned closure ran late";
  // A read that was given up leaves the preference as it was; it is not taken for an empty or
  // removed value.
  EXPECT_EQ(TextOf(device, "browser.theme"), "dark");

  // Answering again, the next round reaches the preferences.
  const size_t ran = device.ran_reads.size();
  // Giving up once must not cut the worker off from the preferences: a read has to run again now
  // that the thread pumps.
  device.service->SyncNow();
  ASSERT_TRUE(PumpUntil([&] { return device.ran_reads.size() > ran; }, 10000));
}

TEST_F(IxoSyncKeyServiceSettingsTest, AnUnlockedDeviceReportsItsLaunchFacts) {
  // Declared before the device, which keeps a pointer to it, so it is destroyed after the device.
  ixo_client::SyncLaunchMetrics metrics;
  metrics.SetEnabled(true);
  ServiceDevice device;
  device.metrics = &metrics;
  std::string code;
  SetUpFirstDevice(device, &code);
  // The facts are wanted from a launch on which the device is already set up, so the service is
  // restarted and unlocks without a code.
  device.Restart();
  device.service->SilentUnlockAndResolve();
  ASSERT_TRUE(device.WaitForStatus(
      [](const SyncServiceStatus& s) { return s.unlock == SyncServiceStatus::kUnlocked; }));
  base::DictValue facts;
  metrics.AddTelemetryProperties(facts);
  // A fact that was not reported reads as -1, which sets it apart from a reported 0.
  EXPECT_EQ(facts.FindInt("sync_paired_device_count").value_or(-1), 1);
  EXPECT_EQ(facts.FindInt("sync_account_profile_count").value_or(-1), 1);
  EXPECT_EQ(facts.FindInt("sync_default_flagged_profile_count").value_or(-1), 1)
      << "the default flag of the account's one profile was looked up";
}

}  // namespace
}  // namespace ixo_sync_test

namespace ixo_sync_test {
namespace {

// Waits for the answer to the peek. If none comes, the result is an empty string, which matches
// none of the JSON the test looks for.
std::string Peek(ServiceDevice& device) {
  return Await<std::string>([&](auto keep) { device.service->PeekIxoData(keep); }, "no peek answer")
      .value_or("");
}

TEST_F(IxoSyncKeyServiceSettingsTest, APeekSummarisesTheAccountsDataAndChangesNothing) {
  // Started but never set up, so it has no root key; the peek must answer from that alone, without
  // a request.
  ServiceDevice locked;
  locked.Start();
  std::string before = Requests();
  EXPECT_EQ(Peek(locked), R"({"error":"not_unlocked"})");
  EXPECT_EQ(Requests(), before) << "no exchange without the root key";

  ServiceDevice device;
  WithSettings(device, "dark");
  std::string code;
  SetUpFirstDevice(device, &code);
  // Something no key opens.
  server_->Control("POST", "/control/put",
                   R"({"tag":"foreign","sealedPayload":)"
                   R"("AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0="})");
  // Read after the foreign entry was put and right before the peek, so a difference afterwards can
  // only come from the peek.
  const std::string marker = ixo_test::ReadIfThere(device.dir.Child(L"sync\\marker.json"));
  const std::string json = Peek(device);
  // Only the preference is counted under a kind. The foreign entry appears under "undecryptable"
  // instead, and does not turn the answer into an error.
  EXPECT_NE(json.find(R"("kinds":{"setting":1})"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("settingKeys":["browser.theme"])"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("key":"browser.theme")"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("value":"dark")"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("undecryptable":1)"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("hasBirthday":true)"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("pages":1)"), std::string::npos) << json;
  EXPECT_EQ(json.find("error"), std::string::npos) << json;
  EXPECT_EQ(ixo_test::ReadIfThere(device.dir.Child(L"sync\\marker.json")), marker)
      << "the peek stores no progress";

  server_->Control("POST", "/control/fail",
                   R"({"count":1,"status":503,"path":"/keys/v1/domains"})");
  // The failure is set for one request only, so it is used up here and the next peek gets past
  // this step to fail at the later one.
  EXPECT_EQ(Peek(device), R"({"error":"http_503"})");
  server_->Control("POST", "/control/fail", R"({"count":1,"status":503,"path":"/chromium-sync"})");
  const std::string failed = Peek(device);
  // A failure while fetching updates still gives a summary, with the error next to a page count of
  // 0, so the parts are searched for and the whole text is not compared.
  EXPECT_NE(failed.find(R"("error":"get_updates_http_503")"), std::string::npos) << failed;
  EXPECT_NE(failed.find(R"("pages":0)"), std::string::npos) << failed;
}

}  // namespace
}  // namespace ixo_sync_test
