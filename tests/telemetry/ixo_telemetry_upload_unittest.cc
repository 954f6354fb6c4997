// The uploader against a collector of the test's own (the local test server,
// https with the test CA), on a clock the test moves.
#include <winsock2.h>

#include "ixo_telemetry.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "ixo_json_writer.h"
#include "ixo_telemetry_fixture.h"
#include "server/ixo_test_server_client.h"

namespace ixo_client {
namespace {

using ixo_test::RecordedRequest;
using ixo_test::TestServer;

// A loopback port that was free a moment ago, its socket closed again; 0
// when none could be had.
uint16_t ClosedLoopbackPort() {
  WSADATA data{};
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return 0;
  uint16_t port = 0;
  const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof(address);
  if (s != INVALID_SOCKET &&
      bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  if (s != INVALID_SOCKET) closesocket(s);
  WSACleanup();
  return port;
}

class TelemetryUploadTest : public TelemetryTest {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(TestServer::Get().TrustTestCa()); }
  void SetUp() override {
    server().Reset();
    Answer("status=200");
  }

  static TestServer& server() { return TestServer::Get(); }
  void Answer(const std::string& query) { server().SetRoute("/collect", query, ""); }
  std::string Endpoint() const { return TestServer::Get().HttpsUrl("/collect"); }

  std::vector<RecordedRequest> Posts() {
    std::vector<RecordedRequest> posts;
    for (RecordedRequest& r : server().Requests()) {
      if (r.Path() == "/collect") posts.push_back(std::move(r));
    }
    return posts;
  }
  static base::DictValue Body(const RecordedRequest& r) {
    std::optional<base::DictValue> body = ParseJsonDict(r.body, 0, 200);
    EXPECT_TRUE(body) << r.body;
    return body ? std::move(*body) : base::DictValue();
  }
  static std::vector<std::string> EventNames(const RecordedRequest& r) {
    std::vector<std::string> names;
    base::DictValue body = Body(r);
    if (const base::ListValue* batch = body.FindList("batch")) {
      for (const base::Value& item : *batch) names.push_back(*item.GetDict().FindString("event"));
    }
    return names;
  }
  // Lets the uploader finish its pass: it is back in a wait once more.
  std::vector<uint32_t> AdvanceAndSettle(int64_t ms) {
    const size_t waits = clock_->WaitsOnceAtLeast(1).size();
    clock_->Advance(ms);
    return clock_->WaitsOnceAtLeast(waits + 1);
  }
  std::vector<uint32_t> CaptureAndSettle(const std::string& event) {
    const size_t waits = clock_->WaitsOnceAtLeast(1).size();
    telemetry_->Capture("app", event, "{}");
    return clock_->WaitsOnceAtLeast(waits + 1);
  }
};

TEST_F(TelemetryUploadTest, PlainBatchesCarryAtMost64EventsInOrder) {
  WriteConfig(Endpoint(), "k1");
  IxoTelemetry& telemetry = Start(/*hold_wakes=*/true);
  telemetry.SetConsent(true);
  clock_->Advance(1234);
  telemetry.Capture("app", "e0", R"({"version":"v","secret":1})");
  for (int i = 1; i < 100; ++i) telemetry.Capture("app", "e" + std::to_string(i), "");
  clock_->HoldWakes(false);
  std::vector<uint32_t> waits = clock_->WaitsOnceAtLeast(2);
  ASSERT_EQ(1u, Posts().size());
  // The rest waits for the next wake-up: here the idle time-out.
  EXPECT_EQ(IxoTelemetry::kIdleWaitMs, waits.back());
  AdvanceAndSettle(IxoTelemetry::kIdleWaitMs);

  const std::vector<RecordedRequest> posts = Posts();
  ASSERT_EQ(2u, posts.size());
  std::vector<std::string> names = EventNames(posts[0]);
  const std::vector<std::string> second = EventNames(posts[1]);
  EXPECT_EQ(64u, names.size());
  EXPECT_EQ(36u, second.size());
  names.insert(names.end(), second.begin(), second.end());
  for (int i = 0; i < 100; ++i) EXPECT_EQ("e" + std::to_string(i), names[i]);

  EXPECT_EQ("POST", posts[0].method);
  EXPECT_EQ("application/json", posts[0].Header("Content-Type"));
  EXPECT_EQ("Bearer k1", posts[0].Header("Authorization"));
  base::DictValue body = Body(posts[0]);
  EXPECT_EQ(nullptr, body.Find("api_key"));
  const base::DictValue& first = body.FindList("batch")->begin()->GetDict();
  EXPECT_EQ(R"({"version":"v"})", WriteJsonToString(*first.FindDict("properties"), 200));
  EXPECT_EQ("app", *first.FindString("module"));
  EXPECT_EQ(static_cast<double>(kStartMs + 1234), first.FindDouble("ts"));
  std::vector<std::string> members;
  for (const auto& [key, value] : first) members.push_back(key);
  EXPECT_EQ((std::vector<std::string>{"event", "module", "properties", "ts"}), members);
  EXPECT_EQ(100, StatusNumber("sent"));
  EXPECT_EQ(0, Status().FindInt("queued"));
  EXPECT_FALSE(ixo_test::FileExists(SpoolPath()));
}

TEST_F(TelemetryUploadTest, PosthogBatchesMergeSuperPropertiesAndNameTheInstallation) {
  ixo_test::WriteFileBytes(dir_.Child(L"ixo_telemetry_id"), "{INSTALL-ID}\r\n");
  WriteConfig(Endpoint(), "phc_key", "posthog");
  IxoTelemetry& telemetry = Start();
  telemetry.SetConsent(true);
  clock_->Advance(1234);
  const size_t waits = clock_->WaitsOnceAtLeast(1).size();
  telemetry.Capture("library", "library_section_viewed",
                    R"({"section":"spaces","is_standalone_window":true})");
  clock_->WaitsOnceAtLeast(waits + 1);
  CaptureAndSettle("Application Opened");

  const std::vector<RecordedRequest> posts = Posts();
  ASSERT_EQ(2u, posts.size());
  EXPECT_EQ("Bearer phc_key", posts[0].Header("Authorization"));
  base::DictValue body = Body(posts[0]);
  EXPECT_EQ("phc_key", *body.FindString("api_key"));
  const base::DictValue& item = body.FindList("batch")->begin()->GetDict();
  EXPECT_EQ("library_section_viewed", *item.FindString("event"));
  EXPECT_EQ("2026-01-01T00:00:01.234Z", *item.FindString("timestamp"));
  base::DictValue expected = BuildSuperProperties();
  expected.Set("section", "spaces");
  expected.Set("is_standalone_window", true);
  expected.Set("distinct_id", "{INSTALL-ID}");
  expected.Set("ixo_module", "library");
  EXPECT_EQ(WriteJsonToString(expected, 200), WriteJsonToString(*item.FindDict("properties"), 200));

  // No properties: the super properties, the id and the module alone.
  base::DictValue bare = Body(posts[1]);
  base::DictValue only = BuildSuperProperties();
  only.Set("distinct_id", "{INSTALL-ID}");
  only.Set("ixo_module", "app");
  EXPECT_EQ(WriteJsonToString(only, 200),
            WriteJsonToString(*bare.FindList("batch")->begin()->GetDict().FindDict("properties"),
                              200));
}

// Capture times as UTC text, before 1970 too; a time no FILETIME holds gives
// an empty text.
TEST_F(TelemetryUploadTest, PosthogTimestampsAreUtcTextOrEmptyOutsideTheCalendar) {
  WriteConfig(Endpoint(), "", "posthog");
  ixo_test::WriteFileBytes(
      SpoolPath(),
      R"({"batch":[{"module":"app","event":"e1","ts":-5},{"module":"app","event":"e2","ts":0},)"
      R"({"module":"app","event":"e3","ts":-20000000000000},)"
      R"({"module":"app","event":"e4","ts":900000000000000000}]})");
  IxoTelemetry& telemetry = Start(/*hold_wakes=*/true);
  telemetry.SetConsent(true);
  telemetry.Capture("app", "now", "");
  clock_->HoldWakes(false);
  clock_->WaitsOnceAtLeast(2);
  const std::vector<RecordedRequest> posts = Posts();
  ASSERT_EQ(1u, posts.size());
  const base::DictValue body = Body(posts[0]);
  std::vector<std::string> stamps;
  for (const base::Value& item : *body.FindList("batch")) {
    stamps.push_back(*item.GetDict().FindString("event") + " " +
                     *item.GetDict().FindString("timestamp"));
  }
  EXPECT_EQ((std::vector<std::string>{"e1 1969-12-31T23:59:59.995Z", "e2 1970-01-01T00:00:00.000Z",
                                      "e3 ", "e4 ", "now 2026-01-01T00:00:00.000Z"}),
            stamps);
}

TEST_F(TelemetryUploadTest, FailedBatchesBackOffFrom5To600SecondsAndKeepTheirPlace) {
  WriteConfig(Endpoint());
  IxoTelemetry& telemetry = Start();
  telemetry.SetConsent(true);
  Answer("status=503");
  std::vector<uint32_t> waits = CaptureAndSettle("first");
  ASSERT_EQ(1u, Posts().size());
  const std::vector<uint32_t> kSchedule = {5000,   10000,  20000,  40000,  80000,
                                           160000, 320000, 600000, 600000};
  for (size_t i = 0; i < kSchedule.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(kSchedule[i], waits.back());
    if (i + 1 < kSchedule.size()) waits = AdvanceAndSettle(waits.back());
  }
  EXPECT_EQ(9, StatusNumber("failures"));
  EXPECT_EQ(503, Status().FindInt("lastStatus"));
  EXPECT_EQ("http 503", *Status().FindString("lastError"));
  // While failing, the batch stays queued and spooled.
  EXPECT_EQ(1, Status().FindInt("queued"));
  EXPECT_TRUE(ixo_test::FileExists(SpoolPath()));

  // A newer event queues behind the failed one; success sends both in order
  // and the schedule starts again.
  Answer("status=200");
  waits = CaptureAndSettle("second");
  EXPECT_EQ(IxoTelemetry::kIdleWaitMs, waits.back());
  const std::vector<RecordedRequest> posts = Posts();
  ASSERT_EQ(10u, posts.size());
  for (size_t i = 0; i + 1 < posts.size(); ++i) {
    EXPECT_EQ(posts[0].body, posts[i].body);
  }
  EXPECT_EQ((std::vector<std::string>{"first", "second"}), EventNames(posts.back()));
  EXPECT_EQ("", *Status().FindString("lastError"));
  EXPECT_EQ(200, Status().FindInt("lastStatus"));
  EXPECT_EQ(2, StatusNumber("sent"));
  EXPECT_FALSE(ixo_test::FileExists(SpoolPath()));

  Answer("status=503");
  waits = CaptureAndSettle("third");
  EXPECT_EQ(5000u, waits.back());
}

struct AnswerCase {
  const char* query;
  bool retried;
  uint32_t next_wait;  // after the failed attempt
};

// Every 4xx answer, 408 and 429 too, refuses the batch; other failures come
// back after the back-off, whatever Retry-After says.
TEST_F(TelemetryUploadTest, RefusedBatchesAreDroppedAndBusyAnswersRetried) {
  const AnswerCase kCases[] = {
      {"status=413", false, IxoTelemetry::kIdleWaitMs},
      {"status=400", false, IxoTelemetry::kIdleWaitMs},
      {"status=404", false, IxoTelemetry::kIdleWaitMs},
      {"status=408", false, IxoTelemetry::kIdleWaitMs},
      {"status=429", false, IxoTelemetry::kIdleWaitMs},
      {"status=429&header=Retry-After:120", false, IxoTelemetry::kIdleWaitMs},
      {"status=499", false, IxoTelemetry::kIdleWaitMs},
      {"status=503&header=Retry-After:7", true, 5000},
      {"status=503&header=Retry-After:86400", true, 5000},
      {"status=500", true, 5000},
  };
  WriteConfig(Endpoint());
  for (const AnswerCase& c : kCases) {
    SCOPED_TRACE(c.query);
    server().Reset();
    Answer(c.query);
    IxoTelemetry& telemetry = Start();
    telemetry.SetConsent(true);
    const std::vector<uint32_t> waits = CaptureAndSettle("e");
    ASSERT_EQ(1u, Posts().size());
    EXPECT_EQ(c.next_wait, waits.back());
    EXPECT_EQ(c.retried ? 1 : 0, Status().FindInt("queued"));
    EXPECT_EQ(c.retried ? 0 : 1, StatusNumber("dropped"));
    EXPECT_EQ(1, StatusNumber("failures"));
    if (!c.retried) continue;
    Answer("status=200");
    AdvanceAndSettle(c.next_wait);
    EXPECT_EQ(2u, Posts().size());
    EXPECT_EQ(1, StatusNumber("sent"));
  }
}

// Only the collector's status counts: an answer whose body trickles in
// holds the uploader no longer than its status line and headers take.
TEST_F(TelemetryUploadTest, TheCollectorsAnswerBodyIsNotWaitedFor) {
  const struct {
    const char* query;
    int sent;
    int status;
    uint32_t next_wait;
  } kCases[] = {
      {"status=200&body=ab&piece=1&drip_ms=60000", 1, 200, IxoTelemetry::kIdleWaitMs},
      {"status=503&body=ab&piece=1&drip_ms=60000", 0, 503, 5000},
  };
  WriteConfig(Endpoint());
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.query);
    server().Reset();
    Answer(c.query);
    IxoTelemetry& telemetry = Start();
    telemetry.SetConsent(true);
    const std::vector<uint32_t> waits = CaptureAndSettle("e");
    ASSERT_EQ(1u, Posts().size());
    EXPECT_EQ(c.next_wait, waits.back());
    EXPECT_EQ(c.sent, StatusNumber("sent"));
    EXPECT_EQ(c.status, Status().FindInt("lastStatus"));
  }
}

