// The five exports of ixo_client.dll: the interface version, the start-up
// hand-over from Ixo.exe, the factory of the framework delegate, and the two
// string answers the engine asks for through the main executable's exports.
// Nothing thrown inside reaches the caller.
#include "ixo_windows.h"

#include <delayimp.h>

#include "ixo_client_library.h"
#include "ixo_coordinator.h"
#include "ixo_logging.h"
#include "ixo_startup_timeline.h"
#include "ixo_system_libraries.h"
#include "ixo_delay_loaded.h"

namespace {

// Runs before the library's other static initialisers: the time from here to
// "client: attached" is theirs.
struct FirstInitialiser {
  FirstInitialiser() { ixo_client::MarkStartup("client: static initialisers"); }
};
__attribute__((init_priority(101))) FirstInitialiser g_first_initialiser;

// The launcher's own words for a client that cannot load.
constexpr wchar_t kLoadFailureText[] = L"Ixo could not load ixo_client.dll. Please reinstall Ixo.";

// Libraries bound at their first call come from the system directory only.
FARPROC WINAPI NoteDelayLoad(unsigned notice, PDelayLoadInfo info) {
  if (notice != dliNotePreLoadLibrary || !info || !info->szDll) return nullptr;
  return reinterpret_cast<FARPROC>(ixo_client::LoadSystemLibrary(info->szDll));
}

// A library that was there at load but cannot be bound now (damaged, or a
// function missing): the client stops as it did when the import failed,
// with the launcher's box, rather than crash in the caller.
FARPROC WINAPI FailDelayLoad(unsigned notice, PDelayLoadInfo info) {
  const char* dll = info && info->szDll ? info->szDll : "?";
  const unsigned long error = info ? info->dwLastError : 0;
  LOG(ERROR) << "[IxoClient] " << dll << " could not be bound at first use"
             << (notice == dliFailGetProc ? " (function missing)" : "") << ", error " << error;
  MessageBoxW(nullptr, kLoadFailureText, L"Ixo", MB_ICONERROR | MB_OK);
  ExitProcess(1);
}

}  // namespace

extern "C" {
PfnDliHook __pfnDliNotifyHook2 = NoteDelayLoad;
PfnDliHook __pfnDliFailureHook2 = FailDelayLoad;
}

// A library bound at first call that the system does not have stops the
// load here, as the missing import did: the launcher then reports it.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  // The libraries it imports are attached and every static initialiser has
  // run by now.
  ixo_client::MarkStartup("client: attached");
  const std::wstring missing = ixo_client::FirstMissingLibrary(
      ixo_client::SystemLibraryDirectory(), kIxoDelayLoadedDlls, std::size(kIxoDelayLoadedDlls));
  if (missing.empty()) return TRUE;
  SetLastError(ERROR_MOD_NOT_FOUND);
  return FALSE;
}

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
