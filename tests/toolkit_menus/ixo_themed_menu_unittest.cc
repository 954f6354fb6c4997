/*
 * Checks how windows are revealed and how themed popup menus are placed, sized and driven by keys.
 * Reveal tests move a fake time by hand and tick the frame clock themselves, so each fade step is
 * exact. Menu tests open real menus; tracking a menu blocks, so a timer on the owner window does
 * the work from inside the menu's loop. The clock's manual mode is shared between tests, and those
 * that need real motion turn it off and then on again.
 */
#include "ixo_themed_menu.h"

#include "ixo_frame_clock.h"
#include "ixo_menu.h"
#include "ixo_placement.h"
#include "ixo_system_helpers.h"
#include "ixo_theme.h"
#include "common/ixo_test_util.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <functional>
#include <thread>
#include <vector>

namespace ixo_client {
namespace {

// The time in milliseconds that the frame clock reads through FakeNow. It moves only when a test
// sets it.
double g_now = 0;
double FakeNow() { return g_now; }

IxoPalette MenuPalette() {
  IxoPalette p;
  p.ink = RGB(240, 240, 240);
  p.popupBackground = RGB(32, 32, 36);
  p.accent = RGB(80, 140, 255);
  p.danger = RGB(255, 90, 90);
  p.dark = true;
  return p;
}

// A plain top-level window whose paint and timer handling tests set.
class TestWindow {
 public:
  explicit TestWindow(DWORD style = WS_POPUP, int width = 280, int height = 140) {
    // A window class can be registered only once under a name, so the static keeps the first
    // result for every later window.
    static const bool registered = [] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = Proc;
      wc.hInstance = GetModuleHandleW(nullptr);
      wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
      wc.lpszClassName = L"IxoMenusTestWindow";
      return RegisterClassW(&wc) != 0;
    }();
    EXPECT_TRUE(registered);
    hwnd_ = CreateWindowExW(0, L"IxoMenusTestWindow", L"test", style, 100, 100, width, height,
                            nullptr, nullptr, GetModuleHandleW(nullptr), this);
  }
  ~TestWindow() {
    // A test or the code it runs may already have destroyed the window.
    if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
  }
  HWND hwnd() const { return hwnd_; }

  // Called for both WM_PAINT and WM_PRINTCLIENT, so a capture that asks the window to print itself
  // gets the same picture as the screen. Left empty, the window shows just its white background.
  std::function<void(HDC)> paint;
  // Called once for each SetTimer. It has to set the timer again itself if it wants another call.
  std::function<void()> timer;
  IxoPalette palette = MenuPalette();

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // The object pointer arrives with this message. Anything sent earlier finds no object and goes
    // to the default handling, as does this message itself, whose default answer lets the creation
    // continue.
    if (msg == WM_NCCREATE) {
      SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams));
    }
    auto* self = reinterpret_cast<TestWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self) {
      switch (msg) {
        case WM_PAINT: {
          PAINTSTRUCT ps;
          HDC dc = BeginPaint(hwnd, &ps);
          if (self->paint) self->paint(dc);
          EndPaint(hwnd, &ps);
          return 0;
        }
        case WM_PRINTCLIENT:
          if (self->paint) self->paint(reinterpret_cast<HDC>(wp));
          return 0;
        case WM_TIMER:
          // Killed before the callback runs, so that the callback can start a timer with the same
          // id. In the other order the new timer would be killed at once and RunPolling would stop
          // after one step.
          KillTimer(hwnd, wp);
          if (self->timer) self->timer();
          return 0;
        case WM_MEASUREITEM:
          // These menu messages count as handled only when the helper says so; otherwise they fall
          // through to the default handling.
          if (MeasureMenuItem(hwnd, reinterpret_cast<MEASUREITEMSTRUCT*>(lp))) return TRUE;
          break;
        case WM_DRAWITEM:
          if (DrawMenuItem(hwnd, reinterpret_cast<DRAWITEMSTRUCT*>(lp), self->palette)) return TRUE;
          break;
        case WM_MENUCHAR: {
          // The low word of wParam is the typed character and lParam is the menu. Zero means no
          // item matched, and the system then gives its usual answer.
          LRESULT r = MenuCharToItem(reinterpret_cast<HMENU>(lp), LOWORD(wp));
          if (r) return r;
          break;
        }
      }
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
  }
  HWND hwnd_ = nullptr;
};

