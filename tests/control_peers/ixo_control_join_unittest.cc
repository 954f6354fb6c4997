// The coordinator's own control endpoint with the real dispatcher behind it:
// an agent program is admitted on the setting and its calls reach the verb
// pipeline; tearing the coordinator down while an admission waits answers
// it at once instead of holding the shutdown.
#include <gtest/gtest.h>

#include "control_dispatch/ixo_control_dispatch_fixture.h"
#include "control_peers/ixo_control_peers_test_util.h"
#include "coordinator/ixo_built_in_coordinator.h"
#include "ixo_control_dispatcher_holder.h"
#include "ixo_control_server_holder.h"
#include "ixo_encoding.h"
#include "ixo_json_writer.h"
#include "ixo_space_manager.h"

namespace ixo_client {
namespace {

IxoControlServer& ServerOf(IxoCoordinator& coordinator) {
  return static_cast<IxoControlServerHolder&>(coordinator.services().control_server()).server();
}

std::string Text(const base::DictValue& dict) {
  return WriteJsonToString(dict, kJsonDepthLimit).value_or("?");
}

TEST(IxoControlJoinTest, AgentIsAdmittedOnTheSettingAndReachesTheVerbPipeline) {
  BuiltInCoordinator built;
  ASSERT_TRUE(built.started());
  built.coordinator().preferences().SetCdpAgentAccessEnabled(true);
  IxoControlServer& server = ServerOf(built.coordinator());
  ASSERT_FALSE(server.pipe_name().empty());
  ixo_test::ControlRelay relay(server.pipe_name());
  std::optional<base::DictValue> out =
      ixo_test::RunPeers("verb --port " + std::to_string(relay.port()) + " --token " +
                         server.token_for_testing() + " --type agentSpace.noSuchVerb");
  ASSERT_TRUE(out);
  SCOPED_TRACE(Text(*out));
  EXPECT_EQ(out->FindString("capability")->size(), 64u);
  EXPECT_EQ(Text(*out->FindDictByDottedPath("reply.error")),
            R"({"code":"unknown_verb","message":"no verb named `agentSpace.noSuchVerb`"})");
  EXPECT_EQ(out->FindDict("reply")->FindBool("ok"), false);
  // In-process calls take the same pipeline.
  EXPECT_EQ(built.coordinator().services().control_dispatcher().RunVerbText("agentSpace.noSuchVerb",
                                                                           "{}", 0, 0),
            R"({"ok":false,"error":"unknown_verb","message":"no verb named `agentSpace.noSuchVerb`"})");
}

// An admitted agent reaches the Space verbs the product registers, under the
// user's settings: reading is open to it, changes need the setting.
TEST(IxoControlJoinTest, AgentCallsTheSpaceVerbsUnderTheUsersSettings) {
  BuiltInCoordinator built;
  ASSERT_TRUE(built.started());
  IxoCoordinator& coordinator = built.coordinator();
  coordinator.preferences().SetCdpAgentAccessEnabled(true);
  IxoControlServer& server = ServerOf(coordinator);
  ixo_test::ControlRelay relay(server.pipe_name());
  const auto call = [&](const std::string& type, const std::string& payload) {
    return ixo_test::RunPeers("verb --port " + std::to_string(relay.port()) + " --token " +
                              server.token_for_testing() + " --type " + type + " --payload " +
                              Base64Encode(payload));
  };
  IxoSpaceManager* manager = coordinator.services().space_manager().manager();
  ASSERT_NE(manager, nullptr);
  const size_t before = manager->spaces.size();

  std::optional<base::DictValue> listed = call("agentSpace.spaces.list", "{}");
  ASSERT_TRUE(listed);
  SCOPED_TRACE(Text(*listed));
  EXPECT_EQ(listed->FindDict("reply")->FindBool("ok"), true);
  ASSERT_NE(listed->FindListByDottedPath("reply.result.spaces"), nullptr);
  EXPECT_EQ(listed->FindListByDottedPath("reply.result.spaces")->size(), before);

  std::optional<base::DictValue> refused = call("agentSpace.spaces.create", R"({"name":"A"})");
  ASSERT_TRUE(refused);
  EXPECT_EQ(Text(*refused->FindDictByDottedPath("reply.error")),
            R"({"code":"user_space_operations_disabled"})");
  EXPECT_EQ(manager->spaces.size(), before);

  coordinator.preferences().SetAgentUserSpaceOperationsEnabled(true);
  std::optional<base::DictValue> bad = call("agentSpace.spaces.create", R"({"colorHex":"12"})");
  ASSERT_TRUE(bad);
  EXPECT_EQ(Text(*bad->FindDictByDottedPath("reply.error")),
            R"({"code":"invalid_payload","details":{"reason":"invalid_color"}})");
  std::optional<base::DictValue> made =
      call("agentSpace.spaces.create", R"({"name":"Research","themeId":"Iris"})");
  ASSERT_TRUE(made);
  SCOPED_TRACE(Text(*made));
  ASSERT_EQ(manager->spaces.size(), before + 1);
  EXPECT_EQ(manager->spaces.back().name, "Research");
  EXPECT_EQ(manager->spaces.back().themeId, "iris");
  EXPECT_EQ(*made->FindStringByDottedPath("reply.result.themeId"), "iris");
  // The agent's changes to the user's Spaces are counted, the read before them not.
  std::vector<std::string> counted;
  for (const std::string& line : TrackedEventLines(coordinator.recent_events())) {
    if (line.rfind("agent/agent_user_space_command ", 0) == 0) counted.push_back(line);
  }
  EXPECT_EQ(counted,
            (std::vector<std::string>{
                R"(agent/agent_user_space_command {"agent_name":"other","command":"agentSpace.spaces.create"})",
                R"(agent/agent_user_space_command {"agent_name":"other","command":"agentSpace.spaces.create"})"}));
  std::optional<base::DictValue> removed = call(
      "agentSpace.spaces.delete", R"({"spaceId":")" + manager->spaces.back().id + R"("})");
  ASSERT_TRUE(removed);
  EXPECT_EQ(removed->FindDict("reply")->FindBool("ok"), false)
      << "deleting needs the destructive class, which agents never hold";
  EXPECT_EQ(manager->spaces.size(), before + 1);
}

TEST(IxoControlJoinTest, AdmissionWaitingForAWindowIsRefusedWhenTheCoordinatorGoes) {
  auto built = std::make_unique<BuiltInCoordinator>();
  ASSERT_TRUE(built->started());
  // Agent control off and no shell window to ask in: the admission waits.
  ASSERT_TRUE(built->coordinator().shell_table().All().empty());
  IxoControlServer& server = ServerOf(built->coordinator());
  ixo_test::ControlRelay relay(server.pipe_name());
  ixo_test::PeerRun peer("verb --port " + std::to_string(relay.port()) + " --token " +
                         server.token_for_testing() + " --type agentSpace.ping");
  // The request itself, not only its connection, must have reached the
  // dispatcher: a connection still sending its head is simply closed.
  IxoControlDispatcher* dispatcher =
      static_cast<IxoControlDispatcherHolder&>(built->coordinator().services().control_dispatcher())
          .dispatcher();
  ASSERT_NE(dispatcher, nullptr);
  ASSERT_TRUE(ixo_test::PumpUntil([&] { return dispatcher->parked_count() == 1; }));
  const ULONGLONG before = GetTickCount64();
  built.reset();
  EXPECT_LT(GetTickCount64() - before, 10'000u);
  std::optional<base::DictValue> out = peer.Wait();
  ASSERT_TRUE(out);
  SCOPED_TRACE(Text(*out));
  EXPECT_EQ(out->FindInt("status"), 403);
}

// A verb call whose message never reaches the dispatcher's window (as one
// posted while the window is being destroyed is lost with it) is answered when
// the coordinator goes: the shutdown does not wait out the call's time limit.
TEST(IxoControlJoinTest, ACallWhoseMessageWasLostIsAnsweredWhenTheCoordinatorGoes) {
  auto built = std::make_unique<BuiltInCoordinator>();
  ASSERT_TRUE(built->started());
  IxoCoordinator& coordinator = built->coordinator();
  coordinator.preferences().SetCdpAgentAccessEnabled(true);
  IxoControlServer& server = ServerOf(coordinator);
  IxoControlDispatcher* dispatcher =
      static_cast<IxoControlDispatcherHolder&>(coordinator.services().control_dispatcher())
          .dispatcher();
  ASSERT_NE(dispatcher, nullptr);
  const HWND window = dispatcher->window();
  ASSERT_NE(window, nullptr);
  ixo_test::ControlRelay relay(server.pipe_name());
  ixo_test::PeerRun peer("verb --port " + std::to_string(relay.port()) + " --token " +
                         server.token_for_testing() + " --type agentSpace.spaces.list");
  // Everything runs as usual (the admission too) but the verb's own message,
  // which is taken off the queue and dropped.
  bool dropped = false;
  const ULONGLONG until = GetTickCount64() + 30'000;
  while (!dropped && GetTickCount64() < until) {
    MSG msg;
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
      continue;
    }
    if (msg.hwnd == window && msg.message == IxoControlDispatcher::kRunCommand) {
      dropped = true;
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  ASSERT_TRUE(dropped) << "the verb call never came";
  const ULONGLONG before = GetTickCount64();
  built.reset();
  EXPECT_LT(GetTickCount64() - before, 10'000u) << "the shutdown waited for the lost call";
  std::optional<base::DictValue> out = peer.Wait(30'000);
  ASSERT_TRUE(out);
  SCOPED_TRACE(Text(*out));
  const std::string* reason = out->FindStringByDottedPath("reply.error.details.reason");
  ASSERT_NE(reason, nullptr);
  EXPECT_EQ(*reason, "not_ready");
}

}  // namespace
}  // namespace ixo_client
