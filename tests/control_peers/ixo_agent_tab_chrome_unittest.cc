// The tabs of an agent task's window as the user sees them in the product's
// own shell: a tab an agent works in carries the agent's dot, a tab held for
// an agent on a long lease a muted one; once the user has taken the task
// over, a real right click on the agent's tab row offers to hand it back.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "control_dispatch/ixo_control_dispatch_fixture.h"
#include "coordinator/ixo_built_in_coordinator.h"
#include "ixo_agent_overlay.h"
#include "ixo_agent_space_manager.h"
#include "ixo_agent_tab_source.h"
#include "ixo_i18n.h"
#include "ixo_menu.h"
#include "ixo_shell_layout_mode.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_shell_window_menus.h"
#include "ixo_sidebar_view_access.h"
#include "ixo_window_request.h"

namespace ixo_client {
namespace {

using ixo_framework::TabId;

std::wstring Shown(const std::wstring& label) { return label.substr(0, label.find(L'\t')); }
POINT Middle(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

class IxoAgentTabChromeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(built_.started());
    IxoCoordinator& coordinator = built_.coordinator();
    coordinator.preferences().SetCdpAgentAccessEnabled(true);
    coordinator.set_access_mode_for_testing(2);
    manager_ = dynamic_cast<IxoAgentSpaceManager*>(&coordinator.services().agent_spaces());
    ASSERT_NE(manager_, nullptr);
    WindowRequest request;
    request.task_id = "tab-task";
    request.agent_name = "codex";
    ASSERT_NE(coordinator.window_hosting().RequestBrowser(WindowRequestKind::kAgentTask, "Default",
                                                          false, 0, std::move(request)),
              0u);
    ASSERT_TRUE(ixo_test::PumpUntil([&] { return manager_->FindTask("tab-task") != nullptr; }));
    window_ = manager_->FindTask("tab-task")->windowId;
    shell_ = dynamic_cast<IxoShellWindow*>(coordinator.shell_table().FindByKey(window_));
    ASSERT_NE(shell_, nullptr) << "no shell for the task's window";
    ASSERT_TRUE(shell_->IsAgentShell());
    // The user watches the task: its window comes on screen.
    coordinator.agents().WatchTask("tab-task", 0);
    ASSERT_TRUE(ixo_test::WaitForState(
        [&] { return manager_->watch_task() == "tab-task" && IsWindowVisible(Hwnd()); },
        "the watched task's window to come on screen"));
    ASSERT_EQ(manager_->watch_task(), "tab-task");
    SetWindowPos(Hwnd(), HWND_TOP, 40, 40, 1000, 650, SWP_SHOWWINDOW);
    SetForegroundWindow(Hwnd());
    EXPECT_TRUE(ixo_test::WaitForForeground(Hwnd()));
    ASSERT_NE(shell_->hosts()->sidebar_view(), nullptr);
  }
  void TearDown() override { EXPECT_TRUE(ixo_test::WaitForPostedMessages()); }

