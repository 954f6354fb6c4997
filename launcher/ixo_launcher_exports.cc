// The main executable's exports, called back by the engine. The client's
// exports are looked up on every call, so nothing goes stale.
#include <windows.h>

#include "ixo_client_loader.h"

namespace {

FARPROC ClientExport(const char* name) {
  HMODULE client = ixo_launcher::ClientModule();
  return client ? GetProcAddress(client, name) : nullptr;
}

const char* ForwardString(const char* name) {
  using StringFn = const char* (*)();
  auto fn = reinterpret_cast<StringFn>(ClientExport(name));
  const char* answer = fn ? fn() : nullptr;
  return answer ? answer : "";
}

}  // namespace

extern "C" {

__declspec(dllexport) void* IxoClientCreateDelegate() {
  using CreateFn = void* (*)();
  auto fn = reinterpret_cast<CreateFn>(ClientExport("IxoClientCreateDelegate"));
  return fn ? fn() : nullptr;
}

__declspec(dllexport) const char* IxoClientSyncServerUrl() {
  return ForwardString("IxoClientSyncServerUrl");
}

__declspec(dllexport) const char* IxoClientStartupProfile() {
  return ForwardString("IxoClientStartupProfile");
}

// This runtime has no handle verifier.
__declspec(dllexport) void* GetHandleVerifier() { return nullptr; }

// Ixo.exe runs its processes without a sandbox.
__declspec(dllexport) BOOL IsSandboxedProcess() { return FALSE; }

}  // extern "C"
