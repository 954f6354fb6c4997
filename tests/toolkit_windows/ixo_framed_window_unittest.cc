/*
 * Tests the caption and placement arithmetic on plain numbers, then the behaviour of real framed
 * windows built on it. DemoFramed counts closes and non-client hovers, and the fixture gives each
 * of its tests a new visible window. Some tests send messages directly and read the frame's state,
 * update region or back buffer at once; others drive the real pointer and keyboard and must wait
 * for the result before checking. Fixed sizes such as the 32 pixel band and 46 pixel buttons are
 * those of 96 DPI. The key logs are static, because window procedures are plain functions, so
 * tests clear them before relying on them.
 */
#include "ixo_framed_window.h"

#include "common/ixo_state_waits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ixo_client {
namespace {

TEST(CaptionLayoutTest, ButtonsPackFromTheRightInCloseMaximizeMinimizeOrder) {
  // The numbers are width, band height and button width. Kinds 4, 3 and 2 are close, maximize and
  // minimize, each 46 further left: 600 - 46 = 554, then 508, then 462.
  CaptionLayout all{600, 32, 46, true, true, true};
  struct Case {
    int kind;
    RECT expected;
  } cases[] = {
      {4, {554, 0, 600, 32}},
      {3, {508, 0, 554, 32}},
      {2, {462, 0, 508, 32}},
  };
  for (const Case& c : cases) {
    const RECT r = CaptionButtonRect(all, c.kind);
    EXPECT_TRUE(EqualRect(&r, &c.expected)) << c.kind << ": " << r.left << ".." << r.right;
  }
  // Without maximize, minimize moves next to close.
  CaptionLayout noMax{600, 32, 46, true, false, true};
  EXPECT_EQ(CaptionButtonRect(noMax, 2).left, 508);
  // A button that is not in the layout gets an empty rectangle, so callers can ask for each kind
  // without checking first.
  const RECT absent = CaptionButtonRect(noMax, 3);
  EXPECT_TRUE(IsRectEmpty(&absent));
  // A width of zero must also give an empty rectangle, not one that starts at 0 - 46 = -46.
  CaptionLayout degenerate{0, 32, 46, true, true, true};
  const RECT none = CaptionButtonRect(degenerate, 4);
  EXPECT_TRUE(IsRectEmpty(&none));
}

TEST(CaptionLayoutTest, ButtonAtAnswersRowsButtonsAndCaption) {
  CaptionLayout all{600, 32, 46, true, true, true};
  // The answer is 0 outside the band's rows, 1 for the caption and 2 to 4 for a button. Left edges
  // belong to a button and right edges do not: 554 is close, 553 is maximize. An x beyond the
  // width still counts as caption, because the rows alone decide that.
  struct Case {
    int x, y, expected;
  } cases[] = {
      {599, 0, 4}, {554, 31, 4}, {553, 10, 3}, {462, 10, 2}, {461, 10, 1},
      {10, 10, 1}, {10, 32, 0},  {10, -1, 0},  {600, 10, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CaptionButtonAt(all, c.x, c.y), c.expected) << c.x << "," << c.y;
  }
}

TEST(FramePlacementTest, InsetAndClampArithmetic) {
  // 1920-wide work area: inset min(120, 24) = 24 on each side.
  const RECT work{0, 0, 1920, 1040};
  // Each axis takes the smaller of a sixteenth of its length and the given limit. Here the height
  // gives 1040 / 16 = 65, so 24 applies there too and the inset bottom is 1016.
  const RECT inset = InsetWorkAreaRect(work, 24);
  EXPECT_EQ(inset.left, 24);
  EXPECT_EQ(inset.right, 1896);
  // A small area uses a sixteenth: 160 / 16 = 10.
  const RECT small = InsetWorkAreaRect(RECT{0, 0, 160, 320}, 24);
  EXPECT_EQ(small.left, 10);
  EXPECT_EQ(small.top, 20);
  struct Case {
    RECT window;
    RECT expected;
  } cases[] = {
      {{-100, 10, 1900, 500}, {24, 24, 1896, 514}},  // 2000 wide: 1872, moved in.
      {{1800, 100, 2000, 300}, {1696, 100, 1896, 300}},  // Pushed back left.
      {{100, 100, 300, 300}, {100, 100, 300, 300}},    // Already inside.
  };
  for (const Case& c : cases) {
    // The size is cut to the area first and the rectangle is then moved inside. In the first row
    // the height of 490 survives, so moving the top from 10 to 24 puts the bottom at 514; in the
    // second, both sides move left by 104.
    const RECT r = ClampRectToArea(c.window, inset);
    EXPECT_TRUE(EqualRect(&r, &c.expected))
        << r.left << "," << r.top << "," << r.right << "," << r.bottom;
  }
}

class DemoFramed : public IxoFramedWindow {
 public:
  // Destroy must accept a window that has already gone: the test that clicks the real close button
  // ends that way, and another test calls Destroy itself beforehand.
  ~DemoFramed() override { Destroy(); }
  void Paint(HDC dc, const RECT&) override { PaintCaption(dc, L"Demo"); }
  // Marks x 100 to 149 as if a control were painted in the band; the hit-test table relies on this
  // at x 120.
  bool IsInteractiveCaptionPoint(POINT p) override { return p.x >= 100 && p.x < 150; }
  void OnNonClientHover() override { ++nonClientHovers; }
  LRESULT OnClientMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) override {
    // The close is counted and then passed on unhandled, so the base class still decides what
    // happens to the window.
    if (message == WM_CLOSE) ++closes;
    return IxoFramedWindow::OnClientMessage(message, wParam, lParam, handled);
  }
  int nonClientHovers = 0;
  int closes = 0;
};

class FramedWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WindowClassSpec spec;
    spec.className = L"IxoFramedTestWindow";
    spec.cursor = IDC_ARROW;
    IxoFrameOptions options;
    // This value gives the window its close, maximize and minimize buttons, which the hit tests
    // expect to find.
    options.captionButtons = 7;
    const RECT rect{50, 50, 700, 450};
    // A fatal failure here keeps the test body from running against a window that does not exist.
    ASSERT_NE(window_.Create(spec, 0,
                             WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX |
                                 WS_MAXIMIZEBOX | WS_POPUP,
                             rect, nullptr, L"Framed", options),
              nullptr);
    ShowWindow(window_.Hwnd(), SW_SHOWNORMAL);
    UpdateWindow(window_.Hwnd());
  }
  // WM_NCHITTEST carries screen coordinates, so the client point is converted first. Sending the
  // message returns the hit code directly.
  LRESULT HitAt(int clientX, int clientY) {
    POINT p{clientX, clientY};
    ClientToScreen(window_.Hwnd(), &p);
    return SendMessageW(window_.Hwnd(), WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y));
  }
  // Empties the thread's queue and returns without waiting for more. Keys are not translated, so
  // no WM_CHAR follows a posted WM_KEYDOWN.
  void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
  DemoFramed window_;
};

TEST_F(FramedWindowTest, ClientAreaReachesTheTopEdgeAndKeepsSideAndBottomBorders) {
  RECT window{};
  RECT client{};
  GetWindowRect(window_.Hwnd(), &window);
  GetClientRect(window_.Hwnd(), &client);
  POINT origin{0, 0};
  ClientToScreen(window_.Hwnd(), &origin);
  const int frameX = FrameThickness(96, false);
  const int frameY = FrameThickness(96, true);
  // The client area starts at the very top of the window, so the height loses one frame, at the
  // bottom, while the width loses two. If both frames were 8 pixels, the 650 by 400 window would
  // have a client area of 634 by 392.
  EXPECT_EQ(origin.y, window.top);
  EXPECT_EQ(origin.x, window.left + frameX);
  EXPECT_EQ(client.right, (window.right - window.left) - 2 * frameX);
  EXPECT_EQ(client.bottom, (window.bottom - window.top) - frameY);
}

