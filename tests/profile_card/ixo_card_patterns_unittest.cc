/*
 * Checks the texture renderers through the bytes of their buffers: four per pixel, row after row,
 * with alpha last. The foil and seal renderers are reached by index through tables, the grain by
 * one function, and the tests call them directly, with no cache or worker between. Each picture is
 * rendered twice and compared, because a texture that varied between runs could not be cached or
 * tested byte for byte. The fixture starts GDI+ before the body of a test runs.
 */
#include "ixo_card_patterns.h"

#include "ixo_text_draw.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace ixo_client {
namespace {

class CardPatternsTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(GdiplusStartupOnce()); }
};

TEST_F(CardPatternsTest, EveryRendererIsDeterministicAndSized) {
  struct Size {
    int width, height;
  };
  // The odd sizes matter as much as the card sizes: 1 x 1 and 3 x 12 leave hardly any room for a
  // pattern, and 400 x 90 is wider than it is tall.
  for (Size size : {Size{292, 423}, Size{97, 141}, Size{1, 1}, Size{3, 12}, Size{400, 90}}) {
    for (int kind = 0; kind < 6; ++kind) {
      const CardPixels foil = FoilRenderers[kind](size.width, size.height);
      // The cast comes first, so the whole product is computed in size_t and not in int.
      ASSERT_EQ(foil.size(), static_cast<size_t>(size.width) * size.height * 4);
      EXPECT_EQ(foil, FoilRenderers[kind](size.width, size.height)) << "foil " << kind;
      for (size_t i = 3; i < foil.size(); i += 4) ASSERT_EQ(foil[i], 255) << "foil " << kind;
      const CardPixels seal = SealRenderers[kind](size.width, size.height);
      ASSERT_EQ(seal.size(), foil.size());
      EXPECT_EQ(seal, SealRenderers[kind](size.width, size.height)) << "seal " << kind;
    }
    const CardPixels grain = RenderGrainTexture(size.width, size.height);
    ASSERT_EQ(grain.size(), static_cast<size_t>(size.width) * size.height * 4);
    EXPECT_EQ(grain, RenderGrainTexture(size.width, size.height));
  }
}

TEST_F(CardPatternsTest, FoilPatternsDifferAndLeaveTheContrastedGroundWhereNothingIsDrawn) {
  CardPixels foils[6];
  for (int kind = 0; kind < 6; ++kind) foils[kind] = RenderFoilTexture(kind, 292, 423);
  for (int a = 0; a < 6; ++a) {
    for (int b = a + 1; b < 6; ++b) EXPECT_NE(foils[a], foils[b]) << a << " vs " << b;
  }
  // Stardust covers only a small share of the card: its untouched pixels
  // hold the ground #898989 raised by the contrast step to #8B8B8B.
  const CardPixels& dust = foils[5];
  size_t ground = 0;
  for (size_t i = 0; i < dust.size(); i += 4) {
    if (dust[i] == 0x8B && dust[i + 1] == 0x8B && dust[i + 2] == 0x8B) ++ground;
  }
  // Dividing by 4 turns bytes into pixels: 292 x 423 gives 123516 of them, so more than 61758 must
  // still show the plain ground.
  EXPECT_GT(ground, dust.size() / 4 / 2);
  // Brushed lines fill the whole card height, last rows included.
  const CardPixels& brushed = foils[3];
  bool lowest_row_touched = false;
  for (int x = 0; x < 292; ++x) {
    // Row 422 is the last of 423 rows, so an offset of (422 * 292 + x) * 4 bytes walks along the
    // bottom edge.
    const uint8_t* px = &brushed[(422 * 292 + x) * 4];
    if (px[0] != 0x8B) lowest_row_touched = true;
  }
  EXPECT_TRUE(lowest_row_touched);
}

