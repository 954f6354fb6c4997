// The test-control channel of the stand-in engine: JSON-lines commands from a
// file or a direct call, and the events it writes back.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/ixo_test_util.h"
#include "ixo_engine_test_delegate.h"
#include "ixo_stand_in_framework.h"
#include "ixo_stand_in_json.h"

namespace ixo_engine {
namespace {

using ixo_engine_test::RecordingEngineDelegate;

bool PumpUntil(const std::function<bool()>& done, DWORD timeout_ms = 3000) {
  DWORD start = GetTickCount();
  while (true) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (done()) return true;
    if (GetTickCount() - start > timeout_ms) return false;
    Sleep(2);
  }
}

void AppendToFile(const std::wstring& path, const std::string& bytes) {
  HANDLE f = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(f);
  ASSERT_EQ(written, bytes.size());
}

class IxoStandInControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    IxoStandInFramework::Options o;
    o.show_windows = false;
    o.control_path = dir_.Child(L"control.jsonl");
    o.events_path = dir_.Child(L"events.jsonl");
    o.poll_interval_ms = 10;
    fw_ = std::make_unique<IxoStandInFramework>(o, &delegate_);
    ASSERT_TRUE(fw_->Start());
  }
  std::string Run(const std::string& line) {
    std::string error;
    return fw_->RunControlCommand(line, &error) ? "" : (error.empty() ? "?" : error);
  }

  ixo_test::TempDir dir_;
  RecordingEngineDelegate delegate_;
  std::unique_ptr<IxoStandInFramework> fw_;
};

TEST_F(IxoStandInControlTest, CommandsInTheFileOpenWindowsAndTabsInOrder) {
  AppendToFile(dir_.Child(L"control.jsonl"),
               "{\"cmd\":\"openWindow\",\"title\":\"Start\",\"url\":\"https://a.example/\"}\n"
               "{\"cmd\":\"openTab\",\"window\":1,\"title\":\"Second\",\"url\":\"https://b.example/\"}\r\n"
               "\n");
  ASSERT_TRUE(PumpUntil([&] { return !delegate_.arrivals.empty(); }));
  ASSERT_TRUE(PumpUntil([&] {
    const auto* w = fw_->FindWindow(1);
    return w && w->tabs.size() == 2;
  }));
  const auto* w = fw_->FindWindow(1);
  EXPECT_EQ(w->tabs[0].title, "Start");
  EXPECT_EQ(w->tabs[0].url, "https://a.example/");
  EXPECT_EQ(w->tabs[1].title, "Second");
  EXPECT_EQ(delegate_.arrivals[0].token, 0u);  // opened by the engine itself
}

TEST_F(IxoStandInControlTest, AHalfWrittenLineWaitsForItsEnd) {
  const std::wstring path = dir_.Child(L"control.jsonl");
  AppendToFile(path, "{\"cmd\":\"openWindow\",\"ti");
  PumpUntil([] { return false; }, 100);
  EXPECT_TRUE(fw_->window_ids().empty());
  AppendToFile(path, "tle\":\"Late\"}\n");
  ASSERT_TRUE(PumpUntil([&] { return !fw_->window_ids().empty(); }));
  EXPECT_EQ(fw_->FindWindow(fw_->window_ids()[0])->tabs[0].title, "Late");
}

TEST_F(IxoStandInControlTest, BadLinesAreReportedAndLaterLinesStillRun) {
  AppendToFile(dir_.Child(L"control.jsonl"),
               "not json\n{\"cmd\":\"openWindow\"}\n");
  ASSERT_TRUE(PumpUntil([&] { return !fw_->window_ids().empty(); }));
  std::string events = ixo_test::ReadFileBytes(dir_.Child(L"events.jsonl"));
  EXPECT_NE(events.find("\"event\":\"controlError\""), std::string::npos) << events;
  EXPECT_NE(events.find("\"event\":\"windowCreated\",\"window\":1"), std::string::npos) << events;
}

