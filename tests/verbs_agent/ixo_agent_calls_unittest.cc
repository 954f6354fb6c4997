// An agent program's calls through the relay onto the coordinator's own
// control endpoint, the way the verbs' tests make them.
#include <gtest/gtest.h>

#include "control_peers/ixo_control_peers_test_util.h"
#include "coordinator/ixo_built_in_coordinator.h"
#include "ixo_control_server_holder.h"
#include "ixo_json_writer.h"

namespace ixo_client {
namespace {

IxoControlServer& ServerOf(IxoCoordinator& coordinator) {
  return static_cast<IxoControlServerHolder&>(coordinator.services().control_server()).server();
}

std::string Text(const base::DictValue& dict) {
  return WriteJsonToString(dict, kJsonDepthLimit).value_or("?");
}

// Many calls on one channel are answered in their order, each by its own id,
// a refused or unknown one in between taking nothing from the others.
TEST(IxoAgentCallsTest, CallsOnOneChannelAreAnsweredInTheirOrder) {
  BuiltInCoordinator built;
  ASSERT_TRUE(built.started());
  built.coordinator().preferences().SetCdpAgentAccessEnabled(true);
  IxoControlServer& server = ServerOf(built.coordinator());
  ixo_test::ControlRelay relay(server.pipe_name());
  std::optional<base::DictValue> out = ixo_test::RunAgentCalls(
      relay.port(), server.token_for_testing(),
      R"([{"type":"agentSpace.spaces.list"},{"type":"agentSpace.noSuchVerb","payload":{"a":1}},)"
      R"({"sleep":50},{"type":"agentSpace.spaces.create","payload":{"name":"X"}},)"
      R"({"type":"agentSpace.spaces.list","payload":{}}])");
  ASSERT_TRUE(out);
  SCOPED_TRACE(Text(*out));
  const base::ListValue* replies = out->FindList("replies");
  ASSERT_NE(replies, nullptr);
  ASSERT_EQ(replies->size(), 5u);
  const auto reply = [&](size_t i) { return (*replies)[i].GetIfDict(); };
  for (size_t i : {0u, 1u, 3u, 4u}) ASSERT_NE(reply(i), nullptr) << i;
  EXPECT_TRUE((*replies)[2].is_none());
  EXPECT_EQ(reply(0)->FindInt("id"), 1);
  EXPECT_EQ(reply(0)->FindBool("ok"), true);
  EXPECT_EQ(reply(1)->FindInt("id"), 2);
  EXPECT_EQ(*reply(1)->FindStringByDottedPath("error.code"), "unknown_verb");
  EXPECT_EQ(reply(3)->FindInt("id"), 3);
  EXPECT_EQ(*reply(3)->FindStringByDottedPath("error.code"), "user_space_operations_disabled");
  EXPECT_EQ(reply(4)->FindInt("id"), 4);
  EXPECT_EQ(Text(*reply(4)->FindDict("result")), Text(*reply(0)->FindDict("result")));
}

}  // namespace
}  // namespace ixo_client