// Takes what is queued now and returns without waiting for more.
void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// Also answers 0 when the window has no layered attributes to read, so a 0 alone does not show
// that the window is layered.
BYTE AlphaOf(HWND window) {
  BYTE alpha = 0;
  DWORD flags = 0;
  COLORREF key = 0;
  GetLayeredWindowAttributes(window, &key, &alpha, &flags);
  return alpha;
}

class IxoRevealTest : public ::testing::Test {
 protected:
  void SetUp() override {
    IxoFrameClock::SetManualTicksForTesting(true);
    IxoFrameClock::SetTimeSourceForTesting(FakeNow);
    g_now = 1000;
  }
  void TearDown() override { IxoFrameClock::SetTimeSourceForTesting(nullptr); }
  // The time is set before the tick, since the tick reads it through FakeNow.
  void TickAt(double now) {
    g_now = now;
    IxoFrameClock::ForCurrentThread().Tick();
  }
};

TEST(IxoRevealMathTest, PaintedContentNeedsOneSampleUnlikeTheCentre) {
  std::vector<uint32_t> flat(70 * 70, 0xFFFFFFFF);
  EXPECT_FALSE(HasPaintedContent(flat.data(), 70, 70));
  std::vector<uint32_t> marked = flat;
  // Sample 6 of 7 on a side of 70 falls on pixel 6 * 70 / 7 = 60, so this marks pixel (60, 60), at
  // index 4260.
  marked[(6 * 70 / 7) * 70 + 6 * 70 / 7] = 0xFF000000;  // sample (6, 6)
  EXPECT_TRUE(HasPaintedContent(marked.data(), 70, 70));
  std::vector<uint32_t> off_grid = flat;
  // Pixel (3, 3) lies between the samples, so a mark there goes unnoticed.
  off_grid[3 * 70 + 3] = 0xFF000000;
  EXPECT_FALSE(HasPaintedContent(off_grid.data(), 70, 70));
  EXPECT_FALSE(HasPaintedContent(nullptr, 70, 70));
}

// Times before the start or past the end hold the end values, so a late tick cannot overshoot.
TEST(IxoRevealMathTest, FadeIsCubicEaseOutOver160Ms) {
  EXPECT_EQ(RevealFadeAlpha(0), 0);
  EXPECT_EQ(RevealFadeAlpha(80), 223);  // (1 - 0.125) * 255 = 223.1
  EXPECT_EQ(RevealFadeAlpha(160), 255);
  EXPECT_EQ(RevealFadeAlpha(500), 255);
  EXPECT_EQ(RevealFadeAlpha(-5), 0);
}

TEST(IxoRevealMathTest, MenusAreClampedOnlyOnAxesWhereTheyFit) {
  const RECT work{0, 0, 1000, 700};
  struct Case {
    POINT at;
    SIZE size;
    POINT expected;
  } cases[] = {
      {{900, 650}, {200, 100}, {800, 600}},
      {{-20, -5}, {200, 100}, {0, 0}},
      {{50, 300}, {200, 900}, {50, 300}},    // taller than the work area: kept
      {{950, 20}, {1200, 100}, {950, 20}},   // wider: kept
      {{10, 10}, {200, 100}, {10, 10}},
  };
  for (const Case& c : cases) {
    // Each axis is decided by itself. In the first case 900 + 200 passes 1000, so x becomes 800,
    // and 650 + 100 passes 700, so y becomes 600. A menu 900 high does not fit in 700, so its y
    // stays at 300.
    POINT p = ClampMenuPosition(c.at, c.size, work);
    EXPECT_EQ(p.x, c.expected.x);
    EXPECT_EQ(p.y, c.expected.y);
  }
}

