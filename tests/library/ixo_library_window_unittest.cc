// The Library's zoom out of the sidebar and back, and its standalone window,
// over a shell window the coordinator made: the overlay grows from the
// sidebar to its target while the flag says so, shrinks back on Escape, and
// with animation switched off in Windows appears and goes at once; the rail
// button opens the standalone window, which keeps its minimum size, returns
// to the browser window on Escape and opens again where it was closed.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <string>

#include "common/ixo_screen_capture.h"
#include "common/ixo_test_util.h"
#include "ixo_library_fixture.h"
#include "ixo_library_motion.h"
#include "ixo_placement.h"
#include "ixo_library_overlay.h"
#include "ixo_library_view.h"
#include "ixo_library_window.h"
#include "shell/ixo_shell_window_fixture.h"

namespace ixo_client {
namespace {

// Runs the message loop in short steps, because the zooms, timers and posted requests waited for
// are handled on this thread. The condition is asked once more after the deadline, so one that
// came true in the last step still counts.
bool PumpUntil(const std::function<bool()>& done, int ms = 4000) {
  const uint64_t end = GetTickCount64() + ms;
  while (!done() && GetTickCount64() < end) ixo_test::PumpMessagesFor(10);
  return done();
}

int Width(const RECT& r) { return r.right - r.left; }

// The view's corners are rounded off: its window region leaves the corner
// pixels out and keeps the middle.
bool CornersRounded(HWND view) {
  RECT client{};
  GetClientRect(view, &client);
  // GetWindowRgn copies into a region that must already exist, and that copy stays ours to delete.
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  // ERROR means that the window has no region at all. Right and bottom are exclusive, hence the -
  // 1 for the last pixel. A plain rectangle would contain the corners and fail, and an empty
  // region would fail at the middle point. The region's points count from the window's corner, so
  // the client size fits only a window without a frame.
  const bool rounded = GetWindowRgn(view, region) != ERROR && !PtInRegion(region, 0, 0) &&
                       !PtInRegion(region, client.right - 1, 0) &&
                       !PtInRegion(region, 0, client.bottom - 1) &&
                       !PtInRegion(region, client.right - 1, client.bottom - 1) &&
                       PtInRegion(region, client.right / 2, client.bottom / 2);
  DeleteObject(region);
  return rounded;
}

class IxoLibraryWindowTest : public LibraryShellTest {
 protected:
  void SetUp() override {
    LibraryShellTest::SetUp();
    // The setting belongs to the whole system and not to this process, so its value is kept here
    // for TearDown to put back.
    SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &animations_, 0);
    // Moved once more so the X server stacks the window's children as Wine does.
    SetWindowPos(hwnd_, HWND_TOP, 10, 10, 1240, 760, SWP_SHOWWINDOW);
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    // Each test starts with animation on; those that need it off switch it off before they open
    // the Library.
    SetAnimations(TRUE);
  }
  void TearDown() override {
    SetAnimations(animations_);
    CloseLibraryOverlay();
    if (IxoLibraryWindow* window = ActiveLibraryWindow()) DestroyWindow(window->Hwnd());
    // Closing may start a zoom that outlives the call, so the overlay has to be gone before the
    // next test begins.
    EXPECT_TRUE(PumpUntil([] { return ClosingLibraryOverlays().empty(); }, ixo_test::kStateWaitMs))
        << "the Library's close ends";
    EXPECT_TRUE(ixo_test::WaitForPostedMessages());
    // The remembered placement is shared by the whole process. Left alone, it would decide where
    // the next test's window opens.
    LibraryWindowPlacement() = {};
    // The shell window is placed at (10, 10), so this leaves the pointer outside it and over none
    // of its buttons.
    ixo_test::RunXdotool(L"mousemove 1 1");
  }
  // This call takes the new value in the pointer argument itself, not through it, which is why the
  // number is cast to a pointer.
  static void SetAnimations(BOOL on) {
    SystemParametersInfoW(SPI_SETCLIENTAREAANIMATION, 0, reinterpret_cast<void*>(
                                                             static_cast<INT_PTR>(on)), 0);
  }
  // Asks for the active overlay each time, so it turns null as soon as the Library closes.
  LibraryView* View() {
    LibraryOverlay* overlay = ActiveLibraryOverlay();
    return overlay ? overlay->view() : nullptr;
  }
  RECT ViewRect(LibraryView* view) {
    RECT r{};
    GetWindowRect(view->Hwnd(), &r);
    return r;
  }
  // Copies the screen area and not the window's own drawing, so whatever lies on top of the window
  // is in the picture too. The file lands beside the test program.
  void Shot(HWND window, const wchar_t* name) {
    RECT area{};
    GetWindowRect(window, &area);
    EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr, ixo_test::ExeDir() + L"\\" + name));
  }

  BOOL animations_ = TRUE;
};

