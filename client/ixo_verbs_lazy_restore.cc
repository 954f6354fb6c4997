#include "ixo_verbs_lazy_restore.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ixo_coordinator_context.h"
#include "ixo_coordinator_restore_host.h"
#include "ixo_json_reader.h"
#include "ixo_session_restore.h"
#include "ixo_verb_registry.h"

namespace ixo_client {
namespace {

base::ListValue GroupsJson(const std::vector<WindowGroup>& groups) {
  base::ListValue out;
  for (const WindowGroup& group : groups) {
    base::DictValue g;
    g.Set("activeSpaceId", group.active_space_id);
    base::ListValue windows;
    for (const SavedWindow& window : group.windows) {
      base::DictValue w;
      w.Set("profile", window.profile);
      w.Set("spaceId", window.space_id);
      w.Set("windowId", static_cast<double>(window.window_id));
      windows.Append(std::move(w));
    }
    g.Set("windows", std::move(windows));
    out.Append(std::move(g));
  }
  return out;
}

IxoVerbResult Ghosts(IxoCoordinatorContext& context, IxoCoordinatorRestoreHost& host) {
  ixo_framework::IxoFramework* framework = context.framework;
  if (!framework) return IxoVerbResult::ErrorNamed("no_framework");
  base::DictValue answer;
  base::ListValue awaiting;
  base::ListValue failures;
  std::string receipt;
  std::vector<WindowGroup> groups;
  std::vector<WindowGroup> saved;
  if (IxoSessionRestore* restore = host.session_restore()) {
    for (const auto& [window, parked] : restore->model().held()) {
      base::DictValue p;
      p.Set("group", parked.group_index);
      p.Set("profile", parked.profile);
      p.Set("spaceId", parked.space_id);
      p.Set("windowId", static_cast<double>(parked.window_id));
      awaiting.Append(std::move(p));
    }
    for (const RebuildFailure& failure : restore->rebuild_failures()) {
      base::DictValue f;
      f.Set("kept", failure.record_kept);
      f.Set("profile", failure.profile);
      f.Set("reason", failure.reason);
      f.Set("spaceId", failure.space_id);
      f.Set("windowId", failure.window_id);
      failures.Append(std::move(f));
    }
    receipt = restore->last_receipt();
    groups = restore->record().groups;
    saved = restore->model().saved_groups();
  }
  answer.Set("awaitingRebuild", std::move(awaiting));
  answer.Set("groups", GroupsJson(groups));
  if (const char* parked = framework->ListParkedWindowsJson()) {
    if (std::optional<base::Value> value = ParseJson(parked, 0, kJsonDepthLimit)) {
      answer.Set("parked", std::move(*value));
    }
  }
  answer.Set("rebuildFailures", std::move(failures));
  answer.Set("receipt", receipt);
  answer.Set("savedGroups", GroupsJson(saved));
  return IxoVerbResult::Ok(std::move(answer));
}

IxoVerbResult Restore(IxoCoordinatorContext& context, IxoCoordinatorRestoreHost& host,
                      const IxoVerbContext& c) {
  ixo_framework::IxoFramework* framework = context.framework;
  if (!framework) return IxoVerbResult::ErrorNamed("no_framework");
  std::vector<int32_t> eager;
  if (const base::ListValue* ids = c.args.FindList("eagerWindowIds")) {
    for (const base::Value& id : *ids) {
      if (id.kind() == base::Value::Kind::kInt) eager.push_back(id.GetInt());
    }
  }
  if (IxoSessionRestore* restore = host.session_restore()) restore->ClearReceipt();
  framework->ArmLazyRestore(c.args.GetString("profile").c_str(), c.args.GetBool("armed", false),
                            eager.empty() ? nullptr : eager.data(),
                            static_cast<int32_t>(eager.size()));
  return IxoVerbResult::Ok();
}

IxoVerbResult Materialize(IxoCoordinatorContext& context, const IxoVerbContext& c, bool drop) {
  ixo_framework::IxoFramework* framework = context.framework;
  if (!framework) return IxoVerbResult::ErrorNamed("no_framework");
  const std::string profile = c.args.GetString("profile");
  const int32_t window = c.args.GetInt("windowId", 0);
  base::DictValue answer;
  if (drop) {
    answer.Set("dropped", framework->DropParkedWindow(profile.c_str(), window));
    return IxoVerbResult::Ok(std::move(answer));
  }
  const int32_t outcome = framework->MaterializeParkedWindow(profile.c_str(), window);
  if (outcome == 0) {
    answer.Set("outcome", "materialized");
    return IxoVerbResult::Ok(std::move(answer));
  }
  answer.Set("outcome", outcome == 1 ? "refusedForNow" : "noSuchGhost");
  return IxoVerbResult::ErrorDetails(IxoVerbErrorCode::kBusy, std::move(answer));
}

}  // namespace

void RegisterLazyRestoreVerbs(IxoControlDispatcher& dispatcher, IxoCoordinatorContext& context,
                              IxoCoordinatorRestoreHost& restore) {
  IxoCoordinatorContext* co = &context;
  IxoCoordinatorRestoreHost* host = &restore;
  (void)RegisterRegistryVerb(dispatcher, "agentSpace.lazyRestore.ghosts",
                             [co, host](const IxoVerbContext&) { return Ghosts(*co, *host); });
  (void)RegisterRegistryVerb(
      dispatcher, "agentSpace.lazyRestore.restore",
      [co, host](const IxoVerbContext& c) { return Restore(*co, *host, c); });
  (void)RegisterRegistryVerb(dispatcher, "agentSpace.lazyRestore.materialize",
                             [co](const IxoVerbContext& c) { return Materialize(*co, c, false); });
  (void)RegisterRegistryVerb(dispatcher, "agentSpace.lazyRestore.drop",
                             [co](const IxoVerbContext& c) { return Materialize(*co, c, true); });
}

}  // namespace ixo_client
