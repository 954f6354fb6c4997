// The Library over 50 Spaces with 2,000 pinned tabs and 10,000 bookmarks in
// the real Space manager and local store: time from asking for the overlay
// to its first painted frame (cards built from the models, laid out and
// painted), the time of a repaint, and of each pointer move of a card drag
// with its repaint. Run by hand:
//   wine out/x64/bench/ixo_library_bench.exe
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "coordinator/ixo_built_in_coordinator.h"
#include "ixo_library_overlay.h"
#include "ixo_library_view.h"
#include "ixo_shell_window.h"
#include "ixo_space_manager.h"

namespace {

double NowMs() {
  LARGE_INTEGER f, c;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&c);
  return 1000.0 * static_cast<double>(c.QuadPart) / static_cast<double>(f.QuadPart);
}

void PumpFor(DWORD ms) {
  const ULONGLONG end = GetTickCount64() + ms;
  while (GetTickCount64() < end) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    Sleep(1);
  }
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main() {
  using namespace ixo_client;
  BuiltInCoordinator built;
  if (!built.started()) return 1;
  IxoCoordinator& coordinator = built.coordinator();
  IxoSpaceManager* manager = coordinator.services().space_manager().manager();
  if (!manager) return 1;
  // Every Space its own profile, so each card lists its own 40 pinned tabs.
  std::vector<std::string> spaces;
  for (int i = 0; i < 50; ++i) {
    IxoSpace space;
    space.name = "Space " + std::to_string(i);
    space.profileId = "Bench " + std::to_string(i);
    spaces.push_back(manager->AddRestoredSpace(space));
    if (spaces.back().empty()) return 1;
  }
  const double fillStart = NowMs();
  int pins = 0, bookmarks = 0;
  for (const std::string& id : spaces) {
    for (int p = 0; p < 40; ++p) {
      if (!coordinator.saved_rows()
               .AddPinnedToSpace(id, "Pinned " + std::to_string(p),
                                 "https://pin" + std::to_string(p) + ".test/")
               .empty()) {
        ++pins;
      }
    }
    // 200 a Space: 100 at the top, 10 folders of 10 (collapsed, so unread).
    for (int b = 0; b < 100; ++b) {
      if (!coordinator.saved_rows()
               .AddBookmarkToSpace(id, "", "Bookmark " + std::to_string(b),
                                   "https://b" + std::to_string(b) + ".test/", false)
               .empty()) {
        ++bookmarks;
      }
    }
    for (int f = 0; f < 10; ++f) {
      const std::string folder = coordinator.saved_rows().AddBookmarkToSpace(
          id, "", "Folder " + std::to_string(f), "", true);
      for (int b = 0; b < 10 && !folder.empty(); ++b) {
        if (!coordinator.saved_rows()
                 .AddBookmarkToSpace(id, folder, "Inner " + std::to_string(b),
                                     "https://i" + std::to_string(b) + ".test/", false)
                 .empty()) {
          ++bookmarks;
        }
      }
    }
  }
  std::printf("filled %d pinned tabs and %d bookmarks in %.0f ms\n", pins, bookmarks,
              NowMs() - fillStart);
  const ixo_framework::WindowId window = built.engine().OpenWindowForTesting(
      ixo_framework::kUser, "Bench 0", "Page", "https://example.test/");
  PumpFor(500);
  auto* shell = dynamic_cast<IxoShellWindow*>(coordinator.shell_table().FindByKey(window));
  if (!shell || !shell->window_handle()) return 1;
  SetWindowPos(shell->window_handle(), HWND_TOP, 0, 0, 1400, 900, SWP_SHOWWINDOW);
  PumpFor(500);
  std::vector<double> opens, repaints, shows;
  size_t cards = 0;
  for (int run = 0; run < 7; ++run) {
    const double start = NowMs();
    ShowLibraryOverlay(shell, kLibrarySpaces);
    shows.push_back(NowMs() - start);
    LibraryOverlay* overlay = ActiveLibraryOverlay();
    if (!overlay || !overlay->view()) return 1;
    RedrawWindow(overlay->view()->Hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    opens.push_back(NowMs() - start);
    cards = overlay->view()->cards().size();
    const double again = NowMs();
    RedrawWindow(overlay->view()->Hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    repaints.push_back(NowMs() - again);
    CloseLibraryOverlay();
    PumpFor(200);
  }
  std::printf("cards %zu; open to first frame: median %.1f ms, max %.1f ms, the first %.1f ms "
              "(budget 50 ms)\n",
              cards, Median(opens), *std::max_element(opens.begin(), opens.end()), opens.front());
  std::printf("repaint: median %.1f ms; of the opening, before its first paint: median %.1f ms\n",
              Median(repaints), Median(shows));

  // A card dragged by its handle: each pointer move handled and repainted.
  ShowLibraryOverlay(shell, kLibrarySpaces);
  PumpFor(400);
  LibraryView* view = ActiveLibraryOverlay() ? ActiveLibraryOverlay()->view() : nullptr;
  if (!view) return 1;
  std::vector<double> settled;
  for (int i = 0; i < 9; ++i) {
    const double start = NowMs();
    RedrawWindow(view->Hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    settled.push_back(NowMs() - start);
  }
  std::printf("whole repaint of the settled Spaces section: median %.1f ms\n", Median(settled));
  RECT handle{};
  for (const HitRect& hit : view->HitRects()) {
    if (hit.id == LibraryHitId(LibraryHitKind::kReorder, 1, 0)) handle = hit.bounds;
  }
  const int x0 = (handle.left + handle.right) / 2, y0 = (handle.top + handle.bottom) / 2;
  SendMessageW(view->Hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x0, y0));
  std::vector<double> drags, moves;
  for (int step = 1; step <= 60; ++step) {
    const int x = x0 + (step % 30) * 12;  // over the next cards and back
    const double start = NowMs();
    SendMessageW(view->Hwnd(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y0));
    moves.push_back(NowMs() - start);
    // The frame the move asked for (a slide's later frames are its own).
    UpdateWindow(view->Hwnd());
    drags.push_back(NowMs() - start);
    PumpFor(16);  // the pointer's next move comes a frame later
  }
  std::printf("card drag moves alone: median %.1f ms\n", Median(moves));
  const bool dragged = view->dragging();
  SendMessageW(view->Hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(x0, y0));
  std::printf("card drag (%s): move and repaint median %.1f ms, max %.1f ms (budget 8 ms)\n",
              dragged ? "dragging" : "NOT dragging", Median(drags),
              *std::max_element(drags.begin(), drags.end()));
  CloseLibraryOverlay();
  PumpFor(200);
  return Median(opens) <= 50 && dragged && Median(drags) <= 8 ? 0 : 2;
}
