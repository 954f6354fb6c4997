#include "ixo_window_effects.h"

#include "common/ixo_state_waits.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>

namespace ixo_client {
namespace {

uint64_t g_now = 10000;
uint64_t FakeNow() { return g_now; }

class TargetWindow : public IxoWindow {
 public:
  ~TargetWindow() override { Destroy(); }
  void Paint(HDC dc, const RECT& r) override {
    HBRUSH brush = CreateSolidBrush(RGB(0, 128, 0));
    FillRect(dc, &r, brush);
    DeleteObject(brush);
  }
};

class RevealVeilTest : public ::testing::Test {
 protected:
  void SetUp() override {
    IxoRevealVeil::SetTickSourceForTesting(&FakeNow);
    g_now = 10000;
    WindowClassSpec spec;
    spec.className = L"IxoVeilTarget";
    ASSERT_NE(target_.Create(spec, 0, WS_POPUP | WS_VISIBLE, RECT{100, 100, 400, 300}, nullptr,
                             L""),
              nullptr);
    UpdateWindow(target_.Hwnd());
  }
  void TearDown() override { IxoRevealVeil::SetTickSourceForTesting(nullptr); }
  RECT Area() const { return RECT{120, 120, 320, 220}; }
  TargetWindow target_;
};

TEST_F(RevealVeilTest, CoveringAMinimizedOrHiddenTargetDoesNothing) {
  IxoRevealVeil veil;
  ShowWindow(target_.Hwnd(), SW_MINIMIZE);
  veil.Cover(target_.Hwnd(), Area(), /*fromWindowDc=*/true);
  EXPECT_EQ(veil.Hwnd(), nullptr);
  ShowWindow(target_.Hwnd(), SW_HIDE);
  veil.Cover(target_.Hwnd(), Area(), true);
  EXPECT_EQ(veil.Hwnd(), nullptr);
  ShowWindow(target_.Hwnd(), SW_SHOWNOACTIVATE);
  veil.Cover(target_.Hwnd(), RECT{10, 10, 10, 50}, true);  // Empty rectangle.
  EXPECT_EQ(veil.Hwnd(), nullptr);
  veil.Cover(nullptr, Area(), true);
  EXPECT_EQ(veil.Hwnd(), nullptr);
}

TEST_F(RevealVeilTest, CoverShowsAClickThroughVeilAboveTheTargetAndArmsBothTimers) {
  IxoRevealVeil veil;
  veil.Cover(target_.Hwnd(), Area(), true);
  HWND hwnd = veil.Hwnd();
  ASSERT_NE(hwnd, nullptr);
  wchar_t cls[32] = {};
  GetClassNameW(hwnd, cls, 32);
  EXPECT_STREQ(cls, L"IxoRevealVeil");
  EXPECT_EQ(GetWindow(hwnd, GW_OWNER), target_.Hwnd());
  if (!IsWindowVisible(hwnd)) GTEST_SKIP() << "layered update refused";
  EXPECT_TRUE(veil.timer().running());
  EXPECT_TRUE(veil.timer_queue_armed());
  EXPECT_EQ(SendMessageW(hwnd, WM_NCHITTEST, 0, 0), HTTRANSPARENT);
  EXPECT_EQ(SendMessageW(hwnd, WM_MOUSEACTIVATE, 0, 0), MA_NOACTIVATE);
  RECT r{};
  GetWindowRect(hwnd, &r);
  EXPECT_EQ(r.left, 120);
  EXPECT_EQ(r.right - r.left, 200);
  // The window timer lifts it.
  SendMessageW(hwnd, WM_TIMER, veil.timer().id(), 0);
  EXPECT_FALSE(IsWindowVisible(hwnd));
  EXPECT_FALSE(veil.timer().running());
  EXPECT_FALSE(veil.timer_queue_armed());
  EXPECT_TRUE(IsWindow(hwnd));  // Kept for the next cover.
}

// A cover over a second window takes a new veil window owned by it, shown
// right above it; the first window's veil goes.
TEST_F(RevealVeilTest, ACoverOfAnotherTargetReplacesTheVeilWindow) {
  TargetWindow other;
  WindowClassSpec spec;
  spec.className = L"IxoVeilTarget";
  ASSERT_NE(other.Create(spec, 0, WS_POPUP | WS_VISIBLE, RECT{450, 100, 650, 300}, nullptr, L""),
            nullptr);
  UpdateWindow(other.Hwnd());
  IxoRevealVeil veil;
  veil.Cover(target_.Hwnd(), Area(), true);
  HWND first = veil.Hwnd();
  ASSERT_NE(first, nullptr);
  const RECT otherArea{470, 120, 620, 260};
  veil.Cover(other.Hwnd(), otherArea, true);
  HWND second = veil.Hwnd();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_FALSE(IsWindow(first));
  EXPECT_EQ(GetWindow(second, GW_OWNER), other.Hwnd());
  if (!IsWindowVisible(second)) GTEST_SKIP() << "layered update refused";
  EXPECT_EQ(GetWindow(other.Hwnd(), GW_HWNDPREV), second);
  RECT r{};
  GetWindowRect(second, &r);
  EXPECT_TRUE(EqualRect(&r, &otherArea));
  veil.Cover(other.Hwnd(), otherArea, true);  // The same target keeps its veil.
  EXPECT_EQ(veil.Hwnd(), second);
}

TEST_F(RevealVeilTest, StaleLiftMessageOfAnEarlierCoverIsIgnored) {
  IxoRevealVeil veil;
  veil.Cover(target_.Hwnd(), Area(), true);
  HWND hwnd = veil.Hwnd();
  ASSERT_NE(hwnd, nullptr);
  if (!IsWindowVisible(hwnd)) GTEST_SKIP() << "layered update refused";
  g_now += 20;
  veil.Cover(target_.Hwnd(), Area(), true);  // Re-arms both timers.
  EXPECT_EQ(veil.Hwnd(), hwnd);
  g_now += 20;  // The first cover's message arrives 20 ms after the second.
  SendMessageW(hwnd, IxoRevealVeil::LiftMessage(), 0, 0);
  EXPECT_TRUE(IsWindowVisible(hwnd));
  g_now += 12;  // 32 ms after the second cover.
  SendMessageW(hwnd, IxoRevealVeil::LiftMessage(), 0, 0);
  EXPECT_FALSE(IsWindowVisible(hwnd));
}

// Counts the veil's queue-timer callbacks.
struct QueueCalls {
  static inline std::atomic<int> count{0};
  static void Count() { ++count; }
};

TEST_F(RevealVeilTest, VeilLiftsItselfAndDestructionLeavesNoMessageBehind) {
  IxoRevealVeil::SetTickSourceForTesting(nullptr);
  auto veil = std::make_unique<IxoRevealVeil>();
  veil->Cover(target_.Hwnd(), Area(), /*fromWindowDc=*/false);
  HWND hwnd = veil->Hwnd();
  ASSERT_NE(hwnd, nullptr);
  EXPECT_TRUE(ixo_test::WaitForState([&] { return !IsWindowVisible(hwnd); },
                                     "the veil to lift itself"));
  // Cover again and delete at once: the queue timer is gone with the object.
  QueueCalls::count = 0;
  IxoRevealVeil::SetQueueCallbackHookForTesting(&QueueCalls::Count);
  veil->Cover(target_.Hwnd(), Area(), false);
  ASSERT_TRUE(veil->timer_queue_armed());
  veil.reset();
  EXPECT_FALSE(IsWindow(hwnd));
  // A timer of the same queue armed after the veil's, with its delay, runs
  // after the veil's would have run.
  HANDLE ran = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE marker = nullptr;
  ASSERT_TRUE(CreateTimerQueueTimer(
      &marker, nullptr, [](void* event, BOOLEAN) { SetEvent(static_cast<HANDLE>(event)); }, ran,
      48, 0, WT_EXECUTEINTIMERTHREAD | WT_EXECUTEONLYONCE));
  EXPECT_EQ(WaitForSingleObject(ran, ixo_test::kStateWaitMs), WAIT_OBJECT_0);
  DeleteTimerQueueTimer(nullptr, marker, INVALID_HANDLE_VALUE);
  CloseHandle(ran);
  IxoRevealVeil::SetQueueCallbackHookForTesting(nullptr);
  EXPECT_EQ(QueueCalls::count.load(), 0);
  MSG msg;
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, IxoRevealVeil::LiftMessage(),
                            IxoRevealVeil::LiftMessage(), PM_REMOVE));
}

