/*
 * Checks the caption island's hit testing, its press and release handling and its notch zone
 * against layouts computed for a 1200 by 800 client at 96 dpi. Each test computes a layout, gives
 * it to a host and makes the island over that host, so the points it aims at come from the same
 * layout the host serves. The geometry tests need no window. The press tests make a real one,
 * since capture, posted messages and the zoomed state belong to a window, and they call the
 * island's handlers directly instead of sending input.
 */
#include <gtest/gtest.h>

#include "ixo_caption_island.h"
#include "ixo_shell_layout.h"

namespace ixo_client {
namespace {

// Right and bottom are exclusive, yet the centre of a non-empty rectangle on the client area lies
// inside it: left 10 and right 11 give 10.
POINT Center(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// Serves one fixed layout. `window` stays null unless a test sets it, which the tests of geometry
// alone do not need.
class TestCaptionHost final : public IxoCaptionHost {
 public:
  explicit TestCaptionHost(const IxoShellLayout& layout) : layout_(layout) {}
  HWND Hwnd() override { return window; }
  // The ratio is 1, in step with Dpi(), so the tests can compare plain pixels.
  int Scale(int px) override { return MulDiv(px, 96, 96); }
  int Dpi() override { return 96; }
  HFONT GlyphFont() override { return nullptr; }
  IxoPalette* CaptionPalette(IxoPalette* out) override { return out; }
  ShellCaptionLayout* CaptionLayout(ShellCaptionLayout* out) override {
    *out = CaptionLayoutFrom(layout_, 96);
    return out;
  }
  // An empty rectangle contains no point, so by default no sidebar control claims any place.
  bool IsInteractivePoint(POINT p) override { return PtInRect(&interactive, p) != FALSE; }
  void OnPointerOverTopBar() override { ++overTopBar; }
  bool IsFullscreen() override { return false; }
  bool HasBackdrop() override { return false; }

  HWND window = nullptr;
  RECT interactive{};
  int overTopBar = 0;

 private:
  // A copy, because the notch test passes a temporary layout that is gone once the host is built.
  IxoShellLayout layout_;
};

IxoShellLayout Layout(int mode, int pageMargin) {
  ShellLayoutInput input;
  input.layoutMode = mode;
  input.clientWidth = 1200;
  input.clientHeight = 800;
  input.pageMargin = pageMargin;
  return ShellLayoutCalculator()(input);
}

// Only the maximize button is a non-client button; the top frame band of a
// restored window sizes it even above a caption button.
TEST(CaptionIslandTest, OnlyMaximizeIsANonClientButton) {
  const IxoShellLayout layout = Layout(kIxoShellLayoutBalanced, 0);
  ASSERT_FALSE(IsRectEmpty(&layout.close));
  TestCaptionHost host(layout);
  IxoCaptionIsland island(host);
  // The points are pushed down to at least y 12, so a button centre at y 10 is tested at 12. This
  // keeps them out of the top frame band, which would answer HTTOP.
  const POINT below_frame{0, 12};
  auto at = [&](const RECT& r) { return POINT{Center(r).x, std::max<LONG>(Center(r).y, below_frame.y)}; };
  // The sizing band is the frame plus its padding, so `frame - 1` is its last row. That one point
  // must give HTTOP in a restored window and HTCLIENT in a maximized one.
  const int frame = GetSystemMetricsForDpi(SM_CYFRAME, 96) + GetSystemMetricsForDpi(SM_CXPADDEDBORDER, 96);
  const struct { POINT p; bool maximized; LRESULT code; } cases[] = {
      {at(layout.maximize), false, HTMAXBUTTON},
      {at(layout.minimize), false, HTCLIENT},
      {at(layout.close), false, HTCLIENT},
      {POINT{Center(layout.close).x, frame - 1}, false, HTTOP},
      {POINT{Center(layout.close).x, frame - 1}, true, HTCLIENT},
      {at(layout.back), false, HTCLIENT},
      {at(layout.urlField), false, HTCLIENT},
      {Center(layout.content), false, HTCLIENT},
  };
  for (const auto& c : cases) {
    // HTCLIENT goes in as the system's own answer, which the island may then refine.
    EXPECT_EQ(island.NcHitTestFor(HTCLIENT, c.p, c.maximized), c.code)
        << c.p.x << "," << c.p.y << " maximized " << c.maximized;
  }
  // A sizing border the system found stays what it is.
  EXPECT_EQ(island.NcHitTestFor(HTLEFT, at(layout.maximize), false), HTLEFT);
}

TEST(CaptionIslandTest, CaptionHitCodesOfTheTopArea) {
  const IxoShellLayout layout = Layout(kIxoShellLayoutBalanced, 0);
  TestCaptionHost host(layout);
  IxoCaptionIsland island(host);
  EXPECT_EQ(island.HitTest(Center(layout.close)), HTCLOSE);
  EXPECT_EQ(island.HitTest(Center(layout.maximize)), HTMAXBUTTON);
  EXPECT_EQ(island.HitTest(Center(layout.minimize)), HTMINBUTTON);
  EXPECT_EQ(island.HitTest(Center(layout.reload)), HTCLIENT);
  EXPECT_EQ(island.HitTest(Center(layout.content)), HTNOWHERE);
  // Free space of the title band moves the window unless a sidebar control sits there.
  POINT free{layout.titleBand.left + 2, (layout.titleBand.top + layout.titleBand.bottom) / 2};
  // A control that covers the point moves it to one pixel past its right edge, and the moved point
  // is then tested against the controls after it in the list.
  for (const RECT* r : {&layout.appIcon, &layout.searchTabs, &layout.back, &layout.sidebarToggle}) {
    if (PtInRect(r, free)) free.x = r->right + 1;
  }
  EXPECT_EQ(island.HitTest(free), HTCAPTION);
  // Two pixels wide and high: the exclusive right and bottom edges leave `free` just inside.
  host.interactive = RECT{free.x - 1, free.y - 1, free.x + 1, free.y + 1};
  EXPECT_EQ(island.HitTest(free), HTCLIENT);

  // The margin around the page card moves the window.
  const IxoShellLayout margined = Layout(kIxoShellLayoutBalanced, 12);
  // The point below lies 2 px to the right of the pane, which is margin only if the layout kept
  // one.
  ASSERT_GE(margined.pageMargin, 1);
  TestCaptionHost margin_host(margined);
  IxoCaptionIsland margin_island(margin_host);
  EXPECT_EQ(margin_island.HitTest(POINT{margined.pane.right + 2, margined.pane.bottom - 20}),
            HTCAPTION);
}

LRESULT CALLBACK PlainProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  return DefWindowProcW(hwnd, msg, wp, lp);
}

HWND MakeWindow() {
  // The static runs the registration once for the process; registering the same class name again
  // would fail and give 0.
  static const ATOM atom = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = PlainProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"IxoCaptionIslandTest";
    return RegisterClassW(&wc);
  }();
  EXPECT_NE(atom, 0);
  return CreateWindowExW(0, L"IxoCaptionIslandTest", L"", WS_OVERLAPPEDWINDOW, 0, 0, 1200, 800,
                         nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
}

// Takes the posted WM_CLOSE messages out of the queue without dispatching them, so DefWindowProcW
// never destroys the window. It empties the queue of them, so a later call sees only newer ones.
bool TakeClose(HWND window) {
  MSG msg;
  bool found = false;
  while (PeekMessageW(&msg, window, WM_CLOSE, WM_CLOSE, PM_REMOVE)) found = true;
  return found;
}

// A press on close closes only when released on close; the press holds the capture.
TEST(CaptionIslandTest, ClosePressAndReleasePostsCloseOnlyOnTheButton) {
  const IxoShellLayout layout = Layout(kIxoShellLayoutBalanced, 0);
  TestCaptionHost host(layout);
  host.window = MakeWindow();
  ASSERT_NE(host.window, nullptr);
  IxoCaptionIsland island(host);
  island.SetParentWindow(host.window);

  ASSERT_TRUE(island.OnButtonDown(Center(layout.close)));
  EXPECT_EQ(island.pressed(), HTCLOSE);
  EXPECT_EQ(GetCapture(), host.window);
  // Off the button the highlight goes, while the press is still held until the release.
  island.OnMouseMove(Center(layout.content));
  EXPECT_EQ(island.hot(), 0);
  EXPECT_TRUE(island.OnButtonUp(Center(layout.content)));
  EXPECT_EQ(island.pressed(), 0);
  EXPECT_NE(GetCapture(), host.window);
  EXPECT_FALSE(TakeClose(host.window));

  ASSERT_TRUE(island.OnButtonDown(Center(layout.close)));
  island.OnMouseMove(Center(layout.close));
  EXPECT_EQ(island.hot(), HTCLOSE);
  EXPECT_TRUE(island.OnButtonUp(Center(layout.close)));
  EXPECT_TRUE(TakeClose(host.window));

  // Maximize is not taken as a client press, and a release with nothing pressed is not handled.
  EXPECT_FALSE(island.OnButtonDown(Center(layout.maximize)));
  // The refused press on maximize left nothing pressed, so this release on close must not post a
  // close.
  EXPECT_FALSE(island.OnButtonUp(Center(layout.close)));
  EXPECT_FALSE(TakeClose(host.window));
  DestroyWindow(host.window);
}

TEST(CaptionIslandTest, MaximizeWorksThroughNonClientPressAndRelease) {
  const IxoShellLayout layout = Layout(kIxoShellLayoutBalanced, 0);
  TestCaptionHost host(layout);
  host.window = MakeWindow();
  ShowWindow(host.window, SW_SHOWNOACTIVATE);
  IxoCaptionIsland island(host);
  island.SetParentWindow(host.window);
  EXPECT_FALSE(island.OnNcButtonDown(HTCAPTION));
  ASSERT_TRUE(island.OnNcButtonDown(HTMAXBUTTON));
  // The release on another code leaves the window unzoomed, and a new press is made before the
  // release that counts.
  EXPECT_FALSE(island.OnNcButtonUp(host.window, HTCLOSE));
  EXPECT_FALSE(IsZoomed(host.window));
  ASSERT_TRUE(island.OnNcButtonDown(HTMAXBUTTON));
  EXPECT_TRUE(island.OnNcButtonUp(host.window, HTMAXBUTTON));
  EXPECT_TRUE(IsZoomed(host.window));
  island.OnNcMouseMove(HTMAXBUTTON, Center(layout.maximize));
  EXPECT_EQ(island.hot(), HTMAXBUTTON);
  EXPECT_GE(host.overTopBar, 1);
  island.OnMouseLeave();  // the client leave keeps a hot maximize button
  EXPECT_EQ(island.hot(), HTMAXBUTTON);
  // The non-client leave is the one that clears a hot maximize button.
  island.OnNcMouseLeave();
  EXPECT_EQ(island.hot(), 0);
  DestroyWindow(host.window);
}

TEST(CaptionIslandTest, NotchZoneOnlyInThePerformanceLayoutWithoutMargin) {
  const IxoShellLayout performance = Layout(kIxoShellLayoutPerformance, 0);
  TestCaptionHost host(performance);
  IxoCaptionIsland island(host);
  const RECT zone = island.NotchZone();
  ASSERT_FALSE(IsRectEmpty(&zone));
  EXPECT_EQ(zone.bottom - zone.top, 20);
  const int c = (zone.left + zone.right) / 2;
  // The 96 px wide rectangle counts as covered and the 95 px one does not: with c at 600, 552 to
  // 648 passes and 553 to 648 fails.
  EXPECT_TRUE(island.NotchCovers(RECT{c - 48, zone.top, c + 48, zone.top + 4}));
  EXPECT_FALSE(island.NotchCovers(RECT{c - 47, zone.top, c + 48, zone.top + 4}));
  // The zone's bottom is exclusive, so a rectangle that starts there only touches it.
  EXPECT_FALSE(island.NotchCovers(RECT{c - 48, zone.bottom, c + 48, zone.bottom + 4}));

  TestCaptionHost balanced_host(Layout(kIxoShellLayoutBalanced, 0));
  IxoCaptionIsland balanced(balanced_host);
  const RECT none = balanced.NotchZone();
  EXPECT_TRUE(IsRectEmpty(&none));
}

}  // namespace
}  // namespace ixo_client
