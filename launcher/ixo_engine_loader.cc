#include "ixo_engine_loader.h"

#include "ixo_command_line.h"
#include "ixo_pre_read.h"
#include "ixo_startup_log.h"
#include "ixo_startup_runtime.h"

namespace ixo_launcher {
namespace {

std::wstring DirectoryOf(const std::wstring& path) {
  size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

// The directory of the main executable's module, with its backslash.
std::wstring ExeModuleDirectory() { return DirectoryWithSlash(ExecutablePath(32768)); }

}  // namespace

std::wstring ChildModulePath() {
  // Installations ship a single engine module: renderers run chrome.dll.
  return {};
}

void MainDllLoader::OnBeforeLaunch(const std::wstring&, const std::wstring&) {}

int MainDllLoader::Launch(HINSTANCE instance, int64_t exe_entry_ticks) {
  const IxoCommandLine& command_line = IxoCommandLine::ForCurrentProcess();
  process_type_ = command_line.GetSwitchValue(L"type");

  IxoSandboxInfo sandbox_info = {};
  sandbox_info.size = sizeof(sandbox_info);
  sandbox_info.mitigations = IsExtensionPointDisableSet() ? kIxoMitigationExtensionPointDisable : 0;

  const std::wstring child_module_path =
      process_type_ == L"renderer" ? ChildModulePath() : std::wstring();
  const EngineModuleEntry& entry = child_module_path.empty() ? kEngineModules[0] : kEngineModules[1];

  std::wstring module_path;
  if (!child_module_path.empty()) {
    module_path = child_module_path;
  } else {
    const std::wstring exe_dir = ExeModuleDirectory();
    if (!exe_dir.empty()) {
      std::wstring in_framework = exe_dir + L"framework\\" + entry.module_file_name;
      module_path = CanOpenForReading(in_framework) ? in_framework
                                                    : exe_dir + entry.module_file_name;
    }
  }
  if (module_path.empty()) {
    IXO_PLOG_ERROR("Cannot find module " + WideToUtf8(entry.module_file_name), GetLastError());
    return kEngineLoaderFailure;
  }

  SetCurrentDirectoryW(DirectoryOf(module_path).c_str());

  int64_t preread_begin = 0;
  int64_t preread_end = 0;
  // The browser process always pre-reads: the switch is meant for children.
  if (process_type_.empty() || !command_line.HasSwitch(L"no-pre-read-main-dll")) {
    preread_begin = MonotonicTicks();
    PreReadModule(module_path);
    preread_end = MonotonicTicks();
    MarkStartup("launcher: engine pre-read");
  }

  HMODULE module = LoadLibraryExW(module_path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!module) {
    IXO_PLOG_ERROR("Failed to load Chrome DLL from " + WideToUtf8(module_path), GetLastError());
    return kEngineLoaderFailure;
  }
  module_ = module;
  MarkStartup("launcher: engine loaded");
  OnBeforeLaunch(process_type_, module_path);

  auto entry_point =
      reinterpret_cast<IxoEngineEntryFn>(GetProcAddress(module_, entry.entry_point_name));
  if (!entry_point) {
    // A module without its entry point is a broken installation, not a call
    // through null.
    IXO_PLOG_ERROR(std::string("Cannot find entry point ") + entry.entry_point_name + " in " +
                       WideToUtf8(module_path),
                   GetLastError());
    return kEngineLoaderFailure;
  }
  const std::wstring completed = command_line.GetCommandLineString();
  sandbox_info.command_line = completed.c_str();
  return entry_point(instance, &sandbox_info, exe_entry_ticks, preread_begin, preread_end);
}

std::unique_ptr<MainDllLoader> MakeMainDllLoader() { return std::make_unique<MainDllLoader>(); }

}  // namespace ixo_launcher
