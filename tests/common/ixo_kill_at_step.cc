#include "common/ixo_kill_at_step.h"

#include <atomic>
#include <cwctype>
#include <mutex>
#include <map>

#include <gtest/gtest.h>

#include <cstdio>

#include "common/ixo_child_start.h"
#include "common/ixo_test_util.h"

namespace ixo_test {
namespace {

constexpr wchar_t kStepVariable[] = L"IXO_KILL_STEP";
constexpr wchar_t kFolderVariable[] = L"IXO_KILL_FOLDER";
constexpr wchar_t kReportVariable[] = L"IXO_KILL_REPORT";

std::wstring Variable(const wchar_t* name) {
  wchar_t buffer[2048];
  const DWORD n = GetEnvironmentVariableW(name, buffer, 2048);
  return n > 0 && n < 2048 ? std::wstring(buffer, n) : std::wstring();
}

// The real kernel32 functions; the hooks below never call through the
// program's own import table, which now leads back to them.
struct Real {
  decltype(&CreateFileW) create_file = nullptr;
  decltype(&WriteFile) write_file = nullptr;
  decltype(&SetEndOfFile) set_end_of_file = nullptr;
  decltype(&SetFileInformationByHandle) set_file_information = nullptr;
  decltype(&CloseHandle) close_handle = nullptr;
  decltype(&MoveFileExW) move_file_ex = nullptr;
  decltype(&MoveFileW) move_file = nullptr;
  decltype(&ReplaceFileW) replace_file = nullptr;
  decltype(&DeleteFileW) delete_file = nullptr;
  decltype(&RemoveDirectoryW) remove_directory = nullptr;
  decltype(&CreateDirectoryW) create_directory = nullptr;
  decltype(&SetFileAttributesW) set_file_attributes = nullptr;
  decltype(&CopyFileW) copy_file = nullptr;
};
Real g_real;

std::mutex g_lock;
std::wstring g_folder;  // lower case, full path, with a trailing backslash
std::map<HANDLE, bool> g_handles;  // whether a handle's file lies under the folder
std::atomic<int> g_steps{0};
int g_stop_at = 0;

std::wstring Lower(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
  return text;
}

std::wstring FullPath(const wchar_t* path) {
  if (!path) return std::wstring();
  wchar_t buffer[4096];
  const DWORD n = GetFullPathNameW(path, 4096, buffer, nullptr);
  std::wstring full = n > 0 && n < 4096 ? std::wstring(buffer, n) : std::wstring(path);
  if (full.rfind(L"\\\\?\\", 0) == 0) full = full.substr(4);
  return Lower(full);
}

bool Under(const wchar_t* path) {
  if (!path) return false;
  const std::wstring full = FullPath(path);
  std::lock_guard<std::mutex> guard(g_lock);
  return !g_folder.empty() && (full.rfind(g_folder, 0) == 0 || full + L"\\" == g_folder);
}

// Handles opened before the kill was armed (a database kept open) are told
// by where they lead.
bool Tracked(HANDLE handle) {
  {
    std::lock_guard<std::mutex> guard(g_lock);
    if (g_folder.empty()) return false;
    auto it = g_handles.find(handle);
    if (it != g_handles.end()) return it->second;
  }
  wchar_t buffer[4096];
  const DWORD n = GetFinalPathNameByHandleW(handle, buffer, 4096, FILE_NAME_NORMALIZED);
  const bool under = n > 0 && n < 4096 && Under(std::wstring(buffer, n).c_str());
  std::lock_guard<std::mutex> guard(g_lock);
  g_handles[handle] = under;
  return under;
}

// One change is about to happen: the one asked for ends the process first.
void Step() {
  const int step = ++g_steps;
  if (g_stop_at > 0 && step >= g_stop_at) TerminateProcess(GetCurrentProcess(), kKilledAtStepExitCode);
}

HANDLE WINAPI HookCreateFile(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                             DWORD disposition, DWORD flags, HANDLE model) {
  const bool under = Under(path);
  const bool creates = disposition == CREATE_ALWAYS || disposition == CREATE_NEW ||
                       disposition == OPEN_ALWAYS || disposition == TRUNCATE_EXISTING;
  if (under && (creates || (flags & FILE_FLAG_DELETE_ON_CLOSE))) Step();
  HANDLE handle = g_real.create_file(path, access, share, security, disposition, flags, model);
  constexpr DWORD kWrites = GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA | DELETE;
  if (handle != INVALID_HANDLE_VALUE) {
    std::lock_guard<std::mutex> guard(g_lock);
    g_handles[handle] = under && (access & kWrites);
  }
  return handle;
}

BOOL WINAPI HookWriteFile(HANDLE file, LPCVOID data, DWORD size, LPDWORD written,
                          LPOVERLAPPED overlapped) {
  if (Tracked(file)) Step();
  return g_real.write_file(file, data, size, written, overlapped);
}

BOOL WINAPI HookSetEndOfFile(HANDLE file) {
  if (Tracked(file)) Step();
  return g_real.set_end_of_file(file);
}

BOOL WINAPI HookSetFileInformation(HANDLE file, FILE_INFO_BY_HANDLE_CLASS type, LPVOID data,
                                   DWORD size) {
  if (Tracked(file)) Step();
  return g_real.set_file_information(file, type, data, size);
}

BOOL WINAPI HookCloseHandle(HANDLE handle) {
  {
    std::lock_guard<std::mutex> guard(g_lock);
    g_handles.erase(handle);
  }
  return g_real.close_handle(handle);
}

BOOL WINAPI HookMoveFileEx(LPCWSTR from, LPCWSTR to, DWORD flags) {
  if (Under(from) || Under(to)) Step();
  return g_real.move_file_ex(from, to, flags);
}

BOOL WINAPI HookMoveFile(LPCWSTR from, LPCWSTR to) {
  if (Under(from) || Under(to)) Step();
  return g_real.move_file(from, to);
}

BOOL WINAPI HookReplaceFile(LPCWSTR replaced, LPCWSTR replacement, LPCWSTR backup, DWORD flags,
                            LPVOID exclude, LPVOID reserved) {
  if (Under(replaced) || Under(replacement)) Step();
  return g_real.replace_file(replaced, replacement, backup, flags, exclude, reserved);
}

BOOL WINAPI HookDeleteFile(LPCWSTR path) {
  if (Under(path)) Step();
  return g_real.delete_file(path);
}

BOOL WINAPI HookRemoveDirectory(LPCWSTR path) {
  if (Under(path)) Step();
  return g_real.remove_directory(path);
}

BOOL WINAPI HookCreateDirectory(LPCWSTR path, LPSECURITY_ATTRIBUTES security) {
  if (Under(path)) Step();
  return g_real.create_directory(path, security);
}

BOOL WINAPI HookSetFileAttributes(LPCWSTR path, DWORD attributes) {
  if (Under(path)) Step();
  return g_real.set_file_attributes(path, attributes);
}

BOOL WINAPI HookCopyFile(LPCWSTR from, LPCWSTR to, BOOL fail_if_exists) {
  if (Under(to)) Step();
  return g_real.copy_file(from, to, fail_if_exists);
}

struct Hook {
  const char* name;
  void* hook;
};

const Hook kHooks[] = {
    {"CreateFileW", reinterpret_cast<void*>(&HookCreateFile)},
    {"WriteFile", reinterpret_cast<void*>(&HookWriteFile)},
    {"SetEndOfFile", reinterpret_cast<void*>(&HookSetEndOfFile)},
    {"SetFileInformationByHandle", reinterpret_cast<void*>(&HookSetFileInformation)},
    {"CloseHandle", reinterpret_cast<void*>(&HookCloseHandle)},
    {"MoveFileExW", reinterpret_cast<void*>(&HookMoveFileEx)},
    {"MoveFileW", reinterpret_cast<void*>(&HookMoveFile)},
    {"ReplaceFileW", reinterpret_cast<void*>(&HookReplaceFile)},
    {"DeleteFileW", reinterpret_cast<void*>(&HookDeleteFile)},
    {"RemoveDirectoryW", reinterpret_cast<void*>(&HookRemoveDirectory)},
    {"CreateDirectoryW", reinterpret_cast<void*>(&HookCreateDirectory)},
    {"SetFileAttributesW", reinterpret_cast<void*>(&HookSetFileAttributes)},
    {"CopyFileW", reinterpret_cast<void*>(&HookCopyFile)},
};
bool g_patched = false;

// Points every import of these functions in the program's own import table
// at the hooks: the client library and SQLite are linked into it, so their
// file calls pass through here.
void PatchImports() {
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  auto real = [&](const char* name) { return reinterpret_cast<void*>(GetProcAddress(kernel, name)); };
  g_real.create_file = reinterpret_cast<decltype(&CreateFileW)>(real("CreateFileW"));
  g_real.write_file = reinterpret_cast<decltype(&WriteFile)>(real("WriteFile"));
  g_real.set_end_of_file = reinterpret_cast<decltype(&SetEndOfFile)>(real("SetEndOfFile"));
  g_real.set_file_information =
      reinterpret_cast<decltype(&SetFileInformationByHandle)>(real("SetFileInformationByHandle"));
  g_real.close_handle = reinterpret_cast<decltype(&CloseHandle)>(real("CloseHandle"));
  g_real.move_file_ex = reinterpret_cast<decltype(&MoveFileExW)>(real("MoveFileExW"));
  g_real.move_file = reinterpret_cast<decltype(&MoveFileW)>(real("MoveFileW"));
  g_real.replace_file = reinterpret_cast<decltype(&ReplaceFileW)>(real("ReplaceFileW"));
  g_real.delete_file = reinterpret_cast<decltype(&DeleteFileW)>(real("DeleteFileW"));
  g_real.remove_directory = reinterpret_cast<decltype(&RemoveDirectoryW)>(real("RemoveDirectoryW"));
  g_real.create_directory = reinterpret_cast<decltype(&CreateDirectoryW)>(real("CreateDirectoryW"));
  g_real.set_file_attributes =
      reinterpret_cast<decltype(&SetFileAttributesW)>(real("SetFileAttributesW"));
  g_real.copy_file = reinterpret_cast<decltype(&CopyFileW)>(real("CopyFileW"));

  for (const Hook& hook : kHooks) ReplaceProgramImport(hook.name, hook.hook);
}

}  // namespace

void* ReplaceProgramImport(const char* function, void* replacement) {
  void* previous = nullptr;
  auto* base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
  auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (!imports.VirtualAddress) return nullptr;
  for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); d->Name;
       ++d) {
    if (!d->OriginalFirstThunk) continue;
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
    for (; names->u1.AddressOfData; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const char* name =
          reinterpret_cast<const char*>(reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(
                                            base + names->u1.AddressOfData)->Name);
      if (strcmp(name, function) != 0) continue;
      if (!previous) previous = reinterpret_cast<void*>(slots->u1.Function);
      DWORD old = 0;
      VirtualProtect(&slots->u1.Function, sizeof(slots->u1.Function), PAGE_READWRITE, &old);
      slots->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
      VirtualProtect(&slots->u1.Function, sizeof(slots->u1.Function), old, &old);
    }
  }
  return previous;
}