TEST_F(IxoStandInControlTest, BadCommandsChangeNothing) {
  ASSERT_EQ(Run("{\"cmd\":\"openWindow\"}"), "");
  ASSERT_TRUE(PumpUntil([&] { return !delegate_.arrivals.empty(); }));
  const struct {
    const char* line;
    const char* error_part;
  } cases[] = {
      {"", "expected an object"},
      {"{\"cmd\":\"openWindow\"} trailing", "text after"},
      {"{\"window\":1}", "missing \"cmd\""},
      {"{\"cmd\":\"explode\"}", "unknown command"},
      {"{\"cmd\":\"closeWindow\"}", "missing \"window\""},
      {"{\"cmd\":\"closeWindow\",\"window\":\"1\"}", "missing \"window\""},
      {"{\"cmd\":\"closeWindow\",\"window\":42}", "no such window"},
      {"{\"cmd\":\"closeTab\",\"window\":1,\"tab\":999}", "no such tab"},
      {"{\"cmd\":\"setCloseBehaviour\",\"window\":1,\"mode\":\"sometimes\"}", "bad \"mode\""},
      {"{\"cmd\":\"setCloseBehaviour\",\"window\":1,\"mode\":\"delay\"}", "bad \"ms\""},
      {"{\"cmd\":\"openWindow\",\"kind\":300}", "bad \"kind\""},
      {"{\"cmd\":\"addProfile\",\"name\":\"x\"}", "missing \"id\""},
      {"{\"cmd\":\"parkWindow\"}", "bad \"id\""},
      {"{\"cmd\":\"parkWindow\",\"id\":5,\"refuse\":-1}", "bad \"refuse\""},
  };
  for (const auto& c : cases) {
    std::string error = Run(c.line);
    EXPECT_NE(error.find(c.error_part), std::string::npos) << c.line << " -> " << error;
  }
  PumpUntil([] { return false; }, 50);
  EXPECT_EQ(fw_->window_ids().size(), 1u);
  EXPECT_TRUE(delegate_.closings.empty());
  EXPECT_EQ(fw_->FindWindow(1)->close_behaviour, CloseBehaviour::kAllow);
  EXPECT_EQ(fw_->profiles().size(), 1u);
  EXPECT_TRUE(fw_->parked().empty());
}

TEST_F(IxoStandInControlTest, ColdStartPlanIsLentToTheClientAndItsAnswerRecorded) {
  delegate_.plan_windows = {4, 9};
  delegate_.plan_armed = true;
  ASSERT_EQ(Run("{\"cmd\":\"coldStartPlan\"}"), "");
  std::string events = ixo_test::ReadFileBytes(dir_.Child(L"events.jsonl"));
  EXPECT_NE(events.find("{\"event\":\"coldStartPlan\",\"eager\":[4,9],\"armed\":true}"),
            std::string::npos) << events;

  ASSERT_EQ(Run("{\"cmd\":\"coldStartReceipt\",\"json\":\"{\\\"restoredAny\\\":true}\"}"), "");
  ASSERT_EQ(delegate_.receipts.size(), 1u);
  EXPECT_EQ(delegate_.receipts[0], "{\"restoredAny\":true}");
  ASSERT_EQ(Run("{\"cmd\":\"coldStartParked\",\"profile\":\"Default\"}"), "");
  ASSERT_EQ(delegate_.parked.size(), 1u);
  EXPECT_EQ(delegate_.parked[0].first, "[]");
  EXPECT_EQ(delegate_.parked[0].second, "Default");
}

