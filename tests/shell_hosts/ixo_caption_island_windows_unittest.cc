// The performance layout's island and drag notch, driven by real pointer input.
#include <gtest/gtest.h>

#include <thread>

#include "ixo_caption_island.h"
#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "ixo_shell_layout.h"
#include "common/ixo_test_util.h"
#include "ixo_real_pointer.h"

namespace ixo_client {
namespace {

// The window is a popup without a frame, so client and screen points differ by just kLeft and
// kTop; Screen() relies on that.
constexpr int kLeft = 200, kTop = 100, kWidth = 900, kHeight = 600;

POINT Center(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// Computes the layout afresh from `mode` at each call, so a test changes layout by setting `mode`
// or `fullscreen` and calling Update() on the island.
class WindowCaptionHost final : public IxoCaptionHost {
 public:
  HWND Hwnd() override { return window; }
  int Scale(int px) override { return px; }
  int Dpi() override { return 96; }
  HFONT GlyphFont() override { return nullptr; }
  IxoPalette* CaptionPalette(IxoPalette* out) override {
    // The same colour as the window class brush in SetUp, so the island and the shell around it
    // match in the saved pictures.
    out->background = RGB(240, 240, 244);
    out->hover = RGB(220, 220, 228);
    out->text = RGB(30, 30, 40);
    out->accent = RGB(40, 90, 200);
    out->surface = RGB(250, 250, 252);
    out->ink = RGB(0, 0, 0);
    return out;
  }
  ShellCaptionLayout* CaptionLayout(ShellCaptionLayout* out) override {
    ShellLayoutInput input;
    input.layoutMode = mode;
    input.clientWidth = kWidth;
    input.clientHeight = kHeight;
    *out = CaptionLayoutFrom(ShellLayoutCalculator()(input), 96);
    return out;
  }
  bool IsInteractivePoint(POINT) override { return false; }
  void OnPointerOverTopBar() override {}
  bool IsFullscreen() override { return fullscreen; }
  bool HasBackdrop() override { return false; }

  HWND window = nullptr;
  int mode = kIxoShellLayoutPerformance;
  bool fullscreen = false;
  int closes = 0;
};

// The user data is 0 until SetUp stores the host, so messages sent during creation go to the
// default handling. WM_CLOSE is counted and swallowed; the default would destroy the window while
// the test still needs it.
LRESULT CALLBACK ShellProc(HWND window, UINT msg, WPARAM wp, LPARAM lp) {
  auto* host = reinterpret_cast<WindowCaptionHost*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (msg == WM_CLOSE && host) {
    ++host->closes;
    return 0;
  }
  return DefWindowProcW(window, msg, wp, lp);
}

// True when `done` held within `ms`.
template <typename Done>
bool Within(Done done, int ms) {
  // The condition is asked again after the pump, so it must still hold then; one that held for a
  // moment only may read as false.
  PumpUntil(done, ms);
  return done();
}

// Gives each test a visible shell window with the island attached, in the performance layout and
// with the pointer resting away from the top.
class CaptionIslandWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSW wc{};
    wc.lpfnWndProc = ShellProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // The caption palette's background, as the shell under the island paints
    // it; without one the window shows black around the island.
    static HBRUSH background = CreateSolidBrush(RGB(240, 240, 244));
    wc.hbrBackground = background;
    wc.lpszClassName = L"IxoCaptionTestShell";
    // The result is not checked because the class outlives a test: from the second test on the
    // name is taken and the first registration serves. The assertion on the window below catches a
    // class that is truly absent.
    RegisterClassW(&wc);
    host_.window = CreateWindowExW(0, L"IxoCaptionTestShell", L"shell",
                                   WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, kLeft, kTop, kWidth,
                                   kHeight, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(host_.window, nullptr);
    SetWindowLongPtrW(host_.window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&host_));
    SetForegroundWindow(host_.window);
    // The window has to exist by now, as the host hands its handle to the island.
    island_ = std::make_unique<IxoCaptionIsland>(host_);
    island_->SetParentWindow(host_.window);
    // A snapshot of the performance layout for the tests to aim with; it does not follow later
    // changes of `mode`.
    host_.CaptionLayout(&layout_);
    ASSERT_FALSE(IsRectEmpty(&layout_.close));
    // Parks the pointer at screen point 650, 500, well below the top, so that a position left by
    // an earlier test does not reveal the island or the notch.
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + std::to_wstring(kLeft + 450) + L" " +
                                           std::to_wstring(kTop + 400)));
    island_->Update();
  }
  void TearDown() override {
    // The island goes first, while the window it was attached to still exists.
    island_.reset();
    DestroyWindow(host_.window);
  }
  // Client point 450, 60 becomes screen point 650, 160.
  POINT Screen(POINT client) { return POINT{client.x + kLeft, client.y + kTop}; }
  RECT WindowRectOf(HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    return r;
  }

  // Declared before `island_` and so destroyed after it, since the island works through this host.
  WindowCaptionHost host_;
  ShellCaptionLayout layout_;
  std::unique_ptr<IxoCaptionIsland> island_;
};

