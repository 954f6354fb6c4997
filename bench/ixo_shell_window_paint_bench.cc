// The shell window's own paint at 1440 x 900: a window the coordinator made
// over the stand-in engine, with 500 open tabs in its sidebar and 500
// bookmarks on its bar and in its sidebar, in the comfortable layout. Times
// a full repaint (the whole client area invalidated and painted through
// WM_PAINT), and the repaint of what the window itself invalidates for a
// pointer moving onto another tab row and for one tab whose title changed
// (the shell's own paint: the engine's page window repaints apart).
// Run by hand:
//   wine out/x64/bench/ixo_shell_window_paint_bench.exe
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "coordinator/ixo_built_in_coordinator.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_sidebar_view_access.h"
#include "ixo_space_manager.h"

namespace {

using namespace ixo_client;

constexpr int kTabs = 500;
constexpr int kBookmarks = 500;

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

void Report(const char* what, std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  std::printf("  %-44s median %6.3f ms  95th %6.3f ms  best %6.3f ms\n", what, ms[ms.size() / 2],
              ms[ms.size() * 95 / 100], ms.front());
}

// The area the window has asked to repaint, in pixels.
long long UpdateArea(HWND hwnd) {
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  long long area = 0;
  if (GetUpdateRgn(hwnd, region, FALSE) > NULLREGION) {
    const DWORD size = GetRegionData(region, 0, nullptr);
    std::vector<char> bytes(size);
    auto* data = reinterpret_cast<RGNDATA*>(bytes.data());
    if (size && GetRegionData(region, size, data)) {
      const RECT* rects = reinterpret_cast<const RECT*>(data->Buffer);
      for (DWORD i = 0; i < data->rdh.nCount; ++i) {
        area += static_cast<long long>(rects[i].right - rects[i].left) *
                (rects[i].bottom - rects[i].top);
      }
    }
  }
  DeleteObject(region);
  return area;
}


void Measure(ixo_engine::IxoStandInFramework& engine, ixo_framework::WindowId window,
             IxoShellWindow* shell, const char* name) {
  HWND hwnd = shell->window_handle();
  IxoSidebarViewAccess* view = shell->hosts()->sidebar_view();
  const IxoShellLayout layout = shell->hosts()->ComputeLayout(false);
  RECT client{};
  GetClientRect(hwnd, &client);
  const double clientArea = static_cast<double>(client.right) * client.bottom;
  std::printf("%s layout, %ldx%ld client: %zu tab rows, %zu bookmark rows, bookmarks bar %s\n",
              name, client.right, client.bottom, view ? view->TabRows().size() : 0,
              view ? view->BookmarkRows().size() : 0,
              layout.bookmarksBar.left < layout.bookmarksBar.right ? "shown" : "hidden");
  if (!view) return;

  constexpr int kRounds = 60;
  std::vector<double> full;
  for (int i = 0; i < kRounds; ++i) {
    InvalidateRect(hwnd, nullptr, FALSE);
    const double t0 = NowMs();
    UpdateWindow(hwnd);
    full.push_back(NowMs() - t0);
  }
  Report("full repaint", full);

  // The pointer moves between visible tab rows: the window invalidates what
  // the hover changes, and that is what the next paint draws.
  std::vector<RECT> rows;
  for (const SidebarTabRow& row : view->TabRows()) {
    RECT seen{};
    if (IntersectRect(&seen, &row.rect, &client) && EqualRect(&seen, &row.rect)) {
      rows.push_back(row.rect);
    }
    if (rows.size() == 6) break;
  }
  std::vector<double> hover;
  long long hoverArea = 0;
  for (int i = 0; i < kRounds && rows.size() >= 3; ++i) {
    const RECT& r = rows[1 + i % (rows.size() - 1)];
    SendMessageW(hwnd, WM_MOUSEMOVE, 0,
                 MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    hoverArea = std::max(hoverArea, UpdateArea(hwnd));
    const double t0 = NowMs();
    UpdateWindow(hwnd);
    hover.push_back(NowMs() - t0);
  }
  SendMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(client.right - 4, client.bottom - 4));
  PumpFor(100);
  if (!hover.empty()) {
    Report("hover onto another tab row", hover);
    std::printf("    largest invalidated area %.1f%% of the client\n", 100.0 * hoverArea / clientArea);
  }

  // One visible tab's title changes in the engine; the window learns it the
  // way it learns every change and repaints what its snapshot says moved.
  std::vector<double> changed;
  long long changedArea = 0;
  // A row the sidebar shows: the list is scrolled to the active, last tab.
  ixo_framework::TabId tab = 0;
  for (const SidebarTabRow& row : view->TabRows()) {
    RECT seen{};
    if (!row.active && !row.panes.empty() && IntersectRect(&seen, &row.rect, &client) &&
        EqualRect(&seen, &row.rect)) {
      tab = row.panes.front().tabId;
      break;
    }
  }
  std::string error;
  for (int i = 0; i < 20 && tab > 0; ++i) {
    engine.RunControlCommand(R"({"cmd":"setTabTitle","window":)" + std::to_string(window) +
                                 R"(,"tab":)" + std::to_string(tab) + R"(,"title":"Renamed )" +
                                 std::to_string(i) + "\"}",
                             &error);
    shell->InvalidateModel();
    // Delivered and taken in without painting.
    for (int spin = 0; spin < 300 && UpdateArea(hwnd) == 0; ++spin) {
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, WM_PAINT - 1, PM_REMOVE) ||
             PeekMessageW(&msg, nullptr, WM_PAINT + 1, 0xFFFF, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
      Sleep(1);
    }
    const long long area = UpdateArea(hwnd);
    if (area == 0) continue;
    changedArea = std::max(changedArea, area);
    // The stand-in engine draws the title on its page too: the page's
    // window paints first, as its own, so what is timed is the shell's.
    EnumChildWindows(
        hwnd, [](HWND child, LPARAM) -> BOOL { return UpdateWindow(child) || TRUE; }, 0);
    // Wine sends painted pixels to the display when the thread goes idle, or
    // at an EndPaint once it has not been idle for 50 ms: a look at an empty
    // queue sends the page's now, and the wait lets the shell's EndPaint send
    // its own, as it does in the hover rounds.
    {
      MSG none;
      PeekMessageW(&none, nullptr, WM_APP + 0x3ff0, WM_APP + 0x3ff0, PM_NOREMOVE);
      for (const double idle = NowMs(); NowMs() - idle < 60;) {
      }
    }
    const double t0 = NowMs();
    RedrawWindow(hwnd, nullptr, nullptr, RDW_UPDATENOW | RDW_NOCHILDREN);
    changed.push_back(NowMs() - t0);
    PumpFor(50);
  }
  if (!changed.empty()) {
    Report("one tab's title changed", changed);
    std::printf("    largest invalidated area %.1f%% of the client\n",
                100.0 * changedArea / clientArea);
  } else {
    std::printf("  a changed title invalidated nothing\n");
  }
}

