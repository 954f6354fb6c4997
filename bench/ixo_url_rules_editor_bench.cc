// URL rules editor cost with 2,000 rules, each with its own edit, run on
// demand: the time from asking for the window to its first complete paint,
// and of one wheel step (the scroll, every edit moved to its row and the
// repaint), median and worst of 60 steps, after a warm-up window.
// Run under the test display: wine out/x64/bench/ixo_url_rules_editor_bench.exe
#include "ixo_url_rule_router.h"
#include "ixo_url_rules_list.h"
#include "ixo_url_rules_test_spaces.h"
#include "ixo_url_rules_window.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

class BenchHost final : public ixo_client::IxoUrlRulesWindow::Host {
 public:
  BenchHost() : router_(spaces_) {}
  ixo_client::IxoSpaceManagerService& SpaceManager() override { return spaces_; }
  ixo_client::IxoUrlRuleRouterService& UrlRuleRouter() override { return router_; }
  std::string ProfileNameById(const std::string&) override { return std::string(); }
  // Nothing changes the bench's Spaces while it runs.
  void AddListener(ixo_client::IxoCoordinatorListener*) override {}
  void RemoveListener(ixo_client::IxoCoordinatorListener*) override {}
  ixo_test::RulesTestSpaces spaces_;
  ixo_client::IxoUrlRuleRouter router_;
};

void Drain() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// From asking for the editor to its first complete paint.
double OpenAndPaint(ixo_client::IxoUrlRulesWindow::Host& host) {
  const Clock::time_point start = Clock::now();
  ixo_client::ShowUrlRulesWindow(host, nullptr);
  ixo_client::IxoUrlRulesWindow* window = ixo_client::LiveUrlRulesWindow();
  if (!window) return -1;
  RedrawWindow(window->Hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  return Ms(Clock::now() - start);
}

}  // namespace

int main() {
  using namespace ixo_client;
  constexpr int kRules = 2000;
  BenchHost host;
  host.spaces_.spaces = {{"home", "Home", "p1"}, {"work", "Work", "p2"}};
  std::vector<IxoUrlRule> rules;
  for (int i = 0; i < kRules; ++i) {
    rules.push_back({i % 2 ? "home" : "work", "site" + std::to_string(i) + ".example", "", false,
                     "ID-" + std::to_string(i)});
  }
  // The process's first window pays once for fonts, Direct2D and classes;
  // an editor of three rules takes that cost before the measured open.
  host.spaces_.rules.Load({rules.begin(), rules.begin() + 3});
  const double cold = OpenAndPaint(host);
  CloseUrlRulesWindow();
  Drain();

  host.spaces_.rules.Load(rules);
  const double open = OpenAndPaint(host);
  IxoUrlRulesWindow* window = LiveUrlRulesWindow();
  if (open < 0 || !window || !window->list()) {
    std::printf("the editor did not open\n");
    return 1;
  }
  Drain();

  HWND list = window->list()->Hwnd();
  RECT client{};
  GetClientRect(list, &client);
  POINT centre{client.right / 2, client.bottom / 2};
  ClientToScreen(list, &centre);
  std::vector<double> steps;
  for (int i = 0; i < 60; ++i) {
    const Clock::time_point before = Clock::now();
    SendMessageW(list, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)),
                 MAKELPARAM(centre.x, centre.y));
    RedrawWindow(list, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    steps.push_back(Ms(Clock::now() - before));
    Drain();
  }
  std::sort(steps.begin(), steps.end());
  std::printf("rules %d, edits alive %zu, scrolled to %d px\n", kRules,
              window->list()->edit_count(), window->list()->scroll_offset());
  std::printf("first window of the process (3 rules) %8.2f ms\n", cold);
  std::printf("open to first paint (%d rules)       %8.2f ms\n", kRules, open);
  std::printf("wheel step median                     %8.2f ms\n",
              steps[steps.size() / 2]);
  std::printf("wheel step worst                      %8.2f ms\n", steps.back());
  CloseUrlRulesWindow();
  Drain();
  return 0;
}
