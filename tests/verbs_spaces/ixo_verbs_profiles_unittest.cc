// The profile verbs over the coordinator's own profile service and the
// stand-in engine's profiles: what the engine lists after each call, the
// agent-only marks the preferences keep, and the refusals in their order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ixo_agent_space_manager.h"
#include "ixo_space_manager.h"
#include "verbs_spaces/ixo_verbs_spaces_test_util.h"

namespace ixo_client {
namespace {

using verbs_spaces::AgentErrorCode;
using verbs_spaces::AgentReplies;
using verbs_spaces::Parsed;
using verbs_spaces::PumpUntil;
using verbs_spaces::Text;

// Sends the profile verbs through Run, or through AgentReplies for an agent, and checks each
// outcome against the engine's own profile list rather than the reply alone. Creation and deletion
// can finish after the reply, so tests pump until the engine shows the change; an empty string
// from EngineIdOf or EngineNameOf means that the profile is not there.
class IxoProfileVerbsTest : public ::testing::Test {
 protected:
  // A failed start ends the test here, before its body uses the coordinator.
  void SetUp() override { ASSERT_TRUE(built_.started()); }
  IxoCoordinator& coordinator() { return built_.coordinator(); }
  std::string Run(const std::string& verb, const std::string& payload) {
    return verbs_spaces::Run(coordinator(), verb, payload);
  }
  // The engine's own list: the id of the profile with that display name.
  std::string EngineIdOf(const std::string& name) {
    std::optional<base::Value> list = ParseJson(built_.engine().ListProfilesJson(), 0, 200);
    // An unreadable list counts as "not there yet", which lets PumpUntil poll this function for a
    // new profile.
    if (!list || !list->GetIfList()) return {};
    for (const base::Value& entry : list->GetList()) {
      // Compared with case, unlike the verbs' check for duplicates: "work" would not find "Work"
      // here.
      if (*entry.GetDict().FindString("name") == name) return *entry.GetDict().FindString("id");
    }
    return {};
  }
  // The reverse lookup, by id. It tells whether a rename arrived and, by coming back empty,
  // whether a deletion did.
  std::string EngineNameOf(const std::string& id) {
    std::optional<base::Value> list = ParseJson(built_.engine().ListProfilesJson(), 0, 200);
    for (const base::Value& entry : list->GetList()) {
      if (*entry.GetDict().FindString("id") == id) return *entry.GetDict().FindString("name");
    }
    return {};
  }
  // "id name agentOnly" of each listed profile.
  std::vector<std::string> Listed() {
    // Goes through the verb, not the engine, so it also covers the agentOnly mark that is joined
    // to each of the engine's entries.
    base::DictValue reply = Parsed(Run("agentSpace.profiles.list", "{}"));
    EXPECT_EQ(reply.FindBool("ok"), true) << Text(reply);
    std::vector<std::string> lines;
    for (const base::Value& entry : *reply.FindList("profiles")) {
      const base::DictValue& p = entry.GetDict();
      EXPECT_NE(p.Find("loaded"), nullptr) << "kept as the engine gave it";
      // One line per profile, such as "Default Person 1 user". An entry whose agentOnly is absent
      // counts as a user's.
      lines.push_back(*p.FindString("id") + " " + *p.FindString("name") + " " +
                      (p.FindBool("agentOnly") == true ? "agent" : "user"));
    }
    return lines;
  }
  // Starts a creation; the engine reports the profile a moment later.
  std::string Create(const std::string& payload) {
    // The reply says that the creation has begun and holds no finished profile. A caller that
    // needs the id must pump until EngineIdOf finds it.
    const std::string reply = Run("agentSpace.profiles.create", payload);
    EXPECT_NE(reply.find(R"("pendingReply")"), std::string::npos) << payload << " " << reply;
    return reply;
  }

