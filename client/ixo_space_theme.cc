#include "ixo_space_theme.h"

#include "ixo_appearance.h"
#include "ixo_json_value.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ixo_client {
namespace {

double Unit(double x) {
  if (!std::isfinite(x)) return 0.0;
  return std::min(std::max(x, 0.0), 1.0);
}

double Wrap(double x) {
  if (!std::isfinite(x)) return 0.0;
  const double w = x - std::floor(x);
  return w >= 1.0 ? 0.0 : w;
}

int ToByte(double unit) { return static_cast<int>(std::round(Unit(unit) * 255.0)); }

COLORREF Pack(double r, double g, double b) {
  return static_cast<COLORREF>(ToByte(r) | (ToByte(g) << 8) | (ToByte(b) << 16));
}

struct Hsl {
  double h, s, l;
};

Hsl RgbToHsl(double r, double g, double b) {
  r = Unit(r);
  g = Unit(g);
  b = Unit(b);
  const double max = std::max({r, g, b});
  const double min = std::min({r, g, b});
  Hsl hsl{0.0, 0.0, (max + min) / 2.0};
  const double d = max - min;
  if (d > 0.0) {
    hsl.s = hsl.l > 0.5 ? d / (2.0 - max - min) : d / (max + min);
    double h;
    if (max == r) {
      h = (g - b) / d + (g < b ? 6.0 : 0.0);
    } else if (max == g) {
      h = (b - r) / d + 2.0;
    } else {
      h = (r - g) / d + 4.0;
    }
    hsl.h = Wrap(h / 6.0);
  }
  return hsl;
}

void HslToRgb(double h, double s, double l, double* rgb) {
  const double q = l <= 0.5 ? l * (1.0 + s) : l + s - l * s;
  const double p = 2.0 * l - q;
  auto f = [p, q](double t) {
    t = Wrap(t);
    if (t < 1.0 / 6.0) return p + (q - p) * 6.0 * t;
    if (t < 0.5) return q;
    if (t < 2.0 / 3.0) return p + (q - p) * (2.0 / 3.0 - t) * 6.0;
    return p;
  };
  rgb[0] = f(h + 1.0 / 3.0);
  rgb[1] = f(h);
  rgb[2] = f(h - 1.0 / 3.0);
}

bool IsDark(int appearance) {
  return appearance == kAppearanceDark ||
         (appearance == kAppearanceSystem && SystemPrefersDark());
}

}  // namespace

const char* HarmonyName(int harmony) {
  switch (harmony) {
    case kHarmonyAnalogous: return "analogous";
    case kHarmonyComplementary: return "complementary";
    case kHarmonySplitComplementary: return "splitComplementary";
    case kHarmonyAnalogousThree: return "analogousThree";
    default: return "single";
  }
}

bool ParseHarmony(const std::string& text, int* out) {
  static const char* const kNames[] = {"single", "analogous", "complementary",
                                       "splitComplementary", "analogousThree"};
  for (int i = 0; i < 5; ++i) {
    if (text == kNames[i]) {
      if (out) *out = i;
      return true;
    }
  }
  return false;
}

int HarmonyForColorCount(int count) {
  if (count < 2) return kHarmonySingle;
  return count == 2 ? kHarmonyComplementary : kHarmonySplitComplementary;
}

double HarmonyHueOffset(int harmony, int index) {
  if (index == 0) return 0.0;
  switch (harmony) {
    case kHarmonyAnalogous: return index * 40.0 / 360.0;
    case kHarmonyComplementary: return index * 0.5;
    case kHarmonySplitComplementary:
      if (index == 1) return 150.0 / 360.0;
      if (index == 2) return 210.0 / 360.0;
      return 0.0;
    case kHarmonyAnalogousThree: return index == 1 ? 1.0 / 9.0 : -1.0 / 9.0;
    default: return 0.0;
  }
}

SpaceTheme SpaceTheme::Make(double hue, double saturation, double brightness, int harmony,
                            double opacity, double colorSaturation) {
  SpaceTheme t;
  t.hue = Wrap(hue);
  t.saturation = Unit(saturation);
  t.brightness = Unit(brightness);
  t.harmony = harmony;
  t.opacity = Unit(opacity);
  t.colorSaturation = Unit(colorSaturation);
  t.noise = 0.0;
  return t;
}

SpaceTheme SpaceTheme::FromLegacy(double hue, double saturation, double brightness,
                                  int harmony) {
  const double s = Unit(saturation);
  const double b = Unit(brightness);
  double rgb[3];
  HsvToUnitRgb(HsvColor{hue, 0.52 * s, 0.65 + 0.35 * b}, rgb);
  for (double& x : rgb) x = Unit((x * 0.8 - 0.2) / 0.6);
  SpaceTheme t = FromRgb(rgb, /*dark=*/false);
  t.hue = Wrap(hue);
  t.brightness = b;
  t.harmony = harmony;
  t.opacity = 8.0 / 11.0;
  if (s > 0.0) {
    t.saturation = std::max(t.saturation, 1.0 / 18.0);
    t.colorSaturation = std::max(t.colorSaturation, 0.01);
  }
  return t;
}

