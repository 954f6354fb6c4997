// The window controls of a shell window the coordinator hosts, as they show on
// the screen (the X server's picture, not what Windows reports).
#include <gtest/gtest.h>

#include <string>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_built_in_coordinator.h"
#include "ixo_caption_island.h"
#include "ixo_coordinator_shell_menus_fixture.h"
#include "ixo_coordinator_test_util.h"
#include "ixo_i18n.h"
#include "ixo_shell_layout_mode.h"
#include "ixo_shell_surface_services.h"
#include "ixo_wait_for_shell.h"

namespace ixo_client {
namespace {

using IxoCoordinatorCaptionTest = IxoCoordinatorShellMenusTest;

template <typename Done>
void PumpUntil(Done done, int ms) {
  const ULONGLONG end = GetTickCount64() + ms;
  while (!done() && GetTickCount64() < end) ixo_test::PumpMessagesFor(5);
}

// Whether the island has slid all the way in: its window's top is where its
// buttons' boxes start.
bool IslandSlidIn(IxoShellWindow& shell) {
  HWND island = shell.hosts()->caption().island_window();
  ShellCaptionLayout l;
  shell.hosts()->caption_host().CaptionLayout(&l);
  RECT r{};
  if (!island || !GetWindowRect(island, &r)) return false;
  MapWindowPoints(nullptr, shell.window_handle(), reinterpret_cast<POINT*>(&r), 2);
  return r.top == l.minimize.top;
}

bool Move(POINT p) {
  return ixo_test::RunXdotool(L"mousemove " + std::to_wstring(p.x) + L" " + std::to_wstring(p.y));
}

// A real click on the window's menu button, then on Layout and on `option`.
std::string PickLayoutFromAppMenu(HWND window, const IxoShellLayout& layout, const char* option) {
  POINT button{(layout.appMenu.left + layout.appMenu.right) / 2,
               (layout.appMenu.top + layout.appMenu.bottom) / 2};
  ClientToScreen(window, &button);
  return ClickAndPickMenuPath(button, 1, {I18nString("appMenu.layout"), I18nString(option)});
}

// Pointer to the top edge above the close button until the island slides in,
// then onto the button: true when the button is hot under it.
bool CloseButtonAnswersThePointer(IxoShellWindow& shell, RECT* close_on_screen) {
  IxoCaptionIsland& island = shell.hosts()->caption();
  ShellCaptionLayout l;
  shell.hosts()->caption_host().CaptionLayout(&l);
  RECT close = l.close;
  MapWindowPoints(shell.window_handle(), nullptr, reinterpret_cast<POINT*>(&close), 2);
  *close_on_screen = close;
  const int x = (close.left + close.right) / 2;
  if (!Move(POINT{x, close.top + 120}) || !Move(POINT{x, close.top + 1})) return false;
  PumpUntil([&] { return island.revealed(); }, 3000);
  if (!island.revealed()) return false;
  // A move that lands while the island still slides in can go unseen, as a
  // hand's does not: the pointer keeps moving over the button until it lights.
  const int y = (close.top + close.bottom) / 2;
  const ULONGLONG end = GetTickCount64() + 5000;
  for (int step = 0; island.hot() != HTCLOSE && GetTickCount64() < end; ++step) {
    if (!Move(POINT{x + (step % 2 ? 1 : -1), y})) return false;
    PumpUntil([&] { return island.hot() == HTCLOSE; }, 250);
  }
  return island.hot() == HTCLOSE;
}

// In the performance layout the island sits at the window's top right: touched,
// it slides in with the three buttons; the hovered close button is red where
// the window is on the screen, and a click on it closes the window.
TEST_F(IxoCoordinatorCaptionTest, ControlsShowOnTheWindowAndCloseIt) {
  MakeShell();
  ASSERT_EQ(shell_->layout_mode(), kIxoShellLayoutPerformance);
  HWND window = shell_->window_handle();
  // Far from the screen's corner, so a control placed at its client
  // coordinates on the screen cannot pass for one placed on the window.
  SetWindowPos(window, nullptr, 140, 160, 1000, 560, SWP_NOZORDER | SWP_NOACTIVATE);
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  IxoCaptionIsland& island = shell_->hosts()->caption();
  ASSERT_NE(island.island_window(), nullptr);
  ShellCaptionLayout l;
  shell_->hosts()->caption_host().CaptionLayout(&l);
  RECT close = l.close, minimize = l.minimize;
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&close), 2);
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&minimize), 2);

  ASSERT_TRUE(Move(POINT{(close.left + close.right) / 2, close.top + 3}));
  PumpUntil([&] { return island.revealed(); }, 1000);
  ASSERT_TRUE(island.revealed());
  // The slide ends under the resting pointer.
  ASSERT_TRUE(ixo_test::WaitForState([&] { return IslandSlidIn(*shell_); }, "the island to slide in"));
  ASSERT_TRUE(Move(POINT{(close.left + close.right) / 2, (close.top + close.bottom) / 2}));
  PumpUntil([&] { return island.hot() == HTCLOSE; }, 1000);
  ASSERT_EQ(island.hot(), HTCLOSE);

  const RECT area{minimize.left - 60, close.top, close.right + 20, close.bottom + 40};
  const std::wstring shot = ixo_test::ExeDir() + L"\\caption_controls_on_screen.png";
  ASSERT_TRUE(ixo_test::SaveXScreenAreaPng(area, shot));
  // Away from the glyph in the button's corner: the close button's red.
  const COLORREF fill =
      ixo_test::PngPixel(shot, close.left + 4 - area.left, close.top + 4 - area.top);
  EXPECT_EQ(fill, RGB(196, 43, 28));

  ASSERT_TRUE(ixo_test::RunXdotool(L"click 1"));
  // The window closes its engine window first; the engine answers by closing it.
  PumpUntil([&] { return engine_->FindWindow(window_) == nullptr; }, 3000);
  EXPECT_EQ(engine_->FindWindow(window_), nullptr);
}

