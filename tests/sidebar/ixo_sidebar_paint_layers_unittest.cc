// The layers of the sidebar's paint drawn into memory DIBs after a real
// layout pass, sampled where each layer owns its pixels: the strip's overflow
// buttons, bottom line, chips with their mosaic, separators and underlines;
// remove-pane buttons and audio glyphs of tab rows; the marks of bookmark
// rows; the hints and highlights of a drag; the band offset.
#include "ixo_layer_window.h"
#include "ixo_shapes.h"
#include "ixo_sidebar_fixture.h"
#include "ixo_sidebar_geometry.h"
#include "ixo_sidebar_input.h"
#include "ixo_sidebar_paint.h"
#include "ixo_sidebar_snapshot_json.h"
#include "ixo_stand_in_framework.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace ixo_sidebar_test {
namespace {

// Every role its own colour, none of them grey, so a sampled pixel names the
// role that painted it (anti-aliased text is grey or blends toward these).
IxoPalette DistinctPalette() {
  IxoPalette p;
  p.background = RGB(250, 250, 250);
  p.raised = RGB(255, 255, 240);
  p.hover = RGB(200, 220, 240);
  p.pressed = RGB(170, 200, 150);
  p.text = RGB(20, 20, 120);
  p.textSecondary = RGB(120, 20, 20);
  p.textTertiary = RGB(200, 40, 160);
  p.border = RGB(0, 150, 90);
  p.divider = RGB(180, 150, 20);
  p.surface = RGB(240, 255, 255);
  p.accent = RGB(0, 90, 255);
  p.ink = RGB(0, 0, 0);
  return p;
}

SidebarPixels Solid(COLORREF c, int size = 16) {
  SidebarPixels px;
  px.width = px.height = size;
  px.pixels.assign(static_cast<size_t>(size) * size,
                   0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c));
  return px;
}

POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

class SidebarPaintLayersTest : public SidebarPassTest {
 protected:
  SidebarPaintLayersTest() { CreateDibCanvas(&canvas_, 1000, 760); }
  ~SidebarPaintLayersTest() override { ReleaseDibCanvas(&canvas_); }

  void Layout(const SidebarLayoutRects& rects) {
    rects_ = rects;
    Refresh(rects);
  }
  void Paint(const std::function<void(SidebarPaintContext&)>& adjust = nullptr) {
    RECT all{0, 0, canvas_.width, canvas_.height};
    FillSolidRect(canvas_.dc, &all, palette_.background);
    SidebarPaintContext context{state_, rects_, palette_};
    context.hot = hot_;
    if (adjust) adjust(context);
    PaintSidebar(canvas_.dc, context);
    GdiFlush();
  }
  COLORREF Px(int x, int y) const {
    if (x < 0 || y < 0 || x >= canvas_.width || y >= canvas_.height) return CLR_INVALID;
    const uint32_t v = canvas_.pixels[y * canvas_.width + x];
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  }
  COLORREF Px(POINT p) const { return Px(p.x, p.y); }
  // Whether any pixel of the box has exactly this colour.
  bool Has(const RECT& box, COLORREF colour) const {
    for (int y = box.top; y < box.bottom; ++y) {
      for (int x = box.left; x < box.right; ++x) {
        if (Px(x, y) == colour) return true;
      }
    }
    return false;
  }
  // The box's pixels, to tell two drawings apart.
  std::vector<COLORREF> Picture(const RECT& box) const {
    std::vector<COLORREF> out;
    for (int y = box.top; y < box.bottom; ++y) {
      for (int x = box.left; x < box.right; ++x) out.push_back(Px(x, y));
    }
    return out;
  }

  // Tabs 10.. in one window; `group` puts the first `inGroup` of them into g1.
  void Tabs(int count, int active, int inGroup = 0, bool collapsed = false) {
    snapshot_.tabs.clear();
    for (int i = 0; i < count; ++i) {
      snapshot_.tabs.push_back(SnapTab(10 + i, i, "tab" + std::to_string(i), "", "",
                                       i < inGroup ? "g1" : "", i == active));
    }
    snapshot_.groups.clear();
    if (inGroup > 0) snapshot_.groups = {WindowSnapshotGroup{"g1", "Work", 4, collapsed}};
  }