struct SlowCallback {
  static inline HANDLE entered = nullptr;
  static inline std::atomic<bool> finished{false};
  static void Hook() {
    SetEvent(entered);
    Sleep(300);
    finished = true;
  }
};

TEST_F(RevealVeilTest, DestructionWaitsForARunningQueueCallback) {
  SlowCallback::entered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SlowCallback::finished = false;
  IxoRevealVeil::SetQueueCallbackHookForTesting(&SlowCallback::Hook);
  auto veil = std::make_unique<IxoRevealVeil>();
  veil->Cover(target_.Hwnd(), Area(), true);
  ASSERT_NE(veil->Hwnd(), nullptr);
  if (!veil->timer_queue_armed()) {
    IxoRevealVeil::SetQueueCallbackHookForTesting(nullptr);
    CloseHandle(SlowCallback::entered);
    GTEST_SKIP() << "layered update refused: no timer armed";
  }
  ASSERT_EQ(WaitForSingleObject(SlowCallback::entered, 3000), WAIT_OBJECT_0);
  // The callback is running now; destroying the veil must wait for it.
  veil.reset();
  EXPECT_TRUE(SlowCallback::finished);
  IxoRevealVeil::SetQueueCallbackHookForTesting(nullptr);
  CloseHandle(SlowCallback::entered);
}