// The engine moving its own window up the z-order (as it does when it
// restacks its page) leaves the island above it: the window under the
// pointer takes the input, so a page over the sliver would keep it shut.
TEST_F(IxoCoordinatorCaptionTest, IslandStaysAboveAnEngineWindowThatMovedUp) {
  MakeShell();
  ASSERT_EQ(shell_->layout_mode(), kIxoShellLayoutPerformance);
  HWND window = shell_->window_handle();
  SetWindowPos(window, nullptr, 140, 160, 1000, 560, SWP_NOZORDER | SWP_NOACTIVATE);
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  HWND page = engine_->FindWindow(window_)->top;
  ASSERT_EQ(GetParent(page), window);
  SetWindowPos(page, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());

  IxoCaptionIsland& island = shell_->hosts()->caption();
  ShellCaptionLayout l;
  shell_->hosts()->caption_host().CaptionLayout(&l);
  RECT close = l.close;
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&close), 2);
  const int x = (close.left + close.right) / 2;
  for (int y = close.top + 200; y > close.top; y -= 6) ASSERT_TRUE(Move(POINT{x, y}));
  ASSERT_TRUE(Move(POINT{x, close.top}));
  PumpUntil([&] { return island.revealed(); }, 1500);
  EXPECT_EQ(WindowFromPoint(POINT{x, close.top}), island.island_window());
  ASSERT_TRUE(island.revealed());
  // The slide ends under the resting pointer.
  ASSERT_TRUE(ixo_test::WaitForState([&] { return IslandSlidIn(*shell_); }, "the island to slide in"));
  ASSERT_TRUE(Move(POINT{x, (close.top + close.bottom) / 2}));
  PumpUntil([&] { return island.hot() == HTCLOSE; }, 1000);
  EXPECT_EQ(island.hot(), HTCLOSE);
}

