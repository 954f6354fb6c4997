// The stand-in engine's browser-process run: ready call, the cold start whose
// client asks for the first window, the loop ending with the last window.
#include "ixo_stand_in_engine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ixo_test_util.h"
#include "ixo_engine_abi.h"
#include "ixo_engine_test_delegate.h"

namespace ixo_engine {
namespace {

using ixo_engine_test::RecordingEngineDelegate;

class ScopedEnv {
 public:
  ScopedEnv(const wchar_t* name, const std::wstring& value) : name_(name) {
    SetEnvironmentVariableW(name, value.c_str());
  }
  ~ScopedEnv() { SetEnvironmentVariableW(name_, nullptr); }

 private:
  const wchar_t* name_;
};

// A client left without a window after the cold start asks for one.
void RequestWindowOnReceipt(RecordingEngineDelegate& delegate, uint64_t* token) {
  delegate.on_receipt = [&delegate, token](const std::string&) {
    ixo_framework::WindowRequestRecord request{};
    request.kind = ixo_framework::kSpaceBrowser;
    request.profile_id = "Default";
    delegate.framework->OpenBrowserWindow(token, &request);
  };
}

TEST(IxoStandInEngineTest, ReadyThenColdStartThenTheRequestedWindowAndTheLoopEndsWithIt) {
  ixo_test::TempDir dir;
  ixo_test::WriteFileBytes(dir.Child(L"control.jsonl"), "{\"cmd\":\"closeWindow\",\"window\":1}\n");
  ScopedEnv control(L"IXO_ENGINE_CONTROL", dir.Child(L"control.jsonl"));
  ScopedEnv events(L"IXO_ENGINE_EVENTS", dir.Child(L"events.jsonl"));
  RecordingEngineDelegate delegate;
  int version = 0;
  int windows_at_ready = -1;
  delegate.on_ready = [&](ixo_framework::IxoFramework* fw) {
    version = fw->InterfaceVersion();
    windows_at_ready = fw->GetWindowSnapshot(1, true) ? 1 : 0;
  };
  uint64_t token = 0;
  RequestWindowOnReceipt(delegate, &token);
  StandInRunOptions options = StandInRunOptionsFromEnvironment("C:\\Users\\u\\Ixo Data");
  EXPECT_EQ(options.start, StandInStart::kColdStart);
  EXPECT_EQ(RunStandInEngine(&delegate, options), 0);
  EXPECT_EQ(delegate.user_data_dir, "C:\\Users\\u\\Ixo Data");
  EXPECT_EQ(version, 19);
  EXPECT_EQ(windows_at_ready, 0);  // the first window comes after the ready call
  EXPECT_EQ(delegate.order,
            (std::vector<std::string>{"ready", "profileLoaded:Default", "receipt", "created:1",
                                      "changed:1", "closing:1"}));
  ASSERT_EQ(delegate.receipts.size(), 1u);
  EXPECT_NE(delegate.receipts[0].find("\"restoredAny\":false"), std::string::npos);
  ASSERT_EQ(delegate.arrivals.size(), 1u);
  EXPECT_EQ(delegate.arrivals[0].kind, ixo_framework::kSpaceBrowser);
  EXPECT_NE(token, 0u);
  EXPECT_EQ(delegate.arrivals[0].token, token) << "the window carries its request's token";
  EXPECT_EQ(delegate.changes.at(0).snapshot.title, "New Tab") << "the start-up page";
  std::string log = ixo_test::ReadFileBytes(dir.Child(L"events.jsonl"));
  EXPECT_NE(log.find("{\"event\":\"quit\"}"), std::string::npos) << log;
}

// The other starts: a window of the engine's own, without a token; or none at all.
TEST(IxoStandInEngineTest, StartModesFromTheEnvironment) {
  struct Case {
    const wchar_t* variable;
    const char* control;
    StandInStart start;
    std::vector<std::string> order;
  } cases[] = {
      {L"IXO_ENGINE_STARTUP_WINDOW", "{\"cmd\":\"closeWindow\",\"window\":1}\n",
       StandInStart::kOwnWindow,
       {"ready", "profileLoaded:Default", "created:1", "changed:1", "closing:1"}},
      {L"IXO_ENGINE_NO_STARTUP_WINDOW", "{\"cmd\":\"quit\"}\n", StandInStart::kNothing,
       {"ready", "profileLoaded:Default"}},
  };
  for (const Case& c : cases) {
    ixo_test::TempDir dir;
    ixo_test::WriteFileBytes(dir.Child(L"control.jsonl"), c.control);
    ScopedEnv control(L"IXO_ENGINE_CONTROL", dir.Child(L"control.jsonl"));
    ScopedEnv mode(c.variable, L"1");
    RecordingEngineDelegate delegate;
    StandInRunOptions options = StandInRunOptionsFromEnvironment("");
    EXPECT_EQ(options.start, c.start);
    EXPECT_EQ(RunStandInEngine(&delegate, options), 0);
    EXPECT_EQ(delegate.order, c.order);
    EXPECT_TRUE(delegate.receipts.empty()) << "no cold start";
    for (const auto& arrival : delegate.arrivals) EXPECT_EQ(arrival.token, 0u);
  }
}

// This test program stands for the main executable: the engine asks it for the
// client's delegate through the same export.
RecordingEngineDelegate* g_exe_delegate = nullptr;

}  // namespace
}  // namespace ixo_engine

