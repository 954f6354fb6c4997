/*
 * Turns a theme, an appearance and a saturation into a finished palette, and holds the colour
 * arithmetic behind it. MakePalette uses the system colours under high contrast; otherwise
 * BuildPalette blends tint into base and derives text and state roles from ink over the result.
 * MakePopoverPalette and PaletteOnBackground rework a finished palette for another surface. The
 * builders fill a local palette and assign it last, so source and output may be the same object.
 */
#include "ixo_theme.h"

#include "ixo_appearance.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace ixo_client {
namespace {

constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kBlack = 0x000000;

int R(COLORREF c) { return static_cast<int>(c & 0xFF); }
int G(COLORREF c) { return static_cast<int>((c >> 8) & 0xFF); }
int B(COLORREF c) { return static_cast<int>((c >> 16) & 0xFF); }
// Each channel must already be 0 to 255: nothing is masked, so a red of 256 would set the lowest
// bit of green.
COLORREF Rgb(int r, int g, int b) {
  return static_cast<COLORREF>(r | (g << 8) | (b << 16));
}

// NaN and both infinities give 0, so positive infinity does not saturate to 1.
double Clamp01(double x) {
  if (!std::isfinite(x)) return 0.0;
  return std::min(std::max(x, 0.0), 1.0);
}

// Nearest integer, halves away from zero.
int Nearest(double x) { return static_cast<int>(std::round(x)); }

int ToByte(double unit) { return std::min(std::max(Nearest(Clamp01(unit) * 255.0), 0), 255); }

bool IsDarkAppearance(int appearance) {
  if (appearance == kAppearanceDark) return true;
  if (appearance == kAppearanceSystem) return SystemPrefersDark();
  return false;
}

// The weights add up to 1000, so the sum runs from 0 to 255000. The light accent of pure (58, 164,
// 213) gives 137892 and takes white text; that of amber (217, 184, 87) gives 182809 and takes
// near-black.
COLORREF OnAccentFor(COLORREF accent) {
  const int weight = R(accent) * 299 + G(accent) * 587 + B(accent) * 114;
  return weight < 151000 ? kWhite : 0x1A1A1A;
}

// BackgroundAt ignores the stops while stopCount is 1, so callers pass the same colour they store
// in background.
void SetSingleStop(IxoPalette* p, COLORREF colour) {
  p->gradient[0] = p->gradient[1] = p->gradient[2] = colour;
  p->stopCount = 1;
  p->noise = 0.0;
}

// The text and state roles that derive from ink over one surface colour.
void DeriveInkRoles(IxoPalette* p, COLORREF ink, COLORREF bg, bool dark) {
  p->hover = BlendRgb(ink, bg, dark ? 15 : 11);
  p->pressed = BlendRgb(ink, bg, dark ? 26 : 23);
  p->text = BlendRgb(ink, bg, dark ? 230 : 222);
  p->textSecondary = BlendRgb(ink, bg, 158);
  p->textTertiary = BlendRgb(ink, bg, 107);
  p->border = BlendRgb(ink, bg, dark ? 20 : 23);
  p->divider = BlendRgb(ink, bg, 18);
  p->borderStrong = BlendRgb(ink, bg, dark ? 41 : 23);
  // hoverAlt is left to the caller: BuildPalette takes it from the surface, PaletteOnBackground
  // from hover.
  p->pressedAlt = p->pressed;
}

}  // namespace

const std::vector<IxoTheme>& BuiltinThemes() {
  // Literals read 0xBBGGRR: mint's light tint 0x5AE28A is red 0x8A, green 0xE2, blue 0x5A. The
  // neutral theme must stay first, because FindTheme falls back to it and NearestThemeId keeps it
  // out of the hue search.
  static const std::vector<IxoTheme> themes = {
      {"pure", "Pure", {0xFFFFFF, 0xFFFFFF, 0xD5A43A}, {0x383838, 0x383838, 0x99701E}},
      {"mint", "Mint", {0x5AE28A, 0xFFFFFF, 0x4BBD73}, {0x0B381B, 0x0B381B, 0x2A8048}},
      {"mist", "Mist", {0xFFCC66, 0xFFFFFF, 0xD9AE57}, {0x38290B, 0x38290B, 0x99701E}},
      {"aqua", "Aqua", {0xE3DE5B, 0xFFFFFF, 0xBDB94B}, {0x38370B, 0x38370B, 0x807D2A}},
      {"iris", "Iris", {0xFF6675, 0xFFFFFF, 0xD95763}, {0x380B10, 0x380B10, 0x9C333D}},
      {"petal", "Petal", {0xFF66D9, 0xFFFFFF, 0xD957B8}, {0x380B2D, 0x380B2D, 0x9C3382}},
      {"coral", "Coral", {0x6666FF, 0xFFFFFF, 0x5757D9}, {0x0B0B38, 0x0B0B38, 0x3E3E9C}},
      {"amber", "Amber", {0x66D9FF, 0xFFFFFF, 0x57B8D9}, {0x0B2D38, 0x0B2D38, 0x33819C}},
  };
  return themes;
}