  SidebarLayoutRects rects_;
  IxoPalette palette_ = DistinctPalette();
  SidebarHotItem hot_;
  DibCanvas canvas_;
};

TEST_F(SidebarPaintLayersTest, StripOverflowButtonsAreDrawnAndFilledWhileHot) {
  for (int i = 0; i < 30; ++i) actions_.AddPinned("P" + std::to_string(i), "pin" + std::to_string(i), i);
  Tabs(60, 0);
  Layout(StripRects());
  const RECT strip = state_.stripOverflowRect;
  const RECT pinned = state_.pinnedOverflowRect;
  ASSERT_TRUE(RectHasArea(strip)) << "sixty tabs overflow the strip";
  ASSERT_TRUE(RectHasArea(pinned)) << "thirty pinned cells overflow theirs";
  Paint();
  // The glyph (or its drawn arrowhead) in text colour, the tile unfilled.
  EXPECT_TRUE(Has(strip, palette_.text)) << "strip overflow glyph";
  EXPECT_TRUE(Has(pinned, palette_.text)) << "pinned overflow glyph";
  EXPECT_EQ(Px(strip.left + 4, Centre(strip).y), palette_.background);

  struct Case {
    const char* name;
    int hotIndex;
    RECT lit;
    RECT dark;
  } cases[] = {{"strip overflow hot", 21, strip, pinned}, {"pinned overflow hot", 23, pinned, strip}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hot_ = SidebarHotItem{7, c.hotIndex};
    Paint();
    EXPECT_EQ(Px(c.lit.left + 3, Centre(c.lit).y), palette_.hover);
    EXPECT_EQ(Px(c.dark.left + 2, Centre(c.dark).y), palette_.background);
    EXPECT_TRUE(Has(c.lit, palette_.text));
  }
}

TEST_F(SidebarPaintLayersTest, StripBottomLineOpensUnderTheActiveTabWhoseOutlineJoinsIt) {
  Tabs(3, 1);
  SidebarLayoutRects rects = StripRects();
  Layout(rects);
  ASSERT_EQ(state_.tabRows.size(), 3u);
  const RECT active = state_.tabRows[1].rowRect;
  const RECT other = state_.tabRows[0].rowRect;
  const int y = rects.tabAreaTop + 34 - 1;
  ASSERT_GT(active.right, active.left);
  Paint();
  EXPECT_EQ(Px(other.left + 20, y), palette_.border) << "the band's bottom line";
  EXPECT_EQ(Px(40, y), palette_.border) << "it runs across the whole top bar";
  EXPECT_NE(Px(Centre(active).x, y), palette_.border) << "open under the active tab";
  EXPECT_EQ(Px(Centre(active).x, y), palette_.surface) << "the tab's fill runs into the page";
  // The outline's sides reach down to the line; it has no bottom edge.
  EXPECT_EQ(Px(active.left, y - 4), palette_.border);
  EXPECT_EQ(Px(active.right - 1, y - 4), palette_.border);
  // A separator stands after an inactive tab that is not next to the active one.
  EXPECT_EQ(Px(state_.tabRows[2].rowRect.right - 1, Centre(active).y), palette_.divider);

  // The page starting right of the top bar's left: no line, but the outline.
  rects_.contentRect = RECT{200, 40, 1000, 700};
  Paint();
  EXPECT_NE(Px(other.left + 20, y), palette_.border);
  EXPECT_EQ(Px(active.left, y - 4), palette_.border);
}

TEST_F(SidebarPaintLayersTest, GroupUnderlineLeavesAGapUnderItsActiveTab) {
  Tabs(4, 1, /*inGroup=*/3);
  const SidebarLayoutRects rects = StripRects();
  Layout(rects);
  ASSERT_EQ(state_.groupRows.size(), 1u);
  const SidebarGroupHeader& chip = state_.groupRows[0];
  ASSERT_TRUE(chip.chip);
  ASSERT_TRUE(chip.containsActive);
  const RECT member = state_.tabRows[0].rowRect;
  const RECT active = state_.tabRows[1].rowRect;
  const int b = rects.tabAreaTop + 34;
  Paint();
  EXPECT_EQ(Px(Centre(member).x, b - 1), chip.color) << "the underline under a member";
  EXPECT_NE(Px(Centre(active).x, b - 1), chip.color) << "open under the active member";
  EXPECT_EQ(Px(active.left, b - 4), chip.color) << "the active tab outlined in the colour";
  EXPECT_NE(Px(Centre(member).x, b - 2), chip.color) << "the line is one pixel high";
}