// A layout chosen from the application menu while the window runs brings the
// island, or takes it away, as a window started in that layout has it: out of
// the performance layout the controls are in the top bar and no island is
// left over the page; back in it, the island slides in under the pointer and
// its close button answers.
TEST_F(IxoCoordinatorCaptionTest, ControlsFollowALayoutChosenFromTheMenuWhileTheWindowRuns) {
  MakeShell();
  ASSERT_EQ(shell_->layout_mode(), kIxoShellLayoutPerformance);
  HWND window = shell_->window_handle();
  SetWindowPos(window, nullptr, 140, 160, 1000, 560, SWP_NOZORDER | SWP_NOACTIVATE);
  PumpUntil([&] { return shell_->hosts()->caption().island_window() != nullptr; }, 2000);
  IxoCaptionIsland& island = shell_->hosts()->caption();
  ASSERT_NE(island.island_window(), nullptr);

  for (const bool maximized : {false, true}) {
    SCOPED_TRACE(maximized ? "maximized" : "normal");
    ShowWindow(window, maximized ? SW_MAXIMIZE : SW_RESTORE);
    PumpUntil([&] { return (IsZoomed(window) != FALSE) == maximized; }, 2000);
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());

    ASSERT_EQ(PickLayoutFromAppMenu(window, shell_->hosts()->ComputeLayout(false),
                                    "oobe.layoutSelection.balancedOption"), "");
    PumpUntil([&] { return shell_->layout_mode() == kIxoShellLayoutBalanced; }, 3000);
    ASSERT_EQ(shell_->layout_mode(), kIxoShellLayoutBalanced);
    PumpUntil([&] { return !IsWindowVisible(island.island_window()); }, 3000);
    EXPECT_FALSE(IsWindowVisible(island.island_window())) << "no island outside the performance layout";
    {
      // The top bar's own close button takes the pointer instead.
      ShellCaptionLayout l;
      shell_->hosts()->caption_host().CaptionLayout(&l);
      ASSERT_LT(l.close.left, l.close.right);
      POINT centre{(l.close.left + l.close.right) / 2, (l.close.top + l.close.bottom) / 2};
      ClientToScreen(window, &centre);
      ASSERT_TRUE(Move(centre));
      PumpUntil([&] { return island.hot() == HTCLOSE; }, 3000);
      EXPECT_EQ(island.hot(), HTCLOSE);
    }

    ASSERT_EQ(PickLayoutFromAppMenu(window, shell_->hosts()->ComputeLayout(false),
                                    "oobe.layoutSelection.performanceOption"), "");
    PumpUntil([&] { return shell_->layout_mode() == kIxoShellLayoutPerformance; }, 3000);
    ASSERT_EQ(shell_->layout_mode(), kIxoShellLayoutPerformance);
    PumpUntil([&] { return IsWindowVisible(island.island_window()) != FALSE; }, 3000);
    ASSERT_TRUE(IsWindowVisible(island.island_window())) << "the island is back";
    RECT close{};
    ASSERT_TRUE(CloseButtonAnswersThePointer(*shell_, &close));
    // The X server's picture: the hovered close button is red where it is.
    const RECT area{close.left - 140, close.top, close.right + 4, close.bottom + 30};
    const std::wstring shot = ixo_test::ExeDir() + (maximized ? L"\\caption_after_layout_max.png"
                                                              : L"\\caption_after_layout.png");
    PumpUntil([&] {
      return ixo_test::SaveXScreenAreaPng(area, shot) &&
             ixo_test::PngPixel(shot, close.left + 4 - area.left, close.top + 4 - area.top) ==
                 RGB(196, 43, 28);
    }, 3000);
    EXPECT_EQ(ixo_test::PngPixel(shot, close.left + 4 - area.left, close.top + 4 - area.top),
              RGB(196, 43, 28));
    // Away from the island, so the next round starts with it collapsed.
    ASSERT_TRUE(Move(POINT{close.left - 300, close.top + 300}));
    PumpUntil([&] { return !island.revealed(); }, 3000);
  }
}