TEST_F(IxoStandInControlTest, ScriptedCloseRefusalThenAllowLetsTheWindowGo) {
  ASSERT_EQ(Run("{\"cmd\":\"openWindow\"}"), "");
  ASSERT_TRUE(PumpUntil([&] { return !delegate_.arrivals.empty(); }));
  ASSERT_EQ(Run("{\"cmd\":\"setCloseBehaviour\",\"window\":1,\"mode\":\"refuse\"}"), "");
  ASSERT_EQ(Run("{\"cmd\":\"closeWindow\",\"window\":1}"), "");
  PumpUntil([] { return false; }, 50);
  EXPECT_TRUE(delegate_.closings.empty());
  ASSERT_EQ(Run("{\"cmd\":\"setCloseBehaviour\",\"window\":1,\"mode\":\"allow\"}"), "");
  EXPECT_EQ(fw_->Op177(1), 0);
  ASSERT_EQ(Run("{\"cmd\":\"closeWindow\",\"window\":1}"), "");
  ASSERT_TRUE(PumpUntil([&] { return !delegate_.closings.empty(); }));
}

TEST_F(IxoStandInControlTest, LastWindowClosingQuitsWhenAsked) {
  IxoStandInFramework::Options o;
  o.show_windows = false;
  o.quit_when_last_window_closes = true;
  o.quit_grace_ms = 300;
  RecordingEngineDelegate d;
  IxoStandInFramework fw(o, &d);
  ASSERT_TRUE(fw.Start());
  WindowId a = fw.OpenWindowForTesting(0, "Default", "a", "");
  WindowId b = fw.OpenWindowForTesting(0, "Default", "b", "");
  bool quit = false;
  auto pump = [&](DWORD ms) {
    DWORD start = GetTickCount();
    MSG msg;
    while (GetTickCount() - start < ms) {
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) quit = true;
        DispatchMessageW(&msg);
      }
      Sleep(2);
    }
  };
  fw.CloseWindow(a);
  pump(100);
  EXPECT_FALSE(quit);
  fw.CloseWindow(b);
  pump(50);
  EXPECT_EQ(d.closings.size(), 2u);
  EXPECT_FALSE(quit);  // the loop runs on a little after the last close
  const DWORD closed = GetTickCount();
  while (!quit && GetTickCount() - closed < 10000) pump(10);
  EXPECT_TRUE(quit);
  EXPECT_EQ(d.closings.size(), 2u);
}

TEST(IxoStandInJsonTest, FlatObjectsParseWithEscapesAndNumberArrays) {
  std::string error;
  auto o = ParseFlatJsonObject(
      "{ \"s\" : \"a\\\"b\\\\c\\u00e9\\ud83d\\ude00\", \"n\": -2.5e1, \"t\": true,"
      " \"f\": false, \"z\": null, \"a\": [1, 2 ,3], \"e\": [] }",
      &error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->at("s").text, "a\"b\\c\xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_EQ(o->at("n").number, -25.0);
  EXPECT_TRUE(o->at("t").boolean);
  EXPECT_EQ(o->at("f").type, FlatJsonValue::Type::kBool);
  EXPECT_FALSE(o->at("f").boolean);
  EXPECT_EQ(o->at("z").type, FlatJsonValue::Type::kNull);
  EXPECT_EQ(o->at("a").numbers, (std::vector<double>{1, 2, 3}));
  EXPECT_TRUE(o->at("e").numbers.empty());
}

TEST(IxoStandInJsonTest, MalformedTextIsRejected) {
  const char* bad[] = {
      "{",  "{\"a\"}",  "{\"a\":}",  "{\"a\":1,}",  "{\"a\":\"x}",  "{\"a\":\"\\ud800\"}",
      "{\"a\":\"\\udc00\"}",  "{\"a\":\"\\q\"}",  "{\"a\":[1,]}",  "{\"a\":{}}",  "[1]",
      "{\"a\":1} {}",  "{\"a\":\"line\nbreak\"}",  "{\"a\":1.2.3}",
  };
  for (const char* text : bad) {
    std::string error;
    EXPECT_FALSE(ParseFlatJsonObject(text, &error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
}

TEST(IxoStandInJsonTest, QuotingEscapesControlsAndQuotes) {
  EXPECT_EQ(JsonQuote("a\"b\\c\n\x01"), "\"a\\\"b\\\\c\\n\\u0001\"");
  EXPECT_EQ(JsonQuote("\xC3\xA9"), "\"\xC3\xA9\"");
}

}  // namespace
}  // namespace ixo_engine
