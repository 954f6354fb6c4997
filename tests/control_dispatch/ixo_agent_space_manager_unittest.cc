// The agent Space manager over a recording host: Space ids and slot numbers,
// keep-alive arithmetic, ownership events, completion, user messages, the
// task snapshots and the summaries.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ixo_agent_space_manager.h"
#include "ixo_json_reader.h"

namespace ixo_client {
namespace {

class RecordingAgentHost final : public IxoAgentSpacesAccess::Host {
 public:
  IxoHostedShell* ShellForAgentWindow(int64_t) override { return nullptr; }
  IxoHostedShell* ShellForWindow(int64_t) override { return nullptr; }
  IxoHostedShell* UserShellShowingTask(const std::string&) override { return nullptr; }
  int64_t ShellIdOf(const IxoHostedShell*) override { return 0; }
  void LinkWindowToShell(int64_t, int64_t) override {}
  void NotifyAgentSpacesChanged() override { ++changes; }
  void NotifyAllShells() override {}
  void UpdateHousekeepingTimer() override {}
  void EmitAgentEvent(const std::string& name, const std::string& payload) override {
    events.push_back(name + " " + payload);
  }
  void CompletePendingReply(int64_t, std::string) override {}
  void ShowHandoffPrompt(const std::string& task, const std::string& message) override {
    prompts.push_back("show " + task + " " + message);
  }
  void CloseHandoffPrompt(const std::string& task) override { prompts.push_back("close " + task); }
  void PostAutoView() override {}
  uint64_t AgentTickNow() override { return now; }

  uint64_t now = 1'000'000;
  int changes = 0;
  std::vector<std::string> events;
  std::vector<std::string> prompts;
};

class IxoAgentSpaceManagerTest : public ::testing::Test {
 protected:
  IxoAgentSpaceManagerTest() { manager_.Bind(&host_); }
  AgentSpaceRecord& Make(const std::string& task, int64_t window, bool persistent = false) {
    std::string reply;
    manager_.AdoptWindow(true, task, window, "Default", "claude", persistent, false, host_.now,
                         &reply);
    return *manager_.FindTask(task);
  }
  base::Value Tasks() {
    // The null made in place: moving one copies its unset scalar.
    std::optional<base::Value> parsed = ParseJson(manager_.TasksJson(host_.now), 0, 200);
    return parsed ? std::move(*parsed) : base::Value();
  }
  RecordingAgentHost host_;
  IxoAgentSpaceManager manager_;
};

TEST_F(IxoAgentSpaceManagerTest, SpaceIdsNeverRepeatWhileSlotNumbersAreReused) {
  EXPECT_EQ(Make("a", 11).spaceId, "agentspace-1");
  EXPECT_EQ(manager_.FindTask("a")->number, 1);
  EXPECT_EQ(Make("b", 12).spaceId, "agentspace-2");
  EXPECT_EQ(manager_.FindTask("b")->number, 2);
  manager_.DiscardTask("a");
  EXPECT_EQ(manager_.FindTask("a"), nullptr);
  EXPECT_EQ(Make("c", 13).spaceId, "agentspace-3");
  EXPECT_EQ(manager_.FindTask("c")->number, 1);
  // A rebind keeps what the task had and runs it again.
  AgentSpaceRecord& b = *manager_.FindTask("b");
  b.caption = "reading";
  b.ownership = 1;
  b.status = "idle";
  manager_.BindTask("b", 99, "Other", false, host_.now);
  EXPECT_EQ(b.spaceId, "agentspace-2");
  EXPECT_EQ(b.number, 2);
  EXPECT_EQ(b.windowId, 99);
  EXPECT_EQ(b.profileId, "Default");
  EXPECT_EQ(b.caption, "reading");
  EXPECT_EQ(b.ownership, 1);
  EXPECT_EQ(b.status, "running");
}

TEST_F(IxoAgentSpaceManagerTest, PingsExtendShortenAndCapTheKeepAlive) {
  struct Case {
    int32_t ttl;
    uint64_t before;  // ms ahead of now
    uint64_t after;
  };
  const Case cases[] = {
      {0, 600'000, 600'000},      // a plain ping never shortens
      {0, 1'000, 120'000},        // but brings a near deadline up
      {5, 600'000, 5'000},        // an asked-for time may shorten
      {100'000, 0, 3'600'000},    // capped at an hour
      {-3, 60'000, 120'000},
  };
  Make("a", 11);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ttl);
    manager_.FindTask("a")->keepAliveDeadline = host_.now + c.before;
    manager_.TouchTask("a", c.ttl, host_.now);
    EXPECT_EQ(manager_.FindTask("a")->keepAliveDeadline, host_.now + c.after);
  }
  // The user's tasks and persistent ones have no deadline to move.
  manager_.TakeControl("a");
  manager_.TouchTask("a", 30, host_.now);
  EXPECT_EQ(manager_.FindTask("a")->keepAliveDeadline, 0u);
  Make("p", 12, /*persistent=*/true);
  manager_.TouchTask("p", 30, host_.now);
  EXPECT_EQ(manager_.FindTask("p")->keepAliveDeadline, 0u);
}

TEST_F(IxoAgentSpaceManagerTest, SnapshotsShowRemainingSecondsOrNullAndExpiryFollowsTheDeadline) {
  Make("a", 11).keepAliveDeadline = host_.now + 1'500;
  Make("b", 12).keepAliveDeadline = host_.now - 10;
  Make("p", 13, /*persistent=*/true);
  Make("u", 14);
  manager_.TakeControl("u");
  const base::Value tasks = Tasks();
  const base::ListValue* list = tasks.GetIfList();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->size(), 4u);
  EXPECT_EQ((*list)[0].GetIfDict()->FindInt("keepAliveRemainingSeconds"), 1);
  EXPECT_EQ((*list)[1].GetIfDict()->FindInt("keepAliveRemainingSeconds"), 0);
  EXPECT_TRUE((*list)[2].GetIfDict()->Find("keepAliveRemainingSeconds")->is_none());
  EXPECT_TRUE((*list)[3].GetIfDict()->Find("keepAliveRemainingSeconds")->is_none());
  EXPECT_EQ(*(*list)[3].GetIfDict()->FindString("ownership"), "user");
  EXPECT_EQ(manager_.ExpiredTasks(host_.now), std::vector<std::string>{"b"});
  manager_.Tick(host_.now);
  EXPECT_EQ(manager_.FindTask("b"), nullptr);
  EXPECT_NE(manager_.FindTask("a"), nullptr);
  host_.now += 100'000'000;
  manager_.Tick(host_.now);
  EXPECT_EQ(manager_.FindTask("a"), nullptr);
  EXPECT_NE(manager_.FindTask("p"), nullptr) << "a persistent task expired";
  EXPECT_NE(manager_.FindTask("u"), nullptr) << "the user's task expired";
  EXPECT_EQ(host_.events.size(), 1u) << "an expiry told the agent";
}

