// The password-manager bridge client against a real bridge process: the
// tests' stand-in bridge, started beside this executable, told how to behave
// (or misbehave) through its environment.
#include "ixo_vault_helper.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "common/ixo_test_util.h"
#include "ixo_json_reader.h"
#include "ixo_json_writer.h"
#include "ixo_logging.h"

namespace ixo_client {
namespace {

constexpr char kVault[] = R"({"status": "unlocked", "items": [
  {"id": "i-1", "type": "login", "name": "Example", "domain": "example.test",
   "uri": "https://example.test/login", "username": "ada", "password": "pw-one-SECRET"},
  {"id": "i-2", "type": "login", "name": "Work A", "domain": "work.test",
   "username": "a", "password": "pw-two"},
  {"id": "i-3", "type": "login", "name": "Work B", "domain": "work.test",
   "username": "b", "password": "pw-three"}]})";

class LogCapture {
 public:
  explicit LogCapture(const std::wstring& path) : path_(path) {
    LoggingSettings settings;
    settings.destinations = kLogToFile;
    settings.log_file_path = path_;
    InitLogging(settings);
    SetMinLogLevel(kLogInfo);
  }
  ~LogCapture() {
    LoggingSettings settings;
    settings.destinations = kLogToStderr;
    InitLogging(settings);
  }
  std::string Text() const { return ixo_test::ReadIfThere(path_); }

 private:
  std::wstring path_;
};

class IxoVaultHelperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ixo_test::WriteFileBytes(dir_.Child(L"vault.json"), kVault);
    env_.Set(L"IXO_PASSWORD_BRIDGE_VAULT", dir_.Child(L"vault.json"));
    env_.Set(L"IXO_PASSWORD_BRIDGE_TRANSCRIPT", dir_.Child(L"transcript.txt"));
    env_.Set(L"IXO_PASSWORD_BRIDGE_STARTS", dir_.Child(L"starts.txt"));
  }

  void Behave(const std::wstring& words) { env_.Set(L"IXO_PASSWORD_BRIDGE_BEHAVIOUR", words); }

  static std::wstring BridgePath() {
    return ixo_test::ExeDir() + L"\\ixo_password_bridge_stand_in.exe";
  }

  std::vector<std::string> Lines(const wchar_t* name) const {
    std::vector<std::string> out;
    std::stringstream text(ixo_test::ReadIfThere(dir_.Child(name)));
    std::string line;
    while (std::getline(text, line)) out.push_back(line);
    return out;
  }

  // The frames the bridge received, as objects.
  std::vector<base::DictValue> Received() const {
    std::vector<base::DictValue> out;
    for (const std::string& line : Lines(L"transcript.txt")) {
      auto dict = ParseJsonDict(line, 0, 200);
      if (dict) out.push_back(std::move(*dict));
    }
    return out;
  }

  static bool ProcessEnded(DWORD pid) {
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (!process) return true;
    const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
  }

  ixo_test::TempDir dir_;
  ixo_test::ScopedEnv env_;
};

std::string Text(const base::DictValue& dict) {
  return WriteJsonToString(dict, 200).value_or("?");
}

TEST_F(IxoVaultHelperTest, HandshakeEchoesTheChallengeAndRequestsAreNumberedAcrossRestarts) {
  uint64_t now = 1000;
  IxoVaultHelper helper([&now] { return now; });
  ASSERT_TRUE(helper.Start(BridgePath()));
  EXPECT_TRUE(helper.IsRunning());
  EXPECT_EQ(helper.bridge_path(), BridgePath());

  std::string error;
  auto status = helper.Request("status", base::DictValue(), &error, 3000);
  ASSERT_TRUE(status) << error;
  EXPECT_EQ(Text(*status), R"({"status":"unlocked"})");

  base::DictValue query, params;
  query.Set("domain", "login.example.test");
  params.Set("query", std::move(query));
  auto found = helper.Request("lookup", params, &error, 5000);
  ASSERT_TRUE(found) << error;
  EXPECT_EQ(found->FindBool("found"), true);
  ASSERT_TRUE(found->FindDict("item"));
  EXPECT_EQ(*found->FindDict("item")->FindString("username"), "ada");

  // The bridge dies; a restart is allowed at once and numbering goes on.
  const DWORD first_pid = helper.process_id_for_testing();
  HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, first_pid);
  ASSERT_TRUE(process);
  TerminateProcess(process, 9);
  WaitForSingleObject(process, 5000);
  CloseHandle(process);
  EXPECT_FALSE(helper.IsRunning());
  ASSERT_TRUE(helper.RestartIfDown());
  EXPECT_NE(helper.process_id_for_testing(), first_pid);
  ASSERT_TRUE(helper.Request("status", base::DictValue(), &error, 3000)) << error;

  const std::vector<base::DictValue> received = Received();
  ASSERT_EQ(received.size(), 5u);
  // Each bridge accepted its answer only because it repeated the challenge
  // (quotes, backslash and a non-ASCII letter included) unchanged.
  for (size_t i : {0u, 3u}) {
    ASSERT_EQ(received[i].size(), 1u);
    ASSERT_TRUE(received[i].FindString("challenge_response"));
  }
  EXPECT_EQ(Text(received[1]), R"({"method":"status","params":{},"request_id":"1"})");
  EXPECT_EQ(Text(received[2]),
            R"({"method":"lookup","params":{"query":{"domain":"login.example.test"}},)"
            R"("request_id":"2"})");
  EXPECT_EQ(*received[4].FindString("request_id"), "3");
}

