// The Space services of the URL rule and pinned tab verbs over the
// coordinator's own neighbours and the stand-in engine: which ids a rule may
// route to, and which profile and Space a call without a Space is about.
#include <gtest/gtest.h>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "coordinator/ixo_built_in_coordinator.h"
#include "ixo_control_dispatcher.h"
#include "ixo_control_dispatcher_holder.h"
#include "ixo_space_manager.h"
#include "ixo_verbs_coordinator_host.h"
#include "ixo_verbs_spaces.h"

namespace ixo_client {
namespace {

TEST(IxoControlSpaceServicesTest, KnownIdsAndTheProfileSpaceOfACall) {
  BuiltInCoordinator built;
  ASSERT_TRUE(built.started());
  IxoCoordinator& coordinator = built.coordinator();
  IxoControlDispatcher* dispatcher =
      static_cast<IxoControlDispatcherHolder&>(coordinator.services().control_dispatcher())
          .dispatcher();
  ASSERT_NE(dispatcher, nullptr);
  IxoCoordinatorSpaceVerbHost host(coordinator.spaces(), *dispatcher);
  IxoSpaceVerbs verbs(host);
  IxoSpaceManager* manager = coordinator.services().space_manager().manager();
  ASSERT_NE(manager, nullptr);
  ASSERT_FALSE(manager->spaces.empty());
  const IxoSpace first = manager->spaces.front();

  for (const char* id : {"space.incognito", "__ixo_kiosk__"}) EXPECT_TRUE(verbs.IsKnownSpaceId(id));
  EXPECT_TRUE(verbs.IsKnownSpaceId(first.id));
  for (const char* id : {"space.incognito.1", "__ixo_kiosk__x", "", "no-such-space"}) {
    EXPECT_FALSE(verbs.IsKnownSpaceId(id)) << id;
  }

  std::string profile = "unchanged", space = "unchanged";
  EXPECT_FALSE(verbs.ResolveProfileSpace("", &profile, &space)) << "no window yet";
  // A profile without a window: its first Space; an unknown one: no Space.
  EXPECT_TRUE(verbs.ResolveProfileSpace(first.profileId, &profile, &space));
  EXPECT_EQ(profile, first.profileId);
  EXPECT_EQ(space, first.id);
  EXPECT_TRUE(verbs.ResolveProfileSpace("NoSuchProfile", &profile, &space));
  EXPECT_EQ(profile, "NoSuchProfile");
  EXPECT_EQ(space, "");

  const ixo_framework::WindowId window = built.engine().OpenWindowForTesting(
      ixo_framework::kUser, first.profileId, "Page", "https://page.test/");
  ASSERT_TRUE(ixo_test::PumpMessagesUntil(
      [&] { return coordinator.shell_table().FindByKey(window) != nullptr; }, 10000));
  IxoHostedShell* shell = coordinator.shell_table().FindByKey(window);
  SetForegroundWindow(shell->window_handle());
  EXPECT_TRUE(ixo_test::WaitForForeground(shell->window_handle()));
  const std::string shown = shell->CurrentSpaceId();
  ASSERT_FALSE(shown.empty());
  EXPECT_TRUE(verbs.ResolveProfileSpace("", &profile, &space));
  EXPECT_EQ(profile, first.profileId);
  EXPECT_EQ(space, shown);
  EXPECT_TRUE(verbs.ResolveProfileSpace(first.profileId, &profile, &space));
  EXPECT_EQ(space, shown);
}

}  // namespace
}  // namespace ixo_client