TEST_F(IxoLibraryWindowTest, TheOverlayZoomsOutOfTheSidebarAndBackOnEscape) {
  ShowLibraryOverlay(shell_, kLibrarySpaces);
  LibraryOverlay* overlay = ActiveLibraryOverlay();
  ASSERT_NE(overlay, nullptr);
  ASSERT_NE(View(), nullptr);
  RECT scrim{}, target{};
  overlay->TargetBounds(&scrim, &target);
  // These checks come before any messages are run, so they see the zoom at its very beginning.
  EXPECT_TRUE(overlay->animating()) << "the opening zoom runs";
  EXPECT_TRUE(View()->animating());
  EXPECT_LT(Width(ViewRect(View())), Width(target) / 2) << "it starts small";
  EXPECT_LT(overlay->scrim()->opacity(), 0.5);
  ASSERT_TRUE(PumpUntil([&] { return !overlay->animating(); }, 2000));
  EXPECT_FALSE(View()->animating()) << "the flag is cleared when it arrives";
  EXPECT_EQ(Width(ViewRect(View())), Width(target));
  EXPECT_DOUBLE_EQ(overlay->scrim()->opacity(), 1.0);
  EXPECT_TRUE(CornersRounded(View()->Hwnd()));
  ASSERT_TRUE(ixo_test::WaitForPainted(hwnd_));
  Shot(hwnd_, L"library_overlay_open.png");

  // Escape shrinks it back; it is gone once the zoom ends.
  SetForegroundWindow(hwnd_);
  ASSERT_TRUE(ixo_test::WaitForForeground(hwnd_));
  SetFocus(View()->Hwnd());
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  ASSERT_TRUE(IsLibraryOverlayOpen());
  // The view's width as the screen has it, sampled beside this thread while
  // the frames run.
  HWND viewWindow = View()->Hwnd();
  std::atomic<bool> stop{false};
  // Starts at the full width, so only a size really seen during the shrinking can bring it lower.
  std::atomic<int> smallest{Width(target)};
  std::thread sampler([&] {
    // Ends by itself once the view's window is destroyed; the flag ends it if the window stays.
    while (!stop && IsWindow(viewWindow)) {
      RECT r{};
      if (GetWindowRect(viewWindow, &r) && Width(r) > 0) {
        // Reading and writing back are two separate steps, which is enough because no other thread
        // writes this value.
        smallest = std::min(smallest.load(), Width(r));
      }
      Sleep(3);
    }
  });
  ASSERT_TRUE(ixo_test::RunXdotool(L"key Escape"));
  // The overlay stops counting as open when the closing zoom begins, so the list of closing ones
  // must be empty too before it is really gone.
  EXPECT_TRUE(PumpUntil(
      [&] { return !IsLibraryOverlayOpen() && ClosingLibraryOverlays().empty(); }, 3000));
  stop = true;
  sampler.join();
  EXPECT_LT(smallest, Width(target)) << "shrinking toward the sidebar";
}