int KillStepOfThisChild() {
  const std::wstring step = Variable(kStepVariable);
  return step.empty() ? -1 : _wtoi(step.c_str());
}

std::wstring KillFolderOfThisChild() { return Variable(kFolderVariable); }

void ArmKillAtStep(const std::wstring& folder) {
  const int stop_at = KillStepOfThisChild();
  if (stop_at < 0) return;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    g_folder = FullPath(folder.c_str());
    if (g_folder.empty() || g_folder.back() != L'\\') g_folder += L'\\';
    g_stop_at = stop_at;
  }
  g_steps = 0;
  if (!g_patched) PatchImports();
  g_patched = true;
}

void* KillHookFor(const char* call) {
  if (!g_patched) return nullptr;
  for (const Hook& hook : kHooks) {
    if (strcmp(hook.name, call) == 0) return hook.hook;
  }
  return nullptr;
}

void EndChildRun() {
  {
    std::lock_guard<std::mutex> guard(g_lock);
    g_folder.clear();
  }
  const std::wstring report = Variable(kReportVariable);
  const bool failed = testing::Test::HasFailure();
  if (!report.empty()) {
    WriteFileBytes(report, std::to_string(g_steps.load()) + (failed ? " failed" : " ok"));
  }
  fflush(stdout);
  fflush(stderr);
  TerminateProcess(GetCurrentProcess(), failed ? 1 : 0);
  ExitProcess(1);
}

