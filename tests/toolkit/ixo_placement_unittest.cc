/*
 * Checks popup placement, easing, interpolation, window capture and the parking of detached
 * windows. The arithmetic is driven by tables of inputs and exact results, while capture and
 * parking run against real windows that MakeWindow creates. MakeWindow also registers the window
 * class, so it has to run before a test creates a child of that class by name. The capture tests
 * write their pictures to the current directory and delete leftovers first, so an old file cannot
 * influence the result.
 */
#include "ixo_placement.h"

#include <gtest/gtest.h>

namespace ixo_client {
namespace {

const RECT kWork{0, 0, 1000, 800};

// Just the expected top-left corner is listed; the size is checked against the requested width and
// height, because placement moves a popup but does not resize it.
struct PlaceCase {
  const char* what;
  RECT anchor;
  int width, height;
  PopupPlacement placement;
  POINT expected;
};

TEST(IxoPlacementTest, PlacePopupRectTable) {
  // The placement values are side, alignment, gap, margin, then the flip, keep-side and clamp
  // switches. "below" gives 130 + 4 = 134 and "above" 100 - 4 - 40 = 56. In "flip up near bottom"
  // the popup would end at 770 + 4 + 40 = 814, past 800 - 8, so it moves to 740 - 4 - 40 = 696.
  // Clamping keeps the margin: 1000 - 8 - 50 = 942 at the right edge.
  const PlaceCase cases[] = {
      {"below", {100, 100, 200, 130}, 50, 40, {0, 0, 4}, {100, 134}},
      {"above", {100, 100, 200, 130}, 50, 40, {1, 0, 4}, {100, 56}},
      {"centred", {100, 100, 201, 130}, 51, 40, {0, 1, 0}, {150 - 25, 130}},
      {"centred inside", {100, 100, 200, 130}, 50, 40, {0, 2, 0}, {125, 130}},
      {"wider than anchor", {100, 100, 200, 130}, 150, 40, {0, 2, 0}, {100, 130}},
      {"unknown alignment starts at the left", {100, 100, 200, 130}, 150, 40, {0, 3, 4}, {100, 134}},
      {"flip up near bottom", {100, 740, 200, 770}, 50, 40, {0, 0, 4, 8, true}, {100, 696}},
      {"keepSide when neither fits", {100, 20, 200, 770}, 50, 40, {0, 0, 4, 8, true, true},
       {100, 774}},
      {"flip without keepSide", {100, 20, 200, 770}, 50, 40, {0, 0, 4, 8, true}, {100, -24}},
      {"above flips down at top", {100, 10, 200, 40}, 50, 40, {1, 0, 4, 8, true}, {100, 44}},
      {"above keeps side", {100, 10, 200, 790}, 50, 40, {1, 0, 4, 8, true, true}, {100, -34}},
      {"beside", {100, 100, 200, 130}, 50, 40, {2, 0, 6}, {206, 100}},
      {"beside flips left", {900, 100, 980, 130}, 50, 40, {2, 0, 6, 8, true}, {844, 100}},
      {"beside keeps side", {10, 100, 980, 130}, 50, 40, {2, 0, 6, 8, true, true}, {986, 100}},
      {"at point", {300, 200, 400, 260}, 50, 40, {3, 1, 9, 8, true}, {300, 200}},
      {"clamp too wide", {100, 100, 200, 130}, 2000, 40, {0, 0, 4, 8, false, false, true},
       {8, 134}},
      {"clamp right edge", {980, 100, 990, 130}, 50, 40, {0, 0, 4, 8, false, false, true},
       {942, 134}},
      {"clamp bottom", {100, 790, 200, 798}, 50, 40, {0, 0, 4, 8, false, false, true},
       {100, 752}},
  };
  for (const PlaceCase& c : cases) {
    const RECT r = PlacePopupRect(c.anchor, c.width, c.height, kWork, c.placement);
    EXPECT_EQ(r.left, c.expected.x) << c.what;
    EXPECT_EQ(r.top, c.expected.y) << c.what;
    // This holds even for the popup 2000 wide in a work area of 1000: it is pinned to the left
    // margin at 8 and runs out on the right.
    EXPECT_EQ(r.right - r.left, c.width) << c.what;
    EXPECT_EQ(r.bottom - r.top, c.height) << c.what;
  }
}

TEST(IxoPlacementTest, EaseTable) {
  // Time is limited to 0..1 before easing, so 1.7 gives 1 and -2 gives 0. Kinds 7 and -1 are no
  // known curve and fall back to linear. Ease-in-out joins two parabolas: 2 * 0.25 * 0.25 = 0.125
  // and 1 - 2 * 0.25 * 0.25 = 0.875.
  struct Case {
    int kind;
    double t, expected;
  } cases[] = {
      {kLinear, 0.3, 0.3},     {kEaseIn, 0.5, 0.25},   {kEaseOut, 0.5, 0.75},
      {kEaseInOut, 0.5, 0.5},  {kEaseInOut, 0.25, 0.125}, {kEaseInOut, 0.75, 0.875},
      {kEaseIn, 1.7, 1.0},     {kEaseOut, -2.0, 0.0},  {7, 0.3, 0.3},
      {-1, 0.9, 0.9},          {kEaseOut, 1.0, 1.0},   {kEaseIn, 0.0, 0.0},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(Ease(static_cast<EaseKind>(c.kind), c.t), c.expected) << c.kind << " " << c.t;
}

TEST(IxoPlacementTest, LerpRoundsHalfAwayFromZero) {
  EXPECT_EQ(Lerp(0, 3, 0.5), 2);
  // The offset is rounded, not the result: 3 + trunc(-1.5 - 0.5) = 1, whereas going up from 0 to 3
  // gives 2. Swapping the ends therefore need not give the same midpoint.
  EXPECT_EQ(Lerp(3, 0, 0.5), 1);
  EXPECT_EQ(Lerp(10, 20, 0), 10);
  EXPECT_EQ(Lerp(10, 20, 1), 20);
  EXPECT_EQ(Lerp(-5, 5, 0.25), -2);   // -5 + trunc(2.5 + 0.5)
  EXPECT_EQ(Lerp(5, -5, 0.25), 2);    // 5 + trunc(-2.5 - 0.5)
  EXPECT_EQ(Lerp(0, 100, 0.333), 33);
}

LRESULT CALLBACK PlainProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return DefWindowProcW(w, m, wp, lp);
}

// Registration is repeated on each call; once the class exists a repeat fails harmlessly, so its
// result is ignored. AdjustWindowRect makes the client area, not the outer window, width by
// height.
HWND MakeWindow(int width, int height) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = PlainProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"IxoPlacementTestWindow";
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  RegisterClassW(&wc);
  RECT r{0, 0, width, height};
  AdjustWindowRect(&r, WS_POPUP, FALSE);
  return CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, r.right - r.left,
                         r.bottom - r.top, nullptr, nullptr, wc.hInstance, nullptr);
}

