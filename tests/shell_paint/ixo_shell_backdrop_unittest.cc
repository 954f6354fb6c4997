/*
 * Runs the backdrop compositing over plain pixel arrays, with no window involved. A test fills a
 * buffer the way painted chrome would look, with alpha 0 throughout, lets ComposeShellBackdrop()
 * or ComposeFloatingSidebarImage() rewrite it in place, and reads single pixels back. Pixels are
 * stored row by row at y * width + x, with alpha in the top byte, then red, green and blue. The
 * remaining tests cover the grain formula, the overlay's alpha floor and the reuse of the back
 * buffer.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ixo_overlay_color.h"
#include "ixo_shell_backdrop.h"
#include "ixo_shell_paint_fixture.h"

namespace ixo_client {
namespace {

constexpr int kW = 600;
constexpr int kH = 400;

// A COLORREF keeps red in its low byte while a 32-bit DIB pixel keeps blue there, so the two are
// swapped. RGB(0x12, 0x34, 0x56) becomes 0x00123456, with alpha 0.
uint32_t Px(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

class ShellBackdropTest : public ::testing::Test {
 protected:
  // A buffer painted with the palette's flat background, a chrome mark in the
  // sidebar and a page colour over the content.
  std::vector<uint32_t> Buffer(const IxoShellLayout& l, const IxoPalette& p) const {
    std::vector<uint32_t> bits(kW * kH, Px(p.background));
    for (int y = l.content.top; y < l.content.bottom; ++y) {
      for (int x = l.content.left; x < l.content.right; ++x) bits[y * kW + x] = 0x00336699;
    }
    // One pixel at x 20, y 100 that is not plain background, standing in for drawn chrome. Tests
    // that expect a pure row colour must keep away from it.
    bits[100 * kW + 20] = 0x00102030;
    return bits;
  }
  // Stores the address of the layout, which therefore has to outlive the compose call.
  BackdropInput Input(const IxoShellLayout& l, const IxoPalette& p) const {
    BackdropInput in;
    in.layout = &l;
    in.palette = p;
    return in;
  }
};

TEST_F(ShellBackdropTest, FlatPaletteOnAnOpaqueWindowChangesNothing) {
  const IxoShellLayout l = LayoutFor(kIxoShellLayoutBalanced, kW, kH);
  const IxoPalette p = ThemePalette(1);
  std::vector<uint32_t> bits = Buffer(l, p);
  const std::vector<uint32_t> before = bits;
  ComposeShellBackdrop(bits.data(), kW, kH, Input(l, p));
  // Compares the whole buffer, so even the alpha bytes must still be 0.
  EXPECT_EQ(bits, before);
}

TEST_F(ShellBackdropTest, OpaquePassLaysTheGradientUnderTheSidebarOnly) {
  const IxoShellLayout l = LayoutFor(kIxoShellLayoutBalanced, kW, kH);
  IxoPalette p = TintedSpacePalette();
  // Grain would shift the channels, and the rows below are compared exactly.
  p.noise = 0;
  std::vector<uint32_t> bits = Buffer(l, p);
  ComposeShellBackdrop(bits.data(), kW, kH, Input(l, p));
  for (int y : {0, kH / 2, kH - 1}) {
    // The position runs from 0 on the first row to 1 on the last, hence the division by kH - 1:
    // row 200 of 400 sits at 200 / 399, about 0.501.
    const uint32_t row = Px(p.BackgroundAt(y / double(kH - 1))) | 0xFF000000u;
    EXPECT_EQ(bits[y * kW + 5], row) << y;
  }
  // The chrome mark is laid over its row colour, still opaque.
  EXPECT_EQ(bits[100 * kW + 20] >> 24, 0xFFu);
  // The page side is left as painted.
  EXPECT_EQ(bits[(kH / 2) * kW + l.content.left + 10], 0x00336699u);
}

TEST_F(ShellBackdropTest, GrainStaysWithinItsStrengthAroundTheRowColour) {
  const IxoShellLayout l = LayoutFor(kIxoShellLayoutBalanced, kW, kH);
  const IxoPalette p = TintedSpacePalette();
  std::vector<uint32_t> bits = Buffer(l, p);
  ComposeShellBackdrop(bits.data(), kW, kH, Input(l, p));
  // The largest shift a channel may take, for an intensity of 255. With noise 0.6 it is 0.6 * 255
  // * 0.28 + 0.5 = 43.34, cut to 43.
  const int maxK = static_cast<int>(p.noise * 255 * 0.28 + 0.5);
  int changed = 0;
  // These rows avoid the chrome mark on row 100, so the ungrained colour is the gradient's alone.
  for (int y = 150; y < 160; ++y) {
    const uint32_t row = Px(p.BackgroundAt(y / double(kH - 1))) | 0xFF000000u;
    for (int x = 0; x < 60; ++x) {
      const uint32_t got = bits[y * kW + x];
      EXPECT_EQ(got, ApplyGrain(row, p.noise, x, y));
      for (int shift : {0, 8, 16}) {
        const int d = int((got >> shift) & 0xFF) - int((row >> shift) & 0xFF);
        EXPECT_LE(std::abs(d), maxK);
      }
      changed += got != row;
    }
  }
  // Without this the test would also pass if no grain were applied at all.
  EXPECT_GT(changed, 0);
}

TEST(ShellGrainTest, FormulaMatchesTheNoiseTable) {
  for (const POINT pt : {POINT{0, 0}, POINT{17, 3}, POINT{127, 127}, POINT{200, 130}}) {
    const NoisePair n = LookupPairTable(pt.x, pt.y);
    // Adding 0.5 before the cast rounds to the nearest integer: an intensity of 100 gives 14 +
    // 0.5, so k is 14.
    const int k = static_cast<int>(0.5 * n.intensity * 0.28 + 0.5);
    const uint32_t c = 0xFF804020u;
    const uint32_t got = ApplyGrain(c, 0.5, pt.x, pt.y);
    // k is the weight of white or black laid over the colour; black adds nothing, so w is 0. With
    // k = 14 and red 0x80, lightening gives (3570 + 241 * 128 + 127) / 255 = 135 and darkening
    // gives 121.
    const int w = n.lighten ? k * 255 : 0;
    EXPECT_EQ((got >> 16) & 0xFF, uint32_t((w + (255 - k) * 0x80 + 127) / 255));
    EXPECT_EQ(got & 0xFF, uint32_t((w + (255 - k) * 0x20 + 127) / 255));
    EXPECT_EQ(got >> 24, 0xFFu);
  }
}

TEST_F(ShellBackdropTest, TranslucentCardPassClearsThePageAndKeepsTheCardOpaque) {
  const IxoShellLayout l = LayoutFor(kIxoShellLayoutBalanced, kW, kH, true);
  const IxoPalette p = ThemePalette(1);
  std::vector<uint32_t> bits = Buffer(l, p);
  // Buffer() paints only background, page and mark, so the header row has to be filled here before
  // the pass can treat it as part of the card.
  const RECT& h = l.contentHeader;
  for (int y = h.top; y < h.bottom; ++y) {
    for (int x = h.left; x < h.right; ++x) bits[y * kW + x] = Px(p.surface);
  }
  BackdropInput in = Input(l, p);
  in.translucent = true;
  ComposeShellBackdrop(bits.data(), kW, kH, in);
  // The page pixel loses its colour as well as its alpha: 0x00336699 becomes 0.
  EXPECT_EQ(bits[(kH / 2) * kW + l.content.left + 10], 0u);
  // The sidebar takes the translucent background.
  EXPECT_EQ(bits[(kH / 2) * kW + 5], OverlayColorFor(Px(p.background), 0xFFFFFF));
  // The header row's top-left corner is rounded: its corner pixel shows the
  // backdrop, the row itself is opaque.
  EXPECT_LT(bits[h.top * kW + h.left] >> 24, 0xFFu);
  // 40 px in and 20 px down, clear of the rounded corner tested above.
  const int hx = l.contentHeader.left + 40;
  EXPECT_EQ(bits[(l.contentHeader.top + 20) * kW + hx] >> 24, 0xFFu);
}

TEST_F(ShellBackdropTest, TranslucentSlideFrameWithoutMarginIsMadeOpaque) {
  const IxoShellLayout l = LayoutFor(kIxoShellLayoutBalanced, kW, kH);
  const IxoPalette p = ThemePalette(2);
  std::vector<uint32_t> bits = Buffer(l, p);
  BackdropInput in = Input(l, p);
  in.translucent = true;
  in.slideFrame = true;
  ComposeShellBackdrop(bits.data(), kW, kH, in);
  // ASSERT ends the test at the first bad pixel instead of reporting up to 240000 of them.
  for (uint32_t px : bits) ASSERT_EQ(px >> 24, 0xFFu);
  // With slideFrame set the page is kept, not cleared as in the ordinary translucent pass; only
  // its alpha changes.
  EXPECT_EQ(bits[(kH / 2) * kW + l.content.left + 10], 0xFF336699u);
}

TEST_F(ShellBackdropTest, PerformanceAddressFieldStaysOpaqueInsideItsRoundedShape) {
  const IxoShellLayout l = LayoutFor(kIxoShellLayoutPerformance, kW, kH);
  const IxoPalette p = ThemePalette(1);
  std::vector<uint32_t> bits = Buffer(l, p);
  const RECT& f = l.urlField;
  for (int y = f.top; y < f.bottom; ++y) {
    for (int x = f.left; x < f.right; ++x) bits[y * kW + x] = 0x00FAFAFA;
  }
  BackdropInput in = Input(l, p);
  in.translucent = true;
  ComposeShellBackdrop(bits.data(), kW, kH, in);
  // The centre is far from the corners, so it shows the field's own opacity without any edge
  // blending.
  const POINT c = Centre(f);
  EXPECT_EQ(bits[c.y * kW + c.x] >> 24, 0xFFu);
  // The field's very corner pixel lies outside the rounded shape: it blends.
  EXPECT_LT(bits[f.top * kW + f.left] >> 24, 0xFFu);
}

TEST_F(ShellBackdropTest, HeaderOverlayNeverDropsBelow85WhileThePageColourFadesIn) {
  const IxoShellLayout l = LayoutFor(kIxoShellLayoutBalanced, kW, kH, true);
  const IxoPalette p = ThemePalette(1);
  for (double amount : {0.0, 0.2, 0.6, 1.0}) {
    std::vector<uint32_t> bits = Buffer(l, p);
    BackdropInput in = Input(l, p);
    in.translucent = true;
    in.headerTinted = true;
    // The input asks for no minimum itself, so the bound of 85 has to come from the compositing.
    in.floorAlpha = 0;
    in.pageAmount = amount;
    in.chromePageColor = RGB(240, 200, 120);
    ComposeShellBackdrop(bits.data(), kW, kH, in);
    const uint32_t header = bits[(l.contentHeader.top + 20) * kW + l.contentHeader.left + 40];
    // The bound is the larger of 85 and the fade's own alpha. Amount 0.2 gives only 51, so 85
    // holds; 0.6 gives 153 and 1.0 gives 255.
    EXPECT_GE(header >> 24, std::max(85u, uint32_t(255 * amount + 0.5)) ) << amount;
  }
}

TEST(OverlayColorWithFloorTest, DarkBaseRaisesTheFloorTo204) {
  EXPECT_GE(OverlayColorWithFloor(RGB(40, 40, 40), RGB(0, 0, 0), 0, 0) >> 24, 204u);
  EXPECT_LT(OverlayColorWithFloor(RGB(250, 250, 250), RGB(255, 255, 255), 0, 0) >> 24, 204u);
  // The third argument raises the minimum: at 255 even a light base, which stays under 204 without
  // it, becomes opaque.
  EXPECT_EQ(OverlayColorWithFloor(RGB(250, 250, 250), RGB(255, 255, 255), 255, 0) >> 24, 255u);
}

TEST(ShellBackBufferTest, IsRemadeOnlyWhenTheSizeChanges) {
  IxoShellBackBuffer buffer;
  // A zero size is raised to 1 x 1, so the caller still gets a usable DC.
  HDC first = buffer.Ensure(nullptr, 0, 0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(buffer.width(), 1);
  EXPECT_EQ(buffer.height(), 1);
  ASSERT_NE(buffer.Ensure(nullptr, 300, 200), nullptr);
  uint32_t* bits = buffer.bits();
  // Asking for the same size again must return the same DC and leave the pixel pointer valid.
  EXPECT_EQ(buffer.Ensure(nullptr, 300, 200), buffer.dc());
  EXPECT_EQ(buffer.bits(), bits);
  EXPECT_EQ(buffer.width(), 300);
}

}  // namespace
}  // namespace ixo_client

namespace ixo_client {
namespace {

TEST(FloatingSidebarImageTest, TranslucentRowsMixWithThePanelBase) {
  IxoPalette p;
  MakePalette(&p, FindTheme("pure"), 1, 10);
  std::vector<uint32_t> bits(100 * 50, Px(p.background));
  bits[10 * 100 + 10] = 0x00202020;
  ComposeFloatingSidebarImage(bits.data(), 100, 50, 80, p, /*translucent=*/true, 128, RECT{});
  const uint32_t bg = Px(p.background), base = Px(p.popupBackground);
  // Works out the expected mix per channel, with weight 128 for the painted colour and 127 for the
  // popup background, plus 127 to round. Channels of 200 and 100 give (25600 + 12700 + 127) / 255
  // = 150. The result is opaque although the pass is translucent.
  uint32_t mixed = 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    mixed |= ((((bg >> shift) & 0xFF) * 128 + ((base >> shift) & 0xFF) * 127 + 127) / 255)
             << shift;
  }
  EXPECT_EQ(bits[30 * 100 + 5], mixed);
  EXPECT_EQ(bits[10 * 100 + 10] >> 24, 0xFFu);
  // Beyond the client width the image is left as painted.
  EXPECT_EQ(bits[30 * 100 + 90], bg);
}

TEST(FloatingSidebarImageTest, FlatOpaquePaletteIsLeftAlone) {
  IxoPalette p;
  MakePalette(&p, FindTheme("pure"), 2, 10);
  // Any one colour will do here, since the test only asks whether the pass writes anything.
  std::vector<uint32_t> bits(20 * 20, 0x00445566);
  const std::vector<uint32_t> before = bits;
  ComposeFloatingSidebarImage(bits.data(), 20, 20, 20, p, false, 128, RECT{});
  EXPECT_EQ(bits, before);
}

}  // namespace
}  // namespace ixo_client