TEST_F(IxoAgentSpaceManagerTest, OwnershipEventsAndTheHandOffPrompt) {
  Make("a", 11);
  manager_.TakeOver("a");
  EXPECT_TRUE(host_.events.empty()) << "taking over an agent-owned task did something";
  manager_.HandOff("a", "please log in");
  EXPECT_EQ(manager_.FindTask("a")->ownership, 1);
  EXPECT_EQ(manager_.FindTask("a")->keepAliveDeadline, 0u);
  EXPECT_EQ(host_.prompts.back(), "show a please log in");
  manager_.TakeOver("a");
  EXPECT_EQ(manager_.FindTask("a")->ownership, 0);
  EXPECT_EQ(manager_.FindTask("a")->keepAliveDeadline, host_.now + 120'000);
  EXPECT_EQ(host_.prompts.back(), "close a");
  manager_.TakeControl("a");
  manager_.HandBack("a");
  EXPECT_EQ(manager_.FindTask("a")->keepAliveDeadline, host_.now + 1'800'000);
  EXPECT_EQ(host_.events,
            (std::vector<std::string>{
                R"(agentSpace.ownershipChanged {"owner":"user","taskId":"a"})",
                R"(agentSpace.ownershipChanged {"owner":"agent","taskId":"a"})",
                R"(agentSpace.ownershipChanged {"owner":"user","taskId":"a"})",
                R"(agentSpace.ownershipChanged {"owner":"agent","taskId":"a"})"}));
}

TEST_F(IxoAgentSpaceManagerTest, KeptCompletionsStayAsCompletedOrFailedOthersAreTornDown) {
  Make("p", 11, /*persistent=*/true).caption = "working";
  manager_.CompleteTask("p", /*success=*/false, /*keep=*/true, "boom");
  const AgentSpaceRecord* kept = manager_.FindTask("p");
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->status, "failed");
  EXPECT_EQ(kept->errorMessage, "boom");
  EXPECT_TRUE(kept->caption.empty());
  EXPECT_EQ(manager_.ListSummaries(0).at(0).state, 4);
  manager_.FinishTask("p");
  EXPECT_EQ(manager_.FindTask("p")->status, "completed");
  EXPECT_EQ(manager_.ListSummaries(0).at(0).state, 3);
  manager_.CompleteTask("p", true, /*keep=*/false, "");
  EXPECT_EQ(manager_.FindTask("p"), nullptr);
  Make("e", 12);
  manager_.CompleteTask("e", true, /*keep=*/true, "");
  EXPECT_EQ(manager_.FindTask("e"), nullptr) << "an ephemeral Space was kept";
}

