// Entry of Ixo.exe.
#include <windows.h>

#include <cstdint>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  wchar_t exe[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, exe, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return 1;
  wchar_t* slash = wcsrchr(exe, L'\\');
  if (!slash) return 1;
  slash[1] = 0;
  wchar_t path[MAX_PATH * 2];
  wsprintfW(path, L"%sframework\\chrome.dll", exe);
  HMODULE engine = LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!engine) return 7;
  using ChromeMainFn = int (*)(HINSTANCE, void*, int64_t, int64_t, int64_t);
  auto main_fn = reinterpret_cast<ChromeMainFn>(GetProcAddress(engine, "ChromeMain"));
  if (!main_fn) return 7;
  return main_fn(instance, nullptr, 0, 0, 0);
}
