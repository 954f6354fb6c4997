#include "ixo_startup_timeline.h"

#include "ixo_windows.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace ixo_client {
namespace {

// The file named by the environment, read once; empty when marks are off.
const std::wstring& TimelinePath() {
  static const std::wstring path = [] {
    wchar_t buffer[MAX_PATH] = {};
    const DWORD n = GetEnvironmentVariableW(L"IXO_STARTUP_TIMELINE", buffer, MAX_PATH);
    return n > 0 && n < MAX_PATH ? std::wstring(buffer, n) : std::wstring();
  }();
  return path;
}

}  // namespace

void MarkStartup(const char* what) {
  const std::wstring& path = TimelinePath();
  if (path.empty()) return;
  FILETIME created{}, exited{}, kernel{}, user{}, now{};
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return;
  GetSystemTimePreciseAsFileTime(&now);
  const auto ticks = [](const FILETIME& t) {
    return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  };
  const double ms = static_cast<double>(ticks(now) - ticks(created)) / 10000.0;
  char line[256];
  const int n = std::snprintf(line, sizeof(line), "%.1f %lu %s\n", ms, GetCurrentProcessId(), what);
  if (n <= 0) return;
  HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, line, static_cast<DWORD>(std::min<size_t>(n, sizeof(line) - 1)), &written, nullptr);
  CloseHandle(file);
}

}  // namespace ixo_client
