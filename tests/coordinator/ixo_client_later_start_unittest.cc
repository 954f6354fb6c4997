// Starting Ixo.exe again on the folder of a running one: the second process
// hands the links of its command line to the running browser, whose client
// takes them as links from another application (not at a cold start), and
// ends without a client of its own. A first start's links come as a cold
// start's.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/ixo_child_start.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"

namespace ixo_client {
namespace {

using ixo_test::ReadIfThere;

class IxoClientLaterStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    exe_ = ixo_test::ExeDir() + L"\\..\\..\\Ixo\\Ixo.exe";
    ASSERT_TRUE(ixo_test::FileExists(exe_));
    control_ = dir_.Child(L"control.jsonl");
    events_ = dir_.Child(L"events.jsonl");
    user_data_ = dir_.Child(L"ud");
    ixo_test::WriteFileBytes(control_, "");
    // Past the onboarding gate, as a guest who skipped it.
    ASSERT_TRUE(CreateDirectoryW(user_data_.c_str(), nullptr));
    ixo_test::WriteFileBytes(user_data_ + L"\\IxoPreferences.json",
                             R"({"schema":1,"skipOnboarding":true})");
  }

  void TearDown() override {
    if (!browser_.hProcess) return;
    ixo_test::WriteFileBytes(control_, "{\"cmd\":\"quit\"}\n");
    if (WaitForSingleObject(browser_.hProcess, 30000) != WAIT_OBJECT_0)
      TerminateProcess(browser_.hProcess, 1);
    CloseHandle(browser_.hThread);
    CloseHandle(browser_.hProcess);
  }

  // Ixo.exe on the test's folder with `args` after the switches.
  PROCESS_INFORMATION Start(const std::wstring& args) {
    ixo_test::ScopedEnv env;
    env.Set(L"IXO_ENGINE_FRAMEWORK", L"1");
    env.Set(L"IXO_ENGINE_CONTROL", control_);
    env.Set(L"IXO_ENGINE_EVENTS", events_);
    std::wstring command =
        L"\"" + exe_ + L"\" --user-data-dir=\"" + user_data_ + L"\" --log-level=0";
    if (!args.empty()) command += L" " + args;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    ixo_test::ChildStart start = ixo_test::StartChildProcess(command, FALSE, 0, startup);
    EXPECT_TRUE(start.started) << ixo_test::DescribeChildStart(start);
    return start.process;
  }

  std::string Events() const { return ReadIfThere(events_); }
  std::string Log() const { return ReadIfThere(user_data_ + L"\\chrome_debug.log"); }
  // The running browser's windows and their tabs, as the engine keeps them.
  std::string Session() const { return ReadIfThere(user_data_ + L"\\StandInSession.jsonl"); }

  ::testing::AssertionResult WaitForEventAfter(size_t from, const std::string& event) {
    return ixo_test::WaitForState(
        [&] { return Events().find(event, from) != std::string::npos; }, "the event " + event);
  }
  ::testing::AssertionResult WaitForSessionTab(const std::string& url) {
    return ixo_test::WaitForState(
        [&] { return Session().find("\"" + url + "\"") != std::string::npos; },
        "a tab of " + url + " in the running browser");
  }

  ixo_test::TempDir dir_;
  std::wstring exe_, control_, events_, user_data_;
  PROCESS_INFORMATION browser_{};
};

TEST_F(IxoClientLaterStartTest, FirstStartsLinksComeAtColdStartLaterStartsHandThemOverAndEnd) {
  browser_ = Start(L"https://example.org/cold");
  ASSERT_TRUE(browser_.hProcess);
  ASSERT_TRUE(WaitForEventAfter(
      0, R"("event":"externalLinks","count":1,"handled":true,"coldStart":true)"));
  ASSERT_TRUE(WaitForSessionTab("https://example.org/cold"));
  EXPECT_NE(Log().find("[ExternalLinks] 1 link(s) from another application at cold start"),
            std::string::npos)
      << Log();

  struct Case {
    const wchar_t* args;
    std::vector<std::string> urls;
  };
  const Case kCases[] = {
      {L"https://example.org/", {"https://example.org/"}},
      {L"https://a.example/one -- --b.example", {"https://a.example/one", "--b.example"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << "later start with " << c.args);
    const size_t events_before = Events().size();
    const size_t log_before = Log().size();
    PROCESS_INFORMATION later = Start(c.args);
    ASSERT_TRUE(later.hProcess);
    const DWORD waited = WaitForSingleObject(later.hProcess, ixo_test::kStateWaitMs);
    DWORD code = 1;
    GetExitCodeProcess(later.hProcess, &code);
    if (waited != WAIT_OBJECT_0) TerminateProcess(later.hProcess, 1);
    CloseHandle(later.hThread);
    CloseHandle(later.hProcess);
    ASSERT_EQ(waited, WAIT_OBJECT_0) << "the later start ran on instead of handing over";
    EXPECT_EQ(code, 0u);

    const std::string handed = R"("event":"externalLinks","count":)" +
                               std::to_string(c.urls.size()) +
                               R"(,"handled":true,"coldStart":false)";
    ASSERT_TRUE(WaitForEventAfter(events_before, handed));
    for (const std::string& url : c.urls) {
      // "--b.example" is no address the client opens; it still reached it.
      if (url.rfind("https:", 0) == 0) {
        EXPECT_TRUE(WaitForSessionTab(url));
      }
    }
    const std::string whole = Log();
    const std::string log = whole.substr(std::min(log_before, whole.size()));
    EXPECT_NE(log.find("[ExternalLinks] " + std::to_string(c.urls.size()) +
                       " link(s) from another application\n"),
              std::string::npos)
        << log;
    // The later start made no client of its own on the folder.
    EXPECT_EQ(log.find("[IxoLifecycle] booting -> storesLoaded"), std::string::npos) << log;
    EXPECT_EQ(WaitForSingleObject(browser_.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  }

  // A start with no link opens a new window of the running browser.
  const size_t events_before = Events().size();
  PROCESS_INFORMATION plain = Start(std::wstring());
  ASSERT_TRUE(plain.hProcess);
  const DWORD waited = WaitForSingleObject(plain.hProcess, ixo_test::kStateWaitMs);
  if (waited != WAIT_OBJECT_0) TerminateProcess(plain.hProcess, 1);
  CloseHandle(plain.hThread);
  CloseHandle(plain.hProcess);
  ASSERT_EQ(waited, WAIT_OBJECT_0) << "the plain later start ran on instead of handing over";
  ASSERT_TRUE(WaitForEventAfter(events_before, R"("event":"laterStart","links":0)"));
  EXPECT_TRUE(WaitForEventAfter(events_before, R"("event":"windowCreated")"));
}

}  // namespace
}  // namespace ixo_client
