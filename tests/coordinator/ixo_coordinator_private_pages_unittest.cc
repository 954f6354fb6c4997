// The user's own pages over the content: the coordinator with this build's
// own neighbours makes the shell window over the stand-in engine. The
// bookmark manager opens for its address in an ordinary Space but not in an
// incognito one, and the history page gives way to a page that fills the
// window.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_bookmark_manager.h"
#include "ixo_history_page.h"
#include "ixo_pane_chrome.h"
#include "ixo_built_in_coordinator.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_space_kinds.h"

namespace ixo_client {
namespace {

using ixo_framework::TabId;
using ixo_framework::WindowId;

class PrivatePagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(built_.started());
    built_.coordinator().set_access_mode_for_testing(2);
    window_ = engine().OpenWindowForTesting(ixo_framework::kUser, "Default", "Page",
                                            "https://first.test/");
    ASSERT_TRUE(PumpUntil([&] { return Shell(window_) && Shell(window_)->window_handle(); }));
    Front(Shell(window_));
  }
  void Front(IxoShellWindow* shell) {
    HWND h = shell->window_handle();
    SetWindowPos(h, HWND_TOP, 40, 40, 1100, 700, SWP_SHOWWINDOW);
    SetForegroundWindow(h);
    UpdateWindow(h);
    PumpUntil([&] { return GetForegroundWindow() == h; });
  }
  IxoShellWindow* Shell(WindowId window) {
    return dynamic_cast<IxoShellWindow*>(built_.coordinator().shell_table().FindByKey(window));
  }
  ixo_engine::IxoStandInFramework& engine() { return built_.engine(); }
  bool PumpUntil(const std::function<bool()>& done, ULONGLONG ms = 5000) {
    const ULONGLONG until = GetTickCount64() + ms;
    while (!done() && GetTickCount64() < until) ixo_test::PumpMessagesFor(20);
    return done();
  }
  // The shell's refresh pass has read `url` as its active page: the pane
  // pages are synced in that same pass.
  bool ShellReads(IxoShellWindow* shell, WindowId window, const std::string& url) {
    return PumpUntil([&] {
      built_.coordinator().window_cache().Refresh(&engine(), window);
      shell->InvalidateModel();
      ixo_test::PumpMessagesFor(50);
      const std::string* now = shell->hosts()->access().SidebarUrl();
      return now && *now == url;
    });
  }
  static bool Shows(IxoBookmarkManager* manager) { return manager && manager->IsVisible(); }
  void Shot(IxoShellWindow* shell, const std::wstring& name) {
    ASSERT_TRUE(ixo_test::WaitForPainted(shell->window_handle()));
    RECT area{};
    GetWindowRect(shell->window_handle(), &area);
    EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr, ixo_test::ExeDir() + L"\\" + name));
  }

  BuiltInCoordinator built_;
  WindowId window_ = 0;
};

TEST_F(PrivatePagesTest, TheBookmarkManagerOpensInAnOrdinarySpaceButNotInAnIncognitoOne) {
  IxoShellWindow* shell = Shell(window_);
  TabId tab = 0;
  engine().OpenTab(&tab, window_, kBookmarkManagerUrl);
  ASSERT_TRUE(PumpUntil([&] { return Shows(shell->bookmark_manager()); }))
      << "the manager opens over an ordinary Space's page";

  built_.coordinator().windows().OpenIncognitoSpace(shell->shell_id());
  ASSERT_TRUE(PumpUntil([&] { return IsIncognitoSpaceId(shell->CurrentSpaceId()); }));
  const WindowId incognito = shell->ActiveBrowserId();
  ASSERT_NE(incognito, window_);
  engine().NavigateWindow(incognito, kBookmarkManagerUrl);
  ASSERT_TRUE(ShellReads(shell, incognito, kBookmarkManagerUrl));
  EXPECT_FALSE(Shows(shell->bookmark_manager())) << "the saved rows show in a private Space";
  Shot(shell, L"coordinator_incognito_bookmarks_withheld.png");
}

