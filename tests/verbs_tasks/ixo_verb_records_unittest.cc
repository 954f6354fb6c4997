// Each verb call picks its registry record from its own payload, and runs the
// handler in the slot beside that record: a keyed record takes its own
// parameters and handler when it has one, else its keyless record's handler.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control_peers/ixo_control_peers_test_util.h"
#include "coordinator/ixo_built_in_coordinator.h"
#include "coordinator/ixo_coordinator_test_util.h"
#include "ixo_control_dispatcher.h"
#include "ixo_control_dispatcher_holder.h"

namespace ixo_client {
namespace {

IxoControlDispatcher& DispatcherOf(IxoCoordinator& coordinator) {
  return *static_cast<IxoControlDispatcherHolder&>(coordinator.services().control_dispatcher())
              .dispatcher();
}

// Every record of the registry reaches a handler once the product has
// registered its verbs; a name the registry does not hold is said so.
TEST(IxoVerbRecordsTest, EveryRecordHasAHandlerAndAMisspeltRegistrationIsLogged) {
  ScopedLogCapture log;
  BuiltInCoordinator built;
  ASSERT_TRUE(built.started());
  IxoControlDispatcher& dispatcher = DispatcherOf(built.coordinator());
  EXPECT_EQ(dispatcher.RecordsWithoutHandler(), std::vector<std::string>{});
  EXPECT_EQ(log.Text().find("verb record without a handler"), std::string::npos) << log.Text();

  EXPECT_FALSE(RegisterRegistryVerb(dispatcher, "agentSpace.bookmarks.lst",
                                    [](const IxoVerbContext&) { return IxoVerbResult::Ok(); }));
  EXPECT_NE(log.Text().find("[IxoAgent] no verb record agentSpace.bookmarks.lst to register"),
            std::string::npos)
      << log.Text();
}

TEST(IxoVerbRecordsTest, EachCallChoosesItsRecordFromItsOwnPayload) {
  BuiltInCoordinator built;
  ASSERT_TRUE(built.started());
  IxoCoordinator& coordinator = built.coordinator();
  IxoControlDispatcher& dispatcher = DispatcherOf(coordinator);
  std::vector<std::string> seen;
  ASSERT_TRUE(RegisterRegistryVerb(dispatcher, "agentSpace.bookmarks.list",
                                   [&](const IxoVerbContext& c) {
                                     seen.push_back("keyless:" + std::string(c.verb.key));
                                     return IxoVerbResult::Ok();
                                   }));
  // No such window: the in-process caller still reaches the handler.
  const std::string with_window = R"({"windowId":99})";
  struct Case {
    std::string payload;
    std::string reply;  // empty: the handler answers
    std::string handler;
  };
  // Alternating calls on one dispatcher: a choice made once would give every
  // call the same record.
  const Case cases[] = {
      {R"({"windowId":"7"})",
       R"({"error":"invalid_payload","message":"field `windowId` must be an integer","ok":false})",
       ""},
      {R"({"spaceId":5})",
       R"({"error":"invalid_payload","message":"field `spaceId` must be a string","ok":false})",
       ""},
      {R"({"windowId":null,"spaceId":"x"})",
       R"({"error":"invalid_payload","message":"field `windowId` must be an integer","ok":false})",
       ""},
      {with_window, "", "keyless:windowId"},
      {R"({"space":"x"})", "", "keyless:"},
      {with_window, "", "keyless:windowId"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.payload);
    seen.clear();
    const std::string reply =
        dispatcher.RunVerbText("agentSpace.bookmarks.list", c.payload, 0, 0);
    if (c.reply.empty()) {
      EXPECT_EQ(reply, R"({"ok":true})");
      EXPECT_EQ(seen, std::vector<std::string>{c.handler});
    } else {
      EXPECT_EQ(reply, c.reply);
      EXPECT_TRUE(seen.empty()) << "the handler ran on a refused payload";
    }
  }
  // The keyed record's own handler takes its calls; the keyless keeps the rest.
  ASSERT_TRUE(RegisterRegistryVerb(dispatcher, "agentSpace.bookmarks.list", "windowId",
                                   [&](const IxoVerbContext& c) {
                                     seen.push_back("keyed:" + std::string(c.verb.key));
                                     return IxoVerbResult::Ok();
                                   }));
  seen.clear();
  EXPECT_EQ(dispatcher.RunVerbText("agentSpace.bookmarks.list", with_window, 0, 0),
            R"({"ok":true})");
  EXPECT_EQ(dispatcher.RunVerbText("agentSpace.bookmarks.list", R"({"space":"x"})", 0, 0),
            R"({"ok":true})");
  EXPECT_EQ(seen, (std::vector<std::string>{"keyed:windowId", "keyless:"}));
  // No such record or key: nothing is bound, and the name stays unknown.
  EXPECT_FALSE(RegisterRegistryVerb(dispatcher, "agentSpace.bookmarks.list", "spaceId",
                                    [](const IxoVerbContext&) { return IxoVerbResult::Ok(); }));
  EXPECT_FALSE(RegisterRegistryVerb(dispatcher, "agentSpace.Bookmarks.list",
                                    [](const IxoVerbContext&) { return IxoVerbResult::Ok(); }));
  EXPECT_EQ(dispatcher.RunVerbText("agentSpace.Bookmarks.list", "{}", 0, 0),
            R"({"ok":false,"error":"unknown_verb","message":"no verb named `agentSpace.Bookmarks.list`"})");
}

}  // namespace
}  // namespace ixo_client
