/*
 * Checks how logging settings come out of command-line switches and an environment value, how the
 * sync server address follows the identity host, and what the built library exports. Most tests
 * call the linked-in functions directly on a SwitchMap of their own. One goes through the
 * process-wide switches into a real log file and puts the tests' logging back before reading it.
 * The export test instead loads ixo_client.dll and reaches it by name alone, so a renamed export
 * or changed signature shows up here.
 */
#include "ixo_client_library.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "common/ixo_test_util.h"
#include "ixo_coordinator_test_util.h"
#include "ixo_startup_profile.h"
#include "ixo_switches.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

// Has a space and no trailing separator, so the expected default path also shows that one
// separator is put in before chrome_debug.log.
constexpr wchar_t kDir[] = L"C:\\users\\u\\Ixo Data";

struct SwitchCase {
  const char* enable_logging;  // null = absent
  const char* log_file;        // null = absent
  const wchar_t* env;
  // Bit mask of kLog... flags; 0 means logging stays off.
  uint32_t destinations;
  const wchar_t* path;
};

// An absolute log-file switch wins over an absolute environment path, which wins over
// chrome_debug.log in the user-data directory. Relative paths and "1:\", which has no drive
// letter, fall through to the default; forward slashes come back as backslashes. With "stderr" the
// path stays empty even though a log file was named.
TEST(IxoClientLoggingTest, SettingsFollowSwitchesAndEnvironment) {
  const SwitchCase kCases[] = {
      {nullptr, nullptr, L"", 0, L""},
      {"stderr", "D:\\x.log", L"", kLogToDebugger | kLogToStderr, L""},
      {"", nullptr, L"", kLogToFile, L"C:\\users\\u\\Ixo Data\\chrome_debug.log"},
      {"file", "relative\\x.log", L"", kLogToFile, L"C:\\users\\u\\Ixo Data\\chrome_debug.log"},
      {"", "D:/logs/ixo.log", L"", kLogToFile, L"D:\\logs\\ixo.log"},
      {"", "//server/share/l.log", L"", kLogToFile, L"\\\\server\\share\\l.log"},
      {"", "1:\\x.log", L"", kLogToFile, L"C:\\users\\u\\Ixo Data\\chrome_debug.log"},
      {"", nullptr, L"E:/env.log", kLogToFile, L"E:\\env.log"},
      {"", nullptr, L"env-relative.log", kLogToFile, L"C:\\users\\u\\Ixo Data\\chrome_debug.log"},
      {"", "D:\\switch.log", L"E:\\env.log", kLogToFile, L"D:\\switch.log"},
  };
  for (const SwitchCase& c : kCases) {
    SwitchMap switches;
    // Null and "" differ: null leaves the switch out and turns logging off, while "" adds it
    // without a value and selects the file.
    if (c.enable_logging) switches.AppendSwitchUtf8("enable-logging", c.enable_logging);
    if (c.log_file) switches.AppendSwitchUtf8("log-file", c.log_file);
    const LoggingSettings settings = LoggingSettingsFromSwitches(&switches, kDir, c.env);
    const std::string label = std::string(c.enable_logging ? c.enable_logging : "<none>") + " / " +
                              (c.log_file ? c.log_file : "<none>");
    EXPECT_EQ(settings.destinations, c.destinations) << label;
    EXPECT_EQ(settings.log_file_path, c.path) << label;
  }
}

TEST(IxoClientLoggingTest, DirectoryEndingInSeparatorGetsNoSecondOne) {
  SwitchMap switches;
  switches.AppendSwitch("enable-logging");
  EXPECT_EQ(LoggingSettingsFromSwitches(&switches, L"C:\\d\\", L"").log_file_path,
            L"C:\\d\\chrome_debug.log");
}

TEST(IxoClientLoggingTest, LogLevelIsStrictDecimalZeroToThree) {
  struct {
    const char* text;
    bool ok;
    LogSeverity level;
  } const kCases[] = {{"0", true, 0}, {"1", true, 1}, {"3", true, 3}, {"+2", true, 2},
                      {"4", false, 9}, {"-1", false, 9}, {" 1", false, 9}, {"1x", false, 9},
                      {"", false, 9}, {"one", false, 9}};
  for (const auto& c : kCases) {
    // 9 lies outside the valid range, so finding it again after a rejected text proves the parser
    // left the caller's value alone.
    LogSeverity level = 9;
    EXPECT_EQ(ParseLogLevelSwitch(c.text, &level), c.ok) << c.text;
    EXPECT_EQ(level, c.level) << c.text;
  }
}

// An enable-logging switch of any value leaves the map as it was, without even a log-level. When
// it is absent, a log-level already given is kept: "0" stays "0" instead of becoming "1".
TEST(IxoClientLoggingTest, DefaultSwitchesAreAddedOnlyWithoutEnableLogging) {
  SwitchMap none;
  AddDefaultLoggingSwitches(&none);
  EXPECT_TRUE(none.HasSwitch("enable-logging"));
  EXPECT_EQ(none.GetSwitchValueUtf8("enable-logging"), "");
  EXPECT_EQ(none.GetSwitchValueUtf8("log-level"), "1");

  SwitchMap level_only;
  level_only.AppendSwitchUtf8("log-level", "0");
  AddDefaultLoggingSwitches(&level_only);
  EXPECT_TRUE(level_only.HasSwitch("enable-logging"));
  EXPECT_EQ(level_only.GetSwitchValueUtf8("log-level"), "0");

  SwitchMap enabled;
  enabled.AppendSwitchUtf8("enable-logging", "stderr");
  AddDefaultLoggingSwitches(&enabled);
  EXPECT_EQ(enabled.GetSwitchValueUtf8("enable-logging"), "stderr");
  EXPECT_FALSE(enabled.HasSwitch("log-level"));

  AddDefaultLoggingSwitches(nullptr);  // no map yet: nothing to change, no crash
}

