#include "ixo_drop_badge.h"

#include <gtest/gtest.h>

#include "ixo_popup_owner.h"

namespace ixo_client {
namespace {

IxoPalette Palette() {
  IxoPalette palette;
  palette.raised = RGB(240, 240, 240);
  palette.border = RGB(120, 120, 120);
  palette.text = RGB(10, 10, 10);
  return palette;
}

uint32_t Pixel(const DropBadgePixels& image, int x, int y) {
  const uint8_t* p = image.pixels.data() + (static_cast<size_t>(y) * image.width + x) * 4;
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

TEST(DropBadgeTest, PillIsFilledOutlinedAndHoldsTheText) {
  for (int dpi : {96, 144}) {
    const DropBadgePixels image = RenderDropBadge(L"Move", dpi, Palette());
    ASSERT_FALSE(image.pixels.empty()) << dpi;
    EXPECT_EQ(image.height, MulDiv(22, dpi, 96)) << dpi;
    EXPECT_GT(image.width, image.height) << dpi;
    // The corners are outside the pill.
    EXPECT_EQ(Pixel(image, 0, 0) >> 24, 0u) << dpi;
    EXPECT_EQ(Pixel(image, image.width - 1, image.height - 1) >> 24, 0u) << dpi;
    // Inside its right end, past the text: the raised fill, opaque.
    EXPECT_EQ(Pixel(image, image.width - 5, image.height / 2),
              0xFFF0F0F0u)
        << dpi;
    // Dark text pixels on the left part.
    int dark = 0;
    for (int y = 0; y < image.height; ++y) {
      for (int x = MulDiv(8, dpi, 96); x < image.width / 2 + 4; ++x) {
        if ((Pixel(image, x, y) & 0xFF) < 100) ++dark;
      }
    }
    EXPECT_GT(dark, 5) << dpi;
  }
  // A longer text makes a wider pill.
  EXPECT_GT(RenderDropBadge(L"Move to window", 96, Palette()).width,
            RenderDropBadge(L"Move", 96, Palette()).width);
}

TEST(DropBadgeTest, RendersOnTextChangesOnlyAndSitsBelowRightOfThePointer) {
  HWND owner = ixo_sidebar_test::CreatePopupOwner();
  ASSERT_TRUE(owner);
  const int start = DropBadgeRenderCountForTesting();
  ShowDropBadge(owner, 144, {300, 200}, L"Move", Palette());
  ShowDropBadge(owner, 144, {320, 210}, L"Move", Palette());
  EXPECT_EQ(DropBadgeRenderCountForTesting(), start + 1);
  HWND badge = DropBadgeWindowForTesting();
  ASSERT_TRUE(badge);
  wchar_t name[64] = {};
  GetClassNameW(badge, name, 64);
  EXPECT_STREQ(name, kDropBadgeClass);
  EXPECT_TRUE(GetWindowLongPtrW(badge, GWL_EXSTYLE) & WS_EX_TRANSPARENT);
  EXPECT_EQ(SendMessageW(badge, WM_NCHITTEST, 0, 0), HTTRANSPARENT);
  RECT r{};
  GetWindowRect(badge, &r);
  EXPECT_EQ(r.left, 320 + 24);
  EXPECT_EQ(r.top, 210 + 30);
  EXPECT_EQ(r.bottom - r.top, 33);
  EXPECT_TRUE(IsWindowVisible(badge));

  ShowDropBadge(owner, 144, {320, 210}, L"Pin", Palette());
  EXPECT_EQ(DropBadgeRenderCountForTesting(), start + 2);
  HideDropBadge();
  EXPECT_FALSE(IsWindowVisible(badge));
  ShowDropBadge(owner, 144, {320, 210}, L"Pin", Palette());
  EXPECT_EQ(DropBadgeRenderCountForTesting(), start + 3);
  ShowDropBadge(owner, 144, {320, 210}, L"", Palette());
  EXPECT_FALSE(IsWindowVisible(badge));
  DestroyWindow(owner);
}

}  // namespace
}  // namespace ixo_client
