// Minimal crash handler processes of the main executable. The crash handler
// serves one client process until it ends; the fallback handler records the
// product it was started for. An exit-code watcher follows a client process
// on a thread of its own. Main thread except the watcher's thread.
#pragma once

#include <windows.h>

#include <string>
#include <thread>

namespace ixo_launcher {

class IxoCommandLine;

// The client process handle of an `initial-client-data` value:
// comma-separated numbers (decimal or 0x-hex) whose first is the handle of
// the client process, inherited by this process. Null when not valid.
HANDLE ParseInitialClientData(const std::wstring& value);

class IxoExitCodeWatcher {
 public:
  IxoExitCodeWatcher() = default;
  ~IxoExitCodeWatcher();
  IxoExitCodeWatcher(const IxoExitCodeWatcher&) = delete;
  IxoExitCodeWatcher& operator=(const IxoExitCodeWatcher&) = delete;

  // Takes ownership of `process`; false (handle closed) when a watch runs
  // already or the thread cannot start.
  bool StartWatching(HANDLE process);
  void StopWatching();
  bool is_watching() const { return thread_.joinable(); }
  HANDLE process() const { return process_; }

 private:
  void Watch();

  HANDLE process_ = nullptr;
  HANDLE stop_event_ = nullptr;
  std::thread thread_;
};

// Set up before the crash handler runs: failures inside the handler process
// end it without an error dialog.
void InitFallbackCrashHandling();

// Serves crash reports for the watched client, if any, until it ends; keeps
// the reports in "Crashpad" under `user_data_dir`. `type_switch` and
// `user_data_dir_switch` name the switches that started the handler; it
// never restarts itself, so it does not pass them on. Returns 0, or 1 when
// the reports directory cannot be made.
int RunCrashHandler(const std::wstring& user_data_dir, const std::wstring& type_switch,
                    const std::wstring& user_data_dir_switch, IxoExitCodeWatcher* watcher);

// Product name, version and channel from the version details of `exe_path`
// ("Ixo", "", "" when it has none), logged for the failed process. Returns 0.
int RunFallbackCrashHandler(const std::wstring& exe_path);

}  // namespace ixo_launcher
