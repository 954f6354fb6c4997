/*
 * Answers four control verbs over the engine's profiles. Listing parses the JSON text the
 * framework returns and marks each profile from the preferences. Creating does not wait: it takes
 * a pending reply, queues a request that carries the reply's handle and answers Pending. Renaming
 * goes straight to the profile service, while deleting goes through the profiles host after checks
 * that depend on the agent-only mark and on the origin of the call.
 */
#include "ixo_verbs_profiles.h"

#include <algorithm>
#include <string>
#include <utility>

#include "ixo_control_dispatcher.h"
#include "ixo_coordinator_context.h"
#include "ixo_coordinator_profiles_host.h"
#include "ixo_json_reader.h"
#include "ixo_neighbour_services.h"
#include "ixo_preferences.h"
#include "ixo_profile_service.h"

namespace ixo_client {
namespace {

constexpr int kJsonNesting = 200;

}  // namespace

void IxoProfileVerbs::RegisterAll(IxoControlDispatcher& dispatcher, const IxoProfileVerbs& verbs) {
  using Handler = IxoVerbResult (IxoProfileVerbs::*)(const IxoVerbContext&) const;
  static constexpr std::pair<const char*, Handler> kHandlers[] = {
      {"agentSpace.profiles.list", &IxoProfileVerbs::VerbProfilesList},
      {"agentSpace.profiles.create", &IxoProfileVerbs::VerbProfilesCreate},
      {"agentSpace.profiles.rename", &IxoProfileVerbs::VerbProfilesRename},
      {"agentSpace.profiles.delete", &IxoProfileVerbs::VerbProfilesDelete},
  };
  // Each lambda keeps its own copy of `verbs` and of the method pointer, so the caller's object
  // may go away after registration. The copy still points at the same context, host and
  // dispatcher.
  for (const auto& [name, handler] : kHandlers) {
    (void)RegisterRegistryVerb(dispatcher, name, [verbs, handler](const IxoVerbContext& c) {
      // The captured copy is const inside the lambda, so a verb method must be const to be called
      // through it.
      return (verbs.*handler)(c);
    });
  }
}

IxoVerbResult IxoProfileVerbs::VerbProfilesList(const IxoVerbContext&) const {
  base::ListValue profiles;
  ixo_framework::IxoFramework* framework = context_->framework;
  const char* text = framework ? framework->ListProfilesJson() : nullptr;
  std::optional<base::Value> parsed =
      text ? ParseJson(text, 0, kJsonNesting) : std::optional<base::Value>();
  // No framework, a null text, text that does not parse and a value that is not a list all end the
  // same way: a success answer with an empty list.
  if (parsed && parsed->GetIfList()) {
    profiles = std::move(parsed->GetList());
    for (base::Value& element : profiles) {
      base::DictValue* profile = element.GetIfDict();
      // An entry that is not a dictionary stays in the list, only without the mark.
      if (!profile) continue;
      const std::string* id = profile->FindString("id");
      const std::string* name = profile->FindString("name");
      // Listed and marked, never hidden: the agent decides what to show.
      profile->Set("agentOnly", id && context_->preferences.IsAgentOnlyProfile(
                                          *id, name ? *name : std::string()));
    }
  }
  base::DictValue data;
  data.Set("profiles", std::move(profiles));
  return IxoVerbResult::Ok(std::move(data));
}

IxoVerbResult IxoProfileVerbs::VerbProfilesCreate(const IxoVerbContext& context) const {
  const std::string name = context.args.GetString("name");
  const bool agent_only = context.args.GetBool("agentOnly", false);
  // Refused here, before a reply handle is taken: once BeginPendingReply has run, the method has
  // no way out but Pending.
  if (!context_->framework || name.empty()) {
    return IxoVerbResult::ErrorDetails(IxoVerbErrorCode::kInvalidPayload, {});
  }
  IxoEngineProfilesService& service = context_->services.profiles();
  if (service.IsProfileNameTaken(name, std::string(), agent_only)) {
    return IxoVerbResult::ErrorNamed("duplicate_name");
  }
  // Two quick creations of one name would both wait for the same profile.
  if (const auto* queue = dynamic_cast<const IxoProfileService*>(&service)) {
    // The queue belongs to the concrete service and not to the interface used above, hence the
    // cast; with another implementation this check is skipped. Names are compared exactly, and a
    // pending creation counts whether or not it is agent-only.
    const auto& pending = queue->pending();
    if (std::any_of(pending.begin(), pending.end(),
                    [&](const PendingProfileCreation& p) { return p.name == name; })) {
      return IxoVerbResult::ErrorNamed("duplicate_name");
    }
  }
  const int64_t reply = dispatcher_->BeginPendingReply(false, false);
  PendingProfileCreation request;
  request.kind = kCreationAgentReply;
  request.name = name;
  request.agent_only = agent_only;
  // Ties the queued creation to the pending reply; the same handle is returned to the caller
  // below.
  request.reply_handle = static_cast<int32_t>(reply);
  profiles_->QueueProfileCreation(std::move(request));
  return IxoVerbResult::Pending(static_cast<int32_t>(reply));
}

IxoVerbResult IxoProfileVerbs::VerbProfilesRename(const IxoVerbContext& context) const {
  // Neither argument is checked here: the service's result alone decides between success and
  // failure.
  return IxoVerbResult::Make(context_->services.profiles().RenameProfile(
      context.args.GetString("id"), context.args.GetString("name")));
}

IxoVerbResult IxoProfileVerbs::VerbProfilesDelete(const IxoVerbContext& context) const {
  const std::string id = context.args.GetString("id");
  IxoEngineProfilesService& service = context_->services.profiles();
  // The short circuits matter: an empty id is never looked up, and the name is fetched only for a
  // profile that exists.
  const bool exists = !id.empty() && service.ProfileExists(id);
  const bool agent_only =
      exists && context_->preferences.IsAgentOnlyProfile(id, service.ProfileNameById(id));
  // An agent-only profile can be deleted from any origin and without `confirm`, but not while it
  // is in use.
  if (agent_only) {
    if (profiles_->IsProfileInUse(id)) return IxoVerbResult::ErrorNamed("profile_in_use");
    if (!profiles_->DeleteProfile(id)) return IxoVerbResult::ErrorNamed("delete_failed");
    base::DictValue data;
    data.Set("profileId", id);
    return IxoVerbResult::Ok(std::move(data));
  }
  // Calls of origin 1 end here, so they can delete agent-only profiles and nothing else. The error
  // tells a user's profile from an id that does not exist.
  if (context.origin == 1) {
    return IxoVerbResult::ErrorNamed(exists ? "profile_not_agent_only" : "unknown_profile");
  }
  // A user profile's data goes with it: in-process callers confirm it.
  if (!context.args.GetBool("confirm", false)) {
    return IxoVerbResult::Error(IxoVerbErrorCode::kConfirmRequired);
  }
  // An id that does not exist also gets this far for the other origins once confirmed; the host's
  // result then decides the answer.
  return IxoVerbResult::Make(profiles_->DeleteProfile(id));
}

}  // namespace ixo_client
