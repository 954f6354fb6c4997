// The start-up runtime's logging: one line per message to the debugger
// output and to standard error, no log file. Any thread; a line is written
// whole with one call per destination. Logging never fails the caller.
#pragma once

#include <windows.h>

#include <string>

namespace ixo_launcher {

enum class LogSeverity : int { kVerbose = -1, kInfo = 0, kWarning = 1, kError = 2, kFatal = 3 };

// Turns the destinations on; before this call nothing is written. Lines of
// verbose level above `verbose_level` are dropped.
void InitStartupLogging(int verbose_level);

// Writes "[pid:tid:MMDD/hhmmss.mmm:SEV:file(line)] message\n".
void LogMessage(LogSeverity severity, const char* file, int line, const std::string& message);
void LogVerbose(int level, const char* file, int line, const std::string& message);
// The message followed by ": " and the system's text for `error` and its
// code, for failures that carry a system error.
void LogSystemError(const char* file, int line, const std::string& message, DWORD error);

std::string WideToUtf8(const std::wstring& text);

// A start-up timeline mark, off unless IXO_STARTUP_TIMELINE names a file:
// appends "<ms since the process was created> <pid> <what>" to it, the form
// the client's marks take too. Never fails the caller.
void MarkStartup(const char* what);

}  // namespace ixo_launcher

#define IXO_LOG_ERROR(msg) \
  ::ixo_launcher::LogMessage(::ixo_launcher::LogSeverity::kError, __FILE__, __LINE__, (msg))
#define IXO_LOG_INFO(msg) \
  ::ixo_launcher::LogMessage(::ixo_launcher::LogSeverity::kInfo, __FILE__, __LINE__, (msg))
#define IXO_VLOG(level, msg) ::ixo_launcher::LogVerbose((level), __FILE__, __LINE__, (msg))
#define IXO_PLOG_ERROR(msg, error) \
  ::ixo_launcher::LogSystemError(__FILE__, __LINE__, (msg), (error))
