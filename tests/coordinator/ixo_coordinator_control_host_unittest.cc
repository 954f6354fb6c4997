// The control dispatcher's view of the coordinator: shell windows from the
// shell table (by shell id or by the engine windows linked to them), the
// Spaces they show, the window a consent prompt is asked in, and the agent
// settings from the preferences.
#include <gtest/gtest.h>

#include "ixo_control_dispatcher_holder.h"
#include "ixo_coordinator_fixture.h"

namespace ixo_client {
namespace {

class IxoCoordinatorControlHostTest : public IxoCoordinatorTest {
 protected:
  void SetUp() override {
    IxoCoordinatorTest::SetUp();
    Ready();
    prompt_owner_ = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                    nullptr, nullptr);
    // Shell 1: a user window showing "s1" (browser 11) and "s2" (12); shell 2
    // an incognito window (21); shell 3 an agent window (31) with a handle.
    Add(1, nullptr, {{"s1", 11}, {"s2", 12}}, false, false);
    Add(2, nullptr, {{"space.incognito.a", 21}}, false, true);
    Add(3, prompt_owner_, {{"agentspace-1", 31}}, true, false);
  }
  void TearDown() override {
    IxoCoordinatorTest::TearDown();
    DestroyWindow(prompt_owner_);
  }
  void Add(int64_t id, HWND hwnd, const std::map<std::string, ixo_framework::WindowId>& browsers,
           bool agent, bool incognito) {
    auto shell = std::make_unique<TestShell>(hwnd);
    for (const auto& [space, browser] : browsers) {
      shell->browsers[space] = browser;
      shell->order.push_back(space);
      coordinator_->shell_table().Link(browser, id);
    }
    shell->current_space = shell->order.front();
    coordinator_->shell_table().Add(id, std::move(shell), nullptr, agent, incognito);
  }

  HWND prompt_owner_ = nullptr;
};

TEST_F(IxoCoordinatorControlHostTest, ShellsSpacesAndTargetsComeFromTheShellTable) {
  IxoCoordinatorControlHost host(coordinator_->agents());
  bool by_shell_id = false;
  std::optional<IxoVerbTargetWorld::Shell> shell = host.ResolveShell(1, &by_shell_id);
  ASSERT_TRUE(shell);
  EXPECT_TRUE(by_shell_id);
  EXPECT_EQ(shell->activeBrowser, 11);
  EXPECT_FALSE(shell->agent || shell->incognito);
  shell = host.ResolveShell(12, &by_shell_id);
  ASSERT_TRUE(shell);
  EXPECT_FALSE(by_shell_id);
  EXPECT_EQ(shell->id, 1);
  EXPECT_TRUE(host.ResolveShell(21, &by_shell_id)->incognito);
  EXPECT_TRUE(host.ResolveShell(3, &by_shell_id)->agent);
  EXPECT_FALSE(host.ResolveShell(99, &by_shell_id));
  EXPECT_EQ(host.FirstLiveShell()->id, 1);
  EXPECT_EQ(host.SpaceShownUnder(1, 12), "s2");
  EXPECT_EQ(host.SpaceShownUnder(1, 21), "");
  EXPECT_EQ(host.CurrentSpaceOf(1), "s1");
  EXPECT_EQ(host.EngineWindowOfShellOr(1), 11);
  EXPECT_EQ(host.EngineWindowOfShellOr(55), 55);
  EXPECT_EQ(host.UserBrowsersShowingSpace("s2"), std::vector<int64_t>{12});
  EXPECT_EQ(host.UserBrowsersShowingSpace("space.incognito.a"), std::vector<int64_t>{});
  EXPECT_EQ(host.UserBrowsersShowingSpace("agentspace-1"), std::vector<int64_t>{});
  // The consent prompt needs a window with a handle.
  EXPECT_EQ(host.WindowToAskIn(), prompt_owner_);

  // Target resolution over the coordinator: an engine window names its Space,
  // a disagreeing Space makes the window count as not open.
  base::DictValue payload;
  payload.Set("windowId", 12);
  IxoVerbTarget target = ResolveTarget(host, payload, false);
  EXPECT_EQ(target.kind, IxoTargetKind::kUser);
  EXPECT_EQ(target.spaceId, "s2");
  EXPECT_EQ(target.error, "");
  payload.Set("spaceId", "s1");
  EXPECT_EQ(ResolveTarget(host, payload, false).error, "window_not_open");
  EXPECT_EQ(ResolveTarget(host, base::DictValue(), true).shell, 1);
}

TEST_F(IxoCoordinatorControlHostTest, AgentSettingsFollowThePreferences) {
  IxoCoordinatorControlHost host(coordinator_->agents());
  EXPECT_FALSE(host.AgentControlOn());
  EXPECT_FALSE(host.AgentUserSpacesOn());
  coordinator_->preferences().SetAgentUserSpaceOperationsEnabled(true);
  EXPECT_TRUE(host.AgentUserSpacesOn());
  host.SwitchAgentControlOn();
  EXPECT_TRUE(coordinator_->preferences().CdpAgentAccessEnabled());
  EXPECT_TRUE(host.AgentControlOn());
  // Without an engine page behind it, a DevTools target lies in no window.
  EXPECT_EQ(host.WindowOfTarget("no-such-target"), 0);
}

}  // namespace
}  // namespace ixo_client
