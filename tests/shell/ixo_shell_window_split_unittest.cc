#include <gtest/gtest.h>

#include "ixo_engine_window_cache.h"
#include "ixo_reader_in_snapshot.h"
#include "common/ixo_screen_capture.h"
#include "ixo_shell_window_fixture.h"
#include "ixo_shell_window_split.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_test_sidebar_model_host.h"

namespace ixo_client {
namespace {

using ixo_framework::TabId;

// A shell window around an engine window whose two tabs form a split, its
// first tab active, the engine window cache kept as the coordinator keeps it.
class ShellSplitTest : public ShellWindowTest {
 protected:
  // `sidebar`: the shell lists its tabs in a sidebar view, as every window the
  // coordinator makes does.
  void MakeSplitShell(const char* layout, bool agent = false, bool sidebar = true) {
    browser_ = OpenEngineWindow();
    std::string error;
    ASSERT_TRUE(engine_->RunControlCommand(
        "{\"cmd\":\"openTab\",\"window\":" + std::to_string(browser_) +
            ",\"title\":\"Second\",\"url\":\"https://www.second.example/page\"}",
        &error))
        << error;
    const auto* model = engine_->FindWindow(browser_);
    ASSERT_TRUE(model);
    ASSERT_EQ(model->tabs.size(), 2u);
    first_ = model->tabs[0].id;
    second_ = model->tabs[1].id;
    ASSERT_NE(engine_->CreateSplit(browser_, first_, second_, layout), nullptr);
    ASSERT_TRUE(engine_->ActivateTab(browser_, first_));
    // The sidebar lists the tabs, as in the product: its active tab is the
    // one whose split the chip follows.
    MakeShell(browser_, "space-a", [this, agent, sidebar](ShellWindowParams* p) {
      p->cache = &cache_;
      if (sidebar) p->sidebar_model = &sidebar_;
      p->agent = agent;
    });
    HWND hwnd = shell_->window_handle();
    SetWindowPos(hwnd, HWND_TOP, 20, 20, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    SetClientSize(1000, 640);
    Resync();
  }
  // What the coordinator does after an engine change: fresh cache, refresh pass.
  void Resync() {
    ASSERT_TRUE(cache_.Refresh(engine_.get(), browser_));
    shell_->RefreshChildren();
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  }
  // The engine's active tab becomes a reader standing for `page`, as the
  // window cache reports it: the sidebar shows the page as active.
  void ShowReaderOf(TabId page) {
    ixo_framework::WindowSnapshot snapshot = *cache_.Find(browser_);
    ASSERT_TRUE(PutReaderOf(&snapshot, page));
    cache_.Update(snapshot);
    shell_->RefreshChildren();
    ASSERT_TRUE(ixo_test::PumpMessagesUntil(
        [&] { return shell_->hosts()->sidebar_view()->ActiveTabId() == page; }, 5000));
  }
  RECT PaneScreenRect(TabId tab) {
    int32_t l = 0, t = 0, r = 0, b = 0;
    EXPECT_TRUE(engine_->GetTabPaneRect(browser_, tab, &l, &t, &r, &b));
    return RECT{l, t, r, b};
  }
  void MoveMouse(POINT p) {
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + std::to_wstring(p.x) + L" " +
                                           std::to_wstring(p.y)));
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  }
  std::vector<TabId> EnginePanes() {
    const auto* model = engine_->FindWindow(browser_);
    return model && !model->splits.empty() ? model->splits[0].panes : std::vector<TabId>();
  }
  IxoSplitChip& Chip() { return shell_->split_host()->chip(); }

