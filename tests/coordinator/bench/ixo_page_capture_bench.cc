// Full-page capture of a 1280 x 10,000 page, run by hand: the coordinator's
// shell window over the stand-in engine with a headless Chromium behind it,
// the capture started as the menu starts it and timed until its image is
// decoded, on the clipboard and recorded. Prints the median and best of 10.
// Start a Chromium first: python3 tools/ixo_chromium.py start --dir DIR
// Run: IXO_TEST_CHROMIUM_DIR=DIR wine out/x64/tests/coordinator/ixo_page_capture_bench.exe
#include <objbase.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_test_util.h"
#include "ixo_built_in_coordinator.h"
#include "ixo_page_screenshot.h"
#include "ixo_shell_window.h"

namespace {

using namespace ixo_client;

double Ms(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

bool PumpUntil(bool (*done)(), int ms) {
  const uint64_t end = GetTickCount64() + ms;
  while (!done() && GetTickCount64() < end) ixo_test::PumpMessagesFor(2);
  return done();
}

bool Finished() {
  base::DictValue s = PageCaptureStatusJson();
  return !s.FindBool("busy").value_or(true) && s.FindDict("last")->FindBool("ran").value_or(false);
}

}  // namespace

int main() {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  ixo_engine::IxoStandInFramework::Options options = BuiltInCoordinator::HiddenEngineWindows();
  options.chromium_address = BuiltInCoordinator::ChromiumAddress();
  if (options.chromium_address.empty()) {
    std::printf("no Chromium: set IXO_TEST_CHROMIUM_DIR\n");
    return 1;
  }
  BuiltInCoordinator built(options);
  if (!built.started() || !built.engine().chromium()) {
    std::printf("the engine did not start with its Chromium\n");
    return 1;
  }
  const std::string page =
      "data:text/html,<title>Tall</title><style>html,body{margin:0}div{width:1280px;"
      "height:2000px}</style><div style='background:%23c33'></div><div style='background:%233c3'>"
      "</div><div style='background:%2333c'></div><div style='background:%23cc3'></div>"
      "<div style='background:%233cc'></div>";
  const ixo_framework::WindowId window =
      built.engine().OpenWindowForTesting(ixo_framework::kUser, "Default", "", page);
  ixo_test::PumpMessagesUntil(
      [&] { return built.coordinator().shell_table().FindByKey(window) != nullptr; }, 15000);
  auto* shell = dynamic_cast<IxoShellWindow*>(built.coordinator().shell_table().FindByKey(window));
  if (!shell) {
    std::printf("no shell window\n");
    return 1;
  }
  SetWindowPos(shell->window_handle(), HWND_TOP, 0, 0, 1440, 860, SWP_SHOWWINDOW);
  for (int i = 0; i < 400 && !CanCapturePage(shell); ++i) {
    built.coordinator().window_cache().Refresh(&built.engine(), window);
    ixo_test::PumpMessagesFor(50);
  }
  ixo_test::PumpMessagesFor(2000);
  std::vector<double> runs;
  for (int run = 0; run < 11; ++run) {
    const auto start = std::chrono::steady_clock::now();
    std::string error;
    if (!StartPageCapture(shell, kCaptureModeFull, nullptr, &error)) {
      std::printf("not started: %s\n", error.c_str());
      return 1;
    }
    if (!PumpUntil(Finished, 30000)) {
      std::printf("the capture did not finish\n");
      return 1;
    }
    const auto end = std::chrono::steady_clock::now();
    base::DictValue status = PageCaptureStatusJson();
    const base::DictValue* last = status.FindDict("last");
    if (!last->FindBool("ok").value_or(false)) {
      std::printf("failed: %s\n", last->FindString("error")->c_str());
      return 1;
    }
    if (run == 0) {
      std::printf("css %.0f x %.0f, image %d x %d, %.0f bytes\n",
                  last->FindDouble("cssWidth").value_or(0), last->FindDouble("cssHeight").value_or(0),
                  last->FindInt("width").value_or(0), last->FindInt("height").value_or(0),
                  last->FindDouble("bytes").value_or(0));
      continue;  // the first run warms the renderer
    }
    runs.push_back(Ms(end - start));
  }
  std::sort(runs.begin(), runs.end());
  std::printf("full-page capture, 1280 x 10000: median %.1f ms, best %.1f ms, worst %.1f ms\n",
              runs[runs.size() / 2], runs[0], runs.back());
  return 0;
}