// Collapsed the island shows an 8 px sliver at the top; touching it slides it
// in, hovering close hot-tracks it, a click on close closes the window.
TEST_F(CaptionIslandWindowsTest, RealPointerRevealsHotTracksAndCloses) {
  HWND island = island_->island_window();
  ASSERT_NE(island, nullptr);
  ASSERT_TRUE(IsWindowVisible(island));
  const RECT collapsed = WindowRectOf(island);
  EXPECT_EQ(collapsed.bottom, kTop + layout_.minimize.top + 8);
  EXPECT_EQ(collapsed.left, kLeft + layout_.minimize.left);
  EXPECT_EQ(collapsed.right, kLeft + layout_.close.right);

  // 3 px below the top edge falls within the 8 px sliver.
  const POINT sliver = Screen(POINT{Center(layout_.close).x, layout_.minimize.top + 3});
  ASSERT_TRUE(MovePointer(sliver.x, sliver.y));
  ASSERT_TRUE(Within([&] { return island_->revealed(); }, 1000));
  // The island can report itself revealed while it is still sliding, so the test waits for its
  // final top before it aims at the buttons.
  ASSERT_TRUE(Within([&] { return WindowRectOf(island).top == kTop + layout_.minimize.top; },
                        1000));

  const POINT close = Screen(Center(layout_.close));
  const POINT maximize = Screen(Center(layout_.maximize));
  // Maximize comes before close, so the highlight is seen to pass from one button to the other.
  ASSERT_TRUE(MovePointer(maximize.x, maximize.y));
  EXPECT_TRUE(Within([&] { return island_->hot() == HTMAXBUTTON; }, 1000));
  ASSERT_TRUE(MovePointer(close.x, close.y));
  EXPECT_TRUE(Within([&] { return island_->hot() == HTCLOSE; }, 1000));

  RECT area{kLeft + layout_.minimize.left - 40, kTop, kLeft + kWidth, kTop + 80};
  ASSERT_TRUE(ixo_test::SaveScreenAreaPng(area, island,
                                          ixo_test::ExeDir() + L"\\caption_island_hot.png"));

  // Clicks where the pointer was left, at the centre of close.
  ASSERT_TRUE(ixo_test::RunXdotool(L"click 1"));
  EXPECT_TRUE(Within([&] { return host_.closes == 1; }, 1000));

  // Away from the island it collapses again after its delay.
  ASSERT_TRUE(MovePointer(kLeft + 450, kTop + 400));
  // The longer limit leaves room for the delay before the island collapses.
  EXPECT_TRUE(Within([&] { return !island_->revealed(); }, 1500));
  EXPECT_EQ(island_->hot(), 0);
}

// A press on close released outside it does nothing.
TEST_F(CaptionIslandWindowsTest, ReleaseOffTheButtonDoesNotClose) {
  // Revealed by call, as the reveal by pointer has its own test; the wait below lets the slide end
  // so that the press lands on the button.
  island_->SetRevealed(true);
  ASSERT_TRUE(Within([&] { return WindowRectOf(island_->island_window()).top ==
                                     kTop + layout_.minimize.top; }, 1000));
  const POINT close = Screen(Center(layout_.close));
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + std::to_wstring(close.x) + L" " +
                                         std::to_wstring(close.y)));
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousedown 1"));
  EXPECT_EQ(island_->pressed(), HTCLOSE);
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + std::to_wstring(kLeft + 450) + L" " +
                                         std::to_wstring(kTop + 400)));
  // The button is still down here: leaving close drops the highlight at once, before any release.
  EXPECT_EQ(island_->hot(), 0);
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mouseup 1"));
  // A close it asked for would be posted.
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(island_->pressed(), 0);
  // Read only after the posted messages were handled; before that the count would be 0 even if a
  // close were on its way.
  EXPECT_EQ(host_.closes, 0);
}