// The page takes the content area of a layout chosen while the window runs,
// in every direction, without a resize; the address field moves with it.
TEST_F(IxoCoordinatorCaptionTest, ThePageFillsTheContentOfALayoutChosenWhileTheWindowRuns) {
  MakeShell();
  HWND window = shell_->window_handle();
  SetWindowPos(window, nullptr, 140, 160, 1000, 560, SWP_NOZORDER | SWP_NOACTIVATE);
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  IxoAppMenuHost& app = shell_->menus()->app_menu_host();
  const struct {
    IxoShellLayoutMode mode;
    const char* name;
  } steps[] = {{kIxoShellLayoutComfortable, "performance to comfortable"},
               {kIxoShellLayoutBalanced, "comfortable to balanced"},
               {kIxoShellLayoutComfortable, "balanced to comfortable"},
               {kIxoShellLayoutPerformance, "comfortable to performance"}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    app.SetLayoutMode(step.mode);
    ASSERT_EQ(shell_->layout_mode(), step.mode);
    const RECT content = shell_->hosts()->ComputeLayout(false).content;
    HWND page = engine_->FindWindow(window_)->top;
    RECT placed{};
    PumpUntil(
        [&] {
          GetWindowRect(page, &placed);
          MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&placed), 2);
          return EqualRect(&placed, &content) != FALSE;
        },
        3000);
    EXPECT_EQ(placed.left, content.left);
    EXPECT_EQ(placed.top, content.top);
    EXPECT_EQ(placed.right, content.right);
    EXPECT_EQ(placed.bottom, content.bottom);
  }
}

// The drag notch over the page of a window in the performance layout: a
// real double click on it maximises the window, and on the notch of the
// maximised window restores it, each without starting a move.
TEST_F(IxoCoordinatorCaptionTest, ADoubleClickOnTheDragNotchMaximisesAndRestores) {
  const RECT restored{140, 160, 1140, 720};
  MakeShell();
  ASSERT_EQ(shell_->layout_mode(), kIxoShellLayoutPerformance);
  IxoCaptionIsland& caption = shell_->hosts()->caption();
  HWND window = shell_->window_handle();
  SetWindowPos(window, nullptr, restored.left, restored.top, restored.right - restored.left,
               restored.bottom - restored.top, SWP_NOZORDER | SWP_NOACTIVATE);
  for (const bool maximise : {true, false}) {
    SCOPED_TRACE(maximise ? "restored to maximised" : "maximised to restored");
    ASSERT_TRUE(ixo_test::WaitForState(
        [&] {
          const RECT z = caption.NotchZone();
          return IsRectEmpty(&z) == FALSE;
        },
        "the notch's zone over the page"));
    RECT zone = caption.NotchZone();
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&zone), 2);
    const POINT rest{(zone.left + zone.right) / 2, zone.top + 4};
    // From the page's middle into the zone, where the pointer rests.
    ASSERT_TRUE(Move(POINT{rest.x, zone.top + 200}));
    ASSERT_TRUE(Move(rest));
    HWND notch = caption.notch_window();
    ASSERT_TRUE(ixo_test::WaitForState(
        [&] {
          RECT r{};
          return caption.notch_shown() && IsWindowVisible(notch) && GetWindowRect(notch, &r) &&
                 r.top == zone.top;
        },
        "the notch to come down whole under the resting pointer"));
    ASSERT_TRUE(ixo_test::RunXdotool(L"click --repeat 2 --delay 60 1"));
    ASSERT_TRUE(ixo_test::WaitForState(
        [&] { return (IsZoomed(window) != FALSE) == maximise; },
        maximise ? "the double click to maximise the window" : "the double click to restore it"));
    ASSERT_TRUE(ixo_test::WaitForInputHandled());
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    GUITHREADINFO info{sizeof(info)};
    ASSERT_TRUE(GetGUIThreadInfo(GetCurrentThreadId(), &info));
    EXPECT_EQ(info.flags & GUI_INMOVESIZE, 0u) << "a move runs after the double click";
    RECT now{};
    GetWindowRect(window, &now);
    if (maximise) {
      MONITORINFO monitor{sizeof(monitor)};
      ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor));
      const RECT& work = monitor.rcWork;
      EXPECT_TRUE(now.left <= work.left && now.top <= work.top && now.right >= work.right &&
                  now.bottom >= work.bottom)
          << "the maximised window does not cover the work area";
    } else {
      EXPECT_EQ(now.left, restored.left);
      EXPECT_EQ(now.top, restored.top);
      EXPECT_EQ(now.right, restored.right);
      EXPECT_EQ(now.bottom, restored.bottom);
    }
  }
}

