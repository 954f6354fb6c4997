// The five exports of ixo_client.dll: the interface version, the start-up
// hand-over from Ixo.exe, and the answers the engine asks for through the
// main executable's forwarding exports.
#include "ixo_windows.h"

#include <string>

#include "ixo_logging.h"
#include "ixo_switches.h"

namespace {

// The interface version Ixo.exe requires of this library.
constexpr int kClientAbiVersion = 19;

std::wstring& UserDataDir() {
  static std::wstring dir;
  return dir;
}

}  // namespace

extern "C" {

__declspec(dllexport) int IxoClientAbiVersion() noexcept { return kClientAbiVersion; }

__declspec(dllexport) void IxoClientInitialize(const wchar_t* user_data_dir) noexcept {
  try {
    UserDataDir() = user_data_dir ? user_data_dir : L"";
    ixo_client::ParseProcessSwitches();
    ixo_client::LoggingSettings settings;
    settings.destinations = ixo_client::kLogToDebugger | ixo_client::kLogToStderr;
    ixo_client::InitLogging(settings);
    // The engine's copies of these switches live in Ixo.exe's command line;
    // the library's own map gets the same defaults.
    ixo_client::SwitchMap* switches = ixo_client::GetProcessSwitches();
    if (switches && !switches->HasSwitch("enable-logging")) {
      switches->AppendSwitch("enable-logging");
      if (!switches->HasSwitch("log-level")) switches->AppendSwitchUtf8("log-level", "1");
    }
  } catch (...) {
    // Only allocation can fail here; the library then runs on its defaults.
  }
}

// The coordinator that answers this arrives with the client's start-up;
// until then the engine gets no delegate.
__declspec(dllexport) void* IxoClientCreateDelegate() noexcept { return nullptr; }

__declspec(dllexport) const char* IxoClientSyncServerUrl() noexcept {
  static const std::string url;
  return url.c_str();
}

// No profile store yet, so there is no start-up profile to name.
__declspec(dllexport) const char* IxoClientStartupProfile() noexcept {
  static const std::string profile;
  return profile.c_str();
}

}  // extern "C"
