// Extension icons and badges as the popover and the shelf draw them.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ixo_extension_icons.h"

namespace ixo_client {
namespace {

// The expected greys fit lightening towards the pixel's own alpha, which is white in premultiplied
// form, not towards 255. Luma 43 at alpha 128 gives 43 + (128 - 43) / 5 = 60, and luma 53 at alpha
// 255 gives 53 + 40 = 93. The fully transparent pixel therefore stays 0.
TEST(IxoExtensionIconsTest, GreyOutLightensTowardsWhiteAndKeepsAlpha) {
  const struct {
    uint8_t b, g, r, a;
    uint8_t grey;
  } cases[] = {
      {0, 0, 255, 255, 93},     // luma 53
      {255, 255, 255, 255, 255},
      {0, 0, 0, 0, 0},
      {100, 50, 0, 128, 60},    // luma 43
      {0, 0, 0, 255, 51},       // black lightens a fifth
  };
  std::vector<uint8_t> pixels;
  for (const auto& c : cases) pixels.insert(pixels.end(), {c.b, c.g, c.r, c.a});
  const std::vector<uint8_t> out = GrayscaleIconPixels(pixels);
  ASSERT_EQ(out.size(), pixels.size());
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(out[i * 4], cases[i].grey) << i;
    EXPECT_EQ(out[i * 4 + 1], cases[i].grey) << i;
    EXPECT_EQ(out[i * 4 + 2], cases[i].grey) << i;
    EXPECT_EQ(out[i * 4 + 3], cases[i].a) << i;
  }
}

TEST(IxoExtensionIconsTest, ShrinkAveragesEachBoxAndTruncates) {
  // 4 x 4 in four 2 x 2 quadrants; the top-left one mixes 10 and 11.
  std::vector<uint8_t> src(4 * 4 * 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      // Outside the top-left quadrant the factor is 2 at top right, 3 at bottom left and 4 at
      // bottom right, giving 80, 120 and 160. Distinct values per box show up any swap of rows and
      // columns.
      const uint8_t v = static_cast<uint8_t>(x < 2 && y < 2 ? (x == 0 && y == 0 ? 11 : 10)
                                                            : 40 * (1 + (x >= 2) + 2 * (y >= 2)));
      for (int c = 0; c < 4; ++c) src[(y * 4 + x) * 4 + c] = v;
    }
  }
  const std::vector<uint8_t> out = ShrinkIconPixels(src.data(), 4, 4, 2);
  ASSERT_EQ(out.size(), 2u * 2 * 4);
  EXPECT_EQ(out[0], 10);        // (11 + 10 + 10 + 10) / 4 truncated
  EXPECT_EQ(out[4], 80);        // top right
  EXPECT_EQ(out[8], 120);       // bottom left
  EXPECT_EQ(out[12 + 3], 160);  // bottom right, alpha too

  // A source smaller than the cell repeats its pixel; a bad one gives nothing.
  const uint8_t one[4] = {1, 2, 3, 4};
  const std::vector<uint8_t> grown = ShrinkIconPixels(one, 1, 1, 3);
  ASSERT_EQ(grown.size(), 3u * 3 * 4);
  // Index (9 - 1) * 4 + 2 = 34 is the third channel of the last of nine pixels, so the single
  // source pixel has to reach the far corner.
  EXPECT_EQ(grown[(3 * 3 - 1) * 4 + 2], 3);
  EXPECT_TRUE(ShrinkIconPixels(nullptr, 1, 1, 3).empty());
  EXPECT_TRUE(ShrinkIconPixels(one, 0, 1, 3).empty());
}

TEST(IxoExtensionIconsTest, BadgeLabelKeepsFourCharacters) {
  EXPECT_EQ(BadgeLabel(L"123456"), L"1234");
  // The emoji is a surrogate pair, two wchar_t units that count as one character. The label keeps
  // five units here; cutting at four units would lose the c.
  EXPECT_EQ(BadgeLabel(L"\xD83D\xDE00" L"abcd"), L"\xD83D\xDE00" L"abc");
  EXPECT_EQ(BadgeLabel(L"ab"), L"ab");
  EXPECT_EQ(BadgeLabel(L""), L"");
}

