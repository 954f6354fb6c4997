// A client library for launcher tests. Built in several variants (interface
// version, missing exports); each records what the launcher did with it in
// the file named by IXO_STUB_CLIENT_REPORT. IXO_STUB_CLIENT_PROFILE is its
// start-up profile.
#include <windows.h>

#include <string>

namespace {

// Gives an empty string for a variable that is unset, empty or too long. When the buffer is too
// small the call returns the size it needs, terminator included, so n >= 1024 means there is no
// usable text; 1023 characters is the longest value read.
std::wstring Env(const wchar_t* name) {
  wchar_t buffer[1024];
  DWORD n = GetEnvironmentVariableW(name, buffer, 1024);
  return n > 0 && n < 1024 ? std::wstring(buffer, n) : std::wstring();
}

// Opens, appends one UTF-8 line and closes on each call, so lines keep call order and no handle
// stays open in between. Without a report path, or if the file can't be opened, the line is
// dropped silently.
void Record(const std::wstring& line) {
  std::wstring path = Env(L"IXO_STUB_CLIENT_REPORT");
  if (path.empty()) return;
  HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  std::wstring text = line + L"\n";
  // The explicit length leaves the terminator out of the count, so no zero byte gets into the
  // report.
  int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr,
                                 0, nullptr, nullptr);
  std::string utf8(size, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), utf8.data(), size,
                      nullptr, nullptr);
  DWORD written = 0;
  WriteFile(file, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
  CloseHandle(file);
}

// An empty profile converts to size 0 and so gives an empty string.
std::string ProfileUtf8() {
  std::wstring profile = Env(L"IXO_STUB_CLIENT_PROFILE");
  int size = WideCharToMultiByte(CP_UTF8, 0, profile.c_str(), static_cast<int>(profile.size()),
                                 nullptr, 0, nullptr, nullptr);
  std::string utf8(size, '\0');
  WideCharToMultiByte(CP_UTF8, 0, profile.c_str(), static_cast<int>(profile.size()), utf8.data(),
                      size, nullptr, nullptr);
  return utf8;
}

// Only its address is used, as a non-null delegate.
int g_delegate = 0;

}  // namespace

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) Record(L"loaded=1");
  return TRUE;
}

extern "C" {

#ifndef IXO_STUB_NO_ABI
__declspec(dllexport) int IxoClientAbiVersion() { return IXO_STUB_ABI; }
#endif

#ifndef IXO_STUB_NO_INIT
__declspec(dllexport) void IxoClientInitialize(const wchar_t* user_data_dir) {
  Record(user_data_dir ? L"init=" + std::wstring(user_data_dir) : L"init=(null)");
}
#endif

__declspec(dllexport) void* IxoClientCreateDelegate() { return &g_delegate; }

__declspec(dllexport) const char* IxoClientSyncServerUrl() { return "https://sync.stub.test/"; }

__declspec(dllexport) const char* IxoClientStartupProfile() {
  // Static so that the returned pointer outlives the call; the variable is read on the first call
  // only.
  static const std::string profile = ProfileUtf8();
  return profile.c_str();
}

}  // extern "C"
