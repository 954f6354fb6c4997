/*
 * Follows the trash glyph from its timeline to the screen: the pose for a time, the coverage mask
 * rasterized from that pose, and the mask blended onto a 32-bit bitmap in a given colour. Times
 * run from 0 to 1 over 30 frames, and the geometry lives in a 60-unit square, so a 60 px mask has
 * one pixel per unit. The drawing test takes the rasterizer's own mask as its reference for which
 * pixels must be inked.
 */
#include "ixo_trash_glyph.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ixo_client {
namespace {

TEST(TrashGlyphTest, TimelineHitsItsKeyFrames) {
  // -1 and 2 lie outside the timeline and must give the same rest pose as its two ends.
  for (double rest : {-1.0, 0.0, 1.0, 2.0}) {
    const TrashGlyphPose pose = TrashGlyphPoseAt(rest);
    EXPECT_EQ(pose.lidAngleDegrees, 0) << rest;
    EXPECT_EQ(pose.lidPivot, 17.8125) << rest;
    EXPECT_EQ(pose.canScale, 1) << rest;
    EXPECT_EQ(pose.stripeOpacity, 1) << rest;
  }
  EXPECT_NEAR(TrashGlyphPoseAt(0.35).lidAngleDegrees, -18, 1e-9);
  EXPECT_NEAR(TrashGlyphPoseAt(0.35).lidPivot, 15.9375, 1e-9);
  EXPECT_NEAR(TrashGlyphPoseAt(0.4).stripeOpacity, 0.3, 1e-9);
  EXPECT_NEAR(TrashGlyphPoseAt(0.45).canScale, 0.94, 1e-9);
  // Halfway through the lid's way back.
  EXPECT_NEAR(TrashGlyphPoseAt((10.5 + 9.75) / 30).lidAngleDegrees, -9, 1e-6);
  EXPECT_NEAR(TrashEase(0.5), 0.5, 1e-9);
  EXPECT_LT(TrashEase(0.25), 0.25);
}

TEST(TrashGlyphTest, MaskStrokesLinesOfAThirdOfTheirUnitsWidth) {
  const std::vector<uint8_t> mask = RasterizeTrashGlyph(-1, 24);
  ASSERT_EQ(mask.size(), 24u * 24u);
  // Column 17 above the can crosses the lid only: 3 units of 24/60 px make
  // 1.2 px of ink.
  int ink = 0;
  for (int row = 0; row < 9; ++row) ink += mask[row * 24 + 17];
  EXPECT_NEAR(ink / 255.0, 1.2, 0.02);
  EXPECT_EQ(RasterizeTrashGlyph(0.5, 1).size(), 1u);
  EXPECT_TRUE(RasterizeTrashGlyph(0.5, 0).empty());
  // The same call gives the same bytes.
  EXPECT_EQ(RasterizeTrashGlyph(0.3, 24), RasterizeTrashGlyph(0.3, 24));
}

TEST(TrashGlyphTest, TheLidTipsOpenAboutItsRaisedLeftEnd) {
  const std::vector<uint8_t> rest = RasterizeTrashGlyph(0, 60);
  const std::vector<uint8_t> open = RasterizeTrashGlyph(0.35, 60);
  auto at = [](const std::vector<uint8_t>& mask, int x, int y) { return mask[y * 60 + x]; };
  // The left end moved up by 1.875 units.
  EXPECT_EQ(at(rest, 15, 15), 0);
  EXPECT_GT(at(open, 15, 15), 128);
  // The right end swung up to about (43.5, 6.7).
  EXPECT_EQ(at(rest, 43, 6), 0);
  EXPECT_GT(at(open, 43, 6), 128);
  EXPECT_EQ(at(open, 44, 17), 0);
  // The stripes fade: at frame 12 they are at 30 %.
  const std::vector<uint8_t> faded = RasterizeTrashGlyph(0.4, 60);
  EXPECT_EQ(at(rest, 26, 34), 255);
  // 30 % of 255 is 76.5, so rounding either way passes.
  EXPECT_NEAR(at(faded, 26, 34), 77, 1);
}

TEST(TrashGlyphTest, DrawBlendsTheGlyphInTheColour) {
  BITMAPINFO info{};
  // The negative height makes the bitmap top-down, so px[i] and mask[i] are the same pixel.
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), 24, -24, 1, 32, BI_RGB};
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_TRUE(bitmap);
  HGDIOBJ old = SelectObject(dc, bitmap);
  auto* px = static_cast<uint32_t*>(bits);
  std::fill(px, px + 24 * 24, 0x00FFFFFFu);
  DrawTrashGlyph(dc, {0, 0, 24, 24}, RGB(200, 0, 0), 0);
  // GDI may batch drawing calls; without the flush the bits could be read before the glyph is in
  // them.
  GdiFlush();
  const std::vector<uint8_t> mask = RasterizeTrashGlyph(0, 24);
  int inked = 0;
  for (int i = 0; i < 24 * 24; ++i) {
    const uint32_t p = px[i];
    const int red = (p >> 16) & 0xFF, green = (p >> 8) & 0xFF;
    // Partly covered edge pixels are left unchecked; only full ink and bare background have exact
    // values here.
    if (mask[i] == 255) {
      EXPECT_EQ(red, 200) << i;
      EXPECT_EQ(green, 0) << i;
      ++inked;
    } else if (mask[i] == 0) {
      EXPECT_EQ(p & 0xFFFFFF, 0xFFFFFFu) << i;
    }
  }
  // Without this the loop would also pass on a mask that has no full pixel.
  EXPECT_GT(inked, 0);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

}  // namespace
}  // namespace ixo_client
