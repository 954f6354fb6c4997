// The list glyph drawn into memory bitmaps: nothing below 7 pixels, the bare
// box at 7, the box with three bars when there is room.
#include "ixo_layer_window.h"
#include "ixo_shapes.h"
#include "ixo_sidebar_icons.h"

#include <gtest/gtest.h>

namespace ixo_client {
namespace {

class SidebarIconsTest : public testing::Test {
 protected:
  SidebarIconsTest() {
    CreateDibCanvas(&canvas_, 40, 40);
    RECT all{0, 0, 40, 40};
    FillSolidRect(canvas_.dc, &all, RGB(255, 255, 255));
  }
  ~SidebarIconsTest() override { ReleaseDibCanvas(&canvas_); }
  int Inked(const RECT& area) const {
    GdiFlush();
    int count = 0;
    for (int y = area.top; y < area.bottom; ++y) {
      for (int x = area.left; x < area.right; ++x) {
        if ((canvas_.pixels[y * 40 + x] & 0xFFFFFF) != 0xFFFFFF) ++count;
      }
    }
    return count;
  }
  DibCanvas canvas_;
};

TEST_F(SidebarIconsTest, SixPixelsDrawNothing) {
  DrawListGlyph(canvas_.dc, RECT{0, 0, 6, 6}, RGB(0, 0, 0), 96);
  EXPECT_EQ(Inked(RECT{0, 0, 40, 40}), 0);
}

TEST_F(SidebarIconsTest, SevenPixelsDrawTheBoxWithoutBars) {
  DrawListGlyph(canvas_.dc, RECT{0, 0, 7, 7}, RGB(0, 0, 0), 96);
  // A 3 x 3 box centred at (3, 3): its ring, not its middle.
  EXPECT_GT(Inked(RECT{2, 2, 5, 5}), 0);
  EXPECT_EQ(Inked(RECT{0, 0, 40, 40}), Inked(RECT{2, 2, 5, 5}));
}

TEST_F(SidebarIconsTest, RoomyRectangleGetsThreeBarsTheLastShorter) {
  DrawListGlyph(canvas_.dc, RECT{0, 0, 40, 40}, RGB(0, 0, 0), 96);
  // s = 20: box 14 x 18 from (13, 11); stroke 2, inset 3: bars from x 16 to 24.
  const uint32_t* row = canvas_.pixels + 14 * 40;
  GdiFlush();
  EXPECT_EQ(row[20] & 0xFFFFFF, 0u);
  // The third bar (top 14 + 10) ends at 16 + 8 * 3 / 5 = 20.
  const uint32_t* third = canvas_.pixels + 24 * 40;
  EXPECT_EQ(third[18] & 0xFFFFFF, 0u);
  EXPECT_EQ(third[22] & 0xFFFFFF, 0xFFFFFFu);
}

}  // namespace
}  // namespace ixo_client