// A bare window of the same size painting a rectangle from its back buffer:
// what Wine itself spends on a repaint started the way the title rounds start
// (after a wait), with nothing of the shell's in it.
HDC g_bare_buffer = nullptr;

LRESULT CALLBACK BareProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_ERASEBKGND) return 1;
  if (msg != WM_PAINT) return DefWindowProcW(hwnd, msg, wp, lp);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  const RECT& r = ps.rcPaint;
  BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, g_bare_buffer, r.left, r.top,
         SRCCOPY);
  EndPaint(hwnd, &ps);
  return 0;
}

void MeasureBareWindow(const RECT& row) {
  WNDCLASSW wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
  wc.lpfnWndProc = &BareProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"IxoBenchBareWindow";
  RegisterClassW(&wc);
  HWND hwnd = CreateWindowExW(0, wc.lpszClassName, L"bare", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                              0, 0, 1440, 900, nullptr, nullptr, wc.hInstance, nullptr);
  RECT client{};
  GetClientRect(hwnd, &client);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), client.right, -client.bottom, 1, 32, BI_RGB};
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  g_bare_buffer = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(g_bare_buffer, bitmap);
  FillRect(g_bare_buffer, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  ShowWindow(hwnd, SW_SHOW);
  SetForegroundWindow(hwnd);
  PumpFor(300);
  std::vector<double> times;
  for (int i = 0; i < 20; ++i) {
    InvalidateRect(hwnd, &row, FALSE);
    MSG none;
    PeekMessageW(&none, nullptr, WM_APP + 0x3ff0, WM_APP + 0x3ff0, PM_NOREMOVE);
    for (const double idle = NowMs(); NowMs() - idle < 60;) {
    }
    const double t0 = NowMs();
    RedrawWindow(hwnd, nullptr, nullptr, RDW_UPDATENOW | RDW_NOCHILDREN);
    times.push_back(NowMs() - t0);
    PumpFor(50);
  }
  std::printf("bare window, %ldx%ld client:\n", client.right, client.bottom);
  Report("the same row's rectangle repainted", times);
  DestroyWindow(hwnd);
  SelectObject(g_bare_buffer, old);
  DeleteDC(g_bare_buffer);
  DeleteObject(bitmap);
}

}  // namespace