const IxoTheme& FindTheme(const std::string& id) {
  const auto& themes = BuiltinThemes();
  for (const IxoTheme& theme : themes) {
    if (id == theme.id) return theme;
  }
  return themes.front();
}

std::string ThemeIdForName(const std::string& name) {
  auto lower = [](std::string s) {
    // The cast matters: std::tolower is undefined for negative values other than EOF, which a
    // signed char can hold.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  const std::string wanted = lower(name);
  for (const IxoTheme& theme : BuiltinThemes()) {
    if (wanted == lower(theme.id) || wanted == lower(theme.name)) return theme.id;
  }
  return std::string();
}

std::string NearestThemeId(COLORREF colour) {
  const auto& themes = BuiltinThemes();
  const HsvColor hsv = RgbToHsv(colour);
  // Greys and near-blacks carry too little hue to compare, so they go to the neutral first theme.
  if (hsv.saturation < 0.15 || hsv.value < 0.12) return themes.front().id;
  const IxoTheme* best = nullptr;
  double best_distance = 0.0;
  for (size_t i = 1; i < themes.size(); ++i) {
    double d = std::fabs(hsv.hue - RgbToHsv(themes[i].light.tint).hue);
    // Hue is a circle of length 1: 0.95 and 0.05 differ by 0.9 directly but by 0.1 across the
    // wrap. On equal distances the earlier theme wins.
    d = std::min(d, 1.0 - d);
    if (!best || d < best_distance) {
      best = &themes[i];
      best_distance = d;
    }
  }
  return best ? best->id : themes.front().id;
}

std::string ThemeTintHex(const std::string& id) {
  const COLORREF tint = FindTheme(id).light.tint;
  // Exactly '#', six digits and the terminator. Mint gives "#8AE25A", red first, unlike the
  // literal in the table.
  char text[8];
  std::snprintf(text, sizeof(text), "#%02X%02X%02X", R(tint), G(tint), B(tint));
  return text;
}

bool ParseHexColor(const std::string& text, COLORREF* out) {
  size_t start = (!text.empty() && text[0] == '#') ? 1 : 0;
  if (text.size() - start != 6) return false;
  int digits[6];
  for (size_t i = 0; i < 6; ++i) {
    const char c = text[start + i];
    if (c >= '0' && c <= '9') {
      digits[i] = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digits[i] = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digits[i] = c - 'A' + 10;
    } else {
      return false;
    }
  }
  // Written only after all six digits have parsed, so a bad digit leaves the target untouched. A
  // null target just validates the text.
  if (out) {
    *out = Rgb(digits[0] * 16 + digits[1], digits[2] * 16 + digits[3],
               digits[4] * 16 + digits[5]);
  }
  return true;
}

SystemColours ReadSystemColours() {
  // Positional: the order must match the fields of SystemColours.
  return {GetSysColor(COLOR_WINDOW),    GetSysColor(COLOR_WINDOWTEXT),
          GetSysColor(COLOR_HIGHLIGHT), GetSysColor(COLOR_HIGHLIGHTTEXT),
          GetSysColor(COLOR_HOTLIGHT),  GetSysColor(COLOR_GRAYTEXT),
          GetSysColor(COLOR_BTNFACE)};
}

void MakePalette(IxoPalette* out, const IxoTheme& theme, int appearance, int saturation) {
  if (!out) return;
  // High contrast overrides theme, appearance and saturation alike.
  if (IsHighContrast()) {
    HighContrastPalette(out, ReadSystemColours());
    return;
  }
  // Integer scaling of 0..100 to 0..60. A saturation of 50 gives 30, hence tint weights of 50 and
  // 86; at 0 the weights are still 20 and 56.
  const int s = 3 * std::min(std::max(saturation, 0), 100) / 5;
  const bool dark = IsDarkAppearance(appearance);
  BuildPalette(out, dark ? theme.dark : theme.light, dark, 20 + s, 56 + s);
}

void BuildPalette(IxoPalette* out, const ThemeColors& colours, bool dark, int tintWeight,
                  int strongTintWeight) {
  if (!out) return;
  IxoPalette p;
  p.background = BlendRgb(colours.tint, colours.base, tintWeight);
  p.backgroundStrong = BlendRgb(colours.tint, colours.base, strongTintWeight);
  p.surface = dark ? 0x2B2B2B : colours.base;
  p.ink = dark ? kWhite : kBlack;
  const COLORREF bg = p.background;
  const COLORREF ink = p.ink;
  p.card = dark ? 0x2B2B2B : kWhite;
  p.raised = dark ? BlendRgb(kWhite, bg, 77) : kWhite;
  DeriveInkRoles(&p, ink, bg, dark);
  p.surfaceHover = BlendRgb(ink, p.surface, dark ? 15 : 11);
  p.surfacePressed = BlendRgb(ink, p.surface, dark ? 26 : 23);
  p.hoverAlt = p.surfaceHover;
  p.accent = colours.accent;
  p.frameBackground = dark ? 0x202020 : 0xF3F3F3;
  p.onAccent = OnAccentFor(p.accent);
  p.accentHover = BlendRgb(ink, p.accent, 26);
  // Also blue first: 0x3A46E0 is red 0xE0, green 0x46, blue 0x3A.
  p.danger = dark ? 0x3A46E0 : 0x1C2BC4;
  p.dangerHover = BlendRgb(ink, p.danger, 26);
  p.warning = dark ? 0x27A5D9 : 0x0080B0;
  p.error = dark ? 0x5D5DE8 : 0x1E1EC0;
  p.shade = BlendRgb(kBlack, bg, dark ? 140 : 102);
  p.popupBackground = dark ? 0x2C2C2C : 0xF9F9F9;
  p.sunken = dark ? 0x202020 : 0xF3F3F3;
  // Needs accent and card, so it must follow both assignments.
  p.accentWash = BlendRgb(p.accent, p.card, 36);
  SetSingleStop(&p, bg);
  p.dark = dark;
  *out = p;
}

void MakePopoverPalette(IxoPalette* out, const IxoPalette& source) {
  if (!out) return;
  if (IsHighContrast()) {
    *out = source;
    return;
  }
  IxoPalette p = source;
  const COLORREF s = source.popupBackground;
  const COLORREF ink = source.ink;
  const bool dark = source.dark;
  p.background = p.backgroundStrong = p.surface = s;
  SetSingleStop(&p, s);
  p.text = BlendRgb(ink, s, dark ? 230 : 222);
  p.textSecondary = BlendRgb(ink, s, 158);
  p.textTertiary = BlendRgb(ink, s, 107);
  p.hover = p.surfaceHover = p.hoverAlt = BlendRgb(ink, s, dark ? 15 : 11);
  p.pressed = p.surfacePressed = p.pressedAlt = p.raised = BlendRgb(ink, s, dark ? 26 : 23);
  p.border = BlendRgb(ink, s, dark ? 20 : 23);
  p.borderStrong = BlendRgb(ink, s, dark ? 41 : 23);
  p.divider = BlendRgb(ink, s, 18);
  COLORREF candidate = source.accent;
  // Moves the accent towards ink until it reaches a contrast of 4.5 on the popover surface. Each
  // step blends from the source accent, not from the last candidate, so rounding does not build
  // up; an accent that already passes is kept, and k ends the search at 255.
  for (int k = 1; k <= 255 && ContrastRatio(candidate, s) < 4.5; ++k) {
    candidate = BlendRgb(ink, source.accent, k);
  }
  p.accent = candidate;
  *out = p;
}

void PaletteOnBackground(IxoPalette* out, const IxoPalette& source, COLORREF background) {
  if (!out) return;
  if (IsHighContrast()) {
    *out = source;
    return;
  }
  const double l = RelativeLuminance(background);
  // Compares the contrast of white with that of black on this background. They are equal at a
  // luminance near 0.18, so mid-grey 0x808080 (about 0.216) gets black ink: roughly 5.3 against
  // 3.9.
  const bool dark = (1.05 / (l + 0.05)) > ((l + 0.05) / 0.05);
  IxoPalette p = source;
  p.dark = dark;
  p.ink = dark ? kWhite : kBlack;
  p.background = p.backgroundStrong = p.surface = p.card = background;
  SetSingleStop(&p, background);
  // Must run before the lines below, which copy hover and pressed. Roles not set here, such as
  // accent and danger, keep their source values.
  DeriveInkRoles(&p, p.ink, background, dark);
  p.surfaceHover = p.hoverAlt = p.hover;
  p.surfacePressed = p.pressed;
  p.raised = dark ? BlendRgb(kWhite, background, 77) : kWhite;
  p.accentWash = BlendRgb(source.accent, background, 36);
  *out = p;
}

void HighContrastPalette(IxoPalette* out, const SystemColours& c) {
  if (!out) return;
  IxoPalette p;
  p.background = p.backgroundStrong = p.card = p.surface = p.frameBackground = p.shade =
      p.popupBackground = p.sunken = c.window;
  p.raised = p.hover = p.pressed = p.surfaceHover = p.surfacePressed = p.accentWash =
      p.hoverAlt = p.pressedAlt = c.buttonFace;
  p.text = p.textSecondary = p.border = p.ink = p.warning = p.error = p.borderStrong =
      c.windowText;
  p.textTertiary = p.divider = c.grayText;
  p.accent = p.danger = c.highlight;
  p.onAccent = c.highlightText;
  p.accentHover = p.dangerHover = c.hotLight;
  // Not read by BackgroundAt, since one stop makes it return background.
  p.gradient[0] = p.gradient[1] = p.gradient[2] = 0;
  p.stopCount = 1;
  p.noise = 0.0;
  p.dark = ContrastRatio(kWhite, c.window) > ContrastRatio(kBlack, c.window);
  *out = p;
}

// Undoes the sRGB transfer curve per channel before weighting, giving 0 for black and 1 for white.
double RelativeLuminance(COLORREF colour) {
  auto linear = [](int byte) {
    const double c = byte / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(R(colour)) + 0.7152 * linear(G(colour)) +
         0.0722 * linear(B(colour));
}

// Symmetric in its arguments; runs from 1 for equal colours to 1.05 / 0.05 = 21 for black and
// white.
double ContrastRatio(COLORREF a, COLORREF b) {
  const double la = RelativeLuminance(a);
  const double lb = RelativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Hue is in turns, 0 up to but not including 1, and 0 for greys. The largest channel picks the 0,
// 2 or 4 offset in sixths of a turn.
HsvColor RgbToHsv(COLORREF colour) {
  const double r = R(colour) / 255.0, g = G(colour) / 255.0, b = B(colour) / 255.0;
  const double max = std::max({r, g, b});
  const double min = std::min({r, g, b});
  const double d = max - min;
  HsvColor hsv{0.0, max > 0.0 ? d / max : 0.0, max};
  if (d > 0.0) {
    double h;
    if (max == r) {
      h = (g - b) / d;
    } else if (max == g) {
      h = (b - r) / d + 2.0;
    } else {
      h = (r - g) / d + 4.0;
    }
    h /= 6.0;
    // Reds leaning to blue come out negative: (255, 0, 128) gives about -0.084, which becomes
    // 0.916.
    if (h < 0.0) h += 1.0;
    hsv.hue = h;
  }
  return hsv;
}

HsvColor RgbToHsvWrapped(COLORREF colour) {
  HsvColor hsv = RgbToHsv(colour);
  hsv.hue -= std::floor(hsv.hue);
  return hsv;
}

double HueOf(COLORREF colour) { return RgbToHsv(colour).hue; }

void HsvToUnitRgb(const HsvColor& hsv, double rgb[3]) {
  // Whole turns are dropped, so -0.25 becomes 0.75.
  double h = std::isfinite(hsv.hue) ? hsv.hue - std::floor(hsv.hue) : 0.0;
  const double s = Clamp01(hsv.saturation);
  const double v = Clamp01(hsv.value);
  const double c = s * v;
  const double x = c * (1.0 - std::fabs(std::fmod(6.0 * h, 2.0) - 1.0));
  const double m = v - c;
  double r = 0, g = 0, b = 0;
  // A tiny negative hue can round to exactly 1.0 above, making the sector 6; the cap puts it in
  // the last sector, where x is 0 and the result is still red.
  switch (std::min(static_cast<int>(6.0 * h), 5)) {
    case 0: r = c; g = x; break;
    case 1: r = x; g = c; break;
    case 2: g = c; b = x; break;
    case 3: g = x; b = c; break;
    case 4: r = x; b = c; break;
    default: r = c; b = x; break;
  }
  rgb[0] = Clamp01(r + m);
  rgb[1] = Clamp01(g + m);
  rgb[2] = Clamp01(b + m);
}

COLORREF HsvToRgb(const HsvColor& hsv) {
  double rgb[3];
  HsvToUnitRgb(hsv, rgb);
  return Rgb(ToByte(rgb[0]), ToByte(rgb[1]), ToByte(rgb[2]));
}

COLORREF HsvToRgb(double h, double s, double v) {
  // Unlike the struct overload, a negative hue clamps to 0 instead of wrapping. NaN and infinity
  // also end as 0.
  h = std::fmod(std::max(h, 0.0), 1.0);
  if (!std::isfinite(h)) h = 0.0;
  const double scaled = h * 6.0;
  const int i = static_cast<int>(std::floor(scaled)) % 6;
  const double f = scaled - std::floor(scaled);
  // p is the lowest channel, q falls and t rises across the sector. For h 0.25 with s and v 1, i
  // is 1 and f 0.5, giving (128, 255, 0).
  const double p = v * (1.0 - s);
  const double q = v * (1.0 - f * s);
  const double t = v * (1.0 - (1.0 - f) * s);
  double r, g, b;
  switch (i) {
    case 0: r = v; g = t; b = p; break;
    case 1: r = q; g = v; b = p; break;
    case 2: r = p; g = v; b = t; break;
    case 3: r = p; g = q; b = v; break;
    case 4: r = t; g = p; b = v; break;
    default: r = v; g = p; b = q; break;
  }
  return Rgb(ToByte(r), ToByte(g), ToByte(b));
}

COLORREF SampleGradient(const COLORREF stops[3], int count, double t) {
  t = Clamp01(t);
  if (count < 2) return stops[0];
  // Pull towards the second stop: 0.72 at the top, 0.36 at t = 0.26, none from 0.52 down.
  const double c = Clamp01((0.52 - t) / 0.52) * 0.72;
  auto mix = [](int s0, int s1, double f) { return Nearest(s0 + (s1 - s0) * f); };
  const int ar = mix(R(stops[0]), R(stops[1]), c);
  const int ag = mix(G(stops[0]), G(stops[1]), c);
  const int ab = mix(B(stops[0]), B(stops[1]), c);
  if (count == 2) return Rgb(ar, ag, ab);
  // Pull towards the third stop, starting at 0.38 and reaching 0.56 at the bottom. It applies to
  // the colour already mixed, so both pulls act between 0.38 and 0.52.
  const double b = Clamp01((t - 0.38) / 0.62) * 0.56;
  return Rgb(mix(ar, R(stops[2]), b), mix(ag, G(stops[2]), b), mix(ab, B(stops[2]), b));
}

COLORREF IxoPalette::BackgroundAt(double t) const {
  return stopCount > 1 ? SampleGradient(gradient, stopCount, t) : background;
}

const uint32_t* NoiseTexture() {
  // SplitMix64 from a fixed seed: the same white noise on every run.
  static const std::array<uint32_t, 128 * 128> table = [] {
    std::array<uint32_t, 128 * 128> words{};
    uint64_t state = 0x1F0E5EEDC0FFEE11ull;
    for (uint32_t& word : words) {
      state += 0x9E3779B97F4A7C15ull;
      uint64_t z = state;
      z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
      z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
      z ^= z >> 31;
      word = static_cast<uint32_t>(z >> 32);
    }
    return words;
  }();
  return table.data();
}

NoisePair LookupPairTable(int x, int y) {
  // Masking tiles the table in both directions, negatives included: x = 130, y = -1 reads column 2
  // of row 127.
  const uint32_t word = NoiseTexture()[(y & 127) * 128 + (x & 127)];
  // Intensity and direction use separate bits, so neither determines the other.
  return {static_cast<uint8_t>(word >> 24), ((word >> 23) & 1) != 0};
}

}  // namespace ixo_client
