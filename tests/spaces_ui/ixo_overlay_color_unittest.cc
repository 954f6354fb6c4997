// Overlay colours for translucent surfaces: the alpha floors, the tinted
// composition, and a painted canvas rewritten into overlay pixels.
#include "ixo_overlay_color.h"
#include "ixo_shapes.h"
#include "ixo_spaces_strip_fixture.h"

#include <gtest/gtest.h>

namespace ixo_client {
namespace {

class OverlayColorTest : public ::testing::Test {
 protected:
  ~OverlayColorTest() override { SetMinimumOverlayAlpha(128); }
};

struct OverlayCase {
  const char* what;
  int floor;
  uint32_t target;
  uint32_t base;
  uint32_t expected;
};

TEST_F(OverlayColorTest, OverlayColorForTable) {
  const OverlayCase cases[] = {
      {"dark grey on black: the dark floor 204", 128, 0x202020, 0x000000, 0xCC202020},
      {"a higher floor only raises", 230, 0x202020, 0x000000, 0xE6202020},
      {"black on white needs full alpha", 128, 0x000000, 0xFFFFFF, 0xFF000000},
      {"white on white: the floor, channels equal to it", 128, 0xFFFFFF, 0xFFFFFF, 0x80808080},
      {"target equals a light base", 100, 0xE0E0E0, 0xE0E0E0,
       0x64000000u | (0xE0 - (0xE0 * 155 + 127) / 255) * 0x010101u},
      {"needed alpha above the floor", 128, 0x102030, 0xFFFFFF,
       0xEF001020},
      {"zero floor on a light base", 0, 0xFFFFFF, 0xFFFFFF, 0x00000000},
  };
  for (const OverlayCase& c : cases) {
    SCOPED_TRACE(c.what);
    SetMinimumOverlayAlpha(c.floor);
    EXPECT_EQ(OverlayColorFor(c.target, c.base), c.expected);
  }
}

// Of 0x102030 over white the channel 0x10 needs the most: 239 (0xEF).
TEST_F(OverlayColorTest, NeededAlphaIsTheLargestChannelsCeiling) {
  SetMinimumOverlayAlpha(0);
  const uint32_t o = OverlayColorFor(0x102030, 0xFFFFFF);
  EXPECT_EQ(o >> 24, 0xEFu);
  // Shown over white the overlay gives back the target.
  for (int shift : {0, 8, 16}) {
    const int c = (o >> shift) & 0xFF;
    const int shown = c + (255 * (255 - static_cast<int>(o >> 24)) + 127) / 255;
    EXPECT_NEAR(shown, (0x102030 >> shift) & 0xFF, 1);
  }
}

TEST_F(OverlayColorTest, TintedWithATransparentTintIsThePlainOverlayAtTheNeededAlpha) {
  SetMinimumOverlayAlpha(200);  // Plays no part here.
  EXPECT_EQ(OverlayColorForTinted(0x808080, 0xFFFFFF, 0, 0), 0x7F000000u);
  EXPECT_EQ(OverlayColorForTinted(0xFFFFFF, 0xFFFFFF, 0, 0), 0u);
  EXPECT_EQ(OverlayColorForTinted(0xFFFFFF, 0xFFFFFF, 0, 300) >> 24, 255u);  // Clamped.
}

// Content over a background, laid on the background's own overlay, shows the
// content's colour over the backdrop.
TEST_F(OverlayColorTest, TintedOverTheBaseOverlayShowsTheTarget) {
  for (uint32_t backdrop : {0x000000u, 0xFFFFFFu}) {
    const uint32_t background = backdrop ? 0xE8E4F0u : 0x302838u;
    const uint32_t tint = OverlayColorFor(background, backdrop);
    for (uint32_t target : {0x806040u, 0x10F0A0u, 0x000000u, 0xFFFFFFu}) {
      const uint32_t o = OverlayColorForTinted(target, background, tint, 0);
      const int alpha = static_cast<int>(o >> 24);
      for (int shift : {0, 8, 16}) {
        const int b = (backdrop >> shift) & 0xFF;
        const int shown = static_cast<int>((o >> shift) & 0xFF) + (b * (255 - alpha) + 127) / 255;
        EXPECT_NEAR(shown, static_cast<int>((target >> shift) & 0xFF), 2)
            << std::hex << target << " over " << background;
      }
    }
  }
}

class ComposeOverlayTest : public OverlayColorTest {
 protected:
  void SetUp() override { CreateDibCanvas(&canvas, 40, 30); }
  void TearDown() override { ReleaseDibCanvas(&canvas); }
  uint32_t Pixel(int x, int y) const { return canvas.pixels[y * canvas.width + x]; }
  static uint32_t Swapped(COLORREF c) {
    return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
  }
  DibCanvas canvas;
};

TEST_F(ComposeOverlayTest, FlatBackgroundBecomesOneOverlayAndContentIsLaidOverIt) {
  IxoPalette palette = ixo_test::TestPalette(/*dark=*/true);
  palette.stopCount = 1;
  palette.noise = 0;
  RECT all{0, 0, 40, 30};
  FillSolidRect(canvas.dc, &all, palette.background);
  RECT spot{10, 10, 12, 12};
  FillSolidRect(canvas.dc, &spot, RGB(250, 200, 20));
  ComposeOverlay(&canvas, palette, nullptr);
  const uint32_t flat = OverlayColorFor(Swapped(palette.background), 0x000000);
  EXPECT_EQ(Pixel(0, 0), flat);
  EXPECT_EQ(Pixel(39, 29), flat);
  EXPECT_EQ(Pixel(20, 5), flat);
  EXPECT_EQ(Pixel(10, 10),
            OverlayColorForTinted(0xFAC814, Swapped(palette.background), flat, 0));
  EXPECT_GE(Pixel(0, 0) >> 24, 204u);
}

TEST_F(ComposeOverlayTest, GradientRowsAndNoiseChangeTheBackgroundOverlay) {
  IxoPalette palette = ixo_test::TestPalette(/*dark=*/false);
  palette.stopCount = 2;
  palette.gradient[0] = RGB(255, 255, 255);
  palette.gradient[1] = RGB(120, 140, 220);
  palette.noise = 0;
  RECT all{0, 0, 40, 30};
  FillSolidRect(canvas.dc, &all, palette.background);
  ComposeOverlay(&canvas, palette, nullptr);
  const uint32_t top = Pixel(5, 0);
  const uint32_t bottom = Pixel(5, 29);
  EXPECT_EQ(top, OverlayColorFor(Swapped(palette.BackgroundAt(0.0)), 0xFFFFFF));
  EXPECT_EQ(bottom, OverlayColorFor(Swapped(palette.BackgroundAt(1.0)), 0xFFFFFF));
  EXPECT_NE(top, bottom);
  EXPECT_EQ(Pixel(0, 7), Pixel(39, 7));  // One colour per row.

  palette.stopCount = 1;
  palette.noise = 1.0;
  FillSolidRect(canvas.dc, &all, palette.background);
  ComposeOverlay(&canvas, palette, nullptr);
  const uint32_t flat = OverlayColorFor(Swapped(palette.background), 0xFFFFFF);
  int changed = 0;
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 40; ++x) {
      const NoisePair pair = LookupPairTable(x, y);
      const int k = static_cast<int>(pair.intensity * 0.28 + 0.5);
      EXPECT_EQ(Pixel(x, y) >> 24, flat >> 24);  // Noise never touches alpha.
      if (k == 0) {
        EXPECT_EQ(Pixel(x, y), flat);
      }
      if (Pixel(x, y) != flat) ++changed;
    }
  }
  EXPECT_GT(changed, 0);
}

}  // namespace
}  // namespace ixo_client
