#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_shell_browser_host.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_fixture.h"
#include "ixo_media_card.h"
#include "ixo_shell_window_hosts.h"
#include "shell_hosts/ixo_test_sidebar_view.h"
#include "ixo_text_util.h"

namespace ixo_client {
namespace {

using ixo_framework::WindowId;

AgentSpaceSummary Task(const std::string& task, const std::string& space) {
  AgentSpaceSummary summary;
  summary.taskId = task;
  summary.spaceId = space;
  return summary;
}

TEST_F(ShellWindowTest, AWatchedAgentBrowserIsLentAndHandedBack) {
  MakeShellWithSpaces({"space-a", "space-b"}, [this](ShellWindowParams* p) {
    p->services = services_.Services();
  });
  const WindowId agent = OpenEngineWindow();
  HWND lent = TopOf(agent);
  // Nothing to drive in a plain user window.
  shell_->SetAgentDriving(true);
  EXPECT_FALSE(shell_->IsAgentDriven());

  const size_t noted = services_.noted.size();
  shell_->BeginTemporarySpace("agentspace-1", agent, lent, Task("task-1", "agentspace-1"));
  EXPECT_EQ(shell_->CurrentSpaceId(), "agentspace-1");
  EXPECT_EQ(GetParent(lent), shell_->window_handle());
  // Lent quietly: the agent's browser is not noted as a Space browser here.
  for (size_t i = noted; i < services_.noted.size(); ++i) {
    EXPECT_NE(services_.noted[i].rfind("agentspace-1=", 0), 0u) << services_.noted[i];
  }
  EXPECT_NE(engine_->FindWindow(agent)->space_id, "agentspace-1")
      << "the engine does not learn that this window shows the agent's Space";
  EXPECT_TRUE(IsWindowVisible(lent));
  EXPECT_FALSE(shell_->IsAgentDriven());
  shell_->SetAgentDriving(true);
  EXPECT_TRUE(shell_->IsAgentDriven());
  // Gestures stay off while the agent drives what is shown.
  EXPECT_FALSE(shell_->OnSwipeWheel(POINT{10, 300}, true, 40, false));

  // Other Spaces are reached by ending the watch.
  EXPECT_EQ(shell_->SwitchSpace("space-b"), 7);
  shell_->PresentSpace("space-b");
  EXPECT_EQ(services_.switched_from_agent, (std::vector<std::string>{"space-b", "space-b"}));
  EXPECT_EQ(shell_->CurrentSpaceId(), "agentspace-1");

  // An agent Space as target returns to the Space shown before the watch.
  shell_->EndTemporarySpace("agentspace-1");
  EXPECT_EQ(shell_->CurrentSpaceId(), "space-a");
  EXPECT_FALSE(shell_->IsAgentDriven());
  EXPECT_EQ(services_.handed_over, std::vector<std::string>{"agentspace-1"});
  EXPECT_EQ(services_.handed_windows, std::vector<HWND>{lent});
  EXPECT_FALSE(shell_->HostsSpace("agentspace-1"));
  // Nobody took it back here, so it is no child of this window either.
  EXPECT_NE(GetParent(lent), shell_->window_handle());
  EXPECT_TRUE(IsWindow(lent));
}

TEST_F(ShellWindowTest, WatchingAnotherTaskHandsThePreviousBrowserBack) {
  MakeShellWithSpaces({"space-a"}, [this](ShellWindowParams* p) {
    p->services = services_.Services();
  });
  const WindowId first = OpenEngineWindow();
  const WindowId second = OpenEngineWindow();
  shell_->BeginTemporarySpace("agentspace-1", first, TopOf(first), Task("t1", "agentspace-1"));
  shell_->BeginTemporarySpace("agentspace-2", second, TopOf(second), Task("t2", "agentspace-2"));
  EXPECT_EQ(shell_->CurrentSpaceId(), "agentspace-2");
  EXPECT_EQ(services_.handed_over, std::vector<std::string>{"agentspace-1"});
  // The window's own Space is still the one to return to.
  shell_->EndTemporarySpace("");
  EXPECT_EQ(shell_->CurrentSpaceId(), "space-a");
  EXPECT_EQ(services_.handed_over, (std::vector<std::string>{"agentspace-1", "agentspace-2"}));
}

// The window's own Space, as a restored session reopens it, stays the one
// shown before the watch, whatever happens behind the agent's Space.
TEST_F(ShellWindowTest, AWatchedAgentSpaceNeverBecomesTheWindowsOwnSpace) {
  struct Case {
    const char* name;
    bool arrives;  // else one of the window's own browsers goes
  };
  const Case cases[] = {
      {"a browser of another Space arrives", true},
      {"a browser of the window's own goes", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeShellWithSpaces({"space-a", "space-b"}, [this](ShellWindowParams* p) {
      p->services = services_.Services();
    });
    shell_->SwitchSpace("space-b");
    ASSERT_EQ(shell_->LastUserSpaceId(), "space-b");
    const WindowId agent = OpenEngineWindow();
    shell_->BeginTemporarySpace("agentspace-1", agent, TopOf(agent),
                                Task("task-1", "agentspace-1"));
    ASSERT_EQ(shell_->CurrentSpaceId(), "agentspace-1");
    if (c.arrives) {
      const WindowId other = OpenEngineWindow();
      shell_->AttachSpaceBrowserInBackground("space-c", other, TopOf(other));
    } else {
      EXPECT_TRUE(shell_->RemoveEngineWindow(browsers_[0]));
    }
    EXPECT_EQ(shell_->CurrentSpaceId(), "agentspace-1");
    EXPECT_EQ(shell_->LastUserSpaceId(), "space-b");
    shell_->EndTemporarySpace("");
    shell_.reset();
  }
}

TEST_F(ShellWindowTest, AnAgentWindowShowsCentredOrOverAWindowAndHidesOffScreen) {
  const WindowId a = OpenEngineWindow();
  MakeShell(a, "agentspace-9", [this](ShellWindowParams* p) {
    p->agent = true;
    p->services = services_.Services();
  });
  HWND hwnd = shell_->window_handle();
  EXPECT_FALSE(shell_->IsAgentDriven());
  // An agent's window plays nothing to the user.
  shell_->ApplyMediaPlayerSettings(true, "alwaysCompact");
  EXPECT_FALSE(static_cast<IxoMediaCard*>(shell_->media_card())->enabled());
  shell_->SetAgentDriving(true);
  EXPECT_TRUE(shell_->IsAgentDriven());
  SetWindowPos(hwnd, nullptr, 0, 0, 700, 500, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
  RECT work{};
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
  shell_->ShowAgentWindow(true, nullptr, nullptr);
  RECT placed{};
  GetWindowRect(hwnd, &placed);
  EXPECT_EQ(placed.left, work.left + std::max(0L, (work.right - work.left - 700) / 2));
  EXPECT_EQ(placed.top, work.top + std::max(0L, (work.bottom - work.top - 500) / 3));
  EXPECT_TRUE(IsWindowVisible(hwnd));
  // Asked again in the same state: nothing moves.
  SetWindowPos(hwnd, nullptr, 5, 6, 0, 0, SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE);
  shell_->ShowAgentWindow(true, nullptr, nullptr);
  GetWindowRect(hwnd, &placed);
  EXPECT_EQ(placed.left, 5);

  shell_->ShowAgentWindow(false, nullptr, nullptr);
  GetWindowRect(hwnd, &placed);
  EXPECT_EQ(placed.left, -32000);
  HWND owner = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 100, 100, 300, 300,
                               nullptr, nullptr, nullptr, nullptr);
  const RECT over{100, 120, 500, 420};
  shell_->ShowAgentWindow(true, &over, owner);
  GetWindowRect(hwnd, &placed);
  EXPECT_EQ(placed, over);
  EXPECT_EQ(reinterpret_cast<HWND>(GetWindowLongPtrW(hwnd, GWLP_HWNDPARENT)), owner);
  shell_->ShowAgentWindow(false, nullptr, nullptr);
  EXPECT_EQ(GetWindowLongPtrW(hwnd, GWLP_HWNDPARENT), 0);
  DestroyWindow(owner);

  // The agent lends its browser out and takes it back.
  const RECT content = shell_->content_rect();
  HWND browser = shell_->ReleaseAgentBrowser();
  EXPECT_EQ(browser, TopOf(a));
  // Lent out, it is still this window's child and its Space's browser, hosted
  // but not presented, and neither hidden nor moved.
  EXPECT_TRUE(shell_->HostsSpace("agentspace-9"));
  EXPECT_EQ(shell_->ActiveBrowserId(), a);
  EXPECT_EQ(shell_->host().presented_handle(), nullptr);
  EXPECT_EQ(GetParent(browser), hwnd);
  EXPECT_EQ(GetPropW(browser, kHostedShellProp), hwnd);
  EXPECT_EQ(GetPropW(browser, kHostedPresentedProp), nullptr);
  EXPECT_NE(GetWindowLongPtrW(browser, GWL_STYLE) & WS_VISIBLE, 0);
  // Nothing presented is left to lend.
  EXPECT_EQ(shell_->ReleaseAgentBrowser(), nullptr);

  // Borrowed meanwhile: hidden and moved by the window that showed it.
  SetWindowPos(browser, nullptr, 3, 4, 50, 60, SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
  const size_t noted = services_.noted.size();
  shell_->TakeBackAgentBrowser(browser);
  EXPECT_EQ(shell_->host().presented_handle(), browser);
  EXPECT_EQ(GetPropW(browser, kHostedPresentedProp), reinterpret_cast<HANDLE>(1));
  EXPECT_TRUE(shell_->HostsSpace("agentspace-9"));
  EXPECT_EQ(GetParent(browser), hwnd);
  EXPECT_NE(GetWindowLongPtrW(browser, GWL_STYLE) & WS_VISIBLE, 0);
  RECT placed_browser{};
  GetWindowRect(browser, &placed_browser);
  MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&placed_browser), 2);
  EXPECT_EQ(placed_browser, content);
  // Only attached and laid out again: the Spaces and the engine already know
  // the browser as this Space's.
  for (size_t i = noted; i < services_.noted.size(); ++i) {
    EXPECT_NE(services_.noted[i].rfind("agentspace-9=", 0), 0u) << services_.noted[i];
  }
  EXPECT_NE(engine_->FindWindow(a)->space_id, "agentspace-9");
}

TEST_F(ShellWindowTest, TheSidebarIsLockedWhileAnAgentDrivesWhatTheWindowShows) {
  MakeShellWithSpaces({"space-a", "space-b"}, [this](ShellWindowParams* p) {
    p->services = services_.Services();
  });
  auto owned = std::make_unique<TestSidebarView>();
  TestSidebarView* view = owned.get();
  shell_->hosts()->SetSidebarView(std::move(owned));
  const WindowId agent = OpenEngineWindow();

  shell_->SetAgentDriving(true);  // no temporary Space: nothing drives
  EXPECT_FALSE(view->agentLock);
  shell_->BeginTemporarySpace("agentspace-1", agent, TopOf(agent), Task("task-1", "agentspace-1"));
  EXPECT_FALSE(view->agentLock);
  shell_->SetAgentDriving(true);
  EXPECT_TRUE(view->agentLock);
  shell_->SetAgentDriving(false);  // paused: the user may use the sidebar
  EXPECT_FALSE(view->agentLock);
  shell_->SetAgentDriving(true);
  EXPECT_TRUE(view->agentLock);
  shell_->EndTemporarySpace("space-b");
  EXPECT_EQ(shell_->CurrentSpaceId(), "space-b");
  EXPECT_FALSE(view->agentLock);
}

TEST_F(ShellWindowTest, AnAgentWindowLocksItsSidebarWhileItsAgentRuns) {
  const WindowId a = OpenEngineWindow();
  MakeShell(a, "agentspace-7", [](ShellWindowParams* p) { p->agent = true; });
  auto owned = std::make_unique<TestSidebarView>();
  TestSidebarView* view = owned.get();
  shell_->hosts()->SetSidebarView(std::move(owned));
  shell_->SetAgentDriving(true);
  EXPECT_TRUE(view->agentLock);
  EXPECT_TRUE(shell_->IsAgentDriven());
  shell_->SetAgentDriving(false);
  EXPECT_FALSE(view->agentLock);
}

// The screen pixel of a client point of the window.
COLORREF ScreenPixel(HWND window, POINT client) {
  ClientToScreen(window, &client);
  HDC dc = GetDC(nullptr);
  const COLORREF pixel = GetPixel(dc, client.x, client.y);
  ReleaseDC(nullptr, dc);
  return pixel;
}

bool Near(COLORREF a, COLORREF b, int tolerance) {
  return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance &&
         std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
         std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

TEST_F(ShellWindowTest, TheToolbarPaintsTheAgentPillOfTheSpacesTask) {
  AgentSpaceSummary task = Task("task-1", "a");
  task.agentName = L"Scout";
  task.state = 0;  // running: a green status dot
  services_.agents = {task};
  MakeShellWithSpaces({"a"}, [this](ShellWindowParams* p) { p->services = services_.Services(); });
  shell_->SetLayoutMode(kIxoShellLayoutComfortable);
  Front();
  shell_->RefreshChromeMetrics();
  ASSERT_FALSE(shell_->chrome_metrics().agentPill.title.empty());
  shell_->RefreshLayout();
  UpdateWindow(shell_->window_handle());
  ASSERT_TRUE(ixo_test::WaitForPainted(shell_->window_handle()));
  const RECT pill = shell_->hosts()->ComputeLayout(false).agentStatus;
  ASSERT_LT(pill.left, pill.right);

  IxoPalette palette;
  shell_->CurrentPalette(&palette);
  HWND hwnd = shell_->window_handle();
  const int cy = (pill.top + pill.bottom) / 2;
  // The pill's own fill just inside its rounded left end.
  EXPECT_TRUE(Near(ScreenPixel(hwnd, POINT{pill.left + 4, cy}),
                   BlendRgb(palette.ink, palette.background, 31), 6));
  // The running task's green dot lies somewhere along the pill's middle row.
  bool dot = false;
  for (LONG x = pill.left; x < pill.right && !dot; ++x) {
    dot = Near(ScreenPixel(hwnd, POINT{x, cy}), RGB(0x1E, 0x9E, 0x4A), 24);
  }
  EXPECT_TRUE(dot);
  RECT area{};
  GetWindowRect(hwnd, &area);
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr,
                                          ixo_test::ExeDir() + L"\\shell_window_agent_pill.png"));
}

}  // namespace
}  // namespace ixo_client
