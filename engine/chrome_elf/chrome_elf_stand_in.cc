// Stand-in for the engine's chrome_elf.dll: the five exports the launcher
// links against, with inert answers.
#include <windows.h>

extern "C" {

__declspec(dllexport) const void* GetInstallDetailsPayload() { return nullptr; }

__declspec(dllexport) bool IsBrowserProcess() {
  // The browser process is the one started without a --type switch.
  return wcsstr(GetCommandLineW(), L"--type=") == nullptr;
}

__declspec(dllexport) bool IsExtensionPointDisableSet() { return false; }

__declspec(dllexport) void SignalChromeElf() {}

__declspec(dllexport) void SignalInitializeCrashReporting() {}

}  // extern "C"
