#include <gtest/gtest.h>

#include "common/ixo_screen_capture.h"
#include "ixo_width_drag.h"

namespace ixo_client {
namespace {

using Action = SidebarDragStep::Action;

TEST(WidthDragTest, SidebarWidthClampsAndHidesAt96And144Dpi) {
  const struct { int x; int grab; int dpi; int current; bool hidden; Action action; int width; } cases[] = {
      {100, 0, 96, 240, false, Action::kApply, 193},
      {600, 0, 96, 240, false, Action::kApply, 500},
      {500, 0, 96, 240, false, Action::kApply, 500},
      {193, 0, 96, 240, false, Action::kApply, 193},
      {240, 0, 96, 240, false, Action::kNone, 0},
      {95, 0, 96, 240, false, Action::kHide, 260},
      {96, 0, 96, 240, false, Action::kApply, 193},
      {95, 0, 96, 240, true, Action::kNone, 0},
      {300, 0, 96, 240, true, Action::kDock, 300},
      {290, 10, 96, 240, false, Action::kApply, 300},
      {150, 0, 144, 240, false, Action::kApply, 193},   // 100 DIP
      {900, 0, 144, 240, false, Action::kApply, 500},   // 600 DIP
      {450, 0, 144, 240, false, Action::kApply, 300},
      {143, 0, 144, 240, false, Action::kHide, 260},    // 95 DIP
      {144, 0, 144, 240, false, Action::kApply, 193},   // 96 DIP
  };
  for (const auto& c : cases) {
    const SidebarDragStep step = MoveSidebarDrag(c.x, c.grab, c.dpi, c.current, 260, c.hidden);
    EXPECT_EQ(step.action, c.action) << c.x << " at " << c.dpi;
    if (c.action != Action::kNone) {
      EXPECT_EQ(step.width, c.width) << c.x << " at " << c.dpi;
    }
  }
}

TEST(WidthDragTest, SidecarWidthFollowsThePointer) {
  EXPECT_EQ(SidecarDragWidth(600, 1000, 1030, 144), 380);
  EXPECT_EQ(SidecarDragWidth(400, 1000, 1000, 96), 400);
  EXPECT_EQ(SidecarDragWidth(400, 1000, 800, 96), 600);
  EXPECT_EQ(SidecarDragWidth(400, 1000, 500, 96), 600);
  EXPECT_EQ(SidecarDragWidth(400, 1000, 1200, 96), 300);
  EXPECT_EQ(SidecarDragWidth(400, 1000, 1010, 96), 390);
}

LRESULT CALLBACK SolidProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto fill = [hwnd](HDC dc) {
    RECT r{};
    GetClientRect(hwnd, &r);
    HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)));
    FillRect(dc, &r, brush);
    DeleteObject(brush);
  };
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      fill(BeginPaint(hwnd, &ps));
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_PRINTCLIENT:
      fill(reinterpret_cast<HDC>(wp));
      return 0;
    case WM_ERASEBKGND:
      return 1;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

HWND SolidWindow(COLORREF colour, DWORD style, DWORD exStyle, HWND parent, RECT r) {
  static const ATOM atom = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = SolidProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"IxoWidthDragSolid";
    return RegisterClassW(&wc);
  }();
  EXPECT_NE(atom, 0);
  HWND w = CreateWindowExW(exStyle, L"IxoWidthDragSolid", L"", style, r.left, r.top,
                           r.right - r.left, r.bottom - r.top, parent, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
  SetWindowLongPtrW(w, GWLP_USERDATA, static_cast<LONG_PTR>(colour));
  return w;
}

COLORREF PixelAt(HBITMAP bitmap, int x, int y) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  const COLORREF c = GetPixel(dc, x, y);
  SelectObject(dc, old);
  DeleteDC(dc);
  return c;
}

// Another application's window lying over the shell never reaches the snapshot.
TEST(WidthDragTest, SnapshotIsPrintedFromTheWindowNotTheScreen) {
  const COLORREF shell_colour = RGB(20, 140, 60);
  const COLORREF page_colour = RGB(200, 40, 40);
  const COLORREF intruder_colour = RGB(30, 30, 220);
  HWND shell = SolidWindow(shell_colour, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, nullptr,
                           RECT{100, 100, 500, 400});
  // The page, a child window that goes with the shell.
  SolidWindow(page_colour, WS_CHILD | WS_VISIBLE, 0, shell, RECT{200, 50, 380, 280});
  HWND intruder = SolidWindow(intruder_colour, WS_POPUP | WS_VISIBLE, WS_EX_TOPMOST, nullptr,
                              RECT{100, 100, 500, 400});
  ixo_test::PumpMessagesFor(200);
  HBITMAP snapshot = CaptureWindowImage(shell);
  ASSERT_NE(snapshot, nullptr);
  EXPECT_EQ(PixelAt(snapshot, 20, 20), shell_colour);
  EXPECT_EQ(PixelAt(snapshot, 250, 100), page_colour);
  BITMAP info{};
  GetObjectW(snapshot, sizeof(info), &info);
  EXPECT_EQ(info.bmWidth, 400);
  EXPECT_EQ(info.bmHeight, 300);
  DeleteObject(snapshot);

  // A child that does not print itself leaves the shell's picture, not black.
  static const ATOM mute = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"IxoWidthDragMute";
    return RegisterClassW(&wc);
  }();
  ASSERT_NE(mute, 0);
  HWND cap = CreateWindowExW(0, L"IxoWidthDragMute", L"", WS_CHILD | WS_VISIBLE, 10, 250, 30, 30,
                             shell, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(cap, nullptr);
  ixo_test::PumpMessagesFor(50);
  snapshot = CaptureWindowImage(shell);
  ASSERT_NE(snapshot, nullptr);
  EXPECT_EQ(PixelAt(snapshot, 20, 260), shell_colour);
  DeleteObject(snapshot);

  ShowWindow(shell, SW_MINIMIZE);
  EXPECT_EQ(CaptureWindowImage(shell), nullptr);
  DestroyWindow(intruder);
  DestroyWindow(shell);
}

}  // namespace
}  // namespace ixo_client
