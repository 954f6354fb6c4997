// Entry of Ixo.exe for every process of the browser: the browser process
// checks the installation and loads the client, crash handler processes run
// their handlers, and every process hands over to the engine loader.
#include <windows.h>

#include "ixo_client_loader.h"
#include "ixo_command_line.h"
#include "ixo_crash_handlers.h"
#include "ixo_engine_abi.h"
#include "ixo_engine_loader.h"
#include "ixo_launcher_exports.h"
#include "ixo_startup_log.h"
#include "ixo_startup_runtime.h"
#include "ixo_user_data_dir.h"

using namespace ixo_launcher;

namespace {

int RunCrashpadHandler(const IxoCommandLine& command_line) {
  InitFallbackCrashHandling();
  IxoExitCodeWatcher watcher;
  if (!command_line.HasSwitch(L"no-periodic-tasks")) {
    HANDLE client = ParseInitialClientData(command_line.GetSwitchValue(L"initial-client-data"));
    HANDLE duplicate = nullptr;
    if (client && DuplicateHandle(GetCurrentProcess(), client, GetCurrentProcess(), &duplicate,
                                  PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, 0)) {
      watcher.StartWatching(duplicate);
    }
  }
  int result = RunCrashHandler(command_line.GetSwitchValue(L"user-data-dir"), L"type",
                               L"user-data-dir", &watcher);
  if (result != 0 && watcher.is_watching()) watcher.StopWatching();
  return result;
}

void CompleteBrowserSwitches(IxoCommandLine& command_line) {
  if (!command_line.HasSwitch(L"profile-directory")) {
    // Asked through the export the engine uses, so both see one answer.
    std::string profile = IxoClientStartupProfile();
    std::wstring wide(profile.size(), L'\0');
    int n = profile.empty() ? 0
                            : MultiByteToWideChar(CP_UTF8, 0, profile.data(),
                                                  static_cast<int>(profile.size()), wide.data(),
                                                  static_cast<int>(wide.size()));
    wide.resize(n > 0 ? n : 0);
    command_line.AppendSwitchWithValue(L"profile-directory", wide.empty() ? L"Default" : wide);
  }
  command_line.AppendSwitch(L"no-first-run");
  command_line.AppendSwitch(L"no-default-browser-check");
  if (!command_line.HasSwitch(L"enable-logging")) {
    command_line.AppendSwitch(L"enable-logging");
    if (!command_line.HasSwitch(L"log-level")) {
      command_line.AppendSwitchWithValue(L"log-level", L"1");
    }
  }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  MarkStartup("launcher: entry");
  const bool browser = IsBrowserProcess();
  if (browser) {
    std::wstring exe = ExecutablePath(261);
    std::wstring dir = DirectoryWithSlash(exe);
    if (!dir.empty()) SetCurrentDirectoryW(dir.c_str());
  }

  InitInstallDetails();
  SignalInitializeCrashReporting();
  // Ixo.exe delay-loads nothing, so there is no delay-load failure hook to
  // switch off in the browser process.

  InitOutOfMemoryAndAbortHandling();
  IxoCommandLine::InitForCurrentProcess();
  IxoCommandLine& command_line = IxoCommandLine::ForCurrentProcess();
  const std::wstring process_type = command_line.GetSwitchValue(L"type");

  InitStartupLogging(_wtoi(command_line.GetSwitchValue(L"v").c_str()));

  if (process_type.empty()) {
    if (CheckInstallationAndLoadClient() != StartupCheck::kOk) return 1;
    MarkStartup("launcher: client loaded");
    CompleteBrowserSwitches(command_line);
  }

  if (process_type == L"crashpad-handler") return RunCrashpadHandler(command_line);
  if (process_type == L"fallback-handler") {
    InitFallbackCrashHandling();
    return RunFallbackCrashHandler(ExecutablePath(260));
  }

  const int64_t entry_ticks = MonotonicTicks();
  SignalChromeElf();
  IxoAtExitManager at_exit;
  IXO_VLOG(1, "About to load main DLL.");
  int result;
  {
    std::unique_ptr<MainDllLoader> loader = MakeMainDllLoader();
    result = loader->Launch(instance, entry_ticks);
  }
  if (process_type == L"utility") TerminateCurrentProcess(static_cast<UINT>(result));
  return result;
}
