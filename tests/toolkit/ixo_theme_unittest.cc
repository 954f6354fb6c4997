/*
 * Pins the colour arithmetic and the palettes built on it. BlendRgb is the base operation:
 * MakePalette mixes a theme's tint and ink into its base with fixed weights, and the popover and
 * on-background variants work the roles out again for another surface. The rest covers theme
 * lookup, hex parsing, HSV conversion, contrast, gradients, noise and the choice of appearance.
 * Colours are COLORREFs, so a hex literal reads blue, green, red. The registry tests at the end
 * write to the current user's settings.
 */
#include "ixo_appearance.h"
#include "ixo_theme.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace ixo_client {
namespace {

// Equal channels make the byte order irrelevant.
COLORREF Grey(int v) { return RGB(v, v, v); }

// The weight is the first colour's share of 255, and the division truncates. In the last case red
// is (10 * 128 + 250 * 127) / 255 = 33030 / 255 = 129.5, giving 129, where rounding would give
// 130.
TEST(IxoThemeTest, BlendRgbWeighsFirstColourAndClampsTheWeight) {
  struct Case {
    COLORREF a, b;
    int w;
    COLORREF expected;
  } cases[] = {
      {0x000000, 0xFFFFFF, 222, Grey(33)},
      {0x000000, 0xFFFFFF, 255, 0x000000},
      {0x000000, 0xFFFFFF, 0, 0xFFFFFF},
      {0x000000, 0xFFFFFF, 300, 0x000000},   // clamped to 255
      {0x000000, 0xFFFFFF, -20, 0xFFFFFF},   // clamped to 0
      {RGB(10, 200, 99), RGB(250, 0, 1), 128, RGB((10 * 128 + 250 * 127) / 255,
                                                  (200 * 128) / 255, (99 * 128 + 127) / 255)},
  };
  for (const Case& c : cases) EXPECT_EQ(BlendRgb(c.a, c.b, c.w), c.expected) << c.w;
}

// The order is part of the contract, since the checks below it reach into the table by index.
TEST(IxoThemeTest, BuiltinTableHasTheEightThemesInOrder) {
  std::vector<std::string> ids;
  for (const IxoTheme& theme : BuiltinThemes()) ids.push_back(theme.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"pure", "mint", "mist", "aqua", "iris", "petal",
                                           "coral", "amber"}));
  const auto& themes = BuiltinThemes();
  EXPECT_EQ(themes[0].dark.accent, themes[2].dark.accent);
  // Read as blue, green, red this is red 255 with green and blue 102, the same tint that
  // ThemeTintHex writes as #FF6666.
  EXPECT_EQ(themes[6].light.tint, 0x6666FFu);
  EXPECT_EQ(themes[7].dark.accent, 0x33819Cu);
}

// The two lookups fail differently. FindTheme returns a reference, so an unknown id has to yield
// some theme, and that is pure. ThemeIdForName returns an empty string, which lets a caller tell
// that nothing matched. Both compare the whole name, so "mints" is no match for mint.
TEST(IxoThemeTest, FindThemeIsExactAndThemeIdForNameIgnoresCase) {
  EXPECT_STREQ(FindTheme("mint").id, "mint");
  EXPECT_STREQ(FindTheme("Mint").id, "pure");
  EXPECT_STREQ(FindTheme("").id, "pure");
  EXPECT_EQ(ThemeIdForName("Mint"), "mint");
  EXPECT_EQ(ThemeIdForName("MINT"), "mint");
  EXPECT_EQ(ThemeIdForName("cOrAl"), "coral");
  EXPECT_EQ(ThemeIdForName(""), "");
  EXPECT_EQ(ThemeIdForName("mints"), "");
}