  HWND Hwnd() { return shell_->window_handle(); }
  IxoSidebarViewAccess& View() { return *shell_->hosts()->sidebar_view(); }
  TabId OpenTab(const std::string& url) {
    TabId tab = 0;
    built_.engine().OpenTab(&tab, window_, url.c_str());
    return tab;
  }
  void Sync() {
    ASSERT_TRUE(ixo_test::WaitForPostedMessages()) << "the engine's notices";
    built_.coordinator().window_cache().Refresh(&built_.engine(), window_);
    shell_->InvalidateModel();
    ASSERT_TRUE(ixo_test::WaitForPostedMessages()) << "the shell's refresh";
    InvalidateRect(Hwnd(), nullptr, FALSE);
    UpdateWindow(Hwnd());
    ASSERT_TRUE(ixo_test::WaitForPainted(Hwnd()));
  }
  RECT RowRect(TabId tab) {
    for (const auto& row : View().TabRows()) {
      if (!row.panes.empty() && row.panes[0].tabId == tab) return row.rect;
    }
    return RECT{};
  }
  POINT OnScreen(POINT p) {
    ClientToScreen(Hwnd(), &p);
    return p;
  }
  std::wstring At(POINT client) {
    const POINT p = OnScreen(client);
    return std::to_wstring(p.x) + L" " + std::to_wstring(p.y);
  }
  // Whether a 2 x 2 block of exactly this colour lies in the client box.
  bool SolidIn(const RECT& client, COLORREF colour) {
    const POINT a = OnScreen(POINT{client.left, client.top});
    HDC dc = GetDC(nullptr);
    bool found = false;
    const int w = client.right - client.left;
    const int h = client.bottom - client.top;
    for (int y = 0; y + 1 < h && !found; ++y) {
      for (int x = 0; x + 1 < w && !found; ++x) {
        found = GetPixel(dc, a.x + x, a.y + y) == colour &&
                GetPixel(dc, a.x + x + 1, a.y + y) == colour &&
                GetPixel(dc, a.x + x, a.y + y + 1) == colour &&
                GetPixel(dc, a.x + x + 1, a.y + y + 1) == colour;
      }
    }
    ReleaseDC(nullptr, dc);
    return found;
  }
  // The box the dot of a plain, unhovered vertical row sits in.
  RECT DotBox(const RECT& row) {
    const int cx = row.right - 10;
    const int cy = (row.top + row.bottom) / 2;
    return RECT{cx - 4, cy - 4, cx + 4, cy + 4};
  }
  IxoPalette Palette() { return shell_->hosts()->sidebar_host().Palette(); }

  // A real right click at the client point; while its popup is open its rows
  // are read, `png` saved, and the row labelled `pick` clicked for real.
  // False when no popup opened.
  bool RightClick(POINT client, const std::wstring& pick, const std::wstring& png) {
    seen_.clear();
    pick_ = pick;
    png_ = png;
    opened_ = false;
    finished_ = false;
    waitedUntil_ = GetTickCount64() + 2500;
    current_ = this;
    const UINT_PTR poll = SetTimer(nullptr, 0, 100, &IxoAgentTabChromeTest::Poll);
    ixo_test::RunXdotool(L"mousemove " + At(client) + L" click 3");
    const ULONGLONG until = GetTickCount64() + 8000;
    while (!finished_ && GetTickCount64() < until) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
    }
    KillTimer(nullptr, poll);
    EXPECT_TRUE(ixo_test::WaitForMenusClosed());
    current_ = nullptr;
    return opened_;
  }
  static void CALLBACK Poll(HWND, UINT, UINT_PTR, DWORD) {
    IxoAgentTabChromeTest* self = current_;
    if (!self || self->finished_) return;
    HWND popup = FindWindowW(L"#32768", nullptr);
    if (self->opened_) {
      if (!popup || !IsWindowVisible(popup) || GetTickCount64() > self->waitedUntil_) {
        if (popup && IsWindowVisible(popup)) EndMenu();
        self->finished_ = true;
      }
      return;
    }
    HMENU menu = popup && IsWindowVisible(popup)
                     ? reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0))
                     : nullptr;
    if (!menu || GetMenuItemCount(menu) <= 0) {
      if (GetTickCount64() > self->waitedUntil_) self->finished_ = true;
      return;
    }
    // Read and clicked once it shows whole; 5 s on, the click goes anyway and
    // a lost one fails the test.
    if (!ixo_test::IsShownWhole(popup) && GetTickCount64() <= self->waitedUntil_ + 5000) return;
    self->opened_ = true;
    int wanted = -1;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
      const MenuItemData* data = MenuItemDataAt(menu, i);
      const std::wstring label = !data ? L"?" : (data->isSeparator ? L"-" : Shown(data->label));
      if (label == Shown(self->pick_)) wanted = i;
      self->seen_.push_back(label);
    }
    ASSERT_TRUE(ixo_test::WaitForPainted(popup));
    RECT box{};
    GetWindowRect(popup, &box);
    ixo_test::SaveScreenAreaPng(box, nullptr, ixo_test::ExeDir() + L"\\" + self->png_);
    RECT item{};
    if (wanted >= 0 && GetMenuItemRect(nullptr, menu, wanted, &item)) {
      const POINT centre = Middle(item);
      self->waitedUntil_ = GetTickCount64() + 4000;
      ixo_test::RunXdotool(L"mousemove " + std::to_wstring(centre.x) + L" " +
                           std::to_wstring(centre.y) + L" click 1");
      return;
    }
    EndMenu();
    self->finished_ = true;
  }

  BuiltInCoordinator built_{ixo_engine::IxoStandInFramework::Options(),
                            [] { return GetTickCount64(); }};
  IxoAgentSpaceManager* manager_ = nullptr;
  IxoShellWindow* shell_ = nullptr;
  ixo_framework::WindowId window_ = 0;
  static inline IxoAgentTabChromeTest* current_ = nullptr;
  std::vector<std::wstring> seen_;
  std::wstring pick_, png_;
  bool opened_ = false;
  bool finished_ = false;
  ULONGLONG waitedUntil_ = 0;
};