  EngineWindowCache cache_;
  TestSidebarModelHost sidebar_;
  ixo_framework::WindowId browser_ = 0;
  TabId first_ = 0, second_ = 0;
};

TEST_F(ShellSplitTest, ChipSitsAtTheTopRightOfTheHoveredNonActivePane) {
  MakeSplitShell("vertical");
  // The panes halve the page side by side.
  RECT page{};
  GetWindowRect(TopOf(browser_), &page);
  const RECT left = PaneScreenRect(first_), right = PaneScreenRect(second_);
  EXPECT_EQ(left.left, page.left);
  EXPECT_EQ(left.right, right.left);
  EXPECT_EQ(right.right, page.right);
  EXPECT_NEAR(left.right - left.left, right.right - right.left, 1);

  // Each non-active pane, once hovered, has the chip over its corner; a
  // reader standing for a pane leaves that pane the active one.
  struct Case {
    TabId* active;
    TabId* hovered;
    bool reader;
  } cases[] = {{&first_, &second_, false}, {&second_, &first_, false}, {&first_, &second_, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reader ? "reader of the active pane" : "active pane");
    ASSERT_TRUE(engine_->ActivateTab(browser_, *c.active));
    Resync();
    if (c.reader) ShowReaderOf(*c.active);
    if (HasFatalFailure()) return;
    const RECT pane = PaneScreenRect(*c.hovered);
    MoveMouse({(pane.left + pane.right) / 2, (pane.top + pane.bottom) / 2});
    ASSERT_TRUE(Chip().window() && IsWindowVisible(Chip().window())) << *c.hovered;
    EXPECT_EQ(Chip().tab(), *c.hovered);
    RECT chip{};
    GetWindowRect(Chip().window(), &chip);
    EXPECT_EQ(chip.right, pane.right - 8);
    EXPECT_EQ(chip.top, pane.top + 8);
    EXPECT_EQ(chip.bottom - chip.top, 28);
  }
}

TEST_F(ShellSplitTest, ChipGoesWithTheSplit) {
  MakeSplitShell("vertical");
  const RECT pane = PaneScreenRect(second_);
  MoveMouse({(pane.left + pane.right) / 2, (pane.top + pane.bottom) / 2});
  ASSERT_TRUE(IsWindowVisible(Chip().window()));
  ASSERT_TRUE(engine_->RemoveSplit(browser_, engine_->FindWindow(browser_)->splits[0].id.c_str()));
  Resync();
  EXPECT_FALSE(IsWindowVisible(Chip().window()));
  EXPECT_EQ(Chip().tab(), 0);
}

TEST_F(ShellSplitTest, ChipAndGripHideWhileAnAgentDrivesTheWindow) {
  MakeSplitShell("vertical", /*agent=*/true);
  const RECT pane = PaneScreenRect(second_);
  MoveMouse({(pane.left + pane.right) / 2, pane.top + 9});
  ASSERT_TRUE(Chip().window() && IsWindowVisible(Chip().window()));
  shell_->SetAgentDriving(true);
  ASSERT_TRUE(shell_->IsAgentDriven());
  IxoPaneGrip& grip = shell_->split_host()->grip();
  EXPECT_TRUE(ixo_test::WaitForState(
      [&] {
        return !IsWindowVisible(Chip().window()) && !(grip.window() && IsWindowVisible(grip.window()));
      },
      "the chip and the grip to hide"));
  EXPECT_FALSE(IsWindowVisible(Chip().window()));
  EXPECT_FALSE(grip.window() && IsWindowVisible(grip.window()));
  shell_->SetAgentDriving(false);
  EXPECT_TRUE(ixo_test::WaitForState([&] { return IsWindowVisible(Chip().window()) != FALSE; },
                                     "the chip to show again"));
  EXPECT_TRUE(IsWindowVisible(Chip().window()));
}

// The sign-in gate hides the window: the chip and the grip are owned
// windows, which the owner's hiding leaves on screen, and the pointer resting
// on one of them used to keep it there over the gate.
TEST_F(ShellSplitTest, TheGateTakesTheChipAndTheGripAwayWithTheWindow) {
  MakeSplitShell("vertical");
  HWND hwnd = shell_->window_handle();
  ASSERT_TRUE(IsWindowVisible(hwnd));
  IxoPaneGrip& grip = shell_->split_host()->grip();
  auto shown = [](HWND w) { return w && IsWindowVisible(w); };
  const RECT pane = PaneScreenRect(second_);
  MoveMouse({(pane.left + pane.right) / 2, (pane.top + pane.bottom) / 2});
  ASSERT_TRUE(shown(Chip().window()));
  RECT chip{};
  GetWindowRect(Chip().window(), &chip);
  struct Case {
    const char* name;
    POINT pointer;
    bool withGrip;
  } cases[] = {
      {"pointer on the chip", {(chip.left + chip.right) / 2, (chip.top + chip.bottom) / 2}, false},
      {"pointer on the grip", {(pane.left + pane.right) / 2, pane.top + 9}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MoveMouse(c.pointer);
    ASSERT_TRUE(ixo_test::WaitForState(
        [&] { return shown(Chip().window()) && (!c.withGrip || shown(grip.window())); },
        "the chip (and the grip) under the pointer"));
    if (c.withGrip) ASSERT_EQ(WindowFromPoint(c.pointer), grip.window());
    else ASSERT_EQ(WindowFromPoint(c.pointer), Chip().window());

    shell_->HideForGate();
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    ASSERT_FALSE(IsWindowVisible(hwnd));
    EXPECT_TRUE(ixo_test::WaitForState(
        [&] { return !shown(Chip().window()) && !shown(grip.window()); },
        "the chip and the grip to leave the screen with their window"));
    // A hover pass while the window is out of sight brings neither back.
    SendMessageW(hwnd, WM_TIMER, kTimerSplitHover, 0);
    EXPECT_FALSE(shown(Chip().window()));
    EXPECT_FALSE(shown(grip.window()));
    EXPECT_EQ(Chip().tab(), 0);

    // Access granted again: the pointer over the pane brings the chip back.
    shell_->Reveal();
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    ASSERT_TRUE(IsWindowVisible(hwnd));
    EXPECT_TRUE(ixo_test::WaitForState([&] { return shown(Chip().window()); },
                                       "the chip to show again on the revealed window"));
  }
}

// An agent starts driving the window while a person drags a pane: nothing of
// the split may change, so the drag ends there, its windows go and the
// release that follows moves no pane.
TEST_F(ShellSplitTest, APaneDragEndsUnappliedWhenAnAgentStartsDriving) {
  MakeSplitShell("vertical", /*agent=*/true);
  IxoPaneGrip& grip = shell_->split_host()->grip();
  auto shown = [](HWND w) { return w && IsWindowVisible(w); };
  const RECT left = PaneScreenRect(first_), right = PaneScreenRect(second_);
  const POINT top{(left.left + left.right) / 2, left.top + 9};
  MoveMouse(top);
  ASSERT_TRUE(ixo_test::WaitForState([&] { return shown(grip.window()); },
                                     "the grip on the first pane's top edge"));
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousedown 1"));
  ASSERT_TRUE(ixo_test::WaitForState([&] { return grip.dragging(); }, "the press on the grip"));
  MoveMouse({top.x + 40, top.y + 2});
  MoveMouse({(right.left + right.right) / 2, top.y + 4});
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] { return shown(grip.indicator()) && shown(grip.label()); },
      "the drop indicator over the other pane"));

  shell_->SetAgentDriving(true);
  ASSERT_TRUE(shell_->IsAgentDriven());
  EXPECT_TRUE(ixo_test::WaitForState(
      [&] {
        return !grip.dragging() && !shown(grip.window()) && !shown(grip.label()) &&
               !shown(grip.indicator());
      },
      "the drag to end with its windows"));
  EXPECT_NE(GetCapture(), grip.window());
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mouseup 1"));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(EnginePanes(), (std::vector<TabId>{first_, second_})) << "the release moved a pane";
  shell_->SetAgentDriving(false);
}