// The text puts red first while COLORREF keeps red in the low byte, so the channels must be
// swapped on the way out. An unknown id gives the tint of pure.
TEST(IxoThemeTest, ThemeTintHexFormatsRedGreenBlue) {
  EXPECT_EQ(ThemeTintHex("pure"), "#FFFFFF");
  EXPECT_EQ(ThemeTintHex("coral"), "#FF6666");
  EXPECT_EQ(ThemeTintHex("mint"), "#8AE25A");
  EXPECT_EQ(ThemeTintHex("nope"), "#FFFFFF");
}

TEST(IxoThemeTest, ParseHexColorAcceptsSixDigitsOnly) {
  // Red 1A is the first pair in the text but the lowest byte of the result, hence 0x3C2B1A. The
  // leading hash is optional and letter case does not matter.
  COLORREF out = 0x123456;
  EXPECT_TRUE(ParseHexColor("#1a2B3c", &out));
  EXPECT_EQ(out, 0x3C2B1Au);
  out = 0;
  EXPECT_TRUE(ParseHexColor("1A2B3C", &out));
  EXPECT_EQ(out, 0x3C2B1Au);
  // These cover wrong lengths, a digit that is not hexadecimal, nothing after the hash, a doubled
  // hash and a leading space. The output must keep its old value each time, so a caller can
  // preload a default.
  for (const char* bad : {"#12345", "#1234567", "12345G", "", "#", "##123456", " 123456"}) {
    COLORREF untouched = 0xABCDEF;
    EXPECT_FALSE(ParseHexColor(bad, &untouched)) << bad;
    EXPECT_EQ(untouched, 0xABCDEFu) << bad;
  }
}

TEST(IxoThemeTest, PureLightPaletteAtSaturationZero) {
  IxoPalette p;
  MakePalette(&p, FindTheme("pure"), kAppearanceLight, 0);
  EXPECT_EQ(p.background, 0xFFFFFFu);
  // Black ink at weight 222 over white leaves 255 - 222 = 33, or 0x21 in each channel. The divider
  // uses weight 18 and leaves 237, or 0xED.
  EXPECT_EQ(p.text, 0x212121u);
  EXPECT_EQ(p.divider, 0xEDEDEDu);
  EXPECT_EQ(p.onAccent, 0xFFFFFFu);
  EXPECT_EQ(p.hover, Grey(255 * 244 / 255));
  EXPECT_EQ(p.shade, BlendRgb(0, 0xFFFFFF, 102));
  EXPECT_EQ(p.accentWash, BlendRgb(0xD5A43A, 0xFFFFFF, 36));
  EXPECT_EQ(p.accentHover, BlendRgb(0, 0xD5A43A, 26));
  EXPECT_EQ(p.card, 0xFFFFFFu);
  EXPECT_EQ(p.frameBackground, 0xF3F3F3u);
  EXPECT_EQ(p.stopCount, 1);
  // With a single stop the unused gradient entries still hold the background.
  EXPECT_EQ(p.gradient[2], p.background);
  EXPECT_FALSE(p.dark);
}

