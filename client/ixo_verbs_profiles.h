// The profile verbs: listing the engine's profiles with their agent-only
// mark, creating one (answered once the engine reports it), renaming one and
// deleting an agent-only one (a user profile only in-process, confirmed),
// through the profile service's host and its operations. UI thread (the
// dispatcher's); they fail by answering a named error.
#pragma once

#include "ixo_verb_registry.h"

namespace ixo_client {

class IxoControlDispatcher;
class IxoCoordinatorProfilesHost;
struct IxoCoordinatorContext;

class IxoProfileVerbs {
 public:
  // All outlive the dispatcher's handlers.
  IxoProfileVerbs(IxoCoordinatorContext& context, IxoCoordinatorProfilesHost& profiles,
                  IxoControlDispatcher& dispatcher)
      : context_(&context), profiles_(&profiles), dispatcher_(&dispatcher) {}

  // Registers the four verbs; the handlers hold a copy of `verbs`.
  static void RegisterAll(IxoControlDispatcher& dispatcher, const IxoProfileVerbs& verbs);

  IxoVerbResult VerbProfilesList(const IxoVerbContext& context) const;
  IxoVerbResult VerbProfilesCreate(const IxoVerbContext& context) const;
  IxoVerbResult VerbProfilesRename(const IxoVerbContext& context) const;
  IxoVerbResult VerbProfilesDelete(const IxoVerbContext& context) const;

 private:
  IxoCoordinatorContext* context_;        // Not owned.
  IxoCoordinatorProfilesHost* profiles_;  // Not owned.
  IxoControlDispatcher* dispatcher_;      // Not owned.
};

}  // namespace ixo_client
