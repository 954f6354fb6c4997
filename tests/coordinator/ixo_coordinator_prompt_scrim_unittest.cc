// The scrim under a prompt of a shell window the coordinator made over the
// stand-in engine, opened with the window's own chord through the real
// keyboard hook (xdotool): the window behind the prompt stays in sight,
// dimmed, on a desktop that composes translucency and on one that does not.
#include <gtest/gtest.h>

#include <string>

#include "common/ixo_screen_capture.h"
#include "ixo_coordinator_real_shell_fixture.h"
#include "ixo_prompt.h"
#include "ixo_prompt_variants.h"

namespace ixo_client {
namespace {

struct ScrimWatch {
  // Lives only while its loop runs: the prompt is a local of the command.
  IxoPrompt* prompt = nullptr;
  bool finished = false;
  HWND scrim = nullptr;
  std::vector<POINT> points;  // screen points outside the prompt
  std::vector<COLORREF> during;
  bool forced = false;
};

ScrimWatch* g_watch = nullptr;

COLORREF ScreenPixel(POINT p) {
  HDC dc = GetDC(nullptr);
  const COLORREF pixel = GetPixel(dc, p.x, p.y);
  ReleaseDC(nullptr, dc);
  return pixel;
}

// Runs inside the prompt's own loop once it shows.
void CALLBACK WhilePromptRuns(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  ScrimWatch* w = g_watch;
  if (!w || !w->prompt) return;
  w->scrim = w->prompt->scrim();
  if (w->scrim) UpdateWindow(w->scrim);
  UpdateWindow(w->prompt->Hwnd());
  RECT area{};
  if (w->scrim) GetWindowRect(w->scrim, &area);
  ixo_test::SaveScreenAreaPng(area, nullptr, ixo_test::ExeDir() + L"\\prompt_scrim_over_window.png");
  for (POINT p : w->points) w->during.push_back(ScreenPixel(p));
  w->prompt->Finish(w->prompt->spec().cancelIndex);
  w->finished = true;
}

void CALLBACK EndStuckPrompt(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  if (g_watch && g_watch->prompt && !g_watch->finished) {
    g_watch->forced = true;
    g_watch->prompt->Finish(0);
    g_watch->finished = true;
  }
}

void WatchPrompt(IxoPrompt* prompt, void* context) {
  auto* w = static_cast<ScrimWatch*>(context);
  w->prompt = prompt;
  SetTimer(nullptr, 0, 700, &WhilePromptRuns);
  SetTimer(nullptr, 0, 8000, &EndStuckPrompt);
}

int Brightness(COLORREF c) { return GetRValue(c) + GetGValue(c) + GetBValue(c); }

class IxoPromptScrimTest : public IxoCoordinatorRealShellTest {
 protected:
  void SetUp() override {
    IxoCoordinatorRealShellTest::SetUp();
    MakeShell();
  }
  void TearDown() override {
    SetPromptObserverForTesting(nullptr, nullptr);
    g_watch = nullptr;
    IxoCoordinatorRealShellTest::TearDown();
  }
};

TEST_F(IxoPromptScrimTest, TheWindowBehindAPromptShowsThroughItsScrimDimmed) {
  OpenTab("https://second.example/");
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove 1 1"));
  UpdateWindow(shell_->window_handle());
  ixo_test::PumpMessagesFor(400);
  // Points across the window, near its corners, where no prompt sits.
  RECT client{};
  GetClientRect(shell_->window_handle(), &client);
  ScrimWatch watch;
  for (POINT p : {POINT{12, 12}, POINT{client.right / 2, 30}, POINT{client.right - 40, client.bottom - 30},
                  POINT{30, client.bottom - 30}, POINT{client.right / 2, client.bottom - 20}}) {
    ClientToScreen(shell_->window_handle(), &p);
    watch.points.push_back(p);
  }
  std::vector<COLORREF> before;
  for (POINT p : watch.points) before.push_back(ScreenPixel(p));
  ScreenshotWindow(L"prompt_scrim_before.png");

  g_watch = &watch;
  SetPromptObserverForTesting(&WatchPrompt, &watch);
  SetForegroundWindow(shell_->window_handle());
  ixo_test::PumpMessagesFor(100);
  // "Bookmark All Tabs" asks for the folder's name.
  ASSERT_TRUE(ixo_test::RunXdotool(L"key ctrl+shift+d"));
  ASSERT_TRUE(PumpUntil([&] { return watch.finished; }, 10000))
      << "the prompt came and went";
  ixo_test::PumpMessagesFor(200);
  SetPromptObserverForTesting(nullptr, nullptr);
  g_watch = nullptr;

  ASSERT_NE(watch.scrim, nullptr) << "the prompt dims its owner";
  EXPECT_FALSE(watch.forced);
  ASSERT_EQ(watch.during.size(), before.size());
  int bright = 0;
  for (size_t i = 0; i < before.size(); ++i) {
    const COLORREF was = before[i];
    const COLORREF now = watch.during[i];
    SCOPED_TRACE(testing::Message() << "point " << i << " before " << std::hex << was << " during " << now);
    if (Brightness(was) < 120) continue;
    ++bright;
    // Darker than the window, but the window: each channel about seven
    // tenths of what it was, never black.
    EXPECT_LT(Brightness(now), Brightness(was));
    EXPECT_GT(Brightness(now), Brightness(was) / 2);
    for (int shift : {0, 8, 16}) {
      const int a = (was >> shift) & 0xFF;
      const int b = (now >> shift) & 0xFF;
      EXPECT_NEAR(b, a * 178 / 255, 24) << "channel " << shift;
    }
  }
  EXPECT_GE(bright, 2) << "the window shows light points to compare";
}

}  // namespace
}  // namespace ixo_client
