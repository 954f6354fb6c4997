/*
 * Checks the chip that appears on a split pane which is not the active one, together with its
 * menu. Plain functions come first: the host label, the chip's size, the menu's items and the
 * translation of a menu id into a sidebar move. The fixture tests then show a real chip window
 * through UpdateHover with made-up tick counts and click it through OnClick. A fake host records
 * the activations, menus, moves and closes that follow.
 */
#include <gtest/gtest.h>

#include "ixo_i18n.h"
#include "ixo_pane_grip.h"
#include "ixo_split_chip.h"
#include "ixo_split_fixture.h"

namespace ixo_client {
namespace {

TEST(SplitChipHostLabelTest, HostWithoutWwwElseTheWholeText) {
  struct Case {
    std::wstring in;
    std::wstring out;
  };
  const Case cases[] = {
      {L"https://www.example.com/path?q=1", L"example.com"},
      {L"http://news.site.org#top", L"news.site.org"},
      {L"example", L"example"},
      {L"https://www./path", L"https://www./path"},
      {L"www.", L"www."},
      {L"ab", L"ab"},
      {L"file:///C:/x", L"file:///C:/x"},
      {L"https://www.bank.example@evil.example/login", L"evil.example"},
      {L"https://evil.example:443/", L"evil.example:443"},
      {L"http://www.site.example:8080?q", L"site.example:8080"},
      // Without a host the address shows as it is, never a host its text names.
      {L"data:text/html,https://bank.example/", L"data:text/html,https://bank.example/"},
      {L"about:blank#https://bank.example/", L"about:blank#https://bank.example/"},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitChipHostLabel(c.in), c.out) << c.in;
}

TEST(SplitChipSizeTest, WidthCapsTheLabelAndHeightIsFixed) {
  // The widths fit 64 around the label and a label cap of 220: 60 + 64 = 124, and 400 is cut to
  // 220 + 64 = 284. The height scales with dpi: 28 x 1.5 = 42 at 144.
  EXPECT_EQ(SplitChipSize(400, 96).cx, 284);
  EXPECT_EQ(SplitChipSize(400, 96).cy, 28);
  EXPECT_EQ(SplitChipSize(60, 96).cx, 124);
  EXPECT_EQ(SplitChipSize(60, 144).cy, 42);
}

// ids and enabled run in parallel, one entry for each menu item. An empty id marks the separator.
struct MenuCase {
  const char* name;
  SplitMenuInput in;
  std::vector<std::string> ids;
  std::vector<bool> enabled;
};

TEST(SplitPaneMenuTest, ItemsAndEnablementFollowPaneCountPositionAndBinding) {
  // Inputs are pane count, pane position, stacked and bound. Two panes get one swap item, more get
  // back and forward, which go grey at the ends: position 0 cannot go back, position 2 of 3 cannot
  // go forward, and -1 can do neither. A binding disables reordering and unsplitting but leaves
  // converting and closing available.
  const MenuCase cases[] = {
      {"two free", {2, 1, false, false},
       {"tab.reversePanes", "tab.convertSplit", "tab.removeSplit", "", "split.closePane"},
       {true, true, true, true, true}},
      {"two bound", {2, 0, false, true},
       {"tab.reversePanes", "tab.convertSplit", "tab.removeSplit", "", "split.closePane"},
       {false, true, false, true, true}},
      {"three first active", {3, 0, false, false},
       {"split.movePaneBack", "split.movePaneForward", "tab.convertSplit", "tab.removeSplit", "",
        "split.closePane"},
       {false, true, true, true, true, true}},
      {"three last active", {3, 2, false, false},
       {"split.movePaneBack", "split.movePaneForward", "tab.convertSplit", "tab.removeSplit", "",
        "split.closePane"},
       {true, false, true, true, true, true}},
      {"four active elsewhere", {4, -1, true, false},
       {"split.movePaneBack", "split.movePaneForward", "tab.convertSplit", "tab.removeSplit", "",
        "split.closePane"},
       {false, false, true, true, true, true}},
      {"three bound", {3, 1, false, true},
       {"split.movePaneBack", "split.movePaneForward", "tab.convertSplit", "tab.removeSplit", "",
        "split.closePane"},
       {false, false, true, false, true, true}},
  };
  for (const MenuCase& c : cases) {
    const std::vector<SplitMenuItem> items = BuildSplitPaneMenu(c.in);
    // Stops here on a wrong length, since the loop indexes both expected lists by the item count.
    ASSERT_EQ(items.size(), c.ids.size()) << c.name;
    for (size_t i = 0; i < items.size(); ++i) {
      EXPECT_EQ(items[i].id, c.ids[i]) << c.name << " " << i;
      EXPECT_EQ(items[i].enabled, c.enabled[i]) << c.name << " " << items[i].id;
    }
  }
}

TEST(SplitPaneMenuTest, LabelsFollowTheSplitDirection) {
  const auto side = BuildSplitPaneMenu({3, 1, false, false});
  EXPECT_EQ(side[0].label, I18nString("sidebar.tabContextMenu.movePaneLeft"));
  EXPECT_EQ(side[1].label, I18nString("sidebar.tabContextMenu.movePaneRight"));
  EXPECT_EQ(side[2].label, L"Convert to stacked");
  EXPECT_EQ(side[3].label, L"Remove from split");
  const auto stacked = BuildSplitPaneMenu({3, 1, true, false});
  EXPECT_EQ(stacked[0].label, I18nString("sidebar.tabContextMenu.movePaneUp"));
  EXPECT_EQ(stacked[1].label, I18nString("sidebar.tabContextMenu.movePaneDown"));
  EXPECT_EQ(stacked[2].label, L"Convert to side by side");
  // The same command id reads differently by count: taking a pane out of two dissolves the split,
  // so the label says Unsplit.
  const auto two = BuildSplitPaneMenu({2, 0, false, false});
  EXPECT_EQ(two[0].label, L"Swap panes");
  EXPECT_EQ(two[2].label, L"Unsplit");
  EXPECT_EQ(two[4].label, L"Close pane");
}

TEST(SplitPaneMenuTest, CommandsBecomeSidebarMoves) {
  const SidebarItemKey key{SidebarItemKind::kSplit, "split-9"};
  // The middle one of three stacked panes, so moving back gives 1 to 0 and forward gives 1 to 2.
  const SplitMenuInput in{3, 1, true, false};
  struct Case {
    std::string id;
    SidebarMoveKind kind;
    int from, to;
    std::string layout;
  };
  const Case cases[] = {
      {"tab.removeSplit", SidebarMoveKind::kUnsplit, 0, 0, ""},
      {"tab.reversePanes", SidebarMoveKind::kReversePanes, 0, 0, ""},
      {"tab.convertSplit", SidebarMoveKind::kConvertSplit, 0, 0, "vertical"},
      {"split.movePaneBack", SidebarMoveKind::kMovePane, 1, 0, ""},
      {"split.movePaneForward", SidebarMoveKind::kMovePane, 1, 2, ""},
  };
  for (const Case& c : cases) {
    const auto move = SplitMenuMove(c.id, key, in);
    ASSERT_TRUE(move.has_value()) << c.id;
    EXPECT_EQ(move->kind, c.kind) << c.id;
    EXPECT_EQ(move->key, key);
    EXPECT_EQ(move->from, c.from) << c.id;
    EXPECT_EQ(move->to, c.to) << c.id;
    EXPECT_EQ(move->layout, c.layout) << c.id;
    // Menu moves carry no drag flag, which tells them from the moves that the pane grip sends.
    EXPECT_FALSE(move->dragFlag) << c.id;
  }
  // Converting names the direction to change to: a side by side split yields horizontal, the
  // stacked one above yields vertical.
  EXPECT_EQ(SplitMenuMove("tab.convertSplit", key, {2, 0, false, false})->layout, "horizontal");
  // Closing a pane is no sidebar move; the chip carries it out through the host instead.
  EXPECT_FALSE(SplitMenuMove("split.closePane", key, in).has_value());
}

class SplitChipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    chip_.set_grip(&grip_);
    grip_.set_chip(&chip_);
  }
  FakeSplitHost host_;
  IxoSplitChip chip_{host_};
  IxoPaneGrip grip_{host_};
};

