// The URL rule verbs over the coordinator's own router and Space manager:
// every refusal answers its exact sentence or error, every accepted write
// lands in the rule list and, saved, in the database a fresh store reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ixo_local_store.h"
#include "ixo_space_manager.h"
#include "ixo_url_rule.h"
#include "verbs_spaces/ixo_verbs_spaces_test_util.h"

namespace ixo_client {
namespace {

using verbs_spaces::AgentErrorCode;
using verbs_spaces::AgentReplies;
using verbs_spaces::Parsed;
using verbs_spaces::PumpUntil;
using verbs_spaces::Text;

// Sends the URL rule verbs list, add, update and delete as JSON text through the coordinator's
// dispatcher and compares three views of the result: the reply, what the list verb answers, and
// the rows a second store reads from the same directory. SetUp makes the Spaces whose ids go into
// the payloads. A write shows in the list at once but reaches the database later, so the tests
// compare ListedLines straight after a call and close a group of writes with ExpectStoredAsListed.
// The agent test goes through the relay instead, where errors come as nested objects rather than
// flat strings.
class IxoUrlRuleVerbsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so the tests use manager() and
    // both Space ids without checking them again.
    ASSERT_TRUE(built_.started());
    ASSERT_NE(manager(), nullptr);
    // Two Spaces to route to.
    const base::DictValue made = Parsed(Run("agentSpace.spaces.create", R"({"name":"Mail"})"));
    ASSERT_EQ(made.FindBool("ok"), true) << Text(made);
    // The front Space is taken to be the one that was there before the create. The assertion that
    // the two ids differ guards this: had the new Space gone to the front, moving a rule from one
    // id to the other would prove nothing.
    first_ = manager()->spaces.front().id;
    second_ = *made.FindString("id");
    ASSERT_NE(first_, second_);
  }
  IxoCoordinator& coordinator() { return built_.coordinator(); }
  IxoSpaceManager* manager() { return coordinator().services().space_manager().manager(); }
  std::string Run(const std::string& verb, const std::string& payload) {
    return verbs_spaces::Run(coordinator(), verb, payload);
  }
  // The number inside positional rule ids, `g`, revision, `-`, index. It is read afresh for each
  // id that is built, because a write to the list moves it.
  int Revision() { return coordinator().services().space_manager().url_rules()->revision(); }
  // Goes through the list verb rather than the rule list object, so a change is seen as a caller
  // sees it. The list is moved out of the local reply, which is gone on return; a reply without
  // `rules` gives an empty list.
  base::ListValue Listed() {
    base::DictValue reply = Parsed(Run("agentSpace.urlRules.list", "{}"));
    EXPECT_EQ(reply.FindBool("ok"), true) << Text(reply);
    base::ListValue* rules = reply.FindList("rules");
    return rules ? std::move(*rules) : base::ListValue();
  }
  // "spaceId host prefix ask" of each rule, in list order.
  std::vector<std::string> ListedLines() {
    std::vector<std::string> lines;
    for (const base::Value& value : Listed()) {
      const base::DictValue& rule = value.GetDict();
      const std::string* prefix = rule.FindString("pathPrefix");
      // A null `pathPrefix` is not a string, so it prints as `-`. Only a true `ask` prints `ask`;
      // false and a missing flag both print `go`.
      lines.push_back(*rule.FindString("spaceId") + " " + *rule.FindString("host") + " " +
                      (prefix ? *prefix : std::string("-")) + " " +
                      (rule.FindBool("ask") == true ? "ask" : "go"));
    }
    return lines;
  }
  // The same, sorted (the database keeps the order within each Space only),
  // as a fresh store reads the rules from the database file.
  std::vector<std::string> StoredLines() {
    // A new store is opened on each call, so the rows come from the database and not from what the
    // coordinator holds in memory.
    LocalStore store(LocalStoreHooks{UnixTimeMs, nullptr});
    EXPECT_EQ(store.Open(coordinator().local_store().directory()), 0);
    std::vector<std::string> lines;
    // Deleted rows are left out because a deleted rule has no counterpart in the live list, and
    // the two sets of lines must match after a delete.
    for (const LocalStoreUrlRule& row : store.UrlRules(/*includeDeleted=*/false)) {
      // An absent and an empty prefix both become `-`, so a rule without a prefix compares equal
      // to the list's null whichever of the two its row holds.
      lines.push_back(row.spaceId + " " + row.host + " " +
                      (row.pathPrefix && !row.pathPrefix->empty() ? *row.pathPrefix : "-") + " " +
                      (row.askBeforeRouting ? "ask" : "go"));
    }
    std::sort(lines.begin(), lines.end());
    return lines;
  }
  // Waits for the deferred save to bring the database level with the list.
  void ExpectStoredAsListed() {
    // The listed side is read once and then stays fixed, while StoredLines opens the database anew
    // at each poll. No rule may be written while this waits, or the two could not meet.
    std::vector<std::string> listed = ListedLines();
    std::sort(listed.begin(), listed.end());
    EXPECT_TRUE(PumpUntil([&] { return StoredLines() == listed; }, 4000))
        << ::testing::PrintToString(StoredLines()) << " vs " << ::testing::PrintToString(listed);
  }
  // An index past the end gives an empty string. The id is returned as a copy, so it can be kept
  // across later writes.
  std::string RuleId(size_t index) {
    base::ListValue rules = Listed();
    return index < rules.size() ? *rules[index].GetDict().FindString("id") : std::string();
  }

