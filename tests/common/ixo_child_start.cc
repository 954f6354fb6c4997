#include "common/ixo_child_start.h"

#include <cstdio>

namespace ixo_test {

ChildStart StartChildProcess(const std::wstring& command, BOOL inherit_handles, DWORD flags,
                             STARTUPINFOW& startup) {
  ChildStart start;
  while (start.attempts < 3) {
    ++start.attempts;
    std::wstring line = command;  // CreateProcessW may write into it
    const ULONGLONG began = GetTickCount64();
    if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, inherit_handles, flags,
                       nullptr, nullptr, &startup, &start.process)) {
      start.started = true;
      break;
    }
    start.error = GetLastError();
    start.refused_after_ms = static_cast<DWORD>(GetTickCount64() - began);
    if (start.error != ERROR_INTERNAL_ERROR) break;
  }
  // Said even when a later try went through, so a run's log counts the refusals.
  if (start.attempts > 1) {
    std::fprintf(stderr, "[child start] %s\n", DescribeChildStart(start).c_str());
  }
  return start;
}

std::string DescribeChildStart(const ChildStart& start) {
  const std::string tries = std::to_string(start.attempts) + (start.attempts == 1 ? " try" : " tries");
  const std::string refusal = "error " + std::to_string(start.error) + " after " +
                              std::to_string(start.refused_after_ms) + " ms";
  if (!start.started) return "not started after " + tries + ": " + refusal;
  if (start.attempts == 1) return "started after " + tries;
  return "started after " + tries + ", the last refused with " + refusal;
}

}  // namespace ixo_test
