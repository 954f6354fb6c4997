#include "ixo_stand_in_engine.h"

#include <windows.h>
#include <shellapi.h>

#include <memory>

#include "ixo_stand_in_framework.h"
#include "ixo_stand_in_json.h"
#include "ixo_stand_in_singleton.h"

namespace ixo_engine {

StandInRunOptions StandInRunOptionsFromEnvironment(std::string user_data_dir) {
  StandInRunOptions o;
  o.user_data_dir = std::move(user_data_dir);
  wchar_t buf[8] = {};
  DWORD n = GetEnvironmentVariableW(L"IXO_ENGINE_NO_STARTUP_WINDOW", buf, 8);
  if (n > 0 && n < 8 && buf[0] == L'1') o.start = StandInStart::kNothing;
  n = GetEnvironmentVariableW(L"IXO_ENGINE_STARTUP_WINDOW", buf, 8);
  if (n > 0 && n < 8 && buf[0] == L'1' && o.start == StandInStart::kColdStart)
    o.start = StandInStart::kOwnWindow;
  wchar_t url[2048] = {};
  n = GetEnvironmentVariableW(L"IXO_ENGINE_START_URL", url, 2048);
  if (n > 0 && n < 2048) o.startup_url = Utf8Of(std::wstring_view(url, n));
  return o;
}

std::unique_ptr<IxoStandInFramework> StartStandInEngine(
    ixo_framework::IxoFrameworkDelegate* delegate, const StandInRunOptions& options,
    IxoStandInFramework::Options fw_options) {
  if (!options.user_data_dir.empty())
    fw_options.session_path = WideOf(options.user_data_dir) + L"\\StandInSession.jsonl";
  fw_options.profile_dir = WideOf(options.user_data_dir);
  auto framework = std::make_unique<IxoStandInFramework>(fw_options, delegate);
  if (!framework->Start()) return nullptr;
  if (delegate) {
    delegate->OnFrameworkReady(framework.get(), options.user_data_dir.c_str());
    // The engine loads its start-up profile before it opens the first window.
    delegate->OnProfileLoaded("Default");
  }
  if (options.start == StandInStart::kOwnWindow) {
    framework->OpenWindowForTesting(ixo_framework::kUser, "Default", options.startup_title,
                                    options.startup_url);
  } else if (options.start == StandInStart::kColdStart) {
    framework->SetStartPage(options.startup_title, options.startup_url);
    framework->LoadSessionFile();
    framework->RunColdStart(/*send_receipt=*/true);
  }
  if (!options.links.empty()) framework->DeliverExternalLinks(options.links, /*cold_start=*/true);
  return framework;
}

int RunStandInEngine(ixo_framework::IxoFrameworkDelegate* delegate,
                     const StandInRunOptions& options, StandInSingleton* singleton) {
  IxoStandInFramework::Options fw_options = IxoStandInFramework::OptionsFromEnvironment();
  fw_options.quit_when_last_window_closes = true;
  std::unique_ptr<IxoStandInFramework> framework =
      StartStandInEngine(delegate, options, fw_options);
  if (!framework) return 1;
  if (singleton) singleton->Attach(framework.get());
  MSG msg = {};
  int code = 0;
  while (true) {
    BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == -1) {
      code = 1;
      break;
    }
    if (got == 0) {
      code = static_cast<int>(msg.wParam);
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  if (singleton) singleton->Attach(nullptr);
  return code;
}

namespace {


// The value of --name=value (the last one wins); found says whether it is there.
std::wstring SwitchValue(const wchar_t* command_line, const std::wstring& name, bool* found) {
  *found = false;
  std::wstring value;
  if (!command_line || !*command_line) return value;
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(command_line, &count);
  const std::wstring prefix = L"--" + name + L"=";
  for (int i = 1; argv && i < count; ++i) {
    std::wstring token = argv[i];
    if (token.rfind(prefix, 0) == 0) {
      value = token.substr(prefix.size());
      *found = true;
    } else if (token == L"--" + name) {
      value.clear();
      *found = true;
    }
  }
  if (argv) LocalFree(argv);
  return value;
}

}  // namespace

bool StandInFrameworkRequested() {
  wchar_t buf[8] = {};
  DWORD n = GetEnvironmentVariableW(L"IXO_ENGINE_FRAMEWORK", buf, 8);
  return n == 1 && buf[0] == L'1';
}

int RunStandInEngineForExe(const wchar_t* command_line, bool* ran) {
  *ran = false;
  bool has_type = false;
  SwitchValue(command_line, L"type", &has_type);
  if (has_type) return 0;  // only the browser process hosts the client
  using CreateDelegateFn = ixo_framework::IxoFrameworkDelegate* (*)();
  auto create = reinterpret_cast<CreateDelegateFn>(
      GetProcAddress(GetModuleHandleW(nullptr), "IxoClientCreateDelegate"));
  if (!create) return 0;
  bool has_dir = false;
  std::string dir = Utf8Of(SwitchValue(command_line, L"user-data-dir", &has_dir));
  StandInRunOptions options = StandInRunOptionsFromEnvironment(dir);
  options.links = LinksOnCommandLine(command_line);
  // Before the client exists: a second client on the folder would share its
  // stores with the running one.
  StandInSingleton singleton;
  switch (singleton.ClaimOrHandOver(dir, options.links)) {
    case StandInSingleton::Claim::kHandedOver:
      *ran = true;
      return 0;
    case StandInSingleton::Claim::kNotAnswered:
      *ran = true;
      return 1;
    case StandInSingleton::Claim::kFirst:
      break;
  }
  ixo_framework::IxoFrameworkDelegate* delegate = create();
  if (!delegate) return 0;
  *ran = true;
  return RunStandInEngine(delegate, options, &singleton);
}

}  // namespace ixo_engine