  BuiltInCoordinator built_;
  std::string first_;
  std::string second_;
};

// The seed rule gives the update cases with id `0` a rule to find, so they are refused for their
// host, target or prefix. On an empty list the lookup itself would fail and those checks would not
// be reached.
TEST_F(IxoUrlRuleVerbsTest, RefusedCallsAnswerTheirSentenceAndWriteNothing) {
  ASSERT_EQ(Run("agentSpace.urlRules.add", R"({"spaceId":")" + first_ + R"(","host":"seed.test"})"),
            R"({"ok":true})");
  const std::vector<std::string> before = ListedLines();
  // Exactly one rule, so `0` is the only bare index that names one and `1` in the table below is
  // the first that does not.
  ASSERT_EQ(before.size(), 1u);
  const std::string s = first_;
  // With the `.test` added below, the host is 305 characters long, more than the 253 a DNS name
  // may have.
  const std::string long_host(300, 'a');
  struct Case {
    const char* verb;
    std::string payload;
    // Compared as whole text, so the order of the keys and the absence of `message` count too.
    std::string reply;
  };
  // Both `g` ids are built from the revision as it is now and stay as meant through the loop,
  // since no case writes. With revision 5 they are `g5-`, which lacks an index, and `g4-0`, a real
  // index under the revision before; both answer unknown_rule. A host carrying a path, query or
  // fragment is refused without a sentence, while a missing field or a wrong type gets one.
  const Case cases[] = {
      {"agentSpace.urlRules.add", R"({"host":"a.test"})",
       R"({"error":"invalid_payload","message":"missing required field `spaceId`","ok":false})"},
      {"agentSpace.urlRules.add", R"({"spaceId":")" + s + R"("})",
       R"({"error":"invalid_payload","message":"missing required field `host`","ok":false})"},
      {"agentSpace.urlRules.add", R"({"spaceId":")" + s + R"(","host":""})",
       R"({"error":"invalid_payload","message":"field `host` must not be empty","ok":false})"},
      {"agentSpace.urlRules.add", R"({"spaceId":")" + s + R"(","host":7})",
       R"({"error":"invalid_payload","message":"field `host` must be a string","ok":false})"},
      {"agentSpace.urlRules.add", R"({"spaceId":")" + s + R"(","host":"a.test","ask":"yes"})",
       R"({"error":"invalid_payload","message":"field `ask` must be a boolean","ok":false})"},
      {"agentSpace.urlRules.add", R"({"space":["x"],"host":"a.test"})",
       R"({"error":"invalid_payload","message":"field `spaceId` must be a string","ok":false})"},
      {"agentSpace.urlRules.add", R"({"spaceId":"no-such-space","host":"a.test"})",
       R"({"error":"unknown_space","ok":false})"},
      {"agentSpace.urlRules.add", R"({"spaceId":"space.incognito.7","host":"a.test"})",
       R"({"error":"unknown_space","ok":false})"},
      {"agentSpace.urlRules.add", R"({"spaceId":")" + s + R"(","host":"a.test/login"})",
       R"({"error":"invalid_payload","ok":false})"},
      {"agentSpace.urlRules.add", R"({"spaceId":")" + s + R"(","host":"a.test?q=1"})",
       R"({"error":"invalid_payload","ok":false})"},
      {"agentSpace.urlRules.add", R"({"spaceId":")" + s + R"(","host":"a.test#top"})",
       R"({"error":"invalid_payload","ok":false})"},
      // An oversized host is refused by the router: the call succeeds, no rule comes.
      {"agentSpace.urlRules.add", R"({"spaceId":")" + s + R"(","host":")" + long_host + R"(.test"})",
       R"({"ok":true})"},
      {"agentSpace.urlRules.update", R"({"ask":true})", R"({"error":"invalid_payload","ok":false})"},
      {"agentSpace.urlRules.update", R"({"id":5})",
       R"({"error":"invalid_payload","message":"field `id` must be a string","ok":false})"},
      {"agentSpace.urlRules.update", R"({"id":"1"})", R"({"error":"unknown_rule","ok":false})"},
      {"agentSpace.urlRules.update", R"({"id":"99999999999"})",
       R"({"error":"unknown_rule","ok":false})"},
      {"agentSpace.urlRules.update", R"({"id":"0x"})", R"({"error":"unknown_rule","ok":false})"},
      {"agentSpace.urlRules.update", R"({"id":"-1"})", R"({"error":"unknown_rule","ok":false})"},
      {"agentSpace.urlRules.update", R"({"id":"g)" + std::to_string(Revision()) + R"(-"})",
       R"({"error":"unknown_rule","ok":false})"},
      {"agentSpace.urlRules.update", R"({"id":"g)" + std::to_string(Revision() - 1) + R"(-0"})",
       R"({"error":"unknown_rule","ok":false})"},
      {"agentSpace.urlRules.update", R"({"id":"0","host":"seed.test/x"})",
       R"({"error":"invalid_payload","ok":false})"},
      {"agentSpace.urlRules.update", R"({"id":"0","host":"other.test","spaceId":"nope"})",
       R"({"error":"unknown_space","ok":false})"},
      {"agentSpace.urlRules.update", R"({"id":"0","pathPrefix":3})",
       R"({"error":"invalid_payload","message":"field `pathPrefix` must be a string","ok":false})"},
      {"agentSpace.urlRules.delete", R"({})", R"({"error":"invalid_payload","ok":false})"},
      {"agentSpace.urlRules.delete", R"({"id":"SOME-OTHER-ID"})",
       R"({"error":"unknown_rule","ok":false})"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.verb, c.payload), c.reply) << c.verb << " " << c.payload;
    // Checked after each case, so a stray write is pinned on the call that made it. For the case
    // with a good host `other.test` and the unknown target `nope`, it shows that the host is not
    // applied before the target is found bad.
    EXPECT_EQ(ListedLines(), before) << c.verb << " " << c.payload;
  }
  ExpectStoredAsListed();
}

