// Saved splits and split edits of the sidebar view against the stand-in
// engine's split model: pinned items holding two to four URLs open as one
// engine split, the folder preview's openings and anchor, pane resets, and
// the ordered, beside-in-split and two-tab splits. The upper region's presses
// come from the X server's pointer. Also the overlay scrollbar's fade.
#include "ixo_sidebar_cell_icons.h"
#include "ixo_sidebar_drop_targets.h"
#include "ixo_sidebar_fixture.h"
#include "ixo_sidebar_scrolling.h"
#include "ixo_sidebar_test_window.h"
#include "ixo_split_member_id.h"
#include "ixo_stand_in_framework.h"

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"

#include <gtest/gtest.h>

namespace ixo_sidebar_test {
namespace {

using ixo_engine::IxoStandInFramework;
using ixo_framework::TabId;

// Fixture for the split tests: stored items go into actions_ and tabs straight into engine_, then
// MakeView lays the view out over both. Tests call the view and read the outcome through helpers
// that ask the engine again each time, so an edit shows without a Refresh. view() is usable only
// after MakeView; rows in the view's state catch up with direct engine changes when Refresh runs.
class SidebarViewSplitsTest : public testing::Test {
 protected:
  SidebarViewSplitsTest() : engine_(HiddenWindows(), nullptr) {}

  void SetUp() override {
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs against an engine
    // that did not start or a window id of 0.
    ASSERT_TRUE(engine_.Start());
    // The window starts with one unbound tab, the start page, which the tab counts and tab order
    // in the tests include.
    window_id_ = engine_.OpenWindowForTesting(0, "Default", "start", "https://start.example/");
    ASSERT_GT(window_id_, 0);
  }

  // Builds the view over the rows added so far.
  void MakeView() {
    // The host side is filled in before the factory runs, so a host call made while the view is
    // being built already has its cache, engine and window id. With engine set, WindowSnapshot
    // answers from the engine and only stores the result in the cache.
    window_.cache = &cache_;
    window_.engine = &engine_;
    window_.engineWindow = window_id_;
    SidebarViewParams params;
    params.slotId = window_id_;
    params.framework = &engine_;
    params.cache = &cache_;
    window_.view = IxoSidebarView::Factory(&actions_)(window_, params);
    Refresh();
  }
  // The cache has to be updated before the view's pass, which otherwise works from the older
  // record. Needs a view. A failed ASSERT here returns from this helper only; the calling test
  // goes on.
  void Refresh() {
    ixo_framework::WindowSnapshot fresh;
    ASSERT_TRUE(GetEngineWindowSnapshot(&engine_, window_id_, &fresh));
    cache_.Update(fresh);
    window_.view->Refresh();
  }
  // The downcast relies on MakeView being what fills window_.view, from IxoSidebarView's own
  // factory. Null before that.
  IxoSidebarView* view() { return static_cast<IxoSidebarView*>(window_.view.get()); }

  ixo_framework::WindowSnapshot Snap() {
    ixo_framework::WindowSnapshot s;
    EXPECT_TRUE(GetEngineWindowSnapshot(&engine_, window_id_, &s));
    return s;
  }
  // Finds the tab whose tag is a pane's member id: "S" for the first pane of item S, "S#b" for the
  // second, "S#c" for the third. 0 means no tab is bound to it.
  TabId Bound(const std::string& member) {
    // Ranging over a member of the returned snapshot keeps the whole temporary alive until the
    // loop ends.
    for (const auto& tab : Snap().tabs) {
      if (tab.tag == member) return tab.tab_id;
    }
    return 0;
  }
  // Opens a tab directly in the engine, past the view, and binds it when a member id is given.
  // After a failed open the result is 0 and the test continues with it.
  TabId Open(const std::string& url, const std::string& binding = "") {
    TabId tab = 0;
    engine_.OpenTab(&tab, window_id_, url.c_str());
    EXPECT_GT(tab, 0);
    if (!binding.empty()) engine_.SetTabBinding(window_id_, tab, binding.c_str());
    return tab;
  }
  // An empty result means the tab exists but is in no split; "?" means the tab is gone, so a check
  // for "" cannot pass on a closed tab.
  std::string SplitOf(TabId tab) {
    for (const auto& t : Snap().tabs) {
      if (t.tab_id == tab) return t.split_id;
    }
    return "?";
  }
  // Tab ids in pane order. An unknown split gives an empty list, which fails a comparison with the
  // expected panes instead of crashing.
  std::vector<int> Panes(const std::string& split) {
    for (const auto& s : Snap().splits) {
      if (s.split_id == split) return SplitTabIds(s);
    }
    return {};
  }
  TabId ActiveTab() {
    for (const auto& t : Snap().tabs) {
      if (t.active) return t.tab_id;
    }
    return 0;
  }
  std::string UrlOf(TabId tab) {
    for (const auto& t : Snap().tabs) {
      if (t.tab_id == tab) return t.url;
    }
    return "";
  }
  // A pinned item "S" saving left | right (and further panes).
  void AddSavedSplit(const std::vector<std::string>& more = {}, const std::string& layout = "") {
    actions_.AddPinned("S", "left", 0, "https://right.example/");
    for (const std::string& url : more) actions_.pinned.back().panes.push_back({url, url, {}});
    actions_.pinned.back().splitLayout = layout;
    // The stub must agree with the stored item: it counts the panes past the first two, so one URL
    // in `more` gives 1 for a split of three.
    actions_.stubs.back().extraPaneCount = static_cast<int>(more.size());
  }