// A pane dragged onto the sidebar is taken out of its split and waits there
// for its own row to go on as a sidebar drag. The gate coming meanwhile ends
// the wait: no sidebar drag is to start in the hidden window.
TEST_F(ShellSplitTest, TheGateEndsAPanesWaitForItsSidebarRow) {
  MakeSplitShell("vertical");
  IxoPaneGrip& grip = shell_->split_host()->grip();
  const RECT left = PaneScreenRect(first_);
  const POINT top{(left.left + left.right) / 2, left.top + 9};
  MoveMouse(top);
  ASSERT_TRUE(ixo_test::WaitForState([&] { return grip.window() && IsWindowVisible(grip.window()); },
                                     "the grip on the first pane's top edge"));
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousedown 1"));
  ASSERT_TRUE(ixo_test::WaitForState([&] { return grip.dragging(); }, "the press on the grip"));
  MoveMouse({top.x + 40, top.y + 2});
  const IxoShellLayout layout = shell_->hosts()->ComputeLayout(false);
  ASSERT_GT(layout.content.left, layout.sidebar.left + 60) << "no docked sidebar";
  POINT side{layout.sidebar.left + 60, (layout.content.top + layout.content.bottom) / 2};
  ClientToScreen(shell_->window_handle(), &side);
  MoveMouse(side);
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] { return !grip.dragging() && grip.handoff_tab() == first_; },
      "the pane handed to the sidebar"));

  shell_->HideForGate();
  ASSERT_FALSE(IsWindowVisible(shell_->window_handle()));
  EXPECT_EQ(grip.handoff_tab(), 0) << "the pane still waits for its row behind the gate";
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mouseup 1"));
  shell_->Reveal();
}