TEST(IxoRevealMathTest, ATrackedPopupOpensAtItsAnchorOnTheSideWithRoom) {
  const RECT work{0, 0, 1000, 700};
  struct Case {
    const char* what;
    POINT anchor;
    UINT flags;
    SIZE size;
    POINT expected;
  } cases[] = {
      {"right-aligned with room on the left", {600, 60}, TPM_RIGHTALIGN, {300, 500}, {300, 60}},
      {"right-aligned near the left edge opens rightwards", {250, 60}, TPM_RIGHTALIGN, {380, 500},
       {250, 60}},
      {"left-aligned near the right edge opens leftwards", {900, 60}, 0, {300, 500}, {600, 60}},
      {"no room below opens above", {400, 650}, 0, {200, 300}, {400, 350}},
      {"wider than the work area stays at the anchor", {500, 300}, 0, {1200, 200}, {500, 300}},
      // Taller than either side and than the work area: kept where proposed.
      {"taller than the work area", {100, 350}, 0, {200, 900}, {100, 40}},
      // Neither side has room: where proposed, pushed inside the work area.
      {"room on neither side", {400, 350}, 0, {200, 600}, {400, 40}},
      {"bottom-aligned opens above although there is room below", {400, 400}, TPM_BOTTOMALIGN,
       {200, 150}, {400, 250}},
      {"bottom-aligned without room above opens below", {400, 100}, TPM_BOTTOMALIGN, {200, 150},
       {400, 100}},
      {"bottom-aligned with room on neither side", {400, 350}, TPM_BOTTOMALIGN, {200, 600},
       {400, 40}},
      {"centred keeps the proposed left, clamped", {900, 60}, TPM_CENTERALIGN, {300, 200},
       {700, 60}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The proposed top is 40, which no anchor uses, so a result of 40 shows that the proposal was
    // taken. With a 300 high menu anchored at 650, 950 passes the bottom and the menu opens at
    // 350. With 600 at 350 neither 950 nor -250 fits, so the proposed 40 is used, and 640 stays
    // inside.
    const POINT p = PlaceMenuAtAnchor(c.anchor, c.flags, POINT{c.anchor.x, 40}, c.size, work);
    EXPECT_EQ(p.x, c.expected.x);
    EXPECT_EQ(p.y, c.expected.y);
  }
}

TEST_F(IxoRevealTest, FlatWindowFadesInAfterTheWaitForContent) {
  // The window has no paint callback, so it stays one flat colour and the reveal has to wait out
  // its limit.
  TestWindow window;
  FadeInWindow(window.hwnd(), nullptr);
  ASSERT_TRUE(IsRevealing(window.hwnd()));
  // The window is already layered and fully transparent before it is first shown, so it cannot
  // flash up.
  EXPECT_TRUE(GetWindowLongPtrW(window.hwnd(), GWL_EXSTYLE) & WS_EX_LAYERED);
  EXPECT_EQ(AlphaOf(window.hwnd()), 0);
  TickAt(1000);  // hidden: waits
  ShowWindow(window.hwnd(), SW_SHOWNOACTIVATE);
  Pump();
  TickAt(1010);
  TickAt(1020);
  // Only 190 ms after the first tick that found the window visible, so it must still be
  // transparent.
  TickAt(1200);
  EXPECT_TRUE(IsRevealing(window.hwnd()));
  EXPECT_EQ(AlphaOf(window.hwnd()), 0);
  TickAt(1270);  // 250 ms after the wait began: the fade starts
  // 80 ms into the fade that began at 1270; the tick at 1430 makes it 160 ms and completes it.
  TickAt(1350);
  EXPECT_EQ(AlphaOf(window.hwnd()), RevealFadeAlpha(80));
  TickAt(1430);
  EXPECT_EQ(AlphaOf(window.hwnd()), 255);
  EXPECT_FALSE(IsRevealing(window.hwnd()));
  // The origin outlives the reveal, as a later fly-out needs it.
  EXPECT_TRUE(HasRevealOriginForTesting(window.hwnd()));
}

TEST_F(IxoRevealTest, PaintedWindowIsShownOnceContentAppears) {
  TestWindow window;
  window.paint = [](HDC dc) {
    // Black over the upper half only, against the white background, gives the window content that
    // is not uniform.
    RECT r{0, 0, 280, 70};
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  };
  POINT origin{5, 5};
  FadeInWindow(window.hwnd(), &origin);
  ShowWindow(window.hwnd(), SW_SHOWNOACTIVATE);
  UpdateWindow(window.hwnd());
  TickAt(1000);
  EXPECT_TRUE(IsRevealing(window.hwnd()));
  TickAt(1016);
  // A card flight carries the window in. The flight thread's clock does not
  // tick under this test's hand-driven clock, so the flight's time-out
  // shows the window.
  EXPECT_TRUE(IsRevealing(window.hwnd()));
  TickAt(1016 + 1300);
  EXPECT_FALSE(IsRevealing(window.hwnd()));
  EXPECT_EQ(AlphaOf(window.hwnd()), 255);
}

TEST_F(IxoRevealTest, DestroyedWindowDropsItsRevealAndOrigin) {
  HWND gone = nullptr;
  {
    TestWindow window;
    // Kept apart from the window object because the checks run after its destructor. Windows may
    // reuse a handle, so a leftover entry could attach itself to an unrelated new window.
    gone = window.hwnd();
    FadeInWindow(gone, nullptr);
    ASSERT_TRUE(IsRevealing(gone));
  }
  TickAt(1000);
  EXPECT_FALSE(IsRevealing(gone));
  EXPECT_FALSE(HasRevealOriginForTesting(gone));
}

TEST_F(IxoRevealTest, FlyOutDuringRevealOnlyCancelsIt) {
  TestWindow window;
  TestWindow never;
  FlyOutWindow(never.hwnd());  // never revealed: nothing
  EXPECT_FALSE(HasRevealOriginForTesting(never.hwnd()));
  FadeInWindow(window.hwnd(), nullptr);
  // Called before any tick, while the reveal is still waiting. Cancelling has to drop the origin
  // too, or a later fly-out would find it.
  FlyOutWindow(window.hwnd());
  EXPECT_FALSE(IsRevealing(window.hwnd()));
  EXPECT_FALSE(HasRevealOriginForTesting(window.hwnd()));
  // A null window has to be accepted quietly; returning from the call is the whole check.
  FadeInWindow(nullptr, nullptr);
}

// A window the reveal cannot make transparent shows normally, unanimated,
// with the extended style it had.
TEST_F(IxoRevealTest, AFailedLayeredAlphaLeavesTheWindowAsItWas) {
  // Makes the reveal's attempt to set the alpha fail. The replacement stays in force for the whole
  // process until it is reset at the end of the test.
  SetLayeredAttributesForTesting([](HWND, COLORREF, BYTE, DWORD) -> BOOL {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  });
  struct Case {
    const char* what;
    bool layered_before;
  };
  for (const Case& c : {Case{"plain window", false}, Case{"already layered", true}}) {
    SCOPED_TRACE(c.what);
    TestWindow window;
    if (c.layered_before) {
      SetWindowLongPtrW(window.hwnd(), GWL_EXSTYLE,
                        GetWindowLongPtrW(window.hwnd(), GWL_EXSTYLE) | WS_EX_LAYERED);
      // Calls the system function directly, which the replacement does not affect, so this window
      // really is layered beforehand.
      ASSERT_TRUE(SetLayeredWindowAttributes(window.hwnd(), 0, 255, LWA_ALPHA));
    }
    const LONG_PTR before = GetWindowLongPtrW(window.hwnd(), GWL_EXSTYLE);
    FadeInWindow(window.hwnd(), nullptr);
    EXPECT_FALSE(IsRevealing(window.hwnd()));
    // Comparing the whole style covers both directions: a layered bit added by the reveal must be
    // gone, and one that was there before must remain.
    EXPECT_EQ(GetWindowLongPtrW(window.hwnd(), GWL_EXSTYLE), before);
  }
  SetLayeredAttributesForTesting(nullptr);
}

// Builds one menu of seven positions with headers at both ends and separators inside. Item ids
// differ from positions: First is id 2 at position 1. Tracking returns ids, while the selection
// recorder collects positions.
class IxoThemedMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    IxoFrameClock::SetManualTicksForTesting(true);
    ShowWindow(owner_.hwnd(), SW_SHOW);
    // Real keys go to the foreground window, so the owner has to be in front before a menu opens.
    SetForegroundWindow(owner_.hwnd());
    Pump();
    menu_ = CreatePopupMenu();
    MenuItemData* head = builder_.AddItem(menu_, 1, L"Header", nullptr, true);
    head->isHeader = true;
    builder_.AddItem(menu_, 2, L"&First", nullptr, true);
    builder_.AddSeparator(menu_);
    builder_.AddItem(menu_, 3, L"Second\tCtrl+S", nullptr, true)->subtitle = L"A second line";
    builder_.AddItem(menu_, 4, L"&Last", nullptr, true)->isDanger = true;
    builder_.AddSeparator(menu_);
    MenuItemData* foot = builder_.AddItem(menu_, 5, L"Footer", nullptr, true);
    foot->isHeader = true;
    ApplyMenuBackground(menu_, owner_.palette);
  }
  void TearDown() override {
    // Clearing takes the menu handle, so it must happen before the menu is destroyed.
    builder_.Clear(menu_);
    DestroyMenu(menu_);
  }
  // Opens the menu and, from inside its loop, presses the keys.
  UINT Run(std::vector<UINT> keys, const std::wstring& screenshot = L"",
           POINT at = POINT{160, 160}) {
    // Has to be in place before tracking starts, since that call does not return until the menu
    // closes. The arguments are captured by copy because the callback stays stored in the window
    // after this method returns.
    owner_.timer = [this, keys, screenshot] {
      // The class name of the system's popup menu windows.
      HWND popup = FindWindowW(L"#32768", nullptr);
      if (popup && !screenshot.empty()) {
        saved_ = CaptureWindowToPng(popup, RECT{}, L"", screenshot);
      }
      // Posted to the owner because the menu's loop takes its keys from this thread's queue. A
      // screenshot is taken before this, so it shows the menu as it opened.
      for (UINT key : keys) PostMessageW(owner_.hwnd(), WM_KEYDOWN, key, 0);
    };
    SetTimer(owner_.hwnd(), 7, 150, nullptr);
    // With TPM_RETURNCMD the result is the chosen item's id, or 0 when the menu closed without a
    // choice.
    return static_cast<UINT>(TrackThemedPopupMenu(menu_, TPM_RETURNCMD, at.x, at.y,
                                                  0, owner_.hwnd(), nullptr));
  }
  // Opens the menu and, from inside its loop every 20 ms, calls `step` until
  // it answers true; a menu still open after 5 s is closed.
  UINT RunPolling(const std::function<bool()>& step) {
    const ULONGLONG start = GetTickCount64();
    owner_.timer = [this, step, start] {
      if (step()) return;
      if (GetTickCount64() - start > 5000) {
        EndMenu();
        return;
      }
      // The window procedure kills the timer on each firing, so every further step needs a new
      // one.
      SetTimer(owner_.hwnd(), 7, 20, nullptr);
    };
    SetTimer(owner_.hwnd(), 7, 20, nullptr);
    return static_cast<UINT>(
        TrackThemedPopupMenu(menu_, TPM_RETURNCMD, 160, 160, 0, owner_.hwnd(), nullptr));
  }
  TestWindow owner_{WS_OVERLAPPEDWINDOW, 400, 300};
  OwnerDrawMenu builder_;
  HMENU menu_ = nullptr;
  // Stays false when no popup was found, when the capture failed or when no screenshot was asked
  // for.
  bool saved_ = false;
};

