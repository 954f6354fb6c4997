/*
 * Pins the numbers behind SpaceTheme: how stored values are clamped, how hue offsets give the
 * extra colours of a harmony, and how saturation and appearance set HSL lightness.
 * SpaceTheme::Make is the usual way in, its arguments being hue, saturation, brightness, harmony,
 * opacity and colour saturation. The With... methods return changed copies, and MakeSpacePalette
 * turns a theme into palette roles. The reverse direction is covered too, from a colour, a legacy
 * theme, a wheel point or a stored dictionary back to a theme. Byte colours are COLORREFs, so hex
 * literals read blue, green, red.
 */
#include "ixo_appearance.h"
#include "ixo_json_value.h"
#include "ixo_space_theme.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ixo_client {
namespace {

// Reads the hue back from a swatch already rounded to bytes, in the light appearance. The rounding
// shifts the hue slightly, which is why callers compare with a tolerance of 0.01.
double HueOfSwatch(const SpaceTheme& t, int i) { return RgbToHsv(t.SwatchAt(i, false)).hue; }

TEST(IxoSpaceThemeTest, HarmonyNamesParseAndCount) {
  const char* names[] = {"single", "analogous", "complementary", "splitComplementary",
                         "analogousThree"};
  // Index i ties the name, the parsed value and the colour count together, so the two arrays must
  // stay in the numeric order of the harmonies.
  const int counts[] = {1, 2, 2, 3, 3};
  for (int i = 0; i < 5; ++i) {
    EXPECT_STREQ(HarmonyName(i), names[i]);
    int out = -1;
    EXPECT_TRUE(ParseHarmony(names[i], &out));
    EXPECT_EQ(out, i);
    EXPECT_EQ(SpaceTheme::Make(0, 0.5, 1, i, 0.5, 0.5).ColorCount(), counts[i]);
  }
  // An index outside 0 to 4, on either side, falls back to the single harmony.
  EXPECT_STREQ(HarmonyName(9), "single");
  EXPECT_STREQ(HarmonyName(-1), "single");
  // 7 is no harmony, so finding it again shows that a failed parse leaves the output alone. The
  // capital A is what makes the name unknown.
  int out = 7;
  EXPECT_FALSE(ParseHarmony("Analogous", &out));
  EXPECT_EQ(out, 7);
  EXPECT_EQ(SpaceTheme::Make(0, 0.5, 1, 12, 0.5, 0.5).ColorCount(), 1);
  // Several harmonies share a colour count, so this mapping has to choose: two colours mean
  // complementary rather than analogous, and three mean split complementary rather than the
  // three-colour analogous one. Counts below 2 give single, and 9 is treated like 3.
  EXPECT_EQ(HarmonyForColorCount(0), 0);
  EXPECT_EQ(HarmonyForColorCount(1), 0);
  EXPECT_EQ(HarmonyForColorCount(2), 2);
  EXPECT_EQ(HarmonyForColorCount(3), 3);
  EXPECT_EQ(HarmonyForColorCount(9), 3);
}

TEST(IxoSpaceThemeTest, HueOffsetsPerHarmony) {
  // Offsets are fractions of a full turn, so 40 degrees is 40 / 360. Index 2 gives twice the step
  // although an analogous theme has just two colours.
  EXPECT_DOUBLE_EQ(HarmonyHueOffset(kHarmonyAnalogous, 1), 40.0 / 360.0);
  EXPECT_DOUBLE_EQ(HarmonyHueOffset(kHarmonyAnalogous, 2), 80.0 / 360.0);
  EXPECT_DOUBLE_EQ(HarmonyHueOffset(kHarmonyComplementary, 1), 0.5);
  EXPECT_DOUBLE_EQ(HarmonyHueOffset(kHarmonySplitComplementary, 1), 150.0 / 360.0);
  EXPECT_DOUBLE_EQ(HarmonyHueOffset(kHarmonySplitComplementary, 2), 210.0 / 360.0);
  // 1 / 9 of a turn is 40 degrees; the two extra colours sit on either side of the main one.
  EXPECT_DOUBLE_EQ(HarmonyHueOffset(kHarmonyAnalogousThree, 1), 1.0 / 9.0);
  EXPECT_DOUBLE_EQ(HarmonyHueOffset(kHarmonyAnalogousThree, 2), -1.0 / 9.0);
  EXPECT_DOUBLE_EQ(HarmonyHueOffset(kHarmonySingle, 2), 0.0);
  EXPECT_DOUBLE_EQ(HarmonyHueOffset(kHarmonyComplementary, 0), 0.0);
}

TEST(IxoSpaceThemeTest, StoredValuesAreClampedAndHueWrapped) {
  // Each argument breaks a different rule: hue 1.25 wraps to 0.25, saturation 2.0 is cut to 1,
  // brightness -1.0 is raised to 0, and a NaN opacity becomes 0 instead of spreading through later
  // arithmetic.
  const SpaceTheme t = SpaceTheme::Make(1.25, 2.0, -1.0, 1, NAN, 0.4);
  EXPECT_DOUBLE_EQ(t.hue, 0.25);
  EXPECT_DOUBLE_EQ(t.saturation, 1.0);
  EXPECT_DOUBLE_EQ(t.brightness, 0.0);
  EXPECT_DOUBLE_EQ(t.opacity, 0.0);
  EXPECT_DOUBLE_EQ(t.colorSaturation, 0.4);
  EXPECT_DOUBLE_EQ(t.noise, 0.0);
  EXPECT_FALSE(t.hasPresetLightness);
  // 0.1 - 0.3 is -0.2, which wraps up to 0.8; the tolerance absorbs binary rounding.
  EXPECT_NEAR(SpaceTheme::Make(0.1, 0, 0, 0, 0, 0).WithHueShift(-0.3).hue, 0.8, 1e-12);
  EXPECT_DOUBLE_EQ(t.WithNoise(3).noise, 1.0);
  EXPECT_DOUBLE_EQ(t.WithOpacity(-2).opacity, 0.0);
  EXPECT_DOUBLE_EQ(t.WithBrightness(0.3).brightness, 0.3);
  EXPECT_EQ(t.WithHarmony(4).harmony, 4);
}

TEST(IxoSpaceThemeTest, SwatchUsesHslAtTheAppearanceLightness) {
  // Hue 0, full colour saturation, saturation 0: light L = 0.575, dark 0.02.
  const SpaceTheme t = SpaceTheme::Make(0.0, 0.0, 1, 0, 0.5, 1.0);
  EXPECT_EQ(t.SwatchAt(0, false), RGB(255, 38, 38));  // q = 1, p = 0.15
  // At lightness 0.02 with full colour saturation the HSL terms are q = 0.04 and p = 0, and 0.04 *
  // 255 = 10.2 gives red 10.
  EXPECT_EQ(t.SwatchAt(0, true), RGB(10, 0, 0));
  // Saturation 1 is the other end of both ranges: light runs from 0.575 to 0.97, dark from 0.02 to
  // 0.425.
  const SpaceTheme top = t.WithSaturation(1.0);
  EXPECT_NEAR(top.Lightness(false), 0.97, 1e-12);
  EXPECT_NEAR(top.Lightness(true), 0.425, 1e-12);
  const SpaceTheme comp = SpaceTheme::Make(0.0, 0.5, 1, kHarmonyComplementary, 0.5, 0.8);
  EXPECT_NEAR(HueOfSwatch(comp, 1), 0.5, 0.01);
  const SpaceTheme three = SpaceTheme::Make(0.5, 0.5, 1, kHarmonyAnalogousThree, 0.5, 0.8);
  EXPECT_NEAR(HueOfSwatch(three, 1), 0.5 + 1.0 / 9, 0.01);
  EXPECT_NEAR(HueOfSwatch(three, 2), 0.5 - 1.0 / 9, 0.01);
}

TEST(IxoSpaceThemeTest, BlendWeightFollowsOpacity) {
  struct Case {
    double opacity;
    bool dark;
    int weight;
  } cases[] = {
      {0.0, false, 92},   // m 0.2, a 0.36
      {1.0, false, 223},  // m 0.75, a 0.875
      {0.0, true, static_cast<int>(std::round((0.2 + 0.8 * 0.35 * 0.2) * 255))},
      {1.0, true, static_cast<int>(std::round((0.75 + 0.25 * 0.35 * 0.5) * 255))},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SpaceTheme::Make(0.3, 0.5, 1, 0, c.opacity, 0.7).BlendWeight(c.dark), c.weight)
        << c.opacity << " " << c.dark;
  }
}

