// The five exports of ixo_client.dll: the interface version, the start-up
// hand-over from Ixo.exe, the factory of the framework delegate, and the two
// string answers the engine asks for through the main executable's exports.
// Nothing thrown inside reaches the caller.
#include "ixo_windows.h"

#include "ixo_client_library.h"
#include "ixo_coordinator.h"
#include "ixo_logging.h"
#include "ixo_shapes.h"
#include "ixo_startup_timeline.h"

extern "C" {

__declspec(dllexport) int IxoClientAbiVersion() noexcept { return ixo_client::kClientAbiVersion; }

__declspec(dllexport) void IxoClientInitialize(const wchar_t* user_data_dir) noexcept {
  try {
    ixo_client::MarkStartup("client: initialize");
    ixo_client::ClientInitialize(user_data_dir);
    ixo_client::MarkStartup("client: initialized");
  } catch (...) {
    // Only allocation can fail here; the library then runs on its defaults.
  }
}

// Each call builds a coordinator that lives until the process ends; the
// engine calls this once. Null only when the coordinator cannot be built.
__declspec(dllexport) void* IxoClientCreateDelegate() noexcept {
  try {
    ixo_client::MarkStartup("client: engine asks for the coordinator");
    auto* coordinator = new ixo_client::IxoCoordinator();
    ixo_client::MarkStartup("client: coordinator built");
    ixo_client::PreloadDrawingLibraries();
    return coordinator->delegate();
  } catch (...) {
    LOG(ERROR) << "[IxoClient] the coordinator could not be created";
    return nullptr;
  }
}

__declspec(dllexport) const char* IxoClientSyncServerUrl() noexcept {
  try {
    return ixo_client::ClientSyncServerUrl();
  } catch (...) {
    return "";
  }
}

__declspec(dllexport) const char* IxoClientStartupProfile() noexcept {
  try {
    return ixo_client::ClientStartupProfile();
  } catch (...) {
    return "";
  }
}

}  // extern "C"
