/*
 * Exercises the logging set-up, line prefix, severity filter, destinations and fatal exit by
 * writing real lines and reading them back from a file, a pipe or a debugger. Logging state
 * belongs to the whole process, so a shared fixture resets it after each test, and most tests
 * first point it at a file in their temporary directory. Two cases need a second process: debugger
 * output is collected by running this executable as a debuggee, and the fatal line is written in a
 * death-test child.
 */
#include "ixo_logging.h"

#include "common/ixo_test_util.h"
#include "ixo_windows.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace ixo_client {
namespace {

// When started as the debuggee of DebuggerOutputGetsLinesOnlyWithItsBit, this
// process writes its two lines during start-up and ends before any test runs.
const bool g_debuggee_done = [] {
  wchar_t mode[8] = L"";
  // The variable is unset in an ordinary run, so the initializer returns and the tests proceed.
  if (GetEnvironmentVariableW(L"IXO_TEST_LOG_DEBUGGEE", mode, 8) == 0) return false;
  LoggingSettings settings;
  settings.destinations = kLogToDebugger;
  InitLogging(settings);
  LOG(INFO) << "[IxoTest] to the debugger";
  // Setting up again replaces the destinations, so the next line must not reach the debugger. The
  // parent test checks for that.
  settings.destinations = kLogToStderr;
  InitLogging(settings);
  LOG(INFO) << "[IxoTest] not to the debugger";
  // Exiting inside a static initializer means main never starts in the debuggee.
  ExitProcess(0);
}();

// Every test leaves logging as a fresh process has it.
class IxoLoggingTest : public testing::Test {
 protected:
  // Runs before dir_ is destroyed, so by then logging has been set up without a path inside that
  // directory.
  void TearDown() override {
    LoggingSettings defaults;
    InitLogging(defaults);
    SetLogItems(false, false, false);
    SetMinLogLevel(kLogInfo);
  }

  // Sends lines only to `path` so test output stays clean.
  void LogToFileOnly(const std::wstring& path) {
    LoggingSettings settings;
    settings.destinations = kLogToFile;
    settings.log_file_path = path;
    // A failed ASSERT_TRUE returns from this helper only; the calling test carries on.
    ASSERT_TRUE(InitLogging(settings));
  }

