// Pointer input over a laid-out sidebar: closing by close button and middle
// press, Alt-click splits, pane activation and drags, each with the sidebar
// locked and unlocked; the hit tests of the shell's menus; the remove-pane
// buttons of a hovered split row; Ctrl and Shift selection.
#include "ixo_sidebar_fixture.h"
#include "ixo_sidebar_input.h"
#include "ixo_sidebar_selection.h"
#include "ixo_stand_in_framework.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ixo_sidebar_test {
namespace {

// Presses, hovers and hit-tests one sidebar that the fixture's constructor fills and lays out,
// with points taken from the rectangles in state_. The input functions get a SidebarInputContext
// over state_ and drag_, and their effects show up there or as requests in actions_.applied.
// Requests are recorded without removing rows, so a test can press the same row again, or clear
// applied and run the next case. A true return means the press was taken, even where a locked
// sidebar does nothing with it.
POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

class SidebarInputTest : public SidebarPassTest {
 protected:
  SidebarInputTest() {
    // Tabs 10 and 20 belong to the saved items P1 and B1, which leaves three rows in the tab list:
    // alpha (tab 11), the split s1 (tabs 13 and 14) and solo (tab 15, active). Refresh comes last
    // because the rows are laid out from what is set here.
    actions_.AddPinned("P1", "mail", 0);
    actions_.AddBookmark("B1", "", "wiki", 0);
    snapshot_.tabs = {SnapTab(10, 0, "mail", "P1"), SnapTab(20, 1, "wiki", "B1"),
                      SnapTab(11, 2, "alpha"), SnapTab(13, 3, "left", "", "s1"),
                      SnapTab(14, 4, "right", "", "s1"),
                      SnapTab(15, 5, "solo", "", "", "", /*active=*/true)};
    Refresh(VerticalRects());
  }

  // The context works on the fixture's own state_ and drag_, so setting state_.locked after this
  // call still counts for the next press. Both window ids agree, and the modifiers stay unset
  // until a test sets them.
  SidebarInputContext Context() {
    SidebarInputContext c{state_, drag_};
    c.actions = &actions_;
    c.framework = &engine_;
    c.windowId = 7;
    c.presentedWindowId = 7;
    return c;
  }

  // An unknown key fails the test without stopping it; the first row is returned then because a
  // reference has to name something. The reference points into state_.tabRows, so it must not be
  // held across a refresh.
  const SidebarListRow& Row(const char* key) {
    for (const SidebarListRow& row : state_.tabRows) {
      if (row.key.ToString() == key) return row;
    }
    ADD_FAILURE() << "no row " << key;
    return state_.tabRows.front();
  }