// The menu window's own answer to a selection request is the system's; the
// tests watch what the Home/End filter asks of it (Wine's menu windows ignore
// the request, so a key press alone does not show it there).
std::vector<WPARAM>* g_selections = nullptr;
// This kind of hook sees messages that are sent, not posted, before the window gets them. It only
// notes the wanted position and passes each call on, so the menu behaves as usual.
LRESULT CALLBACK RecordSelections(int code, WPARAM wp, LPARAM lp) {
  const auto* call = reinterpret_cast<const CWPSTRUCT*>(lp);
  if (code == HC_ACTION && call && call->message == 0x01E5 && g_selections) {
    g_selections->push_back(call->wParam);
  }
  return CallNextHookEx(nullptr, code, wp, lp);
}

// Collects selection requests on the current thread for one scope. The hook can reach only one
// list, through a global, so two recorders must not be alive at once.
class SelectionRecorder {
 public:
  SelectionRecorder() {
    g_selections = &selections;
    hook_ = SetWindowsHookExW(WH_CALLWNDPROC, RecordSelections, nullptr, GetCurrentThreadId());
  }
  ~SelectionRecorder() {
    // The hook goes first, so it cannot run between the two steps; the global is then cleared
    // before the list it points to is destroyed.
    UnhookWindowsHookEx(hook_);
    g_selections = nullptr;
  }
  std::vector<WPARAM> selections;

