// The scrim under a prompt of a shell window the coordinator made over the
// stand-in engine, opened with the window's own chord through the real
// keyboard hook (xdotool): the window behind the prompt stays in sight,
// dimmed, on a desktop that composes translucency and on one that does not.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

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

// A person clicks the dimmed window behind a prompt, then the prompt's
// button: the click on the scrim must leave the prompt in front (above the
// scrim where the display stacks them too), so the button's click answers it.
struct ScrimClick {
  std::atomic<HWND> prompt{nullptr};
  std::atomic<HWND> button{nullptr};
  std::atomic<HWND> scrim{nullptr};
  std::atomic<bool> scrim_clicked{false};  // its button-up reached the loop
};
ScrimClick* g_scrim_click = nullptr;

bool PromptInFront(HWND prompt) {
  BYTE alpha = 255;
  DWORD flags = 0;
  if ((GetWindowLongPtrW(prompt, GWL_EXSTYLE) & WS_EX_LAYERED) &&
      GetLayeredWindowAttributes(prompt, nullptr, &alpha, &flags) && (flags & LWA_ALPHA) &&
      alpha != 255) {
    return false;
  }
  return IsWindowVisible(prompt) && GetForegroundWindow() == prompt;
}

bool Above(HWND upper, HWND lower) {
  for (HWND h = GetWindow(lower, GW_HWNDPREV); h; h = GetWindow(h, GW_HWNDPREV)) {
    if (h == upper) return true;
  }
  return false;
}

LRESULT CALLBACK SeeScrimClicks(int code, WPARAM wparam, LPARAM lparam) {
  const auto* mouse = reinterpret_cast<const MOUSEHOOKSTRUCT*>(lparam);
  if (code == HC_ACTION && g_scrim_click && mouse && wparam == WM_LBUTTONUP &&
      mouse->hwnd && mouse->hwnd == g_scrim_click->scrim.load()) {
    g_scrim_click->scrim_clicked = true;
  }
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

// Runs inside the prompt's loop, where its scrim exists.
void CALLBACK NoteScrim(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  HWND prompt = g_scrim_click ? g_scrim_click->prompt.load() : nullptr;
  if (!prompt) return;
  for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT)) {
    wchar_t name[32] = {};
    if (GetClassNameW(h, name, 32) && wcscmp(name, L"IxoDialogScrim") == 0 &&
        GetWindow(h, GW_OWNER) == GetWindow(prompt, GW_OWNER)) {
      g_scrim_click->scrim = h;
    }
  }
}

void WatchScrimClick(IxoPrompt* prompt, void* context) {
  auto* c = static_cast<ScrimClick*>(context);
  c->button = prompt->button(prompt->spec().cancelIndex);
  c->prompt = prompt->Hwnd();
  SetTimer(nullptr, 0, 10, &NoteScrim);
}

TEST_F(IxoPromptScrimTest, AClickOnTheScrimLeavesThePromptAnsweringItsButtons) {
  ScrimClick c;
  g_scrim_click = &c;
  SetPromptObserverForTesting(&WatchScrimClick, &c);
  HHOOK hook = SetWindowsHookExW(WH_MOUSE, &SeeScrimClicks, nullptr, GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);
  SetForegroundWindow(shell_->window_handle());
  ixo_test::PumpMessagesFor(100);
  std::string failure;
  std::atomic<bool> done{false};
  std::thread user([&] {
    auto wait = [](const std::function<bool()>& state) {
      const ULONGLONG until = GetTickCount64() + 15000;
      while (!state() && GetTickCount64() < until) Sleep(20);
      return state();
    };
    auto click = [](POINT at) {
      ixo_test::RunXdotool(L"mousemove " + std::to_wstring(at.x) + L" " + std::to_wstring(at.y) +
                           L" click 1");
    };
    HWND prompt = nullptr;
    if (!wait([&] { return c.scrim.load() && PromptInFront(c.prompt.load()); })) {
      failure = c.prompt.load() ? "the prompt never came to the front over a scrim" : "no prompt";
    } else {
      prompt = c.prompt.load();
      RECT scrim{}, box{}, b{};
      GetWindowRect(c.scrim.load(), &scrim);
      GetWindowRect(prompt, &box);
      GetWindowRect(c.button.load(), &b);
      // On the dimmed window, left of the prompt.
      click(POINT{(scrim.left + box.left) / 2, (box.top + box.bottom) / 2});
      if (!wait([&] { return c.scrim_clicked.load(); })) {
        failure = "the click on the scrim never reached it";
      } else if (!wait([&] {
                   return PromptInFront(prompt) && Above(prompt, c.scrim.load());
                 })) {
        failure = "the prompt lost the front to its scrim";
      } else {
        const POINT at{(b.left + b.right) / 2, (b.top + b.bottom) / 2};
        if (WindowFromPoint(at) != c.button.load()) {
          failure = "the button is not under its own centre";
        } else {
          click(at);
          // The prompt hides when its loop ends; one still up never got the click.
          if (!wait([&] { return !IsWindowVisible(prompt); })) {
            failure = "the click on the prompt's button did not answer it";
          }
        }
      }
    }
    // A prompt left up is closed, so the test fails instead of hanging in its loop.
    if (prompt && IsWindowVisible(prompt)) PostMessageW(prompt, WM_CLOSE, 0, 0);
    done = true;
  });
  // "Bookmark All Tabs" asks for the folder's name.
  EXPECT_TRUE(ixo_test::RunXdotool(L"key ctrl+shift+d"));
  PumpUntil([&] { return done && (!c.prompt.load() || !IsWindowVisible(c.prompt.load())); },
            60000);
  user.join();
  UnhookWindowsHookEx(hook);
  SetPromptObserverForTesting(nullptr, nullptr);
  g_scrim_click = nullptr;
  EXPECT_EQ(failure, "");
}

}  // namespace
}  // namespace ixo_client