TEST_F(FramedWindowTest, NonClientHitTestsFollowTheBandTable) {
  RECT client{};
  GetClientRect(window_.Hwnd(), &client);
  const int w = client.right;
  const int top = FrameThickness(96, true);
  // Shows which rule wins where areas overlap: the resize strip comes before the drag area, and an
  // interactive point in the band is left to the client. Buttons are probed 10 pixels in from
  // their right edges, at steps of 46.
  struct Case {
    int x, y;
    LRESULT expected;
  } cases[] = {
      {20, 0, HTTOP},                 // Top strip of a resizable window, inside the band.
      {20, top - 1, HTTOP},
      {20, top, HTCAPTION},           // Band left of the buttons: drag area.
      {120, 16, HTCLIENT},            // A control painted in the band.
      {w - 10, 16, HTCLOSE},
      {w - 46 - 10, 16, HTMAXBUTTON},
      {w - 92 - 10, 16, HTMINBUTTON},
      {20, 32, HTCLIENT},             // Below the band.
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HitAt(c.x, c.y), c.expected) << c.x << "," << c.y;
  }
  // The bottom border still resizes: a point below the client area.
  POINT below{w / 2, client.bottom + 1};
  ClientToScreen(window_.Hwnd(), &below);
  const LRESULT bottom =
      SendMessageW(window_.Hwnd(), WM_NCHITTEST, 0, MAKELPARAM(below.x, below.y));
  EXPECT_EQ(bottom, HTBOTTOM);
}

TEST_F(FramedWindowTest, MaximizedWindowHasNoTopResizeStrip) {
  ShowWindow(window_.Hwnd(), SW_MAXIMIZE);
  // Maximizing is a request that a window manager may refuse. In a restored window the same point
  // would be in the top resize strip, so the check means nothing there.
  if (!IsZoomed(window_.Hwnd())) GTEST_SKIP() << "window manager refused to maximize";
  EXPECT_EQ(HitAt(20, 1), HTCAPTION);
  ShowWindow(window_.Hwnd(), SW_RESTORE);
}

TEST_F(FramedWindowTest, ReleasingOnAnotherButtonDoesNothingOnCloseItPostsClose) {
  HWND hwnd = window_.Hwnd();
  // The press is recorded and the call returns, so the pressed part can be read before any release
  // arrives.
  SendMessageW(hwnd, WM_NCLBUTTONDOWN, HTCLOSE, 0);
  EXPECT_EQ(window_.frame().pressed_part(), HTCLOSE);
  SendMessageW(hwnd, WM_NCLBUTTONUP, HTMINBUTTON, 0);
  // Draining the queue first gives a wrongly posted close or minimize the chance to show itself
  // before the counters are checked.
  Pump();
  EXPECT_EQ(window_.closes, 0);
  EXPECT_FALSE(IsIconic(hwnd));
  EXPECT_EQ(window_.frame().pressed_part(), 0);
  // A release with nothing pressed is left to the system.
  SendMessageW(hwnd, WM_NCLBUTTONDOWN, HTCLOSE, 0);
  SendMessageW(hwnd, WM_NCLBUTTONUP, HTCLOSE, 0);
  MSG msg;
  // The close has to be posted, not carried out within the release. PM_NOREMOVE finds it in the
  // queue without dispatching it.
  ASSERT_TRUE(PeekMessageW(&msg, hwnd, WM_CLOSE, WM_CLOSE, PM_NOREMOVE));
  // Take the close out of the queue so the window stays for the fixture.
  PeekMessageW(&msg, hwnd, WM_CLOSE, WM_CLOSE, PM_REMOVE);
}

TEST_F(FramedWindowTest, HoverOverCloseIsTrackedAndPaintedRed) {
  SendMessageW(window_.Hwnd(), WM_NCMOUSEMOVE, HTCLOSE, 0);
  EXPECT_EQ(window_.frame().hovered_part(), HTCLOSE);
  EXPECT_EQ(window_.nonClientHovers, 1);
  // UpdateWindow paints before it returns, so the back buffer already shows the hover when its
  // pixels are read.
  window_.Invalidate();
  UpdateWindow(window_.Hwnd());
  RECT client{};
  GetClientRect(window_.Hwnd(), &client);
  const uint32_t* pixels = window_.back_buffer_pixels();
  ASSERT_NE(pixels, nullptr);
  const int stride = window_.back_buffer_width();
  // Corner of the close button, away from its glyph: 0x1C2BC4 as BGRA.
  EXPECT_EQ(pixels[2 * stride + client.right - 3] & 0xFFFFFF, 0xC42B1Cu);
  // The caption band elsewhere is the style's background.
  const COLORREF bg = window_.frame_style().background;
  // A COLORREF keeps red in the low byte while the buffer keeps blue there, so the channels are
  // reordered. The top byte is masked off on the other side of the comparison.
  const uint32_t expectedBg = (GetRValue(bg) << 16) | (GetGValue(bg) << 8) | GetBValue(bg);
  EXPECT_EQ(pixels[2 * stride + 60] & 0xFFFFFF, expectedBg);
  SendMessageW(window_.Hwnd(), WM_NCMOUSELEAVE, 0, 0);
  EXPECT_EQ(window_.frame().hovered_part(), 0);
}

