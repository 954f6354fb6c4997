/*
 * Runs an IxoSpacesStrip without the real shell. Tests either set the layout and hover fields and
 * call the strip directly, or create a window whose messages are routed to it. Mouse input updates
 * hover fields that the strip reads back through its host slots, and a pip click changes the
 * current Space at once. The strip pointer is set by the test and may be null, so the message
 * handlers check it. At teardown the strip has to let go of the window before the window is
 * destroyed.
 */
#include "ixo_spaces_strip_fixture.h"

#include "ixo_fonts.h"
#include "ixo_shapes.h"

#include <windowsx.h>

#include <algorithm>

namespace ixo_test {

using ixo_client::IxoPalette;

// Shared by the whole process and not reset between tests, so only differences count. Both clocks
// start above zero, as PaintWindow reads a swapStart() of 0 as no swap running.
uint64_t TestClock::tick = 1000000;
double TestClock::highRes = 5000000.0;

IxoPalette TestPalette(bool dark) {
  IxoPalette p;
  ixo_client::MakePalette(&p, ixo_client::FindTheme("pure"), dark ? 2 : 1, 50);
  return p;
}

// The fonts are made for 96 dpi; changing the dpi field later scales the layout but not them.
FakeStripHost::FakeStripHost() : palette(TestPalette()) {
  uiFont = ixo_client::CreateUiFont(96, 13, FW_NORMAL);
  smallFont = ixo_client::CreateUiFont(96, 11, FW_NORMAL);
  largeFont = ixo_client::CreateUiFont(96, 14, FW_NORMAL);
}

FakeStripHost::~FakeStripHost() {
  // The strip under test is gone by now and has shut itself down.
  strip = nullptr;
  // With strip already null this skips Shutdown, which would otherwise be called on a destroyed
  // object.
  DestroyTestWindow();
  for (HFONT font : {uiFont, smallFont, largeFont}) {
    if (font) DeleteObject(font);
  }
}

// Matches whole entries: "hide" doesn't count "address hide".
int FakeStripHost::Count(const std::string& call) const {
  return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

RECT FakeStripHost::StripInvalidRect() {
  RECT r = layout.stripRect;
  InflateRect(&r, 2, 2);
  return r;
}

void FakeStripHost::ClearHoverTarget() {
  Log("clearHover");
  hoveredPip = -1;
  addHovered = false;
}

// Uses the real cursor position, so it needs a window; without one only the call is logged and the
// hover fields stay as they were.
void FakeStripHost::RefreshHoverTarget() {
  Log("refreshHover");
  if (!hwnd) return;
  POINT p{};
  GetCursorPos(&p);
  ScreenToClient(hwnd, &p);
  OnMouseMove(p);
}

// Takes sidebarWidth and top in window pixels but pipSize in 96 dpi units. At 96 dpi, (300, 8,
// false) gives the strip {0,8,300,44}, the add button {264,12,292,40} and a row from x 8 to 260.
void FakeStripHost::SetSidebar(int sidebarWidth, int top, bool atBottom, int pipSize) {
  ixo_client::SpacesStripLayout l;
  RECT client{0, 0, 640, 420};
  if (hwnd) GetClientRect(hwnd, &client);
  l.clientRect = client;
  l.pipSize = pipSize;
  l.visible = true;
  l.atBottom = atBottom;
  l.rowLeft = Scale(8);
  if (atBottom) {
    l.stripRect = RECT{0, top, sidebarWidth, top + Scale(36)};
    l.rowRight = sidebarWidth - Scale(8);
    l.rowTop = top;
  } else {
    const int size = Scale(pipSize);
    l.stripRect = RECT{0, top, sidebarWidth, top + size + Scale(8)};
    l.rowTop = top + Scale(4);
    const int button = Scale(28);
    l.addButtonRect = RECT{sidebarWidth - Scale(8) - button, l.rowTop, sidebarWidth - Scale(8),
                           l.rowTop + button};
    l.rowRight = l.addButtonRect.left - Scale(4);
  }
  l.paintRect = l.stripRect;
  // With the strip at the bottom the content ends where the strip begins; otherwise the next line
  // moves its top to the strip's lower edge.
  l.contentRect = RECT{0, Scale(40), sidebarWidth, atBottom ? top : client.bottom};
  if (!atBottom) l.contentRect.top = l.stripRect.bottom;
  l.panelTop = l.contentRect.top;
  layout = l;
}

// The shell window's hover handling, as far as the strip relies on it.
void FakeStripHost::OnMouseMove(POINT p) {
  if (!strip) return;
  const int pip = strip->PipAt(p);
  const bool onAdd = pip < 0 && PtInRect(&strip->addButtonRect(), p);
  if (pip != hoveredPip || onAdd != addHovered) {
    // In a dotted row the hovered pip affects the geometry. The new index is stored before
    // Rebuild, which can ask for it through HoveredPipIndex, and the point is tested again
    // afterwards because pips may have moved under it.
    const bool reopenDot = strip->dots() && pip != hoveredPip;
    hoveredPip = pip;
    addHovered = onAdd;
    if (reopenDot) {
      strip->Rebuild();
      hoveredPip = strip->PipAt(p);
    }
    if (hwnd) InvalidateRect(hwnd, &layout.stripRect, FALSE);
    strip->SetHoveredPip(hoveredPip);
  }
  RECT band = layout.stripRect;
  band.left += 8;
  band.right -= 8;
  // Runs on every move, not only when the target changes: the pointer fades the button in anywhere
  // in the band, and leaving the band fades it out.
  strip->StartFade(!IsRectEmpty(&strip->addButtonRect()) && PtInRect(&band, p));
}

void FakeStripHost::PaintWindow(HDC target) {
  RECT client{};
  GetClientRect(hwnd, &client);
  HDC dc = CreateCompatibleDC(target);
  HBITMAP bitmap = CreateCompatibleBitmap(target, client.right, client.bottom);
  HGDIOBJ old = SelectObject(dc, bitmap);
  // Goes through the strip's PaletteFor, so a theme preview colours the whole window and not just
  // the strip.
  const IxoPalette now = CurrentPalette();
  ixo_client::FillSolidRect(dc, &client, now.background);
  RECT sidebar{0, 0, layout.stripRect.right, client.bottom};
  ixo_client::FillSolidRect(dc, &sidebar, now.backgroundStrong);
  if (strip) {
    // The sidebar view's slide ends the swap when it paints progress 1.
    if (strip->swapStart() != 0 && strip->SwapProgress() >= 1.0) strip->FinishSwap();
    strip->Paint(dc, layout, now);
  }
  BitBlt(target, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
  // The bitmap must be out of the DC before it can be deleted. The DC itself lives on for
  // UpdateHoverCard, whose drawing into it can no longer reach the window.
  SelectObject(dc, old);
  DeleteObject(bitmap);
  if (strip) strip->UpdateHoverCard(dc);
  DeleteDC(dc);
}

LRESULT CALLBACK FakeStripHost::WindowProc(HWND hwnd, UINT message, WPARAM wParam,
                                           LPARAM lParam) {
  // Stores the object passed to CreateWindowExW, then goes on to DefWindowProcW, whose result lets
  // creation continue. Messages before this one find no object and get default handling.
  if (message == WM_NCCREATE) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(
                          reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
  }
  auto* self = reinterpret_cast<FakeStripHost*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self) return DefWindowProcW(hwnd, message, wParam, lParam);
  ixo_client::IxoSpacesStrip* strip = self->strip;
  const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      self->PaintWindow(dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      // Claims the erase as done; PaintWindow covers the full client area, so erasing would only
      // flicker.
      return 1;
    case WM_MOUSEMOVE: {
      // Leave tracking ends once it has fired, so each move asks for it again.
      TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, hwnd, 0};
      TrackMouseEvent(&track);
      self->OnMouseMove(p);
      return 0;
    }
    case WM_MOUSELEAVE:
      if (strip) {
        self->hoveredPip = -1;
        self->addHovered = false;
        strip->ResetHover("");
        strip->StartFade(false);
      }
      return 0;
    case WM_LBUTTONDOWN: {
      if (!strip) return 0;
      const int pip = strip->PipAt(p);
      if (pip >= 0) {
        // A copy, because Rebuild below may replace the pips. Any earlier swap is finished before
        // the new one begins, and BeginSwap runs while CurrentSpaceId still answers with the old
        // Space.
        const std::string id = strip->pips()[pip].id;
        strip->ResetHover(id);
        self->switchedTo.push_back(id);
        strip->OnSwapFinished();
        strip->BeginSwap(id);
        self->current = id;
        strip->Rebuild();
        InvalidateRect(hwnd, nullptr, FALSE);
      } else if (PtInRect(&strip->addButtonRect(), p) && !strip->panelOpen() &&
                 !strip->overflow()) {
        strip->StartFade(true);
        strip->OpenCreateSpaceFlyout();
      }
      return 0;
    }
    case WM_MOUSEWHEEL: {
      // Wheel messages carry screen coordinates, unlike the other mouse messages here.
      POINT client = p;
      ScreenToClient(hwnd, &client);
      if (strip && PtInRect(&self->layout.stripRect, client)) {
        strip->OnWheel(GET_WHEEL_DELTA_WPARAM(wParam));
      }
      return 0;
    }
    case WM_TIMER:
      if (strip && wParam == ixo_client::kSpaceHoverCardTimer) strip->OnHoverTimer();
      return 0;
    case ixo_client::kSpaceSwapFinishedMessage:
      ++self->swapMessages;
      if (strip) strip->OnSwapFinished();
      return 0;
    case WM_SIZE:
      if (strip) strip->CancelSwap();
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

bool FakeStripHost::CreateWindowAt(int x, int y, int w, int h) {
  // Registers the class once per process; a failure is remembered and makes every later call
  // return false.
  static const bool registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &FakeStripHost::WindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = L"IxoStripTestShell";
    return RegisterClassExW(&wc) != 0;
  }();
  if (!registered) return false;
  RECT outer{0, 0, w, h};
  // Grows the outer size by the border so that the client area comes out as w by h.
  AdjustWindowRectEx(&outer, WS_POPUP | WS_BORDER, FALSE, 0);
  hwnd = CreateWindowExW(0, L"IxoStripTestShell", L"Spaces strip", WS_POPUP | WS_BORDER, x, y,
                         outer.right - outer.left, outer.bottom - outer.top, nullptr, nullptr,
                         GetModuleHandleW(nullptr), this);
  if (!hwnd) return false;
  ShowWindow(hwnd, SW_SHOWNORMAL);
  SetForegroundWindow(hwnd);
  UpdateWindow(hwnd);
  return true;
}

void FakeStripHost::DestroyTestWindow() {
  if (!hwnd) return;
  // Shutdown comes first, while the handle is still valid. Clearing the user data next sends the
  // messages of DestroyWindow to default handling instead of to this object.
  if (strip) strip->Shutdown();
  SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
  DestroyWindow(hwnd);
  hwnd = nullptr;
}

void FakeStripHost::Pump(int ms) {
  // Real time, not TestClock. The loop body runs at least once, so Pump(0) still handles what is
  // queued.
  const ULONGLONG until = GetTickCount64() + ms;
  do {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  } while (GetTickCount64() < until);
}

bool FakeStripHost::PumpUntil(const std::function<bool()>& done, int ms) {
  const ULONGLONG until = GetTickCount64() + ms;
  // The condition is tested before the deadline, so one that came true during the last wait still
  // counts, and one that already holds pumps nothing.
  while (!done()) {
    if (GetTickCount64() >= until) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  return true;
}

}  // namespace ixo_test
