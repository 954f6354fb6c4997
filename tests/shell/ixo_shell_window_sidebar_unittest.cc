// A real shell window given a sidebar model host builds the real sidebar view
// over it: the view lists the engine window's tabs and the host's pinned
// rows, and is painted into the window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_shell_window_fixture.h"
#include "ixo_engine_window_cache.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_sidebar_model_host.h"
#include "ixo_test_sidebar_model_host.h"

namespace ixo_client {
namespace {

using ixo_framework::TabId;
using ixo_framework::WindowId;

// Builds shell windows with and without a sidebar model host and checks which tabs and pinned rows
// the resulting view lists. The constructor fills `host_` before any shell exists, and a test
// hands it over through the shell's parameters. The last test uses the same fixture to check when
// closing a tab would end an incognito Space.
class ShellWindowSidebarTest : public ShellWindowTest {
 protected:
  IxoSidebarViewAccess* View() {
    return shell_ && shell_->hosts() ? shell_->hosts()->sidebar_view() : nullptr;
  }
  ShellWindowSidebarTest() {
    SidebarRow row;
    row.id = "pinned-docs";
    row.title = "Docs";
    row.url = "https://docs.example/";
    host_.pinned = {row};
  }
  TestSidebarModelHost host_;
};

TEST_F(ShellWindowSidebarTest, TheRealViewListsTheEngineWindowsTabsAndTheHostsRows) {
  const WindowId window = OpenEngineWindow();
  ASSERT_NE(window, 0);
  TabId tab = 0;
  engine_->OpenTab(&tab, window, "https://second.example/");
  engine_->OpenTab(&tab, window, "https://third.example/");
  MakeShell(window, "s1", [this](ShellWindowParams* p) {
    p->sidebar_model = &host_;
    p->cache = &reported_;
  });
  SetClientSize(1100, 700);
  Pump();
  IxoSidebarViewAccess* view = View();
  ASSERT_NE(view, nullptr) << "a window given a sidebar model host has a sidebar view";
  view->Refresh();

  const auto* model = engine_->FindWindow(window);
  ASSERT_NE(model, nullptr);
  ASSERT_EQ(view->TabRows().size(), model->tabs.size());
  // One tab came with the window and two were opened above. The fixed number also keeps the
  // comparison before it from passing on two empty lists.
  EXPECT_EQ(model->tabs.size(), 3u);
  ASSERT_EQ(view->PinnedTiles().size(), 1u);
  EXPECT_EQ(view->PinnedTiles()[0].itemId, "pinned-docs");
  EXPECT_FALSE(host_.asked_shells.empty());

  // Marks the whole client area and paints it at once, so the picture taken below shows the rows
  // as they stand after the refresh.
  InvalidateRect(shell_->window_handle(), nullptr, TRUE);
  UpdateWindow(shell_->window_handle());
  ASSERT_TRUE(ixo_test::WaitForPainted(shell_->window_handle()));
  RECT screen{};
  GetWindowRect(shell_->window_handle(), &screen);
  const RECT row = view->TabRows()[0].rect;
  EXPECT_GT(row.bottom, row.top) << "the first tab row is shown";
  POINT client_probe{row.left + 40, (row.top + row.bottom) / 2};
  // From here on `client_probe` holds a screen point, matching `screen`, which is in screen
  // coordinates too.
  ClientToScreen(shell_->window_handle(), &client_probe);
  COLORREF probe = 0;
  ASSERT_TRUE(ixo_test::SaveScreenAreaPng(screen, nullptr,
                                          ixo_test::ExeDir() + L"\\shell_window_sidebar.png",
                                          &probe, client_probe));
}

TEST_F(ShellWindowSidebarTest, AWindowWithoutAHostHasNoSidebarView) {
  // No parameter callback is passed, so this test sets no `sidebar_model`.
  MakeShell(OpenEngineWindow(), "s1");
  EXPECT_EQ(View(), nullptr);
}

TEST_F(ShellWindowSidebarTest, OnlyANormalWindowsLastIncognitoTabEndsItsSpace) {
  EngineWindowCache cache;
  auto shell_over = [&](WindowId window, const std::string& space, bool incognito_window) {
    // The cache is brought up to date before the shell is built over it, so tabs have to be opened
    // before calling shell_over.
    cache.Refresh(engine_.get(), window);
    MakeShell(window, space, [&](ShellWindowParams* p) {
      p->cache = &cache;
      p->incognito = incognito_window;
    });
  };
  const WindowId window = OpenEngineWindow();
  shell_over(window, "space.incognito.0001", false);
  EXPECT_TRUE(shell_->CloseIncognitoIfLastTab()) << "one tab: the Space close is offered";
  // Lets a close that was merely posted run first; otherwise the window could still be there just
  // because its message was waiting.
  Pump();
  // Only the confirmed close of the Space services ends it; this window has none.
  EXPECT_NE(engine_->FindWindow(window), nullptr) << "closed without asking";

  const WindowId other = OpenEngineWindow();
  TabId tab = 0;
  engine_->OpenTab(&tab, other, "https://two.example/");
  shell_over(other, "space.incognito.0002", false);
  EXPECT_FALSE(shell_->CloseIncognitoIfLastTab()) << "two tabs: only the tab closes";

  // From here each case has one tab again and differs from the first in one condition: an ordinary
  // Space, then an incognito window.
  shell_over(OpenEngineWindow(), "s1", false);
  EXPECT_FALSE(shell_->CloseIncognitoIfLastTab()) << "not an incognito Space";
  shell_over(OpenEngineWindow(), "space.incognito.0003", true);
  EXPECT_FALSE(shell_->CloseIncognitoIfLastTab()) << "an incognito window";
  // The shell was given the address of the local `cache`, so it has to go before that leaves
  // scope.
  shell_.reset();
}

}  // namespace
}  // namespace ixo_client
