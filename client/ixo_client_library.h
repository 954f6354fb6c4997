// The library-wide state behind ixo_client's exports: the user-data directory
// that Ixo.exe hands over, the two cached string answers, and both stages of
// logging set-up. The start-up thread and the engine's UI thread call these;
// statics are built on first use and live for the process. Nothing fails
// loudly: unusable input gives the empty answer.
#pragma once

#include <string>
#include <string_view>

#include "ixo_logging.h"

namespace ixo_client {

class SwitchMap;

inline constexpr int kClientAbiVersion = 19;

// The directory stored by the last ClientInitialize; "" before.
const std::wstring& ClientUserDataDir();

// Stores the directory (null as ""), parses the process switches once, starts
// early logging (debugger + stderr) and adds the default logging switches.
void ClientInitialize(const wchar_t* user_data_dir);

// Computed on first call and cached for the process; the pointer stays valid.
const char* ClientSyncServerUrl();
const char* ClientStartupProfile();

// Adds "enable-logging" (empty) and, when "log-level" is absent too, log-level
// "1"; nothing when enable-logging is present. Only `switches` changes.
void AddDefaultLoggingSwitches(SwitchMap* switches);

// The sync server base URL for the built-in identity host: the staging origin
// when the host contains ".stag.", else production; then "/chromium-sync".
std::string BuildSyncServerUrl(std::string_view identity_host);

// Strict decimal 0..3; false leaves *level untouched.
[[nodiscard]] bool ParseLogLevelSwitch(std::string_view text, LogSeverity* level);

// The second-stage settings for a switch map (null = no switches): "stderr"
// keeps debugger + stderr; any other enable-logging value logs to the file of
// log-file, else of `env_log_file` (CHROME_LOG_FILE), when absolute, else to
// "chrome_debug.log" in `user_data_dir`. No enable-logging: destination 0.
LoggingSettings LoggingSettingsFromSwitches(const SwitchMap* switches,
                                            const std::wstring& user_data_dir,
                                            const std::wstring& env_log_file);

// The second stage, run when the engine is ready: settings from the process
// switches, prefix items on, minimum level from log-level when valid.
void ConfigureLoggingFromSwitches(const std::string& user_data_dir);

}  // namespace ixo_client
