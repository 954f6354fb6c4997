// The five exports of ixo_client.dll.
#include "ixo_windows.h"

#include <string>

namespace {

std::wstring& UserDataDir() {
  static std::wstring dir;
  return dir;
}

}  // namespace

extern "C" {

__declspec(dllexport) int IxoClientAbiVersion() { return 19; }

__declspec(dllexport) void IxoClientInitialize(const wchar_t* user_data_dir) {
  UserDataDir() = user_data_dir ? user_data_dir : L"";
}

__declspec(dllexport) void* IxoClientCreateDelegate() { return nullptr; }

__declspec(dllexport) const char* IxoClientSyncServerUrl() { return ""; }

__declspec(dllexport) const char* IxoClientStartupProfile() { return ""; }

}  // extern "C"