TEST_F(IxoLibraryWindowTest, EscapeDuringTheOpeningZoomShrinksItAndLeavesThePageFocused) {
  // From here the animation moves only when the test advances it. It has to exist before the
  // overlay is shown, so that the opening zoom uses it from the start.
  ManualFrames frames;
  RaiseShell();
  ShowLibraryOverlay(shell_, kLibrarySpaces);
  LibraryOverlay* overlay = ActiveLibraryOverlay();
  ASSERT_NE(overlay, nullptr);
  frames.Advance(100);
  ASSERT_TRUE(overlay->animating()) << "half way through the opening zoom";
  ASSERT_LT(overlay->scrim()->opacity(), 1.0);

  ASSERT_TRUE(ixo_test::RunXdotool(L"key Escape"));
  ASSERT_TRUE(PumpUntil([&] { return !IsLibraryOverlayOpen(); }));
  // The overlay is still alive while it is in this list. The pointer taken at the opening is used
  // further on that ground, and the list is checked again before each use.
  ASSERT_EQ(ClosingLibraryOverlays(), std::vector<LibraryOverlay*>{overlay}) << "the closing zoom runs";
  const HWND page = GetFocus();
  ASSERT_NE(page, nullptr);
  ASSERT_NE(page, overlay->view()->Hwnd()) << "the focus went back to the page";

  // Past the opening zoom's end, before the closing one's.
  frames.Advance(120);
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  ASSERT_EQ(ClosingLibraryOverlays(), std::vector<LibraryOverlay*>{overlay});
  EXPECT_TRUE(overlay->view()->animating()) << "still shrinking";
  // That is 0.4375. Reaching its end, the opening zoom would have brought the opacity to 1.0, so
  // this value shows that it no longer has a hand in it.
  EXPECT_NEAR(overlay->scrim()->opacity(), 1.0 - 0.75 * 0.75, 1e-9) << "the closing zoom alone dims it";
  EXPECT_EQ(GetFocus(), page);

  // 220 in all since Escape, which is past the end of the closing zoom.
  frames.Advance(100);
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_TRUE(ClosingLibraryOverlays().empty());
  // Removing the overlay must not move the focus either.
  EXPECT_EQ(GetFocus(), page);
}

TEST_F(IxoLibraryWindowTest, KeysTakenBackJustAfterOpeningReturnToTheLibrary) {
  SetAnimations(FALSE);  // no opening zoom, whose end would focus the view too
  RaiseShell();
  ShowLibraryOverlay(shell_, kLibraryDownloads);
  LibraryView* view = View();
  ASSERT_NE(view, nullptr);
  // The page under it takes the keys before the first focus request runs,
  // and that request is lost: the view's short timer still brings them back.
  const HWND page = shell_->host().presented_handle();
  ASSERT_NE(page, nullptr);
  MSG dropped{};
  // Takes just this one message for this one window off the queue and never dispatches it, so the
  // focus request has no effect. Other messages stay queued.
  while (PeekMessageW(&dropped, view->Hwnd(), kMsgLibraryFocus, kMsgLibraryFocus, PM_REMOVE)) {
  }
  SetFocus(page);
  ASSERT_EQ(GetFocus(), page) << "the page did not take the keys";
  EXPECT_TRUE(PumpUntil([&] { return GetFocus() == view->Hwnd(); }, 3000))
      << "the keys stayed with " << GetFocus();
}

TEST_F(IxoLibraryWindowTest, WithoutWindowsAnimationsTheOverlayAppearsAndGoesAtOnce) {
  SetAnimations(FALSE);
  ShowLibraryOverlay(shell_, kLibrarySpaces);
  LibraryOverlay* overlay = ActiveLibraryOverlay();
  ASSERT_NE(overlay, nullptr);
  EXPECT_FALSE(overlay->animating());
  EXPECT_FALSE(View()->animating());
  RECT scrim{}, target{};
  overlay->TargetBounds(&scrim, &target);
  // Checked without running any messages, so the view must have its full size when the call
  // returns.
  EXPECT_EQ(Width(ViewRect(View())), Width(target));
  EXPECT_TRUE(IsWindowVisible(View()->Hwnd()));
  EXPECT_TRUE(CornersRounded(View()->Hwnd()));
  CloseLibraryOverlay();
  EXPECT_FALSE(IsLibraryOverlayOpen());
  EXPECT_TRUE(ClosingLibraryOverlays().empty()) << "removed without a closing zoom";
}

