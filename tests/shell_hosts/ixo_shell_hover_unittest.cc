/*
 * Checks how a pointer position becomes a hover target, which rectangles are repainted when that
 * target changes, when and which tooltip text appears, and where the sidebar's resize edge lies.
 * The tests work on a computed layout, hand-placed rows and invented clock values, so none of them
 * needs a window or real waiting. HoverHitTest reads a scene that points at the layout and the
 * sidebar view and answers with a kind and an index. The tracker takes such a pair and compares it
 * with the one it holds.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ixo_i18n.h"
#include "ixo_shell_hover.h"
#include "ixo_test_catalog.h"
#include "ixo_test_sidebar_view.h"

namespace ixo_client {
namespace {

POINT Center(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

IxoShellLayout Layout() {
  ShellLayoutInput input;
  input.clientWidth = 1200;
  input.clientHeight = 800;
  return ShellLayoutCalculator()(input);
}

SidebarTabRow TabRow(int id, RECT rect) {
  SidebarTabRow row;
  row.key = SidebarItemKey::Tab(id);
  row.panes.push_back(SidebarPane{id, L"t", L"u"});
  row.rect = rect;
  return row;
}

SidebarItemRow ItemRow(const char* id, RECT rect) {
  SidebarItemRow row;
  row.itemId = id;
  row.rect = rect;
  return row;
}

// Overlapping elements resolve by precedence; a hidden sidebar hides its rows.
TEST(ShellHoverTest, HitTestFollowsPrecedence) {
  const IxoShellLayout layout = Layout();
  TestSidebarView view;
  // One rectangle serves both the bookmark row and tab 6, so its centre (105, 315) lies in both.
  // The tab sits at index 1, so a lookup that tried tabs first would answer a tab row with index 1
  // instead of bookmark row 0.
  const RECT shared{10, 300, 200, 330};
  view.tabs = {TabRow(5, RECT{10, 400, 200, 430}), TabRow(6, shared)};
  view.pinned = {ItemRow("p1", RECT{10, 100, 50, 140})};
  view.bookmarks = {ItemRow("b1", shared)};
  view.groups = {SidebarGroupHeaderInfo{"g", L"G", RECT{10, 500, 200, 520}}};
  view.newTabRow = RECT{10, 600, 200, 630};
  view.activeArrow = RECT{150, 600, 190, 630};
  int pip_queries = 0;
  // The scene holds the addresses of layout and view, and the pip callback captures locals by
  // reference, so all of them must outlive every hit test below.
  HoverScene scene;
  scene.layout = &layout;
  scene.sidebarLive = true;
  scene.view = &view;
  // The callback answers a pip's index, or -1 for none. It covers the pinned tile's own rectangle,
  // and its 3 cannot be mistaken for the tile's index 0.
  scene.pipAt = [&](POINT p) {
    ++pip_queries;
    return PtInRect(&view.pinned[0].rect, p) ? 3 : -1;
  };
  const struct { POINT p; HoverTarget want; } cases[] = {
      {Center(layout.back), {kHoverChromeButton, 0}},
      {Center(layout.reload), {kHoverChromeButton, 2}},
      {Center(view.pinned[0].rect), {kHoverPip, 3}},  // a pip wins over a tile
      {Center(shared), {kSidebarElementBookmarkRow, 0}},  // bookmark rows before tab rows
      {Center(view.groups[0].rect), {kSidebarElementGroupHeader, 0}},
      {POINT{160, 610}, {kHoverActiveArrow, 0}},  // the arrow inside the new-tab row
      {POINT{20, 610}, {kHoverNewTabRow, 0}},
      {POINT{20, 410}, {kSidebarElementTabRow, 0}},
      {POINT{700, 400}, {}},
  };
  for (const auto& c : cases) {
    const HoverTarget got = HoverHitTest(scene, c.p);
    EXPECT_EQ(got.kind, c.want.kind) << c.p.x << "," << c.p.y;
    EXPECT_EQ(got.index, c.want.index) << c.p.x << "," << c.p.y;
  }
  EXPECT_GT(pip_queries, 0);

  // Only the flag changes: the rows keep their rectangles and the callback would still answer 3,
  // yet neither may be hit. The chrome buttons do not depend on the flag.
  scene.sidebarLive = false;
  EXPECT_EQ(HoverHitTest(scene, POINT{20, 410}), HoverTarget{});
  EXPECT_EQ(HoverHitTest(scene, Center(view.pinned[0].rect)), HoverTarget{});
  EXPECT_EQ(HoverHitTest(scene, Center(layout.back)), (HoverTarget{kHoverChromeButton, 0}));
  // An index with no button behind it gives an empty rectangle, which contains no point.
  const RECT beyond = ChromeButtonRect(layout, 25);
  EXPECT_TRUE(IsRectEmpty(&beyond));
}

// Moving between elements repaints both once; moving within one repaints nothing.
TEST(ShellHoverTest, ChangingTheTargetInvalidatesOldAndNewRects) {
  std::vector<RECT> invalidated;
  // The first callable maps a target to its rectangle, the second receives what must be repainted.
  // Index 0 spans 0 to 28 and grows by 2 to -2..30; index 2 spans 60 to 88 and grows to 58..90.
  // Kind 0 is "nothing hovered" and has an empty rectangle, which must not be passed on.
  IxoHoverTracker tracker(
      [](int kind, int index) {
        if (kind == 0) return RECT{};
        RECT r{0, index * 30, 200, index * 30 + 28};
        InflateRect(&r, 2, 2);
        return r;
      },
      [&](const RECT& r) { invalidated.push_back(r); });
  EXPECT_TRUE(tracker.Set({1, 0}));
  ASSERT_EQ(invalidated.size(), 1u);  // nothing was hovered before
  EXPECT_EQ(invalidated[0].top, -2);
  invalidated.clear();
  EXPECT_FALSE(tracker.Set({1, 0}));
  EXPECT_TRUE(invalidated.empty());
  // The order matters to the checks: the rectangle being left comes first, then the one entered.
  EXPECT_TRUE(tracker.Set({1, 2}));
  ASSERT_EQ(invalidated.size(), 2u);
  EXPECT_EQ(invalidated[0].top, -2);
  EXPECT_EQ(invalidated[1].top, 58);
  invalidated.clear();
  EXPECT_TRUE(tracker.Set({}));
  ASSERT_EQ(invalidated.size(), 1u);
  EXPECT_EQ(invalidated[0].top, 58);
}

TEST(ShellHoverTest, TooltipWaitsTheDelayAndRestartsOnChange) {
  IxoTooltipDelay tooltip(500);
  uint64_t now = 1000;
  EXPECT_TRUE(tooltip.SetText(L"Back", now));
  EXPECT_EQ(tooltip.Due(now + 499), L"");
  EXPECT_FALSE(tooltip.SetText(L"Back", now + 300));  // the same text keeps its wait
  // Due at 1000 + 500 = 1500. Had the repeated text at 1300 restarted the wait, nothing would be
  // due before 1800.
  EXPECT_EQ(tooltip.Due(now + 500), L"Back");
  EXPECT_EQ(tooltip.Due(now + 900), L"");  // shown once
  now = 2000;
  EXPECT_TRUE(tooltip.SetText(L"Forward", now));
  EXPECT_EQ(tooltip.Due(now + 400), L"");
  EXPECT_TRUE(tooltip.SetText(L"Reload", now + 400));
  // "Forward" would have been due at 2500, but "Reload" replaced it at 2400, so at 2800 neither
  // shows and 2900 is the first due time.
  EXPECT_EQ(tooltip.Due(now + 800), L"");
  EXPECT_EQ(tooltip.Due(now + 900), L"Reload");
  // An empty text counts as a change and cancels the wait, so nothing comes up however late it is
  // asked.
  EXPECT_TRUE(tooltip.SetText(L"", now + 1000));
  EXPECT_FALSE(tooltip.pending());
  EXPECT_EQ(tooltip.Due(now + 5000), L"");
}

TEST(ShellHoverTest, TooltipTextsOfTheChrome) {
  // The catalogue has to be loaded before any text is looked up, both for the expected button
  // texts and for the new-tab name below.
  LoadShellTestCatalog();
  IxoShellLayout layout = Layout();
  layout.archive = RECT{600, 500, 624, 524};  // clear of every other button
  std::vector<HitRect> hits(5);
  hits[0].bounds = RECT{300, 300, 340, 340};
  hits[0].role = 1;
  hits[0].name = L"Pinned item";
  // The new-tab row carries the catalogue's whole text, as the sidebar names it.
  hits[1].bounds = RECT{400, 300, 440, 340};
  hits[1].role = 1;
  hits[1].name = I18nString("app.newTab");
  // Added later over the pinned item: a button of it, and a disabled one.
  hits[2].bounds = RECT{320, 300, 340, 320};
  hits[2].role = 1;
  hits[2].name = L"Item button";
  hits[3].bounds = RECT{300, 320, 320, 340};
  hits[3].role = 1;
  hits[3].name = L"Disabled button";
  hits[3].enabled = false;
  hits[4].bounds = RECT{300, 300, 310, 310};
  hits[4].role = 2;
  hits[4].name = L"Not a tooltip";
  TooltipContext context;
  context.spaceId = "space-a";
  context.hitRects = &hits;
  EXPECT_EQ(TooltipTextAt(layout, Center(layout.back), context), L"Back");  // cut at the tab
  EXPECT_EQ(TooltipTextAt(layout, Center(layout.reload), context), L"Reload this page");
  EXPECT_EQ(TooltipTextAt(layout, Center(layout.archive), context), L"View archive");
  const struct {
    POINT at;
    // Later rectangles win over earlier ones. At (310, 330) the disabled button is passed over and
    // the pinned item beneath answers, while at (305, 305) the entry with role 2 hides the pinned
    // item and gives no text itself.
    const wchar_t* text;
  } hitCases[] = {
      {POINT{312, 312}, L"Pinned item"},
      {POINT{410, 310}, L""},
      {POINT{330, 310}, L"Item button"},
      {POINT{310, 330}, L"Pinned item"},
      {POINT{305, 305}, L""},
  };
  for (const auto& c : hitCases) {
    EXPECT_EQ(TooltipTextAt(layout, c.at, context), c.text) << c.at.x << "," << c.at.y;
  }
  // The Space's id and the window's flag are tried one at a time, since either alone must empty
  // the archive button's tooltip.
  context.spaceId = "space.incognito.1";
  EXPECT_EQ(TooltipTextAt(layout, Center(layout.archive), context), L"");
  context.spaceId = "space-a";
  context.incognitoWindow = true;
  EXPECT_EQ(TooltipTextAt(layout, Center(layout.archive), context), L"");
  // The point still lies on the back button, so "Close" shows that a caption hit is answered
  // before the layout is searched.
  context.captionHit = HTCLOSE;
  EXPECT_EQ(TooltipTextAt(layout, Center(layout.back), context), L"Close");
  EXPECT_EQ(CaptionButtonTooltip(HTMAXBUTTON, true), L"Restore");
  EXPECT_EQ(CaptionButtonTooltip(HTMAXBUTTON, false), L"Maximize");
  EXPECT_EQ(CaptionButtonTooltip(HTCAPTION, false), L"");
}

TEST(ShellHoverTest, SidebarResizeEdgeSpansTheLastEightPixels) {
  const IxoShellLayout layout = Layout();
  const int y = layout.titleBand.bottom + 50;
  EXPECT_FALSE(IsOnSidebarResizeEdge(layout, POINT{231, y}, 240, 96));
  EXPECT_TRUE(IsOnSidebarResizeEdge(layout, POINT{232, y}, 240, 96));
  EXPECT_TRUE(IsOnSidebarResizeEdge(layout, POINT{240, y}, 240, 96));
  EXPECT_FALSE(IsOnSidebarResizeEdge(layout, POINT{241, y}, 240, 96));
  EXPECT_FALSE(IsOnSidebarResizeEdge(layout, POINT{236, layout.titleBand.bottom - 1}, 240, 96));
  // At 144 DPI the edge is at 240 * 144 / 96 = 360 and the band reaches back 12 pixels to 348.
  // With an unscaled 8 it would start at 352 and miss 350.
  EXPECT_TRUE(IsOnSidebarResizeEdge(layout, POINT{350, y}, 240, 144));
}

}  // namespace
}  // namespace ixo_client