KilledChild RunChildKilledAt(const std::wstring& gtest_filter, int step, const std::wstring& folder,
                             const std::vector<std::wstring>& env) {
  KilledChild child;
  wchar_t exe[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  const std::wstring report = folder + L".steps";
  const std::wstring log = folder + L".log";
  DeleteFileW(report.c_str());
  std::wstring command = L"\"" + std::wstring(exe) +
                         L"\" --gtest_also_run_disabled_tests --gtest_filter=" + gtest_filter;
  ScopedEnv scoped;
  scoped.Set(kStepVariable, std::to_wstring(step));
  scoped.Set(kFolderVariable, folder);
  scoped.Set(kReportVariable, report);
  std::vector<std::wstring> names;
  for (const std::wstring& pair : env) {
    const size_t eq = pair.find(L'=');
    names.push_back(pair.substr(0, eq));
    SetEnvironmentVariableW(names.back().c_str(), pair.substr(eq + 1).c_str());
  }
  // The child's end is not the run's end, which the harness waits for.
  const std::wstring done = Variable(L"IXO_TEST_DONE_FILE");
  SetEnvironmentVariableW(L"IXO_TEST_DONE_FILE", nullptr);
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  HANDLE output = CreateFileW(log.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = INVALID_HANDLE_VALUE;
  startup.hStdOutput = output;
  startup.hStdError = output;
  // No console: a console child under Wine gets a conhost that can outlive
  // the kill and hold the test runner's output pipe open.
  const ChildStart start = StartChildProcess(command, TRUE, DETACHED_PROCESS, startup);
  child.started = start.started;
  const PROCESS_INFORMATION process = start.process;
  if (!done.empty()) SetEnvironmentVariableW(L"IXO_TEST_DONE_FILE", done.c_str());
  for (const std::wstring& name : names) SetEnvironmentVariableW(name.c_str(), nullptr);
  if (output != INVALID_HANDLE_VALUE) CloseHandle(output);
  if (!child.started) return child;
  if (WaitForSingleObject(process.hProcess, 120000) != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, 10000);
  }
  GetExitCodeProcess(process.hProcess, &child.exit_code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  child.killed = child.exit_code == kKilledAtStepExitCode;
  std::string steps;
  if (TryReadFile(report, &steps) && !steps.empty()) {
    child.steps = std::stoi(steps);
    child.failed = steps.find("failed") != std::string::npos;
  }
  TryReadFile(log, &child.output);
  DeleteFileW(report.c_str());
  DeleteFileW(log.c_str());
  return child;
}

int StepsOfFinishedChild(const KilledChild& child) {
  if (child.killed) return -1;
  EXPECT_EQ(child.exit_code, 0u) << child.output;
  EXPECT_GT(child.steps, 0) << child.output;
  EXPECT_FALSE(child.failed) << child.output;
  // Ends the caller's walk over the steps also when the child went wrong.
  return child.steps > 0 ? child.steps : 0;
}

}  // namespace ixo_test