TEST_F(IxoVaultHelperTest, ABridgeWithoutAProperChallengeIsStoppedAndTheStartFails) {
  const struct {
    const wchar_t* behaviour;
    const char* line;
  } cases[] = {
      {L"challenge-empty", "[IxoVault] malformed challenge"},
      {L"challenge-number", "[IxoVault] malformed challenge"},
      {L"challenge-missing", "[IxoVault] malformed challenge"},
      {L"silent", "[IxoVault] no challenge from helper"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.behaviour);
    const std::wstring log = dir_.Child(std::wstring(c.behaviour) + L".log");
    Behave(c.behaviour);
    std::string text;
    const uint64_t start = GetTickCount64();
    {
      LogCapture capture(log);
      IxoVaultHelper helper;
      EXPECT_FALSE(helper.Start(BridgePath()));
      EXPECT_FALSE(helper.IsRunning());
      std::string error;
      EXPECT_FALSE(helper.Request("status", base::DictValue(), &error, 3000));
      EXPECT_EQ(error, "helper_unavailable");
      text = capture.Text();
    }
    EXPECT_NE(text.find(c.line), std::string::npos) << text;
    EXPECT_EQ(text.find("helper ready"), std::string::npos) << text;
    if (std::wstring(c.behaviour) == L"silent") {
      EXPECT_GE(GetTickCount64() - start, 9900u);
    }
    const std::vector<std::string> starts = Lines(L"starts.txt");
    ASSERT_FALSE(starts.empty());
    EXPECT_TRUE(ProcessEnded(static_cast<DWORD>(std::stoul(starts.back()))));
  }
}

TEST_F(IxoVaultHelperTest, AnswersAreReadByTheirIdAndFailuresKeepTheirMeaning) {
  const struct {
    const wchar_t* behaviour;
    bool ok;
    const char* result_or_error;
    bool still_running;
    bool warned;
  } cases[] = {
      {L"stale-first", true, R"({"status":"unlocked"})", true, false},
      {L"no-result", true, "{}", true, false},
      {L"error-bare", false, "helper_error", true, false},
      {L"error-message", false, "vault_locked_by_test", true, false},
      {L"zero-frame", false, "helper_read_failed", false, true},
      {L"oversize-frame", false, "helper_read_failed", false, true},
      {L"garbage-frame", false, "helper_read_failed", false, true},
      {L"mute", false, "helper_read_failed", false, true},
      {L"exit-on-status", false, "helper_read_failed", false, true},
      {L"other-ids", false, "helper_timeout", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.behaviour);
    Behave(c.behaviour);
    std::string text;
    {
      LogCapture capture(dir_.Child(std::wstring(c.behaviour) + L".log"));
      IxoVaultHelper helper;
      ASSERT_TRUE(helper.Start(BridgePath()));
      std::string error;
      const uint64_t start = GetTickCount64();
      auto result = helper.Request("status", base::DictValue(), &error, 3000);
      const uint64_t took = GetTickCount64() - start;
      EXPECT_EQ(result.has_value(), c.ok);
      EXPECT_EQ(result ? Text(*result) : error, c.result_or_error);
      EXPECT_EQ(helper.IsRunning(), c.still_running);
      // Waits are bounded by the request's own time-out.
      EXPECT_LT(took, 3600u);
      if (std::wstring(c.behaviour) == L"mute" || std::wstring(c.behaviour) == L"other-ids") {
        EXPECT_GE(took, 2900u);
      }
      text = capture.Text();
    }
    EXPECT_EQ(text.find("[IxoVault] helper reply unreadable; stopping it") != std::string::npos,
              c.warned)
        << text;
  }
}

TEST_F(IxoVaultHelperTest, AMissingProgramIsNeverRetried) {
  // No bridge program sits beside this executable under its real name.
  ASSERT_FALSE(ixo_test::FileExists(ixo_test::ExeDir() + L"\\" + kVaultHelperFileName));
  for (const std::wstring& path :
       {std::wstring(), ixo_test::ExeDir() + L"\\no-such-bridge.exe"}) {
    IxoVaultHelper helper;
    EXPECT_FALSE(helper.Start(path));
    EXPECT_TRUE(helper.bridge_path().empty());
    EXPECT_FALSE(helper.RestartIfDown());
    EXPECT_FALSE(helper.IsRunning());
  }
  EXPECT_TRUE(Lines(L"starts.txt").empty());
}