TEST_F(SidebarPaintLayersTest, ChipSeparatorYieldsToAHotOrActiveNeighbour) {
  Tabs(4, 3, /*inGroup=*/2);
  Layout(StripRects());
  ASSERT_FALSE(state_.groupRows.empty());
  const RECT chip = state_.groupRows[0].headerRect;
  ASSERT_TRUE(RectHasArea(chip));
  const int x = chip.right + 4 / 2;
  const int y = Centre(chip).y;
  struct Case {
    const char* name;
    SidebarHotItem hot;
    bool drawn;
  } cases[] = {{"plain neighbour", {}, true},
               {"hovered neighbour", {1, 0}, false},
               {"hovered chip", {5, 0}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hot_ = c.hot;
    Paint();
    EXPECT_EQ(Px(x, y) == palette_.divider, c.drawn);
  }
}

TEST_F(SidebarPaintLayersTest, CollapsedChipShowsTheMembersMosaic) {
  struct Case {
    int members;
    int favicons;  // quadrants showing a member's icon
    bool counter;  // the fourth quadrant counts the hidden members
  } cases[] = {{2, 2, false}, {7, 3, true}, {13, 3, true}};
  std::vector<std::vector<COLORREF>> counters;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.members);
    Tabs(c.members + 1, c.members, c.members, /*collapsed=*/true);
    Layout(StripRects());
    ASSERT_FALSE(state_.groupRows.empty());
    SidebarGroupHeader& chip = state_.groupRows[0];
    ASSERT_TRUE(chip.chip && chip.collapsed);
    ASSERT_TRUE(RectHasArea(chip.mosaic));
    for (SidebarGroupFavicon& favicon : chip.favicons) favicon.favicon = Solid(RGB(230, 30, 30), 10);
    Paint();
    const MosaicRects cells = MosaicQuadrants(chip.mosaic.left, chip.mosaic.top, 10, 2, 3);
    const COLORREF placeholder =
        RGB((49 * 250 + 2 * 0) / 51, (49 * 250 + 2 * 0) / 51, (49 * 250 + 2 * 0) / 51);
    for (int k = 0; k < 4; ++k) {
      const POINT mid = Centre(cells.quadrant[k]);
      if (k < c.favicons) {
        EXPECT_EQ(Px(mid), RGB(230, 30, 30)) << "quadrant " << k;
      } else if (c.counter) {
        EXPECT_NE(Picture(cells.quadrant[k]),
                  std::vector<COLORREF>(100, palette_.background)) << "the count is written";
        counters.push_back(Picture(cells.quadrant[k]));
      } else {
        EXPECT_EQ(Px(mid), placeholder) << "an empty quadrant is a placeholder";
      }
    }
  }
  ASSERT_EQ(counters.size(), 2u);
  EXPECT_NE(counters[0], counters[1]) << "\"+4\" and \"...\" differ";
}

TEST_F(SidebarPaintLayersTest, HoveredSplitRowShowsRemovePaneButtonsInsteadOfTheClose) {
  snapshot_.tabs = {SnapTab(10, 0, "left", "", "s1"), SnapTab(11, 1, "middle", "", "s1"),
                    SnapTab(12, 2, "right", "", "s1"), SnapTab(13, 3, "solo", "", "", "", true)};
  snapshot_.splits = {WindowSnapshotSplit{"s1", 10, 11, 0, 0.5, {10, 11, 12}}};
  Layout(VerticalRects());
  ASSERT_FALSE(state_.tabRows.empty());
  ASSERT_EQ(state_.tabRows[0].pane_count(), 3);
  hot_ = SidebarHotItem{1, 0};
  state_.hoveredRow = 0;
  state_.hoveredRemovePane = 1;
  ASSERT_TRUE(ShowsRemovePaneButtons(state_, 0));
  const std::vector<RECT> boxes = SidebarLiftBoxes(state_, 0, 96);
  ASSERT_EQ(boxes.size(), 3u);
  Paint();
  for (size_t k = 0; k < boxes.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_TRUE(Has(boxes[k], palette_.textSecondary)) << "the arrow out of the split";
  }
  EXPECT_EQ(Px(boxes[1].left + 2, Centre(boxes[1]).y), palette_.pressed) << "the hovered one";
  EXPECT_NE(Px(boxes[0].left + 2, Centre(boxes[0]).y), palette_.pressed);

  // A plain hot row shows its close "x" and no arrows.
  hot_ = SidebarHotItem{1, 1};
  state_.hoveredRow = 1;
  Paint();
  for (const RECT& box : boxes) {
    EXPECT_FALSE(Has(box, palette_.textSecondary)) << "the split row is no longer hot";
  }
  EXPECT_TRUE(Has(state_.tabRows[1].closeBox, palette_.textSecondary)) << "the close glyph";
}