// Restates the derivation rules for each theme, so changing a weight in MakePalette means changing
// it here too. Most roles are ink mixed into the background, ink being black in light and white in
// dark.
TEST(IxoThemeTest, EveryThemeDerivesEveryRoleInBothAppearances) {
  for (const IxoTheme& theme : BuiltinThemes()) {
    for (bool dark : {false, true}) {
      for (int saturation : {0, 50, 100}) {
        IxoPalette p;
        MakePalette(&p, theme, dark ? kAppearanceDark : kAppearanceLight, saturation);
        const ThemeColors& c = dark ? theme.dark : theme.light;
        // Saturation 0, 50 and 100 become 0, 30 and 60, so the tint weighs 20 to 80 in the
        // background and 56 to 116 in the strong background.
        const int s = 3 * saturation / 5;
        const COLORREF ink = dark ? 0xFFFFFF : 0x000000;
        const COLORREF bg = BlendRgb(c.tint, c.base, 20 + s);
        // In dark the surface is a fixed grey that ignores the theme, so surface hover and pressed
        // colours are mixed against it and not against the tinted background.
        const COLORREF surface = dark ? 0x2B2B2B : c.base;
        SCOPED_TRACE(std::string(theme.id) + (dark ? " dark " : " light ") +
                     std::to_string(saturation));
        EXPECT_EQ(p.background, bg);
        EXPECT_EQ(p.backgroundStrong, BlendRgb(c.tint, c.base, 56 + s));
        EXPECT_EQ(p.card, dark ? 0x2B2B2Bu : 0xFFFFFFu);
        EXPECT_EQ(p.raised, dark ? BlendRgb(0xFFFFFF, bg, 77) : 0xFFFFFFu);
        EXPECT_EQ(p.hover, BlendRgb(ink, bg, dark ? 15 : 11));
        EXPECT_EQ(p.pressed, BlendRgb(ink, bg, dark ? 26 : 23));
        EXPECT_EQ(p.surfaceHover, BlendRgb(ink, surface, dark ? 15 : 11));
        EXPECT_EQ(p.surfacePressed, BlendRgb(ink, surface, dark ? 26 : 23));
        EXPECT_EQ(p.text, BlendRgb(ink, bg, dark ? 230 : 222));
        EXPECT_EQ(p.textSecondary, BlendRgb(ink, bg, 158));
        EXPECT_EQ(p.textTertiary, BlendRgb(ink, bg, 107));
        EXPECT_EQ(p.border, BlendRgb(ink, bg, dark ? 20 : 23));
        EXPECT_EQ(p.divider, BlendRgb(ink, bg, 18));
        EXPECT_EQ(p.surface, surface);
        EXPECT_EQ(p.accent, c.accent);
        EXPECT_EQ(p.ink, ink);
        EXPECT_EQ(p.frameBackground, dark ? 0x202020u : 0xF3F3F3u);
        EXPECT_EQ(p.accentHover, BlendRgb(ink, c.accent, 26));
        EXPECT_EQ(p.danger, dark ? 0x3A46E0u : 0x1C2BC4u);
        EXPECT_EQ(p.dangerHover, BlendRgb(ink, p.danger, 26));
        EXPECT_EQ(p.warning, dark ? 0x27A5D9u : 0x0080B0u);
        EXPECT_EQ(p.error, dark ? 0x5D5DE8u : 0x1E1EC0u);
        EXPECT_EQ(p.shade, BlendRgb(0, bg, dark ? 140 : 102));
        EXPECT_EQ(p.popupBackground, dark ? 0x2C2C2Cu : 0xF9F9F9u);
        EXPECT_EQ(p.sunken, dark ? 0x202020u : 0xF3F3F3u);
        EXPECT_EQ(p.borderStrong, BlendRgb(ink, bg, dark ? 41 : 23));
        // The wash lies on a card, so the accent is mixed into the card colour and not into the
        // background.
        EXPECT_EQ(p.accentWash, BlendRgb(c.accent, p.card, 36));
        EXPECT_EQ(p.hoverAlt, p.surfaceHover);
        EXPECT_EQ(p.pressedAlt, p.pressed);
        EXPECT_EQ(p.dark, dark);
        // Brightness in thousandths: the factors add up to 1000, so the limit of 151000
        // corresponds to grey level 151. Pure's light accent, red 58, green 164, blue 213, scores
        // 137892 and gets white text; a brighter accent gets near-black.
        const int weight = GetRValue(c.accent) * 299 + GetGValue(c.accent) * 587 +
                           GetBValue(c.accent) * 114;
        EXPECT_EQ(p.onAccent, weight < 151000 ? 0xFFFFFFu : 0x1A1A1Au);
      }
    }
  }
}