SpaceTheme SpaceTheme::FromRgb(const double rgb[3], bool dark) {
  const Hsl hsl = RgbToHsl(rgb[0], rgb[1], rgb[2]);
  SpaceTheme t;
  t.hue = hsl.h;
  t.colorSaturation = Unit(hsl.s);
  t.saturation = dark ? Unit((hsl.l - 0.02) / 0.405) : Unit((hsl.l - 0.575) / 0.395);
  t.brightness = 1.0;
  t.opacity = 0.5;
  t.noise = 0.0;
  t.harmony = kHarmonySingle;
  return t;
}

SpaceTheme SpaceTheme::FromColorref(COLORREF colour, bool dark) {
  const double rgb[3] = {(colour & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0,
                         ((colour >> 16) & 0xFF) / 255.0};
  return FromRgb(rgb, dark);
}

SpaceTheme SpaceTheme::FromPresetColor(COLORREF colour) {
  const Hsl hsl = RgbToHsl((colour & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0,
                           ((colour >> 16) & 0xFF) / 255.0);
  SpaceTheme t;
  t.hue = hsl.h;
  t.presetLightness = Unit(hsl.l);
  t.hasPresetLightness = true;
  const double lo = std::max(hsl.l - 0.25, 0.01);
  const double hi = std::min(hsl.l + 0.25, 0.97);
  t.saturation = Unit((hsl.l - lo) / (hi - lo));
  t.preservesPresetLightness = hsl.l < 0.01 || hsl.l > 0.97;
  t.colorSaturation = Unit(hsl.s);
  t.brightness = 1.0;
  t.opacity = 0.5;
  t.noise = 0.0;
  t.harmony = kHarmonySingle;
  return t;
}

int SpaceTheme::ColorCount() const {
  switch (harmony) {
    case kHarmonyAnalogous:
    case kHarmonyComplementary: return 2;
    case kHarmonySplitComplementary:
    case kHarmonyAnalogousThree: return 3;
    default: return 1;
  }
}

double SpaceTheme::Lightness(bool dark) const {
  if (hasPresetLightness) {
    if (preservesPresetLightness) return presetLightness;
    const double lo = std::max(presetLightness - 0.25, 0.01);
    const double hi = std::min(presetLightness + 0.25, 0.97);
    return lo + (hi - lo) * saturation;
  }
  return dark ? 0.02 + 0.405 * saturation : 0.575 + 0.395 * saturation;
}

COLORREF SpaceTheme::SwatchAt(int index, bool dark) const {
  double rgb[3];
  HslToRgb(Wrap(hue + HarmonyHueOffset(harmony, index)), colorSaturation, Lightness(dark), rgb);
  return Pack(rgb[0], rgb[1], rgb[2]);
}

SpaceLayer SpaceTheme::LayerAt(int index, bool dark) const {
  double c[3];
  HslToRgb(Wrap(hue + HarmonyHueOffset(harmony, index)), colorSaturation, Lightness(dark), c);
  const double m = 0.2 + 0.55 * opacity;
  const double k = dark ? 0.35 : 1.0;
  const double a = m + (1.0 - m) * k * std::min(0.5, m);
  SpaceLayer layer{0, 0, 0, a};
  double* out[3] = {&layer.r, &layer.g, &layer.b};
  for (int i = 0; i < 3; ++i) *out[i] = dark ? m * c[i] / a : (m * c[i] + (a - m)) / a;
  return layer;
}

COLORREF SpaceTheme::ColorAt(int index, bool dark) const {
  const SpaceLayer layer = LayerAt(index, dark);
  return Pack(layer.r, layer.g, layer.b);
}

int SpaceTheme::BlendWeight(bool dark) const {
  return static_cast<int>(std::round(LayerAt(0, dark).alpha * 255.0));
}

COLORREF SpaceTheme::Accent(bool dark) const {
  if (colorSaturation <= 0.01 || saturation <= 0.0) {
    const IxoTheme& pure = BuiltinThemes().front();
    return dark ? pure.dark.accent : pure.light.accent;
  }
  return dark ? HsvToRgb(HsvColor{hue, 0.50, 0.85}) : HsvToRgb(HsvColor{hue, 0.65, 0.60});
}

WheelPoint SpaceTheme::WheelPosition(int index) const {
  const double angle = 2.0 * std::numbers::pi * Wrap(hue + HarmonyHueOffset(harmony, index));
  const double r = saturation * 0.495;
  return {0.5 + r * std::cos(angle), 0.5 + r * std::sin(angle)};
}

SpaceTheme SpaceTheme::WithWheelPoint(int index, WheelPoint point, bool snapToCentre) const {
  const double dx = point.x - 0.5;
  const double dy = point.y - 0.5;
  const double d = std::hypot(dx, dy);
  SpaceTheme t = *this;
  t.preservesPresetLightness = false;
  if (snapToCentre && d <= 0.025) {
    t.saturation = 0.0;
    return t;
  }
  const double offset = HarmonyHueOffset(harmony, index);
  double h = Wrap(hue + offset);
  if (d >= 0.0001) h = Wrap(std::atan2(dy, dx) / (2.0 * std::numbers::pi));
  t.saturation = Unit(d / 0.495);
  t.hue = Wrap(h - offset);
  return t;
}

SpaceTheme SpaceTheme::WithSaturation(double value) const {
  SpaceTheme t = *this;
  t.saturation = Unit(value);
  t.preservesPresetLightness = false;
  return t;
}

SpaceTheme SpaceTheme::WithHarmony(int value) const {
  SpaceTheme t = *this;
  t.harmony = value;
  return t;
}

SpaceTheme SpaceTheme::WithBrightness(double value) const {
  SpaceTheme t = *this;
  t.brightness = Unit(value);
  return t;
}

SpaceTheme SpaceTheme::WithOpacity(double value) const {
  SpaceTheme t = *this;
  t.opacity = Unit(value);
  return t;
}

SpaceTheme SpaceTheme::WithNoise(double value) const {
  SpaceTheme t = *this;
  t.noise = Unit(value);
  return t;
}

SpaceTheme SpaceTheme::WithHueShift(double shift) const {
  SpaceTheme t = *this;
  t.hue = Wrap(hue + shift);
  return t;
}

void MakeSpacePalette(IxoPalette* out, const IxoTheme& theme, int appearance,
                      const SpaceTheme& space) {
  if (!out) return;
  if (IsHighContrast()) {
    HighContrastPalette(out, ReadSystemColours());
    return;
  }
  const bool dark = IsDark(appearance);
  ThemeColors colours = dark ? theme.dark : theme.light;
  colours.tint = space.ColorAt(0, dark);
  colours.accent = space.Accent(dark);
  const int w = space.BlendWeight(dark);
  BuildPalette(out, colours, dark, w, w);
  const int n = std::min(std::max(space.ColorCount(), 1), 3);
  out->stopCount = n;
  out->gradient[0] = out->background;
  out->gradient[1] = out->gradient[2] = out->background;
  if (n >= 2) out->gradient[1] = BlendRgb(space.ColorAt(1, dark), colours.base, w);
  if (n == 3) out->gradient[2] = BlendRgb(space.ColorAt(2, dark), colours.base, w);
  out->noise = space.noise;
}

std::optional<SpaceTheme> SpaceThemeFromStored(const base::DictValue& stored) {
  const std::optional<double> hue = stored.FindDouble("hue");
  const std::optional<double> saturation = stored.FindDouble("saturation");
  if (!hue || !saturation) return std::nullopt;
  const int version = stored.FindInt("version").value_or(1);
  const double brightness = version >= 2 ? stored.FindDouble("brightness").value_or(1.0) : 1.0;
  int harmony = HarmonyForColorCount(stored.FindInt("colorCount").value_or(1));
  if (const std::string* name = stored.FindString("harmony")) {
    int parsed = 0;
    if (ParseHarmony(*name, &parsed)) harmony = parsed;
  }
  if (version <= 3) return SpaceTheme::FromLegacy(*hue, *saturation, brightness, harmony);
  double opacity = 0.5;
  if (const std::optional<double> stored_opacity = stored.FindDouble("opacity")) {
    opacity = *stored_opacity;
  } else if (const std::optional<double> intensity = stored.FindDouble("intensity")) {
    const double i = Unit(*intensity);
    opacity = 0.35 + 0.65 * i * i;
  }
  SpaceTheme theme = SpaceTheme::Make(*hue, *saturation, brightness, harmony, opacity,
                                      stored.FindDouble("colorSaturation").value_or(1.0));
  if (const std::optional<double> preset = stored.FindDouble("presetLightness")) {
    theme.presetLightness = Unit(*preset);
    theme.hasPresetLightness = true;
  }
  if (const std::optional<bool> preserves = stored.FindBool("preservesPresetLightness"))
    theme.preservesPresetLightness = *preserves;
  theme.noise = Unit(stored.FindDouble("noise").value_or(0.0));
  return theme;
}

base::DictValue SpaceThemeToDict(const SpaceTheme& theme) {
  base::DictValue out;
  out.Set("version", 7);
  out.Set("hue", theme.hue);
  out.Set("saturation", theme.saturation);
  out.Set("brightness", theme.brightness);
  out.Set("opacity", theme.opacity);
  out.Set("colorSaturation", theme.colorSaturation);
  out.Set("colorCount", theme.ColorCount());
  out.Set("harmony", HarmonyName(theme.harmony));
  if (theme.hasPresetLightness) out.Set("presetLightness", theme.presetLightness);
  if (theme.preservesPresetLightness) out.Set("preservesPresetLightness", true);
  if (theme.noise > 0.0) out.Set("noise", theme.noise);
  return out;
}

}  // namespace ixo_client