TEST_F(IxoAgentTabChromeTest, TabsAnAgentWorksInCarryItsDotALeasedOneAMutedDot) {
  const TabId working = OpenTab("https://working.test/");
  const TabId leased = OpenTab("https://leased.test/");
  const TabId quiet = OpenTab("https://quiet.test/");
  ASSERT_GT(working, 0);
  ASSERT_GT(leased, 0);
  ASSERT_GT(quiet, 0);
  // The pointer off the sidebar: no row is hot.
  ixo_test::RunXdotool(L"mousemove " + At(POINT{900, 500}));
  Sync();
  const IxoPalette palette = Palette();
  ASSERT_NE(palette.accent, palette.textTertiary);

  // The engine reports the agent at work in two tabs; the shell side holds
  // one of them for the agent.
  ixo_framework::IxoFrameworkDelegate* engine_side = built_.coordinator().delegate();
  engine_side->OnAgentActivity(working, nullptr, 501);
  engine_side->OnAgentActivity(leased, nullptr, 502);
  manager_->ClaimTab(leased);
  Sync();

  const RECT workingRow = RowRect(working);
  const RECT leasedRow = RowRect(leased);
  const RECT quietRow = RowRect(quiet);
  ASSERT_GT(workingRow.right, workingRow.left);
  ASSERT_GT(leasedRow.right, leasedRow.left);
  ASSERT_GT(quietRow.right, quietRow.left);
  RECT frame{};
  GetWindowRect(Hwnd(), &frame);
  EXPECT_TRUE(ixo_test::SaveXScreenAreaPng(frame, ixo_test::ExeDir() + L"\\agent-tab-dots.png"));
  EXPECT_TRUE(SolidIn(DotBox(workingRow), palette.accent)) << "no agent dot on the tab it works in";
  EXPECT_FALSE(SolidIn(DotBox(workingRow), palette.textTertiary));
  EXPECT_TRUE(SolidIn(DotBox(leasedRow), palette.textTertiary)) << "no muted dot on the leased tab";
  EXPECT_FALSE(SolidIn(DotBox(leasedRow), palette.accent));
  EXPECT_FALSE(SolidIn(DotBox(quietRow), palette.accent)) << "a dot on a tab no agent works in";
  EXPECT_FALSE(SolidIn(DotBox(quietRow), palette.textTertiary));

  // The activity ends: its dot goes with the next paint.
  engine_side->OnAgentActivityEnd(0, 501);
  Sync();
  EXPECT_FALSE(SolidIn(DotBox(RowRect(working)), palette.accent)) << "the dot outlived the activity";
  EXPECT_TRUE(SolidIn(DotBox(RowRect(leased)), palette.textTertiary));

  // In the top-bar strip the dot sits at the tab's top right corner.
  engine_side->OnAgentActivity(working, nullptr, 503);
  shell_->SetLayoutMode(kIxoShellLayoutComfortable);
  Sync();
  const RECT stripTab = RowRect(working);
  ASSERT_GT(stripTab.right, stripTab.left);
  ASSERT_LT(stripTab.bottom - stripTab.top, 60) << "not the strip";
  EXPECT_TRUE(ixo_test::SaveXScreenAreaPng(frame, ixo_test::ExeDir() + L"\\agent-tab-dots-strip.png"));
  const RECT corner{stripTab.right - 8, stripTab.top, stripTab.right, stripTab.top + 8};
  EXPECT_TRUE(SolidIn(corner, palette.accent)) << "no agent dot at the strip tab's corner";
  const RECT quietCorner{RowRect(quiet).right - 8, RowRect(quiet).top, RowRect(quiet).right,
                         RowRect(quiet).top + 8};
  EXPECT_FALSE(SolidIn(quietCorner, palette.accent));
}