TEST(IxoThemeTest, SaturationIsClampedAndUnknownAppearanceIsLight) {
  const IxoTheme& mint = FindTheme("mint");
  IxoPalette low, zero, high, hundred, odd;
  MakePalette(&low, mint, kAppearanceLight, -5);
  MakePalette(&zero, mint, kAppearanceLight, 0);
  MakePalette(&high, mint, kAppearanceLight, 250);
  MakePalette(&hundred, mint, kAppearanceLight, 100);
  // 7 is no known appearance and is handled as light.
  MakePalette(&odd, mint, 7, 100);
  EXPECT_EQ(low.background, zero.background);
  EXPECT_EQ(low.background, BlendRgb(mint.light.tint, 0xFFFFFF, 20));
  EXPECT_EQ(high.background, hundred.background);
  // Saturation 250 is cut to 100, so the tint weight is 56 + 60 = 116.
  EXPECT_EQ(high.backgroundStrong, BlendRgb(mint.light.tint, 0xFFFFFF, 116));
  EXPECT_FALSE(odd.dark);
  EXPECT_EQ(odd.background, hundred.background);
}

TEST(IxoThemeTest, NearestThemeFollowsHueAndSendsGreysToPure) {
  // Greys have no hue to compare, so they go to pure whether mid-toned or almost black.
  EXPECT_EQ(NearestThemeId(0x808080), "pure");
  EXPECT_EQ(NearestThemeId(0x0A0A0A), "pure");
  EXPECT_EQ(NearestThemeId(RGB(255, 0, 0)), "coral");
  // This hue is about 106 degrees, close to the 99 degrees of the mint tint.
  EXPECT_EQ(NearestThemeId(RGB(100, 230, 60)), "mint");
  EXPECT_EQ(NearestThemeId(RGB(255, 160, 0)), "amber");
  EXPECT_EQ(NearestThemeId(RGB(90, 110, 255)), "iris");
}

TEST(IxoThemeTest, ContrastRatioFollowsWcag) {
  // The ratio is (L1 + 0.05) / (L2 + 0.05) with the lighter colour on top, so white on black gives
  // 1.05 / 0.05 = 21 and the order of the arguments makes no difference.
  EXPECT_NEAR(ContrastRatio(0xFFFFFF, 0x000000), 21.0, 1e-9);
  EXPECT_NEAR(ContrastRatio(0x777777, 0x777777), 1.0, 1e-12);
  EXPECT_NEAR(ContrastRatio(0x767676, 0xFFFFFF), 4.54, 0.01);
  EXPECT_DOUBLE_EQ(ContrastRatio(0x123456, 0xFEDCBA), ContrastRatio(0xFEDCBA, 0x123456));
}

TEST(IxoThemeTest, HsvConversionsRoundTripAndReduceHue) {
  const HsvColor red = RgbToHsv(RGB(255, 0, 0));
  EXPECT_DOUBLE_EQ(red.hue, 0.0);
  EXPECT_DOUBLE_EQ(red.saturation, 1.0);
  EXPECT_DOUBLE_EQ(red.value, 1.0);
  // The red sector gives -128 / 255 / 6, about -0.084, which is moved up by a full turn to 0.916
  // so that hue stays at or above 0.
  EXPECT_NEAR(RgbToHsv(RGB(255, 0, 128)).hue, 1.0 - 128.0 / 255 / 6, 1e-12);
  EXPECT_NEAR(HueOf(RGB(255, 0, 128)), 1.0 - 128.0 / 255 / 6, 1e-12);
  EXPECT_DOUBLE_EQ(HueOf(0x808080), 0.0);
  EXPECT_NEAR(HueOf(RGB(0, 0, 255)), 2.0 / 3.0, 1e-12);
  // The round trip has to be exact to the byte, also for black and white, which have no hue. The
  // struct and the three-number overload must agree.
  for (COLORREF c : {0x3A7BD5u, 0x00FF00u, 0x123456u, 0xFFFFFFu, 0x000000u, 0x8844CCu}) {
    EXPECT_EQ(HsvToRgb(RgbToHsv(c)), c) << std::hex << c;
    const HsvColor h = RgbToHsv(c);
    EXPECT_EQ(HsvToRgb(h.hue, h.saturation, h.value), c) << std::hex << c;
  }
  // Hue 1.5 is reduced to 0.5, cyan. Below, a NaN hue counts as 0, and saturation and value above
  // 1 are cut to 1.
  EXPECT_EQ(HsvToRgb(HsvColor{1.5, 1.0, 1.0}), RGB(0, 255, 255));
  EXPECT_EQ(HsvToRgb(HsvColor{NAN, 2.0, 1.0}), RGB(255, 0, 0));
  EXPECT_EQ(HsvToRgb(HsvColor{0.0, 0.0, 7.0}), 0xFFFFFFu);
}

