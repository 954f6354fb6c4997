#include "ixo_client_loader.h"

#include "ixo_command_line.h"
#include "ixo_startup_log.h"
#include "ixo_startup_runtime.h"
#include "ixo_user_data_dir.h"

namespace ixo_launcher {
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

}  // namespace ixo_launcher
