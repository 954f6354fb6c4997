#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ixo_built_in_coordinator.h"
#include "ixo_coordinator_fixture.h"

namespace ixo_client {
namespace {

// Counts the listener events it hears.
class EventCounter final : public IxoCoordinatorListener {
 public:
  void OnCoordinatorEvent(uint32_t event) override { events.push_back(event); }
  std::vector<uint32_t> events;
};

class IxoCoordinatorProfilesTest : public IxoCoordinatorTest {
 protected:
  // The shell table takes ownership of the shell; the returned pointer is only for looking at it
  // and is good while the table keeps the entry.
  TestShell* AddShell(int64_t id, const std::string& space, bool agent = false,
                      bool incognito = false, HWND hwnd = nullptr) {
    auto shell = std::make_unique<TestShell>(hwnd);
    shell->current_space = space;
    TestShell* raw = shell.get();
    coordinator_->shell_table().Add(id, std::move(shell), nullptr, agent, incognito);
    return raw;
  }
  IxoEngineProfilesService::Host& host() { return *services_->profiles_host; }
};

// The number is the count of visible spaces plus one: three visible give "Space 4", and the two
// hidden ones are left out. The switch uses the id from the create reply, so it can only follow a
// successful create.
TEST_F(IxoCoordinatorProfilesTest, ASpaceForANewProfileIsNumberedByVisibleSpacesAndShown) {
  Ready();
  services_->visible_spaces = {"a", "b", "c"};
  services_->hidden_spaces = {"h1", "h2"};
  services_->verb_replies["agentSpace.spaces.create"] = R"({"ok":true,"id":"new-space"})";
  host().CreateSpaceForProfile(7, "Profile 3");
  EXPECT_EQ(services_->verbs,
            (std::vector<std::string>{
                R"(agentSpace.spaces.create {"name":"Space 4","profileId":"Profile 3"})",
                R"(agentSpace.spaces.switch {"spaceId":"new-space","windowId":7})"}));
  // Cleared so that the size below counts the second attempt alone: its create, with no switch
  // after it.
  services_->verbs.clear();
  services_->verb_replies["agentSpace.spaces.create"] = R"({"ok":false,"error":"refused"})";
  host().CreateSpaceForProfile(7, "Profile 3");
  EXPECT_EQ(services_->verbs.size(), 1u) << "a refusal shows nothing";
}

TEST_F(IxoCoordinatorProfilesTest, HostSlotsReachTheirReceivers) {
  Ready();
  TestShell* shell = AddShell(4, "a");
  host().ContinueInWindow(4, "Profile 2");
  // No shell has id 99, so this request must not land on window 4, whose call list stays at one
  // entry.
  host().ContinueInWindow(99, "Profile 9");
  EXPECT_EQ(shell->calls, (std::vector<std::string>{"continue with Profile 2"}));

  host().Reply(12, "{}");
  EXPECT_EQ(services_->replies, (std::vector<std::pair<int64_t, std::string>>{{12, "{}"}}));

  PendingProfileCreation creation;
  creation.window_request.kind = WindowRequestKind::kSpaceBrowser;
  creation.window_request.space_id = "s1";
  host().OpenProfileWindow(std::move(creation), "Profile 2");
  EXPECT_EQ(BrowserRequests(),
            (std::vector<std::string>{BrowserRequest(1, "Profile 2", false, 0)}));

  host().ArcMigrationProfileCreated("Arc", "");
  EXPECT_EQ(services_->steps.back(), "arc-profile Arc ''");

  base::DictValue properties;
  properties.Set("total_profiles", 2);
  host().Track("profiles", "profile_created", std::move(properties));
  EXPECT_EQ(TrackedEventLine(coordinator_->recent_events().back()),
            R"(profiles/profile_created {"total_profiles":2})");
}

TEST_F(IxoCoordinatorProfilesTest, AgentOnlyMarksReachThePreferencesAndTheListeners) {
  Ready();
  EventCounter counter;
  coordinator_->AddListener(&counter);
  EXPECT_FALSE(host().IsAgentOnlyProfile("Profile 5", "Bots"));
  // The reserved name is enough by itself, with no mark stored; "Bots" above needs one.
  EXPECT_TRUE(host().IsAgentOnlyProfile("Profile 6", kReservedAgentProfile));
  host().MarkAgentOnlyProfile("Profile 5", /*dedicated=*/true);
  EXPECT_TRUE(host().IsAgentOnlyProfile("Profile 5", "Bots"));
  // Exactly one event: the mark announces itself, the queries around it do not.
  EXPECT_EQ(counter.events, std::vector<uint32_t>{kEventEngineProfiles});
  coordinator_->RemoveListener(&counter);
}

TEST_F(IxoCoordinatorProfilesTest, AnAgentProfileFoundByTheReservedNameIsMarkedAndAnnounced) {
  Ready();
  services_->profile_ids = {"Default", kReservedAgentProfile};
  EventCounter counter;
  coordinator_->AddListener(&counter);
  // This getter has side effects on finding the reserved profile: it stores the id as the fallback
  // and notifies listeners, so the listener has to be added first.
  EXPECT_EQ(coordinator_->agents().AgentProfileName(), kReservedAgentProfile);
  EXPECT_EQ(counter.events, std::vector<uint32_t>{kEventEngineProfiles});
  EXPECT_EQ(coordinator_->preferences().data().agent_fallback_profile_id, kReservedAgentProfile);
  coordinator_->RemoveListener(&counter);
}

TEST_F(IxoCoordinatorProfilesTest, AProfileIsInUseWhileAnySpaceOrAgentSpaceIsBoundToIt) {
  Ready();
  services_->visible_spaces = {"a"};
  services_->hidden_spaces = {"h"};
  services_->space_profiles = {{"a", "Profile 1"}, {"h", "Profile 2"}};
  IxoAgentSpacesAccess::AgentSpace agent;
  agent.task_id = "t";
  agent.profile_id = "Profile 3";
  services_->agent_space_list = {agent};
  for (const char* id : {"Profile 1", "Profile 2", "Profile 3"}) {
    EXPECT_TRUE(host().IsProfileInUse(id)) << id;
  }
  EXPECT_FALSE(host().IsProfileInUse("Profile 4"));
}

// A refused deletion stops after its first step, so "Default" leaves no archive step behind.
TEST_F(IxoCoordinatorProfilesTest, DeletingAProfileForgetsItsAgentMarkAndArchiveOnlyWhenDone) {
  Ready();
  coordinator_->preferences().MarkAgentOnlyProfile("Profile 5", true);
  EXPECT_FALSE(coordinator_->profiles_host().DeleteProfile("Default"));
  EXPECT_EQ(services_->steps, (std::vector<std::string>{"delete-profile Default"}));
  EXPECT_TRUE(coordinator_->profiles_host().DeleteProfile("Profile 5"));
  EXPECT_EQ(services_->steps.back(), "archive-forget Profile 5");
  // "Bots" is not the reserved name, so false here can only mean the stored mark is gone.
  EXPECT_FALSE(coordinator_->preferences().IsAgentOnlyProfile("Profile 5", "Bots"));
}

TEST_F(IxoCoordinatorProfilesTest, ProfileCreationsFromWindowsAreQueuedWithTheirKind) {
  Ready();
  services_->visible_spaces = {"a", "b"};
  services_->hidden_spaces = {"h"};
  // An empty name queues nothing; only the next two calls appear in the steps.
  coordinator_->windows().CreateProfileForWindow(3, "");
  coordinator_->windows().CreateProfileForWindow(3, "Work");
  coordinator_->windows().CreateNumberedSpace(3, /*with_new_profile=*/true);
  EXPECT_EQ(services_->steps,
            (std::vector<std::string>{"queue-creation Work kind 1 context 3",
                                      "queue-creation Ixo Space 3 kind 0 context 3"}));
  // Queuing creates no space yet, even for the numbered one, named from two visible spaces plus
  // one.
  EXPECT_TRUE(services_->verbs.empty());
}

// The whole way with the real profile service: the engine creates the
// profile, reports it through the delegate, and the window that asked gets it.
TEST(IxoCoordinatorProfileServiceTest, AProfileCreatedForAWindowReachesThatWindow) {
  BuiltInCoordinator built_in;
  ASSERT_TRUE(built_in.started());
  IxoCoordinator& coordinator = built_in.coordinator();
  auto shell = std::make_unique<TestShell>();
  TestShell* raw = shell.get();
  coordinator.shell_table().Add(6, std::move(shell), nullptr, false, false);
  coordinator.windows().CreateProfileForWindow(6, "Work");
  EXPECT_TRUE(coordinator.services().profiles().HasPendingCreations());
  // The creation is still pending until posted messages are dispatched; this drains the queue
  // without waiting for later ones.
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  // The window receives the new profile's id, "Profile 1", not the requested name "Work".
  EXPECT_EQ(raw->calls, (std::vector<std::string>{"continue with Profile 1"}));
  EXPECT_FALSE(coordinator.services().profiles().HasPendingCreations());
  EXPECT_EQ(TrackedEventLine(coordinator.recent_events().back()),
            R"(profiles/profile_created {"total_profiles":2})");
}

}  // namespace
}  // namespace ixo_client