  ixo_test::TempDir dir_;
};

struct PrefixCase {
  const char* name;
  // The three leading flags switch on process id, thread id and time. The numbers after them are
  // the two ids, then month, day, hour, minute, second and millisecond.
  LogPrefixFields fields;
  LogSeverity severity;
  const char* file;
  int line;
  const char* expected;
};

TEST_F(IxoLoggingTest, PrefixHasExactlyTheItemsThatAreOn) {
  // Month 3, day 14 and 9:15:02 with 7 ms must print zero-padded as 0314/091502.007.
  LogPrefixFields all_on{true, true, true, 4321, 876, 3, 14, 9, 15, 2, 7};
  LogPrefixFields pid_only{true, false, false, 4321, 876, 3, 14, 9, 15, 2, 7};
  LogPrefixFields time_only{false, false, true, 4321, 876, 12, 1, 23, 59, 59, 999};
  LogPrefixFields all_off{false, false, false, 4321, 876, 3, 14, 9, 15, 2, 7};
  const PrefixCase cases[] = {
      {"all on", all_on, kLogWarning, "C:\\src\\client\\store.cc", 212,
       "[4321:876:0314/091502.007:WARNING:store.cc(212)] "},
      {"all off", all_off, kLogError, "C:\\src\\client\\store.cc", 212,
       "[ERROR:store.cc(212)] "},
      {"pid only", pid_only, kLogInfo, "store.cc", 1, "[4321:INFO:store.cc(1)] "},
      {"time only", time_only, kLogFatal, "a/b/c.cc", 99999,
       "[1201/235959.999:FATAL:c.cc(99999)] "},
      {"forward slashes", all_off, kLogInfo, "/home/build/client/ixo_x.cc", 7,
       "[INFO:ixo_x.cc(7)] "},
      {"no separator", all_off, kLogInfo, "plain.cc", 3, "[INFO:plain.cc(3)] "},
      {"mixed separators", all_off, kLogInfo, "C:\\a/b\\mixed.cc", 3, "[INFO:mixed.cc(3)] "},
  };
  // The cases also pin the separators: with all items off the severity follows the bracket
  // directly, with no stray colon. Only the part of the file path after the last slash of either
  // kind is kept.
  for (const PrefixCase& c : cases) {
    EXPECT_EQ(FormatLogPrefix(c.fields, c.severity, c.file, c.line), c.expected) << c.name;
  }
}

TEST_F(IxoLoggingTest, LineInFileIsPrefixMessageAndBareLineFeed) {
  const std::wstring path = dir_.Child(L"a.log");
  LogToFileOnly(path);
  // Must stay directly above the LOG statement, because the expected prefix holds that statement's
  // line number.
  const int line = __LINE__ + 1;
  LOG(INFO) << "[IxoTest] hello " << 42 << ' ' << 1.5;
  EXPECT_EQ(ixo_test::ReadFileBytes(path),
            "[INFO:ixo_logging_unittest.cc(" + std::to_string(line) + ")] [IxoTest] hello 42 1.5\n");
}

TEST_F(IxoLoggingTest, AllItemsOnWriteThisProcessThreadAndLocalTime) {
  const std::wstring path = dir_.Child(L"items.log");
  LogToFileOnly(path);
  SetLogItems(true, true, true);
  SYSTEMTIME before;
  GetLocalTime(&before);
  LOG(ERROR) << "x";
  const std::string text = ixo_test::ReadFileBytes(path);
  std::smatch m;
  // The match has to cover the whole text, so the file holds exactly one line. It is an ASSERT
  // because the groups read below exist only after a match.
  ASSERT_TRUE(std::regex_match(
      text, m,
      std::regex(R"(\[(\d+):(\d+):(\d\d)(\d\d)/(\d\d)(\d\d)(\d\d)\.(\d\d\d):ERROR:ixo_logging_unittest\.cc\(\d+\)\] x\n)")))
      << text;
  EXPECT_EQ(std::stoul(m[1]), GetCurrentProcessId());
  EXPECT_EQ(std::stoul(m[2]), GetCurrentThreadId());
  // Only month and day are compared by value; the clock digits are checked for shape alone, since
  // time passes between the two readings.
  EXPECT_EQ(std::stoi(m[3]), before.wMonth);
  EXPECT_EQ(std::stoi(m[4]), before.wDay);
}

TEST_F(IxoLoggingTest, LinesBelowMinimumAreNeverBuilt) {
  const std::wstring path = dir_.Child(L"min.log");
  LogToFileOnly(path);
  SetMinLogLevel(kLogError);
  // Counts how often the streamed operand is evaluated, which shows that a filtered LOG skips its
  // operands and does not merely drop the finished text.
  int evaluated = 0;
  auto side_effect = [&] {
    ++evaluated;
    return "built";
  };
  LOG(INFO) << side_effect();
  LOG(WARNING) << side_effect();
  EXPECT_EQ(evaluated, 0);
  EXPECT_FALSE(ShouldLog(kLogWarning));
  // The minimum itself is included: with kLogError set, errors pass and warnings do not.
  EXPECT_TRUE(ShouldLog(kLogError));
  LOG(ERROR) << side_effect();
  EXPECT_EQ(evaluated, 1);
  const std::string text = ixo_test::ReadFileBytes(path);
  EXPECT_NE(text.find("[ERROR:"), std::string::npos);
  EXPECT_EQ(text.find("[WARNING:"), std::string::npos);
  EXPECT_EQ(text.find("[INFO:"), std::string::npos);
}

TEST_F(IxoLoggingTest, LogIfWritesOnlyWhenTheConditionHolds) {
  const std::wstring path = dir_.Child(L"if.log");
  LogToFileOnly(path);
  LOG_IF(INFO, false) << "no";
  LOG_IF(INFO, true) << "yes";
  const std::string text = ixo_test::ReadFileBytes(path);
  // A plain search works because the prefix, including this file's name, does not contain "no".
  EXPECT_EQ(text.find("no"), std::string::npos);
  EXPECT_NE(text.find("] yes\n"), std::string::npos);
}

TEST_F(IxoLoggingTest, FileInMissingDirectoryFailsAndCreatesNothing) {
  const std::wstring path = dir_.Child(L"missing\\a.log");
  LoggingSettings settings;
  settings.destinations = kLogToFile;
  settings.log_file_path = path;
  EXPECT_FALSE(InitLogging(settings));
  // Logging after a failed set-up must be harmless and must not create the file late.
  LOG(INFO) << "nowhere";
  EXPECT_FALSE(ixo_test::FileExists(path));
}

TEST_F(IxoLoggingTest, SecondInitClosesFirstFileAndLinesGoOnlyToSecond) {
  const std::wstring first = dir_.Child(L"first.log");
  const std::wstring second = dir_.Child(L"second.log");
  LogToFileOnly(first);
  LOG(INFO) << "one";
  LogToFileOnly(second);
  LOG(INFO) << "two";
  const std::string first_text = ixo_test::ReadFileBytes(first);
  EXPECT_NE(first_text.find("] one\n"), std::string::npos);
  EXPECT_EQ(first_text.find("two"), std::string::npos);
  EXPECT_NE(ixo_test::ReadFileBytes(second).find("] two\n"), std::string::npos);
  // No handle of ours is left on the first file: an exclusive open succeeds.
  HANDLE exclusive = CreateFileW(first.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
  // Share mode 0 makes the open fail while any other handle to the file exists, so success shows
  // that the second set-up closed the first file.
  EXPECT_NE(exclusive, INVALID_HANDLE_VALUE) << GetLastError();
  if (exclusive != INVALID_HANDLE_VALUE) CloseHandle(exclusive);
}

TEST_F(IxoLoggingTest, ExistingFileIsAppendedToAndStaysSharedWhileOpen) {
  const std::wstring path = dir_.Child(L"shared.log");
  ixo_test::WriteFileBytes(path, "earlier line\n");
  LogToFileOnly(path);
  LOG(INFO) << "later";
  // rfind with position 0 can match only at the start, so this tests that the old content comes
  // first and the new line follows it.
  EXPECT_EQ(ixo_test::ReadFileBytes(path).rfind("earlier line\n[INFO:", 0), 0u);
  // Another writer can append while logging holds the file; both lines survive.
  HANDLE other = CreateFileW(path.c_str(), FILE_APPEND_DATA,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // The open succeeds only if logging opened its own handle with write sharing.
  ASSERT_NE(other, INVALID_HANDLE_VALUE) << GetLastError();
  DWORD written = 0;
  WriteFile(other, "other\n", 6, &written, nullptr);
  CloseHandle(other);
  LOG(INFO) << "last";
  const std::string text = ixo_test::ReadFileBytes(path);
  // The last line must land after "other", so logging has to write at the current end of the file
  // and not at an offset it remembers.
  EXPECT_NE(text.find("] later\nother\n[INFO:"), std::string::npos) << text;
  EXPECT_NE(text.find("] last\n"), std::string::npos);
  // Deleting works while logging still has the file open only if its handle allows delete sharing.
  EXPECT_TRUE(DeleteFileW(path.c_str())) << GetLastError();
}

// Replaces the standard error handle with a pipe for the life of the object.
class StderrCapture {
 public:
  // Nothing reads the pipe until Take, so output beyond its buffer of about 1 << 16 = 65536 bytes
  // would block the thread that logs.
  StderrCapture() {
    CreatePipe(&read_, &write_, nullptr, 1 << 16);
    saved_ = GetStdHandle(STD_ERROR_HANDLE);
    SetStdHandle(STD_ERROR_HANDLE, write_);
  }
  ~StderrCapture() {
    SetStdHandle(STD_ERROR_HANDLE, saved_);
    CloseHandle(read_);
    // Take leaves write_ null, so the handle is not closed twice.
    if (write_) CloseHandle(write_);
  }
  // Ends the capture and returns everything written so far. The write end must be closed before
  // the loop: ReadFile then fails once the pipe is drained, whereas with a writer still open it
  // would wait for more data.
  std::string Take() {
    SetStdHandle(STD_ERROR_HANDLE, saved_);
    CloseHandle(write_);
    write_ = nullptr;
    std::string out;
    char buffer[4096];
    DWORD n = 0;
    while (ReadFile(read_, buffer, sizeof(buffer), &n, nullptr) && n > 0) out.append(buffer, n);
    return out;
  }

 private:
  HANDLE read_ = nullptr;
  HANDLE write_ = nullptr;
  HANDLE saved_ = nullptr;
};

// No InitLogging call follows the capture, so the line arrives only if logging picks up the
// current standard error handle by itself. The fixture's reset keeps the result independent of
// earlier tests.
TEST_F(IxoLoggingTest, DefaultDestinationsIncludeStandardErrorButNoFile) {
  StderrCapture capture;
  const int line = __LINE__ + 1;
  LOG(INFO) << "before set-up";
  EXPECT_EQ(capture.Take(),
            "[INFO:ixo_logging_unittest.cc(" + std::to_string(line) + ")] before set-up\n");
}

TEST_F(IxoLoggingTest, DestinationBitsSelectWhereLinesGo) {
  const std::wstring path = dir_.Child(L"dest.log");
  {
    StderrCapture capture;
    LogToFileOnly(path);
    LOG(INFO) << "file only";
    EXPECT_EQ(capture.Take(), "");
  }
  {
    StderrCapture capture;
    LoggingSettings settings;
    settings.destinations = kLogToFile | kLogToStderr;
    settings.log_file_path = path;
    // Opens the same path as the first block and appends, which is why the final read finds both
    // lines.
    ASSERT_TRUE(InitLogging(settings));
    LOG(WARNING) << "both";
    EXPECT_NE(capture.Take().find("] both\n"), std::string::npos);
  }
  const std::string text = ixo_test::ReadFileBytes(path);
  EXPECT_NE(text.find("] file only\n"), std::string::npos);
  EXPECT_NE(text.find("] both\n"), std::string::npos);
}

TEST_F(IxoLoggingTest, WideTextIsWrittenAsUtf8) {
  const std::wstring path = dir_.Child(L"wide.log");
  LogToFileOnly(path);
  LOG(INFO) << "p=";
  {
    // The inner scope destroys the message before the file is read, because the line is expected
    // to be complete by then.
    LogMessage message(__FILE__, 1, kLogInfo);
    // U+1F600 is a surrogate pair in Windows wide text and must become the four bytes F0 9F 98 80,
    // so the two halves have to be converted together.
    OstreamWriteWide(message.stream(), L"C:\\Us\u00e9r\\\U0001F600") << "!";
  }
  EXPECT_NE(ixo_test::ReadFileBytes(path).find("] C:\\Us\xC3\xA9r\\\xF0\x9F\x98\x80!\n"),
            std::string::npos);
}

TEST_F(IxoLoggingTest, LinesFromManyThreadsNeverInterleave) {
  const std::wstring path = dir_.Child(L"threads.log");
  LogToFileOnly(path);
  constexpr int kThreads = 8;
  constexpr int kLines = 300;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      // Each thread has its own letter and length, from 100 times 'a' for thread 0 to 359 times
      // 'h' for thread 7. A line mixed from two threads therefore fails either the pattern or the
      // comparison below.
      const std::string payload(100 + t * 37, static_cast<char>('a' + t));
      for (int i = 0; i < kLines; ++i) LOG(INFO) << "t" << t << " " << payload;
    });
  }
  for (std::thread& thread : threads) thread.join();
  const std::string text = ixo_test::ReadFileBytes(path);
  const std::regex line_pattern(R"(\[INFO:ixo_logging_unittest\.cc\(\d+\)\] t([0-7]) ([a-h]+))");
  size_t start = 0;
  int lines = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    // Also fails if the last line lacks its line feed.
    ASSERT_NE(end, std::string::npos);
    const std::string one = text.substr(start, end - start);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(one, m, line_pattern)) << one.substr(0, 80);
    const int t = std::stoi(m[1]);
    EXPECT_EQ(m[2].str(), std::string(100 + t * 37, static_cast<char>('a' + t)));
    ++lines;
    start = end + 1;
  }
  // 8 * 300 = 2400 lines, so a lost line is noticed as well as a torn one.
  EXPECT_EQ(lines, kThreads * kLines);
}