// A layer carries its own colour and alpha. Composited over white in light, or black in dark, it
// has to look the same as the swatch mixed in at strength m; at opacity 0.4, for example, m is
// 0.42.
TEST(IxoSpaceThemeTest, LayerColourOverBaseReproducesTheSpaceColourAtStrength) {
  for (bool dark : {false, true}) {
    for (double opacity : {0.0, 0.4, 1.0}) {
      const SpaceTheme t = SpaceTheme::Make(0.6, 0.7, 1, 0, opacity, 0.9);
      const SpaceLayer layer = t.LayerAt(0, dark);
      const double m = 0.2 + 0.55 * opacity;
      const COLORREF c = t.SwatchAt(0, dark);
      const double base = dark ? 0.0 : 1.0;
      const double channels[3] = {layer.r, layer.g, layer.b};
      const int bytes[3] = {GetRValue(c), GetGValue(c), GetBValue(c)};
      for (int i = 0; i < 3; ++i) {
        const double over = channels[i] * layer.alpha + base * (1 - layer.alpha);
        const double wanted = (bytes[i] / 255.0) * m + base * (1 - m);
        // The swatch is rounded to bytes and the layer is not, so they may differ by half a byte
        // step, scaled by m like the swatch itself.
        EXPECT_NEAR(over, wanted, 0.5 / 255 * m + 1e-9);
      }
    }
  }
}

