// The verb registry: record lookup with keyed records, the access a listing
// counts, and the step between dispatcher and handler (validation first, and
// a reason for every failure).
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ixo_verb_registry.h"
#include "verbs/ixo_verbs_test_util.h"

namespace ixo_client {
namespace {

TEST(IxoVerbRegistryTest, TheTableHoldsEveryVerbOnce) {
  ASSERT_EQ(VerbRegistry().size(), 181u);
  EXPECT_EQ(VerbRegistry().front().name, "agentSpace.ping");
  EXPECT_EQ(VerbRegistry().back().name, "notification.show");
  std::set<std::string> seen;
  int keyed = 0;
  for (const IxoVerbSpec& spec : VerbRegistry()) {
    const std::string id = std::string(spec.name) + "/" + std::string(spec.key);
    EXPECT_TRUE(seen.insert(id).second) << id;
    if (!spec.key.empty()) ++keyed;
    EXPECT_LE(spec.paramCount, 33u) << id;
    EXPECT_TRUE(spec.level == 0 || spec.level == 3 || spec.level == 7) << id;
    EXPECT_EQ(spec.holdsRequests,
              spec.name == "credentials.get" || spec.name == "credentials.autofill")
        << id;
  }
  EXPECT_EQ(keyed, 4);
}

TEST(IxoVerbRegistryTest, FindVerbPrefersAKeyedRecordWhoseKeyIsPresent) {
  struct Case {
    const char* name;
    const char* payload;
    const char* key;  // null: no record
    uint32_t level;
  } cases[] = {
      {"agentSpace.ping", R"({})", "", 0},
      {"agentSpace.ping", R"({"taskId":"t"})", "taskId", 3},
      {"agentSpace.ping", R"({"taskId":null})", "taskId", 3},
      {"agentSpace.bookmarks.list", R"({"spaceId":"s"})", "", 7},
      {"agentSpace.bookmarks.list", R"({"windowId":3})", "windowId", 7},
      {"agentSpace.shadow.list", R"({"taskId":"t"})", "taskId", 3},
      {"agentSpace.spaces.create", R"({"taskId":"t"})", "", 0},
      {"agentSpace.Spaces.create", R"({})", nullptr, 0},
      {"agentSpace.nothing", R"({})", nullptr, 0},
  };
  for (const Case& c : cases) {
    const IxoVerbSpec* spec = FindVerb(c.name, Payload(c.payload));
    if (!c.key) {
      EXPECT_EQ(spec, nullptr) << c.name;
      continue;
    }
    ASSERT_NE(spec, nullptr) << c.name << " " << c.payload;
    EXPECT_EQ(spec->name, c.name);
    EXPECT_EQ(spec->key, c.key) << c.name << " " << c.payload;
    EXPECT_EQ(spec->level, c.level) << c.name << " " << c.payload;
  }
  const IxoVerbSpec* keyed = FindVerb("agentSpace.bookmarks.list", Payload(R"({"windowId":3})"));
  ASSERT_NE(keyed, nullptr);
  ASSERT_GE(keyed->paramCount, 1u);
  EXPECT_EQ(keyed->params[0].name, "windowId");
  EXPECT_TRUE(keyed->params[0].required);
}

TEST(IxoVerbRegistryTest, ListingCountsTaskVerbsAsAgentSpace) {
  struct Case {
    const char* name;
    const char* payload;
    uint32_t effective;
  } cases[] = {
      {"agentSpace.complete", "{}", ixo_access::kAgentSpace},
      {"agentSpace.shadow.create", "{}", ixo_access::kAgentSpace | ixo_access::kUserSpaceWrite},
      {"agentSpace.spaces.delete", "{}", ixo_access::kUserSpaceWrite | ixo_access::kDestructive},
      {"agentSpace.spaces.listTabs", "{}", ixo_access::kAgentSpace},
      {"agentSpace.spaces.rename", "{}", ixo_access::kUserSpaceWrite},
      {"agentSpace.shadow.list", R"({"taskId":"t"})",
       ixo_access::kAgentSpace | ixo_access::kUserSpaceRead},
  };
  for (const Case& c : cases) {
    const IxoVerbSpec* spec = FindVerb(c.name, Payload(c.payload));
    ASSERT_NE(spec, nullptr) << c.name;
    EXPECT_EQ(spec->EffectiveAccess(), c.effective) << c.name;
  }
}

TEST(IxoVerbRegistryTest, HandlersRunOnlyOnAValidPayloadAndEveryFailureHasAReason) {
  const IxoVerbSpec* open_tab = FindVerb("agentSpace.spaces.openTab", base::DictValue());
  ASSERT_NE(open_tab, nullptr);
  IxoAgentConnection connection;
  IxoVerbTarget target;
  int calls = 0;
  IxoVerbResult next;
  const IxoVerbFunction handler = [&](const IxoVerbContext& context) {
    ++calls;
    EXPECT_EQ(context.verb.name, "agentSpace.spaces.openTab");
    EXPECT_EQ(context.origin, 1);
    EXPECT_EQ(context.nowMs, 99u);
    EXPECT_EQ(context.args.GetString("url"), "https://a.example/");
    return std::move(next);
  };
  const base::DictValue missing = Payload(R"({"spaceId":"s"})");
  IxoVerbResult refused =
      RunRegistryVerb(*open_tab, handler, connection, target, missing, 1, 99);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(refused.code, IxoVerbErrorCode::kInvalidPayload);
  EXPECT_EQ(refused.message, "missing required field `url`");
  EXPECT_EQ(VerbReplyText(refused),
            R"({"error":"invalid_payload","message":"missing required field `url`","ok":false})");

  const base::DictValue valid = Payload(R"({"spaceId":"s","url":"https://a.example/"})");
  next = IxoVerbResult::Make(false);
  EXPECT_EQ(RunRegistryVerb(*open_tab, handler, connection, target, valid, 1, 99).reason,
            "invalid_payload")
      << "a failure without a reason takes its code's name";
  target.error = "space_not_open";
  next = IxoVerbResult::ErrorDetails(IxoVerbErrorCode::kInternal, {});
  IxoVerbResult from_target = RunRegistryVerb(*open_tab, handler, connection, target, valid, 1, 99);
  EXPECT_EQ(from_target.reason, "space_not_open");
  EXPECT_EQ(from_target.code, IxoVerbErrorCode::kSpaceNotOpen);
  target.invalidPayload = true;
  next = IxoVerbResult::Make(false);
  EXPECT_EQ(RunRegistryVerb(*open_tab, handler, connection, target, valid, 1, 99).reason,
            "invalid_payload");
  next = IxoVerbResult::Pending(3);
  EXPECT_EQ(VerbReplyText(RunRegistryVerb(*open_tab, handler, connection, target, valid, 1, 99)),
            R"({"pendingReply":3})");
  EXPECT_EQ(calls, 4);
}

}  // namespace
}  // namespace ixo_client
