// The stand-in engine's pages in Chromium under Wine: time from a navigation
// request to the first painted frame of a local page, and frames per second
// while a page animates, at a 1280x800 page. Run by hand:
//   python3 tools/ixo_chromium.py start --dir out/bench-chromium   (prints secret@host:port)
//   IXO_ENGINE_CHROMIUM=<secret@host:port> wine out/x64/bench/ixo_engine_pages_bench.exe
//   python3 tools/ixo_chromium.py stop --dir out/bench-chromium
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "ixo_stand_in_framework.h"

namespace {

// Keeps this thread's windows served while time passes. The unsigned subtraction stays right when
// the tick count wraps to 0. Ticks advance in coarse steps, so a wait of 1 ms can last a whole
// step.
void Pump(DWORD ms) {
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < ms) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    Sleep(1);
  }
}

// Tests the condition before the clock, so a condition that already holds succeeds without
// pumping.
template <typename Done>
bool PumpUntil(Done done, DWORD ms) {
  const DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > ms) return false;
    Pump(1);
  }
  return true;
}

// %23 is the URL form of #, which would otherwise start a fragment. The 300 px square moves by 980
// and 500 px, so it ends exactly at the corner of a 1280x800 page (980 + 300, 500 + 300) and stays
// in view.
constexpr char kAnimation[] =
    "data:text/html,<title>anim</title><style>body{margin:0;overflow:hidden}"
    "div{position:absolute;width:300px;height:300px;background:%23e03030;"
    "animation:a 2s linear infinite alternate}"
    "@keyframes a{from{transform:translate(0,0)}to{transform:translate(980px,500px)}}</style><div></div>";

}  // namespace

int main() {
  ixo_engine::IxoStandInFramework::Options options =
      ixo_engine::IxoStandInFramework::OptionsFromEnvironment();
  if (options.chromium_address.empty()) {
    std::fprintf(stderr, "set IXO_ENGINE_CHROMIUM to a headless Chromium's host:port\n");
    return 2;
  }
  ixo_engine::IxoStandInFramework fw(options, nullptr);
  if (!fw.Start() || !fw.chromium()) return 1;
  const ixo_framework::WindowId w =
      fw.OpenWindowForTesting(ixo_framework::kUser, "Default", "", "");
  const auto* window = fw.FindWindow(w);
  RECT frame = {0, 0, 1280, 800};
  // Grows the rectangle by the frame, so that the client area gets the 1280x800. Left and top
  // become negative, hence the differences below.
  AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
  SetWindowPos(window->top, HWND_TOP, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_SHOWWINDOW);
  Pump(500);
  RECT page;
  GetClientRect(window->page, &page);
  const ixo_framework::TabId tab = window->tabs.front().id;

  std::vector<int> first_paint;
  for (int i = 0; i < 10; ++i) {
    char url[200];
    // %%23 prints as %23, and the red part runs from 40 (28 in hex) to 220 (dc), two digits
    // throughout. Page 0 gets the colour #284080, and each page differs from the one before.
    std::snprintf(url, sizeof(url),
                  "data:text/html,<title>p%d</title><body style='margin:0;background:%%23%02x4080'>"
                  "<h1>Page %d</h1>",
                  i, 40 + i * 20, i);
    fw.NavigateWindow(w, url);
    if (!PumpUntil([&] { return fw.chromium()->FirstFrameMs(tab) >= 0; }, 10000)) {
      std::fprintf(stderr, "no frame for navigation %d\n", i);
      return 1;
    }
    first_paint.push_back(fw.chromium()->FirstFrameMs(tab));
    Pump(200);
  }
  std::sort(first_paint.begin(), first_paint.end());

  fw.NavigateWindow(w, kAnimation);
  Pump(1500);
  // Counted only after 1.5 s of animation, so the frames of the page load stay out.
  const uint64_t before = fw.chromium()->FrameCount(tab);
  const DWORD start = GetTickCount();
  Pump(5000);
  // The time is measured, not taken as 5 s, since Pump can run over: 303 frames in 5.05 s give 60
  // per second.
  const double seconds = (GetTickCount() - start) / 1000.0;
  const double fps = (fw.chromium()->FrameCount(tab) - before) / seconds;

  std::printf("page %ldx%ld\n", page.right, page.bottom);
  std::printf("navigation to first painted frame: median %d ms, min %d ms, max %d ms (10 runs)\n",
              first_paint[first_paint.size() / 2], first_paint.front(), first_paint.back());
  std::printf("animating page: %.1f frames per second\n", fps);
  return 0;
}
