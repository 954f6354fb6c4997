// Routines of the start-up runtime that several start-up steps use:
// the monotonic clock, the executable's own path, file tests, install
// details, out-of-memory and abort handling, and the at-exit manager.
// Main thread, before the engine runs.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ixo_launcher {

// Monotonic clock ticks (performance counter).
int64_t MonotonicTicks();

// The full path of the main executable's module; empty on failure or when it
// does not fit in `buffer_size` characters.
std::wstring ExecutablePath(size_t buffer_size);
// `path` cut after its last backslash (backslash kept); empty when it has none.
std::wstring DirectoryWithSlash(const std::wstring& path);

// Any existing file or directory counts.
bool PathExists(const std::wstring& path);
bool CanOpenForReading(const std::wstring& path);

// Install details taken from chrome_elf.dll, copied once.
struct InstallDetails {
  std::wstring install_suffix;
  std::wstring channel;
};
void InitInstallDetails();
const InstallDetails& GetInstallDetails();

// Out-of-memory ends the process at once, with a log line; so does abort().
void InitOutOfMemoryAndAbortHandling();
// Exit code of a process ended by running out of memory.
constexpr UINT kOutOfMemoryExitCode = 0xE0000008;

// Ends the process at once with `exit_code`: no at-exit callbacks, no DLL
// detach notifications.
[[noreturn]] void TerminateCurrentProcess(UINT exit_code);

// Runs registered callbacks in reverse order when it goes away. One is set
// up for the rest of the run; callbacks registered with no manager alive
// are dropped with a log line.
class IxoAtExitManager {
 public:
  IxoAtExitManager();
  ~IxoAtExitManager();
  IxoAtExitManager(const IxoAtExitManager&) = delete;
  IxoAtExitManager& operator=(const IxoAtExitManager&) = delete;

  static bool RegisterCallback(std::function<void()> callback);
  // Runs and clears the callbacks of the innermost manager now.
  static void ProcessCallbacksNow();

 private:
  IxoAtExitManager* previous_;
  std::vector<std::function<void()>> callbacks_;
};

}  // namespace ixo_launcher
