// Hooks for the account tests.
#pragma once

#include <windows.h>

#include <bcrypt.h>

#include <functional>

namespace ixo_client {

// Runs on the start-up or background refresh's thread before it takes the
// refresh lock or touches the cached token, so a test can order another
// caller's refresh before it. Empty (the default) runs nothing.
enum class RefreshThread { kStartup, kBackground };
void SetRefreshGateForTesting(RefreshThread thread, std::function<void()> gate);

// Stands in for the system generator of the sign-in's verifier and state,
// so a test can make it fail; null (the default) uses the system's.
using SignInRandomSource = NTSTATUS(WINAPI*)(BCRYPT_ALG_HANDLE, PUCHAR, ULONG, ULONG);
void SetSignInRandomSourceForTesting(SignInRandomSource source);

}  // namespace ixo_client
