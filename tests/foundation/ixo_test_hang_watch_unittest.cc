// The tests' own hang watchdog (tests/common/ixo_test_main.cc): a test that
// stops making progress, or a run that nears its area's time limit, ends the
// process with the test's name, what its wait helper waited for and where the
// tests' thread was.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "common/ixo_test_util.h"
#include "common/ixo_test_wait.h"

namespace {

// The same executable, on this test only, with the given environment added;
// what it wrote to stderr and its exit code.
struct ChildRun {
  DWORD code = 0;
  std::string output;
};

ChildRun RunSelf(const std::wstring& env_name, const std::wstring& env_value,
                 const std::wstring& hang_seconds, const std::wstring& area_seconds) {
  const ixo_test::WaitingFor waiting("the child run to end");
  ChildRun run;
  wchar_t temp[MAX_PATH] = {}, name[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  if (!GetTempFileNameW(temp, L"ixh", 0, name)) return run;
  // A file rather than a pipe: its end does not wait on every holder of a handle.
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  HANDLE out = CreateFileW(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) return run;
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring command = L"\"" + std::wstring(self) +
                         L"\" --gtest_filter=IxoTestHangWatchTest.EndsTheRunNamingTheTestAndItsWait";
  SetEnvironmentVariableW(env_name.c_str(), env_value.c_str());
  SetEnvironmentVariableW(L"IXO_TEST_HANG_SECONDS", hang_seconds.c_str());
  SetEnvironmentVariableW(L"IXO_TEST_AREA_SECONDS", area_seconds.c_str());
  STARTUPINFOW startup{sizeof(startup)};
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = out;
  startup.hStdError = out;
  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      nullptr, &startup, &process);
  SetEnvironmentVariableW(env_name.c_str(), nullptr);
  SetEnvironmentVariableW(L"IXO_TEST_HANG_SECONDS", nullptr);
  CloseHandle(out);
  if (started) {
    // A watchdog that hung itself leaves the child running.
    if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0) {
      TerminateProcess(process.hProcess, 1);
      WaitForSingleObject(process.hProcess, INFINITE);
    }
    GetExitCodeProcess(process.hProcess, &run.code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  ixo_test::TryReadFile(name, &run.output);
  DeleteFileW(name);
  return run;
}

TEST(IxoTestHangWatchTest, EndsTheRunNamingTheTestAndItsWait) {
  if (const char* child = std::getenv("IXO_HANG_WATCH_CHILD")) {
    // Waits for a state that never comes, as a test whose input was lost does.
    const ixo_test::WaitingFor outer("the outer step");
    const ixo_test::WaitingFor waiting("the flag that never comes");
    if (std::string(child) == "window") {
      // A window of this thread is on screen and this thread answers no
      // message any more, as when it is stuck in a lock.
      CreateWindowExW(0, L"STATIC", L"Stuck window", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 120, 60,
                      nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    }
    for (;;) Sleep(100);
  }

  struct Case {
    const char* name;
    const wchar_t* child;         // what the hung child does
    const wchar_t* hang_seconds;  // the watchdog's limit for one test
    const wchar_t* area_seconds;  // ctest's timeout for the whole area
    const char* why;              // how the report says why it ended
    const char* windows;          // what the report lists as shown
  };
  const Case cases[] = {
      {"one test ran too long", L"1", L"3", L"", "ran past 3 s", "    none"},
      {"the area neared its limit", L"1", L"600", L"8",
       "ran when the run neared its area's time limit", "    none"},
      {"the hung thread shows a window", L"window", L"3", L"", "ran past 3 s",
       "Static \"Stuck window\""},
  };
  // The children's limits, not this run's, for the time of the cases.
  wchar_t area[32] = {};
  GetEnvironmentVariableW(L"IXO_TEST_AREA_SECONDS", area, 32);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ULONGLONG before = GetTickCount64();
    const ChildRun run = RunSelf(L"IXO_HANG_WATCH_CHILD", c.child, c.hang_seconds, c.area_seconds);
    const ULONGLONG took = GetTickCount64() - before;
    EXPECT_EQ(run.code, 124u) << run.output;
    EXPECT_LT(took, 60000u) << "the watchdog ended the hung run in time";
    EXPECT_NE(run.output.find("[  HUNG  ] IxoTestHangWatchTest.EndsTheRunNamingTheTestAndItsWait"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find(c.why), std::string::npos) << run.output;
    const size_t outer = run.output.find("the outer step (ixo_test_hang_watch_unittest.cc:");
    const size_t inner = run.output.find("the flag that never comes (ixo_test_hang_watch_unittest.cc:");
    EXPECT_NE(outer, std::string::npos) << run.output;
    EXPECT_NE(inner, std::string::npos) << run.output;
    EXPECT_LT(outer, inner) << "the innermost wait comes last";
    EXPECT_NE(run.output.find(c.windows), std::string::npos) << run.output;
    // Where the hung thread was: in this test's body, named from the test
    // program's own symbols.
    const size_t frames = run.output.find("[  HUNG  ] the tests' thread is in:");
    ASSERT_NE(frames, std::string::npos) << run.output;
    const size_t body = run.output.find(
        "!(anonymous namespace)::IxoTestHangWatchTest_EndsTheRunNamingTheTestAndItsWait_Test::"
        "TestBody()+0x",
        frames);
    EXPECT_NE(body, std::string::npos) << run.output;
  }
  SetEnvironmentVariableW(L"IXO_TEST_AREA_SECONDS", area[0] ? area : nullptr);
}

}  // namespace
