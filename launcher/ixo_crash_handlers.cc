#include "ixo_crash_handlers.h"

#include <cstdlib>
#include <vector>

#include "ixo_startup_log.h"
#include "ixo_user_data_dir.h"

namespace ixo_launcher {
namespace {

std::wstring VersionString(const std::vector<BYTE>& data, const wchar_t* name) {
  struct Translation {
    WORD language;
    WORD code_page;
  };
  Translation* translations = nullptr;
  UINT size = 0;
  std::vector<std::wstring> blocks;
  if (VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation",
                     reinterpret_cast<void**>(&translations), &size) &&
      size >= sizeof(Translation)) {
    wchar_t block[64];
    swprintf(block, 64, L"\\StringFileInfo\\%04x%04x\\", translations[0].language,
             translations[0].code_page);
    blocks.push_back(block);
  }
  blocks.push_back(L"\\StringFileInfo\\040904b0\\");
  for (const std::wstring& block : blocks) {
    wchar_t* value = nullptr;
    UINT length = 0;
    std::wstring query = block + name;
    if (VerQueryValueW(data.data(), query.c_str(), reinterpret_cast<void**>(&value), &length) &&
        value && length > 0) {
      return std::wstring(value, wcsnlen(value, length));
    }
  }
  return {};
}

}  // namespace

HANDLE ParseInitialClientData(const std::wstring& value) {
  if (value.empty()) return nullptr;
  std::wstring first = value.substr(0, value.find(L','));
  if (first.empty()) return nullptr;
  wchar_t* end = nullptr;
  unsigned long long number = wcstoull(first.c_str(), &end, 0);
  if (!end || *end != L'\0' || number == 0) return nullptr;
  return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(number));
}

IxoExitCodeWatcher::~IxoExitCodeWatcher() { StopWatching(); }

bool IxoExitCodeWatcher::StartWatching(HANDLE process) {
  if (thread_.joinable()) {
    CloseHandle(process);
    return false;
  }
  stop_event_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!stop_event_) {
    CloseHandle(process);
    return false;
  }
  process_ = process;
  try {
    thread_ = std::thread([this] { Watch(); });
  } catch (...) {
    CloseHandle(process_);
    CloseHandle(stop_event_);
    process_ = stop_event_ = nullptr;
    return false;
  }
  return true;
}

void IxoExitCodeWatcher::StopWatching() {
  if (!thread_.joinable()) return;
  SetEvent(stop_event_);
  thread_.join();
  CloseHandle(stop_event_);
  CloseHandle(process_);
  stop_event_ = process_ = nullptr;
}

void IxoExitCodeWatcher::Watch() {
  // The process first: when both are signalled, its end is still reported.
  HANDLE handles[] = {process_, stop_event_};
  if (WaitForMultipleObjects(2, handles, FALSE, INFINITE) != WAIT_OBJECT_0) return;
  DWORD code = 0;
  if (GetExitCodeProcess(process_, &code)) {
    IXO_LOG_INFO("Client process ended with exit code " + std::to_string(code));
  }
}

void InitFallbackCrashHandling() {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
}

int RunCrashHandler(const std::wstring& user_data_dir, const std::wstring& type_switch,
                    const std::wstring& user_data_dir_switch, IxoExitCodeWatcher* watcher) {
  if (!user_data_dir.empty() && !CreateDirectoryWithParents(user_data_dir + L"\\Crashpad")) {
    IXO_PLOG_ERROR("Cannot create the crash reports directory", GetLastError());
    return 1;
  }
  // A handler lives as long as the client it serves.
  if (watcher && watcher->is_watching()) WaitForSingleObject(watcher->process(), INFINITE);
  return 0;
}

int RunFallbackCrashHandler(const std::wstring& exe_path) {
  std::wstring product = L"Ixo", version, channel;
  DWORD ignored = 0;
  DWORD size = exe_path.empty() ? 0 : GetFileVersionInfoSizeW(exe_path.c_str(), &ignored);
  if (size > 0) {
    std::vector<BYTE> data(size);
    if (GetFileVersionInfoW(exe_path.c_str(), 0, size, data.data())) {
      std::wstring name = VersionString(data, L"ProductName");
      if (!name.empty()) product = name;
      version = VersionString(data, L"ProductVersion");
      channel = VersionString(data, L"SpecialBuild");
    }
  }
  IXO_LOG_INFO("Fallback crash handler for " + WideToUtf8(product) + " " + WideToUtf8(version) +
               (channel.empty() ? "" : " (" + WideToUtf8(channel) + ")"));
  return 0;
}

}  // namespace ixo_launcher