int main() {
  BuiltInCoordinator built;
  if (!built.started()) return 1;
  IxoCoordinator& coordinator = built.coordinator();
  ixo_engine::IxoStandInFramework& engine = built.engine();
  const ixo_framework::WindowId window =
      engine.OpenWindowForTesting(ixo_framework::kUser, "Default", "Page", "https://example.test/");
  PumpFor(300);
  auto* shell = dynamic_cast<IxoShellWindow*>(coordinator.shell_table().FindByKey(window));
  if (!shell || !shell->window_handle() || !shell->hosts()) {
    std::printf("no shell window\n");
    return 1;
  }
  HWND hwnd = shell->window_handle();
  std::string error;
  for (int i = 1; i < kTabs; ++i) {
    engine.RunControlCommand(R"({"cmd":"openTab","window":)" + std::to_string(window) +
                                 R"(,"title":"Tab number )" + std::to_string(i) +
                                 R"(","url":"https://site)" + std::to_string(i) + ".test/\"}",
                             &error);
  }
  for (int i = 0; i < kBookmarks; ++i) {
    coordinator.saved_rows().AddBookmarkToWindow(shell->shell_id(), "",
                                                 "Bookmark " + std::to_string(i),
                                                 "https://bookmark" + std::to_string(i) + ".test/");
  }
  coordinator.preferences().SetAlwaysShowBookmarkBar(true);
  SetWindowPos(hwnd, HWND_TOP, 0, 0, 1440, 900, SWP_SHOWWINDOW);
  SetForegroundWindow(hwnd);
  // The sidebar holds the tab and bookmark rows in the balanced layout; the
  // comfortable one lays the tabs across the top and shows the bookmarks bar.
  for (int mode : {kIxoShellLayoutBalanced, kIxoShellLayoutComfortable}) {
    coordinator.settings_controller().shell_preferences().SetLayoutMode(mode);
    coordinator.window_cache().Refresh(&engine, window);
    shell->InvalidateModel();
    PumpFor(500);
    shell->RefreshChromeMetrics();
    shell->RefreshLayout();
    RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    PumpFor(500);
    Measure(engine, window, shell, mode == kIxoShellLayoutBalanced ? "balanced" : "comfortable");
  }
  // The balanced layout's tab row, where the title rounds repaint.
  MeasureBareWindow(RECT{12, 638, 236, 674});
  return 0;
}
