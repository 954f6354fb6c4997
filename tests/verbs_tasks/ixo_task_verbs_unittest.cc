// The agent task and status verbs through the coordinator's own dispatcher
// over the stand-in engine: in-process with a table of payloads whose
// effects are read back from the agent Space manager, and from a real agent
// program through the relay, whose calls on another owner's task are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "control_dispatch/ixo_control_dispatch_fixture.h"
#include "control_peers/ixo_control_peers_test_util.h"
#include "coordinator/ixo_built_in_coordinator.h"
#include "coordinator/ixo_coordinator_test_util.h"
#include "ixo_agent_space_manager.h"
#include "ixo_control_dispatcher.h"
#include "ixo_control_dispatcher_holder.h"
#include "ixo_control_server_holder.h"
#include "ixo_engine_profiles_service.h"
#include "ixo_hosted_shell.h"
#include "ixo_json_reader.h"
#include "ixo_json_writer.h"
#include "ixo_preferences.h"
#include "ixo_text_conversion.h"
#include "ixo_window_request.h"

namespace ixo_client {
namespace {

// Dictionary keys are written in sorted order, so the expected texts in this file list them
// alphabetically, such as event, module, properties. A dictionary that cannot be written gives
// "?", which lets a trace message go on and makes an exact comparison fail.
std::string Text(const base::DictValue& dict) {
  return WriteJsonToString(dict, kJsonDepthLimit).value_or("?");
}

// The cast is unchecked: it holds only while the coordinator's control dispatcher service is an
// IxoControlDispatcherHolder. The reference belongs to the coordinator's services, so use it only
// while the coordinator lives.
IxoControlDispatcher& DispatcherOf(IxoCoordinator& coordinator) {
  return *static_cast<IxoControlDispatcherHolder&>(coordinator.services().control_dispatcher())
              .dispatcher();
}

// The service must really be an IxoAgentSpaceManager, because the cast's result is dereferenced
// without a check. The tests read effects through this manager rather than trusting the verb's own
// reply.
IxoAgentSpaceManager& ManagerOf(IxoCoordinator& coordinator) {
  return *dynamic_cast<IxoAgentSpaceManager*>(&coordinator.services().agent_spaces());
}

// A task the client itself owns, with its hidden agent window.
bool OpenRigTask(IxoCoordinator& coordinator, const std::string& task_id) {
  // The owner is recorded under the internal capability before the window is asked for. That
  // ownership is what makes an agent from outside get not_owner for this task in the relay test,
  // while calls made in-process may change it.
  IxoAgentConnection internal;
  internal.capability = IxoAgentConnections::kInternalCapability;
  DispatcherOf(coordinator).connections().RecordTaskOwner(internal, task_id);
  WindowRequest request;
  request.task_id = task_id;
  request.agent_name = "rig";
  // A result of 0 means no request was taken, so the helper gives up at once instead of pumping
  // for a task that cannot come.
  if (coordinator.window_hosting().RequestBrowser(WindowRequestKind::kAgentTask, "Default", false,
                                                  0, std::move(request)) == 0) {
    return false;
  }
  // The task is not expected to exist when the request returns. Messages are pumped until the
  // manager knows it, so a caller that got true may dereference FindTask for this id straight
  // away.
  return ixo_test::PumpUntil(
      [&] { return ManagerOf(coordinator).FindTask(task_id) != nullptr; });
}

// Runs the verb in-process and returns the reply as raw text. Use it where the whole reply
// matters, since comparing text also catches an extra key, which reading single fields through
// RunDict would miss.
std::string Call(IxoCoordinator& coordinator, const std::string& verb, const std::string& payload) {
  return DispatcherOf(coordinator).RunVerbText(verb, payload, 0, 0);
}

// A reply that is no JSON object becomes an empty dictionary, so finding a key in it gives null or
// nullopt. Check such a result before dereferencing it, and print the dictionary with Text to see
// what came.
base::DictValue RunDict(IxoCoordinator& coordinator, const std::string& verb,
                        const std::string& payload) {
  return ParseJsonDict(Call(coordinator, verb, payload), 0, kJsonDepthLimit)
      .value_or(base::DictValue());
}

// The fields are bare pointers that own nothing. A payload built at run time must stay alive in a
// named string for as long as the table is used.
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
  // This is a copy on purpose of the comparison below: the manager's record is live, and a pointer
  // to it would compare the record with itself after the calls.
  const AgentSpaceRecord before = *manager.FindTask("rig-task");
  // Builds 250 entries: numbers 0 to 199 hold only a blank, numbers 200 to 249 hold "late". The
  // call is still expected to be refused as having nothing to log, so text that first appears
  // after 200 entries does not count.
  const std::string entries_250 = [] {
    std::string list = "[";
    for (int i = 0; i < 250; ++i) {
      list += i ? "," : "";
      list += i < 200 ? R"({"text":" "})" : R"({"text":"late"})";
    }
    return list + "]";
  }();
  // Kept as a named string because the table below stores only its c_str() pointer.
  const std::string late_entries =
      R"({"taskId":"rig-task","entries":)" + entries_250 + "}";
  // A missing or mistyped field answers with a sentence naming it; an unknown task, or a log with
  // nothing usable in it, answers with the error name alone. An activity entry is judged by its
  // agent: "cursor" is refused here even with a text, while the next test has "Claude" accepted
  // without one.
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
    // Every case shares the one expectation below, so the trace is what tells which verb and
    // payload failed.
    SCOPED_TRACE(std::string(c.verb) + " " + c.payload);
    EXPECT_EQ(Call(coordinator, c.verb, c.payload), c.reply);
  }
  // The record is looked up again after the calls. Null would mean that a refused call, such as
  // agentSpace.complete with a mistyped keep, had ended the task anyway.
  const AgentSpaceRecord* after = manager.FindTask("rig-task");
  ASSERT_NE(after, nullptr) << "a refused call ended the task";
  EXPECT_EQ(after->status, before.status);
  EXPECT_EQ(after->errorMessage, before.errorMessage);
  EXPECT_FALSE(after->errorMark);
  // The refused ping with ttlSeconds "60" and the refused log with touch 1 both name this task. An
  // unchanged deadline shows that the arguments are checked before the keep-alive is moved.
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
  // Looks the record up on each use, so no pointer is held across verb calls. The task must still
  // exist, as the result is dereferenced unchecked.
  const auto deadline = [&] { return manager.FindTask("rig-task")->keepAliveDeadline; };