// The window's agent source holds a tab an agent works in on the long lease
// and lets it go: the row's dot is muted only while the tab is held.
TEST_F(IxoAgentTabChromeTest, TheWindowsAgentSourceHoldsATabAndLetsItGo) {
  const TabId held = OpenTab("https://held.test/");
  ASSERT_GT(held, 0);
  ixo_test::RunXdotool(L"mousemove " + At(POINT{900, 500}));
  built_.coordinator().delegate()->OnAgentActivity(held, nullptr, 601);
  Sync();
  IxoAgentTabSource* agents = shell_->params().agent_tabs;
  ASSERT_NE(agents, nullptr);
  const IxoPalette palette = Palette();
  ASSERT_TRUE(agents->AgentTracksTab(held));
  ASSERT_TRUE(SolidIn(DotBox(RowRect(held)), palette.accent)) << "no agent dot on the tab";

  agents->TrackAgentTab(held);
  EXPECT_TRUE(agents->AgentTabLeased(held));
  Sync();
  EXPECT_TRUE(SolidIn(DotBox(RowRect(held)), palette.textTertiary))
      << "no muted dot on the held tab";
  EXPECT_FALSE(SolidIn(DotBox(RowRect(held)), palette.accent));

  agents->UntrackAgentTab(held);
  EXPECT_FALSE(agents->AgentTabLeased(held));
  Sync();
  EXPECT_FALSE(SolidIn(DotBox(RowRect(held)), palette.textTertiary))
      << "the dot outlived the lease";
  EXPECT_TRUE(SolidIn(DotBox(RowRect(held)), palette.accent)) << "the agent still works in it";
}

