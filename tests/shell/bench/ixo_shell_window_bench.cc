// Times a shell window at 1440 x 900 around an engine window with 500 tabs:
// the layout calculation, the cached layout, applying it, and a full repaint.
// Built with everything else, run by hand:
//   tools/wine-exec out/x64/tests/shell/ixo_shell_window_bench.exe
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "ixo_shell_layout.h"
#include "ixo_shell_window.h"
#include "ixo_stand_in_framework.h"

using namespace ixo_client;

namespace {

// Times the whole loop and divides by the rounds, so a body far shorter than a clock tick still
// gets a usable average. The body receives the round number, which lets it vary its input.
template <typename F>
double MicrosecondsPerRound(int rounds, F&& body) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) body(i);
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
             .count() /
         rounds;
}

// Handles what is queued now and returns without waiting, so it can sit inside a timed loop.
void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

}  // namespace

int main() {
  ixo_engine::IxoStandInFramework::Options options;
  options.show_windows = false;
  ixo_engine::IxoStandInFramework engine(options, nullptr);
  if (!engine.Start()) return 1;
  std::string error;
  if (!engine.RunControlCommand(R"({"cmd":"openWindow"})", &error)) return 1;
  const ixo_framework::WindowId window = engine.window_ids().back();
  // The results are not checked here; the tab count printed below shows how many tabs really
  // opened.
  for (int i = 0; i < 500; ++i) {
    engine.RunControlCommand(R"({"cmd":"openTab","window":)" + std::to_string(window) +
                                 R"(,"title":"Tab )" + std::to_string(i) +
                                 R"(","url":"https://example.com/)" + std::to_string(i) + "\"}",
                             &error);
  }
  ShellWindowParams params;
  params.shell_id = window;
  params.first_window = window;
  params.handle = engine.FindWindow(window)->top;
  params.framework = &engine;
  params.space_id = "bench";
  IxoShellWindow shell(params);
  HWND hwnd = shell.window_handle();
  if (!hwnd) return 1;
  RECT outer{}, client{};
  GetWindowRect(hwnd, &outer);
  GetClientRect(hwnd, &client);
  // Adds the frame to the wanted client size: if the window is 1016 wide with a client width of
  // 1000, the new width is 1440 + 1016 - 1000 = 1456. The position arguments are ignored because
  // of SWP_NOMOVE.
  SetWindowPos(hwnd, nullptr, 0, 0, 1440 + (outer.right - outer.left) - client.right,
               900 + (outer.bottom - outer.top) - client.bottom, SWP_NOZORDER | SWP_NOMOVE);
  ShowWindow(hwnd, SW_SHOWNOACTIVATE);
  Pump();
  GetClientRect(hwnd, &client);
  std::printf("client %ldx%ld, %zu tabs\n", client.right, client.bottom,
              engine.FindWindow(window)->tabs.size());

  for (int mode : {0, 1, 2}) {
    shell.SetLayoutMode(static_cast<IxoShellLayoutMode>(mode));
    // Work posted by the mode switch is finished here, so it does not count towards the first
    // measurement.
    Pump();
    ShellLayoutInput input;
    shell.FillLayoutInput(&input, true);
    // Collects a value from each layout and is printed at the end, which keeps the optimiser from
    // dropping the calculations being timed.
    long long sink = 0;
    const double calc = MicrosecondsPerRound(20000, [&](int i) {
      input.clientHeight = 900 + (i & 1);  // never the same input twice running
      sink += ShellLayoutCalculator{}(input).content.right;
    });
    IxoShellLayout layout;
    // Nothing changes between these rounds, in contrast to the loop above, which alternates the
    // height between 900 and 901.
    const double cached = MicrosecondsPerRound(20000, [&](int) {
      shell.ComputeLayout(&layout, true);
      sink += layout.content.right;
    });
    // Pumping inside the round charges the messages that applying the layout posts to its own
    // time.
    const double apply = MicrosecondsPerRound(200, [&](int) {
      shell.ApplyLayout();
      Pump();
    });
    // RDW_UPDATENOW paints before the call returns, so no pumping is needed. The next measurement
    // adds RDW_ALLCHILDREN, and the difference between the two is the cost of the child windows.
    const double chrome = MicrosecondsPerRound(100, [&](int) {
      RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    });
    const double repaint = MicrosecondsPerRound(100, [&](int) {
      RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    });
    std::printf(
        "mode %d: calculate %.3f us, cached %.3f us, apply %.1f us, chrome repaint %.1f us, "
        "repaint with the page %.1f us (%lld)\n",
        mode, calc, cached, apply, chrome, repaint, sink);
  }
  return 0;
}
