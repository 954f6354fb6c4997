// The tab switcher's first frame, run on demand: a shell window the
// coordinator made over the stand-in engine, its Space holding 500 tabs that
// were all used. Each run is Ctrl+Tab as the shell window receives it (the
// switcher gathers its candidates, builds its tiles and opens hidden), the
// second press that shows it, and its first paint. Prints the median and
// best of 30 runs.
// Build: cmake --build out/x64 --target ixo_tab_switch_bench
// Run:   wine out/x64/tests/coordinator/ixo_tab_switch_bench.exe
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "ixo_built_in_coordinator.h"
#include "ixo_keyboard_hook.h"
#include "ixo_shell_window.h"
#include "ixo_space_manager.h"
#include "ixo_tab_switch.h"

namespace {

using namespace ixo_client;

double Ms(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

}  // namespace

int main() {
  BuiltInCoordinator built;
  if (!built.started()) {
    std::printf("the engine did not start\n");
    return 1;
  }
  IxoCoordinator& coordinator = built.coordinator();
  ixo_engine::IxoStandInFramework& engine = built.engine();
  IxoSpace work;
  work.name = "Work";
  work.profileId = "Profile 2";
  const std::string space = coordinator.services().space_manager().manager()->AddRestoredSpace(work);
  const ixo_framework::WindowId window =
      engine.OpenWindowForTesting(ixo_framework::kUser, "Profile 2", "First", "https://first/");
  ixo_test::PumpMessagesUntil([&] { return coordinator.shell_table().FindByKey(window) != nullptr; },
                              15000);
  auto* shell = dynamic_cast<IxoShellWindow*>(coordinator.shell_table().FindByKey(window));
  if (space.empty() || !shell) {
    std::printf("no shell window\n");
    return 1;
  }
  SetWindowPos(shell->window_handle(), HWND_TOP, 20, 20, 1200, 760, SWP_SHOWWINDOW);
  for (int i = 1; i < 500; ++i) {
    ixo_framework::TabId tab = 0;
    const std::string url = "https://tab" + std::to_string(i) + ".example/";
    engine.OpenTab(&tab, window, url.c_str());
  }
  // The engine's notices of the tabs, and the refresh they bring.
  (void)ixo_test::WaitForPostedMessages();
  std::printf("tabs %zu, used %zu\n", engine.FindWindow(window)->tabs.size(),
              shell->recent_tab_count());

  std::vector<double> runs, builds, shows, paints;
  for (int run = 0; run < 30; ++run) {
    const auto start = std::chrono::steady_clock::now();
    SendMessageW(shell->window_handle(), kMsgTabSwitcherForward, kTabSwitchCtrl, 0);
    const auto built_at = std::chrono::steady_clock::now();
    SendMessageW(shell->window_handle(), kMsgTabSwitcherForward, kTabSwitchCtrl, 0);
    const auto shown_at = std::chrono::steady_clock::now();
    IxoTabSwitch* open = OpenTabSwitcher();
    if (!open || !open->Hwnd() || !open->shown()) {
      std::printf("the switcher did not show\n");
      return 1;
    }
    UpdateWindow(open->Hwnd());
    const auto end = std::chrono::steady_clock::now();
    runs.push_back(Ms(end - start));
    builds.push_back(Ms(built_at - start));
    shows.push_back(Ms(shown_at - built_at));
    paints.push_back(Ms(end - shown_at));
    CloseTabSwitcher();
    (void)ixo_test::WaitForPostedMessages();
  }
  auto report = [](const char* what, std::vector<double> times) {
    std::sort(times.begin(), times.end());
    std::printf("%-44s median %7.3f ms   best %7.3f ms   worst %7.3f ms\n", what,
                times[times.size() / 2], times[0], times.back());
  };
  report("  first press: candidates, tiles, window", builds);
  report("  second press: shown", shows);
  report("  first paint", paints);
  report("Ctrl+Tab to first frame, 500 tabs", runs);
  return 0;
}