TEST_F(SidebarPaintLayersTest, PlayingAndMutedPanesShowTheirAudioGlyph) {
  snapshot_.tabs = {SnapTab(10, 0, "music"), SnapTab(11, 1, "video"),
                    SnapTab(12, 2, "quiet", "", "", "", true)};
  snapshot_.tabs[0].flag4 = true;  // audible
  snapshot_.tabs[1].flag4 = true;
  snapshot_.tabs[1].flag5 = true;  // muted
  Layout(VerticalRects());
  ASSERT_EQ(state_.tabRows.size(), 3u);
  const RECT playing = state_.tabRows[0].muteBoxes[0];
  const RECT muted = state_.tabRows[1].muteBoxes[0];
  ASSERT_TRUE(RectHasArea(playing));
  ASSERT_TRUE(RectHasArea(muted));
  EXPECT_FALSE(RectHasArea(state_.tabRows[2].muteBoxes[0]));
  Paint();
  EXPECT_TRUE(Has(playing, palette_.textSecondary));
  EXPECT_TRUE(Has(muted, palette_.textSecondary));
  EXPECT_NE(Picture(playing), Picture(muted)) << "muted is drawn differently from playing";
}

TEST_F(SidebarPaintLayersTest, BookmarkRowsShowChevronNavigatedSlashAndCloseButton) {
  actions_.AddBookmark("F", "", "Folder", 0, /*folder=*/true);
  actions_.AddBookmark("B1", "", "docs", 1);
  snapshot_.tabs = {SnapTab(10, 0, "elsewhere", "B1"), SnapTab(11, 1, "solo", "", "", "", true)};
  Layout(VerticalRects());
  ASSERT_EQ(state_.bookmarkRows.size(), 2u);
  const SidebarCellRecord& folder = state_.bookmarkRows[0];
  const SidebarCellRecord& live = state_.bookmarkRows[1];
  ASSERT_TRUE(folder.folder);
  ASSERT_TRUE(live.navigated) << "the tab shows another page than the bookmark";
  ASSERT_TRUE(RectHasArea(live.hoverButtonBox));
  const int m = Centre(folder.layoutRect).y;
  const RECT chevron{folder.layoutRect.right - 22, m - 6, folder.layoutRect.right - 10, m + 6};
  Paint();
  EXPECT_TRUE(Has(chevron, palette_.textTertiary)) << "the folder's chevron";
  // The slash stands between the icon and the title.
  const RECT& r = live.layoutRect;
  const int indent = state_.spaceRootShown ? 10 : 0;
  const int slashX = r.left + indent + 6 + 16 + 8 - 1;
  const int lm = Centre(r).y;
  EXPECT_TRUE(Has(RECT{slashX - 4, lm - 7, slashX + 4, lm + 7}, palette_.textTertiary));
  EXPECT_FALSE(Has(live.hoverButtonBox, palette_.text)) << "no close button while not hot";

  hot_ = SidebarHotItem{3, 1};
  Paint();
  EXPECT_TRUE(Has(live.hoverButtonBox, palette_.text)) << "the close button of the hot row";
  // During a drag it never shows.
  Paint([](SidebarPaintContext& c) { c.drag.active = true; });
  EXPECT_FALSE(Has(live.hoverButtonBox, palette_.text));
}