TEST(IxoSpaceThemeTest, ColourlessSpacesTakeThePureAccent) {
  EXPECT_EQ(SpaceTheme::Make(0.4, 0.5, 1, 0, 0.5, 0.0).Accent(false), 0xD5A43Au);
  // A colour saturation of 0.01 still counts as colourless, and so does a saturation of 0 however
  // strong the colour saturation is, as the next check shows.
  EXPECT_EQ(SpaceTheme::Make(0.4, 0.5, 1, 0, 0.5, 0.01).Accent(true), 0x99701Eu);
  EXPECT_EQ(SpaceTheme::Make(0.4, 0.0, 1, 0, 0.5, 0.8).Accent(true), 0x99701Eu);
  // A coloured space keeps its hue but takes a fixed HSV saturation and value, 0.65 and 0.60 in
  // light. Red is then 0.60 * 255 = 153, and the other channels are 153 * 0.35 = 53.55, rounded to
  // 54.
  EXPECT_EQ(SpaceTheme::Make(0.0, 0.5, 1, 0, 0.5, 0.8).Accent(false),
            HsvToRgb(HsvColor{0.0, 0.65, 0.60}));
  EXPECT_EQ(SpaceTheme::Make(0.0, 0.5, 1, 0, 0.5, 0.8).Accent(false), RGB(153, 54, 54));
  EXPECT_EQ(SpaceTheme::Make(0.5, 0.5, 1, 0, 0.5, 0.8).Accent(true),
            HsvToRgb(HsvColor{0.5, 0.50, 0.85}));
}

TEST(IxoSpaceThemeTest, SpacePaletteHasOneStopPerHarmonyColour) {
  const IxoTheme& pure = FindTheme("pure");
  for (int harmony = 0; harmony <= 4; ++harmony) {
    const SpaceTheme t = SpaceTheme::Make(0.3, 0.6, 1, harmony, 0.5, 0.8).WithNoise(0.4);
    for (bool dark : {false, true}) {
      IxoPalette p;
      MakeSpacePalette(&p, pure, dark ? kAppearanceDark : kAppearanceLight, t);
      const int w = t.BlendWeight(dark);
      const COLORREF base = dark ? pure.dark.base : pure.light.base;
      SCOPED_TRACE(std::to_string(harmony) + (dark ? " dark" : " light"));
      EXPECT_EQ(p.dark, dark);
      // BlendRgb gives its first colour w parts of 255, so w is the share of the space colour and
      // the rest is the base of the pure theme.
      EXPECT_EQ(p.background, BlendRgb(t.ColorAt(0, dark), base, w));
      EXPECT_EQ(p.backgroundStrong, p.background);
      EXPECT_EQ(p.accent, t.Accent(dark));
      EXPECT_EQ(p.stopCount, t.ColorCount());
      EXPECT_EQ(p.gradient[0], p.background);
      // Gradient entries beyond the colour count repeat the background, so all three hold a usable
      // colour whatever stopCount says.
      EXPECT_EQ(p.gradient[1],
                t.ColorCount() >= 2 ? BlendRgb(t.ColorAt(1, dark), base, w) : p.background);
      EXPECT_EQ(p.gradient[2],
                t.ColorCount() == 3 ? BlendRgb(t.ColorAt(2, dark), base, w) : p.background);
      EXPECT_DOUBLE_EQ(p.noise, 0.4);
    }
  }
}