TEST_F(IxoUrlRuleVerbsTest, WritesLandInTheListAndTheDatabase) {
  // A failure inside the lambda is reported at the same line for each call, so the payload is
  // printed to tell them apart.
  const auto add = [&](const std::string& payload) {
    EXPECT_EQ(Run("agentSpace.urlRules.add", payload), R"({"ok":true})") << payload;
  };
  // The host is kept in lower case, and the unknown member `extra` does not fail the call.
  add(R"({"spaceId":")" + first_ + R"(","host":"Mail.Example.COM","ask":true,"extra":1})");
  // `space` is taken in place of `spaceId`. The bare `space.incognito` is a valid target, whereas
  // `space.incognito.7` is refused in the test above.
  add(R"({"space":"space.incognito","host":"bank.test","pathPrefix":"/login"})");
  add(R"({"spaceId":"__ixo_kiosk__","host":"kiosk.test"})");
  EXPECT_EQ(ListedLines(), (std::vector<std::string>{
                               first_ + " mail.example.com - ask",
                               "space.incognito bank.test /login go",
                               "__ixo_kiosk__ kiosk.test - go",
                           }));
  {
    base::ListValue rules = Listed();
    ASSERT_EQ(rules.size(), 3u);
    const base::DictValue& rule = rules[0].GetDict();
    ASSERT_NE(rule.Find("pathPrefix"), nullptr);
    EXPECT_TRUE(rule.Find("pathPrefix")->is_none()) << "no prefix is null, not \"\"";
    // The order runs 0, 1, 2 over the whole list, although the three rules belong to three
    // different Spaces.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(rules[i].GetDict().FindInt("sortOrder"), i);
    const IxoUrlRuleList& list = *coordinator().services().space_manager().url_rules();
    for (size_t i = 0; i < 3; ++i) {
      // The list verb must answer the ids the list itself holds, because callers hand them back to
      // update and delete.
      EXPECT_EQ(*rules[i].GetDict().FindString("id"), list.rules()[i].id) << "the stored id";
    }
  }
  // Waiting here puts the three rules in the database first, so the later waits check that
  // existing rows are changed and removed, not merely added.
  ExpectStoredAsListed();

  // By its stored id, only the flag: target, host and prefix stay.
  const std::string mail = RuleId(0);
  EXPECT_EQ(Run("agentSpace.urlRules.update", R"({"id":")" + mail + R"(","ask":false})"),
            R"({"ok":true})");
  EXPECT_EQ(ListedLines()[0], first_ + " mail.example.com - go");
  // A new pattern in mixed case and a new target.
  EXPECT_EQ(Run("agentSpace.urlRules.update",
                R"({"id":")" + RuleId(1) + R"(","host":"Shop.TEST","spaceId":")" + second_ + R"("})"),
            R"({"ok":true})");
  // The host is lowered on update as on add, and the rule keeps its place at index 1 although it
  // now belongs to another Space.
  EXPECT_EQ(ListedLines()[1], second_ + " shop.test /login go") << "the prefix stays";
  // A bare index; "" clears the prefix.
  EXPECT_EQ(Run("agentSpace.urlRules.update", R"({"id":"1","pathPrefix":""})"), R"({"ok":true})");
  EXPECT_EQ(ListedLines()[1], second_ + " shop.test - go");
  // The trailing slash is dropped: `/a/` is listed as `/a`.
  EXPECT_EQ(Run("agentSpace.urlRules.update", R"({"id":"2","pathPrefix":"/a/"})"), R"({"ok":true})");
  EXPECT_EQ(ListedLines()[2], "__ixo_kiosk__ kiosk.test /a go");
  // An empty host is refused by the router; the rest of the call applies.
  EXPECT_EQ(Run("agentSpace.urlRules.update", R"({"id":"2","host":"","ask":true})"),
            R"({"ok":true})");
  // An empty host is an error for add but not for update, so the `ask` beside it still takes
  // effect and the old host stays.
  EXPECT_EQ(ListedLines()[2], "__ixo_kiosk__ kiosk.test /a ask");
  ExpectStoredAsListed();

  // A positional id names its rule until the next write moves the revision.
  const std::string positional = "g" + std::to_string(Revision()) + "-2";
  EXPECT_EQ(Run("agentSpace.urlRules.update", R"({"id":")" + positional + R"(","ask":false})"),
            R"({"ok":true})");
  EXPECT_EQ(ListedLines()[2], "__ixo_kiosk__ kiosk.test /a go");
  // The same string one write later. If it was built at revision 9 it reads `g9-2`; index 2 still
  // has a rule, but the revision no longer matches, so the call cannot hit a rule that has moved
  // into that place.
  EXPECT_EQ(Run("agentSpace.urlRules.update", R"({"id":")" + positional + R"(","ask":true})"),
            R"({"error":"unknown_rule","ok":false})");
  EXPECT_EQ(ListedLines()[2], "__ixo_kiosk__ kiosk.test /a go");

  // Deleting by stored id; the id no longer names anything.
  EXPECT_EQ(Run("agentSpace.urlRules.delete", R"({"id":")" + mail + R"("})"), R"({"ok":true})");
  // The id was read before the updates and still named its rule, so an edit does not change a
  // stored id. The two rules left keep their order.
  EXPECT_EQ(ListedLines(), (std::vector<std::string>{
                               second_ + " shop.test - go",
                               "__ixo_kiosk__ kiosk.test /a go",
                           }));
  EXPECT_EQ(Run("agentSpace.urlRules.delete", R"({"id":")" + mail + R"("})"),
            R"({"error":"unknown_rule","ok":false})");
  // A bare index counts the list as it is now: with the mail rule gone, `0` is the shop rule and
  // the kiosk rule is left.
  EXPECT_EQ(Run("agentSpace.urlRules.delete", R"({"id":"0"})"), R"({"ok":true})");
  EXPECT_EQ(ListedLines(), (std::vector<std::string>{"__ixo_kiosk__ kiosk.test /a go"}));
  ExpectStoredAsListed();
}

