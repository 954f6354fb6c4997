// The refresh pass over fixture rows and engine snapshots: the vertical
// layout of pinned grid, bookmark tree and tab list as worked examples, the
// strip's tab widths and paging, hidden and private sidebars, the scroll
// memory per Space, and what happens when no window presents the Space.
#include "ixo_sidebar_fixture.h"
#include "ixo_sidebar_layout.h"
#include "ixo_stand_in_framework.h"

#include <gtest/gtest.h>

#include <memory>

namespace ixo_sidebar_test {
namespace {

bool Same(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; }

class SidebarLayoutTest : public SidebarPassTest {
 protected:
  // Three pinned items, a folder with two bookmarks and a loose bookmark;
  // tabs: a group of two, a split of two, the active tab, and a pinned tab.
  void UseSpaceFixture() {
    actions_.AddPinned("P1", "mail", 0);
    actions_.AddPinned("P2", "docs", 1);
    actions_.AddPinned("P3", "chat", 2);
    actions_.AddBookmark("F", "", "work", 0, /*folder=*/true);
    actions_.AddBookmark("B1", "F", "wiki", 0);
    actions_.AddBookmark("B2", "F", "tracker", 1);
    actions_.AddBookmark("B3", "", "news", 1);
    snapshot_.tabs = {SnapTab(10, 0, "mail", "P1"),
                      SnapTab(11, 1, "alpha", "", "", "g1"),
                      SnapTab(12, 2, "beta", "", "", "g1"),
                      SnapTab(13, 3, "left", "", "s1"),
                      SnapTab(14, 4, "right", "", "s1"),
                      SnapTab(15, 5, "solo", "", "", "", /*active=*/true)};
    WindowSnapshotSplit split;
    split.split_id = "s1";
    split.pane_tabs = {13, 14};
    snapshot_.splits = {split};
    snapshot_.groups = {WindowSnapshotGroup{"g1", "Work", 1, false}};
  }

};

TEST_F(SidebarLayoutTest, VerticalLayoutWorkedExample) {
  UseSpaceFixture();
  state_.openFolderGuids = {"F"};
  RunSidebarRefresh(state_, Input(VerticalRects()));

  // 260 DIP: three columns of (260 - 16 - 16) / 3 = 76 pixels from x 8.
  ASSERT_EQ(state_.pinnedCells.size(), 3u);
  EXPECT_TRUE(Same(state_.pinnedCells[0].layoutRect, RECT{8, 48, 84, 92}));
  EXPECT_TRUE(Same(state_.pinnedCells[2].layoutRect, RECT{176, 48, 252, 92}));
  EXPECT_TRUE(state_.pinnedCells[0].open);
  EXPECT_EQ(state_.pinnedCells[0].tabId, 10);

  // The Space root row, then the folder, its children and the loose bookmark.
  EXPECT_TRUE(state_.spaceRootShown);
  EXPECT_TRUE(Same(state_.spaceRootLayoutRect, RECT{8, 110, 252, 146}));
  EXPECT_TRUE(Same(state_.spaceRootMoreRect, RECT{224, 116, 248, 140}));
  ASSERT_EQ(state_.bookmarkRows.size(), 4u);
  EXPECT_EQ(state_.bookmarkRows[0].guid, "F");
  EXPECT_TRUE(state_.bookmarkRows[0].expanded);
  EXPECT_EQ(state_.bookmarkRows[1].depth, 1);
  EXPECT_TRUE(Same(state_.bookmarkRows[2].layoutRect, RECT{8, 224, 252, 260}));
  // The last row reaches past the viewport and is cut to it.
  EXPECT_TRUE(Same(state_.bookmarkRows[3].layoutRect, RECT{8, 262, 252, 298}));
  EXPECT_TRUE(Same(state_.bookmarkRows[3].visibleRect, RECT{8, 262, 252, 290}));
  EXPECT_EQ(state_.reportedPinnedRows, 1);
  EXPECT_EQ(state_.reportedBookmarkRows, 5);

  // Header 32 + 2 + 2; grouped rows indented 8 and 4; the group's last row
  // 4 more; then the split row and the active tab.
  ASSERT_EQ(state_.groupRows.size(), 1u);
  EXPECT_TRUE(Same(state_.groupRows[0].headerRect, RECT{8, 300, 252, 332}));
  EXPECT_EQ(state_.groupRows[0].run.bottom, 414);
  ASSERT_EQ(state_.tabRows.size(), 4u);
  EXPECT_TRUE(Same(state_.tabRows[0].rowRect, RECT{16, 336, 248, 372}));
  EXPECT_TRUE(Same(state_.tabRows[1].rowRect, RECT{16, 374, 248, 410}));
  EXPECT_TRUE(Same(state_.tabRows[2].rowRect, RECT{8, 416, 252, 452}));
  EXPECT_EQ(state_.tabRows[2].key.ToString(), "split:s1");
  EXPECT_TRUE(Same(state_.tabRows[2].paneBRect, RECT{130, 416, 252, 452}));
  EXPECT_TRUE(Same(state_.tabRows[3].rowRect, RECT{8, 454, 252, 490}));
  EXPECT_TRUE(state_.tabRows[3].active);
  EXPECT_TRUE(Same(state_.tabRows[3].closeBox, RECT{224, 460, 248, 484}));
  EXPECT_EQ(state_.activeArrowEdge, 0);
  // The new-tab row stays where the shell put it.
  EXPECT_TRUE(Same(state_.newTabRect, RECT{8, 700, 252, 736}));
}

TEST_F(SidebarLayoutTest, ClosedFolderAndCollapsedGroupHideTheirMembers) {
  UseSpaceFixture();
  snapshot_.groups[0].collapsed = true;
  snapshot_.groups[0].title.clear();
  RunSidebarRefresh(state_, Input(VerticalRects()));
  ASSERT_EQ(state_.bookmarkRows.size(), 2u);
  EXPECT_EQ(state_.bookmarkRows[1].guid, "B3");
  ASSERT_EQ(state_.groupRows.size(), 1u);
  // An untitled group reads as its colour and member count.
  EXPECT_EQ(state_.groupRows[0].label, L"Blue group, 2 tabs");
  ASSERT_EQ(state_.tabRows.size(), 2u);
  EXPECT_EQ(state_.tabRows[0].key.ToString(), "split:s1");
  // A collapsed header gets no extra gap: the split follows at 300 + 32 + 2.
  EXPECT_EQ(state_.tabRows[0].rowRect.top, 334);
}

TEST_F(SidebarLayoutTest, ActiveTabBelowTheViewportScrollsIntoView) {
  for (int i = 0; i < 20; ++i) {
    snapshot_.tabs.push_back(SnapTab(100 + i, i, "t" + std::to_string(i), "", "", "", i == 19));
  }
  RunSidebarRefresh(state_, Input(VerticalRects()));
  // 20 rows of 38 = 760 in a 400 viewport: limit 360; the last row's bottom
  // is brought to the viewport's.
  EXPECT_EQ(state_.listScrollLimit, 360);
  EXPECT_EQ(state_.listScroll, 358);
  EXPECT_EQ(state_.tabRows.back().rowRect.bottom, 700);
  // The first rows are out of view: no rectangles.
  EXPECT_FALSE(RectHasArea(state_.tabRows[0].rowRect));
}

TEST_F(SidebarLayoutTest, AnItemAskedIntoViewScrollsTheUpperRegionByBothEdges) {
  // Unscrolled, the root row spans 110-146, the folder 148-184 and its
  // second bookmark 224-260; the bookmark area ends at 290.
  struct Case {
    const char* name;
    RECT viewport;
    int scroll;
    SidebarItemKey target;
    int expected;
  };
  const Case cases[] = {
      {"below: its bottom meets the viewport's", {0, 40, 260, 200}, 0,
       SidebarItemKey::Cell("B2"), 60},
      {"above: its top meets the viewport's", {0, 40, 260, 200}, 90,
       SidebarItemKey::Space("space-a"), 70},
      {"taller than the viewport: both edges move it", {0, 160, 260, 170}, 0,
       SidebarItemKey::Folder("F"), 2},
  };
  UseSpaceFixture();
  for (const Case& c : cases) {
    SidebarLayoutRects rects = VerticalRects();
    rects.upperViewport = c.viewport;
    SidebarViewState state;
    state.openFolderGuids = {"F"};
    RunSidebarRefresh(state, Input(rects));
    state.upperScroll = c.scroll;
    state.revealTarget = c.target;
    RunSidebarRefresh(state, Input(rects));
    EXPECT_EQ(state.upperScroll, c.expected) << c.name;
  }
}

// The active tab's bookmark row is brought into view by the first pass in
// which the upper region can scroll, also when the tab became active before.
TEST_F(SidebarLayoutTest, TheActiveRowIsRevealedOnceTheUpperRegionCanScroll) {
  UseSpaceFixture();
  snapshot_.tabs.back().active = false;
  snapshot_.tabs.push_back(SnapTab(16, 6, "tracker", "B2", "", "", /*active=*/true));
  SidebarViewState state;
  state.openFolderGuids = {"F"};
  SidebarLayoutRects tall = VerticalRects();
  tall.upperViewport = RECT{0, 40, 260, 400};
  RunSidebarRefresh(state, Input(tall));
  ASSERT_EQ(state.upperScrollLimit, 0);
  ASSERT_EQ(state.activeTabId, 16);
  SidebarLayoutRects shortRects = VerticalRects();
  shortRects.upperViewport = RECT{0, 40, 260, 200};
  RunSidebarRefresh(state, Input(shortRects));
  ASSERT_GT(state.upperScrollLimit, 0);
  // Its bottom (260 unscrolled) meets the viewport's.
  EXPECT_EQ(state.upperScroll, 60);
}

TEST_F(SidebarLayoutTest, NoArrowWhileTheCreateSpaceFlyoutIsOpen) {
  for (int i = 0; i < 20; ++i) {
    snapshot_.tabs.push_back(SnapTab(100 + i, i, "t" + std::to_string(i), "", "", "", i == 0));
  }
  RunSidebarRefresh(state_, Input(VerticalRects()));
  state_.listScroll = 300;
  RunSidebarRefresh(state_, Input(VerticalRects()));
  ASSERT_EQ(state_.activeArrowEdge, -1) << "the active tab lies above the list";
  SidebarPassInput flyout = Input(VerticalRects());
  flyout.createSpaceFlyoutOpen = true;
  RunSidebarRefresh(state_, flyout);
  EXPECT_EQ(state_.listScroll, 300);
  EXPECT_EQ(state_.activeArrowEdge, 0);
  EXPECT_FALSE(RectHasArea(state_.activeArrowRect));
}

TEST_F(SidebarLayoutTest, HiddenSidebarEmptiesEveryRectangle) {
  UseSpaceFixture();
  SidebarLayoutRects rects = VerticalRects();
  rects.listRect.right = 0;
  RunSidebarRefresh(state_, Input(rects));
  ASSERT_FALSE(state_.tabRows.empty());
  for (const SidebarListRow& row : state_.tabRows) {
    EXPECT_TRUE(RectIsEmptyRecord(row.rowRect));
    EXPECT_TRUE(RectIsEmptyRecord(row.closeBox));
  }
  for (const SidebarCellRecord& cell : state_.pinnedCells) {
    EXPECT_TRUE(RectIsEmptyRecord(cell.visibleRect));
  }
  EXPECT_TRUE(RectIsEmptyRecord(state_.spaceRootRect));
  EXPECT_EQ(state_.activeArrowEdge, 0);
}

TEST_F(SidebarLayoutTest, PrivateAndAgentSpacesShowNoUpperRegion) {
  UseSpaceFixture();
  for (const char* space : {"space.incognito.1", "agentspace-7"}) {
    SidebarPassInput in = Input(VerticalRects());
    in.spaceId = space;
    SidebarViewState state;
    RunSidebarRefresh(state, in);
    EXPECT_TRUE(state.pinnedCells.empty()) << space;
    EXPECT_TRUE(state.bookmarkRows.empty()) << space;
    EXPECT_FALSE(state.spaceRootShown) << space;
    EXPECT_EQ(state.reportedPinnedRows, 0) << space;
    EXPECT_EQ(state.reportedBookmarkRows, 0) << space;
  }
}

TEST_F(SidebarLayoutTest, NoPresentedWindowEmptiesTheTabListAndKeepsTheUpperRegion) {
  UseSpaceFixture();
  RunSidebarRefresh(state_, Input(VerticalRects()));
  ASSERT_FALSE(state_.tabRows.empty());
  ASSERT_FALSE(state_.pinnedCells.empty());
  ASSERT_FALSE(state_.bookmarkRows.empty());
  ASSERT_TRUE(state_.spaceRootShown);
  const size_t cells = state_.pinnedCells.size();
  const size_t rows = state_.bookmarkRows.size();
  const RECT root = state_.spaceRootRect;
  SidebarPassInput gone = Input(VerticalRects());
  gone.presentedWindowId = 0;
  RunSidebarRefresh(state_, gone);
  EXPECT_TRUE(state_.tabRows.empty());
  EXPECT_TRUE(state_.groupRows.empty());
  EXPECT_EQ(state_.activeTabId, 0);
  EXPECT_EQ(state_.pinnedCells.size(), cells);
  EXPECT_EQ(state_.bookmarkRows.size(), rows);
  EXPECT_TRUE(state_.spaceRootShown);
  EXPECT_TRUE(EqualRect(&state_.spaceRootRect, &root));
}

TEST_F(SidebarLayoutTest, ScrollMemoryPerSpaceOutlivesOtherSpaces) {
  for (int i = 0; i < 20; ++i) snapshot_.tabs.push_back(SnapTab(100 + i, i, "t"));
  SidebarPassInput a = Input(VerticalRects());
  RunSidebarRefresh(state_, a);
  state_.listScroll = 120;
  SidebarPassInput b = a;
  b.spaceId = "space-b";
  RunSidebarRefresh(state_, b);
  EXPECT_EQ(state_.listScroll, 0);
  RunSidebarRefresh(state_, a);
  EXPECT_EQ(state_.listScroll, 120);
  RunSidebarRefresh(state_, b);
  // Other Spaces come and go; space-a keeps where it was scrolled.
  SidebarPassInput c = a;
  c.spaceId = "space-c";
  RunSidebarRefresh(state_, c);
  EXPECT_EQ(state_.listScroll, 0);
  RunSidebarRefresh(state_, b);
  RunSidebarRefresh(state_, a);
  EXPECT_EQ(state_.listScroll, 120);
}

TEST_F(SidebarLayoutTest, StripTabWidthsChipsAndButtons) {
  UseSpaceFixture();
  RunSidebarRefresh(state_, Input(StripRects()));
  // Pinned cells 28 wide with 2 between, from x 100.
  ASSERT_EQ(state_.pinnedCells.size(), 3u);
  EXPECT_TRUE(Same(state_.pinnedCells[0].layoutRect, RECT{100, 6, 128, 34}));
  EXPECT_EQ(state_.pinnedCells[2].layoutRect.right, 188);
  // Bookmarks are not shown in the strip.
  for (const SidebarCellRecord& row : state_.bookmarkRows) {
    EXPECT_FALSE(RectHasArea(row.visibleRect));
  }
  // Chip "Work": 4 * 7 + 58 + count "2" (7) + 6 + 12 = 111; starts at 194 + 2.
  ASSERT_EQ(state_.groupRows.size(), 1u);
  const SidebarGroupHeader& chip = state_.groupRows[0];
  EXPECT_TRUE(chip.chip);
  EXPECT_EQ(chip.memberCount, 2);
  EXPECT_TRUE(Same(chip.headerRect, RECT{196, 4, 307, 36}));
  // Room 900 - 117 - 194 = 589 for 3 tabs and the active one: too little
  // for 200 and 240, so all four share it, 589 / 4 = 147 each.
  ASSERT_EQ(state_.tabRows.size(), 4u);
  EXPECT_EQ(state_.tabRows[0].rowRect.left, 311);
  EXPECT_EQ(state_.tabRows[0].rowRect.right - state_.tabRows[0].rowRect.left, 147);
  EXPECT_EQ(state_.tabRows[3].rowRect.right - state_.tabRows[3].rowRect.left, 147);
  EXPECT_EQ(chip.run.right, state_.tabRows[1].rowRect.right);
  EXPECT_TRUE(RectIsEmptyRecord(state_.stripOverflowRect));
}

TEST_F(SidebarLayoutTest, StripPagesToKeepTheActiveTabVisible) {
  for (int i = 0; i < 30; ++i) {
    snapshot_.tabs.push_back(SnapTab(100 + i, i, "t", "", "", "", i == 25));
  }
  RunSidebarRefresh(state_, Input(StripRects()));
  // 29 tabs at the 56 minimum do not fit 800 pixels: the strip pages.
  EXPECT_GT(state_.stripFirst, 0);
  const SidebarListRow* active = nullptr;
  for (const SidebarListRow& row : state_.tabRows) {
    if (row.active) active = &row;
  }
  ASSERT_NE(active, nullptr);
  EXPECT_TRUE(RectHasArea(active->rowRect));
  EXPECT_LE(active->rowRect.right, state_.stripUsableEnd);
  EXPECT_TRUE(RectHasArea(state_.stripOverflowRect));
  EXPECT_FALSE(RectHasArea(state_.tabRows[0].rowRect));
}

TEST_F(SidebarLayoutTest, StripTabsWithRoomTake200AndTheActive240) {
  snapshot_.tabs = {SnapTab(1, 0, "a", "", "", "", true), SnapTab(2, 1, "b")};
  RunSidebarRefresh(state_, Input(StripRects()));
  ASSERT_EQ(state_.tabRows.size(), 2u);
  EXPECT_EQ(state_.tabRows[0].rowRect.right - state_.tabRows[0].rowRect.left, 240);
  EXPECT_EQ(state_.tabRows[1].rowRect.right - state_.tabRows[1].rowRect.left, 200);
  // The new-tab button follows 4 after the last tab.
  EXPECT_TRUE(Same(state_.stripNewTabRect, RECT{544, 5, 576, 37}));
}

TEST_F(SidebarLayoutTest, GroupColoursPastTheTableAreGrey) {
  snapshot_.tabs = {SnapTab(1, 0, "a", "", "", "g9")};
  snapshot_.groups = {WindowSnapshotGroup{"g9", "", 12, false}};
  RunSidebarRefresh(state_, Input(VerticalRects()));
  ASSERT_EQ(state_.groupRows.size(), 1u);
  EXPECT_EQ(state_.groupRows[0].color, SidebarGroupColor(0));
  EXPECT_EQ(state_.groupColorNames["g9"], L"Grey");
}

// A new tab page is the private one in a window opened incognito and in an
// incognito Space shown in a regular window, and only a new tab page is.
TEST_F(SidebarLayoutTest, TabRowsAreTitledAsTabsNameThemselves) {
  struct Case {
    const char* title;
    const char* url;
    const wchar_t* shown;
    const char* space = "space-a";
    bool incognitoWindow = false;
  } cases[] = {
      {"Inbox", "https://mail.example/", L"Inbox"},
      {"", "https://www.example.com/", L"example.com"},
      {"", "https://docs.example/a%20b", L"docs.example/a b"},
      {"chrome://settings", "chrome://settings/", L"ixo://settings"},
      {"Old title", "chrome://history/", L"History"},
      {"", "chrome://newtab/", L"New Tab"},
      {"", "chrome://newtab/", L"New Incognito Tab", "space.incognito.1"},
      {"", "chrome://newtab/", L"New Incognito Tab", "", true},
      {"Inbox", "https://mail.example/", L"Inbox", "space.incognito.1"},
  };
  for (const Case& c : cases) {
    WindowSnapshotTab tab = SnapTab(1, 0, "x");
    tab.title = c.title;
    tab.url = c.url;
    snapshot_.tabs = {tab};
    SidebarPassInput in = Input(VerticalRects());
    in.spaceId = c.space;
    in.incognitoWindow = c.incognitoWindow;
    SidebarViewState state;
    RunSidebarRefresh(state, in);
    ASSERT_EQ(state.tabRows.size(), 1u) << c.url << " in " << c.space;
    EXPECT_EQ(state.tabRows[0].title, c.shown) << c.url << " in " << c.space;
  }
}

}  // namespace
}  // namespace ixo_sidebar_test