// The first stop is the ground. The second is laid over it at 0.72 at the top, fading out at t =
// 0.52; the third fades in from t = 0.38 to 0.56 at the bottom. So 200 * 0.72 = 144 at the top,
// and 250 * 0.56 = 140 at the bottom.
TEST(IxoThemeTest, SampleGradientMixesStopsFromTopAndBottom) {
  const COLORREF stops[3] = {RGB(0, 0, 0), RGB(200, 100, 0), RGB(0, 0, 250)};
  for (double t : {0.0, 0.3, 0.7, 1.0}) EXPECT_EQ(SampleGradient(stops, 1, t), stops[0]);
  EXPECT_EQ(SampleGradient(stops, 2, 0.0), RGB(144, 72, 0));
  for (double t : {0.52, 0.6, 1.0}) EXPECT_EQ(SampleGradient(stops, 2, t), stops[0]);
  EXPECT_EQ(SampleGradient(stops, 3, 1.0), RGB(0, 0, 140));
  EXPECT_EQ(SampleGradient(stops, 3, 0.0), RGB(144, 72, 0));
  EXPECT_EQ(SampleGradient(stops, 3, 5.0), SampleGradient(stops, 3, 1.0));
  // Positions beyond 1 are cut to 1, and NaN counts as the top.
  EXPECT_EQ(SampleGradient(stops, 3, NAN), SampleGradient(stops, 3, 0.0));
  // t = 0.45: c = (0.07 / 0.52) * 0.72, b = (0.07 / 0.62) * 0.56.
  const double c = 0.07 / 0.52 * 0.72, b = 0.07 / 0.62 * 0.56;
  // The first mix is rounded to bytes before the third stop goes over it, and the expected value
  // must do the same. Here r = 19 and g = 10, and the final colour is (18, 9, 16).
  const int r = static_cast<int>(std::round(200 * c));
  const int g = static_cast<int>(std::round(100 * c));
  EXPECT_EQ(SampleGradient(stops, 3, 0.45),
            RGB(std::round(r - r * b), std::round(g - g * b), std::round(250 * b)));
  IxoPalette p;
  // Background and first stop differ on purpose: with one stop BackgroundAt has to return the
  // background and leave the gradient unread.
  p.background = 0x111111;
  p.gradient[0] = stops[0];
  p.gradient[1] = stops[1];
  p.gradient[2] = stops[2];
  p.stopCount = 1;
  EXPECT_EQ(p.BackgroundAt(0.0), 0x111111u);
  p.stopCount = 2;
  EXPECT_EQ(p.BackgroundAt(0.0), RGB(144, 72, 0));
}