TEST(EditRepaintTest, MessagesThatChangeWhatTheEditShows) {
  struct Case {
    UINT message;
    WPARAM wParam;
    bool expected;
  } cases[] = {
      {WM_CHAR, 'a', true},           {WM_SETTEXT, 0, true},
      {EM_SETSEL, 0, true},           {WM_PASTE, 0, true},
      {WM_MOUSEMOVE, MK_LBUTTON, true}, {WM_MOUSEMOVE, 0, false},
      {WM_COPY, 0, false},            {WM_PAINT, 0, false},
      {WM_KEYUP, 0, false},           {WM_IME_ENDCOMPOSITION, 0, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsEditRepaintMessage(c.message, c.wParam), c.expected) << std::hex << c.message;
  }
}

// An EDIT subclass that paints through the placeholder path.
struct PlaceholderEdit {
  static inline WNDPROC original = nullptr;
  static inline DibCanvas* cache = nullptr;
  static inline int paints = 0;
  static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_PAINT) ++paints;
    if (m == WM_PAINT &&
        PaintEditWithPlaceholder(h, original, RGB(250, 250, 250), &cache, L"Search",
                                 RGB(255, 0, 0))) {
      return 0;
    }
    if (m == WM_ERASEBKGND) return 1;
    const LRESULT result = CallWindowProcW(original, h, m, w, l);
    if (IsEditRepaintMessage(m, w)) InvalidateRect(h, nullptr, FALSE);
    return result;
  }
};

bool CanvasHasColour(const DibCanvas* canvas, COLORREF colour) {
  const uint32_t bgra = 0xFF000000u | (GetRValue(colour) << 16) | (GetGValue(colour) << 8) |
                        GetBValue(colour);
  for (int i = 0; i < canvas->width * canvas->height; ++i) {
    if (canvas->pixels[i] == bgra) return true;
  }
  return false;
}

TEST(PlaceholderPaintTest, HintShowsWhileEmptyAndGoesAfterTyping) {
  HWND edit = CreateWindowExW(0, L"EDIT", L"", WS_POPUP | WS_VISIBLE, 50, 50, 200, 24, nullptr,
                              nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(edit, nullptr);
  PlaceholderEdit::original = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PlaceholderEdit::Proc)));
  InvalidateRect(edit, nullptr, FALSE);
  UpdateWindow(edit);
  ASSERT_NE(PlaceholderEdit::cache, nullptr);
  EXPECT_EQ(PlaceholderEdit::cache->width, 200);
  EXPECT_TRUE(CanvasHasColour(PlaceholderEdit::cache, RGB(255, 0, 0)));
  SendMessageW(edit, WM_CHAR, 'x', 0);  // Invalidates through the subclass.
  ASSERT_EQ(GetWindowTextLengthW(edit), 1);
  const int before = PlaceholderEdit::paints;
  UpdateWindow(edit);
  EXPECT_GT(PlaceholderEdit::paints, before);
  EXPECT_FALSE(CanvasHasColour(PlaceholderEdit::cache, RGB(255, 0, 0)));
  EXPECT_FALSE(PaintEditWithPlaceholder(nullptr, PlaceholderEdit::original, 0,
                                        &PlaceholderEdit::cache, nullptr, 0));
  DestroyWindow(edit);
  ReleaseEditCanvas(&PlaceholderEdit::cache);
  EXPECT_EQ(PlaceholderEdit::cache, nullptr);
}

TEST(AcrylicTest, RefusedWithoutAWindowOrOnUnsupportedBuilds) {
  EXPECT_FALSE(SetAcrylicBackdrop(nullptr, true, true));
  EXPECT_EQ(IsWindows11Build(), WindowsBuildNumber() > 22620);
  HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  if (!AcrylicSupported()) {
    EXPECT_FALSE(SetAcrylicBackdrop(window, true, false));
  }
  DestroyWindow(window);
}

}  // namespace
}  // namespace ixo_client