extern "C" __declspec(dllexport) ixo_framework::IxoFrameworkDelegate* IxoClientCreateDelegate() {
  return ixo_engine::g_exe_delegate;
}

namespace ixo_engine {
namespace {

TEST(IxoStandInEngineTest, BrowserProcessRunsTheExecutablesDelegateWithItsDataDir) {
  ixo_test::TempDir dir;
  ixo_test::WriteFileBytes(dir.Child(L"control.jsonl"), "{\"cmd\":\"quit\"}\n");
  ScopedEnv control(L"IXO_ENGINE_CONTROL", dir.Child(L"control.jsonl"));
  ScopedEnv no_window(L"IXO_ENGINE_NO_STARTUP_WINDOW", L"1");
  RecordingEngineDelegate delegate;
  g_exe_delegate = &delegate;
  bool ran = false;
  RunStandInEngineForExe(L"Ixo.exe --flag \"--user-data-dir=C:\\U s\\\u00e9\" --x", &ran);
  EXPECT_TRUE(ran);
  EXPECT_EQ(delegate.order, (std::vector<std::string>{"ready", "profileLoaded:Default"}));
  EXPECT_EQ(delegate.user_data_dir, "C:\\U s\\\xC3\xA9");

  // Other processes of the engine never host the client.
  RecordingEngineDelegate other;
  g_exe_delegate = &other;
  ran = true;
  RunStandInEngineForExe(L"Ixo.exe --type=renderer --user-data-dir=C:\\U", &ran);
  EXPECT_FALSE(ran);
  EXPECT_TRUE(other.order.empty());

  // An executable without a client answers no delegate: nothing runs.
  g_exe_delegate = nullptr;
  ran = true;
  RunStandInEngineForExe(L"Ixo.exe", &ran);
  EXPECT_FALSE(ran);
}

// The stand-in chrome.dll of the installation tree, as the launcher loads it.
IxoEngineEntryFn LoadChromeMain() {
  HMODULE chrome =
      LoadLibraryW((ixo_test::ExeDir() + L"\\..\\..\\Ixo\\framework\\chrome.dll").c_str());
  return chrome ? reinterpret_cast<IxoEngineEntryFn>(GetProcAddress(chrome, "ChromeMain"))
                : nullptr;
}

TEST(IxoStandInChromeMainTest, FrameworkSwitchServesTheExecutablesClient) {
  ixo_test::TempDir dir;
  ixo_test::WriteFileBytes(dir.Child(L"control.jsonl"), "{\"cmd\":\"closeWindow\",\"window\":1}\n");
  ScopedEnv framework(L"IXO_ENGINE_FRAMEWORK", L"1");
  ScopedEnv control(L"IXO_ENGINE_CONTROL", dir.Child(L"control.jsonl"));
  IxoEngineEntryFn chrome_main = LoadChromeMain();
  ASSERT_NE(chrome_main, nullptr);
  RecordingEngineDelegate delegate;
  uint64_t token = 0;
  RequestWindowOnReceipt(delegate, &token);
  g_exe_delegate = &delegate;
  std::wstring line = L"Ixo.exe --user-data-dir=C:\\data";
  IxoSandboxInfo info = {sizeof(IxoSandboxInfo), 0, line.c_str()};
  EXPECT_EQ(chrome_main(GetModuleHandleW(nullptr), &info, 0, 0, 0), 0);
  g_exe_delegate = nullptr;
  EXPECT_EQ(delegate.user_data_dir, "C:\\data");
  EXPECT_EQ(delegate.order, (std::vector<std::string>{"ready", "profileLoaded:Default", "receipt",
                                                      "created:1", "changed:1", "closing:1"}));
  ASSERT_EQ(delegate.arrivals.size(), 1u);
  EXPECT_NE(delegate.arrivals[0].hwnd, nullptr);
}

TEST(IxoStandInChromeMainTest, WithoutTheSwitchTheClientIsOnlyAskedForItsDelegate) {
  ScopedEnv at_once(L"IXO_STANDIN_EXIT_AT_ONCE", L"1");
  ScopedEnv code(L"IXO_STANDIN_EXIT_CODE", L"7");
  IxoEngineEntryFn chrome_main = LoadChromeMain();
  ASSERT_NE(chrome_main, nullptr);
  RecordingEngineDelegate delegate;
  g_exe_delegate = &delegate;
  std::wstring line = L"Ixo.exe";
  IxoSandboxInfo info = {sizeof(IxoSandboxInfo), 0, line.c_str()};
  EXPECT_EQ(chrome_main(GetModuleHandleW(nullptr), &info, 0, 0, 0), 7);
  g_exe_delegate = nullptr;
  EXPECT_TRUE(delegate.order.empty());
}

}  // namespace
}  // namespace ixo_engine