  // The liveness probe: the phase and the saves still coalescing.
  coordinator.FlushDeferredSaves();
  // The flush just above clears saves left by the start and by opening the task. Without it the
  // exact count of 0 below would depend on what those steps had marked dirty.
  base::DictValue probe = RunDict(coordinator, "agentSpace.ping", "{}");
  // The phase is taken from the coordinator itself, so the check holds in whichever lifecycle
  // state the start has reached.
  EXPECT_EQ(Text(probe), std::string(R"({"ok":true,"pendingSaves":0,"phase":")") +
                             LifecycleStateName(coordinator.lifecycle()) + "\"}");
  // Two different stores are marked and nothing pumps messages in this test before the next ping,
  // so both should still be waiting and the count is 2.
  coordinator.MarkStoreDirty(kStorePreferences);
  coordinator.MarkStoreDirty(kStoreSpaces);
  probe = RunDict(coordinator, "agentSpace.ping", "{}");
  EXPECT_EQ(probe.FindInt("pendingSaves"), 2);

  // The keyed ping: a long ttl is capped at an hour and may shorten.
  uint64_t start = coordinator.agents().AgentTickNow();
  // Ticks read before and after the call bracket the moment it took effect. The 7200 seconds asked
  // for count as 3600, so the deadline must lie between start + 3,600,000 and end + 3,600,000
  // milliseconds.
  EXPECT_EQ(Call(coordinator, "agentSpace.ping", R"({"taskId":"rig-task","ttlSeconds":7200})"),
            R"({"ok":true})");
  uint64_t end = coordinator.agents().AgentTickNow();
  EXPECT_GE(deadline(), start + 3'600'000);
  EXPECT_LE(deadline(), end + 3'600'000);
  // The 2.9 seconds count as 2, which gives the bound of 2,000 milliseconds from now. The deadline
  // was about an hour away before this call, so the check also shows that a new ttl replaces a
  // longer one.
  EXPECT_EQ(Call(coordinator, "agentSpace.ping", R"({"taskId":"rig-task","ttlSeconds":2.9})"),
            R"({"ok":true})");
  EXPECT_LE(deadline(), coordinator.agents().AgentTickNow() + 2'000);

  // A log line without touch leaves the keep-alive; with it, two minutes.
  EXPECT_EQ(Call(coordinator, "agentSpace.log",
                R"({"taskId":"rig-task","text":" ","detail":"x","touch":false})"),
            R"({"ok":true})");
  // The bound still comes from the ping of 2 seconds. Had the log touched the task, the deadline
  // would be about 120,000 milliseconds ahead and this would fail.
  EXPECT_LE(deadline(), coordinator.agents().AgentTickNow() + 2'000);
  start = coordinator.agents().AgentTickNow();
  // No touch field is sent, so this also shows that leaving it out means touching. The stray 7 is
  // skipped rather than failing the call, because the activity entry beside it is usable.
  EXPECT_EQ(Call(coordinator, "agentSpace.log",
                R"({"taskId":"rig-task","entries":[7,{"kind":"activity","agent":"Claude"}]})"),
            R"({"ok":true})");
  EXPECT_GE(deadline(), start + 120'000);

  // An error mark keeps the task, failed, with the message (or "error").
  EXPECT_EQ(Call(coordinator, "agentSpace.markError", R"({"taskId":"rig-task"})"),
            R"({"ok":true})");
  // This pointer is used only until the next verb call; later checks look the task up again.
  const AgentSpaceRecord* marked = manager.FindTask("rig-task");
  ASSERT_NE(marked, nullptr);
  EXPECT_EQ(marked->status, "failed");
  EXPECT_EQ(marked->errorMessage, "error");
  EXPECT_TRUE(marked->errorMark);
  // A task that already failed takes a second mark, and the new message replaces the default
  // "error" from the first.
  EXPECT_EQ(Call(coordinator, "agentSpace.markError",
                R"({"taskId":"rig-task","message":"the form would not send"})"),
            R"({"ok":true})");
  EXPECT_EQ(manager.FindTask("rig-task")->errorMessage, "the form would not send");

  // An unknown state leaves the status; a caption with it still lands.
  EXPECT_EQ(Call(coordinator, "agentSpace.setState",
                R"({"taskId":"rig-task","state":"paused","caption":"Filling the form"})"),
            R"({"ok":true})");
  // The status is still "failed" from the marks above. The call answered ok all the same, so a
  // caller cannot tell from the reply that its state name was not known.
  EXPECT_EQ(manager.FindTask("rig-task")->status, "failed");
  EXPECT_EQ(manager.FindTask("rig-task")->caption, "Filling the form");
  // "failed" is not final: a known state moves the task on from it.
  EXPECT_EQ(Call(coordinator, "agentSpace.setState", R"({"taskId":"rig-task","state":"running"})"),
            R"({"ok":true})");
  EXPECT_EQ(manager.FindTask("rig-task")->status, "running");

  // What the user writes is read once, oldest first.
  EXPECT_EQ(Call(coordinator, "agentSpace.userMessage", R"({"taskId":"rig-task","text":"one"})"),
            R"({"ok":true})");
  EXPECT_EQ(Call(coordinator, "agentSpace.userMessage", R"({"taskId":"rig-task","text":"two"})"),
            R"({"ok":true})");
  // Both messages are sent before the first read, so one reply has to carry them together and show
  // their order.
  base::DictValue read =
      RunDict(coordinator, "agentSpace.readUserMessages", R"({"taskId":"rig-task"})");
  const base::ListValue* messages = read.FindList("messages");
  ASSERT_NE(messages, nullptr) << Text(read);
  ASSERT_EQ(messages->size(), 2u);
  EXPECT_EQ(*(*messages)[0].GetIfDict()->FindString("text"), "one");
  EXPECT_EQ(*(*messages)[1].GetIfDict()->FindString("text"), "two");
  // The same call again: the first read took the messages out, so the list is now empty, though
  // the key "messages" is still there.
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
  // Ids are collected in the shell table's own order. The comparison below is between vectors, so
  // the reply must keep that order as well as name the same windows.
  for (const auto& [id, entry] : coordinator.shell_table().shells()) windows.push_back(id);
  // Without this, two empty lists would be equal and the check would prove nothing.
  ASSERT_FALSE(windows.empty());
  std::vector<int64_t> listed;
  for (const base::Value& id : *list.FindList("windows")) {
    // Window ids are 64-bit and may come back from JSON as doubles, so they are read as such. An
    // entry that is no number becomes -1, which shows up as a difference.
    listed.push_back(static_cast<int64_t>(id.GetIfDouble().value_or(-1)));
  }
  EXPECT_EQ(listed, windows);
  const base::ListValue* tasks = list.FindList("tasks");
  ASSERT_NE(tasks, nullptr);
  ASSERT_EQ(tasks->size(), 1u);
  EXPECT_EQ(*(*tasks)[0].GetIfDict()->FindString("taskId"), "rig-task");
  EXPECT_EQ(list.FindBool("transcriptMirror"), false);

  base::DictValue capabilities = RunDict(coordinator, "agentSpace.capabilities", "{}");
  // The list is compared as text, so both its members and their order are fixed here.
  EXPECT_EQ(WriteJsonToString(*capabilities.Find("capabilities"), kJsonDepthLimit).value_or(""),
            R"(["agentSpace","userSpaceRead","userSpaceWrite","destructive","appSettings",)"
            R"("host","credentialFill","credentialReveal"])");
  EXPECT_EQ(*capabilities.FindString("capabilityId"), "internal");
  const base::ListValue* verbs = capabilities.FindList("verbs");
  ASSERT_NE(verbs, nullptr);
  std::vector<std::string> names;
  for (const base::Value& name : *verbs) names.push_back(name.GetString());
  std::vector<std::string> expected;
  // Rows that share a name are folded only when they stand next to each other: A, A, B gives A, B,
  // but A, B, A would give all three. The expectation therefore relies on the registry keeping
  // rows of one name together.
  for (const IxoVerbSpec& spec : VerbRegistry()) {
    if (expected.empty() || expected.back() != spec.name) expected.emplace_back(spec.name);
  }
  EXPECT_EQ(names, expected) << "an in-process caller may call every verb, each named once";
  const base::ListValue* codes = capabilities.FindList("errorCodes");
  ASSERT_NE(codes, nullptr);
  // The count and the two ends pin the list: index 21 is the last of 22 codes. Adding or removing
  // a code means changing this number, and a code added at the end also moves the last index.
  ASSERT_EQ(codes->size(), 22u);
  EXPECT_EQ((*codes)[0].GetString(), "invalid_payload");
  EXPECT_EQ((*codes)[21].GetString(), "internal");

  // The engine's profiles, with what the preferences allow agents.
  coordinator.preferences().SetAgentAllowedInProfile("Default", false);
  // The setting is turned off, read, turned on and read again, which shows that the reply follows
  // the preference at the time of each call and not a copy from the start.
  base::DictValue profiles = RunDict(coordinator, "agentSpace.listProfiles", "{}");
  const base::ListValue* entries = profiles.FindList("profiles");
  ASSERT_NE(entries, nullptr) << Text(profiles);
  // An empty list and an entry that is no dictionary both end as null here, so one assertion
  // covers both before anything is dereferenced.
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
  // Only the presence of the keys is checked, since their values depend on how the pipeline is set
  // up and what it has sent so far.
  for (const char* key : {"configured", "enabled", "scrubbedProperties", "endpoint", "queued",
                          "sent", "dropped", "failures", "lastStatus", "lastError"}) {
    EXPECT_NE(telemetry.Find(key), nullptr) << key << " in " << Text(telemetry);
  }

  // The last 256 tracked events, oldest first, their properties parsed.
  for (int i = 0; i < 300; ++i) {
    // The 300 events are more than the list holds, so they also push out those tracked during the
    // start. What is left belongs to this loop alone.
    base::DictValue properties;
    properties.Set("i", i);
    coordinator.TrackDict("rig", "event_" + std::to_string(i), std::move(properties));
  }
  base::DictValue analytics = RunDict(coordinator, "agentSpace.analytics.list", "{}");
  const base::ListValue* events = analytics.FindList("events");
  ASSERT_NE(events, nullptr);
  // Of the events 0 to 299 the last 256 remain: 300 - 256 = 44, so index 0 is event_44 and index
  // 255 is event_299.
  ASSERT_EQ(events->size(), 256u);
  EXPECT_EQ(Text(*(*events)[0].GetIfDict()),
            R"({"event":"event_44","module":"rig","properties":{"i":44}})");
  EXPECT_EQ(Text(*(*events)[255].GetIfDict()),
            R"({"event":"event_299","module":"rig","properties":{"i":299}})");
}

// The events the start sent are listed under their whole names, a name with
// a blank included, each with its properties.
TEST(IxoTaskVerbsTest, TheStartsEventsAreListedUnderTheirWholeNames) {
  BuiltInCoordinator built;
  ASSERT_TRUE(built.started());
  base::DictValue analytics = RunDict(built.coordinator(), "agentSpace.analytics.list", "{}");
  const base::ListValue* events = analytics.FindList("events");
  ASSERT_NE(events, nullptr) << Text(analytics);
  struct Expected {
    const char* module;
    const char* event;
  };
  // Module and name are matched as separate fields. Splitting a joined text at a blank would break
  // "Application Opened" and leave it unfound here.
  for (const Expected& e : {Expected{"app", "Application Opened"},
                            Expected{"settings", "user_defaults_snapshot"}}) {
    SCOPED_TRACE(e.event);
    const base::DictValue* found = nullptr;
    // The whole list is searched because other events may stand around these two. An entry that is
    // no dictionary or lacks either field is passed over, and if several match, the last one is
    // kept.
    for (const base::Value& value : *events) {
      const base::DictValue* event = value.GetIfDict();
      const std::string* module = event ? event->FindString("module") : nullptr;
      const std::string* name = event ? event->FindString("event") : nullptr;
      if (module && name && *module == e.module && *name == e.event) found = event;
    }
    ASSERT_NE(found, nullptr) << Text(analytics);
    // FindDict gives null for a value of another type too, so properties left as unparsed text
    // would fail here.
    EXPECT_NE(found->FindDict("properties"), nullptr) << Text(*found);
  }
}

// The engine's events keep their module, name and properties apart, whatever
// characters the texts hold: a slash in the module, blanks in the name,
// properties that are empty or no JSON.
TEST(IxoTaskVerbsTest, EngineEventsAreListedWithTheirOwnModuleNameAndProperties) {
  BuiltInCoordinator built;
  ASSERT_TRUE(built.started());
  IxoCoordinator& coordinator = built.coordinator();
  // The last column is the entire entry expected in the list. Properties that are empty or no JSON
  // leave the "properties" key out altogether; they are not turned into an empty dictionary or
  // passed on as text.
  const struct {
    const char* module;
    const char* event;
    const char* properties;
    const char* listed;
  } kEvents[] = {
      {"renderer", "Tab Discarded", "", R"({"event":"Tab Discarded","module":"renderer"})"},
      {"net/http", "request_failed", R"({"code":7})",
       R"({"event":"request_failed","module":"net/http","properties":{"code":7}})"},
      {"app", "Launch 2", "", R"({"event":"Launch 2","module":"app"})"},
      {"app", "Window Closed", "not json", R"({"event":"Window Closed","module":"app"})"},
      {"media", "Cast 1", R"({"devices":1})",
       R"({"event":"Cast 1","module":"media","properties":{"devices":1}})"},
  };
  for (const auto& e : kEvents) {
    SCOPED_TRACE(e.listed);
    // The event goes in through the delegate with its properties as text, unlike TrackDict in the
    // status test, which takes a ready dictionary. This is the path on which the text has to be
    // parsed or dropped.
    coordinator.delegate()->TrackEvent(e.module, e.event, e.properties);
    base::DictValue analytics = RunDict(coordinator, "agentSpace.analytics.list", "{}");
    const base::ListValue* events = analytics.FindList("events");
    ASSERT_NE(events, nullptr) << Text(analytics);
    ASSERT_FALSE(events->empty());
    // The list runs oldest first, so the event just sent is at the end. Reading it after each send
    // keeps the five cases apart.
    const base::DictValue* last = (*events)[events->size() - 1].GetIfDict();
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(Text(*last), e.listed);
  }
}

// Returns a reference, so the fallback has to be static to outlive the call. An index past the end
// and a reply that is no dictionary both read as this shared empty dictionary.
const base::DictValue& ReplyAt(const base::ListValue& replies, size_t index) {
  static const base::DictValue none;
  const base::DictValue* reply = index < replies.size() ? replies[index].GetIfDict() : nullptr;
  return reply ? *reply : none;
}

// Replies through the relay carry the error as an object with code and message, while in-process
// replies hold a plain "error" text. "(ok)" means only that no error.code text was found, which is
// also the case for an empty dictionary.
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
  // Agent access is switched on before the relay and the agent program start, as the agent's calls
  // below depend on it.
  coordinator.preferences().SetCdpAgentAccessEnabled(true);
  ASSERT_TRUE(OpenRigTask(coordinator, "rig-task"));
  IxoAgentSpaceManager& manager = ManagerOf(coordinator);
  // Kept as a number before the agent runs, to compare with at the end of the test.
  const uint64_t rig_deadline = manager.FindTask("rig-task")->keepAliveDeadline;
  IxoControlServer& server =
      static_cast<IxoControlServerHolder&>(coordinator.services().control_server()).server();
  ixo_test::ControlRelay relay(server.pipe_name());
  // Replies are read below by position, 0 to 14 in the order of these calls, so a call put in the
  // middle shifts every index after it. The create comes first because the later calls on "own"
  // need that task.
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
  // The calls come in pairs: 1, 3 and 5 try ping, markError and log on the client's task, and 2, 4
  // and 6 send the same verbs for the agent's own. Only the owner differs in substance, so that is
  // what the refusals turn on.
  EXPECT_EQ(ErrorCode(reply(1)), "not_owner");
  EXPECT_EQ(ErrorCode(reply(2)), "(ok)");
  EXPECT_EQ(ErrorCode(reply(3)), "not_owner");
  EXPECT_EQ(ErrorCode(reply(4)), "(ok)");
  EXPECT_EQ(ErrorCode(reply(5)), "not_owner");
  EXPECT_EQ(ErrorCode(reply(6)), "(ok)");
  // A ping without a payload is the liveness probe, which needs no task and so no owner.
  EXPECT_NE(reply(7).FindStringByDottedPath("result.phase"), nullptr);
  // The agent owns this task and is refused all the same: the restriction lies on the verb, as it
  // does for agentSpace.analytics.list in reply 13.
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
  // Counting, rather than just finding, makes a name listed twice fail as well.
  EXPECT_EQ(std::count(verbs.begin(), verbs.end(), "agentSpace.ping"), 1);
  EXPECT_NE(std::find(verbs.begin(), verbs.end(), "agentSpace.complete"), verbs.end());
  // Closing a shadow is on the list while creating one is not. The last test in the file switches
  // on the user-space setting before its agent calls agentSpace.shadow.create.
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
  // The sentence is the same one the in-process call gives for an empty taskId; only its place in
  // the reply differs.
  EXPECT_EQ(*reply(14).FindStringByDottedPath("error.message"),
            "field `taskId` must not be empty");
  // In the product's state: its own task marked, the client's untouched.
  const AgentSpaceRecord* own = manager.FindTask("own");
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->status, "failed");
  EXPECT_EQ(own->errorMessage, "stuck");
  // The ping asked for 3600 seconds, and the log that followed touches for only 120. A deadline
  // more than 3,000,000 milliseconds ahead shows that the touch did not shorten it, with 600,000
  // milliseconds left for the test's own running time.
  EXPECT_GT(own->keepAliveDeadline, coordinator.agents().AgentTickNow() + 3'000'000);
  const AgentSpaceRecord* rig = manager.FindTask("rig-task");
  ASSERT_NE(rig, nullptr);
  EXPECT_NE(rig->status, "failed");
  EXPECT_TRUE(rig->errorMessage.empty());
  // An exact match: neither the refused ping nor the refused log moved the client's deadline.
  EXPECT_EQ(rig->keepAliveDeadline, rig_deadline);
}

// The ids of the engine's profiles named `name`, in its order.
std::vector<std::string> ProfilesNamed(ixo_engine::IxoStandInFramework& engine,
                                       const std::string& name) {
  // All matching ids are collected because two profiles may share a name. This is how the tests
  // notice a second creation: the list would then hold two ids.
  std::vector<std::string> ids;
  std::optional<base::Value> list = ParseJson(engine.ListProfilesJson(), 0, kJsonDepthLimit);
  // A list that cannot be read gives no ids, the same result as a name nobody uses.
  if (!list || !list->GetIfList()) return ids;
  for (const base::Value& entry : *list->GetIfList()) {
    const base::DictValue* profile = entry.GetIfDict();
    const std::string* id = profile ? profile->FindString("id") : nullptr;
    const std::string* named = profile ? profile->FindString("name") : nullptr;
    if (id && named && *named == name) ids.push_back(*id);
  }
  return ids;
}

// The reply a pending create gets once its window (and maybe its profile)
// came; {} when the create answered at once or nothing came.
base::DictValue AwaitCreated(IxoCoordinator& coordinator, const base::DictValue& first,
                             const std::function<bool()>& arrived) {
  // The first reply carries a number under pendingReply when the create has to wait. Without one
  // there is nothing to collect, and the caller has to look at the first reply itself.
  const std::optional<int> pending = first.FindInt("pendingReply");
  if (!pending) return base::DictValue();
  // Messages are pumped for up to 15 seconds until the window or Space is there, and only then is
  // the reply collected, with 2 more seconds allowed. A failure on the way gives an empty
  // dictionary, so the caller's check for ok fails.
  if (!ixo_test::PumpMessagesUntil(arrived, 15'000)) return base::DictValue();
  return ParseJsonDict(DispatcherOf(coordinator).WaitPendingReply(*pending, 2'000), 0,
                       kJsonDepthLimit)
      .value_or(base::DictValue());
}

// A missing value and one that is no boolean both give nullopt, which stays distinct from a stored
// false.
std::optional<bool> BoolAt(const base::DictValue& dict, const char* path) {
  const base::Value* value = dict.FindByDottedPath(path);
  return value ? value->GetIfBool() : std::nullopt;
}

struct EngineWindow {
  std::string profile;
  bool incognito = false;
};

// Asks the engine itself, so the answer does not rest on the client's record of the window. A
// window the engine does not know reads as "(none)", which keeps it apart from a window whose
// record has no profile text.
EngineWindow EngineWindowOf(ixo_engine::IxoStandInFramework& engine, int64_t window) {
  const ixo_framework::EngineWindowRecord* record = engine.GetWindowSnapshot(window, false);
  if (!record) return {"(none)", false};
  return {record->profile ? record->profile : "", record->incognito != 0};
}

// Asked for the dedicated agent profile before it exists, the client creates
// it once, marks it agent-only and dedicated in the stored preferences, and
// opens the agent's Space window in it; while it is being created every
// create that needs it is busy, and later creates (a Space, a shadow, a
// Space with no profile left to choose) go straight into it.
TEST(IxoTaskVerbsTest, TheDedicatedAgentProfileIsCreatedOnceAndTheSpaceOpensInIt) {
  BuiltInCoordinator built{ixo_engine::IxoStandInFramework::Options()};
  ASSERT_TRUE(built.started());
  // Listed only once made, so the creation stays visible as pending.
  built.engine().SetListCreatedProfilesLateForTesting(true);
  IxoCoordinator& coordinator = built.coordinator();
  IxoAgentSpaceManager& manager = ManagerOf(coordinator);
  // Capturing starts before the first create, because the log line about the creation is looked
  // for right after it.
  ScopedLogCapture log;
  // Starting without such a profile is what makes the single one found later the work of this
  // test's first create.
  ASSERT_TRUE(ProfilesNamed(built.engine(), "Ixo Agent (reserved)").empty());
  EXPECT_EQ(coordinator.agents().AgentProfileName(), "");

  const base::DictValue first = RunDict(
      coordinator, "agentSpace.create",
      R"({"taskId":"ap-1","agentProfile":true,"agentName":"codex","persistent":true})");
  // The create has to answer with a pending number here. AwaitCreated collects the real reply with
  // it further down, after the other calls have been tried.
  ASSERT_TRUE(first.FindInt("pendingReply")) << Text(first);
  EXPECT_NE(log.Text().find("[IxoAgent] creating the dedicated agent profile for ap-1"),
            std::string::npos)
      << log.Text();
  EXPECT_TRUE(coordinator.agents().AgentProfileCreationPending());

  // The task's window waits for the profile: it gets no second one.
  EXPECT_EQ(Call(coordinator, "agentSpace.create", R"({"taskId":"ap-1","profileId":"Default"})"),
            R"({"error":"busy","ok":false})");
  // A shadow under the same task id is refused too, even though it names a profile that already
  // exists.
  EXPECT_EQ(Call(coordinator, "agentSpace.shadow.create",
                 R"({"taskId":"ap-1","profileId":"Default"})"),
            R"({"error":"busy","ok":false})");
  EXPECT_FALSE(coordinator.shell_table().HasTextRecord("ap-1"));

  // Before the engine reports the profile: everything needing it is busy,
  // a create naming another profile is not held back.
  coordinator.preferences().SetAgentAllowedInProfile("Default", false);
  // Default has just been closed to agents, so a create that names no profile has no other one
  // left and must wait for the dedicated one. The last row names Default and gets its own refusal
  // instead of busy, which shows that it was not held up by the creation.
  const Refusal busy[] = {
      {"agentSpace.create", R"({"taskId":"ap-2","agentProfile":true})",
       R"({"error":"busy","ok":false})"},
      {"agentSpace.create", R"({"taskId":"ap-2"})", R"({"error":"busy","ok":false})"},
      {"agentSpace.shadow.create", R"({"taskId":"sh-ap","agentProfile":true})",
       R"({"error":"busy","ok":false})"},
      {"agentSpace.shadow.create", R"({"taskId":"sh-ap"})", R"({"error":"busy","ok":false})"},
      {"agentSpace.create", R"({"taskId":"ap-2","profileId":"Default"})",
       R"({"error":"profile_not_agent_allowed","ok":false})"},
  };
  for (const Refusal& c : busy) {
    SCOPED_TRACE(std::string(c.verb) + " " + c.payload);
    EXPECT_EQ(Call(coordinator, c.verb, c.payload), c.reply);
  }
  // A create refused as busy must not have asked for a profile of its own, and such a request
  // would have left a line with its task id.
  EXPECT_EQ(log.Text().find("dedicated agent profile for ap-2"), std::string::npos);
  EXPECT_EQ(log.Text().find("dedicated agent profile for sh-ap"), std::string::npos);

  const base::DictValue created =
      AwaitCreated(coordinator, first, [&] { return manager.FindTask("ap-1") != nullptr; });
  SCOPED_TRACE(Text(created));
  ASSERT_EQ(created.FindBool("ok"), true);
  EXPECT_EQ(created.FindBool("agentProfile"), true);
  EXPECT_EQ(*created.FindString("ownership"), "agent");
  const std::vector<std::string> reserved = ProfilesNamed(built.engine(), "Ixo Agent (reserved)");
  // Exactly one: the busy creates above did not lead to further profiles.
  ASSERT_EQ(reserved.size(), 1u) << "the engine holds no dedicated agent profile";
  const std::string profile = reserved[0];
  EXPECT_NE(profile, "Default");
  EXPECT_FALSE(coordinator.agents().AgentProfileCreationPending());
  EXPECT_EQ(coordinator.agents().AgentProfileName(), profile);

  // The Space and its window are in the new profile.
  const AgentSpaceRecord* task = manager.FindTask("ap-1");
  ASSERT_NE(task, nullptr);
  // The reply and the manager's record must name the same Space and window, since the caller has
  // only the reply to go by.
  EXPECT_EQ(*created.FindString("spaceId"), task->spaceId);
  EXPECT_EQ(created.FindDouble("windowId").value_or(0), static_cast<double>(task->windowId));
  EXPECT_EQ(task->profileId, profile);
  EXPECT_TRUE(task->persistent);
  EXPECT_EQ(task->agentName, "codex");
  // The record's profileId is the client's view; this reads the profile from the engine's own
  // window.
  EXPECT_EQ(EngineWindowOf(built.engine(), task->windowId).profile, profile);
  IxoHostedShell* shell = coordinator.shell_table().FindByKey(task->windowId);
  ASSERT_NE(shell, nullptr) << "the agent's window got no shell";

  // Marked agent-only and dedicated, in the stored file too; hidden from
  // the people's list and never chosen for an ordinary agent Space.
  EXPECT_TRUE(coordinator.preferences().IsAgentOnlyProfile(profile, ""));
  // Preference changes are saved with a delay, so the file is read only after this flush. Without
  // it the file might still lack the marks.
  coordinator.FlushDeferredSaves();
  const std::optional<base::DictValue> stored = ParseJsonDict(
      ixo_test::ReadFileBytes(built.user_data() + L"\\" +
                              Utf8ToWide(IxoPreferencesStoreTraits::kFileName)),
      0, kJsonDepthLimit);
  ASSERT_TRUE(stored);
  const std::string* fallback = stored->FindString("IxoAgentFallbackProfileId");
  // "(absent)" lets a failure tell a key that was not stored from one that holds another id.
  EXPECT_EQ(fallback ? *fallback : "(absent)", profile);
  const base::ListValue* agent_only = stored->FindList("IxoAgentOnlyProfileIds");
  ASSERT_NE(agent_only, nullptr);
  EXPECT_NE(std::find(agent_only->begin(), agent_only->end(), base::Value(profile)),
            agent_only->end());
  // The profile is agent-only, so it must be missing from the list shown to the person although
  // the engine lists it.
  for (const ProfileEntry& visible : coordinator.services().profiles().ListVisibleProfiles()) {
    EXPECT_NE(visible.id, profile) << "the agent profile is listed to the person";
  }

  // Seen: the watched agent window, in the new profile.
  coordinator.agents().WatchTask("ap-1", 0);
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] {
        // Visibility alone is not enough: a window placed to the left of the screen is visible to
        // Windows but has its right edge at 0 or below.
        RECT r{};
        return IsWindowVisible(shell->window_handle()) && GetWindowRect(shell->window_handle(), &r) &&
               r.right > 0;
      },
      "the watched agent window on screen"));
  // The picture is taken from the screen, so the window must have painted first.
  ASSERT_TRUE(ixo_test::WaitForPainted(shell->window_handle()));
  RECT shown{};
  ASSERT_TRUE(GetWindowRect(shell->window_handle(), &shown));
  EXPECT_GT(shown.right, 0) << "the watched agent window stayed off screen";
  EXPECT_TRUE(ixo_test::SaveXScreenAreaPng(
      shown, ixo_test::ExeDir() + L"\\dedicated-agent-profile-space.png"));
  // The watch ends before the later creates, so they run without a watched window.
  coordinator.agents().EndWatch(std::string());

  // Later creates reuse it: no second creation, each window in it.
  struct Reuse {
    const char* verb;
    const char* payload;
    const char* task;
    // Chooses where the result is looked up: shadows are found with FindShadow and agent Spaces
    // with FindTask.
    bool shadow;
    bool incognito;
    // Whether the reply says agentProfile, which it does only when the caller asked for that
    // profile. The rows ap-3 and sh-ap-2 did not ask, yet land in it because Default is still
    // closed to agents.
    bool agent_profile;
  };
  const Reuse reuses[] = {
      {"agentSpace.create", R"({"taskId":"ap-2","agentProfile":true})", "ap-2", false, false,
       true},
      {"agentSpace.create", R"({"taskId":"ap-3"})", "ap-3", false, false, false},
      {"agentSpace.shadow.create", R"({"taskId":"sh-ap","agentProfile":true,"incognito":true})",
       "sh-ap", true, true, true},
      {"agentSpace.shadow.create", R"({"taskId":"sh-ap-2"})", "sh-ap-2", true, false, false},
  };
  for (const Reuse& r : reuses) {
    SCOPED_TRACE(std::string(r.verb) + " " + r.payload);
    const base::DictValue answer = RunDict(coordinator, r.verb, r.payload);
    // Checked before any message is pumped, while a creation started by this call would still be
    // pending.
    EXPECT_FALSE(coordinator.agents().AgentProfileCreationPending())
        << "a second creation was queued";
    // Each of these creates must still answer with a pending number, since its window has yet to
    // open. An immediate answer would give an empty dictionary and fail the check for ok.
    const base::DictValue done = AwaitCreated(coordinator, answer, [&] {
      return r.shadow ? manager.FindShadow(r.task) != nullptr : manager.FindTask(r.task) != nullptr;
    });
    ASSERT_EQ(done.FindBool("ok"), true) << Text(answer) << " " << Text(done);
    // When the profile was not asked for, the key has to be absent: nullopt does not equal false.
    EXPECT_EQ(done.FindBool("agentProfile"),
              r.agent_profile ? std::optional<bool>(true) : std::nullopt);
    const int64_t window = r.shadow ? manager.FindShadow(r.task)->windowId
                                    : manager.FindTask(r.task)->windowId;
    const EngineWindow engine_window = EngineWindowOf(built.engine(), window);
    EXPECT_EQ(engine_window.profile, profile);
    EXPECT_EQ(engine_window.incognito, r.incognito);
    EXPECT_EQ(log.Text().find(std::string("dedicated agent profile for ") + r.task),
              std::string::npos);
  }
  // The same single id as after the first create, so none of the four calls made another profile.
  EXPECT_EQ(ProfilesNamed(built.engine(), "Ixo Agent (reserved)"),
            std::vector<std::string>{profile});
}

// A profile the user makes for a window of their own is no agent profile:
// while the engine creates it, the agent's create verbs go on.
TEST(IxoTaskVerbsTest, AUsersOwnProfileCreationLeavesTheAgentCreatesFree) {
  BuiltInCoordinator built{ixo_engine::IxoStandInFramework::Options()};
  ASSERT_TRUE(built.started());
  // Keeps the created profile out of the list for a while, so the checks below run while the
  // user's creation is still pending.
  built.engine().SetListCreatedProfilesLateForTesting(true);
  IxoCoordinator& coordinator = built.coordinator();
  const int64_t window = built.engine().OpenWindowForTesting(ixo_framework::kUser, "Default",
                                                             "Page", "https://page.test/");
  // The engine's window id is no shell id. The shell table links the two once the window's shell
  // exists, and CreateProfileForWindow takes the shell's id.
  ASSERT_TRUE(ixo_test::PumpMessagesUntil(
      [&] { return coordinator.shell_table().IdForKey(window).has_value(); }, 5000));
  const std::optional<int64_t> shell = coordinator.shell_table().IdForKey(window);
  coordinator.windows().CreateProfileForWindow(*shell, "Work");
  // Makes sure that a creation really is under way. Otherwise the next check would hold for the
  // simple reason that nothing is pending.
  ASSERT_TRUE(coordinator.services().profiles().HasPendingCreations());
  EXPECT_FALSE(coordinator.agents().AgentProfileCreationPending());

  const base::DictValue first = RunDict(
      coordinator, "agentSpace.create",
      R"({"taskId":"own-1","agentProfile":true,"agentName":"codex"})");
  // A pending reply and not busy: if the user's creation counted as the agent's, this create would
  // be refused like those in the test before.
  EXPECT_TRUE(first.FindInt("pendingReply")) << Text(first);
  EXPECT_TRUE(coordinator.agents().AgentProfileCreationPending())
      << "now the agent's own is under way";
}

// The stored id names the dedicated profile only while the engine lists it;
// a listed profile of the reserved name is found again and stored.
TEST(IxoTaskVerbsTest, TheDedicatedProfileIsTheStoredOneOrTheOneOfTheReservedName) {
  BuiltInCoordinator built;
  ASSERT_TRUE(built.started());
  IxoCoordinator& coordinator = built.coordinator();
  IxoAgentSpaceManager& manager = ManagerOf(coordinator);
  // A stored id the engine no longer has does not count.
  coordinator.preferences().MarkAgentOnlyProfile("Profile 404", /*dedicated=*/true);
  // The stored id is "Profile 404", which the engine does not list, so the name reads as empty and
  // not as that id.
  EXPECT_EQ(coordinator.agents().AgentProfileName(), "");

  // Made by the engine, outside any creation the client asked for.
  built.engine().CreateProfile("Ixo Agent (reserved)");
  // The profile does not have to be listed when CreateProfile returns, so messages are pumped
  // until it is. Only then may the first id be taken below.
  ASSERT_TRUE(ixo_test::PumpMessagesUntil(
      [&] { return !ProfilesNamed(built.engine(), "Ixo Agent (reserved)").empty(); }, 5'000));
  const std::string profile = ProfilesNamed(built.engine(), "Ixo Agent (reserved)")[0];
  // A second wait is needed because the engine listing the profile and the coordinator knowing of
  // it are separate steps.
  ASSERT_TRUE(ixo_test::WaitForState([&] { return coordinator.agents().AgentProfileName() == profile; },
                                     "the coordinator to take the listed profile"));
  EXPECT_EQ(coordinator.agents().AgentProfileName(), profile);
  // The found profile has replaced the stale "Profile 404" in the stored preference.
  EXPECT_EQ(coordinator.preferences().data().agent_fallback_profile_id, profile);

  // Capturing starts only now, so the later check on the log concerns this create alone.
  ScopedLogCapture log;
  const base::DictValue first =
      RunDict(coordinator, "agentSpace.create", R"({"taskId":"found","agentProfile":true})");
  // The profile was found by name, so the create has nothing to wait for but its window.
  EXPECT_FALSE(coordinator.agents().AgentProfileCreationPending());
  const base::DictValue created =
      AwaitCreated(coordinator, first, [&] { return manager.FindTask("found") != nullptr; });
  ASSERT_EQ(created.FindBool("ok"), true) << Text(first) << " " << Text(created);
  EXPECT_EQ(EngineWindowOf(built.engine(), manager.FindTask("found")->windowId).profile, profile);
  EXPECT_EQ(log.Text().find("creating the dedicated agent profile"), std::string::npos);
  EXPECT_EQ(ProfilesNamed(built.engine(), "Ixo Agent (reserved)"),
            std::vector<std::string>{profile});
}

// A profile that does not come in time ends the waiting create with a
// timeout; when it comes later it opens no window, and is found by its
// reserved name for the next create.
TEST(IxoTaskVerbsTest, ADedicatedProfileThatComesTooLateEndsTheCreateWithATimeout) {
  // Declared before the coordinator, whose clock reads it by reference, so that it is destroyed
  // after it. It is atomic so the clock may be read from other threads while the test changes it.
  std::atomic<uint64_t> skew{0};
  BuiltInCoordinator built(BuiltInCoordinator::HiddenEngineWindows(),
                           [&skew] { return GetTickCount64() + skew.load(); });
  ASSERT_TRUE(built.started());
  built.engine().SetListCreatedProfilesLateForTesting(true);
  IxoCoordinator& coordinator = built.coordinator();
  IxoAgentSpaceManager& manager = ManagerOf(coordinator);
  const base::DictValue first =
      RunDict(coordinator, "agentSpace.create", R"({"taskId":"late","agentProfile":true})");
  const std::optional<int> pending = first.FindInt("pendingReply");
  ASSERT_TRUE(pending) << Text(first);
  // Moves the coordinator's clock 21 seconds ahead without waiting, which puts the create past its
  // time limit. Nothing happens until the housekeeping tick below looks at the clock.
  skew = 21'000;
  coordinator.OnHousekeepingTick();
  // This reply has "ok" before "error", unlike the alphabetical replies elsewhere in the file, and
  // it is compared as exact text.
  EXPECT_EQ(DispatcherOf(coordinator).WaitPendingReply(*pending, 2'000),
            R"({"ok":false,"error":"create_timeout"})");
  // With the create ended, the client no longer counts the creation as pending, even though the
  // engine goes on to finish the profile.
  EXPECT_FALSE(coordinator.agents().AgentProfileCreationPending());

  // The engine delivers the profile after the timeout; this waits for that late arrival, which is
  // the case under test.
  ASSERT_TRUE(ixo_test::PumpMessagesUntil(
      [&] { return !ProfilesNamed(built.engine(), "Ixo Agent (reserved)").empty(); }, 5'000));
  // The late profile handled: found by its name, and what it posted handled.
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] {
        return coordinator.agents().AgentProfileName() ==
               ProfilesNamed(built.engine(), "Ixo Agent (reserved)")[0];
      },
      "the coordinator to take the late profile"));
  // A Space opened by mistake would come through posted messages. They are handled first, so that
  // the checks below do not pass merely by being early.
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(manager.FindTask("late"), nullptr) << "the timed-out create still got its Space";
  EXPECT_FALSE(coordinator.shell_table().HasTextRecord("late"));
  EXPECT_EQ(coordinator.agents().AgentProfileName(),
            ProfilesNamed(built.engine(), "Ixo Agent (reserved)")[0]);
}

// A real agent through the relay: its shadow asks for the dedicated profile
// first (incognito), so the profile is made for it; its Space then opens in
// the same profile, and both answers say so.
TEST(IxoTaskVerbsTest, AnAgentsFirstShadowMakesTheDedicatedProfileItsSpaceThenUses) {
  BuiltInCoordinator built;
  ASSERT_TRUE(built.started());
  IxoCoordinator& coordinator = built.coordinator();
  coordinator.preferences().SetCdpAgentAccessEnabled(true);
  // The shadow create needs this setting: without it agentSpace.shadow.create is not among the
  // verbs an agent may call, as the earlier relay test shows.
  coordinator.preferences().SetAgentUserSpaceOperationsEnabled(true);
  IxoAgentSpaceManager& manager = ManagerOf(coordinator);
  IxoControlServer& server =
      static_cast<IxoControlServerHolder&>(coordinator.services().control_server()).server();
  ixo_test::ControlRelay relay(server.pipe_name());
  ScopedLogCapture log;
  // The order of the calls is the point: the shadow comes first and has to make the profile, and
  // the Space then finds it there. The two listing calls come last to show the state after both.
  std::optional<base::DictValue> out = ixo_test::RunAgentCalls(
      relay.port(), server.token_for_testing(),
      R"([{"type":"agentSpace.shadow.create","payload":{"taskId":"ag-sh","agentProfile":true,"incognito":true}},)"
      R"({"type":"agentSpace.create","payload":{"taskId":"ag-task","agentProfile":true,"agentName":"codex"}},)"
      R"({"type":"agentSpace.shadow.list"},)"
      R"({"type":"agentSpace.listProfiles"}])");
  ASSERT_TRUE(out);
  SCOPED_TRACE(Text(*out));
  const base::ListValue* replies = out->FindList("replies");
  ASSERT_NE(replies, nullptr);
  const auto reply = [&](size_t i) -> const base::DictValue& { return ReplyAt(*replies, i); };
  ASSERT_EQ(reply(0).FindBool("ok"), true);
  EXPECT_EQ(BoolAt(reply(0), "result.agentProfile"), true);
  EXPECT_EQ(BoolAt(reply(0), "result.incognito"), true);
  ASSERT_EQ(reply(1).FindBool("ok"), true);
  EXPECT_EQ(BoolAt(reply(1), "result.agentProfile"), true);
  EXPECT_NE(log.Text().find("[IxoAgent] creating the dedicated agent profile for ag-sh"),
            std::string::npos);
  // Together with the line for ag-sh above, this shows one creation, asked for by the shadow and
  // not repeated for the Space.
  EXPECT_EQ(log.Text().find("dedicated agent profile for ag-task"), std::string::npos);

  const std::vector<std::string> reserved = ProfilesNamed(built.engine(), "Ixo Agent (reserved)");
  ASSERT_EQ(reserved.size(), 1u);
  const std::string profile = reserved[0];
  const ShadowWindowRecord* shadow = manager.FindShadow("ag-sh");
  ASSERT_NE(shadow, nullptr);
  // Profile and incognito are both read from the engine's window, since the reply shows only what
  // the client says about them.
  const EngineWindow shadow_window = EngineWindowOf(built.engine(), shadow->windowId);
  EXPECT_EQ(shadow_window.profile, profile);
  EXPECT_TRUE(shadow_window.incognito);
  const AgentSpaceRecord* task = manager.FindTask("ag-task");
  ASSERT_NE(task, nullptr);
  EXPECT_EQ(task->profileId, profile);
  EXPECT_EQ(EngineWindowOf(built.engine(), task->windowId).profile, profile);
  const base::ListValue* shadows = reply(2).FindListByDottedPath("result.shadows");
  ASSERT_NE(shadows, nullptr);
  ASSERT_EQ(shadows->size(), 1u) << "the agent lost its shadow while the profile was made";
  EXPECT_EQ(*(*shadows)[0].GetIfDict()->FindString("profileId"), profile);
  EXPECT_EQ(coordinator.preferences().data().agent_fallback_profile_id, profile);
  // Its profile list shows the new profile as agent-only.
  const base::ListValue* profiles = reply(3).FindListByDottedPath("result.profiles");
  ASSERT_NE(profiles, nullptr);
  // Stays nullopt when the profile is not listed at all, so the check after the loop fails for a
  // missing entry as well as for one not marked agent-only.
  std::optional<bool> agent_only;
  for (const base::Value& entry : *profiles) {
    const base::DictValue* listed = entry.GetIfDict();
    if (listed && *listed->FindString("profileId") == profile) {
      agent_only = listed->FindBool("agentOnly");
    }
  }
  EXPECT_EQ(agent_only, true);
}

}  // namespace
}  // namespace ixo_client