TEST_F(SplitChipTest, ChipShowsOnTheHoveredNonActivePaneAndLeavesAfter600Ms) {
  host_.SetSplit(2, /*active=*/1);
  const RECT first = host_.panes[0].rect;
  const POINT overFirst = host_.Screen(first.left + 50, first.top + 200);
  chip_.UpdateHover(overFirst, 1000);
  ASSERT_EQ(chip_.tab(), host_.panes[0].tab);
  ASSERT_NE(chip_.window(), nullptr);
  EXPECT_TRUE(IsWindowVisible(chip_.window()));
  RECT r{};
  GetWindowRect(chip_.window(), &r);
  // The chip hangs 8 inside the pane's top right corner and grows to the left with its label.
  const POINT corner = host_.Screen(first.right - 8, first.top + 8);
  EXPECT_EQ(r.right, corner.x);
  EXPECT_EQ(r.top, corner.y);
  EXPECT_EQ(r.bottom - r.top, 28);
  EXPECT_LE(r.right - r.left, 284);

  // Over the chip itself it stays; over the active pane it leaves later.
  chip_.UpdateHover(POINT{r.left + 3, r.top + 3}, 1100);
  EXPECT_EQ(chip_.tab(), host_.panes[0].tab);
  const RECT second = host_.panes[1].rect;
  const POINT overActive = host_.Screen(second.left + 50, second.top + 300);
  // The first tick over the active pane starts the leave clock at 2000. At 2599 only 599 ms have
  // passed and the chip stays; at 2600 it goes.
  chip_.UpdateHover(overActive, 2000);
  EXPECT_EQ(chip_.leave_tick(), 2000u);
  chip_.UpdateHover(overActive, 2599);
  EXPECT_EQ(chip_.tab(), host_.panes[0].tab);
  chip_.UpdateHover(overActive, 2600);
  EXPECT_EQ(chip_.tab(), 0);
  EXPECT_FALSE(IsWindowVisible(chip_.window()));
}