  BuiltInCoordinator built_;
};

// Runs the profiles through their whole life in one engine: refusals first, then creations, a
// rename, the two uses that block a deletion, and the deletions. Later parts need the ids and the
// names left by earlier ones.
TEST_F(IxoProfileVerbsTest, ProfilesAreCreatedRenamedAndDeletedUnderTheirRules) {
  // The starting list, compared again after the refusals to show that none of them took effect.
  EXPECT_EQ(Listed(), (std::vector<std::string>{"Default Person 1 user"}));
  struct Case {
    const char* verb;
    const char* payload;
    const char* reply;
  };
  // "PERSON 1" collides with "Person 1", so case is ignored, and displayName works like name. The
  // reserved name is refused to a user profile though no listed profile has it. Deleting Default
  // first asks for confirmation and is refused even with it, so confirm is looked at before the
  // profile. The R"j( form is needed where a name ends in a bracket: the bracket and quote
  // together would close a plain raw string.
  const Case refused[] = {
      {"agentSpace.profiles.create", R"({})", R"({"error":"invalid_payload","ok":false})"},
      {"agentSpace.profiles.create", R"({"name":""})", R"({"error":"invalid_payload","ok":false})"},
      {"agentSpace.profiles.create", R"({"name":5})",
       R"({"error":"invalid_payload","message":"field `name` must be a string","ok":false})"},
      {"agentSpace.profiles.create", R"({"name":"X","agentOnly":"yes"})",
       R"({"error":"invalid_payload","message":"field `agentOnly` must be a boolean","ok":false})"},
      {"agentSpace.profiles.create", R"({"displayName":"PERSON 1"})",
       R"({"error":"duplicate_name","ok":false})"},
      {"agentSpace.profiles.create", R"j({"name":"ixo agent (RESERVED)"})j",
       R"({"error":"duplicate_name","ok":false})"},
      {"agentSpace.profiles.rename", R"({})", R"({"error":"invalid_payload","ok":false})"},
      {"agentSpace.profiles.rename", R"({"id":"Profile 99","name":"X"})",
       R"({"error":"invalid_payload","ok":false})"},
      {"agentSpace.profiles.rename", R"j({"id":"Default","name":"Ixo Agent (reserved)"})j",
       R"({"error":"invalid_payload","ok":false})"},
      {"agentSpace.profiles.rename", R"({"profileId":"Default","displayName":""})",
       R"({"error":"invalid_payload","ok":false})"},
      {"agentSpace.profiles.delete", R"({"id":"Default"})",
       R"({"error":"confirm_required","ok":false})"},
      {"agentSpace.profiles.delete", R"({"id":"Default","confirm":true})",
       R"({"error":"invalid_payload","ok":false})"},
      {"agentSpace.profiles.delete", R"({"id":"Default","confirm":"yes"})",
       R"({"error":"invalid_payload","message":"field `confirm` must be a boolean","ok":false})"},
  };
  for (const Case& c : refused) {
    EXPECT_EQ(Run(c.verb, c.payload), c.reply) << c.verb << " " << c.payload;
  }
  EXPECT_EQ(Listed(), (std::vector<std::string>{"Default Person 1 user"})) << "nothing changed";

  // A user profile; the same name again while it is queued is taken.
  Create(R"({"name":"Work"})");
  // Nothing is pumped between the two calls, so the engine need not list "Work" yet; the queued
  // creation is enough to take the name.
  EXPECT_EQ(Run("agentSpace.profiles.create", R"({"name":"Work"})"),
            R"({"error":"duplicate_name","ok":false})");
  // Fatal, because the id read next goes into the rename and delete payloads.
  ASSERT_TRUE(PumpUntil([&] { return !EngineIdOf("Work").empty(); }));
  const std::string work = EngineIdOf("Work");
  EXPECT_EQ(Run("agentSpace.profiles.create", R"({"name":"work"})"),
            R"({"error":"duplicate_name","ok":false})")
      << "names compare without case";
  // The reserved name is free for an agent-only profile.
  Create(R"j({"name":"Ixo Agent (reserved)","agentOnly":true})j");
  Create(R"({"name":"Scratch","agentOnly":true})");
  // Waits for the engine's entry and for the mark in the preferences, as the profile may be listed
  // before its mark is kept.
  ASSERT_TRUE(PumpUntil([&] {
    return !EngineIdOf("Scratch").empty() &&
           coordinator().preferences().IsAgentOnlyProfile(EngineIdOf("Scratch"), "Scratch");
  }));
  const std::string scratch = EngineIdOf("Scratch");
  // Has no wait of its own: this creation was started before Scratch, which has arrived. The
  // assert below catches it if it has not.
  const std::string reserved = EngineIdOf("Ixo Agent (reserved)");
  ASSERT_FALSE(reserved.empty());
  // The list follows the order of creation, with Default first, and the marks separate the two
  // agent profiles from the user's.
  EXPECT_EQ(Listed(), (std::vector<std::string>{
                          "Default Person 1 user", work + " Work user",
                          reserved + " Ixo Agent (reserved) agent", scratch + " Scratch agent"}));
  // Here the clash is between two agent-only names, again differing in case.
  EXPECT_EQ(Run("agentSpace.profiles.create", R"({"name":"scratch","agentOnly":true})"),
            R"({"error":"duplicate_name","ok":false})")
      << "an agent-only name is compared with every profile";

  // Renames reach the engine.
  EXPECT_EQ(Run("agentSpace.profiles.rename", R"({"id":")" + work + R"(","name":"Job"})"),
            R"({"ok":true})");
  // Read without pumping: the engine has the new name by the time the rename is answered.
  EXPECT_EQ(EngineNameOf(work), "Job");

  // An agent-only profile a hidden Space is bound to stays.
  IxoSpaceManager& manager = *coordinator().services().space_manager().manager();
  // Put into the manager by hand with just an id and the profile it is bound to, which is enough
  // to make the profile count as used.
  IxoSpace hidden;
  hidden.id = "hidden-scratch";
  hidden.profileId = scratch;
  manager.hiddenSpaces.push_back(hidden);
  // No confirm is sent. An agent-only profile does not ask for one, so the refusal is about the
  // use and not the confirmation.
  EXPECT_EQ(Run("agentSpace.profiles.delete", R"({"id":")" + scratch + R"("})"),
            R"({"error":"profile_in_use","ok":false})");
  EXPECT_EQ(EngineNameOf(scratch), "Scratch");
  // Has to go before the shadow is tried, or the next profile_in_use could come from this Space,
  // and the last deletion would be refused too.
  manager.hiddenSpaces.pop_back();

  // So does one a task's shadow window runs in, until the shadow closes.
  auto* agents = dynamic_cast<IxoAgentSpaceManager*>(&coordinator().services().agent_spaces());
  // FindShadow is called on the concrete class, so the cast from the service's type must have
  // worked.
  ASSERT_NE(agents, nullptr);
  // The reply is not looked at; the shadow window comes later and is awaited through FindShadow.
  Run("agentSpace.shadow.create", R"({"taskId":"keeps-scratch","profileId":")" + scratch + R"("})");
  ASSERT_TRUE(PumpUntil([&] { return agents->FindShadow("keeps-scratch") != nullptr; }))
      << "no shadow window came";
  // Makes sure that the shadow runs in Scratch, without which the refusal below would say nothing
  // about it.
  ASSERT_EQ(agents->FindShadow("keeps-scratch")->profileId, scratch);
  EXPECT_EQ(Run("agentSpace.profiles.delete", R"({"id":")" + scratch + R"("})"),
            R"({"error":"profile_in_use","ok":false})");
  EXPECT_EQ(EngineNameOf(scratch), "Scratch") << "the shadow's profile was deleted under it";
  Run("agentSpace.shadow.close", R"({"taskId":"keeps-scratch"})");
  // Closing takes time as well. A deletion sent before the shadow is gone could still meet
  // profile_in_use.
  ASSERT_TRUE(PumpUntil([&] { return agents->FindShadow("keeps-scratch") == nullptr; }));
  EXPECT_EQ(Run("agentSpace.profiles.delete", R"({"id":")" + scratch + R"("})"),
            R"({"ok":true,"profileId":")" + scratch + R"("})");
  EXPECT_TRUE(PumpUntil([&] { return EngineNameOf(scratch).empty(); }));
  // Asked with the id saved earlier, since the engine can no longer give it.
  EXPECT_FALSE(coordinator().preferences().IsAgentOnlyProfile(scratch, ""))
      << "the agent-only mark goes with it";

  // A user profile in-process: only confirmed.
  EXPECT_EQ(Run("agentSpace.profiles.delete", R"({"id":")" + work + R"("})"),
            R"({"error":"confirm_required","ok":false})");
  // Still there under its new name after the unconfirmed call.
  EXPECT_EQ(EngineNameOf(work), "Job");
  // The reply is a bare ok, while the agent-only deletion above also named the profileId.
  EXPECT_EQ(Run("agentSpace.profiles.delete", R"({"id":")" + work + R"(","confirm":true})"),
            R"({"ok":true})");
  EXPECT_TRUE(PumpUntil([&] { return EngineNameOf(work).empty(); }));
  // The reserved profile was not deleted, so it remains beside Default and shows that the two
  // deletions hit their own targets.
  EXPECT_EQ(Listed(), (std::vector<std::string>{"Default Person 1 user",
                                                reserved + " Ixo Agent (reserved) agent"}));
}

// An agent's creation is answered once the engine reports the profile; it
// may delete only agent-only profiles.
TEST_F(IxoProfileVerbsTest, AnAgentCreatesItsOwnProfileAndCannotDeleteTheUsers) {
  // Profile creation and deletion are user-space verbs for an agent, so access alone would not be
  // enough.
  coordinator().preferences().SetCdpAgentAccessEnabled(true);
  coordinator().preferences().SetAgentUserSpaceOperationsEnabled(true);
  // One batch, run in order: the second name differs from the first in case alone, the list shows
  // what the two creations left, and the deletions try Default, an id that no profile has, and
  // Default again with confirm.
  const base::ListValue replies = AgentReplies(
      coordinator(),
      R"([{"type":"agentSpace.profiles.create","payload":{"name":"Agent Work","agentOnly":true}},)"
      R"({"type":"agentSpace.profiles.create","payload":{"name":"AGENT WORK","agentOnly":true}},)"
      R"({"type":"agentSpace.profiles.list"},)"
      R"({"type":"agentSpace.profiles.delete","payload":{"id":"Default"}},)"
      R"({"type":"agentSpace.profiles.delete","payload":{"id":"Profile 77"}},)"
      R"({"type":"agentSpace.profiles.delete","payload":{"id":"Default","confirm":true}}])");
  ASSERT_EQ(replies.size(), 6u);
  EXPECT_EQ(AgentErrorCode(replies[0]), "") << Text(replies[0].GetDict());
  // No pump is needed, because the agent's reply was held back until the engine had the profile.
  const std::string made = EngineIdOf("Agent Work");
  ASSERT_FALSE(made.empty());
  // The whole result as text. base::DictValue keeps its keys sorted, so agentOnly comes before
  // profileId.
  EXPECT_EQ(Text(*replies[0].GetDict().FindDict("result")),
            R"({"agentOnly":true,"profileId":")" + made + R"("})");
  // The specific reason of a refusal sits under error.details, apart from the general error code.
  EXPECT_EQ(*replies[1].GetDict().FindStringByDottedPath("error.details.reason"), "duplicate_name")
      << Text(replies[1].GetDict());
  const base::ListValue* listed = replies[2].GetDict().FindListByDottedPath("result.profiles");
  ASSERT_NE(listed, nullptr);
  // Default and the one new profile: the refused duplicate added nothing.
  ASSERT_EQ(listed->size(), 2u);
  EXPECT_EQ(*(*listed)[1].GetDict().FindString("id"), made);
  EXPECT_EQ((*listed)[1].GetDict().FindBool("agentOnly"), true);
  // FindBool gives an empty optional for an absent key, so this also requires that a user profile
  // carries an explicit false.
  EXPECT_EQ((*listed)[0].GetDict().FindBool("agentOnly"), false);
  // The same call from the user is answered with confirm_required. An agent is told that the
  // profile is not its to delete, and confirm in the last call does not alter that.
  EXPECT_EQ(*replies[3].GetDict().FindStringByDottedPath("error.details.reason"),
            "profile_not_agent_only");
  EXPECT_EQ(*replies[4].GetDict().FindStringByDottedPath("error.details.reason"), "unknown_profile");
  EXPECT_EQ(*replies[5].GetDict().FindStringByDottedPath("error.details.reason"),
            "profile_not_agent_only")
      << "confirming changes nothing for an agent";
  EXPECT_EQ(EngineNameOf("Default"), "Person 1");
  // The mark is in the preferences as well as in the reply.
  EXPECT_TRUE(coordinator().preferences().IsAgentOnlyProfile(made, "Agent Work"));
}

// With the user's Spaces closed to agents every user-space verb is refused,
// the profile list (an agent-Space verb) still answers, and the test rig's
// own verbs are never an agent's.
TEST_F(IxoProfileVerbsTest, TheUserSpaceSettingAndTheTestRigGateAgents) {
  coordinator().preferences().SetCdpAgentAccessEnabled(true);
  // The refusals below depend on this setting being off, so the starting value is checked and not
  // assumed.
  ASSERT_FALSE(coordinator().preferences().data().agent_user_space_operations_enabled);
  // Reading verbs such as pinned.list and scope.get are here beside the changing ones: with the
  // setting off an agent may not look either.
  const char* refused[] = {
      "agentSpace.urlRules.list",     "agentSpace.urlRules.add",    "agentSpace.urlRules.update",
      "agentSpace.pinned.scope.get",  "agentSpace.pinned.scope.set", "agentSpace.pinned.list",
      "agentSpace.pinned.add",        "agentSpace.pinned.remove",   "agentSpace.profiles.create",
      "agentSpace.profiles.rename",   "agentSpace.profiles.delete",
  };
  // These answer with a different code from the group above, which shows that they are held back
  // by a gate of their own.
  const char* rig_only[] = {
      "agentSpace.screenshot.capture", "agentSpace.screenshot.state",
      "agentSpace.screenshot.export",  "agentSpace.screenshot.close",
      "agentSpace.sitePreview.state",  "agentSpace.sitePreview.inject",
      "agentSpace.sitePreview.setSettings",
  };
  std::string calls = "[";
  for (const char* verb : refused) {
    // One payload with the fields of many verbs, so a refusal is not owed to an absent field. Each
    // entry ends in a comma, and the profiles.list call appended last closes the array without
    // one.
    calls += std::string(R"({"type":")") + verb + R"(","payload":{"name":"N","spaceId":"x","host":"h.test","id":"0","guid":"g","scope":"app"}},)";
  }
  for (const char* verb : rig_only) {
    // The raw string keeps both backslashes, which JSON then reads as one.
    calls += std::string(R"({"type":")") + verb + R"(","payload":{"format":"png","path":"C:\\x.png","windowId":1,"url":"u"}},)";
  }
  calls += R"({"type":"agentSpace.profiles.list"}])";
  const base::ListValue replies = AgentReplies(coordinator(), calls);
  // 11 refused verbs, 7 of the rig and 1 list make 19 replies. The rig's start at index 11 and the
  // list's is at 18.
  const size_t count = std::size(refused) + std::size(rig_only) + 1;
  ASSERT_EQ(replies.size(), count);
  for (size_t i = 0; i < std::size(refused); ++i) {
    EXPECT_EQ(AgentErrorCode(replies[i]), "user_space_operations_disabled") << refused[i];
  }
  for (size_t i = 0; i < std::size(rig_only); ++i) {
    EXPECT_EQ(AgentErrorCode(replies[std::size(refused) + i]), "test_rig_only") << rig_only[i];
  }
  EXPECT_EQ(AgentErrorCode(replies[count - 1]), "");
  // The payloads asked for a rule on h.test, the scope "app" and a profile named "N"; these three
  // checks show that no such change came through behind the error codes.
  EXPECT_EQ(coordinator().services().url_rule_router().RuleEntries().size(), 0u);
  EXPECT_EQ(coordinator().local_store().pinnedTabScope(), PinnedScope::kProfile);
  EXPECT_TRUE(EngineIdOf("N").empty());
}

}  // namespace
}  // namespace ixo_client
