// The whole browser process: Ixo.exe loads the client, the stand-in engine
// hands over its framework and runs its cold start; with nothing restored the
// client asks for its first window, which arrives with the request's token and
// is closed on command.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ixo_test_util.h"

namespace ixo_client {
namespace {

using ixo_test::ReadIfThere;
using ixo_test::ScopedEnv;

// The test reaches the child process through files alone: commands go in by the control file,
// events come out in the events file, and the log and stores are read once it has ended.
TEST(IxoClientRunTest, IxoStartsOnTheStandInEngineAndClosingTheWindowFlushesTheStores) {
  const std::wstring exe = ixo_test::ExeDir() + L"\\..\\..\\Ixo\\Ixo.exe";
  ASSERT_TRUE(ixo_test::FileExists(exe));
  ixo_test::TempDir dir;
  const std::wstring control = dir.Child(L"control.jsonl");
  const std::wstring events = dir.Child(L"events.jsonl");
  const std::wstring user_data = dir.Child(L"ud");
  ixo_test::WriteFileBytes(control, "");
  // Past the onboarding gate, as a guest who skipped it.
  ASSERT_TRUE(CreateDirectoryW(user_data.c_str(), nullptr));
  ixo_test::WriteFileBytes(user_data + L"\\IxoPreferences.json",
                           R"({"schema":1,"skipOnboarding":true})");

  PROCESS_INFORMATION process{};
  {
    // The child inherits this process's environment when it is created, so the variables need to
    // be set only around CreateProcessW; the block ends their scope right after.
    ScopedEnv env;
    env.Set(L"IXO_ENGINE_FRAMEWORK", L"1");
    env.Set(L"IXO_ENGINE_CONTROL", control);
    env.Set(L"IXO_ENGINE_EVENTS", events);
    // Level 0 is the lowest one accepted, so no line looked for below is dropped for its severity.
    std::wstring command = L"\"" + exe + L"\" --user-data-dir=\"" + user_data + L"\" --log-level=0";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    // CreateProcessW may write into the command line, so it gets the string's own writable buffer.
    ASSERT_TRUE(CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &process))
        << GetLastError();
  }

  // Wait for the requested window, then close it as the user would.
  bool created = false;
  // Up to 300 polls 100 ms apart, about 30 seconds. The events file may not exist yet in the first
  // rounds.
  for (int i = 0; i < 300 && !created; ++i) {
    created = ReadIfThere(events).find("\"windowCreated\"") != std::string::npos;
    if (!created) Sleep(100);
  }
  // The first window has id 1, as the log lines below confirm. If none came, no command is sent,
  // and the wait below runs out and ends the process.
  if (created) ixo_test::WriteFileBytes(control, "{\"cmd\":\"closeWindow\",\"window\":1}\n");
  const DWORD waited = WaitForSingleObject(process.hProcess, 30000);
  // Ending the process and closing its handles come before the assertions, since a failed ASSERT
  // returns at once and would leave the child running.
  if (waited != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 1);
  // Starts as a failure, so an exit code that could not be read does not pass as 0.
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  ASSERT_TRUE(created) << "the engine opened no window";
  ASSERT_EQ(waited, WAIT_OBJECT_0) << "Ixo did not end after its last window closed";
  EXPECT_EQ(code, 0u);

  const std::string log = ReadIfThere(user_data + L"\\chrome_debug.log");
  const char* kMoves[] = {"[IxoLifecycle] booting -> storesLoaded (loaded)",
                          "[IxoLifecycle] storesLoaded -> restorePlanned (unfiltered)",
                          "[IxoClient] no user window after restore (nothingrestored); opening a "
                          "default shell in Default",
                          "[IxoClient] RequestBrowser token=1 kind=1 profile='Default'",
                          "[IxoLifecycle] restorePlanned -> settled (nothingrestored)",
                          "[IxoLifecycle] settled -> running (settled)",
                          "[IxoClient] OnBrowserWindowCreated windowId=1 kind=1 token=1",
                          "[IxoClient] window 1 matches request token=1 kind=1",
                          "[IxoClient] engine window 1 hosted in a new shell window on Space",
                          "[IxoLifecycle] running -> closing (lastwindow)",
                          "[IxoLifecycle] closing -> flushed (flushed)"};
  // Each search starts where the previous line was found, which checks the order as well as the
  // presence. A missing line leaves the position unchanged, so the later ones are still checked
  // and reported separately.
  size_t at = 0;
  for (const char* move : kMoves) {
    const size_t found = log.find(move, at);
    EXPECT_NE(found, std::string::npos) << "missing or out of order: " << move << "\n" << log;
    if (found != std::string::npos) at = found;
  }
  // Covers the whole log, not just the part after the last line found.
  EXPECT_EQ(log.find("refused"), std::string::npos) << log;
  EXPECT_TRUE(
      ixo_test::FileExists(user_data + L"\\Ixo\\users\\default-account-id\\IxoRestore.json"));
  EXPECT_TRUE(ixo_test::FileExists(
      user_data + L"\\Ixo\\users\\default-account-id\\localDB\\LocalStore.sqlite"));
}

}  // namespace
}  // namespace ixo_client