TEST(IxoExtensionIconsTest, BadgeSitsBeyondTheIconsLowerRight) {
  // The badge's right and bottom edges pass the icon's by 4 px at 96 dpi (28 + 4 = 32) and by 8 px
  // at 192 dpi (36). The label 20 wide gives a badge 24 wide in both rows.
  const RECT icon{10, 10, 28, 28};
  const struct {
    SIZE label;
    int dpi;
    RECT badge;
  } cases[] = {
      {{6, 10}, 96, {21, 21, 32, 32}},  // at least 11 x 11
      {{20, 13}, 96, {8, 19, 32, 32}},
      {{20, 13}, 192, {12, 23, 36, 36}},
  };
  for (const auto& c : cases) {
    const RECT r = BadgeRect(icon, c.label, c.dpi);
    EXPECT_EQ(r.left, c.badge.left) << c.label.cx << "@" << c.dpi;
    EXPECT_EQ(r.top, c.badge.top) << c.label.cx << "@" << c.dpi;
    EXPECT_EQ(r.right, c.badge.right) << c.label.cx << "@" << c.dpi;
    EXPECT_EQ(r.bottom, c.badge.bottom) << c.label.cx << "@" << c.dpi;
  }
}

TEST(IxoExtensionIconsTest, BadgeIsFilledInItsColourAndRestoresTheDc) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = 64;
  // A negative height makes the bitmap top-down, so pixels[y * 64 + x] counts rows from the top as
  // the RECTs do.
  info.bmiHeader.biHeight = -64;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(bitmap, nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  auto* pixels = static_cast<uint32_t*>(bits);
  std::fill(pixels, pixels + 64 * 64, 0x00FFFFFFu);
  const RECT icon{10, 10, 28, 28};

  ExtensionActionState action;
  DrawExtensionBadge(dc, icon, action, nullptr, 96);  // No text: nothing drawn.
  for (int i = 0; i < 64 * 64; ++i) ASSERT_EQ(pixels[i] & 0xFFFFFF, 0xFFFFFFu) << i;

  action.badgeText = L"7";
  action.badgeBackground = RGB(0xFF, 0, 0);
  // Known text state is set beforehand, so the two checks after the draw can tell whether the DC
  // came back as it was handed over.
  SetTextColor(dc, RGB(1, 2, 3));
  SetBkMode(dc, OPAQUE);
  DrawExtensionBadge(dc, icon, action, nullptr, 96);
  // GDI may batch drawing calls, so they are flushed before the bitmap's memory is read directly.
  GdiFlush();
  EXPECT_EQ(GetTextColor(dc), RGB(1, 2, 3));
  EXPECT_EQ(GetBkMode(dc), OPAQUE);
  // The pill's top middle is filled; beyond its lower right corner is not.
  RECT measured{};
  DrawTextW(dc, L"7", 1, &measured, DT_CALCRECT | DT_NOPREFIX | DT_SINGLELINE);
  const RECT badge = BadgeRect(icon, SIZE{measured.right, measured.bottom}, 96);
  EXPECT_EQ(badge.right, 32);
  // A 32-bit DIB keeps red in bits 16 to 23 while a COLORREF keeps it in the low byte, so
  // RGB(0xFF, 0, 0) reads back as 0xFF0000. The mask drops the unused top byte.
  EXPECT_EQ(pixels[(badge.top + 1) * 64 + (badge.left + badge.right) / 2] & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(pixels[(badge.bottom + 1) * 64 + badge.right + 1] & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(pixels[(badge.top - 2) * 64 + (badge.left + badge.right) / 2] & 0xFFFFFF,
            0xFFFFFFu);

  // The old bitmap goes back first because GDI does not delete a bitmap that is still selected
  // into a DC.
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

}  // namespace
}  // namespace ixo_client
