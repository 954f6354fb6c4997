/*
 * Holds the client's process-wide start-up values and derives its logging set-up from command-line
 * switches. ClientInitialize stores the user data directory, parses the switches and opens early
 * logging; ConfigureLoggingFromSwitches later applies the final destinations and level. The two
 * string getters compute their answer once, so the directory must be set before the start-up
 * profile is first asked for.
 */
#include "ixo_client_library.h"

#include "ixo_startup_profile.h"
#include "ixo_string_util.h"
#include "ixo_switches.h"
#include "ixo_system_helpers.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

// Built-in service hosts; the ".stag." rule picks the staging sync server.
constexpr std::string_view kIdentityHost = "id.ixobrowser.com";
constexpr std::string_view kSyncOrigin = "https://sync.ixobrowser.com";
constexpr std::string_view kStagingSyncOrigin = "https://sync.stag.ixobrowser.com";

std::wstring& MutableUserDataDir() {
  // A function-local static is built at first use, so it does not depend on the order of static
  // initialisers.
  static std::wstring dir;
  return dir;
}

// The log file's own rule: a drive path needs a letter before ":".
bool IsLogFilePathAbsolute(const std::wstring& path) {
  if (!IsAbsoluteWindowsPath(path)) return false;
  // Paths without a colon in second place, such as UNC paths, need no letter check; "1:\x" is
  // refused.
  if (path[1] != L':') return true;
  const wchar_t drive = path[0];
  return (drive >= L'A' && drive <= L'Z') || (drive >= L'a' && drive <= L'z');
}

}  // namespace

const std::wstring& ClientUserDataDir() { return MutableUserDataDir(); }

void ClientInitialize(const wchar_t* user_data_dir) {
  MutableUserDataDir() = user_data_dir ? user_data_dir : L"";
  ParseProcessSwitches();
  // Until the final set-up runs, messages go to the debugger and stderr, and no file is needed.
  LoggingSettings early;
  early.destinations = kLogToDebugger | kLogToStderr;
  (void)InitLogging(early);
  AddDefaultLoggingSwitches(GetProcessSwitches());
}

const char* ClientSyncServerUrl() {
  // The static string keeps the returned pointer valid for later calls.
  static const std::string url = BuildSyncServerUrl(kIdentityHost);
  return url.c_str();
}

const char* ClientStartupProfile() {
  // Read at the first call only; a directory set afterwards does not change the answer.
  static const std::string profile = ReadStartupProfileFile(ClientUserDataDir());
  return profile.c_str();
}

void AddDefaultLoggingSwitches(SwitchMap* switches) {
  // An explicit enable-logging switch is left alone, and no default level is added to it either.
  if (!switches || switches->HasSwitch("enable-logging")) return;
  switches->AppendSwitch("enable-logging");
  if (!switches->HasSwitch("log-level")) switches->AppendSwitchUtf8("log-level", "1");
}

std::string BuildSyncServerUrl(std::string_view identity_host) {
  // The dots on both sides matter: "id.stag.example" matches, "id.staging.example" does not.
  const bool staging = identity_host.find(".stag.") != std::string_view::npos;
  std::string url(staging ? kStagingSyncOrigin : kSyncOrigin);
  url += "/chromium-sync";
  return url;
}

bool ParseLogLevelSwitch(std::string_view text, LogSeverity* level) {
  int32_t value = 0;
  // Both ends of the range are accepted. On failure *level is untouched, so the caller's value
  // stands.
  if (!StringToInt(text, &value) || value < kLogInfo || value > kLogFatal) return false;
  *level = value;
  return true;
}

LoggingSettings LoggingSettingsFromSwitches(const SwitchMap* switches,
                                            const std::wstring& user_data_dir,
                                            const std::wstring& env_log_file) {
  LoggingSettings settings;
  settings.destinations = 0;
  if (!switches || !switches->HasSwitch("enable-logging")) return settings;
  // Only the exact value "stderr" avoids the file; a bare switch, as added by default, logs to a
  // file.
  if (switches->GetSwitchValueUtf8("enable-logging") == "stderr") {
    settings.destinations = kLogToDebugger | kLogToStderr;
    return settings;
  }
  settings.destinations = kLogToFile;
  // The switch wins over the environment. A path that is not absolute is dropped rather than
  // resolved, so "logs\a.log" ends up as chrome_debug.log in the user data directory.
  std::wstring path = switches->GetSwitchValueNative("log-file");
  if (path.empty()) path = env_log_file;
  if (!path.empty()) path = NormalizePathSlashes(path);
  if (path.empty() || !IsLogFilePathAbsolute(path)) {
    path = PathAppend(user_data_dir, std::wstring_view(L"chrome_debug.log"));
  }
  settings.log_file_path = path;
  return settings;
}

void ConfigureLoggingFromSwitches(const std::string& user_data_dir) {
  // Without a prior ClientInitialize there is no switch map yet; the start
  // then logs as one without switches would.
  if (!GetProcessSwitches()) {
    ParseProcessSwitches();
    AddDefaultLoggingSwitches(GetProcessSwitches());
  }
  // Fetched again because the map may have just been created; the settings function also accepts
  // null and then logs nowhere.
  const SwitchMap* switches = GetProcessSwitches();
  const std::wstring env = Utf8ToWide(GetEnvironmentVariableUtf8("CHROME_LOG_FILE").value_or(""));
  (void)InitLogging(LoggingSettingsFromSwitches(switches, Utf8ToWide(user_data_dir), env));
  SetLogItems(/*process_id=*/true, /*thread_id=*/true, /*time_stamp=*/true);
  LogSeverity level = kLogInfo;
  // A missing or malformed level leaves the minimum level as it was.
  if (switches && switches->HasSwitch("log-level") &&
      ParseLogLevelSwitch(switches->GetSwitchValueUtf8("log-level"), &level)) {
    SetMinLogLevel(level);
  }
}

}  // namespace ixo_client
