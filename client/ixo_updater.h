// The updater: loads the update library "WinSparkle.dll" from the program
// directory, configures it with the feed, the application details and the
// update key, keeps the update-available flag, caches the installer the
// library downloaded and starts a verified cached one without a second
// download. Process-wide; the entry points run on the UI thread, the start-up
// check, the install-from-cache thread and the library's callbacks only post
// messages. Without the library every entry answers "off".
#pragma once

#include "ixo_windows.h"

#include <optional>
#include <string>

#include "ixo_update_cache.h"
#include "ixo_updater_access.h"

namespace ixo_client {

inline constexpr char kUpdaterRunningVersion[] = "0.12.0.39";
inline constexpr char kUpdaterPlatform[] = "windows-x64";
inline constexpr char kUpdateFeedPath[] = "/win-public/appcast/IxoBrowserWinUpdate.xml";

// "https://" + the update host in force + the feed path.
std::string UpdateFeedUrl();
// The update key in force: base64 of the 32-byte Ed25519 public key.
std::string UpdateKey();

// The newest release of the feed for this platform; nothing when the feed
// cannot be read (logged) or offers none. Blocks: worker threads only.
[[nodiscard]] std::optional<UpdateOffer> FetchUpdateOffer();

// Starts the installer at `path`, whose verified handle it closes. False
// (logged) when it could not be started; the cache is not touched.
[[nodiscard]] bool LaunchCachedInstaller(const std::wstring& path, HANDLE verified, HWND owner);

// Once per process until StopUpdater: posts `quit_message` once an installer
// has been started and `availability_message` when the update-available
// flag changes, both to `notify_window`.
void StartUpdater(HWND notify_window, UINT quit_message, UINT availability_message);
void StopUpdater();
// False when the updater is not started; else an install from the cache or
// the library's own check has begun.
bool CheckForUpdates();
// The library is loaded (tried again on every call until it is).
bool IsUpdaterAvailable();
bool IsUpdateAvailable();

// Tests only: the update key and the directory the library is loaded from
// (empty restores the built-in key / the program directory), and a fresh
// process state (flags cleared, library unloaded).
void SetUpdateKeyForTesting(const std::string& key);
void SetUpdateLibraryDirForTesting(const std::wstring& dir);
void ResetUpdaterForTesting();

// The coordinator's updater.
class IxoUpdater final : public IxoUpdaterAccess {
 public:
  void Register(HWND control_window, UINT quit_message, UINT refresh_message) override {
    StartUpdater(control_window, quit_message, refresh_message);
  }
  void Shutdown() override { StopUpdater(); }
  bool UpdaterAvailable() override { return IsUpdaterAvailable(); }
  bool UpdateAvailable() override { return IsUpdateAvailable(); }
  bool Check() override { return CheckForUpdates(); }
};

}  // namespace ixo_client