TEST(IxoThemeTest, PopoverPaletteUsesPopupBackgroundAndMakesAccentLegible) {
  IxoPalette source;
  MakePalette(&source, FindTheme("aqua"), kAppearanceLight, 40);
  IxoPalette pop;
  MakePopoverPalette(&pop, source);
  const COLORREF s = source.popupBackground;
  EXPECT_EQ(pop.background, s);
  EXPECT_EQ(pop.surface, s);
  // Ink roles are mixed again from the popup colour, while danger and the accent wash are carried
  // over from the source.
  EXPECT_EQ(pop.text, BlendRgb(0, s, 222));
  EXPECT_EQ(pop.raised, BlendRgb(0, s, 23));
  EXPECT_EQ(pop.borderStrong, BlendRgb(0, s, 23));
  EXPECT_EQ(pop.danger, source.danger);
  EXPECT_EQ(pop.accentWash, source.accentWash);
  // Aqua's light accent is too pale on the popup colour; ink is mixed in
  // until it reaches 4.5, and not one step further.
  ASSERT_LT(ContrastRatio(source.accent, s), 4.5);
  EXPECT_GE(ContrastRatio(pop.accent, s), 4.5);
  // Finds the smallest ink weight that yields the chosen accent. The loop relies on that accent
  // being a mix of black and the source accent. One step less ink must fall short of 4.5, which
  // proves the accent was darkened no more than needed.
  int k = 1;
  while (BlendRgb(0, source.accent, k) != pop.accent) ++k;
  EXPECT_LT(ContrastRatio(BlendRgb(0, source.accent, k - 1), s), 4.5);

  IxoPalette dark;
  MakePalette(&dark, FindTheme("pure"), kAppearanceDark, 0);
  dark.accent = 0xFFFFFF;  // already legible on 0x2C2C2C
  MakePopoverPalette(&pop, dark);
  EXPECT_EQ(pop.accent, 0xFFFFFFu);
  EXPECT_EQ(pop.text, BlendRgb(0xFFFFFF, 0x2C2C2C, 230));
}

// The appearance comes from the background passed in, not from the source: a light palette placed
// on 0x202020 turns dark with white ink. Accent, popup background and shade are copied from the
// source.
TEST(IxoThemeTest, PaletteOnBackgroundPicksInkByContrast) {
  IxoPalette source;
  MakePalette(&source, FindTheme("iris"), kAppearanceLight, 30);
  IxoPalette on;
  PaletteOnBackground(&on, source, 0x202020);
  EXPECT_TRUE(on.dark);
  EXPECT_EQ(on.ink, 0xFFFFFFu);
  EXPECT_EQ(on.card, 0x202020u);
  EXPECT_EQ(on.text, BlendRgb(0xFFFFFF, 0x202020, 230));
  EXPECT_EQ(on.raised, BlendRgb(0xFFFFFF, 0x202020, 77));
  EXPECT_EQ(on.borderStrong, BlendRgb(0xFFFFFF, 0x202020, 41));
  EXPECT_EQ(on.accentWash, BlendRgb(source.accent, 0x202020, 36));
  EXPECT_EQ(on.accent, source.accent);
  EXPECT_EQ(on.popupBackground, source.popupBackground);
  EXPECT_EQ(on.shade, source.shade);
  PaletteOnBackground(&on, source, 0xE0E0E0);
  EXPECT_FALSE(on.dark);
  EXPECT_EQ(on.ink, 0u);
  EXPECT_EQ(on.raised, 0xFFFFFFu);
  EXPECT_EQ(on.hover, BlendRgb(0, 0xE0E0E0, 11));
}

TEST(IxoThemeTest, HighContrastPaletteMapsSystemColours) {
  // All seven values differ, so a role taken from the wrong system colour shows up. Two of them
  // are just one apart, which is enough for an exact comparison.
  const SystemColours c{0x000000, 0xFFFFFF, 0x00FFFF, 0x000001, 0x00FF00, 0x808080, 0x101010};
  IxoPalette p;
  HighContrastPalette(&p, c);
  EXPECT_EQ(p.background, c.window);
  EXPECT_EQ(p.sunken, c.window);
  EXPECT_EQ(p.raised, c.buttonFace);
  EXPECT_EQ(p.pressedAlt, c.buttonFace);
  EXPECT_EQ(p.text, c.windowText);
  EXPECT_EQ(p.error, c.windowText);
  EXPECT_EQ(p.divider, c.grayText);
  EXPECT_EQ(p.danger, c.highlight);
  EXPECT_EQ(p.onAccent, c.highlightText);
  EXPECT_EQ(p.dangerHover, c.hotLight);
  EXPECT_EQ(p.gradient[0], 0u);
  EXPECT_TRUE(p.dark);
  // White followed by zeros turns the dark flag off again, so it depends on the colours and is not
  // fixed for high contrast.
  HighContrastPalette(&p, SystemColours{0xFFFFFF, 0, 0, 0, 0, 0, 0});
  EXPECT_FALSE(p.dark);
}