// An agent lists, adds and changes rules with the user's Spaces open to it;
// deleting needs the destructive right no agent holds.
TEST_F(IxoUrlRuleVerbsTest, AnAgentEditsRulesButCannotDeleteThem) {
  coordinator().preferences().SetCdpAgentAccessEnabled(true);
  coordinator().preferences().SetAgentUserSpaceOperationsEnabled(true);
  // The calls run in order on one channel. The update and the delete name index `0`, the rule
  // added by the first call, which is the only one because both other adds are refused.
  const base::ListValue replies = AgentReplies(
      coordinator(),
      R"([{"type":"agentSpace.urlRules.add","payload":{"spaceId":")" + second_ +
          R"(","host":"Agent.Test"}},)"
          R"({"type":"agentSpace.urlRules.add","payload":{"spaceId":"nope","host":"x.test"}},)"
          R"({"type":"agentSpace.urlRules.add","payload":{"host":"x.test"}},)"
          R"({"type":"agentSpace.urlRules.update","payload":{"id":"0","ask":true}},)"
          R"({"type":"agentSpace.urlRules.delete","payload":{"id":"0"}},)"
          R"({"type":"agentSpace.urlRules.list"}])");
  ASSERT_EQ(replies.size(), 6u);
  EXPECT_EQ(AgentErrorCode(replies[0]), "");
  EXPECT_EQ(AgentErrorCode(replies[1]), "invalid_payload") << "unknown_space folds into it";
  // In-process the same mistake answers `unknown_space` as its `error`; an agent finds that word
  // in the details, under the broader code.
  EXPECT_EQ(*replies[1].GetDict().FindStringByDottedPath("error.details.reason"), "unknown_space")
      << Text(replies[1].GetDict());
  EXPECT_EQ(AgentErrorCode(replies[2]), "invalid_payload");
  EXPECT_EQ(*replies[2].GetDict().FindStringByDottedPath("error.message"),
            "missing required field `spaceId`");
  EXPECT_EQ(AgentErrorCode(replies[3]), "");
  // Index `0` names a live rule, so this refusal comes from the missing right and not from the
  // lookup.
  EXPECT_EQ(AgentErrorCode(replies[4]), "test_rig_only");
  EXPECT_EQ(AgentErrorCode(replies[5]), "");
  // An agent's answer sits under `result`, where an in-process reply has `rules` at the top. The
  // pointer leads into `replies`, which must outlive it.
  const base::ListValue* rules = replies[5].GetDict().FindListByDottedPath("result.rules");
  ASSERT_NE(rules, nullptr) << Text(replies[5].GetDict());
  ASSERT_EQ(rules->size(), 1u);
  EXPECT_EQ(*(*rules)[0].GetDict().FindString("host"), "agent.test");
  EXPECT_EQ((*rules)[0].GetDict().FindBool("ask"), true);
  EXPECT_EQ(ListedLines(), (std::vector<std::string>{second_ + " agent.test - ask"}))
      << "the refused delete removed nothing";
  ExpectStoredAsListed();
}

}  // namespace
}  // namespace ixo_client