  // Declaration order matters: members are destroyed in reverse, so window_ goes first and its
  // destructor resets the view while the engine, cache and actions the view points to still exist.
  IxoStandInFramework engine_;
  EngineWindowCache cache_;
  RecordingActions actions_;
  SidebarTestWindow window_;
  ixo_framework::WindowId window_id_ = 0;
};

TEST_F(SidebarViewSplitsTest, OpensASavedSplitAsOneEngineSplitInPaneOrder) {
  AddSavedSplit({"https://third.example/"}, "horizontal");
  MakeView();
  // Counted after the view is built, so building it cannot hide in the difference: 1 for the start
  // page, then 4 with the three panes open.
  const size_t before = Snap().tabs.size();
  view()->OpenItemUrl("S", "https://left.example/");
  const TabId a = Bound("S");
  const TabId b = Bound("S#b");
  const TabId c = Bound("S#c");
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  ASSERT_GT(c, 0);
  EXPECT_EQ(Snap().tabs.size(), before + 3);
  EXPECT_EQ(UrlOf(a), "https://left.example/");
  EXPECT_EQ(UrlOf(b), "https://right.example/");
  EXPECT_EQ(UrlOf(c), "https://third.example/");
  ASSERT_EQ(Snap().splits.size(), 1u);
  // The saved "horizontal" reads back from the engine's snapshot as layout 1.
  EXPECT_EQ(Snap().splits[0].layout, 1);
  EXPECT_EQ(Panes(SplitOf(a)), (std::vector<int>{a, b, c}));
  EXPECT_EQ(ActiveTab(), a);
  // One entry for the item, not one for each pane.
  EXPECT_EQ(actions_.opened, (std::vector<std::string>{"S"}));
  // Opened again, the live split is only brought forward.
  Open("https://other.example/");
  view()->OpenItemUrl("S", "https://left.example/");
  // Three panes and other.example make the four; a second set of panes would give seven.
  EXPECT_EQ(Snap().tabs.size(), before + 4);
  EXPECT_EQ(Snap().splits.size(), 1u);
  EXPECT_EQ(ActiveTab(), a);
}

TEST_F(SidebarViewSplitsTest, FirstPaneInAnotherSplitGetsItsPartnerOpenedUnsplit) {
  AddSavedSplit();
  const TabId a = Open("https://left.example/", "S");
  const TabId x = Open("https://x.example/");
  // Split through the engine and not with the view's SplitTabs, which would take the tab's binding
  // to S away and leave nothing to find.
  const std::string other = engine_.CreateSplit(window_id_, a, x, "vertical");
  MakeView();
  view()->OpenItemUrl("S", "https://left.example/");
  const TabId b = Bound("S#b");
  ASSERT_GT(b, 0);
  EXPECT_EQ(UrlOf(b), "https://right.example/");
  // The partner is neither pushed into the foreign split nor used to pull the first pane out of
  // it.
  EXPECT_EQ(SplitOf(b), "");
  EXPECT_EQ(Panes(other), (std::vector<int>{a, x}));
  EXPECT_EQ(Snap().splits.size(), 1u);
  EXPECT_EQ(ActiveTab(), a);
}

TEST_F(SidebarViewSplitsTest, ALiveThirdPaneInAnotherSplitStaysThere) {
  AddSavedSplit({"https://third.example/"});
  const TabId c = Open("https://third.example/", "S#c");
  const TabId y = Open("https://y.example/");
  const std::string other = engine_.CreateSplit(window_id_, c, y, "vertical");
  MakeView();
  view()->OpenItemUrl("S", "https://left.example/");
  const TabId a = Bound("S");
  ASSERT_GT(a, 0);
  // Only two panes: the third member is already live elsewhere, so the new split is made without
  // it.
  EXPECT_EQ(Panes(SplitOf(a)), (std::vector<int>{a, Bound("S#b")}));
  EXPECT_EQ(Panes(other), (std::vector<int>{c, y}));
}

TEST_F(SidebarViewSplitsTest, AnItemWithoutASecondUrlOpensAlone) {
  actions_.AddPinned("P", "solo", 0);
  MakeView();
  view()->OpenItemUrl("P", "https://solo.example/");
  ASSERT_GT(Bound("P"), 0);
  EXPECT_TRUE(Snap().splits.empty());
  EXPECT_EQ(Bound("P#b"), 0);
}

TEST_F(SidebarViewSplitsTest, TheFolderPreviewOpensSplitRowsAndUrlsInTheBoundTab) {
  MakeView();
  SidebarStoredRow row;
  // This guid is in no stored list; the row handed over carries all that is needed. urlB becomes
  // R#b and the first entry of panes becomes R#c.
  row.guid = "R";
  row.url = "https://one.example/";
  row.urlB = "https://two.example/";
  row.panes.push_back({"https://three.example/", "three", {}});
  view()->OpenRowFromPreview(row);
  ASSERT_GT(Bound("R"), 0);
  EXPECT_EQ(Panes(SplitOf(Bound("R"))),
            (std::vector<int>{Bound("R"), Bound("R#b"), Bound("R#c")}));
  SidebarStoredRow folder;
  folder.guid = "F";
  folder.folder = true;
  // The folder has a URL on purpose, so that it is the folder flag and not an empty address that
  // keeps it from opening.
  folder.url = "https://folder.example/";
  view()->OpenRowFromPreview(folder);
  EXPECT_EQ(Bound("F"), 0);

  // A bound tab loads the URL in place; an unbound item gets a new tab.
  const TabId bound = Open("https://old.example/", "B1");
  Open("https://elsewhere.example/");
  const size_t tabs = Snap().tabs.size();
  view()->OpenUrlFromPreview("B1", "https://new.example/");
  EXPECT_EQ(Snap().tabs.size(), tabs);
  EXPECT_EQ(UrlOf(bound), "https://new.example/");
  EXPECT_EQ(ActiveTab(), bound);
  view()->OpenUrlFromPreview("B2", "https://fresh.example/");
  ASSERT_GT(Bound("B2"), 0);
  EXPECT_EQ(UrlOf(Bound("B2")), "https://fresh.example/");
  view()->OpenUrlFromPreview("", "https://ignored.example/");
  // The one added tab is B2's; the call with an empty item id opened nothing.
  EXPECT_EQ(Snap().tabs.size(), tabs + 1);
  // Neither the folder nor the empty id is recorded as opened.
  EXPECT_EQ(actions_.opened, (std::vector<std::string>{"R", "B1", "B2"}));
}

TEST_F(SidebarViewSplitsTest, ResetPaneLoadsTheSavedUrlOnlyWhenThePaneWandered) {
  AddSavedSplit();
  MakeView();
  view()->OpenItemUrl("S", "https://left.example/");
  const TabId b = Bound("S#b");
  ASSERT_GT(b, 0);
  // Moves the pane off its saved address in the engine only; the Refresh after it brings the new
  // address to the cache and the view.
  engine_.ApplyTabState(window_id_, b, "https://wandered.example/page", false);
  Refresh();
  EXPECT_FALSE(view()->ResetPaneToSavedUrl("S", 0, false));  // pane 0 shows its page
  EXPECT_FALSE(view()->ResetPaneToSavedUrl("nothing", 1, false));
  // Pane 1 has wandered and could be reset, so the refusal below comes from the lock alone; the
  // same call succeeds once the lock is off.
  view()->SetAgentLock(true);
  EXPECT_FALSE(view()->ResetPaneToSavedUrl("S", 1, false));
  EXPECT_EQ(UrlOf(b), "https://wandered.example/page");
  view()->SetAgentLock(false);
  EXPECT_TRUE(view()->ResetPaneToSavedUrl("S", 1, false));
  EXPECT_EQ(UrlOf(b), "https://right.example/");
  // "www." and a lone "/" compare equal.
  engine_.ApplyTabState(window_id_, b, "https://www.right.example", false);
  EXPECT_FALSE(view()->ResetPaneToSavedUrl("S", 1, false));
}

TEST_F(SidebarViewSplitsTest, OrderedSplitsPutTheFirstTabFirstWhicheverAnchored) {
  MakeView();
  const TabId a = Open("https://a.example/");
  const TabId b = Open("https://b.example/");
  // The anchor is the second tab here, yet the panes must come out as a, b: the argument order
  // decides, not the anchor.
  const std::string split = view()->CreateOrderedSplit(window_id_, a, b, "vertical", b);
  ASSERT_FALSE(split.empty());
  EXPECT_EQ(Panes(split), (std::vector<int>{a, b}));
  const TabId c = Open("https://c.example/");
  const TabId d = Open("https://d.example/");
  // Refused in turn: the same tab twice, a zero tab id, an anchor that is neither of the two tabs,
  // and a first tab that is already in a split.
  struct Case {
    TabId first, second, anchor;
  } refused[] = {{c, c, c}, {0, d, d}, {c, d, a}, {a, c, a}};
  for (const Case& k : refused) {
    EXPECT_EQ(view()->CreateOrderedSplit(window_id_, k.first, k.second, "vertical", k.anchor), "")
        << k.first << "," << k.second << "," << k.anchor;
  }
  // Still just the split of a and b: a refused call leaves no half-made split behind.
  EXPECT_EQ(Snap().splits.size(), 1u);
}

TEST_F(SidebarViewSplitsTest, BesideInSplitJoinsTheAnchorsSplitUpToFourPanes) {
  MakeView();
  const TabId a = Open("https://a.example/");
  const TabId b = Open("https://b.example/");
  const TabId d = Open("https://d.example/", "P1");
  const std::string split = engine_.CreateSplit(window_id_, a, b, "vertical");
  ASSERT_TRUE(view()->PutTabBesideInSplit(window_id_, a, d));
  // The tab goes in directly after its anchor, not at the end: a, b with d beside a becomes a, d,
  // b.
  EXPECT_EQ(Panes(split), (std::vector<int>{a, d, b}));
  EXPECT_EQ(Bound("P1"), 0);  // unbound from its item
  // Already in it: refused.
  EXPECT_FALSE(view()->PutTabBesideInSplit(window_id_, b, d));
  const TabId e = Open("https://e.example/");
  // With b as the anchor in last place, e lands at the end and brings the split to its limit of
  // four.
  ASSERT_TRUE(view()->PutTabBesideInSplit(window_id_, b, e));
  EXPECT_EQ(Panes(split), (std::vector<int>{a, d, b, e}));
  // Four panes: refused, nothing changes.
  const TabId f = Open("https://f.example/", "P2");
  EXPECT_FALSE(view()->PutTabBesideInSplit(window_id_, a, f));
  EXPECT_EQ(Panes(split), (std::vector<int>{a, d, b, e}));
  // The binding is dropped only when the join happens; a refused tab stays with its item.
  EXPECT_EQ(Bound("P2"), f);
  // An anchor in no split makes a new one.
  const TabId g = Open("https://g.example/");
  ASSERT_TRUE(view()->PutTabBesideInSplit(window_id_, g, f));
  EXPECT_EQ(Panes(SplitOf(g)), (std::vector<int>{g, f}));
  EXPECT_FALSE(view()->PutTabBesideInSplit(window_id_, g, g));
}

TEST_F(SidebarViewSplitsTest, SplittingAPinnedItemsTabMovesItAmongTheOrdinaryTabs) {
  actions_.AddPinned("P1", "mail", 0);
  // The id is taken before the split, since the start page does not keep its place at index 0.
  const TabId start = Snap().tabs[0].tab_id;
  const TabId mail = Open("https://mail.example/", "P1");
  const TabId other = Open("https://other.example/");
  // The pinned tab sits last; the first unbound tab is the start page.
  MakeView();
  ASSERT_TRUE(view()->SplitTabs(window_id_, mail, other));
  const auto snap = Snap();
  ASSERT_EQ(snap.tabs.size(), 3u);
  // The tab leaves its item and is moved in front of the first unbound tab: start, mail, other
  // becomes mail, start, other.
  EXPECT_EQ(snap.tabs[0].tab_id, mail);
  EXPECT_EQ(snap.tabs[1].tab_id, start);
  EXPECT_EQ(Bound("P1"), 0);
  EXPECT_EQ(Panes(SplitOf(mail)), (std::vector<int>{mail, other}));
  EXPECT_FALSE(view()->SplitTabs(window_id_, mail, mail));
  EXPECT_FALSE(view()->SplitTabs(window_id_, 0, other));
}

TEST_F(SidebarViewSplitsTest, FolderPreviewHangsUnderCollapsedFoldersOnly) {
  // A tall upper region so that every nested folder is laid out.
  window_.rects_.pinnedGrid = RECT{0, 36, 260, 40};
  window_.rects_.band = RECT{0, 40, 260, 1200};
  window_.rects_.pinnedArea = RECT{0, 36, 260, 1200};
  actions_.AddBookmark("B", "", "loose", 0);
  std::string parent;
  // Eleven folders, D0 to D10, each inside the one before, so that D10 lies at depth 10.
  for (int depth = 0; depth <= 10; ++depth) {
    const std::string guid = "D" + std::to_string(depth);
    actions_.AddBookmark(guid, parent, guid, 1, /*folder=*/true);
    parent = guid;
  }
  MakeView();
  // Opens D0 to D9 and leaves D10 closed: its parents must be open for it to have a row, and it
  // must be collapsed itself to get an anchor.
  for (int depth = 0; depth < 10; ++depth) view()->ToggleFolderForTesting("D" + std::to_string(depth));
  view()->Refresh();
  // A reference to the view's live state, so later passes show through it; rows found in it are
  // valid only until the next rebuild.
  const SidebarViewState& s = view()->state_for_testing();
  ASSERT_TRUE(s.spaceRootShown);
  RECT anchor{};
  EXPECT_FALSE(view()->FolderPreviewAnchor(false, "B", &anchor));   // no folder
  EXPECT_FALSE(view()->FolderPreviewAnchor(false, "D3", &anchor));  // expanded
  EXPECT_FALSE(view()->FolderPreviewAnchor(true, "", &anchor));     // root expanded
  const auto deep = std::find_if(s.bookmarkRows.begin(), s.bookmarkRows.end(),
                                 [](const SidebarCellRecord& r) { return r.guid == "D10"; });
  ASSERT_NE(deep, s.bookmarkRows.end());
  ASSERT_EQ(deep->depth, 10);
  // The row must really be on show, or the anchor check below would test a row scrolled or clipped
  // away.
  ASSERT_TRUE(RectHasArea(deep->visibleRect));
  ASSERT_TRUE(view()->FolderPreviewAnchor(false, "D10", &anchor));
  // Depth 10 (plus the root row) is indented as depth 8: 80 pixels.
  EXPECT_EQ(anchor.left, deep->layoutRect.left + 80);
  // The anchor is the row's rectangle less 2 pixels at the top and bottom, with the right edge
  // unchanged.
  EXPECT_EQ(anchor.top, deep->layoutRect.top + 2);
  EXPECT_EQ(anchor.bottom, deep->layoutRect.bottom - 2);
  EXPECT_EQ(anchor.right, deep->layoutRect.right);
}

TEST_F(SidebarViewSplitsTest, ALockedSidebarOpensFoldersAtOnceButArmsNoDrag) {
  actions_.AddBookmark("F", "", "Projects", 0, /*folder=*/true);
  actions_.AddBookmark("B1", "F", "roadmap", 0);
  MakeView();
  view()->SetAgentLock(true);
  const SidebarViewState& s = view()->state_for_testing();
  // The closed folder hides its bookmark, so there is one row now and two once it is open.
  ASSERT_EQ(s.bookmarkRows.size(), 1u);
  // Copied, because opening the folder changes the rows the rectangle comes from.
  const RECT r = s.bookmarkRows[0].visibleRect;
  // The press counts as handled even under the lock; false would make the window pass it on to the
  // tab list.
  EXPECT_TRUE(view()->OnPinnedAreaPress({(r.left + r.right) / 2, (r.top + r.bottom) / 2}, false,
                                        false, false));
  EXPECT_FALSE(view()->PressDragPending());
  // The release, as the window's OnLButtonUp delivers it. It must not toggle the folder shut
  // again.
  view()->EndDrag();
  ASSERT_EQ(s.bookmarkRows.size(), 2u);
  EXPECT_TRUE(s.bookmarkRows[0].expanded);
}

// The X server's pointer presses the upper region as the shell hands it on:
// a split tile opens its panes as one engine split, a folder opens and closes
// on release, the Space root row collapses.
TEST_F(SidebarViewSplitsTest, RealPressesInTheUpperRegion) {
  AddSavedSplit({"https://third.example/"});
  // Icons of one solid colour let a single pixel tell which pane's icon was drawn where.
  std::vector<uint32_t> green(16 * 16, Opaque(RGB(30, 160, 70)));
  std::vector<uint32_t> orange(16 * 16, Opaque(RGB(240, 120, 20)));
  actions_.pinned.back().favicon = {green, 16, 16};
  actions_.pinned.back().faviconB = {orange, 16, 16};
  actions_.AddPinned("P2", "docs", 1);
  actions_.AddBookmark("F", "", "Projects", 0, /*folder=*/true);
  actions_.AddBookmark("B1", "F", "roadmap", 0);
  MakeView();
  const SidebarViewState& s = view()->state_for_testing();
  ASSERT_EQ(s.pinnedCells.size(), 2u);
  ASSERT_TRUE(s.pinnedCells[0].is_split());
  RECT screen;
  // The window is a bare popup without a frame, so its screen corner is also the client origin and
  // client points need only this offset.
  GetWindowRect(window_.Hwnd(), &screen);
  // The rectangle passed in usually belongs to the live state, so the point is worked out before
  // the click; the Refresh at the end may rebuild the rows and must come after the last use of
  // `r`.
  auto click = [&](const RECT& r) {
    const POINT p{screen.left + (r.left + r.right) / 2, screen.top + (r.top + r.bottom) / 2};
    EXPECT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + std::to_wstring(p.x) + L" " +
                                           std::to_wstring(p.y) + L" click 1"));
    EXPECT_TRUE(ixo_test::WaitForPostedMessages());
    // The host merely counts the refresh requests, so the pass the shell would post is run by
    // hand.
    Refresh();
  };
  click(s.pinnedCells[0].visibleRect);
  const TabId a = Bound("S");
  ASSERT_GT(a, 0);
  EXPECT_EQ(Panes(SplitOf(a)), (std::vector<int>{a, Bound("S#b"), Bound("S#c")}));
  EXPECT_EQ(ActiveTab(), a);
  EXPECT_EQ(actions_.opened, (std::vector<std::string>{"S"}));
  // A press and release in one place must leave no drag session behind.
  EXPECT_EQ(view()->drag_session(), nullptr);
  // The tile holds the live split; the tab list shows only the start page.
  EXPECT_TRUE(s.pinnedCells[0].active);
  ASSERT_EQ(s.tabRows.size(), 1u);
  EXPECT_FALSE(s.tabRows[0].is_split());