TEST(IxoThemeTest, NoiseTableRepeatsEvery128PixelsAndIsFixed) {
  // 130 and 2 are the same column modulo 128.
  const NoisePair a = LookupPairTable(130, 1);
  const NoisePair b = LookupPairTable(2, 1);
  EXPECT_EQ(a.intensity, b.intensity);
  EXPECT_EQ(a.lighten, b.lighten);
  // The table is stored row by row, so pixel (7, 5) is at 5 * 128 + 7. Its top byte is the
  // intensity, and bit 23 says whether to lighten.
  const uint32_t word = NoiseTexture()[5 * 128 + 7];
  EXPECT_EQ(LookupPairTable(7, 5).intensity, word >> 24);
  // Column -121 must wrap to 7 and row 261 to 5. A plain C++ remainder would leave -121 negative.
  EXPECT_EQ(LookupPairTable(7 - 128, 5 + 256).lighten, ((word >> 23) & 1) != 0);
}

TEST(IxoAppearanceTest, NamesAndParsing) {
  EXPECT_STREQ(AppearanceName(1), "light");
  EXPECT_STREQ(AppearanceName(2), "dark");
  EXPECT_STREQ(AppearanceName(0), "system");
  EXPECT_STREQ(AppearanceName(7), "system");
  // 9 is no appearance, so its survival shows that a failed parse does not write the output.
  // Parsing respects letter case.
  int out = 9;
  EXPECT_FALSE(ParseAppearance("Dark", &out));
  EXPECT_EQ(out, 9);
  EXPECT_TRUE(ParseAppearance("dark", &out));
  EXPECT_EQ(out, 2);
  EXPECT_TRUE(ParseAppearance("system", &out));
  EXPECT_EQ(out, 0);
}

// Works on the current user's own registry hive. Removing the value after each test keeps a stored
// setting from leaking into the next one.
class IxoAppearanceRegistryTest : public ::testing::Test {
 protected:
  static constexpr const wchar_t* kPath =
      L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
  void TearDown() override {
    HKEY key;
    // A missing key needs no cleanup, so failing to open it is ignored.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kPath, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
      RegDeleteValueW(key, L"AppsUseLightTheme");
      RegCloseKey(key);
    }
  }
  // Creates the key when absent. ASSERT_EQ needs a function returning void, and on failure it
  // leaves just this helper, not the calling test.
  void Store(DWORD type, const void* data, DWORD size) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kPath, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, L"AppsUseLightTheme", 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(key);
  }
};

TEST_F(IxoAppearanceRegistryTest, OnlyADwordZeroMeansDark) {
  // Clears the value first, so the opening check sees it absent, which counts as light.
  TearDown();
  EXPECT_FALSE(SystemPrefersDark());
  const DWORD zero = 0, one = 1;
  Store(REG_DWORD, &zero, sizeof(zero));
  EXPECT_TRUE(SystemPrefersDark());
  IxoPalette p;
  // With the system appearance the palette follows the registry, so it turns dark while the zero
  // is stored.
  MakePalette(&p, FindTheme("pure"), kAppearanceSystem, 0);
  EXPECT_TRUE(p.dark);
  Store(REG_DWORD, &one, sizeof(one));
  EXPECT_FALSE(SystemPrefersDark());
  // The text "0" and its terminator take 4 bytes, as many as a DWORD, yet the value must not count
  // as a dark setting.
  Store(REG_SZ, L"0", 4);
  EXPECT_FALSE(SystemPrefersDark());
}

}  // namespace
}  // namespace ixo_client
