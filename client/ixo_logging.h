// Process-wide diagnostic logging: one line per statement with a fixed prefix,
// written to any of the log file, the debugger output and standard error under
// one mutex. Any thread may log. FATAL writes the line, then ends the process.
//
// Usage:  LOG(WARNING) << "[IxoFile] Cannot read " << RedactPathForLog(path);
// Messages begin with a bracketed component tag: "[IxoClient]", "[IxoFile]", ...
// UTF-16 text goes through OstreamWriteWide(stream, text).
#pragma once

#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>

namespace ixo_client {

// Only these four values are valid.
using LogSeverity = int;
inline constexpr LogSeverity kLogInfo = 0;
inline constexpr LogSeverity kLogWarning = 1;
inline constexpr LogSeverity kLogError = 2;
inline constexpr LogSeverity kLogFatal = 3;

// Destination bits.
inline constexpr uint32_t kLogToFile = 1;
inline constexpr uint32_t kLogToDebugger = 2;
inline constexpr uint32_t kLogToStderr = 4;

struct LoggingSettings {
  uint32_t destinations = kLogToDebugger | kLogToStderr;
  std::wstring log_file_path;  // used only with kLogToFile
};

// True when `severity` is at least the minimum severity (initially 0).
bool ShouldLog(LogSeverity severity);
void SetMinLogLevel(LogSeverity severity);
// Prefix items; all start off.
void SetLogItems(bool process_id, bool thread_id, bool time_stamp);
// Closes the open log file, stores the destinations and, with kLogToFile, opens
// the file for appending (shared read, write and delete). False only when the
// file was asked for and cannot be opened.
bool InitLogging(const LoggingSettings& settings);

// Writes `text` to `stream` as UTF-8.
std::ostream& OstreamWriteWide(std::ostream& stream, std::wstring_view text);

// The prefix "[pid:tid:MMDD/hhmmss.mmm:SEV:base(line)] " for the given fields;
// the items that are off are left out. `file` is the path the build recorded.
struct LogPrefixFields {
  bool with_process_id = false;
  bool with_thread_id = false;
  bool with_time_stamp = false;
  uint32_t process_id = 0;
  uint32_t thread_id = 0;
  // Local time.
  int month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
};
std::string FormatLogPrefix(const LogPrefixFields& fields, LogSeverity severity,
                            const char* file, int line);

// One line under construction; written by the destructor.
class LogMessage {
 public:
  LogMessage(const char* file, int line, LogSeverity severity);
  ~LogMessage();
  LogMessage(const LogMessage&) = delete;
  LogMessage& operator=(const LogMessage&) = delete;

  std::ostream& stream() { return stream_; }

 private:
  const char* file_;
  int line_;
  LogSeverity severity_;
  std::ostringstream stream_;
};

// Makes the conditional logging statement an expression of type void.
struct LogMessageVoidify {
  void operator&(std::ostream&) {}
};

}  // namespace ixo_client

// The severity names are pasted, never expanded, so LOG(ERROR) is safe next
// to wingdi.h's ERROR macro.
#define IXO_LOG_SEVERITY_INFO ::ixo_client::kLogInfo
#define IXO_LOG_SEVERITY_WARNING ::ixo_client::kLogWarning
#define IXO_LOG_SEVERITY_ERROR ::ixo_client::kLogError
#define IXO_LOG_SEVERITY_FATAL ::ixo_client::kLogFatal

#define IXO_LOG_STREAM_AT(severity_value)                                         \
  !::ixo_client::ShouldLog(severity_value)                                        \
      ? (void)0                                                                   \
      : ::ixo_client::LogMessageVoidify() &                                       \
            ::ixo_client::LogMessage(__FILE__, __LINE__, severity_value).stream()

#define LOG(severity) IXO_LOG_STREAM_AT(IXO_LOG_SEVERITY_##severity)
#define LOG_IF(severity, condition) \
  !(condition) ? (void)0 : LOG(severity)
