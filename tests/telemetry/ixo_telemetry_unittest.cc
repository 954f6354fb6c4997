#include "ixo_telemetry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ixo_json_writer.h"
#include "ixo_logging.h"
#include "ixo_telemetry_fixture.h"

namespace ixo_client {
namespace {

using ixo_test::FileExists;
using ixo_test::ReadFileBytes;
using ixo_test::WriteFileBytes;

// An endpoint nobody listens on: these tests hold the uploader in its wait.
constexpr char kIdleEndpoint[] = "http://127.0.0.1:9/collect";

struct EndpointCase {
  const char* url;
  bool accepted;
  const wchar_t* host;
  const wchar_t* path;
  uint16_t port;
  bool secure;
};

TEST(IxoAnalyticsEndpointTest, AcceptsHttpsAnywhereAndPlainHttpOnlyToPrivateLiterals) {
  const EndpointCase kCases[] = {
      {"https://collector.example/v1/batch?x=1", true, L"collector.example", L"/v1/batch?x=1",
       443, true},
      {"https://1.2.3.4", true, L"1.2.3.4", L"/", 443, true},
      {"http://localhost:8080/c", true, L"localhost", L"/c", 8080, false},
      {"http://10.1.2.3/", true, L"10.1.2.3", L"/", 80, false},
      {"http://127.0.0.1:5000/c", true, L"127.0.0.1", L"/c", 5000, false},
      {"http://172.16.0.1/", true, L"172.16.0.1", L"/", 80, false},
      {"http://172.31.255.255/", true, L"172.31.255.255", L"/", 80, false},
      {"http://192.168.0.5/", true, L"192.168.0.5", L"/", 80, false},
      {"http://010.0.0.1/", true, L"010.0.0.1", L"/", 80, false},
      {"http://172.32.0.1/", false},
      {"http://192.169.0.1/", false},
      {"http://10.0.0.256/", false},
      {"http://10.0.0/", false},
      {"http://10.0.0.1.5/", false},
      {"http://1.2.3.4/", false},
      {"http://example.com/", false},
      {"HTTPS://collector.example/", false},
      {"https://collector.example:/", false},
      {"https://collector.example:0/", false},
      {"https://collector.example:65536/", false},
      {"https://collector.example:0008443/", true, L"collector.example", L"/", 8443, true},
      {"https://collector.example:99999999999/", false},
      {"https://collector.example:8a/", false},
      {"https:///path", false},
      {"ftp://collector.example/", false},
      {"", false},
  };
  for (const EndpointCase& c : kCases) {
    SCOPED_TRACE(c.url);
    const std::optional<AnalyticsEndpoint> endpoint = ParseAnalyticsEndpoint(c.url);
    ASSERT_EQ(c.accepted, endpoint.has_value());
    if (!endpoint) continue;
    EXPECT_EQ(c.host, endpoint->host);
    EXPECT_EQ(c.path, endpoint->path);
    EXPECT_EQ(c.port, endpoint->port);
    EXPECT_EQ(c.secure, endpoint->secure);
  }
}

TEST_F(TelemetryTest, WithoutConfigurationNothingIsQueuedOrCounted) {
  IxoTelemetry& telemetry = Start();
  telemetry.SetConsent(true);
  telemetry.Capture("app", "Application Opened", R"({"version":"1"})");
  const base::DictValue status = Status();
  EXPECT_EQ(false, status.FindBool("configured"));
  EXPECT_EQ(true, status.FindBool("enabled"));
  EXPECT_EQ(0, status.FindInt("queued"));
  EXPECT_EQ(0, status.FindDouble("dropped"));
  StopPipeline();
  EXPECT_FALSE(FileExists(SpoolPath()));
}

TEST_F(TelemetryTest, ConfigurationThatIsNotAnObjectOrHasABadEndpointLeavesThePipelineOff) {
  for (const char* text : {"[1,2]", "{not json", R"({"analytics_endpoint":"http://1.2.3.4/"})",
                           R"({"analytics_endpoint":7})"}) {
    SCOPED_TRACE(text);
    WriteFileBytes(dir_.Child(L"ixo_telemetry.json"), text);
    Start(/*hold_wakes=*/true).SetConsent(true);
    telemetry_->Capture("app", "Application Opened", "{}");
    EXPECT_EQ(false, Status().FindBool("configured"));
    EXPECT_EQ(0, Status().FindInt("queued"));
  }
}

// A file past 8 MiB is read up to the 8 KiB chunk that crosses the limit: a
// configuration followed by blank padding still configures, one cut inside a
// string does not parse.
TEST_F(TelemetryTest, AConfigurationIsReadUpToTheChunkThatCrossesEightMiB) {
  const std::string head = R"({"analytics_endpoint":"https://collector.example/")";
  const std::string padding(9u * 1024 * 1024, ' ');
  const struct {
    const char* name;
    std::string text;
    bool configured;
  } kCases[] = {
      {"blank padding after the object", head + "}" + padding, true},
      {"padding inside a string", head + R"(,"pad":")" + padding + R"("})", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ixo_test::WriteFileBytes(dir_.Child(L"ixo_telemetry.json"), c.text);
    Start(/*hold_wakes=*/true);
    EXPECT_EQ(c.configured, Status().FindBool("configured"));
  }
}

struct ScrubCase {
  const char* module;
  const char* properties;
  const char* kept;  // as it reaches the queue
  int scrubbed;
};

// Every module's list, checked by what it keeps and what it counts.
TEST_F(TelemetryTest, PropertiesAreFilteredByTheModulesAllowList) {
  const ScrubCase kCases[] = {
      {"app", R"({"version":"1","build":2,"secret":"x"})", R"({"build":2,"version":"1"})", 1},
      {"app", R"({"action":"a","seconds_since_install":3})",
       R"({"action":"a","seconds_since_install":3})", 0},
      {"peek", R"({"entry_point":"e","url":"https://a/"})", R"({"entry_point":"e"})", 1},
      {"oobe", R"({"step":"s","last_step":"l","email":"a@b"})", R"({"last_step":"l","step":"s"})",
       1},
      {"agent", R"({"agent_name":"x","approval_type":"t","prompt":"p"})",
       R"({"agent_name":"x","approval_type":"t"})", 1},
      {"kiosk", R"({"total_spaces":3,"total_profiles":1})", R"({"total_spaces":3})", 1},
      {"spaces", R"({"surface":"s","non_default_profile":true})",
       R"({"non_default_profile":true,"surface":"s"})", 0},
      {"reader", R"({"reason":"r","title":"t"})", R"({"reason":"r"})", 1},
      {"import", R"({"types":["a"],"spaces_created":2})", R"({"spaces_created":2,"types":["a"]})",
       0},
      {"account", R"({"trigger":"t","email":"a@b","sub":"s"})", R"({"trigger":"t"})", 2},
      {"feature", R"({"button":"b","surface":"s"})", R"({"button":"b","surface":"s"})", 0},
      {"library", R"({"section":"spaces","is_standalone_window":false})",
       R"({"is_standalone_window":false,"section":"spaces"})", 0},
      // The content-blocking members of the snapshot are not on the list.
      {"settings",
       R"({"layout_mode":"balanced","sync_enabled":true,"block_ads_enabled":true,)"
       R"("block_cookie_banners_enabled":false,"block_trackers_enabled":true})",
       R"({"layout_mode":"balanced","sync_enabled":true})", 3},
      {"profiles", R"({"total_profiles":2})", R"({"total_profiles":2})", 0},
      {"bookmarks", R"({"a":1,"b":2,"c":3})", "{}", 3},
      {"screenshot", R"({"a":1,"b":2,"c":3})", "{}", 3},
      {"memory_saver", R"({"enabled":true,"aggressiveness":2})",
       R"({"aggressiveness":2,"enabled":true})", 0},
      {"notifications", R"({"action":"open","card":"c"})", R"({"action":"open"})", 1},
      {"renderer_health", R"({"zombie_count":1,"pid":4})", R"({"zombie_count":1})", 1},
      // Nested values travel unchanged.
      {"import", R"({"failed_sources":["x",{"y":1}]})", R"({"failed_sources":["x",{"y":1}]})", 0},
      // No list, or not an object: nothing kept, nothing counted.
      {"App", R"({"version":"1"})", "{}", 0},
      {"unknown", R"({"a":1})", "{}", 0},
      {"app", "[1]", "{}", 0},
      {"app", "not json", "{}", 0},
      {"app", "", "{}", 0},
  };
  WriteConfig(kIdleEndpoint);
  IxoTelemetry& telemetry = Start(/*hold_wakes=*/true);
  telemetry.SetConsent(true);
  double scrubbed = 0;
  for (const ScrubCase& c : kCases) {
    SCOPED_TRACE(std::string(c.module) + " " + c.properties);
    telemetry.Capture(c.module, "e", c.properties);
    const double now = StatusNumber("scrubbedProperties");
    EXPECT_EQ(c.scrubbed, now - scrubbed);
    scrubbed = now;
  }
  StopPipeline();
  std::optional<base::DictValue> spool = ParseJsonDict(ReadFileBytes(SpoolPath()), 0, 200);
  ASSERT_TRUE(spool);
  const base::ListValue* batch = spool->FindList("batch");
  ASSERT_TRUE(batch);
  ASSERT_EQ(std::size(kCases), batch->size());
  size_t i = 0;
  for (const base::Value& item : *batch) {
    const ScrubCase& c = kCases[i++];
    SCOPED_TRACE(std::string(c.module) + " " + c.properties);
    const base::DictValue* props = item.GetDict().FindDict("properties");
    ASSERT_TRUE(props);
    EXPECT_EQ(c.kept, WriteJsonToString(*props, 200).value_or("?"));
    EXPECT_EQ(c.module, *item.GetDict().FindString("module"));
    EXPECT_EQ(static_cast<double>(kStartMs), item.GetDict().FindDouble("ts"));
  }
}

TEST_F(TelemetryTest, TheQueueKeepsTheNewest2000Events) {
  WriteConfig(kIdleEndpoint);
  IxoTelemetry& telemetry = Start(/*hold_wakes=*/true);
  telemetry.SetConsent(true);
  for (int i = 0; i < 2001; ++i) {
    telemetry.Capture("app", "e" + std::to_string(i), "{}");
  }
  EXPECT_EQ(2000, Status().FindInt("queued"));
  EXPECT_EQ(1, StatusNumber("dropped"));
  StopPipeline();
  std::optional<base::DictValue> spool = ParseJsonDict(ReadFileBytes(SpoolPath()), 0, 200);
  ASSERT_TRUE(spool);
  const base::ListValue* batch = spool->FindList("batch");
  ASSERT_TRUE(batch);
  ASSERT_EQ(2000u, batch->size());
  EXPECT_EQ("e1", *batch->begin()->GetDict().FindString("event"));
  EXPECT_EQ("e2000", *(batch->end() - 1)->GetDict().FindString("event"));
}

TEST_F(TelemetryTest, TheSpoolSurvivesARestartAndIsFilteredAgain) {
  WriteConfig(kIdleEndpoint);
  IxoTelemetry& first = Start(/*hold_wakes=*/true);
  first.SetConsent(true);
  first.Capture("spaces", "space_switched", R"({"total_spaces":4})");
  first.Capture("library", "library_section_viewed", R"({"section":"downloads"})");
  StopPipeline();
  ASSERT_TRUE(FileExists(SpoolPath()));

  // What an older run spooled is filtered by today's lists; bad entries go,
  // an unnamed one after its properties were filtered.
  std::string spool = ReadFileBytes(SpoolPath());
  spool.insert(spool.size() - 2,
               R"(,{"module":"account","event":"e3","ts":5,"properties":{"trigger":"t","email":"a@b"}})"
               R"(,{"module":"app","event":"e4","properties":"text"})"
               R"(,{"module":"app","event":"","properties":{}})"
               R"(,{"module":"account","properties":{"trigger":"t","sub":"s","email":"a@b"}})"
               R"(,7)");
  WriteFileBytes(SpoolPath(), spool);

  IxoTelemetry& second = Start(/*hold_wakes=*/true);
  EXPECT_EQ(4, Status().FindInt("queued"));
  EXPECT_EQ(3, StatusNumber("scrubbedProperties"));
  second.SetConsent(true);
  StopPipeline();
  std::optional<base::DictValue> reread = ParseJsonDict(ReadFileBytes(SpoolPath()), 0, 200);
  ASSERT_TRUE(reread);
  std::vector<std::string> events;
  for (const base::Value& item : *reread->FindList("batch")) {
    events.push_back(*item.GetDict().FindString("event") + " " +
                     WriteJsonToString(*item.GetDict().FindDict("properties"), 200).value_or("?"));
  }
  EXPECT_EQ((std::vector<std::string>{R"(space_switched {"total_spaces":4})",
                                      R"(library_section_viewed {"section":"downloads"})",
                                      R"(e3 {"trigger":"t"})", "e4 {}"}),
            events);
}

TEST_F(TelemetryTest, ASpoolLeftWithConsentOffIsDiscardedAndDeleted) {
  WriteConfig(kIdleEndpoint);
  WriteFileBytes(SpoolPath(), R"({"batch":[{"module":"app","event":"e","ts":1,"properties":{}}]})");
  IxoTelemetry& telemetry = Start(/*hold_wakes=*/true);
  EXPECT_EQ(1, Status().FindInt("queued"));
  telemetry.SetConsent(false);
  EXPECT_EQ(0, Status().FindInt("queued"));
  EXPECT_EQ(1, StatusNumber("dropped"));
  EXPECT_FALSE(FileExists(SpoolPath()));
}

// Withdrawing consent while events wait: they stay to be sent, nothing
// captured afterwards is queued, the spool goes with the next write, and a
// second withdrawal discards what is left.
TEST_F(TelemetryTest, WithdrawingConsentDrainsTheQueueAndASecondWithdrawalDiscardsIt) {
  WriteConfig(kIdleEndpoint);
  IxoTelemetry& telemetry = Start(/*hold_wakes=*/true);
  telemetry.SetConsent(true);
  for (int i = 0; i < 5; ++i) telemetry.Capture("app", "e", "{}");
  StopPipeline();  // writes the spool
  ASSERT_TRUE(FileExists(SpoolPath()));
  IxoTelemetry& next = Start(/*hold_wakes=*/true);
  next.SetConsent(true);
  next.Capture("app", "e", "{}");
  ASSERT_EQ(6, Status().FindInt("queued"));
  next.SetConsent(false);
  next.Capture("app", "late", "{}");
  EXPECT_EQ(6, Status().FindInt("queued"));
  EXPECT_EQ(0, StatusNumber("dropped"));
  next.SetConsent(false);
  EXPECT_EQ(0, Status().FindInt("queued"));
  EXPECT_EQ(6, StatusNumber("dropped"));
  EXPECT_FALSE(FileExists(SpoolPath()));
  StopPipeline();
  EXPECT_FALSE(FileExists(SpoolPath()));
}

TEST_F(TelemetryTest, TheDistinctIdIsCreatedOnceAndKept) {
  WriteConfig(kIdleEndpoint);
  Start(/*hold_wakes=*/true);
  const std::string id = ReadFileBytes(dir_.Child(L"ixo_telemetry_id"));
  ASSERT_EQ(38u, id.size());
  EXPECT_EQ('{', id.front());
  EXPECT_EQ('}', id.back());
  Start(/*hold_wakes=*/true);
  EXPECT_EQ(id, ReadFileBytes(dir_.Child(L"ixo_telemetry_id")));
}

struct OversizedFileCase {
  const wchar_t* file;
  const char* head;  // what the first 8 MiB carry
  char padding;      // fills the file past 8 MiB
  int queued;
};

// A file is read only up to its first 8 MiB and the chunk that crosses it:
// what that part says counts, and the file is left as it is.
TEST_F(TelemetryTest, OnlyTheFirst8MiBOfAFileAreRead) {
  const std::string kConfig = R"({"analytics_endpoint":")" + std::string(kIdleEndpoint) + R"("})";
  const OversizedFileCase kCases[] = {
      {L"ixo_telemetry.json", kConfig.c_str(), ' ', 0},
      {L"ixo_telemetry_spool.json",
       R"({"batch":[{"module":"app","event":"e","ts":1,"properties":{}}]})", ' ', 1},
      {L"ixo_telemetry_id", "{00000000-1111-2222-3333-444444444444}", '\n', 0},
  };
  for (const OversizedFileCase& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.head);
    StopPipeline();
    for (const wchar_t* name : {L"ixo_telemetry.json", L"ixo_telemetry_spool.json",
                                L"ixo_telemetry_id"}) {
      DeleteFileW(dir_.Child(name).c_str());
    }
    WriteConfig(kIdleEndpoint);
    const std::string text = c.head + std::string(9u * 1024 * 1024, c.padding);
    WriteFileBytes(dir_.Child(c.file), text);
    Start(/*hold_wakes=*/true);
    EXPECT_EQ(true, Status().FindBool("configured"));
    EXPECT_EQ(c.queued, Status().FindInt("queued"));
    EXPECT_TRUE(ReadFileBytes(dir_.Child(c.file)) == text);
  }
}

TEST_F(TelemetryTest, TheKeyAppearsNeitherInTheStatusNorInTheLog) {
  ixo_test::TempDir log_dir;
  LoggingSettings settings;
  settings.destinations = kLogToFile;
  settings.log_file_path = log_dir.Child(L"log.txt");
  ASSERT_TRUE(InitLogging(settings));
  WriteConfig("http://127.0.0.1:9/collect?token=QUERYSECRET", "KEYSECRET");
  IxoTelemetry& telemetry = Start(/*hold_wakes=*/true);
  telemetry.SetConsent(true);
  telemetry.SetConsent(false);
  const std::string status = telemetry.StatusJson();
  StopPipeline();
  InitLogging(LoggingSettings());
  const std::string log = ReadFileBytes(log_dir.Child(L"log.txt"));
  EXPECT_NE(std::string::npos, log.find("[telemetry] uploader started for http://127.0.0.1"));
  EXPECT_EQ(std::string::npos, log.find("SECRET")) << log;
  EXPECT_EQ(std::string::npos, status.find("KEYSECRET")) << status;
}

TEST(IxoSuperPropertiesTest, NameTheProductAndTheSystem) {
  const base::DictValue props = BuildSuperProperties();
  EXPECT_EQ("ixobrowser-win", *props.FindString("$lib"));
  EXPECT_EQ("0.12.0.39", *props.FindString("$app_version"));
  EXPECT_EQ("0.12.0.39", *props.FindString("$lib_version"));
  EXPECT_EQ(39, props.FindInt("$app_build"));
  EXPECT_EQ("Windows", *props.FindString("$os"));
  EXPECT_EQ("Desktop", *props.FindString("$device_type"));
  const std::string ns = *props.FindString("$app_namespace");
  EXPECT_TRUE(ns.ends_with(".win")) << ns;
  EXPECT_EQ(ns.find(".stable"), std::string::npos) << ns;
  const std::string os = *props.FindString("$os_version");
  EXPECT_EQ(2, std::count(os.begin(), os.end(), '.')) << os;
}

}  // namespace
}  // namespace ixo_client