// The stand-in engine with its windows on the screen.
ixo_engine::IxoStandInFramework::Options ShownEngineWindows() {
  ixo_engine::IxoStandInFramework::Options options = BuiltInCoordinator::HiddenEngineWindows();
  options.show_windows = true;
  return options;
}

// A new user window of the engine and the shell window the coordinator
// makes for it, in the performance layout.
::testing::AssertionResult OpenPerformanceShell(BuiltInCoordinator& built,
                                                ixo_framework::WindowId* window,
                                                IxoShellWindow** shell) {
  if (!built.started()) return ::testing::AssertionFailure() << "the coordinator did not start";
  *window = built.engine().OpenWindowForTesting(ixo_framework::kUser, "Default", "Page",
                                                "https://page.test/");
  if (*window <= 0) return ::testing::AssertionFailure() << "the engine opened no window";
  if (!WaitForShellOf(built.coordinator(), *window, shell)) {
    return ::testing::AssertionFailure() << "the coordinator made no shell window";
  }
  if ((*shell)->layout_mode() != kIxoShellLayoutPerformance) {
    return ::testing::AssertionFailure() << "the window is not in the performance layout";
  }
  return ::testing::AssertionSuccess();
}

// The coordinator's own shell window in the performance layout, on the screen.
class IxoCoordinatorOwnShellTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(OpenPerformanceShell(built_, &window_, &shell_)); }
  BuiltInCoordinator built_{ShownEngineWindows()};
  ixo_framework::WindowId window_ = 0;
  IxoShellWindow* shell_ = nullptr;  // Owned by the coordinator.
};
using IxoCoordinatorCaptionFullscreenTest = IxoCoordinatorOwnShellTest;
using IxoCoordinatorCaptionSidecarTest = IxoCoordinatorOwnShellTest;

// The engine making a window of the performance layout fullscreen (as a
// page asking for it does): neither the controls' island nor the drag notch
// shows, and the whole window is its client area; leaving it brings the
// frame and the island back.
TEST_F(IxoCoordinatorCaptionFullscreenTest, AFullscreenWindowShowsNeitherChildAndIsClientToItsEdges) {
  IxoShellWindow* shell = shell_;
  const ixo_framework::WindowId window = window_;
  HWND hwnd = shell->window_handle();
  SetWindowPos(hwnd, HWND_TOP, 140, 160, 1000, 560, SWP_SHOWWINDOW);
  IxoCaptionIsland& caption = shell->hosts()->caption();
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] { return caption.island_window() && IsWindowVisible(caption.island_window()); },
      "the island at the window's top right"));
  const auto clientIsWholeWindow = [&] {
    RECT frame{}, client{};
    GetWindowRect(hwnd, &frame);
    GetClientRect(hwnd, &client);
    return client.right == frame.right - frame.left && client.bottom == frame.bottom - frame.top;
  };
  ASSERT_FALSE(clientIsWholeWindow()) << "the restored window has no frame";
  MONITORINFO monitor{sizeof(monitor)};
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &monitor));
  const RECT& m = monitor.rcMonitor;
  bool answered = false;
  built_.coordinator().delegate()->OnWindowFullscreenChanged(
      window, 1, m.left, m.top, m.right - m.left, m.bottom - m.top, &answered);
  ASSERT_TRUE(ixo_test::WaitForState([&] { return shell->host().window_fullscreen(); },
                                     "the window to go fullscreen"));
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] {
        HWND notch = caption.notch_window();
        return !IsWindowVisible(caption.island_window()) && (!notch || !IsWindowVisible(notch)) &&
               clientIsWholeWindow();
      },
      "the fullscreen window without island or notch, client to its edges"));

  built_.coordinator().delegate()->OnWindowFullscreenChanged(window, 0, 0, 0, 0, 0, &answered);
  ASSERT_TRUE(ixo_test::WaitForState([&] { return !shell->host().window_fullscreen(); },
                                     "the fullscreen to end"));
  EXPECT_TRUE(ixo_test::WaitForState(
      [&] { return IsWindowVisible(caption.island_window()) && !clientIsWholeWindow(); },
      "the island and the frame back"));
}