// Runs this executable as a debuggee and collects its debugger output.
std::vector<std::string> CollectDebuggeeOutput() {
  std::vector<std::string> lines;
  wchar_t exe[MAX_PATH];
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  // The quotes keep a path with spaces together as one argument.
  std::wstring command = L"\"" + std::wstring(exe) + L"\" --gtest_list_tests";
  // Set in this process only so that the child inherits it, and cleared right after the start so
  // that later children run normally.
  SetEnvironmentVariableW(L"IXO_TEST_LOG_DEBUGGEE", L"1");
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  // CreateProcessW may write to the command line, so it gets the string's own mutable buffer.
  const BOOL started = CreateProcessW(exe, command.data(), nullptr, nullptr, FALSE,
                                      DEBUG_ONLY_THIS_PROCESS, nullptr, nullptr, &startup, &process);
  SetEnvironmentVariableW(L"IXO_TEST_LOG_DEBUGGEE", nullptr);
  if (!started) {
    ADD_FAILURE() << "CreateProcessW failed: " << GetLastError();
    return lines;
  }
  for (;;) {
    DEBUG_EVENT event{};
    // The limit applies to each wait and not to the whole run. Debug events go to the thread that
    // created the process, so this loop must stay in the same function or thread as the start.
    if (!WaitForDebugEvent(&event, 30000)) {
      ADD_FAILURE() << "no debug event within 30 s";
      TerminateProcess(process.hProcess, 1);
      break;
    }
    DWORD status = DBG_CONTINUE;
    if (event.dwDebugEventCode == OUTPUT_DEBUG_STRING_EVENT) {
      const OUTPUT_DEBUG_STRING_INFO& info = event.u.DebugString;
      std::string text(info.nDebugStringLength, '\0');
      SIZE_T read = 0;
      // The text lives in the debuggee's address space and has to be copied while that process is
      // stopped at the event.
      ReadProcessMemory(process.hProcess, info.lpDebugStringData, text.data(), text.size(), &read);
      // Keeps only the bytes actually read; the terminating zeros are then removed so that the
      // caller can match whole lines.
      text.resize(read);
      while (!text.empty() && text.back() == '\0') text.pop_back();
      lines.push_back(text);
    } else if (event.dwDebugEventCode == CREATE_PROCESS_DEBUG_EVENT) {
      // The debugger owns the file handle delivered with this event and must close it.
      if (event.u.CreateProcessInfo.hFile) CloseHandle(event.u.CreateProcessInfo.hFile);
    } else if (event.dwDebugEventCode == LOAD_DLL_DEBUG_EVENT) {
      if (event.u.LoadDll.hFile) CloseHandle(event.u.LoadDll.hFile);
    } else if (event.dwDebugEventCode == EXCEPTION_DEBUG_EVENT &&
               event.u.Exception.ExceptionRecord.ExceptionCode != EXCEPTION_BREAKPOINT) {
      // The start-up breakpoint is continued as handled. Other exceptions go back to the debuggee,
      // so its own handlers still see them.
      status = DBG_EXCEPTION_NOT_HANDLED;
    }
    // The exit event must be continued too, so the loop leaves only after ContinueDebugEvent.
    const bool exited = event.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT;
    ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
    if (exited) break;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return lines;
}

TEST_F(IxoLoggingTest, DebuggerOutputGetsLinesOnlyWithItsBit) {
  const std::vector<std::string> lines = CollectDebuggeeOutput();
  int to_debugger = 0;
  for (const std::string& line : lines) {
    // Other code in the child may write debugger output, so lines are picked by their tag. The
    // second message has "not" after the tag and cannot match here.
    if (line.find("[IxoTest] to the debugger") != std::string::npos) {
      ++to_debugger;
      EXPECT_TRUE(std::regex_match(
          line, std::regex(R"(\[INFO:ixo_logging_unittest\.cc\(\d+\)\] \[IxoTest\] to the debugger\n)")))
          << line;
    }
    EXPECT_EQ(line.find("not to the debugger"), std::string::npos) << line;
  }
  EXPECT_EQ(to_debugger, 1);
}

// FATAL in a child: the line reaches the file in full and the process ends
// without running anything after the statement.
TEST_F(IxoLoggingTest, FatalWritesTheLineThenEndsTheProcess) {
  // The death-test child runs this test again in a new process with its own
  // temporary directory, so the file path travels through the environment.
  wchar_t inherited[MAX_PATH] = L"";
  // The parent finds no value and sets its own path; the child finds the parent's and keeps it, so
  // both use one file.
  if (GetEnvironmentVariableW(L"IXO_TEST_FATAL_LOG", inherited, MAX_PATH) == 0) {
    SetEnvironmentVariableW(L"IXO_TEST_FATAL_LOG", dir_.Child(L"fatal.log").c_str());
  }
  wchar_t chosen[MAX_PATH] = L"";
  GetEnvironmentVariableW(L"IXO_TEST_FATAL_LOG", chosen, MAX_PATH);
  const std::wstring path = chosen;
  auto fatal = [&] {
    LoggingSettings settings;
    settings.destinations = kLogToFile | kLogToStderr;
    settings.log_file_path = path;
    InitLogging(settings);
    LOG(FATAL) << "[IxoTest] giving up";
    LOG(INFO) << "[IxoTest] after fatal";
    // Reached only if LOG(FATAL) returns; exit code 0 would then fail the expectation.
    ExitProcess(0);
  };
  // The child must end with this status, and "giving up" is searched for in its standard error,
  // which is why kLogToStderr is set as well.
  EXPECT_EXIT(fatal(), testing::ExitedWithCode(static_cast<int>(STATUS_STACK_BUFFER_OVERRUN)),
              "giving up");
  // Without this, a repeated run in this process would mistake itself for the child and reuse the
  // old path.
  SetEnvironmentVariableW(L"IXO_TEST_FATAL_LOG", nullptr);
  const std::string text = ixo_test::ReadFileBytes(path);
  EXPECT_NE(text.find("[FATAL:ixo_logging_unittest.cc("), std::string::npos) << text;
  EXPECT_NE(text.find(")] [IxoTest] giving up\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("after fatal"), std::string::npos) << text;
}

}  // namespace
}  // namespace ixo_client
