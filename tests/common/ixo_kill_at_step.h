// Hard kills at every step of a write path. The test runs its own body again
// as a child process, which counts each change it makes to files under one
// folder (a file created, written, truncated, renamed or deleted, a folder
// made or removed, attributes set) and ends itself with TerminateProcess
// right before the change it was told to stop at. The parent then loads what
// the child left, as the next start would.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace ixo_test {

// The exit code of a child that ended itself at its step.
inline constexpr DWORD kKilledAtStepExitCode = 86;

// In the child, the step it stops at (1 = before its first change; 0 = it
// runs to the end and reports how many changes it made); -1 outside a child.
int KillStepOfThisChild();
// The folder the parent named for the child's changes; empty outside a child.
std::wstring KillFolderOfThisChild();

// From now on counts the changes under `folder` made by this program's own
// code (its calls into kernel32) and ends the process before the
// KillStepOfThisChild()th. Does nothing outside a child.
void ArmKillAtStep(const std::wstring& folder);
// The kernel32 calls that the kill counts, and the hook that stands in for
// each once armed (null before, or for another name): for code that calls
// the system through a table of its own, such as SQLite's.
inline constexpr const char* kFileChangeCalls[] = {
    "CreateFileW", "WriteFile",         "SetEndOfFile",       "SetFileInformationByHandle",
    "CloseHandle", "MoveFileExW",       "MoveFileW",          "ReplaceFileW",
    "DeleteFileW", "RemoveDirectoryW",  "CreateDirectoryW",   "SetFileAttributesW",
    "CopyFileW"};
void* KillHookFor(const char* call);

// Once its write path is done: tells the parent how many changes were
// counted and whether a check of the child failed, and ends the child there
// (the run's own teardown is no part of what the parent checks).
[[noreturn]] void EndChildRun();

// Points every import of `function` in this program's own import table (the
// client library is linked into it) at `replacement`; answers the function
// the first slot led to before, null when the program imports no such name.
void* ReplaceProgramImport(const char* function, void* replacement);

struct KilledChild {
  bool started = false;
  bool killed = false;  // ended at its step
  DWORD exit_code = 0;
  int steps = -1;       // changes counted, when it ran to the end
  bool failed = false;  // a check of the child failed
  std::string output;   // what it wrote to standard output and error
};

// Runs `gtest_filter` of this test program as a child (disabled tests
// included) that stops at `step` among the changes under `folder`, with the
// extra environment `env` (name=value); waits for it at most 120 s.
KilledChild RunChildKilledAt(const std::wstring& gtest_filter, int step,
                             const std::wstring& folder,
                             const std::vector<std::wstring>& env = {});

// A child that was not killed must have run its write path to the end with
// no failed check (reported as test failures). Answers the number of changes
// it counted then, -1 for a killed child.
int StepsOfFinishedChild(const KilledChild& child);

}  // namespace ixo_test
