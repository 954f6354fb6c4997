// The five exports of ixo_client.dll: the interface version, the start-up
// hand-over from Ixo.exe, the factory of the framework delegate, and the two
// string answers the engine asks for through the main executable's exports.
#include "ixo_windows.h"

#include "ixo_client_library.h"
#include "ixo_coordinator.h"

extern "C" {

__declspec(dllexport) int IxoClientAbiVersion() { return ixo_client::kClientAbiVersion; }

__declspec(dllexport) void IxoClientInitialize(const wchar_t* user_data_dir) {
  ixo_client::ClientInitialize(user_data_dir);
}

// Each call builds a coordinator that lives until the process ends; the
// engine calls this once.
__declspec(dllexport) void* IxoClientCreateDelegate() {
  auto* coordinator = new ixo_client::IxoCoordinator();
  return coordinator->delegate();
}

__declspec(dllexport) const char* IxoClientSyncServerUrl() {
  return ixo_client::ClientSyncServerUrl();
}

__declspec(dllexport) const char* IxoClientStartupProfile() {
  return ixo_client::ClientStartupProfile();
}

}  // extern "C"
