/*
 * Wraps Win32 calls for the start-up steps and keeps two pieces of process-wide state: the install
 * details and a chain of at-exit managers. InitInstallDetails fills the details once the engine
 * payload can be read; until then its strings are empty. Each manager remembers the one before it,
 * and the static callback functions act on the innermost. The out-of-memory and abort handlers end
 * in TerminateCurrentProcess, so at-exit callbacks do not run on those paths.
 */
#include "ixo_startup_runtime.h"

#include <csignal>
#include <cstdlib>
#include <new>

#include "ixo_engine_abi.h"
#include "ixo_scoped_handle.h"
#include "ixo_startup_log.h"

namespace ixo_launcher {
namespace {

// Built at first use, so it does not depend on the order in which global objects are constructed.
InstallDetails& InstallDetailsStorage() {
  static InstallDetails details;
  return details;
}

IxoAtExitManager* g_top_manager = nullptr;

void OnOutOfMemory() {
  IXO_LOG_ERROR("Out of memory.");
  TerminateCurrentProcess(kOutOfMemoryExitCode);
}

void OnAbort(int) {
  IXO_LOG_ERROR("Abort.");
  TerminateCurrentProcess(3);
}

}  // namespace

int64_t MonotonicTicks() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now.QuadPart;
}

std::wstring ExecutablePath(size_t buffer_size) {
  std::wstring buffer(buffer_size, L'\0');
  // On success the count leaves out the terminator, so a path that fits gives a value below
  // buffer_size.
  DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer_size));
  // A full buffer means the path was cut.
  if (n == 0 || n >= buffer_size) return {};
  buffer.resize(n);
  return buffer;
}

std::wstring DirectoryWithSlash(const std::wstring& path) {
  size_t slash = path.rfind(L'\\');
  if (slash == std::wstring::npos) return {};
  return path.substr(0, slash + 1);
}

bool PathExists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool CanOpenForReading(const std::wstring& path) {
  ScopedHandle file(CreateFileW(path.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return file.is_valid();
}

void InitInstallDetails() {
  const IxoInstallDetailsPayload* payload = GetInstallDetailsPayload();
  InstallDetails& details = InstallDetailsStorage();
  // A payload from another layout is not read; the defaults stand.
  if (!payload || payload->size < sizeof(IxoInstallDetailsPayload) ||
      payload->version != kIxoInstallDetailsVersion) {
    return;
  }
  // A null string pointer becomes an empty string, because a std::wstring must not be assigned
  // from null.
  details.install_suffix = payload->install_suffix ? payload->install_suffix : L"";
  details.channel = payload->channel ? payload->channel : L"";
}

const InstallDetails& GetInstallDetails() { return InstallDetailsStorage(); }

void InitOutOfMemoryAndAbortHandling() {
  std::set_new_handler(OnOutOfMemory);
  signal(SIGABRT, OnAbort);
}

void TerminateCurrentProcess(UINT exit_code) {
  TerminateProcess(GetCurrentProcess(), exit_code);
  // TerminateProcess on the own process does not return; this is in case.
  ExitProcess(exit_code);
}

IxoAtExitManager::IxoAtExitManager() : previous_(g_top_manager) { g_top_manager = this; }

IxoAtExitManager::~IxoAtExitManager() {
  // Must run before the line below: ProcessCallbacksNow works on g_top_manager, which still has to
  // be this object. Managers therefore have to go away in the reverse order of their creation.
  ProcessCallbacksNow();
  g_top_manager = previous_;
}

bool IxoAtExitManager::RegisterCallback(std::function<void()> callback) {
  if (!g_top_manager) {
    IXO_LOG_ERROR("At-exit callback registered without an at-exit manager; dropped.");
    return false;
  }
  g_top_manager->callbacks_.push_back(std::move(callback));
  return true;
}

void IxoAtExitManager::ProcessCallbacksNow() {
  if (!g_top_manager) return;
  // Callbacks may register further callbacks; run until none is left.
  while (!g_top_manager->callbacks_.empty()) {
    // The callback is moved out and popped before it runs, because it may register another one and
    // make the vector reallocate. With A then B registered, B runs first; if B registers C, C runs
    // before A.
    std::function<void()> callback = std::move(g_top_manager->callbacks_.back());
    g_top_manager->callbacks_.pop_back();
    callback();
  }
}

}  // namespace ixo_launcher
