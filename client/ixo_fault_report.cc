/*
 * Writes a final report and a stack trace to standard error, then fails fast. The trace is built
 * in a fixed stack buffer with no heap allocation here, and each frame is printed as its distance
 * from the executable's load address.
 */
#include "ixo_fault_report.h"

#include "ixo_windows.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace ixo_win {

void EndProcessWithReport(const char* tag, const char* report, int skip,
                          unsigned int code) noexcept {
  DWORD written = 0;
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  WriteFile(err, report, static_cast<DWORD>(std::strlen(report)), &written, nullptr);
  void* frames[24] = {};
  // The extra one leaves out this function's own frame.
  const USHORT count =
      RtlCaptureStackBackTrace(static_cast<DWORD>(skip) + 1, 24, frames, nullptr);
  const uintptr_t base = reinterpret_cast<uintptr_t>(GetModuleHandleW(nullptr));
  char line[1024];
  int n = std::snprintf(line, 200, "%s frames from image base %p:", tag,
                        reinterpret_cast<void*>(base));
  for (USHORT i = 0; i < count; ++i) {
    n += std::snprintf(line + n, 24, " +%llx",
                       static_cast<unsigned long long>(
                           reinterpret_cast<uintptr_t>(frames[i]) - base));
  }
  n += std::snprintf(line + n, 8, "\r\n");
  WriteFile(err, line, static_cast<DWORD>(n), &written, nullptr);
  // Flushed first because the next call does not return.
  FlushFileBuffers(err);
  FastFail(code);
}

}  // namespace ixo_win
