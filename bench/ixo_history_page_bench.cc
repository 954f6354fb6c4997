// The history page over 100,000 visits of the stand-in engine's visit store:
// time from asking for the list to the first painted page (the engine's
// answer included), and the time of each repaint while the wheel scrolls
// through the list. Run by hand:
//   wine out/x64/bench/ixo_history_page_bench.exe
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "coordinator/ixo_built_in_coordinator.h"
#include "ixo_history_page.h"
#include "ixo_shell_window.h"
#include "ixo_stand_in_visits.h"

namespace {

// The counter has no fixed starting point, so only the difference of two readings means anything.
double NowMs() {
  LARGE_INTEGER f, c;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&c);
  return 1000.0 * static_cast<double>(c.QuadPart) / static_cast<double>(f.QuadPart);
}

void PumpOnce() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// Sleep(0) gives up the rest of the time slice without waiting for a timer tick, so the condition
// is tested again at once when no other thread is ready. On a timeout the result is false, and
// callers that ignore it test the state themselves or go on.
template <typename Done>
bool PumpUntil(Done done, DWORD ms) {
  const ULONGLONG end = GetTickCount64() + ms;
  while (!done()) {
    if (GetTickCount64() > end) return false;
    PumpOnce();
    Sleep(0);
  }
  return true;
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * (v.size() - 1)))];
}

}  // namespace

int main() {
  using namespace ixo_client;
  BuiltInCoordinator built;
  if (!built.started()) return 1;
  ixo_engine::VisitStore* store = built.engine().Visits("Default");
  if (!store) return 1;
  const double now = static_cast<double>(time(nullptr));
  const double t0 = NowMs();
  for (int i = 0; i < 100000; ++i) {
    // One visit every 30 s back from now: about 35 days of history.
    store->Add("https://site" + std::to_string(i % 500) + ".test/page/" + std::to_string(i),
               "Visited page number " + std::to_string(i), now - 30.0 * (100000 - i), "link", "");
  }
  std::printf("seeded 100000 visits in %.0f ms\n", NowMs() - t0);

  const auto window = built.engine().OpenWindowForTesting(ixo_framework::kUser, "Default", "",
                                                          "chrome://history/");
  IxoShellWindow* shell = nullptr;
  // The shell window may enter the table some time after the engine has opened its window, so the
  // lookup is repeated. A missing entry and one of another type both leave shell null.
  PumpUntil([&] {
    shell = dynamic_cast<IxoShellWindow*>(built.coordinator().shell_table().FindByKey(window));
    return shell != nullptr;
  }, 10000);
  if (!shell) return 1;
  SetWindowPos(shell->window_handle(), HWND_TOP, 0, 0, 1200, 800, SWP_SHOWWINDOW);
  if (!PumpUntil([&] { return shell->history_page() && shell->history_page()->IsVisible(); },
                 10000)) {
    std::fprintf(stderr, "the history page did not open\n");
    return 1;
  }
  IxoHistoryPage* page = shell->history_page();
  PumpUntil([&] { return !page->loading() && !page->rows().empty(); }, 10000);

  // The engine's own answer to the page's first request, handed to the page
  // as the delegate would: from the answer to the painted list.
  IxoHistoryQuery first;
  first.kind = "visits";
  // One second past now, so that the newest visit, 30 s back, lies well inside the range.
  first.end = now + 1;
  first.limit = 100;
  IxoHistoryResults answer;
  bool answered = false;
  const double asked = NowMs();
  // The callback writes to locals by reference, and it may run only while messages are pumped, so
  // the wait below has to come before the answer is used.
  IxoHistoryService::Instance().Query(page->CurrentProfileId(), first,
                                      [&](const IxoHistoryResults& r) {
                                        answer = r;
                                        answered = true;
                                      });
  PumpUntil([&] { return answered; }, 10000);
  std::printf("engine answer to the first request: %.2f ms, %zu visits\n", NowMs() - asked,
              answer.visits.size());
  std::vector<double> open;
  for (int run = 0; run < 10; ++run) {
    page->Reload();
    const double start = NowMs();
    // The generation is read after Reload, so the answer is handed over under the page's current
    // one. Reload itself stays outside the timed part.
    page->OnVisitsResult(page->generation(), answer);
    // UpdateWindow sends the paint message straight to the window if part of it is invalid, so the
    // painting is over when the clock is read.
    UpdateWindow(page->Hwnd());
    open.push_back(NowMs() - start);
    PumpUntil([&] { return !page->loading(); }, 10000);
  }
  // Leaves the page with a list it has loaded by itself before the repaints are timed.
  page->Reload();
  PumpUntil([&] { return !page->loading() && !page->rows().empty(); }, 10000);
  std::printf("open (answer to painted rows): first %.2f ms, median %.2f ms, max %.2f ms\n",
              open[0], Percentile(open, 0.5), Percentile(open, 1.0));
  std::vector<double> paints;
  for (int i = 0; i < 20; ++i) {
    // Without an invalid area UpdateWindow would do nothing and the time would be near zero. FALSE
    // leaves out the erasing of the background.
    InvalidateRect(page->Hwnd(), nullptr, FALSE);
    const double start = NowMs();
    UpdateWindow(page->Hwnd());
    paints.push_back(NowMs() - start);
  }
  std::printf("full repaint, no scroll: median %.2f ms\n", Percentile(paints, 0.5));
  std::vector<double> relayout;
  for (int i = 0; i < 20; ++i) {
    const double start = NowMs();
    page->LayoutRows();
    relayout.push_back(NowMs() - start);
  }
  std::printf("row layout: median %.2f ms\n", Percentile(relayout, 0.5));
  std::vector<double> repaint;
  for (int notch = 0; notch < 400; ++notch) {
    // More pages arrive between notches, as they would while a person scrolls.
    PumpUntil([&] { return !page->loading(); }, 10000);
    // The clock starts after the wait for loading, so only the wheel message and its repaint
    // count.
    const double start = NowMs();
    // The high word carries the wheel's turn, and -120 is one notch towards the user, which
    // scrolls down. SendMessageW returns only after the window has handled it, so the new position
    // is set before the repaint.
    SendMessageW(page->Hwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
    UpdateWindow(page->Hwnd());
    repaint.push_back(NowMs() - start);
  }
  std::printf("scroll repaint over %zu rows (scroll %d): median %.2f ms, p95 %.2f ms, max %.2f ms\n",
              page->rows().size(), page->scroll(), Percentile(repaint, 0.5),
              Percentile(repaint, 0.95), Percentile(repaint, 1.0));
  return 0;
}
