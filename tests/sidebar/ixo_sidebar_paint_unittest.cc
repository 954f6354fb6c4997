// Painting into memory DIBs, sampled on the pixels the sidebar owns: tile and
// row fills by state, group colours, the focus ring, the hidden sidebar, and
// favicons with their lettered placeholder.
#include "ixo_layer_window.h"
#include "ixo_sidebar_fixture.h"
#include "ixo_sidebar_paint.h"
#include "ixo_stand_in_framework.h"

#include <gtest/gtest.h>

namespace ixo_sidebar_test {
namespace {

IxoPalette TestPalette() {
  IxoPalette p;
  p.background = RGB(250, 250, 250);
  p.raised = RGB(255, 255, 255);
  p.hover = RGB(200, 210, 220);
  p.pressed = RGB(150, 160, 170);
  p.text = RGB(20, 20, 20);
  p.textSecondary = RGB(90, 90, 90);
  p.textTertiary = RGB(140, 140, 140);
  p.border = RGB(60, 120, 60);
  p.divider = RGB(180, 180, 180);
  p.surface = RGB(240, 240, 255);
  p.accent = RGB(0, 90, 255);
  return p;
}

class SidebarPaintTest : public SidebarPassTest {
 protected:
  SidebarPaintTest() {
    CreateDibCanvas(&canvas_, 260, 760);
    Clear();
  }
  ~SidebarPaintTest() override { ReleaseDibCanvas(&canvas_); }

  void Clear() {
    RECT all{0, 0, canvas_.width, canvas_.height};
    HBRUSH brush = CreateSolidBrush(palette_.background);
    FillRect(canvas_.dc, &all, brush);
    DeleteObject(brush);
  }

  void Refresh(const SidebarLayoutRects& rects) {
    actions_.AddPinned("P1", "mail", 0);
    actions_.AddPinned("P2", "docs", 1);
    snapshot_.tabs = {SnapTab(10, 0, "mail", "P1"), SnapTab(11, 1, "alpha", "", "", "g1"),
                      SnapTab(15, 2, "solo", "", "", "", true)};
    snapshot_.groups = {WindowSnapshotGroup{"g1", "Work", 2, false}};
    rects_ = rects;
    SidebarPassTest::Refresh(rects);
  }

  void Paint(SidebarHotItem hot = {}, SidebarShapeCache* shapes = nullptr) {
    SidebarPaintContext context{state_, rects_, palette_};
    context.hot = hot;
    context.shapes = shapes;
    PaintSidebar(canvas_.dc, context);
    GdiFlush();
  }

  COLORREF Px(int x, int y) const {
    const uint32_t v = canvas_.pixels[y * canvas_.width + x];
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  }

