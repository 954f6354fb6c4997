// The coordinator's side of sync's data accesses: the hooks run on the
// user-interface thread inside the accesses' closures.
#include "ixo_coordinator.h"
#include "ixo_space_manager.h"
#include "ixo_sync_bookmark_access.h"

namespace ixo_client {

LocalStoreSyncHooks IxoCoordinator::MakeLocalStoreSyncHooks() {
  LocalStoreSyncHooks hooks;
  // Bound to the account of this moment: after a switch the accesses of the
  // old account's engine reach no database at all.
  hooks.openStore = [this, account = data_account_id_]() -> LocalStore* {
    return account == data_account_id_ && local_store_.is_open() ? &local_store_ : nullptr;
  };
  // Read by the store's change hook once saves schedule sync rounds; that
  // waits for the sync key service.
  hooks.setSyncWriting = [this](bool on) { sync_writing_ = on; };
  hooks.itemsChanged = [this] { OnLocalDataLanded(); };
  hooks.flushDeferredWrites = [this] { FlushDeferredSaves(); };
  hooks.urlRulesChanged = [this] {
    if (IxoSpaceManager* manager = services_->space_manager().manager()) manager->LoadUrlRules();
    // The engine routes by the document it was given last.
    PublishRules();
    NotifyListeners(kEventSpacesOrRules);
  };
  return hooks;
}

}  // namespace ixo_client
