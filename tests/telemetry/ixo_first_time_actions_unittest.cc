#include "ixo_first_time_actions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ixo_test_util.h"
#include "ixo_json_writer.h"

namespace ixo_client {
namespace {

using ixo_test::FileExists;
using ixo_test::ReadFileBytes;
using ixo_test::WriteFileBytes;

constexpr int64_t kNow = 1767225600000;

class FirstTimeActionsTest : public ::testing::Test {
 protected:
  std::wstring VersionPath() const { return dir_.Child(L"ixo_last_version"); }
  std::wstring ActionsPath() const { return dir_.Child(L"ixo_first_time_actions"); }
  static std::string Json(const base::DictValue& d) {
    return WriteJsonToString(d, 200).value_or("?");
  }
  ixo_test::TempDir dir_;
};

TEST_F(FirstTimeActionsTest, AFirstRunReportsTheInstallationAndRecordsTheVersion) {
  InstallEvent install = BuildInstallEvent(dir_.path());
  ASSERT_NE(nullptr, install.event);
  EXPECT_STREQ("Application Installed", install.event);
  EXPECT_EQ(R"({"build":39,"version":"0.12.0.39"})", Json(install.properties));
  EXPECT_EQ("0.12.0.39", ReadFileBytes(VersionPath()));
  EXPECT_EQ(nullptr, BuildInstallEvent(dir_.path()).event);
}

TEST_F(FirstTimeActionsTest, AnOlderVersionReportsTheUpdateWithoutItsLineEnd) {
  WriteFileBytes(VersionPath(), "0.11.0.30\r\n");
  InstallEvent install = BuildInstallEvent(dir_.path());
  ASSERT_NE(nullptr, install.event);
  EXPECT_STREQ("Application Updated", install.event);
  EXPECT_EQ(R"({"build":39,"previous_version":"0.11.0.30","version":"0.12.0.39"})",
            Json(install.properties));
  EXPECT_EQ("0.12.0.39", ReadFileBytes(VersionPath()));
}

TEST_F(FirstTimeActionsTest, TheCurrentVersionReportsNothingAndLeavesTheFile) {
  WriteFileBytes(VersionPath(), "0.12.0.39\n");
  EXPECT_EQ(nullptr, BuildInstallEvent(dir_.path()).event);
  EXPECT_EQ("0.12.0.39\n", ReadFileBytes(VersionPath()));
  EXPECT_EQ(nullptr, BuildInstallEvent(L"").event);
}

TEST_F(FirstTimeActionsTest, EachActionIsReportedOnceWithSecondsSinceInstall) {
  FirstTimeActions record;
  base::DictValue props;
  EXPECT_FALSE(record.Record("space_created", kNow, &props));  // not loaded
  record.Load(dir_.path(), kNow);
  EXPECT_EQ(std::to_string(kNow) + "\n", ReadFileBytes(ActionsPath()));

  ASSERT_TRUE(record.Record("space_created", kNow + 500, &props));
  EXPECT_EQ(R"({"action":"space_created","seconds_since_install":0})", Json(props));
  base::DictValue again;
  EXPECT_FALSE(record.Record("space_created", kNow + 9000, &again));
  EXPECT_TRUE(again.empty());
  base::DictValue later;
  ASSERT_TRUE(record.Record("agent_task", kNow + 61999, &later));
  EXPECT_EQ(61, later.FindInt("seconds_since_install"));
  base::DictValue early;
  ASSERT_TRUE(record.Record("import_finished", kNow - 5000, &early));
  EXPECT_EQ(0, early.FindInt("seconds_since_install"));
  EXPECT_FALSE(record.Record("", kNow, &early));
  EXPECT_EQ(std::to_string(kNow) + "\nspace_created\nagent_task\nimport_finished\n",
            ReadFileBytes(ActionsPath()));

  // A later run keeps the install time and the actions.
  FirstTimeActions next;
  next.Load(dir_.path(), kNow + 100000);
  EXPECT_EQ(kNow, next.install_time());
  EXPECT_EQ((std::vector<std::string>{"space_created", "agent_task", "import_finished"}),
            next.actions());
  EXPECT_FALSE(next.Record("agent_task", kNow + 100000, &props));
}

struct FileCase {
  const char* text;
  int64_t install_time;  // 0: starts afresh at now
  std::vector<std::string> actions;
};

// Only a file whose first line is wholly a positive number is taken; any
// other starts afresh instead of keeping a stray number.
TEST_F(FirstTimeActionsTest, TheFileIsTakenOnlyWhenItsInstallTimeReadsWhole) {
  const FileCase kCases[] = {
      {"1000\nspace_created\n", 1000, {"space_created"}},
      {"\r\n 1000 \r\n\r\n agent_task \r\n", 1000, {"agent_task"}},
      {"abc\nspace_created\n", 0, {}},
      {"12abc\nspace_created\n", 0, {}},
      {"1000x\n", 0, {}},
      {"-5\nagent_task\n", 0, {}},
      {"0\n", 0, {}},
      {"99999999999999999999\n", 0, {}},
      {"", 0, {}},
  };
  for (const FileCase& c : kCases) {
    SCOPED_TRACE(c.text);
    WriteFileBytes(ActionsPath(), c.text);
    FirstTimeActions record;
    record.Load(dir_.path(), kNow);
    EXPECT_EQ(c.install_time ? c.install_time : kNow, record.install_time());
    EXPECT_EQ(c.actions, record.actions());
    if (!c.install_time) {
      EXPECT_EQ(std::to_string(kNow) + "\n", ReadFileBytes(ActionsPath()));
    }
  }
}

TEST_F(FirstTimeActionsTest, AnUnreadableFileTurnsRecordingOff) {
  WriteFileBytes(ActionsPath(), "1000\n");
  // Held open without sharing, the file cannot be read.
  HANDLE locked = CreateFileW(ActionsPath().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, locked);
  FirstTimeActions record;
  record.Load(dir_.path(), kNow);
  base::DictValue props;
  EXPECT_FALSE(record.Record("space_created", kNow, &props));
  CloseHandle(locked);
  EXPECT_EQ("1000\n", ReadFileBytes(ActionsPath()));
}

}  // namespace
}  // namespace ixo_client
