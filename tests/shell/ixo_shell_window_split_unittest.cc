#include <gtest/gtest.h>

#include "ixo_engine_window_cache.h"
#include "common/ixo_screen_capture.h"
#include "ixo_shell_window_fixture.h"
#include "ixo_shell_window_split.h"
#include "ixo_themed_menu.h"
#include "common/ixo_test_util.h"

namespace ixo_client {
namespace {

using ixo_framework::TabId;

// A shell window around an engine window whose two tabs form a split, its
// first tab active, the engine window cache kept as the coordinator keeps it.
class ShellSplitTest : public ShellWindowTest {
 protected:
  void MakeSplitShell(const char* layout, bool agent = false) {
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
    MakeShell(browser_, "space-a", [this, agent](ShellWindowParams* p) {
      p->cache = &cache_;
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
    ixo_test::PumpMessagesFor(150);
  }
  RECT PaneScreenRect(TabId tab) {
    int32_t l = 0, t = 0, r = 0, b = 0;
    EXPECT_TRUE(engine_->GetTabPaneRect(browser_, tab, &l, &t, &r, &b));
    return RECT{l, t, r, b};
  }
  void MoveMouse(POINT p) {
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(p.x) + L" " +
                                     std::to_wstring(p.y)));
    ixo_test::PumpMessagesFor(200);
  }
  std::vector<TabId> EnginePanes() {
    const auto* model = engine_->FindWindow(browser_);
    return model && !model->splits.empty() ? model->splits[0].panes : std::vector<TabId>();
  }
  IxoSplitChip& Chip() { return shell_->split_host()->chip(); }

  EngineWindowCache cache_;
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

  // Each non-active pane, once hovered, has the chip over its corner.
  struct Case {
    TabId* active;
    TabId* hovered;
  } cases[] = {{&first_, &second_}, {&second_, &first_}};
  for (const Case& c : cases) {
    ASSERT_TRUE(engine_->ActivateTab(browser_, *c.active));
    Resync();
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
  ixo_test::PumpMessagesFor(150);
  EXPECT_FALSE(IsWindowVisible(Chip().window()));
  IxoPaneGrip& grip = shell_->split_host()->grip();
  EXPECT_FALSE(grip.window() && IsWindowVisible(grip.window()));
  shell_->SetAgentDriving(false);
  ixo_test::PumpMessagesFor(150);
  EXPECT_TRUE(IsWindowVisible(Chip().window()));
}

// Polled from inside the menu's loop: keys go once the menu is up and has
// finished flying in, not before it opened.
void CALLBACK ChooseFirstMenuItem(HWND, UINT, UINT_PTR id, DWORD) {
  HWND menu = FindWindowW(L"#32768", nullptr);
  if (!menu || !IsWindowVisible(menu) || IsRevealing(menu)) return;
  KillTimer(nullptr, id);
  ixo_test::RunXdotool(L"key --delay 40 Down Return");
}

TEST_F(ShellSplitTest, ChipMenuSwapReachesTheEngine) {
  MakeSplitShell("vertical");
  const RECT pane = PaneScreenRect(second_);
  MoveMouse({(pane.left + pane.right) / 2, (pane.top + pane.bottom) / 2});
  ASSERT_TRUE(IsWindowVisible(Chip().window()));
  RECT chip{};
  GetWindowRect(Chip().window(), &chip);
  // The "more" button, then the menu's first item ("Swap panes").
  SetTimer(nullptr, 0, 50, &ChooseFirstMenuItem);
  MoveMouse({chip.right - 18, (chip.top + chip.bottom) / 2});
  ASSERT_TRUE(ixo_test::RunXdotool(L"click 1"));
  ixo_test::PumpMessagesUntil(
      [&] { return EnginePanes() == std::vector<TabId>{second_, first_}; }, 10000);
  EXPECT_EQ(EnginePanes(), (std::vector<TabId>{second_, first_}));
  EXPECT_EQ(Chip().tab(), 0);
}

TEST_F(ShellSplitTest, MenuMovesWithoutASidebarViewGoToTheEnginesSplit) {
  MakeSplitShell("vertical");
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

TEST_F(ShellSplitTest, PaneDragPastTheThresholdSwapsThePanes) {
  MakeSplitShell("vertical");
  const RECT left = PaneScreenRect(first_), right = PaneScreenRect(second_);
  const POINT grip{(left.left + left.right) / 2, left.top + 9};
  MoveMouse(grip);
  IxoPaneGrip& g = shell_->split_host()->grip();
  ASSERT_TRUE(g.window() && IsWindowVisible(g.window()));
  EXPECT_EQ(g.tab(), first_);
  // Below the threshold nothing moves.
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousedown 1"));
  ixo_test::PumpMessagesFor(150);
  MoveMouse({grip.x + 2, grip.y + 1});
  ASSERT_TRUE(ixo_test::RunXdotool(L"mouseup 1"));
  ixo_test::PumpMessagesFor(200);
  EXPECT_EQ(EnginePanes(), (std::vector<TabId>{first_, second_}));
  // Over the other pane and released: the two swap.
  MoveMouse(grip);
  ASSERT_TRUE(IsWindowVisible(g.window()));
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousedown 1"));
  ixo_test::PumpMessagesFor(150);
  MoveMouse({grip.x + 40, grip.y + 2});
  EXPECT_TRUE(g.dragging());
  MoveMouse({(right.left + right.right) / 2, grip.y + 4});
  ASSERT_TRUE(g.indicator());
  EXPECT_TRUE(IsWindowVisible(g.indicator()));
  ASSERT_TRUE(ixo_test::RunXdotool(L"mouseup 1"));
  ixo_test::PumpMessagesFor(200);
  EXPECT_FALSE(g.dragging());
  EXPECT_EQ(EnginePanes(), (std::vector<TabId>{second_, first_}));
}

TEST_F(ShellSplitTest, ScreenshotOfASplitWindowWithItsChip) {
  MakeSplitShell("vertical");
  const RECT pane = PaneScreenRect(second_);
  MoveMouse({(pane.left + pane.right) / 2, (pane.top + pane.bottom) / 2});
  ASSERT_TRUE(IsWindowVisible(Chip().window()));
  HWND hwnd = shell_->window_handle();
  RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  RedrawWindow(Chip().window(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  ixo_test::PumpMessagesFor(200);
  RECT area{};
  GetWindowRect(hwnd, &area);
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr,
                                          ixo_test::ExeDir() + L"\\shell_window_split.png"));
}

}  // namespace
}  // namespace ixo_client
