// The start-up runtime's routines that run in-process: the command-line
// object, the initial-client-data parse and the at-exit manager.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include "ixo_command_line.h"
#include "ixo_crash_handlers.h"
#include "ixo_startup_runtime.h"

namespace ixo_launcher {
namespace {

std::vector<std::wstring> SplitLikeWindows(const std::wstring& line) {
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(line.c_str(), &count);
  std::vector<std::wstring> out;
  for (int i = 0; argv && i < count; ++i) out.emplace_back(argv[i]);
  if (argv) LocalFree(argv);
  return out;
}

TEST(IxoCommandLineTest, SwitchesAreFoundByCaseInsensitiveNameAndLastValueWins) {
  IxoCommandLine line(L"ixo.exe --Type=renderer -log-level=2 --log-level=3 --flag plain --late");
  EXPECT_TRUE(line.HasSwitch(L"type"));
  EXPECT_EQ(line.GetSwitchValue(L"TYPE"), L"renderer");
  EXPECT_EQ(line.GetSwitchValue(L"log-level"), L"3");
  EXPECT_TRUE(line.HasSwitch(L"flag"));
  EXPECT_EQ(line.GetSwitchValue(L"flag"), L"");
  // Everything after the first plain argument is an argument.
  EXPECT_FALSE(line.HasSwitch(L"late"));
  EXPECT_FALSE(line.HasSwitch(L"missing"));
}

TEST(IxoCommandLineTest, DoubleDashEndsSwitches) {
  IxoCommandLine line(L"ixo.exe --a -- --b");
  EXPECT_TRUE(line.HasSwitch(L"a"));
  EXPECT_FALSE(line.HasSwitch(L"b"));
  line.AppendSwitch(L"c");
  EXPECT_EQ(line.argv(), (std::vector<std::wstring>{L"ixo.exe", L"--a", L"--c", L"--", L"--b"}));
}

TEST(IxoCommandLineTest, AppendedSwitchesPrecedePlainArgumentsAndAreReadable) {
  IxoCommandLine line(L"\"C:\\Program Files\\Ixo\\Ixo.exe\" --x=1 https://a.test/ more");
  line.AppendSwitchWithValue(L"profile-directory", L"Person 1");
  line.AppendSwitch(L"no-first-run");
  EXPECT_EQ(line.GetSwitchValue(L"profile-directory"), L"Person 1");
  EXPECT_TRUE(line.HasSwitch(L"no-first-run"));
  EXPECT_EQ(SplitLikeWindows(line.GetCommandLineString()),
            (std::vector<std::wstring>{L"C:\\Program Files\\Ixo\\Ixo.exe", L"--x=1",
                                       L"--profile-directory=Person 1", L"--no-first-run",
                                       L"https://a.test/", L"more"}));
}

TEST(IxoCommandLineTest, QuotedTokensSurviveTheRoundTrip) {
  const std::wstring tokens[] = {
      L"plain",         L"with space",          L"",
      L"quote\"inside", L"trailing\\",          L"C:\\dir with space\\",
      L"back\\\\\"q",   L"--user-data-dir=C:\\a b\\", L"tab\there",
  };
  for (const std::wstring& token : tokens) {
    SCOPED_TRACE(std::string(token.begin(), token.end()));
    std::wstring line = L"ixo.exe " + IxoCommandLine::QuoteArgument(token);
    std::vector<std::wstring> split = SplitLikeWindows(line);
    ASSERT_EQ(split.size(), 2u);
    EXPECT_EQ(split[1], token);
  }
}

TEST(IxoInitialClientDataTest, FirstFieldNamesTheClientHandle) {
  struct Case {
    const wchar_t* value;
    uintptr_t handle;
  };
  const Case cases[] = {
      {L"0x1a4,0x10,0x20", 0x1a4}, {L"420", 420}, {L"", 0},       {L"0,1,2", 0},
      {L"12x,1", 0},               {L",5", 0},    {L"abc", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.value, c.value + wcslen(c.value)));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(ParseInitialClientData(c.value)), c.handle);
  }
}

TEST(IxoAtExitManagerTest, CallbacksRunInReverseOrderWhenManagerGoes) {
  std::vector<int> order;
  {
    IxoAtExitManager manager;
    IxoAtExitManager::RegisterCallback([&] { order.push_back(1); });
    IxoAtExitManager::RegisterCallback([&] {
      order.push_back(2);
      // Registered while running: still runs before the manager goes.
      IxoAtExitManager::RegisterCallback([&] { order.push_back(3); });
    });
    EXPECT_TRUE(order.empty());
  }
  EXPECT_EQ(order, (std::vector<int>{2, 3, 1}));
  EXPECT_FALSE(IxoAtExitManager::RegisterCallback([&] { order.push_back(9); }));
}

}  // namespace
}  // namespace ixo_launcher