// Inverting the light rule means saturation = (L - 0.575) / 0.395. Here L is 0.575 + 0.395 * 0.3 =
// 0.6935 before rounding to bytes, and one byte step of lightness moves the result by about 0.01,
// hence the loose tolerances.
TEST(IxoSpaceThemeTest, FromRgbInvertsTheLightnessRule) {
  const SpaceTheme t = SpaceTheme::Make(0.55, 0.3, 1, 0, 0.5, 0.6);
  const COLORREF light = t.SwatchAt(0, false);
  const SpaceTheme back = SpaceTheme::FromColorref(light, false);
  EXPECT_NEAR(back.hue, 0.55, 0.01);
  EXPECT_NEAR(back.saturation, 0.3, 0.02);
  EXPECT_NEAR(back.colorSaturation, 0.6, 0.03);
  // A colour holds neither opacity nor harmony, so the conversion supplies 0.5 and single.
  EXPECT_DOUBLE_EQ(back.opacity, 0.5);
  EXPECT_EQ(back.harmony, 0);
  const SpaceTheme dark = SpaceTheme::FromColorref(t.SwatchAt(0, true), true);
  EXPECT_NEAR(dark.saturation, 0.3, 0.03);
  // Black has lightness 0, below the light range, so the inverse would be negative and is clamped
  // to 0.
  const double black[3] = {0, 0, 0};
  EXPECT_DOUBLE_EQ(SpaceTheme::FromRgb(black, false).saturation, 0.0);
}

TEST(IxoSpaceThemeTest, PresetColoursKeepOrSpreadTheirLightness) {
  // White lies above the 0.97 top of the light range, so its own lightness is kept as it is.
  const SpaceTheme white = SpaceTheme::FromPresetColor(0xFFFFFF);
  EXPECT_TRUE(white.hasPresetLightness);
  EXPECT_TRUE(white.preservesPresetLightness);
  EXPECT_DOUBLE_EQ(white.presetLightness, 1.0);
  EXPECT_DOUBLE_EQ(white.Lightness(false), 1.0);
  EXPECT_EQ(white.SwatchAt(0, false), 0xFFFFFFu);
  // Mid grey is not kept: it gets saturation 0.5, at which the lightness is still 128 / 255 rather
  // than the ordinary 0.7725.
  const SpaceTheme grey = SpaceTheme::FromPresetColor(0x808080);
  EXPECT_FALSE(grey.preservesPresetLightness);
  EXPECT_NEAR(grey.saturation, 0.5, 1e-9);
  EXPECT_NEAR(grey.Lightness(false), 128.0 / 255, 1e-9);
  // Changing the saturation clears the flag that holds the lightness in place.
  EXPECT_FALSE(white.WithSaturation(0.2).preservesPresetLightness);
}

