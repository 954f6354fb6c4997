// The client's exports are looked up on every call, so nothing goes stale.
#include "ixo_launcher_exports.h"

#include "ixo_client_loader.h"

namespace {

FARPROC ClientExport(const char* name) noexcept {
  HMODULE client = ixo_launcher::ClientModule();
  return client ? GetProcAddress(client, name) : nullptr;
}

const char* ForwardString(const char* name) noexcept {
  using StringFn = const char* (*)();
  auto fn = reinterpret_cast<StringFn>(ClientExport(name));
  const char* answer = fn ? fn() : nullptr;
  return answer ? answer : "";
}

}  // namespace

extern "C" {

void* IxoClientCreateDelegate() noexcept {
  using CreateFn = void* (*)();
  auto fn = reinterpret_cast<CreateFn>(ClientExport("IxoClientCreateDelegate"));
  return fn ? fn() : nullptr;
}

const char* IxoClientSyncServerUrl() noexcept {
  return ForwardString("IxoClientSyncServerUrl");
}

const char* IxoClientStartupProfile() noexcept {
  return ForwardString("IxoClientStartupProfile");
}

// This runtime has no handle verifier.
void* GetHandleVerifier() noexcept { return nullptr; }

// Ixo.exe runs its processes without a sandbox.
BOOL IsSandboxedProcess() noexcept { return FALSE; }

}  // extern "C"