// With both a surface badge and the close button on a hot row, the close
// button ends the title: the text runs on past the badge up to 4 DIP before
// the button.
TEST_F(SidebarPaintLayersTest, OnAHotRowTheCloseButtonEndsTheTitleEvenPastItsBadge) {
  actions_.AddBookmark("B1", "", "a bookmark whose title runs on well past the row's end", 0);
  snapshot_.tabs = {SnapTab(10, 0, "a bookmark whose title runs on well past the row's end", "B1"),
                    SnapTab(11, 1, "solo", "", "", "", true)};
  Layout(VerticalRects());
  ASSERT_EQ(state_.bookmarkRows.size(), 1u);
  SidebarCellRecord& row = state_.bookmarkRows[0];
  ASSERT_TRUE(RectHasArea(row.hoverButtonBox));
  // A badge 60 DIP left of the button: the layout never places both, so the
  // row is given one here.
  row.surface = kSurfaceReader;
  row.surfaceBox = row.hoverButtonBox;
  OffsetRect(&row.surfaceBox, -60, 0);
  const RECT gap{row.surfaceBox.right + 1, row.hoverButtonBox.top,
                 row.hoverButtonBox.left - 5, row.hoverButtonBox.bottom};
  ASSERT_TRUE(RectHasArea(gap));
  hot_ = SidebarHotItem{3, 0};
  Paint();
  const COLORREF fill = Px(gap.left, row.layoutRect.top + 3);
  bool inked = false;
  for (int y = gap.top; y < gap.bottom && !inked; ++y) {
    for (int x = gap.left; x < gap.right && !inked; ++x) inked = Px(x, y) != fill;
  }
  EXPECT_TRUE(inked) << "the title stops at the badge";
  const RECT beyond{row.hoverButtonBox.left - 3, gap.top, row.hoverButtonBox.left, gap.bottom};
  EXPECT_FALSE(Has(beyond, palette_.text)) << "the title runs into the close button's margin";
}

// The badge of a hot bookmark row under the pointer offers its close (the
// pressed fill), but not while something is dragged.
TEST_F(SidebarPaintLayersTest, ABookmarkRowsBadgeOffersItsCloseOnlyWithoutADrag) {
  actions_.AddBookmark("B1", "", "docs", 0);
  snapshot_.tabs = {SnapTab(10, 0, "docs", "B1"), SnapTab(11, 1, "solo", "", "", "", true)};
  Layout(VerticalRects());
  ASSERT_EQ(state_.bookmarkRows.size(), 1u);
  SidebarCellRecord& row = state_.bookmarkRows[0];
  row.surface = kSurfaceReader;
  row.surfaceBox = row.hoverButtonBox;
  ASSERT_TRUE(RectHasArea(row.surfaceBox));
  hot_ = SidebarHotItem{3, 0};
  for (const bool dragging : {false, true}) {
    SCOPED_TRACE(dragging ? "during a drag" : "without a drag");
    Paint([dragging](SidebarPaintContext& c) {
      c.badgeHovered = true;
      c.drag.active = dragging;
    });
    EXPECT_EQ(Has(row.surfaceBox, palette_.pressed), !dragging);
  }
}

// An open item that is not the active one carries a bar under its icon, in
// its fill moved towards the pass ink, only while the preference asks.
TEST_F(SidebarPaintLayersTest, OpenItemsCarryABarUnderTheirIconWhileThePreferenceHolds) {
  actions_.AddPinned("P1", "mail", 0);
  actions_.AddBookmark("B1", "", "docs", 0);
  snapshot_.tabs = {SnapTab(10, 0, "mail", "P1"), SnapTab(11, 1, "docs", "B1"),
                    SnapTab(12, 2, "solo", "", "", "", true)};
  Layout(VerticalRects());
  ASSERT_EQ(state_.pinnedCells.size(), 1u);
  ASSERT_EQ(state_.bookmarkRows.size(), 1u);
  const SidebarCellRecord& tile = state_.pinnedCells[0];
  const SidebarCellRecord& row = state_.bookmarkRows[0];
  ASSERT_TRUE(tile.open && !tile.active);
  ASSERT_TRUE(row.open && !row.active && !row.navigated);
  auto toward = [](COLORREF c) {
    auto ch = [](int v) { return static_cast<int>(v + (0 - v) * 0.6 + 0.5); };
    return RGB(ch(GetRValue(c)), ch(GetGValue(c)), ch(GetBValue(c)));
  };
  // The tile's 18 px icon box is centred; the 8 x 2 bar stands 3 px under it.
  const POINT t = Centre(tile.layoutRect);
  const RECT tileBar{t.x - 4, t.y + 9 + 3, t.x + 4, t.y + 9 + 5};
  // The bookmark's 14 px icon after its indent; its bar 3 px under it.
  const int indent = state_.spaceRootShown ? 10 : 0;
  const int iconCx = row.layoutRect.left + indent + 6 + 1 + 7;
  const int m = Centre(row.layoutRect).y;
  const RECT rowBar{iconCx - 4, m + 7 + 3, iconCx + 4, m + 7 + 5};
  for (const bool shown : {false, true}) {
    Paint([shown](SidebarPaintContext& c) { c.openIndicators = shown; });
    EXPECT_EQ(Has(tileBar, toward(palette_.hover)), shown) << shown;
    EXPECT_EQ(Has(rowBar, toward(palette_.background)), shown) << shown;
  }
}

