// Entry of Ixo.exe for every process of the browser: the browser process
// checks the installation and loads the client, crash handler processes run
// their handlers, and every other process hands over to the engine loader.
// The start-up's own log lines all come from this file.
#include <windows.h>

#include "ixo_client_loader.h"
#include "ixo_command_line.h"
#include "ixo_crash_handlers.h"
#include "ixo_engine_abi.h"
#include "ixo_engine_loader.h"
#include "ixo_launcher_exports.h"
#include "ixo_pre_read.h"
#include "ixo_startup_log.h"
#include "ixo_startup_runtime.h"
#include "ixo_user_data_dir.h"

namespace ixo_launcher {

// ---- Installation check and client load ----

namespace {

HMODULE g_client_module = nullptr;

constexpr wchar_t kMissingFileText[] =
    L"Ixo cannot start because a file it needs is missing:\n\n";
constexpr wchar_t kMissingFileTextEnd[] = L"\n\nPlease download and reinstall Ixo.";
constexpr wchar_t kLoadFailureText[] = L"Ixo could not load ixo_client.dll. Please reinstall Ixo.";
constexpr wchar_t kMismatchText[] =
    L"This Ixo client was built for a different Ixo framework. Download the framework release "
    L"it names, then rebuild.";
constexpr wchar_t kCaption[] = L"Ixo";
constexpr wchar_t kMismatchCaption[] = L"Ixo framework mismatch";

constexpr const wchar_t* kRequiredEngineFiles[] = {
    L"chrome.dll", L"icudtl.dat", L"resources.pak", L"locales\\en-US.pak"};

void ShowError(const std::wstring& text, const wchar_t* caption) {
  MessageBoxW(nullptr, text.c_str(), caption, MB_ICONERROR | MB_OK);
}

// The first required engine file that is missing; empty when all are there
// or the executable's path cannot be read.
std::wstring FindMissingEngineFile() {
  const std::wstring exe_dir = DirectoryWithSlash(ExecutablePath(32768));
  if (exe_dir.empty()) return {};
  const std::wstring framework_dir = exe_dir + L"framework\\";
  const std::wstring engine_dir =
      PathExists(framework_dir + L"chrome.dll") ? framework_dir : exe_dir;
  for (const wchar_t* file : kRequiredEngineFiles) {
    std::wstring path = engine_dir + file;
    if (!PathExists(path)) return path;
  }
  return {};
}

}  // namespace

HMODULE ClientModule() { return g_client_module; }

StartupCheck CheckInstallationAndLoadClient() {
  const std::wstring missing = FindMissingEngineFile();
  if (!missing.empty()) {
    IXO_LOG_ERROR("Ixo is missing " + WideToUtf8(missing));
    ShowError(kMissingFileText + missing + kMissingFileTextEnd, kCaption);
    return StartupCheck::kMissingFile;
  }

  const std::wstring exe_dir = DirectoryWithSlash(ExecutablePath(32768));
  HMODULE client = nullptr;
  DWORD error = ERROR_PATH_NOT_FOUND;
  if (!exe_dir.empty()) {
    MarkStartup("launcher: loading the client");
    client = LoadLibraryExW((exe_dir + L"ixo_client.dll").c_str(), nullptr,
                            LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!client) error = GetLastError();
  }
  g_client_module = client;
  if (!client) {
    IXO_LOG_ERROR("Could not load ixo_client.dll, error " + std::to_string(error));
    ShowError(kLoadFailureText, kCaption);
    return StartupCheck::kClientLoadFailed;
  }

  using AbiVersionFn = int (*)();
  auto abi_version = reinterpret_cast<AbiVersionFn>(GetProcAddress(client, "IxoClientAbiVersion"));
  if (!abi_version || abi_version() != kClientAbiVersion) {
    IXO_LOG_ERROR("ixo_client.dll does not match this framework");
    ShowError(kMismatchText, kMismatchCaption);
    return StartupCheck::kClientMismatch;
  }

  using InitializeFn = void (*)(const wchar_t*);
  auto initialize = reinterpret_cast<InitializeFn>(GetProcAddress(client, "IxoClientInitialize"));
  if (!initialize) {
    // Without its initialiser the client cannot work; going on to the
    // engine would only fail later and less clearly.
    IXO_LOG_ERROR("ixo_client.dll has no IxoClientInitialize");
    ShowError(kLoadFailureText, kCaption);
    return StartupCheck::kClientLoadFailed;
  }
  const std::optional<std::wstring>& user_data_dir =
      ResolveUserDataDir(IxoCommandLine::ForCurrentProcess());
  initialize(user_data_dir ? user_data_dir->c_str() : nullptr);
  return StartupCheck::kOk;
}

// ---- Engine loader ----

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
    const DWORD error = GetLastError();
    IXO_PLOG_ERROR("Cannot find module " + WideToUtf8(entry.module_file_name), error);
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
    // Taken before the message is built: converting the path may reset it.
    const DWORD error = GetLastError();
    IXO_PLOG_ERROR("Failed to load Chrome DLL from " + WideToUtf8(module_path), error);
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
    const DWORD error = GetLastError();
    IXO_PLOG_ERROR(std::string("Cannot find entry point ") + entry.entry_point_name + " in " +
                       WideToUtf8(module_path),
                   error);
    return kEngineLoaderFailure;
  }
  const std::wstring completed = command_line.GetCommandLineString();
  sandbox_info.command_line = completed.c_str();
  return entry_point(instance, &sandbox_info, exe_entry_ticks, preread_begin, preread_end);
}

