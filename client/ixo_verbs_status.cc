#include "ixo_verbs_status.h"

#include <optional>
#include <set>
#include <string>
#include <utility>

#include "ixo_agent_space_manager.h"
#include "ixo_agents_controller.h"
#include "ixo_control_dispatcher.h"
#include "ixo_coordinator_context.h"
#include "ixo_json_reader.h"
#include "ixo_neighbour_services.h"
#include "ixo_preferences.h"
#include "ixo_shell_table.h"
#include "ixo_verb_registry.h"

namespace ixo_client {
namespace {

// The access classes in bit order, as the capabilities answer names them.
constexpr const char* kAccessNames[] = {"agentSpace",  "userSpaceRead", "userSpaceWrite",
                                        "destructive", "appSettings",   "host",
                                        "credentialFill", "credentialReveal"};

IxoVerbResult VerbList(IxoAgentsController& agents, IxoControlDispatcher& dispatcher,
                       const IxoVerbContext& context) {
  base::DictValue data;
  base::ListValue windows;
  for (const auto& [id, entry] : agents.context().shell_table.shells()) {
    windows.Append(static_cast<double>(id));
  }
  data.Set("windows", std::move(windows));
  base::ListValue tasks;
  auto* manager = agents.space_manager();
  std::optional<base::Value> all =
      manager ? ParseJson(manager->TasksJson(agents.AgentTickNow()), 0, kJsonDepthLimit)
              : std::nullopt;
  if (base::ListValue* list = all ? all->GetIfList() : nullptr) {
    const bool host = (context.connection.access & ixo_access::kHost) != 0;
    for (base::Value& task : *list) {
      const base::DictValue* record = task.GetIfDict();
      const std::string* task_id = record ? record->FindString("taskId") : nullptr;
      // Without the host class an agent sees only the tasks its capability owns.
      if (!host && !(task_id && dispatcher.connections().IsTaskOwnedBy(context.connection,
                                                                        *task_id))) {
        continue;
      }
      tasks.Append(std::move(task));
    }
  }
  data.Set("tasks", std::move(tasks));
  // The client keeps no transcript console.
  data.Set("transcriptMirror", false);
  return IxoVerbResult::Ok(std::move(data));
}

IxoVerbResult VerbCapabilities(IxoControlDispatcher& dispatcher, const IxoVerbContext& context) {
  const IxoAgentConnection& connection = context.connection;
  base::DictValue data;
  data.Set("protocol", connection.protocol);
  data.Set("capabilityId", connection.capability);
  base::ListValue classes;
  for (size_t bit = 0; bit < std::size(kAccessNames); ++bit) {
    if (connection.access & (1u << bit)) classes.Append(kAccessNames[bit]);
  }
  data.Set("capabilities", std::move(classes));
  std::set<std::string> task_ids = connection.tasks;
  if (const IxoAgentCapability* capability =
          dispatcher.connections().FindCapability(connection.capability)) {
    task_ids.insert(capability->tasks.begin(), capability->tasks.end());
  }
  base::ListValue tasks;
  for (const std::string& id : task_ids) tasks.Append(id);
  data.Set("tasks", std::move(tasks));
  base::ListValue spaces;
  for (const std::string& id : connection.spaces) spaces.Append(id);
  data.Set("grantedSpaces", std::move(spaces));
  base::ListValue verbs;
  std::string_view last;
  for (const IxoVerbSpec& spec : VerbRegistry()) {
    const uint32_t needed = spec.EffectiveAccess();
    if ((needed & connection.access) != needed || spec.name == last) continue;
    verbs.Append(spec.name);
    last = spec.name;
  }
  data.Set("verbs", std::move(verbs));
  base::ListValue codes;
  for (std::string_view name : VerbErrorCodeNames()) codes.Append(name);
  data.Set("errorCodes", std::move(codes));
  return IxoVerbResult::Ok(std::move(data));
}

IxoVerbResult VerbListProfiles(IxoAgentsController& agents) {
  base::ListValue profiles;
  ixo_framework::IxoFramework* framework = agents.context().framework;
  const char* text = framework ? framework->ListProfilesJson() : nullptr;
  std::optional<base::Value> parsed =
      text ? ParseJson(text, 0, kJsonDepthLimit) : std::nullopt;
  if (const base::ListValue* list = parsed ? parsed->GetIfList() : nullptr) {
    const IxoPreferences& preferences = agents.context().preferences;
    for (const base::Value& element : *list) {
      const base::DictValue* profile = element.GetIfDict();
      if (!profile) continue;
      const std::string* id = profile->FindString("id");
      const std::string* name = profile->FindString("name");
      base::DictValue entry;
      entry.Set("profileId", id ? *id : std::string());
      entry.Set("displayName", name ? *name : id ? *id : std::string());
      entry.Set("agentSpacesAllowed", id && preferences.IsAgentAllowedProfile(*id));
      entry.Set("agentOnly",
                id && preferences.IsAgentOnlyProfile(*id, name ? *name : std::string()));
      profiles.Append(std::move(entry));
    }
  }
  base::DictValue data;
  data.Set("profiles", std::move(profiles));
  return IxoVerbResult::Ok(std::move(data));
}

IxoVerbResult VerbTelemetryStatus(IxoAgentsController& agents) {
  base::DictValue data;
  std::optional<base::DictValue> status =
      ParseJsonDict(agents.context().services.telemetry().StatusJson(), 0, kJsonDepthLimit);
  if (status) data.Merge(std::move(*status));
  return IxoVerbResult::Ok(std::move(data));
}

IxoVerbResult VerbAnalyticsList(IxoAgentsController& agents) {
  base::ListValue events;
  for (const TrackedEvent& tracked : agents.host().recent_events()) {
    base::DictValue event;
    event.Set("module", tracked.module);
    event.Set("event", tracked.event);
    if (std::optional<base::Value> properties =
            ParseJson(tracked.properties, 0, kJsonDepthLimit)) {
      event.Set("properties", std::move(*properties));
    }
    events.Append(std::move(event));
  }
  base::DictValue data;
  data.Set("events", std::move(events));
  return IxoVerbResult::Ok(std::move(data));
}

}  // namespace

void RegisterStatusVerbs(IxoControlDispatcher& dispatcher, IxoAgentsController& agents) {
  IxoControlDispatcher* d = &dispatcher;
  IxoAgentsController* a = &agents;
  (void)RegisterRegistryVerb(dispatcher, "agentSpace.list",
                             [d, a](const IxoVerbContext& c) { return VerbList(*a, *d, c); });
  (void)RegisterRegistryVerb(dispatcher, "agentSpace.capabilities",
                             [d](const IxoVerbContext& c) { return VerbCapabilities(*d, c); });
  (void)RegisterRegistryVerb(dispatcher, "agentSpace.listProfiles",
                             [a](const IxoVerbContext&) { return VerbListProfiles(*a); });
  (void)RegisterRegistryVerb(dispatcher, "agentSpace.telemetry.status",
                             [a](const IxoVerbContext&) { return VerbTelemetryStatus(*a); });
  (void)RegisterRegistryVerb(dispatcher, "agentSpace.analytics.list",
                             [a](const IxoVerbContext&) { return VerbAnalyticsList(*a); });
}

}  // namespace ixo_client
