// Times the address bar with 10,000 visits, 500 open tabs and 2,000 known
// bookmarks: the stand-in engine's suggestion answer for a keystroke, and the
// session's work from that answer to the repainted popup (the part the client
// owns; it must stay within a frame, 16 ms).
// Built with everything else, run by hand:
//   tools/wine-exec out/x64/bench/ixo_omnibox_bench.exe
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "ixo_omnibox_session.h"
#include "ixo_shell_window.h"
#include "ixo_stand_in_framework.h"
#include "ixo_text_conversion.h"

using namespace ixo_client;

namespace {

using Clock = std::chrono::steady_clock;

// Takes the earlier point first. Both come from a steady clock, so a change of the system time
// cannot skew the span or make it negative.
double Ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// Empties this thread's message queue and returns at once when nothing is waiting, so it never
// blocks for messages that are yet to come.
void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

// Takes its own copy to sort, so the caller's samples keep their order. It needs at least one
// sample, since it indexes the sorted list. With the 280 keystrokes of this run the median is
// element 140 and the 95th percentile element 266 (280 * 95 / 100).
void Report(const char* what, std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  std::printf("%s: median %.2f ms, 95th %.2f ms, max %.2f ms (%zu keystrokes)\n", what,
              ms[ms.size() / 2], ms[ms.size() * 95 / 100], ms.back(), ms.size());
}

}  // namespace

int main() {
  ixo_engine::IxoStandInFramework::Options options;
  options.show_windows = false;
  // Declared before the shell window, whose parameters point at it, so it is destroyed after the
  // shell.
  ixo_engine::IxoStandInFramework engine(options, nullptr);
  if (!engine.Start()) return 1;
  std::string error;
  if (!engine.RunControlCommand(R"({"cmd":"openWindow"})", &error)) return 1;
  const ixo_framework::WindowId window = engine.window_ids().back();
  ixo_engine::VisitStore* visits = engine.Visits("Default");
  if (!visits) return 1;
  static const char* const kSites[] = {"example.com", "news.example.org", "docs.example.net",
                                       "shop.example.com", "video.example.tv"};
  // 2500 is a multiple of 5, so a page number always falls on the same site: the 10,000 visits
  // cover 2,500 addresses, four visits each. Visits 7, 2507, 5007 and 7507, for example, all go to
  // docs.example.net/page/7, the last address typed below.
  for (int i = 0; i < 10000; ++i) {
    const std::string site = kSites[i % 5];
    visits->Add("https://" + site + "/page/" + std::to_string(i % 2500),
                "Page " + std::to_string(i % 2500) + " of " + site, 1.7e9 + i, "link", "");
  }
  for (int i = 0; i < 500; ++i) {
    engine.RunControlCommand(R"({"cmd":"openTab","window":)" + std::to_string(window) +
                                 R"(,"title":"Tab )" + std::to_string(i) +
                                 R"(","url":"https://example.com/tab/)" + std::to_string(i) + "\"}",
                             &error);
  }
  std::vector<std::pair<std::string, std::string>> bookmarks;
  for (int i = 0; i < 2000; ++i) {
    bookmarks.push_back({"Bookmark " + std::to_string(i),
                         "https://bookmarks.example.com/" + std::to_string(i)});
  }
  engine.SetKnownBookmarks(std::move(bookmarks));

  ShellWindowParams params;
  params.shell_id = window;
  params.first_window = window;
  params.handle = engine.FindWindow(window)->top;
  params.framework = &engine;
  params.space_id = "bench";
  IxoShellWindow shell(params);
  HWND hwnd = shell.window_handle();
  auto* session = dynamic_cast<IxoOmniboxSession*>(shell.omnibox_session());
  if (!hwnd || !session || !session->MainField()) return 1;
  SetWindowPos(hwnd, HWND_TOP, 0, 0, 1440, 900, SWP_SHOWWINDOW);
  SetForegroundWindow(hwnd);
  Pump();
  HWND field = session->MainField();
  SetFocus(field);
  Pump();
  // GetFocus reports the focus of the calling thread, which also runs the shell window here.
  if (GetFocus() != field) {
    std::printf("the address field did not take the focus\n");
    return 1;
  }
  std::printf("%lld visits, %zu tabs, 2000 bookmarks\n",
              static_cast<long long>(visits->Count()), engine.FindWindow(window)->tabs.size());

  const std::vector<std::wstring> words = {L"example", L"page 12", L"news", L"bookmark 1",
                                           L"tab 4", L"docs.example.net/page/7"};
  std::vector<double> edit, answer, repaint, total;
  size_t rows = 0;
  for (int round = 0; round < 5; ++round) {
    for (const std::wstring& word : words) {
      // Types each word one character longer at a time, as a user would: 56 prefixes a round, 280
      // samples over the five rounds.
      for (size_t n = 1; n <= word.size(); ++n) {
        const std::wstring typed = word.substr(0, n);
        const auto t0 = Clock::now();
        // The keystroke: the field's text changes and the session asks the engine.
        SetWindowTextW(field, typed.c_str());
        const auto t1 = Clock::now();
        // Called directly on this thread, so the engine's share is timed apart from the session's
        // work on either side of it.
        const std::string json = engine.SuggestionsJson(window, WideToUtf8(typed), false);
        const auto t2 = Clock::now();
        // Shows the rows and repaints the popup before it returns.
        session->OnSuggestions(window, json);
        const auto t3 = Clock::now();
        // Stored only after the last time stamp, so growing the vectors is not measured.
        edit.push_back(Ms(t0, t1));
        answer.push_back(Ms(t1, t2));
        repaint.push_back(Ms(t2, t3));
        total.push_back(Ms(t0, t3));
        rows += session->matches().size();
        // Handles whatever the keystroke left queued outside the timed spans, before the next one
        // starts.
        Pump();
      }
    }
  }
  // Without this check, a run whose popup stayed empty would still report times.
  if (rows == 0) {
    std::printf("no suggestions were shown\n");
    return 1;
  }
  // The times are only printed: a slow run still exits with 0.
  Report("text into the field and the query sent", edit);
  Report("engine answer", answer);
  Report("answer to repainted popup", repaint);
  Report("keystroke to repainted popup", total);
  return 0;
}
