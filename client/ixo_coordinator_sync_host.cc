// The coordinator's side of the sync controller: what the sync asks of the
// rest of the client, and the coordinator's own sync entry points.
#include "ixo_coordinator.h"

namespace ixo_client {

void IxoCoordinator::UpdateSyncKeyService() { sync_->UpdateKeyService(); }

void IxoCoordinator::OpenSyncSetup(HWND owner) { sync_->OpenSetup(owner); }

std::string IxoCoordinator::SyncingAccountId() {
  if (account_->access_mode() != 2 || !services_->account().IsSignedIn()) return std::string();
  return account_->AccountSubject();
}

void IxoCoordinator::FlushStoreSaves() { FlushDeferredSaves(); }

void IxoCoordinator::ApplySyncedPinnedScope(int scope) {
  if (scope != spaces_.PinnedScope()) spaces_.SetPinnedScope(scope);
}

void IxoCoordinator::CreateProfileForSync(const std::string& name) {
  PendingProfileCreation request;
  request.name = name;
  request.kind = kCreationCallback;
  QueueProfileCreation(std::move(request));
}

void IxoCoordinator::SyncedRowsLanded() { spaces_.OnLocalDataLanded(); }

void IxoCoordinator::SyncedUrlRulesLanded() {
  // The engine routes by the document it was given last.
  PublishRules();
  NotifyListeners(kEventSpacesOrRules);
}

void IxoCoordinator::SyncStateChanged() { NotifyListeners(kEventAccessOrSync); }

}  // namespace ixo_client
