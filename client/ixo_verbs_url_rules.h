// The URL rule verbs: listing, adding, changing and deleting the rules that
// route navigations to a Space, over the Space manager's rule list through
// the URL rule router. UI thread (the dispatcher's); they keep nothing
// and fail by answering a named error.
#pragma once

#include "ixo_verb_registry.h"

namespace ixo_client {

class IxoControlDispatcher;
class IxoNeighbourServices;
class IxoSpaceVerbs;

class IxoUrlRuleVerbs {
 public:
  // Both outlive the dispatcher's handlers.
  IxoUrlRuleVerbs(IxoNeighbourServices& services, IxoSpaceVerbs& spaces)
      : services_(&services), spaces_(&spaces) {}

  // Registers the four verbs; the handlers hold a copy of `verbs`.
  static void RegisterAll(IxoControlDispatcher& dispatcher, const IxoUrlRuleVerbs& verbs);

  IxoVerbResult VerbUrlRulesList(const IxoVerbContext& context) const;
  IxoVerbResult VerbUrlRulesAdd(const IxoVerbContext& context) const;
  // Deletes the addressed rule with `remove`, else changes its given fields.
  IxoVerbResult VerbUrlRulesUpdate(const IxoVerbContext& context, bool remove) const;

 private:
  IxoNeighbourServices* services_;  // Not owned.
  IxoSpaceVerbs* spaces_;           // Not owned.
};

}  // namespace ixo_client