 private:
  HHOOK hook_;
};

TEST_F(IxoThemedMenuTest, EndAndHomeSelectTheEdgeItemsThatAreNoHeaderOrSeparator) {
  SelectionRecorder recorder;
  // Escape comes last to close the menu. End has to pass over the footer and its separator to
  // reach position 4, and Home over the header to reach 1.
  EXPECT_EQ(Run({VK_END, VK_HOME, VK_ESCAPE}), 0u);
  // Positions: 0 header, 1 First, 2 separator, 3 Second, 4 Last, 5 separator, 6 footer.
  ASSERT_EQ(recorder.selections.size(), 2u);
  EXPECT_EQ(recorder.selections[0], 4u);
  EXPECT_EQ(recorder.selections[1], 1u);
}

// The same keys pressed for real while the menu runs its own loop: the
// menu's key filter sees them there, and Escape then closes the menu.
TEST_F(IxoThemedMenuTest, RealEndAndHomeInTheOpenMenuSelectTheEdgeItems) {
  // Away from the menu, so hovering selects nothing.
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove 20 20"));
  Pump();
  SelectionRecorder recorder;
  // A plain bool is enough, because it is read only after the thread has been joined.
  bool typed = false;
  std::thread typist;
  const UINT chosen = RunPolling([&] {
    // Polls until the popup exists, so the keys are not sent before there is a menu to take them.
    if (!FindWindowW(L"#32768", nullptr)) return false;
    // Typed from another thread so this one keeps running the menu.
    typist = std::thread([&typed] { typed = ixo_test::RunXdotool(L"key End Home Escape"); });
    return true;
  });
  if (typist.joinable()) typist.join();
  ASSERT_TRUE(typed);
  EXPECT_EQ(chosen, 0u) << "Escape closed the menu without a choice";
  // Positions: 0 header, 1 First, 2 separator, 3 Second, 4 Last, 5 separator, 6 footer.
  EXPECT_EQ(recorder.selections, (std::vector<WPARAM>{4u, 1u}));
}

