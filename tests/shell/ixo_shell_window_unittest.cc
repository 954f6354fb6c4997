#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/ixo_kill_at_step.h"
#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_modal_loop.h"
#include "ixo_shell_browser_host.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_fixture.h"
#include "ixo_stand_in_framework.h"

namespace ixo_client {
namespace {

using ixo_framework::WindowId;

TEST_F(ShellWindowTest, AttachedEngineWindowIsAMarkedChildInTheContentArea) {
  const WindowId first = OpenEngineWindow();
  MakeShell(first, "space-a");
  HWND shell = shell_->window_handle();
  HWND engine = TopOf(first);
  wchar_t name[64] = {};
  GetClassNameW(shell, name, 64);
  EXPECT_STREQ(name, L"IxoClientShell");
  EXPECT_EQ(GetParent(engine), shell);
  const LONG_PTR style = GetWindowLongPtrW(engine, GWL_STYLE);
  EXPECT_TRUE(style & WS_CHILD);
  EXPECT_FALSE(style & (WS_CAPTION | WS_THICKFRAME | WS_POPUP));
  EXPECT_EQ(GetPropW(engine, kHostedShellProp), shell);
  EXPECT_EQ(GetPropW(engine, kHostedPresentedProp), reinterpret_cast<HANDLE>(1));
  RECT placed{};
  GetWindowRect(engine, &placed);
  MapWindowPoints(nullptr, shell, reinterpret_cast<POINT*>(&placed), 2);
  const RECT content = shell_->content_rect();
  EXPECT_EQ(placed.left, content.left);
  EXPECT_EQ(placed.top, content.top);
  EXPECT_EQ(placed.right, content.right);
  EXPECT_EQ(placed.bottom, content.bottom);
  EXPECT_GT(content.left, 0);  // the sidebar is left of the page
  EXPECT_EQ(IxoShellWindow::FromHwnd(shell), shell_.get());
  EXPECT_EQ(IxoShellWindow::FromHwnd(engine), nullptr);
  Pump();
}

// The engine brings a window back maximised before it shows it. Taken in as
// the window's first browser or presented later, it loses its frame but keeps
// its own show state, and the page still fills the content area.
TEST_F(ShellWindowTest, AnEngineWindowRestoredMaximisedKeepsThatStateInTheContentArea) {
  struct Case {
    const char* name;
    bool first;  // else it arrives behind the first Space and is shown later
  };
  const Case cases[] = {{"the window's first browser", true}, {"a browser presented later", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const WindowId a = OpenEngineWindow();
    const WindowId b = OpenEngineWindow();
    HWND engine = TopOf(c.first ? a : b);
    ShowWindow(engine, SW_HIDE);
    SetWindowLongPtrW(engine, GWL_STYLE, GetWindowLongPtrW(engine, GWL_STYLE) | WS_MAXIMIZE);
    MakeShell(a, "space-a");
    if (!c.first) {
      shell_->AttachSpaceBrowserInBackground("space-b", b, engine);
      shell_->SwitchSpace("space-b");
      ASSERT_EQ(shell_->CurrentSpaceId(), "space-b");
    }
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    const LONG_PTR style = GetWindowLongPtrW(engine, GWL_STYLE);
    EXPECT_EQ(GetParent(engine), shell_->window_handle());
    EXPECT_TRUE(style & WS_CHILD);
    EXPECT_FALSE(style & (WS_CAPTION | WS_THICKFRAME | WS_POPUP));
    EXPECT_TRUE(style & WS_MAXIMIZE) << "the engine's window lost its maximised state";
    EXPECT_TRUE(IsWindowVisible(engine));
    const RECT placed = PlacedRect(c.first ? a : b);
    const RECT content = shell_->content_rect();
    EXPECT_TRUE(EqualRect(&placed, &content))
        << placed.left << "," << placed.top << " " << placed.right << "," << placed.bottom
        << " for " << content.left << "," << content.top << " " << content.right << ","
        << content.bottom;
    shell_.reset();
  }
}

TEST_F(ShellWindowTest, SwitchingSpacesShowsOneBrowserAndDetachHandsItBack) {
  const WindowId a = OpenEngineWindow();
  const WindowId b = OpenEngineWindow();
  MakeShell(a, "space-a");
  shell_->AttachSpaceBrowserInBackground("space-b", b, TopOf(b));
  EXPECT_EQ(shell_->CurrentSpaceId(), "space-a");
  EXPECT_TRUE(IsWindowVisible(TopOf(a)));
  EXPECT_FALSE(IsWindowVisible(TopOf(b)));
  EXPECT_EQ(GetPropW(TopOf(b), kHostedPresentedProp), nullptr);
  EXPECT_EQ(GetPropW(TopOf(b), kHostedShellProp), shell_->window_handle());

  shell_->PresentSpace("space-b");
  EXPECT_EQ(shell_->CurrentSpaceId(), "space-b");
  EXPECT_EQ(shell_->PreviousSpaceId(), "space-a");
  EXPECT_EQ(shell_->ActiveBrowserId(), b);
  EXPECT_FALSE(IsWindowVisible(TopOf(a)));
  EXPECT_TRUE(IsWindowVisible(TopOf(b)));
  EXPECT_EQ(GetPropW(TopOf(a), kHostedPresentedProp), nullptr);
  EXPECT_EQ(GetPropW(TopOf(b), kHostedPresentedProp), reinterpret_cast<HANDLE>(1));

  HWND detached = shell_->host().Detach("space-b");
  EXPECT_EQ(detached, TopOf(b));
  EXPECT_FALSE(IsWindowVisible(detached));
  // Still this window's child until its new host attaches it: hosted, not presented.
  EXPECT_EQ(GetPropW(detached, kHostedShellProp), shell_->window_handle());
  EXPECT_EQ(GetPropW(detached, kHostedPresentedProp), nullptr);
  EXPECT_FALSE(shell_->HostsSpace("space-b"));

  // Released, the browser stays hosted until the engine closes it.
  shell_->ReleaseSpace("space-a");
  EXPECT_TRUE(shell_->NeedsDefaultSpace());
  Pump();
}

// The engine operations this engine refuses from event `from` on.
bool RefusedSince(const ixo_engine::IxoStandInFramework& engine, size_t from,
                  const std::string& op) {
  const std::vector<std::string>& events = engine.events();
  for (size_t i = from; i < events.size(); ++i) {
    if (events[i].find("\"refused\"") != std::string::npos &&
        events[i].find("\"op\":\"" + op + "\"") != std::string::npos) {
      return true;
    }
  }
  return false;
}

// What the coordinator does when a closed window of a Space comes back behind
// the window's current Space.
TEST_F(ShellWindowTest, ABrowserAdoptedBehindWaitsForItsSpaceAndIsReportedOnFirstShow) {
  const WindowId a = OpenEngineWindow();
  const WindowId b = OpenEngineWindow();
  MakeShell(a, "space-a");
  shell_->AttachSpaceBrowserInBackground("space-b", b, TopOf(b));
  EXPECT_EQ(engine_->FindWindow(b)->space_id, "space-b") << "the engine learns its Space";
  EXPECT_FALSE(IsWindowVisible(TopOf(b)));
  // The engine asking to show it does not bring it in ahead of its Space.
  EXPECT_TRUE(shell_->OnWindowTabEvent(b, 1));
  EXPECT_EQ(shell_->CurrentSpaceId(), "space-a");
  EXPECT_FALSE(IsWindowVisible(TopOf(b)));

  size_t before = engine_->events().size();
  shell_->PresentSpace("space-b");
  EXPECT_TRUE(IsWindowVisible(TopOf(b)));
  EXPECT_TRUE(RefusedSince(*engine_, before, "Op48")) << "its first presentation is reported";
  EXPECT_TRUE(RefusedSince(*engine_, before, "Op4")) << "the browser left steps down";
  EXPECT_TRUE(RefusedSince(*engine_, before, "Op90"));
  shell_->PresentSpace("space-a");
  before = engine_->events().size();
  shell_->PresentSpace("space-b");
  EXPECT_FALSE(RefusedSince(*engine_, before, "Op48")) << "only the first presentation";
  Pump();
}

TEST_F(ShellWindowTest, AWindowMovingBetweenShellsIsSubclassedOnce) {
  const WindowId a = OpenEngineWindow();
  const WindowId b = OpenEngineWindow();
  const size_t before = IxoBrowserHost::SubclassedCountForTesting();
  MakeShell(a, "space-a");
  ShellWindowParams params;
  params.shell_id = b;
  params.first_window = b;
  params.handle = TopOf(b);
  params.framework = engine_.get();
  params.space_id = "space-b";
  IxoShellWindow second(params);
  EXPECT_EQ(IxoBrowserHost::SubclassedCountForTesting(), before + 2);
  HWND moving = shell_->host().Detach("space-a");
  second.AttachSpaceBrowser("space-a", a, moving);
  EXPECT_EQ(GetParent(moving), second.window_handle());
  EXPECT_EQ(IxoBrowserHost::SubclassedCountForTesting(), before + 2);
  // The engine window's own procedure still runs: it sizes its page.
  RECT page{};
  GetClientRect(engine_->FindWindow(a)->page, &page);
  const RECT content = second.content_rect();
  EXPECT_EQ(page.right, content.right - content.left);
  Pump();
}

// What the coordinator does when the engine destroyed a browser of the window.
TEST_F(ShellWindowTest, WhenTheShownBrowserGoesTheFirstSpaceComesInAndTheLastLeavesItsSpaceCurrent) {
  MakeShellWithSpaces({"space-a", "space-b"});
  const WindowId a = browsers_[0], b = browsers_[1];
  HWND second = TopOf(b);
  EXPECT_TRUE(shell_->RemoveEngineWindow(a));
  EXPECT_EQ(shell_->CurrentSpaceId(), "space-b");
  EXPECT_EQ(shell_->ActiveBrowserId(), b);
  EXPECT_TRUE(IsWindowVisible(second));
  EXPECT_EQ(GetPropW(second, kHostedPresentedProp), reinterpret_cast<HANDLE>(1));

  // The window's only browser goes: nothing is shown, its Space stays the current one.
  EXPECT_FALSE(shell_->RemoveEngineWindow(b));
  EXPECT_EQ(shell_->CurrentSpaceId(), "space-b");
  EXPECT_EQ(shell_->ActiveBrowserId(), 0);
  EXPECT_EQ(shell_->host().presented_handle(), nullptr);
  Pump();
}

// Detaching the shown Space's browser leaves no browser shown but keeps the Space.
TEST_F(ShellWindowTest, DetachingTheShownBrowserKeepsItsSpaceCurrent) {
  MakeShellWithSpaces({"space-a", "space-b"});
  HWND detached = shell_->host().Detach("space-a");
  EXPECT_EQ(detached, TopOf(browsers_[0]));
  EXPECT_FALSE(IsWindowVisible(detached));
  EXPECT_EQ(shell_->CurrentSpaceId(), "space-a");
  EXPECT_FALSE(shell_->HostsSpace("space-a"));
  // The first Space left stands in for the window's browser, also for the
  // engine's marks and its contents-fill-the-window flag.
  EXPECT_EQ(shell_->ActiveBrowserId(), browsers_[1]);
  EXPECT_EQ(shell_->host().current_browser(), browsers_[1]);
  shell_->OnBusyChanged(browsers_[1], 1);
  EXPECT_TRUE(shell_->host().IsPresentedBrowserMarked());
  shell_->OnBusyChanged(browsers_[1], 0);
  EXPECT_FALSE(shell_->host().IsPresentedBrowserMarked());
  shell_->OnWindowValue(browsers_[1], 1);
  EXPECT_TRUE(shell_->host().content_fullscreen());
  shell_->OnWindowValue(browsers_[1], 0);
  EXPECT_FALSE(shell_->host().content_fullscreen());
  shell_->AttachSpaceBrowser("space-a", browsers_[0], detached);
  EXPECT_EQ(shell_->host().presented_handle(), detached);
  EXPECT_TRUE(IsWindowVisible(detached));
  Pump();
}

TEST_F(ShellWindowTest, FullscreenTwiceThenLeavingOnceRestoresTheWindow) {
  const WindowId a = OpenEngineWindow();
  MakeShell(a, "space-a");
  HWND shell = shell_->window_handle();
  SetWindowPos(shell, nullptr, 40, 50, 900, 600, SWP_NOZORDER | SWP_NOACTIVATE);
  RECT before{};
  GetWindowRect(shell, &before);
  WINDOWPLACEMENT placement{};
  placement.length = sizeof(placement);
  ASSERT_TRUE(GetWindowPlacement(shell, &placement));
  const LONG_PTR style = GetWindowLongPtrW(shell, GWL_STYLE);
  const RECT first{0, 0, 700, 500};
  const RECT second{10, 10, 600, 400};
  shell_->OnFullscreenChanged(a, true, first);
  shell_->OnFullscreenChanged(a, true, second);
  EXPECT_TRUE(shell_->host().window_fullscreen());
  EXPECT_EQ(GetPropW(shell, kShellFullscreenProp), reinterpret_cast<HANDLE>(1));
  // The engine reads the placement from before the first entry through the property.
  const auto* saved =
      reinterpret_cast<const WINDOWPLACEMENT*>(GetPropW(shell, kRestoredPlacementProp));
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->length, sizeof(WINDOWPLACEMENT));
  EXPECT_EQ(saved->showCmd, placement.showCmd);
  EXPECT_EQ(saved->rcNormalPosition, placement.rcNormalPosition);
  RECT now{};
  GetWindowRect(shell, &now);
  EXPECT_EQ(now.right - now.left, 590);
  shell_->OnFullscreenChanged(a, false, RECT{});
  EXPECT_FALSE(shell_->host().window_fullscreen());
  EXPECT_EQ(GetPropW(shell, kShellFullscreenProp), nullptr);
  EXPECT_EQ(GetPropW(shell, kRestoredPlacementProp), nullptr);
  GetWindowRect(shell, &now);
  EXPECT_EQ(now.left, before.left);
  EXPECT_EQ(now.top, before.top);
  EXPECT_EQ(now.right, before.right);
  EXPECT_EQ(now.bottom, before.bottom);
  EXPECT_EQ(GetWindowLongPtrW(shell, GWL_STYLE) & (WS_CAPTION | WS_THICKFRAME),
            style & (WS_CAPTION | WS_THICKFRAME));
  // A request for a browser that is not presented changes nothing.
  shell_->OnFullscreenChanged(a + 100, true, first);
  EXPECT_FALSE(shell_->host().window_fullscreen());
}

// The engine reads from the shell window whether the page card's top corners
// are rounded: only the performance layout rounds them.
TEST_F(ShellWindowTest, TheWindowTellsTheEngineWhetherTheCardsTopIsRounded) {
  const WindowId a = OpenEngineWindow();
  MakeShell(a, "space-a");
  HWND shell = shell_->window_handle();
  const struct {
    IxoShellLayoutMode mode;
    bool rounded;
  } cases[] = {{kIxoShellLayoutPerformance, true},
               {kIxoShellLayoutBalanced, false},
               {kIxoShellLayoutComfortable, false},
               {kIxoShellLayoutPerformance, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    shell_->SetLayoutMode(c.mode);
    shell_->ApplyLayout();
    EXPECT_EQ(GetPropW(shell, kCardTopRoundedProp) != nullptr, c.rounded);
  }
  // Gone with the host.
  shell_.reset();
}

// A page going fullscreen brings its window in front of the others, which it
// now covers.
TEST_F(ShellWindowTest, EnteringFullscreenBringsTheWindowToTheFront) {
  const WindowId a = OpenEngineWindow();
  MakeShell(a, "space-a");
  HWND shell = shell_->window_handle();
  HWND cover = CreateWindowExW(WS_EX_NOACTIVATE, L"STATIC", L"cover", WS_POPUP, 0, 0, 300, 300,
                               nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(cover, nullptr);
  SetWindowPos(cover, HWND_TOP, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  const auto above = [](HWND upper, HWND lower) {
    for (HWND w = GetWindow(lower, GW_HWNDPREV); w; w = GetWindow(w, GW_HWNDPREV)) {
      if (w == upper) return true;
    }
    return false;
  };
  ASSERT_TRUE(above(cover, shell));
  shell_->OnFullscreenChanged(a, true, RECT{});
  EXPECT_TRUE(above(shell, cover)) << "the fullscreen window stays behind another window";
  shell_->OnFullscreenChanged(a, false, RECT{});
  DestroyWindow(cover);
}

// Closing keeps the Space shown for the next window, but an agent's Space
// (an id that begins with "agentspace-") is never kept.
TEST_F(ShellWindowTest, ClosingSavesTheCurrentSpaceUnlessItIsAnAgentsSpace) {
  const struct {
    const char* space;
    bool saved;
  } cases[] = {
      {"space-a", true},
      {"agentspace-7", false},
      {"agentspace-", false},
      {"agentspac", true},
  };
  for (const auto& c : cases) {
    services_.saved.clear();
    const WindowId a = OpenEngineWindow();
    MakeShell(a, c.space, [this](ShellWindowParams* p) { p->services = services_.Services(); });
    shell_->Close();
    EXPECT_TRUE(shell_->closing()) << c.space;
    EXPECT_EQ(services_.saved, c.saved ? std::vector<std::string>{c.space}
                                       : std::vector<std::string>{})
        << c.space;
    shell_.reset();
  }
}

TEST_F(ShellWindowTest, EveryRefusingBrowserVetoesTheCloseAndTheWindowStaysUsable) {
  const WindowId a = OpenEngineWindow();
  MakeShell(a, "space-a");
  std::string error;
  ASSERT_TRUE(engine_->RunControlCommand(
      R"({"cmd":"setCloseBehaviour","window":)" + std::to_string(a) + R"(,"mode":"refuse"})",
      &error))
      << error;
  shell_->Close();
  EXPECT_TRUE(shell_->closing());
  shell_->CheckCloseVeto();
  EXPECT_FALSE(shell_->closing());
  EXPECT_NE(shell_->window_handle(), nullptr);
  EXPECT_EQ(gone_, 0);
}

TEST_F(ShellWindowTest, ClosingAsksReleasedBrowsersTooButOnlyTheSpacesBrowsersVeto) {
  const WindowId a = OpenEngineWindow();
  const WindowId b = OpenEngineWindow();
  MakeShell(a, "space-a");
  shell_->AttachSpaceBrowserInBackground("space-b", b, TopOf(b));
  std::string error;
  ASSERT_TRUE(engine_->RunControlCommand(
      R"({"cmd":"setCloseBehaviour","window":)" + std::to_string(a) + R"(,"mode":"refuse"})",
      &error));
  // Dropped from the Space map, b is only in the released set.
  shell_->DropSpace("space-b");
  ASSERT_TRUE(engine_->RunControlCommand(
      R"({"cmd":"setCloseBehaviour","window":)" + std::to_string(b) + R"(,"mode":"delay","ms":60000})",
      &error))
      << error;
  shell_->Close();
  EXPECT_EQ(engine_->Op177(b), 1);  // asked, still closing
  // a, the only Space's browser, refused: the window is usable again while
  // the released b goes on closing.
  shell_->CheckCloseVeto();
  EXPECT_FALSE(shell_->closing());
  EXPECT_EQ(engine_->Op177(b), 1);
  EXPECT_EQ(gone_, 0);
}

TEST_F(ShellWindowTest, ClosingAWindowWithNoBrowsersDestroysItAndTellsTheOwner) {
  const WindowId a = OpenEngineWindow();
  MakeShell(a, "space-a");
  // Moved away, the shell hosts nothing any more.
  HWND engine = shell_->host().Detach("space-a");
  SetParent(engine, nullptr);
  EXPECT_FALSE(shell_->RemoveEngineWindow(a));
  HWND shell = shell_->window_handle();
  shell_->Close();
  EXPECT_FALSE(IsWindow(shell));
  EXPECT_EQ(shell_->window_handle(), nullptr);
  EXPECT_EQ(gone_, a);
  EXPECT_TRUE(IsWindow(engine));
}

TEST_F(ShellWindowTest, CloseDuringAModalLoopWaitsForTheLoopToEnd) {
  const WindowId a = OpenEngineWindow();
  MakeShell(a, "space-a");
  std::string error;
  ASSERT_TRUE(engine_->RunControlCommand(
      R"({"cmd":"setCloseBehaviour","window":)" + std::to_string(a) + R"(,"mode":"delay","ms":60000})",
      &error));
  {
    ModalLoopScope loop(shell_->window_handle());
    shell_->Close();
    EXPECT_FALSE(shell_->closing());
    Pump();
    EXPECT_FALSE(shell_->closing());
  }
  // The retry timer runs the close once the loop has ended.
  const DWORD until = GetTickCount() + 1000;
  while (!shell_->closing() && GetTickCount() < until) {
    Pump();
    Sleep(10);
  }
  EXPECT_TRUE(shell_->closing());
  EXPECT_EQ(engine_->Op177(a), 1);
}

// A Space closed while a modal loop runs is closed once the loop has ended:
// the Space in front gives way to another first, and the Space stays hosted
// until the engine reports its browser gone.
TEST_F(ShellWindowTest, ClosingASpaceDuringAModalLoopWaitsForTheLoopToEnd) {
  const struct {
    const char* closed;
    const char* shownAfter;
  } cases[] = {
      {"space-b", "space-a"},
      {"space-a", "space-b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.closed);
    shell_.reset();
    MakeShellWithSpaces({"space-a", "space-b"});
    const WindowId closed = std::string(c.closed) == "space-a" ? browsers_[0] : browsers_[1];
    std::string error;
    ASSERT_TRUE(engine_->RunControlCommand(R"({"cmd":"setCloseBehaviour","window":)" +
                                               std::to_string(closed) +
                                               R"(,"mode":"delay","ms":60000})",
                                           &error));
    {
      ModalLoopScope loop(shell_->window_handle());
      shell_->CloseSpace(c.closed);
      Pump();
      EXPECT_EQ(engine_->Op177(closed), 0) << "the engine is not asked during the loop";
      EXPECT_TRUE(shell_->HostsSpace(c.closed));
      EXPECT_EQ(shell_->CurrentSpaceId(), "space-a");
    }
    // The release pump's retry asks the engine once the loop is over.
    const DWORD until = GetTickCount() + 5000;
    while (engine_->Op177(closed) != 1 && GetTickCount() < until) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
      Pump();
    }
    EXPECT_EQ(engine_->Op177(closed), 1);
    EXPECT_EQ(shell_->CurrentSpaceId(), c.shownAfter);
    EXPECT_TRUE(shell_->HostsSpace(c.closed)) << "until the engine reports it gone";
    EXPECT_EQ(shell_->host().released().count(closed), 0u);
  }
}

// A released browser is closed only while the window keeps another Space's
// browser to show; otherwise it waits for the Space that comes in its place.
TEST_F(ShellWindowTest, ReleasedBrowsersCloseOnlyWhileAnotherSpaceStays) {
  const struct {
    const char* name;
    std::vector<std::string> spaces;
    std::vector<std::string> released;
    bool askedAtOnce;
  } cases[] = {
      {"one of two", {"space-a", "space-b"}, {"space-b"}, true},
      {"the only one", {"space-a"}, {"space-a"}, false},
      {"both", {"space-a", "space-b"}, {"space-a", "space-b"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    shell_.reset();
    MakeShellWithSpaces(c.spaces);
    std::vector<WindowId> released;
    for (size_t i = 0; i < c.spaces.size(); ++i) {
      std::string error;
      ASSERT_TRUE(engine_->RunControlCommand(R"({"cmd":"setCloseBehaviour","window":)" +
                                                 std::to_string(browsers_[i]) +
                                                 R"(,"mode":"delay","ms":60000})",
                                             &error))
          << error;
      if (std::find(c.released.begin(), c.released.end(), c.spaces[i]) != c.released.end()) {
        released.push_back(browsers_[i]);
      }
    }
    for (const std::string& space : c.released) shell_->ReleaseSpace(space);
    Pump();
    for (WindowId browser : released) {
      EXPECT_EQ(engine_->Op177(browser), c.askedAtOnce ? 1 : 0) << browser;
    }
    if (c.askedAtOnce) continue;
    // The Space that takes their place comes in: now they are closed.
    const WindowId next = OpenEngineWindow();
    shell_->AttachSpaceBrowser("space-next", next, TopOf(next));
    for (WindowId browser : released) {
      const DWORD until = GetTickCount() + 5000;
      while (engine_->Op177(browser) != 1 && GetTickCount() < until) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
        Pump();
      }
      EXPECT_EQ(engine_->Op177(browser), 1) << browser;
    }
  }
}

TEST_F(ShellWindowTest, TeardownGivesHiddenAndReleasedEngineWindowsBack) {
  const WindowId a = OpenEngineWindow();
  const WindowId b = OpenEngineWindow();
  const WindowId c = OpenEngineWindow();
  MakeShell(a, "space-a");
  shell_->AttachSpaceBrowserInBackground("space-b", b, TopOf(b));
  shell_->AttachSpaceBrowserInBackground("space-c", c, TopOf(c));
  shell_->ReleaseSpace("space-c");
  HWND shell = shell_->window_handle();
  shell_.reset();
  EXPECT_FALSE(IsWindow(shell));
  for (WindowId id : {a, b, c}) {
    HWND engine = TopOf(id);
    ASSERT_TRUE(IsWindow(engine)) << id;
    EXPECT_EQ(GetParent(engine), nullptr) << id;
    EXPECT_EQ(GetPropW(engine, kHostedShellProp), nullptr) << id;
  }
}

TEST_F(ShellWindowTest, FromHwndRefusesAShellClassWindowOfAnotherThread) {
  const WindowId a = OpenEngineWindow();
  MakeShell(a, "space-a");
  HWND foreign = nullptr;
  std::thread other([&] {
    foreign = CreateWindowExW(0, kShellWindowClass, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    EXPECT_NE(foreign, nullptr);
    EXPECT_EQ(IxoShellWindow::FromHwnd(foreign), nullptr);
    // The window it reads must be of its own thread, not just of the class.
    EXPECT_EQ(IxoShellWindow::FromHwnd(shell_->window_handle()), nullptr);
    DestroyWindow(foreign);
  });
  other.join();
  EXPECT_EQ(IxoShellWindow::FromHwnd(shell_->window_handle()), shell_.get());
  EXPECT_EQ(IxoShellWindow::FromHwnd(nullptr), nullptr);
}

// The system refusing the shell's window leaves the engine's window as it
// was: a top-level window with its own frame, taken in by no one.
TEST_F(ShellWindowTest, AShellWithoutAWindowLeavesTheEngineWindowAlone) {
  const WindowId a = OpenEngineWindow();
  HWND engine = TopOf(a);
  ASSERT_EQ(GetParent(engine), nullptr);
  const LONG_PTR style = GetWindowLongPtrW(engine, GWL_STYLE);
  const LONG_PTR ex_style = GetWindowLongPtrW(engine, GWL_EXSTYLE);
  HHOOK refuse = SetWindowsHookExW(
      WH_CBT,
      [](int code, WPARAM wp, LPARAM lp) -> LRESULT {
        wchar_t name[32] = {};
        if (code == HCBT_CREATEWND && GetClassNameW(reinterpret_cast<HWND>(wp), name, 32) &&
            wcscmp(name, kShellWindowClass) == 0) {
          return 1;
        }
        return CallNextHookEx(nullptr, code, wp, lp);
      },
      nullptr, GetCurrentThreadId());
  ASSERT_NE(refuse, nullptr);
  auto shell = std::make_unique<IxoShellWindow>(ParamsFor(a, "space-a"));
  UnhookWindowsHookEx(refuse);
  EXPECT_EQ(shell->window_handle(), nullptr);
  EXPECT_EQ(GetParent(engine), nullptr);
  EXPECT_EQ(GetWindowLongPtrW(engine, GWL_STYLE), style);
  EXPECT_EQ(GetWindowLongPtrW(engine, GWL_EXSTYLE), ex_style);
  EXPECT_EQ(GetPropW(engine, kHostedShellProp), nullptr);
  EXPECT_EQ(GetPropW(engine, kHostedPresentedProp), nullptr);
  EXPECT_FALSE(shell->HostsSpace("space-a"));
  shell.reset();
  EXPECT_TRUE(IsWindow(engine));
}

// The system's own RegisterClassExW, and whether the shell's class was refused.
decltype(&RegisterClassExW) g_register_class = nullptr;
bool g_shell_class_refused = false;

ATOM WINAPI RefuseShellClass(const WNDCLASSEXW* wc) {
  if (wc && !IS_INTRESOURCE(wc->lpszClassName) &&
      wcscmp(wc->lpszClassName, kShellWindowClass) == 0) {
    g_shell_class_refused = true;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  return g_register_class(wc);
}

// Run by the test below in a child of its own: the class is registered once
// per process, at the first shell window.
TEST_F(ShellWindowTest, DISABLED_TheFirstShellOfAProcessWithItsClassRefused) {
  if (ixo_test::KillStepOfThisChild() < 0) GTEST_SKIP() << "runs as a child only";
  g_register_class = reinterpret_cast<decltype(&RegisterClassExW)>(ixo_test::ReplaceProgramImport(
      "RegisterClassExW", reinterpret_cast<void*>(&RefuseShellClass)));
  ASSERT_NE(g_register_class, nullptr);
  const WindowId a = OpenEngineWindow();
  HWND engine = TopOf(a);
  ASSERT_NE(engine, nullptr);
  const LONG_PTR style = GetWindowLongPtrW(engine, GWL_STYLE);
  auto shell = std::make_unique<IxoShellWindow>(ParamsFor(a, "space-a"));
  EXPECT_TRUE(g_shell_class_refused) << "the shell's class was registered";
  EXPECT_EQ(shell->window_handle(), nullptr);
  EXPECT_EQ(GetParent(engine), nullptr);
  EXPECT_EQ(GetWindowLongPtrW(engine, GWL_STYLE), style);
  shell.reset();
  EXPECT_TRUE(IsWindow(engine));
  ixo_test::EndChildRun();
}

// A shell window whose class the system would not register fails to be
// created like any refused window, and the log says so with the error.
TEST(ShellWindowClassTest, ARefusedClassEndsInTheCreationsErrorLine) {
  ixo_test::TempDir base;
  const ixo_test::KilledChild child = ixo_test::RunChildKilledAt(
      L"ShellWindowTest.DISABLED_TheFirstShellOfAProcessWithItsClassRefused", 0, base.path());
  ASSERT_TRUE(child.started);
  EXPECT_EQ(child.exit_code, 0u) << child.output;
  EXPECT_EQ(child.steps, 0) << "the child did not reach its end:\n" << child.output;
  EXPECT_FALSE(child.failed) << child.output;
  // The system's code for a class it does not know (Wine's differs from
  // Windows').
  const std::string line = "[IxoClient] shell CreateWindowEx failed err=";
  const size_t at = child.output.find(line);
  ASSERT_NE(at, std::string::npos) << child.output;
  const char code = child.output[at + line.size()];
  EXPECT_TRUE(code >= '1' && code <= '9') << child.output;
}

// A system setting re-applies the look and places the page again, and leaves
// the rest of the chrome as it was: the page's status text stays, and no
// model change is made (the download watch keeps its slow period).
TEST_F(ShellWindowTest, ASettingChangePlacesThePageAndKeepsItsStatusText) {
  MakeShellWithSpaces({"space-a"});
  SetClientSize(1000, 700);
  SetCursorPos(2, 2);
  shell_->OnStatusText(browsers_[0], L"https://a.example/page");
  ASSERT_EQ(shell_->status_bubble().text(), L"https://a.example/page");
  // The layout of the resize hurried the watch; it slows again on its own.
  ASSERT_TRUE(WaitFor([&] { return shell_->download_poll_ms() == IxoShellWindow::kDownloadPollMs; }))
      << shell_->download_poll_ms();
  HWND hwnd = shell_->window_handle();
  HWND engine = TopOf(browsers_[0]);
  const struct {
    UINT msg;
    WPARAM wp;
    const wchar_t* text;
  } cases[] = {
      {WM_SETTINGCHANGE, 0, nullptr},
      {WM_SETTINGCHANGE, 0, L"ImmersiveColorSet"},
      {WM_SETTINGCHANGE, 0, L"WindowMetrics"},
      {WM_SETTINGCHANGE, SPI_SETNONCLIENTMETRICS, nullptr},
      {WM_THEMECHANGED, 0, nullptr},
      {WM_DWMCOMPOSITIONCHANGED, 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.msg) + (c.text ? " text" : ""));
    // Moved out of its place, the page comes back to the content rectangle.
    SetWindowPos(engine, nullptr, 0, 0, 50, 50, SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageW(hwnd, c.msg, c.wp, reinterpret_cast<LPARAM>(c.text));
    const RECT content = shell_->content_rect();
    RECT placed{};
    GetWindowRect(engine, &placed);
    MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&placed), 2);
    EXPECT_EQ(placed.left, content.left);
    EXPECT_EQ(placed.top, content.top);
    EXPECT_EQ(placed.right, content.right);
    EXPECT_EQ(placed.bottom, content.bottom);
    EXPECT_EQ(shell_->status_bubble().text(), L"https://a.example/page");
    EXPECT_EQ(shell_->download_poll_ms(), IxoShellWindow::kDownloadPollMs)
        << "the setting was taken for a model change";
  }
}

// The focus cycle goes through the sidebar; a window made without one has
// nowhere to cycle to and leaves the focus where it is.
TEST_F(ShellWindowTest, F6WithoutASidebarViewLeavesTheFocusAlone) {
  const WindowId a = OpenEngineWindow();
  MakeShell(a, "space-a");
  HWND shell = shell_->window_handle();
  HWND page = shell_->host().presented_handle();
  ASSERT_NE(page, nullptr);
  // Brought to the front from the keyboard, the window gives its page the keys.
  SetForegroundWindow(shell);
  ASSERT_TRUE(WaitFor([&] {
    const HWND focus = GetFocus();
    return GetForegroundWindow() == shell && (focus == page || IsChild(page, focus));
  })) << "the page did not take the focus";
  const HWND focused = GetFocus();
  for (WPARAM direction : {0, 1, 2}) {
    SendMessageW(shell, kMsgFocusCycle, direction, 0);
    EXPECT_EQ(GetFocus(), focused) << direction;
  }
}

// A person cannot make the window narrower than the sidebar and a usable page
// (nor lower than the chrome needs); a move the window makes itself is held
// to the same floor.
TEST_F(ShellWindowTest, TheWindowKeepsItsMinimumTrackingSize) {
  const WindowId a = OpenEngineWindow();
  MakeShell(a, "space-a");
  const int dpi = GetDpiForWindow(shell_->window_handle());
  const int fx = GetSystemMetricsForDpi(SM_CXFRAME, dpi) +
                 GetSystemMetricsForDpi(SM_CXPADDEDBORDER, dpi);
  const int fy = GetSystemMetricsForDpi(SM_CYFRAME, dpi) +
                 GetSystemMetricsForDpi(SM_CXPADDEDBORDER, dpi);
  const struct {
    IxoShellLayoutMode mode;
    int floor;  // DIP, beside the frame
  } cases[] = {
      {kIxoShellLayoutPerformance, 400 + shell_->sidebar_width()},
      {kIxoShellLayoutComfortable, 400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    shell_->SetLayoutMode(c.mode);
    MINMAXINFO info{};
    SendMessageW(shell_->window_handle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMinTrackSize.x, MulDiv(c.floor, dpi, 96) + 2 * fx);
    EXPECT_EQ(info.ptMinTrackSize.y, MulDiv(320, dpi, 96) + fy);
    ASSERT_TRUE(shell_->SetBounds(30, 40, 200, 150));
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_TRUE(shell_->GetBounds(&x, &y, &width, &height));
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, 40);
    EXPECT_EQ(width, info.ptMinTrackSize.x);
    EXPECT_EQ(height, info.ptMinTrackSize.y);
  }
  // A larger minimum handed in is never lowered.
  MINMAXINFO big{};
  big.ptMinTrackSize = {5000, 4000};
  SendMessageW(shell_->window_handle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&big));
  EXPECT_EQ(big.ptMinTrackSize.x, 5000);
  EXPECT_EQ(big.ptMinTrackSize.y, 4000);
}

// A DPI change the system reports moves the window to the rectangle it
// suggests for the new DPI.
TEST_F(ShellWindowTest, ADpiChangeTakesTheSuggestedRectangle) {
  const WindowId a = OpenEngineWindow();
  MakeShell(a, "space-a");
  HWND shell = shell_->window_handle();
  ASSERT_TRUE(shell_->SetBounds(50, 60, 1000, 700));
  RECT suggested{10, 10, 1110, 760};
  SendMessageW(shell, WM_DPICHANGED, MAKEWPARAM(96, 96), reinterpret_cast<LPARAM>(&suggested));
  int x = 0, y = 0, width = 0, height = 0;
  ASSERT_TRUE(shell_->GetBounds(&x, &y, &width, &height));
  EXPECT_EQ(width, 1100) << "a system DPI move takes the suggested rectangle";
  EXPECT_EQ(x, 10);
  EXPECT_EQ(height, 750);
}

// The one-time hiding hides a user's window the first time only, once shown
// again it stays; an agent's window is never hidden by it.
TEST_F(ShellWindowTest, TheOneTimeHidingHidesAUsersWindowOnceAndNeverAnAgents) {
  const struct {
    const char* space;
    bool agent;
  } cases[] = {{"space-a", false}, {"agentspace-7", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.space);
    const WindowId a = OpenEngineWindow();
    MakeShell(a, c.space, [&c](ShellWindowParams* p) { p->agent = c.agent; });
    HWND hwnd = shell_->window_handle();
    ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    ASSERT_TRUE(IsWindowVisible(hwnd));
    shell_->HideOnce();
    EXPECT_EQ(IsWindowVisible(hwnd) != FALSE, c.agent);
    ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    shell_->HideOnce();
    EXPECT_TRUE(IsWindowVisible(hwnd));
    shell_.reset();
  }
}

// An agent works off screen in a tool window that never takes the activation.
TEST_F(ShellWindowTest, AnAgentWindowIsMadeOffScreenAndNeverActivates) {
  const WindowId a = OpenEngineWindow();
  HWND before = GetForegroundWindow();
  MakeShell(a, "agentspace-7", [](ShellWindowParams* p) { p->agent = true; });
  HWND hwnd = shell_->window_handle();
  const LONG_PTR ex = GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
  EXPECT_TRUE(ex & WS_EX_NOACTIVATE);
  EXPECT_TRUE(ex & WS_EX_TOOLWINDOW);
  RECT r{};
  GetWindowRect(hwnd, &r);
  EXPECT_EQ(r.left, -32000);
  EXPECT_EQ(r.top, -32000);
  // Its size, as far as the screen's largest window allows.
  const int dpi = GetDpiForWindow(hwnd);
  MINMAXINFO limits{};
  limits.ptMaxTrackSize = {GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
  EXPECT_EQ(r.right - r.left, std::min<LONG>(MulDiv(240 + 1400, dpi, 96), limits.ptMaxTrackSize.x));
  EXPECT_EQ(r.bottom - r.top, std::min<LONG>(MulDiv(900, dpi, 96), limits.ptMaxTrackSize.y));
  EXPECT_TRUE(IsWindowVisible(hwnd));
  EXPECT_NE(GetForegroundWindow(), hwnd);
  EXPECT_EQ(GetForegroundWindow(), before);
}

// An incognito window opens one step right of and below the topmost shell
// window instead of hiding exactly over it, wherever its engine window was.
TEST_F(ShellWindowTest, ASecondIncognitoWindowCascadesFromTheTopmostShell) {
  const WindowId a = OpenEngineWindow();
  MakeShell(a, "space-a");
  SetWindowPos(shell_->window_handle(), HWND_TOP, 60, 70, 900, 600, SWP_NOACTIVATE);
  Pump();
  const RECT engine_places[] = {{-9000, -9000, -8900, -8900}, {400, 300, 1100, 750}};
  for (const RECT& place : engine_places) {
    const WindowId b = OpenEngineWindow();
    SetWindowPos(TopOf(b), nullptr, place.left, place.top, place.right - place.left,
                 place.bottom - place.top, SWP_NOZORDER | SWP_NOACTIVATE);
    ShellWindowParams params = ParamsFor(b, "");
    params.incognito = true;
    IxoShellWindow second(params);
    ASSERT_NE(second.window_handle(), nullptr);
    const int step = MulDiv(22, GetDpiForWindow(second.window_handle()), 96);
    RECT r{};
    GetWindowRect(second.window_handle(), &r);
    EXPECT_EQ(r.left, 60 + step) << place.left;
    EXPECT_EQ(r.top, 70 + step) << place.left;
    EXPECT_EQ(r.right - r.left, 900) << place.left;
    EXPECT_EQ(r.bottom - r.top, 600) << place.left;
  }
}

TEST_F(ShellWindowTest, PaintShowsTheChromeAndThePageColourInTheHeaderRow) {
  const WindowId first = OpenEngineWindow();
  MakeShell(first, "space-a");
  HWND shell = shell_->window_handle();
  SetWindowPos(shell, HWND_TOP, 20, 20, 1100, 720, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  shell_->SetLayoutMode(kIxoShellLayoutBalanced);
  IxoPalette palette;
  shell_->CurrentPalette(&palette);
  const COLORREF page = RGB(250, 236, 210);
  // A hidden change switches at once; the header row then carries it.
  shell_->page_color_fade().Update(page, false, /*visible=*/false, palette.surface);
  RedrawWindow(shell, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  ASSERT_TRUE(ixo_test::WaitForPainted(shell));
  const IxoShellLayout layout = shell_->PaintLayout();
  ASSERT_GT(layout.contentHeader.right, layout.contentHeader.left);
  POINT header{(layout.forward.right + layout.urlField.left) / 2 + 20,
               layout.contentHeader.top + 2};
  POINT sidebar{4, layout.window.bottom / 2};
  ClientToScreen(shell, &header);
  ClientToScreen(shell, &sidebar);
  RECT area{};
  GetWindowRect(shell, &area);
  const std::wstring path = ixo_test::ExeDir() + L"\\shell_window.png";
  COLORREF probe = 0;
  ASSERT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr, path, &probe, header));
  EXPECT_EQ(probe, page);
  ASSERT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr, path, &probe, sidebar));
  EXPECT_EQ(probe, palette.background);
  EXPECT_EQ(shell_->PageColor(), std::optional<COLORREF>(page));
}

// A window made for the engine window's DPI that sits on a monitor of
// another DPI scales its size, growing right and down at most to the edge of
// the work area; a DPI it cannot read leaves the size.
TEST(ShellWindowCreationDpi, TheSizeScalesAndStopsAtTheWorkArea) {
  struct Case {
    RECT window;
    int from;
    int to;
    RECT work;
    SIZE expected;
  } cases[] = {
      {{100, 50, 1540, 850}, 96, 144, {0, 0, 3840, 2160}, {2160, 1200}},
      {{100, 50, 1540, 850}, 96, 144, {0, 0, 1800, 1000}, {1700, 950}},
      {{0, 0, 1200, 900}, 144, 96, {0, 0, 1920, 1080}, {800, 600}},
      {{10, 10, 810, 610}, 0, 144, {0, 0, 1920, 1080}, {800, 600}},
  };
  for (const Case& c : cases) {
    const SIZE size = ScaleCreatedWindowSize(c.window, c.from, c.to, c.work);
    EXPECT_EQ(size.cx, c.expected.cx) << c.from << "->" << c.to;
    EXPECT_EQ(size.cy, c.expected.cy) << c.from << "->" << c.to;
  }
}

}  // namespace
}  // namespace ixo_client