// What the minute counts is the attempt, whether or not the program starts:
// a restart whose program cannot be created (a copy of the bridge
// overwritten with no program; under load Wine itself may refuse one) uses
// it up as a started one does.
TEST_F(IxoVaultHelperTest, ADeadBridgeIsRestartedAtMostOncePerMinute) {
  Behave(L"exit-after-handshake");
  for (const bool startable : {true, false}) {
    SCOPED_TRACE(startable ? "the restarted program starts" : "the restarted program cannot");
    const std::wstring name = startable ? L"startable" : L"unstartable";
    const std::wstring starts_file = name + L"-starts.txt";
    env_.Set(L"IXO_PASSWORD_BRIDGE_STARTS", dir_.Child(starts_file));
    const std::wstring bridge = dir_.Child(name + L"-bridge.exe");
    ASSERT_TRUE(CopyFileW(BridgePath().c_str(), bridge.c_str(), FALSE));
    LogCapture capture(dir_.Child(name + L".log"));
    auto count = [&capture](const char* line) {
      const std::string text = capture.Text();
      size_t n = 0;
      for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) {
        ++n;
      }
      return n;
    };
    auto attempts = [&] { return count("[IxoVault] restarting the helper"); };
    auto refused = [&] { return count("[IxoVault] helper spawn failed err="); };
    auto starts = [&] { return Lines(starts_file.c_str()); };
    auto waitForEveryBridgeToEnd = [&] {
      for (const std::string& start : starts()) {
        const DWORD pid = static_cast<DWORD>(std::stoul(start));
        for (int i = 0; i < 200 && !ProcessEnded(pid); ++i) Sleep(10);
      }
    };
    uint64_t now = 5000;
    IxoVaultHelper helper([&now] { return now; });
    ASSERT_TRUE(helper.Start(bridge));
    waitForEveryBridgeToEnd();
    EXPECT_FALSE(helper.IsRunning());

    // A request does not restart it.
    std::string error;
    EXPECT_FALSE(helper.Request("status", base::DictValue(), &error, 3000));
    EXPECT_EQ(error, "helper_unavailable");
    EXPECT_EQ(starts().size(), 1u);
    EXPECT_EQ(attempts(), 0u);

    // The first restart goes at once; the next only a full minute later.
    if (!startable) ixo_test::WriteFileBytes(bridge, "not a program");
    helper.RestartIfDown();
    EXPECT_EQ(attempts(), 1u);
    const std::vector<std::string> restarted = starts();
    // The attempt started the bridge again, or its refusal was logged.
    EXPECT_EQ(restarted.size() - 1 + refused(), 1u);
    if (!startable) {
      EXPECT_EQ(restarted.size(), 1u);
      ASSERT_TRUE(CopyFileW(BridgePath().c_str(), bridge.c_str(), FALSE));
    }
    waitForEveryBridgeToEnd();
    ASSERT_FALSE(helper.IsRunning());
    now += kVaultRestartIntervalMs - 1;
    EXPECT_FALSE(helper.RestartIfDown());
    EXPECT_EQ(attempts(), 1u);
    EXPECT_EQ(starts(), restarted);
    now += 1;
    helper.RestartIfDown();
    EXPECT_EQ(attempts(), 2u);
    EXPECT_EQ(starts().size() - 1 + refused(), 2u);
  }
}

TEST_F(IxoVaultHelperTest, StopEndsTheInputThenTerminatesABridgeThatStaysOn) {
  for (const bool stays_on : {false, true}) {
    SCOPED_TRACE(stays_on);
    Behave(stays_on ? L"ignore-eof" : L"");
    IxoVaultHelper helper;
    ASSERT_TRUE(helper.Start(BridgePath()));
    const DWORD pid = helper.process_id_for_testing();
    const uint64_t start = GetTickCount64();
    helper.Stop();
    const uint64_t took = GetTickCount64() - start;
    EXPECT_FALSE(helper.IsRunning());
    EXPECT_TRUE(ProcessEnded(pid));
    if (stays_on) {
      EXPECT_GE(took, kVaultStopWaitMs - 100);
      EXPECT_LT(took, kVaultStopWaitMs + 1500);
    } else {
      EXPECT_LT(took, 1500u);
    }
  }
}

TEST(IxoVaultPipeTest, ReadingExactlyWaitsForEveryByteAndGivesUpAtTheTimeOut) {
  HANDLE read_end = nullptr, write_end = nullptr;
  ASSERT_TRUE(CreatePipe(&read_end, &write_end, nullptr, 0));
  DWORD written = 0;
  WriteFile(write_end, "abc", 3, &written, nullptr);
  char buffer[8] = {};
  const uint64_t start = GetTickCount64();
  EXPECT_FALSE(ReadPipeExactly(read_end, buffer, 5, 200));
  EXPECT_GE(GetTickCount64() - start, 190u);
  WriteFile(write_end, "defgh", 5, &written, nullptr);
  ASSERT_TRUE(ReadPipeExactly(read_end, buffer + 3, 5, 200));
  EXPECT_EQ(std::string(buffer, 8), "abcdefgh");
  CloseHandle(write_end);
  EXPECT_FALSE(ReadPipeExactly(read_end, buffer, 1, 200));
  CloseHandle(read_end);
}

}  // namespace
}  // namespace ixo_client