TEST(IxoPlacementTest, CaptureRefusesDegenerateWindowsAndWritesNothing) {
  const std::wstring out = L"ixo_capture_thin.png";
  DeleteFileW(out.c_str());
  // One pixel of width counts as degenerate although the height is ample. The file was deleted
  // beforehand, so its absence afterwards shows that this call wrote nothing.
  HWND thin = MakeWindow(1, 300);
  ASSERT_TRUE(thin);
  EXPECT_FALSE(CaptureWindowToPng(thin, RECT{}, L"", out));
  EXPECT_EQ(GetFileAttributesW(out.c_str()), INVALID_FILE_ATTRIBUTES);
  DestroyWindow(thin);
  EXPECT_FALSE(CaptureWindowToPng(nullptr, RECT{}, L"", out));
  HWND wide = MakeWindow(40, 30);
  // Here the window is large enough, so the refusal comes from the missing output path.
  EXPECT_FALSE(CaptureWindowToPng(wide, RECT{}, L"", L""));
  DestroyWindow(wide);
}

TEST(IxoPlacementTest, CaptureWritesAPngOfTheClientArea) {
  HWND window = MakeWindow(64, 48);
  ASSERT_TRUE(window);
  ShowWindow(window, SW_SHOWNOACTIVATE);
  // UpdateWindow sends the pending WM_PAINT at once, so the window has painted its background
  // before the capture.
  UpdateWindow(window);
  const std::wstring out = L"ixo_capture_window.png";
  DeleteFileW(out.c_str());
  ASSERT_TRUE(CaptureWindowToPng(window, RECT{}, L"", out));
  HANDLE file = CreateFileW(out.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  unsigned char head[8] = {};
  DWORD read = 0;
  ReadFile(file, head, 8, &read, nullptr);
  CloseHandle(file);
  EXPECT_EQ(read, 8u);
  // The PNG signature carries the letters PNG in bytes 1 to 3, after a leading non-text byte.
  EXPECT_EQ(head[1], 'P');
  EXPECT_EQ(head[2], 'N');
  EXPECT_EQ(head[3], 'G');
  DestroyWindow(window);
  DeleteFileW(out.c_str());
}

TEST(IxoPlacementTest, ParkDetachedWindowHidesAndUnparents) {
  HWND host = MakeWindow(100, 100);
  // Uses the class that MakeWindow registered for the host just above.
  HWND child = CreateWindowExW(0, L"IxoPlacementTestWindow", L"", WS_CHILD | WS_VISIBLE, 5, 5,
                               20, 20, host, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_TRUE(child);
  ParkDetachedWindow(child);
  EXPECT_FALSE(IsWindowVisible(child));
  // For a top-level window GA_PARENT yields the desktop, which shows that the host is no longer
  // the parent.
  EXPECT_EQ(GetAncestor(child, GA_PARENT), GetDesktopWindow());
  const LONG_PTR style = GetWindowLongPtrW(child, GWL_STYLE);
  EXPECT_FALSE(style & WS_CHILD);
  EXPECT_TRUE(style & WS_POPUP);
  RECT r{};
  GetWindowRect(child, &r);
  EXPECT_EQ(r.left, -32000);
  // Destroying a window destroys its children too, so the parked window outlives the host just
  // because it was unparented first. It then has to be destroyed on its own.
  DestroyWindow(host);
  EXPECT_TRUE(IsWindow(child));
  DestroyWindow(child);
  // A null window must be accepted quietly; returning without a crash is the whole check.
  ParkDetachedWindow(nullptr);
}

}  // namespace
}  // namespace ixo_client