TEST(IxoClientLoggingTest, DefaultStartLogsWarningsToChromeDebugLogInUserData) {
  ixo_test::TempDir dir;
  ParseProcessSwitches();
  SwitchMap* switches = GetProcessSwitches();
  ASSERT_NE(switches, nullptr);
  ASSERT_FALSE(switches->HasSwitch("enable-logging")) << "the test runs without logging switches";
  AddDefaultLoggingSwitches(switches);
  ConfigureLoggingFromSwitches(WideToUtf8(dir.path()));
  LOG(WARNING) << "[IxoTest] warning-marker";
  LOG(INFO) << "[IxoTest] info-marker";
  // Logging is process-wide, so it is put back before the file is read and before the temporary
  // directory goes away.
  RestoreTestLogging();

  const std::string text = ixo_test::ReadFileBytes(dir.Child(L"chrome_debug.log"));
  EXPECT_NE(text.find("warning-marker"), std::string::npos);
  EXPECT_EQ(text.find("info-marker"), std::string::npos);
  // Process id, thread id and time stamp are switched on: "[pid:tid:MMDD/hhmmss.mmm:WARNING:".
  const size_t line = text.find("warning-marker");
  // Searches back in two steps, because the message has a bracket of its own in "[IxoTest]". Going
  // to WARNING first and then to the nearest '[' finds the one that opens the prefix.
  const size_t start = text.rfind('[', text.rfind("WARNING", line));
  ASSERT_NE(start, std::string::npos);
  // One colon each follows the process id, the thread id and the time stamp, which has none
  // inside: "[12:34:0101/120000.123:" gives 3. A missing field lowers the count.
  EXPECT_EQ(std::count(text.begin() + start, text.begin() + text.find("WARNING", start), ':'), 3);
}

TEST(IxoClientLoggingTest, SyncServerUrlUsesStagingOnlyForStagingIdentityHost) {
  EXPECT_EQ(BuildSyncServerUrl("id.ixobrowser.com"), "https://sync.ixobrowser.com/chromium-sync");
  EXPECT_EQ(BuildSyncServerUrl("id.stag.ixobrowser.com"),
            "https://sync.stag.ixobrowser.com/chromium-sync");
  // The whole host has to match; containing "stag." is not enough, so this one gets the production
  // server.
  EXPECT_EQ(BuildSyncServerUrl("stag.ixobrowser.com"),
            "https://sync.ixobrowser.com/chromium-sync");
}

// The built library, loaded the way Ixo.exe loads it.
class IxoClientExportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = LoadLibraryW((ixo_test::ExeDir() + L"\\ixo_client.dll").c_str());
    ASSERT_NE(module_, nullptr) << "error " << GetLastError();
  }
  template <typename F>
  F Export(const char* name) {
    // A missing export gives null, which the test must check before calling. The cast is
    // unchecked, so F has to match the exported signature exactly.
    return reinterpret_cast<F>(GetProcAddress(module_, name));
  }
  HMODULE module_ = nullptr;
};

TEST_F(IxoClientExportsTest, FiveExportsAnswerAsTheLauncherAndEngineExpect) {
  using IntFn = int (*)();
  using InitFn = void (*)(const wchar_t*);
  using PtrFn = void* (*)();
  using StrFn = const char* (*)();
  auto abi = Export<IntFn>("IxoClientAbiVersion");
  auto init = Export<InitFn>("IxoClientInitialize");
  auto create = Export<PtrFn>("IxoClientCreateDelegate");
  auto sync = Export<StrFn>("IxoClientSyncServerUrl");
  auto profile = Export<StrFn>("IxoClientStartupProfile");
  ASSERT_TRUE(abi && init && create && sync && profile);

  // Has to change together with the number the library reports.
  EXPECT_EQ(abi(), 19);

  ixo_test::TempDir dir;
  ASSERT_TRUE(CreateDirectoryW(dir.Child(L"Profile 3").c_str(), nullptr));
  // The line break is not part of the name: the library must answer "Profile 3" without it.
  ixo_test::WriteFileBytes(StartupProfileFilePath(dir.path()), "Profile 3\n");
  init(dir.path().c_str());
  const char* first = profile();
  EXPECT_STREQ(first, "Profile 3");
  // Cached for the process: a later change of the file is not seen.
  ixo_test::WriteFileBytes(StartupProfileFilePath(dir.path()), "Other");
  // Compares addresses, not text: the second call must return the very same buffer, so the changed
  // file cannot have produced a new answer.
  EXPECT_EQ(profile(), first);

  const std::string url = sync();
  EXPECT_EQ(url.substr(0, 8), "https://");
  EXPECT_EQ(url.substr(url.size() - 14), "/chromium-sync");
  // These are const char pointers, so this too compares addresses and shows that repeated calls
  // share one string.
  EXPECT_EQ(sync(), sync());

  void* a = create();
  void* b = create();
  EXPECT_NE(a, nullptr);
  EXPECT_NE(b, nullptr);
  // Each call makes a delegate of its own; none is shared between callers.
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace ixo_client
