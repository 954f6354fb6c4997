// The shadow window verbs, in-process and from a real agent through the
// relay: a hidden window bound to a task is created once per task and
// incognito flag, kept alive, opened into, listed to its owner only and
// closed, and the switch for agent work in the user's Spaces holds all but
// the close.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "control_peers/ixo_control_peers_test_util.h"
#include "coordinator/ixo_built_in_coordinator.h"
#include "ixo_agent_space_manager.h"
#include "ixo_control_dispatcher_holder.h"
#include "ixo_control_server_holder.h"
#include "ixo_json_reader.h"
#include "ixo_json_writer.h"

namespace ixo_client {
namespace {

// Used both in failure messages and in exact comparisons such as `{"ok":true}`, so those checks
// also pin the member order and the spacing of the written JSON. A dict that can't be written
// gives "?".
std::string Text(const base::DictValue& dict) {
  return WriteJsonToString(dict, kJsonDepthLimit).value_or("?");
}

// Text that isn't a JSON object gives an empty dict, so a broken reply shows up in the tests as
// missing fields and not as a crash.
base::DictValue Parse(const std::string& text) {
  std::optional<base::DictValue> dict = ParseJsonDict(text, 0, kJsonDepthLimit);
  return dict ? std::move(*dict) : base::DictValue();
}

// The tests need the concrete manager for `FindShadow` and `shadows()`, so the coordinator must be
// one whose Space service is an IxoAgentSpaceManager.
IxoAgentSpaceManager& ManagerOf(IxoCoordinator& coordinator) {
  return *dynamic_cast<IxoAgentSpaceManager*>(&coordinator.services().agent_spaces());
}

// Goes through the holder because `WaitPendingReply` is called on the dispatcher itself, while
// `RunVerbText` is reached through the service.
IxoControlDispatcher& DispatcherOf(IxoCoordinator& coordinator) {
  return *static_cast<IxoControlDispatcherHolder&>(coordinator.services().control_dispatcher())
              .dispatcher();
}

IxoControlServer& ServerOf(IxoCoordinator& coordinator) {
  return static_cast<IxoControlServerHolder&>(coordinator.services().control_server()).server();
}

// Compares the whole URL with the engine's current record of the window. No record gives false,
// and a tab without a URL is passed over, so it can be polled before the window or tab is there.
bool HasUrl(ixo_engine::IxoStandInFramework& engine, int64_t window, const std::string& url) {
  const ixo_framework::EngineWindowRecord* record = engine.GetWindowSnapshot(window, false);
  for (uint64_t i = 0; record && i < record->tab_count; ++i) {
    if (record->tabs[i].url && url == record->tabs[i].url) return true;
  }
  return false;
}

// The client's own create: the pending reply completed when the window came.
base::DictValue CreateInProcess(IxoCoordinator& coordinator, const std::string& task_id) {
  // The id is put into the JSON unescaped, so it must hold no quotes or backslashes: "sh-1" sends
  // `{"taskId":"sh-1"}`.
  const base::DictValue first = Parse(coordinator.services().control_dispatcher().RunVerbText(
      "agentSpace.shadow.create", R"({"taskId":")" + task_id + R"("})", 0, 0));
  // A reply without `pendingReply` is already final, such as a refusal, and is handed back as it
  // is.
  const std::optional<int> pending = first.FindInt("pendingReply");
  if (!pending) return first.Clone();
  // The window arrives through messages on this thread, so they are pumped until the manager has
  // the record. Only then is the reply collected, with a short wait of its own.
  ixo_test::PumpMessagesUntil(
      [&] { return ManagerOf(coordinator).FindShadow(task_id) != nullptr; }, 10'000);
  return Parse(DispatcherOf(coordinator).WaitPendingReply(*pending, 2'000));
}

// Null when the list is missing, the index is past its end or the entry isn't a dict. The pointer
// reaches into `out`, so it lasts no longer than that dict.
const base::DictValue* ReplyAt(const base::DictValue& out, size_t i) {
  const base::ListValue* replies = out.FindList("replies");
  return replies && i < replies->size() ? (*replies)[i].GetIfDict() : nullptr;
}

// Replies through the relay nest the code under `error.code`, while in-process ones carry `error`
// as a plain string. A null or successful reply gives "(none)", which matches no code expected
// here.
std::string ErrorCode(const base::DictValue* reply) {
  const std::string* code = reply ? reply->FindStringByDottedPath("error.code") : nullptr;
  return code ? *code : std::string("(none)");
}

// One refused call and the answer expected for it. An empty `message` means the reply must have no
// message, or an empty one.
struct Case {
  const char* verb;
  const char* payload;
  const char* error;
  const char* message;
};

// Works through one shadow's whole life in order: refused calls, create, repeated create, ping,
// tab, list and close. The steps share `window` and `shadow`, so each relies on the state the ones
// before it left.
TEST(IxoShadowWindowVerbsTest, AShadowIsMadeOncePerTaskKeptAliveOpenedIntoAndClosed) {
  BuiltInCoordinator built;
  ASSERT_TRUE(built.started());
  IxoCoordinator& coordinator = built.coordinator();
  IxoControlDispatcherService& verbs = coordinator.services().control_dispatcher();
  const auto run = [&](const char* verb, const std::string& payload) {
    return Parse(verbs.RunVerbText(verb, payload, 0, 0));
  };
  IxoAgentSpaceManager& manager = ManagerOf(coordinator);

  // The first seven fail on the payload, the last four are well formed but name a task without a
  // shadow. A wrong `profileName` is reported under `profileId`. Listing an unknown task is an
  // error, whereas listing without a task gives an empty list, as the end of this test shows.
  const Case cases[] = {
      {"agentSpace.shadow.create", "{}", "invalid_payload", "missing required field `taskId`"},
      {"agentSpace.shadow.create", R"({"taskId":""})", "invalid_payload",
       "field `taskId` must not be empty"},
      {"agentSpace.shadow.create", R"({"taskId":"s","incognito":"yes"})", "invalid_payload",
       "field `incognito` must be a boolean"},
      {"agentSpace.shadow.create", R"({"taskId":"s","profileName":5})", "invalid_payload",
       "field `profileId` must be a string"},
      {"agentSpace.shadow.openTab", R"({"taskId":"s"})", "invalid_payload",
       "missing required field `url`"},
      {"agentSpace.shadow.ping", R"({"taskId":"s","ttlSeconds":"9"})", "invalid_payload",
       "field `ttlSeconds` must be a number"},
      {"agentSpace.shadow.close", R"({"taskId":7})", "invalid_payload",
       "field `taskId` must be a string"},
      {"agentSpace.shadow.openTab", R"({"taskId":"none","url":"https://a.test/"})",
       "unknown_task", ""},
      {"agentSpace.shadow.ping", R"({"taskId":"none"})", "unknown_task", ""},
      {"agentSpace.shadow.close", R"({"taskId":"none"})", "unknown_task", ""},
      {"agentSpace.shadow.list", R"({"taskId":"none"})", "unknown_task", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.verb) + " " + c.payload);
    const base::DictValue reply = Parse(verbs.RunVerbText(c.verb, c.payload, 0, 0));
    // `FindBool` gives an optional, so a reply with no `ok` at all fails here instead of passing
    // as false.
    EXPECT_EQ(reply.FindBool("ok"), false) << Text(reply);
    const std::string* error = reply.FindString("error");
    EXPECT_EQ(error ? *error : "", c.error) << Text(reply);
    const std::string* message = reply.FindString("message");
    EXPECT_EQ(message ? *message : "", c.message) << Text(reply);
  }
  EXPECT_TRUE(manager.shadows().empty()) << "a refused create made a shadow";

  const base::DictValue created = CreateInProcess(coordinator, "sh-1");
  SCOPED_TRACE(Text(created));
  ASSERT_EQ(created.FindBool("ok"), true);
  // Kept as a pointer so that the later checks read the live deadline after each ping. It must not
  // be used once the shadow is closed.
  ShadowWindowRecord* shadow = manager.FindShadow("sh-1");
  ASSERT_NE(shadow, nullptr);
  const int64_t window = shadow->windowId;
  // Window ids travel as JSON numbers, so both sides are compared as doubles. A missing id counts
  // as 0 and fails.
  EXPECT_EQ(created.FindDouble("windowId").value_or(0), static_cast<double>(window));
  EXPECT_EQ(created.FindBool("incognito"), false);
  ASSERT_NE(coordinator.shell_table().FindByKey(window), nullptr) << "the shadow has no shell";

  // Again with the same flag: the same window at once; the other flag is refused.
  base::DictValue again = run("agentSpace.shadow.create", R"({"taskId":"sh-1"})");
  EXPECT_EQ(again.FindBool("ok"), true) << Text(again);
  EXPECT_EQ(again.FindDouble("windowId").value_or(0), static_cast<double>(window));
  EXPECT_EQ(again.FindBool("incognito"), false);
  EXPECT_EQ(again.FindBool("agentProfile"), std::nullopt);
  // The mismatch is refused outright: the existing shadow is neither replaced nor joined by a
  // second one, as the count below confirms.
  again = run("agentSpace.shadow.create", R"({"taskId":"sh-1","incognito":true})");
  EXPECT_EQ(again.FindString("error") ? *again.FindString("error") : "",
            "shadow_incognito_mismatch");
  EXPECT_EQ(manager.shadows().size(), 1u);

  // A short ping never shortens the keep-alive; a long one is capped at an hour.
  const uint64_t deadline = shadow->keepAliveDeadline;
  // Ticks are milliseconds here. The new deadline is over 100 seconds off, so a 10-second ping
  // would land before it and must leave it unchanged.
  EXPECT_GT(deadline, coordinator.agents().AgentTickNow() + 100'000);
  EXPECT_EQ(Text(run("agentSpace.shadow.ping", R"({"taskId":"sh-1","ttlSeconds":10})")),
            R"({"ok":true})");
  EXPECT_EQ(shadow->keepAliveDeadline, deadline);
  // The clock is read before and after the ping because its exact moment is unknown. 90000 seconds
  // would be 25 hours, but the deadline has to fall one hour after some moment between the two
  // readings.
  const uint64_t before = coordinator.agents().AgentTickNow();
  run("agentSpace.shadow.ping", R"({"taskId":"sh-1","ttlSeconds":90000})");
  EXPECT_GE(shadow->keepAliveDeadline, before + 3'600'000);
  EXPECT_LE(shadow->keepAliveDeadline, coordinator.agents().AgentTickNow() + 3'600'000);

  EXPECT_EQ(Text(run("agentSpace.shadow.openTab",
                     R"({"taskId":"sh-1","url":"https://shadow.test/page"})")),
            R"({"ok":true})");
  // The verb's ok comes before the tab is known to exist, so the engine's own record is polled for
  // it.
  EXPECT_TRUE(ixo_test::PumpMessagesUntil(
      [&] { return HasUrl(built.engine(), window, "https://shadow.test/page"); }, 5'000))
      << "the tab did not open in the shadow window";

  // Listed with its fields, under both records.
  const base::DictValue listed = run("agentSpace.shadow.list", "{}");
  const base::ListValue* shadows = listed.FindList("shadows");
  ASSERT_NE(shadows, nullptr) << Text(listed);
  ASSERT_EQ(shadows->size(), 1u);
  const base::DictValue& entry = *(*shadows)[0].GetIfDict();
  EXPECT_EQ(*entry.FindString("taskId"), "sh-1");
  EXPECT_EQ(entry.FindDouble("windowId").value_or(0), static_cast<double>(window));
  EXPECT_EQ(*entry.FindString("profileId"), shadow->profileId);
  EXPECT_EQ(entry.FindBool("incognito"), false);
  EXPECT_EQ(entry.FindDouble("createdAt").value_or(0), static_cast<double>(shadow->createdAt));
  // With a single shadow, the list narrowed to its task must equal the full list to the letter.
  EXPECT_EQ(Text(run("agentSpace.shadow.list", R"({"taskId":"sh-1"})")), Text(listed));

  // Closed: the entry and its window go; a second close finds nothing.
  EXPECT_EQ(Text(run("agentSpace.shadow.close", R"({"taskId":"sh-1"})")), R"({"ok":true})");
  // The record is gone as soon as the verb returns, with no messages pumped. The shell window
  // follows through messages, hence the wait after this.
  EXPECT_EQ(manager.FindShadow("sh-1"), nullptr);
  EXPECT_TRUE(ixo_test::PumpMessagesUntil(
      [&] { return coordinator.shell_table().FindByKey(window) == nullptr; }, 5'000))
      << "the closed shadow's window stayed";
  const base::DictValue closed = run("agentSpace.shadow.close", R"({"taskId":"sh-1"})");
  EXPECT_EQ(closed.FindString("error") ? *closed.FindString("error") : "", "unknown_task");
  EXPECT_EQ(Text(run("agentSpace.shadow.list", "{}")), R"({"ok":true,"shadows":[]})");
}

// An agent sees and drives only its own shadows; with agent work in the
// user's Spaces switched off it makes, lists and pings none, while a close
// is never held back.
TEST(IxoShadowWindowVerbsTest, AnAgentKeepsToItsOwnShadowsAndTheSwitchHoldsAllButClose) {
  BuiltInCoordinator built;
  ASSERT_TRUE(built.started());
  IxoCoordinator& coordinator = built.coordinator();
  // Both are on for the first batch, so its refusals come from ownership or the payload and not
  // from the switch.
  coordinator.preferences().SetCdpAgentAccessEnabled(true);
  coordinator.preferences().SetAgentUserSpaceOperationsEnabled(true);
  IxoAgentSpaceManager& manager = ManagerOf(coordinator);
  // Made in-process, so this shadow has an owner other than the agent that connects later.
  ASSERT_EQ(CreateInProcess(coordinator, "rig-sh").FindBool("ok"), true);
  // Copied as a number, to show later that the agent's refused ping left it alone.
  const uint64_t rig_deadline = manager.FindShadow("rig-sh")->keepAliveDeadline;
  IxoControlServer& server = ServerOf(coordinator);
  ixo_test::ControlRelay relay(server.pipe_name());
  // Replies are read by their place in this list, 0 to 6, and later calls lean on earlier ones:
  // the tab at 4 and the mismatch at 6 need the shadow made at 0. Adding or moving a call shifts
  // the indexes below.
  std::optional<base::DictValue> out = ixo_test::RunAgentCalls(
      relay.port(), server.token_for_testing(),
      R"([{"type":"agentSpace.shadow.create","payload":{"taskId":"ag-sh"}},)"
      R"({"type":"agentSpace.shadow.create","payload":{"taskId":"rig-sh"}},)"
      R"({"type":"agentSpace.shadow.list","payload":{}},)"
      R"({"type":"agentSpace.shadow.ping","payload":{"taskId":"rig-sh","ttlSeconds":3600}},)"
      R"({"type":"agentSpace.shadow.openTab","payload":{"taskId":"ag-sh","url":"https://ag.test/"}},)"
      R"({"type":"agentSpace.shadow.close","payload":{"taskId":"rig-sh"}},)"
      R"({"type":"agentSpace.shadow.create","payload":{"taskId":"ag-sh","incognito":true}}])");
  ASSERT_TRUE(out);
  SCOPED_TRACE(Text(*out));
  const base::DictValue* created = ReplyAt(*out, 0);
  ASSERT_NE(created, nullptr);
  ASSERT_EQ(created->FindBool("ok"), true);
  const ShadowWindowRecord* own = manager.FindShadow("ag-sh");
  ASSERT_NE(own, nullptr);
  const base::Value* window = created->FindByDottedPath("result.windowId");
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->GetIfDouble().value_or(0), static_cast<double>(own->windowId));
  // Creating under a task id that another owner holds is refused, where the owner would have been
  // given the existing window.
  EXPECT_EQ(ErrorCode(ReplyAt(*out, 1)), "not_owner");
  const base::ListValue* listed = ReplyAt(*out, 2)->FindListByDottedPath("result.shadows");
  ASSERT_NE(listed, nullptr);
  // The foreign shadow is left out silently. A list without a task id is narrowed to the caller's
  // own and isn't an error.
  ASSERT_EQ(listed->size(), 1u) << "another owner's shadow was listed";
  EXPECT_EQ(*(*listed)[0].GetIfDict()->FindString("taskId"), "ag-sh");
  EXPECT_EQ(ErrorCode(ReplyAt(*out, 3)), "not_owner");
  EXPECT_EQ(manager.FindShadow("rig-sh")->keepAliveDeadline, rig_deadline);
  EXPECT_EQ(ReplyAt(*out, 4)->FindBool("ok"), true);
  EXPECT_TRUE(ixo_test::PumpMessagesUntil(
      [&] { return HasUrl(built.engine(), own->windowId, "https://ag.test/"); }, 5'000));
  EXPECT_EQ(ErrorCode(ReplyAt(*out, 5)), "not_owner");
  EXPECT_NE(manager.FindShadow("rig-sh"), nullptr);
  // Through the relay the mismatch has the general code `invalid_payload`, and the specific reason
  // moves to `error.details.reason`. In-process, that reason is the error itself.
  EXPECT_EQ(ErrorCode(ReplyAt(*out, 6)), "invalid_payload");
  const std::string* reason = ReplyAt(*out, 6)->FindStringByDottedPath("error.details.reason");
  EXPECT_EQ(reason ? *reason : "", "shadow_incognito_mismatch");

  // Switched off: no new shadow and no listing, but the agent can clean up.
  coordinator.preferences().SetAgentUserSpaceOperationsEnabled(false);
  // Checked without pumping: the records go while the preference is being set, including the
  // shadow made in-process. `own` points to one of them and must not be read from here on.
  EXPECT_TRUE(manager.shadows().empty());
  // Assigning `out` again also ends the use of `created`, `window` and `listed`, which point into
  // the earlier replies.
  out = ixo_test::RunAgentCalls(
      relay.port(), server.token_for_testing(),
      R"([{"type":"agentSpace.shadow.create","payload":{"taskId":"ag-sh-2"}},)"
      R"({"type":"agentSpace.shadow.list","payload":{}},)"
      R"({"type":"agentSpace.shadow.ping","payload":{"taskId":"ag-sh"}},)"
      R"({"type":"agentSpace.shadow.close","payload":{"taskId":"ag-sh"}}])");
  ASSERT_TRUE(out);
  SCOPED_TRACE(Text(*out));
  EXPECT_EQ(ErrorCode(ReplyAt(*out, 0)), "user_space_operations_disabled");
  EXPECT_EQ(manager.FindShadow("ag-sh-2"), nullptr);
  // A refused create must leave nothing behind under its id, neither a shadow in the manager nor a
  // record in the shell table.
  EXPECT_FALSE(coordinator.shell_table().HasTextRecord("ag-sh-2"));
  EXPECT_EQ(ErrorCode(ReplyAt(*out, 1)), "user_space_operations_disabled");
  // "ag-sh" no longer exists by now, yet the ping reports the switch and not an unknown task, so
  // the switch is checked before the task is looked up.
  EXPECT_EQ(ErrorCode(ReplyAt(*out, 2)), "user_space_operations_disabled");
  // Switching off closed every shadow; the close still reaches its handler.
  EXPECT_EQ(ErrorCode(ReplyAt(*out, 3)), "unknown_task");
}

}  // namespace
}  // namespace ixo_client
