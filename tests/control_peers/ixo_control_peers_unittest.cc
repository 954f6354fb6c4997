// The control server and the dispatcher joined by the bridge, reached by real
// peers: the npm `ws` client on the Linux side through the tests' loopback
// relay does the handshake on the agent channel and calls verbs; refusals of
// tokens, heads and frames come back as a standard client sees them.
#include <gtest/gtest.h>

#include "common/ixo_test_util.h"
#include "control_dispatch/ixo_control_dispatch_fixture.h"
#include "control_peers/ixo_control_peers_test_util.h"
#include "ixo_control_bridge.h"
#include "ixo_control_dispatcher.h"
#include "ixo_control_server.h"
#include "ixo_json_writer.h"

namespace ixo_client {
namespace {

std::string Text(const base::DictValue& dict) {
  return WriteJsonToString(dict, kJsonDepthLimit).value_or("?");
}

class IxoControlPeersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    {
      // A run before this one, whose token must not open this run's pipe.
      IxoControlServer old;
      old.Start(old_dir_.path(), nullptr, nullptr);
      old_token_ = old.token_for_testing();
    }
    host_.controlOn = true;
    dispatcher_.RegisterVerb("test.echo", {}, false,
                             [](IxoControlDispatcher&, const IxoVerbCall& call) {
                               const std::string* text = call.payload.FindString("text");
                               base::DictValue reply;
                               reply.Set("ok", true);
                               reply.Set("length", text ? static_cast<int>(text->size()) : -1);
                               if (text && text->size() < 100) reply.Set("text", *text);
                               reply.Set("capability", call.connection.capability);
                               return Text(reply);
                             });
    dispatcher_.Create(nullptr);
    server_.Start(dir_.path(), &bridge_, nullptr, &bridge_);
  }
  void TearDown() override {
    // Carried calls are answered first, so the server's threads can end.
    dispatcher_.Shutdown();
    server_.Stop();
  }

  ixo_test::TempDir old_dir_, dir_;
  std::string old_token_;
  ixo_test::FakeDispatchHost host_;
  IxoControlDispatcher dispatcher_{host_};
  IxoControlBridge bridge_{dispatcher_, [](int64_t) { return false; }};
  IxoControlServer server_;
};

TEST_F(IxoControlPeersTest, WsClientIsAdmittedCallsVerbsAndSeesEachRefusal) {
  ASSERT_FALSE(old_token_.empty());
  ASSERT_NE(old_token_, server_.token_for_testing());
  ixo_test::ControlRelay relay(server_.pipe_name());
  ASSERT_GT(relay.port(), 0);
  const std::string pointer = ixo_test::UnixPath(dir_.path() + L"\\CDPAgentSocket");
  std::optional<base::DictValue> out =
      ixo_test::RunPeers("agent --port " + std::to_string(relay.port()) + " --pointer " +
                         pointer + " --old-token " + old_token_);
  ASSERT_TRUE(out);
  SCOPED_TRACE(Text(*out));

  // Admitted on the setting: the session capability comes back, protocol 2.
  const std::string* capability = out->FindStringByDottedPath("open.capability");
  ASSERT_TRUE(capability);
  EXPECT_EQ(capability->size(), 64u);
  EXPECT_EQ(*out->FindStringByDottedPath("open.protocol"), "2");
  EXPECT_EQ(Text(*out->FindDict("ping")),
            R"({"id":1,"ok":true,"result":{"capability":")" + *capability +
                R"(","length":2,"text":"hi"}})");
  EXPECT_EQ(*out->FindStringByDottedPath("unknown.error.code"), "unknown_verb");
  EXPECT_EQ(out->FindDict("unknown")->FindBool("ok"), false);
  // A message over a mebibyte and an unmasked frame are served as usual.
  EXPECT_EQ(out->FindDict("big")->FindDict("result")->FindInt("length"), 1048577);
  EXPECT_EQ(*out->FindStringByDottedPath("unmasked.result.text"), "plain");
  // A frame announcing more than 16 MiB is a protocol error.
  EXPECT_EQ(out->FindDict("oversize")->FindInt("closeCode"), 1002);
  // Protocol 1, presenting the capability: the same capability, the reply as text.
  EXPECT_EQ(*out->FindString("p1Capability"), *capability);
  EXPECT_EQ(*out->FindString("p1Protocol"), "");
  const std::string* p1 = out->FindStringByDottedPath("p1.responseJson");
  ASSERT_TRUE(p1);
  EXPECT_EQ(*p1, R"({"capability":")" + *capability + R"(","length":3,"ok":true,"text":"one"})");
  EXPECT_EQ(out->FindInt("normalClose"), 1000);

  // Every token refusal is the 403 with the token text, before admission.
  for (const char* name : {"wrong", "none", "old"}) {
    SCOPED_TRACE(name);
    const base::DictValue* refusal = out->FindDictByDottedPath(std::string("refusals.") + name);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->FindInt("status"), 403);
    EXPECT_EQ(*refusal->FindString("body"), "Missing or invalid X-Ixo-Token.\n");
  }
  // Heads over a mebibyte, or not whole within ten seconds, get no answer.
  EXPECT_EQ(out->FindDict("longHead")->FindInt("bytes"), 0);
  EXPECT_EQ(out->FindDict("slowHead")->FindInt("bytes"), 0);
  EXPECT_GE(out->FindDict("slowHead")->FindInt("ms").value_or(0), 9'500);
  EXPECT_LT(out->FindDict("slowHead")->FindInt("ms").value_or(99'999), 20'000);
  // Admissions: the three channels; refused tokens never reached the dispatcher.
  EXPECT_EQ(host_.consentAsked, 0);
}

}  // namespace
}  // namespace ixo_client
