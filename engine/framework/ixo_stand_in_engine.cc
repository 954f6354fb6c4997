#include "ixo_stand_in_engine.h"

#include <windows.h>

#include "ixo_stand_in_framework.h"

namespace ixo_engine {

StandInRunOptions StandInRunOptionsFromEnvironment(std::string user_data_dir) {
  StandInRunOptions o;
  o.user_data_dir = std::move(user_data_dir);
  wchar_t buf[8] = {};
  DWORD n = GetEnvironmentVariableW(L"IXO_ENGINE_NO_STARTUP_WINDOW", buf, 8);
  if (n > 0 && n < 8 && buf[0] == L'1') o.open_startup_window = false;
  return o;
}

int RunStandInEngine(ixo_framework::IxoFrameworkDelegate* delegate,
                     const StandInRunOptions& options) {
  IxoStandInFramework::Options fw_options = IxoStandInFramework::OptionsFromEnvironment();
  fw_options.quit_when_last_window_closes = true;
  IxoStandInFramework framework(fw_options, delegate);
  if (!framework.Start()) return 1;
  if (delegate) delegate->OnFrameworkReady(&framework, options.user_data_dir.c_str());
  if (options.open_startup_window)
    framework.OpenWindowForTesting(ixo_framework::kUser, "Default", options.startup_title,
                                   options.startup_url);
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
  return code;
}

}  // namespace ixo_engine
