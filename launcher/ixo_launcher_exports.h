// The main executable's exports, called back by the engine in the browser
// process. Each forwards to the client library's export of the same name,
// looked up on every call: null or "" without a client or that export.
#pragma once

#include <windows.h>

extern "C" {

__declspec(dllexport) void* IxoClientCreateDelegate() noexcept;
__declspec(dllexport) const char* IxoClientSyncServerUrl() noexcept;
__declspec(dllexport) const char* IxoClientStartupProfile() noexcept;
__declspec(dllexport) void* GetHandleVerifier() noexcept;
__declspec(dllexport) BOOL IsSandboxedProcess() noexcept;

}  // extern "C"
