// The sync controller's host: what the sync asks of the rest of the client,
// answered over the coordinator's public side; and the coordinator's own sync
// entry points.
#include "ixo_coordinator.h"

namespace ixo_client {

namespace {

class SyncHost final : public IxoCoordinatorHostObject<IxoSyncControllerHost> {
 public:
  using IxoCoordinatorHostObject::IxoCoordinatorHostObject;

  std::string SyncingAccountId() override {
    if (c_.access_mode() != 2 || !c_.services().account().IsSignedIn()) return std::string();
    return c_.account().AccountSubject();
  }

  void FlushStoreSaves() override { c_.FlushDeferredSaves(); }

  void ApplySyncedPinnedScope(int scope) override {
    if (scope != c_.spaces().PinnedScope()) c_.spaces().SetPinnedScope(scope);
  }

  void CreateProfileForSync(const std::string& name) override {
    PendingProfileCreation request;
    request.name = name;
    request.kind = kCreationCallback;
    c_.profiles_host().QueueProfileCreation(std::move(request));
  }

  void SyncedRowsLanded() override { c_.spaces().OnLocalDataLanded(); }

  void SyncedUrlRulesLanded() override {
    // The engine routes by the document it was given last.
    c_.PublishRules();
    c_.NotifyListeners(kEventSpacesOrRules);
  }

  void SyncStateChanged() override { c_.NotifyListeners(kEventAccessOrSync); }
};

}  // namespace

IxoCoordinatorHostPtr<IxoSyncControllerHost> MakeSyncHost(IxoCoordinator& c) {
  return MakeCoordinatorHost<SyncHost>(c);
}

void IxoCoordinator::UpdateSyncKeyService() { sync_->UpdateKeyService(); }

void IxoCoordinator::OpenSyncSetup(HWND owner) { sync_->OpenSetup(owner); }

}  // namespace ixo_client