TEST_F(FramedWindowTest, CaptionDoubleClickWithoutMaximizeButtonIsDropped) {
  IxoCustomFrame& frame = window_.frame();
  LRESULT result = 0;
  // With the maximize bit (7) the system handles it.
  EXPECT_FALSE(frame.HandleMessage(WM_NCLBUTTONDBLCLK, HTCAPTION, 0, &result));
  // This window shares its class name with the fixture's window, which is still open, so Create
  // must cope with a class that is already registered.
  DemoFramed closeOnly;
  WindowClassSpec spec;
  spec.className = L"IxoFramedTestWindow";
  IxoFrameOptions options;  // Close only.
  const RECT rect{0, 0, 300, 200};
  ASSERT_NE(closeOnly.Create(spec, 0, WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_POPUP, rect,
                             nullptr, L"", options),
            nullptr);
  ShowWindow(closeOnly.Hwnd(), SW_SHOWNORMAL);
  SendMessageW(closeOnly.Hwnd(), WM_NCLBUTTONDBLCLK, HTCAPTION, 0);
  EXPECT_FALSE(IsZoomed(closeOnly.Hwnd()));
}

TEST_F(FramedWindowTest, ActivationChangeRepaintsOnlyTheBand) {
  // Painting still owed from earlier would widen the update region, so it is cleared first; what
  // remains is what the activation change invalidated.
  ValidateRect(window_.Hwnd(), nullptr);
  SendMessageW(window_.Hwnd(), WM_ACTIVATE, WA_INACTIVE, 0);
  RECT dirty{};
  ASSERT_TRUE(GetUpdateRect(window_.Hwnd(), &dirty, FALSE));
  EXPECT_EQ(dirty.top, 0);
  EXPECT_EQ(dirty.bottom, 32);
  RECT client{};
  GetClientRect(window_.Hwnd(), &client);
  EXPECT_EQ(dirty.right, client.right);
}

TEST_F(FramedWindowTest, InactiveCaptionTitleIsDrawnInTheTertiaryColour) {
  // Paint the band while another window is active and look for title ink.
  HWND other = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 20, 20, nullptr,
                               nullptr, GetModuleHandleW(nullptr), nullptr);
  SetForegroundWindow(other);
  SetActiveWindow(other);
  // Windows may refuse to move activation. The title would then be in its active colour, so the
  // test is skipped.
  if (GetActiveWindow() == window_.Hwnd()) {
    DestroyWindow(other);
    GTEST_SKIP() << "activation did not move";
  }
  window_.Invalidate();
  UpdateWindow(window_.Hwnd());
  const IxoFrameStyle& style = window_.frame_style();
  auto bandHas = [&](COLORREF colour) {
    const uint32_t* pixels = window_.back_buffer_pixels();
    const int stride = window_.back_buffer_width();
    const uint32_t bgra = (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
    for (int y = 0; y < 32; ++y) {
      // This range holds the title and ends well left of the buttons. The match is exact, so
      // blended glyph edges do not count and one pixel of pure ink is enough.
      for (int x = 40; x < 200; ++x) {
        if ((pixels[y * stride + x] & 0xFFFFFF) == bgra) return true;
      }
    }
    return false;
  };
  // The lambda reads the buffer without a null check, so this has to come before its first call.
  ASSERT_NE(window_.back_buffer_pixels(), nullptr);
  EXPECT_TRUE(bandHas(style.textTertiary));
  EXPECT_FALSE(bandHas(style.text));
  DestroyWindow(other);
}

