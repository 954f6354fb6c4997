#include "ixo_startup_log.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace ixo_launcher {
namespace {

std::atomic<bool> g_enabled{false};
std::atomic<int> g_verbose_level{0};

const char* SeverityName(LogSeverity severity) {
  switch (severity) {
    case LogSeverity::kVerbose: return "VERBOSE1";
    case LogSeverity::kInfo: return "INFO";
    case LogSeverity::kWarning: return "WARNING";
    case LogSeverity::kError: return "ERROR";
    case LogSeverity::kFatal: return "FATAL";
  }
  return "INFO";
}

const char* BaseName(const char* file) {
  const char* base = file;
  for (const char* p = file; *p; ++p) {
    if (*p == '/' || *p == '\\') base = p + 1;
  }
  return base;
}

void Write(const char* severity, const char* file, int line, const std::string& message) {
  if (!g_enabled.load()) return;
  SYSTEMTIME now;
  GetLocalTime(&now);
  char prefix[160];
  snprintf(prefix, sizeof(prefix), "[%lu:%lu:%02u%02u/%02u%02u%02u.%03u:%s:%s(%d)] ",
           GetCurrentProcessId(), GetCurrentThreadId(), now.wMonth, now.wDay, now.wHour,
           now.wMinute, now.wSecond, now.wMilliseconds, severity, BaseName(file), line);
  std::string text = prefix + message + "\n";
  OutputDebugStringA(text.c_str());
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  if (err && err != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    WriteFile(err, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  }
}

}  // namespace

void InitStartupLogging(int verbose_level) {
  g_verbose_level.store(verbose_level);
  g_enabled.store(true);
}

void LogMessage(LogSeverity severity, const char* file, int line, const std::string& message) {
  Write(SeverityName(severity), file, line, message);
}

void LogVerbose(int level, const char* file, int line, const std::string& message) {
  if (level > g_verbose_level.load()) return;
  char name[16];
  snprintf(name, sizeof(name), "VERBOSE%d", level);
  Write(name, file, line, message);
}

void LogSystemError(const char* file, int line, const std::string& message, DWORD error) {
  wchar_t* text = nullptr;
  FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                     FORMAT_MESSAGE_IGNORE_INSERTS,
                 nullptr, error, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  std::wstring description = text ? text : L"";
  if (text) LocalFree(text);
  while (!description.empty() && (description.back() == L'\n' || description.back() == L'\r' ||
                                  description.back() == L' ')) {
    description.pop_back();
  }
  char code[24];
  snprintf(code, sizeof(code), " (0x%lX)", error);
  Write("ERROR", file, line, message + ": " + WideToUtf8(description) + code);
}

std::string WideToUtf8(const std::wstring& text) {
  if (text.empty()) return {};
  int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) {
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                        nullptr, nullptr);
  }
  return out;
}

void MarkStartup(const char* what) {
  static const std::wstring path = [] {
    wchar_t buffer[MAX_PATH] = {};
    const DWORD n = GetEnvironmentVariableW(L"IXO_STARTUP_TIMELINE", buffer, MAX_PATH);
    return n > 0 && n < MAX_PATH ? std::wstring(buffer, n) : std::wstring();
  }();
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
  WriteFile(file, line, static_cast<DWORD>(std::min<size_t>(n, sizeof(line) - 1)), &written,
            nullptr);
  CloseHandle(file);
}

}  // namespace ixo_launcher