// While the agent drives its window the rows offer no menu; the user takes
// control with a real click on the pill, and then a real right click on the
// agent's tab offers to hand the task back, which gives the agent control.
TEST_F(IxoAgentTabChromeTest, ARealRightClickOnTheAgentsTabHandsTheTaskBackOnceTheUserHasControl) {
  const TabId tab = built_.engine().FindWindow(window_)->tabs.front().id;
  ASSERT_GT(tab, 0);
  Sync();
  const RECT row = RowRect(tab);
  ASSERT_GT(row.right, row.left) << "the agent's tab has no row";
  ASSERT_EQ(manager_->FindTask("tab-task")->ownership, 0);
  ASSERT_TRUE(shell_->IsAgentDriven());

  const std::wstring take = I18nString("contextMenu.takeControl");
  const std::wstring back = I18nString("contextMenu.handBackToAgent");
  EXPECT_FALSE(RightClick(Middle(row), take, L"agent-tab-menu-driven.png"))
      << "a row of a window the agent drives opened a menu";
  EXPECT_EQ(manager_->FindTask("tab-task")->ownership, 0);

  // The pill: a first click opens it, a click on its main button takes control.
  Overlay* overlay = CurrentAgentOverlay();
  ASSERT_NE(overlay, nullptr) << "the watched task shows no pill";
  // The pill's parts lie in its own coordinates, the pill in the shell's.
  auto clickPill = [&](const RECT& in_pill) {
    // A second click waits out the double-click time, to count as one of its own.
    ixo_test::PumpMessagesFor(static_cast<int>(GetDoubleClickTime()) + 50);
    const RECT& pill = overlay->pill_layout().pill;
    const POINT p = Middle(in_pill);
    ASSERT_TRUE(ixo_test::SendInputAndWait(
        L"mousemove " + At(POINT{pill.left + p.x, pill.top + p.y}) + L" click 1"));
  };
  if (overlay->collapsed()) {
    const RECT& pill = overlay->pill_layout().pill;
    clickPill(RECT{0, 0, pill.right - pill.left, pill.bottom - pill.top});
  }
  ASSERT_FALSE(IsRectEmpty(&overlay->pill_layout().main));
  clickPill(overlay->pill_layout().main);
  ASSERT_EQ(manager_->FindTask("tab-task")->ownership, 1) << "the pill gave the user no control";
  EXPECT_FALSE(shell_->IsAgentDriven());

  Sync();
  ASSERT_TRUE(RightClick(Middle(RowRect(tab)), back, L"agent-tab-menu-hand-back.png"))
      << "a real right click on the agent's tab row opened no menu";
  ASSERT_GE(seen_.size(), 2u);
  EXPECT_EQ(seen_[0], Shown(back));
  EXPECT_EQ(seen_[1], L"-");
  EXPECT_EQ(std::count(seen_.begin(), seen_.end(), Shown(take)), 0);
  EXPECT_EQ(manager_->FindTask("tab-task")->ownership, 0) << "handing back left the user in control";
  EXPECT_TRUE(shell_->IsAgentDriven());
}

// While the agent drives its window the sidebar offers no edits, yet a real
// click on a tab row still shows that tab; a real drag of the row moves
// nothing.
TEST_F(IxoAgentTabChromeTest, WhileTheAgentDrivesAClickOnATabRowShowsItAndADragMovesNothing) {
  const TabId first = OpenTab("https://first.test/");
  const TabId second = OpenTab("https://second.test/");
  ASSERT_GT(first, 0);
  ASSERT_GT(second, 0);
  built_.engine().ActivateTab(window_, second);
  Sync();
  ASSERT_TRUE(shell_->IsAgentDriven());
  auto active = [&] {
    const auto* window = built_.engine().FindWindow(window_);
    return window && window->active < window->tabs.size() ? window->tabs[window->active].id : 0;
  };
  auto order = [&] {
    std::vector<TabId> ids;
    for (const auto& tab : built_.engine().FindWindow(window_)->tabs) ids.push_back(tab.id);
    return ids;
  };
  ASSERT_EQ(active(), second);
  const std::vector<TabId> before = order();

  const RECT row = RowRect(first);
  ASSERT_GT(row.right, row.left) << "the first tab has no row";
  const POINT on{row.left + 40, (row.top + row.bottom) / 2};
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + At(on) + L" click 1"));
  EXPECT_TRUE(ixo_test::WaitForState([&] { return active() == first; },
                                     "the clicked tab to be shown"))
      << "a click on a tab row of the window the agent drives showed nothing";
  EXPECT_EQ(order(), before);

  // Pressed, carried below the other row and let go: no drag, no move.
  Sync();
  const RECT from = RowRect(first);
  const RECT past = RowRect(second);
  ASSERT_GT(past.bottom, from.bottom);
  const POINT press{from.left + 40, (from.top + from.bottom) / 2};
  const POINT below{past.left + 40, past.bottom + 6};
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + At(press) + L" mousedown 1"));
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + At(POINT{press.x, press.y + 12})));
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + At(below)));
  EXPECT_FALSE(View().IsDragActive()) << "a locked sidebar started a drag";
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mouseup 1"));
  Sync();
  EXPECT_EQ(order(), before) << "a drag in a locked sidebar moved the tab";
  EXPECT_EQ(active(), first);
}

}  // namespace
}  // namespace ixo_client