TEST_F(FramedWindowTest, PlacementShrinksAnOversizedWindowToTheInsetWorkArea) {
  SetWindowPos(window_.Hwnd(), nullptr, 0, 0, 2000, 300, SWP_NOZORDER | SWP_NOACTIVATE);
  // Without an owner, placement goes by the monitor under the cursor, so the test looks up the
  // same monitor for its expected numbers.
  window_.PlaceOnOwnerMonitor(nullptr);
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  POINT cursor{};
  GetCursorPos(&cursor);
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromPoint(cursor, MONITOR_DEFAULTTOPRIMARY), &info));
  const RECT& work = info.rcWork;
  const int inset = std::min<int>((work.right - work.left) / 16, 24);
  RECT placed{};
  GetWindowRect(window_.Hwnd(), &placed);
  EXPECT_EQ(placed.right - placed.left, (work.right - work.left) - 2 * inset);
  EXPECT_EQ(placed.left, work.left + inset);
  // One third of the free height above it.
  const int height = placed.bottom - placed.top;
  // For a work area of 1920 by 1040 and a height of 300, the top is (1040 - 300) / 3 = 246 below
  // the area's top, the width is 1872 and the left edge is 24 in.
  EXPECT_EQ(placed.top, work.top + ((work.bottom - work.top) - height) / 3);
}

TEST_F(FramedWindowTest, WindowSizeForClientAddsTheCaptionAndOneTopFreeFrame) {
  SIZE size{};
  window_.frame().WindowSizeForClient(&size, 400, 300);
  EXPECT_EQ(size.cx, 400 + 2 * FrameThickness(96, false));
  // The caption's 32 pixels count as part of the client height, giving 300 + 32, and only the
  // bottom frame is added since the top has none.
  EXPECT_EQ(size.cy, 332 + FrameThickness(96, true));
  RECT content{};
  window_.ContentRect(&content);
  EXPECT_EQ(content.top, 32);
  EXPECT_EQ(window_.CaptionHeight(), 32);
}

TEST_F(FramedWindowTest, DpiChangeGrowsTheBandAndButtons) {
  // 144 / 96 is 1.5, so 32 becomes 48, 46 becomes 69 and 24 becomes 36. The message normally
  // points to a suggested rectangle; here it is 0, so the handler must manage without one.
  SendMessageW(window_.Hwnd(), WM_DPICHANGED, MAKEWPARAM(144, 144), 0);
  EXPECT_EQ(window_.CaptionHeight(), 48);
  EXPECT_EQ(window_.frame().ButtonWidth(), 69);
  EXPECT_EQ(window_.Scale(24), 36);
}

// Dialog keys through the thread's message hook.
struct KeyLog {
  static inline std::vector<WPARAM> keys;
  static inline WNDPROC original = nullptr;
  // Keys are logged on arrival and then passed to the control's original procedure. There is one
  // saved procedure, so this log serves one control at a time.
  static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_KEYDOWN) keys.push_back(w);
    return CallWindowProcW(original, h, m, w, l);
  }
};

TEST_F(FramedWindowTest, RegisteredEscapeIsRoutedAwayFromTheEditControl) {
  HWND edit = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE, 10, 40, 100, 20,
                              window_.Hwnd(), nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(edit, nullptr);
  KeyLog::keys.clear();
  KeyLog::original = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&KeyLog::Proc)));
  auto press = [&](WPARAM key) {
    // The key is posted because a message hook sees what is taken from the queue; a sent message
    // would go straight to the control and bypass the routing.
    PostMessageW(edit, WM_KEYDOWN, key, 0);
    Pump();
  };
  RegisterDialogKeys(window_.Hwnd(), kDialogKeyTab);
  press(VK_ESCAPE);  // Only Tab registered: Escape reaches the edit control.
  ASSERT_EQ(KeyLog::keys.size(), 1u);
  EXPECT_EQ(KeyLog::keys[0], static_cast<WPARAM>(VK_ESCAPE));
  // Registering the same window again changes its key set in place; no unregistering is needed in
  // between.
  RegisterDialogKeys(window_.Hwnd(), kDialogKeyTab | kDialogKeyEscape);
  press(VK_ESCAPE);  // Now handed to IsDialogMessageW: never a WM_KEYDOWN.
  EXPECT_EQ(KeyLog::keys.size(), 1u);
  UnregisterDialogKeys(window_.Hwnd());
  press(VK_ESCAPE);
  // The count goes up again, which shows that unregistering gives Escape back to the control.
  EXPECT_EQ(KeyLog::keys.size(), 2u);
  DestroyWindow(edit);
}