// What the uploader records for an endpoint it reaches, or the step where
// it failed.
TEST_F(TelemetryUploadTest, TheLastErrorNamesTheFailedStepOfAnUpload) {
  const std::string port = std::to_string(server().port(TestServer::Listener::kHttps));
  const std::string closed = std::to_string(ClosedLoopbackPort());
  ASSERT_NE(closed, "0");
  const struct {
    std::string endpoint;
    const char* last_error;
    uint32_t next_wait;
  } kCases[] = {
      // Nothing listens: the send fails with the system's code for a refused
      // connection.
      {"https://127.0.0.1:" + closed + "/collect", "send failed (12029)", 5000},
      // A port written with leading zeros counts by its value.
      {"https://127.0.0.1:00" + port + "/collect", "", IxoTelemetry::kIdleWaitMs},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.endpoint);
    server().Reset();
    Answer("status=200");
    WriteConfig(c.endpoint);
    // The row before may have spooled its event.
    StopPipeline();
    DeleteFileW(SpoolPath().c_str());
    IxoTelemetry& telemetry = Start();
    telemetry.SetConsent(true);
    const std::vector<uint32_t> waits = CaptureAndSettle("e");
    EXPECT_EQ(c.next_wait, waits.back());
    EXPECT_EQ(c.last_error, *Status().FindString("lastError"));
    const bool sent = *c.last_error == '\0';
    EXPECT_EQ(sent ? 200 : 0, Status().FindInt("lastStatus"));
    EXPECT_EQ(sent ? 1u : 0u, Posts().size());
    EXPECT_EQ(sent ? 1 : 0, StatusNumber("sent"));
    EXPECT_EQ(sent ? 0 : 1, Status().FindInt("queued"));
  }
}