  ASSERT_EQ(s.bookmarkRows.size(), 1u);
  click(s.bookmarkRows[0].visibleRect);
  ASSERT_EQ(s.bookmarkRows.size(), 2u);
  EXPECT_TRUE(s.bookmarkRows[0].expanded);
  // The folder's click only expands it; no tab is opened for the folder itself.
  EXPECT_EQ(Bound("F"), 0);

  // The open split tile shows its three panes' icons in one row.
  engine_.SetTabFaviconForTesting(window_id_, a, 16, 16, green);
  engine_.SetTabFaviconForTesting(window_id_, Bound("S#b"), 16, 16, orange);
  Refresh();
  // Marks all of the window dirty, paints it at once, then waits for the result to reach the
  // screen; a capture taken earlier could show the old icons.
  InvalidateRect(window_.Hwnd(), nullptr, TRUE);
  UpdateWindow(window_.Hwnd());
  ASSERT_TRUE(ixo_test::WaitForPainted(window_.Hwnd()));
  const RECT& tile = s.pinnedCells[0].layoutRect;
  // The same box calculation for three panes at 96 dpi, the host's Dpi, gives the points to probe,
  // so the test holds no pixel positions of its own.
  const std::vector<RECT> boxes = PinnedTileIconBoxes(tile, 3, false, 96);
  COLORREF first = 0;
  ASSERT_TRUE(ixo_test::SaveScreenAreaPng(
      screen, nullptr, ixo_test::ExeDir() + L"\\sidebar_split_cell.png", &first,
      POINT{screen.left + (boxes[0].left + boxes[0].right) / 2,
            screen.top + (boxes[0].top + boxes[0].bottom) / 2}));
  EXPECT_EQ(first, RGB(30, 160, 70));
  COLORREF second = 0;
  ASSERT_TRUE(ixo_test::SaveScreenAreaPng(
      screen, nullptr, ixo_test::ExeDir() + L"\\sidebar_split_cell2.png", &second,
      POINT{screen.left + (boxes[1].left + boxes[1].right) / 2,
            screen.top + (boxes[1].top + boxes[1].bottom) / 2}));
  // Green in the first box and orange in the second also shows that the icons follow the pane
  // order.
  EXPECT_EQ(second, RGB(240, 120, 20));

