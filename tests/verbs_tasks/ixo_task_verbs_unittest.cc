// The agent task and status verbs through the coordinator's own dispatcher
// over the stand-in engine: in-process with a table of payloads whose
// effects are read back from the agent Space manager, and from a real agent
// program through the relay, whose calls on another owner's task are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "control_dispatch/ixo_control_dispatch_fixture.h"
#include "control_peers/ixo_control_peers_test_util.h"
#include "coordinator/ixo_built_in_coordinator.h"
#include "ixo_agent_space_manager.h"
#include "ixo_control_dispatcher.h"
#include "ixo_control_dispatcher_holder.h"
#include "ixo_control_server_holder.h"
#include "ixo_json_reader.h"
#include "ixo_json_writer.h"
#include "ixo_window_request.h"

namespace ixo_client {
namespace {

std::string Text(const base::DictValue& dict) {
  return WriteJsonToString(dict, kJsonDepthLimit).value_or("?");
}

IxoControlDispatcher& DispatcherOf(IxoCoordinator& coordinator) {
  return *static_cast<IxoControlDispatcherHolder&>(coordinator.services().control_dispatcher())
              .dispatcher();
}

IxoAgentSpaceManager& ManagerOf(IxoCoordinator& coordinator) {
  return *dynamic_cast<IxoAgentSpaceManager*>(&coordinator.services().agent_spaces());
}

// A task the client itself owns, with its hidden agent window.
bool OpenRigTask(IxoCoordinator& coordinator, const std::string& task_id) {
  IxoAgentConnection internal;
  internal.capability = IxoAgentConnections::kInternalCapability;
  DispatcherOf(coordinator).connections().RecordTaskOwner(internal, task_id);
  WindowRequest request;
  request.task_id = task_id;
  request.agent_name = "rig";
  if (coordinator.RequestBrowser(WindowRequestKind::kAgentTask, "Default", false, 0,
                                 std::move(request)) == 0) {
    return false;
  }
  return ixo_test::PumpUntil(
      [&] { return ManagerOf(coordinator).FindTask(task_id) != nullptr; });
}

std::string Call(IxoCoordinator& coordinator, const std::string& verb, const std::string& payload) {
  return DispatcherOf(coordinator).RunVerbText(verb, payload, 0, 0);
}

base::DictValue RunDict(IxoCoordinator& coordinator, const std::string& verb,
                        const std::string& payload) {
  return ParseJsonDict(Call(coordinator, verb, payload), 0, kJsonDepthLimit)
      .value_or(base::DictValue());
}

struct Refusal {
  const char* verb;
  const char* payload;
  const char* reply;
};

// Missing, mistyped, empty and unknown arguments each answer their sentence
// or error name, and leave the task as it was.
TEST(IxoTaskVerbsTest, RefusedPayloadsAnswerTheirSentenceAndChangeNothing) {
  BuiltInCoordinator built;
  ASSERT_TRUE(built.started());
  IxoCoordinator& coordinator = built.coordinator();
  ASSERT_TRUE(OpenRigTask(coordinator, "rig-task"));
  IxoAgentSpaceManager& manager = ManagerOf(coordinator);
  const AgentSpaceRecord before = *manager.FindTask("rig-task");
  const std::string entries_250 = [] {
    std::string list = "[";
    for (int i = 0; i < 250; ++i) {
      list += i ? "," : "";
      list += i < 200 ? R"({"text":" "})" : R"({"text":"late"})";
    }
    return list + "]";
  }();
  const std::string late_entries =
      R"({"taskId":"rig-task","entries":)" + entries_250 + "}";
  const Refusal cases[] = {
      {"agentSpace.ping", R"({"taskId":null})",
       R"({"error":"invalid_payload","message":"field `taskId` must be a string","ok":false})"},
      {"agentSpace.ping", R"({"taskId":""})",
       R"({"error":"invalid_payload","message":"field `taskId` must not be empty","ok":false})"},
      {"agentSpace.ping", R"({"taskId":"rig-task","ttlSeconds":"60"})",
       R"({"error":"invalid_payload","message":"field `ttlSeconds` must be a number","ok":false})"},
      {"agentSpace.ping", R"({"taskId":"no-such-task"})", R"({"error":"unknown_task","ok":false})"},
      {"agentSpace.log", R"({"text":"x"})",
       R"({"error":"invalid_payload","message":"missing required field `taskId`","ok":false})"},
      {"agentSpace.log", R"({"taskId":"rig-task","entries":{"text":"x"}})",
       R"({"error":"invalid_payload","message":"field `entries` must be a list","ok":false})"},
      {"agentSpace.log", R"({"taskId":"rig-task","touch":1,"text":"x"})",
       R"({"error":"invalid_payload","message":"field `touch` must be a boolean","ok":false})"},
      {"agentSpace.log", R"({"taskId":"no-such-task","text":"x"})",
       R"({"error":"unknown_task","ok":false})"},
      {"agentSpace.log", R"({"taskId":"rig-task"})", R"({"error":"invalid_payload","ok":false})"},
      {"agentSpace.log", R"({"taskId":"rig-task","entries":[]})",
       R"({"error":"invalid_payload","ok":false})"},
      {"agentSpace.log", R"({"taskId":"rig-task","text":" \t\r\n"})",
       R"({"error":"invalid_payload","ok":false})"},
      {"agentSpace.log", R"({"taskId":"rig-task","entries":[{"detail":"only a detail"},7]})",
       R"({"error":"invalid_payload","ok":false})"},
      {"agentSpace.log",
       R"({"taskId":"rig-task","entries":[{"kind":"activity","agent":"cursor","text":"x"}]})",
       R"({"error":"invalid_payload","ok":false})"},
      {"agentSpace.log", late_entries.c_str(), R"({"error":"invalid_payload","ok":false})"},
      {"agentSpace.markError", R"({"taskId":"rig-task","message":5})",
       R"({"error":"invalid_payload","message":"field `message` must be a string","ok":false})"},
      {"agentSpace.markError", R"({"taskId":"no-such-task"})",
       R"({"error":"unknown_task","ok":false})"},
      {"agentSpace.markError", "{}",
       R"({"error":"invalid_payload","message":"missing required field `taskId`","ok":false})"},
      {"agentSpace.setState", R"({"taskId":"rig-task","state":true})",
       R"({"error":"invalid_payload","message":"field `state` must be a string","ok":false})"},
      {"agentSpace.complete", R"({"taskId":"rig-task","keep":"no"})",
       R"({"error":"invalid_payload","message":"field `keep` must be a boolean","ok":false})"},
      {"agentSpace.userMessage", R"({"taskId":"rig-task"})",
       R"({"error":"invalid_payload","message":"missing required field `text`","ok":false})"},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(std::string(c.verb) + " " + c.payload);
    EXPECT_EQ(Call(coordinator, c.verb, c.payload), c.reply);
  }
  const AgentSpaceRecord* after = manager.FindTask("rig-task");
  ASSERT_NE(after, nullptr) << "a refused call ended the task";
  EXPECT_EQ(after->status, before.status);
  EXPECT_EQ(after->errorMessage, before.errorMessage);
  EXPECT_FALSE(after->errorMark);
  EXPECT_EQ(after->keepAliveDeadline, before.keepAliveDeadline);
}

// Accepted calls change the task as asked: the keep-alive, the log's touch,
// the error mark, the state and the user's messages.
TEST(IxoTaskVerbsTest, AcceptedCallsChangeTheTask) {
  BuiltInCoordinator built;
  ASSERT_TRUE(built.started());
  IxoCoordinator& coordinator = built.coordinator();
  ASSERT_TRUE(OpenRigTask(coordinator, "rig-task"));
  IxoAgentSpaceManager& manager = ManagerOf(coordinator);
  const auto deadline = [&] { return manager.FindTask("rig-task")->keepAliveDeadline; };

  // The liveness probe: the phase and the saves still coalescing.
  coordinator.FlushDeferredSaves();
  base::DictValue probe = RunDict(coordinator, "agentSpace.ping", "{}");
  EXPECT_EQ(Text(probe), std::string(R"({"ok":true,"pendingSaves":0,"phase":")") +
                             LifecycleStateName(coordinator.lifecycle()) + "\"}");
  coordinator.MarkStoreDirty(kStorePreferences);
  coordinator.MarkStoreDirty(kStoreSpaces);
  probe = RunDict(coordinator, "agentSpace.ping", "{}");
  EXPECT_EQ(probe.FindInt("pendingSaves"), 2);

  // The keyed ping: a long ttl is capped at an hour and may shorten.
  uint64_t start = coordinator.AgentTickNow();
  EXPECT_EQ(Call(coordinator, "agentSpace.ping", R"({"taskId":"rig-task","ttlSeconds":7200})"),
            R"({"ok":true})");
  uint64_t end = coordinator.AgentTickNow();
  EXPECT_GE(deadline(), start + 3'600'000);
  EXPECT_LE(deadline(), end + 3'600'000);
  EXPECT_EQ(Call(coordinator, "agentSpace.ping", R"({"taskId":"rig-task","ttlSeconds":2.9})"),
            R"({"ok":true})");
  EXPECT_LE(deadline(), coordinator.AgentTickNow() + 2'000);

  // A log line without touch leaves the keep-alive; with it, two minutes.
  EXPECT_EQ(Call(coordinator, "agentSpace.log",
                R"({"taskId":"rig-task","text":" ","detail":"x","touch":false})"),
            R"({"ok":true})");
  EXPECT_LE(deadline(), coordinator.AgentTickNow() + 2'000);
  start = coordinator.AgentTickNow();
  EXPECT_EQ(Call(coordinator, "agentSpace.log",
                R"({"taskId":"rig-task","entries":[7,{"kind":"activity","agent":"Claude"}]})"),
            R"({"ok":true})");
  EXPECT_GE(deadline(), start + 120'000);

  // An error mark keeps the task, failed, with the message (or "error").
  EXPECT_EQ(Call(coordinator, "agentSpace.markError", R"({"taskId":"rig-task"})"),
            R"({"ok":true})");
  const AgentSpaceRecord* marked = manager.FindTask("rig-task");
  ASSERT_NE(marked, nullptr);
  EXPECT_EQ(marked->status, "failed");
  EXPECT_EQ(marked->errorMessage, "error");
  EXPECT_TRUE(marked->errorMark);
  EXPECT_EQ(Call(coordinator, "agentSpace.markError",
                R"({"taskId":"rig-task","message":"the form would not send"})"),
            R"({"ok":true})");
  EXPECT_EQ(manager.FindTask("rig-task")->errorMessage, "the form would not send");

  // An unknown state leaves the status; a caption with it still lands.
  EXPECT_EQ(Call(coordinator, "agentSpace.setState",
                R"({"taskId":"rig-task","state":"paused","caption":"Filling the form"})"),
            R"({"ok":true})");
  EXPECT_EQ(manager.FindTask("rig-task")->status, "failed");
  EXPECT_EQ(manager.FindTask("rig-task")->caption, "Filling the form");
  EXPECT_EQ(Call(coordinator, "agentSpace.setState", R"({"taskId":"rig-task","state":"running"})"),
            R"({"ok":true})");
  EXPECT_EQ(manager.FindTask("rig-task")->status, "running");

  // What the user writes is read once, oldest first.
  EXPECT_EQ(Call(coordinator, "agentSpace.userMessage", R"({"taskId":"rig-task","text":"one"})"),
            R"({"ok":true})");
  EXPECT_EQ(Call(coordinator, "agentSpace.userMessage", R"({"taskId":"rig-task","text":"two"})"),
            R"({"ok":true})");
  base::DictValue read =
      RunDict(coordinator, "agentSpace.readUserMessages", R"({"taskId":"rig-task"})");
  const base::ListValue* messages = read.FindList("messages");
  ASSERT_NE(messages, nullptr) << Text(read);
  ASSERT_EQ(messages->size(), 2u);
  EXPECT_EQ(*(*messages)[0].GetIfDict()->FindString("text"), "one");
  EXPECT_EQ(*(*messages)[1].GetIfDict()->FindString("text"), "two");
  read = RunDict(coordinator, "agentSpace.readUserMessages", R"({"taskId":"rig-task"})");
  EXPECT_EQ(Text(read), R"({"messages":[],"ok":true})");
}

// The status verbs in-process: every window and task, every verb name once,
// the engine's profiles with the agent settings, the telemetry pipeline and
// the last 256 tracked events.
TEST(IxoTaskVerbsTest, StatusVerbsReportWhatExists) {
  BuiltInCoordinator built;
  ASSERT_TRUE(built.started());
  IxoCoordinator& coordinator = built.coordinator();
  ASSERT_TRUE(OpenRigTask(coordinator, "rig-task"));

  base::DictValue list = RunDict(coordinator, "agentSpace.list", "{}");
  SCOPED_TRACE(Text(list));
  std::vector<int64_t> windows;
  for (const auto& [id, entry] : coordinator.shell_table().shells()) windows.push_back(id);
  ASSERT_FALSE(windows.empty());
  std::vector<int64_t> listed;
  for (const base::Value& id : *list.FindList("windows")) {
    listed.push_back(static_cast<int64_t>(id.GetIfDouble().value_or(-1)));
  }
  EXPECT_EQ(listed, windows);
  const base::ListValue* tasks = list.FindList("tasks");
  ASSERT_NE(tasks, nullptr);
  ASSERT_EQ(tasks->size(), 1u);
  EXPECT_EQ(*(*tasks)[0].GetIfDict()->FindString("taskId"), "rig-task");
  EXPECT_EQ(list.FindBool("transcriptMirror"), false);

  base::DictValue capabilities = RunDict(coordinator, "agentSpace.capabilities", "{}");
  EXPECT_EQ(WriteJsonToString(*capabilities.Find("capabilities"), kJsonDepthLimit).value_or(""),
            R"(["agentSpace","userSpaceRead","userSpaceWrite","destructive","appSettings",)"
            R"("host","credentialFill","credentialReveal"])");
  EXPECT_EQ(*capabilities.FindString("capabilityId"), "internal");
  const base::ListValue* verbs = capabilities.FindList("verbs");
  ASSERT_NE(verbs, nullptr);
  std::vector<std::string> names;
  for (const base::Value& name : *verbs) names.push_back(name.GetString());
  std::vector<std::string> expected;
  for (const IxoVerbSpec& spec : VerbRegistry()) {
    if (expected.empty() || expected.back() != spec.name) expected.emplace_back(spec.name);
  }
  EXPECT_EQ(names, expected) << "an in-process caller may call every verb, each named once";
  const base::ListValue* codes = capabilities.FindList("errorCodes");
  ASSERT_NE(codes, nullptr);
  ASSERT_EQ(codes->size(), 22u);
  EXPECT_EQ((*codes)[0].GetString(), "invalid_payload");
  EXPECT_EQ((*codes)[21].GetString(), "internal");

  // The engine's profiles, with what the preferences allow agents.
  coordinator.preferences().SetAgentAllowedInProfile("Default", false);
  base::DictValue profiles = RunDict(coordinator, "agentSpace.listProfiles", "{}");
  const base::ListValue* entries = profiles.FindList("profiles");
  ASSERT_NE(entries, nullptr) << Text(profiles);
  const base::DictValue* first = entries->empty() ? nullptr : (*entries)[0].GetIfDict();
  ASSERT_NE(first, nullptr) << Text(profiles);
  EXPECT_EQ(*first->FindString("profileId"), "Default");
  EXPECT_EQ(first->FindBool("agentSpacesAllowed"), false);
  coordinator.preferences().SetAgentAllowedInProfile("Default", true);
  profiles = RunDict(coordinator, "agentSpace.listProfiles", "{}");
  EXPECT_EQ((*profiles.FindList("profiles"))[0].GetIfDict()->FindBool("agentSpacesAllowed"),
            true);

  // The process's telemetry pipeline answers, not an empty stand-in.
  base::DictValue telemetry = RunDict(coordinator, "agentSpace.telemetry.status", "{}");
  for (const char* key : {"configured", "enabled", "scrubbedProperties", "endpoint", "queued",
                          "sent", "dropped", "failures", "lastStatus", "lastError"}) {
    EXPECT_NE(telemetry.Find(key), nullptr) << key << " in " << Text(telemetry);
  }

  // The last 256 tracked events, oldest first, their properties parsed.
  for (int i = 0; i < 300; ++i) {
    base::DictValue properties;
    properties.Set("i", i);
    coordinator.Track("rig", "event_" + std::to_string(i), std::move(properties));
  }
  base::DictValue analytics = RunDict(coordinator, "agentSpace.analytics.list", "{}");
  const base::ListValue* events = analytics.FindList("events");
  ASSERT_NE(events, nullptr);
  ASSERT_EQ(events->size(), 256u);
  EXPECT_EQ(Text(*(*events)[0].GetIfDict()),
            R"({"event":"event_44","module":"rig","properties":{"i":44}})");
  EXPECT_EQ(Text(*(*events)[255].GetIfDict()),
            R"({"event":"event_299","module":"rig","properties":{"i":299}})");
}

const base::DictValue& ReplyAt(const base::ListValue& replies, size_t index) {
  static const base::DictValue none;
  const base::DictValue* reply = index < replies.size() ? replies[index].GetIfDict() : nullptr;
  return reply ? *reply : none;
}

std::string ErrorCode(const base::DictValue& reply) {
  const std::string* code = reply.FindStringByDottedPath("error.code");
  return code ? *code : "(ok)";
}

// A real agent through the relay: its own task is pinged, logged to and
// marked; the client's task is refused as another owner's; its status calls
// show only its own task and the verbs it may call.
TEST(IxoTaskVerbsTest, AnAgentDrivesItsOwnTaskAndIsRefusedAnothers) {
  BuiltInCoordinator built;
  ASSERT_TRUE(built.started());
  IxoCoordinator& coordinator = built.coordinator();
  coordinator.preferences().SetCdpAgentAccessEnabled(true);
  ASSERT_TRUE(OpenRigTask(coordinator, "rig-task"));
  IxoAgentSpaceManager& manager = ManagerOf(coordinator);
  const uint64_t rig_deadline = manager.FindTask("rig-task")->keepAliveDeadline;
  IxoControlServer& server =
      static_cast<IxoControlServerHolder&>(coordinator.services().control_server()).server();
  ixo_test::ControlRelay relay(server.pipe_name());
  std::optional<base::DictValue> out = ixo_test::RunAgentCalls(
      relay.port(), server.token_for_testing(),
      R"([{"type":"agentSpace.create","payload":{"taskId":"own","profileId":"Default","agentName":"codex"}},)"
      R"({"type":"agentSpace.ping","payload":{"taskId":"rig-task","ttlSeconds":3600}},)"
      R"({"type":"agentSpace.ping","payload":{"taskId":"own","ttlSeconds":3600}},)"
      R"({"type":"agentSpace.markError","payload":{"taskId":"rig-task","message":"x"}},)"
      R"({"type":"agentSpace.markError","payload":{"taskId":"own","message":"stuck"}},)"
      R"({"type":"agentSpace.log","payload":{"taskId":"rig-task","text":"x"}},)"
      R"({"type":"agentSpace.log","payload":{"taskId":"own","text":"step one"}},)"
      R"({"type":"agentSpace.ping"},)"
      R"({"type":"agentSpace.userMessage","payload":{"taskId":"own","text":"hi"}},)"
      R"({"type":"agentSpace.list"},)"
      R"({"type":"agentSpace.capabilities"},)"
      R"({"type":"agentSpace.listProfiles"},)"
      R"({"type":"agentSpace.telemetry.status"},)"
      R"({"type":"agentSpace.analytics.list"},)"
      R"({"type":"agentSpace.ping","payload":{"taskId":""}}])");
  ASSERT_TRUE(out);
  SCOPED_TRACE(Text(*out));
  const base::ListValue* replies = out->FindList("replies");
  ASSERT_NE(replies, nullptr);
  const auto reply = [&](size_t i) -> const base::DictValue& { return ReplyAt(*replies, i); };
  EXPECT_EQ(reply(0).FindBool("ok"), true);
  EXPECT_EQ(ErrorCode(reply(1)), "not_owner");
  EXPECT_EQ(ErrorCode(reply(2)), "(ok)");
  EXPECT_EQ(ErrorCode(reply(3)), "not_owner");
  EXPECT_EQ(ErrorCode(reply(4)), "(ok)");
  EXPECT_EQ(ErrorCode(reply(5)), "not_owner");
  EXPECT_EQ(ErrorCode(reply(6)), "(ok)");
  EXPECT_NE(reply(7).FindStringByDottedPath("result.phase"), nullptr);
  EXPECT_EQ(ErrorCode(reply(8)), "test_rig_only");
  // Only its own task, though every window.
  const base::ListValue* tasks = reply(9).FindListByDottedPath("result.tasks");
  ASSERT_NE(tasks, nullptr);
  ASSERT_EQ(tasks->size(), 1u);
  EXPECT_EQ(*(*tasks)[0].GetIfDict()->FindString("taskId"), "own");
  EXPECT_EQ(reply(9).FindListByDottedPath("result.windows")->size(),
            coordinator.shell_table().shells().size());
  // Without the user-space setting: the three classes every agent holds, the
  // task verbs, not a verb that writes the user's Spaces.
  const base::DictValue* capabilities = reply(10).FindDict("result");
  ASSERT_NE(capabilities, nullptr);
  EXPECT_EQ(WriteJsonToString(*capabilities->Find("capabilities"), kJsonDepthLimit).value_or(""),
            R"(["agentSpace","credentialFill","credentialReveal"])");
  EXPECT_EQ(WriteJsonToString(*capabilities->Find("tasks"), kJsonDepthLimit).value_or(""),
            R"(["own"])");
  std::vector<std::string> verbs;
  for (const base::Value& name : *capabilities->FindList("verbs")) verbs.push_back(name.GetString());
  EXPECT_EQ(std::count(verbs.begin(), verbs.end(), "agentSpace.ping"), 1);
  EXPECT_NE(std::find(verbs.begin(), verbs.end(), "agentSpace.complete"), verbs.end());
  EXPECT_NE(std::find(verbs.begin(), verbs.end(), "agentSpace.shadow.close"), verbs.end());
  EXPECT_EQ(std::find(verbs.begin(), verbs.end(), "agentSpace.shadow.create"), verbs.end());
  EXPECT_EQ(std::find(verbs.begin(), verbs.end(), "agentSpace.spaces.create"), verbs.end());
  EXPECT_EQ(std::find(verbs.begin(), verbs.end(), "agentSpace.analytics.list"), verbs.end());
  const base::ListValue* profiles = reply(11).FindListByDottedPath("result.profiles");
  ASSERT_NE(profiles, nullptr);
  ASSERT_FALSE(profiles->empty());
  EXPECT_EQ(*(*profiles)[0].GetIfDict()->FindString("profileId"), "Default");
  EXPECT_NE(reply(12).FindByDottedPath("result.enabled"), nullptr);
  EXPECT_EQ(ErrorCode(reply(13)), "test_rig_only");
  EXPECT_EQ(ErrorCode(reply(14)), "invalid_payload");
  EXPECT_EQ(*reply(14).FindStringByDottedPath("error.message"),
            "field `taskId` must not be empty");
  // In the product's state: its own task marked, the client's untouched.
  const AgentSpaceRecord* own = manager.FindTask("own");
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->status, "failed");
  EXPECT_EQ(own->errorMessage, "stuck");
  EXPECT_GT(own->keepAliveDeadline, coordinator.AgentTickNow() + 3'000'000);
  const AgentSpaceRecord* rig = manager.FindTask("rig-task");
  ASSERT_NE(rig, nullptr);
  EXPECT_NE(rig->status, "failed");
  EXPECT_TRUE(rig->errorMessage.empty());
  EXPECT_EQ(rig->keepAliveDeadline, rig_deadline);
}

}  // namespace
}  // namespace ixo_client