TEST(IxoSpaceThemeTest, LegacyThemesConvertThroughTheStretchedColour) {
  const SpaceTheme t = SpaceTheme::FromLegacy(0.25, 0.5, 0.4, kHarmonyAnalogous);
  EXPECT_DOUBLE_EQ(t.hue, 0.25);
  EXPECT_DOUBLE_EQ(t.brightness, 0.4);
  EXPECT_EQ(t.harmony, kHarmonyAnalogous);
  // Opacity 8 / 11 makes the strength 0.2 + 0.55 * 8 / 11 = 0.6.
  EXPECT_DOUBLE_EQ(t.opacity, 8.0 / 11.0);
  // The stretched colour has lightness 0.58307, which alone would give a saturation of about 0.02.
  // The floor of 1 / 18 lifts it, while the grey below stays at 0.
  EXPECT_GE(t.saturation, 1.0 / 18.0);
  EXPECT_GE(t.colorSaturation, 0.01);
  const SpaceTheme grey = SpaceTheme::FromLegacy(0.25, 0.0, 0.0, 0);
  EXPECT_DOUBLE_EQ(grey.colorSaturation, 0.0);
  // v = 0.65, stretched to (0.52 - 0.2) / 0.6 = 0.5333: below the light range.
  EXPECT_DOUBLE_EQ(grey.saturation, 0.0);
  // HSV (0.6, 0.52, 1) is (0.48, 0.688, 1), stretched to (0.30667, 0.584, 1):
  // lightness 0.65333 exactly, not that of the colour rounded to bytes.
  const SpaceTheme blue = SpaceTheme::FromLegacy(0.6, 1.0, 1.0, 0);
  EXPECT_NEAR(blue.saturation, (0.98 / 1.5 - 0.575) / 0.395, 1e-9);
  EXPECT_NEAR(blue.colorSaturation, 1.0, 1e-9);
  // HSV (0.25, 0.26, 0.79) stretched to (0.58307, 0.72, 0.44613).
  EXPECT_NEAR(t.colorSaturation, 0.27387 / (2 - 0.72 - 0.44613), 1e-4);
}

TEST(IxoSpaceThemeTest, WheelPointsMapBothWays) {
  // The wheel is centred on (0.5, 0.5) with radius 0.495. Hue 0.25 is a quarter turn, so full
  // saturation lands at y = 0.995 and the complementary colour opposite it, at 0.005.
  const SpaceTheme t = SpaceTheme::Make(0.25, 1.0, 1, kHarmonyComplementary, 0.5, 0.7);
  const WheelPoint p0 = t.WheelPosition(0);
  EXPECT_NEAR(p0.x, 0.5, 1e-12);
  EXPECT_NEAR(p0.y, 0.995, 1e-12);
  const WheelPoint p1 = t.WheelPosition(1);
  EXPECT_NEAR(p1.y, 0.005, 1e-12);
  // Dragging colour 1 to the right edge puts colour 0 on the left.
  const SpaceTheme moved = t.WithWheelPoint(1, {0.995, 0.5}, false);
  // The right edge is angle 0. Taking away the offset of colour 1, half a turn, gives main hue
  // -0.5, which wraps to 0.5.
  EXPECT_NEAR(moved.hue, 0.5, 1e-12);
  EXPECT_NEAR(moved.saturation, 1.0, 1e-12);
  // This point is about 0.014 from the centre. With snapping on it becomes saturation 0, and the
  // old hue stays.
  const SpaceTheme snapped = t.WithWheelPoint(0, {0.51, 0.51}, true);
  EXPECT_DOUBLE_EQ(snapped.saturation, 0.0);
  EXPECT_DOUBLE_EQ(snapped.hue, 0.25);
  // The exact centre has no angle, so the hue is kept even without snapping.
  const SpaceTheme centre = t.WithWheelPoint(0, {0.5, 0.5}, false);
  EXPECT_DOUBLE_EQ(centre.saturation, 0.0);
  EXPECT_DOUBLE_EQ(centre.hue, 0.25);
  const SpaceTheme half = t.WithWheelPoint(0, {0.5 + 0.2475, 0.5}, true);
  EXPECT_NEAR(half.saturation, 0.5, 1e-12);
  EXPECT_NEAR(half.hue, 0.0, 1e-12);
}

TEST(IxoStoredSpaceThemeTest, NeedsBothHueAndSaturation) {
  base::DictValue only_hue;
  only_hue.Set("hue", 0.3);
  EXPECT_FALSE(SpaceThemeFromStored(only_hue).has_value());
  // A number stored as text is treated like a missing one: the result is empty, with no default
  // filled in.
  base::DictValue text_saturation;
  text_saturation.Set("hue", 0.3);
  text_saturation.Set("saturation", "0.5");
  EXPECT_FALSE(SpaceThemeFromStored(text_saturation).has_value());
}

