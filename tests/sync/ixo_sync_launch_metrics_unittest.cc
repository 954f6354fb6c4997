/*
 * Checks the small JSON file of sync facts that feeds telemetry at launch: what a snapshot reports
 * for each content, which setter calls write the file, and which profiles still lack a default
 * flag. The snapshot test plants a file, loads it into a new object and compares the resulting
 * properties as JSON text. The setter test goes the other way and compares the bytes on disk,
 * deleting the file first where it must show that nothing was written. Setters that take a
 * generation have an effect only while it is the current one.
 */
#include "ixo_sync_launch_metrics.h"

#include <gtest/gtest.h>

#include "common/ixo_test_util.h"
#include "ixo_json_writer.h"

namespace ixo_client {
namespace {

class IxoSyncLaunchMetricsTest : public ::testing::Test {
 protected:
  std::wstring File() const { return dir_.Child(L"IxoSyncLaunchMetrics.json"); }

  std::string Snapshot(const SyncLaunchMetrics& metrics) const {
    base::DictValue properties;
    metrics.AddTelemetryProperties(properties);
    std::string json;
    EXPECT_TRUE(WriteJson(properties, &json));
    return json;
  }

  ixo_test::TempDir dir_;
};

TEST_F(IxoSyncLaunchMetricsTest, SnapshotFollowsWhatTheFileKnows) {
  // A count is reported only when it is known. The flagged count needs a boolean flag for each
  // account profile: with a and b but a flag for a alone it is left out, and with b false as well
  // it is 1. An empty list is complete, so it gives 0. Wrong types are dropped one by one: 2.5
  // devices is no count, and of [1,"x"] only x remains. When sync is off, nothing else is
  // reported.
  struct Case {
    const char* file;  // null: no file
    const char* snapshot;
  } cases[] = {
      {nullptr, R"({"sync_enabled":false})"},
      {R"({"enabled":true,"activeDevices":2,"accountProfiles":["a","b"],"defaultFlags":{"a":true}})",
       R"({"sync_account_profile_count":2,"sync_enabled":true,"sync_paired_device_count":2})"},
      {R"({"enabled":true,"activeDevices":2,"accountProfiles":["a","b"],)"
       R"("defaultFlags":{"a":true,"b":false}})",
       R"({"sync_account_profile_count":2,"sync_default_flagged_profile_count":1,)"
       R"("sync_enabled":true,"sync_paired_device_count":2})"},
      {R"({"enabled":true,"activeDevices":2.5,"accountProfiles":[1,"x"],"defaultFlags":{"x":"yes"}})",
       R"({"sync_account_profile_count":1,"sync_enabled":true})"},
      {R"({"enabled":false,"activeDevices":4})", R"({"sync_enabled":false})"},
      {R"(["not an object"])", R"({"sync_enabled":false})"},
      {R"({"enabled":true,"accountProfiles":[]})",
       R"({"sync_account_profile_count":0,"sync_default_flagged_profile_count":0,"sync_enabled":true})"},
  };
  for (const Case& c : cases) {
    // The file of the previous case must go, or the case without a file would read it.
    DeleteFileW(File().c_str());
    if (c.file) ixo_test::WriteFileBytes(File(), c.file);
    SyncLaunchMetrics metrics;
    metrics.Load(dir_.path());
    EXPECT_EQ(Snapshot(metrics), c.snapshot) << (c.file ? c.file : "no file");
  }
}

TEST_F(IxoSyncLaunchMetricsTest, SettersSaveOnlyChangesOfTheCurrentGeneration) {
  SyncLaunchMetrics metrics;
  metrics.Load(dir_.path());
  metrics.Load(dir_.Child(L"elsewhere"));  // the first directory stays
  const int64_t first = metrics.Generation();
  metrics.SetEnabled(true);
  metrics.SetAccountProfiles(first, {"a"});
  metrics.SetDefaultFlag(first, "a", true);
  // No account profile is called c, yet its flag is kept; only the next SetAccountProfiles() sorts
  // it out.
  metrics.SetDefaultFlag(first, "c", false);
  EXPECT_EQ(ixo_test::ReadFileBytes(File()),
            R"({"accountProfiles":["a"],"defaultFlags":{"a":true,"c":false},"enabled":true})");

  // The flag of a profile the account no longer has is dropped and saved.
  metrics.SetAccountProfiles(first, {"a"});
  EXPECT_EQ(ixo_test::ReadFileBytes(File()),
            R"({"accountProfiles":["a"],"defaultFlags":{"a":true},"enabled":true})");
  // Nothing changes: nothing is written.
  DeleteFileW(File().c_str());
  metrics.SetAccountProfiles(first, {"a"});
  metrics.SetDefaultFlag(first, "a", true);
  metrics.SetEnabled(true);
  EXPECT_FALSE(ixo_test::FileExists(File()));

  // Moves the generation on by one, empties the record and saves at once, so what was known of the
  // old account does not stay on disk.
  metrics.StartNewGeneration();
  EXPECT_EQ(metrics.Generation(), first + 1);
  EXPECT_EQ(ixo_test::ReadFileBytes(File()), R"({"defaultFlags":{},"enabled":false})");
  DeleteFileW(File().c_str());
  metrics.SetActiveDevices(first, 5);  // a worker of the previous account
  metrics.SetAccountProfiles(first, {"z"});
  metrics.SetDefaultFlag(first, "z", true);
  EXPECT_FALSE(ixo_test::FileExists(File()));
  metrics.SetActiveDevices(first + 1, 3);
  EXPECT_EQ(ixo_test::ReadFileBytes(File()),
            R"({"activeDevices":3,"defaultFlags":{},"enabled":false})");
}

TEST_F(IxoSyncLaunchMetricsTest, AtMostThreeProfilesStillMissTheirFlags) {
  SyncLaunchMetrics metrics;
  const int64_t g = metrics.Generation();
  metrics.SetDefaultFlag(g, "b", true);
  // b already has a flag and c is excluded by the second argument. That leaves a, d, e and f, of
  // which the first three are returned.
  EXPECT_EQ(metrics.ProfilesMissingFlags({"a", "b", "c", "d", "e", "f"}, {"c"}),
            (std::vector<std::string>{"a", "d", "e"}));
  // Clear() forgets the flags but, unlike StartNewGeneration(), keeps the generation, so its
  // holders may go on reporting.
  metrics.Clear();
  EXPECT_EQ(metrics.ProfilesMissingFlags({"b"}, {}), std::vector<std::string>{"b"});
  EXPECT_EQ(metrics.Generation(), g);
}

}  // namespace
}  // namespace ixo_client