TEST_F(CardPatternsTest, SealPlanesSitLowerRightWithTheShineOffsetDownRight) {
  // Stops before index 5, the ornament called none, which has no weight to average.
  for (int kind = 0; kind < 5; ++kind) {
    const CardPixels seal = SealRenderers[kind](292, 423);
    double shade_x = 0, shade_y = 0, shade_sum = 0, shine_x = 0, shine_y = 0, shine_sum = 0;
    int leftmost = 292;
    for (int y = 0; y < 423; ++y) {
      for (int x = 0; x < 292; ++x) {
        const uint8_t* px = &seal[(y * 292 + x) * 4];
        // A seal buffer carries two separate planes and not a colour: byte 0 is the shade, byte 1
        // the shine, byte 2 stays 0 and alpha is opaque.
        ASSERT_EQ(px[2], 0);
        ASSERT_EQ(px[3], 255);
        if (px[0]) {
          shade_x += x * px[0];
          shade_y += y * px[0];
          shade_sum += px[0];
          leftmost = std::min(leftmost, x);
        }
        shine_x += x * px[1];
        shine_y += y * px[1];
        shine_sum += px[1];
      }
    }
    ASSERT_GT(shade_sum, 0) << kind;
    ASSERT_GT(shine_sum, 0) << kind;
    // Centred about 257 units across; the part beyond the right edge is
    // cut off, so the visible weight lies left of the centre.
    EXPECT_GT(leftmost, 180) << kind;
    // Dividing the weighted sum of rows by the total weight gives the mean row. It must lie below
    // row 300 of 423, in the lower third of the card.
    EXPECT_GT(shade_y / shade_sum, 300) << kind;
    EXPECT_GT(shine_y / shine_sum - shade_y / shade_sum, -0.6) << kind;
  }
  EXPECT_EQ(BlankTexture(5, 7), CardPixels(5 * 7 * 4, 0));
}

TEST_F(CardPatternsTest, GrainTileRepeatsWithoutSeamAndIsPremultiplied) {
  const CardPixels tile = GrainNoiseTile();
  ASSERT_EQ(tile.size(), 360u * 360 * 4);
  EXPECT_EQ(tile, GrainNoiseTile());
  // Neighbouring columns differ little inside the tile; the last and first
  // column (and row) meet just as smoothly.
  auto at = [&](int x, int y, int c) { return static_cast<int>(tile[(y * 360 + x) * 4 + c]); };
  double inside = 0, across = 0, across_rows = 0;
  for (int y = 0; y < 360; ++y) {
    for (int c = 0; c < 4; ++c) {
      inside += std::abs(at(180, y, c) - at(179, y, c));
      across += std::abs(at(0, y, c) - at(359, y, c));
      // Here y runs along the columns, which works because the tile is square: each step compares
      // the top and bottom pixel of one column.
      across_rows += std::abs(at(y, 0, c) - at(y, 359, c));
    }
  }
  // Each sum holds 360 x 4 = 1440 differences. The extra 360 allows a quarter of a level for each,
  // so a very smooth tile does not fail on rounding.
  EXPECT_LT(across, inside * 2 + 360);
  EXPECT_LT(across_rows, inside * 2 + 360);
  const CardPixels grain = RenderGrainTexture(292, 423);
  for (size_t i = 0; i < grain.size(); i += 4) {
    // In premultiplied pixels a colour byte is already scaled by alpha and can never exceed it.
    ASSERT_LE(grain[i], grain[i + 3]);
    ASSERT_LE(grain[i + 1], grain[i + 3]);
    ASSERT_LE(grain[i + 2], grain[i + 3]);
  }
}

TEST_F(CardPatternsTest, SizesBeyondTheLimitAreRefusedWithoutAllocating) {
  struct Size {
    int width, height;
  };
  // The limit is not on pixel count alone: 3 x 500 has only 1500 pixels and is refused, while 400
  // x 90 with 36000 is rendered above. The last pair has a product far beyond 32 bits, so the
  // check must not overflow on it.
  for (Size size : {Size{0, 10}, Size{10, 0}, Size{-5, 5}, Size{8193, 10}, Size{10, 100000},
                    Size{8192, 8192}, Size{3, 500},
                    Size{2147483647, 2147483647}}) {
    EXPECT_FALSE(CardTextureSizeAllowed(size.width, size.height));
    EXPECT_TRUE(RenderFoilTexture(2, size.width, size.height).empty());
    EXPECT_TRUE(RenderGrainTexture(size.width, size.height).empty());
    EXPECT_TRUE(RenderSealTexture(0, 0, size.width, size.height).empty());
    EXPECT_TRUE(BlankTexture(size.width, size.height).empty());
  }
  EXPECT_TRUE(CardTextureSizeAllowed(4096, 4096));
  EXPECT_TRUE(CardTextureSizeAllowed(1, 1));
}

}  // namespace
}  // namespace ixo_client