  ASSERT_TRUE(s.spaceRootShown);
  click(s.spaceRootRect);
  // The collapse is recorded under the id that the host's SpaceId returns.
  EXPECT_EQ(actions_.collapsedRoots.count("space-home"), 1u);
}

// A wheel over a long tab list shows its thumb; the fade repaints the band by
// itself until the thumb is gone, with nothing else invalidating the window.
TEST_F(SidebarViewSplitsTest, TheScrollbarFadesOutAfterAScroll) {
  // With the start page that is 21 rows in a list area 280 pixels high (272 to 552), enough to
  // overflow it.
  for (int i = 0; i < 20; ++i) Open("https://tab" + std::to_string(i) + ".example/");
  MakeView();
  const SidebarViewState& s = view()->state_for_testing();
  // Without room to scroll there would be no thumb and the checks below would mean nothing.
  ASSERT_GT(s.listScrollLimit, 0);
  InvalidateRect(window_.Hwnd(), nullptr, TRUE);
  UpdateWindow(window_.Hwnd());
  ASSERT_TRUE(ixo_test::WaitForPainted(window_.Hwnd()));
  const IxoSidebarRects& r = window_.rects_;
  const POINT inList{100, (r.tabsTop + r.tabsLimit) / 2};
  // Three wheel notches of 120; negative scrolls down the list.
  ASSERT_TRUE(window_.view->ScrollBy(inList, -120 * 3));
  EXPECT_TRUE(view()->scrollbar_fading_for_testing());
  // UpdateWindow paints only what is already invalid, so this depends on the scroll itself having
  // invalidated the band.
  UpdateWindow(window_.Hwnd());
  ASSERT_TRUE(ixo_test::WaitForPainted(window_.Hwnd()));
  RECT screen;
  GetWindowRect(window_.Hwnd(), &screen);
  const RECT track{0, r.tabsTop, r.sidebar.right, s.listViewportBottom};
  // Computed from the scroll position after the wheel. Nothing scrolls again, so the same probe
  // point serves for both captures.
  const RECT thumb = SidebarScrollThumb(track, s.listScroll, s.listScrollLimit, 96);
  ASSERT_TRUE(RectHasArea(thumb));
  const POINT probe{screen.left + (thumb.left + thumb.right) / 2,
                    screen.top + (thumb.top + thumb.bottom) / 2};
  COLORREF shown = 0;
  ASSERT_TRUE(ixo_test::SaveScreenAreaPng(screen, nullptr,
                                          ixo_test::ExeDir() + L"\\sidebar_scrollbar.png", &shown,
                                          probe));
  // Only a difference is checked, since the thumb's exact colour depends on how far the fade has
  // got.
  EXPECT_NE(shown, window_.Palette().background);
  EXPECT_TRUE(ixo_test::WaitForState([&] { return !view()->scrollbar_fading_for_testing(); },
                                     "the scrollbar to fade out"));
  // No invalidation or Refresh comes before this wait: the background colour can return only if
  // the fade painted its own last step.
  ASSERT_TRUE(ixo_test::WaitForPainted(window_.Hwnd()));
  COLORREF faded = 0;
  ASSERT_TRUE(ixo_test::SaveScreenAreaPng(screen, nullptr,
                                          ixo_test::ExeDir() + L"\\sidebar_scrollbar_faded.png",
                                          &faded, probe));
  EXPECT_EQ(faded, window_.Palette().background);
}

}  // namespace
}  // namespace ixo_sidebar_test