TEST_F(IxoAgentSpaceManagerTest, UserMessagesAreCappedCutAndDrainedOnce) {
  Make("a", 11);
  for (int i = 0; i < 51; ++i) {
    manager_.PushUserMessage("a", "m" + std::to_string(i), i);
  }
  EXPECT_EQ(manager_.FindTask("a")->userMessages.size(), 50u);
  EXPECT_EQ(manager_.FindTask("a")->userMessages.front().text, "m1");
  manager_.DrainUserMessages("a");
  const std::string long_text(3'000, 'x');
  ASSERT_TRUE(manager_.QueueUserMessage("a", long_text));
  const UserMessage& kept = manager_.FindTask("a")->userMessages.back();
  EXPECT_EQ(kept.text.size(), 2'000u);
  EXPECT_EQ(kept.id.size(), 36u);
  EXPECT_EQ(kept.id.find_first_of("abcdef"), std::string::npos) << "the id is not upper-cased";
  ASSERT_EQ(host_.events.size(), 1u);
  EXPECT_NE(host_.events[0].find(long_text), std::string::npos) << "the event cut the text";
  EXPECT_NE(manager_.DrainUserMessages("a"), "[]");
  EXPECT_EQ(manager_.DrainUserMessages("a"), "[]");
  EXPECT_FALSE(manager_.QueueUserMessage("nobody", "hi"));
  EXPECT_TRUE(manager_.PushUserMessage("nobody", "hi", 1).empty());
}

TEST_F(IxoAgentSpaceManagerTest, SetStateKnowsOnlyIdleAndRunning) {
  Make("a", 11);
  for (const char* ignored : {"waiting", "done"}) {
    manager_.SetTaskState("a", std::nullopt, std::string(ignored), host_.now);
    EXPECT_EQ(manager_.FindTask("a")->status, "running") << ignored;
  }
  manager_.SetTaskState("a", std::string("reading"), std::string("idle"), host_.now);
  EXPECT_EQ(manager_.FindTask("a")->status, "idle");
  EXPECT_EQ(manager_.FindTask("a")->caption, "reading");
  EXPECT_EQ(manager_.ListSummaries(0).at(0).state, 1);
  manager_.SetTaskState("a", std::string(), std::string("running"), host_.now + 5);
  EXPECT_TRUE(manager_.FindTask("a")->caption.empty());
  EXPECT_EQ(manager_.FindTask("a")->keepAliveDeadline, host_.now + 5 + 120'000);
}

TEST_F(IxoAgentSpaceManagerTest, SummariesComeBySlotNumberWithTheAgentsMark) {
  Make("z", 11);
  Make("a", 12);
  manager_.FindTask("a")->agentName = "com.example.MyBot";
  const std::vector<AgentSpaceSummary> summaries = manager_.ListSummaries(0);
  ASSERT_EQ(summaries.size(), 2u);
  EXPECT_EQ(summaries[0].taskId, "z");
  EXPECT_EQ(summaries[0].agentName, L"Claude Code");
  EXPECT_EQ(summaries[0].iconText, L"\xF8E0");
  EXPECT_EQ(summaries[1].taskId, "a");
  EXPECT_EQ(summaries[1].agentName, L"MyBot");
  EXPECT_EQ(summaries[1].iconText, L"\xD83E\xDD16");
}

TEST_F(IxoAgentSpaceManagerTest, AClosedShadowWindowGoesBeforeATaskOfTheSameWindow) {
  Make("task", 11);
  std::string reply;
  manager_.AdoptWindow(false, "shadow", 11, "Default", "", false, true, host_.now, &reply);
  EXPECT_EQ(reply, R"(,"incognito":true)");
  EXPECT_EQ(manager_.ShadowWindowOfTask("shadow"), 11);
  EXPECT_TRUE(manager_.OnWindowClosed(11));
  EXPECT_EQ(manager_.ShadowWindowOfTask("shadow"), 0);
  EXPECT_NE(manager_.FindTask("task"), nullptr);
  EXPECT_TRUE(manager_.OnWindowClosed(11));
  EXPECT_EQ(manager_.FindTask("task"), nullptr);
  EXPECT_FALSE(manager_.OnWindowClosed(11));
}

}  // namespace
}  // namespace ixo_client