// Builds the input command that moves the pointer to the middle of a client rectangle, in screen
// coordinates. The close button at 554 to 600 by 0 to 32 gives client point 577, 16; a rectangle
// of zero size stands for a single point.
std::wstring PointerTo(HWND window, const RECT& client) {
  POINT p{(client.left + client.right) / 2, (client.top + client.bottom) / 2};
  ClientToScreen(window, &p);
  return L"mousemove " + std::to_wstring(p.x) + L" " + std::to_wstring(p.y);
}

// The real pointer on the caption buttons: a press on close released over
// minimize does nothing; maximize and restore toggle; close closes.
TEST_F(FramedWindowTest, RealCaptionButtonClicksActOnlyWhereTheyAreReleased) {
  // The handle is kept in a local so that IsWindow can still be asked about it after the window
  // has closed.
  HWND hwnd = window_.Hwnd();
  // Clicking in the content first brings the window to the foreground, so the later caption clicks
  // do not also have to activate it.
  ASSERT_TRUE(ixo_test::SendInputAndWait(PointerTo(hwnd, RECT{300, 200, 300, 200}) + L" click 1"));
  ASSERT_TRUE(ixo_test::WaitForForeground(hwnd));

  IxoCustomFrame& frame = window_.frame();
  ASSERT_TRUE(ixo_test::SendInputAndWait(PointerTo(hwnd, frame.ButtonRect(4)) + L" mousedown 1 " +
                                         PointerTo(hwnd, frame.ButtonRect(2)) + L" mouseup 1"));
  // The checks below expect that nothing happened, so they prove something only once posted
  // messages have been handled.
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(window_.closes, 0);
  EXPECT_FALSE(IsIconic(hwnd));
  EXPECT_FALSE(IsZoomed(hwnd));
  EXPECT_EQ(frame.pressed_part(), 0);

  ASSERT_TRUE(ixo_test::SendInputAndWait(PointerTo(hwnd, frame.ButtonRect(3)) + L" click 1"));
  ASSERT_TRUE(ixo_test::WaitForState([&] { return IsZoomed(hwnd) != FALSE; },
                                     "the maximize button to maximize the window"));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  // The button's rectangle is read again because maximizing changed the window's width and moved
  // the button.
  ASSERT_TRUE(ixo_test::SendInputAndWait(PointerTo(hwnd, frame.ButtonRect(3)) + L" click 1"));
  ASSERT_TRUE(ixo_test::WaitForState([&] { return !IsZoomed(hwnd); },
                                     "the restore button to restore the window"));
  EXPECT_FALSE(IsIconic(hwnd));
  EXPECT_EQ(window_.closes, 0);

  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  ASSERT_TRUE(ixo_test::SendInputAndWait(PointerTo(hwnd, frame.ButtonRect(4)) + L" click 1"));
  ASSERT_TRUE(ixo_test::WaitForState([&] { return !IsWindow(hwnd); },
                                     "the close button to close the window"));
  EXPECT_EQ(window_.closes, 1);
}

// The keys each edit control of a test window receives.
struct EditKeys {
  static inline std::map<HWND, std::vector<WPARAM>> keys;
  static inline std::map<HWND, WNDPROC> original;
  static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_KEYDOWN) keys[h].push_back(w);
    // Each control's own procedure is looked up by handle, so Add must have stored it before
    // messages come through here.
    return CallWindowProcW(original[h], h, m, w, l);
  }
  // Returns null and records nothing if the control cannot be created. The control sits at y 48,
  // below the 32 pixel band, so clicks reach it and not the caption.
  static HWND Add(HWND parent) {
    HWND edit = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 48, 200,
                                24, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!edit) return nullptr;
    original[edit] = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Proc)));
    return edit;
  }
  static bool Got(HWND edit, WPARAM key) {
    const auto& got = keys[edit];
    return std::find(got.begin(), got.end(), key) != got.end();
  }
};