TEST_F(TelemetryUploadTest, ACaptureCutsABackOffShortAndTheRetryGoesOutAtOnce) {
  WriteConfig(Endpoint());
  IxoTelemetry& telemetry = Start();
  telemetry.SetConsent(true);
  Answer("status=503&header=Retry-After:60");
  std::vector<uint32_t> waits = CaptureAndSettle("first");
  EXPECT_EQ(5000u, waits.back()) << "a Retry-After does not lengthen the back-off";
  Answer("status=200");
  clock_->Advance(1000);
  CaptureAndSettle("second");
  const std::vector<RecordedRequest> posts = Posts();
  ASSERT_EQ(2u, posts.size()) << "the capture woke the uploader before the back-off ended";
  EXPECT_EQ((std::vector<std::string>{"first", "second"}), EventNames(posts[1]));
}

// The user says no while a backlog is being retried: nothing new is taken,
// the events queued before still go out, and saying no again discards them.
TEST_F(TelemetryUploadTest, OptOutMidQueueDrainsWhatWasQueued) {
  WriteConfig(Endpoint());
  IxoTelemetry& telemetry = Start(/*hold_wakes=*/true);
  telemetry.SetConsent(true);
  for (int i = 0; i < 100; ++i) telemetry.Capture("app", "e" + std::to_string(i), "{}");
  Answer("status=503");
  clock_->HoldWakes(false);
  std::vector<uint32_t> waits = clock_->WaitsOnceAtLeast(2);
  ASSERT_EQ(1u, Posts().size());
  ASSERT_EQ(5000u, waits.back());
  ASSERT_TRUE(ixo_test::FileExists(SpoolPath()));

  Answer("status=200");
  telemetry.SetConsent(false);
  EXPECT_EQ(0, StatusNumber("dropped"));
  telemetry.Capture("app", "after", "{}");
  for (int i = 0; i < 3; ++i) AdvanceAndSettle(IxoTelemetry::kMaxBackoffMs);
  const std::vector<RecordedRequest> posts = Posts();
  ASSERT_EQ(3u, posts.size());
  EXPECT_EQ(64u, EventNames(posts[1]).size());
  const std::vector<std::string> last = EventNames(posts[2]);
  EXPECT_EQ(36u, last.size());
  EXPECT_EQ(std::find(last.begin(), last.end(), "after"), last.end());
  EXPECT_EQ(100, StatusNumber("sent"));
  EXPECT_EQ(0, Status().FindInt("queued"));
  EXPECT_FALSE(ixo_test::FileExists(SpoolPath())) << "nothing is spooled without consent";

  // Withdrawn once more while draining: the rest is discarded at once.
  telemetry.SetConsent(true);
  clock_->HoldWakes(true);
  for (int i = 0; i < 5; ++i) telemetry.Capture("app", "later", "{}");
  telemetry.SetConsent(false);
  telemetry.SetConsent(false);
  EXPECT_EQ(0, Status().FindInt("queued"));
  EXPECT_EQ(5, StatusNumber("dropped"));
}

TEST_F(TelemetryUploadTest, StopWaitsAtMostTwoSecondsForAnUploadInFlight) {
  WriteConfig(Endpoint());
  IxoTelemetry& telemetry = Start();
  telemetry.SetConsent(true);
  Answer("status=200&delay_ms=4000");
  clock_->WaitsOnceAtLeast(1);
  telemetry.Capture("app", "slow", "{}");
  // The upload has started once the collector holds the request.
  for (int i = 0; i < 200 && Posts().empty(); ++i) Sleep(20);
  ASSERT_EQ(1u, Posts().size());
  const ULONGLONG before = GetTickCount64();
  telemetry.Stop();
  const ULONGLONG took = GetTickCount64() - before;
  EXPECT_GE(took, 1500u);
  EXPECT_LT(took, 3500u);
  // The uploader keeps the pipeline alive until its upload ends.
  std::weak_ptr<IxoTelemetry> alive = telemetry_;
  telemetry_.reset();
  EXPECT_FALSE(alive.expired());
  for (int i = 0; i < 400 && !alive.expired(); ++i) Sleep(20);
  EXPECT_TRUE(alive.expired());
  EXPECT_EQ(1u, Posts().size());
}

}  // namespace
}  // namespace ixo_client