// An unloaded tab row that is not active letters its title in the dim text
// colour whatever the preference; its icon fades over the row's ground only
// while the preference asks.
TEST_F(SidebarPaintLayersTest, UnloadedTabRowsFadeTheirIconsWhileThePreferenceHolds) {
  Tabs(3, 2, 1);
  Layout(VerticalRects());
  ASSERT_EQ(state_.tabRows.size(), 3u);
  const COLORREF red = RGB(230, 30, 30);
  for (int i : {0, 1}) {
    state_.tabRows[i].unloaded = true;
    state_.tabRows[i].favicon = Solid(red, 14);
  }
  auto faded = [red](COLORREF under) {
    auto ch = [](int icon, int ground) { return (icon * 3 + ground * 7) / 10; };
    return RGB(ch(GetRValue(red), GetRValue(under)), ch(GetGValue(red), GetGValue(under)),
               ch(GetBValue(red), GetBValue(under)));
  };
  auto similar = [](COLORREF a, COLORREF b) {
    return std::abs(GetRValue(a) - GetRValue(b)) <= 3 &&
           std::abs(GetGValue(a) - GetGValue(b)) <= 3 && std::abs(GetBValue(a) - GetBValue(b)) <= 3;
  };
  // The 14 px icon sits 7 px into the row, centred on its middle.
  auto iconCentre = [this](int i) {
    const RECT& r = state_.tabRows[i].rowRect;
    return POINT{r.left + 6 + 1 + 7, Centre(r).y};
  };
  auto title = [this](int i) {
    const RECT& r = state_.tabRows[i].rowRect;
    return RECT{r.left + 30, r.top, r.right - 4, r.bottom};
  };
  // The grouped row stands on its container's fill, the other on the ground.
  const COLORREF under[] = {palette_.hover, palette_.background};
  for (const bool dim : {false, true}) {
    Paint([dim](SidebarPaintContext& c) { c.dimUnloaded = dim; });
    for (int i : {0, 1}) {
      const COLORREF icon = Px(iconCentre(i));
      EXPECT_TRUE(similar(icon, dim ? faded(under[i]) : red))
          << dim << " row " << i << " " << std::hex << icon;
      EXPECT_TRUE(Has(title(i), palette_.textSecondary)) << dim << " row " << i;
      EXPECT_FALSE(Has(title(i), palette_.text)) << dim << " row " << i;
    }
  }
}

