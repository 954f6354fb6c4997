// How the bridge reads the dispatcher's flat replies for the agent channel,
// and that it carries the server's calls to the dispatcher's delegate.
#include "ixo_control_bridge.h"

#include <gtest/gtest.h>

#include "ixo_json_writer.h"

namespace ixo_client {
namespace {

std::string Text(const base::DictValue& dict) {
  return WriteJsonToString(dict, kJsonDepthLimit).value_or("?");
}

TEST(IxoControlBridgeTest, FlatRepliesBecomeDataOrAnErrorObject) {
  const struct {
    const char* flat;
    bool ok;
    const char* data;
    const char* error;
  } cases[] = {
      {R"({"ok":true,"windowId":3.0})", true, R"({"windowId":3.0})", "{}"},
      {R"({"windowId":3})", true, R"({"windowId":3})", "{}"},  // no "ok": success
      {R"({"ok":false,"error":"unknown_verb","message":"no verb named `x`"})", false, "{}",
       R"({"code":"unknown_verb","message":"no verb named `x`"})"},
      // A finer name folds into its code and stays the reason.
      {R"({"ok":false,"error":"not_ready"})", false, "{}",
       R"({"code":"busy","details":{"reason":"not_ready"}})"},
      {R"({"ok":false,"error":"unknown_space","spaceId":"s9"})", false, "{}",
       R"({"code":"invalid_payload","details":{"reason":"unknown_space","spaceId":"s9"}})"},
      {R"({"ok":false,"error":"made_up"})", false, "{}",
       R"({"code":"internal","details":{"reason":"made_up"}})"},
      {R"({"ok":false})", false, "{}", R"({"code":"internal"})"},
      {"not json", false, "{}", R"({"code":"internal"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flat);
    const IxoControlCommandResult result = ReadFlatReply(c.flat);
    EXPECT_EQ(result.ok, c.ok);
    EXPECT_EQ(result.flat_json, c.flat);
    EXPECT_EQ(Text(result.data), c.data);
    EXPECT_EQ(Text(result.error), c.error);
  }
  EXPECT_EQ(FoldVerbErrorName("no_focused_window"), "window_not_open");
  EXPECT_EQ(FoldVerbErrorName("test_rig_only"), "test_rig_only");
}

class RecordingDispatcher final : public IxoControlDelegate {
 public:
  std::string RunCommand(int64_t id, const std::string& type, const std::string& payload) override {
    calls.push_back("run " + std::to_string(id) + " " + type + " " + payload);
    return R"({"ok":true,"n":1})";
  }
  bool Admit(int64_t id, const IxoAgentClientInfo& client, std::string* capability) override {
    calls.push_back("admit " + std::to_string(id) + " " + std::to_string(client.pid) + " [" +
                    client.capability + "]");
    *capability = "cap";
    return true;
  }
  void SetConnectionValue(int64_t id, int32_t protocol) override {
    calls.push_back("protocol " + std::to_string(id) + " " + std::to_string(protocol));
  }
  void OnConnectionOpened(int64_t id, void*) override {
    calls.push_back("opened " + std::to_string(id));
  }
  void RemoveFromConnection(int64_t id, void*) override {
    calls.push_back("removed " + std::to_string(id));
  }
  std::vector<bool> FilterTargets(
      int64_t, const std::vector<std::pair<std::string, std::string>>& targets) override {
    return std::vector<bool>(targets.size(), true);
  }
  bool ConnectionAllowed(int64_t id) override { return id == 4; }
  std::optional<std::set<int64_t>> EventRecipients(const std::string&,
                                                   const std::string& payload) override {
    calls.push_back("recipients " + payload);
    if (payload == "{}") return std::nullopt;
    return std::set<int64_t>{0, 2, 5};
  }
  void OnConnectionClosed(int64_t id) override { calls.push_back("closed " + std::to_string(id)); }
  std::vector<std::string> calls;
};

TEST(IxoControlBridgeTest, CallsReachTheDispatcherWithTheirTextsAndIds) {
  RecordingDispatcher dispatcher;
  IxoControlBridge bridge(dispatcher, [](int64_t id) { return id == 9; });
  base::DictValue payload;
  payload.Set("b", 2);
  payload.Set("a", "x");
  EXPECT_TRUE(bridge.RunCommand(4, "agentSpace.ping", std::move(payload)).ok);
  std::string capability;
  EXPECT_TRUE(bridge.Admit(4, {7, L"a.exe", std::nullopt}, &capability));
  EXPECT_EQ(capability, "cap");
  EXPECT_TRUE(bridge.Admit(5, {8, L"b.exe", std::string("c1")}, &capability));
  bridge.SetConnectionValue(4, 2);
  bridge.OnConnectionOpened(4, nullptr);
  bridge.RemoveFromConnection(4, nullptr);
  EXPECT_EQ(bridge.FilterTargets(4, {{"t", "page"}}), std::vector<bool>{true});
  EXPECT_TRUE(bridge.ConnectionAllowed(4));
  EXPECT_FALSE(bridge.ConnectionAllowed(5));
  base::DictValue event;
  event.Set("taskId", "t1");
  EXPECT_EQ(bridge.EventRecipients("e", event), (std::set<uint64_t>{2, 5}));
  EXPECT_FALSE(bridge.EventRecipients("e", base::DictValue()).has_value());
  bridge.OnConnectionClosed(4);
  EXPECT_TRUE(bridge.IsHostConnection(9));
  EXPECT_FALSE(bridge.IsHostConnection(4));
  EXPECT_EQ(dispatcher.calls,
            (std::vector<std::string>{R"(run 4 agentSpace.ping {"a":"x","b":2})", "admit 4 7 []",
                                      "admit 5 8 [c1]", "protocol 4 2", "opened 4", "removed 4",
                                      R"(recipients {"taskId":"t1"})", "recipients {}",
                                      "closed 4"}));
}

}  // namespace
}  // namespace ixo_client