TEST_F(IxoLibraryWindowTest, TheRailsTilesShowTheirIcons) {
  ShowLibraryOverlay(shell_, kLibrarySpaces);
  ASSERT_NE(View(), nullptr);
  // The tiles are measured only once the zoom is over, when the view has its final place and size.
  ASSERT_TRUE(PumpUntil([&] { return !ActiveLibraryOverlay()->animating(); }));
  RaiseShell();
  LibraryView* view = View();
  const struct {
    RECT rect;
    const char* name;
  } tiles[] = {{view->spaces_item_rect(), "spaces"}, {view->downloads_item_rect(), "downloads"}};
  for (const auto& tile : tiles) {
    SCOPED_TRACE(tile.name);
    ASSERT_FALSE(IsRectEmpty(&tile.rect));
    // The icon's square above the tile's label.
    const RECT& r = tile.rect;
    // The icon of 30, the gap of 9 and the label of 16 are centred together in the tile. Unscaled,
    // a tile 75 high leaves 20 over, so the icon runs from 10 to 40.
    const int top = (r.top + r.bottom - view->Scale(9) - view->Scale(16) - view->Scale(30)) / 2;
    const int cx = (r.left + r.right) / 2;
    RECT icon{cx - view->Scale(15), top, cx + view->Scale(15), top + view->Scale(30)};
    // Treats the rectangle as two points and turns them into screen coordinates, since the pixels
    // are read from the screen.
    MapWindowPoints(view->Hwnd(), nullptr, reinterpret_cast<POINT*>(&icon), 2);
    int ink = 0;
    // The pixels are read again on each round, because the icon may be painted only after the
    // first look.
    EXPECT_TRUE(PumpUntil([&] {
      ink = ixo_test::InkPixels(icon, POINT{icon.left, icon.top}, 120);
      return ink >= 20;
    })) << ink << " pixels of icon";
  }
  Shot(view->Hwnd(), L"library_rail_tiles.png");
}

TEST_F(IxoLibraryWindowTest, TheRailButtonOpensTheStandaloneWindowWhichComesBackWhereItClosed) {
  ShowLibraryOverlay(shell_, kLibrarySpaces);
  ASSERT_NE(View(), nullptr);
  ASSERT_TRUE(PumpUntil([&] { return !ActiveLibraryOverlay()->animating(); }));
  RaiseShell();
  RECT button = View()->open_window_rect();
  // The click is made with the real pointer, so the button's rectangle has to be in screen
  // coordinates.
  MapWindowPoints(View()->Hwnd(), nullptr, reinterpret_cast<POINT*>(&button), 2);
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring((button.left + button.right) / 2) +
                                   L" " + std::to_wstring((button.top + button.bottom) / 2) +
                                   L" click 1"));
  ASSERT_TRUE(PumpUntil([] { return ActiveLibraryWindow() != nullptr; }));
  IxoLibraryWindow* window = ActiveLibraryWindow();
  EXPECT_FALSE(IsLibraryOverlayOpen()) << "the overlay gave way";
  ASSERT_NE(window->view(), nullptr);
  EXPECT_EQ(window->view()->section(), kLibrarySpaces);
  EXPECT_TRUE(IsWindowVisible(window->Hwnd()));
  // Waits for the window to come to the front, as the picture and the Escape key below depend on
  // it.
  ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == window->Hwnd(); }));
  EXPECT_TRUE(CornersRounded(window->view()->Hwnd()));
  ASSERT_TRUE(ixo_test::WaitForPainted(window->Hwnd()));
  Shot(window->Hwnd(), L"library_window.png");

  // Never below 840 x 560 DIP of client area.
  SetWindowPos(window->Hwnd(), nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER);
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  RECT client{};
  GetClientRect(window->Hwnd(), &client);
  // The minimum applies to the client area, so the window as a whole is larger by its frame.
  EXPECT_GE(client.right, window->Scale(840));
  EXPECT_GE(client.bottom, window->Scale(560));

  // Escape goes back to the browser window; the Library stays open.
  SetFocus(window->view()->Hwnd());
  ASSERT_TRUE(ixo_test::RunXdotool(L"key Escape"));
  EXPECT_TRUE(PumpUntil([&] { return GetForegroundWindow() == hwnd_; }));
  ASSERT_EQ(ActiveLibraryWindow(), window);

  // Closed somewhere else, it opens there again.
  SetWindowPos(window->Hwnd(), nullptr, 120, 60, 1000, 700, SWP_NOZORDER);
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  RECT placed{};
  // Read while the window still exists, and taken from the window itself in case the size it was
  // given was adjusted.
  GetWindowRect(window->Hwnd(), &placed);
  SendMessageW(window->Hwnd(), WM_CLOSE, 0, 0);
  ASSERT_TRUE(PumpUntil([] { return ActiveLibraryWindow() == nullptr; }));
  EXPECT_TRUE(LibraryWindowPlacement().valid);
  // Opens in another section than before, which shows that the place is remembered while the
  // section comes from the call.
  OpenLibraryWindow(shell_, kLibraryDownloads);
  ASSERT_NE(ActiveLibraryWindow(), nullptr);
  RECT again{};
  GetWindowRect(ActiveLibraryWindow()->Hwnd(), &again);
  EXPECT_TRUE(EqualRect(&again, &placed));
  EXPECT_EQ(ActiveLibraryWindow()->view()->section(), kLibraryDownloads);
}