TEST_F(SplitChipTest, ChipMovesAtOnceBetweenNonActivePanesAndHidesForSurfaces) {
  host_.SetSplit(3, /*active=*/0);
  const POINT overSecond = host_.Screen(host_.panes[1].rect.left + 30, 300);
  const POINT overThird = host_.Screen(host_.panes[2].rect.left + 30, 300);
  chip_.UpdateHover(overSecond, 10);
  EXPECT_EQ(chip_.tab(), host_.panes[1].tab);
  // 10 ms later the chip is already on the other pane: the 600 ms delay does not hold back a
  // change between panes that are not active.
  chip_.UpdateHover(overThird, 20);
  EXPECT_EQ(chip_.tab(), host_.panes[2].tab);
  // A surface of the active tab hides the chip even though the pointer is over another pane, and
  // so does one of the hovered pane. Once they are gone the next update brings it back.
  host_.surfaces = {{host_.panes[0].tab, 1}};  // a peek from the active tab
  chip_.UpdateHover(overThird, 30);
  EXPECT_EQ(chip_.tab(), 0);
  host_.surfaces = {{host_.panes[2].tab, 2}};  // a reader of the hovered pane
  chip_.UpdateHover(overThird, 40);
  EXPECT_EQ(chip_.tab(), 0);
  host_.surfaces.clear();
  chip_.UpdateHover(overThird, 50);
  EXPECT_EQ(chip_.tab(), host_.panes[2].tab);
}

TEST_F(SplitChipTest, ClicksActivateThePaneOrRunTheMenu) {
  host_.SetSplit(2, 1);
  chip_.UpdateHover(host_.Screen(300, 300), 10);
  ASSERT_EQ(chip_.tab(), 11);
  // The left part of the chip activates its pane; a click 10 from the right edge, as below, opens
  // the menu.
  chip_.OnClick(5);
  ASSERT_EQ(host_.activated.size(), 1u);
  EXPECT_EQ(host_.activated[0], (std::pair<ixo_framework::WindowId, int>{7, 11}));
  EXPECT_TRUE(host_.menus.empty());

  RECT client{};
  // Read from the window, because the chip's width depends on its label.
  GetClientRect(chip_.window(), &client);
  host_.menuChoice = "tab.reversePanes";
  chip_.OnClick(client.right - 10);
  ASSERT_EQ(host_.menus.size(), 1u);
  ASSERT_EQ(host_.moves.size(), 1u);
  EXPECT_EQ(host_.moves[0].kind, SidebarMoveKind::kReversePanes);
  EXPECT_FALSE(host_.moves[0].dragFlag);
  EXPECT_EQ(chip_.tab(), 0);  // the menu's end hides the chip
}

TEST_F(SplitChipTest, CloseCommandReleasesBindingsAndClosesTheChipPane) {
  host_.SetSplit(2, 1);
  chip_.UpdateHover(host_.Screen(300, 300), 10);
  RECT client{};
  GetClientRect(chip_.window(), &client);
  host_.menuChoice = "split.closePane";
  chip_.OnClick(client.right - 10);
  // The pane acted on is the one under the chip, tab 11, and not the active one.
  EXPECT_EQ(host_.released, std::vector<int>{11});
  EXPECT_EQ(host_.closed, std::vector<int>{11});
  EXPECT_TRUE(host_.moves.empty());
}

TEST_F(SplitChipTest, CancelledMenuChangesNothing) {
  host_.SetSplit(3, 0);
  chip_.UpdateHover(host_.Screen(host_.panes[1].rect.left + 30, 300), 10);
  RECT client{};
  GetClientRect(chip_.window(), &client);
  // menuChoice is left unset, which makes the fake menu return no command. The chip still hides,
  // as it does after a menu that was used.
  chip_.OnClick(client.right - 10);
  EXPECT_EQ(host_.menus.size(), 1u);
  EXPECT_TRUE(host_.moves.empty());
  EXPECT_TRUE(host_.closed.empty());
  EXPECT_EQ(chip_.tab(), 0);
}

TEST_F(SplitChipTest, ChipActionsRefuseWhileAnAgentDrivesTheWindow) {
  host_.SetSplit(2, 1);
  chip_.UpdateHover(host_.Screen(300, 300), 10);
  ASSERT_EQ(chip_.tab(), 11);
  // Set after the chip is showing, so the refusal has to happen at the click and not just when
  // hovering.
  host_.agentDriven = true;
  // With a choice ready, a menu that opened by mistake would show up as a closed pane.
  host_.menuChoice = "split.closePane";
  RECT client{};
  GetClientRect(chip_.window(), &client);
  chip_.OnClick(5);
  chip_.OnClick(client.right - 10);
  EXPECT_TRUE(host_.activated.empty());
  EXPECT_TRUE(host_.menus.empty());
  EXPECT_TRUE(host_.closed.empty());
  EXPECT_TRUE(host_.moves.empty());
}

}  // namespace
}  // namespace ixo_client
