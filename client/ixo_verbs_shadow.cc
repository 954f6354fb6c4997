#include "ixo_verbs_shadow.h"

#include <string>

#include "ixo_agent_space_manager.h"
#include "ixo_agents_controller.h"
#include "ixo_control_dispatcher.h"
#include "ixo_coordinator_context.h"
#include "ixo_logging.h"
#include "ixo_preferences.h"
#include "ixo_shell_table.h"
#include "ixo_verb_registry.h"
#include "ixo_verbs_lifecycle.h"

namespace ixo_client {

namespace {

IxoVerbResult UnknownTask() { return IxoVerbResult::ErrorNamed("unknown_task"); }

bool IsLive(IxoAgentsController& agents, const ShadowWindowRecord& shadow) {
  return agents.context().shell_table.FindByKey(shadow.windowId) != nullptr;
}

// The task's shadow entry while its window lives; null otherwise.
ShadowWindowRecord* LiveShadow(IxoAgentsController& agents, const std::string& task_id) {
  IxoAgentSpaceManager* manager = agents.space_manager();
  ShadowWindowRecord* shadow = manager ? manager->FindShadow(task_id) : nullptr;
  return shadow && IsLive(agents, *shadow) ? shadow : nullptr;
}

IxoVerbResult VerbShadowList(IxoControlDispatcher& dispatcher, IxoAgentsController& agents,
                             const IxoVerbContext& c) {
  if (!c.target.error.empty()) return IxoVerbResult::ErrorNamed(c.target.error);
  IxoAgentSpaceManager* manager = agents.space_manager();
  // Until the dispatcher picks the task-keyed record per call, a task id
  // that names nothing is refused here as that record's target would be.
  if (c.verb.key.empty() && c.args.FindString("taskId")) {
    const std::string task_id = c.args.GetString("taskId");
    if (!(manager && (manager->FindTask(task_id) || manager->FindShadow(task_id)))) {
      return UnknownTask();
    }
  }
  base::ListValue shadows;
  const bool host = (c.connection.access & ixo_access::kHost) != 0;
  if (manager) {
    for (const auto& [task_id, shadow] : manager->shadows()) {
      if (!IsLive(agents, shadow)) continue;
      if (!host && !dispatcher.connections().IsTaskOwnedBy(c.connection, task_id)) continue;
      base::DictValue entry;
      entry.Set("taskId", task_id);
      entry.Set("windowId", static_cast<double>(shadow.windowId));
      entry.Set("profileId", shadow.profileId);
      entry.Set("incognito", shadow.incognito);
      entry.Set("createdAt", static_cast<double>(shadow.createdAt));
      shadows.Append(base::Value(std::move(entry)));
    }
  }
  base::DictValue data;
  data.Set("shadows", std::move(shadows));
  return IxoVerbResult::Ok(std::move(data));
}

IxoVerbResult VerbShadowCreate(IxoControlDispatcher& dispatcher, IxoAgentsController& agents,
                               IxoTaskVerbs& tasks, const IxoVerbContext& c) {
  const std::string task_id = c.args.GetString("taskId");
  const bool incognito = c.args.GetBool("incognito", false);
  const std::string profile_id = c.args.GetString("profileId");
  const bool agent_profile = c.args.GetBool("agentProfile", false);
  IxoAgentSpaceManager* manager = agents.space_manager();
  if (!manager) return IxoVerbResult::ErrorNamed("create_failed");
  if (ShadowWindowRecord* shadow = manager->FindShadow(task_id)) {
    if (IsLive(agents, *shadow)) {
      if (shadow->incognito != incognito) {
        return IxoVerbResult::ErrorNamed("shadow_incognito_mismatch");
      }
      manager->ExtendShadowKeepAlive(*shadow, 0, agents.AgentTickNow());
      dispatcher.connections().RecordTaskOwner(c.connection, task_id);
      base::DictValue data;
      data.Set("windowId", static_cast<double>(shadow->windowId));
      data.Set("incognito", shadow->incognito);
      if (agent_profile) data.Set("agentProfile", true);
      return IxoVerbResult::Ok(std::move(data));
    }
    // The user closed it: a fresh window takes its place.
    manager->EraseShadow(task_id);
  }
  if (!agents.context().framework) return IxoVerbResult::ErrorNamed("create_failed");
  std::string chosen = agent_profile ? std::string() : tasks.ChooseAgentProfile(profile_id);
  if (agent_profile || chosen.empty()) {
    if (!tasks.DedicatedAgentProfile(&chosen)) return IxoVerbResult::ErrorNamed("busy");
  } else if (!agents.context().preferences.IsAgentAllowedProfile(chosen)) {
    LOG(INFO) << "[IxoAgent] refused a shadow window in profile " << chosen
              << " (switched off in Settings)";
    return IxoVerbResult::ErrorNamed("profile_not_agent_allowed");
  }
  if (tasks.WindowOutstanding(task_id)) return IxoVerbResult::ErrorNamed("busy");
  WindowRequest request;
  request.task_id = task_id;
  request.agent_profile = agent_profile;
  // Checked again when the window arrives: the switch may go off meanwhile.
  request.user_space_check = (c.connection.access & ixo_access::kHost) == 0;
  const int64_t id = dispatcher.BeginPendingReply(false, false);
  request.reply_id = id;
  dispatcher.connections().RecordTaskOwner(c.connection, task_id);
  tasks.RequestAgentWindow(WindowRequestKind::kAgentShadow, chosen, incognito,
                           std::move(request));
  return IxoVerbResult::Pending(static_cast<int32_t>(id));
}

IxoVerbResult VerbShadowOpenTab(IxoAgentsController& agents, const IxoVerbContext& c) {
  ShadowWindowRecord* shadow = LiveShadow(agents, c.args.GetString("taskId"));
  ixo_framework::IxoFramework* framework = agents.context().framework;
  if (!shadow || !framework) return UnknownTask();
  ixo_framework::TabId tab = 0;
  framework->OpenTab(&tab, shadow->windowId, c.args.GetString("url").c_str());
  agents.space_manager()->ExtendShadowKeepAlive(*shadow, 0, agents.AgentTickNow());
  return IxoVerbResult::Ok();
}

IxoVerbResult VerbShadowPing(IxoAgentsController& agents, const IxoVerbContext& c) {
  ShadowWindowRecord* shadow = LiveShadow(agents, c.args.GetString("taskId"));
  if (!shadow) return UnknownTask();
  agents.space_manager()->ExtendShadowKeepAlive(*shadow, c.args.GetInt("ttlSeconds", 0),
                                                agents.AgentTickNow());
  return IxoVerbResult::Ok();
}

IxoVerbResult VerbShadowClose(IxoAgentsController& agents, const IxoVerbContext& c) {
  const std::string task_id = c.args.GetString("taskId");
  if (!LiveShadow(agents, task_id)) return UnknownTask();
  agents.space_manager()->CloseShadow(task_id, "driver closed");
  return IxoVerbResult::Ok();
}

}  // namespace

void RegisterShadowVerbs(IxoControlDispatcher& dispatcher, IxoAgentsController& agents,
                         IxoTaskVerbs& tasks) {
  IxoControlDispatcher* d = &dispatcher;
  IxoAgentsController* a = &agents;
  IxoTaskVerbs* t = &tasks;
  (void)RegisterRegistryVerb(dispatcher, "agentSpace.shadow.list",
                             [d, a](const IxoVerbContext& c) { return VerbShadowList(*d, *a, c); });
  (void)RegisterRegistryVerb(
      dispatcher, "agentSpace.shadow.create",
      [d, a, t](const IxoVerbContext& c) { return VerbShadowCreate(*d, *a, *t, c); });
  (void)RegisterRegistryVerb(dispatcher, "agentSpace.shadow.openTab",
                             [a](const IxoVerbContext& c) { return VerbShadowOpenTab(*a, c); });
  (void)RegisterRegistryVerb(dispatcher, "agentSpace.shadow.ping",
                             [a](const IxoVerbContext& c) { return VerbShadowPing(*a, c); });
  (void)RegisterRegistryVerb(dispatcher, "agentSpace.shadow.close",
                             [a](const IxoVerbContext& c) { return VerbShadowClose(*a, c); });
}

}  // namespace ixo_client
