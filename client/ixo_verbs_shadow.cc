#include "ixo_verbs_shadow.h"

#include <string>

#include "ixo_agent_space_manager.h"
#include "ixo_control_dispatcher.h"
#include "ixo_coordinator.h"
#include "ixo_logging.h"
#include "ixo_verb_registry.h"
#include "ixo_verbs_lifecycle.h"

namespace ixo_client {

namespace {

IxoVerbResult UnknownTask() { return IxoVerbResult::ErrorNamed("unknown_task"); }

IxoAgentSpaceManager* Manager(IxoCoordinator& coordinator) {
  return dynamic_cast<IxoAgentSpaceManager*>(&coordinator.services().agent_spaces());
}

bool IsLive(IxoCoordinator& coordinator, const ShadowWindowRecord& shadow) {
  return coordinator.shell_table().FindByKey(shadow.windowId) != nullptr;
}

// The task's shadow entry while its window lives; null otherwise.
ShadowWindowRecord* LiveShadow(IxoCoordinator& coordinator, const std::string& task_id) {
  IxoAgentSpaceManager* manager = Manager(coordinator);
  ShadowWindowRecord* shadow = manager ? manager->FindShadow(task_id) : nullptr;
  return shadow && IsLive(coordinator, *shadow) ? shadow : nullptr;
}

IxoVerbResult VerbShadowList(IxoControlDispatcher& dispatcher, IxoCoordinator& coordinator,
                             const IxoVerbContext& c) {
  if (!c.target.error.empty()) return IxoVerbResult::ErrorNamed(c.target.error);
  IxoAgentSpaceManager* manager = Manager(coordinator);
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
      if (!IsLive(coordinator, shadow)) continue;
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

IxoVerbResult VerbShadowCreate(IxoControlDispatcher& dispatcher, IxoCoordinator& coordinator,
                               IxoTaskVerbs& tasks, const IxoVerbContext& c) {
  const std::string task_id = c.args.GetString("taskId");
  const bool incognito = c.args.GetBool("incognito", false);
  const std::string profile_id = c.args.GetString("profileId");
  const bool agent_profile = c.args.GetBool("agentProfile", false);
  IxoAgentSpaceManager* manager = Manager(coordinator);
  if (!manager) return IxoVerbResult::ErrorNamed("create_failed");
  if (ShadowWindowRecord* shadow = manager->FindShadow(task_id)) {
    if (IsLive(coordinator, *shadow)) {
      if (shadow->incognito != incognito) {
        return IxoVerbResult::ErrorNamed("shadow_incognito_mismatch");
      }
      manager->ExtendShadowKeepAlive(*shadow, 0, coordinator.AgentTickNow());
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
  if (!coordinator.framework()) return IxoVerbResult::ErrorNamed("create_failed");
  std::string chosen = agent_profile ? std::string() : tasks.ChooseAgentProfile(profile_id);
  if (agent_profile || chosen.empty()) {
    if (!tasks.DedicatedAgentProfile(&chosen)) return IxoVerbResult::ErrorNamed("busy");
  } else if (!coordinator.preferences().IsAgentAllowedProfile(chosen)) {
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

IxoVerbResult VerbShadowOpenTab(IxoCoordinator& coordinator, const IxoVerbContext& c) {
  ShadowWindowRecord* shadow = LiveShadow(coordinator, c.args.GetString("taskId"));
  ixo_framework::IxoFramework* framework = coordinator.framework();
  if (!shadow || !framework) return UnknownTask();
  ixo_framework::TabId tab = 0;
  framework->OpenTab(&tab, shadow->windowId, c.args.GetString("url").c_str());
  Manager(coordinator)->ExtendShadowKeepAlive(*shadow, 0, coordinator.AgentTickNow());
  return IxoVerbResult::Ok();
}

IxoVerbResult VerbShadowPing(IxoCoordinator& coordinator, const IxoVerbContext& c) {
  ShadowWindowRecord* shadow = LiveShadow(coordinator, c.args.GetString("taskId"));
  if (!shadow) return UnknownTask();
  Manager(coordinator)->ExtendShadowKeepAlive(*shadow, c.args.GetInt("ttlSeconds", 0),
                                              coordinator.AgentTickNow());
  return IxoVerbResult::Ok();
}

IxoVerbResult VerbShadowClose(IxoCoordinator& coordinator, const IxoVerbContext& c) {
  const std::string task_id = c.args.GetString("taskId");
  if (!LiveShadow(coordinator, task_id)) return UnknownTask();
  Manager(coordinator)->CloseShadow(task_id, "driver closed");
  return IxoVerbResult::Ok();
}

}  // namespace

void RegisterShadowVerbs(IxoControlDispatcher& dispatcher, IxoCoordinator& coordinator,
                         IxoTaskVerbs& tasks) {
  IxoControlDispatcher* d = &dispatcher;
  IxoCoordinator* co = &coordinator;
  IxoTaskVerbs* t = &tasks;
  (void)RegisterRegistryVerb(dispatcher, "agentSpace.shadow.list",
                             [d, co](const IxoVerbContext& c) { return VerbShadowList(*d, *co, c); });
  (void)RegisterRegistryVerb(dispatcher, "agentSpace.shadow.create",
                             [d, co, t](const IxoVerbContext& c) {
                               return VerbShadowCreate(*d, *co, *t, c);
                             });
  (void)RegisterRegistryVerb(dispatcher, "agentSpace.shadow.openTab",
                             [co](const IxoVerbContext& c) { return VerbShadowOpenTab(*co, c); });
  (void)RegisterRegistryVerb(dispatcher, "agentSpace.shadow.ping",
                             [co](const IxoVerbContext& c) { return VerbShadowPing(*co, c); });
  (void)RegisterRegistryVerb(dispatcher, "agentSpace.shadow.close",
                             [co](const IxoVerbContext& c) { return VerbShadowClose(*co, c); });
}

}  // namespace ixo_client
