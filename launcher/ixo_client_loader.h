// The browser process's installation check and client library load, and the
// process-wide handle of the loaded client that the main executable's
// forwarding exports read. Main thread before the engine starts; the handle
// is set once and the library is never unloaded.
#pragma once

#include <windows.h>

#include <string>

namespace ixo_launcher {

inline constexpr int kClientAbiVersion = 19;

// The loaded client library, or null (always null in child processes).
HMODULE ClientModule();

enum class StartupCheck { kOk, kMissingFile, kClientLoadFailed, kClientMismatch };

// Checks the engine's files, loads and version-checks the client from the
// executable's directory and hands it the user-data directory. On failure
// the error is logged and its message box shown before it returns.
[[nodiscard]] StartupCheck CheckInstallationAndLoadClient();

}  // namespace ixo_launcher