TEST_F(PrivatePagesTest, TheHistoryPageGivesWayToAPageThatFillsTheWindow) {
  IxoShellWindow* shell = Shell(window_);
  constexpr char kHistory[] = "chrome://history/";
  engine().NavigateWindow(window_, kHistory);
  ASSERT_TRUE(ShellReads(shell, window_, kHistory));
  auto shows = [&] { return shell->history_page() && shell->history_page()->IsVisible(); };
  ASSERT_TRUE(PumpUntil(shows)) << "the history page opens over its address";

  // The engine's page takes the whole window, as a full-screen video does.
  built_.coordinator().delegate()->OnWindowValue15(window_, 1);
  EXPECT_TRUE(PumpUntil([&] {
    shell->InvalidateModel();
    ixo_test::PumpMessagesFor(30);
    return !shows();
  })) << "the history page stays over a page that fills the window";
  Shot(shell, L"coordinator_fullscreen_history_withheld.png");
  built_.coordinator().delegate()->OnWindowValue15(window_, 0);
  EXPECT_TRUE(PumpUntil([&] {
    shell->InvalidateModel();
    ixo_test::PumpMessagesFor(30);
    return shows();
  })) << "the history page comes back once the page leaves full screen";

  // The window itself going fullscreen keeps its chrome and the page over it.
  HMONITOR monitor = MonitorFromWindow(shell->window_handle(), MONITOR_DEFAULTTONEAREST);
  MONITORINFO info{sizeof(info)};
  ASSERT_TRUE(GetMonitorInfoW(monitor, &info));
  const RECT& m = info.rcMonitor;
  bool answered = false;
  built_.coordinator().delegate()->OnWindowFullscreenChanged(
      window_, 1, m.left, m.top, m.right - m.left, m.bottom - m.top, &answered);
  ASSERT_TRUE(PumpUntil([&] { return shell->host().window_fullscreen(); }));
  // The pane chrome's refresh, as the coordinator runs it, keeps the page.
  shell->RefreshPaneChrome();
  EXPECT_TRUE(shows()) << "the history page gave way to a fullscreen window";
  built_.coordinator().delegate()->OnWindowFullscreenChanged(window_, 0, 0, 0, 0, 0, &answered);
  EXPECT_TRUE(PumpUntil([&] { return !shell->host().window_fullscreen(); }));
}

// The sign-in gate hides the window with its history page. Another page of
// the window arriving there brings the window's pages into step: the history
// page goes with its address then, and the window seen again shows no
// history over the tab.
TEST_F(PrivatePagesTest, TheHistoryPageOfAWindowBehindTheGateGoesWithItsAddress) {
  IxoShellWindow* shell = Shell(window_);
  constexpr char kHistory[] = "chrome://history/";
  auto shows = [&] { return shell->history_page() && shell->history_page()->IsVisible(); };
  struct Case {
    const char* name;
    const char* url;
    std::function<bool()> page_made;
    const wchar_t* shot;
  };
  const Case cases[] = {
      {"a new tab", "chrome://newtab/",
       [&] { return shell->pane_chrome()->pane_page(0) != nullptr; },
       L"coordinator_gate_history_gone_newtab.png"},
      {"the bookmark manager", kBookmarkManagerUrl,
       [&] { return shell->bookmark_manager() != nullptr; },
       L"coordinator_gate_history_gone_bookmarks.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine().NavigateWindow(window_, kHistory);
    ASSERT_TRUE(ShellReads(shell, window_, kHistory));
    ASSERT_TRUE(PumpUntil(shows)) << "the history page opens over its address";

    shell->HideForGate();
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    ASSERT_FALSE(IsWindowVisible(shell->window_handle()));
    TabId tab = 0;
    engine().OpenTab(&tab, window_, c.url);
    ASSERT_TRUE(ShellReads(shell, window_, c.url));
    ASSERT_TRUE(PumpUntil(c.page_made)) << "the other page of the hidden window";
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());

    shell->Reveal();
    ASSERT_TRUE(IsWindowVisible(shell->window_handle()));
    EXPECT_FALSE(shows()) << "the window seen again shows the history over its tab";
    Shot(shell, c.shot);
  }
}

}  // namespace
}  // namespace ixo_client
