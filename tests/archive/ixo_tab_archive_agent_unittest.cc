// The archive sweep inside the running client leaves the tabs agents work in
// open: the engine reports an agent's activity in two tabs, the shell side
// claims one, and once both have gone quiet only the unclaimed one, just as
// old, is archived and closed.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "common/ixo_state_waits.h"
#include "ixo_archive_coordinator.h"
#include "ixo_space_manager_service.h"

namespace ixo_client {
namespace {

using ixo_framework::TabId;
using ixo_framework::WindowId;

bool HasTab(const ixo_framework::WindowSnapshot* snapshot, const std::string& url) {
  if (!snapshot) return false;
  for (const auto& tab : snapshot->tabs) {
    if (tab.url == url) return true;
  }
  return false;
}

TEST(IxoTabArchiveAgentTest, AClaimedTabSurvivesTheSweepAnUnclaimedOneOfTheSameAgeIsArchived) {
  std::atomic<uint64_t> skew{0};
  ArchiveCoordinator built([&skew] { return GetTickCount64() + skew.load(); });
  ASSERT_TRUE(built.started());
  IxoTabArchive* archive = built.archive();
  ASSERT_NE(archive, nullptr);
  WindowId window = 0;
  IxoShellWindow* shell = built.OpenShellWindow(&window);
  ASSERT_NE(shell, nullptr);
  std::string profile;
  for (const SpaceSummary& s : built.coordinator().windows().AllSpaces()) {
    if (s.id == shell->CurrentSpaceId()) profile = s.profile_id;
  }
  ASSERT_FALSE(profile.empty());

  const TabId kept = built.Snapshot(window)->tabs.front().tab_id;
  const TabId held = built.OpenTab(window, "https://held.test/");
  const TabId loose = built.OpenTab(window, "https://loose.test/");
  ASSERT_GT(held, 0);
  ASSERT_GT(loose, 0);
  ASSERT_TRUE(built.ActivateTab(window, kept)) << "the kept tab never became active";

  // The engine tells the client an agent works in both tabs.
  ixo_framework::IxoFrameworkDelegate* engine_side = built.coordinator().delegate();
  engine_side->OnAgentActivity(held, nullptr, 71);
  engine_side->OnAgentActivity(loose, nullptr, 72);
  IxoAgentSpacesAccess& agents = built.coordinator().services().agent_spaces();
  EXPECT_TRUE(agents.IsTabActive(held));
  EXPECT_TRUE(agents.IsTabActive(loose));
  agents.ClaimTab(held);
  EXPECT_TRUE(agents.IsTabClaimed(held));

  // Both go quiet; the tracker's own sweep forgets the unclaimed one.
  skew = 31'000;
  ASSERT_TRUE(ArchiveCoordinator::PumpUntil([&] { return !agents.IsTabActive(loose); }, 6000))
      << "the tracker's sweep never ran";
  EXPECT_TRUE(agents.IsTabActive(held)) << "a claimed tab's activity went quiet";

  archive->SetProfileIdleMinutes(profile, -1);
  ASSERT_TRUE(ArchiveCoordinator::PumpUntil(
      [&] { return !HasTab(built.Snapshot(window), "https://loose.test/"); }, 8000))
      << "the unclaimed tab was never archived";
  // A sweep that starts after this, and the closes it queued: the held tab
  // still stays.
  const int64_t after = static_cast<int64_t>(GetTickCount64() + skew.load());
  ASSERT_TRUE(ArchiveCoordinator::PumpUntil(
      [&] { return archive->sweep_stats().lastScanAt > after && archive->pending_queue().empty(); },
      10000))
      << "no later sweep ran to its end";
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  archive->SetProfileIdleMinutes(profile, 60);
  EXPECT_TRUE(HasTab(built.Snapshot(window), "https://held.test/"))
      << "the tab an agent works in was archived under it";
  bool loose_archived = false;
  for (const IxoTabArchiveRecord& entry : archive->List(profile)) {
    for (const auto& member : entry.members) {
      EXPECT_NE(member.url, "https://held.test/");
      loose_archived = loose_archived || member.url == "https://loose.test/";
    }
  }
  EXPECT_TRUE(loose_archived);
}

}  // namespace
}  // namespace ixo_client
