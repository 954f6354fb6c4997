// The whole browser process: Ixo.exe loads the client, the stand-in engine
// hands over its framework and runs its cold start; with nothing restored the
// client asks for its first window, which arrives with the request's token and
// is closed on command.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/ixo_test_util.h"

namespace ixo_client {
namespace {

using ixo_test::ReadIfThere;
using ixo_test::ScopedEnv;

// A profile past the onboarding gate, as a guest who skipped it, in `dir`.
std::wstring GuestProfile(const ixo_test::TempDir& dir) {
  const std::wstring user_data = dir.Child(L"ud");
  if (!CreateDirectoryW(user_data.c_str(), nullptr)) return std::wstring();
  ixo_test::WriteFileBytes(user_data + L"\\IxoPreferences.json",
                           R"({"schema":1,"skipOnboarding":true})");
  return user_data;
}

// Starts Ixo.exe on the stand-in engine with `user_data` and the variables
// `env` (name, value) besides the engine's own.
bool StartIxo(const std::wstring& user_data,
              const std::vector<std::pair<const wchar_t*, std::wstring>>& env,
              PROCESS_INFORMATION* process) {
  const std::wstring exe = ixo_test::ExeDir() + L"\\..\\..\\Ixo\\Ixo.exe";
  ScopedEnv scoped;
  scoped.Set(L"IXO_ENGINE_FRAMEWORK", L"1");
  for (const auto& [name, value] : env) scoped.Set(name, value);
  std::wstring command = L"\"" + exe + L"\" --user-data-dir=\"" + user_data + L"\" --log-level=0";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  return CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, process) != FALSE;
}

// Waits for `process` to end (ending it after 30 s); its exit code.
DWORD WaitForEnd(PROCESS_INFORMATION& process, bool* ended) {
  const DWORD waited = WaitForSingleObject(process.hProcess, 30000);
  if (waited != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 1);
  *ended = waited == WAIT_OBJECT_0;
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return code;
}

TEST(IxoClientRunTest, IxoStartsOnTheStandInEngineAndClosingTheWindowFlushesTheStores) {
  ASSERT_TRUE(ixo_test::FileExists(ixo_test::ExeDir() + L"\\..\\..\\Ixo\\Ixo.exe"));
  ixo_test::TempDir dir;
  const std::wstring control = dir.Child(L"control.jsonl");
  const std::wstring events = dir.Child(L"events.jsonl");
  const std::wstring user_data = GuestProfile(dir);
  ASSERT_FALSE(user_data.empty());
  ixo_test::WriteFileBytes(control, "");
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(StartIxo(user_data, {{L"IXO_ENGINE_CONTROL", control}, {L"IXO_ENGINE_EVENTS", events}},
                       &process))
      << GetLastError();

  // Wait for the requested window, then close it as the user would.
  bool created = false;
  for (int i = 0; i < 300 && !created; ++i) {
    created = ReadIfThere(events).find("\"windowCreated\"") != std::string::npos;
    if (!created) Sleep(100);
  }
  if (created) ixo_test::WriteFileBytes(control, "{\"cmd\":\"closeWindow\",\"window\":1}\n");
  bool ended = false;
  const DWORD code = WaitForEnd(process, &ended);
  ASSERT_TRUE(created) << "the engine opened no window";
  ASSERT_TRUE(ended) << "Ixo did not end after its last window closed";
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
  size_t at = 0;
  for (const char* move : kMoves) {
    const size_t found = log.find(move, at);
    EXPECT_NE(found, std::string::npos) << "missing or out of order: " << move << "\n" << log;
    if (found != std::string::npos) at = found;
  }
  EXPECT_EQ(log.find("refused"), std::string::npos) << log;
  EXPECT_TRUE(
      ixo_test::FileExists(user_data + L"\\Ixo\\users\\default-account-id\\IxoRestore.json"));
  EXPECT_TRUE(ixo_test::FileExists(
      user_data + L"\\Ixo\\users\\default-account-id\\localDB\\LocalStore.sqlite"));
}

// Direct2D is built on a worker: the first window paints without it, and
// the running program takes it over afterwards.
TEST(IxoClientRunTest, TheFirstWindowPaintsAndDirect2DIsHandedOverFromItsWorker) {
  ixo_test::TempDir dir;
  const std::wstring control = dir.Child(L"control.jsonl");
  const std::wstring marks = dir.Child(L"marks.txt");
  const std::wstring user_data = GuestProfile(dir);
  ASSERT_FALSE(user_data.empty());
  ixo_test::WriteFileBytes(control, "");
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(StartIxo(user_data, {{L"IXO_ENGINE_CONTROL", control}, {L"IXO_STARTUP_TIMELINE", marks}},
                       &process))
      << GetLastError();
  constexpr char kHandedOver[] = "drawing: Direct2D handed over";
  bool handed_over = false;
  for (int i = 0; i < 600 && !handed_over; ++i) {
    handed_over = ReadIfThere(marks).find(kHandedOver) != std::string::npos;
    if (!handed_over && WaitForSingleObject(process.hProcess, 100) == WAIT_OBJECT_0) break;
  }
  ixo_test::WriteFileBytes(control, "{\"cmd\":\"closeWindow\",\"window\":1}\n");
  bool ended = false;
  EXPECT_EQ(WaitForEnd(process, &ended), 0u);
  EXPECT_TRUE(ended);
  const std::string timeline = ReadIfThere(marks);
  EXPECT_TRUE(handed_over) << timeline;
  const size_t built = timeline.find("drawing: Direct2D built");
  EXPECT_NE(built, std::string::npos) << timeline;
  EXPECT_LT(built, timeline.find(kHandedOver)) << timeline;
  EXPECT_NE(timeline.find("shell: first paint done"), std::string::npos) << timeline;
}

}  // namespace
}  // namespace ixo_client
