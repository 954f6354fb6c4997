#include "ixo_drag_image.h"

#include <gtest/gtest.h>

#include "ixo_pixel_images.h"
#include "ixo_popup_owner.h"

#include <cstring>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"

namespace ixo_client {
namespace {

using ixo_sidebar_test::At;
using ixo_sidebar_test::Solid;

IxoPalette Palette() {
  IxoPalette palette;
  palette.popupBackground = RGB(250, 250, 250);
  // The sidebar's panel colour, which a card is not filled with.
  palette.surface = RGB(0, 0, 255);
  palette.text = RGB(20, 20, 20);
  palette.textSecondary = RGB(90, 90, 90);
  palette.border = RGB(150, 150, 150);
  palette.divider = RGB(200, 0, 0);
  return palette;
}

TEST(DragImageTest, RowPixelsAreOpaqueWithRoundedCorners) {
  // The captured row carries no alpha; it is read as opaque.
  const PixelImage row = Solid(40, 30, 0x000000FFu);
  const PixelImage rounded = RoundOpaquePixels(row, 6);
  ASSERT_EQ(rounded.width, 40);
  EXPECT_EQ(At(rounded, 0, 0) >> 24, 0u);
  EXPECT_EQ(At(rounded, 39, 29) >> 24, 0u);
  EXPECT_EQ(At(rounded, 20, 15), 0xFF0000FFu);
  // Twice the radius does not fit in the height: square corners.
  EXPECT_EQ(At(RoundOpaquePixels(row, 15), 0, 0), 0xFF0000FFu);
  EXPECT_TRUE(RoundOpaquePixels(PixelImage{}, 6).empty());
}

TEST(DragImageTest, SplitCardPanesKeepAtLeastAFifthOfTheirSpace) {
  // The divider is 2 px at 96 dpi, scaled with the card.
  struct Case {
    double ratio;
    bool stacked;
    int dpi;
    int firstEnd;
    int divider;
  } cases[] = {{0.0, false, 96, 13, 2},  {1.0, false, 96, 264, 2}, {0.5, false, 96, 139, 2},
               {0.0, true, 96, 13, 2},   {0.25, true, 96, 69, 2},  {0.5, false, 144, 208, 3},
               {0.0, true, 144, 20, 3},  {1.0, true, 144, 396, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ratio << (c.stacked ? " stacked " : " ") << c.dpi);
    DragCard card;
    card.split = true;
    card.stacked = c.stacked;
    card.ratio = c.ratio;
    RECT first, divider, second;
    const int w = MulDiv(c.stacked ? 160 : 280, c.dpi, 96);
    const int h = MulDiv(c.stacked ? 280 : 160, c.dpi, 96);
    SplitCardRects(card, w, h, c.dpi, &first, &divider, &second);
    EXPECT_EQ(c.stacked ? first.bottom : first.right, c.firstEnd);
    EXPECT_EQ(c.stacked ? divider.bottom - divider.top : divider.right - divider.left, c.divider);
    EXPECT_EQ(c.stacked ? second.top : second.left, c.firstEnd + c.divider);
    EXPECT_EQ(c.stacked ? second.bottom : second.right, c.stacked ? h : w);
  }
}

TEST(DragImageTest, FaviconsNearTheBoxSizeStaySharp) {
  EXPECT_EQ(CardIconSize(Solid(16, 16, 0), 28), 28);
  EXPECT_EQ(CardIconSize(Solid(25, 25, 0), 28), 25);
  EXPECT_EQ(CardIconSize(Solid(28, 28, 0), 28), 28);
  EXPECT_EQ(CardIconSize(Solid(64, 64, 0), 28), 28);
}

TEST(DragImageTest, CardsAreRoundedOnTheSurfaceWithTheirPanes) {
  DragCard card;
  card.first.title = L"Example page";
  const PixelImage plain = RenderDragCard(card, Palette(), 96);
  ASSERT_EQ(plain.width, 220);
  ASSERT_EQ(plain.height, 160);
  EXPECT_EQ(At(plain, 0, 0) >> 24, 0u);
  EXPECT_EQ(At(plain, 20, 80), 0xFFFAFAFAu);
  // The globe and the title darken the middle.
  int dark = 0;
  for (int y = 40; y < 120; ++y) {
    for (int x = 60; x < 160; ++x) dark += (At(plain, x, y) & 0xFF) < 160;
  }
  EXPECT_GT(dark, 20);
  EXPECT_EQ(RenderDragCard(card, Palette(), 144).width, 330);

  DragCard split;
  split.split = true;
  const PixelImage two = RenderDragCard(split, Palette(), 96);
  ASSERT_EQ(two.width, 280);
  EXPECT_EQ(At(two, 139, 80), 0xFFC80000u);
  // At 144 dpi the divider is 3 px, from 208 on.
  const PixelImage wide = RenderDragCard(split, Palette(), 144);
  EXPECT_EQ(At(wide, 208, 120), 0xFFC80000u);
  EXPECT_EQ(At(wide, 207, 120), 0xFFFAFAFAu);
  split.stacked = true;
  EXPECT_EQ(RenderDragCard(split, Palette(), 96).height, 280);

  DragCard captured;
  captured.capture = Solid(10, 10, 0xFF00FF00u);
  EXPECT_EQ(At(RenderDragCard(captured, Palette(), 96), 110, 80), 0xFF00FF00u);
}

TEST(DragImageTest, ASelectionsCountIsDrawnAtTheRowsRightEnd) {
  EXPECT_EQ(DragCountBadgeRect(200, 36, 96).left, 200 - 18 - 8);
  EXPECT_EQ(DragCountBadgeRect(200, 36, 96).top, 9);
  EXPECT_EQ(DragCountBadgeRect(200, 36, 144).right, 200 - 12);
  // Narrower than 26 px or lower than 18 px: no badge.
  EXPECT_EQ(DragCountBadgeRect(25, 36, 96).right, 0);
  EXPECT_EQ(DragCountBadgeRect(200, 17, 96).right, 0);

  HFONT font = CreateFontW(-12, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                           L"Segoe UI");
  auto inked = [&](int count, int w, int h) {
    PixelImage image = Solid(w, h, 0x00FFFFFFu);
    const PixelImage before = image;
    DrawDragCountBadge(&image, count, 96, font, RGB(0, 0, 255), RGB(255, 255, 255));
    int changed = 0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        if (At(image, x, y) != At(before, x, y)) {
          ++changed;
          EXPECT_EQ(At(image, x, y) >> 24, 0xFFu);
        }
      }
    }
    return std::make_pair(changed, image);
  };
  EXPECT_EQ(inked(1, 200, 36).first, 0);
  EXPECT_EQ(inked(5, 25, 36).first, 0);
  const auto [five, image] = inked(5, 200, 36);
  EXPECT_GT(five, 100);
  // The circle's centre holds the fill or the digit; outside the square
  // nothing changed.
  EXPECT_EQ(At(image, 200 - 8 - 18 - 1, 18), 0x00FFFFFFu);
  EXPECT_EQ(At(image, 200 - 8 - 17, 18) >> 24, 0xFFu);
  // "99+" covers more of the circle's fill than "5".
  int text5 = 0, text99 = 0;
  const auto many = inked(120, 200, 36).second;
  for (int y = 9; y < 27; ++y) {
    for (int x = 174; x < 192; ++x) {
      text5 += At(image, x, y) != 0xFF0000FFu;
      text99 += At(many, x, y) != 0xFF0000FFu;
    }
  }
  EXPECT_GT(text99, text5);
  DeleteObject(font);
}

