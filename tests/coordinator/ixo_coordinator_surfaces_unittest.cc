// The built-in surface service behind a real coordinator and the stand-in
// engine: sidecar toggles from a shell window and from the sidebar extension.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/ixo_screen_capture.h"
#include "common/ixo_test_util.h"
#include "ixo_built_in_coordinator.h"
#include "ixo_coordinator.h"
#include "ixo_new_tab_url.h"
#include "ixo_stand_in_framework.h"

namespace ixo_client {
namespace {

using ixo_framework::TabId;
using ixo_framework::WindowId;

class CoordinatorSurfacesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(built_.started()); }
  size_t Refusals(const std::string& op) const {
    size_t n = 0;
    for (const std::string& e : engine_->events()) {
      if (e.find("\"refused\"") != std::string::npos &&
          e.find("\"op\":\"" + op + "\"") != std::string::npos) {
        ++n;
      }
    }
    return n;
  }

  BuiltInCoordinator built_;
  IxoCoordinator* coordinator_ = &built_.coordinator();
  ixo_engine::IxoStandInFramework* engine_ = &built_.engine();
};

TEST_F(CoordinatorSurfacesTest, ASidecarTheEngineCannotPanelLeavesNoStrayPageTab) {
  const WindowId window = engine_->OpenWindowForTesting(ixo_framework::kUser, "Default", "Page",
                                                        "https://example.test/");
  ASSERT_GT(window, 0);
  ixo_test::PumpMessagesFor(300);
  ASSERT_NE(coordinator_->shell_table().FindByKey(window), nullptr);
  const ixo_framework::WindowSnapshotTab* active = coordinator_->window_cache().ActiveTab(window);
  ASSERT_NE(active, nullptr);
  const TabId tab = active->tab_id;
  const size_t tabs = engine_->FindWindow(window)->tabs.size();

  // The stand-in engine makes no panel windows: the sidecar's page tab opens
  // and is closed again, and the page the user had stays.
  coordinator_->ToggleSidecar(window, tab);
  EXPECT_EQ(Refusals("OpenTabAsPanel"), 1u);
  EXPECT_EQ(engine_->FindWindow(window)->tabs.size(), tabs);
  EXPECT_EQ(coordinator_->services().surfaces().SurfaceCount(), 0u);
  ASSERT_NE(coordinator_->window_cache().ActiveTab(window), nullptr);
}

TEST_F(CoordinatorSurfacesTest, SidecarMessagesReachTheSurfacesAndStrangersAreRefused) {
  const WindowId window = engine_->OpenWindowForTesting(ixo_framework::kUser, "Default", "Page",
                                                        "https://example.test/");
  ASSERT_GT(window, 0);
  ixo_test::PumpMessagesFor(300);
  const std::string payload = "{\"windowId\":" + std::to_string(window) + "}";
  // A stranger's toggle is answered and dropped; the sidebar extension's is taken.
  coordinator_->ExtensionMessage(5, "aaaabbbbccccddddeeeeffffgggghhhh", "toggleChatSidebar",
                                 payload);
  EXPECT_EQ(Refusals("ReplyToExtension"), 1u);
  EXPECT_EQ(Refusals("OpenTabAsPanel"), 0u);
  coordinator_->ExtensionMessage(0, std::string(kSidebarExtensionId), "toggleChatSidebar",
                                 payload);
  EXPECT_EQ(Refusals("OpenTabAsPanel"), 1u);
}

}  // namespace
}  // namespace ixo_client