// The sidecar beside the page of the coordinator's own window holds the
// controls in while it is open, with the pointer nowhere near them; closed,
// it lets them slide back out.
TEST_F(IxoCoordinatorCaptionSidecarTest, AnOpenSidecarHoldsTheControlsIn) {
  IxoCoordinator& coordinator = built_.coordinator();
  ixo_engine::IxoStandInFramework& engine = built_.engine();
  const ixo_framework::WindowId window = window_;
  IxoShellWindow* shell = shell_;
  HWND hwnd = shell->window_handle();
  SetWindowPos(hwnd, HWND_TOP, 60, 60, 1100, 700, SWP_SHOWWINDOW);
  SetForegroundWindow(hwnd);
  ASSERT_TRUE(ixo_test::WaitForForeground(hwnd));
  // The pointer rests on the page, far from the top edge.
  RECT content = shell->hosts()->ComputeLayout(false).content;
  MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&content), 2);
  ASSERT_TRUE(Move(POINT{(content.left + content.right) / 2, (content.top + content.bottom) / 2}));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  IxoCaptionIsland& island = shell->hosts()->caption();
  ASSERT_NE(island.island_window(), nullptr);
  ASSERT_FALSE(island.revealed()) << "the controls were in before the sidecar opened";

  coordinator.window_cache().Refresh(&engine, window);
  const ixo_framework::WindowSnapshotTab* active = coordinator.window_cache().ActiveTab(window);
  ASSERT_NE(active, nullptr);
  const ixo_framework::TabId tab = active->tab_id;
  coordinator.sidebar_model_host().ToggleSidecar(window, tab);
  ShellSurfaceServices* surfaces = shell->params().services.surfaces;
  ASSERT_NE(surfaces, nullptr);
  ASSERT_TRUE(ixo_test::WaitForState([&] { return surfaces->VisiblePanelHwndFor(window); },
                                     "the sidecar to show beside the page"));
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] { return island.revealed() && IslandSlidIn(*shell); },
      "the open sidecar to bring the controls in"));
  ASSERT_TRUE(ixo_test::WaitForPainted(hwnd));
  RECT frame{};
  GetWindowRect(hwnd, &frame);
  EXPECT_TRUE(ixo_test::SaveXScreenAreaPng(
      frame, ixo_test::ExeDir() + L"\\caption_controls_held_by_sidecar.png"));

  coordinator.sidebar_model_host().ToggleSidecar(window, tab);
  ASSERT_TRUE(ixo_test::WaitForState([&] { return !surfaces->VisiblePanelHwndFor(window); },
                                     "the sidecar to close"));
  EXPECT_TRUE(ixo_test::WaitForState([&] { return !island.revealed(); },
                                     "the controls to slide out with the sidecar closed"));
}

}  // namespace
}  // namespace ixo_client
