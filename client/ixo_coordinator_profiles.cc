// The coordinator's side of the profile service: the host slots that route a
// created profile to whoever asked, and the operations built on the service.

#include "ixo_coordinator.h"

#include <utility>

#include "ixo_json_reader.h"
#include "ixo_json_writer.h"
#include "ixo_logging.h"
#include "ixo_sync_setup_window.h"

namespace ixo_client {

void IxoCoordinator::Reply(int32_t handle, std::string json) {
  services_->control_dispatcher().CompletePendingReply(handle, json);
}

// An id that no longer resolves to a shell window makes this a no-op.
void IxoCoordinator::ContinueInWindow(int64_t shell_window_id, const std::string& profile_id) {
  if (IxoHostedShell* shell = shell_table_.Resolve(shell_window_id)) {
    shell->ContinueWithProfile(profile_id);
  }
}

// Creates the Space by running the control verb with JSON text, then reads the new Space's id from
// the reply. `context` is the shell window that is switched to it.
void IxoCoordinator::CreateSpaceForProfile(int64_t context, const std::string& profile_id) {
  base::DictValue payload;
  const size_t spaces = services_->space_manager().SpaceIds().size();
  // Numbered from the count of Spaces: with three present the new one is called "Space 4".
  payload.Set("name", "Space " + std::to_string(spaces + 1));
  payload.Set("profileId", profile_id);
  std::string json;
  WriteJson(payload, &json);
  const std::string reply =
      services_->control_dispatcher().RunVerbText("agentSpace.spaces.create", json, 0, 0);
  std::optional<base::DictValue> answer = ParseJsonDict(reply, 0, 200);
  // A reply that does not parse, or has no string "id", leaves the window on the Space it shows.
  const std::string* id = answer ? answer->FindString("id") : nullptr;
  if (id) windows_.SwitchWindowToSpace(context, *id);
}

void IxoCoordinator::OpenProfileWindow(PendingProfileCreation&& request,
                                       const std::string& profile_id) {
  PendingProfileCreation creation = std::move(request);
  // Read into a local before the call: the order in which arguments are evaluated is unspecified,
  // so `window_request` could already be moved from when its kind is read.
  const WindowRequestKind kind = creation.window_request.kind;
  (void)RequestBrowser(kind, profile_id, creation.incognito, /*anchor=*/0,
                       std::move(creation.window_request));
}

bool IxoCoordinator::IsAgentOnlyProfile(const std::string& id, const std::string& name) {
  return preferences_.IsAgentOnlyProfile(id, name);
}

// Listeners are told on each call, whether or not the mark was new.
void IxoCoordinator::MarkAgentOnlyProfile(const std::string& id, bool dedicated) {
  preferences_.MarkAgentOnlyProfile(id, dedicated);
  ProfilesChanged();
}

void IxoCoordinator::CompleteCallback(PendingProfileCreation& request,
                                      const std::string& profile_id) {
  LOG(INFO) << "[IxoClient] profile creation '" << request.name << "' completed with '"
            << profile_id << "'";
  // Sync is asked first. When it claims the name, the setup window does not hear of the profile.
  if (sync_->CompleteProfileCreation(request.name, profile_id)) return;
  // The setup window ignores names it does not wait for.
  OnSyncSetupProfileCreated(request.name, profile_id);
}

void IxoCoordinator::ArcMigrationProfileCreated(const std::string& name,
                                                const std::string& profile_id) {
  import_controller_.migration().ProfileCreated(name, profile_id);
}

void IxoCoordinator::ProfilesChanged() { NotifyListeners(kEventEngineProfiles); }

// A profile counts as in use when a Space, an agent Space or a shadow refers to it. Sync-hidden
// Spaces are in AllSpaces too, so a profile they name is held as well.
bool IxoCoordinator::IsProfileInUse(const std::string& profile_id) {
  for (const SpaceSummary& space : services_->space_manager().AllSpaces()) {
    if (space.profile_id == profile_id) return true;
  }
  for (const auto& space : services_->agent_spaces().AgentSpaces()) {
    if (space.profile_id == profile_id) return true;
  }
  return services_->agent_spaces().ShadowUsesProfile(profile_id);
}

void IxoCoordinator::UpdateRequestTimer() { UpdateHousekeepingTimer(); }

void IxoCoordinator::Track(const std::string& module, const std::string& event,
                           base::DictValue&& properties) {
  const base::DictValue dict = std::move(properties);
  std::string json;
  // A failed write falls back to an empty object, so the event still goes out, without its
  // properties.
  if (!WriteJson(dict, &json)) json = "{}";
  Track(module, event, json);
}

void IxoCoordinator::QueueProfileCreation(PendingProfileCreation&& request) {
  // Moving into a local empties the caller's request here, whatever QueueCreation does with its
  // argument.
  PendingProfileCreation taken = std::move(request);
  services_->profiles().QueueCreation(std::move(taken));
}

// The service decides first: if it does not delete the profile, the agent-only mark and the tab
// archive stay as they were and false is returned.
bool IxoCoordinator::DeleteProfile(const std::string& profile_id) {
  if (!services_->profiles().DeleteProfile(profile_id)) return false;
  preferences_.RemoveAgentOnlyProfile(profile_id);
  services_->tab_archive().ForgetProfile(profile_id);
  return true;
}

}  // namespace ixo_client