TEST(IxoStoredSpaceThemeTest, OldVersionsConvertAsLegacyThemes) {
  base::DictValue v1;
  // Without a version key the dictionary is read as older than version 2, so brightness becomes
  // 1.0.
  v1.Set("hue", 0.25);
  v1.Set("saturation", 0.5);
  v1.Set("brightness", 0.2);  // ignored before version 2
  v1.Set("colorCount", 2);
  const auto a = SpaceThemeFromStored(v1);
  ASSERT_TRUE(a.has_value());
  const SpaceTheme wanted = SpaceTheme::FromLegacy(0.25, 0.5, 1.0, kHarmonyComplementary);
  EXPECT_DOUBLE_EQ(a->saturation, wanted.saturation);
  EXPECT_DOUBLE_EQ(a->brightness, 1.0);
  EXPECT_EQ(a->harmony, kHarmonyComplementary);
  EXPECT_DOUBLE_EQ(a->opacity, 8.0 / 11.0);
  base::DictValue v3 = v1.Clone();
  v3.Set("version", 3);
  // A known harmony name wins over colorCount; an unknown one falls back to the count. The later
  // Set calls replace values in the same dictionary, so each check builds on the previous ones.
  v3.Set("harmony", "analogousThree");
  const auto b = SpaceThemeFromStored(v3);
  ASSERT_TRUE(b.has_value());
  EXPECT_DOUBLE_EQ(b->brightness, 0.2);
  EXPECT_EQ(b->harmony, kHarmonyAnalogousThree);
  v3.Set("harmony", "bogus");
  EXPECT_EQ(SpaceThemeFromStored(v3)->harmony, kHarmonyComplementary);
  v3.Set("colorCount", 3);
  EXPECT_EQ(SpaceThemeFromStored(v3)->harmony, kHarmonySplitComplementary);
}

TEST(IxoStoredSpaceThemeTest, VersionFourReadsOpacityIntensityPresetAndNoise) {
  base::DictValue v4;
  v4.Set("version", 4);
  v4.Set("hue", 1.25);
  v4.Set("saturation", 0.4);
  v4.Set("colorSaturation", 0.7);
  v4.Set("noise", 3.0);
  v4.Set("presetLightness", 0.6);
  v4.Set("preservesPresetLightness", true);
  auto t = SpaceThemeFromStored(v4);
  ASSERT_TRUE(t.has_value());
  EXPECT_DOUBLE_EQ(t->hue, 0.25);
  EXPECT_DOUBLE_EQ(t->opacity, 0.5);  // neither opacity nor intensity
  EXPECT_DOUBLE_EQ(t->colorSaturation, 0.7);
  EXPECT_DOUBLE_EQ(t->noise, 1.0);
  EXPECT_TRUE(t->hasPresetLightness);
  EXPECT_TRUE(t->preservesPresetLightness);
  EXPECT_DOUBLE_EQ(t->Lightness(false), 0.6);
  // Intensity 0.5 becomes opacity 0.35 + 0.65 * 0.25 = 0.5125, and an oversized intensity is
  // capped at 1.
  v4.Set("intensity", 0.5);
  EXPECT_DOUBLE_EQ(SpaceThemeFromStored(v4)->opacity, 0.35 + 0.65 * 0.25);
  v4.Set("intensity", 4.0);
  EXPECT_DOUBLE_EQ(SpaceThemeFromStored(v4)->opacity, 1.0);
  // Intensity 4.0 is still stored here, so 0.1 shows that an explicit opacity takes precedence.
  v4.Set("opacity", 0.1);
  EXPECT_DOUBLE_EQ(SpaceThemeFromStored(v4)->opacity, 0.1);
  // A version above 4 is read by the same rules. Missing colour saturation means full, and missing
  // noise means none.
  base::DictValue plain;
  plain.Set("version", 5);
  plain.Set("hue", 0.1);
  plain.Set("saturation", 0.9);
  t = SpaceThemeFromStored(plain);
  ASSERT_TRUE(t.has_value());
  EXPECT_DOUBLE_EQ(t->colorSaturation, 1.0);
  EXPECT_FALSE(t->hasPresetLightness);
  EXPECT_DOUBLE_EQ(t->noise, 0.0);
}

}  // namespace
}  // namespace ixo_client
