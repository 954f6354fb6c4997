/*
 * Binds each task verb name to a member function, which reads its arguments from the call, looks
 * the task up in the agent Space manager and answers with a verb result. Apart from create, the
 * handlers finish within the call, and an unknown task or an absent manager mostly becomes
 * "unknown_task". Create either rebinds a task whose window still has tabs, or files a window
 * request that carries the id of a pending reply. Where no profile is at hand, that request
 * travels inside a profile creation and so waits for the profile first.
 */
#include "ixo_verbs_lifecycle.h"

#include <bit>
#include <optional>
#include <string>
#include <utility>

#include "ixo_agent_space_manager.h"
#include "ixo_agents_controller.h"
#include "ixo_analytics_properties.h"
#include "ixo_control_dispatcher.h"
#include "ixo_coordinator_context.h"
#include "ixo_coordinator_events.h"
#include "ixo_engine_profiles_service.h"
#include "ixo_engine_window_cache.h"
#include "ixo_json_reader.h"
#include "ixo_logging.h"
#include "ixo_neighbour_services.h"
#include "ixo_preferences.h"
#include "ixo_shell_table.h"
#include "ixo_window_hosting_controller.h"

namespace ixo_client {

namespace {

IxoVerbResult UnknownTask() { return IxoVerbResult::ErrorNamed("unknown_task"); }

// At most this many of a log call's entries are looked at.
constexpr size_t kMaxLogEntries = 200;

// Takes a pointer so that the result of a key lookup can be passed straight in: a missing key, an
// empty string and a string of blanks, tabs and line ends alike count as no text.
bool HasVisibleText(const std::string* text) {
  return text && text->find_first_not_of(" \t\r\n") != std::string::npos;
}

// An activity line counts only from the agents that send them; any other
// line needs a text, and something other than white space in it or in its
// detail.
bool IsAcceptableLogLine(const base::DictValue& line) {
  // The kind decides before any text is looked at, so an activity line may lack a text altogether,
  // and a text does not rescue an activity line from another agent.
  const std::string* kind = line.FindString("kind");
  if (kind && *kind == "activity") {
    const std::string* agent = line.FindString("agent");
    std::string name = agent ? *agent : std::string();
    // Lowers ASCII letters only, without regard to the locale, so "Claude" and "CODEX" match the
    // names below while bytes outside A to Z stay as they are.
    for (char& ch : name) {
      if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    }
    return name == "claude" || name == "codex";
  }
  const std::string* text = line.FindString("text");
  // The text key has to be there even when the detail carries the words: an empty text with detail
  // "done" passes, a detail of "done" alone does not.
  if (!text) return false;
  return HasVisibleText(text) || HasVisibleText(line.FindString("detail"));
}

}  // namespace

// The handlers keep a reference to the verbs object, so it must live for as long as the dispatcher
// can call them. The ping name is registered twice: the table's entry answers for the client as a
// whole, the one after the loop names "taskId" and answers for a single task.
void IxoTaskVerbs::RegisterAll(IxoControlDispatcher& dispatcher, IxoTaskVerbs& verbs) {
  using Handler = IxoVerbResult (IxoTaskVerbs::*)(const IxoVerbContext&);
  static constexpr std::pair<const char*, Handler> kHandlers[] = {
      {"agentSpace.ping", &IxoTaskVerbs::VerbPing},
      {"agentSpace.create", &IxoTaskVerbs::VerbCreate},
      {"agentSpace.complete", &IxoTaskVerbs::VerbComplete},
      {"agentSpace.getOwnership", &IxoTaskVerbs::VerbGetOwnership},
      {"agentSpace.handoff", &IxoTaskVerbs::VerbHandoff},
      {"agentSpace.takeover", &IxoTaskVerbs::VerbTakeover},
      {"agentSpace.setState", &IxoTaskVerbs::VerbSetState},
      {"agentSpace.log", &IxoTaskVerbs::VerbLog},
      {"agentSpace.markError", &IxoTaskVerbs::VerbMarkError},
      {"agentSpace.readUserMessages", &IxoTaskVerbs::VerbReadUserMessages},
      {"agentSpace.userMessage", &IxoTaskVerbs::VerbUserMessage},
  };
  for (const auto& [name, handler] : kHandlers) {
    (void)RegisterRegistryVerb(dispatcher, name, [&verbs, handler](const IxoVerbContext& c) {
      return (verbs.*handler)(c);
    });
  }
  (void)RegisterRegistryVerb(dispatcher, "agentSpace.ping", "taskId",
                             [&verbs](const IxoVerbContext& c) { return verbs.VerbPingByTaskId(c); });
}

// May be null, so each handler tests the result before using it. It is fetched anew on each call
// and not kept.
IxoAgentSpaceManager* IxoTaskVerbs::Manager() { return agents_.space_manager(); }

uint64_t IxoTaskVerbs::Now() { return agents_.AgentTickNow(); }

// A null success means that the task has no outcome yet and selects the plain agent properties; a
// non-null one adds the outcome. The pointer is read only during the call, so a caller may pass
// the address of a local.
void IxoTaskVerbs::TrackTask(const char* event, bool persistent, const std::string& agent_name,
                             const bool* success) {
  agents_.host().Track(
      "agent", event,
      success ? AnalyticsAgentTaskCompletedProps("ixo_agent", persistent, agent_name, *success)
              : AnalyticsAgentProps("ixo_agent", persistent, agent_name));
}

// A requested profile comes back unchecked; VerbCreate tests it against the preferences
// afterwards. Otherwise the engine's list is walked in order: with A unloaded and B loaded, both
// allowed, B is returned, and with neither loaded A is. No framework, unreadable JSON or no
// fitting entry gives "", which VerbCreate takes as a call for the dedicated profile.
std::string IxoTaskVerbs::ChooseAgentProfile(const std::string& requested) {
  if (!requested.empty()) return requested;
  ixo_framework::IxoFramework* framework = agents_.context().framework;
  if (!framework) return std::string();
  const char* text = framework->ListProfilesJson();
  std::optional<base::Value> parsed = ParseJson(text ? text : "", 0, kJsonDepthLimit);
  const base::ListValue* list = parsed ? parsed->GetIfList() : nullptr;
  if (!list) return std::string();
  std::string first;
  for (const base::Value& entry : *list) {
    const base::DictValue* dict = entry.GetIfDict();
    if (!dict) continue;
    const base::DictValue& profile = *dict;
    const std::string* id = profile.FindString("id");
    if (!id || id->empty()) continue;
    const std::string* name = profile.FindString("name");
    const IxoPreferences& preferences = agents_.context().preferences;
    // Two separate tests: the profile must be open to agents, yet not be one reserved for them,
    // since the dedicated profile is reached through DedicatedAgentProfile instead.
    if (!preferences.IsAgentAllowedProfile(*id) ||
        preferences.IsAgentOnlyProfile(*id, name ? *name : std::string())) {
      continue;
    }
    if (profile.FindBool("loaded").value_or(false)) return *id;
    if (first.empty()) first = *id;
  }
  return first;
}

// There are three outcomes: a name with true means use it, "" with true means none exists and the
// caller may start a creation, "" with false means one is already pending. The last keeps a second
// create call from queueing a second profile.
bool IxoTaskVerbs::DedicatedAgentProfile(std::string* profile) {
  *profile = agents_.AgentProfileName();
  return !profile->empty() || !agents_.AgentProfileCreationPending();
}

// Both places must be asked, because a request for a new profile sits with the profiles service
// and has no shell table record to be found by.
bool IxoTaskVerbs::WindowOutstanding(const std::string& task_id) {
  return agents_.context().shell_table.HasTextRecord(task_id) ||
         agents_.context().services.profiles().HoldsWindowForTask(task_id);
}

void IxoTaskVerbs::RequestAgentWindow(WindowRequestKind kind, const std::string& profile,
                                      bool incognito, WindowRequest request) {
  // A known profile goes straight to window hosting, and the request is moved away there, so
  // nothing below may run after it.
  if (!profile.empty()) {
    (void)agents_.window_hosting().RequestBrowser(kind, profile, incognito, /*anchor=*/0,
                                                  std::move(request));
    return;
  }
  LOG(INFO) << "[IxoAgent] creating the dedicated agent profile for " << request.task_id;
  PendingProfileCreation creation;
  creation.name = kReservedAgentProfile;
  creation.kind = kCreationOpenWindow;
  // Answers the waiting caller when the profile never comes.
  creation.reply_handle = static_cast<int32_t>(request.reply_id);
  creation.agent_only = true;
  creation.dedicated_agent_profile = true;
  creation.incognito = incognito;
  // The kind is stored in the request itself because no RequestBrowser call passes it along on
  // this path. The move comes last: the task id and reply id were read from the request above.
  request.kind = kind;
  creation.window_request = std::move(request);
  agents_.host().QueueProfileCreation(std::move(creation));
}

// Pushes the task's keep-alive on from the manager's present tick. A call without "ttlSeconds"
// passes 0, as VerbLog does when it touches a task.
IxoVerbResult IxoTaskVerbs::VerbPingByTaskId(const IxoVerbContext& context) {
  IxoAgentSpaceManager* manager = Manager();
  const std::string task_id = context.args.GetString("taskId");
  if (!manager || !manager->FindTask(task_id)) return UnknownTask();
  manager->TouchTask(task_id, context.args.GetInt("ttlSeconds", 0), Now());
  return IxoVerbResult::Ok();
}

IxoVerbResult IxoTaskVerbs::VerbPing(const IxoVerbContext&) {
  base::DictValue data;
  data.Set("phase", LifecycleStateName(agents_.host().lifecycle()));
  // The dirty stores are a bit set, and the answer is how many bits are set: a mask of binary 1011
  // reports 3 pending saves.
  data.Set("pendingSaves", std::popcount(agents_.host().dirty_stores()));
  return IxoVerbResult::Ok(std::move(data));
}

// Runs in two stages. A task that already has a usable window is rebound and answered at once,
// which makes a repeated create harmless. Otherwise a profile is settled, a window requested and
// the call left pending. A record whose window is gone or has no tabs is erased on the way and
// falls through to the second stage.
IxoVerbResult IxoTaskVerbs::VerbCreate(const IxoVerbContext& context) {
  IxoAgentSpaceManager* manager = Manager();
  if (!manager) return IxoVerbResult::ErrorNamed("create_failed");
  const std::string task_id = context.args.GetString("taskId");
  const bool agent_profile = context.args.GetBool("agentProfile", false);
  ixo_framework::IxoFramework* framework = agents_.context().framework;
  if (AgentSpaceRecord* record = manager->FindTask(task_id)) {
    bool gone = !agents_.context().shell_table.FindByKey(record->windowId);
    if (gone) {
      manager->EraseTask(task_id);
    } else if (framework) {
      // The engine is asked only when the cache has no entry for the window. A window still
      // without a snapshot after that is treated like one without tabs. With no framework this
      // check is skipped and the record is kept.
      EngineWindowCache& cache = agents_.context().window_cache;
      if (!cache.Contains(record->windowId)) cache.Refresh(framework, record->windowId);
      const ixo_framework::WindowSnapshot* snapshot = cache.Find(record->windowId);
      if (!snapshot || snapshot->tabs.empty()) {
        LOG(INFO) << "[IxoClient] agent space " << task_id
                  << " is tabless \u2014 healing with a fresh window";
        manager->DiscardTask(task_id);
        manager->EraseTask(task_id);
        gone = true;
      }
    }
    if (!gone) {
      // Looked up afresh, because the refresh above calls into the engine cache between the first
      // lookup and this use.
      record = manager->FindTask(task_id);
      AgentSpaceRecord& bound = manager->BindTask(task_id, record->windowId, record->profileId,
                                                  record->persistent, Now());
      manager->MarkAgentActive(task_id);
      // Records the calling connection as the task's owner, so a reconnected agent that repeats
      // its create takes the task over from its earlier connection. The pending path below does
      // the same before its window exists.
      dispatcher_.connections().RecordTaskOwner(context.connection, task_id);
      TrackTask("agent_task_started", bound.persistent, bound.agentName, nullptr);
      agents_.host().NoteFirstTimeAction("agent_task");
      base::DictValue data;
      data.Set("spaceId", bound.spaceId);
      data.Set("windowId", static_cast<double>(bound.windowId));
      data.Set("ownership", bound.ownership == 1 ? "user" : "agent");
      if (agent_profile) data.Set("agentProfile", true);
      return IxoVerbResult::Ok(std::move(data));
    }
  }
  const std::string requested = context.args.GetString("profileId");
  std::string chosen = agent_profile ? std::string() : ChooseAgentProfile(requested);
  const bool persistent = context.args.GetBool("persistent", false);
  // An agent-profile call ignores "profileId". Any other call comes here only when no listed
  // profile suited. After this, an empty choice is valid and makes RequestAgentWindow create the
  // profile.
  if (agent_profile || chosen.empty()) {
    if (!framework) return IxoVerbResult::ErrorNamed("create_failed");
    if (!DedicatedAgentProfile(&chosen)) return IxoVerbResult::ErrorNamed("busy");
  } else {
    if (!agents_.context().preferences.IsAgentAllowedProfile(chosen)) {
      LOG(INFO) << "[IxoAgent] refused an agent Space in profile " << chosen
                << " (switched off in Settings)";
      return IxoVerbResult::ErrorNamed("profile_not_agent_allowed");
    }
    if (!framework) return IxoVerbResult::ErrorNamed("create_failed");
  }
  // The first request has left no task record yet, so FindTask cannot see it. Without this test an
  // agent that repeats create while its window is on the way would get two windows for one task.
  if (WindowOutstanding(task_id)) return IxoVerbResult::ErrorNamed("busy");
  WindowRequest request;
  request.task_id = task_id;
  request.agent_name = context.args.GetString("agentName");
  request.persistent = persistent;
  request.agent_profile = agent_profile;
  // The reply is opened before the window is requested, since its id has to travel in the request:
  // that is how the outcome finds the waiting caller.
  const int64_t id = dispatcher_.BeginPendingReply(false, false);
  request.reply_id = id;
  dispatcher_.connections().RecordTaskOwner(context.connection, task_id);
  RequestAgentWindow(WindowRequestKind::kAgentTask, chosen, /*incognito=*/false,
                     std::move(request));
  return IxoVerbResult::Pending(static_cast<int32_t>(id));
}

IxoVerbResult IxoTaskVerbs::VerbComplete(const IxoVerbContext& context) {
  IxoAgentSpaceManager* manager = Manager();
  const std::string task_id = context.args.GetString("taskId");
  const AgentSpaceRecord* record = manager ? manager->FindTask(task_id) : nullptr;
  if (!record) return UnknownTask();
  // A missing status counts as success, and a value other than exactly "success" as failure.
  const bool success = context.args.GetString("status", "success") == "success";
  // Tracked before CompleteTask, as the record belongs to the manager and must not be read once
  // the task may have been removed.
  TrackTask("agent_task_completed", record->persistent, record->agentName, &success);
  manager->CompleteTask(task_id, success, context.args.GetBool("keep", true),
                        context.args.GetString("message"));
  return IxoVerbResult::Ok();
}

// Unlike its neighbours this one does not fail on an unknown task: an absent manager, an empty id
// and an unknown id all answer Ok with owner "none".
IxoVerbResult IxoTaskVerbs::VerbGetOwnership(const IxoVerbContext& context) {
  IxoAgentSpaceManager* manager = Manager();
  const std::string task_id = context.args.GetString("taskId");
  const AgentSpaceRecord* record =
      manager && !task_id.empty() ? manager->FindTask(task_id) : nullptr;
  base::DictValue data;
  data.Set("owner", !record ? "none" : record->ownership == 1 ? "user" : "agent");
  return IxoVerbResult::Ok(std::move(data));
}

IxoVerbResult IxoTaskVerbs::VerbHandoff(const IxoVerbContext& context) {
  IxoAgentSpaceManager* manager = Manager();
  const std::string task_id = context.args.GetString("taskId");
  if (!manager || !manager->FindTask(task_id)) return UnknownTask();
  manager->HandOff(task_id, context.args.GetString("message"));
  return IxoVerbResult::Ok();
}

IxoVerbResult IxoTaskVerbs::VerbTakeover(const IxoVerbContext& context) {
  IxoAgentSpaceManager* manager = Manager();
  const std::string task_id = context.args.GetString("taskId");
  if (!manager || !manager->FindTask(task_id)) return UnknownTask();
  manager->TakeOver(task_id);
  return IxoVerbResult::Ok();
}

IxoVerbResult IxoTaskVerbs::VerbSetState(const IxoVerbContext& context) {
  IxoAgentSpaceManager* manager = Manager();
  const std::string task_id = context.args.GetString("taskId");
  if (!manager || !manager->FindTask(task_id)) return UnknownTask();
  // Optionals keep an absent key apart from an empty one: without "caption" the manager receives
  // no value, while a caption of "" is handed on as a value.
  std::optional<std::string> caption;
  std::optional<std::string> state;
  if (const std::string* value = context.args.FindString("caption")) caption = *value;
  if (const std::string* value = context.args.FindString("state")) state = *value;
  manager->SetTaskState(task_id, caption, state, Now());
  manager->RefreshPill();
  agents_.NotifyAgentSpacesChanged();
  // A change of caption alone does not post the automatic view; only a call that names a state
  // does.
  if (state) agents_.PostAutoView();
  return IxoVerbResult::Ok();
}

IxoVerbResult IxoTaskVerbs::VerbLog(const IxoVerbContext& context) {
  IxoAgentSpaceManager* manager = Manager();
  const std::string task_id = context.args.GetString("taskId");
  if (!manager || !manager->FindTask(task_id)) return UnknownTask();
  // The client keeps no transcript: lines are checked and dropped.
  bool accepted = false;
  // A list of entries wins over a single text, which is then ignored. One acceptable line is
  // enough for the whole call.
  if (const base::ListValue* entries = context.args.FindList("entries")) {
    size_t looked = 0;
    for (const base::Value& entry : *entries) {
      // Entries that are not dictionaries count too. The test compares before it increments, so
      // entries 1 to 200 are looked at and the 201st ends the loop.
      if (looked++ == kMaxLogEntries) break;
      const base::DictValue* line = entry.GetIfDict();
      if (line && !accepted) accepted = IsAcceptableLogLine(*line);
    }
  } else if (const std::string* text = context.args.FindString("text")) {
    base::DictValue line;
    line.Set("text", *text);
    // Builds the one-line form into the same shape as an entry, so that both pass the same check.
    // Absent keys stay absent, which the check tells apart from empty ones.
    for (const char* key : {"kind", "detail", "agent"}) {
      if (const std::string* value = context.args.FindString(key)) line.Set(key, *value);
    }
    accepted = IsAcceptableLogLine(line);
  }
  if (!accepted) return IxoVerbResult::Error(IxoVerbErrorCode::kInvalidPayload);
  // Logging doubles as a sign of life unless the caller sends "touch" as false. Rejected lines
  // have returned above and do not extend the task.
  if (context.args.GetBool("touch", true)) manager->TouchTask(task_id, 0, Now());
  return IxoVerbResult::Ok();
}

IxoVerbResult IxoTaskVerbs::VerbMarkError(const IxoVerbContext& context) {
  IxoAgentSpaceManager* manager = Manager();
  const std::string task_id = context.args.GetString("taskId");
  AgentSpaceRecord* record = manager ? manager->FindTask(task_id) : nullptr;
  if (!record) return UnknownTask();
  // The task keeps running on its keep-alive; only its pill shows the error.
  record->status = "failed";
  record->errorMessage = context.args.GetString("message", "error");
  record->errorMark = true;
  manager->RefreshPill();
  agents_.NotifyAgentSpacesChanged();
  agents_.PostAutoView();
  return IxoVerbResult::Ok();
}

IxoVerbResult IxoTaskVerbs::VerbReadUserMessages(const IxoVerbContext& context) {
  IxoAgentSpaceManager* manager = Manager();
  const std::string task_id = context.args.GetString("taskId");
  if (!manager || !manager->FindTask(task_id)) return UnknownTask();
  std::optional<base::Value> messages =
      ParseJson(manager->DrainUserMessages(task_id), 0, kJsonDepthLimit);
  base::DictValue data;
  base::ListValue* list = messages ? messages->GetIfList() : nullptr;
  // The answer holds a list in every case: text that does not parse, or parses to something else,
  // gives an empty one.
  data.Set("messages", list ? std::move(*list) : base::ListValue());
  return IxoVerbResult::Ok(std::move(data));
}

IxoVerbResult IxoTaskVerbs::VerbUserMessage(const IxoVerbContext& context) {
  IxoAgentSpaceManager* manager = Manager();
  const std::string task_id = context.args.GetString("taskId");
  // One answer serves both an absent manager and a message the manager did not queue.
  if (!manager || !manager->QueueUserMessage(task_id, context.args.GetString("text"))) {
    return UnknownTask();
  }
  return IxoVerbResult::Ok();
}

}  // namespace ixo_client
