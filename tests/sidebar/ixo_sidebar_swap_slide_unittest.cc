// The slide of a Space switch and the strip's bounce, painted into a memory
// DIB: where the outgoing and incoming passes land at a given progress and
// direction, and the sidebar column they are clipped to.
#include "ixo_layer_window.h"
#include "ixo_shapes.h"
#include "ixo_sidebar_swap_slide.h"

#include <gtest/gtest.h>

namespace ixo_sidebar_test {
namespace {

using namespace ixo_client;

constexpr COLORREF kBlank = RGB(255, 255, 255);
constexpr COLORREF kOld = RGB(200, 0, 0);
constexpr COLORREF kNew = RGB(0, 0, 200);

class SidebarSwapSlideTest : public testing::Test {
 protected:
  SidebarSwapSlideTest() {
    CreateDibCanvas(&canvas_, 300, 120);
    const RECT all{0, 0, 300, 120};
    FillSolidRect(canvas_.dc, &all, kBlank);
  }
  ~SidebarSwapSlideTest() override { ReleaseDibCanvas(&canvas_); }

  // A pass that paints one block, in its own coordinates.
  std::function<void()> Block(RECT r, COLORREF colour) {
    return [this, r, colour] { FillSolidRect(canvas_.dc, &r, colour); };
  }
  COLORREF Px(int x, int y) const {
    GdiFlush();
    const uint32_t v = canvas_.pixels[y * canvas_.width + x];
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  }

  DibCanvas canvas_;
};

TEST_F(SidebarSwapSlideTest, BothSpacesMoveTogetherOneSidebarWidthApart) {
  struct Case {
    double progress;
    bool forward;
    int oldAt;  // x of a pixel painted by the outgoing pass, -1 none
    int newAt;
    int blankAt;
  } cases[] = {
      {0.0, true, 120, -1, 280},   // the old Space in place, the new one a width away
      {0.25, true, 60, 230, 120},  // old moved 65 left, new 65 in from the right
      {0.25, false, 190, -1, 120}, // the other way: old moves right
      {1.0, true, -1, 30, 120},    // the new Space in place
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.progress << (c.forward ? " forward" : " back"));
    const RECT all{0, 0, 300, 120};
    FillSolidRect(canvas_.dc, &all, kBlank);
    SidebarSlide slide{260, 20, 100, c.progress, c.forward};
    PaintSidebarSlide(canvas_.dc, slide, Block({100, 0, 150, 120}, kOld),
                      Block({10, 0, 60, 120}, kNew));
    if (c.oldAt >= 0) {
      EXPECT_EQ(Px(c.oldAt, 50), kOld);
    }
    if (c.newAt >= 0) {
      EXPECT_EQ(Px(c.newAt, 50), kNew);
    }
    EXPECT_EQ(Px(c.blankAt, 50), kBlank);
    // Nothing outside the column's vertical extent.
    EXPECT_EQ(Px(c.oldAt >= 0 ? c.oldAt : c.newAt, 10), kBlank);
    EXPECT_EQ(Px(c.oldAt >= 0 ? c.oldAt : c.newAt, 105), kBlank);
  }
  // The origin is back where it was.
  POINT origin{1, 1};
  GetViewportOrgEx(canvas_.dc, &origin);
  EXPECT_EQ(origin.x, 0);
  EXPECT_EQ(SidebarSlideDistance(260, 0.5), 130);
  EXPECT_EQ(SidebarSlideDistance(261, 0.5), 131);
  EXPECT_EQ(SidebarSlideDistance(260, 1.5), 260);
}

TEST_F(SidebarSwapSlideTest, ABounceShiftsOnePassInsideTheColumn) {
  SidebarSlide area{260, 20, 100};
  PaintSidebarBounce(canvas_.dc, area, 7, Block({250, 0, 300, 120}, kNew));
  EXPECT_EQ(Px(258, 50), kNew);
  EXPECT_EQ(Px(256, 50), kBlank);  // moved right by 7
  EXPECT_EQ(Px(262, 50), kBlank);  // cut at the column's edge
  SidebarStripMotion none = ReadStripMotion(nullptr);
  EXPECT_FALSE(none.swapping);
  EXPECT_EQ(none.bounce, 0);
}

}  // namespace
}  // namespace ixo_sidebar_test