TEST_F(IxoThemedMenuTest, SelectEdgeItemFindsNothingWithoutAnOpenMenu) {
  EXPECT_FALSE(SelectEdgeItem(true));
  EXPECT_FALSE(SelectEdgeItem(false));
}

TEST_F(IxoThemedMenuTest, MnemonicChoosesItsItem) {
  // The letter matches the marked L of the item with id 4, so the menu closes with that id and no
  // Enter is needed.
  EXPECT_EQ(Run({'L'}), 4u);
}

// Items shrink only when the menu is taller than the monitor's work area,
// wherever on it the menu opens.
TEST_F(IxoThemedMenuTest, LongMenusAreShrunkWhenTheyOpen) {
  MONITORINFO info{sizeof(info)};
  GetMonitorInfoW(MonitorFromPoint(POINT{160, 160}, MONITOR_DEFAULTTONEAREST), &info);
  // The counts below assume rows of 34 pixels. For a work area of 1040 the first case has 40 rows,
  // or 1360 pixels, which is too tall. The second has 29 rows, or 986 pixels, which fits the area
  // but not the quarter of it below the opening point.
  const int work = info.rcWork.bottom - info.rcWork.top;
  struct Case {
    const char* what;
    int count;
    int y;
    bool shrinks;
  };
  const Case cases[] = {
      {"taller than the work area", work / 34 + 10, static_cast<int>(info.rcWork.top) + 160, true},
      {"taller than the room below only", (work - 12) / 34 - 1,
       static_cast<int>(info.rcWork.top) + work * 3 / 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    builder_.Clear(menu_);
    for (int i = 0; i < c.count; ++i) builder_.AddItem(menu_, 100 + i, L"Row", nullptr, true);
    // Zero means that the row keeps its normal height.
    EXPECT_EQ(MenuItemDataAt(menu_, 0)->heightOverride, 0);
    EXPECT_EQ(Run({VK_ESCAPE}, L"", POINT{160, c.y}), 0u);
    const int override0 = MenuItemDataAt(menu_, 0)->heightOverride;
    if (c.shrinks) {
      // Shrunk rows stay readable: at least 24 pixels, and less than the usual 34.
      EXPECT_GE(override0, 24);
      EXPECT_LT(override0, 34);
    } else {
      EXPECT_EQ(override0, 0);
    }
  }
}

TEST_F(IxoThemedMenuTest, EscapeAnswersNothing) {
  EXPECT_EQ(Run({VK_ESCAPE}), 0u);
}

// Real keys typed while the menu still flies in (its card is under the
// pointer) reach the menu; a menu that never hears them is ended after 3 s.
TEST_F(IxoThemedMenuTest, KeysTypedDuringTheFlyInReachTheMenu) {
  // The fly-in has to move in real time here, or there would be no flight for the keys to arrive
  // in.
  IxoFrameClock::SetManualTicksForTesting(false);
  struct Case {
    const wchar_t* keys;
    UINT expected;
  };
  for (const Case& c : {Case{L"l", 4u}, Case{L"f", 2u}, Case{L"Escape", 0u}}) {
    SCOPED_TRACE(c.keys);
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove 170 170"));
    Pump();
    const std::wstring keys = c.keys;
    bool typed = false;
    bool flying = false;
    std::thread typist;
    // Serves two timers. The first call, after 50 ms, notes whether the menu is still flying in
    // and starts the typing; a second call means that the 3 s limit ran out, and it ends the menu.
    owner_.timer = [this, keys, &typed, &flying, &typist] {
      if (typed) {
        EndMenu();
        return;
      }
      typed = true;
      flying = IsRevealing(FindWindowW(L"#32768", nullptr));
      // Typed from another thread so this one keeps running the fly-in.
      typist = std::thread([keys] { ixo_test::RunXdotool(L"key " + keys); });
      SetTimer(owner_.hwnd(), 8, 3000, nullptr);
    };
    SetTimer(owner_.hwnd(), 7, 50, nullptr);
    const ULONGLONG start = GetTickCount64();
    const UINT chosen = static_cast<UINT>(
        TrackThemedPopupMenu(menu_, TPM_RETURNCMD, 160, 160, 0, owner_.hwnd(), nullptr));
    // If the keys closed the menu, the limit timer is still pending. It would later run the next
    // case's callback too early, or touch locals of this pass that no longer exist.
    KillTimer(owner_.hwnd(), 8);
    if (typist.joinable()) typist.join();
    EXPECT_TRUE(flying);
    EXPECT_EQ(chosen, c.expected);
    // Below the 3 s limit, so the menu was ended by the keys. For Escape this is the real check,
    // since ending the menu by force gives 0 as well.
    EXPECT_LT(GetTickCount64() - start, 2500u);
  }
  IxoFrameClock::SetManualTicksForTesting(true);
}

// Only the popup a call opens is revealed: a submenu opened from it with real
// keys shows at once and keeps no origin, while closing the menu hands the
// popup's origin to its fly-out.
TEST_F(IxoThemedMenuTest, ASubmenuIsNotRevealedAndClosingTheMenuTakesThePopupsOrigin) {
  IxoFrameClock::SetManualTicksForTesting(false);
  builder_.Clear(menu_);
  HMENU sub = CreatePopupMenu();
  builder_.AddItem(sub, 11, L"Inner one", nullptr, true);
  builder_.AddItem(sub, 12, L"Inner two", nullptr, true);
  builder_.AddSubmenu(menu_, sub, L"&Open", nullptr, true);
  builder_.AddItem(menu_, 2, L"Other", nullptr, true);
  ApplyMenuBackground(menu_, owner_.palette);
  // Away from the menu, so hovering opens nothing.
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove 20 20"));
  Pump();

  // The submenu flags start as true, the values the test rejects, so they pass only if a submenu
  // was really seen and examined.
  struct Seen {
    HWND root = nullptr;
    bool rootHasOrigin = false;
    HWND submenu = nullptr;
    bool submenuRevealing = true;
    bool submenuHasOrigin = true;
  } seen;
  std::thread typist;
  const UINT chosen = RunPolling([&] {
    std::vector<HWND> open;
    // The callback is a plain function pointer and cannot capture, so the list travels through the
    // LPARAM.
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND w, LPARAM list) {
          wchar_t name[16] = {};
          if (IsWindowVisible(w) && GetClassNameW(w, name, 16) && wcscmp(name, L"#32768") == 0) {
            reinterpret_cast<std::vector<HWND>*>(list)->push_back(w);
          }
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&open));
    // No key has been sent yet, so the first menu window found is the popup itself. Down then
    // selects the item that holds the submenu, and Right opens it.
    if (!seen.root && !open.empty()) {
      seen.root = open.front();
      seen.rootHasOrigin = HasRevealOriginForTesting(seen.root);
      // Typed from another thread so this one keeps running the menu.
      typist = std::thread([] { ixo_test::RunXdotool(L"key Down Right"); });
    }
    for (HWND w : open) {
      if (seen.root && w != seen.root) {
        seen.submenu = w;
        seen.submenuRevealing = IsRevealing(w);
        seen.submenuHasOrigin = HasRevealOriginForTesting(w);
      }
    }
    if (!seen.submenu) return false;
    EndMenu();
    return true;
  });
  if (typist.joinable()) typist.join();
  // Restored before the assertions, because a failing ASSERT leaves the test at once and would
  // skip it.
  IxoFrameClock::SetManualTicksForTesting(true);
  EXPECT_EQ(chosen, 0u);
  ASSERT_NE(seen.root, nullptr);
  EXPECT_TRUE(seen.rootHasOrigin);
  ASSERT_NE(seen.submenu, nullptr) << "the keys did not open the submenu";
  EXPECT_FALSE(seen.submenuRevealing);
  EXPECT_FALSE(seen.submenuHasOrigin);
  // The handle is only compared with stored entries here, as the menu has already closed.
  EXPECT_FALSE(HasRevealOriginForTesting(seen.root));
}

TEST_F(IxoThemedMenuTest, ThemedMenuScreenshotIsWritten) {
  std::wstring dir;
  ASSERT_TRUE(GetExecutableDirectory(&dir));
  const std::wstring path = dir + L"\\ixo_themed_menu.png";
  // Removes the picture of an earlier run, so finding the file afterwards shows that this run
  // wrote it.
  DeleteFileW(path.c_str());
  EXPECT_EQ(Run({VK_DOWN, VK_ESCAPE}, path), 0u);
  EXPECT_TRUE(saved_);
  EXPECT_NE(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
}  // namespace ixo_client