std::unique_ptr<MainDllLoader> MakeMainDllLoader() { return std::make_unique<MainDllLoader>(); }

}  // namespace ixo_launcher

using namespace ixo_launcher;

namespace {

int RunCrashpadHandler(const IxoCommandLine& command_line) {
  InitFallbackCrashHandling();
  IxoExitCodeWatcher watcher;
  if (!command_line.HasSwitch(L"no-periodic-tasks")) {
    HANDLE client = ParseInitialClientData(command_line.GetSwitchValue(L"initial-client-data"));
    HANDLE duplicate = nullptr;
    if (client && DuplicateHandle(GetCurrentProcess(), client, GetCurrentProcess(), &duplicate,
                                  PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, 0)) {
      watcher.StartWatching(duplicate);
    }
  }
  int result = RunCrashHandler(command_line.GetSwitchValue(L"user-data-dir"), L"type",
                               L"user-data-dir", &watcher);
  if (result != 0 && watcher.is_watching()) watcher.StopWatching();
  return result;
}

void CompleteBrowserSwitches(IxoCommandLine& command_line) {
  if (!command_line.HasSwitch(L"profile-directory")) {
    // Asked through the export the engine uses, so both see one answer.
    std::string profile = IxoClientStartupProfile();
    std::wstring wide(profile.size(), L'\0');
    int n = profile.empty() ? 0
                            : MultiByteToWideChar(CP_UTF8, 0, profile.data(),
                                                  static_cast<int>(profile.size()), wide.data(),
                                                  static_cast<int>(wide.size()));
    wide.resize(n > 0 ? n : 0);
    command_line.AppendSwitchWithValue(L"profile-directory", wide.empty() ? L"Default" : wide);
  }
  command_line.AppendSwitch(L"no-first-run");
  command_line.AppendSwitch(L"no-default-browser-check");
  if (!command_line.HasSwitch(L"enable-logging")) {
    command_line.AppendSwitch(L"enable-logging");
    if (!command_line.HasSwitch(L"log-level")) {
      command_line.AppendSwitchWithValue(L"log-level", L"1");
    }
  }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  MarkStartup("launcher: entry");
  const bool browser = IsBrowserProcess();
  if (browser) {
    std::wstring exe = ExecutablePath(261);
    std::wstring dir = DirectoryWithSlash(exe);
    if (!dir.empty()) SetCurrentDirectoryW(dir.c_str());
  }

  InitInstallDetails();
  SignalInitializeCrashReporting();
  // Ixo.exe delay-loads nothing, so there is no delay-load failure hook to
  // switch off in the browser process.

  InitOutOfMemoryAndAbortHandling();
  IxoCommandLine::InitForCurrentProcess();
  IxoCommandLine& command_line = IxoCommandLine::ForCurrentProcess();
  const std::wstring process_type = command_line.GetSwitchValue(L"type");

  InitStartupLogging(_wtoi(command_line.GetSwitchValue(L"v").c_str()));

  if (process_type.empty()) {
    if (CheckInstallationAndLoadClient() != StartupCheck::kOk) return 1;
    MarkStartup("launcher: client loaded");
    CompleteBrowserSwitches(command_line);
  }

  if (process_type == L"crashpad-handler") return RunCrashpadHandler(command_line);
  if (process_type == L"fallback-handler") return RunFallbackCrashHandler(ExecutablePath(260));

  const int64_t entry_ticks = MonotonicTicks();
  SignalChromeElf();
  IxoAtExitManager at_exit;
  IXO_VLOG(1, "About to load main DLL.");
  int result;
  {
    std::unique_ptr<MainDllLoader> loader = MakeMainDllLoader();
    result = loader->Launch(instance, entry_ticks);
  }
  if (process_type == L"utility") TerminateCurrentProcess(static_cast<UINT>(result));
  return result;
}
