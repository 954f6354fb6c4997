// The coordinator's side of the sync setup window: opening it and the host
// it answers (the key service, profile creation and names, the closing
// notice).
#include "ixo_coordinator.h"

namespace ixo_client {

void IxoCoordinator::OpenSyncSetup(HWND owner) { OpenSyncSetupWindow(&sync_setup_host_, owner); }

IxoSyncSetupService* IxoCoordinatorSyncSetupHost::KeyService() {
  return coordinator_.SyncSetupService();
}

void IxoCoordinatorSyncSetupHost::CreateProfile(const std::string& name) {
  // The profile service drops an empty name; its answer comes back through
  // CompleteCallback.
  PendingProfileCreation request;
  request.name = name;
  request.kind = kCreationCallback;
  coordinator_.QueueProfileCreation(std::move(request));
}

bool IxoCoordinatorSyncSetupHost::ProfileNameTaken(const std::string& name) {
  for (const ProfileEntry& profile : coordinator_.services().profiles().ListVisibleProfiles()) {
    if (profile.name == name) return true;
  }
  return false;
}

void IxoCoordinatorSyncSetupHost::OnSetupWindowClosed() {
  coordinator_.NotifyListeners(kEventAccessOrSync);
}

}  // namespace ixo_client
