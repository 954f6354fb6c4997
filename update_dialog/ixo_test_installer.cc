// The installer the update tests serve: appends one line (its own path) to
// the file that IXO_TEST_INSTALLER_RAN names, then ends.
#include <windows.h>

#include <cstdio>

int wmain(int, wchar_t**) {
  wchar_t log[MAX_PATH];
  const DWORD n = GetEnvironmentVariableW(L"IXO_TEST_INSTALLER_RAN", log, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return 1;
  wchar_t self[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
  if (FILE* f = _wfopen(log, L"ab")) {
    char line[MAX_PATH * 3];
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, self, static_cast<int>(length), line,
                                          sizeof(line), nullptr, nullptr);
    std::fwrite(line, 1, bytes > 0 ? bytes : 0, f);
    std::fputc('\n', f);
    std::fclose(f);
  }
  return 0;
}
