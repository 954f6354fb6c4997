// The pinned item verbs: the pinned scope, and the pins a user window's
// sidebar shows (list, open, add), over the account's local store through the
// saved rows controller; removal serves any stored row (pin, bookmark or folder). UI
// thread (the dispatcher's); they keep nothing and fail by answering a named
// error.
#pragma once

#include <cstdint>

#include "ixo_verb_registry.h"

namespace ixo_client {

class IxoControlDispatcher;
class IxoImportController;
class IxoSavedRowsController;

class IxoPinnedVerbs {
 public:
  // Both outlive the dispatcher's handlers; the import controller says
  // whether a migration runs.
  IxoPinnedVerbs(IxoSavedRowsController& rows, IxoImportController& import)
      : rows_(&rows), import_(&import) {}

  // Registers the pinned verbs and agentSpace.bookmarks.remove; the handlers
  // hold a copy of `verbs`.
  static void RegisterAll(IxoControlDispatcher& dispatcher, const IxoPinnedVerbs& verbs);

  IxoVerbResult VerbPinnedScopeGet(const IxoVerbContext& context) const;
  IxoVerbResult VerbPinnedScopeSet(const IxoVerbContext& context) const;
  IxoVerbResult VerbPinnedList(const IxoVerbContext& context) const;
  IxoVerbResult VerbPinnedOpen(const IxoVerbContext& context) const;
  IxoVerbResult VerbPinnedAdd(const IxoVerbContext& context) const;
  IxoVerbResult VerbPinnedRemove(const IxoVerbContext& context) const;

 private:
  bool ReachesUserPinsUnheld(const IxoVerbContext& context) const;

  IxoSavedRowsController* rows_;  // Not owned.
  IxoImportController* import_;   // Not owned.
};

}  // namespace ixo_client
