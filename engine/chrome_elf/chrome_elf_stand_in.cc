// Stand-in for the engine's chrome_elf.dll: the five exports the launcher
// links against. Test knobs (environment variables):
//   IXO_STANDIN_INSTALL_SUFFIX            install-mode suffix of the payload
//   IXO_STANDIN_EXTENSION_POINT_DISABLE   "1": IsExtensionPointDisableSet is true
#include <windows.h>

#define IXO_CHROME_ELF_API __declspec(dllexport)
#include "ixo_engine_abi.h"

#include <string>

namespace {

std::wstring EnvOrEmpty(const wchar_t* name) {
  wchar_t buffer[512];
  DWORD n = GetEnvironmentVariableW(name, buffer, 512);
  return n > 0 && n < 512 ? std::wstring(buffer, n) : std::wstring();
}

}  // namespace

extern "C" {

const IxoInstallDetailsPayload* GetInstallDetailsPayload() {
  static const std::wstring suffix = EnvOrEmpty(L"IXO_STANDIN_INSTALL_SUFFIX");
  static const IxoInstallDetailsPayload payload = {sizeof(IxoInstallDetailsPayload),
                                                   kIxoInstallDetailsVersion, suffix.c_str(), L""};
  return &payload;
}

bool IsBrowserProcess() {
  // The browser process is the one started without a --type switch.
  return wcsstr(GetCommandLineW(), L"--type=") == nullptr;
}

bool IsExtensionPointDisableSet() { return EnvOrEmpty(L"IXO_STANDIN_EXTENSION_POINT_DISABLE") == L"1"; }

void SignalChromeElf() {}

void SignalInitializeCrashReporting() {}

}  // extern "C"