  SidebarLayoutRects rects_;
  IxoPalette palette_ = TestPalette();
  DibCanvas canvas_;
};

TEST_F(SidebarPaintTest, FillsFollowTheItemState) {
  Refresh(VerticalRects());
  SidebarShapeCache shapes;
  for (SidebarShapeCache* cache : {static_cast<SidebarShapeCache*>(nullptr), &shapes}) {
  SCOPED_TRACE(cache ? "cached shapes" : "toolkit shapes");
  Clear();
  Paint(SidebarHotItem{1, 0}, cache);
  ASSERT_EQ(state_.pinnedCells.size(), 2u);
  // A pinned tile that does not hold the active tab is filled with hover.
  const RECT tile = state_.pinnedCells[1].layoutRect;
  EXPECT_EQ(Px(tile.left + 10, tile.top + 4), palette_.hover);
  // The group's open container is hover, its dot (right of the chevron) the
  // group colour (red).
  const RECT header = state_.groupRows[0].headerRect;
  const int middle = (header.top + header.bottom) / 2;
  EXPECT_EQ(Px(header.left + 29, middle), SidebarGroupColor(2));
  // The hot row fills with hover, the active one with raised and a border.
  ASSERT_EQ(state_.tabRows.size(), 2u);
  const RECT hot = state_.tabRows[0].rowRect;
  EXPECT_EQ(Px(hot.right - 50, hot.top + 3), palette_.hover);
  const RECT active = state_.tabRows[1].rowRect;
  EXPECT_EQ(Px(active.right - 50, active.top + 4), palette_.raised);
  // Rows are inset by 2 px at top and bottom.
  EXPECT_EQ(Px(active.right - 50, active.top + 2), palette_.border);
  EXPECT_EQ(Px(active.right - 50, active.top), palette_.background);
  // The separator's divider at its middle.
  EXPECT_EQ(Px(100, 295), palette_.divider);
  }
  // Each shape was rendered once and then reused.
  const size_t cached = shapes.size();
  EXPECT_GT(cached, 0u);
  Paint(SidebarHotItem{1, 0}, &shapes);
  EXPECT_EQ(shapes.size(), cached);
}

TEST_F(SidebarPaintTest, ClearTabsButtonShortensTheDividerAndDrawsItsGlyph) {
  Refresh(VerticalRects());
  // The separator row runs 8..252 at y 290..300; the button sits at its right.
  const RECT button{224, 283, 248, 307};
  // Pixels that are neither the background, the divider, the hover fill nor
  // the outline of the group container below the separator.
  auto inkIn = [&](const RECT& r) {
    int count = 0;
    for (int y = r.top; y < r.bottom; ++y) {
      for (int x = r.left; x < r.right; ++x) {
        const COLORREF c = Px(x, y);
        count += c != palette_.background && c != palette_.divider && c != palette_.hover &&
                 c != palette_.border;
      }
    }
    return count;
  };
  Paint();
  EXPECT_EQ(Px(240, 295), palette_.divider) << "hidden: the divider runs to the row's end";
  EXPECT_EQ(inkIn(button), 0);

  SidebarPaintContext context{state_, rects_, palette_};
  context.clearTabsButton = button;
  Clear();
  PaintSidebar(canvas_.dc, context);
  GdiFlush();
  EXPECT_EQ(Px(200, 295), palette_.divider);
  EXPECT_EQ(Px(220, 295), palette_.background) << "the divider stops 36 px short";
  EXPECT_GT(inkIn(button), 0) << "the trash glyph is drawn in the button";

  // Hot, the button is filled with hover behind the glyph.
  context.hot = SidebarHotItem{9, 0};
  Clear();
  PaintSidebar(canvas_.dc, context);
  GdiFlush();
  EXPECT_EQ(Px(button.left + 2, button.top + 12), palette_.hover);
}

TEST_F(SidebarPaintTest, FocusRingIsDrawnInAccent) {
  Refresh(VerticalRects());
  state_.focusRingShown = true;
  state_.focusedKey = SidebarItemKey::Tab(11);
  Paint();
  const RECT row = state_.tabRows[0].rowRect;
  // Inset 2 at top and bottom, 2 pixels wide.
  EXPECT_EQ(Px(row.right - 50, row.top + 2), palette_.accent);
  EXPECT_EQ(Px(row.right - 50, row.top + 3), palette_.accent);
}

TEST_F(SidebarPaintTest, HiddenSidebarPaintsNothing) {
  SidebarLayoutRects rects = VerticalRects();
  rects.listRect.right = 0;
  Refresh(rects);
  Paint();
  for (int y = 0; y < canvas_.height; y += 7) {
    for (int x = 0; x < canvas_.width; x += 7) ASSERT_EQ(Px(x, y), palette_.background);
  }
}

TEST_F(SidebarPaintTest, FaviconPixelsAndPlaceholder) {
  SidebarPixels red;
  red.width = red.height = 4;
  red.pixels.assign(16, 0xFFFF0000);
  DrawFaviconBitmap(canvas_.dc, RECT{10, 10, 26, 26}, red, L"x", palette_.textSecondary,
                    palette_.background);
  DrawFaviconBitmap(canvas_.dc, RECT{40, 10, 56, 26}, {}, L"", palette_.textSecondary,
                    palette_.background);
  GdiFlush();
  EXPECT_EQ(Px(18, 18), RGB(255, 0, 0));
  EXPECT_EQ(Px(48, 18), palette_.textSecondary);
  EXPECT_EQ(Px(30, 18), palette_.background);
}

// A favicon at least 7/8 of its box keeps its pixels, centred; a smaller one
// is stretched over the whole box.
TEST_F(SidebarPaintTest, AFaviconNearItsBoxSizeIsDrawnUnscaled) {
  SidebarPixels red;
  red.width = red.height = 16;
  red.pixels.assign(256, 0xFFFF0000);
  struct Case {
    int size;
    bool cornerFilled;
  } cases[] = {{16, true}, {18, false}, {20, true}};
  int x = 10;
  for (const Case& c : cases) {
    const RECT box{x, 10, x + c.size, 10 + c.size};
    DrawFaviconBitmap(canvas_.dc, box, red, L"", palette_.textSecondary, palette_.background);
    GdiFlush();
    EXPECT_EQ(Px(box.left, box.top) != palette_.background, c.cornerFilled) << c.size;
    EXPECT_EQ(Px(x + c.size / 2, 10 + c.size / 2), RGB(255, 0, 0)) << c.size;
    x += c.size + 10;
  }
}

}  // namespace
}  // namespace ixo_sidebar_test
