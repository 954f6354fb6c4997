// Stand-in for the engine library. It records what the launcher handed it,
// calls back the main executable's forwarding exports, shows one plain
// window and runs a message loop until the window is closed.
// Test knobs (environment variables):
//   IXO_STANDIN_REPORT      file to write the record to (UTF-8, key=value lines)
//   IXO_STANDIN_EXIT_AT_ONCE "1": no window, return at once
//   IXO_STANDIN_EXIT_CODE   the exit code to return at once (default 0)
#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "ixo_engine_abi.h"

namespace {

// ChromeMain passes its arguments to Run, which writes the report before anything else and then
// either returns an exit code or stays in the window's message loop. The report is gathered in one
// string and appended in a single write; DllMain adds a last line at process end. Settings are
// read from the environment at each use, and without a report path nothing is written.
std::wstring Env(const wchar_t* name) {
  wchar_t buffer[1024];
  DWORD n = GetEnvironmentVariableW(name, buffer, 1024);
  // On success the call returns the length without the terminator; for a value that does not fit
  // it returns the size needed. A value of 1023 characters is accepted, while one of 1024 or more
  // reads as empty, just like an unset variable.
  return n > 0 && n < 1024 ? std::wstring(buffer, n) : std::wstring();
}

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  // The first call only measures. Because the length is passed explicitly, no terminator is
  // counted, so the string gets exactly the bytes needed: one "é" gives a size of 2.
  int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                 0, nullptr, nullptr);
  std::string out(size, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                      nullptr, nullptr);
  return out;
}

void AppendToReport(const std::string& text) {
  std::wstring path = Env(L"IXO_STANDIN_REPORT");
  if (path.empty()) return;
  // Append access puts each write at the end of the file, so the detach line follows the report
  // and later runs add to earlier ones.
  HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
}

std::string Line(const std::string& key, const std::string& value) {
  return key + "=" + value + "\n";
}

std::string SwitchValue(const std::wstring& command_line, const std::wstring& name) {
  int count = 0;
  std::string value;
  LPWSTR* argv = CommandLineToArgvW(command_line.c_str(), &count);
  for (int i = 1; argv && i < count; ++i) {
    std::wstring token = argv[i];
    std::wstring prefix = L"--" + name + L"=";
    // The match includes the equals sign, so a bare "--type" does not count. The last match wins:
    // "--type=a --type=b" gives "b".
    if (token.rfind(prefix, 0) == 0) value = Utf8(token.substr(prefix.size()));
  }
  if (argv) LocalFree(argv);
  return value;
}

void WriteReport(const char* entry, IxoSandboxInfo* info, int64_t entry_ticks,
                 int64_t preread_begin, int64_t preread_end) {
  std::string report;
  wchar_t module_path[MAX_PATH] = {};
  // The module is looked up by name, so the reported path shows which loaded chrome.dll is in use.
  GetModuleFileNameW(GetModuleHandleW(L"chrome.dll"), module_path, MAX_PATH);
  report += Line("entry", entry);
  report += Line("module", Utf8(module_path));
  wchar_t cwd[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, cwd);
  report += Line("cwd", Utf8(cwd));
  report += Line("entry_ticks", std::to_string(entry_ticks));
  report += Line("preread_begin", std::to_string(preread_begin));
  report += Line("preread_end", std::to_string(preread_end));
  // The size is checked before other fields are read, so a caller's smaller structure is not read
  // past its end. The report then shows "none" and an empty command line.
  bool valid = info && info->size >= sizeof(IxoSandboxInfo);
  report += Line("mitigations", valid ? std::to_string(info->mitigations) : "none");
  std::wstring command_line = valid && info->command_line ? info->command_line : L"";
  report += Line("command_line", Utf8(command_line));
  int count = 0;
  // CommandLineToArgvW answers an empty string with the path of the running executable, so an
  // empty command line is not parsed at all. The loop below starts at 1 to leave out the program
  // name.
  LPWSTR* argv = command_line.empty() ? nullptr : CommandLineToArgvW(command_line.c_str(), &count);
  for (int i = 1; argv && i < count; ++i) report += Line("arg", Utf8(argv[i]));
  if (argv) LocalFree(argv);
  report += Line("type", SwitchValue(command_line, L"type"));
  // GetModuleHandleW only looks for a module that is already loaded, so asking does not change the
  // answer.
  report += Line("client_loaded", GetModuleHandleW(L"ixo_client.dll") ? "1" : "0");

  // The engine calls these back in the browser process; asking in every
  // process shows what a child's exports answer.
  HMODULE exe = GetModuleHandleW(nullptr);
  using PointerFn = void* (*)();
  using StringFn = const char* (*)();
  auto delegate = reinterpret_cast<PointerFn>(GetProcAddress(exe, "IxoClientCreateDelegate"));
  auto sync_url = reinterpret_cast<StringFn>(GetProcAddress(exe, "IxoClientSyncServerUrl"));
  auto profile = reinterpret_cast<StringFn>(GetProcAddress(exe, "IxoClientStartupProfile"));
  // The export is really called here, not just looked up. The three values tell a missing export,
  // one that returned null and one that returned a delegate apart.
  report += Line("delegate", !delegate ? "no-export" : delegate() ? "set" : "null");
  report += Line("sync_url", !sync_url ? "no-export" : sync_url());
  report += Line("startup_profile", !profile ? "no-export" : profile());
  report += Line("handle_verifier_export", GetProcAddress(exe, "GetHandleVerifier") ? "1" : "0");
  report += Line("is_sandboxed_export", GetProcAddress(exe, "IsSandboxedProcess") ? "1" : "0");
  AppendToReport(report);
}

LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT client;
    GetClientRect(hwnd, &client);
    SetBkMode(dc, TRANSPARENT);
    DrawTextW(dc, L"Ixo is running on the stand-in engine.", -1, &client,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    EndPaint(hwnd, &ps);
    return 0;
  }
  if (msg == WM_DESTROY) {
    // Posts WM_QUIT, which ends the loop in RunWindow; the 0 becomes its exit code.
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

int RunWindow() {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = WndProc;
  wc.hInstance = GetModuleHandleW(L"chrome.dll");
  wc.lpszClassName = L"IxoStandInEngineWindow";
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // A window class takes a system color as a brush only in the form of its index plus one.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  RegisterClassW(&wc);
  HWND hwnd = CreateWindowExW(0, wc.lpszClassName, L"Ixo (stand-in engine)",
                              WS_OVERLAPPEDWINDOW | WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                              960, 640, nullptr, nullptr, wc.hInstance, nullptr);
  if (!hwnd) return 1;
  MSG msg;
  // The comparison with 0 matters: GetMessageW returns 0 for WM_QUIT but -1 on error, which a
  // plain truth test would take for a message.
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return static_cast<int>(msg.wParam);
}

int Run(const char* entry, IxoSandboxInfo* info, int64_t entry_ticks, int64_t preread_begin,
        int64_t preread_end) {
  WriteReport(entry, info, entry_ticks, preread_begin, preread_end);
  // An unset exit code reads as an empty string, which _wtoi turns into 0. The report has already
  // been written by then.
  if (Env(L"IXO_STANDIN_EXIT_AT_ONCE") == L"1") return _wtoi(Env(L"IXO_STANDIN_EXIT_CODE").c_str());
  return RunWindow();
}

}  // namespace

// At process detach, reserved is non-null when the process is ending and null when FreeLibrary
// unloads the library, so an unload alone adds no line.
BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
  // Seen only when the process ends normally, not when it is terminated.
  if (reason == DLL_PROCESS_DETACH && reserved) AppendToReport("detached=1\n");
  return TRUE;
}

// C linkage keeps the exported name free of C++ decoration, so a loader can find it by its plain
// name. The return value is the exit code from Run.
extern "C" __declspec(dllexport) int ChromeMain(HINSTANCE instance, IxoSandboxInfo* sandbox_info,
                                                int64_t exe_entry_ticks,
                                                int64_t preread_begin_ticks,
                                                int64_t preread_end_ticks) {
  return Run("ChromeMain", sandbox_info, exe_entry_ticks, preread_begin_ticks, preread_end_ticks);
}
