/*
 * Tests two hover decisions of the sidebar as tables of inputs and wanted results: whether the
 * clear-tabs button shows, and which row Alt highlights. Neither needs a window; what has to be
 * looked up, whether tabs can be cleared or a tab is bound, comes in as a callback that may be
 * null.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ixo_shell_clear_tabs.h"

namespace ixo_client {
namespace {

// The button shows over the sidebar when the presented browser's tabs can be
// cleared, and stays while its sweep plays wherever the pointer went.
TEST(ShellClearTabsTest, ButtonShownFollowsPointerAgentAndCoordinator) {
  // The inputs in order are closing, sweep playing, pointer over the sidebar, agent driving, and
  // browser id. While closing, the answer is just current: hidden stays hidden though the pointer
  // is over clearable tabs, and shown stays shown though nothing can be cleared.
  const struct {
    ClearTabsButtonInputs in;
    bool canClear;
    bool current;
    bool want;
    const char* label;
  } cases[] = {
      {{false, false, true, false, 5}, true, false, true, "over the sidebar"},
      {{false, false, true, false, 5}, false, true, false, "nothing to clear"},
      {{false, false, false, false, 5}, true, true, false, "pointer elsewhere"},
      {{false, true, false, false, 5}, false, false, true, "sweep playing"},
      {{false, false, true, true, 5}, true, false, false, "agent drives the window"},
      {{false, false, true, false, 0}, true, false, false, "no presented browser"},
      {{true, false, true, false, 5}, true, false, false, "closing keeps hidden"},
      {{true, false, false, false, 5}, false, true, true, "closing keeps shown"},
  };
  for (const auto& c : cases) {
    std::vector<int64_t> asked;
    const bool got = ClearTabsButtonShown(c.in, c.current, [&](int64_t browser) {
      asked.push_back(browser);
      return c.canClear;
    });
    EXPECT_EQ(got, c.want) << c.label;
    // The list may be empty, as a case can be settled without asking; a question that is asked
    // must name the presented browser.
    for (int64_t browser : asked) EXPECT_EQ(browser, 5) << c.label;
  }
  ClearTabsButtonInputs over{false, false, true, false, 5};
  EXPECT_FALSE(ClearTabsButtonShown(over, false, nullptr));
}

// A negative split makes a single tab with one pane; otherwise a second pane gets the next tab id.
SidebarTabRow Row(int tab, int split) {
  SidebarTabRow row;
  row.split = split;
  row.panes.push_back(SidebarPane{tab});
  if (split >= 0) row.panes.push_back(SidebarPane{tab + 1});
  return row;
}

// Alt highlights only a hovered split row whose tab shares no bound item.
TEST(ShellClearTabsTest, AltHoverCandidateTable) {
  const std::vector<SidebarTabRow> rows = {Row(10, -1), Row(20, 0), Row(30, 1)};
  auto bound = [](int tab) { return tab == 30; };
  const struct {
    HoverTarget hovered;
    bool alt;
    int want;
  } cases[] = {
      {{kSidebarElementTabRow, 1}, true, 1},
      {{kSidebarElementTabRow, 1}, false, -1},
      {{kSidebarElementTabRow, 0}, true, -1},   // a single tab
      {{kSidebarElementTabRow, 2}, true, -1},   // shares a bound item
      {{kSidebarElementTabRow, 3}, true, -1},   // beyond the rows
      {{kSidebarElementTabRow, -1}, true, -1},
      {{kSidebarElementPinnedTile, 1}, true, -1},
      {{kHoverNone, -1}, true, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AltHoverCandidate(c.hovered, c.alt, rows, bound), c.want)
        << c.hovered.kind << "/" << c.hovered.index << " alt " << c.alt;
  }
  // Row 2 was refused above because its tab 30 is bound; without a callback no tab counts as
  // bound.
  EXPECT_EQ(AltHoverCandidate({kSidebarElementTabRow, 2}, true, rows, nullptr), 2);
}

}  // namespace
}  // namespace ixo_client