// Resting near the top of the page brings the notch down; dragging it moves
// the window.
TEST_F(CaptionIslandWindowsTest, NotchShowsAfterRestingAndDragsTheWindow) {
  HWND notch = island_->notch_window();
  ASSERT_NE(notch, nullptr);
  EXPECT_FALSE(IsWindowVisible(notch));
  const RECT zone = island_->NotchZone();
  ASSERT_FALSE(IsRectEmpty(&zone));
  // 4 px into the zone at its middle; resting there is what brings the notch down.
  const POINT rest = Screen(POINT{(zone.left + zone.right) / 2, zone.top + 4});
  ASSERT_TRUE(MovePointer(rest.x, rest.y));
  ASSERT_TRUE(Within([&] { return island_->notch_shown(); }, 1500));
  // Its slide down ends at the zone's top.
  EXPECT_TRUE(ixo_test::WaitForState(
      [&] { return IsWindowVisible(notch) && WindowRectOf(notch).top == kTop + zone.top; },
      "the notch to come down whole"));
  ASSERT_TRUE(IsWindowVisible(notch));
  const RECT at = WindowRectOf(notch);
  EXPECT_EQ(at.right - at.left, 104);
  EXPECT_EQ(at.top, kTop + zone.top);
  EXPECT_TRUE(island_->IsPointOnNotch(rest));

  RECT area{at.left - 60, at.top - 20, at.right + 60, at.bottom + 30};
  ASSERT_TRUE(
      ixo_test::SaveScreenAreaPng(area, notch, ixo_test::ExeDir() + L"\\drag_notch.png"));

  // The move loop runs inside the press, so the input comes from another thread.
  const POINT grab{(at.left + at.right) / 2, at.top + 8};
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + std::to_wstring(grab.x) + L" " +
                                         std::to_wstring(grab.y)));
  // Taken before the thread starts, since the thread and the pump both compare the window's
  // position with it.
  const RECT before = WindowRectOf(host_.window);
  // Taken on this thread because the drag thread asks about the move loop of the thread that owns
  // the window; its own id would never show one.
  const DWORD ui = GetCurrentThreadId();
  // Each step once the one before has shown: the move loop begun, the
  // window moved.
  std::thread drag([&] {
    // Sleeps instead of pumping, as this thread owns no windows. It gives up at the time limit, so
    // a step that never shows ends in failed checks below instead of a hang.
    const auto until = [](const auto& done) {
      const ULONGLONG end = GetTickCount64() + ixo_test::kStateWaitMs;
      while (!done() && GetTickCount64() < end) Sleep(10);
    };
    ixo_test::RunXdotool(L"mousedown 1");
    until([&] {
      GUITHREADINFO info{};
      // GetGUIThreadInfo fails unless the size is filled in first.
      info.cbSize = sizeof(info);
      // The flag is set only while that thread is in a move or size loop, so the pointer moves
      // once the window will follow it.
      return GetGUIThreadInfo(ui, &info) && (info.flags & GUI_INMOVESIZE);
    });
    ixo_test::RunXdotool(L"mousemove " + std::to_wstring(grab.x + 60) + L" " +
                         std::to_wstring(grab.y + 40));
    // The button is held until the window has moved; an earlier release could end the loop before
    // the move took effect.
    until([&] { return WindowRectOf(host_.window).left != before.left; });
    ixo_test::RunXdotool(L"mouseup 1");
  });
  // Dispatching the press enters the move loop inside this call, so this thread keeps handling
  // input while the other one sends it.
  PumpUntil([&] { return WindowRectOf(host_.window).left != before.left; }, 2500);
  // Joined before the checks, because the lambda uses this test's locals by reference.
  drag.join();
  // The release, which ends the move loop, handled.
  ASSERT_TRUE(ixo_test::WaitForInputHandled());
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  const RECT after = WindowRectOf(host_.window);
  // The window moves by as much as the pointer did, 60 right and 40 down, so the grabbed point
  // stays under it.
  EXPECT_EQ(after.left - before.left, 60);
  EXPECT_EQ(after.top - before.top, 40);
}

// Outside the performance layout, and in fullscreen, neither window shows.
TEST_F(CaptionIslandWindowsTest, OtherLayoutsAndFullscreenHideBothWindows) {
  // The last case keeps the performance layout, so fullscreen alone must hide the windows.
  const struct { int mode; bool fullscreen; } cases[] = {
      {kIxoShellLayoutBalanced, false},
      {kIxoShellLayoutComfortable, false},
      {kIxoShellLayoutPerformance, true},
  };
  for (const auto& c : cases) {
    host_.mode = c.mode;
    host_.fullscreen = c.fullscreen;
    island_->Update();
    EXPECT_FALSE(IsWindowVisible(island_->island_window())) << c.mode << c.fullscreen;
    EXPECT_FALSE(island_->IsPointOnNotch(Screen(POINT{450, 60}))) << c.mode << c.fullscreen;
    // Back to the state that shows the island, so the next case has to hide it anew and cannot
    // pass on what the case before left.
    host_.mode = kIxoShellLayoutPerformance;
    host_.fullscreen = false;
    island_->Update();
    EXPECT_TRUE(IsWindowVisible(island_->island_window()));
  }
}

}  // namespace
}  // namespace ixo_client
