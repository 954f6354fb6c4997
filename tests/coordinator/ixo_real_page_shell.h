// A shell window the coordinator made over a real page of the area's headless
// Chromium: the engine's options for it, what keeps such a test from running,
// and the window opened at an address, placed and in front.
#pragma once

#include <functional>
#include <string>

#include "ixo_built_in_coordinator.h"
#include "ixo_coordinator_test_util.h"
#include "ixo_shell_window.h"
#include "server/ixo_test_server_client.h"

namespace ixo_client {

// The profile folder (where a companion script is read) in `profile` when given.
inline ixo_engine::IxoStandInFramework::Options AreaChromiumEngine(
    const std::wstring& profile = std::wstring()) {
  ixo_engine::IxoStandInFramework::Options options = BuiltInCoordinator::HiddenEngineWindows();
  options.chromium_address = AreaChromiumAddress();
  if (!profile.empty()) options.profile_dir = profile;
  return options;
}

// The area's Chromium, the engine's start, the sign-in gate, the pages or the
// local web server (*server, reset, when it runs); empty when nothing keeps
// the test from running.
inline std::string RealPagesUnready(BuiltInCoordinator& built, ixo_test::TestServer** server) {
  if (AreaChromiumAddress().empty()) return "the area's Chromium is not running";
  if (!built.started()) return "the engine did not start";
  if (!PassSignInGate(built.coordinator())) return "the first-run window opened";
  if (!built.engine().chromium()) return built.engine().plain_pages_reason();
  *server = &ixo_test::TestServer::Get();
  if (!(*server)->ok()) return "the local web server is not running";
  (*server)->Reset();
  return {};
}

// The shell window of a new engine window at `url`, at 30,30 and 1100 x 700
// in front, once `loaded` answers true (within `ms`); null, with *window
// still set, when it did not come or did not load.
inline IxoShellWindow* OpenRealPageShell(BuiltInCoordinator& built, const std::string& url,
                                         const std::function<bool()>& loaded, int ms,
                                         ixo_framework::WindowId* window) {
  *window = built.engine().OpenWindowForTesting(ixo_framework::kUser, "Default", "", url);
  auto shell_of = [&] {
    return dynamic_cast<IxoShellWindow*>(built.coordinator().shell_table().FindByKey(*window));
  };
  const uint64_t end = GetTickCount64() + ms;
  while (*window > 0 && !shell_of() && GetTickCount64() < end) ixo_test::PumpMessagesFor(20);
  IxoShellWindow* shell = *window > 0 ? shell_of() : nullptr;
  if (!shell) return nullptr;
  SetWindowPos(shell->window_handle(), HWND_TOP, 30, 30, 1100, 700, SWP_SHOWWINDOW);
  SetForegroundWindow(shell->window_handle());
  while (!loaded() && GetTickCount64() < end) ixo_test::PumpMessagesFor(20);
  return loaded() ? shell : nullptr;
}

}  // namespace ixo_client
