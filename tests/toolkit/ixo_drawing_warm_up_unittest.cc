// Direct2D built on a worker: until it is handed over, drawing goes its other
// ways and nothing counts as failed; once handed over it draws, and the
// answer tells whether anything was drawn without it meanwhile. Each case
// runs as a child process of its own, whose drawing state nothing else has
// touched yet.
#include "ixo_shapes.h"
#include "ixo_text_draw.h"
#include "ixo_toolkit_canvas.h"

#include <gtest/gtest.h>

#include <string>

#include "common/ixo_kill_at_step.h"
#include "common/ixo_test_util.h"

namespace ixo_client {
namespace {

constexpr UINT kReady = WM_APP + 7;

// A message-only window for the worker's message, destroyed with the test.
class ReadyWindow {
 public:
  ReadyWindow()
      : hwnd_(CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              GetModuleHandleW(nullptr), nullptr)) {}
  ~ReadyWindow() {
    if (hwnd_) DestroyWindow(hwnd_);
  }
  ReadyWindow(const ReadyWindow&) = delete;
  ReadyWindow& operator=(const ReadyWindow&) = delete;
  HWND hwnd() const { return hwnd_; }

  // Pumps this thread's messages until the worker's message comes; false
  // after `ms` without it.
  bool WaitForReady(DWORD ms) const {
    const ULONGLONG end = GetTickCount64() + ms;
    while (GetTickCount64() < end) {
      MSG msg;
      if (PeekMessageW(&msg, hwnd_, kReady, kReady, PM_REMOVE)) return true;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
    return false;
  }

 private:
  HWND hwnd_;
};

// Whether a black rounded rectangle reached `canvas` at its centre.
bool DrewShape(ixo_test::Canvas& canvas) {
  const RECT r{4, 4, 60, 28};
  return FillRoundRect(canvas.dc(), &r, 8, 0x000000) && canvas.Coverage(32, 16) == 255;
}

TEST(IxoDrawingWarmUpChild, DISABLED_DrawsWithoutDirect2DUntilTheWorkerHandsItOver) {
  ReadyWindow window;
  ASSERT_NE(window.hwnd(), nullptr);
  HANDLE hold = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(hold, nullptr);
  HoldDrawingWarmUpForTesting(hold);
  PreloadDrawingLibraries(window.hwnd(), kReady);
  ixo_test::Canvas canvas(64, 32);

  // While the worker holds on: every gate answers no, shapes still draw on
  // the processor, and Direct2D puts no tile anywhere.
  const uint64_t tiles = Direct2DShapeTiles();
  EXPECT_FALSE(EnsureD2DFactories());
  EXPECT_EQ(EnsurePremultipliedTarget(), nullptr);
  EXPECT_FALSE(EnsureGdiTarget());
  EXPECT_TRUE(DrewShape(canvas));
  EXPECT_EQ(Direct2DShapeTiles(), tiles);
  // Icon glyphs need DirectWrite only, so they show from the first frame
  // (the test prefix carries the icon font).
  ixo_test::Canvas glyph(40, 40);
  const RECT box{0, 0, 40, 40};
  EXPECT_TRUE(DrawGlyph(glyph.dc(), &box, L"\xE713", 24, 0x000000));
  EXPECT_LT(glyph.InkBounds().left, glyph.InkBounds().right);
  EXPECT_FALSE(AdoptDrawingLibraries()) << "nothing is ready to take yet";
  const DrawingState& state = GetDrawingState();
  EXPECT_FALSE(state.factoriesFailed);
  EXPECT_FALSE(state.premultipliedDisabled);
  EXPECT_FALSE(state.gdiTargetFailed);

  SetEvent(hold);
  ASSERT_TRUE(window.WaitForReady(120000)) << "the worker never handed Direct2D over";
  EXPECT_TRUE(AdoptDrawingLibraries()) << "a shape was drawn without Direct2D meanwhile";
  EXPECT_FALSE(AdoptDrawingLibraries()) << "handed over once";
  EXPECT_TRUE(EnsureD2DFactories());
  EXPECT_NE(EnsurePremultipliedTarget(), nullptr);
  EXPECT_TRUE(EnsureGdiTarget());
  canvas.Fill(0x00FFFFFF);
  EXPECT_TRUE(DrewShape(canvas));
  EXPECT_GT(Direct2DShapeTiles(), tiles) << "the handed-over target draws the corners";
  glyph.Fill(0x00FFFFFF);
  EXPECT_TRUE(DrawGlyph(glyph.dc(), &box, L"\xE713", 24, 0x000000));
  EXPECT_LT(glyph.InkBounds().left, glyph.InkBounds().right);
  CloseHandle(hold);
  ixo_test::EndChildRun();
}

TEST(IxoDrawingWarmUpChild, DISABLED_TheNextDrawingCallTakesWhatTheWorkerBuilt) {
  // The message is left alone: the first drawing call after the worker is
  // done takes what it built, and as nothing was drawn before, no repaint is
  // owed.
  ReadyWindow window;
  ASSERT_NE(window.hwnd(), nullptr);
  PreloadDrawingLibraries(window.hwnd(), kReady);
  ASSERT_TRUE(window.WaitForReady(120000)) << "the worker never handed Direct2D over";
  const uint64_t tiles = Direct2DShapeTiles();
  EXPECT_TRUE(EnsureGdiTarget());
  ixo_test::Canvas canvas(64, 32);
  EXPECT_TRUE(DrewShape(canvas));
  EXPECT_GT(Direct2DShapeTiles(), tiles);
  EXPECT_FALSE(AdoptDrawingLibraries());
  ixo_test::EndChildRun();
}

TEST(IxoDrawingWarmUpChild, DISABLED_NoWorkerStartsOnceTheFactoriesExist) {
  ReadyWindow window;
  ASSERT_NE(window.hwnd(), nullptr);
  ASSERT_TRUE(EnsureD2DFactories());
  PreloadDrawingLibraries(window.hwnd(), kReady);
  EXPECT_TRUE(EnsureGdiTarget()) << "built at once on this thread";
  EXPECT_FALSE(window.WaitForReady(300)) << "a worker was started";
  EXPECT_FALSE(AdoptDrawingLibraries());
  ixo_test::EndChildRun();
}

TEST(IxoDrawingWarmUpTest, EachCaseInAFreshProcess) {
  const wchar_t* const cases[] = {
      L"IxoDrawingWarmUpChild.DISABLED_DrawsWithoutDirect2DUntilTheWorkerHandsItOver",
      L"IxoDrawingWarmUpChild.DISABLED_TheNextDrawingCallTakesWhatTheWorkerBuilt",
      L"IxoDrawingWarmUpChild.DISABLED_NoWorkerStartsOnceTheFactoriesExist",
  };
  for (const wchar_t* name : cases) {
    SCOPED_TRACE(std::string(name, name + wcslen(name)));
    ixo_test::TempDir dir;
    const ixo_test::KilledChild child = ixo_test::RunChildKilledAt(name, 0, dir.Child(L"run"));
    ASSERT_TRUE(child.started);
    EXPECT_EQ(child.exit_code, 0u) << child.output;
    EXPECT_EQ(child.steps, 0) << "the case did not reach its end\n" << child.output;
    EXPECT_FALSE(child.failed) << child.output;
  }
}

}  // namespace
}  // namespace ixo_client
