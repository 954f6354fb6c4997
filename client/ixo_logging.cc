/*
 * Builds each log line in a LogMessage and writes it out when that object is destroyed. The
 * constructor samples the process, thread and time fields and puts the prefix in the stream, the
 * caller appends its text, and the destructor sends the finished line to the enabled destinations.
 * Severity and prefix options are atomics read without the lock, while the destinations and the
 * file handle are touched only under g_lock. InitLogging takes the same lock, so a reconfiguration
 * never falls in the middle of a line.
 */
#include "ixo_logging.h"

#include "ixo_text_conversion.h"
#include "ixo_windows.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace ixo_client {
namespace {

// The one lock of the foundation. A static SRW lock needs no construction, so
// it is ready for lines logged during static initialisation and is never torn
// down while late threads still log.
SRWLOCK g_lock = SRWLOCK_INIT;

// Guarded by g_lock.
uint32_t g_destinations = kLogToDebugger | kLogToStderr;
// INVALID_HANDLE_VALUE stands for "no file open"; both InitLogging and the LogMessage destructor
// test for it.
HANDLE g_log_file = INVALID_HANDLE_VALUE;

// Set once at start-up on the UI thread and read without the lock; atomics only
// keep the reads well-defined.
std::atomic<int> g_min_severity{kLogInfo};
std::atomic<bool> g_with_process_id{false};
std::atomic<bool> g_with_thread_id{false};
std::atomic<bool> g_with_time_stamp{false};

// Not recursive: an SRW lock taken twice by one thread deadlocks, so nothing may log while a
// LockScope is alive. Copying is deleted because a second destructor would release the lock again.
class LockScope {
 public:
  LockScope() { AcquireSRWLockExclusive(&g_lock); }
  ~LockScope() { ReleaseSRWLockExclusive(&g_lock); }
  LockScope(const LockScope&) = delete;
  LockScope& operator=(const LockScope&) = delete;
};

const char* SeverityName(LogSeverity severity) {
  switch (severity) {
    case kLogInfo:
      return "INFO";
    case kLogWarning:
      return "WARNING";
    case kLogError:
      return "ERROR";
    case kLogFatal:
      return "FATAL";
  }
  return "UNKNOWN";
}

const char* BaseName(const char* path) {
  const char* base = path;
  for (const char* p = path; *p; ++p) {
    if (*p == '\\' || *p == '/') base = p + 1;
  }
  return base;
}

// Passes the line in one WriteFile call and ignores the outcome, so a failed write does not
// disturb the code that logs.
void WriteAll(HANDLE handle, const std::string& text) {
  DWORD written = 0;
  WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

[[noreturn]] void EndProcessNow() {
  // Fast-fail: no unwinding, no exit handlers, no further output.
  ixo_win::FastFail(FAST_FAIL_FATAL_APP_EXIT);
}

}  // namespace

bool ShouldLog(LogSeverity severity) {
  // Relaxed order is enough, as no other data is published through this value. The highest valid
  // minimum is kLogFatal, so a fatal message passes at every valid setting.
  return severity >= g_min_severity.load(std::memory_order_relaxed);
}

void SetMinLogLevel(LogSeverity severity) {
  g_min_severity.store(severity, std::memory_order_relaxed);
}

// These are three independent stores: a line started during the call may combine old and new
// settings.
void SetLogItems(bool process_id, bool thread_id, bool time_stamp) {
  g_with_process_id.store(process_id, std::memory_order_relaxed);
  g_with_thread_id.store(thread_id, std::memory_order_relaxed);
  g_with_time_stamp.store(time_stamp, std::memory_order_relaxed);
}

bool InitLogging(const LoggingSettings& settings) {
  LockScope lock;
  // The old file is closed even when the new settings name no file, and under the lock, so no
  // thread can write to the closed handle.
  if (g_log_file != INVALID_HANDLE_VALUE) {
    CloseHandle(g_log_file);
    g_log_file = INVALID_HANDLE_VALUE;
  }
  g_destinations = settings.destinations;
  if ((settings.destinations & kLogToFile) == 0) return true;
  // Append-only access makes every write land at the current end, even when
  // another process writes to the same file.
  g_log_file = CreateFileW(settings.log_file_path.c_str(), FILE_APPEND_DATA,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  // On failure the kLogToFile bit stays set, and the destructor's handle test is what skips the
  // file; the other destinations keep working.
  return g_log_file != INVALID_HANDLE_VALUE;
}

std::ostream& OstreamWriteWide(std::ostream& stream, std::wstring_view text) {
  return stream << WideToUtf8(text);
}

std::string FormatLogPrefix(const LogPrefixFields& fields, LogSeverity severity,
                            const char* file, int line) {
  char buffer[96];
  int length = 0;
  // snprintf returns the length it wanted, not what it wrote. Capping the total at 95 keeps the
  // remaining size at least 1 and the later std::string copy inside the buffer.
  auto append = [&](const char* format, auto... args) {
    const int n = std::snprintf(buffer + length, sizeof(buffer) - length, format, args...);
    if (n > 0) length = std::min<int>(length + n, sizeof(buffer) - 1);
  };
  append("[");
  if (fields.with_process_id) append("%lu:", static_cast<unsigned long>(fields.process_id));
  if (fields.with_thread_id) append("%lu:", static_cast<unsigned long>(fields.thread_id));
  if (fields.with_time_stamp) {
    // 7 March, 09:05:02 and 45 ms gives "0307/090502.045:".
    append("%02d%02d/%02d%02d%02d.%03d:", fields.month, fields.day, fields.hour, fields.minute,
           fields.second, fields.millisecond);
  }
  std::string prefix(buffer, length);
  prefix += SeverityName(severity);
  prefix += ':';
  // The file name is added to the string rather than the buffer, so its length is not limited. A
  // null file gives an empty name.
  prefix += BaseName(file ? file : "");
  prefix += '(';
  prefix += std::to_string(line);
  prefix += ")] ";
  return prefix;
}

// The fields are sampled before the lock is taken, so lines from different threads can be written
// in a slightly different order than their time stamps.
LogMessage::LogMessage(const char* file, int line, LogSeverity severity)
    : file_(file), line_(line), severity_(severity) {
  LogPrefixFields fields;
  fields.with_process_id = g_with_process_id.load(std::memory_order_relaxed);
  fields.with_thread_id = g_with_thread_id.load(std::memory_order_relaxed);
  fields.with_time_stamp = g_with_time_stamp.load(std::memory_order_relaxed);
  if (fields.with_process_id) fields.process_id = GetCurrentProcessId();
  if (fields.with_thread_id) fields.thread_id = GetCurrentThreadId();
  if (fields.with_time_stamp) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    fields.month = now.wMonth;
    fields.day = now.wDay;
    fields.hour = now.wHour;
    fields.minute = now.wMinute;
    fields.second = now.wSecond;
    fields.millisecond = now.wMilliseconds;
  }
  stream_ << FormatLogPrefix(fields, severity_, file_, line_);
}

LogMessage::~LogMessage() {
  stream_ << '\n';
  const std::string text = stream_.str();
  {
    LockScope lock;
    if (g_destinations & kLogToDebugger) OutputDebugStringA(text.c_str());
    if (g_destinations & kLogToStderr) {
      // GetStdHandle yields null when the process has no standard error and INVALID_HANDLE_VALUE
      // on failure; both are skipped.
      HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
      if (err != nullptr && err != INVALID_HANDLE_VALUE) WriteAll(err, text);
    }
    if ((g_destinations & kLogToFile) && g_log_file != INVALID_HANDLE_VALUE) {
      WriteAll(g_log_file, text);
    }
  }
  // Comes after all the writes, so the fatal line has been handed to its destinations before the
  // process ends.
  if (severity_ == kLogFatal) EndProcessNow();
}

}  // namespace ixo_client