TEST_F(ShellSplitTest, MenuMovesWithoutASidebarViewGoToTheEnginesSplit) {
  MakeSplitShell("vertical", /*agent=*/false, /*sidebar=*/false);
  IxoShellSplitHost* host = shell_->split_host();
  ASSERT_TRUE(host);
  SplitRow row;
  ASSERT_TRUE(FindSplitRow(host->SidebarRows(), first_, &row));
  ASSERT_TRUE(row.split);
  const SplitMenuInput in = Chip().MenuInputFor(row);
  EXPECT_EQ(in.paneCount, 2);
  EXPECT_EQ(in.activeIndex, 0);
  EXPECT_FALSE(in.stacked);
  // Convert: side by side becomes stacked, and the pane rectangles follow.
  ASSERT_TRUE(host->ApplySidebarMove(*SplitMenuMove("tab.convertSplit", row.key, in)));
  Resync();
  EXPECT_EQ(engine_->FindWindow(browser_)->splits[0].layout, 1);
  const RECT top = PaneScreenRect(first_), bottom = PaneScreenRect(second_);
  EXPECT_EQ(top.bottom, bottom.top);
  EXPECT_EQ(top.left, bottom.left);
  // Unsplit ends the engine's split.
  ASSERT_TRUE(FindSplitRow(host->SidebarRows(), first_, &row));
  ASSERT_TRUE(host->ApplySidebarMove(*SplitMenuMove("tab.removeSplit", row.key, in)));
  EXPECT_TRUE(EnginePanes().empty());
  // A key the engine has no split for is refused.
  EXPECT_FALSE(host->ApplySidebarMove(SidebarMove{SidebarMoveKind::kReversePanes,
                                                  {SidebarItemKind::kSplit, "split-gone"}}));
}

TEST_F(ShellSplitTest, ScreenshotOfASplitWindowWithItsChip) {
  MakeSplitShell("vertical");
  const RECT pane = PaneScreenRect(second_);
  MoveMouse({(pane.left + pane.right) / 2, (pane.top + pane.bottom) / 2});
  ASSERT_TRUE(IsWindowVisible(Chip().window()));
  HWND hwnd = shell_->window_handle();
  RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  RedrawWindow(Chip().window(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  ASSERT_TRUE(ixo_test::WaitForPainted(hwnd));
  RECT area{};
  GetWindowRect(hwnd, &area);
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr,
                                          ixo_test::ExeDir() + L"\\shell_window_split.png"));
}

}  // namespace
}  // namespace ixo_client