TEST_F(SidebarPaintLayersTest, DragHintsAndTheDropFolderHighlight) {
  Tabs(2, 1);
  Layout(VerticalRects());
  ASSERT_TRUE(state_.pinnedCells.empty());
  ASSERT_TRUE(state_.bookmarkRows.empty());
  // The empty pinned grid from y 40 to 100, inset 16 and 8; the bookmark hint
  // from 112 for 32.
  const POINT pinnedHint{30, 52};
  const POINT bookmarkHint{30, 114};
  Paint();
  EXPECT_EQ(Px(pinnedHint), palette_.background) << "no hint without a drag";
  EXPECT_EQ(Px(bookmarkHint), palette_.background);
  Paint([](SidebarPaintContext& c) { c.drag.active = true; });
  EXPECT_EQ(Px(pinnedHint), palette_.hover);
  EXPECT_EQ(Px(bookmarkHint), palette_.hover);
  EXPECT_TRUE(Has(RECT{16, 48, 244, 49}, palette_.border)) << "a dashed outline";
  Paint([](SidebarPaintContext& c) {
    c.drag.active = true;
    c.drag.band = 2;
  });
  EXPECT_EQ(Px(pinnedHint), palette_.pressed) << "highlighted while over the grid";
  EXPECT_EQ(Px(17, 70), palette_.accent) << "with an accent outline";
  EXPECT_EQ(Px(bookmarkHint), palette_.hover);

  actions_.AddBookmark("F", "", "Folder", 0, /*folder=*/true);
  actions_.AddBookmark("B1", "F", "inside", 0);
  actions_.AddBookmark("B2", "", "after", 1);
  state_.openFolderGuids.insert("F");
  Layout(VerticalRects());
  ASSERT_EQ(state_.bookmarkRows.size(), 3u);
  const RECT folder = state_.bookmarkRows[0].layoutRect;
  const RECT inside = state_.bookmarkRows[1].layoutRect;
  const RECT after = state_.bookmarkRows[2].layoutRect;
  Paint([](SidebarPaintContext& c) {
    c.drag.active = true;
    c.drag.folderGuid = "F";
  });
  // The folder and its open contents, outlined in accent; the row after not.
  EXPECT_EQ(Px(folder.right - 3, Centre(folder).y), palette_.pressed);
  EXPECT_EQ(Px(inside.right - 3, Centre(inside).y), palette_.pressed);
  EXPECT_EQ(Px(folder.right - 1, Centre(inside).y), palette_.accent);
  EXPECT_NE(Px(after.right - 3, Centre(after).y), palette_.pressed);
}

TEST_F(SidebarPaintLayersTest, BandOffsetMovesEverythingBelowThePinnedGrid) {
  Tabs(2, 1);
  Layout(VerticalRects());
  const RECT active = state_.tabRows[1].rowRect;
  const RECT divider = rects_.headerButtonRect;
  Paint();
  ASSERT_EQ(Px(active.right - 50, active.top + 4), palette_.raised);
  ASSERT_EQ(Px(100, Centre(divider).y), palette_.divider);
  Paint([](SidebarPaintContext& c) {
    c.drag.active = true;
    c.drag.bandOffset = 30;
  });
  EXPECT_EQ(Px(active.right - 50, active.top + 34), palette_.raised);
  EXPECT_EQ(Px(100, Centre(divider).y + 30), palette_.divider);
  EXPECT_NE(Px(100, Centre(divider).y), palette_.divider);
}

TEST_F(SidebarPaintLayersTest, SiteActivityDotsAndLines) {
  actions_.AddPinned("P1", "mail", 0);
  actions_.AddBookmark("B1", "", "news", 0);
  Tabs(1, 0);
  Layout(VerticalRects());
  ASSERT_EQ(state_.pinnedCells.size(), 1u);
  const RECT tile = state_.pinnedCells[0].layoutRect;
  const POINT dot{tile.right - 6 - 3, tile.bottom - 6 - 3};
  Paint();
  EXPECT_NE(Px(dot), RGB(0xFF, 0x3B, 0x30));
  for (int kind : {1, 4}) {
    Paint([kind](SidebarPaintContext& c) {
      c.siteActivityKind = [kind](const std::string&) { return kind; };
    });
    EXPECT_EQ(Px(dot), RGB(0xFF, 0x3B, 0x30)) << kind;
  }
  Paint([](SidebarPaintContext& c) {
    c.siteActivityKind = [](const std::string&) { return 2; };
  });
  EXPECT_NE(Px(dot), RGB(0xFF, 0x3B, 0x30));

  // The activity line of a bookmark sits under its title, in tertiary.
  const RECT row = state_.bookmarkRows[0].layoutRect;
  const RECT under{row.left + 30, Centre(row).y + 2, row.right - 10, row.bottom};
  Paint();
  EXPECT_FALSE(Has(under, palette_.textTertiary));
  Paint([](SidebarPaintContext& c) {
    c.siteActivityLabel = [](const std::string&) { return std::wstring(L"MMMMMMMMMMMM"); };
  });
  bool tinted = false;
  for (COLORREF c : Picture(under)) {
    tinted = tinted || (GetRValue(c) > GetGValue(c) + 40 && GetBValue(c) > GetGValue(c) + 40);
  }
  EXPECT_TRUE(tinted) << "the second line is drawn in the tertiary colour";
}

}  // namespace
}  // namespace ixo_sidebar_test