TEST_F(IxoLibraryWindowTest, ARememberedRectangleOffEveryMonitorOpensOnTheScreen) {
  const RECT work = MonitorWorkArea(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONEAREST));
  // A rectangle of 900 by 650 that starts 3000 to the right of the work area and 2000 below it,
  // marked as valid so that it is taken up.
  LibraryWindowPlacement() = {RECT{work.right + 3000, work.bottom + 2000, work.right + 3900,
                                   work.bottom + 2650},
                              true};
  OpenLibraryWindow(shell_, kLibrarySpaces);
  ASSERT_NE(ActiveLibraryWindow(), nullptr);
  RECT placed{};
  GetWindowRect(ActiveLibraryWindow()->Hwnd(), &placed);
  RECT inside{};
  // IntersectRect fails if the two don't meet at all. If the common part equals the window, no
  // edge of it sticks out.
  EXPECT_TRUE(IntersectRect(&inside, &placed, &work));
  EXPECT_TRUE(EqualRect(&inside, &placed)) << "wholly on the work area";
  EXPECT_EQ(Width(placed), 900) << "its size is kept";
}

// A browser window minimised behind the standalone Library: Escape would
// hand the keys to a window nobody sees, so it comes back first.
TEST_F(IxoLibraryWindowTest, EscapeInTheStandaloneWindowBringsAMinimisedBrowserWindowBack) {
  OpenLibraryWindow(shell_, kLibrarySpaces);
  IxoLibraryWindow* window = ActiveLibraryWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_NE(window->view(), nullptr);
  ShowWindow(hwnd_, SW_MINIMIZE);
  // Waits for the minimising to take effect; otherwise the final check could pass on a window that
  // had never gone away.
  ASSERT_TRUE(PumpUntil([&] { return IsIconic(hwnd_) != FALSE; }));
  SetForegroundWindow(window->Hwnd());
  ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == window->Hwnd(); }));
  SetFocus(window->view()->Hwnd());
  ASSERT_TRUE(ixo_test::RunXdotool(L"key Escape"));
  // Both must hold together: a window can be restored without getting the keys.
  EXPECT_TRUE(PumpUntil([&] { return !IsIconic(hwnd_) && GetForegroundWindow() == hwnd_; }))
      << "minimised " << IsIconic(hwnd_);
  EXPECT_TRUE(IsWindowVisible(hwnd_));
  EXPECT_EQ(ActiveLibraryWindow(), window) << "the Library stays open";
}

}  // namespace
}  // namespace ixo_client