  SidebarDragPress drag_;
};

// A middle press closes a tab row also while the sidebar is locked; the
// pinned cell and the bookmark row close only while it is not.
TEST_F(SidebarInputTest, MiddlePressClosesTabRowsAlwaysAndSavedItemsUnlessLocked) {
  struct Case {
    bool locked;
    std::vector<std::string> closed;
  } cases[] = {{false, {"tab:11", "cell:P1", "cell:B1"}}, {true, {"tab:11"}}};
  for (const Case& c : cases) {
    // Both cases share one fixture, so the requests of the first would otherwise be counted in the
    // second.
    actions_.applied.clear();
    state_.locked = c.locked;
    SidebarInputContext context = Context();
    EXPECT_TRUE(OnMiddlePress(context, Centre(Row("tab:11").rowRect)));
    EXPECT_TRUE(OnMiddlePress(context, Centre(state_.pinnedCells[0].visibleRect)));
    EXPECT_TRUE(OnMiddlePress(context, Centre(state_.bookmarkRows[0].visibleRect)));
    std::vector<std::string> closed;
    for (const SidebarActionRequest& action : actions_.applied) {
      EXPECT_EQ(action.kind, SidebarActionKind::kClose);
      EXPECT_EQ(action.pane, -1);
      closed.push_back(action.key.ToString());
    }
    EXPECT_EQ(closed, c.closed) << c.locked;
  }
  SidebarInputContext context = Context();
  // The sidebar is still locked here from the last case. False means that no item lies under the
  // point, which differs from a locked item that takes the press and stays open.
  EXPECT_FALSE(OnMiddlePress(context, POINT{5, 5}));
}

TEST_F(SidebarInputTest, AltClickSplitsWithTheActiveTabUnlessLocked) {
  for (bool locked : {false, true}) {
    actions_.applied.clear();
    state_.locked = locked;
    SidebarInputContext context = Context();
    context.alt = true;
    POINT p = Centre(Row("tab:11").rowRect);
    p.x = Row("tab:11").rowRect.left + 60;
    EXPECT_TRUE(OnTabListPress(context, p));
    if (locked) {
      // The locked Alt-click is swallowed whole: it neither splits nor falls back to showing the
      // clicked tab, as a plain locked press would.
      EXPECT_TRUE(actions_.applied.empty());
    } else {
      ASSERT_EQ(actions_.applied.size(), 1u);
      EXPECT_EQ(actions_.applied[0].kind, SidebarActionKind::kSplit);
      // The active tab goes first and the clicked tab second.
      EXPECT_EQ(actions_.applied[0].key, SidebarItemKey::Tab(15));
      EXPECT_EQ(actions_.applied[0].secondKey, SidebarItemKey::Tab(11));
      EXPECT_EQ(actions_.applied[0].layout, "vertical");
    }
    EXPECT_FALSE(drag_.armed);
  }
}

TEST_F(SidebarInputTest, PlainPressArmsADragUnlessLocked) {
  const RECT row = Row("tab:11").rowRect;
  const POINT p{row.left + 60, (row.top + row.bottom) / 2};
  SidebarInputContext context = Context();
  EXPECT_TRUE(OnTabListPress(context, p));
  EXPECT_TRUE(drag_.armed);
  EXPECT_EQ(drag_.tabId, 11);
  EXPECT_FALSE(DragPastThreshold(drag_, POINT{p.x + 1, p.y}));
  EXPECT_TRUE(DragPastThreshold(drag_, POINT{p.x + 20, p.y}));
  EXPECT_TRUE(actions_.applied.empty()) << "the click waits for the release";
  // Locked: no drag to wait for, so the press shows the row's tab.
  state_.locked = true;
  // The drag armed by the first press was not released, so this press must also disarm it.
  EXPECT_TRUE(OnTabListPress(context, p));
  EXPECT_FALSE(drag_.armed);
  // The same 20 pixels that passed the threshold above count for nothing once the press is not
  // armed.
  EXPECT_FALSE(DragPastThreshold(drag_, POINT{p.x + 20, p.y}));
  ASSERT_EQ(actions_.applied.size(), 1u);
  EXPECT_EQ(actions_.applied[0].kind, SidebarActionKind::kActivate);
  EXPECT_EQ(actions_.applied[0].key, SidebarItemKey::Tab(11));
  EXPECT_EQ(actions_.applied[0].pane, 0);
}

TEST_F(SidebarInputTest, ADragEndsWhenItsContextChanges) {
  SidebarInputContext context = Context();
  // The drag remembers where it began: space-a with both flags false. The three calls that expect
  // true differ from that in exactly one argument, so any one change is enough.
  ASSERT_TRUE(BeginTabDrag(context, SidebarItemKey::Tab(11), POINT{20, 340}));
  EXPECT_FALSE(DragContextChanged(drag_, "space-a", false, false));
  EXPECT_TRUE(DragContextChanged(drag_, "space-b", false, false));
  EXPECT_TRUE(DragContextChanged(drag_, "space-a", true, false));
  EXPECT_TRUE(DragContextChanged(drag_, "space-a", false, true));
  // A default press is not armed, so even another Space does not count as a change.
  drag_ = SidebarDragPress{};
  EXPECT_FALSE(DragContextChanged(drag_, "space-b", false, false));
}

TEST_F(SidebarInputTest, CloseButtonClosesUnlessLockedAndSecondPaneActivates) {
  SidebarInputContext context = Context();
  EXPECT_TRUE(OnTabListPress(context, Centre(Row("tab:11").closeBox)));
  ASSERT_EQ(actions_.applied.size(), 1u);
  EXPECT_EQ(actions_.applied[0].kind, SidebarActionKind::kClose);
  state_.locked = true;
  // Locked, the close box takes the press but adds no request, not even the activation that the
  // rest of the row would give, so the count stays at 1.
  EXPECT_TRUE(OnTabListPress(context, Centre(Row("tab:11").closeBox)));
  EXPECT_EQ(actions_.applied.size(), 1u);
  state_.locked = false;
  const RECT paneB = Row("split:s1").paneBRect;
  // The second pane is shown on the press itself, while a plain tab row waits for the release.
  EXPECT_TRUE(OnTabListPress(context, POINT{paneB.left + 10, (paneB.top + paneB.bottom) / 2}));
  ASSERT_EQ(actions_.applied.size(), 2u);
  EXPECT_EQ(actions_.applied[1].kind, SidebarActionKind::kActivate);
  EXPECT_EQ(actions_.applied[1].pane, 1);
}

TEST_F(SidebarInputTest, HoveredSplitRowShowsRemovePaneButtons) {
  const int split = 1;  // alpha, split, solo
  ASSERT_EQ(state_.tabRows[split].key.ToString(), "split:s1");
  const RECT r = state_.tabRows[split].rowRect;
  // Pane 0 ends at the middle: its button is 24 wide, 4 before that.
  const int mid = r.left + (r.right - r.left) / 2;
  // With the row spanning x 8 to 252, mid is 130, the first button covers 102 to 126 and x 120
  // falls inside it. The same rule at the right edge gives 224 to 248, which r.right - 10 = 242
  // hits.
  const POINT onFirst{mid - 10, (r.top + r.bottom) / 2};
  // The buttons exist for hit testing only while the row is hovered, so the same point finds none
  // yet.
  EXPECT_EQ(RemovePaneButtonAt(state_, split, onFirst, 96), -1);
  bool buttonsChanged = false;
  // The return value asks for a repaint; buttonsChanged tells separately whether the row showing
  // buttons has changed.
  EXPECT_TRUE(SetHoveredRow(state_, split, onFirst, 96, &buttonsChanged));
  EXPECT_TRUE(buttonsChanged) << "the row's buttons appear";
  EXPECT_EQ(state_.hoveredRemovePane, 0);
  EXPECT_EQ(RemovePaneButtonAt(state_, split, POINT{r.right - 10, onFirst.y}, 96), 1);
  // Another button of the same row repaints; the row shows the same buttons.
  EXPECT_TRUE(SetHoveredRow(state_, split, POINT{r.right - 10, onFirst.y}, 96, &buttonsChanged));
  EXPECT_FALSE(buttonsChanged);
  EXPECT_EQ(state_.hoveredRemovePane, 1);
  EXPECT_TRUE(SetHoveredRow(state_, split, onFirst, 96, &buttonsChanged));
  EXPECT_FALSE(buttonsChanged);
  EXPECT_EQ(state_.hoveredRemovePane, 0);
  SidebarInputContext context = Context();
  // The row is hovered now, so the press lands on the button and unsplits instead of arming a
  // drag.
  EXPECT_TRUE(OnTabListPress(context, onFirst));
  ASSERT_EQ(actions_.applied.size(), 1u);
  EXPECT_EQ(actions_.applied[0].kind, SidebarActionKind::kUnsplitPane);
  EXPECT_EQ(actions_.applied[0].pane, 0);
  // A plain row never takes the hover.
  EXPECT_TRUE(SetHoveredRow(state_, 0, onFirst, 96, &buttonsChanged));
  EXPECT_TRUE(buttonsChanged) << "the split row's buttons go";
  EXPECT_EQ(state_.hoveredRow, -1);
  state_.locked = true;
  EXPECT_FALSE(SetHoveredRow(state_, split, onFirst, 96));
}

TEST_F(SidebarInputTest, MenuHitTests) {
  int part = 0;
  const RECT split = Row("split:s1").rowRect;
  // The split row's middle is at x 130 and this point at 192, so it falls in the second pane, part
  // 1.
  EXPECT_EQ(TabRowAt(state_, POINT{split.right - 60, split.top + 5}, &part, 96).ToString(),
            "split:s1");
  EXPECT_EQ(part, 1);
  // Over the close box no row is reported.
  EXPECT_TRUE(TabRowAt(state_, Centre(Row("tab:11").closeBox), &part, 96).is_none());
  int pane = 0;
  EXPECT_EQ(OpenPinnedCellAt(state_, Centre(state_.pinnedCells[0].visibleRect), &pane), "P1");
  // An item without panes reports -1; pane starts at 0 above, so this shows that the call wrote
  // it.
  EXPECT_EQ(pane, -1);
}

TEST_F(SidebarInputTest, CtrlTogglesAndShiftRangesFromTheActiveRow) {
  SidebarInputContext context = Context();
  context.ctrl = true;
  const POINT split = POINT{Row("split:s1").rowRect.left + 20, Row("split:s1").rowRect.top + 5};
  EXPECT_TRUE(OnTabListPress(context, split));
  // The selection stores tab ids, not rows, so one split row adds both of its tabs, and the second
  // press removes both.
  EXPECT_EQ(state_.selectedTabIds, (std::set<int>{13, 14}));
  // The active row counts as selected once anything is.
  EXPECT_TRUE(IsRowSelected(state_, Row("tab:15")));
  EXPECT_FALSE(IsRowSelected(state_, Row("tab:11")));
  EXPECT_TRUE(OnTabListPress(context, split));
  EXPECT_TRUE(state_.selectedTabIds.empty());
  EXPECT_FALSE(IsRowSelected(state_, Row("tab:15")));

  // Earlier presses may have left an anchor. With both forms of it cleared, the Shift range starts
  // from the active row.
  state_.selectionAnchorTabId = 0;
  state_.selectionAnchorGuid.clear();
  context.ctrl = false;
  context.shift = true;
  const RECT alpha = Row("tab:11").rowRect;
  EXPECT_TRUE(OnTabListPress(context, POINT{alpha.left + 20, alpha.top + 5}));
  // From the active row (last) back to alpha: alpha and the split.
  EXPECT_EQ(state_.selectedTabIds, (std::set<int>{11, 13, 14}));
  // Three rows are not the three ids above: 11 gives alpha, 13 and 14 give the one split row, and
  // the active row solo counts without being stored.
  EXPECT_EQ(SelectedRows(state_).size(), 3u);
  // A refresh where the active tab changed empties the selection.
  state_.activeTabId = 11;
  SyncSelection(state_, 1);
  EXPECT_TRUE(state_.selectedTabIds.empty());
}

// A plain press on a row of a selection drags the whole selection; a locked
// sidebar drags nothing, so the press ends the selection and shows the row.
TEST_F(SidebarInputTest, APressOnASelectedRowDragsTheSelectionUnlessLocked) {
  struct Case {
    bool locked;
    bool armed;
    size_t dragged;
    bool selectionKept;
  } cases[] = {{false, true, 2, true}, {true, false, 0, false}};
  for (const Case& c : cases) {
    actions_.applied.clear();
    // The first case keeps its selection; left in place, the Ctrl press below would toggle tab 11
    // off instead of on.
    state_.selectedTabIds.clear();
    state_.locked = c.locked;
    SidebarInputContext context = Context();
    context.ctrl = true;
    const RECT alpha = Row("tab:11").rowRect;
    const POINT on{alpha.left + 40, (alpha.top + alpha.bottom) / 2};
    ASSERT_TRUE(OnTabListPress(context, on));
    ASSERT_EQ(state_.selectedTabIds, std::set<int>{11}) << c.locked;
    // Without Ctrl the second press is a plain one on a row that is already selected.
    context.ctrl = false;
    EXPECT_TRUE(OnTabListPress(context, on));
    EXPECT_EQ(drag_.armed, c.armed) << c.locked;
    // The two keys are alpha and the active row, which counts as selected. In the locked case the
    // keys left from the first case must be gone too.
    EXPECT_EQ(drag_.keys.size(), c.dragged) << c.locked;
    EXPECT_EQ(!state_.selectedTabIds.empty(), c.selectionKept) << c.locked;
    if (c.locked) {
      ASSERT_EQ(actions_.applied.size(), 1u);
      EXPECT_EQ(actions_.applied[0].kind, SidebarActionKind::kActivate);
      EXPECT_EQ(actions_.applied[0].key, SidebarItemKey::Tab(11));
    } else {
      EXPECT_TRUE(actions_.applied.empty()) << "the click waits for the release";
    }
  }
}

}  // namespace
}  // namespace ixo_sidebar_test