// Two framed windows with dialog keys of their own: real keys typed into
// each window's edit control follow that window's keys alone, and the
// first window's end keeps the routing of the second.
TEST(DialogKeysInputTest, EachWindowsKeysDecideAndOneWindowsEndKeepsTheOthers) {
  DemoFramed escapeOnly;
  DemoFramed tabOnly;
  WindowClassSpec spec;
  spec.className = L"IxoFramedTestWindow";
  spec.cursor = IDC_ARROW;
  IxoFrameOptions options;
  // The keys are given at creation, so the window registers them itself. The same options object
  // is changed and reused for the second window.
  options.dialogKeys = kDialogKeyEscape;
  ASSERT_NE(escapeOnly.Create(spec, 0, WS_CAPTION | WS_SYSMENU | WS_POPUP,
                              RECT{60, 320, 460, 520}, nullptr, L"Escape", options),
            nullptr);
  options.dialogKeys = kDialogKeyTab;
  ASSERT_NE(tabOnly.Create(spec, 0, WS_CAPTION | WS_SYSMENU | WS_POPUP, RECT{500, 320, 900, 520},
                           nullptr, L"Tab", options),
            nullptr);
  HWND escapeEdit = EditKeys::Add(escapeOnly.Hwnd());
  HWND tabEdit = EditKeys::Add(tabOnly.Hwnd());
  ASSERT_TRUE(escapeEdit && tabEdit);
  ShowWindow(escapeOnly.Hwnd(), SW_SHOWNORMAL);
  ShowWindow(tabOnly.Hwnd(), SW_SHOWNORMAL);
  ASSERT_TRUE(ixo_test::WaitForPainted(escapeOnly.Hwnd()));

  // Each window holds back the key it registered and lets the other through. The tests for both
  // windows use both keys, so a single shared key set would fail some row.
  struct Case {
    HWND edit;
    const wchar_t* key;
    WPARAM vk;
    bool reachesTheEdit;
  } cases[] = {
      {escapeEdit, L"Escape", VK_ESCAPE, false},
      {escapeEdit, L"Tab", VK_TAB, true},
      {tabEdit, L"Escape", VK_ESCAPE, true},
      {tabEdit, L"Tab", VK_TAB, false},
  };
  auto type = [](const Case& c) {
    RECT box{};
    GetClientRect(c.edit, &box);
    // The control is clicked only if it lacks the focus, and the key is typed only once focus has
    // arrived; otherwise it could go to the other window.
    if (GetFocus() != c.edit &&
        (!ixo_test::SendInputAndWait(PointerTo(c.edit, box) + L" click 1") ||
         !ixo_test::WaitForFocusIn(c.edit))) {
      return false;
    }
    // Cleared just before typing, so a key logged for an earlier row cannot count for this one.
    EditKeys::keys[c.edit].clear();
    // The cast gives this return the same type as the plain false above, which the lambda's
    // deduced return type requires.
    return static_cast<bool>(ixo_test::SendInputAndWait(std::wstring(L"key ") + c.key));
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(type(c)) << c.key;
    EXPECT_EQ(EditKeys::Got(c.edit, c.vk), c.reachesTheEdit)
        << (c.edit == escapeEdit ? "escape window, " : "tab window, ") << c.key;
  }

  escapeOnly.Destroy();
  for (const Case& c : cases) {
    // The first window's edit control was destroyed with its parent, so only the rows of the
    // remaining window are repeated.
    if (c.edit != tabEdit) continue;
    ASSERT_TRUE(type(c)) << c.key;
    EXPECT_EQ(EditKeys::Got(c.edit, c.vk), c.reachesTheEdit)
        << "tab window alone, " << c.key;
  }
  EditKeys::keys.clear();
  EditKeys::original.clear();
}

}  // namespace
}  // namespace ixo_client
