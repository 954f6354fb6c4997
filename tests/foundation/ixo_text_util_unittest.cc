/*
 * Pins the results of colour blending, whitespace trimming, ASCII lower-casing and path conversion
 * with fixed inputs and outputs.
 */
#include "ixo_text_util.h"

#include <gtest/gtest.h>

namespace ixo_client {
namespace {

TEST(IxoBlendRgbTest, MixesEachLowByteFlooredWithClampedWeight) {
  // The weight is the share of a out of 255, clamped to that range. At 51, the red FF of a gives
  // 255 * 51 / 255 = 0x33, and blue gets the remaining 204 parts of b, 0xCC.
  const struct {
    uint32_t a, b;
    int32_t weight;
    uint32_t expected;
  } cases[] = {
      {0xFFFFFF, 0x000000, 128, 0x808080},
      {0x123456, 0xABCDEF, 255, 0x123456},
      {0x123456, 0xABCDEF, 300, 0x123456},
      {0x123456, 0xABCDEF, 0, 0xABCDEF},
      {0x123456, 0xABCDEF, -5, 0xABCDEF},
      {0x0000FF, 0x000000, 1, 0x000001},
      {0x000000, 0x0000FF, 254, 0x000001},
      {0xFF00FF00, 0xFF0000FF, 255, 0x0000FF00},  // top byte always 0
      {0x80FFFFFF, 0x7F000000, 0, 0x00000000},
      {0xFF0000, 0x0000FF, 51, 0x3300CC},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BlendRgb(c.a, c.b, c.weight), c.expected)
        << std::hex << c.a << " " << c.b << " " << std::dec << c.weight;
  }
}

TEST(IxoTextUtilTest, TrimsRemoveOnlySpaceTabCrLf) {
  EXPECT_EQ(TrimNarrowWhitespace(" \t\r\n a b \n"), "a b");
  EXPECT_EQ(TrimNarrowWhitespace("\v\fx\v"), "\v\fx\v");
  EXPECT_EQ(TrimNarrowWhitespace(" \t "), "");
  EXPECT_EQ(TrimNarrowWhitespace(""), "");
  // Unicode spaces outside the four trimmed characters stay, here the no-break space.
  EXPECT_EQ(TrimWideWhitespace(L"\t\u00A0\n"), L"\u00A0");
  EXPECT_EQ(TrimWideWhitespace(L"\u3000x\u3000 "), L"\u3000x\u3000");
  EXPECT_EQ(TrimWideWhitespace(L"\r\n"), L"");
}

TEST(IxoTextUtilTest, LowerCasingChangesOnlyAsciiCapitals) {
  EXPECT_EQ(WideLowerCopy(L"\u00C4B"), L"\u00C4b");
  // In ASCII, @ comes just before A and [ just after Z, so a range wrong by one would change them.
  EXPECT_EQ(WideLowerCopy(L"AZ[@\u0410"), L"az[@\u0410");
  EXPECT_EQ(AsciiLowerCopy("HTTPS://Ex\xC3\x84"), "https://ex\xC3\x84");
  EXPECT_EQ(WideToUtf8Path(L"C:\\J\u00F6rg"), "C:\\J\xC3\xB6rg");
}

}  // namespace
}  // namespace ixo_client
