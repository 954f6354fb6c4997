// The coordinator's side of the profile service: the host slots that route a
// created profile to whoever asked, and the operations built on the service.
#include "ixo_coordinator_profiles_host.h"

#include <optional>
#include <utility>

#include "ixo_coordinator.h"
#include "ixo_json_reader.h"
#include "ixo_json_writer.h"
#include "ixo_logging.h"
#include "ixo_sync_setup_window.h"

namespace ixo_client {

void IxoCoordinatorProfilesHost::Reply(int32_t handle, std::string json) {
  c_.services().control_dispatcher().CompletePendingReply(handle, json);
}

// The window is looked up by id at the moment of the answer, since it may have closed while the
// profile was being created. The answer is then dropped.
void IxoCoordinatorProfilesHost::ContinueInWindow(int64_t shell_window_id,
                                                  const std::string& profile_id) {
  if (IxoHostedShell* shell = c_.shell_table().Resolve(shell_window_id)) {
    shell->ContinueWithProfile(profile_id);
  }
}

// Goes through the dispatcher's text verb rather than the Space manager, so the request and its
// reply are both JSON. The window is switched only after the reply has given the new Space's id.
void IxoCoordinatorProfilesHost::CreateSpaceForProfile(int64_t context,
                                                       const std::string& profile_id) {
  IxoNeighbourServices& services = c_.services();
  base::DictValue payload;
  // The count is taken before the new Space exists, hence the plus one: with no Spaces yet the
  // name is "Space 1".
  const size_t spaces = services.space_manager().SpaceIds().size();
  payload.Set("name", "Space " + std::to_string(spaces + 1));
  payload.Set("profileId", profile_id);
  std::string json;
  WriteJson(payload, &json);
  const std::string reply =
      services.control_dispatcher().RunVerbText("agentSpace.spaces.create", json, 0, 0);
  std::optional<base::DictValue> answer = ParseJsonDict(reply, 0, 200);
  // Null both for a reply that is not a JSON object and for one without a string "id"; the window
  // is then not switched.
  const std::string* id = answer ? answer->FindString("id") : nullptr;
  if (id) c_.windows().SwitchWindowToSpace(context, *id);
}

// Takes the request over and asks for a window with the kind, incognito flag and details stored in
// it. The result of RequestBrowser is discarded, so the caller does not learn whether a window was
// requested.
void IxoCoordinatorProfilesHost::OpenProfileWindow(PendingProfileCreation&& request,
                                                   const std::string& profile_id) {
  PendingProfileCreation creation = std::move(request);
  // Copied out first, because the same call moves `window_request` away and its arguments have no
  // fixed order of evaluation.
  const WindowRequestKind kind = creation.window_request.kind;
  (void)c_.window_hosting().RequestBrowser(kind, profile_id, creation.incognito, /*anchor=*/0,
                                           std::move(creation.window_request));
}

bool IxoCoordinatorProfilesHost::IsAgentOnlyProfile(const std::string& id,
                                                    const std::string& name) {
  return c_.preferences().IsAgentOnlyProfile(id, name);
}

void IxoCoordinatorProfilesHost::MarkAgentOnlyProfile(const std::string& id, bool dedicated) {
  c_.preferences().MarkAgentOnlyProfile(id, dedicated);
  // Sent after the preference is stored, so a listener that asks IsAgentOnlyProfile in response
  // gets the new state.
  ProfilesChanged();
}

// Matches the finished creation to its waiter by the requested name, not by the new id. The order
// matters: the setup window is told only of names that sync did not claim.
void IxoCoordinatorProfilesHost::CompleteCallback(PendingProfileCreation& request,
                                                  const std::string& profile_id) {
  LOG(INFO) << "[IxoClient] profile creation '" << request.name << "' completed with '"
            << profile_id << "'";
  if (c_.sync().CompleteProfileCreation(request.name, profile_id)) return;
  // The setup window ignores names it does not wait for.
  OnSyncSetupProfileCreated(request.name, profile_id);
}

void IxoCoordinatorProfilesHost::ArcMigrationProfileCreated(const std::string& name,
                                                            const std::string& profile_id) {
  c_.import_controller().migration().ProfileCreated(name, profile_id);
}

void IxoCoordinatorProfilesHost::ProfilesChanged() { c_.NotifyListeners(kEventEngineProfiles); }

// Looks at the user's Spaces, then the agent Spaces, then the shadow, and stops at the first
// match. False means that none of the three refers to the profile; open windows are not looked at
// here.
bool IxoCoordinatorProfilesHost::IsProfileInUse(const std::string& profile_id) {
  IxoNeighbourServices& services = c_.services();
  for (const SpaceSummary& space : services.space_manager().AllSpaces()) {
    if (space.profile_id == profile_id) return true;
  }
  for (const auto& space : services.agent_spaces().AgentSpaces()) {
    if (space.profile_id == profile_id) return true;
  }
  return services.agent_spaces().ShadowUsesProfile(profile_id);
}

void IxoCoordinatorProfilesHost::UpdateRequestTimer() { c_.UpdateHousekeepingTimer(); }

void IxoCoordinatorProfilesHost::Track(const std::string& module, const std::string& event,
                                       base::DictValue&& properties) {
  c_.TrackDict(module, event, std::move(properties));
}

void IxoCoordinatorProfilesHost::QueueProfileCreation(PendingProfileCreation&& request) {
  // The request is taken over at this point, so the caller must not read it after the call.
  PendingProfileCreation taken = std::move(request);
  c_.services().profiles().QueueCreation(std::move(taken));
}

// The clean-up of the preference and the archive depends on the service having deleted the
// profile; on failure both are kept, as the profile still needs them. Spaces that name the profile
// are not touched here.
bool IxoCoordinatorProfilesHost::DeleteProfile(const std::string& profile_id) {
  IxoNeighbourServices& services = c_.services();
  if (!services.profiles().DeleteProfile(profile_id)) return false;
  c_.preferences().RemoveAgentOnlyProfile(profile_id);
  services.tab_archive().ForgetProfile(profile_id);
  return true;
}

}  // namespace ixo_client
