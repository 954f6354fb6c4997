// Starts a test's child process, trying again only where Wine refuses the
// start itself. On the test thread; the caller owns the handles it answers.
#pragma once

#include <windows.h>

#include <string>

namespace ixo_test {

struct ChildStart {
  bool started = false;
  int attempts = 0;
  DWORD error = 0;             // GetLastError of the last refused try, if any
  DWORD refused_after_ms = 0;  // how long that try took
  PROCESS_INFORMATION process{};
};

// Under load Wine now and then answers ERROR_INTERNAL_ERROR: the new
// process's Unix side went away before it reported to the server, before any
// of the child's code ran (docs/wine.md). Only that answer is tried again, at
// most three times; any other failure is the caller's.
ChildStart StartChildProcess(const std::wstring& command, BOOL inherit_handles, DWORD flags,
                             STARTUPINFOW& startup);

// "started after 1 try", "started after 2 tries, the last refused with error
// 1359 after 40 ms" or "not started after 3 tries: error 1359 after 40 ms".
std::string DescribeChildStart(const ChildStart& start);

}  // namespace ixo_test