TEST(DragImageTest, FollowsThePointerThenSlidesBackAndVanishes) {
  HWND owner = ixo_sidebar_test::CreatePopupOwner();
  ASSERT_TRUE(owner);
  CreateDragImage(owner, 96, PixelImage{}, 6, {0, 0}, {0, 0});
  EXPECT_FALSE(IsDragImageLive());
  EXPECT_EQ(DragImageWindowForTesting(), nullptr);

  CreateDragImage(owner, 96, Solid(200, 36, 0x00336699u), 6, {20, 10}, {300, 300});
  ASSERT_TRUE(IsDragImageLive());
  HWND window = DragImageWindowForTesting();
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  EXPECT_STREQ(name, kDragImageClass);
  EXPECT_TRUE(GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TRANSPARENT);
  RECT r{};
  GetWindowRect(window, &r);
  EXPECT_EQ(r.left, 280);
  EXPECT_EQ(r.top, 290);
  EXPECT_EQ(r.right - r.left, 200);
  MoveDragImage({400, 350});
  GetWindowRect(window, &r);
  EXPECT_EQ(r.left, 380);
  EXPECT_EQ(r.top, 340);

  DragCard card;
  card.first.title = L"Page";
  ShowDragCardImage(card, Palette(), {400, 350});
  EXPECT_EQ(DragImageModeForTesting(), 2);
  GetWindowRect(window, &r);
  EXPECT_EQ(r.left, 400 - 110);
  EXPECT_EQ(r.top, 350 - 120);

  EXPECT_DOUBLE_EQ(DragImageSlideEase(0.5), 0.875);
  SlideBackDragImage({50, 60, 250, 96});
  EXPECT_TRUE(DragImageSlidingForTesting());
  EXPECT_FALSE(IsDragImageLive());
  EXPECT_EQ(DragImageModeForTesting(), 0);
  // Requests after the slide began change nothing.
  MoveDragImage({900, 900});
  GetWindowRect(window, &r);
  EXPECT_LT(r.left, 900 - 20);
  EXPECT_TRUE(ixo_test::WaitForState([&] { return !IsWindow(window); },
                                     "the picture to slide back and go"));
  EXPECT_EQ(DragImageWindowForTesting(), nullptr);

  // The owner's destruction takes the picture with it.
  CreateDragImage(owner, 96, Solid(20, 20, 0), 6, {0, 0}, {10, 10});
  ASSERT_TRUE(IsDragImageLive());
  DestroyDragImageOf(nullptr);
  EXPECT_TRUE(IsDragImageLive());
  DestroyDragImageOf(owner);
  EXPECT_FALSE(IsDragImageLive());
  DestroyWindow(owner);
}

}  // namespace
}  // namespace ixo_client
